// The Options sheet in the program's windows: a new map in the main frame,
// the sheet opened by the map view's commands and the ruler, driven off
// screen through queued modal actions, its effect read back from the
// registry store, the document and the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/tests/main_frame_support.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/OptionsSheet.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "screenshot/WindowShot.h"
#include "shell/DefaultSettings.h"
#include "shell/FrameServices.h"
#include "shell/MapApp.h"
#include "testsupport/MessageFixture.h"
#include "testsupport/TempDir.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "win/registry.h"

namespace {

// Reads in binary, so the carriage returns of a settings file survive and two readings can be
// compared byte for byte. A file that can't be opened gives an empty string, the same as an empty
// file.
std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Splits at line feeds and drops one carriage return before each, so "a\r\nb\r\n" gives "a" and
// "b". Empty lines in between are kept, and a line feed at the very end adds no further line.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The value lines of the store that are new or changed: "key=value" with
// their section.
std::set<std::string> ChangedValues(const std::string& before, const std::string& after)
{
  // Puts the section line in front of each value line, so a key found in two sections makes two
  // separate entries. Lines that begin with neither a bracket nor a quote are skipped.
  const auto entries = [](const std::string& text) {
    std::set<std::string> out;
    std::string section;
    for (const std::string& line : Lines(text)) {
      if (!line.empty() && line[0] == '[')
        section = line;
      else if (!line.empty() && line[0] == '"')
        out.insert(section + line);
    }
    return out;
  };
  const std::set<std::string> a = entries(before), b = entries(after);
  std::set<std::string> changed;
  // Only entries of the later text are looked at, so a value that was removed doesn't show up as a
  // change. The cut after the first closing bracket takes the section off again and leaves the
  // quoted key with its value.
  for (const std::string& e : b)
    if (!a.count(e))
      changed.insert(e.substr(e.find(']') + 1));
  return changed;
}

// Python's reading of a settings file before and after: the two line
// counts, then each line of the second that differs from the first.
std::vector<std::string> PythonLineDiff(const std::string& dir, const std::string& before, const std::string& after)
{
  // The script opens both files with newline='' so that Python doesn't translate their line ends.
  // Its zip stops at the shorter file, so lines added or lost at the end show only in the two
  // counts printed first.
  const std::string script = dir + "/diff.py";
  std::ofstream(script) << "import sys\n"
                           "a=open(sys.argv[1],newline='').read().splitlines()\n"
                           "b=open(sys.argv[2],newline='').read().splitlines()\n"
                           "print(len(a),len(b))\n"
                           "for x,y in zip(a,b):\n"
                           "    if x!=y: print(y)\n";
  // The earlier contents come as text and need a file of their own, while the later ones are named
  // by path. Each temporary stream closes at the end of its statement, so both files are complete
  // on disk before python3 starts.
  std::ofstream(dir + "/before.set", std::ios::binary) << before;
  const std::string out = dir + "/diff.txt";
  // The quotes keep a path with blanks in one piece. On failure the single line returned is too
  // short for the size checks the callers make, so a broken run can't pass as "no difference".
  if (std::system(("python3 '" + script + "' '" + dir + "/before.set' '" + after + "' > '" + out + "'").c_str()) != 0)
    return {"python3 failed"};
  return Lines(ReadFile(out));
}

// What AnswerBox returns for the next question. SetUp empties the recorded texts but leaves this
// answer as the last test set it, so a test that expects a question must choose its answer first.
int g_boxAnswer = IDYES;
std::vector<std::string> g_boxTexts;
// Stands in for the message box: it notes the text and answers at once, so no test waits for a
// person. A null text is stored as an empty string, because a std::string can't be built from a
// null pointer.
int AnswerBox(const char* text, const char*, UINT)
{
  g_boxTexts.push_back(text ? text : "");
  return g_boxAnswer;
}

// Gives each test a main frame with one new map, a registry store in its own temporary directory,
// and recorders in place of the message windows. RunSheet then drives a sheet from inside its
// modal run, and the tests check the document, the view and the store after it has closed.
class OptionsSheetWindowTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    RegisterProgramMenus();
    dir = tempDir.str();
    registry = dir + "/registry";
    // The last argument lets this path replace the one an earlier test in the same process has
    // set, so each test writes to its own store.
    setenv("LX_REGISTRY_FILE", registry.c_str(), 1);
    lxwin::RegistryReset();
    g_app.SetRegistryKey("OptionsSheetTest");
    SetCurrentSettingsFile("");  // no settings file of an earlier test
    // The previous handlers are saved before the first ASSERT below. GoogleTest calls TearDown
    // even when SetUp fails, and TearDown puts these two back.
    previousUi = SetMessageUi(&ui);
    previousBox = AfxSetMessageBoxHook(AnswerBox);
    g_boxTexts.clear();
    ASSERT_TRUE(frame.LoadFrame(100, 0x00CF8000));
    frame.ShowWindow(SW_SHOW);
    frame.SetFileCommands(&files);
    files.SetMDIFrame(&frame);
    files.m_askSave = [](const char*) { return IDNO; };
    AfxPumpMessages();
    frame.SendMessage(WM_COMMAND, 57600);  // New
    // The File New command reports nothing here, so the child count shows that it worked; it also
    // guards the access to the first child on the next line.
    ASSERT_EQ(frame.m_children.size(), 1u);
    plotFrame = static_cast<CPlotFrame*>(frame.m_children[0]);
    view = plotFrame->GetPlotView();
    ASSERT_NE(view, nullptr);
    doc = view->GetPlotDoc();
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override
  {
    // Actions still queued go first, since they may refer to variables of a test that has ended.
    // The documents are discarded while the recorders are still in place, and only then do the
    // previous handlers return.
    AfxClearModalActions();
    files.DiscardAll();
    AfxSetMessageBoxHook(previousBox);
    SetMessageUi(previousUi);
  }

