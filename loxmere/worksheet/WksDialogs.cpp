/*
 * Gives dialogs and property sheets one shared position, read back by PlaceWksDialog and written
 * by SaveWksDialogPosition. CWLDialog does both by itself at opening and closing, while a
 * CWLPropertySheet does so when PlaceWindow and SaveWindowPosition are called.
 */
#include "worksheet/WksDialogs.h"

#include <algorithm>
#include <climits>

#include "worksheet/WksServices.h"

IMPLEMENT_DYNAMIC(CWLDialog, CDialog)
IMPLEMENT_DYNAMIC(CWLPropertySheet, CPropertySheet)

namespace {
constexpr int kNone = INT_MIN;
}

void PlaceWksDialog(CWnd* dialog)
{
  RECT r;
  dialog->GetWindowRect(&r);
  int width = r.right - r.left, height = r.bottom - r.top;
  int left = r.left, top = r.top;
  if (CWnd* parent = dialog->GetParent()) {
    RECT pc;
    parent->GetClientRect(&pc);
    parent->ClientToScreen(&pc);
    // A parent client area from 100 to 900 across has its middle at 500, so a window 300 wide
    // starts at 350.
    left = (pc.left + pc.right) / 2 - width / 2;
    top = (pc.top + pc.bottom) / 2 - height / 2;
  } else {
    left = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
    top = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
  }
  int storedLeft = ReadWksRegistryInt("Settings", "DlgPosLeft", kNone);
  int storedTop = ReadWksRegistryInt("Settings", "DlgPosTop", kNone);
  if (storedLeft != kNone && storedTop != kNone) {
    left = storedLeft;
    top = storedTop;
  }
  // The outer max must come last: a window 2000 wide on a 1920 screen gives -80, which becomes 0
  // and keeps its left edge visible.
  left = std::max(0, std::min(left, GetSystemMetrics(SM_CXSCREEN) - width));
  top = std::max(0, std::min(top, GetSystemMetrics(SM_CYSCREEN) - height));
  dialog->SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
}

void SaveWksDialogPosition(CWnd* dialog)
{
  RECT r;
  dialog->GetWindowRect(&r);
  WriteWksRegistryInt("Settings", "DlgPosLeft", r.left);
  WriteWksRegistryInt("Settings", "DlgPosTop", r.top);
}

BOOL CWLDialog::OnInitDialog()
{
  if (!CDialog::OnInitDialog())
    return FALSE;
  ModifyStyleEx(0, WS_EX_CONTEXTHELP);
  PlaceWksDialog(this);
  return TRUE;
}

void CWLDialog::OnOK()
{
  SaveWksDialogPosition(this);
  CDialog::OnOK();
}

void CWLDialog::OnCancel()
{
  SaveWksDialogPosition(this);
  CDialog::OnCancel();
}

void CWLPropertySheet::PlaceWindow()
{
  ModifyStyleEx(0, WS_EX_CONTEXTHELP);
  PlaceWksDialog(this);
}

int CWLPropertySheet::SaveWindowPosition()
{
  SaveWksDialogPosition(this);
  return 0;
}
