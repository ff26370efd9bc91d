// The distance commands in the program's windows: a new map with the
// states of samples/us_states.shp (Ctrl+I), "Distance of Travel..." over
// three states (the result rows, and the red trace in the map's picture),
// "Tabulated Distance..." opening a worksheet window, and the map report's
// statistics of the columns each map type shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/Report.h"
#include "VoDivUze3/SpinCtrls.h"
#include "afx/Controls.h"
#include "analysis/DataReport.h"
#include "afx/Input.h"
#include "afx/Frame.h"
#include "analysis/BufferZone.h"
#include "analysis/DisperseDlg.h"
#include "analysis/Neighbors.h"
#include "analysisgrids/AnalysisGridDialogs.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "data/Import.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "link/WorksheetWindows.h"
#include "linkcommands/LinkCommands.h"
#include "linkcommands/tests/worksheet_windows_support.h"
#include "linked/AnalysisCommands.h"
#include "linked/SoftEdge.h"
#include "linked/ZoneRecords.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "panes/DataManagers.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "screenshot/Picture.h"
#include "shell/DefaultSettings.h"
#include "screenshot/WindowShot.h"
#include "shell/AttribSettings.h"
#include "shell/MapApp.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "maps/FlowMap.h"
#include "maps/HatchMap.h"
#include "maps/MapTypeProtocol.h"
#include "maps/SymbolMap.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SymbolRecords.h"

namespace {

// Runs the program's main frame inside the test. A test queues an action with AfxQueueModalAction,
// sends a menu command to the view, and the action then works the dialog that the command opens.
// The command returns when that dialog has ended, so an action has to end it with IDOK or
// IDCANCEL. What the action sees is stored in locals and checked afterwards.
class AnalysisWindows : public lxtest::WorksheetWindowsFixture {
 protected:
  AnalysisWindows() : WorksheetWindowsFixture("AnalysisWindowsTest") {}
  void SetUp() override
  {
    // A fatal assertion returns only from the function it stands in. The wrapper makes a failure
    // inside the helper end SetUp as well, and the same holds where the tests call OpenStates.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(OpenMainFrame());
    OpenWorksheetWindows();
    InstallAnalysisCommands();
    InstallAnalysisGridCommands();
    InstallBufferBuilders();
    RouteCommands();
  }
  void TearDown() override
  {
    files.DiscardAll();
    CloseWorksheetWindows();
    StopProgram();
  }
  // A new empty map with one square area from (2000, 2000) to (4000, 4000).
  CPlotView* NewMapWithSquare(DL_Area** square)
  {
    frame.SendMessage(WM_COMMAND, 57600);  // New
    // EXPECT with an explicit return is used because the ASSERT macros need a function that
    // returns void. Callers test the result for null.
    EXPECT_FALSE(frame.m_children.empty());
    if (frame.m_children.empty()) return nullptr;
    auto* view = static_cast<CPlotView*>(frame.m_children.back()->GetActiveView());
    if (view == nullptr) return nullptr;
    auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
    // The document and view are made the current ones while the area is created. The ring below
    // repeats its first corner at the end, so its four corners are counted as 5 points.
    CurrentDocScope current(doc, view);
    *square = CreateAreaFromArrays(doc->GetActiveLayer()->GetDisplayList(),
                                   {{2000, 2000}, {4000, 2000}, {4000, 4000}, {2000, 4000}, {2000, 2000}}, {5}, nullptr,
                                   nullptr, 1);
    return *square ? view : nullptr;
  }
  // A new map with the states (Ctrl+I): its view, document, active layer
  // and that layer's objects.
  void OpenStates()
  {
    // The members below are set here and stay null in a test that does not call this. The test
    // must run it under ASSERT_NO_FATAL_FAILURE, or it would go on with null pointers after a
    // failed import.
    view = NewMapWithStates();
    ASSERT_NE(view, nullptr);
    doc = static_cast<CPlotDoc*>(view->GetDocument());
    layer = doc->GetActiveLayer();
    list = layer->GetDisplayList();
  }
  // Borrowed pointers into the open map, not owned by the fixture. The tests built on
  // NewMapWithSquare declare locals of the same names, which hide these.
  CPlotView* view = nullptr;
  CPlotDoc* doc = nullptr;
  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
  // Selects the rows of a report list whose texts are named.
  static void SelectRows(CListCtrl* list, std::initializer_list<const char*> names)
  {
    // Each row's state is set, not just the named ones, so a second call replaces the first
    // selection. A name the list does not hold is passed over silently; the later checks on the
    // result have to catch it.
    for (int i = 0; i < list->GetItemCount(); ++i) {
      const CString text = list->GetItemText(i, 0);
      bool on = false;
      for (const char* n : names) on = on || text == n;
      list->SetItemState(i, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  }
  // Sends the parent the notice that a pressed button gives. It does not change a check box's
  // mark, so the tests call SetCheck first and Click after it, to let the dialog read the new
  // state.
  static void Click(CWnd* dlg, int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  static int RedPixels(const CPicture& p)
  {
    // Pixels are read as 0xRRGGBB. The limits accept near reds such as (210, 50, 50), so a
    // slightly blended line still counts, and turn down a pink such as (255, 80, 80).
    int n = 0;
    for (uint32_t c : p.pixels) {
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (r > 200 && g < 60 && b < 60) ++n;
    }
    return n;
  }

  // A worksheet of the rows given, linked to the layer by its first column.
  static std::unique_ptr<LXWksDoc> LinkRows(PlotLayer* layer, const std::vector<std::vector<std::string>>& rows)
  {
    // The returned pointer owns the worksheet while the layer's slot merely borrows it. The caller
    // keeps it alive while commands run and clears the slot before it goes, since a local sheet is
    // freed before TearDown closes the map. Row 0 holds the titles and column 0 the PIDs.
    auto wks = std::make_unique<LXWksDoc>();
    linktest::Fill(wks.get(), rows);
    *layer->LinkedWorksheetSlot() = wks.get();
    layer->m_idColumn = 0;
    return wks;
  }
  // The states' areas by their PIDs.
  static std::map<std::string, DisplayObject*> AreasByPid(CDisplayList* list)
  {
    // Areas without a PID are left out, and of two areas with one PID the later in the list stays.
    // Indexing the result with an unknown PID adds a null pointer, so tests index it with states
    // known to be in the map.
    std::map<std::string, DisplayObject*> areas;
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* o = list->GetNextObject(p);
      if (o->m_kind == DOK_AREA && o->GetPIDLabel()) areas[std::string(o->GetPIDLabel()->m_text.c_str())] = o;
    }
    return areas;
  }
  static std::vector<DisplayObject*> Order(CDisplayList* list)
  {
    // A snapshot of the list as object pointers. Two snapshots compare equal only when the same
    // objects stand in the same places, which is how the sort tests check that Undo restored the
    // order exactly.
    std::vector<DisplayObject*> order;
    for (POSITION p = list->GetHeadPosition(); p;) order.push_back(list->GetNextObject(p));
    return order;
  }
  static DL_Point* NamedPoint(CDisplayList* list, const GPOINT& at, const char* pid)
  {
    // The point is made without being selected; callers that need a selection add it themselves.
    // With a null pid no label is attached.
    DL_Point* point = CreatePointObject(list, at, nullptr, 0, 1, 0, -1);
    if (pid) SetIDLabel(nullptr, point, pid, true, false, nullptr);
    return point;
  }
  // Selected points named "P" and the state's PID at the centroids of the
  // states named, nothing else selected.
  static void PointsAtStates(CPlotView* view, std::initializer_list<const char*> pids)
  {
    auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    // The map is built before the points are made, and the P put before each PID keeps a point's
    // name apart from the name of the area it stands on.
    const std::map<std::string, DisplayObject*> areas = AreasByPid(list);
    CurrentDocScope current(doc, view);
    // Select adds to what is already selected, so the list is cleared first. Afterwards the
    // selection is just the new points, which the path dialog takes as its stops.
    list->DeselectAll(false, false);
    for (const char* pid : pids) {
      const auto it = areas.find(pid);
      if (it == areas.end()) {
        // Records the missing state and goes on, so one run names each absent PID. The points made
        // are then fewer than the test expects.
        ADD_FAILURE() << "no state " << pid;
        continue;
      }
      NamedPoint(list, *it->second->CentroidRef(), (std::string("P") + pid).c_str())->Select(0, false, false);
    }
  }
  static std::string Caption(CWnd* dlg)
  {
    char text[256];
    dlg->GetWindowText(text, sizeof text);
    return text;
  }
  // Selects the entry of a combo box that reads the text.
  static void ChooseText(CWnd* dlg, int combo, const char* wanted)
  {
    // Sets the selection without sending a change notice, unlike Choose, so it suits dialogs that
    // read the box when a button is pressed. If no entry matches, the selection stays as it was;
    // if several match, the last one wins.
    auto* box = static_cast<CComboBox*>(dlg->GetDlgItem(combo));
    for (int i = 0; i < box->GetCount(); ++i) {
      CString text;
      box->GetLBText(i, text);
      if (text == wanted) box->SetCurSel(i);
    }
  }
  static void Choose(CWnd* dlg, int combo, int index)
  {
    // A combo box sends no CBN_SELCHANGE when its selection is set from code. The notice is sent
    // by hand so that the dialog updates the controls that depend on the choice.
    static_cast<CComboBox*>(dlg->GetDlgItem(combo))->SetCurSel(index);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), 0);
  }
};

TEST_F(AnalysisWindows, DistanceOfTravelOverThreeStatesShowsRowsAndTheTrace)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  ASSERT_GT(list->GetCount(), 49);
  // The picture taken before gives the count of red pixels the map already has, so that the trace
  // is judged by the increase.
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
    // the decimal digits' spin steps one down from 2, within 0 and 9
    auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(dlg->GetDlgItem(110));
    ASSERT_NE(spin, nullptr);
    // The field goes from 2 to 1 and then back to 2 before the calculation, so the result is made
    // with the starting number of digits.
    spin->Step(-1);
    dlg->GetDlgItemText(109, text, sizeof text);
    EXPECT_STREQ(text, "1");
    spin->Step(1);
    Click(dlg, 103);  // Calculate
    auto* result = static_cast<CListCtrl*>(dlg->GetDlgItem(116));
    // The rows are flattened with six cells each: row r, column c is cells[6 * r + c]. Two legs
    // therefore give 12 cells, with the second leg's start in cells[6].
    for (int r = 0; r < result->GetItemCount(); ++r)
      for (int c = 0; c < 6; ++c) cells.push_back(std::string(result->GetItemText(r, c)));
    // Lets the dialog paint before its picture is saved.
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
  // Row 0, column 4 holds the total and the same cell of row 1, cells[10], stays empty. The total
  // must equal cells[9], the running total after the last leg.
  EXPECT_FALSE(cells[4].empty());
  EXPECT_EQ(cells[10], "");
  EXPECT_EQ(std::stod(cells[4]), std::stod(cells[9]));
  EXPECT_GT(std::stod(cells[2]), 0);
  // The trace stays as one creation step and shows red on the map.
  DisplayObject* trace = nullptr;
  // Goes through the whole list and keeps the last curve. The imported states are areas, so the
  // curve found is the trace.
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
  // At least 51 more red pixels than before are asked for, so a few stray ones cannot pass for the
  // trace.
  EXPECT_GT(RedPixels(after), RedPixels(before) + 50);
  CurrentDocScope current(doc, view);
  ASSERT_TRUE(UndoLastTransaction());
  // The pointer is only compared here, never followed, because the undo may have freed the object
  // it points to.
  EXPECT_EQ(list->FindObject(trace), nullptr);
}

