// The distance commands in the program's windows: a new map with the
// states of samples/us_states.shp (Ctrl+I), "Distance of Travel..." over
// three states (the result rows, and the red trace in the map's picture),
// and "Tabulated Distance..." opening a worksheet window.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "VoDivUze3/Report.h"
#include "afx/Controls.h"
#include "analysis/DataReport.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/AppCommands.h"
#include "app/DocTemplates.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "app/ProgramMenus.h"
#include "app/ProgramStartup.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "linkcommands/LinkCommands.h"
#include "linked/AnalysisCommands.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "screenshot/Picture.h"
#include "screenshot/WindowShot.h"
#include "shell/DefaultSettings.h"
#include "shell/MapApp.h"
#include "testsupport/MessageFixture.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {

class AnalysisWindows : public lxtest::MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    AfxEnsureWindowSystem();
    setenv("LX_REGISTRY_FILE", (dir / "registry").c_str(), 1);
    g_app.SetRegistryKey("AnalysisWindowsTest");
    std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", dir / "map.set");
    ASSERT_TRUE(LoadSettingsFile((dir / "map.set").c_str()));
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    ASSERT_TRUE(InitImportLibrary());
    GetImportFlags() = ImportFlags{};
    InstallBoundaryImport(g_app);
    ASSERT_TRUE(RegisterProgramMenus());
    ASSERT_TRUE(frame.LoadFrame(100, 0x00CF8000));
    ASSERT_TRUE(frame.LoadAccelTable(100));
    frame.ShowWindow(SW_SHOW);
    frame.SetFileCommands(&files);
    files.SetMDIFrame(&frame);
    files.m_askSave = [](const char*) { return IDNO; };
    windows.wksTemplate = std::make_unique<CDocTemplate>(102, RUNTIME_CLASS(LXWksDoc), RUNTIME_CLASS(LXWksFrame),
                                                         RUNTIME_CLASS(LXWksView));
    windows.worksheets = std::make_unique<CAppFileCommands>(windows.wksTemplate.get());
    windows.worksheets->SetMDIFrame(&frame);
    windows.worksheets->m_askSave = [](const char*) { return IDNO; };
    InstallDataLinks(g_app, windows);
    ConnectWorksheetWindows(windows);
    InstallAnalysisCommands();
    oldTarget = g_app.m_pCommandTarget;
    g_app.m_pCommandTarget = &commands;
    AfxPumpMessages();
  }
  void TearDown() override
  {
    files.DiscardAll();
    windows.worksheets->DiscardAll();
    SetWorksheetWindows(nullptr);
    g_app.m_pCommandTarget = oldTarget;
    SetImportFileDialog(nullptr);
    SetProgramFolderForLoader(nullptr);
    ReleaseImportFilterInstance();
    windows.worksheets.reset();
    windows.wksTemplate.reset();
    MessageFixture::TearDown();
  }
  CPlotView* NewMapWithStates()
  {
    frame.SendMessage(WM_COMMAND, 57600);  // New
    CView* v = frame.m_children.empty() ? nullptr : frame.m_children[0]->GetActiveView();
    EXPECT_TRUE(v && v->IsKindOf(RUNTIME_CLASS(CPlotView)));
    auto* view = static_cast<CPlotView*>(v);
    SetImportFileDialog([](const char*, const std::string&, const char*) {
      return std::vector<std::string>{std::string(LX_SOURCE_DIR) + "/samples/us_states.shp"};
    });
    view->SetFocus();
    AfxPumpMessages();
    BCGPTypeKey(view, 'I', TRUE, FALSE);  // Ctrl+I
    AfxPumpMessages();
    return view;
  }
  // Selects the rows of a report list whose texts are named.
  static void SelectRows(CListCtrl* list, std::initializer_list<const char*> names)
  {
    for (int i = 0; i < list->GetItemCount(); ++i) {
      const CString text = list->GetItemText(i, 0);
      bool on = false;
      for (const char* n : names) on = on || text == n;
      list->SetItemState(i, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  }
  static void Click(CWnd* dlg, int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  static int RedPixels(const CPicture& p)
  {
    int n = 0;
    for (uint32_t c : p.pixels) {
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (r > 200 && g < 60 && b < 60) ++n;
    }
    return n;
  }

  LXDocTemplate tmpl{101, RUNTIME_CLASS(CPlotDoc), RUNTIME_CLASS(CPlotFrame), RUNTIME_CLASS(CPlotView)};
  CAppFileCommands files{&tmpl};
  CAppCommands commands{&files};
  CMainFrame frame;
  ProgramWindows windows;
  CCmdTarget* oldTarget = nullptr;
};

TEST_F(AnalysisWindows, DistanceOfTravelOverThreeStatesShowsRowsAndTheTrace)
{
  CPlotView* view = NewMapWithStates();
  ASSERT_NE(view, nullptr);
  auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  ASSERT_GT(list->GetCount(), 49);
  CPicture before;
  ASSERT_TRUE(GrabWindowPicture(view, before));
  std::vector<std::string> cells;
  std::string caption;
  AfxQueueModalAction([&](CWnd* dlg) {
    char text[256];
    dlg->GetWindowText(text, sizeof text);
    caption = text;
    auto* locations = static_cast<CListCtrl*>(dlg->GetDlgItem(104));
    SelectRows(locations, {"WA", "TX", "FL"});
    Click(dlg, 101);  // Add >>
    Click(dlg, 103);  // Calculate
    auto* result = static_cast<CListCtrl*>(dlg->GetDlgItem(116));
    for (int r = 0; r < result->GetItemCount(); ++r)
      for (int c = 0; c < 6; ++c) cells.push_back(std::string(result->GetItemText(r, c)));
    AfxPumpMessages();
    SaveWindowShot(dlg, (std::string(LX_PROGRAM_DIR) + "/../dialog_514.png").c_str());
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1134);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Distance of Travel");
  // Two legs (the stops sorted by name: FL, TX, WA), the total on row 0.
  ASSERT_EQ(cells.size(), 12u);
  EXPECT_EQ(cells[0], "FL");
  EXPECT_EQ(cells[1], "TX");
  EXPECT_EQ(cells[6], "TX");
  EXPECT_EQ(cells[7], "WA");
  EXPECT_FALSE(cells[4].empty());
  EXPECT_EQ(cells[10], "");
  EXPECT_EQ(std::stod(cells[4]), std::stod(cells[9]));
  EXPECT_GT(std::stod(cells[2]), 0);
  // The trace stays as one creation step and shows red on the map.
  DisplayObject* trace = nullptr;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_CURVE) trace = o;
  }
  ASSERT_NE(trace, nullptr);
  ASSERT_NE(trace->GetSIDLabel(), nullptr);
  EXPECT_EQ(std::string(trace->GetSIDLabel()->m_text.c_str()).rfind("Trace of travel originated from FL and ended at WA", 0), 0u);
  AfxPumpMessages();
  CPicture after;
  ASSERT_TRUE(GrabWindowPicture(view, after));
  SavePicture((std::string(LX_PROGRAM_DIR) + "/../travel_trace.png").c_str(), after);
  EXPECT_GT(RedPixels(after), RedPixels(before) + 50);
  CurrentDocScope current(doc, view);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list->FindObject(trace), nullptr);
}

