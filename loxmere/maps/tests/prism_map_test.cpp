// The prism map on a layer whose values come from a value source of the
// test: heights, the picture checked on its pixels and against a
// projection of the prisms worked out here from the view's formulas, the
// picture cache, printing, picture bounds, undo and two drawing threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "base/Undo.h"
#include "core/Globals.h"
#include "core/ProgramContext.h"
#include "document/LayerDraw.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PrismClasses.h"
#include "maps/PrismMap.h"
#include "maps/PrismView.h"
#include "maps/tests/map_test_support.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "view/DrawingContexts.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr double kPi = 3.14159265358979323846;

// A white picture of the logical square -50000..50000: 250 units a pixel
// at the default size.
struct Picture {
  explicit Picture(int pixels = 400, int kind = 0) : dc(pixels, pixels, 32), kind(kind)
  {
    // White stands for the page, so a pixel that is still white after drawing was not covered by a
    // prism.
    dc.FillDib(kWhite);
    // The mode precedes the extents because GDI takes window and viewport extents into account
    // only in the scalable modes.
    dc.SetMapMode(IMA_MM_ANISOTROPIC);
    dc.SetWindowOrg(-50000, -50000);
    dc.SetWindowExt(100000, 100000);
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(pixels, pixels);
  }
  COLORREF At(int x, int y) const { return dc.GetDibPixel(x, y); }
  // The pixel of a page point.
  COLORREF AtPage(double x, double y) const
  {
    // At 400 pixels k is 0.004, so page point (-30000, 0) falls on pixel (80, 200). Points must
    // lie below 50000, since 50000 itself would give pixel 400, one past the edge.
    const double k = dc.GetWidth() / 100000.0;
    return At(static_cast<int>((x + 50000) * k), static_cast<int>((y + 50000) * k));
  }
  CDibGDC dc;
  int kind;
};

// A bitmap context that says it is a printer.
class PrinterDib : public CDibGDC {
 public:
  // Uses the same mapping and white ground as a 400 pixel Picture, so that a print and a screen
  // drawing can be compared pixel by pixel.
  PrinterDib() : CDibGDC(400, 400, 32)
  {
    FillDib(kWhite);
    SetMapMode(IMA_MM_ANISOTROPIC);
    SetWindowOrg(-50000, -50000);
    SetWindowExt(100000, 100000);
    SetViewportOrg(0, 0);
    SetViewportExt(400, 400);
  }
  // This answer alone sets the context apart from a screen bitmap and makes the drawing code take
  // its printing path.
  int GetGDCType() const override { return GDC_PRINTER; }
};

class PrismMapTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    // The base fixture goes first because the document used below comes from it.
    DocFixture::SetUp();
    // The scope gets a pointer to values, so later changes to the map reach the value source
    // without a new scope.
    scope = std::make_unique<maptest::ValuesScope>(&values);
    RegisterPrismMap();
    g_nonInteractive = 1;
    savedLpi = g_logPerInch;
    // With 100000 units to the inch a thousandth of an inch is 100 units, which turns a zMin of 50
    // into a height of 5000.
    g_logPerInch = 100000;
    layer = doc->GetActiveLayer();
    // Three squares of 20 000 units: red, green, blue fills.
    const COLORREF colors[3] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
      // The squares start at x = -40000, -12000 and 16000 with gaps of 8000 between them, and are
      // centred on y = 0. Their centres are x = -30000, -2000 and 26000, the points the pixel
      // tests read.
      squares.push_back(lxtest::AddFilledSquare(layer, -40000 + i * 28000, -10000, 20000, colors[i]));
      // The values are 10, 20 and 30 from left to right, so the blue square is the tallest.
      values[squares.back()] = 10.0 * (i + 1);
    }
  }
  void TearDown() override
  {
    g_logPerInch = savedLpi;
    // The value source is withdrawn while the document still exists, before the base fixture takes
    // it down.
    scope.reset();
    DocFixture::TearDown();
  }
  // A top view without perspective or lighting, object colours.
  PrismMapData* NewRecord()
  {
    auto* rec = new PrismMapData;
    rec->variable.column = 1;
    rec->zMin = 50;
    rec->zMax = 200;
    rec->rotation = 0;
    rec->tilt = 90;
    rec->distance = 100;
    rec->percent = 100;
    // Method 1 takes each object's own fill, 0 the colour classes and 2 the colours interpolated
    // between heightColors.
    rec->colorMethod = 1;
    rec->heightColors.SetTwoColors(kBlue, kRed);
    return rec;
  }
  // Rebuilding works out the value limits, the heights and the scene bounds in the record before
  // the layer receives it. The returned pointer is good only until Change or another command
  // replaces the record.
  PrismMapData* Install(PrismMapData* rec)
  {
    EXPECT_TRUE(RebuildPrismMap(layer, rec, true, false));
    InstallLayerRecord(layer, rec, MAP_PRISM);
    return rec;
  }
  // Returned as const because an installed record may be in use by a drawing; edits go through
  // Change.
  const PrismMapData* Record() const
  {
    return static_cast<const PrismMapData*>(GetLayerRecordOfType(layer, MAPTYPE_PRISM));
  }
  // Replaces the layer's record by a copy changed by f.
  template <class F>
  void Change(F f)
  {
    // The edit is made on a private copy, and the layer sees it only when it is complete. This is
    // what lets the thread test change records while others draw.
    auto* copy = new PrismMapData;
    copy->CopyFrom(*Record());
    f(*copy);
    // Heights follow f because f may change zMin or zMax, on which they depend.
    ComputePrismHeights(layer, copy, false, 0);
    InstallLayerRecord(layer, copy, MAP_PRISM);
  }
  bool Draw(CProgressGDC& dc)
  {
    // The update area is the whole logical space, so nothing is left out of the drawing by
    // clipping.
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    return doc->Draw(&dc, &all, false);
  }
  std::unique_ptr<Picture> Draw(int pixels = 400)
  {
    // Each call starts from a new white picture, so its pixels come from this draw alone; the
    // cached prism picture belongs to the layer and outlives it.
    auto p = std::make_unique<Picture>(pixels);
    EXPECT_TRUE(Draw(p->dc));
    return p;
  }

  // An object that is missing from this map has no data. The map is declared before scope, which
  // points to it, and is therefore destroyed after it.
  std::map<DisplayObject*, double> values;
  std::unique_ptr<maptest::ValuesScope> scope;
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

// ---- Heights ------------------------------------------------------------------

TEST(PrismHeights, ValuesScaleBetweenTheShortestAndTallest)
{
  struct Case {
    const char* what;
    double lo, hi, v;
    WORD options, flags;
    bool has;
    int height;
  };
  // Heights run from 100 to 500. The middle case gives 100 + (20 - 10) / (30 - 10) * 400 = 300.
  // With the minimum height at data value 0 the lower limit drops out: 50 of 100 gives 100 + 0.5 *
  // 400 = 300, where limits of 10 and 100 would give about 278.
  const Case cases[] = {
      {"lowest", 10, 30, 10, 0, 0, true, 100},
      {"highest", 10, 30, 30, 0, 0, true, 500},
      {"middle", 10, 30, 20, 0, 0, true, 300},
      {"equal limits give the shortest", 7, 7, 7, 0, 0, true, 100},
      {"outside the user limits: no prism", 10, 30, 31, VAR_USER_LIMITS, 0, false, 0},
      {"on the user limit", 10, 30, 30, VAR_USER_LIMITS, 0, true, 500},
      {"absolute value", 10, 30, -20, VAR_ABSOLUTE, 0, true, 300},
      {"minimum height at data value 0", 10, 100, 50, VAR_ABSOLUTE, PRISM_MIN_HEIGHT_IS_ZERO, true, 300},
      {"negative with the minimum at 0", 10, 100, -100, VAR_ABSOLUTE, PRISM_MIN_HEIGHT_IS_ZERO, true, 500},
  };
  for (const Case& c : cases) {
    PrismMapData rec;
    rec.variable.userMin = c.lo;
    rec.variable.userMax = c.hi;
    rec.variable.options = c.options;
    rec.flags = c.flags;
    int h = -1;
    EXPECT_EQ(PrismHeightOfValue(rec, c.v, 100, 500, &h), c.has) << c.what;
    // Without a prism the height has no meaning, so it is not compared.
    if (c.has) {
      EXPECT_EQ(h, c.height) << c.what;
    }
  }
}

