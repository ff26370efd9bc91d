// Statistics and class limits against the independent references of
// make_classification_reference.py, the worked cases of the class rules, and
// the statistics over a layer's objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "maps/Classification.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/ColorMap.h"
#include "thematic/LevelTable.h"

namespace {

// Checks the classification functions against generated reference tables and small cases worked by
// hand. The kRef tables point into kRefSets by index, and the direct tests hand a sorted copy of
// such a set, or a literal array, to the break functions and compare the class limits. The object
// tests fill a TestSource, which supplies values by object pointer or by row, and go through
// ComputeColumnStatistics or the Classify functions. Dialog texts are read from ui.dialogs, so a
// test can require that a message appears or that nothing is shown.
constexpr double kInf = HUGE_VAL;

struct RefSet {
  const char* name;
  std::vector<double> values;
};
// One row of expected statistics; set is an index into kRefSets and n the number of values that
// must be counted.
struct RefStats {
  int set;
  int n;
  double min, max, sum, mean, sd;
};
struct RefQuantile {
  int set;
  double num, den, value;
};
// One expected class table. The method value picks the function under test: 1 is equal intervals,
// 0 equal number, anything else natural breaks. The interval is compared for method 1 only and
// groups for natural breaks only, while lower and upper are compared for all methods.
struct RefClasses {
  int set;
  int method;
  int k;
  std::vector<double> lower, upper;
  double interval;
  // Flattened index pairs into the sorted values: {0, 2, 3, 4} means values 0 to 2 and values 3 to
  // 4.
  std::vector<int> groups;  // first, last of each natural-breaks group
};
struct RefOptimal {
  int set;
  int k;
  std::vector<int> groups;
};

#include "classification_reference.inc"

// Takes a copy, so the shared reference set keeps its own order for the other tests.
std::vector<double> Sorted(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v;
}

// The limits a core wrote into a hatch class table.
struct Limits {
  std::vector<double> lower, upper;
};
// Splits the table into two vectors so that one exact comparison covers all classes and a failure
// prints the whole row of limits.
Limits Read(const std::vector<HatchClass>& table)
{
  Limits l;
  for (const HatchClass& c : table) {
    l.lower.push_back(c.min);
    l.upper.push_back(c.max);
  }
  return l;
}

// Values of a variable held in memory: objects by pointer, rows in order.
class TestSource : public MapValueSource {
 public:
  bool HasData() const override { return hasData; }
  CDisplayList* GetObjects() const override { return list; }
  // An object missing from the map has no value: the call returns false and leaves *value alone,
  // which lets a test add an object that must not be counted.
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    auto it = objectValues.find(object);
    if (it == objectValues.end())
      return false;
    *value = it->second;
    return true;
  }
  int GetRowCount() override { return static_cast<int>(rows.size()); }
  // The row must lie in 0 to GetRowCount() - 1; it is not checked here. NaN marks a cell without a
  // number and gives false.
  bool GetRowValue(int row, double* value) override
  {
    if (std::isnan(rows[static_cast<size_t>(row)]))
      return false;
    *value = rows[static_cast<size_t>(row)];
    return true;
  }
  // This letter shows up in the "column C" part of the message that the test of empty data
  // compares.
  std::string GetColumnLetters() const override { return "C"; }

  bool hasData = true;
  // Stays null in tests that only read rows; ObjectStatistics points it at its own list.
  CDisplayList* list = nullptr;
  std::map<DisplayObject*, double> objectValues;
  std::vector<double> rows;  // NaN: a text cell
};

class Classification : public lxtest::MessageFixture {};

// ---- references -----------------------------------------------------------

