// Database tables as layer data and the database query of boundaries, over
// the data-access library on a SQLite file made from the sample table of
// states (with a system table, a table named "we]ird" and a table of one
// record).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "document/PlotLayer.h"
#include "link/DataAccessBranches.h"
#include "link/DatabaseLayers.h"
#include "link/DatabaseQuery.h"
#include "link/QueryZones.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "link/tests/link_support.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "screenshot/WindowShot.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"

namespace fs = std::filesystem;

namespace {

// Runs the database functions of the link library against a real SQLite file, through the
// data-access module loaded at run time. Each test gets a fresh database, a session on the module
// and hooks that keep message boxes and status texts in the two global lists. Dialogs are modal,
// so a test queues its action before the call that opens the dialog, and the action must close it.
// The second fixture adds one area per state, so that queries can be judged by what they select,
// show or hide.
std::vector<std::string> g_boxes;
// Stands in for the message box: the text is kept for the test, with null as an empty text, and
// the caller sees OK at once.
int AnswerBox(const char* text, const char*, UINT)
{
  g_boxes.emplace_back(text ? text : "");
  return IDOK;
}
std::vector<std::string> g_status;
// Pictures of the dialogs go to LX_SHOT_DIR when it is set.
std::string ShotPath(const std::string& dir, const char* name)
{
  // Without the variable the pictures go to the directory passed in.
  const char* keep = std::getenv("LX_SHOT_DIR");
  return ((keep ? fs::path(keep) : fs::path(dir)) / name).string();
}
void KeepStatus(const char* text) { g_status.emplace_back(text); }

std::string StatesDatabase(const std::string& db)
{
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns nothing; a
  // failed script is still reported.
  EXPECT_EQ(std::system((LX_SOURCE_DIR "/platform/dataaccess/tests/fixtures/make_states_db.sh " + db + " " LX_SOURCE_DIR).c_str()), 0);
  return db;
}

// Counts through the sqlite3 program, apart from the session under test, so the answer shows what
// is really in the file. It is -1 when the program cannot be started or prints no number.
int SqliteCount(const std::string& db, const char* table)
{
  FILE* p = popen(("sqlite3 " + db + " 'SELECT COUNT(*) FROM " + table + "'").c_str(), "r");
  int n = -1;
  if (p) {
    if (std::fscanf(p, "%d", &n) != 1)
      n = -1;
    pclose(p);
  }
  return n;
}

class DatabaseLayers : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    // A copy, taken before the link library installs its own services, so that TearDown can put
    // the old ones back.
    savedServices = GetPlotLayerServices();
    InstallLinkServices();
    // The module's symbols stay local; the tests reach it through the function table that VKD_INFO
    // fills.
    module = dlopen(LX_VKDA_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto info = reinterpret_cast<VkdInfoFn>(dlsym(module, "VKD_INFO"));
    DataAccessInfo v3{3, 0};
    ASSERT_TRUE(info && info(&v3, &fns));
    DataAccessStart start;
    session = fns.open(&start);
    ASSERT_NE(session, nullptr);
    // From here on the link functions use this session and this table. Both must outlive the
    // registration, which TearDown takes back before it closes the session.
    SetDatabaseLibrary(session, &fns);
    db = StatesDatabase((fs::path(dir) / "states.db").string());
    g_boxes.clear();
    g_status.clear();
    oldHook = AfxSetMessageBoxHook(&AnswerBox);
    oldSink = SetDatabaseStatusSink(&KeepStatus);
    // Starts with an empty queue; an action left from an earlier test would otherwise answer this
    // test's first dialog.
    AfxClearModalActions();
    EnsureProgramDialogs();
  }
  void TearDown() override
  {
    // The order matters: the layer's data source is closed while its session is open, the library
    // is unregistered before the session closes, and the module is unloaded last because the
    // function table points into it.
    int32_t c, d;
    GetLayerDataSource(layer, &c, &d);
    if (c)
      fns.closeDataSource(session, &c, &d);
    // The connection is closed, so its numbers are cleared before the layer's worksheets are
    // released.
    layer->m_dbConnection[0] = layer->m_dbConnection[1] = 0;
    layer->ReleaseWorksheets(false);
    SetDatabaseLibrary(nullptr, nullptr);
    fns.close(session);
    dlclose(module);
    AfxSetMessageBoxHook(oldHook);
    SetDatabaseStatusSink(oldSink);
    // An action still in the queue means that a dialog the test expected never opened.
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
    // A test that stopped early may leave transactions open; they are ended one by one before the
    // document's undo steps are cleared.
    while (!IsUndoTransactionClosed())
      EndUndo(false);
    ClearDocumentUndo(doc.get());
    GetPlotLayerServices() = savedServices;
    LinkFixture::TearDown();
  }
  // The layer's source: the states table loaded into its worksheet.
  void LinkStates()
  {
    ASSERT_TRUE(OpenDatabaseForLayer(nullptr, layer, db.c_str(), "us_states", 0));
  }
  void* module = nullptr;
  DataAccessFns fns{};
  void* session = nullptr;
  std::string db;
  AfxMessageBoxHook oldHook = nullptr;
  DatabaseStatusSink oldSink = nullptr;
  PlotLayerServices savedServices;
};

