// Import of a large shapefile: 100 000 polygons of 100 vertices each
// (10 000 000 vertices) with a two-field table, through the program's import
// road (the filter loaded at run time, the extent, the fit, an area with its
// identifier labels per polygon) side by side with reading the same file
// with shapelib alone (every SHPReadObject and DBFRead*). The target: the
// import within 3 s and at least half the speed of shapelib alone.
//
// The same road for a longitude/latitude file with its .prj, where every
// area is measured on the ellipsoid, at 1 000, 10 000 and 100 000 polygons,
// alternating with shapelib's read of the same file.
//
// The filter reads through shapelib with file hooks of its own (a window of
// the file, filters/shp/ShapeFileHooks.h) and shapelib's fast read mode;
// ShapelibAloneWindowed reads the file the same way, so that the program's
// own share of the import (the objects, their bounds and labels) shows
// beside the plain read.
//
// ImportWithPrjBesideGdal times the same road beside GDAL's Python binding
// (python3-gdal, installed by scripts/setup --bench) opening the file and
// reading every geometry's points and both fields of every feature; the two
// alternate within each iteration. The target: at most half the peer's time.
// ImportWithPrjBesideQgis times it beside QGIS loading the file as a layer
// and iterating every feature (python3-qgis), with GDAL's read in the same
// run; the target: at most half of QGIS's time.
#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/LibraryBinding.h"
#include "beside_peer.h"
#include "lonlat_shapefile.h"
#include "data/Import.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "filters/shp/ShapeFileHooks.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "projection/Projection.h"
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

// A shapefile of `polygons` polygons on a longitude/latitude grid, with a
// .prj of WGS 84 when asked; written once per run of the benchmark program.
std::string WriteShapefile(const std::string& name, int polygons, bool withPrj)
{
  const std::string b = Folder() + "/" + name;
  lxbench::WriteLonLatShapefile(b, polygons, kVertices, withPrj);
  return b;
}

// The big file without a .prj: its coordinates are plain map units.
const std::string& BigShapefile()
{
  static std::string base = WriteShapefile("big", kPolygons, false);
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

// The program's start for the import road: map.set, the filters and the
// default projections the measures of a longitude/latitude map go through.
void StartImportLibrary()
{
  static bool started = [] {
    InitAlbersMetreProjection(&g_defaultProjections[0]);
    InitEquidistantMetreProjection(&g_defaultProjections[1]);
    std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", Folder() + "/map.set",
                               std::filesystem::copy_options::overwrite_existing);
    LoadSettingsFile((Folder() + "/map.set").c_str());
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    InitImportLibrary();
    return true;
  }();
  (void)started;
}

// One import of the file into a new document, as File > Import does it;
// the seconds it took (negative when it failed) and the objects made.
double ImportOnce(const std::string& shp, long* objects, std::vector<double>* settle = nullptr)
{
  std::string list = shp;
  list.push_back('\0');
  auto doc = std::make_unique<CPlotDoc>();
  double seconds = -1;
  {
    CurrentDocScope scope(doc.get(), nullptr);
    const auto start = std::chrono::steady_clock::now();
    const int result = ImportFilesIntoLayer(doc->GetActiveLayer(), list.c_str(), nullptr, false);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 1)
      seconds = -1;
    *objects = static_cast<long>(doc->GetActiveLayer()->GetDisplayList()->GetCount());
    if (settle) {
      const auto settling = std::chrono::steady_clock::now();
      DL_Area::SettleListMeasures(doc->GetActiveLayer()->GetDisplayList());
      settle->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - settling).count());
    }
  }
  {
    CurrentDocScope scope(doc.get(), nullptr);
    doc.reset();
  }
  return seconds;
}

