/*
 * Edits an evenly spaced series given by its first value, last value and interval, and hands it
 * back only after it passes the checks in OnOK. AskContourLevelRange must fill the members before
 * DoModal, because OnInitDialog loads the controls from them. OnDefaults writes to the controls
 * alone, so its proposal meets the same checks as typed values and Cancel discards it.
 */
#include "thematic/LevelRangeDlg.h"

#include <cstdio>

#include "base/Utilities.h"
#include "core/Messages.h"
#include "shell/DialogHelpers.h"
#include "thematic/LevelTable.h"

BEGIN_MESSAGE_MAP(CLevelRangeDlg, CLXDialog)
ON_BN_CLICKED(IDC_LR_DEFAULTS, OnDefaults)
END_MESSAGE_MAP()

CLevelRangeDlg::CLevelRangeDlg(CWnd* parent) : CLXDialog(IDD_LEVEL_RANGE, parent) { EnsureProgramDialogs(); }

BOOL CLevelRangeDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  char limits[96];
  std::snprintf(limits, sizeof limits, "%.12lg to %.12lg", m_gridMin, m_gridMax);
  SetDlgItemText(IDC_LR_LIMITS, limits);
  SetDlgItemDouble(this, IDC_LR_MINIMUM, nullptr, m_first);
  SetDlgItemDouble(this, IDC_LR_MAXIMUM, nullptr, m_last);
  SetDlgItemDouble(this, IDC_LR_INTERVAL, nullptr, m_interval);
  return TRUE;
}

void CLevelRangeDlg::OnDefaults()
{
  double first = m_gridMin, last = m_gridMax;
  const double interval = NiceInterval(m_gridMin, m_gridMax, 22, &first, &last);
  // One more interval at each end: a rounded range of 10 to 50 by 5 is proposed as 5 to 55.
  first -= interval;
  last += interval;
  SetDlgItemDouble(this, IDC_LR_MINIMUM, nullptr, first);
  SetDlgItemDouble(this, IDC_LR_MAXIMUM, nullptr, last);
  SetDlgItemDouble(this, IDC_LR_INTERVAL, nullptr, interval);
}

void CLevelRangeDlg::OnOK()
{
  double first = 0, last = 0, interval = 0;
  if (!GetDlgItemDouble(this, IDC_LR_MINIMUM, first, 0, 0, 0) ||
      !GetDlgItemDouble(this, IDC_LR_MAXIMUM, last, 0, 0, 0) ||
      !GetDlgItemDouble(this, IDC_LR_INTERVAL, interval, 0, 0, 0)) {
    ReportControlError(m_hWnd, IDC_LR_MINIMUM, 5260);
    return;
  }
  // Written as a negation so that NaN is refused too; the count below divides by this value.
  if (!(interval > 0)) {
    ReportControlError(m_hWnd, IDC_LR_INTERVAL, 5044, 0.0);
    return;
  }
  if (last < first) {
    ReportControlError(m_hWnd, IDC_LR_MINIMUM, 5259);
    return;
  }
  // The count is estimated in double, so a tiny interval cannot overflow an int: 0 to 10 by 2.5
  // gives about 5.
  if ((last - first + interval * 1e-6) / interval + 1 > double(CLevelTable::kMaxLevels)) {
    ReportControlError(m_hWnd, IDC_LR_INTERVAL, 5258, CLevelTable::kMaxLevels);
    return;
  }
  m_first = first;
  m_last = last;
  m_interval = interval;
  CLXDialog::OnOK();
}

bool AskContourLevelRange(double& first, double& last, double& interval, double gridMin, double gridMax,
                          CWnd* parent)
{
  CLevelRangeDlg dlg(parent);
  dlg.m_first = first;
  dlg.m_last = last;
  dlg.m_interval = interval;
  dlg.m_gridMin = gridMin;
  dlg.m_gridMax = gridMax;
  if (dlg.DoModal() != IDOK)
    return false;
  first = dlg.m_first;
  last = dlg.m_last;
  interval = dlg.m_interval;
  return true;
}
