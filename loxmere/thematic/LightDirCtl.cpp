/*
 * Shows a light direction as a sun on a round dial and turns mouse positions back into a
 * horizontal and a vertical angle. Layout sets the centre and sizes that SunCentre and Track work
 * from, and it runs from DrawItem, so the mouse changes no angle before the first paint. While the
 * button is held, Track stores the angles through SetAngles, which invalidates the sun, and then
 * notifies the parent.
 */
#include "thematic/LightDirCtl.h"

#include <cmath>

#include "VoDivUze3/OwnerDraw.h"
#include "base/Rounding.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {
constexpr double kPi = 3.1415926535898;
constexpr COLORREF kButtonText = RGB(0, 0, 0);
}  // namespace

BEGIN_MESSAGE_MAP(CLightDirCtl, vkc::CPaintedButton)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CLightDirCtl::GetAngles(double& horizontal, double& vertical) const
{
  horizontal = m_horizontal;
  vertical = m_vertical;
}

void CLightDirCtl::SetAngles(double horizontal, double vertical)
{
  if (horizontal == m_horizontal && vertical == m_vertical)
    return;
  // Needed on both sides of the change, because SunCentre uses the current angles: the first call
  // marks the old place, the second the new one.
  InvalidateSun();
  m_horizontal = horizontal;
  m_vertical = vertical;
  InvalidateSun();
}

void CLightDirCtl::Layout(const RECT& r)
{
  if (m_laidOut && r.left == m_layout.left && r.top == m_layout.top && r.right == m_layout.right &&
      r.bottom == m_layout.bottom)
    return;
  m_layout = r;
  m_laidOut = true;
  m_centre = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  m_half = SIZE{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
  // a round disc on the screen
  const int dpiX = g_screenDpiX > 0 ? g_screenDpiX : 96, dpiY = g_screenDpiY > 0 ? g_screenDpiY : 96;
  // Picks the axis that is physically shorter and fits the other to it. At equal resolutions a
  // half size of 50 by 30 becomes 30 by 30.
  if (long(dpiY) * m_half.cx < long(dpiX) * m_half.cy)
    m_half.cy = MulDiv(m_half.cx, dpiY, dpiX);
  else
    m_half.cx = MulDiv(m_half.cy, dpiX, dpiY);
  auto pct = [&](int p) { return SIZE{MulDiv(m_half.cx, p, 100), MulDiv(m_half.cy, p, 100)}; };
  m_disc = pct(80);
  m_cross = pct(90);
  m_sun = pct(10);
  m_ray = pct(20);
  // About 20 divided by the square root of 2, so diagonal rays look as long as straight ones.
  m_diag = pct(14);
}

POINT CLightDirCtl::SunCentre() const
{
  // The vertical angle sets the distance from the centre: 90 degrees is the middle, 60 half the
  // radius, 0 the rim.
  const double f = std::cos(m_vertical * kPi / 180);
  const double h = m_horizontal * kPi / 180;
  return POINT{m_centre.x + RoundToCoordRange(std::cos(h) * m_disc.cx * f),
               m_centre.y - RoundToCoordRange(std::sin(h) * m_disc.cy * f)};
}

void CLightDirCtl::InvalidateSun()
{
  if (!m_laidOut || !m_hWnd)
    return;
  const POINT s = SunCentre();
  // The extra 1 is there because a RECT excludes its right and bottom edges.
  RECT r{s.x - m_ray.cx, s.y - m_ray.cy, s.x + m_ray.cx + 1, s.y + m_ray.cy + 1};
  InvalidateRect(m_hWnd, &r, TRUE);
}

void CLightDirCtl::DrawItem(LPDRAWITEMSTRUCT item)
{
  if (!item || !item->hDC)
    return;
  Layout(item->rcItem);
  CHdcGDC dc(item->hDC);
  if (!dc.GetHGDC())
    return;
  dc.SetLineColor(kButtonText);
  dc.SetLineStyle(0);
  dc.SetLineWidthLogical(1);
  dc.SetFillStyle(IMA_FS_NONE);
  const double cx = m_centre.x, cy = m_centre.y;
  dc.Ellipse(cx - m_disc.cx, cy - m_disc.cy, cx + m_disc.cx, cy + m_disc.cy);
  dc.MoveTo(cx, cy - m_cross.cy);
  dc.LineTo(cx, cy + m_cross.cy);
  dc.MoveTo(cx - m_cross.cx, cy);
  dc.LineTo(cx + m_cross.cx, cy);
  const POINT s = SunCentre();
  const double sx = s.x, sy = s.y;
  const double rays[8][2] = {{0, -double(m_ray.cy)}, {0, double(m_ray.cy)}, {-double(m_ray.cx), 0},
                             {double(m_ray.cx), 0},  {double(m_diag.cx), double(m_diag.cy)},
                             {-double(m_diag.cx), double(m_diag.cy)}, {double(m_diag.cx), -double(m_diag.cy)},
                             {-double(m_diag.cx), -double(m_diag.cy)}};
  for (const auto& r : rays) {
    dc.MoveTo(sx, sy);
    dc.LineTo(sx + r[0], sy + r[1]);
  }
  // Filled after the rays are drawn, so the disc covers their inner ends.
  dc.SetFillStyle(IMA_FS_SOLID);
  dc.SetFillColor(RGB(255, 255, 0));
  dc.SetFillBkMode(IMA_OPAQUE);
  dc.Ellipse(sx - m_sun.cx, sy - m_sun.cy, sx + m_sun.cx, sy + m_sun.cy);
}

LRESULT CLightDirCtl::OnPaintMsg(WPARAM, LPARAM)
{
  vkc::PaintOwnerDrawnWindow(this, RGB(240, 240, 240), [this](LPDRAWITEMSTRUCT item) { DrawItem(item); });
  return 0;
}

void CLightDirCtl::Track(POINT p)
{
  if (!m_laidOut || m_disc.cx <= 0 || m_disc.cy <= 0)
    return;
  const double x = double(p.x - m_centre.x) / m_disc.cx;
  const double y = double(m_centre.y - p.y) / m_disc.cy;
  // Points outside the disc count as on the rim, giving a vertical angle of 0; acos above 1 would
  // be NaN. Half the radius gives 60 degrees.
  const double d = std::min(std::hypot(x, y), 1.0);
  const double h = (x == 0 && y == 0) ? 0.0 : std::atan2(y, x) * 180 / kPi;
  SetAngles(h, std::acos(d) * 180 / kPi);
  // Sent for each tracked point, even when SetAngles found nothing changed.
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

void CLightDirCtl::OnLButtonDown(UINT, POINT point)
{
  Track(point);  // nothing before the control is first drawn
  // Capture keeps moves and the button release coming while the pointer is outside the control.
  if (m_hWnd)
    SetCapture();
  m_tracking = true;
}

void CLightDirCtl::OnMouseMove(UINT, POINT point)
{
  if (m_tracking)
    Track(point);
}

void CLightDirCtl::OnLButtonUp(UINT, POINT)
{
  if (!m_tracking)
    return;
  if (m_hWnd)
    ReleaseCapture();
  m_tracking = false;
}
