// Import of a large shapefile: 100 000 polygons of 100 vertices each
// (10 000 000 vertices) with a two-field table, through the program's import
// road (the filter loaded at run time, the extent, the fit, an area with its
// identifier labels per polygon) side by side with reading the same file
// with shapelib alone (every SHPReadObject and DBFRead*). The target: the
// import within 3 s and at least half the speed of shapelib alone.
//
// The filter reads through shapelib with file hooks of its own (a window of
// the file, filters/shp/ShapeFileHooks.h) and shapelib's fast read mode;
// ShapelibAloneWindowed reads the file the same way, so that the program's
// own share of the import (the objects, their bounds and labels) shows
// beside the plain read.
#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/LibraryBinding.h"
#include "data/Import.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "filters/shp/ShapeFileHooks.h"
#include "objects/DisplayList.h"
#include "shell/DefaultSettings.h"
#include "shell/MapApp.h"

namespace {

constexpr int kPolygons = 100000;
constexpr int kVertices = 100;

const std::string& Folder()
{
  static std::string folder = [] {
    char name[] = "/tmp/lx_bench_import_XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

// The shapefile, written once per run of the benchmark program.
const std::string& BigShapefile()
{
  static std::string base = [] {
    std::string b = Folder() + "/big";
    SHPHandle shp = SHPCreate(b.c_str(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate(b.c_str());
    DBFAddField(dbf, "PID", FTString, 12, 0);
    DBFAddField(dbf, "VALUE", FTDouble, 12, 3);
    std::vector<double> x(kVertices);
    std::vector<double> y(kVertices);
    for (int i = 0; i < kPolygons; ++i) {
      const double cx = (i % 1000) * 0.36 - 180 + 0.18;
      const double cy = (i / 1000) * 1.5 - 75 + 0.75;
      for (int k = 0; k < kVertices - 1; ++k) {
        const double a = -2 * M_PI * k / (kVertices - 1);
        x[k] = cx + 0.15 * std::cos(a);
        y[k] = cy + 0.6 * std::sin(a);
      }
      x[kVertices - 1] = x[0];
      y[kVertices - 1] = y[0];
      SHPObject* o = SHPCreateSimpleObject(SHPT_POLYGON, kVertices, x.data(), y.data(), nullptr);
      SHPWriteObject(shp, -1, o);
      SHPDestroyObject(o);
      DBFWriteStringAttribute(dbf, i, 0, ("P" + std::to_string(i)).c_str());
      DBFWriteDoubleAttribute(dbf, i, 1, i * 0.5);
    }
    SHPClose(shp);
    DBFClose(dbf);
    return b;
  }();
  return base;
}

// Every shape and both table fields of every row, as a reader of the file
// would; the vertices read.
long long ReadEverything(SHPHandle shp, DBFHandle dbf)
{
  int n = 0;
  SHPGetInfo(shp, &n, nullptr, nullptr, nullptr);
  long long vertices = 0;
  for (int i = 0; i < n; ++i) {
    SHPObject* o = SHPReadObject(shp, i);
    vertices += o->nVertices;
    SHPDestroyObject(o);
    benchmark::DoNotOptimize(DBFReadStringAttribute(dbf, i, 0));
    benchmark::DoNotOptimize(DBFReadDoubleAttribute(dbf, i, 1));
  }
  return vertices;
}

void ShapelibAlone(benchmark::State& state)
{
  const std::string base = BigShapefile();
  long long vertices = 0;
  for (auto _ : state) {
    SHPHandle shp = SHPOpen((base + ".shp").c_str(), "rb");
    DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb");
    vertices = ReadEverything(shp, dbf);
    DBFClose(dbf);
    SHPClose(shp);
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(ShapelibAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void ShapelibAloneWindowed(benchmark::State& state)
{
  const std::string base = BigShapefile();
  SAHooks hooks = shphooks::WindowHooks();
  long long vertices = 0;
  for (auto _ : state) {
    SHPHandle shp = SHPOpenLL((base + ".shp").c_str(), "rb", &hooks);
    DBFHandle dbf = DBFOpenLL((base + ".dbf").c_str(), "rb", &hooks);
    SHPSetFastModeReadObject(shp, 1);
    vertices = ReadEverything(shp, dbf);
    DBFClose(dbf);
    SHPClose(shp);
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(ShapelibAloneWindowed)->Unit(benchmark::kMillisecond)->Iterations(3);

void ImportRoad(benchmark::State& state)
{
  const std::string base = BigShapefile();
  std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", Folder() + "/map.set",
                             std::filesystem::copy_options::overwrite_existing);
  LoadSettingsFile((Folder() + "/map.set").c_str());
  SetProgramFolderForLoader(LX_PROGRAM_DIR);
  InitImportLibrary();
  std::string list = base + ".shp";
  list.push_back('\0');
  long objects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<CPlotDoc>();
    {
      CurrentDocScope scope(doc.get(), nullptr);
      state.ResumeTiming();
      if (ImportFilesIntoLayer(doc->GetActiveLayer(), list.c_str(), nullptr, false) != 1)
        state.SkipWithError("the import failed");
      state.PauseTiming();
      objects = static_cast<long>(doc->GetActiveLayer()->GetDisplayList()->GetCount());
    }
    {
      CurrentDocScope scope(doc.get(), nullptr);
      doc.reset();
    }
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(objects);
  ReleaseImportFilterInstance();
}
BENCHMARK(ImportRoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
