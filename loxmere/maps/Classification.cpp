// Statistics and class limits of the classed maps.
#include "maps/Classification.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Exceptions.h"
#include "afx/Input.h"
#include "core/Messages.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/ColorMap.h"
#include "thematic/LevelTable.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SharedRecords.h"

namespace {

// Any hook in here may be empty: the code below tests each one before it calls it, so the
// calculations also run with no user interface installed.
ClassificationUi g_ui;

// The range of a 32-bit integer. Limits are rounded to whole numbers only when the data lies
// strictly inside it, and the upper end also guards the conversion of a class count to int.
constexpr double kIntMin = -2147483648.0;
constexpr double kIntMax = 2147483647.0;

void StatusText(const char* text)
{
  if (g_ui.statusText)
    g_ui.statusText(text);
}

// A gauge from 0 to 100 for the length of a scope.
class Gauge {
 public:
  // Without a begin hook the handle stays null, which turns Step and the destructor into no-ops.
  explicit Gauge(const char* text) : m_handle(g_ui.beginGauge ? g_ui.beginGauge(text) : nullptr) {}
  ~Gauge()
  {
    if (m_handle && g_ui.endGauge)
      g_ui.endGauge(m_handle);
  }
  // Not copyable, because two owners of one handle would end the same gauge twice.
  Gauge(const Gauge&) = delete;
  Gauge& operator=(const Gauge&) = delete;
  // False when the user cancelled.
  bool Step(int percent)
  {
    // A percentage equal to the last one is not passed on, which spares the hook repeated calls
    // from tight loops. Without a gauge the answer is true, so that the calling loop goes on.
    if (!m_handle || !g_ui.stepGauge || percent == m_last)
      return true;
    m_last = percent;
    return g_ui.stepGauge(m_handle, percent);
  }

 private:
  void* m_handle;
  // Starts at -1 so that the first step, at 0 percent, still reaches the hook.
  int m_last = -1;
};

// Running sums of the active values.
// The value after the negative rule and the limits; false when it is left out.
bool ActiveValue(const StatisticsOptions& options, double* v)
{
  // The sign rule comes before the limits, so the limits see the changed value: with
  // NEGATIVE_ABSOLUTE and limits 0 to 10, -5 becomes 5 and is active. In a mode other than these
  // two, a negative value goes on to the limits as it is.
  if (*v < 0.0) {
    if (options.negativeMode == NEGATIVE_SKIP)
      return false;
    if (options.negativeMode == NEGATIVE_ABSOLUTE)
      *v = -*v;
  }
  // Both ends are inclusive: a value equal to lower or upper stays in.
  return !(options.limits && (*v < options.lower || *v > options.upper));
}

// Gathers count, extremes and sums in one pass. The caller hands in a freshly reset stats and
// afterwards passes sumSquares to FinishStatistics, which derives the mean and deviation. The
// values vector is optional and receives the active values in the order they arrive, unsorted.
struct Accumulator {
  DataStatistics* stats;
  const StatisticsOptions& options;
  std::vector<double>* values;
  double sumSquares = 0.0;

  // A numeric value of one object or row.
  void Add(double v)
  {
    // Counted before the value can be left out, so that count minus active gives the inactive
    // values shown by FormatStatisticsText.
    ++stats->count;
    if (!ActiveValue(options, &v))
      return;
    // The first active value sets both extremes. Starting from zero instead would give a minimum
    // of 0 for data such as 5, 8, 9.
    if (stats->active == 0) {
      stats->min = v;
      stats->max = v;
    } else {
      stats->min = std::min(stats->min, v);
      stats->max = std::max(stats->max, v);
    }
    stats->sum += v;
    sumSquares += v * v;
    ++stats->active;
    if (values)
      values->push_back(v);
  }
};

bool KindCounts(int kind, int mask);

// Calls f(object, value) for each object of the list in the kind mask that
// has a value, the running number of those walked in the status bar.
template <class F>
void ForEachObjectValue(MapValueSource& source, CDisplayList* list, int kindMask, F f)
{
  int counted = 0;
  char text[64];
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* object = list->GetNextObject(pos);
    if (!KindCounts(object->m_kind, kindMask))
      continue;
    // The text is renewed at every tenth object that passes the mask, starting with the first.
    if (counted % 10 == 0) {
      std::snprintf(text, sizeof text, "Computing linked data: %d", counted);
      StatusText(text);
    }
    ++counted;
    double v;
    // Objects without data are passed over here, so f need not test for them. A NaN let through
    // would also break the ordering that the later sorts rely on.
    if (source.GetObjectValue(object, &v) && v != kNoDataValue && !std::isnan(v))
      f(object, v);
  }
  StatusText(nullptr);
}

// The sample standard deviation from the running sums, with active - 1 as divisor. For 2, 4, 6 the
// squares add up to 56 and sum times mean is 12 * 4 = 48, so the deviation is sqrt(8 / 2) = 2. A
// single value has a deviation of 0.
void FinishStatistics(DataStatistics* stats, double sumSquares)
{
  if (stats->active <= 0)
    return;
  stats->mean = stats->sum / stats->active;
  stats->range = stats->max - stats->min;
  stats->stdDev = 0.0;
  if (stats->active > 1) {
    const double bracket = sumSquares - stats->sum * stats->mean;
    // With equal or nearly equal values, rounding can push the bracket slightly below zero, where
    // the square root would give NaN; the deviation then stays 0.
    if (bracket > 0.0)
      stats->stdDev = std::sqrt(bracket / (stats->active - 1));
  }
}

