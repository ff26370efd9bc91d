#include "analysis/TriangulationVoronoi.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEps = 1e-6;
constexpr int kLeft = 0;
constexpr int kRight = 1;

bool Near(double a, double b) { return std::fabs(a - b) < kEps; }
bool NearPt(const GPOINT& a, const GPOINT& b) { return Near(a.x, b.x) && Near(a.y, b.y); }

// Fixed-size nodes from blocks that never move; freed nodes are reused
// first, then the current block is used up, then a new block is taken.
template <class T>
class NodePool {
 public:
  explicit NodePool(size_t block) : m_block(std::clamp<size_t>(block, 16, 1 << 16)) {}
  T* Get()
  {
    T* t;
    if (!m_free.empty()) {
      t = m_free.back();
      m_free.pop_back();
    } else {
      if (m_used == m_block || m_blocks.empty()) {
        m_blocks.emplace_back(new T[m_block]);
        m_used = 0;
      }
      t = &m_blocks.back()[m_used++];
    }
    *t = T{};
    return t;
  }
  void Put(T* t) { m_free.push_back(t); }

 private:
  size_t m_block;
  size_t m_used = 0;
  std::vector<std::unique_ptr<T[]>> m_blocks;
  std::vector<T*> m_free;
};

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

struct CTriangulationVoronoi::Edge {
  double a, b, c;
  Site* ep[2];
  Site* reg[2];
  int number;
};

struct CTriangulationVoronoi::HalfEdge {
  HalfEdge* left;
  HalfEdge* right;
  Edge* edge;
  int refCount;
  unsigned char side;
  Site* vertex;
  double ystar;
  HalfEdge* next;
};

struct CTriangulationVoronoi::Pools {
  explicit Pools(size_t n) : halfEdges(n), edges(n), vertices(n) {}
  NodePool<HalfEdge> halfEdges;
  NodePool<Edge> edges;
  NodePool<Site> vertices;
};

namespace {
CTriangulationVoronoi* const kUnused = nullptr;
}

static void* const kDeleted = reinterpret_cast<void*>(static_cast<intptr_t>(-2));

CTriangulationVoronoi::CTriangulationVoronoi(bool thiessen) : m_thiessen(thiessen) { (void)kUnused; }

CTriangulationVoronoi::~CTriangulationVoronoi() = default;

void CTriangulationVoronoi::AddSites(const GPOINT* points, int count, DisplayObject* source)
{
  for (int i = 0; i < count; ++i) AddSite(points[i], source);
}

void CTriangulationVoronoi::AddSite(const GPOINT& p, DisplayObject* source, int value)
{
  m_pending.push_back({p.x, p.y, static_cast<int>(m_sites.size() + m_pending.size()), 0, source, value});
}

