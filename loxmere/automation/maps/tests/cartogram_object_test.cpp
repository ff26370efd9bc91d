// The cartogram map's object: the type, what rebuilds the cartogram and what
// only changes the record, the construction's ranges, negative data, and a
// put against the same change in the dialog on a twin document.
#include "automation/maps/tests/map_object_support.h"

#include "afx/Controls.h"
#include "maps/CartogramMap.h"
#include "maps/CartogramMapDlg.h"

namespace {

using namespace maptest;

// Builds the map through the dialog's own class without running it as a dialog. Columns 0 and 2
// are the ones the object later reports as PIDCol 1 and VarCol 3. False means that the data could
// not be loaded or the build failed.
bool MakeCartogram(SquaresDoc& d)
{
  CurrentDocScope scope(d.doc, nullptr);
  CCartogramMapDlg dlg(d.layer, nullptr);
  if (!dlg.InitFromLayer(false, 0, 2))
    return false;
  return dlg.Apply();
}

// Each test starts with a finished cartogram on the first document's layer and its automation
// object in map. Record asks the layer again on every call, so comparing two of its results shows
// whether a put replaced the record or changed it in place.
class CartogramObjectTest : public MapObjectFixture {
 protected:
  void SetUp() override
  {
    MapObjectFixture::SetUp();
    RegisterCartogramMap();
    // The map type is registered before this build, and the build precedes MapOf, which needs a
    // map on the layer.
    ASSERT_TRUE(MakeCartogram(*one));
    map = MapOf(one->layer);
    ASSERT_TRUE(map);
  }
  // The cast yields null if the layer holds another kind of map.
  CartogramMapData* Record(PlotLayer* layer) { return dynamic_cast<CartogramMapData*>(layer->GetMapTypeData()); }
  ComPtr<IDispatch> map;
};

TEST_F(CartogramObjectTest, TypesAndAnyOtherValueIsDorling)
{
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 13);
  EXPECT_EQ(Get(map.get(), "CartogramType").value.lVal, 1);
  ASSERT_EQ(Put(map.get(), "CartogramType", {VariantI4(2)}).hr, S_OK);
  EXPECT_TRUE(Record(one->layer)->flags & CARTOGRAM_NONCONTIGUOUS);
  EXPECT_EQ(Get(map.get(), "CartogramType").value.lVal, 2);
  // 3 names no type, yet the put succeeds. It clears the noncontiguous flag set by the 2 before
  // it, so the type reads as 1 again.
  ASSERT_EQ(Put(map.get(), "CartogramType", {VariantI4(3)}).hr, S_OK);
  EXPECT_FALSE(Record(one->layer)->flags & CARTOGRAM_NONCONTIGUOUS);
  EXPECT_EQ(Get(map.get(), "CartogramType").value.lVal, 1);
  // The layer still answers with the same object after its map has been changed twice.
  EXPECT_EQ(MapOf(one->layer).get(), map.get());
}

TEST_F(CartogramObjectTest, KeepOptionsChangeTheRecordWithoutRebuilding)
{
  CartogramMapData* before = Record(one->layer);
  // The counter is a running total, so only the difference from a value taken beforehand means
  // anything.
  int built = CartogramComputationCount();
  ASSERT_EQ(Put(map.get(), "KeepCartogram", {VariantBool(true)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "KeepOriginal", {VariantBool(true)}).hr, S_OK);
  EXPECT_EQ(CartogramComputationCount(), built);
  EXPECT_EQ(Record(one->layer), before); // the same record, changed in place
  EXPECT_EQ(before->flags & (CARTOGRAM_KEEP_OBJECTS | CARTOGRAM_KEEP_AREAS),
            CARTOGRAM_KEEP_OBJECTS | CARTOGRAM_KEEP_AREAS);
  EXPECT_EQ(Get(map.get(), "KeepCartogram").value.boolVal, VARIANT_TRUE);
  // each of these builds the cartogram again, once
  struct Case {
    const char* member;
    VARIANT value;
  } rebuilds[] = {
      {"Passes", VariantI4(200)},
      {"LeapForce", VariantR8(0.5)},
      {"ARRatio", VariantR8(0.2)},
      {"CartogramType", VariantI4(2)},
  };
  for (const Case& c : rebuilds) {
    SCOPED_TRACE(c.member);
    // Taken anew in each round, so every put is held to exactly one computation of its own.
    built = CartogramComputationCount();
    ASSERT_EQ(Put(map.get(), c.member, {c.value}).hr, S_OK);
    EXPECT_EQ(CartogramComputationCount(), built + 1);
  }
  EXPECT_EQ(Record(one->layer)->passes, 200);
  EXPECT_EQ(Record(one->layer)->leapForce, 0.5);
  EXPECT_EQ(Record(one->layer)->arRatio, 0.2);
  // The option set at the start has survived all four rebuilds.
  EXPECT_TRUE(Record(one->layer)->flags & CARTOGRAM_KEEP_OBJECTS);
}

TEST_F(CartogramObjectTest, TheConstructionsRangesAreTheDialogs)
{
  // The ranges are open at 0 and closed at 1 for the two ratios, which is why 0 itself is refused.
  // Passes has no upper limit short of the largest 32-bit integer.
  struct Case {
    const char* member;
    VARIANT value;
    const char* message;
  } cases[] = {
      {"Passes", VariantI4(0), "Parameter 1 must be >= 1 and <= 2147483647"},
      {"Passes", VariantI4(-5), "Parameter 1 must be >= 1 and <= 2147483647"},
      {"LeapForce", VariantR8(0), "Parameter 1 must be > 0 and <= 1"},
      {"LeapForce", VariantR8(-0.1), "Parameter 1 must be > 0 and <= 1"},
      {"ARRatio", VariantR8(0), "Parameter 1 must be > 0 and <= 1"},
      {"ARRatio", VariantR8(1.5), "Parameter 1 must be > 0 and <= 1"},
  };
  const int built = CartogramComputationCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    Answer a = Put(map.get(), c.member, {c.value});
    EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(a.description, c.message);
  }
  // A refused value must neither compute anything nor reach the record: the three members still
  // read what the cartogram was made with.
  EXPECT_EQ(CartogramComputationCount(), built);
  EXPECT_EQ(Get(map.get(), "Passes").value.lVal, 500);
  EXPECT_EQ(Get(map.get(), "LeapForce").value.dblVal, 0.25);
  EXPECT_EQ(Get(map.get(), "ARRatio").value.dblVal, 0.4);
  // Exactly 1 is still inside the range.
  ASSERT_EQ(Put(map.get(), "LeapForce", {VariantR8(1)}).hr, S_OK);
}

