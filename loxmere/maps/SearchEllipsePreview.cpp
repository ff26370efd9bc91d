// The search ellipse preview of the gridding options dialogs.
#include "maps/SearchEllipsePreview.h"

#include <algorithm>
#include <cmath>

#include "afx/Wnd.h"
#include "VoDivUze3/SpectrumCtrl.h"
#include "thematic/AnisotropyCtrl.h"

namespace {
constexpr int kRoom = 96;  // pixels each way
}  // namespace

CSearchEllipsePreview::CSearchEllipsePreview() = default;
CSearchEllipsePreview::~CSearchEllipsePreview() = default;

bool CSearchEllipsePreview::Attach(int id, CWnd* dialog)
{
  if (!dialog || !dialog->GetDlgItem(id)) return false;
  m_ctrl = std::make_unique<CAnisotropyCtrl>();
  // The ellipse in a square of its own in the placeholder's place.
  CAnisotropyCtrl* ctrl = m_ctrl.get();
  // When the window cannot be created the control is dropped again, and later SetEllipse calls
  // only store their values.
  if (!vkc::ReplaceDlgItemWith(dialog, id, kRoom, kRoom, [&](const RECT& room) -> CWnd* {
        return ctrl->Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, room, dialog, static_cast<UINT>(id)) ? ctrl
                                                                                                            : nullptr;
      })) {
    m_ctrl.reset();
    return false;
  }
  // Values set before the control existed were kept in the members and reach it here.
  m_ctrl->SetRatioAngle(m_ratio, m_angle, m_sectors);
  m_ctrl->Invalidate(TRUE);
  return true;
}

void CSearchEllipsePreview::SetEllipse(double ratio, double angle, int sectors)
{
  // A ratio that is not finite or not positive becomes 1, a circle, and the sector count is held
  // to 1..32.
  if (!std::isfinite(ratio) || ratio <= 0) ratio = 1;
  if (!std::isfinite(angle)) angle = 0;
  sectors = std::clamp(sectors, 1, 32);
  m_ratio = ratio;
  m_angle = angle;
  m_sectors = sectors;
  if (m_ctrl) m_ctrl->SetRatioAngle(ratio, angle, sectors);
}

void CSearchEllipsePreview::SetEllipse(double radius1, double radius2, double angle, int sectors)
{
  if (!std::isfinite(angle)) angle = 0;
  sectors = std::clamp(sectors, 1, 32);
  // Avoids dividing by a zero radius; radii of 200 and 50 give 0.25. The control itself receives
  // the radii unchanged.
  m_ratio = radius1 == 0 || radius2 == 0 ? 1.0 : radius2 / radius1;
  m_angle = angle;
  m_sectors = sectors;
  if (m_ctrl) m_ctrl->SetAxes(radius1, radius2, angle, sectors);
}
