// Minimum curvature at tension 0: 100 000 samples of a smooth surface onto
// 1000 x 1000 nodes, convergence limit 1e-3 of the z range, on one thread
// and on the default threads; beside it the peer `gmt surface` on the same
// data, region, spacing, gridline registration and convergence limit, run
// as a subprocess when it is installed (skipped otherwise), alone and in
// turn with ours in one benchmark (4 threads; target: ours at most half
// the peer's time).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <chrono>
#include <thread>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "beside_peer.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/MinimumCurvature.h"

extern char** environ;

namespace {

constexpr int kPoints = 100000, kSide = 1000;
constexpr double kLimit = 1e-3;

double Surface(double x, double y) {
  return 40 * std::exp(-((x - 300) * (x - 300) + (y - 650) * (y - 650)) / (2 * 150.0 * 150)) -
         25 * std::exp(-((x - 700) * (x - 700) + (y - 300) * (y - 300)) / (2 * 120.0 * 120)) + 0.03 * x - 0.01 * y;
}

const grd::CData& Data() {
  static const grd::CData data = [] {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(0, 1000);
    grd::CData d;
    for (int i = 1; i <= kPoints; ++i) {
      const double x = u(gen), y = u(gen);
      d.AddDatum(x, y, Surface(x, y), i);
    }
    return d;
  }();
  return data;
}

// The grid of the large benchmarks: kSide x kSide nodes over [0, 1000]^2.
grd::CGrid NewGrid() {
  grd::CGrid grid(kSide, kSide);
  grid.SetXMin(0);
  grid.SetXMax(1000);
  grid.SetYMin(0);
  grid.SetYMax(1000);
  return grid;
}

// CPU seconds of this process, all its threads.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Iterations read from the progress texts: the last iteration reported in
// each pass (large levels report every iteration, small ones every few).
struct IterationCount {
  std::vector<int> perPass;
  static IterationCount*& Current() {
    static IterationCount* c = nullptr;
    return c;
  }
  static std::intptr_t Callback(unsigned code, std::intptr_t, const void* data) {
    switch (code) {
      case grd::GRD_CB_PROGRESS_START:
        return 1;
      case grd::GRD_CB_PROGRESS_TEXT: {
        int pass = 0, count = 0, k = 0;
        if (std::sscanf(static_cast<const char*>(data),
                        "Gridding using minimum curvature: pass %d of %d, iteration %d", &pass, &count, &k) == 3) {
          std::vector<int>& v = Current()->perPass;
          if (static_cast<int>(v.size()) < count) v.resize(static_cast<size_t>(count), 0);
          v[static_cast<size_t>(pass - 1)] = k;
        }
        return 0;
      }
      case grd::GRD_CB_CONTINUE:
      case grd::GRD_CB_PROGRESS_FRACTION:
        return 1;
      case grd::GRD_CB_ERROR:
        std::fprintf(stderr, "%s\n", static_cast<const grd::GrdErrorRecord*>(data)->text);
        return 0;
      default:
        return 0;
    }
  }
};

// The calls of a benchmark on threads (0 = default) at a relaxation
// factor; each waits pauseSeconds (not timed) before it, as a user who
// grids again a moment later, when the time is taken by hand.
void MinimumCurvatureCalls(benchmark::State& state, int threads, double relaxation, int pauseSeconds) {
  grd::CData data = Data();
  grd::CGrid grid = NewGrid();
  grd::CFaults faults;
  grd::CBreakLines lines;
  const int saved = grd::GetGriddingThreads();
  grd::SetGriddingThreads(threads);
  IterationCount count;
  IterationCount::Current() = &count;
  const grd::GrdCallback previous = grd::SetGrdCallback(&IterationCount::Callback);
  double cpu = 0;
  std::vector<double> walls;
  for (auto _ : state) {
    if (pauseSeconds > 0) std::this_thread::sleep_for(std::chrono::seconds(pauseSeconds));
    count.perPass.clear();
    const double before = ProcessSeconds();
    const auto started = std::chrono::steady_clock::now();
    if (!grd::MinimumCurvature_Grid(grid, data, kLimit * data.ZRange(), 100000, 1, 0, 0, relaxation, faults, lines))
      state.SkipWithError("did not converge");
    walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (pauseSeconds > 0) state.SetIterationTime(walls.back());
    cpu += ProcessSeconds() - before;
  }
  // The CPU time of all the threads, beside the column of the main one.
  state.counters["all threads cpu ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
  if (pauseSeconds > 0 && walls.size() > 1) {
    state.counters["first call ms"] = 1e3 * walls.front();
    std::vector<double> later(walls.begin() + 1, walls.end());
    std::sort(later.begin(), later.end());
    state.counters["later calls median ms"] = 1e3 * later[later.size() / 2];
  }
  grd::SetGrdCallback(previous);
  grd::SetGriddingThreads(saved);
  int total = 0;
  for (int k : count.perPass) total += k;
  state.counters["iterations"] = total;
  state.counters["full-size iterations"] = count.perPass.empty() ? 0 : count.perPass.back();
  double sum = 0;
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      const double e = grid.GetNode(i, j) - Surface(j * 1000.0 / (kSide - 1), i * 1000.0 / (kSide - 1));
      sum += e * e;
    }
  state.counters["rms/zrange"] = std::sqrt(sum / kSide / kSide) / data.ZRange();
}

// Arguments: threads (0 = default), relaxation in hundredths.
void BM_MinimumCurvature(benchmark::State& state) {
  MinimumCurvatureCalls(state, static_cast<int>(state.range(0)), state.range(1) / 100.0, 0);
}

// Four calls on 4 threads, each 3 s after the last one ended: the first
// call of the process, then the calls of a program that grids again.
void BM_MinimumCurvatureAgainAfterAPause(benchmark::State& state) { MinimumCurvatureCalls(state, 4, 1.0, 3); }

// A small grid in tension, where the relaxation alone does most of the
// work: 2000 samples onto 120 x 300 nodes. Arguments: tension and
// relaxation in hundredths; one thread.
void BM_MinimumCurvatureSmallInTension(benchmark::State& state) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(0, 1);
  grd::CData data;
  for (int i = 1; i <= 2000; ++i) {
    const double x = 1000 * u(gen), y = 400 * u(gen);
    data.AddDatum(x, y, Surface(x, 2.5 * y), i);
  }
  grd::CGrid grid(120, 300);
  grid.SetXMin(0);
  grid.SetXMax(1000);
  grid.SetYMin(0);
  grid.SetYMax(400);
  grd::CFaults faults;
  grd::CBreakLines lines;
  const int saved = grd::GetGriddingThreads();
  grd::SetGriddingThreads(1);
  const double tension = state.range(0) / 100.0;
  for (auto _ : state) {
    grd::CData copy = data;
    if (!grd::MinimumCurvature_Grid(grid, copy, kLimit * data.ZRange(), 100000, 1, tension, tension,
                                    state.range(1) / 100.0, faults, lines))
      state.SkipWithError("did not converge");
  }
  grd::SetGriddingThreads(saved);
}

