#include <gtest/gtest.h>

#include <vector>

#include "analysis/BufferZone.h"

namespace {

using Ring = std::vector<GPOINT>;

Ring Square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}; }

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
    ASSERT_EQ(zc.size() - before, c.gained.size()) << c.name;
    int at = 0;
    for (size_t r = 0; r < zc.size(); ++r) {
      if (r >= before) {
        EXPECT_EQ(zone[at], c.gained[r - before]) << c.name;
      }
      at += zc[r];
    }
    EXPECT_EQ(static_cast<size_t>(at), zone.size()) << c.name;
  }
}

}  // namespace
