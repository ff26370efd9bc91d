// The import road in the program's real windows, off screen: Ctrl+I in the
// map window, the import's open dialog with "Specify import options"
// ticked, the "Import Options" sheet, and what the map and its undo journal
// hold afterwards.
#include <gtest/gtest.h>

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
#include "app/LibraryBinding.h"
#include "app/SplashWindow.h"
#include "base/Undo.h"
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
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "shell/MessageDialog.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksFiles.h"
#include "zadeva/General.h"
#include "program_fixture.h"
#include "projection/Projection.h"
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
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
    SetWksFilterFolder(nullptr);
    VKSetProgramFolder(nullptr);
  }

  CDisplayList* List() { return doc->GetActiveLayer()->GetDisplayList(); }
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
