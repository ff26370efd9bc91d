// The engine module's entry points: "wksGetInfo", "wksInitialize" and the
// functions of the engine table over the windows and sheets of WksWindows.h.
#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "vkwks/WksFilters.h"
#include "wsi/WsiKit.h"
#include "vkwks/WksWindows.h"

namespace vkwks {
namespace {

// Highest record version accepted from a host: wksGetInfo and wksInitialize take versions 1 to 7
// and refuse 0 or 8.
constexpr uint32_t kEngineVersion = 7;

// State of the one running engine. Its address doubles as the instance handle that wksInitialize
// returns and that Terminate and EnumSheets compare against. Sheets are not held here directly:
// each Window shares ownership of a SheetBox, so a sheet lives as long as some window shows it.
struct Engine {
  WksInitRecord init{};
  // Own copy of the host's string; init.applicationName is pointed at it, so the record stays
  // valid after the caller's buffer is gone.
  std::string appName;
  std::thread::id thread;
  // Sole owner of the Window objects. Each SheetBox keeps only raw pointers to them, so a window
  // has to leave its box's list before it is destroyed, as ReleaseWindow arranges.
  std::map<HWND, std::unique_ptr<Window>> windows;
  int lastError = WKSERR_NONE;  // of calls on no sheet
};
Engine* g_engine = nullptr;

// Checks only in debug builds, and passes while no engine exists; with NDEBUG the body is empty.
void CheckThread()
{
#ifndef NDEBUG
  assert(!g_engine || g_engine->thread == std::this_thread::get_id());  // user-interface thread only
#endif
}

// The usual way from a handle to its window. It leaves WindowOf's create argument at its default,
// whereas GetLastErrorCode and ReleaseWindowEntry pass false so that they cannot make a window as
// a side effect.
Window* W(HWND hwnd)
{
  CheckThread();
  return hwnd ? WindowOf(hwnd) : nullptr;
}

// The code is stored on the sheet's box, so windows that share a sheet also share its last error.
// With no window it goes to the engine instead. The fixed FALSE lets callers report and leave in a
// single return statement.
BOOL Fail(Window* w, int code)
{
  if (w)
    w->box->lastError = code;
  else if (g_engine)
    g_engine->lastError = code;
  return FALSE;
}

// Success wipes the earlier error of the sheet. A null window leaves the engine's own error as it
// was.
BOOL Ok(Window* w)
{
  if (w)
    w->box->lastError = WKSERR_NONE;
  return TRUE;
}

// Declares w and s in the calling function and may return from it, so it belongs once, at the top,
// of a function whose result can be FALSE. The cast to void keeps functions that use only w free
// of an unused-variable warning.
#define SHEET_OR_FAIL(hwnd)      \
  Window* w = W(hwnd);           \
  if (!w)                        \
    return Fail(nullptr, WKSERR_NOT_SHEET); \
  Sheet& s = w->box->sheet;      \
  (void)s

// The size counts the terminator, and longer text is cut: "Sheet1" into 4 bytes gives "She". A
// null buffer or a size below 1 writes nothing.
void CopyText(const std::string& text, char* buffer, int size)
{
  if (!buffer || size <= 0)
    return;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// kMaxRow and kMaxCol are the last valid indexes, not counts, hence the inclusive comparisons.
bool ValidCellArgs(int row, int col) { return row >= 0 && row <= kMaxRow && col >= 0 && col <= kMaxCol; }

// A range in -1 form made concrete to the sheet's limits; false when it is malformed.
bool Concrete(const WksRange& r, int* r0, int* c0, int* r1, int* c1)
{
  *r0 = r.firstRow < 0 ? 0 : r.firstRow;
  *c0 = r.firstCol < 0 ? 0 : r.firstCol;
  *r1 = r.firstRow < 0 ? kMaxRow : r.lastRow;
  *c1 = r.firstCol < 0 ? kMaxCol : r.lastCol;
  // A first index of -1 means the whole extent and the matching last index is then ignored:
  // firstRow -1 with columns 2 to 4 gives rows 0 to kMaxRow, columns 2 to 4. A first index of -2
  // is refused. The four outputs are written even when the result is false, so callers must test
  // the result before using them.
  return r.firstRow >= -1 && r.firstCol >= -1 && *r1 >= *r0 && *c1 >= *c0 && *r1 <= kMaxRow && *c1 <= kMaxCol;
}

// Repaints every window on the sheet, not just the one the call came through. Windows with redraw
// switched off are passed over and catch up when SetRedraw turns it on again.
void Changed(SheetBox& box)
{
  for (Window* w : box.windows)
    if (w->redraw)
      GridRepaint(*w);
}

// --- the table's functions -------------------------------------------------

BOOL Terminate(void* instance)
{
  // Accepts only the pointer that wksInitialize handed out for the engine now running.
  if (!g_engine || instance != g_engine)
    return FALSE;
  // ReleaseWindow erases from this same map, so the handles are gathered first; erasing inside the
  // loop over the map would invalidate its iterator.
  std::vector<HWND> handles;
  for (auto& [h, w] : g_engine->windows)
    handles.push_back(h);
  for (HWND h : handles)
    ReleaseWindow(h);
  // The registered formats are not members of Engine, so deleting it would not drop them.
  ForgetRegisteredFormats();
  delete g_engine;
  // wksInitialize refuses while this is set; clearing it allows a new start.
  g_engine = nullptr;
  return TRUE;
}

// Returns 0 when the handle has no window, without recording an error.
UINT GetSheetId(HWND hwnd)
{
  Window* w = W(hwnd);
  return w ? w->box->sheet.Id() : 0;
}

int GetLastErrorCode(HWND hwnd)
{
  // Asking for an error must not create a window for an unknown handle, so create is false. Such a
  // handle gets the engine's error, which is where Fail puts the failures that had no sheet.
  // Reading the code does not clear it.
  Window* w = hwnd ? WindowOf(hwnd, false) : nullptr;
  if (w)
    return w->box->lastError;
  return g_engine ? g_engine->lastError : WKSERR_NOT_SHEET;
}

BOOL SetModified(HWND hwnd, BOOL flag)
{
  SHEET_OR_FAIL(hwnd);
  s.SetModified(flag != 0);
  return Ok(w);
}

// FALSE can mean either an unmodified sheet or no window; neither case changes the last error.
BOOL IsModified(HWND hwnd)
{
  Window* w = W(hwnd);
  return w && w->box->sheet.IsModified();
}

int HitTest(HWND hwnd, int x, int y)
{
  Window* w = W(hwnd);
  return w ? GridHitTest(*w, x, y) : WKS_HIT_NOWHERE;
}

// The result is the total number of sheets, even when capacity is smaller, so a host can call with
// a null buffer first and size its array from the answer.
int EnumSheets(void* instance, HWND* out, int capacity)
{
  if (!g_engine || instance != g_engine)
    return 0;
  std::vector<HWND> sheets;
  // A sheet shown in several windows is reported once, through the first window in its box: with
  // windows A and B on one sheet, only A is listed.
  for (auto& [h, w] : g_engine->windows)
    if (!w->box->windows.empty() && w->box->windows.front() == w.get())
      sheets.push_back(h);
  for (int i = 0; out && i < capacity && i < static_cast<int>(sheets.size()); ++i)
    out[i] = sheets[i];
  return static_cast<int>(sheets.size());
}

// Lists all windows on the sheet, the one asked about included. As in EnumSheets the full count
// comes back whatever the capacity.
int EnumSheetWindows(HWND hwnd, HWND* out, int capacity)
{
  Window* w = W(hwnd);
  if (!w)
    return 0;
  const auto& list = w->box->windows;
  for (int i = 0; out && i < capacity && i < static_cast<int>(list.size()); ++i)
    out[i] = list[i]->hwnd;
  return static_cast<int>(list.size());
}

// Makes the second window show the first one's sheet. The sheet it showed before is freed if no
// other window holds it.
BOOL AttachWindow(HWND sheet, HWND window)
{
  Window* from = W(sheet);
  Window* to = W(window);
  // The error lands on the first window's sheet if that one was found, otherwise on the engine.
  if (!from || !to)
    return Fail(from, WKSERR_NOT_SHEET);
  // Attaching to the sheet already shown is a success that keeps the window's position and
  // selection.
  if (to->box == from->box)
    return Ok(to);
  auto& old = to->box->windows;
  // The window has to leave the old list before its box is reassigned: the reference points into
  // the old box, which the assignment may destroy.
  old.erase(std::remove(old.begin(), old.end(), to), old.end());
  to->box = from->box;
  to->box->windows.push_back(to);
  // Active cell, scroll position and selection belonged to the previous sheet, so the window
  // starts again at row 0, column 0.
  to->activeRow = to->activeCol = to->topRow = to->leftCol = 0;
  to->selection.clear();
  GridRepaint(*to);
  return Ok(to);
}

// Returns the cell's type, or -1 on failure. A number is copied as a raw double, text with its
// terminator, and any other type leaves an empty string if there is a buffer for it.
int GetCell(HWND hwnd, int row, int col, void* buffer, int size)
{
  Window* w = W(hwnd);
  if (!w || !ValidCellArgs(row, col)) {
    Fail(w, w ? WKSERR_ARGUMENT : WKSERR_NOT_SHEET);
    return -1;
  }
  Sheet& s = w->box->sheet;
  double v = 0;
  const std::string* text = nullptr;
  int type = s.ValueAt(row, col, &v, &text);
  if (type == WKS_NUMBER) {
    if (!buffer || size < static_cast<int>(sizeof(double))) {
      Fail(w, WKSERR_BUFFER);
      return -1;
    }
    // Copied bytewise because the caller's buffer need not be aligned for a double.
    std::memcpy(buffer, &v, sizeof v);
  } else if (type == WKS_TEXT) {
    const std::string& t = *text;
    // Text is never cut here, unlike in GetCellText: "abc" needs 4 bytes, and a size of 3 fails
    // with WKSERR_BUFFER.
    if (!buffer || size < 1 || static_cast<size_t>(size) <= t.size()) {
      Fail(w, WKSERR_BUFFER);
      return -1;
    }
    std::memcpy(buffer, t.c_str(), t.size() + 1);
  } else if (buffer && size > 0) {
    // An empty cell needs no buffer at all, so null is accepted here, though it fails for numbers
    // and text.
    static_cast<char*>(buffer)[0] = '\0';
  }
  Ok(w);
  return type;
}

BOOL SetCell(HWND hwnd, int row, int col, const void* data, int type)
{
  SHEET_OR_FAIL(hwnd);
  // Null data is allowed only for WKS_EMPTY, which never reads it.
  if (!ValidCellArgs(row, col) || type < 0 || type > WKS_TEXT || (type != WKS_EMPTY && !data))
    return Fail(w, WKSERR_ARGUMENT);
  bool ok;
  if (type == WKS_NUMBER) {
    double v;
    // The host's pointer may not be aligned for a double, so it is copied rather than
    // dereferenced.
    std::memcpy(&v, data, sizeof v);
    ok = s.SetNumber(row, col, v);
  } else if (type == WKS_TEXT) {
    ok = s.SetText(row, col, static_cast<const char*>(data));
  } else {
    ok = s.SetEmpty(row, col);
  }
  // The setters report only false; WasCancelled tells a cancelled change from one that ran out of
  // memory. On success there is no call to Changed here, unlike in the structural functions.
  if (!ok)
    return Fail(w, s.WasCancelled() ? WKSERR_CANCELLED : WKSERR_MEMORY);
  return Ok(w);
}

int GetCellType(HWND hwnd, int row, int col)
{
  Window* w = W(hwnd);
  if (!w || !ValidCellArgs(row, col)) {
    Fail(w, w ? WKSERR_ARGUMENT : WKSERR_NOT_SHEET);
    return -1;
  }
  return w->box->sheet.GetType(row, col);
}

// Counts bytes without the terminator, so a result of 5 means that GetCellText needs a size of 6
// to return the text whole.
int GetCellTextLength(HWND hwnd, int row, int col)
{
  Window* w = W(hwnd);
  if (!w || !ValidCellArgs(row, col)) {
    Fail(w, w ? WKSERR_ARGUMENT : WKSERR_NOT_SHEET);
    return -1;
  }
  return static_cast<int>(w->box->sheet.DisplayText(row, col).size());
}

// Copies the displayed text, not the raw value, and cuts it to the buffer without reporting an
// error.
BOOL GetCellText(HWND hwnd, int row, int col, char* buffer, int size)
{
  SHEET_OR_FAIL(hwnd);
  if (!ValidCellArgs(row, col) || !buffer || size < 1)
    return Fail(w, WKSERR_ARGUMENT);
  CopyText(s.DisplayText(row, col), buffer, size);
  return Ok(w);
}

BOOL GetCellFormat(HWND hwnd, int row, int col, WksFormat* f)
{
  SHEET_OR_FAIL(hwnd);
  if (!ValidCellArgs(row, col) || !f)
    return Fail(w, WKSERR_ARGUMENT);
  *f = s.CellFormat(row, col);
  return Ok(w);
}

// The format pointer goes on to the sheet unchecked, null included, while the matching getter
// refuses null because it writes through it.
BOOL SetCellFormat(HWND hwnd, int row, int col, const WksFormat* f)
{
  SHEET_OR_FAIL(hwnd);
  if (!ValidCellArgs(row, col))
    return Fail(w, WKSERR_ARGUMENT);
  if (!s.SetCellFormat(row, col, f))
    return Fail(w, s.WasCancelled() ? WKSERR_CANCELLED : WKSERR_MEMORY);
  return Ok(w);
}

BOOL GetRowFormat(HWND hwnd, int row, WksFormat* f)
{
  SHEET_OR_FAIL(hwnd);
  if (row < 0 || row > kMaxRow || !f)
    return Fail(w, WKSERR_ARGUMENT);
  *f = s.RowFormat(row);
  return Ok(w);
}

BOOL SetRowFormat(HWND hwnd, int row, const WksFormat* f)
{
  SHEET_OR_FAIL(hwnd);
  // The row is not checked here; any refusal by the sheet is reported as a bad argument. The
  // column format, width and height setters work the same way.
  return s.SetRowFormat(row, f) ? Ok(w) : Fail(w, WKSERR_ARGUMENT);
}

BOOL GetColumnFormat(HWND hwnd, int col, WksFormat* f)
{
  SHEET_OR_FAIL(hwnd);
  if (col < 0 || col > kMaxCol || !f)
    return Fail(w, WKSERR_ARGUMENT);
  *f = s.ColumnFormat(col);
  return Ok(w);
}

BOOL SetColumnFormat(HWND hwnd, int col, const WksFormat* f)
{
  SHEET_OR_FAIL(hwnd);
  return s.SetColumnFormat(col, f) ? Ok(w) : Fail(w, WKSERR_ARGUMENT);
}

BOOL GetDefaultFormat(HWND hwnd, WksFormat* f)
{
  SHEET_OR_FAIL(hwnd);
  if (!f)
    return Fail(w, WKSERR_ARGUMENT);
  *f = s.DefaultFormat();
  return Ok(w);
}

BOOL SetDefaultFormat(HWND hwnd, const WksFormat* f)
{
  SHEET_OR_FAIL(hwnd);
  // Null is refused because the record is dereferenced below, whereas the cell, row and column
  // setters pass the pointer itself.
  if (!f)
    return Fail(w, WKSERR_ARGUMENT);
  s.SetDefaultFormat(*f);
  return Ok(w);
}

BOOL RowHasFormat(HWND hwnd, int row)
{
  Window* w = W(hwnd);
  return w && w->box->sheet.RowHasFormat(row);
}

BOOL ColumnHasFormat(HWND hwnd, int col)
{
  Window* w = W(hwnd);
  return w && w->box->sheet.ColumnHasFormat(col);
}

int GetCellFormatSource(HWND hwnd, int row, int col)
{
  Window* w = W(hwnd);
  return w ? w->box->sheet.FormatSource(row, col) : -1;
}

// The range check comes before the sheet is asked, and -1 stands for both a bad column and a
// missing window. No error is recorded, so the caller has only the return value to go by.
int GetColumnWidth(HWND hwnd, int col)
{
  Window* w = W(hwnd);
  return w && col >= 0 && col <= kMaxCol ? w->box->sheet.ColumnWidth(col) : -1;
}

// Widths and heights are in twips, 1440 to the inch.
BOOL SetColumnWidth(HWND hwnd, int col, int twips)
{
  SHEET_OR_FAIL(hwnd);
  return s.SetColumnWidth(col, twips) ? Ok(w) : Fail(w, WKSERR_ARGUMENT);
}

int GetRowHeight(HWND hwnd, int row)
{
  Window* w = W(hwnd);
  return w && row >= 0 && row <= kMaxRow ? w->box->sheet.RowHeight(row) : -1;
}

BOOL SetRowHeight(HWND hwnd, int row, int twips)
{
  SHEET_OR_FAIL(hwnd);
  return s.SetRowHeight(row, twips) ? Ok(w) : Fail(w, WKSERR_ARGUMENT);
}

int GetDefaultColumnWidth(HWND hwnd)
{
  Window* w = W(hwnd);
  return w ? w->box->sheet.DefaultColumnWidth() : -1;
}

BOOL SetDefaultColumnWidth(HWND hwnd, int twips)
{
  SHEET_OR_FAIL(hwnd);
  return s.SetDefaultColumnWidth(twips) ? Ok(w) : Fail(w, WKSERR_ARGUMENT);
}

int GetDefaultRowHeight(HWND hwnd)
{
  Window* w = W(hwnd);
  return w ? w->box->sheet.DefaultRowHeight() : -1;
}

BOOL SetDefaultRowHeight(HWND hwnd, int twips)
{
  SHEET_OR_FAIL(hwnd);
  return s.SetDefaultRowHeight(twips) ? Ok(w) : Fail(w, WKSERR_ARGUMENT);
}

// Each output pointer may be null. FALSE with a last error of WKSERR_NONE means that the sheet is
// empty, not that the call failed.
BOOL GetUsedRange(HWND hwnd, int* r0, int* c0, int* r1, int* c1)
{
  SHEET_OR_FAIL(hwnd);
  int a, b, c, d;
  bool used = s.UsedRange(&a, &b, &c, &d);
  if (r0) *r0 = a;
  if (c0) *c0 = b;
  if (r1) *r1 = c;
  if (c1) *c1 = d;
  Ok(w);
  return used;
}

// A column without cells yields first 0 and last -1, so last - first + 1 comes out as 0.
BOOL GetColumnExtent(HWND hwnd, int col, int* first, int* last)
{
  SHEET_OR_FAIL(hwnd);
  int a = 0, b = -1;
  bool used = s.ColumnExtent(col, &a, &b);
  if (first) *first = used ? a : 0;
  if (last) *last = used ? b : -1;
  Ok(w);
  return used;
}

// A null name becomes an empty one. Nothing is repainted until EndAction.
BOOL BeginAction(HWND hwnd, const char* name)
{
  SHEET_OR_FAIL(hwnd);
  s.BeginAction(name ? name : "");
  return Ok(w);
}

// Windows are repainted whether the action is kept or given up, since either may change what they
// show. FALSE with WKSERR_NO_ACTION means that the sheet had no action to end.
BOOL EndAction(HWND hwnd, BOOL success)
{
  SHEET_OR_FAIL(hwnd);
  if (!s.EndAction(success != 0))
    return Fail(w, WKSERR_NO_ACTION);
  Changed(*w->box);
  return Ok(w);
}

BOOL GetUndoName(HWND hwnd, char* buffer, int size)
{
  SHEET_OR_FAIL(hwnd);
  // Checked first so that the name is read only when there is something to undo; GetRedoName does
  // the same for redo.
  if (!s.CanUndo())
    return Fail(w, WKSERR_NO_ACTION);
  CopyText(s.UndoName(), buffer, size);
  return Ok(w);
}

BOOL GetRedoName(HWND hwnd, char* buffer, int size)
{
  SHEET_OR_FAIL(hwnd);
  if (!s.CanRedo())
    return Fail(w, WKSERR_NO_ACTION);
  CopyText(s.RedoName(), buffer, size);
  return Ok(w);
}

BOOL UndoAction(HWND hwnd)
{
  SHEET_OR_FAIL(hwnd);
  if (!s.Undo())
    return Fail(w, WKSERR_NO_ACTION);
  Changed(*w->box);
  return Ok(w);
}

BOOL RedoAction(HWND hwnd)
{
  SHEET_OR_FAIL(hwnd);
  if (!s.Redo())
    return Fail(w, WKSERR_NO_ACTION);
  Changed(*w->box);
  return Ok(w);
}

// Common ending of the insert, delete and clear calls. The sheet operation has already run as the
// argument; this turns its result into an error code or a repaint. Every refusal that is not a
// cancellation is reported as WKSERR_FULL.
BOOL Structural(Window* w, bool ok)
{
  if (!ok)
    return Fail(w, w->box->sheet.WasCancelled() ? WKSERR_CANCELLED : WKSERR_FULL);
  Changed(*w->box);
  return Ok(w);
}

// The mode matters only when both rows and columns are bounded. With one of them in -1 form,
// entire rows or columns move and the mode is not looked at.
BOOL InsertCells(HWND hwnd, const WksRange* range, int mode)
{
  SHEET_OR_FAIL(hwnd);
  int r0, c0, r1, c1;
  if (!range || !Concrete(*range, &r0, &c0, &r1, &c1))
    return Fail(w, WKSERR_ARGUMENT);
  if (range->firstRow < 0 && range->firstCol < 0)
    return Fail(w, WKSERR_ARGUMENT);  // nothing can move out of the way of a whole sheet
  // Both bounds are inclusive, so rows 2 to 4 make a count of 3.
  if (range->firstCol < 0)  // entire rows
    return Structural(w, s.InsertRows(r0, r1 - r0 + 1));
  if (range->firstRow < 0)  // entire columns
    return Structural(w, s.InsertColumns(c0, c1 - c0 + 1));
  if (mode == WKS_INSERT_DOWN)
    return Structural(w, s.InsertCellsDown(r0, c0, r1, c1));
  if (mode == WKS_INSERT_RIGHT)
    return Structural(w, s.InsertCellsRight(r0, c0, r1, c1));
  return Fail(w, WKSERR_ARGUMENT);
}

BOOL DeleteCells(HWND hwnd, const WksRange* range, int mode)
{
  SHEET_OR_FAIL(hwnd);
  int r0, c0, r1, c1;
  if (!range || !Concrete(*range, &r0, &c0, &r1, &c1))
    return Fail(w, WKSERR_ARGUMENT);
  // Tested before the whole-row and whole-column forms, because clearing moves nothing and applies
  // to all of them.
  if (mode == WKS_DELETE_CLEAR) {
    int u0, v0, u1, v1;
    if (!s.UsedRange(&u0, &v0, &u1, &v1))
      return Ok(w);
    // Cuts the far edges to the used range, so that a whole column does not run to kMaxRow: rows 5
    // to kMaxRow with used rows ending at 20 clears 5 to 20. A block that starts at row 30 ends up
    // with r1 < r0 and is a success with nothing to do.
    r1 = std::min(r1, u1);
    c1 = std::min(c1, v1);
    if (r1 < r0 || c1 < c0)
      return Ok(w);
    return Structural(w, s.ClearCells(r0, c0, r1, c1));
  }
  // Deleting everything leaves no cells to move up or left, so the sheet is cleared whatever the
  // mode. The clearing runs inside an unnamed action, unlike the bare call in ClearSheet.
  if (range->firstRow < 0 && range->firstCol < 0) {
    s.BeginAction("");
    s.Clear();
    s.EndAction(true);
    return Structural(w, true);
  }
  if (range->firstCol < 0)
    return Structural(w, s.DeleteRows(r0, r1 - r0 + 1));
  if (range->firstRow < 0)
    return Structural(w, s.DeleteColumns(c0, c1 - c0 + 1));
  if (mode == WKS_DELETE_UP)
    return Structural(w, s.DeleteCellsUp(r0, c0, r1, c1));
  if (mode == WKS_DELETE_LEFT)
    return Structural(w, s.DeleteCellsLeft(r0, c0, r1, c1));
  return Fail(w, WKSERR_ARGUMENT);
}

BOOL InsertRows(HWND hwnd, int first, int count)
{
  SHEET_OR_FAIL(hwnd);
  return Structural(w, s.InsertRows(first, count));
}
BOOL DeleteRows(HWND hwnd, int first, int count)
{
  SHEET_OR_FAIL(hwnd);
  return Structural(w, s.DeleteRows(first, count));
}
BOOL InsertColumns(HWND hwnd, int first, int count)
{
  SHEET_OR_FAIL(hwnd);
  return Structural(w, s.InsertColumns(first, count));
}
BOOL DeleteColumns(HWND hwnd, int first, int count)
{
  SHEET_OR_FAIL(hwnd);
  return Structural(w, s.DeleteColumns(first, count));
}

BOOL ClearSheet(HWND hwnd)
{
  SHEET_OR_FAIL(hwnd);
  s.Clear();
  // Resets all windows on the sheet, not only the calling one, since each keeps its own position
  // and selection.
  for (Window* v : w->box->windows) {
    v->activeRow = v->activeCol = v->topRow = v->leftCol = 0;
    v->selection.clear();
  }
  Changed(*w->box);
  return Ok(w);
}

BOOL GetPath(HWND hwnd, char* buffer, int size)
{
  SHEET_OR_FAIL(hwnd);
  if (!buffer || size < 1)
    return Fail(w, WKSERR_ARGUMENT);
  CopyText(s.path, buffer, size);
  return Ok(w);
}

// Only the stored path changes; no file is touched. Null empties it.
BOOL SetPath(HWND hwnd, const char* path)
{
  SHEET_OR_FAIL(hwnd);
  s.path = path ? path : "";
  return Ok(w);
}

int GetFileFormat(HWND hwnd)
{
  Window* w = W(hwnd);
  return w ? w->box->sheet.fileFormat : -3;
}

BOOL SetFileFormat(HWND hwnd, int format)
{
  SHEET_OR_FAIL(hwnd);
  // Stored as given, without a lookup among the known formats.
  s.fileFormat = format;
  return Ok(w);
}

// There is no sheet involved, so a failed lookup is recorded on the engine. Null info returns
// FALSE without recording anything.
BOOL GetFormatInfo(int format, WksFormatInfo* info)
{
  if (!info)
    return FALSE;
  if (!FindFormatInfo(format, info))
    return Fail(nullptr, WKSERR_FORMAT);
  return TRUE;
}

// Returns the number of codes known, not the number copied, so a null array can be used to learn
// the size.
int GetFormatList(int* formats, int capacity)
{
  std::vector<int> codes = FormatCodes();
  for (int i = 0; formats && i < capacity && i < static_cast<int>(codes.size()); ++i)
    formats[i] = codes[static_cast<size_t>(i)];
  return static_cast<int>(codes.size());
}

void PutMessage(char* buffer, int size, const std::string& text)
{
  if (buffer && size > 0)
    CopyText(text, buffer, size);
}

// Copies the values (and own formats) of a sheet read on its own into s at
// (row, col); empty cells of the source leave the target alone.
bool PlaceCells(const Sheet& from, Sheet& s, int row, int col, WksRange* block)
{
  int r0, c0, r1, c1;
  *block = WksRange{row, col, row - 1, col - 1};
  // The block was set to end one before it starts, so an empty source is a success with a block of
  // no rows.
  if (!from.UsedRange(&r0, &c0, &r1, &c1))
    return true;
  // Cells keep their distance from the source's own row 0 and column 0: a used range of rows 2 to
  // 4 placed at row 10 fills rows 12 to 14, and the reported block is rows 10 to 14. The fit is
  // checked before anything is written.
  if (row + r1 > kMaxRow || col + c1 > kMaxCol)
    return false;
  for (int c = c0; c <= c1; ++c)
    for (int r = r0; r <= r1; ++r) {
      int type = from.GetType(r, c);
      if (type == WKS_NUMBER && !s.SetNumber(row + r, col + c, from.GetNumber(r, c)))
        return false;
      if (type == WKS_TEXT && !s.SetText(row + r, col + c, from.GetText(r, c)))
        return false;
      // Independent of the cell type, so an empty cell that carries its own format still passes it
      // on.
      if (from.HasOwnFormat(r, c)) {
        WksFormat f = from.CellFormat(r, c);
        if (!s.SetCellFormat(row + r, col + c, &f))
          return false;
      }
    }
  *block = WksRange{row, col, row + r1, col + c1};
  return true;
}

// Shared work of ImportData and ImportFile. Clipboard text is parsed straight into the sheet; the
// native format and the filters read into a separate sheet that is then taken over whole or copied
// in cell by cell. The block that was filled is written back into the request.
BOOL ImportBlock(Window* w, const char* data, size_t size, WksImportRequest* rq)
{
  Sheet& s = w->box->sheet;
  WksRange block{0, 0, -1, -1};
  bool ok;
  // Needs data in memory; a request by path with this format goes on to the format lookup below.
  if (rq->format == WKS_FORMAT_CLIPTEXT && data) {
    ok = ImportText(s, data, size, rq->row, rq->col, &block);
  } else {
    WksFormatInfo info{};
    if (!FindFormatInfo(rq->format, &info))
      return Fail(w, WKSERR_FORMAT);
    // Reading into a sheet of its own means that an unreadable source leaves the target unchanged.
    Sheet read;
    std::string message;
    int error = WKSERR_NONE;
    bool done;
    if (rq->format == WKS_FORMAT_NATIVE) {
      std::string bytes;
      // A path takes precedence over data. The pointer then refers to bytes, which has to stay
      // alive until ReadNative returns.
      if (rq->path) {
        std::ifstream in(rq->path, std::ios::binary);
        if (!in)
          return Fail(w, WKSERR_FILE);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        data = bytes.data();
        size = bytes.size();
      }
      done = ReadNative(read, data, size, &message);
      // ReadNative gives a message but no code, so the code is set beforehand; it is used only if
      // the read failed.
      error = WKSERR_FORMAT;
    } else {
      done = ReadThroughFilter(read, info, rq->path, data, size, rq->options, rq->progress, rq->progressData,
                               &message, &error);
    }
    if (!done) {
      PutMessage(rq->message, rq->messageSize, message);
      return Fail(w, error);
    }
    // Contents are swapped in whole only while no action is open. Inside an action the sheet is
    // cleared and refilled through its ordinary setters instead.
    if (rq->replaceSheet && !s.InAction()) {
      std::string name = read.name;
      s.TakeContents(read);
      s.name = name;
      int r0, c0, r1, c1;
      if (s.UsedRange(&r0, &c0, &r1, &c1))
        block = WksRange{r0, c0, r1, c1};
      for (Window* v : w->box->windows) {
        v->activeRow = v->activeCol = v->topRow = v->leftCol = 0;
        v->selection.clear();
      }
      ok = true;
    } else {
      if (rq->replaceSheet)
        s.Clear();
      // An unnamed source keeps the target's name here, while the branch above takes the name over
      // even if it is empty.
      if (!read.name.empty())
        s.name = read.name;
      ok = PlaceCells(read, s, rq->row, rq->col, &block);
      if (!ok) {
        PutMessage(rq->message, rq->messageSize, "the cells do not fit on the sheet");
        // Repainted although the import fails, because the sheet may already have been cleared or
        // partly filled.
        Changed(*w->box);
        return Fail(w, WKSERR_FULL);
      }
    }
  }
  if (!ok)
    return Fail(w, WKSERR_FORMAT);
  rq->firstRow = block.firstRow;
  rq->firstCol = block.firstCol;
  // Bounds are inclusive: rows 3 to 7 give 5. The initial block of 0 to -1 gives 0.
  rq->rows = block.lastRow >= block.firstRow ? block.lastRow - block.firstRow + 1 : 0;
  rq->cols = block.lastCol >= block.firstCol ? block.lastCol - block.firstCol + 1 : 0;
  // Data added to an existing sheet becomes the selection of the first window in the box, with the
  // active cell at its top left. A block without cells leaves the selection alone.
  if (!rq->replaceSheet && rq->rows > 0 && rq->cols > 0) {
    Window* own = w->box->windows.front();
    own->selection = {block};
    own->activeRow = block.firstRow;
    own->activeCol = block.firstCol;
  }
  Changed(*w->box);
  return Ok(w);
}

BOOL ImportData(HWND hwnd, const WksImportRequest* rq)
{
  SHEET_OR_FAIL(hwnd);
  if (!rq || (!rq->data && rq->size) || !ValidCellArgs(rq->row, rq->col))
    return Fail(w, WKSERR_ARGUMENT);
  // The caller's request is const, so ImportBlock works on a copy; clearing the path there makes
  // it read from memory.
  WksImportRequest copy = *rq;
  copy.path = nullptr;
  // Null data of size 0 becomes an empty string, because ImportBlock takes the clipboard text
  // branch only for a non-null pointer.
  copy.data = rq->data ? rq->data : "";
  return ImportBlock(w, static_cast<const char*>(copy.data), rq->size, &copy);
}

BOOL ImportFile(HWND hwnd, const WksImportRequest* rq)
{
  SHEET_OR_FAIL(hwnd);
  if (!rq || !rq->path || !ValidCellArgs(rq->row, rq->col))
    return Fail(w, WKSERR_ARGUMENT);
  auto* out = const_cast<WksImportRequest*>(rq);  // the block read is written back
  if (!ImportBlock(w, nullptr, 0, out))
    return FALSE;
  // Only a sheet replaced as a whole takes on the file's path and format; one that received a
  // block keeps its own.
  if (rq->replaceSheet) {
    s.path = rq->path;
    s.fileFormat = rq->format;
    // the sheet of a workbook that was read by its name is that sheet
    std::string sheet;
    // A value made up of digits is not taken as a name: "Sales" renames the sheet, "2" does not.
    // An empty value also leaves the name alone, since all_of is true for it.
    if (wsi::OptionValue(rq->options, "Sheet", &sheet) &&
        !std::all_of(sheet.begin(), sheet.end(), [](char c) { return c >= '0' && c <= '9'; }))
      s.name = sheet;
  }
  return TRUE;
}

// Turns the requested range into concrete bounds. On false the error is already recorded, so the
// caller only has to return.
bool ExportRange(Window* w, const WksExportRequest* rq, WksRange* out)
{
  Sheet& s = w->box->sheet;
  int r0, c0, r1, c1;
  if (!Concrete(rq->range, &r0, &c0, &r1, &c1)) {
    Fail(w, WKSERR_ARGUMENT);
    return false;
  }
  int u0, v0, u1, v1;
  if (s.UsedRange(&u0, &v0, &u1, &v1)) {  // -1 forms reach to the used range only
    // With all rows asked for and used rows ending at 40, this exports 0 to 40 instead of 0 to
    // kMaxRow.
    if (rq->range.firstRow < 0)
      r1 = std::max(r0, u1);
    if (rq->range.firstCol < 0)
      c1 = std::max(c0, v1);
  } else if (rq->range.firstRow < 0 || rq->range.firstCol < 0) {
    // On an empty sheet an open-ended direction gets a last index one below its first, which makes
    // loops over the block run zero times. Bounds that were given explicitly are kept.
    if (rq->range.firstRow < 0)
      r1 = r0 - 1;
    if (rq->range.firstCol < 0)
      c1 = c0 - 1;
  }
  *out = WksRange{r0, c0, r1, c1};
  return true;
}

// Whether a cell of the block, or a row or column through it, has a format
// of its own.
bool BlockHasOwnFormats(const Sheet& s, const WksRange& r)
{
  for (int row = r.firstRow; row <= r.lastRow; ++row)
    if (s.RowHasFormat(row))
      return true;
  for (int col = r.firstCol; col <= r.lastCol; ++col) {
    if (s.ColumnHasFormat(col))
      return true;
    // The column's extent limits the scan: cells in rows 5 to 9 and a block of rows 0 to 7 leave
    // only rows 5 to 7 to look at.
    int first = 0, last = -1;
    if (!s.ColumnExtent(col, &first, &last))
      continue;
    for (int row = std::max(first, r.firstRow); row <= std::min(last, r.lastRow); ++row)
      if (s.HasOwnFormat(row, col))
        return true;
  }
  return false;
}

// A null path means output to memory: rq->data then receives a malloc block that the engine does
// not keep track of, and rq->size its length without the closing zero. With a path both fields are
// left alone.
BOOL ExportThrough(Window* w, WksExportRequest* rq, const char* path)
{
  WksRange r;
  if (!ExportRange(w, rq, &r))
    return FALSE;
  Sheet& s = w->box->sheet;
  // Clipboard text in memory needs no filter, so it is finished before the format lookup and the
  // question about lost formats.
  if (!path && rq->format == WKS_FORMAT_CLIPTEXT) {
    std::string out = ExportText(s, r);
    rq->data = std::malloc(out.size() + 1);
    if (!rq->data)
      return Fail(w, WKSERR_MEMORY);
    std::memcpy(rq->data, out.c_str(), out.size() + 1);
    rq->size = out.size();
    return Ok(w);
  }
  WksFormatInfo info{};
  if (!FindFormatInfo(rq->format, &info))
    return Fail(w, WKSERR_FORMAT);
  // Only the engine's own file keeps the cells' formats: a file of another
  // type made from formatted cells asks the host first (2: do not write).
  if ((path || rq->toFile) && rq->format != WKS_FORMAT_NATIVE && BlockHasOwnFormats(s, r)) {
    // One byte longer than the description and zero-filled, so the text ends properly even when
    // the description uses its whole array.
    char name[sizeof info.description + 1] = {};
    std::memcpy(name, info.description, sizeof info.description);
    // Without a host callback Notify returns 0, so the export goes ahead unasked.
    if (Notify(w->hwnd, WKSN_FORMAT_LOSS, name) == 2)
      return Fail(w, WKSERR_CANCELLED);
  }
  std::string message;
  int error = WKSERR_NONE;
  void* data = nullptr;
  size_t size = 0;
  if (rq->format == WKS_FORMAT_NATIVE) {  // the whole sheet, whatever the range
    std::string bytes = WriteNative(s);
    if (path) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return Fail(w, WKSERR_FILE);
      return Ok(w);
    }
    // The extra byte holds a zero that rq->size does not count; it also keeps the request to
    // malloc above zero.
    data = std::malloc(bytes.size() + 1);
    if (!data)
      return Fail(w, WKSERR_MEMORY);
    std::memcpy(data, bytes.data(), bytes.size());
    static_cast<char*>(data)[bytes.size()] = '\0';
    rq->data = data;
    rq->size = bytes.size();
    return Ok(w);
  }
  // Exactly one destination is given: either the path, or the pair of data and size.
  if (!WriteThroughFilter(s, r, info, path, rq->options, rq->progress, rq->progressData, path ? nullptr : &data,
                          path ? nullptr : &size, &message, &error)) {
    PutMessage(rq->message, rq->messageSize, message);
    return Fail(w, error);
  }
  if (!path) {
    // a zero after the bytes, as the text formats of the clipboard expect
    void* block = std::realloc(data, size + 1);
    // A failed realloc leaves the old block allocated, so it has to be freed here.
    if (!block) {
      std::free(data);
      return Fail(w, WKSERR_MEMORY);
    }
    static_cast<char*>(block)[size] = '\0';
    rq->data = block;
    rq->size = size;
  }
  return Ok(w);
}

BOOL ExportData(HWND hwnd, WksExportRequest* rq)
{
  SHEET_OR_FAIL(hwnd);
  if (!rq)
    return Fail(w, WKSERR_ARGUMENT);
  return ExportThrough(w, rq, nullptr);
}

BOOL ExportFile(HWND hwnd, WksExportRequest* rq)
{
  SHEET_OR_FAIL(hwnd);
  if (!rq || !rq->path)
    return Fail(w, WKSERR_ARGUMENT);
  return ExportThrough(w, rq, rq->path);
}

// The active cell belongs to the window, so two windows on one sheet can answer differently.
// Either pointer may be null.
BOOL GetActiveCell(HWND hwnd, int* row, int* col)
{
  SHEET_OR_FAIL(hwnd);
  if (row) *row = w->activeRow;
  if (col) *col = w->activeCol;
  return Ok(w);
}

BOOL SetActiveCell(HWND hwnd, int row, int col)
{
  SHEET_OR_FAIL(hwnd);
  if (!ValidCellArgs(row, col))
    return Fail(w, WKSERR_ARGUMENT);
  w->activeRow = row;
  w->activeCol = col;
  // Repaints only this window and does not scroll to the cell; that is the job of
  // ScrollToActiveCell.
  GridRepaint(*w);
  return Ok(w);
}

BOOL ScrollToActiveCell(HWND hwnd)
{
  SHEET_OR_FAIL(hwnd);
  GridScrollToActive(*w);
  return Ok(w);
}

BOOL GetScrollPosition(HWND hwnd, int* top, int* left)
{
  SHEET_OR_FAIL(hwnd);
  if (top) *top = w->topRow;
  if (left) *left = w->leftCol;
  return Ok(w);
}

int GetSelectionCount(HWND hwnd)
{
  Window* w = W(hwnd);
  return w ? static_cast<int>(w->selection.size()) : 0;
}

BOOL GetSelection(HWND hwnd, int index, int* r0, int* c0, int* r1, int* c1)
{
  SHEET_OR_FAIL(hwnd);
  if (index < 0 || index >= static_cast<int>(w->selection.size()))
    return Fail(w, WKSERR_ARGUMENT);
  const WksRange& r = w->selection[index];
  if (r0) *r0 = r.firstRow;
  if (c0) *c0 = r.firstCol;
  // Whole-row and whole-column entries are stored with a first index of -1. That -1 is handed out
  // as it is, with the sheet's limit as the last index.
  if (r1) *r1 = r.firstRow < 0 ? kMaxRow : r.lastRow;
  if (c1) *c1 = r.firstCol < 0 ? kMaxCol : r.lastCol;
  return Ok(w);
}

BOOL ClearSelection(HWND hwnd)
{
  SHEET_OR_FAIL(hwnd);
  w->selection.clear();
  GridRepaint(*w);
  return Ok(w);
}

BOOL AddSelection(HWND hwnd, const WksRange* range)
{
  SHEET_OR_FAIL(hwnd);
  int r0, c0, r1, c1;
  if (!range || !Concrete(*range, &r0, &c0, &r1, &c1))
    return Fail(w, WKSERR_ARGUMENT);
  // Concrete serves only as a check here. The entry keeps its -1 form, so a whole column stays
  // distinct from one selected as rows 0 to kMaxRow; only the ignored last index is filled in.
  WksRange r = *range;
  if (r.firstRow < 0)
    r.lastRow = kMaxRow;
  if (r.firstCol < 0)
    r.lastCol = kMaxCol;
  w->selection.push_back(r);
  GridRepaint(*w);
  return Ok(w);
}

BOOL GetRedraw(HWND hwnd)
{
  Window* w = W(hwnd);
  return w && w->redraw;
}

BOOL SetRedraw(HWND hwnd, BOOL redraw)
{
  SHEET_OR_FAIL(hwnd);
  w->redraw = redraw != 0;
  // Changed skips the window while redraw is off, so switching it on has to repaint whatever was
  // missed.
  if (w->redraw)
    GridRepaint(*w);
  return Ok(w);
}

// Kept outside Engine, so it can be set before wksInitialize and outlasts Terminate.
WksPageDeviceFn g_pageDevices = nullptr;

// Lays out one page: the columns and rows from the first ones that fit the
// area at the scale (at least one of each), with room for the headings; then,
// unless only the layout is asked for, draws it on the layout's output
// device (through the resolver the host gave).
BOOL Paginate(HWND hwnd, void* data)
{
  SHEET_OR_FAIL(hwnd);
  auto* l = static_cast<WksPageLayout*>(data);
  if (!l || l->scaleX <= 0 || l->scaleY <= 0 || l->firstRow < 0 || l->firstColumn < 0 || l->rowsLeft < 1 ||
      l->columnsLeft < 1)
    return Fail(w, WKSERR_ARGUMENT);
  WksPageDevice device{};
  // The resolver is needed only for drawing. The order of the tests matters: the null check comes
  // before the call, and the device's fields are examined only after the resolver has succeeded.
  if (!(l->flags & WKS_LAYOUT_ONLY) &&
      (!g_pageDevices || !g_pageDevices(l->outputDC, &device) || !device.painter || device.dpiX < 1 ||
       device.dpiY < 1))
    return Fail(w, WKSERR_FORMAT);
  // twips to tenths of a millimetre at the scale
  auto tenths = [](long long twips, int scale) { return twips * 254 * scale / (1440LL * 100); };
  // The area is in tenths of a millimetre like the converted sizes. An inch is 1440 twips or 254
  // tenths, and the scale is a percentage: a column of 1440 twips at scale 50 takes 1440 * 254 *
  // 50 / 144000 = 127.
  long long width = l->areaRight - l->areaLeft, height = l->areaBottom - l->areaTop;
  long long x = 0, y = 0;
  // Headings use up space before the first cell: half a default column width for the row headings
  // and one default row height for the column headings.
  if (l->flags & WKS_LAYOUT_ROW_HEADINGS)
    x += tenths(s.DefaultColumnWidth() / 2, l->scaleX);
  if (l->flags & WKS_LAYOUT_COLUMN_HEADINGS)
    y += tenths(s.DefaultRowHeight(), l->scaleY);
  int columns = 0;
  while (columns < l->columnsLeft) {
    long long cw = tenths(s.ColumnWidth(l->firstColumn + columns), l->scaleX);
    // The first column is accepted even if it is wider than the area, so a page always advances.
    // With a width of 1000 and columns of 400, the third would reach 1200, so the page gets two.
    // Rows follow the same rule.
    if (columns > 0 && x + cw > width)
      break;
    x += cw;
    ++columns;
  }
  int rows = 0;
  while (rows < l->rowsLeft) {
    long long rh = tenths(s.RowHeight(l->firstRow + rows), l->scaleY);
    if (rows > 0 && y + rh > height)
      break;
    y += rh;
    ++rows;
  }
  l->pageColumns = columns;
  l->pageRows = rows;
  l->usedLeft = l->areaLeft;
  l->usedTop = l->areaTop;
  // Clipped to the area, because an oversized first column or row can make the sum larger than the
  // page.
  l->usedRight = static_cast<int32_t>(l->areaLeft + std::min(x, width));
  l->usedBottom = static_cast<int32_t>(l->areaTop + std::min(y, height));
  // Drawing comes last because DrawPage receives the layout with its counts and used rectangle
  // already filled in.
  if (!(l->flags & WKS_LAYOUT_ONLY) && !DrawPage(s, *l, device))
    return Fail(w, WKSERR_FORMAT);
  return Ok(w);
}

BOOL GetSheetName(HWND hwnd, char* buffer, int size)
{
  SHEET_OR_FAIL(hwnd);
  if (!buffer || size < 1)
    return Fail(w, WKSERR_ARGUMENT);
  std::string name = s.name;
  if (name.empty())
    name = "Sheet1";
  CopyText(name, buffer, size);
  return Ok(w);
}

int RegisterFilter(const WksFormatInfo* filter)
{
  if (!g_engine || !filter)
    return -1;
  return RegisterFormat(*filter);
}

BOOL TextToNumber(HWND hwnd, const WksRange* range)
{
  SHEET_OR_FAIL(hwnd);
  int r0, c0, r1, c1, u0, v0, u1, v1;
  if (!range || !Concrete(*range, &r0, &c0, &r1, &c1))
    return Fail(w, WKSERR_ARGUMENT);
  if (!s.UsedRange(&u0, &v0, &u1, &v1))
    return Ok(w);
  // Walks only the overlap of the range and the used range, so whole columns do not cost kMaxRow
  // steps.
  for (int c = std::max(c0, v0); c <= std::min(c1, v1); ++c)
    for (int r = std::max(r0, u0); r <= std::min(r1, u1); ++r) {
      double v;
      // Text that does not parse as a number is left as text and is not an error. Only a refused
      // write stops the loop.
      if (s.GetType(r, c) == WKS_TEXT && ParseNumber(s.GetText(r, c), &v) && !s.SetNumber(r, c, v))
        return Fail(w, WKSERR_CANCELLED);
    }
  Changed(*w->box);
  return Ok(w);
}

BOOL NumberToText(HWND hwnd, const WksRange* range, BOOL fixedWidth, int digits, BOOL leadingZeros)
{
  SHEET_OR_FAIL(hwnd);
  int r0, c0, r1, c1, u0, v0, u1, v1;
  if (!range || !Concrete(*range, &r0, &c0, &r1, &c1) || digits < 0 || digits > 255)
    return Fail(w, WKSERR_ARGUMENT);
  if (!s.UsedRange(&u0, &v0, &u1, &v1))
    return Ok(w);
  for (int c = std::max(c0, v0); c <= std::min(c1, v1); ++c)
    for (int r = std::max(r0, u0); r <= std::min(r1, u1); ++r) {
      if (s.GetType(r, c) != WKS_NUMBER)
        continue;
      // Takes the text the cell displays, so the result follows DisplayText and not the bare
      // value.
      std::string t = s.DisplayText(r, c);
      // Only shorter texts are padded; one that is already longer than digits is kept whole.
      if (fixedWidth && static_cast<int>(t.size()) < digits) {
        bool negative = !t.empty() && t[0] == '-';
        std::string body = negative ? t.substr(1) : t;
        // The sign counts towards the width and zeros go behind it: "-12" with digits 6 becomes
        // "-00012", or three spaces followed by "-12" without leading zeros.
        std::string pad(digits - t.size(), leadingZeros ? '0' : ' ');
        t = leadingZeros ? (negative ? "-" : "") + pad + body : pad + t;
      }
      if (!s.SetText(r, c, t))
        return Fail(w, WKSERR_CANCELLED);
    }
  Changed(*w->box);
  return Ok(w);
}

BOOL ReleaseWindowEntry(HWND hwnd)
{
  CheckThread();
  // Looked up without creating, or an unknown handle would get a window just to have it released.
  if (!WindowOf(hwnd, false))
    return FALSE;
  ReleaseWindow(hwnd);
  return TRUE;
}

BOOL SetSheetName(HWND hwnd, const char* name)
{
  SHEET_OR_FAIL(hwnd);
  // Null empties the name, after which GetSheetName answers "Sheet1".
  s.name = name ? name : "";
  return Ok(w);
}

BOOL SortRange(HWND hwnd, const WksRange* range, const int* keys, const BOOL* descending, int count)
{
  SHEET_OR_FAIL(hwnd);
  int r0, c0, r1, c1;
  if (!range || !keys || count < 1 || !Concrete(*range, &r0, &c0, &r1, &c1))
    return Fail(w, WKSERR_ARGUMENT);
  int u0, v0, u1, v1;
  if (!s.UsedRange(&u0, &v0, &u1, &v1))
    return Ok(w);
  // Only the last row is cut to the used range, so sorting whole columns does not reach down to
  // kMaxRow; the columns stay as requested.
  r1 = std::min(r1, u1);
  std::vector<int> k(keys, keys + count);
  std::vector<bool> d(count);
  // A null descending array means ascending for every key; otherwise it must hold count entries,
  // as keys must.
  for (int i = 0; i < count; ++i)
    d[i] = descending && descending[i];
  if (r1 < r0)
    return Ok(w);
  if (!s.SortRows(r0, c0, r1, c1, k, d))
    return Fail(w, s.WasCancelled() ? WKSERR_CANCELLED : WKSERR_ARGUMENT);
  Changed(*w->box);
  return Ok(w);
}

BOOL ColumnHasWidth(HWND hwnd, int col)
{
  Window* w = W(hwnd);
  return w && w->box->sheet.ColumnHasWidth(col);
}

BOOL RowHasHeight(HWND hwnd, int row)
{
  Window* w = W(hwnd);
  return w && w->box->sheet.RowHasHeight(row);
}

// Entries are matched to the table's members by position alone. Many share a signature, GetPath
// and GetSheetName for example, so two swapped entries would still compile. The order here must
// stay that of WksEngineTable.
void Fill(WksEngineTable* t)
{
  *t = WksEngineTable{
      Terminate,        GetSheetId,        GetLastErrorCode,   SetModified,         IsModified,
      HitTest,          EnumSheets,        EnumSheetWindows,   AttachWindow,        GetCell,
      SetCell,          GetCellType,       GetCellTextLength,  GetCellText,         GetCellFormat,
      SetCellFormat,    GetRowFormat,      SetRowFormat,       GetColumnFormat,     SetColumnFormat,
      GetDefaultFormat, SetDefaultFormat,  RowHasFormat,       ColumnHasFormat,     GetCellFormatSource,
      GetColumnWidth,   SetColumnWidth,    GetRowHeight,       SetRowHeight,        GetDefaultColumnWidth,
      SetDefaultColumnWidth, GetDefaultRowHeight, SetDefaultRowHeight, GetUsedRange, GetColumnExtent,
      BeginAction,      EndAction,         GetUndoName,        GetRedoName,         UndoAction,
      RedoAction,       InsertCells,       DeleteCells,        InsertRows,          DeleteRows,
      InsertColumns,    DeleteColumns,     ClearSheet,         GetPath,             SetPath,
      GetFileFormat,    SetFileFormat,     GetFormatInfo,      GetFormatList,       ImportFile,
      ImportData,       ExportFile,        ExportData,         GetActiveCell,       SetActiveCell,
      ScrollToActiveCell, GetScrollPosition, GetSelectionCount, GetSelection,       ClearSelection,
      AddSelection,     GetRedraw,         SetRedraw,          Paginate,            GetSheetName,
      RegisterFilter,   TextToNumber,      NumberToText,       ReleaseWindowEntry,  SetSheetName,
      SortRange,        ColumnHasWidth,    RowHasHeight,
  };
}

}  // namespace

// Finds the window of a handle or, if create is set, makes one with a new sheet of its own.
// Returns null without an engine or a handle. The pointer stays owned by the engine's map.
Window* WindowOf(HWND hwnd, bool create)
{
  if (!g_engine || !hwnd)
    return nullptr;
  auto it = g_engine->windows.find(hwnd);
  if (it != g_engine->windows.end())
    return it->second.get();
  if (!create)
    return nullptr;
  auto w = std::make_unique<Window>();
  w->hwnd = hwnd;
  w->box = std::make_shared<SheetBox>();
  w->box->windows.push_back(w.get());
  SheetBox* box = w->box.get();
  // Captures the plain pointer because the function is stored inside the box's own sheet; a
  // shared_ptr here would keep the box alive forever.
  box->sheet.onModifiedChanged = [box](bool flag) {
    int32_t word = flag ? 1 : 0;
    // The host may attach or release windows from within its callback, which changes the box's
    // list, so the handles are copied before the first notification.
    std::vector<HWND> handles;
    for (Window* v : box->windows)
      handles.push_back(v->hwnd);
    for (HWND h : handles)
      Notify(h, WKSN_MODIFIED, &word);
  };
  box->sheet.undoMemoryQuestion = [box](int64_t bytes) {
    // The record's field has 32 bits, so larger amounts are capped: 3000000000 bytes are reported
    // as 2147483647.
    WksUndoMemoryRecord rec{0, 0, static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX)), 0, 0};
    // With no window or no callback there is nobody to ask, and the answer is 1, the same as for a
    // host that leaves the result at 0.
    if (box->windows.empty() || !g_engine || !g_engine->init.notifyCallback)
      return 1;
    Notify(box->windows.front()->hwnd, WKSN_UNDO_MEMORY, &rec);
    return rec.result == 0 ? 1 : static_cast<int>(rec.result);
  };
  Window* raw = w.get();
  // Entered in the map before GridAttach, so a lookup of this handle while attaching finds this
  // window and does not create a second one.
  g_engine->windows.emplace(hwnd, std::move(w));
  GridAttach(*raw);
  return raw;
}

