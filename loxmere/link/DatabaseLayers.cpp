/*
 * Loads database tables into worksheets and ties a plot layer to the source its rows came from. A
 * load runs in a fixed order: open the source, settle on a table name, quote it, run SELECT *, and
 * let a row callback write each record into the sheet. The session, the function table and the row
 * counter are shared by the whole file, so SetDatabaseLibrary has to come first and two loads must
 * not overlap. A layer holds its connection pair in m_dbConnection and its table in m_sheetName,
 * and reloading, browsing and undo all start from those. The dialogs and the installed hooks are
 * built on the same functions.
 */
#include "link/DatabaseLayers.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "analysis/DataReport.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/DataAccessBranches.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "mapview/StatusBar.h"
#include "shell/DialogHelpers.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"

namespace {

void* g_session = nullptr;
DataAccessFns* g_fns = nullptr;
// Shared state because the context passed to the row callback carries nothing but the sheet
// handle. ReadTable sets it before each read, and it keeps its last value afterwards.
int g_databaseRow = 0;

void StatusBarSink(const char* text)
{
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->SetPaneTextNow(0, text);
}
// Stays non-null: SetDatabaseStatusSink replaces a null sink with the status bar one.
DatabaseStatusSink g_status = &StatusBarSink;

// Lets std::string be built from a path or name that may be null.
const char* NameOrEmpty(const char* s) { return s ? s : ""; }

// The file name without folder and last extension: "/data/roads.v2.db" gives "roads.v2". A name
// such as ".db" gives an empty string, which the caller has to check for.
std::string FileStem(const char* path)
{
  std::string p = NameOrEmpty(path);
  size_t slash = p.find_last_of('/');
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Compares the extension, dot included, in any letter case. The dot must come after the last
// slash, so "/a.mdb/roads" has no extension: its dot is at 2 and its last slash at 6.
bool HasExtension(const char* path, const char* ext)
{
  std::string p = NameOrEmpty(path);
  size_t slash = p.find_last_of('/'), dot = p.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
         strcasecmp(p.c_str() + dot, ext) == 0;
}

// Having nothing to close counts as success, so callers can use this on a pair that was never
// opened. False means that the library refused, and the callers that go on to open another source
// stop there.
bool Close(int32_t* connection, int32_t* database)
{
  if (!g_fns || (!*connection && !*database))
    return true;
  return g_fns->closeDataSource(g_session, connection, database) == 1;
}

// The library's reason for its last failure, reported once.
void ReportLibraryFailure()
{
  // The message function is optional here, and a result of zero or less shows nothing at all.
  char text[512] = "";
  if (g_fns && g_fns->lastError && g_fns->lastError(g_session, text, sizeof text) > 0) {
    SET_ERRLOC();
    ReportError(0, "%s", text);
  }
}

// Steps 1 to 5 of opening: the source, then the table.
bool OpenAndChooseTable(CWnd* owner, int32_t* connection, int32_t* database, const char* path, std::string& table)
{
  // When the open call fails the reason is reported and no close is attempted; from here on each
  // failing exit must close the pair.
  if (g_fns->openDataSource(owner ? owner->GetSafeHwnd() : nullptr, g_session, connection, database, path) != 1) {
    ReportLibraryFailure();
    return false;
  }
  // The caller's name wins if the source has such a table. Otherwise it is not an error: the
  // search goes on with the file name and then the dialog.
  if (!table.empty() && g_fns->tableExists(g_session, *connection, *database, table.c_str()))
    return true;
  // For sources other than .mdb the file may be named like its table, so "/data/roads.dbf" tries
  // "roads" before the user is asked.
  std::string stem = FileStem(path);
  if (!HasExtension(path, ".mdb") && !stem.empty() && g_fns->tableExists(g_session, *connection, *database, stem.c_str())) {
    table = stem;
    return true;
  }
  EnsureProgramDialogs();
  CPickTableDlg pick(*connection, *database, owner);
  if (pick.DoModal() != IDOK || pick.m_table.empty()) {
    // Cancelling closes the source opened above, so callers can simply return on false without a
    // close of their own.
    Close(connection, database);
    return false;
  }
  table = pick.m_table;
  return true;
}

// Runs once per record and writes its fields to columns 0 to count - 1 of the current row. A field
// that is neither text nor number still writes an empty cell, so a value already in that place
// does not survive. The counter moves on only after the whole row is written.
int DatabaseRowCallback(const DataAccessField* fields, void* context, int count)
{
  HWND sheet = static_cast<HWND>(context);
  const WksEngineTable& e = g_wks.engine;
  for (int i = 0; i < count; ++i) {
    const DataAccessField& f = fields[i];
    if (f.type == kDataFieldText)
      e.wksSetCell(sheet, g_databaseRow, i, f.text, WKS_TEXT);
    else if (f.type == kDataFieldNumber)
      e.wksSetCell(sheet, g_databaseRow, i, &f.number, WKS_NUMBER);
    else
      e.wksSetCell(sheet, g_databaseRow, i, nullptr, WKS_EMPTY);
  }
  ++g_databaseRow;
  // Reports on every tenth sheet row to keep the updates few. A load starting at row 0 first
  // reports "Loading records: 10", after its tenth record.
  if (g_databaseRow % 10 == 0 && g_status) {
    char text[64];
    std::snprintf(text, sizeof text, "Loading records: %ld", static_cast<long>(g_databaseRow));
    g_status(text);
  }
  return 1;
}

// Reading a table: every column, the name quoted by the source.
bool ReadTable(int32_t connection, int32_t database, const char* table, HWND sheet, int startRow)
{
  // The quoted name has to fit this buffer; a result of zero or less ends the load before any row
  // is written.
  char quoted[600] = "";
  if (g_fns->quoteName(g_session, connection, database, table, quoted, sizeof quoted) <= 0) {
    ReportLibraryFailure();
    return false;
  }
  CWaitCursor wait;
  // Must precede the read, since the callback takes its first row from here. With startRow 5 the
  // first record goes to row 5.
  g_databaseRow = startRow;
  std::string query = std::string("SELECT * FROM ") + quoted;
  // Rows go into the sheet as they arrive, so a read that fails midway leaves the earlier ones
  // there. What happens to the sheet then is up to the caller.
  if (g_fns->readDataTable(g_session, connection, database, query.c_str(), &DatabaseRowCallback, sheet) != 1) {
    ReportLibraryFailure();
    return false;
  }
  return true;
}

// A missing library fails without a message, while having neither a connection nor a table name
// shows error 5000.
bool CheckLoad(int32_t connection, const char* table)
{
  if (!HasDatabaseLibrary())
    return false;
  if (!connection && !(table && *table)) {
    SET_ERRLOC();
    ReportError(5000);
    return false;
  }
  return true;
}

// Clears cell by cell and keeps the document itself, with whatever window or layer uses it. Both
// ends of the range are included: rows 0 to 2 and columns 0 to 3 make 12 writes. An empty range,
// with r1 below r0, is left alone.
void EmptySheet(HWND sheet)
{
  const WksEngineTable& e = g_wks.engine;
  int r0, c0, r1, c1;
  if (e.wksGetUsedRange(sheet, &r0, &c0, &r1, &c1) && r1 >= r0)
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        e.wksSetCell(sheet, r, c, nullptr, WKS_EMPTY);
}

// After a load into a new worksheet: an untitled title, the path of the
// source (an .mdb one keeps the data in the database: the title, modified).
void NameNewWorksheet(LXWksDoc* doc, const char* path)
{
  // The title is reset first because the .mdb branch below hands the resulting title to the sheet
  // as its path.
  doc->SetTitle("");
  HWND sheet = doc->GetSheetWindow();
  if (HasExtension(path, ".mdb")) {
    g_wks.engine.wksSetPath(sheet, doc->GetTitle().c_str());
    doc->SetModifiedFlag(true);
  } else {
    // the data are the database's as read: nothing to save
    g_wks.engine.wksSetPath(sheet, NameOrEmpty(path));
    doc->SetModifiedFlag(false);
  }
}

// Cuts a name that is too long to size - 1 characters and always ends it with a zero, as the
// layer's name fields are fixed arrays.
void CopyName(char* out, size_t size, const std::string& name) { std::snprintf(out, size, "%s", name.c_str()); }

}  // namespace

// Without a session the function table is dropped too, so the two are set or missing together. The
// globals must be assigned before the branches are installed, because that step asks
// HasDatabaseLibrary whether to install or remove them.
void SetDatabaseLibrary(void* session, DataAccessFns* functions)
{
  g_session = session;
  g_fns = session ? functions : nullptr;
  InstallDatabaseBranches();
}
// Of the function table, openDataSource is the one entry tested; the others are taken to be there
// once this answers true.
bool HasDatabaseLibrary() { return g_session && g_fns && g_fns->openDataSource; }
void* GetDatabaseSession() { return g_session; }
DataAccessFns* GetDatabaseFunctions() { return g_fns; }
int GetDatabaseRowCounter() { return g_databaseRow; }

// Returns the sink in use until now so that the caller can put it back later. Passing null goes
// back to the status bar.
DatabaseStatusSink SetDatabaseStatusSink(DatabaseStatusSink sink)
{
  DatabaseStatusSink old = g_status;
  g_status = sink ? sink : &StatusBarSink;
  return old;
}

// A null layer gives 0 and 0, so callers can test the connection for zero without first testing
// the layer.
void GetLayerDataSource(const PlotLayer* layer, int32_t* connection, int32_t* database)
{
  *connection = layer ? static_cast<int32_t>(layer->m_dbConnection[0]) : 0;
  *database = layer ? static_cast<int32_t>(layer->m_dbConnection[1]) : 0;
}

std::string GetLayerTableName(const PlotLayer* layer) { return layer ? layer->m_sheetName : ""; }

bool CloseDatabaseSource(int32_t* connection, int32_t* database) { return Close(connection, database); }

namespace {
// Overwrites the stored pair without closing it. A caller must first close the old connection, or
// know that it is the same one, or its handle is lost.
void KeepLayerSource(PlotLayer* layer, int32_t connection, int32_t database, const std::string& table)
{
  layer->m_dbConnection[0] = static_cast<DWORD>(connection);
  layer->m_dbConnection[1] = static_cast<DWORD>(database);
  CopyName(layer->m_sheetName, sizeof layer->m_sheetName, table);
}
}  // namespace

// A sheet that is passed in is filled directly and the layer is not touched. With a null sheet the
// layer must supply one: its main worksheet through DetachWorksheet, or a new document attached as
// its auxiliary one.
bool LoadDatabaseTableIntoSheet(PlotLayer* layer, int32_t connection, int32_t database, const char* tableName,
                                HWND sheet, bool intoMainWorksheet, int startRow)
{
  if (!CheckLoad(connection, tableName))
    return false;
  if (!sheet) {
    if (!layer)
      return false;
    LXWksDoc* doc = nullptr;
    if (intoMainWorksheet) {
      doc = layer->DetachWorksheet(false);
    } else if ((doc = CreateWorksheetDocument())) {
      // Attached before the read, so the layer holds this document even if the read then fails.
      layer->SetAuxWorksheet(doc);
    }
    if (!doc)
      return false;
    sheet = doc->GetSheetWindow();
  }
  return ReadTable(connection, database, tableName, sheet, startRow);
}

// Reads the table through the connection stored in the layer, so that pair has to be in place
// before the call. The rows go either into the layer's present worksheet, emptied first, or into
// the one DetachWorksheet hands back.
bool LoadDatabaseTableIntoLayer(PlotLayer* layer, const char* tableName, bool newWorksheet, bool keepHidden,
                                int startRow)
{
  int32_t c, d;
  GetLayerDataSource(layer, &c, &d);
  if (!layer || !CheckLoad(c, tableName))
    return false;
  LXWksDoc* doc = layer->m_pWorksheet;
  if (doc && !newWorksheet) {
    // Emptying comes first because the new table may be shorter: 60 rows read over 100 old ones
    // would leave rows 60 to 99 of the earlier data in place.
    EmptySheet(doc->GetSheetWindow());
  } else {
    // The window is looked up before DetachWorksheet, while doc is still the layer's worksheet.
    // The flag passed on is true only if that worksheet had a window and keepHidden is false.
    bool shown = doc && GetWorksheetWindows().HasWindow(doc);
    doc = layer->DetachWorksheet(shown && !keepHidden);
    if (!doc)
      return false;
  }
  return ReadTable(c, d, tableName, doc->GetSheetWindow(), startRow);
}

// The caller gets a completely read document or null, and the connection stays open in both cases.
LXWksDoc* LoadDatabaseTableAsWorksheet(int32_t connection, int32_t database, const char* tableName, int startRow)
{
  if (!CheckLoad(connection, tableName))
    return nullptr;
  LXWksDoc* doc = CreateWorksheetDocument();
  if (!doc)
    return nullptr;
  if (!ReadTable(connection, database, tableName, doc->GetSheetWindow(), startRow)) {
    // A partly filled document is destroyed here, since the caller gets null and could not reach
    // it.
    GetWorksheetWindows().Destroy(doc);
    return nullptr;
  }
  return doc;
}

// Opens, reads and either hands the connection to the layer or closes it again. A layer or a sheet
// is required, as the rows would otherwise have nowhere to go.
bool OpenDatabaseTable(PlotLayer* layer, CWnd* owner, const char* path, std::string& tableName, HWND sheet,
                       bool keepConnection, int startRow)
{
  if (!HasDatabaseLibrary() || (!layer && !sheet))
    return false;
  int32_t c = 0, d = 0;
  // Works on a copy, so tableName is unchanged when opening or choosing fails.
  std::string table = tableName;
  if (!OpenAndChooseTable(owner, &c, &d, path, table))
    return false;
  bool ok = sheet ? ReadTable(c, d, table.c_str(), sheet, startRow)
                  : LoadDatabaseTableIntoSheet(layer, c, d, table.c_str(), nullptr, true, startRow);
  // Only an empty name is filled in, which tells the caller the table that was found or picked.
  if (tableName.empty())
    tableName = table;
  if (ok && keepConnection && layer) {
    int32_t oc, od;
    GetLayerDataSource(layer, &oc, &od);
    // The layer's former source is closed only if its handle differs from the new one. With 3
    // stored and 5 opened, 3 is closed; with 3 and 3, closing would end the connection about to be
    // kept.
    if (oc != c)
      Close(&oc, &od);
    KeepLayerSource(layer, c, d, table);
    return true;
  }
  // The source is not kept, so it is closed whether or not the read worked. A failed close makes
  // the result false even when the rows are in the sheet.
  if (!Close(&c, &d))
    return false;
  return ok;
}

// The caller's pair is closed first and then reused for the new source. On success it stays open
// and belongs to the caller.
LXWksDoc* OpenDatabaseAsWorksheet(CWnd* owner, int32_t* connection, int32_t* database, const char* path,
                                  std::string& tableName, int startRow)
{
  if (!HasDatabaseLibrary() || !Close(connection, database))
    return nullptr;
  std::string table = tableName;
  if (!OpenAndChooseTable(owner, connection, database, path, table))
    return nullptr;
  LXWksDoc* doc = LoadDatabaseTableAsWorksheet(*connection, *database, table.c_str(), startRow);
  if (!doc) {
    // Ends the new connection, so that a null result does not leave a source open behind it.
    Close(connection, database);
    return nullptr;
  }
  if (tableName.empty())
    tableName = table;
  NameNewWorksheet(doc, path);
  return doc;
}

// Replaces the layer's source and always asks for a new worksheet. The old connection is closed
// before the new one is opened, so cancelling the choice of a table leaves the layer without a
// source.
bool OpenDatabaseForLayer(CWnd* owner, PlotLayer* layer, const char* path, const char* tableName, int startRow)
{
  if (!HasDatabaseLibrary() || !layer)
    return false;
  int32_t c, d;
  GetLayerDataSource(layer, &c, &d);
  if (!Close(&c, &d))
    return false;
  // The closed handles are taken out of the layer at once, while its table name stays. No early
  // return below can then leave the layer pointing at a closed connection.
  KeepLayerSource(layer, 0, 0, GetLayerTableName(layer));
  std::string table = NameOrEmpty(tableName);
  if (!OpenAndChooseTable(owner, &c, &d, path, table))
    return false;
  // the table's name after the load: the new worksheet's undo record keeps
  // the name of before
  KeepLayerSource(layer, c, d, GetLayerTableName(layer));
  // This reads the connection from the layer, not from c and d, which is why the pair had to be
  // stored before the call.
  if (!LoadDatabaseTableIntoLayer(layer, table.c_str(), true, false, startRow)) {
    Close(&c, &d);
    KeepLayerSource(layer, 0, 0, table);
    return false;
  }
  if (layer->m_pWorksheet) {
    NameNewWorksheet(layer->m_pWorksheet, path);
    CopyName(layer->m_dataPath, sizeof layer->m_dataPath, NameOrEmpty(path));
  }
  // Only now, with the load done, does the layer take the name of the new table.
  KeepLayerSource(layer, c, d, table);
  return true;
}

// --- table lists -------------------------------------------------------------------

std::vector<std::string> UsableTableNames(int32_t connection, int32_t database)
{
  std::vector<std::string> names, usable;
  if (!HasDatabaseLibrary())
    return usable;
  // The lambda captures nothing because the library takes a plain function pointer; the vector
  // travels as the context. Names are collected first and tested after the listing has returned,
  // so tableUsable is not called from within it.
  g_fns->listTables(
      g_session, connection, database,
      [](const char* name, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(name); },
      &names);
  // The prefix test minds the case: "MSysObjects" is dropped at once, while "msysdata" goes on to
  // the usability test.
  for (const std::string& n : names)
    if (strncmp(n.c_str(), "MSys", 4) != 0 && g_fns->tableUsable(g_session, connection, database, n.c_str()))
      usable.push_back(n);
  return usable;
}

namespace {
// Fills a combo or list box with the usable tables, the preset selected.
template <class Box>
bool FillTableBox(Box* box, int32_t connection, int32_t database, const char* preset)
{
  // A missing control counts as done, so the fill functions return true here too.
  if (!box)
    return true;
  box->ResetContent();
  int selected = -1;
  for (const std::string& n : UsableTableNames(connection, database)) {
    int at = box->AddString(n.c_str());
    if (preset && strcasecmp(n.c_str(), preset) == 0)
      selected = at;
  }
  // Without a match the first entry is selected. An empty box keeps no selection, and the dialogs
  // then read -1 as their current entry.
  if (selected < 0 && box->GetCount() > 0)
    selected = 0;
  if (selected >= 0)
    box->SetCurSel(selected);
  return true;
}
}  // namespace

bool FillTableComboBox(const char* preset, CComboBox* combo, int32_t connection, int32_t database)
{
  return FillTableBox(combo, connection, database, preset);
}

bool FillTableListBox(CListBox* list, int32_t connection, int32_t database, const char* preset)
{
  return FillTableBox(list, connection, database, preset);
}

// --- Pick a Table ----------------------------------------------------------------------

CPickTableDlg::CPickTableDlg(int32_t connection, int32_t database, CWnd* parent)
    : CLXDialog(590, parent), m_connection(connection), m_database(database)
{
}

// A name put into m_table before DoModal is preselected. When it is empty the first usable table
// is.
BOOL CPickTableDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  if (!HasDatabaseLibrary()) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  FillTableComboBox(m_table.c_str(), static_cast<CComboBox*>(GetDlgItem(102)), m_connection, m_database);
  return TRUE;
}

