// Two grid operations beside the array library of Python on the same grid,
// in turn in every iteration: the correlogram (the autocorrelation of the
// surface less its mean over every lag, through Fourier transforms of the
// zero-padded surface on both sides) and the gradient (the magnitude of the
// central differences). The library runs on 4 threads; the peer's seconds
// are taken inside Python around its own work (its start and the read of the
// grid are left out). Target: ours at most the peer's time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "beside_peer.h"
#include "gridding_support.h"
#include "meshcraft/GridCalculus.h"
#include "meshcraft/GridFrame.h"

namespace {

constexpr int kThreads = 4;

// The grid's nodes as raw doubles in a file of the temporary directory.
std::string WriteNodes(const grd::CGrid& g, const char* name) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()) + ".bin");
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(g.GetData(), sizeof(double), static_cast<size_t>(g.GetNRow()) * g.GetNCol(), f);
    std::fclose(f);
  }
  return path.string();
}

// The Python lines that read the nodes into z (rows x cols) before the
// clock starts.
std::string ReadNodes(const std::string& path, int rows, int cols) {
  return "import time\nimport numpy as np\nz=np.fromfile('" + path + "',dtype='<f8').reshape(" +
         std::to_string(rows) + "," + std::to_string(cols) + ")\n";
}

// Runs op (ours) and the peer in turn; op returns false on a failure.
template <class Op>
void BesideNumpy(benchmark::State& state, const grd::CGrid& in, const std::string& peerCode, Op op) {
  const int saved = grd::GetGriddingThreads();
  grd::SetGriddingThreads(kThreads);
  grd::CGrid out(in.GetNRow(), in.GetNCol());
  out.GetWritableData();
  grd::CGrid input(in);
  std::vector<double> ours, peer;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    grd::CGridCalculus calculus(input, out);
    if (!op(calculus)) {
      state.SkipWithError("failed");
      break;
    }
    ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.SetIterationTime(ours.back());
    double seconds = 0;
    long long count = 0;
    if (!besidepeer::RunPythonPeer(peerCode, &seconds, &count) || count <= 0) {
      state.SkipWithError("python3-numpy did not run");
      break;
    }
    peer.push_back(seconds);
  }
  grd::SetGriddingThreads(saved);
  besidepeer::Report(state, ours, peer, "numpy", 1.0);
}

// Argument: the side of the square grid.
void BM_CorrelogramBesideNumpy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const grd::CGrid in = gridbench::RoughSurface(n, n, 17);
  const std::string path = WriteNodes(in, "lx_bench_correlogram");
  // The same lags as ours: rows -h .. n - 1 - h, columns 0 .. n - 1 - h,
  // over lengths of the factors 2, 3, 5 and 7 at which lags do not wrap;
  // the lag-zero sum divides, and the left half is the right one mirrored.
  const std::string code =
      ReadNodes(path, n, n) +
      "def good(m):\n"
      "  while True:\n"
      "    k=m\n"
      "    for f in (2,3,5,7):\n"
      "      while k%f==0: k//=f\n"
      "    if k==1: return m\n"
      "    m+=1\n"
      "n=" + std::to_string(n) + "\nh=(n-1)//2\nP=good(2*n-1-h)\n"
      "t=time.perf_counter()\n"
      "c=z-z.mean()\n"
      "F=np.fft.rfft2(c,s=(P,P))\n"
      "S=np.fft.irfft2(F.real*F.real+F.imag*F.imag,s=(P,P))\n"
      "R=S[np.arange(-h,n-h)%P,:n-h]/S[0,0]\n"
      "out=np.empty((n,n))\nout[:,h:]=R\nout[:2*h+1,:h]=out[:2*h+1,h+1:2*h+1][::-1,::-1]\n"
      "t=time.perf_counter()-t\n"
      "print(t,out.size)";
  BesideNumpy(state, in, code, [](grd::CGridCalculus& c) { return c.ComputeGridCorrelogram(); });
  std::filesystem::remove(path);
}
BENCHMARK(BM_CorrelogramBesideNumpy)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->UseManualTime();

// Argument: the side of the square grid.
void BM_GradientBesideNumpy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const grd::CGrid in = gridbench::RoughSurface(n, n, 17);
  const std::string path = WriteNodes(in, "lx_bench_gradient");
  const double h = 1000.0 / (n - 1);
  char spacing[64];
  std::snprintf(spacing, sizeof spacing, "%.17g", h);
  const std::string code = ReadNodes(path, n, n) + "t=time.perf_counter()\n" + "gy,gx=np.gradient(z," + spacing +
                           "," + spacing + ")\ng=np.hypot(gx,gy)\nt=time.perf_counter()-t\nprint(t,g.size)";
  BesideNumpy(state, in, code, [](grd::CGridCalculus& c) { return c.ComputeGradientOperator(); });
  std::filesystem::remove(path);
}
BENCHMARK(BM_GradientBesideNumpy)->Arg(400)->Arg(1300)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
