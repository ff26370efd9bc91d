/*
 * Collects the vertices of a line from presses, freehand moves and boundary traces on the plot
 * view, and shows the unfinished line over the map. Begin starts a capture, the event handlers
 * change the vertex list and the rubber band, Finish ends it, and TakeVertices hands over the
 * points. The handlers mostly just update this shared state and invalidate window areas;
 * DrawFeedback paints from the state when the view draws. Vertices are kept as page points and
 * converted to pixels at each use, so they stay right when the view zooms or scrolls.
 */
#include "tools/LineCapture.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <set>
#include <utility>

#include "afx/Input.h"
#include "base/ToolKeys.h"
#include "base/Units.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "mapview/ZoomCommands.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectDocument.h"
#include "objects/TensionSpline.h"
#include "tools/CurveCommands.h"
#include "tools/ToolFeedback.h"
#include "view/DrawingContexts.h"

namespace {
std::string TensionText(double t)
{
  char buf[64];
  std::snprintf(buf, sizeof buf, "Tension: %.3lf", t);
  return buf;
}
}  // namespace

#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"

// ---------------------------------------------------------------------------
// Geometry of the capture

GPOINT ConstrainTo45(const GPOINT& last, const GPOINT& p)
{
  const double dx = p.x - last.x, dy = p.y - last.y;
  // Already vertical, and the division below needs a nonzero dx.
  if (dx == 0) return p;
  const double r = 1000.0 * dy / dx;
  if (r > -414 && r <= 414) return GPOINT{p.x, last.y};
  if (r > 2414 || r <= -2414) return GPOINT{last.x, p.y};
  const double m = std::min(std::fabs(dx), std::fabs(dy));
  return GPOINT{last.x + std::copysign(m, dx), last.y + std::copysign(m, dy)};
}

// Convenience form for one excluded object; with null nothing is left out, since no list entry is
// null.
bool FindNearestVertex(int x, int y, CDisplayList* list, const DisplayObject* excluded, DisplayObject** object,
                       int* index, GPOINT* point)
{
  return FindNearestVertex(x, y, list, std::vector<const DisplayObject*>{excluded}, object, index, point);
}

// Searches the areas and curves of the list for the vertex closest to the point, by squared
// distance. The output pointers may be null, and they stay untouched when the result is false. Of
// equally near vertices the first one met wins, because the comparison is strict.
bool FindNearestVertex(int x, int y, CDisplayList* list, const std::vector<const DisplayObject*>& excluded,
                       DisplayObject** object, int* index, GPOINT* point)
{
  if (!list) return false;
  double best = 1e300;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if ((o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE) ||
        std::find(excluded.begin(), excluded.end(), o) != excluded.end())
      continue;
    GPOINT* v = nullptr;
    const int n = o->GetVertices(&v);
    if (n <= 0 || !v) continue;
    const RECT& b = o->m_bounds;
    const bool inside = x >= std::min(b.left, b.right) && x <= std::max(b.left, b.right) &&
                        y >= std::min(b.top, b.bottom) && y <= std::max(b.top, b.bottom);
    if (!inside) {
      const double ax = std::min(std::fabs(double(x) - b.left), std::fabs(double(x) - b.right));
      const double ay = std::min(std::fabs(double(y) - b.top), std::fabs(double(y) - b.bottom));
      // The smaller of the two edge distances is never more than the true distance to the box, so
      // the skip cannot lose a nearer vertex while the bounds enclose the vertices. With x 10
      // pixels left of the box and y 30 from its nearer edge, d is 10, and the object is skipped
      // once best is below 100.
      const double d = std::min(ax, ay);
      if (d * d > best) continue;
    }
    const CAffine2D* m = o->m_pTransform;
    for (int i = 0; i < n; ++i) {
      // The stored vertices are compared as they are drawn, so the object's transform is applied
      // first.
      const GPOINT q = m ? m->Apply(v[i]) : v[i];
      const double dx = q.x - x, dy = q.y - y;
      const double d2 = dx * dx + dy * dy;
      if (d2 < best) {
        best = d2;
        if (object) *object = o;
        if (index) *index = i;
        if (point) *point = q;
      }
    }
  }
  return best < 1e300;
}

// Measures one segment between two page points. Without a geographic coordinate system (a negative
// kind) it is the plain distance in map coordinates; otherwise the ends are converted to longitude
// and latitude and the great circle distance is taken in the document's unit. On false the callers
// leave their running total alone.
bool MeasureSegment(const GPOINT& a, const GPOINT& b, double* length)
{
  CObjectDocument* doc = GetCurrentObjectDocument();
  if (!doc || !length) return false;
  GPOINT m[2] = {a, b};
  doc->PageToMap(m, m, 2);
  if (doc->GetCoordSystemKind() < 0) {
    *length = std::hypot(m[1].x - m[0].x, m[1].y - m[0].y);
    return true;
  }
  if (!doc->MapToLonLat(m, 2)) return false;
  return GreatCircleDistance(m[0].x, m[0].y, m[1].x, m[1].y, length, doc->GetDistanceUnit(), true);
}

// ---------------------------------------------------------------------------
// Drawing on the window: pixels inverted once per drawing

