// Forward and inverse of every projection type against values of tools
// independent of PROJ (see make_reference.py), the worked examples of the
// USGS projection manual, and the state-plane zones against cs2cs.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zoride/zoride.h"

using namespace ZORide;

namespace {

using Params = std::initializer_list<std::pair<const char*, double>>;

// Builds a record from neutral defaults (both scales 1, the rest zero) and then applies the named
// parameters, so a test lists only what matters to it.
PROJDATA Make(int type, int ellipsoid, Params params)
{
  PROJDATA d;
  std::memset(&d, 0, sizeof d);
  d.type = type;
  d.scale = 1;
  d.centralScaleFactor = 1;
  d.ellipsoid = ellipsoid;
  // This must come before the loop: a majorRadius or flattening given in params then replaces the
  // table's value, as the sphere examples with ellipsoid 0 need.
  EllipsoidInfo(ellipsoid, nullptr, &d.majorRadius, &d.flattening);
  for (const auto& [key, v] : params) {
    // A std::string makes the comparisons below go by content; two const char pointers would be
    // compared by address. A misspelt key fails the test instead of silently leaving its field at
    // the default.
    std::string k = key;
    if (k == "centralLon") d.centralLon = v;
    else if (k == "centralLat") d.centralLat = v;
    else if (k == "latOf1stPt") d.latOf1stPt = v;
    else if (k == "latOf2ndPt") d.latOf2ndPt = v;
    else if (k == "lonOf1stPt") d.lonOf1stPt = v;
    else if (k == "lonOf2ndPt") d.lonOf2ndPt = v;
    else if (k == "centralScaleFactor") d.centralScaleFactor = v;
    else if (k == "south") d.south = v != 0;
    else if (k == "useAzimuthalForm") d.useAzimuthalForm = v != 0;
    else if (k == "azimuthDegrees") d.azimuthDegrees = v;
    else if (k == "cartesianCoord") d.cartesianCoord = v != 0;
    else if (k == "applyOffset") d.applyOffset = v != 0;
    else if (k == "falseEasting") d.falseEasting = v;
    else if (k == "falseNorthing") d.falseNorthing = v;
    else if (k == "majorRadius") d.majorRadius = v;
    else if (k == "flattening") d.flattening = v;
    else if (k == "scale") d.scale = v;
    else ADD_FAILURE() << "unknown parameter " << k;
  }
  return d;
}

// One expected conversion: lon and lat in degrees, x and y in the unit of the major radius, since
// Make leaves the map scale at 1. params refers to its values without owning them, so rows belong
// in brace-initialised tables like those below, where the values live as long as the table.
struct Reference {
  const char* label;
  int type;
  int ellipsoid;
  Params params;
  double lon, lat, x, y, tolerance;
};

const Reference kReferences[] = {
#include "reference_values.inc"
};

// Worked examples of the USGS projection manual (Professional Paper 1395),
// on the Clarke 1866 ellipsoid (code 15) and on spheres, to the digits
// printed there.
const Reference kManualExamples[] = {
    {"Mercator", 1, 15, {{"centralLon", -180}}, -75, 35, 11688673.7, 4139145.6, 0.1},
    {"Mercator, sphere", 1, 0, {{"centralLon", -180}, {"majorRadius", 1}, {"flattening", 0}}, -75, 35, 1.8325957, 0.6528366, 1e-7},
    {"Albers", 2, 15, {{"centralLat", 23}, {"centralLon", -96}, {"latOf1stPt", 29.5}, {"latOf2ndPt", 45.5}}, -75, 35, 1885472.7, 1535925.0, 0.1},
    {"Albers, sphere", 2, 0, {{"centralLat", 23}, {"centralLon", -96}, {"latOf1stPt", 29.5}, {"latOf2ndPt", 45.5}, {"majorRadius", 1}, {"flattening", 0}}, -75, 35, 0.2952720, 0.2416774, 1e-7},
    {"Lambert conformal conic", 5, 15, {{"centralLat", 23}, {"centralLon", -96}, {"latOf1stPt", 33}, {"latOf2ndPt", 45}}, -75, 35, 1894410.9, 1564649.5, 0.1},
    {"Lambert conformal conic, sphere", 5, 0, {{"centralLat", 23}, {"centralLon", -96}, {"latOf1stPt", 33}, {"latOf2ndPt", 45}, {"majorRadius", 1}, {"flattening", 0}}, -75, 35, 0.2966785, 0.2462112, 1e-7},
    {"Transverse Mercator", 17, 15, {{"centralLon", -75}, {"centralScaleFactor", 0.9996}}, -73.5, 40.5, 127106.5, 4484124.4, 0.1},
    {"Polyconic", 11, 15, {{"centralLat", 30}, {"centralLon", -96}}, -75, 40, 1776774.5, 1319657.8, 0.1},
    {"Cassini", 16, 15, {{"centralLat", 40}, {"centralLon", -75}}, -73, 43, 163071.1, 335127.6, 0.1},
    {"Lambert azimuthal equal-area", 20, 15, {{"latOf1stPt", 40}, {"centralLon", -100}}, -110, 30, -965932.1, -1056814.9, 0.1},
    {"Lambert azimuthal equal-area, sphere", 20, 0, {{"latOf1stPt", 40}, {"centralLon", -100}, {"majorRadius", 3}, {"flattening", 0}}, 100, -20, -4.2339303, 4.0257775, 1e-7},
    {"Azimuthal equidistant, sphere", 28, 0, {{"latOf1stPt", 40}, {"centralLon", -100}, {"majorRadius", 3}, {"flattening", 0}}, 100, -20, -5.8311398, 5.5444634, 1e-7},
};

// Checks both directions of one row. A failed ASSERT returns from this function only, so the
// calling loop still goes on to the remaining rows.
void CheckReference(const Reference& r)
{
  SCOPED_TRACE(std::string(r.label) + " type " + std::to_string(r.type));
  PROJDATA d = Make(r.type, r.ellipsoid, r.params);
  HPROJ h = ProjCreateProjection(d);
  ASSERT_NE(h, nullptr);
  PROJPOINT p{r.lon, r.lat};
  ASSERT_TRUE(ProjForward(h, &p, 1));
  EXPECT_EQ(ProjResult(h), 0);
  EXPECT_NEAR(p.x, r.x, r.tolerance);
  EXPECT_NEAR(p.y, r.y, r.tolerance);
  // The inverse starts from the expected x and y, not from the forward result, so two errors that
  // cancel each other cannot pass.
  PROJPOINT q{r.x, r.y};
  ASSERT_TRUE(ProjInverse(h, &q, 1));
  // The expected value's own rounding limits how well it maps back.
  double back = d.majorRadius < 10 ? r.tolerance * 60 : std::fmax(1e-7, r.tolerance / 1e4);
  // On a small sphere, 1e-7 of a unit radius is about 5.7e-6 degree, hence the factor 60 (a radian
  // is 57.3 degrees). On an ellipsoid 0.1 m becomes 1e-5 degree, which is about a metre on the
  // ground, and the limit never falls below 1e-7 degree.
  EXPECT_NEAR(q.x, r.lon, back);
  EXPECT_NEAR(q.y, r.lat, back);
  ProjDeleteProjection(h);
}

}  // namespace

