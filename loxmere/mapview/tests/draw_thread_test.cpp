/*
 * Exercises CDrawThread with a recording window and a scripted draw callback, and checks
 * invalidations, pixels and the pending region. Most tests draw synchronously: they resize, draw
 * with StartIfInvalid(false) and then inspect the results. The fixture replaces the tick source
 * with a settable clock, so the timing of partial pictures does not depend on real time. The
 * asynchronous tests create the worker thread before they start a drawing. A last test covers the
 * region arithmetic on its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "afx/Exceptions.h"
#include "mapview/DrawThread.h"
#include "core/Messages.h"
#include "mapview/tests/TestSupport.h"
#include "view/DrawingContexts.h"

namespace {
// A window that records what the drawing object asks of it and keeps a
// screen image of its own, filled by the partial pictures.
class TestWindow : public CDrawWindow {
 public:
  struct Inval {
    RECT r;
    bool erase;
  };
  // Requests are kept in order of arrival, so tests can compare them by index.
  void InvalidateDeviceRect(const RECT& r, bool erase) override { invals.push_back({r, erase}); }
  void ShowPartialPicture(CDrawThread* thread, const CDrawRegion& region) override
  {
    ++partials;
    // Paints from inside a running drawing, so Paint must work while the callback has not yet
    // returned. Without a screen the call is merely counted.
    if (screen) thread->Paint(static_cast<HDC>(screen->GetAssociatedDC()), &region);
  }
  std::vector<Inval> invals;
  int partials = 0;
  CDibGDC* screen = nullptr;
};

bool SameRect(const RECT& a, const RECT& b)
{
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// What a draw callback sees and does.
struct DrawProbe {
  // Must be set before cancelInside is used, since the callback cancels through it.
  CDrawThread* thread = nullptr;
  int calls = 0;
  IMARECT clip{0, 0, 0, 0};
  bool hadClip = false;
  COLORREF fill = RGB(255, 0, 0);
  RECT fillRect{0, 0, 0, 0};  // device pixels; empty: draw nothing
  bool cancelInside = false;
  bool stopSeen = false;
  std::vector<DWORD> ticks;  // progress calls at these clock values
};

// Global because the tick source is a plain function without arguments. Tests and the draw
// callback set it to move the clock.
DWORD g_now = 0;
DWORD TestTicks() { return g_now; }

// Records the clip, fills, then reports progress. The fill comes before the progress calls so that
// a partial picture taken during one of them already contains it.
void ProbeDraw(CProgressGDC* dc, void* arg)
{
  auto* p = static_cast<DrawProbe*>(arg);
  ++p->calls;
  p->hadClip = dc->GetClipBox(&p->clip);
  if (p->fillRect.right > p->fillRect.left) {
    dc->SetLineStyle(IMA_LS_NULL);
    dc->SetFillStyle(IMA_FS_SOLID);
    dc->SetFillColor(p->fill);
    dc->Rectangle(p->fillRect.left, p->fillRect.top, p->fillRect.right, p->fillRect.bottom);
  }
  for (DWORD t : p->ticks) {
    g_now = t;
    // Once a stop has been seen in this loop it stays recorded, even if a later call answers
    // false.
    if (dc->CallProgress()) p->stopSeen = true;
  }
  if (p->cancelInside) {
    // Cancelling from within the callback makes the outcome fixed: the very next progress call
    // shows whether the stop is noticed, with no second thread involved.
    p->thread->Cancel();
    p->stopSeen = dc->CallProgress();
  }
}

class DrawThreadTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    g_now = 1000;
    oldTicks = SetDrawTickSource(TestTicks);
  }
  // Puts the former tick source back, so the fake clock does not leak into other tests.
  void TearDown() override { SetDrawTickSource(oldTicks); }
  DrawTickSource oldTicks = nullptr;
  // Window and probe are fixture members and so outlive the CDrawThread that a test body creates
  // with pointers to them.
  TestWindow window;
  DrawProbe probe;
};

TEST_F(DrawThreadTest, FirstResizeInvalidatesEverythingAndADrawingConsumesIt)
{
  CDrawThread t(&window, ProbeDraw, &probe, true);
  probe.thread = &t;
  t.Resize(100, 50);
  ASSERT_EQ(window.invals.size(), 1u);
  EXPECT_TRUE(SameRect(window.invals[0].r, RECT{0, 0, 100, 50}));
  EXPECT_TRUE(window.invals[0].erase);
  probe.fillRect = RECT{10, 10, 40, 30};
  t.StartIfInvalid(false);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_FALSE(t.HasInvalidRegion());
  // Repainted from the picture: invalidated without erasing.
  ASSERT_EQ(window.invals.size(), 2u);
  // The two flags tell the requests apart: the resize asked for erasing, while the finished
  // drawing asks for a repaint without it.
  EXPECT_FALSE(window.invals[1].erase);
  EXPECT_EQ(t.GetPixel(20, 20), RGB(255, 0, 0));
  EXPECT_EQ(t.GetPixel(5, 5), RGB(255, 255, 255));
  // Nothing invalid: no drawing.
  t.StartIfInvalid(false);
  EXPECT_EQ(probe.calls, 1);
}

// Starts each case from a fully drawn 100 x 50 picture. When both sides grow, the right strip is
// expected first, at full new height, then the bottom strip at full new width; they overlap in the
// corner.
TEST_F(DrawThreadTest, ResizeInvalidatesOnlyTheGrownStrips)
{
  struct Case {
    int w, h;
    std::vector<RECT> strips;
  };
  const Case cases[] = {
      {100, 50, {}},                                      // same size
      {100, 80, {RECT{0, 50, 100, 80}}},                  // taller: the bottom strip
      {130, 50, {RECT{100, 0, 130, 50}}},                 // wider: the right strip
      {120, 70, {RECT{100, 0, 120, 70}, RECT{0, 50, 120, 70}}},
      {60, 40, {}},                                       // smaller: nothing
  };
  for (const Case& c : cases) {
    TestWindow w;
    DrawProbe p;
    CDrawThread t(&w, ProbeDraw, &p, true);
    t.Resize(100, 50);
    t.StartIfInvalid(false);
    // Drops the requests of the first resize and the drawing, leaving just those of the second
    // resize to compare.
    w.invals.clear();
    t.Resize(c.w, c.h);
    ASSERT_EQ(w.invals.size(), c.strips.size()) << c.w << "x" << c.h;
    for (size_t i = 0; i < c.strips.size(); ++i) {
      EXPECT_TRUE(SameRect(w.invals[i].r, c.strips[i])) << c.w << "x" << c.h << " strip " << i;
      EXPECT_TRUE(w.invals[i].erase);
    }
    EXPECT_EQ(t.GetWidth(), c.w);
  }
}

TEST_F(DrawThreadTest, ResizeKeepsThePictureAndFillsTheNewPart)
{
  CDrawThread t(&window, ProbeDraw, &probe, true);
  t.Resize(50, 50);
  probe.fillRect = RECT{0, 0, 50, 50};
  t.StartIfInvalid(false);
  t.Resize(80, 50);
  EXPECT_EQ(t.GetPixel(25, 25), RGB(255, 0, 0));
  // No drawing has run since the resize, so the white comes from the resize itself.
  EXPECT_EQ(t.GetPixel(70, 25), RGB(255, 255, 255));
  t.Resize(0, 50);  // ignored
  EXPECT_EQ(t.GetWidth(), 80);
}

// Negative offsets move the picture left or up and uncover the right or bottom edge. With dx = -10
// the pixel at x = 30 lands on 20 and columns 90 to 99 are uncovered.
TEST_F(DrawThreadTest, ScrollShiftsThePictureAndInvalidatesTheUncoveredStrip)
{
  struct Case {
    int dx, dy;
    RECT strip;
    POINT movedTo;  // where the red pixel at (30, 20) lands
  };
  const Case cases[] = {
      {-10, 0, RECT{90, 0, 100, 60}, {20, 20}},
      {10, 0, RECT{0, 0, 10, 60}, {40, 20}},
      {0, -7, RECT{0, 53, 100, 60}, {30, 13}},
      {0, 5, RECT{0, 0, 100, 5}, {30, 25}},
  };
  for (const Case& c : cases) {
    TestWindow w;
    DrawProbe p;
    CDrawThread t(&w, ProbeDraw, &p, true);
    t.Resize(100, 60);
    // A square of 3 x 3 pixels around (30, 20), small enough that a wrong offset misses it.
    p.fillRect = RECT{29, 19, 32, 22};
    t.StartIfInvalid(false);
    w.invals.clear();
    t.Scroll(c.dx, c.dy);
    ASSERT_EQ(w.invals.size(), 1u) << c.dx << "," << c.dy;
    EXPECT_TRUE(SameRect(w.invals[0].r, c.strip)) << c.dx << "," << c.dy;
    EXPECT_EQ(t.GetPixel(c.movedTo.x, c.movedTo.y), RGB(255, 0, 0)) << c.dx << "," << c.dy;
  }
}

TEST_F(DrawThreadTest, ScrollMovesAPendingRegionWithThePicture)
{
  CDrawThread t(&window, ProbeDraw, &probe, true);
  t.Resize(100, 60);
  t.StartIfInvalid(false);
  t.Invalidate(RECT{40, 10, 50, 20});
  t.Scroll(-5, 3);
  CDrawRegion r = t.GetInvalidRegion();
  // The rectangle now spans 35..45 by 13..23. The second point lies in the old place but outside
  // the new one, and outside the strips that the scroll uncovered.
  EXPECT_TRUE(r.Contains(36, 14));   // moved by (-5, 3)
  EXPECT_FALSE(r.Contains(47, 11));  // no longer where it was
  t.Scroll(0, 0);                    // nothing
}

TEST_F(DrawThreadTest, DrawingIsClippedToTheRegionAndErasesOnlyIt)
{
  CDrawThread t(&window, ProbeDraw, &probe, true);
  t.Resize(100, 60);
  probe.fillRect = RECT{0, 0, 100, 60};
  probe.fill = RGB(0, 0, 255);
  t.StartIfInvalid(false);
  ASSERT_EQ(t.GetPixel(80, 50), RGB(0, 0, 255));
  // A region of two rectangles; the callback fills everything red but only
  // the region changes.
  t.Invalidate(RECT{10, 10, 20, 20});
  t.Invalidate(RECT{60, 30, 70, 40});
  probe.fill = RGB(255, 0, 0);
  t.StartIfInvalid(false);
  EXPECT_EQ(t.GetPixel(15, 15), RGB(255, 0, 0));
  EXPECT_EQ(t.GetPixel(65, 35), RGB(255, 0, 0));
  // This point lies inside the bounding box of the two rectangles but in neither of them, so it
  // shows that drawing is clipped to the region and not just to its box.
  EXPECT_EQ(t.GetPixel(40, 25), RGB(0, 0, 255));
  EXPECT_TRUE(probe.hadClip);
  // The clip box reported to the callback encloses both rectangles: left from the first, bottom
  // from the second.
  EXPECT_NEAR(probe.clip.left, 10, 1e-9);
  EXPECT_NEAR(probe.clip.bottom, 40, 1e-9);
  // With nothing drawn, the region is erased to the window colour.
  t.Invalidate(RECT{0, 0, 5, 5});
  // An empty rectangle makes the callback draw nothing, so only the erasing shows.
  probe.fillRect = RECT{0, 0, 0, 0};
  t.StartIfInvalid(false);
  EXPECT_EQ(t.GetPixel(2, 2), RGB(255, 255, 255));
  EXPECT_EQ(t.GetPixel(7, 7), RGB(0, 0, 255));
}

TEST_F(DrawThreadTest, CancelledDrawingKeepsItsRegion)
{
  CDrawThread t(&window, ProbeDraw, &probe, true);
  probe.thread = &t;
  t.Resize(100, 60);
  probe.cancelInside = true;
  // The resize has already asked for a repaint; clearing here lets the later check concern the
  // cancelled drawing alone.
  window.invals.clear();
  t.StartIfInvalid(false);
  EXPECT_TRUE(probe.stopSeen);
  EXPECT_TRUE(t.HasInvalidRegion());
  EXPECT_EQ(t.GetInvalidRegion().Area(), 100 * 60);
  // The cancelled drawing did not invalidate the window.
  EXPECT_TRUE(window.invals.empty());
  // The next start redraws all of it.
  probe.cancelInside = false;
  t.StartIfInvalid(false);
  EXPECT_EQ(probe.calls, 2);
  // The clip again reaches the far corner, so the second drawing covers the whole picture and not
  // a remainder.
  EXPECT_NEAR(probe.clip.right, 100, 1e-9);
  EXPECT_NEAR(probe.clip.bottom, 60, 1e-9);
  EXPECT_FALSE(t.HasInvalidRegion());
}

TEST_F(DrawThreadTest, WithoutProgressiveDrawingCancelDoesNotStop)
{
  CDrawThread t(&window, ProbeDraw, &probe, false);
  probe.thread = &t;
  t.Resize(40, 40);
  probe.cancelInside = true;
  t.StartIfInvalid(false);
  // The cancel came from inside the callback as before, yet with the last constructor argument
  // false the progress call does not report a stop.
  EXPECT_FALSE(probe.stopSeen);
}

TEST_F(DrawThreadTest, PartialPicturesAtMostEvery300Milliseconds)
{
  CDibGDC screen(100, 60, 32);
  screen.FillDib(RGB(0, 0, 0));
  window.screen = &screen;
  CDrawThread t(&window, ProbeDraw, &probe, true);
  t.Resize(100, 60);
  probe.fillRect = RECT{0, 0, 100, 60};
  probe.fill = RGB(0, 255, 0);
  // The drawing starts at 1000: copies at 1300 and 1600, none in between.
  probe.ticks = {1100, 1299, 1300, 1450, 1599, 1600, 1700};
  g_now = 1000;
  t.StartIfInvalid(false);
  EXPECT_EQ(window.partials, 2);
  EXPECT_FALSE(probe.stopSeen);
  // The partial picture reached the window's image.
  EXPECT_EQ(screen.GetDibPixel(50, 30), RGB(0, 255, 0));
}

TEST_F(DrawThreadTest, PaintCopiesOnlyTheClip)
{
  CDrawThread t(&window, ProbeDraw, &probe, true);
  t.Resize(60, 40);
  probe.fillRect = RECT{0, 0, 60, 40};
  t.StartIfInvalid(false);
  CDibGDC target(60, 40, 32);  // bottom-up rows
  target.FillDib(RGB(0, 0, 0));
  CDrawRegion clip(RECT{5, 6, 15, 16});
  t.Paint(static_cast<HDC>(target.GetAssociatedDC()), &clip);
  EXPECT_EQ(target.GetDibPixel(10, 10), RGB(255, 0, 0));
  // The clip's left and top edges are included and its right edge is not, hence red at (5, 6) and
  // black at (15, 10). In a picture of 40 rows a vertical flip would move the clip to rows 24..34
  // and fail here.
  EXPECT_EQ(target.GetDibPixel(5, 6), RGB(255, 0, 0));
  EXPECT_EQ(target.GetDibPixel(15, 10), RGB(0, 0, 0));
  EXPECT_EQ(target.GetDibPixel(30, 30), RGB(0, 0, 0));
  t.Paint(static_cast<HDC>(target.GetAssociatedDC()), nullptr);
  EXPECT_EQ(target.GetDibPixel(30, 30), RGB(255, 0, 0));
}

// Throws before drawing anything, so the picture keeps just the erased background.
void Throwing(CProgressGDC*, void*) { AfxThrowUserException(); }

TEST_F(DrawThreadTest, ExceptionsLeaveTheLockAndConsumeTheRegion)
{
  CDrawThread t(&window, Throwing, nullptr, true);
  t.Resize(20, 20);
  t.StartIfInvalid(false);
  // A failed drawing consumes its region, unlike a cancelled one, so a later StartIfInvalid does
  // not run the failing callback again.
  EXPECT_FALSE(t.HasInvalidRegion());
  // The lock is free: painting works.
  CDibGDC target(20, 20, 32);
  t.Paint(static_cast<HDC>(target.GetAssociatedDC()), nullptr);
  EXPECT_EQ(target.GetDibPixel(3, 3), RGB(255, 255, 255));
}

TEST_F(DrawThreadTest, AsynchronousDrawingCountsBusyAndSignalsDone)
{
  CDrawThread t(&window, ProbeDraw, &probe, true);
  t.CreateThread();
  t.Resize(50, 50);
  probe.fillRect = RECT{0, 0, 50, 50};
  EXPECT_EQ(g_drawThreadsBusy.load(), 0);
  // Returns after the worker has finished, so the probe can then be read without further locking.
  t.StartAndWait(true);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_FALSE(t.HasInvalidRegion());
  EXPECT_FALSE(t.IsRunning());
  WaitForDrawThreads();  // returns: nothing runs
  EXPECT_EQ(g_drawThreadsBusy.load(), 0);
  EXPECT_EQ(t.GetPixel(25, 25), RGB(255, 0, 0));
}

// Atomic because the worker increments it while the test thread polls it.
std::atomic<int> g_asyncProgress{0};
// Runs until its drawing is cancelled (at most a few seconds).
void SlowDraw(CProgressGDC* dc, void*)
{
  // The time limit ends the drawing even if cancelling fails, so the test then fails instead of
  // hanging. It is longer than the four seconds the test waits for progress.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    ++g_asyncProgress;
    if (dc->CallProgress()) return;
    std::this_thread::yield();
  }
}

TEST_F(DrawThreadTest, InvalidateCancelsARunningAsynchronousDrawing)
{
  CDrawThread t(&window, SlowDraw, nullptr, true);
  t.CreateThread();
  t.Resize(30, 30);
  // Must be reset before the start; afterwards it could wipe out counts from the worker.
  g_asyncProgress = 0;
  t.Start(true);
  // The worker takes the start when it gets to it: wait until the drawing
  // is well under way (not merely until IsRunning, which is still false
  // before the worker has picked the start up).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (g_asyncProgress < 10 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_GE(g_asyncProgress.load(), 10) << "the drawing never started";
  EXPECT_TRUE(t.IsRunning());
  t.Invalidate(RECT{0, 0, 5, 5});  // cancels and waits
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(g_drawThreadsBusy.load(), 0);
  // The cancelled drawing kept the whole picture's region.
  EXPECT_EQ(t.GetInvalidRegion().Area(), 30 * 30);
}

// The area would count overlaps twice if rectangles were merely collected. Two squares of 100
// share 5 x 5, giving 175, and adding the first again changes nothing.
TEST(DrawRegion, UnionKeepsRectanglesDisjoint)
{
  CDrawRegion r;
  r.Union(RECT{0, 0, 10, 10});
  r.Union(RECT{5, 5, 15, 15});
  r.Union(RECT{0, 0, 10, 10});
  EXPECT_EQ(r.Area(), 100 + 100 - 25);
  RECT b = r.GetBox();
  EXPECT_TRUE(SameRect(b, RECT{0, 0, 15, 15}));
  r.Union(RECT{3, 3, 3, 9});  // empty
  EXPECT_EQ(r.Area(), 175);
  r.Intersect(RECT{0, 0, 10, 10});
  // The first square was fully covered, so cutting the region to it leaves its full 100, including
  // the part shared with the second.
  EXPECT_EQ(r.Area(), 100);
}
}  // namespace
