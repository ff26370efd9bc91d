// Variogram models: how dissimilar two places are expected to be as a
// function of their separation. A model is an ordered sum of components of
// twelve kinds, each with a scale and an anisotropy of its own; it gives
// point-to-point values and averages over grid cells.
#pragma once

#include <memory>
#include <vector>

#include "meshcraft/Anisotropy.h"
#include "meshcraft/PlanarGeometry.h"

namespace grd {

class CDatum;

// The client's description of one component.
struct VarioComponent {
  // A linear component of scale 1.
  VarioComponent() : type(2), scale(1), param(0), angle(0), length1(1), length2(1) {}
  VarioComponent(int type_, double scale_, double param_, double angle_, double length1_, double length2_)
      : type(type_), scale(scale_), param(param_), angle(angle_), length1(length1_), length2(length2_) {}

  int type;        // kind, 0 .. 11 (see VariogramKind)
  double scale;    // s; for the nugget its value at zero separation
  double param;    // the power's exponent; the nugget's step at non-zero separation
  double angle;    // degrees, counter-clockwise from +X (not used by the nugget)
  double length1;  // range along angle
  double length2;  // range across angle
};

enum VariogramKind {
  VARIO_EXPONENTIAL = 0,
  VARIO_GAUSSIAN = 1,
  VARIO_LINEAR = 2,
  VARIO_LOGARITHMIC = 3,
  VARIO_NUGGET = 4,
  VARIO_POWER = 5,
  VARIO_QUADRATIC = 6,
  VARIO_RATIONAL_QUADRATIC = 7,
  VARIO_SPHERICAL = 8,
  VARIO_WAVE = 9,
  VARIO_CUBIC = 10,
  VARIO_PENTASPHERICAL = 11,
};

struct CComponentDescription {
  int kind = 0;
  CAnisotropy anisotropy;
  std::vector<double> params;  // [s], [s, p] for the power, [e, m] for the nugget
};

class CVariogramComponent {
 public:
  virtual ~CVariogramComponent() = default;
  virtual CVariogramComponent* Clone() const = 0;
  virtual double Gamma(const RPoint& p, const RPoint& q) const = 0;
  virtual bool IsValid() const = 0;
  virtual CComponentDescription Describe() const = 0;
};

// The kinds that scale a formula of the normalised separation r.
class CScaledComponent : public CVariogramComponent {
 public:
  CScaledComponent() : m_Scale(0) {}
  CScaledComponent(const CAnisotropy& anisotropy, double scale) : m_Anisotropy(anisotropy), m_Scale(scale) {}
  bool IsValid() const override { return m_Anisotropy.IsValid() && m_Scale >= 0; }
  CComponentDescription Describe() const override;
  double Gamma(const RPoint& p, const RPoint& q) const override { return Value(m_Anisotropy.SquaredDistance(p, q)); }
  const CAnisotropy& Anisotropy() const { return m_Anisotropy; }
  double Scale() const { return m_Scale; }

 protected:
  // The value at squared normalised separation r2.
  virtual double Value(double r2) const = 0;
  virtual int Kind() const = 0;

  CAnisotropy m_Anisotropy;
  double m_Scale;
};

#define GRD_SCALED_COMPONENT(NAME, KIND)                                                              \
  class NAME : public CScaledComponent {                                                              \
   public:                                                                                            \
    NAME() = default;                                                                                 \
    NAME(const CAnisotropy& anisotropy, double scale) : CScaledComponent(anisotropy, scale) {}        \
    CVariogramComponent* Clone() const override { return new NAME(*this); }                           \
                                                                                                      \
   protected:                                                                                         \
    double Value(double r2) const override;                                                           \
    int Kind() const override { return KIND; }                                                        \
  };
GRD_SCALED_COMPONENT(CExponentialComponent, VARIO_EXPONENTIAL)
GRD_SCALED_COMPONENT(CGaussianComponent, VARIO_GAUSSIAN)
GRD_SCALED_COMPONENT(CLinearComponent, VARIO_LINEAR)
GRD_SCALED_COMPONENT(CLogarithmicComponent, VARIO_LOGARITHMIC)
GRD_SCALED_COMPONENT(CQuadraticComponent, VARIO_QUADRATIC)
GRD_SCALED_COMPONENT(CRationalQuadraticComponent, VARIO_RATIONAL_QUADRATIC)
GRD_SCALED_COMPONENT(CSphericalComponent, VARIO_SPHERICAL)
GRD_SCALED_COMPONENT(CWaveComponent, VARIO_WAVE)
GRD_SCALED_COMPONENT(CCubicComponent, VARIO_CUBIC)
GRD_SCALED_COMPONENT(CPentasphericalComponent, VARIO_PENTASPHERICAL)
#undef GRD_SCALED_COMPONENT

// s r^p, DBL_MIN <= p < 2.
class CPowerComponent : public CScaledComponent {
 public:
  CPowerComponent() : m_Power(1) {}
  CPowerComponent(const CAnisotropy& anisotropy, double scale, double power)
      : CScaledComponent(anisotropy, scale), m_Power(power) {}
  CVariogramComponent* Clone() const override { return new CPowerComponent(*this); }
  bool IsValid() const override;
  CComponentDescription Describe() const override;

 protected:
  double Value(double r2) const override;
  int Kind() const override { return VARIO_POWER; }

 private:
  double m_Power;
};

// e at coincident points (raw coordinates), e + m elsewhere.
class CNuggetComponent : public CVariogramComponent {
 public:
  CNuggetComponent() : m_ZeroValue(0), m_Jump(0) {}
  CNuggetComponent(double zeroValue, double jump) : m_ZeroValue(zeroValue), m_Jump(jump) {}
  CVariogramComponent* Clone() const override { return new CNuggetComponent(*this); }
  double Gamma(const RPoint& p, const RPoint& q) const override;
  bool IsValid() const override { return m_ZeroValue >= 0 && m_Jump >= 0; }
  CComponentDescription Describe() const override;

 private:
  double m_ZeroValue;
  double m_Jump;
};

typedef std::vector<CVariogramComponent*> CVariogramComponents;

class CVariogramModel {
 public:
  CVariogramModel() = default;
  // Throws the internal error for a kind outside 0 .. 11, an invalid
  // anisotropy, or a model that is not valid (an empty list included).
  explicit CVariogramModel(const std::vector<VarioComponent>& components);
  CVariogramModel(const CVariogramModel& other);
  CVariogramModel& operator=(const CVariogramModel& other);
  ~CVariogramModel();

  // Appends a clone; the caller keeps its own object.
  void Add(const CVariogramComponent& component);
  void Clear();
  const CVariogramComponents& Components() const { return m_Components; }
  bool IsValid() const;

  double Gamma(const RPoint& p, const RPoint& q) const;
  double Gamma(const CDatum& a, const CDatum& b) const;
  double Gamma(const CDatum& a, const RPoint& q) const;
  // Averages over a cell by 3 x 3 Gauss-Legendre points.
  double Gamma(const RPoint& p, const RRect& cell) const;
  double Gamma(const CDatum& a, const RRect& cell) const;
  double Gamma(const RRect& a, const RRect& b) const;

 private:
  CVariogramComponents m_Components;
};

}  // namespace grd
