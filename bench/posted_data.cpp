// Posted data at scale: one variable of a linked worksheet posted at the
// centroids of 100 000 areas (target: under 150 ms), placed and measured as
// the layer's extent does it, and drawn into a picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/Wnd.h"
#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/PostData.h"
#include "labelled_squares.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "thematic/PostSettings.h"
#include "view/DrawingContexts.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "worksheet_support.h"
#include "zadeva/General.h"

namespace {

constexpr int kCount = 100000;

struct World {
  std::unique_ptr<CPlotDoc> doc;
  std::unique_ptr<CurrentDocScope> scope;
  LXWksDoc* sheet = nullptr;
  PlotLayer* layer = nullptr;
};

World& TheWorld()
{
  // kept to the end of the run (the engine and the window system go first)
  static World& w = *new World;
  if (w.doc)
    return w;
  wksbench::StartWithOwnRegistry("posted");
  g_logPerInch = 1000;
  InstallLinkServices();
  w.doc = std::make_unique<CPlotDoc>();
  w.scope = std::make_unique<CurrentDocScope>(w.doc.get(), nullptr);
  w.layer = w.doc->m_layers.GetFirstLayer();
  w.sheet = CreateLinkedWorksheet(false);
  w.layer->m_pWorksheet = w.sheet;
  HWND s = w.sheet->GetSheetWindow();
  for (int i = 0; i < kCount; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "ID%06d", i);
    g_wks.engine.wksSetCell(s, i, 0, id, WKS_TEXT);
    double v = (i % 1000) * 1.5;
    g_wks.engine.wksSetCell(s, i, 1, &v, WKS_NUMBER);
  }
  lxbench::AddLabelledSquares(w.layer->GetDisplayList(), kCount);
  PostSettings* post = CreatePostSettings(1);
  post->Variables()[0].column = 1;
  GetPostDefaultFont(0, &post->Variables()[0].font);
  InitFixedLabelFormat(&post->Variables()[0].labelFormat);
  *w.layer->PostSettingsSlot() = post;
  return w;
}

// The labels placed and measured (the layer's posted extent).
void BM_PostOneVariableMeasured(benchmark::State& state)
{
  state.counters["target_ms"] = 150;
  World& w = TheWorld();
  for (auto _ : state) {
    RECT r{0, 0, 0, 0};
    DrawPostedData(nullptr, w.layer, &r, false, false);
    benchmark::DoNotOptimize(r);
  }
  state.counters["objects"] = kCount;
}
BENCHMARK(BM_PostOneVariableMeasured)->Unit(benchmark::kMillisecond)->UseRealTime();

// The labels drawn into a picture of the whole layer.
void BM_PostOneVariableDrawn(benchmark::State& state)
{
  World& w = TheWorld();
  CDibGDC dc(1000, 625, 32);
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(160000, 100000);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(1000, 625);
  for (auto _ : state) {
    dc.FillDib(RGB(255, 255, 255));
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    if (!DrawPostedData(&dc, w.layer, &all, false, true))
      state.SkipWithError("the drawing stopped");
  }
  state.counters["objects"] = kCount;
}
BENCHMARK(BM_PostOneVariableDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
