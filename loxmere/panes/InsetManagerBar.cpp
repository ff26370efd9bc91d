/*
 * Shows the insets of a plot document as a tree in a pane and lets the user select, activate,
 * rename, hide, reorder, delete and fill them with layers. The tree turns mouse and keyboard
 * messages into edits, the bar does the same for tool bar and menu commands, and both work on the
 * one InsetList that is a member of the attached document. Edits that can be undone save the old
 * state inside an undo scope first, then change the list, then invalidate the map views.
 * CInsetTreeCtrl::Changed comes last: it repaints the tree and, through the handler set by the
 * bar, refreshes buttons and title. Tree rows run from the highest list index down, so the top row
 * is the front inset. The document must be detached before it goes away, because the tree keeps a
 * bare pointer into it.
 */
#include "panes/InsetManagerBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "afx/Input.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/ProgramContext.h"
#include "docking/Docking.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "inspector/PropertyInspectorPane.h"
#include "mapview/ZoomCommands.h"
#include "mapview/ZoomView.h"
#include "objects/DisplayList.h"
#include "panes/ObjectSheets.h"
#include "tools/MoveSizeTool.h"
#include "VoDivUze3/VkcDC.h"
#include "panes/PaneSupport.h"
#include "shell/DialogHelpers.h"
#include "shell/FrameServices.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

// The numbers given to CUndoScope. The visibility number serves the check box, the space key and
// the show and hide commands alike; the edit number serves both the frame properties and the layer
// assignment.
constexpr int kNewInsetUndo = 7380;
constexpr int kDeleteInsetUndo = 7382;
constexpr int kActiveInsetUndo = 7383;
constexpr int kVisibilityUndo = 7353;
constexpr int kOrderUndo = 7352;
constexpr int kEditInsetUndo = 7381;

// The one pane the hooks reach. It is set at the end of CreateIn, once the child windows exist,
// and cleared by the destructor, so it can be null whenever a hook runs.
CInsetManagerBar* g_insets = nullptr;

bool Selected(const InsetRecord& r) { return (r.flags & kInsetSelected) != 0; }

// The zoom, origin and zoom margin (logical units) of the document's first
// view; the defaults without one.
void CurrentViewZoom(CPlotDoc* doc, double* zoom, POINT* origin, int* margin)
{
  POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
  auto* view = pos ? dynamic_cast<CZoomView*>(doc->GetNextView(pos)) : nullptr;
  // Without a zoom view the outputs keep what the caller put in, so callers must initialise them;
  // RunCommand starts with zoom 1.0, origin 0,0 and margin 0.
  if (!view)
    return;
  *zoom = view->GetZoom();
  *origin = view->GetOrigin();
  RECT r{0, 0, 0, 0};
  // The margin is read off an empty rectangle: after the view has applied its margin, the left
  // edge holds the size.
  view->ApplyZoomMargin(false, &r, true);
  *margin = static_cast<int>(r.left);
}

constexpr int kZoomUndo = 7305;
constexpr UINT kRenameEditorId = 12432;
constexpr UINT_PTR kRenameTimer = 1;
constexpr UINT_PTR kScrollTimer = 2;
constexpr WPARAM kContextMenuKey = 0x5D;  // the keyboard's menu key
UINT g_renameDelay = 0;  // 0: the system's double-click time

// Hook for list changes made outside the pane. It does not look at which list changed, it just
// refreshes the pane on whatever list the tree shows.
void InsetsChanged(const InsetList*)
{
  if (CInsetManagerBar* bar = CInsetManagerBar::GetInstance()) {
    bar->Tree().Changed();
    bar->SetTitle(false);
  }
}

bool InsetClick(CPlotDoc* doc, const GPOINT& page) { return CInsetManagerBar::ActivateInsetAtPoint(doc, page); }

// The zoom code's view of the current document's active inset.
bool ActiveZoomInset(ZoomInsetState* out)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  InsetRecord* inset = doc ? doc->m_insets.GetActive() : nullptr;
  if (!inset)
    return false;
  // These are pointers into the live record, so a write through them changes the inset itself.
  // They hold only as long as the record stays where it is; adding, deleting or reordering insets
  // can make them stale.
  out->zoom = &inset->zoom;
  out->origin = &inset->origin;
  out->frame = inset->FrameBounds();
  out->transform = &inset->contentTransform;
  return true;
}

// The table both builds the tool bar and drives UpdateButtons, so a button added here also needs
// its case in IsCommandEnabled, or it stays disabled.
const UINT kInsetButtons[] = {ID_INSET_NEW,          ID_INSET_DELETE,       ID_INSET_ACTIVATE, ID_INSET_PROPERTIES,
                              ID_INSET_MANAGE_LAYERS, ID_INSET_SHOW,         ID_INSET_HIDE,     ID_INSET_MOVE_FORWARD,
                              ID_INSET_MOVE_BACKWARD, 0,                     ID_INSET_MOVE_SIZE, ID_INSET_FIT_TO_BOX};

}  // namespace

// ---------------------------------------------------------------------------
// The list

int CountSelectedInsets(const InsetList& list) { return list.CountSelected(); }

int FirstSelectedInset(const InsetList& list) { return list.FirstSelected(); }

int CountInsetTreeRows(const InsetList& list) { return list.CountTreeRows(); }

// Maps a tree row to an inset index and a sub row: 0 for the inset itself, 1 and up for its
// layers, which take rows only while the inset is expanded. With inset 1 expanded over two layers
// and inset 0 collapsed, rows 0 to 2 belong to inset 1 and row 3 to inset 0; row 2 gives inset 1,
// sub 2. For a negative row or one past the end it returns false and leaves the outputs untouched.
bool GetInsetTreeRow(const InsetList& list, int row, int* inset, int* sub)
{
  int r = 0;
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    const InsetRecord& rec = list.insets[i];
    const int subs = (rec.flags & kInsetExpanded) ? static_cast<int>(rec.layers.size()) : 0;
    if (row >= r && row <= r + subs) {
      *inset = i;
      *sub = row - r;
      return true;
    }
    r += subs + 1;
  }
  return false;
}

int MoveSelectedInsetsForward(InsetList& list) { return list.MoveSelectedForward(); }

int MoveSelectedInsetsBackward(InsetList& list) { return list.MoveSelectedBackward(); }

// Position counts in list indexes, not tree rows: 0 is the back of the drawing order and
// GetCount() the front.
int MoveSelectedInsetsTo(InsetList& list, int position) { return list.MoveSelectedTo(position); }

int DeleteSelectedInsets(InsetList& list, int* focus) { return list.DeleteSelected(nullptr, focus); }

// Sub is counted from 1 as GetInsetTreeRow gives it, hence the minus one at the vector. Sub 0, the
// inset's own row, gives an empty text, and a very long layer name is cut at the buffer's end.
CString GetInsetLayerRowText(const InsetRecord& inset, int sub)
{
  if (sub < 1 || sub > static_cast<int>(inset.layers.size()))
    return CString();
  char text[512];
  std::snprintf(text, sizeof text, "Layer %d in inset: %s", sub, inset.layers[sub - 1]->GetName().GetString());
  return CString(text);
}

// ---------------------------------------------------------------------------
// The tree

BEGIN_MESSAGE_MAP(CInsetTreeCtrl, CWnd)
ON_MESSAGE(WM_PAINT, OnTakenMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnTakenMessage)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnTakenMessage)
ON_MESSAGE(WM_SETFOCUS, OnTakenMessage)
ON_MESSAGE(WM_RBUTTONDOWN, OnTakenMessage)
ON_MESSAGE(WM_CONTEXTMENU, OnTakenMessage)
ON_MESSAGE(WM_RBUTTONUP, OnTakenMessage)
ON_MESSAGE(WM_KEYDOWN, OnTakenMessage)
ON_MESSAGE(WM_GETDLGCODE, OnTakenMessage)
ON_MESSAGE(WM_MOUSEMOVE, OnTakenMessage)
ON_MESSAGE(WM_LBUTTONUP, OnTakenMessage)
ON_MESSAGE(WM_TIMER, OnTakenMessage)
ON_MESSAGE(WM_MOUSEWHEEL, OnTakenMessage)
END_MESSAGE_MAP()

