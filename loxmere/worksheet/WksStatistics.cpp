/*
 * Computes descriptive statistics for the numeric cells in one worksheet column over a range of
 * rows. Compute first widens the requested flags with the statistics they depend on, then runs up
 * to three stages that must keep their order. The first pass reads the cells into m_numbers and
 * sets count and mean, the second accumulates powers of the deviations from that mean, and the
 * order step sorts or partially selects. Each result lands in m_items as a value or an error text,
 * indexed by the bit number of its flag. A running counter goes to the optional progress sink,
 * which can stop the work, and ProgressBudget predicts its total. The helpers above the class
 * supply table interpolation, critical values and the normal distribution.
 */
#include "worksheet/WksStatistics.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksSort.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

// Error texts that take the place of a value: kNA when there are too few values or no data for the
// statistic, kDiv0 when a denominator is zero.
const char* const kNA = "#N/A";
const char* const kDiv0 = "#DIV/0!";

struct Labels {
  const char* label;
  const char* longLabel;
};
// The position in this table is the bit number of the statistic's flag and also its index in
// m_items. The stages below write results by literal index, such as Set(8, m_mean), so inserting
// or moving an entry means changing those numbers too.
const Labels kLabels[kWksStatisticCount] = {
    {"First input row", "First input row"},
    {"Last input row", "Last input row"},
    {"Number of values", "Number of values"},
    {"Number of missing values", "Number of missing values"},
    {"Sum", "Sum"},
    {"Minimum", "Minimum"},
    {"Maximum", "Maximum"},
    {"Range", "Range"},
    {"Mean", "Mean"},
    {"Median", "Median"},
    {"First quartile", "First quartile (25th percentile)"},
    {"Third quartile", "Third quartile (75th percentile)"},
    {"Standard error", "Standard error of the mean"},
    {"95% confidence interval", "95% confidence interval for the mean"},
    {"99% confidence interval", "99% confidence interval for the mean"},
    {"Variance", "Variance"},
    {"Average deviation", "Average deviation"},
    {"Standard deviation", "Standard deviation"},
    {"Coefficient of variation", "Coefficient of variation"},
    {"Skew", "Coefficient of skewness"},
    {"Kurtosis", "Coefficient of kurtosis"},
    {"Kolmogorov-Smirnov stat", "Kolmogorov-Smirnov goodness of fit for normal distribution"},
    {"Critical K-S stat, alpha=.10", "Critical value of K-S statistic at 90% significance level"},
    {"Critical K-S stat, alpha=.05", "Critical value of K-S statistic at 95% significance level"},
    {"Critical K-S stat, alpha=.01", "Critical value of K-S statistic at 99% significance level"},
    {"Minimum number of significant digits", nullptr},
    {"Maximum number of significant digits", nullptr},
};

// Expects exactly one set bit: 0x100 gives 8. Zero or a combination of flags matches nothing and
// gives -1.
int IndexOf(uint32_t bit)
{
  for (int i = 0; i < kWksStatisticCount; ++i)
    if (bit == (1u << i))
      return i;
  return -1;
}

// A table of evenly spaced segments; between two segments the values are
// joined by a straight line too.
struct Segment {
  // Both ends are tabulated points, so values must hold (last - first) / step + 1 entries.
  // Segments of a table are listed in ascending order without overlap.
  int first, last, step;
  const double* values;
};

// Finds the first segment that ends at or after x and interpolates linearly. With 32 in kT95, x
// falls between 30 (2.042) and 35 (2.030), giving 2.042 - 0.012 * 2 / 5 = 2.0372.
double Lookup(const Segment* segments, int count, double x)
{
  for (int s = 0; s < count; ++s) {
    const Segment& g = segments[s];
    if (x < g.first) {
      // the gap before this segment (callers keep x above the first point)
      const Segment& p = segments[s - 1];
      double y0 = p.values[(p.last - p.first) / p.step], y1 = g.values[0];
      return y0 + (y1 - y0) * (x - p.last) / (g.first - p.last);
    }
    if (x <= g.last) {
      // The last point is returned directly because the interpolation below would read values[i +
      // 1] past the end of the segment.
      if (x == g.last)
        return g.values[(g.last - g.first) / g.step];
      int i = static_cast<int>((x - g.first) / g.step);
      double x0 = g.first + static_cast<double>(i) * g.step;
      return g.values[i] + (g.values[i + 1] - g.values[i]) * (x - x0) / g.step;
    }
  }
  // Beyond the last point the result stays at the final tabulated value.
  const Segment& g = segments[count - 1];
  return g.values[(g.last - g.first) / g.step];
}

