#include "analysis/TriangulationVoronoi.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEps = 1e-6;
constexpr int kLeft = 0;
constexpr int kRight = 1;
// Node links: no node; for a half-edge's edge, kNone marks the two ends of
// the beach line and kDeleted a half-edge taken off it.
constexpr int kNone = -1;
constexpr int kDeleted = -2;

// floor(t) clamped to [0, size): a position on a bucket table of size buckets.
int BucketOf(double t, int size)
{
  if (!(t > 0)) return 0;
  if (t >= size - 1) return size - 1;
  return static_cast<int>(t);
}

bool Near(double a, double b) { return std::fabs(a - b) < kEps; }
bool NearPt(const GPOINT& a, const GPOINT& b) { return Near(a.x, b.x) && Near(a.y, b.y); }

double AngleOf(const GPOINT& o, const GPOINT& p)
{
  double a = std::atan2(p.y - o.y, p.x - o.x);
  if (a < 0) a += 6.283185307179586;
  return a;
}

// The direction O→B lies between O→A and O→C (on the shorter side).
bool IsAngleBetween(const GPOINT& o, const GPOINT& a, const GPOINT& b, const GPOINT& c)
{
  const double aa = AngleOf(o, a), ab = AngleOf(o, b), ac = AngleOf(o, c);
  if (std::fabs(ac - aa) < 3.1415926535898) return (ab > aa && ab < ac) || (ab > ac && ab < aa);
  return (ab > aa && ab > ac) || (ab < aa && ab < ac);
}

}  // namespace

// The working state of one sweep. Nodes are indices into arrays that grow
// only with the beach line: a half-edge goes back to its free list when it
// leaves the beach line (or, while the hash still points at it, when the
// hash lets it go), an edge when both its ends are known, so the memory in
// use stays that of the beach line and its pending events. Circle-event
// vertices live in the half-edge that waits for them and in the edge ends.
struct CTriangulationVoronoi::Sweep {
  struct HalfEdge {
    double ystar;    // event priority: vertex y + distance to the site
    double vx, vy;   // the pending event's vertex
    int left, right; // beach-line neighbours
    int edge;        // kNone: an end of the beach line; kDeleted: taken off
    int next, prev;  // event-bucket neighbours; next links the free list
    int bucket;      // the pending event's bucket, kNone without one
    int hashRefs;    // hash buckets pointing here
    unsigned char side;
  };
  struct Edge {
    double a, b, c;  // a·x + b·y = c with a = 1 or b = 1
    double epx[2], epy[2];
    int reg[2];
    int next;  // free list
    unsigned char ends;  // bit lr set: the end on side lr is known
  };

  CTriangulationVoronoi& tv;
  const Site* sites;
  const bool thiessen;
  const bool delaunaySegments;
  double xmin, xmax, ymin, ymax, deltax, deltay;
  std::vector<HalfEdge> he;
  std::vector<Edge> ed;
  int heFree = kNone, edFree = kNone;
  int hashSize = 0;
  std::vector<int> hash;
  int leftEnd = kNone, rightEnd = kNone;
  int pqSize = 0, pqCount = 0, pqMin = 0;
  std::vector<int> pqHeads;

  explicit Sweep(CTriangulationVoronoi& owner)
      : tv(owner), sites(owner.m_sites.data()), thiessen(owner.m_thiessen),
        delaunaySegments(!owner.m_thiessen && owner.collectSegments)
  {
  }

  int NewHalfEdge(int edge, int side)
  {
    int h = heFree;
    if (h != kNone) {
      heFree = he[h].next;
    } else {
      h = static_cast<int>(he.size());
      he.emplace_back();
    }
    HalfEdge& x = he[h];
    x.ystar = x.vx = x.vy = 0;
    x.left = x.right = x.next = x.prev = x.bucket = kNone;
    x.edge = edge;
    x.hashRefs = 0;
    x.side = static_cast<unsigned char>(side);
    return h;
  }
  void FreeHalfEdge(int h)
  {
    he[h].next = heFree;
    heFree = h;
  }

  int Bisect(int i1, int i2)
  {
    int k = edFree;
    if (k != kNone) {
      edFree = ed[k].next;
    } else {
      k = static_cast<int>(ed.size());
      ed.emplace_back();
    }
    Edge& e = ed[k];
    const Site& s1 = sites[i1];
    const Site& s2 = sites[i2];
    e.reg[0] = i1;
    e.reg[1] = i2;
    e.ends = 0;
    e.next = kNone;
    const double dx = s2.x - s1.x, dy = s2.y - s1.y;
    const double adx = std::fabs(dx), ady = std::fabs(dy);
    e.c = s1.x * dx + s1.y * dy + (dx * dx + dy * dy) * 0.5;
    if (adx > ady) {
      e.a = 1.0;
      e.b = dy / dx;
      e.c /= dx;
    } else if (dx != 0 || dy != 0) {
      e.b = 1.0;
      e.a = dx / dy;
      e.c /= dy;
    } else {
      e.a = e.b = 1.0;
      e.c = 0;
    }
    if (delaunaySegments) tv.OutputSegment({s1.x, s1.y}, {s2.x, s2.y}, s1.number, s2.number);
    return k;
  }

  // The crossing of two half-edges' bisectors, when it lies on their side.
  bool Intersect(int el1, int el2, double& x, double& y) const
  {
    const int k1 = he[el1].edge, k2 = he[el2].edge;
    if (k1 < 0 || k2 < 0) return false;
    const Edge& e1 = ed[k1];
    const Edge& e2 = ed[k2];
    if (e1.reg[1] == e2.reg[1]) return false;
    const double d = e1.a * e2.b - e1.b * e2.a;
    if (std::fabs(d) < 1e-7) return false;
    const double xint = (e1.c * e2.b - e2.c * e1.b) / d;
    const double yint = (e1.a * e2.c - e2.a * e1.c) / d;
    const Site& r1 = sites[e1.reg[1]];
    const Site& r2 = sites[e2.reg[1]];
    const bool first = r1.y < r2.y || (r1.y == r2.y && r1.x < r2.x);
    const int side = he[first ? el1 : el2].side;
    const bool rightOfSite = xint >= (first ? r1.x : r2.x);
    if ((rightOfSite && side == kLeft) || (!rightOfSite && side == kRight)) return false;
    x = xint;
    y = yint;
    return true;
  }

