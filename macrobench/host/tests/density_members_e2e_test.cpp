// A script run by "macrobench script.bas /x" against Loxmere started off
// screen drives a dot density map of the states' rings: the dot-ratio
// method's dot count and dot value, the dot-sum method's sum, the members
// that only one method takes, the options and colours, the dot symbol and
// the columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

const char kDensityScript[] = R"BAS(
Sub Main
  Dim d As Object, m As Object
  Set app = GetObject(, "Loxmere.Application")
  Set d = NewStates()
  Set m = d.CreateDensityMap(PIDCol:=1, VarCol:=6)
  On Error Resume Next
  ' the dot ratio over the rings (largest 20, total 185)
  m.Method = 1: m.MaxDot = 4: Debug.Print "ratio " & E() & " " & m.Method & " " & m.MaxDot & " " & m.DotValue
  m.DotValue = 3: Debug.Print "dv3 " & E() & " " & m.MaxDot & " " & m.DotValue
  m.DotValue = -5: Debug.Print "dv-5 " & E() & " " & m.MaxDot & " " & m.DotValue
  m.DotSum = 37: Debug.Print "sum ratio " & E() & " " & m.DotSum
  ' the dot sum
  m.Method = 2: m.DotSum = 37: Debug.Print "sum " & E() & " " & m.Method & " " & m.DotSum & " " & m.DotValue
  m.MaxDot = 9: m.DotValue = 1: Debug.Print "sum only " & E() & " " & m.MaxDot & " " & m.DotValue
  m.DotSum = 0: Debug.Print "sum0 " & E() & " " & m.DotSum & " " & m.DotValue
  m.DotSum = 185: Debug.Print "sum185 " & E() & " " & m.DotValue
  m.Method = 1: Debug.Print "back " & E() & " " & m.Method & " " & m.DotValue & " " & m.MaxDot
  ' the options and colours
  m.DiffPos = True: m.Color4NegVal = True: m.FillColor4NegVal = RGB(200, 0, 0): m.EdgeColor4NegVal = RGB(0, 0, 200)
  Debug.Print "opts " & E() & " " & m.DiffPos & " " & m.Color4NegVal & " " & m.FillColor4NegVal & " " & m.EdgeColor4NegVal
  m.DiffPos = False: Debug.Print "opts2 " & E() & " " & m.DiffPos
  m.Symbol.FillColor = RGB(1, 2, 3): m.Symbol.Size = 0.05: Debug.Print "symbol " & E() & " " & m.Symbol.FillColor
  ' the data
  m.GlobalData = True: Debug.Print "global " & E() & " " & m.GlobalData
  m.GlobalData = False
  m.VarCol = 2: Debug.Print "names " & E() & " " & m.VarCol
  m.VarCol = 7: Debug.Print "var7 " & E() & " " & m.VarCol
  m.VarCol = 3: Debug.Print "area " & E() & " " & m.VarCol & " " & m.DotValue
  m.VarCol = 4: Debug.Print "neg " & E() & " " & m.VarCol & " " & m.UseAbsoluteValue
  m.UseAbsoluteValue = True: Debug.Print "abs " & E() & " " & m.UseAbsoluteValue & " " & (m.DotValue > 0)
  m.PIDCol = 1: Debug.Print "pid " & E() & " " & m.PIDCol
  app.Documents.CloseAll 2
End Sub
)BAS";

TEST(DensityMembersScript, TheDotsOptionsAndColumnsFollowTheScript)
{
  lxtest::TempDir dir;
  const mbtest::StatesScriptRun run = mbtest::RunStatesScript(dir.str(), "density.bas", kDensityScript);
  ASSERT_TRUE(run.running) << "Loxmere did not register its Application object";
  EXPECT_EQ(run.ended, 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(run.rc, 0) << run.printed;
  const std::string& printed = run.printed;
  const std::vector<std::string> expected = {
      "ratio 0 1 4 5",
      "dv3 0 7 2.85714285714286", // 20 / 3 dots rounded, and the value they give
      "dv-5 0 200 0.1",
      "sum ratio 0 1000", // the dot sum is the other method's: unchanged
      "sum 0 2 37 5",     // 185 / 37
      "sum only 0 200 5",
      "sum0 0 0 0",
      "sum185 0 1",
      "back 0 1 0.1 200",
      "opts 0 True True 200 13107200",
      "opts2 0 False",
      "symbol 0 197121",
      "global 0 True",
      "names 5021:Data is nonnumeric or out of limits in column B, or PID is invalid 2",
      "var7 5164:Parameter 1 must be >= 1 and <= 6 2",
      "area 0 3 3512.975",
      "neg 0 4 False", // negative longitudes: nothing committed, no message
      "abs 0 True True",
      "pid 0 1",
  };
  EXPECT_EQ(mbtest::LinesNotBeginning(printed, expected), std::vector<std::string>{}) << printed;
}

} // namespace
