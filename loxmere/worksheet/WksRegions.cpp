/*
 * Turns a worksheet's selections, active cell and used range into rectangles, and does set
 * arithmetic on lists of them. Rectangles hold columns in left/right and rows in top/bottom with
 * exclusive ends, while the engine's ranges have inclusive ends. A start of -1 with an end of 0
 * stands for a whole row or column. Engine answers pass through RangeToRect and Widen, are merged
 * by SetOperation and packed by MakeRegion into one heap block. Functions that return a region
 * give a new block the caller owns, null on failure; an empty result is a region with count 0.
 */
#include "worksheet/WksRegions.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

// Rectangle-set arithmetic over the compressed grid of all edges: every cell
// of the grid is in or out; rows of the grid become runs, and runs that
// repeat in the next row grow downwards.
std::vector<RECT> SetOperation(const std::vector<RECT>& a, const std::vector<RECT>& b, int op)
{
  std::vector<LONG> xs, ys;
  for (const auto* set : {&a, &b})
    for (const RECT& r : *set)
      if (r.left < r.right && r.top < r.bottom) {
        xs.push_back(r.left);
        xs.push_back(r.right);
        ys.push_back(r.top);
        ys.push_back(r.bottom);
      }
  // Sorted, unique edges let mark find each rectangle edge by binary search at its exact index.
  // Columns 0 to 2 and 1 to 3 give the edges 0, 1, 2, 3, so three grid columns.
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> out;
  // Only non-empty rectangles added edges, so this is the case where neither set covers anything;
  // going on would make the sizes below wrap around.
  if (xs.size() < 2 || ys.size() < 2)
    return out;
  size_t nx = xs.size() - 1, ny = ys.size() - 1;
  auto mark = [&](const std::vector<RECT>& set) {
    std::vector<char> in(nx * ny, 0);
    for (const RECT& r : set) {
      if (r.left >= r.right || r.top >= r.bottom)
        continue;
      size_t x0 = std::lower_bound(xs.begin(), xs.end(), r.left) - xs.begin();
      size_t x1 = std::lower_bound(xs.begin(), xs.end(), r.right) - xs.begin();
      size_t y0 = std::lower_bound(ys.begin(), ys.end(), r.top) - ys.begin();
      size_t y1 = std::lower_bound(ys.begin(), ys.end(), r.bottom) - ys.begin();
      for (size_t y = y0; y < y1; ++y)
        for (size_t x = x0; x < x1; ++x)
          in[y * nx + x] = 1;
    }
    return in;
  };
  std::vector<char> ia = mark(a), ib = mark(b), in(nx * ny);
  // Every operation other than union is taken as a minus b; CombineRegions refuses other codes
  // before they get here.
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = op == WKS_COMBINE_UNION ? (ia[i] || ib[i]) : (ia[i] && !ib[i]);
  std::vector<RECT> open;  // runs of the previous grid row, still growing
  for (size_t y = 0; y < ny; ++y) {
    std::vector<RECT> runs;
    for (size_t x = 0; x < nx;) {
      if (!in[y * nx + x]) {
        ++x;
        continue;
      }
      size_t e = x;
      while (e < nx && in[y * nx + e])
        ++e;
      runs.push_back(RECT{xs[x], ys[y], xs[e], ys[y + 1]});
      x = e;
    }
    std::vector<RECT> next;
    for (RECT& r : runs) {
      // A run grows only when both its edges match. Columns 0 to 3 above columns 0 to 2 stay two
      // rectangles, although they share a left edge.
      auto same = std::find_if(open.begin(), open.end(), [&](const RECT& o) { return o.left == r.left && o.right == r.right; });
      if (same != open.end()) {
        RECT grown = *same;
        grown.bottom = r.bottom;
        // Taking the matched run out leaves in open just the runs that ended at this grid row,
        // which are then written out as finished.
        open.erase(same);
        next.push_back(grown);
      } else {
        next.push_back(r);
      }
    }
    for (const RECT& o : open)
      out.push_back(o);
    open = std::move(next);
  }
  for (const RECT& o : open)
    out.push_back(o);
  // Rectangles are written when they stop growing, so a tall one comes out after shorter ones that
  // began below its top; sorting restores order by top, then left.
  std::sort(out.begin(), out.end(), [](const RECT& p, const RECT& q) {
    return p.top != q.top ? p.top < q.top : p.left < q.left;
  });
  return out;
}

bool ActiveCell(HWND window, int* row, int* col)
{
  if (!E().wksGetActiveCell || !E().wksGetActiveCell(window, row, col)) {
    ReportWksEngineError(window);
    return false;
  }
  return true;
}

