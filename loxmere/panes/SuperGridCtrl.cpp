/*
 * Shows the objects of one map layer as rows of a grid and turns clicks, keys and drags on them
 * into changes of the selection, the visibility and the drawing order. WindowProc receives the
 * input, the hit tests turn a point into a row and column, and the handlers change the objects and
 * then invalidate the window, so that Paint and DrawItem draw the new state. The rows and their
 * selection marks lie in two parallel vectors that must keep the same length. Work on the layer
 * first passes ToolRemains and a lock test, and changes to objects run inside document, undo and
 * write scopes.
 */
#include "panes/SuperGridCtrl.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "afx/Input.h"
#include "attributes/SamplePainters.h"
#include "base/Undo.h"
#include "shell/FrameServices.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/PropertyInspectorPane.h"
#include "inspector/SelectionCommands.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "panes/PaneSupport.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

constexpr int kVisibilityUndo = 7353;
constexpr int kOrderUndo = 7352;
// Side of the square check box in pixels. DrawItem paints the box and ClickHitTest finds it with
// this width, so the offsets in those two must change together.
constexpr int kCheckBoxWidth = 11;

// Map types for which a visibility change of a boundary object does not call RefreshMapTypeLayer.
bool IsGridBasedMap(int type) { return type == 1090 || type == 1093 || type == 1094; }

}  // namespace

// The kind is an index into the table, and one outside 0..13 gives an empty string. The limit 14
// is written by hand and must follow the number of names.
const char* ObjectInfoColumnName(int kind)
{
  static const char* const kNames[] = {"Object",   "PID",      "SID/Text", "Attribute 1",       "Attribute 2",
                                       "Line/Fill", "Symbol",  "Font",     "Vertices",          "Length",
                                       "Area",     "Polygon Direction",    "Subpolygons",       "Hyperlink"};
  return kind >= 0 && kind < 14 ? kNames[kind] : "";
}

// WindowProc sees these messages before the map does. An entry comes into play when WindowProc
// passes its message on to CWnd, as it does with WM_SIZE or with a key that HandleKey did not
// take.
BEGIN_MESSAGE_MAP(SuperGridCtrl, CWnd)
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
END_MESSAGE_MAP()

SuperGridCtrl::SuperGridCtrl() = default;

// The grid owns the edit control while a cell is edited. The display objects in the rows are
// merely pointed to and stay alive.
SuperGridCtrl::~SuperGridCtrl()
{
  delete m_editor;
  m_editor = nullptr;
}

