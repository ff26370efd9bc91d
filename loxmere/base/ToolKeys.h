// Keyboard emulation of the mouse for the interactive tools: the space bar
// clicks (and double-clicks) the left button at the cursor, the arrow keys
// move the cursor with a step that grows while the key is held.
//
// The window system is reached through a replaceable host, which the
// windows layer installs; without one nothing is posted and the cursor does
// not move.
#pragma once

#include "win/messages.h"
#include "win/types.h"

class IToolKeyHost {
 public:
  virtual ~IToolKeyHost() = default;
  virtual POINT GetCursorPos() = 0;                    // screen coordinates
  virtual void SetCursorPos(POINT screen) = 0;
  virtual int HitTest(HWND hwnd, POINT screen) = 0;  // the window's default hit test (HT*)
  virtual POINT ScreenToClient(HWND hwnd, POINT screen) = 0;
  virtual bool IsKeyDown(int virtualKey) = 0;          // state at this moment
  virtual void PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual DWORD GetTime() = 0;                         // milliseconds
  virtual UINT GetDoubleClickTime() = 0;               // milliseconds
};

// Installs the host (null: none); returns the one it replaces. Also resets
// the remembered space-press time to 0 and the arrow step to 1.
IToolKeyHost* SetToolKeyHost(IToolKeyHost* host);

// Called from the tools' key handlers with the window, WM_KEYDOWN or
// WM_KEYUP, the virtual-key code and the key flags (repeat count plus the
// key flags shifted by 16; bit 30 set while the key repeats). Key-up returns
// the key code; key-down returns the key code for the space bar and the
// arrows and 0 for other keys; another message returns 1 and does nothing.
int HandleToolKey(HWND hwnd, UINT msg, UINT key, UINT flags);

// Posts msg (a client-area mouse message) for the cursor position: inside
// the client area in client coordinates with MK_CONTROL / MK_SHIFT as the
// keys are now; elsewhere its non-client form (msg - 352) with the hit-test
// code and the screen position.
void PostMouseMessageAtCursor(HWND hwnd, UINT msg);
