/*
 * Reads and writes cell formats, column widths and row heights over worksheet regions. Reading
 * picks one reference value and compares the used part of the region with it, collecting the
 * fields that differ in a mask; writing takes the same bits as a keep mask and merges the new
 * record around them. Regions are handled as rectangles in which a negative top or left means
 * whole columns or rows, and that class decides which engine calls are used. Sizes follow a
 * similar pattern without a mask, and the two size commands add a dialog and an engine action.
 */
#include "worksheet/WksCellFormats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "afx/Wnd.h"
#include "shell/DialogHelpers.h"
#include "worksheet/WksDialogs.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksRegions.h"
#include "worksheet/WksServices.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

// Milliseconds allowed to one scan, shared by the format scan and the size scan.
int g_scanLimit = 1000;

// Ordered by reach, because ReferenceFormat compares these values to find the widest rectangle.
enum Class { kBlock = 0, kRows = 1, kColumns = 2, kSheet = 3 };

// Both edges are tested first; otherwise a rectangle for the whole sheet would pass as whole
// columns.
Class ClassOf(const RECT& r)
{
  if (r.left < 0 && r.top < 0)
    return kSheet;
  if (r.top < 0)
    return kColumns;
  if (r.left < 0)
    return kRows;
  return kBlock;
}

// A clock that says when a scan has taken its time.
class ScanClock {
 public:
  ScanClock() : m_start(std::chrono::steady_clock::now()) {}
  // Counts one item; true when the scan must end.
  bool Tick()
  {
    // The clock is read at every 200th item only, so a scan of fewer than 200 items cannot run out
    // of time, whatever the limit.
    if (++m_count % 200 != 0)
      return false;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    return ms.count() >= g_scanLimit;
  }

 private:
  std::chrono::steady_clock::time_point m_start;
  long long m_count = 0;
};

// Bottom and right are exclusive: a rectangle with top 2 and bottom 5 holds rows 2 to 4.
bool InRect(const RECT& r, int row, int col) { return row >= r.top && row < r.bottom && col >= r.left && col < r.right; }

// Fetches the format that the rest of the region is compared with. It returns false for an empty
// list or when the engine call fails.
bool ReferenceFormat(HWND sheet, const std::vector<RECT>& rects, WksFormat* f)
{
  int best = -1;
  // A later rectangle wins only with a higher class, so the first of equals stays. For a block
  // followed by whole columns the column format is the reference.
  for (size_t i = 0; i < rects.size(); ++i)
    if (best < 0 || ClassOf(rects[i]) > ClassOf(rects[static_cast<size_t>(best)]))
      best = static_cast<int>(i);
  if (best < 0)
    return false;
  const RECT& r = rects[static_cast<size_t>(best)];
  switch (ClassOf(r)) {
    case kSheet: return E().wksGetDefaultFormat(sheet, f);
    case kColumns: return E().wksGetColumnFormat(sheet, r.left, f);
    case kRows: return E().wksGetRowFormat(sheet, r.top, f);
    default: {
      // the active cell when the region holds it, else the first block's
      // first cell: a uniform block reads uniform
      int row = 0, col = 0;
      // If the active cell cannot be read, inside stays false and the block's first cell is used.
      bool active = E().wksGetActiveCell(sheet, &row, &col);
      bool inside = false;
      for (const RECT& b : rects)
        inside = inside || (active && ClassOf(b) == kBlock && InRect(b, row, col));
      if (!inside) {
        row = r.top;
        col = r.left;
      }
      return E().wksGetCellFormat(sheet, row, col, f);
    }
  }
}

}  // namespace

void SetWksFormatScanLimit(int milliseconds) { g_scanLimit = milliseconds; }

// Adds bits and clears none, so one mask can gather differences over many calls. Flags 3 against 2
// differ in bit 1 alone and set just the thousands bit. The date and time format numbers are not
// compared.
void CompareWksFormat(const WksFormat& a, const WksFormat& b, uint32_t* mask)
{
  if (a.numericType != b.numericType)
    *mask |= WKS_FMT_NUMERIC_TYPE;
  if (a.digits != b.digits)
    *mask |= WKS_FMT_DIGITS;
  if ((a.flags ^ b.flags) & 1)
    *mask |= WKS_FMT_THOUSANDS;
  if ((a.flags ^ b.flags) & 2)
    *mask |= WKS_FMT_FLAG1;
  if (a.alignment != b.alignment)
    *mask |= WKS_FMT_ALIGNMENT;
  if (a.backColor != b.backColor)
    *mask |= WKS_FMT_BACK_COLOR;
  if (a.attribute != b.attribute)
    *mask |= WKS_FMT_ATTRIBUTE;
}

