/*
 * Fills a worksheet from a database table or statement, either directly from given SQL or through
 * a dialog where the user picks a table and its fields. An entry point opens a data source; the
 * dialog turns the check list into a statement, shows sample records for it and hands it back; the
 * import then runs that statement again and writes names and records cell by cell. Sample and
 * import share one recordset, so each new statement closes the result of the one before. Sample
 * list and sheet also share the conversion of a field value. A failing database call is caught in
 * the data source, shown as a message and returned as false.
 */
#include "worksheet/WksDatabase.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "afx/Dialog.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "dataaccess/ConnectionDialog.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksServices.h"
#include "zadeva/General.h"

using dataaccess::ComError;

namespace {

const char kSourceFile[] = "wlADO";

// The control numbers here are the ones the message map and the GetDlgItem calls use, so they
// change together. List 100 is sorted, so its indexes don't match the order of GetTableNames;
// TakeTable therefore reads the chosen name from the list's text.
const char kTemplate[] = R"(DIALOG 19178 "Database Tables and Fields"
  LTEXT -1 "Choose a &table to load:"
  LISTBOX 100 "" SORT NOTIFY
  LTEXT -1 "Choose &fields to load"
  TREE 101 "" CHECKBOXES
  LTEXT 107 ""
  PUSHBUTTON 102 "Select &All"
  PUSHBUTTON 103 "Select &None" ROW
  PUSHBUTTON 104 "Move &Up" ROW
  PUSHBUTTON 105 "Move &Down" ROW
  PUSHBUTTON 106 "&Reset" ROW
  LTEXT -1 "Database sample:"
  LISTCTRL 108 "" REPORT
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END
)";

// Looks the template up first, so opening the dialog again doesn't register it a second time.
void EnsureTemplate()
{
  if (!AfxFindDialogTemplate(CDatabaseFieldsDlg::IDD))
    AfxRegisterDialogTemplates(kTemplate);
}

bool DefaultPrompt(CWnd* owner, std::string* cs) { return dataaccess::PromptForConnection(owner, cs); }
// Kept non-null: SetDatabaseConnectionPrompt puts the default back when given null, so the
// data-link import calls it without a check.
DatabaseConnectionPrompt g_prompt = &DefaultPrompt;

// The report of a failing database call: message 19011 with its details.
void Report(const ComError& e, const std::string& connectionString)
{
  WKS_PLACE(kSourceFile);
  ReportWksError(WKS_REPORT_ERROR, 19011, DatabaseErrorText(e, connectionString).c_str());
}

}  // namespace

std::string DatabaseErrorText(const ComError& e, const std::string& connectionString)
{
  char code[32];
  // The step through uint32_t keeps a negative code at eight digits where long has 64 bits:
  // 0x80004005 prints as 80004005, not with leading f digits.
  std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(static_cast<uint32_t>(e.Error())));
  std::string t = "database\n\n";
  t += std::string("Error code = ") + code + "\n";
  t += "Code meaning = " + e.ErrorMessage() + "\n";
  // This text is shown to the user, so the passwords are taken out of the connection string here.
  t += "Connection String = " + dataaccess::ConnectionStringWithoutPasswords(connectionString) + "\n\n";
  t += "Source = " + e.Source() + "\n\n";
  t += "Description = " + e.Description() + "\n";
  return t;
}

std::string DatabaseOverwriteLabel(int row, int col)
{
  // Empty only when both are at or before the first: row 0 with column 2 still gives "Row 1,
  // Column C". Negative values count as 0, as ImportRecords treats them.
  if (row <= 0 && col <= 0)
    return "";
  char letters[8];
  ColumnLetters(col < 0 ? 0 : col, letters);
  char buf[96];
  std::snprintf(buf, sizeof buf, "Overwrite worksheet at (Row %d, Column %s)", (row < 0 ? 0 : row) + 1, letters);
  return buf;
}

