// The grid's statistics, resampling and file operations as members: each
// forwards to the code that does the work.
#include "meshcraft/Grid.h"

#include "meshcraft/GridIO/GridFiles.h"
#include "meshcraft/GridResample.h"
#include "meshcraft/GridStats.h"

namespace grd {

void CGrid::ComputeStatistics() { CGridStatistics(*this).ComputeStatistics(); }

#define GRID_STAT_MEMBER(type, name) \
  type CGrid::name() { return CGridStatistics(*this).name(); }
GRID_STAT_MEMBER(int, nNodes)
GRID_STAT_MEMBER(int, nFilled)
GRID_STAT_MEMBER(int, nBlanked)
GRID_STAT_MEMBER(double, ZMinimum)
GRID_STAT_MEMBER(double, ZLowerQuartile)
GRID_STAT_MEMBER(double, ZMedian)
GRID_STAT_MEMBER(double, ZUpperQuartile)
GRID_STAT_MEMBER(double, ZMaximum)
GRID_STAT_MEMBER(double, ZMidrange)
GRID_STAT_MEMBER(double, ZRange)
GRID_STAT_MEMBER(double, ZInterQuartileRange)
GRID_STAT_MEMBER(double, ZMedianAbsDev)
GRID_STAT_MEMBER(double, ZMean)
GRID_STAT_MEMBER(double, ZTrimMean)
GRID_STAT_MEMBER(double, ZStandardDeviation)
GRID_STAT_MEMBER(double, ZVariance)
GRID_STAT_MEMBER(double, ZCoefVariation)
GRID_STAT_MEMBER(double, ZCoefSkewness)
GRID_STAT_MEMBER(double, ZMeanSquare)
GRID_STAT_MEMBER(double, ZRootMeanSquare)
GRID_STAT_MEMBER(int, ZnCells)
#undef GRID_STAT_MEMBER

const std::vector<std::int32_t>& CGrid::ZCells() { return CGridStatistics(*this).ZCells(); }

void CGrid::GenerateReport(CGrdReport& report, const char* title, bool compute)
{
    CGridStatistics(*this).GenerateReport(report, title, compute);
}

double CGrid::Resample(double x, double y, int method) const { return grd::Resample(*this, x, y, method); }

double CGrid::ClippedResample(double x, double y, int method) const
{
    return grd::ClippedResample(*this, x, y, method);
}

bool CGrid::ClippedResample(double x, double y, int method, double& z) const
{
    return grd::ClippedResample(*this, x, y, method, z);
}

bool CGrid::ImportHeader(const char* path) { return ImportGridHeader(*this, path); }

bool CGrid::Import(const char* path, SubGrid* window) { return ImportGrid(*this, path, window); }

bool CGrid::Export(const char* path, int format, bool updateZLimits)
{
    return ExportGrid(*this, path, format, updateZLimits);
}

}  // namespace grd