// The dialog stays open until a table is selected. The name is stored before the base class closes
// the dialog, because OpenAndChooseTable reads m_table after DoModal returns.
void CPickTableDlg::OnOK()
{
  auto* combo = static_cast<CComboBox*>(GetDlgItem(102));
  int at = combo ? combo->GetCurSel() : -1;
  CString name;
  if (at >= 0)
    combo->GetLBText(at, name);
  if (name.IsEmpty()) {
    AfxShowMessageBox("Unable to get table", "Insufficient Data", MB_OK | MB_ICONINFORMATION);
    return;
  }
  m_table = name.str();
  CLXDialog::OnOK();
}

// --- Browse Database -------------------------------------------------------------------

CBrowseDatabaseDlg::CBrowseDatabaseDlg(PlotLayer* layer, CWnd* parent) : CLXDialog(511, parent), m_layer(layer) {}

// Covers any way the dialog object goes away. After OnOK or OnCancel the call finds m_open false
// and skips the library.
CBrowseDatabaseDlg::~CBrowseDatabaseDlg() { CloseBrowse(); }

// The library is told to close with the table name and state of the open browse, so this must run
// before m_table changes. Clearing m_open makes repeated calls harmless.
void CBrowseDatabaseDlg::CloseBrowse()
{
  if (m_open && g_fns) {
    int32_t c, d;
    GetLayerDataSource(m_layer, &c, &d);
    g_fns->browseRecords(g_session, c, d, m_table.c_str(), kDataBrowseClose, 0, 0, &m_state, nullptr, nullptr,
                         nullptr);
  }
  m_open = false;
  m_state = nullptr;
  m_buffer.clear();
}

