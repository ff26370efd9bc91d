// The main window of the started program: the Help menu's topics, the
// toolbars shown and hidden from View > Toolbars, Reset Docking Windows, and
// the Search-by-ID texts and the window placement kept from one run to the
// next when the window closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "program_fixture.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"

namespace {

std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.emplace_back(text ? text : "");
  return IDOK;
}

class MainFrameRoad : public lxtest::ProgramFixture {
 protected:
  std::vector<DWORD_PTR> TopicsOf(UINT command)
  {
    std::vector<DWORD_PTR> topics;
    g_app.SetHelpSink([&topics](const char*, UINT helpCommand, DWORD_PTR data) {
      if (helpCommand == HH_HELP_CONTEXT)
        topics.push_back(data);
    });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Help", command)) << command;
    AfxPumpMessages();
    g_app.SetHelpSink({});
    return topics;
  }
  // The check mark of a command as the main frame's menus find it.
  bool Checked(UINT id)
  {
    CCmdUI state;
    state.m_nID = id;
    state.DoUpdate(frame, FALSE);
    return state.m_nCheck == 1;
  }
  std::string Stored(const char* section, const char* value)
  {
    const std::string key = std::string("Software\\Veltmark\\Loxmere\\7\\") + section;
    return RegistryString(key.c_str(), value).value_or("(none)");
  }
};

TEST_F(MainFrameRoad, TheHelpMenuOpensTheTopicsOfMenuCommandsAutomationAndTutorial)
{
  EXPECT_EQ(TopicsOf(1150), std::vector<DWORD_PTR>{123457});
  EXPECT_EQ(TopicsOf(1159), std::vector<DWORD_PTR>{123456});
  EXPECT_EQ(TopicsOf(1151), std::vector<DWORD_PTR>{66687});
}

TEST_F(MainFrameRoad, ViewToolbarsHidesAndShowsEachToolbarWithItsCheckMark)
{
  for (int i = 0; i < kToolBarCount; ++i) {
    const UINT command = GetMainToolBarInfo(i).id;
    CBCGPToolBar& bar = frame->ToolBar(i);
    ASSERT_TRUE(bar.IsVisible()) << command;
    EXPECT_TRUE(Checked(command)) << command;
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", command)) << command;
    AfxPumpMessages();
    EXPECT_FALSE(bar.IsVisible()) << command;
    EXPECT_FALSE(Checked(command)) << command;
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", command)) << command;
    AfxPumpMessages();
    EXPECT_TRUE(bar.IsVisible()) << command;
    EXPECT_TRUE(Checked(command)) << command;
  }
}

TEST_F(MainFrameRoad, ResetDockingWindowsIsKeptForTheNextStartAndSaysSo)
{
  g_boxes.clear();
  const AfxMessageBoxHook oldHook = AfxSetMessageBoxHook(&RecordBox);
  const BOOL chosen = frame->MenuBar().ChooseMenuItem("View", 1310);
  AfxPumpMessages();
  AfxSetMessageBoxHook(oldHook);
  ASSERT_TRUE(chosen);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0],
            "Loxmere must be closed and restarted for the reset docking windows command to take effect.");
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "Reset Docking Windows", 0), 1u);
}

