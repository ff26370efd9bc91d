/*
 * Checks the small records that describe lines, fills, text and markers: defaults, copying,
 * release, blending, merging by mask and lookup in the style tables. Tests build records locally,
 * call the functions and read the fields back. The wrapper pointer gets special care: copies leave
 * it out, while release detaches it, releases it and clears it. Functions that depend on the
 * global resolution are tested in a fixture that restores it. The error tests expect both a thrown
 * exception and a recorded message.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "afx/Exceptions.h"
#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "testsupport/MessageFixture.h"

namespace {

// An automation object standing in for the program's format wrappers.
struct FakeWrapper : vkc::IFormatWrapper {
  // Counters, not flags, so that a second release would show.
  int detached = 0;
  int released = 0;
  void DetachRecord() override { ++detached; }
  void Release() override { ++released; }
};

TEST(Records, InitialValues) {
  LINEBUNDLE l;
  l.color = 5;
  InitDefaultLineBundle(&l);
  EXPECT_EQ(0u, l.color);
  EXPECT_EQ(0, l.style);
  EXPECT_EQ(0, l.width);
  EXPECT_EQ(0.0f, l.realWidth);

  FILLBUNDLE f;
  InitDefaultFillBundle(&f);
  EXPECT_EQ(0u, f.fgColor);
  EXPECT_EQ(0xFFFFFFu, f.bgColor);
  EXPECT_EQ(2, f.bkMode);
  EXPECT_EQ(-1, f.pattern);
  EXPECT_EQ(1.0f, f.scale);
  EXPECT_EQ(2, f.cover);

  FONTBUNDLE t;
  InitDefaultFontBundle(&t);
  EXPECT_EQ(0, t.flags);
  EXPECT_EQ(0, t.font);
  EXPECT_EQ(12.0, t.height);
  EXPECT_EQ(0xFFFFFFu, t.bkColor);
  EXPECT_EQ(0u, t.reserved);

  MARKERBUNDLE m;
  InitDefaultMarkerBundle(&m);
  EXPECT_EQ(-1, m.font);
  EXPECT_EQ(0, m.symbol);
  EXPECT_EQ(100.0, m.size);
  // Without a font the code is -(symbol + 1): 0 gives -1 and 3 gives -4. With a font it is symbol
  // + 32, so 3 gives 35, and the two kinds cannot be confused.
  EXPECT_EQ(-1, MarkerCode(&m));
  m.symbol = 3;
  EXPECT_EQ(-4, MarkerCode(&m));
  m.font = 0;
  EXPECT_EQ(35, MarkerCode(&m));

  LINEENDSTYLE e{3, 4, 7.0};
  InitLineEndStyle(&e);
  EXPECT_EQ(0, e.start);
  EXPECT_EQ(0, e.end);
  EXPECT_EQ(1.0, e.scale);
}

TEST(Records, CopiesNeverTakeTheWrapper) {
  FakeWrapper w1, w2;
  FILLBUNDLE a, b;
  InitDefaultFillBundle(&a);
  a.pattern = 4;
  a.wrapper = &w1;
  b.wrapper = &w2;
  CopyFillBundle(&b, &a);
  EXPECT_EQ(4, b.pattern);
  EXPECT_EQ(&w2, b.wrapper);  // the target keeps its own
  FILLBUNDLE c;
  c.wrapper = &w2;
  // This copy clears the target's pointer, where CopyFillBundle above keeps it.
  CopyConstructFillBundle(&c, &a);
  EXPECT_EQ(nullptr, c.wrapper);

  FONTBUNDLE fa, fb;
  fa.wrapper = &w1;
  fa.height = 33;
  fb = fa;
  EXPECT_EQ(nullptr, fb.wrapper);
  EXPECT_EQ(33.0, fb.height);
}

TEST(Records, ReleaseDetachesThenReleasesOnce) {
  FakeWrapper w;
  MARKERBUNDLE m;
  m.wrapper = &w;
  // The pointer is cleared after the release, which is why the second call below leaves the count
  // at 1.
  ReleaseMarkerBundle(&m);
  EXPECT_EQ(1, w.detached);
  EXPECT_EQ(1, w.released);
  EXPECT_EQ(nullptr, m.wrapper);
  ReleaseMarkerBundle(&m);  // nothing left to release
  EXPECT_EQ(1, w.released);

  LINEBUNDLE l;
  ReleaseLineBundle(&l);  // no wrapper: nothing happens
  LABELFORMAT f;
  f.wrapper = &w;
  ReleaseLabelFormat(&f);
  EXPECT_EQ(2, w.released);
}

TEST(Records, LineInterpolation) {
  LINEBUNDLE a, b, r;
  vkc::InitLineBundle(&a, RGB(0, 0, 0), 1, 10);
  vkc::InitLineBundle(&b, RGB(200, 100, 50), 3, 20);
  // The width is 10 + 0.25 * 10 = 12.5, cut to 12, and blue is 50 * 0.25 = 12.5, also cut to 12.
  // Style cannot be blended: the first record's holds below 0.5 and the second's from there on.
  InterpolateLineBundle(&a, &b, &r, 0.25);
  EXPECT_EQ(12, r.width);  // 12.5 truncated
  EXPECT_EQ(1, r.style);
  EXPECT_EQ(RGB(50, 25, 12), r.color);
  InterpolateLineBundle(&a, &b, &r, 0.5);
  EXPECT_EQ(3, r.style);  // 0.5 takes the second style
  // Fractions outside 0 to 1 are held at the ends: -1 gives the first record's values and 2 the
  // second's.
  InterpolateLineBundle(&a, &b, &r, -1);
  EXPECT_EQ(10, r.width);
  InterpolateLineBundle(&a, &b, &r, 2);
  EXPECT_EQ(RGB(200, 100, 50), r.color);
  // widths going down are truncated toward zero too
  InterpolateLineBundle(&b, &a, &r, 0.25);
  // The change is truncated, not the result: -2.5 becomes -2 and 20 - 2 is 18. Cutting 17.5 would
  // give 17.
  EXPECT_EQ(18, r.width);
}

TEST(Records, FillInterpolation) {
  FILLBUNDLE a, b, r;
  vkc::InitFillBundle(&a, RGB(0, 0, 0), RGB(255, 255, 255), 1, 3, 2.0, 1);
  vkc::InitFillBundle(&b, RGB(100, 100, 100), RGB(255, 255, 255), 2, -2, 3.0, 1);
  // Between the ends, scale and cover do not come from either record but are set to 1 and 2.
  // Pattern and background mode switch over at 0.5, as the style of a line does.
  InterpolateFillBundle(&a, &b, &r, 0.5);
  EXPECT_EQ(-2, r.pattern);
  EXPECT_EQ(2, r.bkMode);
  EXPECT_EQ(1.0f, r.scale);
  EXPECT_EQ(2, r.cover);
  EXPECT_EQ(RGB(50, 50, 50), r.fgColor);
  InterpolateFillBundle(&a, &b, &r, 0.4);
  EXPECT_EQ(3, r.pattern);
  EXPECT_EQ(1, r.bkMode);
  InterpolateFillBundle(&a, &b, &r, 0);
  EXPECT_EQ(2.0f, r.scale);  // a copy of the first
}

// The width in drawing units depends on g_logPerInch, so it is saved and restored around each
// test.
class InflateRect : public ::testing::Test {
 protected:
  void SetUp() override { saved = g_logPerInch; }
  void TearDown() override { g_logPerInch = saved; }
  int saved = 0;
};

TEST_F(InflateRect, ByHalfTheDrawnWidth) {
  g_logPerInch = 1000000;
  LINEBUNDLE l;
  RECT r{100, 100, 200, 200};
  // Width -1 makes realWidth count, already in drawing units: half of 3.0 is 1.5, rounded to 2, so
  // 100 becomes 98 and 200 becomes 202.
  vkc::InitLineBundle(&l, 0, 0, -1);
  l.realWidth = 3.0f;
  InflateRectByLineWidth(&l, &r);
  EXPECT_EQ(98, r.left);  // 1.5 rounds half away from zero
  EXPECT_EQ(202, r.bottom);

  r = RECT{0, 0, 0, 0};
  vkc::InitLineBundle(&l, 0, 0, 10);  // 10/1000 in = 10000 units, half 5000
  InflateRectByLineWidth(&l, &r);
  EXPECT_EQ(-5000, r.left);
  EXPECT_EQ(5000, r.right);

  g_logPerInch = 1000;
  r = RECT{0, 0, 0, 0};
  vkc::InitLineBundle(&l, 0, 0, 3);  // 3 * 1000 / 2000 = 1.5, rounded like MulDiv
  InflateRectByLineWidth(&l, &r);
  EXPECT_EQ(2, r.right);

  // Neither zero nor a negative width other than -1 makes the rectangle grow.
  for (int w : {0, -2}) {
    r = RECT{0, 0, 0, 0};
    vkc::InitLineBundle(&l, 0, 0, w);
    InflateRectByLineWidth(&l, &r);
    EXPECT_EQ(0, r.right);
  }
  r = RECT{0, 0, 0, 0};
  // Width 50 would add 50 * 1000 / 2000 = 25 on each side, but an invisible line adds nothing.
  vkc::InitLineBundle(&l, 0, vkc::LS_INVISIBLE, 50);
  InflateRectByLineWidth(&l, &r);
  EXPECT_EQ(0, r.right);
}

TEST(Records, MergeTextAttributesByMask) {
  FONTBUNDLE target, source;
  InitFontBundle(&target, 1, vkc::FONT_BOLD | 2 | (1 << 2), 10, RGB(1, 1, 1), RGB(2, 2, 2));
  InitFontBundle(&source, 7, vkc::FONT_BACKGROUND | vkc::FONT_ITALIC | 1, 20, RGB(9, 9, 9),
                 RGB(8, 8, 8));
  // Each merge starts from a fresh copy of target, so the first cannot colour the second.
  FONTBUNDLE t = target;
  MergeTextAttributes(&t, FM_BACKGROUND, &source);
  EXPECT_EQ(target.flags | vkc::FONT_BACKGROUND, t.flags);  // only the box turned on
  EXPECT_EQ(1, t.font);
  EXPECT_EQ(10.0, t.height);
  EXPECT_EQ(RGB(2, 2, 2), t.bkColor);

  t = target;
  // The horizontal alignment sits in the lowest two bits and goes from 2 to 1; the vertical one in
  // the next two keeps its 1. Bold stays, although source lacks it, because its bit is not in the
  // mask.
  MergeTextAttributes(&t, FM_HALIGN | FM_ITALIC | FM_FONT | FM_BKCOLOR, &source);
  EXPECT_EQ(1, t.flags & 3);
  EXPECT_EQ(1, (t.flags >> 2) & 3);  // vertical alignment kept
  EXPECT_TRUE(t.flags & vkc::FONT_ITALIC);
  EXPECT_TRUE(t.flags & vkc::FONT_BOLD);
  EXPECT_EQ(7, t.font);
  EXPECT_EQ(RGB(8, 8, 8), t.bkColor);
  EXPECT_EQ(RGB(1, 1, 1), t.color);
  EXPECT_TRUE(HasBackgroundBox(&source));
  EXPECT_FALSE(HasBackgroundBox(&target));
}

TEST(Records, MergeMarkerAttributesByMask) {
  MARKERBUNDLE target, source;
  InitMarkerBundle(&target, -1, 1, 100, 1, 2);
  InitMarkerBundle(&source, 4, 9, 300, 7, 8);
  // Size and line colour come from source as 300 and 8; the fields outside the mask keep their
  // values.
  MergeMarkerAttributes(&target, MM_SIZE | MM_LINECOLOR, &source);
  EXPECT_EQ(-1, target.font);
  EXPECT_EQ(1, target.symbol);
  EXPECT_EQ(300.0, target.size);
  EXPECT_EQ(1u, target.fillColor);
  EXPECT_EQ(8u, target.lineColor);
}

TEST(Records, ItemsAndCategories) {
  vkc::CLineStyleTable lines;
  vkc::LINEITEM li;
  std::strcpy(li.name, "X");
  li.type = 3;
  lines.Add(li);
  LINEBUNDLE l;
  // Styles from 1000 up point into the table, so 1000 finds entry 0. Style 2 is no table entry and
  // yields an item of type 0, which overwrites the 9 set beforehand.
  vkc::InitLineBundle(&l, 0, 1000, 0);
  vkc::LINEITEM out;
  out.type = 9;
  GetLineStyleItem(&l, &lines, &out);
  EXPECT_EQ(3, out.type);
  l.style = 2;
  out.type = 9;
  GetLineStyleItem(&l, &lines, &out);
  EXPECT_EQ(0, out.type);

  vkc::CFillPatternTable pats;
  vkc::PATITEM bitmap;
  bitmap.type = vkc::PAT_BITMAP;
  pats.Add(bitmap);
  FILLBUNDLE f;
  vkc::PATITEM item;
  for (int p : {-3, -8}) {
    f.pattern = static_cast<SHORT>(p);
    EXPECT_EQ(1, GetFillPatternCategory(&f, &pats, &item));
  }
  for (int p : {-1, -2}) {
    f.pattern = static_cast<SHORT>(p);
    EXPECT_EQ(0, GetFillPatternCategory(&f, &pats, &item));
  }
  // A pattern of 0 or more is an index into the table, and entry 0 is the bitmap added above.
  // Negative patterns are sorted without a table entry.
  f.pattern = 0;
  EXPECT_EQ(4, GetFillPatternCategory(&f, &pats, &item));

  vkc::CFontTable fonts;
  fonts.Add(vkc::FONTITEM{"Wingdings", 1, 2});
  MARKERBUNDLE m;
  m.font = 0;
  vkc::FONTITEM fi;
  GetMarkerFontItem(&m, &fonts, &fi);
  EXPECT_STREQ("Wingdings", fi.face);
  m.font = -1;
  // The item is used again on purpose: font -1 must clear the face left from the lookup before.
  GetMarkerFontItem(&m, &fonts, &fi);
  EXPECT_STREQ("", fi.face);
  EXPECT_EQ(0, fi.attrib);
}

class Remap : public lxtest::MessageFixture {};

TEST_F(Remap, NoSourceTableIsAnInternalError) {
  vkc::CFontTable target;
  FONTBUNDLE f;
  bool thrown = false;
  try {
    RemapFontIndex(&f, nullptr, &target);
  } catch (CException* e) {
    thrown = e->IsKindOf(RUNTIME_CLASS(CUserException));
    e->Delete();
  }
  EXPECT_TRUE(thrown);
  ASSERT_EQ(1u, ui.dialogs.size());
  EXPECT_NE(std::string::npos, ui.dialogs[0].text.find("Internal Error"));

  // nothing to re-index: no table needed
  FILLBUNDLE fill;
  // A negative pattern, like marker font -1 below, is no table index, so the null tables are never
  // needed.
  fill.pattern = -2;
  RemapFillPattern(&fill, nullptr, nullptr);
  MARKERBUNDLE m;
  m.font = -1;
  RemapMarkerFont(&m, nullptr, nullptr);
  EXPECT_EQ(-1, m.font);
}

TEST_F(Remap, LibraryInternalErrorsGoToTheReporter) {
  // Sends the library's internal errors to the program's reporter, which records a message and
  // throws.
  InstallAttribErrorHandler();
  LABELFORMAT f;
  f.kind = 7;  // no such kind
  char buf[16];
  bool user = false;
  try {
    FormatNumber(&f, 1.0, buf, sizeof buf);
  } catch (CException* e) {
    user = e->IsKindOf(RUNTIME_CLASS(CUserException));
    e->Delete();
  }
  // The handler is global to the library, so it is taken out before the checks and does not reach
  // into later tests.
  vkc::SetInternalErrorHandler(nullptr);
  EXPECT_TRUE(user);
  ASSERT_EQ(1u, ui.dialogs.size());
  EXPECT_NE(std::string::npos, ui.dialogs[0].text.find("Internal Error"));
}

}  // namespace
