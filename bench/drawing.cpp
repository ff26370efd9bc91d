// Filling polygons into an offscreen bitmap through the program's drawing
// context: 100 000 polygons of 20 vertices into 4000 x 3000 pixels, drawn
// directly and played back from a recorded metafile; and the metafile's
// stored form written and read back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "view/DrawingContexts.h"
#include "win/crt.h"

namespace {

// Measures filling star polygons in a 4000 x 3000 bitmap, directly and by playing a recorded
// metafile, and the round trip of that metafile through its byte form. The polygons come from a
// fixed seed and are kept in one flat array. DrawAll repeats the direct loop's calls on a
// recording context, so the first two rates compare the same drawing; a change to one loop has to
// be made in the other.
constexpr int kPolygons = 100000;
constexpr int kVertices = 20;

// Star-shaped polygons of radius 10-60 pixels spread over the bitmap.
std::vector<GPOINT> MakePolygons() {
  // Polygon i takes the 20 points from index i * 20 on.
  std::vector<GPOINT> pts(static_cast<size_t>(kPolygons) * kVertices);
  CrtRandom rnd;
  rnd.Seed(1);
  for (int i = 0; i < kPolygons; ++i) {
    double cx = rnd.Next() % 4000, cy = rnd.Next() % 3000, r = 10 + rnd.Next() % 50;
    for (int k = 0; k < kVertices; ++k) {
      // Odd vertices are drawn in to 0.6 of the radius, which makes a star of ten points: with r =
      // 50 they alternate between 50 and 30.
      double a = 2 * M_PI * k / kVertices, rr = k % 2 ? r * 0.6 : r;
      pts[static_cast<size_t>(i) * kVertices + k] = {cx + rr * std::cos(a), cy + rr * std::sin(a)};
    }
  }
  return pts;
}

void BM_FillPolygons(benchmark::State& state) {
  static const std::vector<GPOINT> pts = MakePolygons();
  CDibGDC dib(4000, 3000, 32);
  dib.FillDib(RGB(255, 255, 255));
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  dib.SetLineBundle(&line, nullptr);
  for (auto _ : state) {
    for (int i = 0; i < kPolygons; ++i) {
      FILLBUNDLE fill;
      // Multiplication binds tighter than &, so each channel is the product's low byte: for i = 10
      // red is 370 & 255 = 114. The fill changes with each polygon, so the cost of setting it is
      // included.
      InitFillBundle(&fill, RGB(i * 37 & 255, i * 91 & 255, i * 13 & 255), 0, 2, -2, 1, 2);
      dib.SetFillBundle(&fill, nullptr);
      dib.Polygon(&pts[static_cast<size_t>(i) * kVertices], kVertices);
    }
    benchmark::DoNotOptimize(dib.GetBits());
  }
  // kIsRate divides the total by the elapsed time, which UseRealTime makes wall-clock time.
  state.counters["polygons/s"] =
      benchmark::Counter(double(kPolygons) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillPolygons)->Unit(benchmark::kMillisecond)->UseRealTime();

void DrawAll(CProgressGDC& dc, const std::vector<GPOINT>& pts) {
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  dc.SetLineBundle(&line, nullptr);
  for (int i = 0; i < kPolygons; ++i) {
    FILLBUNDLE fill;
    InitFillBundle(&fill, RGB(i * 37 & 255, i * 91 & 255, i * 13 & 255), 0, 2, -2, 1, 2);
    dc.SetFillBundle(&fill, nullptr);
    dc.Polygon(&pts[static_cast<size_t>(i) * kVertices], kVertices);
  }
}

HENHMETAFILE RecordAll() {
  static const std::vector<GPOINT> pts = MakePolygons();
  RECT frame{0, 0, 4000, 3000};
  CMetafileGDC rec(nullptr, &frame, "bench");
  DrawAll(rec, pts);
  // Close hands over the finished metafile, and the caller must delete it with DeleteEnhMetaFile.
  return rec.Close();
}

void BM_PlayRecordedPolygons(benchmark::State& state) {
  // Recorded before the loop, so playback alone is timed.
  HENHMETAFILE mf = RecordAll();
  CDibGDC dib(4000, 3000, 32);
  dib.FillDib(RGB(255, 255, 255));
  IMARECT frame{0, 0, 4000, 3000};
  for (auto _ : state) {
    dib.WinEnhMetafile(mf, &frame, nullptr);
    benchmark::DoNotOptimize(dib.GetBits());
  }
  state.counters["polygons/s"] =
      benchmark::Counter(double(kPolygons) * state.iterations(), benchmark::Counter::kIsRate);
  DeleteEnhMetaFile(mf);
}
BENCHMARK(BM_PlayRecordedPolygons)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MetafileStoredForm(benchmark::State& state) {
  HENHMETAFILE mf = RecordAll();
  // With a null buffer the call only returns the size needed, which sizes the vector for the real
  // copies below.
  std::vector<BYTE> bits(GetEnhMetaFileBits(mf, 0, nullptr));
  for (auto _ : state) {
    GetEnhMetaFileBits(mf, static_cast<UINT>(bits.size()), bits.data());
    // Creates a separate metafile from the bytes, so it is deleted in every pass; mf lives on
    // until the end.
    HENHMETAFILE back = SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
    benchmark::DoNotOptimize(back);
    DeleteEnhMetaFile(back);
  }
  // Counts the bytes once per pass, though a pass both writes and reads them.
  state.counters["MB/s"] = benchmark::Counter(double(bits.size()) * state.iterations() / 1e6,
                                              benchmark::Counter::kIsRate);
  DeleteEnhMetaFile(mf);
}
BENCHMARK(BM_MetafileStoredForm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
