// Areas of many rings: orientation and measures found through an index of
// the rings' bounds must answer what the walk over every ring answers.
// The walks are written out here as the references: the orientation as
// the plain nested loops over every pair of rings, the lakes and islands
// of the measured area by PointInPolyPolygon for each ring's vertices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "base/Geometry.h"
#include "objects/RingRepair.h"
#include "objects/tests/geometry_test_support.h"

using namespace lxtest;

namespace {

// The orientation of every ring by the walk over every pair of rings.
bool OrientRingsByWalk(GPOINT* points, const int* counts, int rings, bool outerNegative)
{
  auto wrong = [&](double s) { return outerNegative ? s > 0 : s < 0; };
  struct Entry {
    double area;
    int ring, first, count;
    bool pending;
    GRECT box;
  };
  std::vector<Entry> table;
  int first = 0;
  for (int r = 0; r < rings; ++r) {
    Entry e{PolygonSignedArea(points + first, counts[r]), r, first, counts[r], true, kEmptyGRect};
    e.box.SetBounds(points + first, counts[r]);
    table.push_back(e);
    first += counts[r];
  }
  // largest first, among equal sizes the later ring first; with a size that
  // is no number, by insertion
  bool ordered = true;
  for (const Entry& e : table) ordered = ordered && !std::isnan(e.area);
  if (ordered) {
    std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) {
      const double x = std::fabs(a.area), y = std::fabs(b.area);
      return x != y ? x > y : a.ring > b.ring;
    });
  } else {
    std::vector<Entry> sorted;
    for (const Entry& e : table)
      sorted.insert(std::find_if(sorted.begin(), sorted.end(),
                                 [&](const Entry& t) { return !(std::fabs(t.area) > std::fabs(e.area)); }),
                    e);
    table.swap(sorted);
  }
  bool reversed = false;
  auto inside = [&](const Entry& a, const Entry& b) {
    if (a.box.left < b.box.left || a.box.right > b.box.right || a.box.top < b.box.top || a.box.bottom > b.box.bottom)
      return false;
    return PointsInPolygon(points + a.first, a.count, points + b.first, b.count, false, true);
  };
  auto reverse = [&](Entry& e) {
    ReversePoints(points + e.first, e.count);
    e.area = -e.area;
    reversed = true;
  };
  for (size_t head = 0; head < table.size(); ++head) {
    Entry& e = table[head];
    if (e.pending && wrong(e.area)) reverse(e);
    for (size_t i = head + 1; i < table.size(); ++i) {
      Entry& child = table[i];
      if (!inside(child, e)) continue;
      bool nested = false;
      for (size_t j = head + 1; j < table.size() && !nested; ++j)
        nested = j != i && inside(child, table[j]) && !inside(table[j], child);
      if (nested) continue;
      if ((child.area > 0) == (e.area > 0) && child.area != 0) reverse(child);
      child.pending = false;
    }
  }
  return reversed;
}

// The area of the rings by the walk over every ring for each vertex.
double AreaByWalk(std::vector<GPOINT> points, const std::vector<int>& counts)
{
  const int rings = static_cast<int>(counts.size()), n = static_cast<int>(points.size());
  double sum = 0;
  int at = 0;
  for (int r = 0; r < rings; ++r) {
    const int k = counts[static_cast<size_t>(r)];
    const double abs = std::fabs(PolygonSignedArea(points.data() + at, k));
    int where = 0;
    for (int i = 0; i < k && where == 0; ++i)
      where = PointInPolyPolygon(points.data(), n, counts.data(), rings, r, points[static_cast<size_t>(at + i)]);
    sum += where == 1 ? -abs : abs;
    at += k;
  }
  return std::fabs(sum);
}

