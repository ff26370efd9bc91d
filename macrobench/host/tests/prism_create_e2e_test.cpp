// A script run by "macrobench script.bas /x" against Loxmere started off
// screen creates prism maps with a colour variable column: the new map's
// colour classes are laid out over that column at once, whatever colour
// method the map starts with, as the prism map's sheet lays them out for a
// new map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

using mbtest::Replaced;

// Each line: a name, then "n=<count> lo=<first class's minimum> hi=<last
// class's maximum> col=<the colour column read back>"; the class table is
// saved to "<name>.csv" beside the script.
const char kPrismCreateScript[] = R"BAS(
Sub Show(k As String, m As Object)
  Debug.Print k & " " & E() & " n=" & m.NumClasses & " lo=" & m.ClassMinVal(1) & " hi=" & m.ClassMaxVal(m.NumClasses) & " col=" & m.ClassColorVarCol
  m.SaveClassInfoToDataFile "@D@/" & k & ".csv"
End Sub

Sub Main
  Dim d As Object, m As Object
  Set app = GetObject(, "Loxmere.Application")
  On Error Resume Next
  ' latitudes of the centroids colour the prisms whose heights are the areas
  Set d = NewStates(): Set m = d.CreatePrismMap(PIDCol:=1, VarCol:=3, ColorVarCol:=5)
  Show "heights", m
  Set d = NewStates(): Set m = d.CreatePrismMap(ColorMethod:=1, PIDCol:=1, VarCol:=3, ColorVarCol:=5)
  Show "classes", m
  Set d = NewStates(): Set m = d.CreatePrismMap(ColorMethod:=2, PIDCol:=1, VarCol:=3, ColorVarCol:=4)
  Show "objects", m
  app.Documents.CloseAll 2
End Sub
)BAS";

struct Read {
  std::string rc;
  int count = 0, column = 0;
  double lo = 0, hi = 0;
};

std::map<std::string, Read> Parse(const std::string& printed)
{
  std::map<std::string, Read> out;
  for (auto& [name, fields] : mbtest::ParseFields(printed, "n")) {
    Read& r = out[name];
    r.rc = fields.rc;
    r.count = static_cast<int>(fields.values["n"]);
    r.column = static_cast<int>(fields.values["col"]);
    r.lo = fields.values["lo"];
    r.hi = fields.values["hi"];
  }
  return out;
}

// The numbers of a column (1-based) of a comma-separated file below its
// heading row; commas stand in cells only between quotes.
std::vector<double> Column(const std::string& path, int column)
{
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<double> out;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::string cell;
    int at = 0;
    bool quoted = false;
    for (size_t i = 0; i <= line.size(); ++i) {
      const char c = i < line.size() ? line[i] : ',';
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        if (++at == column)
          out.push_back(std::strtod(cell.c_str(), nullptr));
        cell.clear();
      } else {
        cell += c;
      }
    }
  }
  return out;
}

TEST(PrismCreateScript, AColourColumnIsClassifiedWhenTheMapIsMade)
{
  lxtest::TempDir dir;
  mbtest::StartedLoxmere loxmere(dir.str());
  ASSERT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  std::string printed;
  const int rc = loxmere.RunScript(
      "prism.bas",
      Replaced(Replaced(std::string(mbtest::kStatesScriptHelpers) + kPrismCreateScript, "@S@", LX_SOURCE_DIR "/samples"),
               "@D@", dir.str()),
      &printed);
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(rc, 0) << printed;
  std::map<std::string, Read> got = Parse(printed);
  for (const auto& [name, column] : {std::pair<const char*, int>{"heights", 5}, {"classes", 5}, {"objects", 4}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(got.count(name), 1u) << printed;
    const Read& r = got[name];
    EXPECT_EQ(r.rc, "0");
    EXPECT_EQ(r.column, column);
    // the classes span the colour column's values (their limits may be
    // rounded outwards) ...
    const std::vector<double> values = Column(LX_SOURCE_DIR "/samples/us_states.csv", column);
    ASSERT_FALSE(values.empty());
    const double lo = *std::min_element(values.begin(), values.end());
    const double hi = *std::max_element(values.begin(), values.end());
    EXPECT_GT(r.count, 1);
    EXPECT_LE(r.lo, lo);
    EXPECT_GE(r.hi, hi);
    EXPECT_LT(r.hi - r.lo, 1.1 * (hi - lo) + 1.0);
    // ... and each state is counted in one of them, the percentages adding
    // up to the whole
    const std::string table = dir.str() + "/" + name + ".csv";
    const std::vector<double> percents = Column(table, 3), counts = Column(table, 4);
    ASSERT_EQ(static_cast<int>(counts.size()), r.count) << table;
    double counted = 0, percent = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
      counted += counts[i];
      percent += percents[i];
    }
    EXPECT_EQ(counted, static_cast<double>(values.size()));
    EXPECT_NEAR(percent, 100.0, 1e-6);
  }
}

}  // namespace
