// A script run by "macrobench script.bas /x" against Loxmere started off
// screen drives a pie map of the states' areas and rings: the radii for all
// variables and for one in inches and centimetres, the wall heights, the
// text options and leads, the size methods, the format objects and the
// variables' columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

// Error handling is switched to Resume Next only once the map exists, so a refused put does not
// stop the script and E() prints 0 or the error's number and message. An error does not carry over
// to the next print: "swap" shows 0 right after "rad201" failed. The steps build on each other, so
// moving one changes later results. PageUnits goes back to 1 before the walls because lengths and
// their limits are in page units: a radius limit of 2 inches reads as 5.08 in centimetres.
const char kPieScript[] = R"BAS(
Sub Main
  Dim d As Object, m As Object
  Dim v(1) As Long
  v(0) = 3: v(1) = 6
  Set app = GetObject(, "Loxmere.Application")
  Set d = NewStates()
  Set m = d.CreatePieMap(v, PIDCol:=1)
  On Error Resume Next
  ' radii of every variable, then of one
  m.MaxRad = 1: m.MinRad = 0.25: Debug.Print "rad " & E() & " " & m.MinRad & " " & m.MaxRad & " " & m.MinDiam & " " & m.MaxDiam
  Debug.Print "rad2 " & m.VarMinRad(2) & " " & m.VarMaxRad(2)
  m.MinRad = 2.01: Debug.Print "rad201 " & E() & " " & m.MinRad
  m.VarMinRad(2) = 0.5: m.VarMaxRad(2) = 0.1: Debug.Print "swap " & E() & " " & m.VarMinRad(2) & " " & m.VarMaxRad(2) & " " & m.MinRad
  m.VarMaxRad(1) = 3: Debug.Print "var3 " & E() & " " & m.VarMaxRad(1)
  d.PageUnits = 2
  m.MinDiam = 10.16: Debug.Print "cm " & E() & " " & m.MinDiam & " " & m.VarMinRad(2)
  m.MinDiam = 10.2: Debug.Print "cm2 " & E()
  m.MinRad = 5.1: Debug.Print "cm3 " & E()
  d.PageUnits = 1
  m.MinRad = 0.1: m.MaxRad = 0.5
  ' walls
  m.Pie3DMaxWallHeight = 0.3: Debug.Print "wall " & E() & " " & m.Pie3DWallHeight & " " & m.Pie3DMaxWallHeight
  m.Pie3DMinWallHeight = 0.1: Debug.Print "wall min " & E() & " " & m.Pie3DMinWallHeight
  m.Pie3DMinWallHeight = 4.5: Debug.Print "wall45 " & E() & " " & m.Pie3DMinWallHeight
  m.Pie3D = True: m.PieUni3DWallFill = True: Debug.Print "3d " & E() & " " & m.Pie3D & " " & m.PieUni3DWallFill
  ' the percentage text
  m.DrawPercentage = True: m.DrawPercentageOutsidePie = True: m.DrawTextLead = True: m.HorzText = True
  m.PieColorForText = True: m.PieColorForTextLead = True
  Debug.Print "text " & E() & " " & m.DrawPercentage & " " & m.DrawPercentageOutsidePie & " " & m.DrawTextLead & " " & m.HorzText & " " & m.PieColorForText & " " & m.PieColorForTextLead
  m.TextOffsetFromPie = -0.5: Debug.Print "toff " & E() & " " & m.TextOffsetFromPie
  m.TextLeadStartArrow = 3: m.TextLeadEndArrow = 5: m.TextLeadArrowScale = 2.5
  Debug.Print "arrows " & E() & " " & m.TextLeadStartArrow & " " & m.TextLeadEndArrow & " " & m.TextLeadArrowScale
  m.PiePosXOffset = 1: m.PiePosYOffset = -1: Debug.Print "off " & E() & " " & m.PiePosXOffset & " " & m.PiePosYOffset
  m.PiePosOffsetType = 0: Debug.Print "ot0 " & E()
  ' format objects
  m.Line.Color = RGB(1, 0, 0): m.TextLeadLine.Color = RGB(2, 0, 0): m.WallFill.ForeColor = RGB(3, 0, 0)
  m.Fill(2).ForeColor = RGB(4, 0, 0): m.Font.Size = 14
  Debug.Print "formats " & E() & " " & m.Line.Color & " " & m.TextLeadLine.Color & " " & m.WallFill.ForeColor & " " & m.Fill(2).ForeColor & " " & (m.Fill(1).ForeColor = RGB(4, 0, 0))
  Debug.Print "font " & E() & " " & m.Font.Size
  m.Fill(3).ForeColor = 0: Debug.Print "fill3 " & E()
  ' scaling and size methods
  m.LinearProportion = False: Debug.Print "sqrt " & E() & " " & m.LinearProportion
  m.LinearProportion = True: Debug.Print "linear " & E() & " " & m.LinearProportion
  m.MapMinRadToDatVal0 = True: Debug.Print "zero " & E() & " " & m.MapMinRadToDatVal0
  m.PieSizeMapMethod = 3: Debug.Print "both " & E() & " " & m.PieSizeMapMethod & " " & m.Pie3D & " " & m.DrawPercentage
  m.PieSizeMapMethod = 1: m.Pie3D = True: Debug.Print "pct " & E() & " " & m.PieSizeMapMethod & " " & m.Pie3D
  m.PieSizeMapMethod = 4: Debug.Print "sm4 " & E() & " " & m.PieSizeMapMethod
  ' the data
  m.UseAbsoluteValue = True: m.GlobalData = True: Debug.Print "data " & E() & " " & m.UseAbsoluteValue & " " & m.GlobalData
  m.GlobalData = False
  m.VarCol(2) = 7: Debug.Print "vc7 " & E() & " " & m.VarCol(2)
  m.VarCol(2) = 5: Debug.Print "vc5 " & E() & " " & m.VarCol(2)
  m.VarCol(3) = 5: Debug.Print "vc idx3 " & E()
  m.PIDCol = 1: Debug.Print "pid " & E() & " " & m.PIDCol
  app.Documents.CloseAll 2
