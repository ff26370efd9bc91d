// Scripts run by "macrobench script.bas /x" against Loxmere started off
// screen give the class tables of the map objects a standard deviation
// increment or a class count: the classes are laid out again as the map's
// classes dialog lays them out for the same choice, and what the put set
// is still there after its commit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

using mbtest::Replaced;

// Each line: a name, then "n=<count> inc=<increment> lo=<first class's
// minimum> hi=<last class's maximum>" read back after the put.
const char kClassPutsScript[] = R"BAS(
Sub Show(k As String, m As Object, n As Long)
  Debug.Print k & " " & E() & " n=" & n & " inc=" & m.StdDevIncrementValue & " lo=" & m.ClassMinVal(1) & " hi=" & m.ClassMaxVal(n)
End Sub

Sub Main
  Dim d As Object, m As Object
  Set app = GetObject(, "Loxmere.Application")
  On Error Resume Next
  ' the vector map's classes over the gridded magnitudes
  Set d = NewStates(): Set m = d.CreateVectorMap(PIDCol:=1, VarCol:=3)
  m.ClassMethod = 4: Show "vec sd", m, m.NumClasses
  m.StdDevIncrementValue = 0.25: Show "vec inc", m, m.NumClasses
  m.NumClasses = 3: Show "vec nc3", m, m.NumClasses
  m.ClassMethod = 1: m.NumClasses = 4: Show "vec eq4", m, m.NumClasses
  m.NumClasses = 2: Show "vec eq2", m, m.NumClasses
  ' pins classed by the population column, and a hatch map over the same column
  Set d = app.Documents.Add
  Set m = d.CreatePinMap("@S@/us_states.csv", LocatingMethod:=1, PIDCol:=1, XCol:=4, YCol:=5, LabCol:=2, VarCol:=3)
  m.PinMethod = 2: m.ClassMethod = 4
  m.StdDevIncrementValue = 0.25: Show "pin inc", m, m.NumClasses
  m.NumClasses = 3: Show "pin nc3", m, m.NumClasses
  Set d = NewStates(): Set m = d.CreateHatchMap(PIDCol:=1, VarCol:=3, NumClasses:=5)
  m.StdDevIncrementValue = 0.25: Show "hatch inc", m, m.NumClasses
  m.NumClasses = 3: Show "hatch nc3", m, m.NumClasses
  app.Documents.CloseAll 2
End Sub
)BAS";

struct Read {
  std::string rc;
  int count = 0;
  double increment = 0, lo = 0, hi = 0;
};

std::map<std::string, Read> Parse(const std::string& printed)
{
  std::map<std::string, Read> out;
  for (auto& [name, fields] : mbtest::ParseFields(printed, "n")) {
    Read& r = out[name];
    r.rc = fields.rc;
    r.count = static_cast<int>(fields.values["n"]);
    r.increment = fields.values["inc"];
    r.lo = fields.values["lo"];
    r.hi = fields.values["hi"];
  }
  return out;
}

TEST(ClassPutsScript, AnIncrementOrACountLaysTheClassesOutAsTheirDialogDoes)
{
  lxtest::TempDir dir;
  mbtest::StartedLoxmere loxmere(dir.str());
  ASSERT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  std::string printed;
  const int rc = loxmere.RunScript(
      "classes.bas", Replaced(std::string(mbtest::kStatesScriptHelpers) + kClassPutsScript, "@S@", LX_SOURCE_DIR "/samples"),
      &printed);
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(rc, 0) << printed;
  std::map<std::string, Read> got = Parse(printed);
  for (const char* name : {"vec sd", "vec inc", "vec nc3", "vec eq4", "vec eq2", "pin inc", "pin nc3", "hatch inc", "hatch nc3"}) {
    ASSERT_EQ(got.count(name), 1u) << name << "\n" << printed;
    EXPECT_EQ(got[name].rc, "0") << name;
  }

  // An increment keeps its value and the class count follows it, as the
  // increment typed in the vector classes dialog: a quarter of a standard
  // deviation gives more classes than a whole one.
  EXPECT_DOUBLE_EQ(got["vec inc"].increment, 0.25);
  EXPECT_GT(got["vec inc"].count, got["vec sd"].count);
  // A count given afterwards keeps its count and the increment is fitted to
  // it over the same range.
  EXPECT_EQ(got["vec nc3"].count, 3);
  EXPECT_GT(got["vec nc3"].increment, 0.25);
  EXPECT_DOUBLE_EQ(got["vec nc3"].lo, got["vec inc"].lo);
  EXPECT_DOUBLE_EQ(got["vec nc3"].hi, got["vec inc"].hi);
  // Under equal numbers the new count is classified again: its last class
  // ends at the magnitudes' maximum, not where a kept class ended.
  EXPECT_EQ(got["vec eq2"].count, 2);
  EXPECT_DOUBLE_EQ(got["vec eq4"].hi, got["vec inc"].hi);
  EXPECT_DOUBLE_EQ(got["vec eq2"].hi, got["vec inc"].hi);
  EXPECT_DOUBLE_EQ(got["vec eq2"].lo, got["vec inc"].lo);

  // The pin map's classes over the population column follow the same rule
  // as the hatch map's over that column, as its classes page does.
  EXPECT_DOUBLE_EQ(got["pin inc"].increment, 0.25);
  EXPECT_EQ(got["pin inc"].count, got["hatch inc"].count);
  EXPECT_EQ(got["pin nc3"].count, 3);
  EXPECT_DOUBLE_EQ(got["pin nc3"].increment, got["hatch nc3"].increment);
  EXPECT_GT(got["pin nc3"].increment, 0.25);
}

}  // namespace
