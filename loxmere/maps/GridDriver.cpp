/*
 * Turns a gridding request and its point data into a finished grid, and installs the library's
 * callback before any of this runs. GridData is the full path: it reads through the caller's
 * reader, decides by flag5, bounds, statistics and checksum whether the stored grid still holds,
 * then validates the parameters and dispatches the method. The GridSource is the shared state: its
 * options are adjusted in place by validation, by the defaults and even by the method call, and
 * its grid is replaced after a good result. The rest exports triangles and collects a grid's node
 * values in sorted order.
 */
#include "maps/GridDriver.h"

#include "vazudur2/ExportFileDlg.h"
#include "vazudur2/ExportWriters.h"

#include <atomic>

#include "maps/GridCallback.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "afx/Exceptions.h"
#include "afx/Input.h"
#include "base/Rounding.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "mapview/StatusBar.h"
#include "meshcraft/BreakLines.h"
#include "meshcraft/Data.h"
#include "meshcraft/DataMetrics.h"
#include "meshcraft/DelaunayTriangulation.h"
#include "meshcraft/Faults.h"
#include "meshcraft/GridIO/GridFiles.h"
#include "meshcraft/InverseDistance.h"
#include "meshcraft/Kriging.h"
#include "meshcraft/LocalPolynomial.h"
#include "meshcraft/MinimumCurvature.h"
#include "meshcraft/ModifiedShepard.h"
#include "meshcraft/MovingAverage.h"
#include "meshcraft/NaturalNeighbor.h"
#include "meshcraft/NearestNeighbor.h"
#include "meshcraft/PolynomialRegression.h"
#include "meshcraft/RadialBasisFunction.h"
#include "meshcraft/SearchRules.h"
#include "meshcraft/Triangulation.h"
#include "meshcraft/VariogramModel.h"
#include "thematic/GridMapRecords.h"

// The gridding library speaks to the user through the program from the
// start.
const bool g_gridCallbackInstalled = InstallGridCallback();

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52

// Asks before an adjustment when interactive; false on Cancel.
bool AdjustAfterAsking(bool interactive, int id, const char* what = nullptr)
{
  // Without a user to ask, the adjustment counts as agreed to, so callers go on to change the
  // option.
  if (!interactive)
    return true;
  const int answer = what ? AskOkCancel(id, what) : AskOkCancel(id);
  return answer == 1;
}

// Lowers the larger of the two orders, y on a tie, until the data can supply every term;
// totalOrder is left alone. With orders 2, 2 and total 2 there are 6 terms; for n = 4, y drops to
// 1 (5 terms), then x to 1 (4 terms), and the loop stops.
void ReduceRegressionOrders(GriddingOptions& o, int n)
{
  while (n < CountRegressionTerms(o.xOrder, o.yOrder, o.totalOrder)) {
    // With both orders at zero there is nothing left to lower, so the loop must end here even if n
    // is still too small.
    if (o.xOrder <= 0 && o.yOrder <= 0)
      break;
    if (o.yOrder < o.xOrder)
      --o.xOrder;
    else
      --o.yOrder;
  }
}

}  // namespace

int CountRegressionTerms(int xOrder, int yOrder, int totalOrder)
{
  int n = 0;
  for (int i = 0; i <= xOrder; ++i)
    for (int j = 0; j <= yOrder; ++j)
      if (i + j <= totalOrder)
        ++n;
  return n;
}

// The filters are reset first, so a failed or cancelled run leaves the data without the earlier
// filter. *filtered is written on success alone; on failure it keeps the caller's value.
bool ApplyDuplicateFilter(grd::CData* data, int rule, double xTolerance, double yTolerance, bool* filtered,
                          bool cancellable)
{
  data->ResetFilters();
  if (!data->FilterDuplicates(rule, xTolerance, yTolerance, cancellable))
    return false;
  if (filtered)
    *filtered = true;
  return true;
}

