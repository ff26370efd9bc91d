// Thinning, smoothing, dispersal and the distance tools, with the peer
// engine's topology-preserving simplification side by side for thinning.
#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "afx/Wnd.h"
#include "analysis/DisperseDlg.h"
#include "analysis/DistanceByListDlg.h"
#include "analysis/SmoothDlg.h"
#include "analysis/ThinDlg.h"
#include "analysis/tests/states_layer.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "linked/DistFromSelObjDlg.h"
#include "linked/LinkedData.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/TensionSpline.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {

// Holds one area as CreateAreaFromArrays takes it: the vertices of all rings in one run, and the
// length of each ring in counts.
struct Shape {
  std::vector<GPOINT> points;
  std::vector<int> counts;
};

// The states in thousandths of a degree (5 300 vertices).
const std::vector<Shape>& States()
{
  // Loaded once on first use; both thinning benchmarks then work from the same vertices.
  static std::vector<Shape> states = [] {
    std::vector<Shape> out;
    std::vector<std::vector<GPOINT>> shapes;
    std::vector<std::vector<int>> rings;
    lxtest::ReadShapeRings(lxtest::SamplePath("us_states.shp"), 1000.0, shapes, rings, 4);
    for (size_t i = 0; i < shapes.size(); ++i) out.push_back({std::move(shapes[i]), std::move(rings[i])});
    return out;
  }();
  return states;
}

// 400 cells of a 20 x 20 grid whose shared edges wiggle: 10^6 vertices.
const std::vector<Shape>& Grid1M()
{
  static std::vector<Shape> cells = [] {
    // Each cell takes 625 vertices from each of its four edges plus one to close, so 400 cells
    // hold 1 000 400 vertices.
    const int n = 20, perEdge = 625;
    const double size = 10000;
    // The argument t is the vertex number along the edge, not the fraction of its length. The
    // offset never exceeds 27, small against a cell size of 10000.
    auto wiggle = [](double t, double seed) { return 20 * std::sin(t * 0.37 + seed) + 7 * std::sin(t * 2.1 + 3 * seed); };
    // Horizontal edge (i, j): from (i, j) to (i + 1, j); vertical edge from (i, j) to (i, j + 1).
    auto hEdge = [&](int i, int j) {
      std::vector<GPOINT> e;
      for (int k = 0; k <= perEdge; ++k) {
        const double t = static_cast<double>(k) / perEdge;
        // The ends have no offset, so the edges that meet at a grid corner meet in exactly the
        // same point. Edges on the outer frame are straight. The seed depends only on i and j, so
        // repeated calls for one edge give identical vertices.
        const double off = (k == 0 || k == perEdge || j == 0 || j == n) ? 0 : wiggle(k, i * 31 + j);
        e.push_back({(i + t) * size, j * size + off});
      }
      return e;
    };
    auto vEdge = [&](int i, int j) {
      std::vector<GPOINT> e;
      for (int k = 0; k <= perEdge; ++k) {
        const double t = static_cast<double>(k) / perEdge;
        const double off = (k == 0 || k == perEdge || i == 0 || i == n) ? 0 : wiggle(k, i * 17 + j * 5);
        e.push_back({i * size + off, (j + t) * size});
      }
      return e;
    };
    std::vector<Shape> out;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        Shape s;
        // The top of cell (i, j) comes from the same call as the bottom of cell (i, j + 1), and
        // its right edge from the same call as the left of cell (i + 1, j). That is what makes
        // neighbours share their borders.
        auto bottom = hEdge(i, j), right = vEdge(i + 1, j), top = hEdge(i, j + 1), left = vEdge(i, j);
        // Each piece drops its last vertex because the next one starts with it. Top and left are
        // walked backwards to run counterclockwise, so there the dropped vertex is the first
        // stored one.
        s.points.insert(s.points.end(), bottom.begin(), bottom.end() - 1);
        s.points.insert(s.points.end(), right.begin(), right.end() - 1);
        s.points.insert(s.points.end(), top.rbegin(), top.rend() - 1);
        s.points.insert(s.points.end(), left.rbegin(), left.rend() - 1);
        s.points.push_back(s.points.front());
        s.counts.push_back(static_cast<int>(s.points.size()));
        out.push_back(std::move(s));
      }
    return out;
  }();
  return cells;
}