  bool RightOf(int h, const Site& p) const
  {
    const HalfEdge& hh = he[h];
    const Edge& e = ed[hh.edge];
    const Site& topsite = sites[e.reg[1]];
    const bool rightOfSite = p.x > topsite.x;
    if (rightOfSite && hh.side == kLeft) return true;
    if (!rightOfSite && hh.side == kRight) return false;
    bool above;
    if (e.a == 1.0) {
      const double dyp = p.y - topsite.y, dxp = p.x - topsite.x;
      bool fast = false;
      if ((!rightOfSite && e.b < 0.0) || (rightOfSite && e.b >= 0.0)) {
        above = dyp >= e.b * dxp;
        fast = above;
      } else {
        above = p.x + p.y * e.b > e.c;
        if (e.b < 0.0) above = !above;
        if (!above) fast = true;
      }
      if (!fast) {
        const double dxs = topsite.x - sites[e.reg[0]].x;
        above = dxs != 0 && e.b * (dxp * dxp - dyp * dyp) < dxs * dyp * (1.0 + 2.0 * dxp / dxs + e.b * e.b);
        if (e.b < 0.0) above = !above;
      }
    } else {
      const double yl = e.c - e.a * p.x;
      const double t1 = p.y - yl, t2 = p.x - topsite.x, t3 = yl - topsite.y;
      above = t1 * t1 > t2 * t2 + t3 * t3;
    }
    return hh.side == kLeft ? above : !above;
  }

  int LeftRegion(int h) const
  {
    const HalfEdge& x = he[h];
    if (x.edge < 0) return 0;  // the bottom site
    return ed[x.edge].reg[x.side == kLeft ? 0 : 1];
  }
  int RightRegion(int h) const
  {
    const HalfEdge& x = he[h];
    if (x.edge < 0) return 0;
    return ed[x.edge].reg[x.side == kLeft ? 1 : 0];
  }

  // The hash lets go of one reference; a deleted half-edge nothing points
  // at any more is freed.
  void Release(int h)
  {
    if (--he[h].hashRefs == 0 && he[h].edge == kDeleted) FreeHalfEdge(h);
  }

  int GetHash(int b)
  {
    if (b < 0 || b >= hashSize) return kNone;
    const int h = hash[b];
    if (h == kNone || he[h].edge != kDeleted) return h;
    hash[b] = kNone;
    Release(h);
    return kNone;
  }

  int LeftBound(const Site& p)
  {
    const int bucket = BucketOf((p.x - xmin) / deltax * hashSize, hashSize);
    int h = GetHash(bucket);
    if (h == kNone) {
      for (int i = 1;; ++i) {
        if ((h = GetHash(bucket - i)) != kNone) break;
        if ((h = GetHash(bucket + i)) != kNone) break;
      }
    }
    if (h == leftEnd || (h != rightEnd && RightOf(h, p))) {
      do {
        h = he[h].right;
      } while (h != rightEnd && RightOf(h, p));
      h = he[h].left;
    } else {
      do {
        h = he[h].left;
      } while (h != leftEnd && !RightOf(h, p));
    }
    if (bucket > 0 && bucket < hashSize - 1) {
      ++he[h].hashRefs;
      if (hash[bucket] != kNone) Release(hash[bucket]);
      hash[bucket] = h;
    }
    return h;
  }

  void Insert(int lb, int h)
  {
    const int r = he[lb].right;
    he[h].left = lb;
    he[h].right = r;
    he[r].left = h;
    he[lb].right = h;
  }

  void Delete(int h)
  {
    HalfEdge& x = he[h];
    he[x.left].right = x.right;
    he[x.right].left = x.left;
    x.edge = kDeleted;
    if (x.hashRefs == 0) FreeHalfEdge(h);
  }

  // The bucket of an event, clamped to the table before it is made an int:
  // a far event (its circle through nearly collinear sites) must go to the
  // last bucket, not overflow into the first.
  int PQBucket(double ystar)
  {
    const int b = BucketOf((ystar - ymin) / deltay * pqSize, pqSize);
    if (b < pqMin) pqMin = b;
    return b;
  }

  // Events of a bucket in ascending ystar, equal ystar by ascending x (a
  // new event goes before the equal ones already queued).
  void PQInsert(int h, double vx, double vy, double offset)
  {
    HalfEdge& x = he[h];
    x.vx = vx;
    x.vy = vy;
    x.ystar = vy + offset;
    const int b = PQBucket(x.ystar);
    x.bucket = b;
    int prev = kNone, next = pqHeads[b];
    while (next != kNone && (x.ystar > he[next].ystar || (x.ystar == he[next].ystar && vx > he[next].vx))) {
      prev = next;
      next = he[next].next;
    }
    x.prev = prev;
    x.next = next;
    if (prev == kNone)
      pqHeads[b] = h;
    else
      he[prev].next = h;
    if (next != kNone) he[next].prev = h;
    ++pqCount;
  }

  void PQDelete(int h)
  {
    HalfEdge& x = he[h];
    if (x.bucket == kNone) return;
    if (x.prev == kNone)
      pqHeads[x.bucket] = x.next;
    else
      he[x.prev].next = x.next;
    if (x.next != kNone) he[x.next].prev = x.prev;
    x.bucket = kNone;
    --pqCount;
  }

  int PQMin()
  {
    while (pqHeads[pqMin] == kNone) ++pqMin;
    return pqHeads[pqMin];
  }

