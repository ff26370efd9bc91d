/*
 * Translates space-bar and arrow-key messages into mouse messages and cursor moves, all through
 * one installed host. The time of the last space press and the arrow step persist between calls,
 * so the handler must see key-up as well as key-down messages for the step to start over.
 */
#include "base/ToolKeys.h"

namespace {
IToolKeyHost* g_host = nullptr;
DWORD g_lastSpacePress = 0;
int g_arrowStep = 1;

// Client and non-client mouse messages run in parallel at this distance: WM_LBUTTONDOWN 513 - 352
// = 161, which is WM_NCLBUTTONDOWN.
constexpr UINT kNonClientOffset = WM_MOUSEMOVE - WM_NCMOUSEMOVE;  // 352
constexpr UINT kRepeatFlag = 1u << 30;

bool IsArrow(UINT key) { return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN; }
}  // namespace

IToolKeyHost* SetToolKeyHost(IToolKeyHost* host) {
  IToolKeyHost* old = g_host;
  g_host = host;
  g_lastSpacePress = 0;
  g_arrowStep = 1;
  return old;
}

void PostMouseMessageAtCursor(HWND hwnd, UINT msg) {
  if (!g_host) return;
  const POINT screen = g_host->GetCursorPos();
  const int hit = g_host->HitTest(hwnd, screen);
  if (hit == HTCLIENT) {
    const POINT client = g_host->ScreenToClient(hwnd, screen);
    WPARAM keys = 0;
    if (g_host->IsKeyDown(VK_CONTROL)) keys |= MK_CONTROL;
    if (g_host->IsKeyDown(VK_SHIFT)) keys |= MK_SHIFT;
    g_host->PostMessage(hwnd, msg, keys, MAKELPARAM(client.x, client.y));
  } else {
    g_host->PostMessage(hwnd, msg - kNonClientOffset, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
  }
}

int HandleToolKey(HWND hwnd, UINT msg, UINT key, UINT flags) {
  // Releasing one arrow resets the step even if another is still held.
  if (msg == WM_KEYUP) {
    if (key == VK_SPACE)
      PostMouseMessageAtCursor(hwnd, WM_LBUTTONUP);
    else if (IsArrow(key))
      g_arrowStep = 1;
    return static_cast<int>(key);
  }
  if (msg != WM_KEYDOWN) return 1;
  if (key == VK_SPACE) {
    // Holding the space bar is a single press; otherwise the repeats would be posted as further
    // clicks.
    if (flags & kRepeatFlag) return static_cast<int>(key);
    if (!g_host) return static_cast<int>(key);
    const DWORD now = g_host->GetTime();
    // The unsigned difference stays right when the millisecond counter wraps: 0x10 - 0xFFFFFFF0 is
    // 32.
    const bool dbl = now - g_lastSpacePress < g_host->GetDoubleClickTime();
    PostMouseMessageAtCursor(hwnd, dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
    g_lastSpacePress = now;
    return static_cast<int>(key);
  }
  if (IsArrow(key)) {
    if (g_host) {
      POINT p = g_host->GetCursorPos();
      if (key == VK_LEFT) p.x -= g_arrowStep;
      if (key == VK_UP) p.y -= g_arrowStep;
      if (key == VK_RIGHT) p.x += g_arrowStep;
      if (key == VK_DOWN) p.y += g_arrowStep;
      g_host->SetCursorPos(p);
    }
    // Each key-down adds one, so four in a row move the cursor 1 + 2 + 3 + 4 = 10 units.
    ++g_arrowStep;
    return static_cast<int>(key);
  }
  return 0;
}