CInsetTreeCtrl::~CInsetTreeCtrl() { DestroyRowTextTip(m_tip); }

// Only layer rows get a tip. The rectangle handed on is the drawn text of the row, so left must
// stay equal to the text position in Paint and HitTest.
void CInsetTreeCtrl::UpdateToolTip(POINT point)
{
  int inset = -1, sub = 0;
  const int row = RowAt(point.y);
  if (point.y < 0 || !m_list || !GetInsetTreeRow(*m_list, row, &inset, &sub) || sub == 0) {
    HideRowTextTip(m_tip);
    return;
  }
  const CString text = GetRowText(row);
  const int left = kLineX + kIndent + 18;
  const int top = (row - m_firstRow) * m_rowHeight;
  UpdateRowTextTip(this, m_tip, point, left, left + MeasureTreeText(this, text.c_str(), false), top,
                   top + m_rowHeight, text.c_str());
}

BOOL CInsetTreeCtrl::CreateTree(CWnd* parent, UINT id, const RECT& rect)
{
  if (!CreateEx(WS_EX_CLIENTEDGE, "VK_InsetTreeCtl", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id))
    return FALSE;
  EnableWindowPainting(m_hWnd);
  int height = 13;
  MeasureWindowFont(this, &m_charWidth, &height);
  // The row is three pixels higher than the font but at least 16, which leaves room for the boxes
  // and the icon: a font of height 13 gives 16, one of 20 gives 23.
  m_rowHeight = std::max({height + 3, 9, 14, 16});
  return TRUE;
}

// Setting the same list and document again keeps focus and scroll position. For a new pair a
// running drag is dropped first, without storing, and the focus index is reset because it meant an
// inset of the previous list.
void CInsetTreeCtrl::SetList(InsetList* list, CPlotDoc* doc)
{
  if (list == m_list && doc == m_doc)
    return;
  EndDrag(false);
  m_list = list;
  m_doc = doc;
  m_focus = -1;
  m_firstRow = 0;
  Changed();
}

// Must follow a change of the list or the selection. The handler runs even without a window, so
// buttons and title stay in step before the tree is created.
void CInsetTreeCtrl::Changed()
{
  if (m_onChange)
    m_onChange();
  if (m_hWnd)
    Invalidate(FALSE);
}

CString CInsetTreeCtrl::GetRowText(int row) const
{
  int inset = -1, sub = 0;
  if (!m_list || !GetInsetTreeRow(*m_list, row, &inset, &sub))
    return CString();
  const InsetRecord& r = m_list->insets[inset];
  return sub == 0 ? r.name : GetInsetLayerRowText(r, sub);
}

// Selects as list boxes do. Plain: this inset alone; Control: toggles it; Shift: the range from
// the focus inset, which stays put as the anchor. With focus on inset 1, Shift on inset 4 selects
// 1 to 4, and Shift on inset 0 afterwards selects 0 and 1. Shift with Control adds the range to
// what is already selected. A layer row selects the inset it belongs to.
void CInsetTreeCtrl::SelectRow(int row, bool shift, bool control, bool scroll)
{
  int inset = -1, sub = 0;
  if (!m_list || !GetInsetTreeRow(*m_list, row, &inset, &sub))
    return;
  // The focus moves here even when Control is about to deselect the inset. The later block covers
  // the remaining cases: no focus yet, or another row of the same inset.
  if (!shift && m_focus >= 0 && m_focus != inset) {
    m_focus = inset;
    m_focusSub = sub;
  }
  if (!control)
    for (InsetRecord& r : m_list->insets)
      r.flags &= ~DWORD(kInsetSelected);
  if (shift && m_focus >= 0 && m_focus < m_list->GetCount()) {
    for (int i = std::min(m_focus, inset); i <= std::max(m_focus, inset); ++i)
      m_list->insets[i].flags |= kInsetSelected;
  } else if (control) {
    m_list->insets[inset].flags ^= kInsetSelected;
  } else {
    m_list->insets[inset].flags |= kInsetSelected;
  }
  if (!shift && Selected(m_list->insets[inset])) {
    EndRename(false);
    m_focus = inset;
    m_focusSub = sub;
  }
  if (scroll) {
    // Scrolls no further than needed: a row above the page becomes the first, one below it the
    // last. With 10 rows per page, row 12 makes row 3 the first.
    if (row < m_firstRow)
      ScrollToRow(row);
    else if (row >= m_firstRow + RowsPerPage())
      ScrollToRow(row - RowsPerPage() + 1);
  }
  Changed();
}

// The reverse of GetInsetTreeRow for the focus, -1 without a valid one. It adds up the rows of the
// insets above it, that is, those with higher indexes.
int CInsetTreeCtrl::FocusRow() const
{
  if (!m_list || m_focus < 0 || m_focus >= m_list->GetCount())
    return -1;
  int row = 0;
  for (int i = m_list->GetCount() - 1; i > m_focus; --i)
    row += 1 + (m_list->insets[i].IsExpanded() ? static_cast<int>(m_list->insets[i].layers.size()) : 0);
  const InsetRecord& r = m_list->insets[m_focus];
  const int subs = r.IsExpanded() ? static_cast<int>(r.layers.size()) : 0;
  // The sub row is clamped because collapsing an inset does not reset it: a focus on layer 2 falls
  // back to the inset's own row once the layers are hidden.
  return row + std::clamp(m_focusSub, 0, subs);
}

// Counts whole rows only and gives at least 1, so the paging arithmetic still works for a tiny
// window or none.
int CInsetTreeCtrl::RowsPerPage() const
{
  RECT client{0, 0, 0, 0};
  if (m_hWnd)
    GetClientRect(&client);
  return std::max(1, static_cast<int>(client.bottom - client.top) / std::max(1, m_rowHeight));
}

// Tells which part of a row lies under the point: 1 the expand box, 2 the visibility box, 3 the
// frame swatch, 4 the icon, 5 the inset's name, 6 a layer's text, 0 nothing. The callers rely on
// this order, since they compare with >= 4 for the parts that drag and activate. The row is
// delivered even when the result is 0.
int CInsetTreeCtrl::HitTest(POINT point, int* rowOut) const
{
  const int row = point.y < 0 ? -1 : RowAt(point.y);
  if (rowOut)
    *rowOut = row;
  int inset = -1, sub = 0;
  if (!m_list || !GetInsetTreeRow(*m_list, row, &inset, &sub))
    return 0;
  // a part counts with one pixel of tolerance on each side
  const auto within = [&point](int left, int right) {
    // The test of left against right keeps an empty text from being hit through the tolerance.
    return left < right && point.x >= left - 1 && point.x <= right + 1;
  };
  if (sub > 0) {
    const int left = kLineX + kIndent + 18;
    return within(left, left + MeasureTreeText(this, GetRowText(row).c_str(), false)) ? 6 : 0;
  }
  const int nameLeft = kIconRight + m_charWidth;
  // The active inset's name is drawn in its own font, so its width must be measured with the same
  // flag that Paint passes to the font setup.
  const int nameWidth = MeasureTreeText(this, m_list->insets[inset].name.c_str(), inset == m_list->activeIndex);
  if (within(kLineX - 4, kLineX + 4))
    return 1;
  if (within(kLineX + 13, kLineX + 25))
    return 2;
  if (within(kSwatchLeft, kSwatchRight))
    return 3;
  if (within(kIconLeft, kIconRight))
    return 4;
  if (within(nameLeft, nameLeft + nameWidth))
    return 5;
  return 0;
}

// To be asked before an edit. Pending edits of the property inspector are committed first, then
// the document's current tool is asked to end; false means the tool stays and the caller must do
// nothing.
bool CInsetTreeCtrl::CanAct() const
{
  if (IsMapViewActive())
    CommitPropertyInspectorEdits();
  if (!m_list || !m_doc)
    return true;
  return !m_doc->CancelTool();
}