  int PQExtractMin()
  {
    const int h = PQMin();
    PQDelete(h);
    return h;
  }

  void EndPoint(int k, int lr, double x, double y)
  {
    Edge& e = ed[k];
    e.epx[lr] = x;
    e.epy[lr] = y;
    e.ends = static_cast<unsigned char>(e.ends | (1 << lr));
    if (!(e.ends & (1 << (kRight - lr)))) return;
    if (thiessen) ClipEdge(k);
    ed[k].next = edFree;
    edFree = k;
  }

  void ClipEdge(int k) const;
  bool Run(int n, const std::function<bool(int, int)>& progress);
};

CTriangulationVoronoi::CTriangulationVoronoi(bool thiessen) : m_thiessen(thiessen) {}

CTriangulationVoronoi::~CTriangulationVoronoi() = default;

void CTriangulationVoronoi::AddSites(const GPOINT* points, int count, DisplayObject* source)
{
  if (count > 0) m_pending.reserve(m_pending.size() + static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) AddSite(points[i], source);
}

void CTriangulationVoronoi::AddSite(const GPOINT& p, DisplayObject* source, int value)
{
  m_pending.push_back({p.x, p.y, m_added++, source, value});
}

void CTriangulationVoronoi::Finalize() const
{
  if (m_pending.empty()) return;
  // Sorted by y, then x; of sites within 1e-6 of each other on both axes the
  // one added first stays (its position and its source). "number" holds the
  // order of adding until Run numbers the sites. Sorted and merged in place.
  std::vector<Site> all(std::move(m_pending));
  m_pending = {};
  all.insert(all.end(), m_sites.begin(), m_sites.end());
  std::sort(all.begin(), all.end(), [](const Site& a, const Site& b) {
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    return a.number < b.number;
  });
  // all[0, k) are the sites kept so far.
  size_t k = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const Site& s = all[i];
    bool dup = false;
    for (size_t j = k; j-- > 0;) {
      Site& q = all[j];
      if (s.y - q.y >= kEps) break;
      if (std::fabs(s.x - q.x) < kEps) {
        if (s.number < q.number) q = s;
        dup = true;
        break;
      }
    }
    if (!dup) all[k++] = s;
  }
  all.resize(k);
  m_sites = std::move(all);
}

int CTriangulationVoronoi::SiteCount() const
{
  Finalize();
  return static_cast<int>(m_sites.size());
}

GPOINT CTriangulationVoronoi::SitePosition(int i) const
{
  Finalize();
  return {m_sites[i].x, m_sites[i].y};
}

DisplayObject* CTriangulationVoronoi::SiteSource(int i) const
{
  Finalize();
  return m_sites[i].source;
}

void CTriangulationVoronoi::SetBoundaryBounds(const GRECT& bounds)
{
  m_haveBoundary = true;
  m_boundary = bounds;
}

void CTriangulationVoronoi::OutputSegment(const GPOINT& a, const GPOINT& b, int n1, int n2)
{
  m_segments.push_back({a, b, n1, n2});
  if (m_thiessen) {
    const int cells = static_cast<int>(m_cells.size());
    const ThiessenCell::Segment s{a.x, a.y, b.x, b.y};
    if (n1 >= 0 && n1 < cells) m_cells[n1].segments.push_back(s);
    if (n2 >= 0 && n2 < cells) m_cells[n2].segments.push_back(s);
  }
}

namespace {

// Clips the line v = c - k u to the box of u from umin to umax and v from
// vmin to vmax, between its ends where it has them (end1 at the start, end2
// at the finish, along u); false when nothing of it is in the box.
bool ClipLine(double c, double k, double umin, double umax, double vmin, double vmax, bool has1, double end1,
              bool has2, double end2, double* u1, double* v1, double* u2, double* v2)
{
  double a1 = umin;
  if (has1 && end1 > umin) a1 = end1;
  if (a1 > umax) return false;
  double b1 = c - k * a1;
  double a2 = umax;
  if (has2 && end2 < umax) a2 = end2;
  if (a2 < umin) return false;
  double b2 = c - k * a2;
  if ((b1 > vmax && b2 > vmax) || (b1 < vmin && b2 < vmin)) return false;
  // an end beyond the box in v moves along the line onto its side
  const auto onto = [&](double& a, double& b) {
    if (b > vmax) {
      b = vmax;
      a = (c - b) / k;
    }
    if (b < vmin) {
      b = vmin;
      a = (c - b) / k;
    }
  };
  onto(a1, b1);
  onto(a2, b2);
  *u1 = a1;
  *v1 = b1;
  *u2 = a2;
  *v2 = b2;
  return true;
}

}  // namespace

void CTriangulationVoronoi::Sweep::ClipEdge(int k) const
{
  const Edge& e = ed[k];
  const double pxmin = tv.pxmin, pxmax = tv.pxmax, pymin = tv.pymin, pymax = tv.pymax;
  // The edge runs from end 0 to end 1, or the other way for a = 1, b >= 0.
  const int i1 = e.a == 1.0 && e.b >= 0.0 ? 1 : 0, i2 = 1 - i1;
  const bool has1 = (e.ends >> i1) & 1, has2 = (e.ends >> i2) & 1;
  double x1, y1, x2, y2;
  if (e.a == 1.0) {
    if (!ClipLine(e.c, e.b, pymin, pymax, pxmin, pxmax, has1, e.epy[i1], has2, e.epy[i2], &y1, &x1, &y2, &x2)) return;
  } else {
    if (!ClipLine(e.c, e.a, pxmin, pxmax, pymin, pymax, has1, e.epx[i1], has2, e.epx[i2], &x1, &y1, &x2, &y2)) return;
  }
  tv.OutputSegment({x1, y1}, {x2, y2}, sites[e.reg[0]].number, sites[e.reg[1]].number);
}

