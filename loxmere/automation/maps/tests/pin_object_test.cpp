// The pin map's object on the sample states and their linked data through
// the real worksheet engine: locating methods, the row condition, string
// classes, angles, the refused enumerations and columns.
#include "automation/maps/tests/map_object_support.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "base/Undo.h"
#include "data/Import.h"
#include "link/tests/link_support.h"
#include "maps/PinClasses.h"
#include "maps/PinCreation.h"
#include "maps/PinLocations.h"
#include "maps/PinMap.h"
#include "maps/PinMapSheet.h"
#include "maps/tests/symbol_road_support.h"
#include "objects/DL_Point.h"
#include "thematic/PrismPinTerritoryRecords.h"

namespace {

using namespace maptest;

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// the sample's columns: A PID, B Name, C Area, D longitude, E latitude, F Rings
constexpr int kName = 1, kArea = 2, kLongitude = 3, kLatitude = 4, kRings = 5;

// StatesRoad supplies the document and the layer with the sample states. SetUp adds a pin map
// placed by coordinates and takes its object, so each test starts with pins already on the layer.
class PinObjectTest : public StatesRoad {
protected:
  void SetUp() override
  {
    StatesRoad::SetUp();
    // The error hook, the map automation and the pin map are set up before the sheet is applied
    // and the first object is asked for.
    InstallAutomationErrorHook();
    mapautomation::InstallMapAutomation();
    RegisterPinMap();
    {
      CurrentDocScope scope(doc.get(), nullptr);
      CPinMapSheet sheet(layer, nullptr);
      // The sheet takes column indexes counting from 0, so the constants go in as they are; the
      // members of the object count from 1, hence the + 1 in the tests.
      ASSERT_TRUE(sheet.InitFromLayer(PINLOC_COORDINATE, -1, -1, 0, kLongitude, kLatitude, -1, kArea, -1));
      ASSERT_TRUE(sheet.Apply());
    }
    map = MapOf(layer);
    ASSERT_TRUE(map);
  }
  void TearDown() override
  {
    // The object is released before the base fixture takes down the document it works on.
    map = ComPtr<IDispatch>();
    StatesRoad::TearDown();
  }
  PinMapData* Record() { return dynamic_cast<PinMapData*>(layer->GetMapTypeData()); }
  // Counts the pins as drawn and not as set. Only points that carry the pin mark are taken, so
  // other points on the layer do not count; the kind is tested before the cast because the list
  // holds objects of several types.
  int Pins()
  {
    int n = 0;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == DOK_POINT && (static_cast<DL_Point*>(o)->m_options & PIN_POINT_MARK))
        ++n;
    }
    return n;
  }
  ComPtr<IDispatch> map;
};

TEST_F(PinObjectTest, TypeAndEveryRowPinned)
{
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 8);
  const int all = Pins();
  EXPECT_GE(all, 48);
  ASSERT_EQ(Put(map.get(), "SymbolFrequency", {VariantI4(2)}).hr, S_OK);
  // Every second row is pinned beginning with the first, so an odd count rounds up: 51 pins leave
  // 26, and 48 leave 24.
  EXPECT_EQ(Pins(), (all + 1) / 2);
  EXPECT_EQ(MapOf(layer).get(), map.get());
}