// Makes the focus inset active, or turns it off when it already is; it needs exactly one selected
// inset. The active layer's objects are deselected first.
bool CInsetTreeCtrl::ToggleActive()
{
  if (!m_list || m_list->CountSelected() != 1)
    return false;
  const int focus = m_focus >= 0 && m_focus < m_list->GetCount() ? m_focus : m_list->FirstSelected();
  CurrentDocScope scope(m_doc, nullptr);
  if (m_doc)
    if (PlotLayer* layer = m_doc->GetActiveLayer())
      if (CDisplayList* objects = layer->GetDisplayList())
        objects->DeselectAll(false, false);
  // The area to redraw is taken before the switch, while the old active inset is still known, and
  // covers both frames.
  RECT area = m_list->insets[static_cast<size_t>(focus)].FrameBounds();
  if (const InsetRecord* active = m_list->GetActive()) {
    const RECT& a = active->FrameBounds();
    RectUnion(&area, &a);
  }
  CUndoScope undo(kActiveInsetUndo);
  RecordUndoInsetMarker();
  RecordUndoBytes(&m_list->activeIndex, static_cast<int>(sizeof m_list->activeIndex));
  // With inset 2 in focus, an active index of 0 becomes 2, and an active index of 2 becomes -1,
  // meaning none.
  m_list->SetActive(m_list->activeIndex == focus ? -1 : focus);
  undo.End(true);
  if (m_doc) {
    m_doc->InvalidateViews(&area);
    m_doc->SetModifiedFlag(TRUE);
  }
  Changed();
  return true;
}

// Deletes the selected insets as one undo step. The active index is saved beside the list, since
// removing records can shift or clear it.
bool CInsetTreeCtrl::DeleteSelected()
{
  if (!m_list)
    return false;
  CurrentDocScope scope(m_doc, nullptr);
  CUndoScope undo(kDeleteInsetUndo);
  RecordUndoBytes(&m_list->activeIndex, static_cast<int>(sizeof m_list->activeIndex));
  RecordUndoInsets(m_list);
  int focus = -1;
  const int deleted = DeleteSelectedInsets(*m_list, &focus);
  undo.End(deleted > 0);
  // The list proposes the inset to go on with, and selecting it lets a repeated Delete key
  // continue. When the last inset is gone the focus is reset to none.
  if (focus >= 0 && focus < m_list->GetCount()) {
    m_list->insets[static_cast<size_t>(focus)].flags |= kInsetSelected;
    m_focus = focus;
    m_focusSub = 0;
  } else if (m_list->GetCount() == 0) {
    m_focus = -1;
    m_focusSub = 0;
  }
  if (deleted && m_doc) {
    m_doc->InvalidateViews(nullptr);
    m_doc->SetModifiedFlag(TRUE);
  }
  Changed();
  return deleted > 0;
}

void CInsetTreeCtrl::ShowKeyboardContextMenu()
{
  // the map's context menu at the middle of the focus row, or near the
  // screen's corner without one
  POINT screen{10, 10};
  // The row is counted from the first visible one, as in Paint, so the point is in client
  // coordinates until ClientToScreen converts it.
  if (const int row = FocusRow(); row >= 0 && m_hWnd) {
    RECT client{};
    GetClientRect(&client);
    screen = POINT{(client.left + client.right) / 2, (row - m_firstRow) * m_rowHeight + m_rowHeight / 2};
    ClientToScreen(&screen);
  }
  CFrameServices* frame = GetFrameServices();
  if (!frame || !m_list)
    return;
  CurrentDocScope scope(m_doc, nullptr);
  frame->ShowMapContextMenu(this, screen);
}

// Handles the navigation keys. True means the key was one of them, even if nothing could move, so
// that the caller does not pass it on; false is for other keys and for an empty tree.
bool CInsetTreeCtrl::MoveKey(UINT key)
{
  const int rows = GetRowCount();
  if (!m_list || rows == 0)
    return false;
  const int last = rows - 1;
  const int r = FocusRow();
  int target = -1;
  switch (key) {
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = last;
      break;
    case VK_PRIOR:
      // A page step keeps one row in common with the page before: with 10 rows per page, row 25
      // goes up to row 16, and Page Down from 25 goes to 34 or the last row. Without a focus row
      // both page keys do nothing.
      if (r >= 1)
        target = std::max(r - RowsPerPage() + 1, 0);
      break;
    case VK_NEXT:
      if (r >= 0 && r < last)
        target = std::min(r + RowsPerPage() - 1, last);
      break;
    case VK_UP:
    case VK_DOWN: {
      // the nearest row of another inset: the focus inset's own layer rows
      // are passed over
      if (r < 0)
        break;
      const int step = key == VK_UP ? -1 : 1;
      for (int row = r + step; row >= 0 && row <= last; row += step) {
        int inset = -1, sub = 0;
        if (GetInsetTreeRow(*m_list, row, &inset, &sub) && inset != m_focus) {
          target = row;
          break;
        }
      }
      break;
    }
    default:
      return false;
  }
  if (target >= 0)
    SelectRow(target, (GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetKeyState(VK_CONTROL) & 0x8000) != 0, true);
  return true;
}

// Acts like a mouse press at x in the middle of the given row, without the capture, drag and
// rename handling of a real one.
void CInsetTreeCtrl::ClickRow(int row, int x, bool shift, bool control)
{
  const int part = HitTest(POINT{x, (row - m_firstRow) * m_rowHeight + m_rowHeight / 2}, &row);
  if (!PressPart(part, row, shift, control))
    SelectRow(row, shift, control);
}

// Carries out presses that are complete in themselves: empty space clears the selection, part 1
// expands or collapses, part 2 shows or hides. True means done. False means that list and row are
// valid and that selecting is left to the caller.
bool CInsetTreeCtrl::PressPart(int part, int row, bool shift, bool control)
{
  int inset = -1, sub = 0;
  if (part == 0 || !m_list || !GetInsetTreeRow(*m_list, row, &inset, &sub)) {
    if (m_list)
      for (InsetRecord& r : m_list->insets)
        r.flags &= ~DWORD(kInsetSelected);
    EndRename(false);
    Changed();
    return true;
  }
  if (part == 1) {
    // Expansion is only the tree's state, so neither an undo step nor the modified flag goes with
    // it, unlike the visibility below.
    m_list->insets[inset].flags ^= kInsetExpanded;
    Changed();
    return true;
  }
  if (part == 2) {
    CurrentDocScope scope(m_doc, nullptr);
    CUndoScope undo(kVisibilityUndo);
    RecordUndoBytes(&m_list->activeIndex, static_cast<int>(sizeof m_list->activeIndex));
    RecordUndoInsets(m_list);
    m_list->insets[inset].flags ^= kInsetVisible;
    undo.End(true);
    if (m_doc) {
      m_doc->InvalidateViews(nullptr);
      m_doc->SetModifiedFlag(TRUE);
    }
    Changed();
    return true;
  }
  return false;
}

