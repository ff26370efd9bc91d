// Blanking a grid by the polygons of a blanking file. The file holds any
// number of polygons, each a header line "n flag" (n >= 2 vertices; flag 1
// blanks the inside, 0 the outside, other values nothing) and n vertex lines
// "x y"; commas outside double quotes count as blanks.
#pragma once

#include <vector>

#include "meshcraft/Faults.h"

namespace grd {

class CGrid;

// The edges of a closed ring that a scan line y crosses or ends on, kept for
// the points of one scan line.
class CPolygonScanLine {
 public:
  // Lists the edges for y unless they are listed already.
  void Prepare(double y, const xy* ring, int count);
  const std::vector<int>& Edges() const { return m_edges; }

 private:
  std::vector<int> m_edges;
  const xy* m_ring = nullptr;
  int m_count = -1;
  double m_y = 0.0;
};

// 1 when (x, y) is inside the closed ring (last vertex = first) by the
// even-odd rule, else 0. A point on an edge is outside of that edge; where the
// boundary touches the scan line at a vertex without crossing it, the point is
// classified as if the vertex were not there.
int PointInPolygon(double x, double y, const xy* ring, int count, CPolygonScanLine& work);

// Blanks the grid in place by the polygons of the file, in file order, and
// updates its z limits. False after a reported error or a cancel.
bool BlankGrid(CGrid& grid, const char* path);

}  // namespace grd
