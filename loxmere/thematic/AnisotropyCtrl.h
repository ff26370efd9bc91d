// The anisotropy ellipse of the gridding option pages: an ellipse of the
// given axis ratio and angle over grey cross-hair axes, with radial lines
// that divide the search neighbourhood into sectors. It only draws.
#pragma once

#include "VoDivUze3/OwnerDraw.h"
#include "afx/Controls.h"
#include "afx/WinDefs.h"

class CAnisotropyCtrl : public vkc::CPaintedButton {
 public:
  CAnisotropyCtrl() = default;
  // angle := fmod(degrees, 360) x -pi / 180; a ratio below the smallest
  // normal float or above the largest becomes 1. Nothing when all three
  // equal the stored values; else stored and the control invalidated.
  void SetRatioAngle(double ratio, double degrees, int sectors);
  // SetRatioAngle with second / first, or 1 when either radius is 0.
  void SetAxes(double first, double second, double degrees, int sectors);
  virtual void DrawItem(LPDRAWITEMSTRUCT item);

  double GetRatio() const { return m_ratio; }
  double GetAngle() const { return m_angle; }
  int GetSectors() const { return m_nSectors; }
  int GetInvalidations() const { return m_invalidations; }

  LRESULT OnPaintMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  double m_ratio = 1.0;
  double m_angle = 0.0;
  int m_nSectors = 1;
  int m_invalidations = 0;
};
