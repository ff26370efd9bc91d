// The difference of areas, their division along a curve and the snapping
// of boundaries onto one another: the geometry over plain vertex arrays in
// page coordinates, and the workers on the active layer that apply it in
// one undo step once every polygon was computed.
#pragma once

#include <functional>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "analysis/SetOpIdOptions.h"
#include "geom/Rect.h"

class PlotLayer;

// One boundary taking part: its rings (one for a curve).
struct BoundaryRings {
  std::vector<GPOINT> points;
  std::vector<int> counts;
};

// Each area less every other area, in order; an empty entry where nothing
// is left. false when a polygon operation failed (results incomplete).
// progress(done, total) returning false cancels: the answer is then false.
bool DifferencePieces(const std::vector<BoundaryRings>& areas, std::vector<BoundaryRings>& pieces,
                      const std::function<bool(int, int)>& progress = {});

// The closed sliver along the curve, width apart on its left side, that
// cuts areas along it (the curve out and back again).
std::vector<GPOINT> BuildKnife(const std::vector<GPOINT>& curve, double width);

// The curve's side of a point: 1 left (positive), 0 right.
int SideOfCurve(const std::vector<GPOINT>& curve, const GPOINT& p);

// The pieces of an area cut along a curve: group 0 right of it, group 1
// the rest of the area, so that the two share the cut and cover the area.
// false when a polygon operation failed.
bool DividePieces(const BoundaryRings& area, const std::vector<GPOINT>& curve, BoundaryRings groups[2]);

// Moves the vertices of moving that lie within tolerance of target's
// segments onto them (onto a segment end within 1e-6 of the nearest, else
// onto a point inserted into target); a vertex that then repeats its
// neighbour goes, and a ring of fewer than 5 vertices with it. closed: the
// rings repeat their first vertex last.
void SnapBoundaryVertices(BoundaryRings& target, BoundaryRings& moving, double tolerance, bool closed);

// The workers on the current document's active layer. The results go to
// the target layer (null: a new layer, taken away again when nothing is
// made); a locked target gives message 5207. Sources are deselected with
// keepSources, else removed. true when an area was made.
bool DifferenceOfAreas(PlotLayer* target, const LINEBUNDLE* line, const FILLBUNDLE* fill, const SetOpIdOptions& ids,
                       bool keepSources);
bool DivideAreas(PlotLayer* target, const LINEBUNDLE* line, const FILLBUNDLE* fill, const SetOpIdOptions& ids,
                 bool keepSources);
// The selected areas and curves snapped pairwise (tolerance in thousandths
// of a page inch), in one undo step "Reshape". false with fewer than two.
bool SnapBoundaries(int toleranceThousandths);
