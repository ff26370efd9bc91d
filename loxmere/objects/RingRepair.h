// Ring repair of areas (duplicate and unclosed vertices, crossings,
// orientation by nesting), the conversion between areas and the polygon
// set class the set operations compute with, and the small collections the
// set operations and the buffer zones keep.
//
// Ring arrays: the vertices of all rings one after another and one vertex
// count per ring; rings are closed by repeating their first vertex.
// Tolerances: vertices coincide within 1e-6; a ring is a sliver below an
// area of 1.0; an inner angle below 15 degrees is a spike.
#pragma once

#include <vector>

#include "VoDivUze3/vkc.h"
#include "geom/Rect.h"
#include "objects/GeometryBuffers.h"
#include "win/win.h"

class CDisplayList;
class CImaPolygon;
class DL_Area;

// Duplicate vertices removed (or, in rings of 4 or fewer, moved by 0.1 in
// x), unclosed rings closed; in place, without undo.
void NormalizeRings(DL_Area* area);
// Crossing rings resolved through the polygon class; false when nothing
// usable came back (the area is unchanged then).
bool RepairSelfIntersections(DL_Area* area);
// NormalizeRings, RepairSelfIntersections when rings cross, OrientAreaRings.
bool RepairAreaRings(DL_Area* area);
// Outer rings positive, rings inside them negative and so on; spline areas
// are left alone. Whether a ring was reversed.
bool OrientAreaRings(DL_Area* area);

// Orients the rings by nesting: outer rings positive (negative with
// outerNegative), each ring directly inside another of the opposite sign.
// Whether a ring was reversed.
bool OrientRings(std::vector<GPOINT>& points, const std::vector<int>& counts, bool outerNegative);
bool OrientRings(GPOINT* points, const int* counts, int rings, bool outerNegative);

// The rings one after the other in points, their vertex counts in counts.
void JoinRings(const std::vector<std::vector<GPOINT>>& rings, std::vector<GPOINT>& points, std::vector<int>& counts);

// Index of the ring's first vertex (the sum of the absolute earlier
// counts); -1 for a ring number outside the counts.
int RingStart(const std::vector<int>& counts, int ring);
int RingStart(const int* counts, int rings, int ring);

// The polygon's contours into two vectors, cleaned (slivers, or with
// dropNested the rings inside other rings; near-duplicate vertices; spikes
// that go out and back) and oriented. False when no usable ring remains.
bool PolygonToRings(const CImaPolygon& polygon, std::vector<GPOINT>& points, std::vector<int>& counts,
                    bool dropNested);
// A new area's rings from the polygon (used on new areas only: nothing is
// recorded or freed). False with fewer than 4 vertices or no contour.
bool SetRingsFromImaPolygon(const CImaPolygon& polygon, DL_Area* area);
// A selected area in the list from the polygon; null when it gives no rings.
DL_Area* CreateAreaFromImaPolygon(const CImaPolygon& polygon, CDisplayList* list, const LINEBUNDLE* line,
                                  const FILLBUNDLE* fill, bool dropNested);

// Ring tree of the set operations' result assembly.
struct RingTreeEntry {
  int state = 0;  // -2: already used
  std::vector<int> children;
};
// The ring's polygon: the union of its children's polygons with its own
// ring added. False for a ring already used.
bool PolygonFromRingTree(const GPOINT* points, const std::vector<int>& counts, std::vector<RingTreeEntry>& tree,
                         int ring, CImaPolygon& out);

// The geometry of one area taken part in a union or intersection.
struct AreaGeometryRecord {
  DL_Area* area = nullptr;
  CPointArray points;        // drawn vertices through the transforms
  std::vector<int> counts;   // one per ring
  std::vector<int> extra;    // for the caller, left empty
  int callerValue = 0;
};
bool CollectAreaGeometry(std::vector<AreaGeometryRecord>& records, DL_Area* area);
void CollectListAreas(CDisplayList* list, bool selectedOnly, std::vector<AreaGeometryRecord>& records);

// Entries kept in ascending order of their rectangle's area.
struct BoundsAreaEntry {
  DWORD first;
  DWORD second;
  GRECT rect;
};
void InsertByBoundsArea(const BoundsAreaEntry& entry, std::vector<BoundsAreaEntry>& entries);

// Buffer outline cleanup. The rings start at firstVertex of points.
void RemoveSpikes(std::vector<GPOINT>& points, int firstVertex, std::vector<int>& counts);
// Removes the vertices (but the closing ones) inside or on the polygon.
void RemoveVerticesInside(std::vector<int>& counts, const GPOINT* polyPoints, int polyCount,
                          const int* polyCounts, int polyRings, std::vector<GPOINT>& points);
// Removes the rings inside another ring that do not cross the polygon.
void RemoveFreeNestedRings(const GPOINT* polyPoints, int polyCount, const int* polyCounts, int polyRings,
                           std::vector<GPOINT>& points, std::vector<int>& counts);
