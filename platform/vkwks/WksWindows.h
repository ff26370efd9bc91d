// The engine's windows: every window handle given to the engine shows one
// sheet; a window keeps its own active cell, selection, scroll position and
// painting switch. Internal to the engine module (no window-system types).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vkwks/WksEngine.h"
#include "vkwks/WksSheet.h"

namespace vkwks {

struct Window;

struct SheetBox {
  Sheet sheet;
  int lastError = WKSERR_NONE;
  std::vector<Window*> windows;  // the first is the sheet's own (its document's) window
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<SheetBox> box;
  int activeRow = 0, activeCol = 0;
  int topRow = 0, leftCol = 0;
  std::vector<WksRange> selection;
  bool redraw = true;
  void* grid = nullptr;  // the grid widget painting this window, when it has one
};

// The window of a handle; a handle the engine has not seen yet gets a new
// sheet of its own (as a newly made window of the grid class does).
Window* WindowOf(HWND hwnd, bool create = true);
void ReleaseWindow(HWND hwnd);
// Calls the host's notification callback (0 without one).
LRESULT Notify(HWND hwnd, int code, void* data);
// Whether the host gave a notification callback (it then opens and ends the
// undoable actions of cell entries and size changes, codes 115..122).
bool HostHasCallback();

// The grid widget side (WksGrid.cpp): attaches a grid to a window that sits
// on a child widget of the window system; repaints; hit tests.
void GridAttach(Window& w);
void GridDetach(Window& w);
void GridRepaint(Window& w);
void GridScrollToActive(Window& w);
void GridScrolled(Window& w);  // the top row or left column changed
int GridHitTest(Window& w, int screenX, int screenY);
void GridPageSize(Window& w, int* rows, int* cols);

// Draws one laid-out page of the sheet (WksPrint.cpp): the headings, the
// gridlines, the cells' colours and texts at the layout's scale, within the
// area; false when the device cannot be drawn on.
bool DrawPage(const Sheet& sheet, const WksPageLayout& layout, const WksPageDevice& device);

// The engine's plain-text clipboard format (the others go through the filters).
bool ImportText(Sheet& sheet, const char* data, size_t size, int row, int col, WksRange* block);
std::string ExportText(const Sheet& sheet, const WksRange& r);

}  // namespace vkwks
