// Texts and ID labels: creation, the frame by alignment, measuring, the
// label service (PID / SID stacking), text changes with undo, scaling of
// the font, drawing, and the record.
#include <gtest/gtest.h>

#include <cmath>

#include "afx/Dialog.h"
#include "base/tests/undo_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "core/Globals.h"
#include "objects/ObjectUndo.h"
#include "objects/tests/objects_test_support.h"
#include "testsupport/InternalError.h"
#include "view/DrawingContexts.h"

namespace {

using lxtest::AddSquare;

// Holds one display list as a member, so gtest builds a new one for each test and a text made in
// one test can't reach the next. The list has no layer behind it, which is why SetUp turns the
// shown kinds on by hand.
class TextTest : public lxtest::UndoFixture {
 protected:
  CDisplayList list{DLO_NONE, nullptr};
  void SetUp() override
  {
    UndoFixture::SetUp();
    list.m_showKinds = 0xFFFFFFFF;  // labels shown, as a layer with labels on
  }

  // The flags word carries the alignment in its low bits (0x0D centres both ways, 0x04 puts the
  // baseline on the anchor), and a test adds 0xF000 to it for a filled background. Black on white
  // lets the drawing tests count ink as any pixel that isn't white.
  FONTBUNDLE Font(double height, WORD flags = 0)
  {
    FONTBUNDLE f;
    f.height = height;
    f.flags = flags;
    f.color = RGB(0, 0, 0);
    f.bkColor = RGB(255, 255, 255);
    return f;
  }
  // The centroid is set by hand because labels are placed from it: Owner(0, 0, 100000) has its
  // centre at (50000, 50000), the number the label tests work from.
  DL_Area* Owner(int x, int y, int size)
  {
    DL_Area* a = AddSquare(list, x, y, size);
    a->m_centroid = {x + size / 2.0, y + size / 2.0};
    return a;
  }
};

// The low two bits choose the horizontal side and 0xC the vertical one, and they add up
// independently. With a block 10 wide and 10 high, 0xD shifts the anchor (100, 200) by 5 each way
// to (95, 195). The baseline case adds the box's own top, 200 - 8 = 192, and on the flipped axis
// subtracts it, 200 + 8 = 208.
TEST(TextFrame, EveryAlignmentAndTheFlippedAxis)
{
  const GPOINT anchor{100, 200};
  const GRECT box{0, -8, 10, 2};  // 8 above the baseline, 2 below
  struct Case {
    WORD align;
    bool flipped;
    GRECT frame;
  };
  const Case cases[] = {
      {0x0, false, {100, 200, 110, 210}},  // top left at the anchor
      {0x1, false, {95, 200, 105, 210}},
      {0x2, false, {90, 200, 100, 210}},
      {0x4, false, {100, 192, 110, 202}},  // baseline
      {0x8, false, {100, 190, 110, 200}},  // bottom
      {0xC, false, {100, 195, 110, 205}},  // middle
      {0xD, false, {95, 195, 105, 205}},
      {0x0, true, {100, 200, 110, 190}},   // offsets subtracted from y
      {0x4, true, {100, 208, 110, 198}},
  };
  for (const Case& c : cases) {
    GRECT r = ComputeTextFrame(anchor, 10, box, c.align, c.flipped);
    EXPECT_DOUBLE_EQ(r.left, c.frame.left) << c.align << c.flipped;
    EXPECT_DOUBLE_EQ(r.top, c.frame.top) << c.align << c.flipped;
    EXPECT_DOUBLE_EQ(r.right, c.frame.right) << c.align << c.flipped;
    EXPECT_DOUBLE_EQ(r.bottom, c.frame.bottom) << c.align << c.flipped;
  }
}

// Each call breaks one thing and leaves the rest valid: a horizontal alignment of 3, a negative
// width, and a box whose top 5 lies past its bottom 2. A failure therefore points at the check
// concerned.
TEST(TextFrame, BadInputIsTheInternalError)
{
  const GRECT box{0, -8, 10, 2};
  LX_EXPECT_THROW(ComputeTextFrame({0, 0}, 10, box, 3, false), CUserException);
  LX_EXPECT_THROW(ComputeTextFrame({0, 0}, -1, box, 0, false), CUserException);
  LX_EXPECT_THROW(ComputeTextFrame({0, 0}, 10, GRECT{0, 5, 10, 2}, 0, false), CUserException);
}

TEST_F(TextTest, CreatedTextsAreNeverEmptyAndLabelsAreLinkedKinds)
{
  FONTBUNDLE f = Font(12);
  DL_Text* t = CreateTextObject(&list, DOK_TEXT, {1000, 2000}, 0, &f, "", 0, 1, 1);
  // An empty string is stored as a single blank, so the new object still has a text to measure.
  EXPECT_EQ(t->m_text, " ");
  EXPECT_EQ(t->m_labelFlags, 0);
  // There are 72 points to the inch, so this is the number of page units that one point of font
  // height takes.
  EXPECT_DOUBLE_EQ(t->m_pageUnitsPerPoint, g_logPerInch / 72.0);
  EXPECT_EQ(t->m_pTransform, nullptr);
  EXPECT_EQ(t->m_pList, &list);
  DL_Text* pid = CreateTextObject(&list, DOK_PID, {0, 0}, 0, &f, "7", 0x8000, 1, 1);
  // The caller's 0x8000 is kept and 0x0004 is added for a PID, while the free text above got no
  // flag at all.
  EXPECT_EQ(pid->m_labelFlags, 0x8004);
  // A stretch and a turn are made about the anchor: the anchor stays.
  DL_Text* s = CreateTextObject(&list, DOK_TEXT, {100, 50}, std::acos(-1.0) / 2, &f, "s", 0, 1, 2);
  ASSERT_NE(s->m_pTransform, nullptr);
  GPOINT a = s->m_pTransform->Apply({100, 50});
  EXPECT_NEAR(a.x, 100, 1e-9);
  EXPECT_NEAR(a.y, 50, 1e-9);
  GPOINT b = s->m_pTransform->Apply({101, 50});  // one unit right: stretched to 2, turned
  EXPECT_NEAR(std::hypot(b.x - 100, b.y - 50), 2, 1e-9);
  // The whole distance is 2 and its y part is 2 as well, so nothing is left in x: the turn is a
  // quarter circle. The absolute value leaves open which way it goes.
  EXPECT_NEAR(std::fabs(b.y - 50), 2, 1e-9);
}

TEST_F(TextTest, MeasuredBlockGrowsWithTheTextAndTheHeight)
{
  FONTBUNDLE f = Font(10);
  DL_Text* one = CreateTextObject(&list, DOK_TEXT, {0, 0}, 0, &f, "W", 0, 1, 1);
  DL_Text* three = CreateTextObject(&list, DOK_TEXT, {0, 0}, 0, &f, "WWW", 0, 1, 1);
  DL_Text* lines = CreateTextObject(&list, DOK_TEXT, {0, 0}, 0, &f, "W\nW", 0, 1, 1);
  ASSERT_GT(one->m_width, 0);
  // The ratio is only near 3, because measured text widths needn't add up exactly letter by
  // letter.
  EXPECT_NEAR(three->m_width / one->m_width, 3, 0.3);
  EXPECT_LT(one->m_box.top, 0);  // measured from the baseline: ascent above
  // Two lines need more than one and a half times the height of one. The exact line spacing isn't
  // fixed here, since it comes from the font.
  EXPECT_GT(lines->m_box.bottom - lines->m_box.top, 1.5 * (one->m_box.bottom - one->m_box.top));
  // Twice the font height, twice the block.
  FONTBUNDLE g = Font(20);
  DL_Text* big = CreateTextObject(&list, DOK_TEXT, {0, 0}, 0, &g, "W", 0, 1, 1);
  EXPECT_NEAR(big->m_width / one->m_width, 2, 0.1);
  // A height of 0 gives an empty block at the anchor.
  FONTBUNDLE z = Font(0);
  DL_Text* none = CreateTextObject(&list, DOK_TEXT, {500, 600}, 0, &z, "W", 0, 1, 1);
  EXPECT_EQ(none->m_width, 0);
  EXPECT_EQ(none->m_box.left, 0);
  EXPECT_EQ(none->m_box.top, 0);
  EXPECT_EQ(none->m_box.right, 0);
  EXPECT_EQ(none->m_box.bottom, 0);
  // With an empty block the bounds shrink to the anchor (500, 600) itself.
  EXPECT_EQ(none->m_bounds.left, 500);
  EXPECT_EQ(none->m_bounds.bottom, 600);
}

TEST_F(TextTest, EmptyTextRemovesTheObjectAndUndoBringsItBack)
{
  FONTBUNDLE f = Font(10);
  DL_Text* t = CreateTextObject(&list, DOK_TEXT, {0, 0}, 0, &f, "Albany", 0, 1, 1);
  const double width = t->m_width;
  // SetText is called inside a step opened here, while SetAttributeText below opens its own. That
  // makes two steps, which the two undo calls take back in reverse order: first the removed object
  // returns as "Troy", then the text returns to "Albany".
  ASSERT_TRUE(BeginUndo(7326));
  t->SetText("Troy");
  EndUndo(true);
  EXPECT_EQ(t->m_text, "Troy");
  EXPECT_NE(t->m_width, width);
  ASSERT_TRUE(t->SetAttributeText(2, ""));  // its own "Edit Properties" step
  EXPECT_EQ(list.GetCount(), 0);
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_EQ(list.GetCount(), 1);
  // The same pointer comes back, not a copy, so the object outlives its removal for as long as the
  // undo step holds it. The checks that follow through t rely on that.
  EXPECT_EQ(list.GetObjectAt(list.GetHeadPosition()), t);
  EXPECT_EQ(t->m_text, "Troy");
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(t->m_text, "Albany");
  EXPECT_DOUBLE_EQ(t->m_width, width);
}

TEST_F(TextTest, PidAloneIsCentredAndAnOverlappingSidStacksThePair)
{
  DL_Area* a = Owner(0, 0, 100000);
  ASSERT_TRUE(SetIDLabel(nullptr, a, "42", true, false, nullptr));
  DL_Text* pid = a->GetPIDLabel();
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid->m_pOwner, a);
  EXPECT_EQ(pid->m_kind, DOK_PID);
  // 0x0D is centred across and in the middle vertically, so the block lies evenly around its
  // anchor. The stacking below depends on it: moving the anchor by half the height puts an edge of
  // the block on the centroid.
  EXPECT_EQ(pid->GetAlignment(), 0x0D);
  EXPECT_TRUE(pid->m_labelFlags & TLF_CENTRED);
  EXPECT_EQ(pid->m_anchor, (GPOINT{50000, 50000}));
  const double pidHalf = (pid->m_box.bottom - pid->m_box.top) / 2;
  ASSERT_GT(pidHalf, 0);
  // The same text again changes nothing.
  EXPECT_FALSE(SetIDLabel(nullptr, a, "42", true, false, nullptr));

