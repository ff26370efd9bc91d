// Owner-drawn list boxes and drop-down lists: each item is drawn by its
// owner, with the item's record (ODT_LISTBOX or ODT_COMBOBOX, the item, its
// state and data, its rectangle from 0,0) and a canvas of the item's size.
// The items keep the list's fixed height.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "afx/Controls.h"
#include "afx/WinDefs.h"

// COLOR_WINDOW and the others of GetSysColor, from the window system's palette.
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
// The selection field of a drop-down list (DRAWITEMSTRUCT::itemState).
#ifndef ODS_COMBOBOXEDIT
#define ODS_COMBOBOXEDIT 0x1000
#endif
COLORREF AfxGetSysColor(int index);

// What an item is drawn with.
class CListBoxItemCanvas {
 public:
  virtual ~CListBoxItemCanvas() = default;
  virtual void FillSolidRect(const RECT& rect, COLORREF color) = 0;
  // One line of text in the list's font, from rect's left edge and centred
  // in its height, on a transparent background.
  virtual void DrawTextLine(const char* text, const RECT& rect, COLORREF color) = 0;
  // Pixels (0x00RRGGBB, rows from the top, rect's width a row) put into rect:
  // what the owner drew on a device of its own.
  virtual void DrawPixels(const RECT& rect, const uint32_t* pixels) {}
};

using ListBoxItemDrawer = std::function<void(const DRAWITEMSTRUCT& item, CListBoxItemCanvas& canvas)>;
// From now on the list's items are drawn by drawer (a null one gives the
// list its own drawing back).
void SetListBoxItemDrawer(CListBox* list, ListBoxItemDrawer drawer);
// The pixels (0x00RRGGBB, rows from the top) of item `index` as the list
// paints it, scrolled into view (tests); empty when there is no such item.
std::vector<uint32_t> ListBoxItemPixels(CListBox* list, int index, int* width, int* height);

// The items of a fixed-height owner-drawn drop-down list (CBS_OWNERDRAWFIXED)
// drawn by drawer: the items of its list, each as high as the selection
// field, and the selection field itself (state ODS_COMBOBOXEDIT, with
// ODS_SELECTED and ODS_FOCUS while the list has the focus) inside the
// list's frame and beside its arrow.
void SetComboBoxItemDrawer(CComboBox* combo, ListBoxItemDrawer drawer);
// The pixels of item `index` as the open list paints it, or of the
// selection field for -1 (tests); empty when there is no such item.
std::vector<uint32_t> ComboBoxItemPixels(CComboBox* combo, int index, int* width, int* height);