LRESULT CInsetTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_PAINT:
      PaintWindow(this, [this](HDC hdc, const RECT& clip) { Paint(hdc, clip); });
      return 0;
    case WM_LBUTTONDOWN: {
      HideRowTextTip(m_tip);
      if (!CanAct())
        return 0;
      SetFocus();
      if (m_editor) {
        EndRename(true);
        return 0;
      }
      if (m_hWnd)
        SetCapture();
      // Set before anything below can reach EndRename, which releases the mouse capture only while
      // no button is held. Otherwise selecting a row would lose the capture just taken.
      m_buttonHeld = true;
      m_deferredSelect = false;
      m_press = p;
      m_pressPart = HitTest(p, &m_pressRow);
      const bool shift = (wParam & MK_SHIFT) != 0, control = (wParam & MK_CONTROL) != 0;
      if (PressPart(m_pressPart, m_pressRow, shift, control))
        return 0;
      int inset = -1, sub = 0;
      // PressPart has returned false, so the list exists and the row is valid; the inset index
      // needs no further check.
      GetInsetTreeRow(*m_list, m_pressRow, &inset, &sub);
      // A plain click on the name of the inset that already is the focus and the sole selection
      // starts the wait for renaming instead of selecting again.
      if (m_pressPart == 5 && ArmRename(static_cast<UINT>(wParam), inset))
        return 0;
      // a press on a selected inset selects on the release, so that a drag
      // takes every selected inset along
      if (m_list->insets[static_cast<size_t>(inset)].IsSelected())
        m_deferredSelect = true;
      else
        SelectRow(m_pressRow, shift, control);
      return 0;
    }
    case WM_MOUSEMOVE:
      // A drag starts after 3 pixels in either direction, so a shaky click stays a click: from
      // (50,40), a move to (52,42) does nothing and one to (53,40) starts it. The press must have
      // been on the icon, the name or a layer's text.
      if (m_buttonHeld && !m_dragging && m_list && m_focus >= 0 && m_focus < m_list->GetCount() &&
          m_list->insets[m_focus].IsSelected() && m_pressPart >= 4 &&
          (std::abs(p.x - m_press.x) >= 3 || std::abs(p.y - m_press.y) >= 3))
        StartDrag();
      if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
        UpdateToolTip(p);
      if (m_dragging)
        m_lastY = p.y;
      // The target is worked out anew on each move; -1 marks a place where a drop does nothing.
      if (m_dragging && !FindDropTarget(p.y, &m_dropTarget, &m_dropAbove))
        m_dropTarget = -1;
      return 0;
    case WM_LBUTTONUP: {
      // Kept for the test below: Escape during a drag clears the held flag, so the release that
      // follows neither drops nor selects.
      const bool held = m_buttonHeld;
      m_buttonHeld = false;
      // While a rename is armed the capture stays; BeginRename or EndRename releases it.
      if (GetCapture() == this && !m_renameTimer)
        ReleaseCapture();
      if (m_dragging)
        EndDrag(true);
      else if (held && m_deferredSelect)
        SelectRow(m_pressRow, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0);
      m_deferredSelect = false;
      return 0;
    }
    case WM_TIMER:
      // The timer repeats until it is killed, so if the button is still down at this tick, a later
      // one opens the editor.
      if (wParam == kRenameTimer && !m_buttonHeld)
        BeginRename();
      // Lets the tree scroll while the mouse rests near an edge, where no move messages arrive.
      // The step depends on the tick count and the last known height of the mouse.
      if (wParam == kScrollTimer && m_dragging) {
        RECT client{};
        GetClientRect(&client);
        if (const int step = DragScrollStep(++m_scrollTicks, m_lastY, client.bottom))
          ScrollToRow(m_firstRow + step);
      }
      return 0;
    case WM_MOUSEWHEEL: {
      SetFocus();
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // One row for each wheel message, whatever the size of the delta; ScrollToRow keeps the
      // result in range.
      ScrollToRow(m_firstRow + (delta > 0 ? -1 : 1));
      return 0;
    }
    case WM_COMMAND:
      // Leaving the editor, for example by clicking elsewhere, stores the name. Only Escape and
      // other calls with false drop it.
      if (LOWORD(wParam) == kRenameEditorId && HIWORD(wParam) == EN_KILLFOCUS)
        EndRename(true);
      return 0;
    case WM_LBUTTONDBLCLK: {
      if (m_doc && m_doc->CancelTool())
        return 0;
      // The first click of the pair may have armed a rename. Ending it here kills the timer, so
      // that no editor opens over the dialog or after the activation.
      EndRename(true);
      int row = -1, inset = -1, sub = 0;
      const int part = HitTest(p, &row);
      if (!m_list || !GetInsetTreeRow(*m_list, row, &inset, &sub))
        return 0;
      if (part == 3)
        EditFrameProperties(inset);
      else if (part >= 4)
        ToggleActive();
      return 0;
    }
    case WM_SETFOCUS:
      // Gives the arrow keys a starting row when the tree is entered without a focus. Nothing is
      // selected by this.
      if (m_list && (m_focus < 0 || m_focus >= m_list->GetCount()) && GetRowCount() > 0) {
        int inset = -1, sub = 0;
        GetInsetTreeRow(*m_list, 0, &inset, &sub);
        m_focus = inset;
        m_focusSub = sub;
        Changed();
      }
      break;
    case WM_RBUTTONDOWN:
      if (CanAct())
        SetFocus();
      return 0;
    case WM_CONTEXTMENU:
      // Windows sends -1,-1 when the menu was asked for by keyboard; the menu then goes to the
      // focus row instead of the mouse.
      if (GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1) {
        ShowKeyboardContextMenu();
        return 0;
      }
      break;
    case WM_RBUTTONUP: {
      if (!CanAct())
        return 0;
      SetFocus();
      if (m_editor)
        return 0;
      POINT screen = p;
      ClientToScreen(&screen);
      // The menu items are enabled by the same test as the tool bar buttons, so the two cannot
      // disagree.
      if (auto* bar = dynamic_cast<CInsetManagerBar*>(GetParent()))
        ShowPaneContextMenu(126, screen, bar, [bar](unsigned id) { return bar->IsCommandEnabled(id); });
      return 0;
    }
    case WM_KEYDOWN:
      HideRowTextTip(m_tip);
      if (m_doc && m_doc->CancelTool())
        return 0;
      // Space flips each selected inset on its own: of one shown and one hidden inset, the shown
      // one disappears and the other appears. The show and hide commands bring all selected ones
      // to the same state instead.
      if (wParam == VK_SPACE && m_list && CountSelectedInsets(*m_list) > 0 && GetParent()) {
        CurrentDocScope scope(m_doc, nullptr);
        CUndoScope undo(kVisibilityUndo);
        RecordUndoBytes(&m_list->activeIndex, static_cast<int>(sizeof m_list->activeIndex));
        RecordUndoInsets(m_list);
        for (InsetRecord& r : m_list->insets)
          if (Selected(r))
            r.flags ^= kInsetVisible;
        undo.End(true);
        if (m_doc) {
          m_doc->InvalidateViews(nullptr);
          m_doc->SetModifiedFlag(TRUE);
        }
        Changed();
        return 0;
      }
      if (wParam == VK_ESCAPE) {
        if (m_dragging) {
          EndDrag(false);
          m_buttonHeld = false;
          if (GetCapture() == this)
            ReleaseCapture();
        } else {
          EndRename(false);
        }
        return 0;
      }
      if (wParam == VK_RETURN) {
        if (m_editor)
          EndRename(true);
        else
          ToggleActive();
        return 0;
      }
      if (wParam == VK_DELETE) {
        if (m_list && CountSelectedInsets(*m_list) > 0)
          DeleteSelected();
        return 0;
      }
      if (wParam == kContextMenuKey || (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000))) {
        ShowKeyboardContextMenu();
        return 0;
      }
      if (MoveKey(static_cast<UINT>(wParam)))
        return 0;
      break;
    case WM_GETDLGCODE:
      return 129;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Draws only the rows that touch the clip rectangle. The positions of the parts must agree with
