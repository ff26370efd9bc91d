/*
 * Links what a document reports to the manager panes and the status bar, and builds those panes
 * when the main frame is made. The installed handler is a link in a chain: it updates the panes
 * and other windows a notification concerns, then passes the same call to the handler that was
 * there before it. The two exceptions are the stop box, which ends here, and the question whether
 * the layer pane shows a document, which goes on only when the answer here is no. Installing also
 * wraps the start-up step that creates the frame, so the pane windows come into being only after
 * that step has run and left a frame.
 */
#include "panes/ManagerPanes.h"

#include <functional>
#include <memory>
#include <vector>

#include "afx/Frame.h"
#include "afx/Input.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "docking/Docking.h"
#include "document/DocumentUi.h"
#include "document/MapTypeDispatch.h"
#include "document/ObjectManagerLock.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/PropertyInspectorPane.h"
#include "link/WorksheetWindows.h"
#include "maps/TerritoryManager.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "panes/DataManagers.h"
#include "panes/InsetManagerBar.h"
#include "panes/LayerManagerBar.h"
#include "panes/ObjectManagerBar.h"
#include "panes/ObjectProperties.h"
#include "panes/PaneCommands.h"
#include "shell/MapApp.h"

namespace {

// The five menu numbers here are the ones RegisterManagerPaneMenus looks for. A further menu needs
// its number added there too, or it stays out whenever the other five are already registered.
const char kPaneMenus[] = R"(
MENU 127
  POPUP "Data Manager"
    MENUITEM "&Data Report" 1041
  END
END
MENU 128
  POPUP "Coordinates Manager"
    MENUITEM "&Coordinates Report" 1188
  END
END
MENU 122
  POPUP "Layer Manager"
    MENUITEM "&New" 1100
    MENUITEM "&Delete" 1247
    MENUITEM "&Activate" 1250
    MENUITEM "Select A&ll" 1262
    MENUITEM "Rena&me" 1298
    MENUITEM SEPARATOR
    MENUITEM "&Show" 1251
    MENUITEM "Sho&w All" 1254
    MENUITEM "&Hide" 1252
    MENUITEM "Hid&e All" 1255
    MENUITEM SEPARATOR
    MENUITEM "Loc&k" 1248
    MENUITEM "L&ock All" 1256
    MENUITEM "&Unlock" 1249
    MENUITEM "Unlo&ck All" 1257
    MENUITEM SEPARATOR
    MENUITEM "Assign &Graticule" 1263
    MENUITEM "Clea&r Graticule" 1253
    MENUITEM SEPARATOR
    POPUP "Draw&ing Order"
      MENUITEM "Move to Fron&t" 1260
      MENUITEM "Move &Forward" 1258
      MENUITEM "Mo&ve Backward" 1259
      MENUITEM "Move to &Back" 1261
    END
    MENUITEM "Unlink Da&ta" 1306
    MENUITEM "Clear &Boundary Filename List" 1297
  END
END
MENU 126
  POPUP "Inset Manager"
    MENUITEM "&New" 1265
    MENUITEM "&Delete" 1282
    MENUITEM "&Activate/Deactivate" 1283
    MENUITEM "Select A&ll" 1294
    MENUITEM "Rena&me" 1299
    MENUITEM SEPARATOR
    MENUITEM "&Show" 1284
    MENUITEM "Sho&w All" 1292
    MENUITEM "&Hide" 1285
    MENUITEM "Hid&e All" 1293
    MENUITEM SEPARATOR
    POPUP "D&rawing Order"
      MENUITEM "Move to Fron&t" 1290
      MENUITEM "Move &Forward" 1288
      MENUITEM "Mo&ve Backward" 1289
      MENUITEM "Move to &Back" 1291
    END
    MENUITEM "Mana&ge Layers..." 1287
  END
END
MENU 124
  POPUP "Object Manager"
    MENUITEM "&Delete" 57632
    MENUITEM "Sh&ow" 1271
    MENUITEM "H&ide" 1272
    MENUITEM "&Toggle Visibility" 1274
    MENUITEM "Select Hidd&en Objects" 1273
    MENUITEM "&Sort Objects..." 1209
    MENUITEM SEPARATOR
    MENUITEM "Move to &Front" 1070
    MENUITEM "Move For&ward" 1072
    MENUITEM "Move Bac&kward" 1073
    MENUITEM "Move to &Back" 1071
    MENUITEM SEPARATOR
    MENUITEM "Mo&ve to Another Layer..." 1012
    MENUITEM "Copy to Anot&her Layer..." 1011
    MENUITEM SEPARATOR
    MENUITEM "Report Object &Properties..." 1042
  END
END
)";

