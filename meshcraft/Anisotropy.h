// The anisotropic metric of the library: distances measured after a rotation
// by an angle and a stretch along two axes of given lengths.
#pragma once

#include "meshcraft/PlanarGeometry.h"

namespace grd {

class CDatum;

class CAnisotropy {
 public:
  // Plain Euclidean distance.
  CAnisotropy();
  CAnisotropy(double angle, double length1, double length2) { Set(angle, length1, length2); }
  // Axis lengths 1 and 1 / ratio.
  CAnisotropy(double angle, double ratio) { Set(angle, ratio); }

  // Throws the internal error for an invalid angle or length.
  void Set(double angle, double length1, double length2);
  void Set(double angle, double ratio) { Set(angle, 1.0, 1.0 / ratio); }
  bool IsValid() const;

  double SquaredLength(double dx, double dy) const { return m_A * dx * dx + m_B * dx * dy + m_C * dy * dy; }
  double Length(double dx, double dy) const;
  double SquaredDistance(const RPoint& p, const RPoint& q) const { return SquaredLength(q.x - p.x, q.y - p.y); }
  double Distance(const RPoint& p, const RPoint& q) const;
  RPoint Transform(const RPoint& p) const {
    return RPoint(m_Forward[0] * p.x + m_Forward[1] * p.y, m_Forward[2] * p.x + m_Forward[3] * p.y);
  }
  RPoint InverseTransform(const CDatum& d) const;
  RPoint InverseTransform(const RPoint& p) const {
    return RPoint(m_Inverse[0] * p.x + m_Inverse[1] * p.y, m_Inverse[2] * p.x + m_Inverse[3] * p.y);
  }
  // Position (0..1) of p's projection on the segment, in the isotropic space.
  double ProjectionParameter(const RPoint& p, const RSegment& s) const;

  double Angle() const { return m_Angle; }
  double Length1() const { return m_Length1; }
  double Length2() const { return m_Length2; }
  // The plain setters do not recompute the transforms.
  void SetAngle(double angle) { m_Angle = angle; }
  void SetLength1(double length);
  void SetLength2(double length);

 private:
  double m_Angle;
  double m_Length1;
  double m_Length2;
  double m_Forward[4];
  double m_Inverse[4];
  double m_A;
  double m_B;
  double m_C;
};

}  // namespace grd
