// The undo recorders of layers, layer lists and documents: layer flags and
// positions, removal and insertion of layers, data-file links, owned
// thematic and posted-data records, insets, boundary-file lists, the
// document's coordinate settings and whole-document snapshots, the undoable
// deletion loop of a display list, and the view, projection, bitmap and
// contour entries whose subjects live outside the document model (they
// reach them through the hooks below).
#pragma once

#include "afx/Collections.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "vazudur2/VKBitmap.h"
#include "win/types.h"

class CDisplayList;
class CLayerList;
class CPlotDoc;
class CStringArray;
class CView;
class InsetList;
class LXWksDoc;
class MapTypeData;
class PlotLayer;
struct PostSettings;

// Kind 12: the layer's flags word.
bool RecordUndoLayerFlags(PlotLayer* layer);
// Kind 13: the layer's place in its list (position null: looked up; a layer
// not in its list is the internal error).
bool RecordUndoListPosition(PlotLayer* layer, POSITION position);
// Kind 15: the worksheet link of the layer (main or auxiliary).
bool RecordUndoLayerDataFile(PlotLayer* layer, LXWksDoc** worksheetSlot, bool auxiliary);
// Kind 16: takes the layer out of its list into the open transaction, moving
// the active and graticule layer to a neighbour. Not recorded: the layer is
// deleted and the result is false. Removing the only layer is refused (the
// internal error, before anything changes).
bool UndoableRemoveLayer(PlotLayer* layer, POSITION position);
// Kind 17: undone by removing the layer again.
bool RecordUndoLayerInsertion(PlotLayer* layer);
// Kinds 24, 25: the record of the slot is destroyed when the entry is
// released (recorded) or at once (not recorded: slot nulled).
bool UndoableDeleteOwnedRecord(MapTypeData** slot);
bool UndoableDeleteOwnedRecord2(PostSettings** slot);
// Kind 34: a copy of the document's insets.
bool RecordUndoInsets(InsetList* insets);
// Kind 35: a copy of a layer's boundary-file names.
bool RecordUndoStringArray(CStringArray* array, PlotLayer* layer);
// Kind 1 entries of the document's coordinate settings (map-frame flags,
// bounds, page-space map rectangle, map rectangle, the four records of the
// map-to-page transform).
bool RecordUndoDocumentCoordinates(CPlotDoc* doc);
// Every layer's extent and every object's own record, with each layer made
// active for its objects. `waitingAsTheyAre`: areas whose measures wait are
// recorded waiting instead of measured first.
bool RecordUndoWholeDocument(bool waitingAsTheyAre = false);
// The undoable deletion loop; returns the number of objects journaled.
int DeleteSelectedInList(CDisplayList* list, PlotLayer* layer, RECT* dirty, bool selectedOnly,
                         bool areasOnly, bool* boundaryDeleted, bool* valueDeleted);

// --- Entries whose subjects live in the views and the image library. Those libraries install the hooks; the journal keeps
// the recorded data and calls the hooks on replay and release. Without a
// hook nothing is recorded.
class CProjection;

struct ViewZoomState {
  int originX = 0;
  int originY = 0;
  double zoom = 1.0;
};
struct ExternalUndoHooks {
  // Kind 4: the zoom state of a view (inset: of the active inset; view null
  // then) and the zoom operation that restores it. False when the view is
  // not among the current document's views.
  bool (*getViewZoom)(CView* view, bool inset, ViewZoomState* out) = nullptr;
  void (*setViewZoom)(CView* view, bool inset, const ViewZoomState& state) = nullptr;
  // Kind 22: a copy of an image (a CBitmapImage), put back into it and deleted.
  void* (*copyBitmap)(void* image) = CopyBitmapForUndo;
  void (*restoreBitmap)(void* image, void* copy) = RestoreBitmapFromUndo;
  void (*deleteBitmap)(void* copy) = DeleteBitmapUndoCopy;
  // Kind 32: the contour record's level and grid blocks are freed before
  // it is re-recorded.
  void (*freeContourContents)(void* record) = nullptr;
};
ExternalUndoHooks& GetExternalUndoHooks();

bool RecordUndoViewZoom(CView** viewSlot, bool inset);
// Kind 14: a projection's parameters, datum code and datum record; undo puts
// them back (and drops the projection's library handle).
bool RecordUndoProjection(CProjection* projection);
bool RecordUndoBitmap(void* image);
bool RecordUndoContourMarker(void* contourRecord);
