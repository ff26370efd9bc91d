/*
 * Implements picking, moving and resizing of the active layer's objects with the mouse and the
 * arrow keys. A press fixes an anchor and a handle number; passing the drag threshold turns it
 * into a drag, a hand-over to block selection or a refusal, and the release applies the last
 * feedback rectangle or does a postponed pick. Mouse drags and arrow moves both end in
 * ApplyMoveResize, which wraps the change in one undo step. Both share one feedback rectangle
 * drawn by xor, so each drawing must be matched by a second one at the same place before the
 * rectangle or its units change.
 */
#include "tools/SelectTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "afx/Input.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/InsetList.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "shell/MapApp.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/DL_Text.h"
#include "tools/ToolFeedback.h"
#include "tools/ToolEdit.h"

namespace {
// Shared by every select tool and set through SetBlockSelectStarter. While it is null, a drag from
// empty space just ends the press.
CSelectTool::BlockSelectStarter g_blockSelectStarter = nullptr;

// Takes a 64-bit value so that a caller can add an offset to a coordinate without overflow before
// the sum is limited to the page space.
int ClampCoord(long long v) { return static_cast<int>(std::clamp<long long>(v, g_logSpaceMin, g_logSpaceMax)); }

// The fallback decides for zero, so a caller can keep an earlier direction when the pointer lies
// exactly on the fixed edge.
int Sign(long long v, int fallback) { return v > 0 ? 1 : v < 0 ? -1 : fallback; }

CDisplayList* ActiveList(CPlotDoc* doc)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer ? layer->GetDisplayList() : nullptr;
}

HCURSOR Arrow() { return LoadCursor(nullptr, IDC_ARROW); }

// One device pixel in page units.
int PixelInPage(CPlotView* view)
{
  // The result is at least 1, so the tolerance doesn't vanish at a zoom where one pixel converts
  // to less than one page unit.
  SIZE s{1, 1};
  view->DeviceToLogicalSize(&s, 1);
  return std::max(1, static_cast<int>(std::abs(s.cx)));
}

// The edges are sorted first, so a flipped rectangle works too, and the borders count as inside.
// With left 100, right 200 and by 10, x from 90 to 210 is accepted; a flat or empty box can still
// be hit this way.
bool InsideInflated(const RECT& b, int by, POINT p)
{
  const int l = std::min(b.left, b.right) - by, r = std::max(b.left, b.right) + by;
  const int t = std::min(b.top, b.bottom) - by, bt = std::max(b.top, b.bottom) + by;
  return p.x >= l && p.x <= r && p.y >= t && p.y <= bt;
}

// Walks from the tail towards the head, so with several selected objects the one nearest the tail
// is returned; null when none is selected.
DisplayObject* LastSelected(CDisplayList* list)
{
  for (POSITION pos = list->GetTailPosition(); pos;) {
    DisplayObject* o = list->GetObjectAt(pos);
    list->GetPrev(pos);
    if (o->IsSelected()) return o;
  }
  return nullptr;
}

bool ShowsHandles(CPlotView* view) { return view->Handles().shown >= 1; }
}  // namespace

// ---------------------------------------------------------------------------
// The rectangle of a drag