TEST(ZORideProjections, IndependentReferenceValues)
{
  for (const Reference& r : kReferences)
    CheckReference(r);
}

TEST(ZORideProjections, ManualWorkedExamples)
{
  for (const Reference& r : kManualExamples)
    CheckReference(r);
}

TEST(ZORideProjections, EveryTypeIsCovered)
{
  // Indexed directly by type, with slot 0 left over, so a reference row must keep its type within
  // 0 to 28.
  bool seen[29] = {};
  for (const Reference& r : kReferences)
    seen[r.type] = true;
  for (int t = 1; t <= 28; ++t) {
    if (t == 9 || t == 10 || t == 25)
      continue;  // the state-plane table and the round trip cover them
    EXPECT_TRUE(seen[t]) << "type " << t;
  }
}

namespace {

// type is 9 or 10, one for each datum, and also picks the counter in the test below.
struct StatePlaneReference {
  int zone, type;
  double lon, lat, x, y;
};
const StatePlaneReference kStatePlane[] = {
#include "stateplane_values.inc"
};

}  // namespace

TEST(ZORideProjections, EveryStatePlaneZoneOfBothDatumsAgainstCs2cs)
{
  int counted[2] = {};
  for (const StatePlaneReference& r : kStatePlane) {
    SCOPED_TRACE("zone " + std::to_string(r.zone) + " type " + std::to_string(r.type));
    // Both types get ellipsoid code 15, so within a zone only the type tells the two datums apart.
    PROJDATA d = Make(r.type, 15, {});
    d.stateZone = r.zone;
    HPROJ h = ProjCreateProjection(d);
    ASSERT_NE(h, nullptr);
    PROJPOINT p{r.lon, r.lat};
    ASSERT_TRUE(ProjForward(h, &p, 1));
    EXPECT_NEAR(p.x, r.x, 1e-3);
    EXPECT_NEAR(p.y, r.y, 1e-3);
    // This inverts the forward result in place, unlike CheckReference. No rounding of the table's
    // x and y enters, which is why the limit can be as tight as 1e-9 degree.
    ASSERT_TRUE(ProjInverse(h, &p, 1));
    EXPECT_NEAR(p.x, r.lon, 1e-9);
    EXPECT_NEAR(p.y, r.lat, 1e-9);
    ProjDeleteProjection(h);
    // Type 9 counts in slot 0 and type 10 in slot 1; another type would write outside the array.
    ++counted[r.type - 9];
  }
  // Every zone with a system on a datum is in the table.
  int expected[2] = {};
  // ProjStateZoneEpsg gives 0 for a zone that has no system on the datum, so each comparison adds
  // 1 for an existing system. Only totals are compared: the table must hold each zone once per
  // type, or a repeated row could hide an absent one.
  for (int z = 0; z < kStateZoneCount; ++z) {
    expected[0] += ProjStateZoneEpsg(z, 9) != 0;
    expected[1] += ProjStateZoneEpsg(z, 10) != 0;
  }
  EXPECT_EQ(counted[0], expected[0]);
  EXPECT_EQ(counted[1], expected[1]);
}