TEST_F(PrismMapTest, HeightsGoIntoTheObjectsAndAnObjectWithoutDataHasNone)
{
  // The value must go before Install, which reads the values and stores the heights.
  values.erase(squares[1]);
  PrismMapData* rec = Install(NewRecord());
  EXPECT_EQ(rec->variable.userMin, 10);
  EXPECT_EQ(rec->variable.userMax, 30);
  EXPECT_EQ(squares[0]->GetValue(), 5000);   // 50 thousandths of an inch
  EXPECT_EQ(squares[2]->GetValue(), 20000);  // 200 thousandths
  // DBL_MAX in the object's value marks a missing height; 0 would not be told apart from a real
  // one.
  EXPECT_EQ(squares[1]->GetValue(), DBL_MAX);
  EXPECT_EQ(rec->viewValue1, 3);  // every boundary object counts
  // The bounds are widened by a screen pixel.
  EXPECT_LT(rec->viewRect.left, -40000);
  EXPECT_GT(rec->viewRect.right, 16000 + 20000 - 1);
  // viewValue4 is the height of the scene box and must reach the tallest prism, or its top would
  // stick out of the view.
  EXPECT_GE(rec->viewValue4, 20000);
}

TEST_F(PrismMapTest, NoDataResetsTheLayerWith5098)
{
  values.clear();
  auto* rec = NewRecord();
  EXPECT_FALSE(RebuildPrismMap(layer, rec, true, false));
  // A failed rebuild leaves the record with its caller, and it was never installed, so it is
  // deleted here.
  delete rec;
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  ASSERT_FALSE(ui.dialogs.empty());
  // Column index 1 appears as B in the message, since columns count from 0.
  EXPECT_EQ(ui.dialogs.back().text, "There is no valid numeric data (within limits) in column B, or PID is invalid");
}

// ---- The picture --------------------------------------------------------------

TEST_F(PrismMapTest, ATopViewShowsEachTopInItsColourAndThePageAround)
{
  Install(NewRecord());
  auto p = Draw();
  EXPECT_EQ(p->AtPage(-30000, 0), kRed);
  EXPECT_EQ(p->AtPage(-2000, 0), kGreen);
  EXPECT_EQ(p->AtPage(26000, 0), kBlue);
  // Between the prisms and far from them the page shows through.
  EXPECT_EQ(p->AtPage(-14000, 0), kWhite);
  EXPECT_EQ(p->AtPage(0, -40000), kWhite);
  EXPECT_EQ(p->AtPage(0, 40000), kWhite);
  PrismPictureInfo info;
  // The picture information exists only once a draw has rendered the layer.
  ASSERT_TRUE(GetPrismPictureInfo(layer, &info));
  // The mask marks the pixels covered by prisms; the white gaps tested above depend on it.
  EXPECT_TRUE(info.hasMask);
  EXPECT_GT(info.width, 100);
}

// The prisms' outlines projected with the view worked out from its
// formulas (no OpenGL, no matrix class): x right, y up in window pixels.
struct Reference {
  GRECT box;
  int height;
  double rotation, tilt, eye;
  int percent;
  bool perspective;
  int viewport[4];

