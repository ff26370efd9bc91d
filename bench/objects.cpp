// Drawing of 100 000 PID labels and of 500 000 point markers into a
// 2000 x 2000 picture, a 4000 x 4000 24-bit image scaled into it, and the
// image's record written and read.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "afx/Archive.h"
#include "afx/File.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "view/DrawingContexts.h"
#include "win/crt.h"

namespace {

// Times Draw and Serialize on display objects that are built before the timed loop, so making them
// is not counted. The drawing benchmarks use a kSize square 32-bit CDibGDC, and the label and
// marker positions are random values modulo kSize. LargeImage supplies the bitmap for the three
// image benchmarks. WriteImage is the timed work of the write benchmark and prepares the bytes for
// the read benchmark. The generators start from the fixed seed 1, so each run works on the same
// data.
constexpr int kSize = 2000;

void BM_PidLabels(benchmark::State& state)
{
  CrtRandom rnd(1);
  std::vector<std::unique_ptr<DL_Text>> labels;
  char text[16];
  for (int i = 0; i < 100000; ++i) {
    // x is drawn before y, which keeps the sequence repeatable. A box starting at 1990 ends at
    // 2010, so labels near the right and bottom edges reach past the picture.
    const int x = rnd.Next() % kSize, y = rnd.Next() % kSize;
    std::snprintf(text, sizeof text, "%d", i);
    DL_Text* t = MakeTextObject(DOK_PID, text, RECT{x, y, x + 20, y + 10});
    t->m_font.height = 9;
    t->m_pageUnitsPerPoint = 1;  // 9 pixels high
    t->SetAlignment(0x0D);
    // The vector takes ownership of the raw pointer and deletes the label when the benchmark
    // returns.
    labels.emplace_back(t);
  }
  CDibGDC dib(kSize, kSize, 32);
  for (auto _ : state) {
    // The fill is inside the timed loop, so clearing 4 000 000 pixels is part of each measured
    // pass.
    dib.FillDib(RGB(255, 255, 255));
    for (auto& t : labels)
      t->Draw(&dib);
  }
  benchmark::DoNotOptimize(dib.GetDibPixel(1000, 1000));
}

void BM_PointMarkers(benchmark::State& state)
{
  CrtRandom rnd(1);
  std::vector<std::unique_ptr<DL_Point>> points;
  MARKERBUNDLE m;
  m.font = -1;
  m.symbol = 1;
  m.size = 100;
  m.fillColor = RGB(255, 0, 0);
  m.lineColor = RGB(0, 0, 0);
  for (int i = 0; i < 500000; ++i) {
    // Braced initialisers are evaluated left to right, so x takes the first random number and y
    // the second.
    DL_Point* p = CreatePointObject(nullptr, GPOINT{double(rnd.Next() % kSize), double(rnd.Next() % kSize)}, &m, 0, 0,
                                    0, -1);
    p->m_sizeScale = 40;  // 4 pixels across
    points.emplace_back(p);
  }
  CDibGDC dib(kSize, kSize, 32);
  for (auto _ : state) {
    dib.FillDib(RGB(255, 255, 255));
    for (auto& p : points)
      p->Draw(&dib);
  }
  benchmark::DoNotOptimize(dib.GetDibPixel(1000, 1000));
}

std::unique_ptr<DL_Bitmap> LargeImage()
{
  const int w = 4000, h = 4000;
  // DIB rows must be a multiple of 4 bytes long. 4000 * 3 = 12000 already is, so no padding is
  // added; another width might need it.
  const size_t row = static_cast<size_t>(w) * 3;
  std::vector<BYTE> dib(40 + row * h);
  BITMAPINFOHEADER bh{};
  bh.biSize = 40;
  bh.biWidth = w;
  // A positive height means a bottom-up DIB, so y = 0 below is the lowest row of the picture.
  bh.biHeight = h;
  bh.biPlanes = 1;
  bh.biBitCount = 24;
  std::memcpy(dib.data(), &bh, 40);
  // Smooth gradients with some noise, as a photograph or a shaded relief.
  CrtRandom rnd(1);
  for (int y = 0; y < h; ++y) {
    BYTE* p = dib.data() + 40 + row * static_cast<size_t>(y);
    for (int x = 0; x < w; ++x) {
      // Pixels are stored blue, green, red, and only blue gets the noise. The cast keeps the low
      // byte: x = 3999 with noise 7 gives 249 + 7 = 256, stored as 0.
      p[3 * x] = static_cast<BYTE>(x / 16 + rnd.Next() % 8);
      p[3 * x + 1] = static_cast<BYTE>(y / 16);
      p[3 * x + 2] = static_cast<BYTE>((x + y) / 32);
    }
  }
  CBitmapImage image;
  image.ChangeFromDIB(dib.data(), dib.size());
  return std::unique_ptr<DL_Bitmap>(CreateBitmapObject(nullptr, image, nullptr, GRECT{0, 0, kSize, kSize}, 1));
}

void BM_ImageScaledDraw(benchmark::State& state)
{
  std::unique_ptr<DL_Bitmap> b = LargeImage();
  CDibGDC dib(kSize, kSize, 32);
  // No fill is needed between passes, because the image's rectangle covers the whole picture.
  for (auto _ : state)
    b->Draw(&dib);
  benchmark::DoNotOptimize(dib.GetDibPixel(1000, 1000));
}

std::vector<BYTE> WriteImage(DL_Bitmap* b)
{
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    b->Serialize(ar);
    // The archive buffers its output, so it is closed before the file's length is taken.
    ar.Close();
  }
  std::vector<BYTE> out(file.GetLength());
  // Writing leaves the position at the end, and Read starts from the current position.
  file.SeekToBegin();
  file.Read(out.data(), static_cast<unsigned>(out.size()));
  return out;
}

void BM_ImageRecordWrite(benchmark::State& state)
{
  std::unique_ptr<DL_Bitmap> b = LargeImage();
  size_t bytes = 0;
  for (auto _ : state)
    bytes = WriteImage(b.get()).size();
  state.counters["record_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ImageRecordRead(benchmark::State& state)
{
  std::unique_ptr<DL_Bitmap> b = LargeImage();
  std::vector<BYTE> bytes = WriteImage(b.get());
  for (auto _ : state) {
    CMemFile file(bytes.data(), static_cast<unsigned>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    // A new object, archive and file for each pass make every read start at the first byte with
    // nothing left from the pass before.
    DL_Bitmap read;
    read.Serialize(ar);
    benchmark::DoNotOptimize(read.m_image.GetPackedSize());
  }
}

}  // namespace

BENCHMARK(BM_PidLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PointMarkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageScaledDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageRecordWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageRecordRead)->Unit(benchmark::kMillisecond)->UseRealTime();
