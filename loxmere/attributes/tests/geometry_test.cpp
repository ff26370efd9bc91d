/*
 * Checks how points and rectangles are carried to page coordinates and back, and how graticule
 * records are initialised, copied and outlined. The transform tests share a fixture that pins two
 * global coordinate limits to plus and minus 120000000 and later puts the old values back, because
 * the expected clamped results depend on them. Coordinates go through the optional object
 * transform, then the document matrix, and are then held within those limits. The graticule tests
 * need no fixture; the one that changes a global restores it itself.
 */
#include <gtest/gtest.h>

#include "afx/Exceptions.h"
#include "attributes/GraticuleStyle.h"
#include "attributes/PageTransform.h"
#include "core/Globals.h"
#include "testsupport/MessageFixture.h"

namespace {

CMatrix4x4 Identity() {
  CMatrix4x4 m;
  m.SetIdentity();
  return m;
}

class PageTransform : public lxtest::MessageFixture {
 protected:
  // The base is set up first and torn down last, so the limits are changed and restored while the
  // message recording in ui is in place.
  void SetUp() override {
    MessageFixture::SetUp();
    savedMin = g_logSpaceMin;
    savedMax = g_logSpaceMax;
    g_logSpaceMin = -120000000;
    g_logSpaceMax = 120000000;
  }
  void TearDown() override {
    g_logSpaceMin = savedMin;
    g_logSpaceMax = savedMax;
    MessageFixture::TearDown();
  }
  int savedMin = 0, savedMax = 0;
};

TEST_F(PageTransform, PointsAreClampedNotWrapped) {
  CMatrix4x4 doc = Identity();
  // Doubling takes the first point to 240000000 and -240000000, so each coordinate stops at its
  // own limit. The second point lands at 20, 40, inside the range, and stays exact.
  doc.Scale(2, 2, 1);
  GPOINT in[2] = {{120000000, -120000000}, {10, 20}};
  GPOINT out[2];
  TransformPointsToPage(out, in, nullptr, 2, doc);
  EXPECT_EQ(120000000.0, out[0].x);
  EXPECT_EQ(-120000000.0, out[0].y);
  EXPECT_EQ(20.0, out[1].x);
  EXPECT_EQ(40.0, out[1].y);
}

TEST_F(PageTransform, ObjectTransformComesFirst) {
  CAffine2D obj = kIdentityAffine;
  obj.Translate(5, 0);  // then the document scales by 10
  CMatrix4x4 doc = Identity();
  doc.Scale(10, 10, 1);
  GPOINT p{1, 1}, out;
  // The point 1, 1 is shifted to 6, 1 and then scaled to 60, 10. In the other order x would be 1 *
  // 10 + 5 = 15.
  TransformPointsToPage(&out, &p, &obj, 1, doc);
  EXPECT_EQ(60.0, out.x);
  EXPECT_EQ(10.0, out.y);
  GPOINT back;
  // Here the page points come first and the result second, the reverse of TransformPointsToPage.
  TransformPointsFromPage(&out, &back, &obj, 1, doc);
  EXPECT_NEAR(1.0, back.x, 1e-12);
  EXPECT_NEAR(1.0, back.y, 1e-12);
}

TEST_F(PageTransform, SingularTransformIsAnInternalError) {
  CAffine2D obj = kIdentityAffine;
  // A scale of zero sends all points to the origin, so there is no inverse to go back with.
  obj.Scale(0, 0);
  GPOINT p{1, 1}, out;
  bool thrown = false;
  try {
    TransformPointsFromPage(&p, &out, &obj, 1, Identity());
  } catch (CException* e) {
    thrown = e->IsKindOf(RUNTIME_CLASS(CUserException));
    // The exception is caught by pointer, so the catcher has to delete it once its class has been
    // read.
    e->Delete();
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(1u, ui.dialogs.size());
}

TEST_F(PageTransform, RectanglesRoundOutward) {
  GRECT in{0.2, 0.2, 10.1, 10.1};
  RECT out;
  // Left and top go down (0.2 to 0), right and bottom go up (10.1 to 11), so the whole-number
  // rectangle covers the real one.
  TransformRectToPage(&out, &in, nullptr, Identity());
  EXPECT_EQ(0, out.left);
  EXPECT_EQ(0, out.top);
  EXPECT_EQ(11, out.right);
  EXPECT_EQ(11, out.bottom);

  // a rotation by 180 degrees: corners swap, the bounds are normalised
  CAffine2D rot = kIdentityAffine;
  // Left 0.2 becomes -0.2 and right 10.1 becomes -10.1. They are put in order before rounding,
  // which gives -11 and 0.
  rot.Scale(-1, -1);
  TransformRectToPage(&out, &in, &rot, Identity());
  EXPECT_EQ(-11, out.left);
  EXPECT_EQ(-11, out.top);
  EXPECT_EQ(0, out.right);
  EXPECT_EQ(0, out.bottom);
}

TEST_F(PageTransform, RectanglesStayInsideThePageRange) {
  GRECT in{-1e12, -5, 1e12, 3e15};
  RECT out;
  // The edges are clamped one by one: top is within the limits and keeps its -5.
  TransformRectToPage(&out, &in, nullptr, Identity());
  EXPECT_EQ(-120000000, out.left);
  EXPECT_EQ(-5, out.top);
  EXPECT_EQ(120000000, out.right);
  EXPECT_EQ(120000000, out.bottom);

  GRECT beyond{2e11, 2e11, 3e11, 3e11};  // entirely outside: still a defined result
  TransformRectToPage(&out, &beyond, nullptr, Identity());
  // Left and right stop at the same limit, so the result has no width.
  EXPECT_EQ(120000000, out.left);
  EXPECT_EQ(120000000, out.right);

  GRECT d;
  // The variant for doubles clamps in the same way but does not round: 0.5 and 2.5 come back
  // unchanged below.
  TransformDoubleRect(&d, &in, nullptr, Identity());
  EXPECT_EQ(-120000000.0, d.left);
  EXPECT_EQ(-5.0, d.top);
  EXPECT_EQ(120000000.0, d.right);
  EXPECT_EQ(120000000.0, d.bottom);
  GRECT small{0.5, 0.5, 1.5, 2.5};
  TransformDoubleRect(&d, &small, nullptr, Identity());
  EXPECT_EQ(0.5, d.left);
  EXPECT_EQ(2.5, d.bottom);
}

TEST(Graticule, SubdividedOutline) {
  GPOINT p[16];
  // Each side is cut into four steps, here 2 wide and 1 high, with the corners at indexes 0, 4, 8
  // and 12. The points run along y = 0, up x = 8, back along y = 4 and down x = 0. The last one,
  // 0, 1, stops a step short of the start, which is not repeated.
  SubdividedRectOutline(p, 0, 0, 8, 4);
  const double xs[5] = {0, 2, 4, 6, 8};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(xs[i], p[i].x);
    EXPECT_EQ(0.0, p[i].y);
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(8.0, p[4 + i].x);
    EXPECT_EQ(static_cast<double>(i), p[4 + i].y);
  }
  EXPECT_EQ(8.0, p[8].x);
  EXPECT_EQ(4.0, p[8].y);
  EXPECT_EQ(6.0, p[9].x);
  EXPECT_EQ(0.0, p[12].x);
  EXPECT_EQ(4.0, p[12].y);
  EXPECT_EQ(0.0, p[15].x);
  EXPECT_EQ(1.0, p[15].y);
}

TEST(Graticule, DefaultSettings) {
  GraticuleRecord s;
  // A value set beforehand shows that the initialiser really clears the field.
  s.Flags = 7;
  InitGraticuleRecord(&s);
  EXPECT_EQ(0, s.Flags);
  EXPECT_GT(s.DrawnExtent.left, s.DrawnExtent.right);  // the empty sentinel
  EXPECT_EQ(3, s.GratUnitType);
  EXPECT_EQ(3, s.GratLabUnitType);
  EXPECT_EQ(RGB(230, 230, 230), s.BkFill.fgColor);
  EXPECT_EQ(RGB(255, 255, 255), s.BkFill.bgColor);
  EXPECT_EQ(2, s.BkFill.bkMode);
  EXPECT_EQ(-2, s.BkFill.pattern);
  EXPECT_EQ(1.0f, s.BkFill.scale);
  EXPECT_EQ(2, s.BkFill.cover);
  for (const GraticuleAxis* a : {&s.Lon, &s.Lat}) {
    EXPECT_EQ(1, a->LabelFrequency);
    EXPECT_EQ(50, a->LabelOffset);
    EXPECT_EQ(0, a->Line.style);
    EXPECT_EQ(12, a->LabelFont.flags);
    EXPECT_EQ(12.0, a->LabelFont.height);
    EXPECT_EQ(0, a->LabelFont.font);
    EXPECT_EQ(vkc::LF_GENERAL, a->LabelFormat.kind);
  }
}

TEST(Graticule, CopyFromCopiesEverythingButTheAutomationObject) {
  GraticuleRecord a, b;
  InitGraticuleRecord(&a);
  InitGraticuleRecord(&b);
  int marker = 0;
  // The address serves as a non-null pointer that must not turn up in b.
  a.automation = &marker;
  a.Flags = GRAT_SHOW_LON | GRAT_OVER_MAP;
  a.DrawnExtent = RECT{1, 2, 3, 4};
  a.GratUnitType = 4;
  a.BkFill.fgColor = RGB(1, 2, 3);
  a.Lon.Start = -120;
  a.Lat.Increment = 5;
  a.Lat.LabelFont.height = 9;
  b.CopyFrom(a);
  EXPECT_EQ(b.automation, nullptr);
  EXPECT_EQ(b.Flags, a.Flags);
  EXPECT_EQ(b.DrawnExtent.right, 3);
  EXPECT_EQ(b.GratUnitType, 4);
  EXPECT_EQ(b.BkFill.fgColor, RGB(1, 2, 3));
  EXPECT_EQ(b.Lon.Start, -120);
  EXPECT_EQ(b.Lat.Increment, 5);
  EXPECT_EQ(b.Lat.LabelFont.height, 9);
  EXPECT_TRUE(b.Shown());
}

TEST(Graticule, SetLogPerInch) {
  int saved = g_logPerInch;
  SetLogPerInch(2540);
  // EXPECT lets the test go on after a mismatch, so the old value is restored in that case too.
  EXPECT_EQ(2540, g_logPerInch);
  SetLogPerInch(saved);
}

}  // namespace
