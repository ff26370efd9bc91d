// A script run by "macrobench script.bas /x" against Loxmere started off
// screen drives a symbol map of the states' areas: the scaling, sizes and
// offsets in inches and centimetres, the origin, the symbol's format, the
// fixed angle and the angle range, angles from a column, the negative-value
// options and the data options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

// Sets members of a symbol map over Automation and prints what each reads back, so that one line
// of output shows both the outcome of a put and the value the map holds afterwards. The script
// follows the shared helpers, whose E() gives "0" or the error's number and text and clears it for
// the next line. Map and data are made before On Error Resume Next, so a failure there is not
// passed over as a refused put is. The test then compares the output line by line with the
// expected list.
const char kSymbolScript[] = R"BAS(
Sub Main
  Dim d As Object, m As Object
  Set app = GetObject(, "Loxmere.Application")
  Set d = NewStates()
  Set m = d.CreateSymbolMap(PIDCol:=1, VarCol:=3)
  On Error Resume Next
  Debug.Print "type " & E() & " " & m.Type
  m.LinearProportion = False: Debug.Print "sqrt " & E() & " " & m.LinearProportion
  m.LinearProportion = True: Debug.Print "linear " & E() & " " & m.LinearProportion
  m.SymbolXOrg = 150: m.SymbolYOrg = -20: Debug.Print "org " & E() & " " & m.SymbolXOrg & " " & m.SymbolYOrg
  m.SymbolPosOffsetType = 6: Debug.Print "ot " & E() & " " & m.SymbolPosOffsetType
  m.SymbolPosXOffset = 0.5: m.SymbolPosYOffset = -1: Debug.Print "off " & E() & " " & m.SymbolPosXOffset & " " & m.SymbolPosYOffset
  m.SymbolPosXOffset = -10.5: Debug.Print "off105 " & E() & " " & m.SymbolPosXOffset
  m.MinSymbolSize = 0.1: m.MaxSymbolSize = 0.5: Debug.Print "size " & E() & " " & m.MinSymbolSize & " " & m.MaxSymbolSize
  d.PageUnits = 2
  m.MinSymbolSize = 12: Debug.Print "cm " & E() & " " & m.MinSymbolSize & " " & m.MaxSymbolSize & " " & m.SymbolPosXOffset
  m.MinSymbolSize = 25.5: Debug.Print "cm2 " & E() & " " & m.MinSymbolSize
  m.SymbolPosYOffset = 25.4: Debug.Print "cm off " & E() & " " & m.SymbolPosYOffset
  d.PageUnits = 1
  m.Symbol.FillColor = RGB(1, 2, 3): Debug.Print "symbol " & E() & " " & m.Symbol.FillColor
  ' angles
  m.FixedSymbolAngle = 360: Debug.Print "fa360 " & E() & " " & m.FixedSymbolAngle
  m.FixedSymbolAngle = -90.9: Debug.Print "fa-90 " & E() & " " & m.FixedSymbolAngle
  m.SetSymbolAngleRange 30, 120: Debug.Print "ar " & E() & " " & m.MinSymbolAngle & " " & m.MaxSymbolAngle
  m.SetSymbolAngleRange 400, 10: Debug.Print "ar400 " & E() & " " & m.MinSymbolAngle & " " & m.MaxSymbolAngle
  m.SymbolAngleCol = 6: m.SymbolAngleFromCol = True: m.ProportionalAngle = True
  Debug.Print "from col " & E() & " " & m.SymbolAngleCol & " " & m.SymbolAngleFromCol & " " & m.ProportionalAngle
  m.SymbolAngleCol = 0: Debug.Print "col0 " & E() & " " & m.SymbolAngleCol
  m.SymbolAngleCol = 7: Debug.Print "col7 " & E() & " " & m.SymbolAngleCol
  m.SymbolAngleCol = 5: m.ProportionalAngle = False: m.SymbolAngleFromCol = False
  Debug.Print "fixed " & E() & " " & m.SymbolAngleCol & " " & m.SymbolAngleFromCol & " " & m.ProportionalAngle
  ' negative values and the minimum size at 0
  m.MapMinSizeToDatVal0 = True: Debug.Print "zero " & E() & " " & m.MapMinSizeToDatVal0
  m.UseAbsoluteValue = True: m.MapMinSizeToDatVal0 = True: Debug.Print "zero abs " & E() & " " & m.UseAbsoluteValue & " " & m.MapMinSizeToDatVal0
  m.UseAbsoluteValue = False: Debug.Print "abs off " & E() & " " & m.UseAbsoluteValue & " " & m.MapMinSizeToDatVal0
  m.Color4NegVal = True: m.FillColor4NegVal = RGB(200, 0, 0): m.EdgeColor4NegVal = RGB(0, 0, 200)
  Debug.Print "neg " & E() & " " & m.Color4NegVal & " " & m.FillColor4NegVal & " " & m.EdgeColor4NegVal
  ' the data options
  m.SetUserLimits True, 1000, 200000: Debug.Print "ul " & E() & " " & m.UserLimits & " " & m.UserLimitMinVal & " " & m.UserLimitMaxVal
  m.SetUserLimits False, 1, 2: Debug.Print "ul off " & E() & " " & m.UserLimits & " " & m.UserLimitMinVal & " " & m.UserLimitMaxVal
  m.GlobalData = True: Debug.Print "global " & E() & " " & m.GlobalData
  m.VarCol = 6: Debug.Print "var " & E() & " " & m.VarCol
  m.VarCol = 2: Debug.Print "var names " & E() & " " & m.VarCol
  m.VarCol = 3: m.PIDCol = 1: Debug.Print "pid " & E() & " " & m.PIDCol & " " & m.VarCol
  app.Documents.CloseAll 2
