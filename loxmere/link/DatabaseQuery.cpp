/*
 * Runs a SELECT on a layer's data source and selects, shows or restyles the map objects whose PID
 * or SID text equals a returned value. Settings come from the stored defaults, pass through the
 * dialog into ExecuteDatabaseQuery, and are written back after a run that returned true. The run
 * collects its values before it changes the map, then looks them up in an index of candidate
 * objects. The menu commands at the end work on the active layer and are enabled only while it has
 * a connection.
 */
#include "link/DatabaseQuery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "afx/Controls.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/DocumentUi.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/DatabaseLayers.h"
#include "link/ExpressionQuery.h"
#include "link/QueryZones.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// True for an empty string as well as for one of spaces and tabs, since the search finds nothing
// in either.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// The values of the records the statement returned (data records only).
int OnDatabaseQueryRecord(const DataAccessRecord* record, void* context, void*)
{
  // The text is copied into the vector, so the values do not depend on the record after the
  // callback returns.
  if (record && record->status == 1 && record->text)
    static_cast<std::vector<std::string>*>(context)->emplace_back(record->text);
  return 1;  // the next record is always asked for
}

const char* const kFunctions[] = {"avg()", "count()", "first()", "last()", "max()", "min()", "sum()"};

int Setting(const char* name) { return FindDefSetIndex(name); }

}  // namespace

// The parts go in exactly as typed: "ID", "Roads" and "LANES > 2" give SELECT ID FROM Roads WHERE
// LANES > 2. A blank condition leaves out WHERE, and every record is then returned.
std::string BuildDatabaseQueryStatement(const DatabaseQuerySettings& s)
{
  std::string sql = "SELECT " + s.pidField + " FROM " + s.table;
  if (!Blank(s.where))
    sql += " WHERE " + s.where;
  return sql;
}

// Acts on one object if its PID or SID text equals the record's text exactly, letter case
// included. False means no match and an unchanged object; true is what the caller counts.
bool ApplyDatabaseQueryAction(int action, DisplayObject* o, const FILLBUNDLE* fill, const LINEBUNDLE* line,
                              const MARKERBUNDLE* marker, const DataAccessRecord* record)
{
  if (!o || !record || !record->text)
    return false;
  DL_Text* pid = o->GetPIDLabel();
  DL_Text* sid = o->GetSIDLabel();
  bool match = (pid && std::strcmp(pid->m_text.c_str(), record->text) == 0) ||
               (!(pid && std::strcmp(pid->m_text.c_str(), record->text) == 0) && sid &&
                std::strcmp(sid->m_text.c_str(), record->text) == 0);
  if (!match)
    return false;
  switch (action) {
    case 0:
      o->Select(0, false, false);
      break;
    case 1: {
      CDisplayList* list = o->m_pList;
      // The labels follow the list's own switches for their kinds, so showing an object does not
      // bring up labels the map has turned off.
      if (pid)
        pid->SetVisible(list && list->IsKindShown(DOK_PID), false);
      if (sid)
        sid->SetVisible(list && list->IsKindShown(DOK_SID), false);
      o->SetVisible(true, false);
      break;
    }
    case 2:
      // A null bundle leaves that part of the object's look as it is.
      if (fill)
        o->SetFillBundle(fill, 0xffff);
      if (line)
        o->SetLineBundle(line, 0xffff, true);
      if (marker)
        o->SetMarkerBundle(marker, 0xffff, true);
      break;
    default:
      break;
  }
  return true;
}

