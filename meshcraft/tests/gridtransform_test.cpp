// Grid transforms: nodes, limits and faults move together.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "meshcraft/GridTransform.h"
#include "gridops_support.h"
#include "test_support.h"

using namespace grd;
using gridops_test::IndexGrid;
using grdtest::ScopedRecorder;

namespace {

// A 3 x 4 grid over x 10..16, y 100..104 with one fault through three node
// positions.
CGrid FaultedGrid() {
  CGrid g = IndexGrid(3, 4);
  // With 4 columns and 3 rows these limits make the spacing 2 in both directions.
  g.SetXMin(10);
  g.SetXMax(16);
  g.SetYMin(100);
  g.SetYMax(104);
  CFaults f;
  f.AddPolyline({{14, 102}, {10, 100}, {16, 104}});  // nodes (1, 2), (0, 0), (2, 3)
  g.SetFaults(f);
  return g;
}

// The position of the node holding v.
bool FindNode(const CGrid& g, double v, double& x, double& y) {
  // IndexGrid numbers its nodes 100 x row + column, so each value occurs once and identifies its
  // node after any move. Without a match x and y are left unset.
  for (int r = 0; r < g.GetNRow(); ++r)
    for (int c = 0; c < g.GetNCol(); ++c)
      if (g.GetNode(r, c) == v) {
        x = g.GetXMin() + c * g.GetXSize();
        y = g.GetYMin() + r * g.GetYSize();
        return true;
      }
  return false;
}

// Every fault vertex still lies on the node it was put on.
void ExpectFaultsOnNodes(const CGrid& g) {
  // The values at the three nodes of FaultedGrid, in the order of the fault's vertices; a
  // transform that reordered the vertices would fail here.
  const double values[3] = {102, 0, 203};
  const CFaults::Polyline& line = g.GetFaults().GetPolyline(0);
  ASSERT_EQ(line.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    double x, y;
    // An assertion that ends the function, because x and y hold nothing usable when the node is
    // not found.
    ASSERT_TRUE(FindNode(g, values[i], x, y));
    EXPECT_NEAR(line[i].x, x, 1e-12) << "vertex " << i;
    EXPECT_NEAR(line[i].y, y, 1e-12) << "vertex " << i;
  }
}

}  // namespace

TEST(GridTransform, QuarterTurnOfTwoByThree) {
  CGrid g = IndexGrid(2, 3);
  g.SetXMax(4);  // x 0..4, y 0..1
  ASSERT_TRUE(RotateGrid(g, 90));
  ASSERT_EQ(g.GetNRow(), 3);
  ASSERT_EQ(g.GetNCol(), 2);
  // The extents change places: x takes the old y range 0..1 and y the old x range 0..4.
  EXPECT_EQ(g.GetXMin(), 0);
  EXPECT_EQ(g.GetXMax(), 1);
  EXPECT_EQ(g.GetYMin(), 0);
  EXPECT_EQ(g.GetYMax(), 4);
  EXPECT_EQ(g.GetNode(0, 1), 0.0);  // input (0, 0)
  // Input row i becomes output column 1 - i and input column j becomes output row j. Input (1, 2),
  // which holds 102, is therefore found at (2, 0).
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(g.GetNode(j, 2 - 1 - i), 100.0 * i + j);
  // A node east of the centre goes north: input (0, 2) ends in the top row.
  EXPECT_EQ(g.GetNode(2, 1), 2.0);
}

TEST(GridTransform, HalfTurnReversesRowsAndColumns) {
  CGrid g = IndexGrid(3, 4);
  ASSERT_TRUE(RotateGrid(g, 180));
  ASSERT_EQ(g.GetNRow(), 3);
  ASSERT_EQ(g.GetNCol(), 4);
  EXPECT_EQ(g.GetXMax(), 3);
  EXPECT_EQ(g.GetYMax(), 2);
  // Node (0, 0) now holds 203, the value of the opposite corner (2, 3).
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g.GetNode(r, c), 100.0 * (2 - r) + (3 - c));
}

