/*
 * Works between the rows of a worksheet and the map objects whose IDs name them. Some functions
 * fill an output column with counts, of repeated values or of points inside areas; others count,
 * copy or delete rows by whether an object's ID matches, and the last one searches cell text. The
 * unlinked-row functions and the row copy treat a first used row without numbers as a header.
 * CreateWorksheetData with options wraps the counting in an undo transaction and then tells the
 * linking layers.
 */
#include "link/WorksheetData.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "afx/Input.h"
#include "analysis/ResultLayer.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "base/Utilities.h"
#include "core/ProgressGauge.h"
#include "core/Messages.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "link/WorksheetCells.h"
#include "link/WorksheetLinks.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksCells.h"
#include "worksheet/WksLibrary.h"

namespace {

// The text as the sheet displays it, cut at 255 characters; empty when the engine writes nothing
// into the buffer.
std::string DisplayText(CWksDoc* worksheet, int row, int column)
{
  char text[256] = "";
  g_wks.engine.wksGetCellText(SheetOf(worksheet), row, column, text, sizeof text);
  return text;
}

bool SetNumber(CWksDoc* worksheet, int row, int column, double v)
{
  return g_wks.engine.wksSetCell(SheetOf(worksheet), row, column, &v, WKS_NUMBER);
}

bool SetText(CWksDoc* worksheet, int row, int column, const char* text)
{
  return g_wks.engine.wksSetCell(SheetOf(worksheet), row, column, text, WKS_TEXT);
}

// Orders keys without case, so "Iowa" and "IOWA" land on one map entry and share a count.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// The first data row: below a first used row without numbers.
int FirstDataRow(CWksDoc* worksheet, int fr, int fc, int lc)
{
  // With nothing but a header row the result is lr + 1, for example 1 when fr and lr are both 0,
  // and the loops of the callers then do not run.
  return RowHasNoNumbers(worksheet, fr, fc, lc) ? fr + 1 : fr;
}

// Looks at data worksheets alone; a layer that has the sheet as m_pAuxWorksheet is not included.
std::vector<PlotLayer*> LinkingLayers(LXWksDoc* worksheet)
{
  std::vector<PlotLayer*> out;
  for (CPlotDoc* doc : OpenMapDocuments())
    for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;) {
      PlotLayer* l = doc->m_layers.GetNextLayer(pos);
      if (l->m_pWorksheet == worksheet)
        out.push_back(l);
    }
  return out;
}

}  // namespace

// Walks the layer's display list on each call until a label matches, so a loop over rows costs up
// to rows times objects.
bool RowHasMatchingObject(const LXWksDoc* worksheet, PlotLayer* layer, int row)
{
  if (!layer || !worksheet || layer->m_pWorksheet != worksheet)
    return false;
  const std::string id = DisplayText(layer->m_pWorksheet, row, layer->m_idColumn);
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_PID && static_cast<DL_Text*>(o)->m_text == id.c_str())
      return true;
  }
  return false;
}

bool IsRowLinked(LXWksDoc* worksheet, int row)
{
  for (PlotLayer* l : LinkingLayers(worksheet))
    if (RowHasMatchingObject(worksheet, l, row))
      return true;
  return false;
}

// When the worksheet is not the layer's data worksheet no row can match, and every data row counts
// as unlinked.
int CountUnlinkedRows(LXWksDoc* worksheet, PlotLayer* layer)
{
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return 0;
  int count = 0;
  for (int r = FirstDataRow(worksheet, fr, fc, lc); r <= lr; ++r)
    count += RowHasMatchingObject(worksheet, layer, r) ? 0 : 1;
  return count;
}

int CountAllUnlinkedRows(LXWksDoc* worksheet)
{
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return 0;
  int count = 0;
  for (int r = FirstDataRow(worksheet, fr, fc, lc); r <= lr; ++r)
    count += IsRowLinked(worksheet, r) ? 0 : 1;
  return count;
}