namespace {
POINT ToDevice(CPlotView* view, const GPOINT& p)
{
  POINT d{static_cast<LONG>(p.x), static_cast<LONG>(p.y)};  // truncated toward zero
  view->LogicalToDevice(&d, 1);
  return d;
}

// The arm of the start cross: the selection handle's size on the screen.
int HandlePixels(CPlotView* view)
{
  (void)view;
  return (g_handleWidth > 0 ? g_handleWidth : 6) + 1;
}

// Marks the rectangle around two device points for repainting, in whatever order they come. The
// extra 1 is there because the right and bottom of a RECT are exclusive: x values 10 and 4 with
// margin 1 give 3 to 12, which covers pixels 3 to 11.
void InvalidateDevice(CPlotView* view, POINT a, POINT b, int margin)
{
  RECT r{std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin, std::max(a.x, b.x) + margin + 1,
         std::max(a.y, b.y) + margin + 1};
  InvalidateRect(view->GetSafeHwnd(), &r, FALSE);
}
}  // namespace

// ---------------------------------------------------------------------------

CLineCapture::CLineCapture(int toolId) : m_toolId(toolId), m_measuring(toolId == 1133) {}
CLineCapture::~CLineCapture() = default;

// Turns a device position into a page point. The order matters: the point is clamped to the
// logical space, then snapped to the grid, and the Alt constraint comes last so that the angle is
// exact even if the point leaves the grid.
GPOINT CLineCapture::PreparePoint(CPlotView* view, POINT device, bool gridSnap) const
{
  GPOINT p{double(device.x), double(device.y)};
  view->DeviceToLogicalD(&p, 1);
  p.x = std::clamp<double>(p.x, g_logSpaceMin, g_logSpaceMax);
  p.y = std::clamp<double>(p.y, g_logSpaceMin, g_logSpaceMax);
  if (gridSnap) view->SnapToGridD(&p);
  if (GetKeyState(VK_MENU) < 0 && !m_vertices.empty()) p = ConstrainTo45(m_vertices.back(), p);
  return p;
}

// Replaces the point by the nearest vertex, either of the line being drawn or of an object in the
// active layer, and moves the mouse pointer there. There is no distance limit, so a far vertex is
// taken as well. At equal distance the object's vertex wins. With no vertex to be found the point
// comes back unchanged.
GPOINT CLineCapture::SnapToVertex(CPlotView* view, GPOINT p, bool startTrace)
{
  CPlotDoc* doc = view->GetPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  GPOINT found{0, 0};
  double ownBest = 1e300;
  GPOINT own{0, 0};
  for (const GPOINT& v : m_vertices) {
    const double d = (v.x - p.x) * (v.x - p.x) + (v.y - p.y) * (v.y - p.y);
    if (d < ownBest) {
      ownBest = d;
      own = v;
    }
  }
  bool replaced = false;
  DisplayObject* foundObject = nullptr;
  int foundIndex = -1;
  if (layer && FindNearestVertex(static_cast<int>(p.x), static_cast<int>(p.y), layer->GetDisplayList(), nullptr,
                                 &foundObject, &foundIndex, &found)) {
    const double d = (found.x - p.x) * (found.x - p.x) + (found.y - p.y) * (found.y - p.y);
    p = ownBest < d ? own : found;
    replaced = true;
    if (startTrace && !(ownBest < d) && foundObject) {
      // a vertex of another object: a trace may follow its boundary
      const bool same = !m_vertices.empty() && m_vertices.back().x == p.x && m_vertices.back().y == p.y;
      // The index that the snapped vertex has in m_vertices once AddVertex is done. With three
      // vertices it will be pushed as index 3; if the last one already lies there, AddVertex drops
      // the duplicate and the trace starts at index 2.
      m_traceStart = static_cast<int>(m_vertices.size()) - (same ? 1 : 0);
      m_traceObject = foundObject;
      m_traceIndex = foundIndex;
      m_tracePoint = found;
      // Needs m_traceObject, so it comes after the trace fields are set.
      CollectAdjacentObjects();
    }
  } else if (!m_vertices.empty()) {
    p = own;
    replaced = true;
  }
  if (replaced) {
    POINT screen = ToDevice(view, p);
    // SetCursorPos takes screen coordinates, not those of the window.
    view->ClientToScreen(&screen);
    SetCursorPos(screen.x, screen.y);
  }
  return p;
}

// Appends a vertex after the optional snap. A point equal to the last vertex is not stored, but
// the result is still true; false means that the list is full. The snap comes first because it can
// turn the point into such a duplicate.
bool CLineCapture::AddVertex(CPlotView* view, GPOINT p, bool snapToVertex)
{
  if (m_vertices.size() >= 268435455u) return false;
  if (snapToVertex) p = SnapToVertex(view, p, true);
  if (!m_vertices.empty() && m_vertices.back().x == p.x && m_vertices.back().y == p.y) return true;
  if (m_measuring && !m_vertices.empty()) {
    double d = 0;
    // Measured before the push, while back() is still the start of the new segment. If the segment
    // cannot be measured, the vertex is added all the same and the total stays.
    if (MeasureSegment(m_vertices.back(), p, &d)) {
      m_length += d;
      ShowLength(view, p, m_length);
    }
  }
  if (!m_vertices.empty()) InvalidateDevice(view, ToDevice(view, m_vertices.back()), ToDevice(view, p), 1);
  m_vertices.push_back(p);
  m_rubberEnd = p;
  return true;
}

