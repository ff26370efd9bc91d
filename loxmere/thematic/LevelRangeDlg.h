// "Auto Determine Contour Levels" (dialog 658): the first and last level
// and the interval of an evenly spaced series, with "Use &Defaults" that
// proposes a rounded range reaching an interval beyond the grid's.
#pragma once

#include "attributes/DialogBases.h"

enum : int {
  IDD_LEVEL_RANGE = 658,
  IDC_LR_LIMITS = 2980,
  IDC_LR_MINIMUM = 2981,
  IDC_LR_MAXIMUM = 2982,
  IDC_LR_INTERVAL = 2983,
  IDC_LR_DEFAULTS = 2984,
};

class CLevelRangeDlg : public CLXDialog {
 public:
  explicit CLevelRangeDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDefaults();
  DECLARE_MESSAGE_MAP()

 public:
  double m_first = 0.0;
  double m_last = 0.0;
  double m_interval = 1.0;
  double m_gridMin = 0.0;
  double m_gridMax = 0.0;
};

// Shows the dialog; true with the three values written back on OK.
bool AskContourLevelRange(double& first, double& last, double& interval, double gridMin, double gridMax,
                          CWnd* parent = nullptr);
