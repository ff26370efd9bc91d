// Point, segment, polyline and polygon geometry.
//
// Polygons are one vertex array holding all rings one after another plus an
// array of per-ring vertex counts; a ring is closed by repeating its first
// vertex, and edges are formed only between consecutive vertices of a ring.
// A ring inside another ring of the same polygon is a lake.
//
// Tolerances are absolute, 1e-6 in coordinate units. Angles use the literal
// pi 3.1415926535898 (kPi below), not the full-precision constant.
// Everything here is pure except SetPointRotation (one program-wide rotation
// for RotatePointsInt) and the curve flatteners, which allocate their output
// with malloc: the caller frees it with free().
#pragma once

#include <utility>
#include <vector>

#include "geom/Rect.h"
#include "base/Transform.h"

constexpr double kPi = 3.1415926535898;
constexpr double kHalfPi = 1.5707963267949;
constexpr double kThreeHalfPi = 4.7123889803847;
constexpr double kTwoPi = 6.2831853071796;

// ---------------------------------------------------------------------------
// Distances and nearest elements
// The rectangle lies within the page-coordinate limits (g_logSpaceMin..g_logSpaceMax).
bool IsInsideWorldLimits(const GRECT& r);

double PointDistanceSq(const GPOINT& a, const GPOINT& b);
double PointDistanceSqInt(const POINT& a, const POINT& b);
double PointSegmentDistanceSq(const GPOINT& p, const GPOINT& a, const GPOINT& b);
double PointSegmentDistanceSqInt(const POINT& p, const POINT& a, const POINT& b);
GPOINT* NearestPointOnSegment(const GPOINT& p, const GPOINT& a, const GPOINT& b, GPOINT* out);
POINT* NearestPointOnSegmentInt(const POINT& p, const POINT& a, const POINT& b, POINT* out);
// Index of the segment (points[i], points[i+1]) nearest to p (the first of
// equal ones); its squared distance into *out when out is given. With fewer
// than two points: 0, distance 1e300.
int NearestSegment(const GPOINT* points, int n, const GPOINT& p, double* out);
// Integer form; the squared distance is stored truncated (saturated) to int.
int NearestSegmentInt(const POINT* points, int n, const POINT& p, int* out);
int NearestVertexInt(const POINT* points, int n, const POINT& p);
// Square of the distance to the nearest of the rectangle's four edge lines.
double PointToRectEdgeDistanceSq(const POINT& p, const RECT& rect);
double PolylineLength(const GPOINT* points, int n);
int VectorLengthInt(int dx, int dy);

// ---------------------------------------------------------------------------
// Angles and rotation
// Direction in [0, 2pi), counter-clockwise on a y-down page: 0 points right,
// pi/2 up. dx = 0 gives pi/2 for dy < 0 and 3pi/2 otherwise.
double VectorAngle(double dx, double dy);
// A monotone substitute for the angle of (x2 - x1, y2 - y1), in [0, 4).
double PseudoAngleInt(int x1, int y1, int x2, int y2);
double NormalizeDegrees(double d);
void SetPointRotation(int tenths, int cx, int cy);
void RotatePointsInt(POINT* points, int n);

// ---------------------------------------------------------------------------
// Lines and segments
// Intersection of the infinite lines a-b and c-d, snapped to the input
// points within 1e-6; false (out unchanged) when parallel.
bool LineIntersection(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d, GPOINT* out);
// 0 not on the line a-b; 1 on the line before a; 2 on the segment; 3 past b.
int PointOnSegmentClass(const GPOINT& a, const GPOINT& b, const GPOINT& p);
bool PointBetweenSegmentEnds(const GPOINT& a, const GPOINT& b, const GPOINT& p);
bool SegmentsIntersect(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d, GPOINT* out);
bool SegmentIntersectionPoint(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d,
                              GPOINT* out);
// 0 none, 1 proper crossing, 2 touching at b or d; the start points a and c
// never count, so consecutive segments count each crossing once.
int SegmentIntersection(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d, GPOINT* out);
bool SegmentsParallelOverlap(const GPOINT& a, const GPOINT& b, const GPOINT& c, const GPOINT& d);
bool SegmentIntersectsRect(const GRECT& rect, const GPOINT& a, const GPOINT& b);

// ---------------------------------------------------------------------------
// Polylines and polygons
bool PolylinesIntersection(const GPOINT* p, int np, const GPOINT* q, int nq, bool strict, GPOINT* out);
bool PolyPolygonsIntersect(const GPOINT* p, int np, const int* pcounts, int pn, const GPOINT* q, int nq,
                           const int* qcounts, int qn, bool strict, GPOINT* out);
bool PolyPolygonsShareParallelEdge(const GPOINT* p, int np, const int* pcounts, int pn, const GPOINT* q,
                                   int nq, const int* qcounts, int qn);
// counts may be null for one ring of total vertices.
bool SegmentCrossesPolyPolygon(const GPOINT* points, int total, const int* counts, int nrings,
                               const GPOINT& a, const GPOINT& b, GPOINT* out);
bool PolyPolygonSelfIntersects(const GPOINT* points, int total, const int* counts, int nrings);
bool RectTouchesPolylineInt(const RECT& rect, const POINT* points, int n);
bool SegmentCrossingAtVertex(const GPOINT* p, int np, int ip, bool pclosed, const GPOINT* q, int nq, int iq,
                             bool qclosed, const GPOINT& x);
