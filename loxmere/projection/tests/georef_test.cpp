// Import transforms and georeference systems.
#include <gtest/gtest.h>

#include <vector>

#include "afx/Exceptions.h"
#include "projection/GeoRef.h"

// Checks the two ways an import can move points: an explicit affine or matrix transform, and a
// georeference system fitted to control points. ApplyImportTransform picks between them from the
// flags in the import block and changes the points in place. Without a usable system the points
// stay where they are.
TEST(ImportTransform, DefaultAffineAndMatrix)
{
  CCoordTransform none;
  EXPECT_EQ(none.mode, 0);
  EXPECT_EQ(none.set, 0);
  EXPECT_TRUE(none.matrix.IsIdentity());
  GPOINT p{3, 4};
  EXPECT_TRUE(CCoordTransform::Apply(&none, &p, 1));
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);

  // The six numbers give x' = a0*x + a1*y + a2 and y' = a3*x + a4*y + a5. For (3, 4) the last row
  // yields 6 - 4 + 0.5 = 2.5 and 9 + 1 - 1 = 9.
  struct Case {
    double a[6];
    GPOINT want;
  } cases[] = {{{1, 0, 10, 0, 1, 20}, {13, 24}}, {{0, 1, 0, 1, 0, 0}, {4, 3}}, {{2, -1, 0.5, 3, 0.25, -1}, {2.5, 9}}};
  for (const Case& c : cases) {
    CCoordTransform t;
    t.SetAffine(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]);
    EXPECT_EQ(t.mode, 2);
    EXPECT_EQ(t.set, 1);
    GPOINT q{3, 4};
    EXPECT_TRUE(CCoordTransform::Apply(&t, &q, 1));
    EXPECT_EQ(q.x, c.want.x);
    EXPECT_EQ(q.y, c.want.y);
  }
  CMatrix4x4 m;
  m.SetIdentity();
  m.Translate(5, -2, 0);
  CCoordTransform t;
  t.SetMatrix(m);
  GPOINT q{1, 1};
  CCoordTransform::Apply(&t, &q, 1);
  EXPECT_EQ(q.x, 6);
  EXPECT_EQ(q.y, -1);
}

TEST(ImportTransform, NullTransformIsTheInternalError)
{
  GPOINT p{1, 1};
  bool thrown = false;
  try {
    CCoordTransform::Apply(nullptr, &p, 1);
  } catch (CException* e) {
    thrown = true;
    // The exception is caught by pointer, so the handler has to release it with Delete.
    e->Delete();
  } catch (...) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);
}

TEST(ImportTransform, ControlPointSystemThroughTheImportBlock)
{
  // These four pairs fit x' = 2x + 100 and y' = 3y + 200 exactly, so (5, 5) must land on (110,
  // 215).
  std::vector<ZORide::GEOREFCONTROLPOINT> c = {
      {{0, 0}, {100, 200}}, {{10, 0}, {120, 200}}, {{0, 10}, {100, 230}}, {{10, 10}, {120, 230}}};
  ImportGeoReference block;
  block.georeferenced = 1;
  ZORide::GEOREF g;
  g.method = ZORide::GEOREF_AFFINE;
  g.count = 4;
  g.points = c.data();
  ASSERT_TRUE(block.system.Create(g));
  GPOINT p{5, 5};
  ApplyImportTransform(&block, &p, 1);
  EXPECT_NEAR(p.x, 110, 1e-9);
  EXPECT_NEAR(p.y, 215, 1e-9);
  // A failed Create leaves no system, and points then stay.
  g.count = 2;
  EXPECT_FALSE(block.system.Create(g));
  EXPECT_FALSE(block.system.HasSystem());
  GPOINT q{5, 5};
  ApplyImportTransform(&block, &q, 1);
  EXPECT_EQ(q.x, 5);
  EXPECT_FALSE(block.system.Forward(&q, 1));
  // With useTransform set, the block's own transform is applied although the block is still marked
  // georeferenced: 5 + 1 = 6.
  block.useTransform = 1;
  block.transform.SetAffine(1, 0, 1, 0, 1, 1);
  ApplyImportTransform(&block, &q, 1);
  EXPECT_EQ(q.x, 6);
}
