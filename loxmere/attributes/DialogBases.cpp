/*
 * Gives the program's dialogs and property sheets a context-help button and one shared screen
 * position. When a window opens, its set-up finds the owner and hands both to
 * RestoreDialogPosition; on OK or Cancel, SaveDialogPosition writes the top-left corner to the
 * profile, where the next dialog or sheet picks it up. The constructors here register the
 * program's templates before a window is made. The sheet saves through a virtual hook whose result
 * can stop the command. The pane methods answer from the visibility and tab number alone.
 */
#include "attributes/DialogBases.h"

#include "shell/DialogHelpers.h"
#include "shell/MapApp.h"

IMPLEMENT_DYNAMIC(CLXDialog, CDialog)
IMPLEMENT_DYNAMIC(CLXPropertySheet, CPropertySheet)

CLXDialog::CLXDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) { EnsureProgramDialogs(); }

CLXPropertySheet::CLXPropertySheet(const char* pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage)
{
  EnsureProgramDialogs();
}

CLXPropertySheet::CLXPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage)
{
  EnsureProgramDialogs();
}

// The window a dialog or sheet belongs to: its parent, else the top-level
// window of the parent it was made with, else the main window (as a modal
// dialog made without a parent belongs to it).
static CWnd* DialogOwner(CDialog* dialog) {
  if (CWnd* parent = dialog->GetParent()) return parent;
  if (dialog->m_pParentWnd && dialog->m_pParentWnd->GetSafeHwnd())
    if (CWnd* top = dialog->m_pParentWnd->GetTopLevelParent()) return top;
  return AfxGetMainWnd();
}

void SaveDialogPosition(CWnd* window) {
  // Without a window there is no rectangle to read, so the stored position stays as it was.
  if (!window || !window->GetSafeHwnd()) return;
  RECT r;
  window->GetWindowRect(&r);
  g_app.WriteVersionedProfileInt("Settings", "DlgPosLeft", r.left);
  g_app.WriteVersionedProfileInt("Settings", "DlgPosTop", r.top);
}

void RestoreDialogPosition(CWnd* parent, CWnd* dialog) {
  if (!dialog || !dialog->GetSafeHwnd()) return;
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  RECT client{0, 0, W, H};
  if (parent && parent->GetSafeHwnd()) {
    parent->GetClientRect(&client);
    parent->ClientToScreen(&client);
  }
  RECT wr;
  dialog->GetWindowRect(&wr);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  // The stored corner wins; without one the dialog is centred. A client area from 100 to 900 and a
  // dialog 300 wide give x = 500 - 150 = 350.
  int x = static_cast<int>(g_app.GetVersionedProfileInt("Settings", "DlgPosLeft", (client.left + client.right) / 2 - w / 2));
  int y = static_cast<int>(g_app.GetVersionedProfileInt("Settings", "DlgPosTop", (client.top + client.bottom) / 2 - h / 2));
  // Kept on the screen; one wider or taller than the screen keeps its right
  // or bottom edge on it.
  if (x < 0) x = 0;
  if (x > W - w) x = W - w;
  if (y < 0) y = 0;
  if (y > H - h) y = H - h;
  dialog->SetWindowPos(nullptr, x, y, w, h, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
}

BEGIN_MESSAGE_MAP(CLXDialog, CDialog)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

BOOL CLXDialog::OnInitDialog() {
  if (!CDialog::OnInitDialog()) return FALSE;
  ModifyStyleEx(0, WS_EX_CONTEXTHELP);
  RestoreDialogPosition(DialogOwner(this), this);
  return TRUE;
}
void CLXDialog::OnOK() {
  // Stored first, while the window still has a rectangle to read; the base class then validates
  // and ends the dialog.
  SaveDialogPosition(this);
  CDialog::OnOK();
}
void CLXDialog::OnCancel() {
  SaveDialogPosition(this);
  CDialog::OnCancel();
}
void CLXDialog::OnSysCommand(UINT nID, LPARAM lParam) {
  // The system uses the low four bits of a system command itself, so they are masked off before
  // the comparison.
  if ((nID & 0xFFF0) == SC_CONTEXTHELP) OnHelp();
  CDialog::OnSysCommand(nID, lParam);
}

BEGIN_MESSAGE_MAP(CLXPropertySheet, CPropertySheet)
ON_COMMAND_EX(IDOK, OnOkCommand)
ON_COMMAND_EX(IDCANCEL, OnCancelCommand)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

BOOL CLXPropertySheet::OnInitDialog() {
  ModifyStyleEx(0, WS_EX_CONTEXTHELP);
  BOOL r = CPropertySheet::OnInitDialog();
  // Placed after the base class's set-up, because the placement measures the window as it then
  // stands.
  RestoreDialogPosition(DialogOwner(this), this);
  return r != 0;
}
bool CLXPropertySheet::SavePosition(UINT) {
  SaveDialogPosition(this);
  return false;
}
// Extended commands: TRUE ends the command (the sheet stays open), FALSE
// lets the class library's OK or Cancel follow.
BOOL CLXPropertySheet::OnOkCommand(UINT nID) { return SavePosition(nID) ? TRUE : FALSE; }
BOOL CLXPropertySheet::OnCancelCommand(UINT nID) { return SavePosition(nID) ? TRUE : FALSE; }
void CLXPropertySheet::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == SC_CONTEXTHELP) OnHelp();
  CPropertySheet::OnSysCommand(nID, lParam);
}

bool CManagerBar::IsPaneShown() {
  if (!GetSafeHwnd()) return false;
  if (IsVisible()) return true;
  // A pane behind another tab is not visible but still counts as shown. Outside a tabbed group the
  // tab number is negative.
  return GetTabNumber() >= 0;
}
bool CManagerBar::IsPaneVisible() { return IsVisible() != 0; }
bool CManagerBar::IsActivePaneTab() { return GetTabNumber() < 0 || IsActiveTab(); }
bool CManagerBar::ActivatePaneTab() {
  if (GetTabNumber() >= 0) ActivateTab();
  return true;
}