void FillList(CDisplayList& list, const std::vector<Shape>& shapes)
{
  for (const Shape& s : shapes) CreateAreaFromArrays(&list, s.points, s.counts, nullptr, nullptr, 1);
}

void ThinShapes(benchmark::State& state, const std::vector<Shape>& shapes)
{
  g_logPerInch = 1000;
  long vertices = 0;
  for (const Shape& s : shapes) vertices += static_cast<long>(s.points.size());
  for (auto _ : state) {
    // Every iteration thins a freshly filled list, so none starts from boundaries that are already
    // thinned. Filling it is kept out of the timing.
    state.PauseTiming();
    auto list = std::make_unique<CDisplayList>();
    FillList(*list, shapes);
    state.ResumeTiming();
    CBoundaryThinner thinner(list.get());
    thinner.params.deviation = 10;
    benchmark::DoNotOptimize(thinner.ThinSelection());
    state.PauseTiming();
    // Read after thinning, this is the number of vertices left, and it can be set beside the same
    // counter of the GEOS benchmark.
    state.counters["kept"] = thinner.PointsInSelection();
    list.reset();
    state.ResumeTiming();
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}

// Turns each shape into a multipolygon with one polygon per ring, and all shapes into one
// collection, which is simplified in a single call. The tolerance of 10 is the same figure as the
// deviation in ThinShapes.
void ThinShapesGeos(benchmark::State& state, const std::vector<Shape>& shapes)
{
  GEOSContextHandle_t c = GEOS_init_r();
  std::vector<GEOSGeometry*> polys;
  for (const Shape& s : shapes) {
    std::vector<GEOSGeometry*> rings;
    size_t at = 0;
    for (int n : s.counts) {
      GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c, static_cast<unsigned>(n), 2);
      // The vertices are copied as they stand, so a ring must already end on its first vertex, or
      // GEOS refuses to make the linear ring.
      for (int k = 0; k < n; ++k) GEOSCoordSeq_setXY_r(c, seq, k, s.points[at + k].x, s.points[at + k].y);
      rings.push_back(GEOSGeom_createPolygon_r(c, GEOSGeom_createLinearRing_r(c, seq), nullptr, 0));
      at += static_cast<size_t>(n);
    }
    polys.push_back(GEOSGeom_createCollection_r(c, GEOS_MULTIPOLYGON, rings.data(), static_cast<unsigned>(rings.size())));
  }
  // Ownership passes upward at each step, from sequence to ring, polygon, multipolygon and this
  // collection, so one destroy at the end frees everything.
  GEOSGeometry* all = GEOSGeom_createCollection_r(c, GEOS_GEOMETRYCOLLECTION, polys.data(), static_cast<unsigned>(polys.size()));
  for (auto _ : state) {
    GEOSGeometry* simple = GEOSTopologyPreserveSimplify_r(c, all, 10);
    // Counting the vertices of the result is not part of the simplification, so the clock stops
    // for it.
    state.PauseTiming();
    state.counters["kept"] = GEOSGetNumCoordinates_r(c, simple);
    state.ResumeTiming();
    GEOSGeom_destroy_r(c, simple);
  }
  GEOSGeom_destroy_r(c, all);
  GEOS_finish_r(c);
}

