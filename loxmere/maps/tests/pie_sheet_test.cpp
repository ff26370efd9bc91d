// The "Pie Map" sheet driven off screen through the pie command's road:
// variables added, the second of three removed (the slices stay with their
// positions), a moved variable taking its own slice, "<< &Remove" disabled
// with one variable, OK as one undo step and Cancel as none.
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
#include "maps/ChartMapSupport.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PieMap.h"
#include "maps/PieMapSheet.h"
#include "maps/tests/chart_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/ChartRecords.h"
#include "win/messages.h"

namespace {

using charttest::Command;
using charttest::MainPage;

void AddColumn(CWnd* sheet, int index) { charttest::AddColumn(sheet, index, 108); }

void SelectVariable(CWnd* sheet, int index)
{
  CWnd* page = MainPage(sheet);
  static_cast<CListBox*>(page->GetDlgItem(100))->SetCurSel(index);
  Command(page, 100, LBN_SELCHANGE);
}

class PieSheetTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    scope = std::make_unique<charttest::CellsScope>(&cells);
    SetLayerColumnsHook(charttest::SheetColumns);
    RegisterPieMap();
    g_nonInteractive = 0;
    layer = doc->GetActiveLayer();
    layer->m_nDataColumns = 0;
    for (int i = 0; i < 3; ++i) {
      squares.push_back(lxtest::AddFilledSquare(layer, -45000 + i * 30000, -45000, 25000, RGB(0, 160, 0)));
      for (int c = 2; c <= 4; ++c)
        cells[{squares[i], c}] = 10.0 * (i + 1) + c;
    }
  }
  void TearDown() override
  {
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

TEST_F(PieSheetTest, SlicesStayWithTheirPositionsAndMoveWithTheirVariable)
{
  bool removeWithOne = true;
  AfxQueueModalAction([&](CWnd* d) {
    AddColumn(d, 2);
    removeWithOne = MainPage(d)->GetDlgItem(109)->IsWindowEnabled();
    AddColumn(d, 3);
    AddColumn(d, 4);
    SelectVariable(d, 1);
    Command(MainPage(d), 109, BN_CLICKED);  // Forest leaves
    SelectVariable(d, 1);
    Command(MainPage(d), 117, BN_CLICKED);  // "Up": Water to the first place
    Command(d, IDOK, BN_CLICKED);
  });
  const int before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIE, false, ""));
  EXPECT_FALSE(removeWithOne);
  auto* rec = dynamic_cast<PieMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_PIE);
  ASSERT_EQ(rec->numSlices, 2);
  // Water took position 2's slice (its fill) when Forest left, and kept it
  // when it moved up.
  EXPECT_EQ(rec->Slices()[0].column, 4);
  EXPECT_EQ(rec->Slices()[0].fill.fgColor, 0x00FF00u);
  EXPECT_EQ(rec->Slices()[1].column, 2);
  EXPECT_EQ(rec->Slices()[1].fill.fgColor, 0x0000FFu);
  EXPECT_EQ(layer->m_dataColumns[0], 4);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
}

TEST_F(PieSheetTest, CancelLeavesNoStep)
{
  AfxQueueModalAction([&](CWnd* d) {
    AddColumn(d, 2);
    AddColumn(d, 3);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIE, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(doc->m_nUndoCount, before);
}

TEST_F(PieSheetTest, TheLineAndFillButtonEditsOutlineAndSliceFillInOneDialog)
{
  std::vector<std::string> opened;
  auto note = [&](CWnd* d) {
    CString title;
    d->GetWindowText(title);
    opened.push_back(static_cast<const char*>(title));
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  };
  AfxQueueModalAction([&](CWnd* d) {
    AddColumn(d, 2);
    Command(MainPage(d), 106, BN_CLICKED);
    static_cast<CPropertySheet*>(d)->SetActivePage(1);
    Command(static_cast<CPropertySheet*>(d)->GetPage(1), 108, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  AfxQueueModalAction(note);
  AfxQueueModalAction(note);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIE, false, ""));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "Line And Fill Properties");
  EXPECT_FALSE(opened[1].empty());  // the font dialog of the texts
}

// "&Browse..." beside "Data file:": a cancelled choice changes nothing; a
// new file refills the columns, shows its path and keeps the variables it
// holds too (Farms), and OK maps them.
TEST_F(PieSheetTest, ANewDataFileKeepsTheVariablesItHolds)
{
  std::string shown, before;
  int available = 0, chosen = 0, chosenBefore = 0;
  AfxQueueModalAction([&](CWnd* d) {
    AddColumn(d, 2);
    AddColumn(d, 3);
    AddColumn(d, 4);
    CWnd* page = MainPage(d);
    CString text;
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
  charttest::g_opened = false;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PIE, false, ""));
  SetChartDataFileOpener(nullptr);
  EXPECT_TRUE(charttest::g_opened);
  EXPECT_EQ(chosenBefore, 3);
  EXPECT_EQ(before, "");
  EXPECT_EQ(shown, "/data/second.csv");
  EXPECT_EQ(available, 3);
  EXPECT_EQ(chosen, 1);
  auto* rec = dynamic_cast<PieMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->numSlices, 1);
  EXPECT_EQ(rec->Slices()[0].column, 2);
}

}  // namespace
