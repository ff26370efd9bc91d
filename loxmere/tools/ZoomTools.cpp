/*
 * Zooms and pans the map, or the content of its active inset when the mouse goes down inside that
 * inset's frame. CZoomTool acts on a single click. The two realtime tools share CZoomDragTool:
 * BeginDrag saves the starting state, each mouse move shows a new view with undo suspended, and
 * Commit turns the whole drag into one undo step. A tool then pops and deletes itself unless it is
 * set to repeat.
 */
#include "tools/ZoomTools.h"

#include <cstdlib>

#include "afx/Input.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "document/InsetList.h"
#include "document/PlotDoc.h"
#include "mapview/PlotView.h"
#include "tools/SelectTool.h"
#include "tools/ToolFeedback.h"

namespace {
// Ends the tool on its view's document (its last act).
void EndTool(CPlotView* view, CTool* tool)
{
  CPlotDoc* doc = view ? view->GetPlotDoc() : GetCurrentPlotDoc();
  // The tool is popped only while it is the current one. It is deleted here, so callers must not
  // touch its members afterwards.
  if (doc && doc->GetCurrentTool() == tool) delete doc->PopTool();
}

bool EndOnCommand(CPlotView* view, CTool* tool, UINT id)
{
  // This command keeps the tool active after its next use, because the button handlers skip
  // EndTool when repeat is set.
  if (id == ID_KEEP_TOOL) {
    tool->SetRepeat(true);
    return true;
  }
  // Worked out before EndTool deletes the tool. The result is false for the tool's own command, so
  // choosing it again only switches the tool off; other commands end the tool and return true.
  const bool own = static_cast<int>(id) == tool->GetToolId();
  EndTool(view, tool);
  return !own;
}

// Takes over the new tool: without a current document to hold it, it is deleted at once.
void Push(CTool* tool)
{
  if (CPlotDoc* doc = GetCurrentPlotDoc())
    doc->PushTool(tool);
  else
    delete tool;
}
}  // namespace

// Turns vertical pointer movement into a zoom factor. With h = 400 and a start at 200, y = 100
// gives 1 + 200 / 400 = 1.5 and y = 300 gives 1 / 1.5, so equal distances up and down cancel out.
// A height of zero or less gives 1.0, which also avoids dividing by zero.
double RealtimeZoomFactor(int startY, int y, int h)
{
  if (h <= 0) return 1.0;
  if (y < startY) return 1.0 + 2.0 * (startY - y) / h;
  return 1.0 / (1.0 + 2.0 * (y - startY) / h);
}

// ---------------------------------------------------------------------------

CZoomTool::CZoomTool(int id) : CTool(id) { m_hCursor = LoadToolCursor(id == TOOL_ZOOM_IN ? 250 : 251); }

void CZoomTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  POINT q = point;
  view->DeviceToLogical(&q, 1);
  const double factor = GetToolId() == TOOL_ZOOM_IN ? 2.0 : 0.5;
  {
    // The inner block closes the undo step before EndTool deletes this tool.
    CUndoScope undo(7305);
    // a click in the active inset's frame zooms the map inside the inset
    InsetRecord* inset = ActiveInsetOf(view->GetPlotDoc());
    if (inset && inset->FrameContains(GPOINT{static_cast<double>(q.x), static_cast<double>(q.y)})) {
      // Recorded while the transform still holds its value from before the zoom.
      RecordUndoBytes(&inset->contentTransform, static_cast<int>(sizeof inset->contentTransform));
      const double zoom = inset->zoom;
      const CAffine2D old = inset->contentTransform;
      view->ZoomAtPoint(q.x, q.y, zoom * factor, true, 2, &q, &zoom, &old);
    } else {
      const double zoom = view->GetZoom();
      view->ZoomAtPoint(q.x, q.y, zoom * factor, false, 2, &q, &zoom, nullptr);
    }
    undo.End(true);
  }
  if (!m_repeat) EndTool(view, this);
}

bool CZoomTool::OnCommand(CPlotView* view, UINT id) { return EndOnCommand(view, this, id); }

// ---------------------------------------------------------------------------

void CZoomDragTool::BeginDrag(CPlotView* view, POINT point)
{
  // With the mouse captured, the drag goes on when the pointer leaves the window.
  view->SetCapture();
  m_dragging = true;
  m_start = point;
  POINT page = point;
  view->DeviceToLogical(&page, 1);
  // The target is fixed here for the whole drag. A press outside the inset's frame sets m_inset to
  // null, and the map itself moves.
  m_inset = ActiveInsetOf(view->GetPlotDoc());
  if (m_inset && !m_inset->FrameContains(GPOINT{static_cast<double>(page.x), static_cast<double>(page.y)}))
    m_inset = nullptr;
  if (m_inset) {
    m_startZoom = m_inset->zoom;
    m_startOrigin = m_inset->origin;
    m_startTransform = m_inset->contentTransform;
  } else {
    // m_startTransform is not set for the map; it is read only when m_inset is set.
    m_startZoom = view->GetZoom();
    m_startOrigin = view->GetOrigin();
  }
}

