/*
 * Thins the vertices of the selected areas and curves so that borders shared with other objects
 * still fit together. BuildTopology cuts each selected object and its unselected neighbours into
 * arcs, storing a shared run once; ThinArcs reduces the arcs of selected objects; Rebuild joins
 * the arcs again and writes them into the objects' own vertex blocks. CThinSession wraps this in
 * one open undo step, so a preview is taken back by undoing it. Start has to succeed before Apply,
 * Preview or Ok, and the arc tables are freed after each application because they describe the
 * geometry before it.
 */
#include "analysis/ThinDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "analysis/AnalysisGauge.h"
#include "base/Transform.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "shell/DefaultSettings.h"

// ---------------------------------------------------------------------------
// Vertex reduction

void ThinByDeviation(int start, int end, const GPOINT* in, std::vector<GPOINT>& out, double d)
{
  // Splits at the farthest vertex, with a stack of end indexes instead of recursion. For (0,0),
  // (5,3), (10,0) and d = 2 the middle vertex lies 3 off the chord, is pushed as a nearer end and
  // is then kept; with d = 4 just the last vertex is written. The vertex at start is left to the
  // caller.
  const double d2 = d * d;
  std::vector<int> ends{end};
  int cur = start;
  while (!ends.empty()) {
    const int e = ends.back();
    // Reached when start and end are the same index, as for a closed arc of three vertices;
    // nothing is added.
    if (cur == e) {
      ends.pop_back();
      continue;
    }
    int candidate = -1;
    if (e - cur > 1) {
      const GPOINT& s = in[cur];
      const double dx = in[e].x - s.x, dy = in[e].y - s.y;
      const double length = std::sqrt(dx * dx + dy * dy);
      // A chord no longer than d, possibly of length 0, gives no useful direction. Such a stretch
      // is judged by the distance from its start vertex, in squares, hence d2. This test also
      // keeps the division below from dividing by 0.
      if (d < length) {
        const double ux = dx / length, uy = dy / length;
        double best = d;
        for (int k = cur + 1; k < e; ++k) {
          // The cross product with the unit direction is the distance from the chord's line. The
          // comparison is strict, so a vertex exactly d away is dropped.
          const double dist = std::fabs((in[k].y - s.y) * ux - (in[k].x - s.x) * uy);
          if (dist > best) {
            best = dist;
            candidate = k;
          }
        }
      } else {
        double best = d2;
        for (int k = cur + 1; k < e; ++k) {
          const double ex = in[k].x - s.x, ey = in[k].y - s.y;
          const double dist2 = ex * ex + ey * ey;
          if (dist2 > best) {
            best = dist2;
            candidate = k;
          }
        }
      }
    }
    // Without a candidate the stretch up to e is flat enough and cur moves on; otherwise the
    // nearer end is handled first, which keeps the output in order.
    if (candidate < 0) {
      out.push_back(in[e]);
      cur = e;
      ends.pop_back();
    } else {
      ends.push_back(candidate);
    }
  }
}