  // Sends the command to the view with an action for the sheet it opens;
  // false when no sheet ran.
  bool RunSheet(UINT command, const std::function<void(CPropertySheet*)>& action)
  {
    bool ran = false;
    // The action must be queued before the command is sent, because the sheet runs modally inside
    // that SendMessage. The ASSERT leaves only this lambda, so a window that is no property sheet
    // leaves ran false; ran is set before the action so that a failed check inside it still counts
    // as a sheet that opened.
    AfxQueueModalAction([&](CWnd* d) {
      auto* sheet = dynamic_cast<CPropertySheet*>(d);
      ASSERT_NE(sheet, nullptr);
      ran = true;
      action(sheet);
    });
    // Returns only when the sheet has closed, so the action has to press a button that ends it.
    // Results the action stores in the caller's variables can be read after that.
    view->SendMessage(WM_COMMAND, command, 0);
    // An action that no window took up holds references to ran and action, which end with this
    // call. Left in the queue, it would run against dead variables when the next dialog opens.
    AfxClearModalActions();
    return ran;
  }

  // Looks on the active page only, so a test must switch to a control's page before asking for it.
  // The same holds for Text.
  static CWnd* Item(CPropertySheet* sheet, int id) { return sheet->GetActivePage()->GetDlgItem(id); }
  static CString Text(CPropertySheet* sheet, int id)
  {
    CString s;
    sheet->GetActivePage()->GetDlgItemText(id, s);
    return s;
  }

  lxtest::TempDir tempDir{"lxoptions"};
  std::string dir, registry;
  lxtest::RecordingUi ui;
  IMessageUi* previousUi = nullptr;
  AfxMessageBoxHook previousBox = nullptr;
  // Declared before files, which is built with its address. The frame follows files and is
  // therefore destroyed before it, so the pointer given to SetFileCommands stays valid for as long
  // as the frame lives.
  LXDocTemplate tmpl{101, RUNTIME_CLASS(CPlotDoc), RUNTIME_CLASS(CPlotFrame), RUNTIME_CLASS(CPlotView)};
  CAppFileCommands files{&tmpl};
  CMainFrame frame;
  // Borrowed pointers into the map that SetUp opened. The fixture doesn't delete them, and they
  // aren't to be used once TearDown has discarded the documents.
  CPlotFrame* plotFrame = nullptr;
  CPlotView* view = nullptr;
  CPlotDoc* doc = nullptr;
};

}  // namespace

// Checks which page each command opens: 1005 the first and 1160 the second, and a double click on
// the ruler also the second. The action only notes the index, and the comparison follows after the
// sheet has closed.
TEST_F(OptionsSheetWindowTest, CommandsOpenTheirPagesAndThePagesShowTheirCaptions)
{
  // No page has the index -1, so a sheet that never opened can't be taken for one that opened on
  // page 0.
  int firstPage = -1;
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    firstPage = sheet->GetActiveIndex();
    CString title;
    sheet->GetWindowText(title);
    EXPECT_STREQ(title, "Options");
    ASSERT_EQ(sheet->GetPageCount(), 4);
    // One control for each page, with its caption and the page's tab text. An empty caption means
    // that only the control's presence is checked.
    const struct {
      int page;
      int id;
      const char* caption;
      const char* tab;
    } pages[] = {
        {0, 2664, "Rec&tangle must fully surround", "General"},
        {1, 2660, "Show &rulers", "Rulers and Grid"},
        {2, 140, "", "Units"},
        {3, 3608, "", "Default Settings"},
    };
    for (const auto& p : pages) {
      sheet->SetActivePage(p.page);
      AfxPumpMessages();
      EXPECT_STREQ(sheet->GetActivePage()->m_strCaption, p.tab);
      ASSERT_NE(Item(sheet, p.id), nullptr) << p.tab;
      if (*p.caption) {
        EXPECT_STREQ(Text(sheet, p.id), p.caption);
      }
      const std::string shot = lxtest::ShotPath(("options_page_" + std::to_string(p.page) + ".png").c_str());
      EXPECT_TRUE(SaveWindowShot(sheet, shot.c_str())) << shot;
    }
    // Back to the first page, because Text reads from the active page and controls 155 and 149 are
    // on this one.
    sheet->SetActivePage(0);
    EXPECT_STREQ(Text(sheet, 155), "&Allow to check for program update periodically");
    EXPECT_STREQ(Text(sheet, 149), "Do not proje&ct bitmaps");
    sheet->PressButton(PSBTN_CANCEL);
  }));
  EXPECT_EQ(firstPage, 0);

  int rulerPage = -1;
  ASSERT_TRUE(RunSheet(1160, [&](CPropertySheet* sheet) {
    rulerPage = sheet->GetActiveIndex();
    sheet->PressButton(PSBTN_CANCEL);
  }));
  EXPECT_EQ(rulerPage, 1);

  // A double click on the ruler opens the same page.
  rulerPage = -1;
  // RunSheet can't be used here, as it sends its command to the view and this message goes to the
  // ruler. The index was set back to -1 above, so the result of the step before can't satisfy the
  // check.
  AfxQueueModalAction([&](CWnd* d) {
    rulerPage = static_cast<CPropertySheet*>(d)->GetActiveIndex();
    static_cast<CPropertySheet*>(d)->PressButton(PSBTN_CANCEL);
  });
  plotFrame->HorizontalRuler().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  AfxClearModalActions();
  EXPECT_EQ(rulerPage, 1);
}

