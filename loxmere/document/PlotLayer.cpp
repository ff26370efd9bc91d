/*
 * Keeps one map layer's state: its display list, its flags, its thematic record and legend, and
 * the worksheets it is linked to. Changes the user can undo are recorded before the field is
 * written, and the layer pane is told afterwards if it shows the document. Worksheets are counted
 * references reached through a table of service hooks, each tested before it is called. Dropping
 * the data link first turns the layer back into a base map, since the thematic map needs the data.
 * The layer's extent is the union of its objects' bounds and, when asked for, the thematic
 * drawing's area.
 */
#include "document/PlotLayer.h"
#include "core/AutomationOwner.h"

#include "document/LayerDraw.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "afx/Archive.h"
#include "afx/Exceptions.h"
#include "geom/Rect.h"
#include "document/DocumentUi.h"
#include "document/LayerList.h"
#include "document/LayerRecords.h"
#include "document/LayerUndo.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "objects/DisplayList.h"
#include "objects/DL_Text.h"
#include "objects/ObjectUndo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "thematic/MapTypeData.h"
#include "thematic/PostSettings.h"

// The archive creates a layer by class name when loading, which needs the default constructor; the
// versionable schema lets Serialize deal with the schema number itself.
IMPLEMENT_SERIAL(PlotLayer, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// The source may be the target itself (a caller passing the layer's own
// sheet name or data path back), so it is moved, not copied; the rest of
// the buffer is cleared, as the stored record keeps the whole buffer.
void CopyText(char* target, int capacity, const char* source)
{
  if (!source)
    source = "";
  // One byte is held back for the terminator. With capacity 8 and a ten-character source, n is 7:
  // seven characters are moved and the last byte is cleared.
  const size_t n = strnlen(source, static_cast<size_t>(capacity) - 1);
  std::memmove(target, source, n);
  std::memset(target + n, 0, static_cast<size_t>(capacity) - n);
}

}  // namespace

// The table is built on first use, so hooks can be installed during start-up in any order. Callers
// get the one shared instance and must expect unset hooks.
PlotLayerServices& GetPlotLayerServices()
{
  static PlotLayerServices services;
  return services;
}

// Lives here because the full PostSettings type is included; deleting through a mere forward
// declaration would not run its destructor. Null is accepted.
void DeletePostSettings(PostSettings* settings) { delete settings; }

// The theme-of-hidden flag is taken from the global setting at this moment; a later change of the
// setting does not reach layers already made.
PlotLayer::PlotLayer()
    : m_name("Layer #1"),
      m_flags(static_cast<WORD>(PLF_VISIBLE | (g_showThemeOfHiddenObj ? PLF_THEME_OF_HIDDEN : 0))),
      m_dataFileDigest("None")
{
  RectSetEmpty(&m_extent);
  m_pDisplayList = new CDisplayList(DLO_LAYER, this);
}

// Copies the settings, not the contents: the new display list starts without objects. The linked
// worksheet is shared, while the lookup table is duplicated. The map type is already that of the
// source although the thematic record is still to be cloned, so the copy is incomplete until the
// merging code has run.
PlotLayer::PlotLayer(const PlotLayer& source, CLayerList* target)
    : CObject(),
      m_pOwner(target),
      m_mapType(source.m_mapType),
      m_name(source.m_name),
      m_flags(source.m_flags),
      m_extent(source.m_extent),
      m_pWorksheet(source.m_pWorksheet),
      m_nDataColumns(source.m_nDataColumns),
      m_idColumn(source.m_idColumn),
      m_auxDataPath(source.m_auxDataPath),
      m_auxSheetName(source.m_auxSheetName),
      m_dataFileDigest(source.m_dataFileDigest),
      m_valueMin(source.m_valueMin),
      m_valueMax(source.m_valueMax),
      m_legendProps(source.m_legendProps),
      m_legendLayers(source.m_legendLayers),
      m_mapPrepared(source.m_mapPrepared)
{
  std::memcpy(m_dataColumns, source.m_dataColumns, sizeof m_dataColumns);
  std::memcpy(m_linkWords, source.m_linkWords, sizeof m_linkWords);
  std::memcpy(m_dataPath, source.m_dataPath, sizeof m_dataPath);
  std::memcpy(m_sheetName, source.m_sheetName, sizeof m_sheetName);
  m_boundaryFiles.Copy(source.m_boundaryFiles);
  // The copied pointer needs a reference of its own, because each layer releases its worksheet
  // separately.
  if (m_pWorksheet && GetPlotLayerServices().addWorksheetRef)
    GetPlotLayerServices().addWorksheetRef(m_pWorksheet);
  // The destructor gives this block to std::free, so the two layers must not share it.
  if (source.m_hLookupTable)
    m_hLookupTable = DuplicateBlock(source.m_hLookupTable);
  m_pDisplayList = new CDisplayList(DLO_LAYER, this);
  m_pDisplayList->m_showKinds = source.m_pDisplayList->m_showKinds;
  // The thematic record and the posted data are cloned by the merging code,
  // which knows both documents' style tables.
}

