// The main frame's routing: keys ahead of the accelerators, popup menus, the
// menu prompt, DDE commands, help, document tabs, user tool bars, the find
// history, the title, the initial layout and the status bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "afx/Controls.h"
#include "afx/DocView.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/MainFrame.h"
#include "app/tests/main_frame_support.h"
#include "testsupport/MessageFixture.h"
#include "app/ProgramMenus.h"
#include "base/Utilities.h"
#include "shell/MapApp.h"
#include "core/Messages.h"

namespace {
// Drives a real main frame with window messages and direct calls, then reads back its bars, panes,
// menus and stored settings. The base fixture gives each test its own registry file with every
// pane shown, and Make loads the frame and pumps messages so that its layout has settled. Message
// boxes, help requests, popup menus and DDE replies are caught by hooks, sinks or a client window
// that record them. Those hooks are shared by the whole program, so a test that sets one takes it
// out again. Several tests make a second frame to show that a stored setting is read back.
class FrameRoutingTest : public lxtest::MainFrameFixture {
 protected:
  FrameRoutingTest() : MainFrameFixture("FrameRoutingTest") {}
};

// Relies on GetMenuString returning the text's length, so a missing item gives 0 and an item with
// empty text counts as missing too.
bool MenuHas(const CMenu& m, UINT id)
{
  CString text;
  return m.GetMenuString(id, text, MF_BYCOMMAND) > 0;
}
}  // namespace

TEST_F(FrameRoutingTest, CtrlKeysInAPaneEditReachTheEditAndDeleteInTheLayerTreeReachesIt)
{
  CMainFrame f;
  Make(f);
  f.ShowWindow(SW_SHOWNORMAL);
  CWnd* oldMain = g_app.m_pMainWnd;
  // The frame stands in as the program's main window for this test only; it is a local, so the old
  // pointer is put back at the end.
  g_app.m_pMainWnd = &f;
  // the frame's accelerators: Ctrl+A and Delete both toggle all managers
  AfxRegisterAcceleratorTable(
      9901, {{FVIRTKEY | FCONTROL, 'A', 1268}, {FVIRTKEY, VK_DELETE, 1268}});
  ASSERT_TRUE(f.LoadAccelTable(9901));

  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 20), &f.Pane(PaneData), 400));
  edit.SetWindowText("roads");
  CWnd tree;
  ASSERT_TRUE(tree.Create("SysTreeView32", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 60), &f.Pane(PaneLayer), 401));
  // Contents that name the tree through GetKeyTree. Set on the Layer pane, they give the frame the
  // tree window that the Delete case expects to receive the key.
  struct Tree : CPaneContents {
    CWnd* tree = nullptr;
    CWnd* GetKeyTree() override { return tree; }
  } layerContents;
  layerContents.tree = &tree;
  f.SetPaneContents(PaneLayer, &layerContents);
  CWnd other;
  ASSERT_TRUE(other.Create("Button", "other", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 20), &f.Pane(PaneObject), 402));

  struct Case {
    const char* name;
    CWnd* focus;
    UINT key;
    bool ctrl;
    bool reachesWindow;  // else the frame's accelerator ran
  } cases[] = {
      {"Ctrl+A in the pane's edit", &edit, 'A', true, true},
      {"Ctrl+A elsewhere", &other, 'A', true, false},
      {"Delete in the edit", &edit, VK_DELETE, false, true},
      {"Delete in the Layer Manager's tree", &tree, VK_DELETE, false, true},
      {"Delete elsewhere", &other, VK_DELETE, false, false},
  };
  for (const Case& c : cases) {
    c.focus->SetFocus();
    AfxPumpMessages();
    ASSERT_EQ(CWnd::GetFocus(), c.focus) << c.name;
    // Command 1268 toggles all managers, so a change in the Object pane's value shows that the
    // accelerator ran. The value is compared with the one just before the key because toggles add
    // up: "Ctrl+A elsewhere" hides the panes and "Delete elsewhere" brings them back.
    const int before = f.GetPaneShowValue(PaneObject);
    EXPECT_EQ(bool(BCGPTypeKey(c.focus, c.key, c.ctrl)), c.reachesWindow) << c.name;
    const bool toggled = f.GetPaneShowValue(PaneObject) != before;
    EXPECT_EQ(toggled, !c.reachesWindow) << c.name;
  }
  // the edit itself saw Ctrl+A: all its text is selected
  edit.SetFocus();
  // Starts from an empty selection, so the range 0 to 5, the length of "roads", can only come from
  // Ctrl+A.
  edit.SetSel(0, 0);
  BCGPTypeKey(&edit, 'A', TRUE);
  int start = -1, end = -1;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 5);
  // The contents are a local object, so the pane must let go of them before they go out of scope.
  f.SetPaneContents(PaneLayer, nullptr);
  g_app.m_pMainWnd = oldMain;
}