// Checks run from the general to the particular: count, collinearity, flat Z, then the method's
// own limits. Options are changed in place, and a caller that passes duplicateRule must look at it
// again afterwards, since some methods replace it.
bool ValidateGridParameters(GridSource* source, grd::CData* data, int* duplicateRule, bool* duplicatesFiltered,
                            bool interactive, bool quietWhenTooFew)
{
  GriddingOptions& o = source->options;
  if (source->method == GRID_METHOD_BORDER_COLOR)
    return true;
  const int n = data->nActive();
  if (n < 3) {
    if (!quietWhenTooFew) {
      SET_ERRLOC();
      ReportError(5243);
    }
    return false;
  }
  if (data->AreCollinear(kEpsilon)) {
    SET_ERRLOC();
    return ReportError(5238);
  }
  const double xRange = data->XRange(), yRange = data->YRange(), zRange = data->ZRange();
  if (zRange < DBL_MIN) {
    SET_ERRLOC();
    return ReportError(5239);
  }
  switch (source->method) {
    case GRID_METHOD_INVERSE_DISTANCE: {
      // The limit scales with the longer side of the data: ranges of 20 and 50 allow smoothing up
      // to 50000.
      const double limit = 1000 * std::max(xRange, yRange);
      if (o.smoothing > limit) {
        if (!AdjustAfterAsking(interactive, 5240, "Inverse Distance Smooth"))
          return false;
        o.smoothing = limit;
      }
      break;
    }
    case GRID_METHOD_KRIGING:
      // Drift 1 needs at least 4 points and drift 2 at least 6. Too few points drop the drift
      // straight to 0: with 5 points, drift 2 does not become 1.
      if ((o.drift == 1 && n < 4) || (o.drift == 2 && n < 6)) {
        if (!AdjustAfterAsking(interactive, 5241))
          return false;
        o.drift = 0;
      }
      break;
    case GRID_METHOD_LOCAL_POLYNOMIAL:
      o.noSearch = 1;
      break;
    case GRID_METHOD_MINIMUM_CURVATURE:
      if (source->rows < 4 || source->columns < 4) {
        SET_ERRLOC();
        return ReportError(5242);
      }
      // The residual must lie between zRange * 2^-52 and zRange, and is moved to whichever end it
      // passed. For a zRange of 10, a residual of 25 becomes 10.
      if (o.maxResidual < zRange * kEpsilon || o.maxResidual > zRange) {
        if (!AdjustAfterAsking(interactive, 5240, "Minimum Curvature Maximum Residual"))
          return false;
        o.maxResidual = o.maxResidual > zRange ? zRange : zRange * kEpsilon;
      }
      break;
    case GRID_METHOD_MODIFIED_SHEPARD:
      // This method insists on rule 14. Clearing the filtered flag tells the caller that any
      // filtering done under the old rule no longer counts; the filter itself is not run here.
      if (duplicateRule && *duplicateRule != 14) {
        *duplicateRule = 14;
        if (duplicatesFiltered)
          *duplicatesFiltered = false;
      }
      o.quadraticNeighbours = std::min(o.quadraticNeighbours, n);
      o.weightNeighbours = std::min(o.weightNeighbours, n);
      break;
    case GRID_METHOD_NATURAL_NEIGHBOR:
    case GRID_METHOD_NEAREST_NEIGHBOR:
    case GRID_METHOD_RADIAL_BASIS:
    case GRID_METHOD_TRIANGULATION:
      // These methods do not accept rule 0, which keeps duplicates, so it becomes 2 and the
      // filtered flag is cleared for the same reason as above.
      if (duplicateRule && *duplicateRule == 0) {
        *duplicateRule = 2;
        if (duplicatesFiltered)
          *duplicatesFiltered = false;
      }
      break;
    case GRID_METHOD_POLYNOMIAL_REGRESSION:
      if (n < CountRegressionTerms(o.xOrder, o.yOrder, o.totalOrder)) {
        if (!AdjustAfterAsking(interactive, 5240, "Regression Order"))
          return false;
        ReduceRegressionOrders(o, n);
      }
      break;
    default:
      break;
  }
  return true;
}

