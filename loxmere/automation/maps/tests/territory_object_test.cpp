// The territory map's object on the sample states and their linked data
// through the real worksheet engine: territory numbers by PID, territories
// by grid, the statistics options and their refused arrays, and the
// assignments written into the worksheet.
#include "automation/maps/tests/map_object_support.h"
#include "automation/maps/tests/twin_dialog_support.h"

#include <algorithm>
#include <sstream>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/TerritoryMap.h"
#include "maps/TerritoryMapSheet.h"
#include "maps/tests/symbol_road_support.h"
#include "objects/DisplayList.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

using namespace maptest;

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// the sample's columns: A PID, B Name, C Area, D longitude, E latitude, F Rings
constexpr int kArea = 2;

// Each test starts with a finished territory map of the area column, built through the property
// sheet, and drives it from outside through Put, Get and Method on the automation object in map.
// Results are checked on three sides: the values the object returns, the layer's record from
// Record(), and the worksheet cells from Cell(). Territory numbers count from one in the object's
// calls and from zero in the record and in GetObjectTerritory, so 1 there is 0 here.
class TerritoryObjectTest : public StatesRoad {
protected:
  void SetUp() override
  {
    // The base goes first because doc and layer, used below, come from it.
    StatesRoad::SetUp();
    InstallAutomationErrorHook();
    mapautomation::InstallMapAutomation();
    RegisterTerritoryMap();
    {
      // The inner braces end the document scope and destroy the sheet before the automation object
      // is fetched, so what the tests use is the applied map and not a sheet still open on it.
      CurrentDocScope scope(doc.get(), nullptr);
      CTerritoryMapSheet sheet(layer, nullptr);
      // The sheet takes a column index counted from zero, while the object's ClassVarCol counts
      // from one. The tests therefore pass kArea + 1 = 3 there for the same column C.
      const int columns[1] = {kArea};
      ASSERT_TRUE(sheet.InitFromLayer(0, columns, 1));
      ASSERT_TRUE(sheet.Apply());
    }
    // A fatal failure here keeps the test body from running, so the tests can use map and Record()
    // without checking the map type again.
    ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
    map = MapOf(layer);
    ASSERT_TRUE(map);
  }
  void TearDown() override
  {
    // The reference is given up before the base takes down the document whose layer the object
    // stands for.
    map = ComPtr<IDispatch>();
    StatesRoad::TearDown();
  }
  // The record is looked up on each call instead of being kept, because a change can put a new
  // record on the layer. A pointer held across a put has to be fetched again. The result is null
  // if the layer carries another kind of map.
  TerritoryMapData* Record() { return dynamic_cast<TerritoryMapData*>(layer->GetMapTypeData()); }
  // Each territory's areas united onto a new layer, named by the territory
  // names; that layer, or null when the call failed.
  PlotLayer* CombineOntoANewLayer()
  {
    // The sixth argument is 3, the highest value the call takes; the test of combined areas shows
    // 4 being refused.
    Answer made = Method(map.get(), "CombineTerritoryAreas", {VariantBool(true), VariantBstr("Combined"), VariantI4(0),
                                                               VariantBstr("Solid"), VariantR8(0), VariantI4(3)});
    EXPECT_EQ(made.hr, S_OK) << made.description;
    if (made.hr != S_OK)
      return nullptr;
    PlotLayer* target = nullptr;
    // The loop keeps the last layer that is not the map's own. That is the new one only while the
    // document had a single layer before the call, so a test that adds layers can't use this
    // helper as it stands.
    for (PlotLayer* l = doc->GetLayerList().GetFirstLayer(); l; l = doc->GetLayerList().NextLayer(l))
      if (l != layer)
        target = l;
    return target;
  }
  // The HRESULT is not looked at, so a result of 0 means "in no territory" only when the call
  // itself went through.
  LONG NumberOf(const char* pid) { return Method(map.get(), "GetTerritoryNumber", {VariantBstr(pid)}).value.lVal; }
  std::vector<int32_t> Options()
  {
    Answer a = Get(map.get(), "StatsOptions");
    std::vector<int32_t> out;
    // A failed call or a value that is no array gives an empty vector, which compares unequal to
    // every list the tests expect. The elements are read as 32-bit integers, the type the property
    // is put with.
    if (a.hr == S_OK && (a.value.vt & VT_ARRAY))
      for (uint32_t i = 0; i < SafeArrayTotalCount(a.value.parray); ++i)
        out.push_back(static_cast<const int32_t*>(a.value.parray->pvData)[i]);
    return out;
  }
  std::string Cell(int row, int column)
  {
    // The buffer starts zeroed, so the result is an empty string if the engine writes no text. Row
    // and column count from zero. The sheet passed below is the fixture's worksheet, not the
    // property sheet that some functions hold in a local of the same name.
    char text[256] = {};
    g_wks.engine.wksGetCell(SheetOf(sheet), row, column, text, sizeof text);
    return text;
  }
  ComPtr<IDispatch> map;
};

