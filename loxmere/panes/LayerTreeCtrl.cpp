/*
 * Shows a layer list as rows, a layer row followed by its detail rows when expanded, and edits the
 * list through mouse and keys. WindowProc sends input to the handlers, which use HitTest and
 * LayoutRow to find the part under the pointer, change the list inside an undo step and call
 * InvalidateOnce. That call also tells the owner to refresh its buttons. Scroll position, focus
 * item, rename editor and drag state are shared by the handlers, so a change in the number of rows
 * must be followed by UpdateMetrics(2). The rows run from the front layer down to the back one.
 */
#include "panes/LayerTreeCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "afx/Input.h"
#include "app/MainFrame.h"
#include "linkcommands/InplaceToolTip.h"
#include "shell/FrameServices.h"
#include "app/ProgramStartup.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/ProgramContext.h"
#include "document/InsetList.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "docking/Docking.h"
#include "inspector/PropertyInspectorPane.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "panes/PaneSupport.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

// Apart from the active layer id, these values are repeated in LayerManagerBar.cpp and have to
// stay equal to the ones there.
constexpr int kVisibilityUndo = 7353;
constexpr int kLockUndo = 7369;
constexpr int kOrderUndo = 7352;
constexpr int kDeleteLayerUndo = 7362;
constexpr int kActiveLayerUndo = 7363;
constexpr int kGraticuleUndo = 7338;

// The file name part and the folder part of a path (either separator).
void SplitPath(const char* path, CString& name, CString& folder)
{
  // Cuts at the last separator: "C:\data/x.xls" gives the name "x.xls" and the folder "C:\data". A
  // null path gives two empty strings, and a bare file name gives an empty folder.
  std::string p = path ? path : "";
  size_t cut = p.find_last_of("/\\");
  if (cut == std::string::npos) {
    name = p.c_str();
    folder = "";
  } else {
    name = p.substr(cut + 1).c_str();
    folder = p.substr(0, cut).c_str();
  }
}

// The format may use at most three %s. Arguments it does not use are ignored, so the null defaults
// are harmless there. Text beyond 1199 characters is cut.
CString Format(const char* format, const char* a, const char* b = nullptr, const char* c = nullptr)
{
  char buffer[1200];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return CString(buffer);
}

// Accepts one pixel more on the left and right, so neighbouring columns overlap: x = 42 fits both
// the graticule column (31 to 41) and the visibility column (43 to 55). HitTest settles this by
// its order of tests.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left - 1 && p.x <= r.right + 1 && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// The detail number picks the text: 0 is the layer row itself, 1 the map type, 2 the object count,
// 3 the data file, and 4 upward the boundary files. Layout, tool tip and painting all take their
// text from here, so measured and drawn widths agree.
CString GetLayerTreeRowText(const LayerTreeItem& item)
{
  PlotLayer* layer = item.layer;
  if (!layer)
    return CString();
  char buffer[1200];
  switch (item.detail) {
    case 0:
      return layer->GetName();
    case 1:
      return CString(layer->GetMapTypeName());
    case 2: {
      int count = 0;
      // GetNextObject moves pos forward, which is why the loop has no step of its own; it must be
      // called exactly once per round. ID labels are left out of the count.
      if (CDisplayList* list = layer->GetDisplayList())
        for (POSITION pos = list->GetHeadPosition(); pos;)
          if (!list->GetNextObject(pos)->IsIDLabel())
            ++count;
      std::snprintf(buffer, sizeof buffer, "%d objects", count);
      return CString(buffer);
    }
    case 3: {
      // Both a linked worksheet and a stored path are needed; with either one absent the row says
      // None.
      if (!layer->GetLinkedWorksheet() || !layer->m_dataPath[0])
        return CString("Data file: None");
      CString name, folder;
      SplitPath(layer->m_dataPath, name, folder);
      const bool sheet = layer->m_sheetName[0] != 0;
      if (folder.IsEmpty())
        return sheet ? Format("Data file: %s!%s", name, layer->m_sheetName) : Format("Data file: %s", name);
      return sheet ? Format("Data file: %s!%s (from %s)", name, layer->m_sheetName, folder)
                   : Format("Data file: %s (from %s)", name, folder);
    }
    default: {
      const int n = static_cast<int>(layer->m_boundaryFiles.GetSize());
      // With three files, detail 5 gives index 1 and the text "Boundary file 2". A lone file gets
      // no number. An index past the end, as from an item kept after files were removed, reads as
      // None.
      const int index = item.detail - 4;
      if (n == 0 || index >= n)
        return CString("Boundary file: None");
      CString name, folder;
      SplitPath(layer->m_boundaryFiles[index], name, folder);
      if (n == 1)
        return Format("Boundary file: %s (from %s)", name, folder);
      std::snprintf(buffer, sizeof buffer, "Boundary file %d: %s (from %s)", item.detail - 3, name.GetString(),
                    folder.GetString());
      return CString(buffer);
    }
  }
}

// WindowProc below sees these messages first. Only those it does not finish itself, such as
// WM_SIZE or a key it has no use for, go on to CWnd::WindowProc.
BEGIN_MESSAGE_MAP(CLayerTreeCtrl, CWnd)
ON_MESSAGE(WM_PAINT, OnTakenMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnTakenMessage)
ON_MESSAGE(WM_LBUTTONUP, OnTakenMessage)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnTakenMessage)
ON_MESSAGE(WM_RBUTTONDOWN, OnTakenMessage)
ON_MESSAGE(WM_RBUTTONUP, OnTakenMessage)
ON_MESSAGE(WM_MOUSEMOVE, OnTakenMessage)
ON_MESSAGE(WM_MOUSEWHEEL, OnTakenMessage)
ON_MESSAGE(WM_KEYDOWN, OnTakenMessage)
ON_MESSAGE(WM_TIMER, OnTakenMessage)
ON_MESSAGE(WM_SIZE, OnTakenMessage)
ON_MESSAGE(WM_SETFOCUS, OnTakenMessage)
ON_MESSAGE(WM_GETDLGCODE, OnTakenMessage)
ON_MESSAGE(WM_CAPTURECHANGED, OnTakenMessage)
ON_MESSAGE(WM_CONTEXTMENU, OnTakenMessage)
END_MESSAGE_MAP()

namespace {
constexpr WPARAM kContextMenuKey = 0x5D;  // the keyboard's menu key
}

CLayerTreeCtrl::CLayerTreeCtrl() = default;

CLayerTreeCtrl::~CLayerTreeCtrl()
{
  delete m_editor;
  m_editor = nullptr;
  DestroyRowTextTip(m_tip);
}

