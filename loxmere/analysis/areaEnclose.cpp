/*
 * Finds the regions bounded by several outlines together and turns each into a new area.
 * FindEnclosedFaces cuts the outlines where they cross, joins the pieces into a graph, strips
 * loose ends and walks round what remains; each step relies on the one before it.
 * CreateEnclosedAreas feeds it the selected areas and curves and makes the areas only after the
 * search has finished, so cancelling it makes nothing. The source number of an outline runs
 * through edges and faces and leads back to the map object it came from.
 */
#include "analysis/areaEnclose.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "analysis/AnalysisGauge.h"
#include "base/Geometry.h"

namespace {

// index is the segment's first vertex within its outline, so index + 1 must exist too.
struct Segment {
  int outline;
  int index;
  double minX, maxX, minY, maxY;
};

using NodeKey = std::pair<long long, long long>;

// Rounds to a grid of 1e-6, so that a crossing computed once along each outline gives the same key
// despite rounding: x = 2.0000004 and x = 2 both become 2000000.
NodeKey KeyOf(const GPOINT& p) { return {std::llround(p.x * 1e6), std::llround(p.y * 1e6)}; }

}  // namespace

// false means that a callback cancelled; faces may then hold only part of the result.
bool FindEnclosedFaces(const std::vector<EncloseOutline>& outlines, std::vector<EnclosedFace>& faces,
                       const std::function<bool(int, int)>& progress,
                       const std::function<bool(int, int)>& faceProgress)
{
  faces.clear();
  const int n = static_cast<int>(outlines.size());
  // Cut parameters along every segment, from crossings between outlines.
  std::vector<std::vector<std::vector<double>>> cuts(static_cast<size_t>(n));
  std::vector<Segment> segs;
  for (int o = 0; o < n; ++o) {
    const auto& p = outlines[static_cast<size_t>(o)].points;
    // The size test keeps the unsigned subtraction from wrapping round for an empty outline.
    cuts[static_cast<size_t>(o)].resize(p.size() > 1 ? p.size() - 1 : 0);
    for (size_t k = 0; k + 1 < p.size(); ++k)
      segs.push_back({o, static_cast<int>(k), std::min(p[k].x, p[k + 1].x), std::max(p[k].x, p[k + 1].x),
                      std::min(p[k].y, p[k + 1].y), std::max(p[k].y, p[k + 1].y)});
  }
  std::sort(segs.begin(), segs.end(), [](const Segment& a, const Segment& b) { return a.minX < b.minX; });
  std::vector<bool> crossed(static_cast<size_t>(n), false);
  for (size_t i = 0; i < segs.size(); ++i) {
    if (progress && i % 4096 == 0 && !progress(static_cast<int>(i), static_cast<int>(segs.size()))) return false;
    const Segment& s = segs[i];
    const auto& P = outlines[static_cast<size_t>(s.outline)].points;
    const GPOINT a = P[static_cast<size_t>(s.index)], b = P[static_cast<size_t>(s.index) + 1];
    // The segments are sorted by minX, so the first one that starts right of s ends the search:
    // those after it start no further left. Looking only at j > i meets each pair once.
    for (size_t j = i + 1; j < segs.size() && segs[j].minX <= s.maxX + 1e-6; ++j) {
      const Segment& r = segs[j];
      // Pairs within one outline are skipped, so an outline is not cut where it crosses itself.
      // The rings of one area are separate outlines and are compared.
      if (r.outline == s.outline || r.minY > s.maxY + 1e-6 || r.maxY < s.minY - 1e-6) continue;
      const auto& Q = outlines[static_cast<size_t>(r.outline)].points;
      const GPOINT c = Q[static_cast<size_t>(r.index)], d = Q[static_cast<size_t>(r.index) + 1];
      const double ex = b.x - a.x, ey = b.y - a.y, fx = d.x - c.x, fy = d.y - c.y;
      const double det = ex * fy - ey * fx;
      const double scale = std::hypot(ex, ey) * std::hypot(fx, fy);
      // Also catches segments without length, before the divisions by length below. Outlines that
      // run along each other still get cuts where a segment turning off the shared line touches
      // it.
      if (scale == 0 || std::fabs(det) <= 1e-12 * scale) continue;  // parallel lines do not meet
      const double gx = c.x - a.x, gy = c.y - a.y;
      // Solves a + t * e = c + u * f. For a (0,0), b (10,0), c (4,-2), d (4,6): det = 10 * 8 = 80,
      // t = 32 / 80 = 0.4 and u = 20 / 80 = 0.25, both giving the point (4,0).
      const double t = (gx * fy - gy * fx) / det, u = (gx * ey - gy * ex) / det;
      // t and u are fractions of a length, so dividing by the length makes the tolerance 1e-6 in
      // page units for short and long segments alike.
      const double et = 1e-6 / std::hypot(ex, ey), eu = 1e-6 / std::hypot(fx, fy);
      if (t < -et || t > 1 + et || u < -eu || u > 1 + eu) continue;
      // A hit slightly past an end is pulled back onto it, so it merges with that vertex.
      cuts[static_cast<size_t>(s.outline)][static_cast<size_t>(s.index)].push_back(std::clamp(t, 0.0, 1.0));
      cuts[static_cast<size_t>(r.outline)][static_cast<size_t>(r.index)].push_back(std::clamp(u, 0.0, 1.0));
      crossed[static_cast<size_t>(s.outline)] = crossed[static_cast<size_t>(r.outline)] = true;
    }
  }

  // The graph: nodes merged within 1e-6, one edge per distinct node pair.
  std::map<NodeKey, int> nodeOf;
  std::vector<GPOINT> nodes;
  auto node = [&](const GPOINT& p) {
    auto [it, fresh] = nodeOf.emplace(KeyOf(p), static_cast<int>(nodes.size()));
    if (fresh) nodes.push_back(p);
    return it->second;
  };
  struct Edge {
    int u, v, source;
    bool alive = true;
  };
  std::vector<Edge> edges;
  std::set<std::pair<int, int>> seen;
  for (int o = 0; o < n; ++o) {
    if (!crossed[static_cast<size_t>(o)]) continue;  // an isolated outline encloses nothing here
    const auto& p = outlines[static_cast<size_t>(o)].points;
    int last = -1;
    auto add = [&](const GPOINT& q) {
      // A cut at a vertex gives the same node again and adds no edge. A stretch shared by two
      // outlines becomes one edge, whichever way each runs, and carries the source of the outline
      // that came first.
      const int id = node(q);
      if (last >= 0 && id != last && seen.insert({std::min(last, id), std::max(last, id)}).second)
        edges.push_back({last, id, outlines[static_cast<size_t>(o)].source});
      last = id;
    };
    for (size_t k = 0; k + 1 < p.size(); ++k) {
      add(p[k]);
      auto& t = cuts[static_cast<size_t>(o)][k];
      // Cuts were found in sweep order; sorting puts them in the direction of travel, so that
      // consecutive nodes form the edges.
      std::sort(t.begin(), t.end());
      for (double v : t) add({p[k].x + (p[k + 1].x - p[k].x) * v, p[k].y + (p[k + 1].y - p[k].y) * v});
    }
    if (!p.empty()) add(p.back());
  }

  // Pruning: pieces that end where no other piece goes.
  std::vector<int> degree(nodes.size(), 0);
  std::vector<std::vector<int>> at(nodes.size());
  for (size_t e = 0; e < edges.size(); ++e) {
    ++degree[static_cast<size_t>(edges[e].u)];
    ++degree[static_cast<size_t>(edges[e].v)];
    at[static_cast<size_t>(edges[e].u)].push_back(static_cast<int>(e));
    at[static_cast<size_t>(edges[e].v)].push_back(static_cast<int>(e));
  }
  std::vector<int> queue;
  for (size_t v = 0; v < nodes.size(); ++v)
    if (degree[v] == 1) queue.push_back(static_cast<int>(v));
  while (!queue.empty()) {
    const int v = queue.back();
    queue.pop_back();
    // The degree may have dropped since the node was queued: for a lone edge both ends are queued,
    // and removing it for one leaves the other at 0.
    if (degree[static_cast<size_t>(v)] != 1) continue;
    for (int e : at[static_cast<size_t>(v)]) {
      Edge& ed = edges[static_cast<size_t>(e)];
      if (!ed.alive) continue;
      ed.alive = false;
      const int w = ed.u == v ? ed.v : ed.u;
      --degree[static_cast<size_t>(v)];
      // Removing a piece can expose the next one, so a dangling chain is eaten back link by link
      // until it reaches a node with other pieces.
      if (--degree[static_cast<size_t>(w)] == 1) queue.push_back(w);
    }
  }

  // Faces: half-edges around each node in angle order; each bounded face
  // lies on the left of its half-edges and runs counter-clockwise.
  struct Half {
    int from, to, edge;
    double angle;
  };
  std::vector<Half> halves;
  std::vector<std::vector<int>> out(nodes.size());
  for (size_t e = 0; e < edges.size(); ++e) {
    if (!edges[e].alive) continue;
    // Both directions are appended one after the other, so the partners sit at 2m and 2m + 1, and
    // h ^ 1 finds the other one. Nothing else may be added to halves.
    for (int dir = 0; dir < 2; ++dir) {
      const int a = dir ? edges[e].v : edges[e].u, b = dir ? edges[e].u : edges[e].v;
      const GPOINT& pa = nodes[static_cast<size_t>(a)];
      const GPOINT& pb = nodes[static_cast<size_t>(b)];
      out[static_cast<size_t>(a)].push_back(static_cast<int>(halves.size()));
      halves.push_back({a, b, static_cast<int>(e), std::atan2(pb.y - pa.y, pb.x - pa.x)});
    }
  }
  for (auto& list : out)
    std::sort(list.begin(), list.end(), [&](int x, int y) { return halves[static_cast<size_t>(x)].angle < halves[static_cast<size_t>(y)].angle; });
  std::vector<int> rank(halves.size(), 0);
  for (auto& list : out)
    for (size_t k = 0; k < list.size(); ++k) rank[static_cast<size_t>(list[k])] = static_cast<int>(k);
  auto twin = [](int h) { return h ^ 1; };
  std::vector<bool> used(halves.size(), false);
  // Gives about a hundred progress calls, 1000 half-edges reporting every 10; the minimum of 1
  // keeps the modulo from dividing by zero.
  const size_t every = std::max<size_t>(1, halves.size() / 100);
  for (size_t start = 0; start < halves.size(); ++start) {
    if (faceProgress && start % every == 0 &&
        !faceProgress(static_cast<int>(start), static_cast<int>(halves.size())))
      return false;
    if (used[start]) continue;
    EnclosedFace f;
    std::vector<int> faceEdges;
    int h = static_cast<int>(start);
    bool closed = false;
    for (size_t steps = 0; steps <= halves.size(); ++steps) {
      used[static_cast<size_t>(h)] = true;
      const Half& hh = halves[static_cast<size_t>(h)];
      f.ring.push_back(nodes[static_cast<size_t>(hh.from)]);
      faceEdges.push_back(hh.edge);
      // At the end node: the half-edge just clockwise of the way back.
      const auto& around = out[static_cast<size_t>(hh.to)];
      const int back = twin(h);
      const int k = rank[static_cast<size_t>(back)];
      // The lists run counter-clockwise, so the rank before means clockwise; adding the size first
      // wraps rank 0 round to the last, as in (0 + 4 - 1) % 4 = 3. This choice keeps the face on
      // the left.
      h = around[static_cast<size_t>((k + static_cast<int>(around.size()) - 1) % static_cast<int>(around.size()))];
      if (h == static_cast<int>(start)) {
        closed = true;
        break;
      }
      if (used[static_cast<size_t>(h)]) break;
    }
    if (!closed || f.ring.size() < 3) continue;
    f.ring.push_back(f.ring.front());
    // Walking round the outside of a connected group runs clockwise and gives a negative area, so
    // only the bounded faces remain.
    if (PolygonSignedArea(f.ring.data(), static_cast<int>(f.ring.size())) <= 0) continue;  // an outer boundary
    // Each source is listed once, in the order met along the ring.
    for (int e : faceEdges) {
      const int s = edges[static_cast<size_t>(e)].source;
      if (std::find(f.sources.begin(), f.sources.end(), s) == f.sources.end()) f.sources.push_back(s);
    }
    faces.push_back(std::move(f));
  }
  return true;
}