  ASSERT_TRUE(SetIDLabel(nullptr, a, "Ohio", false, false, nullptr));
  DL_Text* sid = a->GetSIDLabel();
  ASSERT_NE(sid, nullptr);
  const double sidHalf = (sid->m_box.bottom - sid->m_box.top) / 2;
  EXPECT_FALSE(pid->m_labelFlags & TLF_CENTRED);
  EXPECT_FALSE(sid->m_labelFlags & TLF_CENTRED);
  // The PID goes up by half of its own height and the SID down by half of its own, so the PID's
  // lower edge and the SID's upper edge meet at y = 50000 even if the two heights differ.
  EXPECT_DOUBLE_EQ(pid->m_anchor.y, 50000 - pidHalf);  // up
  EXPECT_DOUBLE_EQ(sid->m_anchor.y, 50000 + sidHalf);  // down
  EXPECT_LE(pid->m_bounds.top, sid->m_bounds.top);

  // Deleting the SID re-centres the PID.
  ASSERT_TRUE(SetIDLabel(nullptr, a, "", false, false, nullptr));
  EXPECT_EQ(a->GetSIDLabel(), nullptr);
  EXPECT_TRUE(pid->m_labelFlags & TLF_CENTRED);
  EXPECT_DOUBLE_EQ(pid->m_anchor.y, 50000);
  EXPECT_EQ(list.GetCount(), 2);  // the area and its PID
}