// The methods below keep the first and last vertex, so arcs that meet at a point still meet after
// thinning. Arcs of one or two vertices come back unchanged.
void ThinArc(const GPOINT* in, int n, int method, double parameter, std::vector<GPOINT>& out)
{
  out.clear();
  if (n <= 2) {
    out.assign(in, in + n);
    return;
  }
  const bool closed = in[n - 1] == in[0];
  if (method == THIN_DEVIATION) {
    out.push_back(in[0]);
    int start = 0;
    // The chord of a closed arc has length 0, so its first three vertices are kept and the
    // reduction runs from the third. Closed arcs have at least three vertices here, so in[2]
    // exists.
    if (closed) {
      out.push_back(in[1]);
      out.push_back(in[2]);
      start = 2;
    }
    ThinByDeviation(start, n - 1, in, out, parameter);
  } else if (method == THIN_REMOVAL_RATE) {
    // Keeps one vertex in every step: for 8 vertices and a rate of 3 these are 0, 3 and 6, and
    // then 7 as the end.
    const int step = std::max(1, static_cast<int>(parameter));
    int last = -1;
    for (int i = 0; i < n; i += step) {
      out.push_back(in[i]);
      last = i;
    }
    if (last != n - 1) out.push_back(in[n - 1]);
  } else {
    const int rate = std::max(1, static_cast<int>(parameter));
    // Windows of 2h + 1 vertices whose centres lie step apart. A rate of 3 gives h = 1 and step =
    // 2, so 8 vertices yield vertex 0, the means of 1-3, 3-5 and 5-7, and vertex 7. The first
    // window never starts below index 0, because step is at least h.
    const int h = rate / 2, step = rate - h;
    out.push_back(in[0]);
    int lastCentre = 0;
    for (int c = step; c + h < n; c += step) {
      double sx = 0, sy = 0;
      for (int k = c - h; k <= c + h; ++k) {
        sx += in[k].x;
        sy += in[k].y;
      }
      out.push_back({sx / (2 * h + 1), sy / (2 * h + 1)});
      lastCentre = c;
    }
    // With a rate of 1 the window is a single vertex and the last centre is already the end, which
    // must not be written twice.
    if (lastCentre != n - 1) out.push_back(in[n - 1]);
  }
  // A closed ring needs three different corners and the closing vertex, so a result that collapsed
  // is replaced by the first two and last two vertices.
  if (closed && n >= 4 && out.size() < 4) out = {in[0], in[1], in[n - 2], in[n - 1]};
}

// ---------------------------------------------------------------------------
// Topology of the selected objects

namespace {

// Set in m_flags on the selected objects while the tables are built. RevertPreview selects the
// marked objects again, and the session's destructor clears the bit.
constexpr BYTE kThinMark = 0x02;

bool IsThinnable(const DisplayObject* o) { return o->m_kind == DOK_AREA || o->m_kind == DOK_CURVE; }

// The default box is inverted and holds no point. Edges count as inside, so boxes that merely
// touch still meet, as those of adjoining areas do.
struct Box {
  double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool Holds(const GPOINT& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  bool Meets(const Box& b) const { return x0 <= b.x1 && b.x0 <= x1 && y0 <= b.y1 && b.y0 <= y1; }
};

// Hashes the raw bits without rounding: a border counts as shared where both objects give the same
// coordinates. The factor on x keeps swapped coordinates from hashing alike as a rule.
struct PointKey {
  std::size_t operator()(const GPOINT& p) const
  {
    std::uint64_t a, b;
    std::memcpy(&a, &p.x, 8);
    std::memcpy(&b, &p.y, 8);
    return std::hash<std::uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
  }
};

// The vertices of an object as thinning sees them: through its transform.
struct ObjectGeometry {
  std::vector<GPOINT> vertices;
  std::vector<int> rings;  // one count per ring
  Box box;
  std::unordered_map<GPOINT, int, PointKey> first;  // vertex -> first index
};

// Geometry per object for one build, made on first use.
class GeometryCache {
 public:
  // The reference stays valid while further objects are added, since an unordered_map does not
  // move its elements; FindNeighbours holds one across other calls.
  ObjectGeometry& Get(DisplayObject* o)
  {
    auto it = m_map.find(o);
    if (it != m_map.end()) return it->second;
    ObjectGeometry& g = m_map[o];
    GPOINT* v = nullptr;
    const int n = o->GetVertices(&v);
    if (n > 0 && v != nullptr) {
      CAutoBuffer buffer;
      GPOINT* p = v;
      // p may afterwards point into buffer, so the vertices are copied out before buffer goes.
      o->TransformVertices(&p, n, &buffer);
      g.vertices.assign(p, p + n);
    }
    if (o->m_kind == DOK_AREA) {
      auto* a = static_cast<DL_Area*>(o);
      if (a->m_nRings > 1 && a->m_pRingCounts) g.rings.assign(a->m_pRingCounts, a->m_pRingCounts + a->m_nRings);
    }
    if (g.rings.empty()) g.rings.assign(1, static_cast<int>(g.vertices.size()));
    if (!g.vertices.empty()) {
      g.box = {g.vertices[0].x, g.vertices[0].y, g.vertices[0].x, g.vertices[0].y};
      for (const GPOINT& p : g.vertices) {
        g.box.x0 = std::min(g.box.x0, p.x);
        g.box.x1 = std::max(g.box.x1, p.x);
        g.box.y0 = std::min(g.box.y0, p.y);
        g.box.y1 = std::max(g.box.y1, p.y);
      }
    }
    g.first.reserve(g.vertices.size());
    // emplace leaves an existing entry alone, so the closing vertex of a ring is found at the
    // index of its first one.
    for (int i = 0; i < static_cast<int>(g.vertices.size()); ++i) g.first.emplace(g.vertices[i], i);
    return g;
  }
  void Clear() { m_map.clear(); }

