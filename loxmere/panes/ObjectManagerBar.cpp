/*
 * Keeps a grid of rows in step with the display list of a document's active layer and runs
 * selection, ordering and deletion commands on it. AttachDocument is the full rebuild: it points
 * the grid at the layer's list, fills the rows, then records the object count and sets the title.
 * Cheaper paths only copy selection flags from objects to rows, which holds good only while rows
 * and list match by position. A timer compares list and count to catch changes nobody announced.
 * Most entry points first check the update lock and whether the pane is visible.
 */
#include "panes/ObjectManagerBar.h"

#include <algorithm>
#include <cstdio>

#include "afx/Input.h"
#include "analysis/Neighbors.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "document/ObjectManagerLock.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/PropertyInspectorPane.h"
#include "inspector/SelectionCommands.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "panes/PaneSupport.h"
#include "shell/FrameServices.h"
#include "shell/MapApp.h"
#include "win/messages.h"

namespace {

constexpr int kDeletionUndo = 7306;
// Widths are in average character widths, not pixels: with an average of 6 pixels, the first
// column's 20 becomes 120 pixels.
const int kDefaultWidths[CObjectListCtrl::kColumns] = {20, 15, 10, 10, 10, 10, 10, 10, 10, 16, 18, 8, 8, 10};
// Indexed by column like the widths above. Columns 5 to 7 have no key, so the keys shift after
// them: column 8 sorts by key 5, column 13 by key 10.
const int kSortKeys[CObjectListCtrl::kColumns] = {0, 1, 2, 3, 4, -1, -1, -1, 5, 6, 7, 8, 9, 10};

SortObjectsDialogFn g_sortDialog = nullptr;
CObjectManagerBar* g_instance = nullptr;

}  // namespace

// Returns the earlier hook so that a caller can put it back. While the hook is null, a header
// click opens no dialog.
SortObjectsDialogFn SetSortObjectsDialogHook(SortObjectsDialogFn hook)
{
  SortObjectsDialogFn previous = g_sortDialog;
  g_sortDialog = hook;
  return previous;
}

// ---------------------------------------------------------------------------
// The list

int CObjectListCtrl::SortKeyOfColumn(int column)
{
  return column >= 0 && column < kColumns ? kSortKeys[column] : -1;
}

void CObjectListCtrl::SetupColumns()
{
  SetCheckBoxes(true);
  DeleteAllColumns();
  // At least 1, because the same value is a multiplier here and a divisor in SaveColumnWidths.
  const int average = std::max(1, GetAverageCharWidth());
  for (int i = 0; i < kColumns; ++i) {
    LONG width = kDefaultWidths[i];
    GetProfileNumberedLong(kWidthSection, "ColWidth", i, kDefaultWidths[i], width);
    InsertColumn(i, ObjectInfoColumnName(i), i >= 8 && i <= 12 ? 1 : 0, static_cast<int>(width) * average);
  }
}

void CObjectListCtrl::SaveColumnWidths()
{
  // Turns pixels back into the character units SetupColumns reads. The division drops the
  // remainder: 125 pixels at an average of 6 is stored as 20 and comes back as 120.
  const int average = std::max(1, GetAverageCharWidth());
  for (int i = 0; i < GetColumnCount(); ++i)
    WriteProfileNumberedLong(kWidthSection, "ColWidth", i, GetColumnWidth(i) / average);
}

void CObjectListCtrl::SetObjectList(CDisplayList* list, PlotLayer* layer)
{
  // Compared before SetDisplayList replaces the old pointer. The flag stays set until FillRows has
  // made rows for the new list.
  if (list != GetDisplayList())
    m_listChanged = true;
  SetDisplayList(list, layer);
}

// Walks the list from tail to head, so the tail object gets row 0. m_rows and m_selected are
// filled in pairs and must keep equal length, since a row number indexes both.
void CObjectListCtrl::FillRows()
{
  SetRedraw(false);
  DeleteAllRows();
  CDisplayList* list = GetDisplayList();
  int lastSelected = -1;
  if (list) {
    const int count = static_cast<int>(list->GetCount());
    // The count includes ID labels, so it is an upper bound for the rows and not their number.
    m_rows.reserve(count);
    m_selected.reserve(count);
    for (POSITION pos = list->GetTailPosition(); pos;) {
      DisplayObject* o = static_cast<DisplayObject*>(list->GetPrev(pos));
      if (o->IsIDLabel())
        continue;
      m_rows.push_back(o);
      m_selected.push_back(o->IsSelected() ? 1 : 0);
      // Overwritten by each selected object, so it ends as the lowest selected row in the grid,
      // which becomes the anchor and is scrolled into view.
      if (o->IsSelected())
        lastSelected = static_cast<int>(m_rows.size()) - 1;
    }
  }
  m_listChanged = false;
  if (lastSelected >= 0) {
    m_anchorRow = lastSelected;
    EnsureRowVisible(lastSelected);
  }
  SetRedraw(true);
}

