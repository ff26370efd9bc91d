// Test support: typed keys for the windows of the windowing layer, as the
// window system delivers them to the window with the keyboard focus.
#pragma once

class CWnd;

// Gives the window the focus and types text into whatever has it then: each
// character a key press, '\n' the Enter key. False without a window.
bool TypeIntoWindow(CWnd* window, const char* text);
// The same for a widget of the window system (a QWidget*).
bool TypeIntoWidget(void* widget, const char* text);
// Puts a press and release of a virtual key (VK_HOME, VK_END, VK_DELETE,
// VK_RETURN, or a letter), with Ctrl when asked, in the window system's
// queue for what has the keyboard focus in the window's top-level window
// (the focus it gets back when that window is active); they arrive when the
// program next looks at its events. False without a window.
bool PostKeyToFocus(CWnd* window, unsigned virtualKey, bool control = false);

// Benchmarks: a shown child window of the windowing layer's kind for an
// engine window handle (the engine puts its grid into it), and one full
// paint of it into a picture.
void* CreateGridHostForBench(void* handle, int width, int height);
void PaintGridHost(void* host);
void DestroyGridHost(void* host);
