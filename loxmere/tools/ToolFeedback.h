// Feedback the tools draw on a view's window over its picture: inverted
// outlines that a second drawing erases, and the program's tool cursors.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "win/types.h"

// Inverts the one-pixel outline of a device rectangle (normalised first);
// drawing it twice restores the pixels.
void DrawXorRectangle(HDC hdc, const RECT& r);
// The same on the window's own device context.
void DrawXorRectangleOn(HWND hwnd, const RECT& r);
// The dotted focus outline (also an inversion).
void DrawFocusRect(HDC hdc, const RECT* r);

// Feedback drawn pixel by pixel, each pixel inverted once per drawing
// (lines that meet do not cancel each other).
class CPixelInverter {
 public:
  explicit CPixelInverter(HDC hdc) : m_hdc(hdc) {}
  void Line(POINT a, POINT b);
  void Pixel(int x, int y);
  void Box(const RECT& r, bool filled);

 private:
  HDC m_hdc;
  std::set<std::pair<int, int>> m_done;
};


// Cursor resources of the tools (the ids their tools load).
enum : UINT {
  IDC_TOOL_FIRST = 250,
  IDC_TOOL_ZOOM_IN = 250,      // magnifier with a plus sign
  IDC_TOOL_ZOOM_OUT = 251,     // magnifier with a minus sign
  IDC_TOOL_MOVE = 256,         // four-headed move arrow
  IDC_TOOL_BLOCK_SELECT = 257, // arrow with a small dashed rectangle
  IDC_TOOL_CROSSHAIR = 259,
  IDC_TOOL_PENCIL = 260,
  IDC_TOOL_TAPE_MEASURE = 269,
  IDC_TOOL_NOT_ALLOWED = 273,  // circle with a slash
  IDC_TOOL_THIN_MOVE = 281,
  IDC_TOOL_LAST = 281,
};
// Registers the images of cursors 250-281 (once); their handles come from
// LoadToolCursor.
void RegisterToolCursors();
// The 32 x 32 image (0xAARRGGBB, rows from the top) registered for a
// cursor id, and its hot spot.
std::vector<DWORD> ToolCursorImage(UINT id, int* hotX, int* hotY);
HCURSOR LoadToolCursor(UINT id);
