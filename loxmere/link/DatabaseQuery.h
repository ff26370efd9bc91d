// Database query of boundaries: for a layer whose data come from a database
// table, a SELECT of the field that holds the objects' IDs with the user's
// Where clause runs through the data-access library, and the chosen action
// (Select, Show, Apply properties to) is applied to every candidate object
// whose PID (or else SID) label equals a returned value. The statement is
// one SELECT on a read-only connection: a Where text that would add a
// statement is refused.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "attributes/DialogBases.h"
#include "link/QueryDialog.h"
#include "dataaccess/VkdInterface.h"
#include "win/types.h"

class DisplayObject;
class PlotLayer;

struct DatabaseQuerySettings {
  std::string table, pidField, where;
  int action = 0;       // 0 Select, 1 Show, 2 Apply properties to (others change nothing)
  WORD kindMask = 1;    // the kinds of the candidates
  int zone = 3;         // 3: the whole map
  WORD options = 0;     // bit 0 partial, bit 1 every visible layer
  const FILLBUNDLE* fill = nullptr;
  const LINEBUNDLE* line = nullptr;
  const MARKERBUNDLE* marker = nullptr;
};

// "SELECT " field " FROM " table, and " WHERE " the text when it is not blank.
std::string BuildDatabaseQueryStatement(const DatabaseQuerySettings& s);
// Runs the query on the layer's source. False when the library refuses the
// statement or the run fails (reported; the map, its selection and the undo
// list stay as they were: the statement runs before anything changes);
// true with 5057 when the layer's worksheet holds no row. matched: the
// objects acted on.
bool ExecuteDatabaseQuery(PlotLayer* layer, const DatabaseQuerySettings& s, int* matched = nullptr);
// The object matches when its PID label's text, or else its SID label's,
// equals the value (with case); then the action is applied.
bool ApplyDatabaseQueryAction(int action, DisplayObject* object, const FILLBUNDLE* fill, const LINEBUNDLE* line,
                              const MARKERBUNDLE* marker, const DataAccessRecord* record);

// The settings of map.set ("dqFlags" ... "dqExpr") for the layer; the
// writer also stores "dqLine", "dqFill" and "dqSymbol" when they are set.
DatabaseQuerySettings ReadDatabaseQuerySettings(PlotLayer* layer);
void WriteDatabaseQuerySettings(const DatabaseQuerySettings& s);

// "Query Boundaries with Database" (dialog 703), on the query dialogs'
// base: the actions, kinds, zone, options, operators, Where text and the
// properties of the Query dialog, with the database's tables (122), the
// table's fields (103), the SQL functions (107), the PID field (124) and
// the table (123).
class CDatabaseQueryDlg : public CQueryDlgBase {
 public:
  CDatabaseQueryDlg(PlotLayer* layer, const DatabaseQuerySettings& settings, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The shared checks, then the PID field (5136) and the table (5125).
  bool Validate() override;
  // Runs the query with the dialog's values; the settings kept on success.
  bool RunQuery();
  DatabaseQuerySettings m_settings;
  int m_matched = 0;

 protected:
  bool IsInsertionTarget(int id) const override { return id == 112 || id == 123 || id == 124; }
  bool RunFromApply() override;

 private:
  void FillFields();
};

// Command 1320: the dialog over the active layer's database source; OK runs
// the query (a failed run shows the dialog again), Apply runs it and stays.
void QueryDatabaseCmd();
enum : UINT { ID_QUERY_DATABASE = 1320, ID_QUERY_DATABASE_APPLY = 12321 };
// The map windows' commands 1132 (Browse), 1320 (Query) and 1321 (Reload),
// enabled while the active layer has a database source.
void InstallDatabaseCommands();