// HitTest, or clicks would land beside what is drawn.
void CInsetTreeCtrl::Paint(HDC hdc, const RECT& clip)
{
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC())
    return;
  FillPaintBackground(dc, clip, kWindowColor);
  const int rows = GetRowCount();
  for (int row = std::max(m_firstRow, RowAt(int(clip.top))); row < rows && (row - m_firstRow) * m_rowHeight <= clip.bottom;
       ++row) {
    int inset = -1, sub = 0;
    GetInsetTreeRow(*m_list, row, &inset, &sub);
    const InsetRecord& r = m_list->insets[inset];
    const int top = (row - m_firstRow) * m_rowHeight, mid = top + m_rowHeight / 2;
    const bool active = inset == m_list->activeIndex;
    dc.SetLineStyle(0);
    dc.SetLineWidthLogical(1);
    dc.SetLineColor(RGB(128, 128, 128));
    int textLeft = kLineX + kIndent + 18;
    if (sub == 0) {
      if (active && sub == 0) {
        IMAPOINT tri[3] = {{2.0, double(top + 2)}, {2.0, double(top + m_rowHeight - 2)}, {12.0, double(mid)}};
        dc.SetFillStyle(IMA_FS_SOLID);
        dc.SetFillColor(RGB(255, 0, 0));
        dc.SetLineStyle(IMA_LS_NULL);
        dc.Polygon(tri, 3);
        dc.SetLineStyle(0);
      }
      dc.SetFillStyle(IMA_FS_SOLID);
      dc.SetFillColor(kWindowColor);
      dc.Rectangle(kLineX - 4, mid - 4, kLineX + 5, mid + 5);
      dc.SetLineColor(RGB(0, 0, 0));
      dc.MoveTo(kLineX - 2, mid);
      dc.LineTo(kLineX + 3, mid);
      // The horizontal stroke is there in both states; the vertical one turns the minus into a
      // plus for a collapsed inset.
      if (!(r.flags & kInsetExpanded)) {
        dc.MoveTo(kLineX, mid - 2);
        dc.LineTo(kLineX, mid + 3);
      }
      dc.SetLineColor(RGB(64, 64, 64));
      dc.Rectangle(kLineX + 13, mid - 5, kLineX + 24, mid + 6);
      if (r.flags & kInsetVisible) {
        dc.MoveTo(kLineX + 15, mid);
        dc.LineTo(kLineX + 17, mid + 3);
        dc.LineTo(kLineX + 22, mid - 3);
      }
      // The frame's swatch in its line and fill, then the inset icon.
      LINEBUNDLE line;
      // Works on a copy, because the width is scaled down for the small swatch and the inset's own
      // line must not change. The division is by whole numbers: 40 becomes 2, 10 becomes 0.
      line.CopyFields(r.frame.m_line);
      line.width = static_cast<SHORT>(line.width / 20);
      const CObjectDocument* styles = m_doc;
      dc.SetLineBundle(&line, styles ? styles->GetLineStyleTable() : nullptr);
      dc.SetFillBundle(&r.frame.m_fill, styles ? styles->GetFillPatternTable() : nullptr);
      dc.Rectangle(kSwatchLeft + 2, top + 2, kSwatchRight - 2, top + m_rowHeight - 2);
      dc.SetLineStyle(0);
      dc.SetLineWidthLogical(1);
      dc.SetFillStyle(IMA_FS_SOLID);
      dc.SetLineColor(RGB(0xCC, 0x33, 0x00));
      dc.SetFillColor(RGB(255, 255, 255));
      dc.Rectangle(kIconLeft + 1, top + 3, kIconRight + 1, top + m_rowHeight - 2);
      dc.SetLineColor(RGB(0x00, 0x99, 0x33));
      dc.SetFillColor(RGB(255, 255, 0));
      dc.Rectangle(kIconLeft + 5, top + 7, kIconRight - 6, top + m_rowHeight - 6);
      textLeft = kIconRight + m_charWidth;
    } else {
      dc.MoveTo(kLineX + kIndent, top);
      dc.LineTo(kLineX + kIndent, mid);
      dc.LineTo(kLineX + kIndent + 14, mid);
    }
    const CString text = sub == 0 ? r.name : GetInsetLayerRowText(r, sub);
    SetupTreeFont(dc, active);
    double cx = 0, cy = 0;
    dc.GetTextExtent(text, &cx, &cy);
    // Only the inset's own row is highlighted, though a click on a layer row selects the inset
    // too.
    const bool marked = sub == 0 && Selected(r);
    if (marked) {
      dc.SetFillStyle(IMA_FS_SOLID);
      dc.SetFillColor(kHighlightColor);
      dc.SetLineStyle(IMA_LS_NULL);
      dc.Rectangle(textLeft - 2, top + 1, textLeft + cx + 2, top + m_rowHeight - 1);
    }
    dc.SetTextBkMode(IMA_TRANSPARENT);
    dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
    dc.SetTextColor(marked ? kHighlightTextColor : kWindowTextColor);
    dc.TextOut(textLeft, top + (m_rowHeight - cy) / 2, text);
  }
}

// Shared by all trees. 0 goes back to the double-click time, which leaves room for a second click
// before the editor opens.
void CInsetTreeCtrl::SetRenameDelay(UINT milliseconds) { g_renameDelay = milliseconds; }

// Starts the wait before renaming; true if the press was taken for that. It needs the focus inset
// as the sole selection, no Shift or Control and no open editor. Without a window no timer can
// run, and the caller has to call BeginRename itself.
bool CInsetTreeCtrl::ArmRename(UINT keyFlags, int inset)
{
  if (m_editor || !m_list || inset != m_focus || (keyFlags & (MK_SHIFT | MK_CONTROL)) ||
      m_list->CountSelected() != 1)
    return false;
  if (m_hWnd) {
    SetCapture();
    m_renameTimer = SetTimer(kRenameTimer, g_renameDelay ? g_renameDelay : GetDoubleClickTime());
  }
  return true;
}

void CInsetTreeCtrl::BeginRename()
{
  // The timer goes first: it would otherwise keep firing while the editor is open.
  if (m_renameTimer) {
    KillTimer(kRenameTimer);
    m_renameTimer = 0;
  }
  if (m_hWnd && GetCapture() == this)
    ReleaseCapture();
  if (!m_list || m_focus < 0 || m_focus >= m_list->GetCount() || m_editor)
    return;
  // the focus inset's own row
  int row = 0;
  // FocusRow is no help here, because it may give one of the layer rows, while the editor belongs
  // over the inset's name.
  for (int i = m_list->GetCount() - 1; i > m_focus; --i)
    row += 1 + (m_list->insets[i].IsExpanded() ? static_cast<int>(m_list->insets[i].layers.size()) : 0);
  const int left = kIconRight + m_charWidth;
  if (row < m_firstRow)
    ScrollToRow(row);
  const int top = (row - m_firstRow) * m_rowHeight;
  RECT client{0, 0, 280, 100};
  if (m_hWnd)
    GetClientRect(&client);
  const CString& name = m_list->insets[m_focus].name;
  const int width = static_cast<int>(name.GetLength()) * m_charWidth;
  // The editor is two characters wider than the name and stops at the client edge. With a
  // character width of 7, a name of 10 characters gives a right side of left + 84.
  RECT r{left - 2, top - 1, std::min<int>(client.right, left + width + 2 * m_charWidth), top + m_rowHeight};
  m_editor = new CEdit;
  if (!m_editor->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r, this, kRenameEditorId)) {
    delete m_editor;
    m_editor = nullptr;
    return;
  }
  m_editor->SetWindowText(name);
  m_editor->SetLimitText(255);
  m_editor->SetSel(0, -1);
  m_editor->SetFocus();
  if (m_hWnd)
    Invalidate(FALSE);
}

// Closes the editor, storing its text if asked, and also cancels a rename that is only armed. Safe
// to call with neither pending.
void CInsetTreeCtrl::EndRename(bool store)
{
  // Destroying the editor takes the focus from it, which sends EN_KILLFOCUS and leads back here.
  // The flag stops that second call from handling the same editor again.
  if (m_inEndRename)
    return;
  m_inEndRename = true;
  if (m_renameTimer) {
    KillTimer(kRenameTimer);
    m_renameTimer = 0;
  }
  if (m_hWnd && GetCapture() == this && !m_buttonHeld)
    ReleaseCapture();
  if (m_editor) {
    CEdit* editor = m_editor;
    // The member is cleared before the window is destroyed, so nothing reached from there sees a
    // dying editor.
    m_editor = nullptr;
    if (store && m_list && m_focus >= 0 && m_focus < m_list->GetCount()) {
      CString text;
      editor->GetWindowText(text);
      CurrentDocScope scope(m_doc, nullptr);
      m_list->insets[m_focus].SetName(text.GetString());
      if (m_doc)
        m_doc->SetModifiedFlag(TRUE);
    }
    editor->DestroyWindow();
    delete editor;
    Changed();
  }
  m_inEndRename = false;
}

// Finds the gap between insets nearest to y. Only places within a quarter of a row of a row
// boundary count, and a boundary inside one inset's layer rows is refused. The result names the
// inset over the gap; above is true only at the tree's top edge.
bool CInsetTreeCtrl::FindDropTarget(int y, int* target, bool* above) const
{
  *target = -1;
  *above = false;
  const int rows = GetRowCount();
  if (!m_list || rows == 0)
    return false;
  const double c = static_cast<double>(y) / m_rowHeight + m_firstRow;
  const double fraction = c - std::floor(c);
  if (c < -0.25 || c > rows + 0.25 || (fraction > 0.25 && fraction < 0.75))
    return false;
  // With rows 16 high and no scrolling, y 33 gives c 2.06 and e 1: the gap between rows 1 and 2,
  // valid if they belong to different insets. y 40 gives 2.5, the middle of a row, and was refused
  // before.
  const int e = static_cast<int>(c - 0.5);
  int inset = -1, sub = 0;
  if (c <= 0.25 || c >= rows - 0.25) {
    if (!GetInsetTreeRow(*m_list, std::clamp(e, 0, rows - 1), &inset, &sub))
      return false;
  } else {
    int other = -1;
    if (!GetInsetTreeRow(*m_list, e, &inset, &sub) || !GetInsetTreeRow(*m_list, e + 1, &other, &sub) ||
        other == inset)
      return false;
  }
  *target = inset;
  *above = c <= 0.25;
  return true;
}