  // Moves the centre of the scene box to the origin, turns the point by rotation and then tilt,
  // pushes it away from the eye, projects it and maps the range -1 to 1 onto the viewport.
  void Project(double x, double y, double z, double* wx, double* wy) const
  {
    // r is half the diagonal of the box, the radius of a sphere that holds the whole scene
    // whatever the rotation and tilt.
    const double r = 0.5 * std::sqrt(std::pow(box.right - box.left, 2) + std::pow(box.bottom - box.top, 2) +
                                     static_cast<double>(height) * height);
    // The lower bound keeps the eye off the sphere: a distance of 0 counts as 5.
    const double e = std::max(eye, 5.0);
    // d is the gap between the eye and the sphere. An eye value of 20 gives 0.4 * r and 100 gives
    // 10 * r, so perspective weakens quickly as the value grows.
    const double d = r * e * e * 0.001 + 0.0005;
    const double s = percent / 100.0;
    // y changes sign because page y grows downward and window y upward. The percentage scales x
    // and y but not z, so it shrinks the footprint and leaves the heights.
    double x1 = s * (x - (box.left + box.right) / 2), y1 = -s * (y - (box.top + box.bottom) / 2), z1 = z - height / 2.0;
    const double a = rotation * kPi / 180, b = (tilt - 90) * kPi / 180;
    const double x2 = x1 * std::cos(a) - y1 * std::sin(a), y2 = x1 * std::sin(a) + y1 * std::cos(a);
    // After the shift by r + d the scene lies at negative z3, so -z3 is the depth in front of the
    // eye and stays positive.
    const double y3 = y2 * std::cos(b) - z1 * std::sin(b), z3 = y2 * std::sin(b) + z1 * std::cos(b) - (r + d);
    double nx, ny;
    if (perspective) {
      // w is the half width of the near plane at distance d for a cone that just touches the
      // sphere: the tangent of its half angle is r / sqrt(2rd + d * d).
      const double w = r * d / std::sqrt(2 * r * d + d * d);
      nx = (d / w) * x2 / -z3;
      ny = (d / w) * y3 / -z3;
    } else {
      // Without perspective the depth drops out, and the sphere's radius alone maps to 1.
      nx = x2 / r;
      ny = y3 / r;
    }
    *wx = viewport[0] + (nx + 1) / 2 * viewport[2];
    *wy = viewport[1] + (ny + 1) / 2 * viewport[3];
  }
};

using Poly = std::vector<std::pair<double, double>>;

