// The data-file dialog in the program's real windows, off screen: Load Data
// lists the worksheet formats in the program's order and merges several
// chosen files one below the other into the layer's data; a choice too
// large for the dialog's answer is refused with its message; the worksheet
// window's Merge command places a file at the active cell in a new
// worksheet of the layer that Undo takes back; Reload Data of an edited
// worksheet offers the edits for a new file and never writes over the data
// file; the Data page opens a new data file; Create Data counts under its
// gauges, and Esc leaves the worksheet as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "app/DocTemplates.h"
#include "app/LibraryBinding.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "afx/PropSheet.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/DataPage.h"
#include "linkcommands/DataFileDialog.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "states_fixture.h"
#include "shell/DefaultSettings.h"
#include "win/files.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "app/MainFrame.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "panes/DataManagers.h"
#include "testmain/TestInput.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& text)
{
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string Cell(LXWksDoc* worksheet, int row, int col)
{
  char buffer[256] = "";
  g_wks.engine.wksGetCellText(worksheet->GetSheetWindow(), row, col, buffer, sizeof buffer);
  return buffer;
}

int UsedRows(LXWksDoc* worksheet)
{
  int fr, fc, lr, lc;
  if (!g_wks.engine.wksGetUsedRange(worksheet->GetSheetWindow(), &fr, &fc, &lr, &lc) || lr < fr)
    return 0;
  return lr + 1;
}

std::vector<std::string> g_boxes;
int g_boxAnswer = IDNO;
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.emplace_back(text ? text : "");
  return g_boxAnswer;
}

long g_now = 0;
long AdvancingClock() { return g_now += 200; }
std::vector<std::string> g_gauges;
std::string g_escAt;  // the gauge text whose Esc cancels ("" none)
bool PollGauge()
{
  CMapStatusBar* bar = GetMapStatusBar();
  const std::string text = bar ? static_cast<const char*>(bar->GetPaneText(0)) : "";
  if (!text.empty() && (g_gauges.empty() || g_gauges.back() != text))
    g_gauges.push_back(text);
  return !g_escAt.empty() && text == g_escAt;
}

class DataFileDialogRoad : public lxtest::StatesFixture {
 protected:
  // The default settings the program keeps (the data folder among them).
  void BeforeStart() override
  {
    StatesFixture::BeforeStart();
    fs::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", programDir / "map.set",
                  fs::copy_options::overwrite_existing);
  }
  // The states' data file in a folder of its own, where the tests write theirs.
  std::string StatesDataFile() override
  {
    data = root / "data";
    fs::create_directories(data);
    states = data / "chart_states.csv";
    fs::copy_file(LX_SOURCE_DIR "/loxmere/maps/tests/chart_states.csv", states);
    return states.string();
  }
  void SetUp() override
  {
    StatesFixture::SetUp();
    if (HasFatalFailure())
      return;
    oldHook = AfxSetMessageBoxHook(&RecordBox);
    g_boxes.clear();
    ui.dialogs.clear();
  }
  void TearDown() override
  {
    if (oldClock) {
      SetGaugeClock(oldClock);
      SetInterruptPoll(oldPoll);
    }
    AfxSetMessageBoxHook(oldHook);
    StatesFixture::TearDown();
  }

  // The data-file dialog answered with the files (each in quotes when
  // several, as the dialog's name box holds them); what it showed is kept.
  void ChooseFiles(const std::vector<fs::path>& files)
  {
    AfxQueueModalAction([this, files](CWnd* d) {
      auto* dialog = dynamic_cast<CDataFileDialog*>(d);
      if (!dialog) {
        static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
        return;
      }
      shownTitle = dialog->m_ofn.lpstrTitle ? dialog->m_ofn.lpstrTitle : "";
      shownFilters = dialog->GetFilterTexts();
      shownFormats = dialog->ListedFormats();
      std::string box;
      for (const fs::path& f : files)
        box += (files.size() > 1 ? "\"" + f.string() + "\" " : f.string());
      dialog->SetFileNameText(box.c_str());
      dialog->Accept();
    });
  }
  // The next dialog closed with OK (the ID column of the data file).
  void AnswerOK()
  {
    AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
  }
  CView* WorksheetView(LXWksDoc* worksheet)
  {
    POSITION pos = worksheet->GetFirstViewPosition();
    return pos ? worksheet->GetNextView(pos) : nullptr;
  }

  fs::path data, states;
  std::string shownTitle;
  std::vector<CString> shownFilters;
  std::vector<int> shownFormats;
  AfxMessageBoxHook oldHook = nullptr;
  GaugeClock oldClock = nullptr;
  InterruptPoll oldPoll = nullptr;
};