TEST_F(TextTest, KeptSidStaysShownAndNeverStacks)
{
  DL_Area* a = Owner(0, 0, 100000);
  ASSERT_TRUE(SetIDLabel(nullptr, a, "42", true, false, nullptr));
  DL_Text* pid = a->GetPIDLabel();
  FONTBUNDLE f = Font(12, 0x0D);
  DL_Text* sid = CreateTextObject(&list, DOK_SID, a->m_centroid, 0, &f, "kept", 0x8002, 1, 1);
  LinkLabelToOwner(a, sid);
  // Both labels sit on the same centroid and overlap, yet the kept SID is left out of the
  // stacking. The false result tells that no label was moved.
  EXPECT_FALSE(PlaceObjectIDLabels(a, nullptr));
  EXPECT_TRUE(pid->m_labelFlags & TLF_CENTRED);
  EXPECT_TRUE(sid->m_labelFlags & TLF_CENTRED);
  EXPECT_DOUBLE_EQ(pid->m_anchor.y, 50000);

  // Hiding kind 11 hides SIDs except this one; hiding kind 10 hides PIDs
  // and leaves free texts alone.
  DL_Text* free = CreateTextObject(&list, DOK_TEXT, {0, 0}, 0, &f, "free", 0, 1, 1);
  // The kind number is the bit number in m_showKinds, so each label kind is switched by clearing
  // its own bit.
  list.m_showKinds &= ~((1u << DOK_SID) | (1u << DOK_PID));
  for (DL_Text* t : {pid, sid, free})
    t->ApplyKindShown();
  EXPECT_TRUE(pid->IsHidden());
  EXPECT_FALSE(sid->IsHidden());
  EXPECT_FALSE(free->IsHidden());
  // Without the flag the same label is hidden like other SIDs, which shows that the exception
  // hangs on the flag and not on the kind or the owner.
  sid->m_labelFlags &= static_cast<WORD>(~TLF_SID_KEPT);
  sid->ApplyKindShown();
  EXPECT_TRUE(sid->IsHidden());
}

