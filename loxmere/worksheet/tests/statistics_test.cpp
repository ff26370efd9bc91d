// Column statistics over the real engine: the hand-worked cases, the marks
// of results that cannot be formed, the tables, and random samples checked
// against NumPy and SciPy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksSort.h"
#include "worksheet/WksStatistics.h"
#include "zadeva/General.h"
#include "sheet_support.h"

namespace {

// A General format with no colour.
WksFormat PlainFormat()
{
  // Zeroing gives numeric type 0 and digits 0; the significant-digit test overrides these two for
  // its formatted cases.
  WksFormat f{};
  f.backColor = -1;
  return f;
}

// Filled together with g_texts, so the same index in both belongs to one report.
std::vector<int> g_reported;
std::vector<std::string> g_texts;
// Answers 1 to both calls, so that a probe is followed by the completed call, and records that
// second call alone.
int Reports(const ErrorRecord* r)
{
  if (r->flags & 0x4000) {
    g_reported.push_back(r->id);
    g_texts.push_back(r->text ? r->text : "");
  }
  return 1;
}
VKCallerInstance g_caller{nullptr, "Loxmere", &Reports, nullptr};

// Bits 0 to 26. Results under this mask are sample statistics, as the variance 5/3 for 1 to 4
// shows; tests that want population statistics OR in WKS_STAT_POPULATION.
constexpr uint32_t kAll = 0x07FFFFFF;

// Starts the real engine once for the suite, since the tests need just a fresh sheet and empty
// report lists of their own.
class WksStatisticsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&g_caller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    g_reported.clear();
    g_texts.clear();
  }
  // A reference to the global table, so calls go through the entries that the engine start has
  // filled in.
  const WksEngineTable& e = g_wks.engine;
  wkstest::Sheets sheets;

  // Puts the values into column A of a fresh sheet, starting at the zero-based firstRow. An empty
  // list leaves an empty sheet, which the text-only case relies on.
  HWND Column(const std::vector<double>& values, int firstRow = 0)
  {
    HWND s = sheets.Fresh();
    for (size_t i = 0; i < values.size(); ++i)
      e.wksSetCell(s, firstRow + static_cast<int>(i), 0, &values[i], WKS_NUMBER);
    return s;
  }
};

const WksStatisticItem& Of(const WksColumnStatistics& st, uint32_t bit) { return st.ItemOfFlag(bit); }

}  // namespace

