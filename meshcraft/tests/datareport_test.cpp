// The data report, written to a recording sink.
#include <gtest/gtest.h>

#include <string>

#include "meshcraft/BreakLines.h"
#include "meshcraft/Data.h"
#include "test_support.h"

using namespace grd;
using grdtest::RecordingReport;

namespace {

// Excludes data with Z strictly above the limit; a datum exactly at the limit stays active.
struct ZAbove : CData::CExclusionFilter {
  double limit;
  explicit ZAbove(double l) : limit(l) {}
  bool Excludes(const CDatum& d) const override { return d.Z() > limit; }
};

// Text between two markers of the log.
std::string Between(const std::string& log, const std::string& from, const std::string& to) {
  size_t a = log.find(from);
  // The end marker is searched for after the start marker, so the result includes the first and
  // stops before the second. If either is absent, the text returned is one that no expected
  // section equals, where substr would have thrown.
  size_t b = log.find(to, a == std::string::npos ? 0 : a + from.size());
  if (a == std::string::npos || b == std::string::npos) return "<missing>";
  return log.substr(a, b - a);
}

}  // namespace

// Tab stops as the recorder logs them. The first is 23 * 115 = 2645 and the following ones are 18
// * 115 = 2070 apart; the next constant starts at 15 * 115 = 1725 with the same spacing.
const char* const kTabs23 = "[tabs 2645 4715 6785 8855 10925 12995 15065 17135 19205 21275]";
const char* const kTabs15 = "[tabs 1725 3795 5865 7935 10005 12075 14145 16215 18285 20355]";
const char* const kRule44 = "============================================\n";

TEST(DataReport, CountsAndUnivariateLayout) {
  CData d;
  for (int i = 1; i <= 8; ++i) d.AddDatum(i, i % 3, i * 10, i);
  // Z runs from 10 to 80, so the limit removes IDs 6, 7 and 8. The statistics below cover the
  // other five, with X = 1 to 5 and Y = 1, 2, 0, 1, 2.
  ZAbove f(55);
  ASSERT_TRUE(d.FilterExclusions(&f, "Z > 55", false));
  RecordingReport r;
  // The three numbers limit the rows listed for excluded, duplicate and superseded points, in that
  // order.
  d.GenerateReport(r, 2, 2, 2);
  // The log holds the layout commands in brackets along with the text, so this comparison also
  // fixes where size, bold and tabs change.
  std::string expected = std::string("[c0]") + kTabs23 +
                         "[h300][b1]Data Counts\n[b0][h200]\n"
                         "Active Data:\t5\n\n"
                         "Original Data:\t8\n"
                         "Excluded Data:\t3\n"
                         "Deleted Duplicates:\t0\n"
                         "Retained Duplicates:\t0\n"
                         "Artificial Data:\t0\n"
                         "Superseded Data:\t0\n"
                         "\n\n[h300][b1]Univariate Statistics\n[b0][h200]\n" +
                         kTabs23 + kRule44 + "                          \tX\tY\tZ\n" + kRule44 +
                         "Minimum:                  \t1\t0\t10\n"
                         "25%-tile:                \t2\t1\t20\n"
                         "Median:                   \t3\t1\t30\n";
  EXPECT_EQ(r.log.substr(0, expected.size()), expected);
  // Trimming drops one value at each end of the five: Y sorts to 0, 1, 1, 2, 2 and leaves (1 + 1 +
  // 2) / 3 = 1.333, where the full mean would be 1.2.
  EXPECT_NE(r.log.find("Trim Mean (10%):         \t3\t1.3333333333333\t30\n"), std::string::npos);
  // Z has mean 30 and standard deviation sqrt(1000 / 5) = 14.142, which gives 0.4714. Dividing by
  // n - 1 would not match.
  EXPECT_NE(r.log.find("Coef. of Variation:       \t\t\t0.47140452079103\n"), std::string::npos);
  EXPECT_NE(r.log.find("X:\t1.000 \t0.189 \t1.000 \n"), std::string::npos);
  // Z = 10 X holds exactly, so the regression explains the whole sum of squares, 1000, over 2
  // degrees of freedom. The residual is 0, no F ratio can be formed, and -1 is printed in its
  // place.
  EXPECT_NE(r.log.find("Regression:\t2\t1000\t500\t-1\nResidual:  \t2\t0\t0    \nTotal:     \t4\t1000        \n"),
            std::string::npos);
  EXPECT_NE(r.log.find("Coefficient of Multiple Determination (R^2):   1\n"), std::string::npos);
  EXPECT_NE(r.log.find("[h200][b1]Complete Spatial Randomness\n[b0][h200]\n"), std::string::npos);

  // Exclusions: two rows, then "More ...".
  const std::string exclusion = Between(r.log, "[h300][b1]Exclusion Filtering", "\n\n[h300][b1]Duplicate");
  const std::string expectedExclusion = std::string("[h300][b1]Exclusion Filtering\n[b0][h200]\n") + kTabs23 +
                                        "Exclusion Filter String:\t\"Z > 55\"\n"
                                        "\nExcluded Data:\t3\n" +
                                        kTabs15 + "\n" + kRule44 + "X\tY\tZ\tID\tStatus\n" + kRule44 +
                                        "6             \t0             \t60            \t6         \tExcluded\n"
                                        "7             \t1             \t70            \t7         \tExcluded\n"
                                        "More ...\n" +
                                        kRule44;
  EXPECT_EQ(exclusion, expectedExclusion);

  // Never filtered for duplicates or breaklines.
  EXPECT_NE(r.log.find("Duplicate Filtering:\tNot In Use\n\nNo duplicate data were found.\n"), std::string::npos);
  // The report ends at this sentence without a line end, so the tail is compared with the very end
  // of the log.
  const std::string tail = "Breakline Filtering:\tNot In Use\n\nNo superseded data were found.";
  ASSERT_GE(r.log.size(), tail.size());
  EXPECT_EQ(r.log.substr(r.log.size() - tail.size()), tail);
}

