// The symbol map's object: angles, sizes, offsets and columns by name through
// IDispatch, and a put against the same change in the sheet on a twin
// document.
#include "automation/maps/tests/map_object_support.h"
#include "automation/maps/tests/twin_dialog_support.h"

#include "maps/SymbolMap.h"
#include "maps/SymbolMapSheet.h"
#include "mapsheets/MapSheets.h"
#include "thematic/SymbolRecords.h"

namespace {

using namespace maptest;

// Stands in for a worksheet with a single used column. Index 2 counts from 0, so the map object
// knows this column as 3.
std::vector<LayerColumn> OneColumn(PlotLayer*) { return {{2, "Column C: Values", true}}; }

// Gives the document's layer a symbol map without opening a dialog: the sheet is filled from the
// layer, its edit copy changed and then applied. False means that either the filling or the
// applying failed, so callers assert on the result.
bool MakeSymbol(SquaresDoc& d)
{
  CurrentDocScope scope(d.doc, nullptr);
  CSymbolMapSheet sheet(d.layer, &d.doc->GetFontTable(), nullptr);
  if (!sheet.InitFromLayer(0, 2))
    return false;
  SymbolMapData& r = *sheet.GetEditCopy();
  // Sizes are stored in thousandths of an inch: 250 reads back through the object as 0.25. Later
  // tests start from this 50 to 250 pair, so changing it changes the values they expect.
  r.minSize = 50;
  r.maxSize = 250;
  r.symbol.font = -1;
  r.symbol.symbol = 0;
  r.symbol.fillColor = RGB(255, 0, 0);
  r.symbol.lineColor = RGB(255, 0, 0);
  return sheet.Apply();
}

class SymbolObjectTest : public MapObjectFixture {
 protected:
  void SetUp() override
  {
    MapObjectFixture::SetUp();
    RegisterSymbolMap();
    // the sheet with its Data page, as the program starts it
    InstallMapSheets();
    // A fatal failure in SetUp keeps the test body from running, so the tests use the map object
    // without testing it for null.
    ASSERT_TRUE(MakeSymbol(*one));
    map = MapOf(one->layer);
    ASSERT_TRUE(map);
  }
  // Null when the layer's map data is of another type or absent. Most checks fetch the record anew
  // instead of holding a pointer across a put.
  SymbolMapData* Record(PlotLayer* layer) { return dynamic_cast<SymbolMapData*>(layer->GetMapTypeData()); }
  // Reads the double out of the VARIANT without looking at its type or at the call's result, so it
  // suits members that answer a double. Integers and booleans go through Get and their own union
  // field.
  double Number(const char* member) { return Get(map.get(), member).value.dblVal; }
  ComPtr<IDispatch> map;
};

TEST_F(SymbolObjectTest, TypeAndOneObject)
{
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 6);
  ASSERT_EQ(Put(map.get(), "SymbolXOrg", {VariantI4(150)}).hr, S_OK);
  // Compares the pointers themselves: after a put the layer still hands out the very object that
  // SetUp received.
  EXPECT_EQ(MapOf(one->layer).get(), map.get());
  EXPECT_EQ(Record(one->layer)->originX, 150);
}