TEST_F(Classification, StatisticsEqualNumpy)
{
  for (const RefStats& r : kRefStats) {
    const RefSet& set = kRefSets[r.set];
    SCOPED_TRACE(set.name);
    TestSource source;
    source.rows = set.values;
    StatisticsOptions options;
    // Takes the values from the rows, so the source needs no display list here.
    options.global = true;
    DataStatistics stats;
    double lo = 0, hi = 0;
    ASSERT_EQ(ComputeColumnStatistics(source, options, &lo, &hi, &stats, nullptr), r.n);
    EXPECT_EQ(stats.count, r.n);
    // The extremes are values of the set itself and must match exactly, while sum and mean depend
    // on the order of additions and get a relative tolerance.
    EXPECT_EQ(stats.min, r.min);
    EXPECT_EQ(stats.max, r.max);
    EXPECT_EQ(lo, r.min);
    EXPECT_EQ(hi, r.max);
    EXPECT_NEAR(stats.sum, r.sum, std::fabs(r.sum) * 1e-14);
    EXPECT_NEAR(stats.mean, r.mean, std::fabs(r.mean) * 1e-14);
    EXPECT_EQ(stats.range, r.max - r.min);
    // The one-pass formula loses digits only when the spread is tiny against
    // the mean.
    EXPECT_NEAR(stats.stdDev, r.sd, 1e-10 * r.sd + 2e-8 * std::fabs(r.mean));
  }
}

TEST_F(Classification, QuantilesEqualNumpyHazen)
{
  for (const RefQuantile& q : kRefQuantiles) {
    const std::vector<double> v = Sorted(kRefSets[q.set].values);
    SCOPED_TRACE(std::string(kRefSets[q.set].name) + " " + std::to_string(q.num) + "/" + std::to_string(q.den));
    // The tolerance is absolute up to a magnitude of 1 and relative above it, so quantiles near
    // zero do not demand an impossible precision.
    EXPECT_NEAR(InterpolateSortedValue(v.data(), static_cast<int>(v.size()), q.num, q.den), q.value,
                1e-12 * std::max(1.0, std::fabs(q.value)));
  }
}

TEST_F(Classification, LimitsEqualTheReference)
{
  for (const RefClasses& r : kRefClasses) {
    const std::vector<double> v = Sorted(kRefSets[r.set].values);
    const int n = static_cast<int>(v.size());
    SCOPED_TRACE(std::string(kRefSets[r.set].name) + " method " + std::to_string(r.method) + " k " +
                 std::to_string(r.k));
    // The functions get a bare pointer and a count, so the table must already hold k classes.
    std::vector<HatchClass> table(static_cast<size_t>(r.k));
    if (r.method == 1) {
      double interval = 0;
      // Only the two ends of the data go in, which is why the values have to be sorted first.
      ComputeEqualIntervalBreaks(1081, table.data(), r.k, v.front(), v.back(), &interval);
      EXPECT_EQ(interval, r.interval);
    } else if (r.method == 0) {
      EXPECT_EQ(ComputeEqualNumberBreaks(1081, table.data(), r.k, v.data(), n), n);
    } else {
      EXPECT_EQ(ComputeNaturalBreaks(1081, table.data(), r.k, v.front(), v.back(), v.data(), n), n);
      std::vector<SortedGroup> groups;
      ASSERT_TRUE(ComputeNaturalBreakGroups(v.data(), n, r.k, &groups));
      std::vector<int> flat;
      for (const SortedGroup& g : groups) {
        flat.push_back(g.first);
        flat.push_back(g.last);
      }
      EXPECT_EQ(flat, r.groups);
      // The direct form gives the same groups.
      std::vector<SortedGroup> direct;
      // Runs the same sorted values through the second implementation; a change to one of the two
      // that moves a group boundary shows up here.
      ComputeNaturalBreakGroupsDirect(v.data(), n, r.k, &direct);
      std::vector<int> flatDirect;
      for (const SortedGroup& g : direct) {
        flatDirect.push_back(g.first);
        flatDirect.push_back(g.last);
      }
      EXPECT_EQ(flatDirect, r.groups);
    }
    const Limits got = Read(table);
    EXPECT_EQ(got.lower, r.lower);
    EXPECT_EQ(got.upper, r.upper);
  }
}