TEST_F(TextTest, LabelsBesideTheirOwnerByPosition)
{
  DL_Area* a = Owner(0, 0, 100000);
  FONTBUNDLE f = Font(12);
  // A quarter of the font height in page units: inch * 12 / 72 / 4. For 12 points that is 1/24 of
  // an inch.
  const double gap = g_logPerInch * 12 / 288.0;
  struct Case {
    int position;
    int offsets[2];
    GPOINT anchor;
    WORD align;
  };
  // Positions 1 to 4 put the label left, right, above and below, past the square's edge by the
  // gap. The alignment turns the text's near side to the owner, so it grows away from it:
  // right-aligned on the left, bottom-aligned above. Position 5 takes offsets in percent of the
  // owner's size with y counted upwards: {-100, 50} on a square of 100000 moves the anchor by
  // -100000 and -50000, without the gap.
  const Case cases[] = {
      {0, {0, 0}, {50000, 50000}, 0x0D},
      {1, {0, 0}, {50000 - gap - 50000, 50000}, 0x0E},
      {2, {0, 0}, {50000 + gap + 50000, 50000}, 0x0C},
      {3, {0, 0}, {50000, 50000 - gap - 50000}, 0x09},
      {4, {0, 0}, {50000, 50000 + gap + 50000}, 0x01},
      {5, {100, 0}, {50000 + 100000, 50000}, 0x0C},
      {5, {-100, 50}, {50000 - 100000, 50000 - 50000}, 0x0A},
      {5, {0, -20}, {50000, 50000 + 20000}, 0x01},
  };
  for (const Case& c : cases) {
    DL_Text* t = CreateLabelForObject(&list, a, "x", DOK_SID, 0, c.position, c.offsets, &f);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->m_anchor.x, c.anchor.x, 1e-6) << c.position;
    EXPECT_NEAR(t->m_anchor.y, c.anchor.y, 1e-6) << c.position;
    EXPECT_EQ(t->GetAlignment(), c.align) << c.position << " " << c.offsets[0];
    EXPECT_EQ(t->m_pOwner, a);
    // Each pass makes another SID for the same square, and the newest one takes the owner's link.
    EXPECT_EQ(a->GetSIDLabel(), t);
  }
  // An empty text makes no label, and position 0 needs no offsets, so null may be passed for them.
  EXPECT_EQ(CreateLabelForObject(&list, a, "", DOK_SID, 0, 0, nullptr, &f), nullptr);
}

