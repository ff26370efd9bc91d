// The Layers collection of a map document and its layers' objects.
#include <strings.h>

#include <sys/stat.h>

#include <cfloat>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

#include "afx/Input.h"
#include "analysis/DataReport.h"
#include "analysis/DistanceByListDlg.h"
#include "analysis/linked/LinkedData.h"
#include "analysis/linked/ZoneRecords.h"
#include "analysis/Neighbors.h"
#include "document/DocumentUi.h"
#include "link/MapVariables.h"
#include "link/QueryZones.h"
#include "link/WorksheetData.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Text.h"
#include "vkwks/WksEngine.h"
#include "automation/AutoBase.h"
#include "base/Units.h"
#include "inspector/ObjectInfo.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "automation/AutoFurniture.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "data/Import.h"
#include "link/WorksheetLinks.h"
#include "thematic/MapTypeData.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

using namespace automation;

namespace {

// ---- Layers and Layer ------------------------------------------------------------------

class CAutoLayer final : public CAutoObject {
public:
  // Each Bind ties a dispatch name to a member and an invoke kind. A writable property needs two
  // entries under the same name, one for reading and one for writing, so a name with only
  // INVOKE_PROPERTYGET, such as Active, is read-only to scripts.
  static const DispatchTable& Table()
  {
    return TableOf<CAutoLayer>("ILayer", [](DispatchTable& t) {
      t.Bind<&CAutoLayer::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::get_Name>("Name", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::put_Name>("Name", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLayer::get_Visible>("Visible", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::put_Visible>("Visible", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLayer::get_Locked>("Locked", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::put_Locked>("Locked", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLayer::get_Graticuled>("Graticuled", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::put_Graticuled>("Graticuled", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLayer::get_Active>("Active", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::Activate>("Activate", INVOKE_FUNC);
      t.Bind<&CAutoLayer::Delete>("Delete", INVOKE_FUNC);
      t.Bind<&CAutoLayer::SetZOrder>("SetZOrder", INVOKE_FUNC);
      t.Bind<&CAutoLayer::get_Shapes>("Shapes", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::CopySelectionToAnotherLayer>("CopySelectionToAnotherLayer", INVOKE_FUNC);
      t.Bind<&CAutoLayer::MoveSelectionToAnotherLayer>("MoveSelectionToAnotherLayer", INVOKE_FUNC);
      t.Bind<&CAutoLayer::get_LinkedWorksheetDoc>("LinkedWorksheetDoc", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::get_DataFileName>("DataFileName", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::LoadDataFile>("LoadDataFile", INVOKE_FUNC);
      t.Bind<&CAutoLayer::DistanceOfTravel>("DistanceOfTravel", INVOKE_FUNC);
      t.Bind<&CAutoLayer::DistanceOfTravel2>("DistanceOfTravel2", INVOKE_FUNC);
      t.Bind<&CAutoLayer::ShortestPath>("ShortestPath", INVOKE_FUNC);
      t.Bind<&CAutoLayer::ShortestPath2>("ShortestPath2", INVOKE_FUNC);
      t.Bind<&CAutoLayer::ClosestNeighbor>("ClosestNeighbor", INVOKE_FUNC);
      t.Bind<&CAutoLayer::SortObjects>("SortObjects", INVOKE_FUNC);
      t.Bind<&CAutoLayer::CreateDataColumn>("CreateDataColumn", INVOKE_FUNC);
      t.Bind<&CAutoLayer::ObjectDataReport>("ObjectDataReport", INVOKE_FUNC);
      t.Bind<&CAutoLayer::RecordsInRegions>("RecordsInRegions", INVOKE_FUNC);
      t.Bind<&CAutoLayer::BorderingNeighbors>("BorderingNeighbors", INVOKE_FUNC);
      t.Bind<&CAutoLayer::GetMap>("GetMap", INVOKE_FUNC);
      t.Bind<&CAutoLayer::ReloadData>("ReloadData", INVOKE_FUNC);
      t.Bind<&CAutoLayer::UnlinkData>("UnlinkData", INVOKE_FUNC);
      // ---- map furniture (AutoFurniture.h) ----
      t.Bind<&CAutoLayer::AddScaleBar>("AddScaleBar", INVOKE_FUNC);
      t.Bind<&CAutoLayer::get_Selection>("Selection", INVOKE_PROPERTYGET);
    });
  }
  // The object keeps a plain pointer to its layer and has no destructor to release it: the layer's
  // life is decided by the layer list, not by the scripts that hold this object.
  explicit CAutoLayer(PlotLayer* layer) : CAutoObject(&Table(), layer), m_layer(layer) {}
  // The layer's own object, made on the first request (a reference for the caller).
  static IDispatch* Of(PlotLayer* layer)
  {
    // The object is kept in the layer's m_pAutoLayer slot, so repeated requests meet in one
    // object. A null layer gives null, which lets get_ActiveLayer pass its result through
    // untested.
    return layer ? SlotObject<CAutoLayer>(layer->m_pAutoLayer, layer) : nullptr;
  }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out) { return HandOutOwned(automation::DocumentObject(Doc()), out); }
  HRESULT get_Name(BSTR* out)
  {
    *out = static_cast<const char*>(m_layer->GetName());
    return S_OK;
  }
  HRESULT put_Name(const BSTR& name)
  {
    // Doc() raises an error when the layer has no document, so it runs before anything is changed.
    // The other members that write follow the same order: document, scope, change, MarkModified.
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    m_layer->SetName(name.c_str());
    MarkModified(doc);
    return S_OK;
  }
  // The comma expression stores the value first and then yields S_OK as the result.
  HRESULT get_Visible(VARIANT_BOOL* out) { return *out = m_layer->IsVisible() ? VARIANT_TRUE : 0, S_OK; }
  HRESULT get_Locked(VARIANT_BOOL* out) { return *out = m_layer->IsLocked() ? VARIANT_TRUE : 0, S_OK; }
  // only True (-1) shows or locks; any other value, 1 included, is false
  HRESULT put_Visible(VARIANT_BOOL value)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    m_layer->SetVisible(value == VARIANT_TRUE, true);
    MarkModified(doc);
    return S_OK;
  }
  HRESULT put_Locked(VARIANT_BOOL value)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    m_layer->SetLocked(value == VARIANT_TRUE, true);
    MarkModified(doc);
    return S_OK;
  }
  HRESULT get_Graticuled(VARIANT_BOOL* out)
  {
    *out = m_layer->IsGraticuleLayer() ? VARIANT_TRUE : 0;
    return S_OK;
  }
  HRESULT put_Graticuled(VARIANT_BOOL value)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // A prism map layer cannot be given the graticule: a non-zero value raises 5218 before the
    // flag, the views or the modified state are touched. Zero passes, so clearing the flag works
    // for every map type.
    if (value != 0 && m_layer->GetMapType() == kPrismMapType) {
      SET_ERRLOC();
      ThrowError(5218);
    }
    m_layer->SetGraticuleLayer(value == VARIANT_TRUE);
    doc->InvalidateViews(nullptr);
    MarkModified(doc);
    return S_OK;
  }
  HRESULT get_Active(VARIANT_BOOL* out)
  {
    *out = List()->GetActiveLayer() == m_layer ? VARIANT_TRUE : 0;
    return S_OK;
  }
  HRESULT Activate()
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    List()->SetActiveLayer(m_layer); // the panes follow the document's active layer
    return S_OK;
  }
  HRESULT Delete()
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    CLayerList* list = List();
    // Counted before the removal, so a refused call leaves the list, the active layer and the
    // graticule reference as they were.
    if (list->GetCount() < 2) {
      // the document keeps at least one layer; nothing changes
      SET_ERRLOC();
      ThrowError(5343);
    }
    // Both roles are read while the layer is still in the list. After RemoveLayer the pointer may
    // be dangling, so the rest of the member works only with these flags, the locals doc and list,
    // and the layer handed back.
    const bool wasActive = list->GetActiveLayer() == m_layer;
    const bool wasGraticule = list->GetGraticuleLayer() == m_layer;
    PlotLayer* self = m_layer;
    PlotLayer* next = list->RemoveLayer(self); // may destroy the layer and cut this object off
    if (wasGraticule) {
      // The graticule passes to the layer that RemoveLayer returned, except that a prism map
      // cannot carry it; then a non-prism layer is searched for, starting from there. Without a
      // next layer the reference becomes null.
      PlotLayer* g = next && next->GetMapType() == kPrismMapType ? list->FindNonPrismLayerFrom(next) : next;
      list->SetGraticuleLayerRef(g);
    }
    // The active role goes to the returned layer itself, prism or not, so the active layer and the
    // graticule layer can differ afterwards.
    if (wasActive && next)
      list->SetActiveLayer(next);
    MarkModified(doc);
    return S_OK;
  }
  HRESULT SetZOrder(LONG order)
  {
    // Kind 4 accepts low to high inclusive, so the switch below meets only 1, 2, 3 or 4 and needs
    // no default.
    CheckNumericArgument(0, order, 4, 1, 4);
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    CLayerList* list = List();
    m_layer->ComputeBounds(false, false, true, true);
    // The cases use target in two special ways: the layer itself stands for "no move", and null is
    // a real destination, the one order 2 asks for.
    PlotLayer* target = nullptr;
    switch (order) {
    case 1: target = list->GetLastLayer(); break;
    case 2: target = nullptr; break;
    case 3:
      target = list->NextLayer(m_layer);
      // the frontmost layer stays where it is
      if (!target)
        target = m_layer;
      break;
    case 4: {
      // Two steps back are needed. With layers A, B, C in list order, C gets target A, B gets null
      // because nothing precedes A, and A gets itself, which means no move.
      PlotLayer* before = list->PreviousLayer(m_layer);
      target = before ? list->PreviousLayer(before) : m_layer;
      break;
    }
    }
    // Order 2 has a null target, which can never equal m_layer, so a layer that is already first
    // needs its own test. When nothing moves, the document is not marked modified, though the
    // views are still redrawn.
    if (target != m_layer && !(order == 2 && list->GetFirstLayer() == m_layer)) {
      list->MoveLayerBeforeAuto(m_layer, target);
      MarkModified(doc);
    }
    doc->InvalidateViews(nullptr);
    return S_OK;
  }
  HRESULT get_Shapes(IDispatch** out)
  {
    *out = ShapesObject(m_layer->GetDisplayList());
    return S_OK;
  }
  HRESULT CopyOrMove(const BSTR& name, bool move)
  {
    // A layer named as its own destination is turned away with S_FALSE before the document is made
    // current or marked modified.
    if (m_layer->GetName() == name.c_str())
      return S_FALSE;
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // The destination is looked up by name in the list that owns this layer, so only a layer of
    // the same document can be reached.
    bool ok = CopyOrMoveObjectsToLayerAuto(List()->FindByName(name.c_str()), move);
    MarkModified(doc);
    return ok ? S_OK : S_FALSE;
  }
  HRESULT CopySelectionToAnotherLayer(const BSTR& name) { return CopyOrMove(name, false); }
  HRESULT MoveSelectionToAnotherLayer(const BSTR& name) { return CopyOrMove(name, true); }
  HRESULT get_LinkedWorksheetDoc(IDispatch** out)
  {
    *out = nullptr;
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // Called before the link is read, so the worksheet handed out is the one linked after showing.
    // The caller gets null and S_FALSE when there is none.
    ShowLayerWorksheet(m_layer);
    LXWksDoc* sheet = m_layer->GetLinkedWorksheet();
    if (!sheet)
      return S_FALSE;
    *out = automation::DocumentObject(static_cast<CDocument*>(sheet));
    return *out ? S_OK : S_FALSE;
  }
  HRESULT get_DataFileName(BSTR* out)
  {
    *out = std::string(m_layer->m_dataPath);
    return S_OK;
  }
  HRESULT LoadDataFile(const BSTR& file, const BSTR& table)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // Failures inside raise errors, so the lines below run only when the layer has a worksheet
    // with at least two used columns. An empty file name links nothing and only checks the
    // worksheet already there.
    LoadMapDataFile(m_layer, file, table);
    MarkModified(doc);
    // Only a map that already has an automation object is reapplied to the new data. S_FALSE then
    // means that the data was loaded but the map could not be applied again.
    if (MapTypeData* record = m_layer->GetMapTypeData())
      if (record->automationObject && !ReapplyMap(m_layer))
        return S_FALSE;
    return S_OK;
  }
  HRESULT GetMap(IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    *out = MapObjectOfLayer(m_layer);
    // MapObjectOfLayer has already added the caller's reference, so the pointer is passed on
    // without another AddRef. A layer without a thematic map gives null and S_FALSE.
    return *out ? S_OK : S_FALSE;
  }
  HRESULT ReloadData()
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    if (PlotLayer* active = List()->GetActiveLayer())
      ReloadLayerData(active);
    return S_OK;
  }
  HRESULT UnlinkData(LONG saveChanges, const BSTR& fileName)
  {
    // The values are 1 to save, 2 to drop changes and 3 to save only when modified. With 2, or
    // with 3 on an unchanged worksheet, the save step is passed over and the link is simply
    // removed.
    CheckNumericArgument(0, saveChanges, 4, 1, 3);
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    LXWksDoc* sheet = m_layer->GetLinkedWorksheet();
    if (!sheet)
      return S_FALSE; // nothing is linked: nothing to touch
    auto* sheetDoc = static_cast<CDocument*>(sheet);
    // An empty file name means saving under the worksheet's own full name.
    std::string name = fileName.empty() ? GetDocumentFullName(sheetDoc) : std::string(fileName);
    auto& h = GetAutomationHost();
    // The save must succeed before the link is cut, so that edits are not lost. A host without a
    // saveDocument function counts as a failed save, and the call then ends with the link intact.
    if (saveChanges == 1 || (saveChanges == 3 && sheetDoc->IsModified())) {
      // nobody can be asked in a call: "ask" saves a changed worksheet as "yes" does
      if (!(h.saveDocument && h.saveDocument(sheetDoc, name.c_str())))
        return S_OK; // the link stays
    }
    DetachLayerDataFile(m_layer);
    MarkModified(doc);
    return S_OK;
  }

  // ---- analysis ----
  // The travel through the objects of the PIDs in order (PIDs without an
  // object are passed over), as the report "Distance of Travel", and traced
  // on the active layer when asked.
  HRESULT DistanceOfTravel(SAFEARRAY* pids, VARIANT_BOOL appendCoord, VARIANT_BOOL traceJourney, LONG digits)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    std::vector<std::string> names;
    // A null array leaves names empty, so the call ends quietly with S_OK and no report, as it
    // does for a single PID.
    SafeArrayToStrings(pids, &names);
    if (names.size() < 2)
      return S_OK;
    return WriteTravelReport(doc, names, appendCoord == VARIANT_TRUE, traceJourney == VARIANT_TRUE, digits) ? S_OK
                                                                                                          : S_FALSE;
  }
  HRESULT DistanceOfTravel2(SAFEARRAY** pids, VARIANT_BOOL appendCoord, VARIANT_BOOL traceJourney, LONG digits)
  {
    // The by-reference form only unwraps the pointer. A null reference becomes a null array, which
    // the other form treats as no PIDs at all.
    return DistanceOfTravel(pids ? *pids : nullptr, appendCoord, traceJourney, digits);
  }

  // The nearest stop next, from the start over the points of the PIDs on the
  // active layer (ties: the one listed first), as the report "Shortest Path".
  HRESULT ShortestPath(SAFEARRAY* pids, const BSTR& startPid, VARIANT_BOOL appendCoord, VARIANT_BOOL traceJourney,
                       LONG digits, VARIANT_BOOL returnToStart)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    std::vector<std::string> names;
    SafeArrayToStrings(pids, &names);
    // The stops come from the active layer while the start is looked up on this layer, so the two
    // may differ. A hidden active layer contributes no stops.
    PlotLayer* active = doc->GetActiveLayer();
    std::vector<TravelStop> stops;
    if (active && active->IsVisible())
      for (const std::string& pid : names) {
        DisplayObject* o = active->GetDisplayList()->FindByPID(pid.c_str(), -1);
        // PIDs that are unknown or belong to something other than a point are skipped without an
        // error; only the points left count towards the two stops required below.
        if (!o || o->m_kind != kPointKind)
          continue;
        TravelStop stop;
        if (!MakeTravelStop(*doc, o, stop))
          return DISP_E_EXCEPTION;
        stops.push_back(stop);
      }
    if (stops.size() < 2)
      return S_OK;
    DisplayObject* start = m_layer->GetDisplayList()->FindByPID(startPid.c_str(), -1);
    if (!start || start->m_kind != kPointKind)
      return S_OK;
    // The start is matched by object, not by PID text, so a start already in the list is not added
    // a second time.
    auto at = std::find_if(stops.begin(), stops.end(), [start](const TravelStop& t) { return t.object == start; });
    if (at == stops.end()) {
      TravelStop stop;
      if (!MakeTravelStop(*doc, start, stop))
        return DISP_E_EXCEPTION;
      // Inserting can move the vector's storage and make the old iterator invalid, so the one
      // returned by insert must replace it.
      at = stops.insert(stops.begin(), stop);
    }
    // An index is kept because the name of the start is read again for the trace. A start listed
    // third gives 2; one that had to be inserted gives 0.
    const int first = static_cast<int>(at - stops.begin());
    const std::string format = DistanceNumberFormat(static_cast<int>(digits));
    std::vector<TripLeg> legs;
    std::vector<GPOINT> points;
    CWaitCursor wait;
    if (!CalculateShortestPath(*doc, stops, first, returnToStart == VARIANT_TRUE, appendCoord == VARIANT_TRUE, format,
                               legs, points))
      return S_FALSE;
    std::string totalText, unit;
    // The report runs first because it fills totalText and unit, which the trace then uses as its
    // labels.
    ShowTripReport(doc, "Shortest Path", legs, format, &totalText, &unit);
    if (traceJourney == VARIANT_TRUE)
      FormatShortestPathTrace(m_layer->GetDisplayList(), points, stops[first].name, totalText, unit);
    return S_OK;
  }
  HRESULT ShortestPath2(SAFEARRAY** pids, const BSTR& startPid, VARIANT_BOOL appendCoord, VARIANT_BOOL traceJourney,
                        LONG digits, VARIANT_BOOL returnToStart)
  {
    return ShortestPath(pids ? *pids : nullptr, startPid, appendCoord, traceJourney, digits, returnToStart);
  }

  // The nearest other point (of the active layer, or of every visible one)
  // to the point of the PID on this layer; S_FALSE for another kind of
  // object or when there is none.
  HRESULT ClosestNeighbor(const BSTR& pid, VARIANT_BOOL allLayers, IDispatch** out)
  {
    // The output is tested and cleared before anything else, so each S_FALSE below leaves the
    // caller with null rather than an old pointer.
    if (!out)
      return E_POINTER;
    *out = nullptr;
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    DisplayObject* source = m_layer->GetDisplayList()->FindByPID(pid.c_str(), -1);
    if (!source) {
      // The PID is put into a fuller phrase for message 5015. snprintf cuts a very long PID to fit
      // the buffer instead of overrunning it.
      char what[400];
      std::snprintf(what, sizeof what, "the object with PID name '%s' on the active layer", pid.c_str());
      SET_ERRLOC();
      ThrowError(5015, what);
    }
    if (source->m_kind != kPointKind)
      return S_FALSE;
    // FindClosestNeighbor also delivers the distance and the layer of the neighbour, but this
    // member returns the shape alone.
    double distance = 0;
    PlotLayer* found = nullptr;
    DisplayObject* neighbour = FindClosestNeighbor(doc, source, allLayers == VARIANT_TRUE, &distance, &found);
    if (!neighbour)
      return S_FALSE;
    void* shape = nullptr;
    // A negative result is a failed HRESULT and gives S_FALSE with the output still null. On
    // success the pointer goes to the caller without a further AddRef.
    if (neighbour->QueryShapeInterface(&IID_IDispatch, &shape) < 0)
      return S_FALSE;
    *out = static_cast<IDispatch*>(shape);
    return S_OK;
  }
  // The used range of the linked worksheet (false without one, or empty).
  bool UsedRange(int* r0, int* c0, int* r1, int* c1)
  {
    // The worksheet, its window and the engine's function are tested in turn, so a layer without
    // linked data gives false instead of a crash. Callers may use the four 0-based bounds only
    // after true; the locals they pass are not initialised.
    LXWksDoc* sheet = m_layer->GetLinkedWorksheet();
    HWND window = sheet ? sheet->GetSheetWindow() : nullptr;
    return window && g_wks.engine.wksGetUsedRange && g_wks.engine.wksGetUsedRange(window, r0, c0, r1, c1) && *c1 >= *c0;
  }
  // The drawing order of the layer's objects by a key; S_FALSE when no
  // object has it.
  HRESULT SortObjects(LONG type, VARIANT_BOOL ascending, VARIANT_BOOL ignoreCase, LONG dataCol, VARIANT_BOOL labelInFirstRow,
                      VARIANT_BOOL absolute)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    ActiveLayerScope active(m_layer->GetOwnerList(), m_layer);
    // This must come before the table lookup: it limits type to 1..12, which is exactly the range
    // of kKeys once 1 is subtracted.
    CheckNumericArgument(0, type, 4, 1, 12);
    // the keys of the types in their order: polygon direction is key 8
    static const int kKeys[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 8};
    // Types 1 to 8 map to keys 0 to 7, then the order shifts: type 9 gives key 9, type 11 gives
    // key 11 and type 12 gives key 8.
    const int key = kKeys[type - 1];
    int column = -1;
    // Key 11 sorts by a worksheet column, so it alone needs a used range and a checked dataCol.
    // For the other keys column stays -1 and dataCol is ignored.
    if (key == 11) {
      int r0, c0, r1, c1;
      if (!UsedRange(&r0, &c0, &r1, &c1)) {
        SET_ERRLOC();
        ThrowError(5233);
      }
      column = CheckColumnArgument(m_layer, 3, dataCol);
    }
    // The leading :: is needed because the member of the same name would otherwise hide the free
    // function that does the sorting.
    const bool sorted = ::SortObjects(m_layer->GetDisplayList(), key, ascending == VARIANT_TRUE, ignoreCase == VARIANT_TRUE,
                                      m_layer->GetLinkedWorksheet(), m_layer->m_idColumn, column,
                                      labelInFirstRow == VARIANT_TRUE, absolute == VARIANT_TRUE);
    if (!sorted)
      return S_FALSE;
    doc->InvalidateViews(nullptr);
    MarkModified(doc);
    return S_OK;
  }
  // A column of derived data in the linked worksheet: the count of each
  // value of the input column (1), or of the points within each area (2).
  HRESULT CreateDataColumn(LONG action, VARIANT_BOOL labelFirstRow, LONG inputCol, LONG pidCol, VARIANT_BOOL allLayers,
                           LONG outputCol)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    ActiveLayerScope active(m_layer->GetOwnerList(), m_layer);
    int r0, c0, r1, c1;
    // The worksheet is required for both actions, and c1 from here also decides where the default
    // output column goes.
    if (!UsedRange(&r0, &c0, &r1, &c1)) {
      SET_ERRLOC();
      ThrowError(5233);
    }
    CreateDataOptions options;
    // The interface counts the actions from 1, the options from 0: action 1 becomes kind 0 and
    // action 2 becomes kind 1.
    options.kind = static_cast<int>(action) - 1;
    options.firstRowLabel = labelFirstRow == VARIANT_TRUE;
    options.inputColumn = CheckColumnArgument(m_layer, 2, inputCol);
    // Zero means that the caller names no PID column, and the layer's own ID column is used.
    // Without this test CheckColumnArgument would turn zero into -1.
    options.pidColumn = pidCol != 0 ? CheckColumnArgument(m_layer, 3, pidCol) : m_layer->m_idColumn;
    options.allVisibleLayers = allLayers == VARIANT_TRUE;
    // The output is not checked against the used range, because a new column normally lies outside
    // it. Zero picks the first free column on the right: with columns A to D used, c1 is 3 and the
    // result is 4, column E.
    options.outputColumn = outputCol != 0 ? static_cast<int>(outputCol) - 1 : c1 + 1;
    if (!CreateWorksheetData(options))
      return S_FALSE;
    MarkModified(doc);
    return S_OK;
  }
  // The linked data of the object of the PID in the "Object Data" report.
  HRESULT ObjectDataReport(const BSTR& pid)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    ActiveLayerScope active(m_layer->GetOwnerList(), m_layer);
    if (!m_layer->IsVisible()) {
      SET_ERRLOC();
      ThrowError(5206);
    }
    int r0, c0, r1, c1;
    // An explicit request for a report treats an empty worksheet as an error, while ShowObjectData
    // returns quietly in the same case.
    if (!UsedRange(&r0, &c0, &r1, &c1)) {
      SET_ERRLOC();
      ThrowError(5057);
    }
    DisplayObject* object = m_layer->GetDisplayList()->FindByPID(pid.c_str(), -1);
    if (!object) {
      SET_ERRLOC();
      ThrowError(5015, pid.c_str());
    }
    CString text;
    std::vector<int> widths;
    // The order of the bounds is first column, first row, last column. When no text is produced no
    // report opens, and the call still succeeds.
    if (AppendObjectDataInfo(m_layer, c0, r0, c1, object, text, widths)) {
      CDataReport report;
      report.Show("Object Data", static_cast<const char*>(text), widths);
    }
    return S_OK;
  }
  // A layer that the region members work on: visible, unlocked, no prism map.
  void CheckRegionLayer()
  {
    // Hidden and locked share message 5206; the prism test has its own message and comes second,
    // so a locked prism layer reports 5206.
    if (!m_layer->IsVisible() || m_layer->IsLocked()) {
      SET_ERRLOC();
      ThrowError(5206);
    }
    if (m_layer->GetMapType() == kPrismMapType) {
      SET_ERRLOC();
      ThrowError(5093);
    }
  }
  // The column of the statistics (0-based) checked against a worksheet of
  // two or more used columns, and its title: the text in its first used row,
  // else its letters.
  int StatisticsColumn(LONG wksCol, std::string* title)
  {
    int r0, c0, r1, c1;
    // The bounds are inclusive, so c1 equal to c0 means a single used column, which is too few
    // here: one column cannot hold both the IDs and the values.
    if (!UsedRange(&r0, &c0, &r1, &c1) || c1 <= c0) {
      SET_ERRLOC();
      ThrowError(5057);
    }
    // Position 2 fits both callers, as wksCol is the third parameter of RecordsInRegions and of
    // BorderingNeighbors. A change in either signature has to be matched here.
    const int column = CheckColumnArgument(m_layer, 2, wksCol);
    title->clear();
    if (column >= 0) {
      // The buffer starts zeroed and the engine is told it is one byte smaller, so the text stays
      // terminated. Only a text cell becomes the title; a number in the first used row is data and
      // leads to the column letters instead.
      char cell[512] = {};
      if (g_wks.engine.wksGetCell &&
          g_wks.engine.wksGetCell(m_layer->GetLinkedWorksheet()->GetSheetWindow(), r0, column, cell, sizeof cell - 1) ==
              WKS_TEXT)
        *title = cell;
    }
    if (title->empty()) {
      char letters[8] = "";
      *title = ColumnNumberToLetters(column, letters);
    }
    return column;
  }
  // The statistics of a column over objects: the count, sum, sum of squares,
  // minimum and maximum of their numeric values and the PIDs counted.
  struct ColumnStatistics {
    int n = 0;
    // lo and hi start at opposite extremes so that the first value replaces both. They keep those
    // extremes while n is 0, so they mean something only once a value has been counted.
    double sum = 0, squares = 0, lo = DBL_MAX, hi = -DBL_MAX;
    std::string records = "Record List:\r\n";
    void Add(PlotLayer* layer, DisplayObject* o, int column)
    {
      double v = 0;
      // Only a result of 1 counts as a numeric value. Other objects, and every object when the
      // column is -1, leave the totals and the record list unchanged.
      if (column < 0 || GetLinkedColumnValue(layer, o, column, &v) != 1)
        return;
      ++n;
      sum += v;
      // The running sums are enough for a mean and a variance without storing the values: 2 and 4
      // give n 2, sum 6 and squares 20, hence mean 3 and population variance 20 / 2 - 9 = 1.
      squares += v * v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      // An object without a PID label still counts in the figures but adds no line to the record
      // list, so the list can be shorter than n.
      if (DL_Text* pid = o->GetPIDLabel())
        records += "\r\n" + std::string(pid->m_text.c_str());
    }
    std::string Text(const std::string& title) const
    {
      // The current document is used for the formatting, so the caller's CurrentDocScope must
      // still be in force.
      return FormatColumnStatistics(GetCurrentPlotDoc(), title.c_str(), records, n, lo, hi, sum, squares);
    }
  };
  // The objects inside the layer's regions (touching one, with partial):
  // selected or deselected as SelectScope says, their column's statistics
  // in "Zone Statistics" and the record of one of them in "Object Data".
  HRESULT RecordsInRegions(VARIANT_BOOL partial, VARIANT_BOOL reportStatistics, LONG wksCol, VARIANT_BOOL reportRecord,
                           LONG selectScope, const BSTR& pidName)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    ActiveLayerScope active(m_layer->GetOwnerList(), m_layer);
    CheckRegionLayer();
    const bool statistics = reportStatistics == VARIANT_TRUE, record = reportRecord == VARIANT_TRUE;
    std::string title;
    int column = -1;
    // The record report needs no column, but it shares this check so that an absent or too narrow
    // worksheet raises an error before any selection changes.
    if (statistics || record)
      column = StatisticsColumn(wksCol, &title);
    std::vector<DisplayObject*> regions;
    CollectRegionObjects(regions, m_layer, false);
    if (regions.empty())
      return S_OK;
    CDisplayList* list = m_layer->GetDisplayList();
    // An unknown PID is no error yet. Scopes 1 and 3 then match no object, and only a request for
    // the record report raises 5015 further down.
    DisplayObject* named = list->FindByPID(pidName.c_str(), -1);
    // The handles are hidden while many objects change state. The local object shows them again on
    // every way out, including the error raised for an unknown PID.
    ShowHandles(false);
    struct HandlesBack {
      ~HandlesBack() { ShowHandles(true); }
    } handlesBack;
    CWaitCursor wait;
    ColumnStatistics stats;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      // GetNextObject advances pos as it returns the object, so the loop header has no step of its
      // own.
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsHidden() || !ObjectMeetsAnyRegion(m_layer, regions, o, partial == VARIANT_TRUE))
        continue;
      // Scopes 1 and 3 select or deselect the named object alone, and only if it lies in a region;
      // 2 and 4 do so for every object found. Any other value leaves the selection alone and just
      // gathers the statistics.
      switch (selectScope) {
      case 1:
        if (o == named)
          o->Select(0, true, true);
        break;
      case 2: o->Select(0, false, false); break;
      case 3:
        if (o == named)
          o->Deselect(true, true);
        break;
      case 4: o->Deselect(false, false); break;
      default: break;
      }
      // The statistics cover every visible object that meets a region, whatever the scope does to
      // its selection.
      if (statistics)
        stats.Add(m_layer, o, column);
    }
    // The loop changes objects one at a time; the list, the object manager, the listeners and the
    // views are brought up to date once, after the last change.
    list->MarkSelectionStale();
    RefreshObjectManagerIfShowing(doc, list);
    list->NotifySelectionChanged();
    doc->InvalidateViews(nullptr);
    if (statistics)
      CDataReport().Show("Zone Statistics", stats.Text(title), {15});
    // This comes last, so the selection and the statistics stand even when the PID turns out to be
    // unknown here.
    if (record) {
      if (!named) {
        SET_ERRLOC();
        ThrowError(5015, pidName.c_str());
      }
      ShowObjectData(named);
    }
    return S_OK;
  }
  // The areas bordering the area of the PID selected (the area too), their
  // column's statistics in "Neighborhood Statistics" when asked.
  HRESULT BorderingNeighbors(const BSTR& pidName, VARIANT_BOOL reportStatistics, LONG wksCol)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    ActiveLayerScope active(m_layer->GetOwnerList(), m_layer);
    CheckRegionLayer();
    const bool statistics = reportStatistics == VARIANT_TRUE;
    std::string title;
    int column = -1;
    if (statistics)
      column = StatisticsColumn(wksCol, &title);
    CDisplayList* list = m_layer->GetDisplayList();
    // The search is limited to areas, so a point or line with this PID is treated as not found.
    // The other lookups in this class pass -1 and then test the kind themselves or accept any.
    DisplayObject* area = list->FindByPID(pidName.c_str(), DOK_AREA);
    if (!area) {
      SET_ERRLOC();
      ThrowError(5015, pidName.c_str());
    }
    std::vector<DisplayObject*> neighbours;
    {
      // The inner block ends the hiding of the handles before the panes and views are refreshed,
      // so that the refresh already sees them restored.
      ShowHandles(false);
      struct HandlesBack {
        ~HandlesBack() { ShowHandles(true); }
      } handlesBack;
      CWaitCursor wait;
      // The old selection is dropped first, so that the result is the area and its neighbours and
      // not a mixture with what was selected before.
      list->DeselectAll(false, false);
      area->Select(0, false, false);
      neighbours = FindNeighbors(list, area, true);
      list->MarkSelectionStale();
      InvalidateSelection(nullptr);
    }
    RefreshObjectManagerIfShowing(doc, list);
    list->NotifySelectionChanged();
    DocumentUi().PropertyInspectorRefresh(doc);
    doc->InvalidateViews(nullptr);
    if (statistics) {
      // The area goes to the front of the list so that its value counts in the statistics and its
      // PID heads the record list.
      neighbours.insert(neighbours.begin(), area);
      ColumnStatistics stats;
      for (DisplayObject* o : neighbours)
        stats.Add(m_layer, o, column);
      CDataReport().Show("Neighborhood Statistics", stats.Text(title), {15});
    }
    return S_OK;
  }
  // The "Object Data" report of an object's linked record.
  void ShowObjectData(DisplayObject* object)
  {
    int r0, c0, r1, c1;
    if (!UsedRange(&r0, &c0, &r1, &c1))
      return;
    CString text;
    std::vector<int> widths;
    if (AppendObjectDataInfo(m_layer, c0, r0, c1, object, text, widths))
      CDataReport().Show("Object Data", static_cast<const char*>(text), widths);
  }
  // ---- map furniture (AutoFurniture.h) ----
  HRESULT AddScaleBar(double left, double top, IDispatch** out) { return AddScaleBarTo(m_layer, left, top, out); }
  HRESULT get_Selection(IDispatch** out) { return HandOutOwned(SelectionObject(m_layer), out); }

