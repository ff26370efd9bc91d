// F1 while the focus is in a docking pane opens the pane's own help topic
// (the Property Inspector's: the topic of its focused item); elsewhere in
// the main window it opens what the window's help names.
#include <gtest/gtest.h>

#include <vector>

#include "afx/WinApp.h"
#include "app/MainFrame.h"
#include "app/SplashWindow.h"
#include "inspector/PropertyInspectorPane.h"
#include "panes/ObjectManagerBar.h"
#include "program_fixture.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"

namespace {

class PaneHelp : public lxtest::ProgramFixture {
 protected:
  // The topics F1 asks for with the focus in `w`.
  std::vector<DWORD_PTR> PressF1In(CWnd* w)
  {
    std::vector<DWORD_PTR> topics;
    g_app.SetHelpSink([&topics](const char*, UINT command, DWORD_PTR data) {
      if (command == HH_HELP_CONTEXT)
        topics.push_back(data);
    });
    CMessageLoopInput loop(&g_app);  // keys reach the program as in its message loop
    CSplashWnd::HideSplash();        // a key while it shows only hides it
    w->SetFocus();
    AfxPumpMessages();
    lxtest::Key(w, VK_F1);
    AfxPumpMessages();
    g_app.SetHelpSink({});
    return topics;
  }
  void Show(int pane)
  {
    frame->ShowControlBar(&frame->Pane(pane), TRUE, FALSE, TRUE);
    AfxPumpMessages();
  }
};

TEST_F(PaneHelp, F1InAPaneOpensThePanesTopic)
{
  Show(PaneObject);
  CObjectManagerBar* objects = CObjectManagerBar::GetInstance();
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(PressF1In(&objects->List()), std::vector<DWORD_PTR>{0x500AD});

  Show(PaneLayer);
  CWnd* layers = frame->PaneContents(PaneLayer).GetKeyTree();
  ASSERT_NE(layers, nullptr);
  EXPECT_EQ(PressF1In(layers), std::vector<DWORD_PTR>{0x500AB});

  Show(PaneInset);
  CWnd* insets = frame->PaneContents(PaneInset).GetKeyTree();
  ASSERT_NE(insets, nullptr);
  EXPECT_EQ(PressF1In(insets), std::vector<DWORD_PTR>{0x500CD});

  // the Property Inspector: the topic of its focused item (none here)
  Show(PanePI);
  CPropertyInspectorPane* inspector = CPropertyInspectorPane::GetInstance();
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(PressF1In(inspector), std::vector<DWORD_PTR>{inspector->GetFocusedHelpContext()});
}

// The Data, Coordinates and Territory Managers: F1 in a window inside the
// pane (the walk goes up through its parents) opens the pane's topic.
TEST_F(PaneHelp, F1InsideTheDataCoordinatesAndTerritoryManagersOpensTheirTopics)
{
  const struct {
    int pane;
    DWORD_PTR topic;
  } cases[] = {{PaneData, 0x500AF}, {PaneCoord, 0x500B7}, {PaneTerritory, 0x500BB}};
  for (const auto& c : cases) {
    Show(c.pane);
    CWnd* pane = &frame->Pane(c.pane);
    ASSERT_TRUE(pane->IsWindowVisible()) << c.pane;
    CWnd* inside = pane;
    while (inside->GetChildCount() > 0)
      inside = inside->GetChild(0);
    ASSERT_NE(inside, pane) << c.pane;
    EXPECT_EQ(PressF1In(inside), std::vector<DWORD_PTR>{c.topic}) << c.pane;
  }
}

TEST_F(PaneHelp, F1InTheMapWindowIsNotAPanesTopic)
{
  ASSERT_NE(view, nullptr);
  for (DWORD_PTR topic : PressF1In(view))
    for (DWORD pane : {0x500ADu, 0x500AFu, 0x500B7u, 0x500ABu, 0x500CDu, 0x500BBu})
      EXPECT_NE(topic, pane);
}

}  // namespace
