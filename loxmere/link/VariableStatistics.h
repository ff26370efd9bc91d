// Statistics of one map variable as the Data page shows them: over every
// row of the worksheet (global) or over the rows linked to the layer's
// boundary objects, within user limits when asked, of absolute values when
// asked. The count, the count within the limits, minimum, maximum, sum,
// mean, range and the sample standard deviation.
#pragma once

#include <string>

class CWksDoc;
class PlotLayer;

struct VariableStatistics {
  int count = 0;        // numbers seen
  int activeCount = 0;  // numbers within the limits
  double minimum = 0, maximum = 0, sum = 0, mean = 0, range = 0, deviation = 0;
};

struct VariableStatisticsRequest {
  PlotLayer* layer = nullptr;
  CWksDoc* worksheet = nullptr;
  int idColumn = 0;
  int valueColumn = 0;
  bool global = false;      // all rows, not only the linked ones
  bool useLimits = false;   // only values within [minimum, maximum]
  double minimum = 0, maximum = 0;
  bool absolute = false;    // absolute values
};

// False when no value (within the limits) is found; limits[2] gets the
// smallest and largest value taken.
bool ComputeVariableStatistics(const VariableStatisticsRequest& request, double limits[2], VariableStatistics* out);
// "Count: ..." lines of the statistics, CR LF between them.
std::string FormatVariableStatistics(const VariableStatistics& s);
