// The column statistics block of the map report: the quartiles beside the
// peer's ("hazen" quantiles of numpy) on random data, and the ranking.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "VoDivUze3/Report.h"
#include "linked/ColumnStatistics.h"
#include "maps/Classification.h"

namespace {

// Asks numpy for the median and the two quartiles, in that order. The 17 significant digits carry
// a double through text without loss. When the interpreter or numpy fails, nothing is printed and
// the result is empty, which the caller's size check reports.
std::vector<double> NumpyHazen(const std::vector<double>& values)
{
  std::string list;
  for (double v : values) {
    char t[40];
    std::snprintf(t, sizeof t, "%.17g,", v);
    list += t;
  }
  // The system interpreter, which the Debian package serves.
  const std::string command = "/usr/bin/python3 -c \"import numpy as np; v=np.array([" + list +
                              "]); print(*['%.17g' % x for x in np.quantile(v, [0.5, 0.25, 0.75], method='hazen')])\"";
  FILE* p = popen(command.c_str(), "r");
  std::vector<double> out;
  char line[512] = "";
  if (p && std::fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    double x;
    while (in >> x) out.push_back(x);
  }
  if (p) pclose(p);
  return out;
}

// The value is what stands between the first tab after the label and the end of that line. A
// missing label gives an empty string, on which the callers' std::stod throws.
std::string Line(const std::string& text, const char* label)
{
  const size_t at = text.find(label);
  if (at == std::string::npos) return "";
  const size_t tab = text.find('\t', at);
  return text.substr(tab + 1, text.find('\n', tab) - tab - 1);
}

TEST(ColumnStatisticsBlock, QuartilesEqualThePeersHazenQuantiles)
{
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> value(-50, 950);
  for (int n : {1, 2, 7, 100, 1001}) {
    std::vector<ObjectValueRecord> records(static_cast<size_t>(n));
    std::vector<double> values;
    for (auto& r : records) values.push_back(r.value = value(rng));
    // WriteColumnStatistics gets its records in ascending order. The values for numpy stay
    // unsorted, since its quantile function orders them itself.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.value < b.value; });
    const std::vector<double> peer = NumpyHazen(values);
    ASSERT_EQ(peer.size(), 3u) << "numpy (python3-numpy) is needed";
    DataStatistics stats;
    stats.active = n;
    vkc::CReport report(RECT{100, 100, 400, 500}, true);
    WriteColumnStatistics(report, nullptr, records, "V", stats, false, false);
    const std::string text = report.GetPlainText();
    // The allowed difference grows with the value: near 0 it is 1e-9, at 900 about 9e-7.
    EXPECT_NEAR(std::stod(Line(text, "Data median")), peer[0], 1e-9 * (1 + std::fabs(peer[0]))) << n;
    EXPECT_NEAR(std::stod(Line(text, "1st data quartile")), peer[1], 1e-9 * (1 + std::fabs(peer[1]))) << n;
    EXPECT_NEAR(std::stod(Line(text, "3rd data quartile")), peer[2], 1e-9 * (1 + std::fabs(peer[2]))) << n;
  }
}

TEST(ColumnStatisticsBlock, RankingFromTheLargestDown)
{
  std::vector<ObjectValueRecord> records(3);
  records[0].value = 1;
  records[1].value = 5;
  records[2].value = 9;
  DataStatistics stats;
  stats.active = 3;
  vkc::CReport report(RECT{100, 100, 400, 500}, true);
  WriteColumnStatistics(report, nullptr, records, "V", stats, true, false);
  const std::string text = report.GetPlainText();
  // Rank 3 of 3 goes to the largest value, so ranks count up from the smallest. The PID column is
  // empty because these records name no object.
  EXPECT_NE(text.find("      Rank\tData\tObject PID\n      3\t9\t\n      2\t5\t\n      1\t1\t\n"), std::string::npos)
      << text;
}

}  // namespace
