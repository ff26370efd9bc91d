// The gradient map on a layer of valued areas: the picture is made when the
// map is built (on this thread) and drawing only blits it, the right way
// up, beneath the areas' outlines; a failed build keeps the picture; method
// 12 is refused with a message; drawing threads copying the picture while
// it is replaced see one picture or the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <thread>

#include "core/Globals.h"
#include "core/Messages.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/GradientMap.h"
#include "maps/GridDriver.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/map_test_support.h"
#include "mapview/PlotView.h"
#include "thematic/GridMapRecords.h"

namespace {

class GradientLayerTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    scope = std::make_unique<maptest::ValuesScope>(&values);
    RegisterGradientMap();
    g_nonInteractive = 1;
    savedLpi = g_logPerInch;
    g_logPerInch = 100000;
    layer = doc->GetActiveLayer();
    // Values rising northwards: 60 on the southern row to 100 on the northern.
    for (int i = -2; i <= 2; ++i)
      for (int j = -2; j <= 2; ++j) {
        DL_Area* a = lxtest::AddFilledSquare(layer, i * 20000 - 2000, j * 20000 - 2000, 4000, RGB(0, 160, 0));
        values[a] = 80 + 10.0 * j;
      }
  }
  void TearDown() override
  {
    g_logPerInch = savedLpi;
    scope.reset();
    DocFixture::TearDown();
  }
  GradientMapData* Install()
  {
    auto* rec = new GradientMapData;
    rec->source.method = GRID_METHOD_INVERSE_DISTANCE;
    rec->source.rows = rec->source.columns = 21;
    rec->variable.column = 1;
    rec->flags = 0x10;  // areas without their fill
    rec->colors.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), 60, 100);
    rec->colorMethod = 2;
    rec->cornerColor = RGB(255, 255, 0);
    InstallLayerRecord(layer, rec, MAP_GRADIENT);
    return rec;
  }
  std::unique_ptr<lxtest::DrawPicture> Draw()
  {
    auto p = std::make_unique<lxtest::DrawPicture>();
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(doc->Draw(&p->dc, &all, false));
    return p;
  }

  std::map<DisplayObject*, double> values;
  std::unique_ptr<maptest::ValuesScope> scope;
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
};

}  // namespace

TEST_F(GradientLayerTest, ThePictureIsBuiltOnceAndBlittedTheRightWayUp)
{
  GradientMapData* rec = Install();
  ASSERT_TRUE(BuildGradientMap(rec, layer, true, 84));
  ASSERT_TRUE(rec->picture);
  const GradientImage* made = rec->picture.get();
  auto p = Draw();
  // Logical y grows with the picture's rows here: north (100, red) at the
  // bottom of the bitmap, south (60, blue) at its top.
  const COLORREF north = p->At(50, 89), south = p->At(50, 11);
  EXPECT_GT(GetRValue(north), 200);
  EXPECT_LT(GetBValue(north), 60);
  EXPECT_GT(GetBValue(south), 200);
  EXPECT_LT(GetRValue(south), 60);
  // With display flag 0x10 the areas' fill is off: the picture shows.
  EXPECT_NE(p->At(50, 50), RGB(0, 160, 0));
  EXPECT_EQ(p->At(3, 3), RGB(255, 255, 255));  // outside the grid
  // Without it the areas are drawn over the picture. Drawing renders
  // nothing: the same picture.
  rec->flags = 0;
  auto q = Draw();
  EXPECT_EQ(q->At(50, 50), RGB(0, 160, 0));
  EXPECT_EQ(q->At(50, 40), p->At(50, 40));
  EXPECT_EQ(rec->picture.get(), made);
}

TEST_F(GradientLayerTest, FailuresKeepThePicture)
{
  GradientMapData* rec = Install();
  ASSERT_TRUE(BuildGradientMap(rec, layer, true, 84));
  const std::shared_ptr<const GradientImage> kept = rec->picture;
  g_nonInteractive = 0;
  ui.dialogs.clear();
  rec->source.method = GRID_METHOD_MINIMUM_CURVATURE;
  rec->source.rows = 3;
  rec->source.flag5 = 1;
  EXPECT_FALSE(BuildGradientMap(rec, layer, false, 84));
  EXPECT_EQ(rec->picture, kept);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  g_nonInteractive = 1;
}

