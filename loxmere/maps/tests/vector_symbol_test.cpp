// The arrow symbols of vector maps: scaling of magnitudes into lengths,
// the outlines of the ten styles against vertices worked out by hand, the
// three origins, the circle of styles 6-9 and the pieces a picture draws.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Globals.h"
#include "document/tests/doc_draw_test_support.h"
#include "maps/VectorSymbol.h"
#include "testsupport/MessageFixture.h"

namespace {

class VectorSymbolTest : public lxtest::MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    saved = g_logPerInch;
    g_logPerInch = 1000;  // one unit a thousandth of an inch
  }
  void TearDown() override
  {
    g_logPerInch = saved;
    MessageFixture::TearDown();
  }
  int saved = 0;
};

TEST_F(VectorSymbolTest, MagnitudesBecomeLengthsByTheScalingMethod)
{
  struct Case {
    const char* what;
    double v, m0, m1, l0, l1;
    int method;
    double expected;
  };
  const Case cases[] = {
      {"linear lowest", 2, 2, 10, 100, 500, VECSCALE_LINEAR, 100},
      {"linear highest", 10, 2, 10, 100, 500, VECSCALE_LINEAR, 500},
      {"linear middle", 6, 2, 10, 100, 500, VECSCALE_LINEAR, 300},
      {"equal limits give the minimum", 7, 5, 5, 100, 500, VECSCALE_LINEAR, 100},
      {"square root from 0", 2.5, 0, 10, 0, 400, VECSCALE_SQUARE_ROOT, 400 * std::sqrt(0.25)},
      {"square root lowest", 3, 3, 10, 50, 400, VECSCALE_SQUARE_ROOT, 50},
      {"logarithmic lowest", 1, 1, 9, 100, 800, VECSCALE_LOGARITHMIC, 100},
      {"logarithmic highest", 9, 1, 9, 100, 800, VECSCALE_LOGARITHMIC, 800},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ScaleVectorMagnitude(c.v, c.m0, c.m1, c.l0, c.l1, c.method), c.expected, 1e-6) << c.what;
  EXPECT_TRUE(ui.dialogs.empty());
  // Bad arguments are an internal error.
  EXPECT_LT(ScaleVectorMagnitude(-1, 0, 1, 0, 1, VECSCALE_LINEAR), 0);
  EXPECT_LT(ScaleVectorMagnitude(1, 0, 1, 0, 1, 7), 0);
  EXPECT_EQ(ui.dialogs.size(), 2u);
}

TEST_F(VectorSymbolTest, LogarithmicLengthsAreDistinctAtPageResolution)
{
  g_logPerInch = 1000000;
  // 0.1 to 0.5 inch over magnitudes 0..100: ten to the power of the length
  // in inches is linear in the magnitude.
  double previous = -1;
  for (double v = 0; v <= 100; v += 10) {
    const double l = ScaleVectorMagnitude(v, 0, 100, 100000, 500000, VECSCALE_LOGARITHMIC);
    EXPECT_GT(l, previous) << v;
    const double p0 = std::pow(10.0, 0.1), p1 = std::pow(10.0, 0.5);
    EXPECT_NEAR(l, 1e6 * std::log10(p0 + (p1 - p0) * v / 100), 1e-3) << v;
    previous = l;
  }
}

// The scale of every test below: shaft 100, head 20, width 40 (equal limits
// give the minimum lengths for every magnitude).
VectorSymbolScale Fixed()
{
  return MakeVectorSymbolScale(VECSCALE_LINEAR, 1, 1, 100, 100, 20, 20, 40, 40);
}

