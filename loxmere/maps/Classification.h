// Statistics of one data variable and the class limits of the classed maps:
// equal number, equal intervals, standard deviation classes and natural
// breaks (the divisive split of groups by the sum of absolute deviations
// from the group median), with the class files ".cls".
//
// Nothing here keeps state: every operation works on the caller's records.
// Values come through a MapValueSource: the layer's objects in display order
// with the value each of them has, and the rows of the variable's column for
// "Global data". Classes are half-open: v is in class i when
// lower <= v < upper; the last class also takes v = upper.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "win/win.h"

class CDisplayList;
class DisplayObject;
class ColorMap;

// A missing value of an object, a row or a class limit.
constexpr double kNoDataValue = 1.7976931348623157e308;

// Classification method codes, in the order of every method list.
enum ClassMethod : int {
  CLASS_EQUAL_NUMBER = 0,
  CLASS_EQUAL_INTERVALS = 1,
  CLASS_USER_DEFINED = 2,
  CLASS_STD_DEVIATION = 3,
  CLASS_NATURAL_BREAKS = 4,
};
constexpr int kMaxClassCount = 100;

// Class file kinds: the "Type" of a ".cls" file.
enum ClassFileKind : int {
  CLSKIND_HATCH = 1,      // fill
  CLSKIND_PRISM = 2,      // colour
  CLSKIND_PIN = 3,        // marker
  CLSKIND_FLOW = 4,       // lines, label font and offsets
  CLSKIND_TERRITORY = 5,  // name only
  CLSKIND_VECTOR = 6,     // colour
};

struct DataStatistics {
  int count = 0;   // objects or rows with a numeric value
  int active = 0;  // of those, the values that passed the negative rule and the limits
  double min = 0.0;
  double max = 0.0;
  double sum = 0.0;
  double mean = 0.0;
  double range = 0.0;
  double stdDev = 0.0;  // sample standard deviation
};

// Negative-value modes.
enum : WORD { NEGATIVE_USE = 0, NEGATIVE_SKIP = 1, NEGATIVE_ABSOLUTE = 2 };

// The call options of the statistics.
struct StatisticsOptions {
  int kindMask = 7;  // 0x1 areas, 0x2 curves, 0x4 points
  bool global = false;
  bool limits = false;
  double lower = 0.0;
  double upper = 0.0;
  WORD negativeMode = NEGATIVE_USE;
};

// Where the values of one data variable come from.
class MapValueSource {
 public:
  virtual ~MapValueSource() = default;
  // False when no worksheet is linked (statistics give 0).
  virtual bool HasData() const = 0;
  // The layer's objects, walked in display order (null: none).
  virtual CDisplayList* GetObjects() const = 0;
  // The variable's value for one object; false when it has none.
  virtual bool GetObjectValue(DisplayObject* object, double* value) = 0;
  // The rows of the variable's column (global data); false for a row
  // without a numeric cell.
  virtual int GetRowCount() = 0;
  virtual bool GetRowValue(int row, double* value) = 0;
  // The column's letters, for message 5098.
  virtual std::string GetColumnLetters() const = 0;
  // The column's label in lists and legend captions: "Column " and the
  // letters, with ": " and the heading when the column has one.
  virtual std::string GetColumnCaption() const { return "Column " + GetColumnLetters(); }
};

// What the statistics show while they run (the status bar's first pane and
// the progress gauge); installed by the map window side, nothing without.
struct ClassificationUi {
  void (*statusText)(const char* text) = nullptr;  // null text: selection count back
  // A gauge from 0 to 100; the step answers false when the user cancelled.
  void* (*beginGauge)(const char* text) = nullptr;
  bool (*stepGauge)(void* gauge, int percent) = nullptr;
  void (*endGauge)(void* gauge) = nullptr;
};
ClassificationUi SetClassificationUi(const ClassificationUi& ui);

// ---- Statistics -----------------------------------------------------------

// Statistics of one variable: the number of active values, 0 when there are
// none or no worksheet, -1 when memory ran out. The out range is the limits
// when the limits flag is set, else the active minimum and maximum. With
// sorted, the active values are returned there ascending.
int ComputeColumnStatistics(MapValueSource& source, const StatisticsOptions& options, double* rangeLow,
                            double* rangeHigh, DataStatistics* stats, std::vector<double>* sorted);

// Rows that name two map objects by their IDs and carry a value (the flow
// map's rows: start ID, end ID, value); false for a row whose IDs are not
// texts or whose value is not a number.
class IdPairRows {
 public:
  virtual ~IdPairRows() = default;
  virtual int GetRowCount() = 0;
  virtual bool GetRow(int row, std::string* firstId, std::string* secondId, double* value) = 0;
};

// An object (or a pair of them) with its value.
struct ObjectValueRecord {
  DisplayObject* object = nullptr;
  DisplayObject* second = nullptr;  // paired statistics only
  double value = 0.0;
};

// The objects of the list by the text of their PID labels, the first in
// display order for each text (what CDisplayList::FindByPID finds).
std::unordered_map<std::string, DisplayObject*> IndexObjectsByPID(CDisplayList* list);
// The text without its leading and trailing blanks and tabs.
std::string TrimIdText(const std::string& text);

// Statistics of a value column whose rows name two objects: a row whose IDs
// are texts and whose value is a number counts; without options.global its
// value is active only when both IDs (trimmed) name objects of the list.
// The negative rule and the limits as above; the number of active values
// (0 none, -1 out of memory), with sorted the active values ascending.
int ComputeLinkedColumnStatistics(IdPairRows& rows, CDisplayList* objects, const StatisticsOptions& options,
                                  double* rangeLow, double* rangeHigh, DataStatistics* stats,
                                  std::vector<double>* sorted);