// Load Data (Ctrl+G): "Open Data File" lists "All Recognized Types" first
// and the engine's formats in the program's order; two files chosen at
// once go one below the other into a new worksheet of the layer, the
// folder is remembered and the force-options flag is kept in map.ini.
TEST_F(DataFileDialogRoad, LoadDataMergesTwoChosenFilesOneBelowTheOther)
{
  const fs::path first = data / "north.csv", second = data / "south.csv";
  Write(first, "PID,Farms\nME,11\nNH,12\n");
  Write(second, "VT,13\nNY,14\nPA,15\n");
  LXWksDoc* before = layer->GetLinkedWorksheet();
  ChooseFiles({first, second});
  AnswerOK();
  frame->SendMessage(WM_COMMAND, 1002);
  AfxPumpMessages();

  EXPECT_EQ(shownTitle, "Open Data File");
  ASSERT_GE(shownFilters.size(), 4u);
  EXPECT_EQ(std::string(shownFilters[0]), "All Recognized Types");
  EXPECT_EQ(std::string(shownFilters[shownFilters.size() - 2]), "All Files (*.*)");
  // the preferred formats the engine has come first, in the program's order
  const std::vector<int> preferred = {5, 2, 1, 12, 14, 3, 4};
  std::vector<int> present;
  for (int code : preferred)
    if (std::find(shownFormats.begin(), shownFormats.end(), code) != shownFormats.end())
      present.push_back(code);
  ASSERT_GE(present.size(), 3u) << "the engine reads Dat, Csv and Text at least";
  for (size_t i = 0; i < present.size(); ++i)
    EXPECT_EQ(shownFormats[i], present[i]) << "position " << i;

  LXWksDoc* merged = layer->GetLinkedWorksheet();
  ASSERT_NE(merged, nullptr);
  EXPECT_NE(merged, before) << "the layer gets a new worksheet; Undo gives the old one back";
  EXPECT_EQ(Cell(merged, 0, 0), "PID");
  EXPECT_EQ(Cell(merged, 2, 0), "NH");
  EXPECT_EQ(Cell(merged, 3, 0), "VT") << "the second file directly below the first";
  EXPECT_EQ(Cell(merged, 5, 1), "15");
  EXPECT_EQ(UsedRows(merged), 6);
  EXPECT_EQ(std::string(layer->m_dataPath), second.string());
  char folder[512] = "";
  GetDefSetText(DS_datFile, "", folder, sizeof folder);
  EXPECT_EQ(std::string(folder), data.string() + "/");
  EXPECT_EQ(GetPrivateProfileIntA("Worksheet", "ForceOptions", 7, g_wks.iniFile.c_str()), 0)
      << "the dialog writes its flag when it goes";
}

// More names than the dialog's answer holds: "Too many files chosen", and
// the layer keeps its data.
TEST_F(DataFileDialogRoad, TooManyFilesForTheAnswerAreRefusedWithTheMessage)
{
  std::vector<fs::path> files;
  for (int i = 0; i < 8; ++i) {
    files.push_back(data / ("a_rather_long_data_file_name_number_" + std::to_string(i) + ".csv"));
    Write(files.back(), "PID,V\nAL,1\n");
  }
  LXWksDoc* before = layer->GetLinkedWorksheet();
  ChooseFiles(files);
  frame->SendMessage(WM_COMMAND, 1002);
  AfxPumpMessages();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Too many files chosen"), std::string::npos) << ui.dialogs[0].text;
  EXPECT_EQ(layer->GetLinkedWorksheet(), before);
  EXPECT_EQ(std::string(layer->m_dataPath), states.string());
}

