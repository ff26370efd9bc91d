/*
 * Saves the state of layers, lists, insets, projections, views and images as undo entries, and
 * puts it back when an entry is replayed. Each recorder packs a small struct and hands it to
 * AddUndoEntry under a kind; Registration ties that kind to a replay function and, where the entry
 * owns a heap copy, to a release function. A replay calls the matching recorder before restoring,
 * so the state being replaced becomes the entry for the opposite direction. Subjects outside the
 * document model are reached through one shared table of hooks.
 */
#include "document/LayerUndo.h"
#include "base/UndoEntries.h"

#include <cstring>

#include "afx/Collections.h"
#include "base/UndoRestoreLock.h"
#include "geom/Rect.h"
#include "document/DocumentUi.h"
#include "document/InsetList.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "projection/Projection.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "core/ProgressGauge.h"
#include "thematic/MapTypeData.h"

namespace {

// Does not return, so code after a failed check may rely on the condition that was tested.
[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt("LayerUndo", line); }

// The layer travels in the data because this kind is recorded with a null target.
struct FlagsData {
  PlotLayer* layer;
  WORD flags;
};
// A place is remembered as the layer that came next, not as an index or POSITION; null means the
// layer was last.
struct PlaceData {
  CLayerList* list;
  PlotLayer* follower;
};
struct RemovalData {
  CLayerList* list;
  PlotLayer* follower;
  BYTE wasActive;
};
// Path and sheet are fixed arrays because the entry is handed over as an address and a size; a
// string object's heap buffer would not travel with its bytes. An empty path tells the replay to
// link nothing.
struct DataFileData {
  PlotLayer* layer;
  LXWksDoc** slot;
  char path[kDataPathSize];
  char sheet[kSheetNameSize];
  BYTE auxiliary;
};
struct RecordData {
  void* record;
};
// The copy belongs to the entry until a replay consumes it or the release function deletes it. The
// insets leave the layer null.
struct CopyData {
  void* copy;
  PlotLayer* layer;
};
struct ZoomData {
  ViewZoomState state;
  BYTE inset;
  CView* view;
};
struct BitmapData {
  void* image;
  void* copy;
};

// The position is passed by value, so stepping it forward here leaves the caller's own position on
// the layer. It must not be null.
PlotLayer* FollowerOf(CLayerList* list, POSITION pos)
{
  list->GetNext(pos);
  return pos ? list->GetLayerAt(pos) : nullptr;
}

// Puts a layer before the follower in the list, or at its end.
void PlaceBefore(CLayerList* list, PlotLayer* layer, PlotLayer* follower)
{
  // The follower may have left the list since it was recorded, so membership is tested before it
  // is used as an anchor; otherwise the layer goes to the end.
  if (follower && follower != layer && list->Contains(follower))
    list->MoveLayer(layer, follower, -1);
  else
    list->MoveLayer(layer, nullptr, 1);
}

// --- Replay and release ----------------------------------------------------------

bool ReplayLayerFlags(const UndoEntry&, BYTE* data, UndoRefreshFlags&)
{
  // The current flags are recorded first; recording after the assignment would save the restored
  // value and leave redo with nothing to return to.
  auto d = LoadUndoData<FlagsData>(data);
  if (!RecordUndoLayerFlags(d.layer))
    return false;
  d.layer->m_flags = d.flags;
  if (CPlotDoc* doc = d.layer->GetDocument())
    if (DocumentUi().LayerPaneShows(doc))
      DocumentUi().LayerChanged(d.layer);
  return true;
}

// With A B C, moving B to the end records follower C. Undo first records B's present follower,
// null, then places B before C again; redo reads the null and sends B back to the end.
bool ReplayListPosition(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  auto* layer = static_cast<PlotLayer*>(e.target);
  auto d = LoadUndoData<PlaceData>(data);
  if (!RecordUndoListPosition(layer, nullptr))
    return false;
  PlaceBefore(d.list, layer, d.follower);
  return true;
}

// The replay's records' lock let go for the lifetime of the scope.
class ReplayRecordLockPause {
 public:
  // Remembers the document only if the pause took effect, so the destructor resumes nothing it did
  // not pause. Copying is deleted because a second object would resume twice.
  explicit ReplayRecordLockPause(CPlotDoc* doc) : m_doc(doc && doc->PauseReplayRecordLock() ? doc : nullptr) {}
  ~ReplayRecordLockPause()
  {
    if (m_doc)
      m_doc->ResumeReplayRecordLock();
  }
  ReplayRecordLockPause(const ReplayRecordLockPause&) = delete;
  ReplayRecordLockPause& operator=(const ReplayRecordLockPause&) = delete;

