// Mouse edits while the map view draws on its worker: the select tool drags
// the selection while a drawing runs, and undo and redo follow; the drawing
// stops, the move holds the model's write scope, and the picture drawn
// afterwards shows the squares where they ended. Run once under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "mapview/DrawThread.h"
#include "tools/SelectTool.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {
using tools_test::AddSquare;

class ToolsWhileDrawing : public tools_test::MapWindowTest {
 protected:
  void SetUp() override
  {
    MapWindowTest::SetUp();
    oldBackground = g_drawInBackground;
    g_drawInBackground = true;
    // a grid of small squares, enough for a drawing to take a while
    for (int i = 0; i < 2500; ++i) AddSquare(List(), 100 + (i % 50) * 150, 2600 + (i / 50) * 150, 100);
    moved = AddSquare(List(), 500, 500, 1500);  // on top, below the grid
    List()->DeselectAll(false, false);
  }
  void TearDown() override
  {
    WaitForDrawThreads();
    g_drawInBackground = oldBackground;
    MapWindowTest::TearDown();
  }
  // A full drawing of the view, started on the worker and not waited for.
  void StartDrawing()
  {
    view.InvalidateLogicalRect(nullptr);
    view.GetDrawThread()->StartIfInvalid(true);
  }
  COLORREF PixelAt(int x, int y)
  {
    const POINT p = Device(x, y);
    return view.GetDrawThread()->GetPixel(p.x, p.y);
  }
  bool oldBackground = false;
  DL_Area* moved = nullptr;
};

TEST_F(ToolsWhileDrawing, ADragDuringADrawingMovesTheSelectionAndThePictureFollows)
{
  lxtest::Click(&view, Device(1200, 1200));
  ASSERT_TRUE(moved->IsSelected());
  const RECT start = moved->m_bounds;
  int totalX = 0, totalY = 0, drawingsRunning = 0;
  for (int round = 0; round < 12; ++round) {
    const POINT from = Device(moved->m_bounds.left + 700, moved->m_bounds.top + 700);
    const POINT to{from.x + (round % 2 ? -6 : 8), from.y + (round % 3 ? 4 : -5)};
    lxtest::MouseMove(&view, from);
    lxtest::MousePress(&view, from);
    StartDrawing();
    lxtest::MouseMove(&view, POINT{from.x + 2, from.y + 2}, lxtest::kLeft);
    lxtest::MouseMove(&view, to, lxtest::kLeft);
    drawingsRunning += view.GetDrawThread()->IsRunning();
    lxtest::MouseRelease(&view, to);  // the move: while the worker draws
    const POINT a = Page(from), b = Page(to);
    totalX += b.x - a.x;
    totalY += b.y - a.y;
    ASSERT_EQ(moved->m_bounds.left, start.left + totalX) << "round " << round;
    ASSERT_EQ(moved->m_bounds.top, start.top + totalY) << "round " << round;
    if (round % 4 == 3) {
      // undo and redo while a drawing runs, each under the write scope
      StartDrawing();
      ASSERT_TRUE(UndoLastTransaction());
      StartDrawing();
      ASSERT_TRUE(RedoLastTransaction());
      ASSERT_EQ(moved->m_bounds.left, start.left + totalX);
    }
  }
  EXPECT_GT(drawingsRunning, 0) << "no drag met a running drawing";
  // the last picture, drawn on the worker to the end, shows the square in
  // its new place and not in its old one
  view.InvalidateLogicalRect(nullptr);
  view.RedrawNow();
  WaitForDrawThreads();
  ASSERT_NE(totalX, 0);
  const RECT& now = moved->m_bounds;
  EXPECT_EQ(PixelAt((now.left + now.right) / 2, (now.top + now.bottom) / 2), RGB(200, 180, 90));
  const int oldX = start.left + 50, oldY = start.top + 50;
  if (oldX < now.left || oldY < now.top) {
    EXPECT_EQ(PixelAt(oldX, oldY), RGB(255, 255, 255));
  }
}

}  // namespace
