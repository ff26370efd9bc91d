// Contour levels through automation: inserting a level in front of a large
// table while many Level objects are held, each of which must go on editing
// its own level.
#include <benchmark/benchmark.h>

#include <vector>

#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "automation/AutoObjects.h"
#include "document/PlotDoc.h"
#include "thematic/LevelTable.h"

namespace {

class NoOwner final : public automation::IAutomationOwner {
public:
  void OnChildChanged(const void*, DWORD, int, BYTE) override {}
  IDispatch* GetDispatch() override { return nullptr; }
};

void BM_AddLevelInFrontWithHeldLevels(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  const int held = static_cast<int>(state.range(1));
  CPlotDoc doc;
  void* out = nullptr;
  automation::CreateApplicationObject(IID_IDispatch, &out);
  ComPtr<IDispatch> app = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
  NoOwner owner;
  for (auto _ : state) {
    state.PauseTiming();
    auto* table = new CLevelTable;
    table->SetUniformLevels(0, n - 1, 1);
    ComPtr<IDispatch> levels = ComPtr<IDispatch>::Attach(automation::LevelsObject(table, &owner, &doc, nullptr));
    std::vector<ComPtr<IDispatch>> objects;
    for (int i = 0; i < held; ++i) {
      VARIANT r;
      DispatchCall(levels.get(), "Item", DISPATCH_METHOD, {VariantI4(1 + i * (n / held))}, &r);
      objects.emplace_back(r.pdispVal);
      VariantClear(&r);
    }
    state.ResumeTiming();
    DispatchCall(levels.get(), "AddLevel", DISPATCH_METHOD, {VariantI4(1)}, nullptr);
    state.PauseTiming();
    objects.clear();
    levels.Reset();
    delete table;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddLevelInFrontWithHeldLevels)->Args({10000, 1000})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
