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
  TransformPointsToPage(&out, &p, &obj, 1, doc);
  EXPECT_EQ(60.0, out.x);
  EXPECT_EQ(10.0, out.y);
  GPOINT back;
  TransformPointsFromPage(&out, &back, &obj, 1, doc);
  EXPECT_NEAR(1.0, back.x, 1e-12);
  EXPECT_NEAR(1.0, back.y, 1e-12);
}

TEST_F(PageTransform, SingularTransformIsAnInternalError) {
  CAffine2D obj = kIdentityAffine;
  obj.Scale(0, 0);
  GPOINT p{1, 1}, out;
  bool thrown = false;
  try {
    TransformPointsFromPage(&p, &out, &obj, 1, Identity());
  } catch (CException* e) {
    thrown = e->IsKindOf(RUNTIME_CLASS(CUserException));
    e->Delete();
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(1u, ui.dialogs.size());
}

TEST_F(PageTransform, RectanglesRoundOutward) {
  GRECT in{0.2, 0.2, 10.1, 10.1};
  RECT out;
  TransformRectToPage(&out, &in, nullptr, Identity());
  EXPECT_EQ(0, out.left);
  EXPECT_EQ(0, out.top);
  EXPECT_EQ(11, out.right);
  EXPECT_EQ(11, out.bottom);

  // a rotation by 180 degrees: corners swap, the bounds are normalised
  CAffine2D rot = kIdentityAffine;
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
  TransformRectToPage(&out, &in, nullptr, Identity());
  EXPECT_EQ(-120000000, out.left);
  EXPECT_EQ(-5, out.top);
  EXPECT_EQ(120000000, out.right);
  EXPECT_EQ(120000000, out.bottom);

  GRECT beyond{2e11, 2e11, 3e11, 3e11};  // entirely outside: still a defined result
  TransformRectToPage(&out, &beyond, nullptr, Identity());
  EXPECT_EQ(120000000, out.left);
  EXPECT_EQ(120000000, out.right);

  GRECT d;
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
  GraticuleSettings s;
  s.state = 7;
  InitGraticuleSettings(&s);
  EXPECT_EQ(0, s.state);
  EXPECT_GT(s.pageRect.left, s.pageRect.right);  // the empty sentinel
  EXPECT_EQ(3, s.option1);
  EXPECT_EQ(3, s.option2);
  EXPECT_EQ(RGB(230, 230, 230), s.background.fgColor);
  EXPECT_EQ(RGB(255, 255, 255), s.background.bgColor);
  EXPECT_EQ(2, s.background.bkMode);
  EXPECT_EQ(-2, s.background.pattern);
  EXPECT_EQ(1.0f, s.background.scale);
  EXPECT_EQ(2, s.background.cover);
  for (const GraticuleAxisStyle* a : {&s.longitude, &s.latitude}) {
    EXPECT_EQ(1, a->frequency);
    EXPECT_EQ(50, a->offset);
    EXPECT_EQ(0, a->line.style);
    EXPECT_EQ(12, a->font.flags);
    EXPECT_EQ(12.0, a->font.height);
    EXPECT_EQ(0, a->font.font);
    EXPECT_EQ(vkc::LF_GENERAL, a->format.kind);
  }
}

TEST(Graticule, SetLogPerInch) {
  int saved = g_logPerInch;
  SetLogPerInch(2540);
  EXPECT_EQ(2540, g_logPerInch);
  SetLogPerInch(saved);
}

}  // namespace