TEST_F(AnalysisWindows, TabulatedDistanceOpensAWorksheet)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  const size_t children = frame.m_children.size();
  AfxQueueModalAction([&](CWnd* dlg) {
    // The locations added to the right become the columns and those added below the rows. CA and
    // NV across with CA below make one row of two distances.
    SelectRows(static_cast<CListCtrl*>(dlg->GetDlgItem(103)), {"CA", "NV"});
    Click(dlg, 107);  // Add To Right
    SelectRows(static_cast<CListCtrl*>(dlg->GetDlgItem(103)), {"CA"});
    Click(dlg, 113);  // Add To Below
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1138);
  AfxPumpMessages();
  // The new worksheet window is one more child of the main frame, and its document is taken as the
  // last in the list of open worksheets.
  ASSERT_EQ(frame.m_children.size(), children + 1);
  std::vector<LXWksDoc*> sheets = GetWorksheetWindows().Documents();
  ASSERT_FALSE(sheets.empty());
  LXWksDoc* sheet = sheets.back();
  char text[256] = "";
  g_wks.engine.wksGetCellText(sheet->GetSheetWindow(), 0, 1, text, sizeof text);
  EXPECT_STREQ(text, "CA");
  g_wks.engine.wksGetCellText(sheet->GetSheetWindow(), 1, 0, text, sizeof text);
  EXPECT_STREQ(text, "CA");
  // With -1 as start value, the 0 of CA against itself can only come from the cell. The return
  // value 1 says that the cell holds a number and not a text.
  double v = -1;
  ASSERT_EQ(g_wks.engine.wksGetCell(sheet->GetSheetWindow(), 1, 1, &v, sizeof v), 1);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(g_wks.engine.wksGetCell(sheet->GetSheetWindow(), 1, 2, &v, sizeof v), 1);
  EXPECT_GT(v, 0);
}