 private:
  CPlotDoc* m_doc;
};

// Records the present link, tears it down, then links the recorded file. The replay still counts
// as done when linking fails or no file was recorded.
bool ReplayDataFile(const UndoEntry&, BYTE* data, UndoRefreshFlags&)
{
  auto d = LoadUndoData<DataFileData>(data);
  if (!RecordUndoLayerDataFile(d.layer, d.slot, d.auxiliary != 0))
    return false;
  PlotLayerServices& s = GetPlotLayerServices();
  // a database's table goes with its connection
  if (!d.auxiliary && s.closeDataSource)
    s.closeDataSource(d.layer);
  // The slot is nulled after the release so that it cannot keep pointing at the released worksheet
  // while the recorded file is linked.
  if (*d.slot) {
    if (s.releaseWorksheet)
      s.releaseWorksheet(*d.slot);
    *d.slot = nullptr;
  }
  if (d.path[0] && s.linkDataFile) {
    // The opposite entry was already recorded above, so the linking itself runs with undo
    // suspended and with the document's replay lock paused.
    CUndoSuspendScope suspend;
    ReplayRecordLockPause pause(d.layer->GetDocument());
    // The names are written only after a successful link; after a failed one the layer keeps the
    // names it had.
    if (s.linkDataFile(d.layer, d.path, d.sheet, d.auxiliary != 0)) {
      // The recorded link goes back where it came from: the auxiliary
      // worksheet's own strings, or the main data-file fields.
      if (d.auxiliary) {
        d.layer->m_auxDataPath = d.path;
        d.layer->m_auxSheetName = d.sheet;
      } else {
        std::memcpy(d.layer->m_dataPath, d.path, kDataPathSize);
        std::memcpy(d.layer->m_sheetName, d.sheet, kSheetNameSize);
      }
    }
  }
  return true;
}

// Undoes a removal. The insertion is recorded first, then the layer moves from the transaction's
// holding list back to its old place, and becomes active again only if it was active when removed.
bool ReplayRemoveLayer(const UndoEntry& e, BYTE* data, UndoRefreshFlags& flags)
{
  auto* layer = static_cast<PlotLayer*>(e.target);
  auto d = LoadUndoData<RemovalData>(data);
  if (!RecordUndoLayerInsertion(layer))
    return false;
  PlaceBefore(d.list, layer, d.follower);
  if (d.wasActive)
    d.list->SetActiveLayer(layer);
  if (CPlotDoc* doc = d.list->GetDocument())
    DocumentUi().ActiveLayerChanged(doc);
  flags.layerChange = true;
  flags.redraw = true;
  return true;
}

bool ReplayInsertLayer(const UndoEntry& e, BYTE*, UndoRefreshFlags& flags)
{
  auto* layer = static_cast<PlotLayer*>(e.target);
  // Re-recording is the removal itself; without an open transaction it
  // would delete the layer.
  if (!CanRecordUndo())
    return false;
  // Read before the removal, since afterwards the layer no longer belongs to this list. The count
  // is tested here because UndoableRemoveLayer treats removing the only layer as an internal
  // error, while a replay can simply report false.
  CLayerList* list = layer->GetOwnerList();
  if (!list || list->GetCount() < 2)
    return false;
  if (!UndoableRemoveLayer(layer, nullptr))
    return false;
  if (CPlotDoc* doc = list->GetDocument())
    DocumentUi().ActiveLayerChanged(doc);
  flags.layerChange = true;
  return true;
}

// Swaps the slot's record with the one in the entry: the present record goes into a new entry of
// the same kind, the old one returns to the slot. Ownership moves with the pointers and nothing is
// destroyed. Keeping the kind matters because it selects the release function that matches the
// record's type.
template <int Kind>
bool ReplayOwnedRecord(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  void** slot = static_cast<void**>(e.target);
  auto was = LoadUndoData<RecordData>(data);
  RecordData now{*slot};
  if (!AddUndoEntry(Kind, slot, &now, sizeof now))
    return false;
  *slot = was.record;
  return true;
}

// For an entry dropped while it still owns its record. After a replay the record belongs to the
// slot again, so this must not run for a replayed entry.
void ReleaseMapRecord(const UndoEntry&, BYTE* data)
{
  DestroyMapTypeData(static_cast<MapTypeData*>(LoadUndoData<RecordData>(data).record));
}

// A null record is legal here: the entry may have been made from an empty slot.
void ReleasePostRecord(const UndoEntry&, BYTE* data)
{
  auto* settings = static_cast<PostSettings*>(LoadUndoData<RecordData>(data).record);
  if (settings && GetPlotLayerServices().destroyPostSettings)
    GetPlotLayerServices().destroyPostSettings(settings);
}

// The present insets are recorded before being overwritten. On failure the copy stays with the
// entry; on success it is deleted here, so the release function must not run on the same entry
// afterwards.
bool ReplayInsets(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  auto* insets = static_cast<InsetList*>(e.target);
  auto* copy = static_cast<InsetList*>(LoadUndoData<CopyData>(data).copy);
  if (!RecordUndoInsets(insets))
    return false;
  *insets = *copy;
  delete copy;
  return true;
}

void ReleaseInsets(const UndoEntry&, BYTE* data)
{
  auto* copy = static_cast<InsetList*>(LoadUndoData<CopyData>(data).copy);
  if (copy)
    copy->Clear();
  delete copy;
}

// Follows the same ownership rule as the insets: the copy is consumed on success only. The layer
// is merely passed on to the new entry.
bool ReplayStringArray(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  auto* array = static_cast<CStringArray*>(e.target);
  auto d = LoadUndoData<CopyData>(data);
  if (!RecordUndoStringArray(array, d.layer))
    return false;
  auto* copy = static_cast<CStringArray*>(d.copy);
  array->Copy(*copy);
  delete copy;
  return true;
}

void ReleaseStringArray(const UndoEntry&, BYTE* data)
{
  delete static_cast<CStringArray*>(LoadUndoData<CopyData>(data).copy);
}

bool ReplayViewZoom(const UndoEntry&, BYTE* data, UndoRefreshFlags&)
{
  auto d = LoadUndoData<ZoomData>(data);
  ExternalUndoHooks& h = GetExternalUndoHooks();
  CView* view = d.inset ? nullptr : d.view;
  // A local slot lets the recorder report a closed view by nulling it, without touching the
  // entry's data.
  CView* slotView = view;
  if (!RecordUndoViewZoom(&slotView, d.inset != 0))
    return false;
  if (!d.inset && !slotView)
    return true;  // the view was closed: nothing to restore
  if (h.setViewZoom) {
    // The opposite zoom entry exists by now, so applying the zoom must not record another one.
    CUndoSuspendScope suspend;
    h.setViewZoom(d.inset ? g_app.GetCurrentView(true) : view, d.inset != 0, d.state);
  }
  return true;
}

// Holds only the values that describe the projection; its library handle is not part of the
// record.
struct ProjectionUndoData {
  ProjectionParams params;
  int32_t datumType;
  DatumParams datum;
  int32_t storedReserved;
};

bool ReplayProjection(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  auto* projection = static_cast<CProjection*>(e.target);
  if (!RecordUndoProjection(projection))
    return false;
  auto d = LoadUndoData<ProjectionUndoData>(data);
  // Built from a fresh object, so whatever is not copied below starts in its constructed state
  // instead of surviving from the projection being replaced.
  CProjection restored;
  restored.params = d.params;
  restored.datumType = d.datumType;
  restored.datum = d.datum;
  restored.storedReserved = d.storedReserved;
  *projection = restored;
  return true;
}

// RecordUndoBitmap copies the present pixels before the saved copy overwrites them. The saved copy
// is then used up and deleted here, so release applies only to entries that were never replayed.
bool ReplayBitmap(const UndoEntry&, BYTE* data, UndoRefreshFlags&)
{
  auto d = LoadUndoData<BitmapData>(data);
  ExternalUndoHooks& h = GetExternalUndoHooks();
  if (!RecordUndoBitmap(d.image))
    return false;
  if (h.restoreBitmap) {
    // Drawing threads read the pixels under the model's read lock.
    CUndoRestoreScope restore;
    h.restoreBitmap(d.image, d.copy);
  }
  if (h.deleteBitmap)
    h.deleteBitmap(d.copy);
  return true;
}

void ReleaseBitmap(const UndoEntry&, BYTE* data)
{
  auto d = LoadUndoData<BitmapData>(data);
  if (GetExternalUndoHooks().deleteBitmap)
    GetExternalUndoHooks().deleteBitmap(d.copy);
}

// The entry holds just the record's pointer, no copy of its contents, so nothing is put back. The
// replay frees the contents, records the marker again for the other direction and raises the
// contour flag.
bool ReplayContour(const UndoEntry&, BYTE* data, UndoRefreshFlags& flags)
{
  void* record = LoadUndoData<RecordData>(data).record;
  if (record && GetExternalUndoHooks().freeContourContents)
    GetExternalUndoHooks().freeContourContents(record);
  if (!RecordUndoContourMarker(record))
    return false;
  flags.contour = true;
  return true;
}

// A null release function means the entry's data owns nothing. That includes a removed layer,
// which sits in the transaction's holding list, and the contour marker, whose pointer is only a
// reference. A new kind whose data owns a heap copy needs a release function here.
struct Registration {
  Registration()
  {
    RegisterUndoEntryKind(UNDO_VIEW_ZOOM, ReplayViewZoom, nullptr);
    RegisterUndoEntryKind(UNDO_LAYER_FLAGS, ReplayLayerFlags, nullptr);
    RegisterUndoEntryKind(UNDO_LAYER_POSITION, ReplayListPosition, nullptr);
    RegisterUndoEntryKind(UNDO_PROJECTION, ReplayProjection, nullptr);
    RegisterUndoEntryKind(UNDO_LAYER_DATAFILE, ReplayDataFile, nullptr);
    RegisterUndoEntryKind(UNDO_REMOVE_LAYER, ReplayRemoveLayer, nullptr);
    RegisterUndoEntryKind(UNDO_INSERT_LAYER, ReplayInsertLayer, nullptr);
    RegisterUndoEntryKind(UNDO_BITMAP, ReplayBitmap, ReleaseBitmap);
    RegisterUndoEntryKind(UNDO_DELETE_RECORD, ReplayOwnedRecord<UNDO_DELETE_RECORD>,
                          ReleaseMapRecord);
    RegisterUndoEntryKind(UNDO_DELETE_RECORD2, ReplayOwnedRecord<UNDO_DELETE_RECORD2>,
                          ReleasePostRecord);
    RegisterUndoEntryKind(UNDO_CONTOUR_MARKER, ReplayContour, nullptr);
    RegisterUndoEntryKind(UNDO_INSETS, ReplayInsets, ReleaseInsets);
    RegisterUndoEntryKind(UNDO_STRING_ARRAY, ReplayStringArray, ReleaseStringArray);
  }
};

// The static is constructed on the first call only. Recorders call this before adding an entry, so
// no entry of these kinds can exist before its replay function is registered.
void EnsureRegistered()
{
  static Registration registration;
}

}  // namespace

