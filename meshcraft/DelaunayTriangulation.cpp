/*
 * Builds a Delaunay mesh and hull from planar points, then rewrites both as data positions for a
 * client. PrepareTriPoints must run first, because the recursive merge relies on records sorted by
 * x and then y. CDelaunayMesh::Build hands the coordinates to a quad-edge builder, which halves
 * the index range, joins the halves and reads triangles off the finished edge graph. The builder
 * works in record positions throughout, so ExportTriangulation needs the same sorted records to
 * translate them.
 */
#include "meshcraft/DelaunayTriangulation.h"

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <new>
#include <set>

#include "meshcraft/Data.h"
#include "meshcraft/DoubleDouble.h"
#include "meshcraft/GrdError.h"

namespace grd {

namespace delaunay_detail {

// Collinear points and repeated indices give false in either direction. The indices are sorted and
// sign follows the swaps, so one triple is evaluated with the same rounding whatever order the
// caller uses. For (0,0), (1,0), (0,1) the determinant is 1 and the answer true; exchanging two
// corners makes it false.
bool CounterClockwise(const double* x, const double* y, int i, int j, int k) {
  if (i == j || j == k || i == k) return false;
  int p = j, q = k, r = i;
  int sign = 1;
  if (p > q) std::swap(p, q), sign = -sign;
  if (q > r) {
    std::swap(q, r), sign = -sign;
    if (p > q) std::swap(p, q), sign = -sign;
  }
  double det = x[p] * (y[q] - y[r]) + x[q] * (y[r] - y[p]) + x[r] * (y[p] - y[q]);
  // So close to zero the sign may come from rounding, so the determinant is recomputed with more
  // digits. Double-double arithmetic relies on round-to-nearest, hence the mode is set first.
  if (std::fabs(det) < DBL_EPSILON) {
    std::fesetround(FE_TONEAREST);
    typedef CDoubleDouble DD;
    const DD xp(x[p]), xq(x[q]), xr(x[r]), yp(y[p]), yq(y[q]), yr(y[r]);
    const DD d = xp * (yq - yr) + xq * (yr - yp) + xr * (yp - yq);
    det = d.ToDouble();
  }
  return sign * det > 0;
}

// Tests whether d lies strictly inside the circle through the counter-clockwise triangle a, b, c.
// With a=(1,0), b=(0,1), c=(-1,0), d=(0,0) the determinant is 2, so d is inside. A zero
// determinant gives false, which stops the candidate loops of DivideAndConquer on ties.
bool InCircle(const double* x, const double* y, int a, int b, int c, int d) {
  if (d == a || d == b || d == c) return false;
  int s[4] = {c, a, b, d};
  int sign = 1;
  auto order = [&](int u, int v) {
    // Exchanging two rows negates the determinant, so sign flips with the swap.
    if (s[u] > s[v]) std::swap(s[u], s[v]), sign = -sign;
  };
  order(0, 1);
  order(2, 3);
  if (s[1] > s[2]) {
    std::swap(s[1], s[2]), sign = -sign;
    order(0, 1);
    order(2, 3);
  }
  // Moving the origin to the centroid leaves the exact determinant unchanged but keeps the squared
  // lengths small, so less precision is lost to cancellation.
  const double cx = 0.25 * (((x[s[0]] + x[s[1]]) + x[s[2]]) + x[s[3]]);
  const double cy = 0.25 * (((y[s[0]] + y[s[1]]) + y[s[2]]) + y[s[3]]);
  double px[4], py[4], pw[4];
  for (int t = 0; t < 4; ++t) {
    px[t] = x[s[t]] - cx;
    py[t] = y[s[t]] - cy;
    pw[t] = px[t] * px[t] + py[t] * py[t];
  }
  // Rows (x, y, w, 1): subtracting the last row from the others leaves the
  // 3 x 3 determinant of the differences.
  double m[3][3];
  for (int t = 0; t < 3; ++t) {
    m[t][0] = px[t] - px[3];
    m[t][1] = py[t] - py[3];
    m[t][2] = pw[t] - pw[3];
  }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  return sign * det > 0;
}

}  // namespace delaunay_detail

namespace {

using delaunay_detail::CounterClockwise;
using delaunay_detail::InCircle;

// Quad edge 5 owns references 20 to 23: 20 is the edge, 22 its reverse, 21 and 23 the dual edges
// across it. Being indices, references survive growth of the pool.
typedef std::uint32_t EdgeRef;  // quad edge index * 4 + rotation

struct QuadEdge {
  std::int32_t origin;
  std::int32_t destination;
  EdgeRef next[4];
  unsigned char marks;
  std::int32_t previous;  // chain of the construction's quad edges
  std::int32_t following;
};

// One construction: the quad edges live in a pool that the builder owns, so
// every edge is released on every way out, exceptions included.
class CQuadEdgeBuilder {
 public:
  CQuadEdgeBuilder(const double* x, const double* y, int n, CGrdProgress& progress, bool report)
      : m_x(x), m_y(y), m_n(n), m_progress(progress), m_report(report) {
    m_pool.reserve(static_cast<size_t>(n) * 3 + 8);
  }

