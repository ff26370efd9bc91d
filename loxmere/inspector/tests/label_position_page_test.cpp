// The labels' places: ApplyIdLabelPosition on real objects (a place along
// the curve only for curves, a shown label recording nothing, stacking of
// two labels at one place unless both are kept), the "ID Position" page's
// buttons, lists and states off screen, and the preview's anchors.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "attributes/Attributes.h"
#include "geom/Rect.h"
#include "inspector/LabelPositionPage.h"
#include "objects/DL_Area.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "vazudur2/Gdc.h"

namespace {

// Checks where the labels of an object go, at three levels. ApplyIdLabelPosition is run on a real
// owner whose PID and SID labels are linked by hand, and the labels' flags and bounds are compared
// afterwards. The page is run inside a modal property sheet, driven by an action that must be
// queued before DoModal, and its entries are read once the sheet has closed. The preview's anchors
// are checked as a plain table without a document. In an entry's change mask, 1 stands for the
// place and 2 for the visibility.
class LabelPositionTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    list = doc->GetActiveLayer()->GetDisplayList();
  }
  void TearDown() override
  {
    // An action that was queued but never ran, after a failed assert for instance, would otherwise
    // be played into the next test's dialog.
    AfxClearModalActions();
    DocFixture::TearDown();
  }
  // The link goes both ways: the label names its owner, and the owner's PID or SID slot, picked by
  // the kind, names the label. Any kind other than DOK_PID lands in the SID slot.
  DL_Text* Label(DisplayObject* owner, BYTE kind, const char* text)
  {
    DL_Text* label = MakeTextObject(kind, text, RECT{0, 0, 40, 12});
    list->InsertAfter(nullptr, label);
    label->m_pOwner = owner;
    *(kind == DOK_PID ? owner->PIDLabelRef() : owner->SIDLabelRef()) = label;
    return label;
  }
  // Marks the label as present. For an owner without that label, pass a default
  // IdLabelPositionEntry instead.
  static IdLabelPositionEntry Entry(WORD position, DWORD mask, bool visible = true)
  {
    IdLabelPositionEntry e;
    e.position = position;
    e.present = 1;
    e.visible = visible ? 1 : 0;
    e.changeMask = mask;
    return e;
  }
  // The comparisons are strict, so boxes that just touch, such as one ending and one starting at x
  // = 40, do not overlap. Stacked labels may therefore share an edge.
  static bool Overlap(const RECT& a, const RECT& b)
  {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }
  // Sends just the command notice and does not toggle a check box; set its state first.
  static void Click(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  CDisplayList* list = nullptr;
};

TEST_F(LabelPositionTest, APointCannotPlaceItsLabelAlongACurve)
{
  MARKERBUNDLE marker;
  InitMarkerBundle(&marker, -1, 3, 100.0, 0, 0);
  DL_Point* point = CreatePointObject(list, GPOINT{500, 500}, &marker, 0, 0, 0, -1);
  DL_Text* pid = Label(point, DOK_PID, "P1");
  RECT dirty;
  RectSetEmpty(&dirty);
  // 0x150 is the place 0x50 plus the curve bit 0x100. A point has no curve, so the label must end
  // up with 0x50 alone. The second entry is a default one because there is no SID.
  EXPECT_TRUE(ApplyIdLabelPosition(point, Entry(0x150, 1), IdLabelPositionEntry(), &dirty));
  EXPECT_EQ(0x50, pid->m_labelFlags & IDPOS_MASK);
  // The rectangle started empty, so a positive width shows that the move reported an area to
  // redraw.
  EXPECT_LT(dirty.left, dirty.right);
}

