// The common frame of the map objects and the hatch map's object, driven by
// name through IDispatch in this process: the object's life, puts against
// the same change in the hatch dialog on a twin document, the numbers of
// the members and their errors.
#include "automation/maps/tests/map_object_support.h"
#include "automation/maps/tests/twin_dialog_support.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "afx/Controls.h"
#include "base/Undo.h"
#include "automation/AutoBase.h"
#include "shell/DefaultSettings.h"

namespace {

using namespace maptest;

// Looks the interface up by name in the type library. An unknown name is reported with EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value; the zeroed IID
// then lets the calling test run on.
IID IidOf(const char* name)
{
  const InterfaceInfo* i = LoxmereTypeLibrary().FindInterface(std::string(name));
  EXPECT_NE(i, nullptr) << name;
  return i ? i->iid : IID{};
}

// Each test starts with a two-class hatch map on one->layer and holds its object in map. SetUp
// asserts both steps, so no test body runs with a null object.
class HatchObjectTest : public MapObjectFixture {
 protected:
  void SetUp() override
  {
    MapObjectFixture::SetUp();
    ASSERT_TRUE(one->MakeHatch(2));
    map = MapOf(one->layer);
    ASSERT_TRUE(map);
  }
  // Asks the layer each time, since a committed put can replace the record; a pointer kept from
  // before a put may be stale. The cast gives null when the layer's map is of another kind or has
  // no record.
  HatchMapData* Record(PlotLayer* layer) { return dynamic_cast<HatchMapData*>(layer->GetMapTypeData()); }
  ComPtr<IDispatch> map;
};

TEST_F(HatchObjectTest, TheLayerKeepsOneObjectAcrossPuts)
{
  EXPECT_EQ(MapOf(one->layer).get(), map.get());
  Answer type = Get(map.get(), "Type");
  ASSERT_EQ(type.hr, S_OK);
  EXPECT_EQ(type.value.lVal, 2);
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(3)}).hr, S_OK);
  EXPECT_EQ(MapOf(one->layer).get(), map.get());
  // The put alone has reached the layer's record; no separate apply call is made.
  EXPECT_EQ(Record(one->layer)->numRanges, 3);
  // the kind's interface, IMap and the error information answer; others do not
  void* p = nullptr;
  // p is reused for both names, so the reference that each successful QueryInterface adds must be
  // released inside the loop. A refused query, as for ILayer below, leaves nothing to release.
  for (const char* name : {"IHatchMap", "IMap"}) {
    ASSERT_EQ(map->QueryInterface(IidOf(name), &p), S_OK) << name;
    static_cast<IUnknown*>(p)->Release();
  }
  EXPECT_EQ(map->QueryInterface(IidOf("ILayer"), &p), E_NOINTERFACE);
  ComPtr<ISupportErrorInfo> errors(map.As<ISupportErrorInfo>(IID_ISupportErrorInfo));
  ASSERT_TRUE(errors);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IidOf("IHatchMap")), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IidOf("IMap")), S_OK);
  // An interface of the type library that this object does not implement is answered with S_FALSE,
  // a success code, so the exact value is compared.
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IidOf("ILayer")), S_FALSE);
}

TEST_F(HatchObjectTest, APutIsNoUndoStep)
{
  // The count is taken after SetUp, so the steps that made the map do not enter the comparison.
  // The document must still become modified, or the change could be lost at closing.
  const int before = doc->m_nUndoCount;
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(3)}).hr, S_OK);
  EXPECT_EQ(doc->m_nUndoCount, before);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(HatchObjectTest, TheOldObjectIsCutOffWhenItsRecordGoesAnotherWay)
{
  // another map road (here: the layer back to a base map)
  {
    // The inner block ends the suspension before the object is asked, so the answer below comes
    // from normal running.
    CUndoSuspendScope suspend;
    one->layer->ResetToBaseMap();
  }
  EXPECT_EQ(Get(map.get(), "NumClasses").hr, RPC_E_DISCONNECTED);
  // With no map on the layer there is nothing to hand out: a null pointer, not an object that
  // fails later.
  EXPECT_FALSE(MapOf(one->layer));
}