TEST_F(FrameRoutingTest, DebugSubmenuOnlyWithTheSettingAndOnlyBesideAbout)
{
  CMainFrame f;
  Make(f);
  CMenu main;
  ASSERT_TRUE(main.LoadMenu(100));
  // popup 0 is File (no About), the last popup is Help (with About)
  const int help = int(main.GetMenuItemCount()) - 1;
  // Any nonzero setting tried here, 1 or 2, turns the submenu on, but only in the popup that has
  // About; File stays without it even with the setting at 1.
  struct Case {
    int showDebugMenu;
    int popup;
    bool debugShown;
  } cases[] = {{0, help, false}, {1, help, true}, {1, 0, false}, {2, help, true}};
  for (const Case& c : cases) {
    g_app.WriteVersionedProfileInt("Settings", "ShowDebugMenu", c.showDebugMenu);
    CMenu popup;
    // OnShowPopupMenu changes the menu it is given, so each case works on a fresh copy and the
    // loaded menu stays as it was.
    popup.CopyFrom(*main.GetSubMenu(c.popup));
    f.OnShowPopupMenu(&popup);
    EXPECT_EQ(MenuHas(popup, 1329), c.debugShown) << c.showDebugMenu << " " << c.popup;
    if (c.debugShown) {
      // inserted right before About, as a submenu
      for (UINT i = 0; i < popup.GetMenuItemCount(); ++i)
        if (popup.GetMenuItemID(int(i)) == 57664) {
          // The index is unsigned, so with About at position 0 the i - 1 below would wrap to a
          // huge number.
          ASSERT_GT(i, 0u);
          CString text;
          popup.GetMenuString(i - 1, text, MF_BYPOSITION);
          EXPECT_STREQ(text, "&Debug Loxmere");
          ASSERT_NE(popup.GetSubMenu(int(i - 1)), nullptr);
        }
    }
  }
}

TEST_F(FrameRoutingTest, ToolbarsPlaceholderBecomesTheToolBarListWithTheUserToolBars)
{
  CMainFrame f;
  Make(f);
  CBCGPToolBar* user = f.CreateNewToolBar("My Tools");
  ASSERT_NE(user, nullptr);
  CMenu popup;
  popup.AppendMenu(MF_STRING, 1220, "Toolbars");
  f.OnShowPopupMenu(&popup);
  EXPECT_FALSE(MenuHas(popup, 1220));
  // Every one of these ids must replace the single placeholder; 1208 stands outside the run of the
  // others.
  for (UINT id : {1180u, 1181u, 1208u, 1182u, 1183u, 1184u, 1185u, 1186u})
    EXPECT_TRUE(MenuHas(popup, id)) << id;
  // the first user tool bar by its name; the others' items are gone
  CString text;
  // User tool bars take their ids from 1210 upwards by index, so one bar fills 1210 and leaves
  // 1211 out.
  popup.GetMenuString(1210, text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "My Tools");
  EXPECT_FALSE(MenuHas(popup, 1211));

  // while customizing, the placeholder stays
  CBCGPToolBar::SetCustomizeMode(TRUE);
  CMenu custom;
  custom.AppendMenu(MF_STRING, 1220, "Toolbars");
  f.OnShowPopupMenu(&custom);
  CBCGPToolBar::SetCustomizeMode(FALSE);
  EXPECT_TRUE(MenuHas(custom, 1220));
  EXPECT_FALSE(MenuHas(custom, 1180));
}