 private:
  std::unordered_map<DisplayObject*, ObjectGeometry> m_map;
};

// Set for the length of BuildTopology, as is g_grid; FindNeighbours, SplitRing and AddArcs depend
// on them and cannot be called outside it.
GeometryCache* g_cache = nullptr;

// The areas and curves of the list in a uniform grid of their boxes, so
// that the objects meeting a box are found without walking the whole list.
// Queries answer list indexes in list order.
struct ObjectGrid {
  std::vector<DisplayObject*> objects;
  std::vector<Box> boxes;
  double x0 = 0, y0 = 0, cell = 1;
  int nx = 1, ny = 1;
  std::vector<std::vector<int>> cells;
  // The number of the last query that reported each object, so one lying in several cells is
  // reported once. It is mutable because Query is const.
  mutable std::vector<int> stamp;
  mutable int query = 0;

  void Build(CDisplayList* list, GeometryCache& cache)
  {
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (!IsThinnable(o)) continue;
      ObjectGeometry& g = cache.Get(o);
      if (g.vertices.empty()) continue;
      objects.push_back(o);
      boxes.push_back(g.box);
    }
    if (objects.empty()) return;
    Box all = boxes[0];
    double sum = 0;
    for (const Box& b : boxes) {
      all.x0 = std::min(all.x0, b.x0);
      all.y0 = std::min(all.y0, b.y0);
      all.x1 = std::max(all.x1, b.x1);
      all.y1 = std::max(all.y1, b.y1);
      sum += std::max(b.x1 - b.x0, b.y1 - b.y0);
    }
    const double extent = std::max({all.x1 - all.x0, all.y1 - all.y0, 1e-9});
    // The mean of the boxes' longer sides, but at least 1/1024 of the extent. With an extent of
    // 1000 and boxes averaging 50, the cell is 50 and there are 21 columns.
    cell = std::max(sum / static_cast<double>(boxes.size()), extent / 1024.0);
    if (!(cell > 0)) cell = 1;
    x0 = all.x0;
    y0 = all.y0;
    nx = std::min(1024, static_cast<int>((all.x1 - all.x0) / cell) + 1);
    ny = std::min(1024, static_cast<int>((all.y1 - all.y0) / cell) + 1);
    cells.assign(static_cast<size_t>(nx) * ny, {});
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
      int cx0, cy0, cx1, cy1;
      Range(boxes[i], cx0, cy0, cx1, cy1);
      for (int y = cy0; y <= cy1; ++y)
        for (int x = cx0; x <= cx1; ++x) cells[static_cast<size_t>(y) * nx + x].push_back(i);
    }
    stamp.assign(objects.size(), -1);
  }
  // Positions outside the grid fall into its border cells. With cells of 50, a box from 120 to 260
  // past x0 covers columns 2 to 5.
  void Range(const Box& b, int& cx0, int& cy0, int& cx1, int& cy1) const
  {
    auto clampX = [&](double v) { return std::clamp(static_cast<int>(std::floor((v - x0) / cell)), 0, nx - 1); };
    auto clampY = [&](double v) { return std::clamp(static_cast<int>(std::floor((v - y0) / cell)), 0, ny - 1); };
    cx0 = clampX(b.x0);
    cx1 = clampX(b.x1);
    cy0 = clampY(b.y0);
    cy1 = clampY(b.y1);
  }
  void Query(const Box& b, std::vector<int>& out) const
  {
    out.clear();
    if (objects.empty()) return;
    ++query;
    int cx0, cy0, cx1, cy1;
    Range(b, cx0, cy0, cx1, cy1);
    for (int y = cy0; y <= cy1; ++y)
      for (int x = cx0; x <= cx1; ++x)
        for (int i : cells[static_cast<size_t>(y) * nx + x])
          if (stamp[static_cast<size_t>(i)] != query && boxes[static_cast<size_t>(i)].Meets(b)) {
            stamp[static_cast<size_t>(i)] = query;
            out.push_back(i);
          }
    // Cells are visited row by row, so the hits are sorted back into list order.
    std::sort(out.begin(), out.end());
  }
};

