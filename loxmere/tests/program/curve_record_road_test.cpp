// A curve in the program: View > Report > Object Properties names a spline
// curve and gives its vertex count and its length in map units, and no
// polygon values, on a map in longitude/latitude the length along the
// earth in the map's distance unit; File > Save As and Open bring the curve back with its
// spline option, tension, line ends, length, value and identifier number.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "VoDivUze3/Report.h"
#include "analysis/DataReport.h"
#include "document/PageCoordinates.h"
#include "export/ExportDriver.h"
#include "export/ExportOptionsDlg.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "base/Units.h"
#include "objects/ObjectDocument.h"
#include "object_report.h"
#include "program_fixture.h"
#include "states_map_fixture.h"

namespace {

class CurveRecordRoad : public lxtest::ProgramFixture {
 protected:
  DL_Curve* MakeCurve(WORD options, double tension, const std::vector<GPOINT>& points, const LINEENDSTYLE* ends)
  {
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * points.size()));
    for (size_t i = 0; i < points.size(); ++i)
      block[i] = points[i];
    CurrentDocScope scope(doc, view);
    return CreateCurveObject(doc->GetActiveLayer()->GetDisplayList(), options, tension, block,
                             static_cast<int>(points.size()), nullptr, ends, 1);
  }
  DL_Curve* FirstCurve()
  {
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* c = dynamic_cast<DL_Curve*>(list->GetNextObject(p)))
        return c;
    return nullptr;
  }
};

TEST_F(CurveRecordRoad, TheReportNamesASplineCurveAndItsLengthWithoutPolygonValues)
{
  ASSERT_NE(doc, nullptr);
  DL_Curve* regular = MakeCurve(0, 1.0, {{1000, 1000}, {4000, 1000}, {4000, 5000}}, nullptr);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(MakeCurve(1, 0.5, {{6000, 1000}, {8000, 3000}, {9000, 1000}, {11000, 3000}}, nullptr), nullptr);
  double planar = 0;
  {
    CurrentDocScope scope(doc, view);
    ASSERT_EQ(doc->GetCoordSystemKind(), -1);
    const GPOINT page[3] = {{1000, 1000}, {4000, 1000}, {4000, 5000}};
    GPOINT map[3];
    ASSERT_TRUE(PageToMap(*doc, page, map, 3));
    planar = std::hypot(map[1].x - map[0].x, map[1].y - map[0].y) + std::hypot(map[2].x - map[1].x, map[2].y - map[1].y);
  }
  ChooseFromMenu("View", 1042, {lxtest::EveryObjectReported()});
  const vkc::CReport* report = CDataReport::LastWindow();
  ASSERT_NE(report, nullptr);
  const std::string text = report->GetPlainText();
  const std::vector<std::string> curve = lxtest::ReportRow(text, "Curve");
  ASSERT_GE(curve.size(), 10u) << text;
  EXPECT_EQ(curve[5], "3") << text;
  // the planar length in map units as they are, in a map without a
  // coordinate system
  EXPECT_NEAR(std::atof(curve[6].c_str()), planar, planar * 1e-3) << text;
  EXPECT_NEAR(regular->GetLength(), planar, planar * 1e-9);
  EXPECT_EQ(curve[7], "NA") << text;
  EXPECT_EQ(curve[8], "NA") << text;
  EXPECT_EQ(curve[9], "NA") << text;
  const std::vector<std::string> spline = lxtest::ReportRow(text, "Curve (spline)");
  ASSERT_GE(spline.size(), 6u) << text;
  EXPECT_EQ(spline[5], "4") << "the control points are the vertices";
}

TEST_F(CurveRecordRoad, SaveAndOpenKeepTheSplineItsLineEndsAndItsNumbers)
{
  ASSERT_NE(doc, nullptr);
  LINEENDSTYLE ends;
  ends.start = 2;
  ends.end = 4;
  ends.scale = 1.5;
  DL_Curve* made = MakeCurve(1, 0.25, {{1000, 1000}, {3000, 4000}, {5000, 1000}, {7000, 4000}}, &ends);
  ASSERT_NE(made, nullptr);
  made->m_value = 17.5;
  made->m_idNumber = 42;
  const double length = made->m_length;
  const GPOINT centroid = made->m_centroid;
  const GRECT bounds = made->m_vertexBounds;
  ASSERT_GT(length, 0);
  SaveCloseAndReopen(programDir / "curve.vkm");
  if (HasFatalFailure())
    return;
  DL_Curve* c = FirstCurve();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsSpline());
  EXPECT_DOUBLE_EQ(c->GetTension(), 0.25);
  EXPECT_EQ(c->m_lineEnds.start, 2);
  EXPECT_EQ(c->m_lineEnds.end, 4);
  EXPECT_DOUBLE_EQ(c->m_lineEnds.scale, 1.5);
  EXPECT_EQ(c->m_nVertices, 4);
  EXPECT_DOUBLE_EQ(c->m_pVertices[3].x, 7000);
  EXPECT_DOUBLE_EQ(c->m_pVertices[3].y, 4000);
  EXPECT_DOUBLE_EQ(c->m_length, length);
  EXPECT_DOUBLE_EQ(c->m_centroid.x, centroid.x);
  EXPECT_DOUBLE_EQ(c->m_centroid.y, centroid.y);
  EXPECT_DOUBLE_EQ(c->m_vertexBounds.left, bounds.left);
  EXPECT_DOUBLE_EQ(c->m_vertexBounds.bottom, bounds.bottom);
  EXPECT_DOUBLE_EQ(c->m_value, 17.5);
  EXPECT_EQ(c->m_idNumber, 42);
  EXPECT_STREQ(c->GetTypeName(), "Curve (spline)");
}