TEST_F(FrameRoutingTest, UserToolBarCommandsShowHideAndAMissingOneIsTheInternalError)
{
  CMainFrame f;
  Make(f);
  lxtest::RecordingUi ui;
  IMessageUi* old = SetMessageUi(&ui);
  // With ids counted from 1210 this asks for the user tool bar at index 2, while none has been
  // made.
  f.SendMessage(WM_COMMAND, 1212);  // no such user tool bar
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Internal Error"), std::string::npos) << ui.dialogs[0].text;

  CBCGPToolBar* bar = f.CreateNewToolBar("Mine");
  ASSERT_NE(bar, nullptr);
  EXPECT_GE(bar->CommandToIndex(1037), 0);  // Customize... on the new bar
  ASSERT_TRUE(bar->IsVisible());
  f.SendMessage(WM_COMMAND, 1210);
  EXPECT_FALSE(bar->IsVisible());
  f.SendMessage(WM_COMMAND, 1210);
  EXPECT_TRUE(bar->IsVisible());
  // Still the one dialog from the missing bar: both toggles of 1210 found theirs.
  EXPECT_EQ(ui.dialogs.size(), 1u);

  // the customization help: pages 0-5 open topics, others are the error
  std::vector<DWORD_PTR> topics;
  // The sink writes to the local vector by reference, so it is removed once both help messages are
  // sent.
  g_app.SetHelpSink([&](const char*, UINT, DWORD_PTR data) { topics.push_back(data); });
  f.SendMessage(BCGM_CUSTOMIZEHELP, 2, 0);
  f.SendMessage(BCGM_CUSTOMIZEHELP, 6, 0);
  g_app.SetHelpSink(nullptr);
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(topics[0], DWORD_PTR(0x20000 + 608));
  // Page 2 opened a topic without a dialog; page 6 added the second dialog and no topic.
  EXPECT_EQ(ui.dialogs.size(), 2u);
  SetMessageUi(old);
}

TEST_F(FrameRoutingTest, MenuPromptTakesTheWholeBarWhileAMenuIsOpen)
{
  CMainFrame f;
  Make(f);
  UINT id0, style0;
  int width0;
  f.StatusBar().GetPaneInfo(0, id0, style0, width0);
  // The flag is already set on a new frame, before any menu opens; it is what allows the first
  // popup to take over the pane.
  ASSERT_TRUE(f.IsMenuTracking());

  f.SendMessage(WM_INITMENUPOPUP, 0, 0);
  UINT id, style;
  int width;
  f.StatusBar().GetPaneInfo(0, id, style, width);
  EXPECT_EQ(width, 16384);
  EXPECT_EQ(style, UINT(SBPS_STRETCH | SBPS_NOBORDERS));
  EXPECT_EQ(f.GetSavedStatusPane().width, width0);
  // a second popup while one is open saves nothing new
  f.SendMessage(WM_INITMENUPOPUP, 0, 0);
  // Had the second popup saved the pane again, this would be 16384 and the original width would be
  // lost.
  EXPECT_EQ(f.GetSavedStatusPane().width, width0);

  f.SendMessage(WM_MENUSELECT, MAKEWPARAM(57600, 0), 1);
  EXPECT_TRUE(f.IsMenuTracking());
  // Flags of 0xFFFF with a null menu handle are how Windows says that the menu has closed. The
  // select message before it names an item, so it must not end the tracking.
  f.SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);  // closed
  f.StatusBar().GetPaneInfo(0, id, style, width);
  EXPECT_EQ(width, width0);
  EXPECT_EQ(style, style0);
  // A saved width of -1 means that nothing is waiting to be restored.
  EXPECT_EQ(f.GetSavedStatusPane().width, -1);
  EXPECT_FALSE(f.IsMenuTracking());
  // with the tracking flag clear, opening a popup leaves the pane alone
  f.SendMessage(WM_INITMENUPOPUP, 0, 0);
  f.StatusBar().GetPaneInfo(0, id, style, width);
  EXPECT_EQ(width, width0);
}

namespace {
// Logs each command the frame passes on and reports it as handled, so the tests see exactly which
// texts got through the checks before it.
class CDDEFrame : public CMainFrame {
 public:
  bool OnDDECommand(const char* command) override
  {
    commands.emplace_back(command);
    return true;
  }
  std::vector<std::string> commands;
};
// Plays the DDE client: it counts the acknowledgements sent to its window and still hands each
// message to the base class.
class CDDEClient : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_DDE_ACK)
      ++acks;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int acks = 0;
};
}  // namespace