// Does nothing for fewer than 3 active points. With flag4 set and no size reset, the search
// options are kept and merely corrected where they are out of range; otherwise they are all
// derived afresh.
void ComputeDefaultGridParameters(GridSource* source, grd::CData* data, bool resetGridSize)
{
  GriddingOptions& o = source->options;
  const int n = data->nActive();
  if (n < 3)
    return;
  const double xRange = data->XRange(), yRange = data->YRange(), zRange = data->ZRange();
  // The floor keeps the radii derived from the diagonal above zero when the points coincide.
  const double diag = std::max(std::hypot(xRange, yRange), kEpsilon);
  if (resetGridSize) {
    // Dividing by 99 intervals gives 100 nodes on the longer side. Ranges of 50 by 20 give a step
    // of about 0.505, so 100 columns and 41 rows. A narrow side still gets 4 nodes, the least that
    // minimum curvature accepts in ValidateGridParameters.
    const double step = std::max(xRange, yRange) / 99;
    source->columns = xRange < 3 * step ? 4 : std::max(RoundToInt(xRange / step) + 1, 4);
    source->rows = yRange < 3 * step ? 4 : std::max(RoundToInt(yRange / step) + 1, 4);
  }
  // The share of the diagonal shrinks as the points grow denser: 99 points give 0.4 of it, and
  // from 1599 points on it stays at 0.1.
  const double shepardRange = RoundSignificant(diag * std::max(4 / std::sqrt(n + 1.0), 0.1), 3);
  if (!source->flag4 || resetGridSize) {
    // Large sets get a sectored search whose limits agree: 4 sectors of 16 points make the maximum
    // of 64. Smaller sets get one sector that can hold every point.
    if (n > 250 || source->method == GRID_METHOD_LOCAL_POLYNOMIAL) {
      o.noSearch = 1;
      o.numSectors = 4;
      o.dataPerSector = 16;
      o.maxEmptySectors = 3;
      o.minData = std::min(n, 8);
      o.maxData = 64;
    } else {
      o.numSectors = 1;
      o.maxEmptySectors = 1;
      o.dataPerSector = std::max(n, 1);
      o.minData = 1;
      o.maxData = std::max(n, 1);
    }
    o.searchRadius1 = o.searchRadius2 = RoundSignificant(diag / 2, 3);
    if (source->method == GRID_METHOD_NEAREST_NEIGHBOR)
      o.radius1 = o.radius2 = RoundSignificant(diag, 3);
    if (source->method == GRID_METHOD_MODIFIED_SHEPARD) {
      o.radius1 = o.radius2 = shepardRange;
      o.quadraticNeighbours = std::min(o.quadraticNeighbours, n);
      o.weightNeighbours = std::min(o.weightNeighbours, n);
    }
  } else {
    if (o.dataPerSector < 1 || o.dataPerSector > n)
      o.dataPerSector = std::max(n, 1);
    // Kept options may use at most 750 points per node, or n if that is smaller.
    const int maxLimit = std::min(n, 750);
    if (o.maxData < 1 || o.maxData > maxLimit)
      o.maxData = std::max(maxLimit, 1);
    if (o.minData > o.maxData)
      o.minData = 1;
    if (o.maxEmptySectors > o.numSectors)
      o.maxEmptySectors = o.numSectors;
    // A search radius beyond half the diagonal resets both radii to that half, so an ellipse
    // becomes a circle; radii within it are kept.
    const double r = RoundSignificant(diag / 2, 3);
    if (r < o.searchRadius1 || r < o.searchRadius2)
      o.searchRadius1 = o.searchRadius2 = r;
    if (source->method == GRID_METHOD_NEAREST_NEIGHBOR) {
      const double range = RoundSignificant(diag, 3);
      if (range < o.radius1 || range < o.radius2)
        o.radius1 = o.radius2 = range;
    }
    if (source->method == GRID_METHOD_MODIFIED_SHEPARD) {
      if (shepardRange < o.radius1 || shepardRange < o.radius2)
        o.radius1 = o.radius2 = shepardRange;
      o.quadraticNeighbours = std::min(o.quadraticNeighbours, n);
      o.weightNeighbours = std::min(o.weightNeighbours, n);
    }
  }
  // The values from here on are derived again even when flag4 keeps the other options. For a
  // diagonal of 100 and 50 points, rSquared is 10000 / 1250 = 8.
  if (source->method == GRID_METHOD_RADIAL_BASIS)
    o.rSquared = RoundSignificant(diag * diag / (std::max(n, 1) * 25.0), 2);
  // A thousandth of the Z range, rounded up: a range of 10 gives 0.01, well inside the span
  // ValidateGridParameters allows.
  if (source->method == GRID_METHOD_MINIMUM_CURVATURE)
    o.maxResidual = RoundUpSignificant(std::max(zRange, kEpsilon) / 1000, 2);
  if (source->method == GRID_METHOD_POLYNOMIAL_REGRESSION)
    ReduceRegressionOrders(o, n);
}