TEST_F(SymbolObjectTest, AngleRangesAreNormalisedAndOrdered)
{
  // Each angle is first brought into 0 to 360 and cut to whole degrees, then the two are put in
  // order. -90 becomes 270, which is above 45, so the pair reads 45 and 270. 360 stays as it is,
  // while -360 becomes 0.
  struct Case {
    double lo, hi;
    double min, max;
  } cases[] = {
      {-90, 45, 45, 270},
      {350.7, 10.2, 10, 350},
      {30, 120, 30, 120},
      {-360, 360, 0, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lo);
    ASSERT_EQ(Method(map.get(), "SetSymbolAngleRange", {VariantR8(c.lo), VariantR8(c.hi)}).hr, S_OK);
    EXPECT_EQ(Number("MinSymbolAngle"), c.min);
    EXPECT_EQ(Number("MaxSymbolAngle"), c.max);
    EXPECT_EQ(Record(one->layer)->minAngle, c.min);
    EXPECT_EQ(Record(one->layer)->maxAngle, c.max);
  }
  // without arguments: 0 to 90
  ASSERT_EQ(Method(map.get(), "SetSymbolAngleRange").hr, S_OK);
  EXPECT_EQ(Number("MinSymbolAngle"), 0);
  EXPECT_EQ(Number("MaxSymbolAngle"), 90);
  // The message counts arguments from 1, so the bad upper angle is parameter 2 and the bad lower
  // angle in the next call parameter 1.
  Answer a = Method(map.get(), "SetSymbolAngleRange", {VariantR8(0), VariantR8(400)});
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(a.description, "Parameter 2 must be >= -360 and <= 360");
  a = Method(map.get(), "SetSymbolAngleRange", {VariantR8(-361), VariantR8(0)});
  EXPECT_EQ(a.description, "Parameter 1 must be >= -360 and <= 360");
  EXPECT_EQ(Number("MaxSymbolAngle"), 90);
}

TEST_F(SymbolObjectTest, FixedAngles)
{
  // The turn is added before the fraction is cut: -0.5 becomes 359.5 and then 359. Cutting first
  // would give 0.
  struct Case {
    double put;
    double read;
  } cases[] = {{-0.5, 359}, {360, 360}, {45.9, 45}, {-360, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.put);
    ASSERT_EQ(Put(map.get(), "FixedSymbolAngle", {VariantR8(c.put)}).hr, S_OK);
    EXPECT_EQ(Number("FixedSymbolAngle"), c.read);
    EXPECT_EQ(Record(one->layer)->angle, c.read);
  }
  Answer a = Put(map.get(), "FixedSymbolAngle", {VariantR8(361)});
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(a.description, "Parameter 1 must be >= -360 and <= 360");
  // Still the 0 left by the last accepted put, -360; the refused 361 changed nothing.
  EXPECT_EQ(Number("FixedSymbolAngle"), 0);
}