// One table for the whole program, created on first use, so libraries can install their hooks
// through the reference whatever the order of static initialisation.
ExternalUndoHooks& GetExternalUndoHooks()
{
  static ExternalUndoHooks hooks;
  return hooks;
}

// ---------------------------------------------------------------------------
// Layers

bool RecordUndoLayerFlags(PlotLayer* layer)
{
  EnsureRegistered();
  FlagsData d{layer, layer->m_flags};
  return AddUndoEntry(UNDO_LAYER_FLAGS, nullptr, &d, sizeof d);
}

namespace {

// The layer's list and its position there (looked up when null); a layer in
// no list, or not found in it, is the internal error.
CLayerList* ListAndPosition(PlotLayer* layer, POSITION* position)
{
  // Registration happens here on behalf of the recorders that go through this helper. A position
  // that is passed in must be the layer's own in its owner list; it is used as it stands.
  EnsureRegistered();
  CLayerList* list = layer->GetOwnerList();
  if (!list)
    InternalError(__LINE__);
  if (!*position)
    *position = list->FindLayer(layer);
  if (!*position)
    InternalError(__LINE__);
  return list;
}

}  // namespace

bool RecordUndoListPosition(PlotLayer* layer, POSITION position)
{
  CLayerList* list = ListAndPosition(layer, &position);
  PlaceData d{list, FollowerOf(list, position)};
  return AddUndoEntry(UNDO_LAYER_POSITION, layer, &d, sizeof d);
}