// Ends a rename first, as its timer would open an editor in the middle of the drag. Until the
// mouse moves again, the press position stands in for the height the scroll timer uses.
void CInsetTreeCtrl::StartDrag()
{
  EndRename(false);
  m_dragging = true;
  m_dropTarget = -1;
  m_scrollTicks = 0;
  m_lastY = m_press.y;
  m_scrollTimer = SetTimer(kScrollTimer, 50);
}

void CInsetTreeCtrl::ScrollToRow(int row)
{
  // The outer max also covers an empty tree, where the inner min gives -1.
  row = std::max(0, std::min(row, GetRowCount() - 1));
  if (row == m_firstRow)
    return;
  m_firstRow = row;
  if (m_hWnd)
    Invalidate();
}

// Ends a drag and, if store is set and there is a target, moves the selected insets there. The
// drag flag and the scroll timer are cleared in any case, so it can be called when no drag runs.
bool CInsetTreeCtrl::EndDrag(bool store)
{
  const bool was = m_dragging;
  m_dragging = false;
  if (m_scrollTimer) {
    KillTimer(kScrollTimer);
    m_scrollTimer = 0;
  }
  if (!was || !store || !m_list || m_dropTarget < 0)
    return false;
  CurrentDocScope scope(m_doc, nullptr);
  CUndoScope undo(kOrderUndo);
  RecordUndoBytes(&m_list->activeIndex, static_cast<int>(sizeof m_list->activeIndex));
  RecordUndoInsets(m_list);
  // The tree runs against the list, so a drop under inset i means position i and one above it i +
  // 1. With three insets, the top edge gives 2 + 1 = 3, the very front, and the gap under the last
  // row gives 0, the back.
  const int moved = m_list->MoveSelectedTo(m_dropTarget + (m_dropAbove ? 1 : 0));
  undo.End(moved > 0);
  if (m_doc) {
    const RECT frames = m_list->GetFramesBounds();
    m_doc->InvalidateViews(&frames);
    m_doc->SetModifiedFlag(TRUE);
  }
  Changed();
  return moved > 0;
}

// Opens the shape sheet on the frame inside one undo step; the insets are recorded before, as the
// sheet edits the record in place. An invalid index gives false.
bool CInsetTreeCtrl::EditFrameProperties(int index)
{
  if (!m_list || index < 0 || index >= m_list->GetCount())
    return false;
  CurrentDocScope scope(m_doc, nullptr);
  CUndoScope undo(kEditInsetUndo);
  RecordUndoInsets(m_list);
  InsetRecord& inset = m_list->insets[index];
  RECT area = inset.FrameBounds();
  // the shape sheet: the frame's line, fill and shape, inside this step
  const bool changed = EditShapeProperties(&inset.frame, "Inset Frame Properties");
  undo.End(changed);
  if (changed && m_doc) {
    // The old bounds are already in area; adding the new extent makes the redraw remove the old
    // frame as well as draw the new one.
    inset.AddAffectedArea(&area);
    m_doc->SetModifiedFlag(TRUE);
    m_doc->InvalidateViews(&area);
  }
  Changed();
  return changed;
}

// ---------------------------------------------------------------------------
// The pane

CInsetManagerBar::CInsetManagerBar() : m_title("Inset Manager - Active: None") {}

CInsetManagerBar::~CInsetManagerBar()
{
  // Another pane may have registered itself since; only the current one withdraws from the hook.
  if (g_insets == this) {
    g_insets = nullptr;
    SetInsetChangeHook(nullptr);
  }
}

CInsetManagerBar* CInsetManagerBar::GetInstance() { return g_insets; }

bool CInsetManagerBar::CreateIn(CWnd* bar)
{
  CRect rect(0, 0, 280, 100);
  if (!CreatePane(bar, kPaneId, &rect))
    return false;
  if (!m_toolBar.CreateBar(this, kToolBarId, CRect(0, 0, rect.Width(), 24), kPaneButtonArt, kInsetButtons,
                           static_cast<int>(std::size(kInsetButtons))))
    return false;
  m_toolBar.SetOwnerWnd(this);
  m_toolBar.SetKeepToolButton(ID_INSET_MOVE_SIZE);
  m_toolBar.SetWindowText("Inset Settings");
  if (!m_tree.CreateTree(this, kTreeId, CRect(1, 25, rect.Width() - 1, rect.Height() - 1)))
    return false;
  // Runs at each Changed of the tree, which is why the tree's methods need not know the buttons or
  // the title.
  m_tree.SetChangeHandler([this] {
    UpdateButtons();
    SetTitle(false);
  });
  // Registered only after the tool bar and tree exist, since the hooks go straight to the tree.
  g_insets = this;
  SetInsetChangeHook(InsetsChanged);
  SetInsetClickHook(InsetClick);
  SetActiveInsetHook(ActiveZoomInset);
  CRect client;
  GetClientRect(&client);
  Layout(client.Width(), client.Height());
  UpdateButtons();
  return true;
}

void CInsetManagerBar::Layout(int cx, int cy)
{
  LayoutBarAndTree(&m_toolBar, m_toolBar.GetBarHeight(), &m_tree, cx, cy);
}

void CInsetManagerBar::AttachPlotDocument(CPlotDoc* doc)
{
  m_doc = doc;
  m_tree.SetList(doc ? &doc->m_insets : nullptr, doc);
  // Done here as well as in the tree's handler, because SetList returns early when list and
  // document are unchanged.
  SetTitle(false);
  UpdateButtons();
}

// A document other than the attached one is ignored, so closing it leaves the pane as it is.
void CInsetManagerBar::DetachPlotDocument(CPlotDoc* doc)
{
  if (doc && doc == m_doc) {
    m_doc = nullptr;
    m_tree.SetList(nullptr, nullptr);
    SetTitle(true);
  }
}

// A document of another kind fails the cast and arrives as null, which empties the pane.
void CInsetManagerBar::AttachDocument(CDocument* doc) { AttachPlotDocument(dynamic_cast<CPlotDoc*>(doc)); }
void CInsetManagerBar::Clear()
{
  if (m_doc)
    DetachPlotDocument(m_doc);
}
void CInsetManagerBar::Refresh(bool) { m_tree.Changed(); }

// Names the active inset, or None on reset, without a document or when the index is outside the
// list.
void CInsetManagerBar::SetTitle(bool reset)
{
  const InsetList* list = m_tree.GetList();
  if (!reset && m_doc && list == &m_doc->m_insets && list->activeIndex >= 0 && list->activeIndex < list->GetCount())
    m_title = CString("Inset Manager - Active: ") + list->insets[list->activeIndex].name;
  else
    m_title = "Inset Manager - Active: None";
  SetPaneTitle(m_title);
}

