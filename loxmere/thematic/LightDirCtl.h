// The light direction control of the prism map's light page: a sun over a
// disc. The horizontal angle is the sun's bearing (0 to the right, counter-
// clockwise), the vertical angle its height above the disc (90 over the
// centre, 0 on the rim). Clicking or dragging moves the sun and tells the
// parent with WM_COMMAND (the control's id, code 0).
#pragma once

#include "VoDivUze3/OwnerDraw.h"
#include "afx/Controls.h"
#include "afx/WinDefs.h"

class CLightDirCtl : public vkc::CPaintedButton {
 public:
  CLightDirCtl() = default;
  void GetAngles(double& horizontal, double& vertical) const;
  // When either differs: the old sun area is invalidated, the angles set,
  // the new sun area invalidated.
  void SetAngles(double horizontal, double vertical);
  virtual void DrawItem(LPDRAWITEMSTRUCT item);

  // Layout results, for tests
  POINT GetCentre() const { return m_centre; }
  SIZE GetHalfSize() const { return m_half; }
  POINT SunCentre() const;

  LRESULT OnPaintMsg(WPARAM, LPARAM);
  void OnLButtonDown(UINT flags, POINT point);
  void OnMouseMove(UINT flags, POINT point);
  void OnLButtonUp(UINT flags, POINT point);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout(const RECT& rect);
  void Track(POINT p);
  void InvalidateSun();

  double m_horizontal = 0.0;
  double m_vertical = 45.0;
  bool m_tracking = false;
  RECT m_layout{0, 0, 0, 0};
  bool m_laidOut = false;
  POINT m_centre{0, 0};
  SIZE m_half{0, 0};
  SIZE m_disc{0, 0}, m_cross{0, 0}, m_sun{0, 0}, m_ray{0, 0}, m_diag{0, 0};
};
