// Owner-drawn list boxes: each item of a list box is drawn by its owner,
// with the item's record (ODT_LISTBOX, the item, its state and data, its
// rectangle from 0,0) and a canvas of the item's size. The items keep the
// list's fixed height.
#pragma once

#include <functional>

#include "afx/Controls.h"
#include "afx/WinDefs.h"

// COLOR_WINDOW and the others of GetSysColor, from the window system's palette.
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
COLORREF AfxGetSysColor(int index);

// What an item is drawn with.
class CListBoxItemCanvas {
 public:
  virtual ~CListBoxItemCanvas() = default;
  virtual void FillSolidRect(const RECT& rect, COLORREF color) = 0;
  // One line of text in the list's font, from rect's left edge and centred
  // in its height, on a transparent background.
  virtual void DrawTextLine(const char* text, const RECT& rect, COLORREF color) = 0;
};

using ListBoxItemDrawer = std::function<void(const DRAWITEMSTRUCT& item, CListBoxItemCanvas& canvas)>;
// From now on the list's items are drawn by drawer (a null one gives the
// list its own drawing back).
void SetListBoxItemDrawer(CListBox* list, ListBoxItemDrawer drawer);
// The pixels (0x00RRGGBB, rows from the top) of item `index` as the list
// paints it, scrolled into view (tests); empty when there is no such item.
std::vector<uint32_t> ListBoxItemPixels(CListBox* list, int index, int* width, int* height);