TEST_F(FrameRoutingTest, DDECommandsOf520CharactersOrMoreAreIgnoredAndNotAcknowledged)
{
  CDDEFrame f;
  Make(f);
  CDDEClient client;
  ASSERT_TRUE(client.Create(nullptr, "client", WS_CHILD, CRect(0, 0, 10, 10), &f, 500));
  // Builds a command of exactly n characters: 7 for the opening part, 3 for the closing part and n
  // - 10 letters between. For 100 that is 90 letters. n must be at least 10, or the unsigned
  // subtraction wraps.
  auto command = [](size_t n) {
    std::string c = "[open(\"";
    c += std::string(n - c.size() - 3, 'a');
    c += "\")]";
    return c;
  };
  // 519 is the longest length accepted and 520 the first refused. A disabled frame differs from a
  // refusal: it acknowledges the command but does not run it.
  struct Case {
    size_t length;
    bool enabled;
    bool acknowledged, handled;
  } cases[] = {{519, true, true, true}, {520, true, false, false}, {2000, true, false, false},
               {100, false, true, false}};
  for (const Case& c : cases) {
    f.commands.clear();
    client.acks = 0;
    f.EnableWindow(c.enabled);
    const std::string text = command(c.length);
    ASSERT_EQ(text.size(), c.length);
    f.SendMessage(WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(client.GetSafeHwnd()), reinterpret_cast<LPARAM>(text.c_str()));
    // Lets a posted acknowledgement reach the client before it is counted.
    AfxPumpMessages();
    EXPECT_EQ(client.acks, c.acknowledged ? 1 : 0) << c.length;
    ASSERT_EQ(f.commands.size(), c.handled ? 1u : 0u) << c.length;
    if (c.handled) {
      EXPECT_EQ(f.commands[0], text);
    }
  }
  f.EnableWindow(TRUE);
}

TEST_F(FrameRoutingTest, MapContextMenuByInsetFrameAndSelectionCount)
{
  // An inset frame decides the menu whatever is selected, so 0 and 3 both give 129. Otherwise
  // none, one and several selected objects give 104, 105 and 106, and 40 counts the same as 2.
  struct Case {
    bool inset;
    int selected;
    UINT menu;
  } cases[] = {{false, 0, 104}, {false, 1, 105}, {false, 2, 106}, {false, 40, 106}, {true, 0, 129}, {true, 3, 129}};
  for (const Case& c : cases)
    EXPECT_EQ(ChooseMapContextMenu(c.inset, c.selected), c.menu) << c.inset << " " << c.selected;
}

TEST_F(FrameRoutingTest, DocumentTabsToggleTheStoredSetting)
{
  // Written before the frame is made, because a frame takes the setting over when it is created.
  g_app.WriteVersionedProfileInt("Settings", "MDITabs", 1);
  CMainFrame f;
  Make(f);
  EXPECT_TRUE(f.AreMDITabs());
  f.SendMessage(WM_COMMAND, 1047);
  // The default passed here is 1, so reading 0 proves that the command really stored a value.
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "MDITabs", 1), 0u);
  EXPECT_FALSE(f.AreMDITabs());
  f.SendMessage(WM_COMMAND, 1047);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "MDITabs", 1), 1u);
  EXPECT_TRUE(f.AreMDITabs());
  // a later frame starts as stored
  g_app.WriteVersionedProfileInt("Settings", "MDITabs", 0);
  CMainFrame again;
  Make(again);
  EXPECT_FALSE(again.AreMDITabs());
}

TEST_F(FrameRoutingTest, HelpCommandsUseTheirContexts)
{
  CMainFrame f;
  Make(f);
  struct Request {
    UINT command;
    DWORD_PTR data;
  };
  std::vector<Request> got;
  // Each help request is kept in the local list instead of opening help. The list is captured by
  // reference, so the sink is cleared before the test returns.
  g_app.SetHelpSink([&](const char*, UINT command, DWORD_PTR data) { got.push_back({command, data}); });
  struct Case {
    UINT id;
    UINT command;
    DWORD_PTR data;
  } cases[] = {{1150, HH_HELP_CONTEXT, 123457}, {1159, HH_HELP_CONTEXT, 123456}, {1151, HH_HELP_CONTEXT, 66687}};
  for (const Case& c : cases) {
    got.clear();
    f.SendMessage(WM_COMMAND, c.id);
    // Must stop the test when nothing arrived, since the next lines read got[0].
    ASSERT_EQ(got.size(), 1u) << c.id;
    EXPECT_EQ(got[0].command, c.command) << c.id;
    EXPECT_EQ(got[0].data, c.data) << c.id;
  }
  got.clear();
  f.SendMessage(WM_COMMAND, 57666);  // contents
  EXPECT_EQ(got.size(), 1u);
  g_app.SetHelpSink(nullptr);
}