TEST_F(DatabaseLayers, PickATableHidesSystemTablesAndReadsANameWithABracket)
{
  std::vector<std::string> listed;
  // Queued before the call below, which does not return until the dialog is closed. The table
  // names are collected here and compared after the call.
  AfxQueueModalAction([&](CWnd* w) {
    auto* combo = static_cast<CComboBox*>(w->GetDlgItem(102));
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString t;
      combo->GetLBText(i, t);
      listed.push_back(t.str());
    }
    // Searching from -1 starts at the first item, so the choice does not depend on the order of
    // the list.
    combo->SetCurSel(combo->FindStringExact(-1, "we]ird"));
    static_cast<CDialog*>(w)->OnOK();
  });
  LXWksDoc* doc = CreateLinkedWorksheet(false);
  ASSERT_NE(doc, nullptr);
  std::string table;
  // The table name is empty, so the dialog asks for it and the choice comes back in the same
  // string.
  ASSERT_TRUE(OpenDatabaseTable(layer, nullptr, db.c_str(), table, doc->GetSheetWindow(), false, 0));
  // Sorted, so that the order in which the database lists its tables does not matter.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"one", "us_states", "we]ird"}));
  EXPECT_EQ(table, "we]ird");
  EXPECT_EQ(linktest::CellText(doc, 0, 0), "x");
  EXPECT_EQ(linktest::CellText(doc, 1, 0), "");  // NULL clears its cell
  EXPECT_EQ(linktest::CellText(doc, 1, 1), "2");
  int32_t c, d;
  GetLayerDataSource(layer, &c, &d);
  EXPECT_EQ(c, 0);  // not kept
  // an empty choice is refused with a message and the dialog stays
  AfxQueueModalAction([&](CWnd* w) {
    // Nothing is selected, so OnOK gives the message and leaves the dialog open; OnCancel is
    // needed to end it.
    static_cast<CComboBox*>(w->GetDlgItem(102))->SetCurSel(-1);
    static_cast<CDialog*>(w)->OnOK();
    static_cast<CDialog*>(w)->OnCancel();
  });
  // The string still holds "we]ird" from the first call; emptied, it makes the dialog ask again.
  table.clear();
  EXPECT_FALSE(OpenDatabaseTable(layer, nullptr, db.c_str(), table, doc->GetSheetWindow(), false, 0));
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Unable to get table"});
  ReleaseWorksheet(doc);
}