bool CTriangulationVoronoi::Run(const std::function<bool(int, int)>& progress)
{
  m_segments.clear();
  m_triangles.clear();
  m_cells.clear();
  Finalize();
  const int n = static_cast<int>(m_sites.size());
  for (int i = 0; i < n; ++i) m_sites[i].number = i;
  if (m_thiessen) {
    m_cells.resize(n);
    for (int i = 0; i < n; ++i) {
      m_cells[i].x = m_sites[i].x;
      m_cells[i].y = m_sites[i].y;
      m_cells[i].source = m_sites[i].source;
    }
  }
  if (n == 0) return true;
  if (m_thiessen || collectSegments) m_segments.reserve(3 * static_cast<size_t>(n));
  if (!m_thiessen && !(collectTriangles && triangleSink != nullptr)) m_triangles.reserve(2 * static_cast<size_t>(n));
  Sweep sweep(*this);
  return sweep.Run(n, progress);
}

bool CTriangulationVoronoi::Sweep::Run(int n, const std::function<bool(int, int)>& progress)
{
  xmin = xmax = sites[0].x;
  for (int i = 0; i < n; ++i) {
    xmin = std::min(xmin, sites[i].x);
    xmax = std::max(xmax, sites[i].x);
  }
  ymin = sites[0].y;
  ymax = sites[n - 1].y;
  if (thiessen && tv.m_haveBoundary) {
    xmin = std::min(xmin, tv.m_boundary.left - 1);
    xmax = std::max(xmax, tv.m_boundary.right + 1);
    ymin = std::min(ymin, tv.m_boundary.top - 1);
    ymax = std::max(ymax, tv.m_boundary.bottom + 1);
  }
  const int sqrtSites = static_cast<int>(std::sqrt(static_cast<double>(n + 4)));
  deltax = xmax - xmin;
  deltay = ymax - ymin;
  {
    const double dx = xmax - xmin, dy = ymax - ymin;
    double mx = (dx * 1.1 - dx) / 2, my = (dy * 1.1 - dy) / 2;
    // Sites on one line give the box no height (or width): the other
    // axis's margin keeps the cells open to an area.
    if (!(my > 0)) my = mx;
    if (!(mx > 0)) mx = my;
    tv.pxmin = xmin - mx;
    tv.pxmax = xmax + mx;
    tv.pymin = ymin - my;
    tv.pymax = ymax + my;
  }
  // One-axis site sets: the buckets still need a positive extent.
  if (!(deltax > 0)) deltax = 1;
  if (!(deltay > 0)) deltay = 1;
  he.reserve(static_cast<size_t>(16 * sqrtSites + 64));
  ed.reserve(static_cast<size_t>(16 * sqrtSites + 64));
  // Events wait a little ahead of the sweep line, about as many as arcs on
  // the beach line: buckets as many as sites keep the sorted walk of an
  // insertion to a step or two.
  pqSize = n + 1;
  pqCount = 0;
  pqMin = 0;
  pqHeads.assign(static_cast<size_t>(pqSize), kNone);
  hashSize = 2 * sqrtSites;
  hash.assign(static_cast<size_t>(hashSize), kNone);
  leftEnd = NewHalfEdge(kNone, kLeft);
  rightEnd = NewHalfEdge(kNone, kLeft);
  he[leftEnd].right = rightEnd;
  he[rightEnd].left = leftEnd;
  hash[0] = leftEnd;
  hash[static_cast<size_t>(hashSize - 1)] = rightEnd;
  he[leftEnd].hashRefs = he[rightEnd].hashRefs = 1;

  const bool triangles = !thiessen;
  std::vector<TriangleRecord>& out =
      tv.collectTriangles && tv.triangleSink != nullptr ? *tv.triangleSink : tv.m_triangles;
  int nextSite = 1;  // site 0 is the bottom site
  int processed = 1;
  auto dist = [](double x, double y, const Site& s) { return std::hypot(x - s.x, y - s.y); };
  while (true) {
    double minY = 0, minX = 0;
    if (pqCount != 0) {
      const HalfEdge& m = he[PQMin()];
      minY = m.ystar;
      minX = m.vx;
    }
    if (nextSite < n &&
        (pqCount == 0 || sites[nextSite].y < minY || (sites[nextSite].y == minY && sites[nextSite].x < minX))) {
      const int s = nextSite++;
      const Site& site = sites[s];
      int lbnd = LeftBound(site);
      const int rbnd = he[lbnd].right;
      const int bot = RightRegion(lbnd);
      const int e = Bisect(bot, s);
      int bisector = NewHalfEdge(e, kLeft);
      Insert(lbnd, bisector);
      double px, py;
      if (Intersect(lbnd, bisector, px, py)) {
        PQDelete(lbnd);
        PQInsert(lbnd, px, py, dist(px, py, site));
      }
      lbnd = bisector;
      bisector = NewHalfEdge(e, kRight);
      Insert(lbnd, bisector);
      if (Intersect(bisector, rbnd, px, py)) PQInsert(bisector, px, py, dist(px, py, site));
      ++processed;
      if (progress && !progress(processed, n)) return false;
    } else if (pqCount != 0) {
      const int lbnd = PQExtractMin();
      const int llbnd = he[lbnd].left;
      const int rbnd = he[lbnd].right;
      const int rrbnd = he[rbnd].right;
      int bot = LeftRegion(lbnd);
      int top = RightRegion(rbnd);
      if (triangles) {
        const Site& a = sites[bot];
        const Site& b = sites[top];
        const Site& c = sites[RightRegion(lbnd)];
        out.push_back({{{a.x, a.y}, {b.x, b.y}, {c.x, c.y}}, {a.value, b.value, c.value}, {a.source, b.source, c.source}});
      }
      const double vx = he[lbnd].vx, vy = he[lbnd].vy;
      EndPoint(he[lbnd].edge, he[lbnd].side, vx, vy);
      EndPoint(he[rbnd].edge, he[rbnd].side, vx, vy);
      Delete(lbnd);
      PQDelete(rbnd);
      Delete(rbnd);
      int pm = kLeft;
      if (sites[bot].y > sites[top].y) {
        std::swap(bot, top);
        pm = kRight;
      }
      const int e = Bisect(bot, top);
      const int bisector = NewHalfEdge(e, pm);
      Insert(llbnd, bisector);
      EndPoint(e, kRight - pm, vx, vy);
      double px, py;
      if (Intersect(llbnd, bisector, px, py)) {
        PQDelete(llbnd);
        PQInsert(llbnd, px, py, dist(px, py, sites[bot]));
      }
      if (Intersect(bisector, rrbnd, px, py)) PQInsert(bisector, px, py, dist(px, py, sites[bot]));
    } else {
      break;
    }
  }
  if (thiessen)
    for (int h = he[leftEnd].right; h != rightEnd; h = he[h].right) ClipEdge(he[h].edge);
  return true;
}