// Without a parent the grid becomes a top-level window of its own. The heights come from the font:
// a cell height of 13 gives rows of 17 and a header of 19 pixels. Hit testing and painting divide
// by m_rowHeight, so they need this call first.
BOOL SuperGridCtrl::CreateGrid(CWnd* parent, UINT id, const RECT& rect)
{
  const DWORD style = parent ? DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP) : DWORD(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  if (!CreateEx(0, "VK_SuperGrid", "", style, rect, parent, id))
    return FALSE;
  EnableWindowPainting(m_hWnd);
  int height = 13;
  MeasureWindowFont(this, &m_charWidth, &height);
  m_rowHeight = height + 4;
  m_headerHeight = height + 6;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Columns and rows

int SuperGridCtrl::InsertColumn(int index, const char* header, int format, int width)
{
  // An index out of range is moved to the nearest end, so a large one appends. The returned index
  // is the place really used.
  index = std::max(0, std::min(index, GetColumnCount()));
  Column c;
  c.header = header ? header : "";
  c.format = format;
  c.width = std::max(0, width);
  m_columns.insert(m_columns.begin() + index, c);
  return index;
}

int SuperGridCtrl::GetColumnWidth(int column) const
{
  return column >= 0 && column < GetColumnCount() ? m_columns[column].width : 0;
}

// A negative width is stored as 0. A column of width 0 is skipped by DrawItem and cannot be hit,
// which hides it without removing it.
void SuperGridCtrl::SetColumnWidth(int column, int width)
{
  if (column >= 0 && column < GetColumnCount()) {
    m_columns[column].width = std::max(0, width);
    if (m_hWnd && m_redraw)
      Invalidate(FALSE);
  }
}

CString SuperGridCtrl::GetColumnHeader(int column) const
{
  return column >= 0 && column < GetColumnCount() ? m_columns[column].header : CString();
}

// Left edge in client pixels after scrolling, negative when the column starts left of the window.
// With widths 80 and 60 and a scroll of 30, column 2 starts at -30 + 80 + 60 = 110.
int SuperGridCtrl::ColumnLeft(int column) const
{
  int x = -m_scrollX;
  for (int i = 0; i < column && i < GetColumnCount(); ++i)
    x += m_columns[i].width;
  return x;
}

// Puts the object and a cleared selection mark at the same index, which keeps the two vectors
// parallel. A row out of range goes to the nearest end.
void SuperGridCtrl::InsertRow(DisplayObject* object, int row)
{
  row = std::max(0, std::min(row, GetRowCount()));
  m_rows.insert(m_rows.begin() + row, object);
  m_selected.insert(m_selected.begin() + row, 0);
  // The anchor stays with its object: with the anchor on row 3, an insertion at row 3 makes it 4.
  // An anchor of -1 is left alone, as row is at least 0 here.
  if (m_anchorRow >= row)
    ++m_anchorRow;
  if (m_hWnd && m_redraw)
    Invalidate(FALSE);
}

// Row -1 inserts at the front.
void SuperGridCtrl::InsertRowAfter(DisplayObject* object, int row) { InsertRow(object, row + 1); }

void SuperGridCtrl::DeleteRow(int row)
{
  if (row < 0 || row >= GetRowCount())
    return;
  m_rows.erase(m_rows.begin() + row);
  m_selected.erase(m_selected.begin() + row);
  // Keeps the anchor and the top row inside the shorter list. When the last remaining row goes, an
  // anchor on it becomes -1 and the top row 0.
  if (m_anchorRow >= GetRowCount())
    m_anchorRow = GetRowCount() - 1;
  if (m_topRow > 0 && m_topRow >= GetRowCount())
    m_topRow = std::max(0, GetRowCount() - 1);
  if (m_hWnd)
    Invalidate(FALSE);
}

// Drops an open edit without reporting it, then empties both vectors. Redrawing is off meanwhile,
// and restoring the earlier state invalidates the window once if it was on; a caller that had
// switched it off keeps it off.
void SuperGridCtrl::DeleteAllRows()
{
  const bool redraw = m_redraw;
  SetRedraw(false);
  EndEdit(false);
  m_rows.clear();
  m_selected.clear();
  m_anchorRow = -1;
  m_topRow = 0;
  SetRedraw(redraw);
}

DisplayObject* SuperGridCtrl::GetRowObject(int row) const
{
  return row >= 0 && row < GetRowCount() ? m_rows[row] : nullptr;
}

bool SuperGridCtrl::IsRowSelected(int row) const { return row >= 0 && row < GetRowCount() && m_selected[row]; }

void SuperGridCtrl::SetRowSelected(int row, bool selected)
{
  if (row >= 0 && row < GetRowCount() && (m_selected[row] != 0) != selected) {
    m_selected[row] = selected ? 1 : 0;
    RedrawRow(row);
  }
}

// Counts entries equal to 1, so a mark must be stored as 0 or 1 and not as some other nonzero
// value.
int SuperGridCtrl::GetSelectedRowCount() const
{
  return static_cast<int>(std::count(m_selected.begin(), m_selected.end(), 1));
}

int SuperGridCtrl::GetFirstSelected() const
{
  for (int i = 0; i < GetRowCount(); ++i)
    if (m_selected[i])
      return i;
  return -1;
}

// Whole rows that fit under the header, at least 1 even in a tiny or missing window. A client
// height of 200 with a header of 19 and rows of 17 gives 181 / 17 = 10.
int SuperGridCtrl::GetRowsPerPage() const
{
  RECT client{};
  if (m_hWnd)
    GetClientRect(&client);
  return std::max(1, (client.bottom - client.top - m_headerHeight) / std::max(1, m_rowHeight));
}

// The test lets one row past the full page through, because a row cut off by the bottom edge is
// visible too.
void SuperGridCtrl::RedrawRow(int row)
{
  if (!m_hWnd || !m_redraw || row < m_topRow || row > m_topRow + GetRowsPerPage())
    return;
  RECT client{};
  GetClientRect(&client);
  const int top = m_headerHeight + (row - m_topRow) * m_rowHeight;
  RECT r{client.left, top, client.right, top + m_rowHeight};
  InvalidateRect(m_hWnd, &r, FALSE);
}

// Makes the column current and scrolls it into view; -1 means no current column, and other values
// out of range are ignored.
void SuperGridCtrl::SetCurrentColumn(int column)
{
  if (column < -1 || column >= GetColumnCount())
    return;
  m_currentColumn = column;
  if (column >= 0 && m_hWnd) {
    RECT client{};
    GetClientRect(&client);
    const int left = ColumnLeft(column), right = left + GetColumnWidth(column);
    // A left edge at -20 lowers the scroll by 20. A right edge at 350 in a window 300 wide raises
    // it by 50, unless the column is as wide as the window or wider, since that would push its
    // start out of view.
    if (left < 0)
      m_scrollX += left;
    else if (right > client.right && GetColumnWidth(column) < client.right)
      m_scrollX += right - client.right;
    m_scrollX = std::max(0, m_scrollX);
  }
  if (m_hWnd && m_redraw)
    Invalidate(FALSE);
}

void SuperGridCtrl::EnsureRowVisible(int row)
{
  if (row < 0 || row >= GetRowCount())
    return;
  // Scrolls as little as needed: with 10 rows to a page, row 25 below the view makes row 16 the
  // top one, so that row 25 is the last full row.
  const int page = GetRowsPerPage();
  if (row < m_topRow)
    m_topRow = row;
  else if (row >= m_topRow + page)
    m_topRow = row - page + 1;
  if (m_hWnd && m_redraw)
    Invalidate(FALSE);
}

void SuperGridCtrl::SetRedraw(bool on)
{
  m_redraw = on;
  if (on && m_hWnd)
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// Guards

CPlotDoc* SuperGridCtrl::Document() const
{
  PlotLayer* layer = Layer();
  return layer ? layer->GetDocument() : nullptr;
}

// The layer is given out only while a list is set. Document and LayerLocked go through here, so
// without a list they see neither a document nor a lock.
PlotLayer* SuperGridCtrl::Layer() const { return m_list ? m_layer : nullptr; }

// More than a question: it calls CancelTool for the document's current tool. When that returns
// true, the callers drop what they were about to do.
bool SuperGridCtrl::ToolRemains() const
{
  CPlotDoc* doc = Document();
  return doc && doc->GetCurrentTool() && doc->CancelTool();
}

// Asks through WarnIfLocked, for commands where the user should learn of the lock. Places that
// need a quiet test call IsLocked on the layer instead.
bool SuperGridCtrl::LayerLocked() const
{
  PlotLayer* layer = Layer();
  return layer && layer->WarnIfLocked();
}

// ---------------------------------------------------------------------------
// Visibility

void SuperGridCtrl::ChangeVisibility(int mode)
{
  // Works on the selected rows: mode 0 hides, 1 shows and 2 inverts each object by itself. Objects
  // already in the wanted state are skipped and not counted, so a command that changes nothing
  // ends its undo scope with false.
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  CUndoScope undo(kVisibilityUndo);
  CModelWriteScope write;
  int changed = 0;
  bool boundary = false;
  DisplayObject* single = nullptr;
  for (int row = 0; row < GetRowCount(); ++row) {
    if (!m_selected[row])
      continue;
    DisplayObject* o = m_rows[row];
    const bool visible = !o->IsHidden();
    const bool want = mode == 2 ? !visible : mode == 1;
    if (want == visible)
      continue;
    o->SetVisible(want, true);
    single = o;
    ++changed;
    boundary = boundary || o->IsBoundaryObject();
    // The area of each changed object is invalidated by itself, so the views need not be redrawn
    // whole.
    if (doc) {
      RECT r = o->m_bounds;
      doc->InvalidateViews(&r);
    }
  }
  // Done once after the loop, however many boundary objects changed.
  PlotLayer* layer = Layer();
  if (changed && boundary && layer && doc && !IsGridBasedMap(layer->GetMapType()))
    doc->RefreshMapTypeLayer(layer, false, false, false, true, nullptr, false);
  undo.End(changed > 0);
  if (changed && m_list)
    m_list->MarkStale();
  // The other panes are told only after a toggle that changed one object while that list has just
  // one selected object.
  if (mode == 2 && changed == 1 && single && m_list && m_list->GetSelectedCount() == 1)
    if (CFrameServices* frame = GetFrameServices())
      frame->UpdatePanesForSelection();
  if (m_hWnd)
    Invalidate(FALSE);
}

// The tests run in this order, so the lock is not asked about while a tool remains. True means the
// command was carried out, even if the objects were already in the wanted state.
bool SuperGridCtrl::SetSelectedVisibility(bool show)
{
  if (!m_list || ToolRemains() || LayerLocked())
    return false;
  ChangeVisibility(show ? 1 : 0);
  return true;
}

bool SuperGridCtrl::ToggleSelectedVisibility()
{
  if (!m_list || ToolRemains() || LayerLocked())
    return false;
  ChangeVisibility(2);
  return true;
}

// ---------------------------------------------------------------------------
// Selection

void SuperGridCtrl::DeselectAllObjects()
{
  // Clears the selection in the list and the marks of the rows together. It sends no notice; the
  // callers call NotifySelectionChanged once their own change is complete.
  if (!m_list)
    return;
  m_list->DeselectAll(false, false);
  std::fill(m_selected.begin(), m_selected.end(), 0);
}

void SuperGridCtrl::OnRowClick(int row) { OnRowClickWith(row, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0); }

// Without Ctrl the old selection is cleared first; Ctrl adds to it, or removes the clicked row if
// it is selected. Shift takes the range from the anchor and leaves the anchor in place: after a
// click on row 2, Shift on row 5 selects 2 to 5, and Shift on row 0 then selects 0 to 2.
void SuperGridCtrl::OnRowClickWith(int row, bool shift, bool control)
{
  if (!m_list || row < 0 || row >= GetRowCount())
    return;
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  CHideHandles hide;
  // A plain or Ctrl click sets the anchor. With Shift, a missing anchor becomes the clicked row
  // and one past the end becomes the last row, so the range below stays inside the vectors.
  if (!shift)
    m_anchorRow = row;
  else if (m_anchorRow < 0 || m_anchorRow >= GetRowCount())
    m_anchorRow = m_anchorRow < 0 ? row : GetRowCount() - 1;
  {
    // the selection shares the objects' flags with what a drawing reads
    CModelWriteScope write;
    if (!control)
      DeselectAllObjects();
    if (!shift) {
      DisplayObject* o = m_rows[row];
      if (control && o->IsSelected()) {
        o->Deselect(false, false);
        m_selected[row] = 0;
      } else {
        o->Select(0, false, false);
        m_selected[row] = 1;
      }
    } else {
      const int a = std::min(m_anchorRow, row), b = std::max(m_anchorRow, row);
      for (int r = a; r <= b; ++r) {
        m_rows[r]->Select(0, false, false);
        m_selected[r] = 1;
      }
    }
  }
  // Sent after the write scope has closed, and once for the whole range rather than once per row.
  m_list->NotifySelectionChanged();
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowSelectionCount();
  if (m_hWnd)
    Invalidate(FALSE);
}

// The other direction from OnRowClickWith: the marks of the rows are carried over to the objects.
// With Shift down the gaps are filled, so marks on rows 2 and 5 select the objects of 2 to 5,
// while the marks themselves stay as they are.
void SuperGridCtrl::SelectObjectsFromRows()
{
  if (!m_list)
    return;
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  CHideHandles hide;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  int first = -1, last = -1;
  for (int r = 0; r < GetRowCount(); ++r)
    if (m_selected[r]) {
      if (first < 0)
        first = r;
      last = r;
    }
  // Called on the list directly, because DeselectAllObjects would also clear the marks that the
  // next loop reads.
  m_list->DeselectAll(false, false);
  for (int r = 0; r < GetRowCount(); ++r)
    if (m_selected[r] || (shift && first >= 0 && r >= first && r <= last))
      m_rows[r]->Select(0, false, false);
  m_list->NotifySelectionChanged();
}

// ---------------------------------------------------------------------------
// Hit testing

int SuperGridCtrl::HitRow(POINT point, int* column) const
{
  // The column stays -1 for a point right of the last column, though the row may still be valid.
  // Callers must test both.
  if (column)
    *column = -1;
  if (point.y < m_headerHeight)
    return -1;
  // With a header of 19, rows of 17 and top row 4, y = 60 gives 41 / 17 = 2, so row 6.
  const int row = (point.y - m_headerHeight) / m_rowHeight + m_topRow;
  if (row < 0 || row >= GetRowCount())
    return -1;
  if (column) {
    int x = -m_scrollX;
    for (int c = 0; c < GetColumnCount(); ++c) {
      if (point.x >= x && point.x < x + m_columns[c].width) {
        *column = c;
        break;
      }
      x += m_columns[c].width;
    }
  }
  return row;
}

int SuperGridCtrl::HitHeader(POINT point) const
{
  if (point.y < 0 || point.y >= m_headerHeight)
    return -1;
  int x = -m_scrollX;
  for (int c = 0; c < GetColumnCount(); ++c) {
    // The right edge is excluded, so a pixel on a border belongs to the column on its right.
    if (point.x >= x && point.x < x + m_columns[c].width)
      return c;
    x += m_columns[c].width;
  }
  return -1;
}

// Finds the cell and, if toggle is set, switches the object's visibility when the point is on its
// check box. With toggle off a point on the box counts as a point on the item. The switch concerns
// this one object, whatever else is selected.
int SuperGridCtrl::ClickHitTest(POINT point, int* rowOut, int* columnOut, bool toggle)
{
  int column = -1;
  const int row = HitRow(point, &column);
  if (rowOut)
    *rowOut = row;
  if (columnOut)
    *columnOut = column;
  if (row < 0)
    return ClickNoItem;
  // Without scrolling this accepts x from 3 to 14, around the box that DrawItem starts at 3. The
  // column must then be wider than 15 pixels, the same limit under which DrawItem paints a box.
  const int boxLeft = 2 - m_scrollX, boxRight = boxLeft + kCheckBoxWidth + 2;
  const bool onBox = m_checkBoxes && point.x > boxLeft && point.x < boxRight && GetColumnWidth(0) > boxRight;
  if (!onBox || !toggle)
    return ClickOnItem;
  if (LayerLocked())
    return ClickLocked;
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  CUndoScope undo(kVisibilityUndo);
  CModelWriteScope write;
  DisplayObject* o = m_rows[row];
  // The old hidden state is the new visible state, which makes this a toggle.
  o->SetVisible(o->IsHidden(), true);
  PlotLayer* layer = Layer();
  if (o->IsBoundaryObject() && layer && doc && !IsGridBasedMap(layer->GetMapType()))
    doc->RefreshMapTypeLayer(layer, false, false, false, true, nullptr, false);
  undo.End(true);
  if (doc) {
    RECT r = o->m_bounds;
    doc->InvalidateViews(&r);
  }
  if (m_list)
    m_list->MarkStale();
  RedrawRow(row);
  return ClickToggled;
}

// ---------------------------------------------------------------------------
// Editing

void SuperGridCtrl::OnRowLButtonDown(UINT, POINT, int row, int column) { EditSubItem(row, column); }

// Opens an edit control over the cell and returns it, or null if the cell cannot be edited. An
// edit already open is committed first. The row is scrolled into view before the position is
// worked out, since that depends on m_topRow.
CEdit* SuperGridCtrl::EditSubItem(int row, int column)
{
  if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount() || !m_hWnd)
    return nullptr;
  EndEdit(true);
  EnsureRowVisible(row);
  DisplayObject* o = m_rows[row];
  CString text;
  // A nonzero result of GetInfoValue marks a cell that is drawn as a sample, and such a cell has
  // no text to edit.
  if (column == 0)
    text = o->GetTypeName();
  else if (o->GetInfoValue(column, text, nullptr) != 0)
    return nullptr;
  RECT client{};
  GetClientRect(&client);
  int left = ColumnLeft(column);
  // A column cut off on either side is scrolled so that it starts at the left edge. One wider than
  // the window gets an editor that ends at the window's right edge.
  if (left < 0 || left + GetColumnWidth(column) > client.right) {
    m_scrollX = std::max(0, m_scrollX + left);
    left = ColumnLeft(column);
  }
  const int top = m_headerHeight + (row - m_topRow) * m_rowHeight;
  RECT r{left, top, std::min<int>(client.right, left + GetColumnWidth(column)), top + m_rowHeight};
  m_editor = new CEdit;
  // The low two bits of the format hold the alignment, read the same way in DrawItem, so the text
  // keeps its place while it is edited.
  const DWORD align = (m_columns[column].format & 3) == 1 ? ES_RIGHT : (m_columns[column].format & 3) == 2 ? ES_CENTER : 0;
  if (!m_editor->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | align, r, this,
                        column == 0 ? kLabelEditorId : kEditorId)) {
    delete m_editor;
    m_editor = nullptr;
    return nullptr;
  }
  m_editRow = row;
  m_editColumn = column;
  m_editor->SetWindowText(text);
  m_editor->SetFocus();
  m_editor->SetSel(0, 0);
  return m_editor;
}