void CZoomDragTool::Commit(CPlotView* view, int nameId)
{
  if (m_inset) {
    // the inset's state back to the start, recorded, and forward again
    const POINT origin = m_inset->origin;
    // The state the drag reached is kept in locals, because the members are about to be set back
    // to the start.
    const double zoom = m_inset->zoom;
    const CAffine2D content = m_inset->contentTransform;
    m_inset->origin = m_startOrigin;
    m_inset->zoom = m_startZoom;
    m_inset->contentTransform = m_startTransform;
    CUndoScope undo(nameId);
    RecordUndoBytes(&m_inset->contentTransform, static_cast<int>(sizeof m_inset->contentTransform));
    view->ZoomTo(origin.x, origin.y, zoom, true, 1, nullptr, nullptr, nullptr);
    // The content transform is set to exactly what the drag had shown, whatever ZoomTo made of it.
    m_inset->contentTransform = content;
    undo.End(true);
    view->Invalidate(FALSE);
    return;
  }
  const POINT origin = view->GetOrigin();
  const double zoom = view->GetZoom();
  {
    // back to the start without recording, then forward inside the step:
    // the step holds the state before the drag
    CUndoSuspendScope quiet;
    view->ZoomTo(m_startOrigin.x, m_startOrigin.y, m_startZoom, false, 1, nullptr, nullptr, nullptr);
  }
  CUndoScope undo(nameId);
  view->ZoomTo(origin.x, origin.y, zoom, false, 1, nullptr, nullptr, nullptr);
  undo.End(true);
}

void CZoomDragTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (key == VK_ESCAPE && m_dragging) {
    // Esc ends the drag but keeps the view reached so far, as an undo step. With the flag cleared,
    // the later button release does nothing.
    m_dragging = false;
    if (CWnd::GetCapture() == view) ReleaseCapture();
    Commit(view, UndoNameId());
  }
  CTool::OnKeyDown(view, key, repeat, flags);
}

bool CZoomDragTool::OnCommand(CPlotView* view, UINT id) { return EndOnCommand(view, this, id); }

// ---------------------------------------------------------------------------

CZoomRealtimeTool::CZoomRealtimeTool() : CZoomDragTool(TOOL_ZOOM_REALTIME) { m_hCursor = LoadToolCursor(275); }


void CZoomRealtimeTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  BeginDrag(view, point);
  RECT client;
  view->GetClientRect(&client);
  if (m_inset) {
    const RECT& frame = m_inset->FrameBounds();
    // The frame's bounds are already in logical units, so only the window's centre below needs
    // converting.
    m_centre = POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    return;
  }
  m_centre = POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  view->DeviceToLogical(&m_centre, 1);
}

void CZoomRealtimeTool::OnMouseMove(CPlotView* view, UINT, POINT point)
{
  if (!m_dragging) return;
  RECT reference;
  if (m_inset) {
    reference = m_inset->FrameBounds();
    // The pointer moves in device pixels, so the inset's height must be in pixels too.
    view->LogicalToDevice(&reference);
  } else {
    view->GetClientRect(&reference);
  }
  // Dragging up by half the reference height doubles the starting zoom: 1 + 2 * 0.5 = 2.
  const double zoom = m_startZoom * RealtimeZoomFactor(m_start.y, point.y, std::abs(reference.bottom - reference.top));
  // from the state at the start of the drag: the result depends only on
  // where the pointer is now
  CUndoSuspendScope quiet;
  if (m_inset)
    view->ZoomAtPoint(m_centre.x, m_centre.y, zoom, true, 1, &m_startOrigin, &m_startZoom, &m_startTransform);
  else
    view->ZoomAtPoint(m_centre.x, m_centre.y, zoom, false, 1, nullptr, nullptr, nullptr);
}

void CZoomRealtimeTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  if (!m_dragging) return;
  m_dragging = false;
  if (CWnd::GetCapture() == view) ReleaseCapture();
  // Commit has to run before EndTool, which deletes this object together with the saved starting
  // state.
  Commit(view, UndoNameId());
  if (!m_repeat) EndTool(view, this);
}

// ---------------------------------------------------------------------------

CPanRealtimeTool::CPanRealtimeTool() : CZoomDragTool(TOOL_PAN_REALTIME)
{
  m_idleCursor = LoadToolCursor(277);
  m_grabCursor = LoadToolCursor(276);
  m_hCursor = m_idleCursor;
}

void CPanRealtimeTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  BeginDrag(view, point);
  if (CPlotDoc* doc = view->GetPlotDoc()) doc->SetToolCursor(m_grabCursor);
}

void CPanRealtimeTool::OnMouseMove(CPlotView* view, UINT, POINT point)
{
  if (!m_dragging) return;
  // No undo is recorded for the single moves; Commit records one step when the drag ends.
  CUndoSuspendScope quiet;
  const double zoom = m_inset ? m_inset->zoom : view->GetZoom();
  // The origin is the starting one plus the whole pointer movement, so steps do not add up errors:
  // from origin x 100, a drag from x 50 to 80 gives 130.
  view->ZoomTo(m_startOrigin.x + (point.x - m_start.x), m_startOrigin.y + (point.y - m_start.y), zoom,
               m_inset != nullptr, 4, &m_startOrigin, &zoom, m_inset ? &m_startTransform : nullptr);
}

void CPanRealtimeTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  if (!m_dragging) return;
  if (CPlotDoc* doc = view->GetPlotDoc()) doc->SetToolCursor(m_idleCursor);
  if (CWnd::GetCapture() == view) ReleaseCapture();
  m_dragging = false;
  Commit(view, UndoNameId());
  if (!m_repeat) EndTool(view, this);
}

// ---------------------------------------------------------------------------

void StartZoomTool(int id) { Push(new CZoomTool(id)); }
void StartZoomRealtimeTool() { Push(new CZoomRealtimeTool); }
void StartPanRealtimeTool() { Push(new CPanRealtimeTool); }