// Merge (Ctrl+M) in the layer's worksheet window: "Merge Data File"; the
// file's first row goes in at the active cell (row 9, column 2), the cells
// held before stay where they were, in a new worksheet of the layer; Undo
// links the layer to its data file as before.
TEST_F(DataFileDialogRoad, MergeInTheWorksheetWindowPlacesTheFileAtTheActiveCell)
{
  frame->SendMessage(WM_COMMAND, 1003);  // WorkSheet
  AfxPumpMessages();
  LXWksDoc* before = layer->GetLinkedWorksheet();
  ASSERT_NE(before, nullptr);
  CView* sheetView = WorksheetView(before);
  ASSERT_NE(sheetView, nullptr);
  const std::string keptBelow = Cell(before, 20, 2), keptHeader = Cell(before, 0, 1);
  const std::string heldAtTheCell = Cell(before, 9, 2);
  ASSERT_FALSE(keptBelow.empty());
  const fs::path extra = data / "extra.csv";
  Write(extra, "one,two\nthree,four\n");
  g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), 9, 2);
  ChooseFiles({extra});
  sheetView->SendMessage(WM_COMMAND, 19100);
  AfxPumpMessages();
  EXPECT_EQ(shownTitle, "Merge Data File");
  LXWksDoc* merged = layer->GetLinkedWorksheet();
  ASSERT_NE(merged, nullptr);
  EXPECT_NE(merged, before);
  ASSERT_NE(doc->m_pUndoList, nullptr);
  EXPECT_EQ(doc->m_pUndoList->nameId, 7365) << "one step \"Data File\"";
  EXPECT_EQ(Cell(merged, 9, 2), "one");
  EXPECT_EQ(Cell(merged, 10, 3), "four");
  EXPECT_EQ(Cell(merged, 20, 2), keptBelow);
  EXPECT_EQ(Cell(merged, 0, 1), keptHeader);
  EXPECT_EQ(std::string(layer->m_dataPath), states.string()) << "a merge keeps the layer's data file";
  EXPECT_EQ(ReadAll(states), ReadAll(LX_SOURCE_DIR "/loxmere/maps/tests/chart_states.csv"));

  // Edit > Undo in the map's window
  auto* mapFrame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
  ASSERT_NE(mapFrame, nullptr);
  frame->MDIActivate(mapFrame);
  AfxPumpMessages();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(doc->m_pUndoList, nullptr) << "undone";
  LXWksDoc* back = layer->GetLinkedWorksheet();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Cell(back, 9, 2), heldAtTheCell) << "the data file's cells of before";
  EXPECT_EQ(Cell(back, 20, 2), keptBelow);
}

// Reload Data of an edited worksheet asks whether the edits go to a new
// file: No reads the data file again; Yes saves them under the name chosen
// in Save As. The data file itself is never written.
TEST_F(DataFileDialogRoad, ReloadDataOffersTheEditsForANewFile)
{
  // Reload Data is for thematic maps: a hatch map with the dialog's choices
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1081));
  AfxPumpMessages();
  AfxClearModalActions();
  ASSERT_NE(layer->GetMapType(), MAP_BASE);
  ASSERT_TRUE(Enabled(1281));
  const std::string original = ReadAll(states);
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  const std::string was = Cell(worksheet, 1, 1);
  ASSERT_FALSE(was.empty());
  g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), 1, 1, "Edited", WKS_TEXT);
  worksheet->SetModifiedFlag(true);

  g_boxAnswer = IDNO;
  frame->SendMessage(WM_COMMAND, 1281);  // Reload Data
  AfxPumpMessages();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Save changes to worksheet \r\n" + states.string() + " \r\nto a new file?");
  EXPECT_EQ(Cell(layer->GetLinkedWorksheet(), 1, 1), was) << "the data file read again";
  EXPECT_EQ(ReadAll(states), original);

  worksheet = layer->GetLinkedWorksheet();
  g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), 1, 1, "Edited", WKS_TEXT);
  worksheet->SetModifiedFlag(true);
  const fs::path kept = data / "kept.csv";
  bool saveAsShown = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* save = dynamic_cast<CFileDialog*>(d);
    if (!save) {
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
      return;
    }
    saveAsShown = !save->m_bOpenFileDialog;
    save->SetFileNameText(kept.c_str());
    save->Accept();
  });
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });  // options
  g_boxes.clear();
  g_boxAnswer = IDYES;
  frame->SendMessage(WM_COMMAND, 1281);
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_TRUE(saveAsShown);
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_NE(ReadAll(kept).find("Edited"), std::string::npos);
  EXPECT_EQ(ReadAll(states), original) << "the data file is not written over";
}

