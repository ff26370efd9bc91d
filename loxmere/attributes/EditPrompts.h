// The shared "Edit Name" (dialog 584) and "Edit Value" (dialog 516) prompts.
#pragma once

#include "attributes/DialogBases.h"

class CEditStrDlg : public CLXDialog {
  DECLARE_DYNAMIC(CEditStrDlg)
 public:
  explicit CEditStrDlg(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* pDX) override;
  CString m_prompt;     // shown in static 101
  CString m_name;       // edit 100
  bool m_mustBeNew = false;  // an empty or unchanged name keeps the dialog open
  int m_maxLength = 0;  // 0: the edit's own maximum
};

// True and the new value after OK, false and the old value after Cancel.
// Text that is no number is refused with 5042 and the prompt stays open.
bool PromptForValue(const char* title, const char* label, double& value, CWnd* parent = nullptr);
