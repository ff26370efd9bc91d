// The buffer-zone kernel: turns closed rings and the outlines of curves into
// the outline of the zone that lies within a width of them. Plain vertex
// arrays in page coordinates (x right, y up); nothing here knows display
// objects, documents or undo.
//
// Outlines lie on the right-hand side of the direction of travel, so an
// outward outline needs a counter-clockwise ring. Several rings in one vertex
// array are described by ring counts and combined by the even-odd rule.
// Point markers, when given, run parallel to the vertex array: 1 marks a
// protected point (never trimmed and never part of a cut loop).
// The tolerance t is a fraction of the width d: the near distance is
// d - d·t, the far distance d + d·t.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Geometry.h"
#include "geom/Rect.h"

using PointVec = std::vector<GPOINT>;
using RingCounts = std::vector<int>;
using PointMarkers = std::vector<std::uint8_t>;

// Appends the points of the circular arc from start to end around centre,
// counter-clockwise (start equal to end: the full circle), count points from
// the general library. start and end themselves are added when the library's
// first or last point differs from them, never twice in a row. false when the
// library refuses the arc (nothing appended).
bool ArcToCurvePoints(const GPOINT& start, const GPOINT& end, const GPOINT& centre, double radius, int count,
                      PointVec& out);

// Appends the offset outline of the closed path (last point equal to the
// first, no zero-length edges) at width to its right; returns the number of
// points appended (0 when an arc could not be made).
int BuildOffsetRing(const GPOINT* path, int count, double width, double tolerance, PointVec& out,
                    PointMarkers* markers);

// Cleans the outline out[start..]: drops points outside the distance band of
// the source, splits off loops pinched against the source as rings of their
// own (moved to the front of out and of ringCounts, start adjusted) and
// removes self-crossing loops. Always true.
bool TrimOffsetOutline(const GPOINT* source, int sourceCount, double width, double tolerance, PointVec& out,
                       RingCounts& ringCounts, PointMarkers* markers, int& start, int minimumPoints);

// Removes the self-crossing loops of the closed ring out[first..end-1]; end
// is updated. A ring left with fewer than minimumPoints points is removed.
bool RemoveRingLoops(PointVec& out, PointMarkers* markers, int first, int& end, int minimumPoints);

// Two non-adjacent segments of points[first..end-1] meet.
bool PolylineSelfIntersects(const GPOINT* points, int first, int end);
// p lies strictly nearer than distance to a segment of the polyline.
bool PointNearPolyline(const GPOINT* points, int count, GPOINT p, double distance);
bool PointNearRings(const GPOINT* points, const int* ringCounts, int ringCount, GPOINT p, double distance);

// Removes the outline vertices nearer than the near distance to any source
// ring; an outline ring of 4 points or fewer that has one goes altogether.
bool RemoveVerticesNearSource(const GPOINT* source, const int* sourceRingCounts, int sourceRingCount,
                              PointVec& out, RingCounts& outRingCounts, double width, double tolerance);

// Splits a curve's buffer outline where it passes within 0.99 of the width of
// the curve's inner vertices; false (nothing changed) when it does not split.
bool CurveBufferSplit(const GPOINT* curve, int n, double width, PointVec& out, RingCounts& ringCounts,
                      int start);

// --- whole zones over plain geometry ---------------------------------------
// The zone of a point: the full circle of 36 points. false when none.
bool BuildPointBufferOutline(const GPOINT& position, double width, PointVec& zone);

// The zone of a polyline (ends closer than twice the width keep their caps
// protected). false when nothing usable remains.
bool BuildCurveBufferOutline(const GPOINT* vertices, int n, double width, double tolerance, PointVec& zone,
                             RingCounts& zoneCounts);

// The zone of an area's rings: outside it, or inside when inside is set.
// Overlapping outlines are merged through the polygon class. false when no
// zone remains or the merge failed.
bool BuildAreaBufferOutline(const GPOINT* points, const int* ringCounts, int ringCount, double width,
                            bool inside, double tolerance, PointVec& zone, RingCounts& zoneCounts);

// Appends to the zone those rings of a source (page coordinates) that lie
// in the zone's rings, so that the even-odd rule cuts the source out of the
// zone: of source rings nested in one zone ring the outermost goes in, and a
// set-aside inner ring goes in for a zone ring still unused that lies inside
// it. true when a ring was appended.
bool CutSourceRingsIntoZone(const GPOINT* source, const int* sourceCounts, int sourceRings, PointVec& zone,
                            RingCounts& zoneCounts);

// The same cut for many sources in turn into one zone: the zone rings'
// starts and extents are kept as rings are appended, and a ring whose extent
// does not hold a point is not walked. The zone must change only through Cut
// while the cutter lives.
class ZoneCutter {
 public:
  ZoneCutter(PointVec& zone, RingCounts& zoneCounts);
  ~ZoneCutter();
  bool Cut(const GPOINT* source, const int* sourceCounts, int sourceRings);

  // The extent of a ring; a point strictly outside it is outside the ring.
  struct Box {
    double x0, y0, x1, y1;
    bool Excludes(const GPOINT& p) const { return p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1; }
  };

 private:
  void Track();  // starts and extents of rings not yet known

  PointVec& zone_;
  RingCounts& counts_;
  std::vector<int> starts_;
  std::vector<Box> boxes_;
  // Long rings are tested through their edges grouped in vertical strips,
  // made when a ring is first tested.
  int InZone(const GPOINT& p, int z);
  std::vector<std::unique_ptr<CRingStrips>> strips_;
  std::vector<int> taken_;
  int stamp_ = 0;
};

// Merges the zone rings whose bounds overlap into one set of contours.
bool MergeOverlappingRings(PointVec& zone, RingCounts& zoneCounts);

// --- on map objects -------------------------------------------------------
// Installs the builders the display objects' CreateBuffer calls (areas,
// curves and points): each makes one region area (creation id 1127) of the
// object's zone in the target list. Returns nothing; call once at start-up.
void InstallBufferBuilders();
