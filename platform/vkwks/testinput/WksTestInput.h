// Test support: typed keys for the windows of the windowing layer, as the
// window system delivers them to the window with the keyboard focus.
#pragma once

class CWnd;

// Gives the window the focus and types text into whatever has it then: each
// character a key press, '\n' the Enter key. False without a window.
bool TypeIntoWindow(CWnd* window, const char* text);
// The same for a widget of the window system (a QWidget*).
bool TypeIntoWidget(void* widget, const char* text);

// Benchmarks: a shown child window of the windowing layer's kind for an
// engine window handle (the engine puts its grid into it), and one full
// paint of it into a picture.
void* CreateGridHostForBench(void* handle, int width, int height);
void PaintGridHost(void* host);
void DestroyGridHost(void* host);
