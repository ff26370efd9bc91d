// Contour tracing of a 2001 x 2001 grid at 63 levels, beside the peer
// `gmt grdcontour -C0.25 -D` on the same grid (its time includes reading
// the grid file and writing the lines, as a user would run it); the spline
// under tension from 10^6 vertices to 10^7 points; collecting and sorting
// the values of 4000 x 4000 nodes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "maps/ContourTrace.h"
#include "maps/GridDriver.h"
#include "meshcraft/Grid.h"
#include "objects/TensionSpline.h"

extern char** environ;

namespace {

constexpr int kSide = 2001;

double Surface(int c, int r)
{
  const double x = c / 200.0, y = r / 200.0;
  return 8 + 3.9 * std::sin(x) * std::cos(0.7 * y) + 3.9 * std::sin(0.3 * x * y + 0.5) * std::cos(1.3 * x);
}

const grd::CGrid& TraceGrid()
{
  static grd::CGrid grid = [] {
    grd::CGrid g(kSide, kSide);
    g.SetXMin(0);
    g.SetXMax(kSide - 1);
    g.SetYMin(0);
    g.SetYMax(kSide - 1);
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c)
        g.SetNode(r, c, Surface(c, r));
    g.UpdateZLimits();
    return g;
  }();
  return grid;
}

std::vector<double> Levels()
{
  std::vector<double> levels;
  for (int i = 1; i <= 63; ++i)
    levels.push_back(0.25 * i);
  return levels;
}

void BM_TraceContours(benchmark::State& state)
{
  const grd::CGrid& grid = TraceGrid();
  size_t lines = 0, points = 0;
  for (auto _ : state) {
    ContourTracer tracer(grid, Levels(), ContourTraceSettings{});
    ContourLineSet set;
    tracer.TraceContourLevels(&set);
    lines = set.size();
    points = 0;
    for (const ContourLine& l : set)
      points += l.points.size();
    benchmark::DoNotOptimize(set.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["points"] = static_cast<double>(points);
}

bool Run(const std::vector<std::string>& argv, const std::string& dir)
{
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_PeerGrdcontour(benchmark::State& state)
{
  const grd::CGrid& grid = TraceGrid();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lx_bench_contours_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string raw = (dir / "z.bin").string(), nc = (dir / "z.nc").string();
  if (FILE* f = std::fopen(raw.c_str(), "wb")) {
    std::fwrite(grid.GetData(), sizeof(double), static_cast<size_t>(kSide) * kSide, f);
    std::fclose(f);
  }
  const std::string region = "-R0/" + std::to_string(kSide - 1) + "/0/" + std::to_string(kSide - 1);
  if (!Run({"gmt", "xyz2grd", raw, "-ZBLd", region, "-I1", "-G" + nc + "=nd"}, dir.string())) {
    state.SkipWithError("gmt is not installed or xyz2grd failed");
    std::filesystem::remove_all(dir);
    return;
  }
  for (auto _ : state)
    if (!Run({"gmt", "grdcontour", nc, "-C0.25", "-D" + (dir / "lines.txt").string()}, dir.string()))
      state.SkipWithError("gmt grdcontour failed");
  std::filesystem::remove_all(dir);
}

void BM_SplineMillionVertices(benchmark::State& state)
{
  std::vector<GPOINT> pts(1000000);
  for (size_t i = 0; i < pts.size(); ++i)
    pts[i] = {static_cast<double>(i), 10 * std::sin(i * 0.01) + std::fmod(i * 0.37, 1.0)};
  std::vector<GPOINT> out(10000000);
  for (auto _ : state) {
    int count = static_cast<int>(out.size());
    TensionSplineCurve(pts.data(), static_cast<int>(pts.size()), false, out.data(), &count, 0.3);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_GridZLimitsCollect(benchmark::State& state)
{
  grd::CGrid grid(4000, 4000);
  unsigned s = 12345;
  for (int r = 0; r < 4000; ++r)
    for (int c = 0; c < 4000; ++c) {
      s = s * 1103515245u + 12345u;
      grid.SetNode(r, c, (s >> 8) / 65536.0);
    }
  std::vector<double> values;
  for (auto _ : state) {
    const int n = ComputeGridZLimits(grid, &values);
    benchmark::DoNotOptimize(n);
  }
}

}  // namespace

BENCHMARK(BM_TraceContours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerGrdcontour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplineMillionVertices)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridZLimitsCollect)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
