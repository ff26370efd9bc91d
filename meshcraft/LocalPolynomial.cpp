/*
 * Estimates values at grid nodes or validation points by fitting a weighted polynomial to the
 * neighbours a search engine finds. Both entry points check their arguments first, then initialise
 * the engine, and only then hand a callback to the shared search loop. The callback passes each
 * neighbour list to one CLocalFit, which reuses its matrix and vectors from centre to centre, so
 * one instance must not run two fits at once.
 */
#include "meshcraft/LocalPolynomial.h"

#include <cmath>
#include <vector>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/DenseMatrix.h"
#include "meshcraft/FaultPolylines.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/SearchEngine.h"
#include "meshcraft/Solvers.h"

namespace grd {
namespace {

// Orders 1 and 2 are matched explicitly and anything else gives 10, so the range check in the
// constructor is what rules out other orders.
int TermCount(int order) { return order == 1 ? 3 : (order == 2 ? 6 : 10); }

// The weighted least-squares fit around one centre.
class CLocalFit {
 public:
  CLocalFit(const CSearch& rules, double power, int order)
      : m_Weight(rules.angle, rules.radius1, rules.radius2), m_Power(power), m_Terms(TermCount(order)) {
    if (order < 1 || order > 3) GRD_FRAME_CHECK(false);
  }

  // The constant term of the fit around c; false when fewer neighbours
  // than terms weigh anything, or when the solver fails.
  bool Fit(const std::vector<CDatum>& found, const RPoint& c, double& estimate) {
    const int n = static_cast<int>(found.size());
    m_A.Resize(n, m_Terms);
    m_B.Resize(n);
    m_X.Resize(m_Terms);
    int weighing = 0;
    for (int i = 0; i < n; ++i) {
      const CDatum& d = found[static_cast<size_t>(i)];
      const double dx = d.X() - c.x, dy = d.Y() - c.y;
      // Clamping at 0 keeps a neighbour beyond the ellipse from giving pow a negative base. With
      // power 2, a length of 0.5 weighs 0.25; with power 0 every neighbour weighs 1, since pow(0,
      // 0) is 1.
      const double w = std::pow(std::fmax(1 - m_Weight.Length(dx, dy), 0.0), m_Power);
      if (w > 0) ++weighing;
      // Terms are sorted by degree, so the first 3, 6 or 10 form the complete polynomial of order
      // 1, 2 or 3. Reordering them would break the lower orders.
      const double t[10] = {1, dx, dy, dx * dy, dx * dx, dy * dy, dx * dx * dy, dx * dy * dy, dx * dx * dx, dy * dy * dy};
      double* row = m_A.Row(i);
      // The row and its right-hand side carry the same factor w, so each squared residual counts w
      // * w times: 0.0625 for w = 0.25.
      for (int k = 0; k < m_Terms; ++k) row[k] = w * t[k];
      m_B(i) = w * d.Z();
    }
    if (weighing < m_Terms) return false;
    if (!SolveLeastSquaresQR(m_A, m_X, m_B)) return false;
    // At the centre dx and dy are 0, so every other term vanishes and this coefficient is the
    // polynomial's value there.
    estimate = m_X(0);
    return true;
  }
  int Terms() const { return m_Terms; }

 private:
  CAnisotropy m_Weight;
  double m_Power;
  int m_Terms;
  CMatrix m_A;
  CVector m_B, m_X;
};

CSearch CheckArguments(CData& data, const CSearch& search, double power, int order, const CBreakLines& breakLines) {
  CheckData(data, 3, __FILE__);
  const CSearch rules(search);
  GRD_FRAME_CHECK(rules.IsValid());
  GRD_FRAME_CHECK(rules.sectorSearch != 0);
  CheckDispatch(rules, __FILE__);
  GRD_FRAME_CHECK(power >= 0 && power <= 100);
  GRD_FRAME_CHECK(order >= 1 && order <= 3);
  CheckBreakLines(breakLines, &rules, __FILE__);
  return rules;
}

}  // namespace

bool LocalPolynomial_Grid(CGrid& grid, CData& data, CSearch& search, double power, int order,
                          CBreakLines& breakLines) {
  CheckGridGeometry(grid, 1, __FILE__);
  const CSearch rules = CheckArguments(data, search, power, order, breakLines);
  if (!CheckGridSpacing(grid)) return false;
  CGrdProgress progress("Gridding using local polynomial interpolation...", 3, 300);
  progress.Restart();
  CSearchEngine engine(rules, data);
  if (!engine.Initialize(FaultPolylines(), breakLines)) return false;
  CLocalFit fit(rules, power, order);
  return GridBySearch(grid, engine, progress, [&](const std::vector<CDatum>& found, const RPoint& p, double& z) {
    return fit.Fit(found, p, z);
  });
}

bool LocalPolynomial_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data,
                                     CSearch& search, double power, int order, CBreakLines& breakLines) {
  GRD_FRAME_CHECK(rules.IsValid());
  const CSearch copy = CheckArguments(data, search, power, order, breakLines);
  if (!SelectValidationPoints(results, data, rules)) return false;
  CSearchEngine engine(copy, data);
  if (!engine.Initialize(FaultPolylines(), breakLines)) return false;
  CLocalFit fit(copy, power, order);
  CGrdProgress progress("Cross-validation using local polynomial interpolation...", 3, 300);
  progress.Restart();
  const int minimum = copy.minTotalData;
  return CrossValidateBySearch(results, rules, engine, progress, [&](std::vector<CDatum>& found, CResult& r) {
    const int left = static_cast<int>(found.size());
    if (left <= minimum || left < fit.Terms()) {
      r.Deactivate(-3);
      return;
    }
    double e;
    // Enough neighbours were left here, so -4 means too few with positive weight or a failed
    // solve; e is unset in both cases.
    if (!fit.Fit(found, RPoint(r.X(), r.Y()), e)) {
      r.Deactivate(-4);
      return;
    }
    r.E(e);
    // Estimate minus observation: 12 against a datum of 10 gives +2.
    r.R(e - r.Z());
    r.N(left);
  });
}

}  // namespace grd
