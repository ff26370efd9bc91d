// The sample terrain's points for the grid-based map objects' tests.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "data/tests/import_test_support.h"

namespace maptest {

struct TerrainPoint {
  double x, y, z;
};

// The first count points of the sample terrain.
inline std::vector<TerrainPoint> Terrain(size_t count)
{
  std::ifstream in(lxtest::Sample("terrain.dat"));
  std::vector<TerrainPoint> points;
  std::string line;
  std::getline(in, line); // X,Y,Z
  while (points.size() < count && std::getline(in, line)) {
    TerrainPoint p{};
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &p.x, &p.y, &p.z) == 3)
      points.push_back(p);
  }
  return points;
}

} // namespace maptest