TEST(ZORideProjections, AZoneWithoutASystemOnItsDatumGivesNoHandle)
{
  // Looks for the first zone with a system for type 10 but none for type 9, and stays at -1 if
  // there is none.
  int zone = -1;
  for (int z = 0; z < kStateZoneCount && zone < 0; ++z)
    if (!ProjStateZoneEpsg(z, 9) && ProjStateZoneEpsg(z, 10))
      zone = z;
  ASSERT_GE(zone, 0);
  PROJDATA d = Make(9, 15, {});
  d.stateZone = zone;
  EXPECT_EQ(ProjCreateProjection(d), nullptr);
  // Only the type changes, so the refusal above can be due to nothing but the absent system.
  d.type = 10;
  HPROJ h = ProjCreateProjection(d);
  EXPECT_NE(h, nullptr);
  ProjDeleteProjection(h);
}

namespace {

// Parameters giving each type a usable centre for the round trip.
PROJDATA RoundTripRecord(int type)
{
  switch (type) {
    // -93 is the central meridian of UTM zone 15: 15 * 6 - 183.
    case 4: return Make(4, 47, {{"centralLon", -93}});
    case 9:
    case 10: {
      PROJDATA d = Make(type, 15, {});
      d.stateZone = 0;
      return d;
    }
    case 12: return Make(12, 47, {{"useAzimuthalForm", 1}, {"centralLat", 40}, {"lonOf1stPt", -100}, {"azimuthDegrees", -25}, {"cartesianCoord", 1}});
    // The two points lie evenly about (-100, 40), the centre of the grid that the round trip uses
    // for this type.
    case 25: return Make(25, 47, {{"lonOf1stPt", -110}, {"latOf1stPt", 45}, {"lonOf2ndPt", -90}, {"latOf2ndPt", 35}});
    default:
      return Make(type, 47, {{"centralLon", -100}, {"centralLat", 40}, {"latOf1stPt", 33}, {"latOf2ndPt", 45}});
  }
}

}  // namespace

