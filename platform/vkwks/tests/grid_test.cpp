// The grid window: a child window of the windowing layer gets a grid that
// paints its sheet, takes typed keys into cells as undoable entries, and
// answers hit tests.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include "vkwks/WksEngine.h"
#include "vkwks/testinput/WksTestInput.h"

namespace {

int g_begun = 0, g_ended = 0;
WksEngineTable* g_t = nullptr;

// A host that opens and ends entry actions as the worksheet library does.
LRESULT Host(HWND window, int code, void* data)
{
  if (code == WKSN_BEGIN_ENTRY) {
    ++g_begun;
    g_t->wksBeginAction(window, "Entry");
  } else if (code == WKSN_END_ENTRY) {
    ++g_ended;
    g_t->wksEndAction(window, *static_cast<int32_t*>(data));
  }
  return 0;
}

class Grid : public ::testing::Test {
 protected:
  void SetUp() override
  {
    WksInitRecord init{};
    init.version = 7;
    init.notifyCallback = Host;
    instance = wksInitialize(&init, &t);
    g_t = &t;
    g_begun = g_ended = 0;
    top.resize(640, 400);
    view = new QWidget(&top);
    view->setGeometry(0, 0, 640, 400);
    view->setProperty("lxwnd", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(kView)));
    top.show();
  }
  void TearDown() override { t.wksTerminate(instance); }

  static inline const HWND kDoc = reinterpret_cast<HWND>(0x7000);
  static inline const HWND kView = reinterpret_cast<HWND>(0x7010);
  WksEngineTable t{};
  void* instance = nullptr;
  QWidget top;
  QWidget* view = nullptr;
};

}  // namespace

TEST_F(Grid, TypedKeysBecomeCellsAndUndoEmptiesThem)
{
  ASSERT_TRUE(t.wksAttachWindow(kDoc, kView));  // the view window shows the document's sheet
  QWidget* grid = view->focusProxy();
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(TypeIntoWidget(grid, "12.5\nabc\n"));
  double v = 0;
  EXPECT_EQ(t.wksGetCell(kDoc, 0, 0, &v, sizeof v), WKS_NUMBER);
  EXPECT_EQ(v, 12.5);
  char text[16];
  EXPECT_EQ(t.wksGetCell(kDoc, 1, 0, text, sizeof text), WKS_TEXT);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(g_begun, 2);
  EXPECT_EQ(g_ended, 2);
  int row, col;
  t.wksGetActiveCell(kView, &row, &col);
  EXPECT_EQ(row, 2);
  char name[40];
  ASSERT_TRUE(t.wksGetUndoName(kDoc, name, sizeof name));
  EXPECT_STREQ(name, "Entry");

  // the picture shows the entries: dark pixels in the first two cells of column A
  QImage shot = top.grab().toImage();
  auto inkIn = [&](QRect r) {
    int dark = 0;
    for (int y = r.top(); y < r.bottom(); ++y)
      for (int x = r.left(); x < r.right(); ++x)
        if (qGray(shot.pixel(x, y)) < 100)
          ++dark;
    return dark;
  };
  QRect a1(58, 19, 60, 14), a2(58, 36, 60, 14), c5(200, 90, 60, 14);
  EXPECT_GT(inkIn(a1), 5);
  EXPECT_GT(inkIn(a2), 5);
  EXPECT_EQ(inkIn(c5), 0);

  ASSERT_TRUE(t.wksUndo(kDoc));
  ASSERT_TRUE(t.wksUndo(kDoc));
  EXPECT_EQ(t.wksGetCellType(kDoc, 0, 0), WKS_EMPTY);
  EXPECT_EQ(t.wksGetCellType(kDoc, 1, 0), WKS_EMPTY);
  QApplication::processEvents();
  shot = top.grab().toImage();
  EXPECT_EQ(inkIn(a2), 0);
}