// Pairs rows with objects purely by position, so it must use the same tail-to-head walk and the
// same label test as FillRows. The rows have to match the list already; callers check the list or
// its count first. Only rows whose flag differs are redrawn.
void CObjectListCtrl::SyncObjectListSelection()
{
  CDisplayList* list = GetDisplayList();
  if (!list)
    return;
  int row = 0;
  const int rows = GetRowCount();
  for (POSITION pos = list->GetTailPosition(); pos && row < rows;) {
    DisplayObject* o = static_cast<DisplayObject*>(list->GetPrev(pos));
    if (o->IsIDLabel())
      continue;
    const uint8_t want = o->IsSelected() ? 1 : 0;
    if (m_selected[row] != want) {
      m_selected[row] = want;
      RedrawRow(row);
    }
    ++row;
  }
}

int CObjectListCtrl::RowOfObject(const DisplayObject* object) const
{
  auto it = std::find(m_rows.begin(), m_rows.end(), object);
  return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

void CObjectListCtrl::InsertObjectRow(DisplayObject* object, int row)
{
  if (!object || object->IsIDLabel())
    return;
  InsertRow(object, row);
  // The index is clamped after the insertion, when the count includes the new row: with 5 rows now
  // present, a request for row 9 selects row 4, and a negative one selects row 0.
  if (object->IsSelected())
    SetRowSelected(std::max(0, std::min(row, GetRowCount() - 1)), true);
}

// The object must already be in the display list, because its row is worked out from its place
// there.
void CObjectListCtrl::InsertObjectRowInPlace(DisplayObject* object)
{
  CDisplayList* list = GetDisplayList();
  if (!list || !object || object->IsIDLabel())
    return;
  const int fromHead = list->IndexOf(object, true);
  if (fromHead < 0)
    return;
  // Turns a position counted from the head into a row counted from the tail, labels left out. With
  // 6 objects, head index 0 gives row 5 and head index 5 gives row 0.
  const int row = list->CountObjects(true) - 1 - fromHead;
  InsertObjectRow(object, row);
}

void CObjectListCtrl::DeleteObjectRow(const DisplayObject* object)
{
  const int row = RowOfObject(object);
  if (row >= 0)
    DeleteRow(row);
}

void CObjectListCtrl::RedrawObjectRow(const DisplayObject* object) { RedrawRow(RowOfObject(object)); }

void CObjectListCtrl::SelectObjectRow(const DisplayObject* object, bool select, bool ensureVisible)
{
  const int row = RowOfObject(object);
  if (row < 0)
    return;
  SetRowSelected(row, select);
  if (ensureVisible)
    EnsureRowVisible(row);
  // GetKeyState is negative while the key is down. With Shift held the anchor stays put, so a
  // range can still be extended from it.
  if (GetKeyState(VK_SHIFT) >= 0)
    SetAnchorRow(row);
}

// A click on a cell selects the row's object; cells are edited by a double
// click or Return.
void CObjectListCtrl::OnRowLButtonDown(UINT, POINT, int row, int) { OnRowClick(row); }

void CObjectListCtrl::OnHeaderClick(int column)
{
  // Pending inspector edits are committed before any test below can return, so even a click on a
  // column that does not sort commits them.
  if (IsMapViewActive())
    CommitPropertyInspectorEdits();
  CDisplayList* list = GetDisplayList();
  if (!list || list->GetCount() == 0 || ToolRemains() || LayerLocked())
    return;
  SetFocus();
  const int key = SortKeyOfColumn(column);
  if (key < 0)
    return;
  CurrentDocScope scope(Document(), nullptr);
  if (g_sortDialog)
    g_sortDialog(list, key);
}

void CObjectListCtrl::OnEndEdit(int row, int column, const char* text)
{
  DisplayObject* o = GetRowObject(row);
  if (!o || !text)
    return;
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  {
    // The inner block ends the write scope before the views are invalidated and the row is
    // redrawn.
    CModelWriteScope write;
    o->SetAttributeText(column, text);
  }
  if (doc) {
    RECT r = o->m_bounds;
    doc->InvalidateViews(&r);
  }
  RedrawRow(row);
}

bool CObjectListCtrl::DeleteSelectedRows()
{
  // Read before the deletion, because FillRows below rebuilds the selection flags from the objects
  // that remain.
  const int first = GetFirstSelected();
  PlotLayer* layer = Layer();
  if (first < 0 || !layer || LayerLocked())
    return false;
  CPlotDoc* doc = Document();
  int deleted = 0;
  {
    // The scopes unwind in reverse: the undo step closes first, then the handles scope, then the
    // current document scope. The undo step is told whether anything was really deleted.
    CurrentDocScope scope(doc, nullptr);
    CHideHandles hide;
    CUndoScope undo(kDeletionUndo);
    deleted = DeleteSelectedObjects(layer);
    undo.End(deleted > 0);
  }
  if (doc && deleted > 0) {
    doc->SetModifiedFlag(TRUE);
    doc->InvalidateViews(nullptr);
  }
  FillRows();
  if (m_pane)
    m_pane->SetTitle(false);
  // Keeps the selection near the deleted place. With 6 rows and rows 4 and 5 deleted, 4 remain and
  // min(4, 3) clicks row 3. An emptied grid has no row to click, so the list is told of the
  // selection change directly.
  if (GetRowCount() > 0)
    OnRowClickWith(std::min(first, GetRowCount() - 1), false, false);
  else if (CDisplayList* list = GetDisplayList())
    list->NotifySelectionChanged();
  return deleted > 0;
}

bool CObjectListCtrl::PreprocessKey(UINT vk)
{
  // Returns true for Delete even when nothing was deleted, for example on a locked layer.
  if (vk == VK_DELETE) {
    DeleteSelectedRows();
    return true;
  }
  return false;
}

namespace {

// The menu's commands the pane runs itself; the others (Sort Objects, the
// layer moves, the property report) are the map's, through the main frame.
bool IsPaneCommand(UINT id)
{
  // These ids must match the cases of RunCommand and IsCommandEnabled. An id missing here would
  // have its menu state asked of the main frame instead of the pane.
  switch (id) {
    case ID_OBJECTS_SHOW: case ID_OBJECTS_HIDE: case ID_OBJECTS_TOGGLE: case ID_OBJECTS_DELETE:
    case ID_OBJECTS_SELECT_HIDDEN: case 1070: case 1071: case 1072: case 1073:
      return true;
    default:
      return false;
  }
}

CWnd* MainWindow() { return dynamic_cast<CMainFrame*>(GetFrameServices()); }

bool FrameCommandEnabled(UINT id)
{
  CWnd* frame = MainWindow();
  if (!frame)
    return false;
  CCmdUI state;
  state.m_nID = id;
  // TRUE asks that a command without a handler be treated as disabled, so the menu greys what the
  // frame cannot run.
  state.DoUpdate(frame, TRUE);
  return state.m_bEnabled != FALSE;
}

}  // namespace

void CObjectListCtrl::OnContextMenuAt(POINT screen)
{
  CObjectManagerBar* bar = CObjectManagerBar::GetInstance();
  // The menu opens only for the list of the registered pane, since its commands are sent to that
  // pane.
  if (bar && &bar->List() == this)
    ShowPaneContextMenu(124, screen, bar, [bar](unsigned id) {
      return IsPaneCommand(id) ? bar->IsCommandEnabled(id) : FrameCommandEnabled(id);
    });
}

// ---------------------------------------------------------------------------
// The pane

CObjectManagerBar::CObjectManagerBar() : m_title("Object Manager") {}

CObjectManagerBar::~CObjectManagerBar()
{
  // Another pane may have registered itself since, and its pointer must be left alone.
  if (g_instance == this)
    g_instance = nullptr;
}

CObjectManagerBar* CObjectManagerBar::GetInstance() { return g_instance; }

bool CObjectManagerBar::CreateIn(CWnd* bar)
{
  CRect rect(0, 0, 300, 200);
  if (!CreatePane(bar, kPaneId, &rect))
    return false;
  // Leaves a 2 pixel margin on each side, 296 by 196 within the starting 300 by 200. Layout keeps
  // the same margin on resizing.
  if (!m_list.CreateGrid(this, kListId, CRect(2, 2, rect.Width() - 2, rect.Height() - 2)))
    return false;
  m_list.SetupColumns();
  m_list.SetOwnerPane(this);
  // Set only once both windows exist, so GetInstance does not hand out a pane whose creation
  // failed.
  g_instance = this;
  // Four times a second; WindowProc passes this timer to FollowListChanges.
  SetTimer(kFollowTimer, 250);
  CRect client;
  GetClientRect(&client);
  Layout(client.Width(), client.Height());
  ObjectManagerUpdateLock::SetRefreshHook([] {
    if (CFrameServices* frame = GetFrameServices())
      frame->RefreshPanes(true, 0);
  });
  // The analysis commands ask the pane to follow their selection changes.
  SetObjectManagerRefresh([](CDocument* doc, CDisplayList* list) {
    if (CObjectManagerBar* pane = GetInstance()) pane->RefreshIfShowing(dynamic_cast<CPlotDoc*>(doc), list);
  });
  return true;
}

void CObjectManagerBar::Layout(int cx, int cy)
{
  // The grid may not exist yet when a size arrives, and a pane narrower than 4 pixels must not
  // give a negative width.
  if (m_list.GetSafeHwnd())
    m_list.MoveWindow(2, 2, std::max(0, cx - 4), std::max(0, cy - 4));
}

bool CObjectManagerBar::UpdatesEnabled() const { return !ObjectManagerUpdateLock::IsHeld(); }

bool CObjectManagerBar::IsShown() const
{
  auto* dock = dynamic_cast<CBCGPDockingControlBar*>(m_bar);
  // A parent that is not a docking bar has no visibility to ask about, so an existing window then
  // counts as shown.
  return m_hWnd && (!dock || dock->IsVisible());
}

// Also serves to empty the pane: a null document or one without an active layer gives a null list
// and no rows. The title is set last because it counts the rows.
void CObjectManagerBar::AttachDocument(CPlotDoc* doc)
{
  CWaitCursor wait;
  if (m_doc) {
    m_list.DeleteAllRows();
    m_list.SetObjectList(nullptr, nullptr);
  }
  m_doc = doc;
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  m_list.SetObjectList(layer ? layer->GetDisplayList() : nullptr, layer);
  m_list.FillRows();
  // Counts ID labels too, unlike the rows: 10 objects with 2 labels give 10 here and 8 rows.
  // FollowListChanges compares with the same GetCount.
  m_filledCount = m_list.GetDisplayList() ? static_cast<size_t>(m_list.GetDisplayList()->GetCount()) : 0;
  SetTitle(false);
}

namespace {
// Whether the document is still open (the pane may outlive a map closed
// while it was hidden).
bool IsOpenMapDocument(CPlotDoc* doc)
{
  const std::vector<CUndoDocument*>& open = CUndoDocument::OpenDocuments();
  return std::find(open.begin(), open.end(), static_cast<CUndoDocument*>(doc)) != open.end();
}
}  // namespace

bool CObjectManagerBar::FollowListChanges()
{
  // The open-document test must come before m_doc is used below, as the pointer may belong to a
  // document already closed.
  if (!m_doc || !UpdatesEnabled() || !IsShown() || !IsOpenMapDocument(m_doc))
    return false;
  PlotLayer* layer = m_doc->GetActiveLayer();
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  // Only a different list or a different count triggers a rebuild. A change of order alone keeps
  // both equal, which is why RunCommand reattaches after the move commands.
  if (list == m_list.GetDisplayList() && (!list || static_cast<size_t>(list->GetCount()) == m_filledCount))
    return false;
  AttachDocument(m_doc);
  return true;
}

LRESULT CObjectManagerBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_TIMER && wParam == kFollowTimer) {
    FollowListChanges();
    return 0;
  }
  return CPaneWindow::WindowProc(message, wParam, lParam);
}