TEST_F(WksStatisticsTest, OneTwoThreeFour)
{
  // The numbers stand in zero-based rows 2 to 5, so the first and last row must come back counted
  // from one, as 3 and 6.
  HWND s = Column({1, 2, 3, 4}, 2);
  WksColumnStatistics st(s, 0, 2, 5);
  ASSERT_TRUE(st.Compute(kAll));
  // The expected values can be worked by hand. The deviations from 2.5 are 1.5, 0.5, 0.5 and 1.5:
  // their mean is 1, and their squares add up to 5, which over n - 1 = 3 gives the variance. The
  // half-widths are the standard error times Student's t for 3 degrees of freedom, 3.182 and
  // 5.841.
  struct Want {
    uint32_t bit;
    double value;
    // A tolerance of 0 asks for the exact double, used where the result is a whole, a simple
    // fraction or a rounded value.
    double tolerance;
  } wants[] = {
      {WKS_STAT_FIRST_ROW, 3, 0},
      {WKS_STAT_LAST_ROW, 6, 0},
      {WKS_STAT_COUNT, 4, 0},
      {WKS_STAT_MISSING, 0, 0},
      {WKS_STAT_SUM, 10, 0},
      {WKS_STAT_MINIMUM, 1, 0},
      {WKS_STAT_MAXIMUM, 4, 0},
      {WKS_STAT_RANGE, 3, 0},
      {WKS_STAT_MEAN, 2.5, 0},
      {WKS_STAT_MEDIAN, 2.5, 0},
      {WKS_STAT_FIRST_QUARTILE, 1.5, 0},
      {WKS_STAT_THIRD_QUARTILE, 3.5, 0},
      {WKS_STAT_VARIANCE, 5.0 / 3, 1e-12},
      {WKS_STAT_AVERAGE_DEVIATION, 1, 0},
      {WKS_STAT_STANDARD_DEVIATION, std::sqrt(5.0 / 3), 1e-12},
      {WKS_STAT_COEFFICIENT_OF_VARIATION, 0.5164, 0},
      {WKS_STAT_SKEWNESS, 0, 0},
      {WKS_STAT_KURTOSIS, -1.2, 1e-12},
      {WKS_STAT_STANDARD_ERROR, std::sqrt(5.0 / 3) / 2, 1e-12},
      {WKS_STAT_CONFIDENCE_95, 3.182 * std::sqrt(5.0 / 3) / 2, 1e-12},
      {WKS_STAT_CONFIDENCE_99, 5.841 * std::sqrt(5.0 / 3) / 2, 1e-12},
      {WKS_STAT_KS_CRITICAL_90, 0.565, 0},
      {WKS_STAT_KS_CRITICAL_95, 0.624, 0},
      {WKS_STAT_KS_CRITICAL_99, 0.734, 0},
      {WKS_STAT_MIN_SIGNIFICANT_DIGITS, 1, 0},
      {WKS_STAT_MAX_SIGNIFICANT_DIGITS, 1, 0},
  };
  for (const Want& w : wants) {
    const WksStatisticItem& it = Of(st, w.bit);
    EXPECT_EQ(it.error, nullptr) << it.label;
    EXPECT_NEAR(it.value, w.value, w.tolerance) << it.label;
  }
  // CV 0.51640 is rounded to 5 decimals
  EXPECT_DOUBLE_EQ(Of(st, WKS_STAT_COEFFICIENT_OF_VARIATION).value, WksRoundDecimals(std::sqrt(5.0 / 3) / 2.5, 5));
  // K-S: sorted 1..4 against the normal of mean 2.5 and s 1.291
  double d = 0;
  for (int i = 1; i <= 4; ++i) {
    double f = WksNormalCdf((i - 2.5) / std::sqrt(5.0 / 3));
    // The empirical distribution jumps from (i - 1)/4 to i/4 at a value, so the gap is measured on
    // both sides of the step. Here the largest is about 0.15, at the two middle values.
    d = std::max({d, std::fabs(f - (i - 1) / 4.0), std::fabs(f - i / 4.0)});
  }
  EXPECT_DOUBLE_EQ(Of(st, WKS_STAT_KS_STATISTIC).value, WksRoundDecimals(d, 3));
  EXPECT_TRUE(g_reported.empty());
}

