/*
 * Edits the vertices of one area or curve, together with the vertices that neighbouring objects
 * have at exactly the same points. LoadReshapeEditList makes copies in page units, with the
 * primary at index 0; the mouse and key handlers change these copies while the objects themselves
 * are hidden and DrawFeedback paints the copies instead. Ending the tool means popping and
 * deleting it: the destructor shows the objects again and CommitEdits writes the changed copies
 * back as one undo step, unless Escape has set m_cancel.
 */
#include "tools/ReshapeTool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "afx/Input.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/TensionSpline.h"
#include "shell/FrameServices.h"
#include "shell/MapApp.h"
#include "tools/ToolFeedback.h"
#include "tools/ToolEdit.h"
#include "tools/LineCapture.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

namespace {
bool IsEditable(const DisplayObject* o) { return o && (o->m_kind == DOK_AREA || o->m_kind == DOK_CURVE); }

// Short area rings padded to three vertices with copies of their last one,
// open rings closed with a copy of their first; a one-vertex curve gets a
// second vertex one page unit to its right.
void NormaliseRings(ReshapeEditCopy& c)
{
  // The vertices are rebuilt into a new list and each ring's count is rewritten to match. An area
  // ring A, B becomes A, B, B and is then closed to A, B, B, A. Later code relies on this closing
  // copy being the ring's last entry.
  std::vector<GPOINT> out;
  out.reserve(c.vertices.size() + 4 * c.rings.size());
  size_t start = 0;
  for (int& n : c.rings) {
    // A negative count is taken as zero and a count running past the vertices is cut at their end,
    // so the copy loop stays within the list.
    const size_t end = std::min(c.vertices.size(), start + static_cast<size_t>(std::max(n, 0)));
    const size_t base = out.size();
    for (size_t i = start; i < end; ++i) out.push_back(c.vertices[i]);
    if (end > start) {
      const GPOINT first = c.vertices[start], last = c.vertices[end - 1];
      if (c.isArea) {
        while (out.size() - base < 3) out.push_back(last);
        if (first.x != last.x || first.y != last.y) out.push_back(first);
      } else if (end - start == 1) {
        out.push_back(GPOINT{first.x + 1, first.y});
      }
    }
    start = end;
    n = static_cast<int>(out.size() - base);
  }
  c.vertices.swap(out);
}

ReshapeEditCopy CopyOf(DisplayObject* o)
{
  // The vertices are put through the object's transform, so that copies of objects with different
  // transforms can be compared point by point in page units. CommitEdits applies the inverse on
  // the way back.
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
    // Without a count block, or with a single ring, all vertices form one ring. CommitEdits keeps
    // to the same convention and passes null counts for one ring.
    if (rings > 1 && counts)
      c.rings.assign(counts, counts + rings);
    else
      c.rings.push_back(n);
  } else {
    c.rings.push_back(n);
  }
  // Taken before the tool's constructor sets DOF_HIDDEN, so that the destructor can put the
  // object's own flags back.
  c.savedFlags = o->m_flags;
  c.spline = o->IsSpline();
  c.tension = o->GetTension();
  NormaliseRings(c);
  return c;
}

// The comparison is exact, with no tolerance: two vertices count as shared only when both
// coordinates are equal. Moves and insertions therefore store the very same point in the primary
// and in its neighbours.
bool Same(const GPOINT& a, const GPOINT& b) { return a.x == b.x && a.y == b.y; }

POINT ToDevice(CPlotView* view, const GPOINT& p)
{
  POINT d{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
  view->LogicalToDevice(&d, 1);
  return d;
}

// The page point as whole units (halves away from zero, within the page
// range).
POINT WholePage(const GPOINT& p)
{
  return POINT{static_cast<LONG>(std::lround(std::clamp<double>(p.x, g_logSpaceMin, g_logSpaceMax))),
               static_cast<LONG>(std::lround(std::clamp<double>(p.y, g_logSpaceMin, g_logSpaceMax)))};
}

// The outline shown for one ring of a copy, in whole page units: its
// vertices, or for a spline the spline through them (10 points a vertex,
// closed for an area, ending on its first point).
std::vector<POINT> RingOutline(const ReshapeEditCopy& c, int first, int n, bool asSpline)
{
  std::vector<POINT> pts;
  for (int i = first; i < first + n && i < static_cast<int>(c.vertices.size()); ++i)
    pts.push_back(WholePage(c.vertices[static_cast<size_t>(i)]));
  if (!asSpline || pts.size() < 2) return pts;
  // count goes in as the room in the output and comes back as the number of points written: 4
  // vertices give room for 40. When the spline cannot be computed, the straight outline is
  // returned instead.
  int count = static_cast<int>(pts.size()) * 10;
  std::vector<POINT> out(static_cast<size_t>(std::max<int>(count, static_cast<int>(pts.size()))));
  if (!TensionSplineCurveInt(pts.data(), static_cast<int>(pts.size()), c.isArea, out.data(), &count, c.tension))
    return pts;
  out.resize(static_cast<size_t>(std::max(count, 0)));
  if (c.isArea && !out.empty()) out.back() = out.front();
  return out;
}

// Draws a one-pixel black line (the fixed parts of the neighbours).
void SolidLine(HDC hdc, POINT a, POINT b)
{
  // Bresenham's line, with dy held negative so that one error term serves both axes. From (0,0) to
  // (3,1) err starts at 3 - 1 = 2 and the pixels are (0,0), (1,0), (2,1), (3,1). The guard stops a
  // very long line, as at high zoom, after 40000 pixels.
  const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  for (int guard = 0; guard < 40000; ++guard) {
    PatBlt(hdc, a.x, a.y, 1, 1, PATCOPY, RGB(0, 0, 0));
    if (a.x == b.x && a.y == b.y) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      a.x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      a.y += sy;
    }
  }
}