TEST_F(Classification, NaturalBreaksMeetTheOptimalL1PartitionOnSeparatedClusters)
{
  // An empty reference table would let the loop below pass without checking anything.
  ASSERT_GT(std::size(kRefOptimal), 0u);
  for (const RefOptimal& r : kRefOptimal) {
    const std::vector<double> v = Sorted(kRefSets[r.set].values);
    std::vector<SortedGroup> groups;
    ASSERT_TRUE(ComputeNaturalBreakGroups(v.data(), static_cast<int>(v.size()), r.k, &groups));
    std::vector<int> flat;
    for (const SortedGroup& g : groups) {
      flat.push_back(g.first);
      flat.push_back(g.last);
    }
    EXPECT_EQ(flat, r.groups) << "k " << r.k;
  }
}

// ---- the worked cases ----------------------------------------------------

TEST_F(Classification, EqualNumberOfOneToFiveInTwoClassesEndsTheFirstAtFour)
{
  const double v[] = {1, 2, 3, 4, 5};
  std::vector<HatchClass> t(2);
  ComputeEqualNumberBreaks(1081, t.data(), 2, v, 5);
  EXPECT_EQ(t[0].min, 1);
  // The upper limit is the first value of the next class, not the last value of this one: 1, 2, 3
  // and 4, 5 share the limit 4.
  EXPECT_EQ(t[0].max, 4);
  EXPECT_EQ(t[1].min, 4);
  EXPECT_EQ(t[1].max, 5);
}

TEST_F(Classification, EqualNumberKeepsARunOfEqualValuesWhole)
{
  const double v[] = {1, 2, 3, 3, 3, 3};
  std::vector<HatchClass> t(5);
  ComputeEqualNumberBreaks(1081, t.data(), 5, v, 6);
  EXPECT_EQ(t[0].min, 1);
  // Five classes from three distinct values: the first runs from 1 to 3, and the other four
  // collapse to 3 to 3.
  EXPECT_EQ(t[0].max, 3);
  EXPECT_EQ(t[1].min, 3);  // every 3 in the one class
  EXPECT_EQ(t[1].max, 3);
  for (const HatchClass& c : t)
    EXPECT_LE(c.min, c.max);
  // Empty classes sit at the top.
  EXPECT_EQ(t[4].min, 3);
  EXPECT_EQ(t[4].max, 3);
}

TEST_F(Classification, EqualIntervalsRoundWideIntervals)
{
  double interval = 0;
  std::vector<HatchClass> t(5);
  ComputeEqualIntervalBreaks(1081, t.data(), 5, 0.5, 100.3, &interval);
  // The range 99.8 over 5 classes gives 19.96, rounded down to 19. The start 0.5 goes down to 0
  // and the end 100.3 up to 101, so the last class, 76 to 101, takes up the remainder and is 25
  // wide.
  EXPECT_EQ(interval, 19);
  const Limits l = Read(t);
  EXPECT_EQ(l.lower, (std::vector<double>{0, 19, 38, 57, 76}));
  EXPECT_EQ(l.upper, (std::vector<double>{19, 38, 57, 76, 101}));
}

TEST_F(Classification, EqualIntervalsOfAConstantFarFromZeroAreAHundredth)
{
  double interval = 0;
  std::vector<HatchClass> t(3);
  // Doubles near 5e16 are 8 apart, so adding 0.01 changes nothing at this size. The interval must
  // still come out as 0.01 and not as zero.
  ComputeEqualIntervalBreaks(1081, t.data(), 3, 5e16, 5e16, &interval);
  EXPECT_EQ(interval, 0.01);
}

TEST_F(Classification, ContourLevelsTakeTheLowerLimitAndRefuseAnIndexBeyondTheTable)
{
  CLevelTable levels;
  levels.SetLevelCount(3);
  double interval = 0;
  // With 1093 the target is a CLevelTable, not a HatchClass array. A level has a single value, so
  // of the classes 0-30, 30-60 and 60-90 only the lower limits are kept.
  ComputeEqualIntervalBreaks(1093, &levels, 3, 0.0, 90.0, &interval);
  EXPECT_EQ(levels[0].value, 0);
  EXPECT_EQ(levels[1].value, 30);
  EXPECT_EQ(levels[2].value, 60);
  // The table holds three levels, so a fourth class has no entry to go to and the call must throw.
  LX_EXPECT_THROW(ComputeEqualIntervalBreaks(1093, &levels, 4, 0.0, 90.0, &interval), CInvalidArgException);
}

