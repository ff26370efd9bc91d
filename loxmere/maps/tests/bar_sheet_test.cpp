// The "Bar Map" sheet driven off screen through the bar command's road:
// variables added from the available columns, the second of three removed
// with the fills staying with their positions, "<< &Remove" disabled with
// one variable, OK as one undo step and Cancel as none, "&Apply" as its own
// step, and a new map's increment from the data.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/BarMap.h"
#include "maps/BarMapSheet.h"
#include "maps/ChartMapSupport.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/chart_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/ChartRecords.h"
#include "win/messages.h"

namespace {

using charttest::Command;
using charttest::MainPage;

// Binds the shared helper to control 107 of this sheet, so the tests name only the column to add.
void AddColumn(CWnd* sheet, int index) { charttest::AddColumn(sheet, index, 107); }

// Each test queues an action that works the sheet's controls while the sheet is open, then runs
// the bar command and checks the layer and the undo count. The window system and the dialogs must
// be ready before a sheet can open.
class BarSheetTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    scope = std::make_unique<charttest::CellsScope>(&cells);
    SetLayerColumnsHook(charttest::SheetColumns);
    RegisterBarMap();
    g_nonInteractive = 0;
    layer = doc->GetActiveLayer();
    // With no data columns on the layer, the chosen variables are just those a test adds.
    layer->m_nDataColumns = 0;
    for (int i = 0; i < 3; ++i) {
      // Columns 2 to 4 get a value for each square. Column 2 holds 12, 22.7 and 33.4, and each
      // further column is 1 higher.
      squares.push_back(lxtest::AddFilledSquare(layer, -45000 + i * 30000, -45000, 25000, RGB(0, 160, 0)));
      for (int c = 2; c <= 4; ++c)
        cells[{squares[i], c}] = 10.0 * (i + 1) + c + 0.7 * i;
    }
  }
  void TearDown() override
  {
    // An action that was queued but not run would otherwise fire in the sheet of a later test.
    AfxClearModalActions();
    SetLayerColumnsHook(nullptr);
    scope.reset();
    DocFixture::TearDown();
  }
  charttest::Cells cells;
  std::unique_ptr<charttest::CellsScope> scope;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

TEST_F(BarSheetTest, RemovingTheSecondOfThreeKeepsTheFillsWithTheirPositions)
{
  // Starts as true, so the check below fails if the queued action never runs.
  bool removeWithOne = true;
  int listed = 0;
  std::string shownAfterRemove;
  // Only queued here; it runs inside CreateOrEditMapLayer. The results go into locals captured by
  // reference and are checked after the sheet has closed.
  AfxQueueModalAction([&](CWnd* d) {
    AddColumn(d, 2);
    removeWithOne = MainPage(d)->GetDlgItem(108)->IsWindowEnabled();
    AddColumn(d, 3);
    AddColumn(d, 4);
    CWnd* page = MainPage(d);
    listed = static_cast<CListBox*>(page->GetDlgItem(100))->GetCount();
    // Setting a list box's selection from code sends no notification, so each SetCurSel is
    // followed by an LBN_SELCHANGE sent by hand.
    static_cast<CListBox*>(page->GetDlgItem(100))->SetCurSel(1);
    Command(page, 100, LBN_SELCHANGE);
    page->SetDlgItemText(109, "250");  // the second's width
    Command(page, 100, LBN_SELCHANGE);
    static_cast<CListBox*>(page->GetDlgItem(100))->SetCurSel(2);
    Command(page, 100, LBN_SELCHANGE);
    page->SetDlgItemText(109, "330");  // the third's width
    // The typed 330 is still only in the edit field. On the selection change it must go to the
    // third variable, which was being shown, and not to the second, which is now selected.
    static_cast<CListBox*>(page->GetDlgItem(100))->SetCurSel(1);
    Command(page, 100, LBN_SELCHANGE);
    Command(page, 108, BN_CLICKED);
    CString shown;
    // After the removal the third variable stands in the second place, so the width field must
    // show its 330 and no longer the removed 250.
    page->GetDlgItemText(109, shown);
    shownAfterRemove = std::string(shown);
    Command(d, IDOK, BN_CLICKED);
  });
  const int before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BAR, false, ""));
  EXPECT_FALSE(removeWithOne);
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(shownAfterRemove, "330");
  auto* rec = dynamic_cast<BarMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_BAR);
  ASSERT_EQ(rec->numBars, 2);
  EXPECT_EQ(rec->Bars()[0].column, 2);
  EXPECT_EQ(rec->Bars()[1].column, 4);
  EXPECT_EQ(rec->Bars()[1].width, 330);                // the third's values
  // A COLORREF keeps red in its lowest byte: 0x0000FF is red and 0x00FF00 green. The width moved
  // up with its variable, but the fill stayed with the position.
  EXPECT_EQ(rec->Bars()[1].fill.fgColor, 0x00FF00u);   // the second position's fill
  EXPECT_EQ(rec->Bars()[0].fill.fgColor, 0x0000FFu);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
}

