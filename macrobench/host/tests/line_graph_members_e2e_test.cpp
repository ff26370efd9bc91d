// A script run by "macrobench script.bas /x" against Loxmere started off
// screen drives a line graph map of the states' areas: the graph's lengths
// in inches and centimetres, the offset type and offsets, the graph options,
// the fills and lines, the break value, the user limits and the columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

// Drives a line graph map from a script and checks, line by line, what the script prints. A
// printed line has a short tag, then E() for the error state, then as a rule the property read
// back, so a refused value shows both the message and the value that stayed. On Error Resume Next
// lets the script go on past the refusals it provokes. The puts share one map object, so their
// order matters: a later line often reads back what an earlier one left.
const char kLineGraphScript[] = R"BAS(
Sub Main
  Dim d As Object, m As Object
  Set app = GetObject(, "Loxmere.Application")
  Set d = NewStates()
  Set m = d.CreateLineGraphMap(PIDCol:=1, VarCol:=3)
  On Error Resume Next
  ' lengths
  m.Width = 0.01: Debug.Print "w " & E() & " " & m.Width
  m.GraphHeight = 10: m.BaseHeight = 0: Debug.Print "h " & E() & " " & m.GraphHeight & " " & m.BaseHeight
  m.GraphHeight = 0.005: Debug.Print "h0 " & E() & " " & m.GraphHeight
  m.BaseHeight = -0.1: Debug.Print "bh " & E() & " " & m.BaseHeight
  d.PageUnits = 2
  m.Width = 0.02: Debug.Print "w cm " & E() & " " & m.Width
  m.Width = 25.4: Debug.Print "w cm2 " & E() & " " & m.Width
  m.GraphPosYOffset = -25.4: Debug.Print "oy cm " & E() & " " & m.GraphPosYOffset
  d.PageUnits = 1
  m.Width = 0.5: m.GraphHeight = 0.5
  m.GraphPosOffsetType = 6: m.GraphPosXOffset = 0.25: Debug.Print "off " & E() & " " & m.GraphPosOffsetType & " " & m.GraphPosXOffset & " " & m.GraphPosYOffset
  m.GraphPosXOffset = 11: Debug.Print "ox11 " & E() & " " & m.GraphPosXOffset
  ' the graph's options
  m.DescendingOrder = True: m.HorizontalGraph = True: m.AddBaseline = True: m.AddBreakLine = True: m.LineFill4NegVal = True
  Debug.Print "flags " & E() & " " & m.DescendingOrder & " " & m.HorizontalGraph & " " & m.AddBaseline & " " & m.AddBreakLine & " " & m.LineFill4NegVal
  m.HorizontalGraph = False: m.AddBreakLine = False: Debug.Print "flags2 " & E() & " " & m.HorizontalGraph & " " & m.AddBreakLine
  ' fills and lines
  m.GraphFill.ForeColor = RGB(1, 2, 3): m.ProfileFill.ForeColor = RGB(4, 5, 6): m.Fill4NegVal.ForeColor = RGB(7, 8, 9)
  Debug.Print "fills " & E() & " " & m.GraphFill.ForeColor & " " & m.ProfileFill.ForeColor & " " & m.Fill4NegVal.ForeColor
  m.GraphLine.Color = RGB(10, 0, 0): m.ProfileLine.Color = RGB(20, 0, 0): m.Baseline.Color = RGB(30, 0, 0)
  m.BreakLine.Color = RGB(40, 0, 0): m.Line4NegVal.Color = RGB(50, 0, 0)
  Debug.Print "lines " & E() & " " & m.GraphLine.Color & " " & m.ProfileLine.Color & " " & m.Baseline.Color & " " & m.BreakLine.Color & " " & m.Line4NegVal.Color
  m.BreakValue = 250000: Debug.Print "bv " & E() & " " & m.BreakValue
  ' the data
  m.SetUserLimits True, 1000, 500000: Debug.Print "ul " & E() & " " & m.UserLimits & " " & m.UserLimitMinVal & " " & m.UserLimitMaxVal
  m.SetUserLimits False, 5, 6: Debug.Print "ul off " & E() & " " & m.UserLimits & " " & m.UserLimitMinVal & " " & m.UserLimitMaxVal
  m.UseAbsoluteValue = True: m.GlobalData = True: Debug.Print "data " & E() & " " & m.UseAbsoluteValue & " " & m.GlobalData
  m.GlobalData = False
  m.VarCol = 0: Debug.Print "var0 " & E() & " " & m.VarCol
  m.VarCol = 7: Debug.Print "var7 " & E() & " " & m.VarCol
  m.VarCol = 6: Debug.Print "var6 " & E() & " " & m.VarCol
  m.PIDCol = 0: Debug.Print "pid0 " & E() & " " & m.PIDCol
  m.PIDCol = 1: Debug.Print "pid1 " & E() & " " & m.PIDCol
  app.Documents.CloseAll 2
End Sub
)BAS";

// The expected lines stand in the script's order; a put added to the script can change what the
// lines after it read back.
TEST(LineGraphMembersScript, TheLengthsOptionsFormatsAndDataFollowTheScript)
{
  lxtest::TempDir dir;
  // One call starts Loxmere, runs the script and ends it; the checks below take its results in
  // that order, so a failed start is reported before an empty output can mislead.
  const mbtest::StatesScriptRun run = mbtest::RunStatesScript(dir.str(), "linegraph.bas", kLineGraphScript);
  ASSERT_TRUE(run.running) << "Loxmere did not register its Application object";
  // An unclean end does not stop the test, so the script's result and output are still checked.
  EXPECT_EQ(run.ended, 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(run.rc, 0) << run.printed;
  const std::string& printed = run.printed;
  // Limits follow the page units: 0.01 and 10 inches become 0.0254 and 25.4 at 2.54 cm an inch, so
  // 0.02 cm is refused and the width stays 0.0254. The offset put as -25.4 cm reads -10 once the
  // units are inches again. Colours read as red + 256 * green + 65536 * blue: RGB(1, 2, 3) gives 1
  // + 512 + 196608 = 197121. An error 5098 still leaves the new column in place, while 5164 keeps
  // the old one: VarCol = 7 leaves the 0 put before it.
  const std::vector<std::string> expected = {
      "w 0 0.01",
      "h 0 10 0",
      "h0 5164:Parameter 1 must be >= 0.01 and <= 10 10",
      "bh 5164:Parameter 1 must be >= 0 and <= 10 0",
      "w cm 5164:Parameter 1 must be >= 0.0254 and <= 25.4 0.0254",
      "w cm2 0 25.4",
      "oy cm 0 -25.4",
      "off 0 6 0.25 -10",
      "ox11 5164:Parameter 1 must be >= -10 and <= 10 0.25",
      "flags 0 True True True True True",
      "flags2 0 False False",
      "fills 0 197121 394500 591879",
      "lines 0 10 20 30 40 50",
      "bv 0 250000",
      "ul 0 True 1000 500000",
      "ul off 0 False 1000 500000", // the limits stay
      "data 0 True True",
      // no column: the data check finds nothing; the column stays none
      "var0 5098:There is no valid numeric data (within limits) in column , or PID is invalid 0",
      "var7 5164:Parameter 1 must be >= 1 and <= 6 0",
      "var6 0 6",
      "pid0 5098:There is no valid numeric data (within limits) in column F, or PID is invalid 0",
      "pid1 0 1",
  };
  // The returned list must be empty; on failure it is shown together with the whole output.
  EXPECT_EQ(mbtest::LinesNotBeginning(printed, expected), std::vector<std::string>{}) << printed;
}

} // namespace