ObjectGrid* g_grid = nullptr;

// Has to come before Rebuild, which overwrites the object's own vertex block.
void RecordObjectForThinning(DisplayObject* o)
{
  // The vertex block, counts, rings, bounds and measures, and the transform.
  o->RecordUndo();
}

RECT UnionRect(const RECT& a, const RECT& b)
{
  // An empty rectangle is passed over, so the {0,0,0,0} start of SelectionBounds does not pull the
  // union to the origin. A box flat in just one direction still counts.
  if (a.left >= a.right && a.top >= a.bottom) return b;
  if (b.left >= b.right && b.top >= b.bottom) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT SelectionBounds(CDisplayList* list)
{
  RECT r{0, 0, 0, 0};
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsSelected() && IsThinnable(o)) r = UnionRect(r, o->m_bounds);
  }
  return r;
}

}  // namespace

// An empty m_objects is what makes ThinSelection build the tables anew.
void CBoundaryThinner::FreeTables()
{
  m_arcs.clear();
  m_parts.clear();
  m_objects.clear();
  m_inTable.clear();
  m_arcIndex.clear();
}

int CBoundaryThinner::PointsInSelection() const
{
  int n = 0;
  for (POSITION pos = m_list->GetHeadPosition(); pos;) {
    DisplayObject* o = m_list->GetNextObject(pos);
    if (o->IsSelected() && IsThinnable(o)) n += o->GetVertexCount();
  }
  return n;
}

// pieces[0] is the object with its vertices; the rest are the objects sharing at least one vertex
// with it, in list order and without vertices. The grid narrows the search by box, and the vertex
// lookup decides.
bool CBoundaryThinner::FindNeighbours(DisplayObject* object, std::vector<Piece>& pieces)
{
  pieces.clear();
  ObjectGeometry& g = g_cache->Get(object);
  pieces.push_back({object, g.vertices, {}});
  std::vector<int> found;
  g_grid->Query(g.box, found);
  for (int index : found) {
    DisplayObject* other = g_grid->objects[static_cast<size_t>(index)];
    if (other == object) continue;
    ObjectGeometry& h = g_cache->Get(other);
    if (h.vertices.empty() || !h.box.Meets(g.box)) continue;
    for (const GPOINT& p : h.vertices)
      if (g.box.Holds(p) && g.first.count(p) != 0) {
        pieces.push_back({other, {}, {}});
        break;
      }
  }
  return true;
}

// Two objects along one border refer to the same arc, so it is thinned once and both receive the
// same vertices. Adjoining areas often run along it in opposite directions, hence the reversed
// match.
void CBoundaryThinner::AddArc(const GPOINT* v, int n, int ring, bool thin)
{
  // Reuse an arc of the same vertices in either direction.
  const PointKey hash;
  // Both directions hash alike: the two end vertices, unordered.
  const std::size_t h = hash(v[0]) ^ hash(v[n - 1]);
  // The vertex count is part of the key, so the comparisons below never read past the end of a
  // stored arc.
  auto& bucket = m_arcIndex[{h, n}];
  for (int a : bucket) {
    const std::vector<GPOINT>& w = m_arcs[a].vertices;
    if (std::equal(v, v + n, w.begin())) {
      m_parts.push_back({a, false, ring});
      // The flag is set and never cleared, so a border of a selected object is thinned even when
      // an unselected one refers to it too.
      if (thin) m_arcs[a].thin = true;
      return;
    }
    if (std::equal(v, v + n, w.rbegin())) {
      m_parts.push_back({a, true, ring});
      if (thin) m_arcs[a].thin = true;
      return;
    }
  }
  Arc arc;
  arc.vertices.assign(v, v + n);
  arc.thin = thin;
  m_arcs.push_back(std::move(arc));
  bucket.push_back(static_cast<int>(m_arcs.size()) - 1);
  m_parts.push_back({static_cast<int>(m_arcs.size()) - 1, false, ring});
}

