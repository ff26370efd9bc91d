// Plane geometry of the line clipper: polygons of several rings (holes and
// islands by the even-odd rule), the clipping of polylines by them and the
// joining of clipped segments back into polylines.
#pragma once

#include <vector>

#include "geom/Rect.h"

namespace vks {

// One straight segment.
struct GLine2 {
  GPOINT p1{0, 0};
  GPOINT p2{0, 0};
};

class GPolygon {
 public:
  GPolygon() = default;
  // The rings given by their vertex counts (closed or not: each ring closes
  // back to its first vertex).
  GPolygon(const GPOINT* points, const int* counts, int rings);
  void AddRing(const GPOINT* points, int count);
  bool IsEmpty() const { return m_rings.empty(); }
  const std::vector<std::vector<GPOINT>>& Rings() const { return m_rings; }
  // 1 inside (even-odd over all rings), 0 on an edge (within tolerance),
  // -1 outside.
  int PointInside(const GPOINT& p, double tolerance = 1e-9) const;

 private:
  std::vector<std::vector<GPOINT>> m_rings;
};

class GLineClipPolygon {
 public:
  explicit GLineClipPolygon(const GPolygon& polygon);
  // The parts of the polyline inside the polygon or on its edges, as
  // segments in the polyline's order; the number of segments appended.
  int Clip(const GPOINT* points, int count, std::vector<GLine2>* out) const;

 private:
  struct Edge {
    GPOINT a, b;
  };
  std::vector<Edge> m_edges;
  const GPolygon& m_polygon;
};

// Joins segments whose end meets the next one's start into polylines:
// points and one count per polyline; returns the number of polylines.
int GLineArrayToPolyPolyline(const std::vector<GLine2>& lines, std::vector<GPOINT>* points, std::vector<int>* counts);

}  // namespace vks
