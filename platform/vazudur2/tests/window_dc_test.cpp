// Device contexts on windows: painting through WM_PAINT into the window's
// picture, off screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "afx/afx.h"
#include "afx/Wnd.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"
#include "bitmap_fixture.h"

namespace {

// A window that paints a scene of its own choosing and logs its messages.
class CPaintWnd : public CWnd {
 public:
  std::vector<std::string> log;
  std::vector<RECT> painted;
  void (*scene)(CGDC&) = nullptr;
  COLORREF fill = kRed;
  LRESULT eraseAnswer = 0;

  LRESULT OnPaintMsg(WPARAM, LPARAM) {
    log.push_back("paint");
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    painted.push_back(ps.rcPaint);
    CGDC g;
    g.SetHGDC(g_imaFnTab.CreateWindowDevice(hdc));
    if (scene) {
      scene(g);
    } else {
      // Everything red: only the update region may change.
      g.SetFillStyle(IMA_FS_SOLID);
      g.SetFillColor(fill);
      g.SetLineStyle(IMA_LS_NULL);
      g.Rectangle(-10, -10, 1000, 1000);
    }
    g_imaFnTab.DeleteDevice(g.DetachHGDC());
    EndPaint(m_hWnd, &ps);
    return 0;
  }
  LRESULT OnEraseMsg(WPARAM wParam, LPARAM) {
    log.push_back("erase");
    EXPECT_EQ(WindowFromDC(reinterpret_cast<HDC>(wParam)), m_hWnd);
    return eraseAnswer;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPaintWnd, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_MESSAGE(WM_ERASEBKGND, OnEraseMsg)
END_MESSAGE_MAP()

struct Window {
  Window(int w, int h) {
    AfxEnsureWindowSystem();
    EXPECT_TRUE(wnd.Create(nullptr, "paint", WS_OVERLAPPEDWINDOW, CRect(0, 0, w, h), nullptr, 0));
    EXPECT_TRUE(EnableWindowPainting(wnd.m_hWnd));
  }
  ~Window() { wnd.DestroyWindow(); }
  COLORREF At(int x, int y) {
    HDC dc = GetDC(wnd.m_hWnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(wnd.m_hWnd, dc);
    return c;
  }
  CPaintWnd wnd;
};

TEST(WindowDC, ThePaintedWindowShowsTheSamePictureAsABitmap) {
  const int W = 320, H = 300;
  Window win(W, H);
  win.wnd.scene = Scene;
  ASSERT_TRUE(InvalidateRect(win.wnd.m_hWnd, nullptr, TRUE));
  ASSERT_TRUE(UpdateWindow(win.wnd.m_hWnd));
  ASSERT_EQ(win.wnd.painted.size(), 1u);
  EXPECT_EQ(win.wnd.painted[0].right, W);
  EXPECT_EQ(win.wnd.painted[0].bottom, H);

  // The same calls on a bitmap, and the window copied beside it
  Bitmap bitmap(W, H), copy(W, H);
  Scene(bitmap.gdc);
  HDC wdc = GetDC(win.wnd.m_hWnd);
  ASSERT_NE(wdc, nullptr);
  EXPECT_EQ(GetDeviceCaps(wdc, HORZRES), W);
  ASSERT_TRUE(BitBlt(copy.dc(), 0, 0, W, H, wdc, 0, 0, SRCCOPY));
  ReleaseDC(win.wnd.m_hWnd, wdc);
  int differ = 0, inked = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      differ += bitmap.At(x, y) != copy.At(x, y);
      inked += copy.At(x, y) != kWhite;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(inked, W * H / 4);
  EXPECT_EQ(copy.At(250, 180), kRed);           // the ellipse
  EXPECT_EQ(copy.At(110, 180), kWhite);         // the lake
  EXPECT_EQ(copy.At(60, 145), RGB(0, 160, 0));  // the island
}

TEST(WindowDC, PaintingIsLimitedToTheUpdateRegion) {
  Window win(100, 80);
  UpdateWindow(win.wnd.m_hWnd);  // the first painting covers everything
  ASSERT_EQ(win.wnd.painted.size(), 1u);
  EXPECT_EQ(win.At(5, 5), kRed);
  win.wnd.fill = kBlue;
  RECT r{10, 20, 30, 50};
  InvalidateRect(win.wnd.m_hWnd, &r, FALSE);
  RECT u{};
  ASSERT_TRUE(GetUpdateRect(win.wnd.m_hWnd, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.bottom, 50);
  UpdateWindow(win.wnd.m_hWnd);
  ASSERT_EQ(win.wnd.painted.size(), 2u);
  EXPECT_EQ(win.wnd.painted[1].left, 10);
  EXPECT_EQ(win.wnd.painted[1].top, 20);
  EXPECT_EQ(win.wnd.painted[1].right, 30);
  EXPECT_EQ(win.wnd.painted[1].bottom, 50);
  EXPECT_EQ(win.At(10, 20), kBlue);
  EXPECT_EQ(win.At(29, 49), kBlue);
  EXPECT_EQ(win.At(30, 49), kRed);
  EXPECT_EQ(win.At(9, 20), kRed);
  EXPECT_EQ(win.At(29, 50), kRed);
  // Nothing left to paint: no message
  EXPECT_FALSE(GetUpdateRect(win.wnd.m_hWnd, &u, FALSE));
  UpdateWindow(win.wnd.m_hWnd);
  EXPECT_EQ(win.wnd.painted.size(), 2u);
  // A validated rectangle is not painted
  InvalidateRect(win.wnd.m_hWnd, &r, FALSE);
  ValidateRect(win.wnd.m_hWnd, nullptr);
  UpdateWindow(win.wnd.m_hWnd);
  EXPECT_EQ(win.wnd.painted.size(), 2u);
}

TEST(WindowDC, EraseGoesFirstAndUnansweredErasesWhite) {
  Window win(60, 60);
  UpdateWindow(win.wnd.m_hWnd);
  win.wnd.log.clear();
  // BeginPaint asks for the erase; a window that answers 0 gets its region
  // erased white before it draws.
  win.wnd.scene = [](CGDC&) {};
  InvalidateRect(win.wnd.m_hWnd, nullptr, TRUE);
  UpdateWindow(win.wnd.m_hWnd);
  ASSERT_EQ(win.wnd.log.size(), 2u);
  EXPECT_EQ(win.wnd.log[0], "paint");
  EXPECT_EQ(win.wnd.log[1], "erase");
  EXPECT_EQ(win.At(30, 30), kWhite);
  // One that erases itself (answers non-zero) keeps what it drew; no erase
  // is asked without the flag.
  win.wnd.scene = nullptr;
  UpdateWindow(win.wnd.m_hWnd);
  InvalidateRect(win.wnd.m_hWnd, nullptr, TRUE);
  win.wnd.scene = [](CGDC&) {};
  win.wnd.eraseAnswer = 1;
  win.wnd.log.clear();
  UpdateWindow(win.wnd.m_hWnd);
  EXPECT_EQ(win.wnd.log.size(), 2u);
  EXPECT_EQ(win.At(30, 30), kWhite);  // erased by the first invalidation
  win.wnd.scene = nullptr;
  InvalidateRect(win.wnd.m_hWnd, nullptr, FALSE);
  win.wnd.log.clear();
  UpdateWindow(win.wnd.m_hWnd);
  ASSERT_EQ(win.wnd.log.size(), 1u);
  EXPECT_EQ(win.wnd.log[0], "paint");
  EXPECT_EQ(win.At(30, 30), kRed);
}

TEST(WindowDC, FeedbackDrawnTwiceThroughGetDCVanishes) {
  Window win(80, 80);
  UpdateWindow(win.wnd.m_hWnd);
  size_t paints = win.wnd.painted.size();
  HDC dc = GetDC(win.wnd.m_hWnd);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
  CGDC g;
  g.SetHGDC(g_imaFnTab.CreateWindowDevice(dc));
  g.SetLineColor(RGB(255, 255, 0));
  g.SetLineWidth(0);
  g.SetFillStyle(IMA_FS_NONE);
  g.Rectangle(10, 10, 50, 50);
  // Red exclusive-or yellow is green: the outline shows on the picture
  EXPECT_EQ(GetPixel(dc, 10, 30), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 30, 30), kRed);
  EXPECT_EQ(g.GetPixel(10, 30), RGB(0, 255, 0));  // through the context too
  g.Rectangle(10, 10, 50, 50);
  EXPECT_EQ(GetPixel(dc, 10, 30), kRed);
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  // Inverting blocks, twice, restore the pixels too
  ASSERT_TRUE(PatBlt(dc, 0, 0, 20, 20, DSTINVERT));
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 255, 255));
  ASSERT_TRUE(PatBlt(dc, 0, 0, 20, 20, DSTINVERT));
  EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
  EXPECT_EQ(ReleaseDC(win.wnd.m_hWnd, dc), 1);
  // Drawing on the window asks for no painting
  UpdateWindow(win.wnd.m_hWnd);
  EXPECT_EQ(win.wnd.painted.size(), paints);
  EXPECT_EQ(win.At(30, 30), kRed);
}

TEST(WindowDC, PicturesAreCopiedUprightBothWays) {
  Window win(40, 30);
  UpdateWindow(win.wnd.m_hWnd);
  Bitmap pic(40, 30);
  PatBlt(pic.dc(), 0, 0, 40, 5, PATCOPY, kBlue);  // a blue band at the top
  HDC dc = GetDC(win.wnd.m_hWnd);
  ASSERT_TRUE(BitBlt(dc, 0, 0, 40, 30, pic.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dc, 3, 2), kBlue);
  EXPECT_EQ(GetPixel(dc, 3, 10), kWhite);
  // A part of the picture to another place
  ASSERT_TRUE(BitBlt(dc, 20, 20, 10, 10, pic.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dc, 25, 22), kBlue);
  EXPECT_EQ(GetPixel(dc, 25, 27), kWhite);
  EXPECT_EQ(GetPixel(pic.dc(), 3, 2), kBlue);
  EXPECT_EQ(GetPixel(pic.dc(), 3, 10), kWhite);
  EXPECT_EQ(GetPixel(dc, 40, 0), CLR_INVALID);
  EXPECT_FALSE(BitBlt(dc, 0, 0, 10, 10, pic.dc(), 0, 0, 0x12345678u));
  ReleaseDC(win.wnd.m_hWnd, dc);
}

TEST(WindowDC, ContextsOutliveTheirWindowHarmlessly) {
  HDC dc = nullptr;
  HWND hwnd = nullptr;
  {
    Window win(30, 30);
    hwnd = win.wnd.m_hWnd;
    dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
  }
  // The window is gone: drawing goes nowhere and nothing is read
  CGDC g;
  g.SetHGDC(g_imaFnTab.CreateWindowDevice(dc));
  SolidFill(g, kRed);
  EXPECT_TRUE(g.Rectangle(0, 0, 10, 10));
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  EXPECT_EQ(GetDC(hwnd), nullptr);
  EXPECT_FALSE(InvalidateRect(hwnd, nullptr, TRUE));
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 0);  // released once only
  PAINTSTRUCT ps;
  EXPECT_EQ(BeginPaint(nullptr, &ps), nullptr);
}

TEST(WindowDC, ResizingPaintsOnlyWhatItUncovers) {
  Window win(50, 40);
  UpdateWindow(win.wnd.m_hWnd);
  win.wnd.MoveWindow(0, 0, 70, 40);
  win.wnd.fill = kBlue;
  UpdateWindow(win.wnd.m_hWnd);
  ASSERT_EQ(win.wnd.painted.size(), 2u);
  EXPECT_EQ(win.wnd.painted[1].left, 50);
  EXPECT_EQ(win.wnd.painted[1].right, 70);
  EXPECT_EQ(win.At(10, 10), kRed);
  EXPECT_EQ(win.At(60, 10), kBlue);
}

}  // namespace

