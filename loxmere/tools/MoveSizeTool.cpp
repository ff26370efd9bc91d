/*
 * Moves or resizes the entire map, or the active inset, by a rectangle dragged with the mouse or
 * stepped with the arrow keys. TakeTarget measures the target and puts eight handles around it;
 * the input handlers then change m_feedback, and Apply turns the old and the new rectangle into a
 * transform for TransformInset or TransformEntireMap. m_feedback holds page units during a mouse
 * drag but device pixels during a keyboard move, so drawing goes through FeedbackInDevice. After
 * one operation the tool ends, unless m_repeat keeps it and the target is measured again.
 */
#include "tools/MoveSizeTool.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>

#include "afx/Input.h"
#include "base/Transform.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/InsetList.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/MapApp.h"
#include "tools/SelectTool.h"
#include "tools/ToolFeedback.h"
#include "tools/ToolEdit.h"
#include "vazudur2/WindowDC.h"

namespace {
// Stops at the first match; the list must not be null.
bool HasKind(CDisplayList* list, int kind)
{
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (list->GetNextObject(pos)->m_kind == kind) return true;
  return false;
}

// Puts swapped edges in order, as after dragging a handle across the opposite side: left 50 and
// right 20 become 20 and 50.
RECT Normal(const RECT& r)
{
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}
}  // namespace