TEST(DataReport, ExclusionsWithinTheLimitHaveNoMore) {
  CData d;
  for (int i = 1; i <= 4; ++i) d.AddDatum(i, 0, i, i);
  ZAbove f(2);
  ASSERT_TRUE(d.FilterExclusions(&f, "first", false));
  // The first pass already removed IDs 3 and 4, so this one finds nothing more. Its description
  // must still be listed, as each filter run is recorded.
  ASSERT_TRUE(d.FilterExclusions(&f, "second", false));
  RecordingReport r;
  d.GenerateReport(r, 2, 0, 0);
  const std::string s = Between(r.text, "Exclusion Filter String", "Duplicate Filtering");
  EXPECT_NE(s.find("Exclusion Filter String:\t\"first\"\nExclusion Filter String:\t\"second\"\n"), std::string::npos);
  // Two excluded points exactly fill the limit of 2; the "More ..." line belongs only to listings
  // that leave rows out.
  EXPECT_EQ(s.find("More ..."), std::string::npos);
  EXPECT_NE(s.find("4             \t0             \t4             \t4         \tExcluded\n"), std::string::npos);
  // A set that was never filtered must say so, rather than print an empty table.
  CData none;
  none.AddDatum(1, 1, 1, 1);
  RecordingReport n;
  none.GenerateReport(n, 5, 5, 5);
  EXPECT_NE(n.text.find("Exclusion Filter String:\tNot In Use\n\nNo excluded data were found.\n"), std::string::npos);
}

TEST(DataReport, DuplicateListingWithArtificialPointsAndMore) {
  CData d;
  // Two groups of three coincident points, averaged.
  for (int i = 0; i < 3; ++i) d.AddDatum(0, 0, i + 1, i + 1);
  for (int i = 0; i < 3; ++i) d.AddDatum(10, 10, i + 4, i + 4);
  d.AddDatum(20, 20, 7, 7);
  // Rule 14 replaces each group by its average, Z = 2 and Z = 5. That makes six deleted points and
  // two artificial ones, while ID 7 stands alone and is not listed.
  ASSERT_TRUE(d.FilterDuplicates(14, 0.5, 0.5, false));
  {
    RecordingReport r;
    d.GenerateReport(r, 0, 100, 0);
    const std::string s = Between(r.text, "Duplicate Points to Keep", "Breakline Filtering");
    // Each group opens with its retained point, followed by its deleted members in ID order, with
    // a blank line between groups. An artificial point shows a word in place of its negative ID.
    const std::string expected = std::string("Duplicate Points to Keep:\tAverage\n") +
                                 "X Duplicate Tolerance:\t0.5           \n"
                                 "Y Duplicate Tolerance:\t0.5           \n"
                                 "\nDeleted Duplicates:\t6\n"
                                 "Retained Duplicates:\t2\n"
                                 "Artificial Data:\t2\n"
                                 "\n" + kRule44 + "X\tY\tZ\tID\tStatus\n" + kRule44 +
                                 "0             \t0             \t2             \tArtificial\tRetained\n"
                                 "0             \t0             \t1             \t1         \tDeleted\n"
                                 "0             \t0             \t2             \t2         \tDeleted\n"
                                 "0             \t0             \t3             \t3         \tDeleted\n"
                                 "\n"
                                 "10            \t10            \t5             \tArtificial\tRetained\n"
                                 "10            \t10            \t4             \t4         \tDeleted\n"
                                 "10            \t10            \t5             \t5         \tDeleted\n"
                                 "10            \t10            \t6             \t6         \tDeleted\n" +
                                 kRule44 + "\n\n";
    EXPECT_EQ(s, expected);
  }
  {
    // Three rows: the first group's retained point and two deleted, then More.
    RecordingReport r;
    // Retained and deleted rows count against the same limit, so a listing can stop inside a
    // group: ID 3 is cut off here along with the whole second group.
    d.GenerateReport(r, 0, 3, 0);
    const std::string s = Between(r.text, "X\tY\tZ\tID\tStatus\n", "Breakline Filtering");
    const std::string expected = std::string("X\tY\tZ\tID\tStatus\n") + kRule44 +
                                 "0             \t0             \t2             \tArtificial\tRetained\n"
                                 "0             \t0             \t1             \t1         \tDeleted\n"
                                 "0             \t0             \t2             \t2         \tDeleted\n"
                                 "More ...\n" +
                                 kRule44 + "\n\n";
    EXPECT_EQ(s, expected);
  }
}