TEST(GridTransform, AnglesCountInWholeQuarterTurns) {
  struct Case {
    double angle, same;
  } cases[] = {{-90, 270}, {89.9995, 90}, {450, 90}, {-180, 180}, {-270, 90}, {630, 270}};
  for (const Case& k : cases) {
    CGrid a = IndexGrid(3, 4), b = IndexGrid(3, 4);
    ASSERT_TRUE(RotateGrid(a, k.angle));
    ASSERT_TRUE(RotateGrid(b, k.same));
    ASSERT_EQ(a.GetNRow(), b.GetNRow()) << k.angle;
    for (int r = 0; r < a.GetNRow(); ++r)
      for (int c = 0; c < a.GetNCol(); ++c) EXPECT_EQ(a.GetNode(r, c), b.GetNode(r, c)) << k.angle;
  }
  // Angles that are no quarter turn are accepted but move nothing, and 89.99 is already too far
  // from 90. A full turn likewise leaves everything in place.
  for (double none : {45.0, 360.0, 0.0, -45.0, 89.99}) {
    CGrid g = IndexGrid(3, 4);
    const double* before = g.GetData();
    ASSERT_TRUE(RotateGrid(g, none));
    // The same address shows that the node block was neither replaced nor copied.
    EXPECT_EQ(g.GetData(), before) << none;
    EXPECT_EQ(g.GetNRow(), 3);
    EXPECT_EQ(g.GetNode(1, 2), 102.0);
  }
}

TEST(GridTransform, QuarterTurnKeepsTheGridsOwnMembers) {
  CGrid g = IndexGrid(3, 4);
  g.SetFileName("/data/surface.grd");
  g.SetFileFormat(2);
  g.SetBlankVal(1e30);
  g.SetRotation(12.5);
  // These Z limits do not fit the node values 0..203, so they survive only if they are carried
  // over and not recomputed from the nodes.
  g.SetZMin(-7);
  g.SetZMax(9);
  ASSERT_TRUE(RotateGrid(g, 90));
  EXPECT_STREQ(g.GetFileName(), "/data/surface.grd");
  EXPECT_EQ(g.GetFileFormat(), 2);
  EXPECT_EQ(g.GetBlankVal(), 1e30);
  EXPECT_EQ(g.GetRotation(), 12.5);
  EXPECT_EQ(g.GetZMin(), -7);
  EXPECT_EQ(g.GetZMax(), 9);
}

// The faults stay on the surface features they belong to, for every turn
// and mirror.
TEST(GridTransform, FaultsFollowTheNodes) {
  for (double angle : {90.0, 180.0, 270.0, -90.0}) {
    SCOPED_TRACE(angle);
    // Each turn starts from a fresh grid, so an error in one cannot be hidden or made worse by the
    // next.
    CGrid g = FaultedGrid();
    ASSERT_TRUE(RotateGrid(g, angle));
    ExpectFaultsOnNodes(g);
  }
  CGrid mx = FaultedGrid();
  ASSERT_TRUE(MirrorXGrid(mx));
  ExpectFaultsOnNodes(mx);
  CGrid my = FaultedGrid();
  ASSERT_TRUE(MirrorYGrid(my));
  ExpectFaultsOnNodes(my);
  CGrid off = FaultedGrid();
  ASSERT_TRUE(OffsetGrid(off, -3.5, 20));
  ExpectFaultsOnNodes(off);
  CGrid sc = FaultedGrid();
  // The factors differ, so exchanging the x and y scales would move the vertices off their nodes.
  ASSERT_TRUE(ScaleGrid(sc, 2, 0.5));
  ExpectFaultsOnNodes(sc);
}

TEST(GridTransform, QuarterTurnOfFaultMovesAboutTheExtent) {
  CGrid g = FaultedGrid();
  ASSERT_TRUE(RotateGrid(g, 90));
  // (x, y) -> (yMin + yMax - y, x) with the limits before the turn.
  const CFaults::Polyline& line = g.GetFaults().GetPolyline(0);
  // The first vertex (14, 102) goes to x = 100 + 104 - 102 = 102 and y = 14; the second, a corner
  // of the grid, goes to (104, 10), again a corner.
  EXPECT_DOUBLE_EQ(line[0].x, 102);
  EXPECT_DOUBLE_EQ(line[0].y, 14);
  EXPECT_DOUBLE_EQ(line[1].x, 104);
  EXPECT_DOUBLE_EQ(line[1].y, 10);
}

TEST(GridTransform, MirrorsKeepTheMiddle) {
  // An odd number of columns has a middle one that is its own mirror image and must keep its
  // values.
  CGrid g = IndexGrid(3, 5);
  ASSERT_TRUE(MirrorXGrid(g));
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(g.GetNode(r, 2), 100.0 * r + 2);
    EXPECT_EQ(g.GetNode(r, 0), 100.0 * r + 4);
    EXPECT_EQ(g.GetNode(r, 4), 100.0 * r);
  }
  EXPECT_EQ(g.GetXMax(), 4);
  CGrid h = IndexGrid(3, 4);
  ASSERT_TRUE(MirrorYGrid(h));
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(h.GetNode(0, c), 200.0 + c);
    // Row 1 is the middle of three and stays, while rows 0 and 2 change places.
    EXPECT_EQ(h.GetNode(1, c), 100.0 + c);
    EXPECT_EQ(h.GetNode(2, c), c);
  }
}

