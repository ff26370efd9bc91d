// The property inspector over large selections: rebuilding the pane for
// 10 000 selected areas (target under 30 ms), and one fill change written
// into 100 000 selected areas in one undo step (target under 150 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/AttributeSections.h"
#include "inspector/ObjectInfo.h"
#include "inspector/PropertyInspectorPane.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "shell/MapApp.h"

namespace {

const bool kRegistry = [] {
  const std::string path = "/tmp/lx_inspector_bench_" + std::to_string(getpid()) + ".reg";
  setenv("LX_REGISTRY_FILE", path.c_str(), 1);
  return true;
}();

// A document whose active layer holds count selected squares with a line
// and a fill.
std::unique_ptr<CPlotDoc> MakeDocument(int count)
{
  auto doc = std::make_unique<CPlotDoc>();
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  const int side = 400;
  for (int i = 0; i < count; ++i) {
    auto* a = new DL_Area;
    auto* v = static_cast<GPOINT*>(std::malloc(5 * sizeof(GPOINT)));
    const double x = (i % side) * 100.0, y = (i / side) * 100.0;
    v[0] = {x, y};
    v[1] = {x + 90, y};
    v[2] = {x + 90, y + 90};
    v[3] = {x, y + 90};
    v[4] = {x, y};
    a->SetVertices(v, 5, nullptr, 1);
    a->m_bounds = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + 90), static_cast<LONG>(y + 90)};
    FILLBUNDLE fill;
    InitFillBundle(&fill, RGB(200, 200, 200), RGB(255, 255, 255), 1, -2, 1.0, 1);
    a->SetFillBundle(&fill, 0xFFFF);
    LINEBUNDLE line;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 10);
    a->SetLineBundle(&line, 0xFFFF, true);
    list->AddObject(a);
    a->m_flags |= DOF_SELECTED;
  }
  list->MarkStale();
  return doc;
}

void BM_RefreshTenThousandSelectedAreas(benchmark::State& state)
{
  AfxEnsureWindowSystem();
  auto doc = MakeDocument(10000);
  CurrentDocScope scope(doc.get(), nullptr);
  CPropertyInspectorPane pane;
  pane.CreateIn(nullptr);
  for (auto _ : state) {
    pane.Refresh(doc.get());
    benchmark::DoNotOptimize(pane.Tree().GetSectionCount());
  }
  pane.Clear();
}
BENCHMARK(BM_RefreshTenThousandSelectedAreas)->Unit(benchmark::kMillisecond);

void BM_FillApplyToHundredThousandAreas(benchmark::State& state)
{
  AfxEnsureWindowSystem();
  auto doc = MakeDocument(100000);
  CurrentDocScope scope(doc.get(), nullptr);
  vkpi::COptionTree tree;
  FILLBUNDLE fill;
  InitFillBundle(&fill, RGB(200, 200, 200), RGB(255, 255, 255), 1, -2, 1.0, 1);
  auto& section = *new CPIFillSection(&tree, PI_SECTION_FILL, doc.get(), fill);  // the tree's
  auto* fg = dynamic_cast<vkpi::COptionTreeItemVKColor*>(section.GetPropItem(101));
  bool red = false;
  g_piAutoUpdate = false;
  for (auto _ : state) {
    red = !red;
    fg->SetColor(red ? RGB(255, 0, 0) : RGB(0, 0, 255));
    section.OnItemChanged(fg);
    benchmark::DoNotOptimize(ApplySectionChanges(doc.get(), {{&section, section.GetChangeMask()}}));
  }
  tree.DeleteAllItems();
}
BENCHMARK(BM_FillApplyToHundredThousandAreas)->Unit(benchmark::kMillisecond);

// The report table of 100 000 objects: the header and one row each
// (target under 300 ms).
void BM_ObjectTableOfHundredThousandObjects(benchmark::State& state)
{
  auto doc = MakeDocument(100000);
  CurrentDocScope scope(doc.get(), nullptr);
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  for (auto _ : state) {
    CString text;
    std::vector<int> widths;
    int column = 0;
    AppendObjectInfoText(text, widths, column);
    for (POSITION pos = list->GetHeadPosition(); pos;)
      AppendObjectAttributeInfo(list->GetNextObject(pos), true, text, widths, 0);
    benchmark::DoNotOptimize(text.GetLength());
  }
}
BENCHMARK(BM_ObjectTableOfHundredThousandObjects)->Unit(benchmark::kMillisecond);

}  // namespace

// The pane's windows need the window system's application object (a
// widget application on the off-screen platform) before the first run.
int main(int argc, char** argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxEnsureWindowSystem();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