TEST_F(LabelPositionTest, ShowingAVisibleLabelRecordsNothingButStacksThePair)
{
  DL_Area* area = lxtest::AddSquare(*list, 0, 0, 400);
  DL_Text* pid = Label(area, DOK_PID, "P1");
  DL_Text* sid = Label(area, DOK_SID, "S1");
  ClearDocumentUndo(doc.get());
  // both placed at the top without stacking: they cover each other
  {
    CUndoSuspendScope quiet;
    RECT r;
    RectSetEmpty(&r);
    area->PlaceLabel(pid, 0x40, &r);
    area->PlaceLabel(sid, 0x40, &r);
  }
  // Without this overlap at the start, finding the labels apart at the end would prove nothing.
  ASSERT_TRUE(Overlap(pid->m_bounds, sid->m_bounds));
  const BYTE flagsBefore = pid->m_flags;
  {
    CUndoScope undo(7326);
    RECT dirty;
    RectSetEmpty(&dirty);
    // The PID entry asks for visibility alone and the SID entry for nothing. The label is already
    // shown, so its flags must stay as they are, yet the request still makes the pair stack.
    ApplyIdLabelPosition(area, Entry(0x40, 2), Entry(0x40, 0), &dirty);
    undo.End(true);
  }
  EXPECT_EQ(flagsBefore, pid->m_flags);
  EXPECT_FALSE(pid->IsHidden());
  EXPECT_FALSE(Overlap(pid->m_bounds, sid->m_bounds));
}

// Re-stacking as a table: both at one place and not both kept, or a
// visibility asked for.
TEST_F(LabelPositionTest, TwoLabelsAtOnePlaceAreStackedUnlessBothAreKept)
{
  struct Case {
    WORD pid, sid;
    DWORD pidMask;
    bool stacked;
  } cases[] = {{0x40, 0x40, 1, true}, {0x44, 0x44, 1, false}, {0x44, 0x40, 1, false}, {0x44, 0x44, 2, true}};
  // With mask 1, 0x40 twice is stacked, while 0x44 twice, both with the keep bit 0x04, stays
  // overlapping. 0x44 beside 0x40 is left alone too. In the last case mask 2 asks for visibility,
  // which stacks the pair although both are kept.
  for (const Case& c : cases) {
    DL_Area* area = lxtest::AddSquare(*list, 0, 0, 400);
    DL_Text* pid = Label(area, DOK_PID, "P1");
    DL_Text* sid = Label(area, DOK_SID, "S1");
    {
      CUndoSuspendScope quiet;
      RECT r;
      RectSetEmpty(&r);
      area->PlaceLabel(pid, 0x40, &r);
      area->PlaceLabel(sid, 0x40, &r);
    }
    ASSERT_TRUE(Overlap(pid->m_bounds, sid->m_bounds));
    // No dirty rectangle is wanted here, and the function accepts a null pointer for it.
    ApplyIdLabelPosition(area, Entry(c.pid, c.pidMask), Entry(c.sid, 1), nullptr);
    EXPECT_EQ(c.stacked, !Overlap(pid->m_bounds, sid->m_bounds))
        << std::hex << c.pid << " " << c.sid << " mask " << c.pidMask;
  }
}

TEST_F(LabelPositionTest, ThePageSetsPlacesAndVisibilityOfTheChosenLabel)
{
  CLabPosPage page;
  page.m_entries[0] = Entry(0x00, 0);
  page.m_entries[0].name = "PID";
  page.m_entries[1] = Entry(0x80, 0, false);
  page.m_entries[1].name = "SID";
  CPropertySheet sheet("Properties");
  sheet.AddPage(&page);
  int ids = 0, methods = 0;
  bool changedAtOpen = true;
  // DoModal does not return until the sheet closes, and the controls are there to be used only
  // while it runs. The action therefore copies what it sees into locals, which are checked
  // afterwards.
  AfxQueueModalAction([&](CWnd* d) {
    auto* idList = static_cast<CComboBox*>(page.GetDlgItem(119));
    ids = idList->GetCount();
    methods = static_cast<CComboBox*>(page.GetDlgItem(120))->GetCount();
    changedAtOpen = page.Changed();
    Click(&page, 111);  // above left for the PID
    idList->SetCurSel(1);
    // SetCurSel sends no notice of its own. Without this message the page would not learn that the
    // SID is now chosen, and the next click would go to the PID.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(119, CBN_SELCHANGE), 0);
    page.CheckDlgButton(125, 1);
    Click(&page, 125);
    Click(d, IDOK);
  });
  ASSERT_EQ(IDOK, sheet.DoModal());
  EXPECT_EQ(2, ids);
  EXPECT_EQ(1, methods);  // no curve method for an area
  EXPECT_FALSE(changedAtOpen);
  // Each entry carries just its own change: the PID took the place with mask 1, while the SID
  // became visible with mask 2 and kept its place 0x80.
  EXPECT_EQ(0x50, page.m_entries[0].position);
  EXPECT_EQ(1u, page.m_entries[0].changeMask);
  EXPECT_EQ(1, page.m_entries[1].visible);
  EXPECT_EQ(2u, page.m_entries[1].changeMask);
  EXPECT_EQ(0x80, page.m_entries[1].position);
  EXPECT_TRUE(page.Changed());
}