TEST_F(FrameRoutingTest, FindHistoryRoundTrip)
{
  // The gap in slot 1 checks that loading closes up the list: slots 0, 2 and 3 become items 0, 1
  // and 2, so "Utah" is found at 2.
  const char* stored[] = {"Iowa", "", "Ohio", "Utah"};
  for (int i = 0; i < 4; ++i)
    WriteProfileFindText("Find", i, stored[i]);
  CMainFrame f;
  Make(f);
  CBCGPToolBar* bar = nullptr;
  CFindComboButton* combo = f.FindSearchByIdCombo(&bar);
  ASSERT_NE(combo, nullptr);
  // The lookup also hands back the bar that holds the combo, here the Find bar.
  EXPECT_EQ(bar, &f.ToolBar(7));
  EXPECT_EQ(combo->GetWidth(), 160);
  f.LoadFindHistory();
  ASSERT_EQ(combo->GetCount(), 3);  // the empty one skipped
  EXPECT_STREQ(combo->GetItem(0), "Iowa");
  EXPECT_STREQ(combo->GetItem(2), "Utah");
  EXPECT_EQ(combo->GetCurSel(), 0);

  // 17 texts: the first 15 are stored, the rest forgotten
  combo->RemoveAllItems();
  for (int i = 0; i < 17; ++i)
    combo->AddItem(("id" + std::to_string(i)).c_str());
  f.SaveFindHistory();
  CString text;
  ASSERT_TRUE(GetProfileFindText("Find", 0, text));
  EXPECT_STREQ(text, "id0");
  ASSERT_TRUE(GetProfileFindText("Find", 14, text));
  EXPECT_STREQ(text, "id14");
  // Slots count from 0, so 14 is the last of the fifteen and 15 must stay empty.
  EXPECT_FALSE(GetProfileFindText("Find", 15, text));

  CMainFrame again;
  Make(again);
  again.LoadFindHistory();
  CFindComboButton* next = again.FindSearchByIdCombo();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetCount(), 15);
  EXPECT_STREQ(next->GetItem(14), "id14");

  // a reset of the Find bar puts a fresh combo in place of the button
  again.ToolBar(7).ResetToolBar();
  // The combo is looked up anew, because the pointer from before the reset belongs to the button
  // that was replaced.
  EXPECT_NE(again.FindSearchByIdCombo(), nullptr);
}

// The box remembers texts newest first, without duplicates, fifteen at
// most; taking the typed text selects the matching entry and keeps the text.
TEST_F(FrameRoutingTest, TheSearchBoxRemembersAndMatchesTexts)
{
  CMainFrame f;
  Make(f);
  CFindComboButton* box = f.FindSearchByIdCombo();
  ASSERT_NE(box, nullptr);
  // Takes a copy of the list from top to bottom, so that order and content can be compared in one
  // step.
  auto items = [box] {
    std::vector<std::string> out;
    for (int i = 0; i < box->GetCount(); ++i)
      out.push_back(box->GetItem(i).c_str());
    return out;
  };
  box->AddRecentText("Ohio");
  EXPECT_STREQ(box->GetText(), "Ohio");  // an empty edit shows the first text
  box->AddRecentText("Iowa");
  box->AddRecentText("Utah");
  box->AddRecentText("Ohio");  // moves to the top
  // Adding "Ohio" again moves it from the bottom to the top and leaves the order of the other two
  // alone, so there are still three entries.
  EXPECT_EQ(items(), (std::vector<std::string>{"Ohio", "Utah", "Iowa"}));
  for (int i = 0; i < 16; ++i)
    box->AddRecentText(("id" + std::to_string(i)).c_str());
  // Three places were in use before the sixteen new texts, so "Iowa", "Utah", "Ohio" and then
  // "id0" have dropped out.
  ASSERT_EQ(box->GetCount(), 15);
  EXPECT_EQ(items().front(), "id15");
  EXPECT_EQ(items().back(), "id1");  // the sixteenth pushed the oldest out

  // The list now runs from id15 at 0 down to id1 at 14, so id7 sits at 15 - 7 = 8. Typing "id1"
  // must pick the exact entry at 14, although "id15" at the top begins with the same letters.
  struct Case {
    const char* typed;
    int selected;  // -1: no entry matches
  } cases[] = {{"id7", 8}, {"id1", 14}, {"id", 0}, {"Nevada", -1}};
  for (const Case& c : cases) {
    // Each case starts from entry 0, so a text without a match is recognised by the selection
    // still being 0.
    box->SelectItem(0);
    box->SetText(c.typed);
    EXPECT_STREQ(box->TakeEditText(), c.typed);
    EXPECT_STREQ(box->GetText(), c.typed) << c.typed;  // the typed text stays
    EXPECT_EQ(box->GetCurSel(), c.selected < 0 ? 0 : c.selected) << c.typed;
  }
}

