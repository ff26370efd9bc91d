// Automation calls: an Invoke in this process with the call guard, and calls
// to the program started for automation in another process.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "automation/AutoObjects.h"
#include "com/LocalServer.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "win/registry.h"

// Times automation calls at three distances: straight into objects of this process, over a socket
// back to this process, and into a separately started program. A global built before main points
// the registry, runtime and display variables at a temporary directory, which the registration run
// inherits through environ. StartServer registers the program once and then creates its
// application object. The worksheet benchmarks share one lazily started server and sheet, and its
// destructor closes them at exit. Where Invoke is called directly, the member id is looked up
// before the timed loop, so the loop holds the calls alone.
extern char** environ;

namespace {

struct Environment {
  std::string root;
  Environment()
  {
    // A writable array, because mkdtemp puts the name it made over the six X's in place.
    char tmpl[] = "/tmp/lx_bench_automation_XXXXXX";
    root = mkdtemp(tmpl);
    std::filesystem::create_directories(root + "/run");
    // The XDG rules want a runtime directory that its owner alone can enter, and the mode
    // create_directories leaves depends on the umask.
    chmod((root + "/run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("LX_REGISTRY_FILE", (root + "/registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    // Qt then draws without a display. With the two display variables removed as well, the run
    // does not depend on a desktop session.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  ~Environment()
  {
    // With the error code a failed removal is reported in ec rather than thrown, which would end
    // the process from inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};
Environment g_env;

void BM_InProcessLayersCount(benchmark::State& state)
{
  CPlotDoc doc;
  doc.SetTitle("Map1");
  AutomationHost& h = GetAutomationHost();
  // The callback holds the local doc by reference, so the host has to be emptied before this
  // function returns.
  h.documents = [&] { return std::vector<CDocument*>{&doc}; };
  void* out = nullptr;
  automation::CreateApplicationObject(IID_IDispatch, &out);
  auto app = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
  VARIANT docs, d, layers;
  DispatchGet(app.get(), "Documents", &docs);
  DispatchCall(docs.pdispVal, "Item", DISPATCH_METHOD, {VariantI4(1)}, &d);
  DispatchGet(d.pdispVal, "Layers", &layers);
  std::string name = "Count";
  LPOLESTR n = name.data();
  DISPID id;
  // Resolved once, so that the loop times Invoke without the name lookup.
  layers.pdispVal->GetIDsOfNames(GUID_NULL, &n, 1, 0, &id);
  DISPPARAMS none;
  VARIANT r;
  for (auto _ : state) {
    layers.pdispVal->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
    benchmark::DoNotOptimize(r.lVal);
  }
  VariantClear(&layers);
  VariantClear(&d);
  VariantClear(&docs);
  app.Reset();
  // Drops the callback while doc still exists; the host outlives this function.
  h = AutomationHost{};
}
BENCHMARK(BM_InProcessLayersCount);

// The program served: this build's, or with LX_BENCH_PROGRAM another build
// of it (to compare two builds under the same load).
const char* Program()
{
  // A variable set to an empty string counts as unset.
  const char* other = std::getenv("LX_BENCH_PROGRAM");
  return other && *other ? other : LX_PROGRAM;
}

ComPtr<IDispatch> StartServer()
{
  // The initialiser of a function-local static runs once per process, so later calls reuse its
  // result, a failure included, and do not spawn the registration again.
  static bool registered = [] {
    char* argv[] = {const_cast<char*>(Program()), const_cast<char*>("/RegServer"), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
      return false;
    int status;
    // Registration has to be over before the registry is reset and the class is looked up below.
    waitpid(pid, &status, 0);
    lxwin::RegistryReset();
    return true;
  }();
  if (!registered)
    return {};
  // Stays null when the object cannot be created; the caller then gets an empty pointer, which the
  // benchmarks test before their first call.
  IDispatch* d = nullptr;
  CoCreateInstance(CLSID_LoxmereApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                   reinterpret_cast<void**>(&d));
  return ComPtr<IDispatch>::Attach(d);
}

void BM_OutOfProcessCall(benchmark::State& state)
{
  ComPtr<IDispatch> app = StartServer();
  if (!app) {
    state.SkipWithError("the program could not be started");
    return;
  }
  std::string name = "Version";
  LPOLESTR n = name.data();
  DISPID id;
  app->GetIDsOfNames(GUID_NULL, &n, 1, 0, &id);
  DISPPARAMS none;
  VARIANT r;
  for (auto _ : state) {
    app->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
    benchmark::DoNotOptimize(r.bstrVal.data());
  }
  state.SetItemsProcessed(state.iterations());
}
// Real time, because this thread mostly waits for the other process, and its own CPU time would
// leave that wait out.
BENCHMARK(BM_OutOfProcessCall)->UseRealTime();

void BM_OutOfProcessMillionDoubles(benchmark::State& state)
{
  ComPtr<IDispatch> app = StartServer();
  if (!app) {
    state.SkipWithError("the program could not be started");
    return;
  }
  // 1 000 000 doubles of 8 bytes, so each call carries 8 MB of argument data. The array is built
  // once, outside the timed loop.
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, 1000000);
  auto* d = reinterpret_cast<double*>(a->pvData);
  for (int i = 0; i < 1000000; ++i)
    d[i] = i * 0.25;
  VARIANT arg = VariantArray(a);
  std::string name = "Test";
  LPOLESTR n = name.data();
  DISPID id;
  app->GetIDsOfNames(GUID_NULL, &n, 1, 0, &id);
  DISPPARAMS p;
  p.rgvarg = &arg;
  p.cArgs = 1;
  VARIANT r;
  for (auto _ : state) {
    HRESULT hr = app->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr);
    if (hr < 0)
      state.SkipWithError("Test failed");
  }
}
BENCHMARK(BM_OutOfProcessMillionDoubles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every shape of a layer of 100 000 points enumerated from another process,
// 1 000 at a time; the points come from a boundary file made here.
void BM_OutOfProcessEnumerateShapes(benchmark::State& state)
{
  ComPtr<IDispatch> app = StartServer();
  if (!app) {
    state.SkipWithError("the program could not be started");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  const std::string file = g_env.root + "/points.bna";
  {
    // The inner block closes the stream, and so flushes it, before Import reads the file.
    std::ofstream out(file);
    // The points form a grid 1000 wide: i = 1234 lies at x = 234 * 0.01 = 2.34 and y = 1 * 0.01 =
    // 0.01. 100 000 points fill 100 rows.
    for (int i = 0; i < count; ++i)
      out << "\"P" << i << "\",\"\",1\n" << (i % 1000) * 0.01 << "," << (i / 1000) * 0.01 << "\n";
  }
  VARIANT docs, doc, layer, shapes;
  DispatchGet(app.get(), "Documents", &docs);
  DispatchCall(docs.pdispVal, "Add", DISPATCH_METHOD, {}, &doc);
  EXCEPINFO ei;
  if (DispatchCall(doc.pdispVal, "Import", DISPATCH_METHOD, {VariantBstr(file)}, &layer, &ei) != S_OK) {
    state.SkipWithError(("the points were not imported: " + ei.bstrDescription).c_str());
    return;
  }
  DispatchGet(layer.pdispVal, "Shapes", &shapes);
  long seen = 0;
  for (auto _ : state) {
    VARIANT e;
    DispatchGet(shapes.pdispVal, "_NewEnum", &e);
    auto en = ComPtr<IUnknown>(e.punkVal).As<IEnumVARIANT>(IID_IEnumVARIANT);
    std::vector<VARIANT> items(1000);
    ULONG got = 0;
    // Restarted in each pass, so that the check after the loop sees the count of one enumeration
    // and not the sum of them.
    seen = 0;
    do {
      // Cleared before each call, so a Next that fails without writing a count ends the loop. A
      // short batch ends it too; when the total is an exact multiple of 1000, one more call that
      // yields 0 does.
      got = 0;
      en->Next(1000, items.data(), &got);
      seen += got;
      // The buffer is used again for the next batch, so what each item holds is released first.
      // This belongs to the timed work.
      for (ULONG i = 0; i < got; ++i)
        VariantClear(&items[i]);
    } while (got == 1000);
  }
  // each point comes with its identifier's label, which is a shape too
  if (seen < count)
    state.SkipWithError(("enumerated " + std::to_string(seen) + " shapes").c_str());
  state.counters["shapes"] = static_cast<double>(seen);
  VariantClear(&shapes);
  VariantClear(&layer);
  DispatchCall(doc.pdispVal, "Close", DISPATCH_METHOD, {VariantI4(2)}, nullptr);
  VariantClear(&doc);
  VariantClear(&docs);
}
BENCHMARK(BM_OutOfProcessEnumerateShapes)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same calls to a server in this process, over its socket (calls run on
// the reader thread): the cost of the wire alone.
void BM_SocketCallThisProcess(benchmark::State& state)
{
  CPlotDoc doc;
  AutomationHost& h = GetAutomationHost();
  h.documents = [&] { return std::vector<CDocument*>{&doc}; };
  IClassFactory* f = NewApplicationClassFactory();
  DWORD cookie = 0;
  CoRegisterClassObject(CLSID_LoxmereApplication, f, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  // The registration keeps its own reference until it is revoked, so the one from creation can go.
  f->Release();
  IUnknown* unk = nullptr;
  com::ConnectToProcess(getpid(), CLSID_LoxmereApplication, false, &unk);
  auto app = ComPtr<IUnknown>::Attach(unk).As<IDispatch>(IID_IDispatch);
  if (!app) {
    state.SkipWithError("no connection");
    return;
  }
  // The sizes 1 and 1 000 000 set the fixed cost of a call apart from the cost of its data, 8
  // bytes against 8 MB.
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(state.range(0)));
  VARIANT arg = VariantArray(a);
  std::string name = "Test";
  LPOLESTR n = name.data();
  DISPID id;
  app->GetIDsOfNames(GUID_NULL, &n, 1, 0, &id);
  DISPPARAMS p;
  p.rgvarg = &arg;
  p.cArgs = 1;
  VARIANT r;
  for (auto _ : state)
    app->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr);
  // Taken down from the client's end: the connection's object first, while the server still
  // answers, then the class, then the server, and last the callback that refers to doc.
  app.Reset();
  CoRevokeClassObject(cookie);
  com::StopLocalServer();
  h = AutomationHost{};
}
BENCHMARK(BM_SocketCallThisProcess)->Arg(1)->Arg(1000000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The worksheet's automation objects from another process: a worksheet of
// the program started for automation, Range("A1:T100000").Value written
// from an array of this process and read back (target under 1 s each way),
// and single-cell Value puts (target at least 15 000 per second).
// The server and one worksheet of it, made once for all the benchmarks.
struct Server {
  ComPtr<IDispatch> app, docs, sheet;
  bool started = false;
  bool Start()
  {
    // A start is tried once. After a failure sheet stays empty, so later benchmarks are told false
    // at once instead of launching the program again.
    if (started)
      return static_cast<bool>(sheet);
    started = true;
    app = StartServer();
    if (!app)
      return false;
    VARIANT r;
    // The type is checked as well as the result, because pdispVal means something only in a
    // VT_DISPATCH variant.
    if (DispatchGet(app.get(), "Documents", &r) < 0 || r.vt != VT_DISPATCH)
      return false;
    docs = ComPtr<IDispatch>(r.pdispVal);
    VariantClear(&r);
    const std::string csv = std::string(LX_SOURCE_DIR) + "/samples/us_states.csv";
    if (DispatchCall(docs.get(), "Open", DISPATCH_METHOD, {VariantBstr(csv)}, &r) < 0 || r.vt != VT_DISPATCH)
      return false;
    sheet = ComPtr<IDispatch>(r.pdispVal);
    VariantClear(&r);
    return true;
  }
  ComPtr<IDispatch> Range(const char* address)
  {
    VARIANT r;
    if (DispatchCall(sheet.get(), "Range", DISPATCH_METHOD, {VariantBstr(address)}, &r) < 0 || r.vt != VT_DISPATCH)
      return {};
    ComPtr<IDispatch> out(r.pdispVal);
    VariantClear(&r);
    return out;
  }
  ~Server()
  {
    // The sheet is closed before the references to it and to the collection are dropped; app is
    // kept to the end because Quit goes through it.
    if (sheet) {
      VARIANT r;
      DispatchCall(sheet.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r);
    }
    sheet.Reset();
    docs.Reset();
    if (app) {
      VARIANT r;
      DispatchCall(app.get(), "Quit", DISPATCH_METHOD, {}, &r);
    }
    app.Reset();
  }
};
// Declared after g_env and so destroyed before it: the program is told to quit while its temporary
// directory still exists.
Server g_worksheetServer;

// A 100 000 × 20 array of numbers, dimension 1 the rows.
VARIANT Block()
{
  // Each bound is a count followed by a lower index, so both dimensions count from 1, as rows and
  // columns do.
  SAFEARRAYBOUND b[2] = {{100000, 1}, {20, 1}};
  SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 2, b);
  auto* cells = static_cast<VARIANT*>(a->pvData);
  // 100 000 * 20 = 2 000 000 cells, filled through the flat data pointer. Each gets a different
  // number, the last 999 999.5.
  for (size_t k = 0; k < 2000000; ++k) {
    cells[k].vt = VT_R8;
    cells[k].dblVal = static_cast<double>(k) * 0.5;
  }
  return VariantArray(a);
}

void BM_RemoteWriteA1T100000(benchmark::State& state)
{
  ComPtr<IDispatch> range = g_worksheetServer.Start() ? g_worksheetServer.Range("A1:T100000") : ComPtr<IDispatch>();
  if (!range) {
    state.SkipWithError("no worksheet in the program");
    return;
  }
  VARIANT v = Block();
  for (auto _ : state)
    if (DispatchPut(range.get(), "Value", v) < 0)
      state.SkipWithError("put failed");
}
BENCHMARK(BM_RemoteWriteA1T100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_RemoteReadA1T100000(benchmark::State& state)
{
  // Start does nothing more if the write benchmark has already opened the sheet, and opens it when
  // this one is run alone.
  ComPtr<IDispatch> range = g_worksheetServer.Start() ? g_worksheetServer.Range("A1:T100000") : ComPtr<IDispatch>();
  if (!range) {
    state.SkipWithError("no worksheet in the program");
    return;
  }
  for (auto _ : state) {
    VARIANT v;
    // The type is tested before parray is touched; the count must be that of the whole range, 100
    // 000 * 20.
    if (DispatchGet(range.get(), "Value", &v) < 0 || v.vt != (VT_ARRAY | VT_VARIANT) ||
        SafeArrayTotalCount(v.parray) != 2000000)
      state.SkipWithError("no array");
  }
}
BENCHMARK(BM_RemoteReadA1T100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_RemoteSingleCellPuts(benchmark::State& state)
{
  ComPtr<IDispatch> cell = g_worksheetServer.Start() ? g_worksheetServer.Range("B2") : ComPtr<IDispatch>();
  if (!cell) {
    state.SkipWithError("no worksheet in the program");
    return;
  }
  // the member's id once, then Invoke as a script engine calls it
  std::string name = "Value";
  LPOLESTR n = name.data();
  DISPID id;
  cell->GetIDsOfNames(GUID_NULL, &n, 1, 0, &id);
  // COM passes the new value of a property put as a named argument with this reserved id.
  DISPID put = DISPID_PROPERTYPUT;
  VARIANT value = VariantR8(0);
  DISPPARAMS p;
  p.rgvarg = &value;
  p.cArgs = 1;
  p.rgdispidNamedArgs = &put;
  p.cNamedArgs = 1;
  for (auto _ : state) {
    // p points at this variant, so changing it in place is enough: the first put writes 1, the
    // next 2, without rebuilding the arguments.
    value.dblVal += 1;
    VARIANT r;
    if (cell->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &p, &r, nullptr, nullptr) < 0)
      state.SkipWithError("put failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemoteSingleCellPuts)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