TEST_F(HatchObjectTest, TheOldObjectIsCutOffWhenItsLayerGoes)
{
  // A second reference is taken before the fixture's own is given up, so held alone keeps the
  // object alive in this test while its layer is deleted.
  ComPtr<IDispatch> held = map;
  map.Reset();
  {
    // The layer list is changed with doc as the current document. After this block one->layer
    // points to a deleted layer, so only the held object is used from here on.
    CurrentDocScope scope(doc.get(), nullptr);
    CUndoSuspendScope suspend;
    doc->GetLayerList().AddLayer("Other", true); // the list keeps one layer at least
    doc->GetLayerList().RemoveLayer(one->layer);  // not journaled: the layer is deleted
  }
  EXPECT_EQ(Put(held.get(), "NumClasses", {VariantI4(3)}).hr, RPC_E_DISCONNECTED);
}

TEST_F(HatchObjectTest, TheUsersOkInTheHatchDialogCutsTheOldObjectOff)
{
  // The action must be queued before the dialog opens, because CreateOrEditMapLayer returns only
  // when the modal dialog has closed. Setting the text moves no focus, so the kill-focus notice
  // that makes the dialog take the 4 is sent by hand ahead of OK.
  AfxQueueModalAction([](CWnd* d) {
    d->SetDlgItemText(103, "4");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(103, EN_KILLFOCUS), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(one->layer, MAP_HATCH, false, ""));
  EXPECT_EQ(Record(one->layer)->numRanges, 4);
  EXPECT_EQ(Get(map.get(), "NumClasses").hr, RPC_E_DISCONNECTED);
  // a new request gets a new object over the dialog's map
  ComPtr<IDispatch> fresh = MapOf(one->layer);
  ASSERT_TRUE(fresh);
  // The old object is still held by map, so the two addresses cannot be equal through reuse of
  // freed memory.
  EXPECT_NE(fresh.get(), map.get());
  EXPECT_EQ(Get(fresh.get(), "NumClasses").value.lVal, 4);
}

TEST_F(HatchObjectTest, AnotherKindOverTheLayerCutsTheOldObjectOff)
{
  {
    CUndoSuspendScope suspend;
    // Making the density map replaces the hatch record, and the old object goes with it. Even
    // Type, which needs no class data, must then answer with the disconnection.
    ASSERT_TRUE(one->MakeDensity());
  }
  EXPECT_EQ(Get(map.get(), "Type").hr, RPC_E_DISCONNECTED);
  ComPtr<IDispatch> density = MapOf(one->layer);
  ASSERT_TRUE(density);
  // The density map's type number is 3, against 2 for the hatch map.
  EXPECT_EQ(Get(density.get(), "Type").value.lVal, 3);
}

TEST_F(HatchObjectTest, TheLayersGetMapHandsOutTheSameObject)
{
  // Attach takes over the reference that LayerObject returns without adding another one.
  ComPtr<IDispatch> layerObject = ComPtr<IDispatch>::Attach(automation::LayerObject(one->layer));
  ASSERT_TRUE(layerObject);
  Answer first = Method(layerObject.get(), "GetMap");
  ASSERT_EQ(first.hr, S_OK);
  ComPtr<IDispatch> a(first.value.pdispVal);
  EXPECT_EQ(a.get(), map.get());
  // A put through the object from GetMap must not make the layer forget it: the second GetMap has
  // to give the same pointer again.
  ASSERT_EQ(Put(a.get(), "NumClasses", {VariantI4(3)}).hr, S_OK);
  Answer again = Method(layerObject.get(), "GetMap");
  ComPtr<IDispatch> b(again.value.pdispVal);
  EXPECT_EQ(b.get(), map.get());
}

// ---- a put equals the dialog ----------------------------------------------------------

std::string ClassesOf(const HatchMapData* r)
{
  // The record is written as text so that a failed comparison shows the differing field. A stream
  // prints doubles with six significant digits by default, so 1234567 and 1234568 both come out as
  // 1.23457e+06 and count as equal here.
  std::ostringstream s;
  s << "ranges " << r->numRanges << " extra " << r->numExtraClasses << " method " << r->rangeType << " draw "
    << r->drawType << " width " << r->symbolWidth << " var " << r->varColumn << " flags " << int(r->flags) << "\n";
  // The loop runs over GetClassCount rather than numRanges, so it follows the record's own count
  // of classes.
  for (int i = 0; i < r->GetClassCount(); ++i) {
    const HatchClass& c = r->Classes()[i];
    s << int(c.classFlags) << " " << c.min << " " << c.max << " " << c.count << " " << c.percentage << " "
      << c.fill.fgColor << " " << c.fill.bgColor << " " << c.name << "\n";
  }
  return s.str();
}

TEST_F(HatchObjectTest, EachPutEqualsTheSameChangeInTheDialog)
{
  // Each case pairs a put with the same change in the dialog. The lists in the dialog count from 0
  // and the members from 1: method 5 is entry 4, method 4 is entry 3 and DrawType 2 is entry 1.
  // The order matters, since the loop makes no fresh documents and the increment case follows the
  // choice of standard deviation.
  const DialogCase cases[] = {
      {"NumClasses 3", [](IDispatch* m) { return Put(m, "NumClasses", {VariantI4(3)}).hr; },
       [](CWnd* d) { SetText(d, 103, "3"); }},
      {"natural breaks",
       [](IDispatch* m) { return Put(m, "ClassificationMethod", {VariantI4(5)}).hr; },
       [](CWnd* d) { Choose(d, 115, 4); }},
      {"DrawType 2", [](IDispatch* m) { return Put(m, "DrawType", {VariantI4(2)}).hr; },
       [](CWnd* d) { Choose(d, 114, 1); }},
      // standard deviation classes: their count follows from the increment
      {"standard deviation", [](IDispatch* m) { return Put(m, "ClassificationMethod", {VariantI4(4)}).hr; },
       [](CWnd* d) { Choose(d, 115, 3); }},
      {"StdDevIncrementValue 0.5",
       [](IDispatch* m) {
         // The increment is read back at once, while the result of the put is kept for the common
         // check. The value must come back as exactly 0.5 and not as one recomputed from the
         // classes.
         const HRESULT hr = Put(m, "StdDevIncrementValue", {VariantR8(0.5)}).hr;
         EXPECT_EQ(Get(m, "StdDevIncrementValue").value.dblVal, 0.5);
         return hr;
       },
       [](CWnd* d) { SetText(d, 120, "0.5"); }},
  };
  // The twin gets the same two-class map that SetUp gave the first document, so both start alike.
  ASSERT_TRUE(Twin().MakeHatch(2));
  // A record of another kind gives a fixed text instead of a null access, so a wrong map shows up
  // as a difference in the descriptions.
  const auto describe = [](const MapTypeData* m) {
    const auto* r = dynamic_cast<const HatchMapData*>(m);
    return r ? ClassesOf(r) : std::string("no hatch map");
  };
  // ten thousand logical units an inch: the circles of a quarter inch
  // (DrawType 2) take ten pixels of the squares' picture
  g_logPerInch = 10000;
  // The extent is 100000 units wide, ten inches at 10000 units an inch. Over 400 pixels that is 40
  // pixels an inch, and a quarter inch takes 10.
  const RECT e{-50000, -50000, 50000, 50000};
  const auto picture = [e](CPlotDoc* d) { return ExtentPicture(d, e, 400, 400); };
  for (const DialogCase& c : cases) {
    ExpectPutEqualsDialog(dir, MAP_HATCH, c, {doc.get(), one->layer}, {twinDoc.get(), twin->layer}, describe,
                          picture);
    // The value range is kept in the layer and not in the record, so the description made by
    // ClassesOf does not cover it.
    EXPECT_EQ(one->layer->m_valueMin, twin->layer->m_valueMin);
    EXPECT_EQ(one->layer->m_valueMax, twin->layer->m_valueMax);
  }
}

// ---- numbers of the common members ---------------------------------------------------

std::vector<LayerColumn> ColumnsCtoF(PlotLayer*)
{
  // The indexes count from 0 while the members count from 1: columns C to F are 2 to 5 here and 3
  // to 6 in a put, which are the bounds the message names.
  return {{2, "Column C: PID", false}, {3, "Column D", true}, {4, "Column E", true}, {5, "Column F", true}};
}
// A sheet with a single used column, for the case where the number itself is right but the data is
// too little.
std::vector<LayerColumn> OneColumn(PlotLayer*) { return {{2, "Column C: Values", true}}; }

TEST_F(HatchObjectTest, ColumnPutsCheckTheUsedColumns)
{
  // The hook replaces the layer's column list, so the test needs no worksheet.
  SetLayerColumnsHook(ColumnsCtoF);
  ASSERT_EQ(Put(map.get(), "PIDCol", {VariantI4(3)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "PIDCol").value.lVal, 3);
  Answer bad = Put(map.get(), "PIDCol", {VariantI4(7)});
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(bad.description, "Parameter 1 must be >= 3 and <= 6");
  EXPECT_EQ(bad.source, "Loxmere.Application.1");
  // The help context is a common base plus a number of its own for each message: 5164 for the
  // range here, 5057 for the insufficient data below.
  EXPECT_EQ(bad.helpContext, 0x30000u + 5164);
  EXPECT_EQ(Get(map.get(), "PIDCol").value.lVal, 3); // unchanged
  // 0 lies below the lowest used column and is still accepted by PIDCol, and it reads back as 0.
  EXPECT_EQ(Put(map.get(), "PIDCol", {VariantI4(0)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "PIDCol").value.lVal, 0);
  EXPECT_EQ(Put(map.get(), "VarCol", {VariantI4(2)}).hr, DISP_E_EXCEPTION);
  SetLayerColumnsHook(OneColumn);
  // Column 3 is the one used column, index 2, so the refusal comes from the count of columns and
  // not from the range check.
  Answer single = Put(map.get(), "VarCol", {VariantI4(3)});
  EXPECT_EQ(single.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(single.description, "Insufficient data in worksheet");
  EXPECT_EQ(single.helpContext, 0x30000u + 5057);
}

TEST_F(HatchObjectTest, GlobalDataAndUserLimits)
{
  // global data over the fixture's values (no worksheet rows) classifies
  // nothing: S_FALSE, and the value waits in the edit copy
  EXPECT_EQ(Put(map.get(), "GlobalData", {VariantBool(true)}).hr, S_FALSE);
  // The get answers from the edit copy, while the record on the layer still lacks the flag. Both
  // sides are checked because S_FALSE means they differ.
  EXPECT_EQ(Get(map.get(), "GlobalData").value.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Record(one->layer)->flags & HATCH_GLOBAL_DATA, 0);
  VARIANT plainOne;
  plainOne.vt = VT_BOOL;
  plainOne.boolVal = 1; // a boolean of 1, not True: only True (-1) sets the option
  ASSERT_EQ(Put(map.get(), "GlobalData", {plainOne}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "GlobalData").value.boolVal, VARIANT_FALSE);
  EXPECT_EQ(Record(one->layer)->flags & HATCH_GLOBAL_DATA, 0);

  const double min0 = Get(map.get(), "UserLimitMinVal").value.dblVal;
  const double max0 = Get(map.get(), "UserLimitMaxVal").value.dblVal;
  // With the switch off the two numbers are ignored, even though 5 and 1 are out of order; the
  // limits read before must come back unchanged.
  ASSERT_EQ(Method(map.get(), "SetUserLimits", {VariantBool(false), VariantR8(5), VariantR8(1)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "UserLimits").value.boolVal, VARIANT_FALSE);
  EXPECT_EQ(Get(map.get(), "UserLimitMinVal").value.dblVal, min0);
  EXPECT_EQ(Get(map.get(), "UserLimitMaxVal").value.dblVal, max0);
  // With the switch on the limits are stored as given. The minimum 5 stays above the maximum 1,
  // neither swapped nor refused.
  Method(map.get(), "SetUserLimits", {VariantBool(true), VariantR8(5), VariantR8(1)});
  EXPECT_EQ(Get(map.get(), "UserLimits").value.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Get(map.get(), "UserLimitMinVal").value.dblVal, 5.0);
  EXPECT_EQ(Get(map.get(), "UserLimitMaxVal").value.dblVal, 1.0);
  // the defaults of the optional limits
  Method(map.get(), "SetUserLimits", {VariantBool(true)});
  EXPECT_EQ(Get(map.get(), "UserLimitMinVal").value.dblVal, 0.0);
  EXPECT_EQ(Get(map.get(), "UserLimitMaxVal").value.dblVal, 10000000.0);
}

// ---- the hatch map's numbers ---------------------------------------------------------

TEST_F(HatchObjectTest, SetClassMinMaxValsMovesTheNeighbours)
{
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(4)}).hr, S_OK);
  HatchMapData* r = Record(one->layer);
  // Copied as a number, because the record that r points to may be replaced by the next put. For
  // the same reason r is fetched again after each call.
  const double lowFirst = r->Classes()[0].min;
  ASSERT_EQ(Method(map.get(), "SetClassMinMaxVals", {VariantI4(2), VariantR8(10), VariantR8(12)}).hr, S_OK);
  r = Record(one->layer);
  EXPECT_EQ(r->rangeType, CLASS_USER_DEFINED);
  EXPECT_EQ(r->Classes()[0].max, 10);
  // Class 1 now ends at 10, so its minimum may not stay above that: a lower one is kept, a higher
  // one comes down to 10.
  EXPECT_EQ(r->Classes()[0].min, std::min(lowFirst, 10.0));
  EXPECT_EQ(r->Classes()[1].min, 10);
  EXPECT_EQ(r->Classes()[1].max, 12);
  EXPECT_EQ(r->Classes()[2].min, 12);
  EXPECT_GE(r->Classes()[2].max, 12);
  // The user-defined method reads as 3. Setting limits by hand switches to it without a put of
  // ClassificationMethod.
  EXPECT_EQ(Get(map.get(), "ClassificationMethod").value.lVal, 3);
  // a maximum beyond the next classes' maxima carries them along: each
  // minimum above its maximum raises the maximum; class 1 keeps its minimum
  // below 10
  ASSERT_EQ(Method(map.get(), "SetClassMinMaxVals", {VariantI4(2), VariantR8(10), VariantR8(20)}).hr, S_OK);
  r = Record(one->layer);
  // The table below gives lowFirst as the minimum of class 1, which holds only if it was not
  // pulled down to 10 by the first call.
  ASSERT_LT(lowFirst, 10);
  // Class 2 now ends at 20, so class 3 starts at 20 and its lower maximum rises to 20; class 4
  // follows in the same way. Both end with no width.
  const double limits[4][2] = {{lowFirst, 10}, {10, 20}, {20, 20}, {20, 20}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r->Classes()[i].min, limits[i][0]) << "class " << i + 1;
    EXPECT_EQ(r->Classes()[i].max, limits[i][1]) << "class " << i + 1;
  }
  // limits out of order are refused by the class check and not committed
  Answer bad = Method(map.get(), "SetClassMinMaxVals", {VariantI4(2), VariantR8(30), VariantR8(20)});
  // The minimum 30 lies above the maximum 20. The layer's record still has 10 as the minimum of
  // class 2 afterwards.
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(bad.description, "Range 2 limits are out of order or not conformal to overall limits");
  EXPECT_EQ(Record(one->layer)->Classes()[1].min, 10);
}

TEST_F(HatchObjectTest, SpecialClassesAndNames)
{
  // two classes and a No Data class
  EXPECT_EQ(Get(map.get(), "ClassIndexOfNoData").value.lVal, 3);
  // Class indexes count from 1, so 0 is free to say that the map has no such class.
  EXPECT_EQ(Get(map.get(), "ClassIndexOfAllOthers").value.lVal, 0);
  const std::string forty(40, 'x');
  ASSERT_EQ(Put(map.get(), "ClassName", {VariantI4(1), VariantBstr(forty)}).hr, S_OK);
  // A name that is too long is no error: the put answers S_OK and the first 31 characters are
  // kept, in the object and in the record alike.
  EXPECT_EQ(Get(map.get(), "ClassName", {VariantI4(1)}).value.bstrVal, std::string(31, 'x'));
  EXPECT_EQ(std::string(Record(one->layer)->Classes()[0].name), std::string(31, 'x'));
  Answer bad = Get(map.get(), "ClassName", {VariantI4(4)});
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(bad.description, "Parameter 1 must be >= 1 and <= 3");
  // a special class's limits leave the value classes and the method alone
  const HatchMapData* r = Record(one->layer);
  // These are copied as values because the call below may replace the record they are read from.
  const double firstMax = r->Classes()[0].max, secondMin = r->Classes()[1].min;
  const WORD method = r->rangeType;
  // Class 3 is the No Data class. The same call on a value class would move its neighbours and
  // switch the method to user-defined.
  ASSERT_EQ(Method(map.get(), "SetClassMinMaxVals", {VariantI4(3), VariantR8(-5), VariantR8(-1)}).hr, S_OK);
  r = Record(one->layer);
  EXPECT_EQ(r->Classes()[0].max, firstMax);
  EXPECT_EQ(r->Classes()[1].min, secondMin);
  EXPECT_EQ(r->rangeType, method);
  EXPECT_EQ(Get(map.get(), "ClassMinVal", {VariantI4(3)}).value.dblVal, -5.0);
}

TEST_F(HatchObjectTest, WidthAndClassCountBounds)
{
  // One row for each put, with the page units it runs under, since the bounds of the width are
  // given in those units.
  struct Case {
    int pageUnits;
    const char* member;
    VARIANT value;
    const char* message; // empty: accepted
  } cases[] = {
      {1, "CircleOrSquareWidth", VariantR8(0.005), "Parameter 1 must be >= 0.01 and <= 4"},
      {1, "CircleOrSquareWidth", VariantR8(0.5), ""},
      {2, "CircleOrSquareWidth", VariantR8(11), "Parameter 1 must be >= 0.0254 and <= 10.16"},
      {2, "CircleOrSquareWidth", VariantR8(10), ""},
      {1, "NumClasses", VariantI4(0), "Parameter 1 must be >= 1 and <= 100"},
      {1, "NumClasses", VariantI4(101), "Parameter 1 must be >= 1 and <= 100"},
      {1, "DrawType", VariantI4(4), "Parameter 1 must be >= 1 and <= 3"},
      {1, "ClassificationMethod", VariantI4(0), "Parameter 1 must be >= 1 and <= 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.pageUnits));
    // The units must be set before the put, because both the check and the message use them: 0.01
    // and 4 in unit 1 become 0.0254 and 10.16 in unit 2, each times 2.54.
    doc->SetPageUnits(c.pageUnits);
    // Taken anew for each case, as the accepted widths before it have changed the record.
    const std::string before = ClassesOf(Record(one->layer));
    Answer a = Put(map.get(), c.member, {c.value});
    if (*c.message) {
      EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
      EXPECT_EQ(a.description, c.message);
      EXPECT_EQ(ClassesOf(Record(one->layer)), before);
    } else {
      EXPECT_EQ(a.hr, S_OK);
    }
  }
  doc->SetPageUnits(2);
  Put(map.get(), "CircleOrSquareWidth", {VariantR8(10)});
  // The width is stored in thousandths of an inch: 10 / 2.54 is 3.93701, kept as 3937. Read back
  // that is 9.99998, so the get is compared with a tolerance.
  EXPECT_EQ(Record(one->layer)->symbolWidth, 3937);
  EXPECT_NEAR(Get(map.get(), "CircleOrSquareWidth").value.dblVal, 10.0, 0.001);
}

TEST_F(HatchObjectTest, NumClassesOfTheCurrentCountChangesNothing)
{
  // The pointer itself is compared and not the content: a rebuild with equal classes would also
  // count as a failure.
  const HatchMapData* before = Record(one->layer);
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(2)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer), before); // no new record, no rebuild
}