PlotLayer::~PlotLayer()
{
  AutomationOwnerGone(this);
  ActiveLayerScope scope(m_pOwner, this);
  {
    // Teardown must not enter the undo journal, where entries would point into a layer that no
    // longer exists.
    CUndoSuspendScope suspend;
    PlotLayerServices& s = GetPlotLayerServices();
    // Destroyed directly, unlike in FreeMapTypeData, which goes through the undo journal.
    DestroyMapTypeData(m_pMapTypeData);
    m_pMapTypeData = nullptr;
    // a layer going away leaves the panes to the frame
    ReleaseWorksheetRefs(false);
    std::free(m_hLookupTable);
    m_hLookupTable = nullptr;
    if (m_pPostSettings && s.destroyPostSettings)
      s.destroyPostSettings(m_pPostSettings);
    m_pPostSettings = nullptr;
    // Only the pointer is dropped: the legend is an object of the display list deleted below, and
    // deleting it here too would free it twice.
    m_pLegend = nullptr;
  }
  delete m_pDisplayList;
  m_pDisplayList = nullptr;
}

void PlotLayer::Serialize(CArchive& ar)
{
  SerializeLayerRecord(ar, *this);
}

// ---------------------------------------------------------------------------
// Accessors

CPlotDoc* PlotLayer::GetDocument() const { return m_pOwner ? m_pOwner->GetDocument() : nullptr; }

void PlotLayer::SetName(const char* name)
{
  m_name = name ? name : "";
  CPlotDoc* doc = GetDocument();
  if (doc && DocumentUi().LayerPaneShows(doc))
    DocumentUi().LayerChanged(this);
}

const char* PlotLayer::GetMapTypeName() const
{
  static const char* const names[] = {
      "Base map",      "Hatch map",      "Density map",  "Pie map",       "Bar map",
      "Symbol map",    "Prism map",      "Pin map",      "Line graph map", "Flow map",
      "Gradient map",  "Territory map",  "Cartogram map", "Contour map",  "Vector map"};
  // The table holds 15 names in map type order, so its first and last entries must match MAP_BASE
  // and MAP_VECTOR. A new type needs a name at the same place.
  if (m_mapType < MAP_BASE || m_mapType > MAP_VECTOR)
    return "Unknown";
  return names[m_mapType - MAP_BASE];
}

// Returns true only when the flag really changed, which lets the callers skip notification
// otherwise. Pass a single bit: the exclusive-or flips whatever it is given, so with flags 0x1,
// bit 0x3 and on false the result would be 0x2, not 0.
bool PlotLayer::ChangeFlag(WORD bit, bool on)
{
  if (((m_flags & bit) != 0) == on)
    return false;
  // Recorded before the flip, so that the journal holds the old flags.
  RecordUndoLayerFlags(this);
  m_flags ^= bit;
  return true;
}

// With notify false the flag still changes and is still undoable; only the pane is left alone, and
// the caller has to refresh it.
bool PlotLayer::SetVisible(bool visible, bool notify)
{
  if (!ChangeFlag(PLF_VISIBLE, visible))
    return false;
  CPlotDoc* doc = GetDocument();
  if (notify && doc && DocumentUi().LayerPaneShows(doc))
    DocumentUi().LayerChanged(this);
  return true;
}

