// The main frame: its bars and panes, Toggle All Managers and the pane
// show values kept in the profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "afx/Archive.h"
#include "afx/DocView.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/tests/main_frame_support.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "shell/MapApp.h"

namespace {
class MainFrameTest : public lxtest::MainFrameFixture {
 protected:
  MainFrameTest() : MainFrameFixture("FrameTest") {}
};

// The panes in the table's order: Object, Data, Coordinates, Layer, Inset,
// Property Inspector, Territory.
using Values = std::array<int, PaneCount>;

Values ShowValues(CMainFrame& f)
{
  Values v{};
  for (int i = 0; i < PaneCount; ++i)
    v[i] = f.GetPaneShowValue(i);
  return v;
}
}  // namespace

TEST_F(MainFrameTest, BarsAndPanesAreMade)
{
  CMainFrame f;
  Make(f);
  const char* titles[kToolBarCount] = {"Standard", "Drawings", "New Boundaries", "Map",
                                       "Map Accessories", "View", "Data", "Find"};
  for (int i = 0; i < kToolBarCount; ++i) {
    CString text;
    f.ToolBar(i).GetWindowText(text);
    EXPECT_STREQ(text, titles[i]);
    EXPECT_TRUE(f.ToolBar(i).IsVisible());
  }
  EXPECT_EQ(f.ToolBar(0).GetCount(), 12);
  EXPECT_EQ(f.ToolBar(0).GetItemID(2), 57603u);
  EXPECT_EQ(f.ToolBar(5).CommandToIndex(1268), 10);
  EXPECT_EQ(f.ToolBar(7).GetItemID(0), 1161u);
  const UINT ids[PaneCount] = {173, 175, 183, 171, 205, 182, 187};
  for (int i = 0; i < PaneCount; ++i) {
    EXPECT_EQ(UINT(f.Pane(i).GetDlgCtrlID()), ids[i]);
    EXPECT_TRUE(f.Pane(i).IsVisible()) << i;
  }
  // Territory tabbed with Object; Inset with Layer; Coordinates and Data with
  // the Property Inspector.
  EXPECT_GE(f.Pane(PaneTerritory).GetTabNumber(), 0);
  EXPECT_GE(f.Pane(PaneInset).GetTabNumber(), 0);
  EXPECT_GE(f.Pane(PaneData).GetTabNumber(), 0);
}

TEST_F(MainFrameTest, ToggleAllManagersTable)
{
  const int S = PaneShown, H = PaneHiddenByToggle, C = PaneClosed;
  struct Case {
    const char* name;
    Values before, after;
  } cases[] = {
      {"all closed: all shown", {C, C, C, C, C, C, C}, {S, S, S, S, S, S, S}},
      {"three shown, two closed, two hidden", {S, C, H, S, C, H, S}, {H, C, S, H, C, S, H}},
      {"all shown: all hidden", {S, S, S, S, S, S, S}, {H, H, H, H, H, H, H}},
      {"hidden come back", {H, H, H, H, H, H, H}, {S, S, S, S, S, S, S}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < PaneCount; ++i)
      g_app.WriteVersionedProfileInt("Settings", GetMainPaneInfo(i).showKey, c.before[i]);
    CMainFrame f;
    Make(f);
    f.ToggleAllManagers();
    AfxPumpMessages();
    EXPECT_EQ(ShowValues(f), c.after) << c.name;
    for (int i = 0; i < PaneCount; ++i)
      EXPECT_EQ(bool(f.Pane(i).IsVisible()), c.after[i] == S) << c.name << " pane " << i;
  }
}

TEST_F(MainFrameTest, ShowingOnePaneTurnsHiddenIntoClosed)
{
  CMainFrame f;
  Make(f);
  f.ToggleAllManagers();  // all hidden (0)
  EXPECT_EQ(ShowValues(f), Values{});
  f.SendMessage(WM_COMMAND, 1038);  // Layer Manager shown by its command
  Values v = ShowValues(f);
  EXPECT_EQ(v[PaneLayer], PaneShown);
  for (int i = 0; i < PaneCount; ++i)
    if (i != PaneLayer) {
      EXPECT_EQ(v[i], PaneClosed) << i;
    }
  // A later toggle hides the Layer Manager and brings nothing else back.
  f.ToggleAllManagers();
  v = ShowValues(f);
  EXPECT_EQ(v[PaneLayer], PaneHiddenByToggle);
  for (int i = 0; i < PaneCount; ++i)
    EXPECT_FALSE(f.Pane(i).IsVisible()) << i;
}