// The single source for buttons, menu items and RunCommand. Without a list nothing is enabled, and
// an unknown id is disabled.
bool CInsetManagerBar::IsCommandEnabled(UINT id) const
{
  const InsetList* list = m_tree.GetList();
  if (!list)
    return false;
  const int selected = CountSelectedInsets(*list);
  const int count = list->GetCount();
  switch (id) {
    case ID_INSET_NEW:
      return true;
    case ID_INSET_DELETE:
    case ID_INSET_SHOW:
    case ID_INSET_HIDE:
      return selected > 0;
    case ID_INSET_ACTIVATE:
    case ID_INSET_MANAGE_LAYERS:
    case ID_INSET_RENAME:
    case ID_INSET_PROPERTIES:
      return selected == 1;
    case ID_INSET_MOVE_FORWARD:
    case ID_INSET_MOVE_TO_FRONT:
      // Several selected insets may always be moved; a single one only if it is not yet at that
      // end. Selected being 1 ensures that the list has a last record.
      return selected > 1 || (selected == 1 && !Selected(list->insets[count - 1]));
    case ID_INSET_MOVE_BACKWARD:
    case ID_INSET_MOVE_TO_BACK:
      return selected > 1 || (selected == 1 && !Selected(list->insets[0]));
    case ID_INSET_SHOW_ALL:
    case ID_INSET_HIDE_ALL:
    case ID_INSET_SELECT_ALL:
      return count > 0;
    case ID_INSET_MOVE_SIZE:
      return list->GetActive() != nullptr;
    case ID_INSET_FIT_TO_BOX: {
      const InsetRecord* active = list->GetActive();
      if (!active || !m_doc)
        return false;
      for (PlotLayer* layer : active->layers) {
        // The inset keeps bare layer pointers, so membership in the document is checked before the
        // layer is touched.
        if (!layer || !m_doc->m_layers.Contains(layer))
          continue;
        // There must be something to fit: an object in one of the layers, or the graticule layer
        // while the graticule is shown.
        if ((layer->GetDisplayList() && layer->GetDisplayList()->GetCount() > 0) ||
            (layer->IsGraticuleLayer() && m_doc->m_mapFrame.GraticuleShown()))
          return true;
      }
      return false;
    }
    default:
      return false;
  }
}

bool CInsetManagerBar::IsCommandChecked(UINT id) const
{
  if (id != ID_INSET_MOVE_SIZE || !m_doc)
    return false;
  CTool* tool = m_doc->GetCurrentTool();
  return tool && tool->GetToolId() == static_cast<int>(ID_INSET_MOVE_SIZE);
}

void CInsetManagerBar::UpdateButtons()
{
  if (!m_toolBar.GetSafeHwnd())
    return;
  for (UINT id : kInsetButtons) {
    m_toolBar.EnableButton(id, IsCommandEnabled(id));
    m_toolBar.CheckButton(id, IsCommandChecked(id));
  }
}

// Runs one inset command. The result says whether the id belongs to the pane, not whether anything
// happened: a disabled command is still taken, and only foreign ids go on to the base class.
bool CInsetManagerBar::RunCommand(UINT id)
{
  InsetList* list = m_tree.GetList();
  if (!list || !IsCommandEnabled(id))
    return (id >= ID_INSET_NEW && id <= ID_INSET_RENAME) || id == ID_INSET_MOVE_SIZE || id == ID_INSET_FIT_TO_BOX;
  // nothing while the digitizer is the map's tool; another tool ends first
  if (!m_tree.CanAct())
    return true;
  CurrentDocScope scope(m_doc, nullptr);
  // To be called after the undo scope opens and before the list is touched, as it saves the state
  // undo returns to.
  auto record = [list] {
    RecordUndoBytes(&list->activeIndex, static_cast<int>(sizeof list->activeIndex));
    RecordUndoInsets(list);
  };
  auto changed = [this] {
    if (m_doc) {
      m_doc->InvalidateViews(nullptr);
      m_doc->SetModifiedFlag(TRUE);
    }
  };
  switch (id) {
    case ID_INSET_NEW: {
      CUndoScope undo(kNewInsetUndo);
      record();
      double zoom = 1.0;
      POINT origin{0, 0};
      int margin = 0;
      CurrentViewZoom(m_doc, &zoom, &origin, &margin);
      // The new inset takes the zoom, origin and margin of the document's first view and becomes
      // the active one at once.
      list->SetActive(CreateInset(m_doc, nullptr, zoom, origin, margin));
      undo.End(true);
      changed();
      break;
    }
    case ID_INSET_DELETE:
      m_tree.DeleteSelected();
      break;
    case ID_INSET_PROPERTIES:
      m_tree.EditFrameProperties(FirstSelectedInset(*list));
      break;
    case ID_INSET_RENAME:
      // With a window the editor opens when the timer fires; without one it is opened directly.
      if (m_tree.ArmRename(0, m_tree.GetFocusInset()) && !m_tree.GetSafeHwnd())
        m_tree.BeginRename();
      break;
    case ID_INSET_MOVE_SIZE:
      StartMoveSizeTool(ID_INSET_MOVE_SIZE);
      break;
    case ID_INSET_FIT_TO_BOX:
      FitToInsetBox();
      break;
    case ID_INSET_ACTIVATE:
      m_tree.ToggleActive();
      break;
    case ID_INSET_SHOW:
    case ID_INSET_HIDE:
    case ID_INSET_SHOW_ALL:
    case ID_INSET_HIDE_ALL: {
      const bool show = id == ID_INSET_SHOW || id == ID_INSET_SHOW_ALL;
      const bool selectedOnly = id == ID_INSET_SHOW || id == ID_INSET_HIDE;
      CUndoScope undo(kVisibilityUndo);
      record();
      bool any = false;
      // Flips only the insets whose state differs from the wanted one. If all are already right,
      // the undo step is ended as empty and the document stays unmodified.
      for (InsetRecord& r : list->insets)
        if ((!selectedOnly || Selected(r)) && ((r.flags & kInsetVisible) != 0) != show) {
          r.flags ^= kInsetVisible;
          any = true;
        }
      undo.End(any);
      if (any)
        changed();
      break;
    }
    case ID_INSET_SELECT_ALL:
      for (InsetRecord& r : list->insets)
        r.flags |= kInsetSelected;
      break;
    case ID_INSET_MOVE_FORWARD:
    case ID_INSET_MOVE_BACKWARD:
    case ID_INSET_MOVE_TO_FRONT:
    case ID_INSET_MOVE_TO_BACK: {
      CUndoScope undo(kOrderUndo);
      record();
      const int moved = id == ID_INSET_MOVE_FORWARD    ? MoveSelectedInsetsForward(*list)
                        : id == ID_INSET_MOVE_BACKWARD ? MoveSelectedInsetsBackward(*list)
                        : id == ID_INSET_MOVE_TO_FRONT ? MoveSelectedInsetsTo(*list, list->GetCount())
                                                       : MoveSelectedInsetsTo(*list, 0);
      undo.End(moved > 0);
      if (moved)
        changed();
      break;
    }
    case ID_INSET_MANAGE_LAYERS: {
      const int first = FirstSelectedInset(*list);
      CUndoScope undo(kEditInsetUndo);
      record();
      // The dialog writes to the record only in OnOK, so cancelling leaves the inset as it was.
      CInsetLayersDlg dialog(m_doc, &list->insets[first]);
      const bool ok = dialog.DoModal() == IDOK;
      undo.End(ok);
      if (ok)
        changed();
      break;
    }
    default:
      break;
  }
  m_tree.Changed();
  return true;
}

// Called for a click on the map. A click on an inset that is not active activates it, one outside
// all insets turns the active one off. With inset 1 active, a click on inset 2 gives 2, one on
// bare page gives -1, and one inside inset 1 returns false with nothing changed. Static, so it
// works without a pane.
bool CInsetManagerBar::ActivateInsetAtPoint(CPlotDoc* doc, const GPOINT& page)
{
  if (!doc)
    return false;
  InsetList& list = doc->m_insets;
  const int hit = list.HitTest(page);
  const InsetRecord* active = list.GetActive();
  const bool missedActive = active && !active->FrameContains(page);
  if (!((hit >= 0 && hit != list.activeIndex) || (hit < 0 && missedActive)))
    return false;
  CurrentDocScope scope(doc, nullptr);
  if (PlotLayer* layer = doc->GetActiveLayer())
    if (CDisplayList* objects = layer->GetDisplayList())
      objects->DeselectAll(false, false);
  CUndoScope undo(kActiveInsetUndo);
  RecordUndoInsetMarker();
  RecordUndoBytes(&list.activeIndex, static_cast<int>(sizeof list.activeIndex));
  RECT area;
  RectSetEmpty(&area);
  if (hit >= 0)
    area = list.insets[static_cast<size_t>(hit)].FrameBounds();
  if (active) {
    const RECT& a = active->FrameBounds();
    if (area.left > area.right)
      area = a;
    else
      RectUnion(&area, &a);
  }
  list.SetActive(hit);
  undo.End(true);
  doc->InvalidateViews(&area);
  doc->SetModifiedFlag(TRUE);
  // The tree may show another document's insets or not exist at all; only a pane on this document
  // needs the refresh.
  if (g_insets && g_insets->GetAttachedDocument() == doc)
    g_insets->Tree().Changed();
  return true;
}

