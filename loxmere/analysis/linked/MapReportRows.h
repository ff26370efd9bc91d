// The columns whose statistics the map report gives for a layer, by the
// layer's map type: each with the object kinds it counts (1 areas, 2
// curves, 4 points), its rule for negative values and the value limits the
// map itself classes with.
#pragma once

#include <vector>

#include "maps/Classification.h"

class PlotLayer;

struct ReportStatisticsColumn {
  int column = 0;
  StatisticsOptions options;
  // A flow map that connects its objects: rows of two IDs (the layer's ID
  // column and this one) and the value column, ranked by pairs.
  bool paired = false;
  int endColumn = -1;
};
// None for a base map. With mapGlobal the map's own "global data" option
// stays in the options (statistics over every row of the column, as the
// Data Manager gives them); without it every column counts the layer's
// linked objects only (the map report's).
std::vector<ReportStatisticsColumn> MapReportStatisticsColumns(PlotLayer* layer, bool mapGlobal = false);
