// The "Line Graph Map" sheet driven off screen through command 1088's road:
// the sample states imported and linked through the real worksheet engine
// to the sample data with three chosen columns; the variable picked on the
// Data page, the sizes typed on the options page; OK as one undo step, each
// "&Apply" a step of its own, Cancel none; the picture, save and reopen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "data/tests/import_test_support.h"
#include "document/DocumentFile.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/LineGraphMap.h"
#include "maps/MapTypeProtocol.h"
#include "mapsheets/LineGraphMapSheet.h"
#include "mapsheets/MapSheets.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "thematic/ChartRecords.h"
#include "view/DrawingContexts.h"
#include "win/crtformat.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// Both are zero-based data columns, and also positions in the Data page's list, which starts at
// column A. The fixture starts the layer on kForest and the tests choose kWater, so a record with
// kWater shows that the choice got through.
constexpr int kForest = 7, kWater = 8;
// A COLORREF holds blue in its high byte, so 0xFF0000 is pure blue and 0x0000FF is red.
constexpr COLORREF kProfileBlue = 0xFF0000;

// SendMessage returns only after the handler has run, so a caller can check the result on its next
// line.
void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
CPropertySheet* Sheet(CWnd* d) { return static_cast<CPropertySheet*>(d); }
CWnd* DataPage(CWnd* d) { return Sheet(d)->GetPage(0); }
CWnd* OptionsPage(CWnd* d)
{
  // The page is made active before it is handed out, because a property page's window and controls
  // are created when it is first shown.
  Sheet(d)->SetActivePage(1);
  return Sheet(d)->GetPage(1);
}
// Chooses the Data page's variable (the used columns start at column A).
void ChooseVariable(CWnd* d, int column)
{
  CWnd* page = DataPage(d);
  static_cast<CComboBox*>(page->GetDlgItem(100))->SetCurSel(column);
  // SetCurSel sends no notification of its own, so without this message the sheet would not learn
  // of the new choice.
  Command(page, 100, CBN_SELCHANGE);
}

class LineGraphSheetTest : public lxtest::ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallLinkServices();
    InstallWorksheetValueSources();
    RegisterLineGraphMap();
    InstallMapSheets();
    SetPrepareLayerHook(PrepareLayerForThematicMap);
    layer = doc->GetActiveLayer();
    // The import runs without dialogs, from its option string. The flag goes back to 0 afterwards
    // because the sheet takes fixed settings instead of the remembered ones while it is set.
    g_nonInteractive = 1;
    ASSERT_EQ(Import(lxtest::OneFile(lxtest::Sample("us_states.bna")), "PrimaryIDField=2"), 1);
    g_nonInteractive = 0;
    char path[256];
    std::snprintf(path, sizeof path, "%s/loxmere/maps/tests/chart_states.csv", LX_SOURCE_DIR);
    ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
    ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
    layer->m_nDataColumns = 1;
    layer->m_dataColumns[0] = kForest;
    // Taken once, so that all pictures of a test share one frame and scale and can be compared
    // pixel by pixel.
    extent = layer->GetExtent();
  }
  void TearDown() override
  {
    // Queued actions capture locals of the test by reference. One left over would run in a later
    // test's dialog, after those locals are gone.
    AfxClearModalActions();
    SetLineGraphMapSheet(nullptr);
    SetPrepareLayerHook(nullptr);
    SetLayerValueSourceFactory(nullptr);
    // Needed here as well as in SetUp: a failed assertion leaves a function at once and can skip
    // the line that resets the flag.
    g_nonInteractive = 0;
    ImportFixture::TearDown();
  }
  int Height() const
  {
    // Keeps the extent's proportions at 800 pixels wide: an extent of 4000 by 3000 units gives 600
    // rows.
    return static_cast<int>(std::lround(800.0 * (extent.bottom - extent.top) / (extent.right - extent.left)));
  }
  std::vector<COLORREF> Picture(CPlotDoc& d) { return lxtest::ExtentPicture(&d, extent, 800, Height()); }
  // Inches that give n pixels in the pictures.
  double InchesFor(double pixels) const
  {
    // Pixels per logical unit. With an extent 8000 units wide this is 0.1, so 24 pixels are 240
    // units, which g_logPerInch then turns into inches.
    const double perUnit = 800.0 / (extent.right - extent.left);
    return pixels / perUnit / g_logPerInch;
  }
  static int Count(const std::vector<COLORREF>& p, COLORREF c)
  {
    int n = 0;
    for (COLORREF x : p)
      n += x == c;
    return n;
  }
  // Types the mark's size on the options page: w x h pixels, base 2.
  void TypeSizes(CWnd* d, double w, double h)
  {
    CWnd* page = OptionsPage(d);
    // Four decimals keep the typed text within 0.00005 inch of the wanted size, well inside the
    // tolerance of the record checks.
    page->SetDlgItemText(111, lxwin::CrtFormat("%.4f", InchesFor(w)).c_str());
    page->SetDlgItemText(114, lxwin::CrtFormat("%.4f", InchesFor(h)).c_str());
    page->SetDlgItemText(110, lxwin::CrtFormat("%.4f", InchesFor(2)).c_str());
  }
  PlotLayer* layer = nullptr;
  RECT extent{};
};