TEST_F(DatabaseLayers, AFileNamedLikeItsTableLoadsWithoutAskingAndCountsTheRows)
{
  // The copy's name without its extension is the table's name, which is what lets the load go
  // ahead without a dialog.
  std::string named = (fs::path(dir) / "us_states.db").string();
  fs::copy_file(db, named);
  std::string table;
  ASSERT_TRUE(OpenDatabaseTable(layer, nullptr, named.c_str(), table, nullptr, true, 1));  // no dialog queued
  EXPECT_EQ(table, "us_states");
  // The counter ends on the row after the last one written: the start row 1 plus 49 records is 50.
  // That is also why a fifth status text appears with only 49 records.
  EXPECT_EQ(GetDatabaseRowCounter(), 50);  // 49 rows from row 1
  EXPECT_EQ(g_status, (std::vector<std::string>{"Loading records: 10", "Loading records: 20", "Loading records: 30",
                                                "Loading records: 40", "Loading records: 50"}));
  ASSERT_NE(layer->m_pWorksheet, nullptr);
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 1, 0), "AL");
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 49, 0), "WY");
  EXPECT_EQ(GetLayerTableName(layer), "us_states");
  int32_t c, d;
  GetLayerDataSource(layer, &c, &d);
  EXPECT_NE(c, 0);  // kept for reloading
  // reloading into the same worksheet
  LXWksDoc* same = layer->m_pWorksheet;
  // Loading from row 0 this time puts the records in rows 0 to 48. Row 49 held WY after the first
  // load and must be empty now, so the old contents do not show through.
  ASSERT_TRUE(LoadDatabaseTableIntoLayer(layer, "us_states", false, true, 0));
  EXPECT_EQ(layer->m_pWorksheet, same);
  EXPECT_EQ(linktest::CellText(same, 0, 0), "AL");
  EXPECT_EQ(linktest::CellText(same, 49, 0), "");
  // a new worksheet document of a table
  LXWksDoc* doc = LoadDatabaseTableAsWorksheet(c, d, "one", 0);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(linktest::CellText(doc, 0, 1), "only");
  // This document was never linked to the layer, so releasing the layer's worksheets in TearDown
  // would not reach it.
  GetWorksheetWindows().Destroy(doc);
}

TEST_F(DatabaseLayers, BrowsingAOneRecordTableDisablesEveryMove)
{
  LinkStates();
  std::vector<bool> enabled;
  std::string count;
  std::vector<std::string> lines;
  CBrowseDatabaseDlg states(layer);
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CBrowseDatabaseDlg*>(w);
    // The dialog opens on the first record, so the two moves back (101, 109) are disabled and the
    // two moves forward (110, 103) enabled.
    for (int id : {101, 109, 110, 103})
      enabled.push_back(w->GetDlgItem(id)->IsWindowEnabled() != 0);
    // SendMessage returns after the command has been handled, so the lines read next are those of
    // the last record.
    dlg->SendMessage(WM_COMMAND, 103, 0);  // last
    lines = dlg->Lines();
    SaveWindowShot(w, ShotPath(dir, "browse_database.png").c_str());
    CString t;
    w->GetDlgItemText(108, t);
    count = t.str();
    dlg->OnOK();
  });
  states.DoModal();
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(count, "of 49");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "PID\tWY");
  // one record: all four moves disabled
  std::snprintf(layer->m_sheetName, sizeof layer->m_sheetName, "%s", "one");
  // The second action appends to the same vector, so the four answers of the first dialog must go.
  enabled.clear();
  CBrowseDatabaseDlg one(layer);
  AfxQueueModalAction([&](CWnd* w) {
    for (int id : {101, 109, 110, 103})
      enabled.push_back(w->GetDlgItem(id)->IsWindowEnabled() != 0);
    static_cast<CDialog*>(w)->OnCancel();
  });
  one.DoModal();
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false}));
}

class DatabaseQuery : public DatabaseLayers {
 protected:
  void SetUp() override
  {
    DatabaseLayers::SetUp();
    // an area for every state, and one whose PID differs only in case
    std::ifstream csv(LX_SOURCE_DIR "/samples/us_states.csv");
    std::string line;
    // Skips the header line of the file.
    std::getline(csv, line);
    int i = 0;
    while (std::getline(csv, line))
      areas.push_back(AddArea(line.substr(0, 2).c_str(), (i % 10) * 200, (i / 10) * 200)), ++i;
    lower = AddArea("ca", 5000, 5000);
    LinkStates();
  }
  // The PIDs of the selected objects in the order of the display list, which here is the file's
  // order; objects without a PID label are passed over.
  std::vector<std::string> Selected()
  {
    std::vector<std::string> out;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsSelected() && o->GetPIDLabel())
        out.push_back(o->GetPIDLabel()->m_text.str());
    }
    return out;
  }
  // A query over all kinds of objects; the action keeps its default unless a test sets another.
  DatabaseQuerySettings Settings(const char* where)
  {
    DatabaseQuerySettings s;
    s.table = "us_states";
    s.pidField = "PID";
    s.where = where;
    s.kindMask = QK_ALL;
    return s;
  }
  std::vector<DisplayObject*> areas;
  DisplayObject* lower = nullptr;
};

