// Help in a worksheet window: Help > What's This (Shift+F1 mode), then a
// click on a cell, on the vertical or on the horizontal scroll bar opens the
// topic of that part of the sheet; while an item of the worksheet's menus is
// highlighted the status bar says what its command does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "afx/Frame.h"
#include "app/SplashWindow.h"
#include "mapview/StatusBar.h"
#include "program_fixture.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "worksheet/WksDocView.h"

namespace {

class WorksheetContextHelp : public lxtest::ProgramFixture {
 protected:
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
  std::vector<DWORD_PTR> topics;
};

TEST_F(WorksheetContextHelp, EachPartOfTheSheetOpensItsOwnTopic)
{
  CWksView* sheet = OpenTable();
  ASSERT_NE(sheet, nullptr) << "no worksheet window";
  g_app.SetHelpSink([this](const char*, UINT command, DWORD_PTR data) {
    if (command == HH_HELP_CONTEXT) topics.push_back(data);
  });
  RECT r;
  sheet->GetClientRect(&r);
  struct Case {
    POINT at;
    DWORD_PTR topic;
  };
  for (const Case c : {Case{{100, 30}, 19270}, Case{{r.right - 3, 100}, 19276}, Case{{100, r.bottom - 3}, 19278}}) {
    SCOPED_TRACE(c.topic);
    topics.clear();
    frame->SendMessage(WM_COMMAND, 57669, 0);  // context help mode
    lxtest::Click(sheet, c.at);
    AfxPumpMessages();
    EXPECT_EQ(topics, std::vector<DWORD_PTR>{c.topic});
  }
  // Outside context help a click selects and asks for no topic.
  topics.clear();
  lxtest::Click(sheet, POINT{100, 30});
  AfxPumpMessages();
  EXPECT_TRUE(topics.empty());
}

TEST_F(WorksheetContextHelp, TheStatusBarShowsTheWorksheetCommandsPrompts)
{
  ASSERT_NE(OpenTable(), nullptr);
  const struct {
    UINT id;
    const char* prompt;
  } kPrompts[] = {
      {19100, "Combine a worksheet file with the existing worksheet"},
      {19101, "Insert blank cells in place of selected cells"},
      {19102, "Remove selected cells from the worksheet"},
      {19103, "Erase contents of selected cells"},
      {19104, "Set row heights"},
      {19105, "Set column widths"},
      {19106, "Insert clipboard contents using a specified clipboard format"},
      {19107, "Change formatting of selected cells"},
      {19108, "Sort selected cells"},
      {19109, "Compute statistics on selected cells"},
      {19110, "Apply a mathematical transform to columns"},
      {19111, "Change the page formatting and printing options"},
      {19112, "Convert selected text cells to numeric cells"},
      {19113, "Convert selected numeric cells to text cells"},
  };
  CMapStatusBar& bar = frame->StatusBar();
  for (const auto& p : kPrompts) {
    SCOPED_TRACE(p.id);
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(p.id, 0), 1);  // the item highlighted
    EXPECT_EQ(bar.GetPaneText(0).str(), p.prompt);
  }
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);  // the menu closed
}

}  // namespace
