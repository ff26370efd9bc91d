// The analysis commands' workers on map objects in a document, as the
// commands run them, each beside its yardstick in the same run:
// - Thiessen polygons as points beside the curve output of the same sites
//   (2 000, 8 000, 32 000 sites; target: points at most 2 × the curves);
// - buffer zones of 1 000 and 10 000 areas beside shapely (python3-shapely:
//   the union of the buffers less the union of the areas; target: at most
//   1 × shapely).
// - Curve to Points of 100 curves of 200, 1 000 and 4 000 vertices beside
//   making the same points alone (no target: the ratio stays flat as the
//   vertices grow when the shared-vertex search does not grow with them).
// The Thiessen row also gives the time of the undo that takes the points
// out again. Ours and the peer alternate within each iteration; the counters give the
// minimum and the median of each, their ratios and the target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "afx/Wnd.h"
#include "beside_peer.h"
#include "analysis/BufferZone.h"
#include "analysis/BufferZoneCommand.h"
#include "analysis/SetOpIdOptions.h"
#include "analysis/TriangulationVoronoi.h"
#include "analysis/areaConversions.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Document {
  std::unique_ptr<CPlotDoc> doc;
  std::unique_ptr<CurrentDocScope> scope;
};

// A fresh document made current for one benchmark.
Document NewDocument()
{
  static bool started = [] {
    AfxEnsureWindowSystem();
    InstallBufferBuilders();
    g_nonInteractive = 1;
    return true;
  }();
  (void)started;
  Document d;
  d.doc = std::make_unique<CPlotDoc>();
  d.scope = std::make_unique<CurrentDocScope>(d.doc.get(), nullptr);
  return d;
}

// A digest of the selected areas' vertices and ring counts in list order:
// the same figure before and after a change to the workers means the same
// objects.
double SelectedAreasDigest(CDisplayList* list)
{
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t bytes) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsSelected() || o->m_kind != DOK_AREA) continue;
    const auto* a = static_cast<DL_Area*>(o);
    mix(a->m_pVertices, sizeof(GPOINT) * static_cast<size_t>(a->m_nVertices));
    const std::vector<int> counts = a->RingCountVector();
    mix(counts.data(), sizeof(int) * counts.size());
  }
  return static_cast<double>(h >> 12);
}

void Select(DisplayObject* o)
{
  o->m_flags |= DOF_SELECTED;
  o->MarkSelectionStale();
}

// Minimum and median of ours and of the yardstick, with their ratios.
using besidepeer::Report;

// --- Thiessen polygons as points beside curves ----------------------------

void BM_ThiessenPointsBesideCurves(benchmark::State& state)
{
  Document d = NewDocument();
  CDisplayList* list = d.doc->GetActiveLayer()->GetDisplayList();
  const int sites = static_cast<int>(state.range(0));
  std::mt19937 rng(87);
  std::uniform_real_distribution<double> at(0, 100000);
  for (int i = 0; i < sites; ++i) Select(CreatePointObject(list, {at(rng), at(rng)}, nullptr, 0, 1, 0, -1));
  SetOpIdOptions ids;
  std::vector<double> points, curves, undo;
  auto run = [&](int kind) {
    const auto start = Clock::now();
    const bool ok = CreateTriangulation(true, false, kind, nullptr, &d.doc->m_defLine, &d.doc->m_defFill,
                                        &d.doc->m_defMarker, ids, true);
    const double s = Seconds(start);
    const auto undoStart = Clock::now();
    UndoLastTransaction();  // Edit > Undo: every object made taken out again
    if (kind == 2) undo.push_back(Seconds(undoStart));
    // undo leaves the sites deselected
    for (POSITION pos = list->GetHeadPosition(); pos;) Select(list->GetNextObject(pos));
    return ok ? s : -1;
  };
  for (auto _ : state) {
    const double p = run(2), c = run(1);
    if (p < 0 || c < 0) {
      state.SkipWithError("the Thiessen worker failed");
      return;
    }
    points.push_back(p);
    curves.push_back(c);
    state.SetIterationTime(p);
  }
  Report(state, points, curves, "curves", 2.0);
  if (!undo.empty()) state.counters["undo_points_med_ms"] = 1000 * besidepeer::Median(undo);
}
BENCHMARK(BM_ThiessenPointsBesideCurves)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --- buffer zones beside shapely -----------------------------------------

// n areas on a jittered lattice, each an irregular octagon; the buffers of
// neighbours overlap, so the zones merge into one zone with n holes.
std::vector<std::vector<GPOINT>> LatticeAreas(int n)
{
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> jitter(-60, 60), radius(250, 380);
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  std::vector<std::vector<GPOINT>> areas;
  for (int i = 0; i < n; ++i) {
    const double cx = (i % side) * 1000.0 + jitter(rng), cy = (i / side) * 1000.0 + jitter(rng);
    std::vector<GPOINT> ring;
    for (int k = 0; k < 8; ++k) {
      const double a = k * 2 * M_PI / 8, r = radius(rng);
      ring.push_back({std::round(cx + r * std::cos(a)), std::round(cy + r * std::sin(a))});
    }
    ring.push_back(ring.front());
    areas.push_back(std::move(ring));
  }
  return areas;
}

