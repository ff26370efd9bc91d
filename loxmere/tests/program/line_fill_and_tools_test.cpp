// The line-and-fill dialog and the tool bar in the program's real windows,
// off screen: the one "Line And Fill Properties" dialog opened from the
// buttons of the dialogs that edit a line and a fill together, OK taking
// both in one step and Cancel changing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/ColorTabCtl.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "analysis/SetOpIdOptionsDlg.h"
#include "attributes/LineFillDlg.h"
#include "collar/MapCollarDialog.h"
#include "document/PlotDoc.h"
#include "program_fixture.h"

namespace {

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// What the combined dialog showed and what was done in it.
struct LineFillSeen {
  bool opened = false;
  std::string title;
  std::vector<std::string> tabs;
};

// Queues the actions of the combined dialog: a line style and a fill
// foreground colour chosen, then OK or Cancel.
void QueueLineFillEdit(LineFillSeen* seen, bool ok)
{
  AfxQueueModalAction([seen, ok](CWnd* d) {
    auto* sheet = dynamic_cast<CLineFillDlg*>(d);
    seen->opened = sheet != nullptr;
    if (!sheet) {
      d->SendMessage(WM_COMMAND, IDCANCEL, 0);
      return;
    }
    CString title;
    d->GetWindowText(title);
    seen->title = static_cast<const char*>(title);
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      seen->tabs.push_back(static_cast<const char*>(sheet->GetPage(i)->m_strCaption));
    CPropertyPage* line = sheet->GetPage(0);
    auto* styles = static_cast<CComboBox*>(line->GetDlgItem(vkc::IDC_LA_STYLE));
    styles->SetCurSel(styles->GetCurSel() == 2 ? 3 : 2);
    line->SendMessage(WM_COMMAND, MAKEWPARAM(vkc::IDC_LA_STYLE, CBN_SELCHANGE), 0);
    sheet->SetActivePage(1);
    CPropertyPage* fill = sheet->GetPage(1);
    AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
    static_cast<vkc::CColorButton*>(fill->GetDlgItem(vkc::IDC_FA_FOREGROUND))->DropDown();
    d->SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
  });
}

class LineFillRoad : public lxtest::ProgramFixture {};

// The map collar's "line/fill" button: one dialog with a Line and a Fill
// page; OK there and in the collar dialog gives the collar both the new
// line style and the new fill colour; Cancel leaves both.
TEST_F(LineFillRoad, TheCollarButtonOpensTheOneDialog)
{
  ASSERT_NE(doc, nullptr);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    LineFillSeen seen;
    bool enabled = false;
    LINEBUNDLE shownLine;
    FILLBUNDLE shownFill;
    AfxQueueModalAction([&](CWnd* d) {
      CWnd* button = d->GetDlgItem(IDC_MC_LINEFILL);
      enabled = button && button->IsWindowEnabled();
      auto* collar = static_cast<CMapCollarDlg*>(d);
      shownLine = collar->work.CollarLine;
      shownFill = collar->work.CollarFill;
      QueueLineFillEdit(&seen, ok);
      Command(d, IDC_MC_LINEFILL, BN_CLICKED);
      d->SendMessage(WM_COMMAND, IDOK, 0);
    });
    frame->SendMessage(WM_COMMAND, 1206, 0);
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(seen.opened) << "the collar's button opens the line-and-fill dialog";
    EXPECT_EQ(seen.title, "Line And Fill Properties");
    EXPECT_EQ(seen.tabs, (std::vector<std::string>{"Line", "Fill"}));
    const LINEBUNDLE& line = doc->m_mapFrame.collar.CollarLine;
    const FILLBUNDLE& fill = doc->m_mapFrame.collar.CollarFill;
    ASSERT_NE(shownFill.fgColor, vkc::GetPaletteColor(22));
    if (ok) {
      EXPECT_NE(line.style, shownLine.style);
      EXPECT_EQ(fill.fgColor, vkc::GetPaletteColor(22));
      EXPECT_EQ(line.color, shownLine.color);
      EXPECT_EQ(fill.pattern, shownFill.pattern);
    } else {
      EXPECT_EQ(line.style, shownLine.style);
      EXPECT_EQ(line.width, shownLine.width);
      EXPECT_EQ(fill.fgColor, shownFill.fgColor);
      EXPECT_EQ(fill.pattern, shownFill.pattern);
    }
  }
}

// The convex hull command's sample button (and with it every command
// sharing the identifier options dialog) edits the hulls' line and fill in
// the one dialog.
TEST_F(LineFillRoad, TheHullSampleOpensTheOneDialog)
{
  ASSERT_NE(doc, nullptr);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    LineFillSeen seen;
    LINEBUNDLE lineBefore, lineAfter;
    FILLBUNDLE fillBefore, fillAfter;
    int nested = 0;
    AfxQueueModalAction([&](CWnd* d) {
      auto* dlg = dynamic_cast<CSetOpOfAreaDlg*>(d);
      if (!dlg) {
        d->SendMessage(WM_COMMAND, IDCANCEL, 0);
        return;
      }
      lineBefore = dlg->m_line;
      fillBefore = dlg->m_fill;
      QueueLineFillEdit(&seen, ok);
      Command(d, 101, BN_CLICKED);
      ++nested;
      lineAfter = dlg->m_line;
      fillAfter = dlg->m_fill;
      d->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    frame->SendMessage(WM_COMMAND, 1193, 0);
    ASSERT_EQ(nested, 1);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, "Line And Fill Properties");
    if (ok) {
      EXPECT_NE(lineAfter.style, lineBefore.style);
      EXPECT_EQ(fillAfter.fgColor, vkc::GetPaletteColor(22));
    } else {
      EXPECT_EQ(lineAfter.style, lineBefore.style);
      EXPECT_EQ(fillAfter.fgColor, fillBefore.fgColor);
    }
  }
}

}  // namespace