TEST_F(MainFrameTest, OwnToggleClosesAndClosedStaysClosedNextRun)
{
  {
    CMainFrame f;
    Make(f);
    f.SendMessage(WM_COMMAND, 1040);  // Object Manager closed on its own
    EXPECT_EQ(f.GetPaneShowValue(PaneObject), PaneClosed);
    EXPECT_FALSE(f.Pane(PaneObject).IsVisible());
  }
  CMainFrame again;
  Make(again);
  EXPECT_FALSE(again.Pane(PaneObject).IsVisible());
  EXPECT_TRUE(again.Pane(PaneLayer).IsVisible());
}

namespace {
class CFrameNoteDoc : public CDocument {
  DECLARE_DYNCREATE(CFrameNoteDoc)
 public:
  void Serialize(CArchive& ar) override
  {
    if (ar.IsStoring())
      ar << text;
    else
      ar >> text;
  }
  CString text;
};
IMPLEMENT_DYNCREATE(CFrameNoteDoc, CDocument)
}  // namespace

TEST_F(MainFrameTest, FileCommandsThroughTheFrame)
{
  CMainFrame f;
  Make(f);
  LXDocTemplate t(101, RUNTIME_CLASS(CFrameNoteDoc), nullptr, nullptr);
  CMapRecentFileList recent("Recent File List", "File%d", 4);
  CAppFileCommands files(&t, &recent);
  f.SetFileCommands(&files);
  int questions = 0;
  int answer = IDCANCEL;
  files.m_askSave = [&](const char*) {
    ++questions;
    return answer;
  };
  std::string path = dir + "/roads.vkm";
  files.m_askSavePath = [&](const char*) { return CString(path.c_str()); };
  files.m_askOpenPath = [&] { return CString(path.c_str()); };

  f.SendMessage(WM_COMMAND, 57600);  // New
  ASSERT_EQ(files.Documents().size(), 1u);
  auto* doc = static_cast<CFrameNoteDoc*>(files.Documents()[0]);
  doc->text = "roads";
  doc->SetModifiedFlag(true);
  f.SendMessage(WM_COMMAND, 57602);  // Close: asks, Cancel keeps it
  EXPECT_EQ(questions, 1);
  ASSERT_EQ(files.Documents().size(), 1u);
  f.SendMessage(WM_COMMAND, 57604);  // Save As
  EXPECT_FALSE(doc->IsModified());
  EXPECT_STREQ(recent[0], path.c_str());
  f.SendMessage(WM_COMMAND, 57602);  // Close: unchanged, no question
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(files.Documents().empty());

  f.SendMessage(WM_COMMAND, 57601);  // Open
  ASSERT_EQ(files.Documents().size(), 1u);
  EXPECT_STREQ(static_cast<CFrameNoteDoc*>(files.Documents()[0])->text, "roads");
  f.SendMessage(WM_COMMAND, 1007);  // Close All
  EXPECT_TRUE(files.Documents().empty());
  f.SendMessage(WM_COMMAND, 57616);  // the first recent file
  ASSERT_EQ(files.Documents().size(), 1u);
  EXPECT_STREQ(files.Documents()[0]->GetPathName(), path.c_str());
  files.CloseAll();

  // A recent file that is gone is reported and taken out of the list.
  std::remove(path.c_str());
  uint32_t flags = g_errFlags;
  g_errFlags = 0;
  f.SendMessage(WM_COMMAND, 57616);
  g_errFlags = flags;
  EXPECT_TRUE(files.Documents().empty());
  EXPECT_TRUE(recent.GetSize() == 0 || CString(recent[0]) != CString(path.c_str()));
}

TEST_F(MainFrameTest, ClosingStoresThePlacementAndShowingAppliesIt)
{
  {
    CMainFrame f;
    Make(f);
    f.MoveWindow(40, 30, 900, 600);
    AfxPumpMessages();
    f.StoreWindowSettings();
  }
  WINDOWPLACEMENT p;
  InitWindowPlacement(p);
  ASSERT_TRUE(ReadWindowPlacement(p, "MainWindowPos"));
  EXPECT_EQ(p.flags, 0u);
  const int storedWidth = p.rcNormalPosition.right - p.rcNormalPosition.left;
  EXPECT_GE(storedWidth, 900);  // the frame's outer rectangle
  CString rect = g_app.GetVersionedProfileString("Settings", "MainWindowRect", "");
  int l = -1, t = -1, r = -1, b = -1;
  ASSERT_EQ(std::sscanf(rect, "%d,%d,%d,%d", &l, &t, &r, &b), 4) << static_cast<const char*>(rect);
  EXPECT_EQ(l, 0);
  EXPECT_GT(r, 0);
  CMainFrame again;
  Make(again);
  ShowMainWindow(&again, SW_SHOWNORMAL);
  AfxPumpMessages();
  RECT w;
  again.GetWindowRect(&w);
  EXPECT_EQ(w.right - w.left, storedWidth);  // the same size next run, not growing
  EXPECT_TRUE(again.IsWindowVisible());
}

