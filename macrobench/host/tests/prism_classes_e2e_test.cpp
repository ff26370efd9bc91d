// A script run by "macrobench script.bas /x" against Loxmere started off
// screen drives the colour classes of a prism map over the states' rings:
// limits that their neighbours follow, the count, the colours and their
// spectrum, the increment, the class user limits, class files and the
// class table written to a worksheet file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

// The raw string needs its BAS delimiter, because Limits contains a closing parenthesis directly
// followed by a quote, which would end a plain raw string. Limits and Colors turn the class table
// into text, used both for printing and as a snapshot in before, so a later comparison prints True
// when nothing moved. Limits takes its own count n, which lets the script look at the first three
// classes while the map has five.
const char kPrismClassesScript[] = R"BAS(
Function Limits(m As Object, n As Integer) As String
  Dim i As Integer, t As String
  For i = 1 To n
    t = t & " [" & m.ClassMinVal(i) & "," & m.ClassMaxVal(i) & ")"
  Next i
  Limits = t
End Function

Function Colors(m As Object) As String
  Dim i As Integer, t As String
  For i = 1 To m.NumClasses
    t = t & " " & m.ClassColor(i)
  Next i
  Colors = t
End Function

Sub Main
  Dim d As Object, m As Object, p As Variant, c As Variant, before As String
  Set app = GetObject(, "Loxmere.Application")
  Set d = NewStates()
  Set m = d.CreatePrismMap(PIDCol:=1, VarCol:=3, ColorVarCol:=6)
  On Error Resume Next
  m.ColorMethod = 1
  ' limits whose neighbours follow
  m.ClassMethod = 3: m.NumClasses = 4
  m.SetClassMinMaxVals 4, 30, 40: m.SetClassMinMaxVals 3, 8, 30: m.SetClassMinMaxVals 2, 5, 8: m.SetClassMinMaxVals 1, 0, 5
  Debug.Print "four " & E() & Limits(m, 4)
  m.SetClassMinMaxVals 2, 10, 20: Debug.Print "mm " & E() & " " & m.ClassMethod & Limits(m, 4)
  m.SetClassMinMaxVals 3, 25, 22: Debug.Print "mm bad " & E() & Limits(m, 4)
  m.SetClassMinMaxVals 3, 20, 30
  m.SetClassMinMaxVals 5, 1, 2: Debug.Print "mm5 " & E()
  m.NumClasses = 2: m.SetClassMinMaxVals 2, 5, 8: Debug.Print "two " & E() & Limits(m, 2)
  m.SetClassMinMaxVals 1, 50, 60: Debug.Print "mm1 " & E() & Limits(m, 2)
  ' the count
  m.NumClasses = 101: Debug.Print "nc101 " & E() & " " & m.NumClasses
  m.NumClasses = 3: m.SetClassMinMaxVals 3, 20, 30: m.ClassName(1) = "keep": m.ClassColor(1) = RGB(1, 2, 3)
  before = Limits(m, 3)
  m.NumClasses = 3: Debug.Print "same " & E() & " " & m.ClassColor(1) & " " & (Limits(m, 3) = before)
  m.NumClasses = 5: Debug.Print "nc5 " & E() & " " & m.ClassName(1) & "|" & m.ClassName(4) & "|" & m.ClassName(5) & " " & (m.ClassColor(1) = RGB(1, 2, 3)) & " " & (Limits(m, 3) = before) & " " & m.ClassMethod
  before = Colors(m)
  m.InterpolateClassColors: Debug.Print "even " & E() & " " & (Colors(m) = before)
  ' one colour, then the spectrum
  m.ClassColor(2) = RGB(9, 9, 9): Debug.Print "color " & E() & " " & m.ClassColor(2) & " " & (Colors(m) = before)
  m.ClassColorSpectrum.SetNodes2 Array(0#, 1#), Array(RGB(255, 0, 0), RGB(0, 0, 255))
  Debug.Print "spectrum " & E() & " " & m.ClassColor(1) & " " & (m.ClassColor(2) = RGB(9, 9, 9)) & " " & m.ClassColor(5)
  m.ClassColor(5) = RGB(0, 255, 0): m.InterpolateWithClassColor 5
  p = m.ClassColorSpectrum.NodePositions: c = m.ClassColorSpectrum.NodeColors
  Debug.Print "with 5 " & E() & " " & p(LBound(p)) & " " & p(UBound(p)) & " " & c(UBound(c)) & " " & m.ClassColor(1) & " " & m.ClassColor(5)
  ' one class: its colour goes to the spectrum's node at 0
  m.NumClasses = 1: m.ClassColor(1) = RGB(0, 0, 9): m.InterpolateWithClassColor 1
  p = m.ClassColorSpectrum.NodePositions: c = m.ClassColorSpectrum.NodeColors
  Debug.Print "with 1 " & E() & " " & (UBound(p) - LBound(p) + 1) & " " & p(LBound(p)) & " " & c(LBound(c)) & " " & m.ClassColor(1)
  m.InterpolateWithClassColor 2: Debug.Print "with 2 " & E()
  ' the increment
  m.NumClasses = 3
  m.StdDevIncrementValue = 0: Debug.Print "sd0 " & E() & " " & m.ClassMethod & " " & m.NumClasses
  m.StdDevIncrementValue = 0.5: Debug.Print "sd " & E() & " " & m.ClassMethod & " " & m.StdDevIncrementValue & " " & (m.NumClasses > 3)
  m.StdDevIncrementValue = 0.5: Debug.Print "sd same " & E() & " " & m.StdDevIncrementValue
  m.ClassName(1) = String(40, "n"): Debug.Print "name " & E() & " " & Len(m.ClassName(1))
  ' the class user limits
  m.ClassMethod = 3: m.SetClassUserLimits True, 0, 100
  Debug.Print "cul " & E() & " " & m.ClassUserLimits & " " & m.ClassUserLimitMinVal & " " & m.ClassUserLimitMaxVal & " " & m.ClassMinVal(1) & " " & m.ClassMaxVal(m.NumClasses)
  m.SetClassUserLimits False, 5, 6: Debug.Print "cul off " & E() & " " & m.ClassUserLimits & " " & m.ClassUserLimitMinVal & " " & m.ClassUserLimitMaxVal
  ' files
  m.NumClasses = 3: m.SetClassMinMaxVals 1, 0, 5: m.SetClassMinMaxVals 3, 8, 30
  m.SaveClassFile "@D@/pc": Debug.Print "save " & E()
  before = Limits(m, 3)
  m.NumClasses = 2: m.ClassMethod = 2: m.LoadClassFile "@D@/pc": Debug.Print "load " & E() & " " & m.NumClasses & " " & m.ClassMethod & " " & (Limits(m, 3) = before)
  m.LoadClassFile "@D@/nosuch": Debug.Print "load none " & E() & " " & m.NumClasses
  m.SaveClassInfoToDataFile "@D@/pc.csv": Debug.Print "info " & E()
  ' the rest
  m.ClassUndefColor = RGB(7, 7, 7): Debug.Print "undef " & E() & " " & m.ClassUndefColor
  m.ClassColorVarCol = 7: Debug.Print "col7 " & E() & " " & m.ClassColorVarCol
  m.ClassColorVarCol = 5: Debug.Print "col5 " & E() & " " & m.ClassColorVarCol
  m.ClassMethod = 6: Debug.Print "cm6 " & E() & " " & m.ClassMethod
  app.Documents.CloseAll 2
End Sub
)BAS";

