// The bases of the worksheet library's dialogs and property sheets: one
// screen position, remembered in the library's settings ("Settings",
// "DlgPosLeft" and "DlgPosTop"), serves all of them; a first dialog is
// centred on its parent. Kept on screen either way.
#pragma once

#include "afx/Dialog.h"
#include "afx/PropSheet.h"

class CWLDialog : public CDialog {
  DECLARE_DYNAMIC(CWLDialog)
 public:
  using CDialog::CDialog;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};

class CWLPropertySheet : public CPropertySheet {
  DECLARE_DYNAMIC(CWLPropertySheet)
 public:
  using CPropertySheet::CPropertySheet;
  // Places the sheet as the dialogs are placed (once it has its window).
  void PlaceWindow();
  virtual int SaveWindowPosition();
};

// Moves the window to the remembered position, or centred on its parent's
// client area without one, kept within the screen; its size stays.
void PlaceWksDialog(CWnd* dialog);
void SaveWksDialogPosition(CWnd* dialog);
