// Helpers of the grid file tests: fixture paths, whole-file reads and the
// small grids the fixtures hold.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "meshcraft/Grid.h"
#include "meshcraft/GridIO/GridFiles.h"
#include "meshcraft/tests/test_support.h"

namespace gridio_test {

// Supplies the grid file tests with inputs and checks: a fixture's path and raw bytes, the grid it
// holds, a node-by-node match and the ids of recorded errors. SmallGrid builds its grids in
// memory, so a test can import a fixture and pass both grids to ExpectSameNodes. Paths start at
// LX_TEST_DIR, which must be defined as a string.
inline std::string Fixture(const std::string& name) { return std::string(LX_TEST_DIR) + "/data/" + name; }

// Binary mode keeps line ends as stored; a file that does not open gives an empty string.
inline std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

constexpr double kBlank = 1.70141e38;

// The grids of make_fixtures.py.
inline grd::CGrid SmallGrid(const std::string& name) {
  grd::CGrid g;
  if (name == "1x2") {
    g.Allocate(1, 2);
    g.SetNode(0, 0, 1.5);
    g.SetNode(0, 1, kBlank);
    g.SetXMin(0);
    g.SetXMax(1);
    g.SetYMin(0);
    g.SetYMax(0);
  } else if (name == "2x1") {
    g.Allocate(2, 1);
    g.SetNode(0, 0, -3);
    g.SetNode(1, 0, 7.25);
    g.SetXMin(5);
    g.SetXMax(5);
    g.SetYMin(0);
    g.SetYMax(2);
  } else {
    // Any name but 1x2 and 2x1 lands here; node (2, 3) holds 2 * 10 + 3 + 0.5 = 23.5.
    g.Allocate(3, 4);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) g.SetNode(r, c, (r == 1 && c == 2) ? kBlank : r * 10 + c + 0.5);
    g.SetXMin(10);
    g.SetXMax(13);
    g.SetYMin(20);
    g.SetYMax(24);
    grd::CFaults faults;
    faults.AddPolyline({{10.0, 20.0}, {11.5, 21.0}, {12.0, 24.0}});
    faults.AddPolyline({{13.0, 20.0}, {12.5, 22.0}, {11.0, 23.0}, {10.25, 23.5}});
    g.SetFaults(faults);
  }
  g.UpdateZLimits();
  return g;
}

// A failed ASSERT leaves just this function, not the calling test. Sizes are compared first
// because the loops index b with a's limits.
inline void ExpectSameNodes(const grd::CGrid& a, const grd::CGrid& b) {
  ASSERT_EQ(a.GetNRow(), b.GetNRow());
  ASSERT_EQ(a.GetNCol(), b.GetNCol());
  ASSERT_TRUE(a.GetData() && b.GetData());
  for (int r = 0; r < a.GetNRow(); ++r)
    for (int c = 0; c < a.GetNCol(); ++c) {
      // Blank nodes of a single-precision file hold the nearest float.
      if (a.GetNode(r, c) >= kBlank && b.GetNode(r, c) >= kBlank) continue;
      EXPECT_EQ(a.GetNode(r, c), b.GetNode(r, c)) << r << "," << c;
    }
}

inline std::vector<int> ErrorIds(const grdtest::Recorder& r) {
  std::vector<int> ids;
  for (const auto& e : r.Errors()) ids.push_back(e.id);
  return ids;
}

}  // namespace gridio_test