RECT ComputeDragRect(const RECT& s, int dx, int dy, int handle, bool altFree, const std::function<void(POINT*)>& snap)
{
  // Starts as a copy, so edges that the handle doesn't move keep their values. Handles 0 to 7 run
  // left-top, left, left-bottom, bottom, right-bottom, right, right-top, top; an unknown number
  // returns the start rectangle unchanged.
  RECT r = s;
  if (handle == kMoveHandle) {
    const long long left = std::min(s.left, s.right), right = std::max(s.left, s.right);
    const long long top = std::min(s.top, s.bottom), bottom = std::max(s.top, s.bottom);
    long long mx = dx, my = dy;
    // Limits the offset rather than the edges, so the box stops at the border with its size
    // intact: with a maximum of 1000 and right at 990, a dx of 30 becomes 10. The outer min and
    // max with 0 keep a box already past the border from being pushed the opposite way.
    if (mx < 0) mx = std::min<long long>(0, std::max<long long>(mx, g_logSpaceMin - left));
    if (mx > 0) mx = std::max<long long>(0, std::min<long long>(mx, g_logSpaceMax - right));
    if (my < 0) my = std::min<long long>(0, std::max<long long>(my, g_logSpaceMin - top));
    if (my > 0) my = std::max<long long>(0, std::min<long long>(my, g_logSpaceMax - bottom));
    POINT corner{static_cast<LONG>(s.left + mx), static_cast<LONG>(s.top + my)};
    // Only the left-top corner is snapped, and the offset it ends up with is applied to all four
    // edges. If left goes from 50 to 77 and snaps to 80, right also moves by 30.
    if (snap) snap(&corner);
    const long long ox = static_cast<long long>(corner.x) - s.left, oy = static_cast<long long>(corner.y) - s.top;
    r.left = ClampCoord(s.left + ox);
    r.right = ClampCoord(s.right + ox);
    r.top = ClampCoord(s.top + oy);
    r.bottom = ClampCoord(s.bottom + oy);
    return r;
  }
  // The sum is formed in 64 bits to avoid overflow. The midpoint only completes the point handed
  // to snap; for a side handle the snapped value on that axis is dropped and just the dragged edge
  // changes.
  const int midX = static_cast<int>((static_cast<long long>(s.left) + s.right) / 2);
  const int midY = static_cast<int>((static_cast<long long>(s.top) + s.bottom) / 2);
  switch (handle) {
    case 1:
    case 5: {
      LONG& edge = handle == 1 ? r.left : r.right;
      POINT p{ClampCoord(static_cast<long long>(edge) + dx), midY};
      if (snap) snap(&p);
      edge = p.x;
      return r;
    }
    case 3:
    case 7: {
      LONG& edge = handle == 3 ? r.bottom : r.top;
      POINT p{midX, ClampCoord(static_cast<long long>(edge) + dy)};
      if (snap) snap(&p);
      edge = p.y;
      return r;
    }
    case 0:
    case 2:
    case 4:
    case 6:
      break;
    default:
      return r;
  }
  // corners: the opposite corner stays
  LONG& mxRef = (handle == 0 || handle == 2) ? r.left : r.right;
  LONG& myRef = (handle == 0 || handle == 6) ? r.top : r.bottom;
  // fx and fy are the fixed corner opposite the handle. They come from s, since r is written
  // through the references above.
  const long long fx = (handle == 0 || handle == 2) ? s.right : s.left;
  const long long fy = (handle == 0 || handle == 6) ? s.bottom : s.top;
  POINT p{ClampCoord(static_cast<long long>(mxRef) + dx), ClampCoord(static_cast<long long>(myRef) + dy)};
  if (snap) snap(&p);
  // Without altFree the proportions of the start are kept by using the smaller of the two scales.
  // From 200 x 100 with the pointer at 300 x 110, 100 * 300 is not below 200 * 110, so the height
  // stays 110 and the width becomes (110 * 200 + 50) / 100 = 220.
  if (!altFree) {
    const long long w0 = std::llabs(static_cast<long long>(s.right) - s.left);
    const long long h0 = std::llabs(static_cast<long long>(s.bottom) - s.top);
    const long long w1 = std::llabs(p.x - fx), h1 = std::llabs(p.y - fy);
    // The side of the fixed corner on which the pointer lies, so dragging across it flips the box.
    // Exactly on the corner's line the starting side counts, and a start without extent counts as
    // positive.
    const int sx = Sign(p.x - fx, Sign(static_cast<long long>(mxRef) - fx, 1));
    const int sy = Sign(p.y - fy, Sign(static_cast<long long>(myRef) - fy, 1));
    if (w0 == 0 && h0 == 0) {
      p = POINT{mxRef, myRef};  // a point has no size to keep
    } else if (h0 == 0 || (w0 != 0 && h0 * w1 < w0 * h1)) {
      // the width follows the pointer; a zero-height start stays flat
      const long long h = h0 == 0 ? 0 : (w1 * h0 + w0 / 2) / w0;
      p.y = ClampCoord(fy + sy * h);
    } else {
      // Adding h0 / 2 rounds to the nearest unit. With a zero-width start this gives (h0 / 2) / h0
      // = 0, so a vertical line stays a line.
      const long long w = (h1 * w0 + h0 / 2) / h0;
      p.x = ClampCoord(fx + sx * w);
    }
  }
  mxRef = p.x;
  myRef = p.y;
  return r;
}

