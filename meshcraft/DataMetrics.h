// Data metrics: one statistic of the data that the neighbourhood search
// selects around each node, chosen from a catalogue of 24.
#pragma once

#include <cstdint>

#include "meshcraft/BreakLines.h"
#include "meshcraft/Data.h"
#include "meshcraft/Faults.h"
#include "meshcraft/Grid.h"
#include "meshcraft/SearchRules.h"

namespace grd {

// One row of the catalogue: groups (depth 1) followed by their metrics
// (depth 2), in one constant array that ends with a row of depth -1.
struct CDataMetricsTreeNode {
  std::int32_t depth;
  std::int32_t metric;
  const char* name;
  const char* description;

  CDataMetricsTreeNode& operator=(const CDataMetricsTreeNode& other) = default;

  static const CDataMetricsTreeNode* TreeRoot();
  // The first row with this metric id; null when none before the end.
  static const CDataMetricsTreeNode* FromMetric(int metric);
};

bool DataMetrics_Grid(CGrid& grid, CData& data, CSearch& search, int metric, CFaults& faults,
                      CBreakLines& breaklines);

}  // namespace grd