TEST_F(VectorSymbolTest, OutlinesOfTheStylesAlongX)
{
  struct Case {
    int style;
    std::vector<GPOINT> points;  // anchor (0, 0), direction +x, origin tail
  };
  // Along x, across is +y (x turned by +90 degrees): width 40 gives +-20 at
  // 50 %, +-6 at 15 %.
  const Case cases[] = {
      {0, {{0, 0}, {100, 0}, {80, 20}, {80, -20}}},
      {1, {{0, 0}, {100, 0}, {80, 20}}},
      {2, {{0, 0}, {100, 0}, {80, 20}, {80, -20}}},
      {3, {{0, 6}, {0, -6}, {80, -6}, {80, -20}, {100, 0}, {80, 20}, {80, 6}}},
      {4, {{0, 0}, {80, -6}, {80, -20}, {100, 0}, {80, 20}, {80, 6}}},
      {5, {{0, -20}, {100, 0}, {0, 20}}},
  };
  for (const Case& c : cases) {
    VectorSymbolOutline o;
    ASSERT_TRUE(ComputeVectorSymbolOutline(GPOINT{0, 0}, 3, 0, c.style, VECORG_TAIL, Fixed(), &o)) << c.style;
    ASSERT_EQ(o.points.size(), c.points.size()) << c.style;
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_NEAR(o.points[i].x, c.points[i].x, 1e-9) << c.style << " " << i;
      EXPECT_NEAR(o.points[i].y, c.points[i].y, 1e-9) << c.style << " " << i;
    }
    EXPECT_FALSE(o.circle);
  }
}

TEST_F(VectorSymbolTest, OriginsPutTheTailTheMiddleOrTheTipOnTheAnchor)
{
  // Direction (0, 1): across is (-1, 0).
  struct Case {
    int origin;
    GPOINT tail, tip;
  };
  const Case cases[] = {
      {VECORG_TAIL, {10, 20}, {10, 120}},
      {VECORG_CENTER, {10, -30}, {10, 70}},
      {VECORG_HEAD, {10, -80}, {10, 20}},
  };
  for (const Case& c : cases) {
    VectorSymbolOutline o;
    ASSERT_TRUE(ComputeVectorSymbolOutline(GPOINT{10, 20}, 0, 5, 0, c.origin, Fixed(), &o));
    EXPECT_NEAR(o.points[0].x, c.tail.x, 1e-9) << c.origin;
    EXPECT_NEAR(o.points[0].y, c.tail.y, 1e-9) << c.origin;
    EXPECT_NEAR(o.points[1].x, c.tip.x, 1e-9) << c.origin;
    EXPECT_NEAR(o.points[1].y, c.tip.y, 1e-9) << c.origin;
    // The barb at +50 % across: behind the tip by the head, to the left.
    EXPECT_NEAR(o.points[2].x, c.tip.x - 20, 1e-9) << c.origin;
    EXPECT_NEAR(o.points[2].y, c.tip.y - 20, 1e-9) << c.origin;
  }
  VectorSymbolOutline o;
  EXPECT_FALSE(ComputeVectorSymbolOutline(GPOINT{0, 0}, 0, 0, 0, VECORG_TAIL, Fixed(), &o));  // zero vector
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_FALSE(ComputeVectorSymbolOutline(GPOINT{0, 0}, 1, 0, 10, VECORG_TAIL, Fixed(), &o));
  EXPECT_EQ(ui.dialogs.size(), 1u);
}

TEST_F(VectorSymbolTest, CirclesOfTheLastStylesSitAtTheTail)
{
  // Radius min(40, 100) / 2 = 20.
  VectorSymbolOutline o;
  ASSERT_TRUE(ComputeVectorSymbolOutline(GPOINT{0, 0}, 1, 0, 7, VECORG_TAIL, Fixed(), &o));
  EXPECT_TRUE(o.circle);
  EXPECT_EQ(o.radius, 20);
  EXPECT_EQ(o.circleCentre.x, 0);
  EXPECT_EQ(o.points[0].x, 20);  // the shaft starts at the circle's front edge
  // Origin 3: the circle's back edge touches the anchor.
  ASSERT_TRUE(ComputeVectorSymbolOutline(GPOINT{0, 0}, 1, 0, 6, VECORG_SAMPLE, Fixed(), &o));
  EXPECT_EQ(o.circleCentre.x, 20);
  EXPECT_EQ(o.points[0].x, 40);
  // A shaft shorter than the width: the diameter is the shaft.
  const VectorSymbolScale shortShaft = MakeVectorSymbolScale(VECSCALE_LINEAR, 1, 1, 30, 30, 10, 10, 40, 40);
  ASSERT_TRUE(ComputeVectorSymbolOutline(GPOINT{0, 0}, 1, 0, 9, VECORG_TAIL, shortShaft, &o));
  EXPECT_EQ(o.radius, 15);
  const std::vector<VectorSymbolPiece> pieces = VectorSymbolPieces(o, 9);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].kind, VectorSymbolPiece::CIRCLE);
  EXPECT_EQ(pieces[1].kind, VectorSymbolPiece::POLYLINE);
  EXPECT_EQ(pieces[2].kind, VectorSymbolPiece::POLYGON);
  EXPECT_EQ(pieces[2].points.size(), 4u);  // P1 P2 P3 P1
}