TEST(GridTransform, OffsetAndScaleMoveLimitsOnly) {
  CGrid g = FaultedGrid();
  g.SetZMin(0);
  g.SetZMax(203);
  ASSERT_TRUE(OffsetGrid(g, 1.5, -2));
  EXPECT_EQ(g.GetXMin(), 11.5);
  EXPECT_EQ(g.GetXMax(), 17.5);
  EXPECT_EQ(g.GetYMin(), 98);
  EXPECT_EQ(g.GetYMax(), 102);
  // The vertex x of 14 moves with the limits: 14 + 1.5 = 15.5.
  EXPECT_EQ(g.GetFaults().GetPolyline(0)[0].x, 15.5);
  EXPECT_EQ(g.GetFaults().GetPolyline(0)[0].y, 100);
  EXPECT_EQ(g.GetNode(1, 2), 102.0);
  EXPECT_EQ(g.GetZMax(), 203);

  CGrid s = FaultedGrid();
  ASSERT_TRUE(ScaleGrid(s, 2, 1));
  EXPECT_EQ(s.GetXMin(), 10);
  // Scaling holds the lower limit fixed and stretches the extent: 10 + 2 x (16 - 10) = 22. The
  // vertex at 14 goes to 10 + 2 x 4 = 18 by the same rule.
  EXPECT_EQ(s.GetXMax(), 22);
  EXPECT_EQ(s.GetYMax(), 104);
  EXPECT_EQ(s.GetFaults().GetPolyline(0)[0].x, 18);
}

TEST(GridTransform, CopiesOfTheNodesAreNotChanged) {
  CGrid g = IndexGrid(3, 4);
  const CGrid copy = g;  // shares the node block
  // The nodes are shared at this point, so the mirror has to work on a block of its own or the
  // copy would change with it.
  ASSERT_TRUE(MirrorXGrid(g));
  ASSERT_TRUE(RotateGrid(g, 180));
  // A second grid sharing the copy's nodes, to test the quarter turn, which also changes the
  // number of rows and columns.
  CGrid turned = copy;
  ASSERT_TRUE(RotateGrid(turned, 90));
  EXPECT_EQ(copy.GetNode(0, 0), 0.0);
  EXPECT_EQ(copy.GetNode(2, 3), 203.0);
  EXPECT_EQ(copy.GetNRow(), 3);
  EXPECT_EQ(g.GetNode(0, 0), 200.0);  // mirrored, then turned by half
}

TEST(GridTransform, OneRowFailsEveryTransform) {
  ScopedRecorder rec;
  CGrid g(1, 4);
  g.SetXMin(0);
  g.SetXMax(3);
  g.SetYMin(0);
  g.SetYMax(1);
  g.SetZMin(0);
  g.SetZMax(0);
  // Lambdas without captures convert to plain function pointers, which lets calls with different
  // arguments run through one loop.
  bool (*calls[])(CGrid&) = {
      [](CGrid& x) { return OffsetGrid(x, 1, 1); }, [](CGrid& x) { return ScaleGrid(x, 2, 2); },
      [](CGrid& x) { return RotateGrid(x, 90); },   [](CGrid& x) { return MirrorXGrid(x); },
      [](CGrid& x) { return MirrorYGrid(x); }};
  for (auto call : calls) {
    // Cleared for each transform, so the count of one error below belongs to this call alone.
    rec->events.clear();
    EXPECT_FALSE(call(g));
    ASSERT_EQ(rec->Errors().size(), 1u);
    EXPECT_EQ(rec->Errors()[0].id, 25014);
  }
  // Still the value set above: none of the five failed calls, the offset and the scaling included,
  // moved the limits.
  EXPECT_EQ(g.GetXMax(), 3);
}

TEST(GridTransform, GridWithoutNodesIsAnInternalError) {
  ScopedRecorder rec;
  CGrid g = IndexGrid(3, 3);
  g.SetZMin(0);
  g.SetZMax(1);
  g.FreeMatrix();
  EXPECT_THROW(
      {
        try {
          RotateGrid(g, 90);
        } catch (int id) {
          // EXPECT_THROW checks only the type of what is thrown. The number is therefore checked
          // here, and the exception is thrown on for the outer macro to see.
          EXPECT_EQ(id, 25001);
          throw;
        }
      },
      int);
}
