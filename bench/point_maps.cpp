// Symbol, vector and pin maps: the 100 000-area document redrawn as a base
// map and as a symbol map in the same run (target: the symbol redraw within
// 1.3 times the base redraw; "symbol/base" is the ratio; argument 0 the
// default square symbols, 1 circles), 250 000 vector
// arrows drawn into a 2000 x 1500 picture (target: under 1.5 s), the check
// pass of pins over 1 000 000 coordinate rows (target: under 3 s) and
// 100 000 ZIP rows located against a 42 000-row table (target: under 1 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "afx/Wnd.h"
#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "AreaGridDocument.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PinCreation.h"
#include "maps/PinLocations.h"
#include "maps/SymbolMap.h"
#include "maps/VectorMap.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "thematic/GridMapRecords.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SymbolRecords.h"
#include "view/DrawingContexts.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {

using benchdoc::g_values;
using benchdoc::MakeValues;
using benchdoc::Values;

// Times map redraws, arrow drawing and the locating and creating of pins. Fixture holds one area
// document and the symbol record drawn over it; Get builds it once, and both the redraw and the
// pin creation benchmarks use it, so what one leaves in the document is there for the next. The
// worksheet benchmarks call StartEngine before they create a sheet. Sheets are filled outside the
// timed loops, and the large check sheets stay in static pointers so that they are filled only
// once.
struct Fixture {
  Fixture()
  {
    const benchdoc::AreaGridDocument d = benchdoc::MakeAreaGridDocument("pointmaps");
    doc = d.doc;
    layer = d.layer;
    view = d.view;
    RegisterSymbolMap();
    symbol = std::make_unique<SymbolMapData>();
    LoadSymbolDefaults(symbol.get());
    symbol->variable.column = 1;
    symbol->minSize = 2;
    symbol->maxSize = 15;
    // The built-in default of a new map: square symbols (code 0).
    symbol->symbol.fillColor = RGB(255, 0, 0);
    // The ranges are computed last, when the column and the size limits are already in the record.
    ComputeSymbolRanges(layer, symbol.get(), 0, true, false);
  }
  CPlotDoc* doc;
  PlotLayer* layer;
  CPlotView* view;
  std::unique_ptr<SymbolMapData> symbol;
};

Fixture& Get()
{
  static Fixture f;
  return f;
}

