// Union and intersection of areas over plain geometry: which areas combine,
// in which order, and the polygons that result. The commands on map objects
// apply the outcome to the document only after all polygon work succeeded.
#pragma once

#include <functional>
#include <vector>

#include "geom/Rect.h"
#include "vazudur2/ImaPolygon.h"

// One area taking part: its rings in page coordinates and its integer bounds.
struct AreaCopy {
  std::vector<GPOINT> points;
  std::vector<int> ringCounts;
  RECT bounds{};
  int source = -1;  // the caller's index of the area
};

// The copy of the rings with bounds computed outward; false (nothing made)
// when the rings hold 3 vertices or fewer.
bool MakeAreaCopy(const GPOINT* points, const int* ringCounts, int ringCount, int source, AreaCopy& copy);

// One outcome of the union: the seed and the areas merged into it, in merge
// order, with the union of all of them. An unmerged seed has no merged areas
// and an empty polygon.
struct UnionGroup {
  int seed = -1;
  std::vector<int> merged;
  CImaPolygon polygon;
};

// Repeats passes over the copies (list order) from each seed: an area whose
// bounds meet the growing union's and whose edges cross it, or that lies
// inside it or holds it, joins it (with mergeByBoundsOnly the bounds alone
// decide). Answers the number of groups with merged areas, or -1 when a
// polygon operation failed (groups are then incomplete and must not be
// applied). progress(merged, total). The unions of a group's members run
// on up to `threads` threads (< 0: as many as the machine spares, at most
// six); the polygons are the same for any number.
int UnionAreaGroups(std::vector<AreaCopy> copies, bool mergeByBoundsOnly, std::vector<UnionGroup>& groups,
                    const std::function<void(int, int)>& progress = {}, int threads = -1);

// The intersection of all copies in list order: 1 made, 0 empty (or fewer
// than two copies), -1 a polygon operation failed.
int IntersectAreaCopies(const std::vector<AreaCopy>& copies, CImaPolygon& result,
                        const std::function<void(int, int)>& progress = {});

// The running polygon's contours as closed rings.
void PolygonRings(const CImaPolygon& polygon, std::vector<GPOINT>& points, std::vector<int>& ringCounts);

// --- on map objects -------------------------------------------------------
class CDisplayList;

// Unites the areas of the source list (selected ones only with selectedOnly)
// into new areas in the destination list; see UnionAreaGroups. Every polygon
// is computed before anything changes, so a failing operation leaves all
// sources as they were. Sources merged are removed with undo when
// deleteOriginals is set, else deselected. true when an area was made.
bool UnionOfAreas(CDisplayList* source, CDisplayList* destination, bool selectedOnly, bool deleteOriginals,
                  bool dropInnerRings, bool deselectUnmerged, bool mergeByBoundsOnly, bool interactive);
// One new area of the intersection of all (selected) areas of the list.
bool IntersectAreas(CDisplayList* list, bool selectedOnly, bool deleteOriginals, bool dropInnerRings);
// The commands: one undo transaction each ("Union of Areas", "Intersect
// Areas"); options bit 1 keeps the original areas, bit 2 the inner lakes.
// The intersection says "The areas don't intersect" when nothing was made.
bool RunUnionOfAreas(CDisplayList* list, int options);
bool RunIntersectAreas(CDisplayList* list, int options);
// Command 1324: the selected areas of the list whose rings cross are
// re-routed (rings normalised, crossings resolved, rings oriented), in one
// undo transaction "Self-intersections" that also holds the orientation and
// clean-up changes; the counts are shown unless non-interactive. true when
// an area was re-routed.
bool RerouteSelfIntersectingAreas(CDisplayList* list);
