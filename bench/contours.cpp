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
#include <memory>
#include <string>
#include <vector>

#include "maps/ContourFill.h"
#include "maps/ContourTrace.h"
#include "maps/GradientMap.h"
#include "maps/GridDriver.h"
#include "meshcraft/Data.h"
#include "meshcraft/Grid.h"
#include "objects/TensionSpline.h"
#include "thematic/GridMapRecords.h"
#include "thematic/ColorMap.h"
#include "view/DrawingContexts.h"

// Times contour tracing and band filling, the same tracing by the gmt program, a tension spline,
// the collecting of grid values, gradient pictures and gridding, all on computed data. The
// tracing, filling and peer benchmarks take one grid from TraceGrid and the same 0.25 spacing of
// levels, so their times can be set side by side. The peer gets that grid through a raw file,
// which one child process converts to netCDF before the timed loop starts another to contour it.
// The two gridding benchmarks likewise share one static set of points and one set of settings.
extern char** environ;

namespace {

constexpr int kSide = 2001;

double Surface(int c, int r)
{
  // Over columns and rows 0 to 2000, x and y run from 0 to 10. The two products below add up to at
  // most 7.8 either way, so z stays between 0.2 and 15.8, a range that contains the levels 0.25 to
  // 15.75.
  const double x = c / 200.0, y = r / 200.0;
  return 8 + 3.9 * std::sin(x) * std::cos(0.7 * y) + 3.9 * std::sin(0.3 * x * y + 0.5) * std::cos(1.3 * x);
}

const grd::CGrid& TraceGrid()
{
  // Built by the lambda on the first call and kept until the program ends, so later callers get
  // the same nodes without recomputing four million of them.
  static grd::CGrid grid = [] {
    grd::CGrid g(kSide, kSide);
    g.SetXMin(0);
    // With limits 0 and kSide - 1 the 2001 nodes lie exactly 1 apart, which is what -I1 and the -R
    // region tell gmt.
    g.SetXMax(kSide - 1);
    g.SetYMin(0);
    g.SetYMax(kSide - 1);
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c)
        g.SetNode(r, c, Surface(c, r));
    // Has to follow the node writes: BM_FillContours hands GetZMin and GetZMax to the band
    // builder.
    g.UpdateZLimits();
    return g;
  }();
  return grid;
}

std::vector<double> Levels()
{
  std::vector<double> levels;
  // 0.25 is exact in binary, so multiplying gives exact levels (63 gives 15.75), with no error
  // adding up from level to level.
  for (int i = 1; i <= 63; ++i)
    levels.push_back(0.25 * i);
  return levels;
}