double RedrawSeconds(Fixture& f)
{
  // The steady clock is not moved by changes to the system time, and both redraw calls fall inside
  // the interval.
  const auto start = std::chrono::steady_clock::now();
  f.view->RedrawAll();
  f.view->RedrawNow();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BaseAndSymbolRedraw(benchmark::State& state)
{
  Fixture& f = Get();
  // The view is set once before the loop, so the base and symbol redraws cover the same extent and
  // their ratio compares like with like.
  f.view->ZoomToRect(-4100000, -2600000, 4100000, 2600000, false, false, nullptr, nullptr);
  f.symbol->symbol.symbol = static_cast<SHORT>(state.range(0));  // 0 squares, 1 circles
  double base = 0, symbol = 0;
  for (auto _ : state) {
    // The map type is switched outside RedrawSeconds. The switches count in the benchmark's own
    // time but not in base or symbol.
    f.layer->SetMapTypeData(nullptr);
    f.layer->SetMapType(MAP_BASE);
    base += RedrawSeconds(f);
    f.layer->SetMapTypeData(f.symbol.get());
    f.layer->SetMapType(MAP_SYMBOL);
    symbol += RedrawSeconds(f);
  }
  // The shared layer goes back to a base map and no longer refers to the fixture's symbol record.
  f.layer->SetMapTypeData(nullptr);
  f.layer->SetMapType(MAP_BASE);
  // The sums are in seconds over all passes: 0.5 s over 5 iterations is reported as 100 ms.
  state.counters["base_ms"] = base * 1000 / state.iterations();
  state.counters["symbol_ms"] = symbol * 1000 / state.iterations();
  state.counters["symbol/base"] = symbol / base;
}
BENCHMARK(BM_BaseAndSymbolRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_QuarterMillionArrows(benchmark::State& state)
{
  AfxEnsureWindowSystem();
  // g_logPerInch is a global that other drawing code reads, so its value is saved here and put
  // back at the end.
  const int saved = g_logPerInch;
  g_logPerInch = 1000;
  CPlotDoc doc;
  PlotLayer* layer = doc.GetActiveLayer();
  VectorMapData rec;
  for (CMapGrid* g : {&rec.grid1, &rec.grid2}) {
    g->Allocate(500, 500);
    g->SetXMin(0);
    g->SetXMax(2000);
    g->SetYMin(0);
    g->SetYMax(1500);
    g->SetBlankVal(1.70141e38);
  }
  for (int r = 0; r < 500; ++r)
    for (int c = 0; c < 500; ++c) {
      // The first grid runs from 0 to 359 and the second from 1 to 10, which matches the scale
      // values and the colour range set below. Node r = 2, c = 5 gets 29 and 8.
      rec.grid1.SetNode(r, c, (r * 7 + c * 3) % 360);
      rec.grid2.SetNode(r, c, 1 + (r + c) % 10);
    }
  rec.scaleValue1 = 1;
  rec.scaleValue2 = 10;
  // A frequency of 1 in both directions uses every node, and 500 * 500 nodes make the 250 000
  // arrows.
  rec.xFrequency = rec.yFrequency = 1;
  rec.symbol = 2;
  rec.minShaft = 2;
  rec.maxShaft = 6;
  rec.minHead = rec.maxHead = 2;
  rec.minWidth = rec.maxWidth = 2;
  rec.colorMethod = VECCOLOR_LINE_SPECTRUM;
  rec.classes.classColors.InitTwoColor(RGB(0, 0, 255), RGB(255, 0, 0), 1, 10);
  CDibGDC dc(2000, 1500, 32);
  // The window and viewport extents can be set freely only in this mode. They are equal here, so
  // one logical unit is one pixel.
  dc.SetMapMode(IMA_MM_ANISOTROPIC);
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(2000, 1500);
  dc.SetViewportOrg(0, 0);
  dc.SetViewportExt(2000, 1500);
  for (auto _ : state) {
    dc.FillDib(RGB(255, 255, 255));
    DrawVectorSymbols(rec, layer, &dc);
  }
  // This is a constant, not a count returned by the drawing, so it must be changed together with
  // the grid size or the frequency.
  state.counters["arrows"] = 250000;
  g_logPerInch = saved;
}
BENCHMARK(BM_QuarterMillionArrows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- Pins through the worksheet engine ---------------------------------------

void StartEngine()
{
  // The engine is started once per process, however many benchmarks ask for it.
  static bool started = false;
  if (started)
    return;
  started = true;
  AfxEnsureWindowSystem();
  VKSetProgramFolder(LX_ENGINE_FOLDER);
  WksStartupParams p;
  p.engineFileName = LX_ENGINE_FILE;
  p.applicationName = "bench";
  if (!WksStartup(p)) {
    std::fprintf(stderr, "the worksheet engine does not start\n");
    // The process ends here because the benchmarks call the engine's functions directly and could
    // not go on without it.
    std::exit(1);
  }
  InstallLinkServices();
}

void BM_PinCheckMillionCoordinates(benchmark::State& state)
{
  StartEngine();
  // The sheet outlives the call, so a repeated call does not write the million rows again.
  static LXWksDoc* sheet = nullptr;
  if (!sheet) {
    sheet = CreateWorksheetDocument();
    HWND s = sheet->GetSheetWindow();
    // Row 0 holds the headings, so the data rows run from 1 to 1 000 000.
    g_wks.engine.wksSetCell(s, 0, 0, "X", WKS_TEXT);
    g_wks.engine.wksSetCell(s, 0, 1, "Y", WKS_TEXT);
    for (int i = 1; i <= 1000000; ++i) {
      // x steps through 600 values from -120 and y through 250 values from 25. Row 1250 gives x =
      // -120 + 50 * 0.1 = -115 and y = 25 + 2 * 0.1 = 25.2. The pattern repeats after 150 000
      // rows, so many rows share a point.
      double x = -120 + (i % 600) * 0.1, y = 25 + (i / 600) % 250 * 0.1;
      // Numbers are passed by address and texts as the string itself; the last argument tells the
      // engine which it gets.
      g_wks.engine.wksSetCell(s, i, 0, &x, WKS_NUMBER);
      g_wks.engine.wksSetCell(s, i, 1, &y, WKS_NUMBER);
    }
  }
  PinMapData rec;
  rec.locMethod = PINLOC_COORDINATE;
  // Columns count from 0, so these match the X and Y cells written above.
  rec.xColumn = 0;
  rec.yColumn = 1;
  rec.frequency = 1;
  int count = 0;
  for (auto _ : state) {
    PinCheckResult r;
    count = CheckPinRecords(sheet, nullptr, rec, &r);
    benchmark::DoNotOptimize(r.points.data());
  }
  state.counters["rows"] = count;
}
BENCHMARK(BM_PinCheckMillionCoordinates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The creation pass: every row a pin with its PID label, in place of the
// previous pins in one undo step (rows by the argument; target: 1 000 000
// rows under 3 s). "undo_ms" and "redo_ms": the last step undone and redone.
void BM_PinCreation(benchmark::State& state)
{
  StartEngine();
  Fixture& f = Get();
  const int rows = static_cast<int>(state.range(0));
  // Each run has its own sheet, because the number of rows changes with the argument.
  LXWksDoc* sheet = CreateWorksheetDocument();
  HWND s = sheet->GetSheetWindow();
  g_wks.engine.wksSetCell(s, 0, 0, "ID", WKS_TEXT);
  g_wks.engine.wksSetCell(s, 0, 1, "X", WKS_TEXT);
  g_wks.engine.wksSetCell(s, 0, 2, "Y", WKS_TEXT);
  for (int i = 1; i <= rows; ++i) {
    // The grid is 800 columns by 500 rows with a step of 10 000. Row 1700 gives x = -4000000 + 100
    // * 10000 = -3000000 and y = -2500000 + 2 * 10000 = -2480000. Positions repeat after 400 000
    // rows, so the largest run puts several pins on one spot.
    double x = -4000000 + (i % 800) * 10000.0, y = -2500000 + (i / 800) % 500 * 10000.0;
    char id[16];
    std::snprintf(id, sizeof id, "P%d", i);
    g_wks.engine.wksSetCell(s, i, 0, id, WKS_TEXT);
    g_wks.engine.wksSetCell(s, i, 1, &x, WKS_NUMBER);
    g_wks.engine.wksSetCell(s, i, 2, &y, WKS_NUMBER);
  }
  f.layer->SetLinkedWorksheet(sheet, 0, 0, "", "", true);
  // Column 0 holds the "P1", "P2" identifiers, which moves the coordinates to columns 1 and 2.
  f.layer->m_idColumn = 0;
  f.doc->m_mapFrame.flags |= MFF_PLACED;
  PinMapData rec;
  rec.locMethod = PINLOC_COORDINATE;
  rec.xColumn = 1;
  rec.yColumn = 2;
  rec.frequency = 1;
  CurrentDocScope scope(f.doc, nullptr);
  for (auto _ : state) {
    // Every pass is a transaction of its own, so the single undo after the loop takes back just
    // the last pass.
    BeginUndo(7328);
    if (!CreatePinObjects(f.layer, rec, false))
      state.SkipWithError("creation failed");
    EndUndo(true);
  }
  state.counters["rows"] = rows;
  // The undo has to come first, as the redo needs an undone step. redoStart ends one interval and
  // begins the other, and the redo leaves the pins in the shared document.
  const auto undoStart = std::chrono::steady_clock::now();
  if (!UndoLastTransaction())
    state.SkipWithError("undo failed");
  const auto redoStart = std::chrono::steady_clock::now();
  if (!RedoLastTransaction())
    state.SkipWithError("redo failed");
  const auto end = std::chrono::steady_clock::now();
  state.counters["undo_ms"] = std::chrono::duration<double, std::milli>(redoStart - undoStart).count();
  state.counters["redo_ms"] = std::chrono::duration<double, std::milli>(end - redoStart).count();
}
BENCHMARK(BM_PinCreation)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ZipRowsAgainstATable(benchmark::State& state)
{
  StartEngine();
  static LXWksDoc* table = nullptr;
  static LXWksDoc* data = nullptr;
  // Both sheets are made in the same block, so testing one pointer is enough.
  if (!table) {
    table = CreateWorksheetDocument();
    data = CreateWorksheetDocument();
    HWND t = table->GetSheetWindow(), d = data->GetSheetWindow();
    // The table has no heading row: its codes start in row 0, with x and y in columns 1 and 2.
    for (int i = 0; i < 42000; ++i) {
      char zip[8];
      // The codes are the even numbers from 01000 to 84998, ascending and without duplicates.
      std::snprintf(zip, sizeof zip, "%05d", 1000 + i * 2);
      g_wks.engine.wksSetCell(t, i, 0, zip, WKS_TEXT);
      double x = -120 + i * 0.001, y = 30 + i * 0.0005;
      g_wks.engine.wksSetCell(t, i, 1, &x, WKS_NUMBER);
      g_wks.engine.wksSetCell(t, i, 2, &y, WKS_NUMBER);
    }
    g_wks.engine.wksSetCell(d, 0, 0, "ZIP", WKS_TEXT);
    for (int i = 1; i <= 100000; ++i) {
      char zip[16];
      // 7919 shares no factor with 42000, so the rows visit the table in scattered order and reach
      // every entry. Row 10 gives 79190 % 42000 = 37190, then 1000 + 74380 = 75380, written as
      // "75380-0010". The first five digits are in the table for every row, and the largest
      // product, 791 900 000, fits an int.
      std::snprintf(zip, sizeof zip, "%05d-%04d", 1000 + ((i * 7919) % 42000) * 2, i % 10000);
      g_wks.engine.wksSetCell(d, i, 0, zip, WKS_TEXT);
    }
    // The table is registered before the first check, which receives only the data sheet and has
    // no other way to reach it.
    SetPinLookupTable(PINLOC_ZIP, table);
  }
  PinMapData rec;
  rec.locMethod = PINLOC_ZIP;
  // With this method xColumn names the column of the ZIP codes, and yColumn is not set.
  rec.xColumn = 0;
  rec.frequency = 1;
  int count = 0;
  for (auto _ : state) {
    PinCheckResult r;
    count = CheckPinRecords(data, nullptr, rec, &r);
  }
  state.counters["located"] = count;
}
BENCHMARK(BM_ZipRowsAgainstATable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
