/*
 * Binds the pane to one document's layer list and turns command ids into changes of that list. The
 * tree holds the list, the marks on its layers pick what many commands work on, and
 * IsCommandEnabled feeds both the tool bar and the context menu. RunCommand first lets
 * PrepareCommand veto, then changes the list, inside an undo step for most edits of layers, and
 * finally refreshes tree, title and buttons. A document has to be detached while its layer list
 * still exists, because the tree may read the old list once more while letting go of it.
 */
#include "panes/LayerManagerBar.h"

#include <cstdio>

#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/ProgramContext.h"
#include "document/InsetList.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "mapview/LayersDlg.h"
#include "panes/PaneSupport.h"
#include "vazudur2/WindowDC.h"
#include "win/messages.h"

namespace {

// The lock, visibility, graticule, order and delete ids repeat the values in LayerTreeCtrl.cpp, so
// a command here and the matching click or key there open the same kind of undo step. Change them
// in both places.
constexpr int kCreateLayerUndo = 7361;
constexpr int kDeleteLayerUndo = 7362;
constexpr int kLockUndo = 7369;
constexpr int kVisibilityUndo = 7353;
constexpr int kGraticuleUndo = 7338;
constexpr int kOrderUndo = 7352;
constexpr int kClearUndo = 7340;

CLayerManagerBar* g_instance = nullptr;

struct ButtonInfo {
  UINT id;
  const char* tip;
};
// The array order is the order handed to the tool bar. A command added here also needs a case in
// IsCommandEnabled, whose default is false, or its button stays grey, and one in RunCommand, or a
// click does nothing.
const ButtonInfo kButtons[] = {
    {ID_LAYER_NEW, "New"},         {ID_LAYER_DELETE, "Delete"},     {ID_LAYER_ACTIVATE, "Activate"},
    {ID_LAYER_LOCK, "Lock"},       {ID_LAYER_UNLOCK, "Unlock"},     {ID_LAYER_SHOW, "Show"},
    {ID_LAYER_HIDE, "Hide"},       {ID_LAYER_ASSIGN_GRATICULE, "Assign Graticule"},
    {ID_LAYER_MOVE_FORWARD, "Move Forward"},                        {ID_LAYER_MOVE_BACKWARD, "Move Backward"},
};

// A null list, a list without a graticule layer and a layer whose flag is off all give false.
// IsCommandEnabled uses the answer both ways: to allow clearing and to refuse a second assignment.
bool GraticuleDrawn(const CLayerList* list)
{
  PlotLayer* g = list ? list->GetGraticuleLayer() : nullptr;
  return g && g->IsGraticuleLayer();
}

}  // namespace

CLayerManagerBar::CLayerManagerBar() : m_title("Layer Manager") {}

CLayerManagerBar::~CLayerManagerBar()
{
  // The test keeps a pane that failed in CreateIn, and so was not published, from wiping out the
  // pointer to a working one.
  if (g_instance == this)
    g_instance = nullptr;
}

CLayerManagerBar* CLayerManagerBar::GetInstance() { return g_instance; }

bool CLayerManagerBar::CreateIn(CWnd* bar)
{
  CRect rect(0, 0, 280, 100);
  if (!CreatePane(bar, kPaneId, &rect))
    return false;
  UINT commands[std::size(kButtons)];
  for (size_t i = 0; i < std::size(kButtons); ++i)
    commands[i] = kButtons[i].id;
  if (!m_toolBar.CreateBar(this, kToolBarId, CRect(0, 0, rect.Width(), 24), kPaneButtonArt, commands,
                           static_cast<int>(std::size(kButtons))))
    return false;
  m_toolBar.SetOwnerWnd(this);
  m_toolBar.SetWindowText("Layer Settings");
  if (!m_tree.CreateTree(this, kTreeId, CRect(1, 25, rect.Width() - 1, rect.Height() - 1)))
    return false;
  // Menu entries and buttons share one enable test. The change handler runs on each InvalidateOnce
  // of the tree, so it must not cause another InvalidateOnce, or the two would call each other
  // without end.
  m_tree.SetMenuOwner(this, [this](unsigned id) { return IsCommandEnabled(id); });
  m_tree.SetChangeHandler([this] { UpdateButtons(); });
  // Set after both children exist, so GetInstance does not hand out a half-built pane when a step
  // above fails.
  g_instance = this;
  CRect client;
  GetClientRect(&client);
  Layout(client.Width(), client.Height());
  UpdateButtons();
  return true;
}

