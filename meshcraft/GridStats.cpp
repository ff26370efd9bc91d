// Grid statistics and the grid report.
#include "meshcraft/GridStats.h"

#include <array>
#include <string>

#include "meshcraft/DataStats.h"
#include "meshcraft/GrdReport.h"
#include "meshcraft/GridIO/GridFiles.h"

namespace grd {

// The cached order statistics and moments, in the order of UnivariateValues.
std::array<double*, 17> CGrid::StatMembers() {
  // ComputeStatistics pairs these pointers by index with its own array of values. Since both hold
  // doubles throughout, a swapped or missing entry would compile and put a value in the wrong
  // field, so change the two lists together.
  return {&m_Minimum, &m_LowerQuartile, &m_Median, &m_UpperQuartile, &m_Maximum, &m_Midrange, &m_Range,
          &m_InterQuartileRange, &m_MedianAbsDev, &m_Mean, &m_TrimMean, &m_StandardDeviation,
          &m_Variance, &m_CoefVariation, &m_CoefSkewness, &m_MeanSquare, &m_RootMeanSquare};
}

// Rebuilds the whole cache in one pass. The valid flag drops first and rises only after the last
// field is stored, so an early return leaves the cache marked invalid and the next getter tries
// again.
void CGrid::ComputeStatistics() {
  CGrid& g = *this;
  g.m_StatsValid = false;
  // A grid that has a file name but no nodes yet is loaded here on demand. The import's result
  // isn't looked at; the data test below covers a load that brought no nodes.
  if (!g.GetData() && g.GetFileName()[0] != '\0') {
    const std::string name = g.GetFileName();  // the import sets the grid's name again
    ImportGrid(g, name.c_str(), nullptr);
  }

  const std::int64_t nodes = static_cast<std::int64_t>(g.GetNRow()) * g.GetNCol();
  g.m_nNodes = static_cast<std::int32_t>(nodes);
  if (!g.GetData() || nodes <= 0) {
    g.m_nNodes = g.m_nFilled = g.m_nBlanked = g.m_nCells = 0;
    // Clears values left from earlier nodes, so the getters return 0 for an empty grid.
    for (double* v : g.StatMembers()) *v = 0.0;
    g.m_Cells.clear();
    return;
  }

  const double* p = g.GetData();
  const double blank = g.GetBlankVal();
  std::vector<double> values;
  values.reserve(static_cast<size_t>(nodes));
  // A node counts as filled only when strictly below the blanking value. With a blanking value of
  // 1000, nodes 5, 1000, 1200 and NaN give one filled and three blanked, because a comparison with
  // NaN is false.
  for (std::int64_t i = 0; i < nodes; ++i)
    if (p[i] < blank) values.push_back(p[i]);
  g.m_nFilled = static_cast<std::int32_t>(values.size());
  g.m_nBlanked = static_cast<std::int32_t>(nodes - static_cast<std::int64_t>(values.size()));

  CUnivariateStats stats;
  stats.Compute(values);
  const UnivariateValues& s = stats.Values();
  const double all[17] = {s.Minimum, s.LowerQuartile, s.Median, s.UpperQuartile, s.Maximum, s.Midrange,
                          s.Range, s.InterQuartileRange, s.MedianAbsDev, s.Mean, s.TrimMean,
                          s.StandardDeviation, s.Variance, s.CoefVariation, s.CoefSkewness,
                          s.MeanSquare, s.RootMeanSquare};
  const std::array<double*, 17> members = g.StatMembers();
  for (int i = 0; i < 17; ++i) *members[i] = all[i];
  g.m_nCells = s.nCells;
  g.m_Cells = s.Cells;
  // A grid whose nodes are all blanked also gets here, with a filled count of 0, and is not
  // computed again on each call.
  g.m_StatsValid = true;
}

// Each getter fills the cache on first use, which may import the file, so none of them can be
// const.
#define GRID_STAT(type, name, member) \
  type CGrid::name() {                  \
    if (!m_StatsValid) ComputeStatistics(); \
    return member;                      \
  }
GRID_STAT(int, nNodes, m_nNodes)
GRID_STAT(int, nFilled, m_nFilled)
GRID_STAT(int, nBlanked, m_nBlanked)
GRID_STAT(int, ZnCells, m_nCells)
GRID_STAT(double, ZMinimum, m_Minimum)
GRID_STAT(double, ZLowerQuartile, m_LowerQuartile)
GRID_STAT(double, ZMedian, m_Median)
GRID_STAT(double, ZUpperQuartile, m_UpperQuartile)
GRID_STAT(double, ZMaximum, m_Maximum)
GRID_STAT(double, ZMidrange, m_Midrange)
GRID_STAT(double, ZRange, m_Range)
GRID_STAT(double, ZInterQuartileRange, m_InterQuartileRange)
GRID_STAT(double, ZMedianAbsDev, m_MedianAbsDev)
GRID_STAT(double, ZMean, m_Mean)
GRID_STAT(double, ZTrimMean, m_TrimMean)
GRID_STAT(double, ZStandardDeviation, m_StandardDeviation)
GRID_STAT(double, ZVariance, m_Variance)
GRID_STAT(double, ZCoefVariation, m_CoefVariation)
GRID_STAT(double, ZCoefSkewness, m_CoefSkewness)
GRID_STAT(double, ZMeanSquare, m_MeanSquare)
GRID_STAT(double, ZRootMeanSquare, m_RootMeanSquare)
#undef GRID_STAT

const std::vector<std::int32_t>& CGrid::ZCells() {
  // The reference returned is to the cached vector itself, so a later ComputeStatistics changes
  // what the caller sees through it.
  if (!m_StatsValid) ComputeStatistics();
  return m_Cells;
}

// %.14G keeps 14 significant digits and drops trailing zeros, which hides rounding noise: 0.1 +
// 0.2 prints as 0.3.
void ReportGridGeometry(CGrdReport& r, const CGrid& g) {
  r.Printf("X Minimum:\t%.14G\n", g.GetXMin());
  r.Printf("X Maximum:\t%.14G\n", g.GetXMax());
  r.Printf("X Spacing:\t%.14G\n", g.GetXSize());
  r.AppendText("\n");
  r.Printf("Y Minimum:\t%.14G\n", g.GetYMin());
  r.Printf("Y Maximum:\t%.14G\n", g.GetYMax());
  r.Printf("Y Spacing:\t%.14G\n", g.GetYSize());
  r.AppendText("\n");
}

// Writes the full report when the cache is valid, and otherwise a short one with the limits only.
// With compute false, an invalid cache is left as it is.
void CGrid::GenerateReport(CGrdReport& r, const char* title, bool compute) {
  CGrid& g = *this;
  r.SetTextColor(0);
  r.SetTabSpacing(23, 18, 10);
  if (title) {
    r.Heading(2, title);
    r.AppendText("\n");
  }
  // Has to come before the lines below, since computing may import the grid and so set the name
  // and size they print.
  if (compute && !AreStatsValid()) ComputeStatistics();
  r.Printf("Grid File Name: \t%s\n", g.GetFileName());
  r.Printf("Grid Size: \t%d rows x %d columns\n", g.GetNRow(), g.GetNCol());
  // The short form reads the grid's stored z limits. ZMinimum and ZMaximum would start the
  // computation that the caller may have declined.
  if (!g.GetData() || !AreStatsValid()) {
    r.AppendText("\n");
    r.Printf("X Minimum:\t%.14G\n", g.GetXMin());
    r.Printf("X Maximum:\t%.14G\n", g.GetXMax());
    r.AppendText("\n");
    r.Printf("Y Minimum:\t%.14G\n", g.GetYMin());
    r.Printf("Y Maximum:\t%.14G\n", g.GetYMax());
    r.AppendText("\n");
    r.Printf("Z Minimum:\t%.14G\n", g.GetZMin());
    r.Printf("Z Maximum:\t%.14G\n", g.GetZMax());
    return;
  }
  // The cache is known to be valid from here on, so the getters below just read it.
  r.Printf("Total Nodes:\t%d\n", nNodes());
  r.Printf("Filled Nodes:\t%d\n", nFilled());
  r.Printf("Blanked Nodes:\t%d\n", nBlanked());
  r.AppendText("\n");
  r.Heading(3, "Grid Geometry");
  r.AppendText("\n");
  // Ends with an empty line of its own, so the next heading follows directly.
  ReportGridGeometry(r, g);
  r.Heading(3, "Grid Statistics");
  r.AppendText("\n");
  r.Printf("Z Minimum:\t%.14G\n", ZMinimum());
  // The doubled percent sign prints as one, giving "Z 25%-tile:".
  r.Printf("Z 25%%-tile:\t%.14G\n", ZLowerQuartile());
  r.Printf("Z Median:\t%.14G\n", ZMedian());
  r.Printf("Z 75%%-tile:\t%.14G\n", ZUpperQuartile());
  r.Printf("Z Maximum:\t%.14G\n", ZMaximum());
  r.AppendText("\n");
  r.Printf("Z Midrange:\t%.14G\n", ZMidrange());
  r.Printf("Z Range:\t%.14G\n", ZRange());
  r.Printf("Z Interquartile Range:\t%.14G\n", ZInterQuartileRange());
  r.Printf("Z Median Abs. Deviation:\t%.14G\n", ZMedianAbsDev());
  r.AppendText("\n");
  r.Printf("Z Mean:\t%.14G\n", ZMean());
  r.Printf("Z Trim Mean (10%%):\t%.14G\n", ZTrimMean());
  r.Printf("Z Standard Deviation:\t%.14G\n", ZStandardDeviation());
  r.Printf("Z Variance:\t%.14G\n", ZVariance());
  r.AppendText("\n");
  r.Printf("Z Coef. of Variation:\t%.14G\n", ZCoefVariation());
  r.Printf("Z Coef. of Skewness:\t%.14G\n", ZCoefSkewness());
  r.AppendText("\n");
  r.Printf("Z Root Mean Square:\t%.14G\n", ZRootMeanSquare());
  r.Printf("Z Mean Square:\t%.14G\n", ZMeanSquare());
}

}  // namespace grd