namespace {

// Maps the options onto the chosen method's argument list and returns the method's own verdict.
// The faults and breaklines handed over are default-constructed, and triangulation may be null
// when nobody wants the triangles.
bool CallMethod(GridSource* source, grd::CGrid& grid, grd::CData* data, grd::CTriangulation* triangulation)
{
  GriddingOptions& o = source->options;
  grd::CFaults faults;
  grd::CBreakLines breaklines;
  const int n = data->nActive();
  auto search = [&] {
    return grd::CSearch(o.noSearch, o.searchAngle, o.searchRadius1, o.searchRadius2, o.numSectors, o.dataPerSector,
                        o.maxEmptySectors, o.minData, o.maxData);
  };
  switch (source->method) {
    case GRID_METHOD_DATA_METRICS: {
      grd::CSearch s = search();
      return grd::DataMetrics_Grid(grid, *data, s, o.dataMetric, faults, breaklines);
    }
    case GRID_METHOD_INVERSE_DISTANCE: {
      grd::CSearch s = search();
      return grd::InverseDistance_Grid(grid, *data, s, o.power, o.smoothing, o.anisotropyAngle, o.anisotropyRatio,
                                       faults, breaklines);
    }
    case GRID_METHOD_KRIGING: {
      grd::CSearch s = search();
      std::vector<grd::VarioComponent> variogram;
      if (variogram.empty())
        variogram.emplace_back(2, 1.0, 0.0, 0.0, 1.0, 1.0);
      grd::CGrid stdDev;
      return grd::Kriging_Grid(grid, *data, s, variogram, o.drift, o.krigingType, breaklines, stdDev, false);
    }
    case GRID_METHOD_LOCAL_POLYNOMIAL: {
      grd::CSearch s = search();
      return grd::LocalPolynomial_Grid(grid, *data, s, o.power, o.localPolynomialOrder, breaklines);
    }
    case GRID_METHOD_MINIMUM_CURVATURE:
      return grd::MinimumCurvature_Grid(grid, *data, o.maxResidual, o.maxIterations, o.anisotropyRatio,
                                        o.internalTension, o.boundaryTension, o.relaxation, faults, breaklines);
    case GRID_METHOD_MODIFIED_SHEPARD:
      // Validation caps these counts at n but sets no lower bound; here they are also raised to at
      // least 1. The result is written back to the source's options.
      o.quadraticNeighbours = std::max(std::min(o.quadraticNeighbours, n), 1);
      o.weightNeighbours = std::max(std::min(o.weightNeighbours, n), 1);
      return grd::ModifiedShepard_Grid(grid, *data, o.smoothing, o.quadraticNeighbours, o.weightNeighbours,
                                       o.anisotropyAngle, o.radius1, o.radius2);
    case GRID_METHOD_MOVING_AVERAGE:
      return grd::MovingAverage_Grid(grid, *data, o.searchAngle, o.searchRadius1, o.searchRadius2, o.minData,
                                     breaklines);
    case GRID_METHOD_NATURAL_NEIGHBOR:
      return grd::NaturalNeighbor_Grid(grid, *data, o.anisotropyAngle, o.anisotropyRatio, triangulation);
    case GRID_METHOD_NEAREST_NEIGHBOR:
      return grd::NearestNeighbor_Grid(grid, *data, o.anisotropyAngle, o.radius1, o.radius2, faults, breaklines);
    case GRID_METHOD_POLYNOMIAL_REGRESSION: {
      // Repeated here because DispatchGridMethod can be called without ValidateGridParameters
      // before it; orders that already fit are left unchanged.
      ReduceRegressionOrders(o, n);
      std::vector<double> coefficients;
      return grd::PolynomialRegression_Grid(grid, *data, o.xOrder, o.yOrder, o.totalOrder, coefficients);
    }
    case GRID_METHOD_RADIAL_BASIS: {
      grd::CSearch s = search();
      return grd::RadialBasisFunction_Grid(grid, *data, s, o.basisFunction, o.rSquared, o.anisotropyAngle,
                                           o.anisotropyRatio, breaklines);
    }
    case GRID_METHOD_TRIANGULATION:
      return grd::Triangulation_Grid(grid, *data, o.anisotropyAngle, o.anisotropyRatio, triangulation);
    default:
      ThrowError(-1);
  }
}

}  // namespace

