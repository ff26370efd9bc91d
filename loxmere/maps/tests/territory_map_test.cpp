// The territory map on a layer built by the test: territory numbers in the
// value slot, the territory and class arrays, statistics, grid and class
// assignment, the picture, legend entries, the commands on the active
// territory and the class counts beyond a 16-bit word.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <memory>

#include "afx/Archive.h"
#include "afx/File.h"
#include "VoDivUze3/LabelFormat.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/LegendAppearance.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/MapTypeProtocol.h"
#include "afx/Dialog.h"
#include "maps/TerritoryList.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/SpectrumDialogs.h"
#include "win/messages.h"
#include "maps/TerritoryMap.h"
#include "maps/tests/map_test_support.h"
#include "objects/DisplayList.h"
#include "testsupport/InternalError.h"
#include "thematic/PrismPinTerritoryRecords.h"

namespace {

// Works on four squares and a territory record, with no worksheet. Put writes an object's
// territory number into its value slot, while values supplies the data numbers for statistics and
// classes, so the two can be set apart from each other. Install puts the record on the layer and
// returns it, and later changes through that pointer show in the next draw or computation.
class TerritoryMapTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // The scope keeps the address of values, so a test may replace the map's contents later and
    // the new numbers take effect.
    scope = std::make_unique<maptest::ValuesScope>(&values);
    RegisterTerritoryMap();
    g_nonInteractive = 1;  // fixed defaults: blue to red spectra, solid fills
    // The scale is global, so the old one is kept for TearDown. At 100 000 units per inch a
    // thousandth of an inch is 100 units, which keeps the expected numbers round.
    savedLpi = g_logPerInch;
    g_logPerInch = 100000;
    layer = doc->GetActiveLayer();
    // Four squares of 20 000 units (20 pixels) along the diagonal.
    for (int i = 0; i < 4; ++i)
      squares.push_back(lxtest::AddFilledSquare(layer, -45000 + i * 25000, -45000 + i * 25000, 20000, RGB(0, 160, 0)));
  }
  void TearDown() override
  {
    g_logPerInch = savedLpi;
    // The scope is ended before the base takes down the document.
    scope.reset();
    DocFixture::TearDown();
  }
  // A record of n territories with one statistics column (column 1, "Sum"),
  // installed on the layer.
  TerritoryMapData* Install(int n, WORD flags = 0)
  {
    TerritoryMapData* d = CreateTerritoryMapData();
    LoadTerritoryDefaults(d);
    d->flags = flags;
    // One variable in column 1 gives each territory one statistics entry, stats[0], which the
    // statistics tests read.
    d->numVariables = 1;
    d->columns[0] = 1;
    InitTerritoryRecords(d, n, -1);
    InterpolateTerritoryFills(d);
    InstallLayerRecord(layer, d, MAP_TERRITORY);
    return d;
  }
  // Numbers count from zero, while the default names count from one: slot 1 belongs to "Territory
  // 2".
  void Put(int object, double territory) { *squares[static_cast<size_t>(object)]->ValueRef() = territory; }
  double Slot(int object) { return *squares[static_cast<size_t>(object)]->ValueRef(); }
  std::unique_ptr<lxtest::DrawPicture> Draw()
  {
    auto p = std::make_unique<lxtest::DrawPicture>();
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(doc->Draw(&p->dc, &all, false));
    return p;
  }
  // A pixel is 1000 units and pixel 0 lies at -50 000. Square 0 has its centre at -35 000, so
  // pixel 15, and the next squares follow 25 pixels apart.
  COLORREF CentreOf(lxtest::DrawPicture& p, int i) { return p.At(15 + i * 25, 15 + i * 25); }

  // An object missing from the map has no data value, which is different from a value of 0.
  std::map<DisplayObject*, double> values;
  std::unique_ptr<maptest::ValuesScope> scope;
  int savedLpi = 0;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

