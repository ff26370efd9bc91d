/*
 * Draws the tools' temporary marks by inverting pixels and builds the tool cursors in memory. The
 * rectangle functions invert a whole outline at once, so a second identical call erases it, while
 * CPixelInverter remembers what it has touched. For the cursors, Draw paints a 32 x 32 image and
 * sets its hot spot. RegisterToolCursors passes these images to the framework once, and
 * LoadToolCursor makes sure that has happened before it loads a handle.
 */
#include "tools/ToolFeedback.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "afx/Input.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"

void DrawXorRectangle(HDC hdc, const RECT& in)
{
  if (!hdc) return;
  RECT r{std::min(in.left, in.right), std::min(in.top, in.bottom), std::max(in.left, in.right),
         std::max(in.top, in.bottom)};
  // Both corners belong to the outline, hence the + 1: left 10 and right 14 make a width of 5.
  const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
  PatBlt(hdc, r.left, r.top, w, 1, DSTINVERT);
  // Inverting a pixel twice would restore it. A rectangle one pixel high therefore gets only its
  // top row, and the side columns leave out the corner rows.
  if (h > 1) PatBlt(hdc, r.left, r.bottom, w, 1, DSTINVERT);
  if (h > 2) {
    PatBlt(hdc, r.left, r.top + 1, 1, h - 2, DSTINVERT);
    if (w > 1) PatBlt(hdc, r.right, r.top + 1, 1, h - 2, DSTINVERT);
  }
}

void DrawXorRectangleOn(HWND hwnd, const RECT& r)
{
  if (!hwnd) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  DrawXorRectangle(dc, r);
  ReleaseDC(hwnd, dc);
}

void DrawFocusRect(HDC hdc, const RECT* in)
{
  if (!hdc || !in) return;
  // Unlike in DrawXorRectangle, right and bottom lie just outside the outline here, hence the - 1.
  RECT r{std::min(in->left, in->right), std::min(in->top, in->bottom), std::max(in->left, in->right) - 1,
         std::max(in->top, in->bottom) - 1};
  // every second pixel of the outline
  for (int x = r.left; x <= r.right; x += 2) {
    PatBlt(hdc, x, r.top, 1, 1, DSTINVERT);
    if (r.bottom != r.top) PatBlt(hdc, x, r.bottom, 1, 1, DSTINVERT);
  }
  // The sides carry the pattern on from the top corners and stop before the bottom row, which the
  // loop above has already done.
  for (int y = r.top + 2; y < r.bottom; y += 2) {
    PatBlt(hdc, r.left, y, 1, 1, DSTINVERT);
    if (r.right != r.left) PatBlt(hdc, r.right, y, 1, 1, DSTINVERT);
  }
}

// Bresenham's line with one error term for both axes; dy is kept negative. From (0, 0) to (4, 2)
// err starts at 4 - 2 = 2 and the pixels are (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2), both ends
// included.
void CPixelInverter::Line(POINT a, POINT b)
{
    int x0 = a.x, y0 = a.y;
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    // The bound limits a line to 20000 steps, however far away its end is.
    for (int guard = 0; guard < 20000; ++guard) {
      Pixel(x0, y0);
      if (x0 == b.x && y0 == b.y) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
}

void CPixelInverter::Pixel(int x, int y)
{
  if (x < -1 || y < -1 || x > 20000 || y > 20000) return;
  // insert tells whether the pixel is new to this object. To erase a drawing, repeat it with a
  // fresh CPixelInverter: the same one finds its pixels already done and leaves them.
  if (m_done.insert({x, y}).second) PatBlt(m_hdc, x, y, 1, 1, DSTINVERT);
}

void CPixelInverter::Box(const RECT& r, bool filled)
{
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x)
      if (filled || y == r.top || y == r.bottom || x == r.left || x == r.right) Pixel(x, y);
}


namespace {
constexpr int kSize = 32;
constexpr DWORD kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

struct Image {
  std::vector<DWORD> px = std::vector<DWORD>(kSize * kSize, 0);
  void Set(int x, int y, DWORD c)
  {
    // Points outside the image are dropped, so Line can paint its border past the edge without
    // checking.
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) px[static_cast<size_t>(y * kSize + x)] = c;
  }
  // a black line with a white border
  void Line(int x0, int y0, int x1, int y1)
  {
    // One step per pixel of the longer axis. Equal end points give n = 0 and a single dot with its
    // border, which the circles below are made of.
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i <= n; ++i) {
        const int x = x0 + (n ? (x1 - x0) * i / n : 0), y = y0 + (n ? (y1 - y0) * i / n : 0);
        // The whole border is laid before any black of this line, and pixels already black are
        // kept, so a line does not cut through one drawn earlier.
        if (pass == 0) {
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              if (px[static_cast<size_t>(std::clamp(y + dy, 0, kSize - 1) * kSize + std::clamp(x + dx, 0, kSize - 1))] != kBlack)
                Set(x + dx, y + dy, kWhite);
        } else {
          Set(x, y, kBlack);
        }
      }
  }
};

