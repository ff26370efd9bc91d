// Bordering neighbours of an area and the nearest segment over parts.
#include <gtest/gtest.h>

#include "analysis/Neighbors.h"
#include "document/tests/doc_test_support.h"

namespace {

class Neighbours : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    list = doc->GetActiveLayer()->GetDisplayList();
  }
  DL_Area* Rect(double x0, double y0, double x1, double y1)
  {
    return CreateAreaFromArrays(list, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {5}, nullptr, nullptr, 1);
  }
  CDisplayList* list = nullptr;
};

TEST_F(Neighbours, EdgesAndCornersTouchButPlusSignsAndGapsDoNot)
{
  DL_Area* a = Rect(0, 0, 100, 100);
  DL_Area* edge = Rect(100, 0, 200, 100);
  DL_Area* corner = Rect(100, 100, 200, 200);
  Rect(0, 101, 100, 200);                    // a gap of one unit
  Rect(-50, 40, 150, 60);                    // a's own bar (its vertices lie outside a, a's outside it)
  DL_Area* plusA = Rect(1000, 940, 1200, 960);
  DL_Area* plusB = Rect(1090, 800, 1110, 1100);
  const auto found = FindNeighbors(list, a, true);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], edge);
  EXPECT_EQ(found[1], corner);
  EXPECT_TRUE(edge->IsSelected());
  // bars laid across each other overlap: neighbours though no vertex of
  // one lies in the other
  EXPECT_EQ(FindNeighbors(list, plusA, false), (std::vector<DisplayObject*>{plusB}));
}

TEST_F(Neighbours, ASharedCornerMakesNeighboursAndATinyGapDoesNot)
{
  DL_Area* a = Rect(0, 0, 100, 100);
  DL_Area* corner = Rect(100, 100, 200, 200);
  Rect(100.001, 0, 200, 99);       // 0.001 to the right of a's edge
  Rect(-100, 100.001, -0.001, 200);  // 0.001 off a's corner, diagonally
  EXPECT_EQ(FindNeighbors(list, a, false), (std::vector<DisplayObject*>{corner}));
  // a hole: a square inside the hole of a ring is no neighbour until it touches the hole
  DL_Area* ring = CreateAreaFromArrays(list,
                                       {{1000, 1000}, {1400, 1000}, {1400, 1400}, {1000, 1400}, {1000, 1000},
                                        {1100, 1100}, {1300, 1100}, {1300, 1300}, {1100, 1300}, {1100, 1100}},
                                       {5, 5}, nullptr, nullptr, 1);
  ASSERT_NE(ring, nullptr);
  DL_Area* inHole = Rect(1150, 1150, 1250, 1250);
  EXPECT_TRUE(FindNeighbors(list, inHole, false).empty());
  DL_Area* touching = Rect(1200, 1200, 1300, 1250);  // its right edge on the hole's ring
  EXPECT_EQ(FindNeighbors(list, touching, false).size(), 2u) << "the ring and the square in the hole";
}

TEST(NearestSegmentOfParts, TheFirstPartWinsTies)
{
  const GPOINT pts[] = {{0, 0}, {10, 0}, {0, 2}, {10, 2}, {0, -2}, {10, -2}};
  const int parts[] = {2, 2, 2};
  double d = 0;
  EXPECT_EQ(NearestSegmentOfParts(pts, 0, parts, 3, {5, 1}, &d), 0);
  EXPECT_DOUBLE_EQ(d, 1);
  EXPECT_EQ(NearestSegmentOfParts(pts, 0, parts, 3, {5, 1.5}, &d), 2);
  EXPECT_EQ(NearestSegmentOfParts(pts, 6, nullptr, 0, {5, 1}, &d), -1);
  EXPECT_EQ(d, 1e300);
}

}  // namespace