// True means *text holds the finished value. False comes in sheet mode for numbers and dates and
// leaves *text alone; WriteFieldValue then stores a number instead.
bool DatabaseValueText(const VARIANT& v, bool toList, std::string* text)
{
  VARTYPE base = v.vt & VT_TYPEMASK;
  // Tested before the switch because the mask drops the array flag: an array of VT_I4 would
  // otherwise be read as a single number.
  if (v.vt & VT_ARRAY) {
    *text = std::string("Array of ") + VariantTypeName(base);
    return true;
  }
  switch (base) {
    case VT_EMPTY:
    case VT_NULL:
      text->clear();
      return true;
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_BOOL: case VT_I1: case VT_UI1:
    case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT: case VT_DECIMAL: {
      if (!toList)
        return false;
      double d = 0;
      FieldValueToDouble(v, &d);
      char buf[64];
      // Six decimals in the sample list: 2.5 shows as "2.500000".
      std::snprintf(buf, sizeof buf, "%lf", d);
      *text = buf;
      return true;
    }
    case VT_DATE:
      if (!toList)
        return false;
      *text = VariantToString(v);
      return true;
    case VT_BSTR:
      *text = v.bstrVal;
      return true;
    // Types without a readable value show the name of their type, in the list and in the sheet
    // alike.
    case VT_DISPATCH: case VT_ERROR: case VT_VARIANT: case VT_UNKNOWN: case VT_VOID: case VT_HRESULT: case VT_PTR:
    case VT_SAFEARRAY: case VT_CARRAY: case VT_USERDEFINED: case VT_LPSTR: case VT_LPWSTR: case VT_FILETIME:
    case VT_BLOB: case VT_STREAM: case VT_STORAGE: case VT_STREAMED_OBJECT: case VT_STORED_OBJECT:
    case VT_BLOB_OBJECT: case VT_CF: case VT_CLSID:
      *text = VariantTypeName(base);
      return true;
    default:
      *text = VariantToString(v);
      return true;
  }
}

// ---- the data source ----------------------------------------------------------

CAdoDataSource::CAdoDataSource() = default;
CAdoDataSource::~CAdoDataSource()
{
  // An exception must not leave a destructor. Close already reports and absorbs ComError, so this
  // catches whatever else may be thrown.
  try {
    Close();
  } catch (...) {
  }
}

void CAdoDataSource::ReportError(const ComError& e)
{
  // The code stays in m_result after the message; a later successful Open or GetTableNames sets it
  // back to 0.
  m_result = e.Error();
  Report(e, m_connection ? m_connection->ConnectionString() : std::string());
}

// Can be called again on an open source: the two objects are created once and reused, and Close
// ends the earlier session first. Null arguments count as empty strings.
bool CAdoDataSource::Open(const char* cs, const char* user, const char* password, long options)
{
  try {
    if (!m_connection)
      m_connection = std::make_unique<dataaccess::Connection>();
    if (!m_recordset)
      m_recordset = std::make_unique<dataaccess::Recordset>();
    // The result of Close is not looked at: it has reported its own failure, and the new
    // connection is tried regardless.
    Close();
    m_connection->Open(cs ? cs : "", user ? user : "", password ? password : "", options);
    m_result = 0;
    return true;
  } catch (const ComError& e) {
    ReportError(e);
    return false;
  }
}

// The recordset goes before the connection it reads through. Each has its own try block, so a
// recordset that fails to close doesn't keep the connection open. The state checks make a second
// call do nothing, and the objects stay for the next Open.
bool CAdoDataSource::Close()
{
  bool ok = true;
  try {
    if (m_recordset && m_recordset->State() == dataaccess::adStateOpen)
      m_recordset->Close();
  } catch (const ComError& e) {
    ReportError(e);
    ok = false;
  }
  try {
    if (m_connection && m_connection->State() == dataaccess::adStateOpen)
      m_connection->Close();
  } catch (const ComError& e) {
    ReportError(e);
    ok = false;
  }
  return ok;
}

std::string CAdoDataSource::QuoteName(const std::string& name) const
{
  // The double quote stands in when there is no open connection or the driver's quote can't be
  // asked for; that failure gives no message.
  std::string quote = "\"";
  try {
    if (m_connection && m_connection->State() == dataaccess::adStateOpen)
      quote = m_connection->IdentifierQuote();
  } catch (const ComError&) {
  }
  return dataaccess::QuoteIdentifier(name, quote);
}

