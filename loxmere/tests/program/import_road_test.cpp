// The import road in the program's real windows, off screen: Ctrl+I in the
// map window, the import's open dialog with "Specify import options"
// ticked, the "Import Options" sheet, and what the map and its undo journal
// hold afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "afx/WinDefs.h"
#include "app/MainFrame.h"
#include "app/LibraryBinding.h"
#include "app/SplashWindow.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "data/ImportOptionsSheet.h"
#include "docking/Docking.h"
#include "document/DocumentFile.h"
#include "document/PageCoordinates.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/LinkCommands.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "shell/MessageDialog.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksFiles.h"
#include "zadeva/General.h"
#include "gauge_watch.h"
#include "program_fixture.h"
#include "states_fixture.h"
#include "projection/DatumConverter.h"
#include "projection/Projection.h"
#include "screenshot/Picture.h"
#include "testmain/TestInput.h"

namespace {

std::string Sample(const char* name) { return std::string(LX_SOURCE_DIR) + "/samples/" + name; }

constexpr int kOptionsBox = 103;  // "Specify import options" in the open dialog
constexpr int kAppendBox = 102;   // "&Append image"

class ImportRoad : public lxtest::ProgramFixture {
 protected:
  // the import and worksheet filters the build made, beside the program
  void BeforeStart() override
  {
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    VKSetProgramFolder(LX_PROGRAM_DIR);  // the worksheet engine with its filters
    SetWksFilterFolder(LX_PROGRAM_DIR);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    if (!scratch.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(scratch, ec);
    }
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
    SetWksFilterFolder(nullptr);
    VKSetProgramFolder(nullptr);
  }

  CDisplayList* List() { return doc->GetActiveLayer()->GetDisplayList(); }
  // A folder for this test's own files, removed when the test ends.
  std::filesystem::path Scratch(const std::string& stem)
  {
    scratch = std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    return scratch;
  }
  std::filesystem::path scratch;
  std::vector<DL_Curve*> Curves()
  {
    std::vector<DL_Curve*> out;
    for (POSITION p = List()->GetHeadPosition(); p;)
      if (auto* c = dynamic_cast<DL_Curve*>(List()->GetNextObject(p)))
        out.push_back(c);
    return out;
  }
  std::vector<DL_Area*> Areas()
  {
    std::vector<DL_Area*> out;
    for (POSITION p = List()->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(List()->GetNextObject(p)))
        out.push_back(a);
    return out;
  }
  std::string Texts()
  {
    std::string s;
    for (const lxtest::DialogCall& d : ui.dialogs)
      s += "[" + d.text + "] ";
    return s;
  }

  // The import's open dialog, as a user answers it: the options box ticked,
  // the file named, Open.
  void AnswerOpenDialog(const std::string& path, bool options = true)
  {
    AfxQueueModalAction([path, options](CWnd* w) {
      auto* d = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(d, nullptr);
      d->SetCheckBox(kOptionsBox, options);
      d->SetFileNameText(path.c_str());
      d->Accept();
    });
  }
  // The open dialog with "&Append image" ticked and no import options.
  void AnswerAppending(const std::string& path)
  {
    AfxQueueModalAction([path](CWnd* w) {
      auto* d = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(d, nullptr);
      d->SetCheckBox(kOptionsBox, false);
      d->SetCheckBox(kAppendBox, true);
      d->SetFileNameText(path.c_str());
      d->Accept();
    });
  }
  // Ctrl+I in the map window.
  void PressCtrlI()
  {
    CSplashWnd::HideSplash();  // a key while it shows only hides it
    view->SetFocus();
    AfxPumpMessages();
    BCGPTypeKey(view, 'I', TRUE, FALSE);
    AfxPumpMessages();
  }
};

// The sheet as a user answers it: with visitIdPage the "IDs And Limits" tab
// is opened (the arrow key in the tab row) before OK. pages: the sheet's
// pages; activeCaption: the page shown at OK.
void AnswerOptionsSheet(bool visitIdPage, int* pages, std::string* activeCaption)
{
  AfxQueueModalAction([=](CWnd* w) {
    auto* sheet = dynamic_cast<CImportOptionsDlg*>(w);
    ASSERT_NE(sheet, nullptr);
    *pages = sheet->GetPageCount();
    CTabCtrl* tabs = sheet->GetTabControl();
    ASSERT_NE(tabs, nullptr);
    if (visitIdPage) {
      while (sheet->GetActivePage() != &sheet->IDPage() && tabs->GetCurSel() + 1 < tabs->GetItemCount()) {
        const int before = tabs->GetCurSel();
        lxtest::Key(tabs, VK_RIGHT);
        AfxPumpMessages();
        ASSERT_NE(tabs->GetCurSel(), before);
      }
    }
    *activeCaption = sheet->GetActivePage()->m_strCaption.str();
    sheet->PressButton(PSBTN_OK);
  });
}

// Each sample through Ctrl+I with the options box ticked, the options page
// visited or not: every object of the file (a ring each in the BNA, a state
// each in the shapefile) becomes an area with its identifier,
// the attribute strings the page shows ticked are made, no message shows,
// the import is one undo step and the journal serves the next command.
TEST_F(ImportRoad, AnImportWithOptionsKeepsEveryObjectAndLeavesTheJournalWorking)
{
  const struct {
    const char* file;
    bool visit;
    size_t areas;
    int pages;
  } cases[] = {
      {"us_states.bna", true, 185, 2},
      {"us_states.bna", false, 185, 2},
      {"us_states.shp", true, 49, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.visit ? " page visited" : " page not visited"));
    ui.dialogs.clear();
    // a fresh map each time
    frame->SendMessage(WM_COMMAND, 57600);
    AfxPumpMessages();
    ASSERT_FALSE(windows.files->Documents().empty());
    doc = dynamic_cast<CPlotDoc*>(windows.files->Documents().back());
    ASSERT_NE(doc, nullptr);
    POSITION first = doc->GetFirstViewPosition();
    view = dynamic_cast<CPlotView*>(doc->GetNextView(first));
    ASSERT_NE(view, nullptr);
    int pages = 0;
    std::string active;
    AnswerOpenDialog(Sample(c.file));
    AnswerOptionsSheet(c.visit, &pages, &active);
    PressCtrlI();
    EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
    EXPECT_EQ(pages, c.pages);
    if (c.visit) {
      EXPECT_EQ(active, "IDs And Limits");
    }
    EXPECT_TRUE(IsUndoTransactionClosed());
    const std::vector<DL_Area*> areas = Areas();
    ASSERT_EQ(areas.size(), c.areas);
    std::set<std::string> codes;
    for (DL_Area* a : areas) {
      ASSERT_NE(a->GetPIDLabel(), nullptr);
      const std::string code = a->GetPIDLabel()->m_text.str();
      codes.insert(code);
      // attribute 1 and 2 ticked on the page: the first name field (the
      // file has only two)
      EXPECT_EQ(std::string(a->Attrib1.str()), code);
      EXPECT_EQ(std::string(a->Attrib2.str()), code);
      EXPECT_TRUE(a->HyperlinkStr.IsEmpty());
    }
    EXPECT_EQ(codes.size(), 49u);
    EXPECT_EQ(doc->m_nUndoCount, 1);
    // the journal works on: Select All and Delete is one more step, Undo
    // brings every object back
    frame->SendMessage(WM_COMMAND, 1013);
    frame->SendMessage(WM_COMMAND, 57632);
    AfxPumpMessages();
    EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
    EXPECT_EQ(Areas().size(), 0u);
    EXPECT_EQ(doc->m_nUndoCount, 2);
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
    AfxPumpMessages();
    EXPECT_EQ(Areas().size(), c.areas);
    // and the import itself undoes
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
    AfxPumpMessages();
    EXPECT_EQ(Areas().size(), 0u);
    EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
    doc->SetModifiedFlag(false);
  }
}

