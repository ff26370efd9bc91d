// The statistics of a grid's non-blank nodes (counts, order statistics,
// moments, histogram) and the grid report.
//
// The statistics are cached in the grid's own statistics members: computed on
// the first request, kept until the nodes change (SetNode and every writer
// clear the grid's valid flag). A grid that holds only its header reads its
// file first.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "meshcraft/Grid.h"

namespace grd {

class CGrdReport;

// A view of one grid's statistics. The accessors compute the statistics when
// they are not valid and then return the cached member.
class CGridStatistics {
 public:
  explicit CGridStatistics(CGrid& grid) : m_grid(grid) {}

  void ComputeStatistics();
  bool AreStatsValid() const { return m_grid.StatisticsValid(); }

  int nNodes();
  int nFilled();
  int nBlanked();
  double ZMinimum();
  double ZLowerQuartile();
  double ZMedian();
  double ZUpperQuartile();
  double ZMaximum();
  double ZMidrange();
  double ZRange();
  double ZInterQuartileRange();
  double ZMedianAbsDev();
  double ZMean();
  double ZTrimMean();
  double ZStandardDeviation();
  double ZVariance();
  double ZCoefVariation();
  double ZCoefSkewness();
  double ZMeanSquare();
  double ZRootMeanSquare();
  int ZnCells();
  const std::vector<std::int32_t>& ZCells();

  // Writes the grid's name, size, geometry and statistics; title may be null.
  // Without valid statistics (and compute false) only the name, the size and
  // the limits are written.
  void GenerateReport(CGrdReport& report, const char* title, bool compute);

 private:
  static std::array<double*, 17> StatMembers(CGrid& g);
  void Ensure() {
    if (!m_grid.StatisticsValid()) ComputeStatistics();
  }
  CGrid& m_grid;
};

// Writes the x and the y limits with the node spacing, each group followed by
// an empty line, as the grid reports show them.
void ReportGridGeometry(CGrdReport& report, const CGrid& grid);

}  // namespace grd