bool RecordUndoLayerDataFile(PlotLayer* layer, LXWksDoc** worksheetSlot, bool auxiliary)
{
  EnsureRegistered();
  // Zero-filled first: the strncpy calls below copy at most size minus one characters, so the last
  // byte stays the terminator.
  DataFileData d{};
  d.layer = layer;
  d.slot = worksheetSlot;
  d.auxiliary = auxiliary ? 1 : 0;
  // An empty slot is recorded without a file: its replay empties the slot
  // again rather than linking the file the layer still names (the names
  // outlive the worksheet).
  const bool linked = worksheetSlot && *worksheetSlot;
  if (linked && auxiliary) {
    std::strncpy(d.path, layer->m_auxDataPath.c_str(), kDataPathSize - 1);
    std::strncpy(d.sheet, layer->m_auxSheetName.c_str(), kSheetNameSize - 1);
  } else if (linked) {
    std::memcpy(d.path, layer->m_dataPath, kDataPathSize);
    std::memcpy(d.sheet, layer->m_sheetName, kSheetNameSize);
    // memcpy copies the whole field whatever it holds, so the terminator is forced here.
    d.path[kDataPathSize - 1] = 0;
    d.sheet[kSheetNameSize - 1] = 0;
  }
  return AddUndoEntry(UNDO_LAYER_DATAFILE, nullptr, &d, sizeof d);
}