// Closes the editor and, on commit, passes the text to OnEndEdit. Without an open editor it does
// nothing.
void SuperGridCtrl::EndEdit(bool commit)
{
  if (!m_editor)
    return;
  CEdit* editor = m_editor;
  // Must come before DestroyWindow: losing the focus sends EN_KILLFOCUS, which OnCommand answers
  // with EndEdit(true). With m_editor already null that second call cannot commit or delete the
  // same editor again.
  m_editor = nullptr;
  CString text;
  editor->GetWindowText(text);
  const int row = m_editRow, column = m_editColumn;
  m_editRow = m_editColumn = -1;
  editor->DestroyWindow();
  delete editor;
  if (commit)
    OnEndEdit(row, column, text);
  RedrawRow(row);
}

// Reports the new text to the parent as a list view would at the end of a label edit. Nothing is
// stored in the object here. The text pointer holds only during the SendMessage call, so a
// receiver that keeps the text must copy it.
void SuperGridCtrl::OnEndEdit(int row, int column, const char* text)
{
  if (CWnd* parent = GetParent()) {
    NMLVDISPINFO info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.iItem = row;
    info.item.iSubItem = column;
    info.item.pszText = const_cast<char*>(text);
    parent->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  }
}

BOOL SuperGridCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const UINT id = LOWORD(wParam);
  // While an edit is open, the notices of the editor stop here, and only the loss of focus has an
  // effect: it commits the text.
  if ((id == kEditorId || id == kLabelEditorId) && m_editor) {
    if (HIWORD(wParam) == EN_KILLFOCUS)
      EndEdit(true);
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------
// Drawing order by dragging

bool SuperGridCtrl::DropSelectionAt(int dropRow)
{
  if (!m_list)
    ThrowInternalErrorAt(__FILE__, __LINE__);
  if (dropRow < 0 || dropRow == m_dragRow)
    return false;
  DisplayObject* target = dropRow < GetRowCount() ? m_rows[dropRow] : nullptr;
  CPlotDoc* doc = Document();
  CurrentDocScope scope(doc, nullptr);
  CUndoScope undo(kOrderUndo);
  int moved = 0;
  {
    CModelWriteScope write;
    moved = MoveSelectionInDrawOrder(m_list, target);
  }
  undo.End(moved > 0);
  if (doc && moved > 0)
    doc->InvalidateViews(nullptr);
  return moved > 0;
}

// Scrolls one row per tick while the pointer stays near the top or bottom edge. A tick that comes
// after the drag has ended or lost the capture cleans up instead.
void SuperGridCtrl::OnDragTimer()
{
  if (!m_dragging || GetCapture() != this) {
    StopDrag();
    return;
  }
  RECT client{};
  GetClientRect(&client);
  const int step = m_dragY < m_headerHeight + m_rowHeight ? -1 : m_dragY >= client.bottom - m_rowHeight ? 1 : 0;
  const int top = std::max(0, std::min(m_topRow + step, GetRowCount() - GetRowsPerPage()));
  // The timer ends when the pointer has left the edge or the rows cannot scroll further. The next
  // mouse move near an edge starts it again.
  if (step == 0 || top == m_topRow) {
    KillTimer(kDragTimer);
    return;
  }
  m_topRow = top;
  // The drop place moves with the rows under the pointer.
  if (m_dropRow >= 0)
    m_dropRow = std::max(0, std::min(GetRowCount(), m_dropRow + step));
  Invalidate(FALSE);
}

// Ends the drag without dropping. It clears m_dropRow but leaves m_dragRow, so a caller that wants
// to drop must read the drop row beforehand.
void SuperGridCtrl::StopDrag()
{
  m_dragging = false;
  m_buttonDown = false;
  m_dropRow = -1;
  KillTimer(kDragTimer);
  if (GetCapture() == this)
    ReleaseCapture();
  if (m_hWnd)
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// Keys

bool SuperGridCtrl::HandleKey(UINT vk)
{
  if (ToolRemains())
    return true;
  if (PreprocessKey(vk))
    return true;
  const bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  const int rows = GetRowCount();
  switch (vk) {
    case VK_RETURN: {
      const int row = GetFirstSelected();
      // The lock is tested after the cheaper conditions, so no warning appears when there is no
      // selected row or current column. Column 0 needs no support from the object, the other
      // columns do.
      if (!IsEditing() && m_currentColumn >= 0 && row >= 0 && !LayerLocked() &&
          (m_currentColumn == 0 || m_rows[row]->SupportsAttribute(m_currentColumn)))
        EditSubItem(row, m_currentColumn);
      else
        SetFocus();
      return true;
    }
    case VK_SPACE:
      if (m_checkBoxes)
        ToggleSelectedVisibility();
      return true;
    case VK_HOME: case VK_PRIOR: case VK_END: case VK_NEXT: case VK_UP: case VK_DOWN: {
      // Ctrl without Shift moves the selected objects in the drawing order. On a locked layer the
      // key falls through and moves the selection instead.
      if (control && !shift && Layer() && !Layer()->IsLocked()) {
        CPlotDoc* doc = Document();
        CurrentDocScope scope(doc, nullptr);
        if (vk == VK_HOME || vk == VK_PRIOR)
          OnMoveToFront(doc);
        else if (vk == VK_END || vk == VK_NEXT)
          OnMoveToBack(doc);
        else if (vk == VK_UP)
          OnMoveForward(doc);
        else
          OnMoveBackward(doc);
        EnsureRowVisible(GetFirstSelected());
        return true;
      }
      if (rows == 0)
        return true;
      // Page Up and Page Down jump to the ends like Home and End. With no anchor (-1), both Up and
      // Down land on row 0.
      int target = 0;
      if (vk == VK_HOME || vk == VK_PRIOR)
        target = 0;
      else if (vk == VK_END || vk == VK_NEXT)
        target = rows - 1;
      else if (vk == VK_UP)
        target = std::max(0, m_anchorRow - 1);
      else
        target = std::min(rows - 1, m_anchorRow + 1);
      // the movement keys select as a click; Ctrl only chooses the order commands
      OnRowClickWith(target, shift, false);
      EnsureRowVisible(target);
      return true;
    }
    case VK_LEFT:
      if (m_currentColumn > 0)
        SetCurrentColumn(m_currentColumn - 1);
      return true;
    // With no current column (-1), Right picks column 0 while Left does nothing.
    case VK_RIGHT:
      if (m_currentColumn + 1 < GetColumnCount())
        SetCurrentColumn(m_currentColumn + 1);
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Messages

LRESULT SuperGridCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // Meaningful for the mouse button and move messages only. The wheel message carries screen
  // coordinates and does not use it.
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_PAINT:
      PaintWindow(this, [this](HDC hdc, const RECT& clip) { Paint(hdc, clip); });
      return 0;
    case WM_LBUTTONDOWN: {
      if (!m_list)
        return 0;
      // Edits in the inspector are committed before the click can change the selection.
      if (IsMapViewActive())
        CommitPropertyInspectorEdits();
      // Takes the focus from an open cell editor, which commits its text through OnCommand.
      SetFocus();
      if (ToolRemains())
        return 0;
      const int header = HitHeader(point);
      if (header >= 0) {
        OnHeaderClick(header);
        return 0;
      }
      int row = -1, column = -1;
      const int hit = ClickHitTest(point, &row, &column, true);
      // A press below the last row clears the selection. The results for a toggled box and a
      // locked layer need no further work, so neither has a branch here.
      if (hit == ClickNoItem) {
        if (GetRowCount() > 0) {
          CPlotDoc* doc = Document();
          CurrentDocScope scope(doc, nullptr);
          CHideHandles hide;
          DeselectAllObjects();
          m_list->NotifySelectionChanged();
          if (CMapStatusBar* bar = GetMapStatusBar())
            bar->ShowSelectionCount();
          Invalidate(FALSE);
        }
      } else if (hit == ClickOnItem) {
        if (column >= 0)
          SetCurrentColumn(column);
        // Only prepares a drag; it begins in WM_MOUSEMOVE once the pointer has moved far enough.
        m_buttonDown = true;
        m_downPoint = point;
        m_dragRow = row;
        OnRowLButtonDown(static_cast<UINT>(wParam), point, row, column);
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      int row = -1, column = -1;
      if (!m_list || ToolRemains())
        return 0;
      if (ClickHitTest(point, &row, &column, false) == ClickOnItem && column >= 0 && Layer() &&
          !Layer()->IsLocked() && (column == 0 || m_rows[row]->SupportsAttribute(column)))
        EditSubItem(row, column);
      return 0;
    }
    case WM_MOUSEMOVE:
      // The drag begins after more than 3 pixels in either direction, so a slightly shaky click is
      // not one, and only from a selected row, since the selection is what gets moved.
      if (m_buttonDown && !m_dragging && (wParam & MK_LBUTTON) &&
          (std::abs(point.x - m_downPoint.x) > 3 || std::abs(point.y - m_downPoint.y) > 3) &&
          IsRowSelected(m_dragRow)) {
        m_dragging = true;
        // The grip point inside the dragged image: x from the window's left edge, y from the top
        // of the row. A press at y = 60 with a header of 19 and rows of 17 gives 41 % 17 = 7.
        m_dragHotSpot = POINT{m_downPoint.x, (m_downPoint.y - m_headerHeight) % m_rowHeight};
        SetCapture();
      }
      if (m_dragging) {
        if (!(wParam & MK_LBUTTON) || (wParam & (MK_RBUTTON | MK_MBUTTON))) {
          StopDrag();
          return 0;
        }
        if (Layer() && Layer()->IsLocked())
          return 0;
        m_dropRow = -1;
        m_dragPoint = point;
        const int row = point.y < m_headerHeight ? -1 : (point.y - m_headerHeight) / m_rowHeight + m_topRow;
        const int within = (point.y - m_headerHeight) % m_rowHeight;
        // The top quarter of a row means the place before it, the bottom quarter the place after
        // it, and the middle is no drop place. With rows of 17 these are pixels 0 to 3, 13 to 16
        // and 4 to 12. The band one row high under the last row stands for the end.
        if (row >= 0 && row <= GetRowCount()) {
          if (row == GetRowCount() || within < m_rowHeight / 4)
            m_dropRow = row;
          else if (within >= m_rowHeight - m_rowHeight / 4)
            m_dropRow = row + 1;
        }
        ::SetCursor(m_dropRow >= 0 ? LoadDropCursor() : LoadNoDropCursor());
        Invalidate(FALSE);
        // Within a row of the top or bottom edge the rows scroll.
        m_dragY = point.y;
        RECT client{};
        GetClientRect(&client);
        // Setting the timer again replaces the running one, so each move near the edge restarts
        // the wait of 300 ms and there is never a second timer.
        if (point.y < m_headerHeight + m_rowHeight || point.y >= client.bottom - m_rowHeight)
          SetTimer(kDragTimer, 300);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kDragTimer)
        OnDragTimer();
      return 0;
    case WM_LBUTTONUP:
      if (m_dragging) {
        // Read before StopDrag, which resets the drop row.
        const int drop = m_dropRow;
        const int dragged = m_dragRow;
        StopDrag();
        m_dragRow = dragged;
        // Both places next to the dragged row leave it where it is: for row 4 these are 4, just
        // before it, and 5, just after it.
        if (drop >= 0 && drop != dragged && drop != dragged + 1)
          DropSelectionAt(drop);
        m_dragRow = -1;
        return 0;
      }
      m_buttonDown = false;
      return 0;
    case WM_RBUTTONUP: {
      POINT screen = point;
      ClientToScreen(&screen);
      SetFocus();
      OnContextMenuAt(screen);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // Three rows per message, whatever the size of the delta. Scrolling may go on until the last
      // row is at the top; in an empty grid the result is 0.
      m_topRow = std::max(0, std::min(GetRowCount() - 1, m_topRow + (delta > 0 ? -3 : 3)));
      Invalidate(FALSE);
      return 0;
    }
    case WM_KEYDOWN:
      // Escape during a drag cancels it and does not reach HandleKey.
      if (wParam == VK_ESCAPE && m_dragging) {
        StopDrag();
        return 0;
      }
      if (HandleKey(static_cast<UINT>(wParam)))
        return 0;
      break;
    case WM_GETDLGCODE:
      return 129;
    case WM_SIZE:
      Invalidate(FALSE);
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Painting

void SuperGridCtrl::Paint(HDC hdc, const RECT& clip)
{
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC())
    return;
  // The rows' lengths and areas in the units of the grid's own document,
  // whichever document is current while the grid paints.
  std::optional<CurrentDocScope> scope;
  if (CPlotDoc* doc = Document())
    scope.emplace(doc, nullptr);
  RECT client{};
  GetClientRect(&client);
  std::vector<GridColumnText> columns;
  for (const Column& c : m_columns)
    columns.push_back({c.header, c.width, c.format});
  PaintGridBackground(dc, client, clip, columns, m_scrollX, m_headerHeight);
  // Only rows touching the clip rectangle are drawn. With top row 4, a header of 19 and rows of
  // 17, a clip top of 53 starts at row 6; a clip that begins in the header starts at the top row.
  // In an empty grid last is -1 and the loop does not run.
  const int first = m_topRow + std::max(0, (int(clip.top) - m_headerHeight) / m_rowHeight);
  const int last = std::min(GetRowCount() - 1, m_topRow + (int(clip.bottom) - m_headerHeight) / m_rowHeight);
  for (int row = first; row <= last; ++row) {
    const int top = m_headerHeight + (row - m_topRow) * m_rowHeight;
    DrawItem(hdc, row, RECT{client.left, top, client.right, top + m_rowHeight});
  }
  // The line marks the upper edge of the drop row; for a drop at the end it lies under the last
  // row.
  if (m_dragging && m_dropRow >= 0) {
    const int y = m_headerHeight + (m_dropRow - m_topRow) * m_rowHeight;
    dc.SetLineStyle(0);
    dc.SetLineWidthLogical(2);
    dc.SetLineColor(RGB(0, 0, 0));
    dc.MoveTo(0, y);
    dc.LineTo(client.right, y);
  }
  // Drawn last so that it lies over the rows. Subtracting the grip point keeps the image at the
  // same place under the pointer as when the button went down.
  if (m_dragging && m_dragRow >= 0 && m_dragRow < GetRowCount())
    DrawDragImage(hdc, m_dragRow, m_dragPoint.x - m_dragHotSpot.x, m_dragPoint.y - m_dragHotSpot.y);
}

// Draws the type name of the pressed row, even when several are being dragged, cut to the width of
// column 0 and the height of one row.
void SuperGridCtrl::DrawDragImage(HDC hdc, int row, int x, int y) const
{
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC() || m_columns.empty())
    return;
  const int width = m_columns[0].width;
  const IMARECT clip{static_cast<double>(x), static_cast<double>(y), static_cast<double>(x + width),
                     static_cast<double>(y + m_rowHeight)};
  dc.SetClipRect(&clip);
  dc.SetMapMode(IMA_MM_TEXT);
  SetupTreeFont(dc, false);
  dc.SetTextBkMode(IMA_TRANSPARENT);
  dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
  dc.SetTextColor(kWindowTextColor);
  const CString text = m_rows[row]->GetTypeName();
  double cx = 0, cy = 0;
  dc.GetTextExtent(text, &cx, &cy);
  // The rows carry no small image: the text starts 4 pixels in.
  dc.TextOut(x + 4, y + (m_rowHeight - cy) / 2, text);
}

// The kind is the nonzero result of GetInfoValue: 1 line, 2 fill, 3 marker, 4 font. An object
// without the matching bundle leaves the cell empty.
void SuperGridCtrl::DrawSampleCell(HDC hdc, const RECT& cell, DisplayObject* o, int kind) const
{
  CPlotDoc* doc = Document();
  const vkc::CLineStyleTable* lines = doc ? &doc->GetLineStyleTable() : nullptr;
  const vkc::CFillPatternTable* fills = doc ? &doc->GetFillPatternTable() : nullptr;
  const vkc::CFontTable* fonts = doc ? &doc->GetFontTable() : nullptr;
  LINEBUNDLE line;
  FILLBUNDLE fill;
  MARKERBUNDLE marker;
  FONTBUNDLE font;
  switch (kind) {
    case 1:
      if (o->GetLineBundle(&line))
        DrawLineSample(hdc, cell, &line, nullptr, lines);
      break;
    case 2:
      // The object's line is passed along with the fill when it has one, otherwise null.
      if (o->GetFillBundle(&fill))
        DrawFillSample(hdc, cell, &fill, o->GetLineBundle(&line) ? &line : nullptr, lines, fills);
      break;
    case 3:
      if (o->GetMarkerBundle(&marker))
        DrawMarkerSample(hdc, cell, &marker, fonts);
      break;
    case 4:
      if (o->GetFontBundle(&font)) {
        // The font's face drawn in the font.
        vkc::FONTITEM item;
        // Without a document the global font table serves instead. If the font is not found there,
        // a fixed sample text takes the place of the face name.
        const vkc::CFontTable* table = fonts ? fonts : &vkc::GetGlobalFontTable();
        DrawFontSample(hdc, cell, &font, table->Get(font.font, &item) ? item.face : "AaBb", table);
      }
      break;
    default:
      break;
  }
}

// Paints one row from left to right: background, then for each visible column the focus colour,
// the content and the right border. It makes its own drawing context and sets the modes, font and
// colours it needs, so it does not rely on what Paint has set.
void SuperGridCtrl::DrawItem(HDC hdc, int row, const RECT& rect)
{
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC())
    return;
  DisplayObject* o = m_rows[row];
  const bool selected = m_selected[row] != 0;
  const COLORREF back = selected ? kHighlightColor : kWindowColor;
  const COLORREF fore = selected ? kHighlightTextColor : kWindowTextColor;
  dc.SetMapMode(IMA_MM_TEXT);
  dc.SetLineStyle(IMA_LS_NULL);
  dc.SetFillStyle(IMA_FS_SOLID);
  dc.SetFillColor(back);
  dc.Rectangle(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
  SetupTreeFont(dc, false);
  dc.SetTextBkMode(IMA_TRANSPARENT);
  dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
  auto fitted = [&](const CString& text, int width) { return FitCellText(dc, text, width); };
  int x = -m_scrollX;
  for (int c = 0; c < GetColumnCount(); ++c) {
    const int w = m_columns[c].width;
    // A column out of view is not drawn, but its width still counts, or the columns after it would
    // move left.
    if (w <= 0 || x >= rect.right || x + w <= rect.left) {
      x += w;
      continue;
    }
    // The current column of a selected row gets its own colour, except during a drag.
    const bool focusCell = selected && c == m_currentColumn && !m_dragging;
    if (focusCell) {
      dc.SetLineStyle(IMA_LS_NULL);
      dc.SetFillStyle(IMA_FS_SOLID);
      dc.SetFillColor(GetFocusCellColor());
      dc.Rectangle(x, rect.top, x + w, rect.bottom);
    }
    int textLeft = x + 6;
    CString text;
    if (c == 0) {
      if (m_checkBoxes && w > kCheckBoxWidth + 4) {
        const int bx = x + 3, by = rect.top + (m_rowHeight - kCheckBoxWidth) / 2;
        dc.SetFillStyle(IMA_FS_SOLID);
        dc.SetFillColor(kWindowColor);
        dc.SetLineStyle(0);
        dc.SetLineWidthLogical(1);
        dc.SetLineColor(RGB(64, 64, 64));
        dc.Rectangle(bx, by, bx + kCheckBoxWidth, by + kCheckBoxWidth);
        // The tick stands for a visible object.
        if (!o->IsHidden()) {
          dc.SetLineColor(RGB(0, 0, 0));
          dc.MoveTo(bx + 2, by + 5);
          dc.LineTo(bx + 4, by + 8);
          dc.LineTo(bx + 9, by + 2);
        }
        textLeft = bx + kCheckBoxWidth + 4;
      }
      text = o->GetTypeName();
    } else if (const int kind = o->GetInfoValue(c, text, nullptr); kind != 0) {
      text = "";
      DrawSampleCell(hdc, RECT{x + 3, rect.top + 2, x + w - 3, rect.bottom - 2}, o, kind);
    }
    if (!text.IsEmpty()) {
      // The text ends 2 pixels before the column's right edge. In a first column of width 80 at x
      // = 0 with a box, it starts at 3 + 11 + 4 = 18 and has 80 - 18 - 2 = 60 pixels.
      const CString shown = fitted(text, std::max(0, x + w - textLeft - 2));
      double cx = 0, cy = 0;
      dc.GetTextExtent(shown, &cx, &cy);
      double tx = textLeft;
      const int fmt = m_columns[c].format & 3;
      // Right-aligned text ends 6 pixels before the edge, matching the 6 pixels before
      // left-aligned text. Centring uses the full column width.
      if (fmt == 1)
        tx = x + w - 6 - cx;
      else if (fmt == 2)
        tx = x + (w - cx) / 2;
      dc.SetTextColor(focusCell ? RGB(255, 255, 255) : fore);
      dc.TextOut(tx, rect.top + (m_rowHeight - cy) / 2, shown);
    }
    dc.SetLineStyle(0);
    dc.SetLineWidthLogical(1);
    dc.SetLineColor(RGB(220, 220, 220));
    // The border takes the last pixel of the column, so it lies inside the cell and the next
    // column's background does not cover it.
    dc.MoveTo(x + w - 1, rect.top);
    dc.LineTo(x + w - 1, rect.bottom);
    x += w;
  }
  dc.SetLineColor(RGB(220, 220, 220));
  dc.MoveTo(rect.left, rect.bottom - 1);
  dc.LineTo(rect.right, rect.bottom - 1);
}
