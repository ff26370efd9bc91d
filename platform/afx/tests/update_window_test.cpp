// UpdateWindow paints at once what waits to be painted in a window, and
// nothing when nothing waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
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

// A child window of its own inside the window, with a plain coloured label
// in it whose text can change.
class UpdateChildWindowTest : public UpdateWindowTest {
 protected:
  void SetUp() override {
    UpdateWindowTest::SetUp();
    ASSERT_TRUE(inner.Create(nullptr, "inner", WS_CHILD | WS_VISIBLE, CRect(20, 60, 140, 100), &wnd, 7));
    innerWidget = lxafx::WidgetOf(&inner);
    ASSERT_NE(innerWidget, nullptr);
    innerWidget->setAutoFillBackground(true);
    QPalette palette = innerWidget->palette();
    palette.setColor(QPalette::Window, QColor(30, 90, 160));
    innerWidget->setPalette(palette);
    text = new QLabel("first", innerWidget);
    text->setGeometry(4, 4, 100, 24);
    text->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // What the window shows on screen now, in the window's own pixels.
  QImage OnScreen() const {
    QBackingStore* store = widget->backingStore();
    const auto* image = store ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    return image ? image->copy() : QImage();
  }
  CWnd inner;
  QWidget* innerWidget = nullptr;
  QLabel* text = nullptr;
};

TEST_F(UpdateChildWindowTest, AChildPaintsItsOwnAreaAloneAndTheRestWaitsForTheLoop) {
  CPaintLog window(widget), pane(child), label(text);
  const QRect elsewhere(150, 10, 30, 30);
  widget->update(elsewhere);
  child->setText("changed");
  text->setText("second");
  inner.UpdateWindow();
  // The child's new text is painted before the call returns; what waits
  // elsewhere in the window is not, nor the other child.
  EXPECT_FALSE(label.areas.empty());
  EXPECT_TRUE(pane.areas.empty());
  const QRegion innerArea(innerWidget->geometry());
  for (const QRegion& a : window.areas) EXPECT_TRUE(a.subtracted(innerArea).isEmpty());
  // The next turn of the loop paints what waited.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_FALSE(pane.areas.empty());
  QRegion painted;
  for (const QRegion& a : window.areas) painted += a;
  EXPECT_TRUE(QRegion(elsewhere).subtracted(painted).isEmpty());
}

TEST_F(UpdateChildWindowTest, TheChildsAreaShowsWhatTheWindowPaintsThere) {
  // A hidden window over the child's area is not drawn, as a whole paint
  // does not draw it.
  auto* hidden = new QLabel("hidden", widget);
  hidden->setAutoFillBackground(true);
  QPalette palette = hidden->palette();
  palette.setColor(QPalette::Window, QColor(200, 30, 30));
  hidden->setPalette(palette);
  hidden->setGeometry(innerWidget->geometry().adjusted(10, 5, -10, -5));
  hidden->hide();
  text->setText("second text");
  inner.UpdateWindow();
  const QImage now = OnScreen();
  ASSERT_FALSE(now.isNull());
  const QRect area = innerWidget->geometry();
  // The same pixels as the whole window painted anew.
  widget->repaint();
  const QImage whole = OnScreen();
  ASSERT_EQ(now.size(), whole.size());
  EXPECT_EQ(now.copy(area), whole.copy(area));
  // And the text is the new one: the area differs from the first text's.
  text->setText("first");
  widget->repaint();
  EXPECT_NE(OnScreen().copy(area), now.copy(area));
}

}  // namespace