void CLayerTreeCtrl::UpdateToolTip(POINT point)
{
  // The tip's rectangle is in screen coordinates, so the point is converted first. Leaving early
  // keeps the tip up while the pointer rests on it instead of judging the row underneath.
  if (m_tip && m_tip->GetSafeHwnd() && m_tip->IsWindowVisible()) {
    POINT screen = point;
    ClientToScreen(&screen);
    const RECT& shown = m_tip->m_shown;
    if (screen.x >= shown.left && screen.x < shown.right && screen.y >= shown.top && screen.y < shown.bottom)
      return;  // over the tip itself
  }
  LayerTreeItem item;
  const int row = point.y / std::max(1, m_rowHeight) + m_firstRow;
  // Tips are for the data file and boundary file rows, detail 3 and up, whose paths can be longer
  // than the pane is wide.
  if (point.y < 0 || !GetRowItem(row, &item) || item.detail < 3) {
    HideToolTip();
    return;
  }
  const RowLayout l = LayoutRow(item);
  const int top = (row - m_firstRow) * m_rowHeight;
  UpdateRowTextTip(this, m_tip, point, l.textLeft, l.textRight, top, top + m_rowHeight,
                   GetLayerTreeRowText(item).c_str());
}

void CLayerTreeCtrl::HideToolTip() { HideRowTextTip(m_tip); }

void CLayerTreeCtrl::ShowKeyboardContextMenu()
{
  // This corner position serves when the focus has no row. Otherwise the menu opens at the middle
  // of the focus row: with rows 17 high, row 3 and first row 1, y is 2 * 17 + 8 = 42.
  POINT screen{10, 10};
  const int row = m_focus.layer ? RowOfItem(m_focus) : -1;
  if (row >= 0) {
    RECT client{};
    GetClientRect(&client);
    screen = POINT{(client.left + client.right) / 2, (row - m_firstRow) * m_rowHeight + m_rowHeight / 2};
    ClientToScreen(&screen);
  }
  CFrameServices* frame = GetFrameServices();
  CPlotDoc* doc = Document();
  if (!frame || !doc)
    return;
  CurrentDocScope scope(doc, nullptr);
  frame->ShowMapContextMenu(this, screen);
}

BOOL CLayerTreeCtrl::CreateTree(CWnd* parent, UINT id, const RECT& rect)
{
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP;
  // Without a parent a child window cannot exist, so the tree becomes a top-level window of its
  // own.
  if (!parent)
    style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  if (!CreateEx(WS_EX_CLIENTEDGE, "VK_LayerTreeCtl", "", style, rect, parent, id))
    return FALSE;
  EnableWindowPainting(m_hWnd);
  // Both metric groups are computed once the window exists, since the font is measured on its
  // device context and the page size comes from its client area.
  UpdateMetrics(3);
  return TRUE;
}

CPlotDoc* CLayerTreeCtrl::Document() const { return m_list ? m_list->GetDocument() : nullptr; }
bool CLayerTreeCtrl::ShiftDown() const { return GetKeyState(VK_SHIFT) < 0; }
bool CLayerTreeCtrl::ControlDown() const { return GetKeyState(VK_CONTROL) < 0; }

int CLayerTreeCtrl::GetRowCount() const { return m_list ? m_list->CountManagerRows() : 0; }

bool CLayerTreeCtrl::GetRowItem(int row, LayerTreeItem* item) const
{
  // On failure the caller's item is left as it was; the WM_SETFOCUS case relies on this when the
  // list has no rows.
  if (!m_list || row < 0 || row >= GetRowCount())
    return false;
  CLayerList::ManagerRow r{};
  if (!m_list->GetManagerRowItems(row, 1, &r))
    return false;
  item->layer = r.layer;
  item->detail = r.detail;
  return true;
}

