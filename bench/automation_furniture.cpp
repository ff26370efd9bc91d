// Map furniture and selections through automation: inserting a level in
// front of a large table while many Level objects are held, each of which
// must go on editing its own level; moving a selection of many objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "automation/AutoObjects.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "thematic/LevelTable.h"

namespace {

// Times two edits made through automation objects of this process: a level added in front of a
// table, and a selection moved as a whole. The level benchmark works on a bare table, with an
// owner that ignores change notices and offers no dispatch object, and rebuilds table and held
// objects outside the timing in each iteration. The selection benchmark instead fills one document
// through the host's callback and reuses it, so its setup runs once before the loop.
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
    // Built anew in each iteration, since AddLevel changes the table and the next insertion should
    // start from the same size.
    table->SetUniformLevels(0, n - 1, 1);
    ComPtr<IDispatch> levels = ComPtr<IDispatch>::Attach(automation::LevelsObject(table, &owner, &doc, nullptr));
    std::vector<ComPtr<IDispatch>> objects;
    for (int i = 0; i < held; ++i) {
      VARIANT r;
      // Spreads the held objects evenly: with 10 000 levels and 1000 held the step is 10, giving
      // items 1, 11, 21 up to 9991. held must not exceed n, or the step becomes 0 and every object
      // is item 1.
      DispatchCall(levels.get(), "Item", DISPATCH_METHOD, {VariantI4(1 + i * (n / held))}, &r);
      objects.emplace_back(r.pdispVal);
      VariantClear(&r);
    }
    state.ResumeTiming();
    DispatchCall(levels.get(), "AddLevel", DISPATCH_METHOD, {VariantI4(1)}, nullptr);
    state.PauseTiming();
    // The held objects and the collection are released before the table they were made from is
    // deleted.
    objects.clear();
    levels.Reset();
    delete table;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddLevelInFrontWithHeldLevels)->Args({10000, 1000})->Unit(benchmark::kMillisecond);

void BM_SelectionMove(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  CPlotDoc doc;
  doc.SetTitle("Map1");
  GetAutomationHost().documents = [&doc] { return std::vector<CDocument*>{&doc}; };
  void* out = nullptr;
  automation::CreateApplicationObject(IID_IDispatch, &out);
  ComPtr<IDispatch> app = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
  VARIANT docs, d, layer, s, sel;
  DispatchGet(app.get(), "Documents", &docs);
  DispatchCall(docs.pdispVal, "Item", DISPATCH_METHOD, {VariantI4(1)}, &d);
  DispatchGet(d.pdispVal, "ActiveLayer", &layer);
  DispatchGet(layer.pdispVal, "Shapes", &s);
  DispatchGet(layer.pdispVal, "Selection", &sel);
  for (int i = 0; i < n; ++i) {
    VARIANT r;
    // A grid 300 wide with 0.02 between points: i = 301 goes to (0.02, 0.02).
    DispatchCall(s.pdispVal, "AddPoint", DISPATCH_METHOD, {VariantR8(i % 300 * 0.02), VariantR8(i / 300 * 0.02)}, &r);
    VariantClear(&r);
  }
  DispatchCall(s.pdispVal, "SelectAll", DISPATCH_METHOD, {}, nullptr);
  double left = 1;
  for (auto _ : state) {
    DispatchCall(sel.pdispVal, "Left", DISPATCH_PROPERTYPUT, {VariantI4(1), VariantR8(left)}, nullptr);
    // Alternates between 1 and 2, so each put asks for a position other than the present one and
    // has to move the objects.
    left = left == 1 ? 2 : 1;
  }
  VARIANT count;
  DispatchGet(sel.pdispVal, "Count", &count);
  state.counters["selected"] = count.lVal;
  VariantClear(&sel);
  VariantClear(&s);
  VariantClear(&layer);
  VariantClear(&d);
  VariantClear(&docs);
  app.Reset();
  // The callback refers to the local doc, so it is removed before doc is destroyed.
  GetAutomationHost().documents = nullptr;
}
BENCHMARK(BM_SelectionMove)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
