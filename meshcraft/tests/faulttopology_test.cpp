/*
 * Checks the geometry built from fault polylines: the network of segments, the linked nodes around
 * their ends and corners, and the tree that answers whether a line crosses a fault. Most tests go
 * through a fixture that loads the network first and derives nodes and tree from it. Node
 * positions are expected slightly off the fault lines, by an amount tied to the network's epsilon.
 * The tie-breaking test fills the segments directly, and the last test exercises the left and
 * right predicates on their own.
 */
#include "meshcraft/FaultTopology.h"

#include <gtest/gtest.h>

#include <cmath>

#include "text_report.h"

using namespace grd;

namespace {

// The network must be loaded before the other two, since both are built from its segments.
struct Topology {
  CFaultNetwork network;
  CFaultNodes nodes;
  CFaultTree tree;
  explicit Topology(const FaultPolylines& faults) {
    network.Load(faults);
    nodes.Load(network);
    tree.Build(network);
  }
};

}  // namespace

TEST(FaultTopology, SingleSegment) {
  Topology t({{RPoint(0, 0), RPoint(10, 0)}});
  ASSERT_EQ(t.nodes.Count(), 2);
  const double eps = t.network.epsilon;
  // For this fault the value is 20 / 2147483647, about 9.3e-9. That is far above the tolerances
  // used below, so a node left exactly on the fault's end would fail the position checks.
  EXPECT_DOUBLE_EQ(eps, 2 * 10 / 2147483647.0);
  const CFaultNode &a = t.nodes[0], &b = t.nodes[1];
  // With only two nodes, the ring around the segment makes each node both the first and the second
  // neighbour of the other.
  EXPECT_EQ(a.m_First, &b);
  EXPECT_EQ(a.m_Second, &b);
  EXPECT_EQ(b.m_First, &a);
  EXPECT_EQ(b.m_Second, &a);
  EXPECT_FALSE(a.m_Left);
  EXPECT_FALSE(b.m_Left);
  EXPECT_NEAR(a.position.x, -eps, 1e-15);
  EXPECT_NEAR(a.position.y, 0, 1e-15);
  EXPECT_NEAR(b.position.x, 10 + eps, 1e-12);
  ASSERT_NE(t.tree.Root(), nullptr);
  // A single segment needs no branch above it, so the root itself is a leaf.
  EXPECT_NE(dynamic_cast<const CFaultTreeLeaf*>(t.tree.Root()), nullptr);
  // An end node sees everything but along its own segment.
  EXPECT_FALSE(a.InWedge(a.position));
  EXPECT_TRUE(a.InWedge(RPoint(5, 1)));
  EXPECT_TRUE(a.InWedge(RPoint(-3, -2)));
  EXPECT_TRUE(a.InWedge(RPoint(5, 0)));  // the node is off the line's end: the segment lies ahead of it
}

// Two free ends give one node each and the corner gives two, one on either side, hence four nodes.
TEST(FaultTopology, RightAngleCorners) {
  Topology t({{RPoint(10, 0), RPoint(0, 0), RPoint(0, 10)}});
  ASSERT_EQ(t.nodes.Count(), 4);
  int inner = -1, outer = -1;
  for (int i = 0; i < 4; ++i) {
    const CFaultNode& n = t.nodes[i];
    // The window of 1e-6 is wide enough for the tiny offset from the corner and far too small to
    // reach the ends 10 away. The conditional picks which of the two variables receives the index.
    if (std::fabs(n.position.x) < 1e-6 && std::fabs(n.position.y) < 1e-6) (n.m_Left ? inner : outer) = i;
    // Links are mutual.
    EXPECT_EQ(n.m_First->m_Second, &n);
    EXPECT_EQ(n.m_Second->m_First, &n);
  }
  ASSERT_GE(inner, 0);
  ASSERT_GE(outer, 0);
  const CFaultNode &in = t.nodes[inner], &out = t.nodes[outer];
  EXPECT_GT(in.position.x, 0);
  // Equal coordinates put the node on the bisector of the right angle.
  EXPECT_NEAR(in.position.x, in.position.y, 1e-15);
  EXPECT_LT(out.position.x, 0);
  EXPECT_NEAR(out.position.x, out.position.y, 1e-15);
  // The inner node's wedge is the quarter between the two arms, and the outer node's is the
  // remaining three quarters, so (3, 4) belongs to the first only.
  EXPECT_TRUE(in.InWedge(RPoint(3, 4)));
  EXPECT_FALSE(in.InWedge(RPoint(-3, 4)));
  EXPECT_FALSE(out.InWedge(RPoint(3, 4)));
  EXPECT_TRUE(out.InWedge(RPoint(-3, 4)));
  EXPECT_TRUE(out.InWedge(RPoint(3, -4)));
  TextReport report;
  t.nodes.Dump(report);
  EXPECT_NE(report.text.find("\tL\t("), std::string::npos);
  EXPECT_NE(report.text.find("\tR\t("), std::string::npos);
}