// Counts the edges crossed by a ray to the right of the point; an odd number means inside. The
// last vertex is joined to the first, so the ring need not repeat its start.
bool Inside(const Poly& p, double x, double y)
{
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const auto [xi, yi] = p[i];
    const auto [xj, yj] = p[j];
    // The first test passes only edges whose ends lie on different sides of y, so yj - yi is never
    // zero in the division.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Finds the nearest point on each edge by projecting onto its line and clamping to its ends. len
// is the squared length; an edge of no length is treated as a point, and an empty ring gives
// 1e300.
double DistanceToEdges(const Poly& p, double x, double y)
{
  double best = 1e300;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const double ax = p[j].first, ay = p[j].second, bx = p[i].first, by = p[i].second;
    const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
    double t = len > 0 ? ((x - ax) * dx + (y - ay) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
  }
  return best;
}

TEST_F(PrismMapTest, TheCoverageMaskIsTheUnionOfTheProjectedTopsAndWalls)
{
  PrismMapData* rec = NewRecord();
  rec->rotation = 30;
  rec->tilt = 45;
  rec->distance = 20;
  rec->percent = 75;
  rec->flags = PRISM_PERSPECTIVE;
  rec->materialFlags = 0x1;  // lighting
  rec->horzLight = -45;
  rec->vertLight = 65;
  Install(rec);
  auto p = Draw();
  PrismPictureInfo info;
  ASSERT_TRUE(GetPrismPictureInfo(layer, &info));
  std::vector<BYTE> image, mask;
  ASSERT_TRUE(CopyPrismPicture(layer, &image, &mask));
  ASSERT_FALSE(mask.empty());
  // The box and height are read from the installed record, since Install worked them out; the
  // angles and distance repeat the settings above.
  const PrismMapData* r = Record();
  Reference ref{{static_cast<double>(r->viewRect.left), static_cast<double>(r->viewRect.top),
                 static_cast<double>(r->viewRect.right), static_cast<double>(r->viewRect.bottom)},
                r->viewValue4, 30, 45, 20, 75, true, {}};
  // The viewport comes from the rendered picture, so the reference lands on the same pixels.
  std::copy(info.viewport, info.viewport + 4, ref.viewport);
  std::vector<Poly> polys;
  for (DL_Area* sq : squares) {
    const double h = sq->GetValue();
    GPOINT* v = nullptr;
    const int n = sq->GetVertices(&v);
    Poly top;
    // The last vertex repeats the first, so the top stops at n - 1, while the walls below need the
    // pair that closes the ring.
    for (int i = 0; i < n - 1; ++i) {
      double wx, wy;
      ref.Project(v[i].x, v[i].y, h, &wx, &wy);
      top.push_back({wx, wy});
    }
    polys.push_back(top);
    for (int i = 1; i < n; ++i) {
      Poly wall;
      double wx, wy;
      // The corners go along the top edge and back along the foot; another order would cross the
      // quadrilateral over itself and spoil the inside test.
      for (auto [k, z] : {std::pair{i - 1, h}, {i, h}, {i, 0.0}, {i - 1, 0.0}}) {
        ref.Project(v[k].x, v[k].y, z, &wx, &wy);
        wall.push_back({wx, wy});
      }
      polys.push_back(wall);
    }
  }
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(mask.data());
  // The mask is a one-bit DIB: the bits follow the header and a palette of two colours.
  const BYTE* bits = mask.data() + header->biSize + 2 * sizeof(RGBQUAD);
  // Rows are padded to whole 32-bit words: a width of 100 takes 16 bytes, not 13.
  const int stride = ((info.width + 31) / 32) * 4;
  int checked = 0, covered = 0, wrong = 0;
  for (int y = 0; y < info.height; ++y)
    for (int x = 0; x < info.width; ++x) {
      // The pixel is tested at its centre. Row y of the mask is compared with window y, both
      // counted from the bottom.
      const double cx = x + 0.5, cy = y + 0.5;
      bool in = false;
      double nearest = 1e300;
      for (const Poly& poly : polys) {
        in = in || Inside(poly, cx, cy);
        nearest = std::min(nearest, DistanceToEdges(poly, cx, cy));
      }
      // Rasterising may decide edge pixels either way, so they are left out; this includes edges
      // inside the covered area.
      if (nearest <= 1.0) continue;  // within a pixel of an edge
      // The leftmost pixel is the highest bit: x = 10 is byte 1 with mask 0x20.
      const bool set = (bits[y * stride + (x >> 3)] & (0x80 >> (x & 7))) != 0;
      ++checked;
      covered += in;
      wrong += set != in;
    }
  EXPECT_EQ(wrong, 0);
  // These two counts keep the test from passing on an empty picture or a full one: both covered
  // and uncovered pixels must be plentiful.
  EXPECT_GT(covered, 1000);
  EXPECT_GT(checked, covered + 1000);
}

TEST_F(PrismMapTest, ASecondDrawWithNothingChangedDoesNotRender)
{
  Install(NewRecord());
  Draw();
  // The counter also holds renders from before this point, so the test compares with this value
  // and not with fixed numbers.
  const auto after1 = GetPrismRenderCount();
  Draw();
  EXPECT_EQ(GetPrismRenderCount(), after1);
  Change([](PrismMapData& r) { r.zMax = 300; });  // heights
  Draw();
  EXPECT_EQ(GetPrismRenderCount(), after1 + 1);
  Change([](PrismMapData& r) { r.rotation = 45; });  // the view
  Draw();
  EXPECT_EQ(GetPrismRenderCount(), after1 + 2);
  Draw(600);  // the pixel size
  EXPECT_EQ(GetPrismRenderCount(), after1 + 3);
  // A mark forces a render even though the record and the pixel size are unchanged.
  MarkPrismForRender(layer);
  Draw(600);
  EXPECT_EQ(GetPrismRenderCount(), after1 + 4);
  // the scene box worked out from the outlines after the change is kept
  Draw(600);
  EXPECT_EQ(GetPrismRenderCount(), after1 + 4);
  // A picture cached at 600 pixels cannot serve 400, so this renders although the scene itself is
  // the same.
  Draw(400);  // and serves another pixel size
  EXPECT_EQ(GetPrismRenderCount(), after1 + 5);
  Change([](PrismMapData& r) { r.zMax = 250; });  // a new record after the change
  Draw(400);
  EXPECT_EQ(GetPrismRenderCount(), after1 + 6);
}

TEST_F(PrismMapTest, PrintingBlitsTheCachedPictureAndNeverRenders)
{
  Install(NewRecord());
  {
    PrinterDib never;
    EXPECT_TRUE(Draw(never));
    // Pixel (80, 200) is the middle of the red square, so white there shows that no prism was
    // printed.
    EXPECT_EQ(never.GetDibPixel(80, 200), kWhite);  // a layer never drawn on screen prints no prisms
  }
  auto screen = Draw();
  // Taken after the screen draw, so any later increase would come from the printer.
  const auto count = GetPrismRenderCount();
  Change([](PrismMapData& r) { r.rotation = 10; });  // stale, but printing keeps what was drawn
  PrinterDib printer;
  EXPECT_TRUE(Draw(printer));
  EXPECT_EQ(GetPrismRenderCount(), count);
  // Every seventh pixel in both directions is enough to show a shift, a new rotation or a missing
  // mask.
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 400; x += 7) ASSERT_EQ(printer.GetDibPixel(x, y), screen->At(x, y)) << x << "," << y;
}