End Sub
)BAS";

// The steps build on each other within one map, so their order matters: a refused put shows the
// value an earlier step left. SymbolPosXOffset = -10.5 is refused and 0.5 is read back, which then
// appears as 1.27 once PageUnits is 2.
TEST(SymbolMembersScript, TheSizesAnglesAndOptionsFollowTheScript)
{
  lxtest::TempDir dir;
  // Puts the helpers before the script and the samples folder in place of @S@, then starts
  // Loxmere, runs the script and ends Loxmere before returning, so all results are final here.
  const mbtest::StatesScriptRun run = mbtest::RunStatesScript(dir.str(), "symbol.bas", kSymbolScript);
  // Must come first: without a running Loxmere the script is not run, and rc and ended both keep
  // their -1.
  ASSERT_TRUE(run.running) << "Loxmere did not register its Application object";
  // A process ended by the SIGTERM itself would give 1000 + 15 = 1015, and one that had to be
  // killed after the wait -1; 0 needs a normal exit. Checked before rc, so it is reported even
  // when the script failed.
  EXPECT_EQ(run.ended, 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(run.rc, 0) << run.printed;
  const std::string& printed = run.printed;
  // One entry for each Debug.Print, in script order. Sizes come back through inches: 12 cm is kept
  // as 4.724 inches and reads 11.99896. The angle -90.9 reads as 269, which is -91 + 360. Colours
  // are red + 256 * green + 65536 * blue, so RGB(1, 2, 3) is 197121. A value out of range (5164)
  // leaves the old setting, while a column without usable data (5098) is reported but still read
  // back, as col0 and "var names" show.
  const std::vector<std::string> expected = {
      "type 0 6",
      "sqrt 0 False",
      "linear 0 True",
      "org 0 150 -20", // stored as given
      "ot 0 6",
      "off 0 0.5 -1",
      "off105 5164:Parameter 1 must be >= -10 and <= 10 0.5",
      "size 0 0.1 0.5",
      // 12 cm above half an inch: the commit swaps them
      "cm 0 1.27 11.99896 1.27",
      "cm2 5164:Parameter 1 must be >= 0 and <= 25.4 1.27",
      "cm off 0 25.4",
      "symbol 0 197121",
      "fa360 0 360",
      "fa-90 0 269",
      "ar 0 30 120",
      "ar400 5164:Parameter 1 must be >= -360 and <= 360 30 120",
      "from col 0 6 True True",
      // no angle column while the angles come from it over the range
      "col0 5098:There is no valid numeric data (within limits) in column , or PID is invalid 0",
      "col7 5164:Parameter 1 must be >= 1 and <= 6 0",
      "fixed 0 5 False False",
      "zero 0 False", // without absolute values the commit clears it
      "zero abs 0 True True",
      "abs off 0 False False",
      "neg 0 True 200 13107200",
      "ul 0 True 1000 200000",
      "ul off 0 False 1000 200000",
      "global 0 True",
      "var 0 6",
      "var names 5098:There is no valid numeric data (within limits) in column B, or PID is invalid 2",
      "pid 0 1 3",
  };
  // Compares beginnings, so text after an expected entry is not noticed. A different number of
  // lines gives a single entry with both counts, since the places would no longer match.
  EXPECT_EQ(mbtest::LinesNotBeginning(printed, expected), std::vector<std::string>{}) << printed;
}

} // namespace
