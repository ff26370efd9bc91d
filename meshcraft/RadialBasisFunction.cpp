/*
 * Fits a radial basis interpolant to scattered data, either to fill a grid or to cross-validate
 * the data. Both entry points check their arguments, build a basis function, wrap it in a kernel
 * and hand that kernel to the shared dual-system routines. With a sector search a search engine
 * goes along with the kernel to supply the neighbours; without one, the grid is filled from a
 * single dense system over all active data.
 */
#include "meshcraft/RadialBasisFunction.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "meshcraft/BorderedSystem.h"
#include "meshcraft/DataStats.h"
#include "meshcraft/FaultPolylines.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/SearchEngine.h"

namespace grd {
namespace {

// exp(354.54478285641), the inverse multiquadric's value at zero distance.
const double kHuge = std::exp(354.54478285641);

class CBasisKernel : public CDualKernel {
 public:
  explicit CBasisKernel(const CBasisFunction& phi) : CDualKernel(phi.Terms()), m_Phi(phi) {}
  double Pair(const CDatum& a, const CDatum& b) const override { return m_Phi.Evaluate(a.X(), a.Y(), b.X(), b.Y()); }
  double Point(const CDatum& d, const RPoint& p) const override { return m_Phi.Evaluate(d.X(), d.Y(), p.x, p.y); }
  // Adds the weighted basis value of each datum at the points (x[k], y). It accumulates, so e must
  // already hold valid numbers, and the polynomial terms are not added here.
  bool AddPointRow(const std::vector<CDatum>& data, const CVector& w, const double* x, int count, double y,
                   double* e) const override {
    // One buffer per thread, grown but not shrunk, so calls on the same const kernel from several
    // threads do not share scratch space.
    thread_local std::vector<double> scratch;
    if (scratch.size() < static_cast<size_t>(count)) scratch.resize(static_cast<size_t>(count));
    for (size_t j = 0; j < data.size(); ++j)
      m_Phi.AddRow(data[j].X(), data[j].Y(), w(static_cast<int>(j)), x, count, y, e, scratch.data());
    return true;
  }