TEST_F(PrismMapTest, ObjectsTakeTheirPictureBoundsAndGetThemBackWithTheHeights)
{
  values.erase(squares[1]);  // flat at height 0
  PrismMapData* rec = NewRecord();
  // A slanted view is needed: from straight above, the projected bounds would hardly differ from
  // the object's own.
  rec->tilt = 30;
  rec->rotation = 20;
  Install(rec);
  // Bounds and centroid are copied by value before the draw, because drawing replaces both in the
  // object itself.
  const RECT own = squares[1]->m_bounds;
  const GPOINT ownCentre = *squares[1]->CentroidRef();
  Draw();
  const RECT seen = squares[1]->m_bounds;
  EXPECT_FALSE(lxtest::SameRect(seen, own));
  EXPECT_LT(seen.left, seen.right);
  EXPECT_LT(seen.top, seen.bottom);
  EXPECT_NE(squares[1]->CentroidRef()->y, ownCentre.y);
  // Drawn again: the centroid is projected from the object's own point, not
  // from the projected one.
  const GPOINT first = *squares[1]->CentroidRef();
  MarkPrismForRender(layer);
  // An unchanged copy still runs ComputePrismHeights, which gives the object its own bounds back
  // before the next draw projects them again.
  Change([](PrismMapData&) {});
  Draw();
  EXPECT_NEAR(squares[1]->CentroidRef()->x, first.x, 1e-6);
  EXPECT_NEAR(squares[1]->CentroidRef()->y, first.y, 1e-6);
  // The comparison below is exact, so the original bounds have to be kept and put back; projecting
  // backwards would leave rounding errors.
  ComputePrismHeights(layer, const_cast<PrismMapData*>(Record()), false, 0);
  EXPECT_TRUE(lxtest::SameRect(squares[1]->m_bounds, own));
  EXPECT_EQ(squares[1]->CentroidRef()->x, ownCentre.x);
  EXPECT_EQ(squares[1]->CentroidRef()->y, ownCentre.y);
}

TEST_F(PrismMapTest, ATinyPictureDrawsWithoutFault)
{
  Install(NewRecord());
  // Two pixels make each one 50000 units wide, more than twice the side of a square.
  Picture p(2);
  EXPECT_TRUE(Draw(p.dc));
  PrismPictureInfo info;
  // At this size there may be no picture at all, which is accepted; if there is one, it must not
  // be empty.
  if (GetPrismPictureInfo(layer, &info)) {
    EXPECT_GE(info.width, 1);
    EXPECT_GE(info.height, 1);
  }
}

TEST_F(PrismMapTest, SmallRingsWithADuplicateVertexStillGetTheirTop)
{
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, kRed, 5, 0);
  InitFillBundle(&fill, kRed, kWhite, 2, -2, 1.0, 2);
  // A triangle whose second vertex is repeated.
  std::vector<GPOINT> ring = {{-20000, 20000}, {0, 40000}, {0, 40000}, {20000, 20000}, {-20000, 20000}};
  DL_Area* tri = CreateAreaFromArrays(layer->GetDisplayList(), ring, {5}, &line, &fill, 1);
  // The value is set before Install so that the triangle gets a height with the squares.
  values[tri] = 20;
  Install(NewRecord());
  auto p = Draw();
  // At y = 26000 the triangle reaches 14000 units to either side of x = 0, so the point is well
  // inside its top.
  EXPECT_EQ(p->AtPage(0, 26000), kRed);
  for (const auto& d : ui.dialogs) EXPECT_EQ(d.text.find("Tessellation error"), std::string::npos) << d.text;
}