// "List locations from all layers" is kept for the next time only when the
// dialog ends with OK; Cancel leaves the kept flag as it was.
TEST_F(AnalysisWindows, TabulatedDistanceKeepsItsAllLayersFlagOnlyAfterOk)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  // Opens the dialog once, notes whether the box is checked before anything is touched, and then
  // lets act work it. The value returned therefore tells what the run before this one left behind,
  // not what act sets.
  auto open = [&](std::function<void(CWnd*)> act) {
    bool checked = false;
    AfxQueueModalAction([&, act](CWnd* dlg) {
      checked = static_cast<CButton*>(dlg->GetDlgItem(102))->GetCheck() == BST_CHECKED;
      act(dlg);
    });
    view->SendMessage(WM_COMMAND, 1138);
    AfxPumpMessages();
    return checked;
  };
  auto tick = [](CWnd* dlg, bool on) {
    static_cast<CButton*>(dlg->GetDlgItem(102))->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    Click(dlg, 102);
  };
  // the flag set or cleared, then Cancel, or OK over California both ways
  auto cancel = [&](bool on) {
    return open([&, on](CWnd* dlg) {
      tick(dlg, on);
      dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
  };
  auto ok = [&](bool on) {
    return open([&, on](CWnd* dlg) {
      tick(dlg, on);
      // The one selection serves both lists: CA is added to the right and then below, which is
      // enough for OK to make a sheet.
      SelectRows(static_cast<CListCtrl*>(dlg->GetDlgItem(103)), {"CA"});
      Click(dlg, 107);
      Click(dlg, 113);
      dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
  };
  const size_t children = frame.m_children.size();
  // The sequence reads the flag one run later each time. Cancel with the box checked sees it
  // clear, and so does the OK after it, which proves that Cancel kept nothing. The next two runs
  // see it checked, the second because Cancel did not keep the cleared box. The last run sees it
  // clear again.
  EXPECT_FALSE(cancel(true));
  EXPECT_FALSE(ok(true));
  // Of the two runs so far one ended with Cancel and one with OK, so exactly one worksheet window
  // was added.
  EXPECT_EQ(frame.m_children.size(), children + 1);
  EXPECT_TRUE(cancel(false));
  EXPECT_TRUE(ok(false));  // put back for the tests after
  EXPECT_FALSE(open([&](CWnd* dlg) { dlg->SendMessage(WM_COMMAND, IDCANCEL, 0); }));
}

TEST_F(AnalysisWindows, ShortestPathFromTheChosenStartBackToIt)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  // Points at the centroids of three states, named by them.
  PointsAtStates(view, {"WA", "OR", "FL"});
  std::vector<std::string> rows, digits;
  int rowsAfterOtherStart = -1;
  AfxQueueModalAction([&](CWnd* dlg) {
    static_cast<CButton*>(dlg->GetDlgItem(109))->SetCheck(BST_CHECKED);  // return to the start
    Click(dlg, 105);
    auto* result = static_cast<CListCtrl*>(dlg->GetDlgItem(107));
    for (int r = 0; r < result->GetItemCount(); ++r)
      rows.push_back(std::string(result->GetItemText(r, 0)) + ">" + std::string(result->GetItemText(r, 1)));
    // the decimal digits' spin, within 0 and 9
    auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(dlg->GetDlgItem(104));
    ASSERT_NE(spin, nullptr);
    char text[32];
    // The field starts at 2. Three steps give 5, and ten more would give 15 but stop at the upper
    // limit 9.
    for (int step : {3, 10}) {
      spin->Step(step);
      dlg->GetDlgItemText(103, text, sizeof text);
      digits.push_back(text);
    }
    // another start: the result list is emptied
    auto* start = static_cast<CComboBox*>(dlg->GetDlgItem(100));
    start->SetCurSel(1);
    // Setting the selection from code sends no notice, so it is sent here. The dialog answers by
    // emptying the result list, because the old route belongs to the old start.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE), reinterpret_cast<LPARAM>(start->GetSafeHwnd()));
    // Counted before the second calculation fills the list again; the start value -1 would show
    // that the action never got here.
    rowsAfterOtherStart = result->GetItemCount();
    Click(dlg, 105);  // a second calculation replaces the first trace
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1137);
  AfxPumpMessages();
  // From the first point of the sorted start list (PFL), always to the nearest, then back.
  EXPECT_EQ(rows, (std::vector<std::string>{"PFL>POR", "POR>PWA", "PWA>PFL"})) << ::testing::PrintToString(rows);
  EXPECT_EQ(digits, (std::vector<std::string>{"5", "9"}));
  EXPECT_EQ(rowsAfterOtherStart, 0);
  int curves = 0;
  for (POSITION p = list->GetHeadPosition(); p;)
    if (list->GetNextObject(p)->m_kind == DOK_CURVE) ++curves;
  // Two calculations were made, yet one curve is left: the second trace took the place of the
  // first and did not add to it.
  EXPECT_EQ(curves, 1);
}

// "Shortest Path With Optimal Starting Point" over four points: the start
// it chooses in the start list is the one whose nearest-neighbour tour,
// without the return leg, is the shortest of the tours "Calculate Shortest
// Path" makes from each start; the route from it then takes the return leg.
// "Create Report" shows the rows; closing with Esc keeps the trace as one
// creation step.
TEST_F(AnalysisWindows, ShortestPathWithTheOptimalStartReportsItAndEscKeepsTheTrace)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  PointsAtStates(view, {"WA", "TX", "CO", "FL"});
  // The undo count before the command. The dialog calculates five times, four single tours and the
  // optimal one, and all of that may cost one step.
  const int undo = doc->m_nUndoCount;
  std::map<std::string, double> tours;
  std::vector<std::string> rows;
  std::string chosen, report;
  AfxQueueModalAction([&](CWnd* dlg) {
    // Nine decimal digits, so that two tours of nearly the same length are not rounded to the same
    // number when they are compared.
    dlg->SetDlgItemText(103, "9");
    static_cast<CButton*>(dlg->GetDlgItem(102))->SetCheck(BST_CHECKED);  // trace
    Click(dlg, 102);
    auto* start = static_cast<CComboBox*>(dlg->GetDlgItem(100));
    auto* result = static_cast<CListCtrl*>(dlg->GetDlgItem(107));
    auto startName = [&] {
      CString text;
      start->GetLBText(start->GetCurSel(), text);
      return std::string(static_cast<const char*>(text));
    };
    // each start from the last to the first: the start left chosen is the
    // list's first, whose tour is not the shortest
    for (int i = start->GetCount() - 1; i >= 0; --i) {
      start->SetCurSel(i);
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE), reinterpret_cast<LPARAM>(start->GetSafeHwnd()));
      Click(dlg, 105);
      // Row 0, column 4 holds the length of the whole route. The return leg is not yet checked
      // here, so these are open tours, the lengths by which the optimal start is chosen.
      tours[startName()] = std::stod(std::string(result->GetItemText(0, 4)));
    }
    static_cast<CButton*>(dlg->GetDlgItem(109))->SetCheck(BST_CHECKED);  // return to the start
    // The return leg is checked just before this, so the route shown has it while the choice of
    // the start does not depend on it.
    Click(dlg, 106);
    chosen = startName();
    for (int r = 0; r < result->GetItemCount(); ++r)
      rows.push_back(std::string(result->GetItemText(r, 0)) + ">" + std::string(result->GetItemText(r, 1)));
    Click(dlg, 108);  // Create Report
    // Read inside the action, while the path dialog is still open. Without a report window the
    // text stays empty and the searches below fail.
    if (CDataReport::LastWindow()) report = CDataReport::LastWindow()->GetPlainText();
    // IDCANCEL is what the Esc key sends; the trace has to outlive it.
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  view->SendMessage(WM_COMMAND, 1137);
  AfxPumpMessages();
  ASSERT_EQ(tours.size(), 4u) << ::testing::PrintToString(tours);
  ASSERT_EQ(tours.count(chosen), 1u) << chosen;
  // The loop left PCO chosen. A strictly longer tour from there means the optimal start must be
  // another one, so a button that changed nothing cannot pass.
  EXPECT_GT(tours["PCO"], tours[chosen]);
  for (const auto& [name, length] : tours) EXPECT_LE(tours[chosen], length) << chosen << " against " << name;
  // Four points give three legs, and the return leg makes the fourth row.
  ASSERT_EQ(rows.size(), 4u) << ::testing::PrintToString(rows);
  // The greater-than sign is compared along with the name, so that a longer name with the same
  // beginning does not match.
  EXPECT_EQ(rows.front().substr(0, chosen.size() + 1), chosen + ">");
  EXPECT_EQ(rows.back().substr(rows.back().size() - chosen.size() - 1), ">" + chosen);  // the return leg
  EXPECT_NE(report.find("From  \tTo  \tTrip Distance\tRunning Total\n\n" + chosen + "\t"), std::string::npos) << report;
  EXPECT_NE(report.find("\t" + chosen + "\t"), std::string::npos) << report;
  EXPECT_NE(report.find("\nEntire trip:      \t"), std::string::npos) << report;
  DisplayObject* trace = nullptr;
  int curves = 0;
  for (POSITION p = list->GetHeadPosition(); p;)
    if (DisplayObject* o = list->GetNextObject(p); o->m_kind == DOK_CURVE) trace = o, ++curves;
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(curves, 1);
  // Closing with Esc leaves one step, and the undo below must take away the trace with it.
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  CurrentDocScope current(doc, view);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list->FindObject(trace), nullptr);
}

TEST_F(AnalysisWindows, MapDocumentAndCentroidReportsOpenTheirWindows)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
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
  // Searching backwards from position 0 finds the title only at the very start of the text, so the
  // comparison with 0 checks a prefix.
  EXPECT_EQ(text.rfind("Map Report\n", 0), 0u) << text;
  EXPECT_NE(text.find("      Areas\t49\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   Boundary Files imported\t"), std::string::npos) << text;
  // The centroid report has its own options dialog, hence a second action. The last report window
  // is fetched anew after the command, since the earlier text belongs to the map report.
  AfxQueueModalAction([&](CWnd* dlg) {
    static_cast<CButton*>(dlg->GetDlgItem(102))->SetCheck(BST_CHECKED);  // BNA form
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1044);
  AfxPumpMessages();
  text = CDataReport::LastWindow()->GetPlainText();
  EXPECT_EQ(text.rfind("Boundary Centroid Report\n", 0), 0u) << text;
  // In the BNA form a line holds the PID, the state's name and a 1, parted by tabs.
  EXPECT_NE(text.find("\nCA\tCalifornia\t1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nTotal: \t"), std::string::npos) << text;
}

TEST_F(AnalysisWindows, TheAnalysisMenuOffersTheCommands)
{
  // The menu is loaded from the program's resources and read directly, so no frame has to show it.
  // Entries are gathered from the Analysis popup and from the submenus one level below it.
  CMenu main;
  ASSERT_TRUE(main.LoadMenu(100));
  CMenu* menu = &main;
  std::vector<UINT> ids;
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
    CString text;
    menu->GetMenuString(i, text, MF_BYPOSITION);
    if (text != "&Analysis") continue;
    CMenu* popup = menu->GetSubMenu(static_cast<int>(i));
    ASSERT_NE(popup, nullptr);
    for (UINT k = 0; k < popup->GetMenuItemCount(); ++k) {
      // A separator gives 0 here and an entry that opens a submenu gives -1. Both land in the list
      // without harm, because neither is among the commands looked for.
      ids.push_back(popup->GetMenuItemID(static_cast<int>(k)));
      if (CMenu* sub = popup->GetSubMenu(static_cast<int>(k)))
        for (UINT j = 0; j < sub->GetMenuItemCount(); ++j) ids.push_back(sub->GetMenuItemID(static_cast<int>(j)));
    }
  }
  for (UINT id : {1122u, 1129u, 1240u, 1123u, 1134u, 1137u, 1138u, 1135u, 1267u, 1109u, 1110u, 1077u, 1078u, 1209u, 1044u, 1045u})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

// The "Lead properties" button of both dispersal dialogs shows the lead
// line the settings hold: a thick magenta line here.
TEST_F(AnalysisWindows, TheLeadPropertiesButtonsShowTheLeadLine)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  // Starts from the document's default line so that the other members hold usable values, then
  // changes colour and width. Pure magenta is a colour that can be counted exactly in the button's
  // picture.
  LINEBUNDLE magenta{};
  doc->GetDefaultLine(&magenta);
  magenta.color = RGB(255, 0, 255);
  magenta.width = 40;
  for (int index : {int(DS_dsLeadLine), int(DS_aatLeadLine)}) SetDefSetLine(index, &magenta);
  auto leadPixels = [&](UINT command, int lead, int button) {
    // Stays at -1 when the button is missing or no picture could be taken, which the test for more
    // than 0 also fails. A count of 0 means that the picture was there but held no magenta.
    int pixels = -1;
    AfxQueueModalAction([&, lead, button](CWnd* dlg) {
      // The lead line option is switched on and announced before the picture is taken, and the
      // messages are pumped so that the button has repainted by then.
      static_cast<CButton*>(dlg->GetDlgItem(lead))->SetCheck(BST_CHECKED);
      Click(dlg, lead);
      AfxPumpMessages();
      CPicture shot;
      if (CWnd* w = dlg->GetDlgItem(button); w && GrabWindowPicture(w, shot)) {
        pixels = 0;
        // The mask drops the top byte, so that the comparison sees the three colour bytes alone.
        for (uint32_t p : shot.pixels) pixels += (p & 0xFFFFFFu) == 0xFF00FFu;
      }
      dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    CurrentDocScope current(doc, view);
    view->SendMessage(WM_COMMAND, command);
    AfxPumpMessages();
    return pixels;
  };
  EXPECT_GT(leadPixels(1077, 107, 109), 0);  // Disperse Points
  EXPECT_GT(leadPixels(1078, 111, 113), 0);  // Auto Rearrange Text
  // The settings are not tied to this document, so a plain default line is written back to both
  // entries for the tests that follow.
  LINEBUNDLE plain{};
  doc->GetDefaultLine(&plain);
  for (int index : {int(DS_dsLeadLine), int(DS_aatLeadLine)}) SetDefSetLine(index, &plain);
}

TEST_F(AnalysisWindows, DispersePointsMovesTheFirstOfTwoAtOnePlaceAndUndoPutsItBack)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  // Both points are put on exactly the same spot, the centroid of Kansas, so their symbols are
  // sure to overlap.
  const GPOINT at = *AreasByPid(list)["KS"]->CentroidRef();
  DL_Point *a = nullptr, *b = nullptr;
  {
    CurrentDocScope current(doc, view);
    a = NamedPoint(list, at, "A");
    b = NamedPoint(list, at, "B");
  }
  std::string caption;
  int limits = 0;
  AfxQueueModalAction([&](CWnd* dlg) {
    caption = Caption(dlg);
    limits = static_cast<CComboBox*>(dlg->GetDlgItem(106))->GetCount();
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1077);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Disperse Points");
  // Without a selected point, the choice of what to disperse has a single entry.
  EXPECT_EQ(limits, 1);  // no point selected: all layers only
  GPOINT pa, pb;
  a->GetCenter(&pa);
  b->GetCenter(&pb);
  // One of the two moved in +x (angle 0 first), the other stayed.
  const bool aMoved = pa.x != at.x || pa.y != at.y, bMoved = pb.x != at.x || pb.y != at.y;
  // Two truth values that differ mean that exactly one point moved. Which of the two it is does
  // not matter to the checks that follow.
  EXPECT_NE(aMoved, bMoved);
  const GPOINT moved = aMoved ? pa : pb;
  // The first direction tried is along x, so x must grow while y stays the same.
  EXPECT_GT(moved.x, at.x);
  EXPECT_DOUBLE_EQ(moved.y, at.y);
  CurrentDocScope current(doc, view);
  ASSERT_TRUE(UndoLastTransaction());
  a->GetCenter(&pa);
  b->GetCenter(&pb);
  EXPECT_DOUBLE_EQ(pa.x, at.x);
  EXPECT_DOUBLE_EQ(pb.x, at.x);
}

TEST_F(AnalysisWindows, DisperseDialogRefusesAnIncrementAboveTheLimit)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  bool stayed = false;
  AfxQueueModalAction([&](CWnd* dlg) {
    // The increment 3 is above the limit of 1 inch, so OK has to show a message and leave the
    // dialog open.
    dlg->SetDlgItemText(113, "3");  // increment above the 1 inch limit
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    AfxPumpMessages();
    stayed = dlg->IsWindowVisible() != FALSE;
    // The refused dialog is still running its modal loop. Without this Cancel the command below
    // would not return.
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  view->SendMessage(WM_COMMAND, 1077);
  AfxPumpMessages();
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(ui.dialogs.empty());
}

TEST_F(AnalysisWindows, RearrangeTextMovesOneOfTwoOverlappingTexts)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  // The states' labels are hidden from the run: only the two texts count.
  for (POSITION p = list->GetHeadPosition(); p;) {
    DisplayObject* o = list->GetNextObject(p);
    if (o->IsIDLabel()) o->m_flags |= DOF_HIDDEN;
  }
  // Both texts get the same place, font and wording, so their bounds coincide before the command.
  const GPOINT at = *AreasByPid(list)["TX"]->CentroidRef();
  DL_Text *t1 = nullptr, *t2 = nullptr;
  {
    CurrentDocScope current(doc, view);
    t1 = CreateTextObject(list, DOK_TEXT, at, 0, &doc->m_defFont, "Overlapping", 0, 1, 1);
    t2 = CreateTextObject(list, DOK_TEXT, at, 0, &doc->m_defFont, "Overlapping", 0, 1, 1);
  }
  ASSERT_TRUE(t1 && t2);
  // Copies of the bounds before the run; the command changes the objects themselves, so pointers
  // to the bounds would show no difference.
  const CRect r1(t1->m_bounds), r2(t2->m_bounds);
  std::string caption;
  AfxQueueModalAction([&](CWnd* dlg) {
    caption = Caption(dlg);
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1078);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Auto Rearrange Text");
  const bool moved1 = CRect(t1->m_bounds) != r1, moved2 = CRect(t2->m_bounds) != r2;
  // One text is moved and the other stays, and afterwards the two must no longer conflict.
  EXPECT_NE(moved1, moved2);
  EXPECT_FALSE(RectsConflict(t1->m_bounds, t2->m_bounds));
}

TEST_F(AnalysisWindows, QueryWithinRangeSelectsTheNearStatesAndItsReportLeavesTheMapAlone)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  auto areas = AreasByPid(list);
  int refreshed = 0;
  // The hook is a plain function pointer, and a lambda converts to one only when it captures
  // nothing. The static pointer gives it a way to the local counter. The former hook is put back
  // at the end, because the counter ends with the test.
  static int* s_refreshed = nullptr;
  s_refreshed = &refreshed;
  ObjectManagerRefresh old = SetObjectManagerRefresh([](CDocument*, CDisplayList*) { ++*s_refreshed; });
  std::string units;
  auto query = [&](int action) {
    CurrentDocScope current(doc, view);
    list->DeselectAll(false, false);
    areas["KS"]->Select(0, false, false);
    // Clears the flag so that the check after the report query speaks for that query alone; the
    // selecting query before it may have set it.
    doc->SetModifiedFlag(FALSE);
    AfxQueueModalAction([&, action](CWnd* dlg) {
      Choose(dlg, 101, action);
      auto* types = static_cast<CListBox*>(dlg->GetDlgItem(114));
      for (int i = 0; i < types->GetCount(); ++i) types->SetSel(i, types->GetItemData(i) == 0x2);  // Areas
      // About 500 km in the document's distance unit.
      char unit[64] = "";
      dlg->GetDlgItemText(106, unit, sizeof unit);
      units = unit;
      const std::string u = unit;
      dlg->SetDlgItemText(105, u == "Kilometers" ? "500" : u == "Miles" ? "310" : u == "Meters" ? "500000" : "?");
      static_cast<CButton*>(dlg->GetDlgItem(107))->SetCheck(BST_CHECKED);  // partially within range
      dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->SendMessage(WM_COMMAND, 1122);
    AfxPumpMessages();
  };
  // Action 0 selects the objects found. Nebraska and Missouri border Kansas and come within 500 km
  // even in part, while Washington lies far outside. The object manager is refreshed once for the
  // changed selection.
  query(0);
  EXPECT_TRUE(areas["NE"]->IsSelected());
  EXPECT_TRUE(areas["MO"]->IsSelected());
  EXPECT_FALSE(areas["WA"]->IsSelected()) << units;
  EXPECT_EQ(refreshed, 1);
  const vkc::CReport* earlier = CDataReport::LastWindow();
  // Action 4 writes a report instead. It must open a new window, leave the document unmodified and
  // cause no further refresh, so the counter still reads 1.
  query(4);
  ASSERT_NE(CDataReport::LastWindow(), nullptr);
  EXPECT_NE(CDataReport::LastWindow(), earlier);
  const std::string text = CDataReport::LastWindow()->GetPlainText();
  EXPECT_NE(text.find("Query: Objects within "), std::string::npos) << text;
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(refreshed, 1);
  SetObjectManagerRefresh(old);
}

// Show hides every other state, Create layer copies the near ones unselected
// into a new layer; each is one step of Undo. The dialog enables the layers
// box and the properties by the action chosen.
TEST_F(AnalysisWindows, QueryWithinRangeShowsOrCopiesTheNearStatesEachInOneUndoStep)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  auto areas = AreasByPid(list);
  // The enabled state of four controls, noted once for each action of the dialog.
  struct Enabled {
    bool layers, group, lineFill, symbol;
  };
  std::vector<Enabled> enabled;
  bool okWithoutTypes = true, okWithAreas = false;
  auto query = [&](int action, const char* distanceKm) {
    CurrentDocScope current(doc, view);
    list->DeselectAll(false, false);
    areas["KS"]->Select(0, false, false);
    AfxQueueModalAction([&, action, distanceKm](CWnd* dlg) {
      // Each run goes through the seven actions before it settles on its own, and adds seven
      // entries. The table is checked after the first run, so entry a belongs to action a.
      for (int a = 0; a < 7; ++a) {
        Choose(dlg, 101, a);
        enabled.push_back({dlg->GetDlgItem(108)->IsWindowEnabled() != FALSE,
                           dlg->GetDlgItem(113)->IsWindowEnabled() != FALSE,
                           dlg->GetDlgItem(110)->IsWindowEnabled() != FALSE,
                           dlg->GetDlgItem(109)->IsWindowEnabled() != FALSE});
      }
      Choose(dlg, 101, action);
      auto* types = static_cast<CListBox*>(dlg->GetDlgItem(114));
      // OK only while some type is chosen
      for (int i = 0; i < types->GetCount(); ++i) types->SetSel(i, false);
      // Setting list box entries from code sends no notice. The dialog decides about its OK button
      // on LBN_SELCHANGE, so it is sent after the entries are cleared and again after the areas
      // are chosen.
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(114, LBN_SELCHANGE), 0);
      okWithoutTypes = dlg->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
      for (int i = 0; i < types->GetCount(); ++i) types->SetSel(i, types->GetItemData(i) == 0x2);  // Areas
      dlg->SendMessage(WM_COMMAND, MAKEWPARAM(114, LBN_SELCHANGE), 0);
      okWithAreas = dlg->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
      char unit[64] = "";
      dlg->GetDlgItemText(106, unit, sizeof unit);
      const std::string u = unit;
      const double km = std::atof(distanceKm);
      char text[64];
      // The distance is given in km and turned into the dialog's unit: 500 km become 310.686 miles
      // or 500000 metres.
      std::snprintf(text, sizeof text, "%g", u == "Miles" ? km / 1.609344 : u == "Meters" ? km * 1000 : km);
      dlg->SetDlgItemText(105, text);
      static_cast<CButton*>(dlg->GetDlgItem(107))->SetCheck(BST_CHECKED);
      dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->SendMessage(WM_COMMAND, 1122);
    AfxPumpMessages();
  };
  // the enabling by action, as the dialog opened with the remembered one
  query(1, "0.001");
  ASSERT_GE(enabled.size(), 7u);
  const bool layersBox[7] = {false, true, true, false, true, false, true};
  const bool properties[7] = {false, false, true, false, false, false, true};
  const bool lineFill[7] = {false, false, true, false, false, false, false};
  // The row index is also the action number, and it is added to the failure text to name the
  // action that went wrong.
  for (int a = 0; a < 7; ++a) {
    EXPECT_EQ(enabled[size_t(a)].layers, layersBox[a]) << a;
    EXPECT_EQ(enabled[size_t(a)].group, properties[a]) << a;
    EXPECT_EQ(enabled[size_t(a)].lineFill, lineFill[a]) << a;
    EXPECT_EQ(enabled[size_t(a)].symbol, properties[a]) << a;
  }
  EXPECT_FALSE(okWithoutTypes);
  EXPECT_TRUE(okWithAreas);
  // Show with a distance shorter than any state's: only Kansas stays
  int shown = 0;
  // Counts the areas that are still visible; the labels are not looked at.
  for (auto& [pid, area] : areas) shown += area->IsHidden() ? 0 : 1;
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(areas["KS"]->IsHidden());
  EXPECT_TRUE(areas["NE"]->IsHidden());
  {
    CurrentDocScope current(doc, view);
    // One undo must bring back both a neighbour and a far state, which shows that the hiding of
    // all of them was a single step.
    ASSERT_TRUE(UndoLastTransaction());
  }
  EXPECT_FALSE(areas["NE"]->IsHidden());
  EXPECT_FALSE(areas["WA"]->IsHidden());
  // Create layer with: the near states copied, none of them selected
  const size_t layers = doc->GetLayerList().GetCount();
  // Action 5 copies the objects in range into a new layer. The query runs again from Kansas as the
  // only selected object, now with 500 km.
  query(5, "500");
  ASSERT_EQ(doc->GetLayerList().GetCount(), layers + 1);
  // The new layer stands at the tail of the layer list, where the test fetches it.
  PlotLayer* added = doc->GetLayerList().GetLayerAt(doc->GetLayerList().GetTailPosition());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(std::string(added->GetName().c_str()).rfind("Layer #", 0), 0u);
  CDisplayList* copies = added->GetDisplayList();
  std::vector<std::string> pids;
  int selected = 0;
  for (POSITION p = copies->GetHeadPosition(); p;) {
    DisplayObject* o = copies->GetNextObject(p);
    if (o->IsSelected()) ++selected;
    if (o->m_kind == DOK_AREA && o->GetPIDLabel()) pids.push_back(std::string(o->GetPIDLabel()->m_text.c_str()));
  }
  EXPECT_EQ(selected, 0);
  // Kansas itself is copied along with its neighbours, Washington is not.
  EXPECT_NE(std::find(pids.begin(), pids.end(), "NE"), pids.end());
  EXPECT_NE(std::find(pids.begin(), pids.end(), "KS"), pids.end());
  EXPECT_EQ(std::find(pids.begin(), pids.end(), "WA"), pids.end());
  // The new layer must not become the active one: the active layer still has the list the test
  // began with.
  EXPECT_EQ(doc->GetActiveLayer()->GetDisplayList(), list);
  {
    CurrentDocScope current(doc, view);
    ASSERT_TRUE(UndoLastTransaction());
  }
  EXPECT_EQ(doc->GetLayerList().GetCount(), layers);
}

TEST_F(AnalysisWindows, SortObjectsByPidThenUndoRestoresTheExactOrder)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  const std::vector<DisplayObject*> before = Order(list);
  std::string caption;
  bool linkedOffered = true;
  AfxQueueModalAction([&](CWnd* dlg) {
    caption = Caption(dlg);
    // The key list has twelve entries when linked data is offered and eleven otherwise, so this
    // reads false without a worksheet.
    linkedOffered = static_cast<CComboBox*>(dlg->GetDlgItem(103))->GetCount() == 12;
    Choose(dlg, 103, 1);  // PID
    // The two order buttons are set by hand one after the other, because SetCheck on one does not
    // clear its partner.
    static_cast<CButton*>(dlg->GetDlgItem(101))->SetCheck(BST_CHECKED);  // descending
    static_cast<CButton*>(dlg->GetDlgItem(100))->SetCheck(BST_UNCHECKED);
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1209);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Sort Objects");
  EXPECT_FALSE(linkedOffered);  // no linked worksheet
  std::vector<std::string> pids;
  for (DisplayObject* o : Order(list))
    if (o->m_kind == DOK_AREA && o->GetPIDLabel()) pids.push_back(std::string(o->GetPIDLabel()->m_text.c_str()));
  ASSERT_GT(pids.size(), 40u);
  // Read from the end the PIDs must rise, which is the same as falling from the start. The number
  // of areas is checked before this, since an empty list would count as sorted.
  EXPECT_TRUE(std::is_sorted(pids.rbegin(), pids.rend())) << ::testing::PrintToString(pids);
  // The sort has to change the order first; otherwise the comparison after the undo would prove
  // nothing.
  EXPECT_NE(Order(list), before);
  CurrentDocScope current(doc, view);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Order(list), before);
}

// With a linked worksheet "Linked data" is offered: a numeric column hides
// "Ignore case" and shows "Use absolute values", a text column the other way
// round; sorting by the numbers with absolute values orders the states by
// them, and one Undo puts the order back. Without the worksheet the
// remembered linked type opens as "Object type".
TEST_F(AnalysisWindows, SortObjectsByLinkedDataFollowsTheColumnsKind)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  // Column W holds numbers of both signs and column Name holds texts. The other states have no
  // row, so their place in the order is not checked.
  auto wks =
      LinkRows(layer, {{"PID", "W", "Name"}, {"CA", "-5", "b"}, {"TX", "3", "c"}, {"NE", "-1", "a"}, {"KS", "4", "d"}});
  const std::vector<DisplayObject*> before = Order(list);
  // For the numeric column each default is the opposite of what the test expects, so an action
  // that never ran cannot pass.
  struct Seen {
    bool offered = false, ignoreCase = true, absolute = false, columnShown = false;
  };
  Seen numeric, text;
  auto shown = [](CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowVisible() != FALSE; };
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* by = static_cast<CComboBox*>(dlg->GetDlgItem(103));
    numeric.offered = by->GetCount() == 12 && by->GetItemData(11) == 11;
    Choose(dlg, 103, 11);  // Linked data
    // The text column is chosen first and the numeric one after it, so both pairs of controls have
    // to change while the dialog is open. The last choice, W, is the one sorted by.
    Choose(dlg, 104, 2);  // Column C: Name
    text = {numeric.offered, shown(dlg, 102), shown(dlg, 107), shown(dlg, 104)};
    Choose(dlg, 104, 1);  // Column B: W
    // Noted after the change to column W. The offered flag was read at the start, before a key was
    // chosen.
    numeric.ignoreCase = shown(dlg, 102);
    numeric.absolute = shown(dlg, 107);
    numeric.columnShown = shown(dlg, 104);
    static_cast<CButton*>(dlg->GetDlgItem(107))->SetCheck(BST_CHECKED);
    static_cast<CButton*>(dlg->GetDlgItem(100))->SetCheck(BST_CHECKED);  // ascending
    static_cast<CButton*>(dlg->GetDlgItem(101))->SetCheck(BST_UNCHECKED);
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  {
    CurrentDocScope current(doc, view);
    view->SendMessage(WM_COMMAND, 1209);
    AfxPumpMessages();
  }
  EXPECT_TRUE(numeric.offered);
  EXPECT_TRUE(text.ignoreCase);
  EXPECT_FALSE(text.absolute);
  EXPECT_TRUE(text.columnShown);
  EXPECT_FALSE(numeric.ignoreCase);
  EXPECT_TRUE(numeric.absolute);
  EXPECT_TRUE(numeric.columnShown);
  // the four linked states by |W|: NE 1, TX 3, KS 4, CA 5
  std::vector<std::string> linked;
  for (DisplayObject* o : Order(list))
    if (o->m_kind == DOK_AREA && o->GetPIDLabel()) {
      const std::string pid = o->GetPIDLabel()->m_text.c_str();
      if (pid == "CA" || pid == "TX" || pid == "NE" || pid == "KS") linked.push_back(pid);
    }
  // With absolute values CA counts as 5 and comes last. With the signs kept the order would be CA
  // -5, NE -1, TX 3, KS 4, so this result shows that the option was used.
  EXPECT_EQ(linked, (std::vector<std::string>{"NE", "TX", "KS", "CA"}));
  EXPECT_NE(Order(list), before);
  {
    CurrentDocScope current(doc, view);
    ASSERT_TRUE(UndoLastTransaction());
  }
  EXPECT_EQ(Order(list), before);
  // without the worksheet the remembered "Linked data" opens as "Object type"
  *layer->LinkedWorksheetSlot() = nullptr;
  // Set to values that the dialog cannot give, so that the two checks below depend on the action
  // having run.
  int opened = -1, count = 0;
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* by = static_cast<CComboBox*>(dlg->GetDlgItem(103));
    opened = by->GetCurSel();
    count = by->GetCount();
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  {
    CurrentDocScope current(doc, view);
    view->SendMessage(WM_COMMAND, 1209);
    AfxPumpMessages();
  }
  // Without linked data the list has one entry less. The key remembered from the run before is no
  // longer in it, so the dialog falls back to entry 0.
  EXPECT_EQ(count, 11);
  EXPECT_EQ(opened, 0);
  // Cancel leaves the order alone, although the dialog opened with another key than the one last
  // used.
  EXPECT_EQ(Order(list), before);
}

TEST_F(AnalysisWindows, WeightedMeanCenterOfTwoStatesFromTheLinkedWeights)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  auto areas = AreasByPid(list);
  // The weights 1 and 3 sum to 4, so the centre must lie three quarters of the way from California
  // to Texas.
  auto wks = LinkRows(layer, {{"PID", "W"}, {"CA", "1"}, {"TX", "3"}});
  {
    CurrentDocScope current(doc, view);
    // The selection is cleared first so that the two states are the only objects weighed.
    list->DeselectAll(false, false);
    areas["CA"]->Select(0, false, false);
    areas["TX"]->Select(0, false, false);
  }
  const size_t layers = doc->GetLayerList().GetCount();
  std::string caption;
  // The Symbol button shows the symbol the point gets (the document's
  // default marker while no symbol is remembered): a large magenta one.
  const COLORREF magenta = RGB(255, 0, 255);
  // Changed before the command opens the dialog, since the button is drawn with the symbol found
  // at that time.
  doc->m_defMarker.size = 150;
  doc->m_defMarker.fillColor = doc->m_defMarker.lineColor = magenta;
  int symbolPixels = 0;
  AfxQueueModalAction([&](CWnd* dlg) {
    caption = Caption(dlg);
    AfxPumpMessages();
    CPicture shot;
    if (CWnd* button = dlg->GetDlgItem(2196); button && GrabWindowPicture(button, shot))
      for (uint32_t p : shot.pixels) symbolPixels += (p & 0xFFFFFFu) == 0xFF00FFu;
    // Checks the box for another layer and announces it, before an entry is chosen in the layer
    // list that goes with it.
    static_cast<CButton*>(dlg->GetDlgItem(2192))->SetCheck(BST_CHECKED);
    Click(dlg, 2192);
    Choose(dlg, 2194, 0);  // [New Layer]
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1267);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Weighted Mean Center");
  EXPECT_GT(symbolPixels, 0);
  ASSERT_EQ(doc->GetLayerList().GetCount(), layers + 1);
  PlotLayer* added = doc->GetLayerList().GetLayerAt(doc->GetLayerList().GetTailPosition());
  ASSERT_NE(added, nullptr);
  // The new layer holds the centre point and nothing else, so the object at the head of its list
  // is the one to measure.
  ASSERT_EQ(added->GetDisplayList()->GetCount(), 1);
  GPOINT c;
  added->GetDisplayList()->GetObjectAt(added->GetDisplayList()->GetHeadPosition())->GetCenter(&c);
  const GPOINT ca = *areas["CA"]->CentroidRef(), tx = *areas["TX"]->CentroidRef();
  // The expected value is worked out from the two centroids: x = (1 * CA + 3 * TX) / 4, and y in
  // the same way.
  EXPECT_NEAR(c.x, (ca.x + 3 * tx.x) / 4, 1e-6);
  EXPECT_NEAR(c.y, (ca.y + 3 * tx.y) / 4, 1e-6);
  {
    CurrentDocScope current(doc, view);
    ASSERT_TRUE(UndoLastTransaction());
  }
  // The new layer goes with its point in the one undo step.
  EXPECT_EQ(doc->GetLayerList().GetCount(), layers);
  *layer->LinkedWorksheetSlot() = nullptr;
}

TEST_F(AnalysisWindows, ClosestNeighborFindsTheEarlierOfTwoAtOneDistanceAndNeverAHiddenPoint)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  const GPOINT at = *AreasByPid(list)["KS"]->CentroidRef();
  DL_Point *hidden = nullptr, *east = nullptr;
  {
    CurrentDocScope current(doc, view);
    NamedPoint(list, at, "SRC");
    // The hidden point is the nearest by far, 10 units away against 400, so a search that forgot
    // to test the flag would find it.
    hidden = NamedPoint(list, GPOINT{at.x + 10, at.y}, "HIDDEN");
    hidden->m_flags |= DOF_HIDDEN;
    // East and West are equally far from the source. East is made first, and the expected result
    // is the earlier of the two.
    east = NamedPoint(list, GPOINT{at.x + 400, at.y}, "EAST");
    NamedPoint(list, GPOINT{at.x - 400, at.y}, "WEST");
  }
  std::string line, caption;
  std::vector<std::string> rows;
  AfxQueueModalAction([&](CWnd* dlg) {
    caption = Caption(dlg);
    // No change notice is sent here; Find reads the chosen start when it is pressed.
    ChooseText(dlg, 100, "SRC");
    Click(dlg, 102);  // Find
    char text[256];
    dlg->GetDlgItemText(103, text, sizeof text);
    line = text;
    auto* grid = static_cast<CLXSuperGridCtrl*>(dlg->GetDlgItem(101));
    // The grid pointer is tested in the loop condition, so a missing grid leaves the rows empty
    // and the size check below reports it.
    for (int r = 0; grid && r < grid->GetRowCount(); ++r)
      rows.push_back(std::string(grid->GetCell(r, 0)) + "|" + std::string(grid->GetCell(r, 1)));
    Click(dlg, 106);  // Create Report
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1135);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Find Closest Neighbor");
  EXPECT_EQ(line.rfind("Distance: ", 0), 0u) << line;
  ASSERT_GE(rows.size(), 4u) << ::testing::PrintToString(rows);
  // The first rows name the two points and their distance; the record of the neighbour found
  // follows them, beginning with its PID.
  EXPECT_EQ(rows[0], "From|SRC");
  EXPECT_EQ(rows[1], "Closest Neighbor|EAST");
  EXPECT_EQ(rows[2].rfind("Distance", 0), 0u);
  EXPECT_EQ(rows[3], "PID|EAST");
  // The neighbour is also selected in the map, the hidden point is not.
  EXPECT_TRUE(east->IsSelected());
  EXPECT_FALSE(hidden->IsSelected());
  ASSERT_NE(CDataReport::LastWindow(), nullptr);
  EXPECT_NE(CDataReport::LastWindow()->GetPlainText().find("Closest Neighbor\tEAST"), std::string::npos);
}

// The two points' coordinates in the grid: longitude and latitude under the
// display unit Lat/Lon, metres under another display unit of a document with
// a coordinate system, as the column titles say.
TEST_F(AnalysisWindows, ClosestNeighborShowsTheCoordinatesInTheDisplayUnitsKind)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  // The test needs a document with a coordinate system, since without one there are no metres to
  // convert to. A negative kind stops it here.
  ASSERT_GE(doc->GetCoordSystemKind(), 0);
  const GPOINT at = *AreasByPid(list)["KS"]->CentroidRef();
  {
    CurrentDocScope current(doc, view);
    NamedPoint(list, at, "SRC");
    NamedPoint(list, GPOINT{at.x + 400, at.y}, "EAST");
  }
  // Runs the dialog once under the given display unit and returns the first point's x from row 0,
  // column 3, with that column's title in title. An empty cell or a missing grid gives 0.
  auto find = [&](int units, std::string* title) {
    doc->m_coordDisplayUnits = units;
    std::string x;
    AfxQueueModalAction([&](CWnd* dlg) {
      ChooseText(dlg, 100, "SRC");
      Click(dlg, 102);  // Find
      auto* grid = static_cast<CLXSuperGridCtrl*>(dlg->GetDlgItem(101));
      if (grid && grid->GetRowCount() > 0) x = std::string(grid->GetCell(0, 3));
      if (grid) *title = std::string(grid->GetColumnHeader(3));
      dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->SendMessage(WM_COMMAND, 1135);
    AfxPumpMessages();
    // Commas that group thousands are taken out, because std::stod would read 1,234.5 as 1.
    x.erase(std::remove(x.begin(), x.end(), ','), x.end());
    return x.empty() ? 0.0 : std::stod(x);
  };
  std::string degrees, metres;
  // Unit 3 is Lat/Lon and unit 4 another one. The same point is read under both, so the number and
  // the column title must differ.
  const double longitude = find(3, &degrees);
  const double easting = find(4, &metres);
  doc->m_coordDisplayUnits = 3;
  EXPECT_NE(degrees, metres);
  EXPECT_GT(longitude, -110);  // Kansas
  EXPECT_LT(longitude, -90);
  CurrentDocScope current(doc, view);
  GPOINT m;
  // The expected easting is converted here straight from the page position, apart from the dialog.
  // A thousandth of the value plus one metre is allowed for the rounding in the grid.
  ASSERT_TRUE(PageToProjectedMetres(&at, &m, 1, true));
  EXPECT_NEAR(easting, m.x, std::fabs(m.x) * 1e-3 + 1) << metres;
  // Guards against a grid that shows degrees under both units: the two numbers must lie more than
  // 1000 apart.
  EXPECT_GT(std::fabs(easting - longitude), 1000);
}

// A neighbour found on another layer shows that layer's worksheet row,
// even while that layer holds one selected object of its own.
TEST_F(AnalysisWindows, ClosestNeighborOnAnotherLayerShowsThatLayersRecord)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  PlotLayer* states = doc->GetActiveLayer();
  const GPOINT at = *AreasByPid(list)["KS"]->CentroidRef();
  PlotLayer* towns = doc->m_layers.AddLayer("Towns", false);
  ASSERT_NE(towns, nullptr);
  // Adding the layer with false must not make it active; the search has to start from the states'
  // layer.
  ASSERT_EQ(doc->GetActiveLayer(), states);
  {
    CurrentDocScope current(doc, view);
    NamedPoint(list, at, "SRC");
    // At 40 units this is the nearest point to the source, and it lies on the layer that is not
    // active.
    NamedPoint(towns->GetDisplayList(), GPOINT{at.x + 40, at.y}, "EAST");
    DL_Point* other = NamedPoint(towns->GetDisplayList(), GPOINT{at.x + 900, at.y}, "FAR");
    list->DeselectAll(false, false);
    other->Select(0, false, false);
  }
  auto statesSheet = std::make_unique<LXWksDoc>();
  linktest::Fill(statesSheet.get(), {{"PID", "POP"}, {"EAST", "-1"}, {"SRC", "5"}});
  *states->LinkedWorksheetSlot() = statesSheet.get();
  states->m_idColumn = 0;
  auto townsSheet = std::make_unique<LXWksDoc>();
  // EAST has a row in both sheets, so the value tells which one was read: 42 is from the towns, -1
  // from the states. A record taken from the selected point FAR would read 7.
  linktest::Fill(townsSheet.get(), {{"PID", "POP"}, {"FAR", "7"}, {"EAST", "42"}});
  *towns->LinkedWorksheetSlot() = townsSheet.get();
  towns->m_idColumn = 0;
  std::vector<std::string> rows;
  AfxQueueModalAction([&](CWnd* dlg) {
    ChooseText(dlg, 100, "SRC");
    Click(dlg, 102);  // Find
    auto* grid = static_cast<CLXSuperGridCtrl*>(dlg->GetDlgItem(101));
    for (int r = 0; grid && r < grid->GetRowCount(); ++r)
      rows.push_back(std::string(grid->GetCell(r, 0)) + "|" + std::string(grid->GetCell(r, 1)));
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1135);
  AfxPumpMessages();
  *states->LinkedWorksheetSlot() = nullptr;
  *towns->LinkedWorksheetSlot() = nullptr;
  ASSERT_GE(rows.size(), 3u) << ::testing::PrintToString(rows);
  EXPECT_EQ(rows[1], "Closest Neighbor|EAST");
  // Searched in the whole grid, because the place of the POP row is not what matters here.
  EXPECT_NE(std::find(rows.begin(), rows.end(), "POP|42"), rows.end()) << ::testing::PrintToString(rows);
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "POP|-1"), rows.end()) << ::testing::PrintToString(rows);
}

TEST_F(AnalysisWindows, ZoneRecordsListTheZoneAndSelectAllSelectsThem)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  auto areas = AreasByPid(list);
  {
    // A region inside Kansas' bounds.
    CurrentDocScope current(doc, view);
    // The region is drawn 5 units inside the bounding box of Kansas on each side, so it meets that
    // state and stays well away from Washington.
    const CRect b(areas["KS"]->m_bounds);
    const double l = b.left + 5.0, t = b.top + 5.0, r = b.right - 5.0, bt = b.bottom - 5.0;
    DL_Area* region = CreateAreaFromArrays(list, {{l, t}, {r, t}, {r, bt}, {l, bt}, {l, t}}, {5}, nullptr, nullptr, 1);
    ASSERT_NE(region, nullptr);
    region->m_flags |= DOF_REGION;
    // Clears the selection so that the states selected at the end come from the dialog's button.
    list->DeselectAll(false, false);
  }
  int refreshed = 0;
  // A static pointer again links the hook, which can capture nothing, with the local counter.
  static int* s_refreshed = nullptr;
  s_refreshed = &refreshed;
  ObjectManagerRefresh old = SetObjectManagerRefresh([](CDocument*, CDisplayList*) { ++*s_refreshed; });
  std::vector<std::string> items;
  std::vector<int> images;
  int greenAtTheLeft = 0, greenElsewhere = 0;
  std::string status, detailsBefore, detailsHidden;
  std::vector<long> widths;
  bool buttonInside = false;
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* l = static_cast<CListCtrl*>(dlg->GetDlgItem(108));
    for (int i = 0; i < l->GetItemCount(); ++i) {
      items.push_back(std::string(l->GetItemText(i, 0)));
      // The icon's index is expected to equal the object kind, so a zone made of areas must give
      // DOK_AREA for each row.
      images.push_back(l->GetItemImage(i));
    }
    // The areas' icon (green inside its outline) at the start of each row.
    AfxPumpMessages();
    CPicture shot;
    RECT row{};
    // Counts one exact green within the second row. Pixels less than 24 from the row's left edge
    // go to the first counter and the others to the second, so an icon drawn in the wrong place
    // shows up there.
    if (l->GetItemCount() > 1 && GrabWindowPicture(l, shot) && l->GetItemRect(1, &row, LVIR_BOUNDS))
      for (int y = row.top; y < row.bottom; ++y)
        for (int x = 0; x < shot.width; ++x)
          if ((shot.At(x, y) & 0xFFFFFF) == 0x3E9B3E) ++(x < row.left + 24 ? greenAtTheLeft : greenElsewhere);
    char text[256];
    dlg->GetDlgItemText(107, text, sizeof text);
    status = text;
    // "<< &Details" cuts the window at the record grid's left edge, and
    // "&Details >>" gives it its full width again
    RECT full, grid, cut, again;
    dlg->GetWindowRect(&full);
    dlg->GetDlgItem(101)->GetWindowRect(&grid);
    dlg->GetDlgItemText(113, text, sizeof text);
    detailsBefore = text;
    Click(dlg, 113);
    dlg->GetWindowRect(&cut);
    RECT button;
    dlg->GetDlgItem(113)->GetWindowRect(&button);
    // The button that brings the details back must itself stay within the narrowed window, or the
    // user could not press it.
    buttonInside = button.right <= cut.right;
    dlg->GetDlgItemText(113, text, sizeof text);
    detailsHidden = text;
    Click(dlg, 113);
    dlg->GetWindowRect(&again);
    // Four widths in order: the full window, the distance from its left edge to the grid, the cut
    // window and the window after the details are shown again.
    widths = {full.right - full.left, grid.left - full.left, cut.right - cut.left, again.right - again.left};
    // Selecting the zone's members goes to the map at once, while the refresh of the object
    // manager is expected once for the whole dialog.
    Click(dlg, 122);  // Select All
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1129);
  AfxPumpMessages();
  SetObjectManagerRefresh(old);
  EXPECT_NE(std::find(items.begin(), items.end(), "KS"), items.end()) << ::testing::PrintToString(items);
  EXPECT_EQ(images, std::vector<int>(items.size(), DOK_AREA));
  EXPECT_GT(greenAtTheLeft, 20);
  EXPECT_EQ(greenElsewhere, 0);
  EXPECT_EQ(std::find(items.begin(), items.end(), "WA"), items.end());
  // The number in the status line must be the number of rows in the list.
  EXPECT_EQ(status, std::to_string(items.size()) + " records in specified zone.");
  EXPECT_EQ(detailsBefore, "<< &Details");
  EXPECT_EQ(detailsHidden, "&Details >>");
  ASSERT_EQ(widths.size(), 4u);
  EXPECT_LT(widths[1], widths[0]);
  // cut at the grid's left edge, no narrower than the buttons need
  EXPECT_LT(widths[2], widths[0]) << "cut";
  // The cut may end to the right of the grid's edge when the buttons need the room, so the width
  // has a lower limit and no exact value.
  EXPECT_GE(widths[2], widths[1]);
  EXPECT_EQ(widths[3], widths[0]) << "the full width again";
  EXPECT_TRUE(buttonInside) << "the Details button stays in the cut window";
  EXPECT_TRUE(areas["KS"]->IsSelected());
  EXPECT_FALSE(areas["WA"]->IsSelected());
  EXPECT_EQ(refreshed, 1);
}

