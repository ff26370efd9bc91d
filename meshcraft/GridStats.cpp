// Grid statistics and the grid report.
#include "meshcraft/GridStats.h"

#include "meshcraft/DataStats.h"
#include "meshcraft/GrdReport.h"
#include "meshcraft/GridIO/GridFiles.h"

namespace grd {
namespace {

// The statistics live in protected members of the grid; this gives the
// statistics code (and only it) their addresses.
struct GridStatsMembers : CGrid {
  struct Members {
    bool CGrid::*valid;
    std::int32_t CGrid::*nNodes, CGrid::*nFilled, CGrid::*nBlanked, CGrid::*nCells;
    double CGrid::*values[17];
    std::vector<std::int32_t> CGrid::*cells;
  };
  static const Members& Get() {
    static const Members m = {
        &GridStatsMembers::m_StatsValid,
        &GridStatsMembers::m_nNodes,
        &GridStatsMembers::m_nFilled,
        &GridStatsMembers::m_nBlanked,
        &GridStatsMembers::m_nCells,
        {&GridStatsMembers::m_Minimum, &GridStatsMembers::m_LowerQuartile, &GridStatsMembers::m_Median,
         &GridStatsMembers::m_UpperQuartile, &GridStatsMembers::m_Maximum, &GridStatsMembers::m_Midrange,
         &GridStatsMembers::m_Range, &GridStatsMembers::m_InterQuartileRange,
         &GridStatsMembers::m_MedianAbsDev, &GridStatsMembers::m_Mean, &GridStatsMembers::m_TrimMean,
         &GridStatsMembers::m_StandardDeviation, &GridStatsMembers::m_Variance,
         &GridStatsMembers::m_CoefVariation, &GridStatsMembers::m_CoefSkewness,
         &GridStatsMembers::m_MeanSquare, &GridStatsMembers::m_RootMeanSquare},
        &GridStatsMembers::m_Cells,
    };
    return m;
  }
};

enum Stat {
  kMinimum, kLowerQuartile, kMedian, kUpperQuartile, kMaximum, kMidrange, kRange, kInterQuartileRange,
  kMedianAbsDev, kMean, kTrimMean, kStandardDeviation, kVariance, kCoefVariation, kCoefSkewness,
  kMeanSquare, kRootMeanSquare
};

const GridStatsMembers::Members& M() { return GridStatsMembers::Get(); }

}  // namespace

void CGridStatistics::ComputeStatistics() {
  CGrid& g = m_grid;
  const auto& m = M();
  g.*m.valid = false;
  if (!g.GetData() && g.GetFileName()[0] != '\0') ImportGrid(g, g.GetFileName(), nullptr);

  const std::int64_t nodes = static_cast<std::int64_t>(g.GetNRow()) * g.GetNCol();
  g.*m.nNodes = static_cast<std::int32_t>(nodes);
  if (!g.GetData() || nodes <= 0) {
    g.*m.nNodes = g.*m.nFilled = g.*m.nBlanked = g.*m.nCells = 0;
    for (double CGrid::*v : m.values) g.*v = 0.0;
    (g.*m.cells).clear();
    return;
  }

  const double* p = g.GetData();
  const double blank = g.GetBlankVal();
  std::vector<double> values;
  values.reserve(static_cast<size_t>(nodes));
  for (std::int64_t i = 0; i < nodes; ++i)
    if (p[i] < blank) values.push_back(p[i]);
  g.*m.nFilled = static_cast<std::int32_t>(values.size());
  g.*m.nBlanked = static_cast<std::int32_t>(nodes - static_cast<std::int64_t>(values.size()));

  CUnivariateStats stats;
  stats.Compute(values);
  const UnivariateValues& s = stats.Values();
  const double all[17] = {s.Minimum, s.LowerQuartile, s.Median, s.UpperQuartile, s.Maximum, s.Midrange,
                          s.Range, s.InterQuartileRange, s.MedianAbsDev, s.Mean, s.TrimMean,
                          s.StandardDeviation, s.Variance, s.CoefVariation, s.CoefSkewness,
                          s.MeanSquare, s.RootMeanSquare};
  for (int i = 0; i < 17; ++i) g.*m.values[i] = all[i];
  g.*m.nCells = s.nCells;
  g.*m.cells = s.Cells;
  g.*m.valid = true;
}

#define GRID_STAT_INT(name, member) \
  int CGridStatistics::name() {     \
    Ensure();                       \
    return m_grid.*M().member;      \
  }
GRID_STAT_INT(nNodes, nNodes)
GRID_STAT_INT(nFilled, nFilled)
GRID_STAT_INT(nBlanked, nBlanked)
GRID_STAT_INT(ZnCells, nCells)
#undef GRID_STAT_INT

#define GRID_STAT(name, index)          \
  double CGridStatistics::name() {      \
    Ensure();                           \
    return m_grid.*M().values[index];   \
  }
GRID_STAT(ZMinimum, kMinimum)
GRID_STAT(ZLowerQuartile, kLowerQuartile)
GRID_STAT(ZMedian, kMedian)
GRID_STAT(ZUpperQuartile, kUpperQuartile)
GRID_STAT(ZMaximum, kMaximum)
GRID_STAT(ZMidrange, kMidrange)
GRID_STAT(ZRange, kRange)
GRID_STAT(ZInterQuartileRange, kInterQuartileRange)
GRID_STAT(ZMedianAbsDev, kMedianAbsDev)
GRID_STAT(ZMean, kMean)
GRID_STAT(ZTrimMean, kTrimMean)
GRID_STAT(ZStandardDeviation, kStandardDeviation)
GRID_STAT(ZVariance, kVariance)
GRID_STAT(ZCoefVariation, kCoefVariation)
GRID_STAT(ZCoefSkewness, kCoefSkewness)
GRID_STAT(ZMeanSquare, kMeanSquare)
GRID_STAT(ZRootMeanSquare, kRootMeanSquare)
#undef GRID_STAT

const std::vector<std::int32_t>& CGridStatistics::ZCells() {
  Ensure();
  return m_grid.*M().cells;
}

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

void CGridStatistics::GenerateReport(CGrdReport& r, const char* title, bool compute) {
  CGrid& g = m_grid;
  r.SetTextColor(0);
  r.SetTabSpacing(23, 18, 10);
  if (title) {
    r.Heading(2, title);
    r.AppendText("\n");
  }
  if (compute && !AreStatsValid()) ComputeStatistics();
  r.Printf("Grid File Name: \t%s\n", g.GetFileName());
  r.Printf("Grid Size: \t%d rows x %d columns\n", g.GetNRow(), g.GetNCol());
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
  r.Printf("Total Nodes:\t%d\n", nNodes());
  r.Printf("Filled Nodes:\t%d\n", nFilled());
  r.Printf("Blanked Nodes:\t%d\n", nBlanked());
  r.AppendText("\n");
  r.Heading(3, "Grid Geometry");
  r.AppendText("\n");
  ReportGridGeometry(r, g);
  r.Heading(3, "Grid Statistics");
  r.AppendText("\n");
  r.Printf("Z Minimum:\t%.14G\n", ZMinimum());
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