// On the imported states, which are in longitude/latitude, a curve along
// the 40th parallel from 100 to 90 degrees west is reported in the map's
// distance unit, from its length in metres along the earth.
class CurveOnStatesRoad : public lxtest::StatesMapFixture {};

TEST_F(CurveOnStatesRoad, TheReportGivesTheLengthAlongTheEarthInTheMapsDistanceUnit)
{
  ASSERT_NE(doc->GetCoordSystemKind(), -1);
  const GPOINT lonLat[2] = {{-100, 40}, {-90, 40}};
  auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 2));
  double metres = 0;
  {
    CurrentDocScope scope(doc, view);
    ASSERT_TRUE(MapToPage(*doc, lonLat, block, 2));
    ASSERT_NE(CreateCurveObject(doc->GetActiveLayer()->GetDisplayList(), 0, 1.0, block, 2, nullptr, nullptr, 1),
              nullptr);
    metres = GeoPolylineLengthMetres(lonLat, 2);
  }
  // ten degrees of longitude at 40 degrees north: about 853 km
  ASSERT_GT(metres, 850000);
  ASSERT_LT(metres, 860000);
  ChooseFromMenu("View", 1042, {lxtest::EveryObjectReported()});
  const vkc::CReport* report = CDataReport::LastWindow();
  ASSERT_NE(report, nullptr);
  const std::string text = report->GetPlainText();
  const std::string unit = std::string("(") + GetLinearUnitName(true, doc->m_distUnits) + ")";
  EXPECT_NE(text.find("\t" + unit + "\t"), std::string::npos) << unit;
  const std::vector<std::string> curve = lxtest::ReportRow(text, "Curve");
  ASSERT_GE(curve.size(), 7u) << text.substr(0, 2000);
  EXPECT_EQ(curve[5], "2");
  const double expected = MetresToLinearUnit(doc->m_distUnits, metres);
  EXPECT_NEAR(std::atof(curve[6].c_str()), expected, expected * 1e-3) << unit << " " << curve[6];
}

// File > Export with the extended attributes ticked: the curve's row of the
// exported table gives its type, its vertices and its length along the
// earth in the map's distance unit, the unit named in the column's title.
TEST_F(CurveOnStatesRoad, TheExtendedAttributesGiveTheLengthInTheMapsDistanceUnit)
{
  const GPOINT lonLat[2] = {{-100, 40}, {-90, 40}};
  auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 2));
  double metres = 0;
  {
    CurrentDocScope scope(doc, view);
    ASSERT_TRUE(MapToPage(*doc, lonLat, block, 2));
    DL_Curve* curve = CreateCurveObject(doc->GetActiveLayer()->GetDisplayList(), 0, 1.0, block, 2, nullptr, nullptr, 1);
    ASSERT_NE(curve, nullptr);
    curve->AssignAttrib1("the line");
    metres = GeoPolylineLengthMetres(lonLat, 2);
  }
  ASSERT_GT(metres, 850000);
  const std::string unit = GetLinearUnitName(true, doc->m_distUnits);
  const double expected = MetresToLinearUnit(doc->m_distUnits, metres);
  ASSERT_GT(std::fabs(expected - metres), 1.0) << "the map's unit is not the metre: " << unit;
  const std::filesystem::path out = root / "curve.mif";
  ChooseFromMenu("File", 1001, {lxtest::ChooseFile(out.string()), [](CWnd* w) {
                                  auto* d = dynamic_cast<CExportOptionsDlg*>(w);
                                  ASSERT_NE(d, nullptr);
                                  ASSERT_TRUE(d->GetDlgItem(2224)->IsWindowEnabled());
                                  d->CheckDlgButton(2225, 1);
                                  d->CheckDlgButton(2224, 1);
                                  d->OnOK();
                                }});
  // the choices the program keeps for the next export of this run go back
  g_expBasicAttr = g_expExtendedAttr = false;
  std::ifstream mifIn(out, std::ios::binary), midIn(std::filesystem::path(out).replace_extension(".mid"), std::ios::binary);
  const std::string mif((std::istreambuf_iterator<char>(mifIn)), {});
  const std::string mid((std::istreambuf_iterator<char>(midIn)), {});
  // the columns in their order, then the curve's row (the one of its Attrib1)
  std::vector<std::string> columns;
  {
    std::istringstream lines(mif.substr(mif.find("Columns")));
    std::string line;
    std::getline(lines, line);
    const int n = std::atoi(line.c_str() + 8);
    for (int i = 0; i < n && std::getline(lines, line); ++i)
      columns.push_back(line.substr(2, line.rfind(' ') - 2));
  }
  std::vector<std::string> row;
  {
    std::istringstream lines(mid);
    std::string line;
    while (std::getline(lines, line) && row.empty())
      if (line.find("\"the line\"") != std::string::npos) {
        std::string cell;
        std::istringstream cells(line);
        while (std::getline(cells, cell, ','))
          row.push_back(cell);
      }
  }
  ASSERT_EQ(row.size(), columns.size()) << mif << mid;
  auto cell = [&](const std::string& name) {
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i] == name)
        return row[i];
    ADD_FAILURE() << "no column " << name << " in " << mif;
    return std::string();
  };
  EXPECT_EQ(cell("Object"), "\"Curve\"");
  EXPECT_EQ(std::atoi(cell("Vertices").c_str()), 2);
  // the file's column names take letters, digits and '_' only
  std::string lengthColumn;
  for (const std::string& c : columns)
    if (c.rfind("Length", 0) == 0)
      lengthColumn = c;
  EXPECT_NE(lengthColumn.find(unit), std::string::npos) << lengthColumn;
  const double length = std::atof(cell(lengthColumn).c_str());
  EXPECT_NEAR(length, expected, expected * 1e-3) << unit;
}

}  // namespace