TEST_F(VectorSymbolTest, PiecesOfEachStyle)
{
  struct Case {
    int style;
    std::vector<std::pair<VectorSymbolPiece::Kind, size_t>> pieces;
  };
  using P = VectorSymbolPiece;
  const Case cases[] = {
      {0, {{P::POLYLINE, 3}, {P::POLYLINE, 2}}}, {1, {{P::POLYLINE, 3}}},
      {2, {{P::POLYLINE, 2}, {P::POLYGON, 4}}},  {3, {{P::POLYGON, 8}}},
      {4, {{P::POLYGON, 7}}},                    {5, {{P::POLYGON, 4}}},
      {6, {{P::CIRCLE, 0}, {P::POLYLINE, 2}}},   {7, {{P::CIRCLE, 0}, {P::POLYLINE, 3}, {P::POLYLINE, 2}}},
      {8, {{P::CIRCLE, 0}, {P::POLYLINE, 3}}},
  };
  for (const Case& c : cases) {
    VectorSymbolOutline o;
    ASSERT_TRUE(ComputeVectorSymbolOutline(GPOINT{0, 0}, 1, 1, c.style, VECORG_CENTER, Fixed(), &o));
    const std::vector<VectorSymbolPiece> pieces = VectorSymbolPieces(o, c.style);
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.style;
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].kind, c.pieces[i].first) << c.style << " " << i;
      if (pieces[i].kind != P::CIRCLE) {
        EXPECT_EQ(pieces[i].points.size(), c.pieces[i].second) << c.style << " " << i;
      }
    }
  }
}

TEST_F(VectorSymbolTest, ADrawnBlockArrowCoversItsShaftAndHead)
{
  g_logPerInch = 100000;  // 100 pixels per inch on the 100-pixel picture
  lxtest::DrawPicture p;
  p.dc.SetLineStyle(IMA_LS_SOLID);
  p.dc.SetLineColor(RGB(0, 0, 0));
  p.dc.SetFillStyle(IMA_FS_SOLID);
  p.dc.SetFillColor(RGB(0, 0, 0));
  // Shaft 0.6 inch (60 pixels), head 0.2, width 0.2, pointing right from (-30 000, 0).
  const VectorSymbolScale s = MakeVectorSymbolScale(VECSCALE_LINEAR, 1, 1, 600, 600, 200, 200, 200, 200);
  VectorSymbolOutline o;
  ASSERT_TRUE(ComputeVectorSymbolOutline(GPOINT{-30000, 0}, 1, 0, 3, VECORG_TAIL, s, &o));
  const std::vector<VectorSymbolPiece> pieces = VectorSymbolPieces(o, 3);
  ASSERT_EQ(pieces.size(), 1u);
  std::vector<IMAPOINT> pts;
  for (const GPOINT& q : pieces[0].points)
    pts.push_back(IMAPOINT{q.x, q.y});
  p.dc.Polygon(pts.data(), static_cast<int>(pts.size()));
  EXPECT_TRUE(p.Black(25, 50));   // the shaft near the tail
  EXPECT_FALSE(p.Black(25, 56));  // outside the shaft's 30 % (3 pixels each side)
  EXPECT_TRUE(p.Black(62, 57));   // inside the head, beyond the shaft
  EXPECT_TRUE(p.Black(79, 50));   // just before the tip at 80
  EXPECT_FALSE(p.Black(85, 50));
}

}  // namespace