// The ring of vertex i: its first index and its end (the closing copy of an
// area's ring is its last index).
void RingOf(const ReshapeEditCopy& c, int i, int* first, int* end)
{
  // With rings of 5 and 4 entries, vertex 6 gives first 5 and end 9, and index 8 is that ring's
  // closing copy. An index past the last ring yields the whole vertex list.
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
  // The vertex may be named by its first index or by its closing copy; whichever is given, the
  // other follows. The test end - 1 > first leaves out a ring of one entry, which has no separate
  // copy.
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

// The index of the ring holding vertex i.
int RingIndexOf(const ReshapeEditCopy& c, int i)
{
  // Returns -1 for an index behind the last ring; the callers test for that before they use the
  // ring.
  int start = 0;
  for (size_t r = 0; r < c.rings.size(); ++r) {
    if (i < start + c.rings[r]) return static_cast<int>(r);
    start += c.rings[r];
  }
  return -1;
}

int RingStart(const ReshapeEditCopy& c, int ring)
{
  int start = 0;
  for (int r = 0; r < ring; ++r) start += c.rings[static_cast<size_t>(r)];
  return start;
}

void InsertAt(ReshapeEditCopy& c, int ring, int index, const GPOINT& p)
{
  // Ring starts are sums of the counts, so raising this one count also shifts the rings behind it.
  // The index must lie after the ring's first vertex, because the closing copy is not adjusted
  // here; the ring's end is allowed and appends.
  c.vertices.insert(c.vertices.begin() + index, p);
  ++c.rings[static_cast<size_t>(ring)];
  c.changed = true;
}

// Removes vertex i of its ring; an area whose ring lost its first vertex
// closes on the new first one. False when the ring keeps too few vertices.
bool RemoveAt(ReshapeEditCopy& c, int i)
{
  const int ring = RingIndexOf(c, i);
  if (ring < 0) return false;
  const int first = RingStart(c, ring);
  const int n = c.rings[static_cast<size_t>(ring)];
  // An area needs 4 entries, three corners and the closing copy; a curve needs 2.
  if (n <= (c.isArea ? 4 : 2)) return false;
  int index = i;
  if (c.isArea && index == first + n - 1) index = first;  // the closing copy stands for the first
  c.vertices.erase(c.vertices.begin() + index);
  --c.rings[static_cast<size_t>(ring)];
  // n is still the count before the removal. Ring A B C D A has n = 5; erasing index 0 leaves B C
  // D A, and entry 0 + 5 - 2 = 3 is set to B, which closes the ring as B C D B.
  if (c.isArea && index == first) c.vertices[static_cast<size_t>(first + n - 2)] = c.vertices[static_cast<size_t>(first)];
  c.changed = true;
  return true;
}
}  // namespace

