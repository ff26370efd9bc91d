// Selections, ranges and cell regions. A range is first row, first column,
// last row, last column (-1 first row: entire columns; -1 first column:
// entire rows). A rectangle of cells is {left = first column, top = first
// row, right = last column + 1, bottom = last row + 1}; entire rows have
// left -1 and right 0, entire columns top -1 and bottom 0, the whole sheet
// both. A cell region is a block of the library's plain allocator (freed
// with WksFree) in the region-data layout: a 32-byte header followed by its
// rectangles.
#pragma once

#include <cstdint>
#include <vector>

#include "win/types.h"

struct WksRegionHeader {
  uint32_t size;   // 32
  uint32_t type;   // 1: rectangles
  uint32_t count;  // rectangles
  uint32_t bytes;  // 16 × count
  RECT bound;
};
static_assert(sizeof(WksRegionHeader) == 32);

struct WksRegion {
  WksRegionHeader header;
  RECT* Rects() { return reinterpret_cast<RECT*>(this + 1); }
  const RECT* Rects() const { return reinterpret_cast<const RECT*>(this + 1); }
};

// Frees the region it holds.
class WksRegionScope {
 public:
  explicit WksRegionScope(WksRegion* region = nullptr) : m_region(region) {}
  ~WksRegionScope();
  WksRegionScope(const WksRegionScope&) = delete;
  WksRegionScope& operator=(const WksRegionScope&) = delete;
  WksRegion* Get() const { return m_region; }
  WksRegion* Release();
  void Reset(WksRegion* region);

 private:
  WksRegion* m_region;
};

// Selections of a window
BOOL GetSelectionRange(HWND window, int* firstRow, int* firstCol, int* lastRow, int* lastCol);
BOOL GetSelectionRect(HWND window, RECT* rect);
BOOL GetSelectionWithinUsed(HWND window, int* firstRow, int* firstCol, int* lastRow, int* lastCol);
BOOL MakeRangeConcrete(HWND window, int* firstRow, int* firstCol, int* lastRow, int* lastCol);
BOOL GetUsedRect(HWND sheet, RECT* rect);
BOOL GetUsedRangeSize(HWND sheet, int* firstRow, int* firstCol, int* rows, int* cols);
bool RowIsAllText(HWND sheet, int row, int firstCol, int lastCol);
// The cell's value in buffer, or in a new block (length + 1) when a text does
// not fit; null after an engine error. The caller frees a block that is not
// its buffer with WksFree.
void* ReadCellIntoBuffer(HWND sheet, int row, int col, void* buffer, int size, int* type);

// Regions
WksRegion* MakeRegion(const std::vector<RECT>& rects);
WksRegion* MakeRectRegion(int left, int top, int right, int bottom);
WksRegion* RangeRegion(int firstRow, int firstCol, int lastRow, int lastCol);
enum { WKS_WHOLE_ROWS = 1, WKS_WHOLE_COLUMNS = 2 };
WksRegion* ActiveCellRegion(HWND window, int wholeLines);
WksRegion* SelectionRegion(HWND window, int wholeLines);
// Flag 1 joins the active cell; the whole-line flags (bits 1 and 2 of the
// flags: 2 entire rows, 4 entire columns) are given to both.
WksRegion* SelectionOrActiveCellRegion(HWND window, int flags);
enum { WKS_COMBINE_UNION = 2, WKS_COMBINE_DIFFERENCE = 4 };
WksRegion* CombineRegions(const WksRegion* a, const WksRegion* b, int operation);
WksRegion* SplitWholeLines(const WksRegion* region);
WksRegion* DuplicateRegion(const WksRegion* region);
std::vector<RECT> RegionRects(const WksRegion* region);
// The range of a rectangle of cells (-1 forms as above), and back.
RECT RangeToRect(int firstRow, int firstCol, int lastRow, int lastCol);