// Cuts a ring where the set of neighbours changes. If a ring A, B, C, D, A shares B and C with one
// neighbour, the arcs are A, B-C, D and the closing A. Without neighbours the ring stays one
// closed arc.
void CBoundaryThinner::SplitRing(const std::vector<Piece>& pieces, int first, int count, int ring, bool thin)
{
  const GPOINT* v = pieces[0].vertices.data() + first;
  if (pieces.size() == 1 || count <= 1) {
    if (count > 0) AddArc(v, count, ring, thin);
    return;
  }
  // The neighbours sharing a vertex, with the vertex's first index in each.
  std::vector<std::pair<int, int>> previous, current;
  auto signature = [&](const GPOINT& p, std::vector<std::pair<int, int>>& out) {
    out.clear();
    for (int j = 1; j < static_cast<int>(pieces.size()); ++j) {
      ObjectGeometry& h = g_cache->Get(pieces[j].object);
      if (!h.box.Holds(p)) continue;
      auto it = h.first.find(p);
      if (it != h.first.end()) out.push_back({j, it->second});
    }
  };
  const bool closedRing = count > 2 && v[count - 1] == v[0];
  const int runEnd = closedRing ? count - 1 : count;
  signature(v[0], previous);
  int start = 0;
  for (int i = 1; i < runEnd; ++i) {
    signature(v[i], current);
    // A run goes on while the same neighbours are met and the index in each moves by one, up or
    // down. A neighbour's closing vertex counts as index 0, so in a ring of 5 vertices the step
    // from 3 to 0 ends the run.
    bool continues = current.size() == previous.size();
    for (size_t k = 0; continues && k < current.size(); ++k)
      continues = current[k].first == previous[k].first && std::abs(current[k].second - previous[k].second) == 1;
    if (!continues) {
      AddArc(v + start, i - start, ring, thin);
      start = i;
    }
    previous.swap(current);
  }
  AddArc(v + start, runEnd - start, ring, thin);
  // The closing vertex of a split ring stands alone, so that a border run
  // through the ring's start matches its neighbour's run exactly.
  if (closedRing) AddArc(v + count - 1, 1, ring, thin);
}

bool CBoundaryThinner::AddArcs(std::vector<Piece>& pieces, bool thin)
{
  DisplayObject* o = pieces[0].object;
  ObjectGeometry& g = g_cache->Get(o);
  // The parts of one object lie together in m_parts, so the first index and a count describe them;
  // objects therefore have to be added one after the other.
  Entry entry{o, static_cast<int>(m_parts.size()), 0};
  if (g.rings.size() > 1) {
    int first = 0;
    for (int r = 0; r < static_cast<int>(g.rings.size()); ++r) {
      SplitRing(pieces, first, g.rings[r], r, thin);
      first += g.rings[r];
    }
  } else {
    // Ring -1 tells Rebuild that there are no ring counts to keep.
    SplitRing(pieces, 0, static_cast<int>(g.vertices.size()), -1, thin);
  }
  entry.partCount = static_cast<int>(m_parts.size()) - entry.firstPart;
  m_objects.push_back(entry);
  m_inTable.insert(o);
  return true;
}