// ---------------------------------------------------------------------------

CSelectTool::CSelectTool() : CTool(TOOL_SELECT)
{
  m_hCursor = Arrow();
  // Indexed by handle number, in the order ComputeDragRect uses; opposite handles such as 0 and 4
  // share a cursor.
  static const UINT kCursors[8] = {IDC_SIZENWSE, IDC_SIZEWE, IDC_SIZENESW, IDC_SIZENS,
                                   IDC_SIZENWSE, IDC_SIZEWE, IDC_SIZENESW, IDC_SIZENS};
  for (int i = 0; i < 8; ++i) m_sizeCursors[i] = LoadCursor(nullptr, kCursors[i]);
}

void CSelectTool::SetBlockSelectStarter(BlockSelectStarter starter) { g_blockSelectStarter = starter; }

InsetRecord* ActiveInsetOf(CPlotDoc* doc) { return doc ? doc->m_insets.GetActive() : nullptr; }

// Converts a page point into the coordinates of the map shown by the active inset. Without an
// active inset the point is left as it is and accepted. On false the point is unchanged: it lies
// outside the frame, the inset doesn't hold the active layer, or the content transform has no
// inverse.
bool IntoEditArea(CPlotDoc* doc, POINT* page)
{
  const InsetRecord* inset = ActiveInsetOf(doc);
  if (!inset) return true;
  const GPOINT g{static_cast<double>(page->x), static_cast<double>(page->y)};
  if (!inset->FrameContains(g) || !inset->ContainsLayer(doc->GetActiveLayer())) return false;
  CAffine2D toContent;
  if (!inset->contentTransform.Invert(&toContent)) return false;
  const GPOINT c = toContent.Apply(g);
  *page = POINT{static_cast<LONG>(std::lround(c.x)), static_cast<LONG>(std::lround(c.y))};
  return true;
}

// Asked when a drag or an arrow move is about to start, not when picking, so objects on a locked
// layer can still be selected. Cartogram and prism layers refuse as soon as one object of a listed
// kind is in the selection, even if others could move.
bool CSelectTool::CanEditSelection(CPlotDoc* doc)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (!layer || layer->IsLocked()) return false;
  // the selection inside an inset is picked, not moved
  if (ActiveInsetOf(doc)) return false;
  CDisplayList* list = layer->GetDisplayList();
  if (!list) return false;
  if (layer->GetMapType() == MAP_CARTOGRAM && list->GetSelectedCountOfKind(DOK_AREA) > 0) return false;
  if (layer->GetMapType() == MAP_PRISM &&
      (list->GetSelectedCountOfKind(DOK_AREA) > 0 || list->GetSelectedCountOfKind(DOK_CURVE) > 0 ||
       list->GetSelectedCountOfKind(DOK_POINT) > 0))
    return false;
  return true;
}

int CSelectTool::SelectAtPoint(CPlotView* view, CDisplayList* list, POINT page, UINT keys)
{
  if (!list) return 0;
  CWaitCursor wait;
  int half = ToolPickAperturePixels();
  // The aperture is given in pixels, so the view converts it to page units at the current zoom;
  // without a view the number is used directly.
  if (view) {
    SIZE s{half, half};
    view->DeviceToLogicalSize(&s, 1);
    half = std::abs(static_cast<int>(s.cx));
  }
  SetPickTolerance(half, half);
  CHideHandles hide;
  DisplayObject* hit = nullptr;
  int result;
  if (keys & MK_CONTROL) {
    // With Ctrl the search starts from the selected object nearest the tail instead of from null.
    // If that gives less than 2, it is repeated from the object before it, which lets repeated
    // clicks step through stacked objects.
    DisplayObject* selected = LastSelected(list);
    result = list->HitTestPoint(selected, page.x, page.y, true, &hit);
    if (result < 2 && selected)
      result = list->HitTestPoint(selected->GetPrevInList(), page.x, page.y, true, &hit);
  } else {
    result = list->HitTestPoint(nullptr, page.x, page.y, true, &hit);
  }
  // Shift toggles the hit object and leaves the rest of the selection alone; a miss changes
  // nothing.
  if (keys & MK_SHIFT) {
    if (hit) {
      if (hit->IsSelected())
        hit->Deselect(true, true);
      else
        hit->Select(0, true, true);
    }
  } else {
    // Without Shift, 0 clears the selection, 1 leaves it as it is, and 2 or 3 make the hit object
    // the sole selection. Those two need hit to be set, as it is used without a test.
    switch (result) {
      case 0:
        list->DeselectAll(true, true);
        break;
      case 1:
        break;
      case 2:
      case 3:
        list->DeselectAll(false, false);
        hit->Select(0, true, true);
        break;
      default:
        ThrowInternalErrorAt("SelectTool", 1001);
    }
  }
  // Every change above went through Select and Deselect, which keep the
  // list's selection cache; a recount would walk every object.
  list->NotifySelectionFollowed();
  return result;
}

