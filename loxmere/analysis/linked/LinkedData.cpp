/*
 * Holds three independent operations that join map objects with worksheet data: a new worksheet of
 * distances between two sets of objects, a point at the weighted mean centre of the selected
 * objects, and a reordering of a display list by a chosen key. The first two work on the current
 * document, the last on the list it is given. Each checks its input before it changes the map, and
 * the two that change it do so within one undo step. Cells are read and written through small
 * helpers over the worksheet engine.
 */
#include "linked/LinkedData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <strings.h>

#include <cctype>

#include "analysis/DistanceByListDlg.h"
#include "analysis/ResultLayer.h"
#include "base/Geometry.h"
#include "base/Units.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "objects/DL_Area.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "projection/Projection.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

bool SetCellNumber(CWksDoc* wks, int row, int col, double v)
{
  // The engine takes the address of the value, and the kind tells it that a double is stored
  // there.
  return g_wks.engine.wksSetCell(wks->GetSheetWindow(), row, col, &v, WKS_NUMBER) != 0;
}

bool SetCellText(CWksDoc* wks, int row, int col, const char* text)
{
  return g_wks.engine.wksSetCell(wks->GetSheetWindow(), row, col, text, WKS_TEXT) != 0;
}

// Null output pointers are allowed. The result is true only for a range with at least one cell;
// the end values start at -1 so that a range left unset counts as empty. For an empty range the
// outputs are still written, but if the engine call fails they are left alone.
bool UsedRange(CWksDoc* wks, int* r0, int* c0, int* r1, int* c1)
{
  if (wks == nullptr) return false;
  int a = 0, b = 0, c = -1, d = -1;
  if (!g_wks.engine.wksGetUsedRange(wks->GetSheetWindow(), &a, &b, &c, &d)) return false;
  if (r0) *r0 = a;
  if (c0) *c0 = b;
  if (r1) *r1 = c;
  if (c1) *c1 = d;
  return c >= a && d >= b;
}

std::string PidText(DisplayObject* o)
{
  DL_Text* label = o->GetPIDLabel();
  return label ? std::string(label->m_text.c_str()) : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------
// Tabulated distance

CWksDoc* BuildTabulatedDistanceSheet(const std::vector<LocationEntry>& headerRow,
                                     const std::vector<LocationEntry>& headerColumn, bool show)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc == nullptr) return nullptr;
  LXWksDoc* wks = CreateWorksheetDocument();
  if (wks == nullptr) return nullptr;
  const CProjection& own = doc->m_mapFrame.coordSystem;
  // Without a coordinate system no unit can be named, so the corner cell says so.
  std::string corner = own.IsNone() ? "Distance in unknown units"
                                    : std::string("Distance in ") + GetLinearUnitName(true, doc->GetDistanceUnit());
  SetCellText(wks, 0, 0, corner.c_str());
  for (size_t j = 0; j < headerRow.size(); ++j) SetCellText(wks, 0, static_cast<int>(j) + 1, headerRow[j].name.c_str());
  for (size_t k = 0; k < headerColumn.size(); ++k)
    SetCellText(wks, static_cast<int>(k) + 1, 0, headerColumn[k].name.c_str());
  // A copy of the coordinate system with its own library handle.
  CProjection cs(own);
  if (cs.IsProjected()) cs.CreateHandle();
  const int kind = doc->GetCoordSystemKind(), unit = doc->GetDistanceUnit();
  for (size_t j = 0; j < headerRow.size(); ++j) {
    GPOINT pj;
    // The position for a table column is worked out once and reused for all its rows. A failure
    // skips the inner loop and drops through to the cleanup below.
    bool ok = GetObjectMapPosition(*doc, headerRow[j].object, &pj, cs);
    for (size_t k = 0; ok && k < headerColumn.size(); ++k) {
      double d = 0;
      // An object listed in both headers gets distance 0 without a calculation.
      if (headerColumn[k].object != headerRow[j].object) {
        GPOINT pk;
        ok = GetObjectMapPosition(*doc, headerColumn[k].object, &pk, cs);
        if (!ok) break;
        d = MapPositionDistance(kind, unit, pj, pk);
      }
      // Row 0 and column 0 hold the names, hence the offsets: headerRow[2] against headerColumn[0]
      // goes to row 1, column 3.
      SetCellNumber(wks, static_cast<int>(k) + 1, static_cast<int>(j) + 1, d);
    }
    if (!ok) {
      // The unfinished table is not kept.
      GetWorksheetWindows().Destroy(wks);
      return nullptr;
    }
  }
  if (show) GetWorksheetWindows().Show(wks, true);
  return wks;
}

// ---------------------------------------------------------------------------
// Weighted mean centre

