/*
 * Rebuilds curves by reading their drawn vertices, making new curves from them and then removing
 * the sources. DrawnTransformedVertices supplies the points with spline and transform already
 * worked in, which is why MakeCurve stores its results as plain curves. TextsOf and GiveTexts
 * carry labels, attributes and hyperlink across, and have to read the source before it is removed.
 * The commands gather their input first, change the list afterwards, and on success pass the
 * collected dirty rectangle to FinishObjectCommand. The break tool turns a click into one
 * BreakCurveAtPoint call and supplies the undo scope which that function leaves to its caller.
 */
#include "tools/CurveCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "afx/Input.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/GeometryBuffers.h"
#include "tools/ToolFeedback.h"

namespace {
// Exclusive limit for the vertices of a joined curve: a total equal to it is refused with message
// 5039.
constexpr int kMaxPoints = 268435455;

// Holds its own copies of the strings, so they stay valid after the object they came from is
// removed.
struct Texts {
  std::string pid, sid, attrib1, attrib2, hyperlink;
};

// A label the object doesn't have leaves its string empty, which GiveTexts takes as nothing to
// give.
Texts TextsOf(const DisplayObject* o)
{
  Texts t;
  if (const DL_Text* l = o->GetPIDLabel()) t.pid = l->m_text.c_str();
  if (const DL_Text* l = o->GetSIDLabel()) t.sid = l->m_text.c_str();
  t.attrib1 = o->Attrib1.c_str();
  t.attrib2 = o->Attrib2.c_str();
  t.hyperlink = o->HyperlinkStr.c_str();
  return t;
}

// Empty strings are skipped, so the target keeps what it has there. The first flag of SetIDLabel
// picks the label, true for PID and false for SID, and the label's rectangle joins dirty only when
// the call succeeds.
void GiveTexts(DisplayObject* o, const Texts& t, RECT* dirty)
{
  RECT r;
  if (!t.pid.empty() && SetIDLabel(nullptr, o, t.pid.c_str(), true, false, &r)) RectUnion(dirty, &r);
  if (!t.sid.empty() && SetIDLabel(nullptr, o, t.sid.c_str(), false, false, &r)) RectUnion(dirty, &r);
  if (!t.attrib1.empty()) o->AssignAttrib1(t.attrib1.c_str());
  if (!t.attrib2.empty()) o->AssignAttrib2(t.attrib2.c_str());
  if (!t.hyperlink.empty()) o->AssignHyperlink(t.hyperlink.c_str());
}

// Room for at least one point is requested, because malloc(0) may return null and would then look
// like a lack of memory. Returns null when the allocation fails.
GPOINT* MallocPoints(const std::vector<GPOINT>& pts)
{
  auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * std::max<size_t>(pts.size(), 1)));
  if (block) std::copy(pts.begin(), pts.end(), block);
  return block;
}

// Makes a curve with options 0 and tension 1.0, since the points passed in are already the drawn
// ones. The malloc block is handed to CreateCurveObject and not freed here. Null means failure,
// reported as 5001 when memory ran out, and callers must test for it.
DL_Curve* MakeCurve(CDisplayList* list, const std::vector<GPOINT>& pts, const LINEBUNDLE* line,
                    const LINEENDSTYLE* ends)
{
  GPOINT* block = MallocPoints(pts);
  if (!block) {
    ReportError(5001);
    return nullptr;
  }
  return CreateCurveObject(list, 0, 1.0, block, static_cast<int>(pts.size()), line, ends, 1);
}

// Exact comparison without tolerance. It suits points that were copied from one another, not
// points computed in two different ways.
bool Equal(const GPOINT& a, const GPOINT& b) { return a.x == b.x && a.y == b.y; }
}  // namespace

