// The "Query Map Data" dialog (572) off screen over the states layer as a
// symbol map of the areas: its lists and statistics, the method and action
// rules, the number checks, Apply on the objects nearest a picked value,
// "Show All", and command 1121's availability. The filled dialog's picture
// is saved beside the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "afx/Dialog.h"
#include "link/ExpressionQuery.h"
#include "linkcommands/QueryMapData.h"
#include "linkcommands/tests/states_fixture.h"
#include "maps/MapTypeProtocol.h"
#include "screenshot/WindowShot.h"
#include "shell/DefaultSettings.h"
#include "thematic/ClassedAreaRecords.h"

namespace {

class QueryMapDataDialogTest : public linkcmdtest::StatesLayerFixture {
 protected:
  // The states layer becomes a symbol map with one data column, which is why the variable list
  // holds one entry. `s_variable` is static and outlives a dialog, so it is reset here; a choice
  // made in another test would otherwise carry over.
  void SetUp() override
  {
    StatesLayerFixture::SetUp();
    InstallWorksheetValueSources();
    layer->m_mapType = MAP_SYMBOL;
    layer->m_nDataColumns = 1;
    layer->m_dataColumns[0] = 2;  // Area (sq km)
    CQueryMapDataDlg::s_variable = 0;
  }
  void TearDown() override
  {
    layer->m_mapType = MAP_BASE;
    StatesLayerFixture::TearDown();
  }
  static void Command(CWnd* dlg, int id, int code)
  {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0);
    AfxPumpMessages();
  }
  static CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
  static CListBox* List(CWnd* dlg, int id) { return static_cast<CListBox*>(dlg->GetDlgItem(id)); }
  static std::string Text(CWnd* dlg, int id)
  {
    CString s;
    dlg->GetDlgItemText(id, s);
    return static_cast<const char*>(s);
  }
  static bool Enabled(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowEnabled(); }
  // This gives the latest message and empties the recorder, so the next call cannot return an old
  // one. An empty string means that nothing was reported.
  std::string Message()
  {
    std::string m = ui.dialogs.empty() ? std::string() : ui.dialogs.back().text;
    ui.dialogs.clear();
    return m;
  }
};