TEST_F(TerritoryObjectTest, TerritoryNumbersByPIDAreZeroOutsideEveryTerritory)
{
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 12);
  ASSERT_EQ(Put(map.get(), "NumTerritories", {VariantI4(3)}).hr, S_OK);
  EXPECT_EQ(Record()->numTerritories, 3);
  // Default names count from one while the array counts from zero, so index 2 holds "Territory 3".
  EXPECT_STREQ(Record()->territories[2].name, "Territory 3");
  // Raising the count moves nobody: Texas stays in the first territory until it is assigned
  // elsewhere.
  EXPECT_EQ(NumberOf("TX"), 1);
  EXPECT_EQ(NumberOf("no such state"), 0);
  EXPECT_EQ(NumberOf(""), 0);
  EXPECT_EQ(Method(map.get(), "GetTerritoryNumber").value.lVal, 0); // the default ""
  ASSERT_EQ(Method(map.get(), "AssignShapeToTerritory", {VariantI4(3), VariantBstr("TX")}).hr, S_OK);
  EXPECT_EQ(NumberOf("TX"), 3);
  // an unknown PID changes nothing and succeeds
  EXPECT_EQ(Method(map.get(), "AssignShapeToTerritory", {VariantI4(2), VariantBstr("nowhere")}).hr, S_OK);
  // fewer territories: Texas is in none
  ASSERT_EQ(Put(map.get(), "NumTerritories", {VariantI4(2)}).hr, S_OK);
  EXPECT_EQ(NumberOf("TX"), 0);
  // The upper limit follows the present number of territories. The same call with 3 succeeded
  // above while there were three and is refused now that there are two.
  EXPECT_EQ(Method(map.get(), "AssignShapeToTerritory", {VariantI4(3), VariantBstr("TX")}).description,
            "Parameter 1 must be >= 1 and <= 2");
  ASSERT_EQ(Put(map.get(), "TerritoryName", {VariantI4(2), VariantBstr("South")}).hr, S_OK);
  EXPECT_STREQ(Record()->territories[1].name, "South");
}