namespace {
// A document with no content of its own; the test needs only the title that CDocument keeps.
class CTitleDoc : public CDocument {
  DECLARE_DYNCREATE(CTitleDoc)
};
IMPLEMENT_DYNCREATE(CTitleDoc, CDocument)
class CTitleView : public CView {};
}  // namespace

TEST_F(FrameRoutingTest, TitleFollowsTheActiveDocument)
{
  CMainFrame f;
  Make(f);
  CString text;
  f.GetWindowText(text);
  EXPECT_STREQ(text, "Loxmere");
  CTitleDoc doc;
  doc.SetTitle("Map1");
  CTitleView view;
  // Tied together by hand, since no document template creates this view and its document.
  view.m_pDocument = &doc;
  CMDIChildWnd child;
  child.SetActiveView(&view);
  ASSERT_TRUE(f.AddMDIChild(&child, "Map1"));
  f.GetWindowText(text);
  EXPECT_STREQ(text, "Loxmere - Map1");
  doc.SetTitle("Roads.vkm");
  // A new title on the document reaches the caption through the idle update, which the test calls
  // itself.
  f.OnIdleUpdateCmdUI();
  f.GetWindowText(text);
  EXPECT_STREQ(text, "Loxmere - Roads.vkm");
  // The view is a local object, so the child lets go of it before its window is destroyed.
  child.SetActiveView(nullptr);
  child.DestroyWindow();
  f.OnIdleUpdateCmdUI();
  f.GetWindowText(text);
  EXPECT_STREQ(text, "Loxmere");
}

TEST_F(FrameRoutingTest, TwoToolBarRowsViewAtTheLeftAndThePanesAtTheirSizes)
{
  // A null value removes the stored placement, so the frame starts with its initial layout and not
  // with an earlier position.
  g_app.WriteVersionedProfileString("Settings", "MainWindowPos", nullptr);
  CMainFrame f;
  Make(f);
  // A fixed size, so that the rows and pane sizes checked below do not depend on the screen.
  f.MoveWindow(0, 0, 1400, 900);
  f.ShowWindow(SW_SHOWNORMAL);
  f.ApplyInitialPaneSizes();
  AfxPumpMessages();
  RECT r[kToolBarCount];
  for (int i = 0; i < kToolBarCount; ++i)
    f.ToolBar(i).GetWindowRect(&r[i]);
  // row one: Standard (0), Drawings (1), New Boundaries (2)
  EXPECT_EQ(r[0].top, r[1].top);
  EXPECT_EQ(r[1].top, r[2].top);
  EXPECT_LT(r[0].left, r[1].left);
  EXPECT_LT(r[1].left, r[2].left);
  // row two below it: Data (6), Find (7), Map (3), Map Accessories (4)
  for (int i : {7, 3, 4})
    EXPECT_EQ(r[i].top, r[6].top) << i;
  // The second row may touch the first but not overlap it: its top is at or below the first row's
  // bottom edge.
  EXPECT_GE(r[6].top, r[0].bottom);
  EXPECT_LT(r[6].left, r[7].left);
  EXPECT_LT(r[7].left, r[3].left);
  EXPECT_LT(r[3].left, r[4].left);
  // View: upright, below the rows, at the left edge
  EXPECT_GT(r[5].bottom - r[5].top, r[5].right - r[5].left);
  EXPECT_GE(r[5].top, r[6].bottom);
  RECT frame;
  f.GetWindowRect(&frame);
  // Window rectangles are in screen coordinates, so the frame's left edge is taken off; the 10
  // pixels leave room for the border.
  EXPECT_LT(r[5].left - frame.left, 10);

  // the left panes as wide as made, the Layer Manager about as tall as made
  RECT pi, layer, object;
  f.Pane(PanePI).GetWindowRect(&pi);
  f.Pane(PaneLayer).GetWindowRect(&layer);
  f.Pane(PaneObject).GetWindowRect(&object);
  // The sizes are checked with some slack, 250 to 310 for this width and 60 to 180 for the Object
  // pane's height, since borders and captions take part of the room.
  EXPECT_NEAR(pi.right - pi.left, 280, 30);
  EXPECT_LT(layer.bottom - layer.top, pi.bottom - pi.top);
  EXPECT_LE(layer.bottom, pi.top + 5);  // above the Property Inspector
  EXPECT_NEAR(object.bottom - object.top, 120, 60);
  EXPECT_GE(object.top, pi.bottom - 5);  // across the bottom
}

