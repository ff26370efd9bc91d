// CProjection conversions, the latitude clamps, equality, zones and the
// removal of unconvertible points.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "base/Rect.h"
#include "projection/DatumConverter.h"
#include "projection/Projection.h"

namespace {

// Checks CProjection from single conversions up to the helpers built on it: datum shifts, extents,
// equality, zones, geodesics and cleaning of point lists. Of builds a projection from the default
// one by setting the type first and then letting the callback change parameters, so the callback
// may also override the type. Forward goes from longitude and latitude to projected coordinates,
// Inverse goes back, and both work in place. They return 1 when the points converted, 0 when a
// point failed and -1 when no conversion was possible. The library handle is made on first use and
// belongs to one object.
CProjection Of(int type, std::function<void(ProjectionParams&)> set = {})
{
  CProjection p;
  p.params.type = type;
  if (set)
    set(p.params);
  return p;
}

}  // namespace

TEST(ProjectionClamps, LatitudesAndAntipodesByType)
{
  // Points are moved just off places where the formulas break down. Type 5 is held to latitudes
  // -85 to 89, types 1 and 6 stop at 89.9999, and types 6 and 8 step off the equator by 0.0001.
  struct Case {
    const char* label;
    int type;
    double lon, lat, wantLon, wantLat;
  } cases[] = {
      {"Mercator north pole", 1, 10, 90, 10, 89.9999},
      {"Mercator south pole", 1, 10, -90, 10, -89.9999},
      {"Lambert south", 5, 10, -87, 10, -85},
      {"Lambert north", 5, 10, 89.5, 10, 89},
      {"Lambert inside", 5, 10, 50, 10, 50},
      {"stereographic equator", 6, 10, -0.00005, 10, 0.0001},
      {"stereographic pole", 6, 10, 90, 10, 89.9999},
      {"Mollweide equator", 8, 10, 0, 10, 0.0001},
      {"Van der Grinten centre", 15, -100, 0, -99.9999, 0.0001},
      {"Lambert azimuthal antipode, west", 20, 79.99995, -40, -280.0001, -40},
      {"Lambert azimuthal antipode, east", 20, 80.00005, -40, -279.9999, -40},
      {"Lambert azimuthal near antipode, other latitude", 20, 80, -39, 80, -39},
      {"azimuthal equidistant antipode, west", 28, 79.999, -40, 79.995, -40},
      {"azimuthal equidistant antipode, east", 28, 80.001, -40, 80.005, -40},
      {"azimuthal equidistant, farther", 28, 79.99, -40, 79.99, -40},
      {"Albers keeps everything", 2, 10, 90, 10, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ProjectionParams p;
    p.type = c.type;
    // With the centre at (-100, 40), the antipode is (80, -40). Type 20 pushes a point to 0.0001
    // degrees from it and counts from -100 - 180, so 79.99995 becomes -280.0001, the same meridian
    // as 79.9999. Type 28 pushes to 0.005 degrees and keeps the longitude near 80; 79.99 is
    // already 0.01 away and stays.
    p.centralLon = -100;
    p.latOf1stPt = 40;
    PROJPOINT pt{c.lon, c.lat};
    AdjustForForward(p, &pt, 1);
    EXPECT_NEAR(pt.x, c.wantLon, 1e-9);
    EXPECT_NEAR(pt.y, c.wantLat, 1e-12);
  }
}

TEST(ProjectionClamps, ForwardClampsBeforeConverting)
{
  CProjection lcc = Of(5, [](ProjectionParams& p) {
    p.centralLat = 23;
    p.centralLon = -96;
    p.latOf1stPt = 33;
    p.latOf2ndPt = 45;
  });
  // Latitude -87 is clamped to -85, so both points must give identical coordinates. Without the
  // clamp the first would land farther out.
  PROJPOINT a{-96, -87}, b{-96, -85};
  ASSERT_EQ(lcc.Forward(&a, 1), 1);
  ASSERT_EQ(lcc.Forward(&b, 1), 1);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
}

TEST(ProjectionConversions, ResultsAndHandles)
{
  // Type -1 has no conversion, so neither call may create a handle.
  CProjection none = Of(-1);
  PROJPOINT p{1, 2};
  EXPECT_EQ(none.Forward(&p, 1), -1);
  EXPECT_EQ(none.Inverse(&p, 1), -1);
  EXPECT_FALSE(none.HasHandle());

  CProjection ortho = Of(7, [](ProjectionParams& q) { q.centralLon = 0; q.centralLat = 0; });
  // Seen from (0, 0), longitude 170 lies on the far side of the globe and cannot be shown. That
  // point gets DBL_MAX, and the result drops to 0 for the whole call, yet the first point is still
  // converted, as the inverse below confirms.
  PROJPOINT pts[] = {{10, 10}, {170, 0}};
  EXPECT_EQ(ortho.Forward(pts, 2), 0);
  EXPECT_EQ(pts[1].x, DBL_MAX);
  EXPECT_TRUE(ortho.HasHandle());
  PROJPOINT back = pts[0];
  EXPECT_EQ(ortho.Inverse(&back, 1), 1);
  EXPECT_NEAR(back.x, 10, 1e-9);

  // Copies never share the handle; changed parameters reach the library
  // through CreateHandle.
  CProjection copy = ortho;
  EXPECT_FALSE(copy.HasHandle());
  copy.params.centralLon = 10;
  PROJPOINT q{10, 10};
  // The copy builds its own handle from the changed centre, so longitude 10 now maps to x = 0.
  // Sharing the original's handle would have kept the centre at 0.
  EXPECT_EQ(copy.Forward(&q, 1), 1);
  EXPECT_NEAR(q.x, 0, 1e-6);
  // Assignment must also drop the handle ortho already had, since it was built for the old
  // parameters.
  ortho = copy;
  EXPECT_FALSE(ortho.HasHandle());

  // Standard parallels at 30 and -30 cancel out and leave a cone constant of zero, so no Albers
  // projection exists and the conversion reports -1.
  CProjection bad = Of(2, [](ProjectionParams& r) { r.latOf1stPt = 30; r.latOf2ndPt = -30; });
  EXPECT_EQ(bad.Forward(&q, 1), -1);
}

TEST(ProjectionConversions, ProjectPointsOrdersItsSteps)
{
  CProjection nad27Utm = Of(4);
  SetUTMZoneParams(&nad27Utm, 15);
  nad27Utm.datumType = 2;
  // Setting the code alone is not enough for this setup; LoadDatum is called with the same code so
  // that the datum parameters go with it.
  nad27Utm.LoadDatum(2);
  CProjection wgs = Of(0);
  CDatumConverter shift;
  // The shift is directional, from the first projection's datum to the second's. The way back
  // therefore needs a second converter, prepared with the arguments swapped.
  ASSERT_TRUE(PrepareDatumShift(&shift, nad27Utm, wgs));

  // Projected to geographic: inverse then shift.
  PROJPOINT p{500000, 4500000};
  // The flag true means from projected to geographic, false the reverse. The steps do not commute:
  // the datum shift works on longitude and latitude, so it has to follow the inverse here and
  // precede the forward conversion below.
  ASSERT_EQ(ProjectPoints(nad27Utm, true, &shift, &p, 1), 1);
  PROJPOINT byHand{500000, 4500000};
  ASSERT_EQ(nad27Utm.Inverse(&byHand, 1), 1);
  ASSERT_EQ(shift.Convert(&byHand, 1), 1);
  EXPECT_EQ(p.x, byHand.x);
  EXPECT_EQ(p.y, byHand.y);

  // Geographic to projected: shift then forward.
  CProjection wgsUtm = Of(4);
  SetUTMZoneParams(&wgsUtm, 15);
  CDatumConverter back;
  ASSERT_TRUE(PrepareDatumShift(&back, wgs, nad27Utm));
  // Here p still holds the shifted longitude and latitude from the first part, so this closes the
  // round trip to within a millimetre.
  ASSERT_EQ(ProjectPoints(nad27Utm, false, &back, &p, 1), 1);
  EXPECT_NEAR(p.x, 500000, 1e-3);
  EXPECT_NEAR(p.y, 4500000, 1e-3);

  // Types -1 and 0 apply only the shift.
  CProjection none = Of(-1);
  PROJPOINT g{-93, 40}, h{-93, 40};
  ASSERT_EQ(ProjectPoints(none, true, &shift, &g, 1), 1);
  ASSERT_EQ(shift.Convert(&h, 1), 1);
  EXPECT_EQ(g.x, h.x);
  PROJPOINT same{-93, 40};
  // A null converter means that no shift is wanted, and with type 0 the point passes through
  // unchanged with success.
  EXPECT_EQ(ProjectPoints(wgs, false, nullptr, &same, 1), 1);
  EXPECT_EQ(same.x, -93);

  // An unprepared converter differs from a null one: Convert fails with -1, and ProjectPoints
  // passes that failure on instead of skipping the shift.
  CDatumConverter empty;
  EXPECT_EQ(empty.Convert(&same, 1), -1);
  EXPECT_EQ(ProjectPoints(wgs, false, &empty, &same, 1), -1);
}

TEST(ProjectionConversions, TransformExtentOfTwoCorners)
{
  CProjection geo = Of(0);
  CProjection merc = Of(1, [](ProjectionParams& p) { p.centralLon = 0; p.centralLat = 0; });
  // North-west and south-east corners. Rectangles have y pointing up here, so top takes the larger
  // latitude.
  PROJPOINT corners[] = {{-10, 50}, {20, 30}};
  GRECT target, g;
  ASSERT_TRUE(TransformExtent(geo, nullptr, corners, 2, merc, &target, &g));
  EXPECT_EQ(g.left, -10);
  EXPECT_EQ(g.right, 20);
  EXPECT_EQ(g.top, 50);
  EXPECT_EQ(g.bottom, 30);
  // One degree along the equator is 6378137 * pi / 180, about 111319.49 metres, so the left edge
  // lies near -1113194.9.
  EXPECT_NEAR(target.left, -10 * 111319.49079327357, 1e-3);
  EXPECT_GT(target.top, target.bottom);
  CProjection ortho = Of(7, [](ProjectionParams& p) { p.centralLon = 0; p.centralLat = 0; });
  // One corner that cannot be projected makes the whole extent fail, because a DBL_MAX coordinate
  // would ruin the rectangle.
  PROJPOINT far[] = {{0, 0}, {170, 0}};
  EXPECT_FALSE(TransformExtent(geo, nullptr, far, 2, ortho, &target, &g));
}

TEST(ProjectionEquality, Table)
{
  // Which fields count depends on the type. Majors and flattening matter when ellipsoid is 0,
  // datum shifts when datumType is 0, and rotations when the method is also 2. The tolerance lies
  // at 1e-8 for the parallels: a difference of 5e-9 passes and 2e-8 does not. Because of that
  // tolerance equality is not transitive, so it cannot serve as a key for hashing or sorting.
  struct Case {
    const char* label;
    std::function<void(CProjection&)> a, b;
    bool equal;
  } cases[] = {
      {"identical Albers", [](CProjection& p) { p.params.type = 2; }, [](CProjection& p) { p.params.type = 2; }, true},
      {"types differ", [](CProjection& p) { p.params.type = 2; }, [](CProjection& p) { p.params.type = 5; }, false},
      {"within 1e-8", [](CProjection& p) { p.params.type = 2; },
       [](CProjection& p) { p.params.type = 2; p.params.latOf1stPt += 5e-9; }, true},
      {"beyond 1e-8", [](CProjection& p) { p.params.type = 2; },
       [](CProjection& p) { p.params.type = 2; p.params.latOf1stPt += 2e-8; }, false},
      {"state plane: false easting and ellipsoid do not count",
       [](CProjection& p) { p.params.type = 9; p.params.stateZone = 4; },
       [](CProjection& p) { p.params.type = 9; p.params.stateZone = 4; p.params.falseEasting = 7; p.params.ellipsoid = 15; p.datumType = 1; }, true},
      {"state plane: zones differ", [](CProjection& p) { p.params.type = 9; p.params.stateZone = 4; },
       [](CProjection& p) { p.params.type = 9; p.params.stateZone = 5; }, false},
      {"Mercator: radius only counts for a user ellipsoid",
       [](CProjection& p) { p.params.type = 1; }, [](CProjection& p) { p.params.type = 1; p.params.majorRadius = 6378000; }, true},
      {"Mercator: user ellipsoid radius",
       [](CProjection& p) { p.params.type = 1; p.params.ellipsoid = 0; },
       [](CProjection& p) { p.params.type = 1; p.params.ellipsoid = 0; p.params.majorRadius = 6378000; }, false},
      {"Mercator: user flattening within 1e-12",
       [](CProjection& p) { p.params.type = 1; p.params.ellipsoid = 0; },
       [](CProjection& p) { p.params.type = 1; p.params.ellipsoid = 0; p.params.flattening += 5e-13; }, true},
      {"Robinson compares no own field", [](CProjection& p) { p.params.type = 14; },
       [](CProjection& p) { p.params.type = 14; p.params.centralLon = 30; }, true},
      {"UTM hemispheres", [](CProjection& p) { p.params.type = 4; },
       [](CProjection& p) { p.params.type = 4; p.params.south = 1; }, false},
      {"UTM: another datum is another system", [](CProjection& p) { p.params.type = 4; },
       [](CProjection& p) { p.params.type = 4; p.datumType = 2; }, false},
      {"longitude/latitude: datum codes", [](CProjection& p) { p.params.type = 0; },
       [](CProjection& p) { p.params.type = 0; p.datumType = 2; }, false},
      {"unknown ignores everything", [](CProjection& p) { p.params.type = -1; },
       [](CProjection& p) { p.params.type = -1; p.datumType = 2; p.params.centralLon = 5; }, true},
      {"Molodensky shifts", [](CProjection& p) { p.params.type = 0; p.datumType = 0; },
       [](CProjection& p) { p.params.type = 0; p.datumType = 0; p.datum.deltaX = 1; }, false},
      {"rotations only count for Bursa-Wolf",
       [](CProjection& p) { p.params.type = 0; p.datumType = 0; },
       [](CProjection& p) { p.params.type = 0; p.datumType = 0; p.datum.xRotation = 1; }, true},
      {"Bursa-Wolf rotations", [](CProjection& p) { p.params.type = 0; p.datumType = 0; p.datum.method = 2; },
       [](CProjection& p) { p.params.type = 0; p.datumType = 0; p.datum.method = 2; p.datum.xRotation = 1; }, false},
      {"not applicable compares no shift",
       [](CProjection& p) { p.params.type = 0; p.datum.method = 0; },
       [](CProjection& p) { p.params.type = 0; p.datum.method = 0; p.datum.deltaZ = 4; }, true},
      {"Hotine azimuthal form compares the azimuth",
       [](CProjection& p) { p.params.type = 12; p.params.useAzimuthalForm = 1; },
       [](CProjection& p) { p.params.type = 12; p.params.useAzimuthalForm = 1; p.params.azimuthDegrees = 3; }, false},
      {"Hotine two-point form ignores the azimuth",
       [](CProjection& p) { p.params.type = 12; },
       [](CProjection& p) { p.params.type = 12; p.params.azimuthDegrees = 3; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both start from the default projection, so fields a row leaves alone are equal on the two
    // sides.
    CProjection a, b;
    c.a(a);
    c.b(b);
    // Checked in both directions, since a rule that looked at one side's type or method alone
    // could give different answers.
    EXPECT_EQ(ProjectionParamsEqual(a, b), c.equal);
    EXPECT_EQ(ProjectionParamsEqual(b, a), c.equal);
  }
}

TEST(ProjectionZones, UtmAndStatePlane)
{
  // Zones 1 to 60 are northern and 61 to 120 are the same zones in the south. The central meridian
  // is 6 * zone - 183, so zone 15 gives -93 and zone 75, which is 15 south, gives -93 too. Numbers
  // outside the range, such as 0 and 121, fall back to zone 1 north.
  struct Case {
    int zone;
    double lon;
    bool south;
  } utm[] = {{0, -177, false}, {121, -177, false}, {1, -177, false}, {15, -93, false}, {60, 177, false},
             {61, -177, true}, {75, -93, true}, {120, 177, true}};
  for (const Case& c : utm) {
    SCOPED_TRACE(c.zone);
    // The odd starting values show that choosing a zone overwrites what an earlier projection left
    // behind.
    CProjection p = Of(4, [](ProjectionParams& q) { q.scale = 3; q.falseEasting = 9; q.centralLat = 4; });
    SetUTMZoneParams(&p, c.zone);
    EXPECT_EQ(p.params.centralLon, c.lon);
    EXPECT_EQ(p.params.south, c.south ? 1 : 0);
    EXPECT_EQ(p.params.centralScaleFactor, 0.9996);
    EXPECT_EQ(p.params.scale, 1);
    EXPECT_EQ(p.params.falseEasting, 0);
    EXPECT_EQ(p.params.centralLat, 0);
  }
  // State zones run up to 141, and numbers outside the range, here 142 and -1, become 0. The type
  // also selects the datum: 9 goes with code 2 and 10 with code 1.
  struct SpCase {
    int type, zone, wantZone, datum;
  } sp[] = {{9, 142, 0, 2}, {9, -1, 0, 2}, {10, 17, 17, 1}, {10, 141, 141, 1}};
  for (const SpCase& c : sp) {
    SCOPED_TRACE(c.zone);
    CProjection p = Of(c.type, [](ProjectionParams& q) { q.scale = 0; q.falseNorthing = 5; });
    SetStatePlaneZoneParams(&p, c.zone);
    EXPECT_EQ(p.params.stateZone, c.wantZone);
    EXPECT_EQ(p.params.scale, 1);
    EXPECT_EQ(p.params.falseNorthing, 0);
    EXPECT_EQ(p.params.ellipsoid, 15);
    EXPECT_EQ(p.params.majorRadius, 6378206.4);
    EXPECT_EQ(p.datumType, c.datum);
    EXPECT_EQ(p.datum.ellipsoid, c.datum == 2 ? 15 : 27);
  }
  for (int t = -1; t <= 29; ++t) {
    // The loop runs past this list on purpose, so a type added to IsFillLimitedProjection without
    // being added here fails the test.
    bool limited = t == 4 || t == 6 || t == 7 || t == 9 || t == 10 || t == 12 || t == 16 || t == 17 || t == 18 ||
                   t == 20 || t == 25 || t == 27 || t == 28;
    EXPECT_EQ(IsFillLimitedProjection(t), limited) << t;
  }
}

TEST(ProjectionUnsetPoints, RemovedFromArraysAndRings)
{
  // DBL_MAX is the mark Forward leaves on a point it could not convert. Either coordinate holding
  // it makes the point count as unset.
  const double U = DBL_MAX;
  std::vector<PROJPOINT> pts = {{1, 1}, {U, 2}, {3, U}, {4, 4}};
  int n = 4;
  // The remaining points move up within the same array in their old order, and n becomes the new
  // length. The result is false when nothing is left.
  EXPECT_TRUE(RemoveUnsetPoints(pts.data(), &n));
  ASSERT_EQ(n, 2);
  EXPECT_EQ(pts[1].x, 4);
  std::vector<PROJPOINT> none = {{U, U}};
  n = 1;
  EXPECT_FALSE(RemoveUnsetPoints(none.data(), &n));
  EXPECT_EQ(n, 0);

  // A ring needs four points including the closing one. In the first row the first ring shrinks to
  // three and goes, and the second ring moves to the front. In the second row the closing point
  // was unset, so four points remain and a copy of the first is added, making five again.
  struct Case {
    const char* label;
    std::vector<PROJPOINT> points;
    std::vector<int> counts;
    bool result;
    std::vector<int> wantCounts;
    std::vector<PROJPOINT> want;
  } cases[] = {
      {"a three-point ring is dropped",
       {{0, 0}, {1, 0}, {U, U}, {U, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 6}, {5, 5}},
       {5, 5}, true, {5}, {{5, 5}, {6, 5}, {6, 6}, {5, 6}, {5, 5}}},
      {"an open ring of four points is closed",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {U, U}},
       {5}, true, {5}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
      {"nothing left", {{U, U}, {1, 1}, {2, 2}}, {3}, false, {}, {}},
      {"one ring given by the count 1", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {4}, true, {4}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<PROJPOINT> buf = c.points;
    // Leaves one spare slot per ring, because closing a ring can append a point. The count passed
    // below still covers just the real points.
    buf.resize(buf.size() + c.counts.size());
    int count = static_cast<int>(c.points.size());
    std::vector<int> counts = c.counts;
    int rings = static_cast<int>(counts.size());
    EXPECT_EQ(RemoveUnsetPointsFromRings(buf.data(), &count, counts.data(), &rings), c.result);
    // After a false result no ring is left, so the buffers have nothing to compare.
    if (!c.result)
      continue;
    ASSERT_EQ(rings, static_cast<int>(c.wantCounts.size()));
    for (int r = 0; r < rings; ++r)
      EXPECT_EQ(counts[static_cast<size_t>(r)], c.wantCounts[static_cast<size_t>(r)]);
    ASSERT_EQ(count, static_cast<int>(c.want.size()));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(buf[static_cast<size_t>(i)].x, c.want[static_cast<size_t>(i)].x);
      EXPECT_EQ(buf[static_cast<size_t>(i)].y, c.want[static_cast<size_t>(i)].y);
    }
  }
}

TEST(ProjectionHelpers, ApplicationMetreProjections)
{
  CProjection albers, eqc;
  InitAlbersMetreProjection(&albers);
  InitEquidistantMetreProjection(&eqc);
  EXPECT_EQ(albers.params.type, 2);
  EXPECT_EQ(albers.params.centralLat, 22);
  EXPECT_EQ(albers.params.centralLon, -95);
  EXPECT_EQ(eqc.params.type, 13);
  EXPECT_EQ(eqc.params.centralLon, 0);
  EXPECT_EQ(eqc.params.latOf1stPt, 0);
  PROJPOINT p{1, 0};
  // With its true latitude at the equator, this projection maps one degree of longitude there to
  // 6378137 * pi / 180 metres.
  ASSERT_EQ(ProjectPoints(eqc, false, nullptr, &p, 1), 1);
  EXPECT_NEAR(p.x, 111319.49079327357, 1e-6);
}

TEST(ProjectionHelpers, GeodesicsOnTheProjectionsEllipsoid)
{
  CProjection wgs = Of(0);
  PROJPOINT line[] = {{0, 0}, {90, 0}};
  // A quarter of the equator, 6378137 * pi / 2 metres.
  EXPECT_NEAR(GeodesicLengthMetres(wgs, line, 2), 10018754.171394622, 1e-3);  // GeodSolve
  // Ellipsoid 0 makes the projection's own radius and flattening count. On a unit sphere a quarter
  // of a great circle is pi / 2, which shows that the length follows the projection and not a
  // fixed ellipsoid.
  CProjection sphere = Of(0, [](ProjectionParams& p) { p.ellipsoid = 0; p.majorRadius = 1; p.flattening = 0; });
  EXPECT_NEAR(GeodesicLengthMetres(sphere, line, 2), M_PI / 2, 1e-12);
  // The ring is given open; the edge from the last corner back to the first is implied.
  PROJPOINT square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_NEAR(GeodesicAreaSquareMetres(wgs, square, 4), 12308778361.5, 1.0);  // Planimeter
}

TEST(ProjectionThreads, DrawingThreadsShareTheLazilyMadeHandle)
{
  // Threads convert through one projection whose handle does not exist yet,
  // as drawing threads do through the document's.
  const CProjection albers = Of(2, [](ProjectionParams& p) {
    p.centralLat = 23;
    p.centralLon = -96;
    p.latOf1stPt = 29.5;
    p.latOf2ndPt = 45.5;
  });
  // The expected value comes from a copy with its own handle. Calling Inverse on albers itself
  // would create its handle before the threads start and remove the race this test is after.
  CProjection reference = albers;
  PROJPOINT want{1885472.7, 1535925.0};
  ASSERT_EQ(reference.Inverse(&want, 1), 1);
  // Threads count mismatches here, and the check follows on the main thread after the joins.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        PROJPOINT p{1885472.7, 1535925.0};
        // Exact comparison is intended: the same input through equal parameters must give the same
        // bits, while a half-built handle would show up as a wrong result or a failed call.
        if (albers.Inverse(&p, 1) != 1 || p.x != want.x || p.y != want.y)
          ++wrong;
      }
    });
  // The threads use albers, want and wrong by reference, so they have to finish before those
  // locals go away.
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(wrong.load(), 0);
  // Inverse is called on a const object, yet the handle it made stays with that object after the
  // threads end.
  EXPECT_TRUE(albers.HasHandle());
}
