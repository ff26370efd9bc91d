/*
 * Checks a domain's distances around fault polylines, which come back squared, against values
 * worked out by hand and, for random faults, against a brute-force visibility graph built here.
 * Each test calls Initialize before it asks for a distance, and a domain may be initialised again,
 * after which just the new faults count. The cancellation test steers the progress callback
 * through two file-level variables, so it resets the flag and puts the former callback back before
 * it ends.
 */
#include "meshcraft/SpatialDomain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "meshcraft/GrdError.h"
#include "text_report.h"

using namespace grd;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Shortest path among segment obstacles by an independent visibility graph
// over the obstacle end points (paths may touch an end, never pass through
// a segment), after the anisotropic transform.
double VisibilityGraphDistance(const std::vector<RSegment>& faults, RPoint p, RPoint q, const CAnisotropy& a) {
  // Nodes 0 and 1 are the two query points and the fault ends follow from index 2, so the search
  // starts at dist[0] and its answer is dist[1].
  std::vector<RPoint> nodes = {a.Transform(p), a.Transform(q)};
  std::vector<RSegment> walls;
  for (const RSegment& f : faults) {
    walls.emplace_back(a.Transform(f.start), a.Transform(f.end));
    nodes.push_back(walls.back().start);
    nodes.push_back(walls.back().end);
  }
  auto sign = [](double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
  auto orient = [&](const RPoint& u, const RPoint& v, const RPoint& w) { return sign(Cross(v - u, w - u)); };
  auto free = [&](const RPoint& u, const RPoint& v) {
    for (const RSegment& w : walls) {
      // Blocked only when each segment has its ends strictly on opposite sides of the other. A
      // zero orientation makes a product 0, so touching a fault's end or running along a fault
      // counts as free; without that no path could bend around an end.
      if (orient(u, v, w.start) * orient(u, v, w.end) < 0 && orient(w.start, w.end, u) * orient(w.start, w.end, v) < 0)
        return false;
    }
    return true;
  };
  const size_t n = nodes.size();
  std::vector<double> dist(n, kInf);
  std::vector<bool> done(n, false);
  dist[0] = 0;
  for (size_t round = 0; round < n; ++round) {
    size_t u = n;
    // Dijkstra with a plain scan for the nearest open node; u == n means that none has been picked
    // yet in this round.
    for (size_t i = 0; i < n; ++i)
      if (!done[i] && (u == n || dist[i] < dist[u])) u = i;
    // If the nearest open node is at infinity, so are all the others, and an unreached q keeps its
    // infinite distance.
    if (u == n || dist[u] == kInf) break;
    done[u] = true;
    for (size_t v = 0; v < n; ++v)
      if (!done[v] && free(nodes[u], nodes[v])) dist[v] = std::fmin(dist[v], dist[u] + nodes[u].Distance(nodes[v]));
  }
  return dist[1];
}

// Latest progress text, kept because a fraction call brings no text of its own and the callback
// must know which stage it belongs to.
std::string g_text;
bool g_cancelShortestPaths = false;
std::intptr_t ProgressCallback(unsigned code, std::intptr_t, const void* data) {
  if (code == GRD_CB_PROGRESS_START) return 7;
  if (code == GRD_CB_PROGRESS_TEXT) g_text = static_cast<const char*>(data);
  // Answering 0 asks for cancellation. That happens only with the flag set and only in the
  // shortest-path stage, so the stages before it run through.
  if (code == GRD_CB_PROGRESS_FRACTION)
    return g_cancelShortestPaths && g_text == "Computing the inter-nodal shortest paths..." ? 0 : 1;
  return 1;
}

}  // namespace

TEST(SpatialDomain, WithoutFaultsDistanceIsTheAnisotropicOne) {
  CSpatialDomain d;
  CAnisotropy a(30, 2);
  ASSERT_TRUE(d.Initialize(a, FaultPolylines()));
  EXPECT_DOUBLE_EQ(d.Distance(RPoint(1, 2), RPoint(-3, 5)), a.SquaredDistance(RPoint(1, 2), RPoint(-3, 5)));
  TextReport report;
  d.GenerateReport(&report);
  const std::string& t = report.text;
  EXPECT_NE(t.find("Spatial Domain Report"), std::string::npos);
  EXPECT_NE(t.find("Faults\n"), std::string::npos);
  EXPECT_NE(t.find("Segments\n\nEpsilon = 2.22507E-308\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Nodes\n\n"), std::string::npos);
  EXPECT_NE(t.find("Fault Tree\n\n"), std::string::npos);
  // The expected tail is 26 characters long, so this also proves that nothing follows the empty
  // matrix.
  EXPECT_EQ(t.substr(t.size() - 26), "Domain Distance Matrix\n\t\n\n");
}

TEST(SpatialDomain, GoesAroundASingleFault) {
  CSpatialDomain d;
  ASSERT_TRUE(d.Initialize(CAnisotropy(), {{RPoint(0, -1), RPoint(0, 1)}}));
  // The way round passes a fault end, (0, 1) or (0, -1), in two legs of sqrt(2): the length is 2 *
  // sqrt(2) and its square 8.
  EXPECT_NEAR(d.Distance(RPoint(-1, 0), RPoint(1, 0)), 8, 1e-7);
  // Both points lie on the same side of the fault, so the direct line of length 5 holds and 25 is
  // exact.
  EXPECT_EQ(d.Distance(RPoint(-1, 0), RPoint(-1, 5)), 25);
  EXPECT_FALSE(d.IsVisible(RPoint(-1, 0), RPoint(1, 0)));
  // Re-initialised without faults, nothing of the fault is left.
  ASSERT_TRUE(d.Initialize(CAnisotropy(), FaultPolylines()));
  EXPECT_EQ(d.Distance(RPoint(-1, 0), RPoint(1, 0)), 4);
  EXPECT_EQ(d.NodeCount(), 0);
}

