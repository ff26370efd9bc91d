// Find and Find Next in a worksheet: the "Find String" dialog, the search,
// the end of the search and the dialog again after it.
#include <gtest/gtest.h>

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
    dlg->SetDlgItemText(2300, "B");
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

}  // namespace
