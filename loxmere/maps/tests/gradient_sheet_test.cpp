// The "Gradient Map" sheet driven off screen through the gradient command's
// road on a layer of valued squares: OK grids, renders and installs the map;
// "Grid Z limits" grids before OK and takes the grid's Z range; typing a
// colour limit switches to "User defined"; limits typed the wrong way round
// are applied swapped; a variable without data disables OK.
#include <gtest/gtest.h>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "core/Globals.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/GradientMap.h"
#include "maps/GradientMapSheet.h"
#include "maps/GridDriver.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/chart_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/GridMapRecords.h"
#include "win/messages.h"

namespace {

using charttest::Command;

// Used both as the layer's data column and as the column half of each key in cells, so the two
// must match for the sheet to find values.
constexpr int kValueColumn = 2;

// Each test queues an action for the modal sheet first and then runs the map command, because the
// command does not return until the sheet has closed. The actions write to locals by reference,
// which the test checks afterwards.
class GradientSheetTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    scope = std::make_unique<charttest::CellsScope>(&cells);
    SetLayerColumnsHook(charttest::SheetColumns);
    RegisterGradientMap();
    // The sheet must come up as a dialog here; the automation test sets this flag itself.
    g_nonInteractive = 0;
    layer = doc->GetActiveLayer();
    layer->m_nDataColumns = 1;
    layer->m_dataColumns[0] = kValueColumn;
    for (int i = -2; i <= 2; ++i)
      for (int j = -2; j <= 2; ++j) {
        // Starting 2000 below a multiple of 20000 with a side of 4000 centres each of the 25
        // squares on a regular lattice around the origin.
        DL_Area* a = lxtest::AddFilledSquare(layer, i * 20000 - 2000, j * 20000 - 2000, 4000, RGB(128, 128, 128));
        // Values fall off from the middle: 100 at i = j = 0, and 100 - 5 * (4 + 4) = 60 at the
        // four corners. The limit checks below rely on this 60 to 100 range.
        cells[{a, kValueColumn}] = 100 - 5.0 * (i * i + j * j);
      }
  }
  // Clears queued actions so that one a failed test never used cannot run in the next test, and
  // drops the hook and scope before the document goes.
  void TearDown() override
  {
    AfxClearModalActions();
    SetLayerColumnsHook(nullptr);
    scope.reset();
    DocFixture::TearDown();
  }
  static CGradientMapSheet* Sheet(CWnd* d) { return static_cast<CGradientMapSheet*>(d); }
  // SetCurSel sends no CBN_SELCHANGE, so the notification is sent by hand; otherwise the page
  // would not react to the choice. The method code serves directly as the list index.
  static void ChooseMethod(CWnd* d, int method)
  {
    CGridPage& page = Sheet(d)->GetGridPage();
    static_cast<CComboBox*>(page.GetDlgItem(2147))->SetCurSel(method);
    Command(&page, 2147, CBN_SELCHANGE);
  }
  static CGradientOptionsPage& Options(CWnd* d)
  {
    CGradientOptionsPage& page = Sheet(d)->GetOptionsPage();
    Sheet(d)->SetActivePage(&page);
    return page;
  }

  // Declared before scope, which holds a pointer to it, so that it is destroyed after scope.
  charttest::Cells cells;
  std::unique_ptr<charttest::CellsScope> scope;
  PlotLayer* layer = nullptr;
};

TEST_F(GradientSheetTest, OkGridsRendersAndInstallsTheMap)
{
  int methods = 0;
  AfxQueueModalAction([&](CWnd* d) {
    methods = static_cast<CComboBox*>(Sheet(d)->GetGridPage().GetDlgItem(2147))->GetCount();
    ChooseMethod(d, GRID_METHOD_INVERSE_DISTANCE);
    Command(d, IDOK, BN_CLICKED);
  });
  const int before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_GRADIENT, false, ""));
  EXPECT_EQ(methods, 13);  // the border colour triangulation offered too
  EXPECT_EQ(layer->GetMapType(), MAP_GRADIENT);
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(rec->picture);
  EXPECT_GT(rec->picture->width, 1);
  // "Worksheet data limits": the spectrum spans the data.
  EXPECT_DOUBLE_EQ(rec->colors.dataMin, 60);
  EXPECT_DOUBLE_EQ(rec->colors.dataMax, 100);
  // Gridding, rendering and installing together make one undo step.
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
}