TEST_F(Classification, NaturalBreaksSplitTwoClustersAtTheGap)
{
  const double v[] = {1, 2, 3, 10, 11};
  std::vector<HatchClass> t(2);
  ComputeNaturalBreaks(1081, t.data(), 2, 1, 11, v, 5);
  EXPECT_EQ(t[0].min, 1);
  // The first class ends one above its last value 3, and the second starts at its own first value
  // 10. Natural breaks may thus leave a gap between classes, unlike equal number, where neighbours
  // share a limit.
  EXPECT_EQ(t[0].max, 4);
  EXPECT_EQ(t[1].min, 10);
  EXPECT_EQ(t[1].max, 11);
}

TEST_F(Classification, NaturalBreaksWithFewerValuesThanClassesRepeatTheLastGroup)
{
  const double v[] = {2, 9};
  std::vector<HatchClass> t(4);
  // Two values can form only two groups, 2 and 9. Classes 1 to 3 all repeat the group of 9, so
  // each entry of the table is filled.
  ComputeNaturalBreaks(1081, t.data(), 4, 2, 9, v, 2);
  EXPECT_EQ(t[0].min, 2);
  EXPECT_EQ(t[0].max, 3);
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(t[i].min, 9) << i;
  EXPECT_EQ(t[1].max, 9);
  EXPECT_EQ(t[3].max, 9);
}

