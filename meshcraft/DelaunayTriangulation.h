// Delaunay triangulation of planar points: divide and conquer on quad edges,
// with points normalised to the unit square and rounded to single precision,
// an orientation test that falls back to double-double near zero and an
// in-circle test evaluated in a canonical order about the points' centroid.
#pragma once

#include <utility>
#include <vector>

#include "meshcraft/PlanarGeometry.h"

namespace grd {

class CData;
class CGrdProgress;

// One input point of the builder; index is the datum's position in the
// active list it came from.
struct TriPoint {
  double x;
  double y;
  int index;
};

struct TriIndices {
  int v[3];
};

// Thrown by edge deletion when it would leave a vertex without edges; caught
// by CDelaunayMesh::Build only.
class DelaunayTriangulationError {};

// The triangulation handed to a client: map points of the active list, every
// directed triangle edge once, clockwise triangles (map coordinates) and the
// counter-clockwise hull, all as data positions.
class CTriangulation {
 public:
  std::vector<RPoint> points;
  std::vector<std::pair<int, int>> edges;
  std::vector<TriIndices> triangles;
  std::vector<int> hull;
};

class CDelaunayMesh {
 public:
  enum Outcome { BUILT, NO_TRIANGLE, CANCELLED, FAILED };

  // Counter-clockwise triangles of record positions.
  std::vector<TriIndices> triangles;
  // Hull record positions, clockwise, from the rightmost point.
  std::vector<int> hull;

  // True when the mesh holds at least one triangle. Reports 25029 and
  // "Insufficient memory" itself; other errors add 25030 and pass on.
  bool Build(const std::vector<TriPoint>& records, CGrdProgress& progress, bool reportProgress);
  // Why the last Build returned what it did.
  Outcome LastOutcome() const { return m_Outcome; }

 private:
  Outcome m_Outcome = NO_TRIANGLE;
};

// Normalises (x - xmin) / s, (y - ymin) / s to single precision and sorts the
// records by (x, y); returns s, the larger of the two ranges.
double PrepareTriPoints(std::vector<TriPoint>& records);

// Fills the client's object from a built mesh, the data and the records of
// that build.
void ExportTriangulation(const CDelaunayMesh& mesh, const CData& data, const std::vector<TriPoint>& records,
                         CTriangulation& triangulation);

namespace delaunay_detail {
// The predicates on sorted record positions (exposed for tests).
bool CounterClockwise(const double* x, const double* y, int i, int j, int k);
bool InCircle(const double* x, const double* y, int a, int b, int c, int d);
}  // namespace delaunay_detail

}  // namespace grd
