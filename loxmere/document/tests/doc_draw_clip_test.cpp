// Clip regions on a drawing context: intersecting with the clip in force,
// giving it back, the bounds, and the clip kept across a change of the
// transformation.
#include <gtest/gtest.h>

#include "document/ClipPolygon.h"
#include "document/PlotDoc.h"
#include "document/tests/doc_draw_test_support.h"
#include "view/DrawingContexts.h"

namespace {

using Picture = lxtest::DrawPicture;
using lxtest::SameRect;

// The bounds of the clip that was set.
RECT BoundsOf(const ClipPolygon& clip)
{
  RECT b{0, 0, 0, 0};
  EXPECT_TRUE(clip.GetBounds(&b));
  return b;
}

TEST(ClipPolygonTest, AppliesARectangleAndGivesTheContextBackUnclipped)
{
  Picture p;
  {
    ClipPolygon clip;
    ASSERT_TRUE(clip.ApplyRect(&p.dc, GRECT{-20000, -20000, 20000, 20000}));
    EXPECT_TRUE(SameRect(BoundsOf(clip), RECT{-20000, -20000, 20000, 20000}));
    EXPECT_TRUE(p.dc.HasClipPolygon());
    p.FillAll();
  }
  EXPECT_TRUE(p.Black(50, 50));
  EXPECT_FALSE(p.Black(10, 10));
  EXPECT_FALSE(p.Black(90, 50));
  // Gone again: the next fill covers everything.
  EXPECT_FALSE(p.dc.HasClipPolygon());
  p.FillAll();
  EXPECT_TRUE(p.Black(10, 10));
}

TEST(ClipPolygonTest, IntersectsWithThePreviousClipAndRestoresIt)
{
  Picture p;
  IMARECT previous{-50000, -50000, 0, 0};  // the upper left quarter
  p.dc.SetClipRect(&previous);
  {
    ClipPolygon clip;
    ASSERT_TRUE(clip.ApplyRect(&p.dc, GRECT{-20000, -20000, 30000, 30000}));
    EXPECT_TRUE(SameRect(BoundsOf(clip), RECT{-20000, -20000, 0, 0}));
    p.FillAll();
    EXPECT_TRUE(p.Black(40, 40));   // in both
    EXPECT_FALSE(p.Black(20, 20));  // only in the previous clip
    EXPECT_FALSE(p.Black(60, 60));  // only in the new polygon
  }
  // The quarter is the clip again.
  p.FillAll();
  EXPECT_TRUE(p.Black(20, 20));
  EXPECT_FALSE(p.Black(60, 60));
  CImaPolygon now;
  ASSERT_TRUE(p.dc.GetClipPolygon(&now));
  const GRECT g = now.GetBounds();
  EXPECT_NEAR(g.left, -50000, 1);
  EXPECT_NEAR(g.right, 0, 1);
}

TEST(ClipPolygonTest, APolygonOutsideTheClipSetsNothingAndHasNoBounds)
{
  Picture p;
  IMARECT previous{-50000, -50000, 0, 0};
  p.dc.SetClipRect(&previous);
  ClipPolygon clip;
  EXPECT_FALSE(clip.ApplyRect(&p.dc, GRECT{10000, 10000, 40000, 40000}));
  RECT b{1, 2, 3, 4};
  EXPECT_FALSE(clip.GetBounds(&b));
  EXPECT_EQ(b.left, 1);  // untouched
  EXPECT_EQ(b.bottom, 4);
  p.FillAll();  // the previous clip still holds
  EXPECT_TRUE(p.Black(20, 20));
  EXPECT_FALSE(p.Black(70, 70));
}

TEST(ClipPolygonTest, BoundsAreRoundedHalfAwayFromZeroAndOrdered)
{
  Picture p;
  ClipPolygon clip;
  // Given from the lower right corner round to the upper left.
  const GPOINT ring[] = {{300.5, 200.5}, {-100.5, 200.5}, {-100.5, -400.5}, {300.5, -400.5}};
  ASSERT_TRUE(clip.ApplyPoints(&p.dc, ring, 4));
  EXPECT_TRUE(SameRect(BoundsOf(clip), RECT{-101, -401, 301, 201}));
}

TEST(ClipPolygonTest, ThePairIsTheIntersectionOfTheTwoRings)
{
  Picture p;
  ClipPolygon clip;
  const GPOINT a[] = {{-40000, -40000}, {10000, -40000}, {10000, 10000}, {-40000, 10000}};
  const GPOINT b[] = {{-10000, -10000}, {40000, -10000}, {40000, 40000}, {-10000, 40000}};
  ASSERT_TRUE(clip.ApplyPointsPair(&p.dc, a, 4, b, 4));
  EXPECT_TRUE(SameRect(BoundsOf(clip), RECT{-10000, -10000, 10000, 10000}));
  // Two rings that do not meet give no clip.
  ClipPolygon apart;
  const GPOINT c[] = {{30000, 30000}, {40000, 30000}, {40000, 40000}};
  EXPECT_FALSE(apart.ApplyPointsPair(&p.dc, a, 4, c, 3));
}

TEST(ClipPolygonTest, TheRecordConstructorAndAnEmptyPolygon)
{
  Picture p;
  PolygonRecord outline;
  outline.PolygonFromRect(GRECT{0, 0, 25000, 25000});
  {
    ClipPolygon clip(&p.dc, outline);
    EXPECT_TRUE(clip.HasBounds());
    p.FillAll();
  }
  EXPECT_TRUE(p.Black(60, 60));
  EXPECT_FALSE(p.Black(40, 40));
  PolygonRecord none;
  ClipPolygon empty(&p.dc, none);
  EXPECT_FALSE(empty.HasBounds());
  EXPECT_FALSE(p.dc.HasClipPolygon());
}

TEST(ClipPolygonTest, TheClipFollowsTheTransformationItWasSetWith)
{
  // A clip set before a translation is handed out in the new logical
  // units: the same device area.
  Picture p;
  IMARECT r{0, 0, 10000, 10000};
  p.dc.SetClipRect(&r);
  ASSERT_TRUE(p.dc.PushCTM());
  IMAXFORM shift{1, 0, 0, 1, 5000, 0};
  ASSERT_TRUE(p.dc.SetCTM(&shift, 1));
  CImaPolygon now;
  ASSERT_TRUE(p.dc.GetClipPolygon(&now));
  const GRECT g = now.GetBounds();
  EXPECT_NEAR(g.left, -5000, 1);
  EXPECT_NEAR(g.right, 5000, 1);
  p.dc.PopCTM();
}

}  // namespace