TEST_F(WksStatisticsTest, MarksOfResultsThatCannotBeFormed)
{
  // The mark for too few numbers, as against the next one for a divisor that is zero. A single
  // number has no sample variance and gives #N/A; as a population its variance is 0, and skewness
  // then divides by a zero deviation.
  const char* NA = "#N/A";
  const char* D0 = "#DIV/0!";
  struct Want {
    uint32_t bit;
    const char* error;  // null: a number
    double value;
  };
  // A case lists just the items of interest, although the full set is computed. Five equal numbers
  // show the difference between the marks: the coefficient of variation is 0 / 5 and stays a
  // number, while skewness and kurtosis divide by the deviation. With a mean of 0 it is the
  // coefficient that has the zero divisor.
  struct Case {
    const char* what;
    std::vector<double> values;
    bool textOnly;
    uint32_t population;
    std::vector<Want> wants;
  } cases[] = {
      {"one number, sample",
       {7},
       false,
       0,
       {{WKS_STAT_MEDIAN, NA, 0},
        {WKS_STAT_FIRST_QUARTILE, NA, 0},
        {WKS_STAT_THIRD_QUARTILE, NA, 0},
        {WKS_STAT_VARIANCE, NA, 0},
        {WKS_STAT_SKEWNESS, NA, 0},
        {WKS_STAT_STANDARD_ERROR, NA, 0},
        {WKS_STAT_KS_STATISTIC, NA, 0},
        {WKS_STAT_MEAN, nullptr, 7}}},
      {"one number, population",
       {7},
       false,
       WKS_STAT_POPULATION,
       {{WKS_STAT_VARIANCE, nullptr, 0}, {WKS_STAT_SKEWNESS, D0, 0}, {WKS_STAT_KURTOSIS, D0, 0}}},
      {"all equal",
       {5, 5, 5, 5, 5},
       false,
       0,
       {{WKS_STAT_COEFFICIENT_OF_VARIATION, nullptr, 0},
        {WKS_STAT_SKEWNESS, D0, 0},
        {WKS_STAT_KURTOSIS, D0, 0},
        {WKS_STAT_KS_STATISTIC, D0, 0},
        {WKS_STAT_MEDIAN, nullptr, 5}}},
      {"mean exactly 0",
       {-2, 2, -1, 1},
       false,
       0,
       {{WKS_STAT_COEFFICIENT_OF_VARIATION, D0, 0}, {WKS_STAT_MEAN, nullptr, 0}}},
      {"sample skew of two, kurtosis of three",
       {1, 2, 4},
       false,
       0,
       {{WKS_STAT_SKEWNESS, nullptr, 0.935},  // SciPy: 0.93522
        {WKS_STAT_KURTOSIS, NA, 0}}},
      {"text and empty cells only",
       {},
       true,
       0,
       {{WKS_STAT_COUNT, nullptr, 0},
        {WKS_STAT_MISSING, nullptr, 6},
        {WKS_STAT_SUM, nullptr, 0},
        {WKS_STAT_MINIMUM, NA, 0},
        {WKS_STAT_MAXIMUM, NA, 0},
        {WKS_STAT_RANGE, NA, 0},
        {WKS_STAT_MEAN, NA, 0},
        {WKS_STAT_MEDIAN, NA, 0},
        {WKS_STAT_VARIANCE, NA, 0},
        {WKS_STAT_KURTOSIS, NA, 0},
        {WKS_STAT_KS_STATISTIC, NA, 0},
        {WKS_STAT_KS_CRITICAL_95, NA, 0},
        {WKS_STAT_MAX_SIGNIFICANT_DIGITS, NA, 0}}},
  };
  for (const Case& c : cases) {
    HWND s = Column(c.values);
    // Gives -1 for an empty list; the text-only branch replaces it before the range is used.
    int last = static_cast<int>(c.values.size()) - 1;
    if (c.textOnly) {
      e.wksSetCell(s, 0, 0, "x", WKS_TEXT);
      // Longer than a double, so a read that expects a number meets a cell whose content does not
      // fit in eight bytes.
      e.wksSetCell(s, 3, 0, "a longer text than eight bytes", WKS_TEXT);
      // Rows 0 to 5 hold two texts and four empty cells, and all six count as missing.
      last = 5;
    }
    WksColumnStatistics st(s, 0, 0, last);
    // Results that cannot be formed are marked on their items; Compute itself still succeeds and
    // reports nothing.
    ASSERT_TRUE(st.Compute(kAll | c.population)) << c.what;
    for (const Want& w : c.wants) {
      const WksStatisticItem& it = Of(st, w.bit);
      if (w.error) {
        EXPECT_STREQ(it.error, w.error) << c.what << ": " << it.label;
      } else {
        EXPECT_EQ(it.error, nullptr) << c.what << ": " << it.label << " " << it.error;
        EXPECT_NEAR(it.value, w.value, 1e-12) << c.what << ": " << it.label;
      }
    }
  }
  EXPECT_TRUE(g_reported.empty());
}

TEST_F(WksStatisticsTest, LargeSpansTakeTheLowerMiddleAndTheTablesEnds)
{
  // 600 numbers 1..600: no interpolation at 500 or more
  std::vector<double> v(600);
  // Written in descending order, so the expected percentiles come out only if the values are
  // really put in order.
  for (int i = 0; i < 600; ++i)
    v[i] = 600 - i;
  HWND s = Column(v);
  WksColumnStatistics st(s, 0, 0, 599);
  ASSERT_TRUE(st.Compute(WKS_STAT_MEDIAN | WKS_STAT_FIRST_QUARTILE | WKS_STAT_THIRD_QUARTILE));
  // Interpolation would give 300.5. The zero-based position 299 in sorted order holds the value
  // 300.
  EXPECT_EQ(Of(st, WKS_STAT_MEDIAN).value, 300);         // e = 299.5, g = 299
  EXPECT_EQ(Of(st, WKS_STAT_FIRST_QUARTILE).value, 150);  // e = 149.5
  EXPECT_EQ(Of(st, WKS_STAT_THIRD_QUARTILE).value, 450);  // e = 449.5
  // the same through the full order of the K-S pass
  ASSERT_TRUE(st.Compute(WKS_STAT_MEDIAN | WKS_STAT_KS_STATISTIC));
  EXPECT_EQ(Of(st, WKS_STAT_MEDIAN).value, 300);

  // 2000 numbers: t just above its limit
  std::vector<double> w(2000);
  // Scatters repeated values from 0 to 100 over the rows, which gives a non-zero standard error to
  // divide by below.
  for (int i = 0; i < 2000; ++i)
    w[i] = (i * 37) % 101;
  HWND s2 = Column(w);
  WksColumnStatistics big(s2, 0, 0, 1999);
  ASSERT_TRUE(big.Compute(WKS_STAT_CONFIDENCE_95 | WKS_STAT_STANDARD_ERROR));
  double se = Of(big, WKS_STAT_STANDARD_ERROR).value;
  // Dividing the half-width by the standard error leaves Student's t. For 1999 degrees of freedom
  // that is 1.96 + 0.002 * 1000 / 1999, about 1.961.
  EXPECT_NEAR(Of(big, WKS_STAT_CONFIDENCE_95).value / se, 1.96 + 0.002 * 1000 / 1999, 1e-12);
  EXPECT_NEAR(Of(big, WKS_STAT_CONFIDENCE_95).value / se, 1.961, 5e-4);
}