// Two passes over the column: the first tallies the values, the second writes each row's tally.
// The values 5, 7, 5 give 2, 1, 2. Numbers and texts have separate maps, so the text "5" and the
// number 5 are tallied apart.
bool CountUniqueValues(CWksDoc* worksheet, int inputColumn, int outputColumn, bool label)
{
  int fr, lr;
  if (!worksheet || !g_wks.engine.wksGetColumnExtent(SheetOf(worksheet), inputColumn, &fr, &lr) || lr < fr)
    return false;
  const int first = label ? fr + 1 : fr;
  HWND sheet = SheetOf(worksheet);
  std::map<double, int> numbers;
  std::map<std::string, int, NoCaseLess> texts;
  CWaitCursor wait;
  // At least 1, because a labelled column of a single row leaves lr - first + 1 at 0.
  const long long rows = std::max(1, lr - first + 1);
  {
    // Esc while counting: nothing written
    CProgressGauge counting("Computing global data...", rows);
    for (int r = first; r <= lr; ++r) {
      if (!counting.Step(r - first))
        return false;
      const int type = g_wks.engine.wksGetCellType(sheet, r, inputColumn);
      if (type == WKS_NUMBER) {
        double v = 0;
        g_wks.engine.wksGetCell(sheet, r, inputColumn, &v, sizeof v);
        ++numbers[v];
      } else if (type == WKS_TEXT) {
        ++texts[DisplayText(worksheet, r, inputColumn)];
      }
    }
  }
  // Tested before the action begins, so a column without data leaves the sheet as it was, without
  // even a title.
  if (numbers.empty() && texts.empty())
    return false;
  // one action of the sheet: Esc while writing takes the counts back out
  CProgressGauge writing("Writing counts...", rows);
  BeginWksAction(sheet, 19212);
  bool ok = true;
  if (label)
    SetText(worksheet, fr, outputColumn, "Counts of Each Unique Data Value");
  for (int r = first; r <= lr && ok; ++r) {
    // After Esc the type is taken as empty, so this row is not written and the loop ends with ok
    // false.
    ok = writing.Step(r - first);
    const int type = ok ? g_wks.engine.wksGetCellType(sheet, r, inputColumn) : WKS_EMPTY;
    if (type == WKS_NUMBER) {
      // The row is read before its count is written and is not read again, so the output column
      // may be the input column itself.
      double v = 0;
      g_wks.engine.wksGetCell(sheet, r, inputColumn, &v, sizeof v);
      SetNumber(worksheet, r, outputColumn, numbers[v]);
    } else if (type == WKS_TEXT) {
      SetNumber(worksheet, r, outputColumn, texts[DisplayText(worksheet, r, inputColumn)]);
    }
  }
  g_wks.engine.wksEndAction(sheet, ok);
  return ok;
}

// Tests the centre of each point object against the outline of the area. The outline is a set of
// rings: one array holds the vertices of all rings in sequence, the other the number of vertices
// in each ring.
int CountPointsInArea(DisplayObject* area, bool allVisibleLayers)
{
  std::vector<GPOINT> rings;
  std::vector<int> counts;
  if (!area || area->m_kind != DOK_AREA || !GetObjectOutline(area, rings, counts))
    return 0;
  // An area that is in no display list has no layer to name its document; the current document is
  // used then.
  auto* areaLayer = area->m_pList ? static_cast<PlotLayer*>(area->m_pList->GetOwner()) : nullptr;
  CPlotDoc* doc = areaLayer ? areaLayer->GetDocument() : GetCurrentPlotDoc();
  if (!doc)
    return 0;
  PlotLayer* active = doc->m_layers.GetActiveLayer();
  int count = 0;
  for (POSITION lp = doc->m_layers.GetHeadPosition(); lp;) {
    PlotLayer* l = doc->m_layers.GetNextLayer(lp);
    // A hidden layer adds nothing, not even when it is the active one.
    if (!l->IsVisible() || (!allVisibleLayers && l != active))
      continue;
    CDisplayList* list = l->GetDisplayList();
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind != DOK_POINT)
        continue;
      GPOINT c;
      o->GetCenter(&c);
      if (PointInPolyPolygon(rings.data(), static_cast<int>(rings.size()), counts.data(),
                             static_cast<int>(counts.size()), -1, c) == 1)
        ++count;
    }
  }
  return count;
}

bool CountPointsInAreas(CWksDoc* worksheet, PlotLayer* layer, bool allVisibleLayers, int idColumn,
                        int outputColumn, bool label)
{
  int fr, fc, lr, lc;
  if (!layer || !GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return false;
  // New rows go below the extent found at the start: with lr 9 they are 10, 11 and so on. The
  // search keeps to the rows up to lr.
  int nextNew = lr + 1;
  // The title row is left out of the search, so a title cannot be taken for an ID.
  const int searchFirst = label ? fr + 1 : fr;
  if (label)
    SetText(worksheet, fr, outputColumn, "Counts of Points within Each Area");
  CWaitCursor wait;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    DL_Text* pid = o->m_kind == DOK_AREA ? o->GetPIDLabel() : nullptr;
    if (!pid)
      continue;
    // A private copy including the terminating zero, because the search is handed a writable
    // pointer and the label's text must not change.
    std::vector<char> id(pid->m_text.c_str(), pid->m_text.c_str() + pid->m_text.GetLength() + 1);
    int row = FindWorksheetRowByID(id.data(), -1, idColumn, worksheet, searchFirst, lr);
    if (row < 0) {
      row = nextNew++;
      SetText(worksheet, row, idColumn, pid->m_text.c_str());
    }
    SetNumber(worksheet, row, outputColumn, CountPointsInArea(o, allVisibleLayers));
  }
  return true;
}

