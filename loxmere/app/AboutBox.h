// The About box (dialog 500): the program's title, version and build date,
// a description and the maker's notice, and the licence agreement page that
// ships beside the program.
#pragma once

#include "attributes/DialogBases.h"

// "%s  Version %u.%u.%u - %s" (string 7090) with the title, the version
// and the build date, at most 79 characters.
CString FormatAboutVersionLine(const char* title);

class CAboutDlg : public CLXDialog {
  DECLARE_DYNAMIC(CAboutDlg)
 public:
  explicit CAboutDlg(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  // "license.htm" in the program's folder: missing, or the desktop cannot
  // open it: 5015 with the path (the box stays open).
  void OnLicenseAgreement();
  // The page's path.
  static CString LicensePath();
  DECLARE_MESSAGE_MAP()
};