namespace {

struct Seg {
  GPOINT a, b;
};

// Removes points within 1e-6 of the one before, and the closing point.
std::vector<GPOINT> DistinctCorners(const std::vector<GPOINT>& ring)
{
  std::vector<GPOINT> out;
  for (const GPOINT& p : ring)
    if (out.empty() || !NearPt(out.back(), p)) out.push_back(p);
  while (out.size() > 1 && NearPt(out.back(), out.front())) out.pop_back();
  return out;
}

// The same corners in the same cyclic order, in either turn.
bool SameRing(const std::vector<GPOINT>& r1, const std::vector<GPOINT>& r2)
{
  const std::vector<GPOINT> p = DistinctCorners(r1), q = DistinctCorners(r2);
  const size_t n = p.size();
  if (n != q.size() || n == 0) return false;
  size_t k = 0;
  while (k < n && !NearPt(q[k], p[0])) ++k;
  if (k == n) return false;
  bool forward = true, backward = true;
  for (size_t i = 0; i < n && (forward || backward); ++i) {
    forward = forward && NearPt(p[i], q[(k + i) % n]);
    backward = backward && NearPt(p[i], q[(k + n - i) % n]);
  }
  return forward || backward;
}

// The cell as the box walked around the site: the segments are chained into
// pieces of the cell's outline, each turned counter-clockwise about the site;
// an open piece must end on the box, and from its end the ring follows the
// box counter-clockwise (through the box corners it passes) to the start of
// the next piece. false when the pieces do not make one such ring.
bool WalkCellRing(std::vector<Seg> segs, const GPOINT& site, double x0, double x1, double y0, double y1,
                  std::vector<GPOINT>& ring)
{
  ring.clear();
  // Equal segments (either way round) count once.
  for (size_t i = 0; i < segs.size(); ++i)
    for (size_t j = segs.size(); j-- > i + 1;)
      if ((NearPt(segs[i].a, segs[j].a) && NearPt(segs[i].b, segs[j].b)) ||
          (NearPt(segs[i].a, segs[j].b) && NearPt(segs[i].b, segs[j].a)))
        segs.erase(segs.begin() + static_cast<long>(j));
  std::vector<std::vector<GPOINT>> pieces;
  while (!segs.empty()) {
    std::vector<GPOINT> piece{segs[0].a, segs[0].b};
    segs.erase(segs.begin());
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < segs.size() && !grew; ++i) {
        const Seg& s = segs[i];
        if (NearPt(s.a, piece.back())) piece.push_back(s.b);
        else if (NearPt(s.b, piece.back())) piece.push_back(s.a);
        else if (NearPt(s.b, piece.front())) piece.insert(piece.begin(), s.a);
        else if (NearPt(s.a, piece.front())) piece.insert(piece.begin(), s.b);
        else continue;
        segs.erase(segs.begin() + static_cast<long>(i));
        grew = true;
      }
    }
    // Turned so that the site lies on its left.
    double turn = 0;
    for (size_t i = 0; i + 1 < piece.size(); ++i)
      turn += (piece[i + 1].x - piece[i].x) * (site.y - piece[i].y) -
              (piece[i + 1].y - piece[i].y) * (site.x - piece[i].x);
    if (turn < 0) std::reverse(piece.begin(), piece.end());
    pieces.push_back(std::move(piece));
  }
  if (pieces.empty()) return false;
  if (pieces.size() == 1 && pieces[0].size() > 3 && NearPt(pieces[0].front(), pieces[0].back())) {
    ring = pieces[0];
    ring.back() = ring.front();
    return true;
  }
  // Position on the box outline, counter-clockwise from (x0, y0).
  const double w = x1 - x0, h = y1 - y0, length = 2 * (w + h);
  auto along = [&](const GPOINT& p, double& t) {
    if (Near(p.y, y0)) t = p.x - x0;
    else if (Near(p.x, x1)) t = w + (p.y - y0);
    else if (Near(p.y, y1)) t = w + h + (x1 - p.x);
    else if (Near(p.x, x0)) t = 2 * w + h + (y1 - p.y);
    else return false;
    if (t < 0) t = 0;
    if (t >= length) t -= length;
    return true;
  };
  const size_t n = pieces.size();
  std::vector<double> ts(n), te(n);
  for (size_t i = 0; i < n; ++i)
    if (pieces[i].size() < 2 || !along(pieces[i].front(), ts[i]) || !along(pieces[i].back(), te[i])) return false;
  const GPOINT corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const double cornerAt[4] = {0, w, w + h, 2 * w + h};
  std::vector<bool> used(n, false);
  size_t i = 0;
  for (size_t visited = 0; visited < n; ++visited) {
    if (used[i]) return false;
    used[i] = true;
    ring.insert(ring.end(), pieces[i].begin(), pieces[i].end());
    // The next piece along the box from this one's end.
    size_t next = n;
    double best = 0;
    for (size_t j = 0; j < n; ++j) {
      double d = ts[j] - te[i];
      if (d < -kEps) d += length;
      if (d < 0) d = 0;
      if (next == n || d < best) {
        next = j;
        best = d;
      }
    }
    // Box corners passed on the way, in order.
    std::pair<double, int> passed[4];
    int count = 0;
    for (int k = 0; k < 4; ++k) {
      double d = cornerAt[k] - te[i];
      if (d < 0) d += length;
      if (d > kEps && d < best - kEps) passed[count++] = {d, k};
    }
    std::sort(passed, passed + count);
    for (int k = 0; k < count; ++k) ring.push_back(corners[passed[k].second]);
    i = next;
  }
  if (i != 0) return false;
  ring.push_back(ring.front());
  return true;
}

}  // namespace

