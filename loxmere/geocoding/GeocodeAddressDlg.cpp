/*
 * Lets the user choose the street source, its folder, the worksheet columns and the options of a
 * geocoding run. The caller fills the members, OnInitDialog copies them into the controls, and
 * OnOK reads the controls back and checks them before closing. Lists work with indexes and members
 * with worksheet columns; m_firstColumn is the difference between the two. Some members change
 * while the dialog is still open, so their values count after OK alone.
 */
#include "geocoding/GeocodeAddressDlg.h"

#include "afx/Controls.h"
#include "core/Messages.h"
#include "geocoding/GeocodeListsDlg.h"
#include "link/MapVariables.h"
#include "shell/FileNameEdit.h"
#include "win/messages.h"

namespace {

enum : int {
  IDC_ADDRESS = 100, IDC_CITY = 101, IDC_STATE = 102, IDC_ZIP = 103, IDC_LONGITUDE = 104, IDC_LATITUDE = 105,
  IDC_LABEL_ROW = 106, IDC_SEPARATE = 107, IDC_RESULT_ON = 108, IDC_RESULT = 109, IDC_CLOSEST = 110,
  IDC_ABBREVIATIONS = 111, IDC_FOLDER = 112, IDC_SOURCE = 113, IDC_PROMPT = 114, IDC_INTERACTIVE = 115,
  IDC_CENTROID = 116, IDC_ADDRESS2_ON = 117, IDC_ADDRESS2 = 118,
};

// The position in this table is the source type: it also selects the prompt in GeocodeFolderPrompt
// and the entry in m_storedFolders, so the order must stay the same in all three.
const char* const kSources[3] = {
    "Census-based Veltmark [.STR] street data",
    "Dynamap/2000 in GDT format (ASCII) [.TS1] produced by GDT/Tele Atlas",
    "Dynamap/2000 in ArcView format [.SHP] produced by GDT/Tele Atlas",
};

CComboBox* Combo(CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); }
CButton* Button(CWnd* d, int id) { return static_cast<CButton*>(d->GetDlgItem(id)); }
bool Checked(CWnd* d, int id) { return Button(d, id)->GetCheck() != 0; }

}  // namespace

const char* GeocodeFolderPrompt(int sourceType) {
  switch (sourceType) {
    case 1: return "Specify the f&older path containing all GDT's [.TS1] subfolder and files:";
    case 2: return "Specify the f&older path containing all GDT's [.SHP] subfolder and files:";
    default: return "Specify the f&older path containing all [.STR] subfolder and files:";
  }
}

CGeocodeAddressDlg::CGeocodeAddressDlg(CWnd* parent) : CLXDialog(603, parent) {}

void CGeocodeAddressDlg::DoDataExchange(CDataExchange* pDX) {
  // The exchange works on a copy, so a typed folder does not reach m_rootFolder here; OnOK fetches
  // it from the control.
  CString folder = m_rootFolder.c_str();
  DDX_FileNameEdit(pDX, IDC_FOLDER, m_folderEdit, folder, FNE_OPENFILE);
}

// With a last used column of 4 the outputs become 5, 6 and 7. Call it before the dialog opens,
// because OnInitDialog appends these labels to the output lists.
void CGeocodeAddressDlg::ProposeOutputColumns(int lastColumn) {
  for (int i = 0; i < 3; ++i) {
    char letters[4];
    m_newColumnLabels[i] = std::string("Column ") + ColumnNumberToLetters(lastColumn + 1 + i, letters) +
                           ": Currently No Data";
  }
  m_longitudeColumn = lastColumn + 1;
  m_latitudeColumn = lastColumn + 2;
  m_resultColumn = lastColumn + 3;
}