const double kT95a[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                        2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                        2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
const double kT95b[] = {2.030, 2.021, 2.014, 2.009, 2.004};
const double kT95c[] = {2.000, 1.994, 1.990, 1.987, 1.984};
const double kT95d[] = {1.972, 1.964, 1.962};
// Segment bounds and array lengths have to agree: 30, 5, 5 and 3 values here. The wider steps at
// higher degrees of freedom work because the quantile changes slowly there.
const Segment kT95[] = {{1, 30, 1, kT95a}, {35, 55, 5, kT95b}, {60, 100, 10, kT95c}, {200, 1000, 400, kT95d}};

const double kT99a[] = {63.657, 9.925, 5.841, 4.604, 4.032, 3.707, 3.499, 3.355, 3.250, 3.169,
                        3.106,  3.055, 3.012, 2.977, 2.947, 2.921, 2.898, 2.878, 2.861, 2.845,
                        2.831,  2.819, 2.807, 2.797, 2.787, 2.779, 2.771, 2.763, 2.756, 2.750};
const double kT99b[] = {2.738, 2.728, 2.719, 2.712, 2.704};
const double kT99c[] = {2.690, 2.678, 2.668, 2.660, 2.653};
const double kT99d[] = {2.648, 2.639, 2.632, 2.626, 2.621};
const double kT99e[] = {2.601, 2.588, 2.584, 2.582, 2.581};
const Segment kT99[] = {{1, 30, 1, kT99a},    {32, 40, 2, kT99b},     {45, 65, 5, kT99c},
                        {70, 110, 10, kT99d}, {200, 1000, 200, kT99e}};

// Above the last tabulated point the value approaches limit in proportion to 1 / df, and it equals
// the table value at that point, so there is no jump. For 95% and df 2000: 1.96 + (1.962 - 1.96) *
// 1000 / 2000 = 1.961. Values of df below 1 are raised to 1, which keeps Lookup from reaching for
// a segment before the first.
double StudentT(const Segment* table, int count, double limit, double df)
{
  const Segment& last = table[count - 1];
  if (df > last.last) {
    double tLast = last.values[(last.last - last.first) / last.step];
    return limit + (tLast - limit) * last.last / df;
  }
  return Lookup(table, count, std::max(df, 1.0));
}

// Each of the three arrays holds 40 values in the same layout: 20 for n = 1 to 20, 10 for 22 to 40
// by 2, 5 for 45 to 65 by 5 and 5 for 70 to 110 by 10. WksKSCriticalValue relies on these offsets.
const double kKS10[] = {0.950, 0.776, 0.636, 0.565, 0.509, 0.468, 0.436, 0.410, 0.387, 0.369, 0.352, 0.338, 0.325,
                        0.314, 0.304, 0.295, 0.286, 0.279, 0.271, 0.265, 0.253, 0.242, 0.233, 0.225, 0.218, 0.211,
                        0.205, 0.199, 0.194, 0.189, 0.179, 0.170, 0.162, 0.155, 0.149, 0.144, 0.135, 0.127, 0.121,
                        0.115};
const double kKS05[] = {0.975, 0.842, 0.708, 0.624, 0.563, 0.519, 0.483, 0.454, 0.430, 0.409, 0.391, 0.375, 0.361,
                        0.349, 0.338, 0.327, 0.318, 0.309, 0.301, 0.294, 0.281, 0.269, 0.259, 0.250, 0.242, 0.234,
                        0.227, 0.221, 0.215, 0.210, 0.198, 0.188, 0.180, 0.172, 0.166, 0.160, 0.150, 0.141, 0.134,
                        0.128};
const double kKS01[] = {0.995, 0.929, 0.829, 0.734, 0.669, 0.617, 0.576, 0.542, 0.513, 0.489, 0.468, 0.449, 0.432,
                        0.418, 0.404, 0.392, 0.381, 0.371, 0.361, 0.352, 0.337, 0.323, 0.311, 0.300, 0.290, 0.281,
                        0.273, 0.265, 0.258, 0.252, 0.238, 0.226, 0.216, 0.207, 0.199, 0.192, 0.179, 0.169, 0.161,
                        0.153};

// Multiplies and divides with rounding to the nearest, as MulDiv does; 64-bit.
long long MulDiv64(long long a, long long b, long long c)
{
  if (c == 0)
    return -1;
  // Works on magnitudes and restores the sign afterwards, so halves round away from zero: 5 * 3 /
  // 2 gives 8 and -5 * 3 / 2 gives -8.
  long long p = a * b;
  bool negative = (p < 0) != (c < 0);
  long long q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
  return negative ? -q : q;
}

// Progress amounts are computed in 64 bits but counted in int, so large ones are capped at the int
// maximum.
int Clamp(long long v) { return static_cast<int>(std::min<long long>(v, 0x7fffffff)); }

// The progress a full sort of count rows costs: count × (count / 5000 + 3) / 2.
long long SortUnits(long long count) { return MulDiv64(count, count / 5000 + 3, 2); }

}  // namespace