int CLayerTreeCtrl::RowOfItem(const LayerTreeItem& item) const
{
  const int n = GetRowCount();
  if (!item.layer || n == 0)
    return -1;
  // Row numbers shift whenever a layer is expanded, moved or removed, so they are not stored with
  // an item but searched for in the full list of rows. An item inside a collapsed layer has no row
  // and gives -1.
  std::vector<CLayerList::ManagerRow> rows(n);
  if (!m_list->GetManagerRowItems(0, n, rows.data()))
    return -1;
  for (int i = 0; i < n; ++i)
    if (rows[i].layer == item.layer && rows[i].detail == item.detail)
      return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Notifications

void CLayerTreeCtrl::SetLayerList(CLayerList* list)
{
  // Binding the same list again keeps scroll position, focus and an open editor.
  if (list == m_list)
    return;
  // The editor is closed while the old list is still set, since closing it runs the change
  // handler, which reads that list.
  EndRename(false);
  m_list = list;
  // The drag flag must be off before ReleaseCapture below: the release sends WM_CAPTURECHANGED at
  // once, and its handler would otherwise run DropLayers on the new list.
  m_buttonHeld = m_dragging = m_selectOnUp = false;
  m_focus = LayerTreeItem();
  m_dropTarget = LayerTreeItem();
  m_firstRow = 0;
  if (m_hWnd) {
    if (GetCapture() == this)
      ReleaseCapture();
    UpdateMetrics(2);
    InvalidateOnce();
  }
}

void CLayerTreeCtrl::OnLayerInserted(PlotLayer* layer)
{
  EndRename(false);
  if (m_list && layer && layer->GetOwnerList() == m_list) {
    UpdateMetrics(2);
    InvalidateOnce();
  }
}

void CLayerTreeCtrl::OnLayerRemoved(PlotLayer* layer, bool endRename)
{
  if (endRename)
    EndRename(false);
  // The pointer is compared but not followed, so the layer may already be gone. Focus and drop
  // target are dropped because later calls would follow them. A null layer leaves a real focus
  // alone and just refreshes the rows.
  if (m_focus.layer == layer)
    m_focus = LayerTreeItem();
  if (m_dropTarget.layer == layer)
    m_dropTarget = LayerTreeItem();
  UpdateMetrics(2);
  InvalidateOnce();
}

void CLayerTreeCtrl::OnLayerRenamed(PlotLayer* layer)
{
  EndRename(false);
  if (m_list && layer && layer->GetOwnerList() == m_list)
    InvalidateOnce();
}

void CLayerTreeCtrl::RefreshLayer(PlotLayer* layer)
{
  if (!layer)
    return;
  // The stored extent is marked stale before the bounds are computed, and GetExtent is read
  // afterwards, so the views redraw the area of the new state.
  if (CDisplayList* list = layer->GetDisplayList())
    list->MarkExtentStale();
  layer->ComputeBounds(true, true, true, true);
  if (CPlotDoc* doc = layer->GetDocument()) {
    RECT extent = layer->GetExtent();
    doc->InvalidateViews(&extent);
  }
  InvalidateOnce();
}

void CLayerTreeCtrl::InvalidateOnce()
{
  // The handler is told even when there is no window, so button states follow the list in that
  // case too. It must not lead back to this method.
  if (m_onChange)
    m_onChange();
  if (!m_hWnd)
    return;
  m_repaintPending = true;
  // No background erase is asked for, because Paint fills the clip area itself; erasing as well
  // would flicker.
  Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// Metrics and layout

int CLayerTreeCtrl::MeasureText(const char* text, bool bold) const
{
  // Without a window there is no font to measure, so each byte counts as at least 6 pixels: "abc"
  // is 18 wide while m_charWidth is 6 or less.
  if (!m_hWnd)
    return static_cast<int>(std::strlen(text ? text : "")) * std::max(m_charWidth, 6);
  return MeasureTreeText(this, text, bold);
}

// Bit 1 measures the font and sets the row height, bit 2 recomputes the page size and pulls the
// scroll position back into range. After a change of rows or size bit 2 is enough.
void CLayerTreeCtrl::UpdateMetrics(int flags)
{
  if (flags & 1) {
    int average = 6, height = 13;
    if (HDC hdc = m_hWnd ? ::GetDC(m_hWnd) : nullptr) {
      {
        // The inner block ends the drawing object before its device context is released below.
        CHdcGDC dc(hdc);
        MeasureTreeFont(dc, &average, &height);
      }
      ::ReleaseDC(m_hWnd, hdc);
    }
    m_charWidth = average;
    m_textHeight = height;
    // The row height is at least 16. A text height of 13 gives 16, one of 15 gives 18.
    m_rowHeight = std::max({m_textHeight + 3, 9, 14, 14, 10, 16});
  }
  if (flags & 2) {
    RECT client{};
    if (m_hWnd)
      GetClientRect(&client);
    m_rowsPerPage = std::max(1, (client.bottom - client.top) / std::max(1, m_rowHeight));
    const int rows = GetRowCount();
    // Closes the gap below the last row after rows went away. With 10 rows, a page of 6 and first
    // row 7, three rows would show, so the first row becomes 4. If all rows fit, it becomes 0.
    if (m_firstRow > 0 && rows - m_firstRow < m_rowsPerPage)
      m_firstRow = std::max(0, rows - m_rowsPerPage);
    if (m_firstRow >= rows)
      m_firstRow = std::max(0, rows - 1);
  }
}

CLayerTreeCtrl::RowLayout CLayerTreeCtrl::LayoutRow(const LayerTreeItem& item) const
{
  RowLayout l;
  const int row = RowOfItem(item);
  const int top = (row - m_firstRow) * m_rowHeight;
  const int bottom = top + m_rowHeight;
  if (item.detail == 0) {
    l.lineX = m_lineX;
    l.expand = RECT{m_lineX - 4, top, m_lineX + 5, bottom};
    // Paint draws the icons with fixed numbers of its own that match these columns. Move a column
    // here and there together, or clicks will miss the icons.
    l.graticule = RECT{31, top, 41, bottom};
    l.visibility = RECT{43, top, 55, bottom};
    l.lock = RECT{57, top, 68, bottom};
    l.mapType = RECT{70, top, 86, bottom};
    l.textLeft = 86 + m_charWidth;
    // The active layer's name is painted bold and therefore wider, so it has to be measured bold.
    // With a character width of 6 the text starts at 92, and a 50 pixel name ends at 142.
    const bool bold = m_list && item.layer == m_list->GetActiveLayer();
    l.textRight = l.textLeft + MeasureText(GetLayerTreeRowText(item), bold);
  } else {
    l.lineX = m_lineX + m_indent;
    l.textLeft = l.lineX + 16;
    l.textRight = l.textLeft + MeasureText(GetLayerTreeRowText(item), false);
  }
  return l;
}

// Item and row are filled in as soon as the point lies on a row, even if the result is PartNone.
// Below the last row or outside the client area they stay unset, so a caller must check the part
// before using the item.
int CLayerTreeCtrl::HitTest(POINT point, LayerTreeItem* item, int* row) const
{
  RECT client{};
  if (m_hWnd)
    GetClientRect(&client);
  if (point.x < client.left || point.y < client.top || point.x >= client.right || point.y >= client.bottom)
    return PartNone;
  const int r = point.y / m_rowHeight + m_firstRow;
  LayerTreeItem it;
  if (!GetRowItem(r, &it))
    return PartNone;
  if (item)
    *item = it;
  if (row)
    *row = r;
  const RowLayout l = LayoutRow(it);
  const int top = (r - m_firstRow) * m_rowHeight;
  auto span = [&](int a, int b) { return Inside(RECT{a, top, b, top + m_rowHeight}, point); };
  if (it.detail > 0)
    return span(l.textLeft, l.textRight) ? PartDetail : PartNone;
  // The order matters where two widened columns overlap: at x = 42 the graticule column wins over
  // the visibility column.
  if (span(l.expand.left, l.expand.right))
    return PartExpand;
  if (span(l.graticule.left, l.graticule.right))
    return PartGraticule;
  if (span(l.visibility.left, l.visibility.right))
    return PartVisibility;
  if (span(l.lock.left, l.lock.right))
    return PartLock;
  if (span(l.mapType.left, l.mapType.right))
    return PartMapType;
  if (span(l.textLeft, l.textRight))
    return PartName;
  return PartNone;
}

// ---------------------------------------------------------------------------
// Acting

bool CLayerTreeCtrl::CanAct()
{
  // Pending inspector edits are committed before the tree changes anything. If CancelTool then
  // reports true, the click or command has been spent on ending the tool and the caller must do
  // nothing more.
  if (IsMapViewActive())
    CommitPropertyInspectorEdits();
  if (CPlotDoc* doc = Document())
    if (doc->CancelTool())
      return false;
  return true;
}

void CLayerTreeCtrl::ActivateFocusLayer()
{
  // Acts only with exactly one marked layer and a focus layer that is not active yet, so Return on
  // the active layer makes no empty undo step.
  if (!m_list || m_list->CountMarkedLayers() != 1 || !m_focus.layer || m_focus.layer == m_list->GetActiveLayer())
    return;
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  {
    // Objects of the old layer are deselected before the switch, as they would no longer belong to
    // the active layer. The block ends the hiding of handles before the undo step opens.
    SelectionHandlesHidden hidden(doc);
    if (PlotLayer* old = m_list->GetActiveLayer())
      if (CDisplayList* objects = old->GetDisplayList())
        objects->DeselectAll(false, false);
  }
  CUndoScope undo(kActiveLayerUndo);
  RecordUndoTerritoryPaneMarker();
  // The slot must be recorded while it still points at the old active layer.
  RecordUndoWordAndRedraw(m_list->ActiveLayerSlot(), static_cast<int>(sizeof(PlotLayer*)));
  m_list->SetActiveLayer(m_focus.layer);
  undo.End(true);
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    bar->ShowSelectionCount();
    bar->ShowActiveLayer();
  }
  if (doc)
    doc->SetModifiedFlag(TRUE);
  UpdatePanesForLayer(doc);
  InvalidateOnce();
}

bool CLayerTreeCtrl::ArmRename(UINT keyFlags, PlotLayer* layer)
{
  // Only a plain click on the layer that already has the focus, with one layer marked, may start a
  // rename. Shift and Ctrl clicks are for marking.
  if (m_editor || !layer || layer != m_focus.layer || (keyFlags & (MK_SHIFT | MK_CONTROL)) || !m_list ||
      m_list->CountMarkedLayers() != 1)
    return false;
  SetCapture();
  // The editor opens after the double-click time, so that a second click can still turn this into
  // an activation; OnDoubleClick stops the timer through EndRename.
  m_renameTimer = SetTimer(kRenameTimer, GetDoubleClickTime());
  return true;
}

void CLayerTreeCtrl::ToggleGraticule(PlotLayer* layer)
{
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  CUndoScope undo(kGraticuleUndo);
  // Recorded before the flag flips, so undo can return to the earlier graticule layer.
  RecordUndoGraticuleMarker();
  layer->SetGraticuleLayer(!layer->IsGraticuleLayer());
  undo.End(true);
  if (doc) {
    doc->SetModifiedFlag(TRUE);
    doc->InvalidateViews(nullptr);
  }
  InvalidateOnce();
}

// Plain selection marks one layer, Ctrl toggles one and keeps the rest, and Shift marks the range
// from the focus layer. The keyboard comes through here as well, so Shift with an arrow key
// extends the range. A given item saves the lookup, but row must still be its row for the
// scrolling.
void CLayerTreeCtrl::SelectRow(int row, const LayerTreeItem* given, bool scrollIntoView)
{
  LayerTreeItem item;
  if (given)
    item = *given;
  else if (!GetRowItem(row, &item))
    ThrowInternalErrorAt(__FILE__, __LINE__);
  const bool shift = ShiftDown(), control = ControlDown();
  // Shift leaves the focus where it is, as the fixed end of the range; otherwise each further
  // Shift click would start from the previous one.
  if (!shift && m_focus != item) {
    m_focus = item;
    InvalidateOnce();
  }
  if (!control)
    m_list->MarkAllLayers(false);
  if (shift)
    m_list->MarkLayerRange(m_focus.layer ? m_focus.layer : item.layer, item.layer);
  else if (control)
    item.layer->SetManagerSelected(!item.layer->IsManagerSelected());
  else
    item.layer->SetManagerSelected(true);
  EndRename(false);
  if (!shift && item.layer->IsManagerSelected())
    m_focus = item;
  InvalidateOnce();
  if (scrollIntoView) {
    // Scrolls just far enough. With a page of 6 and first row 0, row 8 makes row 3 the first, so
    // rows 3 to 8 show.
    if (row < m_firstRow)
      ScrollToRow(row);
    else if (row >= m_firstRow + m_rowsPerPage)
      ScrollToRow(row - m_rowsPerPage + 1);
  }
}

void CLayerTreeCtrl::ScrollToRow(int row)
{
  const int rows = GetRowCount();
  // Clamps to the existing rows, and to 0 for an empty list, so callers such as the wheel may ask
  // for -1.
  row = std::max(0, std::min(row, std::max(0, rows - 1)));
  if (row == m_firstRow)
    return;
  m_firstRow = row;
  InvalidateOnce();
}

bool CLayerTreeCtrl::ComputeDropTarget(int y)
{
  // Cleared first, so each early return leaves no target and DropLayers then changes nothing.
  m_dropTarget = LayerTreeItem();
  const int rows = GetRowCount();
  if (rows == 0)
    return false;
  // The position in rows, with fractions. With rows 16 high and first row 0, y = 33 gives 2.06,
  // close to the boundary between rows 1 and 2. y = 24 gives 1.5, the middle of a row, which is no
  // place to drop.
  const double c = double(y) / m_rowHeight + m_firstRow;
  if (c < -0.25 || c > rows + 0.25)
    return false;
  const double fraction = c - std::floor(c);
  if (fraction > 0.25 && fraction < 0.75)
    return false;
  // Gives the row above the boundary: 2.06 and 1.875 both lead to row 1.
  const int r = static_cast<int>(c - 0.5);  // toward zero: the top boundary gives row 0
  const bool top = c <= 0.25, bottom = c >= rows - 0.25;
  LayerTreeItem a;
  if (top || bottom) {
    if (!GetRowItem(std::min(std::max(r, 0), rows - 1), &a))
      return false;
  } else {
    LayerTreeItem b;
    if (!GetRowItem(r, &a) || !GetRowItem(r + 1, &b))
      return false;
    // A boundary between two rows of one layer lies inside its details, and nothing can be placed
    // there.
    if (a.layer == b.layer)
      return false;
  }
  // The target is the layer above the boundary, and the drop goes below it. Only at the very top
  // is there no such layer; then the first row is the target and the drop goes above it.
  m_dropTarget = LayerTreeItem{a.layer, 0};
  m_dropBefore = top;
  return true;
}

void CLayerTreeCtrl::DropLayers(bool commit)
{
  if (m_scrollTimer) {
    KillTimer(kScrollTimer);
    m_scrollTimer = 0;
  }
  m_dragging = false;
  if (!commit || !m_dropTarget.layer || !m_list) {
    InvalidateOnce();
    return;
  }
  // Rows run opposite to list order. With the list A, B, C the tree shows C, B, A. A drop below B
  // takes A as anchor and lands between A and B; a drop above C takes C itself and lands in front
  // of it. Below A the anchor is null, the back.
  PlotLayer* anchor = m_dropBefore ? m_dropTarget.layer : m_list->PreviousLayer(m_dropTarget.layer);
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  const LayerTreeItem focus = m_focus;
  CUndoScope undo(kOrderUndo);
  const int moved = m_list->MoveLayersAfter(m_list, anchor, true);
  if (moved > 0 && doc) {
    // The insets' old references are recorded before they are synced, and inside the same step, so
    // one undo brings back layers and insets together.
    RecordUndoInsets(&doc->m_insets);
    doc->m_insets.SyncLayers(m_list);
  }
  undo.End(moved > 0);
  if (doc) {
    doc->InvalidateViews(nullptr);
    if (moved > 0)
      doc->SetModifiedFlag(TRUE);
  }
  // The focus stays on the layer it was on, even though that layer may now have another row.
  m_focus = focus;
  m_dropTarget = LayerTreeItem();
  UpdateMetrics(2);
  InvalidateOnce();
}

void CLayerTreeCtrl::StartDrag()
{
  // The press that began this drag may have armed a rename; its timer has to go, or an editor
  // would open in mid-drag. The capture is kept, because m_buttonHeld is still set.
  EndRename(false);
  m_dragging = true;
  m_scrollTicks = 0;
  m_scrollTimer = SetTimer(kScrollTimer, 50);
}

// ---------------------------------------------------------------------------
// Keys

bool CLayerTreeCtrl::HandleKey(UINT vk)
{
  if (!m_list)
    return false;
  CPlotDoc* doc = Document();
  // A running tool takes the key for itself, whichever key it is.
  if (doc && doc->CancelTool())
    return true;
  switch (vk) {
    case VK_RETURN:
      if (m_editor)
        EndRename(true);
      else
        ActivateFocusLayer();
      return true;
    case VK_ESCAPE:
      if (m_dragging) {
        // Releasing the capture already cancels the drag through WM_CAPTURECHANGED. The DropLayers
        // call below then finds nothing to undo, and it does the work if the capture was not held
        // here.
        if (GetCapture() == this)
          ReleaseCapture();
        m_buttonHeld = false;
        DropLayers(false);
      } else {
        EndRename(false);
      }
      return true;
    case VK_SPACE: {
      CurrentDocScope scope(doc, nullptr);
      CUndoScope undo(kVisibilityUndo);
      const bool changed = m_list->ToggleLayersVisible(true);
      undo.End(changed);
      if (changed && doc)
        doc->SetModifiedFlag(TRUE);
      InvalidateOnce();
      return true;
    }
    case VK_DELETE: {
      // The key counts as handled, but no undo step is opened when there is nothing to delete.
      if (m_list->CountMarkedLayers() == 0)
        return true;
      CurrentDocScope scope(doc, nullptr);
      CUndoScope undo(kDeleteLayerUndo);
      PlotLayer* next = m_list->DeleteMarkedLayers();
      if (next) {
        m_focus = LayerTreeItem{next, 0};
        next->SetManagerSelected(true);
      }
      undo.End(next != nullptr);
      if (next && doc)
        doc->SetModifiedFlag(TRUE);
      UpdateMetrics(2);
      InvalidateOnce();
      return true;
    }
    default:
      break;
  }
  const int rows = GetRowCount();
  if (rows == 0)
    return false;
  // A focus without a row counts as row 0, so the arrow keys work from the top.
  int focusRow = std::max(0, RowOfItem(m_focus));
  int target = -1;
  std::vector<CLayerList::ManagerRow> all(rows);
  m_list->GetManagerRowItems(0, rows, all.data());
  switch (vk) {
    case VK_UP: {
      // the row above whose layer differs: the last row of the group above
      int r = focusRow - 1;
      while (r >= 0 && all[r].layer == all[focusRow].layer)
        --r;
      if (r >= 0) {
        PlotLayer* layer = all[r].layer;
        // Goes on to the first row of that group, the layer's own row. With rows A, A1, A2, B, B1
        // and the focus on B1, the search stops at A2 and this loop ends at A. At the topmost
        // layer there is no target, yet the key is still used up.
        while (r > 0 && all[r - 1].layer == layer)
          --r;
        target = r;
      }
      break;
    }
    case VK_DOWN: {
      int r = focusRow + 1;
      while (r < rows && all[r].layer == all[focusRow].layer)
        ++r;
      if (r < rows)
        target = r;
      break;
    }
    case VK_PRIOR:
      // A page step keeps one row in common: with a page of 6, row 8 goes to row 3, and Page Down
      // from row 3 goes back to row 8. Unlike the arrows, these keys can land on a detail row.
      if (focusRow > 0)
        target = std::max(0, focusRow - m_rowsPerPage + 1);
      break;
    case VK_NEXT:
      target = std::min(rows - 1, focusRow + m_rowsPerPage - 1);
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = rows - 1;
      break;
    default:
      return false;
  }
  if (target >= 0) {
    LayerTreeItem item{all[target].layer, all[target].detail};
    SelectRow(target, &item, true);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Rename

void CLayerTreeCtrl::BeginRename()
{
  // Windows timers repeat, so this one is stopped before anything else.
  if (m_renameTimer) {
    KillTimer(kRenameTimer);
    m_renameTimer = 0;
  }
  // ArmRename took the capture; while the tree held it, the editor would get no mouse input.
  if (GetCapture() == this)
    ReleaseCapture();
  if (!m_focus.layer || m_editor)
    return;
  // Only the layer row carries the name, so the focus moves there from a detail row.
  m_focus.detail = 0;
  const int row = RowOfItem(m_focus);
  if (row < m_firstRow || row >= m_firstRow + m_rowsPerPage)
    ScrollToRow(row);
  // The layout depends on the scroll position and must be taken after the row was scrolled into
  // view.
  const RowLayout l = LayoutRow(m_focus);
  RECT client{};
  GetClientRect(&client);
  const int top = (row - m_firstRow) * m_rowHeight;
  // With text from 92 to 142 and a character width of 6, the box spans 90 to 154, leaving room to
  // type, but it stops at the right edge of the pane.
  RECT r{l.textLeft - 2, top - 1, std::min<int>(client.right, l.textRight + 2 * m_charWidth), top + m_rowHeight};
  m_editor = new CEdit;
  if (!m_editor->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r, this, kEditorId)) {
    delete m_editor;
    m_editor = nullptr;
    return;
  }
  m_editor->SetWindowText(m_focus.layer->GetName());
  m_editor->SetLimitText(255);
  m_editor->SetSel(0, -1);
  m_editor->SetFocus();
  InvalidateOnce();
}

void CLayerTreeCtrl::WidenEditor()
{
  if (!m_editor)
    return;
  CString text;
  m_editor->GetWindowText(text);
  RECT r{};
  m_editor->GetWindowRect(&r);
  ScreenToClient(&r);
  RECT client{};
  GetClientRect(&client);
  // Two spare characters and 4 pixels for the frame: at a character width of 6, a 50 pixel text
  // gives 66 and an empty one 28. The left edge stays in place and the right edge stops at the
  // client area.
  const int width = std::max(MeasureText(text, false), 2 * m_charWidth) + 2 * m_charWidth + 4;
  m_editor->MoveWindow(r.left, r.top, std::min<int>(width, client.right - r.left), r.bottom - r.top);
}

void CLayerTreeCtrl::EndRename(bool commit)
{
  // Destroying the editor takes the focus from it, which sends EN_KILLFOCUS back to OnCommand.
  // This flag stops that second entry from committing text that is being discarded.
  if (m_inEndRename)
    return;
  m_inEndRename = true;
  // An armed rename whose editor has not opened yet is called off here as well.
  if (m_renameTimer) {
    KillTimer(kRenameTimer);
    m_renameTimer = 0;
  }
  // Gives back the capture ArmRename took, unless the button is down and a press or drag still
  // needs it.
  if (m_hWnd && GetCapture() == this && !m_buttonHeld)
    ReleaseCapture();
  if (m_editor) {
    CEdit* editor = m_editor;
    // Cleared before DestroyWindow, so that messages arriving during the teardown find no editor.
    m_editor = nullptr;
    if (commit && m_focus.layer) {
      CString text;
      editor->GetWindowText(text);
      CPlotDoc* doc = Document();
      {
        CurrentDocScope scope(doc, nullptr);
        m_focus.layer->SetName(text);
      }
      if (CMapStatusBar* bar = GetMapStatusBar())
        bar->ShowActiveLayer();
      if (doc)
        doc->SetModifiedFlag(TRUE);
    }
    editor->DestroyWindow();
    delete editor;
    InvalidateOnce();
  }
  m_inEndRename = false;
}

BOOL CLayerTreeCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == kEditorId && m_editor) {
    if (HIWORD(wParam) == EN_CHANGE)
      WidenEditor();
    else if (HIWORD(wParam) == EN_KILLFOCUS)
      EndRename(true);
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------
// Mouse

void CLayerTreeCtrl::OnButtonDown(UINT flags, POINT point)
{
  if (!CanAct())
    return;
  // An open editor loses the focus here, commits its text and closes, after which the press goes
  // on as usual.
  SetFocus();
  if (m_editor)
    return;
  LayerTreeItem item;
  int row = -1;
  const int part = HitTest(point, &item, &row);
  SetCapture();
  m_downX = point.x;
  m_downY = point.y;
  m_buttonHeld = true;
  m_selectOnUp = false;
  // Kept for OnMouseMoveMsg: a drag may start from the map type icon, the name or a detail text,
  // but not from the expand box or the other icons.
  m_downPart = part;
  CPlotDoc* doc = Document();
  switch (part) {
    case PartExpand:
      item.layer->SetManagerExpanded(!item.layer->IsManagerExpanded());
      UpdateMetrics(2);
      InvalidateOnce();
      return;
    case PartVisibility: {
      CurrentDocScope scope(doc, nullptr);
      CUndoScope undo(kVisibilityUndo);
      // Icon clicks change just the layer under the pointer, whatever is marked; the commands and
      // the Space key work on marks.
      item.layer->SetVisible(!item.layer->IsVisible(), true);
      RefreshLayerLegend(item.layer);
      undo.End(true);
      if (doc)
        doc->SetModifiedFlag(TRUE);
      RefreshLayer(item.layer);
      return;
    }
    case PartLock: {
      CurrentDocScope scope(doc, nullptr);
      CUndoScope undo(kLockUndo);
      item.layer->SetLocked(!item.layer->IsLocked(), true);
      undo.End(true);
      if (doc)
        doc->SetModifiedFlag(TRUE);
      InvalidateOnce();
      return;
    }
    case PartGraticule:
      // The icon can only be switched off here. On a layer without it the column is blank and a
      // press counts as one on empty space, which clears the marks.
      if (item.layer->IsGraticuleLayer()) {
        ToggleGraticule(item.layer);
        return;
      }
      [[fallthrough]];
    case PartNone:
      if (part == PartGraticule || part == PartNone) {
        m_list->MarkAllLayers(false);
        EndRename(false);
        InvalidateOnce();
        return;
      }
      break;
    case PartName:
      if (ArmRename(flags, item.layer))
        return;
      [[fallthrough]];
    default:
      break;
  }
  // parts 5, 6 and 7
  if (item.layer->IsManagerSelected())
    m_selectOnUp = true;
  else
    SelectRow(row, &item, false);
}

void CLayerTreeCtrl::OnMouseMoveMsg(UINT, POINT point)
{
  if (CPlotDoc* doc = Document())
    if (CMapStatusBar* bar = GetMapStatusBar())
      if (GetCurrentPlotDoc() == doc)
        bar->ShowSelectionCount();
  // The drag starts once the pointer is 3 pixels from the press in either direction, so a slightly
  // shaky click stays a click. The focus layer must be marked, since the marked layers are what
  // gets moved.
  if (m_buttonHeld && !m_dragging) {
    if (m_focus.layer && m_focus.layer->IsManagerSelected() &&
        (m_downPart == PartMapType || m_downPart == PartName || m_downPart == PartDetail)) {
      if (std::abs(point.x - m_downX) > 2 || std::abs(point.y - m_downY) >= 3)
        StartDrag();
    }
  }
  if (m_dragging) {
    // Remembered for the scroll timer, which must know where the pointer rests when no move
    // messages arrive.
    m_lastDropY = point.y;
    ::SetCursor(ComputeDropTarget(point.y) ? LoadDropCursor() : LoadNoDropCursor());
    InvalidateOnce();
  }
}

void CLayerTreeCtrl::OnButtonUp(UINT, POINT)
{
  if (!m_buttonHeld)
    return;
  m_buttonHeld = false;
  if (GetCapture() == this && !m_renameTimer)
    ReleaseCapture();
  if (m_dragging) {
    ComputeDropTarget(m_lastDropY);
    DropLayers(true);
  } else if (m_selectOnUp) {
    // The press hit a layer that was already marked and left the marks alone, so that several
    // layers could be dragged together. With no drag the click now selects as usual, judged at the
    // point of the press.
    LayerTreeItem item;
    int row = -1;
    if (HitTest(POINT{m_downX, m_downY}, &item, &row) != PartNone)
      SelectRow(row, &item, false);
  }
  m_selectOnUp = false;
}

void CLayerTreeCtrl::OnDoubleClick(UINT, POINT point)
{
  if (CPlotDoc* doc = Document())
    if (doc->CancelTool())
      return;
  // Stops the rename timer armed by the first click, so a double click activates the layer instead
  // of editing its name.
  EndRename(true);
  const int part = HitTest(point, nullptr, nullptr);
  if (part == PartMapType || part == PartName || part == PartDetail)
    ActivateFocusLayer();
}

void CLayerTreeCtrl::OnTimerMsg(UINT_PTR id)
{
  if (id == kRenameTimer) {
    // With the button still down the timer is left running and tries again at its next tick.
    if (!m_buttonHeld)
      BeginRename();
    return;
  }
  if (id == kScrollTimer && m_dragging) {
    ++m_scrollTicks;
    RECT client{};
    GetClientRect(&client);
    const int step = DragScrollStep(m_scrollTicks, m_lastDropY, client.bottom);
    // Downward scrolling ends when the last row is in view: first row 4 plus a page of 6 reaches
    // 10 rows, and nothing more happens.
    if ((step < 0 && m_firstRow > 0) || (step > 0 && m_firstRow + m_rowsPerPage < GetRowCount()))
      ScrollToRow(m_firstRow + step);
  }
}

BOOL CLayerTreeCtrl::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message == WM_KEYDOWN) {
    if (CPlotDoc* doc = Document())
      if (doc->GetCurrentTool() && doc->CancelTool())
        return TRUE;
    // Return and Escape are caught before they reach the editor, because they end the rename and
    // the edit control would not pass them on.
    if (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) {
      HandleKey(static_cast<UINT>(pMsg->wParam));
      return TRUE;
    }
    if (m_editor)
      return FALSE;  // the editor takes its keys
  }
  return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CLayerTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // The macros keep the sign, which is needed because a captured pointer may lie left of or above
  // the window, at negative positions.
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_PAINT:
      PaintWindow(this, [this](HDC hdc, const RECT& clip) { Paint(hdc, clip); });
      m_repaintPending = false;
      return 0;
    case WM_LBUTTONDOWN:
      HideToolTip();
      OnButtonDown(static_cast<UINT>(wParam), point);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMoveMsg(static_cast<UINT>(wParam), point);
      if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
        UpdateToolTip(point);
      return 0;
    case WM_CONTEXTMENU:
      // Both coordinates are -1 when the menu was asked for by keyboard. The right button is
      // served by WM_RBUTTONUP below instead.
      if (GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1) {
        ShowKeyboardContextMenu();
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      OnButtonUp(static_cast<UINT>(wParam), point);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(static_cast<UINT>(wParam), point);
      return 0;
    case WM_RBUTTONDOWN:
      HideToolTip();
      if (CanAct())
        SetFocus();
      return 0;
    case WM_RBUTTONUP:
      if (CanAct() && !m_editor) {
        POINT screen = point;
        ClientToScreen(&screen);
        // The menu's commands go to this window; for the pane it is the one whose OnCommand runs
        // them.
        CWnd* owner = m_menuOwner ? m_menuOwner : GetParent();
        ShowPaneContextMenu(122, screen, owner, m_menuEnabled);
      }
      return 0;
    case WM_MOUSEWHEEL: {
      SetFocus();
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // One row per message, whatever the size of the delta; turning the wheel away from the user
      // scrolls up.
      ScrollToRow(m_firstRow + (delta > 0 ? -1 : delta < 0 ? 1 : 0));
      return 0;
    }
    case WM_KEYDOWN:
      HideToolTip();
      if (wParam == kContextMenuKey || (wParam == VK_F10 && ShiftDown())) {
        ShowKeyboardContextMenu();
        return 0;
      }
      if (HandleKey(static_cast<UINT>(wParam)))
        return 0;
      break;
    case WM_TIMER:
      OnTimerMsg(static_cast<UINT_PTR>(wParam));
      return 0;
    case WM_SIZE:
      UpdateMetrics(2);
      InvalidateOnce();
      break;
    case WM_SETFOCUS:
      // Gives the keyboard a starting point when the tree gets the focus for the first time.
      if (!m_focus.layer && GetRowCount() > 0)
        GetRowItem(0, &m_focus);
      break;
    case WM_GETDLGCODE:
      return 129;  // arrow keys and characters
    case WM_CAPTURECHANGED:
      // Losing the capture in mid-drag cancels the move without touching the list. The test skips
      // the case where the tree itself takes the capture again.
      if (m_dragging && reinterpret_cast<HWND>(lParam) != m_hWnd) {
        m_buttonHeld = false;
        DropLayers(false);
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Painting

void CLayerTreeCtrl::Paint(HDC hdc, const RECT& clip)
{
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC())
    return;
  RECT client{};
  if (m_hWnd)
    GetClientRect(&client);
  else
    client = clip;
  FillPaintBackground(dc, clip, kWindowColor);
  const int rows = GetRowCount();
  // Only rows touched by the clip area are drawn: with rows 16 high and first row 3, a clip top of
  // 32 starts at row 5.
  const int firstVisible = std::max(m_firstRow, m_firstRow + int(clip.top) / std::max(1, m_rowHeight));
  const int lastVisible = std::min(rows - 1, m_firstRow + int(clip.bottom) / std::max(1, m_rowHeight));
  if (!m_list || firstVisible > lastVisible)
    return;
  std::vector<CLayerList::ManagerRow> items(lastVisible - firstVisible + 2);
  // One row more than drawn is fetched, if there is one, so the last drawn row can tell whether
  // its connecting line goes on. For rows 3 to 7 of 10 that makes 6 items.
  const int count = lastVisible - firstVisible + 1 + (lastVisible + 1 < rows ? 1 : 0);
  m_list->GetManagerRowItems(firstVisible, count, items.data());
  PlotLayer* active = m_list->GetActiveLayer();
  auto line = [&](double x0, double y0, double x1, double y1, COLORREF c) {
    dc.SetLineStyle(0);
    dc.SetLineWidthLogical(1);
    dc.SetLineColor(c);
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
  };
  // CLR_INVALID as fill leaves the inside untouched, and as frame it draws no border.
  auto box = [&](const RECT& r, COLORREF fill, COLORREF frame) {
    dc.SetFillStyle(fill == CLR_INVALID ? IMA_FS_NONE : IMA_FS_SOLID);
    dc.SetFillColor(fill);
    if (frame == CLR_INVALID) {
      dc.SetLineStyle(IMA_LS_NULL);
    } else {
      dc.SetLineStyle(0);
      dc.SetLineWidthLogical(1);
      dc.SetLineColor(frame);
    }
    dc.Rectangle(r.left, r.top, r.right, r.bottom);
  };
  for (int row = firstVisible; row <= lastVisible; ++row) {
    const CLayerList::ManagerRow& it = items[row - firstVisible];
    const LayerTreeItem item{it.layer, it.detail};
    const int top = (row - m_firstRow) * m_rowHeight;
    const int bottom = top + m_rowHeight;
    const int mid = top + m_rowHeight / 2;
    const bool hasNext = row + 1 < rows;
    const bool nextSameLayer = hasNext && row + 1 - firstVisible < count && items[row + 1 - firstVisible].layer == it.layer;
    if (item.detail == 0) {
      // the active layer's marker: a red triangle pointing at the row
      if (it.layer == active) {
        IMAPOINT tri[3] = {{double(m_markerX), double(mid - 5)},
                           {double(m_markerX + m_markerWidth - 2), double(mid)},
                           {double(m_markerX), double(mid + 5)}};
        dc.SetFillStyle(IMA_FS_SOLID);
        dc.SetFillColor(RGB(255, 0, 0));
        dc.SetLineStyle(IMA_LS_NULL);
        dc.Polygon(tri, 3);
      }
      const int L = m_lineX;
      const COLORREF grey = RGB(128, 128, 128);
      if (row > 0)
        line(L, top, L, mid - 4, grey);
      // The branch line stops at the graticule icon where there is one, otherwise it runs on to
      // the visibility box.
      line(L + 5, mid, it.layer == m_list->GetGraticuleLayer() ? 31 : 43, mid, grey);
      if (it.layer->IsNotBottomLayer() || nextSameLayer)
        line(L, mid + 5, L, bottom, grey);
      // This line starts the column of the detail rows, and the L - 9 further down continues the
      // layer column. Both meet their columns only while m_indent is 9, so change the three
      // together.
      if (it.layer->IsManagerExpanded())
        line(L + 9, mid, L + 9, bottom, grey);
      // the expand box
      box(RECT{L - 4, mid - 4, L + 5, mid + 5}, kWindowColor, grey);
      line(L - 2, mid, L + 3, mid, RGB(0, 0, 0));
      // The second stroke turns the minus into a plus, the sign for a collapsed layer.
      if (!it.layer->IsManagerExpanded())
        line(L, mid - 2, L, mid + 3, RGB(0, 0, 0));
      // icons
      if (it.layer->IsGraticuleLayer()) {
        RECT g{31, mid - 5, 41, mid + 5};
        box(g, CLR_INVALID, RGB(0, 96, 192));
        line(g.left + 3, g.top, g.left + 3, g.bottom, RGB(0, 96, 192));
        line(g.left + 6, g.top, g.left + 6, g.bottom, RGB(0, 96, 192));
        line(g.left, g.top + 3, g.right, g.top + 3, RGB(0, 96, 192));
        line(g.left, g.top + 6, g.right, g.top + 6, RGB(0, 96, 192));
      }
      {
        RECT v{44, mid - 5, 55, mid + 6};
        box(v, kWindowColor, RGB(64, 64, 64));
        if (it.layer->IsVisible()) {
          line(v.left + 2, mid, v.left + 4, mid + 3, RGB(0, 0, 0));
          line(v.left + 4, mid + 3, v.right - 2, v.top + 2, RGB(0, 0, 0));
        }
      }
      {
        const COLORREF c = it.layer->IsLocked() ? RGB(160, 112, 0) : RGB(176, 176, 176);
        box(RECT{58, mid - 1, 67, mid + 6}, c, CLR_INVALID);
        line(60, mid - 1, 60, mid - 4, c);
        line(60, mid - 4, 65, mid - 4, c);
        // The right leg reaches the body when locked and ends 2 pixels above it when unlocked, so
        // the lock looks open.
        line(65, mid - 4, 65, it.layer->IsLocked() ? mid - 1 : mid - 3, c);
      }
      {
        const int type = it.layer->GetMapType();
        const COLORREF c = MapTypeIconColor(type);
        box(RECT{71, mid - 6, 84, mid + 7}, c, RGB(64, 64, 64));
      }
    } else {
      const int L = m_lineX + m_indent;
      const COLORREF grey = RGB(128, 128, 128);
      if (it.layer->IsNotBottomLayer())
        line(L - 9, top, L - 9, bottom, grey);
      line(L, mid, L + 14, mid, grey);
      // On the last detail row the line ends at the middle, closing the branch.
      line(L, top, L, nextSameLayer ? bottom : mid, grey);
    }
    // the text
    const bool bold = item.detail == 0 && it.layer == active;
    const CString text = GetLayerTreeRowText(item);
    const int textLeft = item.detail == 0 ? 86 + m_charWidth : m_lineX + m_indent + 16;
    // The editor stands where the name would be. A rename needs a single marked layer, so the mark
    // is enough to find the row.
    if (item.detail == 0 && m_editor && it.layer->IsManagerSelected())
      continue;
    SetupTreeFont(dc, bold);
    double cx = 0, cy = 0;
    dc.GetTextExtent(text, &cx, &cy);
    const bool marked = item.detail == 0 && it.layer->IsManagerSelected();
    // Grey for a locked layer wins over the highlight colour, so the lock shows on a marked row
    // too.
    COLORREF color = it.layer->IsLocked() ? RGB(128, 128, 128) : marked ? kHighlightTextColor : kWindowTextColor;
    if (marked) {
      box(RECT{textLeft - 2, top + 1, textLeft + int(std::ceil(cx)) + 2, bottom - 1}, kHighlightColor, CLR_INVALID);
      if (item == m_focus) {
        dc.SetFillStyle(IMA_FS_NONE);
        dc.SetLineStyle(2);
        dc.SetLineColor(RGB(0, 0, 0));
        dc.Rectangle(textLeft - 2, top + 1, textLeft + int(std::ceil(cx)) + 2, bottom - 1);
      }
    }
    dc.SetTextColor(color);
    dc.SetTextBkMode(IMA_TRANSPARENT);
    dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
    dc.TextOut(textLeft, top + (m_rowHeight - cy) / 2, text);
  }
  // drop feedback: a line at the boundary the marked layers would land on
  if (m_dragging && m_dropTarget.layer) {
    const int row = RowOfItem(m_dropTarget);
    int y = 0;
    if (m_dropBefore) {
      y = 0;
    } else {
      int r = row;
      LayerTreeItem next;
      // The line belongs below the layer's whole group, so its detail rows are skipped. A target
      // on rows 2 to 5, with rows 16 high and first row 0, puts the line at y = 95.
      while (GetRowItem(r + 1, &next) && next.layer == m_dropTarget.layer)
        ++r;
      y = (r + 1 - m_firstRow) * m_rowHeight - 1;
    }
    line(m_lineX, y, client.right - 2, y, RGB(0, 0, 0));
  }
}
