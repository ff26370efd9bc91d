// The Shapes collection in this process: positions asked one after another,
// and one polygon of many vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"

namespace {

// Puts one document behind the automation host and walks from the application object through
// Documents, Item and ActiveLayer to its Shapes collection, which the benchmarks then call through
// IDispatch. Each benchmark makes its own Objects before its timed loop, so neither works on
// shapes the other added. Only the application and the collection are kept after the walk; the
// variants in between are cleared.
struct Objects {
  CPlotDoc doc;
  ComPtr<IDispatch> app, shapes;
  Objects()
  {
    doc.SetTitle("Map1");
    GetAutomationHost().documents = [this] { return std::vector<CDocument*>{&doc}; };
    void* out = nullptr;
    automation::CreateApplicationObject(IID_IDispatch, &out);
    app = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
    VARIANT docs, d, layer, s;
    DispatchGet(app.get(), "Documents", &docs);
    DispatchCall(docs.pdispVal, "Item", DISPATCH_METHOD, {VariantI4(1)}, &d);
    DispatchGet(d.pdispVal, "ActiveLayer", &layer);
    DispatchGet(layer.pdispVal, "Shapes", &s);
    shapes = ComPtr<IDispatch>(s.pdispVal);
    VariantClear(&docs);
    VariantClear(&d);
    VariantClear(&layer);
    VariantClear(&s);
  }
  ~Objects()
  {
    // The references go first, then the host's callback, which captured this object's address. The
    // member doc is destroyed only after this body, so it outlives both.
    shapes.Reset();
    app.Reset();
    GetAutomationHost().documents = nullptr;
  }
};

void BM_ShapesItemInOrder(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  Objects o;
  for (int i = 0; i < n; ++i) {
    VARIANT r;
    // Lays the points in rows of 100: i = 250 gives x = 50 * 0.05 = 2.5 and y = 2 * 0.005 = 0.01.
    DispatchCall(o.shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(i % 100 * 0.05), VariantR8(i / 100 * 0.005)}, &r);
    VariantClear(&r);
  }
  for (auto _ : state) {
    for (int i = 1; i <= n; ++i) {
      VARIANT r;
      DispatchCall(o.shapes.get(), "Item", DISPATCH_METHOD, {VariantI4(i)}, &r);
      VariantClear(&r);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ShapesItemInOrder)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddPolygonOfManyVertices(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  Objects o;
  std::vector<double> v(2 * n);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    // x and y alternate in one flat array, hence 2 * n doubles. The circle has centre (4, 5) and
    // radius 3, and its last vertex stops one step short of the first.
    v[2 * i] = 4 + 3 * std::cos(a);
    v[2 * i + 1] = 5 + 3 * std::sin(a);
  }
  for (auto _ : state) {
    VARIANT array;
    array.vt = VT_ARRAY | VT_R8;
    array.parray = ArrayToSafeArray(VT_R8, 2 * n, v.data());
    VARIANT r;
    DispatchCall(o.shapes.get(), "AddPolygon", DISPATCH_METHOD, {VariantBool(false), array}, &r);
    VariantClear(&r);
  }
}
BENCHMARK(BM_AddPolygonOfManyVertices)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