DisplayObject* CreateWeightedMeanCenter(int pidColumn, int dataColumn, int flags, PlotLayer* target,
                                        const MARKERBUNDLE* symbol)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (layer == nullptr) return nullptr;
  CWksDoc* wks = layer->GetLinkedWorksheet();
  if (wks == nullptr) {
    ReportError(5233);
    return nullptr;
  }
  // A locked target layer is turned down before any object is read.
  if (target != nullptr && RefuseLockedLayer(target)) return nullptr;
  CDisplayList* list = layer->GetDisplayList();
  list->MarkSelectionStale();
  const int selected = list->GetSelectedCountOfKind(DOK_AREA) + list->GetSelectedCountOfKind(DOK_CURVE) +
                       list->GetSelectedCountOfKind(DOK_POINT);
  if (list->GetHeadPosition() == nullptr) {
    ReportError(5256);
    return nullptr;
  }
  // A list that has objects but none selected of these three kinds ends quietly, while an empty
  // list is reported above.
  if (selected == 0) return nullptr;
  double sx = 0, sy = 0, sw = 0;
  int count = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsSelected() || (o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE && o->m_kind != DOK_POINT)) continue;
    GPOINT p;
    if (o->m_kind == DOK_POINT) {
      o->GetCenter(&p);
    } else {
      GPOINT* c = o->CentroidRef();
      // An area or curve without a centroid is left out of both the sums and the count.
      if (c == nullptr) continue;
      p = *c;
    }
    double w = 0;
    // An object for which no value is found in the worksheet carries no weight and is skipped,
    // rather than counted as zero.
    if (!VariableValue(o, wks, pidColumn, dataColumn, &w, 0, -1)) continue;
    // Negative weights are skipped unless bit 1 of flags is set, in which case their size counts:
    // -3 then weighs 3.
    if (w < 0) {
      if (!(flags & 1)) continue;
      w = -w;
    }
    // The centre is the sum of weight times position over the sum of weights. With weight 1 at x =
    // 0 and weight 3 at x = 4, sx is 12 and sw is 4, so the centre lies at x = 3.
    sx += w * p.x;
    sy += w * p.y;
    sw += w;
    ++count;
  }
  // Weights that add up to nothing leave the centre undefined.
  if (count == 0 || !(sw != 0) || !std::isfinite(sx / sw) || !std::isfinite(sy / sw)) {
    ReportError(5256);
    return nullptr;
  }
  const GPOINT centre{sx / sw, sy / sw};
  // Nothing up to here has changed the document, so the undo step opens only once a centre is
  // known to exist. If no point can be made, the result layer is abandoned and the step is ended
  // with false.
  CUndoScope undo(7312);
  CResultLayer result(doc, target);
  DL_Point* point = result.List() ? CreatePointObject(result.List(), centre, symbol, 0, 3, 0, -1) : nullptr;
  if (point == nullptr) result.Abandon();
  undo.End(point != nullptr);
  if (point) doc->InvalidateViews(&point->m_bounds);
  return point;
}

// ---------------------------------------------------------------------------
// Derived data columns