namespace {
// Counts method runs as they start, so a run that fails or throws is counted too.
std::atomic<std::uint64_t> g_griddings{0};
}

std::uint64_t GetGriddingCount() { return g_griddings.load(); }

// Fewer than 3 active points return false without a message, whereas an unknown method, border
// colour included, or a bad grid size goes to ThrowError. The source's grid is not touched until
// the result has passed every check.
bool DispatchGridMethod(GridSource* source, grd::CData* data)
{
  if (data->nActive() < 3)
    return false;
  if (source->method < 0 || source->method >= GRID_METHOD_BORDER_COLOR)
    ThrowError(-1);
  if (source->rows < 2 || source->columns < 2 || source->rows > 32767 || source->columns > 32767)
    ThrowError(-1);
  // The method fills a grid of its own; the source keeps its previous grid
  // until this one is good.
  CMapGrid grid;
  grid.Allocate(source->rows, source->columns);
  grid.SetXMin(source->limits.left);
  grid.SetXMax(source->limits.right);
  // The bounds keep the smaller Y in top, so top is the grid's minimum and bottom its maximum.
  grid.SetYMin(source->limits.top);
  grid.SetYMax(source->limits.bottom);
  grid.SetRotation(0);
  grid.SetFileName(source->name1.GetString());
  // Taken now because flag3 is cleared before the triangles are written.
  const bool wantTriangles = source->flag3 && (source->method == GRID_METHOD_NATURAL_NEIGHBOR ||
                                               source->method == GRID_METHOD_TRIANGULATION);
  grd::CTriangulation triangulation;
  bool ok = false;
  ++g_griddings;
  try {
    LogDiagnostic(7208, "Grid System");
    ok = CallMethod(source, grid, data, wantTriangles ? &triangulation : nullptr);
    LogDiagnostic(7209, "Grid System");
  } catch (int id) {
    // the library has said what went wrong through its callback
    LogDiagnostic(0, "Caught gridding error code %d", id);
    // An exception thrown inside a handler is not caught by the handlers beside it, so this one
    // leaves the function.
    AfxThrowUserException();
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler has to come before the next one;
    // otherwise running out of memory would be reported as an ordinary library failure.
    throw;
  } catch (const std::exception& e) {
    SET_ERRLOC();
    ReportError(5195, e.what());
    AfxThrowUserException();
  } catch (...) {
    // Neither the library's own error nor a standard one: said, and passed on.
    SET_ERRLOC();
    ReportError(5000);
    throw;
  }
  // Returning before flag2 and flag3 are cleared leaves the requests for files standing for the
  // next attempt.
  if (!ok)
    return false;
  grid.UpdateZLimits();
  const bool saveGrid = source->flag2 != 0;
  source->flag2 = 0;
  source->flag3 = 0;
  // Limits in reverse order mean that no node got a value.
  if (grid.GetZMin() > grid.GetZMax()) {
    SET_ERRLOC();
    return ReportError(5279);
  }
  if (grid.GetZMin() == grid.GetZMax()) {
    SET_ERRLOC();
    return ReportError(5280);
  }
  source->grid = grid;
  // Marks the stored grid as current; GridData relies on this flag to skip the work next time.
  source->flag5 = 0;
  // A requested file is written now; a file that cannot be written is said,
  // the grid itself stays good.
  if (saveGrid && !source->name1.IsEmpty()) {
    try {
      // Either kind of failure ends the function with true, before the triangle export below is
      // reached.
      if (!grd::ExportGrid(grid, source->name1.GetString(), grd::ConvertToExportFormat(source->fileFormat), false))
        return true;
    } catch (int) {
      return true;
    }
  }
  // The export's result does not affect the return value, as the grid is already stored.
  if (wantTriangles && !source->name2.IsEmpty())
    ExportTriangles(triangulation, source->name2.GetString());
  return true;
}

