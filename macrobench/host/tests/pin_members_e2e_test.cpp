// A script run by "macrobench script.bas /x" against Loxmere started off
// screen drives a pin map of the states' centres: the locating method and its
// two older views, the columns, the row step, the angles and label offsets,
// the row condition on numbers, quoted text and patterns, bin classes and
// their limits and files, and string classes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

// The layer is held in a module variable because Pins and PinOf both read it, so it must be set
// before either is called. Both skip shapes whose type is not 3, and PinOf returns an empty string
// if no pin has the name. Errors are resumed only after the map is made. A failing statement is
// then skipped whole: the print that reads s5.FillColor after the load writes nothing, and the
// next print reports its error. Likewise the refused Set for ClassSymbol(4) leaves s on class 3's
// object, which the later "Is s" comparisons rely on.
const char kPinScript[] = R"BAS(
Dim l As Object

' the layer's point objects: its pins
Function Pins() As Long
  Dim i As Long, n As Long
  For i = 1 To l.Shapes.Count
    If l.Shapes.Item(i).Type = 3 Then n = n + 1
  Next i
  Pins = n
End Function

' the attributes and the hyperlink of the pin of the given state
Function PinOf(name As String) As String
  Dim i As Long, s As Object
  For i = 1 To l.Shapes.Count
    Set s = l.Shapes.Item(i)
    If s.Type = 3 Then
      If s.SIDName = name Then PinOf = s.Attrib1 & "|" & s.Attrib2 & "|" & s.HyperlinkStr
    End If
  Next i
End Function