TEST_F(OptionsSheetWindowTest, OkWithoutChangesWritesOnlyTheShowFlagsAndTheSnaps)
{
  g_app.WriteVersionedProfileInt("Settings", "Probe", 1);  // the store exists on disk
  // Read after the probe value was written, so the probe is in both readings and doesn't count as
  // a change.
  const std::string before = ReadFile(registry);
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    for (int i = 0; i < 4; ++i)
      sheet->SetActivePage(i);  // every page made and exchanged
    sheet->PressButton(PSBTN_OK);
  }));
  std::set<std::string> changed = ChangedValues(before, ReadFile(registry));
  // the dialog base's shared position is no option of the sheet
  for (auto it = changed.begin(); it != changed.end();)
    it = it->rfind("\"DlgPos", 0) == 0 ? changed.erase(it) : std::next(it);
  // Keeps only the part before the equals sign, with its quotes. The values themselves aren't
  // compared, just which keys OK has written.
  std::set<std::string> keys;
  for (const std::string& line : changed)
    keys.insert(line.substr(0, line.find('=')));
  // Comparing whole sets catches both a missing key and an extra one, so a page that stores an
  // untouched option fails here.
  EXPECT_EQ(keys, (std::set<std::string>{"\"ShowFlags\"", "\"xSnap\"", "\"ySnap\""}));
}

TEST_F(OptionsSheetWindowTest, OutOfRangeValuesKeepTheSheetOpenOnTheirPage)
{
  // Each value lies just outside a limit. The values on the upper limits, 0.5, 100 and 16, are
  // entered at the end of the test and must be accepted.
  const struct {
    int id;
    const char* text;
  } cases[] = {
      {2665, "0.019"},  // handle size below 0.02 in
      {2665, "0.51"},   // above 0.5 in
      {2675, "101"},    // undo levels
      {2678, "17"},     // recent files
  };
  for (const auto& c : cases) {
    ui.dialogs.clear();
    bool stayed = false;
    int page = -1;
    ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
      // Visits the last page and comes back, so OK is pressed on a sheet of which more than the
      // first page has been shown. The field to fill in is on page 0, which has to be active for
      // SetDlgItemText to reach it.
      sheet->SetActivePage(3);
      sheet->SetActivePage(0);
      sheet->GetActivePage()->SetDlgItemText(c.id, c.text);
      sheet->PressButton(PSBTN_OK);
      // Asked between the two buttons, while the sheet should still be there. The refused OK
      // leaves it open, so Cancel is needed to end the modal run and let RunSheet return.
      stayed = CWnd::IsWindow(sheet->m_hWnd) && sheet->IsWindowVisible();
      page = sheet->GetActiveIndex();
      sheet->PressButton(PSBTN_CANCEL);
    }));
    EXPECT_TRUE(stayed) << c.text;
    EXPECT_EQ(page, 0) << c.text;
    // Exactly one message for each refused value. The failure text tests the sizes first, because
    // it would otherwise read an element of an empty list.
    ASSERT_EQ(ui.dialogs.size(), 1u) << c.text << ": " << (ui.dialogs.empty() ? "" : ui.dialogs[0].text) << " | "
                                      << (ui.dialogs.size() > 1 ? ui.dialogs[1].text : "");
  }
  // In range: taken.
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    sheet->GetActivePage()->SetDlgItemText(2665, "0.5");
    sheet->GetActivePage()->SetDlgItemText(2675, "100");
    sheet->GetActivePage()->SetDlgItemText(2678, "16");
    sheet->PressButton(PSBTN_OK);
  }));
  // The size typed in inches is held in thousandths, so 0.5 gives 500.
  EXPECT_EQ(g_handleSize, 500);
  // The default of 0 differs from the expected number, so a value that was never written fails the
  // check.
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "MaxUndo", 0), 100u);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "MRUSize", 0), 16u);
}

TEST_F(OptionsSheetWindowTest, RulerLabelsKeepTheHeldPageUnitsUntilOKAndCancelRestoresThem)
{
  // Fixes the starting unit, since the label texts compared below depend on it.
  doc->SetPageUnits(PU_INCHES);
  CString ruler, grid, vruler;
  bool inchesKept = false;
  ASSERT_TRUE(RunSheet(1160, [&](CPropertySheet* sheet) {
    ruler = Text(sheet, 2680);
    grid = Text(sheet, 2683);
    vruler = Text(sheet, 2690);
    sheet->SetActivePage(2);
    // Changes the selection on the Units page without confirming it. The labels back on the ruler
    // page and the document's unit must both stay at inches, and Cancel then drops the selection.
    auto* units = static_cast<CComboBox*>(Item(sheet, 140));
    for (int i = 0; i < units->GetCount(); ++i)
      if (units->GetItemData(i) == 2)
        units->SetCurSel(i);
    sheet->SetActivePage(1);
    // the Units page reads its lists when the sheet is confirmed
    inchesKept = Text(sheet, 2680) == "R&uler Divisions per In:" && Text(sheet, 2693) == "Gr&id Divisions per In:";
    EXPECT_EQ(doc->GetPageUnits(), PU_INCHES);
    sheet->PressButton(PSBTN_CANCEL);
  }));
  EXPECT_STREQ(ruler, "R&uler Divisions per In:");
  EXPECT_STREQ(grid, "Gr&id Divisions per In:");
  // The vertical ruler's label has the same wording as the horizontal one, so the two are compared
  // with each other.
  EXPECT_STREQ(vruler, ruler);
  EXPECT_TRUE(inchesKept);
  EXPECT_EQ(doc->GetPageUnits(), PU_INCHES);
}