TEST_F(LineGraphSheetTest, OkMakesTheMapOfTheChosenVariableAsOneStep)
{
  const std::vector<COLORREF> base = Picture(*doc);
  // the profile's fill as remembered from an earlier map: blue
  FILLBUNDLE blue;
  // Set before the sheet opens, since a new map takes its profile fill from the remembered
  // settings.
  InitFillBundle(&blue, kProfileBlue, 0xFFFFFF, 2, -2, 1.0, 2);
  SetDefSetFill(DS_lgProfFill, &blue);
  bool okEnabled = false;
  // The action only waits here; it runs once CreateOrEditMapLayer opens the sheet, so the locals
  // it captures must outlive that call.
  AfxQueueModalAction([&](CWnd* d) {
    // Read before anything is chosen, to show that OK is usable as soon as the sheet opens.
    okEnabled = d->GetDlgItem(IDOK)->IsWindowEnabled();
    ChooseVariable(d, kWater);
    TypeSizes(d, 24, 16);
    Command(d, IDOK, BN_CLICKED);
  });
  const int before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_LINEGRAPH, false, ""));
  EXPECT_TRUE(okEnabled);
  ASSERT_EQ(layer->GetMapType(), MAP_LINEGRAPH);
  auto* rec = dynamic_cast<LineGraphMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->variable.column, kWater);
  EXPECT_EQ(layer->m_dataColumns[0], kWater);
  // The record holds thousandths of an inch while the box takes inches: 0.24 typed is stored as
  // 240. The tolerance of 1 covers the rounding.
  EXPECT_NEAR(rec->width, InchesFor(24) * 1000, 1.0);
  EXPECT_NEAR(rec->graphHeight, InchesFor(16) * 1000, 1.0);
  EXPECT_GE(rec->numColumns, 2);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
  // Every state with data has a profile: blue the base picture does not have.
  const std::vector<COLORREF> shot = Picture(*doc);
  EXPECT_EQ(Count(base, kProfileBlue), 0);
  // The bound is on the total, 490 pixels, or ten on average for 49 profiles.
  EXPECT_GT(Count(shot, kProfileBlue), 49 * 10);
  // Saved and reopened: no dialog, no step, the same picture.
  const std::string path = (dir / "line.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  // LX_KEEP_ROAD_MAPS names a folder that keeps the saved map, to be opened
  // in the program.
  if (const char* keep = std::getenv("LX_KEEP_ROAD_MAPS"))
    std::filesystem::copy_file(path, std::string(keep) + "/line.vkm", std::filesystem::copy_options::overwrite_existing);
  bool dialogOpened = false;
  // A trap: a dialog opened while loading would set the flag and be closed, so the test fails
  // instead of waiting for input.
  AfxQueueModalAction([&](CWnd* d) {
    dialogOpened = true;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  CPlotDoc reopened;
  {
    // The reopened document is current only inside this block. The later undo names no document
    // and has to act on the first one.
    CurrentDocScope scope(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
    EXPECT_EQ(reopened.m_nUndoCount, 0);
  }
  EXPECT_FALSE(dialogOpened);
  // The trap was not used up, so it is removed before another dialog can take it.
  AfxClearModalActions();
  auto* loaded = dynamic_cast<LineGraphMapData*>(reopened.GetActiveLayer()->GetMapTypeData());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->variable.column, kWater);
  EXPECT_EQ(loaded->width, rec->width);
  EXPECT_EQ(loaded->graphHeight, rec->graphHeight);
  EXPECT_EQ(loaded->breakValue, rec->breakValue);
  EXPECT_TRUE(Picture(reopened) == shot);
  // Undo gives the base map back.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_TRUE(Picture(*doc) == base);
}

TEST_F(LineGraphSheetTest, CancelLeavesNoStepAndTwoAppliesGiveTwo)
{
  AfxQueueModalAction([&](CWnd* d) {
    ChooseVariable(d, kWater);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  int before = doc->m_nUndoCount;
  // The call returns true after a cancel too, so the map type and the undo count have to show that
  // nothing was made.
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_LINEGRAPH, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(doc->m_nUndoCount, before);

  AfxQueueModalAction([&](CWnd* d) {
    TypeSizes(d, 24, 16);
    // 12321 is ID_APPLY_NOW, the property sheet's standard Apply button. This first Apply still
    // has the kForest column; the second one follows the change to kWater.
    Command(d, 12321, BN_CLICKED);
    ChooseVariable(d, kWater);
    Command(d, 12321, BN_CLICKED);
    // Cancel closes the sheet but takes back neither applied step.
    Command(d, IDCANCEL, BN_CLICKED);
  });
  before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_LINEGRAPH, false, ""));
  EXPECT_EQ(doc->m_nUndoCount, before + 2);
  auto* rec = dynamic_cast<LineGraphMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->variable.column, kWater);
  ASSERT_TRUE(UndoLastTransaction());
  // Fetched again because undo may replace the layer's record, leaving the earlier pointer stale.
  // Only the second Apply is undone, so the column is kForest again.
  rec = dynamic_cast<LineGraphMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->variable.column, kForest);
}