TEST(WksStatisticTables, StudentAndKolmogorovSmirnovLookups)
{
  // The expected values spell out the interpolation between table points. For 32 degrees of
  // freedom, two fifths of the way from 30 to 35, this is 2.042 - 0.012 * 2 / 5 = 2.0372. The
  // second argument of WksKSCriticalValue picks the level: 0 for .10, 1 for .05 and 2 for .01.
  struct Case {
    const char* what;
    double got, want;
  } cases[] = {
      {"t95 df 1", WksStudentT95(1), 12.706},
      {"t95 df 30", WksStudentT95(30), 2.042},
      {"t95 df 32: gap 30..35", WksStudentT95(32), 2.042 + (2.030 - 2.042) * 2 / 5},
      {"t95 df 57: gap 55..60", WksStudentT95(57), 2.004 + (2.000 - 2.004) * 2 / 5},
      {"t95 df 400: inside 200..1000 by 400", WksStudentT95(400), 1.972 + (1.964 - 1.972) * 0.5},
      {"t95 df 1000", WksStudentT95(1000), 1.962},
      {"t95 df 1999", WksStudentT95(1999), 1.96 + 0.002 * 1000 / 1999},
      {"t99 df 33", WksStudentT99(33), (2.738 + 2.728) / 2},
      {"t99 df 150: gap 110..200", WksStudentT99(150), 2.621 + (2.601 - 2.621) * 40 / 90},
      {"t99 df 5000", WksStudentT99(5000), 2.5758 + (2.581 - 2.5758) * 1000 / 5000},
      {"K-S .10 n 21 halfway", WksKSCriticalValue(21, 0), WksRoundDecimals((0.265 + 0.253) / 2, 3)},
      {"K-S .05 n 21 halfway", WksKSCriticalValue(21, 1), WksRoundDecimals((0.294 + 0.281) / 2, 3)},
      {"K-S .01 n 110", WksKSCriticalValue(110, 2), 0.153},
      {"K-S .05 n 47", WksKSCriticalValue(47, 1), WksRoundDecimals(0.198 + (0.188 - 0.198) * 2 / 5, 3)},
      {"K-S .05 n 200", WksKSCriticalValue(200, 1), WksRoundDecimals(1.3581 / std::sqrt(200.0) - 0.16693 / 200, 3)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.got, c.want, 1e-12) << c.what;
}

TEST(WksStatisticTables, NormalDistributionWithinItsBound)
{
  double worst = 0;
  // Compares with the exact distribution, written through erfc, at steps of 0.001 from -6 to 6 and
  // keeps the largest difference.
  for (double x = -6; x <= 6; x += 0.001)
    worst = std::max(worst, std::fabs(WksNormalCdf(x) - 0.5 * std::erfc(-x / std::sqrt(2.0))));
  EXPECT_LT(worst, 2.5e-4);
  // Checked for equality, since the centre must not carry the approximation's error.
  EXPECT_EQ(WksNormalCdf(0), 0.5);
}

TEST(WksStatisticTables, SignificantDigitsOfFormattedCells)
{
  // Builds a format from the two fields that the cases vary; the rest comes from PlainFormat.
  auto fmt = [](int type, int digits) {
    WksFormat f = PlainFormat();
    f.numericType = static_cast<uint8_t>(type);
    f.digits = static_cast<uint8_t>(digits);
    return f;
  };
  // The count follows the number as formatted. Type 1 with 2 digits turns 0.001 into 0.00, which
  // has no significant digit, and 123.4 into 123.40, which has five. Counts stop at 15, as 1/3 and
  // 1e20 show.
  struct Case {
    double x;
    int type, digits, want;
  } cases[] = {
      {0.001, 1, 2, 0}, {123.4, 1, 2, 5}, {0.05, 1, 3, 2}, {123.4, 3, 2, 5}, {5, 2, 4, 5},
      {123.4, 0, 0, 4}, {0.001, 0, 0, 1}, {1.0 / 3, 0, 0, 15}, {1e20, 1, 2, 15}, {120, 4, 0, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WksSignificantDigits(c.x, fmt(c.type, c.digits)), c.want) << c.x << " type " << c.type;
  g_reported.clear();
  EXPECT_EQ(WksSignificantDigits(1, fmt(5, 0)), 0);
}

TEST_F(WksStatisticsTest, AFloatingPointFaultIsReportedAndTheStateRestored)
{
  // The squares needed for the variance are near 1e400, beyond the largest double of about
  // 1.8e308, so the calculation overflows.
  HWND s = Column({1e200, -1e200, 3e200});
  WksColumnStatistics st(s, 0, 0, 2);
  std::feclearexcept(FE_ALL_EXCEPT);
  // Sets up a state that differs from the default, one raised flag and upward rounding, so that a
  // plain reset by Compute would be noticed.
  std::feraiseexcept(FE_INEXACT);
  int rounding = std::fegetround();
  std::fesetround(FE_UPWARD);
  EXPECT_FALSE(st.Compute(WKS_STAT_VARIANCE));
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  EXPECT_TRUE(std::fetestexcept(FE_INEXACT));
  // The overflow met during the calculation must not show in the caller's flags; it is reported as
  // 19039 instead.
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
  // The rounding mode belongs to the thread and would otherwise affect the tests that follow.
  std::fesetround(rounding);
  ASSERT_EQ(g_reported, (std::vector<int>{19039}));
  EXPECT_NE(g_texts[0].find("Overflow"), std::string::npos) << g_texts[0];
}

TEST_F(WksStatisticsTest, TheBudgetIsWhatComputeReportsAndAStopEndsIt)
{
  // Records the last counter and can end the calculation: Step returns false on call number
  // stopAt. The default of -1 matches no call, because calls counts up from 1.
  struct Sink : WksSortProgress {
    int last = 0, calls = 0, stopAt = -1;
    bool Step(int counter) override
    {
      last = counter;
      return ++calls != stopAt;
    }
  };
  std::vector<double> v;
  for (int i = 0; i < 300; ++i)
    v.push_back(i % 17);
  HWND s = Column(v);
  // With the text in row 300 and an empty row 301, the budget must also cover cells that hold no
  // number.
  e.wksSetCell(s, 300, 0, "text", WKS_TEXT);
  // Different sets of statistics need different passes over the data, so the budget is checked for
  // small selections as well as for the full set.
  for (uint32_t flags : {0x20174u, 0x200u, 0xE00u, 0x200000u, kAll}) {
    WksColumnStatistics st(s, 0, 0, 301);
    Sink sink;
    st.SetProgressSink(&sink);
    ASSERT_TRUE(st.Compute(flags));
    // The prediction and the steps actually reported must agree, or a progress display scaled by
    // the budget would stop short or overrun. A change to a pass in Compute has to be matched in
    // ProgressBudget.
    EXPECT_EQ(st.Counter(), st.ProgressBudget(flags)) << std::hex << flags;
    Sink stop;
    stop.stopAt = 10;
    st.SetProgressSink(&stop);
    // A stop makes Compute return false but is no error, so the report list stays empty.
    EXPECT_FALSE(st.Compute(flags));
  }
  EXPECT_TRUE(g_reported.empty());
}

TEST_F(WksStatisticsTest, RandomSamplesAgreeWithNumPyAndSciPy)
{
  const char* python = "/usr/bin/python3";
  // Without Python or its two packages the comparison is skipped instead of failing.
  if (access(python, X_OK) != 0 || std::system("/usr/bin/python3 -c 'import numpy, scipy' 2>/dev/null") != 0)
    GTEST_SKIP() << "no /usr/bin/python3 with numpy and scipy";
  // A fixed seed gives the same numbers on each run with the same library, so a failure can be
  // repeated.
  std::mt19937 rng(2024);
  namespace fs = std::filesystem;
  // The process id keeps test runs that go on at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("lx_stats_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const int samples = 12;
  std::vector<std::vector<double>> values(samples);
  std::string cmd = std::string(python) + " " LX_SOURCE_DIR "/loxmere/worksheet/tests/reference/statistics_reference.py";
  for (int sample = 0; sample < samples; ++sample) {
    // Gives sizes from 5 to 494.
    int n = 5 + static_cast<int>(rng() % 490);  // below 500: percentiles interpolate
    std::vector<double>& v = values[sample];
    v.resize(n);
    std::gamma_distribution<double> skewed(2.0, 3.0);
    std::normal_distribution<double> normal(10, 4);
    for (double& x : v)
      x = sample % 2 ? skewed(rng) : normal(rng);
    fs::path data = dir / ("sample" + std::to_string(sample) + ".txt");
    std::ofstream out(data);
    // Seventeen significant digits let a double survive the way through text unchanged, so both
    // sides work on the same sample.
    out.precision(17);
    for (double x : v)
      out << x << "\n";
    // All files go to one call of the script, which saves starting Python for each sample.
    cmd += " " + data.string();
  }
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::map<std::string, double>> refs(samples);
  char line[256];
  while (fgets(line, sizeof line, pipe)) {
    std::string l(line);
    size_t colon = l.find(':'), eq = l.find('=');
    // A result line has the form sample:key=value, such as 0:mean=10.2; lines without both signs
    // are passed over.
    if (colon != std::string::npos && eq != std::string::npos)
      refs.at(std::stoul(l.substr(0, colon)))[l.substr(colon + 1, eq - colon - 1)] = std::stod(l.substr(eq + 1));
  }
  // pclose waits for the script and gives its exit status; the files are removed only after it has
  // finished reading them.
  ASSERT_EQ(pclose(pipe), 0);
  fs::remove_all(dir);
  for (int sample = 0; sample < samples; ++sample) {
    const std::vector<double>& v = values[sample];
    int n = static_cast<int>(v.size());
    std::map<std::string, double>& ref = refs[sample];
    // Makes sure of a full set of results first, since operator[] on the map would quietly supply
    // 0 for a missing key.
    ASSERT_EQ(ref.size(), 13u);
    HWND s = Column(v);
    WksColumnStatistics st(s, 0, 0, n - 1);
    ASSERT_TRUE(st.Compute(kAll));
    struct Check {
      uint32_t bit;
      const char* key;
      // The wide tolerances come from rounding: three decimals allow an error of 5e-4, and the
      // Kolmogorov-Smirnov value adds the 2.5e-4 of the normal approximation.
      double tolerance;
    } checks[] = {
        {WKS_STAT_MEAN, "mean", 1e-9},
        {WKS_STAT_VARIANCE, "variance", 1e-9},
        {WKS_STAT_STANDARD_DEVIATION, "sd", 1e-9},
        {WKS_STAT_AVERAGE_DEVIATION, "avedev", 1e-9},
        {WKS_STAT_SKEWNESS, "skew", 5e-4 + 1e-9},
        {WKS_STAT_KURTOSIS, "kurtosis", 5e-4 + 1e-9},
        {WKS_STAT_FIRST_QUARTILE, "q1", 1e-9},
        {WKS_STAT_MEDIAN, "median", 1e-9},
        {WKS_STAT_THIRD_QUARTILE, "q3", 1e-9},
        {WKS_STAT_KS_STATISTIC, "ks", 2.5e-4 + 5e-4},
    };
    for (const Check& c : checks) {
      const WksStatisticItem& it = Of(st, c.bit);
      ASSERT_EQ(it.error, nullptr) << it.label;
      double scale = std::max(1.0, std::fabs(ref[c.key]));
      // Tolerances below 1e-6 grow with the size of the expected value, as floating-point error
      // does. The rounding tolerances are absolute and stay as they are.
      EXPECT_NEAR(it.value, ref[c.key], c.tolerance * (c.tolerance < 1e-6 ? scale : 1.0))
          << "n " << n << " " << it.label;
    }
    // the interval half-widths use Student's t from the table: the straight
    // lines between its points stay within 2.24e-3 (95 %) and 3.11e-3 (99 %)
    // of SciPy's quantile for df 4..1000
    double se = Of(st, WKS_STAT_STANDARD_ERROR).value;
    EXPECT_NEAR(Of(st, WKS_STAT_CONFIDENCE_95).value / se, ref["t95"], 2.3e-3) << "n " << n;
    EXPECT_NEAR(Of(st, WKS_STAT_CONFIDENCE_99).value / se, ref["t99"], 3.2e-3) << "n " << n;
  }
}