TEST_F(BarSheetTest, CancelLeavesNoStepAndApplyIsAStepOfItsOwn)
{
  AfxQueueModalAction([&](CWnd* d) {
    AddColumn(d, 2);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int before = doc->m_nUndoCount;
  // The command returns true after a cancel as well, so the map type and the undo count have to
  // show that nothing happened.
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BAR, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(doc->m_nUndoCount, before);
  double increment = 0;
  AfxQueueModalAction([&](CWnd* d) {
    AddColumn(d, 2);
    CString text;
    // Read before anything is applied: the increment is worked out as soon as the column is added
    // to a new map.
    MainPage(d)->GetDlgItemText(124, text);
    increment = std::atof(text);
    Command(d, 12321, BN_CLICKED);
    AddColumn(d, 3);
    Command(d, 12321, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BAR, false, ""));
  // One step for each 12321 command. The cancel that follows neither adds a step nor takes back
  // what was applied.
  EXPECT_EQ(doc->m_nUndoCount, before + 2);
  // Column C holds 12, 22.7, 33.4: mean - min = 10.7, cut to 10.
  EXPECT_EQ(increment, 10.0);
  auto* rec = dynamic_cast<BarMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->numBars, 2);
  ASSERT_TRUE(UndoLastTransaction());
  // Fetched again, since the undo may have put another record on the layer. Only the second apply
  // is undone, which leaves the one variable of the first.
  rec = dynamic_cast<BarMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->numBars, 1);
}

// "&Browse..." beside "Data file:": a cancelled choice changes nothing; a
// new file refills the columns, shows its path and keeps the variables it
// holds too (Farms), and OK maps them.
TEST_F(BarSheetTest, ANewDataFileKeepsTheVariablesItHolds)
{
  std::string shown, before;
  int available = 0, chosen = 0, chosenBefore = 0;
  AfxQueueModalAction([&](CWnd* d) {
    AddColumn(d, 2);
    AddColumn(d, 3);
    AddColumn(d, 4);
    CWnd* page = MainPage(d);
    CString text;
    // The cancelled choice comes first, so the count and path read after it show the untouched
    // state: three variables and an empty path.
    SetChartDataFileOpener(charttest::CancelFile);
    Command(page, 401, BN_CLICKED);
    chosenBefore = static_cast<CListBox*>(page->GetDlgItem(100))->GetCount();
    page->GetDlgItemText(400, text);
    before = static_cast<const char*>(text);
    SetChartDataFileOpener(charttest::OpenSecondFile);
    Command(page, 401, BN_CLICKED);
    page->GetDlgItemText(400, text);
    shown = static_cast<const char*>(text);
    available = static_cast<CListBox*>(page->GetDlgItem(101))->GetCount();
    chosen = static_cast<CListBox*>(page->GetDlgItem(100))->GetCount();
    Command(d, IDOK, BN_CLICKED);
  });
  // Cleared before the command runs, so a true value afterwards can only come from this test's
  // file choice.
  charttest::g_opened = false;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_BAR, false, ""));
  // The opener is set globally and TearDown doesn't reset it, so the test does.
  SetChartDataFileOpener(nullptr);
  EXPECT_TRUE(charttest::g_opened);
  EXPECT_EQ(chosenBefore, 3);
  EXPECT_EQ(before, "");
  EXPECT_EQ(shown, "/data/second.csv");
  EXPECT_EQ(available, 3);
  // Of the three variables only the one the second file also holds stays chosen, and it is still
  // mapped from column 2.
  EXPECT_EQ(chosen, 1);
  auto* rec = dynamic_cast<BarMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->numBars, 1);
  EXPECT_EQ(rec->Bars()[0].column, 2);
}

}  // namespace
