// Command routing by id through view, document, frame and application,
// update handlers on menu items, window messages through message maps,
// posted messages and timers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "afx/Frame.h"
#include "afx/WinApp.h"

namespace {
// Every handler below adds one entry, so the log shows both who handled a command and in what
// order. SetUp empties it.
std::vector<std::string> g_log;

// kShared has a handler in the document and in the frame, to show which comes first; kNobody has
// none at all.
constexpr UINT kViewCmd = 1001, kDocCmd = 1002, kFrameCmd = 1003, kAppCmd = 1004, kNobody = 1005,
               kShared = 1006;

class CTestDoc : public CDocument {
 public:
  void OnDoc() { g_log.push_back("doc"); }
  void OnShared() { g_log.push_back("doc-shared"); }
  // Only sets the check mark and never calls Enable, so the item must come out enabled and
  // checked.
  void OnUpdateDoc(CCmdUI* ui) { ui->SetCheck(1); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
ON_COMMAND(kDocCmd, OnDoc)
ON_COMMAND(kShared, OnShared)
ON_UPDATE_COMMAND_UI(kDocCmd, OnUpdateDoc)
END_MESSAGE_MAP()

class CTestView : public CView {
 public:
  void OnView() { g_log.push_back("view"); }
  void OnUpdateView(CCmdUI* ui) { ui->Enable(FALSE); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestView, CView)
ON_COMMAND(kViewCmd, OnView)
ON_UPDATE_COMMAND_UI(kViewCmd, OnUpdateView)
END_MESSAGE_MAP()

class CTestFrame : public CMDIFrameWnd {
 public:
  void OnFrame() { g_log.push_back("frame"); }
  void OnShared() { g_log.push_back("frame-shared"); }
  // The 7 is there to show that a handler's result travels back through SendMessage.
  LRESULT OnPrivate(WPARAM w, LPARAM l) {
    g_log.push_back("private " + std::to_string(w) + " " + std::to_string(l));
    return 7;
  }
  // Stops the timer at its first tick, so the log gets a single entry however long the loop goes
  // on running.
  void OnTimer(UINT_PTR id) {
    g_log.push_back("timer " + std::to_string(id));
    KillTimer(id);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestFrame, CMDIFrameWnd)
ON_COMMAND(kFrameCmd, OnFrame)
ON_COMMAND(kShared, OnShared)
ON_MESSAGE(29706, OnPrivate)
ON_WM_TIMER()
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("RoutingTest") {}
  void OnApp() { g_log.push_back("app"); }
  void OnRange(UINT id) { g_log.push_back("range " + std::to_string(id)); }
  DECLARE_MESSAGE_MAP()
};
// The range includes both ends, 1210 and 1219, and its handler is given the id that was sent.
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(kAppCmd, OnApp)
ON_COMMAND_RANGE(1210, 1219, OnRange)
END_MESSAGE_MAP()

class RoutingTest : public ::testing::Test {
 protected:
  // Builds the route link by link: the frame learns its active child, the child its active view,
  // and the view belongs to the document. A command sent to the frame can then travel along all of
  // them.
  void SetUp() override {
    g_log.clear();
    ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    child.SetMDIFrame(&frame);
    child.MDIActivate();
    doc.AddView(&view);
    child.SetActiveView(&view);
  }
  // The id goes in the low word, with a zero high word and no control handle, which is how a menu
  // choice arrives.
  void Command(UINT id) { frame.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  CTestApp app;
  CTestFrame frame;
  CMDIChildWnd child;
  CTestDoc doc;
  CTestView view;
};

TEST_F(RoutingTest, CommandsReachViewDocumentFrameAndApplication) {
  // Six commands go out but five entries come back: kNobody falls through the whole route without
  // effect, and 1213 lands in the application's range.
  for (UINT id : {kViewCmd, kDocCmd, kFrameCmd, kAppCmd, kNobody, 1213u}) Command(id);
  EXPECT_EQ(g_log, (std::vector<std::string>{"view", "doc", "frame", "app", "range 1213"}));
}

TEST_F(RoutingTest, TheDocumentComesBeforeTheFrame) {
  Command(kShared);
  // One entry only: the first handler found ends the route, so the frame's handler for the same id
  // does not run.
  EXPECT_EQ(g_log, (std::vector<std::string>{"doc-shared"}));
  // without an active view the frame's handler runs
  child.SetActiveView(nullptr);
  g_log.clear();
  Command(kShared);
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame-shared"}));
}

TEST_F(RoutingTest, UpdateHandlersEnableAndCheckMenuItems) {
  CMenu menu;
  auto* popup = new CMenu;
  popup->AppendMenu(MF_STRING, kViewCmd, "&View command");
  popup->AppendMenu(MF_STRING, kDocCmd, "&Doc command");
  popup->AppendMenu(MF_SEPARATOR);
  popup->AppendMenu(MF_STRING, kAppCmd, "&App command");
  popup->AppendMenu(MF_STRING, kNobody, "&Nobody");
  menu.AppendPopup("&Test", popup);
  // The update runs from the top menu, and the states are then read through it by command id,
  // although the items sit in the nested popup.
  frame.OnInitMenuPopup(&menu, 0, FALSE);
  EXPECT_EQ(menu.GetMenuState(kViewCmd, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(menu.GetMenuState(kDocCmd, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(menu.GetMenuState(kAppCmd, MF_BYCOMMAND), 0u);  // a handler: enabled
  // An item without any handler along the route is greyed, even though no update handler asked for
  // it.
  EXPECT_EQ(menu.GetMenuState(kNobody, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
}

TEST_F(RoutingTest, PrivateMessagesPostedMessagesAndTimers) {
  EXPECT_EQ(frame.SendMessage(29706, 3, 4), 7);
  EXPECT_EQ(g_log, (std::vector<std::string>{"private 3 4"}));
  g_log.clear();
  frame.PostMessage(29706, 5, 6);
  // Posting only queues the message; the handler runs when the event loop turns.
  EXPECT_TRUE(g_log.empty());  // queued
  QCoreApplication::processEvents();
  EXPECT_EQ(g_log, (std::vector<std::string>{"private 5 6"}));
  g_log.clear();
  frame.SetTimer(9, 1);
  // The timer is due after 1 ms; the 2000 ms bound makes a timer that never fires fail the test
  // and not hang it.
  QElapsedTimer t;
  t.start();
  while (g_log.empty() && t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(g_log, (std::vector<std::string>{"timer 9"}));
}

TEST_F(RoutingTest, PostedMessageToADestroyedWindowIsDropped) {
  frame.PostMessage(29706, 1, 1);
  frame.DestroyWindow();
  // The message was queued while the window lived, but the loop turns only after its destruction,
  // so no handler may run.
  QCoreApplication::processEvents();
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(CWnd::FromHandle(frame.m_hWnd), nullptr);
}

TEST(DocTemplateTest, MatchDocTypeByPathAndExtension) {
  CDocTemplate t(128, nullptr, nullptr, nullptr);
  // The fields are separated by line breaks; the fifth, ".vkm", is the extension that paths are
  // matched against.
  t.SetDocStrings("\nMap\nMap\nMap Files (*.vkm)\n.vkm\nLoxmere.Map\nMap");
  CDocument d;
  d.SetPathName("/tmp/a.vkm");
  t.AddDocument(&d);
  CDocument* match = nullptr;
  // An open document with the same path wins over the extension and is handed back through match.
  EXPECT_EQ(t.MatchDocType("/tmp/a.vkm", match), CDocTemplate::yesAlreadyOpen);
  EXPECT_EQ(match, &d);
  // The extension matches regardless of case, and match is reset to null because no open document
  // has this path.
  EXPECT_EQ(t.MatchDocType("/tmp/B.VKM", match), CDocTemplate::yesAttemptNative);
  EXPECT_EQ(match, nullptr);
  EXPECT_EQ(t.MatchDocType("/tmp/b.txt", match), CDocTemplate::yesAttemptForeign);
  // The document is a local object, so it is taken off the template's list before either is
  // destroyed.
  t.RemoveDocument(&d);
}
}  // namespace