BOOL CGeocodeAddressDlg::OnInitDialog() {
  CLXDialog::OnInitDialog();
  SetDlgItemText(IDC_FOLDER, m_rootFolder.c_str());
  CComboBox* source = Combo(this, IDC_SOURCE);
  for (const char* s : kSources) source->AddString(s);
  // An unknown source falls back to the first, as the value is used as an index from here on.
  if (m_sourceType < 0 || m_sourceType > 2) m_sourceType = 0;
  source->SetCurSel(m_sourceType);
  m_shownSource = m_sourceType;
  const int inputs[] = {IDC_ADDRESS, IDC_ADDRESS2, IDC_CITY, IDC_STATE, IDC_ZIP};
  const int inputColumns[] = {m_addressColumn, m_address2Column, m_cityColumn, m_stateColumn, m_zipColumn};
  for (int i = 0; i < 5; ++i) {
    CComboBox* c = Combo(this, inputs[i]);
    for (const std::string& label : m_columnLabels) c->AddString(label.c_str());
    // A list index is the column less the first used column: with a first column of 2, column 3 is
    // entry 1.
    c->SetCurSel(inputColumns[i] - m_firstColumn);
  }
  const int outputs[] = {IDC_LONGITUDE, IDC_LATITUDE, IDC_RESULT};
  const int outputColumns[] = {m_longitudeColumn, m_latitudeColumn, m_resultColumn};
  for (int i = 0; i < 3; ++i) {
    CComboBox* c = Combo(this, outputs[i]);
    for (const std::string& label : m_columnLabels) c->AddString(label.c_str());
    // The new columns follow the used ones without a gap, so the index rule still holds. Used
    // columns 0 to 4 fill entries 0 to 4, and proposed column 5 is entry 5.
    for (const std::string& label : m_newColumnLabels) c->AddString(label.c_str());
    c->SetCurSel(outputColumns[i] - m_firstColumn);
  }
  Button(this, IDC_SEPARATE)->SetCheck(m_separateColumns);
  Button(this, IDC_ADDRESS2_ON)->SetCheck(m_address2);
  Button(this, IDC_LABEL_ROW)->SetCheck(m_labelFirstRow);
  Button(this, IDC_CENTROID)->SetCheck(m_zipCentroid);
  Button(this, IDC_INTERACTIVE)->SetCheck(m_interactive);
  Button(this, IDC_CLOSEST)->SetCheck(m_closestMatch);
  Button(this, IDC_RESULT_ON)->SetCheck(m_resultString);
  // Must come after the SetCheck calls, because it reads the check boxes and not the members.
  EnableControls();
  SetDlgItemText(IDC_PROMPT, GeocodeFolderPrompt(m_sourceType));
  return TRUE;
}

void CGeocodeAddressDlg::EnableControls() {
  bool separate = Checked(this, IDC_SEPARATE);
  for (int id : {IDC_CITY, IDC_STATE, IDC_ZIP, IDC_ADDRESS2_ON}) GetDlgItem(id)->EnableWindow(separate);
  // The second address needs both boxes: it is a part of the separate-column layout.
  GetDlgItem(IDC_ADDRESS2)->EnableWindow(separate && Checked(this, IDC_ADDRESS2_ON));
  GetDlgItem(IDC_RESULT)->EnableWindow(Checked(this, IDC_RESULT_ON));
}

void CGeocodeAddressDlg::ShowSource() {
  int sel = Combo(this, IDC_SOURCE)->GetCurSel();
  // Choosing the shown source again changes nothing, so a folder typed by hand is not overwritten.
  if (sel < 0 || sel > 2 || sel == m_shownSource) return;
  m_sourceType = sel;
  m_shownSource = sel;
  SetDlgItemText(IDC_PROMPT, GeocodeFolderPrompt(sel));
  const std::string& stored = m_storedFolders[sel];
  // A source without a stored folder gets the folder the dialog was opened with.
  SetDlgItemText(IDC_FOLDER, (stored.empty() ? m_rootFolder : stored).c_str());
}

