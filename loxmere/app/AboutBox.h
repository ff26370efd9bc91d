// The About box (dialog 500): the program's title, version and build date,
// a description and the maker's notice, the credits window (a right click
// on the program's icon), the licence agreement page that ships beside the
// program and the System File Information dialog (568): the program's
// modules with their versions, dates and sizes.
#pragma once

#include <string>

#include "attributes/DialogBases.h"

// "%s  Version %u.%u.%u - %s" (string 7090) with the title, the version
// and the build date, at most 79 characters.
CString FormatAboutVersionLine(const char* title);

// The credits text of the About box.
const char* AboutCreditsText();

class CAboutDlg : public CLXDialog {
  DECLARE_DYNAMIC(CAboutDlg)
 public:
  explicit CAboutDlg(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  // "license.htm" in the program's folder, with the desktop's browser or,
  // when none shows it, in the program's document window; missing: 5015
  // with the path (the box stays open).
  void OnLicenseAgreement();
  // "System &Info" (105): the System File Information dialog.
  void OnSystemInfo();
  // The right button: the credits window when released over the icon.
  LRESULT OnRButtonDownMsg(WPARAM, LPARAM);
  LRESULT OnRButtonUpMsg(WPARAM, LPARAM);
  // The page's path.
  static CString LicensePath();
  DECLARE_MESSAGE_MAP()
};

class CSysInfoDlg : public CLXDialog {
  DECLARE_DYNAMIC(CSysInfoDlg)
 public:
  explicit CSysInfoDlg(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  // Empties the list and fills it with the modules of the kind (1 in
  // memory, 2 in the program's folder, 3 both), sorted by name.
  void Fill(int kind);
  void OnAll() { Fill(3); }
  void OnInDirectory() { Fill(2); }
  void OnInMemory() { Fill(1); }
  // The rows as text: name, version, date and size separated by TAB, each
  // row ended by CR LF ("" for an empty list).
  std::string RowsText();
  // Puts RowsText on the clipboard as plain text.
  void OnCopyToClipboard();
  CListCtrl* List();
  DECLARE_MESSAGE_MAP()
};