bool CAdoDataSource::GetTableNames(std::vector<std::string>& names)
{
  names.clear();
  if (!m_connection || m_connection->State() != dataaccess::adStateOpen)
    return false;
  try {
    auto schema = m_connection->OpenSchema(dataaccess::adSchemaTables);
    // The columns are found by name once, before the loop. If either is absent, the index stays -1
    // and the list comes back empty, still with true.
    long typeField = -1, nameField = -1;
    dataaccess::Fields& f = schema->GetFields();
    for (long i = 0; i < f.Count(); ++i) {
      if (f.Item(i).Name == "TABLE_TYPE")
        typeField = i;
      if (f.Item(i).Name == "TABLE_NAME")
        nameField = i;
    }
    while (!schema->IsEOF()) {
      // Only rows of type "TABLE" are taken, so views and system tables are not offered.
      if (typeField >= 0 && nameField >= 0 && VariantToString(f.Item(typeField).Value) == "TABLE")
        names.push_back(VariantToString(f.Item(nameField).Value));
      schema->MoveNext();
    }
    schema->Close();
    m_result = 0;
    return true;
  } catch (const ComError& e) {
    ReportError(e);
    return false;
  }
}

// The table name goes into the statement as it is, so the caller passes it quoted, as TakeTable
// does. A local recordset is used, which leaves the shared one and its current record untouched.
bool CAdoDataSource::GetFieldNames(const char* table, std::vector<std::string>& names)
{
  names.clear();
  if (!m_connection || m_connection->State() != dataaccess::adStateOpen)
    return false;
  try {
    dataaccess::Command command{m_connection.get(), std::string("SELECT * FROM ") + (table ? table : "")};
    dataaccess::Recordset rs;
    rs.CursorLocation = dataaccess::adUseClient;
    rs.Open(command, dataaccess::adOpenStatic, dataaccess::adLockUnspecified, dataaccess::adCmdUnknown);
    dataaccess::Fields& f = rs.GetFields();
    for (long i = 0; i < f.Count(); ++i)
      names.push_back(f.Item(i).Name);
    rs.Close();
    return true;
  } catch (const ComError& e) {
    ReportError(e);
    return false;
  }
}

// Reads the shared recordset without a null check, so it belongs after a successful OpenStatement,
// as in FillSample and ImportRecords.
bool CAdoDataSource::GetRecordsetFieldNames(std::vector<std::string>& names)
{
  names.clear();
  try {
    dataaccess::Fields& f = m_recordset->GetFields();
    for (long i = 0; i < f.Count(); ++i)
      names.push_back(f.Item(i).Name);
    return true;
  } catch (const ComError& e) {
    ReportError(e);
    return false;
  }
}

// Makes the statement's result the shared recordset. Without an open connection it returns false
// with no message; a failing statement is reported.
bool CAdoDataSource::OpenStatement(const char* sql)
{
  if (!m_connection || m_connection->State() != dataaccess::adStateOpen || !m_recordset)
    return false;
  try {
    // An open recordset can't be opened again, so the previous statement's result is closed first.
    if (m_recordset->State() == dataaccess::adStateOpen)
      m_recordset->Close();
    dataaccess::Command command{m_connection.get(), sql ? sql : ""};
    // A static cursor on the client knows its number of records, which ImportRecords needs as the
    // total of its progress display.
    m_recordset->CursorLocation = dataaccess::adUseClient;
    m_recordset->Open(command, dataaccess::adOpenStatic, dataaccess::adLockBatchOptimistic,
                      dataaccess::adCmdUnknown);
    return true;
  } catch (const ComError& e) {
    ReportError(e);
    return false;
  }
}