// The rows whose second ID names an object and whose first ID names another
// one (those the statistics count), each with its two objects and its value
// when it is active, sorted by value; the statistics of those values. The
// number of pairs (-1 out of memory).
int ComputePairedStatistics(IdPairRows& rows, CDisplayList* objects, const StatisticsOptions& options,
                            DataStatistics* stats, std::vector<ObjectValueRecord>* pairs);
// The layer's objects of the kind mask that have an active value, each with
// its value, sorted by value (stable: equal values in display order); the
// statistics as ComputeColumnStatistics gives them. The number of objects.
int ComputeColumnStatisticsByArea(MapValueSource& source, const StatisticsOptions& options, DataStatistics* stats,
                                  std::vector<ObjectValueRecord>* objects);

// The statistics text of the map dialogs ("Statistics are unavailable" when
// nothing was active), numbers in the given format (the current document's;
// null: general with 14 digits).
void FormatStatisticsText(const DataStatistics& stats, const LABELFORMAT* format, std::string* text);

// Statistics of values already gathered (count = active = number of values);
// the caller's array order is kept.
void ComputeValueStatistics(const double* values, int n, DataStatistics* stats);

// ---- Sorted arrays --------------------------------------------------------

// Binary search: the index of an equal value, else the insertion point;
// with clamp cut to 0..count-1.
int FindSortedIndex(const double* values, int count, double value, bool clamp);
void InsertSortedValue(std::vector<double>& values, double value);
// The quantile numerator / denominator of an ascending array: the value at
// position count x q - 0.5, linear between neighbours.
double InterpolateSortedValue(const double* values, int count, double numerator, double denominator);
inline double InterpolateSortedDoubles(const double* values, int count, double numerator, double denominator)
{
  return InterpolateSortedValue(values, count, numerator, denominator);
}

// ---- Class limits ---------------------------------------------------------

// Writes class i's limits into the class table of a map type: 1081 hatch,
// 1086 prism, 1087 pin, 1089 flow, 1091 territory and 1094 vector classes
// (arrays of their class records), 1093 the contour level table (the lower
// limit as the level value; an index beyond it is an invalid argument). Any
// other type writes nothing.
void SetClassLimits(int mapType, void* table, int index, double lower, double upper);

// Each returns the number of active values used, 0 after a failure (message
// 5098 when nothing is classifiable, unless quiet). The optional overall low
// and high (both or neither) widen the range.
int ClassifyEqualIntervals(MapValueSource& source, int mapType, void* table, int classCount,
                           const StatisticsOptions& options, bool quiet, double* interval,
                           DataStatistics* stats, const double* overallLow = nullptr,
                           const double* overallHigh = nullptr);
int ClassifyEqualNumber(MapValueSource& source, int mapType, void* table, int classCount,
                        const StatisticsOptions& options, bool quiet, DataStatistics* stats,
                        const double* overallLow = nullptr, const double* overallHigh = nullptr);
int ClassifyNaturalBreaks(MapValueSource& source, int mapType, void* table, int classCount,
                          const StatisticsOptions& options, bool quiet, DataStatistics* stats,
                          const double* overallLow = nullptr, const double* overallHigh = nullptr);

// The cores over values the caller gathered (sorted ascending). Limits of
// ranges wider than 10 a class are whole numbers unless integerLimits is
// false (the flow map keeps them as the values give them).
int ComputeEqualIntervalBreaks(int mapType, void* table, int classCount, double low, double high,
                               double* interval, bool integerLimits = true);
int ComputeEqualNumberBreaks(int mapType, void* table, int classCount, const double* sorted, int n,
                             bool integerLimits = true);
int ComputeNaturalBreaks(int mapType, void* table, int classCount, double low, double high,
                         const double* sorted, int n, bool integerLimits = true);

// ---- Natural breaks grouping ----------------------------------------------

struct SortedGroup {
  int first = 0;
  int last = 0;
};
// Sum of the absolute deviations of values[first..last] from their median,
// the value at (first + last) / 2.
double SumAbsDeviationFromMedian(const double* sorted, int first, int last);
// The k groups of the divisive split, sorted by position; missing groups
// repeat the last. False when the gauge was cancelled.
bool ComputeNaturalBreakGroups(const double* sorted, int n, int classCount, std::vector<SortedGroup>* groups);
// The same rule evaluated split by split over the values (k x n^2): the
// reference of the faster form above.
void ComputeNaturalBreakGroupsDirect(const double* sorted, int n, int classCount,
                                     std::vector<SortedGroup>* groups);

// ---- Standard deviation ---------------------------------------------------

// The classes needed to cover low..high with boundaries at reference +
// integer multiples of width.
int CountIntervalLevels(double reference, double width, double low, double high);
// The class count of a factor (mean on a boundary with meanIsBoundary, else
// in the middle of a class); with limit, more than 100 classes become 100
// (message 5215, factor refitted).
int AdjustLevelInterval(bool meanIsBoundary, double* factor, double low, double high, double stdDev,
                        double mean, bool limit);
// The factor that gives the wanted class count. Gives up after a bounded
// number of passes with the factor whose count came closest.
double FitIntervalToClassCount(int wanted, double low, double high, double stdDev, double mean);
// Standard-deviation classes of width factor x sd into the table.
int BuildIntervalClasses(int mapType, void* table, int classCount, double factor, double low, double high,
                         const DataStatistics& stats);

// Gives each class of a colour class table its place on the spectrum (class
// i of k at i / (k - 1), 0 for one class): colors[i] receives class i's
// colour. Always true.
bool AssignClassColors(const ColorMap& spectrum, int classCount, COLORREF* colors);