// False means the query could not run, and the command then shows the dialog again. True means it
// ended, which includes the case of an empty worksheet with no matches.
bool ExecuteDatabaseQuery(PlotLayer* layer, const DatabaseQuerySettings& s, int* matched)
{
  // Set before the first return, so the caller finds a valid count on every path.
  if (matched)
    *matched = 0;
  int32_t c, d;
  GetLayerDataSource(layer, &c, &d);
  DataAccessFns* fns = GetDatabaseFunctions();
  void* session = GetDatabaseSession();
  if (!layer || !HasDatabaseLibrary() || !c)
    return false;
  // 1, 2: the statement, checked by the library (one SELECT)
  const std::string sql = BuildDatabaseQueryStatement(s);
  int unused = 0;
  // A bad statement is stopped here, before the worksheet or the map is looked at. If the library
  // offers no text, the statement itself is shown as the message.
  if (fns->tableInfo(session, c, d, sql.c_str(), kDataInfoCheckStatement, 0, &unused, nullptr, 0) != 1) {
    char text[512] = "";
    fns->lastError(session, text, sizeof text);
    SET_ERRLOC();
    ReportError(0, "%s", text[0] ? text : sql.c_str());
    return false;
  }
  // 3: the table loaded into the layer
  int r0, c0, r1, c1;
  HWND sheet = layer->m_pWorksheet ? layer->m_pWorksheet->GetSheetWindow() : nullptr;
  // The query needs loaded rows in the layer's worksheet. Without them error 5057 is shown and the
  // result is still true, so the dialog is not shown again.
  if (!sheet || !g_wks.engine.wksGetUsedRange(sheet, &r0, &c0, &r1, &c1) || r1 < r0) {
    SET_ERRLOC();
    ReportError(5057);
    return true;
  }
  // 8: the statement runs before the map changes, so that a failed run
  // leaves the map, its selection and the undo list as they were
  std::vector<std::string> values;
  if (fns->queryRecords(session, c, d, sql.c_str(), 1, &OnDatabaseQueryRecord, &values, nullptr) != 1) {
    char text[512] = "";
    fns->lastError(session, text, sizeof text);
    SET_ERRLOC();
    ReportError(0, "%s", text[0] ? text : sql.c_str());
    return false;
  }
  // 4: the handles are hidden and the selection goes
  DocumentUi().ShowSelectionHandles(layer->GetDocument(), false);
  bool deselected = false;
  CDisplayList* list = layer->GetDisplayList();
  // GetNextObject moves pos on, which is why the loop header has no step of its own.
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsSelected()) {
      o->Deselect(false, false);
      deselected = true;
    }
  }
  // 5, 6
  const bool undoable = s.action == 1 || s.action == 2;
  CUndoStepGuard undoGuard;
  const bool undoOpen = undoable && BeginUndo(7356);
  const bool allLayers = (s.options & QO_ALL_LAYERS) != 0;
  if (s.action == 1)
    ShowAllAreasForQuery(s.zone, layer, allLayers);
  QueryZones zones;
  // A query over the whole map needs no zones, so they are left unprepared.
  if (s.zone != QZ_MAP)
    PrepareQueryZones(allLayers, layer, zones);
  // 7: the candidates, layer by layer, found by their PID and SID texts
  std::unordered_multimap<std::string, DisplayObject*> byId;
  std::vector<PlotLayer*> layers = AffectedLayers(layer, allLayers);
  // A query on one hidden layer has no candidates and ends with a count of 0.
  if (!allLayers && !layer->IsVisible())
    layers.clear();
  // Starts with the layer's own list, since its selection was cleared above even if no layer is
  // searched below.
  std::vector<CDisplayList*> walked{list};
  for (PlotLayer* l : layers) {
    ActiveLayerScope active(l->GetOwnerList(), l);
    CDisplayList* objects = l->GetDisplayList();
    walked.push_back(objects);
    for (POSITION pos = objects ? objects->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = objects->GetNextObject(pos);
      if (!IsQueryCandidate(o, s.action, l, s.zone, s.kindMask, s.options, zones))
        continue;
      DL_Text* pid = o->GetPIDLabel();
      DL_Text* sid = o->GetSIDLabel();
      if (pid)
        byId.emplace(pid->m_text.str(), o);
      // An object is entered under both texts unless they are equal. PID "12" with SID "A" makes
      // two entries, "12" with "12" just one.
      if (sid && !(pid && pid->m_text.str() == sid->m_text.str()))
        byId.emplace(sid->m_text.str(), o);
    }
  }
  // 9, 10: each record acts on the candidates it matches; each candidate once
  std::unordered_set<DisplayObject*> done;
  int count = 0;
  for (const std::string& v : values) {
    auto range = byId.equal_range(v);
    // Wraps the stored value as a data record again, the form ApplyDatabaseQueryAction compares
    // with.
    DataAccessRecord record{1, v.c_str()};
    for (auto it = range.first; it != range.second; ++it)
      if (!done.count(it->second) && ApplyDatabaseQueryAction(s.action, it->second, s.fill, s.line, s.marker, &record)) {
        done.insert(it->second);
        ++count;
      }
  }
  if (matched)
    *matched = count;
  // 11
  if (undoable) {
    if (CPlotDoc* doc = layer->GetDocument()) {
      doc->SetModifiedFlag(true);
      doc->InvalidateViews(nullptr);
    }
    // Closed only if BeginUndo really opened a step above.
    if (undoOpen)
      EndUndo(true);
  }
  ShowQueryPassInPanes(layer, s.action, deselected || s.action == QA_SELECT, walked);
  return true;
}

