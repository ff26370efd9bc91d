// The gradient map's object over the sample terrain: its points as small
// squares whose centroids carry the elevations, the map made through its
// sheet without a window; the colour method, the spectrum's limits in
// either order, the colours of nodes at the spectrum's ends (pixels), the
// area flags and a failed gridding.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "automation/maps/tests/map_object_support.h"
#include "automation/maps/tests/terrain_support.h"
#include "automation/maps/tests/twin_dialog_support.h"
#include "maps/GradientMap.h"
#include "maps/GradientMapSheet.h"
#include "maps/GridDriver.h"
#include "mapsheets/MapSheets.h"
#include "thematic/GridMapRecords.h"

namespace {

using maptest::Answer;
using maptest::DoubleArray;
using maptest::LongArray;
using maptest::Get;
using maptest::MapOf;
using maptest::Method;
using maptest::Put;

// A gradient map of the layer's terrain points, kriged on 20 x 20 nodes
// through the sheet without a window.
bool MakeGradient(CPlotDoc* doc, PlotLayer* layer)
{
  CurrentDocScope scope(doc, nullptr);
  CGradientMapSheet sheet(layer, nullptr);
  if (!sheet.InitFromLayer())
    return false;
  sheet.GetEditCopy()->source.method = GRID_METHOD_KRIGING;
  sheet.GetEditCopy()->source.rows = sheet.GetEditCopy()->source.columns = 20;
  return sheet.Apply();
}

class GradientObjectTest : public maptest::TerrainFixture {
protected:
  void SetUp() override
  {
    TerrainFixture::SetUp();
    RegisterGradientMap();
    // the sheet with its Data page, as the program starts it
    InstallMapSheets();
    AddTerrain(60);
    ASSERT_TRUE(MakeGradient(doc.get(), layer));
    ASSERT_EQ(layer->GetMapType(), MAP_GRADIENT);
    map = MapOf(layer);
    ASSERT_TRUE(map);
  }
  void TearDown() override
  {
    spectrum.Reset();
    if (twin) {
      CUndoSuspendScope suspend;
      twin.reset();
    }
    TerrainFixture::TearDown();
  }
  GradientMapData* Record() { return dynamic_cast<GradientMapData*>(layer->GetMapTypeData()); }
  IDispatch* Spectrum()
  {
    if (!spectrum) {
      Answer a = Get(map.get(), "ColorSpectrum");
      EXPECT_EQ(a.hr, S_OK) << a.description;
      spectrum = ComPtr<IDispatch>(a.value.pdispVal);
    }
    return spectrum.get();
  }
  // The pixels of the layer's picture in the colour given; with touched,
  // those that take any of the colour's blue (a blend with it).
  int PixelsOf(COLORREF color, bool touched = false)
  {
    const GradientImage* p = Record()->picture.get();
    EXPECT_TRUE(p);
    int n = 0;
    if (p)
      for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x)
          n += touched ? (GetBValue(p->Pixel(x, y)) > 0) : p->Pixel(x, y) == color;
    return n;
  }

  ComPtr<IDispatch> spectrum;
  std::unique_ptr<CPlotDoc> twin;
};