// Starts a new line at the pressed point. The mouse is captured so that moves outside the window
// still arrive, and the cursor is saved before the timer can switch it to the streaming cursor.
void CLineCapture::Begin(CPlotView* view, UINT flags, POINT device)
{
  m_vertices.clear();
  m_length = 0;
  m_lengthText.clear();
  m_active = true;
  m_rubberShown = false;
  m_streaming = false;
  m_labelFirst = true;
  m_labelShown = false;
  m_labelText.clear();
  view->SetFocus();
  view->SetCapture();
  if (CPlotDoc* doc = view->GetPlotDoc()) m_savedCursor = doc->GetToolCursor();
  ArmTimer(view);
  const bool ctrl = (flags & MK_CONTROL) != 0;
  // With Ctrl an ordinary line skips the grid, so the vertex search starts from the real pointer
  // position. The list was just emptied, so this point cannot be dropped as a duplicate and
  // front() below is valid.
  AddVertex(view, PreparePoint(view, device, m_spline || !ctrl), ctrl);
  m_rubberEnd = m_vertices.empty() ? GPOINT{0, 0} : m_vertices.back();
  if (m_spline) {
    if (CMapStatusBar* bar = GetMapStatusBar()) {
      bar->SetPaneTextNow(2, TensionText(Tension()).c_str());
      bar->SetPaneTextNow(0, "Use up/down arrow keys to adjust tension (0.0 - 1.0)");
    }
  }
  const POINT d = ToDevice(view, m_vertices.front());
  InvalidateDevice(view, d, d, HandlePixels(view) + 1);
}

// Moves the free end of the line. For straight lines two narrow areas are invalidated, the old
// band so that it disappears and the new one so that it is painted.
void CLineCapture::MoveRubberBand(CPlotView* view, const GPOINT& end)
{
  if (m_vertices.empty()) return;
  // An unmoved band needs no repaint, which spares flicker when the pointer stays within one grid
  // cell.
  if (m_rubberShown && end.x == m_rubberEnd.x && end.y == m_rubberEnd.y) return;
  if (m_spline) {
    // the whole preview changes with the pointer
    m_rubberEnd = end;
    m_rubberShown = true;
    InvalidateRect(view->GetSafeHwnd(), nullptr, FALSE);
    return;
  }
  const POINT last = ToDevice(view, m_vertices.back());
  InvalidateDevice(view, last, ToDevice(view, m_rubberEnd), 1);
  m_rubberEnd = end;
  m_rubberShown = true;
  InvalidateDevice(view, last, ToDevice(view, end), 1);
}

// Shows a length in the status bar and as a label at the anchor. It does not change m_length, so
// it also serves for provisional totals.
void CLineCapture::ShowLength(CPlotView* view, const GPOINT& anchor, double value)
{
  CPlotDoc* doc = view->GetPlotDoc();
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowDistance(value, doc ? doc->GetDistanceUnit() : 1);
  DrawLengthLabel(view, anchor, value, false);
}

namespace {
// The measuring font: bold italic Arial, 16 pixels high, on a context
// of device pixels.
void SelectLabelFont(CGDC& dc)
{
  dc.SetMapMode(IMA_MM_TEXT);
  dc.SetTextFace("arial");
  dc.SetTextHeight(16);
  dc.SetTextAttrib(6 | IMA_TA_ITALIC);
  dc.SetTextBkMode(IMA_TRANSPARENT);
  dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
}

// Measures with the same font settings that DrawLabelText draws with; both must go through
// SelectLabelFont or the text would not fit its rectangle. Fractions are rounded up.
void LabelExtent(const std::string& text, int* cx, int* cy)
{
  CHdcGDC dc(nullptr);
  SelectLabelFont(dc);
  double w = 0, h = 0;
  dc.GetTextExtent(text.c_str(), &w, &h);
  *cx = static_cast<int>(std::ceil(w));
  *cy = static_cast<int>(std::ceil(h));
}
}  // namespace

// Works out the text and the rectangle of the length label and invalidates the old and the new
// place; DrawLabelText paints it later. With eraseOnly it only removes the label, and the anchor
// and value are ignored.
void CLineCapture::DrawLengthLabel(CPlotView* view, const GPOINT& anchor, double value, bool eraseOnly)
{
  if (!m_measuring) return;
  HWND hwnd = view->GetSafeHwnd();
  // the previous label goes
  if (m_labelShown) {
    InvalidateRect(hwnd, &m_labelRect, FALSE);
    m_labelShown = false;
  }
  if (eraseOnly) return;
  CPlotDoc* doc = view->GetPlotDoc();
  char buf[256] = {0};
  if (doc)
    FormatLinearValue(doc->GetDistanceUnit(), value, buf, !doc->m_mapFrame.coordSystem.IsNone(),
                      doc->GetNumberFormat());
  m_labelText = buf;
  int tw = 0, th = 0;
  LabelExtent(m_labelText, &tw, &th);
  POINT at = ToDevice(view, anchor);
  const int off = std::abs(m_labelOffset);
  if (m_labelFirst) {
    m_labelFirst = false;
    at.x += off;
  }
  RECT c;
  view->GetClientRect(&c);
  const int right = c.right - 1, bottom = c.bottom - 1;
  // The side changes only near an edge and is kept in between, so the label does not jump back and
  // forth. In a client area 800 wide, with text 60 wide, it goes to the left of the anchor from x
  // 739 on, and returns to the right at x 60 or less.
  if (at.x >= right - tw) {
    m_labelOffset = -off;
    m_labelRight = true;
  } else if (at.x <= c.left + tw) {
    m_labelOffset = off;
    m_labelRight = false;
  }
  at.x += m_labelOffset;
  // The same rule vertically: near the top the label hangs below the anchor, near the bottom it
  // stands above it, and elsewhere it keeps its last position.
  if (at.y <= c.top + off)
    m_labelTop = true;
  else if (at.y >= bottom - off)
    m_labelTop = false;
  m_labelRect.left = m_labelRight ? at.x - tw : at.x;
  m_labelRect.right = m_labelRect.left + tw + 1;
  m_labelRect.top = m_labelTop ? at.y : at.y - th;
  m_labelRect.bottom = m_labelRect.top + th + 1;
  m_labelShown = !m_labelText.empty();
  if (m_labelShown) InvalidateRect(hwnd, &m_labelRect, FALSE);
}