TEST_F(Classification, StandardDeviationOfAConstantIsOneClass)
{
  double factor = 1.5;
  // The arguments after the factor are minimum, maximum, standard deviation and mean. A deviation
  // of 0 gives an interval of zero width, so the answer is one class and the factor is reset to 1.
  EXPECT_EQ(AdjustLevelInterval(false, &factor, 3, 3, 0, 3, true), 1);
  EXPECT_EQ(factor, 1);
  factor = 2;
  EXPECT_EQ(AdjustLevelInterval(false, &factor, 1, 9, 0, 5, true), 1);
  // Five classes are wanted, but without a deviation no factor can produce them; the result falls
  // back to 1.
  EXPECT_EQ(FitIntervalToClassCount(5, 1, 9, 0, 5), 1);
  std::vector<HatchClass> t(1);
  DataStatistics stats;
  stats.mean = 3;
  EXPECT_EQ(BuildIntervalClasses(1081, t.data(), 1, 1.0, 3, 3, stats), 1);
  EXPECT_EQ(t[0].min, 3);
  EXPECT_EQ(t[0].max, 3);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(Classification, TooManyStandardDeviationClassesAreCutToAHundredWithMessage5215)
{
  double factor = 0.01;  // classes of a hundredth of a standard deviation over 0..100, sd 10
  // A step of 0.01 * 10 = 0.1 over a range of 100 would need about 1000 classes. The call cuts the
  // count to 100 and enlarges the factor through the pointer.
  const int n = AdjustLevelInterval(false, &factor, 0, 100, 10, 50, true);
  EXPECT_EQ(n, 100);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Number of classes exceeded the limit. The number has been reset to the limit.");
  EXPECT_GT(factor, 0.05);
  std::vector<HatchClass> t(100);
  DataStatistics stats;
  stats.mean = 50;
  stats.stdDev = 10;
  // Needs the factor as adjusted above; the original 0.01 would not fit the range into 100
  // classes.
  EXPECT_EQ(BuildIntervalClasses(1081, t.data(), 100, factor, 0, 100, stats), 100);
  EXPECT_EQ(t[0].min, 0);
  EXPECT_EQ(t[99].max, 100);
  for (int i = 1; i < 100; ++i) {
    // Classes must join without gap or overlap from the minimum to the maximum of the data.
    EXPECT_EQ(t[i].min, t[i - 1].max);
    EXPECT_LE(t[i].min, t[i].max);
  }
}

TEST_F(Classification, StandardDeviationClassesHaveTheMeanInTheMiddleOfAClass)
{
  // Mean 50, sd 10, factor 1: boundaries at 45 + 10 i.
  DataStatistics stats;
  stats.mean = 50;
  stats.stdDev = 10;
  double factor = 1;
  const int k = AdjustLevelInterval(false, &factor, 20, 80, 10, 50, true);
  EXPECT_EQ(k, 7);  // 20-25, 25-35, ..., 65-75, 75-80
  std::vector<HatchClass> t(static_cast<size_t>(k));
  BuildIntervalClasses(1081, t.data(), k, factor, 20, 80, stats);
  const Limits l = Read(t);
  // Only the inner classes are a full 10 wide. The first and last are cut at the data limits 20
  // and 80 and are 5 wide; the mean 50 is the middle of 45 to 55.
  EXPECT_EQ(l.lower, (std::vector<double>{20, 25, 35, 45, 55, 65, 75}));
  EXPECT_EQ(l.upper, (std::vector<double>{25, 35, 45, 55, 65, 75, 80}));
}

TEST_F(Classification, FitIntervalToClassCountEndsForEveryWantedCount)
{
  // A fixed seed repeats the same samples on each run. Over the rounds the samples grow from 40 to
  // 287 values and become more skewed.
  std::mt19937 gen(37);
  for (int round = 0; round < 20; ++round) {
    std::lognormal_distribution<double> dist(1.0 + round * 0.2, 0.3 + round * 0.1);
    std::vector<double> v(40 + 13 * round);
    for (double& x : v)
      x = dist(gen);
    DataStatistics stats;
    ComputeValueStatistics(v.data(), static_cast<int>(v.size()), &stats);
    for (int wanted = 2; wanted <= 100; ++wanted) {
      const double f = FitIntervalToClassCount(wanted, stats.min, stats.max, stats.stdDev, stats.mean);
      ASSERT_TRUE(std::isfinite(f) && f > 0) << wanted;
      // Counts the classes for both placements of the mean, in the middle of a class here and on a
      // boundary below. The smaller deviation from the wanted count is the one judged.
      const int centred = CountIntervalLevels(stats.mean - f * stats.stdDev / 2, f * stats.stdDev, stats.min,
                                              stats.max);
      const int boundary = CountIntervalLevels(stats.mean, f * stats.stdDev, stats.min, stats.max);
      // The factor meets the count or comes as close as one class.
      EXPECT_LE(std::min(std::abs(centred - wanted), std::abs(boundary - wanted)), 1) << wanted;
    }
  }
}

TEST_F(Classification, FindSortedIndexGivesTheInsertionPointAndClamps)
{
  const double v[] = {1, 3, 5};
  EXPECT_EQ(FindSortedIndex(v, 3, 3, false), 1);
  EXPECT_EQ(FindSortedIndex(v, 3, 4, false), 2);
  // Beyond the last value the insertion point equals the length, which is no valid index; the
  // clamped form on the next line gives the last index, 2.
  EXPECT_EQ(FindSortedIndex(v, 3, 9, false), 3);
  EXPECT_EQ(FindSortedIndex(v, 3, 9, true), 2);
  std::vector<double> grown;
  for (double x : {5.0, 1.0, 3.0, 3.0, 0.0})
    InsertSortedValue(grown, x);
  // Equal values are kept, so 3 appears twice.
  EXPECT_EQ(grown, (std::vector<double>{0, 1, 3, 3, 5}));
}

// ---- statistics over objects and rows ------------------------------------

class ObjectStatistics : public Classification {
 protected:
  // The base SetUp runs first, then the source gets the fixture's list. The list is declared
  // before the source and so outlives it.
  void SetUp() override
  {
    Classification::SetUp();
    source.list = &list;
  }
  // Returns the pointer so that an object can be added and used as the key of its value in one
  // expression.
  DisplayObject* Add(DisplayObject* o)
  {
    list.AddObject(o);
    return o;
  }
  CDisplayList list;
  TestSource source;
};

TEST_F(ObjectStatistics, KindMaskChoosesAreasCurvesAndPoints)
{
  source.objectValues[Add(new DL_Area)] = 4;
  source.objectValues[Add(new DL_Area)] = 8;
  source.objectValues[Add(new DL_Curve)] = 100;
  source.objectValues[Add(new DL_Text)] = 1000;  // text never counts
  Add(new DL_Area);                              // no value: not counted
  StatisticsOptions options;
  // Bit 1 alone selects the areas: 4 and 8, mean 6. Mask 7 below adds the curve's 100.
  options.kindMask = 1;
  DataStatistics stats;
  double lo, hi;
  EXPECT_EQ(ComputeColumnStatistics(source, options, &lo, &hi, &stats, nullptr), 2);
  EXPECT_EQ(stats.count, 2);
  EXPECT_EQ(stats.mean, 6);
  options.kindMask = 7;
  std::vector<double> sorted;
  EXPECT_EQ(ComputeColumnStatistics(source, options, &lo, &hi, &stats, &sorted), 3);
  EXPECT_EQ(sorted, (std::vector<double>{4, 8, 100}));
  EXPECT_EQ(hi, 100);
}

TEST_F(ObjectStatistics, NegativeValuesSkippedCountButAreNotActive)
{
  source.objectValues[Add(new DL_Area)] = -3;
  source.objectValues[Add(new DL_Area)] = 5;
  source.objectValues[Add(new DL_Area)] = 7;
  StatisticsOptions options;
  options.negativeMode = NEGATIVE_SKIP;
  DataStatistics stats;
  double lo, hi;
  // Returns the number of active values, 2, while the text still counts the skipped -3 as
  // inactive.
  EXPECT_EQ(ComputeColumnStatistics(source, options, &lo, &hi, &stats, nullptr), 2);
  std::string text;
  FormatStatisticsText(stats, nullptr, &text);
  EXPECT_EQ(text.substr(0, text.find("Min")), "Count\t3\r\nActive\t2\r\nInactive\t1\r\n");
  EXPECT_EQ(text.find("\r\n", text.find("Std. dev.")), std::string::npos);
  options.negativeMode = NEGATIVE_ABSOLUTE;
  EXPECT_EQ(ComputeColumnStatistics(source, options, &lo, &hi, &stats, nullptr), 3);
  // The absolute mode turns -3 into 3, which becomes the minimum and is active again.
  EXPECT_EQ(stats.min, 3);
  options.negativeMode = NEGATIVE_USE;
  EXPECT_EQ(ComputeColumnStatistics(source, options, &lo, &hi, &stats, nullptr), 3);
  EXPECT_EQ(stats.min, -3);
}

TEST_F(ObjectStatistics, UserLimitsLeaveValuesOutsideInactiveAndGiveTheRange)
{
  for (double v : {1.0, 5.0, 9.0, 20.0})
    source.objectValues[Add(new DL_Area)] = v;
  StatisticsOptions options;
  options.limits = true;
  options.lower = 2;
  options.upper = 10;
  DataStatistics stats;
  double lo, hi;
  EXPECT_EQ(ComputeColumnStatistics(source, options, &lo, &hi, &stats, nullptr), 2);
  EXPECT_EQ(stats.count, 4);
  // With user limits the returned range is the limits themselves, 2 to 10, while stats.min comes
  // from the active values 5 and 9.
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 10);
  EXPECT_EQ(stats.min, 5);
}

