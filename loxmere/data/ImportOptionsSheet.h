// The "Import Options" sheet that an import shows for a file when the
// "Specify import options" choice is on: the "IDs And Limits" page
// (template 526). RunImportOptionsSheet is the sheet the import road asks
// (SetImportOptionsSheet); the program installs it.
#pragma once

#include <string>
#include <vector>

#include "afx/PropSheet.h"
#include "attributes/DialogBases.h"

struct ImportOptionsRequest;

constexpr unsigned kImportIDOptionsTemplate = 526;

class CImportIDOptionsPage : public CPropertyPage {
 public:
  CImportIDOptionsPage();
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnApply() override;

  std::vector<std::string> names;  // the file's attribute names
  // primary, secondary, attribute 1, attribute 2, hyperlink
  std::string fields[5];
  bool create[5] = {false, false, false, false, false};
  bool generatePID = false;
  bool importAttrToWks = false;
  bool importObjToItsOwnLayer = false;
  bool zLevels = false;
  bool limitToExistingMap = false;
  bool limitAvailable = false;
  bool imageFile = false;
};

class CImportOptionsDlg : public CLXPropertySheet {
 public:
  CImportOptionsDlg(bool showIdPage, bool showProjectionPage, CWnd* parent);
  CImportIDOptionsPage& IDPage() { return m_idPage; }

 private:
  CImportIDOptionsPage m_idPage;
};

// Shows the sheet for one file; false for Cancel. The request's choices are
// updated from the page on OK.
bool RunImportOptionsSheet(ImportOptionsRequest& request);
