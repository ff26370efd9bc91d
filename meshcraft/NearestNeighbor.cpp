/*
 * Gives each node the Z of the nearest datum that a search returns, or the blank value when the
 * search fails. Gridding and cross-validation build the same kind of one-sector search and differ
 * in how many data they ask for. Faults and breaklines are prepared before the engine is
 * initialized, since the engine takes both, and no search may run before that succeeds.
 */
#include "meshcraft/NearestNeighbor.h"

#include <algorithm>
#include <cfloat>

#include "meshcraft/FaultPolylines.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/SearchEngine.h"

namespace grd {
namespace {

// Data, angle and radius checks; the search rules the method builds.
CSearch CheckArguments(CData& data, double angle, double radius1, double radius2, int maxData) {
  CheckData(data, 3, __FILE__);
  CheckAngle(angle, __FILE__);
  // The upper limit scales with the larger extent of the data. If all data share one location it
  // is zero, and no radius can pass.
  const double limit = std::max(data.XRange(), data.YRange()) * GRD_TWO_POW_52;
  GRD_FRAME_CHECK(radius1 > DBL_MIN);
  GRD_FRAME_CHECK(radius1 < limit);
  GRD_FRAME_CHECK(radius2 > DBL_MIN);
  GRD_FRAME_CHECK(radius2 < limit);
  // One number fills all three count arguments, so the caller's choice of 1 or 2 sets them
  // together.
  return OneSectorSearch(angle, radius1, radius2, maxData, maxData, maxData, __FILE__);
}

}  // namespace

bool NearestNeighbor_Grid(CGrid& grid, CData& data, double angle, double radius1, double radius2, CFaults& faults,
                          CBreakLines& breaklines) {
  CheckGridGeometry(grid, 1, __FILE__);
  const CSearch search = CheckArguments(data, angle, radius1, radius2, 1);
  const FaultPolylines polylines = MakeFaultPolylines(faults);
  CheckBreakLines(breaklines, nullptr, __FILE__);
  if (!CheckGridSpacing(grid)) return false;

  CGrdProgress progress("Gridding using nearest neighbor: initializing...", 3, 300);
  progress.Restart();
  CSearchEngine engine(search, data);
  if (!engine.Initialize(polylines, breaklines)) return false;
  progress.SetText("Gridding using nearest neighbor: filling the grid...");
  progress.Restart();

  const int nRow = grid.GetNRow(), nCol = grid.GetNCol();
  const CGridNodes nodes(grid);
  const double blank = grid.GetBlankVal();
  std::vector<CDatum> found;
  for (int i = 0; i < nRow; ++i)
    for (int j = 0; j < nCol; ++j) {
      const bool ok = engine.Search(RPoint(nodes.X(j), nodes.Y(i)), found);
      // One datum was asked for, so the front of the list is the nearest; it is read only when the
      // search succeeded.
      grid.SetNode(i, j, ok ? found.front().Z() : blank);
      // Stopping here leaves the nodes already visited filled.
      if (!progress.SetProgress(i * nCol + j, nRow * nCol)) return false;
    }
  return true;
}

bool NearestNeighbor_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, double angle,
                                     double radius1, double radius2, CFaults& faults, CBreakLines& breaklines) {
  GRD_FRAME_CHECK(rules.IsValid());
  // Two data are asked for, not one: the engine holds the datum under test as well, which would be
  // the nearest to its own location and leave no neighbour to estimate from.
  const CSearch search = CheckArguments(data, angle, radius1, radius2, 2);
  const FaultPolylines polylines = MakeFaultPolylines(faults);
  CheckBreakLines(breaklines, nullptr, __FILE__);
  if (!SelectValidationPoints(results, data, rules)) return false;

  CGrdProgress progress("Cross-validation using nearest neighbor...", 3, 300);
  progress.Restart();
  CSearchEngine engine(search, data);
  if (!engine.Initialize(polylines, breaklines)) return false;

  return CrossValidateBySearch(results, rules, engine, progress, [](std::vector<CDatum>& found, CResult& r) {
    // With no neighbour left there is nothing to compare, so the point is turned off with code -3
    // before front() is read.
    if (found.empty()) {
      r.Deactivate(-3);
      return;
    }
    // The first left runs from the farther to the nearer.
    r.E(found.front().Z());
    // One datum makes the estimate, whatever the length of the list.
    r.N(1);
    r.R(r.E() - r.Z());
  });
}

}  // namespace grd