TEST_F(PrismMapTest, APyramidsLastBandMeetsTheApex)
{
  PrismMapData* rec = NewRecord();
  rec->flags = PRISM_PYRAMIDS;
  rec->colorMethod = 2;  // interpolated: blue at the foot, red at the top
  Install(rec);
  auto p = Draw();
  // The tallest square (blue fill, 200 thousandths): red at its apex, blue
  // toward its foot.
  const COLORREF apex = p->AtPage(26000, 0);
  // The colour rises in bands, so the apex is only required to be near red. The square's own fill
  // is blue, so red can come only from the height colours.
  EXPECT_GT(GetRValue(apex), 200);
  EXPECT_LT(GetBValue(apex), 60);
  // x = 17000 is 1000 units in from the left edge and 9000 short of the apex, a tenth of the way
  // up, where blue still prevails.
  const COLORREF foot = p->AtPage(17000, 0);
  EXPECT_GT(GetBValue(foot), GetRValue(foot));
}

TEST_F(PrismMapTest, ColourClassesColourTheTopsAndOthersTakeTheOtherColour)
{
  PrismMapData* rec = NewRecord();
  rec->colorMethod = 0;
  rec->undefinedColor = RGB(128, 128, 128);
  rec->colorClasses.colorColumn = 1;
  rec->colorClasses.classMethod = 2;
  rec->colorClasses.classColors.SetTwoColors(kGreen, kBlue);
  // This sizes the table to two classes; the assignments below then replace their limits, names
  // and colours.
  InitPrismClasses(&rec->colorClasses, 2, true);
  // The fifth member holds the class colour.
  rec->colorClasses.classes[0] = ValueClass{0, 20, 0, 0, static_cast<int>(RGB(255, 200, 0)), "low"};
  rec->colorClasses.classes[1] = ValueClass{20, 25, 0, 0, static_cast<int>(RGB(200, 0, 200)), "high"};
  Install(rec);
  auto p = Draw();
  EXPECT_EQ(p->AtPage(-30000, 0), RGB(255, 200, 0));   // 10
  EXPECT_EQ(p->AtPage(-2000, 0), RGB(200, 0, 200));    // 20 goes to the upper class
  EXPECT_EQ(p->AtPage(26000, 0), RGB(128, 128, 128));  // 30 is in no class
  // The value 30 lies above the last maximum, 25, and one value outside the classes is enough for
  // false.
  EXPECT_FALSE(AllPrismValuesInClasses(layer, *Record()));
}

TEST_F(PrismMapTest, UndoGivesTheBaseMapBack)
{
  // Installing between BeginUndo and EndUndo makes the change one transaction, which a single undo
  // takes back.
  BeginUndo(7328);
  Install(NewRecord());
  EndUndo(true);
  auto p = Draw();
  EXPECT_EQ(p->AtPage(26000, 0), kBlue);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  // Undo must also clear the heights stored in the objects, not just the layer's map type.
  EXPECT_EQ(squares[2]->GetValue(), DBL_MAX);
}

TEST_F(PrismMapTest, TheThematicExtentIsThePicture)
{
  Install(NewRecord());
  RECT r;
  ASSERT_TRUE(GetPrismThematicExtent(layer, &r));
  // Before the first draw there is no picture, so the extent falls back to the scene bounds in the
  // record.
  EXPECT_TRUE(lxtest::SameRect(r, Record()->viewRect));
  Draw();
  PrismPictureInfo info;
  ASSERT_TRUE(GetPrismPictureInfo(layer, &info));
  ASSERT_TRUE(GetPrismThematicExtent(layer, &r));
  // After a draw the extent follows the picture's frame, rounded down on the left so that no part
  // is cut off.
  EXPECT_EQ(r.left, static_cast<LONG>(std::floor(info.imageRect.left)));
}

