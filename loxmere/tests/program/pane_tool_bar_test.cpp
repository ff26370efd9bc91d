// The Inset Manager's tool bar in the program's windows: a double click on
// its Move/Size Inset button keeps the move/size tool for one change after
// another, a single click gives one change; a press on the bar lands the
// property inspector's pending edits first.
#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "panes/InsetManagerBar.h"
#include "panes/PaneButtonBar.h"
#include "testmain/TestInput.h"
#include "program_fixture.h"

namespace {

constexpr UINT kNewInset = 1265, kMoveSizeInset = 1266, kFitToInsetBox = 1295;

class PaneToolBar : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(view, nullptr);
    ASSERT_NE(CInsetManagerBar::GetInstance(), nullptr);
    bar = &CInsetManagerBar::GetInstance()->ToolBar();
    ChooseFromMenu("Map", kNewInset);
    ASSERT_NE(doc->m_insets.GetActive(), nullptr);
    CInsetManagerBar::GetInstance()->UpdateButtons();
    ASSERT_TRUE(bar->IsButtonEnabled(kMoveSizeInset));
  }
  POINT Centre(UINT id) const
  {
    const RECT r = bar->GetButtonRect(id);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  int CurrentToolId() const
  {
    CTool* tool = doc->GetCurrentTool();
    return tool ? tool->GetToolId() : 0;
  }
  // A click in the middle of the map window: one change of the tool.
  void ClickInView()
  {
    RECT client;
    view->GetClientRect(&client);
    lxtest::Click(view, POINT{client.right / 2, client.bottom / 2});
    AfxPumpMessages();
  }
  CPaneButtonBar* bar = nullptr;
};

TEST_F(PaneToolBar, ADoubleClickOnMoveSizeInsetKeepsTheTool)
{
  for (const bool twice : {false, true}) {
    SCOPED_TRACE(twice ? "double click" : "click");
    frame->SendMessage(WM_COMMAND, TOOL_SELECT, 0);
    AfxPumpMessages();
    if (twice)
      lxtest::DoubleClickChildAt(bar, Centre(kMoveSizeInset));
    else
      lxtest::ClickChildAt(bar, Centre(kMoveSizeInset));
    AfxPumpMessages();
    ASSERT_EQ(CurrentToolId(), int(kMoveSizeInset)) << "the button starts the tool";
    ClickInView();
    if (!twice) {
      EXPECT_NE(CurrentToolId(), int(kMoveSizeInset)) << "one change ends the tool";
      continue;
    }
    EXPECT_EQ(CurrentToolId(), int(kMoveSizeInset)) << "the tool stays";
    ClickInView();
    EXPECT_EQ(CurrentToolId(), int(kMoveSizeInset));
  }
  frame->SendMessage(WM_COMMAND, TOOL_SELECT, 0);
  AfxPumpMessages();
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT);
}

// Only that button keeps a tool: with the move/size tool started by one
// click, a double click on another button of the bar sends no keep, and the
// tool still ends after one change.
TEST_F(PaneToolBar, ADoubleClickOnAnotherButtonKeepsNoTool)
{
  lxtest::ClickChildAt(bar, Centre(kMoveSizeInset));
  AfxPumpMessages();
  ASSERT_EQ(CurrentToolId(), int(kMoveSizeInset));
  lxtest::DoubleClickChildAt(bar, Centre(kFitToInsetBox));
  AfxPumpMessages();
  ASSERT_EQ(CurrentToolId(), int(kMoveSizeInset));
  ClickInView();
  EXPECT_NE(CurrentToolId(), int(kMoveSizeInset));
}

PendingEditsCommitHook g_programCommit = nullptr;
int g_commits = 0;
void CountedCommit()
{
  ++g_commits;
  if (g_programCommit)
    g_programCommit();
}

TEST_F(PaneToolBar, APressOnThePanesBarLandsInspectorEditsFirst)
{
  g_programCommit = SetPendingEditsCommitHook(&CountedCommit);
  ASSERT_NE(g_programCommit, nullptr) << "the program installs the commit at start-up";
  g_commits = 0;
  lxtest::ClickChildAt(bar, Centre(kMoveSizeInset));
  AfxPumpMessages();
  SetPendingEditsCommitHook(g_programCommit);
  EXPECT_EQ(g_commits, 1);
  EXPECT_EQ(CurrentToolId(), int(kMoveSizeInset));
}

}  // namespace