TEST(TerritoryNumbers, ValueSlotDecoding)
{
  // The fraction is cut off towards zero, so 3.99 gives 3 and -0.5 gives 0; a result outside 0 to
  // 3 gives -1, no territory. Numbers beyond a 32-bit int and NaN need the range check before the
  // conversion, because converting them to int is undefined in C++.
  struct Case {
    double value;
    int territory;
  } cases[] = {
      {DBL_MAX, -1}, {-1.0, -1}, {2.5e9, -1}, {4.0, -1},  // 4 is the territory count
      {0.7, 0},      {0.0, 0},   {3.0, 3},    {3.99, 3},  {-2147483649.0, -1}, {-0.5, 0},
      {NAN, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TerritoryOfValue(c.value, 4), c.territory) << c.value;
}

TEST_F(TerritoryMapTest, OutsideObjectsTakeTheAllOthersFillOnlyWhenMarked)
{
  TerritoryMapData* d = Install(2);
  // The record is already on the layer; changing its fills in place is enough for the next draw.
  InitFillBundle(&d->territories[0].fill, RGB(255, 0, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
  InitFillBundle(&d->territories[1].fill, RGB(0, 0, 255), RGB(255, 255, 255), 2, -2, 1.0, 2);
  InitFillBundle(&d->undefinedFill, RGB(255, 255, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
  Put(0, 0.7);
  Put(1, 1);
  Put(2, DBL_MAX);
  // 2.5e9 does not fit an int. It must count as outside, like DBL_MAX, and must not wrap round to
  // some territory.
  Put(3, 2.5e9);
  {
    auto p = Draw();
    EXPECT_EQ(CentreOf(*p, 0), RGB(255, 0, 0));
    EXPECT_EQ(CentreOf(*p, 1), RGB(0, 0, 255));
    EXPECT_EQ(CentreOf(*p, 2), RGB(0, 160, 0));  // its own fill
    EXPECT_EQ(CentreOf(*p, 3), RGB(0, 160, 0));
  }
  // Just the flag changes, so the difference from the first picture comes from it: red stays red,
  // and the two outside squares change from green to yellow.
  d->flags |= TF_MARK_OUTSIDE;
  auto p = Draw();
  EXPECT_EQ(CentreOf(*p, 2), RGB(255, 255, 0));
  EXPECT_EQ(CentreOf(*p, 3), RGB(255, 255, 0));
  EXPECT_EQ(CentreOf(*p, 0), RGB(255, 0, 0));
}

TEST_F(TerritoryMapTest, AHiddenObjectIsNotDrawnUnlessHiddenThemesShow)
{
  TerritoryMapData* d = Install(1);
  InitFillBundle(&d->territories[0].fill, RGB(255, 0, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
  // The four squares share territory 0, so the hidden flag is the one thing that sets square 1
  // apart.
  for (int i = 0; i < 4; ++i)
    Put(i, 0);
  squares[1]->m_flags |= DOF_HIDDEN;
  auto p = Draw();
  // White is the bare background: neither the territory's red nor the square's own green was
  // drawn.
  EXPECT_EQ(CentreOf(*p, 1), RGB(255, 255, 255));
  EXPECT_EQ(CentreOf(*p, 0), RGB(255, 0, 0));
}

TEST_F(TerritoryMapTest, GridCellsOnThreeByTwo)
{
  TerritoryMapData* d = Install(1);
  // Bounds 0..300 x 0..200 from two corner squares; cells 100 wide, 100 high.
  CDisplayList* list = layer->GetDisplayList();
  // The snapshot is filled by hand, so the bounds are exact and the fixture's four squares take no
  // part.
  TerritorySnapshot s;
  s.bounds = RECT{0, 0, 300, 200};
  s.empty = false;
  // The expected number is row * 3 + column, counted from zero: (250, 150) lies in column 2 of row
  // 1, so 5. A point on an inner boundary goes to the later cell, and one beyond the outer edge to
  // the nearest cell.
  struct Case {
    double x, y;
    int territory;
  } cases[] = {
      {100.0, 50.0, 1},   // on the column 1/2 boundary: column 2
      {300.0, 50.0, 2},   // the right edge stays in the last column
      {-10.0, 50.0, 0},   // left of the bounds: column 0
      {250.0, 150.0, 5},  // second row, last column
      {50.0, 100.0, 3},   // on the row boundary: second row
      {299.9, 200.0, 5},
  };
  std::vector<DL_Area*> areas;
  for (const Case& c : cases) {
    // The cell is chosen by the centroid, which is set exactly below; the square itself just gives
    // the object a shape.
    DL_Area* a = lxtest::AddFilledSquare(layer, c.x - 1, c.y - 1, 2, RGB(0, 0, 0));
    *a->CentroidRef() = GPOINT{c.x, c.y};
    s.objects.push_back(a);
    areas.push_back(a);
  }
  // The saved numbers follow the order of s.objects, so the same snapshot has to be used to
  // restore them.
  const std::vector<double> saved = SaveTerritoryNumbers(s);
  AssignTerritoriesToGridCells(s, 3, 2, d);
  // The count comes from the grid, 3 * 2, and replaces the single territory installed above.
  EXPECT_EQ(d->numTerritories, 6);
  for (size_t i = 0; i < areas.size(); ++i)
    EXPECT_EQ(GetObjectTerritory(areas[i], 6), cases[i].territory) << i;
  // Cancel puts every previous number back.
  RestoreTerritoryNumbers(s, saved);
  for (size_t i = 0; i < areas.size(); ++i)
    EXPECT_EQ(*areas[i]->ValueRef(), saved[i]);
  EXPECT_NE(list, nullptr);
}

TEST_F(TerritoryMapTest, GridAssignmentOverTheLayerSnapshot)
{
  TerritoryMapData* d = Install(1);
  d->flags |= TF_BY_CLASSES;
  TerritorySnapshot s = TakeTerritorySnapshot(layer);
  ASSERT_EQ(s.objects.size(), 4u);
  // The left edge is that of the first square; the right is that of the fourth, -45 000 + 3 * 25
  // 000 + 20 000 = 50 000.
  EXPECT_EQ(s.bounds.left, -45000);
  EXPECT_EQ(s.bounds.right, 50000);
  AssignTerritoriesToGridCells(s, 2, 2, d);
  // A grid assignment ends the class mode, as the numbers no longer follow the classes.
  EXPECT_FALSE(d->flags & TF_BY_CLASSES);
  // The cells are 47 500 units wide, so the inner boundary lies at 2500. The centres -35 000 and
  // -10 000 fall before it, 15 000 and 40 000 after it, which gives cell 0 or 1 * 2 + 1 = 3.
  EXPECT_EQ(Slot(0), 0);  // top left
  EXPECT_EQ(Slot(1), 0);
  EXPECT_EQ(Slot(2), 3);  // bottom right
  EXPECT_EQ(Slot(3), 3);
}

TEST_F(TerritoryMapTest, StatisticsPerTerritory)
{
  TerritoryMapData* d = Install(3);
  // Seven statistics are shown, and slot k holds kind k, so the first argument of
  // FormatTerritoryStatValue below is also the kind.
  d->statsOption = 7;
  for (WORD k = 0; k < 7; ++k)
    d->statsShown[k] = k;
  values = {{squares[0], 10}, {squares[1], 20}, {squares[2], 5}};  // squares[3]: no value
  Put(0, 0);
  Put(1, 0);
  Put(2, 1);
  Put(3, 2);
  // Without valid numbers a territory shows zeros but counts its objects.
  EXPECT_EQ(ComputeTerritoryStatistics(layer, -1, d, true), 3);
  // Territory 0 holds 10 and 20: sum 30, mean 15, range 10. The deviations are -5 and 5, so the
  // variance is (25 + 25) / (2 - 1) = 50.
  const TerritoryStatistics& a = d->territories[0].stats[0];
  EXPECT_EQ(a.objectCount, 2);
  EXPECT_EQ(a.dataCount, 2);
  EXPECT_DOUBLE_EQ(a.sum, 30);
  EXPECT_DOUBLE_EQ(a.mean, 15);
  EXPECT_DOUBLE_EQ(a.range, 10);
  EXPECT_DOUBLE_EQ(a.stdDev, std::sqrt(50.0));  // sample standard deviation
  const TerritoryStatistics& b = d->territories[1].stats[0];
  EXPECT_EQ(b.dataCount, 1);
  // With one value the divisor n - 1 would be 0; the result is set to 0 instead.
  EXPECT_EQ(b.stdDev, 0.0);  // one value
  const TerritoryStatistics& c = d->territories[2].stats[0];
  EXPECT_EQ(c.objectCount, 1);
  EXPECT_EQ(c.dataCount, 0);
  // The territory has an object but no number, so its minimum and maximum must come out as 0 and
  // not as the start values of a search.
  EXPECT_EQ(c.minimum, 0.0);
  EXPECT_EQ(c.maximum, 0.0);
  // The share of the total of the three territories: 30 of 30 + 5 + 0 = 35, about 85.7 percent.
  EXPECT_DOUBLE_EQ(TerritoryStatValue(*d, 0, 1, 0), 30 * 100.0 / 35);
  EXPECT_EQ(TerritoryStatValue(*d, 2, 1, 0), 0.0);
  EXPECT_EQ(FormatTerritoryStatValue(0, 0, 0, *d), "30");
  EXPECT_EQ(FormatTerritoryStatValue(2, 0, 0, *d), "10");
  // The root of 50 is cut to 14 significant digits, while whole results such as 30 show no
  // decimals.
  EXPECT_EQ(FormatTerritoryStatValue(6, 0, 0, *d), "7.0710678118655");
  // Total length and area: the sums of the objects' information values.
  double length = 0, area = 0;
  // The expected totals are added up from the two squares of territory 0; items 9 and 10 are their
  // length and area, and a return of 0 means the value was found.
  for (int i : {0, 1}) {
    CString text;
    double v = 0;
    ASSERT_EQ(squares[static_cast<size_t>(i)]->GetInfoValue(9, text, &v), 0);
    length += v;
    ASSERT_EQ(squares[static_cast<size_t>(i)]->GetInfoValue(10, text, &v), 0);
    area += v;
  }
  EXPECT_GT(area, 0);
  EXPECT_DOUBLE_EQ(d->territories[0].value1, length);
  EXPECT_DOUBLE_EQ(d->territories[0].value2, area);
  // Bounds and the summary: the union of the objects' bounds.
  EXPECT_EQ(d->territories[0].extent.left, -45000);
  EXPECT_EQ(d->territories[0].extent.right, -20000 + 20000);  // the second square's right edge
}

TEST_F(TerritoryMapTest, EqualValuesAndSumPercentText)
{
  TerritoryMapData* d = Install(2);
  d->statsOption = 1;
  d->statsShown[0] = TER_STAT_SUM_PERCENT;
  // The values add up to 100, so a share equals its sum: 7.5 in territory 0 and 7.5 + 85 = 92.5 in
  // territory 1. The text has two digits before the point, hence "07.50".
  values = {{squares[0], 7.5}, {squares[1], 7.5}, {squares[2], 85}};
  Put(0, 0);
  Put(1, 1);
  Put(2, 1);
  Put(3, -1);
  ComputeTerritoryStatistics(layer, -1, d, true);
  EXPECT_EQ(FormatTerritoryStatValue(0, 0, 0, *d), "07.50");
  EXPECT_EQ(FormatTerritoryStatValue(0, 1, 0, *d), "92.50");
  // Territory 0 now holds two equal values, so the deviations vanish and the result must be
  // exactly 0.
  values = {{squares[0], 4}, {squares[1], 4}};
  Put(1, 0);
  ComputeTerritoryStatistics(layer, -1, d, true);
  EXPECT_EQ(d->territories[0].stats[0].stdDev, 0.0);  // F is 0
}

TEST_F(TerritoryMapTest, NoNumericDataReports5098UnlessQuiet)
{
  TerritoryMapData* d = Install(2);
  Put(0, 0);
  // No object has a value, so the count of valid numbers is 0. The last argument suppresses the
  // message; the call below passes false and gets it.
  EXPECT_EQ(ComputeTerritoryStatistics(layer, -1, d, true), 0);
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(ComputeTerritoryStatistics(layer, -1, d, false), 0);
  // The size is asserted first because the next line indexes the list.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "There is no valid numeric data (within limits) in column B, or PID is invalid");
}

TEST_F(TerritoryMapTest, RecordsGrowAndShrink)
{
  TerritoryMapData* d = Install(3);
  std::snprintf(d->territories[1].name, sizeof d->territories[1].name, "North");
  // The second argument is the new count; -1 says that no particular territory is being removed.
  // Existing records survive the growth, as the name "North" shows.
  InitTerritoryRecords(d, 5, -1);
  ASSERT_EQ(d->numTerritories, 5);
  EXPECT_STREQ(d->territories[1].name, "North");
  EXPECT_STREQ(d->territories[3].name, "Territory 4");
  EXPECT_STREQ(d->territories[4].name, "Territory 5");
  // An added record takes the colour at its index over the new count, 3/5 and 4/5 here.
  // InterpolateTerritoryFills divides by the count less one, so its last territory reaches the end
  // of the spectrum.
  EXPECT_EQ(d->territories[3].fill.fgColor, d->fgSpectrum.GetColor(3.0 / 5));
  EXPECT_EQ(d->territories[4].fill.fgColor, d->fgSpectrum.GetColor(4.0 / 5));
  // Deleting territory 2 of 4: its objects leave, 3 and 4 move down.
  InitTerritoryRecords(d, 4, -1);
  // Index 3 is valid among four territories but not among three, so the deletion below must reset
  // it.
  d->index = 3;
  Put(0, 0);
  Put(1, 1);
  Put(2, 2);
  Put(3, 3);
  // The third argument is the zero-based territory to remove. This call moves the records alone;
  // the numbers in the objects change in the next call, and without it squares 2 and 3 would point
  // at the wrong records.
  InitTerritoryRecords(d, 3, 1);
  RenumberObjectsAfterDelete(layer, 1);
  EXPECT_EQ(d->index, -1);  // out of range now
  EXPECT_STREQ(d->territories[1].name, "Territory 3");
  // Numbers below the deleted one stay, the deleted one becomes -1, and higher ones drop by one:
  // 0, 1, 2, 3 becomes 0, -1, 1, 2.
  EXPECT_EQ(Slot(0), 0);
  EXPECT_EQ(Slot(1), -1);
  EXPECT_EQ(Slot(2), 1);
  EXPECT_EQ(Slot(3), 2);
  LX_EXPECT_THROW(InitTerritoryRecords(d, 0, -1), CException);
}

TEST_F(TerritoryMapTest, InterpolatedFillsSpanTheSpectra)
{
  TerritoryMapData* d = Install(3);
  d->fgSpectrum.SetTwoColors(RGB(0, 0, 0), RGB(200, 100, 50));
  InterpolateTerritoryFills(d);
  EXPECT_EQ(d->territories[0].fill.fgColor, RGB(0, 0, 0));
  // Territory i of n takes the colour at i / (n - 1), so three territories lie at 0, 0.5 and 1.
  EXPECT_EQ(d->territories[1].fill.fgColor, d->fgSpectrum.GetColor(0.5));
  EXPECT_EQ(d->territories[2].fill.fgColor, RGB(200, 100, 50));
  // With a single territory n - 1 is 0; it takes the start of the spectrum and no division
  // happens.
  InitTerritoryRecords(d, 1, -1);
  InterpolateTerritoryFills(d);
  EXPECT_EQ(d->territories[0].fill.fgColor, RGB(0, 0, 0));
}

TEST_F(TerritoryMapTest, CtrlClickRecoloursTheSpectraAtTheTerritorysPlace)
{
  TerritoryMapData* d = Install(5);
  d->fgSpectrum.SetTwoColors(RGB(0, 0, 0), RGB(0, 0, 200));
  d->bgSpectrum.SetTwoColors(RGB(255, 255, 255), RGB(255, 255, 255));
  InterpolateTerritoryFills(d);
  CTerritoryListCtrl list;  // the page's list: the edit copy, no undo
  list.AttachEditCopy(d, layer);
  // Territory 2 of five lies at 2 / 4 = 0.5. Both picked colours enter their spectra there, and
  // the fills are interpolated afresh.
  list.RecolourSpectraAt(2, RGB(255, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(d->territories[2].fill.fgColor, RGB(255, 0, 0));
  EXPECT_EQ(d->territories[2].fill.bgColor, RGB(0, 255, 0));
  EXPECT_EQ(d->fgSpectrum.GetColor(0.5), RGB(255, 0, 0));
  // The ends of the spectrum keep their colours; just the stretches on either side of the new
  // point change.
  EXPECT_EQ(d->territories[0].fill.fgColor, RGB(0, 0, 0));
  EXPECT_EQ(d->territories[4].fill.fgColor, RGB(0, 0, 200));
  // Territory 2 lies between black and the picked red.
  EXPECT_EQ(d->territories[1].fill.fgColor, d->fgSpectrum.GetColor(0.25));
  EXPECT_NE(d->territories[1].fill.fgColor, RGB(0, 0, 0));
  // Page edits need no undo: nothing was recorded.
  EXPECT_FALSE(UndoLastTransaction());
  // Row 1 stands for territories[0]. The stored name keeps 31 characters and the closing null, so
  // the text breaks off after "far".
  list.OnItemChanged(1, 0, "A name of forty characters, far too long");
  EXPECT_STREQ(d->territories[0].name, "A name of forty characters, far");
  EXPECT_FALSE(UndoLastTransaction());
  // These two commands are refused while the list works on an edit copy.
  EXPECT_FALSE(list.OnTerritoryRecords());
  EXPECT_FALSE(list.OnSaveTerritoryAssignments());
}

TEST_F(TerritoryMapTest, InterpolateFillsWithTheDiscreteColours)
{
  ASSERT_TRUE(RegisterProgramDialogs());
  // The preset has 25 colours, so 27 territories are enough to show the repeat.
  TerritoryMapData* d = Install(27);
  CTerritoryListCtrl list;
  list.AttachEditCopy(d, layer);
  // Drives the spectrum dialog that OnInterpolateFills opens: the preset replaces the foreground
  // colours, while the background stays a spectrum from black to white.
  AfxQueueModalAction([](CWnd* w) {
    auto* dialog = static_cast<CFillSpectrumDlg*>(w);
    dialog->m_presetRequested = true;
    dialog->m_bg.SetTwoColors(RGB(0, 0, 0), RGB(255, 255, 255));
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  list.OnInterpolateFills();
  AfxClearModalActions();
  // A COLORREF keeps red in the low byte, so 0x0000FF is red and 0xFF0000 is blue.
  EXPECT_EQ(d->territories[0].fill.fgColor, 0x0000FFu);
  EXPECT_EQ(d->territories[2].fill.fgColor, 0xFF0000u);
  EXPECT_EQ(d->territories[25].fill.fgColor, 0x0000FFu);  // the colours repeat after 25
  // The background is still interpolated over the 27 territories: 0 / 26 is black and 26 / 26 is
  // white.
  EXPECT_EQ(d->territories[26].fill.bgColor, RGB(255, 255, 255));
  EXPECT_EQ(d->territories[0].fill.bgColor, RGB(0, 0, 0));
}

TEST_F(TerritoryMapTest, ClassRuleAndUserLimits)
{
  TerritoryMapData* d = Install(2);
  d->classMethod = CLASS_USER_DEFINED;
  InitTerritoryClasses(d, 2);
  d->classes[0].min = 0, d->classes[0].max = 10;
  d->classes[1].min = 10, d->classes[1].max = 20;
  // A class includes its minimum but not its maximum, so 10 belongs to the second class. The last
  // class includes its maximum too, or the largest value, 20, would have no class.
  EXPECT_EQ(FindTerritoryClass(*d, 10), 1);
  EXPECT_EQ(FindTerritoryClass(*d, 20), 1);
  EXPECT_EQ(FindTerritoryClass(*d, 20.5), -1);
  EXPECT_EQ(FindTerritoryClass(*d, 0), 0);
  values = {{squares[0], 3}, {squares[1], 17}, {squares[2], 10}, {squares[3], 12}};
  // User limits [5, 15]: the first class starts at 5, the last ends at 15.
  d->flags |= TF_USER_LIMITS;
  ASSERT_TRUE(ClassifyTerritoryMap(layer, -1, d, 5, 15, false, true));
  EXPECT_EQ(d->classes[0].min, 5);
  EXPECT_EQ(d->classes[1].max, 15);
  // The limits leave out 3 and 17. The other two, 10 and 12, are not below 10, so [5, 10) stays
  // empty and the last class gets both.
  EXPECT_EQ(d->classes[0].count, 0);
  EXPECT_EQ(d->classes[1].count, 2);
  // The percentage is taken of the two counted objects and not of the four on the layer; otherwise
  // it would be 50.
  EXPECT_DOUBLE_EQ(d->classes[1].percentage, 100.0);
  TerritorySnapshot s = TakeTerritorySnapshot(layer);
  AssignTerritoriesByClasses(layer, -1, d, s);
  EXPECT_TRUE(d->flags & TF_BY_CLASSES);
  // The class index becomes the territory number. An object in no class gets -1, even one that had
  // a number before.
  EXPECT_EQ(Slot(0), -1);  // 3
  EXPECT_EQ(Slot(1), -1);  // 17
  EXPECT_EQ(Slot(2), 1);
  EXPECT_EQ(Slot(3), 1);
}

TEST_F(TerritoryMapTest, UserClassesOutOfOrderFailWith5071)
{
  TerritoryMapData* d = Install(2);
  InitTerritoryClasses(d, 2);
  d->classes[0].min = 0, d->classes[0].max = 10;
  // The second class starts at 5, inside the first one, which ends at 10. Classes must join
  // exactly, so 10 is accepted below.
  d->classes[1].min = 5, d->classes[1].max = 20;
  EXPECT_FALSE(ValidateUserClasses(*d, 0, 20));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  // The message counts classes from one, so "Class 2" is classes[1].
  EXPECT_EQ(ui.dialogs[0].text, "Class 2 limits are out of order or not conformal to overall limits");
  d->classes[1].min = 10;
  EXPECT_TRUE(ValidateUserClasses(*d, 0, 20));
  d->flags |= TF_USER_LIMITS;
  // The last class ends at 20, above the user maximum of 18, so class 2 is reported again.
  EXPECT_FALSE(ValidateUserClasses(*d, 0, 18));  // the user maximum below the last maximum
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(ui.dialogs[1].text, "Class 2 limits are out of order or not conformal to overall limits");
  EXPECT_TRUE(ValidateUserClasses(*d, 0, 20));
}

TEST_F(TerritoryMapTest, ClassCountsAreWiderThanTheStoredWord)
{
  TerritoryMapData* d = Install(1);
  InitTerritoryClasses(d, 2);
  d->classes[0].min = 0, d->classes[0].max = 1;
  d->classes[1].min = 1, d->classes[1].max = 2;
  std::map<DisplayObject*, double> many;  // the four squares have no value
  for (int i = 0; i < 70000; ++i) {
    DL_Area* a = lxtest::AddFilledSquare(layer, i % 1000, i / 1000, 1, RGB(0, 0, 0));
    // The last ten objects get 1.5 and fall in class 1; the other 69 990 are more than a 16-bit
    // word can hold.
    many[a] = i < 70000 - 10 ? 0.5 : 1.5;
  }
  values = many;
  CountObjectsInTerritoryClasses(layer, -1, 0, 2, d);
  EXPECT_EQ(d->classes[0].count, 69990);
  EXPECT_EQ(d->classes[1].count, 10);
  EXPECT_DOUBLE_EQ(d->classes[0].percentage, 69990 * 100.0 / 70000);
  // The document keeps a 16-bit word: at most 65 535.
  CMemFile file;
  {
    // The archive buffers its output, and its destructor writes the rest to the file. The braces
    // make that happen before the file is read back.
    CArchive out(&file, CArchive::store);
    MapTypeData* slot = d;
    SerializeTerritoryMapData(out, &slot);
  }
  // Storing leaves the position at the end of the file, so it has to go back before loading.
  file.SeekToBegin();
  CArchive in(&file, CArchive::load);
  MapTypeData* read = nullptr;
  SerializeTerritoryMapData(in, &read);
  // Loading creates a new record that no layer holds, so the test has to free it.
  std::unique_ptr<MapTypeData> owner(read);
  auto* back = dynamic_cast<TerritoryMapData*>(read);
  ASSERT_NE(back, nullptr);
  // The stored count stops at the largest word. Cutting off the high bits would give 69 990 - 65
  // 536 = 4454.
  EXPECT_EQ(back->classes[0].count, 65535);
  EXPECT_EQ(back->classes[1].count, 10);
}

TEST_F(TerritoryMapTest, LegendDealsEntriesIntoColumns)
{
  // The flag adds an "All Others" entry to the five territories, so six texts are expected.
  TerritoryMapData* d = Install(5, TF_MARK_OUTSIDE);
  for (int ascending = 0; ascending < 2; ++ascending) {
    LegendLayout layout;
    vkc::InitFixedLabelFormat(&layout.numberFormat);
    layout.columns = 2;
    layout.options = ascending ? LEG_ASCEND : 0;
    layout.gap = 500;
    FONTBUNDLE font;
    font.height = 10;
    ASSERT_TRUE(BuildTerritoryMapLegend(layer, &layout, &font));
    std::vector<const LegendItem*> texts;
    for (const LegendItem& item : layout.items)
      if (item.kind == LegendItem::TEXT)
        texts.push_back(&item);
    ASSERT_EQ(texts.size(), 6u);
    // Three rows in each column; "All Others" last in the second.
    EXPECT_EQ(texts[5]->text, "All Others");
    // Entries fill one column before the next begins: 0 to 2 on the left, 3 to 5 on the right,
    // with entry 3 level with entry 0.
    EXPECT_EQ(texts[0]->rect.left, texts[2]->rect.left);
    EXPECT_LT(texts[2]->rect.left, texts[3]->rect.left);
    EXPECT_EQ(texts[3]->rect.top, texts[0]->rect.top);
    EXPECT_EQ(texts[0]->text, ascending ? "Territory 1" : "Territory 5");
    // Rows step by 0.2 inch plus 0.05 inch.
    EXPECT_EQ(texts[1]->rect.top - texts[0]->rect.top, 25000);
  }
  (void)d;
}

TEST_F(TerritoryMapTest, LegendInClassModeShowsLimitsOnlyWhenCountsAgree)
{
  TerritoryMapData* d = Install(2, TF_BY_CLASSES);
  d->classVarColumn = 1;
  InitTerritoryClasses(d, 2);
  d->classes[0].min = 0, d->classes[0].max = 10;
  d->classes[1].min = 10, d->classes[1].max = 20;
  values = {{squares[0], 1}};
  LegendLayout layout;
  vkc::InitFixedLabelFormat(&layout.numberFormat);
  layout.options = LEG_ASCEND;
  FONTBUNDLE font;
  font.height = 10;
  ASSERT_TRUE(BuildTerritoryMapLegend(layer, &layout, &font));
  std::vector<std::string> texts;
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::TEXT || item.kind == LegendItem::CAPTION)
      texts.push_back(item.text);
  // The caption and one line for each of the two classes. Column index 1 is shown as the letter B.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Column B: Values");
  EXPECT_EQ(texts[1], "0.00 - 10.00");
  // Three classes no longer match two territories, so the limits cannot be paired with them and
  // the names are shown instead.
  InitTerritoryClasses(d, 3);
  layout = LegendLayout();
  layout.options = LEG_ASCEND;
  layout.hideCaption = true;
  ASSERT_TRUE(BuildTerritoryMapLegend(layer, &layout, &font));
  EXPECT_EQ(layout.items[1].text, "Territory 1");
  // Entries cannot be dealt into zero columns, so the builder throws.
  layout = LegendLayout();
  layout.columns = 0;
  LX_EXPECT_THROW(BuildTerritoryMapLegend(layer, &layout, &font), CException);
}

TEST_F(TerritoryMapTest, AddSelectedObjectsIsOneUndoStep)
{
  TerritoryMapData* d = Install(3);
  for (int i = 0; i < 4; ++i) {
    Put(i, 0);
    squares[static_cast<size_t>(i)]->Deselect(false, false);
  }
  squares[1]->Select(0, false, false);
  squares[3]->Select(0, false, false);
  // Valid numbers are 0 to 2 for three territories; 3 is refused and changes nothing.
  EXPECT_FALSE(AddSelectedObjectsToTerritory(3));  // no such territory
  EXPECT_TRUE(AddSelectedObjectsToTerritory(2));
  EXPECT_EQ(Slot(0), 0);
  EXPECT_EQ(Slot(1), 2);
  EXPECT_EQ(Slot(3), 2);
  EXPECT_EQ(d->flag1, 1);  // statistics stale
  // One undo must bring back both squares, because the command records them in a single
  // transaction.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Slot(1), 0);
  EXPECT_EQ(Slot(3), 0);
  // Selecting a territory's objects adds to the selection.
  squares[1]->Deselect(false, false);
  squares[3]->Deselect(false, false);
  Put(2, 1);
  squares[0]->Select(0, false, false);
  // The result counts the territory's objects, here square 2. Square 0 is not in territory 1 but
  // was already selected, and it stays so.
  EXPECT_EQ(SelectObjectsInTerritory(1), 1);
  EXPECT_TRUE(squares[2]->IsSelected());
  EXPECT_TRUE(squares[0]->IsSelected());
  EXPECT_FALSE(squares[1]->IsSelected());
  // A locked layer refuses additions but not selection.
  layer->SetLocked(true, false);
  EXPECT_FALSE(AddSelectedObjectsToTerritory(1));
  // The result is 1 again although square 2 is already selected: members are counted, not changes.
  // Selecting alters no data, so the lock does not prevent it.
  EXPECT_EQ(SelectObjectsInTerritory(1), 1);
}

TEST_F(TerritoryMapTest, DeletingTheActiveTerritoryRenumbersAndUndoes)
{
  TerritoryMapData* d = Install(4);
  for (int i = 0; i < 4; ++i)
    Put(i, i);
  // The name marks the last record, so the test can follow it to its new place and back.
  std::snprintf(d->territories[3].name, sizeof d->territories[3].name, "Fourth");
  d->index = 1;  // territory 2
  // False deletes the active territory, true adds one at the end.
  ASSERT_TRUE(AddOrDeleteTerritory(false));
  ASSERT_EQ(d->numTerritories, 3);
  EXPECT_EQ(Slot(0), 0);
  EXPECT_EQ(Slot(1), -1);  // taken out
  EXPECT_EQ(Slot(2), 1);
  EXPECT_EQ(Slot(3), 2);
  EXPECT_STREQ(d->territories[2].name, "Fourth");
  // The index stays 1 but now stands for the former territory 3, which has moved down into that
  // place.
  EXPECT_EQ(d->index, 1) << "still below the new count: the active one stays";
  ASSERT_TRUE(UndoLastTransaction());
  // Undo has to restore the records, the objects' numbers and the active index together; with some
  // of them left behind, objects would point at the wrong territory.
  ASSERT_EQ(d->numTerritories, 4);
  EXPECT_EQ(Slot(1), 1);
  EXPECT_EQ(Slot(3), 3);
  EXPECT_STREQ(d->territories[3].name, "Fourth");
  EXPECT_EQ(d->index, 1);
  ASSERT_TRUE(AddOrDeleteTerritory(true));
  EXPECT_EQ(d->numTerritories, 5);
  EXPECT_STREQ(d->territories[4].name, "Territory 5");
  // The last one active: deleting it leaves none active.
  d->index = 4;
  ASSERT_TRUE(AddOrDeleteTerritory(false));
  EXPECT_EQ(d->numTerritories, 4);
  // Index 4 is not below the new count of 4, so the active territory is cleared.
  EXPECT_EQ(d->index, -1);
}

TEST_F(TerritoryMapTest, UpdateOfAnotherTypeRecordsNothing)
{
  // The layer has no territory record yet, so there is nothing to update.
  EXPECT_FALSE(UpdateTerritoryMap(layer, nullptr));
  TerritoryMapData* d = Install(2);
  // The object is still a TerritoryMapData; the type is judged by typeId, so this is enough to
  // have the update refused.
  d->typeId = MAPTYPE_HATCH;
  EXPECT_FALSE(UpdateTerritoryMap(layer, nullptr));
}

TEST_F(TerritoryMapTest, SymbolRectangleAroundTheCentroid)
{
  TerritoryMapData* d = Install(2);
  RECT r{};
  EXPECT_FALSE(GetTerritoryMapSymbolRect(layer, squares[0], &r));  // hatched areas have none
  d->drawType = TER_DRAW_CIRCLE;
  d->symbolWidth = 100;  // 0.1 inch: 10 000 units
  // A circle needs a data value. Without one there is no symbol and so no rectangle.
  EXPECT_FALSE(GetTerritoryMapSymbolRect(layer, squares[0], &r));  // no value
  values = {{squares[0], 1}};
  *squares[0]->CentroidRef() = GPOINT{100.5, 200.5};
  ASSERT_TRUE(GetTerritoryMapSymbolRect(layer, squares[0], &r));
  // Half the width of 10 000 units lies on each side of the centroid, and the edges are rounded
  // outwards so that the rectangle covers the symbol: 100.5 - 5000 = -4899.5 gives -4900, and
  // 5100.5 gives 5101.
  EXPECT_EQ(r.left, static_cast<LONG>(std::floor(100.5 - 5000)));
  EXPECT_EQ(r.right, static_cast<LONG>(std::ceil(100.5 + 5000)));
  EXPECT_EQ(r.top, static_cast<LONG>(std::floor(200.5 - 5000)));
}

}  // namespace