TEST_F(TerritoryObjectTest, GridsSplitTheObjectsByTheirCentresAndBadCountsAreRefused)
{
  ASSERT_EQ(Method(map.get(), "CreateTerritoriesFromGrids", {VariantI4(2), VariantI4(1)}).hr, S_OK);
  ASSERT_EQ(Record()->numTerritories, 2);
  // the two columns of the boundary objects' extent, by each one's centre
  const TerritorySnapshot snapshot = TakeTerritorySnapshot(layer);
  // The cast comes before the addition, so the sum is formed in double and not in the type of the
  // bounds.
  const double middle = (static_cast<double>(snapshot.bounds.left) + snapshot.bounds.right) / 2;
  int west = 0, east = 0;
  for (DisplayObject* o : snapshot.objects) {
    GPOINT c{0, 0};
    // The centroid decides where an object has one, and the plain centre stands in otherwise. The
    // expectation below holds only if the point is chosen in the same way as the grid chooses it.
    if (const GPOINT* centroid = o->CentroidRef())
      c = *centroid;
    else
      o->GetCenter(&c);
    const int t = GetObjectTerritory(o, 2);
    // A point exactly on the middle line counts as east, hence >= and not >.
    EXPECT_EQ(t, c.x >= middle ? 1 : 0);
    (t == 0 ? west : east) += 1;
  }
  // Both sides must have members, or the comparison in the loop would also pass with every state
  // in one territory.
  EXPECT_GT(west, 0);
  EXPECT_GT(east, 0);
  EXPECT_EQ(NumberOf("CA"), 1);
  EXPECT_EQ(NumberOf("NY"), 2);
  // The grid may have at most 1000 cells, so the limit on the second number depends on the first:
  // 1000 / 2 = 500 and 1000 / 40 = 25, which is why 30 is refused beside 40. With both numbers
  // bad, as in the first case, the first parameter is the one reported.
  struct Case {
    LONG m, n;
    const char* message;
  } cases[] = {{-2, -3, "Parameter 1 must be >= 1 and <= 1000"},
               {0, 4, "Parameter 1 must be >= 1 and <= 1000"},
               {2, -1, "Parameter 2 must be >= 1 and <= 500"},
               {40, 30, "Parameter 2 must be >= 1 and <= 25"}};
  for (const Case& c : cases) {
    Answer a = Method(map.get(), "CreateTerritoriesFromGrids", {VariantI4(c.m), VariantI4(c.n)});
    EXPECT_EQ(a.hr, DISP_E_EXCEPTION) << c.m << " " << c.n;
    EXPECT_EQ(a.description, c.message);
    EXPECT_EQ(a.helpContext, 0x30000u + 5164);
    EXPECT_EQ(Record()->numTerritories, 2);
  }
  ASSERT_EQ(Method(map.get(), "CreateTerritoriesFromGrids", {VariantI4(2), VariantI4(2)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "NumTerritories").value.lVal, 4);
}

TEST_F(TerritoryObjectTest, StatisticsOptionsAreKeptUpToTheFirstUnknownCode)
{
  ASSERT_EQ(Put(map.get(), "StatsOptions", {LongArray({7, 1})}).hr, S_OK);
  EXPECT_EQ(Options(), (std::vector<int32_t>{7, 1}));
  EXPECT_EQ(Record()->statsOption, 2);
  // The record keeps each code less one, so option 7 is stored as 6, and the order given is the
  // order kept.
  EXPECT_EQ(Record()->statsShown[0], 6);
  // more options than the record holds: nothing changes
  Answer many = Put(map.get(), "StatsOptions", {LongArray({1, 2, 3, 4, 5, 6, 7, 1})});
  EXPECT_EQ(many.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(many.description, "Unrecognized statistics options have been provided");
  EXPECT_EQ(Options(), (std::vector<int32_t>{7, 1}));
  // an unknown code: the options before it replaced, the count kept, the
  // layer's map unchanged until a commit succeeds
  Answer a = Put(map.get(), "StatsOptions", {LongArray({3, 9})});
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(a.description, "Unrecognized statistics options have been provided");
  EXPECT_EQ(Options(), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(Record()->statsShown[0], 6);
  // A put that succeeds brings the object and the record together again. The refusals below are
  // all compared with this state.
  ASSERT_EQ(Put(map.get(), "StatsOptions", {LongArray({7, 1})}).hr, S_OK);
  EXPECT_EQ(Options(), (std::vector<int32_t>{7, 1}));
  // arrays of another shape, by value and by reference
  std::vector<double> reals{1, 2};
  VARIANT doubles;
  doubles.vt = VT_ARRAY | VT_R8;
  doubles.parray = ArrayToSafeArray(VT_R8, 2, reals.data());
  // Two dimensions of two longs each: the element type is right and only the shape is wrong, yet
  // the message is the one for a wrong type.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  VARIANT square;
  square.vt = VT_ARRAY | VT_I4;
  square.parray = SafeArrayCreate(VT_I4, 2, bounds);
  VARIANT empty;
  empty.vt = VT_ARRAY | VT_I4;
  // The type and the single dimension are right here, so the refusal is for the missing elements
  // alone and has its own message.
  empty.parray = ArrayToSafeArray(VT_I4, 0, nullptr);
  struct Case {
    VARIANT* value;
    const char* message;
  } cases[] = {{&doubles, "Expecting an array of type long"},
               {&square, "Expecting an array of type long"},
               {&empty, "Missing counts"}};
  for (const Case& c : cases)
    for (const char* member : {"StatsOptions", "StatsOptions2"}) {
      // A caller may hand over a reference to a variant that holds the array instead of the array
      // itself. The put has to look through it and give the same answer, so three arrays, two
      // properties and two ways of passing make twelve refused puts.
      VARIANT byRef;
      byRef.vt = VT_BYREF | VT_VARIANT;
      byRef.pvarVal = c.value;
      for (const VARIANT& v : {*c.value, byRef}) {
        Answer a = Put(map.get(), member, {v});
        EXPECT_EQ(a.hr, DISP_E_EXCEPTION) << member;
        EXPECT_EQ(a.description, c.message) << member;
        EXPECT_EQ(Options(), (std::vector<int32_t>{7, 1}));
      }
    }
  ASSERT_EQ(Method(map.get(), "AddAllStatsOptions").hr, S_OK);
  // The full list comes out in ascending order; the earlier {7, 1} is replaced, not added to.
  EXPECT_EQ(Options(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(TerritoryObjectTest, AssignmentsGoBesideTheUsedColumnsAndNeverOverTheIDs)
{
  ASSERT_EQ(Method(map.get(), "CreateTerritoriesFromGrids", {VariantI4(2), VariantI4(1)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "TerritoryName", {VariantI4(2), VariantBstr("East")}).hr, S_OK);
  int fr = 0, fc = 0, lr = 0, lc = 0;
  // The extent before any writing is the yardstick: lc shows that refused calls add no column, and
  // later where the new columns must begin.
  ASSERT_TRUE(GetUsedExtent(sheet, &fr, &fc, &lr, &lc));
  // the PID column, or a negative one, is refused and the sheet kept
  for (auto [number, name] : {std::pair<LONG, LONG>{1, 0}, std::pair<LONG, LONG>{0, -3}}) {
    Answer a = Method(map.get(), "SaveTerritoryAssignments",
                      {VariantBool(true), VariantI4(number), VariantBool(true), VariantI4(name)});
    EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(a.helpContext, 0x30000u + 5164);
    int fr2, fc2, lr2, lc2;
    ASSERT_TRUE(GetUsedExtent(sheet, &fr2, &fc2, &lr2, &lc2));
    EXPECT_EQ(lc2, lc);
    // The first row below the headings still has its PID, so the refused call did not clear the
    // column.
    EXPECT_EQ(Cell(fr + 1, 0).empty(), false);
  }
  // another territory layer active: the object writes its own layer's numbers
  PlotLayer* other = doc->GetLayerList().AddLayer("Other", true);
  ASSERT_EQ(doc->GetActiveLayer(), other);
  Answer a = Method(map.get(), "SaveTerritoryAssignments", {VariantBool(true), VariantI4(0), VariantBool(true), VariantI4(0)});
  ASSERT_EQ(a.hr, S_OK) << a.description;
  // With 0 for both columns the number goes into the first free column and the name into the one
  // after it. The headings stand in the first used row.
  EXPECT_EQ(Cell(fr, lc + 1), "Territory Number");
  EXPECT_EQ(Cell(fr, lc + 2), "Territory Name");
  char ny[] = "NY";
  const int row = FindWorksheetRowByID(ny, -1, 0, sheet, fr, lr);
  // This stops the test on row 0 or a negative row, where the two reads below would not be New
  // York's.
  ASSERT_GE(row, 1);
  double number = 0;
  ASSERT_EQ(g_wks.engine.wksGetCell(SheetOf(sheet), row, lc + 1, &number, sizeof number), WKS_NUMBER);
  // New York lies in the eastern half of the 2 by 1 grid, so its number is 2 and its name the one
  // given to territory 2 above.
  EXPECT_EQ(number, 2);
  EXPECT_EQ(Cell(row, lc + 2), "East");
}

TEST_F(TerritoryObjectTest, ClassesBecomeTerritoriesAndUserLimitsMoveTheirNeighbours)
{
  ASSERT_EQ(Put(map.get(), "ClassVarCol", {VariantI4(kArea + 1)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "ClassMethod", {VariantI4(2)}).hr, S_OK); // equal intervals
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(3)}).hr, S_OK);
  TerritoryMapData* r = Record();
  ASSERT_EQ(r->numClasses, 3);
  EXPECT_TRUE(r->flags & TF_BY_CLASSES);
  // Making territories from classes ties the two counts together: three classes give three
  // territories.
  EXPECT_EQ(r->numTerritories, 3);
  // every state is in the territory of its area's class
  for (DisplayObject* o : TakeTerritorySnapshot(layer).objects) {
    const int t = GetObjectTerritory(o, 3);
    ASSERT_GE(t, 0);
    EXPECT_LE(r->classes[t].min, r->classes[t].max);
  }
  EXPECT_EQ(Put(map.get(), "NumClasses", {VariantI4(1001)}).description, "Parameter 1 must be >= 1 and <= 1000");
  EXPECT_EQ(Put(map.get(), "ClassMethod", {VariantI4(6)}).description, "Parameter 1 must be >= 1 and <= 5");
  // (square kilometres in ten thousands) [0,5) [5,15) [15,30], then class 2 to 10..40
  const double k = 10000;
  // Class 2 is set last, between neighbours that already meet it at 5 and 15, so none of these
  // three calls has to move another class's limits.
  for (auto [i, lo, hi] : {std::tuple{1, 0.0, 5 * k}, std::tuple{3, 15 * k, 30 * k}, std::tuple{2, 5 * k, 15 * k}}) {
    Answer a = Method(map.get(), "SetClassMinMaxVals", {VariantI4(i), VariantR8(lo), VariantR8(hi)});
    ASSERT_EQ(a.hr, S_OK) << i << " " << a.description;
  }
  ASSERT_EQ(Method(map.get(), "SetClassMinMaxVals", {VariantI4(2), VariantR8(10 * k), VariantR8(40 * k)}).hr, S_OK);
  // The record is fetched again because the puts since the last look may have replaced it.
  r = Record();
  // Putting class 2 at 10 to 40 raises the top of class 1 from 5 to 10 and the bottom of class 3
  // from 15 to 40. The top of class 3 was 30, below its new bottom, so it rises to 40 as well and
  // the class shrinks to a single value.
  const double expected[3][2] = {{0, 10}, {10, 40}, {40, 40}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(r->classes[i].min, expected[i][0] * k) << i;
    EXPECT_DOUBLE_EQ(r->classes[i].max, expected[i][1] * k) << i;
  }
  // Texas (702 595) is above every class now, Ohio (120 423) in the second
  EXPECT_EQ(NumberOf("TX"), 0);
  // Ohio's 120 423 lies between 100 000 and 400 000, the new limits of class 2.
  EXPECT_EQ(NumberOf("OH"), 2);
  // Setting limits by hand changed the class method from the 2 put above to 3.
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3);
  // a class whose limits are given crossed is refused by the check
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(2)}).hr, S_OK);
  Answer crossed = Method(map.get(), "SetClassMinMaxVals", {VariantI4(1), VariantR8(8), VariantR8(3)});
  EXPECT_EQ(crossed.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(crossed.description, "Class 1 limits are out of order or not conformal to overall limits");
  // An increment of zero is turned down with S_FALSE and not with an exception, so a caller that
  // tests only for failure doesn't notice it. The positive increment below is taken and switches
  // the class method to 4.
  EXPECT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(0)}).hr, S_FALSE);
  ASSERT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(0.5)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 4);
}