bool CreateWorksheetData(CWksDoc* worksheet, PlotLayer* layer, int kind, bool label, bool allVisibleLayers,
                         int idColumn, int inputColumn, int outputColumn)
{
  switch (kind) {
    case CREATE_DATA_UNIQUE_VALUES: return CountUniqueValues(worksheet, inputColumn, outputColumn, label);
    case CREATE_DATA_POINTS_IN_AREAS:
      return CountPointsInAreas(worksheet, layer, allVisibleLayers, idColumn, outputColumn, label);
    default: return false;
  }
}

bool CreateWorksheetData(const CreateDataOptions& o)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  LXWksDoc* worksheet = layer ? layer->m_pWorksheet : nullptr;
  int fr, fc, lr, lc;
  if (!worksheet || !GetUsedExtent(worksheet, &fr, &fc, &lr, &lc)) {
    SET_ERRLOC();
    ReportError(5233);
    return false;
  }
  CUndoScope undo(7365);
  const bool ok = CreateWorksheetData(worksheet, layer, o.kind, o.firstRowLabel, o.allVisibleLayers, o.pidColumn,
                                      o.inputColumn, o.outputColumn);
  // Ended before the layers are told; NotifyLinkedLayers opens a transaction for each document
  // where none is open.
  undo.End(ok);
  if (ok)
    NotifyLinkedLayers(worksheet, nullptr);
  return ok;
}

// Rows come out in display-list order, in the columns they had in the source. No reference is
// counted here for the new worksheet.
LXWksDoc* CopySelectedRowsToNewWorksheet(PlotLayer* layer)
{
  int fr, fc, lr, lc;
  if (!layer || !GetUsedExtent(layer->m_pWorksheet, &fr, &fc, &lr, &lc))
    return nullptr;
  CDisplayList* list = layer->GetDisplayList();
  // Looking for a selection first avoids making a worksheet that would stay empty. It also proves
  // that list is not null for the second walk.
  bool any = false;
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos && !any;)
    any = list->GetNextObject(pos)->IsSelected();
  if (!any)
    return nullptr;
  LXWksDoc* out = CreateWorksheetDocument();
  if (!out)
    return nullptr;
  CWaitCursor wait;
  int next = 0;
  // A copied header takes row 0 and the data follows from row 1; otherwise the data starts at row
  // 0.
  if (RowHasNoNumbers(layer->m_pWorksheet, fr, fc, lc) && CopyRowFrom(out, layer->m_pWorksheet, fr, 0, fc, lc))
    next = 1;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    DL_Text* pid = o->IsSelected() ? o->GetPIDLabel() : nullptr;
    if (!pid || pid->m_text.IsEmpty())
      continue;
    std::vector<char> id(pid->m_text.c_str(), pid->m_text.c_str() + pid->m_text.GetLength() + 1);
    const int row = FindWorksheetRowByID(id.data(), -1, layer->m_idColumn, layer->m_pWorksheet, 0, -1);
    // The row counter moves on only after a successful copy, so a failed or missing row leaves no
    // gap.
    if (row >= 0 && CopyRowFrom(out, layer->m_pWorksheet, row, next, fc, lc))
      ++next;
  }
  return out;
}

