/*
 * Moves the centroids of the selected objects together with one drag. StartMoveCentroidsTool
 * collects them in list order, rounded to whole page units, and pushes the tool. During the drag
 * m_points stays unchanged and m_offset alone follows the pointer; the crosses are drawn at their
 * sum. Releasing the button adds the offset to the points, and Apply writes them back by walking
 * the list again with the same filter. Points and objects are matched by order, so the list and
 * the selection must not change in between.
 */
#include "tools/MoveCentroidsTool.h"

#include <algorithm>

#include "afx/Input.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/MapApp.h"
#include "tools/ToolFeedback.h"
#include "tools/ToolEdit.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

namespace {
// Collecting and writing back both use this test; if they differed, the points would go to the
// wrong objects. The shapes are taken as a range, which relies on the kinds from DOK_RECT to
// DOK_CIRCLE being numbered without a gap.
bool CarriesCentroid(const DisplayObject* o)
{
  const int k = o->m_kind;
  return k == DOK_AREA || k == DOK_CURVE || k == DOK_POINT || (k >= DOK_RECT && k <= DOK_CIRCLE);
}

CDisplayList* ActiveList()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer ? layer->GetDisplayList() : nullptr;
}

// The centroid of an object: its stored one, else the centre of its bounds.
GPOINT CentroidOf(DisplayObject* o)
{
  if (GPOINT* c = o->CentroidRef()) return *c;
  GPOINT p{0, 0};
  o->GetCenter(&p);
  return p;
}

// Pops and deletes the tool if it is still the document's current one; otherwise nothing happens.
void EndTool(CPlotView* view, CTool* tool)
{
  CPlotDoc* doc = view ? view->GetPlotDoc() : GetCurrentPlotDoc();
  if (doc && doc->GetCurrentTool() == tool) delete doc->PopTool();
}
}  // namespace

CMoveCentroidsTool::CMoveCentroidsTool(std::vector<POINT> centroids)
    : CTool(TOOL_MOVE_CENTROIDS), m_points(std::move(centroids))
{
  m_hCursor = LoadToolCursor(IDC_TOOL_MOVE);
  // The arms are an eighth of an inch long, 12 pixels at 96 dpi and 15 at 120; an unset resolution
  // counts as 96.
  m_halfX = (g_screenDpiX > 0 ? g_screenDpiX : 96) / 8;
  m_halfY = (g_screenDpiY > 0 ? g_screenDpiY : 96) / 8;
  ShowHandles(false);
}

CMoveCentroidsTool::~CMoveCentroidsTool()
{
  // No view is known until the first paint or mouse event, and then there are no crosses to erase
  // and no capture to give back.
  if (m_view) {
    InvalidateMarkers(m_view);
    if (CWnd::GetCapture() == m_view) ReleaseCapture();
  }
  if (m_scrolled) InvalidateSelection(nullptr);
  ShowHandles(true);
}

std::vector<POINT> CMoveCentroidsTool::MarkerCentres(CPlotView* view) const
{
  std::vector<POINT> out;
  for (const POINT& p : m_points) {
    POINT d{p.x + m_offset.x, p.y + m_offset.y};
    view->LogicalToDevice(&d, 1);
    out.push_back(d);
  }
  return out;
}

void CMoveCentroidsTool::InvalidateMarkers(CPlotView* view) const
{
  HWND hwnd = view ? view->GetSafeHwnd() : nullptr;
  if (!hwnd) return;
  for (const POINT& d : MarkerCentres(view)) {
    // One pixel of margin on each side; the right and bottom edges are exclusive and so need one
    // more. A centre at x = 100 with an arm of 12 gives 87 to 114, which covers pixels 87 to 113.
    RECT r{d.x - m_halfX - 1, d.y - m_halfY - 1, d.x + m_halfX + 2, d.y + m_halfY + 2};
    InvalidateRect(hwnd, &r, FALSE);
  }
}

void CMoveCentroidsTool::DrawFeedback(CPlotView* view, HDC hdc)
{
  m_view = view;
  if (!hdc) return;
  // each cross inverted once: drawing it again erases it
  for (const POINT& d : MarkerCentres(view)) {
    CPixelInverter inv(hdc);
    inv.Line(POINT{d.x - m_halfX, d.y}, POINT{d.x + m_halfX, d.y});
    inv.Line(POINT{d.x, d.y - m_halfY}, POINT{d.x, d.y + m_halfY});
  }
}

void CMoveCentroidsTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  m_view = view;
  view->SetCapture();
  m_dragging = true;
  POINT p = point;
  view->DeviceToLogical(&p, 1);
  // The anchor is kept in page units, so the offset stays right when the map scrolls under the
  // pointer.
  m_anchor = p;
  m_offset = POINT{0, 0};
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowOffset(0, 0);
}

void CMoveCentroidsTool::OnMouseMove(CPlotView* view, UINT, POINT point)
{
  m_view = view;
  if (!m_dragging) return;
  view->TrackMouse(point.x, point.y);
  // The crosses are invalidated at the old offset here and at the new one below; without the first
  // call the old ones would stay on the window.
  InvalidateMarkers(view);
  // the pointer on the window's edge scrolls the map one step
  if (view->TrackRulers(&point, true)) {
    view->RedrawNow();
    m_scrolled = true;
  }
  POINT p = point;
  view->DeviceToLogical(&p, 1);
  m_offset = POINT{p.x - m_anchor.x, p.y - m_anchor.y};
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowOffset(m_offset.x, m_offset.y);
  InvalidateMarkers(view);
}

void CMoveCentroidsTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  if (!m_dragging) return;
  m_dragging = false;
  InvalidateMarkers(view);
  for (POINT& p : m_points) {
    // Each point is snapped by itself, so the distances between the centroids can change slightly.
    p.x += m_offset.x;
    p.y += m_offset.y;
    view->SnapToGrid(&p);
  }
  // The points now contain the offset; keeping it would shift the crosses twice.
  m_offset = POINT{0, 0};
  Apply(view);
  EndTool(view, this);
}

void CMoveCentroidsTool::Apply(CPlotView* view)
{
  CDisplayList* list = ActiveList();
  CPlotDoc* doc = view ? view->GetPlotDoc() : GetCurrentPlotDoc();
  if (!list || !doc) return;
  CHideHandles hide;
  CToolEditScope edit(doc);
  CUndoScope undo(7322);
  RECT dirty;
  RectSetEmpty(&dirty);
  size_t next = 0;
  for (POSITION pos = list->GetHeadPosition(); pos && next < m_points.size();) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsSelected() || !CarriesCentroid(o)) continue;
    // The point is used up before the check for a stored centroid, so an object without one is
    // skipped and the later objects still get their own points.
    const POINT p = m_points[next++];
    GPOINT* c = o->CentroidRef();
    if (!c) continue;
    RecordUndoBytes(c, sizeof *c);
    // The bounds from before and after the change are joined, so that both places are repainted.
    RectUnion(&dirty, &o->m_bounds);
    *c = GPOINT{double(p.x), double(p.y)};
    o->UpdateBounds(false, false, true, false, true, false);
    RectUnion(&dirty, &o->m_bounds);
  }
  undo.End(true);
  doc->InvalidateViews(&dirty);
  doc->SetModifiedFlag(true);
  InvalidateSelection(nullptr);
}

void CMoveCentroidsTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (key == VK_ESCAPE && m_dragging) {
    // the drag's offset is dropped: the held centroids (rounded to whole
    // page units) are written back as they were taken
    m_dragging = false;
    InvalidateMarkers(view);
    m_offset = POINT{0, 0};
    Apply(view);
  }
  CTool::OnKeyDown(view, key, repeat, flags);
}

bool CMoveCentroidsTool::OnCommand(CPlotView* view, UINT id)
{
  // Keeping the tool is acknowledged but changes nothing: it still ends after one drag.
  if (id == ID_KEEP_TOOL) return true;
  EndTool(view, this);
  return id != TOOL_MOVE_CENTROIDS;
}

bool StartMoveCentroidsTool()
{
  CDisplayList* list = ActiveList();
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!list || !doc || list->GetSelectedCount() == 0) return false;
  std::vector<POINT> points;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsSelected() || !CarriesCentroid(o)) continue;
    const GPOINT c = CentroidOf(o);
    points.push_back(POINT{RoundToCoordRange(c.x), RoundToCoordRange(c.y)});
  }
  if (points.empty()) return false;
  auto* tool = new CMoveCentroidsTool(std::move(points));
  // The document's tool stack holds the tool from here on; EndTool takes it off and deletes it.
  doc->PushTool(tool);
  // the crosses appear with the next paint
  if (CView* v = g_app.GetCurrentView(true)) InvalidateRect(v->GetSafeHwnd(), nullptr, FALSE);
  return true;
}