// Halves round upwards, also for negative numbers: 2.5 with k = 0 becomes 3, while -2.5 becomes
// -2.
double WksRoundDecimals(double x, int k)
{
  double p = std::pow(10.0, k);
  return std::floor(x * p + 0.5) / p;
}

double WksStudentT95(double df) { return StudentT(kT95, 4, 1.96, df); }
double WksStudentT99(double df) { return StudentT(kT99, 5, 2.5758, df); }

// alpha is an index, not a probability: 0, 1 and 2 select the 90%, 95% and 99% levels, and it is
// used unchecked. Up to n = 110 the table is interpolated: n = 47 at index 1 gives 0.198 - 0.010 *
// 2 / 5 = 0.194. Above that a formula in n takes over: n = 144 gives 1.3581 / 12 - 0.16693 / 144,
// rounded to 0.112.
double WksKSCriticalValue(int n, int alpha)
{
  if (n < 1) {
    WKS_PLACE("Statistics");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return 1;
  }
  static const double c[3] = {1.2239, 1.3581, 1.6276};
  const double* values[3] = {kKS10, kKS05, kKS01};
  const double* v = values[alpha];
  double result;
  if (n > 110) {
    result = c[alpha] / std::sqrt(static_cast<double>(n)) - 0.16693 / n;
  } else {
    const Segment table[] = {{1, 20, 1, v}, {22, 40, 2, v + 20}, {45, 65, 5, v + 30}, {70, 110, 10, v + 35}};
    result = Lookup(table, 4, n);
  }
  return WksRoundDecimals(result, 3);
}

double WksNormalCdf(double x)
{
  if (x == 0)
    return 0.5;
  double z = std::fabs(x);
  double t = 1 + z * (0.196854 + z * (0.115194 + z * (0.000344 + z * 0.019527)));
  double tail = 0.5 / (t * t * t * t);
  return x > 0 ? 1 - tail : tail;
}

// Returns how many significant digits x shows under the cell's format, limited to 0 to 15. The
// numeric type decides whether the count follows from the format's digits setting or from the
// number itself.
int WksSignificantDigits(double x, const WksFormat& format)
{
  if (format.numericType == 2)
    return std::clamp(format.digits + 1, 0, 15);
  // x with 15 significant digits
  char text[64];
  // Precision 14 yields one digit before the point and 14 after it. to_chars writes no terminator,
  // hence the byte kept free and the explicit 0 for strchr and atoi.
  auto written = std::to_chars(text, text + sizeof text - 1, x, std::chars_format::scientific, 14);
  *written.ptr = '\0';
  const char* e = std::strchr(text, 'e');
  int exponent = e ? std::atoi(e + 1) : 0;
  int result;
  switch (format.numericType) {
    case 1:
    case 3: {
      // The digits before the decimal point plus the format's decimals make up the count: 123.4
      // with 2 decimals gives 3 + 2 = 5, while 0.001 with 1 decimal shows no significant digit and
      // gives 0.
      int point = exponent + 1;  // 123.4: 3, 0.001: -2
      if (point < 0 && format.digits < -point)
        result = 0;
      else
        result = point + format.digits;
      break;
    }
    case 0:
    case 4: {
      // Trailing zeros of the mantissa do not count: 1200 is written as 1.2000... and gives 2.
      // Zero has no nonzero digit and gives 1.
      int digits = 0, last = 0;
      for (const char* p = text; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') {
          ++digits;
          if (*p != '0')
            last = digits;
        }
      result = last > 0 ? last : 1;
      break;
    }
    default:
      WKS_PLACE("Statistics");
      ReportWksError(WKS_REPORT_ERROR, 19000);
      result = 0;
  }
  return std::clamp(result, 0, 15);
}