TEST_F(TextTest, FontScalingTakesTheAbsoluteFactorAndStopsAt720Points)
{
  FONTBUNDLE f = Font(10);
  DL_Text* t = CreateTextObject(&list, DOK_TEXT, {0, 0}, 0, &f, "A", 0, 1, 1);
  const double perPoint = t->m_pageUnitsPerPoint;
  EXPECT_TRUE(t->ScaleFontSize(-2));
  EXPECT_DOUBLE_EQ(t->m_font.height, 20);
  // The height doubles while the page units per point are halved, so the product, the size on the
  // page, stays the same: 10 * p = 20 * p / 2.
  EXPECT_DOUBLE_EQ(t->m_pageUnitsPerPoint, perPoint / 2);
  EXPECT_FALSE(t->ScaleFontSize(0));
  EXPECT_FALSE(t->ScaleFontSize(1));
  // The limit itself is already refused, 20 * 36 = 720, while 20 * 35.9 = 718 passes below. A
  // refused call leaves the height as it was.
  EXPECT_FALSE(t->ScaleFontSize(36));  // 720 points: refused
  EXPECT_DOUBLE_EQ(t->m_font.height, 20);
  EXPECT_TRUE(t->ScaleFontSize(35.9));
  EXPECT_DOUBLE_EQ(t->m_font.height, 718);
}

TEST_F(TextTest, InformationAndDescription)
{
  FONTBUNDLE f = Font(10);
  DL_Text* t = CreateTextObject(&list, DOK_PID, {0, 0}, 0, &f, "A12", 0, 1, 1);
  t->AssignAttrib1("one");
  t->AssignHyperlink("http://x");
  struct Case {
    int code;
    int result;
    const char* text;
  };
  // Code 7 asks for something this text lacks and gives an empty string with result 4; code 9
  // isn't answered at all and gives -1 with "NA". Code 4 is empty too but succeeds, so the result
  // must be checked together with the text.
  const Case cases[] = {{0, 0, "PID"}, {2, 0, "A12"}, {3, 0, "one"}, {4, 0, ""},
                        {7, 4, ""},    {8, 0, "1"},   {13, 0, "http://x"}, {9, -1, "NA"}};
  for (const Case& c : cases) {
    CString out;
    EXPECT_EQ(t->GetInfoValue(c.code, out, nullptr), c.result) << c.code;
    EXPECT_EQ(out, c.text) << c.code;
  }
  EXPECT_EQ(t->GetDescription(), "PID (\"A12\")");
  EXPECT_TRUE(t->SupportsAttribute(2));
  EXPECT_FALSE(t->SupportsAttribute(1));
  GPOINT* v = nullptr;
  EXPECT_EQ(t->GetVertices(&v), t->GetVertexCount());
  // The pointer leads to the anchor inside the object, not to a copy, so a write through it moves
  // the text.
  EXPECT_EQ(v, &t->m_anchor);
}