// Closes the gaps in place: r is the row examined and write the next row to fill, which is never
// below r in the sheet. With data rows 1 to 5 of which 2 and 4 are linked, row 2 moves to 1, row 4
// moves to 2, and rows 3 to 5 are deleted.
bool DeleteUnlinkedData(LXWksDoc* worksheet)
{
  int fr, fc, lr, lc;
  if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return false;
  HWND sheet = SheetOf(worksheet);
  CWaitCursor wait;
  BeginWksAction(sheet, 19214);
  const int first = FirstDataRow(worksheet, fr, fc, lc);
  int write = first;
  bool ok = true;
  for (int r = first; r <= lr && ok; ++r) {
    if (IsRowLinked(worksheet, r)) {
      // The rows from write up to r - 1 are clear by now, as unlinked rows or as rows already
      // moved. CopyRowFrom skips empty cells and depends on this, or old values would show through
      // in the moved row.
      if (r != write) {
        ok = CopyRowFrom(worksheet, worksheet, r, write, fc, lc);
        if (ok)
          ClearWksRange(sheet, r, fc, r, lc);
      }
      ++write;
    } else {
      ClearWksRange(sheet, r, fc, r, lc);
    }
  }
  // The rectangle is left, top, right, bottom with the last two exclusive, hence the + 1 on column
  // and row.
  if (ok && write <= lr)
    ok = DeleteWksCells(sheet, RECT{fc, write, lc + 1, lr + 1}, WKS_MODE_ROWS);
  if (g_wks.engine.wksEndAction)
    g_wks.engine.wksEndAction(sheet, ok);
  return ok;
}

// row and column carry the cell to start after on entry and the cell found on success. Reading the
// active cell can change them even when nothing is found.
bool FindWorksheetText(LXWksDoc* worksheet, const char* text, int options, int kind, int columnOrRow, int* row,
                       int* column)
{
  if (kind < FIND_IN_COLUMN || kind > FIND_IN_SHEET)
    ThrowInternalErrorAt(__FILE__, __LINE__);
  int fr, fc, lr, lc;
  if (!text || !GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
    return false;
  CWaitCursor wait;
  std::vector<HWND> windows;
  for (POSITION pos = worksheet->GetFirstViewPosition(); pos;)
    if (CView* v = worksheet->GetNextView(pos))
      if (dynamic_cast<LXWksView*>(v))
        windows.push_back(v->GetSafeHwnd());
  if (!g_nonInteractive && !windows.empty() && g_wks.engine.wksGetActiveCell)
    g_wks.engine.wksGetActiveCell(windows[0], row, column);
  auto matches = [&](int r, int c) {
    // An empty cell does not match any pattern, and a longer text is compared by its first 255
    // characters.
    char cell[256] = "";
    if (!g_wks.engine.wksGetCellText(SheetOf(worksheet), r, c, cell, sizeof cell) || !cell[0])
      return false;
    return WildcardMatch(text, cell, options);
  };
  auto found = [&](int r, int c) {
    *row = r;
    *column = c;
    WksRange cell{r, c, r, c};
    for (HWND w : windows) {
      if (g_wks.engine.wksAddSelection)
        g_wks.engine.wksAddSelection(w, &cell);
      // The cell is made active before the scroll, which goes to the active cell.
      if (g_wks.engine.wksSetActiveCell)
        g_wks.engine.wksSetActiveCell(w, r, c);
      if (g_wks.engine.wksScrollToActiveCell)
        g_wks.engine.wksScrollToActiveCell(w);
    }
    return true;
  };
  if (kind == FIND_IN_COLUMN) {
    for (int r = std::max(*row + 1, fr); r <= lr; ++r)
      if (matches(r, columnOrRow))
        return found(r, columnOrRow);
    // The second pass runs from row 0 to the last row, so the current cell is tried as well and
    // may be found again.
    for (int r = 0; r <= lr; ++r)
      if (matches(r, columnOrRow))
        return found(r, columnOrRow);
    return false;
  }
  if (kind == FIND_IN_ROW) {
    for (int c = std::max(*column + 1, fc); c <= lc; ++c)
      if (matches(columnOrRow, c))
        return found(columnOrRow, c);
    for (int c = 0; c <= lc; ++c)
      if (matches(columnOrRow, c))
        return found(columnOrRow, c);
    return false;
  }
  int startRow = *row >= fr && *row <= lr ? *row : fr;
  int startCol = *column + 1;
  if (startCol < fc) {
    startCol = fc;
  } else if (startCol > lc) {
    // Carries on in the next row: with columns 0 to 3 and the current cell at row 2, column 3, the
    // search starts at row 3, column 0.
    startCol = fc;
    ++startRow;
  }
  for (int r = startRow; r <= lr; ++r)
    for (int c = r == startRow ? startCol : fc; c <= lc; ++c)
      if (matches(r, c))
        return found(r, c);
  // When the start lay past the last row, the walk above did nothing and this one does the whole
  // search.
  for (int r = 0; r <= lr; ++r)
    for (int c = r == 0 ? 0 : fc; c <= lc; ++c)
      if (matches(r, c))
        return found(r, c);
  return false;
}