BOOL CBrowseDatabaseDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  int32_t c, d;
  GetLayerDataSource(m_layer, &c, &d);
  if (!HasDatabaseLibrary() || !c) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_table = GetLayerTableName(m_layer);
  FillTableComboBox(m_table.c_str(), static_cast<CComboBox*>(GetDlgItem(105)), c, d);
  // Makes 501 the default button, so Enter goes to the typed record number and does not close the
  // dialog.
  SetDefID(501);
  if (!LoadTable())
    EndDialog(IDCANCEL);
  return TRUE;
}

// A static function because the library takes a plain pointer; the dialog comes back as the
// context.
int CBrowseDatabaseDlg::RecordCallback(const DataAccessField* fields, void* context, int nameWidth, int count)
{
  static_cast<CBrowseDatabaseDlg*>(context)->Fill(fields, nameWidth, count);
  return 1;
}

// Shows one record as a list with one line per field. Fields of other types add an empty line,
// which keeps the line index equal to the field index; the column selection below depends on that.
void CBrowseDatabaseDlg::Fill(const DataAccessField* fields, int nameWidth, int count)
{
  m_lines.clear();
  size_t longest = 0;
  for (int i = 0; i < count; ++i) {
    const DataAccessField& f = fields[i];
    std::string line;
    if (f.type == kDataFieldText) {
      line = f.text;
      // Keeps the part before the first tab. If there is no tab, find gives npos and the whole
      // text stays.
      if (f.cut == -1)
        line = line.substr(0, line.find('\t'));
    } else if (f.type == kDataFieldNumber) {
      char n[64];
      // Two decimals are shown, so 3.14159 appears as 3.14.
      std::snprintf(n, sizeof n, "%.2f", f.number);
      line = n;
    }
    longest = std::max(longest, line.size());
    m_lines.push_back(line);
  }
  (void)nameWidth;
  if (auto* list = static_cast<CListBox*>(GetDlgItem(107))) {
    list->ResetContent();
    for (const std::string& l : m_lines)
      list->AddString(l.c_str());
    // Selects the line of the layer's first data column, provided the table has that many fields.
    if (m_layer && m_layer->m_nDataColumns > 0 && m_layer->m_dataColumns[0] < m_lines.size())
      list->SetCurSel(m_layer->m_dataColumns[0]);
    // Allows 10 units per character of the longest line, so 42 characters give an extent of 420.
    list->SetHorizontalExtent(static_cast<int>(10 * longest));
  }
}

