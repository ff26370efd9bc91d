// Kriging in the dual form: the all-data and sector-search grids, the
// kriging variance of a neighbourhood, and the two cross-validations.
#include "meshcraft/Kriging.h"

#include <cfloat>
#include <cmath>

#include "meshcraft/BorderedSystem.h"
#include "meshcraft/FaultPolylines.h"
#include "meshcraft/Faults.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/SearchEngine.h"
#include "meshcraft/Solvers.h"

namespace grd {
namespace {

// A(i, j) = -gamma; a datum adds -w gamma (or -w times its cell average).
class CKrigingKernel : public CDualKernel {
 public:
  // The number of drift terms is that of the monomials up to the degree: 1 for a constant, 3 with
  // x and y, 6 with x^2, xy and y^2 as well.
  CKrigingKernel(const CVariogramModel& model, int drift) : CDualKernel(drift == 0 ? 1 : (drift == 1 ? 3 : 6)),
                                                            m_Model(model) {}
  double Pair(const CDatum& a, const CDatum& b) const override { return -m_Model.Gamma(a, b); }
  double Point(const CDatum& d, const RPoint& p) const override { return -m_Model.Gamma(d, p); }
  double Cell(const CDatum& d, const RRect& cell) const override { return -m_Model.Gamma(d, cell); }
  const CVariogramModel& Model() const { return m_Model; }

 private:
  // Held by reference, so the model must outlive the kernel; both entry points declare it before
  // the kernel.
  const CVariogramModel& m_Model;
};

// Drift 0 and 1 need more data than drift terms (3 against 1, 4 against 3), while drift 2 accepts
// as many data as its 6 terms.
int MinimumData(int drift) { return drift == 0 ? 3 : (drift == 1 ? 4 : 6); }

// The kriging variance at p (or over the cell) of a solved neighbourhood;
// -1 when one of its factorisations fails.
double KrigingVariance(const CDualSystem& s, const std::vector<CDatum>& list, const CVariogramModel& model,
                       const RPoint& p, const RRect* cell) {
  // Solves the kriging equations K lambda + P' mu = u, P lambda = f0 by eliminating lambda. The
  // solved system supplies the matrix, the drift rows and the coordinate frame; the weights are
  // computed afresh for this point.
  const int n = s.Size(), m = s.P.nRows;
  double g = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) g = std::fmax(g, std::fabs(s.A(i, j)));
  CMatrix K(n, n);
  // Adding the largest off-diagonal |A| turns -gamma into a covariance-like matrix: with g = 5, a
  // gamma of 2 becomes 3. The weights sum to 1 through the constant drift term, so the shift does
  // not change them. Only the lower triangle is filled.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) K(i, j) = g + s.A(i, j);
  if (!FactorLDLT(K)) return -1;
  CMatrix Q;
  Transpose(s.P, Q);
  // Q becomes K^-1 P', and S = P Q below is the small matrix, one row per drift term, that
  // determines the multipliers.
  SolveLDLTMatrix(K, Q);
  CMatrix S;
  Multiply(s.P, Q, S);
  if (!FactorCholesky(S)) return -1;