TEST_F(PinObjectTest, LocatingMethodsAreMappedBothWays)
{
  // The member's numbers are not the stored constants, so each row gives both.
  struct Case {
    LONG put;
    int stored;
  } cases[] = {{4, PINLOC_CITY_STATE}, {2, PINLOC_ZIP}, {1, PINLOC_COORDINATE}};
  // (the other location file is asked for at the commit: not here)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.put);
    // a commit whose rows find no location fails the pins, not the setting
    Put(map.get(), "LocMethod", {VariantI4(c.put)});
    // The get must return the number that was put, even where the commit found no locations: the
    // setting waits in the edit copy.
    EXPECT_EQ(Get(map.get(), "LocMethod").value.lVal, c.put);
  }
  ASSERT_EQ(Put(map.get(), "LocMethod", {VariantI4(4)}).hr, DISP_E_EXCEPTION); // no city in the sample
  EXPECT_EQ(Get(map.get(), "LocMethod").value.lVal, 4);
  // 5 fails the range check before anything is stored, unlike the failed commit above, which keeps
  // its 4.
  EXPECT_EQ(Put(map.get(), "LocMethod", {VariantI4(5)}).description, "Parameter 1 must be >= 1 and <= 4");
  Put(map.get(), "LocMethod", {VariantI4(4)});
  EXPECT_EQ(Get(map.get(), "UseUSZIPCode").value.boolVal, VARIANT_FALSE);
  Put(map.get(), "UseUSZIPCode", {VariantBool(false)});
  // UseUSZIPCode already read False under method 4, yet putting False is not without effect: it
  // moves the method to 1, the coordinates.
  EXPECT_EQ(Get(map.get(), "LocMethod").value.lVal, 1);
}

