// The expression evaluator: 1 000 000 evaluations of one parsed expression
// with new values each time (target: under 0.2 s), and the parse itself.
#include <benchmark/benchmark.h>

#include "DAVere2/vkexpr.h"

namespace {

// Times parsing and evaluating apart: one loop reuses a single handle whose variables change
// through pointers, the other builds and destroys a handle on each pass.
void BM_EvaluateMillion(benchmark::State& state)
{
  int code;
  char msg[vkexpr::kExprMessageSize];
  vkexpr::ExprHandle h =
      vkexpr::ExprParseExpression("Fn = if(x > 3, sqrt(x)*2, pow(x, 2)) + y", "Fn x y", &code, msg);
  double result = 0, x = 0, y = 0;
  // The slots follow the order of the name list "Fn x y", so the result comes first.
  void* values[] = {&result, &x, &y};
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < 1000000; ++i) {
      // x runs from 0 to 9.99, so about three passes in ten take the pow branch and the rest take
      // sqrt.
      x = (i % 1000) * 0.01;
      y = i * 0.5;
      vkexpr::ExprEvalExpression(h, values, &result);
      sum += result;
    }
    benchmark::DoNotOptimize(sum);
  }
  vkexpr::ExprDestroyExpression(h);
}
BENCHMARK(BM_EvaluateMillion)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state)
{
  int code;
  char msg[vkexpr::kExprMessageSize];
  for (auto _ : state) {
    vkexpr::ExprHandle h = vkexpr::ExprParseExpression(
        "Fn = ZCWks_Col3 > 300000 AND ZCWks_Col1 = \"new*\" OR if(Area > 3, sqrt(Area)*2, pow(Area, 2)) < 10",
        "Fn ZCWks_Col3 string:ZCWks_Col1 Area", &code, msg);
    benchmark::DoNotOptimize(h);
    vkexpr::ExprDestroyExpression(h);
  }
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