// Paints the label that DrawLengthLabel prepared, at m_labelRect and with m_labelText, and changes
// no state.
void CLineCapture::DrawLabelText(HDC hdc) const
{
  if (!m_labelShown) return;
  // the text is drawn black into a white scratch picture; its dark pixels
  // are inverted on the window, so the label reads on any map
  const int w = m_labelRect.right - m_labelRect.left, h = m_labelRect.bottom - m_labelRect.top;
  if (w <= 0 || h <= 0) return;
  HDC scratch = CreateCompatibleDC(nullptr);
  if (!scratch) return;
  void* bits = nullptr;
  HBITMAP bmp = CreateSizedDIBSection(scratch, w, h, 32, nullptr, &bits);
  if (!bmp || !bits) {
    DeleteDC(scratch);
    return;
  }
  HGDIOBJ old = SelectObject(scratch, bmp);
  PatBlt(scratch, 0, 0, w, h, PATCOPY, RGB(255, 255, 255));
  {
    CHdcGDC dc(scratch);
    SelectLabelFont(dc);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOut(0, 0, m_labelText.c_str());
    dc.Flush();
  }
  // GDI may hold drawing calls back in a batch; they must be carried out before the pixels are
  // read.
  GdiFlush();
  CPixelInverter inv(hdc);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF px = GetPixel(scratch, x, y);
      // A pixel counts as dark when its three channels average below 128: a smoothed edge of 120,
      // 120, 120 sums to 360 and is inverted, one of 130 sums to 390 and is not.
      if (GetRValue(px) + GetGValue(px) + GetBValue(px) < 3 * 128) inv.Pixel(m_labelRect.left + x, m_labelRect.top + y);
    }
  // The bitmap has to be deselected first, because GDI does not delete a bitmap that is still
  // selected into a context.
  SelectObject(scratch, old);
  DeleteObject(bmp);
  DeleteDC(scratch);
}

// Chooses what a move does: with Shift nothing, since Shift belongs to zooming; while streaming
// without Ctrl it adds a vertex; while streaming with Ctrl on a trace it follows the boundary;
// otherwise it only moves the rubber band. Splines are handled apart and never stream freehand
// vertices here.
void CLineCapture::OnMouseMove(CPlotView* view, UINT flags, POINT device)
{
  if (!m_active || (flags & MK_SHIFT)) return;
  if (m_spline) {
    view->TrackMouse(device.x, device.y);
    // on the edge band the view scrolls; the preview comes back with the next move
    if (ScrollAtEdge(view, &device)) return;
    GPOINT p = PreparePoint(view, device, true);
    // A spline snaps during the move already, so that the preview shows the curve through the
    // snapped point.
    if (flags & MK_CONTROL) p = SnapToVertex(view, p, true);
    MoveRubberBand(view, p);
    return;
  }
  view->TrackMouse(device.x, device.y);
  ScrollAtEdge(view, &device);
  if (m_streaming && !(flags & MK_CONTROL)) {
    // freehand: every move is a vertex
    if (!m_vertices.empty()) MoveRubberBand(view, m_vertices.back());
    AddVertex(view, PreparePoint(view, device, true), false);
    return;
  }
  // a trace follows the boundary while the press streams with Ctrl held
  if (m_streaming && IsTracing() && (flags & MK_LBUTTON) && (flags & MK_CONTROL)) {
    TraceStep(view, PreparePoint(view, device, false));  // no grid snapping; Alt still keeps 45 degrees
    return;
  }
  const GPOINT p = PreparePoint(view, device, true);
  if (!m_vertices.empty()) {
    if (CMapStatusBar* bar = GetMapStatusBar()) {
      if (m_measuring) {
        double d = 0;
        // The part up to the pointer is provisional: with 12.5 fixed and 3 to the pointer the
        // label shows 15.5, while m_length stays 12.5 until a vertex is added.
        if (MeasureSegment(m_vertices.back(), p, &d)) ShowLength(view, p, m_length + d);
      } else {
        bar->ShowOffset(static_cast<int>(p.x - m_vertices.back().x), static_cast<int>(p.y - m_vertices.back().y));
      }
    }
  }
  MoveRubberBand(view, p);
}

// Adds a vertex for a further press; the first one goes to Begin. The timer is armed on the press,
// so holding the button down starts streaming.
CLineCapture::Result CLineCapture::OnLButtonDown(CPlotView* view, UINT flags, POINT device)
{
  if (!m_active) return kContinue;
  ArmTimer(view);
  if (flags & MK_SHIFT) return kContinue;
  const bool ctrl = (flags & MK_CONTROL) != 0;
  AddVertex(view, PreparePoint(view, device, true), ctrl);
  return kContinue;
}

