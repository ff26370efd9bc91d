// The "Import Options" sheet that an import shows for a file when the
// "Specify import options" choice is on: the "IDs And Limits" page
// (template 526). RunImportOptionsSheet is the sheet the import road asks
// (SetImportOptionsSheet); the program installs it.
#pragma once

#include <memory>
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
  // The choices the page shows when it opens (create boxes, list items and
  // the switches it clears), from the names and the fields given.
  void ChooseShownChoices();
  // Those choices as the page's result, as OK on the untouched page gives
  // them: the field names of the ticked boxes, the others empty.
  void TakeShownChoices();
  // Whether the page was opened (its window made) in this sheet.
  bool WasShown() const { return m_shown; }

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
  int shownItem[5] = {-1, -1, -1, -1, -1};  // the list items shown, -1 none

 private:
  bool m_shown = false;
};

// The projection page (template 555) as the projection dialogs make it for
// the sheet: preset from the request's projection, datum choice and input
// units with the notice about the file, read back into the request on OK.
class ImportProjectionPage {
 public:
  virtual ~ImportProjectionPage() = default;
  virtual CPropertyPage* Page() = 0;
  // False when the page could not show the projection (the sheet was
  // cancelled then).
  virtual bool Read(ImportOptionsRequest& request) = 0;
};
using ImportProjectionPageFactory = std::unique_ptr<ImportProjectionPage> (*)(const ImportOptionsRequest& request);
// Installed by the projection dialogs; without it the sheet has no
// projection page and the file keeps the projection it was found with.
void SetImportProjectionPageFactory(ImportProjectionPageFactory factory);

class CImportOptionsDlg : public CLXPropertySheet {
 public:
  // The projection page comes first, then the ID page, each when asked.
  CImportOptionsDlg(bool showIdPage, ImportProjectionPage* projectionPage, CWnd* parent);
  CImportIDOptionsPage& IDPage() { return m_idPage; }

 private:
  CImportIDOptionsPage m_idPage;
};

// Shows the sheet for one file; false for Cancel. The request's choices are
// updated from the page on OK.
bool RunImportOptionsSheet(ImportOptionsRequest& request);
