// The "Import Options" sheet and its "IDs And Limits" page (template 526):
// which attributes become the objects' identifiers, attribute strings and
// hyperlink, and the import's switches.
#include "data/ImportOptionsSheet.h"

#include <algorithm>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "attributes/DialogBases.h"
#include "data/Import.h"
#include "shell/DialogHelpers.h"

namespace {

// Carries one file's import choices between the request and a property page. RunImportOptionsSheet
// copies the request into the page, runs the sheet modally and copies the page back only after OK.
// The opening state is worked out in ChooseShownChoices; OnInitDialog puts it into the controls,
// while TakeShownChoices turns it straight into results when the page's window was never made.
// Control IDs run in two parallel blocks of five, so field f has its list at 100 + f and its
// create box at 106 + f.
enum : int {
  IDC_FIELD_FIRST = 100,  // 100..104 the lists of primary, secondary, attribute 1, attribute 2, hyperlink
  IDC_LIMIT = 105,
  IDC_CREATE_FIRST = 106,  // 106..110 their create boxes
  IDC_ATTR_TO_WKS = 111,
  IDC_OWN_LAYER = 112,
  IDC_GENERATE_PID = 113,
};

// The choices the request and the page share, either way.
template <class From, class To>
void CopyChoices(const From& from, To& to)
{
  // Only the answers are copied here. The attribute names and the limitAvailable, imageFile and
  // zLevels facts go one way, from request to page, and RunImportOptionsSheet sets them itself.
  for (int f = 0; f < 5; ++f)
    to.fields[f] = from.fields[f];
  to.generatePID = from.generatePID;
  to.importAttrToWks = from.importAttrToWks;
  to.importObjToItsOwnLayer = from.importObjToItsOwnLayer;
  to.limitToExistingMap = from.limitToExistingMap;
}

CComboBox* Combo(CWnd* page, int id) { return static_cast<CComboBox*>(page->GetDlgItem(id)); }
CButton* Box(CWnd* page, int id) { return static_cast<CButton*>(page->GetDlgItem(id)); }

}  // namespace

CImportIDOptionsPage::CImportIDOptionsPage() : CPropertyPage(kImportIDOptionsTemplate) {}

void CImportIDOptionsPage::ChooseShownChoices()
{
  const bool haveNames = !names.empty();
  for (int f = 0; f < 5; ++f) {
    // the first four create boxes on with names (the hyperlink stays off)
    create[f] = haveNames && f < 4;
    // items 1..5 in turn, item 1 when the list is shorter; a field the
    // file's header named keeps its item
    shownItem[f] = -1;
    if (!haveNames)
      continue;
    // With three names, fields 0 to 2 show items 0 to 2, and fields 3 and 4 fall back to item 0.
    shownItem[f] = f < static_cast<int>(names.size()) ? f : 0;
    if (!fields[f].empty())
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == fields[f]) {
          shownItem[f] = static_cast<int>(i);
          // With duplicate names the first match is the one shown.
          break;
        }
  }
  // This switch serves attributes as well as Z levels, so it is cleared only when the file has
  // neither.
  if (!haveNames && !zLevels)
    importAttrToWks = false;
  if (!limitAvailable || imageFile)
    limitToExistingMap = false;
  if (imageFile)
    generatePID = importObjToItsOwnLayer = false;
}

void CImportIDOptionsPage::TakeShownChoices()
{
  // Must come first: it fills the create and shownItem arrays read below, and it compares against
  // the given fields before the loop overwrites them.
  ChooseShownChoices();
  for (int f = 0; f < 5; ++f)
    fields[f] = create[f] && shownItem[f] >= 0 ? names[static_cast<size_t>(shownItem[f])] : std::string();
}