bool CBrowseDatabaseDlg::LoadTable()
{
  // Comes first because closing still needs the old m_table and m_state.
  CloseBrowse();
  auto* combo = static_cast<CComboBox*>(GetDlgItem(105));
  int at = combo ? combo->GetCurSel() : -1;
  CString name;
  if (at >= 0)
    combo->GetLBText(at, name);
  m_table = name.str();
  int32_t c, d;
  GetLayerDataSource(m_layer, &c, &d);
  int fields = 0;
  m_count = 0;
  // The tests run from left to right, so the library is not asked about an empty name. Both the
  // record count and a positive field count are needed to go on.
  if (m_table.empty() || g_fns->tableInfo(g_session, c, d, m_table.c_str(), kDataInfoRecordCount, 0, &m_count, nullptr, 0) != 1 ||
      g_fns->tableInfo(g_session, c, d, m_table.c_str(), kDataInfoFieldCount, 0, &fields, nullptr, 0) != 1 ||
      fields <= 0) {
    if (combo)
      combo->SetCurSel(-1);
    return false;
  }
  char text[64];
  std::snprintf(text, sizeof text, "of %ld", static_cast<long>(m_count));
  SetDlgItemText(108, text);
  // One entry per field, sized before the open call is given its address. ShowRecord later passes
  // this size as the field count.
  m_buffer.assign(static_cast<size_t>(fields), DataAccessField{});
  m_record = 0;
  // A table without records is treated as one that cannot be browsed, just like a failed open.
  if (m_count <= 0 || g_fns->browseRecords(g_session, c, d, m_table.c_str(), kDataBrowseOpen, 0, fields, &m_state,
                                            m_buffer.data(), &RecordCallback, this) != 1) {
    if (combo)
      combo->SetCurSel(-1);
    CloseBrowse();
    return false;
  }
  m_open = true;
  SetDlgItemInt(104, 1, FALSE);
  // The view starts at the first record, so the two backward buttons go grey; the forward pair
  // needs at least a second record.
  for (int id : {109, 101})
    if (CWnd* b = GetDlgItem(id))
      b->EnableWindow(FALSE);
  for (int id : {110, 103})
    if (CWnd* b = GetDlgItem(id))
      b->EnableWindow(m_count > 1);
  return true;
}