bool PlotLayer::SetLocked(bool locked, bool notify)
{
  if (!ChangeFlag(PLF_LOCKED, locked))
    return false;
  CPlotDoc* doc = GetDocument();
  if (notify && doc && DocumentUi().LayerPaneShows(doc)) {
    DocumentUi().LayerTreeChanged(doc);
    DocumentUi().PropertyInspectorRefresh(doc);
  }
  return true;
}

// True means the layer is locked and the user has been told, so the caller should give up its
// edit.
bool PlotLayer::WarnIfLocked() const
{
  if (!IsLocked())
    return false;
  SET_ERRLOC();
  ReportError(5207, m_name.c_str());
  return true;
}

// Display state of the layer manager: set without an undo entry and without notification.
void PlotLayer::SetManagerSelected(bool on)
{
  m_flags = static_cast<WORD>(on ? m_flags | PLF_MANAGER_SELECTED : m_flags & ~PLF_MANAGER_SELECTED);
}

void PlotLayer::SetManagerExpanded(bool on)
{
  m_flags = static_cast<WORD>(on ? m_flags | PLF_MANAGER_EXPANDED : m_flags & ~PLF_MANAGER_EXPANDED);
}

// Being referenced by the list is not enough; the graticule must also be shown. A non-null
// document implies an owner, so m_pOwner needs no test of its own.
bool PlotLayer::IsGraticuleLayer() const
{
  CPlotDoc* doc = GetDocument();
  return doc && doc->m_mapFrame.GraticuleShown() && m_pOwner->GetGraticuleLayer() == this;
}

namespace {
// While this is null, SetGraticuleLayer falls back to switching on the longitude lines.
void (*g_graticuleDefaults)(GraticuleRecord*) = nullptr;
}  // namespace

void SetGraticuleDefaultsHook(void (*hook)(GraticuleRecord* record)) { g_graticuleDefaults = hook; }

void PlotLayer::SetGraticuleLayer(bool on)
{
  CPlotDoc* doc = GetDocument();
  // Switching off a layer that does not hold the graticule ends here, so another layer's graticule
  // is left untouched.
  if (!doc || IsGraticuleLayer() == on)
    return;
  GraticuleRecord& g = doc->m_mapFrame.graticule;
  // Flags, layer reference and graticule record are all saved before the first change, so one undo
  // brings back a matching set.
  RecordUndoLayerFlags(this);
  RecordUndoValue(m_pOwner->GraticuleLayerSlot());
  RecordUndoBytes(&g, static_cast<int>(sizeof g));
  if (!on) {
    m_pOwner->SetGraticuleLayerRef(nullptr);
    g.Flags &= static_cast<WORD>(~(GRAT_SHOW_LON | GRAT_SHOW_LAT));
  } else {
    PlotLayer* current = m_pOwner->GetGraticuleLayer();
    // A graticule already shown on another layer of this list just moves here with its settings.
    // Otherwise, as when the reference is null or the graticule hidden, the record is given
    // defaults.
    bool keep = current && m_pOwner->Contains(current) && doc->m_mapFrame.GraticuleShown();
    if (!keep) {
      if (g_graticuleDefaults)
        g_graticuleDefaults(&g);
      else if (!g.Shown())
        g.Flags |= GRAT_SHOW_LON;
    }
    m_pOwner->SetGraticuleLayerRef(this);
  }
  if (DocumentUi().LayerPaneShows(doc))
    DocumentUi().LayerTreeChanged(doc);
}

// The first layer in the list is the bottom one. A layer without an owner, or with an empty list,
// also counts as not at the bottom.
bool PlotLayer::IsNotBottomLayer() const
{
  if (!m_pOwner || m_pOwner->IsEmpty())
    return true;
  return m_pOwner->GetFirstLayer() != this;
}

void PlotLayer::AddBoundaryFile(const char* name)
{
  // Names differing only in case are the same file; the spelling added first stays.
  for (intptr_t i = 0; i < m_boundaryFiles.GetSize(); ++i)
    if (m_boundaryFiles[i].CompareNoCase(name) == 0)
      return;
  m_boundaryFiles.Add(name);
}

