// Device contexts on windows. Each window that draws itself keeps a picture
// of its client area here (32-bit pixels, the client size); its device
// contexts draw into that picture and the window shows it whenever it
// repaints. The picture is kept between paints, so what is drawn through
// GetDC stays until it is drawn over (inverting feedback drawn twice
// vanishes, as on the screen). The update region collects what must be
// drawn again: InvalidateRect, the window's first showing, the parts a
// resize uncovers, and repaints asked of the window itself. WM_PAINT goes
// to the window (through its message map) when the window repaints or on
// UpdateWindow; its handler draws between BeginPaint and EndPaint, limited
// to the update region. A window without a WM_PAINT handler is validated
// and erased to white, as the default procedure does.
// Everything works without a display (the off-screen platform); a window
// need not be shown for UpdateWindow to paint it. Windows and their device
// contexts belong to the user-interface thread; other threads draw into
// memory contexts.
#pragma once

#include "vazudur2/Gdi.h"
#include "win/win.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;     // the background still needs erasing (never: it is done)
  RECT rcPaint;    // bounds of the update region
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// Makes the window draw itself through WM_PAINT from now on (the first call
// of any function below does the same). Windows that paint call it once
// when created so that their first showing is painted by them.
BOOL EnableWindowPainting(HWND hWnd);

// A device context on the client area (null for a handle that is no
// window); release it with ReleaseDC. Device units are client pixels.
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hdc);
// Starts painting: the context is limited to the update region, whose
// bounds go into ps->rcPaint, and the region is validated. When an erase
// was asked for, WM_ERASEBKGND (wParam: the context) goes to the window
// first; a window that answers 0 gets its region filled white.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps);

// Adds a client rectangle (null: all of it) to the update region.
BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase);
// Adds a region (null: the whole client area) to the update region.
BOOL InvalidateRgn(HWND hWnd, HRGN rgn, BOOL erase);
// Takes a rectangle (null: all) out of the update region.
BOOL ValidateRect(HWND hWnd, const RECT* rect);
// The update region's bounds; false (and an empty rectangle) when nothing
// is to be drawn.
BOOL GetUpdateRect(HWND hWnd, RECT* rect, BOOL erase);
// Sends WM_PAINT at once when the update region is not empty, and shows the
// picture.
BOOL UpdateWindow(HWND hWnd);
// Moves the picture of the client area (or of the scroll rectangle) by
// (dx, dy) and adds the part it uncovers to the update region (erased);
// the update region moves with the picture.
BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect);
// The window of a window device context (null for other contexts).
HWND WindowFromDC(HDC hdc);
