// The chart maps' objects (pie): page lengths and their limits in inch and
// centimetre documents, radii of every variable and of one, enumerations.
#include "automation/maps/tests/map_object_support.h"

#include "maps/BarLayout.h"
#include "thematic/ChartRecords.h"

namespace {

using namespace maptest;

// Each test starts with a pie map on the first document's layer and its automation object in map.
// Values go in through the object and are checked both by reading them back and in the layer's
// record, where lengths are whole thousandths of a page unit.
class PieObjectTest : public MapObjectFixture {
 protected:
  void SetUp() override
  {
    MapObjectFixture::SetUp();
    ASSERT_TRUE(one->MakePie());
    map = MapOf(one->layer);
    ASSERT_TRUE(map);
  }
  PieMapData* Record() { return dynamic_cast<PieMapData*>(one->layer->GetMapTypeData()); }
  ComPtr<IDispatch> map;
};

TEST_F(PieObjectTest, MinDiamSetsEveryMinimumRadius)
{
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 4);
  // The maximum is raised first: its radius of 1.5 stays above the minimum of 0.5 put next, so the
  // commit has no reason to swap them.
  ASSERT_EQ(Put(map.get(), "MaxDiam", {VariantR8(3.0)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "MinDiam", {VariantR8(1.0)}).hr, S_OK);
  // A diameter of 1.0 is a radius of 0.5, stored as 500.
  EXPECT_EQ(Record()->Slices()[0].minRadius, 500);
  EXPECT_DOUBLE_EQ(Get(map.get(), "MinDiam").value.dblVal, 1.0);
  EXPECT_DOUBLE_EQ(Get(map.get(), "MinRad").value.dblVal, 0.5);
  EXPECT_EQ(MapOf(one->layer).get(), map.get());
}

TEST_F(PieObjectTest, PageLengthLimits)
{
  // The limits belong to the page and are converted for the document's unit: 4 inches of diameter
  // are 4 * 2.54 = 10.16 centimetres, and a radius may be half of that, 5.08. The limit itself is
  // accepted.
  struct Case {
    int pageUnits;
    const char* member;
    double value;
    const char* message; // empty: accepted
  } cases[] = {
      {1, "MinDiam", 4.0, ""},
      {1, "MinDiam", 4.01, "Parameter 1 must be >= 0 and <= 4"},
      {1, "MinRad", 2.0, ""},
      {1, "MinRad", 2.01, "Parameter 1 must be >= 0 and <= 2"},
      {2, "MinDiam", 10.2, "Parameter 1 must be >= 0 and <= 10.16"},
      {2, "MinRad", 5.1, "Parameter 1 must be >= 0 and <= 5.08"},
      {1, "PiePosXOffset", -10.5, "Parameter 1 must be >= -10 and <= 10"},
      {1, "Pie3DWallHeight", 4.5, "Parameter 1 must be >= 0 and <= 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    doc->SetPageUnits(c.pageUnits);
    // Read again in each round because the accepted cases change it.
    const int before = Record()->Slices()[0].minRadius;
    Answer a = Put(map.get(), c.member, {VariantR8(c.value)});
    if (*c.message) {
      EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
      EXPECT_EQ(a.description, c.message);
      EXPECT_EQ(a.helpContext, 0x30000u + 5164);
      EXPECT_EQ(Record()->Slices()[0].minRadius, before);
    } else {
      EXPECT_EQ(a.hr, S_OK);
    }
  }
}

TEST_F(PieObjectTest, AMaximumRadiusBelowTheMinimumIsSwappedByItsCommit)
{
  ASSERT_EQ(Put(map.get(), "VarMaxRad", {VariantI4(1), VariantR8(1.0)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "VarMinRad", {VariantI4(1), VariantR8(0.5)}).hr, S_OK);
  // The minimum is 0.5 at this point, so a maximum of 0.2 would reverse the pair. The put succeeds
  // and the two trade places: 200 becomes the minimum and 500 the maximum.
  ASSERT_EQ(Put(map.get(), "VarMaxRad", {VariantI4(1), VariantR8(0.2)}).hr, S_OK);
  EXPECT_DOUBLE_EQ(Get(map.get(), "VarMinRad", {VariantI4(1)}).value.dblVal, 0.2);
  EXPECT_DOUBLE_EQ(Get(map.get(), "VarMaxRad", {VariantI4(1)}).value.dblVal, 0.5);
  EXPECT_EQ(Record()->Slices()[0].minRadius, 200);
  EXPECT_EQ(Record()->Slices()[0].maxRadius, 500);
  // The pie has one variable, so index 2 is already outside.
  Answer index = Get(map.get(), "VarMinRad", {VariantI4(2)});
  EXPECT_EQ(index.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(index.description, "Parameter 1 must be >= 1 and <= 1");
  // The index comes first among the arguments, so a bad length is reported as parameter 2.
  Answer length = Put(map.get(), "VarMinRad", {VariantI4(1), VariantR8(3)});
  EXPECT_EQ(length.description, "Parameter 2 must be >= 0 and <= 2");
}

TEST_F(PieObjectTest, WallHeightsAndBooleans)
{
  ASSERT_EQ(Put(map.get(), "Pie3DMaxWallHeight", {VariantR8(0.25)}).hr, S_OK);
  // Written under one name and read under another: both reach the same height.
  EXPECT_DOUBLE_EQ(Get(map.get(), "Pie3DWallHeight").value.dblVal, 0.25);
  ASSERT_EQ(Put(map.get(), "LinearProportion", {VariantBool(true)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "LinearProportion").value.boolVal, VARIANT_TRUE);
  // The property is the reverse of the stored bit: linear proportion on means that the square root
  // flag is off.
  EXPECT_EQ(Record()->flags & PIE_SQRT_RADIUS, 0);
  VARIANT plainOne;
  plainOne.vt = VT_BOOL;
  // VARIANT_TRUE is -1. A plain 1 in a boolean variant counts as false here, so the put switches
  // linear proportion off again.
  plainOne.boolVal = 1;
  ASSERT_EQ(Put(map.get(), "LinearProportion", {plainOne}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "LinearProportion").value.boolVal, VARIANT_FALSE);
  EXPECT_NE(Record()->flags & PIE_SQRT_RADIUS, 0);
  // 3-D pies only with varying percentages
  ASSERT_EQ(Put(map.get(), "PieSizeMapMethod", {VariantI4(2)}).hr, S_OK);
  // Answers S_OK although the flag stays clear, so a script gets no error for the combination.
  ASSERT_EQ(Put(map.get(), "Pie3D", {VariantBool(true)}).hr, S_OK);
  EXPECT_EQ(Record()->flags & PIE_3D, 0);
}

TEST_F(PieObjectTest, EnumerationsOutsideTheirRangeAreRefused)
{
  // Each value lies one step outside its enumeration, at the lower or the upper end.
  struct Case {
    const char* member;
    int value;
    const char* message;
  } cases[] = {
      {"PiePosOffsetType", 7, "Parameter 1 must be >= 1 and <= 6"},
      {"TextLeadStartArrow", 0, "Parameter 1 must be >= 1 and <= 5"},
      {"TextLeadEndArrow", 6, "Parameter 1 must be >= 1 and <= 5"},
      {"PieSizeMapMethod", 4, "Parameter 1 must be >= 1 and <= 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    Answer a = Put(map.get(), c.member, {VariantI4(c.value)});
    EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(a.description, c.message);
  }
  ASSERT_EQ(Put(map.get(), "TextLeadEndArrow", {VariantI4(3)}).hr, S_OK);
  // Stored from 0, so arrow 3 is kept as 2.
  EXPECT_EQ(Record()->leadEnds.end, 2);
  EXPECT_EQ(Get(map.get(), "TextLeadEndArrow").value.lVal, 3);
}

} // namespace

// ---- the bar map ----------------------------------------------------------------------

namespace {

// The same arrangement as the pie tests, with a bar map on the layer.
class BarObjectTest : public MapObjectFixture {
 protected:
  void SetUp() override
  {
    MapObjectFixture::SetUp();
    ASSERT_TRUE(one->MakeBar());
    map = MapOf(one->layer);
    ASSERT_TRUE(map);
  }
  BarMapData* Record() { return dynamic_cast<BarMapData*>(one->layer->GetMapTypeData()); }
  ComPtr<IDispatch> map;
};

TEST_F(BarObjectTest, TheDataTextSideIsTheFontsAlignment)
{
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 5);
  // The alignment shares its word with other font flags. They are saved here to show that no put
  // disturbs them.
  const WORD otherBits = Record()->font.flags & ~vkc::FONT_HALIGN_MASK;
  struct Case {
    int put;
    // Unlike the pie's enumerations, 0 and 4 are not refused: they are accepted and read back as
    // 1.
    int reads;
  } cases[] = {{2, 2}, {1, 1}, {3, 3}, {0, 1}, {4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.put);
    ASSERT_EQ(Put(map.get(), "BarSideForDataText", {VariantI4(c.put)}).hr, S_OK);
    EXPECT_EQ(Get(map.get(), "BarSideForDataText").value.lVal, c.reads);
    EXPECT_EQ(Get(map.get(), "DataTextToLeft").value.boolVal, c.reads == 2 ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(Record()->font.flags & ~vkc::FONT_HALIGN_MASK, otherBits);
  }
  ASSERT_EQ(Put(map.get(), "DataTextToLeft", {VariantBool(true)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "BarSideForDataText").value.lVal, 2);
  // Side 2 was in force, so switching left off has to pick a side, and it falls back to 1.
  ASSERT_EQ(Put(map.get(), "DataTextToLeft", {VariantBool(false)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "BarSideForDataText").value.lVal, 1);
}

TEST_F(BarObjectTest, WidthOfAVariable)
{
  ASSERT_EQ(Put(map.get(), "Width", {VariantI4(1), VariantR8(0.5)}).hr, S_OK);
  EXPECT_EQ(Record()->Bars()[0].width, 500);
  EXPECT_DOUBLE_EQ(Get(map.get(), "Width", {VariantI4(1)}).value.dblVal, 0.5);
  // The limit itself is accepted, and the refused 4.5 after it must leave these 4000 thousandths
  // in place.
  ASSERT_EQ(Put(map.get(), "Width", {VariantI4(1), VariantR8(4.0)}).hr, S_OK);
  Answer wide = Put(map.get(), "Width", {VariantI4(1), VariantR8(4.5)});
  EXPECT_EQ(wide.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(wide.description, "Parameter 2 must be >= 0 and <= 4");
  EXPECT_EQ(wide.helpContext, 0x30000u + 5164);
  EXPECT_EQ(Record()->Bars()[0].width, 4000);
  Answer index = Put(map.get(), "Width", {VariantI4(0), VariantR8(1)});
  EXPECT_EQ(index.description, "Parameter 1 must be >= 1 and <= 1");
  doc->SetPageUnits(2);
  // The limit follows the page unit at the time of the put: 4 inches are 10.16 centimetres, so
  // 10.2 is just over.
  Answer cm = Put(map.get(), "Width", {VariantI4(1), VariantR8(10.2)});
  EXPECT_EQ(cm.description, "Parameter 2 must be >= 0 and <= 10.16");
}

TEST_F(BarObjectTest, MarkIncrementsAreKeptAndDrawnInBoundedTime)
{
  // Negative, huge and zero increments are all kept as given. Zero comes last on purpose: the
  // check for an empty list of marks below relies on it.
  for (double inc : {-3.0, 1e300, 0.0}) {
    ASSERT_EQ(Put(map.get(), "MarkInc", {VariantI4(1), VariantR8(inc)}).hr, S_OK);
    EXPECT_EQ(Get(map.get(), "MarkInc", {VariantI4(1)}).value.dblVal, inc);
  }
  ASSERT_EQ(Put(map.get(), "Mark", {VariantBool(true)}).hr, S_OK);
  // The bar is 100000 logical units tall. Marks at least one unit apart, with both ends counted,
  // give at most 100001.
  const RECT bar{0, -100000, 100, 0};
  EXPECT_TRUE(BarMarkCoordinates(*Record(), 0, 0, bar).empty()); // an increment of 0 makes no marks
  // a tiny increment: marks one logical unit apart at most, a bounded count
  ASSERT_EQ(Put(map.get(), "MarkInc", {VariantI4(1), VariantR8(1e-9)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "MaxHeight", {VariantI4(1), VariantR8(4.0)}).hr, S_OK);
  EXPECT_LE(BarMarkCoordinates(*Record(), 0, 0, bar).size(), 100001u);
  // the picture is drawn (the loop ends)
  auto picture = one->Draw();
  EXPECT_TRUE(picture);
}

} // namespace
