// The ordered values of a line graph map and the outlines drawn from them:
// the profile of all distinct values, the part up to an object's value, the
// break index, the mark's transform and the lookup of an object's entry.
#pragma once

#include <vector>

#include "base/Transform.h"
#include "geom/Rect.h"

class LineGraphMapData;

// Inserts v into the ascending distinct values; false (position of the
// equal entry) when it is already there.
bool InsertSortedUnique(std::vector<double>* values, double v, int* position);

struct LineGraphProfileInput {
  std::vector<double> values;  // the values gathered (any order, repeats)
  bool absolute = false;
  bool userLimits = false;
  double limitMin = 0.0;
  double limitMax = 0.0;
  bool breakLine = false;
  double breakValue = 0.0;
};

struct LineGraphProfileResult {
  std::vector<double> ordered;  // ascending, distinct
  int inserted = 0;             // values taken (the break value when new)
  double dataMin = 0.0;
  double dataMax = 0.0;
  int breakIndex = 0;
};

// The ordered values. With user limits only values within them are taken
// and the profile starts and ends at the limits: each limit becomes an entry
// of its own beside the values taken, so every value taken keeps its entry
// (and its object its mark).
LineGraphProfileResult BuildLineGraphOrderedValues(const LineGraphProfileInput& input);

// Writes the ordered values into the record's entries (x, y in thousandths
// of an inch) with the data range, the break index and the taken ends.
void StoreLineGraphOrderedValues(LineGraphMapData* record, const LineGraphProfileResult& result);

// The profile outline in page units: n points, (W, 0), (0, 0) when the base
// height is not 0, the first point again.
std::vector<GPOINT> LineGraphProfileOutline(const LineGraphMapData& record);
// The value part up to entry k: points 0..k, (x of k, 0), (0, 0) when the
// base height is not 0, the first point again.
std::vector<GPOINT> LineGraphValueOutline(const std::vector<GPOINT>& profile, int count, int k, bool base);

// The mark's transform: translate (-W/2, H/2), mirror x when descending,
// rotate by 90 degrees when horizontal, translate to the anchor.
CAffine2D LineGraphMarkTransform(const LineGraphMapData& record, const GPOINT& anchor);

// The entry an object's value is drawn up to: the equal entry, -1 (no mark)
// when there is none or the value lies outside user limits.
int FindLineGraphEntry(const LineGraphMapData& record, double value);