// Works in a fixed order: drop the references to the layer, choose the next active layer, take the
// layer out, then set the active, graticule and visible state of what remains. After a false
// result the layer has been deleted and the caller must not use it.
bool UndoableRemoveLayer(PlotLayer* layer, POSITION position)
{
  CLayerList* list = ListAndPosition(layer, &position);
  // A document keeps one layer at least: removing the only one is refused
  // before anything changes.
  if (list->GetCount() < 2)
    InternalError(__LINE__);
  CPlotDoc* doc = list->GetDocument();
  CDocumentUi& ui = DocumentUi();

  if (layer->GetLinkedWorksheet())
    ui.CloseWorksheetWindows(layer);

  bool wasGraticule = list->GetGraticuleLayer() == layer;
  if (wasGraticule) {
    // The old reference is recorded, then cleared before the layer leaves, so the list never
    // refers to a layer it no longer holds. A new one is chosen after the removal.
    RecordUndoValue(list->GraticuleLayerSlot());
    list->SetGraticuleLayerRef(nullptr);
  }
  bool wasActive = list->GetActiveLayer() == layer;
  PlotLayer* newActive = list->GetActiveLayer();
  if (wasActive) {
    RecordUndoPointerAndRedraw(list->ActiveLayerSlot());
    // The neighbour must be found while the position is still valid. With A B C, removing active B
    // makes C active; removing active C finds no next layer and falls back to B.
    POSITION next = position;
    list->GetNext(next);
    if (next) {
      newActive = list->GetLayerAt(next);
    } else {
      POSITION prev = position;
      list->GetPrev(prev);
      newActive = prev ? list->GetLayerAt(prev) : nullptr;
    }
    if (doc)
      ui.ObjectManagerDetach(doc);
  }

  bool journaled = false;
  // Without an open transaction nobody could own the removed layer, so it is deleted at once.
  if (!CanRecordUndo()) {
    list->RemoveAt(position);
    layer->SetOwnerList(nullptr);
    delete layer;
  } else {
    UndoTransaction* t = GetOpenUndoTransaction();
    // The holding list is created on the transaction's first removal and shared by the later ones.
    if (!t->holdingLayers)
      t->holdingLayers = new CLayerList(CLayerList::EmptyTag{});
    auto* holding = static_cast<CLayerList*>(t->holdingLayers);
    // Filled before the move, because the follower can only be read while the layer is still in
    // its old list.
    RemovalData d{list, FollowerOf(list, position), static_cast<BYTE>(wasActive ? 1 : 0)};
    holding->MoveLayer(layer, nullptr, 1);
    journaled = AddUndoEntry(UNDO_REMOVE_LAYER, layer, &d, sizeof d);
    // The entry was refused, so the layer is taken out of the holding list again and ends as in
    // the unrecorded case.
    if (!journaled) {
      holding->RemoveAt(holding->FindLayer(layer));
      layer->SetOwnerList(nullptr);
      delete layer;
    }
  }

  list->SetActiveLayer(newActive);
  if (wasGraticule) {
    PlotLayer* g = newActive;
    // A prism map is not given the graticule; the search for another kind of layer starts from the
    // first one.
    if (g && g->GetMapType() == MAP_PRISM)
      g = list->FindNonPrismLayerFrom(list->GetFirstLayer());
    list->SetGraticuleLayerRef(g);
  }
  // Keeps at least one layer showing when the removed one was the last visible.
  if (list->CountVisibleLayers() == 0 && newActive)
    newActive->SetVisible(true, true);
  if (doc) {
    ui.ObjectManagerAttach(doc);
    ui.ActiveLayerChanged(doc);
  }
  return journaled;
}

