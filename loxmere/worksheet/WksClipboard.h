// The worksheet clipboard: copy, cut, paste and paste special of cell blocks.
// A copy is held in the library's hidden clipboard sheet (values, cell, row
// and column formats, widths, heights, defaults); the system clipboard gets
// the private marker "VKWKS_Internal" and the promise of every table format
// the engine can copy (tab-separated text, SYLK), rendered when asked for.
#pragma once

#include <string>

#include "win/types.h"

class CWnd;
struct WksProgress;

bool CopyWksSelection(HWND view, HWND owner);
bool CutWksSelection(HWND view, HWND owner);
bool PasteWksClipboard(HWND view, HWND owner);
// The Paste Special dialog chooses the format; false when cancelled.
bool PasteSpecialWksClipboard(HWND view, HWND owner);
bool PasteWksIntoSelection(HWND window, HWND owner, bool special, unsigned clipboardFormat, int engineFormat);
// A block of a sheet (entire sides reach its used range) to the clipboard,
// and a paste into a block (a last row and column of -1: as far as the
// clipboard's block reaches), as automation clients ask for them.
bool CopyWksRange(HWND sheet, HWND owner, int firstRow, int firstCol, int lastRow, int lastCol);
bool PasteWksRange(HWND sheet, HWND owner, unsigned clipboardFormat, int engineFormat, int firstRow, int firstCol,
                   int lastRow, int lastCol);
bool IsWksPasteAvailable();
// The engine format to paste (-3 for the marker or when none is there) and
// its clipboard format; with a name, only a format whose paste names hold it.
int ChooseWksClipboardFormat(HWND owner, unsigned* clipboardFormat, const char* name);
// Copies a block of cells between two sheets: values, and the formats the
// source cells have of their own (or through both their row and column).
bool CopyCellRange(HWND dst, int dstRow, int dstCol, HWND src, int srcRow, int srcCol, int rows, int cols,
                   WksProgress* progress);
bool CopyCellRangeWithProgress(HWND dst, int dstRow, int dstCol, HWND src, int srcRow, int srcCol, int rows,
                               int cols);
// The host's clipboard owner is asked to render one format or all of them.
bool RenderWksClipboardFormat(unsigned clipboardFormat);
bool RenderAllWksClipboardFormats();

// The Paste Special choices when the clipboard holds no copy of ours: each
// pasteable format present, its entry text and its formats.
struct WksPasteChoice {
  std::string text;  // "name [description]", bounded
  unsigned clipboardFormat;
  int engineFormat;
};
#include <vector>
std::vector<WksPasteChoice> ListWksPasteChoices();
