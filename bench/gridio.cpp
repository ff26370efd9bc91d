// Reading and writing a 4000 x 4000 grid in each writable format; the rate
// is in MB/s of file bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "meshcraft/GridIO/DSGrid.h"
#include "meshcraft/GridIO/TaggedGrid.h"

namespace {

// Two shared drivers, one for writing and one for reading, take a format's functions as pointers,
// so each benchmark only names its functions and file extension. Both copy one grid that is built
// on first use, before their timed loops. The read driver writes its own file first, so it does
// not depend on a write benchmark having run. Each driver takes the file size for the rate after
// its loop and then removes the file, in that order.
constexpr int kSize = 4000;

const grd::CGrid& BigGrid() {
  static grd::CGrid grid = [] {
    grd::CGrid g(kSize, kSize);
    double* p = g.GetWritableData();
    // The product r * c peaks at 3999 * 3999 = 15 992 001, which fits an int. Row 2, column 10
    // gives 100 + 0.02 - 0.03 + 3 * 0.125 = 100.365, as 20 % 17 is 3.
    for (int r = 0; r < kSize; ++r)
      for (int c = 0; c < kSize; ++c) p[r * kSize + c] = 100.0 + 0.01 * r - 0.003 * c + (r * c % 17) * 0.125;
    g.SetXMin(0), g.SetXMax(kSize - 1), g.SetYMin(0), g.SetYMax(kSize - 1);
    g.UpdateZLimits();
    return g;
  }();
  return grid;
}

// The process id keeps runs side by side from sharing a file. Without TMPDIR the path falls back
// to /tmp.
std::string TempPath(const char* ext) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/meshcraft_bench_" + std::to_string(getpid()) + "." + ext;
}

// A file that cannot be examined counts as 0 bytes, which makes the reported rate 0.
long long FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

typedef bool (*Writer)(grd::CGrid&, const char*);
typedef bool (*Reader)(const char*, grd::CGrid&, grd::SubGrid*);

void Write(benchmark::State& state, Writer write, const char* ext) {
  grd::CGrid g = BigGrid();
  std::string path = TempPath(ext);
  for (auto _ : state)
    if (!write(g, path.c_str())) state.SkipWithError("write failed");
  // Each iteration writes the same grid to the same path, so one file's size times the iterations
  // is the total.
  state.SetBytesProcessed(state.iterations() * FileSize(path));
  std::remove(path.c_str());
}

void Read(benchmark::State& state, Writer write, Reader read, const char* ext) {
  grd::CGrid g = BigGrid();
  std::string path = TempPath(ext);
  write(g, path.c_str());
  for (auto _ : state) {
    // A new grid for each iteration, so no read starts with the contents of the last one.
    grd::CGrid r;
    if (!read(path.c_str(), r, nullptr)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r.GetData());
  }
  state.SetBytesProcessed(state.iterations() * FileSize(path));
  std::remove(path.c_str());
}

void BM_WriteTagged(benchmark::State& s) { Write(s, grd::WriteTaggedGrid, "dsrb"); }
void BM_ReadTagged(benchmark::State& s) { Read(s, grd::WriteTaggedGrid, grd::ReadTaggedGrid, "dsrb"); }
void BM_WriteBinary(benchmark::State& s) { Write(s, grd::WriteBinaryGrid, "dsbb"); }
void BM_ReadBinary(benchmark::State& s) { Read(s, grd::WriteBinaryGrid, grd::ReadBinaryGrid, "dsbb"); }
void BM_WriteText(benchmark::State& s) { Write(s, grd::WriteTextGrid, "dsaa"); }
void BM_ReadText(benchmark::State& s) { Read(s, grd::WriteTextGrid, grd::ReadTextGrid, "dsaa"); }
void BM_WriteXYZ(benchmark::State& s) { Write(s, grd::WriteXYZGrid, "xyz"); }

}  // namespace

BENCHMARK(BM_WriteTagged)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadTagged)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteXYZ)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