void BM_ThinStates(benchmark::State& state) { ThinShapes(state, States()); }
void BM_ThinStates_Geos(benchmark::State& state) { ThinShapesGeos(state, States()); }
void BM_Thin1M(benchmark::State& state) { ThinShapes(state, Grid1M()); }
void BM_Thin1M_Geos(benchmark::State& state) { ThinShapesGeos(state, Grid1M()); }
BENCHMARK(BM_ThinStates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThinStates_Geos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thin1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Thin1M_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Smooth100kTo1M(benchmark::State& state)
{
  std::vector<GPOINT> pts;
  // A sine of height 300 with a sawtooth of 0 to 6 on top, which puts a kink at every seventh
  // vertex for the spline to round off.
  for (int i = 0; i < 100000; ++i) pts.push_back({i * 10.0, 300 * std::sin(i * 0.01) + (i % 7)});
  std::vector<GPOINT> out(1000000);
  for (auto _ : state) {
    // The count is passed by address, so it is set again before each call to the room available in
    // out.
    int count = 1000000;
    benchmark::DoNotOptimize(TensionSplineCurve(pts.data(), static_cast<int>(pts.size()), false, out.data(), &count, 0.01));
  }
}
void BM_SmoothCurveObject20kTo100k(benchmark::State& state)
{
  std::vector<GPOINT> pts;
  for (int i = 0; i < 20000; ++i) pts.push_back({i * 10.0, 300 * std::sin(i * 0.01) + (i % 7)});
  for (auto _ : state) {
    state.PauseTiming();
    CDisplayList list;
    // Each iteration smooths a new curve made from the original 20 000 vertices, not the result of
    // the last one. The malloc block is handed to the curve and not freed here.
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * pts.size()));
    std::copy(pts.begin(), pts.end(), v);
    DL_Curve* c = CreateCurveObject(&list, 0, 1.0, v, static_cast<int>(pts.size()), nullptr, nullptr, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(SmoothBoundaries(c, 100000, 0.01));
  }
}
BENCHMARK(BM_SmoothCurveObject20kTo100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth100kTo1M)->Unit(benchmark::kMillisecond);

// The document the distance tools run in: geographic coordinates.
struct World {
  std::unique_ptr<CPlotDoc> doc;
  // Made from the pointer held in doc, so it stands after doc: members are destroyed in reverse
  // order, and the scope would go first.
  std::unique_ptr<CurrentDocScope> scope;
};

World& TheWorld()
{
  // Allocated and never deleted, so neither the document nor its scope is destroyed at program
  // exit, when other static objects may already be gone.
  static World& w = *new World;
  // A document that exists marks the setup as done, so the start of the window system and the
  // worksheet engine runs once for all benchmarks.
  if (w.doc) return w;
  AfxEnsureWindowSystem();
  VKSetProgramFolder(LX_ENGINE_FOLDER);
  WksStartupParams p;
  p.engineFileName = LX_ENGINE_FILE;
  p.applicationName = "bench";
  // A failed start ends the whole program, so callers never receive a World without a document.
  if (!WksStartup(p)) {
    std::fprintf(stderr, "the worksheet engine does not start\n");
    std::exit(1);
  }
  w.doc = std::make_unique<CPlotDoc>();
  w.scope = std::make_unique<CurrentDocScope>(w.doc.get(), nullptr);
  g_nonInteractive = 1;
  return w;
}

std::vector<TravelStop> GeoStops(int n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> lon(-125, -67), lat(25, 49);
  std::vector<TravelStop> stops(static_cast<size_t>(n));
  // x is the longitude and y the latitude, both in degrees.
  for (TravelStop& s : stops) s.map = {lon(rng), lat(rng)};
  return stops;
}

void BM_ShortestPath5000Geographic(benchmark::State& state)
{
  World& w = TheWorld();
  // Type 0 makes the document geographic. The document is shared by the benchmarks that follow, so
  // the type is set back to -1 after the loop; otherwise later planar ones would run on the
  // sphere.
  w.doc->m_mapFrame.coordSystem.params.type = 0;
  const auto stops = GeoStops(5000, 9);
  std::vector<TripLeg> legs;
  std::vector<GPOINT> trace;
  for (auto _ : state) benchmark::DoNotOptimize(CalculateShortestPath(*w.doc, stops, 0, true, false, "%.2f", legs, trace));
  w.doc->m_mapFrame.coordSystem.params.type = -1;
}
BENCHMARK(BM_ShortestPath5000Geographic)->Unit(benchmark::kMillisecond);

void BM_NearestOf1MGeographic(benchmark::State& state)
{
  World& w = TheWorld();
  w.doc->m_mapFrame.coordSystem.params.type = 0;
  const auto stops = GeoStops(1000000, 4);
  GPOINT at;
  double d;
  for (auto _ : state) benchmark::DoNotOptimize(NearestStop(*w.doc, stops, {-100, 40}, &at, &d));
  w.doc->m_mapFrame.coordSystem.params.type = -1;
}
BENCHMARK(BM_NearestOf1MGeographic)->Unit(benchmark::kMillisecond);