private:
  static constexpr int kPointKind = 2;
  // The report of a route: one row per leg ("From a to b:", its distance,
  // the running total), the entire trip and the distance unit.
  static void ShowTripReport(CPlotDoc* doc, const char* title, const std::vector<TripLeg>& legs,
                             const std::string& format, std::string* totalText, std::string* unit)
  {
    // The format is a printf format made at run time by DistanceNumberFormat, and it must take
    // exactly one double. The buffer limits a number to 63 characters.
    auto number = [&format](double v) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, format.c_str(), v);
      return std::string(buffer);
    };
    std::string text = "\tTrip Distance";
    // The second width starts from the heading, taken before the third one is appended: "\tTrip
    // Distance" is 14 characters, so the column is at least that wide.
    size_t first = 0, second = text.size();
    text += "\tRunning Total\n\n";
    double total = 0;
    for (const TripLeg& leg : legs) {
      const std::string cell = "From " + leg.from + " to " + leg.to + ":";
      const std::string distance = number(leg.distance);
      text += cell + "\t" + distance + "\t" + number(leg.total) + "\n";
      first = std::max(first, cell.size());
      second = std::max(second, distance.size());
      // Each leg already carries its running total, so the last one is the whole trip and nothing
      // is added up here. Without legs the total stays 0.
      total = leg.total;
    }
    *totalText = number(total);
    text += "\n\nEntire trip: \t" + *totalText + "\n";
    // Without a coordinate system the map units have no known length, so no unit is named. The
    // trace gets the words "unknown units" and the report the line "Unknown".
    const bool referenced = !doc->m_mapFrame.coordSystem.IsNone();
    *unit = referenced ? GetLinearUnitName(true, doc->m_distUnits) : "unknown units";
    text += referenced ? "Distance units: \t" + *unit + "\n" : std::string("Distance units: \tUnknown\n");
    CDataReport report;
    // The widths are positions from the left edge, not column sizes: a first column of 20 and a
    // second of 14 characters give 20 and 34.
    report.Show(title, text, {static_cast<int>(first), static_cast<int>(first + second)});
  }
  static bool WriteTravelReport(CPlotDoc* doc, const std::vector<std::string>& pids, bool appendCoord, bool trace,
                                LONG digits)
  {
    CWaitCursor wait;
    const std::string format = DistanceNumberFormat(static_cast<int>(digits));
    std::vector<DisplayObject*> objects;
    std::vector<std::string> names;
    // objects and names grow together, so equal indexes belong to the same stop. A PID that is not
    // found is left out of both.
    for (const std::string& pid : pids)
      if (DisplayObject* o = FindObjectById(doc, pid.c_str(), true, -1)) {
        objects.push_back(o);
        names.push_back(pid);
      }
    std::vector<TripLeg> legs;
    std::vector<GPOINT> points;
    if (!CalculateTravelDistance(*doc, objects, names, appendCoord, format, legs, points))
      return false;
    std::string totalText, unit;
    ShowTripReport(doc, "Distance of Travel", legs, format, &totalText, &unit);
    // The trace is drawn on the document's active layer, whichever layer the call was made on;
    // with no active layer the report alone is given.
    if (trace)
      if (PlotLayer* active = doc->GetActiveLayer())
        FormatTravelTrace(active->GetDisplayList(), points, pids.front(), pids.back(), totalText, unit);
    return true;
  }

  static constexpr WORD kPrismMapType = 1086;
  CPlotDoc* Doc() const
  {
    // Raises an error instead of returning null, which is why the members use the result without
    // testing it.
    CPlotDoc* doc = m_layer->GetDocument();
    if (!doc) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return doc;
  }
  CLayerList* List() const
  {
    // Works like Doc(): a layer outside any list ends the member with an error, so callers can
    // rely on the pointer.
    CLayerList* list = m_layer->GetOwnerList();
    if (!list) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return list;
  }
  // Not owned. Delete may destroy the layer it points to, so a member must not use it after
  // removing the layer from the list.
  PlotLayer* m_layer;
};