// Copies into t the fields whose keep bit is clear. With flags 3 in t, flags 0 in n and only
// WKS_FMT_FLAG1 kept, bit 1 is cleared and bit 2 survives, which leaves 2.
void MergeWksFormat(const WksFormat& n, uint32_t keep, WksFormat* t)
{
  if (!(keep & WKS_FMT_NUMERIC_TYPE))
    t->numericType = n.numericType;
  if (!(keep & WKS_FMT_DIGITS))
    t->digits = n.digits;
  if (!(keep & WKS_FMT_THOUSANDS))
    t->flags = static_cast<uint16_t>((t->flags & ~1u) | (n.flags & 1u));
  if (!(keep & WKS_FMT_FLAG1))
    t->flags = static_cast<uint16_t>((t->flags & ~2u) | (n.flags & 2u));
  if (!(keep & WKS_FMT_ALIGNMENT))
    t->alignment = n.alignment;
  if (!(keep & WKS_FMT_BACK_COLOR))
    t->backColor = n.backColor;
  if (!(keep & WKS_FMT_ATTRIBUTE))
    t->attribute = n.attribute;
  // These two have no bit in the mask, so they come from n whatever keep holds.
  t->dateFormat = n.dateFormat;
  t->timeFormat = n.timeFormat;
}

// Returns the reference format and the mask of fields that differ from it somewhere in the region.
// Cells beyond the used range are not visited one by one; the column, row or default format stands
// for them, which keeps the work within the size of the used range.
BOOL GetWksRegionFormat(HWND sheet, const WksRegion* region, WksFormat* format, uint32_t* mixed)
{
  *mixed = 0;
  std::vector<RECT> rects = RegionRects(region);
  if (!ReferenceFormat(sheet, rects, format))
    return ReportWksEngineError(sheet);
  int u0, v0, u1, v1;
  // With no used range there is nothing to compare, so the reference is the answer and the mask
  // stays 0.
  if (!E().wksGetUsedRange(sheet, &u0, &v0, &u1, &v1) || u1 < u0)
    return TRUE;
  ScanClock clock;
  bool compareDefault = false;
  // Adds one format's differences to the mask. When the time is up it returns false, and the
  // callers then return TRUE with the differences found so far.
  auto compare = [&](const WksFormat& f) {
    CompareWksFormat(f, *format, mixed);
    if (clock.Tick()) {
      WKS_PLACE("Formats");
      ReportWksError(WKS_REPORT_WARNING, 19032);
      return false;
    }
    return true;
  };
  for (const RECT& r : rects) {
    int r0 = r.top, r1 = r.bottom - 1, c0 = r.left, c1 = r.right - 1;
    // Clips the rectangle to the used range. Rows 0 to 9 over used rows 0 to 4 give 0 to 4 here,
    // and rows 5 to 9 are left to the column formats. Without an overlap the start lies past the
    // end and the loop does not run.
    int ir0 = std::max(r0, u0), ir1 = std::min(r1, u1), ic0 = std::max(c0, v0), ic1 = std::min(c1, v1);
    WksFormat f;
    for (int c = ic0; c <= ic1; ++c)
      for (int row = ir0; row <= ir1; ++row) {
        if (!E().wksGetCellFormat(sheet, row, c, &f))
          return ReportWksEngineError(sheet);
        if (!compare(f))
          return TRUE;
      }
    // Stands in for the rows above or below the used range.
    if (ic0 <= ic1 && (r0 < u0 || r1 > u1))
      for (int c = ic0; c <= ic1; ++c) {
        if (!E().wksGetColumnFormat(sheet, c, &f))
          return ReportWksEngineError(sheet);
        if (!compare(f))
          return TRUE;
      }
    // Stands in for the columns left or right of the used range, by the format of each used row.
    if (ir0 <= ir1 && (c0 < v0 || c1 > v1))
      for (int row = ir0; row <= ir1; ++row) {
        if (!E().wksGetRowFormat(sheet, row, &f))
          return ReportWksEngineError(sheet);
        if (!compare(f))
          return TRUE;
      }
    // The part outside both the used rows and the used columns falls to the sheet default. That
    // format is the same for every rectangle, so one comparison after the loop is enough.
    if ((c0 < v0 || c1 > v1) && (r0 < u0 || r1 > u1))
      compareDefault = true;
  }
  if (compareDefault) {
    WksFormat f;
    if (!E().wksGetDefaultFormat(sheet, &f))
      return ReportWksEngineError(sheet);
    compare(f);
  }
  return TRUE;
}