// Each number is read with a default and an accepted range, such as 0 to 2 for the action. The
// line, fill and marker are not read here; the dialog's constructor loads them.
DatabaseQuerySettings ReadDatabaseQuerySettings(PlotLayer* layer)
{
  DatabaseQuerySettings s;
  uint16_t flags = 0, kinds = 1, verb = 0, region = 3;
  GetDefSetUShort(Setting("dqFlags"), 0, flags, DSCHECK_GE_LE, 0, 3);
  GetDefSetUShort(Setting("dqBndFlags"), 1, kinds, DSCHECK_GE_LE, 0, 255);
  GetDefSetUShort(Setting("dqVerb"), 0, verb, DSCHECK_GE_LE, 0, 2);
  GetDefSetUShort(Setting("dqRegion"), 3, region, DSCHECK_GE_LE, 0, 3);
  s.options = flags;
  s.kindMask = kinds;
  s.action = verb;
  s.zone = region;
  CString text;
  GetDefSetString(Setting("dqTables"), "", text);
  // With no table stored, the layer's own table is used.
  s.table = text.IsEmpty() ? GetLayerTableName(layer) : text.str();
  GetDefSetString(Setting("dqFields"), "", text);
  s.pidField = text.str();
  // With no field stored, the library is asked for the name of the layer's ID column. If that
  // fails the field stays empty, and Validate will ask for one.
  if (s.pidField.empty() && HasDatabaseLibrary()) {
    int32_t c, d;
    GetLayerDataSource(layer, &c, &d);
    char name[128] = "";
    int count = 0;
    if (GetDatabaseFunctions()->tableInfo(GetDatabaseSession(), c, d, GetLayerTableName(layer).c_str(),
                                          kDataInfoFieldName, layer ? layer->m_idColumn : 0, &count, name,
                                          sizeof name) == 1 &&
        name[0])
      s.pidField = name;
  }
  GetDefSetString(Setting("dqExpr"), "", text);
  s.where = text.str();
  return s;
}

void WriteDatabaseQuerySettings(const DatabaseQuerySettings& s)
{
  SetDefSetInt(Setting("dqFlags"), s.options);
  SetDefSetInt(Setting("dqBndFlags"), s.kindMask);
  // Kept within 0 to 2, the range accepted when the value is read back.
  SetDefSetInt(Setting("dqVerb"), std::clamp(s.action, 0, 2));
  SetDefSetInt(Setting("dqRegion"), s.zone);
  SetDefSetText(Setting("dqTables"), s.table.c_str());
  SetDefSetText(Setting("dqFields"), s.pidField.c_str());
  SetDefSetText(Setting("dqExpr"), s.where.c_str());
  // A null bundle leaves the stored look untouched.
  if (s.line)
    SetDefSetLine(Setting("dqLine"), s.line);
  if (s.fill)
    SetDefSetFill(Setting("dqFill"), s.fill);
  if (s.marker)
    SetDefSetMarker(Setting("dqSymbol"), s.marker);
}

// --- the dialog -------------------------------------------------------------------------