TEST_F(AnalysisWindows, TabulatedDistanceOpensAWorksheet)
{
  CPlotView* view = NewMapWithStates();
  ASSERT_NE(view, nullptr);
  const size_t children = frame.m_children.size();
  AfxQueueModalAction([&](CWnd* dlg) {
    SelectRows(static_cast<CListCtrl*>(dlg->GetDlgItem(103)), {"CA", "NV"});
    Click(dlg, 107);  // Add To Right
    SelectRows(static_cast<CListCtrl*>(dlg->GetDlgItem(103)), {"CA"});
    Click(dlg, 113);  // Add To Below
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1138);
  AfxPumpMessages();
  ASSERT_EQ(frame.m_children.size(), children + 1);
  std::vector<LXWksDoc*> sheets = GetWorksheetWindows().Documents();
  ASSERT_FALSE(sheets.empty());
  LXWksDoc* sheet = sheets.back();
  char text[256] = "";
  g_wks.engine.wksGetCellText(sheet->GetSheetWindow(), 0, 1, text, sizeof text);
  EXPECT_STREQ(text, "CA");
  g_wks.engine.wksGetCellText(sheet->GetSheetWindow(), 1, 0, text, sizeof text);
  EXPECT_STREQ(text, "CA");
  double v = -1;
  ASSERT_EQ(g_wks.engine.wksGetCell(sheet->GetSheetWindow(), 1, 1, &v, sizeof v), 1);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(g_wks.engine.wksGetCell(sheet->GetSheetWindow(), 1, 2, &v, sizeof v), 1);
  EXPECT_GT(v, 0);
}

TEST_F(AnalysisWindows, ShortestPathFromTheChosenStartBackToIt)
{
  CPlotView* view = NewMapWithStates();
  ASSERT_NE(view, nullptr);
  auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  // Points at the centroids of three states, named by them.
  std::map<std::string, GPOINT> at;
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->m_kind == DOK_AREA && o->GetPIDLabel()) at[std::string(o->GetPIDLabel()->m_text.c_str())] = *o->CentroidRef();
  }
  {
    CurrentDocScope current(doc, view);
    list->DeselectAll(false, false);
    for (const char* pid : {"WA", "OR", "FL"}) {
      DL_Point* point = CreatePointObject(list, at[pid], nullptr, 0, 1, 0, -1);
      SetIDLabel(nullptr, point, (std::string("P") + pid).c_str(), true, false, nullptr);
      point->Select(0, false, false);
    }
  }
  std::vector<std::string> rows;
  AfxQueueModalAction([&](CWnd* dlg) {
    static_cast<CButton*>(dlg->GetDlgItem(109))->SetCheck(BST_CHECKED);  // return to the start
    Click(dlg, 105);
    auto* result = static_cast<CListCtrl*>(dlg->GetDlgItem(107));
    for (int r = 0; r < result->GetItemCount(); ++r)
      rows.push_back(std::string(result->GetItemText(r, 0)) + ">" + std::string(result->GetItemText(r, 1)));
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1137);
  AfxPumpMessages();
  // From the first point of the sorted start list (PFL), always to the nearest, then back.
  EXPECT_EQ(rows, (std::vector<std::string>{"PFL>POR", "POR>PWA", "PWA>PFL"})) << ::testing::PrintToString(rows);
  int curves = 0;
  for (POSITION p = list->GetHeadPosition(); p;)
    if (list->GetNextObject(p)->m_kind == DOK_CURVE) ++curves;
  EXPECT_EQ(curves, 1);
}

TEST_F(AnalysisWindows, MapDocumentAndCentroidReportsOpenTheirWindows)
{
  CPlotView* view = NewMapWithStates();
  ASSERT_NE(view, nullptr);
  std::string caption;
  AfxQueueModalAction([&](CWnd* dlg) {
    char text[256];
    dlg->GetWindowText(text, sizeof text);
    caption = text;
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1045);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Map Report Options");
  ASSERT_NE(CDataReport::LastWindow(), nullptr);
  std::string text = CDataReport::LastWindow()->GetPlainText();
  EXPECT_EQ(text.rfind("Map Report\n", 0), 0u) << text;
  EXPECT_NE(text.find("      Areas\t49\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   Boundary Files imported\t"), std::string::npos) << text;
  AfxQueueModalAction([&](CWnd* dlg) {
    static_cast<CButton*>(dlg->GetDlgItem(102))->SetCheck(BST_CHECKED);  // BNA form
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1044);
  AfxPumpMessages();
  text = CDataReport::LastWindow()->GetPlainText();
  EXPECT_EQ(text.rfind("Boundary Centroid Report\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nCA\tCalifornia\t1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nTotal: \t"), std::string::npos) << text;
}

}  // namespace