TEST_F(TerritoryObjectTest, TheObjectOfAnExistingMapKeepsItsClassLimits)
{
  ASSERT_EQ(Put(map.get(), "ClassVarCol", {VariantI4(kArea + 1)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "ClassMethod", {VariantI4(2)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(4)}).hr, S_OK);
  ASSERT_EQ(Method(map.get(), "SetClassUserLimits", {VariantBool(true), VariantR8(10000), VariantR8(400000)}).hr, S_OK);
  // the user's OK in the sheet: a new record, and a new object for it
  {
    CurrentDocScope scope(doc.get(), nullptr);
    CTerritoryMapSheet sheet(layer, nullptr);
    // These arguments name no column, unlike those in SetUp: the sheet opens on the map the layer
    // already has.
    ASSERT_TRUE(sheet.InitFromLayer(-1, nullptr, 0));
    ASSERT_TRUE(sheet.Apply());
    DropAutomationObject(layer->GetMapTypeData());
  }
  // The old object is cut off from the layer and says so, rather than answering from a record that
  // was replaced.
  EXPECT_EQ(Get(map.get(), "NumClasses").hr, RPC_E_DISCONNECTED);
  map = MapOf(layer);
  ASSERT_TRUE(map);
  EXPECT_DOUBLE_EQ(Get(map.get(), "ClassUserLimitMinVal").value.dblVal, 10000);
  EXPECT_DOUBLE_EQ(Get(map.get(), "ClassUserLimitMaxVal").value.dblVal, 400000);
  std::vector<int> before;
  for (DisplayObject* o : TakeTerritorySnapshot(layer).objects)
    before.push_back(GetObjectTerritory(o, 4));
  // If every object were in no territory, the two lists would be equal whatever the put did.
  ASSERT_NE(std::count(before.begin(), before.end(), -1), static_cast<long>(before.size()));
  // a reclassifying put keeps every object where it was
  ASSERT_EQ(Put(map.get(), "GlobalData", {VariantBool(false)}).hr, S_OK);
  std::vector<int> after;
  for (DisplayObject* o : TakeTerritorySnapshot(layer).objects)
    after.push_back(GetObjectTerritory(o, 4));
  EXPECT_EQ(after, before);
}

TEST_F(TerritoryObjectTest, SelectionMembersActOnTheObjectsOwnLayer)
{
  ASSERT_EQ(Put(map.get(), "NumTerritories", {VariantI4(3)}).hr, S_OK);
  DisplayObject* texas = layer->GetDisplayList()->FindByPID("TX", -1);
  DisplayObject* ohio = layer->GetDisplayList()->FindByPID("OH", -1);
  ASSERT_TRUE(texas && ohio);
  // another layer active: the map's own layer all the same
  PlotLayer* other = doc->GetLayerList().AddLayer("Other", true);
  ASSERT_EQ(doc->GetActiveLayer(), other);
  texas->Select(0, false, false);
  // The object was selected directly and not through its list, so the list is told to count its
  // selection again before the count is read.
  layer->GetDisplayList()->MarkSelectionStale();
  ASSERT_EQ(layer->GetDisplayList()->GetSelectedCount(), 1);
  EXPECT_EQ(Method(map.get(), "AddSelObjsToActiveTerritory", {VariantI4(0)}).hr, S_OK);
  // Territory 0 is accepted but moves nothing, so Texas is still in the first.
  EXPECT_EQ(NumberOf("TX"), 1);
  ASSERT_EQ(Method(map.get(), "AddSelObjsToActiveTerritory", {VariantI4(3)}).hr, S_OK);
  EXPECT_EQ(NumberOf("TX"), 3);
  EXPECT_EQ(NumberOf("OH"), 1);
  EXPECT_EQ(doc->GetActiveLayer(), other);
  // Texas is deselected first so that its selection below can come only from the call. Ohio, in
  // territory 1, shows that the call selects no more than the territory asked for.
  texas->Deselect(false, false);
  ASSERT_EQ(Method(map.get(), "SelectAllObjsInActiveTerritory", {VariantI4(3)}).hr, S_OK);
  EXPECT_TRUE(texas->IsSelected());
  EXPECT_FALSE(ohio->IsSelected());
}

TEST_F(TerritoryObjectTest, CombinedAreasHoldTheirTerritoriesAreasOnAnotherLayer)
{
  ASSERT_EQ(Method(map.get(), "CreateTerritoriesFromGrids", {VariantI4(2), VariantI4(1)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "TerritoryName", {VariantI4(1), VariantBstr("West")}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "TerritoryName", {VariantI4(2), VariantBstr("East")}).hr, S_OK);
  double expected[2] = {0, 0};
  for (DisplayObject* o : TakeTerritorySnapshot(layer).objects)
    if (o->m_kind == DOK_AREA && GetObjectTerritory(o, 2) >= 0)
      expected[GetObjectTerritory(o, 2)] += o->GetArea();
  ASSERT_GT(expected[0], 0);
  // refused arguments change nothing
  EXPECT_EQ(Method(map.get(), "CombineTerritoryAreas", {VariantBool(true), VariantBstr("Combined"), VariantI4(0),
                                                         VariantBstr("no such style")})
                .description,
            "Unknown line style");
  EXPECT_EQ(Method(map.get(), "CombineTerritoryAreas", {VariantBool(true), VariantBstr("Combined"), VariantI4(0),
                                                         VariantBstr("Solid"), VariantR8(0), VariantI4(4)})
                .description,
            "Parameter 6 must be >= 1 and <= 3");
  // The refusals come before the target layer is made, so no empty "Combined" layer is left
  // behind.
  EXPECT_EQ(doc->GetLayerList().FindByName("Combined"), nullptr);
  // each union covers its members: the sample's neighbouring states overlap a
  // little along their borders, so the union is a little below their sum
  PlotLayer* target = CombineOntoANewLayer();
  ASSERT_TRUE(target);
  const char* names[2] = {"West", "East"};
  for (int t = 0; t < 2; ++t) {
    DisplayObject* area = target->GetDisplayList()->FindByPID(names[t], DOK_AREA);
    ASSERT_TRUE(area) << names[t];
    // The upper limit leaves room only for rounding and the lower one for the overlaps. A sum of 1
    // 000 000 allows a union from just above 995 000 up to 1 000 000.001.
    EXPECT_LE(area->GetArea(), expected[t] * (1 + 1e-9)) << names[t];
    EXPECT_GT(area->GetArea(), expected[t] * 0.995) << names[t];
  }
}

TEST_F(TerritoryObjectTest, TheClassTableReadsBackThroughTheWorksheetReader)
{
  ASSERT_EQ(Put(map.get(), "ClassVarCol", {VariantI4(kArea + 1)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "ClassMethod", {VariantI4(2)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(4)}).hr, S_OK);
  // The process number in the name keeps test runs going on at the same time out of each other's
  // files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lx_territory_object_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "classes.dat").string();
  Answer saved = Method(map.get(), "SaveClassInfoToDataFile", {VariantBstr(path.c_str())});
  ASSERT_EQ(saved.hr, S_OK) << saved.description;
  LXWksDoc* back = CreateWorksheetDocument();
  ASSERT_NE(back, nullptr);
  // This reference is paired with ReleaseWorksheet below.
  AddWorksheetRef(back);
  ASSERT_TRUE(ReadDataFileWithOptions(back, path.c_str(), ""));
  char text[256] = {};
  g_wks.engine.wksGetCell(SheetOf(back), 0, 0, text, sizeof text);
  EXPECT_STREQ(text, ">=Minimum");
  const TerritoryMapData* r = Record();
  int counted = 0;
  for (int i = 0; i < r->numClasses; ++i) {
    // Row 0 holds the headings, so class i is in row i + 1, with its lower limit in column 0 and
    // its count in column 3.
    double low = 0, count = 0;
    ASSERT_EQ(g_wks.engine.wksGetCell(SheetOf(back), i + 1, 0, &low, sizeof low), WKS_NUMBER) << i;
    ASSERT_EQ(g_wks.engine.wksGetCell(SheetOf(back), i + 1, 3, &count, sizeof count), WKS_NUMBER) << i;
    // The tolerance is relative for large limits and absolute for small ones: 0.5 at 500 000, but
    // 1e-6 at 0, where a purely relative one would demand equality.
    EXPECT_NEAR(low, r->classes[i].min, 1e-6 * std::max(1.0, std::fabs(low))) << i;
    EXPECT_EQ(count, r->classes[i].count) << i;
    counted += r->classes[i].count;
  }
  // Without this, a table and a record that both counted nothing would agree.
  EXPECT_GT(counted, 40);
  ReleaseWorksheet(back);
  std::filesystem::remove_all(dir);
}


// The statistics table written by the object, the geographic summary first,
// against numpy over the same members (sample standard deviation), and the
// united areas against shapely's union of their members.
class TerritoryReferenceTest : public TerritoryObjectTest {
protected:
  // The directory made here shares its name with one the base fixture uses, and within this class
  // the new one is meant. It is removed before the base is torn down.
  void SetUp() override
  {
    TerritoryObjectTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("lx_territory_reference_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override
  {
    std::filesystem::remove_all(dir);
    TerritoryObjectTest::TearDown();
  }
  // the output of the reference script (its last line "ok" when it agrees)
  std::string Python(const std::string& script, const std::string& arguments)
  {
    const std::string file = (dir / "check.py").string();
    std::ofstream(file) << script;
    const std::string out = (dir / "out.txt").string();
    // Error output goes into the same file, so a Python traceback ends up in the text the failed
    // comparison prints. A nonzero exit code adds "failed: " in front, so such a run can't pass
    // for "ok".
    const int rc = std::system(("/usr/bin/python3 " + file + " " + arguments + " > " + out + " 2>&1").c_str());
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return rc == 0 ? text : "failed: " + text;
  }
  static bool Has(const char* module)
  {
    // The import's exit status is the answer, which lets a machine without the module skip the
    // test instead of failing it.
    return std::system(("/usr/bin/python3 -c 'import " + std::string(module) + "' >/dev/null 2>&1").c_str()) == 0;
  }
  // An area's rings, one a line: "territory kind x y x y ..." (kind 1 an
  // island, 0 a lake).
  static void WriteRings(std::ofstream& out, int territory, DL_Area* area)
  {
    GPOINT* p = nullptr;
    area->GetVertices(&p);
    const std::vector<int> counts = area->RingCountVector();
    std::vector<int> kinds(counts.size());
    area->GetRingKinds(kinds);
    // The vertices of all rings lie in one array, and start marks where the current ring begins.
    // With counts 5 and 4 the second ring is p[5] to p[8].
    int start = 0;
    for (size_t ring = 0; ring < counts.size(); ++ring) {
      out << territory << ' ' << kinds[ring];
      for (int i = 0; i < counts[ring]; ++i)
        out << ' ' << p[start + i].x << ' ' << p[start + i].y;
      out << '\n';
      start += counts[ring];
    }
  }
  std::filesystem::path dir;
};

TEST_F(TerritoryReferenceTest, TheStatisticsTableEqualsNumpy)
{
  if (!Has("numpy"))
    GTEST_SKIP() << "python3-numpy is not installed";
  ASSERT_EQ(Method(map.get(), "CreateTerritoriesFromGrids", {VariantI4(2), VariantI4(1)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "IncGeoSummary", {VariantBool(true)}).hr, S_OK);
  // Putting the geographic summary first fixes the layout the script relies on: the summary takes
  // columns 0 to 9 and the statistics begin at column 10.
  ASSERT_EQ(Put(map.get(), "GeoSummaryAfterStats", {VariantBool(false)}).hr, S_OK);
  ASSERT_EQ(Method(map.get(), "AddAllStatsOptions").hr, S_OK);
  const std::string table = (dir / "table.csv").string();
  Answer saved = Method(map.get(), "SaveTerritoryInfoToDataFile", {VariantBstr(table)});
  ASSERT_EQ(saved.hr, S_OK) << saved.description;
  ASSERT_TRUE(std::filesystem::exists(table));
  // every member's territory and value, as the worksheet gives them
  int fr = 0, fc = 0, lr = 0, lc = 0;
  ASSERT_TRUE(GetUsedExtent(sheet, &fr, &fc, &lr, &lc));
  const std::string members = (dir / "members.txt").string();
  {
    // The block closes the file, and so flushes it, before the script reads it. Seventeen digits
    // are enough to bring a double back unchanged.
    std::ofstream out(members);
    out.precision(17);
    for (DisplayObject* o : TakeTerritorySnapshot(layer).objects) {
      const int t = GetObjectTerritory(o, 2);
      double v = 0;
      // Objects in no territory or without a value are left out, so the script's total, the base
      // of the percentages, covers the members alone.
      if (t >= 0 && VariableValue(o, sheet, layer->m_idColumn, kArea, &v, fr, lr))
        out << t << ' ' << v << '\n';
    }
  }
  // The script finds the first "Sum(" heading and compares the seven columns from there: sum,
  // percentage of the total, minimum, maximum, range, mean and standard deviation. Row t + 1 is
  // territory t, since row 0 holds the headings.
  const std::string script = R"(import csv, sys
import numpy as np
rows = list(csv.reader(open(sys.argv[1])))
members = np.loadtxt(sys.argv[2])
head = rows[0]
assert head[:3] == ['Name', 'Counts', 'Left Limit'], head
first = [i for i, h in enumerate(head) if h.startswith('Sum(')][0]
assert first == 10 and head[9] == 'Total Area' and head[11].startswith('Sum %('), head
total = members[:, 1].sum()
for t in (0, 1):
    v = members[members[:, 0] == t][:, 1]
    want = [v.sum(), v.sum() * 100 / total, v.min(), v.max(), v.max() - v.min(), v.mean(), v.std(ddof=1)]
    got = [float(x) for x in rows[t + 1][first:first + 7]]
    assert np.allclose(got, want, rtol=1e-6, atol=0), (t, got, want)
print('ok')
)";
  EXPECT_EQ(Python(script, table + " " + members), "ok\n");
}

TEST_F(TerritoryReferenceTest, CombinedAreasEqualShapelysUnionOfTheirMembers)
{
  if (!Has("shapely"))
    GTEST_SKIP() << "python3-shapely is not installed";
  ASSERT_EQ(Method(map.get(), "CreateTerritoriesFromGrids", {VariantI4(2), VariantI4(1)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "TerritoryName", {VariantI4(1), VariantBstr("West")}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "TerritoryName", {VariantI4(2), VariantBstr("East")}).hr, S_OK);
  const std::string members = (dir / "members.txt").string();
  {
    std::ofstream out(members);
    out.precision(17);
    for (DisplayObject* o : TakeTerritorySnapshot(layer).objects)
      if (auto* area = dynamic_cast<DL_Area*>(o); area && GetObjectTerritory(o, 2) >= 0)
        WriteRings(out, GetObjectTerritory(o, 2), area);
  }
  PlotLayer* target = CombineOntoANewLayer();
  ASSERT_TRUE(target);
  const std::string united = (dir / "united.txt").string();
  {
    std::ofstream out(united);
    out.precision(17);
    const char* names[2] = {"West", "East"};
    for (int t = 0; t < 2; ++t) {
      auto* area = dynamic_cast<DL_Area*>(target->GetDisplayList()->FindByPID(names[t], DOK_AREA));
      ASSERT_TRUE(area) << names[t];
      WriteRings(out, t, area);
    }
  }
  // Of the members' rings, islands and lakes are read apart and subtracted. The united areas'
  // rings are read together without regard to kind: a point inside a lake is crossed by the lake's
  // ring and by the island's, an even number, so the odd rule leaves it out.
  const std::string script = R"(import sys
from shapely.geometry import LineString
from shapely.ops import polygonize, unary_union
def rings(path, kind=None):
    out = {0: [], 1: []}
    for line in open(path):
        v = line.split()
        xy = list(map(float, v[2:]))
        ring = list(zip(xy[0::2], xy[1::2]))
        if len(ring) >= 3 and kind in (None, v[1]):
            out[int(v[0])].append(ring)
    return out
def odd(rs, x, y):
    n = 0
    for p in rs:
        for i in range(len(p)):
            (x1, y1), (x2, y2) = p[i], p[(i + 1) % len(p)]
            if (y1 > y) != (y2 > y) and x1 + (y - y1) * (x2 - x1) / (y2 - y1) > x:
                n += 1
    return n % 2 == 1
# The region of rings as the program fills them: the faces of their noded
# lines that a ray leaves an odd number of times. Some of the sample's
# outlines cross themselves; shapely's buffer(0) would repair those by
# another rule (measured 1.5e-7 and 2.5e-6 of the area apart).
def region(rs):
    faces = polygonize(unary_union([LineString(p + [p[0]]) for p in rs]))
    return unary_union([f for f in faces if odd(rs, *f.representative_point().coords[0])])
islands = rings(sys.argv[1], '1')
lakes = rings(sys.argv[1], '0')
united = rings(sys.argv[2])
for t in (0, 1):
    # the members' islands united, less their lakes
    want = unary_union([region([p]) for p in islands[t]]).difference(unary_union([region([p]) for p in lakes[t]]))
    got = region(united[t])
    # measured 1.4e-10 and 3.0e-10 of the area; what differs lies along the
    # vertices, which the union puts on a grid of 2^-30 of the largest
    # coordinate (measured 4e-9 and 1e-8 of the area)
    assert abs(got.area - want.area) <= 1e-9 * want.area, (t, got.area, want.area)
    assert got.symmetric_difference(want).area <= 1e-7 * want.area, t
print('ok')
)";
  EXPECT_EQ(Python(script, members + " " + united), "ok\n");
}

// ---- a put equals the sheet ----

// A territory map of the area column through the sheet without a window.
bool MakeTerritories(CPlotDoc* in, PlotLayer* on)
{
  CurrentDocScope scope(in, nullptr);
  CTerritoryMapSheet sheet(on, nullptr);
  const int columns[1] = {kArea};
  // Apply runs only when the sheet could be set up from the layer.
  return sheet.InitFromLayer(0, columns, 1) && sheet.Apply();
}

std::string TerritoriesOf(const MapTypeData* m)
{
  const auto* r = dynamic_cast<const TerritoryMapData*>(m);
  // A missing or different map gives a text of its own, so the comparison of the two documents
  // shows it as a difference instead of failing on a null pointer.
  if (!r)
    return "no territory map";
  std::ostringstream s;
  // The stream keeps its usual six significant digits, so 1234567.8 is written as 1.23457e+06 and
  // rounding beyond that does not count as a difference.
  s << r->numTerritories << " flags " << r->flags << " draw " << r->drawType << " width " << r->symbolWidth
    << " variables " << r->numVariables << " stats " << r->statsOption << " index " << r->index << "\n";
  for (int t = 0; t < r->numTerritories; ++t) {
    const TerritoryRecord& k = r->territories[t];
    s << k.name << " " << k.fill.fgColor << " " << k.fill.bgColor << " " << k.extent.left << " " << k.extent.top
      << " " << k.extent.right << " " << k.extent.bottom << " objects " << k.stats[0].objectCount << " sum "
      << k.stats[0].sum << " mean " << k.stats[0].mean << "\n";
  }
  return s.str();
}

// The "Territories" page of the sheet, made active.
CWnd* TerritoriesPage(CWnd* d)
{
  // The cast is unchecked: the window handed in must be the territory sheet. Controls are then
  // looked up on the page returned, not on the sheet.
  auto* sheet = static_cast<CTerritoryMapSheet*>(d);
  sheet->SetActivePage(&sheet->GetTerritoryPage());
  return &sheet->GetTerritoryPage();
}

TEST_F(TerritoryObjectTest, EachPutEqualsTheSameChangeInTheSheetOnATwinDocument)
{
  PlotLayer* other = nullptr;
  std::unique_ptr<CPlotDoc> twin = StatesTwin(&other);
  ASSERT_TRUE(MakeTerritories(twin.get(), other));
  // Both documents must start alike, or a difference found later could not be put down to the
  // change under test.
  ASSERT_EQ(TerritoriesOf(Record()), TerritoriesOf(other->GetMapTypeData()));
  // Each case pairs a put with the same change made by hand in the sheet. The cases run in order
  // on the same two documents and their effects add up, so the later ones work on the four
  // territories of the 2 by 2 grid.
  const DialogCase cases[] = {
      {"NumTerritories 3", [](IDispatch* m) { return Put(m, "NumTerritories", {VariantI4(3)}).hr; },
       [](CWnd* d) { SetText(TerritoriesPage(d), 114, "3"); }},
      {"CreateTerritoriesFromGrids(2, 2)",
       [](IDispatch* m) { return Method(m, "CreateTerritoriesFromGrids", {VariantI4(2), VariantI4(2)}).hr; },
       [](CWnd* d) {
         CWnd* page = TerritoriesPage(d);
         // the "Territory Grids" dialog the button opens
         AfxQueueModalAction([](CWnd* grids) {
           grids->SetDlgItemText(122, "2");
           grids->SetDlgItemText(126, "2");
           grids->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
         });
         page->SendMessage(WM_COMMAND, MAKEWPARAM(128, BN_CLICKED), 0);
       }},
      {"IncGeoSummary", [](IDispatch* m) { return Put(m, "IncGeoSummary", {VariantBool(true)}).hr; },
       [](CWnd* d) { Check(TerritoriesPage(d), 2244, true); }},
      {"DrawType 2", [](IDispatch* m) { return Put(m, "DrawType", {VariantI4(2)}).hr; },
       [](CWnd* d) { Choose(TerritoriesPage(d), 115, 1); }},
  };
  // Both pictures use the extent taken here once from the first document, so they show the same
  // region at the same size.
  const RECT e = layer->GetExtent();
  const auto picture = [e](CPlotDoc* d) { return ExtentPicture(d, e, 200, 120); };
  for (const DialogCase& c : cases) {
    ExpectPutEqualsDialog(dir, MAP_TERRITORY, c, {doc.get(), layer}, {twin.get(), other}, TerritoriesOf, picture);
    // every state in the same territory on both
    const TerritorySnapshot mine = TakeTerritorySnapshot(layer), theirs = TakeTerritorySnapshot(other);
    ASSERT_EQ(mine.objects.size(), theirs.objects.size());
    const int n = Record()->numTerritories;
    for (size_t i = 0; i < mine.objects.size(); ++i)
      ASSERT_EQ(GetObjectTerritory(mine.objects[i], n), GetObjectTerritory(theirs.objects[i], n)) << c.name << " " << i;
  }
  EXPECT_EQ(Record()->numTerritories, 4);
  // The property counts from one and the record from zero: the 2 that was put is kept as 1, the
  // same as the index chosen in the sheet's list.
  EXPECT_EQ(Record()->drawType, 1);
  // Undo is suspended while the twin document is destroyed, and remains so until the test returns.
  CUndoSuspendScope suspend;
  twin.reset();
}

} // namespace
