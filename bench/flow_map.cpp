// Flow map drawing: 10 000 flows of a rows table in no order of their IDs
// between 2 000 places, drawn into a 2000 x 1500 picture (target under
// 300 ms), and the measuring pass that gives the flows' extent.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/Wnd.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/FlowMap.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "thematic/ClassedAreaRecords.h"
#include "view/DrawingContexts.h"
#include "win/crt.h"

namespace {

// Feeds DrawFlowLines from a table in memory instead of a worksheet. The Fixture constructor
// registers MakeRows as the row source factory, lays out the labelled squares, fills g_rows with
// pairs of their IDs and sets up three value classes. Both benchmarks share that one fixture
// through Get, which they call before their timed loops, so building it is not measured. One then
// draws into a picture, the other passes no device context and takes back the bounds.
struct Row {
  std::string from, to;
  double value;
};
std::vector<Row> g_rows;

class Rows : public FlowRowSource {
 public:
  int GetRowCount() override { return static_cast<int>(g_rows.size()); }
  // The row is not checked against the table, so a caller must stay below GetRowCount.
  bool GetRow(int row, std::string* a, std::string* b, double* v) override
  {
    const Row& r = g_rows[static_cast<size_t>(row)];
    *a = r.from;
    *b = r.to;
    *v = r.value;
    return true;
  }
};
// The arguments are ignored: whatever layer or columns are asked for, the rows come from g_rows.
std::unique_ptr<FlowRowSource> MakeRows(PlotLayer*, int, int, int) { return std::make_unique<Rows>(); }

struct Fixture {
  Fixture()
  {
    // The process id in the name gives each running benchmark a registry file of its own.
    const std::string path = "/tmp/lx_bench_flow_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    SetFlowRowSourceFactory(MakeRows);
    doc = std::make_unique<CPlotDoc>();
    layer = doc->GetActiveLayer();
    CDisplayList* list = layer->GetDisplayList();
    // 2 000 squares on a 50 x 40 grid, each with its PID "P<i>".
    for (int i = 0; i < 2000; ++i) {
      // Square 51 is column 1 of row 1, at (40000, 37500). The last one ends at (1980000,
      // 1482500), inside the window extent of 2000000 x 1500000 set for drawing.
      const double x = (i % 50) * 40000.0, y = (i / 50) * 37500.0;
      std::vector<GPOINT> ring = {{x, y}, {x + 20000, y}, {x + 20000, y + 20000}, {x, y + 20000}, {x, y}};
      DL_Area* area = CreateAreaFromArrays(list, ring, {5}, nullptr, nullptr, 1);
      const std::string id = "P" + std::to_string(i);
      const LONG cx = static_cast<LONG>(x + 10000), cy = static_cast<LONG>(y + 10000);
      DL_Text* label = MakeTextObject(DOK_PID, id.c_str(), RECT{cx, cy, cx + 10, cy + 10});
      list->InsertAfter(nullptr, label);
      // The link is made both ways: the label knows its area, and the area's PID reference leads
      // to the label.
      label->m_pOwner = area;
      *area->PIDLabelRef() = label;
    }
    // 10 000 rows between random places, values 0..100.
    CrtRandom random(7);
    // The fixed seed gives the same rows on every run. Both ends are drawn independently, so a
    // flow may start and end at the same place.
    for (int i = 0; i < 10000; ++i)
      g_rows.push_back({"P" + std::to_string(random.Next() % 2000), "P" + std::to_string(random.Next() % 2000),
                        (random.Next() % 10001) / 100.0});
    record.flowMethod = FLOW_CONNECT_CENTROIDS;
    record.dataMethod = FLOW_BIN_CLASSES;
    record.AllocClasses(3);
    const COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 128, 0)};
    for (int i = 0; i < 3; ++i) {
      // The limits come to 0, 33.3, 66.7 and 100; one class's max equals the next one's min, so no
      // value falls between classes.
      record.classes[i].min = i * 100.0 / 3;
      record.classes[i].max = (i + 1) * 100.0 / 3;
      InitLineBundle(&record.classes[i].line, colors[i], 0, (i + 1) * 10);
    }
  }
  std::unique_ptr<CPlotDoc> doc;
  PlotLayer* layer = nullptr;
  FlowMapData record;
};

Fixture& Get()
{
  static Fixture f;
  return f;
}

void BM_TenThousandUnsortedFlows(benchmark::State& state)
{
  state.counters["target_ms"] = 300;
  Fixture& f = Get();
  CDibGDC dc(2000, 1500, 32);
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(2000000, 1500000);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(2000, 1500);
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  for (auto _ : state) {
    // The clearing is inside the timed loop and counts towards the target.
    dc.FillDib(RGB(255, 255, 255));
    if (!DrawFlowLines(&dc, f.layer, f.record, &all, false, false, nullptr))
      state.SkipWithError("the drawing pass stopped");
  }
  state.counters["rows"] = static_cast<double>(g_rows.size());
}
BENCHMARK(BM_TenThousandUnsortedFlows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_TenThousandUnsortedFlowsMeasured(benchmark::State& state)
{
  Fixture& f = Get();
  for (auto _ : state) {
    RECT bounds{0, 0, 0, 0};
    DrawFlowLines(nullptr, f.layer, f.record, nullptr, false, true, &bounds);
    benchmark::DoNotOptimize(bounds);
  }
}
BENCHMARK(BM_TenThousandUnsortedFlowsMeasured)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
