/*
 * Collects the parts of an ODBC connection string in a modal dialog and joins them into one
 * string. PromptForConnection makes sure the dialog template is registered, runs the dialog and
 * copies the result out only after OK. While the dialog is up, the combo box and m_choices are
 * filled in step, so a selected index gives both the kind and the name of a choice. OnOK checks
 * the input and leaves the string built by BuildConnectionString in m_result.
 */
#include "dataaccess/ConnectionDialog.h"

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "dataaccess/Ado.h"

namespace dataaccess {
namespace {

// The numbers must match the IDD_ and IDC_ constants of the header; 1 and 2 are IDOK and IDCANCEL.
const char kTemplate[] = R"(DIALOG 19190 "Database Connection"
  LTEXT -1 "&Connect through:"
  DROPDOWNLIST 1001 ""
  LTEXT -1 "&Database file:"
  EDIT 1002 ""
  PUSHBUTTON 1003 "&Browse..." ROW
  LTEXT -1 "&User name:"
  EDIT 1004 ""
  LTEXT -1 "&Password:"
  EDIT 1005 "" PASSWORD
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END
)";

// The name is a driver for kSqliteFile and kDriver (empty when no SQLite driver is installed), a
// data source name for kDataSource.
struct Choice {
  ConnectionKind kind;
  std::string name;
};

class CConnectionDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit CConnectionDlg(CWnd* parent) : CDialog(IDD_DB_CONNECTION, parent) {}
  std::string m_result;

  BOOL OnInitDialog() override
  {
    CDialog::OnInitDialog();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_DB_SOURCE));
    m_choices.clear();
    std::string sqlite = DefaultSqliteDriver();
    // Each push_back is paired with one AddString in the same order. This entry is added even
    // without a driver, so index 0 exists for SetCurSel below.
    m_choices.push_back({kSqliteFile, sqlite});
    combo->AddString(sqlite.empty() ? "SQLite file (no SQLite driver installed)" : "SQLite file");
    for (const std::string& d : OdbcDrivers()) {
      m_choices.push_back({kDriver, d});
      combo->AddString(("Driver: " + d).c_str());
    }
    for (const auto& [name, desc] : OdbcDataSources()) {
      m_choices.push_back({kDataSource, name});
      combo->AddString(("Data source: " + name + " (" + desc + ")").c_str());
    }
    combo->SetCurSel(0);
    // A selection set by code sends no CBN_SELCHANGE, so the enabled states are set here once.
    OnSourceChange();
    return TRUE;
  }
  void OnSourceChange()
  {
    int sel = static_cast<CComboBox*>(GetDlgItem(IDC_DB_SOURCE))->GetCurSel();
    // GetCurSel gives -1 for no selection, so sel is tested before it indexes m_choices.
    bool dsn = sel >= 0 && m_choices[sel].kind == kDataSource;
    GetDlgItem(IDC_DB_FILE)->EnableWindow(!dsn);
    GetDlgItem(IDC_DB_BROWSE)->EnableWindow(sel >= 0 && m_choices[sel].kind == kSqliteFile);
  }
  void OnBrowse()
  {
    CString current;
    GetDlgItemText(IDC_DB_FILE, current);
    CFileDialog dlg(TRUE, "db", current, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                    "SQLite databases (*.db;*.sqlite;*.sqlite3)|*.db;*.sqlite;*.sqlite3|All files (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK)
      SetDlgItemText(IDC_DB_FILE, dlg.GetPathName());
  }
  void OnOK() override
  {
    int sel = static_cast<CComboBox*>(GetDlgItem(IDC_DB_SOURCE))->GetCurSel();
    if (sel < 0)
      return;
    CString file, user, password;
    GetDlgItemText(IDC_DB_FILE, file);
    GetDlgItemText(IDC_DB_USER, user);
    GetDlgItemText(IDC_DB_PASSWORD, password);
    const Choice& c = m_choices[sel];
    // A data source brings its own database, so only the other kinds need a file.
    if (c.kind != kDataSource && std::string(file).empty()) {
      AfxMessageBox("Please give the database file.", MB_OK | MB_ICONEXCLAMATION);
      GetDlgItem(IDC_DB_FILE)->SetFocus();
      return;
    }
    m_result = BuildConnectionString(c.kind, c.name, std::string(file), std::string(user), std::string(password));
    CDialog::OnOK();
  }

 private:
  std::vector<Choice> m_choices;
};

BEGIN_MESSAGE_MAP(CConnectionDlg, CDialog)
ON_CBN_SELCHANGE(IDC_DB_SOURCE, OnSourceChange)
ON_BN_CLICKED(IDC_DB_BROWSE, OnBrowse)
END_MESSAGE_MAP()

}  // namespace

// Values pass through QuoteConnectionValue, so a ";" inside one cannot end it: kDriver, "X",
// "/tmp/a;b.db", "ann" and no password give "Driver=X;Database={/tmp/a;b.db};UID=ann;". For a data
// source the database argument is ignored.
std::string BuildConnectionString(ConnectionKind kind, const std::string& name, const std::string& database,
                                  const std::string& user, const std::string& password)
{
  std::string cs;
  if (kind == kDataSource)
    cs = "DSN=" + QuoteConnectionValue(name) + ";";
  else
    cs = "Driver=" + QuoteConnectionValue(name.empty() ? std::string("SQLite3") : name) +
         ";Database=" + QuoteConnectionValue(database) + ";";
  if (!user.empty())
    cs += "UID=" + QuoteConnectionValue(user) + ";";
  if (!password.empty())
    cs += "PWD=" + QuoteConnectionValue(password) + ";";
  return cs;
}

bool PromptForConnection(CWnd* owner, std::string* connectionString)
{
  if (!AfxFindDialogTemplate(IDD_DB_CONNECTION))
    AfxRegisterDialogTemplates(kTemplate);
  CConnectionDlg dlg(owner);
  // On cancel the caller's string keeps its old value.
  if (dlg.DoModal() != IDOK)
    return false;
  *connectionString = dlg.m_result;
  return true;
}

}  // namespace dataaccess
