// A script run by "macrobench script.bas /x" against Loxmere started off
// screen drives a vector map of the states' areas: the class count, one
// class's limits spread over its neighbours, the user-defined method's
// check, the increment, names, colours and the spectrum's nodes, the
// colour method, the area option and the class files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

// Holds the macro that exercises a vector map's classes and the test that judges it by its printed
// text. The macro runs with On Error Resume Next, so a refused call does not stop it. Most steps
// print a label, the error state from E(), and values read back, which shows both the refusal and
// what the map kept. State carries from step to step: the class count, limits and colours left by
// one block are the start of the next. E, NewStates, app and the @D@ folder mark are not defined
// in this text, so it runs only through RunStatesScript.
const char kVectorScript[] = R"BAS(
Function Limits(m As Object) As String
  Dim i As Integer, t As String
  For i = 1 To m.NumClasses
    t = t & " " & m.ClassMinVal(i) & ".." & m.ClassMaxVal(i)
  Next i
  Limits = t
End Function

Function Nodes(s As Object) As String
  Dim p As Variant, c As Variant, i As Integer, t As String
  p = s.NodePositions: c = s.NodeColors
  For i = LBound(p) To UBound(p)
    t = t & " " & p(i) & ":" & c(i)
  Next i
  Nodes = t
End Function

Sub Main
  Dim d As Object, m As Object
  Dim pos(1) As Double, col(1) As Long
  pos(0) = 0: pos(1) = 1: col(0) = RGB(255, 0, 0): col(1) = RGB(0, 0, 255)
  Set app = GetObject(, "Loxmere.Application")
  Set d = NewStates()
  Set m = d.CreateVectorMap(PIDCol:=1, VarCol:=3)
  On Error Resume Next
  m.ClassMethod = 2: m.NumClasses = 3
  Debug.Print "eq3 " & E() & " " & m.ClassMethod & " " & m.NumClasses
  ' the same count changes nothing, not even a colour; another recolours all
  m.ClassColor(2) = RGB(1, 2, 3)
  m.NumClasses = 3: Debug.Print "same " & E() & " " & m.ClassColor(2)
  m.NumClasses = 4: Debug.Print "nc4 " & E() & " " & m.NumClasses & " " & CStr(m.ClassColor(2) <> RGB(1, 2, 3))
  m.NumClasses = 101: Debug.Print "nc101 " & E() & " " & m.NumClasses
  m.NumClasses = 3
  ' one class's limits spread over its neighbours; crossing ones narrowed
  m.SetClassMinMaxVals 2, 10, 20
  Debug.Print "mm " & E() & " " & m.ClassMaxVal(1) & " " & m.ClassMinVal(3) & " " & m.ClassMethod
  m.SetClassMinMaxVals 2, -1, 1E+12
  Debug.Print "cross " & E() & Limits(m)
  m.SetClassMinMaxVals 4, 1, 2: Debug.Print "mm4 " & E()
  m.SetClassMinMaxVals 2, 30, 20: Debug.Print "bad " & E() & Limits(m)
  m.ClassMethod = 3: Debug.Print "user bad " & E() & " " & m.ClassMethod
  m.ClassMethod = 2: Debug.Print "eq " & E() & " " & m.ClassMethod & " " & CStr(m.ClassMinVal(2) <= m.ClassMaxVal(2))
  m.ClassMethod = 3: Debug.Print "user " & E() & " " & m.ClassMethod
  ' the increment
  m.StdDevIncrementValue = 0: Debug.Print "sd0 " & E() & " " & m.ClassMethod
  m.StdDevIncrementValue = -1: Debug.Print "sd-1 " & E() & " " & m.ClassMethod
  m.StdDevIncrementValue = 0.5: Debug.Print "sd " & E() & " " & m.ClassMethod & " " & m.StdDevIncrementValue
  m.ClassMethod = 2: m.NumClasses = 3
  ' names and colours
  m.ClassName(1) = String(40, "a"): Debug.Print "name " & E() & " " & Len(m.ClassName(1))
  m.ClassName(4) = "x": Debug.Print "name4 " & E()
  m.ClassUndefColor = RGB(9, 8, 7): Debug.Print "undef " & E() & " " & m.ClassUndefColor
  m.ColorSpectrum.SetNodes2 pos, col
  m.InterpolateClassColors
  Debug.Print "interp " & E() & " " & m.ClassColor(1) & " " & m.ClassColor(3)
  m.ClassColor(2) = RGB(0, 255, 0)
  m.InterpolateWithClassColor 2: Debug.Print "node " & E() & Nodes(m.ColorSpectrum) & " " & m.ClassColor(1)
  m.InterpolateWithClassColor 0: Debug.Print "node0 " & E()
  ' the colour method and the area option
  m.ColorMethod = 5: Debug.Print "cm " & E() & " " & m.ColorMethod
  m.ColorMethod = 8: Debug.Print "cm8 " & E() & " " & m.ColorMethod
  m.LimitVectorsToArea = True: Debug.Print "area " & E() & " " & m.LimitVectorsToArea
  m.LimitVectorsToArea = False: Debug.Print "area " & E() & " " & m.LimitVectorsToArea
  ' class files: saved, loaded over another count, missing
  m.SaveClassFile "@D@/v": Debug.Print "save " & E()
  m.NumClasses = 5
  m.LoadClassFile "@D@/v": Debug.Print "load " & E() & " " & m.NumClasses & " " & m.ClassMethod & " " & Len(m.ClassName(1)) & " " & m.ClassColor(2)
  m.LoadClassFile "@D@/nosuch.cls": Debug.Print "missing " & E() & " " & m.NumClasses
  m.LoadClassFile "@D@/none.cls": Debug.Print "none " & E() & " " & m.NumClasses
  m.SaveClassInfoToDataFile "@D@/v.dat": Debug.Print "info " & E()
  app.Documents.CloseAll 2
