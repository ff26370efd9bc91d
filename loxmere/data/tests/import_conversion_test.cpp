// Files in longitude and latitude appended to a map in a projected system:
// the points the map's projection cannot take are left out of the objects
// that keep others, and the file's extent is read in the map's own terms.
#include <cfloat>
#include <string>

#include "data/tests/import_test_support.h"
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

}  // namespace