// Converts one field of the current record and moves nothing; the caller steps the recordset. In
// list mode the sheet and row are unused, in sheet mode the list and item.
bool CAdoDataSource::WriteFieldValue(HWND sheet, int field, int row, int col, bool toList, CListCtrl* list,
                                     int* item)
{
  try {
    const VARIANT& v = m_recordset->GetFields().Item(field).Value;
    std::string text;
    bool isText = DatabaseValueText(v, toList, &text);
    if (toList) {
      if (!list)
        return false;
      // Column 0 inserts the item even for an empty text, because the later columns need its index
      // in *item. Columns must therefore be written starting from 0; an empty text in the others
      // needs no call.
      if (col == 0)
        *item = list->InsertItem(list->GetItemCount(), text.c_str());
      else if (!text.empty())
        list->SetItemText(*item, col, text.c_str());
      return true;
    }
    const WksEngineTable& e = g_wks.engine;
    if (isText) {
      // an empty value clears the cell: the sheet shows the record as it is
      if (text.empty())
        return e.wksSetCell(sheet, row, col, nullptr, WKS_EMPTY) != 0;
      return e.wksSetCell(sheet, row, col, text.c_str(), WKS_TEXT) != 0;
    }
    double number = 0;
    if ((v.vt & VT_TYPEMASK) == VT_DATE) {
      WksFormat format;
      // The cell's present format is read, changed in its date and time parts and written back, so
      // its other settings survive.
      if (!e.wksGetCellFormat(sheet, row, col, &format))
        return false;
      format.numericType = 4;
      format.dateFormat = 12;
      double day = std::floor(v.date);
      // Decides whether the value has a time of day. 45000.75 leaves 0.75, or 64800 seconds, and
      // gets a time format; 45000.0 leaves 0 and gets none. A fraction that rounds up to 86400
      // becomes 0 through the remainder and counts as a plain date.
      long secs = std::lround((v.date - day) * 86400.0) % 86400;
      format.timeFormat = secs != 0 ? 4 : 0;
      if (!e.wksSetCellFormat(sheet, row, col, &format))
        return false;
      VKDateTime dt;
      // The date goes through its calendar parts to become the sheet's number; if either
      // conversion fails, the database's own number is stored.
      if (!VKDateFromDouble(v.date, &dt) || !VKDoubleFromDate(dt, &number))
        number = v.date;
    } else {
      FieldValueToDouble(v, &number);
    }
    return e.wksSetCell(sheet, row, col, &number, WKS_NUMBER) != 0;
  } catch (const ComError& e) {
    ReportError(e);
    return false;
  }
}

// Adds columns to the list without removing old ones, so Update empties it before each call. A
// result without records leaves just the headings and still returns true.
bool CAdoDataSource::FillSample(const char* sql, CListCtrl* list)
{
  if (!OpenStatement(sql))
    return false;
  std::vector<std::string> names;
  if (!GetRecordsetFieldNames(names))
    return false;
  int width = 10 * (list ? list->GetAverageCharWidth() : 7);
  for (size_t i = 0; i < names.size(); ++i)
    list->InsertColumn(static_cast<int>(i), names[i].c_str(), LVCFMT_LEFT, width);
  try {
    if (names.empty() || m_recordset->IsEOF())
      return true;
    // Ten records at most. The result of each value is ignored here, so one that fails doesn't end
    // the sample.
    for (int record = 1; record <= 10 && !m_recordset->IsEOF(); ++record) {
      int item = -1;
      for (size_t i = 0; i < names.size(); ++i)
        WriteFieldValue(nullptr, static_cast<int>(i), 0, static_cast<int>(i), true, list, &item);
      m_recordset->MoveNext();
    }
    return true;
  } catch (const ComError& e) {
    ReportError(e);
    return false;
  }
}

