// The polygon set class checked against membership computed here: a point
// is in a set when an odd number of its contours contain it (a plain ray
// count written in this file), and the area of a result is compared with
// the count of grid cell centres it covers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vazudur2/ImaPolygon.h"

namespace {

using Ring = std::vector<GPOINT>;

// Casts a ray from (x, y) towards greater x and flips the parity at each edge it crosses.
// Comparing both ends with the same strict > counts a vertex shared by two edges once and skips
// horizontal edges, so the division never has a zero divisor. The edge from the last vertex back
// to the first is included, so open and closed rings give the same answer; an empty ring contains
// nothing.
bool InRing(const Ring& r, double x, double y)
{
  bool odd = false;
  for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
    if ((r[i].y > y) != (r[j].y > y) && x < r[j].x + (y - r[j].y) * (r[i].x - r[j].x) / (r[i].y - r[j].y))
      odd = !odd;
  return odd;
}

// Even-odd rule over whole rings: with Square(0, 0, 20) and Square(5, 5, 10), the point (10, 10)
// is in both, so the parity flips twice and the point is outside.
bool InSet(const std::vector<Ring>& rings, double x, double y)
{
  bool odd = false;
  for (const Ring& r : rings)
    if (InRing(r, x, y))
      odd = !odd;
  return odd;
}

// Adds the rings one call at a time, so n serves as a count array of one element.
CImaPolygon Make(const std::vector<Ring>& rings)
{
  CImaPolygon p;
  for (const Ring& r : rings) {
    int n = static_cast<int>(r.size());
    p.AddContours(r.data(), &n, 1);
  }
  return p;
}

// Reads the result in two passes: null arrays give the total vertex count, then arrays of the
// right size are filled. Passing true asks for closed rings, so each count includes the repeated
// first vertex and the running offset must step over it too.
std::vector<Ring> RingsOf(const CImaPolygon& p)
{
  unsigned total = p.GetPolyPolygon(static_cast<GPOINT*>(nullptr), static_cast<int*>(nullptr), true);
  std::vector<GPOINT> pts(total);
  std::vector<int> counts(p.GetNumContours());
  EXPECT_EQ(p.GetPolyPolygon(pts.data(), counts.data(), true), total);
  std::vector<Ring> out;
  size_t at = 0;
  for (int c : counts) {
    out.emplace_back(pts.begin() + static_cast<long>(at), pts.begin() + static_cast<long>(at + c));
    EXPECT_EQ(out.back().front(), out.back().back()) << "closed output ring";
    at += static_cast<size_t>(c);
  }
  return out;
}

// Needs closed rings, since the edge from the last vertex to the first is not added. Square(0, 0,
// 10) sums to 200, halved to 100. The absolute value is taken after summing over all rings, so it
// does not matter which direction the outer rings run, but holes still subtract.
double ShoelaceAbsSum(const std::vector<Ring>& rings)
{
  // Result rings do not cross, so holes are of the opposite sign: the signed
  // sum is the covered area.
  double s = 0;
  for (const Ring& r : rings)
    for (size_t i = 0; i + 1 < r.size(); ++i)
      s += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
  return std::fabs(s / 2);
}

// The first corner is repeated at the end, so a square has five vertices and can go straight into
// ShoelaceAbsSum.
Ring Square(double x0, double y0, double size)
{
  return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}};
}

enum class Op { Union, Intersection, Difference, Xor };

// Rings may be open or closed: the squares repeat their first corner, the bars do not, so the
// cases cover both kinds of input.
struct SetCase {
  const char* name;
  std::vector<Ring> a;
  std::vector<Ring> b;
  Op op;
};

// The set operation on the membership of a single point. The return after the switch is reached
// only by a value outside the enumerators.
bool Expect(Op op, bool inA, bool inB)
{
  switch (op) {
    case Op::Union:
      return inA || inB;
    case Op::Intersection:
      return inA && inB;
    case Op::Difference:
      return inA && !inB;
    case Op::Xor:
      return inA != inB;
  }
  return false;
}

}  // namespace

class ImaPolygonSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(ImaPolygonSets, MembershipOnAGridMatchesTheSetOperation)
{
  const SetCase& c = GetParam();
  CImaPolygon p = Make(c.a);
  CImaPolygon q = Make(c.b);
  // The operation changes p in place with q as the second operand, so the result is read from p
  // while c.a and c.b stay available for the expected membership.
  bool ok = c.op == Op::Union          ? p.Union(q)
            : c.op == Op::Intersection ? p.Intersection(q)
            : c.op == Op::Difference   ? p.Difference(q)
                                       : p.XOR(q);
  ASSERT_TRUE(ok);
  std::vector<Ring> result = RingsOf(p);
  int covered = 0;
  const double step = 0.25;
  // Samples lie at odd eighths (-9.875, -9.625 and so on) while the inputs have whole-number
  // edges, so no sample falls on an edge. Steps of 0.25 add up exactly in binary. The union of the
  // first two squares has area 175, which is 2800 cells of 0.0625.
  for (double y = -9.875; y < 30; y += step)
    for (double x = -9.875; x < 30; x += step) {
      bool want = Expect(c.op, InSet(c.a, x, y), InSet(c.b, x, y));
      ASSERT_EQ(InSet(result, x, y), want) << c.name << " at " << x << "," << y;
      // The class's own point test must agree as well as the contours it returns.
      ASSERT_EQ(p.PointInside({x, y}) > 0, want) << c.name << " at " << x << "," << y;
      covered += want;
    }
  // Cell centres on a grid aligned with the inputs' edges count the area exactly.
  EXPECT_NEAR(ShoelaceAbsSum(result), covered * step * step, 1e-9) << c.name;
}

// The tests are named by index because gtest allows no spaces in a test name; the readable name
// appears in the failure messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImaPolygonSets,
    ::testing::Values(
        SetCase{"overlapping squares union", {Square(0, 0, 10)}, {Square(5, 5, 10)}, Op::Union},
        SetCase{"overlapping squares intersection", {Square(0, 0, 10)}, {Square(5, 5, 10)}, Op::Intersection},
        SetCase{"overlapping squares difference", {Square(0, 0, 10)}, {Square(5, 5, 10)}, Op::Difference},
        SetCase{"overlapping squares xor", {Square(0, 0, 10)}, {Square(5, 5, 10)}, Op::Xor},
        SetCase{"square with a hole and a bar", {Square(0, 0, 20), Square(5, 5, 10)}, {{{8, -5}, {12, -5}, {12, 25}, {8, 25}}},
                Op::Union},
        SetCase{"hole cut by a bar", {Square(0, 0, 20), Square(5, 5, 10)}, {{{8, -5}, {12, -5}, {12, 25}, {8, 25}}},
                Op::Intersection},
        SetCase{"island in a lake", {Square(0, 0, 20), Square(4, 4, 12), Square(8, 8, 4)}, {Square(6, 6, 20)},
                Op::Difference}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return "case" + std::to_string(info.index); });