Ring Polygon(double cx, double cy, double r, int n, bool clockwise, double turn = 0)
{
  Ring ring;
  for (int i = 0; i < n; ++i) {
    const double a = (clockwise ? -1 : 1) * (turn + 6.283185307179586 * i / n);
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  ring.push_back(ring.front());
  return ring;
}

struct RingSet {
  const char* name;
  std::vector<Ring> rings;
};

// Sets of 40 to 2 000 rings with what makes nesting hard: deep nesting,
// lakes and islands, rings that touch or share an edge, equal rings,
// rings of no area (collinear or one point repeated), long rings.
std::vector<RingSet> ManyRingSets()
{
  std::vector<RingSet> sets;
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> u(0, 1);
  {
    RingSet s{"a lattice of lakes with islands in a long outer ring", {Polygon(500, 500, 800, 600, u(rng) < 0.5)}};
    for (int j = 0; j < 20; ++j)
      for (int i = 0; i < 20; ++i) {
        const double cx = 40 + 48 * i, cy = 40 + 48 * j;
        s.rings.push_back(Polygon(cx, cy, 18 + 4 * u(rng), 8 + (i * j) % 70, u(rng) < 0.5));
        if ((i + j) % 3 == 0) s.rings.push_back(Polygon(cx, cy, 8, 6, u(rng) < 0.5, u(rng)));
      }
    sets.push_back(std::move(s));
  }
  {
    RingSet s{"60 concentric rings", {}};
    for (int k = 0; k < 60; ++k) s.rings.push_back(Polygon(0, 0, 10 + 5 * k, 12 + k, k % 3 == 0));
    sets.push_back(std::move(s));
  }
  {
    RingSet s{"squares touching at corners and edges, some repeated", {}};
    for (int j = 0; j < 12; ++j)
      for (int i = 0; i < 12; ++i) {
        s.rings.push_back(SquareRing(10 * i, 10 * j, 10));
        if ((i * 7 + j) % 5 == 0) s.rings.push_back(SquareRing(10 * i, 10 * j, 10));
        if ((i + 2 * j) % 4 == 0) s.rings.push_back(SquareRing(10 * i + 2, 10 * j, 5));  // touches its square
      }
    s.rings.push_back(SquareRing(0, 0, 120));  // shares the lattice's outline
    sets.push_back(std::move(s));
  }
  {
    RingSet s{"rings of no area among random overlapping rings", {}};
    for (int k = 0; k < 300; ++k) {
      const double cx = 1000 * u(rng), cy = 1000 * u(rng);
      if (k % 10 == 0) {
        s.rings.push_back({{cx, cy}, {cx + 30, cy + 30}, {cx + 60, cy + 60}, {cx, cy}});  // collinear
      } else if (k % 10 == 1) {
        s.rings.push_back({{cx, cy}, {cx, cy}, {cx, cy}, {cx, cy}});  // one point
      } else {
        s.rings.push_back(Polygon(cx, cy, 5 + 200 * u(rng) * u(rng), 5 + static_cast<int>(150 * u(rng)),
                                  u(rng) < 0.5, u(rng)));
      }
    }
    sets.push_back(std::move(s));
  }
  {
    RingSet s{"2 000 small rings in one box", {SquareRing(-10, -10, 1020)}};
    for (int k = 0; k < 2000; ++k) s.rings.push_back(Polygon(1000 * u(rng), 1000 * u(rng), 3 * u(rng) + 0.5, 5, true));
    sets.push_back(std::move(s));
  }
  return sets;
}

}  // namespace

TEST(ManyRings, OrientationIsTheWalkOverEveryPairOfRings)
{
  for (RingSet& set : ManyRingSets()) {
    for (bool outerNegative : {false, true}) {
      std::vector<GPOINT> points, expected;
      std::vector<int> counts;
      JoinRings(set.rings, points, counts);
      ASSERT_GE(counts.size(), 40u);
      expected = points;
      // twice: the second time starts from the first's result (equal rings
      // may turn again)
      for (int pass = 0; pass < 2; ++pass) {
        const bool want =
            OrientRingsByWalk(expected.data(), counts.data(), static_cast<int>(counts.size()), outerNegative);
        EXPECT_EQ(OrientRings(points, counts, outerNegative), want) << set.name << ", pass " << pass;
        ASSERT_EQ(points.size(), expected.size());
        size_t differ = 0;
        for (size_t i = 0; i < points.size(); ++i) differ += !(points[i] == expected[i]);
        EXPECT_EQ(differ, 0u) << set.name << (outerNegative ? ", outer rings negative" : "") << ", pass " << pass;
      }
    }
  }
}

