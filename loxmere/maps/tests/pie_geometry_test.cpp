// The geometry of one pie: slice values, angles from cumulative sums, radii
// of the size mappings, "Left" and "Above" placing the pie beside its
// centroid, a slice of nearly all the total drawn as a full circle, the 3-D
// front wall of many thin slices (126 collected points), and outside
// horizontal texts on one side kept a text height apart.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Globals.h"
#include "maps/PieGeometry.h"
#include "thematic/ChartRecords.h"

namespace {

class PieGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved = g_logPerInch;
    g_logPerInch = 1000;
  }
  void TearDown() override { g_logPerInch = saved; }

  static std::unique_ptr<PieMapData> Record(int n, WORD flags = 0, int mapping = 0)
  {
    auto r = std::make_unique<PieMapData>(n);
    r->flags = flags;
    r->sizeMapping = mapping;
    r->SyncSizeMappingFlag();
    r->rangeMin = 0.0;
    r->rangeMax = 100.0;
    for (int i = 0; i < n; ++i) {
      r->Slices()[i].minRadius = 100;
      r->Slices()[i].maxRadius = 200;
      r->Slices()[i].dataMin = 0.0;
      r->Slices()[i].dataMax = 100.0;
    }
    return r;
  }
  static std::vector<double> Cumulative(const PieMapData& r, std::vector<double> values)
  {
    std::vector<bool> has(values.size(), true);
    std::unique_ptr<bool[]> flags(new bool[values.size()]);
    for (size_t i = 0; i < values.size(); ++i)
      flags[i] = has[i];
    return PieCumulativeValues(r, values.data(), flags.get());
  }
  int saved = 0;
};

TEST_F(PieGeometryTest, SliceValuesAndAngles)
{
  auto r = Record(4);
  double values[] = {10, -20, 30, 40};
  bool has[] = {true, true, false, true};
  EXPECT_EQ(PieCumulativeValues(*r, values, has), (std::vector<double>{0, 10, 10, 10, 50}));
  r->flags |= PIE_ABSOLUTE;
  EXPECT_EQ(PieCumulativeValues(*r, values, has), (std::vector<double>{0, 10, 30, 30, 70}));

  auto p = Record(4);
  PieShape shape;
  ASSERT_TRUE(ComputePieShape(*p, Cumulative(*p, {10, 20, 30, 40}), GPOINT{500, 500}, &shape));
  const double expected[] = {36, 108, 216, 360};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(shape.endAngles[i], expected[i], 1e-12);
  // Mode 0: the total 100 at the top of the range gives the largest radius.
  for (double radius : shape.radii)
    EXPECT_DOUBLE_EQ(radius, 200.0);
  EXPECT_EQ(shape.rect.left, 300);
  EXPECT_EQ(shape.rect.right, 700);
  // No positive total: no pie.
  EXPECT_FALSE(ComputePieShape(*p, Cumulative(*p, {0, 0, -1, 0}), GPOINT{0, 0}, &shape));
}

TEST_F(PieGeometryTest, SizeMappingsAndTheZeroRule)
{
  // Radii vary: equal angles, radii by value.
  auto r = Record(2, 0, 1);
  EXPECT_TRUE(r->flags & PIE_RADII_VARY);
  PieShape shape;
  ASSERT_TRUE(ComputePieShape(*r, Cumulative(*r, {0, 50}), GPOINT{0, 0}, &shape));
  EXPECT_DOUBLE_EQ(shape.endAngles[0], 180.0);
  EXPECT_DOUBLE_EQ(shape.endAngles[1], 360.0);
  EXPECT_DOUBLE_EQ(shape.radii[0], 100.0);
  EXPECT_DOUBLE_EQ(shape.radii[1], 150.0);
  // The minimum radius stands for 0 although the data start at 40.
  auto z = Record(1, PIE_MIN_RADIUS_AT_ZERO, 0);
  z->rangeMin = 40.0;
  z->rangeMax = 80.0;
  ASSERT_TRUE(ComputePieShape(*z, Cumulative(*z, {40}), GPOINT{0, 0}, &shape));
  EXPECT_DOUBLE_EQ(shape.radii[0], 150.0);  // 40 / 80 of the way
  z->flags = 0;
  ASSERT_TRUE(ComputePieShape(*z, Cumulative(*z, {40}), GPOINT{0, 0}, &shape));
  EXPECT_DOUBLE_EQ(shape.radii[0], 100.0);
  // Square root proportion.
  auto s = Record(1, PIE_SQRT_RADIUS);
  ASSERT_TRUE(ComputePieShape(*s, Cumulative(*s, {25}), GPOINT{0, 0}, &shape));
  EXPECT_DOUBLE_EQ(shape.radii[0], 150.0);
}