const char* StatisticLongLabel(uint32_t bit)
{
  int i = IndexOf(bit);
  // The two significant-digit statistics have no long label, so asking for theirs is reported as
  // an error just like an invalid flag.
  if (i < 0 || !kLabels[i].longLabel) {
    WKS_PLACE("Statistics");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return "Error!";
  }
  return kLabels[i].longLabel;
}

WksColumnStatistics::WksColumnStatistics(HWND sheet, int column, int firstRow, int lastRow)
    : m_sheet(sheet), m_column(column), m_firstRow(firstRow), m_lastRow(lastRow)
{
  Reset();
}

// Only the range changes. The items keep the results of the previous range until Compute runs
// again.
void WksColumnStatistics::SetColumn(int column, int firstRow, int lastRow)
{
  m_column = column;
  m_firstRow = firstRow;
  m_lastRow = lastRow;
}

// Returns the replaced sink, so a caller can install its own for a while and then put the former
// one back.
WksSortProgress* WksColumnStatistics::SetProgressSink(WksSortProgress* sink)
{
  WksSortProgress* previous = m_sink;
  m_sink = sink;
  return previous;
}

void WksColumnStatistics::Reset()
{
  for (int i = 0; i < kWksStatisticCount; ++i) {
    m_items[i].value = 0;
    m_items[i].error = nullptr;
    m_items[i].label = kLabels[i].label;
    m_items[i].longLabel = kLabels[i].longLabel;
  }
  m_numbers.clear();
  m_sorted.clear();
  m_isSorted = false;
  m_n = 0;
}

const WksStatisticItem& WksColumnStatistics::ItemOfFlag(uint32_t bit) const
{
  int i = IndexOf(bit);
  // A flag that is not a single known bit yields item 0, the first input row, rather than an
  // error.
  return m_items[i < 0 ? 0 : i];
}

// Adds the statistics that the requested ones are calculated from. The order matters: the
// Kolmogorov-Smirnov statistic adds the standard deviation, whose bit lies in 0x1FF000, so the
// last test then adds the count as well.
uint32_t WksColumnStatistics::CompleteFlags(uint32_t f)
{
  if (f & WKS_STAT_KS_STATISTIC)
    f |= WKS_STAT_MEAN | WKS_STAT_STANDARD_DEVIATION;
  if (f & (WKS_STAT_MEDIAN | WKS_STAT_FIRST_QUARTILE | WKS_STAT_THIRD_QUARTILE))
    f |= WKS_STAT_COUNT;
  if (f & 0x1FF000u)
    f |= WKS_STAT_MEAN | WKS_STAT_COUNT;
  return f;
}

namespace {
constexpr uint32_t kFirstPassBits = WKS_STAT_COUNT | WKS_STAT_MISSING | WKS_STAT_SUM | WKS_STAT_MINIMUM |
                                    WKS_STAT_MAXIMUM | WKS_STAT_RANGE | WKS_STAT_MEAN | WKS_STAT_KS_CRITICAL_90 |
                                    WKS_STAT_KS_CRITICAL_95 | WKS_STAT_KS_CRITICAL_99 |
                                    WKS_STAT_MIN_SIGNIFICANT_DIGITS | WKS_STAT_MAX_SIGNIFICANT_DIGITS;
// Bits 12 to 20, standard error through kurtosis: everything derived from deviations from the
// mean.
constexpr uint32_t kSecondPassBits = 0x1FF000u;
constexpr uint32_t kOrderBits = WKS_STAT_MEDIAN | WKS_STAT_FIRST_QUARTILE | WKS_STAT_THIRD_QUARTILE |
                                WKS_STAT_KS_STATISTIC;
}  // namespace

