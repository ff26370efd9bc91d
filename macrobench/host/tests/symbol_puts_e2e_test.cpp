// A script run by "macrobench script.bas /x" against Loxmere started off
// screen drives a symbol map's size, angle and data members: what each reads
// back after its commit, and a data put that finds no value keeping its
// setting in the map object for the next put that succeeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

const char kSymbolScript[] = R"BAS(
Sub Main
  Dim d As Object, m As Object
  Set app = GetObject(, "Loxmere.Application")
  On Error Resume Next
  Set d = NewStates(): Set m = d.CreateSymbolMap(PIDCol:=1, VarCol:=3)
  m.UseAbsoluteValue = False: m.MapMinSizeToDatVal0 = True: Debug.Print "zero " & E() & " " & m.MapMinSizeToDatVal0
  m.UseAbsoluteValue = True: m.MapMinSizeToDatVal0 = True: Debug.Print "zero abs " & E() & " " & m.MapMinSizeToDatVal0
  m.SetSymbolAngleRange 30, 120: Debug.Print "range " & E() & " " & m.MinSymbolAngle & " " & m.MaxSymbolAngle
  m.FixedSymbolAngle = 360: Debug.Print "fixed " & E() & " " & m.FixedSymbolAngle
  m.SymbolXOrg = 150: Debug.Print "origin " & E() & " " & m.SymbolXOrg
  m.SetUserLimits True, 1E9, 2E9: Debug.Print "limits " & E() & " " & m.UserLimits
  m.GlobalData = True: Debug.Print "global " & E() & " " & m.GlobalData
  m.SetUserLimits False: Debug.Print "no limits " & E() & " " & m.UserLimits & " " & m.GlobalData
  app.Documents.CloseAll 2
End Sub
)BAS";

TEST(SymbolScript, TheMembersReadBackWhatTheirCommitKept)
{
  lxtest::TempDir dir;
  mbtest::StartedLoxmere loxmere(dir.str());
  ASSERT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  std::string printed;
  const int rc = loxmere.RunScript(
      "symbol.bas", mbtest::Replaced(std::string(mbtest::kStatesScriptHelpers) + kSymbolScript, "@S@", LX_SOURCE_DIR "/samples"),
      &printed);
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(rc, 0) << printed;
  const char* const none = "5098:There is no valid numeric data (within limits) in column C, or PID is invalid";
  const std::vector<std::string> expected = {
      // the smallest size at a value of 0 holds only with absolute values
      "zero 0 False",
      "zero abs 0 True",
      "range 0 30 120",
      "fixed 0 360",
      "origin 0 150",
      // no area lies within the limits: refused, the settings stay in the
      // map object and the next put that finds data commits them
      std::string("limits ") + none + " True",
      std::string("global ") + none + " True",
      "no limits 0 False True",
  };
  EXPECT_EQ(mbtest::Lines(printed), expected) << printed;
}

}  // namespace
