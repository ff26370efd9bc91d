/*
 * Two small modal prompts, one for a name and one for a number, both with their text in static 101
 * and their input in edit 100. Members go to the controls when the dialog opens and come back on
 * OK. PromptForValue works on a copy and writes to the caller's value only after OK.
 */
#include "attributes/EditPrompts.h"

#include "shell/DialogHelpers.h"

IMPLEMENT_DYNAMIC(CEditStrDlg, CLXDialog)

CEditStrDlg::CEditStrDlg(CWnd* parent) : CLXDialog(584, parent) { EnsureProgramDialogs(); }

void CEditStrDlg::DoDataExchange(CDataExchange* pDX) {
  if (!pDX->m_bSaveAndValidate) {
    SetDlgItemText(101, m_prompt);
    if (auto* e = static_cast<CEdit*>(GetDlgItem(100))) e->SetLimitText(static_cast<UINT>(m_maxLength));
    SetDlgItemText(100, m_name);
    return;
  }
  CString name;
  pDX->PrepareEditCtrl(100);
  GetDlgItemText(100, name);
  // Fail leaves by an exception, so m_name keeps the old name. Case is ignored: "ROADS" for
  // "Roads" counts as unchanged.
  if (m_mustBeNew && (name.IsEmpty() || name.CompareNoCase(m_name) == 0)) pDX->Fail();  // no message
  m_name = name;
}

namespace {
class CEditValueDlg : public CLXDialog {
 public:
  explicit CEditValueDlg(CWnd* parent) : CLXDialog(516, parent) {}
  BOOL OnInitDialog() override {
    SetWindowText(m_title);
    if (m_label) SetDlgItemText(101, m_label);
    return CLXDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* pDX) override {
    pDX->PrepareEditCtrl(100);
    if (pDX->m_bSaveAndValidate) {
      // check kind 0: text that is no number leaves the value as it was
      GetDlgItemDouble(this, 100, m_value, 0, 0, 0);
    } else {
      SetDlgItemDouble(this, 100, "%.14lG", m_value);
    }
  }
  CString m_title;
  const char* m_label = nullptr;
  double m_value = 0;
};
}  // namespace

bool PromptForValue(const char* title, const char* label, double& value, CWnd* parent) {
  EnsureProgramDialogs();
  CEditValueDlg dlg(parent);
  dlg.m_title = title ? title : "";
  dlg.m_label = label;
  dlg.m_value = value;
  if (dlg.DoModal() != IDOK) return false;
  value = dlg.m_value;
  return true;
}