// ---------------------------------------------------------------------------
// Map type

void PlotLayer::FreeMapTypeData()
{
  if (m_pMapTypeData)
    UndoableDeleteOwnedRecord(&m_pMapTypeData);
  m_pMapTypeData = nullptr;
}

void PlotLayer::FreePostSettings()
{
  if (m_pPostSettings)
    UndoableDeleteOwnedRecord2(&m_pPostSettings);
  m_pPostSettings = nullptr;
}

// The order matters: the reset entry is looked up by the current map type and runs while the
// thematic record still exists, and ReleaseMapType then clears both.
void PlotLayer::ResetToBaseMap()
{
  if (const MapTypeEntries* entries = FindMapTypeEntries(m_mapType); entries && entries->reset)
    entries->reset(this);
  ReleaseMapType();
  FreePostSettings();
}

void PlotLayer::ReleaseMapType()
{
  // against the drawing threads: the model's write scope before the
  // records' lock, the order a drawing takes them in (the legend's removal
  // below writes the model)
  std::optional<CModelWriteScope> write(std::in_place);
  std::unique_lock<std::shared_mutex> lock(MapRecordMutex());
  FreeMapTypeData();
  if (m_pLegend) {
    DisplayObject* legend = m_pLegend;
    // The pointer is recorded and cleared before the object is removed, so the layer does not
    // refer to a legend that has left its list. A legend that is in no list is only forgotten.
    RecordUndoValue(&m_pLegend);
    m_pLegend = nullptr;
    if (legend->m_pList)
      UndoableRemoveObject(legend, nullptr);
  }
  RecordUndoPaneMarker();
  RecordUndoValue(&m_mapType);
  m_mapType = MAP_BASE;
  // Both locks go, in reverse order, before the pane is told: the mutex is not recursive, so a
  // refresh that took it on this thread would deadlock.
  lock.unlock();
  write.reset();
  if (CPlotDoc* doc = GetDocument())
    DocumentUi().LayerTreeChanged(doc);
}

// ---------------------------------------------------------------------------
// Data link

void PlotLayer::SetLinkedWorksheet(LXWksDoc* worksheet, DWORD connection, DWORD connectionRecord,
                                   const char* sheetName, const char* dataPath, bool replace)
{
  if (replace) {
    // the names first: Undo gives the worksheet back while they still name
    // the file now linked, which Redo links again
    RecordUndoBytes(m_dataPath, kDataPathSize);
    RecordUndoBytes(m_sheetName, kSheetNameSize);
    RecordUndoLayerDataFile(this, &m_pWorksheet, false);
  }
  LXWksDoc* previous = m_pWorksheet;
  m_pWorksheet = worksheet;
  // No reference is added here for the new worksheet, so the caller must already hold one to hand
  // over, as DetachWorksheet does. The old one is released only after the pointer has moved on.
  if (previous && previous != worksheet && GetPlotLayerServices().releaseWorksheet)
    GetPlotLayerServices().releaseWorksheet(previous);
  // Without replace only the worksheet pointer changes; connection, sheet name and path stay, and
  // nothing is recorded for undo.
  if (replace) {
    m_dbConnection[0] = connection;
    m_dbConnection[1] = connectionRecord;
    CopyText(m_sheetName, kSheetNameSize, sheetName);
    CopyText(m_dataPath, kDataPathSize, dataPath);
  }
  // the map's automation object takes the new worksheet (its result does
  // not matter here)
  if (m_pMapTypeData && m_pMapTypeData->automationObject)
    m_pMapTypeData->automationObject->ApplyEdit();
}

// The location worksheet goes; unless the data link is kept, it goes too and
// the layer becomes a base map (no thematic map stays without its data).
bool PlotLayer::ReleaseWorksheets(bool keepLinked)
{
  ReleaseWorksheetRefs(true);
  return keepLinked || UnlinkWorksheet();
}