bool CInsetManagerBar::FitToInsetBox()
{
  InsetList* list = m_tree.GetList();
  InsetRecord* inset = list ? list->GetActive() : nullptr;
  if (!inset || !m_doc)
    return false;
  // the map view's Fit to Window of the inset, on this document's view
  CurrentDocScope scope(m_doc, nullptr);
  CUndoScope undo(kZoomUndo);
  FitToWindow(true);
  undo.End(true);
  return true;
}

BOOL CInsetManagerBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // the tool the bar started stays: the command goes the map window's way
  // to the current tool
  if (LOWORD(wParam) == ID_KEEP_TOOL) {
    if (CWnd* main = AfxGetMainWnd())
      main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_KEEP_TOOL, 0), 0);
    return TRUE;
  }
  if (RunCommand(LOWORD(wParam)))
    return TRUE;
  return CWnd::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------
// Dialog 667

CInsetLayersDlg::CInsetLayersDlg(CPlotDoc* doc, InsetRecord* inset, CWnd* parent)
    : CLXDialog(667, parent), m_doc(doc), m_inset(inset)
{
  EnsureProgramDialogs();
}

// Fills both lists from the top layer down: the document's list is walked from its tail, the
// inset's layers in reverse. Each entry carries its layer pointer as item data, which the other
// methods read instead of the name, since names may repeat.
BOOL CInsetLayersDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  char caption[300];
  std::snprintf(caption, sizeof caption, "Assign Layers to Selected Inset - %s", m_inset->name.GetString());
  SetWindowText(caption);
  auto* available = static_cast<CListBox*>(GetDlgItem(kAvailableId));
  auto* chosen = static_cast<CListBox*>(GetDlgItem(kChosenId));
  CLayerList& layers = m_doc->GetLayerList();
  for (POSITION pos = layers.GetTailPosition(); pos;) {
    PlotLayer* l = layers.GetPrevLayer(pos);
    const int i = available->AddString(l->GetName());
    available->SetItemData(i, reinterpret_cast<DWORD_PTR>(l));
  }
  for (auto it = m_inset->layers.rbegin(); it != m_inset->layers.rend(); ++it) {
    const int i = chosen->AddString((*it)->GetName());
    chosen->SetItemData(i, reinterpret_cast<DWORD_PTR>(*it));
  }
  if (chosen->GetCount() > 0)
    chosen->SetSel(0, TRUE);
  UpdateButtons();
  return TRUE;
}

std::vector<PlotLayer*> CInsetLayersDlg::Chosen() const
{
  std::vector<PlotLayer*> out;
  auto* chosen = static_cast<CListBox*>(GetDlgItem(kChosenId));
  for (int i = 0; chosen && i < chosen->GetCount(); ++i)
    out.push_back(reinterpret_cast<PlotLayer*>(chosen->GetItemData(i)));
  return out;
}

void CInsetLayersDlg::UpdateButtons()
{
  auto* available = static_cast<CListBox*>(GetDlgItem(kAvailableId));
  auto* chosen = static_cast<CListBox*>(GetDlgItem(kChosenId));
  const std::vector<PlotLayer*> now = Chosen();
  bool canAdd = false;
  for (int i = 0; i < available->GetCount(); ++i)
    if (available->GetSel(i) > 0) {
      auto* l = reinterpret_cast<PlotLayer*>(available->GetItemData(i));
      // One selected layer that is not yet chosen is enough; OnAdd skips the others.
      canAdd = canAdd || std::find(now.begin(), now.end(), l) == now.end();
    }
  GetDlgItem(kAddId)->EnableWindow(canAdd);
  // The inset has to keep a layer, so a list of one cannot be reduced. OnRemove checks separately
  // for a selection of all entries.
  GetDlgItem(kRemoveId)->EnableWindow(chosen->GetCount() >= 2 && chosen->GetSelCount() > 0);
}

// Puts the layer where the document's order wants it. With layers A, B, C, D from the bottom and
// D, A chosen, C stops at A, the first one below it, and the list becomes D, C, A. A layer below
// all the others goes to the end.
void CInsetLayersDlg::InsertChosen(PlotLayer* layer)
{
  auto* chosen = static_cast<CListBox*>(GetDlgItem(kChosenId));
  CLayerList& layers = m_doc->GetLayerList();
  int at = chosen->GetCount();
  for (int i = 0; i < chosen->GetCount(); ++i) {
    auto* other = reinterpret_cast<PlotLayer*>(chosen->GetItemData(i));
    // the chosen list runs from the top: stop before the first layer below
    if (layers.IsBefore(other, layer, true)) {
      at = i;
      break;
    }
  }
  const int i = chosen->InsertString(at, layer->GetName());
  chosen->SetItemData(i, reinterpret_cast<DWORD_PTR>(layer));
}

void CInsetLayersDlg::OnAdd()
{
  auto* available = static_cast<CListBox*>(GetDlgItem(kAvailableId));
  for (int i = 0; i < available->GetCount(); ++i)
    if (available->GetSel(i) > 0) {
      auto* l = reinterpret_cast<PlotLayer*>(available->GetItemData(i));
      // Read again on each pass, so that layers added by this loop count as chosen too.
      const std::vector<PlotLayer*> now = Chosen();
      if (std::find(now.begin(), now.end(), l) == now.end())
        InsertChosen(l);
    }
  UpdateButtons();
}

void CInsetLayersDlg::OnRemove()
{
  auto* chosen = static_cast<CListBox*>(GetDlgItem(kChosenId));
  const int count = chosen->GetCount();
  if (chosen->GetSelCount() >= count)
    return;  // the chosen list never becomes empty
  int highest = -1;
  // From the end backwards, because deleting an entry moves only those after it and the indexes
  // still to be visited stay right.
  for (int i = count - 1; i >= 0; --i)
    if (chosen->GetSel(i) > 0) {
      if (highest < 0)
        highest = i;
      chosen->DeleteString(static_cast<UINT>(i));
    }
  if (chosen->GetCount() > 0) {
    const int removedBelow = count - chosen->GetCount();
    // Selects the entry that followed the lowest removed one, or the last. Of five entries,
    // removing 1 and 3 leaves three; 3 + 1 - 2 = 2 is the former entry 4.
    const int next = std::min(highest + 1 - removedBelow, chosen->GetCount() - 1);
    chosen->SetSel(-1, FALSE);
    chosen->SetSel(std::max(0, next), TRUE);
  }
  UpdateButtons();
}

BOOL CInsetLayersDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  switch (LOWORD(wParam)) {
    case kAddId:
      OnAdd();
      return TRUE;
    case kRemoveId:
      OnRemove();
      return TRUE;
    case kAvailableId:
      // a double click adds the clicked layer alone
      if (HIWORD(wParam) == LBN_DBLCLK) {
        auto* available = static_cast<CListBox*>(GetDlgItem(kAvailableId));
        const int clicked = available->GetCurSel();
        if (clicked >= 0) {
          // In a list with multiple selection, -1 clears all entries, so layers marked earlier are
          // not added by the double click.
          available->SetSel(-1, FALSE);
          available->SetSel(clicked, TRUE);
          OnAdd();
        }
        return TRUE;
      }
      UpdateButtons();
      return TRUE;
    case kChosenId:
      UpdateButtons();
      return TRUE;
    default:
      return CLXDialog::OnCommand(wParam, lParam);
  }
}

// The only place that changes the inset. It works on the caller's record directly, so that record
// must stay in place while the dialog is open, and the caller must have recorded it for undo.
void CInsetLayersDlg::OnOK()
{
  m_inset->flags &= ~DWORD(kInsetExpanded);
  const std::vector<PlotLayer*> chosen = Chosen();
  // stored in layer-list order: the chosen list runs from the top
  m_inset->layers.assign(chosen.rbegin(), chosen.rend());
  CLXDialog::OnOK();
}