// Bit 1 of the mask takes areas, bit 2 curves and bit 4 points, so 7 takes the three of them.
// Objects of other kinds do not count under any mask.
bool KindCounts(int kind, int mask)
{
  return (kind == DOK_AREA && (mask & 1)) || (kind == DOK_CURVE && (mask & 2)) ||
         (kind == DOK_POINT && (mask & 4));
}

// Class must be the true element type of the table, since the untyped pointer is indexed with its
// size. A wrong type would write the limits into the middle of other records.
template <class Class>
void SetArrayLimits(void* table, int index, double lower, double upper)
{
  Class& c = static_cast<Class*>(table)[index];
  c.min = lower;
  c.max = upper;
}

void Report5098(MapValueSource& source, bool quiet)
{
  if (quiet)
    return;
  const std::string letters = source.GetColumnLetters();
  SET_ERRLOC();
  ReportError(5098, letters.c_str());
}

// The range of the statistics, widened by the optional overall limits.
void WidenRange(double* low, double* high, const double* overallLow, const double* overallHigh)
{
  if (overallLow && overallHigh) {
    *low = std::min(*low, *overallLow);
    *high = std::max(*high, *overallHigh);
  }
}

// Sorted values of the variable for a classification: active count, 0 with
// 5098 (unless quiet), -1 silently.
int GatherSorted(MapValueSource& source, const StatisticsOptions& options, bool quiet, double* low, double* high,
                 DataStatistics* stats, std::vector<double>* sorted)
{
  // Works on a copy, because the classifications take areas, curves and points whatever kind mask
  // the caller's options carry.
  StatisticsOptions o = options;
  o.kindMask = 7;
  const int n = ComputeColumnStatistics(source, o, low, high, stats, sorted);
  if (n == 0)
    Report5098(source, quiet);
  // Covers both failures, so a caller never finds values beside a result of 0 or -1.
  if (n <= 0)
    sorted->clear();
  return n;
}

}  // namespace

// Replaces the whole set of hooks at once and hands back the former set, so that a caller can put
// it back later.
ClassificationUi SetClassificationUi(const ClassificationUi& ui)
{
  const ClassificationUi old = g_ui;
  g_ui = ui;
  return old;
}

// ---- Statistics -----------------------------------------------------------

int ComputeColumnStatistics(MapValueSource& source, const StatisticsOptions& options, double* rangeLow,
                            double* rangeHigh, DataStatistics* stats, std::vector<double>* sorted)
{
  *stats = DataStatistics();
  if (sorted)
    sorted->clear();
  // No data gives 0, the same result as data without an active value; the classifications report
  // both with 5098.
  if (!source.HasData())
    return 0;
  Accumulator acc{stats, options, sorted};
  try {
    CWaitCursor wait;
    if (sorted)
      sorted->reserve(100);
    // Global statistics read every row of the source, whether or not an object is linked to it.
    // Otherwise the values come from the objects of the list that the kind mask admits.
    if (options.global) {
      const int rows = source.GetRowCount();
      Gauge gauge("Computing global data...");
      // About a hundred gauge steps for a long table. The minimum of 1 keeps the modulo below from
      // dividing by zero when there are fewer than 100 rows.
      const int step = std::max(1, rows / 100);
      for (int row = 0; row < rows; ++row) {
        double v;
        if (source.GetRowValue(row, &v) && !std::isnan(v))
          acc.Add(v);
        // The product is formed in 64 bits, as row * 100 would overflow an int from about 21.5
        // million rows on. A cancel ends the reading but not the calculation: the statistics then
        // describe the rows read so far.
        if (row % step == 0 && !gauge.Step(static_cast<int>(static_cast<int64_t>(row) * 100 / rows)))
          break;
      }
    } else if (CDisplayList* list = source.GetObjects()) {
      ForEachObjectValue(source, list, options.kindMask, [&](DisplayObject*, double v) { acc.Add(v); });
    }
    if (sorted && stats->active > 0)
      std::sort(sorted->begin(), sorted->end());
  } catch (const std::bad_alloc&) {
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity
    // although memory has just run out.
    if (sorted)
      std::vector<double>().swap(*sorted);
    return -1;
  }
  FinishStatistics(stats, acc.sumSquares);
  if (stats->active <= 0) {
    if (sorted)
      sorted->clear();
    return 0;
  }
  // With limits in force the range is the limits themselves, not the extremes found: data from 12
  // to 80 under limits 0 to 100 gives 0 and 100. The range is written only when both pointers are
  // given.
  if (rangeLow && rangeHigh) {
    *rangeLow = options.limits ? options.lower : stats->min;
    *rangeHigh = options.limits ? options.upper : stats->max;
  }
  return stats->active;
}

// Statistics of a plain array, which need not be sorted. It resets stats, so callers that count
// rows or objects themselves must set count after this call, as the three functions below do.
void ComputeValueStatistics(const double* values, int n, DataStatistics* stats)
{
  *stats = DataStatistics();
  StatisticsOptions options;
  Accumulator acc{stats, options, nullptr};
  for (int i = 0; i < n; ++i)
    acc.Add(values[i]);
  FinishStatistics(stats, acc.sumSquares);
}

