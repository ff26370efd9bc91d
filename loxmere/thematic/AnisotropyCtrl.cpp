/*
 * Keeps an axis ratio, an angle in radians and a sector count, and paints them as a scaled and
 * rotated ellipse. SetAxes reduces two radii to a ratio and goes through SetRatioAngle, which
 * stores changed values and invalidates the window. WM_PAINT then reaches DrawItem through
 * OnPaintMsg.
 */
#include "thematic/AnisotropyCtrl.h"

#include <cfloat>
#include <cmath>

#include "VoDivUze3/OwnerDraw.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {
constexpr double kPi = 3.1415926535898;
}

BEGIN_MESSAGE_MAP(CAnisotropyCtrl, vkc::CPaintedButton)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
END_MESSAGE_MAP()

void CAnisotropyCtrl::SetRatioAngle(double ratio, double degrees, int sectors)
{
  // Negated because y grows downward in the drawing, so positive degrees turn the ellipse
  // counterclockwise; 450 wraps to 90 and is stored as -pi / 2.
  const double angle = std::fmod(degrees, 360.0) * -kPi / 180;
  // As a negated range test this also turns NaN, which fails both comparisons, into 1.
  if (!(ratio >= FLT_MIN && ratio <= FLT_MAX))
    ratio = 1.0;
  if (ratio == m_ratio && angle == m_angle && sectors == m_nSectors)
    return;
  m_ratio = ratio;
  m_angle = angle;
  m_nSectors = sectors;
  ++m_invalidations;
  if (m_hWnd)
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CAnisotropyCtrl::SetAxes(double first, double second, double degrees, int sectors)
{
  SetRatioAngle(first == 0 || second == 0 ? 1.0 : second / first, degrees, sectors);
}

void CAnisotropyCtrl::DrawItem(LPDRAWITEMSTRUCT item)
{
  if (!item || !item->hDC || !(item->itemAction & ODA_DRAWENTIRE))
    return;
  CHdcGDC dc(item->hDC);
  if (!dc.GetHGDC())
    return;
  const RECT& r = item->rcItem;
  const int w = r.right - r.left, h = r.bottom - r.top;
  dc.SetMapMode(IMA_MM_ISOTROPIC);
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(1000, 1000);
  dc.SetViewportOrg(r.left + (w + 1) / 2, r.top + (h + 1) / 2);
  dc.SetViewportExt(w, h);
  dc.SetLineStyle(0);
  dc.SetLineWidthLogical(0);
  dc.SetLineColor(RGB(170, 170, 170));
  dc.MoveTo(-500, 0);
  dc.LineTo(500, 0);
  dc.MoveTo(0, -500);
  dc.LineTo(0, 500);
  // scale to the axis ratio, then rotate
  const double sx = m_ratio <= 1 ? 1.0 : 1.0 / m_ratio;
  // The longer axis keeps scale 1 and the other shrinks: ratio 2 gives 0.5 by 1, ratio 0.5 gives 1
  // by 0.5. The ellipse so stays within 400 units of the centre.
  const double sy = m_ratio <= 1 ? m_ratio : 1.0;
  const double c = std::cos(m_angle), s = std::sin(m_angle);
  const IMAXFORM xf{sx * c, sx * s, -sy * s, sy * c, 0, 0};
  dc.PushCTM();
  dc.SetCTM(&xf, 1);
  dc.SetLineColor(RGB(0, 0, 0));
  if (m_nSectors > 1) {
    for (int i = 0; i < m_nSectors; ++i) {
      const double t = i * 2 * kPi / m_nSectors;
      dc.MoveTo(0, 0);
      dc.LineTo(400 * std::cos(t), 400 * std::sin(t));
    }
  }
  dc.SetFillStyle(IMA_FS_NONE);
  dc.Ellipse(-400, -400, 400, 400);
  dc.PopCTM();
}

LRESULT CAnisotropyCtrl::OnPaintMsg(WPARAM, LPARAM)
{
  vkc::PaintOwnerDrawnWindow(this, RGB(240, 240, 240), [this](LPDRAWITEMSTRUCT item) { DrawItem(item); });
  return 0;
}