TEST_F(DatabaseQuery, TheDialogSelectsTheStatesOverTheAreaWithCase)
{
  // The Where text goes in as typed, with the brackets around a name that has blanks. Text of
  // blanks and tabs alone leaves out the WHERE clause altogether.
  EXPECT_EQ(BuildDatabaseQueryStatement(Settings("[Area (sq km)] > 300000")),
            "SELECT PID FROM us_states WHERE [Area (sq km)] > 300000");
  EXPECT_EQ(BuildDatabaseQueryStatement(Settings(" \t")), "SELECT PID FROM us_states");
  // the settings are kept for the run
  for (const char* name : {"dqFlags", "dqBndFlags", "dqVerb", "dqRegion", "dqTables", "dqFields", "dqExpr"})
    g_defaultSettings[FindDefSetIndex(name)].flags = DSMARK_RUN;
  std::string table, pid, shot;
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CDatabaseQueryDlg*>(w);
    CString t;
    // The fields are read before anything is typed, so they show what the dialog proposes for the
    // layer.
    w->GetDlgItemText(123, t);
    table = t.str();
    w->GetDlgItemText(124, t);
    pid = t.str();
    auto* kinds = static_cast<CListBox*>(w->GetDlgItem(120));
    kinds->SetSel(1, TRUE);  // areas
    w->SetDlgItemText(112, "[Area (sq km)] > 300000");
    shot = ShotPath(dir, "database_query.png");
    SaveWindowShot(w, shot.c_str());
    dlg->OnOK();
  });
  QueryDatabaseCmd();
  EXPECT_EQ(table, "us_states");
  EXPECT_EQ(pid, "PID");  // the layer's ID column
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_EQ(Selected(), (std::vector<std::string>{"CA", "MT", "NM", "TX"}));
  // The query returns "CA"; an area labelled "ca" is not the same PID.
  EXPECT_FALSE(lower->IsSelected());
  EXPECT_TRUE(ui.dialogs.empty());
  // the settings are kept for the next time
  DatabaseQuerySettings kept = ReadDatabaseQuerySettings(layer);
  EXPECT_EQ(kept.where, "[Area (sq km)] > 300000");
  EXPECT_EQ(kept.kindMask & QK_AREAS, QK_AREAS);
}