std::vector<ReshapeEditCopy> LoadReshapeEditList(DisplayObject* primary)
{
  std::vector<ReshapeEditCopy> edits;
  // An object that is neither an area nor a curve gives an empty list, which the tool's methods
  // must cope with.
  if (!IsEditable(primary)) return edits;
  edits.push_back(CopyOf(primary));
  CDisplayList* list = primary->m_pList;
  if (!list) return edits;
  // the neighbours: areas and curves with a vertex at one of the primary's
  std::vector<GPOINT> own = edits[0].vertices;
  // Sorted by x, then y, for the binary search below. Both places must use the same ordering or
  // shared vertices would be missed.
  std::sort(own.begin(), own.end(), [](const GPOINT& a, const GPOINT& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  RECT pb = primary->m_bounds;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o == primary || !IsEditable(o) || o->IsHidden()) continue;
    const RECT& b = o->m_bounds;
    // A cheap test before copying. The comparisons are strict, so boxes that merely touch pass:
    // two areas with a common straight border have nothing more than that edge in common.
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
  // The handle size is scaled by dpi / 1000 and halved: 63 at 96 dpi gives 6048 / 2000 = 3.02, so
  // 3 pixels on each side of the vertex. Drawing and hit testing share this value.
  m_boxHalf = static_cast<int>(std::lround(size * double(g_screenDpiX > 0 ? g_screenDpiX : 96) / 2000.0));
  m_edits = LoadReshapeEditList(primary);
  // the edited objects leave the map's picture while their copies are shown
  CView* current = g_app.GetCurrentView(true);
  auto* view = dynamic_cast<CPlotView*>(current);
  // The flag is set on the object itself, outside any undo step; the saved flags undo it in the
  // destructor. The old bounds are invalidated so that the next paint leaves the object out.
  for (ReshapeEditCopy& c : m_edits) {
    c.object->m_flags |= DOF_HIDDEN;
    if (view) view->InvalidateLogicalRect(&c.object->m_bounds);
  }
  m_hCursor = LoadToolCursor(261);
}

CReshapeTool::~CReshapeTool()
{
  // the objects come back into the map's picture, edited or as they were
  CPlotDoc* doc = GetCurrentPlotDoc();
  // The flags come back before CommitEdits, so that the objects are no longer marked hidden when
  // they are recorded for undo. This also runs after a cancel, when CommitEdits returns at once.
  for (ReshapeEditCopy& c : m_edits) {
    c.object->m_flags = c.savedFlags;
    if (doc) doc->InvalidateViews(&c.object->m_bounds);
  }
  CommitEdits();
  if (m_view) InvalidateEdits(m_view);
  InvalidateSelection(nullptr);
  ShowHandles(true);
}

void CReshapeTool::CommitEdits()
{
  if (m_cancel) return;
  // A session without changes leaves no undo step and does not mark the document as modified.
  const bool any = std::any_of(m_edits.begin(), m_edits.end(), [](const ReshapeEditCopy& c) { return c.changed; });
  if (!any) return;
  CToolEditScope edit(GetCurrentPlotDoc());
  CUndoScope undo(7303);
  RECT dirty;
  RectSetEmpty(&dirty);
  for (ReshapeEditCopy& c : m_edits) {
    if (!c.changed) continue;
    DisplayObject* o = c.object;
    GPOINT* v = nullptr;
    const int n = o->GetVertices(&v);
    if (!v) continue;
    // The bounds are added before the change and again after UpdateBounds, so that both the place
    // the object left and the place it now covers are repainted.
    RectUnion(&dirty, &o->m_bounds);
    // Must precede the writes to the tension and the vertices, which alter the object directly.
    o->RecordUndo();
    if (c.tension != o->GetTension()) {
      double* tension = c.isArea ? &static_cast<DL_Area*>(o)->m_tension : &static_cast<DL_Curve*>(o)->m_tension;
      RecordUndoValue(tension);
      *tension = c.tension;
    }
    // The copies are in page units while the object stores its vertices before its transform, so
    // each point goes back through the inverse.
    CAffine2D inverse;
    const bool transformed = o->m_pTransform && o->m_pTransform->Invert(&inverse);
    const int count = static_cast<int>(c.vertices.size());
    if (count == n) {
      for (int i = 0; i < n; ++i)
        v[i] = transformed ? inverse.Apply(c.vertices[static_cast<size_t>(i)]) : c.vertices[static_cast<size_t>(i)];
    } else {
      // vertices were inserted or deleted: new blocks (the journal keeps the old ones)
      auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * static_cast<size_t>(std::max(count, 1))));
      // Room for at least one vertex is requested, because malloc(0) may return null and would be
      // taken for a lack of memory here.
      if (!block) {
        ReportError(5001);
        continue;
      }
      for (int i = 0; i < count; ++i)
        block[i] = transformed ? inverse.Apply(c.vertices[static_cast<size_t>(i)]) : c.vertices[static_cast<size_t>(i)];
      if (c.isArea) {
        const WORD rings = static_cast<WORD>(c.rings.size());
        int* counts = nullptr;
        // One ring is passed on with null counts. If the count block cannot be had, the vertex
        // block is freed first, since no object has taken it over yet.
        if (rings > 1) {
          counts = static_cast<int*>(std::malloc(sizeof(int) * rings));
          if (!counts) {
            std::free(block);
            ReportError(5001);
            continue;
          }
          std::copy(c.rings.begin(), c.rings.end(), counts);
        }
        static_cast<DL_Area*>(o)->SetVertices(block, count, counts, rings);
      } else {
        static_cast<DL_Curve*>(o)->SetVertices(block, count);
      }
    }
    o->UpdateBounds(false, true, true, true, true, false);
    RectUnion(&dirty, &o->m_bounds);
    o->MarkExtentStale();
  }
  undo.End(true);
  if (CPlotDoc* doc = GetCurrentPlotDoc()) {
    doc->SetModifiedFlag(true);
    doc->InvalidateViews(&dirty);
  }
  // the managers show the edited objects again, with their new vertices;
  // the Object Manager scrolls to their rows
  if (CFrameServices* frame = GetFrameServices()) {
    for (const ReshapeEditCopy& c : m_edits)
      if (c.changed) frame->EnsureObjectVisible(GetCurrentPlotDoc(), c.object);
    frame->UpdatePanesForSelection();
  }
}