TEST_F(OptionsSheetWindowTest, ChangedRulerAndGridValuesReachTheViewTheRulersAndTheStore)
{
  ASSERT_TRUE(RunSheet(1160, [&](CPropertySheet* sheet) {
    // Four entries that end up in different places: 8 in the horizontal ruler, 4 in the view's
    // vertical grid divisions, and the two check boxes in the view's grid flag and vertical snap.
    // The numbers and the snap are looked up in the store as well.
    sheet->GetActivePage()->SetDlgItemText(2681, "8");
    sheet->GetActivePage()->SetDlgItemText(2694, "4");
    sheet->GetActivePage()->CheckDlgButton(2661, 1);
    sheet->GetActivePage()->CheckDlgButton(2696, 1);
    sheet->PressButton(PSBTN_OK);
  }));
  EXPECT_EQ(plotFrame->HorizontalRuler().GetDivisions(), 8);
  EXPECT_EQ(view->m_gridDivY, 4);
  EXPECT_TRUE(view->m_snapY);
  EXPECT_TRUE(view->m_showFlags & SHOW_GRID);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "xRulerDiv", 0), 8u);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "yGridDiv", 0), 4u);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "ySnap", 0), 1u);
  // 0 and 100 divisions are refused
  ui.dialogs.clear();
  ASSERT_TRUE(RunSheet(1160, [&](CPropertySheet* sheet) {
    // A refused number leaves the sheet on the ruler page with one message, so Cancel has to close
    // it. The list of messages was emptied just before, which makes the count below belong to this
    // attempt alone.
    sheet->GetActivePage()->SetDlgItemText(2684, "100");
    sheet->PressButton(PSBTN_OK);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    sheet->PressButton(PSBTN_CANCEL);
  }));
  EXPECT_EQ(ui.dialogs.size(), 1u);
}

TEST_F(OptionsSheetWindowTest, DistanceUnitChangeRelabelsRegionCircles)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  LINEBUNDLE line;
  FILLBUNDLE fill;
  DL_Solid* circle = CreateSolidObject(list, 8, 1126, 0, GRECT{-1000, 1000, 1000, -1000}, &line, &fill, 0, 0, 0);
  ASSERT_NE(circle, nullptr);
  circle->m_flags |= 0x10;
  *circle->ValueRef() = 1.0;  // one mile
  FONTBUNDLE font;
  font.height = 10;
  DL_Text* label = CreateTextObject(list, 11, GPOINT{0, 0}, 0, &font, "1 mi", 2, 1, 1);
  ASSERT_NE(label, nullptr);
  // Ties the text to the circle, so that a change of the circle's value can reach its label.
  // Without the link the label would have no owner to take a new number from.
  LinkLabelToOwner(circle, label);
  // Unit 1 is miles, to match the circle's value of one mile and its label. Selecting unit 2 then
  // has a known result: 1 mile is 1.609344 km.
  doc->m_distUnits = 1;
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    sheet->SetActivePage(2);
    auto* units = static_cast<CComboBox*>(Item(sheet, 142));
    for (int i = 0; i < units->GetCount(); ++i)
      if (units->GetItemData(i) == 2)  // kilometres
        units->SetCurSel(i);
    sheet->PressButton(PSBTN_OK);
  }));
  EXPECT_EQ(doc->m_distUnits, 2);
  EXPECT_NEAR(*circle->ValueRef(), 1.609344, 1e-4);
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with "1.6". How many decimals follow is left open.
  EXPECT_EQ(std::string(label->m_text).rfind("1.6", 0), 0u) << label->m_text;
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "DistUnits", 0), 2u);
}

// --- Default Settings -----------------------------------------------------------

class DefaultSettingsPageTest : public OptionsSheetWindowTest {
 protected:
  void SetUp() override
  {
    // The base fixture goes first: it sets dir, which the path below needs, and it clears the
    // current settings file, which would undo the load if it came later.
    OptionsSheetWindowTest::SetUp();
    settings = dir + "/map.set";
    std::ofstream out(settings, std::ios::binary);
    // Eight lines, one for each case the tests need: a record before any heading, two headings,
    // records with an option list of label=value pairs, a value of 7 that its list lacks, and an
    // empty value without a list.
    out << "; top comment\r\n"
           "fpeEnable = 0 ; enable checks\r\n"
           "; $Hdr(Printing)\r\n"
           "prCollate* = 1 ; collate $Opt(No=0,Yes=1)\r\n"
           "prReduce* = 2 ; how to reduce $Opt(t=0,f=1,i=2)\r\n"
           "; $Hdr(Gridding)\r\n"
           "gdMethod* = 7 ; method $Opt(d=0,i=1,k=2)\r\n"
           "fiFile* = ; title of the grid\r\n";
    // Closing writes out what the stream still buffers, so that the load on the next line sees the
    // whole file.
    out.close();
    ASSERT_TRUE(LoadSettingsFile(settings.c_str()));
  }
  void TearDown() override
  {
    // The settings path lies in this test's temporary directory, so it is dropped before the next
    // test starts.
    SetCurrentSettingsFile("");
    OptionsSheetWindowTest::TearDown();
  }
  static CTreeCtrl* Tree(CPropertySheet* s) { return static_cast<CTreeCtrl*>(Item(s, 3601)); }
  // The tree item by its text (depth first).
  static HTREEITEM Find(CTreeCtrl* tree, HTREEITEM from, const char* text)
  {
    // Goes through the given item and the siblings after it, and searches each one's children
    // before moving on. The first match wins. A null start, such as the child of an item that has
    // none, ends the recursion with null.
    for (HTREEITEM i = from; i; i = tree->GetNextSiblingItem(i)) {
      if (tree->GetItemText(i) == text)
        return i;
      if (HTREEITEM c = Find(tree, tree->GetChildItem(i), text))
        return c;
    }
    return nullptr;
  }
  std::string settings;
};