TEST_F(GradientObjectTest, TypeMethodsAndTheStoredColourMethod)
{
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 11);
  // a colour method outside the list is stored as given
  ASSERT_EQ(Put(map.get(), "ColorMethod", {VariantI4(5)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "ColorMethod").value.lVal, 5);
  EXPECT_EQ(Record()->colorMethod, 4);
  // the gradient takes the border colour triangulation, 13, and nothing past it
  Answer past = Put(map.get(), "GridMethod", {VariantI4(14)});
  EXPECT_EQ(past.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(past.description, "Parameter 1 must be >= 1 and <= 13");
  EXPECT_EQ(past.helpContext, 0x30000u + 5164);
  ASSERT_EQ(Put(map.get(), "GridMethod", {VariantI4(13)}).hr, S_OK);
  EXPECT_EQ(Record()->source.method, GRID_METHOD_BORDER_COLOR);
  EXPECT_TRUE(Record()->picture);
}

TEST_F(GradientObjectTest, AreaFlagsAndTheCornerColourTakeOnlyTrue)
{
  VARIANT one = VariantBool(true);
  one.boolVal = 1;
  ASSERT_EQ(Put(map.get(), "LimitImageToArea", {VariantBool(true)}).hr, S_OK);
  EXPECT_TRUE(Record()->flags & 0x4);
  ASSERT_EQ(Put(map.get(), "LimitImageToArea", {one}).hr, S_OK);
  EXPECT_FALSE(Record()->flags & 0x4);
  ASSERT_EQ(Put(map.get(), "NoAreaFill", {VariantBool(true)}).hr, S_OK);
  EXPECT_TRUE(Record()->flags & 0x10);
  EXPECT_EQ(Get(map.get(), "NoAreaFill").value.boolVal, VARIANT_TRUE);
  ASSERT_EQ(Put(map.get(), "CornerColor", {VariantI4(RGB(1, 2, 3))}).hr, S_OK);
  EXPECT_EQ(Record()->cornerColor, RGB(1, 2, 3));
  ASSERT_EQ(Put(map.get(), "GlobalData", {one}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "GlobalData").value.boolVal, 0);
}

TEST_F(GradientObjectTest, DataLimitsStayAsTheScriptSetThemInEitherOrder)
{
  ASSERT_EQ(Put(map.get(), "ColorMethod", {VariantI4(1)}).hr, S_OK); // worksheet data limits
  const double lo = Record()->variable.userMin, hi = Record()->variable.userMax;
  ASSERT_LT(lo, hi);
  const double a = lo + (hi - lo) / 4, b = hi - (hi - lo) / 4;
  // the automatic limits first, then the script's own
  ASSERT_EQ(Method(map.get(), "AutoColorSpectrumDataLimits").hr, S_OK);
  ASSERT_EQ(Method(Spectrum(), "SetDataLimits", {VariantR8(a), VariantR8(b)}).hr, S_OK);
  EXPECT_DOUBLE_EQ(Record()->colors.dataMin, a);
  EXPECT_DOUBLE_EQ(Record()->colors.dataMax, b);
  // a data put grids again and keeps them
  const auto grids = GetGriddingCount();
  ASSERT_EQ(Put(map.get(), "VarCol", {VariantI4(3)}).hr, S_OK);
  EXPECT_GT(GetGriddingCount(), grids);
  EXPECT_DOUBLE_EQ(Record()->colors.dataMin, a);
  EXPECT_DOUBLE_EQ(Record()->colors.dataMax, b);
  // the other order: the limits, then the automatic limits asked for, and a commit
  ASSERT_EQ(Method(Spectrum(), "SetDataLimits", {VariantR8(b), VariantR8(hi)}).hr, S_OK);
  ASSERT_EQ(Method(map.get(), "AutoColorSpectrumDataLimits").hr, S_OK);
  ASSERT_EQ(Put(map.get(), "CornerColor", {VariantI4(RGB(9, 9, 9))}).hr, S_OK);
  EXPECT_DOUBLE_EQ(Record()->colors.dataMin, b);
  EXPECT_DOUBLE_EQ(Record()->colors.dataMax, hi);
  EXPECT_DOUBLE_EQ(Get(Spectrum(), "MinDatVal").value.dblVal, b);
}

TEST_F(GradientObjectTest, ANodeJustAboveTheMaximumTakesTheLastColourAndOneBeyondTheCorner)
{
  ASSERT_EQ(Put(map.get(), "ColorMethod", {VariantI4(3)}).hr, S_OK); // user defined
  const COLORREF red = RGB(255, 0, 0), corner = RGB(0, 0, 255);
  ASSERT_EQ(Put(map.get(), "CornerColor", {VariantI4(corner)}).hr, S_OK);
  // one colour over the whole spectrum: every node inside the limits is red
  ASSERT_EQ(Method(Spectrum(), "SetNodes", {DoubleArray({0, 1}), LongArray({int32_t(red), int32_t(red)})}).hr, S_OK);
  const double zMin = Record()->source.grid.GetZMin(), zMax = Record()->source.grid.GetZMax();
  ASSERT_LT(zMin, zMax);
  struct Case {
    double below; // the spectrum's maximum this far below the highest node
    bool cornerShown;
  } cases[] = {{0.0, false}, {0.9e-6, false}, {1e-4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.below);
    ASSERT_EQ(Method(Spectrum(), "SetDataLimits", {VariantR8(zMin - 1), VariantR8(zMax - c.below)}).hr, S_OK);
    EXPECT_DOUBLE_EQ(Record()->colors.dataMax, zMax - c.below);
    EXPECT_GT(PixelsOf(red), 0);
    if (c.cornerShown)
      EXPECT_GT(PixelsOf(corner, true), 0);
    else
      EXPECT_EQ(PixelsOf(corner, true), 0);
  }
}

TEST_F(GradientObjectTest, AFailedGriddingKeepsTheRecordAndItsPicture)
{
  ASSERT_EQ(Put(map.get(), "GridMethod", {VariantI4(5)}).hr, S_OK); // minimum curvature
  const GradientMapData* before = Record();
  const GradientImage* picture = before->picture.get();
  ASSERT_TRUE(picture);
  Answer small = Method(map.get(), "SetGridSize", {VariantI4(3), VariantI4(100)});
  EXPECT_EQ(small.hr, DISP_E_EXCEPTION);
  EXPECT_FALSE(small.description.empty());
  EXPECT_EQ(Record(), before);
  EXPECT_EQ(Record()->picture.get(), picture);
  EXPECT_NE(Record()->source.rows, 3);
  // a size that grids commits the waiting change
  ASSERT_EQ(Method(map.get(), "SetGridSize", {VariantI4(12), VariantI4(14)}).hr, S_OK);
  EXPECT_EQ(Record()->source.rows, 12);
  EXPECT_EQ(Record()->source.grid.GetNRow(), 12);
  EXPECT_NE(Record()->picture.get(), picture);
}

// ---- a put equals the sheet ----

std::string GradientOf(const MapTypeData* m)
{
  const auto* r = dynamic_cast<const GradientMapData*>(m);
  if (!r)
    return "no gradient map";
  std::ostringstream s;
  s << "method " << r->colorMethod << " flags " << r->flags << " colours " << r->colors.dataMin << " "
    << r->colors.dataMax << " corner " << r->cornerColor << " grid " << r->source.method << " " << r->source.rows
    << " x " << r->source.columns << " z " << r->source.grid.GetZMin() << " " << r->source.grid.GetZMax()
    << " limits " << r->variable.userMin << " " << r->variable.userMax << "\n";
  // the rendered image, pixel by pixel
  if (const GradientImage* p = r->picture.get()) {
    s << p->width << " x " << p->height << ":";
    for (int y = 0; y < p->height; ++y)
      for (int x = 0; x < p->width; ++x)
        s << " " << p->Pixel(x, y);
  }
  return s.str();
}

// The options page of the gradient sheet, made active.
CWnd* OptionsPage(CWnd* d)
{
  auto* sheet = static_cast<CGradientMapSheet*>(d);
  sheet->SetActivePage(&sheet->GetOptionsPage());
  return &sheet->GetOptionsPage();
}

TEST_F(GradientObjectTest, EachPutEqualsTheSameChangeInTheSheetOnATwinDocument)
{
  // the twin: the same points and values, its map made the same way
  twin = std::make_unique<CPlotDoc>();
  PlotLayer* other = twin->GetActiveLayer();
  for (const maptest::TerrainPoint& p : maptest::Terrain(60))
    values[lxtest::AddFilledSquare(other, p.x * 1000, p.y * 1000, 50, RGB(0, 160, 0))] = p.z;
  ASSERT_TRUE(MakeGradient(twin.get(), other));
  ASSERT_EQ(GradientOf(Record()), GradientOf(other->GetMapTypeData()));
  const maptest::DialogCase cases[] = {
      {"NoAreaFill", [](IDispatch* m) { return Put(m, "NoAreaFill", {VariantBool(true)}).hr; },
       [](CWnd* d) { maptest::Check(OptionsPage(d), 119, true); }},
  };
  // the image is limited to the areas: the picture of the first point's
  // square and its surroundings
  const maptest::TerrainPoint first = maptest::Terrain(1)[0];
  const LONG x = static_cast<LONG>(first.x * 1000), y = static_cast<LONG>(first.y * 1000);
  const RECT e{x - 50, y - 50, x + 100, y + 100};
  const auto picture = [e](CPlotDoc* d) { return maptest::ExtentPicture(d, e, 60, 60); };
  for (const maptest::DialogCase& c : cases)
    maptest::ExpectPutEqualsDialog(dir, MAP_GRADIENT, c, {doc.get(), layer}, {twin.get(), other}, GradientOf,
                                   picture);
  EXPECT_TRUE(Record()->flags & 0x10);
  EXPECT_EQ(Record()->colorMethod, 0);
  // Unlike the window's choice, a script's colour method moves no limits:
  // the script sets them (the spectrum's SetDataLimits)
  const double low = Record()->colors.dataMin, high = Record()->colors.dataMax;
  ASSERT_EQ(Put(map.get(), "ColorMethod", {VariantI4(2)}).hr, S_OK);
  EXPECT_EQ(Record()->colorMethod, 1);
  ASSERT_NE(Record()->source.grid.GetZMin(), low);
  EXPECT_EQ(Record()->colors.dataMin, low);
  EXPECT_EQ(Record()->colors.dataMax, high);
}

} // namespace
