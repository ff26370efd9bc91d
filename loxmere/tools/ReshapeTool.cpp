#include "tools/ReshapeTool.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "afx/Input.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/MapApp.h"
#include "tools/ToolFeedback.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

namespace {
bool IsEditable(const DisplayObject* o) { return o && (o->m_kind == DOK_AREA || o->m_kind == DOK_CURVE); }

ReshapeEditCopy CopyOf(DisplayObject* o)
{
  ReshapeEditCopy c;
  c.object = o;
  c.isArea = o->m_kind == DOK_AREA;
  GPOINT* v = nullptr;
  const int n = o->GetVertices(&v);
  c.vertices.assign(v, v + std::max(n, 0));
  if (o->m_pTransform)
    for (GPOINT& p : c.vertices) p = o->m_pTransform->Apply(p);
  if (c.isArea) {
    auto* a = static_cast<DL_Area*>(o);
    const int rings = a->m_nRings;
    const int* counts = a->m_pRingCounts;
    if (rings > 1 && counts)
      c.rings.assign(counts, counts + rings);
    else
      c.rings.push_back(n);
  } else {
    c.rings.push_back(n);
  }
  return c;
}

bool Same(const GPOINT& a, const GPOINT& b) { return a.x == b.x && a.y == b.y; }

POINT ToDevice(CPlotView* view, const GPOINT& p)
{
  POINT d{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
  view->LogicalToDevice(&d, 1);
  return d;
}

// The ring of vertex i: its first index and its end (the closing copy of an
// area's ring is its last index).
void RingOf(const ReshapeEditCopy& c, int i, int* first, int* end)
{
  int start = 0;
  for (int n : c.rings) {
    if (i < start + n) {
      *first = start;
      *end = start + n;
      return;
    }
    start += n;
  }
  *first = 0;
  *end = static_cast<int>(c.vertices.size());
}

void SetVertex(ReshapeEditCopy& c, int i, const GPOINT& p)
{
  c.vertices[static_cast<size_t>(i)] = p;
  if (c.isArea) {
    int first = 0, end = 0;
    RingOf(c, i, &first, &end);
    // a ring's first vertex and its closing copy move together
    if (i == first && end - 1 > first) c.vertices[static_cast<size_t>(end - 1)] = p;
    if (i == end - 1 && end - 1 > first) c.vertices[static_cast<size_t>(first)] = p;
  }
  c.changed = true;
}
}  // namespace

std::vector<ReshapeEditCopy> LoadReshapeEditList(DisplayObject* primary)
{
  std::vector<ReshapeEditCopy> edits;
  if (!IsEditable(primary)) return edits;
  edits.push_back(CopyOf(primary));
  CDisplayList* list = primary->m_pList;
  if (!list) return edits;
  // the neighbours: areas and curves with a vertex at one of the primary's
  std::vector<GPOINT> own = edits[0].vertices;
  std::sort(own.begin(), own.end(), [](const GPOINT& a, const GPOINT& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  RECT pb = primary->m_bounds;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o == primary || !IsEditable(o) || o->IsHidden()) continue;
    const RECT& b = o->m_bounds;
    if (b.right < pb.left || pb.right < b.left || b.bottom < pb.top || pb.bottom < b.top) continue;
    ReshapeEditCopy c = CopyOf(o);
    const bool shares = std::any_of(c.vertices.begin(), c.vertices.end(), [&](const GPOINT& p) {
      return std::binary_search(own.begin(), own.end(), p,
                                [](const GPOINT& a, const GPOINT& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    });
    if (shares) edits.push_back(std::move(c));
  }
  return edits;
}

CReshapeTool::CReshapeTool(DisplayObject* primary) : CTool(TOOL_RESHAPE)
{
  ShowHandles(false);
  const int size = g_handleSize > 0 ? g_handleSize : 63;
  m_boxHalf = static_cast<int>(std::lround(size * double(g_screenDpiX > 0 ? g_screenDpiX : 96) / 2000.0));
  m_edits = LoadReshapeEditList(primary);
  m_hCursor = LoadToolCursor(261);
}

CReshapeTool::~CReshapeTool()
{
  CommitEdits();
  if (m_view) InvalidateEdits(m_view);
  InvalidateSelection(nullptr);
  ShowHandles(true);
}

void CReshapeTool::CommitEdits()
{
  if (m_cancel) return;
  const bool any = std::any_of(m_edits.begin(), m_edits.end(), [](const ReshapeEditCopy& c) { return c.changed; });
  if (!any) return;
  CUndoScope undo(7303);
  RECT dirty;
  RectSetEmpty(&dirty);
  for (ReshapeEditCopy& c : m_edits) {
    if (!c.changed) continue;
    DisplayObject* o = c.object;
    GPOINT* v = nullptr;
    const int n = o->GetVertices(&v);
    if (n != static_cast<int>(c.vertices.size()) || !v) continue;
    RectUnion(&dirty, &o->m_bounds);
    o->RecordUndo();
    CAffine2D inverse;
    const bool transformed = o->m_pTransform && o->m_pTransform->Invert(&inverse);
    for (int i = 0; i < n; ++i) v[i] = transformed ? inverse.Apply(c.vertices[static_cast<size_t>(i)]) : c.vertices[static_cast<size_t>(i)];
    o->UpdateBounds(false, true, true, true, true, false);
    RectUnion(&dirty, &o->m_bounds);
    o->MarkExtentStale();
  }
  undo.End(true);
  if (CPlotDoc* doc = GetCurrentPlotDoc()) {
    doc->SetModifiedFlag(true);
    doc->InvalidateViews(&dirty);
  }
}

int CReshapeTool::HitTestVertex(CPlotView* view, POINT device) const
{
  if (m_edits.empty()) return -1;
  const ReshapeEditCopy& c = m_edits[0];
  int n = static_cast<int>(c.vertices.size());
  for (int i = 0; i < n; ++i) {
    if (c.isArea) {
      int first = 0, end = 0;
      RingOf(c, i, &first, &end);
      if (i == end - 1 && end - 1 > first) continue;  // the closing copy
    }
    const POINT d = ToDevice(view, c.vertices[static_cast<size_t>(i)]);
    if (std::abs(d.x - device.x) <= m_boxHalf && std::abs(d.y - device.y) <= m_boxHalf) return i;
  }
  return -1;
}

void CReshapeTool::InvalidateEdits(CPlotView* view) const
{
  if (!view || !view->GetSafeHwnd()) return;
  for (const ReshapeEditCopy& c : m_edits) {
    if (c.vertices.empty()) continue;
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const GPOINT& p : c.vertices) {
      const POINT d = ToDevice(view, p);
      r.left = std::min(r.left, d.x);
      r.top = std::min(r.top, d.y);
      r.right = std::max(r.right, d.x);
      r.bottom = std::max(r.bottom, d.y);
    }
    r.left -= m_boxHalf + 1;
    r.top -= m_boxHalf + 1;
    r.right += m_boxHalf + 2;
    r.bottom += m_boxHalf + 2;
    InvalidateRect(view->GetSafeHwnd(), &r, FALSE);
  }
}

void CReshapeTool::MoveSelectedVertex(CPlotView* view, const GPOINT& to, bool alone)
{
  if (m_selected < 0 || m_edits.empty()) return;
  InvalidateEdits(view);
  SetVertex(m_edits[0], m_selected, to);
  if (!alone)
    for (size_t k = 1; k < m_edits.size(); ++k)
      for (int i : m_edits[k].coinciding) SetVertex(m_edits[k], i, to);
  InvalidateEdits(view);
}

void CReshapeTool::OnLButtonDown(CPlotView* view, UINT flags, POINT point)
{
  m_view = view;
  view->SetCapture();
  m_buttonDown = true;
  InvalidateEdits(view);
  m_selected = HitTestVertex(view, point);
  if (m_selected >= 0) {
    m_dragging = true;
    const GPOINT at = m_edits[0].vertices[static_cast<size_t>(m_selected)];
    for (size_t k = 1; k < m_edits.size(); ++k) {
      ReshapeEditCopy& c = m_edits[k];
      c.coinciding.clear();
      for (int i = 0; i < static_cast<int>(c.vertices.size()); ++i)
        if (Same(c.vertices[static_cast<size_t>(i)], at)) c.coinciding.push_back(i);
    }
  }
  InvalidateEdits(view);
}

void CReshapeTool::OnMouseMove(CPlotView* view, UINT flags, POINT point)
{
  m_view = view;
  if (!m_dragging) return;
  GPOINT p{double(point.x), double(point.y)};
  view->DeviceToLogicalD(&p, 1);
  p.x = std::clamp<double>(std::round(p.x), g_logSpaceMin, g_logSpaceMax);
  p.y = std::clamp<double>(std::round(p.y), g_logSpaceMin, g_logSpaceMax);
  MoveSelectedVertex(view, p, (flags & MK_SHIFT) != 0);
}

void CReshapeTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  m_buttonDown = false;
  m_dragging = false;
  if (CWnd::GetCapture() == view) ReleaseCapture();
  InvalidateEdits(view);
}

void CReshapeTool::OnLButtonDblClk(CPlotView* view, UINT, POINT)
{
  if (CWnd::GetCapture() == view) ReleaseCapture();
  if (CPlotDoc* doc = view->GetPlotDoc(); doc && doc->GetCurrentTool() == this) delete doc->PopTool();
}

void CReshapeTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  m_view = view;
  if (key == VK_RETURN || key == VK_ESCAPE) {
    if (key == VK_ESCAPE) m_cancel = true;
    if (CWnd::GetCapture() == view) ReleaseCapture();
    if (CPlotDoc* doc = view->GetPlotDoc(); doc && doc->GetCurrentTool() == this) delete doc->PopTool();
    return;
  }
  CTool::OnKeyDown(view, key, repeat, flags);
}

