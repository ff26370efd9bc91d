// The spline under tension: evenly spaced in its chord-length parameter,
// through its knots, second derivative continuous at tension 0, near the
// polyline at tension 1, closed rings symmetric, the fallbacks and the
// integer form's rounding and clamping.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <thread>
#include <vector>

#include "objects/TensionSpline.h"

namespace {

std::vector<GPOINT> Spline(const std::vector<GPOINT>& pts, bool closed, double tension, int wanted, bool* ok = nullptr)
{
  std::vector<GPOINT> out(static_cast<size_t>(std::max<int>(wanted, static_cast<int>(pts.size()))));
  int count = wanted;
  bool result = TensionSplineCurve(pts.data(), static_cast<int>(pts.size()), closed, out.data(), &count, tension);
  if (ok)
    *ok = result;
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

TEST(TensionSpline, PointsOnALineStayOnItEvenlySpaced)
{
  // Unequal spacing along one line: x and y are linear in the chord length,
  // so every tension reproduces the line with even steps.
  const std::vector<GPOINT> line{{0, 0}, {0.6, 0.8}, {3, 4}, {3.3, 4.4}, {6, 8}};
  for (double tension : {0.0, 0.003, 0.02, 1.0}) {
    bool ok = false;
    std::vector<GPOINT> s = Spline(line, false, tension, 11, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(s.size(), 11u);
    for (size_t j = 0; j < s.size(); ++j) {
      EXPECT_NEAR(s[j].x, 0.6 * static_cast<double>(j), 1e-9) << tension << " " << j;
      EXPECT_NEAR(s[j].y, 0.8 * static_cast<double>(j), 1e-9) << tension << " " << j;
    }
  }
  // Two distinct points: both slopes are the secant, the points lie on it.
  std::vector<GPOINT> two = Spline({{1, 1}, {5, -3}}, false, 0.0, 5);
  ASSERT_EQ(two.size(), 5u);
  for (int j = 0; j < 5; ++j) {
    EXPECT_NEAR(two[j].x, 1 + j, 1e-12);
    EXPECT_NEAR(two[j].y, 1 - j, 1e-12);
  }
}

TEST(TensionSpline, PassesThroughKnotsWithContinuousSecondDerivative)
{
  // Equal chord lengths (5 each): knot i is output point i * per.
  const std::vector<GPOINT> pts{{0, 0}, {3, 4}, {6, 0}, {9, 4}, {12, 0}};
  const int per = 2000;
  for (double tension : {0.0, 0.004, 0.3}) {  // cubic, the series branch, the exponential branch
    std::vector<GPOINT> s = Spline(pts, false, tension, 4 * per + 1);
    ASSERT_EQ(s.size(), static_cast<size_t>(4 * per + 1));
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(s[i * per].x, pts[i].x, 1e-9) << tension;
      EXPECT_NEAR(s[i * per].y, pts[i].y, 1e-9) << tension;
    }
    const double h = 5.0 / per;
    for (int knot = 1; knot <= 3; ++knot) {
      const int j = knot * per;
      // One-sided second differences on each side of the knot.
      const double left = (s[j].y - 2 * s[j - 1].y + s[j - 2].y) / (h * h);
      const double right = (s[j + 2].y - 2 * s[j + 1].y + s[j].y) / (h * h);
      EXPECT_NEAR(left, right, 0.05 * (1 + std::fabs(left))) << tension << " knot " << knot;
      // First derivative too (a kink would show here first), by one-sided
      // second-order differences.
      const double dl = (3 * s[j].y - 4 * s[j - 1].y + s[j - 2].y) / (2 * h);
      const double dr = (-3 * s[j].y + 4 * s[j + 1].y - s[j + 2].y) / (2 * h);
      EXPECT_NEAR(dl, dr, 2e-3) << tension;
    }
  }
}

TEST(TensionSpline, EndSlopesFollowTheConstrainedParabola)
{
  // Open curve through (0,0), (0,1), (0,3): y is the chord length itself,
  // so the end slopes are 1 and the curve is the line, evenly spaced.
  const std::vector<GPOINT> pts{{0, 0}, {0, 1}, {0, 3}};
  std::vector<GPOINT> s = Spline(pts, false, 0.0, 31);
  for (size_t j = 0; j < s.size(); ++j)
    EXPECT_NEAR(s[j].y, 0.1 * static_cast<double>(j), 1e-12);
  // A hump: y = 0, 1, 0 at unit spacing in t along a bent chain; the end
  // slopes keep the sign of the end secants, so the curve never dips below
  // its end values near the ends.
  std::vector<GPOINT> hump = Spline({{0, 0}, {1, 1}, {2, 0}}, false, 0.0, 101);
  for (size_t j = 1; j < 10; ++j)
    EXPECT_GT(hump[j].y, 0.0);
}

TEST(TensionSpline, TensionOneHugsThePolylineAndZeroBulges)
{
  const std::vector<GPOINT> pts{{0, 0}, {10, 10}, {20, 0}, {30, 10}};
  std::vector<GPOINT> loose = Spline(pts, false, 0.0, 301);
  std::vector<GPOINT> tight = Spline(pts, false, 1.0, 301);
  double looseMax = 0, tightMax = 0;
  for (const GPOINT& p : loose)
    looseMax = std::fmax(looseMax, DistanceToPolyline(p, pts));
  for (const GPOINT& p : tight)
    tightMax = std::fmax(tightMax, DistanceToPolyline(p, pts));
  EXPECT_GT(looseMax, 0.5);
  EXPECT_LT(tightMax, 0.25);
  EXPECT_LT(tightMax, looseMax / 4);
}

TEST(TensionSpline, ClosedRingIsSymmetricAndRepeatIsIgnored)
{
  const std::vector<GPOINT> ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  std::vector<GPOINT> withRepeat = ring;
  withRepeat.push_back(ring[0]);
  for (double tension : {0.0, 0.005, 0.5}) {
    bool ok = false;
    std::vector<GPOINT> s = Spline(ring, true, tension, 41, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(s.size(), 41u);
    EXPECT_NEAR(s.front().x, 0, 1e-12);
    EXPECT_NEAR(s.back().x, 0, 1e-9);
    EXPECT_NEAR(s.back().y, 0, 1e-9);
    // Through the corners (equal sides: every 10th point).
    EXPECT_NEAR(s[10].x, 10, 1e-9);
    EXPECT_NEAR(s[20].y, 10, 1e-9);
    // Mirror symmetry about the diagonal y = x through the start.
    for (int j = 1; j < 40; ++j) {
      EXPECT_NEAR(s[j].x, s[40 - j].y, 1e-9) << j;
      EXPECT_NEAR(s[j].y, s[40 - j].x, 1e-9) << j;
    }
    EXPECT_LT(s[5].y, 0);  // bulges outwards between corners
    std::vector<GPOINT> r = Spline(withRepeat, true, tension, 41);
    ASSERT_EQ(r.size(), s.size());
    for (size_t j = 0; j < s.size(); ++j)
      EXPECT_EQ(r[j], s[j]);
  }
  // Two distinct vertices closed: three knots with the closing one.
  bool ok = false;
  std::vector<GPOINT> lens = Spline({{0, 0}, {4, 0}}, true, 0.0, 9, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(lens.size(), 9u);
  EXPECT_NEAR(lens[4].x, 4, 1e-9);
}

TEST(TensionSpline, DuplicatesVanishAndTooFewPointsAreCopied)
{
  std::vector<GPOINT> clean = Spline({{0, 0}, {4, 0}, {4, 3}, {8, 5}}, false, 0.0, 50);
  std::vector<GPOINT> dup = Spline({{0, 0}, {0, 0}, {4, 0}, {4, 0}, {4, 3}, {8, 5}, {8, 5}}, false, 0.0, 50);
  ASSERT_EQ(clean.size(), dup.size());
  for (size_t j = 0; j < clean.size(); ++j)
    EXPECT_EQ(clean[j], dup[j]);

  struct Case {
    std::vector<GPOINT> pts;
    bool closed;
    size_t count;
  };
  const Case cases[] = {
      {{{2, 2}, {2, 2}, {2, 2}}, false, 3},
      {{{2, 2}, {2, 2}, {2, 2}}, true, 2},  // the repeated last vertex is dropped first
      {{{2, 2}}, false, 1},
      {{{2, 2}, {2, 2}, {2, 2}, {2, 2}}, true, 3},
  };
  for (const Case& c : cases) {
    bool ok = true;
    std::vector<GPOINT> s = Spline(c.pts, c.closed, 0.5, 20, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(s.size(), c.count);
    for (size_t j = 0; j < s.size(); ++j)
      EXPECT_EQ(s[j], c.pts[j]);
  }
}

TEST(TensionSpline, IntegerFormRoundsHalfAwayAndClamps)
{
  const POINT right[2] = {{0, 0}, {5, -5}};
  POINT out[3];
  int count = 3;
  ASSERT_TRUE(TensionSplineCurveInt(right, 2, false, out, &count, 0.0));
  EXPECT_EQ(out[1].x, 3);   // 2.5
  EXPECT_EQ(out[1].y, -3);  // -2.5
  EXPECT_EQ(out[2].x, 5);

  // A cubic through a sharp corner near the top of the range overshoots it.
  const std::vector<GPOINT> big{{0, 0}, {2.1e9, 0}, {2.1e9, 2.1e9}, {0, 2.1e9}};
  std::vector<GPOINT> d = Spline(big, false, 0.0, 400);
  double maxX = 0;
  for (const GPOINT& p : d)
    maxX = std::fmax(maxX, p.x);
  ASSERT_GT(maxX, 2147483647.0);
  const POINT bigInt[4] = {{0, 0}, {2100000000, 0}, {2100000000, 2100000000}, {0, 2100000000}};
  std::vector<POINT> o(400);
  count = 400;
  ASSERT_TRUE(TensionSplineCurveInt(bigInt, 4, false, o.data(), &count, 0.0));
  int atMax = 0;
  for (int j = 0; j < count; ++j) {
    EXPECT_GE(o[j].x, -1);  // never wraps to a large negative value
    if (d[j].x > 2147483647.0) {
      EXPECT_EQ(o[j].x, INT_MAX);
      ++atMax;
    }
  }
  EXPECT_GT(atMax, 0);
}

TEST(TensionSpline, ThreadsGetTheSameCurve)
{
  std::vector<GPOINT> pts;
  for (int i = 0; i < 200; ++i)
    pts.push_back({i * 1.0, std::sin(i * 0.3) * 10});
  const std::vector<GPOINT> expected = Spline(pts, false, 0.2, 5000);
  std::vector<std::vector<GPOINT>> results(4);
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      for (int r = 0; r < 20; ++r)
        results[static_cast<size_t>(k)] = Spline(pts, k % 2 == 1, 0.2, 5000);
    });
  for (std::thread& t : threads)
    t.join();
  for (int k = 0; k < 4; k += 2)
    EXPECT_EQ(results[static_cast<size_t>(k)].size(), expected.size());
  for (size_t j = 0; j < expected.size(); ++j)
    EXPECT_EQ(results[0][j], expected[j]);
}

// The interval search: below the first knot interval 0, beyond the last but
// one knot the last interval, otherwise an interval holding the parameter,
// whatever index it remembered from the call before.
TEST(TensionSpline, TheIntervalSearchFindsTheIntervalHoldingTheParameter)
{
  const double t[] = {0, 1, 2.5, 3, 4.25, 6, 7};
  const int k = 7;
  EXPECT_EQ(FindSplineInterval(-3, k, t), 0);
  EXPECT_EQ(FindSplineInterval(6.5, k, t), 5);
  EXPECT_EQ(FindSplineInterval(100, k, t), 5);
  EXPECT_EQ(FindSplineInterval(3.5, k, t), 3);
  EXPECT_EQ(FindSplineInterval(0.5, k, t), 0);
  EXPECT_EQ(FindSplineInterval(2.75, k, t), 2);
  // from every remembered index, every parameter lands in an interval that holds it
  const double params[] = {0, 0.2, 1, 1.7, 2.5, 2.9, 3, 4, 4.25, 5.9, 6, 6.99, 7};
  for (double before : params) {
    for (double s : params) {
      FindSplineInterval(before, k, t);
      const int i = FindSplineInterval(s, k, t);
      ASSERT_GE(i, 0);
      ASSERT_LE(i, k - 2);
      EXPECT_LE(t[i], s) << before << " then " << s;
      EXPECT_LE(s, t[i + 1]) << before << " then " << s;
    }
  }
  // a remembered index of a longer table restarts in the middle of a shorter one
  EXPECT_EQ(FindSplineInterval(6.5, k, t), 5);
  const double shortT[] = {0, 2, 5};
  EXPECT_EQ(FindSplineInterval(3, 3, shortT), 1);
  EXPECT_EQ(FindSplineInterval(1, 3, shortT), 0);
}