void CLayerManagerBar::Layout(int cx, int cy)
{
  LayoutBarAndTree(&m_toolBar, m_toolBar.GetBarHeight(), &m_tree, cx, cy);
}

// ---------------------------------------------------------------------------
// Document binding

void CLayerManagerBar::AttachDocument(CPlotDoc* doc)
{
  m_doc = doc;
  // The list goes to the tree before SetTitle, which shows a layer name only when the tree's list
  // is the document's own. In the other order the title would stay plain.
  m_tree.SetLayerList(doc ? &doc->GetLayerList() : nullptr);
  SetTitle(false);
  UpdateButtons();
}

void CLayerManagerBar::DetachDocument(CPlotDoc* doc)
{
  // Closing a document that is not the one shown must leave the pane alone, hence the comparison.
  if (doc && doc == m_doc) {
    m_doc = nullptr;
    m_tree.SetLayerList(nullptr);
    SetTitle(true);
    UpdateButtons();
  }
}

// A null document or one of another class casts to null, which unbinds the pane. The cast result
// picks the CPlotDoc overload, so this does not call itself.
void CLayerManagerBar::AttachDocument(CDocument* doc) { AttachDocument(dynamic_cast<CPlotDoc*>(doc)); }

void CLayerManagerBar::Clear()
{
  if (m_doc)
    DetachDocument(m_doc);
}

void CLayerManagerBar::Refresh(bool)
{
  SetTitle(false);
  m_tree.InvalidateOnce();
  UpdateButtons();
}

bool CLayerManagerBar::CancelEditing()
{
  if (m_tree.IsRenaming() || m_tree.IsDragging()) {
    m_tree.HandleKey(VK_ESCAPE);
    return true;
  }
  return false;
}

void CLayerManagerBar::SetTitle(bool detached)
{
  PlotLayer* active = m_doc ? m_doc->GetActiveLayer() : nullptr;
  // The name appears only if nothing is being detached, a layer is active and the tree shows this
  // document's list. The buffer holds 511 characters and the prefix takes 16, so a name beyond 495
  // is cut.
  if (!detached && m_doc && active && m_tree.GetLayerList() == &m_doc->GetLayerList()) {
    char text[512];
    std::snprintf(text, sizeof text, "Layer Manager - %s", active->GetName().GetString());
    m_title = text;
  } else {
    m_title = "Layer Manager";
  }
  SetPaneTitle(m_title);
}

// ---------------------------------------------------------------------------
// Commands

bool CLayerManagerBar::PrepareCommand()
{
  // CanAct may use up the command by cancelling a running tool; the caller then stops without
  // changing a layer.
  if (!m_tree.GetLayerList() || !m_tree.CanAct())
    return false;
  if (m_tree.GetSafeHwnd())
    m_tree.SetFocus();
  return true;
}

// Reads the current marks each time and keeps nothing, so callers must ask again after a change.
// Without a list every command is off, even New.
bool CLayerManagerBar::IsCommandEnabled(UINT id) const
{
  const CLayerList* list = m_tree.GetLayerList();
  if (!list)
    return false;
  const int marked = list->CountMarkedLayers();
  PlotLayer* active = list->GetActiveLayer();
  switch (id) {
    case ID_LAYER_ACTIVATE:
    case ID_LAYER_RENAME:
      return marked == 1;
    case ID_LAYER_DELETE:
    case ID_LAYER_LOCK:
    case ID_LAYER_UNLOCK:
    case ID_LAYER_SHOW:
    case ID_LAYER_HIDE:
      return marked >= 1;
    case ID_LAYER_CLEAR_BOUNDARY_FILES:
      return active && active->m_boundaryFiles.GetSize() > 0;
    case ID_LAYER_UNLINK_DATA:
      return active && active->GetLinkedWorksheet();
    case ID_LAYER_ASSIGN_GRATICULE: {
      PlotLayer* first = list->FirstMarkedLayer();
      return marked == 1 && first && first->GetMapType() != MAP_PRISM && !GraticuleDrawn(list);
    }
    case ID_LAYER_CLEAR_GRATICULE:
      return GraticuleDrawn(list);
    case ID_LAYER_MOVE_FORWARD:
    case ID_LAYER_MOVE_TO_FRONT:
      // The last layer is the front one. With layers A, B, C and only C marked, forward is off and
      // backward is on; with only A marked it is the reverse. Two or more marks always enable
      // both.
      return marked > 1 || (marked == 1 && list->GetLastLayer() && !list->GetLastLayer()->IsManagerSelected());
    case ID_LAYER_MOVE_BACKWARD:
    case ID_LAYER_MOVE_TO_BACK:
      return marked > 1 || (marked == 1 && list->GetFirstLayer() && !list->GetFirstLayer()->IsManagerSelected());
    case ID_LAYER_PROPERTIES:
    case ID_LAYER_NEW:
    case ID_LAYER_SHOW_ALL:
    case ID_LAYER_HIDE_ALL:
    case ID_LAYER_LOCK_ALL:
    case ID_LAYER_UNLOCK_ALL:
    case ID_LAYER_SELECT_ALL:
      return true;
    default:
      return false;
  }
}