// Each part is looked up only when the one before it exists, so a non-null list implies a layer
// and a document. Callers rely on this and test only the list.
ActiveLayerParts GetActiveLayerParts()
{
  ActiveLayerParts a;
  a.doc = GetCurrentPlotDoc();
  a.layer = a.doc ? a.doc->GetActiveLayer() : nullptr;
  a.list = a.layer ? a.layer->GetDisplayList() : nullptr;
  return a;
}

// Needs a non-null document and list. The area touched by refreshing dependent layers is merged
// into dirty first, so that one invalidation covers both; the caller's rectangle is therefore
// changed.
void FinishObjectCommand(const ActiveLayerParts& a, RECT& dirty)
{
  InvalidateSelection(nullptr);
  RECT refreshed;
  RectSetEmpty(&refreshed);
  a.doc->RefreshAffectedLayers(a.layer, false, false, false, &refreshed, true, false, false, false);
  RectUnion(&dirty, &refreshed);
  a.doc->InvalidateViews(&dirty);
  a.doc->SetModifiedFlag(true);
  a.list->NotifySelectionChanged();
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowSelectionCount();
}

void CopyObjectTexts(const DisplayObject* from, DisplayObject* to, RECT* dirty) { GiveTexts(to, TextsOf(from), dirty); }

// Clears both outputs first and leaves both empty whenever it returns 0, so callers can test
// either the count or the vectors. Otherwise the result is the number of points, with one entry in
// rings for a curve or for an area without several rings.
int DrawnTransformedVertices(DisplayObject* o, std::vector<GPOINT>* points, std::vector<int>* rings)
{
  points->clear();
  rings->clear();
  if (!o) return 0;
  CAutoBuffer pb, cb;
  GPOINT* p = nullptr;
  int n = 0;
  if (o->m_kind == DOK_AREA) {
    auto* area = static_cast<DL_Area*>(o);
    int* counts = nullptr;
    n = area->DrawnVertices(&p, &counts, &pb, &cb);
    if (counts && area->m_nRings > 1)
      rings->assign(counts, counts + area->m_nRings);
    else
      rings->push_back(n);
  } else if (o->m_kind == DOK_CURVE) {
    n = static_cast<DL_Curve*>(o)->DrawnVertices(&p, &pb);
    rings->push_back(n);
  } else {
    return 0;
  }
  if (!p || n <= 0) {
    rings->clear();
    return 0;
  }
  // Copied while the buffers pb and cb are still alive. The transform below works on this copy, so
  // the object's stored vertices don't change.
  points->assign(p, p + n);
  if (o->m_pTransform)
    for (GPOINT& q : *points) q = o->m_pTransform->Apply(q);
  return n;
}

// ---- Connect ---------------------------------------------------------------