bool CTriangulationVoronoi::AssembleCellRing(const ThiessenCell& cell, std::vector<GPOINT>& ring) const
{
  const bool connected = ChainCellRing(cell, ring);
  // The chained ring stays where it is the cell. A lone edge along an axis
  // keeps its ring of three points (no area); a box without height or width
  // cannot be walked round.
  if (ring.size() <= 3 || !(pxmax - pxmin > kEps && pymax - pymin > kEps)) return connected;
  std::vector<Seg> segs;
  for (const auto& s : cell.segments) segs.push_back({{s.x1, s.y1}, {s.x2, s.y2}});
  std::vector<GPOINT> walked;
  if (!WalkCellRing(std::move(segs), {cell.x, cell.y}, pxmin, pxmax, pymin, pymax, walked)) return connected;
  if (!SameRing(ring, walked)) ring = std::move(walked);
  return true;
}

// The ring by chaining the segments, closing it along the box; right for a
// cell whose edges make one chain and for some that leave the box twice.
bool CTriangulationVoronoi::ChainCellRing(const ThiessenCell& cell, std::vector<GPOINT>& ring) const
{
  ring.clear();
  std::vector<Seg> segs;
  for (const auto& s : cell.segments) segs.push_back({{s.x1, s.y1}, {s.x2, s.y2}});
  if (segs.empty()) return true;
  const GPOINT site{cell.x, cell.y};
  bool connected = true;
  std::vector<Seg> chain;
  std::vector<Seg> rest;
  auto chainUp = [&]() {
    chain.assign(1, segs[0]);
    rest.assign(segs.begin() + 1, segs.end());
    for (bool grew = true; grew && !rest.empty();) {
      grew = false;
      for (size_t i = 0; i < rest.size(); ++i) {
        if (NearPt(rest[i].a, chain.back().b)) {
          chain.push_back(rest[i]);
        } else if (NearPt(rest[i].b, chain.back().b)) {
          chain.push_back({rest[i].b, rest[i].a});
        } else {
          continue;
        }
        rest.erase(rest.begin() + static_cast<long>(i));
        grew = true;
        break;
      }
    }
    for (bool grew = true; grew && !rest.empty();) {
      grew = false;
      for (size_t i = 0; i < rest.size(); ++i) {
        if (NearPt(rest[i].b, chain.front().a)) {
          chain.insert(chain.begin(), rest[i]);
        } else if (NearPt(rest[i].a, chain.front().a)) {
          chain.insert(chain.begin(), Seg{rest[i].b, rest[i].a});
        } else {
          continue;
        }
        rest.erase(rest.begin() + static_cast<long>(i));
        grew = true;
        break;
      }
    }
  };
  chainUp();
  if (rest.empty() && segs.size() == 2) {
    const Seg& s0 = segs[0];
    const Seg& s1 = segs[1];
    if ((NearPt(s0.a, s1.a) && NearPt(s0.b, s1.b)) || (NearPt(s0.a, s1.b) && NearPt(s0.b, s1.a))) chain.resize(1);
  }
  // Connections along the box; a connection that does not let the chain grow
  // ends the search (it would be found again and again).
  for (int attempt = 0; !rest.empty() && segs.size() > 2 && chain.size() <= 2; ++attempt) {
    const size_t before = chain.size();
    bool added = false;
    const double lines[4] = {pxmin, pxmax, pymin, pymax};
    for (int l = 0; l < 4 && !added; ++l) {
      const bool onX = l < 2;
      auto on = [&](const GPOINT& p) { return onX ? Near(p.x, lines[l]) : Near(p.y, lines[l]); };
      std::vector<std::pair<int, GPOINT>> ends;
      for (size_t i = 0; i < segs.size(); ++i) {
        if (on(segs[i].a)) ends.push_back({static_cast<int>(i), segs[i].a});
        if (on(segs[i].b)) ends.push_back({static_cast<int>(i), segs[i].b});
      }
      if (ends.size() < 2) continue;
      const Seg& s0 = segs[ends[0].first];
      const Seg& s1 = segs[ends[1].first];
      const bool share = NearPt(s0.a, s1.a) || NearPt(s0.a, s1.b) || NearPt(s0.b, s1.a) || NearPt(s0.b, s1.b);
      if (share) continue;
      segs.push_back({ends[0].second, ends[1].second});
      added = true;
    }
    if (!added) {
      connected = false;
      break;
    }
    chainUp();
    if (chain.size() <= before || attempt > 8) {
      connected = rest.empty();
      break;
    }
  }
  if (!rest.empty() && segs.size() == 2) {
    Seg s0 = segs[0], s1 = segs[1];
    if (!IsAngleBetween(s0.b, s0.a, s1.b, s1.a)) std::swap(s1.a, s1.b);
    chain = {s0, Seg{s0.b, s1.a}, s1};
    rest.clear();
  } else if (!rest.empty() && connected && segs.size() > 2 && chain.size() > 2) {
    // A chain of three or more segments: the ring is made of the chain alone.
  }
  for (const Seg& s : chain) ring.push_back(s.a);
  ring.push_back(chain.back().b);
  const GPOINT f = ring.front();
  const GPOINT e = ring.back();
  if (NearPt(e, f)) {
    ring.back() = f;
  } else if (Near(e.x, f.x) || Near(e.y, f.y)) {
    ring.push_back(f);
  } else {
    auto corner = [&](const GPOINT& end, const GPOINT& prev) {
      GPOINT c = end;
      if (!Near(end.x, pxmin) && !Near(end.x, pxmax))
        c.x = IsAngleBetween(end, prev, site, {pxmin, c.y}) ? pxmin : pxmax;
      if (!Near(end.y, pymin) && !Near(end.y, pymax))
        c.y = IsAngleBetween(end, prev, site, {c.x, pymin}) ? pymin : pymax;
      return c;
    };
    const GPOINT c1 = corner(e, ring[ring.size() - 2]);
    const bool added1 = !NearPt(c1, e);
    if (added1) ring.push_back(c1);
    const GPOINT c2 = corner(f, ring[1]);
    if (!NearPt(c2, f) && !(added1 && NearPt(c2, c1))) ring.push_back(c2);
    ring.push_back(f);
  }
  return connected;
}

