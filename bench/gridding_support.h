// Shared by the gridding benchmarks: random data over the square of side
// 1000, a square grid over it, a rough surface on such a grid, a
// four-sector search and the nodes-per-second counter.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "meshcraft/GridFrame.h"
#include "meshcraft/SearchRules.h"

namespace gridbench {

// n data at uniform random places of [0, 1000] x [0, 1000] drawn from the
// seed, z = 0.01 x + sin(y / 50), ids 1 to n.
inline grd::CData RandomData(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1000);
  grd::CData d;
  for (int i = 1; i <= n; ++i) {
    const double x = u(rng), y = u(rng);
    d.AddDatum(x, y, 0.01 * x + std::sin(y / 50), i);
  }
  return d;
}

// side x side nodes over [0, 1000] x [0, 1000].
inline grd::CGrid SquareGrid(int side) {
  grd::CGrid g;
  g.Allocate(side, side);
  g.SetXMin(0);
  g.SetXMax(1000);
  g.SetYMin(0);
  g.SetYMax(1000);
  return g;
}

// A rough surface over rows x cols nodes of [0, 1000]^2 with some noise
// drawn from the seed, no blank node.
inline grd::CGrid RoughSurface(int rows, int cols, unsigned seed) {
  grd::CGrid g;
  g.Allocate(rows, cols);
  g.SetXMin(0);
  g.SetXMax(1000);
  g.SetYMin(0);
  g.SetYMax(1000);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  double* p = g.GetWritableData();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      p[c + static_cast<std::int64_t>(r) * cols] =
          100 * std::sin(c * 3.0 / cols) * std::cos(r * 2.0 / rows) + 0.01 * r + u(rng);
  g.UpdateZLimits();
  return g;
}

// Four sectors of a circle of the radius, one of them allowed empty.
inline grd::CSearch FourSectors(double radius, int maxPerSector, int minTotal, int maxTotal) {
  grd::CSearch search;
  search.sectorSearch = 1;
  search.radius1 = search.radius2 = radius;
  search.nSectors = 4;
  search.maxPerSector = maxPerSector;
  search.maxEmptySectors = 1;
  search.minTotalData = minTotal;
  search.maxTotalData = maxTotal;
  return search;
}

// The counter "nodes/s" of a side x side grid filled once an iteration.
inline void CountNodes(benchmark::State& state, int side) {
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(side) * side, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace gridbench