// Bounds that are not finite numbers, and an empty ring, take the walk.
TEST(ManyRings, RingsOfNoFiniteBoundsAreOrientedAsByTheWalk)
{
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  for (int odd = 0; odd < 3; ++odd) {
    std::vector<Ring> rings{Polygon(0, 0, 1000, 200, true)};
    for (int k = 0; k < 50; ++k) rings.push_back(Polygon(-600 + 25 * k, 0, 10, 7, k % 2 == 0));
    if (odd == 0) rings.push_back({{0, 0}, {inf, 5}, {5, 5}, {0, 0}});
    if (odd == 1) rings.push_back({{0, 0}, {nan, 5}, {5, 5}, {0, 0}});
    std::vector<GPOINT> points, expected;
    std::vector<int> counts;
    JoinRings(rings, points, counts);
    if (odd == 2) counts.insert(counts.begin() + 10, 0);
    expected = points;
    const bool want = OrientRingsByWalk(expected.data(), counts.data(), static_cast<int>(counts.size()), false);
    EXPECT_EQ(OrientRings(points, counts, false), want) << odd;
    for (size_t i = 0; i < points.size(); ++i)
      ASSERT_EQ(std::memcmp(&points[i], &expected[i], sizeof(GPOINT)), 0) << odd << " at " << i;
  }
}

class ManyRingsMeasured : public GeometryFixture {
 protected:
  CDisplayList list;
};

// An area's measure tells each ring a lake or an island as the walk over
// every other ring tells it, to the last bit.
TEST_F(ManyRingsMeasured, TheAreaIsTheWalksArea)
{
  for (RingSet& set : ManyRingSets()) {
    std::vector<GPOINT> points;
    std::vector<int> counts;
    JoinRings(set.rings, points, counts);
    DL_Area* a = MakeArea(&list, set.rings);
    ASSERT_NE(a, nullptr) << set.name;
    // MakeArea keeps the rings as they are given
    ASSERT_EQ(a->m_nVertices, static_cast<int>(points.size())) << set.name;
    EXPECT_EQ(a->m_area, AreaByWalk(points, counts)) << set.name;
  }
}

// A ring that is not closed, or has a vertex that is no finite number, is
// walked for every point, as are points that are no finite numbers.
TEST_F(ManyRingsMeasured, OpenRingsAndFarPointsAreMeasuredAsByTheWalk)
{
  const double inf = std::numeric_limits<double>::infinity();
  for (int odd = 0; odd < 3; ++odd) {
    std::vector<Ring> rings{Polygon(0, 0, 1000, 300, false)};
    for (int k = 0; k < 40; ++k) rings.push_back(Polygon(-500 + 25 * k, 0, 10, 7, false));
    Ring open = SquareRing(-110, -110, 220);
    open.pop_back();  // not closed: still the lakes within it are islands
    if (odd == 0) rings.push_back(open);
    if (odd == 1) rings.push_back({{-110, -110}, {110, -110}, {110, inf}, {-110, 110}, {-110, -110}});
    if (odd == 2) rings.push_back({{1e300, 1e300}, {inf, 1e300}, {1e300, inf}, {1e300, 1e300}});
    std::vector<GPOINT> points;
    std::vector<int> counts;
    JoinRings(rings, points, counts);
    DL_Area* a = MakeArea(&list, rings);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_nVertices, static_cast<int>(points.size()));
    const double want = AreaByWalk(points, counts);
    if (odd == 0) {
      ASSERT_LT(want, 3.1 * 1000 * 1000 - 20 * 300);  // the lakes within the open ring count
    }
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(a->m_area)) << odd;
    else
      EXPECT_EQ(a->m_area, want) << odd;
  }
}
