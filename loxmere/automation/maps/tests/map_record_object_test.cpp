// The map object of a layer's record as every script reaches it: one object
// however often it is asked for, the kind's type number, and its end with
// the record.
#include "automation/maps/tests/map_object_support.h"

#include "automation/maps/MapKinds.h"
#include "automation/maps/MapObjectBase.h"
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

// Every road that takes an object's layer away cuts the object off in the
// same step, so a script never reaches Parent without a layer; an object of
// each kind before its record attached it shows what the get answers then.
TEST_F(MapRecordObjectTest, WithoutALayerParentGivesNullAndSFalse)
{
  using namespace mapautomation;
  const struct {
    const char* kind;
    CAutoMapBase* (*make)();
  } kinds[] = {
      {"plain", [] { return static_cast<CAutoMapBase*>(new CAutoMap); }},
      {"hatch", NewHatchMapObject},
      {"density", NewDensityMapObject},
      {"pie", NewPieMapObject},
      {"bar", NewBarMapObject},
      {"symbol", NewSymbolMapObject},
      {"prism", NewPrismMapObject},
      {"pin", NewPinMapObject},
      {"line graph", NewLineGraphMapObject},
      {"flow", NewFlowMapObject},
      {"gradient", NewGradientMapObject},
      {"territory", NewTerritoryMapObject},
      {"cartogram", NewCartogramMapObject},
      {"contour", NewContourMapObject},
      {"vector", NewVectorMapObject},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    CAutoMapBase* object = k.make();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->Layer(), nullptr);
    // the caller's pointer is replaced by null, not left as it came
    IDispatch* out = object->GetDispatch();
    EXPECT_EQ(object->get_Parent(&out), S_FALSE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->get_Parent(nullptr), E_POINTER);
    // by name, as a script calls it: no object and no failure
    Answer parent = Get(object->GetDispatch(), "Parent");
    EXPECT_EQ(parent.hr, S_FALSE);
    EXPECT_TRUE(parent.value.vt == VT_EMPTY || (parent.value.vt == VT_DISPATCH && !parent.value.pdispVal))
        << parent.value.vt;
    object->GetDispatch()->Release();
  }
}

} // namespace