int CReshapeTool::HitTestVertex(CPlotView* view, POINT device) const
{
  // Only the primary's vertices can be grabbed; the lowest matching index wins. The closing copy
  // is skipped, so an area's first vertex is reported by its first index.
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
    // Measured in device pixels, so the target is as large as the drawn box at each zoom.
    if (std::abs(d.x - device.x) <= m_boxHalf && std::abs(d.y - device.y) <= m_boxHalf) return i;
  }
  return -1;
}

void CReshapeTool::InvalidateEdits(CPlotView* view) const
{
  if (!view || !view->GetSafeHwnd()) return;
  for (size_t k = 0; k < m_edits.size(); ++k) {
    const ReshapeEditCopy& c = m_edits[k];
    if (c.vertices.empty()) continue;
    // Starts inside out, so that the first point added sets all four sides.
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    auto add = [&](POINT d) {
      view->LogicalToDevice(&d, 1);
      r.left = std::min(r.left, d.x);
      r.top = std::min(r.top, d.y);
      r.right = std::max(r.right, d.x);
      r.bottom = std::max(r.bottom, d.y);
    };
    for (const GPOINT& p : c.vertices) add(WholePage(p));
    // Only the primary is painted as a spline. DrawFeedback joins a neighbour's vertices with
    // straight lines, so the vertices alone bound it.
    if (k == 0 && c.spline) {
      // the spline may swing outside its vertices
      int start = 0;
      for (int n : c.rings) {
        for (const POINT& q : RingOutline(c, start, n, true)) add(q);
        start += n;
      }
    }
    // Leaves room for the vertex boxes and a pixel of margin; right and bottom get one more
    // because a RECT excludes them.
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
  // Repainted before and after the change: the first call covers the old lines, the second the new
  // ones.
  InvalidateEdits(view);
  SetVertex(m_edits[0], m_selected, to);
  // The neighbours' indexes were noted at the press and are not searched again, so dragging across
  // another vertex does not pick it up. Shift is read on each move: releasing it in mid-drag
  // brings the noted vertices to the pointer with the next move.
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
  m_press = point;
  // Panning and zooming are worked out from these values at the press, not from the previous move,
  // so the steps do not add up rounding errors.
  m_pressZoom = view->GetZoom();
  m_pressOrigin = view->GetOrigin();
  InvalidateEdits(view);
  if (flags & MK_CONTROL) {
    GPOINT p{double(point.x), double(point.y)};
    view->DeviceToLogicalD(&p, 1);
    p.x = std::clamp<double>(std::round(p.x), g_logSpaceMin, g_logSpaceMax);
    p.y = std::clamp<double>(std::round(p.y), g_logSpaceMin, g_logSpaceMax);
    // The new vertex becomes the selected one, so the same press goes on to drag it. With Shift
    // the neighbours do not get it.
    m_selected = InsertVertex(view, p, (flags & MK_SHIFT) != 0);
  } else {
    m_selected = HitTestVertex(view, point);
  }
  if (m_selected >= 0) {
    m_dragging = true;
    // Has to follow the insertion, which shifts the neighbours' indexes and gives them vertices at
    // the same point.
    NoteCoinciding();
  }
  InvalidateEdits(view);
}

void CReshapeTool::NoteCoinciding()
{
  if (m_selected < 0 || m_edits.empty()) return;
  const GPOINT at = m_edits[0].vertices[static_cast<size_t>(m_selected)];
  for (size_t k = 1; k < m_edits.size(); ++k) {
    ReshapeEditCopy& c = m_edits[k];
    c.coinciding.clear();
    // An area neighbour lists both its first vertex and its closing copy when they match; setting
    // both to the same point does no harm.
    for (int i = 0; i < static_cast<int>(c.vertices.size()); ++i)
      if (Same(c.vertices[static_cast<size_t>(i)], at)) c.coinciding.push_back(i);
  }
}

int CReshapeTool::InsertVertex(CPlotView* view, const GPOINT& p, bool alone)
{
  m_selected = -1;
  if (m_edits.empty()) return -1;
  ReshapeEditCopy& c = m_edits[0];
  double best = 1e300;
  int bestRing = -1, bestIndex = -1;  // the new vertex's index
  int start = 0;
  for (size_t r = 0; r < c.rings.size(); ++r) {
    const int n = c.rings[r];
    if (n >= 2 && start + n <= static_cast<int>(c.vertices.size())) {
      double d = 1e300;
      // The segment number counts from the ring's start: segment 2 of a ring starting at 5 joins
      // vertices 7 and 8, so the new vertex gets index 5 + 2 + 1 = 8.
      const int seg = NearestSegment(c.vertices.data() + start, n, p, &d);
      int at = start + seg + 1;
      // a curve: beyond its last vertex the point is appended
      if (!c.isArea && seg == n - 2 && seg > 0) {
        const GPOINT& last = c.vertices[static_cast<size_t>(start + n - 1)];
        // Compared as a squared distance. With a last segment from (0,0) to (10,0) and a click at
        // (14,3), the end is the nearest point, at 16 + 9 = 25, so the click extends the curve. On
        // a curve of one segment, seg > 0 fails and the click splits it.
        const double dl = (p.x - last.x) * (p.x - last.x) + (p.y - last.y) * (p.y - last.y);
        if (dl <= d) {
          d = dl;
          at = start + n;
        }
      }
      if (d < best) {
        best = d;
        bestRing = static_cast<int>(r);
        bestIndex = at;
      }
    }
    start += n;
  }
  if (bestRing < 0) return -1;
  const int ringStart = RingStart(c, bestRing);
  // False only for an appended point. An area's new vertex comes at the latest just before the
  // closing copy, so it always splits a segment.
  const bool splits = bestIndex < ringStart + c.rings[static_cast<size_t>(bestRing)];
  // The segment's ends are copied by value, because the insertion moves the vertices they are read
  // from.
  const GPOINT a = c.vertices[static_cast<size_t>(bestIndex - 1)];
  const GPOINT b = splits ? c.vertices[static_cast<size_t>(bestIndex)] : a;
  InvalidateEdits(view);
  InsertAt(c, bestRing, bestIndex, p);
  if (!alone && splits)
    for (size_t k = 1; k < m_edits.size(); ++k) {
      ReshapeEditCopy& e = m_edits[k];
      // every segment a-b or b-a of the neighbour gets the vertex too
      for (int i = static_cast<int>(e.vertices.size()) - 2; i >= 0; --i) {
        const int ring = RingIndexOf(e, i);
        if (ring < 0 || RingIndexOf(e, i + 1) != ring) continue;
        const GPOINT& u = e.vertices[static_cast<size_t>(i)];
        const GPOINT& w = e.vertices[static_cast<size_t>(i + 1)];
        if ((Same(u, a) && Same(w, b)) || (Same(u, b) && Same(w, a))) InsertAt(e, ring, i + 1, p);
      }
    }
  m_selected = bestIndex;
  InvalidateEdits(view);
  return bestIndex;
}

bool CReshapeTool::DeleteSelectedVertex(CPlotView* view, bool neighbours)
{
  if (m_selected < 0 || m_edits.empty()) return false;
  ReshapeEditCopy& c = m_edits[0];
  const int ring = RingIndexOf(c, m_selected);
  if (ring < 0) return false;
  const int first = RingStart(c, ring);
  const int n = c.rings[static_cast<size_t>(ring)];
  // The same limit as in RemoveAt, tested before anything changes: when the primary must keep its
  // vertex, the neighbours keep theirs.
  if (n <= (c.isArea ? 4 : 2)) return false;
  const GPOINT at = c.vertices[static_cast<size_t>(m_selected)];
  InvalidateEdits(view);
  const int removed = m_selected;
  RemoveAt(c, removed);
  if (neighbours)
    for (size_t k = 1; k < m_edits.size(); ++k) {
      ReshapeEditCopy& e = m_edits[k];
      // Going backwards meets an area's closing copy before its first vertex. RemoveAt turns the
      // copy's index into the first one and closes the ring anew, so the first vertex must not be
      // removed again in its own turn.
      for (int i = static_cast<int>(e.vertices.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(e.vertices.size()) || !Same(e.vertices[static_cast<size_t>(i)], at)) continue;
        const int r = RingIndexOf(e, i);
        // an area's first vertex and its closing copy are one vertex
        if (e.isArea && r >= 0 && i == RingStart(e, r) && e.rings[static_cast<size_t>(r)] > 1) continue;
        RemoveAt(e, i);
      }
    }
  // the vertex now at the removed index, or the ring's last real vertex
  const int lastReal = first + c.rings[static_cast<size_t>(ring)] - (c.isArea ? 2 : 1);
  // Keeps the selection valid, so that repeated deletes go on from here. Area ring A B C D A
  // without D has 4 entries, so lastReal is 0 + 4 - 2 = 2 and index 3 falls back to C.
  m_selected = std::min(removed, lastReal);
  InvalidateEdits(view);
  return true;
}

void CReshapeTool::OnMouseMove(CPlotView* view, UINT flags, POINT point)
{
  m_view = view;
  if (m_buttonDown && m_selected < 0) {
    // the button held on no vertex: the view pans, or with Shift zooms
    // about the window's middle, dragging up zooming in
    if (flags & MK_SHIFT) {
      RECT client;
      view->GetClientRect(&client);
      // At least 1, so that an empty client area does not divide by zero.
      const double h = std::max<LONG>(client.bottom - client.top, 1);
      const double dy = std::abs(double(point.y) - m_press.y);
      // In a window 600 pixels high, 150 pixels of travel give 1 + 300 / 600 = 1.5: upwards the
      // zoom at the press is multiplied by that, downwards divided. Back at the press point the
      // factor is 1 again.
      const double factor = 1 + 2 * dy / h;
      const double zoom = point.y < m_press.y ? m_pressZoom * factor : m_pressZoom / factor;
      POINT centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
      view->DeviceToLogical(&centre, 1);
      view->ZoomAtPoint(centre.x, centre.y, zoom, false, 1, nullptr, nullptr, nullptr);
    } else {
      view->ZoomTo(m_pressOrigin.x + (point.x - m_press.x), m_pressOrigin.y + (point.y - m_press.y), view->GetZoom(),
                   false, 1, nullptr, nullptr, nullptr);
    }
    return;
  }
  if (m_dragging) view->TrackRulers(&point, true);  // one line at the window's edge
  GPOINT p{double(point.x), double(point.y)};
  view->DeviceToLogicalD(&p, 1);
  ShowPointerStatus(view, p);
  p.x = std::clamp<double>(std::round(p.x), g_logSpaceMin, g_logSpaceMax);
  p.y = std::clamp<double>(std::round(p.y), g_logSpaceMin, g_logSpaceMax);
  // Comes after the rounding, so that the snapped point keeps the other vertex's exact
  // coordinates. Rounding it afterwards could break the equality that Same needs to treat the two
  // as shared.
  if ((GetKeyState(VK_MENU) & 0x8000) && !(flags & MK_CONTROL) && SnapToNearestVertex(view, &p)) m_snapped = true;
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    if (!m_edits.empty() && m_edits[0].spline) {
      char text[64];
      std::snprintf(text, sizeof text, "Tension: %.3lf", m_edits[0].tension);
      bar->SetPaneTextNow(2, text);
    } else {
      GPOINT press{double(m_press.x), double(m_press.y)};
      view->DeviceToLogicalD(&press, 1);
      bar->ShowOffset(static_cast<int>(std::lround(p.x - press.x)), static_cast<int>(std::lround(p.y - press.y)));
    }
  }
  // Without a drag the move has only updated the status bar.
  if (!m_dragging) return;
  MoveSelectedVertex(view, p, (flags & MK_SHIFT) != 0);
}