Sub Main
  Dim d As Object, m As Object, s As Object, s5 As Object
  Set app = GetObject(, "Loxmere.Application")
  Set d = NewStates()
  Set l = d.ActiveLayer
  Set m = d.CreatePinMap("@S@/us_states.csv", LocatingMethod:=1, PIDCol:=1, XCol:=4, YCol:=5, LabCol:=2, VarCol:=3)
  On Error Resume Next
  Debug.Print "all " & E() & " " & m.Type & " " & Pins()
  ' the locating method and its two older views
  m.LocMethod = 4: Debug.Print "city " & E() & " " & m.LocMethod & " " & m.UseUSZIPCode & " " & m.OtherLocation
  m.UseUSZIPCode = False: Debug.Print "coords " & E() & " " & m.LocMethod & " " & Pins()
  m.LocMethod = 2: Debug.Print "zip " & E() & " " & m.LocMethod & " " & m.UseUSZIPCode
  m.OtherLocation = False: Debug.Print "other off " & E() & " " & m.LocMethod & " " & m.OtherLocation & " " & Pins()
  m.LocMethod = 5: Debug.Print "loc5 " & E() & " " & m.LocMethod
  ' columns
  m.LabelCol = 0: Debug.Print "lab0 " & E() & " " & m.LabelCol
  m.LabelCol = 7: Debug.Print "lab7 " & E() & " " & m.LabelCol
  m.LabelCol = 2: m.SymbolCol = 6: Debug.Print "cols " & E() & " " & m.LabelCol & " " & m.SymbolCol & " " & m.XCol & " " & m.YCol & " " & m.PIDCol
  ' the row step
  m.SymbolFrequency = 2: Debug.Print "freq2 " & E() & " " & m.SymbolFrequency & " " & Pins()
  m.SymbolFrequency = 0: Debug.Print "freq0 " & E() & " " & m.SymbolFrequency
  m.SymbolFrequency = 1: Debug.Print "freq1 " & E() & " " & Pins()
  ' angles and label offsets
  m.SymbolAngle = -90.5: Debug.Print "sa " & E() & " " & m.SymbolAngle
  m.LabelAngle = 45.9: Debug.Print "la " & E() & " " & m.LabelAngle
  m.LabelAngle = -361: Debug.Print "la-361 " & E() & " " & m.LabelAngle
  m.LabelPosOffsetType = 6: Debug.Print "ot6 " & E() & " " & m.LabelPosOffsetType
  m.LabelPosOffsetType = 7: Debug.Print "ot7 " & E() & " " & m.LabelPosOffsetType
  m.LabelPosXOffset = 0.5: Debug.Print "ox " & E() & " " & m.LabelPosXOffset
  m.LabelPosXOffset = 10.5: Debug.Print "ox105 " & E() & " " & m.LabelPosXOffset
  d.PageUnits = 2
  m.LabelPosYOffset = 25.4: Debug.Print "oy cm " & E() & " " & m.LabelPosYOffset & " " & m.LabelPosXOffset
  m.LabelPosYOffset = 25.5: Debug.Print "oy cm2 " & E() & " " & m.LabelPosYOffset
  d.PageUnits = 1
  ' the flags and their columns
  m.ShowLabel = True: m.CreateAttrib1 = True: m.Attrib1Col = 2: m.CreateAttrib2 = True: m.Attrib2Col = 3
  Debug.Print "attr " & E() & " " & m.ShowLabel & " " & m.CreateAttrib1 & " " & m.Attrib1Col & " " & m.CreateAttrib2 & " " & m.Attrib2Col
  m.CreateHyperlink = True: m.HyperlinkCol = 2: m.SymbolAngleFromCol = True: m.SymbolAngleCol = 6
  Debug.Print "link " & E() & " " & m.CreateHyperlink & " " & m.HyperlinkCol & " " & m.SymbolAngleFromCol & " " & m.SymbolAngleCol
  Debug.Print "pin " & PinOf("Ohio")
  m.SymbolAngleFromCol = False: m.ShowLabel = False: m.Append = True: m.ScaleMapIfTooBig = True
  Debug.Print "flags " & E() & " " & m.SymbolAngleFromCol & " " & m.ShowLabel & " " & m.Append & " " & m.ScaleMapIfTooBig & " " & Pins()
  ' the condition: a number, the same digits quoted, patterns
  m.ConditionCol = 6: m.Operator = 3: m.ConditionStr = "12": m.ApplyCondition = True
  Debug.Print "num " & E() & " " & m.ApplyCondition & " " & m.ConditionCol & " " & m.Operator & " " & Pins()
  m.ConditionStr = """12""": Debug.Print "text " & E() & " " & m.ConditionStr & " " & Pins()
  m.ConditionStr = "": m.ConditionCol = 2: m.Operator = 1: Debug.Print "names " & E() & " " & Pins()
  m.ConditionStr = "new*": Debug.Print "star " & E() & " " & Pins()
  m.ConditionStr = "NEW?YORK": Debug.Print "qm " & E() & " " & Pins()
  m.Operator = 2: Debug.Print "ne " & E() & " " & m.Operator & " " & Pins()
  m.Operator = 7: Debug.Print "op7 " & E() & " " & m.Operator
  m.ConditionStr = " " & Chr(9): Debug.Print "blank " & E() & " " & Pins()
  m.ConditionStr = "new york": m.Operator = 1: m.ApplyCondition = False: Debug.Print "off " & E() & " " & m.ApplyCondition & " " & Pins()
  ' bin classes by the area
  m.PinMethod = 1: Debug.Print "uni " & E() & " " & m.PinMethod & " " & m.NumClasses & " " & Pins()
  m.NumClasses = 7: Debug.Print "nc uni " & E() & " " & m.NumClasses
  m.PinMethod = 2: m.ClassMethod = 2: m.NumClasses = 3: Debug.Print "bin " & E() & " " & m.PinMethod & " " & m.ClassMethod & " " & m.NumClasses & " " & m.ClassCol
  m.NumClasses = 0: Debug.Print "nc0 " & E() & " " & m.NumClasses
  m.ClassMethod = 6: Debug.Print "cm6 " & E() & " " & m.ClassMethod
  m.SaveClassFile "@D@/pins": Debug.Print "save " & E()
  m.SetClassMinMaxVals 2, 10, 20
  Debug.Print "mm " & E() & " " & m.ClassMinVal(1) & " " & m.ClassMaxVal(1) & " " & m.ClassMinVal(2) & " " & m.ClassMaxVal(2) & " " & m.ClassMinVal(3) & " " & m.ClassMethod & " " & Pins()
  m.SetUserLimits True, 0, 1000000
  Debug.Print "ul " & E() & " " & m.UserLimits & " " & m.UserLimitMinVal & " " & m.UserLimitMaxVal & " " & m.ClassMinVal(1) & " " & m.ClassMaxVal(3)
  m.SetUserLimits False: Debug.Print "ul off " & E() & " " & m.UserLimits & " " & m.UserLimitMinVal & " " & m.UserLimitMaxVal
  m.ClassName(1) = String(40, "b"): Debug.Print "name " & E() & " " & Len(m.ClassName(1))
  Set s = m.ClassSymbol(3): Debug.Print "sym " & E() & " " & (s Is Nothing)
  Set s = m.ClassSymbol(4): Debug.Print "sym4 " & E()
  m.StdDevIncrementValue = -1: Debug.Print "sd-1 " & E() & " " & m.ClassMethod
  ' the classes' symbol objects stay with their classes
  m.ClassMethod = 2: Debug.Print "cm2 sym " & E() & " " & (m.ClassSymbol(3) Is s)
  m.NumClasses = 5: Debug.Print "nc5 " & E() & " " & m.NumClasses & " " & Len(m.ClassName(1)) & " " & (m.ClassSymbol(3) Is s)
  Set s = m.ClassSymbol(1): Set s5 = m.ClassSymbol(5)
  s.FillColor = RGB(0, 255, 0): Debug.Print "fill " & E() & " " & m.ClassSymbol(1).FillColor
  m.LoadClassFile "@D@/pins": Debug.Print "load " & E() & " " & m.NumClasses & " " & m.ClassMethod & " " & m.ClassMinVal(1) & " " & m.ClassMaxVal(3)
  Debug.Print "load sym " & (m.ClassSymbol(1) Is s) & " " & (s.FillColor = m.ClassSymbol(1).FillColor) & " " & (s.FillColor = RGB(0, 255, 0)) & " " & E()
  Debug.Print "load gone " & s5.FillColor
  Debug.Print "load gone " & E()
  m.LoadClassFile "@D@/nosuch": Debug.Print "load none " & E()
  m.SaveClassInfoToDataFile "@D@/pins.dat": Debug.Print "info " & E()
  ' string classes from the names
  m.PinMethod = 1: m.LoadClassFile "@D@/nosuch": Debug.Print "load uni " & E()
  m.ClassCol = 2: m.PinMethod = 4
  Debug.Print "str " & E() & " " & m.PinMethod & " " & m.ClassMethod & " " & m.NumClasses & " " & m.ClassName(1) & " " & m.ClassName(m.NumClasses) & " " & Pins()
  m.NumClasses = 3: Debug.Print "str nc " & E() & " " & m.NumClasses
  m.PinMethod = 5: Debug.Print "pm5 " & E() & " " & m.PinMethod
  m.PIDCol = 0: Debug.Print "pid0 " & E() & " " & m.PIDCol
  app.Documents.CloseAll 2