  CVector g0(n), f0(m), u(n);
  for (int k = 0; k < n; ++k) {
    const CDatum& d = list[static_cast<size_t>(k)];
    g0(k) = cell ? model.Gamma(d, *cell) : model.Gamma(d, p);
    // The right side needs the same shift g as the matrix, or the two would no longer describe the
    // same equations.
    u(k) = g - g0(k);
  }
  // The drift terms must come from the system's own frame, the one P was built in, and must match
  // the point or cell support used for g0.
  if (cell)
    s.frame.CellTerms(p.x, p.y, cell->Width(), cell->Height(), m, f0.data);
  else
    s.frame.Terms(p.x, p.y, m, f0.data);
  // From here u holds K^-1 u. Then mu = S^-1 (P u - f0), and the weights are lambda = u - Q mu.
  SolveLDLT(K, u);
  CVector Pu, mu;
  Multiply(s.P, u, Pu);
  Subtract(Pu, f0, mu);
  SolveCholesky(S, mu);
  CVector Qmu, lambda;
  Multiply(Q, mu, Qmu);
  Subtract(u, Qmu, lambda);
  double v = 0;
  for (int k = 0; k < n; ++k) v += g0(k) * lambda(k);
  // The shift g cancels because the weights sum to 1, so the variance is the sum of g0 lambda
  // minus the sum of f0 mu, in plain gammas.
  for (int i = 0; i < m; ++i) v -= f0(i) * mu(i);
  // A block mean varies less than a point value, by the average gamma within the cell.
  if (cell) v -= model.Gamma(*cell, *cell);
  // Rounding can leave a tiny negative value where the variance is really 0. Clamping it keeps -1
  // free as the sign of failure.
  return v > 0 ? v : 0;
}

class CStdDevWriter : public CSearchGridObserver {
 public:
  // The cell size is the node spacing: x from 0 to 100 with 11 columns gives 10. The grid needs at
  // least two rows and two columns.
  CStdDevWriter(CGrid& grid, const CVariogramModel& model, bool block)
      : m_Grid(grid), m_Model(model), m_Block(block), m_Nodes(grid),
        m_DX((grid.GetXMax() - grid.GetXMin()) / (grid.GetNCol() - 1)),
        m_DY((grid.GetYMax() - grid.GetYMin()) / (grid.GetNRow() - 1)) {}
  void Node(int row, int column, bool stored, const std::vector<CDatum>* neighbours,
            const CDualSystem* system) override {
    double value = m_Grid.GetBlankVal();
    // A node without a stored estimate gets no deviation either.
    if (stored && neighbours && system) {
      const RPoint p(m_Nodes.X(column), m_Nodes.Y(row));
      const RRect cell = RRect::Centred(p, m_DX, m_DY);
      const double v = KrigingVariance(*system, *neighbours, m_Model, p, m_Block ? &cell : nullptr);
      // A failed variance (-1) leaves the blank in place, while a variance of 0 is stored as 0.
      if (v >= 0) value = std::sqrt(v);
    }
    // Written on every call, so no visited node keeps an earlier value.
    m_Grid.SetNode(row, column, value);
  }

 private:
  CGrid& m_Grid;
  const CVariogramModel& m_Model;
  bool m_Block;
  CGridNodes m_Nodes;
  double m_DX, m_DY;
};

bool GridAllData(CGrid& grid, CData& data, const CKrigingKernel& kernel, bool block) {
  CGrdProgress progress("Gridding using kriging with all data: initializing...", 3, 300);
  progress.Restart();
  CDualSystem s;
  s.Build(data.Active(), kernel, 0.0);
  // The fill reads the solved system, so a failed or cancelled solve must end here.
  if (!SolveOrReport(s, progress, &progress, 25027)) return false;
  progress.SetText("Gridding using kriging with all data: filling the grid...");
  progress.Restart();
  return FillGridFromSystem(grid, data.Active(), s, kernel, block, progress);
}

bool GridSearch(CGrid& grid, CData& data, const CSearch& rules, const CKrigingKernel& kernel, bool block,
                const CBreakLines& breakLines, CGrid* stdDevGrid) {
  CGrdProgress progress("Gridding using kriging with a sector search: initializing...", 3, 300);
  progress.Restart();
  CSearchEngine engine(rules, data);
  // Kriging takes no faults, so the search gets an empty set of polylines.
  if (!engine.Initialize(FaultPolylines(), breakLines)) return false;
  progress.SetText("Gridding using kriging with a sector search: filling the grid...");
  progress.Restart();
  if (!stdDevGrid) return FillGridBySearch(grid, engine, kernel, 0.0, block, progress, nullptr);
  // Lives on the stack for the duration of the fill, which calls it with each node's neighbours
  // and system.
  CStdDevWriter writer(*stdDevGrid, kernel.Model(), block);
  return FillGridBySearch(grid, engine, kernel, 0.0, block, progress, &writer);
}

// Checks 2 to 8 shared by both entry points; returns the validated rules.
CSearch CheckArguments(CData& data, const CSearch& search, const std::vector<VarioComponent>& components,
                       int drift, int krigingType, const CBreakLines& breakLines, CVariogramModel& model) {
  GRD_FRAME_CHECK(data.DupRule() != 0);
  GRD_FRAME_CHECK(drift >= 0 && drift <= 2);
  // Must follow the check of drift, since MinimumData treats anything other than 0 or 1 as
  // quadratic.
  CheckData(data, MinimumData(drift), __FILE__);
  const CSearch rules(search);
  GRD_FRAME_CHECK(rules.IsValid());
  // The limit applies to whatever forms one system: the neighbours in a sector search, the active
  // data otherwise.
  if (rules.sectorSearch != 0) GRD_FRAME_CHECK(rules.maxTotalData <= KRIGING_MAX_DATA);
  if (rules.sectorSearch != 1) GRD_FRAME_CHECK(data.nActive() <= KRIGING_MAX_DATA);
  model = CVariogramModel(components);
  GRD_FRAME_CHECK(krigingType == 0 || krigingType == 1);
  CheckBreakLines(breakLines, &rules, __FILE__);
  return rules;
}

// Compared exactly, because the deviation of a node is stored by row and column at the coordinates
// of the second grid.
bool SameGeometry(const CGrid& a, const CGrid& b) {
  return a.GetNRow() == b.GetNRow() && a.GetNCol() == b.GetNCol() && a.GetXMin() == b.GetXMin() &&
         a.GetXMax() == b.GetXMax() && a.GetYMin() == b.GetYMin() && a.GetYMax() == b.GetYMax();
}

}  // namespace