// The peer's executable on the search path, or empty.
std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string all = path;
  for (size_t from = 0; from <= all.size();) {
    const size_t to = std::min(all.find(':', from), all.size());
    const std::filesystem::path p = std::filesystem::path(all.substr(from, to - from)) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
    from = to + 1;
  }
  return {};
}

// Runs argv (no shell) in the directory dir (where the peer leaves its
// session files), its standard error into errFile; true on exit 0. cpu
// gains the CPU seconds of the child.
bool Run(const std::vector<std::string>& argv, const std::string& dir, const std::string& errFile, double& cpu) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The peer's run: a directory of its own (removed with it) holding the
// data, and its command line for the same region, spacing and
// convergence limit as ours, its grid into that directory too. No command
// line when the peer is not installed.
struct PeerRun {
  std::filesystem::path dir;
  std::vector<std::string> argv;
  explicit PeerRun(const char* name) {
    const std::string gmt = FindOnPath("gmt");
    if (gmt.empty()) return;
    dir = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string xyz = (dir / "data.xyz").string(), out = (dir / "grid.nc").string();
    if (FILE* f = std::fopen(xyz.c_str(), "w")) {
      for (const grd::CDatum& d : Data().Active()) std::fprintf(f, "%.17g %.17g %.17g\n", d.X(), d.Y(), d.Z());
      std::fclose(f);
    }
    char increment[64], limit[64];
    std::snprintf(increment, sizeof increment, "%.17g", 1000.0 / (kSide - 1));
    std::snprintf(limit, sizeof limit, "%.17g", kLimit * Data().ZRange());
    argv = {gmt, "surface", xyz, "-R0/1000/0/1000", std::string("-I") + increment,
            "-T0", std::string("-C") + limit, "-G" + out, "-Vl"};
  }
  ~PeerRun() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  PeerRun(const PeerRun&) = delete;
  PeerRun& operator=(const PeerRun&) = delete;
};