TEST_F(PieGeometryTest, PositionsBesideTheCentroid)
{
  const GPOINT c{1000, 1000};
  PieShape shape;
  auto left = Record(2);
  left->offsetType = OFFSET_LEFT;
  ASSERT_TRUE(ComputePieShape(*left, Cumulative(*left, {30, 20}), c, &shape));
  EXPECT_DOUBLE_EQ(shape.anchor.x + shape.radii[0], c.x);
  EXPECT_EQ(shape.rect.right, 1000);

  auto above = Record(2, PIE_3D);
  above->offsetType = OFFSET_ABOVE;
  above->minWallHeight = 20;
  above->maxWallHeight = 60;
  ASSERT_TRUE(ComputePieShape(*above, Cumulative(*above, {30, 20}), c, &shape));
  EXPECT_DOUBLE_EQ(shape.depth, 40.0);
  EXPECT_DOUBLE_EQ(shape.verticalRadius, 75.0);
  EXPECT_DOUBLE_EQ(shape.anchor.y + shape.verticalRadius + shape.depth, c.y);
  EXPECT_EQ(shape.rect.bottom, 1000);

  auto user = Record(1);
  user->offsetType = OFFSET_USER;
  user->offsetX = 30;
  user->offsetY = 40;
  ASSERT_TRUE(ComputePieShape(*user, Cumulative(*user, {10}), c, &shape));
  EXPECT_EQ(shape.anchor, (GPOINT{1030, 960}));
}

TEST_F(PieGeometryTest, NearlyAllOfTheTotalIsAFullCircle)
{
  auto r = Record(2);
  r->rangeMax = 1000001.0;
  PieShape shape;
  ASSERT_TRUE(ComputePieShape(*r, Cumulative(*r, {1000000, 1}), GPOINT{0, 0}, &shape));
  EXPECT_DOUBLE_EQ(shape.radii[0], 200.0);
  EXPECT_GT(shape.endAngles[0], 350.0);
  // Radius 200: the two ends 0.0007 units apart, within a pixel of 1 unit.
  EXPECT_TRUE(PieSliceIsFullCircle(shape, 0, 1.0, 1.0));
  EXPECT_FALSE(PieSliceIsFullCircle(shape, 0, 1e-6, 1e-6));
  EXPECT_FALSE(PieSliceIsFullCircle(shape, 1, 1.0, 1.0));
}

TEST_F(PieGeometryTest, UniformWallOfManyThinFrontSlices)
{
  // 0-180, then 162 degrees (90 wall points), then 18 slices of 1 degree
  // (2 points each): 126 collected points.
  auto r = Record(20, PIE_3D | PIE_ONE_WALL_FILL);
  std::vector<double> values(20, 1.0);
  values[0] = 180.0;
  values[1] = 162.0;
  PieShape shape;
  ASSERT_TRUE(ComputePieShape(*r, Cumulative(*r, values), GPOINT{0, 0}, &shape));
  EXPECT_EQ(MakePie3DSlice(shape, 0).wallPoints.size(), 0u);
  EXPECT_EQ(MakePie3DSlice(shape, 1).wallPoints.size(), 90u);
  EXPECT_EQ(MakePie3DSlice(shape, 5).wallPoints.size(), 2u);
  std::vector<GPOINT> wall = PieUniformWall(shape);
  ASSERT_EQ(wall.size(), 2u * 126u + 1u);
  EXPECT_EQ(wall.front(), wall.back());
  // The lower edge is the upper one moved down by the depth.
  for (size_t k = 0; k < 126; ++k) {
    EXPECT_DOUBLE_EQ(wall[251 - k].x, wall[k].x);
    EXPECT_DOUBLE_EQ(wall[251 - k].y, wall[k].y + shape.depth);
  }
  // The collected points run from left to right along the lower half.
  for (size_t k = 1; k < 126; ++k)
    EXPECT_GE(wall[k].x, wall[k - 1].x - 1e-9);
}