TEST_F(TextTest, DrawnTextLiesInItsFrame)
{
  CDibGDC dib(200, 100, 32);
  dib.FillDib(RGB(255, 255, 255));
  FONTBUNDLE f = Font(10, 0x04);  // left, baseline
  DL_Text* t = CreateTextObject(&list, DOK_TEXT, {20, 60}, 0, &f, "HHHH", 0, 1, 1);
  t->m_pageUnitsPerPoint = 4;  // 40 units high, one unit a pixel
  // The scale was changed directly in the field, so the block and bounds are still those of the
  // old scale. Both must be worked out again before drawing and comparing.
  t->RecalcExtent();
  t->ComputeBounds();
  t->Draw(&dib);
  GRECT frame;
  t->GetFrameRect(&frame);
  int inside = 0, outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      if (dib.GetDibPixel(x, y) == RGB(255, 255, 255))
        continue;
      // One pixel of margin on each side allows for glyph edges that round outwards.
      const bool in = x >= frame.left - 1 && x <= frame.right + 1 && y >= frame.top - 1 && y <= frame.bottom + 1;
      (in ? inside : outside)++;
    }
  // Without a minimum of ink the test would also pass on an empty bitmap, where nothing lies
  // outside either.
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  // Hidden: nothing drawn.
  CDibGDC blank(200, 100, 32);
  blank.FillDib(RGB(255, 255, 255));
  t->m_flags |= DOF_HIDDEN;
  t->Draw(&blank);
  EXPECT_EQ(blank.GetDibPixel(25, 50), RGB(255, 255, 255));
  // Row 50 runs through the capitals, which stand on the baseline at 60 and were found inked
  // above, so white here means that nothing was drawn.
  for (int x = 20; x < 100; ++x)
    ASSERT_EQ(blank.GetDibPixel(x, 50), RGB(255, 255, 255));
}

TEST_F(TextTest, OpaqueBackgroundFillsTheFrame)
{
  CDibGDC dib(200, 100, 32);
  dib.FillDib(RGB(255, 255, 255));
  FONTBUNDLE f = Font(10, 0xF000 | 0x04);
  f.bkColor = RGB(255, 0, 0);
  DL_Text* t = CreateTextObject(&list, DOK_TEXT, {20, 60}, 0, &f, "..", 0, 1, 1);
  t->m_pageUnitsPerPoint = 4;
  t->RecalcExtent();
  t->Draw(&dib);
  GRECT frame;
  // The dots have ink only near the baseline, so a pixel just inside the top left corner shows the
  // fill alone, and one three pixels past the right edge shows that the fill stops at the frame.
  t->GetFrameRect(&frame);
  // Near the top of the block, above the dots: the background colour.
  EXPECT_EQ(dib.GetDibPixel(static_cast<int>(frame.left) + 2, static_cast<int>(frame.top) + 2), RGB(255, 0, 0));
  EXPECT_EQ(dib.GetDibPixel(static_cast<int>(frame.right) + 3, static_cast<int>(frame.top) + 2),
            RGB(255, 255, 255));
}

