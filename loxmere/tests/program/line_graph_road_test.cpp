// Map > Line Graph Map on the imported, linked states, as a user fills its
// sheet: the farms as the variable, a data break line at a value of its
// own and a baseline; the ordered values the marks are drawn from, and
// their update after a cell is edited in the worksheet window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "app/MainFrame.h"
#include "link/MapVariables.h"
#include "linkcommands/LinkCommands.h"
#include "thematic/ChartRecords.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;
CWnd* Page(CWnd* d, int i)
{
  static_cast<CPropertySheet*>(d)->SetActivePage(i);
  AfxPumpMessages();
  return static_cast<CPropertySheet*>(d)->GetPage(i);
}
void Check(CWnd* page, int id)
{
  static_cast<CButton*>(page->GetDlgItem(id))->SetCheck(1);
  Command(page, id, BN_CLICKED);
}

class LineGraphRoad : public lxtest::StatesFixture {
 protected:
  void TearDown() override
  {
    if (layer && layer->GetLinkedWorksheet())
      layer->GetLinkedWorksheet()->SetModifiedFlag(false);
    if (doc)
      doc->SetModifiedFlag(false);
    lxtest::StatesFixture::TearDown();
  }
  // Map > Line Graph Map on "Farms", the sheet closed with OK.
  void MakeOnFarms()
  {
    AfxQueueModalAction([](CWnd* d) {
      CWnd* data = Page(d, 0);
      const int farms = lxtest::RowNamed(data->GetDlgItem(100), "Farms", true);
      ASSERT_GE(farms, 0);
      static_cast<CComboBox*>(data->GetDlgItem(100))->SetCurSel(farms);
      Command(data, 100, CBN_SELCHANGE);
      static_cast<CPropertySheet*>(d)->PressButton(PSBTN_OK);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1088));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }
  const LineGraphMapData* Record() const { return dynamic_cast<const LineGraphMapData*>(layer->GetMapTypeData()); }
  // The distinct farms values of the linked rows.
  std::set<double> Farms()
  {
    std::set<double> out;
    LXWksDoc* worksheet = layer->GetLinkedWorksheet();
    int fr, fc, lr, lc;
    if (!GetUsedExtent(worksheet, &fr, &fc, &lr, &lc))
      return out;
    for (int r = fr + 1; r <= lr; ++r) {
      double v;
      if (g_wks.engine.wksGetCell(worksheet->GetSheetWindow(), r, 6, &v, sizeof v) == WKS_NUMBER)
        out.insert(v);
    }
    return out;
  }
};

TEST_F(LineGraphRoad, TheBreakValueGetsAnEntryOfItsOwnAndAnEditUpdatesTheValues)
{
  bool sheetShown = false;
  AfxQueueModalAction([&](CWnd* d) {
    CString caption;
    d->GetWindowText(caption);
    sheetShown = std::string(caption) == "Line Graph Map";
    CWnd* data = Page(d, 0);
    const int farms = lxtest::RowNamed(data->GetDlgItem(100), "Farms", true);
    ASSERT_GE(farms, 0);
    static_cast<CComboBox*>(data->GetDlgItem(100))->SetCurSel(farms);
    Command(data, 100, CBN_SELCHANGE);
    CWnd* options = Page(d, 1);
    Check(options, 134);  // Data break line
    options->SetDlgItemText(137, "30.5");
    Check(options, 130);  // Baseline
    static_cast<CPropertySheet*>(d)->PressButton(PSBTN_OK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1088));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  EXPECT_TRUE(sheetShown);
  ASSERT_EQ(layer->GetMapType(), MAP_LINEGRAPH);
  const LineGraphMapData* rec = Record();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->flags & 0x000C, 0x000C) << "break line and baseline";
  EXPECT_DOUBLE_EQ(rec->breakValue, 30.5);
  const std::set<double> farms = Farms();
  ASSERT_GT(farms.size(), 2u);
  ASSERT_EQ(farms.count(30.5), 0u);
  ASSERT_EQ(rec->numColumns, static_cast<int>(farms.size()) + 1) << "the distinct values and the break value";
  EXPECT_DOUBLE_EQ(rec->columns[0].value, *farms.begin());
  EXPECT_DOUBLE_EQ(rec->columns[rec->numColumns - 1].value, *farms.rbegin());
  ASSERT_GE(rec->breakIndex, 0);
  ASSERT_LT(rec->breakIndex, rec->numColumns);
  EXPECT_DOUBLE_EQ(rec->columns[rec->breakIndex].value, 30.5);
  for (int i = 1; i < rec->numColumns; ++i)
    EXPECT_LT(rec->columns[i - 1].value, rec->columns[i].value) << "ascending, each value once";

  // Texas' farms entered in the worksheet window as a value of its own,
  // above every other: the ordered values follow
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1003));  // WorkSheet
  AfxPumpMessages();
  CMDIChildWnd* sheetFrame = windows.worksheets->GetDocumentFrame(worksheet);
  ASSERT_NE(sheetFrame, nullptr);
  CView* sheetView = sheetFrame->GetActiveView();
  ASSERT_NE(sheetView, nullptr);
  ASSERT_TRUE(sheetView->IsKindOf(RUNTIME_CLASS(CLinkedWksView)));
  char id[] = "TX";
  const int row = FindWorksheetRowByID(id, -1, 0, worksheet, 0, -1);
  ASSERT_GE(row, 0);
  ASSERT_TRUE(g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), row, 6));
  const double texas = 977;
  ASSERT_TRUE(g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), row, 6, &texas, WKS_NUMBER));
  int32_t success = 1;
  static_cast<CLinkedWksView*>(sheetView)->OnEngineNotify(WKSN_END_ENTRY, &success);
  AfxPumpMessages();
  rec = Record();
  ASSERT_NE(rec, nullptr);
  ASSERT_GT(rec->numColumns, 1);
  EXPECT_DOUBLE_EQ(rec->columns[rec->numColumns - 1].value, 977.0);
  EXPECT_EQ(rec->numColumns, static_cast<int>(Farms().size()) + 1);
}