TEST_F(SymbolObjectTest, SizesOffsetsAndTheirLimits)
{
  ASSERT_EQ(Put(map.get(), "MinSymbolSize", {VariantR8(0.3)}).hr, S_OK);
  // a minimum above the maximum is taken; the commit swaps the two
  EXPECT_DOUBLE_EQ(Number("MinSymbolSize"), 0.25);
  // The put of 0.3 is 300 against a stored maximum of 250, so after the swap 250 is the minimum
  // and 300 the maximum.
  EXPECT_DOUBLE_EQ(Number("MaxSymbolSize"), 0.3);
  Answer a = Put(map.get(), "MinSymbolSize", {VariantR8(12)});
  EXPECT_EQ(a.description, "Parameter 1 must be >= 0 and <= 10");
  ASSERT_EQ(Put(map.get(), "SymbolPosXOffset", {VariantR8(-1.5)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->offsetX, -1500);
  EXPECT_EQ(Put(map.get(), "SymbolPosYOffset", {VariantR8(10.5)}).description, "Parameter 1 must be >= -10 and <= 10");
  ASSERT_EQ(Put(map.get(), "SymbolPosOffsetType", {VariantI4(6)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->offsetType, SYM_OFFSET_USER);
  EXPECT_EQ(Get(map.get(), "SymbolPosOffsetType").value.lVal, 6);
  EXPECT_EQ(Put(map.get(), "SymbolPosOffsetType", {VariantI4(7)}).description, "Parameter 1 must be >= 1 and <= 6");
  EXPECT_EQ(Put(map.get(), "SymbolPosOffsetType", {VariantI4(0)}).hr, DISP_E_EXCEPTION);
  // Neither the refused 7 nor the refused 0 touched the type set by the put of 6.
  EXPECT_EQ(Record(one->layer)->offsetType, SYM_OFFSET_USER);
}

TEST_F(SymbolObjectTest, CentimetreDocumentsTakeLengthsInCentimetres)
{
  doc->SetPageUnits(PU_CENTIMETRES);
  ASSERT_EQ(Put(map.get(), "MaxSymbolSize", {VariantR8(12)}).hr, S_OK);
  // 12 cm / 2.54 is 4.7244 inches, kept as 4724 thousandths. Read back that is 11.99896 cm, hence
  // the tolerance below. The limit of 25.4 cm is the same 10 inches.
  EXPECT_EQ(Record(one->layer)->maxSize, 4724);
  EXPECT_NEAR(Number("MaxSymbolSize"), 12, 0.003);
  EXPECT_EQ(Put(map.get(), "MaxSymbolSize", {VariantR8(26)}).description, "Parameter 1 must be >= 0 and <= 25.4");
}

TEST_F(SymbolObjectTest, OptionsAndTheirBooleans)
{
  VARIANT plainOne = VariantBool(false);
  // VARIANT_TRUE is -1, so a member that compares with it and one that tests for nonzero answer
  // differently to this value.
  plainOne.boolVal = 1; // a boolean of 1, not True
  ASSERT_EQ(Put(map.get(), "LinearProportion", {VariantBool(false)}).hr, S_OK);
  // The record keeps the opposite of the property: linear off means the square root flag is on.
  EXPECT_TRUE(Record(one->layer)->flags & SYM_SQUARE_ROOT);
  EXPECT_EQ(Get(map.get(), "LinearProportion").value.boolVal, VARIANT_FALSE);
  // any value but 0 means linear here
  ASSERT_EQ(Put(map.get(), "LinearProportion", {plainOne}).hr, S_OK);
  EXPECT_FALSE(Record(one->layer)->flags & SYM_SQUARE_ROOT);
  EXPECT_EQ(Get(map.get(), "LinearProportion").value.boolVal, VARIANT_TRUE);
  // the minimum at value 0 only with absolute values
  ASSERT_EQ(Put(map.get(), "MapMinSizeToDatVal0", {VariantBool(true)}).hr, S_OK);
  // The put answered S_OK and yet had no effect, so a script learns of it by reading the property
  // back.
  EXPECT_EQ(Get(map.get(), "MapMinSizeToDatVal0").value.boolVal, VARIANT_FALSE);
  ASSERT_EQ(Put(map.get(), "UseAbsoluteValue", {VariantBool(true)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "MapMinSizeToDatVal0", {VariantBool(true)}).hr, S_OK);
  EXPECT_TRUE(Record(one->layer)->flags & SYM_MIN_SIZE_AT_ZERO);
  // elsewhere 1 is not True
  ASSERT_EQ(Put(map.get(), "Color4NegVal", {VariantBool(true)}).hr, S_OK);
  EXPECT_TRUE(Record(one->layer)->flags & SYM_NEGATIVE_COLORS);
  ASSERT_EQ(Put(map.get(), "Color4NegVal", {plainOne}).hr, S_OK);
  EXPECT_FALSE(Record(one->layer)->flags & SYM_NEGATIVE_COLORS);
  ASSERT_EQ(Put(map.get(), "FillColor4NegVal", {VariantI4(0x123456)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->negativeFillColor, 0x123456u);
}

TEST_F(SymbolObjectTest, UserLimitsKeepTheirValuesWhenCleared)
{
  ASSERT_EQ(Method(map.get(), "SetUserLimits", {VariantBool(true), VariantR8(6), VariantR8(14)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "UserLimits").value.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Record(one->layer)->variable.userMin, 6);
  // With the switch off the two numbers are ignored, even in the wrong order as here: no error
  // comes, and 6 and 14 remain.
  ASSERT_EQ(Method(map.get(), "SetUserLimits", {VariantBool(false), VariantR8(5), VariantR8(1)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "UserLimits").value.boolVal, VARIANT_FALSE);
  EXPECT_EQ(Number("UserLimitMinVal"), 6);
  EXPECT_EQ(Number("UserLimitMaxVal"), 14);
}

TEST_F(SymbolObjectTest, TheAngleColumnNeedsOneUsedColumnTheOthersTwo)
{
  SetLayerColumnsHook(OneColumn);
  ASSERT_EQ(Put(map.get(), "SymbolAngleCol", {VariantI4(3)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->angleColumn, 2);
  EXPECT_EQ(Get(map.get(), "SymbolAngleCol").value.lVal, 3);
  // The allowed range comes from the used columns, and column 3 is the single one, so both ends
  // are 3.
  EXPECT_EQ(Put(map.get(), "SymbolAngleCol", {VariantI4(2)}).description, "Parameter 1 must be >= 3 and <= 3");
  // Column 3 exists, yet both members refuse it: the count of used columns decides here, not the
  // number put.
  for (const char* member : {"PIDCol", "VarCol"}) {
    Answer a = Put(map.get(), member, {VariantI4(3)});
    EXPECT_EQ(a.hr, DISP_E_EXCEPTION) << member;
    EXPECT_EQ(a.description, "Insufficient data in worksheet") << member;
  }
  SetLayerColumnsHook(ThreeColumns);
  EXPECT_EQ(Put(map.get(), "PIDCol", {VariantI4(4)}).description, "Parameter 1 must be >= 1 and <= 3");
}

TEST_F(SymbolObjectTest, AFailedRangeWaitsInTheEditCopy)
{
  // With no values left the global range cannot be worked out, so the put fails and the layer's
  // record stays as it was. The object nevertheless reads True, because it answers from its edit
  // copy.
  values.clear();
  Answer a = Put(map.get(), "GlobalData", {VariantBool(true)});
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  EXPECT_FALSE(Record(one->layer)->variable.options & VAR_GLOBAL);
  EXPECT_EQ(Get(map.get(), "GlobalData").value.boolVal, VARIANT_TRUE);
  one->Values(values, {5, 10, 15});
  // A put of an unrelated member commits the whole edit copy, so the waiting GlobalData reaches
  // the record along with the origin once there are values again.
  ASSERT_EQ(Put(map.get(), "SymbolYOrg", {VariantI4(20)}).hr, S_OK);
  EXPECT_TRUE(Record(one->layer)->variable.options & VAR_GLOBAL);
}

TEST_F(SymbolObjectTest, EachPutEqualsTheSameChangeInTheSheet)
{
  SquaresDoc& t = Twin();
  ASSERT_TRUE(MakeSymbol(t));
  // Queued before the sheet is opened below, since the call that opens it is modal and the action
  // has to fill the fields and press OK from inside. The three texts match the three puts made
  // further down.
  AfxQueueModalAction([](CWnd* d) {
    auto* s = static_cast<CSymbolMapSheet*>(d);
    CSymbolOptionsPage& page = s->GetOptionsPage();
    s->SetActivePage(&page); // after the data page where the program has one
    page.SetDlgItemText(101, "0.1");
    page.SetDlgItemText(102, "0.4");
    page.SetDlgItemText(138, "30");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  {
    CurrentDocScope scope(twinDoc.get(), nullptr);
    ASSERT_TRUE(CreateOrEditMapLayer(t.layer, MAP_SYMBOL, false, ""));
  }
  const int undo = doc->m_nUndoCount;
  // Minimum before maximum: the sizes go from 50 and 250 to 100 and 250, then to 100 and 400, so
  // no step triggers the swap.
  ASSERT_EQ(Put(map.get(), "MinSymbolSize", {VariantR8(0.1)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "MaxSymbolSize", {VariantR8(0.4)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "FixedSymbolAngle", {VariantR8(30)}).hr, S_OK);
  // Three puts leave the undo count where it was.
  EXPECT_EQ(doc->m_nUndoCount, undo);
  // Taken after the last put and after the sheet has closed, so both pointers show the final
  // records.
  const SymbolMapData* a = Record(one->layer);
  const SymbolMapData* b = Record(t.layer);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->minSize, b->minSize);
  EXPECT_EQ(a->maxSize, b->maxSize);
  EXPECT_EQ(a->angle, b->angle);
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->variable.column, b->variable.column);
  EXPECT_EQ(a->variable.options, b->variable.options);
  EXPECT_EQ(a->variable.userMin, b->variable.userMin);
  EXPECT_EQ(a->variable.userMax, b->variable.userMax);
  EXPECT_EQ(a->offsetType, b->offsetType);
  EXPECT_EQ(one->layer->m_idColumn, t.layer->m_idColumn);
  auto pa = one->Draw();
  auto pb = t.Draw();
  EXPECT_TRUE(SamePictures(*pa, *pb));
  // the symbols themselves: the same squares on both, the largest value's
  // four times the smallest's (0.4 and 0.1 inch)
  for (size_t i = 0; i < 3; ++i) {
    RECT ra{}, rb{};
    ASSERT_TRUE(GetSymbolMapSymbolRect(one->layer, one->squares[i], &ra)) << i;
    ASSERT_TRUE(GetSymbolMapSymbolRect(t.layer, t.squares[i], &rb)) << i;
    EXPECT_EQ(ra.right - ra.left, rb.right - rb.left) << i;
    EXPECT_EQ(ra.bottom - ra.top, rb.bottom - rb.top) << i;
  }
  RECT smallest{}, largest{};
  ASSERT_TRUE(GetSymbolMapSymbolRect(one->layer, one->squares[0], &smallest));
  ASSERT_TRUE(GetSymbolMapSymbolRect(one->layer, one->squares[2], &largest));
  EXPECT_NEAR(largest.right - largest.left, 4.0 * (smallest.right - smallest.left), 8.0);
}

// The Data page's settings too: a put stores what the sheet's OK stores,
// each side from a fresh copy of the shipped settings file.
TEST_F(SymbolObjectTest, APutStoresTheSettingsTheSheetsOKStores)
{
  SquaresDoc& t = Twin();
  ASSERT_TRUE(MakeSymbol(t));
  // One change written twice, as a put on the object and as an edit in the sheet. The sheet's half
  // fills in the field and sends no OK itself, unlike the action queued in the test above.
  const DialogCase c{"MinSymbolSize", [](IDispatch* m) { return Put(m, "MinSymbolSize", {VariantR8(0.1)}).hr; },
                     [](CWnd* d) {
                       CSymbolOptionsPage& page = static_cast<CSymbolMapSheet*>(d)->GetOptionsPage();
                       static_cast<CSymbolMapSheet*>(d)->SetActivePage(&page);
                       page.SetDlgItemText(101, "0.1");
                     }};
  // Turns a record into text so that the two sides can be compared as strings. Fields not listed
  // here, such as the offsets, do not take part in the comparison.
  const DescribeRecord describe = [](const MapTypeData* m) {
    const auto* r = dynamic_cast<const SymbolMapData*>(m);
    if (!r)
      return std::string("no symbol map");
    std::ostringstream out;
    out << r->minSize << ' ' << r->maxSize << ' ' << r->angle << ' ' << int(r->flags) << ' ' << r->variable.column
        << ' ' << r->variable.options << ' ' << r->variable.userMin << ' ' << r->variable.userMax;
    return out.str();
  };
  // The side changed by the put comes first, the twin changed through the sheet second.
  ExpectPutEqualsDialog(dir, MAP_SYMBOL, c, {doc.get(), one->layer}, {twinDoc.get(), t.layer}, describe,
                        SquaresPicture);
}

} // namespace