// The position is not used: Windows sends an ordinary button press before the double click, and
// that press has already added the vertex. For splines the double click ends the line only if the
// global option allows it.
CLineCapture::Result CLineCapture::OnLButtonDblClk(CPlotView* view, UINT, POINT)
{
  if (!m_active) return kContinue;
  if (m_spline && !g_dblClkToEndSplineDraw) return kContinue;
  Finish(view, true);
  return m_vertices.empty() ? kCancelled : kFinished;
}

// Takes back the last vertex, or zooms when Shift is held: factor 2 in, and 0.5 out with Ctrl.
// Taking back the only vertex cancels the capture.
CLineCapture::Result CLineCapture::OnRButtonDown(CPlotView* view, UINT flags, POINT device)
{
  if (!m_active) return kContinue;
  if (IsTracing() && !(flags & MK_SHIFT)) return kContinue;  // a trace keeps its vertices
  if (flags & MK_SHIFT) {
    const GPOINT p = PreparePoint(view, device, true);
    ZoomViewBy(static_cast<int>(p.x), static_cast<int>(p.y), (flags & MK_CONTROL) ? 0.5 : 2.0);
    DrawLengthLabel(view, p, 0, true);
    view->Invalidate(FALSE);
    return kContinue;
  }
  if (m_vertices.empty()) return kContinue;
  const GPOINT removed = m_vertices.back();
  m_vertices.pop_back();
  InvalidateDevice(view, ToDevice(view, removed), ToDevice(view, m_rubberEnd), HandlePixels(view) + 1);
  if (m_vertices.empty()) {
    Finish(view, false);
    return kCancelled;
  }
  if (m_measuring) {
    double d = 0;
    // The vertex is already popped, so back() is the start of the removed segment. A line of
    // segments 5 and 3 long goes from 8 back to 5.
    if (MeasureSegment(m_vertices.back(), removed, &d)) m_length -= d;
    ShowLength(view, removed, m_length);
  }
  InvalidateDevice(view, ToDevice(view, removed), ToDevice(view, m_vertices.back()), 1);
  m_rubberEnd = removed;
  // The pointer goes to the new last vertex, from where the user continues.
  POINT screen = ToDevice(view, m_vertices.back());
  view->ClientToScreen(&screen);
  SetCursorPos(screen.x, screen.y);
  return kContinue;
}

// Handles the keys of the capture in a fixed order: Shift first, then the block on Enter and
// Escape during a trace, then spline tension, then Enter to finish and Escape to cancel. What is
// left goes to the general tool keys.
CLineCapture::Result CLineCapture::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (!m_active) return kContinue;
  if (key == VK_SHIFT || GetKeyState(VK_SHIFT) < 0) {
    // with Shift the right button zooms: the magnifier shows which way
    const bool ctrl = key == VK_CONTROL || GetKeyState(VK_CONTROL) < 0;
    SetDocCursor(view, LoadToolCursor(ctrl ? 251 : 250));
    return kContinue;
  }
  if (IsTracing() && (key == VK_RETURN || key == VK_ESCAPE)) return kContinue;
  if (m_spline && (key == VK_UP || key == VK_DOWN)) {
    double& t = Tension();
    // Steps by 0.01, rounded to three decimals so that repeated presses do not pile up binary
    // fractions, and held within 0 and 1. From 0.01 one press down gives 0, and another stays at
    // 0.
    t = std::clamp(std::round((t + (key == VK_UP ? 0.01 : -0.01)) * 1000.0) / 1000.0, 0.0, 1.0);
    if (CMapStatusBar* bar = GetMapStatusBar()) bar->SetPaneTextNow(2, TensionText(t).c_str());
    InvalidateRect(view->GetSafeHwnd(), nullptr, FALSE);
    return kContinue;
  }
  if (key == VK_RETURN) {
    // a spline ends at the pointer: its position is the last vertex
    if (m_spline && !m_vertices.empty()) m_vertices.push_back(m_rubberEnd);
    Finish(view, true);
    return m_vertices.empty() ? kCancelled : kFinished;
  }
  if (key == VK_ESCAPE) {
    Finish(view, false);
    return kCancelled;
  }
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return kContinue;
  // Rebuilds the message's lParam, with the repeat count in the low word and the flags in the high
  // word: a count of 1 and flags of 0x48 give 0x00480001.
  HandleToolKey(view->GetSafeHwnd(), WM_KEYDOWN, key, (repeat & 0xFFFF) | (flags << 16));
  return kContinue;
}

// The common end of every capture. With keep the vertices stay in the list for TakeVertices;
// without it they are dropped, and callers report an empty list as cancelled.
void CLineCapture::Finish(CPlotView* view, bool keep)
{
  if (!m_active) return;
  // Cleared first, because ReleaseCapture at the end makes Windows report the lost capture, and
  // OnCaptureLost must then find nothing to finish.
  m_active = false;
  StopTimer(view);
  EndStreaming(view);
  if (!m_vertices.empty()) {
    // the whole line's area, and the cross at its start, are painted again
    double l = m_vertices[0].x, r = l, t = m_vertices[0].y, b = t;
    for (const GPOINT& v : m_vertices) {
      l = std::min(l, v.x);
      r = std::max(r, v.x);
      t = std::min(t, v.y);
      b = std::max(b, v.y);
    }
    // The rubber band can reach beyond the vertices, so its end is part of the area to repaint.
    l = std::min(l, m_rubberEnd.x);
    r = std::max(r, m_rubberEnd.x);
    t = std::min(t, m_rubberEnd.y);
    b = std::max(b, m_rubberEnd.y);
    InvalidateDevice(view, ToDevice(view, GPOINT{std::floor(l), std::floor(t)}),
                     ToDevice(view, GPOINT{std::ceil(r), std::ceil(b)}), HandlePixels(view) + 2);
  }
  if (m_measuring) {
    CPlotDoc* doc = view->GetPlotDoc();
    char buf[256] = {0};
    FormatLinearValue(doc ? doc->GetDistanceUnit() : 1, m_length, buf,
                      doc && doc->GetCoordSystemKind() >= 0, doc ? doc->GetNumberFormat() : nullptr);
    m_lengthText = buf;
    m_labelShown = false;
    if (doc) doc->InvalidateViews(nullptr);
  }
  if (!keep) m_vertices.clear();
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    bar->ShowObjectInfo(nullptr);
    if (m_spline) bar->ShowSelectionCount();  // the tension hint goes
  }
  // Released only if this view still has it; after a lost capture it may belong to another window.
  if (CWnd::GetCapture() == view) ReleaseCapture();
}