// Positive for a ring running counter-clockwise in y-up coordinates.
double PolygonSignedArea(const GPOINT* points, int n);
double PolyPolygonArea(const GPOINT* points, int n, const int* counts, int nrings);
int ReversePoints(GPOINT* points, int n);
bool PerpendicularOffsetPoint(const GPOINT& a, const GPOINT& b, double dist, GPOINT* out);

// ---------------------------------------------------------------------------
// Point in polygon
// 1 inside, 0 on the boundary, -1 outside (crossings of a ray towards +y).
int PointInRing(const GPOINT& p, const GPOINT* ring, int n);
int PointInRing(double px, double py, const double* xy, int n);  // xy: n pairs
int PointInRingInt(const POINT& p, const POINT* ring, int n);
int PointInRingInt(int px, int py, const int* xy, int n);  // xy: n pairs
// One edge of PointInRing's test: 0 when the point is on the edge, 1 when
// the edge crosses the point's ray, -1 otherwise. Only an edge whose x range
// holds the point's x can answer other than -1.
int RingEdgeTest(double px, double py, double x1, double y1, double x2, double y2);

// The edges of a ring sorted into vertical strips of its x range: a point's
// strip holds every edge that can cross its ray or hold it, so Test answers
// what PointInRing answers over the whole ring, walking only that strip. A
// ring with a coordinate that is not a finite number keeps all its edges in
// one strip.
class CRingStrips {
 public:
  CRingStrips(const GPOINT* ring, int n);
  int Test(const GPOINT& p, const GPOINT* ring) const;

 private:
  int StripOf(double x) const;
  double m_x0 = 0, m_scale = 0;
  int m_count = 1;
  std::vector<int> m_first;  // m_count + 1 offsets into m_edges
  std::vector<int> m_edges;  // edge i runs from vertex i to i + 1
};
// Boxes (x0 <= x1, y0 <= y1, finite) filed by the cells of a grid over
// their extent, so that the boxes that can hold a point, or lie within a
// box, are found without a walk over all of them. A box is filed in every
// cell it covers; the grid is made coarser while that would file more than
// a few entries a box (a coarse grid only makes the searches longer).
class CBoxGrid {
 public:
  struct Box {
    double x0, y0, x1, y1;
  };
  explicit CBoxGrid(std::vector<Box> boxes);
  // The boxes filed in the cell of (x, y), in ascending order: every box
  // that holds the point (edges included) is among them.
  std::pair<const int*, const int*> Near(double x, double y) const;
  // Into out, in ascending order: the boxes within b (edges included).
  void Within(const Box& b, std::vector<int>& out) const;
  const Box& operator[](int i) const { return m_boxes[static_cast<size_t>(i)]; }

 private:
  int CellX(double x) const;
  int CellY(double y) const;
  std::vector<Box> m_boxes;
  double m_x0 = 0, m_y0 = 0, m_sx = 0, m_sy = 0;
  int m_nx = 1, m_ny = 1;
  std::vector<int> m_first;  // m_nx * m_ny + 1 offsets into m_filed
  std::vector<int> m_filed;
};

// 1 inside an odd number of rings, 0 on a tested ring, -1 inside none, -2
// inside an even number (a lake). Ring number skip is not tested.
int PointInPolyPolygon(const GPOINT* points, int total, const int* counts, int nrings, int skip,
                       const GPOINT& p);
bool PointsInPolygon(const GPOINT* points, int n, const GPOINT* ring, int rn, bool any, bool boundaryCounts);
bool PointsInPolyPolygon(const GPOINT* polyPoints, int total, const int* counts, int nrings, int skip,
                         const GPOINT* points, int n, bool any, bool boundaryCounts);
bool PointInEllipseBox(const POINT& p, const RECT& rect);
bool PointInRoundRect(const GRECT& rect, double rx, double ry, const GPOINT& p);
bool PointInRoundRectStrict(const GRECT& rect, double rx, double ry, const GPOINT& p);

// ---------------------------------------------------------------------------
// Curves to polylines
// Appends 2^depth points of the cubic Bezier p0..p3 (not p0) at out and
// advances out.
void BezierSubdivide(GPOINT*& out, const GPOINT& p0, const GPOINT& p1, const GPOINT& p2, const GPOINT& p3,
                     int depth);
// Polyline of a chain of n = 3k + 1 control points: 16k + 1 points into a
// malloc block at *out. 0 on failure: another count is an internal error;
// too many vertices reports 5039, exhausted memory 5001.
int BezierToPolyline(int n, const GPOINT* controls, GPOINT** out);
// The ellipse inscribed in rect through 13 Bezier control points: 65 points.
int EllipseToBezier(const GRECT& rect, GPOINT** out);
// 69 points of a rounded rectangle; radii (rx, ry) are first reduced in place
// to half the width and height. Memory failure throws CMemoryException.
int RoundRectToPolyline(const GRECT& rect, GPOINT* radii, GPOINT** out);
// 4n + 1 points of the ellipse inscribed in rect into out (room for 4n + 1);
// n < 1 writes nothing. Returns the count written.
int EllipsePoints(const GRECT& rect, int n, GPOINT* out);
