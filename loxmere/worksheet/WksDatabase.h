// Database import: a worksheet filled from a table or a statement of any
// database the data-access layer reaches (ODBC). The data source opens a
// connection, lists its tables and fields, fills the sample list of the
// "Database Tables and Fields" dialog and writes the records into a sheet
// at a given cell: the field names in that row, one record per row below.
// Table and field names go into statements quoted with the driver's
// identifier quote, quotes inside them doubled.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "dataaccess/Ado.h"
#include "worksheet/WksDialogs.h"
#include "win/types.h"

// Notification 10004: a sheet was filled from a database. The connection
// string has no quotes and no password values.
constexpr int WKSN_DATABASE_IMPORTED = 10004;
struct WksDatabaseImportRecord {
  const char* connectionString;
  const char* sql;
};

class CAdoDataSource {
 public:
  CAdoDataSource();
  virtual ~CAdoDataSource();
  CAdoDataSource(const CAdoDataSource&) = delete;
  CAdoDataSource& operator=(const CAdoDataSource&) = delete;

  virtual bool Open(const char* connectionString, const char* userId, const char* password, long options);
  virtual bool ImportRecords(const char* sql, HWND sheet, int row, int col, bool showProgress);
  virtual bool FillSample(const char* sql, CListCtrl* list);
  virtual bool Close();
  virtual bool GetTableNames(std::vector<std::string>& names);
  virtual bool GetRecordsetFieldNames(std::vector<std::string>& names);
  virtual bool GetFieldNames(const char* table, std::vector<std::string>& names);
  // Sheet mode (toList false): the value into the sheet's cell; a NULL,
  // empty or empty-text value clears the cell. List mode: into the sample
  // list (column 0 inserts the item into *item, others set its sub-items).
  virtual bool WriteFieldValue(HWND sheet, int field, int row, int col, bool toList, CListCtrl* list, int* item);
  virtual void ReportError(const dataaccess::ComError& error);

  // The name quoted for a statement with the open connection's quote.
  std::string QuoteName(const std::string& name) const;
  dataaccess::Connection* connection() { return m_connection.get(); }

  dataaccess::HRESULT m_result = 0;

 private:
  bool OpenStatement(const char* sql);
  std::unique_ptr<dataaccess::Connection> m_connection;
  std::unique_ptr<dataaccess::Recordset> m_recordset;
};

// The text a value gets in the sample list and the sheet ("Array of VT_UI1",
// "VT_BLOB", the string of a date); numbers are not texts (false).
bool DatabaseValueText(const VARIANT& value, bool toList, std::string* text);

// The fields of the dialog's field list.
struct DatabaseFieldItem {
  std::string name;
  int position = 0;  // the field's place in the table
  bool checked = true;
};
// The statement of the checked fields, in list order: "SELECT  *  FROM "
// and the table when every field is checked in its first order, else the
// quoted names joined by ",". False when no field is checked.
bool BuildDatabaseStatement(const std::vector<DatabaseFieldItem>& fields, bool orderChanged, const std::string& table,
                            const CAdoDataSource& source, std::string* sql);
// Label 107: "" at A1, else "Overwrite worksheet at (Row 5, Column AB)".
std::string DatabaseOverwriteLabel(int row, int col);
// The message text of a failed database call (no password values).
std::string DatabaseErrorText(const dataaccess::ComError& error, const std::string& connectionString);

// The field list: a list of names with check marks; each item's data is the
// field's first position. Double-clicking an item toggles its mark.
class CFieldCheckListBox : public CTreeCtrl {
 public:
  int GetCount() const;
  int AddField(const char* name, int position, bool checked);
  int InsertField(int index, const char* name, int position, bool checked);
  void DeleteField(int index);
  void ResetContent();
  int GetCurSel() const;
  void SetCurSel(int index);
  std::string GetFieldName(int index) const;
  int GetPosition(int index) const;
  bool IsChecked(int index) const;
  void SetChecked(int index, bool checked);
  HTREEITEM ItemAt(int index) const;
};

class CDatabaseFieldsDlg : public CWLDialog {
  DECLARE_MESSAGE_MAP()
 public:
  enum { IDD = 19178 };
  CDatabaseFieldsDlg(CAdoDataSource* source, int row, int col, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  std::string m_tableName;  // as it goes into statements
  std::string m_sql;
  bool m_orderChanged = false;

  void OnSelChangeTables();
  void OnSelChangeFields(NMHDR*, LRESULT*);
  void OnDblClkFields(NMHDR*, LRESULT*);
  void OnSelectAll();
  void OnSelectNone();
  void OnMoveUp();
  void OnMoveDown();
  void OnReset();

  std::vector<DatabaseFieldItem> FieldItems() const;
  CFieldCheckListBox* Fields() const;

 private:
  void TakeTable();
  void FillFields(bool checked);
  void Update();
  void Move(int by);
  bool BuildStatement(bool withMessage);

  CAdoDataSource* m_source;
  int m_row, m_col;
  CFieldCheckListBox m_fields;  // the field list (101), taken over when the dialog opens
};

// The three entry points; rows and columns are 0-based.
bool ImportDatabaseWithDataLink(HWND sheet, int row, int col, std::string* tableName);
bool ImportDatabaseWithConnectionString(HWND sheet, int row, int col, const char* connectionString,
                                        std::string* tableName);
bool ImportDatabaseQuery(HWND sheet, int row, int col, bool showProgress, const char* connectionString,
                         const char* sql);
bool RunDatabaseImportDialog(HWND sheet, CAdoDataSource* source, std::string& connectionString, int row, int col,
                             bool showProgress, std::string* tableName);

// The connection prompt the data-link import shows (tests replace it):
// false when cancelled, else the connection string.
using DatabaseConnectionPrompt = bool (*)(CWnd* owner, std::string* connectionString);
void SetDatabaseConnectionPrompt(DatabaseConnectionPrompt prompt);