TEST_F(PrismMapTest, KeepingThePrismsTurnsThePictureIntoABitmapUnderTheOutlines)
{
  PrismMapData* rec = NewRecord();
  rec->tilt = 45;
  rec->rotation = 20;
  // Equal limits give every prism the same height, 100 thousandths or 10000 units, which is the z
  // projected below.
  rec->zMin = rec->zMax = 100;
  rec->flags = PRISM_KEEP | PRISM_BEHIND_BASEMAP;
  Install(rec);
  // The picture must have been rendered already, since it is what becomes the bitmap.
  auto drawn = Draw();
  PrismPictureInfo info;
  ASSERT_TRUE(GetPrismPictureInfo(layer, &info));
  GPOINT* v = nullptr;
  squares[0]->GetVertices(&v);
  // The corner is copied because the conversion moves the vertices that v points to.
  const GPOINT own = v[0];
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BASE, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  CDisplayList* list = layer->GetDisplayList();
  auto* bitmap = dynamic_cast<DL_Bitmap*>(list->GetObjectAt(list->GetHeadPosition()));
  ASSERT_NE(bitmap, nullptr);  // first: behind the outlines
  EXPECT_TRUE(bitmap->m_frame == info.imageRect);
  EXPECT_NE(bitmap->m_pMask, nullptr);
  // The outline moved to where its top is seen: the projection of the
  // corner at the prism's height, half a pixel back.
  double wx, wy;
  ASSERT_TRUE(ProjectPrismPoint(info, own.x, own.y, 10000, &wx, &wy));
  // Pixel centres lie at half coordinates in the window, so 0.5 is taken off to get image
  // coordinates.
  const GPOINT expected = PrismImagePointToPage(info, wx - 0.5, wy - 0.5);
  squares[0]->GetVertices(&v);
  EXPECT_NEAR(v[0].x, expected.x, 1e-6);
  EXPECT_NEAR(v[0].y, expected.y, 1e-6);
  // Shows that the corner really moved; with a shift near zero the two comparisons above would
  // prove little.
  EXPECT_GT(std::hypot(v[0].x - own.x, v[0].y - own.y), 1000);
  // One undo must restore the map type, remove the bitmap and put the corner back exactly.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_PRISM);
  EXPECT_EQ(dynamic_cast<DL_Bitmap*>(list->GetObjectAt(list->GetHeadPosition())), nullptr);
  squares[0]->GetVertices(&v);
  EXPECT_EQ(v[0].x, own.x);
  EXPECT_EQ(v[0].y, own.y);
}

TEST_F(PrismMapTest, WithoutKeepingThePrismsTheBaseMapHasNoBitmap)
{
  Install(NewRecord());
  Draw();
  const int before = layer->GetDisplayList()->GetCount();
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BASE, false, ""));
  // The count of objects stays the same because PRISM_KEEP is not set, even though a picture had
  // been drawn.
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), before);
}

TEST_F(PrismMapTest, WithoutTransparentBlitsThePictureIsOpaque)
{
  // The setting must be written before the draw, as it decides whether the render makes a mask.
  g_app.WriteVersionedProfileInt("Settings", "TransBlt", 0);
  Install(NewRecord());
  auto p = Draw();
  PrismPictureInfo info;
  ASSERT_TRUE(GetPrismPictureInfo(layer, &info));
  EXPECT_FALSE(info.hasMask);
  g_app.WriteVersionedProfileInt("Settings", "TransBlt", 1);
  // The prisms still show; the picture is blitted whole.
  EXPECT_EQ(p->AtPage(26000, 0), kBlue);
  // The picture without a mask is still cached; the mark makes the next draw render it again under
  // the restored setting.
  MarkPrismForRender(layer);
  Change([](PrismMapData&) {});
  Draw();
  ASSERT_TRUE(GetPrismPictureInfo(layer, &info));
  EXPECT_TRUE(info.hasMask);
}

// Two drawing threads render and blit the same layer while the interface
// thread keeps replacing its record.
TEST_F(PrismMapTest, TwoDrawingThreadsAndTheInterfaceThreadShareTheLayer)
{
  Install(NewRecord());
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  // Each thread draws into pictures of its own; only the layer is shared. The sizes of 200 and 300
  // differ, so the threads keep asking for different renders.
  auto drawer = [&](int pixels) {
    while (!stop) {
      Picture p(pixels);
      RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
      DrawLayer(layer, &p.dc, &all, false, nullptr);
      ++draws;
    }
  };
  std::thread a(drawer, 200), b(drawer, 300);
  for (int i = 0; i < 30; ++i) {
    // Steps of 12 degrees run from 0 to 348, so each new record has a different view and outdates
    // the picture.
    Change([i](PrismMapData& r) { r.rotation = static_cast<WORD>(i * 12); });
    ApplyPrismPictureBounds(layer);
    if (i % 5 == 0) MarkPrismForRender(layer);
  }
  while (draws < 6) std::this_thread::yield();
  // Set only after six draws, so the test cannot end before the threads have done real work.
  stop = true;
  // Both threads use stop and draws by reference, so they must be joined before these leave scope.
  a.join();
  b.join();
  EXPECT_GE(draws.load(), 6);
}

}  // namespace
