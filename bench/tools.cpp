// The mouse tools over large documents: a pick among 100 000 areas, a
// rectangle selection over them, moving 50 000 selected areas of 50
// vertices as one undo step, and the nearest vertex among 5 000 000.
#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "tools/LineCapture.h"
#include "tools/MapTools.h"
#include "tools/ReshapeTool.h"
#include "tools/SelectTool.h"
#include "vazudur2/WindowDC.h"

namespace {
// n areas of `vertices` vertices (a polygon on a circle) in a square grid
// over 8 x 8 inches.
void AddAreas(CDisplayList* list, int n, int vertices)
{
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  InitFillBundle(&fill, RGB(200, 180, 90), RGB(255, 255, 255), 2, -2, 1.0, 2);
  const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
  const double cell = 8000000.0 / side;
  for (int i = 0; i < n; ++i) {
    const double cx = -4000000 + (i % side + 0.5) * cell, cy = -4000000 + (i / side + 0.5) * cell;
    std::vector<GPOINT> ring;
    for (int k = 0; k < vertices - 1; ++k) {
      const double a = 2 * 3.14159265358979 * k / (vertices - 1);
      ring.push_back({cx + 0.4 * cell * std::cos(a), cy + 0.4 * cell * std::sin(a)});
    }
    ring.push_back(ring.front());
    // with their bounds, as every maker of areas leaves them
    CreateAreaFromArrays(list, ring, {vertices}, &line, &fill, 1);
  }
}

struct Fixture {
  explicit Fixture(int areas, int vertices)
  {
    const std::string path = "/tmp/lx_bench_tools_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    InstallMapTools();
    doc = new CPlotDoc;
    AddAreas(doc->GetActiveLayer()->GetDisplayList(), areas, vertices);
    view = new CPlotView;
    doc->AddView(view);
    view->m_showFlags = 0;
    view->OnSize(0, 800, 800);
    view->ZoomToRect(-4100000, -4100000, 4100000, 4100000, false, false, nullptr, nullptr);
  }
  CDisplayList* List() { return doc->GetActiveLayer()->GetDisplayList(); }
  CPlotDoc* doc;
  CPlotView* view;
};

Fixture& Pick()
{
  static Fixture f(100000, 7);
  return f;
}

void BM_PickAmong100000Areas(benchmark::State& state)
{
  Fixture& f = Pick();
  CurrentDocScope scope(f.doc, f.view);
  // argument 0: every object asked, as without the list's pick index; 2:
  // the index built again for each pick, as after a change of the map
  const int minimum = CDisplayList::SetPickIndexMinimum(state.range(0) ? 1024 : INT_MAX);
  int i = 0, hits = 0;
  for (auto _ : state) {
    if (state.range(0) == 2) f.List()->MarkExtentStale();
    // points spread over the grid, about half of them on an area
    POINT p{-3900000 + (i * 7919) % 7800000, -3900000 + (i * 104729) % 7800000};
    hits += CSelectTool::SelectAtPoint(f.view, f.List(), p, 0) != 0;
    ++i;
  }
  state.counters["hit"] = i ? double(hits) / i : 0;
  CDisplayList::SetPickIndexMinimum(minimum);
}

void BM_RubberBandOver100000Areas(benchmark::State& state)
{
  Fixture& f = Pick();
  CurrentDocScope scope(f.doc, f.view);
  const RECT r{-2000000, -2000000, 2000000, 2000000};
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.List()->SelectInRect(&r, 2, false));
    state.PauseTiming();
    f.List()->DeselectAll(false, false);
    state.ResumeTiming();
  }
}

void BM_Move50000SelectedAreasOf50Vertices(benchmark::State& state)
{
  static Fixture f(50000, 50);
  CurrentDocScope scope(f.doc, f.view);
  f.List()->SelectAll();
  RECT from;
  f.List()->GetBounds(&from, true, false, true, true);
  int step = 0;
  for (auto _ : state) {
    RECT to = from;
    const int d = (step++ % 2) ? -1000 : 1000;
    to.left += d;
    to.right += d;
    CUndoScope undo(7302);
    benchmark::DoNotOptimize(f.List()->MoveResizeSelection(&from, &to, true, true, true, true));
    undo.End(true);
    from = to;
  }
}

void BM_FindNearestVertexAmong5000000(benchmark::State& state)
{
  static Fixture f(100000, 50);
  CurrentDocScope scope(f.doc, f.view);
  int i = 0;
  for (auto _ : state) {
    GPOINT found;
    benchmark::DoNotOptimize(FindNearestVertex(-3900000 + (i * 7919) % 7800000, -3900000 + (i * 104729) % 7800000,
                                               f.List(), nullptr, nullptr, nullptr, &found));
    ++i;
  }
}
// One step of a vertex drag: the copies move and the window shows the
// outline again over its picture (nothing of the map is drawn again).
void BM_ReshapeDragFeedbackUpdate(benchmark::State& state)
{
  static Fixture f(20000, 7);
  static bool made = false;
  if (!made) {
    made = true;
    f.view->Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 800), nullptr, 0);
    f.view->OnSize(0, 800, 800);
    f.view->ZoomToRect(-4100000, -4100000, 4100000, 4100000, false, false, nullptr, nullptr);
    UpdateWindow(f.view->GetSafeHwnd());
  }
  CurrentDocScope scope(f.doc, f.view);
  DisplayObject* area = f.List()->GetObjectAt(10100, false);
  f.List()->DeselectAll(false, false);
  area->Select(0, false, false);
  auto* tool = new CReshapeTool(area);
  f.doc->PushTool(tool);
  GPOINT* v = nullptr;
  area->GetVertices(&v);
  POINT p{static_cast<LONG>(v[0].x), static_cast<LONG>(v[0].y)};
  f.view->LogicalToDevice(&p, 1);
  tool->OnLButtonDown(f.view, MK_LBUTTON, p);
  UpdateWindow(f.view->GetSafeHwnd());
  int i = 0;
  for (auto _ : state) {
    tool->OnMouseMove(f.view, MK_LBUTTON, POINT{p.x + (i++ % 5), p.y});
    UpdateWindow(f.view->GetSafeHwnd());
  }
  tool->OnLButtonUp(f.view, 0, p);
  tool->OnKeyDown(f.view, VK_ESCAPE, 1, 0);  // ends the tool, nothing written
}
}  // namespace

BENCHMARK(BM_ReshapeDragFeedbackUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickAmong100000Areas)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RubberBandOver100000Areas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move50000SelectedAreasOf50Vertices)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FindNearestVertexAmong5000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