TEST_F(DefaultSettingsPageTest, TreeHasHeadingsAndOptionListsShowAsCombos)
{
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    sheet->SetActivePage(3);
    CTreeCtrl* tree = Tree(sheet);
    HTREEITEM root = tree->GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(tree->GetItemText(root), "fpeEnable");  // before the first heading: at the root
    HTREEITEM printing = tree->GetNextSiblingItem(root);
    ASSERT_NE(printing, nullptr);
    EXPECT_STREQ(tree->GetItemText(printing), "Printing");
    EXPECT_STREQ(tree->GetItemText(tree->GetChildItem(printing)), "prCollate");
    HTREEITEM gridding = tree->GetNextSiblingItem(printing);
    EXPECT_STREQ(tree->GetItemText(gridding), "Gridding");
    EXPECT_EQ(tree->GetNextSiblingItem(gridding), nullptr);

    // The list starts with "Internal Default", so option n, counted from 0, is entry n + 1. The
    // three options of prReduce make four entries, and its value 2 selects entry 3.
    tree->SelectItem(Find(tree, root, "prReduce"));
    auto* combo = static_cast<CComboBox*>(Item(sheet, 3603));
    EXPECT_TRUE(combo->IsWindowVisible());
    EXPECT_FALSE(Item(sheet, 3605)->IsWindowVisible());
    ASSERT_EQ(combo->GetCount(), 4);
    CString entry;
    combo->GetLBText(0, entry);
    EXPECT_STREQ(entry, "Internal Default");
    EXPECT_EQ(combo->GetCurSel(), 3);  // value 2: the third label "i"
    // The description is what stands between the semicolon and the $Opt mark, with its blanks
    // kept.
    EXPECT_STREQ(Text(sheet, 3602), " how to reduce ");
    EXPECT_EQ(static_cast<CComboBox*>(Item(sheet, 3607))->GetCurSel(), 2);  // "*"

    tree->SelectItem(Find(tree, root, "gdMethod"));  // 7 is no option
    // The list of gdMethod knows only 0, 1 and 2, so the value 7 falls back to the first entry.
    EXPECT_EQ(combo->GetCurSel(), 0);

    tree->SelectItem(Find(tree, root, "fiFile"));  // an empty value without list
    EXPECT_TRUE(Item(sheet, 3605)->IsWindowVisible());
    EXPECT_STREQ(Text(sheet, 3605), "Internal Default");

    tree->SelectItem(Find(tree, root, "Gridding"));  // a heading
    // A heading has no value of its own, so there is nothing to edit while it is selected.
    EXPECT_FALSE(Item(sheet, 3605)->IsWindowEnabled());
    EXPECT_FALSE(Item(sheet, 3607)->IsWindowEnabled());
    sheet->PressButton(PSBTN_CANCEL);
  }));
  EXPECT_TRUE(g_boxTexts.empty());  // nothing edited, nothing asked
}

TEST_F(DefaultSettingsPageTest, YesRewritesOnlyTheEditedLines)
{
  const std::string before = ReadFile(settings);
  g_boxAnswer = IDYES;
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    sheet->SetActivePage(3);
    CTreeCtrl* tree = Tree(sheet);
    tree->SelectItem(Find(tree, tree->GetRootItem(), "prCollate"));
    auto* combo = static_cast<CComboBox*>(Item(sheet, 3603));
    combo->SetCurSel(0);  // Internal Default: an empty value
    // Choosing an entry from code doesn't notify the page as a user's choice would, so the
    // notification is sent by hand.
    sheet->GetActivePage()->SendMessage(WM_COMMAND, MAKEWPARAM(3603, CBN_SELCHANGE), 0);
    // Moves on to a second record without confirming the first. Both edits must be kept until OK
    // for the file to show two changed lines.
    tree->SelectItem(Find(tree, tree->GetRootItem(), "fiFile"));
    sheet->GetActivePage()->SetDlgItemText(3605, "internal default");  // other letter case: a value
    sheet->GetActivePage()->SendMessage(WM_COMMAND, MAKEWPARAM(3605, EN_CHANGE), 0);
    sheet->PressButton(PSBTN_OK);
  }));
  ASSERT_EQ(g_boxTexts.size(), 1u);
  EXPECT_EQ(g_boxTexts[0], "Save changes to '" + settings + "'?");
  // Read back by an independent reader: only the two edited lines differ.
  const std::vector<std::string> diff = PythonLineDiff(dir, before, settings);
  // One line with the two counts, then the two edited lines. A rewrite that touched another line
  // would make the list longer.
  ASSERT_EQ(diff.size(), 3u);
  EXPECT_EQ(diff[0], "8 8");
  EXPECT_EQ(diff[1].rfind("prCollate*", 0), 0u) << diff[1];
  // With its blank, "= 1" matches only the old value and not the "Yes=1" of the option list, which
  // must still be there.
  EXPECT_EQ(diff[1].find("= 1"), std::string::npos) << diff[1];
  EXPECT_NE(diff[1].find("$Opt(No=0,Yes=1)"), std::string::npos);
  // Only the exact spelling "Internal Default" stands for an empty value; in small letters it is
  // written to the file as ordinary text.
  EXPECT_NE(diff[2].find("fiFile* = internal default"), std::string::npos) << diff[2];
}

