// The measures of an area as the program reports them: View > Report >
// Object Properties on a map without a coordinate system lists an area with
// a lake by its vertex count, its perimeter (both rings) and its area (the
// lake taken away) in map units, its direction and its ring count; on the
// imported states the perimeter along the earth and the area in the map's
// units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "VoDivUze3/Report.h"
#include "afx/Dialog.h"
#include "analysis/DataReport.h"
#include "base/Units.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "object_report.h"
#include "program_fixture.h"
#include "states_map_fixture.h"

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

namespace {

// On the imported states (longitude and latitude): the report gives a box's
// perimeter along the earth and its area, each converted to the map's
// distance and area units under their names.
class AreaOnStatesRoad : public lxtest::StatesMapFixture {};

TEST_F(AreaOnStatesRoad, TheReportGivesThePerimeterAlongTheEarthAndTheAreaInTheMapsUnits)
{
  ASSERT_NE(doc->GetCoordSystemKind(), -1);
  const GPOINT lonLat[5] = {{-100, 40}, {-90, 40}, {-90, 45}, {-100, 45}, {-100, 40}};
  double metres = 0;
  DL_Area* box = nullptr;
  {
    CurrentDocScope scope(doc, view);
    std::vector<GPOINT> page(5);
    ASSERT_TRUE(MapToPage(*doc, lonLat, page.data(), 5));
    box = CreateAreaFromArrays(doc->GetActiveLayer()->GetDisplayList(), page, {5}, nullptr, nullptr, 1);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->SetAttributeText(1, "Box"));
    metres = GeoPolylineLengthMetres(lonLat, 5);
  }
  // about 853 + 556 + 787 + 556 km
  ASSERT_GT(metres, 2.6e6);
  ASSERT_LT(metres, 2.9e6);
  // ten by five degrees there: about 4.4e11 square metres
  EXPECT_GT(box->GetArea(), 4.0e11);
  EXPECT_LT(box->GetArea(), 4.8e11);
  ChooseFromMenu("View", 1042, {lxtest::EveryObjectReported()});
  const vkc::CReport* report = CDataReport::LastWindow();
  ASSERT_NE(report, nullptr);
  const std::string text = report->GetPlainText();
  const std::string distance = std::string("(") + GetLinearUnitName(true, doc->m_distUnits) + ")";
  const std::string area = std::string("(") + GetAreaUnitName(true, doc->m_areaUnits) + ")";
  EXPECT_NE(text.find("\t" + distance + "\t" + area), std::string::npos) << distance << " " << area;
  const std::vector<std::string>* row = nullptr;
  const auto rows = lxtest::ReportRows(text);
  for (const auto& r : rows)
    if (r.size() >= 10 && r[0] == "Area" && r[1] == "Box")
      row = &r;
  ASSERT_NE(row, nullptr) << text.substr(0, 2000);
  EXPECT_EQ((*row)[5], "5");
  const double length = MetresToLinearUnit(doc->m_distUnits, metres);
  EXPECT_NEAR(std::atof((*row)[6].c_str()), length, length * 1e-3) << (*row)[6];
  const double squared = SquareMetresToAreaUnit(doc->m_areaUnits, box->GetArea());
  EXPECT_NEAR(std::atof((*row)[7].c_str()), squared, squared * 1e-3) << (*row)[7];
  EXPECT_EQ((*row)[9], "1");
}

}  // namespace
