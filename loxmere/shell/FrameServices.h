// What the map views and documents need of the program's main frame. The
// main frame implements it and installs itself while it exists; without a
// main frame (tests, automation without windows) every call does nothing.
#pragma once

#include "win/win.h"

class CDocument;
class CView;
class CWnd;

class CFrameServices {
 public:
  virtual ~CFrameServices() = default;

  // Shows or hides the inner windows of every created pane (the pane frames
  // stay as they are).
  virtual void ShowPaneContents(bool show) = 0;
  // The panes show a map document and its active layer (a map view became
  // active, the active layer or the layer list changed).
  virtual void UpdatePanesForDocument(CDocument* doc) = 0;
  // The user left the map views: the panes are cleared and their titles
  // reset.
  virtual void ClearMapPanes() = 0;
  // After a command changed objects.
  virtual void RefreshPanes(bool whole, int updateLock) = 0;
  virtual void UpdatePanesForSelection() = 0;
  // The Object Manager, when shown and listing the object's layer of the
  // document, scrolls the object's row into view.
  virtual void EnsureObjectVisible(CDocument* doc, void* object) {}
  // An object was shown or hidden: the Object Manager, when it lists the
  // object's list, repaints its row (ID labels have none).
  virtual void ObjectVisibilityChanged(void* object) {}
  // One object edited on its own (its dialog applied): its row in the
  // Object Manager is repainted, as for a change of its visibility.
  virtual void RefreshObjectInManager(void* object) { ObjectVisibilityChanged(object); }
  // The Object Manager, when it lists this display list, repaints.
  virtual void RepaintObjectList(const void* list) {}
  // The Coordinates Manager, when shown, listing an object's vertices with a
  // vertex row chosen: the object and the row (1 for the first vertex).
  virtual bool GetChosenVertexRow(void** object, int* row) { return false; }
  // The map's right-click menu at a screen point.
  virtual void ShowMapContextMenu(CWnd* owner, POINT screenPoint) = 0;
  // The Property Inspector's tree made again with or without its
  // information area.
  virtual void SetInspectorInfoArea(bool show) {}
};

// The installed main frame services, or null.
CFrameServices* GetFrameServices();
// Installs `services` (null: none); the previous ones.
CFrameServices* SetFrameServices(CFrameServices* services);
