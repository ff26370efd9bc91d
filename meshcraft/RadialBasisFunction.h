// Radial basis functions: a weighted sum of one basis function centred on
// each datum plus a constant or linear polynomial, passing through the data.
#pragma once

#include "meshcraft/Anisotropy.h"
#include "meshcraft/BreakLines.h"
#include "meshcraft/CrossValidation.h"
#include "meshcraft/Data.h"
#include "meshcraft/Grid.h"
#include "meshcraft/SearchRules.h"

namespace grd {

enum RadialBasisKind {
  RBF_INVERSE_MULTIQUADRIC = 0,
  RBF_MULTILOG = 1,
  RBF_MULTIQUADRIC = 2,
  RBF_NATURAL_CUBIC_SPLINE = 3,
  RBF_THIN_PLATE_SPLINE = 4,
};

// phi(s) with s = D^2 + R^2, D the anisotropic distance (axis lengths 1 and
// 1 / ratio).
class CBasisFunction {
 public:
  CBasisFunction(int kind, double r2, double angle, double ratio);
  // Raises the internal error for a kind outside 0 .. 4.
  double Evaluate(const RPoint& p, const RPoint& q) const;
  double Evaluate(double x0, double y0, double x1, double y1) const;
  double Evaluate(const RPoint& p, double x1, double y1) const { return Evaluate(p.x, p.y, x1, y1); }
  // phi of a squared distance.
  double Phi(double s) const;
  // s[k] <- Phi(s[k]) for k < n, each as Phi computes it.
  void PhiArray(double* s, int n) const;
  // e[k] += weight * Evaluate(x0, y0, x[k], y) for k < n; s is scratch of n.
  void AddRow(double x0, double y0, double weight, const double* x, int n, double y, double* e, double* s) const;
  // The polynomial's terms: 1 for kinds 0 and 2, else 3.
  int Terms() const { return m_Kind == RBF_INVERSE_MULTIQUADRIC || m_Kind == RBF_MULTIQUADRIC ? 1 : 3; }

  int Kind() const { return m_Kind; }
  double R2() const { return m_R2; }

 private:
  int m_Kind;
  double m_R2;
  double m_Angle;
  double m_Ratio;
  CAnisotropy m_Anisotropy;
};

// The largest system: all data, or the neighbours of a sector search.
inline constexpr int RBF_MAX_DATA = 750;

bool RadialBasisFunction_Grid(CGrid& grid, CData& data, CSearch& search, int kind, double r2, double angle,
                              double ratio, CBreakLines& breakLines);
bool RadialBasisFunction_CrossValidation(CResults& results, CCrossValidationRules& rules, CData& data,
                                         CSearch& search, int kind, double r2, double angle, double ratio,
                                         CBreakLines& breakLines);

}  // namespace grd
