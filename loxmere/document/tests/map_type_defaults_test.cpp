// Remembered defaults of the chart and grid-based maps: an empty settings
// table gives every row's default, bad values are reported with their key
// and replaced, the per-bar profile values, and save then load.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "core/ProgramContext.h"
#include "document/MapTypeDefaults.h"
#include "document/tests/doc_test_support.h"
#include "shell/DefaultSettings.h"
#include "thematic/ChartRecords.h"
#include "thematic/GridMapRecords.h"

namespace {

// Checks how the bar, pie, gridding and line graph records are filled from the settings table, the
// profile and the document's default line and fill. The settings table is shared by the whole
// program, so it is emptied before and after each test. A test puts lines into it with Set, runs a
// loader and compares the record; a rejected value must show up as a dialog naming its key, which
// Reported looks for. The save tests first mark the rows as changeable, then save one record and
// load it into another.
class MapTypeDefaults : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    FreeDefaultSettings();
    // The colours and the width 7 are easy to recognise, so a test can tell that a line or fill
    // was taken from the document.
    vkc::InitLineBundle(&doc->m_defLine, 0x0000FF, 0, 7);
    vkc::InitFillBundle(&doc->m_defFill, 0x00FF00, 0xFFFFFF, 2, -2, 1.0, 2);
  }
  void TearDown() override
  {
    FreeDefaultSettings();
    DocFixture::TearDown();
  }
  static void Set(const std::string& record) { ASSERT_TRUE(ParseSettingRecord(record.c_str(), false)) << record; }
  bool Reported(const char* key) const
  {
    // Dialogs pile up during a test, so a key reported by an earlier load still counts in a later
    // check.
    for (const auto& d : ui.dialogs)
      if (d.text.find(key) != std::string::npos)
        return true;
    return false;
  }
};

