// Benchmark main for benchmarks that draw text: a QGuiApplication on the
// off-screen platform, then every registered benchmark.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <clocale>

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // as the program: a decimal point in any locale
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