// Scales or shifts the selection from its present bounds to newRect and returns whether anything
// moved. The bounds are read with the same flags as at the start of a drag, so both rectangles
// describe the same box before and after.
bool CSelectTool::ApplyMoveResize(CPlotView* view, const RECT& newRect, bool resizing)
{
  CPlotDoc* doc = view ? view->GetPlotDoc() : GetCurrentPlotDoc();
  CDisplayList* list = ActiveList(doc);
  if (!list) return false;
  RECT from;
  if (!list->GetBounds(&from, true, false, true, true)) return false;
  CWaitCursor wait;
  // Legends and scale bars take part unless the user declines. The questions come up only for a
  // resize in interactive use, and before the undo step opens; a plain move includes both without
  // asking.
  bool withLegends = true, withScales = true;
  if (resizing && !g_nonInteractive) {
    if (list->GetSelectedCountOfKind(DOK_LEGEND) > 0) withLegends = AskYesNo(5128) == 1;
    if (list->GetSelectedCountOfKind(DOK_SCALE) > 0) withScales = AskYesNo(5131) == 1;
  }
  CHideHandles hide;
  CToolEditScope edit(doc);
  CUndoScope undo(7302);
  const int moved = list->MoveResizeSelection(&from, &newRect, true, true, withLegends, withScales);
  // The step is kept only if at least one object moved, so a move without effect adds nothing to
  // the undo list.
  undo.End(moved > 0);
  if (moved && doc) doc->ComputeBounds(false, true, false, true, true, true, true, true);
  return moved > 0;
}

// ---------------------------------------------------------------------------
// Feedback

RECT CSelectTool::FeedbackInDevice(CPlotView* view) const
{
  // m_feedback has two units: device pixels during an arrow-key move, page units during a mouse
  // drag. m_keyboardMove tells which, so it must be switched together with the rectangle's
  // contents.
  if (m_keyboardMove) return m_feedback;
  RECT r = m_feedback;
  view->LogicalToDevice(&r);
  return r;
}

void CSelectTool::DrawDeviceFeedback(CPlotView* view) { DrawXorRectangleOn(view->GetSafeHwnd(), FeedbackInDevice(view)); }

void CSelectTool::DrawFeedback(CPlotView* view, HDC hdc)
{
  if (m_feedbackShown && (m_dragging || m_keyboardMove)) DrawXorRectangle(hdc, FeedbackInDevice(view));
}

// ---------------------------------------------------------------------------
// The mouse