TEST_F(FrameRoutingTest, StatusBarPanesAndFrameServicesWhileTheFrameExists)
{
  {
    CMainFrame f;
    Make(f);
    EXPECT_EQ(GetMapStatusBar(), &f.StatusBar());
    // The cast matters: the services base may lie at another address inside the frame than the
    // frame itself, and that address is what must be registered.
    EXPECT_EQ(GetFrameServices(), static_cast<CFrameServices*>(&f));
    ASSERT_EQ(f.StatusBar().GetCount(), 4);
    EXPECT_EQ(f.StatusBar().GetDlgCtrlID(), 59393);
    EXPECT_TRUE(f.StatusBar().GetPaneStyle(0) & SBPS_STRETCH);
    for (int i = 1; i < 4; ++i)
      EXPECT_FALSE(f.StatusBar().GetPaneStyle(i) & SBPS_STRETCH) << i;
    f.ShowStatusBar(false);
    EXPECT_FALSE(f.StatusBar().GetStyle() & WS_VISIBLE);
    // The command has the same number as the bar's control id checked above.
    f.SendMessage(WM_COMMAND, 59393);  // the Status Bar command shows it again
    EXPECT_TRUE(f.StatusBar().GetStyle() & WS_VISIBLE);

    // pane contents hidden and shown; the pane frames stay
    f.ShowPaneContents(false);
    for (int i = 0; i < PaneCount; ++i) {
      EXPECT_FALSE(f.Pane(i).AreContentsShown()) << i;
      EXPECT_TRUE(f.Pane(i).IsVisible()) << i;
    }
    f.ShowPaneContents(true);
    EXPECT_TRUE(f.Pane(PaneObject).AreContentsShown());
    f.Pane(PaneLayer).SetWindowText("Layer Manager - Map1");
    f.ClearMapPanes();
    CString title;
    f.Pane(PaneLayer).GetWindowText(title);
    EXPECT_STREQ(title, "Layer Manager");
  }
  // The frame was destroyed at the end of the inner block, and both global pointers must have been
  // cleared with it, or later callers would use a dead frame.
  EXPECT_EQ(GetMapStatusBar(), nullptr);
  EXPECT_EQ(GetFrameServices(), nullptr);
}

TEST_F(FrameRoutingTest, StoredMinimisedPlacementComesBackNormal)
{
  WINDOWPLACEMENT p;
  InitWindowPlacement(p);
  // Stores a minimised window with a normal rectangle 800 wide (820 - 20). Showing it must ignore
  // the minimised state but keep that width.
  p.showCmd = SW_SHOWMINIMIZED;
  p.rcNormalPosition = RECT{20, 20, 820, 620};
  WriteWindowPlacement(p, "MainWindowPos");
  CMainFrame f;
  Make(f);
  ShowMainWindow(&f, SW_SHOWDEFAULT);
  AfxPumpMessages();
  EXPECT_TRUE(f.IsWindowVisible());
  RECT w;
  f.GetWindowRect(&w);
  EXPECT_EQ(w.right - w.left, 800);
}

namespace {
// Belongs to this source file alone through the unnamed namespace, so a list of the same name
// elsewhere in the program does not clash with it.
std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.emplace_back(text ? text : "");
  return IDOK;
}
}  // namespace

TEST_F(FrameRoutingTest, ResetDockingWindowsAsksForARestartAndMarksTheReset)
{
  CMainFrame f;
  Make(f);
  // The list outlives a single test, so it is emptied before the hook goes in.
  g_boxes.clear();
  AfxMessageBoxHook old = AfxSetMessageBoxHook(RecordBox);
  f.SendMessage(WM_COMMAND, 1310);
  AfxSetMessageBoxHook(old);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "Reset Docking Windows", 0), 1u);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0],
            "Loxmere must be closed and restarted for the reset docking windows command to take effect.");
}