// Needs no data: the target layer is enough, since undoing an insertion is a removal that works
// out the place itself.
bool RecordUndoLayerInsertion(PlotLayer* layer)
{
  EnsureRegistered();
  return AddUndoEntry(UNDO_INSERT_LAYER, layer, nullptr, 0);
}

namespace {

// Kinds 24 and 25: recorded, the journal takes the record of the slot; not
// recorded, it is destroyed at once and the slot nulled.
template <class T>
bool UndoableDeleteRecord(int kind, T** slot, void (*destroy)(T*))
{
  EnsureRegistered();
  if (!slot)
    InternalError(__LINE__);
  RecordData d{*slot};
  // On success the entry owns the record, but the slot still holds the old pointer. The caller has
  // to replace or clear it and must not destroy the record.
  if (AddUndoEntry(kind, slot, &d, sizeof d))
    return true;
  if (*slot && destroy)
    destroy(*slot);
  *slot = nullptr;
  return false;
}

}  // namespace

bool UndoableDeleteOwnedRecord(MapTypeData** slot)
{
  return UndoableDeleteRecord(UNDO_DELETE_RECORD, slot, DestroyMapTypeData);
}

bool UndoableDeleteOwnedRecord2(PostSettings** slot)
{
  // The destroy function is read from the services table at the time of the call and may be null,
  // which the helper tests.
  return UndoableDeleteRecord(UNDO_DELETE_RECORD2, slot, GetPlotLayerServices().destroyPostSettings);
}

bool RecordUndoInsets(InsetList* insets)
{
  EnsureRegistered();
  // Tested before the copy is made, so a closed journal costs no allocation. AddUndoEntry can
  // still refuse, and then the copy is deleted here because no entry owns it.
  if (!CanRecordUndo())
    return false;
  CopyData d{new InsetList(*insets), nullptr};
  if (AddUndoEntry(UNDO_INSETS, insets, &d, sizeof d))
    return true;
  delete static_cast<InsetList*>(d.copy);
  return false;
}