// Releases both worksheets, or just the location worksheet when keepLinked is set. Each pointer is
// cleared after its release, so a second call does nothing.
bool PlotLayer::ReleaseWorksheetRefs(bool keepLinked)
{
  PlotLayerServices& s = GetPlotLayerServices();
  if (m_pAuxWorksheet) {
    if (s.releaseWorksheet)
      s.releaseWorksheet(m_pAuxWorksheet);
    m_pAuxWorksheet = nullptr;
  }
  if (!keepLinked && m_pWorksheet) {
    if (s.releaseWorksheet)
      s.releaseWorksheet(m_pWorksheet);
    m_pWorksheet = nullptr;
  }
  return true;
}

// The Data Manager lets go of the rows of a worksheet the layer gives up.
void PlotLayer::ClearDataManagerOf(LXWksDoc* worksheet)
{
  if (CPlotDoc* doc = GetDocument())
    DocumentUi().DataManagerRefreshForLayer(doc, worksheet, true);
}

// Unlike SetLinkedWorksheet, this takes its own reference. Setting the same worksheet again
// neither adds nor releases, so the count stays even; null just lets go of the old one.
void PlotLayer::SetAuxWorksheet(LXWksDoc* worksheet)
{
  PlotLayerServices& s = GetPlotLayerServices();
  RecordUndoLayerDataFile(this, &m_pAuxWorksheet, true);
  LXWksDoc* previous = m_pAuxWorksheet;
  if (worksheet && worksheet != previous && s.addWorksheetRef)
    s.addWorksheetRef(worksheet);
  m_pAuxWorksheet = worksheet;
  if (previous && previous != worksheet && s.releaseWorksheet)
    s.releaseWorksheet(previous);
}

// Puts a fresh worksheet in place of the linked one while the layer keeps its connection, sheet
// name and path. Returns null, with the layer unchanged, when no worksheet could be created.
LXWksDoc* PlotLayer::DetachWorksheet(bool show)
{
  PlotLayerServices& s = GetPlotLayerServices();
  LXWksDoc* fresh = s.createWorksheet ? s.createWorksheet(show) : nullptr;
  if (!fresh)
    return nullptr;
  if (s.addWorksheetRef)
    s.addWorksheetRef(fresh);
  char path[kDataPathSize];
  char sheet[kSheetNameSize];
  std::memcpy(path, m_dataPath, sizeof path);
  std::memcpy(sheet, m_sheetName, sizeof sheet);
  SetLinkedWorksheet(fresh, m_dbConnection[0], m_dbConnection[1], sheet, path, true);
  // the Data Manager lists the selected object again from the empty worksheet
  if (CPlotDoc* doc = GetDocument())
    DocumentUi().DataManagerRefreshForLayer(doc, fresh, false);
  return fresh;
}

bool PlotLayer::UnlinkWorksheet()
{
  if (!m_pWorksheet)
    return true;
  ResetToBaseMap();
  // Must come before the release, as the Data Manager is handed the worksheet pointer.
  ClearDataManagerOf(m_pWorksheet);
  if (GetPlotLayerServices().releaseWorksheet)
    GetPlotLayerServices().releaseWorksheet(m_pWorksheet);
  m_pWorksheet = nullptr;
  if (CPlotDoc* doc = GetDocument())
    doc->SetModifiedFlag(true);
  return true;
}

// ---------------------------------------------------------------------------
// Bounds

void PlotLayer::GetThematicExtent(RECT* out) const
{
  RectSetEmpty(out);
  if (GetPlotLayerServices().thematicExtent) {
    // The local rectangle is copied only when the hook reports success, so out stays empty if the
    // hook fails or is not set.
    RECT r;
    if (GetPlotLayerServices().thematicExtent(this, &r))
      *out = r;
  }
}

// The result is the display list's alone; the stored extent is replaced whatever it says, and may
// also hold the thematic area.
bool PlotLayer::ComputeBounds(bool selectedOnly, bool skipHidden, bool withLegends,
                              bool withThematic)
{
  RECT r;
  bool result = m_pDisplayList->GetBounds(&r, selectedOnly, skipHidden, withLegends, withThematic);
  SetExtent(r, withThematic);
  return result;
}

// Empty rectangles are left out of the union. List bounds of (0, 0, 100, 50) and a thematic area
// of (80, 40, 150, 90) give (0, 0, 150, 90).
void PlotLayer::SetExtent(const RECT& listBounds, bool withThematic)
{
  RectSetEmpty(&m_extent);
  if (!IsRectEmpty(&listBounds))
    m_extent = listBounds;
  if (withThematic) {
    RECT t;
    GetThematicExtent(&t);
    if (!IsRectEmpty(&t))
      RectUnion(&m_extent, &t);
  }
}

