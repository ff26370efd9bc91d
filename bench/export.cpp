// Map export and printing of a document of 100 000 areas of 50 vertices
// each (a 400 x 250 grid of round areas on a 20 x 12.5 in page): to a
// shapefile, to SVG, to a 4000 x 3000 PNG, and printed as 16 tiles to PDF.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "afx/Wnd.h"
#include "core/Globals.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "export/ExportDriver.h"
#include "export/PrintTiles.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "vazudur2/Gdi.h"

namespace fs = std::filesystem;

namespace {

// Times exporting one large map to files of several formats and printing it as PDF tiles. Doc
// builds the document on first use and keeps it for every benchmark, together with its page extent
// and an output directory. The export benchmarks differ only in file name and pixel width, passed
// to Export, while printing sets up its own device and job in each pass. main starts the window
// system first and removes the directory last.
constexpr int kColumns = 400, kRows = 250, kVertices = 50;

struct Fixture {
  // Members are destroyed in reverse order, so scope has to stay below doc to end while the
  // document still exists.
  std::unique_ptr<CPlotDoc> doc;
  std::unique_ptr<CurrentDocScope> scope;
  RECT extent{};
  fs::path dir;
};

Fixture& Doc()
{
  static Fixture f = [] {
    Fixture x;
    x.dir = fs::temp_directory_path() / ("lx_bench_export_" + std::to_string(::getpid()));
    fs::create_directories(x.dir);
    x.doc = std::make_unique<CPlotDoc>();
    x.scope = std::make_unique<CurrentDocScope>(x.doc.get(), nullptr);
    // An integer division; 400 by 250 cells of this size make the 20 x 12.5 in page.
    const int cell = g_logPerInch / 20;  // 0.05 in
    CDisplayList* list = x.doc->GetActiveLayer()->GetDisplayList();
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * (kVertices + 1)));
        for (int i = 0; i < kVertices; ++i) {
          const double a = 6.283185307179586 * i / kVertices;
          // Centred in its cell with a radius of 0.4 cell, so neighbouring areas stay 0.2 cell
          // apart.
          v[i] = {c * cell + cell / 2 + 0.4 * cell * std::cos(a), r * cell + cell / 2 + 0.4 * cell * std::sin(a)};
        }
        v[kVertices] = v[0];
        auto* area = new DL_Area;
        area->SetVertices(v, kVertices + 1, nullptr, 1);
        area->m_bounds = RECT{c * cell, r * cell, (c + 1) * cell, (r + 1) * cell};
        area->m_fill.pattern = IMA_FS_SOLID;
        area->m_fill.bkMode = IMA_OPAQUE;
        area->m_fill.fgColor = RGB((c * 3) & 255, (r * 5) & 255, 128);
        list->AddObject(area);
      }
    x.extent = RECT{0, 0, kColumns * cell, kRows * cell};
    x.doc->m_mapFrame.bounds = x.extent;
    x.doc->m_mapFrame.pageMapRect = GRECT{0, 0, double(x.extent.right), double(x.extent.bottom)};
    // 1600 by 1000 map units over 400 by 250 cells is 4 units per cell both ways. Top is 1000 and
    // bottom 0, so map y grows upward while page y grows downward.
    x.doc->m_mapFrame.mapRect = GRECT{0, 1000, 1600, 0};
    return x;
  }();
  return f;
}

void Export(benchmark::State& state, const char* name, int pixelWidth)
{
  Fixture& f = Doc();
  const std::string path = (f.dir / name).string();
  // Each pass writes to the same path, so the directory never holds more than one result per
  // format.
  for (auto _ : state)
    if (!ExportMapToFile(f.doc.get(), path.c_str(), &f.extent, false, pixelWidth))
      state.SkipWithError("the export failed");
  state.counters["areas"] = kColumns * kRows;
}

void BM_ShapefileOf100000Areas(benchmark::State& state) { Export(state, "areas.shp", 0); }
void BM_SvgOf100000Areas(benchmark::State& state) { Export(state, "areas.svg", 0); }
void BM_Png4000x3000Of100000Areas(benchmark::State& state) { Export(state, "areas.png", 4000); }

void BM_SixteenPdfTilesOf100000Areas(benchmark::State& state)
{
  Fixture& f = Doc();
  const std::string pdf = (f.dir / "tiles.pdf").string();
  for (auto _ : state) {
    // 5 x 3.125 in tiles at 100 dpi cover the 20 x 12.5 in map 4 x 4
    HDC hdc = CreatePdfPrinterDC(pdf.c_str(), 5.0, 3.125, 100);
    StartDoc(hdc, nullptr);
    CHdcPrintTarget target(hdc);
    PrintJob job;
    job.doc = f.doc.get();
    job.target = &target;
    job.printWidth = 500;
    // 3.125 in at 100 dpi is 312.5 pixels, rounded up to 313; the width is exactly 500.
    job.printHeight = 313;
    TileLayout t;
    t.area = f.extent;
    // Four tiles of 5 in match the 20 in width exactly. Ending one unit short keeps the area
    // inside the fourth tile instead of on its edge.
    t.area.right -= 1;
    t.area.bottom -= 1;
    t.printWidth = 500;
    t.printHeight = 313;
    t.dpiX = t.dpiY = 100;
    t.overlapX = t.overlapY = 0;
    // The page count is checked too, because a layout other than 4 x 4 would time different work.
    if (!PrintTiles(job, t) || job.pagesPrinted != 16)
      state.SkipWithError("the tiles did not print");
    EndDoc(hdc);
    DeleteDC(hdc);
  }
}

BENCHMARK(BM_ShapefileOf100000Areas)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SvgOf100000Areas)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Png4000x3000Of100000Areas)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SixteenPdfTilesOf100000Areas)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
  // Comes before anything that could create the document; Doc is first called from a benchmark.
  AfxEnsureWindowSystem();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Returns the fixture the benchmarks used, or builds it here if a filter left them all out.
  fs::remove_all(Doc().dir);
  return 0;
}
