/*
 * Drives cross-validation results from point selection to the written report, without running any
 * gridding. Each test fills a CData, lets LoadRandomSubset place the selected points in a CResults
 * in ID order, and then sets estimates, residuals and counts by hand where the output needs them.
 * Statistics are computed only after those values are set, and the report prints an error line if
 * they never were. Selection draws on the generator seeded by lx_srand, so a test that compares
 * choices seeds it immediately before each load. The fixture replaces the library callback for the
 * duration of a test.
 */
#include "meshcraft/CrossValidation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "meshcraft/Data.h"
#include "meshcraft/GrdError.h"
#include "text_report.h"
#include "win/crt.h"

using namespace grd;

namespace {

// Answers every callback with 1 and ignores its arguments, so errors provoked on purpose need no
// other handler.
std::intptr_t Quiet(unsigned, std::intptr_t, const void*) { return 1; }

// Ten points whose IDs are not in list order.
CData TenPoints() {
  CData data;
  // A permutation of 1 to 10, so ID order differs from list order. X equals the list position, 0
  // to 9, which the limits in RulesAndLimits rely on.
  const int ids[10] = {7, 3, 10, 1, 9, 2, 8, 4, 6, 5};
  for (int i = 0; i < 10; ++i) data.AddDatum(i, 2 * i, 10 + i, ids[i]);
  return data;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the "\r\n" line ends that the file test compares.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempPath(const char* name) {
  // The process ID keeps test processes that run at the same time from sharing a file. The calling
  // test removes the file.
  return std::string(::testing::TempDir()) + name + std::to_string(::getpid()) + ".csv";
}

class CrossValidation : public ::testing::Test {
 protected:
  // SetGrdCallback hands back the previous callback, which TearDown reinstates so that Quiet does
  // not stay active in later tests.
  void SetUp() override { old_ = SetGrdCallback(Quiet); }
  void TearDown() override { SetGrdCallback(old_); }
  GrdCallback old_ = nullptr;
};

}  // namespace

TEST_F(CrossValidation, DefaultRulesTakeEveryPointSortedByID) {
  CData data = TenPoints();
  CResults results;
  ASSERT_TRUE(results.LoadRandomSubset(data, CCrossValidationRules()));
  ASSERT_EQ(results.Results().size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const CResult& r = results.Results()[i];
    EXPECT_EQ(r.ID(), i + 1);
    // Index() must still lead to the right datum in the active list after the results were put in
    // ID order.
    EXPECT_EQ(data.Active()[r.Index()].ID(), r.ID());
    // Until an estimate is stored, a result carries a count of 0 and an estimate of DBL_MAX.
    EXPECT_EQ(r.N(), 0);
    EXPECT_EQ(r.E(), DBL_MAX);
  }
}

TEST_F(CrossValidation, RandomSubsetIsDistinctSortedAndReproducible) {
  CData data = TenPoints();
  CCrossValidationRules rules;
  rules.m_nPoints = 3;
  CResults a, b;
  lx_srand(12345);
  ASSERT_TRUE(a.LoadRandomSubset(data, rules));
  lx_srand(12345);
  ASSERT_TRUE(b.LoadRandomSubset(data, rules));
  ASSERT_EQ(a.Results().size(), 3u);
  std::set<int> ids;
  for (size_t i = 0; i < 3; ++i) {
    ids.insert(a.Results()[i].ID());
    EXPECT_EQ(a.Results()[i].ID(), b.Results()[i].ID());
    if (i > 0) {
      EXPECT_LT(a.Results()[i - 1].ID(), a.Results()[i].ID());
    }
  }
  EXPECT_EQ(ids.size(), 3u);
  // The same choice as a forward shuffle driven by the 15-bit generator.
  CrtRandom rng(12345);
  int order[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Step k swaps entry k with one of entries 0 to k; at k = 1 an even draw swaps and an odd one
  // changes nothing. The first three entries are then the chosen list positions, compared as a set
  // because the results are sorted by ID.
  for (int k = 1; k < 10; ++k) std::swap(order[k], order[(rng() & 0x7FFF) % (k + 1)]);
  std::set<int> expected;
  for (int k = 0; k < 3; ++k) expected.insert(data.Active()[order[k]].ID());
  EXPECT_EQ(ids, expected);
  // Another generator state, another choice (for this seed pair).
  lx_srand(99);
  ASSERT_TRUE(b.LoadRandomSubset(data, rules));
  std::set<int> other;
  for (const CResult& r : b.Results()) other.insert(r.ID());
  EXPECT_NE(other, ids);
}

TEST_F(CrossValidation, RulesAndLimits) {
  CData data = TenPoints();
  CCrossValidationRules rules;
  rules.m_XMin = 100;
  rules.m_XMax = 200;
  CResults results;
  // An empty selection is reported by returning false, while invalid rules, below, throw an int.
  EXPECT_FALSE(results.LoadRandomSubset(data, rules));
  rules = CCrossValidationRules();
  rules.m_XMin = 2;
  rules.m_XMax = 4;  // inclusive limits: x = 2, 3, 4
  EXPECT_TRUE(results.LoadRandomSubset(data, rules));
  EXPECT_EQ(results.Results().size(), 3u);
  CCrossValidationRules bad;
  bad.m_XTol = -1;
  EXPECT_FALSE(bad.IsValid());
  EXPECT_THROW(results.LoadRandomSubset(data, bad), int);
  CResult r;
  // Only some negative codes are accepted: 0 and -5 throw, and -3 becomes the status.
  EXPECT_THROW(r.Deactivate(0), int);
  EXPECT_THROW(r.Deactivate(-5), int);
  r.Deactivate(-3);
  EXPECT_EQ(r.Status(), -3);
  EXPECT_FALSE(r.IsActive());
}

TEST_F(CrossValidation, ResultsFile) {
  CResults results;
  CData data;
  data.AddDatum(1.5, 2, 3, 30);
  data.AddDatum(-4, 0.125, 1e20, 10);
  data.AddDatum(7, 8, 9, 20);
  ASSERT_TRUE(results.LoadRandomSubset(data, CCrossValidationRules()));
  for (CResult& r : results.Results()) {
    if (r.ID() == 20) {
      r.Deactivate(-2);
    } else {
      r.E(r.ID() == 10 ? 2.25 : 3.5);
      // For ID 10 the residual is 2.25 - 1e20, which rounds to -1e20 in a double, hence -1E+020 in
      // the file.
      r.R(r.E() - r.Z());
      r.N(r.ID() == 10 ? 12 : 5);
    }
  }
  std::string path = TempPath("cv_results");
  ASSERT_TRUE(results.WriteToFile(path.c_str()));
  EXPECT_EQ(ReadFile(path),
            "\"X\", \"Y\", \"Z\", \"ID\", \"Estimate\", \"Residual\", \"nData\"\r\n"
            "-4, 0.125, 1E+020, 10, 2.25, -1E+020, 12\r\n"
            "1.5, 2, 3, 30, 3.5, 0.5, 5\r\n"
            "7, 8, 9, 20, \"N/A\", \"N/A\", \"N/A\", \"Search failure\"\r\n");
  std::remove(path.c_str());
  EXPECT_FALSE(results.WriteToFile("/nonexistent-folder/results.csv"));
  EXPECT_EQ(GetLastError(), 25004u);
}

TEST_F(CrossValidation, NeverEstimatedPointStopsTheFile) {
  CResults results;
  CData data = TenPoints();
  CCrossValidationRules rules;
  rules.m_nPoints = 2;
  ASSERT_TRUE(results.LoadRandomSubset(data, rules));
  // The second result keeps its count of 0. WriteToFile throws on reaching it, after the header
  // and first row are already on disk.
  results.Results()[0].N(4);
  results.Results()[0].E(1);
  results.Results()[0].R(1);
  std::string path = TempPath("cv_partial");
  EXPECT_THROW(results.WriteToFile(path.c_str()), int);
  std::string text = ReadFile(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);  // header and the estimated point
  std::remove(path.c_str());
}

TEST_F(CrossValidation, StatisticsAndReport) {
  CData data;
  data.AddDatum(0, 0, 1, 1);
  data.AddDatum(1, 0, 2, 2);
  data.AddDatum(0, 1, 3, 3);
  CResults results;
  ASSERT_TRUE(results.LoadRandomSubset(data, CCrossValidationRules()));
  // With Z = 1, 2, 3 the estimates become -1, 2.5 and 1. IDs 1 and 3 tie for the lowest residual,
  // so both must be listed as under-estimated.
  const double residuals[3] = {-2, 0.5, -2};
  for (int i = 0; i < 3; ++i) {
    CResult& r = results.Results()[i];
    r.R(residuals[i]);
    r.E(r.Z() + residuals[i]);
    r.N(3);
  }
  results.ComputeStatistics();
  EXPECT_EQ(results.nActive(), 3);
  EXPECT_EQ(results.nBlanked(), 0);
  // A plane through three points is always exact and would have a non-zero A here, 2.5 for the
  // residuals, yet the regression stays zeroed.
  EXPECT_EQ(results.Regression().A, 0);
  EXPECT_EQ(results.Regression().SSE, 0);
  EXPECT_EQ(results.RStats().Minimum(), -2);
  EXPECT_NE(results.Correlations().XY, 0);  // still computed
  EXPECT_NE(results.RankCorrelations().ZE, 0);
  TextReport report;
  results.GenerateReport(report);
  const std::string& t = report.text;
  size_t under = t.find("Most under-estimated data: \n"), over = t.find("Most over-estimated data: \n");
  ASSERT_NE(under, std::string::npos);
  ASSERT_NE(over, std::string::npos);
  std::string listed = t.substr(under, over - under);
  EXPECT_NE(listed.find("\tE = -1\tID = 1\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("\tE = 1\tID = 3\n"), std::string::npos);
  EXPECT_EQ(listed.find("ID = 2"), std::string::npos);
  EXPECT_NE(t.find("Active Results:\t3\nBlanked Results:\t0\nAttempted Results:\t3\n"), std::string::npos);
  // No degrees of freedom remain for the residual, so its row must show zeros and not the result
  // of 0 / 0.
  EXPECT_NE(t.find("Residual:  \t0\t0\t0       \n"), std::string::npos) << t;
  EXPECT_EQ(t.find("nan"), std::string::npos);
}

TEST_F(CrossValidation, ReportWithoutResults) {
  CResults results;
  TextReport report;
  results.GenerateReport(report);
  EXPECT_NE(report.text.find("\nERROR: No available statistics.\n\n"), std::string::npos);
  EXPECT_EQ(report.text.find("Univariate Data Statistics"), std::string::npos);
}