TEST(ZORideProjections, InverseOfForwardOverAGridWithinANanodegree)
{
  for (int type = 1; type <= 28; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    PROJDATA d = RoundTripRecord(type);
    d.scale = 2.5;  // the map scale multiplies the output and divides it back
    HPROJ h = ProjCreateProjection(d);
    ASSERT_NE(h, nullptr);
    // A grid around the centre that every type can take (the zone
    // projections and the azimuthal ones only near their centre).
    bool narrow = type == 4 || type == 9 || type == 10 || type == 12 || type == 16 || type == 25 || type == 27 || type == 7;
    // The grid has to lie where the record is usable, so these centres go together with
    // RoundTripRecord: change a longitude or the zone there and this must follow.
    double lon0 = type == 4 ? -93 : type == 9 || type == 10 ? -85.8 : -100;
    double lat0 = type == 9 || type == 10 ? 32 : 40;
    // Narrow types get 2.5 degrees each way, which for type 4 is -95.5 to -90.5, inside its
    // six-degree zone. The others get 30 degrees of longitude but, halved below, 15 of latitude:
    // 25 to 55.
    double span = narrow ? 2.5 : 30;
    std::vector<PROJPOINT> grid;
    // Nine steps each way make 81 points with the centre among them. span is a double and is
    // multiplied first, so the division by 4 is not an integer one.
    for (int i = -4; i <= 4; ++i)
      for (int j = -4; j <= 4; ++j)
        grid.push_back({lon0 + span * i / 4, lat0 + span * j / 4 * (narrow ? 1 : 0.5)});
    // The conversions overwrite their points, so the originals are kept for the comparison.
    std::vector<PROJPOINT> pts = grid;
    ASSERT_TRUE(ProjForward(h, pts.data(), static_cast<int>(pts.size())));
    // Checked before the inverse, because a point that failed forward would be unset and could
    // only give a confusing mismatch afterwards.
    ASSERT_EQ(ProjResult(h), 0);
    ASSERT_TRUE(ProjInverse(h, pts.data(), static_cast<int>(pts.size())));
    for (size_t k = 0; k < pts.size(); ++k) {
      EXPECT_NEAR(pts[k].x, grid[k].x, 1e-9) << k;
      EXPECT_NEAR(pts[k].y, grid[k].y, 1e-9) << k;
    }
    ProjDeleteProjection(h);
  }
}

TEST(ZORideProjections, UnconvertiblePointsBecomeUnsetAndAreReported)
{
  // With the centre at (0, 0), the point (170, 10) is about 166 degrees of arc away, well past the
  // 90 degrees of the visible half.
  HPROJ h = ProjCreateProjection(Make(7, 47, {{"centralLon", 0}, {"centralLat", 0}}));
  ASSERT_NE(h, nullptr);
  // The second point lies on the far side of the globe; the third is unset.
  PROJPOINT pts[] = {{10, 10}, {170, 10}, {DBL_MAX, DBL_MAX}, {-20, 5}};
  ASSERT_TRUE(ProjForward(h, pts, 4));
  // The result is a status, not a count: two points are unset here and it is still 1.
  EXPECT_EQ(ProjResult(h), 1);
  EXPECT_NE(pts[0].x, DBL_MAX);
  EXPECT_EQ(pts[1].x, DBL_MAX);
  EXPECT_EQ(pts[1].y, DBL_MAX);
  EXPECT_EQ(pts[2].x, DBL_MAX);
  // A good point after the failed ones must still be converted.
  EXPECT_NE(pts[3].x, DBL_MAX);
  PROJPOINT ok{1, 1};
  // The status belongs to the latest conversion, so one good point brings it back to 0.
  ASSERT_TRUE(ProjForward(h, &ok, 1));
  EXPECT_EQ(ProjResult(h), 0);
  ProjDeleteProjection(h);
  EXPECT_FALSE(ProjForward(nullptr, &ok, 1));
  EXPECT_FALSE(ProjInverse(nullptr, &ok, 1));
}

