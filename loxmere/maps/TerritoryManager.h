// The Territory Manager: the docking pane of the main frame that lists the
// territories of the current document's active layer when that layer is a
// territory map. The frame owns the pane window; the manager puts its list
// (control 186, report view, created hidden) into it and keeps it filled.
#pragma once

#include "maps/TerritoryList.h"

class CDocument;
class CPlotDoc;
class CWnd;

class CTerritoryManagerBar {
 public:
  CTerritoryManagerBar() = default;
  // Creates the list inside the pane window (its base columns) and installs
  // the manager's hooks for the territory commands; the pane's visibility
  // is asked through isShown.
  bool Create(CWnd* pane, bool (*isShown)(void* context), void* context);
  void Destroy();

  CTerritoryListCtrl* GetListCtrl() { return &m_list; }
  bool IsPaneShown() const;
  void RefreshIfShown(CPlotDoc* doc);
  void ClearIfShown();
  // Remembers the document; with a territory map as its active layer: the
  // statistics again when stale (not quiet; the document marked modified),
  // then the list when they are valid.
  void UpdateFromDocument(CPlotDoc* doc);
  void ClearList();
  // The list shows the document (after undo, redo or option changes), no
  // recomputation; SetLayer clears first (after the active layer changed).
  void AttachLayer(CPlotDoc* doc);
  void SetLayer(CPlotDoc* doc);
  // With update and a current document: refresh when shown; else clear.
  void Refresh(bool update);
  // While autoUpdate is on: the active territory layer's statistics stale.
  void MarkStatisticsStale(CPlotDoc* doc);
  // Places the list at (6, 2) to (width - 2, height - 6) of the pane.
  void Layout(int width, int height);
  // Shows the list when there is a document, hides it otherwise.
  void ShowList(bool hasDocument);

  bool autoUpdate = true;

 private:
  CWnd* m_pane = nullptr;
  CTerritoryListCtrl m_list;
  CPlotDoc* m_doc = nullptr;
  bool (*m_isShown)(void*) = nullptr;
  void* m_context = nullptr;
};

// The manager of the main frame, or null before the frame made one.
CTerritoryManagerBar* GetTerritoryManager();
// The refresh pass after Undo or Redo: without a territory map as the
// active layer the list is refreshed (cleared); with the territory flag the
// statistics are marked for recomputation and the list refreshed; with the
// pane flag the list shows the document again.
struct UndoRefreshFlags;
void RefreshTerritoryManagerAfterUndo(CPlotDoc* doc, const UndoRefreshFlags& flags);
// Turns the manager's updates off while a document loads, and on again only
// if this guard turned them off.
class TerritoryManagerUpdateGuard {
 public:
  void Suspend();
  void Resume();

 private:
  bool m_suspended = false;
};
