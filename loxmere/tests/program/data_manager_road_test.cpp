// The Data Manager pane in the program's real windows, off screen: a state
// clicked on the map shows its worksheet row in the pane, and a Ctrl-click
// on the pane's grid adds a value in the worksheet column after the listed
// ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "VoDivUze3/Report.h"
#include "afx/Frame.h"
#include "analysis/DataReport.h"
#include "app/MainFrame.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "panes/DataManagers.h"
#include "testmain/TestInput.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "program_fixture.h"
#include "worksheet_entry.h"
#include "states_fixture.h"

namespace {

class DataManagerRoad : public lxtest::StatesFixture {
 protected:
  DL_Area* State(const char* pid) { return lxtest::StateByPid(layer, pid); }
  // The Data Manager shown, Kansas clicked on the map: the grid lists its row.
  CLXSuperGridCtrl* ShowKansas()
  {
    frame->ShowControlBar(&frame->Pane(PaneData), TRUE, FALSE, TRUE);
    AfxPumpMessages();
    CDataManagerBar* data = CDataManagerBar::GetInstance();
    DL_Area* kansas = State("KS");
    if (!data || !kansas)
      return nullptr;
    ClickOn(kansas);
    return kansas->IsSelected() ? &data->Grid() : nullptr;
  }
  // A click with the select tool on the state's centroid.
  void ClickOn(DL_Area* state) { lxtest::ClickOnState(view, state); }
};

// Ctrl-click on the grid: a row "Column <letters>" for the next worksheet
// column comes with the editor on its empty value; the typed number goes
// into the state's row of that column.
TEST_F(DataManagerRoad, ACtrlClickAddsAValueInTheNextWorksheetColumn)
{
  CLXSuperGridCtrl* listed = ShowKansas();
  ASSERT_NE(listed, nullptr);
  CLXSuperGridCtrl& grid = *listed;
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  ASSERT_NE(worksheet, nullptr);
  int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
  ASSERT_TRUE(GetUsedExtent(worksheet, &firstRow, &firstCol, &lastRow, &lastCol));
  const int rows = grid.GetRowCount();
  ASSERT_EQ(rows, lastCol - firstCol + 1) << "one row per worksheet column";

  const POINT onFirstRow{40, grid.GetHeaderHeight() + grid.GetRowHeight() / 2};
  lxtest::Click(&grid, onFirstRow, lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  ASSERT_EQ(grid.GetRowCount(), rows + 1);
  char letters[8] = "";
  EXPECT_EQ(std::string(grid.GetCell(rows, 0).GetString()),
            std::string("Column ") + ColumnNumberToLetters(lastCol + 1, letters));
  EXPECT_STREQ(grid.GetCell(rows, 1).GetString(), "");
  CEdit* editor = grid.GetEditor();
  ASSERT_NE(editor, nullptr) << "no editor on the new value";
  CString shown;
  editor->GetWindowText(shown);
  EXPECT_STREQ(shown.GetString(), "");
  editor->SetWindowText("42");
  lxtest::KeyDown(editor, VK_RETURN);
  AfxPumpMessages();
  EXPECT_EQ(grid.GetEditor(), nullptr);

  HWND sheet = worksheet->GetSheetWindow();
  const int row = lxtest::WorksheetRowOf(layer, "KS");
  ASSERT_GE(row, 0);
  double value = 0;
  ASSERT_EQ(g_wks.engine.wksGetCell(sheet, row, lastCol + 1, &value, sizeof value), WKS_NUMBER);
  EXPECT_DOUBLE_EQ(value, 42);
}

// A click on the grid's header keeps the selected row (the header only
// takes the focus); moving the mouse over the grid shows the map's
// selection in the status bar.
TEST_F(DataManagerRoad, TheHeaderKeepsTheRowAndAMoveShowsTheSelection)
{
  CLXSuperGridCtrl* listed = ShowKansas();
  ASSERT_NE(listed, nullptr);
  CLXSuperGridCtrl& grid = *listed;
  ASSERT_GE(grid.GetRowCount(), 3);
  lxtest::Click(&grid, POINT{40, grid.GetHeaderHeight() + 2 * grid.GetRowHeight() + grid.GetRowHeight() / 2});
  AfxPumpMessages();
  ASSERT_EQ(grid.GetSelectedRow(), 2);
  lxtest::Click(&grid, POINT{40, grid.GetHeaderHeight() / 2});
  AfxPumpMessages();
  EXPECT_EQ(grid.GetSelectedRow(), 2) << "the header chose no row";

  CMapStatusBar* bar = GetMapStatusBar();
  ASSERT_NE(bar, nullptr);
  bar->SetPaneText(0, "something else", TRUE);
  lxtest::MouseMove(&grid, POINT{60, grid.GetHeaderHeight() + grid.GetRowHeight() / 2});
  AfxPumpMessages();
  const std::string text = static_cast<const char*>(bar->GetPaneText(0));
  EXPECT_NE(text, "something else");
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text, "Nothing Selected") << "Kansas is selected";
}

int g_answer = IDNO;
int AnswerBox(const char*, const char*, UINT) { return g_answer; }

// A value typed into the layer's worksheet window is in the Data Manager's
// row for that column when the map's window is active again, and Reload
// Data (its edits not kept) puts the file's value back in the pane.
TEST_F(DataManagerRoad, AValueTypedInTheWorksheetWindowShowsInThePane)
{
  MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 5); });  // a map whose data can be reloaded
  ASSERT_NE(layer->GetMapType(), MAP_BASE);
  CLXSuperGridCtrl* listed = ShowKansas();
  ASSERT_NE(listed, nullptr);
  CLXSuperGridCtrl& grid = *listed;
  CDataManagerBar* pane = CDataManagerBar::GetInstance();
  const std::string title = grid.GetTitle().GetString();
  ASSERT_NE(title.find(" - "), std::string::npos) << title;
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  ASSERT_NE(worksheet, nullptr);
  int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
  ASSERT_TRUE(GetUsedExtent(worksheet, &firstRow, &firstCol, &lastRow, &lastCol));
  ASSERT_EQ(grid.GetRowCount(), lastCol - firstCol + 1);
  HWND sheet = worksheet->GetSheetWindow();
  const int kansas = lxtest::WorksheetRowOf(layer, "KS");
  ASSERT_GE(kansas, 0);
  const int column = lastCol == layer->m_idColumn ? lastCol - 1 : lastCol;
  const int gridRow = column - firstCol;
  const std::string before = grid.GetCell(gridRow, 1).GetString();

  lxtest::WorksheetEntry entry;
  ASSERT_TRUE(entry.Open(frame, windows, layer));
  entry.Enter(kansas, column, 98765);
  char shown[64] = {};
  g_wks.engine.wksGetCellText(sheet, kansas, column, shown, sizeof shown);
  ASSERT_NE(std::string(shown), before) << "the entry changed nothing";
  EXPECT_EQ(std::string(pane->GetTitle().GetString()), "Data Manager") << "no map window is active";

  auto* mapFrame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
  ASSERT_NE(mapFrame, nullptr);
  frame->MDIActivate(mapFrame);
  AfxPumpMessages();
  ASSERT_EQ(grid.GetRowCount(), lastCol - firstCol + 1);
  EXPECT_EQ(std::string(grid.GetCell(gridRow, 1).GetString()), shown);
  EXPECT_EQ(std::string(grid.GetTitle().GetString()), title);

  // Reload Data, the edits not saved: the file's value is listed again.
  g_answer = IDNO;
  AfxMessageBoxHook old = AfxSetMessageBoxHook(&AnswerBox);
  frame->SendMessage(WM_COMMAND, 1281);
  AfxPumpMessages();
  AfxSetMessageBoxHook(old);
  worksheet = layer->GetLinkedWorksheet();
  ASSERT_NE(worksheet, nullptr);
  char reread[64] = {};
  g_wks.engine.wksGetCellText(worksheet->GetSheetWindow(), kansas, column, reread, sizeof reread);
  ASSERT_EQ(std::string(reread), before) << "the file was not read again";
  EXPECT_EQ(std::string(grid.GetCell(gridRow, 1).GetString()), before);
  EXPECT_EQ(std::string(grid.GetTitle().GetString()), title) << "Kansas is still listed";
}

