// Pie, bar and line-graph records: defaults, the size-mapping flag, and the
// class-copying variants.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>

#include "thematic/ChartRecords.h"
#include "thematic_test_support.h"

using namespace lxtest;

namespace {

// Checks chart records made by the Create functions, whose count argument fixes how many slices or
// bars a record holds. A test builds its own records, sets a few fields, runs one operation and
// compares the result with plain numbers. The copies go to targets of equal, smaller and larger
// size, and the line graph test destroys its source before it looks at the copy.
class ChartRecords : public ThematicFixture {};

TEST_F(ChartRecords, PieDefaults)
{
  std::unique_ptr<PieMapData> p(CreatePieMapData(3));
  EXPECT_EQ(3, p->numSlices);
  EXPECT_EQ(3, p->GetVariableCount());
  EXPECT_EQ(20, p->minWallHeight);
  EXPECT_EQ(50, p->maxWallHeight);
  EXPECT_EQ(100, p->textOffset);
  EXPECT_EQ(0xB3B3B3u, p->wallFill.fgColor);
  EXPECT_EQ(0xFFFFFFu, p->wallFill.bgColor);
  EXPECT_EQ(vkc::FP_NONE, p->wallFill.pattern);
  EXPECT_EQ(1.0f, p->wallFill.scale);
  EXPECT_EQ(2, p->wallFill.cover);
  EXPECT_EQ(1.0, p->leadEnds.scale);
  // Index 2 is the last of the three slices, so the check reaches the end of the slice array.
  EXPECT_EQ(nullptr, p->Slices()[2].fill.wrapper);
}

TEST_F(ChartRecords, BarDefaults)
{
  std::unique_ptr<BarMapData> b(CreateBarMapData(4));
  EXPECT_EQ(4, b->GetVariableCount());
  EXPECT_EQ(200, b->horzLead);
  EXPECT_EQ(200, b->vertLead);
  EXPECT_EQ(0xB3B3B3u, b->sideFill3D.fgColor);
  for (int i = 0; i < 4; ++i) {
    // The range starts inverted, minimum above maximum, so a min/max comparison with any value
    // between the two would replace both limits.
    EXPECT_EQ(DBL_MAX, b->Bars()[i].dataMin);
    EXPECT_EQ(-DBL_MAX, b->Bars()[i].dataMax);
    EXPECT_EQ(DBL_MAX, b->Bars()[i].dataExtra);
  }
  std::unique_ptr<LineGraphMapData> g(CreateLineGraphMapData());
  EXPECT_EQ(1, g->GetVariableCount());
  EXPECT_EQ(nullptr, g->columns);
  EXPECT_EQ(0, g->variable.options);
}

TEST_F(ChartRecords, PieFlag1000FollowsSizeMapping)
{
  // Mapping 1 sets bit 0x1000, mappings 0 and 2 clear it, and the other bits stay. Mapping 2 turns
  // 0x1002 into 0x0002, while mapping 1 leaves 0x1002 as it is.
  struct Case {
    int mapping;
    WORD flags;
    WORD expected;
  } cases[] = {
      {0, 0x1000, 0x0000}, {1, 0x0000, 0x1000}, {2, 0x1002, 0x0002}, {1, 0x1002, 0x1002},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PieMapData> p(CreatePieMapData(1));
    p->sizeMapping = c.mapping;
    p->flags = c.flags;
    p->SyncSizeMappingFlag();
    EXPECT_EQ(c.expected, p->flags) << c.mapping;
  }
}

TEST_F(ChartRecords, CopyWithSlicesAndClasses)
{
  std::unique_ptr<PieMapData> pie(CreatePieMapData(2));
  pie->Slices()[1].column = 9;
  pie->Slices()[1].maxRadius = 77;
  pie->textOffset = 5;
  std::unique_ptr<PieMapData> pieSmall(CreatePieMapData(1));
  // A target with one slice has no room for two, so the copy has to end in the internal error.
  EXPECT_TRUE(ThrowsInternalError([&] { pieSmall->CopyWithSlices(*pie); }));
  std::unique_ptr<PieMapData> pieCopy(CreatePieMapData(2));
  pieCopy->CopyWithSlices(*pie);
  EXPECT_EQ(9, pieCopy->Slices()[1].column);
  EXPECT_EQ(77, pieCopy->Slices()[1].maxRadius);
  EXPECT_EQ(5, pieCopy->textOffset);
  EXPECT_EQ(2, pieCopy->numSlices);

  std::unique_ptr<BarMapData> bar(CreateBarMapData(3));
  bar->Bars()[2].thickness = 42;
  bar->Bars()[2].markIncrement = 2.5;
  std::unique_ptr<BarMapData> barSmall(CreateBarMapData(2));
  EXPECT_TRUE(ThrowsInternalError([&] { barSmall->CopyWithClasses(*bar); }));
  std::unique_ptr<BarMapData> barBig(CreateBarMapData(5));
  barBig->CopyWithClasses(*bar);
  EXPECT_EQ(42, barBig->Bars()[2].thickness);
  EXPECT_EQ(5, barBig->numBars);  // the count stays that of the record
  // Bars 0 to 2 have a counterpart in the source. Bar 4 has none and keeps the default minimum it
  // got on creation.
  EXPECT_EQ(DBL_MAX, barBig->Bars()[4].dataMin);
}

// Pies and bars copy the flags, value range, placement offset and outline alike.
template <class Chart>
void ExpectFrameCopied(Chart& source, Chart& target)
{
  // All eight values are different, so two fields swapped by the copy would fail a check.
  source.flags = 0x0421;
  source.rangeMin = -2.5;
  source.rangeMax = 40.0;
  source.offsetType = 3;
  source.offsetX = -12;
  source.offsetY = 34;
  source.outline.color = 0x123456;
  source.outline.width = 7;
  target.CopyFrom(source);
  EXPECT_EQ(0x0421, target.flags);
  EXPECT_EQ(-2.5, target.rangeMin);
  EXPECT_EQ(40.0, target.rangeMax);
  EXPECT_EQ(3, target.offsetType);
  EXPECT_EQ(-12, target.offsetX);
  EXPECT_EQ(34, target.offsetY);
  EXPECT_EQ(0x123456u, target.outline.color);
  EXPECT_EQ(7, target.outline.width);
}

TEST_F(ChartRecords, PieAndBarCopiesKeepRangeOffsetAndOutline)
{
  std::unique_ptr<PieMapData> pie(CreatePieMapData(1)), pieCopy(CreatePieMapData(1));
  ExpectFrameCopied(*pie, *pieCopy);
  std::unique_ptr<BarMapData> bar(CreateBarMapData(1)), barCopy(CreateBarMapData(1));
  ExpectFrameCopied(*bar, *barCopy);
}

TEST_F(ChartRecords, LineGraphCopyOwnsItsColumns)
{
  LineGraphMapData* src = CreateLineGraphMapData();
  src->numColumns = 2;
  src->columns = static_cast<LineGraphColumn*>(std::malloc(2 * sizeof(LineGraphColumn)));
  // Only entry 1 gets values, and it is the only one the checks read; malloc leaves entry 0 unset.
  src->columns[1] = LineGraphColumn{5, 6, 7};
  src->variable.column = 3;
  std::unique_ptr<LineGraphMapData> copy(CreateLineGraphMapData());
  copy->CopyFrom(*src);
  // With the source gone, the values read below must come from a block of the copy's own. A
  // pointer shared with the source could dangle from here on.
  DestroyMapTypeData(src);
  ASSERT_NE(nullptr, copy->columns);
  EXPECT_EQ(2, copy->numColumns);
  EXPECT_EQ(7.0, copy->columns[1].y);
  EXPECT_EQ(3, copy->variable.column);

  // This test begins no transaction, so what counts is the true result and the cleared pointer.
  EXPECT_TRUE(copy->ReleaseBlocksForUndo());
  EXPECT_EQ(nullptr, copy->columns);
}

}  // namespace