void CLineCapture::Cancel(CPlotView* view) { Finish(view, false); }

// Losing the mouse capture from outside finishes the line with the vertices entered so far, rather
// than throwing them away.
CLineCapture::Result CLineCapture::OnCaptureLost(CPlotView* view)
{
  if (!m_active) return kContinue;
  Finish(view, true);
  return m_vertices.empty() ? kCancelled : kFinished;
}

// Moves the vertices out by a swap, so the capture is left empty and a second call returns
// nothing.
std::vector<GPOINT> CLineCapture::TakeVertices()
{
  std::vector<GPOINT> out;
  out.swap(m_vertices);
  return out;
}

void CLineCapture::DrawSegment(CPlotView* view, HDC hdc, const GPOINT& a, const GPOINT& b) const
{
  CPixelInverter inv(hdc);
  inv.Line(ToDevice(view, a), ToDevice(view, b));
}

// A release before the timer fires stops it, so a short click never starts streaming. With Shift
// held, a running trace or stream is left as it is.
void CLineCapture::OnLButtonUp(CPlotView* view, UINT flags, POINT)
{
  if (!m_active) return;
  StopTimer(view);
  if (flags & MK_SHIFT) return;
  EndTrace(view);
  EndStreaming(view);
}

// Releasing Shift restores the saved cursor and stops streaming. Releasing Ctrl under Shift only
// changes the magnifier; otherwise a released key, Ctrl included, ends a trace.
void CLineCapture::OnKeyUp(CPlotView* view, UINT key, UINT flags)
{
  if (!m_active) return;
  if (key == VK_SHIFT) {
    SetDocCursor(view, m_savedCursor);
    StopTimer(view);
    m_streaming = false;
    return;
  }
  if (key == VK_CONTROL && GetKeyState(VK_SHIFT) < 0) {
    SetDocCursor(view, LoadToolCursor(250));
    return;
  }
  EndTrace(view);
  if (key != VK_CONTROL && key != VK_MENU) HandleToolKey(view->GetSafeHwnd(), WM_KEYUP, key, flags << 16);
}

// The button was held long enough, so moves now stream vertices. The armed flag is tested because
// a timer message already queued can still arrive after KillTimer. The timer is stopped at once,
// so it acts once per press.
void CLineCapture::OnTimer(CPlotView* view, UINT_PTR id)
{
  if (id != kStreamTimer || !m_timerArmed) return;
  StopTimer(view);
  if (!m_active) return;
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ClearPane(2);
  m_streaming = true;
  SetDocCursor(view, LoadToolCursor(m_measuring ? 269 : 260));
}

// Setting the same timer id again restarts the delay instead of adding a second timer.
void CLineCapture::ArmTimer(CPlotView* view)
{
  view->SetTimer(kStreamTimer, kStreamDelay);
  m_timerArmed = true;
}

void CLineCapture::StopTimer(CPlotView* view)
{
  if (!m_timerArmed) return;
  m_timerArmed = false;
  view->KillTimer(kStreamTimer);
}

// The cursor is restored only when streaming was on, so a magnifier shown for Shift is not
// replaced by a mere button release.
void CLineCapture::EndStreaming(CPlotView* view)
{
  if (!m_streaming) return;
  m_streaming = false;
  SetDocCursor(view, m_savedCursor);
}

void CLineCapture::SetDocCursor(CPlotView* view, HCURSOR cursor)
{
  if (CPlotDoc* doc = view->GetPlotDoc()) doc->SetToolCursor(cursor);
}

// Scrolls the view when the pointer is at or beyond its border, and tells whether it scrolled. In
// a view from 0 to 800, x values 1 to 798 count as inside, so pixels 0 and 799 are already the
// band.
bool CLineCapture::ScrollAtEdge(CPlotView* view, POINT* device)
{
  RECT c;
  view->GetViewClientRect(&c);
  if (device->x > c.left && device->x < c.right - 1 && device->y > c.top && device->y < c.bottom - 1) return false;
  // The band is drawn back to the last vertex before the view moves, so that it does not stretch
  // to an outdated pointer position.
  if (!m_spline && !m_vertices.empty()) MoveRubberBand(view, m_vertices.back());
  const int scrolled = view->TrackRulers(device, true);
  if (scrolled && m_vertices.size() >= 2) {
    DrawLengthLabel(view, GPOINT{0, 0}, 0, true);
    m_labelFirst = true;
    view->RedrawNow();
  }
  return scrolled != 0;
}

