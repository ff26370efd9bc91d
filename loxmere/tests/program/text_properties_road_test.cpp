// A text on the map double-clicked with the select tool: the "Text
// Properties" dialog edits its font record and its text in one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/DropButton.h"
#include "attributes/MarkerFontEdits.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "inspector/AttributeSections.h"
#include "inspector/InspectorItems.h"
#include "inspector/PropertyInspectorPane.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "inspector_rows.h"
#include "program_fixture.h"
#include "screenshot/Picture.h"
#include "testmain/TestInput.h"

namespace {

// Puts one deselected text on the active layer, then edits it by two routes: a modal dialog opened
// with a double click, and rows of an inspector pane. Both routes end in the same object's m_font
// and m_text, and the document's undo count shows how many steps an edit made. A dialog's script
// has to be queued before the double click that opens it, and input is followed by a message pump
// before its result is read.
class TextPropertiesRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this check the
    // lines below would go on to use view and doc.
    if (HasFatalFailure()) return;
    ASSERT_NE(view, nullptr);
    FONTBUNDLE font;
    InitDefaultFontBundle(&font);
    font.height = 24.0;
    const RECT& page = doc->m_pageRect;
    // A third of the way in from the page's left and top, in whole units: edges 0 and 1000 give
    // 333.
    const GPOINT anchor{double(page.left + (page.right - page.left) / 3),
                        double(page.top + (page.bottom - page.top) / 3)};
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    text = CreateTextObject(list, DOK_TEXT, anchor, 0.0, &font, "Route 66", 0, 1, 1.0);
    ASSERT_NE(text, nullptr);
    // Starting deselected lets a later IsSelected() check prove that the click did the selecting.
    list->DeselectAll(false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
  }
  POINT Middle() const
  {
    // Worked out afresh on each call, since the bounds belong to the text as it is now;
    // LogicalToDevice then converts the point in place for the mouse input.
    POINT m{(text->m_bounds.left + text->m_bounds.right) / 2, (text->m_bounds.top + text->m_bounds.bottom) / 2};
    view->LogicalToDevice(&m, 1);
    return m;
  }

  // Set by SetUp and not deleted by the fixture.
  DL_Text* text = nullptr;
};

