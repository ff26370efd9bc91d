// A script run by "macrobench script.bas /x" against Loxmere started off
// screen derives data columns of the states' worksheet through the layer's
// CreateDataColumn: the counts of each value of a column, and the counts of
// the points within each state, written as the Create Data command writes
// them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

using mbtest::Replaced;

// Prints "<PID>|<rings>|<count of rings>|<points>" for each row, after the
// two title cells.
const char kCreateDataScript[] = R"BAS(
Sub Main
  Dim app As Object, d As Object, l As Object, ws As Object, r As Long
  Set app = GetObject(, "Loxmere.Application")
  Set d = app.Documents.Add
  Set l = d.Import("@S@/us_states.shp")
  l.LoadDataFile "@S@/us_states.csv"
  Set ws = l.LinkedWorksheetDoc
  ' the rings of each state counted into the column after the used range
  l.CreateDataColumn 1, True, 6
  ' three points inside Iowa and Kansas, one out at sea
  Set l = d.Import("@D@/points.bna", "", True)
  l.CreateDataColumn 2, True, 0, 0, False, 8
  Debug.Print ws.Cells(1, 7).Value & "|" & ws.Cells(1, 8).Value
  For r = 2 To 50
    Debug.Print ws.Cells(r, 1).Value & "|" & ws.Cells(r, 6).Value & "|" & ws.Cells(r, 7).Value & "|" & ws.Cells(r, 8).Value
  Next
  app.Documents.CloseAll 2
End Sub
)BAS";

TEST(CreateDataScript, TheLayersMemberCountsValuesAndPointsAsTheCommandDoes)
{
  lxtest::TempDir dir;
  {
    std::ofstream points(dir.str() + "/points.bna");
    points << "\"P1\",\"\",1\n-93.4987,42.0819\n"
              "\"P2\",\"\",1\n-93.2,41.8\n"
              "\"P3\",\"\",1\n-98.3786,38.4833\n"
              "\"P4\",\"\",1\n-70.0,30.0\n";
  }
  mbtest::StartedLoxmere loxmere(dir.str());
  ASSERT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  std::string printed;
  const int rc = loxmere.RunScript(
      "create.bas", Replaced(Replaced(kCreateDataScript, "@S@", LX_SOURCE_DIR "/samples"), "@D@", dir.str()),
      &printed);
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(rc, 0) << printed;
  const std::vector<std::string> lines = mbtest::Lines(printed);
  ASSERT_EQ(lines.size(), 50u) << printed;
  EXPECT_EQ(lines[0], "Counts of Each Unique Data Value|Counts of Points within Each Area");

  // each row's count is the number of rows with its number of rings
  std::map<std::string, int> rings;
  std::map<std::string, std::string> counted, points;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1);
    ASSERT_NE(c, std::string::npos) << line;
    const std::string pid = line.substr(0, a), value = line.substr(a + 1, b - a - 1);
    ++rings[value];
    counted[pid] = value + "|" + line.substr(b + 1, c - b - 1);
    points[pid] = line.substr(c + 1);
  }
  ASSERT_GT(rings.size(), 1u);
  for (const auto& [pid, got] : counted) {
    const std::string value = got.substr(0, got.find('|'));
    EXPECT_EQ(got, value + "|" + std::to_string(rings[value])) << pid;
  }
  // the points lying inside a state are counted for it, the one at sea
  // for none; every state with a row has a count
  EXPECT_EQ(points["IA"], "2");
  EXPECT_EQ(points["KS"], "1");
  for (const char* neighbour : {"MN", "NE", "MO"})
    EXPECT_EQ(points[neighbour], "0") << neighbour;
  for (const auto& [pid, count] : points)
    EXPECT_FALSE(count.empty()) << pid;
}

}  // namespace