TEST_F(LineGraphSheetTest, ANewMapBreaksAtTheMeanAndReopensWithTheLayersRecord)
{
  CLineGraphMapSheet sheet(layer);
  ASSERT_TRUE(sheet.InitFromLayer(true));
  const DataStatistics& s = sheet.Statistics();
  ASSERT_GT(s.count, 0);
  const double whole = std::trunc(s.mean);
  // The mean is cut to a whole number only if that number and the next both lie strictly inside
  // the data's range. With 2 to 60 and a mean of 31.7 the break is 31; with 0.1 to 0.9 and a mean
  // of 0.5 it stays 0.5.
  const double expected = (whole > s.min && whole + 1 < s.max) ? whole : s.mean;
  EXPECT_EQ(sheet.Edit()->breakValue, expected);
  EXPECT_TRUE(sheet.NewMap());
  EXPECT_EQ(sheet.Edit()->variable.column, kForest);
  EXPECT_EQ(sheet.Edit()->numColumns, 0);

  ASSERT_TRUE(sheet.Apply());
  // The layer now has a line graph record, so a second sheet edits that one instead of starting a
  // new map.
  CLineGraphMapSheet again(layer);
  ASSERT_TRUE(again.InitFromLayer(true));
  EXPECT_FALSE(again.NewMap());
  // The edit copy arrives without the ordered values the layer's record has.
  EXPECT_EQ(again.Edit()->numColumns, 0);
  EXPECT_EQ(again.Edit()->breakValue, expected);
}

TEST_F(LineGraphSheetTest, NonInteractiveRunsTakeTheFactoryLook)
{
  // Both remembered values differ from the fixed ones, 500 and no flags, so a mix-up of the two
  // sources would show.
  SetDefSetInt(DS_lgWidth, 900);
  SetDefSetInt(DS_lgFlagsBaseline, 1);
  g_nonInteractive = 1;
  CLineGraphMapSheet factory(layer);
  ASSERT_TRUE(factory.InitFromLayer(true));
  EXPECT_EQ(factory.Edit()->width, 500);
  EXPECT_EQ(factory.Edit()->graphHeight, 500);
  EXPECT_EQ(factory.Edit()->baseHeight, 10);
  EXPECT_EQ(factory.Edit()->flags, 0);
  EXPECT_EQ(factory.Edit()->fill.fgColor, 0x0000FFu);
  EXPECT_EQ(factory.Edit()->fill.pattern, -7);
  EXPECT_EQ(factory.Edit()->profileFill.fgColor, 0xFF0000u);
  EXPECT_EQ(factory.Edit()->breakLine.color, 0x00FF00u);
  g_nonInteractive = 0;
  // The first sheet was never applied, so the layer still has no line graph and this sheet also
  // starts a new map, now from the remembered settings.
  CLineGraphMapSheet remembered(layer);
  ASSERT_TRUE(remembered.InitFromLayer(true));
  EXPECT_EQ(remembered.Edit()->width, 900);
  EXPECT_TRUE(remembered.Edit()->flags & LG_BASELINE);
}

TEST_F(LineGraphSheetTest, ABadBreakValueKeepsTheSheetOpen)
{
  bool stayed = false;
  AfxQueueModalAction([&](CWnd* d) {
    CWnd* page = OptionsPage(d);
    page->CheckDlgButton(134, 1);
    // CheckDlgButton changes the box without a click message, so the click is sent by hand for the
    // page to react.
    Command(page, 134, BN_CLICKED);
    page->SetDlgItemText(137, "many");
    Command(d, IDOK, BN_CLICKED);
    // Checked between OK and Cancel: a refused OK leaves the window alive and visible. The Cancel
    // after it is needed to end the modal sheet.
    stayed = d->GetSafeHwnd() && d->IsWindowVisible();
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_LINEGRAPH, false, ""));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(doc->m_nUndoCount, before);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().text, "Invalid numeric value");
}

TEST_F(LineGraphSheetTest, ANewMapOfATextColumnTakesTheFirstNumericOne)
{
  layer->m_dataColumns[0] = 1;  // the state names
  CLineGraphMapSheet sheet(layer);
  ASSERT_TRUE(sheet.InitFromLayer(true));
  EXPECT_NE(sheet.Edit()->variable.column, 1);
  // A count above zero shows that the column taken instead really holds numbers.
  EXPECT_GT(sheet.Statistics().count, 0);
}

}  // namespace
