// Point transforms and point-in-polygon over a million vertices. The
// transforms work in place on caller arrays: the "allocs" counter (global
// operator new calls during the timed loop) must stay 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/Geometry.h"
#include "base/Transform.h"

namespace {
// Measures the transforms and the ring tests while counting calls of the replaced global operator
// new. The counter is read after the input arrays are built and again after the loop, so their own
// allocations do not show in "allocs". TransformBench holds the shared loop and takes the call
// under test as a lambda. The count is a total over all iterations, so a single allocation per
// pass would already be visible. The integer ring test reports speed only.
std::atomic<long> g_allocs{0};
}

// The replaced global allocation functions pair with each other; the
// compiler's inlined check cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  // Relaxed order is enough, as the number guards no other data.
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here, so an empty request asks for
  // one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kVertices = 1000000;

std::vector<GPOINT> Cloud(int n) {
  std::vector<GPOINT> v(n);
  for (int i = 0; i < n; ++i) v[i] = {std::fmod(i * 0.618034, 1000.0), std::fmod(i * 0.414214, 1000.0)};
  return v;
}

// A closed star-shaped ring of n vertices around (0, 0).
std::vector<GPOINT> StarRing(int n) {
  // The first n - 1 vertices go once round the circle and the last repeats the first, hence the
  // division by n - 1. The radius swings between 900 and 1100 in 37 lobes.
  std::vector<GPOINT> v(n);
  for (int i = 0; i < n - 1; ++i) {
    const double a = 6.2831853071796 * i / (n - 1);
    const double r = 1000 + 100 * std::sin(a * 37);
    v[i] = {r * std::cos(a), r * std::sin(a)};
  }
  v[n - 1] = v[0];
  return v;
}

void CountAllocs(benchmark::State& state, long before) {
  state.counters["allocs"] = static_cast<double>(g_allocs.load() - before);
  state.SetItemsProcessed(state.iterations() * kVertices);
}

// Times fn(src, dst) over a million vertices and counts the allocations.
template <class Dst, class Fn>
void TransformBench(benchmark::State& state, Fn fn) {
  std::vector<GPOINT> src = Cloud(kVertices);
  std::vector<Dst> dst(kVertices);
  const long before = g_allocs.load();
  for (auto _ : state) {
    fn(src.data(), dst.data());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  CountAllocs(state, before);
}

void BM_AffineTransformInPlace(benchmark::State& state) {
  CAffine2D m;
  m.Compose({3, 4}, {1.0000001, 0.9999999}, 1e-7, 0);
  // The source is also the destination, so each pass transforms the output of the one before; dst
  // stays unused.
  TransformBench<GPOINT>(state, [&](GPOINT* src, GPOINT*) { m.TransformPoints(src, src, kVertices); });
}
BENCHMARK(BM_AffineTransformInPlace)->Unit(benchmark::kMillisecond);

void BM_AffineTransformToInt(benchmark::State& state) {
  CAffine2D m;
  m.Compose({3, 4}, {1000, 1000}, 0.3, 0.1);
  TransformBench<POINT>(state, [&](GPOINT* src, POINT* dst) { m.TransformToInt(src, dst, kVertices); });
}
BENCHMARK(BM_AffineTransformToInt)->Unit(benchmark::kMillisecond);

void BM_Matrix4Perspective(benchmark::State& state) {
  CMatrix4x4 m;
  m.SetIdentity();
  m.PreView(0.5, 0.8, 5000);
  m.PrePerspective(2000);
  TransformBench<GPOINT>(state, [&](GPOINT* src, GPOINT* dst) { m.TransformPoints(src, dst, kVertices); });
}
BENCHMARK(BM_Matrix4Perspective)->Unit(benchmark::kMillisecond);

void BM_Matrix4ToInt(benchmark::State& state) {
  CMatrix4x4 m;
  m.SetIdentity();
  m.RotateZ(0.3);
  m.Scale(1000, 1000, 1);
  TransformBench<POINT>(state, [&](GPOINT* src, POINT* dst) { m.TransformToInt(src, dst, kVertices); });
}
BENCHMARK(BM_Matrix4ToInt)->Unit(benchmark::kMillisecond);

void BM_PointInRing(benchmark::State& state) {
  const std::vector<GPOINT> ring = StarRing(kVertices);
  // The first two probes lie inside. The third is beyond the largest radius of 1100, and the last
  // is about 0.4 outside the tip of a lobe, where the ring's radius is some 1098.6.
  const GPOINT probes[4] = {{0, 0}, {950, 10}, {1200, 0}, {-5, 1099}};
  const long before = g_allocs.load();
  int sum = 0;
  for (auto _ : state) {
    for (const GPOINT& p : probes) sum += PointInRing(p, ring.data(), kVertices);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["allocs"] = static_cast<double>(g_allocs.load() - before);
  // Each probe is counted as a walk over the full ring.
  state.SetItemsProcessed(state.iterations() * 4 * kVertices);
}
BENCHMARK(BM_PointInRing)->Unit(benchmark::kMillisecond);

void BM_PointInRingInt(benchmark::State& state) {
  const std::vector<GPOINT> g = StarRing(kVertices);
  std::vector<POINT> ring(kVertices);
  // Scaling by 1000 before the cast keeps three decimals; the largest coordinate, about 1100000,
  // fits easily in a LONG.
  for (int i = 0; i < kVertices; ++i) ring[i] = {static_cast<LONG>(g[i].x * 1000), static_cast<LONG>(g[i].y * 1000)};
  const POINT probes[2] = {{0, 0}, {1200000, 0}};
  int sum = 0;
  for (auto _ : state) {
    for (const POINT& p : probes) sum += PointInRingInt(p, ring.data(), kVertices);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 2 * kVertices);
}
BENCHMARK(BM_PointInRingInt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
