/*
 * Shifts cells, rows and columns in or out of a sheet and empties cells, then announces the area
 * touched. Structure picks one engine call by mode and works out the announced range from the used
 * range as it stood before the call. The commands wrap this in an engine action: begin, find the
 * target from the selection or a dialog, change, send the command's own notification on success,
 * then end the action with the outcome. Clearing takes a region of several rectangles and moves
 * nothing.
 */
#include "worksheet/WksCells.h"

#include <algorithm>

#include "afx/Dialog.h"
#include "worksheet/WksDialogs.h"
#include "shell/DialogHelpers.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksRegions.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

struct ChangedRange {
  int32_t firstRow, firstCol, lastRow, lastCol;
};

// The used range, read before the change; false when it cannot be read.
bool Used(HWND sheet, ChangedRange* u)
{
  int r0, c0, r1, c1;
  if (!E().wksGetUsedRange(sheet, &r0, &c0, &r1, &c1) || r1 < r0)
    return false;
  *u = ChangedRange{r0, c0, r1, c1};
  return true;
}

// Narrows the used range to what a shift touches: from the rectangle's start to the last used
// line, which an insertion pushes further out. With used rows 0 to 9 and columns 0 to 5, inserting
// at rows 2 to 3, columns 1 to 2 with a vertical shift gives rows 2 to 11, columns 1 to 2;
// deleting the same block gives rows 2 to 9.
ChangedRange Announced(ChangedRange u, const RECT& rect, int mode, bool insert)
{
  int r1 = rect.top, c1 = rect.left, r2 = rect.bottom - 1, c2 = rect.right - 1;
  // Only a block shift is limited across its direction; entire rows or columns keep the full used
  // width or height.
  if (mode == WKS_MODE_VERTICAL) {
    u.firstCol = std::max(u.firstCol, c1);
    u.lastCol = std::min(u.lastCol, c2);
  } else if (mode == WKS_MODE_HORIZONTAL) {
    u.firstRow = std::max(u.firstRow, r1);
    u.lastRow = std::min(u.lastRow, r2);
  }
  if (mode == WKS_MODE_VERTICAL || mode == WKS_MODE_ROWS) {
    u.firstRow = r1;
    u.lastRow = u.lastRow + (insert ? r2 - r1 + 1 : 0);
  } else {
    u.firstCol = c1;
    u.lastCol = u.lastCol + (insert ? c2 - c1 + 1 : 0);
  }
  return u;
}

bool Structure(HWND sheet, const RECT& rect, int mode, bool insert)
{
  if (mode < WKS_MODE_VERTICAL || mode > WKS_MODE_COLUMNS)
    return false;
  ChangedRange u;
  // Read first, because after the engine call the used range would already reflect the moved
  // lines.
  if (!Used(sheet, &u))
    return true;  // an empty sheet: nothing moves
  WksRange r{static_cast<int>(rect.top), static_cast<int>(rect.left), static_cast<int>(rect.bottom - 1),
             static_cast<int>(rect.right - 1)};
  BOOL ok;
  switch (mode) {
    case WKS_MODE_VERTICAL:
      ok = insert ? E().wksInsertCells(sheet, &r, WKS_INSERT_DOWN) : E().wksDeleteCells(sheet, &r, WKS_DELETE_UP);
      break;
    case WKS_MODE_HORIZONTAL:
      ok = insert ? E().wksInsertCells(sheet, &r, WKS_INSERT_RIGHT) : E().wksDeleteCells(sheet, &r, WKS_DELETE_LEFT);
      break;
    case WKS_MODE_ROWS:
      ok = insert ? E().wksInsertRows(sheet, r.firstRow, r.lastRow - r.firstRow + 1)
                  : E().wksDeleteRows(sheet, r.firstRow, r.lastRow - r.firstRow + 1);
      break;
    default:
      ok = insert ? E().wksInsertColumns(sheet, r.firstCol, r.lastCol - r.firstCol + 1)
                  : E().wksDeleteColumns(sheet, r.firstCol, r.lastCol - r.firstCol + 1);
      break;
  }
  ChangedRange changed = Announced(u, rect, mode, insert);
  SendWksNotification(sheet, WKSN_CELLS_CHANGED, &changed);
  return ok != 0;
}

// The Insert or Delete dialog: the mode of the checked button; 0 on Cancel.
class ShiftDialog : public CWLDialog {
 public:
  explicit ShiftDialog(bool insert, CWnd* parent) : CWLDialog(insert ? 19154 : 19155, parent) {}
  BOOL OnInitDialog() override
  {
    CWLDialog::OnInitDialog();
    CheckRadioButton(101, 104, 101);  // every time the first button
    return TRUE;
  }
  void OnOK() override
  {
    // In the order of the buttons, which is not that of the mode numbers: button 101 gives the
    // horizontal shift, mode 2, and button 102 the vertical one, mode 1.
    static const int modes[] = {WKS_MODE_HORIZONTAL, WKS_MODE_VERTICAL, WKS_MODE_ROWS, WKS_MODE_COLUMNS};
    int checked = GetCheckedRadioButton(101, 104);
    if (checked < 101 || checked > 104) {
      WKS_PLACE("WksAfxUtils");
      ReportWksError(WKS_REPORT_ERROR, 19000);
      mode = WKS_MODE_HORIZONTAL;
    } else {
      mode = modes[checked - 101];
    }
    CWLDialog::OnOK();
  }
  int mode = 0;
};