// What the document tells the panes; everything else goes on to the
// implementation installed before.
class CManagerPanesUi : public CDocumentUi {
 public:
  // A null next is replaced by the handler's own m_silent, so m_next is never null and the
  // overrides forward without testing it.
  explicit CManagerPanesUi(CDocumentUi* next) : m_next(next ? next : &m_silent) {}

  // Looked up afresh at each call, because notifications can arrive before the panes are created;
  // the callers test for null.
  static CLayerManagerBar* Layers() { return CLayerManagerBar::GetInstance(); }
  static CObjectManagerBar* Objects() { return CObjectManagerBar::GetInstance(); }
  // The status bar names the active layer of the active map window's
  // document.
  static void ShowActiveLayerOf(CPlotDoc* doc)
  {
    // A document other than the one in the active map window leaves the status bar untouched.
    // ShowActiveLayer takes no document, hence the scope that names doc for the length of the
    // call.
    CMainFrame* frame = GetMainFrame();
    CMapStatusBar* bar = GetMapStatusBar();
    if (bar && doc && frame && frame->GetActiveDocument() == doc) {
      CurrentDocScope scope(doc, nullptr);
      bar->ShowActiveLayer();
    }
  }

  // A tool made current gives the map window the keyboard focus and shows
  // its cursor at once.
  void FocusView(CView* view) override
  {
    if (view && view->GetSafeHwnd())
      view->SetFocus();
    m_next->FocusView(view);
  }
  void SetCursor(HCURSOR cursor) override
  {
    ::SetCursor(cursor);
    m_next->SetCursor(cursor);
  }
  bool LayerPaneShows(CPlotDoc* doc) override
  {
    // The test of doc keeps a pane without a document from matching a null one. The next handler
    // is asked only when this pane does not show doc.
    return (Layers() && doc && Layers()->GetAttachedDocument() == doc) || m_next->LayerPaneShows(doc);
  }
  void LayerInserted(PlotLayer* layer) override
  {
    // The layer goes to the tree without a comparison of documents, unlike in LayerTreeChanged,
    // which refreshes only a pane attached to doc.
    if (Layers())
      Layers()->Tree().OnLayerInserted(layer);
    m_next->LayerInserted(layer);
  }
  void LayerRemoved(PlotLayer* layer) override
  {
    // The true is the tree's endRename argument.
    if (Layers())
      Layers()->Tree().OnLayerRemoved(layer, true);
    m_next->LayerRemoved(layer);
  }
  void LayerChanged(PlotLayer* layer) override
  {
    // The tree hears of any layer change through its rename notification, whether or not the name
    // is what changed.
    if (Layers())
      Layers()->Tree().OnLayerRenamed(layer);
    m_next->LayerChanged(layer);
  }
  void LayerTreeChanged(CPlotDoc* doc) override
  {
    if (Layers() && Layers()->GetAttachedDocument() == doc)
      Layers()->Refresh(true);
    m_next->LayerTreeChanged(doc);
  }
  void ActiveLayerChanged(CPlotDoc* doc) override
  {
    if (Layers() && Layers()->GetAttachedDocument() == doc)
      Layers()->Refresh(false);
    // The pane is attached again to the document it already has, which serves here as its refresh.
    if (Objects() && Objects()->GetAttachedDocument() == doc)
      Objects()->Reattach(doc);
    ShowActiveLayerOf(doc);
    m_next->ActiveLayerChanged(doc);
  }
  void LayerUpdatedAfterDelete(PlotLayer* next) override { m_next->LayerUpdatedAfterDelete(next); }
  void PanesFollowNewActiveLayer(CPlotDoc* doc) override
  {
    if (CMainFrame* frame = GetMainFrame()) {
      frame->UpdatePanesForSelection();
      ShowActiveLayerOf(doc);
    }
    // Stands outside the frame test, so the territory manager follows the new layer even when
    // there is no main frame.
    if (CTerritoryManagerBar* territories = GetTerritoryManager())
      territories->SetLayer(doc);
    m_next->PanesFollowNewActiveLayer(doc);
  }
  void ObjectManagerDetach(CPlotDoc* doc) override
  {
    if (Objects())
      Objects()->OnDocumentClosed(doc);
    m_next->ObjectManagerDetach(doc);
  }
  void ObjectManagerAttach(CPlotDoc* doc) override
  {
    if (Objects())
      Objects()->OnDocumentActivated(doc);
    m_next->ObjectManagerAttach(doc);
  }
  void ObjectManagerRefresh(CPlotDoc* doc) override
  {
    if (Objects() && Objects()->GetAttachedDocument() == doc)
      Objects()->Reattach(doc);
    m_next->ObjectManagerRefresh(doc);
  }
  // Holds nest: each true adds a lock and each false drops the newest one. After true, true, false
  // one lock is still in place. A false without an open hold changes nothing here but is still
  // forwarded.
  void HoldObjectManagerUpdates(bool hold) override
  {
    // The reader lists the document itself once it is whole: the end of the
    // hold refreshes nothing.
    if (hold)
      m_holds.push_back(std::make_unique<ObjectManagerUpdateLock>(false));
    else if (!m_holds.empty())
      m_holds.pop_back();
    m_next->HoldObjectManagerUpdates(hold);
  }
  void PropertyInspectorRefresh(CPlotDoc* doc) override
  {
    // the inspector shows the selection of the current document
    if (CPropertyInspectorPane* inspector = CPropertyInspectorPane::GetInstance())
      if (doc && doc == GetCurrentPlotDoc() && inspector->GetSafeHwnd())
        inspector->Refresh(doc);
    m_next->PropertyInspectorRefresh(doc);
  }
  void DataManagerRefreshForLayer(CPlotDoc* doc, LXWksDoc* worksheet, bool clearOnly) override
  {
    if (CDataManagerBar* data = CDataManagerBar::GetInstance())
      data->RefreshForLayer(doc, worksheet, clearOnly);
    m_next->DataManagerRefreshForLayer(doc, worksheet, clearOnly);
  }
  void StatusSelectionCount(CPlotDoc* doc) override
  {
    // the status bar tells of the document of the active map window
    CMapStatusBar* bar = GetMapStatusBar();
    CMainFrame* frame = GetMainFrame();
    if (bar && doc && frame && frame->GetActiveDocument() == doc) {
      CurrentDocScope scope(doc, nullptr);
      bar->ShowSelectionCount();
    }
    m_next->StatusSelectionCount(doc);
  }
  void ShowSelectionHandles(CPlotDoc* doc, bool show) override
  {
    if (show)
      ShowDocumentHandles(doc);
    else
      HideDocumentHandles(doc);
    m_next->ShowSelectionHandles(doc, show);
  }
  void RefreshLegends(CPlotDoc* doc) override
  {
    RefreshDocumentLegendEntries(doc);
    m_next->RefreshLegends(doc);
  }
  void UndoRefresh(CPlotDoc* doc, const UndoRefreshFlags& flags) override
  {
    // Each pane is refreshed only if it is attached to doc; the territory manager gets doc and the
    // undo flags and is called in either case.
    if (Layers() && Layers()->GetAttachedDocument() == doc)
      Layers()->Refresh(true);
    if (Objects() && Objects()->GetAttachedDocument() == doc)
      Objects()->Reattach(doc);
    if (CInsetManagerBar* insets = CInsetManagerBar::GetInstance())
      if (insets->GetAttachedDocument() == doc)
        insets->Refresh(true);
    RefreshTerritoryManagerAfterUndo(doc, flags);
    // This is the handler's own override, which forwards as well, so the next handler receives
    // PageChanged before UndoRefresh.
    PageChanged(doc);  // an undone page setup puts the old paper back
    m_next->UndoRefresh(doc, flags);
  }
  void PageChanged(CPlotDoc* doc) override
  {
    // GetNextView moves pos on, which is why the loop has no step of its own. Views of another
    // type and map views lacking either ruler are passed over. doc is used untested and must not
    // be null.
    for (POSITION pos = doc->GetFirstViewPosition(); pos;)
      if (auto* view = dynamic_cast<CPlotView*>(doc->GetNextView(pos)))
        if (view->GetHorizontalRuler() && view->GetVerticalRuler())
          view->SetRulerOrigins();
    m_next->PageChanged(doc);
  }
  void DocumentClosing(CPlotDoc* doc) override
  {
    // The panes are handed doc without a check that they are attached to it, and all five are told
    // before the next handler hears of the closing.
    if (Layers())
      Layers()->DetachDocument(doc);
    if (Objects())
      Objects()->DetachDocument(doc);
    if (CInsetManagerBar* insets = CInsetManagerBar::GetInstance())
      insets->DetachPlotDocument(doc);
    if (CDataManagerBar* data = CDataManagerBar::GetInstance())
      data->DetachPlotDocument(doc);
    if (CCoordManagerBar* coords = CCoordManagerBar::GetInstance())
      coords->DetachPlotDocument(doc);
    m_next->DocumentClosing(doc);
  }
  // The program's own stop box (the document's callers leave it out in
  // non-interactive mode).
  void StopMessage(const char* text) override { AfxMessageBox(text, MB_OK | MB_ICONSTOP); }
  // A layer that goes takes its worksheet's windows with it; the worksheet
  // document stays open for Undo.
  void CloseWorksheetWindows(PlotLayer* layer) override
  {
    if (layer && layer->GetLinkedWorksheet())
      GetWorksheetWindows().CloseWindows(layer->GetLinkedWorksheet());
    m_next->CloseWorksheetWindows(layer);
  }

