/*
 * Computes three edits of outlines: each area less the others, areas cut along a curve, and
 * boundaries snapped together, first on plain vertex arrays and then on the selected map objects.
 * An outline travels as BoundaryRings, its rings end to end in points and their lengths in counts,
 * so code that walks it keeps a running offset. The workers copy the selected outlines and compute
 * the results before they touch any object, so a failed polygon operation or a cancelled gauge
 * returns before anything is made. New areas go through a CCreationRun: areas are added first,
 * sources retired next, and End comes last.
 */
#include "analysis/areaDivide.h"

#include <algorithm>
#include <cmath>

#include "analysis/AnalysisGauge.h"
#include "analysis/area.h"
#include "base/Geometry.h"
#include "objects/DL_Area.h"
#include "vazudur2/ImaPolygon.h"

namespace {

// Only the number of rings is passed along, so the entries of counts must add up to the size of
// points.
CImaPolygon PolygonOf(const BoundaryRings& b)
{
  return CImaPolygon(b.points.data(), b.counts.data(), static_cast<int>(b.counts.size()));
}

BoundaryRings RingsOf(const CImaPolygon& p)
{
  BoundaryRings b;
  PolygonRings(p, b.points, b.counts);
  return b;
}

// Twice the signed area of the triangle o, a, b: above 0 when b lies left of the line from o to a
// (y counted upwards), 0 when the three are in line. For o (0,0), a (10,0), b (3,2) it is 10 * 2 -
// 0 * 3 = 20.
double Cross(const GPOINT& o, const GPOINT& a, const GPOINT& b)
{
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Exact, without a tolerance; it suits vertices copied from one another, as snapping does.
bool Same(const GPOINT& a, const GPOINT& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

bool DifferencePieces(const std::vector<BoundaryRings>& areas, std::vector<BoundaryRings>& pieces,
                      const std::function<bool(int, int)>& progress)
{
  pieces.clear();
  for (size_t i = 0; i < areas.size(); ++i) {
    if (progress && !progress(static_cast<int>(i), static_cast<int>(areas.size()))) return false;
    // Starts from the untouched area and subtracts the original others, not their reduced pieces,
    // so ground shared by two areas is lost from both.
    CImaPolygon p = PolygonOf(areas[i]);
    for (size_t j = 0; j < areas.size() && p.GetNumContours() > 0; ++j)
      if (j != i && !p.Difference(PolygonOf(areas[j]))) return false;
    // An area that vanished still takes its slot, because DifferenceOfAreas pairs pieces[i] with
    // sources[i].
    pieces.push_back(p.GetNumContours() > 0 && p.GetTotalVertexCount() > 0 ? RingsOf(p) : BoundaryRings{});
  }
  return true;
}

// Keeps the curve for the way out, returns along a copy moved d to the left, and closes on p[0].
// For (0,0), (10,0), (10,10) and d = 1 the way back is (9,10), the mitre (9,1), (0,1) and (0,0).
// The original vertices do not move, so the right edge of the sliver is the curve itself.
std::vector<GPOINT> BuildKnife(const std::vector<GPOINT>& p, double d)
{
  std::vector<GPOINT> knife = p;
  const int n = static_cast<int>(p.size());
  if (n < 2) return knife;
  // Offsets on the left of the direction of travel, walking back.
  auto left = [d](const GPOINT& a, const GPOINT& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    // A segment without length has no direction; the zero offset avoids dividing by zero.
    return len > 0 ? GPOINT{-dy / len * d, dx / len * d} : GPOINT{0, 0};
  };
  const GPOINT last = left(p[n - 2], p[n - 1]);
  knife.push_back({p[n - 1].x + last.x, p[n - 1].y + last.y});
  for (int k = n - 2; k >= 1; --k) {
    const GPOINT& P = p[k - 1];
    const GPOINT& B = p[k];
    const GPOINT& S = p[k + 1];
    const GPOINT o1 = left(P, B), o2 = left(B, S);
    const GPOINT a1{P.x + o1.x, P.y + o1.y}, b1{B.x + o1.x, B.y + o1.y};
    const GPOINT a2{B.x + o2.x, B.y + o2.y}, b2{S.x + o2.x, S.y + o2.y};
    const double turn = Cross(P, B, S);
    const double la = std::hypot(B.x - P.x, B.y - P.y), lb = std::hypot(S.x - B.x, S.y - B.y);
    // turn / (la * lb) is the sine of the turning angle, so the limit does not depend on segment
    // lengths. Offset lines this close to parallel give no usable intersection.
    if (la == 0 || lb == 0 || std::fabs(turn) < 1e-12 * la * lb) continue;  // straight on
    GPOINT mitre;
    // At a sharp bend the offset lines meet far from B. Beyond 10 * d the corner is cut off
    // instead: a2 on the later segment comes before b1 on the earlier one, because the walk goes
    // backwards.
    if (LineIntersection(a1, b1, a2, b2, &mitre) && std::hypot(mitre.x - B.x, mitre.y - B.y) <= 10 * d) {
      if (!Same(mitre, knife.back())) knife.push_back(mitre);
    } else {
      knife.push_back(a2);
      knife.push_back(b1);
    }
  }
  const GPOINT first = left(p[0], p[1]);
  knife.push_back({p[0].x + first.x, p[0].y + first.y});
  knife.push_back(p[0]);
  return knife;
}

int SideOfCurve(const std::vector<GPOINT>& c, const GPOINT& q)
{
  const int n = static_cast<int>(c.size());
  if (n < 2) return 0;
  double best = 1e300;
  const int k = NearestSegment(c.data(), n, q, &best);
  GPOINT near;
  NearestPointOnSegment(q, c[k], c[k + 1], &near);
  // Nearest at a vertex shared by two segments: the sector around it decides.
  const int v = Same(near, c[k + 1]) && k + 2 < n ? k + 1 : (Same(near, c[k]) && k > 0 ? k : -1);
  // At an inner vertex both segments are equally near, and one alone can mislead. On a left turn
  // the point must be left of both; on a right turn left of either is enough. With P (0,0), B
  // (10,0), S (5,5) and q (12,1) the cross products are 10 and -15, so the answer is 0 although
  // the first segment alone would say 1.
  if (v > 0) {
    const GPOINT &P = c[v - 1], &B = c[v], &S = c[v + 1];
    const bool inA = Cross(P, B, q) > 0, inB = Cross(B, S, q) > 0;
    return (Cross(P, B, S) > 0 ? (inA && inB) : (inA || inB)) ? 1 : 0;
  }
  // A point exactly on the line counts as right.
  return Cross(c[k], c[k + 1], q) > 0 ? 1 : 0;
}

// Works on a copy of each ring and replaces moving at the end, while target grows in place: a
// point inserted for one vertex is a segment end for the vertices after it. target and moving must
// be different objects.
void SnapBoundaryVertices(BoundaryRings& target, BoundaryRings& moving, double t, bool closed)
{
  const double t2 = t * t;
  BoundaryRings out;
  int start = 0;
  for (int count : moving.counts) {
    std::vector<GPOINT> ring(moving.points.begin() + start, moving.points.begin() + start + count);
    start += count;
    bool dropRing = false;
    // The last entry of a closed ring repeats the first, so it is not snapped by itself but
    // follows vertex 0.
    const int walk = closed ? static_cast<int>(ring.size()) - 1 : static_cast<int>(ring.size());
    std::vector<bool> removed(ring.size(), false);
    for (int i = 0; i < walk && !dropRing; ++i) {
      GPOINT& v = ring[static_cast<size_t>(i)];
      // The nearest segment over every ring of the target.
      double best = 1e300;
      int bestRing = -1, bestSeg = -1, ringStart = 0, at = 0;
      for (size_t r = 0; r < target.counts.size(); ++r) {
        const int n = target.counts[r];
        double d = 1e300;
        const int s = NearestSegment(target.points.data() + at, n, v, &d);
        if (n >= 2 && d < best) {
          best = d;
          bestRing = static_cast<int>(r);
          bestSeg = s;
          ringStart = at;
        }
        at += n;
      }
      // best is a squared distance, hence the squared tolerance.
      if (bestRing < 0 || best > t2) continue;
      // Copies, because the insert below can move target's storage.
      const GPOINT a = target.points[static_cast<size_t>(ringStart + bestSeg)];
      const GPOINT b = target.points[static_cast<size_t>(ringStart + bestSeg + 1)];
      // A vertex already on a segment end needs no move. One lying on the inside of a segment goes
      // on, so that target receives a matching vertex.
      if (best == 0 && (Same(v, a) || Same(v, b))) continue;
      // Taking an existing end avoids a second target vertex at almost the same place. The 1e-6
      // compares squared distances.
      if (std::fabs(PointDistanceSq(v, a) - best) <= 1e-6) {
        v = a;
      } else if (std::fabs(PointDistanceSq(v, b) - best) <= 1e-6) {
        v = b;
      } else {
        GPOINT on;
        NearestPointOnSegment(v, a, b, &on);
        // With the same point in target both boundaries share a vertex instead of merely touching.
        // The ring's count must grow along with it, or the offsets of the rings behind it would be
        // one short.
        target.points.insert(target.points.begin() + ringStart + bestSeg + 1, on);
        ++target.counts[static_cast<size_t>(bestRing)];
        v = on;
      }
      if (closed && i == 0) ring.back() = v;
      // A vertex that now repeats a neighbour goes (with a small ring, the ring).
      int prev = i - 1;
      while (prev >= 0 && removed[static_cast<size_t>(prev)]) --prev;
      // With no kept vertex before it, the neighbour in a closed ring is the last one ahead of the
      // closing entry.
      if (prev < 0 && closed) prev = walk - 1;
      const int next = i + 1 < static_cast<int>(ring.size()) ? i + 1 : -1;
      const bool repeats = (prev >= 0 && prev != i && Same(ring[static_cast<size_t>(prev)], v)) ||
                           (next >= 0 && Same(ring[static_cast<size_t>(next)], v) && !(closed && next == walk));
      if (!repeats) continue;
      int kept = 0;
      for (size_t k = 0; k < ring.size(); ++k) kept += removed[k] ? 0 : 1;
      // kept includes the closing entry. A closed quadrilateral has 5 entries and can lose one to
      // become a triangle; a triangle has 4 and would collapse, so the whole ring goes.
      if (kept < 5)
        dropRing = true;
      else
        removed[static_cast<size_t>(i)] = true;
    }
    if (dropRing) continue;
    std::vector<GPOINT> kept;
    for (size_t k = 0; k < ring.size(); ++k)
      if (!removed[k]) kept.push_back(ring[k]);
    // Vertex 0 may have been removed, so the closing entry is set to the new first vertex.
    if (closed && !kept.empty()) kept.back() = kept.front();
    out.points.insert(out.points.end(), kept.begin(), kept.end());
    out.counts.push_back(static_cast<int>(kept.size()));
  }
  moving = std::move(out);
}

// Parts the area with a sliver one unit wide, then sorts the resulting rings by side. The sliver
// lies left of the curve, so the rings on the right already border the curve itself.
bool DividePieces(const BoundaryRings& area, const std::vector<GPOINT>& curve, BoundaryRings groups[2])
{
  groups[0] = groups[1] = BoundaryRings{};
  const std::vector<GPOINT> knife = BuildKnife(curve, 1.0);
  const int knifeCount = static_cast<int>(knife.size());
  CImaPolygon p = PolygonOf(area);
  if (!p.Difference(CImaPolygon(knife.data(), &knifeCount, 1))) return false;
  BoundaryRings rings = RingsOf(p);
  // Each ring goes with the outer ring it lies in: holes follow the piece
  // that holds them.
  int at = 0;
  std::vector<int> side(rings.counts.size(), 0);
  for (size_t r = 0; r < rings.counts.size(); ++r) {
    GPOINT inside;
    // An inner point is tested rather than a vertex, since vertices of the pieces can lie on the
    // curve, where the side is undecided.
    GetInteriorPoint(rings.points.data() + at, rings.counts[r], &inside);
    side[r] = SideOfCurve(curve, inside);
    at += rings.counts[r];
  }
  at = 0;
  BoundaryRings& right = groups[0];
  bool anyLeft = false;
  for (size_t r = 0; r < rings.counts.size(); ++r) {
    if (side[r] == 0) {
      right.points.insert(right.points.end(), rings.points.begin() + at, rings.points.begin() + at + rings.counts[r]);
      right.counts.push_back(rings.counts[r]);
    } else {
      anyLeft = true;
    }
    at += rings.counts[r];
  }
  // The left piece is the rest of the area: both pieces share the cut
  // exactly and together cover the whole area, the sliver included.
  if (anyLeft) {
    // With nothing on the right the subtraction is skipped, and the left group is the whole area.
    CImaPolygon left = PolygonOf(area);
    if (!right.counts.empty() && !left.Difference(PolygonOf(right))) return false;
    groups[1] = RingsOf(left);
  }
  // Fewer than three points bound no area; the emptied group is then passed over by DivideAreas.
  for (int g = 0; g < 2; ++g)
    if (groups[g].points.size() < 3) groups[g] = BoundaryRings{};
  return true;
}

// ---------------------------------------------------------------------------
// On map objects

#include "analysis/ResultLayer.h"
#include "afx/Exceptions.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "objects/RecordBlocks.h"
#include "objects/RingRepair.h"
#include "shell/FrameServices.h"

namespace {

// One selected object with a copy of its outline. The object belongs to the display list and is
// needed again once the results are known.
struct Source {
  DisplayObject* object = nullptr;
  BoundaryRings rings;
  RECT bounds{};
};

RECT BoundsOf(const std::vector<GPOINT>& pts)
{
  GRECT b;
  b.SetEmpty();
  b.ExtendByPoints(pts.data(), static_cast<int>(pts.size()));
  RECT r{};
  b.ToRectOutward(&r);
  return r;
}

// Boxes that only touch count as meeting.
bool Meet(const RECT& a, const RECT& b)
{
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Follows the order of the display list and leaves out objects that yield no outline, so the
// result can be shorter than the selected count the callers test.
std::vector<Source> SelectedOfKinds(CDisplayList* list, bool areas, bool curves)
{
  std::vector<Source> out;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsSelected() || !((areas && o->m_kind == DOK_AREA) || (curves && o->m_kind == DOK_CURVE))) continue;
    Source s;
    s.object = o;
    if (!GetObjectOutline(o, s.rings.points, s.rings.counts)) continue;
    s.bounds = BoundsOf(s.rings.points);
    out.push_back(std::move(s));
  }
  return out;
}

DL_Area* MakeArea(CDisplayList* list, const BoundaryRings& b, const LINEBUNDLE* line, const FILLBUNDLE* fill)
{
  DL_Area* a = CreateAreaFromArrays(list, b.points, b.counts, line, fill, 1);
  if (a != nullptr) {
    OrientAreaRings(a);
    a->UpdateBounds(false, true, true, true, true, true);
  }
  return a;
}

// The message appears only when nothing was made in an interactive session; the panes are
// refreshed either way.
void Finish(CPlotDoc* doc, bool made)
{
  if (!made && !g_nonInteractive) ReportError(5229);
  if (GetFrameServices() != nullptr) GetFrameServices()->RefreshPanes(false, 0);
  (void)doc;
}

}  // namespace

bool DifferenceOfAreas(PlotLayer* target, const LINEBUNDLE* line, const FILLBUNDLE* fill, const SetOpIdOptions& ids,
                       bool keepSources)
{
  CPlotDoc* doc = nullptr;
  CDisplayList* list = CreationSourceList(target, &doc);
  if (list == nullptr) return false;
  if (list->GetSelectedCountOfKind(DOK_AREA) < 2) {
    ReportError(5252);
    return false;
  }
  const std::vector<Source> sources = SelectedOfKinds(list, true, false);
  CAnalysisRunScope windows(static_cast<long>(sources.size()), 200);
  std::vector<BoundaryRings> areas;
  for (const Source& s : sources) areas.push_back(s.rings);
  // Every piece first: a failing operation changes nothing.
  std::vector<BoundaryRings> pieces;
  {
    // Esc ends the work before anything is made.
    CAnalysisGauge gauge("Creating difference of areas...", true);
    if (!DifferencePieces(areas, pieces, [&gauge](int done, int total) { return gauge.Step(done, total); }))
      return false;
  }
  CCreationRun run(doc, target, ids);
  for (size_t i = 0; i < pieces.size(); ++i)
    if (!pieces[i].counts.empty()) run.Add(MakeArea(run.Target(), pieces[i], line, fill), {sources[i].object}, nullptr);
  // Without a new area the sources stay as they are. Otherwise every source is retired, including
  // one whose own piece came out empty.
  if (run.Made() > 0)
    for (const Source& s : sources) RetireSource(s.object, keepSources, run.Dirty());
  const bool made = run.End(list);
  if (made) doc->InvalidateViews(nullptr);
  Finish(doc, made);
  return made;
}

bool DivideAreas(PlotLayer* target, const LINEBUNDLE* line, const FILLBUNDLE* fill, const SetOpIdOptions& ids,
                 bool keepSources)
{
  CPlotDoc* doc = nullptr;
  CDisplayList* list = CreationSourceList(target, &doc);
  if (list == nullptr) return false;
  if (list->GetSelectedCountOfKind(DOK_CURVE) != 1 || list->GetSelectedCountOfKind(DOK_AREA) < 1) {
    ReportError(5230);
    return false;
  }
  std::vector<Source> curves = SelectedOfKinds(list, false, true);
  // The count above can pass although the curve yielded no outline.
  if (curves.empty()) {
    ReportError(5230);
    return false;
  }
  Source& curve = curves.front();
  std::vector<GPOINT>& c = curve.rings.points;
  // Drops points that repeat their predecessor, since a segment without length has no side. i
  // stays put after an erase, so longer runs go too. Of two equal points left at the end the
  // second is shifted: (5,5), (5,5) becomes (5,5), (5.1,5).
  for (size_t i = 1; i < c.size();) {
    if (Same(c[i], c[i - 1])) {
      if (c.size() > 2) {
        c.erase(c.begin() + static_cast<long>(i));
        continue;
      }
      c[i].x += 0.1;
    }
    ++i;
  }
  std::vector<Source> crossed;
  for (Source& s : SelectedOfKinds(list, true, false)) {
    // The cheap box test spares the segment by segment search for areas away from the curve.
    if (s.rings.points.size() <= 3 || !Meet(s.bounds, curve.bounds)) continue;
    bool cross = false;
    for (size_t k = 0; k + 1 < c.size() && !cross; ++k) {
      GPOINT x;
      cross = SegmentCrossesPolyPolygon(s.rings.points.data(), static_cast<int>(s.rings.points.size()),
                                        s.rings.counts.data(), static_cast<int>(s.rings.counts.size()), c[k], c[k + 1],
                                        &x);
    }
    if (cross) crossed.push_back(std::move(s));
  }
  for (const Source& s : crossed) {
    auto* area = static_cast<DL_Area*>(s.object);
    // One area for which LocatePoint gives 1 at either end of the curve stops the whole command,
    // so the other crossed areas stay undivided too.
    if (area->LocatePoint(c.front()) == 1 || area->LocatePoint(c.back()) == 1) {
      ReportError(5246);
      return false;
    }
  }
  struct Cut {
    DisplayObject* source;
    BoundaryRings groups[2];
  };
  std::vector<Cut> cuts;
  CAnalysisRunScope windows(static_cast<long>(crossed.size()), 200);
  {
    // Esc ends the work before anything is made.
    CAnalysisGauge gauge("Dividing areas...", true);
    for (const Source& s : crossed) {
      Cut cut{s.object, {}};
      if (!DividePieces(s.rings, c, cut.groups)) return false;
      cuts.push_back(std::move(cut));
      if (!gauge.Step(static_cast<long>(cuts.size()), static_cast<long>(crossed.size()))) return false;
    }
  }
  CCreationRun run(doc, target, ids);
  for (Cut& cut : cuts)
    for (int g = 1; g >= 0; --g)
      if (!cut.groups[g].counts.empty()) run.Add(MakeArea(run.Target(), cut.groups[g], line, fill), {cut.source}, nullptr);
  // cuts holds only the crossed areas, so selected areas that the curve misses are neither
  // replaced nor retired. The curve counts as a source and is retired with them.
  if (run.Made() > 0) {
    for (const Cut& cut : cuts) RetireSource(cut.source, keepSources, run.Dirty());
    RetireSource(curve.object, keepSources, run.Dirty());
  }
  const bool made = run.End(list);
  if (made) doc->InvalidateViews(nullptr);
  Finish(doc, made);
  return made;
}

bool SnapBoundaries(int toleranceThousandths)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (layer == nullptr || RefuseLockedLayer(layer)) return false;
  CDisplayList* list = layer->GetDisplayList();
  if (list->GetSelectedCountOfKind(DOK_AREA) + list->GetSelectedCountOfKind(DOK_CURVE) < 2) {
    ReportError(5251);
    return false;
  }
  // Converts to page units: 500 thousandths give half of g_logPerInch.
  const double t = static_cast<double>(g_logPerInch) * toleranceThousandths / 1000.0;
  std::vector<Source> copies;
  for (Source& s : SelectedOfKinds(list, true, true))
    if (s.object->m_kind == DOK_CURVE || s.rings.points.size() > 3) copies.push_back(std::move(s));
  auto grown = [t](RECT r) {
    const int g = static_cast<int>(std::ceil(t));
    return RECT{r.left - g, r.top - g, r.right + g, r.bottom + g};
  };
  // Each pair snaps both ways: j onto i, then i onto the j just moved. Changes build up in the
  // copies from pair to pair, so the result depends on the list order.
  for (size_t i = 0; i < copies.size(); ++i)
    for (size_t j = i + 1; j < copies.size(); ++j) {
      // Both boxes grow by the rounded-up tolerance, so this is only a coarse filter; the exact
      // distance is tested vertex by vertex.
      if (!Meet(grown(copies[i].bounds), grown(copies[j].bounds))) continue;
      SnapBoundaryVertices(copies[i].rings, copies[j].rings, t, copies[j].object->m_kind == DOK_AREA);
      SnapBoundaryVertices(copies[j].rings, copies[i].rings, t, copies[i].object->m_kind == DOK_AREA);
    }
  CUndoScope undo(7303);
  for (Source& s : copies) {
    BoundaryRings& b = s.rings;
    // An outline left with fewer than 4 points is not written back, and its object keeps its
    // shape.
    if (b.points.size() < 4) continue;
    ReplaceOutlineUndoable(s.object, b.points, b.counts);
  }
  list->MarkSelectionStale();
  undo.End(true);
  doc->MarkModified();
  doc->InvalidateViews(nullptr);
  if (GetFrameServices() != nullptr) GetFrameServices()->RefreshPanes(false, 0);
  return true;
}