// With row 4 and column 1 the field names start in B5 and the first record in B6. The statement
// runs before any cell is written, so one that fails leaves the sheet as it was.
bool CAdoDataSource::ImportRecords(const char* sql, HWND sheet, int row, int col, bool showProgress)
{
  row = row < 0 ? 0 : row;
  col = col < 0 ? 0 : col;
  if (!OpenStatement(sql))
    return false;
  std::vector<std::string> names;
  if (!GetRecordsetFieldNames(names))
    return false;
  const WksEngineTable& e = g_wks.engine;
  for (size_t i = 0; i < names.size(); ++i)
    e.wksSetCell(sheet, row, col + static_cast<int>(i), names[i].c_str(), WKS_TEXT);
  try {
    // No records is a success: the names are in the sheet, and no progress display is started.
    if (names.empty() || m_recordset->IsEOF())
      return true;
    WksProgress progress;
    if (!InitWksProgress(progress, sheet, 19241, showProgress))
      return false;
    if (showProgress)
      StartWksProgress(progress, static_cast<int>(m_recordset->RecordCount()), 1);
    // r is the sheet row being written, count the number of records done; they differ by the
    // starting row.
    int r = row + 1, count = 0;
    while (!m_recordset->IsEOF()) {
      for (size_t i = 0; i < names.size(); ++i)
        if (!WriteFieldValue(sheet, static_cast<int>(i), r, col + static_cast<int>(i), false, nullptr, nullptr)) {
          // a value that cannot be written ends the import with a message
          WKS_PLACE(kSourceFile);
          ReportWksEngineError(sheet);
          if (showProgress)
            EndWksProgress(progress);
          return false;
        }
      ++count;
      // The progress is stepped when the sheet row index is a multiple of 10, to spare a call per
      // record. Starting at row 4, the first record is at index 5, so the first step comes at
      // index 10 with count 6. A false answer ends the loop; the records written so far stay and
      // the result is true.
      if (showProgress && r % 10 == 0 && !StepWksProgress(progress, count))
        break;
      m_recordset->MoveNext();
      ++r;
    }
    if (showProgress)
      EndWksProgress(progress);
    return true;
  } catch (const ComError& ex) {
    ReportError(ex);
    return false;
  }
}

// ---- statements ---------------------------------------------------------------------

bool BuildDatabaseStatement(const std::vector<DatabaseFieldItem>& fields, bool orderChanged, const std::string& table,
                            const CAdoDataSource& source, std::string* sql)
{
  // Points into the caller's list, which must not change during the call. The table comes already
  // quoted, while the field names are quoted here. With "id" and "name" in the list and just the
  // second checked, the result names that one column. When nothing is checked, *sql keeps its old
  // value.
  std::vector<const DatabaseFieldItem*> checked;
  for (const auto& f : fields)
    if (f.checked)
      checked.push_back(&f);
  if (checked.empty())
    return false;
  if (checked.size() == fields.size() && !orderChanged) {
    *sql = std::string("SELECT ") + " * " + " FROM " + table;
    return true;
  }
  std::string s = "SELECT ";
  for (size_t i = 0; i < checked.size(); ++i)
    s += (i ? "," : "") + source.QuoteName(checked[i]->name);
  *sql = s + " FROM " + table;
  return true;
}

// ---- the field list -------------------------------------------------------------------

HTREEITEM CFieldCheckListBox::ItemAt(int index) const
{
  // Walks the siblings from the first item, since the tree has no access by index. A negative
  // index or one past the end gives null, and the methods below rely on that for their own bounds.
  if (index < 0)
    return nullptr;
  HTREEITEM h = GetRootItem();
  for (int i = 0; h && i < index; ++i)
    h = GetNextSiblingItem(h);
  return h;
}

int CFieldCheckListBox::GetCount() const { return static_cast<int>(CTreeCtrl::GetCount()); }

int CFieldCheckListBox::AddField(const char* name, int position, bool checked)
{
  return InsertField(GetCount(), name, position, checked);
}

int CFieldCheckListBox::InsertField(int index, const char* name, int position, bool checked)
{
  int n = GetCount();
  // An index out of range appends: with three items, 9 becomes 3. The index returned is the one
  // really used.
  if (index < 0 || index > n)
    index = n;
  // A tree inserts after a given item, so index 0 has no predecessor and needs TVI_FIRST; index 2
  // goes after item 1.
  HTREEITEM after = index == 0 ? TVI_FIRST : ItemAt(index - 1);
  HTREEITEM h = InsertItem(name, TVI_ROOT, after);
  // The position in the table travels with the item, whatever place it is moved to.
  SetItemData(h, static_cast<DWORD_PTR>(position));
  SetCheck(h, checked);
  return index;
}