 private:
  CDocumentUi m_silent;
  CDocumentUi* m_next;
  // Held by pointer, so a lock stays at its address when the vector grows; removing the entry
  // destroys the lock and thereby ends the hold.
  std::vector<std::unique_ptr<ObjectManagerUpdateLock>> m_holds;
};

// The panes own their windows and live as long as the program.
struct PaneSet {
  CLayerManagerBar layers;
  CObjectManagerBar objects;
  CDataManagerBar data;
  CCoordManagerBar coordinates;
  CInsetManagerBar insets;
};

}  // namespace

bool RegisterManagerPaneMenus()
{
  // One missing menu is enough to register the whole text again: with 122, 124, 126 and 127
  // present but not 128, all five are handed over.
  if (AfxHasMenu(122) && AfxHasMenu(124) && AfxHasMenu(126) && AfxHasMenu(127) && AfxHasMenu(128))
    return true;
  return AfxRegisterMenus(kPaneMenus);
}

// Must run before start-up reaches createMainFrame, since it only replaces that step. The new step
// keeps a reference to windows, which therefore has to outlive it. After a second call the steps
// nest, but the outer one finds the panes already made and just sets them as contents again.
void InstallManagerPanes(CMapApp& app, ProgramWindows& windows)
{
  InstallObjectPropertiesSheet();
  InstallPaneCommands();
  static CManagerPanesUi* ui = nullptr;
  // Guards against a second link in the chain, which would update the panes twice for each
  // notification. The present handler is fetched before SetDocumentUi replaces it; fetched
  // afterwards, the new one would forward to itself without end.
  if (!ui) {
    ui = new CManagerPanesUi(&DocumentUi());
    SetDocumentUi(ui);
  }
  // The old step is copied out first and captured by value. Calling
  // app.m_startupSteps.createMainFrame from inside the new step would call the new step again.
  std::function<bool()> createFrame = app.m_startupSteps.createMainFrame;
  app.m_startupSteps.createMainFrame = [createFrame, &windows] {
    if (createFrame && !createFrame())
      return false;
    CMainFrame* frame = windows.mainFrame.get();
    // Having no frame is not a failure: the step succeeds and no panes are made.
    if (!frame)
      return true;
    // The result is not looked at, so a failed registration does not stop the panes from being
    // created.
    RegisterManagerPaneMenus();
    static PaneSet* panes = nullptr;
    if (!panes)
      panes = new PaneSet;
    // Panes that already have a window are skipped. If the objects pane fails, the step returns
    // false with the layers pane in place, and a later run carries on from the objects pane.
    if (!panes->layers.GetSafeHwnd() && !panes->layers.CreateIn(&frame->Pane(PaneLayer)))
      return false;
    if (!panes->objects.GetSafeHwnd() && !panes->objects.CreateIn(&frame->Pane(PaneObject)))
      return false;
    if (!panes->data.GetSafeHwnd() && !panes->data.CreateIn(&frame->Pane(PaneData)))
      return false;
    if (!panes->coordinates.GetSafeHwnd() && !panes->coordinates.CreateIn(&frame->Pane(PaneCoord)))
      return false;
    if (!panes->insets.GetSafeHwnd() && !panes->insets.CreateIn(&frame->Pane(PaneInset)))
      return false;
    // Reached only when all five panes have windows, so a failed run hands none of them to the
    // frame.
    frame->SetPaneContents(PaneInset, &panes->insets);
    frame->SetPaneContents(PaneData, &panes->data);
    frame->SetPaneContents(PaneCoord, &panes->coordinates);
    frame->SetPaneContents(PaneLayer, &panes->layers);
    frame->SetPaneContents(PaneObject, &panes->objects);
    return true;
  };
}