// A file without a coordinate system, imported with the options box ticked:
// the sheet's first tab is the projection page under its import title, with
// the notice naming the file, and the IDs page follows.
TEST_F(ImportRoad, TheProjectionPageOfTheOptionsSheetAsksWhatTheFileContains)
{
  std::vector<std::string> tabs;
  std::string notice;
  AnswerOpenDialog(Sample("us_states.bna"));
  AfxQueueModalAction([&](CWnd* w) {
    auto* sheet = dynamic_cast<CImportOptionsDlg*>(w);
    ASSERT_NE(sheet, nullptr);
    CTabCtrl* tabRow = sheet->GetTabControl();
    ASSERT_NE(tabRow, nullptr);
    for (int i = 0; i < tabRow->GetItemCount(); ++i)
      tabs.push_back(static_cast<const char*>(tabRow->GetItemText(i)));
    if (CWnd* page = sheet->GetActivePage()) {
      CString text;
      page->GetDlgItemText(108, text);  // the notice line
      notice = static_cast<const char*>(text);
    }
    sheet->PressButton(PSBTN_OK);
  });
  PressCtrlI();
  EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0], "What projection info does the import file contain?");
  EXPECT_EQ(tabs[1], "IDs And Limits");
  EXPECT_EQ(notice, "No projection was found in us_states.bna.");
  EXPECT_EQ(Areas().size(), 185u);
  doc->SetModifiedFlag(false);
}

// A road in longitude and latitude appended with Ctrl+I to a map put into
// UTM zone 14, one of its points beyond the pole: the road comes in with
// its other points; a road wholly beyond the pole does not.
TEST_F(ImportRoad, AnAppendedRoadKeepsThePointsTheMapsProjectionCanPlace)
{
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lx_append_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "square.vki") << "VKI 1\nPROJECTION LATLON\nNAMES \"Code\"\nDATA\n"
                                          "POLYGON 1 5  -100 40 -99 40 -99 41 -100 41 -100 40\n  VALUES \"S1\"\nEND\n";
  std::ofstream(folder / "road.vki") << "VKI 1\nPROJECTION LATLON\nNAMES \"Code\"\nDATA\n"
                                        "POLYLINE 4 -100 40.2\n -99.5 40.5\n -99.5 95\n -99 40.8\n"
                                        "POLYLINE 2 -99 95\n -98 96\nEND\n";
  AnswerOpenDialog((folder / "square.vki").string(), false);
  PressCtrlI();
  ASSERT_EQ(Areas().size(), 1u) << Texts();
  CProjection& system = doc->m_mapFrame.coordSystem;
  ASSERT_EQ(system.params.type, kProjLatLon);
  system.params.type = kProjUTM;
  SetUTMZoneParams(&system, 14);
  ASSERT_TRUE(system.CreateHandle());
  ui.dialogs.clear();
  AnswerAppending((folder / "road.vki").string());
  PressCtrlI();
  EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
  std::vector<DL_Curve*> curves;
  for (POSITION p = List()->GetHeadPosition(); p;)
    if (auto* c = dynamic_cast<DL_Curve*>(List()->GetNextObject(p)))
      curves.push_back(c);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0]->GetVertexCount(), 3);
  EXPECT_EQ(Areas().size(), 1u);
  doc->SetModifiedFlag(false);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// The "IDs And Limits" page as a user changes it: "Create &PID" off (its