void CFieldCheckListBox::DeleteField(int index)
{
  if (HTREEITEM h = ItemAt(index))
    DeleteItem(h);
}
void CFieldCheckListBox::ResetContent() { DeleteAllItems(); }

int CFieldCheckListBox::GetCurSel() const
{
  // Without a selection this is null, which no item in the loop equals, so the result is -1.
  HTREEITEM sel = GetSelectedItem();
  int i = 0;
  for (HTREEITEM h = GetRootItem(); h; h = GetNextSiblingItem(h), ++i)
    if (h == sel)
      return i;
  return -1;
}
void CFieldCheckListBox::SetCurSel(int index) { SelectItem(ItemAt(index)); }
std::string CFieldCheckListBox::GetFieldName(int index) const
{
  HTREEITEM h = ItemAt(index);
  return h ? std::string(GetItemText(h)) : std::string();
}
int CFieldCheckListBox::GetPosition(int index) const
{
  HTREEITEM h = ItemAt(index);
  return h ? static_cast<int>(GetItemData(h)) : -1;
}
bool CFieldCheckListBox::IsChecked(int index) const
{
  HTREEITEM h = ItemAt(index);
  return h && GetCheck(h);
}
void CFieldCheckListBox::SetChecked(int index, bool checked)
{
  if (HTREEITEM h = ItemAt(index))
    SetCheck(h, checked);
}

// ---- the dialog ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDatabaseFieldsDlg, CWLDialog)
ON_LBN_SELCHANGE(100, OnSelChangeTables)
ON_NOTIFY(TVN_SELCHANGED, 101, OnSelChangeFields)
ON_NOTIFY(NM_DBLCLK, 101, OnDblClkFields)
ON_BN_CLICKED(102, OnSelectAll)
ON_BN_CLICKED(103, OnSelectNone)
ON_BN_CLICKED(104, OnMoveUp)
ON_BN_CLICKED(105, OnMoveDown)
ON_BN_CLICKED(106, OnReset)
END_MESSAGE_MAP()

CDatabaseFieldsDlg::CDatabaseFieldsDlg(CAdoDataSource* source, int row, int col, CWnd* parent)
    : CWLDialog(IDD, parent), m_source(source), m_row(row), m_col(col)
{
  // The template has to be registered by the time DoModal opens the dialog.
  EnsureTemplate();
}

CFieldCheckListBox* CDatabaseFieldsDlg::Fields() const
{
  // Null until OnInitDialog has taken over control 101. The cast lets const methods such as
  // FieldItems use the list, whose calls they keep to reading.
  return m_fields.GetSafeHwnd() ? const_cast<CFieldCheckListBox*>(&m_fields) : nullptr;
}

std::vector<DatabaseFieldItem> CDatabaseFieldsDlg::FieldItems() const
{
  std::vector<DatabaseFieldItem> items;
  CFieldCheckListBox* f = Fields();
  for (int i = 0; f && i < f->GetCount(); ++i)
    items.push_back({f->GetFieldName(i), f->GetPosition(i), f->IsChecked(i)});
  return items;
}

BOOL CDatabaseFieldsDlg::OnInitDialog()
{
  CWLDialog::OnInitDialog();
  // Comes before TakeTable, which fills the list through Fields() without a null check.
  m_fields.SubclassDlgItem(101, this);
  if (!m_source) {
    WKS_PLACE(kSourceFile);
    ReportWksError(WKS_REPORT_ERROR, 19000);
    EndDialog(IDCANCEL);
    return TRUE;
  }
  auto* tables = static_cast<CListBox*>(GetDlgItem(100));
  std::vector<std::string> names;
  m_source->GetTableNames(names);
  for (const auto& n : names)
    tables->AddString(n.c_str());
  // Selecting from code sends no LBN_SELCHANGE, so TakeTable is called directly to load the first
  // table's fields.
  tables->SetCurSel(0);
  TakeTable();
  SetDlgItemText(107, DatabaseOverwriteLabel(m_row, m_col).c_str());
  auto* sample = static_cast<CListCtrl*>(GetDlgItem(108));
  sample->SetExtendedStyle(sample->GetExtendedStyle() | LVS_EX_GRIDLINES);
  return TRUE;
}