// Forgets the traced object and its neighbours, but keeps the vertices that the trace added.
void CLineCapture::EndTrace(CPlotView* view)
{
  if (!IsTracing()) return;
  m_traceStart = -1;
  m_traceObject = nullptr;
  m_adjacent.clear();
  InvalidateRect(view->GetSafeHwnd(), nullptr, FALSE);  // the highlight goes
}

// Fills m_adjacent with the areas and curves that share at least one vertex with the traced
// object, so that a trace can pass from one boundary to the next. The bounds are compared first to
// spare most vertex work. A shared vertex must have exactly equal coordinates; a near miss does
// not count.
void CLineCapture::CollectAdjacentObjects()
{
  m_adjacent.clear();
  if (!m_traceObject || !m_traceObject->m_pList) return;
  std::vector<GPOINT> own;
  std::vector<int> rings;
  DrawnTransformedVertices(m_traceObject, &own, &rings);
  auto less = [](const GPOINT& a, const GPOINT& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
  // binary_search below relies on this order, so both must use the same comparison.
  std::sort(own.begin(), own.end(), less);
  const RECT& tb = m_traceObject->m_bounds;
  for (POSITION pos = m_traceObject->m_pList->GetHeadPosition(); pos;) {
    DisplayObject* o = m_traceObject->m_pList->GetNextObject(pos);
    if (o == m_traceObject || (o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE)) continue;
    const RECT& b = o->m_bounds;
    // The comparison is strict, so boxes that merely touch, one ending at x 100 and the other
    // starting there, are still examined.
    if (b.right < tb.left || tb.right < b.left || b.bottom < tb.top || tb.bottom < b.top) continue;
    std::vector<GPOINT> v;
    DrawnTransformedVertices(o, &v, &rings);
    const bool shares = std::any_of(v.begin(), v.end(), [&](const GPOINT& q) {
      return q.x >= tb.left && q.x <= tb.right && q.y >= tb.top && q.y <= tb.bottom &&
             std::binary_search(own.begin(), own.end(), q, less);
    });
    if (!shares) continue;
    // At most 1000 neighbours are kept; on the next one the error is reported and the search stops
    // with those already found.
    if (m_adjacent.size() >= 1000) {
      ReportError(5115);
      break;
    }
    m_adjacent.push_back(o);
  }
}

// Looks for the boundary vertex next to the current one that brings the trace closer to the
// pointer. It starts from the distance of the current vertex, so a trace stays where it is unless
// a neighbour is strictly nearer. On success the object, index and point of the trace are
// replaced.
bool CLineCapture::FindNextTraceVertex(const GPOINT& p)
{
  auto dist = [&p](const GPOINT& q) { return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y); };
  double best = dist(m_tracePoint);
  bool changed = false;
  // A copy, because scan overwrites m_tracePoint while later objects are still compared with the
  // original position.
  const GPOINT at = m_tracePoint;
  auto scan = [&](DisplayObject* o, int onlyIndex) {
    std::vector<GPOINT> v;
    std::vector<int> rings;
    DrawnTransformedVertices(o, &v, &rings);
    const bool area = o->m_kind == DOK_AREA;
    int start = 0;
    for (int n : rings) {
      const int end = start + n;
      for (int j = start; j < end; ++j) {
        if (onlyIndex >= 0 && j != onlyIndex) continue;
        if (area && j == end - 1 && n > 1) continue;  // the closing copy repeats the first
        if (v[static_cast<size_t>(j)].x != at.x || v[static_cast<size_t>(j)].y != at.y) continue;
        int prev = j - 1, next = j + 1;
        if (area) {
          // An area ring ends with a copy of its first vertex, so the one before the first is at
          // end - 2: in a ring A B C D A, index 0 has D at index 3 before it.
          if (j == start) prev = end - 2;
          if (j == end - 1) next = start + 1;
        }
        for (int k : {prev, next}) {
          // The ends of an open curve have a neighbour on one side only, and a step must not run
          // into the next ring.
          if (k < start || k >= end) continue;
          const double d = dist(v[static_cast<size_t>(k)]);
          if (d < best) {
            best = d;
            m_traceObject = o;
            m_traceIndex = k;
            m_tracePoint = v[static_cast<size_t>(k)];
            changed = true;
          }
        }
      }
      start = end;
    }
  };
  DisplayObject* current = m_traceObject;
  // The current object is searched only at the known index, the neighbours at every vertex that
  // lies on the same point. The best distance carries over, so a neighbour takes the trace only if
  // it leads closer to the pointer.
  scan(current, m_traceIndex);
  for (DisplayObject* o : std::vector<DisplayObject*>(m_adjacent)) scan(o, -1);
  return changed;
}