void CSelectTool::OnLButtonDown(CPlotView* view, UINT flags, POINT point)
{
  if (m_keyboardMove) return;
  CPlotDoc* doc = view->GetPlotDoc();
  CDisplayList* list = ActiveList(doc);
  view->SetCapture();
  m_buttonDown = true;
  m_dragging = false;
  m_pickedOnPress = false;
  // Normally the last hover move has found the handle; this covers a press that no such move
  // preceded.
  if (m_hoverHandle < 0 && !(flags & MK_SHIFT) && ShowsHandles(view))
    m_hoverHandle = HitTestHandleRects(view->Handles(), point);
  m_dragHandle = m_hoverHandle;
  m_pressPoint = point;
  m_anchor = point;
  // m_pressPoint stays in device pixels for the drag threshold and the hand-over, while m_anchor
  // becomes a page point and, inside an active inset, a point of its content. The two mustn't be
  // mixed.
  view->DeviceToLogical(&m_anchor, 1);
  m_inEditArea = true;
  // A press on an inset's frame makes that inset active first; inside the
  // active inset the press picks in the map the inset shows.
  if (RunInsetClick(doc, GPOINT{static_cast<double>(m_anchor.x), static_cast<double>(m_anchor.y)})) {
    // the handles move to where the new active inset (or the page) shows
    // the selection
    CHideHandles again;
  }
  if (!IntoEditArea(doc, &m_anchor)) {
    m_inEditArea = false;
    return;
  }
  if (!list) return;
  RECT bounds;
  // A press within the bounds of the existing selection grabs it without picking, so several
  // selected objects can be dragged together. m_pickedOnPress stays false, and a release without a
  // drag does the pick then.
  if (m_dragHandle < 0 && ShowsHandles(view) && list->GetSelectedCount() > 0 &&
      list->GetBounds(&bounds, true, false, true, true) && InsideInflated(bounds, PixelInPage(view), m_anchor))
    m_dragHandle = kMoveHandle;
  if (m_dragHandle < 0) {
    SelectAtPoint(view, list, m_anchor, flags & (MK_SHIFT | MK_CONTROL));
    m_pickedOnPress = true;
    // The bounds are read again because the pick may have changed the selection; this lets one
    // press both select an object and start moving it.
    if (list->GetSelectedCount() > 0 && list->GetBounds(&bounds, true, false, true, true) &&
        InsideInflated(bounds, PixelInPage(view), m_anchor))
      m_dragHandle = kMoveHandle;
  }
}

void CSelectTool::OnMouseMove(CPlotView* view, UINT flags, POINT point)
{
  CPlotDoc* doc = view->GetPlotDoc();
  if (!m_buttonDown || m_keyboardMove) {
    if (!doc || (flags & MK_SHIFT) || m_keyboardMove) return;
    if (g_app.m_pActiveView && g_app.m_pActiveView != view) return;
    // Remembered for the next press, which takes it over as the drag handle.
    m_hoverHandle = ShowsHandles(view) ? HitTestHandleRects(view->Handles(), point) : -1;
    HCURSOR cursor = m_hoverHandle >= 0 ? m_sizeCursors[m_hoverHandle] : Arrow();
    if (cursor != doc->GetToolCursor()) doc->SetToolCursor(cursor);
    return;
  }
  // Moves with Shift held are ignored, so a running drag keeps its last rectangle, and a release
  // then applies that one.
  if ((flags & MK_SHIFT) || !m_inEditArea) return;
  const bool beyond =
      std::abs(point.x - m_pressPoint.x) >= kDragThreshold || std::abs(point.y - m_pressPoint.y) >= kDragThreshold;
  if (m_dragHandle < 0) {
    if (!beyond) return;
    // The press is ended and the capture given up before the other tool starts. It receives the
    // original press point, so its rectangle begins there and not where the threshold was passed.
    EndPress(view);
    if (g_blockSelectStarter) g_blockSelectStarter(view, flags, m_pressPoint);
    return;
  }
  if (!m_dragging) {
    if (!beyond) return;
    if (!CanEditSelection(doc)) {
      doc->SetToolCursor(LoadToolCursor(IDC_TOOL_NOT_ALLOWED));
      // Marks the press as dealt with, so releasing the button after a refused drag doesn't pick
      // as well.
      m_pickedOnPress = true;
      return;
    }
    CDisplayList* list = ActiveList(doc);
    if (!list || !list->GetBounds(&m_dragStart, true, false, true, true)) return;
    ShowHandles(false);
    m_feedback = m_dragStart;
    m_dragging = true;
    m_feedbackShown = true;
    // The first drawing gives the erase below something to remove; without it that erase would
    // leave a rectangle on the screen.
    DrawDeviceFeedback(view);
    if (m_dragHandle == kMoveHandle) doc->SetToolCursor(LoadToolCursor(IDC_TOOL_MOVE));
  }
  // dragging
  DrawDeviceFeedback(view);  // erase
  POINT device = point;
  view->TrackRulers(&device, true);
  POINT p = device;
  view->DeviceToLogical(&p, 1);
  view->SnapToGrid(&p);
  const bool alt = GetKeyState(VK_MENU) < 0;
  // The offset is measured from the press and applied to m_dragStart, not to the previous
  // feedback, so rounding and snapping don't add up over many moves.
  m_feedback = ComputeDragRect(m_dragStart, p.x - m_anchor.x, p.y - m_anchor.y, m_dragHandle, alt,
                               [view](POINT* q) { view->SnapToGrid(q); });
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    if (m_dragHandle == kMoveHandle)
      bar->ShowOffset(m_feedback.left - m_dragStart.left, m_feedback.top - m_dragStart.top);
    else
      bar->ShowObjectInfo(&m_feedback);
  }
  DrawDeviceFeedback(view);
}