TEST_F(DefaultSettingsPageTest, NoLeavesTheFileAndCancelKeepsTheSheetOpen)
{
  const std::string before = ReadFile(settings);
  const auto edit = [&](CPropertySheet* sheet) {
    sheet->SetActivePage(3);
    CTreeCtrl* tree = Tree(sheet);
    tree->SelectItem(Find(tree, tree->GetRootItem(), "fiFile"));
    sheet->GetActivePage()->SetDlgItemText(3605, "x");
    sheet->GetActivePage()->SendMessage(WM_COMMAND, MAKEWPARAM(3605, EN_CHANGE), 0);
  };
  // The first OK is answered with Cancel, which must leave the sheet open on its page. The action
  // then changes the answer to No and presses OK again, which closes the sheet without saving, so
  // the question is asked twice in one run.
  g_boxAnswer = IDCANCEL;
  bool stayed = false;
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    edit(sheet);
    sheet->PressButton(PSBTN_OK);
    stayed = sheet->IsWindowVisible() && sheet->GetActiveIndex() == 3;
    g_boxAnswer = IDNO;
    sheet->PressButton(PSBTN_OK);
  }));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(g_boxTexts.size(), 2u);
  EXPECT_EQ(ReadFile(settings), before);
}

TEST_F(DefaultSettingsPageTest, AMissingSettingsFileReportsItsPath)
{
  const std::string gone = dir + "/gone.set";
  // Replaces the file loaded by SetUp with a path that was never created. The page must then show
  // an empty tree and report the full path.
  SetCurrentSettingsFile(gone.c_str());
  ui.dialogs.clear();
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    sheet->SetActivePage(3);
    EXPECT_EQ(Tree(sheet)->GetCount(), 0u);
    sheet->PressButton(PSBTN_CANCEL);
  }));
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().text, "Unable to find " + gone);
}

// --- The shipped map.set --------------------------------------------------------------

TEST_F(OptionsSheetWindowTest, TheShippedSettingsFileInTheTreeAndAnEditReadBackByPython)
{
  // The test edits a copy, so the file in the source tree stays as it is. The braces around the
  // two streams close them before the copy is read.
  const std::string copy = dir + "/map.set";
  {
    std::ifstream in(std::string(LX_SOURCE_DIR) + "/loxmere/resources/data/map.set", std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  const std::string before = ReadFile(copy);
  ASSERT_TRUE(LoadSettingsFile(copy.c_str()));
  // an independent count of the headings and records
  const std::string script = dir + "/count.py";
  // Counts a heading for each comment line with a $Hdr mark and a record for each other line that
  // is neither blank nor a comment. The small file of the fixture above would give "2 5".
  std::ofstream(script) << "import re,sys\n"
                           "h=r=0\n"
                           "for line in open(sys.argv[1],newline='').read().splitlines():\n"
                           "    s=line.strip()\n"
                           "    if not s: continue\n"
                           "    if s.startswith(';'):\n"
                           "        h+= '$Hdr(' in s\n"
                           "    else: r+=1\n"
                           "print(h,r)\n";
  const std::string counted = dir + "/count.txt";
  ASSERT_EQ(std::system(("python3 '" + script + "' '" + copy + "' > '" + counted + "'").c_str()), 0);
  int headings = 0, records = 0;
  std::istringstream(ReadFile(counted)) >> headings >> records;
  // Lower bounds that keep the comparison with the tree meaningful: a failed count would leave
  // zeros, and an empty tree would then agree with them.
  ASSERT_GT(headings, 5);
  ASSERT_GT(records, 700);

  g_boxAnswer = IDYES;
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    sheet->SetActivePage(3);
    CTreeCtrl* tree = static_cast<CTreeCtrl*>(Item(sheet, 3601));
    int roots = 0, items = 0;
    HTREEITEM collate = nullptr;
    // Two levels are enough, as headings stand at the root and their records directly below.
    // Records before the first heading are roots too, which is why roots may outnumber the
    // headings while the total must match exactly.
    for (HTREEITEM h = tree->GetRootItem(); h; h = tree->GetNextSiblingItem(h)) {
      ++roots;
      ++items;
      for (HTREEITEM c = tree->GetChildItem(h); c; c = tree->GetNextSiblingItem(c)) {
        ++items;
        if (tree->GetItemText(c) == "prCollate")
          collate = c;
      }
    }
    EXPECT_EQ(items, headings + records);
    EXPECT_GE(roots, headings);
    ASSERT_NE(collate, nullptr);
    tree->SelectItem(collate);
    auto* combo = static_cast<CComboBox*>(Item(sheet, 3603));
    ASSERT_TRUE(combo->IsWindowVisible());
    ASSERT_EQ(combo->GetCount(), 3);  // Internal Default, No, Yes
    combo->SetCurSel(2);              // Yes = 1
    sheet->GetActivePage()->SendMessage(WM_COMMAND, MAKEWPARAM(3603, CBN_SELCHANGE), 0);
    sheet->PressButton(PSBTN_OK);
  }));
  ASSERT_EQ(g_boxTexts.size(), 1u);
  const std::vector<std::string> lines = PythonLineDiff(dir, before, copy);
  // The counts and a single changed line. This needs a prCollate in the copied file that isn't
  // already 1, or the edit would leave nothing to find.
  ASSERT_EQ(lines.size(), 2u);
  const std::string count = lines[0].substr(0, lines[0].find(' '));
  EXPECT_EQ(lines[0], count + " " + count);  // as many lines as before
  EXPECT_EQ(lines[1].rfind("prCollate* = 1", 0), 0u) << lines[1];
  // The base fixture's TearDown doesn't clear the current settings file, so this test does it
  // itself.
  SetCurrentSettingsFile("");
}