bool CBoundaryThinner::BuildTopology()
{
  FreeTables();
  m_arcIndex.clear();
  GeometryCache cache;
  ObjectGrid grid;
  g_cache = &cache;
  grid.Build(m_list, cache);
  g_grid = &grid;
  // Declared after cache and grid and so destroyed before them: the global pointers are cleared
  // while their targets still exist, also when an exception leaves the function.
  struct Reset {
    ~Reset()
    {
      g_cache = nullptr;
      g_grid = nullptr;
    }
  } reset;
  std::vector<DisplayObject*> selected;
  for (POSITION pos = m_list->GetHeadPosition(); pos;) {
    DisplayObject* o = m_list->GetNextObject(pos);
    o->m_flags &= static_cast<BYTE>(~kThinMark);
    if (o->IsSelected() && IsThinnable(o)) {
      o->m_flags |= kThinMark;
      selected.push_back(o);
    }
  }
  auto inTable = [&](DisplayObject* o) { return m_inTable.count(o) != 0; };
  std::vector<Piece> pieces, neighbourPieces;
  // The status bar counts the selected objects done.
  CAnalysisGauge gauge("Objects thinned: 0", false);
  long done = 0;
  auto counted = [&] {
    char text[64];
    std::snprintf(text, sizeof text, "Objects thinned: %ld", ++done);
    gauge.SetMessage(text);
    gauge.Step(done, static_cast<long>(selected.size()));
  };
  for (DisplayObject* o : selected) {
    if (inTable(o)) {
      // Met first as a neighbour: its arcs are thinned all the same.
      for (const Entry& e : m_objects)
        if (e.object == o)
          for (int k = 0; k < e.partCount; ++k) m_arcs[m_parts[e.firstPart + k].arc].thin = true;
      counted();
      continue;
    }
    RecordObjectForThinning(o);
    FindNeighbours(o, pieces);
    AddArcs(pieces, true);
    for (size_t j = 1; j < pieces.size(); ++j) {
      DisplayObject* n = pieces[j].object;
      // A selected neighbour waits for its own turn in the outer loop, where its arcs are marked
      // for thinning.
      if (n->IsSelected() || inTable(n)) continue;
      RecordObjectForThinning(n);
      // The neighbour is split against all its own neighbours, and enters with thin false: just
      // the arcs it shares with selected objects change.
      FindNeighbours(n, neighbourPieces);
      AddArcs(neighbourPieces, false);
    }
    counted();
  }
  return !m_objects.empty();
}

void CBoundaryThinner::ThinArcs()
{
  // The deviation is scaled by g_logPerInch / 1000 and rounded, so a setting of 10 becomes a
  // hundredth of g_logPerInch. The rates are used as they are.
  double parameter = 0;
  if (params.method == THIN_DEVIATION)
    parameter = std::round(static_cast<double>(params.deviation) * g_logPerInch / 1000.0);
  else
    parameter = params.method == THIN_REMOVAL_RATE ? params.removalRate : params.averageRate;
  // The fraction of the arcs done; Esc does not stop the thinning.
  CAnalysisGauge gauge("Thinning Points...", false);
  const long total = static_cast<long>(m_arcs.size());
  long done = 0;
  for (Arc& arc : m_arcs) {
    gauge.Step(++done, total);
    if (!arc.thin) {
      arc.thinned.clear();
      continue;
    }
    ThinArc(arc.vertices.data(), static_cast<int>(arc.vertices.size()), params.method, parameter, arc.thinned);
  }
}

// Takes the vertices from the arcs and not from the objects, so the order in which objects are
// overwritten does not matter.
void CBoundaryThinner::Rebuild()
{
  for (const Entry& e : m_objects) {
    DisplayObject* o = e.object;
    GPOINT* block = nullptr;
    const int capacity = o->GetVertices(&block);
    std::vector<GPOINT> written;
    written.reserve(static_cast<size_t>(capacity));
    std::vector<int> rings;
    for (int k = 0; k < e.partCount; ++k) {
      const Part& part = m_parts[e.firstPart + k];
      const Arc& arc = m_arcs[part.arc];
      const std::vector<GPOINT>& v = arc.thin ? arc.thinned : arc.vertices;
      if (part.reversed)
        written.insert(written.end(), v.rbegin(), v.rend());
      else
        written.insert(written.end(), v.begin(), v.end());
      if (part.ring >= 0) {
        if (static_cast<int>(rings.size()) <= part.ring) rings.resize(part.ring + 1, 0);
        // Counted from what is written, so the ring counts follow the thinned arcs.
        rings[part.ring] += static_cast<int>(v.size());
      }
    }
    // Written into the object's own block: thinning never adds vertices.
    if (static_cast<int>(written.size()) > capacity) ThrowInternalErrorAt(__FILE__, __LINE__);
    std::copy(written.begin(), written.end(), block);
    // The arcs hold transformed coordinates, so the old transform must not apply to them again.
    if (o->m_pTransform) *o->m_pTransform = kIdentityAffine;
    if (o->m_kind == DOK_AREA) {
      auto* a = static_cast<DL_Area*>(o);
      a->m_nVertices = static_cast<int>(written.size());
      if (a->m_nRings > 1 && a->m_pRingCounts)
        for (int r = 0; r < a->m_nRings && r < static_cast<int>(rings.size()); ++r) a->m_pRingCounts[r] = rings[r];
    } else if (o->m_kind == DOK_CURVE) {
      static_cast<DL_Curve*>(o)->m_nVertices = static_cast<int>(written.size());
    } else {
      ThrowInternalErrorAt(__FILE__, __LINE__);
    }
    o->UpdateBounds(false, true, true, true, true, true);
  }
}