// A region round Colorado: with "Include boundaries that partially touch"
// the neighbours it touches are listed too, without it Colorado alone, and
// the option and the hidden details come back in the next dialog. The
// buttons act on the picked state or on the whole zone; "Zone Statistics"
// reports the picked grid row's column over the zone, "Copy Record" the
// record.
TEST_F(AnalysisWindows, ZoneRecordsKeepTheirOptionAndTheirButtonsActOnTheZone)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  auto areas = AreasByPid(list);
  DL_Area* region = nullptr;
  {
    CurrentDocScope current(doc, view);
    // The region reaches 5 units beyond the bounds of Colorado on each side. The state lies wholly
    // inside it, while its neighbours are merely touched.
    const CRect b(areas["CO"]->m_bounds);
    const double l = b.left - 5.0, t = b.top - 5.0, r = b.right + 5.0, bt = b.bottom + 5.0;
    region = CreateAreaFromArrays(list, {{l, t}, {r, t}, {r, bt}, {l, bt}, {l, t}}, {5}, nullptr, nullptr, 1);
    ASSERT_NE(region, nullptr);
    region->m_flags |= DOF_REGION;
    list->DeselectAll(false, false);
  }
  // Only Colorado and Kansas have rows. Kansas with 7 is there to show up in the statistics if the
  // wrong zone were used.
  auto wks = LinkRows(layer, {{"PID", "POP"}, {"CO", "5"}, {"KS", "7"}});
  auto itemsOf = [](CWnd* dlg) {
    std::vector<std::string> items;
    auto* l = static_cast<CListCtrl*>(dlg->GetDlgItem(108));
    for (int i = 0; i < l->GetItemCount(); ++i) items.push_back(std::string(l->GetItemText(i, 0)));
    return items;
  };
  std::vector<std::string> partial, whole;
  bool selectedOne = false, deselectedOne = true, allSelected = false, noneSelected = false, statisticsEnabled = false;
  std::string statistics, record;
  AfxQueueModalAction([&](CWnd* dlg) {
    // Read as the dialog opens, with the option for partial touching still on; the tests leave it
    // checked for one another.
    partial = itemsOf(dlg);
    static_cast<CButton*>(dlg->GetDlgItem(114))->SetCheck(BST_UNCHECKED);
    Click(dlg, 114);
    whole = itemsOf(dlg);
    // No row was picked by the test, so the button acts on the item that the dialog itself picked,
    // and that is Colorado as the single member.
    Click(dlg, 121);  // Select: the first (picked) item
    selectedOne = areas["CO"]->IsSelected();
    Click(dlg, 123);  // Deselect
    deselectedOne = areas["CO"]->IsSelected();
    // Puts the touched neighbours back into the zone, so that the two buttons for the whole zone
    // have more than one state to act on.
    static_cast<CButton*>(dlg->GetDlgItem(114))->SetCheck(BST_CHECKED);
    Click(dlg, 114);
    Click(dlg, 122);  // Select All
    // The region outline is not a member of its own zone and must stay unselected.
    allSelected = areas["CO"]->IsSelected() && areas["KS"]->IsSelected() && !region->IsSelected();
    Click(dlg, 124);  // Deselect All
    noneSelected = !areas["CO"]->IsSelected() && !areas["KS"]->IsSelected();
    // Back to Colorado alone before the statistics are asked for, and this is also the state that
    // the next dialog must remember.
    static_cast<CButton*>(dlg->GetDlgItem(114))->SetCheck(BST_UNCHECKED);
    Click(dlg, 114);
    auto* grid = static_cast<CLXSuperGridCtrl*>(dlg->GetDlgItem(101));
    // Grid row 0 is the PID and row 1 the POP column. The statistics button needs a picked row to
    // know its column.
    if (grid && grid->GetRowCount() > 1) grid->SelectOnlyRow(1);  // POP
    statisticsEnabled = dlg->GetDlgItem(120)->IsWindowEnabled() != FALSE;
    Click(dlg, 120);  // Zone Statistics
    if (CDataReport::LastWindow()) statistics = CDataReport::LastWindow()->GetPlainText();
    Click(dlg, 119);  // Copy Record
    if (CDataReport::LastWindow()) record = CDataReport::LastWindow()->GetPlainText();
    Click(dlg, 113);  // the details hidden
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1129);
  AfxPumpMessages();
  // Starts as true, so that only a box really found clear can pass.
  bool partialKept = true;
  std::string details;
  AfxQueueModalAction([&](CWnd* dlg) {
    partialKept = static_cast<CButton*>(dlg->GetDlgItem(114))->GetCheck() == BST_CHECKED;
    char text[64];
    dlg->GetDlgItemText(113, text, sizeof text);
    details = text;
    // The option and the details outlive the dialog. Both are put back here and kept by the OK, so
    // that the tests after this one find the usual state.
    Click(dlg, 113);  // shown again for the tests after
    static_cast<CButton*>(dlg->GetDlgItem(114))->SetCheck(BST_CHECKED);
    Click(dlg, 114);
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1129);
  AfxPumpMessages();
  *layer->LinkedWorksheetSlot() = nullptr;
  auto has = [](const std::vector<std::string>& v, const char* pid) { return std::find(v.begin(), v.end(), pid) != v.end(); };
  EXPECT_TRUE(has(partial, "CO"));
  EXPECT_TRUE(has(partial, "KS")) << ::testing::PrintToString(partial);
  EXPECT_GT(partial.size(), whole.size());
  EXPECT_EQ(whole, std::vector<std::string>{"CO"});
  EXPECT_TRUE(selectedOne);
  EXPECT_FALSE(deselectedOne);
  EXPECT_TRUE(allSelected);
  EXPECT_TRUE(noneSelected);
  EXPECT_TRUE(statisticsEnabled);
  EXPECT_NE(statistics.find("Column\tPOP"), std::string::npos) << statistics;
  // With Colorado as the single record the count is 1 and the deviation 0. Had Kansas been
  // counted, the values 5 and 7 would give 2 records.
  EXPECT_NE(statistics.find("Number of records\t1"), std::string::npos) << statistics;
  EXPECT_NE(statistics.find("Standard Deviation\t0"), std::string::npos) << statistics;
  EXPECT_NE(record.find("POP\t5"), std::string::npos) << record;
  EXPECT_FALSE(partialKept);
  EXPECT_EQ(details, "&Details >>");
}

TEST_F(AnalysisWindows, BorderingNeighborsOfKansasOpenTheAreaAndNeighborsDialog)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  auto areas = AreasByPid(list);
  {
    CurrentDocScope current(doc, view);
    list->DeselectAll(false, false);
    areas["KS"]->Select(0, false, false);
  }
  std::vector<std::string> items;
  std::string caption;
  AfxQueueModalAction([&](CWnd* dlg) {
    caption = Caption(dlg);
    auto* l = static_cast<CListCtrl*>(dlg->GetDlgItem(2103));
    for (int i = 0; i < l->GetItemCount(); ++i) items.push_back(std::string(l->GetItemText(i, 0)));
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1240);
  AfxPumpMessages();
  EXPECT_EQ(caption, "Area And Neighbors");
  ASSERT_FALSE(items.empty());
  // The list begins with the area itself. Its neighbours follow in an order that the test does not
  // fix, so they are sorted before the comparison.
  EXPECT_EQ(items[0], "KS");
  std::vector<std::string> rest(items.begin() + 1, items.end());
  std::sort(rest.begin(), rest.end());
  // The four states that share a border with Kansas.
  EXPECT_EQ(rest, (std::vector<std::string>{"CO", "MO", "NE", "OK"}));
}

// The backdrop of one square on a new map: the inside in the inner colour,
// the band fading to white, white beyond; a too small width raised in the
// dialog; one Undo takes the bitmap and its new layer; the user's region
// outline stays.
TEST_F(AnalysisWindows, BoundaryBackdropOfOneSquare)
{
  DL_Area *square = nullptr, *region = nullptr;
  CPlotView* view = NewMapWithSquare(&square);
  ASSERT_NE(view, nullptr);
  auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  double width = 0;
  {
    CurrentDocScope current(doc, view);
    // A small region outline far to the lower right of the square. It is the user's own object,
    // and the command must neither treat it as its own helper nor remove it.
    region = CreateAreaFromArrays(list, {{5000, 5000}, {5200, 5000}, {5200, 5200}, {5000, 5200}, {5000, 5000}}, {5},
                                  nullptr, nullptr, 1);
    ASSERT_TRUE(square && region);
    region->m_flags |= DOF_REGION;
    // The page length of one distance unit at the square's centre; the widths below are turned
    // into page units with it.
    const double e = doc->GroundDistanceToPage(GPOINT{3000, 3000}, 1.0);
    ASSERT_GT(e, 0);
    // Rounded up to whole units, so the band is never narrower than 300. If one unit were 80 page
    // units, 300 / 80 = 3.75 would become 4 and the band 320.
    width = std::ceil(300 / e);  // a band of about 300 page units
    // Within 1/200 of a small extent a width is only made whole; over a
    // large one it is raised to cover 1/200 of it.
    const LONG small = std::max<LONG>(2, static_cast<LONG>(0.3 * e * 100));
    EXPECT_EQ(ReasonableSoftEdgeWidth(RECT{3000, 3000, 3000 + small, 3000 + small}, 0.3), 1.0);
    // The extent is 1000 times the width, so 1/200 of it is about five widths. The 0.3 is raised
    // to about 1.5 and then rounded up to 2.
    const LONG large = static_cast<LONG>(0.3 * e * 1000);
    EXPECT_EQ(ReasonableSoftEdgeWidth(RECT{3000 - large / 2, 3000 - large / 2, 3000 + large / 2, 3000 + large / 2}, 0.3),
              std::ceil(0.3 * (large / 200.0) / (0.3 * e)));
  }
  const size_t layers = doc->GetLayerList().GetCount();
  std::string corrected, message;
  AfxQueueModalAction([&](CWnd* dlg) {
    dlg->SetDlgItemText(100, "0.3");
    const size_t before = ui.dialogs.size();
    // The first OK meets the width 0.3. The dialog puts a larger value into the field, shows a
    // message and stays open, so the test can read both and go on.
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    char text[64];
    dlg->GetDlgItemText(100, text, sizeof text);
    corrected = text;
    if (ui.dialogs.size() > before) message = ui.dialogs.back().text;
    dlg->SetDlgItemText(100, std::to_string(static_cast<int>(width)).c_str());
    // With the aspect box checked, each size would change the other. It is cleared so that 400 by
    // 400 stays as typed.
    static_cast<CButton*>(dlg->GetDlgItem(106))->SetCheck(BST_UNCHECKED);
    dlg->SetDlgItemText(104, "400");
    dlg->SetDlgItemText(105, "400");
    static_cast<CButton*>(dlg->GetDlgItem(109))->SetCheck(BST_CHECKED);
    Click(dlg, 109);
    // The first entry stands for a new layer, which the layer count below confirms.
    Choose(dlg, 110, 0);  // [New Layer]
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1205);
  AfxPumpMessages();
  EXPECT_NE(corrected, "0.3");
  EXPECT_EQ(message, "Soft edge width is too small. It has been changed to a more reasonable value.");
  ASSERT_EQ(doc->GetLayerList().GetCount(), layers + 1);
  PlotLayer* added = doc->GetLayerList().GetLayerAt(doc->GetLayerList().GetTailPosition());
  ASSERT_EQ(added->GetDisplayList()->GetCount(), 1);
  DisplayObject* o = added->GetDisplayList()->GetObjectAt(added->GetDisplayList()->GetHeadPosition());
  ASSERT_EQ(o->m_kind, DOK_BITMAP);
  auto* bitmap = static_cast<DL_Bitmap*>(o);
  const BITMAPINFOHEADER& h = bitmap->m_image.Info()->bmiHeader;
  ASSERT_EQ(h.biWidth, 400);
  ASSERT_EQ(h.biHeight, 400);
  ASSERT_EQ(h.biBitCount, 24);
  const GRECT f = bitmap->m_frame;
  // Rows of a bitmap are padded to a multiple of 4 bytes. Here 400 * 3 = 1200 needs no padding,
  // and the rounding gives (1200 + 3) & ~3 = 1200.
  const int stride = (400 * 3 + 3) & ~3;
  // Reads the colour at a page position. Page y grows downwards while the positive height means
  // that the bitmap's first row is the lowest, so rows are counted from the frame's bottom. The
  // three bytes lie as blue, green, red and are returned as red, green, blue.
  auto pixel = [&](double x, double y) {
    const int px = std::clamp(static_cast<int>((x - f.left) / (f.right - f.left) * 400), 0, 399);
    const int row = std::clamp(static_cast<int>((f.bottom - y) / (f.bottom - f.top) * 400), 0, 399);
    const BYTE* p = bitmap->m_image.Bits() + row * stride + px * 3;
    return std::array<int, 3>{p[2], p[1], p[0]};
  };
  // The frame holds the square and its band.
  EXPECT_LT(f.left, 2000 - 200);
  EXPECT_GT(f.right, 4000 + 200);
  EXPECT_EQ(pixel(3000, 3000), (std::array<int, 3>{230, 230, 230}));
  EXPECT_EQ(pixel(2100, 2100), (std::array<int, 3>{230, 230, 230}));
  // Out from the right edge through the band: grey rising to white.
  int last = 0;
  bool rose = false;
  // Walks outwards in steps of 10 from just beyond the square's right edge at x = 4000.
  for (double x = 4010; x < f.right; x += 10) {
    const auto c = pixel(x, 3000);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[1], c[2]);
    // The grey may not fall back on the way out. The next check allows 229, one less than the
    // inner 230, for rounding in the interpolation.
    EXPECT_GE(c[0], last) << x;
    EXPECT_GE(c[0], 229) << x;
    // Asks for a grey strictly between the two colours. A jump straight from 230 to 255 would
    // satisfy the rising check but not this one.
    rose = rose || (c[0] > 231 && c[0] < 254);
    last = c[0];
  }
  EXPECT_TRUE(rose);
  EXPECT_GE(last, 250);
  // Beyond the rounded band at the frame's corner: white.
  EXPECT_EQ(pixel(f.left + 1, f.top + 1), (std::array<int, 3>{255, 255, 255}));
  // The user's region outline and the square are still there.
  EXPECT_NE(list->FindObject(region), nullptr);
  EXPECT_NE(list->FindObject(square), nullptr);
  {
    CurrentDocScope current(doc, view);
    // The single undo has to take back the bitmap and the layer made for it, and must leave the
    // region outline.
    ASSERT_TRUE(UndoLastTransaction());
  }
  EXPECT_EQ(doc->GetLayerList().GetCount(), layers);
  EXPECT_NE(list->FindObject(region), nullptr);
}

// The dialog's two colour buttons show the inner and outer colours; a
// colour picked from the outer one's drop-down is the one the backdrop
// fades to and the one kept for the next run.
// "Place backdrop bitmap on another layer" offers "[New Layer]" and every
// unlocked layer but a prism map's: a cartogram layer may take the bitmap.
TEST_F(AnalysisWindows, BoundaryBackdropOffersEveryUnlockedLayerButPrismMaps)
{
  DL_Area* square = nullptr;
  CPlotView* view = NewMapWithSquare(&square);
  ASSERT_NE(view, nullptr);
  auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
  CLayerList& list = doc->GetLayerList();
  PlotLayer* active = list.GetActiveLayer();
  // The added layers are not made active, so the square's layer remains the one the dialog starts
  // from.
  list.AddLayer("Prisms", false)->SetMapType(MAP_PRISM);
  list.AddLayer("Cartogram", false)->SetMapType(MAP_CARTOGRAM);
  PlotLayer* locked = list.AddLayer("Locked", false);
  locked->SetLocked(true, false);
  std::vector<std::string> offered;
  int selected = -1;
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* layers = static_cast<CComboBox*>(dlg->GetDlgItem(110));
    for (int i = 0; i < layers->GetCount(); ++i) {
      CString text;
      layers->GetLBText(i, text);
      offered.push_back(static_cast<const char*>(text));
    }
    // The entry selected at opening; it is compared with the active layer's name below.
    selected = layers->GetCurSel();
    // Cancel is enough here, because the test is about what the list offers and not about the
    // bitmap.
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  view->SendMessage(WM_COMMAND, 1205);
  AfxPumpMessages();
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front(), "[New Layer]");
  auto has = [&](const std::string& name) { return std::find(offered.begin(), offered.end(), name) != offered.end(); };
  EXPECT_TRUE(has("Cartogram"));
  const std::string activeName = static_cast<const char*>(active->GetName());
  // The active layer is offered as well, although the option speaks of another layer.
  EXPECT_TRUE(has(activeName));
  EXPECT_FALSE(has("Prisms"));
  EXPECT_FALSE(has("Locked"));
  ASSERT_GE(selected, 0);
  EXPECT_EQ(offered[size_t(selected)], activeName);
}

