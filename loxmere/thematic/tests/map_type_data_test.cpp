// The record base: type codes, creation by type, destruction, the
// automation object's life, and the format table.
#include <gtest/gtest.h>

#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/MapTypeData.h"
#include "thematic_test_support.h"

using namespace lxtest;

namespace {

// An automation object that records what is done to it.
struct FakeAutomation : IMapAutomationObject {
  int detached = 0;
  int released = 0;
  MapTypeData* record = nullptr;
  void* layer = nullptr;
  void DetachRecord() override
  {
    ++detached;
    record = nullptr;
  }
  void AttachRecord(MapTypeData* r, void* l) override
  {
    record = r;
    layer = l;
  }
  void Release() override { ++released; }
};

bool ThrowsInternalError(const std::function<void()>& f)
{
  try {
    f();
  } catch (CException* e) {
    bool user = e->IsKindOf(RUNTIME_CLASS(CUserException));
    e->Delete();
    return user;
  }
  return false;
}

class MapTypeDataTest : public ThematicFixture {};

TEST_F(MapTypeDataTest, TypeCodesAndLayerMapTypes)
{
  EXPECT_EQ(100, MapTypeCodeOfLayerType(1081));
  EXPECT_EQ(113, MapTypeCodeOfLayerType(1094));
  EXPECT_EQ(1090, LayerTypeOfMapTypeCode(MAPTYPE_GRADIENT));
  EXPECT_FALSE(IsMapTypeCode(99));
  EXPECT_TRUE(IsMapTypeCode(100));
  EXPECT_TRUE(IsMapTypeCode(113));
  EXPECT_FALSE(IsMapTypeCode(114));
}

TEST_F(MapTypeDataTest, CreationByTypeGivesTheTypeCodeAndCount)
{
  struct Case {
    int code;
    int count;
    int variables;
  } cases[] = {
      {MAPTYPE_HATCH, 8, 1},  {MAPTYPE_DENSITY, 0, 1},   {MAPTYPE_PIE, 3, 3},
      {MAPTYPE_BAR, 4, 4},    {MAPTYPE_LINEGRAPH, 0, 1}, {MAPTYPE_FLOW, 0, 1},
      {MAPTYPE_CARTOGRAM, 0, 1},
  };
  for (const Case& c : cases) {
    RecordPtr r(CreateMapTypeData(c.code, c.count));
    ASSERT_NE(nullptr, r) << c.code;
    EXPECT_EQ(c.code, r->typeId);
    EXPECT_EQ(c.variables, r->GetVariableCount()) << c.code;
    EXPECT_FALSE(r->UsesAllLayers());
    EXPECT_EQ(nullptr, r->automationObject);
    EXPECT_EQ(nullptr, r->GetAutomationObject());  // no automation layer yet
  }
  EXPECT_EQ(nullptr, CreateMapTypeData(99));
  EXPECT_EQ(nullptr, CreateMapTypeData(114));
  EXPECT_EQ(nullptr, FindMapTypeFormat(0));
}

TEST_F(MapTypeDataTest, DestroyToleratesNullAndReleasesTheAutomationObject)
{
  DestroyMapTypeData(nullptr);
  DestroyMapTypeDataWrap(nullptr);
  DestroyMapTypeDataAlt(nullptr);
  EXPECT_EQ(nullptr, CloneMapTypeData(nullptr, nullptr, nullptr));

  for (int way = 0; way < 3; ++way) {
    FakeAutomation automation;
    MapTypeData* r = CreateBarMapData(2);
    r->automationObject = &automation;
    automation.record = r;
    if (way == 0)
      DestroyMapTypeData(r);
    else if (way == 1)
      DestroyMapTypeDataWrap(r);
    else
      DestroyMapTypeDataAlt(r);
    EXPECT_EQ(1, automation.detached) << way;
    EXPECT_EQ(1, automation.released) << way;
    EXPECT_EQ(nullptr, automation.record);
  }
}

TEST_F(MapTypeDataTest, AutomationScopeKeepsTheObjectForTheReplacingRecord)
{
  FakeAutomation automation;
  int layer = 0;
  MapTypeData* slot = CreatePieMapData(2);
  slot->automationObject = &automation;
  MapTypeData* replacement = CreatePieMapData(5);
  {
    MapDataAutomationScope scope(&slot, &layer);
    EXPECT_EQ(nullptr, slot->automationObject);
    DestroyMapTypeData(slot);  // the old record no longer releases it
    EXPECT_EQ(0, automation.released);
    slot = replacement;
  }
  EXPECT_EQ(&automation, slot->automationObject);
  EXPECT_EQ(slot, automation.record);
  EXPECT_EQ(&layer, automation.layer);
  EXPECT_EQ(0, automation.detached);
  DestroyMapTypeData(slot);
  EXPECT_EQ(1, automation.released);
}

TEST_F(MapTypeDataTest, AutomationScopeWithoutARecordAfterwardsReleasesTheObject)
{
  FakeAutomation automation;
  MapTypeData* slot = CreateFlowMapData();
  slot->automationObject = &automation;
  {
    MapDataAutomationScope scope(&slot, nullptr);
    DestroyMapTypeData(slot);
    slot = nullptr;  // the layer went back to a base map
  }
  EXPECT_EQ(1, automation.detached);
  EXPECT_EQ(1, automation.released);
}

TEST_F(MapTypeDataTest, AutomationFactoryMakesTheObjectOnFirstUse)
{
  static FakeAutomation made;
  made = FakeAutomation();
  SetMapAutomationFactory([](MapTypeData* r) -> IMapAutomationObject* {
    made.record = r;
    return &made;
  });
  RecordPtr r(CreateDensityMapData());
  EXPECT_EQ(&made, r->GetAutomationObject());
  EXPECT_EQ(&made, r->GetAutomationObject());
  EXPECT_EQ(r.get(), made.record);
  SetMapAutomationFactory(nullptr);
  r.reset();
  EXPECT_EQ(1, made.released);
}

TEST_F(MapTypeDataTest, CopyFromARecordOfAnotherTypeIsAnInternalError)
{
  RecordPtr pie(CreatePieMapData(1));
  RecordPtr bar(CreateBarMapData(1));
  EXPECT_TRUE(ThrowsInternalError([&] { bar->CopyFromRecord(*pie); }));
  RecordPtr other(CreateBarMapData(3));
  static_cast<BarMapData*>(other.get())->flags = 0x40;
  bar->CopyFromRecord(*other);
  EXPECT_EQ(0x40, static_cast<BarMapData*>(bar.get())->flags);
  EXPECT_EQ(1, static_cast<BarMapData*>(bar.get())->numBars);  // the classes stay
}

TEST_F(MapTypeDataTest, FileVersionComesFromTheStreamContext)
{
  SetVersion(612);
  EXPECT_EQ(612, ThematicFileVersion());
  objectScope.reset();
  attrib.fileVersion = 455;
  EXPECT_EQ(455, ThematicFileVersion());
  attribScope.reset();
  EXPECT_EQ(704, ThematicFileVersion());
}

}  // namespace