bool RecordUndoStringArray(CStringArray* array, PlotLayer* layer)
{
  EnsureRegistered();
  if (!CanRecordUndo())
    return false;
  auto* copy = new CStringArray;
  copy->Copy(*array);
  CopyData d{copy, layer};
  if (AddUndoEntry(UNDO_STRING_ARRAY, array, &d, sizeof d))
    return true;
  delete copy;
  return false;
}

// ---------------------------------------------------------------------------
// Documents

bool RecordUndoDocumentCoordinates(CPlotDoc* doc)
{
  // The record call stands left of && so that it runs even after an earlier failure. If the second
  // value is refused, the remaining six are still attempted and the result is false.
  MapFrameRecord& f = doc->m_mapFrame;
  bool ok = RecordUndoValue(&f.flags);
  ok = RecordUndoValue(&f.bounds) && ok;
  ok = RecordUndoValue(&f.pageMapRect) && ok;
  ok = RecordUndoValue(&f.mapRect) && ok;
  ok = RecordUndoValue(&doc->m_pageOrigin) && ok;
  ok = RecordUndoValue(&doc->m_mapOrigin) && ok;
  ok = RecordUndoValue(&doc->m_mapToPageScale) && ok;
  ok = RecordUndoValue(&doc->m_pendingRescale) && ok;
  return ok;
}

// Returns false without a current document. Otherwise the result tells only whether the layer
// extents were recorded; the objects' own records do not enter into it.
bool RecordUndoWholeDocument(bool waitingAsTheyAre)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  bool ok = true;
  CLayerList& layers = doc->m_layers;
  for (POSITION pos = layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = layers.GetNextLayer(pos);
    ok = RecordUndoValue(&layer->m_extent) && ok;
    ActiveLayerScope scope(&layers, layer);
    CDisplayList* list = layer->GetDisplayList();
    if (waitingAsTheyAre) {
      for (POSITION p = list->GetHeadPosition(); p;) {
        DisplayObject* o = list->GetNextObject(p);
        if (o->m_kind == DOK_AREA)
          static_cast<DL_Area*>(o)->RecordUndoAsItIs();
        else
          o->RecordUndo();
      }
      continue;
    }
    DL_Area::SettleListMeasures(list);  // together, before each is recorded
    for (POSITION p = list->GetHeadPosition(); p;)
      list->GetNextObject(p)->RecordUndo();
  }
  return ok;
}

// Deletes the matching objects one by one and collects the area to repaint. The two flags are only
// ever set to true, so the caller must clear them first. The result counts removals that were
// journaled, so 0 does not mean that nothing was deleted.
int DeleteSelectedInList(CDisplayList* list, PlotLayer* layer, RECT* dirty, bool selectedOnly,
                         bool areasOnly, bool* boundaryDeleted, bool* valueDeleted)
{
  CPlotDoc* doc = layer ? layer->GetDocument() : GetCurrentPlotDoc();
  int n = selectedOnly ? list->GetSelectedCount() : static_cast<int>(list->GetCount());
  OptionalDocScope docScope(doc);
  // The gauge only shows how far the deletion is: it is not stopped half-way.
  CProgressGauge gauge("Deleting...", n);
  int journaled = 0;
  int visited = 0;
  POSITION pos = list->GetHeadPosition();
  // The list holds the address of a local variable from here on, so it must be unregistered on
  // every way out, including an exception.
  list->AddIterator(&pos, true);
  try {
    while (pos) {
      // GetNextObject moves pos on before the object is removed; the object's own position is kept
      // for the removal.
      POSITION at = pos;
      DisplayObject* obj = list->GetNextObject(pos);
      if (selectedOnly && !obj->IsSelected())
        continue;
      if (areasOnly && obj->m_kind != DOK_AREA)
        continue;
      if (obj->IsBoundaryObject() && boundaryDeleted)
        *boundaryDeleted = true;
      if (dirty) {
        // Bounds are read before the removal, and the labels' bounds are added separately.
        RectUnion(dirty, &obj->m_bounds);
        for (DL_Text* label : {obj->GetPIDLabel(), obj->GetSIDLabel()})
          if (label)
            RectUnion(dirty, &label->m_bounds);
      }
      if (valueDeleted && obj->GetPIDLabel() && layer && layer->GetLinkedWorksheet())
        *valueDeleted = true;
      // the layer's legend deleted: the layer has none any more
      if (layer && obj == layer->m_pLegend) {
        RecordUndoValue(&layer->m_pLegend);
        layer->m_pLegend = nullptr;
      }
      if (UndoableRemoveObject(obj, at))
        ++journaled;
      gauge.Step(++visited);
    }
  } catch (...) {
    list->RemoveIterator(&pos);
    throw;
  }
  list->RemoveIterator(&pos);
  // A deletion of 201 objects gets the marker, one of 200 does not. The count is the one taken at
  // the start, before areasOnly filters anything.
  if (n > 200)
    RecordUndoRedrawMarker();
  if (doc) {
    doc->SetModifiedFlag(true);
    bool boundaryLeft = false;
    // Stops at the first boundary object still in the list. Only when none is left and the layer
    // has post settings are the views invalidated.
    for (POSITION p = list->GetHeadPosition(); p && !boundaryLeft;)
      boundaryLeft = list->GetNextObject(p)->IsBoundaryObject();
    if (!boundaryLeft && layer && layer->m_pPostSettings)
      doc->InvalidateViews(nullptr);
  }
  return journaled;
}

