// The "Query" dialog off screen over the 49 states of samples/us_states.csv
// linked to a layer of square areas: its controls driven by id, the kinds
// and zone rules, Apply, the history, query files and the value pick list.
// The filled dialog's picture is saved beside the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "afx/Dialog.h"
#include "link/ExpressionQuery.h"
#include "link/QueryZones.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "linkcommands/tests/states_fixture.h"
#include "link/QueryDialog.h"
#include "link/QueryPickList.h"
#include "screenshot/WindowShot.h"

namespace fs = std::filesystem;

namespace {

class QueryDialogTest : public linkcmdtest::StatesLayerFixture {
 protected:
  void TearDown() override
  {
    // The chooser callback refers to locals of the test that set it, so it is removed before the
    // fixture goes.
    SetQueryFileDialog(nullptr);
    StatesLayerFixture::TearDown();
  }
  // The dialog over the layer with the nine settings' defaults.
  void Prepare(CWorksheetQueryDlg& dlg)
  {
    dlg.m_layer = layer;
    dlg.LoadSettings();
  }
  static void Command(CWnd* dlg, int id, int code)
  {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0);
    AfxPumpMessages();
  }
  static CListBox* List(CWnd* dlg, int id) { return static_cast<CListBox*>(dlg->GetDlgItem(id)); }
  static CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
  static std::string Text(CWnd* dlg, int id)
  {
    CString s;
    dlg->GetDlgItemText(id, s);
    return static_cast<const char*>(s);
  }
  // The file is opened in binary so that carriage returns arrive as stored; the query file tests
  // depend on them.
  std::string Bytes(const fs::path& p)
  {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(QueryDialogTest, TheFilledDialogFollowsItsKindZoneAndActionRules)
{
  CWorksheetQueryDlg dlg;
  Prepare(dlg);
  EXPECT_EQ(dlg.m_kindMask, QK_POINTS) << "the default kinds";
  EXPECT_EQ(dlg.m_zone, QZ_MAP);
  // The flags expected to be false start true and the one expected to be true starts false, so an
  // action that did not run is caught.
  struct Seen {
    int actions = 0, zones = 0, kinds = 0, functions = 0, columns = 0;
    std::string firstColumn, description, okAfterNoKind, partialOnMap, partialBack;
    bool partialEnabledOnMap = true, partialEnabledBack = false, allLayersEnabledForSelect = true;
    size_t messagesOnApply = 0;
    std::string applyMessage;
  } seen;
  AfxQueueModalAction([&](CWnd* w) {
    seen.actions = Combo(w, 101)->GetCount();
    seen.zones = Combo(w, 102)->GetCount();
    seen.kinds = List(w, 120)->GetCount();
    seen.functions = List(w, 107)->GetCount();
    seen.columns = List(w, 103)->GetCount();
    CString first;
    List(w, 103)->GetText(0, first);
    seen.firstColumn = static_cast<const char*>(first);
    seen.description = Text(w, 121);
    seen.allLayersEnabledForSelect = w->GetDlgItem(114)->IsWindowEnabled();
    // zone "Regions" with the partial box, then "Map", then back
    Combo(w, 102)->SetCurSel(QZ_REGIONS);
    Command(w, 102, CBN_SELCHANGE);
    // The tick is set under "Regions", and "Map" must then clear and disable the box. Going back
    // enables it again without restoring the tick, so a user has to set it anew.
    w->CheckDlgButton(113, 1);
    Combo(w, 102)->SetCurSel(QZ_MAP);
    Command(w, 102, CBN_SELCHANGE);
    seen.partialOnMap = w->IsDlgButtonChecked(113) ? "checked" : "unchecked";
    seen.partialEnabledOnMap = w->GetDlgItem(113)->IsWindowEnabled();
    Combo(w, 102)->SetCurSel(QZ_REGIONS);
    Command(w, 102, CBN_SELCHANGE);
    seen.partialBack = w->IsDlgButtonChecked(113) ? "checked" : "unchecked";
    seen.partialEnabledBack = w->GetDlgItem(113)->IsWindowEnabled();
    Combo(w, 102)->SetCurSel(QZ_MAP);
    Command(w, 102, CBN_SELCHANGE);
    // no kind ticked: OK off, Apply says 5124
    List(w, 120)->SetSel(-1, FALSE);
    // SetSel with -1 clears every row of a multiple-selection list but sends no notification, so
    // the dialog has to be told before the state of OK is read.
    Command(w, 120, LBN_SELCHANGE);
    seen.okAfterNoKind = w->GetDlgItem(1)->IsWindowEnabled() ? "enabled" : "disabled";
    ui.dialogs.clear();
    // OK is disabled without a kind, while Apply still answers with one message. The recorder was
    // emptied just before, so the count belongs to this click.
    Command(w, 12321, BN_CLICKED);
    seen.messagesOnApply = ui.dialogs.size();
    if (!ui.dialogs.empty())
      seen.applyMessage = ui.dialogs[0].text;
    // Areas ticked, a Where text: Apply runs it, the dialog stays
    List(w, 120)->SetSel(1, TRUE);
    Command(w, 120, LBN_SELCHANGE);
    // The limit lies between two states: New Mexico's 317092 is in and Nevada's 296992 is out.
    w->SetDlgItemText(112, "[Area (sq km)] > 300000");
    Command(w, 12321, BN_CLICKED);
    SaveWindowShot(w, (std::string(LX_PROGRAM_DIR) + "/../dialog_571.png").c_str());
    // The dialog is closed as cancelled, so the selection and the history entry checked later come
    // from Apply and not from OK.
    static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(seen.actions, 7);
  EXPECT_EQ(seen.zones, 4);
  EXPECT_EQ(seen.kinds, 8);
  EXPECT_EQ(seen.functions, 32);
  EXPECT_EQ(seen.columns, 6);
  EXPECT_EQ(seen.firstColumn, "PID");
  EXPECT_EQ(seen.description, "acos(X):  Arc cosine of X");
  EXPECT_FALSE(seen.allLayersEnabledForSelect);
  EXPECT_EQ(seen.partialOnMap, "unchecked");
  EXPECT_FALSE(seen.partialEnabledOnMap);
  EXPECT_EQ(seen.partialBack, "unchecked");
  EXPECT_TRUE(seen.partialEnabledBack);
  EXPECT_EQ(seen.okAfterNoKind, "disabled");
  ASSERT_EQ(seen.messagesOnApply, 1u);
  EXPECT_EQ(seen.applyMessage, "Please make a selection");
  EXPECT_EQ(Selected(), (std::set<std::string>{"CA", "MT", "NM", "TX"})) << "Apply ran the query";
  ASSERT_FALSE(dlg.m_history.empty());
  EXPECT_EQ(dlg.m_history[0], "[Area (sq km)] > 300000");
  EXPECT_TRUE(fs::exists(std::string(LX_PROGRAM_DIR) + "/../dialog_571.png"));
}

TEST_F(QueryDialogTest, ListsInsertTitlesOperatorsAndFunctionsAtTheCaret)
{
  CWorksheetQueryDlg dlg;
  Prepare(dlg);
  dlg.m_where = "";
  std::string where;
  AfxQueueModalAction([&](CWnd* w) {
    List(w, 103)->SetCurSel(2);  // Area (sq km)
    // The double-clicks build the text piece by piece: the title enters in brackets, the operator
    // follows with its spacing, and the function brings both parentheses. Typing 4 at the caret
    // then gives sqrt(4) and not sqrt()4.
    Command(w, 103, LBN_DBLCLK);
    List(w, 105)->SetCurSel(2);  // >
    Command(w, 105, LBN_DBLCLK);
    List(w, 107)->SetCurSel(26);  // sqrt
    Command(w, 107, LBN_SELCHANGE);
    EXPECT_EQ(Text(w, 121), "sqrt(X):  Square root of X");
    Command(w, 107, LBN_DBLCLK);
    // the caret stands between the parentheses
    static_cast<CEdit*>(w->GetDlgItem(112))->ReplaceSel("4");
    // Selecting a row by code sends no double-click, so nothing is inserted and the expected text
    // has no PID in it.
    List(w, 106)->SetCurSel(0);  // PID, bare
    where = Text(w, 112);
    Command(w, 122, BN_CLICKED);
    EXPECT_EQ(Text(w, 112), "") << "Clear";
    static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(where, "[Area (sq km)] > sqrt(4)");
}

TEST_F(QueryDialogTest, ThePickListQuotesTextsAndNotNumbers)
{
  LayerPickListSource source(layer);
  CListControlDlg names(nullptr, &source);
  names.m_fromWorksheet = 1;
  names.m_source = 1;  // Name
  // The column and the worksheet flag are set before this call because the entries are collected
  // from them. The state names differ from each other, so 49 data rows give 49 entries.
  names.CollectEntries();
  ASSERT_EQ(names.GetEntries().size(), 49u) << "the header row is skipped";
  bool found = false;
  for (const auto& e : names.GetEntries())
    if (e.text == "New York") {
      found = true;
      EXPECT_TRUE(e.isText);
    }
  EXPECT_TRUE(found);
  // through the dialog: button 125 over the column selected in list 103
  CWorksheetQueryDlg dlg;
  Prepare(dlg);
  dlg.m_where = "";
  std::string afterName, afterArea;
  AfxQueueModalAction([&](CWnd* w) {
    List(w, 103)->SetCurSel(1);  // Name
    // The inner action is queued before button 125 is pressed, because that press opens the pick
    // list and does not return until the list is closed. The outer action is still running at that
    // time.
    AfxQueueModalAction([](CWnd* pick) {
      auto* list = static_cast<CListBox*>(pick->GetDlgItem(100));
      list->SetCurSel(list->FindStringExact(-1, "New York"));
      static_cast<CDialog*>(pick)->OnOK();
    });
    Command(w, 125, BN_CLICKED);
    afterName = Text(w, 112);
    // The text is emptied so that `afterArea` holds the second pick alone; a number goes in
    // without quotes.
    w->SetDlgItemText(112, "");
    List(w, 103)->SetCurSel(2);  // Area (sq km)
    AfxQueueModalAction([](CWnd* pick) {
      auto* list = static_cast<CListBox*>(pick->GetDlgItem(100));
      list->SetCurSel(list->FindStringExact(-1, "414428"));
      static_cast<CDialog*>(pick)->OnOK();
    });
    Command(w, 125, BN_CLICKED);
    afterArea = Text(w, 112);
    static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(afterName, "\"New York\"");
  EXPECT_EQ(afterArea, "414428");
}

TEST_F(QueryDialogTest, TheHistoryKeepsFifteenDistinctTrimmedEntries)
{
  std::vector<CString> h;
  AddToQueryHistory(h, "[Rings] > 3");
  AddToQueryHistory(h, "PID = \"TX\"");
  AddToQueryHistory(h, "  [Rings] > 3\t");  // the same once trimmed: to the front, once
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0], "[Rings] > 3");
  EXPECT_EQ(h[1], "PID = \"TX\"");
  AddToQueryHistory(h, " \t ");
  EXPECT_EQ(h.size(), 2u) << "blanks are not remembered";
  AddToQueryHistory(h, "pid = \"TX\"");
  EXPECT_EQ(h.size(), 3u) << "compared with case";
  h.clear();
  for (int i = 1; i <= 16; ++i)
    AddToQueryHistory(h, ("[Rings] > " + std::to_string(i)).c_str());
  // Sixteen distinct entries pass the limit of 15 by one, so "[Rings] > 1" is dropped and "[Rings]
  // > 2" ends the list.
  ASSERT_EQ(h.size(), 15u);
  EXPECT_EQ(h[0], "[Rings] > 16");
  EXPECT_EQ(h[14], "[Rings] > 2") << "the oldest went";
  // the profile keeps them in order
  SaveQueryHistory(h);
  std::vector<CString> back = LoadQueryHistory();
  EXPECT_EQ(back, h);
  // a run of the dialog: the same expression twice keeps one entry
  CWorksheetQueryDlg dlg;
  Prepare(dlg);
  EXPECT_EQ(dlg.m_history, h) << "the dialog starts from the profile";
  // No window is open here, so the kinds, the text and its blank flag are set by hand.
  dlg.m_kindMask = QK_AREAS;
  dlg.m_where = "[Rings] > 7";
  dlg.m_whereIsBlank = false;
  ASSERT_TRUE(dlg.RunQuery(false));
  ASSERT_TRUE(dlg.RunQuery(false));
  // The list was full, so the new expression pushes out "[Rings] > 2". The second run finds the
  // same text in front and leaves "[Rings] > 16" in second place.
  EXPECT_EQ(dlg.m_history.size(), 15u);
  EXPECT_EQ(dlg.m_history[0], "[Rings] > 7");
  EXPECT_EQ(dlg.m_history[1], "[Rings] > 16");
  // a failed run remembers nothing
  dlg.m_where = "[Rings] >";
  EXPECT_FALSE(dlg.RunQuery(false));
  EXPECT_EQ(dlg.m_history[0], "[Rings] > 7");
}

TEST_F(QueryDialogTest, QueryFilesKeepTheWhereTextByteForByte)
{
  const fs::path file = fs::path(dir) / "two lines.mqe";
  ASSERT_TRUE(WriteQueryFile(file.c_str(), "[Rings] > 3\r\nAND PID <> \"TX\""));
  // Each "\n" is written as "\r\n", so a "\r\n" in the text becomes "\r\r\n" on disk. Reading
  // takes one "\r" away again, which is why the text compares equal below; a reader that stripped
  // every "\r" would lose the line end the user typed.
  EXPECT_EQ(Bytes(file), "Loxmere Query Version 1\r\n[Rings] > 3\r\r\nAND PID <> \"TX\"");
  CString where;
  ASSERT_TRUE(ReadQueryFile(file.c_str(), where));
  EXPECT_EQ(where, "[Rings] > 3\r\nAND PID <> \"TX\"");
  // a file written by hand, LF only, reads the same way
  const fs::path lf = fs::path(dir) / "lf.mqe";
  std::ofstream(lf, std::ios::binary) << "Loxmere Query Version 1\nPID = \"CA\"";
  ASSERT_TRUE(ReadQueryFile(lf.c_str(), where));
  EXPECT_EQ(where, "PID = \"CA\"");
  // refused files leave the text as it was
  struct Case {
    const char* name;
    const char* bytes;  // null: no file
    std::string message;
  } cases[] = {
      {"newer.mqe", "Loxmere Query Version 2\r\nPID = \"CA\"", "Unable to read newer file format"},
      {"empty.mqe", "", "is not a valid .mqe file"},
      {"other.mqe", "Some other text\r\n", "is not a valid .mqe file"},
      {"missing.mqe", nullptr, "Unable to find"},
  };
  for (const Case& c : cases) {
    const fs::path p = fs::path(dir) / c.name;
    // Null means that no file is made, whereas "" makes an empty one, and the two are refused with
    // different messages. The stream is a temporary that closes at the end of its statement, so
    // the bytes are on file before the read.
    if (c.bytes)
      std::ofstream(p, std::ios::binary) << c.bytes;
    where = "kept";
    ui.dialogs.clear();
    EXPECT_FALSE(ReadQueryFile(p.c_str(), where)) << c.name;
    // The text set beforehand must survive, so `where` may be assigned only once the file has been
    // accepted.
    EXPECT_EQ(where, "kept") << c.name;
    ASSERT_EQ(ui.dialogs.size(), 1u) << c.name;
    EXPECT_NE(ui.dialogs[0].text.find(c.message), std::string::npos) << ui.dialogs[0].text;
  }
  // a file that cannot be created
  ui.dialogs.clear();
  // The test does not create the folder "no", so the file cannot be opened for writing and one
  // message reports it.
  EXPECT_FALSE(WriteQueryFile((fs::path(dir) / "no" / "such.mqe").c_str(), "x"));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Unable to open"), std::string::npos);
}

TEST_F(QueryDialogTest, TheLoadAndSaveButtonsGoThroughTheFileChooser)
{
  const fs::path saved = fs::path(dir) / "saved.mqe";
  const fs::path newer = fs::path(dir) / "newer.mqe";
  std::ofstream(newer, std::ios::binary) << "Loxmere Query Version 2\r\nPID = \"CA\"";
  fs::path next = saved;
  // The hook ignores its first argument and hands out the path in `next`, which the action changes
  // between clicks. Returning true stands for a file having been chosen.
  SetQueryFileDialog([&](bool, CString& path) {
    path = next.c_str();
    return true;
  });
  CWorksheetQueryDlg dlg;
  Prepare(dlg);
  dlg.m_where = "[Name] = \"new*\"";
  std::string afterNewer, afterLoad;
  AfxQueueModalAction([&](CWnd* w) {
    Command(w, 109, BN_CLICKED);  // save
    // The overwritten text tells the outcomes apart: it must stay after the refused file and give
    // way after the accepted one.
    w->SetDlgItemText(112, "something else");
    next = newer;
    ui.dialogs.clear();
    Command(w, 108, BN_CLICKED);  // load a newer file: refused
    afterNewer = Text(w, 112);
    next = saved;
    Command(w, 108, BN_CLICKED);
    afterLoad = Text(w, 112);
    static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(Bytes(saved), "Loxmere Query Version 1\r\n[Name] = \"new*\"");
  EXPECT_EQ(afterNewer, "something else");
  // The recorder was emptied before the first load, so one message for both loads means that the
  // refused file gave it and the accepted one gave none.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Unable to read newer file format");
  EXPECT_EQ(afterLoad, "[Name] = \"new*\"");
}

}  // namespace
