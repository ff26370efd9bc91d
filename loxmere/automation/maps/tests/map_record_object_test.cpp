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

// A contour record with nothing to grid cannot make its edit copy: the
// layer hands out no half-made object and keeps its record. The type number
// and the object's life on a real contour map are in contour_object_test.cpp.
TEST_F(MapRecordObjectTest, AContourRecordWithNothingToGridHandsOutNoObject)
{
  PlotLayer* layer = one->layer;
  MapTypeData* record = CreateMapTypeData(MAPTYPE_CONTOUR, 0);
  ASSERT_TRUE(record);
  layer->SetMapTypeData(record);
  layer->SetMapType(MAP_CONTOUR);
  EXPECT_FALSE(MapOf(layer));
  EXPECT_FALSE(MapOf(layer));
  EXPECT_EQ(layer->GetMapTypeData(), record);
  EXPECT_EQ(layer->GetMapType(), MAP_CONTOUR);
}

} // namespace
