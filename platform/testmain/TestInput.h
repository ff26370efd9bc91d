// Real window-system input for tests: mouse and key events delivered to the
// widget of a window, so that they travel the whole road a user's input
// takes (the window system's event, the window's message, its handlers).
// Points are client coordinates of the window; keys are virtual keys.
#pragma once

#include "afx/Wnd.h"

namespace lxtest {

// Modifier keys held during an event (MK_SHIFT and MK_CONTROL as in the
// mouse messages, plus Alt).
enum : unsigned { kShift = 0x04, kControl = 0x08, kAlt = 0x1000 };
// Buttons
enum : int { kLeft = 1, kRight = 2 };

void MousePress(CWnd* wnd, POINT p, int button = kLeft, unsigned modifiers = 0);
void MouseRelease(CWnd* wnd, POINT p, int button = kLeft, unsigned modifiers = 0);
// A move with the given buttons held (0: none).
void MouseMove(CWnd* wnd, POINT p, int buttonsHeld = 0, unsigned modifiers = 0);
// The second press of a double click (the window system's double-click
// event, which replaces that press).
void MouseDoubleClick(CWnd* wnd, POINT p, int button = kLeft, unsigned modifiers = 0);
// Press and release at one point.
void Click(CWnd* wnd, POINT p, int button = kLeft, unsigned modifiers = 0);
// Press, release, double click and release at one point.
void DoubleClick(CWnd* wnd, POINT p, int button = kLeft, unsigned modifiers = 0);
// Press at from, `steps` moves along the line to `to`, release at to.
void Drag(CWnd* wnd, POINT from, POINT to, unsigned modifiers = 0, int steps = 4, int button = kLeft);
// A wheel turn at p: delta in eighths of a degree (120 one notch).
void Wheel(CWnd* wnd, POINT p, int delta, unsigned modifiers = 0);
// Key press or release of a virtual key; autoRepeat marks a held key.
void KeyDown(CWnd* wnd, unsigned virtualKey, unsigned modifiers = 0, bool autoRepeat = false);
void KeyUp(CWnd* wnd, unsigned virtualKey, unsigned modifiers = 0);
// Press and release.
void Key(CWnd* wnd, unsigned virtualKey, unsigned modifiers = 0);
// A press and release, or a left click at p, put in the window system's
// queue: they arrive when the program next looks at its pending events.
void PostKey(CWnd* wnd, unsigned virtualKey, unsigned modifiers = 0);
void PostMouseClick(CWnd* wnd, POINT p);
// A click or double click where the window system delivers it: to the
// child widget under p (a tool bar's button), else the window itself.
void ClickChildAt(CWnd* wnd, POINT p);
void DoubleClickChildAt(CWnd* wnd, POINT p);
// Types text into the editable combo box inside a window (a tool bar's
// box), replacing what it showed, then presses Enter there; false when the
// window holds no editable combo box.
bool TypeIntoComboBox(CWnd* wnd, const char* text);
// A click on an arrow of the scroll bar of a window that scrolls its
// contents (a list): the down or right arrow when forward, else the up or
// left one; false when the window has no such bar.
bool ClickScrollArrow(CWnd* wnd, bool vertical, bool forward);

}  // namespace lxtest
