// The geometry of one pie: slice values, radii, angles, the anchor beside
// the centroid, the pie's rectangle, the arcs and 3-D walls, and the
// percentage texts with their leads. Page units, y down; angles counter-
// clockwise from 3 o'clock as seen on the page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "geom/Rect.h"
#include "win/types.h"

class PieMapData;

struct PieShape {
  std::vector<double> cumulative;  // count + 1 sums, cumulative[0] = 0
  std::vector<double> radii;       // per slice
  std::vector<double> endAngles;   // degrees, per slice
  double verticalRadius = 0.0;
  double depth = 0.0;
  GPOINT anchor{0.0, 0.0};
  RECT rect{0, 0, 0, 0};
  GRECT box{0.0, 0.0, 0.0, 0.0};
  double Total() const { return cumulative.empty() ? 0.0 : cumulative.back(); }
  double StartAngle(int i) const { return i == 0 ? 0.0 : endAngles[i - 1]; }
};

// The cumulative sums of the slice values (hasValue false: missing). A
// negative value counts by its absolute value with the absolute-values flag,
// else as 0.
std::vector<double> PieCumulativeValues(const PieMapData& record, const double* values, const bool* hasValue);

// The data fraction of v within [lo, hi] (square root with that flag).
double PieDataFraction(const PieMapData& record, double v, double lo, double hi);

// The pie of an object at centroid; false when it gets none (no positive
// total or no positive radius).
bool ComputePieShape(const PieMapData& record, const std::vector<double>& cumulative, const GPOINT& centroid,
                     PieShape* shape);

// The point of angle (degrees) on the ellipse about centre.
GPOINT PieArcPoint(const GPOINT& centre, double rx, double ry, double degrees);
// The number of points of an arc: 5/9 per degree, 2..200.
int PieArcPointCount(double sweepDegrees);
// count points of the arc from one angle to another (degrees, either way).
void PieArcPoints(const GPOINT& centre, double rx, double ry, double fromDeg, double toDeg, int count,
                  std::vector<GPOINT>* out);

// One slice of a 3-D pie: its top outline (the arc from the end back to the
// start, the anchor, the first point again) and, when the slice ends beyond
// 180 degrees, the leading arc points of its front wall (empty otherwise).
struct Pie3DSlice {
  std::vector<GPOINT> top;
  std::vector<GPOINT> wallPoints;
};
Pie3DSlice MakePie3DSlice(const PieShape& shape, int slice);
// The closed wall of collected front points: the points, the same points in
// reverse order moved down by depth, the first point again.
std::vector<GPOINT> ClosePieWall(const std::vector<GPOINT>& points, double depth);
// The combined front wall of every slice of a 3-D pie (the uniform wall
// fill's outline), any number of points.
std::vector<GPOINT> PieUniformWall(const PieShape& shape);

// True when the slice spans over 350 degrees and its two end points lie
// within a pixel (pixelX, pixelY page units) of each other.
bool PieSliceIsFullCircle(const PieShape& shape, int slice, double pixelX, double pixelY);

// The wall fill: the record's with the uniform flag, else the slice's fill
// with each colour component lowered by 50.
FILLBUNDLE GetPieWallFill(const PieMapData& record, const FILLBUNDLE& sliceFill);

struct PieText {
  GPOINT edge{0.0, 0.0};
  GPOINT anchor{0.0, 0.0};
  GPOINT leadEnd{0.0, 0.0};
  GPOINT savedLeadEnd{0.0, 0.0};
  double midAngle = 0.0;  // degrees
  std::string text;
  double width = 0.0;
  double height = 0.0;
  int slice = 0;
  double rotation = 0.0;  // degrees the text is turned by (0 horizontal)
};

// The percentage texts of a pie, measured by measure (width and height of a
// text in page units), rotated to begin with the first mid angle over 90
// degrees, then placed and separated.
std::vector<PieText> ComputePieTexts(const PieMapData& record, const PieShape& shape,
                                     const std::function<void(const std::string&, double*, double*)>& measure);