TEST_F(PinObjectTest, NumbersCompareAsNumbersAndQuotedTextAsText)
{
  // kRings is 5 counting from 0, so the member gets 6, column F.
  ASSERT_EQ(Put(map.get(), "ConditionCol", {VariantI4(kRings + 1)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "ApplyCondition", {VariantBool(true)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "ConditionStr", {VariantBstr("12")}).hr, S_OK);
  // The condition is prepared from the layer's record and not from the object, so this also shows
  // that the puts were committed.
  PinCondition c = PreparePinCondition(*Record());
  EXPECT_TRUE(c.active);
  EXPECT_TRUE(c.numeric);
  EXPECT_EQ(c.number, 12);
  ASSERT_EQ(Put(map.get(), "ConditionStr", {VariantBstr("\"12\"")}).hr, S_OK);
  c = PreparePinCondition(*Record());
  EXPECT_FALSE(c.numeric);
  // The quotes mark the value as text and are dropped for the comparison, while the member still
  // returns them as they were put.
  EXPECT_EQ(c.text, "12");
  EXPECT_EQ(Get(map.get(), "ConditionStr").value.bstrVal, std::string("\"12\""));
}

TEST_F(PinObjectTest, AStarredTextKeepsTheRowsThatBeginWithItInAnyCase)
{
  // The full count is taken before any condition applies and is the measure for the later steps.
  const int all = Pins();
  ASSERT_EQ(Put(map.get(), "ConditionCol", {VariantI4(kName + 1)}).hr, S_OK);
  // Operator 1 is equality and 2, put further down, is its opposite.
  ASSERT_EQ(Put(map.get(), "Operator", {VariantI4(1)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "ConditionStr", {VariantBstr("new*")}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "ApplyCondition", {VariantBool(true)}).hr, S_OK);
  // New Hampshire, New Jersey, New Mexico, New York
  EXPECT_EQ(Pins(), 4);
  // The matching function is also called directly, to show that the star stands for any rest and
  // that case does not matter, on a word that is no state name.
  EXPECT_TRUE(MatchConditionText(0, "new*", "NEWARK"));
  // patterns are for equality only: no name is the text "new*"
  ASSERT_EQ(Put(map.get(), "Operator", {VariantI4(2)}).hr, S_OK);
  EXPECT_EQ(Pins(), all);
  ASSERT_EQ(Put(map.get(), "ConditionStr", {VariantBstr("New York")}).hr, S_OK);
  // Without a star the whole text is compared, so "not equal" drops just the one row of New York.
  EXPECT_EQ(Pins(), all - 1);
  ASSERT_EQ(Put(map.get(), "ApplyCondition", {VariantBool(false)}).hr, S_OK);
  EXPECT_EQ(Pins(), all);
}

TEST_F(PinObjectTest, StringClassesAreSortedWithoutCaseAndCounted)
{
  // The class column is set before the method, so that the string classes are built from the rings
  // and not from the area chosen in SetUp.
  ASSERT_EQ(Put(map.get(), "ClassCol", {VariantI4(kRings + 1)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "PinMethod", {VariantI4(4)}).hr, S_OK);
  const PinMapData* r = Record();
  // The class method was not put here; the string classes report it as 3, the user-defined one.
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3);
  ASSERT_GE(r->numClasses, 2);
  int counted = 0;
  for (int i = 0; i < r->numClasses; ++i) {
    // The sum must equal the number of pins drawn, so no pin is left out or counted in two
    // classes.
    counted += r->classes[i].count;
    if (i > 0) {
      // Strictly less, so the names are in order and no two differ by case alone. They compare as
      // text: "10" would come before "2".
      EXPECT_LT(strcasecmp(r->classes[i - 1].name, r->classes[i].name), 0) << i;
    }
  }
  EXPECT_EQ(counted, Pins());
  EXPECT_STREQ(r->classes[0].name, "1");
  EXPECT_EQ(Get(map.get(), "ClassName", {VariantI4(1)}).value.bstrVal, std::string("1"));
}

TEST_F(PinObjectTest, RefusedValuesLeaveTheSettings)
{
  // The rows go just past a limit where they can. SymbolFrequency is tried only at the low end, as
  // its upper limit is the largest 32-bit number and a VT_I4 cannot exceed it.
  struct Case {
    const char* member;
    VARIANT value;
    const char* message;
  } cases[] = {
      {"SymbolFrequency", VariantI4(0), "Parameter 1 must be >= 1 and <= 2147483647"},
      {"PinMethod", VariantI4(5), "Parameter 1 must be >= 1 and <= 4"},
      {"PinMethod", VariantI4(0), "Parameter 1 must be >= 1 and <= 4"},
      {"Operator", VariantI4(7), "Parameter 1 must be >= 1 and <= 6"},
      {"ClassMethod", VariantI4(6), "Parameter 1 must be >= 1 and <= 5"},
      {"LabelPosOffsetType", VariantI4(7), "Parameter 1 must be >= 1 and <= 6"},
      {"SymbolAngle", VariantR8(360.5), "Parameter 1 must be >= -360 and <= 360"},
      {"LabelPosXOffset", VariantR8(11), "Parameter 1 must be >= -10 and <= 10"},
  };
  // The numbers are copied out, so the comparison does not depend on the record staying the same
  // object.
  struct {
    int frequency, pinMethod, conditionOp;
  } before{Record()->frequency, Record()->pinMethod, Record()->conditionOp};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    Answer a = Put(map.get(), c.member, {c.value});
    EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(a.description, c.message);
  }
  EXPECT_EQ(Record()->frequency, before.frequency);
  EXPECT_EQ(Record()->pinMethod, before.pinMethod);
  EXPECT_EQ(Record()->conditionOp, before.conditionOp);
  // The get is checked besides the record: a value refused by the range check must not wait in the
  // edit copy either.
  EXPECT_EQ(Get(map.get(), "SymbolFrequency").value.lVal, before.frequency);
}

TEST_F(PinObjectTest, TheLabelFormatCommitsIntoTheLayer)
{
  Answer got = Get(map.get(), "LabelFormat");
  ASSERT_EQ(got.hr, S_OK) << got.description;
  ComPtr<IDispatch> format(got.value.pdispVal);
  // The map hands out one format object however often it is asked, so a script may keep it or
  // fetch it anew.
  EXPECT_EQ(Get(map.get(), "LabelFormat").value.pdispVal, format.get());
  ASSERT_EQ(Put(format.get(), "NumDigits", {VariantI4(3)}).hr, S_OK);
  ASSERT_EQ(Put(format.get(), "Thousands", {VariantBool(true)}).hr, S_OK);
  // The puts went to the format object, and the pin map's record has them without any call on the
  // map itself.
  EXPECT_EQ(Record()->labelFormat.digits, 3);
  EXPECT_TRUE(Record()->labelFormat.flags & vkc::LF_THOUSANDS);
  EXPECT_EQ(Get(format.get(), "NumDigits").value.lVal, 3);
  EXPECT_EQ(Put(format.get(), "NumDigits", {VariantI4(16)}).description, "Parameter 1 must be >= 0 and <= 15");
  // The refused 16 leaves the 3 digits of the earlier put in the record.
  EXPECT_EQ(Record()->labelFormat.digits, 3);
}

TEST_F(PinObjectTest, AnglesAndBooleans)
{
  struct Case {
    double put;
    // What the get returns after the put. Negative angles are turned by 360 and the fraction is
    // dropped: -360 gives 0, and -90.5 gives 269.5 and so 269. 360 is kept and not folded to 0.
    double read;
  } cases[] = {{360, 360}, {-360, 0}, {-90.5, 269}};
  for (const Case& c : cases) {
    ASSERT_EQ(Put(map.get(), "SymbolAngle", {VariantR8(c.put)}).hr, S_OK);
    EXPECT_EQ(Get(map.get(), "SymbolAngle").value.dblVal, c.read);
  }
  VARIANT plainOne = VariantBool(false);
  // A VARIANT boolean is True only as -1. The labels are switched on first, so that the put of a
  // plain 1 is seen to switch them off.
  plainOne.boolVal = 1;
  ASSERT_EQ(Put(map.get(), "ShowLabel", {VariantBool(true)}).hr, S_OK);
  EXPECT_TRUE(Record()->flags & PIN_SHOW_LABELS);
  ASSERT_EQ(Put(map.get(), "ShowLabel", {plainOne}).hr, S_OK);
  EXPECT_FALSE(Record()->flags & PIN_SHOW_LABELS);
}

TEST_F(PinObjectTest, BinClassesByTheArea)
{
  EXPECT_EQ(Put(map.get(), "NumClasses", {VariantI4(7)}).hr, S_OK); // uniform symbols: no change
  // The put of 7 answered S_OK, yet a uniform symbol has one class and keeps it.
  EXPECT_EQ(Get(map.get(), "NumClasses").value.lVal, 1);
  // equal intervals first: bin classes under the user-defined method keep
  // their limits, and the one class of the uniform symbol holds no value
  ASSERT_EQ(Put(map.get(), "ClassMethod", {VariantI4(2)}).hr, S_OK);
  Answer bins = Put(map.get(), "PinMethod", {VariantI4(2)});
  ASSERT_EQ(bins.hr, S_OK) << bins.description;
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(3)}).hr, S_OK);
  EXPECT_EQ(Record()->numClasses, 3);
  EXPECT_EQ(Put(map.get(), "NumClasses", {VariantI4(101)}).description, "Parameter 1 must be >= 1 and <= 100");
  // Class 2 takes 100000 to 200000 and its neighbours must meet it, so class 1 ends at 100000 and
  // class 3 starts at 200000.
  Answer set = Method(map.get(), "SetClassMinMaxVals", {VariantI4(2), VariantR8(100000), VariantR8(200000)});
  ASSERT_EQ(set.hr, S_OK) << set.description;
  EXPECT_EQ(Record()->classes[0].max, 100000);
  EXPECT_EQ(Record()->classes[2].min, 200000);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3);
  // An increment of 0 is answered with S_FALSE and must not switch to the standard deviation
  // method; the 3 that came with the limits stays.
  EXPECT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(0)}).hr, S_FALSE);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3);
}