constexpr double kBufferWidth = 300;

// shapely on the same rings; the seconds of the computation alone.
double ShapelySeconds(const std::string& file)
{
  // the system's Python, which has python3-shapely
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string command =
      python + " -c \"import time\n"
      "from shapely.geometry import Polygon\n"
      "from shapely.ops import unary_union\n"
      "rings=[[tuple(map(float,p.split(','))) for p in l.split()] for l in open('" +
      file +
      "')]\n"
      "polys=[Polygon(r) for r in rings]\n"
      "t=time.perf_counter()\n"
      "z=unary_union([p.buffer(" +
      std::to_string(kBufferWidth) +
      ") for p in polys]).difference(unary_union(polys))\n"
      "print(time.perf_counter()-t, len(getattr(z,'geoms',[z])))\"";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  double s = -1;
  int parts = 0;
  if (std::fscanf(p, "%lf %d", &s, &parts) != 2) s = -1;
  return ::pclose(p) == 0 ? s : -1;
}

void BM_BufferZonesBesideShapely(benchmark::State& state)
{
  Document d = NewDocument();
  CDisplayList* list = d.doc->GetActiveLayer()->GetDisplayList();
  const int n = static_cast<int>(state.range(0));
  const auto areas = LatticeAreas(n);
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("lx_bench_buffer_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".txt"))
                               .string();
  {
    std::ofstream out(file);
    for (const auto& ring : areas) {
      for (const GPOINT& p : ring) out << p.x << ',' << p.y << ' ';
      out << '\n';
    }
  }
  std::vector<DL_Area*> objects;
  for (const auto& ring : areas) {
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * ring.size()));
    std::copy(ring.begin(), ring.end(), v);
    objects.push_back(CreateAreaObject(list, 0, 0, 1.0, v, static_cast<int>(ring.size()), nullptr, 1, nullptr,
                                       nullptr, 1));
  }
  std::vector<double> ours, peer;
  for (auto _ : state) {
    for (DL_Area* a : objects) Select(a);
    const auto start = Clock::now();
    const bool ok = CreateBufferZones(BZ_AREAS, kBufferWidth, 0.01);
    const double s = Seconds(start);
    state.counters["digest"] = SelectedAreasDigest(list);
    UndoLastTransaction();
    const double shapely = ShapelySeconds(file);
    if (!ok || shapely < 0) {
      state.SkipWithError(ok ? "python3-shapely did not run" : "the buffer zones failed");
      break;
    }
    ours.push_back(s);
    peer.push_back(shapely);
    state.SetIterationTime(s);
  }
  std::filesystem::remove(file);
  Report(state, ours, peer, "shapely", 1.0);
}
BENCHMARK(BM_BufferZonesBesideShapely)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --- Curve to Points beside Curve to Area ---------------------------------

// 100 closed random walks of n vertices each; every vertex a point of its own
// (the closing vertex is the first one again).
void BM_CurveToPointsBesideThePointsAlone(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> step(-50, 50);
  std::vector<std::vector<GPOINT>> walks;
  for (int c = 0; c < 100; ++c) {
    std::vector<GPOINT> w{{c * 10000.0, 0}};
    for (int i = 1; i < n; ++i) w.push_back({w.back().x + step(rng), w.back().y + std::abs(step(rng)) + 1});
    w.push_back(w.front());
    walks.push_back(std::move(w));
  }
  auto run = [&](bool command) {
    Document d = NewDocument();
    CDisplayList* list = d.doc->GetActiveLayer()->GetDisplayList();
    for (const auto& w : walks) {
      auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * w.size()));
      std::copy(w.begin(), w.end(), v);
      Select(CreateCurveObject(list, 0, 1.0, v, static_cast<int>(w.size()), nullptr, nullptr, 1));
    }
    const auto start = Clock::now();
    bool ok = true;
    if (command) {
      ok = ConvertCurvesToPoints();
      state.counters["points"] = static_cast<double>(list->GetCount());
    } else {
      for (const auto& w : walks)
        for (size_t i = 0; i + 1 < w.size(); ++i) ok = ok && CreatePointObject(list, w[i], nullptr, 0, 1, 0, -1);
    }
    const double s = Seconds(start);
    return ok ? s : -1;
  };
  std::vector<double> ours, yardstick;
  for (auto _ : state) {
    const double p = run(true), a = run(false);
    if (p < 0 || a < 0) {
      state.SkipWithError("making the points failed");
      return;
    }
    ours.push_back(p);
    yardstick.push_back(a);
    state.SetIterationTime(p);
  }
  Report(state, ours, yardstick, "points_alone", 0);
}
BENCHMARK(BM_CurveToPointsBesideThePointsAlone)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