TEST_F(HatchObjectTest, StdDevIncrement)
{
  const HatchMapData* before = Record(one->layer);
  const double inc = Get(map.get(), "StdDevIncrementValue").value.dblVal;
  // Putting back the value just read must not commit, nor switch the method to standard deviation.
  ASSERT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(inc)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer), before);
  // An increment of 0 raises no error; S_FALSE says that nothing was done, and the record stays.
  EXPECT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(0)}).hr, S_FALSE);
  EXPECT_EQ(Record(one->layer), before);
  ASSERT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(0.5)}).hr, S_OK);
  // The put of an increment also chooses the standard deviation method, number 4.
  EXPECT_EQ(Get(map.get(), "ClassificationMethod").value.lVal, 4);
  // the increment is kept: the classes are half a standard deviation wide
  EXPECT_EQ(Get(map.get(), "StdDevIncrementValue").value.dblVal, 0.5);
  const HatchMapData* r = Record(one->layer);
  ASSERT_GE(r->numRanges, 3);
  // The width is worked out before the next put, which may free the record behind r. The assertion
  // above makes sure that class 2 exists and is not the last one.
  const double width = r->Classes()[1].max - r->Classes()[1].min;
  ASSERT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(1.0)}).hr, S_OK);
  const HatchMapData* wider = Record(one->layer);
  ASSERT_GE(wider->numRanges, 2);
  // Doubling the increment must double the class width. The tolerance grows with the width, and
  // the small constant keeps it above zero for very narrow classes.
  EXPECT_NEAR(wider->Classes()[1].max - wider->Classes()[1].min, 2 * width, 1e-6 * std::fabs(width) + 1e-9);
}