void TransformEntireMap(CPlotDoc* doc, const GRECT& from, const GRECT& to, bool withLegends, bool withScales)
{
  if (!doc) return;
  CWaitCursor wait;
  CToolEditScope edit(doc);
  CUndoScope undo(7302);
  CAffine2D t;
  // The transform scales and shifts each axis by itself. From 0-100 to 50-250 the factor is 2 and
  // the shift 50, so x = 10 goes to 70. Neither side of from may be zero; Apply checks that before
  // it calls.
  RectToRectTransform(from, to, &t);
  // the map's place on the page follows, so map coordinates stay as they were
  RecordUndoDocumentCoordinates(doc);
  GRECT& pm = doc->m_mapFrame.pageMapRect;
  const GPOINT a = t.Apply(GPOINT{pm.left, pm.top}), b = t.Apply(GPOINT{pm.right, pm.bottom});
  pm = GRECT{a.x, a.y, b.x, b.y};
  // the map limits go with the map
  PolygonRecord& outline = doc->m_mapFrame.outline;
  if (outline.points && outline.count > 0) {
    RecordUndoValue(&outline.bounds);
    RecordUndoBytes(outline.points, static_cast<int>(sizeof(GPOINT)) * outline.count);
    // The bounds start inside out, so the first point sets all four edges; the count tested above
    // makes sure there is one.
    GRECT bounds{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (int i = 0; i < outline.count; ++i) {
      GPOINT& p = outline.points[i];
      p = t.Apply(p);
      bounds.left = std::min(bounds.left, p.x), bounds.right = std::max(bounds.right, p.x);
      bounds.top = std::min(bounds.top, p.y), bounds.bottom = std::max(bounds.bottom, p.y);
    }
    outline.bounds = bounds;
  }
  for (POSITION pos = doc->GetLayerList().GetHeadPosition(); pos;) {
    PlotLayer* layer = doc->GetLayerList().GetNextLayer(pos);
    if (!layer || !layer->GetDisplayList()) continue;
    layer->GetDisplayList()->MoveResizeSelection(&from, &to, true, false, withLegends, withScales);
  }
  // the map-to-page transform follows the map onto its new place (t only
  // moves and scales), and the layers made from others are made again there
  doc->m_pageOrigin = t.Apply(doc->m_pageOrigin);
  doc->m_mapToPageScale = GPOINT{doc->m_mapToPageScale.x * t.m11, doc->m_mapToPageScale.y * t.m22};
  {
    OptionalDocScope current(doc);
    RECT refreshed;
    RectSetEmpty(&refreshed);
    doc->RefreshDependentLayers(true, &refreshed, false);
  }
  // the insets follow: the map moved by t, their content first goes back
  if (!doc->m_insets.insets.empty()) {
    CAffine2D back;
    // A transform that cannot be inverted leaves the insets as they were. Otherwise, if the map
    // moved right by 50, the content of an inset is first taken back by 50 and so appears where it
    // did before.
    if (t.Invert(&back)) {
      RecordUndoInsets(&doc->m_insets);
      for (InsetRecord& inset : doc->m_insets.insets) back.Multiply(&inset.contentTransform, inset.contentTransform);
    }
  }
  undo.End(true);
}

void TransformInset(CPlotDoc* doc, const RECT& from, const RECT& to)
{
  // Without an active inset nothing is done and no undo step is opened.
  InsetRecord* inset = ActiveInsetOf(doc);
  if (!inset) return;
  CWaitCursor wait;
  CToolEditScope edit(doc);
  CUndoScope undo(7302);
  CAffine2D t;
  RectToRectTransform(GRECT{double(from.left), double(from.top), double(from.right), double(from.bottom)},
                      GRECT{double(to.left), double(to.top), double(to.right), double(to.bottom)}, &t);
  RECT oldArea, newArea;
  RectSetEmpty(&oldArea);
  RectSetEmpty(&newArea);
  // The area is taken before the change and again after it; the union repaints the place the inset
  // left as well as its new one.
  inset->AddAffectedArea(&oldArea);
  RecordUndoInsets(&doc->m_insets);
  {
    // The insets have just been recorded as a whole, so the frame's own recording is suspended
    // while it is transformed. The rectangles and the counter are output arguments whose values
    // are not used.
    CUndoSuspendScope quiet;
    RECT a, b;
    RectSetEmpty(&a);
    RectSetEmpty(&b);
    int moved = 0;
    inset->frame.TransformBy(&a, &b, &moved, &t, 1.0, false, false);
  }
  // a pure move carries the content along; a resize keeps its scale
  if (t.m11 == 1.0 && t.m22 == 1.0) inset->contentTransform.MultiplyInPlace(t);
  undo.End(true);
  inset->AddAffectedArea(&newArea);
  RectUnion(&oldArea, &newArea);
  doc->SetModifiedFlag(true);
  doc->InvalidateViews(&oldArea);
}

CMoveSizeTool::CMoveSizeTool(int id) : CTool(id)
{
  m_hCursor = LoadToolCursor(IDC_TOOL_THIN_MOVE);
  // Indexed by the handle number from HitTestHandleRects. Opposite handles, i and i + 4, share a
  // cursor: 1 and 5 both show the horizontal arrows. These are shared system cursors, so the tool
  // does not destroy them.
  static const UINT kCursors[8] = {IDC_SIZENWSE, IDC_SIZEWE, IDC_SIZENESW, IDC_SIZENS,
                                   IDC_SIZENWSE, IDC_SIZEWE, IDC_SIZENESW, IDC_SIZENS};
  for (int i = 0; i < 8; ++i) m_sizeCursors[i] = LoadCursor(nullptr, kCursors[i]);
}

CMoveSizeTool::~CMoveSizeTool()
{
  // the real selection's handles again
  InvalidateSelection(nullptr);
  // Replaces the text that TakeTarget put into the status bar.
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowSelectionCount();
}

void CMoveSizeTool::TakeTarget(CPlotView* view)
{
  CPlotDoc* doc = view->GetPlotDoc();
  if (!doc) return;
  if (const InsetRecord* inset = GetToolId() == TOOL_MOVE_SIZE_INSET ? ActiveInsetOf(doc) : nullptr) {
    // An inset has one rectangle for both purposes: m_target is what the user drags, m_extent what
    // Apply holds against the limits of the page space.
    m_extent = m_target = inset->FrameBounds();
  } else {
    // Both calls leave their result in the same bounds of the map frame, so the extent must be
    // copied before the second call overwrites it.
    doc->ComputeBounds(false, true, false, true, true, true, true, false);
    m_extent = doc->m_mapFrame.bounds;
    doc->ComputeBounds(true, true, true, true, true, true, true, false);
    m_target = doc->m_mapFrame.bounds;
    // with the map limits on, the map shown is what lies inside them
    RECT within;
    if (doc->GetBoundsWithinLimits(&within)) m_target = within;
  }
  // the handles around the target (the selection is empty meanwhile)
  SelectionHandleState& handles = view->Handles();
  RECT r = m_target;
  view->LogicalToDevice(&r);
  // Converting to device points may swap the edges, so they are put in order before the rectangle
  // grows by a pixel on each side: 100-200 becomes 99-201.
  r = Normal(r);
  r.left -= 1;
  r.top -= 1;
  r.right += 1;
  r.bottom += 1;
  ComputeHandleRects(r, g_handleWidth, g_handleHeight, handles.rects, &handles.bounds);
  handles.count = 8;
  view->Invalidate(FALSE);
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    bar->ShowObjectInfo(&m_target);
    bar->SetPaneTextNow(0, GetToolId() == TOOL_MOVE_SIZE_INSET ? "Move/size inset" : "Move/size entire map");
  }
}

