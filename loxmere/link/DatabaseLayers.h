// Database tables as layer data: a data source opened through the
// data-access library (dataaccess/VkdInterface.h), a table chosen (the one
// named, the one named like the file, or one picked in "Pick a Table"), its
// rows read into a worksheet, and the connection kept with the layer for
// reloading. "Browse Database" pages through the records of the active
// layer's tables. Without the library every operation answers false
// quietly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "attributes/DialogBases.h"
#include "dataaccess/VkdInterface.h"
#include "link/DataAccessBranches.h"
#include "win/types.h"

class CComboBox;
class CListBox;
class LXWksDoc;
class PlotLayer;

// The library loaded at start-up (null: none; every operation fails).
void SetDatabaseLibrary(void* session, DataAccessFns* functions);
bool HasDatabaseLibrary();
void* GetDatabaseSession();
DataAccessFns* GetDatabaseFunctions();

// The worksheet row the next row of a table goes to; after a load, the row
// after the last one written.
int GetDatabaseRowCounter();
// Where "Loading records: n" goes (the status bar by default).
using DatabaseStatusSink = void (*)(const char* text);
DatabaseStatusSink SetDatabaseStatusSink(DatabaseStatusSink sink);

bool OpenDatabaseTable(PlotLayer* layer, CWnd* owner, const char* path, std::string& tableName, HWND sheet,
                       bool keepConnection, int startRow);
LXWksDoc* OpenDatabaseAsWorksheet(CWnd* owner, int32_t* connection, int32_t* database, const char* path,
                                  std::string& tableName, int startRow);
bool OpenDatabaseForLayer(CWnd* owner, PlotLayer* layer, const char* path, const char* tableName, int startRow);
bool LoadDatabaseTableIntoLayer(PlotLayer* layer, const char* tableName, bool newWorksheet, bool keepHidden,
                                int startRow);
LXWksDoc* LoadDatabaseTableAsWorksheet(int32_t connection, int32_t database, const char* tableName, int startRow);
bool LoadDatabaseTableIntoSheet(PlotLayer* layer, int32_t connection, int32_t database, const char* tableName,
                                HWND sheet, bool intoMainWorksheet, int startRow);

// The tables of the source without the "MSys" ones and those that cannot
// be read; the preset (any case) selected, else the first.
bool FillTableComboBox(const char* preset, CComboBox* combo, int32_t connection, int32_t database);
bool FillTableListBox(CListBox* list, int32_t connection, int32_t database, const char* preset);
std::vector<std::string> UsableTableNames(int32_t connection, int32_t database);
// Closes a connection pair (both cleared); true when there was none or it
// closed.
bool CloseDatabaseSource(int32_t* connection, int32_t* database);
// The layer's connection pair and its table.
void GetLayerDataSource(const PlotLayer* layer, int32_t* connection, int32_t* database);
std::string GetLayerTableName(const PlotLayer* layer);

// "Pick a Table" (dialog 590).
class CPickTableDlg : public CLXDialog {
 public:
  CPickTableDlg(int32_t connection, int32_t database, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  std::string m_table;

 private:
  int32_t m_connection, m_database;
};

// "Browse Database" (dialog 511) over the active layer's source.
class CBrowseDatabaseDlg : public CLXDialog {
 public:
  explicit CBrowseDatabaseDlg(PlotLayer* layer, CWnd* parent = nullptr);
  ~CBrowseDatabaseDlg() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;
  // Loads the table chosen in the combo box; false when it cannot be browsed.
  bool LoadTable();
  // Shows the record (0-based) and sets the move buttons.
  bool ShowRecord(int record);
  int GetRecord() const { return m_record; }
  int GetRecordCount() const { return m_count; }
  void AddLine(const std::string& line) { m_lines.push_back(line); }
  const std::vector<std::string>& Lines() const { return m_lines; }

 private:
  void CloseBrowse();
  void Fill(const DataAccessField* fields, int nameWidth, int count);
  static int RecordCallback(const DataAccessField* fields, void* context, int nameWidth, int count);
  PlotLayer* m_layer;
  std::string m_table;
  std::vector<DataAccessField> m_buffer;
  std::vector<std::string> m_lines;
  int m_count = 0, m_record = 0;
  void* m_state = nullptr;
  bool m_open = false;
};
// Command 1132 "Browse Database Records...": the dialog for the current
// document's active layer (nothing without a database source).
void BrowseDatabaseCmd();
enum : UINT { ID_BROWSE_DATABASE = 1132, ID_RELOAD_DATABASE = 1321 };
// Command 1321: the active layer's table loaded again from its source.
bool ReloadDatabaseCmd();

// The data road's database branch, installed when the library is there.
class DatabaseBranches : public DataAccessBranches {
 public:
  bool IsPresent() const override { return HasDatabaseLibrary(); }
  bool OpenDatabaseForLayer(PlotLayer* layer, const char* path, const char* tableName) override;
  bool ReloadLayerTable(PlotLayer* layer) override;
  bool OpenLocationTable(PlotLayer* layer, const char* path, const char* tableName) override;
  bool ReadTableIntoWorksheet(LXWksDoc* worksheet, const char* path, int startRow, bool name, int* end) override;
};
// Installs (or with no library removes) the database branch.
void InstallDatabaseBranches();