bool ConnectCurves()
{
  // Joins greedily: the two nearest free ends of different chains are linked, again and again,
  // until one chain is left. The chain is then walked from a free end to string the vertices
  // together. Ends are numbered entry * 2 + which, so end 5 is the finish of entry 2, and 5 ^ 1 =
  // 4 is the same curve's start.
  ActiveLayerParts a = GetActiveLayerParts();
  if (!a.list || a.list->GetSelectedCountOfKind(DOK_CURVE) < 2) return false;
  struct Entry {
    DisplayObject* curve;
    POSITION pos;
    std::vector<GPOINT> pts;
    int link[2] = {-1, -1};  // [0] start, [1] end: the end it joins (entry * 2 + which), -1 free
  };
  std::vector<Entry> entries;
  long long total = 0;
  for (POSITION pos = a.list->GetHeadPosition(); pos;) {
    POSITION here = pos;
    DisplayObject* o = a.list->GetNextObject(pos);
    if (o->m_kind != DOK_CURVE || !o->IsSelected()) continue;
    Entry e{o, here, {}};
    std::vector<int> rings;
    DrawnTransformedVertices(o, &e.pts, &rings);
    // Curves without points are left out, which lets endPoint use front() and back() unchecked.
    if (e.pts.empty()) continue;
    total += static_cast<long long>(e.pts.size());
    if (total >= kMaxPoints) {
      ReportError(5039, kMaxPoints);
      return false;
    }
    entries.push_back(std::move(e));
  }
  if (entries.size() < 2) return false;
  CHideHandles hide;
  CUndoScope undo(7325);
  const int n = static_cast<int>(entries.size());
  auto endPoint = [&](int end) -> const GPOINT& {
    const Entry& e = entries[static_cast<size_t>(end / 2)];
    return end % 2 ? e.pts.back() : e.pts.front();
  };
  auto linkOf = [&](int end) -> int& { return entries[static_cast<size_t>(end / 2)].link[end % 2]; };
  // the far end of the chain that starts at a free end
  auto chainEnd = [&](int end) {
    // With end 1 linked to end 2, chainEnd(0) crosses to end 1, follows the link to 2, crosses to
    // 3, finds it free and returns 3. A single unlinked curve gives its own other end. The guard
    // bounds the walk should the links ever form a ring.
    int at = end;
    for (int guard = 0; guard <= 2 * n; ++guard) {
      const int other = at ^ 1;  // the same curve's other end
      const int next = linkOf(other);
      if (next < 0) return other;
      at = next;
    }
    return at;
  };
  for (;;) {
    double best = 1e300;
    int bi = -1, bk = -1;
    for (int i = 0; i < 2 * n; ++i) {
      if (linkOf(i) >= 0) continue;
      const int far = chainEnd(i);
      // Starting at the next entry's first end tests each pair once and never pairs a curve with
      // itself: i = 3 begins at k = 4.
      for (int k = (i / 2 + 1) * 2; k < 2 * n; ++k) {
        // Joining a free end to the far end of its own chain would close the chain into a ring and
        // leave other curves unreachable.
        if (linkOf(k) >= 0 || k == far) continue;
        const double d = PointDistanceSq(endPoint(i), endPoint(k));
        if (d < best) {
          best = d;
          bi = i;
          bk = k;
        }
      }
    }
    // No pair is left once the only free ends are the two of a single chain, which for n curves is
    // after n - 1 links.
    if (bi < 0) break;
    linkOf(bi) = bk;
    linkOf(bk) = bi;
  }
  // walk from the first entry with a free end
  int start = -1;
  for (int i = 0; i < 2 * n && start < 0; ++i)
    if (linkOf(i) < 0) start = i;
  if (start < 0) start = 0;
  std::vector<GPOINT> joined;
  joined.reserve(static_cast<size_t>(total));
  Texts texts;
  RECT dirty;
  RectSetEmpty(&dirty);
  std::vector<bool> used(static_cast<size_t>(n), false);
  LINEBUNDLE line;
  // The joined curve takes the document's default line, not that of a source.
  a.doc->GetDefaultLine(&line);
  // at is the end by which a curve is entered: an even one appends its points forwards, an odd one
  // backwards. If end 1 is linked to end 3, the walk from 0 adds curve 0 forwards, enters curve 1
  // at end 3 and adds it reversed, then stops at free end 2. Both vertices of a joint are kept, so
  // a gap between curves becomes a straight segment.
  for (int at = start; at >= 0;) {
    const int idx = at / 2;
    if (used[static_cast<size_t>(idx)]) break;
    used[static_cast<size_t>(idx)] = true;
    Entry& e = entries[static_cast<size_t>(idx)];
    if (at % 2 == 0)
      joined.insert(joined.end(), e.pts.begin(), e.pts.end());
    else
      joined.insert(joined.end(), e.pts.rbegin(), e.pts.rend());
    const Texts t = TextsOf(e.curve);
    // Among several labelled curves the last non-empty label text on the walk wins, while the
    // attributes and hyperlink are those of the last curve walked.
    if (!t.pid.empty()) texts.pid = t.pid;
    if (!t.sid.empty()) texts.sid = t.sid;
    texts.attrib1 = t.attrib1;
    texts.attrib2 = t.attrib2;
    texts.hyperlink = t.hyperlink;
    e.curve->RemoveUndoable(&dirty, a.list->FindObject(e.curve));
    at = linkOf(at ^ 1);
  }
  DL_Curve* made = MakeCurve(a.list, joined, &line, nullptr);
  if (!made) return false;
  made->Select(0, false, false);
  GiveTexts(made, texts, &dirty);
  RectUnion(&dirty, &made->m_bounds);
  undo.End(true);
  FinishObjectCommand(a, dirty);
  return true;
}