// The record of a free text, by hand: flags, flipped label bit, text and the
// page units per point; read at a factor of 2 (a paste) the anchor and page
// units per point double and the block is measured at the doubled height.
TEST_F(TextTest, RecordByHandAndPastedAtFactorTwo)
{
  lxtest::RecordBytes e;
  e.listStart(0, 0xFFFF, 1);
  e.u32(1).newClass("DL_Text").header(3, 0, 0, 0, 1, 1, 2).text(300, 400, "Albany", 0x0001, 0, 12.0);
  e.u16(0xABCE);
  CDisplayList once(DLO_NONE, nullptr);
  // The reader answers -1 when it has taken the whole list; the cut record below expects anything
  // else.
  ASSERT_EQ(lxtest::ReadList(once, e.b, false), -1);
  auto* t = dynamic_cast<DL_Text*>(once.GetObjectAt(once.GetHeadPosition()));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->m_text, "Albany");
  EXPECT_EQ(t->m_labelFlags, 0x0001);
  EXPECT_EQ(t->m_anchor, (GPOINT{300, 400}));
  EXPECT_DOUBLE_EQ(t->m_font.height, 12.0);
  EXPECT_GT(t->m_width, 0);  // measured after reading

  CObjectStreamContext ctx;
  ctx.factor = 2.0;
  CDisplayList twice(DLO_NONE, nullptr);
  {
    // The factor applies only while the scope lives, so the block around it keeps the later write
    // at the normal scale.
    CObjectStreamScope scope(&ctx);
    ASSERT_EQ(lxtest::ReadList(twice, e.b, false), -1);
  }
  auto* u = dynamic_cast<DL_Text*>(twice.GetObjectAt(twice.GetHeadPosition()));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->m_anchor, (GPOINT{600, 800}));
  EXPECT_DOUBLE_EQ(u->m_pageUnitsPerPoint, 2 * 1000000 / 72.0);
  EXPECT_NEAR(u->m_width / t->m_width, 2, 0.05);

  // Written back: the text's own fields byte for byte but for the measured
  // width and box (the header's bounds are measured too).
  std::vector<unsigned char> again = lxtest::WriteList(once, false);
  ASSERT_EQ(again.size(), e.b.size());
  const size_t record = e.b.size() - 2 - 4 - 8 - 7 - 2 - 24 - 7 * 8;  // start of the text's own fields
  // The 40 bytes from 16 to 56 are the width and the four sides of the box, five values of 8
  // bytes. They are measured anew on reading and may differ from the hand-made ones, so the
  // comparison steps over them.
  EXPECT_TRUE(std::equal(again.begin() + record, again.begin() + record + 16, e.b.begin() + record));
  EXPECT_TRUE(std::equal(again.begin() + record + 56, again.end(), e.b.begin() + record + 56));
}

TEST_F(TextTest, CutRecordLeavesNothingBehind)
{
  lxtest::RecordBytes e;
  e.listStart(0, 0xFFFF, 1);
  e.u32(1).newClass("DL_Text").header(3, 0, 0, 0, 1, 1, 2).text(300, 400, "Albany");
  std::vector<unsigned char> cut(e.b.begin(), e.b.end() - 6);  // owner and part of the page units
  CDisplayList target(DLO_NONE, nullptr);
  EXPECT_NE(lxtest::ReadList(target, cut, false), -1);
  // The half-read text must not stay in the list: a failed read leaves the count at 0.
  EXPECT_EQ(target.GetCount(), 0);
}

}  // namespace

// Editing a text's properties: "Text Properties" shows its text; OK with a
// new text and a new height changes both (measured again), undone as one
// step; Cancel changes nothing.
TEST_F(TextTest, PropertiesEditTheTextAndTheFontAsOneStep)
{
  ASSERT_TRUE(RegisterProgramDialogs());
  FONTBUNDLE f = Font(10);
  DL_Text* t = CreateTextObject(&list, DOK_TEXT, {0, 0}, 0, &f, "Albany", 0, 1, 1);
  const double width = t->m_width;
  CString shown;
  // The action is queued before the dialog exists and runs once it opens, in place of the user. It
  // writes to shown by reference, so that variable must outlive EditProperties.
  AfxQueueModalAction([&shown](CWnd* d) {
    d->GetDlgItemText(1079, shown);
    d->SetDlgItemText(1079, "Albany Bay");
    d->SetDlgItemText(1071, "20");
    static_cast<CDialog*>(d)->OnOK();
  });
  ASSERT_TRUE(BeginUndo(7326));
  t->EditProperties();
  EndUndo(true);
  // An action still waiting would mean that no dialog had opened, and the checks after it would
  // prove little.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(shown, "Albany");
  EXPECT_EQ(t->m_text, "Albany Bay");
  EXPECT_EQ(t->m_font.height, 20);
  // Twice the height alone doubles the width; the four added characters take it beyond that.
  EXPECT_GT(t->m_width, 2 * width);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(t->m_text, "Albany");
  EXPECT_EQ(t->m_font.height, 10);
  EXPECT_DOUBLE_EQ(t->m_width, width);
  AfxQueueModalAction([](CWnd* d) {
    d->SetDlgItemText(1079, "lost");
    static_cast<CDialog*>(d)->OnCancel();
  });
  t->EditProperties();
  EXPECT_EQ(t->m_text, "Albany");
  EXPECT_DOUBLE_EQ(t->m_width, width);
}