// The steps build on each other's state, so inserting or moving one changes later lines. For
// example, the script puts class 3 back to 20 to 30 after the out-of-order attempt, and it changes
// the count to 2 and the method to 2 before LoadClassFile, so that reading 3 and 3 afterwards
// proves both came from the file.
TEST(PrismClassesScript, TheClassesLimitsColoursAndFilesFollowTheScript)
{
  lxtest::TempDir dir;
  // The directory passed here is also where the checks below look for pc.cls and pc.csv, which the
  // script writes through @D@.
  const mbtest::StatesScriptRun run = mbtest::RunStatesScript(dir.str(), "prismclasses.bas", kPrismClassesScript);
  ASSERT_TRUE(run.running) << "Loxmere did not register its Application object";
  EXPECT_EQ(run.ended, 0) << "Loxmere did not end cleanly";
  // Fatal, with the output attached: after a failed script the line and file checks below would
  // only add noise.
  ASSERT_EQ(run.rc, 0) << run.printed;
  const std::string& printed = run.printed;
  // Setting a class moves the touching limits of its neighbours. Class 2 set to 10 and 20 gives
  // class 1 the maximum 10 and class 3 the minimum 20. With two classes, class 1 set to 50 and 60
  // pushes class 2's minimum to 60 and lifts its maximum from 8 to 60, without an error. Colours
  // print as red + 256 * green + 65536 * blue, so RGB(0, 0, 9) is 589824. Turning the user limits
  // off ignores the 5 and 6 passed and keeps 0 and 100.
  const std::vector<std::string> expected = {
      "four 0 [0,5) [5,8) [8,30) [30,40)",
      "mm 0 3 [0,10) [10,20) [20,30) [30,40)",
      // the limits written stay when the classes are out of order
      "mm bad 5071:Class 3 limits are out of order or not conformal to overall limits [0,10) [10,25) [25,22) [22,40)",
      "mm5 5164:Parameter 1 must be >= 1 and <= 4",
      "two 0 [0,5) [5,8)",
      "mm1 0 [50,60) [60,60)",
      "nc101 5164:Parameter 1 must be >= 1 and <= 100 2",
      "same 0 197121 True", // RGB(1, 2, 3) and the limits untouched
      // the first three keep their limits and names; every class coloured
      // anew from the spectrum; the method stays
      "nc5 0 keep|Class 4|Class 5 False True 3",
      "even 0 True",
      "color 0 592137 False",
      // the spectrum's change colours every class from it again
      "spectrum 0 255 False 16711680",
      "with 5 0 0 1 65280 255 65280",
      // the node at 0 takes the colour: still two nodes
      "with 1 0 2 0 589824 589824",
      "with 2 5164:Parameter 1 must be >= 1 and <= 1",
      "sd0 0 3 3",
      "sd 0 4 0.5 True",
      "sd same 0 0.5",
      "name 0 31",
      "cul 0 True 0 100 0 100",
      "cul off 0 False 0 100",
      "save 0",
      "load 0 3 3 True",
      "load none 5015:Unable to find ",
      "info 0",
      "undef 0 460551",
      "col7 5164:Parameter 1 must be >= 1 and <= 6 6",
      "col5 0 5",
      "cm6 5164:Parameter 1 must be >= 1 and <= 5 3",
  };
  // Entries are matched as beginnings of lines because the "load none" message goes on with a path
  // inside the temporary directory, which differs from run to run. Comparing with an empty vector
  // makes a failure list the entries that were not found, and the full output follows.
  EXPECT_EQ(mbtest::LinesNotBeginning(printed, expected), std::vector<std::string>{}) << printed;
  // The script passes only "nosuch", so the extension in the message can come only from
  // LoadClassFile. This also covers the part of the message that the expected line leaves open.
  EXPECT_NE(printed.find("nosuch.cls"), std::string::npos) << "the class file's name gets its extension";
  // SaveClassFile was given "pc" without an extension, so the file's presence under this name
  // shows that saving adds one as well.
  EXPECT_TRUE(std::ifstream(dir.str() + "/pc.cls").good());
  std::ifstream table(dir.str() + "/pc.csv");
  std::string heading;
  // Fatal because the heading is read from the same stream as the rows: it has to be consumed here
  // for the loop below to start at the first class.
  ASSERT_TRUE(std::getline(table, heading));
  EXPECT_NE(heading.find(">=Minimum"), std::string::npos) << heading;
  EXPECT_NE(heading.find("Name"), std::string::npos) << heading;
  int rows = 0;
  // Blank lines are not counted, so an empty last line does not change the result.
  for (std::string row; std::getline(table, row);)
    rows += row.empty() ? 0 : 1;
  // One row for each class. The map had been cut to two classes before pc was loaded, so three
  // rows also show that the table was written from the loaded classes.
  EXPECT_EQ(rows, 3);
}

} // namespace