bool CMoveSizeTool::GetHandleTarget(RECT* pageRect) const
{
  // A rectangle with neither width nor height means that no target has been taken yet; the mouse
  // and key handlers use the same test to call TakeTarget.
  if (m_target.left == m_target.right && m_target.top == m_target.bottom) return false;
  *pageRect = Normal(m_target);
  return true;
}

RECT CMoveSizeTool::FeedbackInDevice(CPlotView* view) const
{
  if (m_keyboardMove) return m_feedback;
  RECT r = m_feedback;
  view->LogicalToDevice(&r);
  return r;
}

void CMoveSizeTool::DrawFeedback(CPlotView* view, HDC hdc)
{
  if (m_dragging || m_keyboardMove) DrawXorRectangle(hdc, FeedbackInDevice(view));
}

bool CMoveSizeTool::Apply(CPlotView* view, const RECT& newRect, bool resizing)
{
  CPlotDoc* doc = view->GetPlotDoc();
  const RECT o = Normal(m_target), n = Normal(newRect);
  // An unchanged rectangle is left out, so it adds no undo step.
  if (!doc || (o.left == n.left && o.top == n.top && o.right == n.right && o.bottom == n.bottom)) return false;
  // A side of length zero gives no usable scale factor, so such a rectangle is refused on either
  // end.
  if (o.right == o.left || o.bottom == o.top || n.right == n.left || n.bottom == n.top) return false;
  const GRECT from{double(o.left), double(o.top), double(o.right), double(o.bottom)};
  const GRECT to{double(n.left), double(n.top), double(n.right), double(n.bottom)};
  CAffine2D t;
  RectToRectTransform(from, to, &t);
  // The limits are tested on the full extent, which can reach beyond the target. With a target of
  // 0-100 stretched to 0-200, an extent of 0-150 becomes 0-300, and it is 300 that must fit. Two
  // corners suffice, as the transform has no rotation.
  const GPOINT e0 = t.Apply(GPOINT{double(m_extent.left), double(m_extent.top)});
  const GPOINT e1 = t.Apply(GPOINT{double(m_extent.right), double(m_extent.bottom)});
  for (double v : {e0.x, e0.y, e1.x, e1.y})
    if (v < g_logSpaceMin || v > g_logSpaceMax) {
      // The message is given the width of the page space in inches: its range divided by the units
      // per inch.
      ReportError(5055, double(g_logSpaceMax - double(g_logSpaceMin)) / g_logPerInch);
      return false;
    }
  if (GetToolId() == TOOL_MOVE_SIZE_INSET && ActiveInsetOf(doc)) {
    TransformInset(doc, o, n);
    return true;
  }
  bool withLegends = true, withScales = true;
  CDisplayList* active = doc->GetActiveLayer() ? doc->GetActiveLayer()->GetDisplayList() : nullptr;
  // The questions come up for a resize in interactive use and look at the active layer alone, but
  // the answers are passed on for all layers. Otherwise legends and scales are included.
  if (resizing && !g_nonInteractive && active) {
    if (HasKind(active, DOK_LEGEND)) withLegends = AskYesNo(5128) == 1;
    if (HasKind(active, DOK_SCALE)) withScales = AskYesNo(5131) == 1;
  }
  TransformEntireMap(doc, from, to, withLegends, withScales);
  doc->ComputeBounds(false, true, false, true, true, true, true, false);
  doc->SetModifiedFlag(true);
  doc->InvalidateViews(nullptr);
  return true;
}

