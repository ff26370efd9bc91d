// Files in longitude and latitude appended to a map in a projected system:
// the points the map's projection cannot take are left out of the objects
// that keep others, and the file's extent is read in the map's own terms.
#include <cfloat>
#include <string>

#include "data/tests/import_test_support.h"
#include "core/Globals.h"
#include "projection/Projection.h"

using lxtest::ImportFixture;
using lxtest::OneFile;

namespace {

constexpr const char* kSquare =
    "VKI 1\n"
    "PROJECTION LATLON\n"
    "NAMES \"Code\"\n"
    "DATA\n"
    "POLYGON 1 5  -100 40 -99 40 -99 41 -100 41 -100 40\n"
    "  VALUES \"S1\"\n"
    "END\n";

class ImportConversion : public ImportFixture {
 protected:
  // The square imported, then the map put into UTM zone 14.
  void SetUp() override
  {
    ImportFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_EQ(Import(OneFile(WriteText("square.vki", kSquare))), 1);
    ASSERT_EQ(Areas().size(), 1u);
    CProjection& system = doc->m_mapFrame.coordSystem;
    ASSERT_EQ(system.params.type, kProjLatLon);
    system.params.type = kProjUTM;
    SetUTMZoneParams(&system, 14);
    ASSERT_EQ(system.params.type, kProjUTM);
    ASSERT_TRUE(system.CreateHandle());
  }
};

TEST_F(ImportConversion, ACurveLosesOnlyThePointsTheMapsProjectionCannotTake)
{
  // a latitude beyond the pole has no place in the zone
  PROJPOINT far{-99.5, 95};
  ASSERT_EQ(doc->m_mapFrame.coordSystem.Forward(&far, 1), 0);
  const char* road =
      "VKI 1\n"
      "PROJECTION LATLON\n"
      "NAMES \"Code\"\n"
      "DATA\n"
      "POLYLINE 4 -100 40.2\n -99.5 40.5\n -99.5 95\n -99 40.8\n  ID \"R1\" \"\"\n"
      "POLYLINE 2 -99 95\n -98 96\n  ID \"R2\" \"\"\n"
      "END\n";
  ASSERT_EQ(Import(OneFile(WriteText("road.vki", road)), nullptr, true), 1)
      << ::testing::PrintToString(MessageIds());
  ASSERT_EQ(Curves().size(), 1u) << "the road without its far point; the far road has none left";
  DL_Curve* kept = Curves()[0];
  EXPECT_EQ(kept->GetVertexCount(), 3);
  EXPECT_EQ(Areas().size(), 1u);
}

// A file that names no system, imported by a script into an empty map: the
// projection keywords of the option string give the system the map takes.
TEST_F(ImportFixture, TheProjectionKeywordsGiveTheSystemOfAFileWithoutOne)
{
  const struct {
    const char* options;
    const char* points;  // the file's polygon
    int type, centralLon, datumType, method, ellipsoid, stateZone;
  } cases[] = {
      // a UTM zone, and the ellipsoid of both the system and its datum
      {"UnknownProjectionTo=4 Zone=14 Ellipsoid=5", "400000 4400000 401000 4400000 401000 4401000", kProjUTM, -99,
       ZORide::DATUM_WGS84, -1, 5, -1},
      // the datum and its method, read with the datum conversion on
      {"UnknownProjectionTo=0 ApplyDatum=1 Datum=2 DatumMethod=2", "-100 40 -99 40 -99 41", kProjLatLon, 0,
       ZORide::DATUM_NAD27, 2, -1, -1},
      // without it the datum keywords are not read
      {"UnknownProjectionTo=0 Datum=2 DatumMethod=2", "-100 40 -99 40 -99 41", kProjLatLon, 0, ZORide::DATUM_WGS84,
       3, -1, -1},
      // a state-plane zone turns the datum conversion on and sets its zone
      {"UnknownProjectionTo=9 Zone=3", "400000 400000 401000 400000 401000 401000", 9, 0, ZORide::DATUM_NAD27, -1,
       -1, 3},
  };
  g_nonInteractive = 1;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    CProjection& system = doc->m_mapFrame.coordSystem;
    system = CProjection{};
    system.params.type = -1;
    const std::string file = "VKI 1\nDATA\nPOLYGON 1 3  " + std::string(c.points) + "\nEND\n";
    ASSERT_EQ(Import(OneFile(WriteText("plain" + std::to_string(++n) + ".vki", file)), c.options), 1)
        << ::testing::PrintToString(MessageIds());
    EXPECT_EQ(system.params.type, c.type);
    if (c.type == kProjUTM) {
      EXPECT_DOUBLE_EQ(system.params.centralLon, c.centralLon);
    }
    EXPECT_EQ(system.datumType, c.datumType);
    if (c.method >= 0) {
      EXPECT_EQ(system.datum.method, c.method);
    }
    if (c.ellipsoid >= 0) {
      EXPECT_EQ(system.params.ellipsoid, c.ellipsoid);
      EXPECT_EQ(system.datum.ellipsoid, c.ellipsoid);
    }
    if (c.stateZone >= 0) {
      EXPECT_EQ(system.params.stateZone, c.stateZone);
    }
    // the next file comes into an empty map again
    for (POSITION lp = doc->m_layers.GetHeadPosition(); lp;)
      doc->m_layers.GetNextLayer(lp)->GetDisplayList()->RemoveAll();
    doc->m_mapFrame.flags &= static_cast<WORD>(~MFF_PLACED);
  }
  g_nonInteractive = 0;
}

}  // namespace
