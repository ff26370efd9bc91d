// The active document window changes: the child frame losing the activation
// and then the one gaining it get WM_MDIACTIVATE, and after each frame its
// active view is told (OnActivateView), in that order, whichever way the
// change comes (the frame's call, the window system, a window going).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "afx/WinApp.h"
#include "docking/Docking.h"

namespace {
// One entry per notification, in the order received: who was told, on or off, the activated one,
// the deactivated one. "B off A B" means B was told it goes off, with A coming and B going.
std::vector<std::string> g_calls;
// Looked up by plain address, so a base pointer finds its entry only while the base sits at the
// start of the object, as under the single inheritance of the recorders.
std::map<const void*, std::string> g_names;

std::string Name(const void* p) {
  if (!p) return "-";
  auto it = g_names.find(p);
  return it == g_names.end() ? "?" : it->second;
}

class CRecordingChild : public CMDIChildWnd {
 public:
  void OnMDIActivate(bool activate, CMDIChildWnd* activated, CMDIChildWnd* deactivated) override {
    g_calls.push_back(Name(this) + (activate ? " on " : " off ") + Name(activated) + " " + Name(deactivated));
  }
};

class CRecordingView : public CView {
 public:
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override {
    g_calls.push_back(Name(this) + (activate ? " on " : " off ") + Name(activated) + " " + Name(deactivated));
    CView::OnActivateView(activate, activated, deactivated);
  }
};

using Calls = std::vector<std::string>;

class MdiActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_names = {{&a, "A"}, {&b, "B"}, {&va, "vA"}, {&vb, "vB"}};
    ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), nullptr, 0));
  }
  void TearDown() override { g_names.clear(); }
  // A document window as the program opens one: the window first, then its
  // view, then the window activated.
  void Open(CRecordingChild& child, CRecordingView& view, const char* title) {
    // Adding the window already activates it, without a view; the last call here then reaches the
    // view. A failed ASSERT leaves only this helper, and the test goes on.
    ASSERT_TRUE(frame.AddMDIChild(&child, title));
    ASSERT_TRUE(view.Create(nullptr, title, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &child, AFX_IDW_PANE_FIRST));
    child.SetActiveView(&view);
    child.MDIActivate();
  }
  QMdiSubWindow* SubOf(CWnd& child) {
    // The child's widget sits directly inside its QMdiSubWindow; with some other parent the cast
    // gives null, which the caller checks.
    return qobject_cast<QMdiSubWindow*>(static_cast<QWidget*>(child.GetWidget())->parentWidget());
  }
  // Destruction runs from the bottom up: views, then child windows, then the frame, and the
  // application object last.
  CWinApp app{"MdiActivationTest"};
  CBCGPMDIFrameWnd frame;
  CRecordingChild a, b;
  CRecordingView va, vb;
};

TEST_F(MdiActivationTest, ANewWindowsViewIsToldOnceItHasOne) {
  ASSERT_TRUE(frame.AddMDIChild(&a, "Map1"));
  EXPECT_EQ(g_calls, (Calls{"A on A -"}));  // no view yet
  g_calls.clear();
  ASSERT_TRUE(va.Create(nullptr, "Map1", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &a, AFX_IDW_PANE_FIRST));
  a.SetActiveView(&va);
  // Setting the active view alone tells nobody; the activation after it does.
  EXPECT_TRUE(g_calls.empty());
  a.MDIActivate();
  // A was active already, yet is told again because its view had not been; nothing was
  // deactivated, hence the dashes.
  EXPECT_EQ(g_calls, (Calls{"A on A -", "vA on vA -"}));
  g_calls.clear();
  a.MDIActivate();  // active and told already
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(frame.MDIGetActive(), &a);
}

TEST_F(MdiActivationTest, TheOldFrameAndViewGoFirstThenTheNewOnes) {
  Open(a, va, "Map1");
  g_calls.clear();
  // B has no view, so vA is told that null takes over, and no fourth call follows.
  ASSERT_TRUE(frame.AddMDIChild(&b, "Map2"));
  // the new window has no view yet
  EXPECT_EQ(g_calls, (Calls{"A off B A", "vA off - vA", "B on B A"}));
  g_calls.clear();
  ASSERT_TRUE(vb.Create(nullptr, "Map2", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &b, AFX_IDW_PANE_FIRST));
  b.SetActiveView(&vb);
  b.MDIActivate();
  EXPECT_EQ(g_calls, (Calls{"B on B -", "vB on vB -"}));
  EXPECT_EQ(frame.MDIGetActive(), &b);

  // Each case starts from the window the one before left active, B at first, so the order of the
  // rows matters.
  struct Case {
    const char* way;
    CRecordingChild* to;
    Calls calls;
  } cases[] = {
      {"frame", &a, {"B off A B", "vB off vA vB", "A on A B", "vA on vA vB"}},
      {"frame", &b, {"A off B A", "vA off vB vA", "B on B A", "vB on vB vA"}},
      {"window system", &a, {"B off A B", "vB off vA vB", "A on A B", "vA on vA vB"}},
      {"window system", &b, {"A off B A", "vA off vB vA", "B on B A", "vB on vB vA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way + std::string(" to ") + Name(c.to));
    g_calls.clear();
    if (std::string(c.way) == "frame") {
      frame.MDIActivate(c.to);
    } else {
      QMdiSubWindow* sub = SubOf(*c.to);
      ASSERT_NE(sub, nullptr);
      // Switches through Qt directly, passing by the frame's own call; the same four notifications
      // have to come out.
      sub->mdiArea()->setActiveSubWindow(sub);
    }
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(frame.MDIGetActive(), c.to);
    EXPECT_EQ(frame.GetActiveView(), c.to == &a ? static_cast<CView*>(&va) : &vb);
  }
  // activating the active one again tells nobody
  g_calls.clear();
  frame.MDIActivate(&b);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(MdiActivationTest, ClosingTheActiveWindowActivatesTheOtherOnce) {
  Open(a, va, "Map1");
  Open(b, vb, "Map2");
  g_calls.clear();
  b.DestroyWindow();
  // processEvents does not deliver deferred deletions when called outside an event loop, so they
  // are sent by hand first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  // Exactly four entries: a second activation of A once the Qt window is gone would add more.
  EXPECT_EQ(g_calls, (Calls{"B off A B", "vB off vA vB", "A on A B", "vA on vA vB"}));
  EXPECT_EQ(frame.MDIGetActive(), &a);
  EXPECT_EQ(frame.m_children, (std::vector<CMDIChildWnd*>{&a}));
}

TEST_F(MdiActivationTest, ClosingAnInactiveWindowTellsNobody) {
  Open(a, va, "Map1");
  Open(b, vb, "Map2");
  g_calls.clear();
  a.DestroyWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(frame.MDIGetActive(), &b);
}

TEST_F(MdiActivationTest, AViewThatGoesIsNoLongerItsFramesActiveView) {
  Open(a, va, "Map1");
  {
    CRecordingView extra;
    g_names[&extra] = "extra";
    ASSERT_TRUE(extra.Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), &a, 1));
    a.SetActiveView(&extra);
    EXPECT_EQ(a.GetActiveView(), &extra);
  }
  EXPECT_EQ(a.GetActiveView(), nullptr);
  EXPECT_EQ(frame.GetActiveView(), nullptr);
  // a later switch reaches no view that is gone
  Open(b, vb, "Map2");
  g_calls.clear();
  frame.MDIActivate(&a);
  // A has no active view now, so null stands for it and only three calls come.
  EXPECT_EQ(g_calls, (Calls{"B off A B", "vB off - vB", "A on A B"}));
}
}  // namespace