// list disabled with it), "&Generate PID if object doesn't have one" and
// "I&mport attributes list to linked worksheet" on: each state of the
// shapefile gets a made-up primary ID "PID_1", "PID_2", ... in file order,
// the secondary ID stays its NAME, and each object's attributes are a row
// of the layer's worksheet.
TEST_F(ImportRoad, TheIdPageGeneratesPidsAndWritesTheAttributesToTheWorksheet)
{
  bool listEnabledAfter = true;
  std::string primaryShown, secondaryShown;
  AnswerOpenDialog(Sample("us_states.shp"));
  AfxQueueModalAction([&](CWnd* w) {
    auto* sheet = dynamic_cast<CImportOptionsDlg*>(w);
    ASSERT_NE(sheet, nullptr);
    sheet->SetActivePage(&sheet->IDPage());
    AfxPumpMessages();
    CWnd* page = &sheet->IDPage();
    CString t;
    page->GetDlgItemText(100, t);
    primaryShown = static_cast<const char*>(t);
    page->GetDlgItemText(101, t);
    secondaryShown = static_cast<const char*>(t);
    auto click = [&](int id, bool on) {
      static_cast<CButton*>(page->GetDlgItem(id))->SetCheck(on ? 1 : 0);
      page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    };
    click(106, false);
    listEnabledAfter = page->GetDlgItem(100)->IsWindowEnabled();
    click(113, true);
    click(111, true);
    sheet->PressButton(PSBTN_OK);
  });
  PressCtrlI();
  EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
  EXPECT_EQ(primaryShown, "PID");
  EXPECT_EQ(secondaryShown, "NAME");
  EXPECT_FALSE(listEnabledAfter);
  const std::vector<DL_Area*> areas = Areas();
  ASSERT_EQ(areas.size(), 49u);
  std::set<std::string> pids;
  for (DL_Area* a : areas) {
    ASSERT_NE(a->GetPIDLabel(), nullptr);
    pids.insert(a->GetPIDLabel()->m_text.str());
    ASSERT_NE(a->GetSIDLabel(), nullptr);
    EXPECT_NE(a->GetSIDLabel()->m_text.str().find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos)
        << "a state's name";
  }
  EXPECT_EQ(pids.size(), 49u);
  EXPECT_EQ(pids.count("PID_1"), 1u);
  EXPECT_EQ(pids.count("PID_49"), 1u);
  EXPECT_EQ(pids.count("PID_50"), 0u);
  LXWksDoc* worksheet = doc->GetActiveLayer()->GetLinkedWorksheet();
  ASSERT_NE(worksheet, nullptr);
  int fr = 0, fc = 0, lr = -1, lc = -1;
  ASSERT_TRUE(GetUsedExtent(worksheet, &fr, &fc, &lr, &lc));
  EXPECT_EQ(lr - fr + 1, 50) << "a header row and a row for each state";
  auto cell = [&](int row, int col) {
    char buffer[256] = "";
    g_wks.engine.wksGetCellText(worksheet->GetSheetWindow(), row, col, buffer, sizeof buffer);
    return std::string(buffer);
  };
  // the made-up identifiers first, under "GenPID", then the file's items
  EXPECT_EQ(cell(0, 0), "GenPID");
  EXPECT_EQ(cell(0, 1), "PID");
  EXPECT_EQ(cell(0, 2), "NAME");
  EXPECT_EQ(cell(1, 0), "PID_1");
  EXPECT_EQ(cell(49, 0), "PID_49");
  EXPECT_EQ(cell(1, 1).size(), 2u) << "a postal code";
  worksheet->SetModifiedFlag(false);
  doc->SetModifiedFlag(false);
}

// A file that states its coordinate system (the shapefile's latitude and
// longitude) imported into a map of boundaries without one (the BNA file):
// "Conversion between known and unknown projections ..." is asked with the
// file's name when "&Append image" is ticked; No leaves the map as it was,
// Yes adds the file's states.
TEST_F(ImportRoad, AKnownSystemIntoAnUnknownOneAsksFirst)
{
  AnswerOpenDialog(Sample("us_states.bna"), false);
  PressCtrlI();
  ASSERT_EQ(Areas().size(), 185u) << Texts();
  ui.dialogs.clear();
  ui.answer = 2;  // No
  AnswerAppending(Sample("us_states.shp"));
  PressCtrlI();
  ASSERT_EQ(ui.dialogs.size(), 1u) << Texts();
  EXPECT_NE(ui.dialogs[0].text.find("Conversion between known and unknown projections"), std::string::npos)
      << Texts();
  EXPECT_NE(ui.dialogs[0].text.find(" with us_states.shp"), std::string::npos) << Texts();
  EXPECT_EQ(Areas().size(), 185u) << "No: nothing of the file";
  ui.dialogs.clear();
  ui.answer = 1;  // Yes
  AnswerAppending(Sample("us_states.shp"));
  PressCtrlI();
  EXPECT_EQ(ui.dialogs.size(), 1u) << Texts();
  EXPECT_EQ(Areas().size(), 185u + 49u);
  doc->SetModifiedFlag(false);
}

// Two files chosen at once in the import's open dialog (the name box holds
// each in quotes): both come into the layer, in one undo step "Import".
TEST_F(ImportRoad, TwoFilesChosenTogetherAreBothImported)
{
  // both in one folder, as the dialog lists them
  const std::filesystem::path states = root / "us_states.bna", square = root / "square.bna";
  std::filesystem::copy_file(Sample("us_states.bna"), states);
  {
    std::ofstream out(square);
    out << "\"ZZ\",\"Square\",5\n-100,40\n-99,40\n-99,41\n-100,41\n-100,40\n";
  }
  ui.dialogs.clear();
  AnswerOpenDialog("\"" + states.string() + "\" \"" + square.string() + "\"", false);
  PressCtrlI();
  EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
  const std::vector<DL_Area*> areas = Areas();
  EXPECT_EQ(areas.size(), 186u) << "the states' 185 rings and the square";
  bool squareFound = false;
  for (DL_Area* a : areas)
    squareFound = squareFound || (a->GetPIDLabel() && a->GetPIDLabel()->m_text.str() == "ZZ");
  EXPECT_TRUE(squareFound);
  EXPECT_EQ(doc->m_nUndoCount, 1);
  doc->SetModifiedFlag(false);
}

}  // namespace