TEST_F(GradientSheetTest, GridZLimitsGridBeforeOkAndTakeTheGridRange)
{
  double shownMin = 0, shownMax = 0;
  AfxQueueModalAction([&](CWnd* d) {
    ChooseMethod(d, GRID_METHOD_INVERSE_DISTANCE);
    CGradientOptionsPage& page = Options(d);
    static_cast<CComboBox*>(page.GetDlgItem(120))->SetCurSel(1);
    Command(&page, 120, CBN_SELCHANGE);
    // The limits are read while the sheet is still open, which shows that the grid already exists
    // before OK. Control 2211 holds the minimum and 2210 the maximum.
    char text[64];
    page.GetDlgItemText(2211, text, 64);
    shownMin = std::atof(text);
    page.GetDlgItemText(2210, text, 64);
    shownMax = std::atof(text);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_GRADIENT, false, ""));
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->colorMethod, 1);
  EXPECT_DOUBLE_EQ(rec->colors.dataMin, rec->source.grid.GetZMin());
  EXPECT_DOUBLE_EQ(rec->colors.dataMax, rec->source.grid.GetZMax());
  // The shown limits have passed through text, hence a tolerance where the stored ones must match
  // exactly.
  EXPECT_NEAR(shownMin, rec->source.grid.GetZMin(), 1e-6);
  EXPECT_NEAR(shownMax, rec->source.grid.GetZMax(), 1e-6);
}

TEST_F(GradientSheetTest, TypedLimitsAreUserDefinedAndAppliedInOrder)
{
  int method = -1;
  AfxQueueModalAction([&](CWnd* d) {
    ChooseMethod(d, GRID_METHOD_INVERSE_DISTANCE);
    CGradientOptionsPage& page = Options(d);
    // The minimum becomes 90 and the maximum 70, so the record must end up with 70 to 90.
    page.SetDlgItemText(2211, "90");
    // Read between the two edits: the first typed limit alone must switch the method.
    method = static_cast<CComboBox*>(page.GetDlgItem(120))->GetCurSel();
    page.SetDlgItemText(2210, "70");
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_GRADIENT, false, ""));
  EXPECT_EQ(method, 2);
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->colorMethod, 2);
  EXPECT_DOUBLE_EQ(rec->colors.dataMin, 70);
  EXPECT_DOUBLE_EQ(rec->colors.dataMax, 90);
}

TEST_F(GradientSheetTest, AVariableWithoutDataDisablesOk)
{
  cells.clear();
  // Starts as true so that the test fails if the action never runs.
  bool okEnabled = true;
  AfxQueueModalAction([&](CWnd* d) {
    okEnabled = d->GetDlgItem(IDOK)->IsWindowEnabled();
    Command(d, IDCANCEL, BN_CLICKED);
  });
  // The command reports success even though the sheet is cancelled; the unchanged map type shows
  // that nothing was installed.
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_GRADIENT, false, ""));
  EXPECT_FALSE(okEnabled);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
}

}  // namespace

// A gradient map an automation client makes triangulates the objects with
// a black border and the blue-to-red ramp, and its Apply shades them.
TEST_F(GradientSheetTest, AnAutomationClientsMapTriangulatesTheObjects)
{
  g_nonInteractive = 1;
  CGradientMapSheet sheet(layer, nullptr);
  ASSERT_TRUE(sheet.InitFromLayer());
  GradientMapData& r = *sheet.GetEditCopy();
  EXPECT_EQ(r.source.method, GRID_METHOD_BORDER_COLOR);
  EXPECT_EQ(r.cornerColor, RGB(0, 0, 0));
  // A COLORREF keeps red in the low byte, so 0xFF0000 is blue and 0x0000FF is red.
  EXPECT_EQ(r.colors.GetColor(0), static_cast<COLORREF>(0xFF0000));
  EXPECT_EQ(r.colors.GetColor(1), static_cast<COLORREF>(0x0000FF));
  ASSERT_TRUE(sheet.Apply());
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(rec->picture);
  EXPECT_GT(rec->picture->width, 2);
  g_nonInteractive = 0;
}