// --- What OK writes back beyond the settings --------------------------------------

namespace {

// The panes as the sheet reaches them.
class PaneSpy : public CFrameServices {
 public:
  void ShowPaneContents(bool) override {}
  void UpdatePanesForDocument(CDocument*) override {}
  void ClearMapPanes() override {}
  void RefreshPanes(bool, int) override {}
  // The one call these tests count; the other overrides do nothing, which keeps the sheet from
  // reaching real panes.
  void UpdatePanesForSelection() override { ++selectionUpdates; }
  void ShowMapContextMenu(CWnd*, POINT) override {}
  int selectionUpdates = 0;
};

// Counters for the lambdas installed by the fixture below. Those capture nothing, so they can
// count only in globals, and SetUp sets these back to 0 for each test.
int g_scaleUpdates = 0, g_territoryFlags = 0, g_territoryRefreshes = 0, g_graticuleLimits = 0;

// Selects the entry of a combo whose item data is `data`; false without one.
bool SelectData(CComboBox* combo, DWORD_PTR data)
{
  // Takes the first match. Like other selections made from code, it tells the page nothing; the
  // Units page reads its lists when OK is pressed.
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemData(i) == data) {
      combo->SetCurSel(i);
      return true;
    }
  return false;
}

// Any entry whose item data differs from `data`; its data, or -1.
long SelectOther(CComboBox* combo, DWORD_PTR data)
{
  // Lets a test force a real change without knowing which units a list offers. With no other entry
  // the selection stays as it was, and -1 tells the caller.
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemData(i) != data) {
      combo->SetCurSel(i);
      return static_cast<long>(combo->GetItemData(i));
    }
  return -1;
}

// Replaces the calls that OK makes into other parts of the program with counters, so a test can
// tell whether a change led to a refresh and how often. The previous entries and panes are put
// back afterwards.
class OptionsWriteBackTest : public OptionsSheetWindowTest {
 protected:
  void SetUp() override
  {
    OptionsSheetWindowTest::SetUp();
    previousEntries = GetMapTypeRefreshEntries();
    // Starts from a copy of the installed entries and replaces three of them, so the others go on
    // working. The base SetUp has already opened the map, and the counters are zeroed after that,
    // so they show only what the test itself causes.
    MapTypeRefreshEntries e = previousEntries;
    e.updateScaleObjects = [](CPlotDoc*) { ++g_scaleUpdates; };
    e.flagTerritoryRecompute = [](PlotLayer*) { ++g_territoryFlags; };
    e.refreshTerritoryManager = [](CPlotDoc*) { ++g_territoryRefreshes; };
    SetMapTypeRefreshEntries(e);
    SetOptionsGraticuleLimits([](GraticuleRecord*) { ++g_graticuleLimits; });
    g_scaleUpdates = g_territoryFlags = g_territoryRefreshes = g_graticuleLimits = 0;
    previousPanes = SetFrameServices(&panes);
  }
  void TearDown() override
  {
    // The panes object is a member of this fixture, so the program must let go of its address
    // before the fixture is destroyed.
    SetFrameServices(previousPanes);
    SetOptionsGraticuleLimits(nullptr);
    SetMapTypeRefreshEntries(previousEntries);
    OptionsSheetWindowTest::TearDown();
  }
  MapTypeRefreshEntries previousEntries;
  PaneSpy panes;
  CFrameServices* previousPanes = nullptr;
};

}  // namespace

TEST_F(OptionsWriteBackTest, HandleSizeRecreatesTheHandles)
{
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    sheet->GetActivePage()->SetDlgItemText(2665, "0.5");
    sheet->PressButton(PSBTN_OK);
  }));
  // Kept from the first OK, because the second one overwrites the global.
  const int wide = g_handleWidth;
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    sheet->GetActivePage()->SetDlgItemText(2665, "0.25");
    sheet->PressButton(PSBTN_OK);
  }));
  EXPECT_EQ(g_handleSize, 250);
  EXPECT_GT(wide, 0);
  // Half the size gives half the width; the allowance of 1 covers rounding to whole units.
  EXPECT_NEAR(g_handleWidth * 2, wide, 1);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "HandleSize", 0), 250u);
  // the managers and the inspector followed each OK
  EXPECT_EQ(panes.selectionUpdates, 2);
}

