// Conversions of the selected objects of the active layer into objects of
// another kind. Each new object stands where its source stood in the
// drawing order, is selected and takes over the source's PID and SID texts,
// attributes and hyperlink; the sources are removed. Every new object is
// computed before anything changes, so a source that cannot be converted
// leaves the whole selection as it was. One undo step each; true when the
// work was done.
#pragma once

#include <vector>

#include "geom/Rect.h"

// 1113: each ring of an area becomes a curve.
bool ConvertAreasToCurves();
// 1112: a curve of 3 vertices or more becomes a one-ring area (closed,
// counter-clockwise); one along a line stays a curve.
bool ConvertCurvesToAreas();
// 1264: spline areas and curves get their drawn polyline as vertices.
bool ConvertSplinesToRegular();
// 1117: rectangles, rounded rectangles, squares, ellipses and circles
// become areas (regions stay regions); message 5116 for a shape that
// encloses nothing.
bool ConvertShapesToAreas();
// 1168: the selected points, drawn last first, become one curve coloured
// as the lowest of them.
bool ConvertPointsToCurve();
// 1169: each distinct vertex of the selected curves becomes a point.
bool ConvertCurvesToPoints();
// 1165: with one curve and one area selected, the curve closed against the
// area's border becomes a new area beside it; the two points where it
// meets the border go into the area and into every neighbour that shares
// those border segments. Message 5230 for another selection, 5229 when
// no area comes of it.
bool CurveToAreaWithSharedBorder();

// The closed counter-clockwise outline of a fixed shape (kinds 4 to 8) in
// the rectangle; corners of rounded rectangles an eighth of an inch,
// at most half a side. Empty (message 5116) when it encloses nothing.
std::vector<GPOINT> ShapeOutlineVertices(int kind, const GRECT& rect);
