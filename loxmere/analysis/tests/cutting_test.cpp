/*
 * Checks how source rings are cut into a buffer zone, where all rings lie end to end in one point
 * array with a parallel list of counts. A table covers single cuts through CutSourceRingsIntoZone.
 * A random run then feeds 400 sources to one ZoneCutter and the same sources to PlainCut, a slow
 * reference kept here. Both zones grow from cut to cut, so an early difference carries on into
 * later ones, and at the end they must agree in every count and vertex.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "analysis/BufferZone.h"
#include "base/Geometry.h"

namespace {

using Ring = std::vector<GPOINT>;

Ring Square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}; }

// Appends without clearing, so callers start with empty arrays when they want just these rings.
void Join(const std::vector<Ring>& rings, PointVec& pts, RingCounts& counts)
{
  for (const Ring& r : rings) {
    pts.insert(pts.end(), r.begin(), r.end());
    counts.push_back(static_cast<int>(r.size()));
  }
}

struct CutCase {
  const char* name;
  std::vector<Ring> zone;
  std::vector<Ring> source;
  bool cut;
  // The first vertices of the rings the zone gains, in order.
  std::vector<GPOINT> gained;
};

TEST(CuttingSources, Table)
{
  const std::vector<CutCase> cases = {
      {"area with a hole in a zone ring: the outer ring goes in, the hole stays out",
       {Square(-10, -10, 110, 110)},
       {Square(0, 0, 100, 100), Square(40, 40, 60, 60)},
       true,
       {{0, 0}}},
      {"inside band of an area with a hole: both inward rings go in",
       {Square(0, 0, 100, 100), Square(40, 40, 60, 60)},
       {Square(5, 5, 95, 95), Square(35, 35, 65, 65)},
       true,
       {{5, 5}, {35, 35}}},
      {"two areas side by side in one zone ring: both are holes",
       {Square(-10, -10, 110, 50)},
       {Square(0, 0, 40, 40), Square(60, 0, 100, 40)},
       true,
       {{0, 0}, {60, 0}}},
      {"a first vertex on the zone's boundary is not matched",
       {Square(0, 0, 100, 100)},
       {Square(0, 0, 50, 50)},
       false,
       {}},
      {"a source outside the zone", {Square(0, 0, 10, 10)}, {Square(20, 20, 30, 30)}, false, {}},
      {"nested zone rings: the innermost takes the source",
       {Square(0, 0, 100, 100), Square(10, 10, 90, 90)},
       {Square(20, 20, 30, 30)},
       true,
       {{20, 20}}},
  };
  for (const CutCase& c : cases) {
    PointVec zone, src;
    RingCounts zc, sc;
    Join(c.zone, zone, zc);
    Join(c.source, src, sc);
    const size_t before = zc.size();
    EXPECT_EQ(CutSourceRingsIntoZone(src.data(), sc.data(), static_cast<int>(sc.size()), zone, zc), c.cut) << c.name;
    // Asserted, since the walk below indexes gained by the number of new rings.
    ASSERT_EQ(zc.size() - before, c.gained.size()) << c.name;
    int at = 0;
    for (size_t r = 0; r < zc.size(); ++r) {
      if (r >= before) {
        EXPECT_EQ(zone[at], c.gained[r - before]) << c.name;
      }
      at += zc[r];
    }
    // After the walk, at is the sum of all counts; it must cover the point array exactly, or
    // counts and points have drifted apart.
    EXPECT_EQ(static_cast<size_t>(at), zone.size()) << c.name;
  }
}

// The cut written the plain way: every zone ring walked for every source
// ring, ring starts summed afresh. The cutter must give the same zone.
bool PlainCut(const GPOINT* source, const int* sourceCounts, int sourceRings, PointVec& zone, RingCounts& zoneCounts)
{
  struct Record {
    int start, count, zoneRing;
  };
  // A working copy whose sign is a mark: negative means the zone ring has directly received a
  // source ring. Sizes are therefore read through std::abs, and zoneCounts itself stays positive.
  RingCounts used(zoneCounts);
  // Fixed before anything is appended, so rings gained in this call are not candidates for it;
  // those from earlier calls are.
  const int zoneRings = static_cast<int>(used.size());
  auto zoneStart = [&](int z) {
    int at = 0;
    for (int k = 0; k < z; ++k) at += std::abs(used[k]);
    return at;
  };
  auto inZone = [&](const GPOINT& p, int z) { return PointInRing(p, zone.data() + zoneStart(z), std::abs(used[z])); };
  auto inSource = [&](const GPOINT& p, const Record& r) { return PointInRing(p, source + r.start, r.count); };
  std::vector<Record> records;
  int at = 0;
  for (int r = 0; r < sourceRings; ++r) {
    int candidate = -1;
    for (int z = 0; z < zoneRings; ++z) {
      if (inZone(source[at], z) != 1) continue;
      // Picks the innermost ring around the source's first vertex. With zone squares 0..100 and
      // 10..90, the second replaces the first because its vertex (10,10) lies inside it.
      if (candidate < 0 || inZone(zone[zoneStart(z)], candidate) == 1) candidate = z;
    }
    // A source ring whose first vertex is strictly inside no zone ring is dropped here, but the
    // offset below must still move past it.
    if (candidate >= 0) records.push_back({at, sourceCounts[r], candidate});
    at += sourceCounts[r];
  }
  std::vector<Record> aside;
  bool appended = false;
  auto append = [&](const Record& r) {
    // The source must not point into the zone, because growing the vector can move its storage.
    zone.insert(zone.end(), source + r.start, source + r.start + r.count);
    zoneCounts.push_back(r.count);
    appended = true;
  };
  while (!records.empty()) {
    Record cur = records.front();
    records.erase(records.begin());
    // Compares cur with the waiting records of the same zone ring. Whichever of two nested rings
    // is inside goes aside; rings beside each other wait for a later round. After an erase j stays
    // put, as the next record has moved into its place.
    for (size_t j = 0; j < records.size();) {
      if (records[j].zoneRing != cur.zoneRing) {
        ++j;
      } else if (inSource(source[cur.start], records[j]) == 1) {
        aside.push_back(cur);
        cur = records[j];
        records.erase(records.begin() + static_cast<long>(j));
      } else if (inSource(source[records[j].start], cur) == 1) {
        aside.push_back(records[j]);
        records.erase(records.begin() + static_cast<long>(j));
      } else {
        ++j;
      }
    }
    append(cur);
    // Taking the absolute value first keeps the mark when a second ring lands in the same zone
    // ring: 5 becomes -5 and stays -5, where a bare negation would give 5 again.
    used[cur.zoneRing] = -std::abs(used[cur.zoneRing]);
  }
  // Offers the set-aside rings to unmarked zone rings. In the table's inside band, source 35..65
  // was set aside under 5..95, but it surrounds the vertex (40,40) of zone ring 40..60 and so goes
  // in. With a single zone ring, already marked, the hole stays out.
  for (int z = 0; z < zoneRings && !aside.empty(); ++z) {
    if (used[z] < 0) continue;
    const GPOINT v = zone[zoneStart(z)];
    int chosen = -1;
    for (int k = 0; k < static_cast<int>(aside.size()); ++k) {
      if (inSource(v, aside[k]) != 1) continue;
      if (chosen < 0 || inSource(source[aside[k].start], aside[chosen]) == 1) chosen = k;
    }
    if (chosen < 0) continue;
    // Append before erasing, since the record is passed by reference into aside.
    append(aside[chosen]);
    aside.erase(aside.begin() + chosen);
  }
  return appended;
}

Ring Octagon(double cx, double cy, double r, bool closed = true, int corners = 8)
{
  Ring ring;
  // Starts at angle zero, so the first vertex, which decides the matching, is (cx + r, cy).
  for (int k = 0; k < corners; ++k)
    ring.push_back({cx + r * std::cos(k * 2 * M_PI / corners), cy + r * std::sin(k * 2 * M_PI / corners)});
  if (closed) ring.push_back(ring.front());
  return ring;
}

// Many sources cut one after another into one zone, as the buffer-zone
// command does: areas with holes, islands in the holes, sources on the zone
// boundary, sources outside, and a zone ring left open.
TEST(CuttingSources, ManySourcesGiveTheZoneOfThePlainCut)
{
  std::mt19937 rng(87);
  std::uniform_real_distribution<double> at(0, 2000), size(5, 40);
  // Long rings too (walked by strips): a circle, and a comb whose teeth
  // share x values with the sources' vertices.
  Ring comb{{1000, 1400}};
  // Each tooth is 4 wide with a gap of 4, from y 1400 down to 1000. The first push repeats the
  // starting vertex, so the comb also holds an edge of zero length.
  for (int t = 0; t < 100; ++t) {
    comb.push_back({1000 + t * 8.0, 1400});
    comb.push_back({1000 + t * 8.0, 1000});
    comb.push_back({1004 + t * 8.0, 1000});
    comb.push_back({1004 + t * 8.0, 1400});
  }
  comb.push_back({1800, 1400});
  comb.push_back({1800, 1900});
  comb.push_back({1000, 1900});
  comb.push_back(comb.front());
  std::vector<Ring> zoneRings{Square(0, 0, 2000, 2000), Square(100, 100, 300, 300), Octagon(1500, 1500, 200, false),
                              Square(700, 700, 1300, 1300), Octagon(500, 1500, 300, true, 720), comb};
  std::vector<std::vector<Ring>> sources;
  for (int i = 0; i < 400; ++i) {
    // Drawn even for sources replaced below, so changing one of the special cases leaves the other
    // positions as they are.
    const double x = at(rng), y = at(rng), r = size(rng);
    std::vector<Ring> s{Octagon(x, y, r)};
    if (i % 3 == 0) s.push_back(Octagon(x, y, r / 2));      // a hole
    if (i % 6 == 0) s.push_back(Octagon(x, y, r / 4));      // an island in the hole
    if (i % 10 == 0) s = {Square(x, 0, x + r, r)};          // on the zone's edge
    if (i % 17 == 0) s = {Square(2100, y, 2100 + r, y + r)};  // outside
    // Later conditions override earlier ones: i = 70 matches both 10 and 7 and ends up here, with
    // its left side at x = 1000 + 70 * 8 = 1560, the left side of a tooth.
    if (i % 7 == 0) s = {Square(1000 + (i % 100) * 8.0, y, 1010 + (i % 100) * 8.0, y + r)};  // on the teeth
    sources.push_back(std::move(s));
  }
  PointVec zone, plain;
  RingCounts zoneCounts, plainCounts;
  Join(zoneRings, zone, zoneCounts);
  plain = zone;
  plainCounts = zoneCounts;
  ZoneCutter cutter(zone, zoneCounts);
  int cuts = 0;
  for (const auto& s : sources) {
    PointVec pts;
    RingCounts counts;
    Join(s, pts, counts);
    const bool expected = PlainCut(pts.data(), counts.data(), static_cast<int>(counts.size()), plain, plainCounts);
    EXPECT_EQ(cutter.Cut(pts.data(), counts.data(), static_cast<int>(counts.size())), expected);
    cuts += expected ? 1 : 0;
  }
  // Guards against a run in which both sides agree merely because hardly anything was cut.
  EXPECT_GT(cuts, 300);
  EXPECT_EQ(zoneCounts, plainCounts);
  ASSERT_EQ(zone.size(), plain.size());
  // Exact equality is right here, as PlainCut copies vertices and computes no new ones.
  for (size_t i = 0; i < zone.size(); ++i) ASSERT_EQ(zone[i], plain[i]) << i;
}

}  // namespace
