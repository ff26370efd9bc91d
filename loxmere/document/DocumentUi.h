// What the map document, its layer list and layers tell the user interface
// (the views are invalidated through CPlotDoc::InvalidateViews): the layer
// manager's tree, the object manager, the
// status bar and the property inspector. The map view and pane side installs
// an implementation; without one every call does nothing, so the document
// model runs (and is tested) without windows.
#pragma once

#include "win/types.h"

struct UndoRefreshFlags;
class CPlotDoc;
class PlotLayer;
class CView;
class LXWksDoc;

class CDocumentUi {
 public:
  virtual ~CDocumentUi() = default;

  // The current view gets the keyboard focus (after a tool change).
  virtual void FocusView(CView* view) {}
  // The system cursor.
  virtual void SetCursor(HCURSOR cursor) {}

  // Layer manager pane (only called while it shows this document).
  virtual bool LayerPaneShows(CPlotDoc* doc) { return false; }
  virtual void LayerInserted(PlotLayer* layer) {}
  virtual void LayerRemoved(PlotLayer* layer) {}
  virtual void LayerChanged(PlotLayer* layer) {}   // name, flags, state row
  virtual void LayerTreeChanged(CPlotDoc* doc) {}  // rebuild the whole tree
  virtual void ActiveLayerChanged(CPlotDoc* doc) {}  // pane title, status bar, panes
  virtual void LayerUpdatedAfterDelete(PlotLayer* next) {}
  // A new layer was made active: the Data and Coordinates Managers, the
  // Territory Manager and the status bar's active-layer text follow it.
  virtual void PanesFollowNewActiveLayer(CPlotDoc* doc) {}

  // Other panes and bars.
  virtual void ObjectManagerDetach(CPlotDoc* doc) {}
  virtual void ObjectManagerAttach(CPlotDoc* doc) {}
  // The object manager lists the document's objects again when it shows
  // them (objects changed their kind).
  virtual void ObjectManagerRefresh(CPlotDoc* doc) {}
  // The object manager holds its updates while a document's layers are read
  // (hold true) and follows the documents again after (false); the holds
  // nest, and their end refreshes nothing.
  virtual void HoldObjectManagerUpdates(bool hold) {}
  virtual void PropertyInspectorRefresh(CPlotDoc* doc) {}
  // The data manager shows its layer's row again when that layer is linked
  // to the worksheet (clearOnly: it is only emptied).
  virtual void DataManagerRefreshForLayer(CPlotDoc* doc, LXWksDoc* worksheet, bool clearOnly) {}
  virtual void StatusSelectionCount(CPlotDoc* doc) {}
  virtual void ShowSelectionHandles(CPlotDoc* doc, bool show) {}
  // Legends of the document rebuilt (after layer changes).
  virtual void RefreshLegends(CPlotDoc* doc) {}
  // The rest of the refresh pass after Undo or Redo: graticule limits, the
  // gradient, cartogram, contour, vector and territory layers and panes,
  // the Coordinates Manager.
  virtual void UndoRefresh(CPlotDoc* doc, const UndoRefreshFlags& flags) {}
  // The document's page changed its size: the rulers of its views start
  // again at the page's corner.
  virtual void PageChanged(CPlotDoc* doc) {}
  // The document is going away: every pane that shows it lets go.
  virtual void DocumentClosing(CPlotDoc* doc) {}
  // A stop message box with the text (not called in non-interactive mode).
  virtual void StopMessage(const char* text) {}
  // Worksheet frames of the layer's linked worksheet are closed.
  virtual void CloseWorksheetWindows(PlotLayer* layer) {}
};

// Installs the implementation (null: the silent default); returns the old one.
CDocumentUi* SetDocumentUi(CDocumentUi* ui);
CDocumentUi& DocumentUi();

// The object manager's updates held for the length of a scope.
class ObjectManagerHold {
 public:
  ObjectManagerHold() { DocumentUi().HoldObjectManagerUpdates(true); }
  ~ObjectManagerHold() { DocumentUi().HoldObjectManagerUpdates(false); }
  ObjectManagerHold(const ObjectManagerHold&) = delete;
  ObjectManagerHold& operator=(const ObjectManagerHold&) = delete;
};