bool CBoundaryThinner::ThinSelection()
{
  if ((params.method == THIN_DEVIATION && params.deviation <= 0) ||
      (params.method == THIN_REMOVAL_RATE && params.removalRate < 1) ||
      (params.method == THIN_AVERAGE_RATE && params.averageRate < 1) || params.method < 0 || params.method > 2)
    return false;
  if (m_objects.empty() && !BuildTopology()) return false;
  const RECT before = SelectionBounds(m_list);
  ThinArcs();
  Rebuild();
  const RECT after = SelectionBounds(m_list);
  RECT dirty = UnionRect(before, after);
  // Unselected neighbours have been rewritten as well and are missing from the selection's bounds.
  for (const Entry& e : m_objects) dirty = UnionRect(dirty, e.object->m_bounds);
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->InvalidateViews(&dirty);
  return true;
}

// ---------------------------------------------------------------------------
// The dialog's state

void UndoKeepingRedoList(CUndoDocument* doc)
{
  // Undoing fills the redo list with the step just taken back. The earlier list is set aside, the
  // new entries are freed and the earlier list returns, so a discarded preview cannot be redone.
  UndoTransaction* redo = doc ? doc->m_pRedoList : nullptr;
  if (doc) doc->m_pRedoList = nullptr;
  // The step of a preview is still open and has to be closed before it can be undone.
  if (!IsUndoTransactionClosed()) EndUndo(true);
  UndoLastTransaction();
  if (doc) {
    while (doc->m_pRedoList) {
      UndoTransaction* t = doc->m_pRedoList;
      doc->m_pRedoList = t->next;
      t->next = nullptr;
      FreeUndoTransaction(t, true);
    }
    doc->m_pRedoList = redo;
  }
}

// Allows one more undo step while the session lives; the destructor takes it back.
CThinSession::CThinSession(CDisplayList* list) : m_list(list), m_thinner(list) { SetMaxUndo(GetMaxUndo() + 1); }

CThinSession::~CThinSession()
{
  // Comes before the marks are cleared, because taking back a preview needs them to restore the
  // selection.
  if (m_open) Cancel();
  SetMaxUndo(GetMaxUndo() - 1);
  if (m_list)
    for (POSITION pos = m_list->GetHeadPosition(); pos;)
      m_list->GetNextObject(pos)->m_flags &= static_cast<BYTE>(~kThinMark);
}

bool CThinSession::Start()
{
  bool any = false;
  for (POSITION pos = m_list ? m_list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = m_list->GetNextObject(pos);
    if (o->IsSelected() && IsThinnable(o)) any = true;
  }
  if (!any) {
    ReportError(5000);
    return false;
  }
  int method = 0;
  GetDefSetInt(DS_bndThinMethod, 0, method, DSCHECK_GE_LT, 0, 3);
  params.method = method;
  GetDefSetInt(DS_bndThinDist, 10, params.deviation, DSCHECK_ANY, 0, 0);
  GetDefSetInt(DS_bndThinNthVert, 3, params.removalRate, DSCHECK_ANY, 0, 0);
  GetDefSetInt(DS_bndThinAverage, 3, params.averageRate, DSCHECK_ANY, 0, 0);
  m_points = m_thinner.PointsInSelection();
  // This alone does not count as applied: Preview and Ok also look at m_previewApplied, so the
  // first call does thin.
  m_lastApplied = params;
  m_open = BeginUndo(7342);
  return true;
}

