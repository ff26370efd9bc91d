// The bases of the program's dialogs, property sheets and manager panes:
// context help in the title bar, one shared screen position that a dialog
// takes when it opens and leaves behind when it closes ("Settings" values
// DlgPosLeft and DlgPosTop), a sheet hook before OK and Cancel, and the
// panes' shown and active-tab answers.
#pragma once

#include "afx/PropSheet.h"
#include "docking/Docking.h"

void SaveDialogPosition(CWnd* window);
// Moves the dialog (size unchanged) to the stored position, by default
// centred on the parent's client area (the screen without a parent), kept
// on the primary screen.
void RestoreDialogPosition(CWnd* parent, CWnd* dialog);

class CLXDialog : public CDialog {
  DECLARE_DYNAMIC(CLXDialog)
 public:
  CLXDialog() = default;
  // The program's own templates are registered first, whichever dialog
  // of the program is the first to open.
  explicit CLXDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnSysCommand(UINT nID, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CLXPropertySheet : public CPropertySheet {
  DECLARE_DYNAMIC(CLXPropertySheet)
 public:
  // As for the dialogs: the pages' templates of the program are registered
  // before the derived sheet makes its pages.
  explicit CLXPropertySheet(const char* pszCaption = nullptr, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CLXPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  BOOL OnInitDialog() override;
  // The OK/Cancel hook: true swallows the command and the sheet stays open.
  // Overrides validate or prepare, then call this last.
  virtual bool SavePosition(UINT nCommandId);
  BOOL OnOkCommand(UINT nID);
  BOOL OnCancelCommand(UINT nID);
  void OnSysCommand(UINT nID, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CManagerBar : public CBCGPDockingControlBar {
 public:
  // False without a window; true when visible or when one of the tabs of a
  // tabbed group.
  virtual bool IsPaneShown();
  virtual bool IsPaneVisible();
  // True unless the pane sits in a tabbed group whose active tab is another.
  bool IsActivePaneTab();
  // Makes the pane's tab the active one of its group; true.
  bool ActivatePaneTab();
};