void ImportRoad(benchmark::State& state)
{
  const std::string base = BigShapefile();
  StartImportLibrary();
  long objects = 0;
  for (auto _ : state) {
    const double s = ImportOnce(base + ".shp", &objects);
    if (s < 0)
      state.SkipWithError("the import failed");
    state.SetIterationTime(s);
  }
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(ImportRoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The longitude/latitude sizes the import is timed at beside a peer.
void AtThreeSizes(benchmark::internal::Benchmark* b)
{
  b->Arg(kPolygons / 100)->Arg(kPolygons / 10)->Arg(kPolygons)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
}

// A longitude/latitude file with its .prj (the areas and perimeters are
// measured on the ellipsoid) through the import road, beside shapelib
// reading the same file alone; the two alternate within each iteration.
// The counters give the minimum and the median of each and their ratios.
void ImportWithPrjBesideShapelib(benchmark::State& state)
{
  const int polygons = static_cast<int>(state.range(0));
  const std::string base = WriteShapefile("lonlat" + std::to_string(polygons), polygons, true);
  StartImportLibrary();
  std::vector<double> ours, peer;
  long objects = 0;
  for (auto _ : state) {
    const double s = ImportOnce(base + ".shp", &objects);
    if (s < 0) {
      state.SkipWithError("the import failed");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    SHPHandle shp = SHPOpen((base + ".shp").c_str(), "rb");
    DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb");
    benchmark::DoNotOptimize(ReadEverything(shp, dbf));
    DBFClose(dbf);
    SHPClose(shp);
    peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ours.push_back(s);
    state.SetIterationTime(s);
  }
  state.counters["objects"] = static_cast<double>(objects);
  besidepeer::Report(state, ours, peer, "shapelib", 0);
}
BENCHMARK(ImportWithPrjBesideShapelib)->Apply(AtThreeSizes);

// GDAL's Python binding reading the file whole: the seconds of the open and
// the reading (the interpreter's start left out), negative when it cannot run.
double GdalReadSeconds(const std::string& shp, long long* points)
{
  double s = -1;
  return besidepeer::RunPythonPeer("import time\n"
                                   "from osgeo import ogr\n"
                                   "t=time.perf_counter()\n"
                                   "ds=ogr.Open('" +
                                       shp +
                                       "')\n"
                                       "n=0\n"
                                       "for f in ds.GetLayer(0):\n"
                                       "  g=f.GetGeometryRef()\n"
                                       "  for i in range(g.GetGeometryCount()):\n"
                                       "    n+=len(g.GetGeometryRef(i).GetPoints())\n"
                                       "  f.GetField(0);f.GetField(1)\n"
                                       "print(time.perf_counter()-t,n)",
                                   &s, points)
             ? s
             : -1;
}

void ImportWithPrjBesideGdal(benchmark::State& state)
{
  const int polygons = static_cast<int>(state.range(0));
  const std::string base = WriteShapefile("lonlat" + std::to_string(polygons), polygons, true);
  StartImportLibrary();
  std::vector<double> ours, peer;
  long objects = 0;
  long long points = 0;
  for (auto _ : state) {
    const double s = ImportOnce(base + ".shp", &objects);
    const double g = GdalReadSeconds(base + ".shp", &points);
    if (s < 0 || g < 0) {
      state.SkipWithError(s < 0 ? "the import failed" : "python3-gdal did not run (scripts/setup --bench)");
      return;
    }
    ours.push_back(s);
    peer.push_back(g);
    state.SetIterationTime(s);
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["gdal_points"] = static_cast<double>(points);
  besidepeer::Report(state, ours, peer, "gdal", 0.5);
}
BENCHMARK(ImportWithPrjBesideGdal)->Apply(AtThreeSizes);

// QGIS's Python binding (python3-qgis, scripts/setup --bench) loading the
// file as a vector layer and iterating every feature with its geometry and
// attributes (the application's start left out).
double QgisReadSeconds(const std::string& shp, long long* points)
{
  double s = -1;
  return besidepeer::RunPythonPeer("import os,time\n"
                                   "os.environ['QT_QPA_PLATFORM']='offscreen'\n"
                                   "from qgis.core import QgsApplication,QgsVectorLayer\n"
                                   "app=QgsApplication([],False)\n"
                                   "app.initQgis()\n"
                                   "t=time.perf_counter()\n"
                                   "layer=QgsVectorLayer('" +
                                       shp +
                                       "','l','ogr')\n"
                                       "n=0\n"
                                       "for f in layer.getFeatures():\n"
                                       "  n+=f.geometry().constGet().nCoordinates()\n"
                                       "  f.attributes()\n"
                                       "print(time.perf_counter()-t,n,flush=True)\n"
                                       "os._exit(0)",
                                   &s, points)
             ? s
             : -1;
}

// The same import beside QGIS loading the layer and iterating its features,
// and GDAL's read, the three alternating within each iteration. The target:
// at most half of QGIS's time. settle_ms: what the first reader of every
// area's measures (a save, a query over the layer) then waits for the
// measures the import left to be taken (not in ours).
void ImportWithPrjBesideQgis(benchmark::State& state)
{
  const int polygons = static_cast<int>(state.range(0));
  const std::string base = WriteShapefile("lonlat" + std::to_string(polygons), polygons, true);
  StartImportLibrary();
  std::vector<double> ours, qgis, gdal, settle;
  long objects = 0;
  long long points = 0, gdalPoints = 0;
  for (auto _ : state) {
    const double s = ImportOnce(base + ".shp", &objects, &settle);
    const double q = QgisReadSeconds(base + ".shp", &points);
    const double g = GdalReadSeconds(base + ".shp", &gdalPoints);
    if (s < 0 || q < 0 || g < 0) {
      state.SkipWithError(s < 0 ? "the import failed" : "python3-qgis or python3-gdal did not run (scripts/setup --bench)");
      return;
    }
    ours.push_back(s);
    qgis.push_back(q);
    gdal.push_back(g);
    state.SetIterationTime(s);
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["qgis_points"] = static_cast<double>(points);
  besidepeer::Report(state, ours, qgis, "qgis", 0.5);
  state.counters["gdal_min_ms"] = 1000 * besidepeer::Min(gdal);
  state.counters["gdal_med_ms"] = 1000 * besidepeer::Median(gdal);
  state.counters["ratio_gdal_min"] = besidepeer::Min(ours) / besidepeer::Min(gdal);
  state.counters["ratio_gdal_med"] = besidepeer::Median(ours) / besidepeer::Median(gdal);
  state.counters["settle_med_ms"] = 1000 * besidepeer::Median(settle);
}
BENCHMARK(ImportWithPrjBesideQgis)->Apply(AtThreeSizes);

}  // namespace

BENCHMARK_MAIN();