TEST_F(ObjectStatistics, GlobalDataTakeTheRowsAndSkipTextCells)
{
  source.objectValues[Add(new DL_Area)] = 1000;
  source.rows = {3, NAN, 5, 7};
  StatisticsOptions options;
  options.global = true;
  DataStatistics stats;
  double lo, hi;
  EXPECT_EQ(ComputeColumnStatistics(source, options, &lo, &hi, &stats, nullptr), 3);
  EXPECT_EQ(stats.sum, 15);
  // Deviations from the mean 5 are -2, 0 and 2, so the squares sum to 8; only the divisor n - 1 =
  // 2 gives exactly 2.
  EXPECT_EQ(stats.stdDev, 2);
}

TEST_F(ObjectStatistics, NothingClassifiableReports5098AndLeavesTheTable)
{
  Add(new DL_Area);
  std::vector<HatchClass> t(2);
  // A marker that must survive, since a classification without data may not overwrite the user's
  // classes.
  t[0].min = 11;
  DataStatistics stats;
  StatisticsOptions options;
  EXPECT_EQ(ClassifyEqualNumber(source, 1081, t.data(), 2, options, false, &stats), 0);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "There is no valid numeric data (within limits) in column C, or PID is invalid");
  EXPECT_EQ(t[0].min, 11);
  double interval;
  // The true after the options suppresses the message, so the dialog count stays at the one from
  // the call above.
  EXPECT_EQ(ClassifyEqualIntervals(source, 1081, t.data(), 2, options, true, &interval, &stats), 0);
  EXPECT_EQ(ClassifyNaturalBreaks(source, 1081, t.data(), 2, options, true, &stats), 0);
  EXPECT_EQ(ui.dialogs.size(), 1u);  // quiet
  source.hasData = false;
  // The range and sorted outputs are optional and may be null. The statistics must be reset by
  // this call for the text below to say they are unavailable.
  EXPECT_EQ(ComputeColumnStatistics(source, options, nullptr, nullptr, &stats, nullptr), 0);
  std::string text;
  FormatStatisticsText(stats, nullptr, &text);
  EXPECT_EQ(text, "Statistics are unavailable");
}