TEST_F(MainFrameRoad, ClosingTheWindowKeepsTheSearchTextsAndThePlacement)
{
  CBCGPToolBar* bar = nullptr;
  CFindComboButton* box = frame->FindSearchByIdCombo(&bar);
  ASSERT_TRUE(box && bar);
  const AfxMessageBoxHook oldHook = AfxSetMessageBoxHook(&RecordBox);  // IDs the map lacks
  for (const char* id : {"Ohio", "Iowa"}) {
    ASSERT_TRUE(lxtest::TypeIntoComboBox(bar, id));
    AfxPumpMessages();
  }
  AfxSetMessageBoxHook(oldHook);
  ASSERT_EQ(box->GetCount(), 2);
  ASSERT_EQ(Stored("Settings", "MainWindowPos"), "(none)");
  windows.files->DiscardAll();
  doc = nullptr;
  view = nullptr;
  frame->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  // the program's message loop ends on the quit the closing posted, and
  // the program ends
  EXPECT_EQ(g_app.Run(), 0);
  EXPECT_EQ(Stored("Find", "Find0"), "Iowa");
  EXPECT_EQ(Stored("Find", "Find1"), "Ohio");
  EXPECT_NE(Stored("Settings", "MainWindowPos"), "(none)");
  int l = 0, t = 0, r = 0, b = 0;
  EXPECT_EQ(std::sscanf(Stored("Settings", "MainWindowRect").c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4);
  EXPECT_GT(r, l);
  EXPECT_GT(b, t);
}

// View > Customize: the toolbar customization sheet opens beside the map,
// with user toolbars; the Help button of each of its six pages opens the
// page's topic; Close puts it away and the toolbars leave customizing.
TEST_F(MainFrameRoad, CustomizeOpensTheSheetWhoseHelpButtonsOpenTheirPagesTopics)
{
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1037));
  AfxPumpMessages();
  CBCGPToolbarCustomize* sheet = nullptr;
  for (int i = 0; i < frame->GetChildCount() && !sheet; ++i)
    sheet = dynamic_cast<CBCGPToolbarCustomize*>(frame->GetChild(i));
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->IsWindowVisible());
  EXPECT_TRUE(sheet->AreUserToolbarsEnabled());
  EXPECT_EQ(sheet->GetFlags(), 15u);
  EXPECT_TRUE(CBCGPToolBar::IsCustomizeMode());
  // the frame's menus are its commands
  bool undo = false;
  for (const CString& category : sheet->GetCategories())
    for (const auto& command : sheet->GetCommands(category))
      undo = undo || command.first == 57643;
  EXPECT_TRUE(undo);
  ASSERT_EQ(sheet->GetPageCount(), 6);
  std::vector<DWORD_PTR> topics;
  g_app.SetHelpSink([&topics](const char*, UINT helpCommand, DWORD_PTR data) {
    if (helpCommand == HH_HELP_CONTEXT)
      topics.push_back(data);
  });
  for (int page = 0; page < 6; ++page) {
    sheet->SetActivePage(page);
    AfxPumpMessages();
    sheet->SendMessage(WM_COMMAND, IDHELP);
    AfxPumpMessages();
  }
  g_app.SetHelpSink({});
  EXPECT_EQ(topics, (std::vector<DWORD_PTR>{0x2025E, 0x2025F, 0x20260, 0x20261, 0x20262, 0x20263}));
  sheet->SendMessage(WM_COMMAND, IDOK);
  AfxPumpMessages();
  EXPECT_FALSE(CBCGPToolBar::IsCustomizeMode());
  for (int i = 0; i < frame->GetChildCount(); ++i)
    EXPECT_EQ(dynamic_cast<CBCGPToolbarCustomize*>(frame->GetChild(i)), nullptr);
}

// The search texts of the last run are in the box once the program has
// started, the first one chosen.
class SearchTextsAtStart : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Veltmark\\Loxmere\\7\\Find", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char* texts[][2] = {{"Find0", "Utah"}, {"Find1", ""}, {"Find2", "Ohio"}};
    for (const auto& t : texts)
      ASSERT_EQ(RegSetValueExA(key, t[0], 0, REG_SZ, reinterpret_cast<const BYTE*>(t[1]),
                               static_cast<DWORD>(std::strlen(t[1]) + 1)),
                ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(SearchTextsAtStart, FillTheSearchBoxWithoutTheEmptyOnesAndTheFirstIsChosen)
{
  CFindComboButton* box = frame->FindSearchByIdCombo();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetCount(), 2);
  EXPECT_STREQ(box->GetItem(0), "Utah");
  EXPECT_STREQ(box->GetItem(1), "Ohio");
  EXPECT_EQ(box->GetCurSel(), 0);
}

}  // namespace