// Leaves m_open as it is; Apply opens a new step afterwards, and Cancel clears the flag.
void CThinSession::RevertPreview()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  UndoKeepingRedoList(doc);
  m_previewApplied = false;
  for (POSITION pos = m_list->GetHeadPosition(); pos;) {
    DisplayObject* o = m_list->GetNextObject(pos);
    if (o->m_flags & kThinMark) o->m_flags |= DOF_SELECTED;
  }
  m_list->MarkSelectionStale();
}

bool CThinSession::Apply()
{
  m_lastApplied = params;
  // An earlier preview is undone first, so every application thins the original vertices and not
  // the thinned ones.
  if (m_previewApplied) {
    RevertPreview();
    m_open = BeginUndo(7342);
  }
  m_thinner.params = params;
  if (!m_thinner.ThinSelection()) {
    ReportError(5112);
    m_thinner.FreeTables();
    // The step is dropped and m_open cleared, so neither Cancel nor the destructor tries to end it
    // again.
    EndUndo(false);
    m_open = false;
    return false;
  }
  m_thinner.FreeTables();
  m_points = m_thinner.PointsInSelection();
  m_previewApplied = true;
  return true;
}

bool CThinSession::Preview()
{
  if (m_previewApplied && params == m_lastApplied) return true;
  return Apply();
}

bool CThinSession::Ok(bool writeSettings)
{
  // Thins when there was no preview or the values have changed since; otherwise the preview on
  // screen is the result.
  if ((!m_previewApplied || !(params == m_lastApplied)) && !Apply()) return false;
  if (writeSettings) {
  // Besides the method, just the value belonging to it is stored; the other two settings keep what
  // they had.
  SetDefSetInt(DS_bndThinMethod, params.method);
  if (params.method == THIN_DEVIATION)
    SetDefSetInt(DS_bndThinDist, params.deviation);
  else if (params.method == THIN_REMOVAL_RATE)
    SetDefSetInt(DS_bndThinNthVert, params.removalRate);
  else
    SetDefSetInt(DS_bndThinAverage, params.averageRate);
  }
  if (CPlotDoc* doc = GetCurrentPlotDoc()) doc->MarkModified();
  EndUndo(true);
  m_open = false;
  return true;
}

void CThinSession::Cancel()
{
  if (!m_open) return;
  if (m_previewApplied) {
    RevertPreview();
  } else {
    m_thinner.FreeTables();
    EndUndo(false);
  }
  m_open = false;
}

bool ThinSelectedBoundaries(int method, double parameter)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (layer == nullptr) return false;
  if (method < 0 || method > 2) {
    ReportError(5000);
    return false;
  }
  // A rate or distance that cannot advance would never end.
  if ((method == THIN_DEVIATION && !(parameter > 0)) || (method != THIN_DEVIATION && !(parameter >= 1))) {
    ShowWarning(0, method == THIN_DEVIATION ? "The deviation distance must be greater than 0."
                                            : "The rate must be 1 or more.");
    return false;
  }
  CDisplayList* list = layer->GetDisplayList();
  CThinSession session(list);
  if (!session.Start()) return false;
  session.params.method = method;
  if (method == THIN_DEVIATION)
    session.params.deviation = static_cast<int>(std::lround(doc->PageToInternal(parameter)));
  else if (method == THIN_REMOVAL_RATE)
    session.params.removalRate = static_cast<int>(parameter);
  else
    session.params.averageRate = static_cast<int>(parameter);
  // Rounding to whole units can turn a small positive distance into 0, for example 0.4, so it is
  // tested again. Cancel closes the step that Start opened.
  if (method == THIN_DEVIATION && session.params.deviation <= 0) {
    session.Cancel();
    ShowWarning(0, "The deviation distance must be greater than 0.");
    return false;
  }
  // One step "Thin"; a failure has reported "Cannot thin these boundaries".
  return session.Ok(false);
}