// Replaces the column span, the row span or both with the -1 to 0 marker. A cell at row 4, column
// 2 widened to whole rows becomes left -1, top 4, right 0, bottom 5.
RECT Widen(RECT r, int wholeLines)
{
  if (wholeLines & WKS_WHOLE_ROWS) {
    r.left = -1;
    r.right = 0;
  }
  if (wholeLines & WKS_WHOLE_COLUMNS) {
    r.top = -1;
    r.bottom = 0;
  }
  return r;
}

// Appends to the list, so the caller's earlier entries stay. No selection is a success that adds
// nothing; a failed read is reported and may leave part of the list filled.
bool Selections(HWND window, std::vector<RECT>* rects, int wholeLines)
{
  int n = E().wksGetSelectionCount ? E().wksGetSelectionCount(window) : 0;
  for (int i = 0; i < n; ++i) {
    int r0, c0, r1, c1;
    if (!E().wksGetSelection(window, i, &r0, &c0, &r1, &c1)) {
      ReportWksEngineError(window);
      return false;
    }
    rects->push_back(Widen(RangeToRect(r0, c0, r1, c1), wholeLines));
  }
  return true;
}

}  // namespace

WksRegionScope::~WksRegionScope() { WksFree(m_region); }
// Hands the region to the caller, who must then free it; the destructor no longer does.
WksRegion* WksRegionScope::Release()
{
  WksRegion* r = m_region;
  m_region = nullptr;
  return r;
}
void WksRegionScope::Reset(WksRegion* region)
{
  // Resetting to the region already held must not free it, or the scope would keep a dangling
  // pointer.
  if (region != m_region)
    WksFree(m_region);
  m_region = region;
}

// Adds one to the inclusive ends: rows 2 to 4 and columns 1 to 3 give top 2, bottom 5, left 1,
// right 4. For a negative start the given last index is ignored and the end is 0, which keeps the
// marker one unit wide and so not empty.
RECT RangeToRect(int firstRow, int firstCol, int lastRow, int lastCol)
{
  RECT r;
  r.top = firstRow;
  r.bottom = firstRow < 0 ? 0 : lastRow + 1;
  r.left = firstCol;
  r.right = firstCol < 0 ? 0 : lastCol + 1;
  return r;
}

// Drops empty rectangles but neither merges nor sorts; callers that need disjoint rectangles run
// SetOperation first. The header and the rectangles share one malloc block, released with WksFree.
WksRegion* MakeRegion(const std::vector<RECT>& rects)
{
  std::vector<RECT> kept;
  for (const RECT& r : rects)
    if (r.left < r.right && r.top < r.bottom)
      kept.push_back(r);
  size_t bytes = sizeof(WksRegionHeader) + kept.size() * sizeof(RECT);
  auto* region = static_cast<WksRegion*>(std::malloc(bytes));
  if (!region) {
    WKS_PLACE("Selections");
    ReportWksError(WKS_REPORT_ERROR, 19001);
    return nullptr;
  }
  region->header = WksRegionHeader{32, 1, static_cast<uint32_t>(kept.size()), static_cast<uint32_t>(16 * kept.size()),
                                   RECT{0, 0, 0, 0}};
  if (!kept.empty()) {
    // The inverted start values make the first rectangle set all four bounds. With nothing kept,
    // the bound stays all zero.
    RECT b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const RECT& r : kept) {
      b.left = std::min(b.left, r.left);
      b.top = std::min(b.top, r.top);
      b.right = std::max(b.right, r.right);
      b.bottom = std::max(b.bottom, r.bottom);
    }
    region->header.bound = b;
    std::memcpy(region->Rects(), kept.data(), kept.size() * sizeof(RECT));
  }
  return region;
}

std::vector<RECT> RegionRects(const WksRegion* region)
{
  if (!region)
    return {};
  return std::vector<RECT>(region->Rects(), region->Rects() + region->header.count);
}

// The corners may come in either order; equal edges give an empty region rather than null.
WksRegion* MakeRectRegion(int left, int top, int right, int bottom)
{
  if (left == right || top == bottom)
    return MakeRegion({});
  return MakeRegion({RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)}});
}

WksRegion* RangeRegion(int firstRow, int firstCol, int lastRow, int lastCol)
{
  return MakeRegion({RangeToRect(firstRow, firstCol, lastRow, lastCol)});
}

WksRegion* DuplicateRegion(const WksRegion* region)
{
  if (!region) {
    WKS_PLACE("Selections");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return nullptr;
  }
  return MakeRegion(RegionRects(region));
}