void CObjectManagerBar::DetachDocument(CPlotDoc* doc)
{
  // Closing some other document leaves the pane as it is.
  if (!doc || doc != m_doc)
    return;
  CWaitCursor wait;
  m_list.DeleteAllRows();
  m_doc = nullptr;
  m_list.SetObjectList(nullptr, nullptr);
  SetTitle(true);
}

void CObjectManagerBar::OnDocumentActivated(CPlotDoc* doc)
{
  if (UpdatesEnabled() && IsShown())
    AttachDocument(doc);
}

void CObjectManagerBar::OnDocumentClosed(CPlotDoc* doc)
{
  if (UpdatesEnabled() && IsShown())
    DetachDocument(doc);
}

void CObjectManagerBar::Reattach(CPlotDoc* doc)
{
  // Detaching does nothing if another document is attached; the activation then switches the pane
  // over anyway.
  OnDocumentClosed(doc);
  OnDocumentActivated(doc);
}

void CObjectManagerBar::SetTitle(bool plain)
{
  if (plain || m_list.GetRowCount() == 0) {
    m_title = "Object Manager";
  } else {
    char text[128];
    std::snprintf(text, sizeof text, "Object Manager - Total objects: %d", m_list.GetRowCount());
    m_title = text;
  }
  SetPaneTitle(m_title);
}