// ---------------------------------------------------------------------------
// Views, projections, images and contour records

bool RecordUndoViewZoom(CView** viewSlot, bool inset)
{
  EnsureRegistered();
  if (!CanRecordUndo())
    return false;
  ExternalUndoHooks& h = GetExternalUndoHooks();
  ZoomData d{};
  d.inset = inset ? 1 : 0;
  CPlotDoc* doc = GetCurrentPlotDoc();
  // An index outside the list, such as 2 with two insets, counts as no active inset; the view's
  // own zoom is recorded instead.
  if (inset && doc && doc->m_insets.activeIndex >= 0 &&
      doc->m_insets.activeIndex < doc->m_insets.GetCount()) {
    const InsetRecord& r = doc->m_insets.insets[static_cast<size_t>(doc->m_insets.activeIndex)];
    d.state.originX = r.origin.x;
    d.state.originY = r.origin.y;
    d.state.zoom = r.zoom;
    d.view = nullptr;
  } else {
    d.inset = 0;
    if (!viewSlot || !h.getViewZoom)
      return false;
    if (!*viewSlot || !h.getViewZoom(*viewSlot, false, &d.state)) {
      *viewSlot = nullptr;
      // True with the slot nulled means the view is gone and no entry was made. Callers must look
      // at the slot to tell this from a recorded zoom.
      return true;
    }
    d.view = *viewSlot;
  }
  return AddUndoEntry(UNDO_VIEW_ZOOM, nullptr, &d, sizeof d);
}

bool RecordUndoProjection(CProjection* projection)
{
  EnsureRegistered();
  if (!projection)
    return false;
  ProjectionUndoData d{projection->params, projection->datumType, projection->datum, projection->storedReserved};
  return AddUndoEntry(UNDO_PROJECTION, projection, &d, sizeof d);
}

bool CPlotDoc::RecordImageForUndo(void* image) { return RecordUndoBitmap(image); }

bool RecordUndoBitmap(void* image)
{
  EnsureRegistered();
  // A null image is an internal error even when undo is closed, since this test comes before the
  // one for recording.
  if (!image)
    InternalError(__LINE__);
  ExternalUndoHooks& h = GetExternalUndoHooks();
  if (!CanRecordUndo() || !h.copyBitmap)
    return false;
  BitmapData d{image, h.copyBitmap(image)};
  if (AddUndoEntry(UNDO_BITMAP, image, &d, sizeof d))
    return true;
  if (h.deleteBitmap)
    h.deleteBitmap(d.copy);
  return false;
}

// Only the pointer is stored, so the record itself has to outlive the entry.
bool RecordUndoContourMarker(void* contourRecord)
{
  EnsureRegistered();
  RecordData d{contourRecord};
  return AddUndoEntry(UNDO_CONTOUR_MARKER, nullptr, &d, sizeof d);
}