// Both inputs stay with the caller, and the result is a new region even when it equals one of
// them.
WksRegion* CombineRegions(const WksRegion* a, const WksRegion* b, int operation)
{
  if (!a || !b || (operation != WKS_COMBINE_UNION && operation != WKS_COMBINE_DIFFERENCE)) {
    WKS_PLACE("Selections");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return nullptr;
  }
  return MakeRegion(SetOperation(RegionRects(a), RegionRects(b), operation));
}

// Keeps whole-line rectangles and cuts the cells they cover out of the ordinary blocks. With whole
// row 3 and a block of rows 2 to 4, the block is left as rows 2 and 4. The whole lines come first
// in the result.
WksRegion* SplitWholeLines(const WksRegion* region)
{
  if (!region) {
    WKS_PLACE("Selections");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return nullptr;
  }
  std::vector<RECT> rects = RegionRects(region), covered, blocks, lines;
  // maxRow and maxCol are used as last valid indexes, so one more is the exclusive end.
  LONG rowEnd = g_wks.maxRow + 1, colEnd = g_wks.maxCol + 1;
  for (const RECT& r : rects) {
    if (r.left < 0 && r.top < 0)
      covered.push_back(RECT{0, 0, colEnd, rowEnd});
    else if (r.top < 0)
      covered.push_back(RECT{r.left, 0, r.right, rowEnd});
    else if (r.left < 0)
      covered.push_back(RECT{0, r.top, colEnd, r.bottom});
    if (r.left < 0 || r.top < 0)
      lines.push_back(r);
    else
      blocks.push_back(r);
  }
  // whole-line rectangles lie at the -1 coordinates and stay as they were
  std::vector<RECT> out = lines;
  for (const RECT& r : SetOperation(blocks, covered, WKS_COMBINE_DIFFERENCE))
    out.push_back(r);
  return MakeRegion(out);
}

WksRegion* ActiveCellRegion(HWND window, int wholeLines)
{
  int row, col;
  if (!ActiveCell(window, &row, &col))
    return nullptr;
  return MakeRegion({Widen(RECT{col, row, col + 1, row + 1}, wholeLines)});
}

WksRegion* SelectionRegion(HWND window, int wholeLines)
{
  std::vector<RECT> rects;
  if (!Selections(window, &rects, wholeLines))
    return nullptr;
  // The union with an empty set merges overlaps and duplicates. Two selections in row 4, widened
  // to whole rows, are the same rectangle and come out once.
  return MakeRegion(SetOperation(rects, {}, WKS_COMBINE_UNION));
}

WksRegion* SelectionOrActiveCellRegion(HWND window, int flags)
{
  // Bits 1 and 2 of flags are the whole-line options and bit 0 adds the active cell: flags 5 gives
  // whole 2 and the active cell.
  int whole = (flags >> 1) & 3;
  std::vector<RECT> rects;
  if (!Selections(window, &rects, whole))
    return nullptr;
  // The active cell is added even when there are selections; if it lies inside one, the union
  // absorbs it.
  if (flags & 1) {
    int row, col;
    if (!ActiveCell(window, &row, &col))
      return nullptr;
    rects.push_back(Widen(RECT{col, row, col + 1, row + 1}, whole));
  }
  return MakeRegion(SetOperation(rects, {}, WKS_COMBINE_UNION));
}

// Gives the active cell when nothing is selected and the selection when there is exactly one.
// Several selections raise warning 19020 and fail, since one range cannot describe them.
BOOL GetSelectionRange(HWND window, int* r0, int* c0, int* r1, int* c1)
{
  int n = E().wksGetSelectionCount ? E().wksGetSelectionCount(window) : 0;
  if (n == 0) {
    int row, col;
    if (!ActiveCell(window, &row, &col))
      return FALSE;
    *r0 = *r1 = row;
    *c0 = *c1 = col;
    return TRUE;
  }
  if (n > 1) {
    WKS_PLACE("Selections");
    ReportWksError(WKS_REPORT_WARNING, 19020);
    return FALSE;
  }
  if (!E().wksGetSelection(window, 0, r0, c0, r1, c1))
    return ReportWksEngineError(window);
  return TRUE;
}

BOOL GetSelectionRect(HWND window, RECT* rect)
{
  int r0, c0, r1, c1;
  if (!GetSelectionRange(window, &r0, &c0, &r1, &c1))
    return FALSE;
  *rect = RangeToRect(r0, c0, r1, c1);
  return TRUE;
}

