// The measures of an area as the program reports them: View > Report >
// Object Properties on a map without a coordinate system lists an area with
// a lake by its vertex count, its perimeter (both rings) and its area (the
// lake taken away) in map units, its direction and its ring count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "VoDivUze3/Report.h"
#include "afx/Dialog.h"
#include "analysis/DataReport.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "object_report.h"
#include "program_fixture.h"

namespace {

class AreaMeasuresRoad : public lxtest::ProgramFixture {
 protected:
  // The planar length and signed area of one closed ring in map units.
  void Measure(const std::vector<GPOINT>& ring, double* length, double* signedArea)
  {
    std::vector<GPOINT> map(ring.size());
    ASSERT_TRUE(PageToMap(*doc, ring.data(), map.data(), static_cast<int>(ring.size())));
    *length = 0;
    *signedArea = 0;
    for (size_t i = 0; i + 1 < map.size(); ++i) {
      *length += std::hypot(map[i + 1].x - map[i].x, map[i + 1].y - map[i].y);
      *signedArea += (map[i].x * map[i + 1].y - map[i + 1].x * map[i].y) / 2;
    }
  }
};

TEST_F(AreaMeasuresRoad, TheObjectPropertiesReportGivesPerimeterAreaDirectionAndRings)
{
  ASSERT_NE(doc, nullptr);
  const std::vector<GPOINT> island = {{1000, 1000}, {9000, 1000}, {9000, 9000}, {1000, 9000}, {1000, 1000}};
  const std::vector<GPOINT> lake = {{3000, 3000}, {5000, 3000}, {5000, 5000}, {3000, 5000}, {3000, 3000}};
  {
    CurrentDocScope scope(doc, view);
    ASSERT_EQ(doc->GetCoordSystemKind(), -1);
    std::vector<GPOINT> points = island;
    points.insert(points.end(), lake.begin(), lake.end());
    ASSERT_NE(CreateAreaFromArrays(doc->GetActiveLayer()->GetDisplayList(), points, {5, 5}, nullptr, nullptr, 1),
              nullptr);
  }
  double islandLength = 0, islandArea = 0, lakeLength = 0, lakeArea = 0;
  {
    CurrentDocScope scope(doc, view);
    Measure(island, &islandLength, &islandArea);
    Measure(lake, &lakeLength, &lakeArea);
  }
  ASSERT_GT(islandLength, 0);

  const vkc::CReport* before = CDataReport::LastWindow();
  ChooseFromMenu("View", 1042, {lxtest::EveryObjectReported()});
  const vkc::CReport* report = CDataReport::LastWindow();
  ASSERT_NE(report, nullptr);
  ASSERT_NE(report, before);
  const std::string text = report->GetPlainText();
  const auto rows = lxtest::ReportRows(text);
  size_t header = 0;
  while (header < rows.size() && (rows[header].empty() || rows[header][0] != "Object"))
    ++header;
  ASSERT_LT(header + 1, rows.size()) << text;
  ASSERT_GE(rows[header].size(), 10u) << text;
  EXPECT_EQ(rows[header][5], "Vertices");
  EXPECT_EQ(rows[header][6], "Length");
  EXPECT_EQ(rows[header][7], "Area");
  ASSERT_GE(rows[header + 1].size(), 8u) << text;
  EXPECT_EQ(rows[header + 1][6], "(Map Units)") << "no coordinate system";
  EXPECT_EQ(rows[header + 1][7], "(Square Map Units)");
  const std::vector<std::string>* area = nullptr;
  for (size_t r = header + 2; r < rows.size(); ++r)
    if (!rows[r].empty() && rows[r][0] == "Area")
      area = &rows[r];
  ASSERT_NE(area, nullptr) << text;
  ASSERT_GE(area->size(), 10u) << text;
  EXPECT_EQ((*area)[5], "10") << text;
  // Both rings' lengths; the lake's area taken from the island's, in map
  // units as they are.
  const double length = std::atof((*area)[6].c_str());
  const double measured = std::atof((*area)[7].c_str());
  EXPECT_NEAR(length, islandLength + lakeLength, (islandLength + lakeLength) * 1e-3) << text;
  const double expected = std::fabs(islandArea) - std::fabs(lakeArea);
  EXPECT_NEAR(measured, expected, expected * 1e-3) << text;
  // The direction is the largest ring's.
  EXPECT_EQ((*area)[8], islandArea > 0 ? "CW" : "CCW") << text;
  EXPECT_EQ((*area)[9], "2") << text;
}

}  // namespace
