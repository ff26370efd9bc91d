// CImaPolygon: a set of contours (page coordinates as doubles) combined in
// place by Boolean operations. Contours are taken as the program stores its
// rings (a closing vertex equal to the first is allowed, orientation is
// free); the set's area is what an odd number of its contours covers, so a
// ring inside another ring of the set is a hole, a ring inside that an
// island again. Results are simple contours without crossings; their order
// and orientation are not fixed (callers orient them).
#pragma once

#include <vector>

#include "geom/Rect.h"

class CImaPolygon {
 public:
  CImaPolygon() = default;
  // The set of the given contours (counts: one vertex count per contour).
  CImaPolygon(const GPOINT* points, const int* counts, int n);
  CImaPolygon(const GPOINT* points, const unsigned* counts, int n);
  CImaPolygon(const CImaPolygon&) = default;
  CImaPolygon& operator=(const CImaPolygon&) = default;
  ~CImaPolygon() = default;

  // Adds contours to the set as they are (no operation runs); true.
  bool AddContours(const GPOINT* points, const int* counts, int n);
  bool AddContours(const GPOINT* points, const unsigned* counts, int n);

  // Replace this set by the result; false when the operation failed (the
  // set is then unchanged). An empty result is a success.
  bool Union(const CImaPolygon& other);
  bool Intersection(const CImaPolygon& other);
  bool Difference(const CImaPolygon& other);
  bool XOR(const CImaPolygon& other);
  // Each operation rounds both sets to a grid fine enough for their
  // largest coordinate. A series of unions that passes the largest
  // coordinate of all its sets as extent rounds every step to the one grid
  // of that extent, so that borders the sets share vertex for vertex stay
  // shared through the series (steps on grids of their own would round a
  // vertex once finely, then again coarsely, and leave slivers).
  bool Union(const CImaPolygon& other, double extent);
  // The largest absolute coordinate of the contours (0 when there is none).
  double LargestCoordinate() const;

  unsigned GetNumContours() const { return static_cast<unsigned>(m_contours.size()); }
  unsigned GetTotalVertexCount() const;
  // With null arrays: the vertex count the arrays need. Otherwise the
  // contours into points (one count per contour into counts); closed:
  // each contour ends with a copy of its first vertex. Returns the total.
  unsigned GetPolyPolygon(GPOINT* points, int* counts, bool closed) const;
  unsigned GetPolyPolygon(GPOINT* points, unsigned* counts, bool closed) const;

  void RemoveAll() { m_contours.clear(); }
  // The bounds of all contours (y-down empty sentinel when there is none).
  GRECT GetBounds() const;
  // 1 inside the set's area, 0 on a contour, -1 outside.
  int PointInside(const GPOINT& p) const;

  const std::vector<std::vector<GPOINT>>& Contours() const { return m_contours; }

 private:
  enum class Op { Union, Intersection, Difference, Xor };
  bool Execute(Op op, const CImaPolygon& other, double extent = 0);
  std::vector<std::vector<GPOINT>> m_contours;
};