// "Bac&kground:" ticked with a yellow colour on its button, Bold ticked and
// a new text typed: OK gives the text its yellow background box, bold and
// the new words, one step that Undo takes back whole.
TEST_F(TextPropertiesRoad, ADoubleClickEditsTheTextsFontAndWordsInOneStep)
{
  // 4095 is 0x0FFF, so this requires the top four flag bits to be clear; finding all of 0xF000 set
  // later is then the dialog's doing.
  ASSERT_FALSE(text->m_font.flags > 4095);
  const WORD flagsBefore = text->m_font.flags;
  const int steps = doc->m_nUndoCount;
  std::string caption, shown;
  bool backgroundUnticked = false;
  // The script fills locals by reference, and they are compared once the dialog has gone.
  AfxQueueModalAction([&](CWnd* d) {
    CString title;
    d->GetWindowText(title);
    caption = title.GetString();
    CString words;
    d->GetDlgItemText(IDC_TP_TEXT, words);
    shown = words.GetString();
    backgroundUnticked = !d->IsDlgButtonChecked(IDC_TP_BKBOX);
    for (int id : {int(IDC_TP_BKBOX), int(IDC_TP_BOLD)}) {
      // CheckDlgButton changes the tick without notifying the parent, so the BN_CLICKED a user's
      // click would cause is sent by hand.
      d->CheckDlgButton(id, BST_CHECKED);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    if (auto* colour = dynamic_cast<vkc::CColorButton*>(d->GetDlgItem(IDC_TP_BKCOLOR))) {
      colour->SetColor(RGB(255, 255, 0));
      NMHDR changed{colour->GetSafeHwnd(), UINT_PTR(IDC_TP_BKCOLOR), vkc::DBN_CHANGED};
      // SendMessage returns only after the handler has run, so a header on the stack lives long
      // enough.
      d->SendMessage(WM_NOTIFY, IDC_TP_BKCOLOR, reinterpret_cast<LPARAM>(&changed));
    }
    d->SetDlgItemText(IDC_TP_TEXT, "Route 67");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  lxtest::Click(view, Middle());
  AfxPumpMessages();
  ASSERT_TRUE(text->IsSelected());
  lxtest::DoubleClick(view, Middle());
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "the dialog opened";
  // Drops a script that never ran, so that it cannot act on some later dialog.
  AfxClearModalActions();
  EXPECT_EQ(caption, "Text Properties");
  EXPECT_EQ(shown, "Route 66");
  EXPECT_TRUE(backgroundUnticked);
  EXPECT_EQ(text->m_font.flags & 0xF000, 0xF000) << "the background box";
  EXPECT_EQ(text->m_font.bkColor, RGB(255, 255, 0));
  EXPECT_NE(text->m_font.flags & vkc::FONT_BOLD, 0);
  EXPECT_STREQ(text->m_text.c_str(), "Route 67");
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(text->m_font.flags, flagsBefore);
  // White is the default font bundle's background, as SetUp changes only the height.
  EXPECT_EQ(text->m_font.bkColor, RGB(255, 255, 255));
  EXPECT_STREQ(text->m_text.c_str(), "Route 66");
}

// Cancel changes nothing and leaves no step.
TEST_F(TextPropertiesRoad, CancelLeavesTheTextAsItWas)
{
  const WORD flagsBefore = text->m_font.flags;
  const int steps = doc->m_nUndoCount;
  AfxQueueModalAction([](CWnd* d) {
    // Gives Cancel a pending change to discard; with an untouched dialog the checks below would
    // prove nothing.
    d->CheckDlgButton(IDC_TP_BKBOX, BST_CHECKED);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TP_BKBOX, BN_CLICKED), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  lxtest::Click(view, Middle());
  AfxPumpMessages();
  lxtest::DoubleClick(view, Middle());
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  EXPECT_EQ(text->m_font.flags, flagsBefore);
  EXPECT_EQ(doc->m_nUndoCount, steps);
}

// The text picked with the Property Inspector shown: its Text section's
// first row holds the words, drawn in the text's own colour; words typed
// there become the text's in one step, and a new text colour shows in
// the row at once.
TEST_F(TextPropertiesRoad, TheInspectorsTextRowShowsAndTakesTheWords)
{
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  lxtest::Click(view, Middle());
  AfxPumpMessages();
  ASSERT_TRUE(text->IsSelected());
  auto row = [] {
    // Looked up on each call, so no row pointer is kept across an edit; null when the section is
    // missing or item 111 is of another type.
    CLXPISection* section = lxtest::InspectorSection(PI_SECTION_TEXT);
    return section ? dynamic_cast<CLXOptionTreeItemFontEdit*>(section->GetPropItem(111)) : nullptr;
  };
  ASSERT_NE(row(), nullptr);
  EXPECT_FALSE(row()->IsReadOnly());
  EXPECT_STREQ(row()->GetWindowText().GetString(), "Route 66");
  // coloured pixels of the row's value in the pane's picture
  auto inRow = [&](COLORREF colour) {
    CPropertyInspectorPane* pane = CPropertyInspectorPane::GetInstance();
    // Repainting before the grab makes the picture show the row's present state.
    pane->Tree().Invalidate();
    AfxPumpMessages();
    CPicture shot;
    EXPECT_TRUE(GrabWindowPicture(&pane->Tree(), shot));
    const RECT r = row()->GetValueRect();
    // A COLORREF keeps red in its low byte while the picture keeps it in the third: RGB(200, 0, 0)
    // is 0x0000C8 and becomes 0xC80000.
    const uint32_t want = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    int n = 0;
    // Clipped to the picture, as the row may reach past it: a top of -5 starts at 0, and a row
    // wholly outside counts 0.
    for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(shot.height, r.bottom); ++y)
      for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(shot.width, r.right); ++x)
        n += (shot.At(x, y) & 0xFFFFFF) == want;
    return n;
  };
  EXPECT_GT(inRow(RGB(0, 0, 0)), 20) << "the words in black";
  const int steps = doc->m_nUndoCount;
  lxtest::CommitAtOnce(row(), [&] { row()->SetWindowText("Route 67"); });
  EXPECT_STREQ(text->m_text.c_str(), "Route 67");
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);
  CLXPISection* section = lxtest::InspectorSection(PI_SECTION_TEXT);
  ASSERT_NE(section, nullptr);
  auto* colour = dynamic_cast<vkpi::COptionTreeItemVKColor*>(section->GetPropItem(106));
  ASSERT_NE(colour, nullptr);
  lxtest::CommitAtOnce(colour, [&] { colour->SetColor(RGB(200, 0, 0)); });
  EXPECT_EQ(text->m_font.color, RGB(200, 0, 0));
  EXPECT_GT(inRow(RGB(200, 0, 0)), 20) << "the words in the new colour";
  // Undo runs backwards: the first takes back the colour, the second the words.
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_STREQ(text->m_text.c_str(), "Route 66");
  EXPECT_EQ(text->m_font.color, RGB(0, 0, 0));
}

}  // namespace