// A new line graph map starts from the remembered settings: where map.set
// holds no fill or line (as shipped), the map's default fill and line.
TEST_F(LineGraphRoad, ANewMapsFillsAndLinesAreTheMapsDefaultsWhereNothingIsRemembered)
{
  FILLBUNDLE fill;
  LINEBUNDLE line;
  doc->GetDefaultFill(&fill);
  doc->GetDefaultLine(&line);
  MakeOnFarms();
  const LineGraphMapData* rec = Record();
  ASSERT_NE(rec, nullptr);
  for (const FILLBUNDLE* f : {&rec->fill, &rec->negativeFill, &rec->profileFill}) {
    EXPECT_EQ(f->fgColor, fill.fgColor);
    EXPECT_EQ(f->pattern, fill.pattern);
  }
  for (const LINEBUNDLE* l : {&rec->line, &rec->negativeLine, &rec->profileLine, &rec->baseLine, &rec->breakLine}) {
    EXPECT_EQ(l->color, line.color);
    EXPECT_EQ(l->style, line.style);
  }
  EXPECT_EQ(rec->width, 500);
  EXPECT_EQ(rec->graphHeight, 500);
  EXPECT_EQ(rec->baseHeight, 10);
}

// The command's sheet cancelled keeps no step; the map saved and opened
// again comes back as a line graph map of type 107 on its one data column,
// its data linked again.
TEST_F(LineGraphRoad, ACancelledSheetKeepsNoStepAndTheSavedMapLoadsAsALineGraph)
{
  MakeOnFarms();
  ASSERT_NE(Record(), nullptr);
  const int column = Record()->variable.column;
  const std::string undo = UndoMenuText();
  AfxQueueModalAction([](CWnd* d) { static_cast<CPropertySheet*>(d)->PressButton(PSBTN_CANCEL); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1088));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(UndoMenuText(), undo) << "the cancelled sheet keeps no step";
  ASSERT_NE(Record(), nullptr);
  EXPECT_EQ(Record()->variable.column, column);
  SaveCloseAndReopen(programDir / "line_graph.vkm");
  ASSERT_NE(doc, nullptr);
  layer = doc->GetActiveLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetMapType(), 1088);
  ASSERT_NE(Record(), nullptr);
  EXPECT_EQ(Record()->typeId, 107);
  EXPECT_EQ(layer->m_nDataColumns, 1);
  EXPECT_EQ(layer->m_dataColumns[0], column);
  EXPECT_NE(layer->GetLinkedWorksheet(), nullptr) << "the data linked again";
}

// The Data page of an existing map's sheet: with "User defined" off it
// shows the limits the layer keeps (those last given), so OK keeps them;
// with it on, the map's own limits.
TEST_F(LineGraphRoad, TheDataPageOfAnExistingMapShowsTheLimitsKept)
{
  auto sheet = [this](std::function<void(CWnd*)> steps) {
    AfxQueueModalAction([steps](CWnd* d) {
      steps(Page(d, 0));
      static_cast<CPropertySheet*>(d)->PressButton(PSBTN_OK);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1088));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  };
  MakeOnFarms();
  ASSERT_NE(Record(), nullptr);
  sheet([](CWnd* data) {  // limits 5 to 50 given
    Check(data, 105);
    data->SetDlgItemText(107, "5");
    Command(data, 107, EN_KILLFOCUS);
    data->SetDlgItemText(109, "50");
    Command(data, 109, EN_KILLFOCUS);
  });
  ASSERT_NE(Record(), nullptr);
  EXPECT_DOUBLE_EQ(layer->m_valueMin, 5);
  EXPECT_DOUBLE_EQ(layer->m_valueMax, 50);
  sheet([](CWnd* data) {  // and set aside
    EXPECT_EQ(lxtest::Text(data, 107), "5");
    static_cast<CButton*>(data->GetDlgItem(105))->SetCheck(0);
    Command(data, 105, BN_CLICKED);
  });
  EXPECT_EQ(Record()->variable.options & 0x2, 0);
  std::string shownMin, shownMax;
  sheet([&](CWnd* data) {
    shownMin = lxtest::Text(data, 107);
    shownMax = lxtest::Text(data, 109);
  });
  EXPECT_EQ(shownMin, "5");
  EXPECT_EQ(shownMax, "50");
  EXPECT_DOUBLE_EQ(layer->m_valueMin, 5) << "OK kept the layer's limits";
  EXPECT_DOUBLE_EQ(layer->m_valueMax, 50);
}

}  // namespace