TEST_F(OptionsWriteBackTest, PageUnitsUpdateTheScaleBarsAndCoordinateUnitsTheGraticule)
{
  doc->SetPageUnits(PU_INCHES);
  // a graticule over limits of its own: recomputed after a coordinate unit change
  doc->m_mapFrame.graticule.Flags = GRAT_SHOW_LON;
  ASSERT_NE(doc->GetCoordSystemKind(), 0);
  long coordUnits = -1;
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    sheet->SetActivePage(2);
    ASSERT_TRUE(SelectData(static_cast<CComboBox*>(Item(sheet, 140)), PU_CENTIMETRES));
    // Which unit gets chosen depends on the list, so its data is kept to compare with the document
    // and the store.
    coordUnits = SelectOther(static_cast<CComboBox*>(Item(sheet, 139)), doc->m_coordDisplayUnits);
    sheet->PressButton(PSBTN_OK);
  }));
  ASSERT_GE(coordUnits, 0);
  EXPECT_EQ(doc->GetPageUnits(), PU_CENTIMETRES);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "PageUnits", 0), unsigned(PU_CENTIMETRES));
  EXPECT_EQ(g_scaleUpdates, 1);
  EXPECT_EQ(doc->m_coordDisplayUnits, coordUnits);
  // The default 99 keeps a missing value from reading as 0, which could itself be the chosen unit.
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "CoordDisplayUnits", 99), unsigned(coordUnits));
  EXPECT_EQ(g_graticuleLimits, 1);
  // automatic limits, or nothing changed: the graticule is left alone, and
  // the scale bars too
  doc->m_mapFrame.graticule.Flags = GRAT_SHOW_LON | GRAT_AUTO_RANGE;
  // The coordinate unit changes again, but the graticule now has automatic limits and the page
  // unit stays the same. Both counters must therefore still stand at 1 from the first run.
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    sheet->SetActivePage(2);
    SelectOther(static_cast<CComboBox*>(Item(sheet, 139)), doc->m_coordDisplayUnits);
    sheet->PressButton(PSBTN_OK);
  }));
  EXPECT_EQ(g_graticuleLimits, 1);
  EXPECT_EQ(g_scaleUpdates, 1);
}

TEST_F(OptionsWriteBackTest, AUnitChangeRecomputesATerritoryMapWithItsGeographicalSummary)
{
  PlotLayer* layer = doc->GetActiveLayer();
  ASSERT_NE(layer, nullptr);
  // The layer's own type and data are set aside while it plays a territory map, and put back at
  // the end.
  const WORD oldType = layer->GetMapType();
  MapTypeData* oldData = layer->GetMapTypeData();
  auto* territory = new TerritoryMapData;
  layer->SetMapType(MAP_TERRITORY);
  layer->SetMapTypeData(territory);
  // The 0x4 flag decides: with it, alone or together with 0x8, a unit change causes one recompute,
  // and without it none.
  const struct {
    WORD flags;
    int recomputes;
  } cases[] = {{0x4, 1}, {0x0, 0}, {0x4 | 0x8, 1}};
  for (const auto& c : cases) {
    territory->flags = c.flags;
    g_territoryFlags = g_territoryRefreshes = 0;
    ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
      sheet->SetActivePage(2);
      // Picks a unit other than the current one in each round, so each OK really changes the unit
      // and the flags alone explain the count.
      ASSERT_GE(SelectOther(static_cast<CComboBox*>(Item(sheet, 142)), doc->m_distUnits), 0);
      sheet->PressButton(PSBTN_OK);
    }));
    EXPECT_EQ(g_territoryFlags, c.recomputes) << c.flags;
    EXPECT_EQ(g_territoryRefreshes, c.recomputes) << c.flags;
  }
  // no unit changed: nothing recomputed
  territory->flags = 0x4;
  g_territoryFlags = 0;
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) { sheet->PressButton(PSBTN_OK); }));
  EXPECT_EQ(g_territoryFlags, 0);
  // The layer gets its old data back before the territory record is deleted, so it never points to
  // freed memory.
  layer->SetMapTypeData(oldData);
  layer->SetMapType(oldType);
  delete territory;
}

TEST_F(OptionsWriteBackTest, SymbolSizingReachesTheImageLibrary)
{
  const int before = GetSymbolSizingMethod();
  ASSERT_TRUE(RunSheet(1005, [&](CPropertySheet* sheet) {
    auto* combo = static_cast<CComboBox*>(Item(sheet, 147));
    ASSERT_EQ(combo->GetCount(), 2);
    // Entry 0 is method 1 and entry 1 is method 2. If the method was 1, entry 0 is shown, the test
    // selects entry 1, and OK must make it 2; from 2 it goes the other way.
    EXPECT_EQ(combo->GetCurSel(), before == 1 ? 0 : 1);
    combo->SetCurSel(before == 1 ? 1 : 0);
    sheet->PressButton(PSBTN_OK);
  }));
  const int after = before == 1 ? 2 : 1;
  EXPECT_EQ(GetSymbolSizingMethod(), after);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "SymbolSizingMethod", 0), unsigned(after));
  // the stored method as start-up reads it: 1 stays 1, anything else is 2
  for (const auto& [stored, read] : {std::pair{1, 1}, {2, 2}, {3, 2}, {0, 2}, {-1, 2}}) {
    g_app.WriteVersionedProfileInt("Settings", "SymbolSizingMethod", stored);
    EXPECT_EQ(ReadSymbolSizingMethod(), read) << stored;
    // The stored number is checked twice, once as it is read and once after it has been handed to
    // the image library, so a 3 must arrive there as 2.
    HandDrawingSettingsToImageLibrary();
    EXPECT_EQ(GetSymbolSizingMethod(), read) << stored;
  }
}
