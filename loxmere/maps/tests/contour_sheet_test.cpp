// The "Contour Map" sheet driven off screen through the contour command's
// road on a layer of valued squares: OK grids, traces and installs the map
// as one undo step; the gridding page refuses a minimum-curvature grid under
// 4 nodes and opens the method's options; the options page keeps the
// bounding box and the limit to areas apart; levels wholly outside the grid
// keep the sheet open and the previous map.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "core/Globals.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/ContourLevelDlgs.h"
#include "maps/ContourMap.h"
#include "maps/ContourMapSheet.h"
#include "shell/DefaultSettings.h"
#include "maps/GridDriver.h"
#include "maps/GridMethodDlgs.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/chart_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/GridMapRecords.h"
#include "testsupport/TempDir.h"
#include "testmain/TestInput.h"
#include "win/messages.h"

namespace {

using charttest::Command;

// The number of the layer's one data column. SetUp puts it in m_dataColumns[0] and uses it again
// in the keys of cells, so both have to name the same column for a square's value to be found.
constexpr int kValueColumn = 2;

// Each test plays the user. It queues a lambda with AfxQueueModalAction and then makes the call
// that opens the dialog; the lambda receives the dialog's window, works its controls and has to
// end it with OK or Cancel. An inner dialog gets its own lambda, queued just before the command
// that opens it. What a lambda sees goes into captured locals, checked after the call returns.
class ContourSheetTest : public lxtest::DocFixture {
 protected:
  // Builds the document, settings and hooks a contour map needs. A failed ASSERT here ends SetUp
  // at once; gtest then skips the test body but still runs TearDown, which therefore has to cope
  // with a scope that was never made.
  void SetUp() override
  {
    // The base fixture comes first because the steps below use its dir and doc.
    DocFixture::SetUp();
    // Every test starts from the shipped settings (the sheets remember
    // choices in them).
    std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", dir / "map.set");
    ASSERT_TRUE(LoadSettingsFile((dir / "map.set").c_str()));
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    // The scope is given the address of cells, which is still empty here; the loop below fills the
    // same map, so the values become visible to the gridding without another call.
    scope = std::make_unique<charttest::CellsScope>(&cells);
    SetLayerColumnsHook(charttest::SheetColumns);
    RegisterContourMap();
    g_nonInteractive = 0;
    layer = doc->GetActiveLayer();
    layer->m_nDataColumns = 1;
    layer->m_dataColumns[0] = kValueColumn;
    // A 5 x 5 lattice of squares 20 000 apart; a peak of 100 in the middle.
    for (int i = -2; i <= 2; ++i)
      for (int j = -2; j <= 2; ++j) {
        // The square starts 2000 left of and below its lattice point and is 4000 wide, so it is
        // centred on the point. For i = -2 its left edge is -40000 - 2000 = -42000, the grid's
        // minimum X that the first test expects.
        DL_Area* a = lxtest::AddFilledSquare(layer, i * 20000 - 2000, j * 20000 - 2000, 4000, RGB(128, 128, 128));
        // The value falls by 5 for each unit of i * i + j * j: 100 in the middle, 95 beside it and
        // 100 - 5 * 8 = 60 at the corners. Tests that choose their own levels rely on this range
        // of 60 to 100.
        cells[{a, kValueColumn}] = 100 - 5.0 * (i * i + j * j);
      }
  }
  // Takes down what SetUp installed, in the opposite order, before the base fixture lets go of the
  // document.
  void TearDown() override
  {
    // An action that no dialog has used would otherwise be waiting for the first dialog of the
    // next test.
    AfxClearModalActions();
    SetLayerColumnsHook(nullptr);
    scope.reset();
    DocFixture::TearDown();
  }
  // The cast is unchecked. It holds for the window handed to an action queued for
  // CreateOrEditMapLayer, but not for the option and file dialogs opened from the sheet, whose
  // windows are of other classes.
  static CContourMapSheet* Sheet(CWnd* d) { return static_cast<CContourMapSheet*>(d); }
  // Selects the gridding method on the sheet's gridding page.
  static void ChooseMethod(CWnd* d, int method)
  {
    CGridPage& page = Sheet(d)->GetGridPage();
    // The method constant serves directly as the index in the list, so the order of the combo
    // box's entries has to follow the GRID_METHOD values.
    static_cast<CComboBox*>(page.GetDlgItem(2147))->SetCurSel(method);
    // Selecting by code sends no notification in the Windows controls, so the change is announced
    // by hand; without it the page would go on working with the method it had before.
    Command(&page, 2147, CBN_SELCHANGE);
  }