// The Data page of the Line Graph Map sheet: the "Open File" button of its
// data-file box chooses a new data file; the page lists the new file's
// columns and OK links the layer to it.
TEST_F(DataFileDialogRoad, TheDataPageOpensANewDataFileWithItsButton)
{
  const fs::path other = data / "population.csv";
  Write(other, "Code,Population,Towns\nAL,5,40\nAZ,7,31\nAR,3,22\nCA,39,80\nCO,6,27\n");
  std::string shownFile;
  std::vector<std::string> variables;
  bool pageFound = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    sheet->SetActivePage(0);
    auto* page = dynamic_cast<CDataPage*>(sheet->GetPage(0));
    if (page && page->m_fileEdit.GetSafeHwnd()) {
      pageFound = true;
      ChooseFiles({other});
      page->m_fileEdit.SendMessage(WM_COMMAND, ID_FNE_OPENFILE, 0);  // the box's "Open File" button
      CString text;
      page->GetDlgItemText(400, text);
      shownFile = text.c_str();
      auto* combo = static_cast<CComboBox*>(page->GetDlgItem(100));
      for (int i = 0; i < combo->GetCount(); ++i) {
        CString item;
        combo->GetLBText(i, item);
        variables.push_back(item.c_str());
      }
    }
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1088));  // Line Graph Map
  AfxPumpMessages();
  AfxClearModalActions();
  ASSERT_TRUE(pageFound) << "the Data page with its file box";
  EXPECT_EQ(shownTitle, "Open Data File");
  EXPECT_EQ(shownFile, other.string());
  ASSERT_EQ(variables.size(), 3u);
  EXPECT_NE(variables[1].find("Population"), std::string::npos) << variables[1];
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  char linked[512];
  GetWorksheetPath(layer->GetLinkedWorksheet(), linked, sizeof linked);
  EXPECT_EQ(std::string(linked), other.string());
  EXPECT_EQ(Cell(layer->GetLinkedWorksheet(), 4, 1), "39");
}