// Builds tab-separated lines of name and value. The three counts are printed as integers, and the
// six measures go through the label format, or through the default one when format is null.
void FormatStatisticsText(const DataStatistics& stats, const LABELFORMAT* format, std::string* text)
{
  if (stats.active <= 0) {
    *text = "Statistics are unavailable";
    return;
  }
  LABELFORMAT general;
  if (!format) {
    vkc::InitDefaultLabelFormat(&general);
    format = &general;
  }
  char head[128];
  std::snprintf(head, sizeof head, "Count\t%d\r\nActive\t%d\r\nInactive\t%d\r\n", stats.count, stats.active,
                stats.count - stats.active);
  *text = head;
  const struct {
    const char* name;
    double value;
  } lines[] = {{"Min\t", stats.min},   {"Max\t", stats.max},   {"Range\t", stats.range},
               {"Sum\t", stats.sum},   {"Mean\t", stats.mean}, {"Std. dev.\t", stats.stdDev}};
  // The head already ends with a line break, so the break is put before each later line; the text
  // then has none at its end.
  for (size_t i = 0; i < std::size(lines); ++i) {
    if (i)
      *text += "\r\n";
    *text += lines[i].name;
    *text += vkc::FormatNumberString(format, lines[i].value);
  }
}

// ---- Statistics of rows naming two objects, and by object ---------------------

std::unordered_map<std::string, DisplayObject*> IndexObjectsByPID(CDisplayList* list)
{
  // Maps the text of an object's ID label to the object. Objects without such a label are left
  // out, and of several with the same ID the first in the list stays, since emplace does not
  // replace. The pointers are borrowed from the list, so the index must not outlive its objects.
  std::unordered_map<std::string, DisplayObject*> index;
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (DL_Text* pid = o->GetPIDLabel())
      index.emplace(std::string(static_cast<const char*>(pid->m_text)), o);
  }
  return index;
}

// Removes spaces and tabs from both ends and keeps those inside. A text of blanks alone becomes
// empty.
std::string TrimIdText(const std::string& s)
{
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos)
    return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

namespace {

// The ID is trimmed before the search, so a cell holding " A12 " finds the object labelled "A12".
// Null when no object has the ID.
DisplayObject* FindIndexed(const std::unordered_map<std::string, DisplayObject*>& index, const std::string& id)
{
  auto it = index.find(TrimIdText(id));
  return it == index.end() ? nullptr : it->second;
}

}  // namespace