// The strokes run three pixels back and three to each side: at (15, 3) pointing up (0, -1) they
// end at (12, 6) and (18, 6).
void Arrow(Image& im, int x, int y, int dx, int dy)
{
  // a head at (x, y) pointing along (dx, dy)
  im.Line(x, y, x - 3 * dx + 3 * dy, y - 3 * dy + 3 * dx);
  im.Line(x, y, x - 3 * dx - 3 * dy, y - 3 * dy - 3 * dx);
}

Image Draw(UINT id, int* hotX, int* hotY)
{
  Image im;
  *hotX = *hotY = 15;
  switch (id) {
    case IDC_TOOL_MOVE:
    case IDC_TOOL_THIN_MOVE:
      im.Line(15, 3, 15, 27);
      im.Line(3, 15, 27, 15);
      Arrow(im, 15, 3, 0, -1);
      Arrow(im, 15, 27, 0, 1);
      Arrow(im, 3, 15, -1, 0);
      Arrow(im, 27, 15, 1, 0);
      break;
    case IDC_TOOL_BLOCK_SELECT:
      *hotX = *hotY = 1;
      im.Line(1, 1, 1, 14);
      im.Line(1, 1, 10, 10);
      im.Line(1, 14, 10, 10);
      for (int i = 14; i <= 28; i += 3) {
        im.Set(i, 16, kBlack);
        im.Set(i, 28, kBlack);
        im.Set(14, i, kBlack);
        im.Set(28, i, kBlack);
      }
      break;
    case IDC_TOOL_NOT_ALLOWED:
      for (int a = 0; a < 360; a += 3) {
        const double r = a * 3.14159265358979 / 180;
        im.Line(15 + static_cast<int>(std::lround(10 * std::cos(r))), 15 + static_cast<int>(std::lround(10 * std::sin(r))),
                15 + static_cast<int>(std::lround(10 * std::cos(r))), 15 + static_cast<int>(std::lround(10 * std::sin(r))));
      }
      im.Line(8, 8, 22, 22);
      break;
    case IDC_TOOL_ZOOM_IN:
    case IDC_TOOL_ZOOM_OUT:
      // a magnifier: the lens, its handle, and a plus or a minus in it
      *hotX = *hotY = 11;
      for (int a = 0; a < 360; a += 4) {
        const double r = a * 3.14159265358979 / 180;
        const int x = 11 + static_cast<int>(std::lround(8 * std::cos(r)));
        const int y = 11 + static_cast<int>(std::lround(8 * std::sin(r)));
        im.Line(x, y, x, y);
      }
      im.Line(17, 17, 27, 27);
      im.Line(18, 17, 28, 27);
      im.Line(7, 11, 15, 11);
      if (id == IDC_TOOL_ZOOM_IN) im.Line(11, 7, 11, 15);
      break;
    case IDC_TOOL_PENCIL:
      // a pencil, its point at the hot spot
      *hotX = 2;
      *hotY = 29;
      im.Line(2, 29, 5, 22);
      im.Line(2, 29, 9, 26);
      im.Line(5, 22, 24, 3);
      im.Line(9, 26, 28, 7);
      im.Line(24, 3, 28, 7);
      im.Line(21, 6, 25, 10);
      break;
    case IDC_TOOL_TAPE_MEASURE:
      // a tape measure: the case and the tape drawn out to the hot spot
      *hotX = 2;
      *hotY = 29;
      im.Line(12, 4, 28, 4);
      im.Line(28, 4, 28, 20);
      im.Line(28, 20, 12, 20);
      im.Line(12, 20, 12, 4);
      for (int a = 0; a < 360; a += 6) {
        const double r = a * 3.14159265358979 / 180;
        const int x = 20 + static_cast<int>(std::lround(4 * std::cos(r)));
        const int y = 12 + static_cast<int>(std::lround(4 * std::sin(r)));
        im.Line(x, y, x, y);
      }
      im.Line(2, 29, 12, 19);
      im.Line(2, 29, 2, 26);
      break;
    // Ids without a picture of their own, such as IDC_TOOL_CROSSHAIR, get a plain cross with the
    // hot spot at its centre.
    default:
      im.Line(15, 2, 15, 28);
      im.Line(2, 15, 28, 15);
      break;
  }
  return im;
}
}  // namespace

void RegisterToolCursors()
{
  static bool done = false;
  if (done) return;
  done = true;
  for (UINT id = IDC_TOOL_FIRST; id <= IDC_TOOL_LAST; ++id) {
    int hx = 0, hy = 0;
    Image im = Draw(id, &hx, &hy);
    AfxRegisterCursor(id, im.px.data(), kSize, kSize, hx, hy);
  }
}

std::vector<DWORD> ToolCursorImage(UINT id, int* hotX, int* hotY)
{
  // The image is drawn afresh, so this works before the cursors are registered. Either hot spot
  // pointer may be null.
  int hx = 0, hy = 0;
  Image im = Draw(id, &hx, &hy);
  if (hotX) *hotX = hx;
  if (hotY) *hotY = hy;
  return im.px;
}

HCURSOR LoadToolCursor(UINT id)
{
  RegisterToolCursors();
  return LoadCursor(nullptr, id);
}
