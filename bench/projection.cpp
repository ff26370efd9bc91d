// ProjectPoints against raw proj_trans_generic on the same pipeline, for a
// million points: UTM forward and Albers inverse.
#include <benchmark/benchmark.h>

#include <proj.h>

#include <cstring>
#include <vector>

#include "projection/Projection.h"

namespace {

// Times the program's point projection and direct PROJ calls on identical input, one forward and
// one inverse case. The inputs are built once and kept in function statics, and both runners copy
// them into a work buffer on each pass because the projection overwrites its points. The
// projection objects and the pipeline strings state the same parameters twice, so a change to one
// must be made in the other for the comparison to hold.
constexpr int kPoints = 1000000;

// Fills a 1000 x 1000 grid, longitude varying fastest. Point 1500 has column 500 and row 1, giving
// longitude -95.9 + 2.9 = -93 and latitude 25.024. Longitudes stay between -96 and -90, inside UTM
// zone 15.
std::vector<PROJPOINT> GeographicPoints()
{
  std::vector<PROJPOINT> p(kPoints);
  for (int i = 0; i < kPoints; ++i)
    p[static_cast<size_t>(i)] = {-95.9 + 5.8 * (i % 1000) / 1000.0, 25.0 + 24.0 * (i / 1000) / 1000.0};
  return p;
}

CProjection Utm()
{
  CProjection p;
  p.params.type = 4;
  SetUTMZoneParams(&p, 15);
  return p;
}

CProjection Albers()
{
  CProjection p;
  p.params.type = 2;
  p.params.centralLat = 23;
  p.params.centralLon = -96;
  p.params.latOf1stPt = 29.5;
  p.params.latOf2ndPt = 45.5;
  return p;
}

// PROJ's projection steps take radians, hence the conversion from degrees first. Zone 15 has its
// central meridian at 15 * 6 - 183 = -93.
const char* const kUtmPipeline =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=tmerc +lat_0=0 +lon_0=-93 "
    "+k_0=0.9996 +x_0=500000 +y_0=0 +a=6378137 +f=0.0033528106647474805";
const char* const kAlbersPipeline =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=aea +lat_0=23 +lon_0=-96 "
    "+lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 +a=6378137 +f=0.0033528106647474805";

void Raw(benchmark::State& state, const char* pipeline, PJ_DIRECTION direction, const std::vector<PROJPOINT>& input)
{
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* pj = proj_create(ctx, pipeline);
  std::vector<PROJPOINT> work(input.size());
  for (auto _ : state) {
    std::memcpy(work.data(), input.data(), input.size() * sizeof(PROJPOINT));
    // x and y are interleaved, so both strides are the size of a whole point; null arrays with
    // zero counts omit height and time.
    proj_trans_generic(pj, direction, &work[0].x, sizeof(PROJPOINT), work.size(), &work[0].y, sizeof(PROJPOINT),
                       work.size(), nullptr, 0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  proj_destroy(pj);
  proj_context_destroy(ctx);
}

// The count passed is kPoints, not the vector's size, so the input must hold at least that many
// points.
void Ours(benchmark::State& state, const CProjection& projection, bool toGeographic, const std::vector<PROJPOINT>& input)
{
  std::vector<PROJPOINT> work(input.size());
  for (auto _ : state) {
    std::memcpy(work.data(), input.data(), input.size() * sizeof(PROJPOINT));
    int r = ProjectPoints(projection, toGeographic, nullptr, work.data(), kPoints);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

const std::vector<PROJPOINT>& LonLat()
{
  static const std::vector<PROJPOINT> p = GeographicPoints();
  return p;
}

const std::vector<PROJPOINT>& AlbersXY()
{
  // The inverse cases need planar input, so the grid is projected forward once, and both inverse
  // benchmarks start from these same coordinates.
  static const std::vector<PROJPOINT> p = [] {
    std::vector<PROJPOINT> q = GeographicPoints();
    ProjectPoints(Albers(), false, nullptr, q.data(), kPoints);
    return q;
  }();
  return p;
}

void BM_ProjectPoints_UtmForward(benchmark::State& state) { Ours(state, Utm(), false, LonLat()); }
void BM_RawProj_UtmForward(benchmark::State& state) { Raw(state, kUtmPipeline, PJ_FWD, LonLat()); }
void BM_ProjectPoints_AlbersInverse(benchmark::State& state) { Ours(state, Albers(), true, AlbersXY()); }
void BM_RawProj_AlbersInverse(benchmark::State& state) { Raw(state, kAlbersPipeline, PJ_INV, AlbersXY()); }

}  // namespace

BENCHMARK(BM_ProjectPoints_UtmForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawProj_UtmForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectPoints_AlbersInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawProj_AlbersInverse)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