BOOL GetWksRangeFormat(HWND sheet, int firstRow, int firstCol, int lastRow, int lastCol, WksFormat* format,
                       uint32_t* mixed)
{
  WksRegionScope region(RangeRegion(firstRow, firstCol, lastRow, lastCol));
  if (!region.Get()) {
    WKS_PLACE("Formats");
    ReportWksError(WKS_REPORT_ERROR, 19001);
    return FALSE;
  }
  return GetWksRegionFormat(sheet, region.Get(), format, mixed);
}

namespace {

// Writes the new record, or merges it into the current one.
bool WriteMerged(const WksFormat& current, const WksFormat& n, uint32_t keep, WksFormat* out)
{
  *out = current;
  // With keep 0 the whole record is replaced and the contents of current do not matter.
  if (keep == 0)
    *out = n;
  else
    MergeWksFormat(n, keep, out);
  return true;
}

}  // namespace

// Writes n over the region while the fields in keep stay as they are in each cell or line. A
// failed engine call or a refused progress step ends the rectangle being written and makes the
// result FALSE; nothing already written is taken back here.
BOOL ApplyWksRegionFormat(HWND sheet, const WksRegion* region, const WksFormat& n, uint32_t keep)
{
  // The writing goes by the split region, while the notification at the end uses the bounds of the
  // region passed in.
  WksRegionScope split(SplitWholeLines(region));
  if (!split.Get())
    return FALSE;
  std::vector<RECT> rects = RegionRects(split.Get());
  int u0 = 0, v0 = 0, rows = 0, cols = 0;
  // Without a used range whole lines have no cells to visit, and just their own formats are
  // written.
  if (!GetUsedRangeSize(sheet, &u0, &v0, &rows, &cols))
    rows = cols = 0;
  // Counts the steps that the passes below will report. With 10 used rows and 4 used columns the
  // whole sheet takes (10 + 1) * 4 + 1 = 45: ten cells and one line format per column, plus the
  // default. A change in the passes has to be matched here.
  long long estimate = 0;
  for (const RECT& r : rects) {
    switch (ClassOf(r)) {
      case kBlock: estimate += static_cast<long long>(r.bottom - r.top) * (r.right - r.left); break;
      case kSheet: estimate += static_cast<long long>(rows + 1) * cols + 1; break;
      case kColumns: estimate += static_cast<long long>(r.right - r.left) * (rows + 1); break;
      case kRows: estimate += static_cast<long long>(r.bottom - r.top) * (cols + 1); break;
    }
  }
  if (estimate < 1) {
    WKS_PLACE("Formats");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return FALSE;
  }
  WksRedrawSuspendScope suspend(sheet);
  WksProgress progress;
  if (!InitWksProgress(progress, sheet, 19235, true))
    return FALSE;
  // The estimate can exceed an int for large blocks, so it is capped for the progress display.
  StartWksProgress(progress, static_cast<int>(std::min<long long>(estimate, 0x7fffffff)), 1024);
  int done = 0;
  auto step = [&]() { return StepWksProgress(progress, ++done); };
  bool result = true;
  // whole columns (lines = columns) or whole rows: the cell pass, then the line's own format
  auto lines = [&](bool columns, int first, int last) -> bool {
    for (int line = first; line <= last; ++line) {
      // The used range bounds the walk along a line: u0 = 2 with rows = 3 visits rows 2 to 4, and
      // rows = 0 visits none.
      int from = columns ? u0 : v0, to = columns ? u0 + rows - 1 : v0 + cols - 1;
      int crossing = columns ? WKS_SOURCE_ROW : WKS_SOURCE_COLUMN;
      for (int k = from; k <= to; ++k) {
        int row = columns ? k : line, col = columns ? line : k;
        int source = E().wksGetCellFormatSource(sheet, row, col);
        WksFormat cell, out;
        // A cell with its own format is always written. One that takes its format from the
        // crossing line is written when fields are kept, because its kept fields come from that
        // line and not from this one. Cells fed by this line or the sheet default are left to the
        // line format set below.
        if (source == WKS_SOURCE_CELL || (source == crossing && keep != 0)) {
          if (!E().wksGetCellFormat(sheet, row, col, &cell))
            return ReportWksEngineError(sheet);
          WriteMerged(cell, n, keep, &out);
          if (!E().wksSetCellFormat(sheet, row, col, &out))
            return ReportWksEngineError(sheet);
        } else if (source < 0) {
          return ReportWksEngineError(sheet);
        } else if (source > WKS_SOURCE_CELL) {
          WKS_PLACE("Formats");
          ReportWksError(WKS_REPORT_ERROR, 19000);
          return false;
        }
        if (!step())
          return false;
      }
      // The line format comes after the cells, so the cell pass still reads sources and formats as
      // they were before the line changed. A line without a format of its own starts from the
      // sheet default, which supplies its kept fields.
      WksFormat own, out;
      bool has = columns ? E().wksColumnHasFormat(sheet, line) : E().wksRowHasFormat(sheet, line);
      bool got = has ? (columns ? E().wksGetColumnFormat(sheet, line, &own) : E().wksGetRowFormat(sheet, line, &own))
                     : E().wksGetDefaultFormat(sheet, &own);
      if (!got)
        return ReportWksEngineError(sheet);
      WriteMerged(own, n, keep, &out);
      if (!(columns ? E().wksSetColumnFormat(sheet, line, &out) : E().wksSetRowFormat(sheet, line, &out)))
        return ReportWksEngineError(sheet);
      if (!step())
        return false;
    }
    return true;
  };
  for (const RECT& r : rects) {
    bool ok = true;
    switch (ClassOf(r)) {
      case kBlock:
        for (int c = r.left; c < r.right && ok; ++c)
          for (int row = r.top; row < r.bottom && ok; ++row) {
            WksFormat cell, out;
            // With keep 0 WriteMerged replaces the whole record, so the cell need not be read.
            if (keep != 0 && !E().wksGetCellFormat(sheet, row, c, &cell)) {
              ok = ReportWksEngineError(sheet);
              break;
            }
            WriteMerged(cell, n, keep, &out);
            if (!E().wksSetCellFormat(sheet, row, c, &out))
              ok = ReportWksEngineError(sheet);
            else if (!step())
              ok = false;
          }
        break;
      case kSheet: {
        WksFormat def, out;
        if (!E().wksGetDefaultFormat(sheet, &def)) {
          ok = ReportWksEngineError(sheet);
          break;
        }
        // The default is written first, then the used columns with their cells. A column without
        // its own format reads the new default back and merges n into it again, which changes
        // nothing.
        WriteMerged(def, n, keep, &out);
        ok = E().wksSetDefaultFormat(sheet, &out) ? step() : ReportWksEngineError(sheet);
        if (ok && cols > 0)
          ok = lines(true, v0, v0 + cols - 1);
        break;
      }
      case kColumns: ok = lines(true, r.left, r.right - 1); break;
      case kRows: ok = lines(false, r.top, r.bottom - 1); break;
    }
    result = result && ok;
  }
  const RECT& b = region->header.bound;
  // First row, first column, last row, last column, with inclusive ends. Bounds of top 2, left 1,
  // bottom 5, right 4 give 2, 1, 4, 3; a whole-line direction has -1 as its last value.
  int32_t range[4] = {static_cast<int32_t>(b.top), static_cast<int32_t>(b.left),
                      static_cast<int32_t>(b.top < 0 ? -1 : b.bottom - 1),
                      static_cast<int32_t>(b.left < 0 ? -1 : b.right - 1)};
  // Sent after a failed or stopped pass too, since part of the region may already have changed.
  SendWksNotification(sheet, WKSN_FORMATS_CHANGED, range);
  EndWksProgress(progress);
  return result;
}

