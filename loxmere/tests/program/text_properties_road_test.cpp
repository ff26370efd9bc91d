// A text on the map double-clicked with the select tool: the "Text
// Properties" dialog edits its font record and its text in one undo step.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/DropButton.h"
#include "attributes/MarkerFontEdits.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class TextPropertiesRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(view, nullptr);
    FONTBUNDLE font;
    InitDefaultFontBundle(&font);
    font.height = 24.0;
    const RECT& page = doc->m_pageRect;
    const GPOINT anchor{double(page.left + (page.right - page.left) / 3),
                        double(page.top + (page.bottom - page.top) / 3)};
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    text = CreateTextObject(list, DOK_TEXT, anchor, 0.0, &font, "Route 66", 0, 1, 1.0);
    ASSERT_NE(text, nullptr);
    list->DeselectAll(false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
  }
  POINT Middle() const
  {
    POINT m{(text->m_bounds.left + text->m_bounds.right) / 2, (text->m_bounds.top + text->m_bounds.bottom) / 2};
    view->LogicalToDevice(&m, 1);
    return m;
  }

  DL_Text* text = nullptr;
};

// "Bac&kground:" ticked with a yellow colour on its button, Bold ticked and
// a new text typed: OK gives the text its yellow background box, bold and
// the new words, one step that Undo takes back whole.
TEST_F(TextPropertiesRoad, ADoubleClickEditsTheTextsFontAndWordsInOneStep)
{
  ASSERT_FALSE(text->m_font.flags > 4095);
  const WORD flagsBefore = text->m_font.flags;
  const int steps = doc->m_nUndoCount;
  std::string caption, shown;
  bool backgroundUnticked = false;
  AfxQueueModalAction([&](CWnd* d) {
    CString title;
    d->GetWindowText(title);
    caption = title.GetString();
    CString words;
    d->GetDlgItemText(IDC_TP_TEXT, words);
    shown = words.GetString();
    backgroundUnticked = !d->IsDlgButtonChecked(IDC_TP_BKBOX);
    for (int id : {int(IDC_TP_BKBOX), int(IDC_TP_BOLD)}) {
      d->CheckDlgButton(id, BST_CHECKED);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    if (auto* colour = dynamic_cast<vkc::CColorButton*>(d->GetDlgItem(IDC_TP_BKCOLOR))) {
      colour->SetColor(RGB(255, 255, 0));
      NMHDR changed{colour->GetSafeHwnd(), UINT_PTR(IDC_TP_BKCOLOR), vkc::DBN_CHANGED};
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
  EXPECT_EQ(text->m_font.bkColor, RGB(255, 255, 255));
  EXPECT_STREQ(text->m_text.c_str(), "Route 66");
}

// Cancel changes nothing and leaves no step.
TEST_F(TextPropertiesRoad, CancelLeavesTheTextAsItWas)
{
  const WORD flagsBefore = text->m_font.flags;
  const int steps = doc->m_nUndoCount;
  AfxQueueModalAction([](CWnd* d) {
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

}  // namespace
