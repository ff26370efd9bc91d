/*
 * Averages the Z values of data inside an ellipse, for the nodes of a grid or for data held up to
 * cross-validation. Gridding takes one of two paths once the arguments pass: without breaklines
 * the data are pushed out to the nodes around them, and with breaklines a search engine gathers
 * the data for one node at a time. Cross-validation uses the engine in either case and hands its
 * result handler to a shared driver. The argument checks must come first, because the later
 * divisions and means rely on minData being at least 1.
 */
#include "meshcraft/MovingAverage.h"

#include <algorithm>
#include <cfloat>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/FaultPolylines.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/SearchEngine.h"
#include "meshcraft/WorkArrays.h"

namespace grd {
namespace {

// Adds 0.5 to a non-negative value and subtracts it from a negative one,
// then truncates toward zero.
double NearestInt(double v) { return std::trunc(v >= 0 ? v + 0.5 : v - 0.5); }

// The first and last index (clamped to 0 .. n-1) of the nodes within L of c.
void IndexRange(double c, double L, double origin, double spacing, int n, int& first, int& last) {
  // Written as a negation so that a NaN spacing is caught along with zero, before the division.
  if (!(spacing > 0)) {
    first = last = 0;
    return;
  }
  // Rounding to nearest can take in one node too many at either end but never drops one inside.
  // With origin 0, spacing 10, c = 12 and L = 5 the quotients 0.7 and 1.7 give nodes 1 to 2,
  // although node 2 at 20 lies beyond 17; the caller's ellipse test rejects it.
  const double lo = NearestInt((c - L - origin) / spacing), hi = NearestInt((c + L - origin) / spacing);
  // A range wholly off the grid comes out empty: first becomes n or last becomes -1, so the
  // caller's loops do not run. The limits are compared as doubles, before the cast, so a huge L
  // cannot overflow an int.
  first = lo < 0 ? 0 : (lo > n - 1 ? n : static_cast<int>(lo));
  last = hi > n - 1 ? n - 1 : (hi < 0 ? -1 : static_cast<int>(hi));
}

void CheckArguments(CData& data, double angle, double radius1, double radius2, int minData,
                    const CBreakLines& breaklines) {
  CheckData(data, 3, __FILE__);
  CheckAngle(angle, __FILE__);
  GRD_FRAME_CHECK(radius1 > DBL_MIN);
  GRD_FRAME_CHECK(radius2 > DBL_MIN);
  GRD_FRAME_CHECK(minData >= 1);
  // A minimum above the number of active data could not be met at any node.
  GRD_FRAME_CHECK(minData <= data.nActive());
  CheckBreakLines(breaklines, nullptr, __FILE__);
}

CSearch MakeSearch(const CData& data, double angle, double radius1, double radius2, int minData) {
  return OneSectorSearch(angle, radius1, radius2, data.nActive(), minData, data.nActive(), __FILE__);
}

double Mean(const std::vector<CDatum>& list) {
  // An empty list would divide zero by zero, so it is rejected here.
  GRD_FRAME_CHECK(!list.empty());
  double sum = 0;
  for (const CDatum& d : list) sum += d.Z();
  return sum / static_cast<double>(list.size());
}

// Without breaklines: every datum is scattered into the nodes whose ellipse
// holds it.
bool Scatter(CGrid& grid, CData& data, double angle, double radius1, double radius2, int minData,
             CGrdProgress& progress) {
  const CAnisotropy ellipse(angle, radius1, radius2);
  // The larger radius bounds the ellipse at every angle, so a square of half-width L around the
  // datum holds each node it can reach.
  const double L = std::max(radius1, radius2);
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const double xMin = grid.GetXMin(), yMin = grid.GetYMin();
  const double dx = (grid.GetXMax() - xMin) / (nCol - 1), dy = (grid.GetYMax() - yMin) / (nRow - 1);
  CDoubleArray2D sums(nRow, nCol);
  CIntArray2D counts(nRow, nCol);
  const std::vector<CDatum>& list = data.Active();
  const int n = static_cast<int>(list.size());
  // Offsets are worked out once per row and column for each datum. Entries outside the current
  // index range keep older values, which the loops below do not read.
  std::vector<double> offX(static_cast<size_t>(nCol)), offY(static_cast<size_t>(nRow));
  for (int k = 0; k < n; ++k) {
    const CDatum& d = list[static_cast<size_t>(k)];
    int r0, r1, c0, c1;
    IndexRange(d.Y(), L, yMin, dy, nRow, r0, r1);
    IndexRange(d.X(), L, xMin, dx, nCol, c0, c1);
    for (int r = r0; r <= r1; ++r) offY[static_cast<size_t>(r)] = d.Y() - (yMin + dy * r);
    for (int c = c0; c <= c1; ++c) offX[static_cast<size_t>(c)] = d.X() - (xMin + dx * c);
    for (int r = r0; r <= r1; ++r) {
      const double ey = offY[static_cast<size_t>(r)];
      double* sum = sums.At(r, 0);
      std::int32_t* count = counts.At(r, 0);
      for (int c = c0; c <= c1; ++c) {
        // The anisotropy scales the ellipse to radius 1, so a node exactly on its edge still
        // counts.
        if (ellipse.SquaredLength(offX[static_cast<size_t>(c)], ey) <= 1) {
          ++count[c];
          sum[c] += d.Z();
        }
      }
    }
    // Stopping here leaves the grid's nodes unset, since they are written only after the last
    // datum.
    if (!progress.SetProgress(k, n)) return false;
  }
  const double blank = grid.GetBlankVal();
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol; ++c) {
      const int count = *counts.At(r, c);
      // Since minData is at least 1, a node with no data takes the blank and is never divided by a
      // zero count.
      grid.SetNode(r, c, count < minData ? blank : *sums.At(r, c) / count);
    }
  return true;
}

// With breaklines: one search per node.
bool SearchNodes(CGrid& grid, CData& data, double angle, double radius1, double radius2, int minData,
                 const CBreakLines& breaklines, CGrdProgress& progress) {
  const CSearch search = MakeSearch(data, angle, radius1, radius2, minData);
  CSearchEngine engine(search, data);
  // This method takes no faults, so an empty set is passed and the breaklines alone are handed on.
  if (!engine.Initialize(MakeFaultPolylines(CFaults()), breaklines)) return false;
  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const double xMin = grid.GetXMin(), yMin = grid.GetYMin();
  const double dx = (grid.GetXMax() - xMin) / (nCol - 1), dy = (grid.GetYMax() - yMin) / (nRow - 1);
  const double blank = grid.GetBlankVal();
  std::vector<CDatum> found;
  for (int r = 0; r < nRow; ++r)
    for (int c = 0; c < nCol; ++c) {
      const bool ok = engine.Search(RPoint(xMin + dx * c, yMin + dy * r), found);
      grid.SetNode(r, c, ok ? Mean(found) : blank);
      // Nodes are written as they are searched, so a stop here leaves the earlier ones filled,
      // unlike in Scatter.
      if (!progress.SetProgress(r * nCol + c, nRow * nCol)) return false;
    }
  return true;
}

}  // namespace