// The command's rectangle and mode; false when cancelled or refused.
bool ChooseMode(HWND sheet, CWnd* parent, bool insert, RECT* rect, int* mode)
{
  if (!GetSelectionRect(sheet, rect))
    return false;
  if (rect->left < 0 && rect->top < 0) {  // the whole sheet: entire columns from column 0
    *rect = RECT{0, 0, g_wks.maxCol + 1, 1};
    *mode = WKS_MODE_COLUMNS;
    return true;
  }
  if (rect->top < 0) {
    rect->top = 0;
    rect->bottom = 1;
    *mode = WKS_MODE_COLUMNS;
    return true;
  }
  if (rect->left < 0) {
    rect->left = 0;
    rect->right = 1;
    *mode = WKS_MODE_ROWS;
    return true;
  }
  EnsureProgramDialogs();
  ShiftDialog dialog(insert, parent);
  if (dialog.DoModal() != IDOK)
    return false;
  *mode = dialog.mode;
  return true;
}

struct CommandRecord {
  RECT rect;
  int32_t mode;
};

bool StructureCommand(HWND sheet, CWnd* parent, bool insert)
{
  if (!BeginWksAction(sheet, insert ? 19215 : 19214))
    return false;
  RECT rect;
  int mode = 0;
  // The dialog runs inside the action, so a cancel falls through to wksEndAction with false rather
  // than returning early.
  bool ok = ChooseMode(sheet, parent, insert, &rect, &mode);
  if (ok)
    ok = insert ? InsertWksCells(sheet, rect, mode) : DeleteWksCells(sheet, rect, mode);
  if (ok) {
    CommandRecord rec{rect, mode};
    SendWksNotification(sheet, insert ? WKSN_CELLS_INSERTED : WKSN_CELLS_DELETED, &rec);
  }
  E().wksEndAction(sheet, ok);
  return ok;
}

}  // namespace

bool InsertWksCells(HWND sheet, const RECT& rect, int mode) { return Structure(sheet, rect, mode, true); }
bool DeleteWksCells(HWND sheet, const RECT& rect, int mode) { return Structure(sheet, rect, mode, false); }

bool ClearWksRanges(HWND sheet, const WksRegion* selection)
{
  if (!selection || selection->header.count == 0)
    return true;
  // Starts inside out so that the first range replaces all four bounds. The box is a bounding
  // rectangle and may take in cells that were not cleared: the single cells 0,0 and 5,5 give 0,0
  // to 5,5.
  ChangedRange box{INT32_MAX, INT32_MAX, -1, -1};
  bool ok = true;
  for (const RECT& r : RegionRects(selection)) {
    WksRange range{static_cast<int>(std::max<LONG>(r.top, 0)), static_cast<int>(std::max<LONG>(r.left, 0)),
                   static_cast<int>(r.top < 0 ? g_wks.maxRow : r.bottom - 1),
                   static_cast<int>(r.left < 0 ? g_wks.maxCol : r.right - 1)};
    // Widened before the engine call, so a range that fails is announced too; the loop then stops
    // and later ranges are not added.
    box.firstRow = std::min(box.firstRow, range.firstRow);
    box.firstCol = std::min(box.firstCol, range.firstCol);
    box.lastRow = std::max(box.lastRow, range.lastRow);
    box.lastCol = std::max(box.lastCol, range.lastCol);
    if (!E().wksDeleteCells(sheet, &range, WKS_DELETE_CLEAR)) {
      ok = false;
      break;
    }
  }
  SendWksNotification(sheet, WKSN_CELLS_CHANGED, &box);
  return ok;
}

bool ClearWksRange(HWND sheet, int firstRow, int firstCol, int lastRow, int lastCol)
{
  WksRegionScope region(RangeRegion(firstRow, firstCol, lastRow, lastCol));
  return region.Get() && ClearWksRanges(sheet, region.Get());
}

bool WksInsertCommand(HWND sheet, CWnd* parent) { return StructureCommand(sheet, parent, true); }
bool WksDeleteCommand(HWND sheet, CWnd* parent) { return StructureCommand(sheet, parent, false); }

bool WksClearCommand(HWND sheet)
{
  if (!BeginWksAction(sheet, 19213))
    return false;
  WksRegionScope region(SelectionOrActiveCellRegion(sheet, 1));
  bool ok = region.Get() && ClearWksRanges(sheet, region.Get());
  if (ok)
    SendWksNotification(sheet, WKSN_CELLS_CLEARED, region.Get());
  E().wksEndAction(sheet, ok);
  return ok;
}