TEST_F(HatchObjectTest, AFailingApplyNeverAnswersSuccessAndKeepsTheLayer)
{
  const HatchMapData* before = Record(one->layer);
  const std::string classes = ClassesOf(before);
  const std::vector<COLORREF> picture = SquaresPicture(doc.get());
  const int idColumn = one->layer->m_idColumn;
  const std::string dataPath = one->layer->m_dataPath;
  // The switch outlasts this put and must be turned off again below. The checks in between are
  // EXPECT and not ASSERT, so a failed one cannot leave the test with the switch still on.
  mapautomation::SetFailingApplyForTest(true);
  Answer a = Put(map.get(), "NumClasses", {VariantI4(3)});
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  // rfind from position 0 finds the text only at the very start, so this checks the beginning and
  // leaves the rest of the message open.
  EXPECT_EQ(a.description.rfind("Internal Error", 0), 0u) << a.description;
  EXPECT_EQ(Record(one->layer), before);
  EXPECT_EQ(ClassesOf(Record(one->layer)), classes);
  // the layer's link and picture as they were
  EXPECT_EQ(one->layer->m_idColumn, idColumn);
  EXPECT_EQ(std::string(one->layer->m_dataPath), dataPath);
  EXPECT_EQ(SquaresPicture(doc.get()), picture);
  mapautomation::SetFailingApplyForTest(false);
  // the object still answers and the value waits in the edit copy
  ASSERT_EQ(Put(map.get(), "DrawType", {VariantI4(1)}).hr, S_OK);
  // The count of 3 comes from the put that failed: the commit of DrawType carried the waiting
  // value along.
  EXPECT_EQ(Record(one->layer)->numRanges, 3);
}

TEST_F(HatchObjectTest, ParentIsTheLayersObjectAndGoesWithTheLayer)
{
  Answer parent = Get(map.get(), "Parent");
  ASSERT_EQ(parent.hr, S_OK);
  ASSERT_EQ(parent.value.vt, VT_DISPATCH);
  ComPtr<IDispatch> layerObject(parent.value.pdispVal);
  ASSERT_TRUE(layerObject);
  // The name ties the returned object to this very layer; a non-null pointer alone would not show
  // whose object it is.
  EXPECT_EQ(Get(layerObject.get(), "Name").value.bstrVal, std::string(one->layer->GetName().c_str()));
  {
    CUndoSuspendScope suspend;
    one->layer->ResetToBaseMap();
  }
  // cut off: the answer is the disconnection, never a stale pointer
  EXPECT_EQ(Get(map.get(), "Parent").hr, RPC_E_DISCONNECTED);
}

} // namespace
