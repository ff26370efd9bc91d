// The status bar once a menu closes: over a map window it shows the map's
// selection again in place of the command's prompt; with a worksheet window
// active all its panes are emptied, so nothing of a map is left showing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/SplashWindow.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "program_fixture.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "worksheet/WksDocView.h"

namespace {

class StatusBarMenuClose : public lxtest::ProgramFixture {
 protected:
  // An item highlighted (its prompt in pane 0), then the menu closed.
  void HighlightAndClose(UINT id)
  {
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(id, 0), 1);
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    AfxPumpMessages();
  }
  // File > Open of a small table: its worksheet window's view.
  CWksView* OpenTable()
  {
    CSplashWnd::HideSplash();
    const std::filesystem::path table = dir / "numbers.csv";
    std::ofstream(table) << "x,y\n1,2\n";
    AfxQueueModalAction(lxtest::ChooseFile(table.string()));
    frame->SendMessage(WM_COMMAND, 57601);
    AfxPumpMessages();
    CMDIChildWnd* child = frame->MDIGetActive();
    return child ? dynamic_cast<CWksView*>(child->GetActiveView()) : nullptr;
  }
};

TEST_F(StatusBarMenuClose, OverAMapTheSelectionComesBack)
{
  ASSERT_NE(view, nullptr);
  CMapStatusBar* bar = GetMapStatusBar();
  ASSERT_NE(bar, nullptr);
  bar->ShowSelectionCount();
  const std::string selection = bar->GetPaneText(0).str();
  // a tool's prompt in pane 0 goes too: the menu's close puts the selection back
  bar->SetPaneTextNow(0, "Click the first point");
  HighlightAndClose(57601);
  EXPECT_EQ(bar->GetPaneText(0).str(), selection);
}

TEST_F(StatusBarMenuClose, OverAWorksheetEveryPaneIsEmptied)
{
  ASSERT_NE(view, nullptr);
  CMapStatusBar* bar = GetMapStatusBar();
  ASSERT_NE(bar, nullptr);
  // the pointer over the map leaves its position in the bar
  lxtest::MouseMove(view, POINT{100, 100}, 0, 0);
  AfxPumpMessages();
  bar->ShowSelectionCount();
  ASSERT_FALSE(bar->GetPaneText(1).str().empty());
  ASSERT_NE(OpenTable(), nullptr) << "no worksheet window";
  HighlightAndClose(57601);
  for (int pane = 0; pane < bar->GetCount(); ++pane)
    EXPECT_EQ(bar->GetPaneText(pane).str(), "") << pane;
}

}  // namespace
