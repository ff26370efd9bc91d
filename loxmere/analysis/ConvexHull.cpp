/*
 * Turns point sets into convex hulls and builds hull areas from the selected map objects.
 * ConvexHullRing is plain geometry: it drops points well inside, sorts the rest and joins a lower
 * and an upper chain, with Cross as the turn test. CreateConvexHulls gathers the selected outlines
 * into groups, runs ConvexHullRing over each group, and only then opens a CCreationRun to add the
 * areas and retire the sources. An empty ring is how the second pass recognises a group that has
 * no hull.
 */
#include "analysis/ConvexHull.h"

#include <algorithm>

namespace {

// Twice the signed area of the triangle o, a, b: positive for a counter-clockwise turn, zero when
// the three are in line. For (0,0), (4,0), (4,4) it gives 4*4 - 0*4 = 16.
double Cross(const GPOINT& o, const GPOINT& a, const GPOINT& b)
{
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

bool ConvexHullRing(const GPOINT* points, int n, std::vector<GPOINT>& ring)
{
  // Cleared before any early return, because CreateConvexHulls reads an empty ring as "no hull".
  ring.clear();
  if (n < 3) return false;
  // The four extremes, each the first point reaching it, and four more along
  // the diagonals: points strictly inside the octagon they span cannot be
  // hull vertices, so only the few others are sorted.
  int ixMin = 0, iyMin = 0, ixMax = 0, iyMax = 0, isMin = 0, isMax = 0, idMin = 0, idMax = 0;
  for (int i = 1; i < n; ++i) {
    const GPOINT& p = points[i];
    if (p.x < points[ixMin].x) ixMin = i;
    if (p.y < points[iyMin].y) iyMin = i;
    if (p.x > points[ixMax].x) ixMax = i;
    if (p.y > points[iyMax].y) iyMax = i;
    if (p.x + p.y < points[isMin].x + points[isMin].y) isMin = i;
    if (p.x + p.y > points[isMax].x + points[isMax].y) isMax = i;
    if (p.x - p.y < points[idMin].x - points[idMin].y) idMin = i;
    if (p.x - p.y > points[idMax].x - points[idMax].y) idMax = i;
  }
  // Counter-clockwise from the left: lower left, bottom, lower right, right,
  // upper right, top, upper left.
  const int order[8] = {ixMin, isMin, iyMin, idMax, ixMax, isMax, iyMax, idMin};
  GPOINT q[8];
  int nq = 0;
  // A square (0,0), (4,0), (4,4), (0,4) given in that order yields 0,0,0,1,1,2,2,3 here, and
  // dropping repeats leaves its four corners. A repeated corner would make an edge of no length,
  // whose Cross is 0 for every point, and the filter would discard nothing.
  for (int k : order)
    if (nq == 0 || points[k] != q[nq - 1]) q[nq++] = points[k];
  while (nq > 1 && q[nq - 1] == q[0]) --nq;
  std::vector<GPOINT> rest;
  rest.reserve(static_cast<size_t>(n) / 64 + 64);
  for (int i = 0; i < n; ++i) {
    const GPOINT& p = points[i];
    // With fewer than three corners there is no polygon to test against, so every point is kept. A
    // point on an edge gives 0 and is kept as well, which is also what keeps the corners
    // themselves.
    bool inside = nq >= 3;
    for (int e = 0; inside && e < nq; ++e) inside = Cross(q[e], q[(e + 1) % nq], p) > 0;
    if (!inside) rest.push_back(p);
  }
  // The chains need the points in order of x, then y, and unique only removes duplicates that are
  // neighbours.
  std::sort(rest.begin(), rest.end(), [](const GPOINT& a, const GPOINT& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  rest.erase(std::unique(rest.begin(), rest.end()), rest.end());
  const int m = static_cast<int>(rest.size());
  if (m < 3) return false;
  std::vector<GPOINT> h(2 * static_cast<size_t>(m) + 1);
  int k = 0;
  // Popping on zero as well as on a right turn removes points in the middle of a straight edge.
  for (int i = 0; i < m; ++i) {  // lower chain
    while (k >= 2 && Cross(h[k - 2], h[k - 1], rest[i]) <= 0) --k;
    h[k++] = rest[i];
  }
  // Starts at m - 2 because the last point already ends the lower chain, and t keeps that point
  // from being popped. For (0,0), (1,1), (2,2) k ends at 3, two points remain and the size test
  // below rejects them.
  for (int i = m - 2, t = k + 1; i >= 0; --i) {  // upper chain
    while (k >= t && Cross(h[k - 2], h[k - 1], rest[i]) <= 0) --k;
    h[k++] = rest[i];
  }
  h.resize(k - 1);  // the last repeats the first
  if (h.size() < 3) return false;
  // Start at the first point of least x when it is a vertex.
  const GPOINT first = points[ixMin];
  // The chains start at the lowest point of least x. If the first input point of least x lies in
  // the middle of a left edge, it is no vertex and that start stays.
  auto at = std::find(h.begin(), h.end(), first);
  if (at != h.end()) std::rotate(h.begin(), at, h.end());
  ring = std::move(h);
  ring.push_back(ring.front());
  return true;
}

// ---------------------------------------------------------------------------
// On map objects

#include "analysis/AnalysisGauge.h"
#include "afx/Wnd.h"
#include "analysis/ResultLayer.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"

bool CreateConvexHulls(PlotLayer* targetLayer, bool perGroup, const LINEBUNDLE* line, const FILLBUNDLE* fill,
                       const SetOpIdOptions& ids, bool keepOriginals)
{
  CPlotDoc* doc = nullptr;
  CDisplayList* list = CreationSourceList(targetLayer, &doc);
  if (list == nullptr) return false;
  const int areas = list->GetSelectedCountOfKind(DOK_AREA), curves = list->GetSelectedCountOfKind(DOK_CURVE),
            points = list->GetSelectedCountOfKind(DOK_POINT);
  if (areas == 0 && curves == 0 && points <= 2) {
    ReportError(5227);
    return false;
  }
  struct Group {
    DisplayObject* source = nullptr;
    std::vector<GPOINT> points;
  };
  // One group exists from the start for the joint hull; otherwise each object with three or more
  // points adds its own. The joint group keeps a null source, and its objects are listed in
  // sources instead.
  std::vector<Group> groups(perGroup ? 1 : 0);
  std::vector<DisplayObject*> sources;
  bool tooFew = false;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!obj->IsSelected() || (obj->m_kind != DOK_AREA && obj->m_kind != DOK_CURVE && obj->m_kind != DOK_POINT))
      continue;
    std::vector<GPOINT> pts;
    std::vector<int> counts;
    if (obj->m_kind == DOK_POINT) {
      GPOINT c;
      obj->GetCenter(&c);
      pts.push_back(c);
    } else if (!GetObjectOutline(obj, pts, counts)) {
      continue;
    }
    if (perGroup) {
      groups[0].points.insert(groups[0].points.end(), pts.begin(), pts.end());
      sources.push_back(obj);
    } else if (pts.size() < 3) {
      tooFew = true;
    } else {
      groups.push_back({obj, std::move(pts)});
    }
  }
  CAnalysisRunScope windows(static_cast<long>(perGroup ? sources.size() : groups.size()), 200);
  // Every hull is computed before the document changes.
  std::vector<std::vector<GPOINT>> rings(groups.size());
  bool any = false, flat = false;
  {
    CAnalysisGauge gauge("Calculating convext hull points...", false);
    for (size_t g = 0; g < groups.size(); ++g) {
      gauge.Step(static_cast<long>(g), static_cast<long>(groups.size()));
      if (ConvexHullRing(groups[g].points.data(), static_cast<int>(groups[g].points.size()), rings[g]))
        any = true;
      else
        flat = true;
    }
  }
  if (!any) {
    if (!g_nonInteractive)
      ShowWarning(0, flat ? "The objects lie on one line: no convex hull can be made."
                          : "The objects don't have enough vertices to convert to convex hulls.");
    return false;
  }
  CCreationRun run(doc, targetLayer, ids);
  for (size_t g = 0; g < groups.size(); ++g) {
    if (rings[g].empty()) continue;
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * rings[g].size()));
    if (block == nullptr) AfxThrowMemoryException();
    std::copy(rings[g].begin(), rings[g].end(), block);
    DL_Area* hull = CreateAreaFromPoints(run.Target(), 0, block, static_cast<int>(rings[g].size()), line, fill, 3);
    if (hull == nullptr) continue;
    std::vector<DisplayObject*> src;
    if (groups[g].source != nullptr) src.push_back(groups[g].source);
    run.Add(hull, src, nullptr);
    if (groups[g].source != nullptr) RetireSource(groups[g].source, keepOriginals, run.Dirty());
  }
  if (perGroup && run.Made() > 0)
    for (DisplayObject* obj : sources) RetireSource(obj, keepOriginals, run.Dirty());
  // Serves both the wording of the warning and the result, and is read before the run is ended.
  const int made = run.Made();
  run.End(list);
  if ((tooFew || flat) && !g_nonInteractive) {
    char text[160];
    std::snprintf(text, sizeof text, "%s don't have enough vertices to convert to convex hulls.",
                  made > 0 ? "Some objects" : "The objects");
    ShowWarning(0, "%s", text);
  }
  return made > 0;
}
