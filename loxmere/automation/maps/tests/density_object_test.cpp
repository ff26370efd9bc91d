// The dot density map's object: the dots of the largest value against the
// dot value, the dot sum, negative values, and a put against the same change
// in the dialog on a twin document.
#include "automation/maps/tests/map_object_support.h"
#include "automation/maps/tests/twin_dialog_support.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "base/Undo.h"

namespace {

using namespace maptest;

class DensityObjectTest : public MapObjectFixture {
 protected:
  void SetUp() override
  {
    MapObjectFixture::SetUp();
    values.clear();
    one->Values(values, {250, 500, 1000});
    ASSERT_TRUE(one->MakeDensity());
    map = MapOf(one->layer);
    ASSERT_TRUE(map);
  }
  DensityMapData* Record(PlotLayer* layer) { return dynamic_cast<DensityMapData*>(layer->GetMapTypeData()); }
  ComPtr<IDispatch> map;
};

TEST_F(DensityObjectTest, TypeAndOneObject)
{
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 3);
  ASSERT_EQ(Put(map.get(), "MaxDot", {VariantI4(100)}).hr, S_OK);
  EXPECT_EQ(MapOf(one->layer).get(), map.get());
}

TEST_F(DensityObjectTest, DotsOfTheLargestValueAgainstTheDotValue)
{
  struct Case {
    const char* member;
    VARIANT value;
    int maxDots;
    double dotValue;
  } cases[] = {
      {"MaxDot", VariantI4(250), 250, 4.0},
      {"DotValue", VariantR8(3), 333, 1000.0 / 333},
      {"MaxDot", VariantI4(0), 1, 1000.0},
      {"MaxDot", VariantI4(6000), 5000, 0.2},
      {"DotValue", VariantR8(0), 200, 5.0},
      {"DotValue", VariantR8(-5), 200, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    ASSERT_EQ(Put(map.get(), c.member, {c.value}).hr, S_OK);
    EXPECT_EQ(Get(map.get(), "MaxDot").value.lVal, c.maxDots);
    EXPECT_DOUBLE_EQ(Get(map.get(), "DotValue").value.dblVal, c.dotValue);
    EXPECT_EQ(Record(one->layer)->maxDots, c.maxDots);
    EXPECT_DOUBLE_EQ(Record(one->layer)->dotValue, c.dotValue);
  }
}

TEST_F(DensityObjectTest, TheOtherMethodsCountsAreAcceptedAndIgnored)
{
  const int sum = Get(map.get(), "DotSum").value.lVal;
  EXPECT_EQ(Put(map.get(), "DotSum", {VariantI4(77)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "DotSum").value.lVal, sum);
  ASSERT_EQ(Put(map.get(), "Method", {VariantI4(2)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "Method").value.lVal, 2);
  const int dots = Get(map.get(), "MaxDot").value.lVal;
  EXPECT_EQ(Put(map.get(), "MaxDot", {VariantI4(9)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "MaxDot").value.lVal, dots);
  ASSERT_EQ(Put(map.get(), "DotSum", {VariantI4(350)}).hr, S_OK);
  EXPECT_DOUBLE_EQ(Record(one->layer)->dotValue, 1750.0 / 350);
  // any other method is dot ratio
  ASSERT_EQ(Put(map.get(), "Method", {VariantI4(7)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "Method").value.lVal, 1);
}

TEST_F(DensityObjectTest, ADotSumOfNothingDrawsNoDots)
{
  // ten thousand logical units an inch: the dots fit inside the squares
  g_logPerInch = 10000;
  const RECT e{-45000, -45000, 25000, 25000};
  const auto dotPixels = [&] {
    const std::vector<COLORREF> p = ExtentPicture(doc.get(), e, 280, 280);
    return std::count(p.begin(), p.end(), Record(one->layer)->dotSymbol.lineColor);
  };
  ASSERT_GT(dotPixels(), 0) << "the map as made draws dots";
  ASSERT_EQ(Put(map.get(), "Method", {VariantI4(2)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "DotSum", {VariantI4(0)}).hr, S_OK);
  const DensityMapData* r = Record(one->layer);
  EXPECT_EQ(r->dotValue, 0.0);
  for (double v : {250.0, 1000.0})
    EXPECT_EQ(DensityDotCount(*r, v), 0);
  // the picture: the squares' own green only, no dot colour
  EXPECT_EQ(dotPixels(), 0);
}

TEST_F(DensityObjectTest, WithoutAPositiveValueThePutWaitsForTheNextOne)
{
  for (DL_Area* a : one->squares)
    values[a] = 0;
  EXPECT_EQ(Put(map.get(), "VarCol", {VariantI4(3)}).hr, S_FALSE);
  EXPECT_EQ(Get(map.get(), "VarCol").value.lVal, 3); // in the edit copy
  EXPECT_EQ(Record(one->layer)->varColumn, 2);        // not in the layer
  values[one->squares[2]] = 1000;
  ASSERT_EQ(Put(map.get(), "UseAbsoluteValue", {VariantBool(true)}).hr, S_OK);
  EXPECT_TRUE(Record(one->layer)->flags & DENSITY_ABSOLUTE);
  EXPECT_EQ(Get(map.get(), "VarCol").value.lVal, 3);
}

TEST_F(DensityObjectTest, NegativeValuesAreLeftOutWithoutTheAbsoluteValueOption)
{
  // as the dialog's "Ignore negative values": the map is made from the others
  values[one->squares[0]] = -2000;
  ASSERT_EQ(Put(map.get(), "MaxDot", {VariantI4(100)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "GlobalData", {VariantBool(false)}).hr, S_OK);
  EXPECT_DOUBLE_EQ(Record(one->layer)->dotValue, 10.0);
  ASSERT_EQ(Put(map.get(), "UseAbsoluteValue", {VariantBool(true)}).hr, S_OK);
  EXPECT_DOUBLE_EQ(Record(one->layer)->dotValue, 20.0);
}

TEST_F(DensityObjectTest, NoValidValueReportsItsMessage)
{
  values.clear();
  Answer a = Put(map.get(), "GlobalData", {VariantBool(false)});
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(a.description, "Data is nonnumeric or out of limits in column C, or PID is invalid");
}

TEST_F(DensityObjectTest, FlagsAndColoursCommitWithoutRecomputing)
{
  ASSERT_EQ(Put(map.get(), "DiffPos", {VariantBool(true)}).hr, S_OK);
  EXPECT_TRUE(Record(one->layer)->flags & DENSITY_RANDOM);
  values.clear(); // a recompute would fail now
  EXPECT_EQ(Put(map.get(), "Color4NegVal", {VariantBool(true)}).hr, S_OK);
  EXPECT_EQ(Put(map.get(), "FillColor4NegVal", {VariantI4(255)}).hr, S_OK);
  EXPECT_EQ(Put(map.get(), "EdgeColor4NegVal", {VariantI4(0xFF00)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->negativeFillColor, 255u);
  EXPECT_EQ(Record(one->layer)->negativeEdgeColor, 0xFF00u);
  EXPECT_EQ(Get(map.get(), "EdgeColor4NegVal").value.lVal, 0xFF00);
}

// Everything the dot density record keeps, as text.
std::string DensityOf(const MapTypeData* m)
{
  const auto* r = dynamic_cast<const DensityMapData*>(m);
  if (!r)
    return "no dot density map";
  std::ostringstream s;
  s << "flags " << int(r->flags) << " var " << r->varColumn << " sum " << r->dotSum << " max " << r->maxDots
    << " value " << r->dotValue << " negative " << r->negativeFillColor << " " << r->negativeEdgeColor << " dot "
    << r->dotSymbol.font << " " << r->dotSymbol.symbol << " " << r->dotSymbol.size << " " << r->dotSymbol.fillColor
    << " " << r->dotSymbol.lineColor;
  return s.str();
}

TEST_F(DensityObjectTest, MaxDotEqualsTheSameChangeInTheDialog)
{
  SquaresDoc& t = Twin();
  values[t.squares[0]] = 250;
  values[t.squares[1]] = 500;
  values[t.squares[2]] = 1000;
  ASSERT_TRUE(t.MakeDensity());
  ASSERT_EQ(DensityOf(Record(one->layer)), DensityOf(Record(t.layer)));
  // the dots of the largest value typed in the dialog
  const DialogCase c{"MaxDot 250", [](IDispatch* m) { return Put(m, "MaxDot", {VariantI4(250)}).hr; },
                     [](CWnd* d) {
                       d->SetDlgItemText(108, "250");
                       d->SendMessage(WM_COMMAND, MAKEWPARAM(108, EN_CHANGE), 0);
                     }};
  // ten thousand logical units an inch: the dots of 50 thousandths fit
  // inside the squares (a dot is drawn only where all of it does) and take
  // two pixels of the picture of the squares with values
  g_logPerInch = 10000;
  const RECT e{-45000, -45000, 25000, 25000};
  const auto picture = [this, e](CPlotDoc* d) {
    std::vector<COLORREF> p = ExtentPicture(d, e, 280, 280);
    EXPECT_GT(std::count(p.begin(), p.end(), Record(d->GetActiveLayer())->dotSymbol.lineColor), 0) << "no dots";
    return p;
  };
  ExpectPutEqualsDialog(dir, MAP_DENSITY, c, {doc.get(), one->layer}, {twinDoc.get(), t.layer}, DensityOf,
                        picture);
  EXPECT_EQ(Record(one->layer)->maxDots, 250);
  EXPECT_DOUBLE_EQ(Record(one->layer)->dotValue, 4.0);
}

} // namespace