End Sub
)BAS";

// The map is made with two variables, columns 3 and 6, which is why Fill(3) and VarCol(3) are
// refused with a range of 1 to 2, while column numbers run to 6. After a refused put the script
// usually reads the property again, to show that the earlier value was kept.
TEST(PieMembersScript, TheRadiiWallsTextFormatsAndDataFollowTheScript)
{
  lxtest::TempDir dir;
  // The run hands back whether the program came up, how it ended, the script's return code and the
  // text it printed; the checks below take them in that order.
  const mbtest::StatesScriptRun run = mbtest::RunStatesScript(dir.str(), "pie.bas", kPieScript);
  // This stops the test, since without a running program the return code and output mean nothing.
  ASSERT_TRUE(run.running) << "Loxmere did not register its Application object";
  // A bad end is only recorded, so that the printed lines are still compared.
  EXPECT_EQ(run.ended, 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(run.rc, 0) << run.printed;
  const std::string& printed = run.printed;
  // An entry may be just the beginning of a printed line. The unindexed radii read variable 1:
  // after "swap" variable 2 has 0.1 and 0.5, yet MinRad is still 0.25. In "cm" a diameter of 10.16
  // cm makes both minima 2 inches; variable 1 turns from 2 and 1 into 1 and 2, so MinDiam reads
  // 5.08, and variable 2 from 2 and 0.5 into 0.5 and 2, so its minimum reads 1.27. The colours
  // print as 1 to 4 because RGB keeps red in the lowest byte.
  const std::vector<std::string> expected = {
      "rad 0 0.25 1 0.5 2",
      "rad2 0.25 1", // every variable's radii
      "rad201 5164:Parameter 1 must be >= 0 and <= 2 0.25",
      "swap 0 0.1 0.5 0.25", // the same put's commit swaps them
      "var3 5164:Parameter 2 must be >= 0 and <= 2 1",
      // 10.16 cm is 2 inches of radius, above both maxima: the commit
      // swaps each variable's two radii
      "cm 0 5.08 1.27",
      "cm2 5164:Parameter 1 must be >= 0 and <= 10.16",
      "cm3 5164:Parameter 1 must be >= 0 and <= 5.08",
      "wall 0 0.3 0.3",
      "wall min 0 0.1",
      "wall45 5164:Parameter 1 must be >= 0 and <= 4 0.1",
      "3d 0 True True",
      "text 0 True True True True True True",
      "toff 0 -0.5",
      "arrows 0 3 5 2.5",
      "off 0 1 -1",
      "ot0 5164:Parameter 1 must be >= 1 and <= 6",
      "formats 0 1 2 3 4 False",
      "font 0 14",
      "fill3 5164:Parameter 1 must be >= 1 and <= 2",
      "sqrt 0 False",
      "linear 0 True",
      "zero 0 True",
      // percentage and radii: flat pies, the percentages stay
      "both 0 3 False True",
      "pct 0 1 True",
      "sm4 5164:Parameter 1 must be >= 1 and <= 3 1",
      "data 0 True True",
      "vc7 5164:Parameter 2 must be >= 1 and <= 6 6",
      "vc5 0 5",
      "vc idx3 5164:Parameter 1 must be >= 1 and <= 2",
      "pid 0 1",
  };
  // An empty list means that no expected beginning was missed; on failure the whole output is
  // shown, because a wrong line often follows from an earlier step.
  EXPECT_EQ(mbtest::LinesNotBeginning(printed, expected), std::vector<std::string>{}) << printed;
}

} // namespace
