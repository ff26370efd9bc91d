/*
 * Segments are merged into a shared set of integer vertices and an ordered set of edges, and edges
 * that touch are split until a whole sweep changes nothing. BuildSegmentNetwork scales the input
 * onto the grid, loads a Network, repeats Sweep and converts the result back to coordinates. Each
 * edge holds pointers into the vertex set, so a vertex must be inserted before the edges that use
 * it and must stay there. The intersection tests use exact integers; floating point enters only at
 * the scaling and at the position of a new crossing.
 */
#include "meshcraft/SegmentNetwork.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <set>

#include "meshcraft/GrdUtil.h"

namespace grd {
namespace {

// Centres the grid: scaled coordinates 0 to 2147483647 become keys -1073741824 to 1073741823,
// which fit 32 bits.
constexpr std::int64_t kOffset = 1 << 30;

struct Key {
  std::int32_t x;
  std::int32_t y;
  bool operator<(const Key& o) const { return x < o.x || (x == o.x && y < o.y); }
};

// Insert puts the smaller key at start. As equal keys share one set element, comparing two of
// these pointers is the same as comparing positions.
struct Edge {
  const Key* start;
  const Key* end;
};

// Orders by the keys pointed to, not by address, so the order is repeatable and follows increasing
// start points, on which the early exit of Sweep depends.
struct EdgeLess {
  bool operator()(const Edge& a, const Edge& b) const {
    if (*a.start < *b.start) return true;
    if (*b.start < *a.start) return false;
    return *a.end < *b.end;
  }
};

typedef std::set<Key> VertexSet;
typedef std::set<Edge, EdgeLess> EdgeSet;
typedef EdgeSet::iterator EdgeIt;

// Key differences can reach 2147483647 and are then multiplied, so the products need far more than
// 32 bits.
typedef __int128 Wide;

Wide Cross(Wide ax, Wide ay, Wide bx, Wide by) { return ax * by - ay * bx; }

class Network {
 public:
  VertexSet vertices;
  EdgeSet edges;
  bool changed = false;

  // Returns the existing element when the key is already there. Elements of a std::set do not move
  // on later insertions, so the pointer stays valid.
  const Key* Vertex(const Key& k) { return &*vertices.insert(k).first; }

  // The direction of the arguments does not matter, and an edge already present is returned
  // instead of being doubled.
  EdgeIt Insert(const Key* a, const Key* b) {
    Edge e = *b < *a ? Edge{b, a} : Edge{a, b};
    return edges.insert(e).first;
  }

