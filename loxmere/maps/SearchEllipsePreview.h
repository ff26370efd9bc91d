// The preview of a search or anisotropy ellipse in the gridding options
// dialogs: the anisotropy control, made in the place of the dialog's
// owner-drawn button in a square of its own, which draws the two axes, one
// radial line per sector (when there is more than one) and the ellipse of
// the axis ratio turned by the angle.
#pragma once

#include <memory>

#include "win/types.h"

class CWnd;
class CAnisotropyCtrl;

class CSearchEllipsePreview {
 public:
  CSearchEllipsePreview();
  ~CSearchEllipsePreview();

  // Puts the control in the place of the dialog's control id; false when the
  // dialog has none.
  bool Attach(int id, CWnd* dialog);
  // The axis ratio (second axis over the first), the angle in degrees
  // (counter-clockwise) and the number of sectors; redrawn only when a
  // value changed.
  void SetEllipse(double ratio, double angle, int sectors);
  // The ratio radius 2 / radius 1 (1 when a radius is 0).
  void SetEllipse(double radius1, double radius2, double angle, int sectors);

  double Ratio() const { return m_ratio; }
  double Angle() const { return m_angle; }
  int Sectors() const { return m_sectors; }
  const CAnisotropyCtrl* Control() const { return m_ctrl.get(); }

 private:
  std::unique_ptr<CAnisotropyCtrl> m_ctrl;
  double m_ratio = 1, m_angle = 0;
  int m_sectors = 1;
};