bool Kriging_Grid(CGrid& grid, CData& data, CSearch& search, std::vector<VarioComponent>& components, int drift,
                  int krigingType, CBreakLines& breakLines, CGrid& stdDevGrid, bool wantStdDev) {
  CheckGridGeometry(grid, 1, __FILE__);
  CVariogramModel model;
  const CSearch rules = CheckArguments(data, search, components, drift, krigingType, breakLines, model);
  if (wantStdDev) {
    GRD_FRAME_CHECK(rules.sectorSearch == 1);
    GRD_FRAME_CHECK(SameGeometry(grid, stdDevGrid));
  }
  CheckDispatch(rules, __FILE__);
  if (!CheckGridSpacing(grid)) return false;
  const CKrigingKernel kernel(model, drift);
  const bool block = krigingType == 1;
  if (rules.sectorSearch == 0) return GridAllData(grid, data, kernel, block);
  return GridSearch(grid, data, rules, kernel, block, breakLines, wantStdDev ? &stdDevGrid : nullptr);
}

bool Kriging_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data, CSearch& search,
                             std::vector<VarioComponent>& components, int drift, int krigingType,
                             CBreakLines& breakLines) {
  GRD_FRAME_CHECK(rules.IsValid());
  CVariogramModel model;
  const CSearch copy = CheckArguments(data, search, components, drift, krigingType, breakLines, model);
  if (!SelectValidationPoints(results, data, rules)) return false;
  CheckDispatch(copy, __FILE__);
  const CKrigingKernel kernel(model, drift);
  // Without a search one system of all the data serves every hold-out, so the neighbourhood rules
  // are not needed.
  if (copy.sectorSearch == 0) {
    CGrdProgress progress("Cross-validation using kriging: interpolating...", 3, 300);
    progress.Restart();
    // Gamma at zero separation, passed with the minus sign that the kernel gives its own entries.
    const double gamma0 = model.Gamma(RPoint(0, 0), RPoint(0, 0));
    return CrossValidateHoldOut(results, data.Active(), kernel, -gamma0, progress, 25027);
  }
  CGrdProgress progress("Cross-validation using kriging: initializing...", 3, 300);
  progress.Restart();
  CSearchEngine engine(copy, data);
  if (!engine.Initialize(FaultPolylines(), breakLines)) return false;
  progress.SetText("Cross-validation using kriging: interpolating...");
  progress.Restart();
  return CrossValidateNeighbourhoods(results, rules, engine, kernel, 0.0, copy.minTotalData, progress);
}

}  // namespace grd