// ---------------------------------------------------------------------------
// On map objects

#include "analysis/AnalysisGauge.h"
#include "analysis/ResultLayer.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "dodavi/GLine.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"
#include "objects/RingRepair.h"
#include "vazudur2/ImaPolygon.h"

namespace {

GPOINT* MallocPoints(const std::vector<GPOINT>& pts)
{
  auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * (pts.empty() ? 1 : pts.size())));
  if (block == nullptr) AfxThrowMemoryException();
  std::copy(pts.begin(), pts.end(), block);
  return block;
}

// The end points already taken for point output, hashed on a grid of twice
// the tolerance: a point closer than 1e-6 on both axes to a taken one lies in
// one of the 3 × 3 cells around its own (with room for the rounding of the
// cell numbers at any page coordinate).
class SeenPoints {
 public:
  explicit SeenPoints(size_t expected) : heads_(BucketCount(expected), -1) {}

  // false when a taken point lies within 1e-6 on x and on y; else takes p.
  bool Add(const GPOINT& p)
  {
    const long long cx = Cell(p.x), cy = Cell(p.y);
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy)
        for (int k = heads_[Bucket(cx + dx, cy + dy)]; k >= 0; k = next_[k]) {
          const GPOINT& q = taken_[k];
          if (std::fabs(q.x - p.x) < kTolerance && std::fabs(q.y - p.y) < kTolerance) return false;
        }
    const size_t b = Bucket(cx, cy);
    taken_.push_back(p);
    next_.push_back(heads_[b]);
    heads_[b] = static_cast<int>(taken_.size()) - 1;
    return true;
  }

 private:
  static constexpr double kTolerance = 1e-6;
  static size_t BucketCount(size_t expected)
  {
    size_t n = 1024;
    while (n < 2 * expected) n *= 2;
    return n;
  }
  // Coordinates beyond the grid's reach share the edge cells: still found,
  // only slower.
  static long long Cell(double v)
  {
    const double c = std::floor(v / (2 * kTolerance));
    constexpr double limit = 4e18;
    if (std::isnan(c)) return 0;
    return c < -limit ? -static_cast<long long>(limit) : c > limit ? static_cast<long long>(limit)
                                                                   : static_cast<long long>(c);
  }
  size_t Bucket(long long cx, long long cy) const
  {
    const unsigned long long h = static_cast<unsigned long long>(cx) * 0x9E3779B97F4A7C15ull ^
                                 (static_cast<unsigned long long>(cy) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>((h ^ (h >> 29)) & (heads_.size() - 1));
  }
  std::vector<int> heads_;
  std::vector<int> next_;
  std::vector<GPOINT> taken_;
};

}  // namespace