// The collection seen by scripts. It stores no layers of its own: each member walks or searches
// the live list and wraps what it finds with CAutoLayer::Of, so layers added or removed elsewhere
// show up at the next call.
class CAutoLayers final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoLayers>("ILayers", [](DispatchTable& t) {
      t.Bind<&CAutoLayers::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayers::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayers::get_Count>("Count", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayers::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayers::Item>("Item", INVOKE_FUNC);
      t.Bind<&CAutoLayers::AddLayer>("AddLayer", INVOKE_FUNC);
      t.Bind<&CAutoLayers::get_ActiveLayer>("ActiveLayer", INVOKE_PROPERTYGET);
    });
  }
  explicit CAutoLayers(CLayerList* list) : CAutoObject(&Table(), list), m_list(list) {}
  static IDispatch* Of(CLayerList* list)
  {
    // Unlike the layer's version this one does not test for null: the list must exist, because the
    // object is kept in its slot.
    return SlotObject<CAutoLayers>(list->m_pAutoLayers, list);
  }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    // A list without a document is passed on as a null parent, not raised as an error as in
    // CAutoLayer.
    return HandOutOwned(m_list->GetDocument() ? automation::DocumentObject(m_list->GetDocument()) : nullptr, out);
  }
  HRESULT get_Count(LONG* out)
  {
    LONG n = 0;
    // The count comes from walking the list in the same order as Item, so the numbers 1 to Count
    // are exactly the indexes Item accepts.
    for (PlotLayer* l = m_list->GetFirstLayer(); l; l = m_list->NextLayer(l))
      ++n;
    *out = n;
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** out)
  {
    // The enumerator works on a snapshot made now. Layers added later do not appear in it, and a
    // script can change the list during its loop without disturbing the enumeration.
    std::vector<VARIANT> items;
    for (PlotLayer* l = m_list->GetFirstLayer(); l; l = m_list->NextLayer(l)) {
      VARIANT v;
      v.vt = VT_DISPATCH;
      v.pdispVal = CAutoLayer::Of(l);
      items.push_back(std::move(v));
    }
    auto* e = new CEnumVariant(std::move(items));
    // This is the caller's reference; the pointer is handed out below without another one.
    e->AddRef();
    Hold(m_list, e);
    *out = e;
    return S_OK;
  }
  HRESULT Item(const VARIANT& index, IDispatch** out)
  {
    *out = nullptr;
    // A string is always taken as a name, even "2"; everything else is converted to a number and
    // used as a position.
    if (GetVariantType(index) != VT_BSTR) {
      LONG n;
      if (!VariantToLong(index, &n))
        return DISP_E_BADINDEX;
      // Positions count from 1. Zero, a negative number or one above the count matches no layer
      // and falls out of the loop to DISP_E_BADINDEX.
      LONG i = 1;
      for (PlotLayer* l = m_list->GetFirstLayer(); l; l = m_list->NextLayer(l), ++i)
        if (i == n) {
          *out = CAutoLayer::Of(l);
          return S_OK;
        }
      return DISP_E_BADINDEX;
    }
    std::string name;
    VariantToString(index, &name);
    PlotLayer* l = m_list->FindByName(name.c_str());
    if (!l)
      return DISP_E_BADINDEX;
    *out = CAutoLayer::Of(l);
    return S_OK;
  }
  HRESULT AddLayer(const BSTR& name, IDispatch** out)
  {
    CPlotDoc* doc = m_list->GetDocument();
    CurrentDocScope scope(doc, nullptr);
    PlotLayer* l = m_list->AddLayer(name.c_str(), true);
    MarkModified(doc);
    *out = CAutoLayer::Of(l);
    return S_OK;
  }
  HRESULT get_ActiveLayer(IDispatch** out)
  {
    *out = CAutoLayer::Of(m_list->GetActiveLayer());
    return S_OK;
  }

