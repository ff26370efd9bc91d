/*
 * Shows one borderless picture window over a parent and takes it down again. ShowSplash does
 * nothing until EnableSplash has been called; it then builds the window through Create and keeps
 * it in g_splash. The timer, a key or button press passed to FilterMessage, or a direct HideSplash
 * call destroys the window. PostNcDestroy then clears g_splash and deletes the object, so callers
 * must not delete a shown splash or keep its pointer past HideSplash.
 */
#include "app/SplashWindow.h"

#include <cmath>

#include "afx/WinApp.h"

IMPLEMENT_DYNAMIC(CSplashWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
  ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
bool g_enabled = false;
CSplashWnd* g_splash = nullptr;
std::vector<DWORD> g_picture;
int g_width = 0, g_height = 0;

// The program's own picture: a map-like field of soft contour bands.
void DrawOwnPicture(std::vector<DWORD>& px, int& w, int& h) {
  w = 420;
  h = 260;
  px.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fx = x / double(w), fy = y / double(h);
      const double v = std::sin(fx * 7.1 + std::cos(fy * 5.3)) + std::cos(fy * 6.7 - fx * 2.9);
      // v lies between -2 and 2, so band runs from 0 to 10. At x = 0, y = 0, v is sin(1) + 1,
      // about 1.84, which gives band 9 and the colour 202, 234, 132.
      const int band = static_cast<int>(std::floor((v + 2) * 2.5));
      const int r = 40 + band * 18, g = 90 + band * 16, b = 60 + band * 8;
      px[static_cast<size_t>(y) * w + x] = static_cast<DWORD>((std::min(r, 255) << 16) | (std::min(g, 255) << 8) |
                                                              std::min(b, 255));
    }
  for (int x = 0; x < w; ++x) px[x] = px[static_cast<size_t>(h - 1) * w + x] = 0x202020;
  for (int y = 0; y < h; ++y) px[static_cast<size_t>(y) * w] = px[static_cast<size_t>(y) * w + w - 1] = 0x202020;
}
}  // namespace

void CSplashWnd::EnableSplash(bool bEnable) { g_enabled = bEnable; }
bool CSplashWnd::IsSplashEnabled() { return g_enabled; }
CSplashWnd* CSplashWnd::GetSplash() { return g_splash; }
HPALETTE CSplashWnd::GetSplashPalette() { return nullptr; }

// Copies the pixels, so the caller keeps its buffer. A null pointer or a size of zero or less
// withdraws the registered picture, and GetSplashPicture goes back to the drawn one.
void CSplashWnd::RegisterSplashPicture(const DWORD* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) {
    g_picture.clear();
    g_width = g_height = 0;
    return;
  }
  g_picture.assign(pixels, pixels + static_cast<size_t>(width) * height);
  g_width = width;
  g_height = height;
}

void CSplashWnd::GetSplashPicture(std::vector<DWORD>& pixels, int& width, int& height) {
  if (!g_picture.empty()) {
    pixels = g_picture;
    width = g_width;
    height = g_height;
    return;
  }
  DrawOwnPicture(pixels, width, height);
}

void CSplashWnd::ShowSplash(CWnd* parent) {
  if (!g_enabled || g_splash) return;
  auto* splash = new CSplashWnd;
  if (!splash->Create(parent)) {
    delete splash;
    return;
  }
  g_splash = splash;
  splash->UpdateWindow();
}

BOOL CSplashWnd::Create(CWnd* parent) {
  std::vector<DWORD> px;
  int w = 0, h = 0;
  GetSplashPicture(px, w, h);
  if (px.empty()) return FALSE;
  if (!CreateEx(0, nullptr, nullptr, 0x90000000, CRect(0, 0, w, h), parent, 0)) return FALSE;
  AfxSetWindowPicture(this, px.data(), w, h);
  CenterWindow(parent);
  // The interval is about 24.8 days in milliseconds, so a press or a HideSplash call normally ends
  // the splash first.
  SetTimer(1, 2147483647u);
  return TRUE;
}

void CSplashWnd::OnTimer(UINT_PTR id) {
  if (id == 1) HideSplash();
}

bool CSplashWnd::FilterMessage(const MSG* msg) {
  if (!g_splash || !msg) return false;
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      HideSplash();
      return true;
    default:
      return false;
  }
}

void CSplashWnd::HideSplash() {
  CSplashWnd* s = g_splash;
  if (!s) return;
  s->DestroyWindow();  // deletes the object
  // Repaints at once the part of the main window that the splash covered.
  if (CWnd* main = AfxGetMainWnd()) main->UpdateWindow();
}

void CSplashWnd::PostNcDestroy() {
  if (g_splash == this) g_splash = nullptr;
  delete this;
}