// Out-of-range numbers are ignored here, so the button handlers can pass m_record - 1 or m_record
// + 1 without checking.
bool CBrowseDatabaseDlg::ShowRecord(int record)
{
  if (!m_open || record < 0 || record >= m_count)
    return false;
  int32_t c, d;
  GetLayerDataSource(m_layer, &c, &d);
  if (g_fns->browseRecords(g_session, c, d, m_table.c_str(), kDataBrowseGoTo, record,
                           static_cast<int>(m_buffer.size()), &m_state, m_buffer.data(), &RecordCallback, this) != 1)
    return false;
  // Updated only after the library has moved, so a failed move keeps the position and number shown
  // before. The field counts from 1: index 4 of 5 records shows as 5, and the forward buttons go
  // grey.
  m_record = record;
  SetDlgItemInt(104, static_cast<UINT>(record + 1), FALSE);
  for (int id : {109, 101})
    if (CWnd* b = GetDlgItem(id))
      b->EnableWindow(record > 0);
  for (int id : {110, 103})
    if (CWnd* b = GetDlgItem(id))
      b->EnableWindow(record < 32767 && record < m_count - 1);
  return true;
}

BOOL CBrowseDatabaseDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (id == 105 && HIWORD(wParam) == CBN_SELCHANGE) {
    if (!LoadTable())
      EndDialog(IDCANCEL);
    return TRUE;
  }
  // A notification code of 0 is a button click; other codes fall through to the base class.
  if (HIWORD(wParam) == 0) {
    switch (id) {
      case 101: ShowRecord(0); return TRUE;
      case 103: ShowRecord(m_count - 1); return TRUE;
      case 109: ShowRecord(m_record - 1); return TRUE;
      case 110: ShowRecord(m_record + 1); return TRUE;
      case 102: CopyListBoxToReport(static_cast<CListBox*>(GetDlgItem(107))); return TRUE;
      // The typed number counts from 1, so 7 shows index 6. Text that is no number, or one beyond
      // the count, does nothing and leaves the dialog open.
      case 501: {
        BOOL ok = FALSE;
        int n = static_cast<int>(GetDlgItemInt(104, &ok, FALSE));
        if (ok && n >= 1 && n <= m_count)
          ShowRecord(n - 1);
        return TRUE;
      }
      default: break;
    }
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CBrowseDatabaseDlg::OnOK()
{
  CloseBrowse();
  CLXDialog::OnOK();
}

void CBrowseDatabaseDlg::OnCancel()
{
  CloseBrowse();
  CLXDialog::OnCancel();
}

void BrowseDatabaseCmd()
{
  PlotLayer* layer = GetCurrentActiveLayer();
  int32_t c, d;
  GetLayerDataSource(layer, &c, &d);
  // A zero connection also covers a null layer, since GetLayerDataSource gives 0 for it.
  if (!HasDatabaseLibrary() || !c)
    return;
  EnsureProgramDialogs();
  CBrowseDatabaseDlg dlg(layer);
  dlg.DoModal();
}

bool ReloadDatabaseCmd()
{
  PlotLayer* layer = GetCurrentActiveLayer();
  int32_t c, d;
  GetLayerDataSource(layer, &c, &d);
  if (!HasDatabaseLibrary() || !c)
    return false;
  // Reads into the same worksheet from row 0, so the document that linked layers refer to stays
  // the same.
  const bool ok = LoadDatabaseTableIntoLayer(layer, GetLayerTableName(layer).c_str(), false, false, 0);
  // the maps of every layer linked to the worksheet follow the table read
  CUndoScope undo(7328);
  // Runs whatever ok says, because by then the sheet may already be emptied or partly refilled.
  NotifyLinkedLayers(layer->m_pWorksheet, nullptr);
  undo.End(true);
  return ok;
}

// --- the branch ------------------------------------------------------------------------

bool DatabaseBranches::OpenDatabaseForLayer(PlotLayer* layer, const char* path, const char* tableName)
{
  // The leading :: picks the free function; without it the name would find this method.
  return ::OpenDatabaseForLayer(AfxGetMainWnd(), layer, path, tableName, 0);
}

bool DatabaseBranches::OpenLocationTable(PlotLayer* layer, const char* path, const char* tableName)
{
  LXWksDoc* doc = layer ? CreateWorksheetDocument() : nullptr;
  if (!doc)
    return false;
  // The layer owns a place for the document before the read, and the sheet is passed explicitly
  // below, so the layer's main worksheet is not involved.
  layer->SetAuxWorksheet(doc);
  std::string table = NameOrEmpty(tableName);
  if (!OpenDatabaseTable(layer, AfxGetMainWnd(), path, table, doc->GetSheetWindow(), false, 0))
    return false;
  // Path and table name are recorded only after a successful read. The table was filled in by the
  // call above if none was given.
  NameNewWorksheet(doc, path);
  layer->m_auxDataPath = NameOrEmpty(path);
  layer->m_auxSheetName = table;
  return true;
}

bool DatabaseBranches::ReadTableIntoWorksheet(LXWksDoc* worksheet, const char* path, int startRow, bool name,
                                              int* end)
{
  std::string table;
  // Passes no layer, so the connection is closed after the read and only the rows remain.
  if (!worksheet || !OpenDatabaseTable(nullptr, AfxGetMainWnd(), path, table, worksheet->GetSheetWindow(), false,
                                       startRow))
    return false;
  // The row after the last one written: 25 records from row 10 give 35, where a following file
  // could go on.
  if (end)
    *end = GetDatabaseRowCounter();
  if (name)
    NameNewWorksheet(worksheet, path);
  return true;
}

bool DatabaseBranches::ReloadLayerTable(PlotLayer* layer)
{
  return LoadDatabaseTableIntoLayer(layer, GetLayerTableName(layer).c_str(), false, false, 0);
}

namespace {
// Undo and Redo of a data link: the layer's connection goes with the
// worksheet it filled (the link given back opens its own).
void CloseLayerSourceForUndo(PlotLayer* layer)
{
  int32_t c, d;
  GetLayerDataSource(layer, &c, &d);
  // The handles are zeroed only when the close succeeds; otherwise the layer still holds them.
  if (c && Close(&c, &d))
    layer->m_dbConnection[0] = layer->m_dbConnection[1] = 0;
}

// A database file read into a worksheet document outside any layer (the
// data files' reprojection, automation).
int ReadDatabaseFileIntoWorksheet(CWksDoc* doc, const char* path, std::string* tablePath)
{
  // Three results: -1 when the name is not that of a database file, 0 when opening or reading
  // failed, 1 when the rows are in the sheet.
  if (!IsDatabaseFileName(path))
    return -1;
  std::string table;
  if (!OpenDatabaseTable(nullptr, AfxGetMainWnd(), path, table, doc->GetSheetWindow(), false, 0))
    return 0;
  // Builds a path in the file's folder, named after the table: "/data/base.mdb" with table "roads"
  // gives "/data/roads.dat".
  const std::string p = NameOrEmpty(path);
  const size_t slash = p.rfind('/');
  *tablePath = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + table + ".dat";
  return 1;
}

void InstallDatabaseFileReader()
{
  SetDatabaseFileReader(HasDatabaseLibrary() ? &ReadDatabaseFileIntoWorksheet : nullptr);
}
}  // namespace

// Can run again whenever the library changes: each hook is set when there is a library and reset
// to null when there is none. The branch object is static, so the pointer handed out stays valid.
void InstallDatabaseBranches()
{
  InstallDatabaseFileReader();
  static DatabaseBranches branches;
  SetDataAccessBranches(HasDatabaseLibrary() ? &branches : nullptr);
  GetPlotLayerServices().closeDataSource = HasDatabaseLibrary() ? &CloseLayerSourceForUndo : nullptr;
}