// ---- Break at a point ---------------------------------------------------------

bool BreakCurveAtPoint(const GPOINT& point)
{
  // Works only when the curve is the sole selected object of the layer.
  ActiveLayerParts a = GetActiveLayerParts();
  if (!a.list || a.list->GetSelectedCount() != 1) return false;
  DisplayObject* source = a.list->GetSelectedObject();
  if (!source || source->m_kind != DOK_CURVE) return false;
  CHideHandles hide;
  std::vector<GPOINT> v;
  std::vector<int> rings;
  const int n = DrawnTransformedVertices(source, &v, &rings);
  if (n < 2) return false;
  // Segment i runs from vertex i to i + 1, so i + 1 stays in range only because n is at least 2.
  const int i = NearestSegment(v.data(), n, point, nullptr);
  GPOINT at;
  NearestPointOnSegment(point, v[static_cast<size_t>(i)], v[static_cast<size_t>(i + 1)], &at);
  // A cut at either end of the curve would leave one half without length, so nothing is changed.
  if (i == 0 && Equal(at, v[0])) return false;
  if (i == n - 2 && Equal(at, v[static_cast<size_t>(n - 1)])) return false;
  // The cut point ends the first half and begins the second. With four vertices and i = 1 the
  // halves are v0, v1, at and at, v2, v3.
  std::vector<GPOINT> first(v.begin(), v.begin() + i + 1);
  first.push_back(at);
  std::vector<GPOINT> second{at};
  second.insert(second.end(), v.begin() + i + 1, v.end());
  auto* curve = static_cast<DL_Curve*>(source);
  // Texts and bounds are taken while the source still exists; its bounds start the dirty
  // rectangle, so the place it occupied is redrawn too.
  const Texts texts = TextsOf(source);
  RECT dirty = source->m_bounds;
  DL_Curve* one = MakeCurve(a.list, first, &curve->m_line, &curve->m_lineEnds);
  DL_Curve* two = one ? MakeCurve(a.list, second, &curve->m_line, &curve->m_lineEnds) : nullptr;
  if (!two) return false;
  a.list->MoveObjectTo(one, nullptr, source, 1);
  a.list->MoveObjectTo(two, nullptr, one, 1);
  source->Deselect(false, false);
  two->Select(0, false, false);
  GiveTexts(one, texts, &dirty);
  GiveTexts(two, texts, &dirty);
  source->RemoveUndoable(&dirty, a.list->FindObject(source));
  RectUnion(&dirty, &one->m_bounds);
  RectUnion(&dirty, &two->m_bounds);
  FinishObjectCommand(a, dirty);
  return true;
}

// ---- Break at intersections ------------------------------------------------------