void PlotLayer::UpdateBoundsAfterTransform(bool a, bool b, bool withThematic)
{
  RECT r;
  // The coordinates have just changed, so an extent kept by the list must be dropped before the
  // bounds are asked for.
  m_pDisplayList->MarkExtentStale();
  m_pDisplayList->GetBounds(&r, a, b, withThematic, false);
  SetExtent(r, withThematic);
}

bool PlotLayer::GetBoundaryExtent(bool skipHidden, bool repairAreas, RECT* out)
{
  return m_pDisplayList->CheckBoundaries(skipHidden, repairAreas, out);
}

bool PlotLayer::UpdateMapObjects(bool recordLabels, int flags)
{
  CDisplayList* list = m_pDisplayList;
  if (!list)
    return false;
  // A former prism or cartogram map moved the label points with the
  // extruded or displaced shapes: they are the objects' own again.
  const bool plain = flags != 0;
  // With recordLabels false and flags 2, the label points are reset but the ID labels are neither
  // recorded nor repositioned. With flags 0 as well, only the bounds are updated.
  const bool labelPoints = recordLabels || plain;
  // A separate pass, so every ID label's box, anchor and flags are saved before the boundary
  // objects change and RepositionIDLabels moves the labels.
  if (recordLabels) {
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (!o->IsIDLabel())
        continue;
      auto* label = static_cast<DL_Text*>(o);
      label->RecordUndoBase();
      RecordUndoValue(&label->m_box);
      RecordUndoValue(&label->m_anchor);
      RecordUndoValue(&label->m_labelFlags);
    }
  }
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsBoundaryObject())
      o->UpdateBounds(plain, labelPoints, true, plain, true, false);
  }
  list->MarkExtentStale();
  if (recordLabels)
    RepositionIDLabels(list);
  ComputeBounds(false, false, true, true);
  return true;
}

// ---------------------------------------------------------------------------
// Objects

bool PlotLayer::CopySelectionTo(PlotLayer* target)
{
  CDisplayList* source = m_pDisplayList;
  if (source->GetSelectedCount() == 0)
    return true;
  CDisplayList* dest = target->m_pDisplayList;
  // Remembers the old tail so that a failure can remove just the clones; null means the target was
  // empty.
  POSITION lastBefore = dest->GetTailPosition();
  try {
    for (POSITION pos = source->GetHeadPosition(); pos;) {
      DisplayObject* obj = source->GetNextObject(pos);
      if (!obj->IsSelected() || obj->IsIDLabel())
        continue;
      if (obj->m_kind == DOK_LEGEND) {
        // A layer has at most one legend and a base map has none. Such a legend is skipped, with a
        // message only in interactive use, and the copy still counts as successful.
        if (target->m_pLegend || target->m_mapType == MAP_BASE) {
          if (!g_nonInteractive) {
            SET_ERRLOC();
            ReportError(5281);
          }
          continue;
        }
        target->m_pLegend = obj->Clone(dest);
        continue;
      }
      obj->Clone(dest);
    }
  } catch (CException* e) {
    // All or nothing: the clones made so far are removed before the error is reported.
    target->DeleteObjectsAfter(lastBefore);
    ReportException(e, true);
    return false;
  }
  return true;
}

void PlotLayer::DeleteObjectsAfter(POSITION position)
{
  // Steps past the given object, which itself stays; a null position means starting at the head,
  // so the whole list goes.
  POSITION p = position;
  if (p)
    m_pDisplayList->GetNext(p);
  else
    p = m_pDisplayList->GetHeadPosition();
  // If the legend is among the objects about to be deleted, its pointer is cleared first, or it
  // would dangle. The loop ends as soon as that has happened.
  for (; p && m_pLegend;)
    if (m_pDisplayList->GetNextObject(p) == m_pLegend)
      m_pLegend = nullptr;
  m_pDisplayList->DeleteObjectsAfter(position);
}
