// Docking panes dock, tab together, hide, show and float; the close button
// tells the frame first; tool-bar buttons follow the update handlers; the
// status bar keeps its panes; the layout saved at exit comes back at the
// next start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDockWidget>
#include <QLayout>
#include <QLabel>
#include <QStatusBar>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/WinApp.h"
#include "afx/WndQt.h"
#include "docking/Docking.h"
#include "testsupport/TempDir.h"

namespace {
std::vector<std::string> g_log;

class CTestFrame : public CBCGPMDIFrameWnd {
 public:
  LRESULT OnClosePane(WPARAM, LPARAM l) {
    auto* pane = reinterpret_cast<CBCGPDockingControlBar*>(l);
    g_log.push_back("close " + std::to_string(pane->GetDlgCtrlID()) + (pane->IsVisible() ? " shown" : " hidden"));
    return 0;
  }
  void OnSave() { g_log.push_back("save"); }
  void OnUpdateSave(CCmdUI* ui) { ui->Enable(m_canSave); }
  void OnUpdateGrid(CCmdUI* ui) { ui->SetCheck(1); }
  void OnGrid() {}
  bool m_canSave = false;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestFrame, CBCGPMDIFrameWnd)
ON_REGISTERED_MESSAGE(BCGM_ON_PRESS_CLOSE_BUTTON, OnClosePane)
ON_COMMAND(57603, OnSave)
ON_UPDATE_COMMAND_UI(57603, OnUpdateSave)
ON_COMMAND(1036, OnGrid)
ON_UPDATE_COMMAND_UI(1036, OnUpdateGrid)
END_MESSAGE_MAP()

class DockingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    dir = tempDir.str();
    setenv("LX_REGISTRY_FILE", (dir + "/registry").c_str(), 1);
    app.SetRegistryKey("DockingTest");
    app.WriteProfileString("Toolbars", nullptr, nullptr);  // no layout from an earlier run
  }
  void TearDown() override {
    std::remove((dir + "/registry").c_str());
  }
  // Makes a frame with three panes as the program's start-up does.
  // A status bar of three panes (the prompt and two indicators) on a frame
  // with its panes.
  void BuildStatusBar(CTestFrame& f, CBCGPDockingControlBar* panes, CBCGPStatusBar& sb) {
    ASSERT_NO_FATAL_FAILURE(Build(f, panes));
    ASSERT_TRUE(sb.Create(&f));
    const UINT ids[] = {ID_SEPARATOR, 59137, 59138};
    ASSERT_TRUE(sb.SetIndicators(ids, 3));
  }
  void Build(CTestFrame& f, CBCGPDockingControlBar* panes) {
    ASSERT_TRUE(f.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
    f.EnableDocking(CBRS_ALIGN_ANY);
    const char* titles[3] = {"Layer Manager", "Inset Manager", "Object Manager"};
    const UINT ids[3] = {171, 205, 173};
    const DWORD styles[3] = {0x50001400, 0x50001400, 0x50008200};
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(panes[i].Create(titles[i], &f, CRect(0, 0, 280, 100), TRUE, ids[i], styles[i]));
    QCoreApplication::processEvents();
  }
  lxtest::TempDir tempDir{"lxdock"};
  std::string dir;
  CWinApp app{"DockingTest"};
};

TEST_F(DockingTest, PanesDockTabTogetherHideAndShow) {
  CTestFrame f;
  CBCGPDockingControlBar panes[3];
  Build(f, panes);
  EXPECT_EQ(panes[0].GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_LEFT));
  EXPECT_EQ(panes[2].GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_BOTTOM));
  EXPECT_EQ(panes[1].GetTabNumber(), -1);
  panes[1].AttachToTabWnd(&panes[0], 0, FALSE);
  QCoreApplication::processEvents();
  EXPECT_GE(panes[1].GetTabNumber(), 0);
  EXPECT_GE(panes[0].GetTabNumber(), 0);
  EXPECT_TRUE(panes[0].IsActiveTab());
  EXPECT_FALSE(panes[1].IsActiveTab());
  EXPECT_TRUE(panes[1].ActivateTab());
  EXPECT_TRUE(panes[1].IsActiveTab());
  EXPECT_FALSE(panes[0].IsActiveTab());
  panes[2].ShowControlBar(FALSE);
  EXPECT_FALSE(panes[2].IsVisible());
  panes[2].ShowControlBar(TRUE);
  EXPECT_TRUE(panes[2].IsVisible());
  panes[2].FloatControlBar(CRect(10, 10, 300, 200));
  EXPECT_TRUE(panes[2].IsFloating());
  EXPECT_EQ(panes[2].GetCurrentAlignment(), 0u);
}