TEST_F(CartogramObjectTest, NegativeDataNeedAbsoluteValues)
{
  ASSERT_EQ(Put(map.get(), "UseAbsoluteValue", {VariantBool(false)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->absoluteValues, 0);
  // Done after absolute values were switched off, so that first put still finds usable data. The
  // sheet is changed directly, and the GlobalData put that follows serves to make the object read
  // it again.
  one->Values(values, {-5, -10, -15});
  Answer a = Put(map.get(), "GlobalData", {VariantBool(false)});
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(a.description, "There is no valid numeric data (within limits) in column C, or PID is invalid");
  EXPECT_EQ(Record(one->layer)->rangeMax, 15); // the layer keeps its cartogram
  // The same values now count as 5, 10 and 15, so the range becomes 5 to 15.
  ASSERT_EQ(Put(map.get(), "UseAbsoluteValue", {VariantBool(true)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->absoluteValues, 1);
  EXPECT_EQ(Record(one->layer)->rangeMin, 5);
  EXPECT_EQ(Record(one->layer)->rangeMax, 15);
}

TEST_F(CartogramObjectTest, ColumnsAreChecked)
{
  EXPECT_EQ(Get(map.get(), "VarCol").value.lVal, 3);
  EXPECT_EQ(Get(map.get(), "PIDCol").value.lVal, 1);
  // The message shows the sheet's three columns as the limit, so 4 is the first column refused.
  EXPECT_EQ(Put(map.get(), "VarCol", {VariantI4(4)}).description, "Parameter 1 must be >= 1 and <= 3");
  EXPECT_EQ(Get(map.get(), "VarCol").value.lVal, 3);
}

TEST_F(CartogramObjectTest, AnOutlineColourReachesTheRecordWithoutRebuilding)
{
  ComPtr<IDispatch> line;
  {
    Answer a = Get(map.get(), "Line");
    ASSERT_EQ(a.hr, S_OK);
    ASSERT_EQ(a.value.vt, VT_DISPATCH);
    line = ComPtr<IDispatch>(a.value.pdispVal);
  }
  CartogramMapData* before = Record(one->layer);
  const int built = CartogramComputationCount();
  // The colour is put on the line object, not on the map, and must still arrive in the layer's
  // existing record.
  ASSERT_EQ(Put(line.get(), "Color", {VariantI4(RGB(0, 0, 255))}).hr, S_OK);
  EXPECT_EQ(CartogramComputationCount(), built);
  EXPECT_EQ(Record(one->layer), before);
  EXPECT_EQ(before->line.color, RGB(0, 0, 255));
}

TEST_F(CartogramObjectTest, PassesEqualTheSameChangeInTheDialog)
{
  SquaresDoc& t = Twin();
  ASSERT_TRUE(MakeCartogram(t));
  // Queued before the dialog opens, because the modal call below does not return until something
  // closes it. The action enters 120 as the passes and presses OK.
  AfxQueueModalAction([](CWnd* d) {
    d->SetDlgItemText(106, "120");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  {
    CurrentDocScope scope(twinDoc.get(), nullptr);
    ASSERT_TRUE(CreateOrEditMapLayer(t.layer, MAP_CARTOGRAM, false, ""));
  }
  const int undo = doc->m_nUndoCount;
  ASSERT_EQ(Put(map.get(), "Passes", {VariantI4(120)}).hr, S_OK);
  // The put itself adds no undo step to the document.
  EXPECT_EQ(doc->m_nUndoCount, undo);
  const CartogramMapData* a = Record(one->layer);
  const CartogramMapData* b = Record(t.layer);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->passes, 120);
  EXPECT_EQ(a->passes, b->passes);
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->leapForce, b->leapForce);
  EXPECT_EQ(a->arRatio, b->arRatio);
  EXPECT_EQ(a->rangeMin, b->rangeMin);
  EXPECT_EQ(a->rangeMax, b->rangeMax);
  // An assertion, not an expectation, because the loop indexes both arrays by the first map's
  // count.
  ASSERT_EQ(a->numCircles, b->numCircles);
  for (int i = 0; i < a->numCircles; ++i) {
    EXPECT_EQ(a->circles[i].centreX, b->circles[i].centreX);
    EXPECT_EQ(a->circles[i].centreY, b->circles[i].centreY);
    EXPECT_EQ(a->circles[i].scale, b->circles[i].scale);
  }
  // Equal records could still draw differently, so the pictures are compared as well.
  auto pa = one->Draw();
  auto pb = t.Draw();
  EXPECT_TRUE(SamePictures(*pa, *pb));
}

} // namespace