void ReleaseWindow(HWND hwnd)
{
  if (!g_engine)
    return;
  auto it = g_engine->windows.find(hwnd);
  if (it == g_engine->windows.end())
    return;
  // Ownership moves out of the map first, so the window is already unknown to lookups but still
  // alive while it is detached and taken off its box's list. It is destroyed on return, and the
  // sheet with it if no other window shares the box.
  std::unique_ptr<Window> w = std::move(it->second);
  g_engine->windows.erase(it);
  GridDetach(*w);
  auto& list = w->box->windows;
  list.erase(std::remove(list.begin(), list.end(), w.get()), list.end());
}

bool HostHasCallback() { return g_engine && g_engine->init.notifyCallback; }

// Returns 0 when there is no engine or callback, so callers must treat 0 as the answer of a host
// that expressed no wish.
LRESULT Notify(HWND hwnd, int code, void* data)
{
  if (!g_engine || !g_engine->init.notifyCallback)
    return 0;
  return g_engine->init.notifyCallback(hwnd, code, data);
}

}  // namespace vkwks

// Needs no engine, so a host can check versions before wksInitialize. A version outside the
// accepted range leaves the record untouched.
extern "C" BOOL wksGetInfo(WksInfoRecord* info)
{
  if (!info || info->version < 1 || info->version > vkwks::kEngineVersion)
    return FALSE;
  info->engineVersion = vkwks::kEngineVersion;
  return TRUE;
}