TEST_F(QueryMapDataDialogTest, TheFilledDialogListsTheValuesAndFollowsItsRules)
{
  CQueryMapDataDlg dlg(layer, 0);
  dlg.LoadSettings();
  EXPECT_EQ(dlg.m_kindMask, 1) << "points by default";
  // The mask has one bit per row of list 109: 0x2 is row 1, "Areas", the row ticked again further
  // down.
  dlg.m_kindMask = 0x2;
  struct Seen {
    int variables = 0, methods = 0, actions = 0, kinds = 0, rows = 0, pidRows = 0;
    std::string variable, stats, firstValue, firstPid, firstObjectPid, objectLabel, valueHeading, objectHeading;
    bool listOnMin = true, rankOnMin = true, listOnValue = false, rankOnNth = false, listOnNth = true;
    bool okWithoutKinds = true, applyWithoutKinds = true, symbolForSymbol = false, lineFillForSymbol = true;
    std::string countMessage, rankMessage;
    std::set<std::string> applied;
  } seen;
  AfxQueueModalAction([&](CWnd* w) {
    seen.variables = Combo(w, 117)->GetCount();
    CString s;
    Combo(w, 117)->GetLBText(0, s);
    seen.variable = static_cast<const char*>(s);
    seen.methods = Combo(w, 102)->GetCount();
    seen.actions = Combo(w, 108)->GetCount();
    seen.kinds = List(w, 109)->GetCount();
    seen.stats = Text(w, 116);
    CListCtrl* values = static_cast<CListCtrl*>(w->GetDlgItem(115));
    seen.rows = values->GetItemCount();
    seen.firstValue = static_cast<const char*>(values->GetItemText(0, 0));
    seen.firstPid = static_cast<const char*>(values->GetItemText(0, 1));
    LVCOLUMN column{};
    char heading[64] = "";
    // GetColumn copies the title into the caller's buffer, so mask, pointer and length are set
    // before the call. The later call for the object heading reuses them.
    column.mask = LVCF_TEXT;
    column.pszText = heading;
    column.cchTextMax = sizeof heading;
    values->GetColumn(0, &column);
    seen.valueHeading = heading;
    seen.listOnMin = Enabled(w, 115);
    seen.rankOnMin = Enabled(w, 121);
    // method 7: the list by PID, the label for an object
    Combo(w, 102)->SetCurSel(QMD_OBJECT);
    // The same list control is filled anew when the method changes. Column 0 then holds PIDs, so
    // the first row goes from DC, the smallest value, to AL, the first PID.
    Command(w, 102, CBN_SELCHANGE);
    seen.pidRows = values->GetItemCount();
    seen.firstObjectPid = static_cast<const char*>(values->GetItemText(0, 0));
    values->GetColumn(0, &column);
    seen.objectHeading = heading;
    seen.objectLabel = Text(w, 118);
    // method 6: a value picked in the list
    Combo(w, 102)->SetCurSel(QMD_VALUE);
    Command(w, 102, CBN_SELCHANGE);
    seen.listOnValue = Enabled(w, 115);
    // method 8: the rank
    Combo(w, 102)->SetCurSel(QMD_NTH);
    Command(w, 102, CBN_SELCHANGE);
    seen.rankOnNth = Enabled(w, 121);
    seen.listOnNth = Enabled(w, 115);
    ui.dialogs.clear();
    w->SetDlgItemText(121, "50");
    Command(w, 12321, BN_CLICKED);
    seen.rankMessage = Message();
    // Rank 50 was one more than the 49 rows. It is made valid before the count is set to 0, so
    // that the next message can be about the count.
    w->SetDlgItemText(121, "1");
    w->SetDlgItemText(107, "0");
    Command(w, 12321, BN_CLICKED);
    seen.countMessage = Message();
    // the action "Create symbol on" enables the symbol only
    Combo(w, 108)->SetCurSel(QA_CREATE_SYMBOL);
    Command(w, 108, CBN_SELCHANGE);
    seen.symbolForSymbol = Enabled(w, 114);
    seen.lineFillForSymbol = Enabled(w, 112);
    Combo(w, 108)->SetCurSel(QA_SELECT);
    Command(w, 108, CBN_SELCHANGE);
    // no kind: OK and Apply off
    List(w, 109)->SetSel(-1, FALSE);
    Command(w, 109, LBN_SELCHANGE);
    seen.okWithoutKinds = Enabled(w, IDOK);
    seen.applyWithoutKinds = Enabled(w, 12321);
    List(w, 109)->SetSel(1, TRUE);  // Areas
    Command(w, 109, LBN_SELCHANGE);
    // the three states nearest Montana's area: Apply selects them
    Combo(w, 102)->SetCurSel(QMD_VALUE);
    Command(w, 102, CBN_SELCHANGE);
    // The rows are sorted by value, so Montana is found through its PID in column 1 and not by a
    // fixed index. Without such a row the index stays -1.
    int montana = -1;
    for (int i = 0; i < values->GetItemCount(); ++i)
      if (values->GetItemText(i, 1) == "MT")
        montana = i;
    // The picked value comes from the marked row. Measured from 388764, California is 25664 away,
    // New Mexico 71672 and Nevada 91772, so a count of 3 takes Montana itself and the first two.
    static_cast<CEditListCtrl*>(values)->SetMarkedRow(montana);
    w->SetDlgItemText(107, "3");
    Command(w, 12321, BN_CLICKED);
    seen.applied = Selected();
    SaveWindowShot(w, (std::string(LX_PROGRAM_DIR) + "/../dialog_572.png").c_str());
    static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(seen.variables, 1);
  EXPECT_EQ(seen.variable, "Area (sq km)");
  EXPECT_EQ(seen.methods, 9);
  EXPECT_EQ(seen.actions, 7);
  EXPECT_EQ(seen.kinds, 3);
  // the box shows its line breaks as line feeds
  EXPECT_NE(seen.stats.find("\nMedian\t145574"), std::string::npos) << seen.stats;
  EXPECT_NE(seen.stats.find("\n25%tile\t93440"), std::string::npos) << seen.stats;
  EXPECT_NE(seen.stats.find("\n75%tile\t213028"), std::string::npos) << seen.stats;
  EXPECT_EQ(seen.rows, 49);
  EXPECT_EQ(seen.valueHeading, "Data Value");
  EXPECT_EQ(seen.firstPid, "DC") << "the smallest value first";
  // Just the leading digits are compared, which leaves the rest of the number's format open.
  EXPECT_EQ(seen.firstValue.substr(0, 3), "157");
  EXPECT_FALSE(seen.listOnMin);
  EXPECT_FALSE(seen.rankOnMin);
  EXPECT_EQ(seen.pidRows, 49);
  EXPECT_EQ(seen.objectHeading, "Object PID");
  EXPECT_EQ(seen.firstObjectPid, "AL") << "sorted by PID";
  EXPECT_EQ(seen.objectLabel, "Sp&ecify object:");
  EXPECT_TRUE(seen.listOnValue);
  EXPECT_TRUE(seen.rankOnNth);
  EXPECT_FALSE(seen.listOnNth);
  EXPECT_EQ(seen.rankMessage, "Value must be >= 1 and <= 49");
  EXPECT_EQ(seen.countMessage, "Value must be >= 1");
  EXPECT_TRUE(seen.symbolForSymbol);
  EXPECT_FALSE(seen.lineFillForSymbol);
  EXPECT_FALSE(seen.okWithoutKinds);
  EXPECT_FALSE(seen.applyWithoutKinds);
  // Montana 388 764, then California 414 428 and New Mexico 317 092
  // (Nevada's 296 992 is farther)
  EXPECT_EQ(seen.applied, (std::set<std::string>{"MT", "CA", "NM"}));
  EXPECT_TRUE(std::filesystem::exists(std::string(LX_PROGRAM_DIR) + "/../dialog_572.png"));
}

// The flags set to DSMARK_RUN keep the stored values for the run. The second dialog object can
// then read what OK stored from the first, and that is what the last checks rely on.
TEST_F(QueryMapDataDialogTest, OkStoresTheSettingsAndShowAllBringsEveryAreaBack)
{
  for (auto& [pid, area] : areas)
    area->SetVisible(false, false);
  // the settings are kept for the run
  for (const char* name : {"qsdFlags", "qsdAction", "qsdMethod", "qsdNumObjs", "qsdNthVal"})
    g_defaultSettings[FindDefSetIndex(name)].flags = DSMARK_RUN;
  CQueryMapDataDlg dlg(layer, 0);
  dlg.LoadSettings();
  dlg.m_kindMask = 0x2;
  int visibleAfterShowAll = 0;
  AfxQueueModalAction([&](CWnd* w) {
    Command(w, 119, BN_CLICKED);
    // The areas are counted inside the action, which shows that button 119 works at once and does
    // not wait for OK.
    for (auto& [pid, area] : areas)
      visibleAfterShowAll += area->IsHidden() ? 0 : 1;
    Combo(w, 102)->SetCurSel(QMD_MAX);
    Command(w, 102, CBN_SELCHANGE);
    w->SetDlgItemText(107, "2");
    Command(w, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(visibleAfterShowAll, 49);
  // The query runs after DoModal has returned, from the settings OK stored: the method for the
  // largest values with a count of 2.
  ASSERT_TRUE(dlg.RunQuery(false));
  EXPECT_EQ(Selected(), (std::set<std::string>{"CA", "TX"})) << "the two largest";
  // the settings come back in the next dialog
  CQueryMapDataDlg again(layer, 0);
  again.LoadSettings();
  EXPECT_EQ(again.m_method, QMD_MAX);
  EXPECT_EQ(again.m_count, 2);
  EXPECT_EQ(again.m_kindMask, 0x2);
}

TEST_F(QueryMapDataDialogTest, TheCommandNeedsAMapWithDataRows)
{
  // The layer is already a symbol map with a data column, so the record is what it lacks at this
  // point.
  EXPECT_FALSE(CanQueryMapData(layer)) << "no map record";
  // One record serves for every map type tried here. For the symbol map its presence is enough,
  // while MAP_FLOW also depends on `flowMethod`.
  auto* record = new FlowMapData();
  layer->SetMapTypeData(record);
  EXPECT_TRUE(CanQueryMapData(layer));
  layer->m_mapType = MAP_BASE;
  EXPECT_FALSE(CanQueryMapData(layer));
  layer->m_mapType = MAP_PRISM;
  EXPECT_FALSE(CanQueryMapData(layer));
  layer->m_mapType = MAP_FLOW;
  record->flowMethod = 1;
  EXPECT_FALSE(CanQueryMapData(layer)) << "a flow map of mode 1 yields no values";
  record->flowMethod = 0;
  EXPECT_TRUE(CanQueryMapData(layer));
  // The map type and the record were accepted just before, so the lock alone causes this refusal.
  layer->SetLocked(true, false);
  EXPECT_FALSE(CanQueryMapData(layer));
  layer->SetLocked(false, false);
  // The layer lets go of the record before it is deleted, so no dangling pointer is left for the
  // base fixture's teardown.
  layer->SetMapTypeData(nullptr);
  delete record;
  layer->m_mapType = MAP_SYMBOL;
}

TEST_F(QueryMapDataDialogTest, APieMapListsEveryVariableAndTheChoiceIsKept)
{
  layer->m_mapType = MAP_PIE;
  // Three data columns give three entries in the variable list; entry 1, chosen below, stands for
  // worksheet column 3.
  layer->m_nDataColumns = 3;
  layer->m_dataColumns[0] = 2;
  layer->m_dataColumns[1] = 3;
  layer->m_dataColumns[2] = 4;
  std::string firstStats, secondStats;
  int entries = 0;
  {
    CQueryMapDataDlg dlg(layer, 0);
    dlg.LoadSettings();
    AfxQueueModalAction([&](CWnd* w) {
      entries = Combo(w, 117)->GetCount();
      firstStats = Text(w, 116);
      Combo(w, 117)->SetCurSel(1);
      Command(w, 117, CBN_SELCHANGE);
      secondStats = Text(w, 116);
      Command(w, IDOK, BN_CLICKED);  // kept by OK
      // A result of -1 means that OK did not close the dialog. It is then ended by hand, because
      // DoModal would otherwise keep the test waiting.
      if (static_cast<CDialog*>(w)->m_nModalResult == -1) {
        ADD_FAILURE() << "OK refused";
        static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
      }
    });
    dlg.DoModal();
  }
  EXPECT_EQ(entries, 3);
  EXPECT_NE(firstStats, secondStats) << "the longitudes have other statistics";
  int shown = -1;
  std::string reopened;
  // The first dialog object is gone by now, so the choice has to come from state kept outside it.
  CQueryMapDataDlg dlg(layer, 0);
  dlg.LoadSettings();
  AfxQueueModalAction([&](CWnd* w) {
    shown = Combo(w, 117)->GetCurSel();
    reopened = Text(w, 116);
    static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(shown, 1);
  // Comparing the statistics as well shows that the data follows the restored choice, not just the
  // row selected in the combo box.
  EXPECT_EQ(reopened, secondStats);
}

}  // namespace