// Map > Layers > Unlink Data while a state is listed: the pane lets go of
// the layer's rows.
TEST_F(DataManagerRoad, UnlinkDataEmptiesThePane)
{
  CLXSuperGridCtrl* listed = ShowKansas();
  ASSERT_NE(listed, nullptr);
  ASSERT_GT(listed->GetRowCount(), 0);
  LXWksDoc* linked = layer->GetLinkedWorksheet();
  ChooseFromMenu("Map", 1306);  // Unlink Data
  ASSERT_NE(layer->GetLinkedWorksheet(), linked) << "the data was not unlinked";
  EXPECT_EQ(listed->GetRowCount(), 0);
  EXPECT_EQ(std::string(CDataManagerBar::GetInstance()->GetTitle().GetString()), "Data Manager");
}

UINT g_reportChoice = 0;
std::vector<std::string> g_reportOffered;
UINT ChooseFromGridMenu(CMenu* menu)
{
  g_reportOffered.clear();
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
    CString text;
    menu->GetMenuString(i, text, MF_BYPOSITION);
    g_reportOffered.push_back(text.GetString());
  }
  return g_reportChoice;
}

// The right button on the Data Manager's grid offers "Data Report": its
// choice opens a report window "Object Data" with Kansas' row, a column
// name and its value a line each; the Coordinates Manager's "Coordinates
// Report" opens "Object Coordinates" with Kansas' centre.
TEST_F(DataManagerRoad, TheGridsMenusOpenTheirReportWindows)
{
  CLXSuperGridCtrl* listed = ShowKansas();
  ASSERT_NE(listed, nullptr);
  ASSERT_GT(listed->GetRowCount(), 1);
  const std::string firstName = listed->GetCell(0, 0).GetString();
  const std::string firstValue = listed->GetCell(0, 1).GetString();
  AfxPopupMenuHook old = AfxSetPopupMenuHook(&ChooseFromGridMenu);
  const POINT onARow{40, listed->GetHeaderHeight() + listed->GetRowHeight() / 2};

  g_reportChoice = 1041;
  const vkc::CReport* before = CDataReport::LastWindow();
  lxtest::Click(listed, onARow, lxtest::kRight);
  AfxPumpMessages();
  EXPECT_EQ(g_reportOffered, (std::vector<std::string>{"&Data Report"}));
  const vkc::CReport* report = CDataReport::LastWindow();
  ASSERT_NE(report, nullptr);
  EXPECT_NE(report, before);
  std::string shown = report->GetPlainText();
  EXPECT_NE(shown.find("Object Data"), std::string::npos) << shown;
  EXPECT_NE(shown.find(firstName + "\t" + firstValue), std::string::npos) << shown;
  EXPECT_NE(shown.find("KS"), std::string::npos) << shown;

  frame->ShowControlBar(&frame->Pane(PaneCoord), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  CCoordManagerBar* coords = CCoordManagerBar::GetInstance();
  ASSERT_NE(coords, nullptr);
  ClickOn(State("KS"));
  ASSERT_GT(coords->Grid().GetRowCount(), 1);
  g_reportChoice = 1188;
  before = report;
  lxtest::Click(&coords->Grid(), onARow, lxtest::kRight);
  AfxPumpMessages();
  EXPECT_EQ(g_reportOffered, (std::vector<std::string>{"&Coordinates Report"}));
  report = CDataReport::LastWindow();
  ASSERT_NE(report, nullptr);
  EXPECT_NE(report, before);
  shown = report->GetPlainText();
  EXPECT_NE(shown.find("Object Coordinates"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Center"), std::string::npos) << shown;
  AfxSetPopupMenuHook(old);
}

}  // namespace

namespace {

// Analysis > Bordering Neighbors on Kansas, which both managers list: the
// neighbours selected with it, neither pane keeps listing one object.
TEST_F(DataManagerRoad, BorderingNeighborsClearTheManagers)
{
  frame->ShowControlBar(&frame->Pane(PaneCoord), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  CLXSuperGridCtrl* data = ShowKansas();
  ASSERT_NE(data, nullptr);
  CCoordManagerBar* coords = CCoordManagerBar::GetInstance();
  ASSERT_NE(coords, nullptr);
  ASSERT_GT(data->GetRowCount(), 0);
  ASSERT_GT(coords->Grid().GetRowCount(), 0);
  ChooseFromMenu("Analysis", 1240, {[](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }});
  ASSERT_GT(layer->GetDisplayList()->GetSelectedCount(), 1);
  EXPECT_EQ(data->GetRowCount(), 0);
  EXPECT_EQ(coords->Grid().GetRowCount(), 0);
}

// Boundary > Multi-Assign gives the one selected state another PID: the
// Data Manager shows the state again, now without a worksheet row.
TEST_F(DataManagerRoad, AMultiAssignedPidShowsTheStateAgain)
{
  CLXSuperGridCtrl* data = ShowKansas();
  ASSERT_NE(data, nullptr);
  ASSERT_GT(data->GetRowCount(), 0);
  ChooseFromMenu("Boundary", 1196,
                 {[](CWnd* d) { lxtest::AnswerMultiAssign(d, 105, "ZZ", "", ""); }});
  ASSERT_NE(State("ZZ"), nullptr) << "the PID was not assigned";
  EXPECT_EQ(data->GetRowCount(), 0) << "the pane still lists the row of KS";
}

}  // namespace