// ---------------------------------------------------------------------------
// On map objects

#include "afx/Exceptions.h"
#include "analysis/ResultLayer.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "shell/FrameServices.h"

bool CreateEnclosedAreas(PlotLayer* target, const LINEBUNDLE* line, const FILLBUNDLE* fill, const SetOpIdOptions& ids,
                         bool keepOriginals)
{
  CPlotDoc* doc = nullptr;
  CDisplayList* list = CreationSourceList(target, &doc);
  if (list == nullptr) return false;
  if (list->GetSelectedCountOfKind(DOK_AREA) + list->GetSelectedCountOfKind(DOK_CURVE) < 2) {
    ReportError(5251);
    return false;
  }
  std::vector<DisplayObject*> objects;
  std::vector<EncloseOutline> outlines;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsSelected() || (o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE)) continue;
    std::vector<GPOINT> pts;
    std::vector<int> counts;
    if (!GetObjectOutline(o, pts, counts)) continue;
    // Taken only for objects that have an outline, so it stays equal to the position in objects.
    // All rings of one object share it.
    const int index = static_cast<int>(objects.size());
    objects.push_back(o);
    size_t off = 0;
    for (int c : counts) {
      EncloseOutline ol;
      ol.points.assign(pts.begin() + static_cast<long>(off), pts.begin() + static_cast<long>(off + c));
      off += static_cast<size_t>(c);
      // An area's ring needs its closing segment or the walk would find a gap; curves stay open.
      if (o->m_kind == DOK_AREA && !ol.points.empty() &&
          (ol.points.front().x != ol.points.back().x || ol.points.front().y != ol.points.back().y))
        ol.points.push_back(ol.points.front());
      ol.source = index;
      outlines.push_back(std::move(ol));
    }
  }
  // Every region first: the document changes only when they are known.
  std::vector<EnclosedFace> faces;
  {
    // Esc ends the search before anything is made.
    CAnalysisGauge gauge("Calculating intersection points...", true);
    bool facing = false;
    // One gauge serves both phases; the message changes on the first report from the face walk.
    auto faceStep = [&gauge, &facing](int done, int total) {
      if (!facing) {
        gauge.SetMessage("Creating enclosed areas...");
        facing = true;
      }
      return gauge.Step(done, total);
    };
    if (!FindEnclosedFaces(outlines, faces, [&gauge](int done, int total) { return gauge.Step(done, total); },
                           faceStep))
      return false;
  }
  CCreationRun run(doc, target, ids);
  for (const EnclosedFace& f : faces) {
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * f.ring.size()));
    // std::malloc returns null instead of throwing, so the failure is turned into an exception
    // here.
    if (block == nullptr) AfxThrowMemoryException();
    std::copy(f.ring.begin(), f.ring.end(), block);
    DL_Area* a = CreateAreaFromPoints(run.Target(), 0, block, static_cast<int>(f.ring.size()), line, fill, 3);
    if (a == nullptr) continue;
    a->Select(0, false, false);
    std::vector<DisplayObject*> sources;
    for (int s : f.sources) sources.push_back(objects[static_cast<size_t>(s)]);
    run.Add(a, sources, "Enclosure of ");
  }
  // Every object that took part is retired, also one that borders none of the new areas.
  if (run.Made() > 0)
    for (DisplayObject* o : objects) RetireSource(o, keepOriginals, run.Dirty());
  // a layer made for the areas stays when none could be made
  const bool made = run.End(list, true);
  if (made) doc->InvalidateViews(nullptr);
  if (GetFrameServices() != nullptr) GetFrameServices()->RefreshPanes(false, 0);
  return made;
}
