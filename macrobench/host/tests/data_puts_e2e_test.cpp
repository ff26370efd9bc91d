// Scripts run by "macrobench script.bas /x" against Loxmere started off
// screen give the data members of a dot density and a symbol map values
// that find no data or data of one sign: what each put refuses, with or
// without a message, and what it reads back after its commit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

// The script over the sample states in a Loxmere of its own, which ends
// cleanly afterwards; false when either failed.
bool RunOnStates(const char* script, std::string* printed)
{
  lxtest::TempDir dir;
  mbtest::StartedLoxmere loxmere(dir.str());
  if (!loxmere.Running()) {
    *printed = "Loxmere did not register its Application object";
    return false;
  }
  const int rc = loxmere.RunScript(
      "data.bas", mbtest::Replaced(std::string(mbtest::kStatesScriptHelpers) + script, "@S@", LX_SOURCE_DIR "/samples"), printed);
  const int ended = loxmere.End();
  if (ended != 0)
    *printed += "\nLoxmere did not end cleanly";
  return rc == 0 && ended == 0;
}

const char kDensityScript[] = R"BAS(
Sub Main
  Dim d As Object, m As Object, r As Long
  Set app = GetObject(, "Loxmere.Application")
  On Error Resume Next
  Set d = NewStates(): Set m = d.CreateDensityMap(PIDCol:=1, VarCol:=3)
  m.MaxDot = 100: Debug.Print "area " & E() & " " & m.DotValue
  ' the centroids' longitudes: every value below 0
  m.VarCol = 4: Debug.Print "negative " & E() & " " & m.DotValue & " " & m.VarCol
  m.UseAbsoluteValue = True: Debug.Print "absolute " & E() & " " & (m.DotValue > 0) & " " & m.VarCol
  ' the states' names: no number at all
  m.VarCol = 2: Debug.Print "names " & E()
  app.Documents.CloseAll 2
End Sub
)BAS";

TEST(DensityScript, NegativeValuesWithoutAbsoluteValuesAreRefusedQuietly)
{
  std::string printed;
  ASSERT_TRUE(RunOnStates(kDensityScript, &printed)) << printed;
  // the largest area is 702595: a hundred dots at most
  const std::vector<std::string> expected = {
      "area 0 7025.95",
      "negative 0 0 4",
      "absolute 0 True 4",
      "names 5021:Data is nonnumeric or out of limits in column B, or PID is invalid",
  };
  EXPECT_EQ(mbtest::Lines(printed), expected) << printed;
}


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
  std::string printed;
  ASSERT_TRUE(RunOnStates(kSymbolScript, &printed)) << printed;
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
