// CreatePinMap of the program's own map document object, as a script
// calls it: the import options' "ApplyDatum" and "Datum" give the pins'
// data source its datum, and its points are shifted onto the map's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"
#include "projection/DatumConverter.h"
#include "projection/Projection.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "zadeva/General.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

class PinMapThroughAutomation : public lxtest::StatesFixture {
 protected:
  // CreatePinMap over a file of one named point in longitude and latitude,
  // with the import options given; the pins' positions.
  std::vector<GPOINT> CreatePins(const std::string& options)
  {
    const std::string places = (programDir / "places.csv").string();
    lxtest::WriteFile(programDir / "places.csv", "Name,Lon,Lat\r\nA,-100,40\r\n");
    ComPtr<IDispatch> document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc));
    const VARIANT none = VariantBstr("");
    const std::vector<VARIANT> args = {
        VariantBstr(places), none, VariantI4(1), VariantI4(14), VariantBool(true), VariantI4(1), VariantI4(2),
        VariantI4(3),        VariantI4(0), VariantI4(0), none, none, VariantI4(0), VariantI4(0), VariantI4(0),
        VariantBool(false),  VariantBstr(options)};
    VARIANT r;
    EXCEPINFO ei;
    EXPECT_EQ(DispatchCall(document.get(), "CreatePinMap", DISPATCH_METHOD, args, &r, &ei), S_OK)
        << ei.bstrDescription;
    VariantClear(&r);
    std::vector<GPOINT> pins;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (DisplayObject* o = list->GetNextObject(pos); o->m_kind == DOK_POINT)
        pins.push_back(static_cast<const DL_Point*>(o)->m_position);
    return pins;
  }
};

// The map in longitude and latitude on WGS 84. With "ApplyDatum=1" and
// "Datum=2" the point is taken on NAD 27 and lands where its NAD 27 place
// lies on WGS 84, the record saying its datum was assigned; with
// "ApplyDatum=0" the datum code is not read and the point stays at its bare
// numbers.
TEST_F(PinMapThroughAutomation, TheOptionsDatumIsTheDataSourcesDatum)
{
  CProjection& map = doc->m_mapFrame.coordSystem;
  map.params.type = 0;
  map.datumType = ZORide::DATUM_WGS84;
  CProjection nad27;
  nad27.params.type = 0;
  nad27.datumType = ZORide::DATUM_NAD27;
  CDatumConverter shift;
  ASSERT_TRUE(PrepareDatumShift(&shift, nad27, map));
  PROJPOINT q{-100, 40};
  ASSERT_EQ(shift.Convert(&q, 1), 1);
  const std::vector<GPOINT> pins = CreatePins("UnknownProjectionTo=0;ApplyDatum=1;Datum=2");
  ASSERT_EQ(pins.size(), 1u);
  ASSERT_EQ(layer->GetMapType(), MAP_PIN);
  // (the map as the pins left it)
  const GPOINT bare{-100, 40}, shifted{q.x, q.y};
  GPOINT barePage, shiftedPage;
  ASSERT_TRUE(MapToPage(*doc, &bare, &barePage, 1));
  ASSERT_TRUE(MapToPage(*doc, &shifted, &shiftedPage, 1));
  const double apart = std::hypot(shiftedPage.x - barePage.x, shiftedPage.y - barePage.y);
  ASSERT_GT(apart, 10.0);
  EXPECT_LT(std::hypot(pins[0].x - shiftedPage.x, pins[0].y - shiftedPage.y), apart / 10)
      << "pin " << pins[0].x << "," << pins[0].y << " shifted " << shiftedPage.x << "," << shiftedPage.y;
  const auto* record = dynamic_cast<const PinMapData*>(layer->GetMapTypeData());
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record->flag2, 0);
  EXPECT_EQ(record->projection.datumType, ZORide::DATUM_NAD27);
}

TEST_F(PinMapThroughAutomation, WithoutApplyDatumTheSourceLiesOnTheMapsDatum)
{
  CProjection& map = doc->m_mapFrame.coordSystem;
  map.params.type = 0;
  map.datumType = ZORide::DATUM_WGS84;
  const std::vector<GPOINT> pins = CreatePins("UnknownProjectionTo=0;ApplyDatum=0;Datum=2");
  ASSERT_EQ(pins.size(), 1u);
  const GPOINT bare{-100, 40};
  GPOINT barePage;
  ASSERT_TRUE(MapToPage(*doc, &bare, &barePage, 1));
  EXPECT_LT(std::hypot(pins[0].x - barePage.x, pins[0].y - barePage.y), 1.0);
  const auto* record = dynamic_cast<const PinMapData*>(layer->GetMapTypeData());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->flag2, 0);
}

}  // namespace