  // One sweep over the edge set in order; returns whether anything changed.
  void Sweep();
};

// The vertex key of a coordinate: F (x - xMin) + 0.5 truncated (0.5 taken
// off instead below zero).
double Snap(double v) { return v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

void Network::Sweep() {
  EdgeLess less;
  for (EdgeIt m = edges.begin(); m != edges.end(); ++m) {
    for (EdgeIt t = std::next(m); t != edges.end(); ++t) {
      const Key *P1 = m->start, *P2 = m->end, *Q1 = t->start, *Q2 = t->end;
      // Edges after t start no earlier than Q1, so once Q1 lies beyond P2 none of them can reach
      // m.
      if (*P2 < *Q1) break;
      Wide d1x = Wide(P2->x) - P1->x, d1y = Wide(P2->y) - P1->y;
      Wide d2x = Wide(Q2->x) - Q1->x, d2y = Wide(Q2->y) - Q1->y;
      Wide wx = Wide(P1->x) - Q1->x, wy = Wide(P1->y) - Q1->y;
      // With P1 + s d1 = Q1 + u d2, s is n1 / den and u is n2 / den. Comparing the numerators with
      // 0 and den tests both for the range 0 to 1 without a division.
      Wide den = Cross(d1x, d1y, d2x, d2y);
      Wide n1 = Cross(d2x, d2y, wx, wy);
      Wide n2 = Cross(d1x, d1y, wx, wy);
      bool examine = den > 0   ? (0 <= n1 && n1 <= den && 0 <= n2 && n2 <= den)
                     : den < 0 ? (den <= n1 && n1 <= 0 && den <= n2 && n2 <= 0)
                               : (n1 == 0 && n2 == 0);
      if (!examine) continue;
      if (den == 0) {
        // Collinear edges are cut at their inner end points so the shared stretch remains once. On
        // one line, 0-6 and 4-9 become 0-4, 4-6 and 6-9.
        if (*P1 < *Q1 && *Q1 < *P2 && P2 == Q2) {
          edges.erase(m);
          m = Insert(P1, Q1);
        } else if (*P1 < *Q1 && *Q1 < *P2 && *P2 < *Q2) {
          edges.erase(m);
          edges.erase(t);
          m = Insert(P1, Q1);
          t = Insert(Q1, P2);
          Insert(P2, Q2);
        } else if (P1 == Q1 && *P2 < *Q2) {
          edges.erase(t);
          t = Insert(P2, Q2);
        } else if (*P1 < *Q1 && *Q2 < *P2) {
          edges.erase(m);
          m = Insert(P1, Q1);
          Insert(Q2, P2);
        } else {
          continue;
        }
      } else {
        // Meeting at a shared end point needs no split. P1 == Q2 cannot occur, because Q2 is
        // greater than Q1 and Q1 is not less than P1.
        if (Q1 == P1 || Q1 == P2 || Q2 == P2) continue;
        // P2 lies on t, so only t is split, at an existing vertex. The next two cases likewise
        // split only m, at Q1 or at Q2.
        if (n1 == den) {
          edges.erase(t);
          t = Insert(Q1, P2);
          Insert(P2, Q2);
        } else if (n2 == 0) {
          edges.erase(m);
          m = Insert(P1, Q1);
          EdgeIt rest = Insert(Q1, P2);
          if (*P2 < *Q2) t = rest;
        } else if (n2 == den) {
          edges.erase(m);
          m = Insert(P1, Q2);
          Insert(Q2, P2);
        } else {
          double s = static_cast<double>(n1) / static_cast<double>(den);
          double u = static_cast<double>(n2) / static_cast<double>(den);
          // The crossing is computed along both edges and averaged, then rounded to the grid.
          double hx = 0.5 * ((1 - s) * P1->x + s * P2->x + (1 - u) * Q1->x + u * Q2->x);
          double hy = 0.5 * ((1 - s) * P1->y + s * P2->y + (1 - u) * Q1->y + u * Q2->y);
          const Key* H = Vertex(Key{static_cast<std::int32_t>(RoundHalfAway(hx)), static_cast<std::int32_t>(RoundHalfAway(hy))});
          edges.erase(m);
          edges.erase(t);
          // Rounding can put H on an end point; the piece between the two would have no length and
          // is left out.
          EdgeIt hp2 = H != P2 ? Insert(H, P2) : edges.end();
          EdgeIt p1h = P1 != H ? Insert(P1, H) : edges.end();
          EdgeIt hq2 = H != Q2 ? Insert(H, Q2) : edges.end();
          EdgeIt q1h = Q1 != H ? Insert(Q1, H) : edges.end();
          m = p1h != edges.end() ? p1h : hp2;
          t = q1h != edges.end() ? q1h : hq2;
          if (m == edges.end()) m = edges.begin();
          if (t == edges.end()) t = m;
        }
      }
      changed = true;
      // Go on after t, but never behind m.
      if (!less(*m, *t)) t = m;
    }
  }
}

}  // namespace

int BuildSegmentNetwork(std::vector<RSegment>& segments, std::vector<RPoint>& vertices, double& step) {
  if (segments.empty()) return 0;
  double xMin = DBL_MAX, yMin = DBL_MAX, xMax = -DBL_MAX, yMax = -DBL_MAX;
  for (const RSegment& s : segments) {
    for (const RPoint& p : {s.start, s.end}) {
      if (p.x < xMin) xMin = p.x;
      if (p.x > xMax) xMax = p.x;
      if (p.y < yMin) yMin = p.y;
      if (p.y > yMax) yMax = p.y;
    }
  }
  // No extent means no scale. Here, as for an empty input, vertices and step keep the values they
  // had.
  if (xMax - xMin <= DBL_MIN && yMax - yMin <= DBL_MIN) {
    segments.clear();
    return 0;
  }
  // One factor serves both axes, so the shape is kept. An extent of 1000 gives a step of about
  // 4.66e-7.
  const double F = 2147483647.0 / std::fmax(xMax - xMin, yMax - yMin);
  auto key = [&](const RPoint& p) {
    return Key{static_cast<std::int32_t>(static_cast<std::int64_t>(Snap(F * (p.x - xMin))) - kOffset),
               static_cast<std::int32_t>(static_cast<std::int64_t>(Snap(F * (p.y - yMin))) - kOffset)};
  };

  Network net;
  for (const RSegment& s : segments) {
    Key a = key(s.start), b = key(s.end);
    // A segment whose ends snap to one key is dropped before its vertex is inserted.
    if (!(a < b) && !(b < a)) continue;
    net.Insert(net.Vertex(a), net.Vertex(b));
  }
  // One sweep resolves every crossing of the loaded edges; pieces that the
  // snapping of new vertices makes cross again, or that lie behind the
  // sweep's position, are caught by further sweeps until one finds nothing.
  for (int pass = 0; pass < 1000; ++pass) {
    net.changed = false;
    net.Sweep();
    if (!net.changed) break;
  }

  auto point = [&](const Key* k) {
    return RPoint((static_cast<double>(k->x) + kOffset) / F + xMin, (static_cast<double>(k->y) + kOffset) / F + yMin);
  };
  segments.clear();
  segments.reserve(net.edges.size());
  for (const Edge& e : net.edges) segments.emplace_back(point(e.start), point(e.end));
  vertices.clear();
  vertices.reserve(net.vertices.size());
  for (const Key& k : net.vertices) vertices.push_back(point(&k));
  step = 1 / F;
  return static_cast<int>(segments.size());
}

}  // namespace grd
