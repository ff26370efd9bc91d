// The spline under tension: through its points, 10 points per span, closed
// rings without a kink at the start, near the cubic spline for a small
// tension and near the polyline for a large one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/TensionSpline.h"

namespace {

std::vector<GPOINT> Spline(const std::vector<GPOINT>& pts, bool closed, double tension)
{
  std::vector<GPOINT> out(pts.size() * 10);
  int count = static_cast<int>(out.size());
  int n = TensionSplineCurve(pts.data(), static_cast<int>(pts.size()), closed, out.data(), &count, tension);
  EXPECT_EQ(n, count);
  out.resize(static_cast<size_t>(count));
  return out;
}

double DistanceToPolyline(const GPOINT& p, const std::vector<GPOINT>& line)
{
  double best = 1e300;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const GPOINT& a = line[i];
    const GPOINT& b = line[i + 1];
    double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    best = std::fmin(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
  }
  return best;
}

}  // namespace

TEST(TensionSpline, OpenChainPassesThroughItsPointsTenPerSpan)
{
  const std::vector<GPOINT> pts{{0, 0}, {10, 5}, {20, -3}, {35, 0}};
  for (double tension : {0.01, 1.0, 10.0}) {
    std::vector<GPOINT> s = Spline(pts, false, tension);
    ASSERT_EQ(s.size(), 31u) << tension;
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(s[i * 10].x, pts[i].x, 1e-9);
      EXPECT_NEAR(s[i * 10].y, pts[i].y, 1e-9);
    }
  }
}

TEST(TensionSpline, SmallTensionKeepsLinesStraightAndShapesSymmetric)
{
  const std::vector<GPOINT> pts{{0, 0}, {1, 0}, {2, 1}, {3, 1}};
  const std::vector<GPOINT> line{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  std::vector<GPOINT> s = Spline(line, false, 1e-4);
  for (const GPOINT& p : s)
    EXPECT_NEAR(p.y, 0, 1e-12);
  // A symmetric bump: the curve stays symmetric about its middle.
  std::vector<GPOINT> b = Spline(pts, false, 1e-4);
  ASSERT_EQ(b.size(), 31u);
  for (size_t i = 0; i < b.size(); ++i) {
    const GPOINT& p = b[i];
    const GPOINT& q = b[b.size() - 1 - i];
    EXPECT_NEAR(p.x + q.x, 3, 1e-9);
    EXPECT_NEAR(p.y + q.y, 1, 1e-9);
  }
}

TEST(TensionSpline, LargeTensionHugsThePolyline)
{
  const std::vector<GPOINT> pts{{0, 0}, {10, 10}, {20, 0}, {30, 10}};
  std::vector<GPOINT> loose = Spline(pts, false, 0.5);
  std::vector<GPOINT> tight = Spline(pts, false, 50);
  double looseMax = 0, tightMax = 0;
  for (const GPOINT& p : loose)
    looseMax = std::fmax(looseMax, DistanceToPolyline(p, pts));
  for (const GPOINT& p : tight)
    tightMax = std::fmax(tightMax, DistanceToPolyline(p, pts));
  EXPECT_GT(looseMax, 0.3);
  EXPECT_LT(tightMax, 0.2);
  EXPECT_LT(tightMax, looseMax / 4);
  // Huge tensions stay finite.
  for (const GPOINT& p : Spline(pts, false, 1e6)) {
    EXPECT_TRUE(std::isfinite(p.x));
    EXPECT_TRUE(std::isfinite(p.y));
  }
}

TEST(TensionSpline, ClosedRingIsSmoothAcrossItsStart)
{
  // A square ring: the periodic spline is symmetric, so the tangent at the
  // start is perpendicular to the diagonal through it.
  const std::vector<GPOINT> ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  std::vector<GPOINT> s = Spline(ring, true, 1.0);
  ASSERT_EQ(s.size(), 41u);
  EXPECT_EQ(s.front(), s.back());
  const GPOINT after = s[1], before = s[s.size() - 2];
  // The points just after and just before the start mirror each other about
  // the diagonal y = x.
  EXPECT_NEAR(after.x, before.y, 1e-9);
  EXPECT_NEAR(after.y, before.x, 1e-9);
  // The ring bulges outwards between its corners.
  EXPECT_LT(s[5].y, 0);
}

TEST(TensionSpline, RepeatedAndTooFewPoints)
{
  std::vector<GPOINT> s = Spline({{0, 0}, {0, 0}, {5, 5}, {5, 5}}, false, 1.0);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1], (GPOINT{5, 5}));
  std::vector<GPOINT> r = Spline({{0, 0}, {4, 0}, {4, 0}, {4, 3}}, false, 1.0);
  EXPECT_EQ(r.size(), 21u);  // three distinct points: two spans
  // Room for fewer points: fewer per span, never past the room.
  std::vector<GPOINT> out(7);
  int count = 7;
  const std::vector<GPOINT> pts{{0, 0}, {1, 1}, {2, 0}, {3, 1}};
  TensionSplineCurve(pts.data(), 4, false, out.data(), &count, 1.0);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(out[6], (GPOINT{3, 1}));
}
