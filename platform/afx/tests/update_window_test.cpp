// UpdateWindow paints at once what waits to be painted in a window, and
// nothing when nothing waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <vector>

#include "afx/Input.h"
#include "afx/Wnd.h"
#include "afx/WndQt.h"

namespace {

// The paints a widget receives, with the area each paints.
class CPaintLog : public QObject {
 public:
  explicit CPaintLog(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
  ~CPaintLog() override {
    if (m_widget) m_widget->removeEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == m_widget && e->type() == QEvent::Paint) areas.push_back(static_cast<QPaintEvent*>(e)->region());
    return false;
  }
  std::vector<QRegion> areas;

 private:
  QPointer<QWidget> m_widget;
};

class UpdateWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(wnd.Create(nullptr, "paints", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 150), nullptr, 0));
    wnd.ShowWindow(SW_SHOW);
    widget = lxafx::WidgetOf(&wnd);
    ASSERT_NE(widget, nullptr);
    child = new QLabel("pane", widget);
    child->setGeometry(10, 10, 80, 20);
    child->show();
    // The paints of the showing are over before the test starts.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  void TearDown() override { wnd.DestroyWindow(); }
  CWnd wnd;
  QWidget* widget = nullptr;
  QLabel* child = nullptr;
};

TEST_F(UpdateWindowTest, NothingWaitingPaintsNothing) {
  CPaintLog window(widget), pane(child);
  wnd.UpdateWindow();
  wnd.UpdateWindow();
  EXPECT_TRUE(window.areas.empty());
  EXPECT_TRUE(pane.areas.empty());
}

TEST_F(UpdateWindowTest, WhatWaitsIsPaintedBeforeItReturnsAndOnlyThat) {
  CPaintLog window(widget), pane(child);
  const QRect area(120, 40, 30, 25);
  widget->update(area);
  wnd.UpdateWindow();
  ASSERT_EQ(window.areas.size(), 1u);
  EXPECT_EQ(window.areas[0], QRegion(area));
  EXPECT_TRUE(pane.areas.empty());
  // Painted: the next call has nothing left to paint.
  wnd.UpdateWindow();
  EXPECT_EQ(window.areas.size(), 1u);
}

TEST_F(UpdateWindowTest, AChildsNewTextIsPaintedWithoutTheWholeWindow) {
  CPaintLog window(widget), pane(child);
  child->setText("changed");
  wnd.UpdateWindow();
  ASSERT_EQ(pane.areas.size(), 1u);
  EXPECT_EQ(pane.areas[0], QRegion(child->rect()));
  // The window behind the pane is painted at most where the pane lies.
  for (const QRegion& a : window.areas) EXPECT_TRUE(a.subtracted(QRegion(child->geometry())).isEmpty());
}

TEST_F(UpdateWindowTest, AWholeInvalidateIsPaintedWhole) {
  CPaintLog window(widget);
  wnd.Invalidate();
  wnd.UpdateWindow();
  ASSERT_EQ(window.areas.size(), 1u);
  EXPECT_EQ(window.areas[0], QRegion(widget->rect()));
}

}  // namespace