void CReshapeTool::ShowPointerStatus(CPlotView* view, const GPOINT& p)
{
  CMapStatusBar* bar = GetMapStatusBar();
  if (!bar || m_edits.empty()) return;
  POINT device{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
  view->LogicalToDevice(&device, 1);
  // The number shown is the zero-based index over all rings of the primary, not the position
  // within one ring.
  const int under = HitTestVertex(view, device);
  std::string text;
  if (m_edits[0].spline) text = "Use up/down arrow keys to adjust tension (0.0 - 1.0). ";
  if (under >= 0) text += "On vertex " + std::to_string(under);
  bar->SetPaneTextNow(0, text.c_str());
}

bool CReshapeTool::SnapToNearestVertex(CPlotView* view, GPOINT* p) const
{
  CPlotDoc* doc = view->GetPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (!layer || m_edits.empty()) return false;
  std::vector<const DisplayObject*> edited;
  for (const ReshapeEditCopy& c : m_edits) edited.push_back(c.object);
  GPOINT best{};
  double bestD = 1e300;
  GPOINT found{};
  if (FindNearestVertex(static_cast<int>(p->x), static_cast<int>(p->y), layer->GetDisplayList(), edited, nullptr,
                        nullptr, &found)) {
    best = found;
    bestD = (found.x - p->x) * (found.x - p->x) + (found.y - p->y) * (found.y - p->y);
  }
  // The neighbours are looked up in their copies, which hold the edited positions. Starting at 1
  // keeps the primary's own vertices from being targets.
  for (size_t k = 1; k < m_edits.size(); ++k)
    for (const GPOINT& q : m_edits[k].vertices) {
      const double d = (q.x - p->x) * (q.x - p->x) + (q.y - p->y) * (q.y - p->y);
      if (d < bestD) {
        bestD = d;
        best = q;
      }
    }
  // bestD still at its starting value means that no vertex was found, and *p stays as it was.
  if (!(bestD < 1e300)) return false;
  *p = best;
  return true;
}

void CReshapeTool::ChangeTension(CPlotView* view, double delta)
{
  ReshapeEditCopy& c = m_edits[0];
  InvalidateEdits(view);
  // Rounding to thousandths keeps repeated steps of 0.01 from drifting and matches the three
  // decimals shown; the clamp stops 0.995 + 0.01 at 1.0. The caller must have checked that there
  // is a copy to change.
  c.tension = std::clamp(std::round((c.tension + delta) * 1000.0) / 1000.0, 0.0, 1.0);
  c.changed = true;
  InvalidateEdits(view);
  if (CMapStatusBar* bar = GetMapStatusBar()) {
    char text[64];
    std::snprintf(text, sizeof text, "Tension: %.3lf", c.tension);
    bar->SetPaneTextNow(2, text);
  }
}

void CReshapeTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  const bool dragged = m_dragging;
  // m_selected is kept, so a later delete command acts on the vertex just clicked or dragged.
  m_buttonDown = false;
  m_dragging = false;
  m_snapped = false;
  if (CWnd::GetCapture() == view) ReleaseCapture();
  InvalidateEdits(view);
  if (dragged)
    if (CMapStatusBar* bar = GetMapStatusBar()) bar->ClearPane(2);
}