CDatabaseQueryDlg::CDatabaseQueryDlg(PlotLayer* layer, const DatabaseQuerySettings& settings, CWnd* parent)
    : CQueryDlgBase(703, parent), m_settings(settings)
{
  m_ownLists = true;
  m_layer = layer;
  // The dialog edits these copies; Validate writes them back to m_settings once the input is
  // accepted.
  m_action = settings.action;
  m_zone = settings.zone;
  m_kindMask = settings.kindMask;
  m_options = settings.options;
  m_where = settings.where.c_str();
  // Without a layer the current document supplies the default looks and the style tables.
  if (CPlotDoc* doc = layer ? layer->GetDocument() : GetCurrentPlotDoc()) {
    LINEBUNDLE line;
    doc->GetDefaultLine(&line);
    GetDefSetLine(Setting("dqLine"), &line, &m_line);
    FILLBUNDLE fill;
    doc->GetDefaultFill(&fill);
    GetDefSetFill(Setting("dqFill"), &fill, &m_fill);
    GetDefSetMarker(Setting("dqSymbol"), &doc->m_defMarker, &m_marker);
    m_fonts = &doc->GetFontTable();
    m_lineStyles = &doc->GetLineStyleTable();
    m_fillPatterns = &doc->GetFillPatternTable();
  }
}

BOOL CDatabaseQueryDlg::OnInitDialog()
{
  CQueryDlgBase::OnInitDialog();
  if (auto* ops = static_cast<CListBox*>(GetDlgItem(105)))
    for (const char* o : {"LIKE", "BETWEEN"})
      ops->AddString(o);
  if (auto* fns = static_cast<CListBox*>(GetDlgItem(107)))
    for (const char* f : kFunctions)
      fns->AddString(f);
  int32_t c, d;
  GetLayerDataSource(m_layer, &c, &d);
  // Must come before FillFields, which lists the fields of the table selected here.
  FillTableListBox(static_cast<CListBox*>(GetDlgItem(122)), c, d, GetLayerTableName(m_layer).c_str());
  FillFields();
  SetDlgItemText(124, m_settings.pidField.c_str());
  SetDlgItemText(123, m_settings.table.c_str());
  return TRUE;
}

void CDatabaseQueryDlg::FillFields()
{
  auto* fields = static_cast<CListBox*>(GetDlgItem(103));
  auto* tables = static_cast<CListBox*>(GetDlgItem(122));
  if (!fields || !tables || !HasDatabaseLibrary())
    return;
  // Cleared before the selection is checked, so no selected table means an empty list and not the
  // fields of the previous one.
  fields->ResetContent();
  int at = tables->GetCurSel();
  if (at < 0)
    return;
  CString table;
  tables->GetText(at, table);
  int32_t c, d;
  GetLayerDataSource(m_layer, &c, &d);
  GetDatabaseFunctions()->listFields(
      GetDatabaseSession(), c, d, table.c_str(),
      [](const char* name, void* context) { static_cast<CListBox*>(context)->AddString(name); }, fields);
}

BOOL CDatabaseQueryDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // A new selection refreshes the field list, and a double click inserts the table's name into the
  // text. Other notifications of this list stop here too.
  if (id == 122) {
    if (code == LBN_SELCHANGE)
      FillFields();
    if (code == LBN_DBLCLK) {
      auto* list = static_cast<CListBox*>(GetDlgItem(122));
      const int at = list ? list->GetCurSel() : -1;
      if (at >= 0) {
        CString t;
        list->GetText(at, t);
        InsertText(t);
      }
    }
    return TRUE;
  }
  if (id == IDOK && code == BN_CLICKED) {
    OnOK();
    return TRUE;
  }
  return CQueryDlgBase::OnCommand(wParam, lParam);
}

bool CDatabaseQueryDlg::Validate()
{
  if (!CQueryDlgBase::Validate())
    return false;
  CString pid, table;
  GetDlgItemText(124, pid);
  GetDlgItemText(123, table);
  if (Blank(pid.str()))
    return ReportControlError(GetSafeHwnd(), 124, 5136);
  if (Blank(table.str()))
    return ReportControlError(GetSafeHwnd(), 123, 5125);
  // Reached only after every check has passed, so a rejected input leaves m_settings as it was.
  m_settings.kindMask = m_kindMask;
  m_settings.action = m_action;
  m_settings.zone = m_zone;
  m_settings.options = static_cast<WORD>(m_options & (QO_PARTIAL | QO_ALL_LAYERS));
  m_settings.where = m_where.str();
  m_settings.pidField = pid.str();
  m_settings.table = table.str();
  // These point into the dialog itself, so they are valid only while this dialog object exists.
  m_settings.fill = &m_fill;
  m_settings.line = &m_line;
  m_settings.marker = &m_marker;
  return true;
}