namespace {

// A failed import leaves no progress text behind in the status bar: while
// the program's message box tells of the failure, and after it, pane 0
// shows its own text again, not "Calculating image extents of ...". A file
// found damaged part way through, and one with nothing in it.
TEST_F(ImportRoad, AFailedImportClearsItsProgressTextFromTheStatusBar)
{
  IMessageUi* recording = InstallMessageDialogUi();  // the program's own message box
  CMapStatusBar* bar = GetMapStatusBar();
  ASSERT_NE(bar, nullptr);
  const std::string before = bar->GetPaneText(0).str();
  const struct {
    const char* name;
    const char* text;
  } files[] = {
      {"damaged.bna", "\"A\",\"B\",3\n1,1\n2,2\n1,1\n\"C\",\"D\",40\n5,x\n"},
      {"empty.bna", ""},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = (dir / f.name).string();
    lxtest::WriteFile(path, f.text);
    AnswerOpenDialog(path, false);
    int boxes = 0;
    std::string whileShown;
    AfxQueueModalAction([&](CWnd* box) {
      ++boxes;
      whileShown = bar->GetPaneText(0).str();
      box->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    PressCtrlI();
    AfxClearModalActions();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(whileShown, before);
    const std::string after = bar->GetPaneText(0).str();
    EXPECT_EQ(after.find("Calculating image extents"), std::string::npos) << after;
    EXPECT_EQ(after, before);
    EXPECT_TRUE(IsUndoTransactionClosed());
    EXPECT_EQ(Areas().size(), 0u);
  }
  SetMessageUi(recording);
}

// While a message box is up the program's help is about that message: F1
// and the box's help command open its topic (the message id in the
// program's help); when the box closes the help is what it was before.
TEST_F(ImportRoad, AMessageBoxOpensTheTopicOfItsMessage)
{
  CMessageLoopInput loop(&g_app);  // keys reach the program as in its message loop
  IMessageUi* recording = InstallMessageDialogUi();
  std::vector<DWORD_PTR> topics;
  g_app.SetHelpSink([&topics](const char*, UINT command, DWORD_PTR data) {
    if (command == HH_HELP_CONTEXT)
      topics.push_back(data);
  });
  const DWORD before = g_app.GetHelpPromptContext();
  const std::string path = (dir / "empty.bna").string();
  lxtest::WriteFile(path, "");
  AnswerOpenDialog(path, false);
  DWORD whileShown = 0;
  std::vector<DWORD_PTR> byKey;
  AfxQueueModalAction([&](CWnd* box) {
    whileShown = g_app.GetHelpPromptContext();
    CWnd* ok = box->GetDlgItem(IDOK);
    ASSERT_NE(ok, nullptr);
    ok->SetFocus();
    lxtest::Key(ok, VK_F1);
    AfxPumpMessages();
    byKey = topics;
    box->SendMessage(WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), 0);
    box->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  PressCtrlI();
  AfxClearModalActions();
  g_app.SetHelpSink({});
  SetMessageUi(recording);
  EXPECT_GT(whileShown, 0x30000u);
  EXPECT_EQ(byKey, std::vector<DWORD_PTR>{whileShown});
  EXPECT_EQ(topics, (std::vector<DWORD_PTR>{whileShown, whileShown}));
  EXPECT_EQ(g_app.GetHelpPromptContext(), before);
}

}  // namespace

namespace {

std::string Caption(CWnd* w)
{
  CString text;
  w->GetWindowText(text);
  return text.str();
}

class ThematicRoad : public ImportRoad {
 protected:
  // The sample shapefile on the map, as Ctrl+I without options brings it.
  void ImportStates()
  {
    AnswerOpenDialog(Sample("us_states.shp"), false);
    PressCtrlI();
    ASSERT_EQ(ui.dialogs.size(), 0u) << Texts();
    ASSERT_EQ(Areas().size(), 49u);
    ASSERT_EQ(doc->m_nUndoCount, 1);
  }
  PlotLayer* Layer() { return doc->GetActiveLayer(); }
  void TearDown() override
  {
    SetDataFileDialog(nullptr);
    if (doc && Layer() && Layer()->GetLinkedWorksheet())
      Layer()->GetLinkedWorksheet()->SetModifiedFlag(false);
    ImportRoad::TearDown();
  }
};

// Map > Hatch Map on a layer without linked data asks for the data file
// ("Open Data File"), then its ID column, then shows the map's dialog: the
// layer becomes a hatch map of the CSV in one undo step "Map".
TEST_F(ThematicRoad, AThematicMapOnALayerWithoutDataAsksForTheDataFile)
{
  ImportStates();
  ASSERT_EQ(Layer()->GetLinkedWorksheet(), nullptr);
  std::vector<std::string> captions;
  const std::string csv = Sample("us_states.csv");
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    captions.push_back(d->m_ofn.lpstrTitle ? d->m_ofn.lpstrTitle : "");
    d->SetFileNameText(csv.c_str());
    d->Accept();
  });
  AfxQueueModalAction([&](CWnd* w) {
    captions.push_back(Caption(w));
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  AfxQueueModalAction([&](CWnd* w) {
    captions.push_back(Caption(w));
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1081));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
  ASSERT_EQ(captions.size(), 3u);
  EXPECT_EQ(captions[0], "Open Data File");
  EXPECT_EQ(captions[1], "Select ID Column from Data Source");
  EXPECT_NE(captions[2].find("Hatch"), std::string::npos) << captions[2];
  ASSERT_NE(Layer()->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(Layer()->GetMapType(), MAP_HATCH);
  EXPECT_TRUE(IsUndoTransactionClosed());
  EXPECT_EQ(doc->m_nUndoCount, 2);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(Layer()->GetMapType(), MAP_BASE);
  EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
}

// A map command whose preparation fails by an exception (here the data-file
// dialog runs out of memory) reports it and leaves the journal closed: the
// next undoable command records its step and undoes.
TEST_F(ThematicRoad, AnExceptionInAMapCommandLeavesTheJournalUsable)
{
  ImportStates();
  SetDataFileDialog([](const char*, const char*) -> std::vector<std::string> { AfxThrowMemoryException(); });
  const struct {
    UINT id;
    const char* name;
  } commands[] = {{1081, "hatch"}, {1082, "dot density"}, {1083, "pie"}, {1087, "pin"}};
  int steps = doc->m_nUndoCount;
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    ui.dialogs.clear();
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", c.id));
    AfxPumpMessages();
    EXPECT_EQ(ui.dialogs.size(), 1u) << Texts();  // the memory message
    EXPECT_TRUE(IsUndoTransactionClosed());
    EXPECT_EQ(Layer()->GetMapType(), MAP_BASE);
    // Select All, Delete: one step; Undo brings the states back
    ui.dialogs.clear();
    frame->SendMessage(WM_COMMAND, 1013);
    frame->SendMessage(WM_COMMAND, 57632);
    AfxPumpMessages();
    EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
    EXPECT_EQ(Areas().size(), 0u);
    EXPECT_EQ(doc->m_nUndoCount, steps + 1);
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
    AfxPumpMessages();
    EXPECT_EQ(Areas().size(), 49u);
    EXPECT_EQ(doc->m_nUndoCount, steps);
  }
}

}  // namespace

namespace {

// Map > Contour Map on an empty map first offers the boundary import
// ("Import Boundary File"); cancelled, nothing else opens and nothing
// changes. With the sample's states imported there it goes on to the data
// file, its ID column and the contour sheet.
TEST_F(ThematicRoad, ContourMapOnAnEmptyMapOffersTheBoundaryImportFirst)
{
  ASSERT_EQ(Areas().size(), 0u);
  std::vector<std::string> captions;
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    captions.push_back(d->m_ofn.lpstrTitle ? d->m_ofn.lpstrTitle : "");
    d->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(captions, std::vector<std::string>{"Import Boundary File"});
  EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
  EXPECT_EQ(Areas().size(), 0u);
  EXPECT_EQ(Layer()->GetMapType(), MAP_BASE);
  EXPECT_EQ(doc->m_nUndoCount, 0);
  EXPECT_TRUE(IsUndoTransactionClosed());

  captions.clear();
  const std::string shp = Sample("us_states.shp");
  const std::string csv = Sample("us_states.csv");
  for (const std::string* file : {&shp, &csv})
    AfxQueueModalAction([&captions, file](CWnd* w) {
      auto* d = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(d, nullptr);
      captions.push_back(d->m_ofn.lpstrTitle ? d->m_ofn.lpstrTitle : "");
      d->SetFileNameText(file->c_str());
      d->Accept();
    });
  AfxQueueModalAction([&](CWnd* w) {
    captions.push_back(Caption(w));
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  AfxQueueModalAction([&](CWnd* w) {
    captions.push_back(Caption(w));
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1093));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
  ASSERT_EQ(captions.size(), 4u);
  EXPECT_EQ(captions[0], "Import Boundary File");
  EXPECT_EQ(captions[1], "Open Data File");
  EXPECT_EQ(captions[2], "Select ID Column from Data Source");
  EXPECT_NE(captions[3].find("Contour"), std::string::npos) << captions[3];
  EXPECT_EQ(Areas().size(), 49u);
  EXPECT_NE(Layer()->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(Layer()->GetMapType(), MAP_BASE);
  EXPECT_TRUE(IsUndoTransactionClosed());
}

}  // namespace

namespace {

// A map document cut short (a copy that stopped part way) opened by File >
// Open: the program's own message about the file cut short, naming the
// file, and no map window for it.
TEST_F(ImportRoad, ATruncatedMapDocumentIsReportedByItsFileName)
{
  AnswerOpenDialog(Sample("us_states.shp"), false);
  PressCtrlI();
  ASSERT_EQ(Areas().size(), 49u);
  const std::string whole = (dir / "states.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, whole.c_str()));
  const std::string bytes = lxtest::ReadFile(whole);
  ASSERT_GT(bytes.size(), 1000u);
  const std::string cut = (dir / "cut short.vkm").string();
  lxtest::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
  const size_t documents = windows.files->Documents().size();
  ui.dialogs.clear();
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    d->SetFileNameText(cut.c_str());
    d->Accept();
  });
  frame->SendMessage(WM_COMMAND, 57601);  // File > Open
  AfxPumpMessages();
  AfxClearModalActions();
  ASSERT_EQ(ui.dialogs.size(), 1u) << Texts();
  // its first line: the end-of-file text naming the file (the location of
  // the report follows on the next line, as for every exception's report)
  const std::string text = ui.dialogs[0].text;
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_EQ(first.find("Unexpected end of file while reading"), 0u) << text;
  EXPECT_NE(first.find(cut), std::string::npos) << text;
  EXPECT_EQ(windows.files->Documents().size(), documents);
}

// A square of longitude 60-80 and latitude 30-50 (a boundary file without a
// coordinate system) imported after the states of the shapefile. With
// "&Append image" off it is a picture of its own: fitted onto the page
// alone, centred, while the states keep their places and the map keeps
// their transform. Appended, the known-and-unknown question comes first
// and the square stands where the states' transform puts it, east of them.
TEST_F(ImportRoad, AFileNotAppendedIsFittedOnItsOwnAndAnAppendedOneTakesTheMapsTransform)
{
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lx_square_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string square = (folder / "square.bna").string();
  std::ofstream(square) << "\"SQ\",\"Square\",5\n60,30\n80,30\n80,50\n60,50\n60,30\n";
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append);
    ui.dialogs.clear();
    AnswerOpenDialog(Sample("us_states.shp"), false);
    PressCtrlI();
    ASSERT_EQ(Areas().size(), 49u) << Texts();
    const RECT state = Areas()[0]->m_bounds;
    const GPOINT pageOrigin = doc->m_pageOrigin, mapOrigin = doc->m_mapOrigin, scale = doc->m_mapToPageScale;
    AfxQueueModalAction([&](CWnd* w) {
      auto* d = dynamic_cast<CFileDialog*>(w);
      ASSERT_NE(d, nullptr);
      d->SetCheckBox(kOptionsBox, false);
      d->SetCheckBox(kAppendBox, append);
      d->SetFileNameText(square.c_str());
      d->Accept();
    });
    PressCtrlI();
    ASSERT_EQ(Areas().size(), 50u) << Texts();
    const RECT placed = Areas().back()->m_bounds;
    EXPECT_EQ(std::memcmp(&Areas()[0]->m_bounds, &state, sizeof state), 0) << "the states stay";
    EXPECT_EQ(doc->m_pageOrigin.x, pageOrigin.x);
    EXPECT_EQ(doc->m_pageOrigin.y, pageOrigin.y);
    EXPECT_EQ(doc->m_mapOrigin.x, mapOrigin.x);
    EXPECT_EQ(doc->m_mapOrigin.y, mapOrigin.y);
    EXPECT_EQ(doc->m_mapToPageScale.x, scale.x);
    EXPECT_EQ(doc->m_mapToPageScale.y, scale.y);
    GPOINT corners[2] = {{60, 50}, {80, 30}}, page[2];
    ASSERT_TRUE(MapToPage(*doc, corners, page, 2));
    if (!append) {
      EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
      EXPECT_NEAR(placed.left, -placed.right, 2) << "centred on the page";
      EXPECT_NEAR(placed.top, -placed.bottom, 2);
      EXPECT_GT(placed.right - placed.left, state.right - state.left);
      EXPECT_GT(page[0].x, placed.right) << "not where the states' transform puts it";
    } else {
      ASSERT_EQ(ui.dialogs.size(), 1u) << Texts();
      EXPECT_NE(ui.dialogs[0].text.find("Conversion between known and unknown projections"), std::string::npos);
      EXPECT_NEAR(placed.left, page[0].x, 2);
      EXPECT_NEAR(placed.top, page[0].y, 2);
      EXPECT_NEAR(placed.right, page[1].x, 2);
      EXPECT_NEAR(placed.bottom, page[1].y, 2);
      EXPECT_GT(placed.left, state.right) << "east of the states";
    }
    doc->SetModifiedFlag(false);
    ChooseFromMenu("File", 57602);
    ChooseFromMenu("File", 57600);  // a new empty map for the next round
    doc = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    POSITION first = doc->GetFirstViewPosition();
    view = first ? dynamic_cast<CPlotView*>(doc->GetNextView(first)) : nullptr;
    ASSERT_NE(view, nullptr);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

namespace {

std::vector<GPOINT> Vertices(const DisplayObject* o)
{
  GPOINT* v = nullptr;
  const int n = o->GetVertices(&v);
  return std::vector<GPOINT>(v, v + std::max(n, 0));
}

// A road ten degrees east of the squares below.
constexpr const char* kFarRoad = "VKI 1\nPROJECTION LATLON\nNAMES \"Code\"\nDATA\nPOLYLINE 2 -90 40\n -89 41\nEND\n";

// The same points, to the last bit.
void ExpectSameVertices(const std::vector<GPOINT>& now, const std::vector<GPOINT>& before)
{
  ASSERT_EQ(now.size(), before.size());
  for (size_t i = 0; i < now.size(); ++i) {
    EXPECT_DOUBLE_EQ(now[i].x, before[i].x) << i;
    EXPECT_DOUBLE_EQ(now[i].y, before[i].y) << i;
  }
}

// The map coordinates of page points under the document's transform.
std::vector<GPOINT> OnTheMap(const CPlotDoc& doc, std::vector<GPOINT> points)
{
  PageToMap(doc, points.data(), points.data(), static_cast<int>(points.size()));
  return points;
}

}  // namespace

// A file appended far beyond what the map's transform can place on the page
// (a square of a thousandth of a degree, then a road ten degrees away): the
// map's own objects are placed again under a transform fitted to both, with
// "Projecting existing coordinates..." in the status bar; each object keeps
// its longitudes and latitudes, and Undo brings the square back where it was.
TEST_F(ImportRoad, AFileBeyondTheMapsPageLimitsPlacesTheMapsObjectsAgain)
{
  const std::filesystem::path folder = Scratch("lx_refit");
  std::ofstream(folder / "tiny.vki") << "VKI 1\nPROJECTION LATLON\nNAMES \"Code\"\nDATA\n"
                                        "POLYGON 1 5  -100 40 -99.999 40 -99.999 40.001 -100 40.001 -100 40\n"
                                        "  VALUES \"S1\"\nEND\n";
  std::ofstream(folder / "far.vki") << kFarRoad;
  AnswerOpenDialog((folder / "tiny.vki").string(), false);
  PressCtrlI();
  ASSERT_EQ(Areas().size(), 1u) << Texts();
  ASSERT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
  const std::vector<GPOINT> before = Vertices(Areas()[0]);
  const GPOINT scaleBefore = doc->m_mapToPageScale;
  ASSERT_GE(before.size(), 4u);

  ui.dialogs.clear();
  lxtest::GaugeWatch watch;
  AnswerAppending((folder / "far.vki").string());
  PressCtrlI();
  EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
  EXPECT_TRUE(watch.Showed("Projecting existing coordinates...")) << ::testing::PrintToString(watch.shown());
  const std::vector<DL_Curve*> curves = Curves();
  ASSERT_EQ(curves.size(), 1u);
  ASSERT_EQ(Areas().size(), 1u);
  EXPECT_LT(std::fabs(doc->m_mapToPageScale.x), std::fabs(scaleBefore.x) / 1000) << "one transform for both";
  for (const DisplayObject* o : {static_cast<const DisplayObject*>(Areas()[0]),
                                 static_cast<const DisplayObject*>(curves[0])}) {
    const GRECT b{double(o->m_bounds.left), double(o->m_bounds.top), double(o->m_bounds.right),
                  double(o->m_bounds.bottom)};
    EXPECT_TRUE(IsInsideWorldLimits(b)) << b.left << "," << b.top << " " << b.right << "," << b.bottom;
  }
  const std::vector<GPOINT> square = OnTheMap(*doc, Vertices(Areas()[0]));
  const std::vector<GPOINT> road = OnTheMap(*doc, Vertices(curves[0]));
  ASSERT_EQ(square.size(), before.size());
  ASSERT_EQ(road.size(), 2u);
  const GPOINT squareAt[4] = {{-100, 40}, {-99.999, 40}, {-99.999, 40.001}, {-100, 40.001}};
  for (const GPOINT& corner : squareAt) {
    double nearest = 1e9;
    for (const GPOINT& q : square)
      nearest = std::min(nearest, std::hypot(q.x - corner.x, q.y - corner.y));
    EXPECT_LT(nearest, 1e-4) << corner.x << "," << corner.y;
  }
  EXPECT_NEAR(road[0].x, -90, 1e-4);
  EXPECT_NEAR(road[0].y, 40, 1e-4);
  EXPECT_NEAR(road[1].x, -89, 1e-4);
  EXPECT_NEAR(road[1].y, 41, 1e-4);

  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  ASSERT_EQ(Areas().size(), 1u);
  ExpectSameVertices(Vertices(Areas()[0]), before);
  EXPECT_DOUBLE_EQ(doc->m_mapToPageScale.x, scaleBefore.x);
  EXPECT_TRUE(Curves().empty()) << "the road goes with the step";
  doc->SetModifiedFlag(false);
}

// Esc while the map's objects are placed again for such a file: the file is
// not imported, the square keeps its page place and the map its transform,
// and the journal holds no step for it.
TEST_F(ImportRoad, EscWhileTheMapsObjectsArePlacedAgainLeavesTheMapAsItWas)
{
  const std::filesystem::path folder = Scratch("lx_refit_esc");
  std::ofstream(folder / "tiny.vki") << "VKI 1\nPROJECTION LATLON\nNAMES \"Code\"\nDATA\n"
                                        "POLYGON 1 5  -100 40 -99.999 40 -99.999 40.001 -100 40.001 -100 40\n"
                                        "  VALUES \"S1\"\n"
                                        "POLYGON 1 5  -100 40.002 -99.999 40.002 -99.999 40.003 -100 40.003 -100 40.002\n"
                                        "  VALUES \"S2\"\nEND\n";
  std::ofstream(folder / "far.vki") << kFarRoad;
  AnswerOpenDialog((folder / "tiny.vki").string(), false);
  PressCtrlI();
  ASSERT_EQ(Areas().size(), 2u) << Texts();
  std::vector<std::vector<GPOINT>> before;
  for (DL_Area* a : Areas())
    before.push_back(Vertices(a));
  const GPOINT scaleBefore = doc->m_mapToPageScale, originBefore = doc->m_pageOrigin;
  const GRECT mapBefore = doc->m_mapFrame.mapRect;
  const int stepsBefore = doc->m_nUndoCount;

  ui.dialogs.clear();
  lxtest::GaugeWatch watch;
  watch.PressEscOn("Projecting existing coordinates...");
  AnswerAppending((folder / "far.vki").string());
  PressCtrlI();
  EXPECT_TRUE(watch.Showed("Projecting existing coordinates...")) << ::testing::PrintToString(watch.shown());
  EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
  EXPECT_TRUE(Curves().empty()) << "nothing of the file";
  const std::vector<DL_Area*> areas = Areas();
  ASSERT_EQ(areas.size(), before.size());
  for (size_t k = 0; k < areas.size(); ++k) {
    SCOPED_TRACE(k);
    ExpectSameVertices(Vertices(areas[k]), before[k]);
  }
  EXPECT_DOUBLE_EQ(doc->m_mapToPageScale.x, scaleBefore.x);
  EXPECT_DOUBLE_EQ(doc->m_mapToPageScale.y, scaleBefore.y);
  EXPECT_DOUBLE_EQ(doc->m_pageOrigin.x, originBefore.x);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.left, mapBefore.left);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.right, mapBefore.right);
  EXPECT_EQ(doc->m_nUndoCount, stepsBefore);
  doc->SetModifiedFlag(false);
}

// A road without coordinate system appended with Ctrl+I and the import
// options, its projection page set to longitude and latitude on NAD 27 with
// the datum conversion ticked, to a map in longitude and latitude on WGS 84:
// its points are shifted onto the map's datum.
TEST_F(ImportRoad, AnAppendedFileOnAnotherDatumIsShiftedOntoTheMapsDatum)
{
  const std::filesystem::path folder = Scratch("lx_datum");
  std::ofstream(folder / "square.vki") << "VKI 1\nPROJECTION LATLON\nNAMES \"Code\"\nDATA\n"
                                          "POLYGON 1 5  -100 40 -99 40 -99 41 -100 41 -100 40\n  VALUES \"S1\"\nEND\n";
  std::ofstream(folder / "road.vki") << "VKI 1\nNAMES \"Code\"\nDATA\nPOLYLINE 2 -99.5 40.5\n -99.4 40.6\nEND\n";
  AnswerOpenDialog((folder / "square.vki").string(), false);
  PressCtrlI();
  ASSERT_EQ(Areas().size(), 1u) << Texts();
  CProjection& map = doc->m_mapFrame.coordSystem;
  ASSERT_EQ(map.params.type, kProjLatLon);
  ASSERT_EQ(map.datumType, ZORide::DATUM_WGS84);

  ui.dialogs.clear();
  const std::string road = (folder / "road.vki").string();
  AfxQueueModalAction([road](CWnd* w) {
    auto* d = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    d->SetCheckBox(kOptionsBox, true);
    d->SetCheckBox(kAppendBox, true);
    d->SetFileNameText(road.c_str());
    d->Accept();
  });
  AfxQueueModalAction([](CWnd* w) {
    auto* sheet = dynamic_cast<CImportOptionsDlg*>(w);
    ASSERT_NE(sheet, nullptr);
    CWnd* page = sheet->GetActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(lxtest::ChooseByData(page, 101, static_cast<DWORD_PTR>(kProjLatLon)));
    page->CheckDlgButton(106, 1);
    lxtest::Command(page, 106, BN_CLICKED);
    EXPECT_TRUE(lxtest::ChooseByData(page, 104, static_cast<DWORD_PTR>(ZORide::DATUM_NAD27)));
    sheet->PressButton(PSBTN_OK);
  });
  PressCtrlI();
  EXPECT_EQ(ui.dialogs.size(), 0u) << Texts();
  const std::vector<DL_Curve*> curves = Curves();
  ASSERT_EQ(curves.size(), 1u);
  const std::vector<GPOINT> got = OnTheMap(*doc, Vertices(curves[0]));
  ASSERT_EQ(got.size(), 2u);

  CProjection nad27;
  nad27.params.type = kProjLatLon;
  nad27.datumType = ZORide::DATUM_NAD27;
  CDatumConverter shift;
  ASSERT_TRUE(PrepareDatumShift(&shift, nad27, map));
  PROJPOINT want[2] = {{-99.5, 40.5}, {-99.4, 40.6}};
  ASSERT_EQ(shift.Convert(want, 2), 1);
  const double apart = std::hypot(want[0].x + 99.5, want[0].y - 40.5);
  ASSERT_GT(apart, 1e-5);  // tens of metres
  for (int i = 0; i < 2; ++i) {
    EXPECT_LT(std::hypot(got[i].x - want[i].x, got[i].y - want[i].y), apart / 10)
        << i << ": " << got[i].x << "," << got[i].y << " shifted " << want[i].x << "," << want[i].y;
  }
  doc->SetModifiedFlag(false);
}

// Objects with as many vertices as the program allows or more are skipped
// with a warning naming the object by its primary ID, or by its place in the
// file when it has none; the import goes on with the next record.
TEST_F(ImportRoad, AnObjectWithTooManyVerticesIsSkippedWithAWarning)
{
  const std::filesystem::path folder = Scratch("lx_vertices");
  std::ofstream(folder / "roads.vki") << "VKI 1\nPROJECTION LATLON\nDATA\n"
                                         "POLYLINE 6 -100 40 -99.9 40.1 -99.8 40 -99.7 40.1 -99.6 40 -99.5 40.1\n"
                                         "  ID \"R1\" \"\"\n"
                                         "POLYLINE 6 -100 41 -99.9 41.1 -99.8 41 -99.7 41.1 -99.6 41 -99.5 41.1\n"
                                         "POLYLINE 3 -100 42 -99.5 42.5 -99 42\nEND\n";
  const int savedMax = g_maxPoints;
  g_maxPoints = 6;
  AnswerOpenDialog((folder / "roads.vki").string(), false);
  PressCtrlI();
  g_maxPoints = savedMax;
  const std::vector<DL_Curve*> curves = Curves();
  ASSERT_EQ(curves.size(), 1u) << Texts();
  EXPECT_EQ(curves[0]->GetVertexCount(), 3);
  ASSERT_EQ(ui.dialogs.size(), 2u) << Texts();
  EXPECT_NE(ui.dialogs[0].text.find("Import Warning: Object 'R1' has 6 vertices.\nMaximum allowed: 6."),
            std::string::npos)
      << Texts();
  EXPECT_NE(ui.dialogs[1].text.find("Import Warning: Object has 6 vertices.\nMaximum allowed: 6."), std::string::npos)
      << Texts();
  EXPECT_NE(ui.dialogs[1].text.find("At byte "), std::string::npos) << Texts();
  doc->SetModifiedFlag(false);
}

// A map in a Lambert azimuthal system centred on 0,0 whose road runs past
// the edge of the system's disc (a vertex its projection cannot take back to
// longitude and latitude), then a file appended ten thousand kilometres away:
// placing the map's objects again drops that vertex and says so, and the
// rest of the road and the square are placed with the file.
TEST_F(ImportRoad, AVertexTheMapsProjectionCannotPlaceAgainIsRemovedWithAWarning)
{
  const std::filesystem::path folder = Scratch("lx_refit_removed");
  std::ofstream(folder / "edge.vki") << "VKI 1\nNAMES \"Code\"\nDATA\n"
                                        "POLYGON 1 5  12600000 0 12600100 0 12600100 100 12600000 100 12600000 0\n"
                                        "  VALUES \"S1\"\n"
                                        "POLYLINE 3 12500000 0\n 12600000 50\n 13000000 0\nEND\n";
  std::ofstream(folder / "far.vki") << kFarRoad;
  const std::string edge = (folder / "edge.vki").string();
  AfxQueueModalAction([edge](CWnd* w) {
    auto* d = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    d->SetCheckBox(kOptionsBox, true);
    d->SetCheckBox(kAppendBox, false);
    d->SetFileNameText(edge.c_str());
    d->Accept();
  });
  AfxQueueModalAction([](CWnd* w) {
    auto* sheet = dynamic_cast<CImportOptionsDlg*>(w);
    ASSERT_NE(sheet, nullptr);
    CWnd* page = sheet->GetActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(lxtest::ChooseByData(page, 101, static_cast<DWORD_PTR>(kProjLambertAzimuthal)));
    sheet->PressButton(PSBTN_OK);
  });
  PressCtrlI();
  ASSERT_EQ(Areas().size(), 1u) << Texts();
  ASSERT_EQ(Curves().size(), 1u) << Texts();
  ASSERT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLambertAzimuthal);
  ASSERT_EQ(Curves()[0]->GetVertexCount(), 3);

  ui.dialogs.clear();
  lxtest::GaugeWatch watch;
  AnswerAppending((folder / "far.vki").string());
  PressCtrlI();
  EXPECT_TRUE(watch.Showed("Projecting existing coordinates...")) << ::testing::PrintToString(watch.shown());
  ASSERT_EQ(ui.dialogs.size(), 1u) << Texts();
  EXPECT_NE(ui.dialogs[0].text.find("Some vertices are outside the projection limits. They have been removed."),
            std::string::npos)
      << Texts();
  ASSERT_EQ(Areas().size(), 1u);
  const std::vector<DL_Curve*> curves = Curves();
  ASSERT_EQ(curves.size(), 2u);
  std::vector<size_t> counts;
  for (const DL_Curve* c : curves)
    counts.push_back(static_cast<size_t>(c->GetVertexCount()));
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<size_t>{2, 2})) << "the vertex past the edge dropped";
  // the square keeps its system coordinates
  const std::vector<GPOINT> square = OnTheMap(*doc, Vertices(Areas()[0]));
  for (const GPOINT& q : square) {
    EXPECT_NEAR(q.x, 12600050, 60) << q.x;
    EXPECT_NEAR(q.y, 50, 60) << q.y;
  }
  doc->SetModifiedFlag(false);
}

namespace {

// An image placed by a world file beside it, imported with Ctrl+I: the
// file's six numbers (pixels 6 wide and 1 high, the top left pixel's centre
// at 103, 299.5) make the image of 10 × 20 pixels 60 × 20 map units, three
// times as wide as high; the same image without its world file, imported
// next into the same map (through the same scale), keeps its pixel frame,
// half as wide as high, a sixth of the placed one's width.
TEST_F(ImportRoad, AnImageIsPlacedByTheWorldFileBesideIt)
{
  const std::filesystem::path placed = root / "placed.png", bare = root / "bare.png";
  CPicture image;
  image.width = 10;
  image.height = 20;
  image.pixels.assign(200, 0xFFC82828u);
  ASSERT_TRUE(SavePicture(placed.string().c_str(), image));
  ASSERT_TRUE(SavePicture(bare.string().c_str(), image));
  {
    std::ofstream world(root / "placed.pgw");
    world << "6\n0\n0\n-1\n103\n299.5\n";
  }
  const auto frameOfImport = [&](const std::filesystem::path& file) {
    const int before = List()->GetCount();
    AnswerAppending(file.string());
    PressCtrlI();
    GRECT frame{0, 0, 0, 0};
    EXPECT_EQ(List()->GetCount(), before + 1) << Texts();
    for (POSITION p = List()->GetHeadPosition(); p;)
      if (auto* b = dynamic_cast<DL_Bitmap*>(List()->GetNextObject(p)))
        b->GetFrameRect(&frame);  // the last one is the new one
    return frame;
  };
  const GRECT p = frameOfImport(placed);
  const double pw = std::fabs(p.right - p.left), ph = std::fabs(p.bottom - p.top);
  ASSERT_GT(ph, 0);
  EXPECT_NEAR(pw / ph, 3.0, 1e-6);
  const GRECT b = frameOfImport(bare);
  const double bw = std::fabs(b.right - b.left), bh = std::fabs(b.bottom - b.top);
  ASSERT_GT(bh, 0);
  EXPECT_NEAR(bw / bh, 0.5, 1e-6) << "its pixels";
  EXPECT_NEAR(pw / bw, 6.0, 1e-6);
  EXPECT_NEAR(ph / bh, 1.0, 1e-6);
  doc->SetModifiedFlag(false);
}

}  // namespace
