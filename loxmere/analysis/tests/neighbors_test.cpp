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
  Rect(-50, 40, 150, 60);                    // across a: no vertex inside the other
  DL_Area* plusA = Rect(1000, 940, 1200, 960);
  Rect(1090, 800, 1110, 1100);
  const auto found = FindNeighbors(list, a, true);
  EXPECT_EQ(found, (std::vector<DisplayObject*>{edge, corner}));
  EXPECT_TRUE(edge->IsSelected());
  EXPECT_TRUE(FindNeighbors(list, plusA, false).empty());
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