private:
  CLayerList* m_list;
};
} // namespace

namespace automation {

namespace {
// Set from outside through SetMapReapply, so this file can have maps reapplied without knowing
// their classes. Null means that no function is installed.
MapReapplyFn g_reapply = nullptr;
}

MapReapplyFn SetMapReapply(MapReapplyFn fn)
{
  // The previous function is returned so that a caller can put it back later.
  MapReapplyFn was = g_reapply;
  g_reapply = fn;
  return was;
}

bool ReapplyMap(PlotLayer* layer)
{
  MapTypeData* record = layer->GetMapTypeData();
  // Having nothing to reapply counts as success. False therefore always comes from the installed
  // function, and LoadDataFile can report it as S_FALSE.
  if (!record || !record->automationObject || !g_reapply)
    return true;
  return g_reapply(record->automationObject);
}

IDispatch* MapObjectOfLayer(PlotLayer* layer)
{
  MapTypeData* record = layer ? layer->GetMapTypeData() : nullptr;
  if (!record)
    return nullptr;
  IMapAutomationObject* object = record->GetAutomationObject();
  // The map's object is held through an interface of its own, so IDispatch is reached by a
  // run-time cast. An object that does not support it gives null, as does a layer without a map.
  auto* d = object ? dynamic_cast<IDispatch*>(object) : nullptr;
  if (d)
    d->AddRef();
  return d;
}

int UsedColumnCount(PlotLayer* layer)
{
  LXWksDoc* sheet = layer->GetLinkedWorksheet();
  HWND window = sheet ? sheet->GetSheetWindow() : nullptr;
  int r0, c0, r1, c1;
  // The bounds are inclusive, so an empty sheet shows as an end before its start and counts as 0.
  // Columns 2 to 4 give 4 - 2 + 1 = 3.
  if (!window || !g_wks.engine.wksGetUsedRange || !g_wks.engine.wksGetUsedRange(window, &r0, &c0, &r1, &c1) ||
      r1 < r0 || c1 < c0)
    return 0;
  return c1 - c0 + 1;
}

void LoadMapDataFile(PlotLayer* layer, const std::string& file, const std::string& table)
{
  // No file name means that the layer's present worksheet is to be used; only the column check at
  // the end applies then.
  if (!file.empty()) {
    struct stat st;
    // The file must exist and be a regular file, so a folder is reported as not found with 5015.
    // Later failures to read it give 5016.
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      SET_ERRLOC();
      ThrowError(5015, file.c_str());
    }
    char path[kDataPathSize] = {};
    // A path that does not fit with its terminator is refused. Cutting it short could name a
    // different file.
    if (file.size() >= sizeof path) {
      SET_ERRLOC();
      ThrowError(5016, file.c_str());
    }
    std::snprintf(path, sizeof path, "%s", file.c_str());
    if (!LinkDataFileToLayer(layer, nullptr, path, table.empty() ? nullptr : table.c_str(), nullptr, false)) {
      SET_ERRLOC();
      ThrowError(5016, file.c_str());
    }
    // Stored only after the link succeeded, so a failed load leaves DataFileName with its earlier
    // value.
    std::snprintf(layer->m_dataPath, sizeof layer->m_dataPath, "%s", path);
  }
  // Checked after linking because the used columns are known only then, and also when no file was
  // given. One column is not enough for an ID and a value.
  if (UsedColumnCount(layer) < 2) {
    SET_ERRLOC();
    ThrowError(5057);
  }
}