namespace {
// A cut point together with the segment it lies on, counted by the segment's first vertex in the
// curve being cut.
struct Crossing {
  int segment;
  GPOINT at;
};

// The crossings of curve c (points cv) with every other area and curve of
// the list whose rectangle meets it. Each ring of an area is walked on its
// own: the step from one ring's last vertex to the next ring's first is no
// edge.
std::vector<Crossing> CrossingsOf(CDisplayList* list, DisplayObject* c, const std::vector<GPOINT>& cv)
{
  std::vector<Crossing> out;
  const int nc = static_cast<int>(cv.size());
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o == c || (o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE)) continue;
    const RECT& a = c->m_bounds;
    const RECT& b = o->m_bounds;
    // Strict comparisons keep rectangles that merely share an edge, since the objects may still
    // meet there.
    if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top) continue;
    std::vector<GPOINT> ov;
    std::vector<int> rings;
    DrawnTransformedVertices(o, &ov, &rings);
    const bool closed = o->m_kind == DOK_AREA;
    int start = 0;
    for (int count : rings) {
      const GPOINT* q = ov.data() + start;
      // Each segment of the curve is tested against each edge of the ring. No edge is added from a
      // ring's last vertex back to its first; a ring that is to be closed has to repeat that
      // vertex.
      for (int i = 0; i + 1 < nc; ++i)
        for (int k = 0; k + 1 < count; ++k) {
          GPOINT x;
          const int kind = SegmentIntersection(cv[static_cast<size_t>(i)], cv[static_cast<size_t>(i + 1)], q[k], q[k + 1], &x);
          if (kind == 0) continue;
          if (kind == 2) {
            // a touch at a segment end: a crossing only when the curve passes through
            const int ip = Equal(x, cv[static_cast<size_t>(i + 1)]) ? i + 1 : i;
            // The touched vertex is found by comparing with the far end of the segment; otherwise
            // the near end is taken.
            const int iq = Equal(x, q[k + 1]) ? k + 1 : k;
            if (!SegmentCrossingAtVertex(cv.data(), nc, ip, false, q, count, iq, closed, x)) continue;
          }
          // A cut at the curve's own first or last point would separate nothing.
          if (Equal(x, cv.front()) || Equal(x, cv.back())) continue;
          out.push_back(Crossing{i, x});
        }
      start += count;
    }
  }
  // Sorts by segment only; crossings on the same segment keep the order in which they were found.
  std::stable_sort(out.begin(), out.end(), [](const Crossing& l, const Crossing& r) { return l.segment < r.segment; });
  // within a segment, the same point once
  std::vector<Crossing> clean;
  for (const Crossing& x : out) {
    bool dup = false;
    // The sort put equal segments side by side, so looking back can stop at the first different
    // one. A point found on two neighbouring segments stays in twice; CreateCurvePiece later drops
    // the piece of no length between them.
    for (auto it = clean.rbegin(); it != clean.rend() && it->segment == x.segment; ++it)
      if (Equal(it->at, x.at)) dup = true;
    if (!dup) clean.push_back(x);
  }
  return clean;
}
}  // namespace

bool CreateCurvePiece(int endIndex, DisplayObject* source, const std::vector<GPOINT>& v, int startIndex,
                      const GPOINT& startPoint, const GPOINT& endPoint, RECT* dirty)
{
  // For a curve v0 to v4 cut on segment 2, the first piece has startIndex 1 and endIndex 2 and
  // becomes v0, v1, v2, cut. The next has 3 and 4 and becomes cut, v3, v4, where v4 comes from
  // endPoint and not from the loop. Two cuts on one segment give startIndex above endIndex, so the
  // loop adds nothing and the piece is a straight line between them.
  if (Equal(startPoint, endPoint)) return false;
  std::vector<GPOINT> piece{startPoint};
  for (int i = startIndex; i <= endIndex && i < static_cast<int>(v.size()); ++i) {
    const GPOINT& p = v[static_cast<size_t>(i)];
    if (i == startIndex && Equal(p, startPoint)) continue;
    if (i == endIndex && Equal(p, endPoint)) continue;
    piece.push_back(p);
  }
  piece.push_back(endPoint);
  if (piece.size() < 2) return false;
  CDisplayList* list = source->m_pList;
  auto* curve = static_cast<DL_Curve*>(source);
  // The pieces take the source's line but no line ends, unlike the halves made by
  // BreakCurveAtPoint.
  DL_Curve* made = MakeCurve(list, piece, &curve->m_line, nullptr);
  if (!made) return false;
  list->MoveObjectTo(made, nullptr, source, 1);
  made->Select(0, false, false);
  GiveTexts(made, TextsOf(source), dirty);
  RectUnion(dirty, &made->m_bounds);
  return true;
}