// Has to mirror the amounts the stages add to m_counter. For 100 rows, the median alone costs 100
// for reading and 150 for selection. The Kolmogorov-Smirnov statistic costs 100 + 100 for the two
// passes, 150 for the sort and 100 for the comparison. Percentiles add nothing in that case
// because they reuse the sorted values.
int WksColumnStatistics::ProgressBudget(uint32_t flags) const
{
  uint32_t f = CompleteFlags(flags);
  long long rows = static_cast<long long>(m_lastRow) - m_firstRow + 1;
  long long budget = 0;
  if (f & kFirstPassBits)
    budget += rows;
  if (f & kSecondPassBits)
    budget += rows;
  if (f & WKS_STAT_KS_STATISTIC) {
    budget += SortUnits(rows) + rows;
  } else {
    for (uint32_t bit : {WKS_STAT_MEDIAN, WKS_STAT_FIRST_QUARTILE, WKS_STAT_THIRD_QUARTILE})
      if (f & bit)
        budget += MulDiv64(rows, 3, 2);
  }
  return Clamp(budget);
}

// The sink receives the running total, not the increment. Without a sink the work is never
// stopped.
bool WksColumnStatistics::Step(int add)
{
  m_counter += add;
  return !m_sink || m_sink->Step(m_counter);
}

// Returns false when the sink stops the work, when memory runs out or when a floating-point fault
// was raised. Items already set keep their values in that case, so the return value has to be
// checked before they are used.
bool WksColumnStatistics::Compute(uint32_t flags)
{
  Reset();
  m_counter = 0;
  m_flags = CompleteFlags(flags);
  // Rows are counted from 0 internally and shown from 1.
  Set(0, m_firstRow + 1.0);
  Set(1, m_lastRow + 1.0);
  // Faults are read from the status flags the computation leaves, never by
  // unmasking traps; the caller's floating-point state comes back as it was.
  std::fenv_t saved;
  std::fegetenv(&saved);
  std::feclearexcept(FE_ALL_EXCEPT);
  bool ok = true;
  try {
    if (m_flags & kFirstPassBits)
      ok = FirstPass();
    if (ok && (m_flags & kSecondPassBits))
      ok = SecondPass();
    if (ok && (m_flags & kOrderBits))
      ok = OrderStep();
  } catch (const std::bad_alloc&) {
    WKS_PLACE("Statistics");
    ReportWksError(WKS_REPORT_ERROR, 19001);
    ok = false;
  }
  // The flags must be read before fesetenv, which overwrites them with the caller's. Restoring
  // comes before the report, so the report runs in the caller's floating-point state.
  int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  std::fesetenv(&saved);
  if (raised) {
    const char* kind = (raised & FE_INVALID) ? "Invalid operation" : (raised & FE_DIVBYZERO) ? "Divide by zero"
                                                                                            : "Overflow";
    WKS_PLACE("Statistics");
    ReportWksError(WKS_REPORT_ERROR, 19039, kind);
    return false;
  }
  return ok;
}

