// Context help in a worksheet window: Help > What's This (Shift+F1 mode),
// then a click on a cell, on the vertical or on the horizontal scroll bar
// opens the topic of that part of the sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "afx/Frame.h"
#include "app/SplashWindow.h"
#include "program_fixture.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "worksheet/WksDocView.h"

namespace {

class WorksheetContextHelp : public lxtest::ProgramFixture {
 protected:
  std::vector<DWORD_PTR> topics;
};

TEST_F(WorksheetContextHelp, EachPartOfTheSheetOpensItsOwnTopic)
{
  CSplashWnd::HideSplash();
  const std::filesystem::path table = dir / "numbers.csv";
  std::ofstream(table) << "x,y\n1,2\n";
  AfxQueueModalAction(lxtest::ChooseFile(table.string()));
  frame->SendMessage(WM_COMMAND, 57601);  // File > Open
  AfxPumpMessages();
  CMDIChildWnd* child = frame->MDIGetActive();
  ASSERT_NE(child, nullptr);
  auto* sheet = dynamic_cast<CWksView*>(child->GetActiveView());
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

}  // namespace