// Create Data (counts of each unique value of the PID column): the status
// bar shows "Computing global data..." and "Writing counts..."; Esc while
// the counts are written leaves the worksheet without them.
TEST_F(DataFileDialogRoad, CreateDataCountsUnderItsGaugesAndEscLeavesTheSheetAsItWas)
{
  oldClock = SetGaugeClock(AdvancingClock);
  oldPoll = SetInterruptPoll(PollGauge);
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  int fr, fc, lr, lc;
  ASSERT_TRUE(g_wks.engine.wksGetUsedRange(worksheet->GetSheetWindow(), &fr, &fc, &lr, &lc));
  const int output = lc + 1;
  auto createData = [this]() {
    AfxQueueModalAction([](CWnd* d) {
      static_cast<CComboBox*>(d->GetDlgItem(100))->SetCurSel(0);  // counts of each unique value
      d->SendMessage(WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE), 0);
      static_cast<CComboBox*>(d->GetDlgItem(101))->SetCurSel(0);  // Column A: PID
      d->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
      d->CheckDlgButton(103, 1);  // first row as label
      d->CheckDlgButton(106, 0);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Tools", 1008));
    AfxPumpMessages();
    AfxClearModalActions();
  };

  g_escAt = "Writing counts...";
  g_gauges.clear();
  createData();
  EXPECT_NE(std::find(g_gauges.begin(), g_gauges.end(), "Computing global data..."), g_gauges.end())
      << ::testing::PrintToString(g_gauges);
  EXPECT_NE(std::find(g_gauges.begin(), g_gauges.end(), "Writing counts..."), g_gauges.end());
  EXPECT_EQ(Cell(worksheet, 0, output), "") << "nothing of the counts stays";
  EXPECT_EQ(Cell(worksheet, 5, output), "");

  g_escAt.clear();
  createData();
  EXPECT_EQ(Cell(worksheet, 0, output), "Counts of Each Unique Data Value");
  EXPECT_EQ(Cell(worksheet, 5, output), "1");
}

// Load Data while the layer's worksheet has edits: "Save changes to
// worksheet  <path> ?"; Cancel ends the command with the edits kept, No
// lets them go and the dialog opens.
TEST_F(DataFileDialogRoad, LoadDataAsksAboutTheWorksheetsEditsFirst)
{
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), 1, 1, "Edited", WKS_TEXT);
  worksheet->SetModifiedFlag(true);
  bool dialogShown = false;
  AfxQueueModalAction([&](CWnd* d) {
    dialogShown = true;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  g_boxAnswer = IDCANCEL;
  frame->SendMessage(WM_COMMAND, 1002);
  AfxPumpMessages();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Save changes to worksheet  " + states.string() + " ?");
  EXPECT_FALSE(dialogShown);
  EXPECT_TRUE(worksheet->IsModified());
  EXPECT_EQ(Cell(worksheet, 1, 1), "Edited");

  g_boxes.clear();
  g_boxAnswer = IDNO;
  frame->SendMessage(WM_COMMAND, 1002);
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_TRUE(dialogShown) << "No goes on to the data-file dialog";
  EXPECT_FALSE(layer->GetLinkedWorksheet()->IsModified());
  EXPECT_EQ(ReadAll(states), ReadAll(LX_SOURCE_DIR "/loxmere/maps/tests/chart_states.csv"));
}

// Load Data with two files whose second cannot be read: the layer is left
// with the new empty worksheet (Undo gives the old one back), and the Data
// Manager, which listed Kansas' row of the old worksheet, lists nothing of
// it any more.
TEST_F(DataFileDialogRoad, AMergeThatFailsLeavesTheDataManagerWithoutTheOldRows)
{
  frame->ShowControlBar(&frame->Pane(PaneData), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  CDataManagerBar* pane = CDataManagerBar::GetInstance();
  ASSERT_NE(pane, nullptr);
  DL_Area* kansas = lxtest::StateByPid(layer, "KS");
  ASSERT_NE(kansas, nullptr);
  lxtest::ClickOnState(view, kansas);
  ASSERT_TRUE(kansas->IsSelected());
  ASSERT_GT(pane->Grid().GetRowCount(), 0) << "the pane lists Kansas' row";
  LXWksDoc* before = layer->GetLinkedWorksheet();

  const fs::path first = data / "north.csv", missing = data / "nowhere.csv";
  Write(first, "PID,Farms\nME,11\n");
  ChooseFiles({first, missing});
  frame->SendMessage(WM_COMMAND, 1002);
  AfxPumpMessages();
  AfxClearModalActions();

  ASSERT_NE(layer->GetLinkedWorksheet(), before) << "the layer has the new worksheet";
  for (int r = 0; r < pane->Grid().GetRowCount(); ++r)
    EXPECT_TRUE(std::string(pane->Grid().GetCell(r, 1).GetString()).empty())
        << "row " << r << " still shows " << pane->Grid().GetCell(r, 1).GetString();
}

}  // namespace