extern "C" void* wksInitialize(const WksInitRecord* init, WksEngineTable* table)
{
  using namespace vkwks;
  // Only one engine can exist at a time: a second call returns null until Terminate has run.
  if (!init || !table || init->version < 1 || init->version > kEngineVersion || g_engine)
    return nullptr;
  g_engine = new Engine;
  g_engine->init = *init;
  g_engine->appName = init->applicationName ? init->applicationName : "";
  // The copied record still points at the caller's string, so it is redirected to the engine's
  // copy.
  g_engine->init.applicationName = g_engine->appName.c_str();
  // The calling thread becomes the one that CheckThread insists on.
  g_engine->thread = std::this_thread::get_id();
  Fill(table);
  return g_engine;
}

// Found by name beside the table: the rows of a block rearranged at once
// (row order[i] to the block's row i), for the worksheet library's sort.
extern "C" BOOL wksPermuteRows(HWND hwnd, const WksRange* block, const int* order)
{
  using namespace vkwks;
  SHEET_OR_FAIL(hwnd);
  int r0, c0, r1, c1;
  if (!block || !order || !Concrete(*block, &r0, &c0, &r1, &c1))
    return Fail(w, WKSERR_ARGUMENT);
  // The order array must hold one entry for each row of the block, 3 for rows 5 to 7. The range is
  // not cut to the used range as in SortRange, so the whole-column form needs kMaxRow + 1 entries.
  std::vector<int> rows(order, order + (r1 - r0 + 1));
  if (!s.PermuteRows(r0, c0, r1, c1, rows))
    return Fail(w, s.WasCancelled() ? WKSERR_CANCELLED : WKSERR_ARGUMENT);
  Changed(*w->box);
  return Ok(w);
}

// Found by name beside the table: the change stamp of the window's sheet.
extern "C" uint64_t wksGetChangeStamp(HWND hwnd)
{
  // Returns 0 when the handle has no window, without recording an error.
  vkwks::Window* w = vkwks::W(hwnd);
  return w ? w->box->sheet.ChangeStamp() : 0;
}

// Found by name beside the table: the host's resolver of the device contexts
// that page layouts name (null: pages can only be laid out).
extern "C" void wksSetPageDevices(WksPageDeviceFn resolver) { vkwks::g_pageDevices = resolver; }

// Found by name beside the table: the window's top row and left column.
extern "C" BOOL wksSetScrollPosition(HWND hwnd, int topRow, int leftCol)
{
  using namespace vkwks;
  SHEET_OR_FAIL(hwnd);
  (void)s;
  if (topRow < 0 || leftCol < 0 || topRow > kMaxRow || leftCol > kMaxCol)
    return Fail(w, WKSERR_ARGUMENT);
  w->topRow = topRow;
  w->leftCol = leftCol;
  // Called after both fields are set, because it receives only the window and has to find the new
  // position there.
  GridScrolled(*w);
  return Ok(w);
}
