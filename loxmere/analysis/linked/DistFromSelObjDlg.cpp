/*
 * Runs a range query around the one selected object of the active layer and carries out the chosen
 * action on what it finds. The centre and page radius are fixed first, then whatever the action
 * gathers into is prepared: an undo step, a new layer, a worksheet or the head of a report. One
 * walk over the layers filters each object by kind, visibility, type mask and distance, and acts
 * on it at once. After the walk the action is closed: the undo step is ended, or the worksheet or
 * report is shown.
 */
#include "linked/DistFromSelObjDlg.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "analysis/DataReport.h"
#include "analysis/DistanceByListDlg.h"
#include "analysis/Neighbors.h"
#include "base/Units.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/ObjectInfo.h"
#include "link/MapVariables.h"
#include "link/QueryZones.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "shell/DialogHelpers.h"
#include "shell/FrameServices.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// The solids are taken as one run of kinds from DOK_RECT to DOK_CIRCLE, so the order of those
// constants matters here.
bool IsQueryable(const DisplayObject* o)
{
  return o->m_kind == DOK_AREA || o->m_kind == DOK_CURVE || o->m_kind == DOK_POINT ||
         (o->m_kind >= DOK_RECT && o->m_kind <= DOK_CIRCLE);
}

// Maps a kind to its bit in QueryRangeArgs::typeMask. A mask of 0x5, for example, lets points
// (0x1) and curves (0x4) through; a kind without a bit gives 0 and matches no mask.
WORD KindBit(int kind)
{
  switch (kind) {
    case DOK_POINT: return 0x1;
    case DOK_AREA: return 0x2;
    case DOK_CURVE: return 0x4;
    case DOK_RECT: return 0x8;
    case DOK_ROUNDRECT: return 0x10;
    case DOK_SQUARE: return 0x20;
    case DOK_ELLIPSE: return 0x40;
    case DOK_CIRCLE: return 0x80;
    default: return 0;
  }
}

std::string Text(DL_Text* label) { return label ? std::string(label->m_text.c_str()) : std::string(); }

// One used row of the source sheet into a row of the target.
bool CopyRow(CWksDoc* from, int fromRow, CWksDoc* to, int toRow)
{
  // Columns are shifted so that the first used one lands in column 0: with a used range starting
  // at column 2, column 4 goes to column 2. The result is true only if at least one cell was
  // written, which lets the caller keep the target row for the next object.
  int r0, c0, r1, c1;
  if (!g_wks.engine.wksGetUsedRange(from->GetSheetWindow(), &r0, &c0, &r1, &c1) || c1 < c0) return false;
  bool any = false;
  for (int c = c0; c <= c1; ++c) {
    char buffer[1024] = {};
    const int kind = g_wks.engine.wksGetCell(from->GetSheetWindow(), fromRow, c, buffer, sizeof buffer - 1);
    // The write stands before "|| any" so that it still runs once an earlier cell has succeeded;
    // the other way round, only the first cell would be copied.
    if (kind == WKS_NUMBER || kind == WKS_TEXT)
      any = g_wks.engine.wksSetCell(to->GetSheetWindow(), toRow, c - c0, buffer, kind) != 0 || any;
  }
  return any;
}

}  // namespace

bool IsObjectWithinRange(const GPOINT& centre, double radius, bool partial, DisplayObject* object)
{
  // Turning other kinds away first is what makes the cast to DL_Solid below valid for everything
  // from DOK_RECT up.
  if (!IsQueryable(object)) return false;
  std::vector<GPOINT> v;
  if (object->m_kind >= DOK_RECT) {
    GPOINT* outline = nullptr;
    // The outline is handed over as an allocated block, so it is copied into the vector and freed
    // here.
    const int n = static_cast<DL_Solid*>(object)->GetOutline(&outline);
    if (outline) v.assign(outline, outline + n);
    std::free(outline);
  } else {
    GetObjectOutline(v, object, nullptr, nullptr);
  }
  return PointsWithinDistance(centre, radius, object->m_pTransform, v.data(), static_cast<int>(v.size()), partial);
}