void CDatabaseFieldsDlg::TakeTable()
{
  auto* tables = static_cast<CListBox*>(GetDlgItem(100));
  int sel = tables->GetCurSel();
  CString name;
  if (sel >= 0)
    tables->GetText(sel, name);
  // quoted with the driver's quote, whatever the name holds
  m_tableName = sel >= 0 ? m_source->QuoteName(std::string(name)) : std::string();
  FillFields(true);
}

// Rereads the names from the database, so the list is back in table order and all marks are set
// alike. Without a table name the list stays empty.
void CDatabaseFieldsDlg::FillFields(bool checked)
{
  CWaitCursor wait;
  CFieldCheckListBox* f = Fields();
  f->ResetContent();
  std::vector<std::string> names;
  if (!m_tableName.empty())
    m_source->GetFieldNames(m_tableName.c_str(), names);
  for (size_t i = 0; i < names.size(); ++i)
    f->AddField(names[i].c_str(), static_cast<int>(i), checked);
  f->SetCurSel(0);
  Update();
}

// Brings the buttons and the sample in line with the list. With three fields and the first
// selected, Move Up is off and Move Down on. Each call runs the statement on the database again.
void CDatabaseFieldsDlg::Update()
{
  CFieldCheckListBox* f = Fields();
  int sel = f->GetCurSel(), n = f->GetCount();
  GetDlgItem(104)->EnableWindow(sel > 0);
  GetDlgItem(105)->EnableWindow(sel >= 0 && sel < n - 1);
  auto* sample = static_cast<CListCtrl*>(GetDlgItem(108));
  sample->DeleteAllItems();
  // Deleting the first column until none is left clears the headings too, which differ from one
  // statement to the next.
  while (sample->GetColumnCount() > 0)
    sample->DeleteColumn(0);
  // Asks without a message: having no field checked is a normal state while choosing, and the
  // sample just stays empty.
  if (BuildStatement(false))
    m_source->FillSample(m_sql.c_str(), sample);
}

// Leaves the statement in m_sql, which the sample uses at once and RunDatabaseImportDialog reads
// after the dialog has closed.
bool CDatabaseFieldsDlg::BuildStatement(bool withMessage)
{
  if (!BuildDatabaseStatement(FieldItems(), m_orderChanged, m_tableName, *m_source, &m_sql)) {
    if (withMessage)
      AfxMessageBox("Please select at least one field.");
    return false;
  }
  return true;
}

void CDatabaseFieldsDlg::DoDataExchange(CDataExchange* pDX)
{
  CWLDialog::DoDataExchange(pDX);
  // Builds the statement anew on OK, because a check mark may have changed since the last Update.
  // Fail stops the exchange and keeps the dialog open when no field is checked.
  if (pDX->m_bSaveAndValidate && !BuildStatement(true))
    pDX->Fail();
}

void CDatabaseFieldsDlg::OnSelChangeTables() { TakeTable(); }
void CDatabaseFieldsDlg::OnSelChangeFields(NMHDR*, LRESULT*) { Update(); }
void CDatabaseFieldsDlg::OnDblClkFields(NMHDR*, LRESULT*)
{
  int sel = Fields()->GetCurSel();
  if (sel >= 0)
    Fields()->SetChecked(sel, !Fields()->IsChecked(sel));
  Update();
}
// Both selection buttons and Reset refill the list, which also undoes moves made by hand.
void CDatabaseFieldsDlg::OnSelectAll() { FillFields(true); }
void CDatabaseFieldsDlg::OnSelectNone() { FillFields(false); }
void CDatabaseFieldsDlg::OnReset() { FillFields(true); }
void CDatabaseFieldsDlg::OnMoveUp() { Move(-1); }
void CDatabaseFieldsDlg::OnMoveDown() { Move(1); }

