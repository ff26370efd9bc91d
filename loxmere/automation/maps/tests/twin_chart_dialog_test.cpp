// Puts on the pie and bar map objects against the same change made in the
// kind's sheet window (off screen) on a twin document: the same records,
// the same settings file and the same pictures, and no undo step. (The
// sheets leave defaults of their data page behind that the dot density
// dialog reads: this suite runs after the others.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "automation/maps/tests/map_object_support.h"
#include "automation/maps/tests/twin_dialog_support.h"
#include "afx/PropSheet.h"
#include "shell/DefaultSettings.h"
#include "thematic/ChartRecords.h"

namespace {

using namespace maptest;

std::string PieOf(const MapTypeData* m)
{
  const auto* r = dynamic_cast<const PieMapData*>(m);
  if (!r)
    return "no pie map";
  std::ostringstream s;
  s << r->numSlices << " flags " << r->flags << " mapping " << r->sizeMapping << " range " << r->rangeMin << " "
    << r->rangeMax << " walls " << r->minWallHeight << " " << r->maxWallHeight << "\n";
  for (int i = 0; i < r->numSlices; ++i) {
    const PieSlice& c = r->Slices()[i];
    s << c.column << " " << c.minRadius << " " << c.maxRadius << " " << c.fill.fgColor << "\n";
  }
  return s.str();
}

std::string BarOf(const MapTypeData* m)
{
  const auto* r = dynamic_cast<const BarMapData*>(m);
  if (!r)
    return "no bar map";
  std::ostringstream s;
  s << r->numBars << " flags " << r->flags << " range " << r->rangeMin << " " << r->rangeMax << " leads "
    << r->horzLead << " " << r->vertLead << "\n";
  for (int i = 0; i < r->numBars; ++i) {
    const BarClass& b = r->Bars()[i];
    s << b.column << " " << b.width << " " << b.minHeight << " " << b.maxHeight << " " << b.thickness << " "
      << b.baseValue << " " << b.fill.fgColor << "\n";
  }
  return s.str();
}

class ChartDialogTest : public MapObjectFixture {
protected:
  // the sheets' settings stay with this suite: later suites start from the
  // shipped settings file
  void TearDown() override
  {
    const std::filesystem::path fresh = std::filesystem::path(dir) / "fresh.set";
    std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", fresh,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(LoadSettingsFile(fresh.c_str()));
    MapObjectFixture::TearDown();
  }
  // The put on this document and the change in the sheet's first page on
  // the twin, each from a fresh settings file.
  void Compare(int mapType, const std::function<HRESULT(IDispatch*)>& put, const std::function<void(CWnd*)>& change,
               const DescribeRecord& describe)
  {
    const DialogCase c{"the sheet's first page", put,
                       [&](CWnd* sheet) { change(static_cast<CPropertySheet*>(sheet)->GetPage(0)); }};
    // ten thousand logical units an inch: a chart of a quarter inch takes
    // ten pixels of the squares' picture (at the fixture's million units
    // an inch one chart covers all of it)
    g_logPerInch = 10000;
    const RECT e{-50000, -50000, 50000, 50000};
    const auto picture = [e](CPlotDoc* d) { return ExtentPicture(d, e, 400, 400); };
    ExpectPutEqualsDialog(dir, mapType, c, {doc.get(), one->layer}, {twinDoc.get(), twin->layer}, describe,
                          picture);
  }
};

TEST_F(ChartDialogTest, PieMinDiamEqualsTheSheet)
{
  ASSERT_TRUE(one->MakePie());
  ASSERT_TRUE(Twin().MakePie());
  ASSERT_EQ(PieOf(one->layer->GetMapTypeData()), PieOf(twin->layer->GetMapTypeData()));
  // a diameter of one inch is a minimum radius of 500 thousandths
  Compare(
      MAP_PIE, [](IDispatch* m) { return Put(m, "MinDiam", {VariantR8(1.0)}).hr; },
      [](CWnd* page) { SetText(page, 102, "500"); }, PieOf);
  // above the maximum of 250, both commits swap the two
  const PieSlice& slice = dynamic_cast<PieMapData*>(one->layer->GetMapTypeData())->Slices()[0];
  EXPECT_EQ(slice.minRadius, 250);
  EXPECT_EQ(slice.maxRadius, 500);
}

TEST_F(ChartDialogTest, BarWidthEqualsTheSheet)
{
  ASSERT_TRUE(one->MakeBar());
  ASSERT_TRUE(Twin().MakeBar());
  ASSERT_EQ(BarOf(one->layer->GetMapTypeData()), BarOf(twin->layer->GetMapTypeData()));
  Compare(
      MAP_BAR, [](IDispatch* m) { return Put(m, "Width", {VariantI4(1), VariantR8(0.5)}).hr; },
      [](CWnd* page) { SetText(page, 109, "500"); }, BarOf);
  EXPECT_EQ(dynamic_cast<BarMapData*>(one->layer->GetMapTypeData())->Bars()[0].width, 500);
}

} // namespace