// Method 12: the squares' centres triangulated with the corners of their
// bounds; each centre's pixel in its own value's colour, the corners in the
// border colour, the colours blending between them; no grid is made.
TEST_F(GradientLayerTest, BorderColorTrianglesShadeBetweenTheObjectsColours)
{
  GradientMapData* rec = Install();
  rec->source.method = GRID_METHOD_BORDER_COLOR;
  rec->colorMethod = 2;  // the spectrum's own range, 60 .. 100
  const std::uint64_t griddings = GetGriddingCount();
  ASSERT_TRUE(BuildGradientMap(rec, layer, true, 400));
  EXPECT_EQ(GetGriddingCount(), griddings);
  ASSERT_TRUE(rec->picture);
  const GradientImage& image = *rec->picture;
  EXPECT_EQ(std::max(image.width, image.height), 400);
  const GRECT& e = image.extent;
  auto pixelOf = [&](double x, double y) {
    const int i = static_cast<int>(std::lround((x - e.left) / (e.right - e.left) * (image.width - 1)));
    const int j = static_cast<int>(std::lround((y - e.bottom) / (e.top - e.bottom) * (image.height - 1)));
    return image.Pixel(i, j);
  };
  auto near = [](COLORREF a, COLORREF b, int tol) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tol && std::abs(GetGValue(a) - GetGValue(b)) <= tol &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tol;
  };
  // The middle column's centres; the outer ones lie 2 000 (ten pixels)
  // inside the bounds, where the colour runs steeply to the border's over
  // a pixel's rounding.
  for (int j = -2; j <= 2; ++j) {
    const COLORREF expected = rec->colors.GetColorForValue(80 + 10.0 * j);
    const COLORREF got = pixelOf(0, j * 20000.0);
    EXPECT_TRUE(near(got, expected, std::abs(j) == 2 ? 16 : 3)) << j << ": " << std::hex << got << " vs " << expected;
  }
  EXPECT_EQ(image.Pixel(0, 0), rec->cornerColor);
  EXPECT_EQ(image.Pixel(image.width - 1, image.height - 1), rec->cornerColor);
  // Halfway between the rows of 80 and 90: a blend of their colours.
  const COLORREF mid = pixelOf(0, 10000);
  const COLORREF c80 = rec->colors.GetColorForValue(80), c90 = rec->colors.GetColorForValue(90);
  EXPECT_GT(GetRValue(mid), std::min(GetRValue(c80), GetRValue(c90)));
  EXPECT_LT(GetRValue(mid), std::max(GetRValue(c80), GetRValue(c90)));
}

TEST_F(GradientLayerTest, DrawingThreadsCopyOnePictureOrTheOther)
{
  GradientMapData* rec = Install();
  ASSERT_TRUE(BuildGradientMap(rec, layer, true, 84));
  std::atomic<bool> stop{false};
  std::atomic<int> seen{0};
  std::thread reader([&] {
    while (!stop) {
      std::shared_ptr<const GradientImage> p;
      {
        std::shared_lock<std::shared_mutex> lock(MapRecordMutex());
        p = static_cast<const GradientMapData*>(GetLayerRecordOfType(layer, MAPTYPE_GRADIENT))->picture;
      }
      if (p && p->width > 0 && p->dib && p->dibSize == sizeof(BITMAPINFOHEADER) + p->RowBytes() * p->height)
        ++seen;
    }
  });
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(BuildGradientMap(rec, layer, true, 40 + 10 * i));
  stop = true;
  reader.join();
  EXPECT_GT(seen.load(), 0);
}

// The picture is made at the size the grid has in the map's views: the
// longer side of its extent in the view's pixels, at most 4096; without a
// view 1024.
TEST_F(GradientLayerTest, ThePictureTakesTheSizeOfTheGridInTheMapView)
{
  GradientMapData* rec = Install();
  ASSERT_TRUE(BuildGradientMap(rec, layer, true));
  ASSERT_TRUE(rec->picture);
  EXPECT_EQ(std::max(rec->picture->width, rec->picture->height), 1024);
  const double w = rec->source.grid.GetXMax() - rec->source.grid.GetXMin();
  const double h = rec->source.grid.GetYMax() - rec->source.grid.GetYMin();

  AfxEnsureWindowSystem();
  CPlotView view;
  doc->AddView(&view);
  view.m_showFlags = 0;
  ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400), nullptr, 0));
  view.OnSize(0, 600, 400);
  layer->ComputeBounds(false, false, false, false);
  const RECT e = layer->GetExtent();
  ASSERT_TRUE(view.ZoomToRect(e.left, e.top, e.right, e.bottom, false, false, nullptr, nullptr));
  GPOINT size{w, h};
  view.LogicalToDeviceSizeD(&size, 1);
  const int expected = static_cast<int>(std::ceil(std::max(std::fabs(size.x), std::fabs(size.y))));
  EXPECT_GT(expected, 2);
  EXPECT_LE(expected, 600);
  EXPECT_EQ(GradientPictureSide(layer, w, h, 1024), expected);
  ASSERT_TRUE(BuildGradientMap(rec, layer, false));
  EXPECT_EQ(std::max(rec->picture->width, rec->picture->height), expected);
  // Zoomed far in, the picture stops at 4096 pixels a side.
  const LONG cx = (e.left + e.right) / 2, cy = (e.top + e.bottom) / 2;
  view.ZoomToRect(cx - 100, cy - 100, cx + 100, cy + 100, false, false, nullptr, nullptr);
  EXPECT_EQ(GradientPictureSide(layer, w, h, 1024), 4096);
  doc->RemoveView(&view);
  view.DestroyWindow();
  EXPECT_EQ(GradientPictureSide(layer, w, h, 777), 777);
}