// The diagonals cross at (5, 5), leaving two triangles of area 25. They run in opposite directions
// in the input ring, whose own signed area is 0, so a sum of 50 also shows that both result rings
// run the same way.
TEST(ImaPolygon, SelfIntersectionOfABowTieGivesTwoTriangles)
{
  Ring bow{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
  CImaPolygon p = Make({bow});
  // Intersecting a set with itself keeps its membership but makes the operation split the contour
  // where it crosses itself.
  CImaPolygon copy(p);
  ASSERT_TRUE(p.Intersection(copy));
  std::vector<Ring> rings = RingsOf(p);
  ASSERT_EQ(rings.size(), 2u);
  for (const Ring& r : rings)
    EXPECT_EQ(r.size(), 4u);  // three corners and the closing vertex
  EXPECT_NEAR(ShoelaceAbsSum(rings), 50.0, 1e-9);
  // The triangles (0,0) (5,5) (0,10) and (10,0) (10,10) (5,5).
  EXPECT_EQ(p.PointInside({2, 5}), 1);
  EXPECT_EQ(p.PointInside({8, 5}), 1);
  EXPECT_EQ(p.PointInside({5, 2}), -1);
  EXPECT_EQ(p.PointInside({5, 8}), -1);
}

// True with no contours means an empty set, as opposed to an operation that failed: disjoint
// squares, a square wholly covered by the one subtracted, and a set that never had a contour as
// the left operand.
TEST(ImaPolygon, EmptyResultsAreSuccesses)
{
  CImaPolygon a = Make({Square(0, 0, 1)});
  CImaPolygon b = Make({Square(5, 5, 1)});
  EXPECT_TRUE(a.Intersection(b));
  EXPECT_EQ(a.GetNumContours(), 0u);
  EXPECT_EQ(a.GetTotalVertexCount(), 0u);
  EXPECT_EQ(a.GetPolyPolygon(static_cast<GPOINT*>(nullptr), static_cast<int*>(nullptr), true), 0u);

  CImaPolygon c = Make({Square(2, 2, 1)});
  CImaPolygon cover = Make({Square(0, 0, 10)});
  EXPECT_TRUE(c.Difference(cover));
  EXPECT_EQ(c.GetNumContours(), 0u);

  CImaPolygon empty;
  EXPECT_TRUE(empty.Union(cover));
  EXPECT_EQ(empty.GetNumContours(), 1u);
}

TEST(ImaPolygon, InputVerticesComeBackExactly)
{
  // The fractions are eighths or coarser, so binary floating point holds the coordinates exactly
  // and they can be compared with == below.
  Ring r{{1000000.125, 2000000.5}, {3000000.25, 2000000.5}, {3000000.25, 5000000.75}, {1000000.125, 2000000.5}};
  CImaPolygon p = Make({r});
  CImaPolygon q(p);
  ASSERT_TRUE(p.Union(q));
  std::vector<Ring> out = RingsOf(p);
  ASSERT_EQ(out.size(), 1u);
  // The result may start at another vertex, so each corner is searched for; the closing vertex is
  // left out as a repeat of the first.
  for (size_t i = 0; i + 1 < r.size(); ++i) {
    bool found = false;
    for (const GPOINT& v : out[0])
      found |= v == r[i];
    EXPECT_TRUE(found) << i;
  }
}

TEST(ImaPolygon, CopiesAreIndependentAndCountsMayBeUnsigned)
{
  Ring r = Square(0, 0, 4);
  unsigned n = static_cast<unsigned>(r.size());
  CImaPolygon a(r.data(), &n, 1);
  CImaPolygon b = a;
  CImaPolygon other = Make({Square(10, 10, 1)});
  // Only b is changed: a keeps its single contour while b gains the disjoint square.
  ASSERT_TRUE(b.Union(other));
  EXPECT_EQ(a.GetNumContours(), 1u);
  EXPECT_EQ(b.GetNumContours(), 2u);
  std::vector<GPOINT> pts(b.GetPolyPolygon(static_cast<GPOINT*>(nullptr), static_cast<unsigned*>(nullptr), false));
  std::vector<unsigned> counts(b.GetNumContours());
  EXPECT_EQ(b.GetPolyPolygon(pts.data(), counts.data(), false), 8u);  // open: 4 + 4
  // The sum is checked because the order of the two contours is not fixed here.
  EXPECT_EQ(counts[0] + counts[1], 8u);
}

TEST(ImaPolygon, CoordinatesBeyondTheRangeFailWithoutChange)
{
  Ring big{{0, 0}, {1e300, 0}, {1e300, 1e300}, {0, 0}};
  Ring bad{{0, 0}, {INFINITY, 0}, {1, 1}, {0, 0}};
  CImaPolygon p = Make({bad});
  CImaPolygon q = Make({big});
  // The ring with the infinite corner was taken by AddContours; it is the operation that fails,
  // and p keeps the contour it had.
  EXPECT_FALSE(p.Union(q));
  EXPECT_EQ(p.GetNumContours(), 1u);
}

// A ring added inside the union of the rings it lies in makes a hole there;
// one added inside that hole an island again; the next operation keeps them.
TEST(ImaPolygon, ARingAddedInsideAUnionMakesAHoleAndTheNextAnIsland)
{
  CImaPolygon p = Make({Square(0, 0, 10)});
  CImaPolygon other = Make({Square(6, 0, 10)});
  ASSERT_TRUE(p.Union(other));
  // One contour matters for the parity below: with two overlapping squares left, (7, 5) would lie
  // in both of them and in the added ring, which is odd and so inside.
  ASSERT_EQ(p.GetNumContours(), 1u);
  Ring hole = Square(4, 2, 6);
  int n = static_cast<int>(hole.size());
  ASSERT_TRUE(p.AddContours(hole.data(), &n, 1));
  EXPECT_EQ(p.GetNumContours(), 2u);
  EXPECT_EQ(p.PointInside({1, 1}), 1);
  EXPECT_EQ(p.PointInside({7, 5}), -1);
  Ring island = Square(6, 4, 2);
  n = static_cast<int>(island.size());
  ASSERT_TRUE(p.AddContours(island.data(), &n, 1));
  // (7, 5) now lies in three contours, outline, hole and island, so it is inside again, while (5,
  // 3) lies in the first two only.
  EXPECT_EQ(p.PointInside({7, 5}), 1);
  EXPECT_EQ(p.PointInside({5, 3}), -1);
  // a union with an empty set keeps the hole and the island as they are
  CImaPolygon nothing;
  ASSERT_TRUE(p.Union(nothing));
  EXPECT_EQ(p.GetNumContours(), 3u);
  EXPECT_EQ(p.PointInside({1, 1}), 1);
  EXPECT_EQ(p.PointInside({5, 3}), -1);
  EXPECT_EQ(p.PointInside({7, 5}), 1);
  std::vector<Ring> rings = RingsOf(p);
  // The union spans 16 x 10, the hole 6 x 6 and the island 2 x 2, which leaves 128.
  EXPECT_NEAR(ShoelaceAbsSum(rings), 160.0 - 36.0 + 4.0, 1e-9);
}
