// The map objects in this process: a PIDCol get by name through IDispatch
// against the layer's Name get, and a hatch NumClasses put on 100 000 areas
// against the hatch dialog's own road (its edit copy given the count,
// classified and applied, as its OK does).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/Wnd.h"
#include "automation/AutoBase.h"
#include "automation/AutoGuard.h"
#include "automation/maps/MapObjects.h"
#include "base/Undo.h"
#include "com/LocalServer.h"
#include "com/com.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "hundred_thousand_areas.h"
#include "maps/HatchMap.h"
#include "maps/HatchMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/map_test_support.h"
#include "thematic/ClassedAreaRecords.h"
#include "win/registry.h"

namespace {

// Times gets and puts on a hatch map through automation, in this process and in a separate one.
// Get() builds one Fixture shared by the four local benchmarks: its first document is driven
// through IDispatch, its second through the dialog class, and both draw on the same value map and
// column hook. Remote() starts the program, builds a map there by automation calls, and RemoteGet
// times single property gets on the result. Both fixtures are made on first use, ahead of the
// timed loops, and each points LX_REGISTRY_FILE at its own file.
struct Fixture {
  Fixture()
  {
    const std::string path = "/tmp/lx_bench_map_objects_" + std::to_string(getpid()) + ".reg";
    setenv("LX_REGISTRY_FILE", path.c_str(), 1);
    AfxEnsureWindowSystem();
    InstallAutomationErrorHook();
    RegisterHatchMap();
    mapautomation::InstallMapAutomation();
    g_nonInteractive = 1;
    // two documents of the same areas and values: one for the object, one
    // for the dialog's road
    for (int d = 0; d < 2; ++d) {
      docs[d] = new CPlotDoc;
      std::vector<DL_Area*> areas;
      lxbench::AddHundredThousandAreas(docs[d]->GetActiveLayer()->GetDisplayList(), &areas);
      // 7919 shares no factor with 100000, so 100 000 areas get each value from 0 to 99999 once,
      // in scattered order; area 13 gets 102947 mod 100000 = 2947. Equal positions in the two
      // documents get equal values.
      for (size_t i = 0; i < areas.size(); ++i)
        values[areas[i]] = static_cast<double>((i * 7919) % 100000);
    }
    // Allocated with new and kept in a member because the benchmarks need it after the constructor
    // has returned; a local scope would end with the constructor.
    valueScope = new maptest::ValuesScope(&values, -1);
    // The hook ignores its argument, so every layer reports the same two columns.
    SetLayerColumnsHook([](PlotLayer*) {
      return std::vector<LayerColumn>{{0, "Column A: PID", false}, {1, "Column B: Values", true}};
    });
    CUndoSuspendScope suspend;
    for (CPlotDoc* doc : docs) {
      // Each document is current while its own dialog works on it, and the dialog is driven by
      // direct calls.
      CurrentDocScope scope(doc, nullptr);
      CHatchMapDlg dlg(doc->GetActiveLayer(), &doc->GetFillPatternTable(), nullptr);
      dlg.InitFromLayer(false, 0, 1, 5, 1, -1);
      dlg.Apply();
    }
    void* out = nullptr;
    mapautomation::GetLayerMapObject(docs[0]->GetActiveLayer(), IID_IDispatch, &out);
    map = static_cast<IDispatch*>(out);
    layer = automation::LayerObject(docs[0]->GetActiveLayer());
  }
  CPlotDoc* docs[2] = {};
  // Keyed by object address, so one map holds the areas of both documents without clashes.
  std::map<DisplayObject*, double> values;
  maptest::ValuesScope* valueScope = nullptr;
  IDispatch* map = nullptr;
  IDispatch* layer = nullptr;
};

Fixture& Get()
{
  static Fixture f;
  return f;
}

void BM_PIDColGet(benchmark::State& state)
{
  Fixture& f = Get();
  for (auto _ : state) {
    VARIANT r;
    benchmark::DoNotOptimize(DispatchGet(f.map, "PIDCol", &r));
  }
}

void BM_LayerNameGet(benchmark::State& state)
{
  Fixture& f = Get();
  for (auto _ : state) {
    VARIANT r;
    benchmark::DoNotOptimize(DispatchGet(f.layer, "Name", &r));
  }
}

void BM_HatchNumClassesPut(benchmark::State& state)
{
  Fixture& f = Get();
  int n = 5;
  for (auto _ : state) {
    // The count alternates 6, 5, 6 and so on, so that no pass asks for the count the pass before
    // it has just set.
    n = n == 5 ? 6 : 5;
    if (DispatchPut(f.map, "NumClasses", VariantI4(n)) != S_OK)
      state.SkipWithError("the put failed");
  }
}

void BM_HatchDialogOk(benchmark::State& state)
{
  Fixture& f = Get();
  CPlotDoc* doc = f.docs[1];
  PlotLayer* layer = doc->GetActiveLayer();
  int n = 5;
  for (auto _ : state) {
    n = n == 5 ? 6 : 5;
    // The scopes and the dialog are made anew on each pass, so their cost, and that of loading the
    // edit copy from the layer, is part of the measured time.
    CUndoSuspendScope suspend;
    CurrentDocScope scope(doc, nullptr);
    CHatchMapDlg dlg(layer, &doc->GetFillPatternTable(), nullptr);
    dlg.InitFromLayer(false, -1, -1, 0, -1, -1);
    dlg.ResizeClasses(n);
    dlg.MarkChanged();
    // The classes are computed before they are applied, and a failed computation leaves Apply
    // uncalled.
    if (!dlg.ComputeClasses(false, true) || !dlg.Apply())
      state.SkipWithError("the dialog's road failed");
    doc->InvalidateViews(nullptr);
  }
}

}  // namespace