// Raises negative starts to 0 and lowers the ends to the used range, or to 0 when nothing is used.
// The starts are not moved up to the first used cell. A selection of rows 10 to 12 with use ending
// at row 4 comes back as 10 to 4, still with TRUE, so callers must expect an end before the start.
BOOL GetSelectionWithinUsed(HWND window, int* r0, int* c0, int* r1, int* c1)
{
  if (!GetSelectionRange(window, r0, c0, r1, c1))
    return FALSE;
  int u0 = 0, v0 = 0, u1 = -1, v1 = -1;
  bool used = E().wksGetUsedRange(window, &u0, &v0, &u1, &v1) && u1 >= u0;
  *r0 = std::max(*r0, 0);
  *c0 = std::max(*c0, 0);
  *r1 = std::min(*r1, used ? u1 : 0);
  *c1 = std::min(*c1, used ? v1 : 0);
  return TRUE;
}

// Replaces whole-line markers by real indexes: a negative first row becomes rows 0 to the last
// used one, and columns likewise. A range without markers is left alone; with no used cells the
// active cell takes its place.
BOOL MakeRangeConcrete(HWND window, int* r0, int* c0, int* r1, int* c1)
{
  if (*r0 >= 0 && *c0 >= 0)
    return TRUE;
  int u0 = 0, v0 = 0, u1 = -1, v1 = -1;
  if (!E().wksGetUsedRange(window, &u0, &v0, &u1, &v1) || u1 < u0) {
    int row, col;
    if (!ActiveCell(window, &row, &col))
      return FALSE;
    *r0 = *r1 = row;
    *c0 = *c1 = col;
    return TRUE;
  }
  if (*r0 < 0) {
    *r0 = 0;
    *r1 = u1;
  }
  if (*c0 < 0) {
    *c0 = 0;
    *c1 = v1;
  }
  return TRUE;
}

// An empty sheet and a failed call both return FALSE without a report, leaving the rectangle
// unchanged.
BOOL GetUsedRect(HWND sheet, RECT* rect)
{
  int u0, v0, u1, v1;
  if (!E().wksGetUsedRange(sheet, &u0, &v0, &u1, &v1) || u1 < u0)
    return FALSE;
  *rect = RECT{v0, u0, v1 + 1, u1 + 1};
  return TRUE;
}

// Unlike GetUsedRect, this returns TRUE with all four values zero when there is no used range, so
// callers test the counts.
BOOL GetUsedRangeSize(HWND sheet, int* firstRow, int* firstCol, int* rows, int* cols)
{
  int u0, v0, u1, v1;
  if (!E().wksGetUsedRange(sheet, &u0, &v0, &u1, &v1) || u1 < u0) {
    *firstRow = *firstCol = *rows = *cols = 0;
    return TRUE;
  }
  *firstRow = u0;
  *firstCol = v0;
  *rows = u1 - u0 + 1;
  *cols = v1 - v0 + 1;
  return TRUE;
}

// An empty column span counts as all text.
bool RowIsAllText(HWND sheet, int row, int firstCol, int lastCol)
{
  for (int c = firstCol; c <= lastCol; ++c)
    if (E().wksGetCellType(sheet, row, c) != WKS_TEXT)
      return false;
  return true;
}

// Returns the caller's buffer, or a larger malloc block when the text does not fit, so the caller
// must compare the pointers and free a differing one with WksFree. Null means a reported failure,
// with nothing left to free.
void* ReadCellIntoBuffer(HWND sheet, int row, int col, void* buffer, int size, int* type)
{
  int t = E().wksGetCellType(sheet, row, col);
  if (t < 0) {
    ReportWksEngineError(sheet);
    return nullptr;
  }
  void* into = buffer;
  if (t == WKS_TEXT) {
    int length = E().wksGetCellTextLength(sheet, row, col);
    if (length < 0) {
      ReportWksEngineError(sheet);
      return nullptr;
    }
    // Text of 255 characters fits a buffer of 256; 256 characters need a block of 257. Other cell
    // types always use the caller's buffer.
    if (length + 1 > size) {  // the text and its terminating zero
      into = std::malloc(static_cast<size_t>(length) + 1);
      if (!into) {
        WKS_PLACE("Selections");
        ReportWksError(WKS_REPORT_ERROR, 19001);
        return nullptr;
      }
      size = length + 1;
    }
  }
  int got = E().wksGetCell(sheet, row, col, into, size);
  if (got < 0) {
    if (into != buffer)
      WksFree(into);
    ReportWksEngineError(sheet);
    return nullptr;
  }
  if (type)
    *type = got;
  return into;
}