void CSelectTool::EndPress(CPlotView* view)
{
  m_buttonDown = false;
  // The capture is released only while this view still holds it, so another window's capture isn't
  // taken away.
  if (CWnd::GetCapture() == view) ReleaseCapture();
}

// Drops the drag without applying it: the rectangle is erased while m_feedback still holds what
// was drawn, and the objects stay untouched. Also serves a press that hasn't become a drag, where
// only the button state, capture and cursor are reset.
void CSelectTool::CancelDrag(CPlotView* view)
{
  if (m_dragging && m_feedbackShown) DrawDeviceFeedback(view);
  const bool wasDragging = m_dragging;
  m_dragging = false;
  m_feedbackShown = false;
  EndPress(view);
  if (wasDragging) ShowHandles(true);
  if (CPlotDoc* doc = view->GetPlotDoc()) doc->SetToolCursor(Arrow());
}

void CSelectTool::OnLButtonUp(CPlotView* view, UINT flags, POINT)
{
  if (!m_buttonDown) return;
  EndPress(view);
  CPlotDoc* doc = view->GetPlotDoc();
  if (m_dragging) {
    DrawDeviceFeedback(view);  // erase
    // Cleared before the move is applied, so a repaint during it finds no feedback to draw and
    // leaves no stray rectangle.
    m_dragging = false;
    m_feedbackShown = false;
    const RECT target = m_feedback;
    ApplyMoveResize(view, target, m_dragHandle != kMoveHandle);
    ShowHandles(true);
    if (doc) doc->SetToolCursor(Arrow());
  } else if (!m_pickedOnPress && m_inEditArea) {
    SelectAtPoint(view, ActiveList(doc), m_anchor, flags & (MK_SHIFT | MK_CONTROL));
  }
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ClearPane(2);
}

void CSelectTool::OnLButtonDblClk(CPlotView* view, UINT flags, POINT point)
{
  if (m_keyboardMove || (flags & MK_SHIFT)) return;
  CPlotDoc* doc = view->GetPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (!layer || layer->IsLocked()) return;
  if (const InsetRecord* inset = ActiveInsetOf(doc); inset && !inset->ContainsLayer(layer)) return;
  CDisplayList* list = layer->GetDisplayList();
  // With several objects selected it is unclear which one is meant, so the selection is cleared
  // and the press repeated to pick the one under the pointer. With one or none selected, the
  // existing selection is used.
  if (list && list->GetSelectedCount() > 1) {
    list->DeselectAll(true, true);
    OnLButtonDown(view, flags, point);
  }
  DisplayObject* selected = list ? list->GetSelectedObject() : nullptr;
  if (selected && (selected->m_kind == DOK_LEGEND || selected->m_kind == DOK_SCALE)) {
    selected->EditProperties();
    return;
  }
  if (selected && (selected->m_kind == DOK_TEXT || selected->IsIDLabel())) {
    CUndoScope undo(7326);
    auto* text = dynamic_cast<DL_Text*>(selected);
    // Stays true for an ID label that isn't a DL_Text, since EditProperties is called there
    // without using a result; its undo step is then kept.
    bool changed = true;
    if (text)
      changed = text->EditTextProperties();
    else
      selected->EditProperties();
    undo.End(changed);  // Cancel leaves no step
    return;
  }
  // a thematic layer's map dialog, wherever the click fell
  if (layer->GetMapType() == MAP_BASE) return;
  if (selected) {
    CHideHandles hide;
    list->DeselectAll(true, true);
  }
  CreateOrEditMapLayer(layer, layer->GetMapType(), false, "");
}

// ---------------------------------------------------------------------------
// The keys

void CSelectTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  CPlotDoc* doc = view->GetPlotDoc();
  CDisplayList* list = ActiveList(doc);
  // During a mouse press any key but an arrow cancels the drag and is used up by that; arrows are
  // ignored further down.
  if (m_buttonDown && key != VK_LEFT && key != VK_UP && key != VK_RIGHT && key != VK_DOWN) {
    CancelDrag(view);
    return;
  }
  if (key == VK_TAB) {
    if (!list || list->IsEmpty()) return;
    CHideHandles hide;
    DisplayObject* selected = list->GetSelectedObject();
    // Steps towards the head and wraps to the tail. In a list A, B, C with B selected, Tab selects
    // A and the next Tab C; with nothing selected it starts at C.
    DisplayObject* next = selected ? selected->GetPrevInList() : nullptr;
    if (!next) next = list->GetObjectAt(list->GetTailPosition());
    list->DeselectAll(false, false);
    next->Select(0, true, true);
    list->NotifySelectionChanged();
    return;
  }
  if (key == VK_SPACE) {
    CTool::OnKeyDown(view, key, repeat, flags);
    return;
  }
  if (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN) {
    if (m_buttonDown) return;
    if (!list || list->GetSelectedCount() == 0) {
      CTool::OnKeyDown(view, key, repeat, flags);
      return;
    }
    if (!m_keyboardMove) {
      if (!CanEditSelection(doc)) {
        doc->SetToolCursor(LoadToolCursor(IDC_TOOL_NOT_ALLOWED));
        return;
      }
      if (!list->GetBounds(&m_keyMoveStart, true, false, true, true)) return;
      view->SetCapture();
      // Must be set before the first drawing, because m_feedback is converted to device pixels
      // here and FeedbackInDevice would otherwise convert it a second time.
      m_keyboardMove = true;
      ShowHandles(false);
      m_feedback = m_keyMoveStart;
      view->LogicalToDevice(&m_feedback);
      m_feedbackShown = true;
      DrawDeviceFeedback(view);
    }
    DrawDeviceFeedback(view);  // erase
    StepByArrow(&m_feedback, key, repeat);
    DrawDeviceFeedback(view);
  }
}

void CSelectTool::OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  const bool arrow = key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
  CPlotDoc* doc = view->GetPlotDoc();
  // Takes back the not-allowed cursor that a refused arrow press has set.
  if (arrow && !CanEditSelection(doc)) {
    if (doc) doc->SetToolCursor(Arrow());
  }
  if (arrow && !m_buttonDown && m_keyboardMove) {
    if (CWnd::GetCapture() == view) ReleaseCapture();
    // Erasing has to come before m_keyboardMove is cleared, as the flag tells that m_feedback is
    // in pixels. The release of any arrow key ends the move, so all repeats since the first press
    // form one undo step.
    DrawDeviceFeedback(view);  // erase
    m_feedbackShown = false;
    m_keyboardMove = false;
    ApplyMoveResize(view, MovedByDeviceFeedback(view, m_keyMoveStart, m_feedback), false);
    ShowHandles(true);
    return;
  }
  CTool::OnKeyUp(view, key, repeat, flags);
}

void StepByArrow(RECT* r, UINT key, UINT repeat)
{
  // One pixel per key repeat: a message with a repeat of 3 for VK_LEFT shifts by -3, and a repeat
  // of 0 counts as one.
  const int step = repeat ? static_cast<int>(repeat) : 1;
  const int dx = key == VK_LEFT ? -step : key == VK_RIGHT ? step : 0;
  const int dy = key == VK_UP ? -step : key == VK_DOWN ? step : 0;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

// Turns the pixel shift of the feedback into a page offset and adds it to the original page
// rectangle, so the size isn't altered by rounding to pixels. Both corners go through the same
// conversion: an unmoved feedback gives exactly 0, and 3 pixels at 5 units each give 15.
RECT MovedByDeviceFeedback(CPlotView* view, const RECT& page, const RECT& feedback)
{
  RECT device = page;
  view->LogicalToDevice(&device);
  POINT now{feedback.left, feedback.top}, then{device.left, device.top};
  view->DeviceToLogical(&now, 1);
  view->DeviceToLogical(&then, 1);
  RECT moved = page;
  const int ox = now.x - then.x, oy = now.y - then.y;
  moved.left += ox;
  moved.right += ox;
  moved.top += oy;
  moved.bottom += oy;
  return moved;
}

void StartSelectTool(CPlotDoc* doc)
{
  if (doc) doc->PushTool(new CSelectTool);
}