BOOL ApplyWksRangeFormat(HWND sheet, int firstRow, int firstCol, int lastRow, int lastCol, const WksFormat& format,
                         uint32_t keepMask)
{
  WksRegionScope region(RangeRegion(firstRow, firstCol, lastRow, lastCol));
  if (!region.Get()) {
    WKS_PLACE("Formats");
    ReportWksError(WKS_REPORT_WARNING, 0, "Can't get region data");
    return FALSE;
  }
  if (!ApplyWksRegionFormat(sheet, region.Get(), format, keepMask)) {
    WKS_PLACE("Formats");
    ReportWksError(WKS_REPORT_WARNING, 0, "Can't set cell formats");
    return FALSE;
  }
  return TRUE;
}

namespace {

BOOL SetSizes(HWND sheet, const WksRegion* region, int twips, bool columns)
{
  const RECT& b = region->header.bound;
  // A region that spans all columns (or all rows, for heights) changes just the sheet's default
  // size and skips the line loop and its progress.
  if (columns ? b.left < 0 : b.top < 0)
    return columns ? E().wksSetDefaultColumnWidth(sheet, twips) : E().wksSetDefaultRowHeight(sheet, twips);
  std::vector<RECT> rects = RegionRects(region);
  // One step per line: columns with left 2 and right 5 add 3.
  int total = 0;
  for (const RECT& r : rects)
    total += columns ? r.right - r.left : r.bottom - r.top;
  WksRedrawSuspendScope suspend(sheet);
  WksProgress progress;
  if (!InitWksProgress(progress, sheet, columns ? 19237 : 19236, true))
    return FALSE;
  StartWksProgress(progress, total, 75);
  int done = 0;
  bool ok = true;
  for (const RECT& r : rects) {
    int first = columns ? r.left : r.top, last = columns ? r.right - 1 : r.bottom - 1;
    // ok is tested here, so after a failure or a refused step the remaining rectangles are passed
    // over as well.
    for (int k = first; k <= last && ok; ++k) {
      if (!(columns ? E().wksSetColumnWidth(sheet, k, twips) : E().wksSetRowHeight(sheet, k, twips)))
        ok = ReportWksEngineError(sheet);
      else if (!StepWksProgress(progress, ++done))
        ok = false;
    }
  }
  EndWksProgress(progress);
  return ok;
}

// Returns TRUE and the size when the lines examined share one. On FALSE, which means that sizes
// differ or the scan ran out of time, *out is not touched.
BOOL CommonSize(HWND sheet, const WksRegion* region, int* out, bool columns)
{
  const RECT& b = region->header.bound;
  int def = columns ? E().wksGetDefaultColumnWidth(sheet) : E().wksGetDefaultRowHeight(sheet);
  bool all = columns ? b.left < 0 : b.top < 0;
  // The size that the others must match: the default when the region spans all lines, else that of
  // the first line in its bounds.
  int reference = all ? def : (columns ? E().wksGetColumnWidth(sheet, b.left) : E().wksGetRowHeight(sheet, b.top));
  int u0, v0, u1, v1;
  if (!E().wksGetUsedRange(sheet, &u0, &v0, &u1, &v1) || u1 < u0) {
    *out = reference;
    return TRUE;
  }
  int usedFirst = columns ? v0 : u0, usedLast = columns ? v1 : u1;
  std::vector<RECT> rects = RegionRects(region);
  bool outside = all;
  for (const RECT& r : rects) {
    int first = columns ? r.left : r.top, last = columns ? r.right - 1 : r.bottom - 1;
    // Notes whether the region reaches lines beyond the used range, which the scan below does not
    // visit.
    if (first < 0 || first < usedFirst || last > usedLast)
      outside = true;
  }
  // Lines beyond the used range are taken to have the default size. With used columns 0 to 4, a
  // selection of 0 to 9 and a first column that is not at the default, the sizes count as mixed
  // without a scan.
  if (outside && reference != def)
    return FALSE;
  ScanClock clock;
  for (const RECT& r : rects) {
    int first = columns ? r.left : r.top, last = columns ? r.right - 1 : r.bottom - 1;
    // A rectangle over all lines has no usable ends of its own, so the scan takes those of the
    // used range.
    if (first < 0)
      first = usedFirst, last = usedLast;
    for (int k = std::max(first, usedFirst); k <= std::min(last, usedLast); ++k) {
      int size = columns ? E().wksGetColumnWidth(sheet, k) : E().wksGetRowHeight(sheet, k);
      if (size != reference || clock.Tick())
        return FALSE;
    }
  }
  *out = reference;
  return TRUE;
}

}  // namespace