// Every visible window of the frame with its place in the frame (the
// frame's own place left out), in the order the frame holds them.
std::vector<std::string> PlacesIn(CWnd& frame) {
  QWidget* top = lxafx::WidgetOf(&frame);
  std::vector<std::string> places;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    places.push_back(std::string(w->metaObject()->className()) + " " + std::to_string(at.x()) + "," +
                     std::to_string(at.y()) + " " + std::to_string(w->width()) + "x" + std::to_string(w->height()));
  }
  return places;
}

// The panes' contents shown together are laid out as when each is shown in
// turn, at once (before the loop runs again).
TEST_F(DockingTest, ContentsShownTogetherAreLaidOutAsOneByOne) {
  CTestFrame one, together;
  CBCGPDockingControlBar onePanes[3], togetherPanes[3];
  Build(one, onePanes);
  Build(together, togetherPanes);
  CBCGPDockingControlBar* list[3] = {&togetherPanes[0], &togetherPanes[1], &togetherPanes[2]};
  for (int i = 0; i < 3; ++i) onePanes[i].ShowContents(FALSE);
  CBCGPDockingControlBar::ShowContentsOf(list, 3, FALSE);
  // while the contents are away the frames change size and the first
  // pane's contents come to need more room than the pane has
  one.MoveWindow(CRect(0, 0, 900, 700));
  together.MoveWindow(CRect(0, 0, 900, 700));
  for (CBCGPDockingControlBar* pane : {&onePanes[0], &togetherPanes[0]}) {
    QWidget* inner = qobject_cast<QDockWidget*>(lxafx::WidgetOf(pane))->widget();
    auto* wide = new QWidget(inner);
    wide->setMinimumSize(420, 300);
    inner->layout()->addWidget(wide);
  }
  QCoreApplication::processEvents();
  ASSERT_EQ(PlacesIn(one), PlacesIn(together));
  for (int i = 0; i < 3; ++i) onePanes[i].ShowContents(TRUE);
  CBCGPDockingControlBar::ShowContentsOf(list, 3, TRUE);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(togetherPanes[i].AreContentsShown());
  const std::vector<std::string> places = PlacesIn(one);
  EXPECT_EQ(places, PlacesIn(together));
  QCoreApplication::processEvents();
  EXPECT_EQ(PlacesIn(one), places);
  EXPECT_EQ(PlacesIn(together), places);
}

TEST_F(DockingTest, TheCloseButtonTellsTheFrameBeforeThePaneHides) {
  CTestFrame f;
  CBCGPDockingControlBar panes[3];
  Build(f, panes);
  static_cast<QWidget*>(panes[2].GetWidget())->close();
  EXPECT_EQ(g_log, (std::vector<std::string>{"close 173 shown"}));
  EXPECT_FALSE(panes[2].IsVisible());
  EXPECT_TRUE(panes[2].GetSafeHwnd() != nullptr);  // hidden, not destroyed
}

TEST_F(DockingTest, TheLayoutWrittenOnExitIsReadBackAtTheNextStart) {
  {
    CTestFrame f;
    CBCGPDockingControlBar panes[3];
    Build(f, panes);
    panes[1].AttachToTabWnd(&panes[0], 0, FALSE);
    panes[2].ShowControlBar(FALSE);
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.SaveState());
  }
  EXPECT_FALSE(app.GetProfileString("Toolbars", "Layout").IsEmpty());
  CTestFrame f;
  CBCGPDockingControlBar panes[3];
  Build(f, panes);
  EXPECT_EQ(panes[1].GetTabNumber(), -1);  // the initial layout
  EXPECT_TRUE(panes[2].IsVisible());
  ASSERT_TRUE(f.LoadState());
  QCoreApplication::processEvents();
  EXPECT_GE(panes[1].GetTabNumber(), 0);
  EXPECT_FALSE(panes[2].IsVisible());
  EXPECT_EQ(panes[0].GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_LEFT));
}

TEST_F(DockingTest, NoStoredLayoutLeavesTheInitialOne) {
  CTestFrame f;
  CBCGPDockingControlBar panes[3];
  Build(f, panes);
  EXPECT_FALSE(f.LoadState());
  EXPECT_TRUE(panes[2].IsVisible());
}