TEST(DataReport, RuleOutsideTheTableIsReportedAsNone) {
  EXPECT_EQ(CData().DupRule(), 0);  // a set never filtered has rule "All"
  CData d;
  d.AddDatum(0, 0, 1, 1);
  d.AddDatum(0, 0, 2, 2);
  ASSERT_TRUE(d.FilterDuplicates(40, 0, 0, false));  // acts as "None"
  EXPECT_TRUE(d.Active().empty());
  RecordingReport r;
  d.GenerateReport(r, 5, 5, 5);
  EXPECT_NE(r.text.find("Duplicate Points to Keep:\tNone\n"), std::string::npos);
  // Covers the other side of the rule table. The deleted points are restored before this run, so
  // there is again a group to report on.
  ASSERT_TRUE(d.FilterDuplicates(-2, 0, 0, false));
  RecordingReport n;
  d.GenerateReport(n, 5, 5, 5);
  EXPECT_NE(n.text.find("Duplicate Points to Keep:\tNone\n"), std::string::npos);
}

TEST(DataReport, BreaklineListing) {
  CBreakLines lines;
  CBreakLine b;
  b.AddDatum(CDatum(0, 0, 0, 0));
  b.AddDatum(CDatum(100, 0, 0, 0));
  lines.Lines().push_back(b);
  CData d;
  // IDs run against X: 3 at x = 10, 2 at x = 20 and 1 at x = 30, so list order and ID order can be
  // told apart. All three are 0.01 from the breakline and are superseded; the point added next is
  // 40 away and stays.
  for (int i = 1; i <= 3; ++i) d.AddDatum(i * 10, 0.01, i, 4 - i);
  d.AddDatum(50, 40, 0, 9);
  ASSERT_TRUE(d.FilterForBreakLines(lines, 0, 1, 1, 1, false));
  // One row listed: the removed list is left in its order (one point is
  // always "in order"), so the row is the first superseded point, ID 3.
  RecordingReport first;
  // Generating a report can reorder the removed list, so this call has to come before the one with
  // larger limits, which would already have moved ID 1 to the front.
  d.GenerateReport(first, 0, 0, 1);
  EXPECT_NE(first.text.find("10            \t0.01          \t1             \t3         \tSuperseded\nMore ...\n"),
            std::string::npos);
  EXPECT_EQ(d.Removed()[0].ID(), 3);
  // Rows of the other listings count too: the first three go in ID order.
  RecordingReport r;
  // The limits 2 + 0 + 1 put three positions in order, enough to bring ID 1 forward from the end,
  // although only one superseded row is printed.
  d.GenerateReport(r, 2, 0, 1);
  const std::string s = r.text.substr(r.text.find("Anisotropy Angle"));
  const std::string expected = std::string("Anisotropy Angle:\t0             \n") +
                               "Anisotropy Ratio:\t1             \n"
                               "X Tolerance:\t1             \n"
                               "Y Tolerance:\t1             \n"
                               "\nSuperseded Data:\t3\n"
                               "\n" + kRule44 + "X\tY\tZ\tID\tStatus\n" + kRule44 +
                               "30            \t0.01          \t3             \t1         \tSuperseded\n"
                               "More ...\n" +
                               kRule44;
  EXPECT_EQ(s, expected);
  // The removed list now starts with the smallest ID.
  EXPECT_EQ(d.Removed()[0].ID(), 1);
}
