// A script run by "macrobench script.bas /x" against Loxmere started off
// screen drives a contour map of the states' areas: the level count and the
// automatic levels, the increment, the source of the levels, the two
// excluding options, the hachure and label options and the page lengths in
// inches and centimetres.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

const char kContourScript[] = R"BAS(
Function Values(m As Object) As String
  Dim i As Integer, t As String
  For i = 1 To m.Levels.Count
    t = t & " " & CStr(m.Levels.Item(i).Value)
  Next i
  Values = t
End Function

Sub Main
  Dim d As Object, m As Object
  Set app = GetObject(, "Loxmere.Application")
  Set d = NewStates()
  Set m = d.CreateContourMap(PIDCol:=1, VarCol:=3)
  On Error Resume Next
  ' the level count and the automatic levels
  m.AutoDetermineLevels = True: Debug.Print "auto " & E() & " " & m.AutoDetermineLevels & " " & m.ClassMethod
  m.NumLevels = m.NumLevels: Debug.Print "same " & E() & " " & m.AutoDetermineLevels
  m.NumLevels = 101: Debug.Print "nl101 " & E()
  m.NumLevels = 10: Debug.Print "nl10 " & E() & " " & m.NumLevels & " " & m.AutoDetermineLevels
  ' the increment: the count follows it
  m.StdDevIncrementValue = 0.5: Debug.Print "sd " & E() & " " & m.ClassMethod & " " & m.StdDevIncrementValue
  Debug.Print "sd levels " & m.NumLevels
  m.StdDevIncrementValue = 0.5: Debug.Print "sd same " & E() & " " & m.ClassMethod
  m.StdDevIncrementValue = -1: Debug.Print "sd-1 " & E() & " " & m.StdDevIncrementValue
  ' equal intervals from the worksheet's values, then from the grid's nodes
  m.ClassMethod = 2: m.NumLevels = 5
  m.LevelInfoType = 1: Debug.Print "wks " & E() & " " & m.LevelInfoType & Values(m)
  m.LevelInfoType = 2: Debug.Print "grid " & E() & " " & m.LevelInfoType & Values(m)
  m.LevelInfoType = 3: Debug.Print "info3 " & E() & " " & m.LevelInfoType & Values(m)
  m.LevelInfoType = 1
  ' the box and the limit to areas exclude each other
  m.DrawContourBox = True: Debug.Print "box " & E() & " " & m.DrawContourBox & " " & m.LimitContoursToArea
  m.LimitContoursToArea = True: Debug.Print "area " & E() & " " & m.DrawContourBox & " " & m.LimitContoursToArea
  m.DrawContourBox = True: Debug.Print "box2 " & E() & " " & m.DrawContourBox & " " & m.LimitContoursToArea
  m.DrawContourBox = False: Debug.Print "box3 " & E() & " " & m.DrawContourBox & " " & m.LimitContoursToArea
  ' hachures
  m.HachClosedOnly = True: Debug.Print "closed " & E() & " " & m.HachClosedOnly
  m.HachClosedOnly = False: Debug.Print "all " & E() & " " & m.HachClosedOnly
  m.ForceSolidHachStyle = True: Debug.Print "solid " & E() & " " & m.ForceSolidHachStyle & " " & m.ForceMinHachWidth
  m.ForceMinHachWidth = True: m.ForceSolidHachStyle = False
  Debug.Print "minw " & E() & " " & m.ForceSolidHachStyle & " " & m.ForceMinHachWidth
  m.HachDirection = 2: Debug.Print "up " & E() & " " & m.HachDirection
  m.HachDirection = 3: Debug.Print "dir3 " & E() & " " & m.HachDirection
  m.HachStartArrow = 4: m.HachEndArrow = 2: Debug.Print "arrows " & E() & " " & m.HachStartArrow & " " & m.HachEndArrow
  m.HachEndArrow = 9: m.HachArrowScale = 0: Debug.Print "arrows2 " & E() & " " & m.HachEndArrow & " " & m.HachArrowScale
  m.HachLength = 0.25: Debug.Print "hl " & E() & " " & m.HachLength
  m.HachLength = 1.5: Debug.Print "hl15 " & E() & " " & m.HachLength
  ' smoothing: none keeps the degree
  m.SmoothContours = 3: m.SmoothContours = 1: Debug.Print "smooth " & E() & " " & m.SmoothContours
  m.SmoothContours = 4: Debug.Print "smooth4 " & E() & " " & m.SmoothContours
  m.SmoothContours = 0: Debug.Print "smooth0 " & E() & " " & m.SmoothContours
  ' labels
  m.LabelTolerance = 1.5: Debug.Print "tol " & E() & " " & m.LabelTolerance
  m.OrientLabelsUphill = True: m.FillContours = True: m.ContourOnTop = True: m.KeepContours = True
  Debug.Print "flags " & E() & " " & m.OrientLabelsUphill & " " & m.FillContours & " " & m.ContourOnTop & " " & m.KeepContours
  m.LabelEdgeDist = 4: Debug.Print "edge " & E() & " " & m.LabelEdgeDist
  d.PageUnits = 2
  m.LabelLabelDist = 10: Debug.Print "cm " & E() & " " & m.LabelLabelDist & " " & m.LabelEdgeDist
  m.LabelLabelDist = 10.2: Debug.Print "cm2 " & E() & " " & m.LabelLabelDist
  m.HachLength = 2.54: Debug.Print "hl cm " & E() & " " & m.HachLength
  d.PageUnits = 1
  app.Documents.CloseAll 2