TEST_F(MapTypeDefaults, AnEmptyTableGivesEveryBarDefault)
{
  BarMapData bar(3);
  // Starting with all bits set shows that the loader replaces the flags and does not merely add to
  // them.
  bar.flags = 0xFFFF;
  ASSERT_TRUE(LoadBarDefaults(&bar));
  EXPECT_EQ(bar.flags, 0);
  EXPECT_EQ(bar.horzLead, 200);
  EXPECT_EQ(bar.vertLead, 200);
  EXPECT_EQ(bar.offsetType, 0);
  EXPECT_EQ(bar.sideFill3D.fgColor, 0xB3B3B3u);
  EXPECT_EQ(bar.sideFill3D.bgColor, 0xFFFFFFu);
  EXPECT_EQ(bar.sideFill3D.pattern, -1);
  EXPECT_EQ(bar.sideFill3D.scale, 1.0f);
  EXPECT_EQ(bar.sideFill3D.cover, 2);
  // The document's default line and fill.
  EXPECT_EQ(bar.outline.color, 0x0000FFu);
  EXPECT_EQ(bar.baseline.width, 7);
  EXPECT_EQ(bar.baselineFill.fgColor, 0x00FF00u);
  EXPECT_EQ(bar.leadLine.color, 0x0000FFu);
  EXPECT_DOUBLE_EQ(bar.font.height, 3.0);
  EXPECT_EQ(bar.font.bkColor, 0xFFFFFFu);
  EXPECT_EQ(bar.font.flags & 3, 0);
  // The count is 1 although the record was built with 3; loading the defaults does not fill in the
  // bars.
  EXPECT_EQ(bar.numBars, 1);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(MapTypeDefaults, BarFlagsAndTextAlignment)
{
  struct Case {
    const char* value;
    WORD alignment;
  };
  // The setting and the alignment bits are numbered differently: 1 gives 2, 2 gives 1, and both 3
  // and 0 give 0.
  for (const Case& c : {Case{"1", 2}, Case{"2", 1}, Case{"3", 0}, Case{"0", 0}}) {
    Set(std::string("barFlagsTextToLeft = ") + c.value);
    Set("barFlagsStack = 5");
    Set("barFlags3D = 0");
    BarMapData bar(1);
    LoadBarDefaults(&bar);
    EXPECT_EQ(bar.font.flags & 3, c.alignment) << c.value;
    // The flags stay at 128 for each alignment value, so the alignment goes into the low two bits
    // of the font's flags and not into these.
    EXPECT_EQ(bar.flags, 128) << c.value;
  }
  // The upper bound is excluded, so 6 is the first bad value; it is reported and replaced by 0.
  Set("barOffsetType = 6");  // [0, 6)
  BarMapData bar(1);
  LoadBarDefaults(&bar);
  EXPECT_EQ(bar.offsetType, 0);
  EXPECT_TRUE(Reported("barOffsetType"));
}

TEST_F(MapTypeDefaults, AThirdBarTakesTheBarVarsDefaults)
{
  BarMapData old(2);
  // These values differ from the defaults, for example width 40 against 100, so bars carried over
  // can be told from a new one.
  for (int i = 0; i < 2; ++i) {
    old.Bars()[i].width = 40 + i;
    old.Bars()[i].minHeight = 5;
    old.Bars()[i].maxHeight = 900;
    old.Bars()[i].markIncrement = 25.0;
    old.Bars()[i].thickness = 9;
  }
  BarMapData bar(3);
  const int columns[3] = {4, 5, 6};
  FILLBUNDLE fills[3];
  for (int i = 0; i < 3; ++i)
    vkc::InitFillBundle(&fills[i], 0x10 * (i + 1), 0xFFFFFF, 2, -2, 1.0, 2);
  // Bars 0 and 1 come from the old record and only the third is new. Columns and fills are taken
  // from the arguments for the new bar, whose fill colour is 0x10 * 3 = 0x30.
  ASSERT_TRUE(LoadBarMapDefaults(&bar, &old, 3, columns, fills));
  EXPECT_EQ(bar.Bars()[0].width, 40);
  EXPECT_EQ(bar.Bars()[1].width, 41);
  EXPECT_EQ(bar.Bars()[1].maxHeight, 900);
  const BarClass& third = bar.Bars()[2];
  EXPECT_EQ(third.width, 100);
  EXPECT_EQ(third.minHeight, 0);
  EXPECT_EQ(third.maxHeight, 750);
  EXPECT_EQ(third.thickness, 50);
  EXPECT_DOUBLE_EQ(third.baseValue, 0.0);
  EXPECT_DOUBLE_EQ(third.markIncrement, 25.0);  // the first bar's
  EXPECT_EQ(third.fill.fgColor, 0x30u);
  // The minimum starts at the largest double and the maximum at the most negative, an empty range
  // that the first value compared will replace at both ends.
  EXPECT_EQ(third.dataMin, DBL_MAX);
  EXPECT_EQ(third.dataMax, -DBL_MAX);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(bar.Bars()[i].column, columns[i]);
}

TEST_F(MapTypeDefaults, NewBarsReadTheProfile)
{
  CProgramContext& ctx = ProgramContext();
  // The digit ending a profile key is the bar's index from zero: Width0 belongs to the first bar,
  // MaxHeight1 to the second.
  ctx.WriteVersionedProfileString("Bar Vars", "Width0", "33");
  ctx.WriteVersionedProfileString("Bar Vars", "MaxHeight1", "600");
  ctx.WriteVersionedProfileString("Bar Vars", "MarkIncVal0", "12.5");
  ctx.WriteVersionedProfileString("Bar Vars", "MarkIncVal1", "99");  // only bar 0's is read
  BarMapData bar(2);
  const int columns[2] = {1, 2};
  // With no old record both bars are new and read the profile; the fills may be null too.
  ASSERT_TRUE(LoadBarMapDefaults(&bar, nullptr, 2, columns, nullptr));
  EXPECT_EQ(bar.Bars()[0].width, 33);
  EXPECT_EQ(bar.Bars()[1].maxHeight, 600);
  EXPECT_DOUBLE_EQ(bar.Bars()[0].markIncrement, 12.5);
  EXPECT_DOUBLE_EQ(bar.Bars()[1].markIncrement, 12.5);
  // Without a given fill: the document's default fill.
  EXPECT_EQ(bar.Bars()[1].fill.fgColor, 0x00FF00u);
}

TEST_F(MapTypeDefaults, PieDefaultsAndFlags)
{
  PieMapData pie(4);
  ASSERT_TRUE(LoadPieDefaults(&pie));
  EXPECT_EQ(pie.flags, 0);
  EXPECT_EQ(pie.minWallHeight, 20);
  EXPECT_EQ(pie.maxWallHeight, 50);
  EXPECT_EQ(pie.textOffset, 100);
  EXPECT_EQ(pie.wallFill.fgColor, 0xB3B3B3u);
  EXPECT_EQ(pie.outline.color, 0x0000FFu);
  EXPECT_EQ(pie.numSlices, 1);
  Set("pieFlagsMapMinRad2Dat0 = 1");
  Set("pieFlagsPropSqRoot = 1");
  Set("pieSizeMapping = 2");
  Set("pieTextOffset = 150");
  LoadPieDefaults(&pie);
  // Each flag setting adds one bit of its own: 8192 + 8 = 8200.
  EXPECT_EQ(pie.flags, 8192 | 8);
  EXPECT_EQ(pie.sizeMapping, 2);
  EXPECT_EQ(pie.textOffset, 150);
}

TEST_F(MapTypeDefaults, GriddingLimitsAreCheckedWithTheirKeys)
{
  GriddingOptions o;
  LoadGridMapDefaults(&o);
  EXPECT_EQ(o.numSectors, 1);
  EXPECT_EQ(o.dataPerSector, 32);
  EXPECT_EQ(o.maxData, 1000);
  EXPECT_EQ(o.maxIterations, 100000);
  EXPECT_EQ(o.dataMetric, 15);
  EXPECT_TRUE(ui.dialogs.empty());
  Set("gdNumSect = 4");
  // The limit here is another setting, not a constant: 5 empty sectors exceed the 4 sectors just
  // set, so the value is reported and 1 is used.
  Set("gdsMaxEmpty = 5");  // above gdNumSect
  // The word "auto" is a valid way to ask for the default, so 100000 is used without a report.
  Set("gdoMaxIter = auto");
  // Both ends of the interval are excluded, so 2 itself is refused and 1.0 takes its place.
  Set("gdoRelax = 2");     // (0, 2)
  // Letters stand for numeric codes in these two settings: q is stored as 2 and x as 4.
  Set("gdoDrift = q");
  Set("gdoMetric = x");
  LoadGridMapDefaults(&o);
  EXPECT_EQ(o.numSectors, 4);
  EXPECT_EQ(o.maxEmptySectors, 1);
  EXPECT_TRUE(Reported("gdsMaxEmpty"));
  EXPECT_EQ(o.maxIterations, 100000);
  EXPECT_FALSE(Reported("gdoMaxIter"));
  EXPECT_DOUBLE_EQ(o.relaxation, 1.0);
  EXPECT_TRUE(Reported("gdoRelax"));
  EXPECT_EQ(o.drift, 2);
  EXPECT_EQ(o.dataMetric, 4);
}

TEST_F(MapTypeDefaults, GriddingOptionsSaveAndLoadAgain)
{
  // Settings without a persistence mark are never changed by the program.
  for (int i = DS_gdNoSearch; i <= DS_gdoLPOrder; ++i)
    Set(std::string(GetDefSetName(i)) + "+ =");
  GriddingOptions o;
  o.searchRadius1 = 2.5;
  o.searchAngle = -45;
  o.numSectors = 8;
  // This has to stay within numSectors, here 3 against 8, or the load would report it and the
  // round trip would fail.
  o.maxEmptySectors = 3;
  o.dataPerSector = 7;
  o.minData = 2;
  o.maxData = 500;
  o.power = 3.25;
  o.drift = 1;
  o.krigingType = 1;
  o.maxIterations = 12345;
  o.internalTension = 0.5;
  o.relaxation = 1.5;
  o.basisFunction = 4;
  o.dataMetric = 7;
  o.localPolynomialOrder = 3;
  o.quadraticNeighbours = 20;
  SaveGridMapDefaults(&o);
  GriddingOptions back;
  LoadGridMapDefaults(&back);
  // No dialog means that the saved values passed the range checks on their way back in.
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_DOUBLE_EQ(back.searchRadius1, 2.5);
  EXPECT_DOUBLE_EQ(back.searchAngle, -45);
  EXPECT_EQ(back.numSectors, 8);
  EXPECT_EQ(back.maxEmptySectors, 3);
  EXPECT_EQ(back.dataPerSector, 7);
  EXPECT_EQ(back.maxData, 500);
  EXPECT_DOUBLE_EQ(back.power, 3.25);
  EXPECT_EQ(back.drift, 1);
  EXPECT_EQ(back.krigingType, 1);
  EXPECT_EQ(back.maxIterations, 12345);
  EXPECT_DOUBLE_EQ(back.internalTension, 0.5);
  EXPECT_DOUBLE_EQ(back.relaxation, 1.5);
  EXPECT_EQ(back.basisFunction, 4);
  EXPECT_EQ(back.dataMetric, 7);
  EXPECT_EQ(back.localPolynomialOrder, 3);
  EXPECT_EQ(back.quadraticNeighbours, 20);
}

TEST_F(MapTypeDefaults, LineGraphSettingsSaveAndLoadAgain)
{
  // The loop depends on the order of the setting ids: a line graph row placed outside these two
  // ends would not get its mark and would not be saved.
  for (int i = DS_lgFlagsBaseline; i <= DS_lgBreakLine; ++i)
    Set(std::string(GetDefSetName(i)) + "+ =");
  LineGraphMapData fresh;
  ASSERT_TRUE(LoadLineGraphDefaults(&fresh));
  EXPECT_EQ(fresh.width, 500);
  EXPECT_EQ(fresh.graphHeight, 500);
  EXPECT_EQ(fresh.baseHeight, 10);
  EXPECT_EQ(fresh.fill.fgColor, 0x00FF00u);
  EXPECT_EQ(fresh.breakLine.color, 0x0000FFu);
  // The defaults do not choose any columns, so the pointer stays null and the count zero.
  EXPECT_EQ(fresh.columns, nullptr);
  EXPECT_EQ(fresh.numColumns, 0);
  LineGraphMapData r;
  r.flags = 4 | 32;
  r.width = 1200;
  r.graphHeight = 80;
  // Zero is a valid height and must come back as 0, not as the default 10.
  r.baseHeight = 0;
  r.offsetType = 3;
  r.offsetX = -20;
  r.offsetY = 40;
  vkc::InitLineBundle(&r.negativeLine, 0xFF0000, 0, 12);
  vkc::InitFillBundle(&r.profileFill, 0x123456, 0xFFFFFF, 2, -2, 1.0, 2);
  SaveLineGraphDefaults(&r);
  LineGraphMapData back;
  LoadLineGraphDefaults(&back);
  EXPECT_EQ(back.flags, 4 | 32);
  EXPECT_EQ(back.width, 1200);
  EXPECT_EQ(back.graphHeight, 80);
  EXPECT_EQ(back.baseHeight, 0);
  EXPECT_EQ(back.offsetType, 3);
  EXPECT_EQ(back.offsetX, -20);
  EXPECT_EQ(back.offsetY, 40);
  EXPECT_EQ(back.negativeLine.color, 0xFF0000u);
  EXPECT_EQ(back.negativeLine.width, 12);
  EXPECT_EQ(back.profileFill.fgColor, 0x123456u);
  EXPECT_TRUE(ui.dialogs.empty());
  // Width out of [10, 10000]: reported, the default used.
  Set("lgWidth+ = 5");
  // The record still holds the width 1200 from the load before, so the 500 shows that a bad value
  // gives the default and not the previous contents.
  LoadLineGraphDefaults(&back);
  EXPECT_EQ(back.width, 500);
  EXPECT_TRUE(Reported("lgWidth"));
}

}  // namespace
