// Descriptive statistics of the numbers in one column over a span of rows:
// counts, sum, extremes, mean, median and quartiles, dispersion, shape, a
// Kolmogorov-Smirnov test against a normal distribution with its critical
// values, and the significant digits the input cells show.
#pragma once

#include <cstdint>
#include <vector>

#include "vkwks/WksEngine.h"
#include "win/types.h"

struct WksSortProgress;

// Statistic flags: bits 0..26 select results (in the order they are written
// out), bit 31 population formulas instead of sample formulas.
enum : uint32_t {
  WKS_STAT_FIRST_ROW = 0x1,
  WKS_STAT_LAST_ROW = 0x2,
  WKS_STAT_COUNT = 0x4,
  WKS_STAT_MISSING = 0x8,
  WKS_STAT_SUM = 0x10,
  WKS_STAT_MINIMUM = 0x20,
  WKS_STAT_MAXIMUM = 0x40,
  WKS_STAT_RANGE = 0x80,
  WKS_STAT_MEAN = 0x100,
  WKS_STAT_MEDIAN = 0x200,
  WKS_STAT_FIRST_QUARTILE = 0x400,
  WKS_STAT_THIRD_QUARTILE = 0x800,
  WKS_STAT_STANDARD_ERROR = 0x1000,
  WKS_STAT_CONFIDENCE_95 = 0x2000,
  WKS_STAT_CONFIDENCE_99 = 0x4000,
  WKS_STAT_VARIANCE = 0x8000,
  WKS_STAT_AVERAGE_DEVIATION = 0x10000,
  WKS_STAT_STANDARD_DEVIATION = 0x20000,
  WKS_STAT_COEFFICIENT_OF_VARIATION = 0x40000,
  WKS_STAT_SKEWNESS = 0x80000,
  WKS_STAT_KURTOSIS = 0x100000,
  WKS_STAT_KS_STATISTIC = 0x200000,
  WKS_STAT_KS_CRITICAL_90 = 0x400000,
  WKS_STAT_KS_CRITICAL_95 = 0x800000,
  WKS_STAT_KS_CRITICAL_99 = 0x1000000,
  WKS_STAT_MIN_SIGNIFICANT_DIGITS = 0x2000000,
  WKS_STAT_MAX_SIGNIFICANT_DIGITS = 0x4000000,
  WKS_STAT_POPULATION = 0x80000000u,
};
constexpr int kWksStatisticCount = 27;

struct WksStatisticItem {
  double value = 0;
  const char* error = nullptr;  // null: the value is valid; else "#N/A" or "#DIV/0!"
  const char* label;            // results label
  const char* longLabel;        // dialog label
};

class WksColumnStatistics {
 public:
  WksColumnStatistics(HWND sheet, int column, int firstRow, int lastRow);
  void SetColumn(int column, int firstRow, int lastRow);
  WksSortProgress* SetProgressSink(WksSortProgress* sink);
  // The progress units Compute reports for the current span with these flags.
  int ProgressBudget(uint32_t flags) const;
  // False after a reported error, a floating-point fault or a stop from the
  // progress sink.
  bool Compute(uint32_t flags);
  void Reset();
  // The item of bit index 0..26.
  const WksStatisticItem& Item(int index) const { return m_items[index]; }
  const WksStatisticItem& ItemOfFlag(uint32_t bit) const;
  int Counter() const { return m_counter; }
  uint32_t Flags() const { return m_flags; }

  // The flags with what the asked results need.
  static uint32_t CompleteFlags(uint32_t flags);

 private:
  bool Step(int add);
  bool FirstPass();
  bool SecondPass();
  bool OrderStep();
  bool Percentile(int index, int b, int c);
  void SetError(int index, const char* error) { m_items[index].error = error; }
  void Set(int index, double value) { m_items[index].value = value; }
  bool Asked(uint32_t bit) const { return (m_flags & bit) != 0; }

  HWND m_sheet;
  int m_column, m_firstRow, m_lastRow;
  WksSortProgress* m_sink = nullptr;
  int m_counter = 0;
  uint32_t m_flags = 0;
  WksStatisticItem m_items[kWksStatisticCount];
  std::vector<double> m_numbers;  // the numbers of the span in row order
  std::vector<double> m_sorted;   // ascending, once the Kolmogorov-Smirnov pass sorted them
  bool m_isSorted = false;
  int m_n = 0;
  double m_mean = 0, m_sd = 0;
};

// The dialog label of one flag bit; any other value reports 19000 and gives "Error!".
const char* StatisticLongLabel(uint32_t bit);

// The tables and functions the statistics use.
double WksStudentT95(double df);
double WksStudentT99(double df);
// alpha 0: .10, 1: .05, 2: .01; rounded to 3 decimals.
double WksKSCriticalValue(int n, int alpha);
// The normal distribution function (four-term rational approximation).
double WksNormalCdf(double x);
// Significant digits of x as a cell of this format shows it (at most 15).
int WksSignificantDigits(double x, const WksFormat& format);
// floor(x × 10^k + 0.5) / 10^k
double WksRoundDecimals(double x, int k);