TEST_F(Grid, HitAreas)
{
  ASSERT_TRUE(t.wksAttachWindow(kDoc, kView));
  QApplication::processEvents();
  QPoint origin = view->mapToGlobal(QPoint(0, 0));
  struct Case {
    int x, y, area;
  } cases[] = {
      {100, 30, WKS_HIT_CELL},         {100, 5, WKS_HIT_COLUMN_HEADER}, {10, 30, WKS_HIT_ROW_HEADER},
      {10, 5, WKS_HIT_CORNER},         {632, 100, WKS_HIT_VSCROLL},     {100, 393, WKS_HIT_HSCROLL},
      {633, 394, WKS_HIT_SIZE_BOX},    {56 + 64, 5, WKS_HIT_COLUMN_EDGE}, {-5, -5, WKS_HIT_NOWHERE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.wksHitTest(kView, origin.x() + c.x, origin.y() + c.y), c.area) << c.x << "," << c.y;
}

// Scrolled to its active cell, a view shows it, however narrow or low the
// view is: it is never scrolled past.
TEST_F(Grid, ScrollingToTheActiveCellShowsItInAViewOfAnySize)
{
  ASSERT_TRUE(t.wksAttachWindow(kDoc, kView));
  for (QSize size : {QSize(640, 400), QSize(120, 60), QSize(70, 30)}) {
    view->setGeometry(QRect(QPoint(0, 0), size));
    QApplication::processEvents();
    ASSERT_TRUE(wksSetScrollPosition(kView, 0, 0));
    ASSERT_TRUE(t.wksSetActiveCell(kView, 40, 27));
    ASSERT_TRUE(t.wksScrollToActiveCell(kView));
    int top = -1, left = -1;
    ASSERT_TRUE(t.wksGetScrollPosition(kView, &top, &left));
    EXPECT_LE(top, 40) << size.width() << "x" << size.height();
    EXPECT_LE(left, 27) << size.width() << "x" << size.height();
    EXPECT_GT(top, 0) << size.width() << "x" << size.height();
    EXPECT_GT(left, 0) << size.width() << "x" << size.height();
  }
}

TEST_F(Grid, HiddenSheetWindowsHaveNoGrid)
{
  QWidget hidden;
  hidden.setProperty("lxwnd", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(kDoc)));
  double v = 1;
  ASSERT_TRUE(t.wksSetCell(kDoc, 0, 0, &v, WKS_NUMBER));
  EXPECT_EQ(hidden.focusProxy(), nullptr);
  EXPECT_EQ(t.wksHitTest(kDoc, 0, 0), WKS_HIT_NOWHERE);
}

TEST_F(Grid, ADestroyedWindowLeavesItsSheet)
{
  ASSERT_TRUE(t.wksAttachWindow(kDoc, kView));
  EXPECT_EQ(t.wksEnumSheetWindows(kDoc, nullptr, 0), 2);
  delete view;
  view = nullptr;
  EXPECT_EQ(t.wksEnumSheetWindows(kDoc, nullptr, 0), 1);
}

namespace {
// Counts the right and left button releases that reach a widget.
class ReleaseCounter : public QObject {
 public:
  int right = 0, left = 0;
  bool eventFilter(QObject*, QEvent* e) override
  {
    if (e->type() == QEvent::MouseButtonRelease)
      ++(static_cast<QMouseEvent*>(e)->button() == Qt::RightButton ? right : left);
    return false;
  }
};
}  // namespace

// A right button's release over the cells goes on to the window holding the
// grid (which opens its context menu there); a left button's stays the
// grid's. The in-cell editor keeps its own keys from the program's
// accelerators.
TEST_F(Grid, RightButtonReleasesReachTheViewAndTheEditorKeepsItsKeys)
{
  ASSERT_TRUE(t.wksAttachWindow(kDoc, kView));
  QApplication::processEvents();
  auto* grid = qobject_cast<QAbstractScrollArea*>(view->focusProxy());
  ASSERT_NE(grid, nullptr);
  ReleaseCounter counter;
  view->installEventFilter(&counter);
  QWidget* cells = grid->viewport();
  const QPointF at(120, 40);
  for (Qt::MouseButton b : {Qt::RightButton, Qt::LeftButton}) {
    QMouseEvent press(QEvent::MouseButtonPress, at, cells->mapToGlobal(at), b, b, Qt::NoModifier);
    QApplication::sendEvent(cells, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, cells->mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(cells, &release);
  }
  view->removeEventFilter(&counter);
  EXPECT_EQ(counter.right, 1);
  EXPECT_EQ(counter.left, 0);
  // a typed character opens the editor
  ASSERT_TRUE(TypeIntoWidget(grid, "7"));
  QLineEdit* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->property("lxOwnKeys").toBool());
  // Esc leaves the editor without an entry
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(editor, &escape);
  QApplication::processEvents();
  EXPECT_EQ(t.wksGetCellType(kDoc, 0, 0), WKS_EMPTY);
}