TEST_F(LabelPositionTest, WithOnlyTheSidThePageListsSidAndStaysEnabled)
{
  CLabPosPage page;
  // Left without the present mark that Entry() sets, so the page must leave the PID out of its
  // list.
  page.m_entries[0] = IdLabelPositionEntry();
  page.m_entries[0].name = "PID";
  page.m_entries[1] = Entry(0x20, 0);
  page.m_entries[1].name = "SID";
  CPropertySheet sheet("Properties");
  sheet.AddPage(&page);
  std::string only;
  int count = 0;
  bool enabled = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* idList = static_cast<CComboBox*>(page.GetDlgItem(119));
    count = idList->GetCount();
    CString text;
    idList->GetLBText(0, text);
    only = text.GetString();
    enabled = page.GetDlgItem(110)->IsWindowEnabled() && page.GetDlgItem(125)->IsWindowEnabled();
    Click(&page, 116);
    Click(d, IDOK);
  });
  ASSERT_EQ(IDOK, sheet.DoModal());
  EXPECT_EQ(1, count);
  EXPECT_EQ("SID", only);
  EXPECT_TRUE(enabled);
  // The SID is item 0 of the list but entry 1 of the page; the two indexes differ once a label is
  // missing.
  EXPECT_EQ(1, page.GetCurrentEntry());
  EXPECT_EQ(0x90, page.m_entries[1].position);  // the SID took the click
}

TEST(IdLabelSample, PlacesFollowTheBoxOrTheCurve)
{
  const RECT r{0, 0, 100, 100};  // box 20..80
  struct Case {
    bool curve;
    WORD position;
    double x, y;
    int align;
  } cases[] = {
      {false, 0x50, 20, 20, IMA_TA_RIGHT | IMA_TA_BOTTOM},
      {false, 0x00, 50, 50, IMA_TA_CENTER | IMA_TA_VCENTER},
      {false, 0xA0, 80, 80, IMA_TA_LEFT | IMA_TA_TOP},
      {true, 0x110, 20, 80, IMA_TA_RIGHT | IMA_TA_VCENTER},  // the curve start, turned upright
      {true, 0x120, 80, 20, IMA_TA_LEFT | IMA_TA_VCENTER},   // its end
      {false, 0x110, 20, 50, IMA_TA_RIGHT | IMA_TA_VCENTER},  // no curve: the bounds
  };
  // The anchor is on the edge of the box and the alignment makes the text grow away from it: at
  // 20, 20 the text ends there and lies above. The same 0x110 gives 20, 80 on a curve, but 20, 50,
  // the middle of the left side, without one.
  for (const Case& c : cases) {
    const IdLabelSamplePlace p = PlaceIdLabelSample(r, c.curve, c.position);
    EXPECT_DOUBLE_EQ(c.x, p.x) << std::hex << c.position;
    EXPECT_DOUBLE_EQ(c.y, p.y) << std::hex << c.position;
    EXPECT_EQ(c.align, p.align) << std::hex << c.position;
  }
}

}  // namespace
