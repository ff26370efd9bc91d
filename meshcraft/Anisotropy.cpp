/*
 * Measures planar distances after a rotation and a scaling of each axis. Set checks the angle and
 * lengths, then derives from them the forward and inverse matrices and the coefficients of the
 * squared-length form. The distance and projection methods read only those derived values, so a
 * new angle or length reaches them only through Set.
 */
#include "meshcraft/Anisotropy.h"

#include <cfloat>
#include <cmath>

#include "meshcraft/Data.h"
#include "meshcraft/GrdError.h"

namespace grd {

CAnisotropy::CAnisotropy()
    : m_Angle(0), m_Length1(1), m_Length2(1), m_Forward{1, 0, 0, 1}, m_Inverse{1, 0, 0, 1}, m_A(1), m_B(0), m_C(1) {}

void CAnisotropy::SetLength1(double length) {
  if (!(length > DBL_MIN)) GRD_THROW(-1);
  m_Length1 = length;
}

void CAnisotropy::SetLength2(double length) {
  if (!(length > DBL_MIN)) GRD_THROW(-1);
  m_Length2 = length;
}

bool CAnisotropy::IsValid() const {
  return m_Angle >= -360 && m_Angle <= 360 && m_Length1 >= DBL_MIN && m_Length2 >= DBL_MIN &&
         m_Length1 / m_Length2 >= DBL_EPSILON && m_Length2 / m_Length1 >= DBL_EPSILON;
}

void CAnisotropy::Set(double angle, double length1, double length2) {
  m_Angle = angle;
  SetLength1(length1);
  SetLength2(length2);
  if (!IsValid()) GRD_THROW(-1);
  const double radians = m_Angle * 3.141592653589793 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  m_Forward[0] = c / m_Length1;
  m_Forward[1] = s / m_Length1;
  m_Forward[2] = -s / m_Length2;
  m_Forward[3] = c / m_Length2;
  m_Inverse[0] = c * m_Length1;
  m_Inverse[1] = -s * m_Length2;
  m_Inverse[2] = s * m_Length1;
  m_Inverse[3] = c * m_Length2;
  // The form is the squared length of the transformed offset: with angle 0 and lengths 2 and 1, A
  // is 0.25 and C is 1, so the offset (2, 0) has length 1.
  m_A = m_Forward[2] * m_Forward[2] + m_Forward[0] * m_Forward[0];
  m_B = 2.0 * (m_Forward[2] * m_Forward[3] + m_Forward[0] * m_Forward[1]);
  m_C = m_Forward[3] * m_Forward[3] + m_Forward[1] * m_Forward[1];
}

double CAnisotropy::Length(double dx, double dy) const { return std::sqrt(SquaredLength(dx, dy)); }

double CAnisotropy::Distance(const RPoint& p, const RPoint& q) const { return std::sqrt(SquaredDistance(p, q)); }

RPoint CAnisotropy::InverseTransform(const CDatum& d) const { return InverseTransform(RPoint(d.X(), d.Y())); }

double CAnisotropy::ProjectionParameter(const RPoint& p, const RSegment& s) const {
  RPoint u = Transform(p - s.start), v = Transform(s.end - s.start);
  double t = Dot(u, v);
  // A segment of zero length gives t = 0 and leaves here, so the division below never meets l = 0.
  if (t <= DBL_MIN) return 0;
  double l = Dot(v, v);
  if (t >= l) return 1;
  return t / l;
}

}  // namespace grd