  // False when cancelled.
  bool Triangulate(std::vector<TriIndices>& triangles, std::vector<int>& hull);

 private:
  // Just the low two bits turn and the quad index is kept, so Rot of 23 is 20, not 24.
  static EdgeRef Rot(EdgeRef e) { return (e & ~3u) | ((e + 1) & 3u); }
  static EdgeRef Sym(EdgeRef e) { return (e & ~3u) | ((e + 2) & 3u); }
  static EdgeRef InvRot(EdgeRef e) { return (e & ~3u) | ((e + 3) & 3u); }
  QuadEdge& Q(EdgeRef e) { return m_pool[e >> 2]; }
  EdgeRef& NextOf(EdgeRef e) { return m_pool[e >> 2].next[e & 3u]; }
  EdgeRef Onext(EdgeRef e) { return NextOf(e); }
  EdgeRef Oprev(EdgeRef e) { return Rot(Onext(Rot(e))); }
  EdgeRef Lnext(EdgeRef e) { return Rot(Onext(InvRot(e))); }
  EdgeRef Rprev(EdgeRef e) { return Onext(Sym(e)); }
  // Vertices belong to rotations 0 and 2; a dual edge yields -1, which must not be used as a
  // coordinate index.
  int Org(EdgeRef e) {
    const unsigned r = e & 3u;
    return r == 0 ? Q(e).origin : (r == 2 ? Q(e).destination : -1);
  }
  int Dest(EdgeRef e) { return Org(Sym(e)); }
  bool Ccw(int i, int j, int k) const { return CounterClockwise(m_x, m_y, i, j, k); }
  bool RightOf(int p, EdgeRef e) { return Ccw(p, Dest(e), Org(e)); }
  bool LeftOf(int p, EdgeRef e) { return Ccw(p, Org(e), Dest(e)); }
  bool InC(int a, int b, int c, int d) const { return InCircle(m_x, m_y, a, b, c, d); }

  EdgeRef MakeEdge(int org, int dest);
  void Splice(EdgeRef a, EdgeRef b);
  EdgeRef Connect(EdgeRef a, EdgeRef b);
  void DeleteEdge(EdgeRef e);
  bool DivideAndConquer(int lo, int hi, EdgeRef& left, EdgeRef& right);
  bool Tick(int done, int total) { return m_report ? m_progress.SetProgress(done, total) : m_progress.Continue(); }