void CObjectManagerBar::RefreshIfShowing(CPlotDoc* doc, CDisplayList* list)
{
  // Both document and list must be the ones shown, because the sync matches by position and would
  // put another list's flags on these rows.
  if (UpdatesEnabled() && IsShown() && doc == m_doc && list == m_list.GetDisplayList())
    m_list.SyncObjectListSelection();
}

void CObjectManagerBar::RepaintIfShowing(CPlotDoc* doc)
{
  if (UpdatesEnabled() && IsShown() && doc == m_doc && m_list.GetSafeHwnd()) {
    // objects made or taken away since the rows were made (a legend unlinked
    // into its parts, say): the rows are made again before they are painted
    FollowListChanges();
    m_list.Invalidate(TRUE);
    // Paints at once instead of waiting for the next paint message.
    m_list.UpdateWindow();
  }
}

void CObjectManagerBar::EnsureObjectVisible(CDocument* doc, void* object)
{
  auto* o = static_cast<DisplayObject*>(object);
  // The pointer arrives untyped and is cast without a check, so callers must pass a DisplayObject
  // or null.
  if (!o || o->IsIDLabel() || !IsShown() || doc != m_doc || !m_doc)
    return;
  PlotLayer* layer = m_doc->GetActiveLayer();
  if (!layer || m_list.GetDisplayList() != layer->GetDisplayList())
    return;
  m_list.EnsureRowVisible(m_list.RowOfObject(o));
}