TEST_F(ObjectStatistics, ClassificationsWidenTheRangeByTheOverallLimits)
{
  for (double v : {10.0, 20.0, 30.0, 40.0})
    source.objectValues[Add(new DL_Area)] = v;
  std::vector<HatchClass> t(2);
  DataStatistics stats;
  StatisticsOptions options;
  const double lo = 0, hi = 45;
  // The optional overall limits stretch the data range 10 to 40 to 0 to 45, but the returned count
  // still covers only the four data values.
  EXPECT_EQ(ClassifyEqualNumber(source, 1081, t.data(), 2, options, false, &stats, &lo, &hi), 4);
  EXPECT_EQ(t[0].min, 0);
  EXPECT_EQ(t[1].max, 45);
  double interval;
  EXPECT_EQ(ClassifyEqualIntervals(source, 1081, t.data(), 2, options, false, &interval, &stats, &lo, &hi), 4);
  EXPECT_EQ(interval, 22.0);  // 45 / 2 rounded down
  // Two steps of 22 reach only 44; the last class is extended to the overall maximum.
  EXPECT_EQ(t[1].max, 45);
  EXPECT_EQ(ClassifyNaturalBreaks(source, 1081, t.data(), 2, options, false, &stats, &lo, &hi), 4);
  EXPECT_EQ(t[0].min, 0);
  EXPECT_EQ(t[1].max, 45);
}

}  // namespace

namespace {

TEST(ClassColors, ClassesTakeEvenPlacesOnTheSpectrum)
{
  ColorMap spectrum;
  spectrum.SetTwoColors(RGB(0, 0, 0), RGB(200, 100, 0));
  COLORREF colors[3];
  EXPECT_TRUE(AssignClassColors(spectrum, 3, colors));
  EXPECT_EQ(colors[0], RGB(0, 0, 0));
  // Three classes sit at 0, 0.5 and 1 of the spectrum. The middle is compared with the map's own
  // color, so the test does not depend on how the map rounds.
  EXPECT_EQ(colors[1], spectrum.GetColor(0.5));
  EXPECT_EQ(colors[2], RGB(200, 100, 0));
  // A single class takes the start of the spectrum; spacing by count - 1 would divide by zero
  // here.
  EXPECT_TRUE(AssignClassColors(spectrum, 1, colors));
  EXPECT_EQ(colors[0], RGB(0, 0, 0));
}

}  // namespace