bool WksColumnStatistics::FirstPass()
{
  int n = 0, missing = 0;
  double sum = 0, lo = 0, hi = 0;
  // Starting at the opposite ends of the 0 to 15 range lets the first formatted number replace
  // both.
  int minDigits = 15, maxDigits = 0;
  bool digits = Asked(WKS_STAT_MIN_SIGNIFICANT_DIGITS | WKS_STAT_MAX_SIGNIFICANT_DIGITS), anyDigits = false;
  m_numbers.reserve(static_cast<size_t>(m_lastRow - m_firstRow + 1));
  for (int r = m_firstRow; r <= m_lastRow; ++r) {
    double x;
    // The type is checked first, so only number cells are read into the double. Any other cell, or
    // a number whose read fails, counts as missing.
    int type = E().wksGetCellType(m_sheet, r, m_column);
    if (type == WKS_NUMBER && E().wksGetCell(m_sheet, r, m_column, &x, sizeof x) == WKS_NUMBER) {
      if (n == 0) {
        lo = hi = x;
      } else {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
      ++n;
      sum += x;
      m_numbers.push_back(x);
      WksFormat f;
      if (digits && E().wksGetCellFormat(m_sheet, r, m_column, &f)) {
        int d = WksSignificantDigits(x, f);
        minDigits = std::min(minDigits, d);
        maxDigits = std::max(maxDigits, d);
        anyDigits = true;
      }
    } else {
      ++missing;
    }
    if (!Step(1))
      return false;
  }
  m_n = n;
  Set(2, n);
  Set(3, missing);
  Set(4, sum);
  if (n == 0) {
    // Without a single number, the sum stays 0 while minimum, maximum, range, mean, critical
    // values and digit counts have no result.
    for (int i : {5, 6, 7, 8, 22, 23, 24, 25, 26})
      SetError(i, kNA);
    return true;
  }
  Set(5, lo);
  Set(6, hi);
  Set(7, hi - lo);
  m_mean = sum / n;
  Set(8, m_mean);
  if (anyDigits) {
    Set(25, minDigits);
    Set(26, maxDigits);
  } else {
    SetError(25, kNA);
    SetError(26, kNA);
  }
  if (Asked(WKS_STAT_KS_CRITICAL_90 | WKS_STAT_KS_CRITICAL_95 | WKS_STAT_KS_CRITICAL_99))
    for (int a = 0; a < 3; ++a)
      Set(22 + a, WksKSCriticalValue(n, a));
  return true;
}

bool WksColumnStatistics::SecondPass()
{
  int n = m_n;
  bool population = Asked(WKS_STAT_POPULATION);
  // The divisor of the variance, and later the degrees of freedom for the confidence intervals: n
  // for a population, n - 1 for a sample. It is 0 or less for an empty column, and also for a
  // sample of one value.
  double m = population ? n : n - 1.0;
  int rows = m_lastRow - m_firstRow + 1;
  if (m <= 0) {
    for (int i = 12; i <= 20; ++i)
      SetError(i, kNA);
    return Step(rows);
  }
  bool skew = Asked(WKS_STAT_SKEWNESS), kurt = Asked(WKS_STAT_KURTOSIS);
  // A sample needs at least 3 values for skewness and 4 for kurtosis, since the correction factors
  // below contain n - 2 and n - 3.
  if (skew && !population && n <= 2) {
    SetError(19, kNA);
    skew = false;
  }
  if (kurt && !population && n <= 3) {
    SetError(20, kNA);
    kurt = false;
  }
  double s1 = 0, a = 0, s2 = 0, s3 = 0, s4 = 0;
  const double mean = m_mean;
  if (skew || kurt) {
    for (double x : m_numbers) {
      double d = x - mean, d2 = d * d;
      s1 += d;
      a += std::fabs(d);
      s2 += d2;
      s3 += d2 * d;
      s4 += d2 * d2;
    }
  } else {
    for (double x : m_numbers) {
      double d = x - mean;
      s1 += d;
      a += std::fabs(d);
      s2 += d * d;
    }
  }
  // The pass is charged by rows, not by numbers found, to match ProgressBudget.
  if (m_sink) {
    for (int r = 0; r < rows; ++r)
      if (!Step(1))
        return false;
  } else {
    m_counter += rows;
  }
  Set(16, a / n);
  // s1 would be 0 in exact arithmetic. Subtracting s1 * s1 / n removes the error that rounding of
  // the mean brings into s2. For the sample 2, 4, 6: s2 = 8, v = 8 / 2 = 4 and s = 2.
  double v = (s2 - s1 * s1 / n) / m;
  double s = std::sqrt(v);
  m_sd = s;
  Set(15, v);
  Set(17, s);
  // Equal values give no spread. The division has to be avoided, not merely corrected afterwards,
  // because a raised divide-by-zero or invalid flag makes Compute fail as a whole.
  bool zero = v == 0;
  if (skew) {
    if (zero) {
      SetError(19, kDiv0);
    } else {
      // For the sample 1, 2, 6: s3 = 18, v = 7 and f = 2 * 1 / 3, which gives a skewness of 1.458.
      double f = population ? n : (n - 1.0) * (n - 2.0) / n;
      Set(19, WksRoundDecimals(s3 / (f * v * s), 3));
    }
  }
  if (kurt) {
    if (zero) {
      SetError(20, kDiv0);
    } else {
      double nn = n;
      // k2 shifts the result so that a normal distribution comes out near 0. For the sample 1, 2,
      // 3, 4: s4 = 10.25, v = 5 / 3, k1 = 0.3 and k2 = 13.5, which gives -1.2.
      double k1 = population ? nn : (nn - 1) * (nn - 2) * (nn - 3) / (nn * (nn + 1));
      double k2 = population ? 3.0 : 3 * (nn - 1) * (nn - 1) / ((nn - 2) * (nn - 3));
      Set(20, WksRoundDecimals(s4 / (k1 * v * v) - k2, 3));
    }
  }
  if (Asked(WKS_STAT_COEFFICIENT_OF_VARIATION)) {
    if (mean == 0)
      SetError(18, kDiv0);
    else
      Set(18, WksRoundDecimals(s / mean, 5));
  }
  if (Asked(WKS_STAT_STANDARD_ERROR | WKS_STAT_CONFIDENCE_95 | WKS_STAT_CONFIDENCE_99)) {
    double se = s / std::sqrt(static_cast<double>(n));
    Set(12, se);
    // Stores the half-width of the interval around the mean, not its ends. The sample 2, 4, 6 has
    // 2 degrees of freedom, so 4.303 * 1.1547 gives about 4.97.
    Set(13, WksStudentT95(m) * se);
    Set(14, WksStudentT99(m) * se);
  }
  return true;
}

bool WksColumnStatistics::OrderStep()
{
  int count = m_lastRow - m_firstRow + 1;
  int n = m_n;
  // Runs before the percentiles because its full sort leaves m_sorted for them, which saves their
  // selections.
  if (Asked(WKS_STAT_KS_STATISTIC)) {
    m_sorted = m_numbers;
    std::sort(m_sorted.begin(), m_sorted.end());
    m_isSorted = true;
    if (!Step(Clamp(SortUnits(count))))
      return false;
    // Both items are filled by now because CompleteFlags adds them to the request. Their error, if
    // there is one, is passed on as the reason.
    const WksStatisticItem& mean = m_items[8];
    const WksStatisticItem& sd = m_items[17];
    if (n < 1) {
      SetError(21, kNA);
    } else if (mean.error || sd.error) {
      SetError(21, mean.error ? mean.error : sd.error);
    } else if (sd.value == 0) {
      SetError(21, kDiv0);
    } else {
      // Rows without a number are charged at once and the loop adds one per number, so together
      // they make up the budgeted row count.
      m_counter += count - n;
      double d = 0;
      for (int i = 1; i <= n; ++i) {
        double f = WksNormalCdf((m_sorted[i - 1] - m_mean) / m_sd);
        // The empirical distribution jumps from (i - 1) / n to i / n at each sorted value, so the
        // greatest distance is looked for on both sides of the jump.
        d = std::max({d, std::fabs(f - (i - 1.0) / n), std::fabs(f - static_cast<double>(i) / n)});
        if (m_sink && !Step(1))
          return false;
        if (!m_sink)
          ++m_counter;
      }
      Set(21, WksRoundDecimals(d, 3));
    }
  }
  if (Asked(WKS_STAT_MEDIAN) && !Percentile(9, 1, 2))
    return false;
  if (Asked(WKS_STAT_FIRST_QUARTILE) && !Percentile(10, 1, 4))
    return false;
  if (Asked(WKS_STAT_THIRD_QUARTILE) && !Percentile(11, 3, 4))
    return false;
  return true;
}

// Sets the item at index to the b/c quantile of the numbers, for example b = 3 and c = 4 for the
// third quartile. Fewer than c numbers give #N/A.
bool WksColumnStatistics::Percentile(int index, int b, int c)
{
  int count = m_lastRow - m_firstRow + 1;
  int n = m_n;
  int units = Clamp(MulDiv64(count, 3, 2));
  if (n < c) {
    SetError(index, kNA);
    return m_isSorted || Step(units);
  }
  // A zero-based fractional position in sorted order. Ten values have their median at 10 / 2 - 0.5
  // = 4.5, halfway between elements 4 and 5, and their first quartile exactly at element 2.
  double e = static_cast<double>(n) * b / c - 0.5;
  int g = static_cast<int>(std::floor(e));
  double xg, xg1 = 0;
  // From 500 numbers on, the element at the lower position is taken without interpolation.
  bool interpolate = n < 500 && e > g;
  if (m_isSorted) {
    xg = m_sorted[g];
    if (interpolate)
      xg1 = m_sorted[g + 1];
  } else {
    // a partial selection of a working copy
    std::vector<double> work = m_numbers;
    // Afterwards work[g] holds its sorted value and nothing behind it is smaller, so the minimum
    // of the remainder is the next value in order. When interpolating, e lies between g and g + 1
    // and n is at least c, so that remainder is not empty.
    std::nth_element(work.begin(), work.begin() + g, work.end());
    xg = work[g];
    if (interpolate)
      xg1 = *std::min_element(work.begin() + g + 1, work.end());
    if (!Step(units))
      return false;
  }
  Set(index, interpolate ? xg + (xg1 - xg) * (e - g) : xg);
  return true;
}
