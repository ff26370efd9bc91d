// The report writer: column statistics, the generic report and the
// boundary centroid report in its three forms.
#include <gtest/gtest.h>

#include <cmath>

#include "VoDivUze3/Report.h"
#include "analysis/DataReport.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"

namespace {

// The deviation comes from the running sums alone: the squares add up to 232, and 232 - 40 * 40 /
// 8 = 32 is the sum of squared distances from the mean 5. Dividing by 8 - 1 makes it the sample
// deviation, the root of 32 / 7.
TEST(ColumnStatistics, MeanSumRangeAndSampleDeviation)
{
  const double values[] = {2, 4, 4, 4, 5, 5, 7, 9};
  double sum = 0, squares = 0, lo = 1e308, hi = -1e308;
  for (double v : values) {
    sum += v;
    squares += v * v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const std::string text = FormatColumnStatistics(nullptr, "Pop", "Record List:\r\n", 8, lo, hi, sum, squares);
  char deviation[64];
  // The expected number is printed with 14 significant digits, as the report has it, because the
  // whole text is compared as a string.
  std::snprintf(deviation, sizeof deviation, "%.14G", std::sqrt(32.0 / 7));
  EXPECT_EQ(text, std::string("Column\tPop\r\nNumber of records\t8\r\nMin\t2\r\nMax\t9\r\nRange\t7\r\nSum\t40\r\n"
                              "Mean\t5\r\nStandard Deviation\t") +
                      deviation + "\r\n\r\nRecord List:\r\n");
}

TEST(ColumnStatistics, OneValueAndNone)
{
  // With one record the divisor n - 1 is zero, so the deviation has to be given as 0 and not
  // computed; 12.25 is 3.5 squared.
  const std::string one = FormatColumnStatistics(nullptr, "A", "", 1, 3.5, 3.5, 3.5, 12.25);
  EXPECT_NE(one.find("Range\t0\r\n"), std::string::npos);
  EXPECT_NE(one.find("Standard Deviation\t0\r\n"), std::string::npos);
  EXPECT_NE(one.find("Mean\t3.5\r\n"), std::string::npos);
  // Without records the message stands alone: neither the statistics lines nor the trailing text
  // "x" follow it.
  EXPECT_EQ(FormatColumnStatistics(nullptr, "B", "x", 0, 0, 0, 0, 0), "Unable to compute (B)");
}

class Reports : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    list = doc->GetActiveLayer()->GetDisplayList();
  }
  // The text after the header's date line.
  static std::string Body(const vkc::CReport& r)
  {
    // The date changes from run to run, so comparisons start on the line after it. If the label is
    // missing the whole text comes back, and a failing test then prints all of it.
    const std::string t = r.GetPlainText();
    const size_t date = t.find("Report Date");
    return date == std::string::npos ? t : t.substr(t.find('\n', date) + 1);
  }
  CDisplayList* list = nullptr;
};

TEST_F(Reports, CentroidReportPlainQuotedAndBna)
{
  // The point lies at y = -20 and is reported as 20.00: the report turns the sign of y.
  DL_Point* p = CreatePointObject(list, GPOINT{10, -20}, nullptr, 0, 1, 0, -1);
  SetIDLabel(nullptr, p, "P1", true, false, nullptr);
  p->AssignAttrib1("a1");
  // A text object in the same list must not be counted, which the "Total: 1" check below relies
  // on.
  list->AddObject(MakeTextObject(DOK_TEXT, "no centroid", RECT{0, 0, 5, 5}));
  struct Case {
    bool bna, quote;
    const char* lines;
  };
  // Quoting wraps the text fields, empty ones too, and leaves numbers bare. The BNA form splits
  // each point into a line with its IDs and a 1, then a line with its coordinates.
  for (const Case& c : {Case{false, false, "X\tY\tPID\tSID\tAttribute 1\tAttribute 2\tHyperlink\n\n10.00\t20.00\tP1\t\ta1\t\t\n"},
                        Case{false, true, "10.00\t20.00\t\"P1\"\t\"\"\t\"a1\"\t\"\"\t\"\"\n"},
                        Case{true, false, "Coordinates units\tMap Units\n\nP1\t\t1\n10.00\t20.00\n"},
                        Case{true, true, "\"P1\"\t\"\"\t1\n10.00\t20.00\n"}}) {
    vkc::CReport report(RECT{100, 100, 400, 500}, true);
    CDataReport::WriteCentroidReport(report, doc.get(), 3, c.bna, c.quote);
    const std::string body = Body(report);
    EXPECT_NE(body.find(c.lines), std::string::npos) << body;
    EXPECT_NE(body.find("\nTotal: \t1\n"), std::string::npos) << body;
  }
}

TEST_F(Reports, TheGenericReportShowsTitleAndText)
{
  CDataReport report;
  report.Show("Statistics", "Column\tPop\r\n", {15});
  ASSERT_NE(CDataReport::LastWindow(), nullptr);
  const std::string text = CDataReport::LastWindow()->GetPlainText();
  // rfind with start position 0 can match only at the very beginning, so this tests for a prefix.
  EXPECT_EQ(text.rfind("Statistics\n", 0), 0u) << text;
  EXPECT_NE(text.find("Report Time\t"), std::string::npos);
  EXPECT_NE(text.find("Column\tPop"), std::string::npos);
  EXPECT_EQ(ReportTabStop(15), 1897);
}

}  // namespace