void CObjectManagerBar::ObjectVisibilityChanged(void* object)
{
  auto* o = static_cast<DisplayObject*>(object);
  // An object belonging to another list has no row here and is ignored.
  if (!o || o->IsIDLabel() || !m_doc || !UpdatesEnabled() || !IsShown() || o->m_pList != m_list.GetDisplayList())
    return;
  m_list.RedrawObjectRow(o);
}

void CObjectManagerBar::RepaintObjectList(const void* list)
{
  if (list && list == m_list.GetDisplayList())
    RepaintIfShowing(m_doc);
}

void CObjectManagerBar::AttachDocument(CDocument* doc)
{
  // A document of another type casts to null and empties the pane. Unlike OnDocumentActivated,
  // this overload fills the rows even while the pane is hidden.
  if (UpdatesEnabled())
    AttachDocument(dynamic_cast<CPlotDoc*>(doc));
}

void CObjectManagerBar::Clear()
{
  if (m_doc)
    DetachDocument(m_doc);
}

void CObjectManagerBar::Refresh(bool whole)
{
  if (!UpdatesEnabled())
    return;
  if (whole) {
    AttachDocument(m_doc);
    return;
  }
  // The active layer may have changed under the pane: then the rows are
  // made again, otherwise only their selection follows the objects.
  PlotLayer* layer = m_doc ? m_doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  // Here the count leaves labels out, so it can be compared directly with the number of rows.
  if (list != m_list.GetDisplayList() || (list && list->CountObjects(true) != m_list.GetRowCount()))
    AttachDocument(m_doc);
  else
    m_list.SyncObjectListSelection();
}

bool CObjectManagerBar::IsCommandEnabled(UINT id) const
{
  PlotLayer* layer = m_doc ? m_doc->GetActiveLayer() : nullptr;
  const bool locked = !layer || layer->IsLocked();
  // wantHidden is 1 for a hidden object, 0 for a visible one and -1 for either. Show thus needs a
  // hidden object among the selected rows, and Hide a visible one.
  auto anySelected = [this](int wantHidden) {
    for (int r = 0; r < m_list.GetRowCount(); ++r)
      if (m_list.IsRowSelected(r) && (wantHidden < 0 || int(m_list.GetRowObject(r)->IsHidden()) == wantHidden))
        return true;
    return false;
  };
  switch (id) {
    case ID_OBJECTS_SHOW:
      return !locked && anySelected(1);
    case ID_OBJECTS_HIDE:
      return !locked && anySelected(0);
    case ID_OBJECTS_TOGGLE:
      return !locked && anySelected(-1);
    case ID_OBJECTS_DELETE:
      return !locked && anySelected(-1);
    // Does not depend on the layer lock, since it changes only the selection.
    case ID_OBJECTS_SELECT_HIDDEN:
      for (int r = 0; r < m_list.GetRowCount(); ++r)
        if (m_list.GetRowObject(r)->IsHidden())
          return true;
      return false;
    case 1070: case 1071: case 1072: case 1073:
      return !locked && anySelected(-1);
    default:
      return false;
  }
}