BOOL CGeocodeAddressDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case IDC_SEPARATE:
      m_separateColumns = Checked(this, IDC_SEPARATE);
      EnableControls();
      return TRUE;
    case IDC_ADDRESS2_ON:
      m_address2 = Checked(this, IDC_ADDRESS2_ON);
      EnableControls();
      return TRUE;
    case IDC_RESULT_ON:
      m_resultString = Checked(this, IDC_RESULT_ON);
      EnableControls();
      return TRUE;
    case IDC_SOURCE:
      if (code == CBN_SELCHANGE) ShowSource();
      return TRUE;
    case IDC_ABBREVIATIONS:
      if (code == BN_CLICKED) {
        CAddressAbbreviationDlg lists(this);
        lists.DoModal();
      }
      return TRUE;
    case IDC_FOLDER:
      if (code == FNEN_OPENFILE) {
        CString text;
        GetDlgItemText(IDC_FOLDER, text);
        CFolderBrowser browser(text, 0, this);
        // The edit keeps its text unless the browser returns 1.
        if (browser.Browse() == 1) SetDlgItemText(IDC_FOLDER, browser.GetFolder());
        return TRUE;
      }
      // Other notifications of the folder edit go on to the base class.
      break;
    default:
      break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// Each early return skips the base class call and so leaves the dialog open. Members set before
// that return keep their new values.
void CGeocodeAddressDlg::OnOK() {
  CString folder;
  GetDlgItemText(IDC_FOLDER, folder);
  m_rootFolder = folder.GetString();
  m_addressColumn = m_firstColumn + Combo(this, IDC_ADDRESS)->GetCurSel();
  m_separateColumns = Checked(this, IDC_SEPARATE);
  m_address2 = Checked(this, IDC_ADDRESS2_ON);
  m_resultString = Checked(this, IDC_RESULT_ON);
  if (m_separateColumns) {
    m_cityColumn = m_firstColumn + Combo(this, IDC_CITY)->GetCurSel();
    m_stateColumn = m_firstColumn + Combo(this, IDC_STATE)->GetCurSel();
    m_zipColumn = m_firstColumn + Combo(this, IDC_ZIP)->GetCurSel();
    if (m_address2) m_address2Column = m_firstColumn + Combo(this, IDC_ADDRESS2)->GetCurSel();
  }
  if (m_columnLabels.empty()) return;  // no used range
  int lon = Combo(this, IDC_LONGITUDE)->GetCurSel(), lat = Combo(this, IDC_LATITUDE)->GetCurSel();
  int res = Combo(this, IDC_RESULT)->GetCurSel();
  // GetCurSel gives -1 when nothing is selected, which would turn into the column before the first
  // used one. The result list matters just when result text is wanted.
  if (lon < 0 || lat < 0 || (m_resultString && res < 0)) return;
  m_longitudeColumn = m_firstColumn + lon;
  m_latitudeColumn = m_firstColumn + lat;
  if (m_resultString) m_resultColumn = m_firstColumn + res;
  // Roles that are switched off take no part in the clash test: a city column equal to the address
  // column is accepted while separate columns are off.
  struct Role {
    int column, control;
    bool on;
  } roles[] = {
      {m_addressColumn, IDC_ADDRESS, true},
      {m_address2Column, IDC_ADDRESS2, m_separateColumns && m_address2},
      {m_cityColumn, IDC_CITY, m_separateColumns},
      {m_stateColumn, IDC_STATE, m_separateColumns},
      {m_zipColumn, IDC_ZIP, m_separateColumns},
      {m_longitudeColumn, IDC_LONGITUDE, true},
      {m_latitudeColumn, IDC_LATITUDE, true},
      {m_resultColumn, IDC_RESULT, m_resultString},
  };
  // Two active roles may not share a column. The focus goes to the one that stands first in the
  // table: if ZIP and longitude are both column 3, the ZIP list gets it.
  for (const Role& a : roles) {
    if (!a.on) continue;
    for (const Role& b : roles)
      if (&a != &b && b.on && a.column == b.column) {
        SET_ERRLOC();
        ReportError(5247);
        GetDlgItem(a.control)->SetFocus();
        return;
      }
  }
  m_closestMatch = Checked(this, IDC_CLOSEST);
  m_labelFirstRow = Checked(this, IDC_LABEL_ROW);
  m_zipCentroid = Checked(this, IDC_CENTROID);
  m_interactive = Checked(this, IDC_INTERACTIVE);
  CLXDialog::OnOK();
}