 private:
  // Held by reference, so the basis function has to outlive the kernel.
  const CBasisFunction& m_Phi;
};

void CheckMethodArguments(int kind, double r2, double angle, double ratio, const CBreakLines& breakLines,
                          const CSearch& rules) {
  GRD_FRAME_CHECK(kind >= 0 && kind <= 4);
  // A NaN fails this comparison too.
  GRD_FRAME_CHECK(r2 >= 0);
  CheckAngle(angle, __FILE__);
  CheckRatio(ratio, __FILE__);
  CheckBreakLines(breakLines, &rules, __FILE__);
}

}  // namespace

CBasisFunction::CBasisFunction(int kind, double r2, double angle, double ratio)
    : m_Kind(kind), m_R2(r2), m_Angle(angle), m_Ratio(ratio), m_Anisotropy(angle, ratio) {}

// s already includes R^2. For s = 4 the kinds 0 to 4 give 0.5, -1.386, -2, 8 and 5.545.
double CBasisFunction::Phi(double s) const {
  switch (m_Kind) {
    case RBF_INVERSE_MULTIQUADRIC: {
      const double root = std::sqrt(s);
      // With r2 = 0 a datum meets itself at s = 0; the guard replaces the division by zero with a
      // finite value. It tests the root, while the logarithmic kinds test s.
      return root > GRD_TINY ? 1 / root : kHuge;
    }
    case RBF_MULTILOG: return s > GRD_TINY ? -std::log(s) : -std::log(GRD_TINY);
    case RBF_MULTIQUADRIC: return -std::sqrt(s);
    case RBF_NATURAL_CUBIC_SPLINE: return s * std::sqrt(s);
    // 0 is the limit of s log s; computing it directly at s = 0 would give 0 times minus infinity,
    // a NaN.
    case RBF_THIN_PLATE_SPLINE: return s > GRD_TINY ? s * std::log(s) : 0;
    default: GRD_THROW(-1);
  }
}

void CBasisFunction::PhiArray(double* s, int n) const {
  switch (m_Kind) {
    case RBF_INVERSE_MULTIQUADRIC:
      SqrtArray(s, n);
      for (int k = 0; k < n; ++k) s[k] = s[k] > GRD_TINY ? 1 / s[k] : kHuge;
      return;
    case RBF_MULTIQUADRIC:
      SqrtArray(s, n);
      for (int k = 0; k < n; ++k) s[k] = -s[k];
      return;
    // Needs both s and its root, so the roots go to a second per-thread buffer instead of
    // overwriting s.
    case RBF_NATURAL_CUBIC_SPLINE: {
      thread_local std::vector<double> root;
      if (root.size() < static_cast<size_t>(n)) root.resize(static_cast<size_t>(n));
      double* r = root.data();
      for (int k = 0; k < n; ++k) r[k] = s[k];
      SqrtArray(r, n);
      for (int k = 0; k < n; ++k) s[k] = s[k] * r[k];
      return;
    }
    // The two logarithmic kinds go one by one through Phi, which also raises the error for an
    // unknown kind.
    default:
      for (int k = 0; k < n; ++k) s[k] = Phi(s[k]);
      return;
  }
}

// Uses s first for the squared distances plus R^2 and then for their phi values, so s must not
// overlap x or e.
void CBasisFunction::AddRow(double x0, double y0, double weight, const double* x, int n, double y, double* e,
                            double* s) const {
  const double dy = y - y0;
  for (int k = 0; k < n; ++k) s[k] = m_Anisotropy.SquaredLength(x[k] - x0, dy) + m_R2;
  PhiArray(s, n);
  for (int k = 0; k < n; ++k) e[k] += weight * s[k];
}

double CBasisFunction::Evaluate(double x0, double y0, double x1, double y1) const {
  return Phi(m_Anisotropy.SquaredLength(x1 - x0, y1 - y0) + m_R2);
}

double CBasisFunction::Evaluate(const RPoint& p, const RPoint& q) const { return Evaluate(p.x, p.y, q.x, q.y); }

bool RadialBasisFunction_Grid(CGrid& grid, CData& data, CSearch& search, int kind, double r2, double angle,
                              double ratio, CBreakLines& breakLines) {
  CheckGridGeometry(grid, 1, __FILE__);
  CheckData(data, 3, __FILE__);
  const CSearch rules(search);
  GRD_FRAME_CHECK(rules.IsValid());
  // A sector search is bounded by the most neighbours it may return, any other mode by the whole
  // active list.
  if (rules.sectorSearch != 0) GRD_FRAME_CHECK(rules.maxTotalData <= RBF_MAX_DATA);
  if (rules.sectorSearch != 1) GRD_FRAME_CHECK(data.nActive() <= RBF_MAX_DATA);
  CheckMethodArguments(kind, r2, angle, ratio, breakLines, rules);
  CheckDispatch(rules, __FILE__);
  if (!CheckGridSpacing(grid)) return false;

  CGrdProgress progress("Gridding using radial basis functions: initializing...", 3, 300);
  progress.Restart();
  const CBasisFunction phi(kind, r2, angle, ratio);
  const CBasisKernel kernel(phi);
  // Phi at D = 0, where s is just R^2: r2 = 4 with the multiquadric gives -2.
  const double phi0 = phi.Phi(r2);
  if (rules.sectorSearch == 1) {
    CSearchEngine engine(rules, data);
    // No fault polylines are passed, so the engine measures with the plain anisotropic distance.
    // Initialize also reorders the active list of data.
    if (!engine.Initialize(FaultPolylines(), breakLines)) return false;
    progress.SetText("Gridding using radial basis functions: filling the grid...");
    progress.Restart();
    return FillGridBySearch(grid, engine, kernel, phi0, false, progress, nullptr);
  }
  // The system is built and solved once, then evaluated at the grid nodes; a failed solve returns
  // before the grid is filled.
  CDualSystem s;
  s.Build(data.Active(), kernel, phi0);
  if (!SolveDenseOrReport(s, progress, &progress, 25028)) return false;
  progress.SetText("Gridding using radial basis functions: filling the grid...");
  progress.Restart();
  return FillGridFromSystem(grid, data.Active(), s, kernel, false, progress);
}

bool RadialBasisFunction_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data,
                                         CSearch& search, int kind, double r2, double angle, double ratio,
                                         CBreakLines& breakLines) {
  GRD_FRAME_CHECK(rules.IsValid());
  CheckData(data, 3, __FILE__);
  const CSearch copy(search);
  GRD_FRAME_CHECK(copy.IsValid());
  CheckMethodArguments(kind, r2, angle, ratio, breakLines, copy);
  if (!SelectValidationPoints(results, data, rules)) return false;
  CheckDispatch(copy, __FILE__);

  const CBasisFunction phi(kind, r2, angle, ratio);
  const CBasisKernel kernel(phi);
  const double phi0 = phi.Phi(r2);
  // Mode 0 needs no engine: the hold-out routine works straight on the active list.
  if (copy.sectorSearch == 0) {
    CGrdProgress progress("Cross-validation using radial basis functions: interpolating...", 3, 300);
    progress.Restart();
    return CrossValidateHoldOut(results, data.Active(), kernel, phi0, progress, 25028);
  }
  CGrdProgress progress("Cross-validation using radial basis functions: initializing...", 3, 300);
  progress.Restart();
  // The engine keeps a pointer to data and sorts its active list in Initialize, so data must stay
  // alive and in that order while the engine is used.
  CSearchEngine engine(copy, data);
  if (!engine.Initialize(FaultPolylines(), breakLines)) return false;
  progress.SetText("Cross-validation using radial basis functions: interpolating...");
  progress.Restart();
  return CrossValidateNeighbourhoods(results, rules, engine, kernel, phi0, copy.minTotalData, progress);
}

}  // namespace grd