bool BreakCurvesAtIntersections()
{
  ActiveLayerParts a = GetActiveLayerParts();
  if (!a.list || a.list->GetSelectedCountOfKind(DOK_CURVE) == 0) return false;
  CHideHandles hide;
  CUndoScope undo(7367);
  // every selected curve's crossings first, then the cuts
  struct Work {
    // The first pass only reads the list. Cutting during it would remove objects the walk still
    // has to visit, and two selected curves that cross each other could not both be tested against
    // the uncut other.
    DisplayObject* curve;
    std::vector<GPOINT> v;
    std::vector<Crossing> crossings;
  };
  std::vector<Work> work;
  for (POSITION pos = a.list->GetHeadPosition(); pos;) {
    DisplayObject* o = a.list->GetNextObject(pos);
    if (o->m_kind != DOK_CURVE || !o->IsSelected()) continue;
    Work w{o, {}, {}};
    std::vector<int> rings;
    if (DrawnTransformedVertices(o, &w.v, &rings) < 2) continue;
    w.crossings = CrossingsOf(a.list, o, w.v);
    if (!w.crossings.empty()) work.push_back(std::move(w));
  }
  RECT dirty;
  RectSetEmpty(&dirty);
  bool made = false;
  for (Work& w : work) {
    GPOINT start = w.v.front();
    // Vertex 0 is already the start point, so the inner vertices begin at 1.
    int startIndex = 1;
    std::vector<Crossing> left = w.crossings;
    while (!left.empty()) {
      const int seg = left.front().segment;
      size_t best = 0;
      double bestD = 1e300;
      for (size_t k = 0; k < left.size() && left[k].segment == seg; ++k) {
        const double d = PointDistanceSq(start, left[k].at);
        if (d < bestD) {
          bestD = d;
          best = k;
        }
      }
      const GPOINT at = left[best].at;
      made |= CreateCurvePiece(seg, w.curve, w.v, startIndex, start, at, &dirty);
      start = at;
      // The next piece picks up the source's vertices at the far end of the segment just cut.
      startIndex = seg + 1;
      left.erase(left.begin() + static_cast<long>(best));
    }
    // What remains after the last cut, up to the curve's final vertex.
    made |= CreateCurvePiece(static_cast<int>(w.v.size()) - 1, w.curve, w.v, startIndex, start, w.v.back(), &dirty);
    w.curve->Deselect(false, false);
    w.curve->RemoveUndoable(&dirty, a.list->FindObject(w.curve));
  }
  undo.End(made);
  if (made) FinishObjectCommand(a, dirty);
  return made;
}

// ---- the break tool ------------------------------------------------------------

CBreakCurveTool::CBreakCurveTool() : CTool(TOOL_BREAK_CURVE) { m_hCursor = LoadToolCursor(274); }

void CBreakCurveTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  GPOINT p{double(point.x), double(point.y)};
  view->DeviceToLogicalD(&p, 1);
  {
    // The braces close the undo scope before the tool ends itself. A click that cuts nothing
    // passes false to End.
    CUndoScope undo(7367);
    const bool broke = BreakCurveAtPoint(p);
    undo.End(broke);
  }
  if (!m_repeat) EndSelf(__LINE__);
}

// Keeping the tool is the one command that doesn't end it. After EndSelf only the parameter is
// read, no member; the result is false just for the tool's own command.
bool CBreakCurveTool::OnCommand(CPlotView* view, UINT id)
{
  if (id == ID_KEEP_TOOL) {
    m_repeat = true;
    return true;
  }
  EndSelf(__LINE__);
  return id != TOOL_BREAK_CURVE;
}

void StartBreakCurveTool()
{
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->PushTool(new CBreakCurveTool);
}