TEST_F(FrameRoutingTest, TheLayoutStoredAtCloseComesBackWithTheNextFrame)
{
  CBCGPWorkspace workspace;
  workspace.SetRegistryBase(CMapApp::GetVersionedSection("Toolbars"));
  // Making the workspace also registers it as the global one. It must exist before the frames,
  // because they store and restore their layout through it.
  ASSERT_EQ(g_pWorkspace, &workspace);
  {
    CMainFrame f;
    Make(f);
    CBCGPToolBar* bar = f.CreateNewToolBar("Kept");
    ASSERT_NE(bar, nullptr);
    f.ToolBar(0).RemoveButton(0);  // Standard without New
    // Saved inside the block, while the frame and its changed bars still exist.
    ASSERT_TRUE(workspace.SaveState(&f));
  }
  CMainFrame again;
  Make(again);
  // No load is called here: making the frame is enough to bring back both the user tool bar and
  // the removed button's absence.
  EXPECT_NE(again.GetUserToolBarByIndex(0), nullptr);
  EXPECT_EQ(again.ToolBar(0).CommandToIndex(57600), -1);
  EXPECT_GE(again.ToolBar(0).CommandToIndex(57601), 0);
}

TEST_F(FrameRoutingTest, AMaximisedFrameIsStoredMaximisedWithItsNormalRectangle)
{
  RECT normal{}, maximised{};
  {
    CMainFrame f;
    Make(f);
    f.MoveWindow(30, 40, 700, 500);
    f.ShowWindow(SW_SHOWNORMAL);
    AfxPumpMessages();
    // Measured before maximising, to have the rectangle that the stored placement must keep.
    f.GetWindowRect(&normal);
    f.ShowWindow(SW_SHOWMAXIMIZED);
    AfxPumpMessages();
    f.GetWindowRect(&maximised);
    f.StoreWindowSettings();
  }
  WINDOWPLACEMENT p;
  InitWindowPlacement(p);
  ASSERT_TRUE(ReadWindowPlacement(p, "MainWindowPos"));
  EXPECT_EQ(p.showCmd, UINT(SW_SHOWMAXIMIZED));
  EXPECT_EQ(p.flags, UINT(WPF_RESTORETOMAXIMIZED));
  // Shows that the two sizes differ; otherwise the comparison below could not tell the normal
  // rectangle from the maximised one.
  EXPECT_GT(maximised.right - maximised.left, normal.right - normal.left);
  EXPECT_EQ(p.rcNormalPosition.right - p.rcNormalPosition.left, normal.right - normal.left);
  EXPECT_EQ(p.rcNormalPosition.bottom - p.rcNormalPosition.top, normal.bottom - normal.top);
}

namespace {
std::vector<std::vector<UINT>> g_shownMenus;
// Stands in for the user at a popup menu: it notes the ids of the items offered and answers as if
// Document Tabs, 1047, had been chosen.
UINT ChooseDocumentTabs(CMenu* menu)
{
  std::vector<UINT> ids;
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i)
    ids.push_back(menu->GetMenuItemID(int(i)));
  g_shownMenus.push_back(ids);
  return 1047;
}
}  // namespace

TEST_F(FrameRoutingTest, RightClickOnABarShowsTheToolBarMenuAndNothingOverTheStatusBar)
{
  // Starts with the tabs on, so that the chosen command leaves a visible trace by storing 0.
  g_app.WriteVersionedProfileInt("Settings", "MDITabs", 1);
  CBCGPWorkspace workspace;
  workspace.InitContextMenuManager();
  CMainFrame f;
  Make(f);
  g_shownMenus.clear();
  AfxPopupMenuHook old = AfxSetPopupMenuHook(ChooseDocumentTabs);
  f.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.StatusBar().GetSafeHwnd()), MAKELPARAM(10, 10));
  // The hook is already in place, so an empty list proves that no menu was shown for the status
  // bar.
  EXPECT_TRUE(g_shownMenus.empty());
  f.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.ToolBar(2).GetSafeHwnd()), MAKELPARAM(10, 10));
  AfxPumpMessages();  // the chosen command is posted
  AfxSetPopupMenuHook(old);
  ASSERT_EQ(g_shownMenus.size(), 1u);
  const std::vector<UINT>& items = g_shownMenus[0];
  EXPECT_EQ(items.front(), 1037u);  // Customize... first
  for (UINT id : {1047u, 59393u, 1180u, 1186u})
    EXPECT_NE(std::find(items.begin(), items.end(), id), items.end()) << id;
  EXPECT_EQ(std::find(items.begin(), items.end(), 1210u), items.end());  // no user tool bar yet
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "MDITabs", 1), 0u);  // Document Tabs ran
}