TEST(FaultTopology, BarrierTest) {
  Topology t({{RPoint(0, 0), RPoint(4, 0)}, {RPoint(10, 10), RPoint(12, 10)}});
  // The second row meets y = 0 at x = 3.75, just inside the fault that ends at 4. Running along a
  // fault does not count as crossing it.
  struct Case {
    RPoint p, q;
    bool blocked;
  } cases[] = {
      {{2, -1}, {2, 1}, true},      // crossing
      {{4.5, -1}, {3, 1}, true},    // crossing near the end
      {{-1, 0}, {6, 0}, false},     // collinear, overlapping
      {{0, 5}, {12, 5}, false},     // between the faults
      {{11, 9}, {11, 12}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(t.tree.Crosses(c.p, c.q), c.blocked) << c.p.x << "," << c.p.y << " " << c.q.x;
  // From a fault's end point (as the network snapped it), and touching a
  // fault only at its end point.
  RPoint end = t.network.segments[0].end;
  // Touching an end point blocks the line, whichever of its two points lies there. This is why
  // nodes have to stand off the fault's ends: a path starting exactly on one would be blocked at
  // once.
  EXPECT_TRUE(t.tree.Crosses(end, RPoint(end.x, end.y + 3)));
  EXPECT_TRUE(t.tree.Crosses(RPoint(end.x + 1, end.y + 1), end));
  EXPECT_FALSE(t.tree.Crosses(RPoint(end.x + 1, end.y + 1), RPoint(end.x + 1, end.y + 5)));
  // A tree that was never built has no root to descend from and must report no crossing.
  CFaultTree empty;
  EXPECT_FALSE(empty.Crosses(RPoint(0, -1), RPoint(0, 1)));
  CFaultTree copy(t.tree);
  EXPECT_TRUE(copy.Crosses(RPoint(2, -1), RPoint(2, 1)));
}

// All three segments have the same unit bounding box, so every pair ties. The expected dump joins
// segments 0 and 1 first, with segment 1 as the first child, and then adds segment 2.
TEST(FaultTopology, TreeMergesTheFirstOfTiedPairs) {
  CFaultNetwork network;
  network.segments = {RSegment(0, 0, 1, 1), RSegment(1, 0, 0, 1), RSegment(0, 1, 1, 0)};
  CFaultTree tree;
  ASSERT_TRUE(tree.Build(network));
  TextReport report;
  tree.Dump(report);
  EXPECT_NE(report.text.find("[0]\tB\t[1]\t[2]\t0\t1\t1\t0\n"
                             "[1]\tB\t[3]\t[4]\t0\t1\t1\t0\n"
                             "[3]\tL\t1\t0\t0\t1\n"
                             "[4]\tL\t0\t0\t1\t1\n"
                             "[2]\tL\t0\t1\t1\t0\n"),
            std::string::npos)
      << report.text;
}

// The two predicates are not complements: both are false for a point in line with A and B but not
// between them, so a false IsLeft does not imply IsRight.
TEST(FaultTopology, OrientationTests) {
  RPoint A(0, 0), B(4, 0);
  EXPECT_TRUE(IsLeft(A, B, RPoint(1, 1)));
  EXPECT_FALSE(IsRight(A, B, RPoint(1, 1)));
  EXPECT_TRUE(IsRight(A, B, RPoint(1, -1)));
  // Collinear strictly inside: exactly one of the two.
  EXPECT_TRUE(IsLeft(A, B, RPoint(2, 0)) != IsRight(A, B, RPoint(2, 0)));
  EXPECT_TRUE(IsLeft(RPoint(0, 4), RPoint(0, 0), RPoint(0, 2)) != IsRight(RPoint(0, 4), RPoint(0, 0), RPoint(0, 2)));
  // Collinear outside or at an end: neither.
  for (RPoint c : {RPoint(5, 0), RPoint(0, 0), RPoint(4, 0), RPoint(-1, 0)}) {
    EXPECT_FALSE(IsLeft(A, B, c));
    EXPECT_FALSE(IsRight(A, B, c));
  }
}
