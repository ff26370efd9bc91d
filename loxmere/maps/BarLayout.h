// The layout of one object's bar chart: bar lengths, the group's measures,
// its anchor and rectangle, the bar rectangles, increment marks, the 3-D
// faces and the legend's sample values and lengths. Page units, y down.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "geom/Rect.h"
#include "win/types.h"

class BarMapData;

// One laid-out bar.
struct BarRect {
  RECT rect;
  int variable;
  BYTE drawn;
};

struct BarGroupMeasure {
  double up = 0.0;
  double down = 0.0;  // 0 or negative
  double widths = 0.0;
  double widths3D = 0.0;
  double maxDepth = 0.0;
  double maxWidth = 0.0;
  double topHalf = 0.0;
};

struct BarGroupRect {
  RECT rect;
  double textReference = 0.0;
};

// Page units of a length in thousandths of an inch (rounded).
int BarLengthToPageUnits(int thousandths);
// The 3-D depth of a thickness: g_logPerInch x thickness / 1000 x 0.3, truncated.
int BarDepthToPageUnits(int thickness);
// A page coordinate clamped to the page space and truncated.
int BarPageCoordinate(double v);

// The signed length of variable i's bar for value (page units, unclamped).
double ComputeBarLength(const BarMapData& record, int i, double value);
// The bar depth of variable i in this group (0 unless 3-D; stacked bars use
// the first drawn variable's only).
double BarDepthOf(const BarMapData& record, int i, bool firstDrawn);

// values: one per variable, DBL_MAX for none.
BarGroupMeasure MeasureBarGroup(const BarMapData& record, const double* values);
// The anchor of the group for the object's centroid; false for an offset
// type outside 0..5 (the centroid is kept).
bool ComputeBarGroupAnchor(const BarMapData& record, const GPOINT& centroid, const BarGroupMeasure& m,
                           GPOINT* anchor);
BarGroupRect ComputeBarGroupRect(const BarMapData& record, const GPOINT& anchor, const BarGroupMeasure& m);
// The baseline coordinate (y of vertical bars, x of horizontal ones).
double BarBaseline(const BarMapData& record, const GPOINT& anchor, const BarGroupMeasure& m);
void LayoutBars(const BarMapData& record, const GPOINT& anchor, const BarGroupMeasure& m, const double* values,
                std::vector<BarRect>* bars);

// Coordinates of the increment marks inside one bar (y of vertical bars, x
// of horizontal ones), counted from the baseline at base.
std::vector<int> BarMarkCoordinates(const BarMapData& record, int variable, int base, const RECT& bar);

// The top and right faces of a 3-D bar as one 9-point outline.
void MakeBarFaces3D(const RECT& bar, int depth, POINT out[9]);
// The side fill: the record's one side fill, or the variable's fill with
// each colour component lowered by 50.
FILLBUNDLE GetBarSideFill(const BarMapData& record, int variable);

// The increment of a new bar map's marks: mean - min, cut to its integer
// part when that part is at least 1.
double BarIncrementFromStatistics(double mean, double min);

// A legend step larger than 10 that is not whole is cut to its integer part.
double MakeNiceLegendStep(double step);

struct BarLegendSample {
  double value = 0.0;
  std::string prefix;  // "+/-" for magnitudes from the base
  int length = 0;      // page units
};
// The n samples of variable i (n < 1 counts as 1: the range's end alone).
std::vector<BarLegendSample> BarLegendSamples(const BarMapData& record, int i, int n);
