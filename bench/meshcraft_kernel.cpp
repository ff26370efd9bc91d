// Numeric and geometric kernel of the gridding library: the bordered
// kriging-like system and the orientation predicate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "meshcraft/PlanarGeometry.h"
#include "meshcraft/Solvers.h"

namespace {

// Times two solvers on the same bordered system, then the orientation predicate on prepared
// triples. Bordered draws its points from a fixed seed, so both solvers receive identical A, P and
// z, and each solve writes into a fresh w and c. All inputs are built before the loops.
struct Bordered {
  grd::CMatrix A, P;
  grd::CVector z;
  explicit Bordered(int n) : A(n, n), P(3, n), z(n) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = u(rng);
      y[i] = u(rng);
      z(i) = u(rng);
      P(0, i) = 1;
      P(1, i) = x[i];
      P(2, i) = y[i];
    }
    // The entries decay with distance: points 0.3 apart give exp(-3), about 0.05. The extra 0.25
    // makes the diagonal 1.25 and keeps A well away from singular even where two points nearly
    // coincide.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        A(i, j) = std::exp(-3 * std::hypot(x[i] - x[j], y[i] - y[j]) / 0.3) + (i == j ? 0.25 : 0.0);
  }
};

void BM_BorderedProjectedCG750(benchmark::State& state) {
  Bordered s(750);
  for (auto _ : state) {
    grd::CVector w(750), c;
    bool ok = grd::SolveProjectedCG(s.A, s.P, s.z, w, c, nullptr);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(w.data);
  }
}
BENCHMARK(BM_BorderedProjectedCG750)->Unit(benchmark::kMillisecond);

void BM_BorderedPseudoInverse750(benchmark::State& state) {
  Bordered s(750);
  for (auto _ : state) {
    grd::CVector w(750), c;
    bool ok = grd::SolveBorderedPseudoInverse(s.A, s.P, s.z, w, c, nullptr);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_BorderedPseudoInverse750)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10^6 orientation tests: half random triples, half near-collinear ones that
// need the exact fallback.
void BM_Orientation1e6(benchmark::State& state) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int> off(-40, 40);
  const int n = 1000000;
  std::vector<grd::RPoint> p(3 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    grd::RPoint a(u(rng), u(rng)), b(u(rng), u(rng));
    double t = u(rng);
    // Even triples put c on the line from a to b and shift x by at most 4e-16. Doubles just below
    // 1 are about 1.1e-16 apart, so the shift is a few steps at most and often rounds away.
    grd::RPoint c = (i % 2) ? grd::RPoint(u(rng), u(rng))
                            : grd::RPoint(a.x + t * (b.x - a.x) + off(rng) * 1e-17, a.y + t * (b.y - a.y));
    p[3 * i] = a;
    p[3 * i + 1] = b;
    p[3 * i + 2] = c;
  }
  for (auto _ : state) {
    int positive = 0;
    for (int i = 0; i < n; ++i) positive += grd::SignedArea(p[3 * i], p[3 * i + 1], p[3 * i + 2]) > 0;
    // Using the count keeps the compiler from dropping the loop.
    benchmark::DoNotOptimize(positive);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Orientation1e6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