  // Declared before scope, which points at it: members are destroyed in reverse order, so the
  // scope is gone before the map it refers to.
  charttest::Cells cells;
  std::unique_ptr<charttest::CellsScope> scope;
  PlotLayer* layer = nullptr;
};

TEST_F(ContourSheetTest, OkGridsTracesAndInstallsTheMapAsOneStep)
{
  // Starts at -1, which is no method, so the check below also fails when the queued lambda never
  // runs.
  int shownMethod = -1;
  bool limitedByDefault = false;
  // The whole visit to the sheet happens inside the CreateOrEditMapLayer call further down.
  // Assertions that should end the test stay outside the lambda, since an ASSERT in it would
  // return from the lambda alone.
  AfxQueueModalAction([&](CWnd* d) {
    shownMethod = static_cast<CComboBox*>(Sheet(d)->GetGridPage().GetDlgItem(2147))->GetCurSel();
    ChooseMethod(d, GRID_METHOD_INVERSE_DISTANCE);
    // Limited to areas (the default) the lines would lie under the squares.
    CContourOptionsPage& options = Sheet(d)->GetOptionsPage();
    // The page is activated before its controls are read: in MFC a property page's window is
    // created when the page is first shown.
    Sheet(d)->SetActivePage(&options);
    // Read before the next line clears the box, so it records the state the shipped settings gave
    // it.
    limitedByDefault = options.IsDlgButtonChecked(1106) != 0;
    options.CheckDlgButton(1106, 0);
    // CheckDlgButton alters the mark but sends no click. This command is what makes the page carry
    // the new state over into the sheet's record.
    Command(&options, 1106, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  // Taken after SetUp has added its squares, so the difference of 1 expected below is due to the
  // map alone.
  const int before = doc->m_nUndoCount;
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_EQ(shownMethod, GRID_METHOD_KRIGING);  // the default method
  EXPECT_TRUE(limitedByDefault);
  EXPECT_EQ(layer->GetMapType(), MAP_CONTOUR);
  // dynamic_cast yields null when the layer holds data of another map type; the ASSERT then stops
  // the test before the record is used.
  auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->source.method, GRID_METHOD_INVERSE_DISTANCE);
  EXPECT_EQ(rec->levels.GetCount(), 10);
  ASSERT_TRUE(rec->contents);
  ASSERT_TRUE(rec->contents->lines);
  EXPECT_FALSE(rec->contents->lines->empty());
  // The grid spans the squares and the levels its Z range.
  EXPECT_EQ(rec->source.grid.GetXMin(), -42000);
  // Ten levels are expected, so indexes 0 and 9 are the lowest and the highest. With both ends
  // inside the grid's Z range, each level between them in ascending order lies inside it too.
  EXPECT_GE(rec->levels[0].value, rec->source.grid.GetZMin());
  EXPECT_LE(rec->levels[9].value, rec->source.grid.GetZMax());
  EXPECT_EQ(layer->m_dataColumns[0], kValueColumn);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
  // The picture shows the traced lines between the squares: pixels that
  // are neither the white page nor the grey squares.
  lxtest::DrawPicture picture;
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  ASSERT_TRUE(doc->Draw(&picture.dc, &all, false));
  int drawn = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const COLORREF c = picture.At(x, y);
      // The bool adds 0 or 1, so drawn counts the pixels that belong neither to the page nor to a
      // square.
      drawn += c != RGB(255, 255, 255) && c != RGB(128, 128, 128);
    }
  // A loose floor out of 10 000 pixels: it proves that lines were drawn without tying the test to
  // their exact course.
  EXPECT_GT(drawn, 50);
}

TEST_F(ContourSheetTest, MinimumCurvatureUnderFourNodesIsRefusedOnThePage)
{
  bool stayed = false;
  AfxQueueModalAction([&](CWnd* d) {
    ChooseMethod(d, GRID_METHOD_MINIMUM_CURVATURE);
    CGridPage& page = Sheet(d)->GetGridPage();
    // 3 is the largest whole number below the limit of 4, so the refusal is tested right at its
    // edge.
    page.SetDlgItemText(2139, "3");
    Command(d, IDOK, BN_CLICKED);
    // A refused OK must leave two traces: the sheet's window still exists, and the page with the
    // offending field is the one shown.
    stayed = d->GetSafeHwnd() != nullptr && Sheet(d)->GetActivePage() == &page;
    // The refused OK has left the sheet open, so the action has to close it itself for the modal
    // call to return.
    Command(d, IDCANCEL, BN_CLICKED);
  });
  // The call returns true although the sheet was cancelled. Its result does not tell OK from
  // Cancel; the layer's map type, checked below, does.
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("Grid size must be at least 4"), std::string::npos);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
}

TEST_F(ContourSheetTest, AdvancedOptionsEditTheMinimumCurvatureBlock)
{
  double relaxation = 0;
  BYTE regrid = 0;
  // Starts at true, the value the test does not want, so that the check below passes only if the
  // button's state was really read.
  bool advancedWithFewData = true;
  AfxQueueModalAction([&](CWnd* d) {
    ChooseMethod(d, GRID_METHOD_MINIMUM_CURVATURE);
    CGridPage& page = Sheet(d)->GetGridPage();
    // Queued before the command on 2148, because that command runs the options dialog to its end
    // before it returns.
    AfxQueueModalAction([](CWnd* dlg) {
      dlg->SetDlgItemText(2198, "1.6");
      dlg->SetDlgItemText(2196, "0.25");
      Command(dlg, IDOK, BN_CLICKED);
    });
    // Cleared first so that the 1 expected afterwards can only come from accepting the options
    // dialog. The flag is how a change of options asks for the grid to be computed again.
    Sheet(d)->GetEditCopy()->source.flag5 = 0;
    Command(&page, 2148, BN_CLICKED);
    // Read from the sheet's edit copy while the sheet is open; the Cancel at the end discards that
    // copy without installing it.
    relaxation = Sheet(d)->GetEditCopy()->source.options.relaxation;
    regrid = Sheet(d)->GetEditCopy()->source.flag5;
    // A relaxation factor of 2 is refused on its control and changes nothing.
    AfxQueueModalAction([](CWnd* dlg) {
      dlg->SetDlgItemText(2198, "2");
      // 2 is the open upper end of the range, above 0 and below 2, so this OK is refused and the
      // dialog needs the Cancel that follows to close.
      Command(dlg, IDOK, BN_CLICKED);
      Command(dlg, IDCANCEL, BN_CLICKED);
    });
    Command(&page, 2148, BN_CLICKED);
    // With fewer than 3 data the button is disabled.
    grd::CData few;
    // Two data, one short of the three the button needs.
    few.AddDatum(0, 0, 1, 1);
    few.AddDatum(1, 0, 2, 2);
    // Hands the page the same block with the short data set in place of the sheet's own data.
    page.SetBlock(&Sheet(d)->GetEditCopy()->source, &few);
    // The method stays as it was; the notification is sent again only to make the page decide anew
    // whether the button is enabled.
    Command(&page, 2147, CBN_SELCHANGE);
    advancedWithFewData = page.GetDlgItem(2148)->IsWindowEnabled();
    // The sheet's own data go back in before it closes, since few is a local that ends with this
    // lambda.
    page.SetBlock(&Sheet(d)->GetEditCopy()->source, &Sheet(d)->GetData());
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_DOUBLE_EQ(relaxation, 1.6);
  EXPECT_EQ(regrid, 1);
  EXPECT_FALSE(advancedWithFewData);
  bool refused = false;
  // The refused value need not have produced the last message, so the whole list is searched.
  for (const auto& m : ui.dialogs) refused = refused || m.text.find("Value must be > 0 and < 2") != std::string::npos;
  EXPECT_TRUE(refused);
}

// Both flags live in the record's flags word. The test goes limit on, box on, limit on again and
// reads the word after the second and the third click: each click has to set its own bit and clear
// the other's.
TEST_F(ContourSheetTest, BoundingBoxAndLimitToAreasExcludeEachOther)
{
  WORD afterBox = 0, afterLimit = 0;
  bool limitEnabled = false;
  AfxQueueModalAction([&](CWnd* d) {
    CContourOptionsPage& page = Sheet(d)->GetOptionsPage();
    Sheet(d)->SetActivePage(&page);
    limitEnabled = page.GetDlgItem(1106)->IsWindowEnabled();
    // Sets the limit explicitly rather than relying on the settings, so that the click on the box
    // that follows has a bit to clear.
    page.CheckDlgButton(1106, 1);
    Command(&page, 1106, BN_CLICKED);
    page.CheckDlgButton(1105, 1);
    Command(&page, 1105, BN_CLICKED);
    afterBox = Sheet(d)->GetEditCopy()->flags;
    page.CheckDlgButton(1106, 1);
    Command(&page, 1106, BN_CLICKED);
    afterLimit = Sheet(d)->GetEditCopy()->flags;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_TRUE(limitEnabled);  // the layer has areas
  EXPECT_TRUE(afterBox & CONTOUR_BOX);
  EXPECT_FALSE(afterBox & CONTOUR_LIMIT_TO_AREA);
  EXPECT_TRUE(afterLimit & CONTOUR_LIMIT_TO_AREA);
  EXPECT_FALSE(afterLimit & CONTOUR_BOX);
}

// "Include all layers" tells the sheet that the data changed only when
// another layer holds objects to grid: alone on its document the layer's
// data stay as they are and only the regridding is asked for.
TEST_F(ContourSheetTest, IncludingAllLayersRereadsTheDataOnlyWhenAnotherLayerHoldsObjects)
{
  // Summed over all three runs of the lambda below: it has to be 0, still 0, and then 1.
  int told = 0;
  BYTE regrid = 0;
  // One visit to the sheet: flip the box for all layers once and cancel. It is queued three times,
  // and between the runs only the document's layers change.
  auto clickAllLayers = [&](CWnd* d) {
    CGridPage& page = Sheet(d)->GetGridPage();
    Sheet(d)->SetActivePage(&page);
    // The sheet's own handler is kept and called from the wrapper, so counting the notifications
    // does not stop the sheet from reacting to them. The wrapper holds it by value because it
    // stays on the page after this local has gone.
    auto owner = page.m_onOptionsChanged;
    page.m_onOptionsChanged = [&, owner](bool dataChanged, bool refilter) {
      // Counts only the notifications that report changed data without asking for the filter to be
      // applied again.
      told += dataChanged && !refilter;
      if (owner) owner(dataChanged, refilter);
    };
    Sheet(d)->GetEditCopy()->source.flag5 = 0;
    // Flips whatever state the box is in, so the click is a real change whether it opens checked
    // or not.
    page.CheckDlgButton(116, page.IsDlgButtonChecked(116) ? 0 : 1);
    Command(&page, 116, BN_CLICKED);
    regrid = Sheet(d)->GetEditCopy()->source.flag5;
    Command(d, IDCANCEL, BN_CLICKED);
  };
  AfxQueueModalAction(clickAllLayers);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_EQ(told, 0);
  // The grid is still to be computed again, although nothing told the sheet to read the data.
  EXPECT_EQ(regrid, 1);
  // a second layer, empty: still nothing to read
  PlotLayer* other = doc->GetLayerList().AddLayer(nullptr, false);
  ASSERT_NE(other, nullptr);
  // The sheet works on the active layer, so adding a layer must not have moved that role to the
  // new one.
  ASSERT_EQ(doc->GetActiveLayer(), layer);
  AfxQueueModalAction(clickAllLayers);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_EQ(told, 0);
  // an area on it: the data are read again
  lxtest::AddFilledSquare(other, 60000, 60000, 4000, RGB(128, 128, 128));
  AfxQueueModalAction(clickAllLayers);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  // The new square has no entry in cells: an object on the other layer is enough to have the data
  // read again, with or without a value. Exactly 1 also shows that a single click reports the
  // change once.
  EXPECT_EQ(told, 1);
  EXPECT_EQ(regrid, 1);
}

// Works in two visits. The first installs a valid map and keeps hold of its record and contents;
// the second asks for impossible levels, is refused and is cancelled. Both must then be the very
// same objects, not equal copies.
TEST_F(ContourSheetTest, LevelsOutsideTheGridKeepTheSheetOpenAndThePreviousMap)
{
  AfxQueueModalAction([&](CWnd* d) {
    ChooseMethod(d, GRID_METHOD_INVERSE_DISTANCE);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  auto* first = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
  ASSERT_NE(first, nullptr);
  // Kept for a comparison of identity at the end: tracing the map anew would give the record other
  // contents.
  const auto contents = first->contents;
  bool stayed = false;
  AfxQueueModalAction([&](CWnd* d) {
    // The levels are put straight into the sheet's edit copy instead of through the levels page;
    // OK works from this record.
    ContourMapData& r = *Sheet(d)->GetEditCopy();
    r.classMethod = 2;  // "User Defined"
    r.levels.SetLevelCount(2);
    // Inverse distance averages the data, so the grid stays between 60 and 100 and both levels,
    // 1000 and 2000, lie above all of it.
    r.levels[0].value = 1000;
    r.levels[1].value = 2000;
    // Emptied so that the first message found afterwards comes from this OK.
    ui.dialogs.clear();
    Command(d, IDOK, BN_CLICKED);
    stayed = d->GetSafeHwnd() != nullptr;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs[0].text.find("completely"), std::string::npos);
  EXPECT_EQ(layer->GetMapTypeData(), first);
  EXPECT_EQ(first->contents, contents);
}

// Three dialogs are nested here: the sheet opens the output dialog, which opens the file dialog.
// Each action is queued inside the one before it, just ahead of the command that needs it.
TEST_F(ContourSheetTest, OutputToFileWritesTheGridInTheFormatChosen)
{
  // This local hides the fixture's dir for the rest of the test.
  lxtest::TempDir dir("lx_grid_output");
  const std::string path = dir.File("surface.grd");
  int shownFilter = 0, format = 0;
  AfxQueueModalAction([&](CWnd* d) {
    ChooseMethod(d, GRID_METHOD_INVERSE_DISTANCE);
    CGridPage& page = Sheet(d)->GetGridPage();
    AfxQueueModalAction([&](CWnd* out) {
      // The name is emptied so that the file's name can only come from the file dialog.
      out->SetDlgItemText(2339, "");
      // "Save Grid As" opens on the block's format (the shipped settings'
      // choice 2, "x": ASCII XYZ, the third type) and offers the tagged
      // binary grid (format 6) as the fourth.
      AfxQueueModalAction([&](CWnd* w) {
        auto* f = static_cast<CFileDialog*>(w);
        // nFilterIndex counts from 1, so the third type reads 3.
        shownFilter = static_cast<int>(f->m_ofn.nFilterIndex);
        f->SetFileNameText(path.c_str());
        f->SelectFilter(4);
        f->Accept();
      });
      // Runs the file dialog to its end, so the chosen name and type are back in the output dialog
      // before its OK on the next line.
      Command(out, 2342, BN_CLICKED);
      Command(out, IDOK, BN_CLICKED);
    });
    Command(&page, 2337, BN_CLICKED);
    format = Sheet(d)->GetEditCopy()->source.fileFormat;
    // The sheet is cancelled and yet the file is expected to exist: the grid is written by the
    // output step, not by the sheet's OK.
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_EQ(shownFilter, 3);
  EXPECT_EQ(format, 6);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_GT(std::filesystem::file_size(path), 0u);
}

// "Export Triangles" is the image library's export-file dialog: its vector
// formats, the name's own format first; the triangles are written in the
// format chosen when the data are gridded.
TEST_F(ContourSheetTest, ExportTrianglesChoosesAVectorFormatAndTheTrianglesAreWritten)
{
  lxtest::TempDir dir("lx_triangles_output");
  const std::string path = dir.File("mesh.mif");
  std::vector<std::string> types;
  std::string title, shownName;
  int shownFilter = 0;
  AfxQueueModalAction([&](CWnd* d) {
    ChooseMethod(d, GRID_METHOD_TRIANGULATION);
    CGridPage& page = Sheet(d)->GetGridPage();
    AfxQueueModalAction([&](CWnd* out) {
      // The name already in the field decides which type the file dialog opens on: a .bna name has
      // to bring up the BNA type.
      out->SetDlgItemText(2341, dir.File("start.bna").c_str());
      AfxQueueModalAction([&](CWnd* w) {
        auto* f = static_cast<CFileDialog*>(w);
        // The title pointer may be null, and a std::string must not be built from null.
        title = f->m_ofn.lpstrTitle ? f->m_ofn.lpstrTitle : "";
        for (const CString& t : f->GetNameFilters()) types.push_back(t.GetString());
        shownFilter = static_cast<int>(f->m_ofn.nFilterIndex);
        f->SetFileNameText(path.c_str());
        f->Accept();
      });
      Command(out, 2343, BN_CLICKED);
      char text[512];
      // Read back after the file dialog has closed, to show that the field took the chosen path in
      // place of start.bna.
      out->GetDlgItemText(2341, text, sizeof text);
      shownName = text;
      out->CheckDlgButton(2338, 0);  // no grid file
      Command(out, IDOK, BN_CLICKED);
    });
    Command(&page, 2337, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_EQ(title, "Export Triangles");
  ASSERT_EQ(types.size(), 5u);  // shapefile, MIF/MID, interchange, BNA, DXF
  ASSERT_GE(shownFilter, 1);
  // The filter index counts from 1 and the vector from 0, hence the subtraction; the ASSERT above
  // keeps an index of 0 from wrapping round to a huge number.
  EXPECT_NE(types[static_cast<size_t>(shownFilter - 1)].find("bna"), std::string::npos);
  // The dialog belongs to an image library, so a raster type turning up in the list would mean
  // that the limit to vector formats was lost.
  for (const std::string& t : types) EXPECT_EQ(t.find("png"), std::string::npos) << t;
  EXPECT_EQ(shownName, path);
  ASSERT_TRUE(std::filesystem::exists(path));
  std::ifstream in(path);
  std::string line;
  int regions = 0;
  while (std::getline(in, line)) regions += line.rfind("Region", 0) == 0;
  // Each triangle is one region. A 5 x 5 lattice has 4 * 4 cells of two triangles each, 32 in all,
  // so more than 10 leaves ample room.
  EXPECT_GT(regions, 10);  // the 25 squares' centres, triangulated
}

// The methods' dialogs of numbers: a value typed goes into its field on OK;
// a value out of range is refused on its control and OK changes nothing.
TEST_F(ContourSheetTest, MethodDialogsOfNumbersEditTheirFields)
{
  // Ten data, a number that matters below: the moving average's minimum of 11 is refused because
  // it exceeds them.
  grd::CData data;
  for (int i = 0; i < 10; ++i) data.AddDatum(i, i * i % 7, i, i + 1);
  // One row for each method's dialog: the edit field, a valid text, the option it ends up in and a
  // text to be refused. Exactly one of the two member pointers is set, real for a double and whole
  // for an int; the loop picks the one that is not null.
  const struct {
    int method, id;
    const char* text;
    double GriddingOptions::*real;
    int GriddingOptions::*whole;
    double expected;
    const char* refused;
  } cases[] = {
      {GRID_METHOD_MODIFIED_SHEPARD, 2163, "20", nullptr, &GriddingOptions::quadraticNeighbours, 20, "2"},
      {GRID_METHOD_MOVING_AVERAGE, 2060, "4", nullptr, &GriddingOptions::minData, 4, "11"},
      {GRID_METHOD_NATURAL_NEIGHBOR, 2157, "2.5", &GriddingOptions::anisotropyRatio, nullptr, 2.5, "0"},
      {GRID_METHOD_NEAREST_NEIGHBOR, 2114, "-45", &GriddingOptions::anisotropyAngle, nullptr, -45, "400"},
      {GRID_METHOD_TRIANGULATION, 2104, "30", &GriddingOptions::anisotropyAngle, nullptr, 30, "-361"},
  };
  for (const auto& c : cases) {
    GridSource block;
    block.method = c.method;
    // Cleared so that the 1 checked after OK is known to come from the dialog.
    block.flag5 = 0;
    AfxQueueModalAction([&](CWnd* dlg) {
      dlg->SetDlgItemText(c.id, c.text);
      Command(dlg, IDOK, BN_CLICKED);
    });
    // Opens the method's dialog without the sheet, with no parent window. The result is true after
    // an accepted OK and false after Cancel, which the second half of the loop relies on.
    ASSERT_TRUE(CGridPage::EditMethodOptions(nullptr, &block, data)) << c.method;
    const double got = c.real ? block.options.*c.real : block.options.*c.whole;
    EXPECT_DOUBLE_EQ(got, c.expected) << c.method;
    EXPECT_EQ(block.flag5, 1) << c.method;
    // A copy of the accepted options, against which the field is compared after the refusal.
    const GriddingOptions before = block.options;
    ui.dialogs.clear();
    AfxQueueModalAction([&](CWnd* dlg) {
      dlg->SetDlgItemText(c.id, c.refused);
      Command(dlg, IDOK, BN_CLICKED);
      // Closes the dialog that the refused OK left open. Had OK accepted the value,
      // EditMethodOptions would have returned true and the next check would fail.
      Command(dlg, IDCANCEL, BN_CLICKED);
    });
    EXPECT_FALSE(CGridPage::EditMethodOptions(nullptr, &block, data)) << c.method;
    EXPECT_FALSE(ui.dialogs.empty()) << c.method;
    const double kept = c.real ? block.options.*c.real : block.options.*c.whole;
    EXPECT_DOUBLE_EQ(kept, c.real ? before.*c.real : before.*c.whole) << c.method;
  }
}

// A triangles file the block already asks for: the natural neighbour's and
// the triangulation's OK replaces one that is there only when the user
// agrees, else "Export Triangles" chooses another name, and none chosen
// keeps the dialog open; a file not there is not asked about.
TEST_F(ContourSheetTest, TriangleOptionsAskBeforeTheTrianglesFileAskedForIsReplaced)
{
  grd::CData data;
  for (int i = 0; i < 10; ++i) data.AddDatum(i, i * i % 7, i, i + 1);
  lxtest::TempDir dir("lx_triangles_kept");
  const std::string kept = dir.File("kept.bna"), chosen = dir.File("chosen.bna"), absent = dir.File("new.bna");
  // The file has to exist beforehand, for its presence is what triggers the question.
  lxtest::WriteFile(kept, "keep me\n");
  for (int method : {GRID_METHOD_NATURAL_NEIGHBOR, GRID_METHOD_TRIANGULATION}) {
    SCOPED_TRACE(method);
    GridSource block;
    block.method = method;
    // The flag together with name2 makes up the block's standing request for a triangles file.
    block.flag3 = 1;
    block.name2 = kept.c_str();
    std::vector<std::string> titles;
    bool openWhenNoneChosen = false;
    ui.dialogs.clear();
    // The question about replacing the file is a message box answered from ui.answer, not by a
    // queued action. The actions queued below are therefore left for the file dialogs.
    ui.answer = 2;  // keep the file that is there
    AfxQueueModalAction([&](CWnd* d) {
      // For the first OK: the file is kept, "Export Triangles" opens and is cancelled, so no name
      // has been chosen and the options dialog has to stay.
      AfxQueueModalAction([&](CWnd* w) {
        // dynamic_cast rather than static_cast: should some other dialog turn up, an empty title
        // is recorded and the comparison below fails instead of the test reading a wrong object.
        auto* f = dynamic_cast<CFileDialog*>(w);
        titles.push_back(f && f->m_ofn.lpstrTitle ? f->m_ofn.lpstrTitle : "");
        Command(w, IDCANCEL, BN_CLICKED);
      });
      d->SetDlgItemText(2157, "2");
      Command(d, IDOK, BN_CLICKED);
      openWhenNoneChosen = d->GetSafeHwnd() && d->IsWindowVisible();
      // For the second OK: the old name is still in the block, so the question comes again, and
      // this time a new name is given.
      AfxQueueModalAction([&](CWnd* w) {
        auto* f = dynamic_cast<CFileDialog*>(w);
        titles.push_back(f && f->m_ofn.lpstrTitle ? f->m_ofn.lpstrTitle : "");
        if (f) {
          f->SetFileNameText(chosen.c_str());
          f->Accept();
        } else {
          Command(w, IDCANCEL, BN_CLICKED);
        }
      });
      Command(d, IDOK, BN_CLICKED);
      // A way out in case the second OK was refused: without it the modal call would not return.
      if (d->GetSafeHwnd() && d->IsWindowVisible()) Command(d, IDCANCEL, BN_CLICKED);
    });
    EXPECT_TRUE(CGridPage::EditMethodOptions(nullptr, &block, data));
    ui.answer = 1;
    // Drops the actions that a failed pass left unused, so that they cannot answer the dialogs
    // opened next.
    AfxClearModalActions();
    EXPECT_TRUE(openWhenNoneChosen);
    EXPECT_EQ(titles, (std::vector<std::string>{"Export Triangles", "Export Triangles"}));
    size_t questions = 0;
    for (const auto& m : ui.dialogs) questions += m.text.find(kept) != std::string::npos;
    EXPECT_EQ(questions, 2u);  // asked again after no name was chosen
    EXPECT_EQ(std::string(block.name2.GetString()), chosen);
    // The ratio typed before the first OK has survived the refusal and was stored by the second.
    EXPECT_DOUBLE_EQ(block.options.anisotropyRatio, 2);
    // Cancel leaves the name; a name that is not there is not asked about
    block.name2 = absent.c_str();
    ui.dialogs.clear();
    // The file is not there, so a single OK has to close the dialog; no action is queued for a
    // file dialog.
    AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
    EXPECT_TRUE(CGridPage::EditMethodOptions(nullptr, &block, data));
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(std::string(block.name2.GetString()), absent);
  }
}

// The search methods' sheets: Kriging's general page sets type and drift;
// on the search page 4 sectors of 16 data with 3 empty become 8 of 8 with
// 6; over 750 data "No search" is disabled for kriging.
TEST_F(ContourSheetTest, SearchMethodSheetsEditTheSearchAndTheMethod)
{
  grd::CData data;
  // 800 data in 20 rows of 40, their heights shifted by 0, 0.1 or 0.2 so that the rows are not
  // exactly straight. The count is what matters: it is above the limit of 750.
  for (int i = 0; i < 800; ++i) data.AddDatum(i % 40, i / 40 + (i % 3) * 0.1, i, i + 1);
  GridSource block;
  block.method = GRID_METHOD_KRIGING;
  block.options.noSearch = 1;
  block.options.numSectors = 4;
  // 4 sectors of 16 make 64, the same as maxData below, so the page opens on numbers that agree.
  block.options.dataPerSector = 16;
  block.options.maxEmptySectors = 3;
  block.options.maxData = 64;
  block.options.minData = 8;
  bool noSearchEnabled = true;
  int perSector = 0, empty = 0;
  AfxQueueModalAction([&](CWnd* d) {
    // These methods open a property sheet instead of a plain dialog, so controls are looked up on
    // a page and not on d.
    auto* sheet = static_cast<CPropertySheet*>(d);
    CWnd* general = sheet->GetPage(0);
    static_cast<CComboBox*>(general->GetDlgItem(2227))->SetCurSel(1);
    static_cast<CComboBox*>(general->GetDlgItem(2226))->SetCurSel(2);
    sheet->SetActivePage(1);
    CWnd* search = sheet->GetPage(1);
    noSearchEnabled = search->GetDlgItem(2080)->IsWindowEnabled();
    // No command follows: setting the text alone has to adjust the two dependent fields. The total
    // is kept, 4 * 16 = 8 * 8 = 64, and the empty sectors grow in proportion, 3 of 4 becoming 6 of
    // 8.
    search->SetDlgItemText(2082, "8");
    char text[32];
    search->GetDlgItemText(2091, text, 32);
    perSector = std::atoi(text);
    search->GetDlgItemText(2094, text, 32);
    empty = std::atoi(text);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CGridPage::EditMethodOptions(nullptr, &block, data));
  EXPECT_FALSE(noSearchEnabled);
  EXPECT_EQ(perSector, 8);
  EXPECT_EQ(empty, 6);
  EXPECT_EQ(block.options.krigingType, 1);
  EXPECT_EQ(block.options.drift, 2);
  EXPECT_EQ(block.options.numSectors, 8);
  EXPECT_EQ(block.options.dataPerSector, 8);
  EXPECT_EQ(block.options.maxEmptySectors, 6);
  // A minimum above the maximum is refused and changes nothing.
  ui.dialogs.clear();
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    sheet->SetActivePage(1);
    // 100 is above the maximum of 64 given to the block, so the two fields contradict each other
    // and OK is refused.
    sheet->GetPage(1)->SetDlgItemText(2088, "100");
    Command(d, IDOK, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_FALSE(CGridPage::EditMethodOptions(nullptr, &block, data));
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs[0].text.find("Min total data must be <= Max total data"), std::string::npos);
  EXPECT_EQ(block.options.minData, 8);
}

// "Sa&ve..." writes the levels to a level file and "L&oad..." reads them
// back; after loading the method is "User Defined".
TEST_F(ContourSheetTest, LevelFilesSaveAndLoadTheLevels)
{
  lxtest::TempDir dir("lx_contour_levels");
  const std::string path = dir.File("levels.lvl");
  std::vector<double> saved, loaded;
  int method = -1;
  AfxQueueModalAction([&](CWnd* d) {
    CContourLevelsPage& page = Sheet(d)->GetLevelsPage();
    Sheet(d)->SetActivePage(&page);
    ContourMapData& r = *Sheet(d)->GetEditCopy();
    for (int i = 0; i < r.levels.GetCount(); ++i) {
      // Runs from 61.5 to 61.5 + 4 * 9 = 97.5, values that a classification is unlikely to produce
      // by itself.
      r.levels[i].value = 61.5 + 4 * i;
      saved.push_back(r.levels[i].value);
    }
    // Serves both the save and the load dialog, so the file read is the one just written.
    auto accept = [&](CWnd* w) {
      auto* f = static_cast<CFileDialog*>(w);
      f->SetFileNameText(path.c_str());
      f->Accept();
    };
    AfxQueueModalAction(accept);
    Command(&page, 1015, BN_CLICKED);
    // Overwrites the levels between saving and loading, in number as well as in value; the ten
    // expected below can then only have come from the file.
    r.levels.SetLevelCount(2);
    r.levels[0].value = -1;
    r.levels[1].value = -2;
    AfxQueueModalAction(accept);
    Command(&page, 1014, BN_CLICKED);
    for (int i = 0; i < r.levels.GetCount(); ++i) loaded.push_back(r.levels[i].value);
    method = r.classMethod;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  ASSERT_TRUE(std::filesystem::exists(path));
  ASSERT_EQ(saved.size(), 10u);
  ASSERT_EQ(loaded.size(), saved.size());
  // Allows a relative error of 1e-9, since the values have passed through a file and need not
  // return with every bit; the 1e-12 keeps the tolerance above zero for a level of 0.
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_NEAR(loaded[i], saved[i], 1e-9 * std::fabs(saved[i]) + 1e-12) << i;
  EXPECT_EQ(method, 2);
}

// The level list's columns open the record's level-attribute dialogs; each
// writes its fields back on OK and the levels its pattern picks take them.
namespace {
// Item of a level-list column for level 1.
constexpr int ItemOf(int column) { return LEVEL_COLUMNS + column; }
// Shows the levels page before returning it, so that its list and buttons can be used at once. The
// page belongs to the sheet: the reference is good only while the sheet is open.
CContourLevelsPage& ShowLevels(CWnd* d)
{
  CContourLevelsPage& page = static_cast<CContourMapSheet*>(d)->GetLevelsPage();
  static_cast<CContourMapSheet*>(d)->SetActivePage(&page);
  return page;
}
}  // namespace

TEST_F(ContourSheetTest, LineColumnOpensTheLineDialogAndSetsTheLevelsItPicks)
{
  std::string uniformLabel, gradationalLabel;
  bool spectrumShown = false, colorHidden = false;
  std::vector<int> widths;
  std::vector<int> before;
  AfxQueueModalAction([&](CWnd* d) {
    CContourLevelsPage& page = ShowLevels(d);
    ContourMapData& r = *Sheet(d)->GetEditCopy();
    // The widths before the dialog opens, needed to show that the levels outside the pattern are
    // left as they were.
    for (int i = 0; i < r.levels.GetCount(); ++i) before.push_back(r.levels[i].line.width);
    AfxQueueModalAction([&](CWnd* dlg) {
      char text[64];
      dlg->GetDlgItemText(2316, text, sizeof text);
      uniformLabel = text;
      dlg->CheckDlgButton(2311, 1);
      // The click switches the dialog from uniform to gradational lines. The same control, 2316,
      // is read before and after it, since only its text changes.
      Command(dlg, 2311, BN_CLICKED);
      dlg->GetDlgItemText(2316, text, sizeof text);
      gradationalLabel = text;
      spectrumShown = dlg->GetDlgItem(2315)->IsWindowVisible() != 0;
      colorHidden = dlg->GetDlgItem(2313)->IsWindowVisible() == 0;
      // Widths are typed in units a thousand times the stored ones: 0.01 becomes 10 and 0.1
      // becomes 100.
      dlg->SetDlgItemText(2317, "0.01");
      dlg->SetDlgItemText(2320, "0.1");
      dlg->SetDlgItemText(2301, "2");
      dlg->SetDlgItemText(2303, "1");
      dlg->SetDlgItemText(2305, "1");
      Command(dlg, IDOK, BN_CLICKED);
    });
    // Opens the dialog and returns after its OK, so the widths read next are the new ones.
    page.GetLevelList()->ClickItem(ItemOf(LEVEL_COL_LINE));
    for (int i = 0; i < r.levels.GetCount(); ++i) widths.push_back(r.levels[i].line.width);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_EQ(uniformLabel, "Line &width:");
  EXPECT_EQ(gradationalLabel, "Min &width:");
  EXPECT_TRUE(spectrumShown);
  EXPECT_TRUE(colorHidden);
  ASSERT_EQ(widths.size(), 10u);
  ASSERT_EQ(before.size(), 10u);
  // First 2, one on, one off: levels 2, 4, 6, 8 and 10 (indexes 1, 3 ...),
  // their widths from 10 to 100 thousandths along the levels.
  for (int j = 0; j < 10; ++j) {
    // The width follows the index among all ten levels, not the rank among those picked: index 9
    // gets 10 + 90 = 100, the full maximum. Fractions are cut off, not rounded.
    if (j % 2 == 1)
      EXPECT_EQ(widths[j], 10 + static_cast<int>(std::trunc(j / 9.0 * 90))) << j;
    else
      EXPECT_EQ(widths[j], before[j]) << j;
  }
  auto* rec = dynamic_cast<ContourMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  // The two places use opposite senses: the record has this flag clear for gradational lines,
  // while the remembered setting DS_conLineType, read below, is 1 for them.
  EXPECT_FALSE(rec->flags & CONTOUR_LINE_TYPE);
  EXPECT_EQ(rec->minLine.width, 10);
  EXPECT_EQ(rec->maxLineWidth, 100);
  EXPECT_EQ(rec->lineFirst, 2);
  EXPECT_EQ(rec->lineSet, 1);
  EXPECT_EQ(rec->lineSkip, 1);
  // The same width after the sheet's OK shows that installing the map kept what the dialog had
  // set.
  EXPECT_EQ(rec->levels[3].line.width, widths[3]);
  // Remembered for the next map: gradational lines, the pattern.
  int stored = -1;
  GetDefSetInt(DS_conLineType, 0, stored, 4, 0, 1000);
  EXPECT_EQ(stored, 1);
  GetDefSetInt(DS_conLineFirst, 0, stored, 4, 0, 1000);
  EXPECT_EQ(stored, 2);
  GetDefSetInt(DS_conMaxLineWidth, 0, stored, 4, 0, 1000);
  EXPECT_EQ(stored, 100);
}

TEST_F(ContourSheetTest, FillDialogOpensOnlyWhileFillingAndItsModeFollowsThePattern)
{
  bool openedWithoutFill = true;
  int solidMode = -1, hatchMode = -1;
  bool solidFixed = false, hatchFree = false;
  std::vector<COLORREF> fills;
  std::vector<SHORT> patterns;
  AfxQueueModalAction([&](CWnd* d) {
    CContourLevelsPage& page = ShowLevels(d);
    ContourMapData& r = *Sheet(d)->GetEditCopy();
    page.CheckDlgButton(1009, 0);
    Command(&page, 1009, BN_CLICKED);
    // Called directly instead of through a click on the list because its result tells whether the
    // dialog opened. No action is queued, as none should be needed.
    openedWithoutFill = page.OnLevelColumn(LEVEL_COL_FILL);
    page.CheckDlgButton(1009, 1);
    Command(&page, 1009, BN_CLICKED);
    AfxQueueModalAction([&](CWnd* dlg) {
      auto* fill = static_cast<CContourFillDlg*>(dlg);
      auto* mode = static_cast<CComboBox*>(dlg->GetDlgItem(2335));
      // A solid pattern comes first and a hatch second, so the test sees the mode being fixed and
      // then set free again within one dialog.
      fill->ChoosePattern(-2);
      solidMode = mode->GetCurSel();
      solidFixed = !mode->IsWindowEnabled();
      fill->ChoosePattern(-5);
      hatchFree = mode->IsWindowEnabled() != 0;
      mode->SetCurSel(0);  // "Opaque"
      hatchMode = mode->GetCurSel();
      // First 1, one on and none off picks every level, which is why the loop below expects all
      // ten to be filled alike.
      dlg->SetDlgItemText(2301, "1");
      dlg->SetDlgItemText(2303, "1");
      dlg->SetDlgItemText(2305, "0");
      Command(dlg, IDOK, BN_CLICKED);
    });
    page.GetLevelList()->ClickItem(ItemOf(LEVEL_COL_FILL));
    for (int i = 0; i < r.levels.GetCount(); ++i) {
      // Read from the edit copy straight after the dialog; the sheet is cancelled afterwards, so
      // no map carries these fills.
      fills.push_back(r.levels[i].fill.bkMode);
      patterns.push_back(r.levels[i].fill.pattern);
    }
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_FALSE(openedWithoutFill);
  EXPECT_EQ(solidMode, 1);  // "Transparent"
  EXPECT_TRUE(solidFixed);
  EXPECT_TRUE(hatchFree);
  EXPECT_EQ(hatchMode, 0);
  ASSERT_EQ(patterns.size(), 10u);
  for (size_t j = 0; j < patterns.size(); ++j) {
    EXPECT_EQ(patterns[j], -5) << j;
    EXPECT_EQ(fills[j], vkc::FILL_OPAQUE) << j;
  }
  // The rule behind the fixed mode is static, so it can be asked about further patterns without
  // opening a dialog.
  EXPECT_EQ(CContourFillDlg::ForcedKind(-1, nullptr), vkc::FILL_TRANSPARENT);
  EXPECT_EQ(CContourFillDlg::ForcedKind(-8, nullptr), 0);
}

TEST_F(ContourSheetTest, LabelsAndHachuresDialogsCheckAndWriteTheirFields)
{
  std::vector<WORD> flags;
  ContourMapData after;
  bool toleranceRefused = false, scaleRefused = false;
  AfxQueueModalAction([&](CWnd* d) {
    CContourLevelsPage& page = ShowLevels(d);
    ContourMapData& r = *Sheet(d)->GetEditCopy();
    AfxQueueModalAction([&](CWnd* dlg) {
      dlg->SetDlgItemText(2340, "0.5");  // below 1
      Command(dlg, IDOK, BN_CLICKED);
      // The window outliving its OK shows the refusal; the action then corrects the field and goes
      // on in the same dialog.
      toleranceRefused = dlg->GetSafeHwnd() != nullptr;
      dlg->SetDlgItemText(2340, "2");
      dlg->SetDlgItemText(2341, "1.5");
      dlg->SetDlgItemText(2343, "0.25");
      dlg->CheckDlgButton(2345, 1);
      dlg->SetDlgItemText(2301, "1");
      dlg->SetDlgItemText(2303, "2");
      dlg->SetDlgItemText(2305, "1");
      Command(dlg, IDOK, BN_CLICKED);
    });
    page.GetLevelList()->ClickItem(ItemOf(LEVEL_COL_LABEL));
    AfxQueueModalAction([&](CWnd* dlg) {
      static_cast<CComboBox*>(dlg->GetDlgItem(2350))->SetCurSel(2);
      static_cast<CComboBox*>(dlg->GetDlgItem(2351))->SetCurSel(4);
      static_cast<CComboBox*>(dlg->GetDlgItem(2356))->SetCurSel(1);
      dlg->SetDlgItemText(2352, "0");  // must be above 0
      Command(dlg, IDOK, BN_CLICKED);
      scaleRefused = dlg->GetSafeHwnd() != nullptr;
      dlg->SetDlgItemText(2352, "2.5");
      dlg->SetDlgItemText(2354, "0.1");
      dlg->CheckDlgButton(2357, 0);
      dlg->CheckDlgButton(2358, 1);
      // First 3, one on and none off: every level from index 2 upwards, unlike the label pattern
      // of two on and one off.
      dlg->SetDlgItemText(2301, "3");
      dlg->SetDlgItemText(2303, "1");
      dlg->SetDlgItemText(2305, "0");
      Command(dlg, IDOK, BN_CLICKED);
    });
    page.GetLevelList()->ClickItem(ItemOf(LEVEL_COL_HACH));
    for (int i = 0; i < r.levels.GetCount(); ++i) flags.push_back(r.levels[i].flags);
    // Copied while the sheet is open, since the Cancel on the next line gives up the record that r
    // refers to.
    after.CopyFrom(r);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_TRUE(toleranceRefused);
  EXPECT_TRUE(scaleRefused);
  EXPECT_DOUBLE_EQ(after.curveTolerance, 2);
  EXPECT_EQ(after.labelLineDist, 1500);
  EXPECT_EQ(after.labelEdgeDist, 250);
  EXPECT_TRUE(after.flags & CONTOUR_LABELS_UPRIGHT);
  EXPECT_EQ(after.hachureEnds.start, 2);
  EXPECT_EQ(after.hachureEnds.end, 4);
  EXPECT_DOUBLE_EQ(after.hachureEnds.scale, 2.5);
  EXPECT_EQ(after.hachureLength, 100);
  EXPECT_TRUE(after.flags & CONTOUR_HACHURE_DIR);
  EXPECT_TRUE(after.flags & CONTOUR_HACHURE_ALL);
  EXPECT_TRUE(after.flags & CONTOUR_SOLID_HACHURES);
  EXPECT_FALSE(after.flags & CONTOUR_MIN_HACHURE_WIDTH);
  ASSERT_EQ(flags.size(), 10u);
  for (int j = 0; j < 10; ++j) {
    // The labels' bits are still there although the hachure dialog ran after theirs: each dialog
    // changes only its own bit of a level's flags.
    EXPECT_EQ((flags[j] & LEVEL_LABEL) != 0, j % 3 < 2) << j;       // first 1, two on, one off
    EXPECT_EQ((flags[j] & LEVEL_HACHURE) != 0, j >= 2) << j;        // from the third on
  }
}

TEST_F(ContourSheetTest, LevelColumnSetsEvenlySpacedUserLevels)
{
  std::vector<double> values;
  int method = -1, shownMethod = -1;
  AfxQueueModalAction([&](CWnd* d) {
    CContourLevelsPage& page = ShowLevels(d);
    ContourMapData& r = *Sheet(d)->GetEditCopy();
    AfxQueueModalAction([&](CWnd* dlg) {
      // From 60 to 90 in steps of 10, both ends included, gives (90 - 60) / 10 + 1 = 4 levels in
      // place of the former ten.
      dlg->SetDlgItemText(2981, "60");
      dlg->SetDlgItemText(2982, "90");
      dlg->SetDlgItemText(2983, "10");
      Command(dlg, IDOK, BN_CLICKED);
    });
    page.GetLevelList()->ClickItem(ItemOf(LEVEL_COL_VALUE));
    for (int i = 0; i < r.levels.GetCount(); ++i) values.push_back(r.levels[i].value);
    method = r.classMethod;
    // The combo box is read as well as the record, because the page has to follow a change of
    // method that did not come from its own list.
    shownMethod = static_cast<CComboBox*>(page.GetDlgItem(1003))->GetCurSel();
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  ASSERT_EQ(values.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(values[i], 60 + 10 * i, 1e-9);
  EXPECT_EQ(method, 2);
  EXPECT_EQ(shownMethod, 2);
}

TEST_F(ContourSheetTest, BoundingBoxMakesAnInvisibleBlankLineSolidOnItsButton)
{
  SHORT shownBefore = -1, shownAfter = -1, recordAfter = -1;
  AfxQueueModalAction([&](CWnd* d) {
    CContourOptionsPage& page = Sheet(d)->GetOptionsPage();
    Sheet(d)->SetActivePage(&page);
    // Style 5 is the invisible line the sheet opens with, and 0 is the solid one. A box drawn with
    // an invisible line would not show, so checking it has to change the button and the record
    // together.
    shownBefore = page.GetBlankLineShown().style;
    page.CheckDlgButton(1105, 1);
    Command(&page, 1105, BN_CLICKED);
    shownAfter = page.GetBlankLineShown().style;
    recordAfter = Sheet(d)->GetEditCopy()->blankStyle.line.style;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_CONTOUR, false, ""));
  EXPECT_EQ(shownBefore, 5);
  EXPECT_EQ(shownAfter, 0);
  EXPECT_EQ(recordAfter, 0);
}

// The arrows beside the distances of the search and the nearest neighbour
// step them by a nice fiftieth of the data's diagonal, the angles by 5 and
// the power by 1.
TEST_F(ContourSheetTest, TheArrowsBesideDistancesAnglesAndPowerStepTheirNumbers)
{
  grd::CData data;
  // 0..4000 by 0..3000: a diagonal of 5000, a step of 100
  for (int i = 0; i <= 4000; i += 1000)
    for (int j = 0; j <= 3000; j += 1000) data.AddDatum(i, j, i + j, 1);
  // The diagonal of 40 by 30 is 50, and a fiftieth of it is 1; 4000 by 3000 gives 5000 / 50 = 100.
  EXPECT_DOUBLE_EQ(GridDistanceStep(40, 30), 1);
  EXPECT_DOUBLE_EQ(GridDistanceStep(4000, 3000), 100);
  // Presses an arrow key on the spin control itself, which needs the focus first. The ASSERT is
  // possible here because the lambda returns nothing.
  auto arrow = [](CWnd* page, int spin, bool up) {
    CWnd* control = page->GetDlgItem(spin);
    ASSERT_NE(control, nullptr) << spin;
    control->SetFocus();
    lxtest::Key(control, up ? VK_UP : VK_DOWN);
  };
  auto text = [](CWnd* page, int id) {
    CString t;
    page->GetDlgItemText(id, t);
    return std::string(static_cast<const char*>(t));
  };
  // Filled in the order of the steps and compared as a whole, so the expected list below follows
  // the same order across both dialogs.
  std::vector<std::string> seen;
  GridSource block;
  block.method = GRID_METHOD_INVERSE_DISTANCE;
  block.options.noSearch = 1;  // the search on
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    CWnd* general = sheet->GetPage(0);
    general->SetDlgItemText(2160, "2");
    arrow(general, 2161, true);
    seen.push_back(text(general, 2160));
    sheet->SetActivePage(1);
    CWnd* search = sheet->GetPage(1);
    // With the step of 100 the radius goes up from 1200 to 1300; the other one, below, goes down
    // from 700 to 600.
    search->SetDlgItemText(2101, "1200");
    arrow(search, 2102, true);
    seen.push_back(text(search, 2101));
    search->SetDlgItemText(2098, "700");
    arrow(search, 2099, false);
    seen.push_back(text(search, 2098));
    search->SetDlgItemText(2104, "10");
    arrow(search, 2105, true);
    seen.push_back(text(search, 2104));
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_FALSE(CGridPage::EditMethodOptions(nullptr, &block, data));
  block.method = GRID_METHOD_NEAREST_NEIGHBOR;
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(2110, "300");
    arrow(d, 2111, true);
    seen.push_back(text(d, 2110));
    // Already at the lower end of the angle's range, so the arrow down has to leave it at -360
    // instead of making it -365.
    d->SetDlgItemText(2114, "-360");
    arrow(d, 2115, false);
    seen.push_back(text(d, 2114));
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CGridPage::EditMethodOptions(nullptr, &block, data));
  EXPECT_EQ(seen, (std::vector<std::string>{"3", "1300", "600", "15", "400", "-360"}));
  // This dialog ended with OK, so the stepped radius, 300 + 100, must have reached the block and
  // not just the edit field.
  EXPECT_DOUBLE_EQ(block.options.radius1, 400);
  // the counts of neighbours and of data go no higher than the 20 data
  seen.clear();
  for (int method : {GRID_METHOD_MODIFIED_SHEPARD, GRID_METHOD_MOVING_AVERAGE}) {
    block.method = method;
    AfxQueueModalAction([&](CWnd* d) {
      const int edit = method == GRID_METHOD_MOVING_AVERAGE ? 2060 : 2163;
      // The lattice holds 5 * 4 = 20 data, so 20 is the upper end of the range and the arrow must
      // not go past it.
      d->SetDlgItemText(edit, "20");
      arrow(d, edit + 1, true);
      seen.push_back(text(d, edit));
      Command(d, IDCANCEL, BN_CLICKED);
    });
    EXPECT_FALSE(CGridPage::EditMethodOptions(nullptr, &block, data));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"20", "20"}));
  // the iterations of minimum curvature by 100, up to 100000
  seen.clear();
  block.method = GRID_METHOD_MINIMUM_CURVATURE;
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(2193, "500");
    arrow(d, 2194, true);
    seen.push_back(text(d, 2193));
    // A full step would give 100050; the number stops at 100000 instead of the step being refused.
    d->SetDlgItemText(2193, "99950");
    arrow(d, 2194, true);
    seen.push_back(text(d, 2193));
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_FALSE(CGridPage::EditMethodOptions(nullptr, &block, data));
  EXPECT_EQ(seen, (std::vector<std::string>{"600", "100000"}));
}

TEST_F(ContourSheetTest, TheArrowsBesideRatiosAnglesAndRangesOfEveryOptionDialogStepThem)
{
  grd::CData data;
  // 0..4000 by 0..3000: a distance step of 100
  for (int i = 0; i <= 4000; i += 1000)
    for (int j = 0; j <= 3000; j += 1000) data.AddDatum(i, j, i + j, 1);
  auto text = [](CWnd* page, int id) {
    CString t;
    page->GetDlgItemText(id, t);
    return std::string(static_cast<const char*>(t));
  };
  // types a number, presses an arrow and keeps what the edit then shows
  auto step = [&](CWnd* page, int edit, const char* typed, bool up) {
    page->SetDlgItemText(edit, typed);
    CWnd* spin = page->GetDlgItem(edit + 1);
    // EXPECT and an explicit return instead of ASSERT: the lambda returns a string, and ASSERT can
    // be used only where nothing is returned. The text returned then makes the comparison with the
    // expected list fail too.
    EXPECT_NE(spin, nullptr) << edit + 1;
    if (!spin) return std::string("no arrows");
    spin->SetFocus();
    lxtest::Key(spin, up ? VK_UP : VK_DOWN);
    return text(page, edit);
  };
  GridSource block;
  block.options.noSearch = 1;
  // Keyed by method, so each method's steps are compared on their own and in the order they were
  // made.
  std::map<int, std::vector<std::string>> seen;
  // the sheets' general pages: the ratio by 0.1, the angle by 5
  for (int method : {GRID_METHOD_INVERSE_DISTANCE, GRID_METHOD_RADIAL_BASIS}) {
    block.method = method;
    AfxQueueModalAction([&](CWnd* d) {
      CWnd* general = static_cast<CPropertySheet*>(d)->GetPage(0);
      seen[method].push_back(step(general, 2157, "1.5", true));
      // A step down would bring the ratio to 0, which is out of range, so it has to stay at 0.1.
      seen[method].push_back(step(general, 2157, "0.1", false));
      // 355 + 5 lands exactly on the upper end of 360, while the step below it goes from 0 to -5:
      // the angle does not wrap round.
      seen[method].push_back(step(general, 2104, "355", true));
      seen[method].push_back(step(general, 2104, "0", false));
      Command(d, IDCANCEL, BN_CLICKED);
    });
    EXPECT_FALSE(CGridPage::EditMethodOptions(nullptr, &block, data));
    EXPECT_EQ(seen[method], (std::vector<std::string>{"1.6", "0.1", "360", "-5"})) << method;
  }
  // minimum curvature: the ratio
  block.method = GRID_METHOD_MINIMUM_CURVATURE;
  AfxQueueModalAction([&](CWnd* d) {
    seen[block.method].push_back(step(d, 2157, "2", false));
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_FALSE(CGridPage::EditMethodOptions(nullptr, &block, data));
  EXPECT_EQ(seen[block.method], (std::vector<std::string>{"1.9"}));
  // Shepard's and the moving average: the ranges by the distance step, the angle by 5
  for (int method : {GRID_METHOD_MODIFIED_SHEPARD, GRID_METHOD_MOVING_AVERAGE}) {
    block.method = method;
    AfxQueueModalAction([&](CWnd* d) {
      seen[method].push_back(step(d, 2101, "1200", true));
      seen[method].push_back(step(d, 2098, "700", false));
      seen[method].push_back(step(d, 2104, "10", true));
      // Ended with OK, unlike the sheets above, so that the stepped numbers can also be checked in
      // the block after the loop.
      Command(d, IDOK, BN_CLICKED);
    });
    EXPECT_TRUE(CGridPage::EditMethodOptions(nullptr, &block, data));
    EXPECT_EQ(seen[method], (std::vector<std::string>{"1300", "600", "15"})) << method;
  }
  EXPECT_DOUBLE_EQ(block.options.searchRadius1, 1300);
  EXPECT_DOUBLE_EQ(block.options.searchAngle, 15);
  // natural neighbour and triangulation: the ratio and the angle
  for (int method : {GRID_METHOD_NATURAL_NEIGHBOR, GRID_METHOD_TRIANGULATION}) {
    block.method = method;
    AfxQueueModalAction([&](CWnd* d) {
      // 1 goes up to 1.1, while the angle on the next line is at its lower end and stays there.
      seen[method].push_back(step(d, 2157, "1", true));
      seen[method].push_back(step(d, 2104, "-360", false));
      Command(d, IDOK, BN_CLICKED);
    });
    EXPECT_TRUE(CGridPage::EditMethodOptions(nullptr, &block, data));
    EXPECT_EQ(seen[method], (std::vector<std::string>{"1.1", "-360"})) << method;
  }
  EXPECT_DOUBLE_EQ(block.options.anisotropyRatio, 1.1);
  EXPECT_DOUBLE_EQ(block.options.anisotropyAngle, -360);
}

// A plain TEST: the text comes from a static function and needs no document, layer or dialog.
TEST(GridMethodDlgsTest, PolynomialTextNamesTheTerms)
{
  // The arguments limit the power of x, the power of y and their sum. With 3, 1 and 3 the terms in
  // y squared are left out by the second limit and x cubed times y by the third, which leaves the
  // seven letters A to G. The bytes C2 B2 and C2 B3 are the raised 2 and 3 in UTF-8.
  EXPECT_EQ(CPolyRegressionOptionsDlg::PolynomialText(3, 1, 3),
            "z(x,y) = A + Bx + Cy + Dx\xC2\xB2 + Exy + Fx\xC2\xB3 + Gx\xC2\xB2y");
  // Without y the terms are the powers of x alone; the fourth power is not written out but shown
  // as dots.
  EXPECT_EQ(CPolyRegressionOptionsDlg::PolynomialText(4, 0, 4), "z(x,y) = A + Bx + Cx\xC2\xB2 + Dx\xC2\xB3 + ...");
  EXPECT_EQ(CPolyRegressionOptionsDlg::PolynomialText(0, 0, 0), "z(x,y) = A");
}

}  // namespace