// Moves the selected field by removing it and inserting it again; a move past either end does
// nothing. In A, B, C with A moved by 1, removal leaves B, C and inserting at 1 gives B, A, C, so
// the target needs no correction for the removed item.
void CDatabaseFieldsDlg::Move(int by)
{
  CFieldCheckListBox* f = Fields();
  int sel = f->GetCurSel(), to = sel + by;
  if (sel < 0 || to < 0 || to >= f->GetCount())
    return;
  // Name, position and mark are read before the item is deleted, as they are stored in it.
  std::string name = f->GetFieldName(sel);
  int position = f->GetPosition(sel);
  bool checked = f->IsChecked(sel);
  f->DeleteField(sel);
  f->InsertField(to, name.c_str(), position, checked);
  // The moved field stays selected, so pressing the button again moves it further.
  f->SetCurSel(to);
  m_orderChanged = true;
  Update();
}

// ---- the entry points ------------------------------------------------------------------------

void SetDatabaseConnectionPrompt(DatabaseConnectionPrompt prompt) { g_prompt = prompt ? prompt : &DefaultPrompt; }

// Expects an open source and closes it after the import; on a cancelled dialog that is left to the
// caller. connectionString is changed as well: on return from an import it has lost its quotes and
// password values.
bool RunDatabaseImportDialog(HWND sheet, CAdoDataSource* source, std::string& connectionString, int row, int col,
                             bool showProgress, std::string* tableName)
{
  if (!source) {
    WKS_PLACE(kSourceFile);
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  std::vector<std::string> tables;
  source->GetTableNames(tables);
  // The list can also be empty because reading the table names failed.
  if (tables.empty()) {
    WKS_PLACE(kSourceFile);
    ReportWksError(WKS_REPORT_ERROR, 19094);
    return false;
  }
  CDatabaseFieldsDlg dlg(source, row, col, CWnd::FromHandle(g_wks.mainWindow));
  if (dlg.DoModal() != IDOK)
    return false;
  bool ok;
  {
    // The block ends the wait cursor with the import, before the host is notified.
    CWaitCursor wait;
    ok = source->ImportRecords(dlg.m_sql.c_str(), sheet, row, col, showProgress);
  }
  source->Close();
  if (tableName)
    *tableName = dlg.m_tableName;
  // the host hears of the import without the password values
  std::string cs = dataaccess::ConnectionStringWithoutPasswords(connectionString);
  std::string clean;
  for (char c : cs)
    if (c != '"')
      clean += c;
  connectionString = clean;
  // The record borrows its two strings from connectionString and the dialog, so a receiver that
  // keeps them beyond the notification must copy them.
  WksDatabaseImportRecord record{connectionString.c_str(), dlg.m_sql.c_str()};
  SendWksNotification(sheet, WKSN_DATABASE_IMPORTED, &record);
  return ok;
}

bool ImportDatabaseWithDataLink(HWND sheet, int row, int col, std::string* tableName)
{
  std::string cs;
  if (!g_prompt(CWnd::FromHandle(g_wks.mainWindow), &cs))
    return false;  // cancelled: no message
  CAdoDataSource source;
  if (!source.Open(cs.c_str(), "", "", 0))
    return false;
  // The source is local, so its destructor closes the connection on the paths where the dialog run
  // has not.
  return RunDatabaseImportDialog(sheet, &source, cs, row, col, true, tableName);
}

bool ImportDatabaseWithConnectionString(HWND sheet, int row, int col, const char* connectionString,
                                        std::string* tableName)
{
  CAdoDataSource source;
  if (!source.Open(connectionString, "", "", 0))
    return false;
  // Guards against null just as Open does, since a std::string can't be built from a null pointer.
  std::string cs = connectionString ? connectionString : "";
  return RunDatabaseImportDialog(sheet, &source, cs, row, col, true, tableName);
}

// Runs the caller's statement as given, with no dialog and no notification to the host; the caller
// decides whether progress is shown.
bool ImportDatabaseQuery(HWND sheet, int row, int col, bool showProgress, const char* connectionString,
                         const char* sql)
{
  CAdoDataSource source;
  if (!source.Open(connectionString, "", "", 0))
    return false;
  bool ok;
  {
    CWaitCursor wait;
    ok = source.ImportRecords(sql, sheet, row, col, showProgress);
  }
  source.Close();
  return ok;
}
