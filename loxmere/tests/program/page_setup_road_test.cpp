// File > Page Setup on the first map, as a user reaches it: the paper and
// orientation chosen in the dialog become the document's page, a page too
// short is refused with the dialog kept, and Edit > Undo gives the page back
// in one step.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "program_fixture.h"

namespace {

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class PageSetupRoad : public lxtest::ProgramFixture {};

TEST_F(PageSetupRoad, TheFileMenusPageSetupSetsThePaperAndUndoesInOneStep)
{
  ASSERT_NE(doc, nullptr);
  PageSetupInfo before;
  doc->GetPageSetup(&before);
  ASSERT_TRUE(Enabled(1004));
  struct Seen {
    int papers = 0;
    bool stayed = false;
    std::string refusal;
  } seen;
  AfxQueueModalAction([&](CWnd* w) {
    auto* papers = static_cast<CComboBox*>(w->GetDlgItem(2244));
    seen.papers = papers->GetCount();
    // a width under two inches is refused and the dialog stays
    w->SetDlgItemText(100, "1.5");
    Command(w, 100, EN_CHANGE);
    ui.dialogs.clear();
    Command(w, IDOK, BN_CLICKED);
    seen.stayed = w->IsWindowVisible();
    seen.refusal = ui.dialogs.empty() ? "" : ui.dialogs.back().text;
    // A4 turned to landscape
    papers->SetCurSel(13);
    Command(w, 2244, CBN_SELCHANGE);
    w->CheckRadioButton(105, 106, 106);
    Command(w, 106, BN_CLICKED);
    Command(w, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1004));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  EXPECT_EQ(seen.papers, 24);
  EXPECT_TRUE(seen.stayed);
  EXPECT_EQ(seen.refusal.rfind("Value must be >= 2", 0), 0u) << seen.refusal;

  PageSetupInfo after;
  doc->GetPageSetup(&after);
  EXPECT_EQ(after.width, 11693);
  EXPECT_EQ(after.height, 8268);
  EXPECT_EQ(after.landscape, 1);
  EXPECT_TRUE(doc->IsModified());

  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  PageSetupInfo undone;
  doc->GetPageSetup(&undone);
  EXPECT_EQ(undone.width, before.width);
  EXPECT_EQ(undone.height, before.height);
  EXPECT_EQ(undone.landscape, before.landscape);

  // Cancel leaves the page as it is
  AfxQueueModalAction([](CWnd* w) { Command(w, IDCANCEL, BN_CLICKED); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1004));
  AfxPumpMessages();
  PageSetupInfo cancelled;
  doc->GetPageSetup(&cancelled);
  EXPECT_EQ(cancelled.width, before.width);
  EXPECT_EQ(cancelled.landscape, before.landscape);
}

}  // namespace
