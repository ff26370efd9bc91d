// A 2048 x 2048 24-bit image of a geographic document resampled into the
// Albers projection (ChangeMapProjection with the ProjectBitmap setting):
// the mesh converted, the image drawn off screen with OpenGL in 2 x 2 tiles
// and rebuilt with its mask. The target: under 2 s. The same with a mask
// (a disc with a square hole) adds the tracing of the mask and the clip of
// the mesh to it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "AlbersProjection.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "data/Import.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "reproject/BitmapProjection.h"
#include "reproject/DocumentReprojection.h"

namespace {

// Times one projection change on a new document that holds a single generated image, plain or
// masked. Pattern and DiscMask make the pixels, MakeDocument places them on a latitude and
// longitude map, and Reproject stops the clock around everything except ChangeMapProjection. The
// change alters its document, so each pass builds another and destroys it untimed. The render
// record read after the change confirms which drawing path ran and supplies the size counters.
constexpr int kSide = 2048;

CBitmapImage Pattern()
{
  // 2048 * 3 = 6144 bytes is a multiple of 4, as DIB rows must be, so no padding is added. A side
  // of 2047 would give 6141 and need three more bytes per row.
  const size_t row = static_cast<size_t>(kSide) * 3;
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + row * kSide);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = kSide;
  h.biHeight = kSide;
  h.biPlanes = 1;
  h.biBitCount = 24;
  std::memcpy(dib.data(), &h, sizeof h);
  BYTE* bits = dib.data() + sizeof h;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      BYTE* p = bits + row * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
      // A 24-bit DIB stores blue, green, red. Blue and green wrap every 256 pixels, and red is a
      // checkerboard of 64-pixel squares: x = 70, y = 10 gives (1 + 0) % 2, so 255.
      p[0] = static_cast<BYTE>(x);
      p[1] = static_cast<BYTE>(y);
      p[2] = ((x / 64 + y / 64) % 2) ? 255 : 0;
    }
  CBitmapImage image;
  image.TakeDIB(std::move(dib));
  return image;
}

CBitmapImage* DiscMask()
{
  std::vector<BYTE> dib = MakeMaskDib(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // Measured from pixel centres, which keeps the shape symmetric: columns 1023 and 1024 lie at
      // -0.5 and 0.5. The hole is therefore exactly 400 pixels wide.
      const double dx = x + 0.5 - kSide / 2.0, dy = y + 0.5 - kSide / 2.0;
      const bool hole = std::abs(dx) < 200 && std::abs(dy) < 200;
      // Only clears bits; those inside the ring stay as MakeMaskDib left them. The radius of 1000
      // keeps the disc 24 pixels clear of the image's edges.
      if (dx * dx + dy * dy > 1000.0 * 1000.0 || hole)
        SetMaskBit(dib, x, y, false);
    }
  auto* mask = new CBitmapImage;
  mask->TakeDIB(std::move(dib));
  return mask;
}

std::unique_ptr<CPlotDoc> MakeDocument(const CBitmapImage& image, bool masked)
{
  auto doc = std::make_unique<CPlotDoc>();
  CurrentDocScope scope(doc.get(), nullptr);
  doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
  GRECT map{-125, 50, -66, 24};
  ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, true, true);
  // Opposite corners in degrees, converted in place, so c holds page coordinates afterwards. The
  // transform has to be computed first.
  GPOINT c[2] = {{-110, 48}, {-85, 28}};
  MapToPagePoints(c, c, 2);
  DL_Bitmap* b =
      CreateBitmapObject(nullptr, image, masked ? DiscMask() : nullptr, GRECT{c[0].x, c[0].y, c[1].x, c[1].y}, 1);
  doc->GetActiveLayer()->GetDisplayList()->AddObject(b);
  doc->ComputeBounds(true, false, true, true, false, false, false, false);
  return doc;
}

void Reproject(benchmark::State& state, bool masked)
{
  AfxEnsureWindowSystem();
  g_nonInteractive = 1;
  g_projectBitmap = true;
  const CBitmapImage image = Pattern();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CPlotDoc> doc = MakeDocument(image, masked);
    {
      CurrentDocScope scope(doc.get(), nullptr);
      state.ResumeTiming();
      if (!ChangeMapProjection(ConterminousAlbers(), false, false))
        state.SkipWithError("the change failed");
      state.PauseTiming();
      const BitmapRenderRecord& r = GetLastBitmapRender();
      // Rejects a run that took another path, since its time would not be comparable: four tiles
      // are the 2 x 2 split, and a masked run must also have traced at least one ring.
      if (r.tiles.size() != 4 || (masked && r.outlineRings == 0))
        state.SkipWithError("not drawn in 2 x 2 tiles, or without the mask's outline");
      state.counters["width"] = r.outputWidth;
      state.counters["height"] = r.outputHeight;
      // The undo records are cleared while the document still exists, and both steps fall outside
      // the timed part.
      ClearDocumentUndo(doc.get());
      doc.reset();
    }
    state.ResumeTiming();
  }
}
void BM_Reproject2048(benchmark::State& state) { Reproject(state, false); }
void BM_Reproject2048Masked(benchmark::State& state) { Reproject(state, true); }
BENCHMARK(BM_Reproject2048)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Reproject2048Masked)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