TEST_F(DatabaseQuery, AWhereTextCannotAddAStatementAndAFailedRunDropsItsUndoStep)
{
  int matched = -1;
  EXPECT_FALSE(ExecuteDatabaseQuery(layer, Settings("1; DROP TABLE us_states"), &matched));
  // The table still has all its rows when counted from outside the session, and the refusal gives
  // exactly one message.
  EXPECT_EQ(SqliteCount(db, "us_states"), 49);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_TRUE(Selected().empty());
  // a statement the database accepts but cannot finish: the Show step goes
  ui.dialogs.clear();
  // Both texts start empty, so the comparison further down holds when there is no undo step to
  // name.
  char before[256] = "";
  bool hadUndo = GetUndoMenuText(before, false);
  // The argument is the smallest 64-bit integer, which has no positive counterpart in 64 bits, so
  // SQLite's abs fails with an overflow while the statement runs and not when it is prepared.
  DatabaseQuerySettings show = Settings("abs(-9223372036854775807 - 1) > 0");
  show.action = 1;
  // One area is hidden beforehand, so the check can tell "left as it was" from "everything shown
  // again".
  areas[3]->SetVisible(false, false);
  EXPECT_FALSE(ExecuteDatabaseQuery(layer, show, &matched));
  EXPECT_EQ(ui.dialogs.size(), 1u);
  EXPECT_TRUE(IsUndoTransactionClosed());
  // nothing changed: the areas Show would have hidden first are as they were
  for (size_t i = 0; i < areas.size(); ++i)
    EXPECT_EQ(!areas[i]->IsHidden(), i != 3) << i;
  // Visible again, so that the queries below start with every area shown.
  areas[3]->SetVisible(true, false);
  char after[256] = "";
  EXPECT_EQ(GetUndoMenuText(after, false), hadUndo);
  EXPECT_STREQ(after, before);
  // a blank Where acts on every object whose PID is in the table, once each
  ui.dialogs.clear();
  EXPECT_TRUE(ExecuteDatabaseQuery(layer, Settings(""), &matched));
  // There are 50 areas and 49 records: "ca" is the one that finds no record.
  EXPECT_EQ(matched, 49);
  EXPECT_FALSE(lower->IsSelected());
  // Show: one undo step, the states of the query shown, the rest hidden
  DatabaseQuerySettings big = Settings("[Area (sq km)] > 300000");
  big.action = 1;
  ASSERT_TRUE(ExecuteDatabaseQuery(layer, big, &matched));
  EXPECT_EQ(matched, 4);
  ASSERT_TRUE(GetUndoMenuText(after, false));
  EXPECT_NE(std::string(after).find("Query Boundaries"), std::string::npos) << after;
  int shown = 0;
  for (DisplayObject* a : areas)
    shown += a->IsHidden() ? 0 : 1;
  EXPECT_EQ(shown, 4);
}

TEST_F(DatabaseLayers, WithoutTheLibraryEverythingAnswersFalseQuietly)
{
  SetDatabaseLibrary(nullptr, nullptr);
  // The name is given, so no call has a reason to ask for it; a dialog or a message would come
  // from the calls themselves.
  std::string table = "us_states";
  EXPECT_FALSE(HasDatabaseLibrary());
  EXPECT_FALSE(GetDataAccessBranches().IsPresent());
  EXPECT_FALSE(IsDatabaseFileName(db.c_str()));
  EXPECT_FALSE(OpenDatabaseTable(layer, nullptr, db.c_str(), table, nullptr, true, 0));
  EXPECT_FALSE(OpenDatabaseForLayer(nullptr, layer, db.c_str(), "us_states", 0));
  int32_t c = 0, d = 0;
  EXPECT_EQ(OpenDatabaseAsWorksheet(nullptr, &c, &d, db.c_str(), table, 0), nullptr);
  EXPECT_FALSE(LoadDatabaseTableIntoLayer(layer, "us_states", true, false, 0));
  // The connection numbers are made up; the call has to answer null before it uses them.
  EXPECT_EQ(LoadDatabaseTableAsWorksheet(1, 1, "us_states", 0), nullptr);
  EXPECT_FALSE(ExecuteDatabaseQuery(layer, DatabaseQuerySettings{}, nullptr));
  // The menu commands return nothing, so the empty lists of dialogs and boxes below are the proof
  // that they stayed quiet.
  QueryDatabaseCmd();
  BrowseDatabaseCmd();
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_TRUE(g_boxes.empty());
  // with it, the branch of the data road is there
  SetDatabaseLibrary(session, &fns);
  EXPECT_TRUE(GetDataAccessBranches().IsPresent());
  EXPECT_TRUE(IsDatabaseFileName(db.c_str()));
}

TEST_F(DatabaseLayers, ADatabaseFileLinkedToALayerGoesThroughTheDataRoad)
{
  std::string named = (fs::path(dir) / "us_states.sqlite").string();
  fs::copy_file(db, named);
  char path[256];
  std::snprintf(path, sizeof path, "%s", named.c_str());
  // The general call for linking a file is used, not a database function. The file's name again
  // matches its table, so no dialog is queued, and the data start at row 0.
  ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
  ASSERT_NE(layer->m_pWorksheet, nullptr);
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 0, 0), "AL");
  EXPECT_EQ(GetLayerTableName(layer), "us_states");
}

}  // namespace