void CReshapeTool::OnLButtonDblClk(CPlotView* view, UINT, POINT)
{
  if (CWnd::GetCapture() == view) ReleaseCapture();
  // Deleting the popped tool destroys this very object and commits the edits, so nothing may use a
  // member after this line.
  if (CPlotDoc* doc = view->GetPlotDoc(); doc && doc->GetCurrentTool() == this) delete doc->PopTool();
}

void CReshapeTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  m_view = view;
  if (key == VK_RETURN || key == VK_ESCAPE) {
    // Set before the tool is deleted, because the destructor reads it to decide whether the edits
    // are written back.
    if (key == VK_ESCAPE) m_cancel = true;
    if (CWnd::GetCapture() == view) ReleaseCapture();
    if (CPlotDoc* doc = view->GetPlotDoc(); doc && doc->GetCurrentTool() == this) delete doc->PopTool();
    return;
  }
  if ((key == VK_UP || key == VK_DOWN) && !m_buttonDown && !m_edits.empty() && m_edits[0].spline) {
    ChangeTension(view, key == VK_UP ? 0.01 : -0.01);
    return;
  }
  if (key == VK_CONTROL && !m_dragging) {
    // Loaded once and kept, as a held key sends repeated key-down messages.
    if (!m_insertCursor) m_insertCursor = LoadToolCursor(262);
    view->SetCapture();
    if (CPlotDoc* doc = view->GetPlotDoc()) doc->SetToolCursor(m_insertCursor);
    return;
  }
  CTool::OnKeyDown(view, key, repeat, flags);
}