void BM_ClosestNeighbourLabelled(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  World& w = TheWorld();
  // The list belongs to the shared document, so all points are deleted at the end. Any left behind
  // would become extra candidates in the benchmarks that run later.
  CDisplayList* list = w.doc->GetActiveLayer()->GetDisplayList();
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> pos(-100000, 100000);
  DisplayObject* source = nullptr;
  for (int i = 0; i < n; ++i) {
    DL_Point* p = CreatePointObject(list, GPOINT{pos(rng), pos(rng)}, nullptr, 0, 1, 0, -1);
    // The longest label, P999999, needs 8 characters with its terminator, so 16 are enough.
    char id[16];
    std::snprintf(id, sizeof id, "P%d", i);
    SetIDLabel(nullptr, p, id, true, false, nullptr);
    // The first point made is the source of every search.
    if (!source) source = p;
  }
  double d;
  PlotLayer* layer;
  for (auto _ : state) benchmark::DoNotOptimize(FindClosestNeighbor(w.doc.get(), source, false, &d, &layer));
  while (list->GetHeadPosition()) DeleteDisplayObject(list->GetObjectAt(list->GetHeadPosition()));
}
BENCHMARK(BM_ClosestNeighbourLabelled)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The closest neighbour as the dialog finds it: the candidates gathered
// into the point index once ("build"), then searches from changing sources
// ("find", per search); planar (0) and on the sphere (1).
void BM_ClosestNeighbourIndexed(benchmark::State& state)
{
  // The first argument chooses between build (0) and find (1), the second between planar (0) and
  // geographic (1). Args({1, 0}) thus times searches in the plane.
  const bool geographic = state.range(1) != 0;
  const bool build = state.range(0) == 0;
  World& w = TheWorld();
  w.doc->m_mapFrame.coordSystem.params.type = geographic ? 0 : -1;
  CDisplayList* list = w.doc->GetActiveLayer()->GetDisplayList();
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> pos(-100000, 100000);
  std::vector<DisplayObject*> points;
  for (int i = 0; i < 1000000; ++i) {
    DL_Point* p = CreatePointObject(list, GPOINT{pos(rng), pos(rng)}, nullptr, 0, 1, 0, -1);
    char id[16];
    std::snprintf(id, sizeof id, "P%d", i);
    SetIDLabel(nullptr, p, id, true, false, nullptr);
    points.push_back(p);
  }
  CNeighborIndex index;
  double d;
  PlotLayer* layer;
  if (build) {
    for (auto _ : state) index.Build(w.doc.get(), false);
  } else {
    // For the search rows the index is built once before the loop, so only Find is timed.
    index.Build(w.doc.get(), false);
    size_t k = 0;
    // 7919 shares no factor with 1 000 000, so the sources jump through the list and visit every
    // point once before any repeats: 0, 7919, 15838, and after 127 steps 5713.
    for (auto _ : state) benchmark::DoNotOptimize(index.Find(points[(k++ * 7919) % points.size()], &d, &layer));
  }
  while (list->GetHeadPosition()) DeleteDisplayObject(list->GetObjectAt(list->GetHeadPosition()));
  w.doc->m_mapFrame.coordSystem.params.type = -1;
}
BENCHMARK(BM_ClosestNeighbourIndexed)->ArgNames({"find", "geo"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_RangeQuery1MPoints(benchmark::State& state)
{
  World& w = TheWorld();
  CDisplayList* list = w.doc->GetActiveLayer()->GetDisplayList();
  std::mt19937 rng(6);
  std::uniform_real_distribution<double> pos(-1000000, 1000000);
  // A square of 200 by 200 round the origin, closed by its fifth vertex. It is the object the
  // query measures from.
  DL_Area* boundary = CreateAreaFromArrays(list, {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}, {-100, -100}},
                                           {5}, nullptr, nullptr, 1);
  for (int i = 0; i < 1000000; ++i) CreatePointObject(list, GPOINT{pos(rng), pos(rng)}, nullptr, 0, 1, 0, -1);
  QueryRangeArgs args;
  args.action = QWR_SELECT;
  // Divides 50000 by what GroundDistanceToPage gives for a distance of 1 at the origin, so that
  // the query reaches 50000 in the units of the page. A factor of 100 gives 500. If the factor is
  // not positive, 1 is used and nothing is divided by zero.
  args.distance = w.doc->GroundDistanceToPage(GPOINT{0, 0}, 1.0) > 0 ? 50000 / w.doc->GroundDistanceToPage(GPOINT{0, 0}, 1.0) : 1;
  for (auto _ : state) {
    state.PauseTiming();
    // Each query has to start with the boundary alone selected, whatever the previous one left
    // selected. Restoring that state is not timed.
    list->DeselectAll(false, false);
    boundary->Select(0, false, false);
    state.ResumeTiming();
    benchmark::DoNotOptimize(QueryObjectsWithinDistance(args));
  }
  while (list->GetHeadPosition()) DeleteDisplayObject(list->GetObjectAt(list->GetHeadPosition()));
}
BENCHMARK(BM_RangeQuery1MPoints)->Unit(benchmark::kMillisecond);

void BM_TabulatedDistance1000x1000Geographic(benchmark::State& state)
{
  World& w = TheWorld();
  w.doc->m_mapFrame.coordSystem.params.type = 0;
  CDisplayList* list = w.doc->GetActiveLayer()->GetDisplayList();
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> pos(-5000, 5000);
  // The entries point to objects in the list, so the points may be deleted only after the last
  // sheet is built. 1000 rows by 1000 columns ask for a million distances.
  std::vector<LocationEntry> rows, cols;
  for (int i = 0; i < 1000; ++i) {
    DL_Point* a = CreatePointObject(list, GPOINT{pos(rng), pos(rng)}, nullptr, 0, 1, 0, -1);
    DL_Point* b = CreatePointObject(list, GPOINT{pos(rng), pos(rng)}, nullptr, 0, 1, 0, -1);
    rows.push_back({a, "R" + std::to_string(i)});
    cols.push_back({b, "C" + std::to_string(i)});
  }
  for (auto _ : state) {
    CWksDoc* sheet = BuildTabulatedDistanceSheet(rows, cols, false);
    state.PauseTiming();
    // The sheet belongs to the caller. It is deleted with the clock stopped, so only its making is
    // measured.
    delete sheet;
    state.ResumeTiming();
  }
  while (list->GetHeadPosition()) DeleteDisplayObject(list->GetObjectAt(list->GetHeadPosition()));
  w.doc->m_mapFrame.coordSystem.params.type = -1;
}
BENCHMARK(BM_TabulatedDistance1000x1000Geographic)->Unit(benchmark::kMillisecond)->Iterations(2);

// Defaults of the dialog (limit 1 inch, increment 0.5 inch, 60 degrees), and
// a wide search (limit 10 inches, increment 0.1 inch, 10 degrees).
void Disperse5000(benchmark::State& state, int maximum, int increment, int angle)
{
  World& w = TheWorld();
  // With 1000 units to the inch, a maximum of 1000 and an increment of 500 are the 1 inch and 0.5
  // inch named above.
  g_logPerInch = 1000;
  CDisplayList* list = w.doc->GetActiveLayer()->GetDisplayList();
  DisperseOptions o;
  o.maximumDistance = maximum;
  o.distanceIncrement = increment;
  o.angleIncrement = angle;
  for (auto _ : state) {
    state.PauseTiming();
    // All 5000 points start at the same place. They are made anew for each iteration because
    // dispersing moves them, and a second pass would otherwise find them already spread out.
    for (int i = 0; i < 5000; ++i) CreatePointObject(list, GPOINT{0, 0}, nullptr, 0, 1, 0, -1);
    state.ResumeTiming();
    // The call receives only the options; the points reach it through the document that TheWorld
    // made current.
    benchmark::DoNotOptimize(DispersePoints(o));
    state.PauseTiming();
    while (list->GetHeadPosition()) DeleteDisplayObject(list->GetObjectAt(list->GetHeadPosition()));
    state.ResumeTiming();
  }
}
// The limit holds 2 distance increments and the full circle 6 angle increments.
void BM_Disperse5000AtOnePlace(benchmark::State& state) { Disperse5000(state, 1000, 500, 60); }
// Here the limit holds 100 distance increments and the circle 36 angle increments, a much finer
// search than with the defaults.
void BM_Disperse5000AtOnePlaceWide(benchmark::State& state) { Disperse5000(state, 10000, 100, 10); }
BENCHMARK(BM_Disperse5000AtOnePlace)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Disperse5000AtOnePlaceWide)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
