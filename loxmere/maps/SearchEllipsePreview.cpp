// The search ellipse preview of the gridding options dialogs.
#include "maps/SearchEllipsePreview.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/VkcDC.h"
#include "afx/Wnd.h"
#include "core/Globals.h"
#include "vazudur2/Gdi.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr COLORREF kAxisColor = RGB(128, 128, 128);
constexpr COLORREF kSpokeColor = RGB(0, 128, 0);
constexpr COLORREF kEllipseColor = RGB(0, 0, 255);

void Line(vkc::VkcDC& dc, COLORREF color, double x0, double y0, double x1, double y1)
{
  dc.SetLineColor(color);
  IMAPOINT pts[2] = {{x0, y0}, {x1, y1}};
  dc.Polyline(pts, 2);
}

}  // namespace

CSearchEllipsePreview::CSearchEllipsePreview() = default;
CSearchEllipsePreview::~CSearchEllipsePreview() = default;

bool CSearchEllipsePreview::Attach(int id, CWnd* dialog)
{
  if (!dialog || !dialog->GetDlgItem(id)) return false;
  m_wnd = std::make_unique<vkc::CDrawnWnd>();
  if (!m_wnd->SubclassDlgItem(static_cast<UINT>(id), dialog)) {
    m_wnd.reset();
    return false;
  }
  m_wnd->draw = [this](HDC hdc, const RECT& box) { Draw(box, hdc); };
  m_wnd->Invalidate(FALSE);
  return true;
}

void CSearchEllipsePreview::SetEllipse(double ratio, double angle, int sectors)
{
  if (!std::isfinite(ratio) || ratio <= 0) ratio = 1;
  if (!std::isfinite(angle)) angle = 0;
  sectors = std::clamp(sectors, 1, 32);
  if (ratio == m_ratio && angle == m_angle && sectors == m_sectors) return;
  m_ratio = ratio;
  m_angle = angle;
  m_sectors = sectors;
  if (m_wnd && m_wnd->GetSafeHwnd()) m_wnd->Invalidate(FALSE);
}

void CSearchEllipsePreview::SetEllipse(double radius1, double radius2, double angle, int sectors)
{
  SetEllipse(radius1 == 0 || radius2 == 0 ? 1.0 : radius2 / radius1, angle, sectors);
}

void CSearchEllipsePreview::Draw(const RECT& box, HDC hdc) const
{
  vkc::VkcDC dc;
  if (hdc) dc.SetHGDC(g_imaFnTab.CreateHdcDevice(hdc));
  if (!dc.GetHGDC()) return;
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double half = std::max(2.0, std::min(box.right - box.left, box.bottom - box.top) / 2.0 - 3);
  // The first axis along the angle, the second across it; the longer one
  // fills the control.
  const double a = m_ratio <= 1 ? half : half / m_ratio, b = m_ratio <= 1 ? half * m_ratio : half;
  const double t = m_angle * kPi / 180, ct = std::cos(t), st = std::sin(t);
  // A point of the ellipse at parameter u, in the window (y down).
  auto at = [&](double u) {
    const double x = a * std::cos(u), y = b * std::sin(u);
    return IMAPOINT{cx + x * ct - y * st, cy - (x * st + y * ct)};
  };
  dc.SetLineStyle(IMA_LS_SOLID);
  dc.SetLineWidthLogical(1);
  Line(dc, kAxisColor, box.left + 1, cy, box.right - 2, cy);
  Line(dc, kAxisColor, cx, box.top + 1, cx, box.bottom - 2);
  if (m_sectors > 1) {
    // The sectors' borders, from the first axis round, in the ellipse.
    for (int k = 0; k < m_sectors; ++k) {
      const double phi = 2 * kPi * k / m_sectors;
      const IMAPOINT end = at(std::atan2(a * std::sin(phi), b * std::cos(phi)));
      Line(dc, kSpokeColor, cx, cy, end.x, end.y);
    }
  }
  std::vector<IMAPOINT> ring;
  for (int i = 0; i <= 96; ++i) ring.push_back(at(2 * kPi * i / 96));
  dc.SetLineColor(kEllipseColor);
  dc.Polyline(ring.data(), static_cast<int>(ring.size()));
}
