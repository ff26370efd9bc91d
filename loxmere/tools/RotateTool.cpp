/*
 * Turns the selected objects about the centre of their bounds as the mouse is dragged and applies
 * the turn when the button comes up. The press fixes bounds, pivot and starting direction. While
 * tracking, a move works out the angle afresh from that direction, so no error builds up, and
 * invalidates the outline for DrawFeedback to paint. The display list is changed only on release,
 * inside one undo scope. EndTool deletes the tool object, so a handler must not touch its members
 * after calling it.
 */
#include "tools/RotateTool.h"

#include <algorithm>
#include <cmath>

#include "afx/Input.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "tools/ToolFeedback.h"
#include "tools/ToolEdit.h"
#include "vazudur2/WindowDC.h"

namespace {
constexpr double kPi = 3.1415926535898;

CDisplayList* ActiveList(CPlotView* view)
{
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer ? layer->GetDisplayList() : nullptr;
}

// Pops and deletes the tool; if it is not the document's current tool it throws instead of popping
// some other one.
void EndTool(CPlotView* view, CTool* tool)
{
  CPlotDoc* doc = view->GetPlotDoc();
  if (!doc || doc->GetCurrentTool() != tool) ThrowInternalErrorAt("xform", 450);
  delete doc->PopTool();
}

void ShowAngle(double degrees)
{
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowAngle(degrees);
}
}  // namespace

double NormalizeRotation(double degrees)
{
  // fmod keeps the sign of its argument, so -30 stays -30 and becomes 330 below.
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  // A tiny negative remainder plus 360 can round to exactly 360, which must become 0.
  if (r >= 360.0) r -= 360.0;
  return r;
}

double AngleFromPivot(const GPOINT& c, const GPOINT& p)
{
  double dx = p.x - c.x;
  const double dy = p.y - c.y;
  // A point on the pivot has no direction; it is taken as lying to the right, which gives 0.
  if (dx == 0 && dy == 0) dx = 1;
  double a = std::atan2(dy, dx) * 180.0 / kPi;
  if (a < 0) a += 360.0;
  return a;
}

CRotateTool::CRotateTool() : CTool(TOOL_ROTATE) { m_hCursor = LoadToolCursor(263); }

void CRotateTool::Outline(CPlotView* view, POINT out[5]) const
{
  const double r = m_rotation * kPi / 180.0, c = std::cos(r), s = std::sin(r);
  const double xs[4] = {double(m_bounds.left), double(m_bounds.right), double(m_bounds.right), double(m_bounds.left)};
  const double ys[4] = {double(m_bounds.top), double(m_bounds.top), double(m_bounds.bottom), double(m_bounds.bottom)};
  for (int i = 0; i < 4; ++i) {
    // Turning by r lowers a corner's AngleFromPivot direction by r, matching the
    // start-minus-current sign in OnMouseMove. At 90 degrees the offset (1, 0) becomes (0, -1),
    // direction 270.
    const double x = c * (xs[i] - m_pivot.x) + s * (ys[i] - m_pivot.y) + m_pivot.x;
    const double y = c * (ys[i] - m_pivot.y) - s * (xs[i] - m_pivot.x) + m_pivot.y;
    out[i] = POINT{RoundToInt(x), RoundToInt(y)};
  }
  out[4] = out[0];
  view->LogicalToDevice(out, 5);
}

void CRotateTool::InvalidateOutline(CPlotView* view) const
{
  POINT o[5];
  Outline(view, o);
  RECT r{o[0].x, o[0].y, o[0].x, o[0].y};
  for (const POINT& p : o) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  r.left -= 1;
  r.top -= 1;
  // The right and bottom edges of a RECT are exclusive, so 2 here leaves the same one pixel margin
  // as 1 on the other sides.
  r.right += 2;
  r.bottom += 2;
  InvalidateRect(view->GetSafeHwnd(), &r, FALSE);
}

void CRotateTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  CDisplayList* list = ActiveList(view);
  RECT b;
  if (!list || list->GetSelectedCount() == 0 || !list->GetBounds(&b, true, false, true, true)) return;
  POINT q = point;
  view->DeviceToLogical(&q, 1);
  // The bounds may run either way on each axis, hence min and max; a press outside them starts no
  // drag.
  if (q.x < std::min(b.left, b.right) || q.x > std::max(b.left, b.right) || q.y < std::min(b.top, b.bottom) ||
      q.y > std::max(b.top, b.bottom))
    return;
  view->SetCapture();
  m_tracking = true;
  m_bounds = b;
  m_pivot = GPOINT{double(MidpointInt(b.left, b.right)), double(MidpointInt(b.top, b.bottom))};
  ShowHandles(false);
  m_startAngle = AngleFromPivot(m_pivot, GPOINT{double(q.x), double(q.y)});
  m_rotation = 0;
  InvalidateOutline(view);
  ShowAngle(0);
}

void CRotateTool::OnMouseMove(CPlotView* view, UINT, POINT point)
{
  if (!m_tracking) return;
  // Called before and after the angle changes, so that both the old and the new outline get
  // repainted.
  InvalidateOutline(view);
  GPOINT q{double(point.x), double(point.y)};
  view->DeviceToLogicalD(&q, 1);
  m_rotation = m_startAngle - AngleFromPivot(m_pivot, q);
  // Start 10 and pointer at 350 give -340, which becomes a turn of 20.
  if (m_rotation < 0) m_rotation += 360.0;
  InvalidateOutline(view);
  ShowAngle(m_rotation);
}

void CRotateTool::EndTracking(CPlotView* view)
{
  if (!m_tracking) return;
  InvalidateOutline(view);
  m_tracking = false;
  if (CWnd::GetCapture() == view) ReleaseCapture();
  ShowHandles(true);
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ClearPane(2);
}

void CRotateTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  if (!m_tracking) return;
  if (CDisplayList* list = ActiveList(view)) {
    CToolEditScope edit(view->GetPlotDoc());
    CUndoScope undo(7301);
    // Must run before EndTracking, while the drag's angle and state still stand.
    list->RotateSelected(m_rotation, true, true);
    undo.End(true);
  }
  EndTracking(view);
  InvalidateSelection(nullptr);
  if (!m_repeat) EndTool(view, this);
}

void CRotateTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (key == VK_ESCAPE) {
    EndTracking(view);
    EndTool(view, this);
    return;
  }
  CTool::OnKeyDown(view, key, repeat, flags);
}

bool CRotateTool::OnCommand(CPlotView* view, UINT id)
{
  if (id == ID_KEEP_TOOL) {
    m_repeat = true;
    return true;
  }
  EndTracking(view);
  EndTool(view, this);
  return id != TOOL_ROTATE;
}

void CRotateTool::DrawFeedback(CPlotView* view, HDC hdc)
{
  if (!m_tracking || !hdc) return;
  POINT o[5];
  Outline(view, o);
  CPixelInverter inv(hdc);
  for (int i = 1; i < 5; ++i) inv.Line(o[i - 1], o[i]);
}

void StartRotateTool()
{
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->PushTool(new CRotateTool);
}