void CReshapeTool::OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (key == VK_CONTROL) {
    if (CPlotDoc* doc = view->GetPlotDoc()) doc->SetToolCursor(m_hCursor);
    // While the button is down the capture belongs to the drag and is left alone.
    if (!m_buttonDown && CWnd::GetCapture() == view) ReleaseCapture();
  }
  CTool::OnKeyUp(view, key, repeat, flags);
}

bool CReshapeTool::OnCommand(CPlotView* view, UINT id)
{
  if (id == ID_KEEP_TOOL) {
    m_repeat = true;
    return true;
  }
  // Both commands delete the selected vertex and leave the tool running; 57632 also takes it from
  // the neighbours, 57635 from the primary alone.
  if (id == 57632 || id == 57635) {
    DeleteSelectedVertex(view, id == 57632);
    return false;
  }
  if (id == 57637) return false;
  // Noted for the destructor, which repaints the edits in this view. After the delete only the
  // parameter id may still be read.
  m_view = view;
  if (CPlotDoc* doc = view->GetPlotDoc(); doc && doc->GetCurrentTool() == this) delete doc->PopTool();
  return id != TOOL_RESHAPE;
}

void CReshapeTool::DrawFeedback(CPlotView* view, HDC hdc)
{
  m_view = view;
  if (!hdc || m_edits.empty()) return;
  auto device = [view](POINT p) {
    view->LogicalToDevice(&p, 1);
    return p;
  };
  const ReshapeEditCopy& primary = m_edits[0];
  // the primary inverted, each ring whole (a spline as its curve)
  {
    CPixelInverter inv(hdc);
    int start = 0;
    for (int n : primary.rings) {
      const std::vector<POINT> outline = RingOutline(primary, start, n, primary.spline);
      for (size_t i = 1; i < outline.size(); ++i) inv.Line(device(outline[i - 1]), device(outline[i]));
      start += n;
    }
  }
  // the neighbours: the segments that move with the selected vertex
  // inverted (once, where an earlier copy holds the same segment), the
  // fixed ones solid
  const bool selected = m_selected >= 0 && m_selected < static_cast<int>(primary.vertices.size());
  const GPOINT at = selected ? primary.vertices[static_cast<size_t>(m_selected)] : GPOINT{0, 0};
  // Tells whether a copy before index `below` has the segment, in either direction. Inverting the
  // same pixels twice would bring the picture back and make the line vanish, so a segment shared
  // by two copies has to be drawn once.
  auto holdsSegment = [this](size_t below, const GPOINT& u, const GPOINT& w) {
    for (size_t k = 0; k < below; ++k) {
      const ReshapeEditCopy& e = m_edits[k];
      int start = 0;
      for (int n : e.rings) {
        for (int i = start + 1; i < start + n && i < static_cast<int>(e.vertices.size()); ++i) {
          const GPOINT& a = e.vertices[static_cast<size_t>(i - 1)];
          const GPOINT& b = e.vertices[static_cast<size_t>(i)];
          if ((Same(a, u) && Same(b, w)) || (Same(a, w) && Same(b, u))) return true;
        }
        start += n;
      }
    }
    return false;
  };
  for (size_t k = 1; k < m_edits.size(); ++k) {
    const ReshapeEditCopy& c = m_edits[k];
    CPixelInverter inv(hdc);
    int start = 0;
    for (int n : c.rings) {
      if (c.spline) {
        const std::vector<POINT> outline = RingOutline(c, start, n, false);
        for (size_t i = 1; i < outline.size(); ++i) inv.Line(device(outline[i - 1]), device(outline[i]));
        start += n;
        continue;
      }
      for (int i = start + 1; i < start + n && i < static_cast<int>(c.vertices.size()); ++i) {
        const GPOINT& u = c.vertices[static_cast<size_t>(i - 1)];
        const GPOINT& w = c.vertices[static_cast<size_t>(i)];
        const POINT du = device(WholePage(u)), dw = device(WholePage(w));
        if (selected && (Same(u, at) || Same(w, at))) {
          // A spline primary was painted as its curve, not as straight segments, so the test
          // against earlier copies is left out for it.
          if (!primary.spline && holdsSegment(k, u, w)) continue;
          inv.Line(du, dw);
        } else {
          SolidLine(hdc, du, dw);
        }
      }
      start += n;
    }
  }
  CPixelInverter boxes(hdc);
  for (int i = 0; i < static_cast<int>(primary.vertices.size()); ++i) {
    if (primary.isArea) {
      int first = 0, end = 0;
      RingOf(primary, i, &first, &end);
      if (i == end - 1 && end - 1 > first) continue;  // the closing copy has no box
    }
    if (m_dragging && i == m_selected) continue;
    const POINT d = ToDevice(view, primary.vertices[static_cast<size_t>(i)]);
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
  // One selected object was counted above, so a null here means that the list contradicts itself.
  if (!o) ThrowInternalErrorAt("ReshapeTool", 1);
  if (!IsEditable(o)) {
    ReportError(5089);
    return;
  }
  if (layer->GetMapType() == MAP_PRISM) {
    ReportError(5090);
    return;
  }
  // A second tool would copy the object without the first one's uncommitted edits, and would save
  // DOF_HIDDEN as if it were one of the object's own flags.
  if (doc->GetCurrentTool() && doc->GetCurrentTool()->GetToolId() == TOOL_RESHAPE) return;
  doc->PushTool(new CReshapeTool(o));
  // the outline and the vertex boxes appear with the next paint
  if (CView* view = g_app.GetCurrentView(true)) InvalidateRect(view->GetSafeHwnd(), nullptr, FALSE);
}