TEST(ZORideProjections, RecordsThatCannotBeUsed)
{
  // Each record must be refused twice, by ProjCreateProjection and by ProjCheckParams, so that the
  // check and the creation agree. Parallels of 30 and -30 fail because the cone constant, (sin 30
  // + sin -30) / 2, is zero and the formulas divide by it.
  struct Case {
    const char* label;
    PROJDATA d;
  } cases[] = {
      {"no projection", Make(-1, 47, {})},
      {"longitude/latitude", Make(0, 47, {})},
      {"unknown type", Make(29, 47, {})},
      {"unknown ellipsoid", Make(2, 56, {})},
      {"zero map scale", Make(2, 47, {{"scale", 0}})},
      {"user ellipsoid without axis", Make(2, 0, {{"majorRadius", 0}})},
      {"equal and opposite parallels", Make(2, 47, {{"latOf1stPt", 30}, {"latOf2ndPt", -30}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ProjCreateProjection(c.d), nullptr);
    // Starts with a text of one character, so a length above 5 proves that the check wrote a
    // message.
    char message[256] = "x";
    EXPECT_NE(ProjCheckParams(c.d, message, false), 0);
    EXPECT_GT(std::strlen(message), 5u);
  }
  char message[256];
  EXPECT_EQ(ProjCheckParams(Make(2, 47, {{"latOf1stPt", 29.5}, {"latOf2ndPt", 45.5}}), message, false), 0);
  EXPECT_STREQ(message, "");
}

namespace {
// The handler receives nothing but the text, so what it records has to be kept in a global.
std::string g_reported;
void Record(const char* text) { g_reported = text; }
}  // namespace

TEST(ZORideProjections, CheckWithoutMessageReportsThroughTheHandler)
{
  ProjSetMessageHandler(Record);
  g_reported.clear();
  // Without a buffer the last argument decides: true sends the text to the handler, false gives
  // only the return code.
  EXPECT_NE(ProjCheckParams(Make(2, 47, {{"scale", -1}}), nullptr, true), 0);
  EXPECT_EQ(g_reported, "The map scale must be greater than 0.");
  g_reported.clear();
  EXPECT_NE(ProjCheckParams(Make(2, 47, {{"scale", -1}}), nullptr, false), 0);
  EXPECT_EQ(g_reported, "");
  // Takes Record out again, so that later tests do not report into it.
  ProjSetMessageHandler(nullptr);
}

TEST(ZORideProjections, ThreadsConvertThroughOneHandleAtOnce)
{
  HPROJ h = ProjCreateProjection(Make(2, 47, {{"centralLon", -96}, {"centralLat", 23}, {"latOf1stPt", 29.5}, {"latOf2ndPt", 45.5}}));
  ASSERT_NE(h, nullptr);
  PROJPOINT expected{-75, 35};
  ASSERT_TRUE(ProjForward(h, &expected, 1));
  // The threads only count mismatches, and the one assertion runs after they have been joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        // Half of the threads also fail points, which must not show in the
        // others' results.
        PROJPOINT pts[2] = {{-75, 35}, {t % 2 ? DBL_MAX : -75, 35}};
        // The coordinates must equal the single-threaded result exactly. ProjResult must be 1 in
        // odd threads and 0 in even ones although they share the handle, so the status has to be
        // kept per thread.
        if (!ProjForward(h, pts, 2) || pts[0].x != expected.x || pts[0].y != expected.y ||
            ProjResult(h) != (t % 2))
          ++wrong;
      }
    });
  // All threads must be finished before the handle they share is deleted.
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(wrong.load(), 0);
  ProjDeleteProjection(h);
}

namespace {

// Converts and deletes its handle when destroyed, as the program's static
// projections do at exit.
struct LateUser {
  // Both pointers are filled in by the thread after construction. ok is written through without a
  // check, so it must be set before the thread ends and point to something that outlives it.
  HPROJ h = nullptr;
  bool* ok = nullptr;
  ~LateUser()
  {
    // The conversion works in place, so an x other than 10 shows that the point was really
    // converted.
    PROJPOINT p{10, 10};
    *ok = ProjForward(h, &p, 1) && p.x != 10;
    ProjDeleteProjection(h);
  }
};

}  // namespace

TEST(ZORideProjections, HandlesStillWorkWhileAThreadEnds)
{
  bool ok = false;
  std::thread t([&] {
    // Made before the thread's context, so destroyed after it.
    thread_local LateUser late;
    late.ok = &ok;
    // Assigned after late exists, not in its initialiser. Objects of a thread are destroyed in
    // reverse order of construction, so a context first made inside this call is gone when late's
    // destructor uses the handle.
    late.h = ProjCreateProjection(Make(1, 47, {}));
  });
  // The destructors of the thread's own objects have run when join returns, so ok holds its final
  // value.
  t.join();
  EXPECT_TRUE(ok);
}
