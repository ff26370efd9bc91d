#include "shell/MessageDialog.h"

#include "afx/Dialog.h"
#include "shell/DialogHelpers.h"

namespace {
// Button texts of the sets: 0 OK; 1 OK, Cancel; 2 Keep, Break; 3 Yes, No.
const char* const kFirst[4] = {"OK", "OK", "&Keep", "&Yes"};
const char* const kSecond[4] = {"Cancel", "Cancel", "&Break", "&No"};

class CMessageDlg : public CDialog {
 public:
  explicit CMessageDlg(MessageDialogParams& p) : CDialog(517), m_p(p) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetWindowText(m_p.caption ? m_p.caption : "");
    ModifyStyleEx(0, WS_EX_CONTEXTHELP);
    SetDlgItemText(100, m_p.text ? m_p.text : "");
    CheckDlgButton(103, 0);
    int set = m_p.buttonSet >= 0 && m_p.buttonSet <= 3 ? m_p.buttonSet : 0;
    SetDlgItemText(IDOK, kFirst[set]);
    SetDlgItemText(IDCANCEL, kSecond[set]);
    if (set == 0) GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
    return TRUE;
  }
  void OnOK() override {
    if (IsDlgButtonChecked(103)) m_p.resultBits |= 1u;
    EndDialog(IDOK);
  }
  MessageDialogParams& m_p;
};
}  // namespace

int CMessageDialogUi::ShowMessageDialog(MessageDialogParams& params) {
  EnsureProgramDialogs();
  CMessageDlg dlg(params);
  INT_PTR r = dlg.DoModal();
  if (r == -1) {
    // the dialog could not be made: a message box with the same caption
    AfxMessageBox(params.text, MB_ICONSTOP | MB_SYSTEMMODAL);
    return 1;
  }
  return r == IDCANCEL ? 2 : 1;
}

void CMessageDialogUi::AppendToReportWindow(const char*, int) {}

void CMessageDialogUi::FocusControl(HWND dialog, int controlId) {
  if (CWnd* d = CWnd::FromHandle(dialog)) FocusDlgItem(d, controlId);
}

IMessageUi* InstallMessageDialogUi() {
  static CMessageDialogUi ui;
  return SetMessageUi(&ui);
}