int CObjectManagerBar::SelectHiddenObjects()
{
  CDisplayList* list = m_list.GetDisplayList();
  if (!list || !m_doc)
    return 0;
  CurrentDocScope scope(m_doc, nullptr);
  CHideHandles hide;
  CWaitCursor wait;
  int count = 0;
  DisplayObject* single = nullptr;
  for (int r = 0; r < m_list.GetRowCount(); ++r) {
    DisplayObject* o = m_list.GetRowObject(r);
    if (!o->IsHidden())
      continue;
    o->Select(0, false, false);
    // Holds the last hidden object found, so it is meaningful as the single one only when count is
    // 1. Objects that were already selected are counted as well.
    single = o;
    ++count;
  }
  // Done after the loop and before the panes and the status bar are brought up to date with the
  // new selection.
  list->MarkSelectionStale();
  if (count > 0) {
    RefreshIfShowing(m_doc, list);
    if (CMainFrame* frame = dynamic_cast<CMainFrame*>(GetFrameServices())) {
      if (count == 1) {  // the one object this command selected
        frame->PaneContents(PaneData).ShowSelectedObject(m_doc, single);
        frame->PaneContents(PaneCoord).ShowSelectedObject(m_doc, single);
      } else {
        frame->PaneContents(PaneData).Clear();
        frame->PaneContents(PaneCoord).Clear();
      }
      frame->PaneContents(PanePI).AttachDocument(m_doc);
      frame->PaneContents(PanePI).Refresh(false);
    }
  }
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowSelectionCount();
  return count;
}

// True means the id belongs to the pane, not that anything changed. OnCommand relies on this to
// stop passing the command on.
bool CObjectManagerBar::RunCommand(UINT id)
{
  switch (id) {
    case ID_OBJECTS_SHOW:
      m_list.SetSelectedVisibility(true);
      return true;
    case ID_OBJECTS_HIDE:
      m_list.SetSelectedVisibility(false);
      return true;
    case ID_OBJECTS_TOGGLE:
      // If a tool is active and can be cancelled, the command ends there and no visibility is
      // toggled.
      if (m_doc && m_doc->GetCurrentTool() && m_doc->CancelTool())
        return true;
      m_list.ToggleSelectedVisibility();
      return true;
    case ID_OBJECTS_SELECT_HIDDEN:
      SelectHiddenObjects();
      return true;
    case ID_OBJECTS_DELETE:
      m_list.DeleteSelectedRows();
      return true;
    case 1070: case 1071: case 1072: case 1073: {
      CurrentDocScope scope(m_doc, nullptr);
      if (id == 1070)
        OnMoveToFront(m_doc);
      else if (id == 1071)
        OnMoveToBack(m_doc);
      else if (id == 1072)
        OnMoveForward(m_doc);
      else
        OnMoveBackward(m_doc);
      // The move keeps the object count, so the timer would not notice it; the rows are remade
      // here to show the new order.
      AttachDocument(m_doc);
      return true;
    }
    default:
      return false;
  }
}

BOOL CObjectManagerBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (RunCommand(LOWORD(wParam)))
    return TRUE;
  // lParam is zero for menu commands and holds the window handle for control notifications, which
  // must not be forwarded. The enabled test is also false without a main window, so the pointer
  // used below is not null.
  if (lParam == 0 && !IsPaneCommand(LOWORD(wParam)) && FrameCommandEnabled(LOWORD(wParam))) {
    MainWindow()->SendMessage(WM_COMMAND, MAKEWPARAM(LOWORD(wParam), 0), 0);
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CObjectManagerBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  if (!m_list.GetDisplayList())
    return TRUE;  // swallowed without a list
  return CWnd::OnNotify(wParam, lParam, pResult);
}