void ImportInto(PlotLayer* layer, const std::string& file, const std::string& options, bool append)
{
  struct stat st;
  if (file.empty() || stat(file.c_str(), &st) != 0) {
    SET_ERRLOC();
    ThrowError(5015, file.c_str());
  }
  // The importer takes a list of names, each ended by a zero character and the list by one more. A
  // name of 5 characters thus becomes 7; std::string keeps the embedded zeros.
  std::string list = file;
  list.push_back('\0');
  list.push_back('\0');
  // Exactly one file is expected to be imported, so any other result is reported as a failure of
  // that file.
  if (ImportFilesIntoLayer(layer, list.data(), options.empty() ? nullptr : options.c_str(), append) != 1) {
    SET_ERRLOC();
    ThrowError(5016, file.c_str());
  }
}

void LoadMapBoundaryAndData(PlotLayer* layer, int need, const std::string& boundaryFile, const std::string& dataFile,
                            const std::string& dataTable, const std::string& options)
{
  // The import comes first because the objects it adds may be the ones the suitability test below
  // looks for.
  if (!boundaryFile.empty())
    ImportInto(layer, boundaryFile, options, true);
  if (!LayerHasSuitableObjects(layer, need)) {
    SET_ERRLOC();
    ThrowError(5097);
  }
  // The old worksheet is released only when a new data file replaces it. Without one it is kept,
  // and LoadMapDataFile checks it instead.
  if (!dataFile.empty() && layer->GetLinkedWorksheet())
    layer->ReleaseWorksheets(false);
  LoadMapDataFile(layer, dataFile, dataTable);
}