bool CDatabaseQueryDlg::RunQuery()
{
  // Set again before each run: after a failed run QueryDatabaseCmd builds the next dialog from
  // copied settings, whose pointers still refer to the bundles of the one before.
  m_settings.fill = &m_fill;
  m_settings.line = &m_line;
  m_settings.marker = &m_marker;
  if (!ExecuteDatabaseQuery(m_layer, m_settings, &m_matched))
    return false;
  // Stored only after a successful run, so a statement that failed does not become the next
  // default.
  WriteDatabaseQuerySettings(m_settings);
  return true;
}

bool CDatabaseQueryDlg::RunFromApply()
{
  return RunQuery();
}

// Only validates and closes. The query runs afterwards, when QueryDatabaseCmd calls RunQuery on
// the closed but still living dialog.
void CDatabaseQueryDlg::OnOK()
{
  if (Validate())
    CLXDialog::OnOK();
}

void QueryDatabaseCmd()
{
  PlotLayer* layer = GetCurrentActiveLayer();
  int32_t c, d;
  GetLayerDataSource(layer, &c, &d);
  if (!HasDatabaseLibrary() || !c)
    return;
  DatabaseQuerySettings settings = ReadDatabaseQuerySettings(layer);
  EnsureProgramDialogs();
  while (true) {
    CDatabaseQueryDlg dlg(layer, settings);
    if (dlg.DoModal() != IDOK)
      break;
    // Copied before the run, so that a failed one brings the dialog back with what was entered.
    settings = dlg.m_settings;
    if (dlg.RunQuery())
      break;  // a failed run shows the dialog again with its values
  }
  // Counts the selected objects of this layer's list alone, and does so after a cancelled dialog
  // too.
  int selected = 0;
  if (CDisplayList* list = layer->GetDisplayList())
    for (POSITION pos = list->GetHeadPosition(); pos;)
      selected += list->GetNextObject(pos)->IsSelected() ? 1 : 0;
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowTimedMessage(3000, "%d selected", selected);
}

// --- the commands of the map windows ------------------------------------------------------

namespace {

bool ActiveLayerHasDatabase()
{
  int32_t c, d;
  GetLayerDataSource(GetCurrentActiveLayer(), &c, &d);
  return HasDatabaseLibrary() && c != 0;
}

// Holds no state: each handler passes on to a free function that finds the active layer itself.
class CDatabaseCommands : public CCmdTarget {
 public:
  void OnBrowse() { BrowseDatabaseCmd(); }
  void OnQuery() { QueryDatabaseCmd(); }
  void OnReload() { ReloadDatabaseCmd(); }
  void OnUpdate(CCmdUI* pCmdUI) { pCmdUI->Enable(ActiveLayerHasDatabase()); }
  // 1322 (Ctrl+Shift+D, with a database link) and 1325 (Ctrl+Shift+C) do
  // nothing.
  void OnNothing() {}
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDatabaseCommands, CCmdTarget)
ON_COMMAND(ID_BROWSE_DATABASE, OnBrowse)
ON_COMMAND(ID_QUERY_DATABASE, OnQuery)
ON_COMMAND(ID_RELOAD_DATABASE, OnReload)
ON_UPDATE_COMMAND_UI(ID_BROWSE_DATABASE, OnUpdate)
ON_UPDATE_COMMAND_UI(ID_QUERY_DATABASE, OnUpdate)
ON_COMMAND(1322, OnNothing)
ON_UPDATE_COMMAND_UI(1322, OnUpdate)
ON_COMMAND(1325, OnNothing)
END_MESSAGE_MAP()

CDatabaseCommands g_databaseCommands;

}  // namespace

void InstallDatabaseCommands()
{
  // Keeps the target from being added twice when this is called again.
  static bool added = false;
  if (!added)
    AddMapCommandTarget(&g_databaseCommands);
  added = true;
}
