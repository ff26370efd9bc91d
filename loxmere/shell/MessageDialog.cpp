/*
 * Asks the user through a modal dialog and keeps a running text in a small separate window. The
 * caller's parameter block goes into the dialog by reference; the dialog fills its controls from
 * it and writes the check box's answer back, while the call returns 1 or 2 for the button. The
 * report window lives in one shared record, filled on creation and cleared on destruction. Text
 * appended outside that span or from another thread is dropped.
 */
#include "shell/MessageDialog.h"

#include <thread>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "shell/DialogHelpers.h"
#include "shell/MapApp.h"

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
    // A set outside 0 to 3 becomes 0, which keeps the index inside both text tables: 7 gives a
    // lone OK.
    int set = m_p.buttonSet >= 0 && m_p.buttonSet <= 3 ? m_p.buttonSet : 0;
    SetDlgItemText(IDOK, kFirst[set]);
    SetDlgItemText(IDCANCEL, kSecond[set]);
    if (set == 0) GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
    return TRUE;
  }
  // Only this path records the check box, as bit 0 of the caller's resultBits; the other bits
  // stay, and cancelling leaves them all as they were.
  void OnOK() override {
    if (IsDlgButtonChecked(103)) m_p.resultBits |= 1u;
    EndDialog(IDOK);
  }
  // F1, the help command and the title bar's context help open the
  // message's own topic.
  void OnHelp() override { g_app.WinHelp(m_p.helpContext, HELP_CONTEXT); }
  BOOL PreTranslateMessage(MSG* msg) override {
    // GetKeyState is negative while a key is down, so F1 with Shift or Ctrl goes on to the base
    // class.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && GetKeyState(VK_SHIFT) >= 0 &&
        GetKeyState(VK_CONTROL) >= 0) {
      OnHelp();
      return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == 102 || LOWORD(wParam) == ID_HELP) {
      OnHelp();
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off
    // before the comparison.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CONTEXTHELP) {
      OnHelp();
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
  MessageDialogParams& m_p;
};
}  // namespace

int CMessageDialogUi::ShowMessageDialog(MessageDialogParams& params) {
  EnsureProgramDialogs();
  // while the box is up the program's help is about this message (F1 on
  // any window of the program opens its topic)
  CHelpContextScope help(params.helpContext, 0, params.helpFile);
  CMessageDlg dlg(params);
  INT_PTR r = dlg.DoModal();
  if (r == -1) {
    // the dialog could not be made: a message box with the same caption
    AfxMessageBox(params.text, MB_ICONSTOP | MB_SYSTEMMODAL);
    // The fallback box has a single OK button, so the answer is 1 whatever the button set.
    return 1;
  }
  return r == IDCANCEL ? 2 : 1;
}

namespace {
struct ReportWindow {
  CWnd* frame = nullptr;
  CEdit* view = nullptr;
  std::thread::id owner;
};
ReportWindow g_report;
constexpr int kReportViewId = 100;
}  // namespace

CWnd* CreateMessageReportWindow() {
  if (g_report.frame && g_report.frame->GetSafeHwnd()) return g_report.frame;
  AfxEnsureWindowSystem();
  RECT work{0, 0, 800, 600};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // 300 by 200 pixels in the lower right corner of the work area
  const int w = 300, h = 200;
  auto* frame = new CWnd;
  if (!frame->CreateEx(WS_EX_TOOLWINDOW, nullptr, "Report", WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE,
                       CRect(work.right - w, work.bottom - h, work.right, work.bottom), nullptr, 0)) {
    delete frame;
    return nullptr;
  }
  auto* view = new CEdit;
  view->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, CRect(0, 0, w, h), frame,
               kReportViewId);
  g_report = ReportWindow{frame, view, std::this_thread::get_id()};
  return frame;
}

CWnd* GetMessageReportWindow() { return g_report.frame && g_report.frame->GetSafeHwnd() ? g_report.frame : nullptr; }

void DestroyMessageReportWindow() {
  if (!g_report.frame) return;
  // The view goes before the frame window that is its parent; clearing the record last lets a
  // later call create a new pair.
  delete g_report.view;
  g_report.frame->DestroyWindow();
  delete g_report.frame;
  g_report = ReportWindow{};
}

CString GetMessageReportText() {
  CString s;
  if (g_report.view && g_report.view->GetSafeHwnd()) g_report.view->GetWindowText(s);
  return s;
}

void CMessageDialogUi::AppendToReportWindow(const char* text, int lineBreaks) {
  if (!g_report.view || !g_report.view->GetSafeHwnd() || std::this_thread::get_id() != g_report.owner) return;
  // The whole text is read back and set again, so each call costs more as it grows; a count of
  // zero or less adds no break.
  CString s;
  g_report.view->GetWindowText(s);
  s += text ? text : "";
  for (int i = 0; i < lineBreaks; ++i) s += "\r\n";
  g_report.view->SetWindowText(s);
}

void CMessageDialogUi::FocusControl(HWND dialog, int controlId) {
  if (CWnd* d = CWnd::FromHandle(dialog)) FocusDlgItem(d, controlId);
}

IMessageUi* InstallMessageDialogUi() {
  static CMessageDialogUi ui;
  return SetMessageUi(&ui);
}