// Replaces point indices by coordinates, three corners per triangle in order. An index outside the
// point list goes to ThrowError before it is used.
bool ExportTriangles(const grd::CTriangulation& t, const char* path)
{
  std::vector<IMAPOINT> corners;
  corners.reserve(t.triangles.size() * 3);
  for (const auto& tri : t.triangles)
    for (int k = 0; k < 3; ++k) {
      const int v = tri.v[k];
      if (v < 0 || static_cast<size_t>(v) >= t.points.size())
        ThrowError(-1);
      corners.push_back({t.points[static_cast<size_t>(v)].x, t.points[static_cast<size_t>(v)].y});
    }
  return ExportTriangleCorners(corners, path);
}

bool ExportTriangleCorners(const std::vector<IMAPOINT>& corners, const char* path)
{
  IMAEXPFILE file{};
  const size_t length = path ? std::strlen(path) : 0;
  if (length > 256) {
    SET_ERRLOC();
    return ReportError(5014, path);
  }
  // Copies the terminator as well, hence the length + 1. A null path leaves the name empty, as the
  // structure starts zeroed.
  if (path) std::memcpy(file.szFileName, path, length + 1);
  file.nFormat = g_imaFnTab.FindExportFormat(file.szFileName);
  if (file.nFormat < 0) {
    // The standard formats are registered only when the first lookup finds nothing, and the lookup
    // is then repeated.
    RegisterStandardExportFormats();
    file.nFormat = g_imaFnTab.FindExportFormat(file.szFileName);
  }
  if (file.nFormat < 0) {
    SET_ERRLOC();
    return ReportError(5190);
  }
  // The count is in triangles; corners beyond a multiple of three are dropped, so 7 corners give 2
  // triangles.
  if (!ImaExportTriangles(corners.data(), static_cast<int>(corners.size() / 3), file)) {
    SET_ERRLOC();
    return ReportError(5014, path);
  }
  return true;
}

