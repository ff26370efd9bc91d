// The map object of a layer's record as every script reaches it: one object
// however often it is asked for, the kind's type number, and its end with
// the record.
#include "automation/maps/tests/map_object_support.h"

#include "base/Undo.h"
#include "maps/ContourMap.h"

namespace {

using namespace maptest;

class MapRecordObjectTest : public MapObjectFixture {
 protected:
  void SetUp() override
  {
    MapObjectFixture::SetUp();
    RegisterContourMap();
  }
};

TEST_F(MapRecordObjectTest, AContourRecordAnswersWithTypeFourteenAndOneObject)
{
  PlotLayer* layer = one->layer;
  MapTypeData* record = CreateMapTypeData(MAPTYPE_CONTOUR, 0);
  ASSERT_TRUE(record);
  layer->SetMapTypeData(record);
  layer->SetMapType(MAP_CONTOUR);
  ComPtr<IDispatch> first = MapOf(layer);
  ASSERT_TRUE(first);
  Answer type = Get(first.get(), "Type");
  ASSERT_EQ(type.hr, S_OK);
  EXPECT_EQ(type.value.lVal, 14);
  EXPECT_EQ(MapOf(layer).get(), first.get());
  // the record goes another way: the object is cut off
  {
    CUndoSuspendScope suspend;
    layer->ResetToBaseMap();
  }
  EXPECT_EQ(Get(first.get(), "Type").hr, RPC_E_DISCONNECTED);
}

} // namespace