End Sub
)BAS";

// Runs the macro once and checks three things in turn: that the programs started and ended, that
// the printed text matches as a whole, and that the two saved files exist.
TEST(VectorMembersScript, TheClassesColoursAndFilesFollowTheScript)
{
  lxtest::TempDir dir;
  // This must be on disk before the run, since the macro loads it near its end. The unnamed stream
  // closes at the semicolon, so the text is flushed by then. The header is readable but the load
  // is refused with 5019, and the class count stays 3.
  std::ofstream(dir.str() + "/none.cls", std::ios::binary) << "[Class Version]\nVer=1\nType=6\nClasses=0\n";
  const mbtest::StatesScriptRun run = mbtest::RunStatesScript(dir.str(), "vector.bas", kVectorScript);
  // Without a running Loxmere the other results mean nothing, so the test stops here. An unclean
  // end, checked next, only records a failure and still lets the output be compared.
  ASSERT_TRUE(run.running) << "Loxmere did not register its Application object";
  EXPECT_EQ(run.ended, 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(run.rc, 0) << run.printed;
  const std::string& printed = run.printed;
  // One string is compared, so a print added, dropped or moved in the macro needs the same change
  // here. Colours read as red + 256 * green + 65536 * blue: RGB(1, 2, 3) is 1 + 512 + 196608 =
  // 197121. In "cross", class 2 takes -1..1E+12, past both neighbours, so class 1 shrinks to
  // -1..-1 and class 3 to 1E+12..1E+12. Increments of 0 and -1 raise no error yet leave method 3,
  // while 0.5 switches to 4. A 40-letter name reads back as 31. Class 2 of 3 becomes the spectrum
  // node at 0.5.
  EXPECT_EQ(printed,
            "eq3 0 2 3\n"
            "same 0 197121\n"
            "nc4 0 4 True\n"
            "nc101 5164:Parameter 1 must be >= 1 and <= 100 4\n"
            "mm 0 10 20 3\n"
            "cross 0 -1..-1 -1..1000000000000 1000000000000..1000000000000\n"
            "mm4 5164:Parameter 1 must be >= 1 and <= 3\n"
            // refused, and kept in the edit copy until a commit succeeds
            "bad 5071:Class 2 limits are out of order or not conformal to overall limits -1..30 30..20 "
            "20..1000000000000\n"
            "user bad 5071:Class 2 limits are out of order or not conformal to overall limits 3\n"
            "eq 0 2 True\n"
            "user 0 3\n"
            "sd0 0 3\n"
            "sd-1 0 3\n"
            "sd 0 4 0.5\n"
            "name 0 31\n"
            "name4 5164:Parameter 1 must be >= 1 and <= 3\n"
            "undef 0 460809\n"
            "interp 0 255 16711680\n"
            "node 0 0:255 0.5:65280 1:16711680 255\n"
            "node0 5164:Parameter 1 must be >= 1 and <= 3\n"
            "cm 0 5\n"
            "cm8 5164:Parameter 1 must be >= 1 and <= 7 5\n"
            "area 0 True\n"
            "area 0 False\n"
            "save 0\n"
            "load 0 3 3 31 65280\n"
            "missing 5015:Unable to find " + dir.str() + "/nosuch.cls 3\n"
            "none 5019:Incompatible version of " + dir.str() + "/none.cls 3\n"
            "info 0\n");
  // The macro saved to "v" with no extension, so this also checks that .cls was added. Loading by
  // the same bare name brought the count back from 5 to 3.
  EXPECT_TRUE(std::filesystem::exists(dir.str() + "/v.cls"));
  EXPECT_TRUE(std::filesystem::exists(dir.str() + "/v.dat"));
}

} // namespace
