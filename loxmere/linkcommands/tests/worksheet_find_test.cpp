// Find and Find Next in a worksheet: the "Find String" dialog, the search,
// the end of the search and the dialog again after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "linkcommands/WorksheetFind.h"

namespace {

std::vector<std::pair<std::string, std::string>> g_boxes;
int RecordBox(const char* text, const char* caption, UINT)
{
  g_boxes.emplace_back(text, caption);
  return IDOK;
}

class WorksheetFindTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    ASSERT_TRUE(linktest::StartEngineForTest());
    sheet = std::make_unique<LXWksDoc>();
    linktest::Fill(sheet.get(), {{"PID", "Name"}, {"A", "New York"}, {"B", "Ohio"}, {"C", "New Jersey"}});
    GetWorksheetFindState() = WorksheetFindState();
    oldHook = AfxSetMessageBoxHook(&RecordBox);
    g_boxes.clear();
    g_nonInteractive = 1;  // searches start from the state's cell, not a window's
  }
  void TearDown() override
  {
    AfxSetMessageBoxHook(oldHook);
    SetWorksheetFindDialog(nullptr);
    sheet.reset();
    WksShutdown(g_wks.instance);
    LinkFixture::TearDown();
  }
  std::unique_ptr<LXWksDoc> sheet;
  AfxMessageBoxHook oldHook = nullptr;
};

TEST_F(WorksheetFindTest, TheDialogSetsTheSearchAndFindNextAsksAgainAfterTheEnd)
{
  std::string caption, from;
  AfxQueueModalAction([&](CWnd* dlg) {
    char text[128];
    dlg->GetWindowText(text, sizeof text);
    caption = text;
    auto* kinds = static_cast<CComboBox*>(dlg->GetDlgItem(2299));
    EXPECT_EQ(kinds->GetCount(), 3);
    dlg->SetDlgItemText(2296, "new*");
    kinds->SetCurSel(0);
    static_cast<CComboBox*>(dlg->GetDlgItem(2301))->SetCurSel(1);  // column B
    static_cast<CDialog*>(dlg)->OnOK();
  });
  EXPECT_TRUE(WorksheetFindCmd(sheet.get(), false));
  EXPECT_EQ(caption, "Find String");
  WorksheetFindState& state = GetWorksheetFindState();
  EXPECT_EQ(state.text, "new*");
  EXPECT_EQ(state.kind, 0);
  EXPECT_EQ(state.columnOrRow, 1);
  // now the asking goes through a counter
  int asked = 0;
  SetWorksheetFindDialog([&](WorksheetFindState& s) {
    ++asked;
    s.text = "Ohio";
    return true;
  });
  EXPECT_TRUE(WorksheetFindCmd(sheet.get(), true)) << "Find Next searches without asking";
  EXPECT_EQ(asked, 0);
  // nothing to find: the end message, and the next Find Next asks
  state.text = "Nowhere";
  EXPECT_FALSE(WorksheetFindCmd(sheet.get(), true));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].first, "Find reached the end of search");
  EXPECT_TRUE(state.endReached);
  EXPECT_TRUE(WorksheetFindCmd(sheet.get(), true));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(state.text, "Ohio");
  // a cancelled dialog searches nothing
  SetWorksheetFindDialog([](WorksheetFindState&) { return false; });
  g_boxes.clear();
  EXPECT_FALSE(WorksheetFindCmd(sheet.get(), false));
  EXPECT_TRUE(g_boxes.empty());
}

// The scope shows the column list, the row box or neither; a row outside
// the worksheet's used rows is refused with the range (message 5051) and
// the dialog stays; an empty text keeps it open without a message.
TEST_F(WorksheetFindTest, TheScopeShowsItsControlAndARowMustBeAUsedOne)
{
  struct Seen {
    bool columnShown, rowShown, labelShown;
    std::string label;
  } seen[3];
  std::vector<std::string> messages;
  int stayed = 0;
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* kinds = static_cast<CComboBox*>(dlg->GetDlgItem(2299));
    auto* columns = static_cast<CComboBox*>(dlg->GetDlgItem(2301));
    EXPECT_EQ(columns->GetCount(), 2) << "the used columns A and B";
    for (int kind = 0; kind < 3; ++kind) {
      kinds->SetCurSel(kind);
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(2299, CBN_SELCHANGE), 0);
      char text[32];
      dlg->GetDlgItem(2300)->GetWindowText(text, sizeof text);
      seen[kind] = {dlg->GetDlgItem(2301)->IsWindowVisible() != FALSE, dlg->GetDlgItem(2302)->IsWindowVisible() != FALSE,
                    dlg->GetDlgItem(2300)->IsWindowVisible() != FALSE, text};
    }
    kinds->SetCurSel(1);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(2299, CBN_SELCHANGE), 0);
    dlg->SetDlgItemText(2296, "");
    static_cast<CDialog*>(dlg)->OnOK();
    stayed += dlg->IsWindowVisible() ? 1 : 0;
    EXPECT_TRUE(ui.dialogs.empty()) << "an empty text says nothing";
    dlg->SetDlgItemText(2296, "Ohio");
    for (const char* row : {"0", "5"}) {
      ui.dialogs.clear();
      dlg->SetDlgItemText(2302, row);
      static_cast<CDialog*>(dlg)->OnOK();
      stayed += dlg->IsWindowVisible() ? 1 : 0;
      for (const auto& d : ui.dialogs) messages.push_back(d.text);
    }
    dlg->SetDlgItemText(2302, "3");
    static_cast<CDialog*>(dlg)->OnOK();
  });
  ui.dialogs.clear();
  EXPECT_TRUE(WorksheetFindCmd(sheet.get(), false));
  EXPECT_TRUE(seen[0].columnShown && !seen[0].rowShown && seen[0].labelShown);
  EXPECT_EQ(seen[0].label, "C&ol");
  EXPECT_TRUE(!seen[1].columnShown && seen[1].rowShown && seen[1].labelShown);
  EXPECT_EQ(seen[1].label, "R&ow");
  EXPECT_TRUE(!seen[2].columnShown && !seen[2].rowShown && !seen[2].labelShown);
  EXPECT_EQ(stayed, 3);
  EXPECT_EQ(messages, (std::vector<std::string>{"Value must be >= 1 and <= 4", "Value must be >= 1 and <= 4"}));
  WorksheetFindState& state = GetWorksheetFindState();
  EXPECT_EQ(state.kind, 1);
  EXPECT_EQ(state.columnOrRow, 2);
  EXPECT_EQ(state.text, "Ohio");
}

}  // namespace