// Statistics of rows that name two objects. In linked mode a row's value is active when both IDs
// are found among the objects; in global mode the IDs are not looked at. Returns the number of
// active values, 0 without any and -1 when memory runs out.
int ComputeLinkedColumnStatistics(IdPairRows& rows, CDisplayList* objects, const StatisticsOptions& options,
                                  double* rangeLow, double* rangeHigh, DataStatistics* stats,
                                  std::vector<double>* sorted)
{
  *stats = DataStatistics();
  if (sorted)
    sorted->clear();
  std::vector<double> values;
  int count = 0;
  try {
    CWaitCursor wait;
    Gauge gauge(options.global ? "Computing global data" : "Computing linked data...");
    // Global mode does not look objects up, so it is spared the walk through the list.
    const auto index = options.global ? std::unordered_map<std::string, DisplayObject*>() : IndexObjectsByPID(objects);
    const int n = rows.GetRowCount();
    const int step = std::max(1, n / 100);
    for (int row = 0; row < n; ++row) {
      std::string a, b;
      double v;
      if (!rows.GetRow(row, &a, &b, &v) || std::isnan(v))
        continue;
      // Counted before the rules and the ID lookup, so a row whose IDs match no object still shows
      // among the inactive ones.
      ++count;
      if (!ActiveValue(options, &v))
        continue;
      if (!options.global && (!FindIndexed(index, a) || !FindIndexed(index, b)))
        continue;
      values.push_back(v);
      if (row % step == 0 && !gauge.Step(static_cast<int>(static_cast<int64_t>(row) * 100 / n)))
        break;
    }
    std::sort(values.begin(), values.end());
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (values.empty()) {
    // The count is kept even without active values, so that the caller can tell rows that were
    // left out from a table without rows.
    stats->count = count;
    return 0;
  }
  ComputeValueStatistics(values.data(), static_cast<int>(values.size()), stats);
  // Set after ComputeValueStatistics, which resets stats and knows only the active values.
  stats->count = count;
  if (rangeLow && rangeHigh) {
    *rangeLow = options.limits ? options.lower : stats->min;
    *rangeHigh = options.limits ? options.upper : stats->max;
  }
  if (sorted)
    *sorted = std::move(values);
  return stats->active;
}

// Like the linked statistics, but it keeps the two objects beside each value, ordered by value.
// The result is the number of pairs, or -1 with pairs emptied when memory runs out.
int ComputePairedStatistics(IdPairRows& rows, CDisplayList* objects, const StatisticsOptions& options,
                            DataStatistics* stats, std::vector<ObjectValueRecord>* pairs)
{
  *stats = DataStatistics();
  pairs->clear();
  try {
    CWaitCursor wait;
    Gauge gauge("Computing paired data...");
    const auto index = IndexObjectsByPID(objects);
    pairs->reserve(100);
    const int n = rows.GetRowCount();
    const int step = std::max(1, n / 100);
    int count = 0;
    for (int row = 0; row < n; ++row) {
      if (row % step == 0 && !gauge.Step(static_cast<int>(static_cast<int64_t>(row) * 100 / n)))
        break;
      std::string a, b;
      double v;
      if (!rows.GetRow(row, &a, &b, &v) || std::isnan(v))
        continue;
      // a row counts when it names two objects of the layer
      DisplayObject* second = FindIndexed(index, b);
      // The first ID is looked up only when the second was found. A row naming the same object
      // twice is passed over, and since this comes before the counting, such rows and unmatched
      // ones are missing from count as well.
      DisplayObject* first = second ? FindIndexed(index, a) : nullptr;
      if (!first || first == second)
        continue;
      ++count;
      if (!ActiveValue(options, &v))
        continue;
      pairs->push_back(ObjectValueRecord{first, second, v});
    }
    // The sort is stable, so pairs of equal value keep the order of their rows.
    std::stable_sort(pairs->begin(), pairs->end(),
                     [](const ObjectValueRecord& x, const ObjectValueRecord& y) { return x.value < y.value; });
    std::vector<double> values;
    values.reserve(pairs->size());
    for (const ObjectValueRecord& p : *pairs)
      values.push_back(p.value);
    if (!values.empty())
      ComputeValueStatistics(values.data(), static_cast<int>(values.size()), stats);
    stats->count = count;
  } catch (const std::bad_alloc&) {
    pairs->clear();
    return -1;
  }
  return static_cast<int>(pairs->size());
}

// One record for each object with an active value, in ascending order of value; the second object
// of the record stays null. Objects with equal values keep their list order.
int ComputeColumnStatisticsByArea(MapValueSource& source, const StatisticsOptions& options, DataStatistics* stats,
                                  std::vector<ObjectValueRecord>* objects)
{
  *stats = DataStatistics();
  objects->clear();
  CDisplayList* list = source.HasData() ? source.GetObjects() : nullptr;
  if (!list)
    return 0;
  try {
    CWaitCursor wait;
    std::vector<double> values;
    int count = 0;
    ForEachObjectValue(source, list, options.kindMask, [&](DisplayObject* object, double v) {
      // Counts objects that have a value, including those which the negative rule or the limits
      // then leave out.
      ++count;
      if (!ActiveValue(options, &v))
        return;
      objects->push_back(ObjectValueRecord{object, nullptr, v});
      values.push_back(v);
    });
    std::stable_sort(objects->begin(), objects->end(),
                     [](const ObjectValueRecord& x, const ObjectValueRecord& y) { return x.value < y.value; });
    if (!values.empty())
      ComputeValueStatistics(values.data(), static_cast<int>(values.size()), stats);
    stats->count = count;
  } catch (const std::bad_alloc&) {
    objects->clear();
    return -1;
  }
  return static_cast<int>(objects->size());
}

// ---- Sorted arrays --------------------------------------------------------

int FindSortedIndex(const double* values, int count, double value, bool clamp)
{
  // A binary search in ascending values. It returns the place of an equal value, not necessarily
  // the first of several, or else the place where value would be inserted. In 1, 3, 5 the value 4
  // gives 2, and 9 gives 3, or 2 with clamp. An empty array gives 0 either way, so a clamped
  // result needs a count above zero before it is used as an index.
  int lo = 0;
  int hi = count;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (values[mid] == value)
      return mid;
    if (values[mid] < value)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (clamp)
    lo = std::clamp(lo, 0, std::max(0, count - 1));
  return lo;
}

void InsertSortedValue(std::vector<double>& values, double value)
{
  // Room is made for 100 more values at a time, so most insertions move elements without a new
  // allocation.
  if (values.size() == values.capacity())
    values.reserve(values.size() + 100);
  const int at = FindSortedIndex(values.data(), static_cast<int>(values.size()), value, false);
  values.insert(values.begin() + at, value);
}

// The value at the fraction numerator / denominator of the sorted data, each value being taken as
// the middle of its share. For the median of four values t = 4 * 1 / 2 - 0.5 = 1.5, halfway
// between values[1] and values[2]. Positions before the first or after the last value give that
// end value.
double InterpolateSortedValue(const double* values, int count, double numerator, double denominator)
{
  if (count <= 0)
    return 0.0;
  const double t = count * numerator / denominator - 0.5;
  double p = std::floor(t);
  // Written as a negation so that a NaN position, as from 0 / 0, also falls to the first value; a
  // plain p < 0.0 would let it through to the conversion to int.
  if (!(p >= 0.0))
    p = 0.0;
  if (p > count - 1)
    p = count - 1;
  const int i = static_cast<int>(p);
  if (t > p && i + 1 < count)
    return values[i] + (t - p) * (values[i + 1] - values[i]);
  return values[i];
}

// ---- Class limits ---------------------------------------------------------

void SetClassLimits(int mapType, void* table, int index, double lower, double upper)
{
  // The map type decides how table is read, so the two must belong together. The array cases do
  // not check index against a size; it has to lie inside the caller's array. For an unlisted type
  // nothing is written.
  switch (mapType) {
    case 1081:
      SetArrayLimits<HatchClass>(table, index, lower, upper);
      break;
    case 1086:
    case 1094:
      SetArrayLimits<ValueClass>(table, index, lower, upper);
      break;
    case 1087:
      SetArrayLimits<MarkerClass>(table, index, lower, upper);
      break;
    case 1089:
      SetArrayLimits<FlowClass>(table, index, lower, upper);
      break;
    case 1091:
      SetArrayLimits<TerritoryClass>(table, index, lower, upper);
      break;
    // A level table holds one value per level, so the lower limit is stored and upper is ignored.
    // Its index is checked, and one out of range throws.
    case 1093: {
      CLevelTable& levels = *static_cast<CLevelTable*>(table);
      if (index < 0 || index >= levels.GetCount())
        AfxThrowInvalidArgException();
      levels[index].value = lower;
      break;
    }
    default:
      break;
  }
}

int ComputeEqualIntervalBreaks(int mapType, void* table, int classCount, double low, double high,
                               double* interval, bool integerLimits)
{
  if (classCount < 1)
    return 0;
  double step = (high - low) / classCount;
  // A step this small against low would be lost when added to it. With low and high both 5 the
  // step would be 0; 0.01 gives three classes the lower limits 5, 5.01 and 5.02.
  if (std::fabs(low) * std::ldexp(1.0, -52) > std::fabs(step)) {
    step = 0.01;
  } else if (integerLimits && step > 10.0 && low > kIntMin && high < kIntMax) {
    // Whole limits: 0.5 to 100.2 in four classes has a step of 24.925, which becomes 24, and the
    // range becomes 0 to 101. The limits are then 0, 24, 48, 72 and 101, the last class taking
    // what the rounding left over.
    step = std::floor(step);
    low = std::floor(low);
    high = mapType == 1093 ? std::floor(high) : std::ceil(high);
  }
  for (int i = 0; i < classCount; ++i) {
    // Each upper limit is computed from low rather than added up, so rounding errors do not pile
    // up, and the last one is high itself.
    const double upper = i == classCount - 1 ? high : low + (i + 1) * step;
    SetClassLimits(mapType, table, i, low + i * step, upper);
  }
  if (interval)
    *interval = step;
  return 1;
}

int ComputeEqualNumberBreaks(int mapType, void* table, int classCount, const double* v, int n, bool integerLimits)
{
  if (classCount < 1 || n < 1)
    return 0;
  // Rounding is used only when a class spans more than 10 on average, since in narrower classes
  // whole limits would shift the values too much.
  const bool integer = integerLimits && v[0] > kIntMin && v[n - 1] < kIntMax && (v[n - 1] - v[0]) / classCount > 10.0;
  double top = v[n - 1];
  if (integer)
    top = mapType == 1093 ? std::floor(top) : std::ceil(top);
  // The limit taken from position p, rounded in integer mode.
  auto limitAt = [&](int p) {
    // A position past the data stands for the upper end. Classes that start there, after the
    // values have run out, get top as both limits.
    if (p >= n)
      return top;
    const double x = v[p];
    if (!integer)
      return x;
    const double f = std::floor(x);
    // Rounding down is accepted only if the limit stays above the value before it, which would
    // otherwise change class. With 12.1 before 12.6, 12 fails; 13 is taken if the value after is
    // greater than 13, and else 12.6 itself.
    if (p == 0 || f > v[p - 1])
      return f;
    if (f != x && p < n - 1 && f + 1.0 < v[p + 1])
      return f + 1.0;
    return x;
  };
  int s = 0;
  for (int i = 0; i < classCount; ++i) {
    // The values left are shared among the classes left, rounded up: ten values in three classes
    // make 4, 3 and 3. Working from the remainder lets later classes even out a cut that was
    // moved.
    int e = s + (n - s + (classCount - i) - 1) / (classCount - i);
    // A cut may not part equal values, as one limit could not separate them. In 1, 2, 5, 5, 5, 5,
    // 9, 10 with two classes the cut at 4 falls among the fives; m becomes 6 and j becomes 1.
    // Moving up by 2 is nearer than moving down by 3, so the cut goes to 6. It also goes up when j
    // has reached s, since the class would be empty.
    if (e < n && e > s && v[e - 1] == v[e]) {
      int j = std::max(e - 2, s);
      while (j > s && v[j] == v[e])
        --j;
      int m = e + 1;
      while (m < n && v[m] == v[e])
        ++m;
      e = (j == s || (m - e) <= (e - j)) ? m : j;
    }
    SetClassLimits(mapType, table, i, limitAt(s), limitAt(e));
    s = e;
  }
  return n;
}

// ---- Natural breaks grouping ----------------------------------------------

double SumAbsDeviationFromMedian(const double* sorted, int first, int last)
{
  // For an even number of values this is the lower of the two middle ones; the sum of deviations
  // is the same for both.
  const double median = sorted[(first + last) / 2];
  long double sum = 0.0L;
  for (int i = first; i <= last; ++i)
    sum += std::fabs(static_cast<long double>(sorted[i]) - median);
  return static_cast<double>(sum);
}

namespace {

// Group costs in constant time from prefix sums (extended precision, so
// that the sums of integer data are exact and the others near it).
class DeviationCosts {
 public:
  // Keeps the pointer and copies no values, so the array must outlive this object. m_prefix[i] is
  // the sum of the first i values.
  DeviationCosts(const double* v, int n) : m_v(v), m_prefix(static_cast<size_t>(n) + 1)
  {
    m_prefix[0] = 0.0L;
    for (int i = 0; i < n; ++i)
      m_prefix[static_cast<size_t>(i) + 1] = m_prefix[static_cast<size_t>(i)] + v[i];
  }
  // The summed distance from the median of a..b, split at the median. For 1, 2, 4, 9 the median is
  // 2: above it 13 - 2 * 2 = 9, below it 1 * 2 - 1 = 1, together 10. The values must be sorted, or
  // the two parts would no longer be sums of positive distances.
  double Cost(int a, int b) const
  {
    const int m = (a + b) / 2;
    const long double med = m_v[m];
    const long double above = (m_prefix[static_cast<size_t>(b) + 1] - m_prefix[static_cast<size_t>(m) + 1]) -
                              static_cast<long double>(b - m) * med;
    const long double below = static_cast<long double>(m - a) * med -
                              (m_prefix[static_cast<size_t>(m)] - m_prefix[static_cast<size_t>(a)]);
    const long double total = above + below;
    // Rounding can leave a tiny negative sum for equal values, which is taken as 0.
    return total > 0.0L ? static_cast<double>(total) : 0.0;
  }

 private:
  const double* m_v;
  std::vector<long double> m_prefix;
};

// A run of sorted values from first to last, both included, with its cost and the costs of the two
// halves at its best split.
struct Group {
  int first, last;
  double cost;
  // The best split, found once per group.
  bool splitKnown = false;
  int split = -1;
  double left = 0.0, right = 0.0;
};

// Tries each cut that leaves both halves non-empty. The comparison is strict, so the lowest of
// equally good cuts stays. A group of one value has no cut and keeps split at -1.
template <class CostFn>
void BestSplit(Group& g, const CostFn& cost)
{
  if (g.splitKnown)
    return;
  g.splitKnown = true;
  g.split = -1;
  for (int j = g.first; j < g.last; ++j) {
    const double l = cost(g.first, j);
    const double r = cost(j + 1, g.last);
    if (g.split < 0 || l + r < g.left + g.right) {
      g.split = j;
      g.left = l;
      g.right = r;
    }
  }
}

// Starts with one group and, in each pass, makes the single split that gives the lowest total
// cost. Earlier cuts are not reconsidered, so the result is a stepwise one, not a search over
// every grouping. In 1, 2, 10, 11 the first cut falls after 2, at a cost of 1 + 1 = 2 against 9
// for the other two cuts. A cancel returns false with out empty.
template <class CostFn>
bool DivisiveGroups(int n, int k, const CostFn& cost, std::vector<SortedGroup>* out, Gauge* gauge)
{
  out->clear();
  if (n <= 0 || k <= 0)
    return true;
  std::vector<Group> groups;
  groups.reserve(static_cast<size_t>(k));
  // The cost of 0 is not used: with a single group there are no others to add up, and the first
  // split replaces it.
  groups.push_back({0, n - 1, 0.0});
  for (int pass = 1; pass < k; ++pass) {
    if (gauge && !gauge->Step(static_cast<int>(groups.size() * 100 / k)))
      return false;
    int chosen = -1;
    double best = 0.0;
    for (size_t g = 0; g < groups.size(); ++g) {
      if (groups[g].last <= groups[g].first)
        continue;
      BestSplit(groups[g], cost);
      double total = groups[g].left + groups[g].right;
      for (size_t o = 0; o < groups.size(); ++o)
        if (o != g)
          total += groups[o].cost;
      if (chosen < 0 || total < best) {
        chosen = static_cast<int>(g);
        best = total;
      }
    }
    if (chosen < 0)
      continue;
    Group& g = groups[static_cast<size_t>(chosen)];
    // The right half is taken from g before g is cut down to the left half, which overwrites last.
    Group right{g.split + 1, g.last, g.right};
    g.last = g.split;
    g.cost = g.left;
    // The group has new bounds, so its remembered split no longer holds. The other groups keep
    // theirs and are not searched again.
    g.splitKnown = false;
    groups.push_back(right);
  }
  for (const Group& g : groups)
    out->push_back({g.first, g.last});
  // New groups were appended at the end, so the order of the values has to be restored before
  // neighbours are compared.
  std::sort(out->begin(), out->end(), [](const SortedGroup& a, const SortedGroup& b) { return a.first < b.first; });
  // With fewer values than classes the last group is repeated, so that callers can index k groups:
  // two values in four classes give groups 0, 1, 1, 1.
  while (static_cast<int>(out->size()) < k)
    out->push_back(out->back());
  return true;
}

}  // namespace

bool ComputeNaturalBreakGroups(const double* sorted, int n, int classCount, std::vector<SortedGroup>* groups)
{
  CWaitCursor wait;
  Gauge gauge("Computing natural breaks...");
  const DeviationCosts costs(sorted, n);
  return DivisiveGroups(n, classCount, [&](int a, int b) { return costs.Cost(a, b); }, groups, &gauge);
}

// The same grouping with each cost summed up directly from the values, without prefix sums, gauge
// or cancel. It is slower by the length of the groups.
void ComputeNaturalBreakGroupsDirect(const double* sorted, int n, int classCount, std::vector<SortedGroup>* groups)
{
  DivisiveGroups(
      n, classCount, [&](int a, int b) { return SumAbsDeviationFromMedian(sorted, a, b); }, groups, nullptr);
}

int ComputeNaturalBreaks(int mapType, void* table, int classCount, double low, double high, const double* v,
                         int n, bool integerLimits)
{
  if (classCount < 1 || n < 1)
    return 0;
  const bool integer = integerLimits && low > kIntMin && high < kIntMax && (high - low) / classCount > 10.0;
  if (integer) {
    low = std::floor(low);
    high = mapType == 1093 ? std::floor(high) : std::ceil(high);
  }
  std::vector<SortedGroup> groups;
  // A cancel leaves the table as it was, since limits are written only at the end.
  if (!ComputeNaturalBreakGroups(v, n, classCount, &groups))
    return 0;
  std::vector<double> lower(static_cast<size_t>(classCount));
  std::vector<double> upper(static_cast<size_t>(classCount));
  for (int i = 0; i < classCount; ++i) {
    const SortedGroup& g = groups[static_cast<size_t>(i)];
    lower[i] = v[g.first];
    if (i == classCount - 1) {
      upper[i] = high;
      continue;
    }
    const double next = v[groups[static_cast<size_t>(i) + 1].first];
    // The upper limit lies 1 above the group's last value, but not beyond the next group's first:
    // after 4 it is 5 when 9 follows, and 4.5 when 4.5 follows.
    double u = v[g.last] + 1.0 < next ? v[g.last] + 1.0 : next;
    // In whole numbers neighbouring classes share one limit. With 104.3 last and 130.8 next, u is
    // 105.3 and becomes 105, still above 104.3.
    if (integer) {
      const double f = std::floor(u);
      if (f > v[g.last])
        u = f;
      else if (f != u && groups[static_cast<size_t>(i) + 1].first < n - 1 && f + 1.0 <= next)
        u = f + 1.0;
      if (i + 1 < classCount)
        lower[static_cast<size_t>(i) + 1] = u;
    }
    upper[i] = u;
  }
  // Each turn of the loop above sets lower to the group's first value, so the shared limits have
  // to be put in afterwards.
  if (integer)
    for (int i = 1; i < classCount; ++i)
      lower[i] = upper[i - 1];
  // The outer limits come from the range and not from the data, so that limits or an overall range
  // wider than the values are covered.
  lower[0] = low;
  upper[static_cast<size_t>(classCount) - 1] = high;
  for (int i = 0; i < classCount; ++i)
    SetClassLimits(mapType, table, i, lower[i], upper[i]);
  return n;
}

// ---- Classifications --------------------------------------------------------

int ClassifyEqualIntervals(MapValueSource& source, int mapType, void* table, int classCount,
                           const StatisticsOptions& options, bool quiet, double* interval, DataStatistics* stats,
                           const double* overallLow, const double* overallHigh)
{
  StatisticsOptions o = options;
  o.kindMask = 7;
  double low = 0.0, high = 0.0;
  const int n = ComputeColumnStatistics(source, o, &low, &high, stats, nullptr);
  // Only a lack of values is reported here; -1, for memory, returns without a message. Either way
  // the table is left untouched.
  if (n == 0)
    Report5098(source, quiet);
  if (n <= 0)
    return 0;
  WidenRange(&low, &high, overallLow, overallHigh);
  ComputeEqualIntervalBreaks(mapType, table, classCount, low, high, interval);
  return n;
}

int ClassifyEqualNumber(MapValueSource& source, int mapType, void* table, int classCount,
                        const StatisticsOptions& options, bool quiet, DataStatistics* stats, const double* overallLow,
                        const double* overallHigh)
{
  std::vector<double> sorted;
  double low = 0.0, high = 0.0;
  const int n = GatherSorted(source, options, quiet, &low, &high, stats, &sorted);
  if (n <= 0)
    return 0;
  // Replacing the end values widens the range without adding any, so the number of values per
  // class is still that of the data. The array stays sorted, as the ends can only move outwards.
  if (overallLow && overallHigh) {
    sorted.front() = std::min(sorted.front(), *overallLow);
    sorted.back() = std::max(sorted.back(), *overallHigh);
  }
  return ComputeEqualNumberBreaks(mapType, table, classCount, sorted.data(), n);
}

int ClassifyNaturalBreaks(MapValueSource& source, int mapType, void* table, int classCount,
                          const StatisticsOptions& options, bool quiet, DataStatistics* stats,
                          const double* overallLow, const double* overallHigh)
{
  std::vector<double> sorted;
  double low = 0.0, high = 0.0;
  const int n = GatherSorted(source, options, quiet, &low, &high, stats, &sorted);
  if (n <= 0)
    return 0;
  WidenRange(&low, &high, overallLow, overallHigh);
  return ComputeNaturalBreaks(mapType, table, classCount, low, high, sorted.data(), n);
}

// ---- Standard deviation -----------------------------------------------------

int CountIntervalLevels(double reference, double width, double low, double high)
{
  if (!(width > 0.0) || !std::isfinite(width))
    return 1;
  // Here b is the lowest class boundary above low. With reference 50, width 10 and data from 23 to
  // 78, q is 2 and b is 30; from there to 78 take 5 classes, and the one below 30 makes 6. The
  // 1e-10 keeps a quotient that rounding put just above a whole number from adding an empty class.
  const double q = std::ceil((reference - low) / width - 1e-10) - 1.0;
  const double b = reference - width * std::trunc(q);
  const double count = std::ceil((high - b) / width - 1e-10) + 1.0;
  // The negated test also catches NaN, and counts too large for an int are capped before the
  // conversion.
  if (!(count < kIntMax))
    return INT32_MAX;
  return count < 1.0 ? 1 : static_cast<int>(count);
}

int AdjustLevelInterval(bool meanIsBoundary, double* factor, double low, double high, double stdDev, double mean,
                        bool limit)
{
  // Without spread or width there is nothing to divide, so one class results and the factor goes
  // back to 1.
  if (stdDev == 0.0 || *factor == 0.0 || low == high) {
    *factor = 1.0;
    return 1;
  }
  const double width = *factor * stdDev;
  // Boundaries lie at whole widths from the reference. Half a width below the mean puts the mean
  // in the middle of a class.
  const double reference = meanIsBoundary ? mean : mean - width / 2.0;
  int count = CountIntervalLevels(reference, width, low, high);
  if (limit && count > kMaxClassCount) {
    count = kMaxClassCount;
    *factor = FitIntervalToClassCount(kMaxClassCount, low, high, stdDev, mean);
    SET_ERRLOC();
    ReportError(5215);
  }
  return count;
}

// Finds the factor of the deviation that gives the wanted number of classes, by trial. The count
// changes in jumps, so an exact match may not exist; the factor with the nearest count is then
// returned.
double FitIntervalToClassCount(int wanted, double low, double high, double stdDev, double mean)
{
  if (stdDev == 0.0 || low == high)
    return 1.0;
  // One class centred on the mean must reach the farther end. With data from 0 to 100, mean 40 and
  // deviation 20 the factor is 2 * 60 / 20 = 6, a width of 120 from -20 to 100.
  if (wanted <= 1)
    return 2.0 * std::max(mean - low, high - mean) / stdDev;
  // The two ends of the search. For the same data and 4 classes, start is 100 / (20 * 3), about
  // 1.67, and narrow is 100 / (20 * 5) = 1. The first trial already gives 4 classes there, with
  // boundaries at about 23.3, 56.7 and 90.
  const double start = (high - low) / (stdDev * (wanted - 1));
  const double narrow = (high - low) / (stdDev * (wanted + 1));
  auto centred = [&](double f) { return CountIntervalLevels(mean - f * stdDev / 2.0, f * stdDev, low, high); };
  auto onBoundary = [&](double f) { return CountIntervalLevels(mean, f * stdDev, low, high); };
  double f = start;
  double best = start;
  int bestMiss = INT32_MAX;
  // Factors known to give too many (below) and too few classes (above).
  double tooMany = 0.0, tooFew = 0.0;
  constexpr int kPasses = 200;
  for (int pass = 0; pass < 2 * kPasses; ++pass) {
    const int c = centred(f);
    // Either position of the mean will do, because BuildIntervalClasses tests the centred one and
    // falls back to the mean as boundary.
    if (c == wanted || onBoundary(f) == wanted)
      return f;
    const int miss = std::abs(c - wanted);
    // Among equally near counts, one below the wanted number is preferred.
    if (miss < bestMiss || (miss == bestMiss && c < wanted)) {
      bestMiss = miss;
      best = f;
    }
    if (c < wanted)
      tooFew = tooFew == 0.0 ? f : std::min(tooFew, f);
    else
      tooMany = std::max(tooMany, f);
    if (pass < kPasses) {
      f = c < wanted ? (f + narrow) / 2.0 : (f + start) / 2.0;
    } else {
      // The halving towards fixed ends did not meet the count: bisect the
      // bracket the passes found.
      const double hi = tooFew > 0.0 ? tooFew : start * 2.0;
      const double lo = tooMany > 0.0 ? tooMany : narrow / 2.0;
      f = (lo + hi) / 2.0;
    }
  }
  return best;
}

int BuildIntervalClasses(int mapType, void* table, int classCount, double factor, double low, double high,
                         const DataStatistics& stats)
{
  if (classCount < 1)
    return 0;
  const double w = factor * stats.stdDev;
  // Without a usable width the first class takes the whole range and the others are empty at its
  // upper end.
  if (!(w > 0.0) || !std::isfinite(w)) {
    for (int i = 0; i < classCount; ++i)
      SetClassLimits(mapType, table, i, i == 0 ? low : high, high);
    return classCount;
  }
  const double centred = stats.mean - w / 2.0;
  // Recounting finds which position of the mean led to classCount; the limits must start from the
  // same one, or their number would not fit the range.
  const double r = CountIntervalLevels(centred, w, low, high) == classCount ? centred : stats.mean;
  // The same lowest boundary as in CountIntervalLevels, including the 1e-10. The two must stay
  // alike, or the classes built would differ from those counted.
  const double b = r - w * (std::ceil((r - low) / w - 1e-10) - 1.0);
  double lower = low;
  double upper = std::min(b, high);
  for (int i = 0; i < classCount; ++i) {
    if (i > 0) {
      lower = upper;
      // Capped at high, so classes beyond the data become empty there instead of running past the
      // range.
      upper = std::min(lower + w, high);
    }
    SetClassLimits(mapType, table, i, lower, i == classCount - 1 ? high : upper);
  }
  return classCount;
}

bool AssignClassColors(const ColorMap& spectrum, int classCount, COLORREF* colors)
{
  // The classes are spread evenly over the spectrum with both ends used: five classes take 0,
  // 0.25, 0.5, 0.75 and 1. A single class takes the start, which also avoids dividing by zero. The
  // caller provides room for classCount colours.
  for (int i = 0; i < classCount; ++i)
    colors[i] = spectrum.GetColor(classCount > 1 ? static_cast<double>(i) / (classCount - 1) : 0.0);
  return true;
}