bool CReshapeTool::OnCommand(CPlotView* view, UINT id)
{
  if (id == ID_KEEP_TOOL) {
    m_repeat = true;
    return true;
  }
  if (id == 57632 || id == 57635 || id == 57637) return false;  // vertex deletion is not offered here
  m_view = view;
  if (CPlotDoc* doc = view->GetPlotDoc(); doc && doc->GetCurrentTool() == this) delete doc->PopTool();
  return id != TOOL_RESHAPE;
}

void CReshapeTool::DrawFeedback(CPlotView* view, HDC hdc)
{
  m_view = view;
  if (!hdc) return;
  CPixelInverter inv(hdc);
  for (const ReshapeEditCopy& c : m_edits) {
    int start = 0;
    for (int n : c.rings) {
      for (int i = start + 1; i < start + n && i < static_cast<int>(c.vertices.size()); ++i)
        inv.Line(ToDevice(view, c.vertices[static_cast<size_t>(i - 1)]), ToDevice(view, c.vertices[static_cast<size_t>(i)]));
      start += n;
    }
  }
  if (m_edits.empty()) return;
  CPixelInverter boxes(hdc);
  const ReshapeEditCopy& c = m_edits[0];
  for (int i = 0; i < static_cast<int>(c.vertices.size()); ++i) {
    if (m_dragging && i == m_selected) continue;
    const POINT d = ToDevice(view, c.vertices[static_cast<size_t>(i)]);
    boxes.Box(RECT{d.x - m_boxHalf, d.y - m_boxHalf, d.x + m_boxHalf, d.y + m_boxHalf}, i == m_selected);
  }
}

void StartReshapeTool()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list) return;
  if (list->GetSelectedCount() != 1) {
    ReportError(5089);
    return;
  }
  DisplayObject* o = list->GetSelectedObject();
  if (!o) ThrowInternalErrorAt("ReshapeTool", 1);
  if (!IsEditable(o)) {
    ReportError(5089);
    return;
  }
  if (layer->GetMapType() == MAP_PRISM) {
    ReportError(5090);
    return;
  }
  if (doc->GetCurrentTool() && doc->GetCurrentTool()->GetToolId() == TOOL_RESHAPE) return;
  doc->PushTool(new CReshapeTool(o));
  // the outline and the vertex boxes appear with the next paint
  if (CView* view = g_app.GetCurrentView(true)) InvalidateRect(view->GetSafeHwnd(), nullptr, FALSE);
}