// Advances the trace by at most one vertex. Returns 1 when a vertex was added, -1 when the trace
// went back over its last one, and 0 when the line did not change.
int CLineCapture::TraceStep(CPlotView* view, const GPOINT& pointer)
{
  if (!IsTracing()) return 0;
  GPOINT p = pointer;
  p.x = std::clamp<double>(p.x, g_logSpaceMin, g_logSpaceMax);
  p.y = std::clamp<double>(p.y, g_logSpaceMin, g_logSpaceMax);
  DisplayObject* before = m_traceObject;
  int result = 0;
  if (FindNextTraceVertex(p)) {
    // The neighbours belong to the traced object, so they are collected again when the trace
    // changes over to another.
    if (m_traceObject != before) CollectAdjacentObjects();
    const size_t n = m_vertices.size();
    const GPOINT t = m_tracePoint;
    // Going back to the vertex before the last removes the last instead of adding a copy. The size
    // test protects what was drawn before the trace: with a start index of 2 and four vertices,
    // index 3 may go, but with three vertices nothing is removed.
    if (n > static_cast<size_t>(m_traceStart) + 1 && m_vertices[n - 2].x == t.x && m_vertices[n - 2].y == t.y) {
      double d = 0;
      if (m_measuring && MeasureSegment(m_vertices[n - 2], m_vertices[n - 1], &d)) m_length -= d;
      m_vertices.pop_back();
      result = -1;
    } else if (m_vertices.size() < 268435455u) {
      double d = 0;
      if (m_measuring && !m_vertices.empty() && MeasureSegment(m_vertices.back(), t, &d)) m_length += d;
      m_vertices.push_back(t);
      result = 1;
    }
    if (m_measuring) ShowLength(view, m_vertices.back(), m_length);
    InvalidateRect(view->GetSafeHwnd(), nullptr, FALSE);
  }
  MoveRubberBand(view, p);
  return result;
}

void CLineCapture::SetSpline(bool closed)
{
  m_spline = true;
  m_closed = closed;
}

// One value for all captures, kept from one line to the next while the program runs. The reference
// lets the arrow keys change it in place.
double& CLineCapture::Tension()
{
  static double tension = 0.01;
  return tension;
}

// Computes the curve through the vertices and, if it has moved away from the last one, the pointer
// position. Fewer than three points give a straight piece; a single point is doubled so that the
// result has two ends.
std::vector<GPOINT> CLineCapture::SplinePreview() const
{
  std::vector<GPOINT> pts = m_vertices;
  if (m_rubberShown && !pts.empty() && (m_rubberEnd.x != pts.back().x || m_rubberEnd.y != pts.back().y))
    pts.push_back(m_rubberEnd);
  if (pts.size() < 3) {
    while (!pts.empty() && pts.size() < 2) pts.push_back(pts.back());
    return pts;
  }
  // Ten curve points are asked for per input point, with room for two more: 4 points give a buffer
  // of 42 and a count of 40. The count comes back as the number filled in, and the buffer is cut
  // to it.
  std::vector<GPOINT> out(pts.size() * 10 + 2);
  int count = static_cast<int>(pts.size()) * 10;
  if (!TensionSplineCurve(pts.data(), static_cast<int>(pts.size()), m_closed, out.data(), &count, Tension()))
    return {};
  out.resize(static_cast<size_t>(std::max(count, 0)));
  return out;
}

// Draws the vertices as lines, the traced part thicker, and then the band to the pointer. A spline
// draws its preview instead, which already includes the pointer.
void CLineCapture::DrawPolyline(CPlotView* view, HDC hdc) const
{
  CPixelInverter inv(hdc);
  if (m_spline) {
    const std::vector<GPOINT> preview = SplinePreview();
    for (size_t i = 1; i < preview.size(); ++i) inv.Line(ToDevice(view, preview[i - 1]), ToDevice(view, preview[i]));
    return;
  }
  for (size_t i = 1; i < m_vertices.size(); ++i)
    inv.Line(ToDevice(view, m_vertices[i - 1]), ToDevice(view, m_vertices[i]));
  if (IsTracing()) {
    // the traced part thick: (pixels per inch / 25) + 1 wide
    const int w = (g_screenDpiX > 0 ? g_screenDpiX : 96) / 25 + 1;
    for (size_t i = static_cast<size_t>(m_traceStart) + 1; i < m_vertices.size(); ++i) {
      const POINT a = ToDevice(view, m_vertices[i - 1]), b = ToDevice(view, m_vertices[i]);
      // The thickness comes from parallel lines moved over a square of w by w pixels. At 96 pixels
      // per inch w is 4, and both offsets run from -2 to 1.
      for (int dy = -w / 2; dy <= (w - 1) / 2; ++dy)
        for (int dx = -w / 2; dx <= (w - 1) / 2; ++dx)
          inv.Line(POINT{a.x + dx, a.y + dy}, POINT{b.x + dx, b.y + dy});
    }
  }
  if (m_rubberShown && !m_vertices.empty() &&
      (m_rubberEnd.x != m_vertices.back().x || m_rubberEnd.y != m_vertices.back().y))
    inv.Line(ToDevice(view, m_vertices.back()), ToDevice(view, m_rubberEnd));
}

// Marks the first vertex. The upright is drawn in two halves that leave out the centre, which the
// horizontal line already covers; with an arm of 7 around y 50 they run from 43 to 49 and from 51
// to 57.
void CLineCapture::DrawStartCross(CPlotView* view, HDC hdc) const
{
  if (m_vertices.empty()) return;
  const POINT c = ToDevice(view, m_vertices.front());
  const int arm = HandlePixels(view);
  CPixelInverter inv(hdc);
  inv.Line(POINT{c.x - arm, c.y}, POINT{c.x + arm, c.y});
  inv.Line(POINT{c.x, c.y - arm}, POINT{c.x, c.y - 1});
  inv.Line(POINT{c.x, c.y + 1}, POINT{c.x, c.y + arm});
}

// Paints the whole capture from its current state, so it can be called for any repaint; after
// Finish it draws nothing, since m_active is off.
void CLineCapture::DrawFeedback(CPlotView* view, HDC hdc)
{
  if (!m_active || !hdc) return;
  DrawPolyline(view, hdc);
  DrawStartCross(view, hdc);
  DrawLabelText(hdc);
}