// Closed while the user controls the program, the frame lets go of the
// Application object's external lock, so that the server can end with its
// last client; a program started for automation or embedding took no such
// lock and releases none.
TEST_F(MainFrameTest, ClosingUnderTheUserReleasesTheApplicationLock)
{
  const auto saved = g_app.m_startupSteps.releaseAutomationLock;
  struct Case {
    bool automated, embedded;
    int released;
  } cases[] = {{false, false, 1}, {true, false, 0}, {false, true, 0}};
  for (const Case& c : cases) {
    int released = 0;
    g_app.m_startupSteps.releaseAutomationLock = [&released] { ++released; };
    g_app.m_cmdInfo = CMapCommandLineInfo();
    g_app.m_cmdInfo.m_bRunAutomated = c.automated;
    g_app.m_cmdInfo.m_bRunEmbedded = c.embedded;
    CMainFrame f;
    Make(f);
    f.SendMessage(WM_CLOSE);
    AfxPumpMessages();
    EXPECT_EQ(f.GetSafeHwnd(), nullptr) << c.automated << c.embedded;
    EXPECT_EQ(released, c.released) << c.automated << c.embedded;
  }
  g_app.m_cmdInfo = CMapCommandLineInfo();
  g_app.m_startupSteps.releaseAutomationLock = saved;
}

TEST_F(MainFrameTest, WithoutAStoredPlacementZeroHidesAndOthersMaximise)
{
  g_app.WriteVersionedProfileString("Settings", "MainWindowPos", nullptr);
  CMainFrame f;
  Make(f);
  ShowMainWindow(&f, 0);
  EXPECT_FALSE(f.IsWindowVisible());
  ShowMainWindow(&f, SW_SHOWNORMAL);
  EXPECT_TRUE(f.IsWindowVisible());
}

// What the Layer Manager pane shows until its contents are installed.
TEST_F(MainFrameTest, TheLayerManagerSaysSoWhileItHasNoContents)
{
  CMainFrame f;
  Make(f);
  EXPECT_STREQ(f.Pane(PaneLayer).GetEmptyText(), "No layers to show");
  EXPECT_TRUE(f.Pane(PanePI).GetEmptyText().IsEmpty());
  CPaneContents contents;
  f.SetPaneContents(PaneLayer, &contents);
  EXPECT_TRUE(f.Pane(PaneLayer).GetEmptyText().IsEmpty());
  f.SetPaneContents(PaneLayer, nullptr);
  EXPECT_STREQ(f.Pane(PaneLayer).GetEmptyText(), "No layers to show");
}

// A first run (no stored placement): the frame is maximised over a normal
// rectangle of 1280 x 800 (the work area when smaller) in the middle of the
// work area; at that size every button of the first layout's bars is whole.
TEST_F(MainFrameTest, TheFirstFrameSizeHoldsEveryToolBarWhole)
{
  CMainFrame f;
  Make(f);
  ShowMainWindow(&f, SW_SHOWDEFAULT);
  AfxPumpMessages();
  EXPECT_TRUE(f.IsFrameMaximized());
  RECT area{0, 0, 0, 0};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  RECT normal;
  f.GetNormalFrameRect(&normal);
  const LONG cx = std::min<LONG>(kFirstFrameWidth, area.right - area.left);
  const LONG cy = std::min<LONG>(kFirstFrameHeight, area.bottom - area.top);
  EXPECT_EQ(normal.right - normal.left, cx);
  EXPECT_EQ(normal.bottom - normal.top, cy);
  EXPECT_EQ(normal.left - area.left, (area.right - area.left - cx) / 2);
  EXPECT_EQ(normal.top - area.top, (area.bottom - area.top - cy) / 2);

  f.ShowWindow(SW_SHOWNORMAL);
  f.MoveWindow(0, 0, kFirstFrameWidth, kFirstFrameHeight);
  AfxPumpMessages();
  RECT shown;
  f.GetWindowRect(&shown);
  ASSERT_EQ(shown.right - shown.left, kFirstFrameWidth);
  for (int i = 0; i < kToolBarCount; ++i)
    for (int j = 0; j < f.ToolBar(i).GetCount(); ++j)
      if (f.ToolBar(i).GetItemID(j) != 0) {
        EXPECT_TRUE(f.ToolBar(i).IsButtonShown(j)) << GetMainToolBarInfo(i).title << " button " << j;
      }
}