End Sub
)BAS";

// The level values of a printed line "<name> <rc> <info> v1 v2 ...".
std::string LevelsOf(const std::string& printed, const std::string& name)
{
  // The prefix asks for a result of 0, so the line of a failed put is not taken. The search for
  // the next space starts at the info number, just past "<name> 0 ", and the cut drops that
  // number: "wks 0 1 10 20" gives " 10 20". Without it, lines with different sources can be
  // compared by their levels alone.
  for (const std::string& line : mbtest::Lines(printed))
    if (line.rfind(name + " 0 ", 0) == 0)
      return line.substr(line.find(' ', name.size() + 3));
  // Two names without a line would both give "" and compare equal, so the test checks the
  // beginnings of the lines before it compares levels.
  return "";
}

// Checks the run in two passes: first the beginning of each printed line against a fixed text,
// then, for the levels, whose numbers are not written down here, only how they relate to each
// other.
TEST(ContourMembersScript, TheLevelsOptionsAndLengthsFollowTheScript)
{
  lxtest::TempDir dir;
  const mbtest::StatesScriptRun run = mbtest::RunStatesScript(dir.str(), "contour.bas", kContourScript);
  // Checked first, since the other results mean nothing when the application never came up.
  ASSERT_TRUE(run.running) << "Loxmere did not register its Application object";
  // Only an EXPECT, so that a bad ending still lets the printed lines be compared.
  EXPECT_EQ(run.ended, 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(run.rc, 0) << run.printed;
  const std::string& printed = run.printed;
  const std::vector<std::string> lines = mbtest::Lines(printed);
  // One entry for each printed line, in the script's order. An entry is only the beginning of its
  // line: "wks 0 1 " ends in a space because the level values follow it, and an empty entry
  // accepts any text. Where a refusal is followed by a value, that value is the one kept from
  // before: a hachure length of 1.5 is outside 0 to 1, so "hl15" still shows 0.25.
  const std::vector<std::string> expected = {
      "auto 0 True 2",
      "same 0 True",
      "nl101 5164:Parameter 1 must be >= 1 and <= 100",
      "nl10 0 10 False",
      "sd 0 4 0.5",
      "", // the count the increment gave
      "sd same 0 4",
      "sd-1 0 0.5",
      "wks 0 1 ",
      "grid 0 2 ",
      "info3 0 3 ", // any source but the grid's nodes is the worksheet's
      "box 0 True False",
      "area 0 False True",
      "box2 0 True False",
      "box3 0 False False",
      "closed 0 True",
      "all 0 False",
      "solid 0 True False",
      "minw 0 False True",
      "up 0 2",
      "dir3 5164:Parameter 1 must be >= 1 and <= 2 2",
      "arrows 0 4 2",
      "arrows2 0 9 0", // stored as given
      "hl 0 0.25",
      "hl15 5164:Parameter 1 must be >= 0 and <= 1 0.25",
      "smooth 0 1",
      "smooth4 0 4",
      "smooth0 5164:Parameter 1 must be >= 1 and <= 4 4",
      "tol 0 1.5",
      "flags 0 True True True True",
      "edge 0 4",
      // 10 cm kept as 3937 thousandths of an inch; 4 inches are 10.16 cm
      "cm 0 9.99998 10.16",
      "cm2 5164:Parameter 1 must be >= 0 and <= 10.16 9.99998",
      "hl cm 0 2.54",
  };
  // An ASSERT, because the checks below take lines[5] by its position and cut a number out of it.
  ASSERT_EQ(mbtest::LinesNotBeginning(printed, expected), std::vector<std::string>{}) << printed;
  // The sixth line, such as "sd levels 12", is cut after its label and the rest read as a number;
  // std::stoi throws when there is none. The count is compared with 10 because the script put
  // NumLevels to 10 just before the increment.
  const int levels = std::stoi(lines[5].substr(std::string("sd levels ").size()));
  EXPECT_GT(levels, 10) << "half a standard deviation gives more levels than the ten before";
  // The empty entry let this line pass with any text, so its label is checked here.
  EXPECT_EQ(lines[5].rfind("sd levels ", 0), 0u);
  // the grid's nodes reach beyond the values gridded
  EXPECT_NE(LevelsOf(printed, "wks"), LevelsOf(printed, "grid"));
  // The script puts source 2 between these two, so equal levels also show that putting 3 worked
  // them out again from the worksheet and did not keep the grid's.
  EXPECT_EQ(LevelsOf(printed, "wks"), LevelsOf(printed, "info3"));
}

} // namespace