void BM_PeerSurface(benchmark::State& state) {
  const PeerRun peer("lx_bench_mincurv_");
  if (peer.argv.empty()) {
    state.SkipWithError("gmt is not installed");
    return;
  }
  const std::string log = (peer.dir / "log.txt").string();
  double cpu = 0;
  for (auto _ : state)
    if (!Run(peer.argv, peer.dir.string(), log, cpu)) state.SkipWithError("gmt surface failed");
  state.counters["all threads cpu ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
  // Its verbose log lists, per grid stride and mode (I after filling a
  // finer grid, D after setting the data), the iterations and the running
  // total last.
  int total = 0, beforeFull = -1;
  if (FILE* f = std::fopen(log.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      int stride = 0, k = 0, sum = 0;
      char mode = 0;
      double change = 0, conv = 0;
      if (std::sscanf(line, "surface [INFORMATION]: %d %c %d %lf %lf %d", &stride, &mode, &k, &change, &conv, &sum) ==
              6 &&
          (mode == 'I' || mode == 'D')) {
        if (stride == 1 && beforeFull < 0) beforeFull = total;
        total = sum;
      }
    }
    std::fclose(f);
  }
  state.counters["iterations"] = total;
  state.counters["full-size iterations"] = beforeFull < 0 ? 0 : total - beforeFull;
}

// Ours on 4 threads and the peer in turn, each call pauseSeconds after
// the last one ended (not timed): min and median of each side, their
// ratios and the target ratio as counters.
void BM_MinimumCurvatureBesideSurface(benchmark::State& state) {
  const int pauseSeconds = static_cast<int>(state.range(0));
  const PeerRun run("lx_bench_mincurv_beside_");
  if (run.argv.empty()) {
    state.SkipWithError("gmt is not installed");
    return;
  }
  const grd::CData& data = Data();
  grd::CData copy = data;
  grd::CGrid grid = NewGrid();
  grd::CFaults faults;
  grd::CBreakLines lines;
  const int saved = grd::GetGriddingThreads();
  grd::SetGriddingThreads(4);
  std::vector<double> ours, peer;
  double cpu = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::seconds(pauseSeconds));
    auto started = std::chrono::steady_clock::now();
    if (!Run(run.argv, run.dir.string(), (run.dir / "log.txt").string(), cpu))
      state.SkipWithError("gmt surface failed");
    peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::this_thread::sleep_for(std::chrono::seconds(pauseSeconds));
    started = std::chrono::steady_clock::now();
    if (!grd::MinimumCurvature_Grid(grid, copy, kLimit * data.ZRange(), 100000, 1, 0, 0, 1.0, faults, lines))
      state.SkipWithError("did not converge");
    ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    state.SetIterationTime(ours.back());
  }
  grd::SetGriddingThreads(saved);
  besidepeer::Report(state, ours, peer, "gmt_surface", 0.5);
}

BENCHMARK(BM_MinimumCurvature)
    ->ArgNames({"threads", "relaxation%"})
    ->Args({1, 100})
    ->Args({0, 100})
    ->Args({2, 100})
    ->Args({4, 100})
    ->Args({1, 140})
    ->Args({0, 140})
    ->Args({1, 180})
    ->Args({0, 180})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_MinimumCurvatureAgainAfterAPause)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();
BENCHMARK(BM_MinimumCurvatureSmallInTension)
    ->ArgNames({"tension%", "relaxation%"})
    ->ArgsProduct({{0, 50, 90}, {100, 190}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerSurface)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MinimumCurvatureBesideSurface)
    ->ArgName("pause_s")
    ->Arg(0)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
