// Redrawing a map view: a document of 100 000 areas drawn through the view's
// drawing object into its picture, at the whole extent and at ten times the
// zoom (where most areas lie outside the window and are skipped), and the
// whole extent again with three insets of all layers (target: under 3.5
// times the plain redraw; the ratio of CPU times is reported as "ratio").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>
#include <ctime>
#include <unistd.h>

#include "afx/Wnd.h"
#include "document/InsetList.h"
#include "hundred_thousand_areas.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"

namespace {
struct Fixture {
  Fixture()
  {
    const std::string path = "/tmp/lx_bench_mapview_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    doc = new CPlotDoc;
    lxbench::AddHundredThousandAreas(doc->GetActiveLayer()->GetDisplayList());
    view = new CPlotView;
    doc->AddView(view);
    view->m_showFlags = 0;
    view->OnSize(0, 800, 500);
  }
  CPlotDoc* doc;
  CPlotView* view;
};

Fixture& Get()
{
  static Fixture f;
  return f;
}

void Redraw(benchmark::State& state, double zoomFactor)
{
  Fixture& f = Get();
  f.view->ZoomToRect(-4100000, -2600000, 4100000, 2600000, false, false, nullptr, nullptr);
  if (zoomFactor != 1.0)
    f.view->ZoomAtPoint(0, 0, f.view->GetZoom() * zoomFactor, false, 1, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    f.view->RedrawAll();
    f.view->RedrawNow();
  }
}

void BM_RedrawFullExtent(benchmark::State& state) { Redraw(state, 1.0); }
void BM_RedrawZoom10(benchmark::State& state) { Redraw(state, 10.0); }

// Three insets as the Inset Manager's New makes them (the whole map in a
// box of a quarter of its size), moved apart; the plain redraw is timed
// beside them in the same run, alternating with the redraw with insets.
// The ratio is of the medians of the CPU times (the wall times of a loaded
// machine vary more than the difference being measured).
double CpuMilliseconds()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_RedrawWithThreeInsets(benchmark::State& state)
{
  Fixture& f = Get();
  f.view->ZoomToRect(-4100000, -2600000, 4100000, 2600000, false, false, nullptr, nullptr);
  auto time = [&] {
    const double start = CpuMilliseconds();
    f.view->RedrawAll();
    f.view->RedrawNow();
    return CpuMilliseconds() - start;
  };
  for (int k = 0; k < 3; ++k) {
    const int index = CreateInset(f.doc, nullptr, 1.0, POINT{0, 0}, 0);
    InsetRecord& r = f.doc->m_insets.insets[static_cast<size_t>(index)];
    CAffine2D shift{1, 0, 0, 1, k * 2800000.0, 0};
    r.frame.m_pTransform->MultiplyInPlace(shift);
    r.contentTransform.MultiplyInPlace(shift);
    r.frame.m_bounds.left += static_cast<LONG>(k * 2800000);
    r.frame.m_bounds.right += static_cast<LONG>(k * 2800000);
  }
  InsetList insets = f.doc->m_insets;
  std::vector<double> plain, with;
  for (auto _ : state) {
    f.doc->m_insets.Clear();
    plain.push_back(time());
    f.doc->m_insets = insets;
    with.push_back(time());
  }
  f.doc->m_insets.Clear();
  state.counters["plain_cpu_ms"] = Median(plain);
  state.counters["insets_cpu_ms"] = Median(with);
  state.counters["ratio"] = Median(plain) > 0 ? Median(with) / Median(plain) : 0;
}
}  // namespace

BENCHMARK(BM_RedrawFullExtent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawZoom10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawWithThreeInsets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);
BENCHMARK_MAIN();