BOOL SetWksColumnWidths(HWND sheet, const WksRegion* region, int twips) { return SetSizes(sheet, region, twips, true); }
BOOL SetWksRowHeights(HWND sheet, const WksRegion* region, int twips) { return SetSizes(sheet, region, twips, false); }
BOOL GetWksColumnWidth(HWND sheet, const WksRegion* region, int* twips) { return CommonSize(sheet, region, twips, true); }
BOOL GetWksRowHeight(HWND sheet, const WksRegion* region, int* twips) { return CommonSize(sheet, region, twips, false); }

namespace {

// Dialog 19156: one number, a width in characters or a height in points.
class CWksSizeDlg : public CWLDialog {
 public:
  CWksSizeDlg(bool rows, double value, CWnd* parent) : CWLDialog(19156, parent), m_rows(rows), m_value(value) {}
  BOOL OnInitDialog() override
  {
    CWLDialog::OnInitDialog();
    if (m_rows) {
      SetWindowText("Row Height");
      SetDlgItemText(100, "&Row Height");
    }
    // A negative value means there is no common size to show, so the field starts empty.
    if (m_value >= 0)
      SetWksDlgItemDouble(this, 101, "%.2f", m_value);
    else
      SetDlgItemText(101, "");
    if (CWnd* edit = GetDlgItem(101))
      edit->SetFocus();
    // FALSE tells Windows that the focus has been set here and must not go to the first control.
    return FALSE;
  }
  void OnOK() override
  {
    double v;
    // A failed check keeps the dialog open and m_value as it was.
    if (!GetValidatedDouble(this, 101, &v, 3, 0, 512))
      return;
    m_value = v;
    CWLDialog::OnOK();
  }
  bool m_rows;
  double m_value;
};

// Carries the size in the dialog's unit, points or characters, and not in twips.
struct SizeNote {
  const WksRegion* region;
  double value;
};

// Runs either size command: find the region, offer its common size, set the new one and notify.
// The action is opened before the region is looked up, so each outcome has to pass the closing
// call at the end.
bool SizeCommand(HWND sheet, CWnd* parent, bool rows)
{
  BeginWksAction(sheet, rows ? 19211 : 19210);
  WksRegionScope region(SelectionOrActiveCellRegion(sheet, 1 | (rows ? 2 : 4)));
  bool ok = false;
  if (region.Get()) {
    int twips = -1;
    double initial = -1;
    // If the sizes differ, initial keeps its -1 and the dialog opens with an empty field. A point
    // is 20 twips, so 255 twips show as 12.75.
    if (rows ? GetWksRowHeight(sheet, region.Get(), &twips) : GetWksColumnWidth(sheet, region.Get(), &twips))
      initial = rows ? twips / 20.0 : TwipsToCharacters(twips);
    EnsureProgramDialogs();
    CWksSizeDlg dlg(rows, initial, parent);
    if (dlg.DoModal() == IDOK) {
      // Rounds to the nearest twip: 12.76 points give 255.2, then 255.7 with the half added, and
      // floor makes 255.
      int set = rows ? static_cast<int>(std::floor(dlg.m_value * 20 + 0.5)) : CharactersToTwips(dlg.m_value);
      ok = rows ? SetWksRowHeights(sheet, region.Get(), set) : SetWksColumnWidths(sheet, region.Get(), set);
      if (ok) {
        // The value is worked out from the rounded twips, so receivers get the size that was set,
        // 12.75 in the case of 12.76 typed.
        SizeNote note{region.Get(), rows ? set / 20.0 : TwipsToCharacters(set)};
        SendWksNotification(sheet, rows ? WKSN_ROW_HEIGHT : WKSN_COLUMN_WIDTH, &note);
      }
    }
  }
  // A cancelled dialog, a missing region and a failed change all end the action with ok false.
  E().wksEndAction(sheet, ok);
  return ok;
}

}  // namespace

bool WksColumnWidthCommand(HWND sheet, CWnd* parent) { return SizeCommand(sheet, parent, false); }
bool WksRowHeightCommand(HWND sheet, CWnd* parent) { return SizeCommand(sheet, parent, true); }