BOOL CImportIDOptionsPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  m_shown = true;
  // The controls below only display what this settles, so it has to run before they are filled.
  ChooseShownChoices();
  const bool haveNames = !names.empty();
  for (int f = 0; f < 5; ++f) {
    CComboBox* list = Combo(this, IDC_FIELD_FIRST + f);
    CButton* box = Box(this, IDC_CREATE_FIRST + f);
    if (!list || !box)
      continue;
    list->ResetContent();
    for (const std::string& n : names)
      list->AddString(n.c_str());
    if (shownItem[f] >= 0)
      list->SetCurSel(shownItem[f]);
    box->SetCheck(create[f] ? 1 : 0);
    box->EnableWindow(haveNames);
    list->EnableWindow(create[f]);
  }
  CButton* toWks = Box(this, IDC_ATTR_TO_WKS);
  if (toWks) {
    if (zLevels)
      toWks->SetWindowText("I&mport Z Level values to linked worksheet");
    toWks->SetCheck(importAttrToWks ? 1 : 0);
    toWks->EnableWindow(haveNames || zLevels);
  }
  // The enabled column matters beyond looks, because OnApply counts a disabled box as unticked.
  const struct {
    int id;
    bool value;
    bool enabled;
  } boxes[] = {{IDC_LIMIT, limitToExistingMap, limitAvailable && !imageFile},
               {IDC_GENERATE_PID, generatePID, !imageFile},
               {IDC_OWN_LAYER, importObjToItsOwnLayer, !imageFile}};
  for (const auto& b : boxes)
    if (CButton* box = Box(this, b.id)) {
      box->SetCheck(b.value ? 1 : 0);
      box->EnableWindow(b.enabled);
    }
  return TRUE;
}

BOOL CImportIDOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (id >= IDC_CREATE_FIRST && id < IDC_CREATE_FIRST + 5) {
    CButton* box = Box(this, id);
    // Box 107 gives index 1 and so list 101.
    CComboBox* list = Combo(this, IDC_FIELD_FIRST + (id - IDC_CREATE_FIRST));
    if (box && list)
      list->EnableWindow(box->GetCheck() != 0);
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CImportIDOptionsPage::OnApply()
{
  for (int f = 0; f < 5; ++f) {
    CComboBox* list = Combo(this, IDC_FIELD_FIRST + f);
    CButton* box = Box(this, IDC_CREATE_FIRST + f);
    create[f] = box && box->GetCheck() != 0;
    CString text;
    // GetCurSel is negative when nothing is selected; the text then stays empty and so does the
    // field.
    if (list && list->GetCurSel() >= 0)
      list->GetLBText(list->GetCurSel(), text);
    fields[f] = create[f] ? std::string(text.str()) : std::string();
  }
  auto checked = [this](int id) {
    CButton* box = Box(this, id);
    return box && box->IsWindowEnabled() && box->GetCheck() != 0;
  };
  generatePID = checked(IDC_GENERATE_PID);
  importAttrToWks = checked(IDC_ATTR_TO_WKS);
  importObjToItsOwnLayer = checked(IDC_OWN_LAYER);
  limitToExistingMap = checked(IDC_LIMIT);
  return TRUE;
}

namespace {
ImportProjectionPageFactory g_projectionPageFactory = nullptr;
}

void SetImportProjectionPageFactory(ImportProjectionPageFactory factory) { g_projectionPageFactory = factory; }

CImportOptionsDlg::CImportOptionsDlg(bool showIdPage, ImportProjectionPage* projectionPage, CWnd* parent)
    : CLXPropertySheet("Import Options", parent)
{
  // Without an Apply button the page's values are taken through OnApply when the user presses OK.
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  if (projectionPage)
    AddPage(projectionPage->Page());
  if (showIdPage)
    AddPage(&m_idPage);
}

bool RunImportOptionsSheet(ImportOptionsRequest& request)
{
  EnsureProgramDialogs();
  std::unique_ptr<ImportProjectionPage> projectionPage;
  if (request.projectionPage && g_projectionPageFactory)
    projectionPage = g_projectionPageFactory(request);
  // Declared after projectionPage so that it is destroyed first, while the page added to it still
  // exists.
  CImportOptionsDlg sheet(request.idPage, projectionPage.get(), nullptr);
  if (sheet.GetPageCount() == 0)
    return true;  // nothing this sheet can ask: the file goes on as it is
  CImportIDOptionsPage& page = sheet.IDPage();
  if (request.attributeNames)
    page.names = *request.attributeNames;
  CopyChoices(request, page);
  page.limitAvailable = request.limitAvailable;
  page.imageFile = request.imageFile;
  page.zLevels = request.zLevels;
  // Cancel leaves before anything is copied back, so the request keeps the choices it came with.
  if (sheet.DoModal() != IDOK)
    return false;
  // A page the user never opened gives what it would have shown.
  if (request.idPage && !page.WasShown())
    page.TakeShownChoices();
  if (request.idPage)
    CopyChoices(page, request);
  if (projectionPage && !projectionPage->Read(request))
    return false;
  return true;
}
