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
};
// None for a base map and for the kinds the report gives no statistics
// (pin and flow maps).
std::vector<ReportStatisticsColumn> MapReportStatisticsColumns(PlotLayer* layer);