// Mixes the bytes of X, Y and Z, lowest first, by xor and multiplication. The result depends on
// the order of the points, so the same points in another order count as changed. Bits are
// compared, not values: 0.0 and -0.0 differ.
std::uint64_t GridDataChecksum(const grd::CData& data)
{
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) {
      h ^= (bits >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  for (const grd::CDatum& d : data.Active())
    if (d.IsActive()) {
      mix(d.X());
      mix(d.Y());
      mix(d.Z());
    }
  return h;
}

bool GridData(GridSource* source, grd::CData* data, const GridDataReader& reader, bool regridWhenDirty,
              bool* dataStale)
{
  // The bounds, limits, count and checksum must be saved before the reader runs, because it and
  // the steps after it overwrite them in the source.
  const RECT bounds = source->limits;
  double snapshot[6];
  std::copy(source->dataLimits, source->dataLimits + 6, snapshot);
  const int count = source->dataCount;
  const std::uint64_t checksum = source->dataChecksum;
  bool read = false;
  // The data are read up front when the caller calls them stale, or when flag5 is set and
  // regridWhenDirty allows it. *dataStale is cleared only after a successful read, so a failed one
  // is tried again.
  if ((dataStale && *dataStale) || (source->flag5 && regridWhenDirty)) {
    const double spans[3] = {snapshot[1] - snapshot[0], snapshot[3] - snapshot[2], snapshot[5] - snapshot[4]};
    if (!reader(source, data))
      return false;
    read = true;
    if (dataStale)
      *dataStale = false;
    CopyUnivariateStats(source, *data);
    source->dataChecksum = GridDataChecksum(*data);
    // Defaults depend on the extents and the count, not on position. Points that all move by the
    // same offset normally keep their options, yet the checksum below still sees the change. The
    // grid size is never reset here.
    if (data->XRange() != spans[0] || data->YRange() != spans[1] || data->ZRange() != spans[2] ||
        data->nActive() != count)
      ComputeDefaultGridParameters(source, data, false);
  }
  const bool sameBounds = bounds.left == source->limits.left && bounds.top == source->limits.top &&
                          bounds.right == source->limits.right && bounds.bottom == source->limits.bottom;
  // If nothing was read these comparisons hold trivially, and the decision rests on flag5 and on
  // whether the grid has nodes.
  const bool sameData = std::equal(snapshot, snapshot + 6, source->dataLimits) && count == source->dataCount &&
                        checksum == source->dataChecksum;
  if (!source->flag5 && sameBounds && sameData && source->grid.HasNodes())
    return true;
  // Reached, for example, when flag5 is set but regridWhenDirty is false, or when no grid is
  // stored yet. Unlike the first read, this one does not derive the defaults again.
  if (!read) {
    // The stored grid is not current but the data were not read: read them.
    if (!reader(source, data))
      return false;
    CopyUnivariateStats(source, *data);
    source->dataChecksum = GridDataChecksum(*data);
  }
  int rule = 2;
  bool filtered = false;
  // Not interactive: parameters out of range are corrected without a question, while data that
  // cannot be gridded are still reported.
  if (!ValidateGridParameters(source, data, &rule, &filtered, false, false))
    return false;
  // Set before the method runs and cleared by DispatchGridMethod on success, so a failure or an
  // exception leaves the grid marked as not current.
  source->flag5 = 1;
  return DispatchGridMethod(source, data);
}

namespace {

// Ascending order of doubles by a least-significant-digit radix sort over
// their bits (flipped so that unsigned order is numeric order), 11 bits a
// pass (the buckets stay in cache): linear in the count, for the millions
// of nodes of large grids.
void RadixSortDoubles(std::vector<double>* values)
{
  const size_t n = values->size();
  // For short lists the comparison sort avoids the second buffer and the passes over 2048
  // counters.
  if (n < 4096) {
    std::sort(values->begin(), values->end());
    return;
  }
  // The keys are made in the values' own storage (read and written through
  // memcpy, which keeps the doubles' storage well defined); one more buffer
  // of the same size (not cleared: first touches of fresh memory cost more
  // than the sort) takes every other pass.
  std::unique_ptr<std::uint64_t[]> buffer(new std::uint64_t[n]);
  auto load = [](const void* base, size_t i) {
    std::uint64_t k;
    std::memcpy(&k, static_cast<const unsigned char*>(base) + i * 8, 8);
    return k;
  };
  auto store = [](void* base, size_t i, std::uint64_t k) {
    std::memcpy(static_cast<unsigned char*>(base) + i * 8, &k, 8);
  };
  void* keys = values->data();
  for (size_t i = 0; i < n; ++i) {
    const std::uint64_t b = load(keys, i);
    // Negative doubles have all bits inverted, the others just the sign bit set. 1.0 (0x3FF0...)
    // becomes 0xBFF0... and -1.0 (0xBFF0...) becomes 0x400F..., so -1.0 sorts first; -2.0 becomes
    // 0x3FFF..., below both.
    store(keys, i, (b & 0x8000000000000000ull) ? ~b : (b | 0x8000000000000000ull));
  }
  constexpr int kBits = 11;
  constexpr std::uint64_t kMask = (1u << kBits) - 1;
  // If this allocation throws, the values' storage already holds flipped keys instead of doubles,
  // so the caller has to discard the contents.
  std::vector<size_t> count(size_t{1} << kBits);
  void* from = keys;
  void* to = buffer.get();
  // Six passes, with shifts 0 to 55; the last one covers the 9 bits that remain.
  for (int shift = 0; shift < 64; shift += kBits) {
    std::fill(count.begin(), count.end(), 0);
    for (size_t i = 0; i < n; ++i)
      ++count[(load(from, i) >> shift) & kMask];
    // The buffers must not be swapped on this path, since nothing was moved.
    if (count[(load(from, 0) >> shift) & kMask] == n)
      continue;  // every key has the same digit here
    // Turns the counts into the first output position of each bucket: 3, 0, 2 becomes 0, 3, 3.
    size_t sum = 0;
    for (size_t& c : count) {
      const size_t t = c;
      c = sum;
      sum += t;
    }
    // Going front to back keeps keys with equal digits in their earlier order; without that, a
    // pass would undo the work of the passes before it.
    for (size_t i = 0; i < n; ++i) {
      const std::uint64_t k = load(from, i);
      store(to, count[(k >> shift) & kMask]++, k);
    }
    std::swap(from, to);
  }
  // After an odd number of moving passes the result lies in the extra buffer. Skipped passes make
  // that number depend on the data.
  if (from != keys)
    std::memcpy(keys, from, n * 8);
  // Reverses the flip: a set top bit now marks a value that was not negative.
  for (size_t i = 0; i < n; ++i) {
    const std::uint64_t k = load(keys, i);
    store(keys, i, (k & 0x8000000000000000ull) ? (k & ~0x8000000000000000ull) : ~k);
  }
}

}  // namespace

// A grid without node storage gives 0 and an empty list. The nodes are scanned row by row, and the
// sort comes after the scan, so a failure in either step ends with -1 and the list's memory
// released.
int ComputeGridZLimits(const grd::CGrid& grid, std::vector<double>* values)
{
  CWaitCursor wait;
  const int rows = grid.GetNRow(), cols = grid.GetNCol();
  const double* nodes = grid.GetData();
  if (values)
    values->clear();
  if (!nodes)
    return 0;
  CStatusGauge gauge("Computing grid Z limits...", 0, 100);
  const double blank = grid.GetBlankVal();
  int count = 0;
  try {
    if (values)
      values->reserve(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (int r = 0; r < rows; ++r) {
      // The 64-bit product keeps the offset from overflowing an int on very large grids.
      const double* row = nodes + static_cast<std::int64_t>(r) * cols;
      // A node counts only if it is below the blank value. NaN fails that test too, so the sort
      // never receives one.
      for (int c = 0; c < cols; ++c)
        if (row[c] < blank) {
          ++count;
          if (values)
            values->push_back(row[c]);
        }
      // The first condition also keeps rows / 100 from being zero in the remainder. With 250 rows
      // the gauge moves on every second row.
      if (rows >= 100 && r % (rows / 100) == 0)
        gauge.Step(r, rows, rows / 100);
    }
  } catch (const std::bad_alloc&) {
    if (values)
      std::vector<double>().swap(*values);
    return -1;
  }
  if (values) {
    try {
      RadixSortDoubles(values);
    } catch (const std::bad_alloc&) {
      // Swapping with an empty vector gives the memory back, which clear() would not do.
      std::vector<double>().swap(*values);
      return -1;
    }
    // Frees the space reserved for all nodes when every one of them was blank.
    if (values->empty())
      std::vector<double>().swap(*values);
  }
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowSelectionCount();
  return count;
}