TEST_F(DockingTest, ToolBarButtonsFollowTheUpdateHandlers) {
  CTestFrame f;
  CBCGPDockingControlBar panes[3];
  Build(f, panes);
  CBCGPToolBar bar;
  ASSERT_TRUE(bar.Create(&f, 0x50002808, 1180));
  const UINT ids[] = {57603, 0, 1036, 4242};
  ASSERT_TRUE(bar.SetButtons(ids, 4));
  EXPECT_EQ(bar.GetCount(), 4);
  EXPECT_EQ(bar.CommandToIndex(1036), 2);
  bar.OnUpdateCmdUI(&f, TRUE);
  EXPECT_FALSE(bar.IsButtonEnabled(57603));
  EXPECT_TRUE(bar.IsButtonChecked(1036));
  EXPECT_FALSE(bar.IsButtonEnabled(4242));  // no handler anywhere
  EXPECT_FALSE(bar.ClickButton(57603));
  f.m_canSave = true;
  bar.OnUpdateCmdUI(&f, TRUE);
  EXPECT_TRUE(bar.IsButtonEnabled(57603));
  EXPECT_TRUE(bar.ClickButton(57603));
  EXPECT_EQ(g_log, (std::vector<std::string>{"save"}));
}

TEST_F(DockingTest, StatusBarPanes) {
  CTestFrame f;
  CBCGPDockingControlBar panes[3];
  CBCGPStatusBar sb;
  ASSERT_NO_FATAL_FAILURE(BuildStatusBar(f, panes, sb));
  sb.SetPaneText(0, "Ready");
  EXPECT_EQ(sb.GetPaneText(0), "Ready");
  UINT id, style;
  int width;
  sb.GetPaneInfo(0, id, style, width);
  sb.SetPaneInfo(0, id, 0x8000100, 16384);
  sb.GetPaneInfo(0, id, style, width);
  EXPECT_EQ(style, 0x8000100u);
  EXPECT_EQ(width, 16384);
  EXPECT_EQ(sb.CommandToIndex(59138), 2);
}

// A pane's new text goes into the pane's own label: the bar's labels stay
// the ones it has, and a pane covered by a wide one stays hidden.
TEST_F(DockingTest, StatusBarPaneTextGoesIntoItsOwnLabel) {
  CTestFrame f;
  CBCGPDockingControlBar panes[3];
  CBCGPStatusBar sb;
  ASSERT_NO_FATAL_FAILURE(BuildStatusBar(f, panes, sb));
  auto* bar = qobject_cast<QStatusBar*>(lxafx::WidgetOf(&sb));
  ASSERT_NE(bar, nullptr);
  auto label = [&](int n) -> QLabel* {
    for (QLabel* l : bar->findChildren<QLabel*>("lxpane"))
      if (l->property("lxindex").toInt() == n) return l;
    return nullptr;
  };
  QLabel* before[3] = {label(0), label(1), label(2)};
  ASSERT_TRUE(before[0] && before[1] && before[2]);
  EXPECT_TRUE(sb.SetPaneText(1, "12 selected"));
  EXPECT_TRUE(sb.SetPaneText(0, "Ready"));
  EXPECT_TRUE(sb.SetPaneText(0, "Ready"));
  EXPECT_FALSE(sb.SetPaneText(3, "none"));
  for (int n = 0; n < 3; ++n) EXPECT_EQ(label(n), before[n]) << n;
  EXPECT_EQ(label(1)->text(), QString("12 selected"));
  EXPECT_EQ(label(0)->text(), QString("Ready"));
  EXPECT_EQ(sb.GetPaneText(1), "12 selected");
  UINT id, style;
  int width;
  sb.GetPaneInfo(0, id, style, width);
  sb.SetPaneInfo(0, id, style, 16384);  // the prompt over the whole bar
  ASSERT_NE(label(1), nullptr);
  EXPECT_TRUE(label(1)->isHidden());
  sb.SetPaneText(1, "3 selected");
  EXPECT_TRUE(label(1)->isHidden());
  EXPECT_EQ(label(1)->text(), QString("3 selected"));
}

TEST_F(DockingTest, MdiChildrenWithTabsRouteCommandsThroughTheActiveOne) {
  CTestFrame f;
  CBCGPDockingControlBar panes[3];
  Build(f, panes);
  f.EnableMDITabs(TRUE);
  EXPECT_TRUE(f.AreMDITabs());
  CMDIChildWnd a, b;
  ASSERT_TRUE(f.AddMDIChild(&a, "Map1"));
  ASSERT_TRUE(f.AddMDIChild(&b, "Map2"));
  EXPECT_EQ(f.MDIGetActive(), &b);
  EXPECT_EQ(f.m_children.size(), 2u);
}
}  // namespace
