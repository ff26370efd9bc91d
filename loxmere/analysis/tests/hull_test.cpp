/*
 * Holds ConvexHullRing to an outside hull program on random clouds, then to small inputs whose
 * answer can be worked out by hand. A ring comes back closed, its first vertex repeated at the
 * end, so Vertices drops the last entry and returns a set. Set comparison ignores where the ring
 * starts and which way it runs, so those are tested separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "analysis/ConvexHull.h"
#include "base/Geometry.h"
#include "peers.h"

namespace {

std::set<std::pair<double, double>> Vertices(const std::vector<GPOINT>& ring)
{
  std::set<std::pair<double, double>> s;
  for (size_t i = 0; i + 1 < ring.size(); ++i) s.insert({ring[i].x, ring[i].y});
  return s;
}

TEST(ConvexHull, VerticesEqualTheHullProgramsOnRandomSets)
{
  std::mt19937 rng(7);
  for (int trial = 0; trial < 3; ++trial) {
    std::uniform_real_distribution<double> u(-100, 100);
    std::vector<GPOINT> pts(2000 + 1000 * trial);
    for (auto& p : pts) {
      p = {u(rng), u(rng)};
      // Every y ends up within 1 of the line y = x / 2, so the hull has many nearly straight
      // corners.
      if (trial == 2) p.y = p.y * 0.01 + p.x * 0.5;  // a long thin cloud
    }
    std::vector<GPOINT> ring;
    ASSERT_TRUE(ConvexHullRing(pts.data(), static_cast<int>(pts.size()), ring));
    const auto lines = peers::RunQhull("qconvex Fx", pts);
    ASSERT_FALSE(lines.empty()) << "qconvex did not run";
    std::set<std::pair<double, double>> peer;
    // The first output line is the number of vertices; each later line is an index into pts.
    for (size_t i = 1; i < lines.size(); ++i) {
      const int k = std::stoi(lines[i]);
      peer.insert({pts[k].x, pts[k].y});
    }
    EXPECT_EQ(Vertices(ring), peer) << trial;
    EXPECT_GT(PolygonSignedArea(ring.data(), static_cast<int>(ring.size())), 0);
    EXPECT_EQ(ring.front(), ring.back());
    for (const GPOINT& p : pts) EXPECT_GE(PointInRing(p, ring.data(), static_cast<int>(ring.size())), 0);
  }
}

TEST(ConvexHull, PointsOnEdgesAreNotVertices)
{
  const std::vector<GPOINT> pts{{5, 0}, {0, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {3, 3}};
  std::vector<GPOINT> ring;
  ASSERT_TRUE(ConvexHullRing(pts.data(), static_cast<int>(pts.size()), ring));
  const std::set<std::pair<double, double>> expected{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(Vertices(ring), expected);
  // The ring starts at the first point of least x.
  EXPECT_EQ(ring.front(), (GPOINT{0, 0}));
}

TEST(ConvexHull, CollinearOrTooFewPointsHaveNoHull)
{
  const std::vector<GPOINT> line{{0, 0}, {1, 1}, {2, 2}, {5, 5}, {3, 3}};
  std::vector<GPOINT> ring;
  EXPECT_FALSE(ConvexHullRing(line.data(), 5, ring));
  EXPECT_TRUE(ring.empty());
  // Four entries but only two distinct places, so they span no area.
  const std::vector<GPOINT> same{{1, 1}, {1, 1}, {1, 1}, {2, 2}};
  EXPECT_FALSE(ConvexHullRing(same.data(), 4, ring));
  EXPECT_FALSE(ConvexHullRing(line.data(), 2, ring));
  const std::vector<GPOINT> tri{{0, 0}, {4, 0}, {0, 3}};
  ASSERT_TRUE(ConvexHullRing(tri.data(), 3, ring));
  // Three corners and the closing copy of the first.
  EXPECT_EQ(ring.size(), 4u);
}

}  // namespace