TEST_F(PieGeometryTest, ThreeDSliceTopAndFrontWall)
{
  auto r = Record(2, PIE_3D);
  PieShape shape;
  ASSERT_TRUE(ComputePieShape(*r, Cumulative(*r, {90, 270}), GPOINT{0, 0}, &shape));
  Pie3DSlice back = MakePie3DSlice(shape, 0);
  EXPECT_EQ(back.top.size(), static_cast<size_t>(PieArcPointCount(90.0)) + 2);
  EXPECT_TRUE(back.wallPoints.empty());
  // 90..360: the wall runs from 360 back to the leftmost point at 180.
  Pie3DSlice front = MakePie3DSlice(shape, 1);
  ASSERT_GE(front.wallPoints.size(), 2u);
  EXPECT_NEAR(front.wallPoints.front().x, shape.radii[0], 1e-9);
  EXPECT_NEAR(front.wallPoints.back().x, -shape.radii[0], 1.0);
  EXPECT_EQ(PieArcPointCount(0.5), 2);
  EXPECT_EQ(PieArcPointCount(360.0), 200);
  EXPECT_EQ(PieArcPointCount(162.0), 90);
}

TEST_F(PieGeometryTest, OutsideHorizontalTextsStayATextHeightApart)
{
  auto r = Record(8, PIE_PERCENT | PIE_TEXT_OUTSIDE | PIE_HORZ_TEXT | PIE_TEXT_LEADS);
  r->textOffset = 50;
  PieShape shape;
  // Seven thin slices on the left, one large on the right.
  ASSERT_TRUE(ComputePieShape(*r, Cumulative(*r, {200, 2, 2, 2, 2, 2, 2, 200}), GPOINT{0, 0}, &shape));
  auto measure = [](const std::string& text, double* w, double* h) {
    *w = 10.0 * text.size();
    *h = 30.0;
  };
  std::vector<PieText> texts = ComputePieTexts(*r, shape, measure);
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_GT(texts[0].midAngle, 90.0);
  int compared = 0;
  for (size_t k = 1; k < texts.size(); ++k) {
    const PieText& a = texts[k - 1];
    const PieText& b = texts[k];
    bool aLeft = a.midAngle > 90.0 && a.midAngle <= 270.0;
    bool bLeft = b.midAngle > 90.0 && b.midAngle <= 270.0;
    if (aLeft != bLeft)
      continue;
    ++compared;
    if (bLeft)
      EXPECT_GE(b.anchor.y - a.anchor.y, 30.0 - 1e-9) << k;  // downwards on the left
    else
      EXPECT_GE(a.anchor.y - b.anchor.y, 30.0 - 1e-9) << k;  // upwards on the right
    EXPECT_DOUBLE_EQ(b.rotation, 0.0);
  }
  EXPECT_GE(compared, 5);
  // The texts are percentages of the total.
  int slice1 = -1;
  for (size_t k = 0; k < texts.size(); ++k)
    if (texts[k].slice == 1)
      slice1 = static_cast<int>(k);
  ASSERT_GE(slice1, 0);
  EXPECT_EQ(texts[slice1].text, "0.49%");  // 2 / 412
}

}  // namespace