void BM_TraceContours(benchmark::State& state)
{
  const grd::CGrid& grid = TraceGrid();
  size_t lines = 0, points = 0;
  for (auto _ : state) {
    // A new tracer and an empty set in each pass make every pass do the whole job; the counters
    // after the loop therefore describe the last pass alone.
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

// Linking the traced lines into bands and assembling every band's
// poly-polygon (what filling hands to the device).
void BM_FillContours(benchmark::State& state)
{
  const grd::CGrid& grid = TraceGrid();
  ContourTraceSettings settings;
  settings.fill = true;
  settings.outlineBlanks = true;
  // Tracing is done once, ahead of the loop, so the time below covers only linking the lines and
  // assembling the bands. The line set is held by a shared pointer because each pass gives it to a
  // new ContourFillSet.
  ContourTracer tracer(grid, Levels(), settings);
  auto lines = std::make_shared<ContourLineSet>();
  tracer.TraceContourLevels(lines.get());
  size_t vertices = 0;
  for (auto _ : state) {
    ContourFillSet fill(lines, Levels(), grid.GetZMin(), grid.GetZMax(), grid.GetNode(0, 0), false);
    std::vector<GPOINT> pts;
    std::vector<int> counts;
    pts.reserve(static_cast<size_t>(fill.MaxVertices()));
    vertices = 0;
    for (size_t b = 0; b < fill.Bands().size(); ++b) {
      fill.BandPolygon(static_cast<int>(b), &pts, &counts);
      vertices += pts.size();
    }
    benchmark::DoNotOptimize(pts.data());
  }
  state.counters["band vertices"] = static_cast<double>(vertices);
}

// Runs argv[0], looked up on PATH, with dir as its working directory and its error output
// discarded, and waits for it. True only if it started, ended normally and returned 0.
bool Run(const std::vector<std::string>& argv, const std::string& dir)
{
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the call; the cast is there because
  // posix_spawnp takes char* elements. The array must end with a null pointer.
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes the directory in the child alone. This call is an extension to POSIX, hence the _np.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // Released before rc is tested, so that both the failed and the successful start free it.
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return false;
  int status = 0;
  // Waiting also reaps the child. A program that cannot be executed ends up false either way, as a
  // spawn error or as a child exiting with 127.
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_PeerGrdcontour(benchmark::State& state)
{
  const grd::CGrid& grid = TraceGrid();
  // The process id keeps two benchmark runs at the same time out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lx_bench_contours_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string raw = (dir / "z.bin").string(), nc = (dir / "z.nc").string();
  if (FILE* f = std::fopen(raw.c_str(), "wb")) {
    // Writes 2001 x 2001 doubles, 32,032,008 bytes, with no header, so the shape and order have to
    // be given to xyz2grd.
    std::fwrite(grid.GetData(), sizeof(double), static_cast<size_t>(kSide) * kSide, f);
    std::fclose(f);
  }
  const std::string region = "-R0/" + std::to_string(kSide - 1) + "/0/" + std::to_string(kSide - 1);
  // -ZBLd declares 8-byte doubles stored by rows from the bottom left, and must agree with the
  // layout GetData returns. The suffix =nd stores doubles too, so gmt contours unrounded values.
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
  // The remainder adds a jagged offset below 1 to a smooth sine: vertex 3 gets 1.11 mod 1 = 0.11.
  for (size_t i = 0; i < pts.size(); ++i)
    pts[i] = {static_cast<double>(i), 10 * std::sin(i * 0.01) + std::fmod(i * 0.37, 1.0)};
  std::vector<GPOINT> out(10000000);
  for (auto _ : state) {
    // Passed by address, so it is set back to the full capacity of out before every call.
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
      // Unsigned overflow wraps by definition, so each run yields the same sequence. The shift
      // leaves 24 bits, and dividing by 65536 gives values from 0 to just under 256.
      s = s * 1103515245u + 12345u;
      grid.SetNode(r, c, (s >> 8) / 65536.0);
    }
  std::vector<double> values;
  for (auto _ : state) {
    // Argument 0 passes null and asks for the limits alone; argument 1 also collects the node
    // values.
    const int n = ComputeGridZLimits(grid, state.range(0) ? &values : nullptr);
    benchmark::DoNotOptimize(n);
  }
}

// A smooth surface of 1000 x 1000 nodes, spacing step, and its ramp.
grd::CGrid GradientGrid(double step)
{
  grd::CGrid grid(1000, 1000);
  grid.SetXMin(0);
  // 1000 nodes span 999 intervals, so this limit makes the spacing equal to step.
  grid.SetXMax(999 * step);
  grid.SetYMin(0);
  grid.SetYMax(999 * step);
  for (int r = 0; r < 1000; ++r)
    for (int c = 0; c < 1000; ++c)
      grid.SetNode(r, c, std::sin(c * 0.01) * std::cos(r * 0.013));
  grid.UpdateZLimits();
  return grid;
}
ColorMap GradientColors()
{
  ColorMap colors;
  // The ramp runs from -1 to 1 because GradientGrid's product of a sine and a cosine cannot leave
  // that range.
  colors.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), -1, 1);
  return colors;
}

// The gradient picture of 1000 x 1000 nodes at 4096 x 4096 pixels.
void BM_GradientImage(benchmark::State& state)
{
  const grd::CGrid grid = GradientGrid(1);
  const ColorMap colors = GradientColors();
  for (auto _ : state) {
    auto image = RenderGradientGridImage(grid, colors, RGB(255, 255, 255), 4096, 4096);
    benchmark::DoNotOptimize(image.get());
  }
}

// A redraw of the gradient map once its picture is made: the stored
// 4096 x 4096 picture blitted into a 1600 x 1000 window over its extent.
void BM_GradientCachedRedraw(benchmark::State& state)
{
  const grd::CGrid grid = GradientGrid(1000);
  const ColorMap colors = GradientColors();
  const auto image = RenderGradientGridImage(grid, colors, RGB(255, 255, 255), 4096, 4096);
  CDibGDC dc(1600, 1000, 32);
  // Set before the extents, which GDI ignores in the fixed mapping modes. Anisotropic lets x and y
  // scale differently, here 624.375 and 999 units per pixel.
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowOrg(0, 999000);
  // The negative height turns y upward: 999000 falls on pixel row 0 and 0 on row 1000.
  dc.SetWindowExt(999000, -999000);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(1600, 1000);
  for (auto _ : state) {
    DrawGradientPicture(&dc, *image);
    benchmark::DoNotOptimize(dc.GetDibPixel(800, 500));
  }
}

// What GridData adds to the method for 100 000 data: gathering them (here
// from an array), the duplicate filter, the checks and defaults, against
// the method's own time on the same data (nearest neighbour on 50 x 50).
const std::vector<GPOINT3>& ScatteredData()
{
  static std::vector<GPOINT3> pts = [] {
    std::vector<GPOINT3> v;
    unsigned s = 1;
    for (int i = 0; i < 100000; ++i) {
      // One generator step per coordinate. The low bits of such a generator repeat quickly, so the
      // shift drops them before the remainder gives whole numbers from 0 to 99999.
      s = s * 1103515245u + 12345u;
      const double x = (s >> 8) % 100000;
      s = s * 1103515245u + 12345u;
      const double y = (s >> 8) % 100000;
      v.push_back({x, y, std::sin(x * 1e-4) + std::cos(y * 1e-4)});
    }
    return v;
  }();
  return pts;
}

void SetUpSource(GridSource* source)
{
  source->method = GRID_METHOD_NEAREST_NEIGHBOR;
  source->rows = source->columns = 50;
  source->limits = {0, 0, 100000, 100000};
  // Nodes are about 2041 apart (100000 / 49), so a radius of 5000 reaches past the neighbouring
  // nodes.
  source->options.radius1 = source->options.radius2 = 5000;
}

void BM_GridDataWhole(benchmark::State& state)
{
  for (auto _ : state) {
    // Source, data and stale flag are new in each pass, so nothing gathered by one pass serves the
    // next.
    GridSource source;
    SetUpSource(&source);
    grd::CData data;
    bool stale = true;
    GridDataReader reader = [](GridSource* s, grd::CData* d) {
      d->ResetData();
      int id = 1;
      for (const GPOINT3& p : ScatteredData())
        d->AddDatum(p.x, p.y, p.z, id++);
      bool filtered = false;
      s->limits = {0, 0, 100000, 100000};
      return ApplyDuplicateFilter(d, 2, 0.01, 0.01, &filtered, false);
    };
    GridData(&source, &data, reader, true, &stale);
    source.options.radius1 = source.options.radius2 = 5000;
  }
}

void BM_GridMethodAlone(benchmark::State& state)
{
  // Loaded once outside the loop and not filtered, which leaves only the method itself in the
  // time.
  grd::CData data;
  int id = 1;
  for (const GPOINT3& p : ScatteredData())
    data.AddDatum(p.x, p.y, p.z, id++);
  for (auto _ : state) {
    GridSource source;
    SetUpSource(&source);
    DispatchGridMethod(&source, &data);
  }
}

}  // namespace

BENCHMARK(BM_GridDataWhole)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridMethodAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GradientImage)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GradientCachedRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TraceContours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FillContours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerGrdcontour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplineMillionVertices)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridZLimitsCollect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