TEST_F(AnalysisWindows, BoundaryBackdropColourButtonsShowAndSetTheColours)
{
  DL_Area* square = nullptr;
  CPlotView* view = NewMapWithSquare(&square);
  ASSERT_NE(view, nullptr);
  auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
  // Counts the pixels that have exactly the colour c. A COLORREF keeps red in its lowest byte and
  // the picture keeps it in the highest of three, so the number is rebuilt: RGB(255, 0, 0) becomes
  // 0xFF0000.
  auto count = [](CWnd* w, COLORREF c) {
    CPicture shot;
    int n = 0;
    if (w && GrabWindowPicture(w, shot))
      for (uint32_t p : shot.pixels)
        n += (p & 0xFFFFFFu) == ((uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c));
    return n;
  };
  const COLORREF grey = RGB(230, 230, 230), red = RGB(255, 0, 0);
  int innerGrey = 0, outerRedBefore = 0, outerRedAfter = 0, outerWhite = 0;
  const size_t layers = doc->GetLayerList().GetCount();
  AfxQueueModalAction([&](CWnd* dlg) {
    AfxPumpMessages();
    innerGrey = count(dlg->GetDlgItem(101), grey);
    outerWhite = count(dlg->GetDlgItem(102), RGB(255, 255, 255));
    outerRedBefore = count(dlg->GetDlgItem(102), red);
    // Opens the colour popup, a modal dialog inside this one. It takes the second queued action,
    // which clicks a colour, and this call goes on when the popup has closed.
    static_cast<vkc::CColorButton*>(dlg->GetDlgItem(102))->DropDown();
    AfxPumpMessages();
    outerRedAfter = count(dlg->GetDlgItem(102), red);
    // The width is large enough to be taken as it is, and the small picture keeps the run short.
    dlg->SetDlgItemText(100, "1000");
    static_cast<CButton*>(dlg->GetDlgItem(106))->SetCheck(BST_UNCHECKED);
    dlg->SetDlgItemText(104, "100");
    dlg->SetDlgItemText(105, "100");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  // Queued after the dialog's action, so it waits for the second modal window. The checks below
  // show that the item clicked is pure red.
  AfxQueueModalAction([](CWnd* d) { static_cast<vkc::CColorPopupDlg*>(d)->GetTableCtl()->ClickItem(22); });
  view->SendMessage(WM_COMMAND, 1205);
  AfxPumpMessages();
  EXPECT_GT(innerGrey, 20);
  EXPECT_GT(outerWhite, 20);
  EXPECT_EQ(outerRedBefore, 0);
  EXPECT_GT(outerRedAfter, 20);
  COLORREF kept = 0;
  // The colour is read back from the settings, where the next run of the dialog would find it.
  GetDefSetColor(DS_bbOuterColor, "White", kept);
  EXPECT_EQ(kept, red);
  // No other layer was asked for, so the bitmap goes into the active layer and stands at the head
  // of its list, beneath the square.
  ASSERT_EQ(doc->GetLayerList().GetCount(), layers);
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DisplayObject* o = list->GetObjectAt(list->GetHeadPosition());
  ASSERT_EQ(o->m_kind, DOK_BITMAP);
  auto* bitmap = static_cast<DL_Bitmap*>(o);
  // The first pixel in memory is a corner of the picture, where the outer colour is expected
  // unmixed.
  const BYTE* corner = bitmap->m_image.Bits();  // a corner beyond the rounded band
  EXPECT_EQ((std::array<int, 3>{corner[2], corner[1], corner[0]}), (std::array<int, 3>{255, 0, 0}));
  // Puts white back into the settings for the tests that expect it as the outer colour.
  SetDefSetColor(DS_bbOuterColor, RGB(255, 255, 255));
}

// A hidden point of the layer gives its soft edge too (the areas only when
// they are shown); the tolerance's spin steps by a hundredth within 0 and
// 0.5; after the run the status bar counts the cleared selection.
TEST_F(AnalysisWindows, BoundaryBackdropTakesHiddenPointsAndStepsItsTolerance)
{
  DL_Area* square = nullptr;
  CPlotView* view = NewMapWithSquare(&square);
  ASSERT_NE(view, nullptr);
  auto* doc = static_cast<CPlotDoc*>(view->GetDocument());
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DL_Point* hidden = nullptr;
  {
    CurrentDocScope current(doc, view);
    // Placed at x = 9000, far from the square that ends at 4000. The picture can reach that far
    // only if the hidden point was taken in.
    hidden = NamedPoint(list, GPOINT{9000, 3000}, nullptr);
    ASSERT_NE(hidden, nullptr);
    hidden->m_flags |= DOF_HIDDEN;
  }
  std::vector<std::string> tolerances;
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(dlg->GetDlgItem(112));
    ASSERT_NE(spin, nullptr);
    char text[32];
    // One step goes from 0.01 to 0.02. A hundred more would add 1 and are held at the upper limit
    // 0.5.
    spin->Step(1);
    dlg->GetDlgItemText(111, text, sizeof text);
    tolerances.push_back(text);
    spin->Step(100);
    dlg->GetDlgItemText(111, text, sizeof text);
    tolerances.push_back(text);
    // The tolerance is set back to a small value, so that the outlines are not simplified with 0.5
    // in the run that follows.
    dlg->SetDlgItemText(111, "0.01");
    dlg->SetDlgItemText(100, "1000");
    static_cast<CButton*>(dlg->GetDlgItem(106))->SetCheck(BST_UNCHECKED);
    dlg->SetDlgItemText(104, "100");
    dlg->SetDlgItemText(105, "100");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  view->SendMessage(WM_COMMAND, 1205);
  AfxPumpMessages();
  ASSERT_EQ(tolerances.size(), 2u);
  EXPECT_DOUBLE_EQ(std::atof(tolerances[0].c_str()), 0.02);
  EXPECT_DOUBLE_EQ(std::atof(tolerances[1].c_str()), 0.5);
  DisplayObject* o = list->GetObjectAt(list->GetHeadPosition());
  ASSERT_EQ(o->m_kind, DOK_BITMAP);
  // The right edge of the frame must pass the point itself, since its band lies around it.
  EXPECT_GT(static_cast<DL_Bitmap*>(o)->m_frame.right, 9000) << "the hidden point's edge is in the image";
  // The command makes use of the selection on its way, and the list must report none selected at
  // the end.
  EXPECT_EQ(list->GetSelectedCount(), 0);
}

// The backdrop's pixel sizes follow the map's aspect while "Maintain aspect
// ratio" is checked, both ways; "Default Tolerance" puts 0.01 back; sizes
// under 10 pixels and a tolerance over 0.5 are refused and the dialog stays.
TEST_F(AnalysisWindows, BoundaryBackdropFollowsTheAspectAndRefusesValuesOutOfRange)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  // Counted before the dialog, so that Cancel can be shown to have added nothing.
  const int objects = list->GetCount();
  std::string height, width, heightAgain, tolerance;
  bool stayedForPixels = false, stayedForTolerance = false;
  AfxQueueModalAction([&](CWnd* dlg) {
    auto text = [&](int id) {
      char t[64] = "";
      dlg->GetDlgItemText(id, t, sizeof t);
      return std::string(t);
    };
    // Changing either size makes the dialog work out the other one. The height is read after the
    // width is typed, and then the width after the height.
    dlg->SetDlgItemText(104, "500");
    height = text(105);
    dlg->SetDlgItemText(105, "200");
    width = text(104);
    // While the box is clear the 600 does not touch the height, which still reads 200. Checking it
    // again must bring the height back to the map's ratio.
    static_cast<CButton*>(dlg->GetDlgItem(106))->SetCheck(BST_UNCHECKED);
    Click(dlg, 106);
    dlg->SetDlgItemText(104, "600");
    static_cast<CButton*>(dlg->GetDlgItem(106))->SetCheck(BST_CHECKED);
    Click(dlg, 106);  // checked again: the height follows the width
    heightAgain = text(105);
    dlg->SetDlgItemText(111, "0.3");
    Click(dlg, 113);  // Default Tolerance
    tolerance = text(111);
    static_cast<CButton*>(dlg->GetDlgItem(106))->SetCheck(BST_UNCHECKED);
    Click(dlg, 106);
    // Five pixels are under the minimum of 10. The aspect box is clear again, so the other size is
    // not pulled down with it.
    dlg->SetDlgItemText(104, "5");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    // The window handle is tested first, because a dialog that had wrongly closed would no longer
    // have a window to ask.
    stayedForPixels = dlg->GetSafeHwnd() && dlg->IsWindowVisible();
    // The width is made valid before the tolerance is spoiled, so that the second refusal can come
    // from the tolerance alone.
    dlg->SetDlgItemText(104, "100");
    dlg->SetDlgItemText(111, "0.6");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    stayedForTolerance = dlg->GetSafeHwnd() && dlg->IsWindowVisible();
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ui.dialogs.clear();
  view->SendMessage(WM_COMMAND, 1205);
  AfxPumpMessages();
  // No queued action may be left over; one waiting here would be played into the dialog of a later
  // test.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_FALSE(height.empty());
  ASSERT_FALSE(width.empty());
  // the states are wider than high: the height is the smaller, the width
  // the larger, and both come back to their ratio
  const double ratio = 500.0 / std::stod(height);
  // The height follows from the width 500, so dividing gives the map's ratio of width to height.
  EXPECT_GT(ratio, 1.2);
  EXPECT_NEAR(std::stod(width), 200 * ratio, 200 * ratio * 0.02);  // the ratio read from truncated sizes
  EXPECT_NEAR(std::stod(heightAgain), 600 / ratio, 600 / ratio * 0.02);
  EXPECT_EQ(tolerance, "0.01");
  EXPECT_TRUE(stayedForPixels);
  EXPECT_TRUE(stayedForTolerance);
  bool pixels = false, range = false;
  for (const auto& m : ui.dialogs) {
    // The upper limit for the pixels is left out of the search, while the tolerance's message is
    // matched with both limits.
    pixels = pixels || m.text.find("Value must be >= 10 and <= ") != std::string::npos;
    range = range || m.text.find("Value must be >= 0 and <= 0.5") != std::string::npos;
  }
  EXPECT_TRUE(pixels);
  EXPECT_TRUE(range);
  EXPECT_EQ(list->GetCount(), objects);  // Cancel makes nothing
}

TEST_F(AnalysisWindows, MapReportListsTheRowsNoStateUses)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  // XX and ZZ name no state, so two of the four rows are unlinked. CA and TX are in the sheet to
  // show that linked rows are not listed.
  auto wks = LinkRows(layer, {{"PID", "W"}, {"CA", "1"}, {"XX", "2"}, {"TX", "3"}, {"ZZ", "4"}});
  AfxQueueModalAction([&](CWnd* dlg) { dlg->SendMessage(WM_COMMAND, IDOK, 0); });
  view->SendMessage(WM_COMMAND, 1045);
  AfxPumpMessages();
  *layer->LinkedWorksheetSlot() = nullptr;
  ASSERT_NE(CDataReport::LastWindow(), nullptr);
  const std::string text = CDataReport::LastWindow()->GetPlainText();
  EXPECT_NE(text.find("   Rows of data unlinked to objects in this layer\t2\n"), std::string::npos) << text;
  // The position of the list's heading. The searches below start from it, so that a PID printed
  // earlier in the report is not taken for a list entry.
  const size_t header = text.find("       PID\n");
  ASSERT_NE(header, std::string::npos) << text;
  EXPECT_NE(text.find("       XX\t\n", header), std::string::npos) << text;
  EXPECT_NE(text.find("       ZZ\t\n", header), std::string::npos) << text;
  // Within the list of unused rows a linked state must not appear.
  EXPECT_EQ(text.find("       CA\t\n", header), std::string::npos) << text;
}

TEST_F(AnalysisWindows, MapReportGivesTheStatisticsOfTheColumnsTheMapTypeShows)
{
  ASSERT_NO_FATAL_FAILURE(OpenStates());
  // The program's values of linked worksheets (installed at start-up).
  const LayerValueSourceFactory oldValues = SetLayerValueSourceFactory(nullptr);
  const LayerColumnsHook oldColumns = SetLayerColumnsHook(nullptr);
  const FlowRowSourceFactory oldRows = SetFlowRowSourceFactory(nullptr);
  InstallWorksheetValueSources();
  // Three rows name states. XX names none, so its 2 and 7 must not enter a statistic, and it is
  // the one unlinked row that each report mentions.
  auto wks = LinkRows(layer, {{"PID", "W", "V", "TO"},
                             {"CA", "1", "-5", "TX"},
                             {"XX", "2", "7", "CA"},
                             {"TX", "3", "8", "NY"},
                             {"NY", "6", "2", "CA"}});
  // The bar map has no column of its own in this test; it takes the layer's two data columns, W
  // and V.
  layer->m_nDataColumns = 2;
  layer->m_dataColumns[0] = 1;
  layer->m_dataColumns[1] = 2;
  // One map type with its settings, the lines its report must hold and the lines that must not
  // appear. The records are plain pointers that the test deletes itself after the loop.
  struct Case {
    WORD type;
    MapTypeData* record;
    std::vector<std::string> expected;  // the blocks' lines that must be there
    std::vector<std::string> absent;
  };
  auto* hatch = new HatchMapData(2);
  hatch->varColumn = 1;
  // Two classes given by the user, 2 to 4 and 4 to 10. Of the linked values 1, 3 and 6 the 1 lies
  // outside them, so two objects count and the smallest value is 3.
  auto* limited = new HatchMapData(2);
  limited->varColumn = 1;
  limited->SetClassCounts(2, 0);
  limited->flags |= HATCH_USER_LIMITS;
  limited->Classes()[0].min = 2;
  limited->Classes()[0].max = 4;
  limited->Classes()[1].min = 4;
  limited->Classes()[1].max = 10;
  // Column V holds -5, 8 and 2 for the three states. The negative one is skipped, which leaves two
  // objects and a minimum of 2.
  auto* density = new DensityMapData;
  density->varColumn = 2;  // negative values skipped
  auto* bar = new BarMapData(2);
  std::vector<Case> cases;
  // For W the linked values are 1, 3 and 6: the sum is 10 and the median 3. The ranking runs from
  // the largest down, with rank 3 for New York.
  cases.push_back({MAP_HATCH, hatch,
                   {"   Map statistics on column\tW\n      Number of linked objects\t3\n", "      Data sum\t10.00\n",
                    "      Data median\t3.00\n", "      3\t6.00\tNY\n      2\t3.00\tTX\n      1\t1.00\tCA\n"},
                   {"Map statistics on column\tV"}});
  cases.push_back({MAP_HATCH, limited, {"      Number of linked objects\t2\n", "      Data min\t3.00\n"}, {}});
  cases.push_back({MAP_DENSITY, density,
                   {"   Map statistics on column\tV\n      Number of linked objects\t2\n", "      Data min\t2.00\n"},
                   {"column\tW"}});
  cases.push_back({MAP_BAR, bar,
                   {"   Map statistics on column\tW\n", "   Map statistics on column\tV\n", "      Data min\t-5.00\n"}, {}});
  // Flows between the states: the rows whose two IDs name states, ranked
  // by pairs.
  auto* flow = new FlowMapData;
  flow->varColumn = 1;
  flow->flowMethod = FLOW_CONNECT_CENTROIDS;
  flow->endColumnPID = 3;
  cases.push_back({MAP_FLOW, flow,
                   {"      Number of linked objects\t3\n", "      3\t6.00\tNY - CA\n      2\t3.00\tTX - NY\n"},
                   {"XX -"}});
  // A symbol map sized by W and turned by V: both columns, V's negative
  // value kept.
  auto* symbol = new SymbolMapData;
  symbol->variable.column = 1;
  symbol->flags = SYM_ANGLE_FROM_COLUMN;
  symbol->angleColumn = 2;
  cases.push_back({MAP_SYMBOL, symbol,
                   {"   Map statistics on column\tW\n      Number of linked objects\t3\n",
                    "   Map statistics on column\tV\n      Number of linked objects\t3\n      Data min\t-5.00\n"},
                   {}});
  // Pins count points only: the states give none.
  auto* pin = new PinMapData;
  pin->varColumn = 1;
  cases.push_back({MAP_PIN, pin, {}, {"Map statistics"}});
  cases.push_back({MAP_BASE, nullptr, {"   Rows of data unlinked to objects in this layer\t1\n"},
                   {"Map statistics"}});
  const WORD type = layer->GetMapType();
  // The layer's own type and data are remembered, because the loop below puts each case's record
  // into the layer.
  MapTypeData* own = layer->GetMapTypeData();
  for (const Case& c : cases) {
    layer->SetMapType(c.type);
    layer->SetMapTypeData(c.record);
    // Each case writes into a fresh report, so its absent lines cannot come from the case before.
    vkc::CReport report(RECT{100, 100, 400, 500}, true);
    CDataReport::WriteMapReport(report, doc, true);  // with the standing, as the cases read it
    const std::string text = report.GetPlainText();
    for (const std::string& e : c.expected) EXPECT_NE(text.find(e), std::string::npos) << c.type << "\n" << text;
    for (const std::string& e : c.absent) EXPECT_EQ(text.find(e), std::string::npos) << c.type << "\n" << text;
    // The number of unlinked rows depends on the sheet and the PIDs and not on the map type, so it
    // is checked in each case.
    EXPECT_NE(text.find("   Rows of data unlinked to objects in this layer\t1\n"), std::string::npos) << text;
  }
  // The layer gets its own data back before the records are deleted; until then it still points to
  // the last case's record.
  layer->SetMapType(type);
  layer->SetMapTypeData(own);
  *layer->LinkedWorksheetSlot() = nullptr;
  // The base map's record is null, and deleting a null pointer does nothing.
  for (const Case& c : cases) delete c.record;
  SetLayerValueSourceFactory(oldValues);
  SetLayerColumnsHook(oldColumns);
  SetFlowRowSourceFactory(oldRows);
}

}  // namespace
