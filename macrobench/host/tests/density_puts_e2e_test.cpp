// A script run by "macrobench script.bas /x" against Loxmere started off
// screen gives a dot density map another variable: a column whose values are
// all negative is refused without a message and leaves the dot value at 0
// until absolute values are asked for; a column without numbers is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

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
  lxtest::TempDir dir;
  mbtest::StartedLoxmere loxmere(dir.str());
  ASSERT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  std::string printed;
  const int rc = loxmere.RunScript(
      "density.bas", mbtest::Replaced(std::string(mbtest::kStatesScriptHelpers) + kDensityScript, "@S@", LX_SOURCE_DIR "/samples"),
      &printed);
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(rc, 0) << printed;
  // the largest area is 702595: a hundred dots at most
  const std::vector<std::string> expected = {
      "area 0 7025.95",
      "negative 0 0 4",
      "absolute 0 True 4",
      "names 5021:Data is nonnumeric or out of limits in column B, or PID is invalid",
  };
  EXPECT_EQ(mbtest::Lines(printed), expected) << printed;
}

}  // namespace
