// Test support: typed keys for the windows of the windowing layer, as the
// window system delivers them to the window with the keyboard focus.
#pragma once

class CWnd;

// Gives the window the focus and types text into whatever has it then: each
// character a key press, '\n' the Enter key. False without a window.
bool TypeIntoWindow(CWnd* window, const char* text);