void CMoveSizeTool::EndTool(CPlotView* view)
{
  if (CWnd::GetCapture() == view) ReleaseCapture();
  CPlotDoc* doc = view->GetPlotDoc();
  // Deletes this very object, provided it is still the document's current tool.
  if (doc && doc->GetCurrentTool() == this) delete doc->PopTool();
}

void CMoveSizeTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  // During a keyboard move m_feedback is in device pixels; a drag starting now would mix the
  // units.
  if (m_keyboardMove) return;
  if (m_target.left == m_target.right && m_target.top == m_target.bottom) TakeTarget(view);
  view->SetCapture();
  m_dragHandle = m_hoverHandle >= 0 ? m_hoverHandle : HitTestHandleRects(view->Handles(), point);
  m_buttonDown = true;
  m_dragging = false;
  m_press = point;
  m_anchor = point;
  view->DeviceToLogical(&m_anchor, 1);
  // The drag is computed from this rectangle at every move instead of from the last feedback, so
  // rounding and snapping do not add up.
  m_dragStart = m_target;
}

void CMoveSizeTool::OnMouseMove(CPlotView* view, UINT flags, POINT point)
{
  CPlotDoc* doc = view->GetPlotDoc();
  if (m_target.left == m_target.right && m_target.top == m_target.bottom) TakeTarget(view);
  if (!m_buttonDown) {
    if (m_keyboardMove || !doc) return;
    // The handle under the pointer is remembered, and a following press takes it without testing
    // again.
    m_hoverHandle = HitTestHandleRects(view->Handles(), point);
    HCURSOR c = m_hoverHandle >= 0 ? m_sizeCursors[m_hoverHandle] : m_hCursor;
    if (c != doc->GetToolCursor()) doc->SetToolCursor(c);
    return;
  }
  POINT device = point;
  // a drag scrolls the map at the window's edge, the pointer going with it
  if (m_dragging) view->TrackRulers(&device, true);
  POINT p = device;
  view->DeviceToLogical(&p, 1);
  view->SnapToGrid(&p);
  if (!m_dragging) {
    // Until the pointer has left the threshold on one of the axes, the press still counts as a
    // click and no rectangle appears.
    if (std::abs(point.x - m_press.x) < kDragThreshold && std::abs(point.y - m_press.y) < kDragThreshold) return;
    if (m_dragHandle < 0) {
      const RECT t = Normal(m_target);
      // A press beside the target that hits no handle drags nothing, so the release applies
      // nothing either.
      if (m_anchor.x < t.left || m_anchor.x > t.right || m_anchor.y < t.top || m_anchor.y > t.bottom) return;
      m_dragHandle = kMoveHandle;
    }
    m_feedback = m_dragStart;
    m_dragging = true;
    if (m_dragHandle == kMoveHandle && doc) doc->SetToolCursor(LoadToolCursor(IDC_TOOL_MOVE));
  }
  // Taken before m_feedback changes, to know which place has to be erased.
  const RECT before = FeedbackInDevice(view);
  m_feedback = ComputeDragRect(m_dragStart, p.x - m_anchor.x, p.y - m_anchor.y, m_dragHandle,
                               GetKeyState(VK_MENU) < 0, [view](POINT* q) { view->SnapToGrid(q); });
  const RECT after = FeedbackInDevice(view);
  RECT r = Normal(before);
  const RECT a = Normal(after);
  // Covers the old and the new outline with a margin, the right and bottom edges being exclusive:
  // 10-50 and 20-70 together give 9-72.
  r = RECT{std::min(r.left, a.left) - 1, std::min(r.top, a.top) - 1, std::max(r.right, a.right) + 2,
           std::max(r.bottom, a.bottom) + 2};
  InvalidateRect(view->GetSafeHwnd(), &r, FALSE);
}

void CMoveSizeTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  if (!m_buttonDown) return;
  m_buttonDown = false;
  if (CWnd::GetCapture() == view) ReleaseCapture();
  // Kept aside because the flag is cleared first; with it cleared, the repaint no longer draws the
  // rectangle.
  const bool dragged = m_dragging;
  m_dragging = false;
  view->Invalidate(FALSE);
  if (dragged) Apply(view, m_feedback, m_dragHandle != kMoveHandle);
  if (m_repeat) {
    // The map or inset may lie elsewhere now, so the target and its handles are measured again for
    // the next drag.
    TakeTarget(view);
    return;
  }
  EndTool(view);
}

void CMoveSizeTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  const bool arrow = key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
  if (arrow && m_buttonDown) {
    CTool::OnKeyDown(view, key, repeat, flags);
    return;
  }
  // Any other key, Esc included, drops the drag or the keyboard move: Apply is not called and the
  // tool ends.
  if (!arrow) {
    m_dragging = false;
    m_buttonDown = false;
    view->Invalidate(FALSE);
    EndTool(view);
    return;
  }
  if (!m_keyboardMove) {
    if (m_target.left == m_target.right && m_target.top == m_target.bottom) TakeTarget(view);
    view->SetCapture();
    m_keyboardMove = true;
    // The rectangle is converted once, at the first arrow key; later steps are then made in device
    // points until a key comes up.
    m_feedback = m_target;
    view->LogicalToDevice(&m_feedback);
  }
  StepByArrow(&m_feedback, key, repeat);
  view->Invalidate(FALSE);
}

void CMoveSizeTool::OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  const bool arrow = key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
  if (!arrow || m_buttonDown || !m_keyboardMove) {
    CTool::OnKeyUp(view, key, repeat, flags);
    return;
  }
  if (CWnd::GetCapture() == view) ReleaseCapture();
  m_keyboardMove = false;
  view->Invalidate(FALSE);
  // The first arrow key released finishes the move, even if another is still down. The device
  // rectangle is turned back into page units here; the flag is false since a move never resizes,
  // so no questions are asked.
  Apply(view, MovedByDeviceFeedback(view, m_target, m_feedback), false);
  if (m_repeat) {
    TakeTarget(view);
    return;
  }
  EndTool(view);
}

bool CMoveSizeTool::OnCommand(CPlotView* view, UINT id)
{
  // From now on the tool stays after each operation instead of ending.
  if (id == ID_KEEP_TOOL) {
    m_repeat = true;
    return true;
  }
  EndTool(view);
  return static_cast<int>(id) != GetToolId();
}

void StartMoveSizeTool(int id)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc) return;
  PlotLayer* layer = doc->GetActiveLayer();
  // The selection is cleared because its handle slots in the view are used for the target.
  if (layer && layer->GetDisplayList()) layer->GetDisplayList()->DeselectAll(true, true);
  doc->PushTool(new CMoveSizeTool(id));
  if (CView* v = g_app.GetCurrentView(true); CMapApp::IsMapView(v)) {
    auto* view = static_cast<CPlotView*>(v);
    // A made-up mouse move far outside the window makes the tool take its target at once, so the
    // handles appear before the mouse is touched; no handle is expected that far out.
    if (auto* tool = dynamic_cast<CMoveSizeTool*>(doc->GetCurrentTool())) tool->OnMouseMove(view, 0, POINT{-10000, -10000});
  }
}