void CLayerManagerBar::UpdateButtons()
{
  if (!m_toolBar.GetSafeHwnd())
    return;
  for (const ButtonInfo& b : kButtons)
    m_toolBar.EnableButton(b.id, IsCommandEnabled(b.id));
}

bool CLayerManagerBar::RunCommand(UINT id)
{
  // Unknown ids leave here, before PrepareCommand can commit inspector edits, cancel a tool or
  // take the focus for a command that belongs to someone else.
  switch (id) {
    case ID_LAYER_NEW: case ID_LAYER_DELETE: case ID_LAYER_LOCK: case ID_LAYER_UNLOCK: case ID_LAYER_ACTIVATE:
    case ID_LAYER_SHOW: case ID_LAYER_HIDE: case ID_LAYER_CLEAR_GRATICULE: case ID_LAYER_SHOW_ALL:
    case ID_LAYER_HIDE_ALL: case ID_LAYER_LOCK_ALL: case ID_LAYER_UNLOCK_ALL: case ID_LAYER_MOVE_FORWARD:
    case ID_LAYER_MOVE_BACKWARD: case ID_LAYER_MOVE_TO_FRONT: case ID_LAYER_MOVE_TO_BACK: case ID_LAYER_SELECT_ALL:
    case ID_LAYER_ASSIGN_GRATICULE: case ID_LAYER_CLEAR_BOUNDARY_FILES: case ID_LAYER_RENAME:
    case ID_LAYER_UNLINK_DATA: case ID_LAYER_PROPERTIES:
      break;
    default:
      return false;
  }
  // A refused command still counts as handled, so OnCommand does not pass it on to the base class.
  if (!PrepareCommand())
    return true;
  CLayerList* list = m_tree.GetLayerList();
  CPlotDoc* doc = list->GetDocument();
  CurrentDocScope scope(doc, nullptr);
  auto modified = [doc] {
    if (doc)
      doc->SetModifiedFlag(TRUE);
  };
  auto views = [doc] {
    if (doc)
      doc->InvalidateViews(nullptr);
  };
  // Reorders keep the insets' layer references in the new order.
  auto syncInsets = [doc, list] {
    if (doc && doc->m_insets.GetCount() > 0) {
      RecordUndoInsets(&doc->m_insets);
      doc->m_insets.SyncLayers(list);
    }
  };
  switch (id) {
    case ID_LAYER_PROPERTIES:
      // the dialog keeps its "Change layers" step when it changed something
      if (EditAllLayers(doc))
        m_tree.OnLayerRemoved(nullptr, false);
      break;
    case ID_LAYER_NEW: {
      CUndoScope undo(kCreateLayerUndo);
      // Undo gives the active layer back to the one before, not to a
      // neighbour of the removed layer.
      RecordUndoWordAndRedraw(list->ActiveLayerSlot(), static_cast<int>(sizeof(PlotLayer*)));
      // The active layer slot has to be recorded before this call, which may already put the new
      // layer into it.
      PlotLayer* layer = list->AddLayer(nullptr, true);
      undo.End(layer != nullptr);
      if (layer)
        modified();
      break;
    }
    case ID_LAYER_DELETE: {
      CUndoScope undo(kDeleteLayerUndo);
      PlotLayer* next = list->DeleteMarkedLayers();
      // The layer that follows the deleted ones takes over focus and mark, so that a further
      // Delete has something to act on. Null means no such layer, and the step is then ended as
      // unchanged.
      if (next) {
        m_tree.SetFocusItem(LayerTreeItem{next, 0});
        next->SetManagerSelected(true);
      }
      undo.End(next != nullptr);
      if (next)
        modified();
      m_tree.OnLayerRemoved(nullptr, false);
      break;
    }
    case ID_LAYER_LOCK:
    case ID_LAYER_UNLOCK: {
      CUndoScope undo(kLockUndo);
      const bool changed = list->LockLayers(id == ID_LAYER_LOCK, true);
      undo.End(changed);
      if (changed)
        modified();
      break;
    }
    case ID_LAYER_ACTIVATE:
      m_tree.ActivateFocusLayer();
      break;
    case ID_LAYER_SHOW:
    case ID_LAYER_HIDE:
    case ID_LAYER_SHOW_ALL:
    case ID_LAYER_HIDE_ALL: {
      CUndoScope undo(kVisibilityUndo);
      // The first argument is the new state, the second limits the change to the marked layers:
      // Hide passes false and true, Show All passes true and false.
      const bool changed =
          list->ShowLayers(id == ID_LAYER_SHOW || id == ID_LAYER_SHOW_ALL, id == ID_LAYER_SHOW || id == ID_LAYER_HIDE);
      undo.End(changed);
      if (changed) {
        modified();
        views();
      }
      break;
    }
    case ID_LAYER_LOCK_ALL:
    case ID_LAYER_UNLOCK_ALL:
      // outside any undo step
      if (list->LockLayers(id == ID_LAYER_LOCK_ALL, false))
        modified();
      break;
    case ID_LAYER_CLEAR_GRATICULE: {
      PlotLayer* g = list->GetGraticuleLayer();
      if (g && g->IsGraticuleLayer()) {
        CUndoScope undo(kGraticuleUndo);
        RecordUndoGraticuleMarker();
        g->SetGraticuleLayer(false);
        undo.End(true);
        modified();
        views();
      }
      break;
    }
    case ID_LAYER_ASSIGN_GRATICULE: {
      PlotLayer* first = list->FirstMarkedLayer();
      if (first) {
        CUndoScope undo(kGraticuleUndo);
        RecordUndoGraticuleMarker();
        first->SetGraticuleLayer(!first->IsGraticuleLayer());
        undo.End(true);
        modified();
        views();
      }
      break;
    }
    case ID_LAYER_MOVE_FORWARD:
    case ID_LAYER_MOVE_BACKWARD: {
      CUndoScope undo(kOrderUndo);
      // A step of +1 goes toward the front of the list, -1 toward the back. The insets are synced
      // before undo.End so that their old state lands in the same undo step as the reorder.
      const bool moved = list->MoveMarkedLayers(id == ID_LAYER_MOVE_FORWARD ? 1 : -1);
      if (moved)
        syncInsets();
      undo.End(moved);
      if (moved) {
        views();
        modified();
      }
      break;
    }
    case ID_LAYER_MOVE_TO_FRONT:
    case ID_LAYER_MOVE_TO_BACK: {
      CUndoScope undo(kOrderUndo);
      // The marked layers land behind the given anchor in list order: after the last layer means
      // the front, and a null anchor means the start of the list, which is the back.
      const int moved = list->MoveLayersAfter(list, id == ID_LAYER_MOVE_TO_FRONT ? list->GetLastLayer() : nullptr, true);
      if (moved > 0)
        syncInsets();
      undo.End(moved > 0);
      views();
      if (moved > 0)
        modified();
      break;
    }
    case ID_LAYER_SELECT_ALL:
      list->MarkAllLayers(true);
      break;
    case ID_LAYER_CLEAR_BOUNDARY_FILES: {
      PlotLayer* active = list->GetActiveLayer();
      if (active && active->m_boundaryFiles.GetSize() > 0) {
        CUndoScope undo(kClearUndo);
        // The array is recorded while it still holds the names; after RemoveAll there would be
        // nothing left to restore.
        RecordUndoStringArray(&active->m_boundaryFiles, active);
        active->m_boundaryFiles.RemoveAll();
        undo.End(true);
        modified();
      }
      break;
    }
    case ID_LAYER_RENAME: {
      const LayerTreeItem& focus = m_tree.GetFocusItem();
      if (list->CountMarkedLayers() == 1 && focus.layer && list->Contains(focus.layer))
        m_tree.ArmRename(0, focus.layer);
      break;
    }
    case ID_LAYER_UNLINK_DATA:
      if (PlotLayer* active = list->GetActiveLayer())
        DetachLayerDataFile(active);
      break;
    default:
      break;
  }
  m_tree.OnLayerInserted(nullptr);
  m_tree.InvalidateOnce();
  SetTitle(false);
  UpdateButtons();
  return true;
}

BOOL CLayerManagerBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // Menu items send 0 in the high word, and BN_CLICKED is 0 too. Accelerators send 1 and other
  // control notifications their own codes, so those go to the base class.
  if (HIWORD(wParam) == 0 || HIWORD(wParam) == BN_CLICKED)
    if (RunCommand(LOWORD(wParam)))
      return TRUE;
  return CWnd::OnCommand(wParam, lParam);
}