void CTriangulationVoronoi::Finalize() const
{
  if (m_pending.empty()) return;
  // Sorted by y, then x; of sites within 1e-6 of each other on both axes the
  // one added first stays (its position and its source). "number" holds the
  // order of adding until Run numbers the sites.
  std::vector<Site> all(std::move(m_sites));
  all.insert(all.end(), m_pending.begin(), m_pending.end());
  m_pending.clear();
  std::sort(all.begin(), all.end(), [](const Site& a, const Site& b) {
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    return a.number < b.number;
  });
  std::vector<Site> kept;
  kept.reserve(all.size());
  for (const Site& s : all) {
    bool dup = false;
    for (size_t k = kept.size(); k-- > 0;) {
      Site& q = kept[k];
      if (s.y - q.y >= kEps) break;
      if (std::fabs(s.x - q.x) < kEps) {
        if (s.number < q.number) q = s;
        dup = true;
        break;
      }
    }
    if (!dup) kept.push_back(s);
  }
  m_sites = std::move(kept);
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

CTriangulationVoronoi::Edge* CTriangulationVoronoi::Bisect(Site* s1, Site* s2)
{
  Edge* e = m_pools->edges.Get();
  e->reg[0] = s1;
  e->reg[1] = s2;
  ++s1->refCount;
  ++s2->refCount;
  e->ep[0] = e->ep[1] = nullptr;
  const double dx = s2->x - s1->x, dy = s2->y - s1->y;
  const double adx = std::fabs(dx), ady = std::fabs(dy);
  e->c = s1->x * dx + s1->y * dy + (dx * dx + dy * dy) * 0.5;
  if (adx > ady) {
    e->a = 1.0;
    e->b = dy / dx;
    e->c /= dx;
  } else if (dx != 0 || dy != 0) {
    e->b = 1.0;
    e->a = dx / dy;
    e->c /= dy;
  } else {
    e->a = e->b = 1.0;
    e->c = 0;
  }
  e->number = edgeCount++;
  if (!m_thiessen && collectSegments) OutputSegment({s1->x, s1->y}, {s2->x, s2->y}, s1->number, s2->number);
  return e;
}

CTriangulationVoronoi::Site* CTriangulationVoronoi::Intersect(HalfEdge* el1, HalfEdge* el2)
{
  Edge* e1 = el1->edge;
  Edge* e2 = el2->edge;
  if (e1 == nullptr || e2 == nullptr || e1 == kDeleted || e2 == kDeleted) return nullptr;
  if (e1->reg[1] == e2->reg[1]) return nullptr;
  const double d = e1->a * e2->b - e1->b * e2->a;
  if (std::fabs(d) < 1e-7) return nullptr;
  const double xint = (e1->c * e2->b - e2->c * e1->b) / d;
  const double yint = (e1->a * e2->c - e2->a * e1->c) / d;
  HalfEdge* el;
  Edge* e;
  if (e1->reg[1]->y < e2->reg[1]->y || (e1->reg[1]->y == e2->reg[1]->y && e1->reg[1]->x < e2->reg[1]->x)) {
    el = el1;
    e = e1;
  } else {
    el = el2;
    e = e2;
  }
  const bool rightOfSite = xint >= e->reg[1]->x;
  if ((rightOfSite && el->side == kLeft) || (!rightOfSite && el->side == kRight)) return nullptr;
  Site* v = m_pools->vertices.Get();
  v->x = xint;
  v->y = yint;
  v->refCount = 0;
  v->number = -1;
  return v;
}

bool CTriangulationVoronoi::RightOf(HalfEdge* he, const Site* p) const
{
  Edge* e = he->edge;
  Site* topsite = e->reg[1];
  const bool rightOfSite = p->x > topsite->x;
  if (rightOfSite && he->side == kLeft) return true;
  if (!rightOfSite && he->side == kRight) return false;
  bool above;
  if (e->a == 1.0) {
    const double dyp = p->y - topsite->y, dxp = p->x - topsite->x;
    bool fast = false;
    if ((!rightOfSite && e->b < 0.0) || (rightOfSite && e->b >= 0.0)) {
      above = dyp >= e->b * dxp;
      fast = above;
    } else {
      above = p->x + p->y * e->b > e->c;
      if (e->b < 0.0) above = !above;
      if (!above) fast = true;
    }
    if (!fast) {
      const double dxs = topsite->x - e->reg[0]->x;
      above = dxs != 0 && e->b * (dxp * dxp - dyp * dyp) < dxs * dyp * (1.0 + 2.0 * dxp / dxs + e->b * e->b);
      if (e->b < 0.0) above = !above;
    }
  } else {
    const double yl = e->c - e->a * p->x;
    const double t1 = p->y - yl, t2 = p->x - topsite->x, t3 = yl - topsite->y;
    above = t1 * t1 > t2 * t2 + t3 * t3;
  }
  return he->side == kLeft ? above : !above;
}

CTriangulationVoronoi::Site* CTriangulationVoronoi::LeftRegion(HalfEdge* he) const
{
  if (he->edge == nullptr) return m_bottomSite;
  return he->side == kLeft ? he->edge->reg[0] : he->edge->reg[1];
}

CTriangulationVoronoi::Site* CTriangulationVoronoi::RightRegion(HalfEdge* he) const
{
  if (he->edge == nullptr) return m_bottomSite;
  return he->side == kLeft ? he->edge->reg[1] : he->edge->reg[0];
}

CTriangulationVoronoi::HalfEdge* CTriangulationVoronoi::GetHash(int b)
{
  if (b < 0 || b >= m_hashSize) return nullptr;
  HalfEdge* he = m_hash[b];
  if (he == nullptr || he->edge != kDeleted) return he;
  m_hash[b] = nullptr;
  if (--he->refCount == 0) m_pools->halfEdges.Put(he);
  return nullptr;
}

CTriangulationVoronoi::HalfEdge* CTriangulationVoronoi::LeftBound(const Site* p)
{
  int bucket = static_cast<int>((p->x - xmin) / deltax * m_hashSize);
  bucket = std::clamp(bucket, 0, m_hashSize - 1);
  HalfEdge* he = GetHash(bucket);
  if (he == nullptr) {
    for (int i = 1;; ++i) {
      if ((he = GetHash(bucket - i)) != nullptr) break;
      if ((he = GetHash(bucket + i)) != nullptr) break;
    }
  }
  if (he == m_leftEnd || (he != m_rightEnd && RightOf(he, p))) {
    do {
      he = he->right;
    } while (he != m_rightEnd && RightOf(he, p));
    he = he->left;
  } else {
    do {
      he = he->left;
    } while (he != m_leftEnd && !RightOf(he, p));
  }
  if (bucket > 0 && bucket < m_hashSize - 1) {
    if (m_hash[bucket] != nullptr) --m_hash[bucket]->refCount;
    m_hash[bucket] = he;
    ++he->refCount;
  }
  return he;
}

void CTriangulationVoronoi::Insert(HalfEdge* lb, HalfEdge* he)
{
  he->left = lb;
  he->right = lb->right;
  lb->right->left = he;
  lb->right = he;
}

void CTriangulationVoronoi::Delete(HalfEdge* he)
{
  he->left->right = he->right;
  he->right->left = he->left;
  he->edge = static_cast<Edge*>(kDeleted);
}

int CTriangulationVoronoi::PQBucket(HalfEdge* he)
{
  int b = static_cast<int>((he->ystar - ymin) / deltay * m_pqSize);
  b = std::clamp(b, 0, m_pqSize - 1);
  if (b < m_pqMin) m_pqMin = b;
  return b;
}

void CTriangulationVoronoi::PQInsert(HalfEdge* he, Site* v, double offset)
{
  he->vertex = v;
  ++v->refCount;
  he->ystar = v->y + offset;
  HalfEdge* last = &m_pqHeads[PQBucket(he)];
  HalfEdge* next;
  while ((next = last->next) != nullptr &&
         (he->ystar > next->ystar || (he->ystar == next->ystar && v->x > next->vertex->x)))
    last = next;
  he->next = last->next;
  last->next = he;
  ++m_pqCount;
}

void CTriangulationVoronoi::PQDelete(HalfEdge* he)
{
  if (he->vertex == nullptr) return;
  HalfEdge* last = &m_pqHeads[PQBucket(he)];
  while (last->next != he) last = last->next;
  last->next = he->next;
  --m_pqCount;
  // A vertex no event and no edge refers to any more goes back to its pool.
  if (--he->vertex->refCount == 0 && he->vertex->number == -1) m_pools->vertices.Put(he->vertex);
  he->vertex = nullptr;
}

CTriangulationVoronoi::HalfEdge* CTriangulationVoronoi::PQExtractMin()
{
  while (m_pqHeads[m_pqMin].next == nullptr) ++m_pqMin;
  HalfEdge* cur = m_pqHeads[m_pqMin].next;
  m_pqHeads[m_pqMin].next = cur->next;
  --m_pqCount;
  return cur;
}

void CTriangulationVoronoi::EndPoint(Edge* e, int lr, Site* s)
{
  e->ep[lr] = s;
  ++s->refCount;
  if (e->ep[kRight - lr] == nullptr) return;
  if (m_thiessen) ClipEdge(e);
  --e->reg[kLeft]->refCount;
  --e->reg[kRight]->refCount;
  m_pools->edges.Put(e);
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

void CTriangulationVoronoi::ClipEdge(Edge* e)
{
  Site *s1, *s2;
  if (e->a == 1.0 && e->b >= 0.0) {
    s1 = e->ep[1];
    s2 = e->ep[0];
  } else {
    s1 = e->ep[0];
    s2 = e->ep[1];
  }
  double x1, y1, x2, y2;
  if (e->a == 1.0) {
    y1 = pymin;
    if (s1 != nullptr && s1->y > pymin) y1 = s1->y;
    if (y1 > pymax) return;
    x1 = e->c - e->b * y1;
    y2 = pymax;
    if (s2 != nullptr && s2->y < pymax) y2 = s2->y;
    if (y2 < pymin) return;
    x2 = e->c - e->b * y2;
    if ((x1 > pxmax && x2 > pxmax) || (x1 < pxmin && x2 < pxmin)) return;
    if (x1 > pxmax) {
      x1 = pxmax;
      y1 = (e->c - x1) / e->b;
    }
    if (x1 < pxmin) {
      x1 = pxmin;
      y1 = (e->c - x1) / e->b;
    }
    if (x2 > pxmax) {
      x2 = pxmax;
      y2 = (e->c - x2) / e->b;
    }
    if (x2 < pxmin) {
      x2 = pxmin;
      y2 = (e->c - x2) / e->b;
    }
  } else {
    x1 = pxmin;
    if (s1 != nullptr && s1->x > pxmin) x1 = s1->x;
    if (x1 > pxmax) return;
    y1 = e->c - e->a * x1;
    x2 = pxmax;
    if (s2 != nullptr && s2->x < pxmax) x2 = s2->x;
    if (x2 < pxmin) return;
    y2 = e->c - e->a * x2;
    if ((y1 > pymax && y2 > pymax) || (y1 < pymin && y2 < pymin)) return;
    if (y1 > pymax) {
      y1 = pymax;
      x1 = (e->c - y1) / e->a;
    }
    if (y1 < pymin) {
      y1 = pymin;
      x1 = (e->c - y1) / e->a;
    }
    if (y2 > pymax) {
      y2 = pymax;
      x2 = (e->c - y2) / e->a;
    }
    if (y2 < pymin) {
      y2 = pymin;
      x2 = (e->c - y2) / e->a;
    }
  }
  OutputSegment({x1, y1}, {x2, y2}, e->reg[0]->number, e->reg[1]->number);
}

bool CTriangulationVoronoi::Run(const std::function<bool(int, int)>& progress)
{
  m_segments.clear();
  m_triangles.clear();
  m_cells.clear();
  Finalize();
  const int n = static_cast<int>(m_sites.size());
  siteCount = n;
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
  xmin = xmax = m_sites[0].x;
  for (const Site& s : m_sites) {
    xmin = std::min(xmin, s.x);
    xmax = std::max(xmax, s.x);
  }
  ymin = m_sites.front().y;
  ymax = m_sites.back().y;
  if (m_thiessen && m_haveBoundary) {
    xmin = std::min(xmin, m_boundary.left - 1);
    xmax = std::max(xmax, m_boundary.right + 1);
    ymin = std::min(ymin, m_boundary.top - 1);
    ymax = std::max(ymax, m_boundary.bottom + 1);
  }
  sqrtSites = static_cast<int>(std::sqrt(static_cast<double>(n + 4)));
  deltax = xmax - xmin;
  deltay = ymax - ymin;
  vertexCount = edgeCount = 0;
  {
    const double dx = xmax - xmin, dy = ymax - ymin;
    double mx = (dx * 1.1 - dx) / 2, my = (dy * 1.1 - dy) / 2;
    // Sites on one line give the box no height (or width): the other
    // axis's margin keeps the cells open to an area.
    if (!(my > 0)) my = mx;
    if (!(mx > 0)) mx = my;
    pxmin = xmin - mx;
    pxmax = xmax + mx;
    pymin = ymin - my;
    pymax = ymax + my;
  }
  // One-axis site sets: the buckets still need a positive extent.
  if (!(deltax > 0)) deltax = 1;
  if (!(deltay > 0)) deltay = 1;
  m_pools = std::make_unique<Pools>(4 * static_cast<size_t>(n));
  m_pqSize = 4 * sqrtSites;
  m_pqCount = 0;
  m_pqMin = 0;
  m_pqHeads.assign(m_pqSize, HalfEdge{});
  // Several buckets per arc of the beach line keep the walk from a bucket
  // to the arc short.
  m_hashSize = 8 * sqrtSites;
  m_hash.assign(m_hashSize, nullptr);
  m_leftEnd = m_pools->halfEdges.Get();
  m_rightEnd = m_pools->halfEdges.Get();
  m_leftEnd->left = nullptr;
  m_leftEnd->right = m_rightEnd;
  m_rightEnd->left = m_leftEnd;
  m_rightEnd->right = nullptr;
  m_hash[0] = m_leftEnd;
  m_hash[m_hashSize - 1] = m_rightEnd;

  nextSite = 0;
  m_bottomSite = &m_sites[nextSite++];
  Site* newSite = nextSite < n ? &m_sites[nextSite++] : nullptr;
  auto newHalfEdge = [&](Edge* e, int side) {
    HalfEdge* he = m_pools->halfEdges.Get();
    he->edge = e;
    he->side = static_cast<unsigned char>(side);
    he->next = nullptr;
    he->vertex = nullptr;
    he->refCount = 0;
    return he;
  };
  auto dist = [](const Site* a, const Site* b) { return std::hypot(a->x - b->x, a->y - b->y); };
  int processed = 1;
  while (true) {
    double minY = 0, minX = 0;
    if (m_pqCount != 0) {
      while (m_pqHeads[m_pqMin].next == nullptr) ++m_pqMin;
      minY = m_pqHeads[m_pqMin].next->ystar;
      minX = m_pqHeads[m_pqMin].next->vertex->x;
    }
    if (newSite != nullptr && (m_pqCount == 0 || newSite->y < minY || (newSite->y == minY && newSite->x < minX))) {
      HalfEdge* lbnd = LeftBound(newSite);
      HalfEdge* rbnd = lbnd->right;
      Site* bot = RightRegion(lbnd);
      Edge* e = Bisect(bot, newSite);
      HalfEdge* bisector = newHalfEdge(e, kLeft);
      Insert(lbnd, bisector);
      if (Site* p = Intersect(lbnd, bisector)) {
        PQDelete(lbnd);
        PQInsert(lbnd, p, dist(p, newSite));
      }
      lbnd = bisector;
      bisector = newHalfEdge(e, kRight);
      Insert(lbnd, bisector);
      if (Site* p = Intersect(bisector, rbnd)) PQInsert(bisector, p, dist(p, newSite));
      newSite = nextSite < n ? &m_sites[nextSite++] : nullptr;
      ++processed;
      if (progress && !progress(processed, n)) return false;
    } else if (m_pqCount != 0) {
      HalfEdge* lbnd = PQExtractMin();
      HalfEdge* llbnd = lbnd->left;
      HalfEdge* rbnd = lbnd->right;
      HalfEdge* rrbnd = rbnd->right;
      Site* bot = LeftRegion(lbnd);
      Site* top = RightRegion(rbnd);
      if (!m_thiessen) {
        Site* third = RightRegion(lbnd);
        TriangleRecord t{{{bot->x, bot->y}, {top->x, top->y}, {third->x, third->y}},
                         {bot->value, top->value, third->value},
                         {bot->source, top->source, third->source}};
        if (collectTriangles && triangleSink != nullptr)
          triangleSink->push_back(t);
        else
          m_triangles.push_back(t);
      }
      Site* v = lbnd->vertex;
      v->number = vertexCount++;
      EndPoint(lbnd->edge, lbnd->side, v);
      EndPoint(rbnd->edge, rbnd->side, v);
      Delete(lbnd);
      PQDelete(rbnd);
      Delete(rbnd);
      int pm = kLeft;
      if (bot->y > top->y) {
        std::swap(bot, top);
        pm = kRight;
      }
      Edge* e = Bisect(bot, top);
      HalfEdge* bisector = newHalfEdge(e, pm);
      Insert(llbnd, bisector);
      EndPoint(e, kRight - pm, v);
      if (Site* p = Intersect(llbnd, bisector)) {
        PQDelete(llbnd);
        PQInsert(llbnd, p, dist(p, bot));
      }
      if (Site* p = Intersect(bisector, rrbnd)) PQInsert(bisector, p, dist(p, bot));
    } else {
      break;
    }
  }
  if (m_thiessen)
    for (HalfEdge* he = m_leftEnd->right; he != m_rightEnd; he = he->right) ClipEdge(he->edge);
  m_pools.reset();
  return true;
}

bool CTriangulationVoronoi::AssembleCellRing(const ThiessenCell& cell, std::vector<GPOINT>& ring) const
{
  ring.clear();
  struct Seg {
    GPOINT a, b;
  };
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

}  // namespace

bool CreateTriangulation(bool thiessen, bool limitToBoundary, int outputKind, PlotLayer* targetLayer,
                         const LINEBUNDLE* line, const FILLBUNDLE* fill, const MARKERBUNDLE* marker,
                         const SetOpIdOptions& ids, bool keepOriginals)
{
  CPlotDoc* doc = nullptr;
  CDisplayList* list = CreationSourceList(targetLayer, &doc);
  if (list == nullptr) return false;
  const bool withBoundary = thiessen && limitToBoundary;
  DisplayObject* boundaryObject = nullptr;
  std::vector<GPOINT> boundary;
  if (withBoundary) {
    if (list->GetSelectedCountOfKind(DOK_AREA) != 1) {
      ReportError(5250);
      return false;
    }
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
  {
    CAnalysisGauge gauge("Preparing points...", true);
    const long objects = list->GetCount();
    long taken = 0;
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
  if (engine.SiteCount() < 2) {
    ReportError(thiessen ? 5250 : 5253);
    return false;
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
    for (const auto& s : engine.Segments())
      for (const GPOINT& p : {s.a, s.b}) {
        if (withBoundary && clipPolygon.PointInside(p) < 0) continue;
        bool seen = false;
        for (const GPOINT& q : points) seen = seen || (std::fabs(q.x - p.x) < 1e-6 && std::fabs(q.y - p.y) < 1e-6);
        if (!seen) points.push_back(p);
      }
    for (const GPOINT& p : points) finish(CreatePointObject(target, p, marker, 0, 3, 0, -1), {}, nullptr);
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