TEST(SpatialDomain, ClosedRingIsUnreachable) {
  CSpatialDomain d;
  // The last point repeats the first, which closes the ring and leaves no end to go around.
  FaultPolylines ring = {{RPoint(0, 0), RPoint(4, 0), RPoint(4, 4), RPoint(0, 4), RPoint(0, 0)}};
  ASSERT_TRUE(d.Initialize(CAnisotropy(), ring));
  EXPECT_EQ(d.Distance(RPoint(2, 2), RPoint(6, 2)), kInf);
  EXPECT_EQ(d.Distance(RPoint(6, 2), RPoint(2, 2)), kInf);
  EXPECT_EQ(d.Distance(RPoint(1, 1), RPoint(3, 2)), 5);
  // Around the outside, over two corners of the ring.
  EXPECT_NEAR(std::sqrt(d.Distance(RPoint(6, 2), RPoint(-1, 2))), std::sqrt(8.0) + 4 + std::sqrt(5.0), 1e-6);
}

TEST(SpatialDomain, StraightFaultOfTwoSegments) {
  CSpatialDomain d;
  ASSERT_TRUE(d.Initialize(CAnisotropy(), {{RPoint(-1, 0), RPoint(0, 0), RPoint(2, 0)}}));
  int above = -1, below = -1;
  for (int i = 0; i < d.NodeCount(); ++i) {
    const RPoint& p = d.Nodes()[i].position;
    // The shared vertex at x = 0 gives a node on each side of the fault, a tiny offset away from
    // it; the sign of y tells them apart, and the conditional picks the variable to set.
    if (std::fabs(p.x) < 1e-6) (p.y > 0 ? above : below) = i;
  }
  ASSERT_GE(above, 0);
  ASSERT_GE(below, 0);
  EXPECT_FALSE(d.AreNodesVisible(d.Nodes()[above], d.Nodes()[below]));
  // The shortest way leads round the nearer end at x = -1, 1 out and 1 back. This is a plain
  // length, unlike the squared result of Distance.
  EXPECT_NEAR(d.NodeDistance(above, below), 2, 1e-6);
}

TEST(SpatialDomain, CancellingTheShortestPathsReturnsFalse) {
  GrdCallback old = SetGrdCallback(ProgressCallback);
  g_cancelShortestPaths = true;
  CSpatialDomain d;
  EXPECT_FALSE(d.Initialize(CAnisotropy(), {{RPoint(0, -1), RPoint(0, 1)}}));
  g_cancelShortestPaths = false;
  // A cancelled domain can be used again: the same object initialises normally once the callback
  // lets it go on.
  EXPECT_TRUE(d.Initialize(CAnisotropy(), {{RPoint(0, -1), RPoint(0, 1)}}));
  SetGrdCallback(old);
}

// Random sets of disjoint fault segments: the domain's distance against the
// shortest path of an independent visibility graph.
TEST(SpatialDomain, MatchesVisibilityGraphOnRandomFaults) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0), len(-0.4, 0.4);
    std::vector<RSegment> faults;
    // Draws until 14 segments are accepted; a rejected candidate is simply replaced by the next
    // draw.
    while (faults.size() < 14) {
      double x = u(rng), y = u(rng);
      RSegment s(x, y, x + len(rng), y + len(rng));
      bool ok = s.Length() > 0.05;
      for (const RSegment& f : faults) {
        if (!ok) break;
        // Not crossing is not enough: each end must also stay more than 0.001 (1e-6 squared) from
        // the other segment, so that no gap is too narrow for the two methods to agree on.
        ok = !s.Intersects(f) && f.SquaredDistance(s.start) > 1e-6 && f.SquaredDistance(s.end) > 1e-6 &&
             s.SquaredDistance(f.start) > 1e-6 && s.SquaredDistance(f.end) > 1e-6 && !(s == f);
      }
      if (ok) faults.push_back(s);
    }
    FaultPolylines lines;
    for (const RSegment& f : faults) lines.push_back({f.start, f.end});
    // Odd seeds run without anisotropy and even ones with it, three of each.
    CAnisotropy a = seed % 2 ? CAnisotropy() : CAnisotropy(30, 2);
    CSpatialDomain d;
    ASSERT_TRUE(d.Initialize(a, lines));
    CSpatialDomain copy(d);
    int blocked = 0;
    for (int k = 0; k < 40; ++k) {
      // Coordinates run from -0.2 to 1.2, so some points fall outside the unit square in which the
      // faults start.
      RPoint p(u(rng) * 1.4 - 0.2, u(rng) * 1.4 - 0.2), q(u(rng) * 1.4 - 0.2, u(rng) * 1.4 - 0.2);
      bool clear = true;
      // Points within 0.001 of a fault are skipped, since which side they are on would be
      // doubtful.
      for (const RSegment& f : faults) clear = clear && f.SquaredDistance(p) > 1e-6 && f.SquaredDistance(q) > 1e-6;
      if (!clear) continue;
      double ref = VisibilityGraphDistance(faults, p, q, a);
      // The domain gives a squared distance and the reference a length, hence the root.
      double got = std::sqrt(d.Distance(p, q));
      ASSERT_NEAR(got, ref, 1e-6 * (1 + ref)) << "seed " << seed << " pair " << k;
      EXPECT_EQ(copy.Distance(p, q), d.Distance(p, q));
      if (!d.IsVisible(p, q)) ++blocked;
    }
    EXPECT_GT(blocked, 3) << seed;  // the faults are in the way often enough
  }
}