int CheckColumnArgument(PlotLayer* layer, int position, LONG column)
{
  // Zero stands for "no column" in the interface and becomes -1, which passes without a range
  // check. Callers that need a column have to test for it.
  if (column == 0)
    return -1;
  LXWksDoc* sheet = layer->GetLinkedWorksheet();
  HWND window = sheet ? sheet->GetSheetWindow() : nullptr;
  // These starting values describe an empty range. If no worksheet can be asked, the limits below
  // become 1 to 0, which no column satisfies, so the argument error is raised.
  int r0 = 0, c0 = 0, r1 = -1, c1 = -1;
  if (window && g_wks.engine.wksGetUsedRange)
    g_wks.engine.wksGetUsedRange(window, &r0, &c0, &r1, &c1);
  // The engine counts columns from 0 and the interface from 1. With B to D used, c0 is 1 and c1 is
  // 3, so 2 to 4 are accepted, and 3 returns 2.
  CheckNumericArgument(position, column, 4, c0 + 1, c1 + 1);
  return static_cast<int>(column) - 1;
}

// The way in for code outside this file, since the classes are local to it. The list must not be
// null here, while LayerObject answers a null layer with null.
IDispatch* LayersObject(CLayerList* list) { return CAutoLayers::Of(list); }

IDispatch* LayerObject(PlotLayer* layer) { return CAutoLayer::Of(layer); }

} // namespace automation
