// The file-name edit box with its small tool bar of up to two buttons at its
// right end ("File Info" and "Open File"), and the folder chooser.
#pragma once

#include "afx/Controls.h"
#include "afx/Dialog.h"

class CFolderDialog;

// Button flags of CFileNameEdit
#define FNE_FILEINFO 1
#define FNE_OPENFILE 2
// The buttons' commands and the notifications the edit's parent gets
// (WM_COMMAND: low word the edit's id, high word the code, the edit's window).
#define ID_FNE_FILEINFO 1163
#define ID_FNE_OPENFILE 1164
#define FNEN_FILEINFO 17142
#define FNEN_OPENFILE 17143
#define IDC_FNE_TOOLBAR 1212
// Bitmaps of the buttons: 305 holds both images (0 "File Info", 1 "Open
// File"), 308 the "Open File" image alone.
#define IDB_FNE_BUTTONS 305
#define IDB_FNE_OPENFILE 308

class CFileNameEdit : public CEdit {
  DECLARE_DYNAMIC(CFileNameEdit)
 public:
  // Makes the buttons of the flags beside the edit, which must already
  // have its window and a parent (else an internal error). No flag: nothing.
  BOOL CreateButtons(UINT nFlags);
  CToolBarCtrl* GetToolBar() { return m_toolBar.GetSafeHwnd() ? &m_toolBar : nullptr; }

  void OnFileInfo();
  void OnOpenFile();
  LRESULT OnEnableMsg(WPARAM wParam, LPARAM lParam);

 private:
  CToolBarCtrl m_toolBar;
  DECLARE_MESSAGE_MAP()
};

// While the edit has no window: takes over control id of the dialog,
// makes its buttons and sets its text; later exchanges do nothing (the text
// is read with the class library's text exchange).
void DDX_FileNameEdit(CDataExchange* pDX, int id, CFileNameEdit& edit, CString& text, UINT nFlags);

// The folder chooser over the window system's folder dialog: it starts on
// the initial folder, and its status line shows the selected path, cut to
// 35 characters and "..." when longer.
class CFolderBrowser {
 public:
  CFolderBrowser(const char* lpszInitialFolder, UINT nFlags, CWnd* pOwner);
  // 1 after OK, 2 after Cancel or when the choice has no file-system path.
  int Browse();
  CString GetFolder() const { return m_strFolder; }
  // What the status line shows for a path.
  static CString StatusText(const char* lpszPath);

  CString m_strInitial;
  CString m_strFolder;
  CWnd* m_pOwner;
  UINT m_nFlags;  // the caller's flags plus the status-text flag
};