namespace {

// The report from its "Projection Parameters" line on, without the extents
// block (from "\nMap Extents" or "\nPost Scale" to the units).
std::string ProjectionAndLayers(const std::string& text)
{
  // The extents block has one of three headings, depending on the coordinate system, and its
  // numbers are left out of the exact comparison. If a marker is missing the full text is
  // returned, so the comparison fails and shows everything.
  const size_t start = text.find("Projection Parameters");
  const size_t units = text.find("Coordinate Display Units");
  size_t extents = text.find("\nMap Extents in lat/lon:");
  if (extents == std::string::npos) extents = text.find("\nPost Scale Map Extents");
  if (extents == std::string::npos) extents = text.find("\nMap Extents in ");
  if (start == std::string::npos || units == std::string::npos || extents == std::string::npos) return text;
  // The cut falls just before the newline that opens the extents heading, so one newline is put
  // back.
  return text.substr(start, extents - start) + "\n" + text.substr(units);
}

// Must agree with MapReport::SetUp: one square and one point give the two objects, and the three
// boundary files are numbered from 0 in the order they were added.
const char kLayerPart[] =
    "Layer Information\n"
    "Number of layers\t1\n"
    "Total number of objects\t2\n\n"
    "\nLayer Name:\tStates\n"
    "   Visible:\tYes\n"
    "   Map Type:\tBase map\n"
    "   Number of objects\t2\n"
    "      Areas\t1\n      Curves\t0\n      Points\t1\n      Texts\t0\n      Rectangles\t0\n"
    "      Rounded Rectangles\t0\n      Squares\t0\n      Ellipses\t0\n      Circles\t0\n      Legends\t0\n"
    "      PIDs\t0\n      SIDs\t0\n      Bitmaps\t0\n      Metafiles\t0\n      Scale Bars\t0\n"
    "   Boundary Files imported\t\n      0:\ta.shp\n      1:\tb.shp\n      2:\tc.bna\n"
    "   Data File Loaded\tNone\n";

// Adds a named layer with known contents to the Reports fixture. Each test sets the coordinate
// system first and then calls Report(), which writes a new report from the document as it stands
// at that moment.
class MapReport : public Reports {
 protected:
  void SetUp() override
  {
    Reports::SetUp();
    doc->GetActiveLayer()->SetName("States");
    lxtest::AddSquare(*list, 0, 0, 100);
    CreatePointObject(list, GPOINT{50, 50}, nullptr, 0, 1, 0, -1);
    for (const char* f : {"a.shp", "b.shp", "c.bna"}) doc->GetActiveLayer()->AddBoundaryFile(f);
  }
  std::string Report()
  {
    vkc::CReport report(RECT{100, 100, 400, 500}, true);
    CDataReport::WriteMapReport(report, doc.get(), false);
    return report.GetPlainText();
  }
};

TEST_F(MapReport, WithoutACoordinateSystem)
{
  const std::string text = Report();
  EXPECT_EQ(ProjectionAndLayers(text), std::string("Projection Parameters\nProjection Type\tUnknown\n\n") +
                                           "Coordinate Display Units\tMap Units\nDistance Units\tMap Units\n"
                                           "Area Units\tSquare Map Units\n\n\n" +
                                           kLayerPart)
      << text;
  // The helper cuts the extents out, so their heading is checked in the full text.
  EXPECT_NE(text.find("\nMap Extents in map units:\n   X min\t"), std::string::npos) << text;
  EXPECT_EQ(text.find("lat/lon"), std::string::npos);
}

TEST_F(MapReport, GeographicHasTheTypeAndTheDatumOnly)
{
  // Set before Report() is called, since the text is built during that call.
  doc->m_mapFrame.coordSystem.params.type = 0;
  const std::string text = ProjectionAndLayers(Report());
  EXPECT_EQ(text.rfind("Projection Parameters\nProjection Type\t", 0), 0u) << text;
  EXPECT_NE(text.find("\nDatum Type\t"), std::string::npos) << text;
  // The line for a projection's scale has no place in a geographic system.
  EXPECT_EQ(text.find("  Scale\t"), std::string::npos) << text;
  EXPECT_NE(text.find("Distance Units\tMiles\n"), std::string::npos) << text;
}

TEST_F(MapReport, AzimuthalFormWritesTheAzimuthWithItsDegreeSign)
{
  CProjection& cs = doc->m_mapFrame.coordSystem;
  cs.params.type = 12;
  cs.params.useAzimuthalForm = 1;
  cs.params.azimuthDegrees = 45;
  cs.params.lonOf1stPt = -100;
  cs.params.centralLat = 40;
  cs.params.centralScaleFactor = 1;
  const std::string text = Report();
  // The lines are expected in the report's own order, not the order of the assignments above, with
  // two decimals throughout. The two escaped bytes are the degree sign in UTF-8.
  EXPECT_NE(text.find("  Use Azimuthal Form\tYes\n  Central Scale Factor\t1.00\n  Central Longitude\t-100.00\n"
                      "  Central Latitude\t40.00\n  Azimuth (\xC2\xB0)\t45.00\n  Convert to Cartesian Coord\tNo\n"
                      "  Apply Offset\tNo\n"),
            std::string::npos)
      << text;
}

TEST_F(MapReport, UtmNamesItsZone)
{
  CProjection& cs = doc->m_mapFrame.coordSystem;
  cs.params.type = 4;
  // The central meridian of UTM zone 11: zones are 6 degrees wide from -180, and -117 is the
  // middle of the eleventh. Only the zone's label is checked.
  cs.params.centralLon = -117;
  const std::string text = Report();
  EXPECT_NE(text.find("  UTM Zone\t"), std::string::npos) << text;
  EXPECT_EQ(text.find("Datum Type"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPost Scale Map Extents in "), std::string::npos) << text;
}

}  // namespace