namespace {

TEST(WindowDC, AShownWindowPaintsWhenTheWindowSystemAsks) {
  Window win(60, 40);
  win.wnd.ShowWindow(SW_SHOW);
  win.wnd.UpdateWindow();  // the window system's own repaint
  AfxPumpMessages();
  ASSERT_GE(win.wnd.painted.size(), 1u);
  EXPECT_EQ(win.At(30, 20), kRed);
  size_t paints = win.wnd.painted.size();
  // Showing what GetDC drew asks the window to draw nothing anew
  HDC dc = GetDC(win.wnd.m_hWnd);
  PatBlt(dc, 0, 0, 10, 10, PATCOPY, kBlue);
  ReleaseDC(win.wnd.m_hWnd, dc);
  AfxPumpMessages();
  EXPECT_EQ(win.wnd.painted.size(), paints);
  EXPECT_EQ(win.At(5, 5), kBlue);
  // A repaint of the window itself is drawn anew
  win.wnd.Invalidate();
  AfxPumpMessages();
  EXPECT_GT(win.wnd.painted.size(), paints);
  EXPECT_EQ(win.At(5, 5), kRed);
}

}  // namespace

namespace {

TEST(WindowDC, ScrollingMovesThePictureAndPaintsWhatItUncovers) {
  Window win(60, 40);
  UpdateWindow(win.wnd.m_hWnd);  // red all over
  HDC dc = GetDC(win.wnd.m_hWnd);
  PatBlt(dc, 0, 0, 10, 10, PATCOPY, kBlue);  // a blue corner
  ReleaseDC(win.wnd.m_hWnd, dc);
  ASSERT_TRUE(ScrollWindow(win.wnd.m_hWnd, 20, 5, nullptr, nullptr));
  RECT u{};
  ASSERT_TRUE(GetUpdateRect(win.wnd.m_hWnd, &u, FALSE));
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.top, 0);
  EXPECT_EQ(u.right, 60);  // the strip on top and the one on the left
  EXPECT_EQ(u.bottom, 40);
  EXPECT_EQ(win.At(25, 10), kBlue);  // moved with the picture
  EXPECT_EQ(win.At(5, 5), kBlue);    // not yet drawn again
  win.wnd.fill = RGB(0, 255, 0);
  size_t paints = win.wnd.painted.size();
  UpdateWindow(win.wnd.m_hWnd);
  EXPECT_EQ(win.wnd.painted.size(), paints + 1);
  EXPECT_EQ(win.At(5, 20), RGB(0, 255, 0));   // uncovered on the left
  EXPECT_EQ(win.At(40, 2), RGB(0, 255, 0));   // uncovered on top
  EXPECT_EQ(win.At(25, 10), kBlue);           // kept
  EXPECT_EQ(win.At(50, 30), kRed);            // kept
}

}  // namespace