  const double* m_x;
  const double* m_y;
  int m_n;
  CGrdProgress& m_progress;
  bool m_report;
  std::vector<QuadEdge> m_pool;
  std::vector<std::int32_t> m_free;
  std::int32_t m_head = -1;
};

EdgeRef CQuadEdgeBuilder::MakeEdge(int org, int dest) {
  std::int32_t q;
  if (!m_free.empty()) {
    q = m_free.back();
    m_free.pop_back();
  } else {
    // A reference is the quad index shifted left by two bits, so this bound keeps it within 32
    // bits.
    if (m_pool.size() >= 0x3FFFFFFFu) throw std::bad_alloc();
    q = static_cast<std::int32_t>(m_pool.size());
    m_pool.emplace_back();
  }
  QuadEdge& e = m_pool[static_cast<size_t>(q)];
  const EdgeRef base = static_cast<EdgeRef>(q) << 2;
  e.origin = org;
  e.destination = dest;
  // An unconnected edge is alone around both its ends, so rotations 0 and 2 point to themselves.
  // The same face lies on both sides, so the dual rotations 1 and 3 point to each other.
  e.next[0] = base;
  e.next[1] = base + 3;
  e.next[2] = base + 2;
  e.next[3] = base + 1;
  e.marks = 0;
  e.previous = -1;
  e.following = m_head;
  if (m_head >= 0) m_pool[static_cast<size_t>(m_head)].previous = q;
  m_head = q;
  return base;
}

// Joins the rings around the origins of a and b if they are separate and splits them if they are
// one; a second identical call undoes the first. alpha and beta must be read before the swaps
// change the links they come from.
void CQuadEdgeBuilder::Splice(EdgeRef a, EdgeRef b) {
  const EdgeRef alpha = Rot(Onext(a));
  const EdgeRef beta = Rot(Onext(b));
  std::swap(NextOf(a), NextOf(b));
  std::swap(NextOf(alpha), NextOf(beta));
}

EdgeRef CQuadEdgeBuilder::Connect(EdgeRef a, EdgeRef b) {
  const EdgeRef e = MakeEdge(Dest(a), Org(b));
  Splice(e, Lnext(a));
  Splice(Sym(e), b);
  return e;
}

void CQuadEdgeBuilder::DeleteEdge(EdgeRef e) {
  // Oprev returning to the same quad edge means no other edge meets the origin; Lnext doing so
  // means the same at the destination.
  if ((Oprev(e) >> 2) == (e >> 2) || (Lnext(e) >> 2) == (e >> 2)) throw DelaunayTriangulationError();
  Splice(e, Oprev(e));
  Splice(Sym(e), Oprev(Sym(e)));
  const std::int32_t q = static_cast<std::int32_t>(e >> 2);
  QuadEdge& qe = m_pool[static_cast<size_t>(q)];
  if (qe.previous >= 0) m_pool[static_cast<size_t>(qe.previous)].following = qe.following;
  else m_head = qe.following;
  if (qe.following >= 0) m_pool[static_cast<size_t>(qe.following)].previous = qe.previous;
  m_free.push_back(q);
}

// Triangulates sorted positions lo to hi. leftEdge receives the counter-clockwise hull edge
// leaving the leftmost point, rightEdge the clockwise one leaving the rightmost; the merge one
// level up starts from these. On cancellation they are not set.
bool CQuadEdgeBuilder::DivideAndConquer(int lo, int hi, EdgeRef& leftEdge, EdgeRef& rightEdge) {
  if (!m_x || !m_y || hi - lo < 1) GRD_THROW(-1);
  if (hi - lo == 1) {
    const EdgeRef e = MakeEdge(lo, lo + 1);
    leftEdge = e;
    rightEdge = Sym(e);
    return true;
  }
  if (hi - lo == 2) {
    const int s1 = lo, s2 = lo + 1, s3 = lo + 2;
    const EdgeRef a = MakeEdge(s1, s2);
    const EdgeRef b = MakeEdge(s2, s3);
    Splice(Sym(a), b);
    // A counter-clockwise triple keeps a and b as its lower hull edges. In a clockwise one the
    // closing edge is the lower hull, so it supplies both results. Collinear points stay an open
    // chain.
    if (Ccw(s1, s2, s3)) {
      Connect(b, a);
      leftEdge = a;
      rightEdge = Sym(b);
    } else if (Ccw(s1, s3, s2)) {
      const EdgeRef c = Connect(b, a);
      leftEdge = Sym(c);
      rightEdge = c;
    } else {
      leftEdge = a;
      rightEdge = Sym(b);
    }
    return true;
  }
  // At least four points remain here, so both halves get two or more: 0 to 4 splits into 0 to 2
  // and 3 to 4.
  const int mid = (lo + hi) / 2;
  EdgeRef ldo, ldi, rdi, rdo;
  if (!DivideAndConquer(lo, mid, ldo, ldi)) return false;
  if (!DivideAndConquer(mid + 1, hi, rdi, rdo)) return false;

  // Slides the inner hull edges until neither start point lies on the outer side of the other
  // edge, which gives the lower common tangent.
  for (;;) {
    if (LeftOf(Org(rdi), ldi)) ldi = Lnext(ldi);
    else if (RightOf(Org(ldi), rdi)) rdi = Rprev(rdi);
    else break;
  }
  // The base edge runs from right to left, so points above it are on its right, as the RightOf
  // tests below expect.
  EdgeRef basel = Connect(Sym(rdi), ldi);
  // If a tangent end is also the outermost point, its old hull edge is no longer on the hull
  // there, so the base edge replaces it.
  if (Org(ldi) == Org(ldo)) ldo = Sym(basel);
  if (Org(rdi) == Org(rdo)) rdo = basel;

  for (;;) {
    EdgeRef lcand = Onext(Sym(basel));
    const bool lvalid = RightOf(Dest(lcand), basel);
    if (lvalid) {
      // An edge is dropped while its successor's end lies inside the circle through the base and
      // the candidate. The successor is fetched first, because deletion relinks the ring.
      while (InC(Dest(basel), Org(basel), Dest(lcand), Dest(Onext(lcand)))) {
        const EdgeRef t = Onext(lcand);
        DeleteEdge(lcand);
        lcand = t;
      }
    }
    EdgeRef rcand = Oprev(basel);
    const bool rvalid = RightOf(Dest(rcand), basel);
    if (rvalid) {
      while (InC(Dest(basel), Org(basel), Dest(rcand), Dest(Oprev(rcand)))) {
        const EdgeRef t = Oprev(rcand);
        DeleteEdge(rcand);
        rcand = t;
      }
    }
    const bool lv = RightOf(Dest(lcand), basel), rv = RightOf(Dest(rcand), basel);
    if (!lv && !rv) break;
    // If both candidates are usable, the right one wins when its end lies inside the circle
    // through the base and the left one's end. The new cross edge becomes the next base.
    if (!lv || (rv && InC(Dest(lcand), Org(lcand), Org(rcand), Dest(rcand))))
      basel = Connect(rcand, Sym(basel));
    else
      basel = Connect(Sym(basel), Sym(lcand));
  }
  if (!Tick(hi, m_n)) return false;
  leftEdge = ldo;
  rightEdge = rdo;
  return true;
}

bool CQuadEdgeBuilder::Triangulate(std::vector<TriIndices>& triangles, std::vector<int>& hull) {
  if (!m_x || !m_y || m_n <= 2) GRD_THROW(-1);
  // A triangulation of n points with h on the hull has 2n - 2 - h triangles, so this is a ceiling:
  // 5 points with 3 on the hull give 5, below the 8 reserved.
  const size_t capacity = 2 * static_cast<size_t>(m_n) - 2;
  if (m_report) {
    m_progress.SetText("Computing Delaunay triangulation: computing the tesselation...");
    m_progress.Restart();
  }
  std::vector<TriIndices> found;
  found.reserve(capacity);
  EdgeRef leftEdge, rightEdge;
  if (!DivideAndConquer(0, m_n - 1, leftEdge, rightEdge)) return false;
  if (m_report) {
    m_progress.SetText("Computing Delaunay triangulation: constructing the triangles...");
    m_progress.Restart();
  }
  // Walks the outer face and marks its edges so the triangle scan skips them. Collinear points 0,
  // 1, 2 have both sides of their edges on this face: hull becomes 2, 1, 0, 1, no triangle
  // follows, and Build clears it.
  for (EdgeRef e = rightEdge; !(Q(e).marks & (1u << (e & 3u))); e = Lnext(e)) {
    hull.push_back(Org(e));
    Q(e).marks |= static_cast<unsigned char>(1u << (e & 3u));
  }
  const int total = static_cast<int>(capacity);
  // Deleted edges have left this chain. An unmarked side opens a triangle not yet taken, and
  // marking its three sides keeps it from being taken twice.
  for (std::int32_t q = m_head; q >= 0; q = m_pool[static_cast<size_t>(q)].following) {
    for (unsigned r = 0; r <= 2; r += 2) {
      const EdgeRef e = (static_cast<EdgeRef>(q) << 2) | r;
      if (Q(e).marks & (1u << r)) continue;
      const EdgeRef e1 = Lnext(e), e2 = Lnext(e1);
      if (found.size() < capacity) found.push_back(TriIndices{{Org(e), Org(e1), Org(e2)}});
      Q(e).marks |= static_cast<unsigned char>(1u << r);
      Q(e1).marks |= static_cast<unsigned char>(1u << (e1 & 3u));
      Q(e2).marks |= static_cast<unsigned char>(1u << (e2 & 3u));
    }
    if (!Tick(static_cast<int>(found.size()), total)) return false;
  }
  triangles.insert(triangles.end(), found.begin(), found.end());
  return true;
}

}  // namespace

bool CDelaunayMesh::Build(const std::vector<TriPoint>& records, CGrdProgress& progress, bool reportProgress) {
  triangles.clear();
  hull.clear();
  const int n = static_cast<int>(records.size());
  std::vector<double> x(records.size()), y(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    x[i] = records[i].x;
    y[i] = records[i].y;
  }
  // Leaves no partial mesh behind, since Triangulate may have filled hull before it was cancelled.
  auto failed = [this](Outcome outcome) {
    triangles.clear();
    hull.clear();
    m_Outcome = outcome;
    return false;
  };
  try {
    CQuadEdgeBuilder builder(x.data(), y.data(), n, progress, reportProgress);
    if (!builder.Triangulate(triangles, hull)) return failed(CANCELLED);
  } catch (const DelaunayTriangulationError&) {
    failed(FAILED);
    return GRD_REPORT(25029);
  } catch (const std::bad_alloc&) {
    failed(FAILED);
    return GRD_REPORT(0, "Insufficient memory");
  } catch (...) {
    failed(FAILED);
    GRD_REPORT(25030);
    throw;
  }
  if (triangles.empty()) return failed(NO_TRIANGLE);
  m_Outcome = BUILT;
  return true;
}

double PrepareTriPoints(std::vector<TriPoint>& records) {
  double xmin = std::numeric_limits<double>::infinity(), ymin = xmin;
  double xmax = -xmin, ymax = -xmin;
  for (const TriPoint& p : records) {
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  // One divisor for both axes keeps circles round, as the in-circle test needs. With x from 100 to
  // 300 and y from 50 to 150, s is 200 and y = 150 becomes 0.5.
  const double s = std::max(xmax - xmin, ymax - ymin);
  // All points on one spot: nothing to scale (the build finds no triangle).
  const double scale = s > 0 ? s : 1.0;
  for (TriPoint& p : records) {
    p.x = static_cast<double>(static_cast<float>((p.x - xmin) / scale));
    p.y = static_cast<double>(static_cast<float>((p.y - ymin) / scale));
  }
  // Sorting follows the rounding, because two x values may have become equal and y must then
  // decide. index travels with its record, keeping the link to the data.
  std::sort(records.begin(), records.end(),
            [](const TriPoint& a, const TriPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  return s;
}

void ExportTriangulation(const CDelaunayMesh& mesh, const CData& data, const std::vector<TriPoint>& records,
                         CTriangulation& out) {
  out.points.clear();
  out.edges.clear();
  out.triangles.clear();
  out.hull.clear();
  const std::vector<CDatum>& active = data.Active();
  out.points.reserve(active.size());
  for (const CDatum& d : active) out.points.emplace_back(d.X(), d.Y());
  std::set<std::pair<int, int>> edges;
  out.triangles.reserve(mesh.triangles.size());
  for (const TriIndices& t : mesh.triangles) {
    int e = records[static_cast<size_t>(t.v[0])].index;
    int f = records[static_cast<size_t>(t.v[1])].index;
    const int g = records[static_cast<size_t>(t.v[2])].index;
    // The turn is tested on map coordinates, not on the rounded ones of the build; exchanging two
    // corners reverses it.
    if (SignedArea(out.points[static_cast<size_t>(e)], out.points[static_cast<size_t>(f)],
                   out.points[static_cast<size_t>(g)]) > 0)
      std::swap(e, f);
    // Neighbouring triangles with the same turn run along a shared side in opposite directions, so
    // an inner side is listed as both (a, b) and (b, a), a hull side once.
    edges.emplace(e, f);
    edges.emplace(f, g);
    edges.emplace(g, e);
    out.triangles.push_back(TriIndices{{e, f, g}});
  }
  out.edges.assign(edges.begin(), edges.end());
  out.hull.reserve(mesh.hull.size());
  // Reading backwards makes the clockwise hull counter-clockwise; the rightmost point, first in
  // the mesh, comes last here.
  for (auto it = mesh.hull.rbegin(); it != mesh.hull.rend(); ++it)
    out.hull.push_back(records[static_cast<size_t>(*it)].index);
}

}  // namespace grd