TEST_F(PinObjectTest, ColumnsNeedTheirUsedColumns)
{
  // The label column may be 0, for none; the X column below has 1 as its lowest value.
  EXPECT_EQ(Put(map.get(), "LabelCol", {VariantI4(0)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "LabelCol").value.lVal, 0);
  EXPECT_EQ(Put(map.get(), "XCol", {VariantI4(7)}).description, "Parameter 1 must be >= 1 and <= 6");
  // After the refusal the column is still the one from SetUp: index 3 in the sheet, 4 in the
  // member.
  EXPECT_EQ(Get(map.get(), "XCol").value.lVal, kLongitude + 1);
}

TEST_F(PinObjectTest, PutsEqualTheSameChangeInTheSheetOnATwinDocument)
{
  // the twin: the same states, data and pins, made apart from this document
  auto twin = std::make_unique<CPlotDoc>();
  twin->m_layers.AddLayer(nullptr, true);
  PlotLayer* other = twin->GetActiveLayer();
  {
    CurrentDocScope scope(twin.get(), nullptr);
    // The import runs without questions to the user while this is set, and it is put back to 0
    // once the file is in.
    g_nonInteractive = 1;
    ASSERT_EQ(ImportFilesIntoLayer(other, lxtest::OneFile(lxtest::Sample("us_states.bna")).c_str(), "PrimaryIDField=2",
                                   false),
              1);
    g_nonInteractive = 0;
    // Kept in a string of its own because the link call takes a writable pointer to the path.
    std::string data = lxtest::Sample("us_states.csv");
    ASSERT_TRUE(LinkDataFileToLayer(other, nullptr, data.data(), "", nullptr, false));
    CPinMapSheet sheet(other, nullptr);
    // The arguments are the same as in SetUp, so both pin maps start equal and any later
    // difference comes from the changes below.
    ASSERT_TRUE(sheet.InitFromLayer(PINLOC_COORDINATE, -1, -1, 0, kLongitude, kLatitude, -1, kArea, -1));
    ASSERT_TRUE(sheet.Apply());
  }
  // the puts here, the same choices in the twin's sheet
  const int undo = doc->m_nUndoCount;
  ASSERT_EQ(Put(map.get(), "SymbolAngle", {VariantR8(30)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "ShowLabel", {VariantBool(true)}).hr, S_OK);
  // Both puts have changed the layer, but neither added an undo step.
  EXPECT_EQ(doc->m_nUndoCount, undo);
  {
    CurrentDocScope scope(twin.get(), nullptr);
    CPinMapSheet sheet(other, nullptr);
    // A new sheet is loaded from the twin's layer, its edit copy is changed and Apply commits both
    // changes at once, where the object commits them one by one.
    ASSERT_TRUE(sheet.InitFromLayer(PINLOC_COORDINATE, -1, -1, 0, kLongitude, kLatitude, -1, kArea, -1));
    sheet.Edit()->symbolAngle = 30;
    sheet.Edit()->flags |= PIN_SHOW_LABELS;
    ASSERT_TRUE(sheet.Apply());
  }
  const PinMapData* a = Record();
  const auto* b = dynamic_cast<const PinMapData*>(other->GetMapTypeData());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->symbolAngle, b->symbolAngle);
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->locMethod, b->locMethod);
  EXPECT_EQ(a->numClasses, b->numClasses);
  EXPECT_EQ(a->labelFormat.digits, b->labelFormat.digits);
  // The id column is kept in the layer and not in the record, so it is compared separately.
  EXPECT_EQ(layer->m_idColumn, other->m_idColumn);
  const RECT e = layer->GetExtent();
  // Both documents are drawn with the same extent and size, so the pictures can be compared pixel
  // by pixel.
  const std::vector<COLORREF> mine = Picture(*doc, e, 200, 120), theirs = Picture(*twin, e, 200, 120);
  EXPECT_EQ(mine, theirs);
  // Two blank pictures would also be equal, so at least one pixel must not be white.
  EXPECT_NE(std::count(mine.begin(), mine.end(), RGB(255, 255, 255)), static_cast<long>(mine.size()));
  // The suspension must begin before the reset, so that it covers the destruction of the twin with
  // its layer and pins.
  CUndoSuspendScope suspend;
  twin.reset();
}

} // namespace