namespace {

// Values are the same when equal numbers, or texts equal without case.
struct CellValue {
  bool number = false;
  double v = 0;
  std::string text;
  bool operator<(const CellValue& o) const
  {
    if (number != o.number) return number;
    if (number) return v < o.v;
    return strcasecmp(text.c_str(), o.text.c_str()) < 0;
  }
};

// Reads one cell as a number or a text. An empty text counts as no value, and out is left
// untouched whenever the result is false.
bool ReadCell(CWksDoc* wks, int row, int col, CellValue& out)
{
  // The buffer is zeroed and one byte is held back from the engine, so a text that fills it still
  // ends in zero.
  char buffer[512] = {};
  const int kind = g_wks.engine.wksGetCell(wks->GetSheetWindow(), row, col, buffer, sizeof buffer - 1);
  if (kind == 1) {
    out.number = true;
    // For a number the buffer holds the bytes of a double; copying them avoids reading a char
    // array through a double pointer.
    std::memcpy(&out.v, buffer, sizeof out.v);
    return true;
  }
  if (kind == 2 && buffer[0] != 0) {
    out.number = false;
    out.text = buffer;
    return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sorting

namespace {

// One object's sort value: s counts when text is set, otherwise v. The flag also keeps the two
// sorts of value apart when a worksheet column mixes them.
struct SortKey {
  bool text = false;
  std::string s;
  double v = 0;
};

// Fills the key for one object, or returns false when the chosen type has no value for it, such as
// an area measure for a curve or an empty label. SortObjects leaves such objects where they are.
bool KeyOf(DisplayObject* o, int type, bool ignoreCase, CWksDoc* wks, int idColumn, int dataColumn, int firstRow,
           bool absoluteValues, SortKey& key)
{
  auto textKey = [&](const std::string& t) {
    if (t.empty()) return false;
    key.text = true;
    key.s = t;
    // Folding to lower case makes "Road" and "ROAD" equal keys. The unsigned char parameter
    // matters because tolower is undefined for negative values other than EOF.
    if (ignoreCase) std::transform(key.s.begin(), key.s.end(), key.s.begin(), [](unsigned char c) { return std::tolower(c); });
    return true;
  };
  switch (type) {
    case 0:
      key.v = o->m_kind;
      return true;
    case 1:
      return textKey(PidText(o));
    case 2:
      return textKey(o->GetSIDLabel() ? std::string(o->GetSIDLabel()->m_text.c_str()) : std::string());
    case 3:
      return textKey(o->GetAttrib1().c_str());
    case 4:
      return textKey(o->GetAttrib2().c_str());
    case 5:
      if (o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE) return false;
      key.v = o->GetVertexCount();
      return true;
    case 6:
      if (o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE) return false;
      key.v = o->GetLength();
      return true;
    case 7:
      if (o->m_kind != DOK_AREA) return false;
      key.v = o->GetArea();
      return true;
    case 8:
      if (o->m_kind != DOK_AREA) return false;
      key.v = static_cast<DL_Area*>(o)->IsClockwise();
      return true;
    case 9:
      if (o->m_kind != DOK_AREA) return false;
      key.v = static_cast<DL_Area*>(o)->m_nRings;
      return true;
    case 10:
      return textKey(o->GetHyperlink().c_str());
    case 11: {
      if (wks == nullptr) return false;
      const std::string pid = PidText(o);
      if (pid.empty()) return false;
      std::vector<char> id(pid.begin(), pid.end());
      // The row lookup is given a zero-ended copy of the PID in a buffer of its own.
      id.push_back(0);
      const int row = FindWorksheetRowByID(id.data(), -1, idColumn, wks, firstRow, -1);
      if (row < 0) return false;
      CellValue cell;
      if (!ReadCell(wks, row, dataColumn, cell)) return false;
      if (!cell.number) return textKey(cell.text);
      // With absolute values -5 sorts as 5; texts in the same column are not affected.
      key.v = absoluteValues ? std::fabs(cell.v) : cell.v;
      return true;
    }
    default:
      ThrowInternalErrorAt(__FILE__, __LINE__);
  }
}

}  // namespace

// Only objects with a key trade places; the others keep their position in the list. If A has key
// 3, L has none and B has key 1, an ascending sort turns A, L, B into B, L, A. The result is false
// when no object has a key, and the list is then unchanged.
bool SortObjects(CDisplayList* list, int type, bool ascending, bool ignoreCase, CWksDoc* worksheet, int idColumn,
                 int dataColumn, bool labelInFirstRow, bool absoluteValues)
{
  if (type < 0 || type > 11) ThrowInternalErrorAt(__FILE__, __LINE__);
  int firstRow = 0;
  if (worksheet) {
    int r0 = 0;
    // The ID search starts below the title row if there is one: with data used from row 0 and
    // titles in it, firstRow is 1.
    if (UsedRange(worksheet, &r0, nullptr, nullptr, nullptr)) firstRow = labelInFirstRow ? r0 + 1 : r0;
  }
  struct Entry {
    DisplayObject* object;
    SortKey key;
  };
  std::vector<Entry> keyed;
  std::vector<bool> slot;  // per list place: held by an object with a key
  std::vector<DisplayObject*> order;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    order.push_back(o);
    SortKey k;
    // ID labels take no part in the sort, whatever the type, and hold their places.
    const bool has = !o->IsIDLabel() && KeyOf(o, type, ignoreCase, worksheet, idColumn, dataColumn, firstRow,
                                              absoluteValues, k);
    slot.push_back(has);
    if (has) keyed.push_back({o, k});
  }
  CUndoScope undo(7352);
  if (keyed.empty()) {
    undo.End(false);
    return false;
  }
  // The sort is stable and the descending case swaps the operands instead of reversing the result,
  // so objects with equal keys keep their present order in both directions.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Entry& a, const Entry& b) {
    // Numbers before texts, then by value.
    if (a.key.text != b.key.text) return ascending ? !a.key.text : a.key.text;
    if (a.key.text) return ascending ? a.key.s < b.key.s : b.key.s < a.key.s;
    return ascending ? a.key.v < b.key.v : b.key.v < a.key.v;
  });
  // The old order must be recorded before the first object is taken out, or undo would have
  // nothing to return to.
  RecordUndoListOrder(list, false);
  std::vector<DisplayObject*> sorted;
  size_t next = 0;
  // Places with a key take the next object from the sorted run; the rest get their former object
  // back. slot has one entry for each entry of order, and next ends at keyed.size().
  for (size_t i = 0; i < order.size(); ++i) sorted.push_back(slot[i] ? keyed[next++].object : order[i]);
  {
    CModelWriteScope write;
    for (DisplayObject* o : sorted) {
      // The list is emptied completely before anything goes back in. OnRemovePosition needs the
      // position while it is still valid, so it comes before RemoveAt. The objects must outlive
      // their removal, because the same pointers are inserted again.
      POSITION at = list->FindObject(o);
      list->OnRemovePosition(at);
      list->RemoveAt(at, o);
    }
    // The loop runs front to back with a null position, so the final order depends on InsertAfter
    // treating null as "append at the end".
    for (DisplayObject* o : sorted) list->InsertAfter(nullptr, o);
    list->MarkStale();
  }
  undo.End(true);
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->InvalidateViews(nullptr);
  return true;
}