End Sub
)BAS";

// The order of the class steps matters. The class file is saved while the three computed intervals
// are in force, before SetClassMinMaxVals changes them, so loading it later brings back 157 and
// 702595. Before that load the count is raised to 5 and class 1 is filled green, so the load
// visibly replaces the count, the limits and the symbol. Setting limits by hand and loading a file
// both leave ClassMethod at 3, so the script puts it back to 2 in between.
TEST(PinMembersScript, TheLocatingColumnsConditionAndClassesFollowTheScript)
{
  // The folder has to outlast the run, because the files the script saved are looked up in it at
  // the end.
  lxtest::TempDir dir;
  // The script's @D@ stands for this folder: what it saves as "@D@/pins" is looked for below as
  // pins.cls in dir.
  const mbtest::StatesScriptRun run = mbtest::RunStatesScript(dir.str(), "pin.bas", kPinScript);
  // Nothing after this can be judged if the program never came up, so the test stops here.
  ASSERT_TRUE(run.running) << "Loxmere did not register its Application object";
  // An unclean end is noted without stopping, which keeps the comparison of the printed lines.
  EXPECT_EQ(run.ended, 0) << "Loxmere did not end cleanly";
  // A script that failed as a whole would make nearly every line below look wrong; stopping here
  // shows what it printed up to then instead.
  ASSERT_EQ(run.rc, 0) << run.printed;
  const std::string& printed = run.printed;
  // Some values are converted on the way. Angle -90.5 reads 269: a full turn added gives 269.5 and
  // the fraction is dropped, whereas cutting it to -90 first would give 270. Label angle 45.9
  // likewise reads 45, not 46. A row step of 2 takes rows 1, 3 and so on to 49, which makes 25
  // pins. The offset of 0.5 inch reads 1.27 in centimetres, and the limit of 10 inches becomes
  // 25.4. A lookup table that cannot be found raises an error but still changes LocMethod; setting
  // either older view to False then returns it to 1.
  const std::vector<std::string> expected = {
      "all 0 8 49", // one pin a state
      // the lookup tables are not in the program's folder: the method stays
      "city 5015:Unable to find CityState.CSV 4 False False",
      "coords 0 1 49",
      "zip 5015:Unable to find ExtendedZIP5.CSV 2 True",
      "other off 0 1 False 49",
      "loc5 5164:Parameter 1 must be >= 1 and <= 4 1",
      "lab0 0 0",
      "lab7 5164:Parameter 1 must be >= 1 and <= 6 0",
      "cols 0 2 6 4 5 1",
      "freq2 0 2 25", // every other row
      "freq0 5164:Parameter 1 must be >= 1 and <= 2147483647 2",
      "freq1 0 49",
      "sa 0 269",
      "la 0 45",
      "la-361 5164:Parameter 1 must be >= -360 and <= 360 45",
      "ot6 0 6",
      "ot7 5164:Parameter 1 must be >= 1 and <= 6 6",
      "ox 0 0.5",
      "ox105 5164:Parameter 1 must be >= -10 and <= 10 0.5",
      "oy cm 0 25.4 1.27",
      "oy cm2 5164:Parameter 1 must be >= -25.4 and <= 25.4 25.4",
      "attr 0 True True 2 True 3",
      "link 0 True 2 True 6",
      "pin Ohio|120423|Ohio", // the name, the area and the name again
      "flags 0 False False True True 49",
      // fewer than 12 rings: 44 states; ordered before the text "12": the
      // 33 states of 1, 10 and 11 rings
      "num 0 True 6 3 44",
      "text 0 \"12\" 33",
      "names 0 49", // an empty condition keeps every row
      "star 0 4",   // New Hampshire, New Jersey, New Mexico, New York
      "qm 0 1",
      "ne 0 2 49", // patterns are for equality only
      "op7 5164:Parameter 1 must be >= 1 and <= 6 2",
      "blank 0 49",
      "off 0 False 49",
      "uni 0 1 1 49",
      "nc uni 0 1", // no classes to count under one symbol
      "bin 0 2 2 3 3",
      "nc0 5164:Parameter 1 must be >= 1 and <= 100 3",
      "cm6 5164:Parameter 1 must be >= 1 and <= 5 2",
      "save 0",
      // class 1 closed at 10 (its minimum lowered to it), class 3 from 20:
      // every state is in class 3
      "mm 0 10 10 10 20 20 3 49",
      "ul 0 True 0 1000000 0 1000000",
      "ul off 0 False 0 1000000",
      "name 0 31",
      "sym 0 False",
      "sym4 5164:Parameter 1 must be >= 1 and <= 3",
      "sd-1 0 3", // nothing, no message, the method kept
      // the symbol object of class 3 is still that class's after a new
      // method and a new count, as are the names
      "cm2 sym 0 True",
      "nc5 0 5 31 True",
      "fill 0 65280",
      "load 0 3 3 157 702595", // the three equal intervals saved before
      // class 1's object now edits the symbol read; class 5's is cut off
      "load sym True True False 0",
      "load gone -2147417848:",
      "load none 5015:Unable to find ",
      "info 0",
      "load uni 0",
      "str 0 4 3 49 Alabama Wyoming 49",
      "str nc 0 49",
      "pm5 5164:Parameter 1 must be >= 1 and <= 4 4",
      "pid0 0 0",
  };
  // Entries are matched as beginnings, which lets "load none" stop before the folder's path, as
  // that differs between runs, and "load gone" stop after the error number. That number is the
  // standard COM code for an object disconnected from its clients, here the symbol of class 5 once
  // only three classes are left.
  EXPECT_EQ(mbtest::LinesNotBeginning(printed, expected), std::vector<std::string>{}) << printed;
  // The expected line for the failed load ends before the file name, so the name is checked here.
  // The script asks for "nosuch" without an extension, so the text found can only come from the
  // error message. The later load of the same name under PinMethod 1 raises no error at all.
  EXPECT_NE(printed.find("nosuch.cls"), std::string::npos) << "the class file's name gets its extension";
  // The script saved under the bare name "pins" and loaded it by that name too, so saving and
  // loading must add the same extension. The stream is good only if the file could be opened; its
  // content is covered by the "load" lines.
  EXPECT_TRUE(std::ifstream(dir.str() + "/pins.cls").good()) << "the saved class file has its extension";
  // This name was given with its extension in the script and is kept as it is. Only the file's
  // presence is checked, not what was written to it.
  EXPECT_TRUE(std::ifstream(dir.str() + "/pins.dat").good());
}

} // namespace