bool QueryObjectsWithinDistance(const QueryRangeArgs& a)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* active = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* activeList = active ? active->GetDisplayList() : nullptr;
  if (activeList == nullptr) ThrowError(-1);
  activeList->MarkSelectionStale();
  DisplayObject* selected = activeList->GetSelectedCount() == 1 ? activeList->GetSelectedObject() : nullptr;
  if (selected == nullptr || !IsQueryable(selected)) ThrowError(-1);
  GPOINT centre;
  selected->GetCenter(&centre);
  const double radius = doc->GroundDistanceToPage(centre, a.distance);
  // Leaving here comes before the handles are hidden and before any undo step, layer or worksheet
  // exists, so a failed conversion needs no cleanup.
  if (radius < 0) return false;
  CHideHandles hideHandles;  // shown again, over the new selection, at the end
  const bool partial = (a.flags & 1) != 0, allLayers = (a.flags & 2) != 0;
  const WORD mask = a.typeMask & 0xFF;

  // The undo scope exists for these four actions alone. The closing switch calls undo->End for the
  // same four, so an action added there must be added here too, or an empty optional is
  // dereferenced.
  const bool undoable = a.action == QWR_SHOW || a.action == QWR_APPLY_PROPERTIES || a.action == QWR_LAYER ||
                        a.action == QWR_SYMBOL;
  std::optional<CUndoScope> undo;
  if (undoable) undo.emplace(7356);
  PlotLayer* newLayer = nullptr;
  if (a.action == QWR_LAYER) {
    newLayer = doc->GetLayerList().AddLayer(nullptr, false);
    // The source layer is made active again, since the new one is only a target for the copies.
    doc->GetLayerList().SetActiveLayer(active);
  }
  LXWksDoc* sheet = nullptr;
  // Row 0 is kept for column titles, whether or not any are found, so data starts at row 1.
  int nextRow = 1;
  CWksDoc* linked = active->GetLinkedWorksheet();
  if (a.action == QWR_WORKSHEET) {
    sheet = CreateWorksheetDocument();
    if (sheet == nullptr) return false;
    int r0, c0, r1, c1;
    // The first used row counts as titles only if there are further rows below it and none of its
    // cells is a number. A row "ID, Name, 1990" with 1990 stored as a number is therefore not
    // copied as titles.
    if (linked && g_wks.engine.wksGetUsedRange(linked->GetSheetWindow(), &r0, &c0, &r1, &c1) && r0 < r1) {
      bool numbers = false;
      for (int c = c0; c <= c1 && !numbers; ++c) {
        double v;
        numbers = g_wks.engine.wksGetCell(linked->GetSheetWindow(), r0, c, &v, sizeof v) == WKS_NUMBER;
      }
      if (!numbers) CopyRow(linked, r0, sheet, 0);
    }
  }
  CString report;
  std::vector<int> widths;
  int columns = 0;
  if (a.action == QWR_REPORT) {
    char number[256];
    FormatDocumentNumber(*doc, a.distance, number);
    const bool referenced = doc->GetCoordSystemKind() >= 0;
    std::string head = std::string("Query: Objects within ") + number + " " +
                       GetLinearUnitName(referenced, doc->GetDistanceUnit()) + " from the selected boundary";
    const std::string pid = Text(selected->GetPIDLabel());
    if (!pid.empty()) head += " (" + pid + ")";
    head += " center\r\n\r\n";
    report = head.c_str();
    AppendObjectInfoText(report, widths, columns);
  }
  int lastColumns = 0;
  CLayerList& layers = doc->GetLayerList();
  for (POSITION lp = layers.GetHeadPosition(); lp;) {
    PlotLayer* layer = layers.GetNextLayer(lp);
    // The new layer is passed over, as its copies would otherwise be queried themselves. Hidden
    // layers are left out in every case, even the active one.
    if (layer == newLayer || (!allLayers && layer != active) || !layer->IsVisible()) continue;
    ActiveLayerScope scope(&layers, layer);
    if (a.action == QWR_REPORT && allLayers) report += (std::string("Layer: ") + layer->GetName().c_str() + "\r\n").c_str();
    CDisplayList* list = layer->GetDisplayList();
    // Objects the run adds are not visited.
    DisplayObject* last = list->GetTailPosition() ? list->GetObjectAt(list->GetTailPosition()) : nullptr;
    for (POSITION pos = list->GetHeadPosition(); pos && last;) {
      DisplayObject* o = list->GetNextObject(pos);
      const bool end = o == last;
      if (!IsQueryable(o)) {
        // The last original object may be of a kind that is not queried. Without this test the
        // walk would run past it into symbols added to the same list.
        if (end) break;
        continue;
      }
      bool skip = false;
      // Hidden objects are ignored except by the show action, which must be able to bring them
      // back.
      if (a.action != QWR_SHOW && o->IsHidden()) skip = true;
      if (a.action == QWR_SHOW) {
        if (o == selected) skip = true;
        else {
          // Every other queryable object is hidden along with its labels before the type and
          // distance tests, and only those that pass are shown again below. Objects of a kind
          // outside the mask thus end up hidden as well. The selected object is left as it is.
          o->SetVisible(false, false);
          if (DL_Text* l = o->GetPIDLabel()) l->SetVisible(false, false);
          if (DL_Text* l = o->GetSIDLabel()) l->SetVisible(false, false);
        }
      }
      if (!skip && !(KindBit(o->m_kind) & mask)) skip = true;
      if (!skip && !IsObjectWithinRange(centre, radius, partial, o)) skip = true;
      if (!skip) {
        switch (a.action) {
          case QWR_SELECT:
            o->Select(0, false, false);
            break;
          case QWR_SHOW:
            // A label comes back only if the list currently shows labels of that kind, so the
            // query does not override that setting.
            if (DL_Text* l = o->GetPIDLabel(); l && list->IsKindShown(DOK_PID)) l->SetVisible(true, false);
            if (DL_Text* l = o->GetSIDLabel(); l && list->IsKindShown(DOK_SID)) l->SetVisible(true, false);
            o->SetVisible(true, false);
            break;
          case QWR_APPLY_PROPERTIES:
            if (a.fill) o->SetFillBundle(a.fill, 0xFFFF);
            if (a.line) o->SetLineBundle(a.line, 0xFFFF, true);
            if (a.marker) o->SetMarkerBundle(a.marker, 0xFFFF, true);
            break;
          case QWR_WORKSHEET: {
            std::string pid = Text(o->GetPIDLabel());
            int row = -1;
            // An object with a PID is looked up in the worksheet linked to the active layer, and
            // its whole row is copied. With no PID, no linked sheet or no matching row, the
            // object's own texts go into columns 0 to 4 instead.
            if (!pid.empty() && linked) {
              std::vector<char> id(pid.begin(), pid.end());
              id.push_back(0);
              row = FindWorksheetRowByID(id.data(), o->GetIDNumber(), layer->m_idColumn, linked, 0, -1);
            }
            if (row >= 0) {
              if (CopyRow(linked, row, sheet, nextRow)) ++nextRow;
            } else {
              const std::string texts[5] = {pid, Text(o->GetSIDLabel()), o->GetAttrib1().c_str(),
                                            o->GetAttrib2().c_str(), o->GetHyperlink().c_str()};
              bool any = false;
              for (int c = 0; c < 5; ++c)
                if (!texts[c].empty()) {
                  g_wks.engine.wksSetCell(sheet->GetSheetWindow(), nextRow, c, texts[c].c_str(), WKS_TEXT);
                  any = true;
                }
              // The row number advances only when something was written, so objects without any
              // text leave no blank rows.
              if (any) ++nextRow;
            }
            break;
          }
          case QWR_REPORT: {
            AppendObjectAttributeInfo(o, false, report, widths, 0);
            // Stays 0 when no object reaches this point, and then no report window is opened.
            lastColumns = static_cast<int>(widths.size());
            break;
          }
          case QWR_LAYER:
            if (newLayer) o->Clone(newLayer->GetDisplayList());
            break;
          case QWR_SYMBOL: {
            GPOINT p;
            if (GetObjectReferencePoint(o, &p)) CreatePointObject(list, p, a.marker, 0, 3, 0, -1);
            break;
          }
          default:
            break;
        }
      }
      if (end) break;
    }
  }
  switch (a.action) {
    case QWR_SHOW:
    case QWR_APPLY_PROPERTIES:
    case QWR_SYMBOL:
      doc->MarkModified();
      // The document is marked modified and the step kept even if no object passed the filters.
      undo->End(true);
      doc->InvalidateViews(nullptr);
      break;
    case QWR_LAYER:
      // The selection flag is cleared directly on each copy, so the list must be told afterwards
      // that its selection is stale.
      if (newLayer)
        for (POSITION pos = newLayer->GetDisplayList()->GetHeadPosition(); pos;)
          newLayer->GetDisplayList()->GetNextObject(pos)->m_flags &= static_cast<BYTE>(~DOF_SELECTED);
      if (newLayer) newLayer->GetDisplayList()->MarkSelectionStale();
      doc->MarkModified();
      undo->End(true);
      break;
    case QWR_WORKSHEET:
      // the zone's record list would show other rows than the new sheet
      if (g_zoneRecordsDlg) DestroyModelessDialog(g_zoneRecordsDlg);
      GetWorksheetWindows().Show(sheet, true);
      break;
    case QWR_REPORT:
      if (lastColumns >= 1) {
        // Column widths become running tab positions, and the last column needs no stop after it.
        // Widths of 900, 1200 and 700 give the two stops 900 and 2100.
        widths.resize(static_cast<size_t>(lastColumns - 1));
        for (size_t i = 1; i < widths.size(); ++i) widths[i] += widths[i - 1];
        CDataReport().Show("Query Results", std::string(report.c_str()), widths);
      }
      break;
    default:
      break;
  }
  // The Object Manager follows the new selection; the data, coordinates
  // and property panes and the status bar's count follow what was done.
  if (a.action == QWR_SELECT) RefreshObjectManagerIfShowing(doc, activeList);
  if (CFrameServices* frame = GetFrameServices()) frame->UpdatePanesForSelection();
  return true;
}