// ---- from another process -----------------------------------------------------------------
// The program started for automation with the sample states, their data and
// a hatch map; a PIDCol get of the map object against the layer's Name, the
// cheapest get of an object of the same depth.

extern "C" char** environ;

// Owns the temporary folder and the references into the other process. The constructor gives up
// early if the program cannot be spawned, the samples are not found or the application object
// cannot be created; the pointers then stay null, which RemoteGet reports as a skipped benchmark.
struct RemoteMap {
  std::string root;
  ComPtr<IDispatch> app, doc, layer, map;
  RemoteMap()
  {
    // mkdtemp writes the generated name over the X characters, so the template must be a writable
    // array.
    char tmpl[] = "/tmp/lx_bench_remote_map_XXXXXX";
    root = mkdtemp(tmpl);
    std::filesystem::create_directories(root + "/run");
    // A runtime directory under XDG_RUNTIME_DIR is expected to be open to its owner alone.
    chmod((root + "/run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("LX_REGISTRY_FILE", (root + "/registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The environment has to be complete by now, since posix_spawn hands environ to the child.
    char* argv[] = {const_cast<char*>(LX_PROGRAM), const_cast<char*>("/RegServer"), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
      return;
    int status = 0;
    // Waiting lets the registration run finish before the application object is requested below.
    waitpid(pid, &status, 0);
    lxwin::RegistryReset();
    std::string folder;
    // The first folder that holds the shapefile wins; once one is found the remaining candidates
    // are passed over.
    for (const char* at : {LX_SOURCE_DIR "/../shared/samples", LX_SOURCE_DIR "/../../shared/samples", "/work/shared/samples"})
      if (folder.empty() && std::filesystem::exists(std::string(at) + "/us_states.shp"))
        folder = at;
    IDispatch* d = nullptr;
    if (folder.empty() || CoCreateInstance(CLSID_LoxmereApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                           reinterpret_cast<void**>(&d)) != S_OK)
      return;
    app = ComPtr<IDispatch>::Attach(d);
    VARIANT r;
    // The same VARIANT receives every result, so each pointer must be put into its ComPtr before
    // the next call overwrites it.
    DispatchGet(app.get(), "Documents", &r);
    ComPtr<IDispatch> docs(r.pdispVal);
    DispatchCall(docs.get(), "Add", DISPATCH_METHOD, {}, &r);
    doc = ComPtr<IDispatch>(r.pdispVal);
    DispatchCall(doc.get(), "Import", DISPATCH_METHOD, {VariantBstr(folder + "/us_states.shp")}, &r);
    layer = ComPtr<IDispatch>(r.pdispVal);
    DispatchCall(layer.get(), "LoadDataFile", DISPATCH_METHOD, {VariantBstr(folder + "/us_states.csv")}, &r);
    // The map pointer is set only if the call succeeded and returned an object.
    if (DispatchCall(doc.get(), "CreateHatchMap", DISPATCH_METHOD,
                     {VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantI4(1), VariantI4(3),
                      VariantI4(5)},
                     &r) == S_OK &&
        r.vt == VT_DISPATCH)
      map = ComPtr<IDispatch>(r.pdispVal);
  }
  // Lets go from the inside out: the map and the layer before the document is closed, the document
  // before the application quits, and the folder last.
  ~RemoteMap()
  {
    VARIANT r;
    map.Reset();
    layer.Reset();
    if (doc)
      DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r);
    doc.Reset();
    if (app)
      DispatchCall(app.get(), "Quit", DISPATCH_METHOD, {}, &r);
    app.Reset();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which matters in a
    // destructor.
    std::filesystem::remove_all(root, ec);
  }
};

RemoteMap& Remote()
{
  static RemoteMap remote;
  return remote;
}

void RemoteGet(benchmark::State& state, IDispatch* object, const char* member)
{
  if (!object) {
    state.SkipWithError("the program could not be started");
    return;
  }
  std::string name = member;
  LPOLESTR n = name.data();
  DISPID id;
  // The member's id is looked up once, outside the loop, so each timed pass is a single Invoke.
  object->GetIDsOfNames(GUID_NULL, &n, 1, 0, &id);
  DISPPARAMS none;
  VARIANT r;
  for (auto _ : state) {
    object->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
    benchmark::DoNotOptimize(r.lVal);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RemotePIDColGet(benchmark::State& state) { RemoteGet(state, Remote().map.get(), "PIDCol"); }
void BM_RemoteLayerNameGet(benchmark::State& state) { RemoteGet(state, Remote().layer.get(), "Name"); }

BENCHMARK(BM_PIDColGet)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_LayerNameGet)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_HatchNumClassesPut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HatchDialogOk)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is used because the work is done in the other process, and this one's CPU time would
// leave it out.
BENCHMARK(BM_RemotePIDColGet)->UseRealTime();
BENCHMARK(BM_RemoteLayerNameGet)->UseRealTime();
BENCHMARK_MAIN();
