/*
 * Evaluates a variogram as the sum of its components. The scaled kinds turn a squared distance r2
 * into a value through their own curve, while the nugget compares the two positions directly. The
 * model owns heap copies of its components, made through Clone, so copying a model copies them
 * all. Gamma between points is the base case; for a cell it becomes a weighted mean over nine
 * sample points, and for two cells that mean is nested.
 */
#include "meshcraft/VariogramModel.h"

#include <cfloat>
#include <cmath>

#include "meshcraft/Data.h"
#include "meshcraft/DataStats.h"
#include "meshcraft/GrdError.h"

namespace grd {
namespace {

// exp(-709.08956571282), about 2^-1023: past it the exponential kinds are s.
constexpr double kExpLimit = 709.08956571282;

// Fractions of the three Gauss-Legendre points along a cell side and their
// weights.
constexpr double kCellFraction[3] = {0.887298335, 0.5, 0.112701665};
// The weights add up to 1 along a side, so the nine products do too and a constant function
// averages to itself: the centre counts 64/324, a corner 25/324.
constexpr double kCellWeight[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};

// Calls f(sample point, weight) for the nine sample points of the cell: the
// third row of Y first, each row from the first X fraction.
template <class F>
void ForCellSamples(const RRect& cell, F&& f) {
  // The fraction belongs to the minimum side, so x runs upward: a cell from 0 to 10 is sampled at
  // about 1.127, 5 and 8.873.
  double x[3], y[3];
  for (int k = 0; k < 3; ++k) {
    x[k] = kCellFraction[k] * cell.xMin + (1 - kCellFraction[k]) * cell.xMax;
    y[k] = kCellFraction[k] * cell.yMin + (1 - kCellFraction[k]) * cell.yMax;
  }
  for (int j = 2; j >= 0; --j)
    for (int i = 0; i < 3; ++i) f(RPoint(x[i], y[j]), kCellWeight[i] * kCellWeight[j]);
}

}  // namespace

// --- components -------------------------------------------------------------

CComponentDescription CScaledComponent::Describe() const {
  CComponentDescription d;
  d.kind = Kind();
  d.anisotropy = m_Anisotropy;
  // The scale comes first in params; CPowerComponent appends its exponent after it.
  d.params.push_back(m_Scale);
  return d;
}

double CExponentialComponent::Value(double r2) const {
  const double r = std::sqrt(r2);
  return r > kExpLimit ? m_Scale : m_Scale * (1 - std::exp(-r));
}

double CGaussianComponent::Value(double r2) const {
  // The limit applies to r2 here, the exponent itself, so the plateau begins near r = 26.6.
  return r2 > kExpLimit ? m_Scale : m_Scale * (1 - std::exp(-r2));
}

double CLinearComponent::Value(double r2) const { return m_Scale * std::sqrt(r2); }

double CLogarithmicComponent::Value(double r2) const {
  // Half the logarithm of r2 is the logarithm of r. The floor keeps the result finite at zero
  // distance, and with a positive scale values below r = 1 are negative.
  return (m_Scale / 2) * std::log(r2 > GRD_TINY ? r2 : GRD_TINY);
}

double CQuadraticComponent::Value(double r2) const {
  // Testing r2 against 1 is the same as testing r and saves the root. The curve 2r - r2 reaches 1
  // there, so it joins the plateau without a jump; r = 0.5 gives 0.75 of the scale.
  if (r2 > 1) return m_Scale;
  return m_Scale * (2 * std::sqrt(r2) - r2);
}

double CRationalQuadraticComponent::Value(double r2) const { return m_Scale * r2 / (r2 + 1); }

double CSphericalComponent::Value(double r2) const {
  if (r2 > 1) return m_Scale;
  // At r = 0.5 this is 0.5 * (1.5 - 0.125) = 0.6875 of the scale, and at r = 1 it is the full
  // scale.
  return m_Scale * std::sqrt(r2) * (1.5 - 0.5 * r2);
}

double CWaveComponent::Value(double r2) const {
  // Near zero sin(r) / r approaches 1 - r2 / 6. Using that limit avoids 0 / 0 at r = 0 and the
  // loss of digits when two nearly equal numbers are subtracted.
  if (r2 <= DBL_EPSILON) return m_Scale * r2 / 6;
  const double r = std::sqrt(r2);
  return m_Scale * (1 - std::sin(r) / r);
}

double CCubicComponent::Value(double r2) const {
  if (r2 > 1) return m_Scale;
  const double r = std::sqrt(r2), r3 = r2 * r, r5 = r3 * r2, r7 = r5 * r2;
  // The coefficients add up to 1 (7 - 8.75 + 3.5 - 0.75), so the curve meets the plateau at r = 1.
  // The same holds for the pentaspherical curve below.
  return m_Scale * (7 * r2 - 8.75 * r3 + 3.5 * r5 - 0.75 * r7);
}

double CPentasphericalComponent::Value(double r2) const {
  if (r2 > 1) return m_Scale;
  const double r = std::sqrt(r2), r3 = r2 * r, r5 = r3 * r2;
  return m_Scale * (1.875 * r - 1.25 * r3 + 0.375 * r5);
}

// Halving the exponent makes up for the squared distance: r2 = 16 with power 1.5 gives 8 times the
// scale, which is 4 to the 1.5.
double CPowerComponent::Value(double r2) const { return m_Scale * std::pow(r2, m_Power / 2); }

bool CPowerComponent::IsValid() const {
  // A power of 2 or more would grow too fast for a valid variogram.
  return CScaledComponent::IsValid() && m_Power >= DBL_MIN && m_Power < 2;
}

CComponentDescription CPowerComponent::Describe() const {
  CComponentDescription d = CScaledComponent::Describe();
  d.params.push_back(m_Power);
  return d;
}

double CNuggetComponent::Gamma(const RPoint& p, const RPoint& q) const {
  if (std::fabs(q.x - p.x) <= DBL_MIN && std::fabs(q.y - p.y) <= DBL_MIN) return m_ZeroValue;
  return m_ZeroValue + m_Jump;
}

CComponentDescription CNuggetComponent::Describe() const {
  CComponentDescription d;
  d.kind = VARIO_NUGGET;
  d.params.push_back(m_ZeroValue);
  d.params.push_back(m_Jump);
  return d;
}

// --- the model ----------------------------------------------------------------

CVariogramModel::CVariogramModel(const std::vector<VarioComponent>& components) {
  try {
    for (const VarioComponent& c : components) {
      // Handled first because a nugget has no direction or range: its lengths never reach
      // CAnisotropy, and its type skips the range test.
      if (c.type == VARIO_NUGGET) {
        Add(CNuggetComponent(c.scale, c.param));
        continue;
      }
      if (c.type < 0 || c.type > 11) GRD_THROW(-1);
      const CAnisotropy a(c.angle, c.length1, c.length2);
      switch (c.type) {
        case VARIO_EXPONENTIAL: Add(CExponentialComponent(a, c.scale)); break;
        case VARIO_GAUSSIAN: Add(CGaussianComponent(a, c.scale)); break;
        case VARIO_LINEAR: Add(CLinearComponent(a, c.scale)); break;
        case VARIO_LOGARITHMIC: Add(CLogarithmicComponent(a, c.scale)); break;
        case VARIO_POWER: Add(CPowerComponent(a, c.scale, c.param)); break;
        case VARIO_QUADRATIC: Add(CQuadraticComponent(a, c.scale)); break;
        case VARIO_RATIONAL_QUADRATIC: Add(CRationalQuadraticComponent(a, c.scale)); break;
        case VARIO_SPHERICAL: Add(CSphericalComponent(a, c.scale)); break;
        case VARIO_WAVE: Add(CWaveComponent(a, c.scale)); break;
        case VARIO_CUBIC: Add(CCubicComponent(a, c.scale)); break;
        // A type inside the tested range without a case of its own ends up here, so a new kind
        // needs its own case as well as a wider range.
        default: Add(CPentasphericalComponent(a, c.scale)); break;
      }
    }
    if (!IsValid()) GRD_THROW(-1);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the components added
    // so far must be deleted here.
    Clear();
    throw;
  }
}

CVariogramModel::CVariogramModel(const CVariogramModel& other) {
  for (const CVariogramComponent* c : other.m_Components) Add(*c);
}

CVariogramModel& CVariogramModel::operator=(const CVariogramModel& other) {
  // Without this test, self-assignment would clear the list it is about to copy from.
  if (this == &other) return *this;
  Clear();
  for (const CVariogramComponent* c : other.m_Components) Add(*c);
  return *this;
}

CVariogramModel::~CVariogramModel() { Clear(); }

void CVariogramModel::Add(const CVariogramComponent& component) {
  // The unique_ptr holds the clone until the list has it, so a push_back that throws does not leak
  // it. After release the model owns the pointer, and Clear deletes it.
  std::unique_ptr<CVariogramComponent> copy(component.Clone());
  m_Components.push_back(copy.get());
  copy.release();
}

void CVariogramModel::Clear() {
  for (CVariogramComponent* c : m_Components) delete c;
  m_Components.clear();
}

bool CVariogramModel::IsValid() const {
  if (m_Components.empty()) return false;
  for (const CVariogramComponent* c : m_Components)
    if (!c->IsValid()) return false;
  // Valid parts are not enough: the sum between two distinct points must not be below the smallest
  // normal double, which rejects a model that is zero or negative there.
  return !(Gamma(RPoint(0, 0), RPoint(1, 1)) < DBL_MIN);
}

double CVariogramModel::Gamma(const RPoint& p, const RPoint& q) const {
  double g = 0;
  for (const CVariogramComponent* c : m_Components) g += c->Gamma(p, q);
  return g;
}

double CVariogramModel::Gamma(const CDatum& a, const CDatum& b) const {
  return Gamma(RPoint(a.X(), a.Y()), RPoint(b.X(), b.Y()));
}

double CVariogramModel::Gamma(const CDatum& a, const RPoint& q) const { return Gamma(RPoint(a.X(), a.Y()), q); }

double CVariogramModel::Gamma(const RPoint& p, const RRect& cell) const {
  double g = 0;
  ForCellSamples(cell, [&](const RPoint& s, double w) { g += w * Gamma(s, p); });
  return g;
}

double CVariogramModel::Gamma(const CDatum& a, const RRect& cell) const {
  return Gamma(RPoint(a.X(), a.Y()), cell);
}

double CVariogramModel::Gamma(const RRect& a, const RRect& b) const {
  double g = 0;
  // Each of the nine samples of a calls the point-to-cell mean over b, so one call evaluates the
  // whole model 81 times.
  ForCellSamples(a, [&](const RPoint& s, double w) { g += w * Gamma(s, b); });
  return g;
}

}  // namespace grd