bool MovingAverage_Grid(CGrid& grid, CData& data, double angle, double radius1, double radius2, int minData,
                        CBreakLines& breaklines) {
  CheckGridGeometry(grid, 1, __FILE__);
  CheckArguments(data, angle, radius1, radius2, minData, breaklines);
  if (!CheckGridSpacing(grid)) return false;
  CGrdProgress progress("Gridding using moving average...", 3, 300);
  progress.Restart();
  if (breaklines.GetCount() == 0) return Scatter(grid, data, angle, radius1, radius2, minData, progress);
  return SearchNodes(grid, data, angle, radius1, radius2, minData, breaklines, progress);
}

bool MovingAverage_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, double angle,
                                   double radius1, double radius2, int minData, CBreakLines& breaklines) {
  GRD_FRAME_CHECK(rules.IsValid());
  CheckArguments(data, angle, radius1, radius2, minData, breaklines);
  if (!SelectValidationPoints(results, data, rules)) return false;
  CGrdProgress progress("Cross-validation using moving average...", 3, 300);
  progress.Restart();
  const CSearch search = MakeSearch(data, angle, radius1, radius2, minData);
  CSearchEngine engine(search, data);
  if (!engine.Initialize(MakeFaultPolylines(CFaults()), breaklines)) return false;
  return CrossValidateBySearch(results, rules, engine, progress, [minData](std::vector<CDatum>& found, CResult& r) {
    // Too few data turn the point off with code -3. As minData is at least 1, this also keeps an
    // empty list away from the check in Mean.
    if (static_cast<int>(found.size()) < minData) {
      r.Deactivate(-3);
      return;
    }
    r.E(Mean(found));
    // The residual is estimate minus measured value: 12 estimated against 10 measured gives 2.
    r.R(r.E() - r.Z());
    r.N(static_cast<int>(found.size()));
  });
}

}  // namespace grd