bool CreateTriangulation(bool thiessen, bool limitToBoundary, int outputKind, PlotLayer* targetLayer,
                         const LINEBUNDLE* line, const FILLBUNDLE* fill, const MARKERBUNDLE* marker,
                         const SetOpIdOptions& ids, bool keepOriginals)
{
  CPlotDoc* doc = nullptr;
  CDisplayList* list = CreationSourceList(targetLayer, &doc);
  if (list == nullptr) return false;
  const bool withBoundary = thiessen && limitToBoundary;
  // What the selection lacks is said first; the gathering below then finds
  // whether anything can be computed.
  const int selectedAreas = list->GetSelectedCountOfKind(DOK_AREA);
  if (withBoundary) {
    if (selectedAreas != 1) ReportError(5250);
  } else if (list->GetSelectedCountOfKind(DOK_POINT) < 2) {
    ReportError(5253);
  }
  DisplayObject* boundaryObject = nullptr;
  std::vector<GPOINT> boundary;
  if (withBoundary) {
    if (selectedAreas != 1) return false;
    for (POSITION pos = list->GetHeadPosition(); pos && !boundaryObject;) {
      DisplayObject* obj = list->GetNextObject(pos);
      if (obj->IsSelected() && obj->m_kind == DOK_AREA) boundaryObject = obj;
    }
    std::vector<int> counts;
    if (!GetObjectOutline(boundaryObject, boundary, counts) || counts.size() != 1) {
      ReportError(5250);
      return false;
    }
  }
  CTriangulationVoronoi engine(thiessen);
  GRECT bounds;
  bounds.SetEmpty();
  long taken = 0;
  {
    CAnalysisGauge gauge("Preparing points...", true);
    const long objects = list->GetCount();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* obj = list->GetNextObject(pos);
      if (obj->m_kind != DOK_POINT || (obj->m_flags & DOF_HIDDEN)) continue;
      GPOINT c;
      obj->GetCenter(&c);
      if (withBoundary) {
        if (PointInRing(c, boundary.data(), static_cast<int>(boundary.size())) <= 0) continue;
      } else if (!obj->IsSelected()) {
        continue;
      }
      engine.AddSite(c, obj);
      if (!gauge.Step(++taken, objects)) return false;
    }
  }
  if (taken == 0) {
    ReportError(thiessen ? 5250 : 5253);
    return false;
  }
  if (engine.SiteCount() < 2) {
    // One site (or several at one place) has no neighbour to share an edge
    // with: the run makes nothing, says nothing and keeps a layer made for it.
    CCreationRun run(doc, targetLayer, ids);
    return run.End(list, true);
  }
  CAnalysisRunScope windows(engine.SiteCount(), 50);
  if (withBoundary) {
    bounds.ExtendByPoints(boundary.data(), static_cast<int>(boundary.size()));
    engine.SetBoundaryBounds(bounds);
  }
  engine.collectSegments = thiessen || outputKind == 1;
  {
    // Esc ends the sweep before anything is made.
    CAnalysisGauge gauge(thiessen ? "Calculating Thiessen polygons..." : "Calculating Triangulation...", true);
    if (!engine.Run([&gauge](int done, int total) { return gauge.Step(done, total); })) return false;
  }

  // Thiessen cells are assembled (and cut to the boundary) before anything
  // is made, so that Esc leaves the map as it was.
  const int boundaryCount = static_cast<int>(boundary.size());
  struct CellShape {
    const ThiessenCell* cell;
    std::vector<GPOINT> ring;
    CImaPolygon clipped;
  };
  std::vector<CellShape> shapes;
  if (thiessen && outputKind == 0) {
    CAnalysisGauge gauge("Creating areas", true);
    const long cells = static_cast<long>(engine.Cells().size());
    long done = 0;
    for (const ThiessenCell& cell : engine.Cells()) {
      if (!gauge.Step(++done, cells)) return false;
      CellShape shape{&cell, {}, {}};
      if (!engine.AssembleCellRing(cell, shape.ring)) ReportError(5222);
      if (shape.ring.size() <= 3) continue;
      if (withBoundary) {
        const int n = static_cast<int>(shape.ring.size());
        shape.clipped = CImaPolygon(shape.ring.data(), &n, 1);
        CImaPolygon clip(boundary.data(), &boundaryCount, 1);
        if (!shape.clipped.Intersection(clip)) continue;
        if (shape.clipped.GetNumContours() == 0) shape.clipped.AddContours(shape.ring.data(), &n, 1);
      }
      shapes.push_back(std::move(shape));
    }
  }

  CCreationRun run(doc, targetLayer, ids);
  CDisplayList* target = run.Target();
  auto finish = [&](DisplayObject* obj, const std::vector<DisplayObject*>& sources, const char* lead) {
    run.Add(obj, sources, lead);
  };
  vks::GPolygon clipPolygon;
  if (withBoundary) clipPolygon.AddRing(boundary.data(), boundaryCount);
  if (!thiessen && outputKind == 0) {
    for (const TriangleRecord& t : engine.Triangles()) {
      std::vector<GPOINT> ring{t.corners[0], t.corners[1], t.corners[2], t.corners[0]};
      DL_Area* a = CreateAreaFromPoints(target, 0, MallocPoints(ring), 4, line, fill, 3);
      std::vector<DisplayObject*> src;
      if (t.sources[0] && t.sources[1] && t.sources[2]) src = {t.sources[0], t.sources[1], t.sources[2]};
      finish(a, src, "Triangle of ");
    }
  } else if (outputKind == 1) {
    const vks::GLineClipPolygon clipper(clipPolygon);
    for (const auto& s : engine.Segments()) {
      std::vector<std::pair<GPOINT, GPOINT>> pieces;
      if (withBoundary) {
        std::vector<vks::GLine2> out;
        const GPOINT seg[2] = {s.a, s.b};
        clipper.Clip(seg, 2, &out);
        for (const auto& l : out) pieces.push_back({l.p1, l.p2});
      } else {
        pieces.push_back({s.a, s.b});
      }
      for (const auto& p : pieces) {
        DL_Curve* c = CreateCurveObject(target, 0, 1.0, MallocPoints({p.first, p.second}), 2, line, nullptr, 3);
        finish(c, {}, nullptr);
      }
    }
  } else if (thiessen && outputKind == 2) {
    std::vector<GPOINT> points;
    SeenPoints seen(2 * engine.Segments().size());
    for (const auto& s : engine.Segments())
      for (const GPOINT& p : {s.a, s.b}) {
        if (withBoundary && clipPolygon.PointInside(p) < 0) continue;
        if (seen.Add(p)) points.push_back(p);
      }
    CAnalysisGauge gauge("Creating points", true);
    const long count = static_cast<long>(points.size());
    long done = 0;
    for (const GPOINT& p : points) {
      if (!gauge.Step(++done, count)) {
        // Esc while the points are made: none of them stays, nor a layer
        // made for them, and the sites stay as they were.
        run.Cancel(list);
        return false;
      }
      finish(CreatePointObject(target, p, marker, 0, 3, 0, -1), {}, nullptr);
    }
  } else if (thiessen && outputKind == 0) {
    for (const CellShape& shape : shapes) {
      DL_Area* a = withBoundary ? CreateAreaFromImaPolygon(shape.clipped, target, line, fill, false)
                                : CreateAreaFromPoints(target, 0, MallocPoints(shape.ring),
                                                       static_cast<int>(shape.ring.size()), line, fill, 3);
      std::vector<DisplayObject*> src;
      if (shape.cell->source) src.push_back(shape.cell->source);
      finish(a, src, nullptr);
    }
  }
  if (run.Made() > 0) {
    if (boundaryObject) RetireSource(boundaryObject, keepOriginals, run.Dirty());
    for (int i = 0; i < engine.SiteCount(); ++i)
      if (DisplayObject* s = engine.SiteSource(i)) RetireSource(s, keepOriginals, run.Dirty());
  }
  return run.End(list);
}
