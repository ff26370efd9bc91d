// A second process drives the program started for automation (off screen).
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "com/LocalServer.h"
#include "screenshot/Picture.h"
#include "win/registry.h"

extern char** environ;

namespace {

struct Environment {
  std::string root;
  Environment()
  {
    char tmpl[] = "/tmp/lx_automation_test_XXXXXX";
    root = mkdtemp(tmpl);
    std::filesystem::create_directories(root + "/run");
    chmod((root + "/run").c_str(), 0700);
    std::filesystem::create_directories(root + "/home");
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("LX_REGISTRY_FILE", (root + "/registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/home").c_str(), 1);
    setenv("LX_APPDATA_DIR", (root + "/home").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // servers whose client went away become children of this process
    prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  ~Environment()
  {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};
Environment g_env;

int RunProgram(const std::vector<std::string>& args)
{
  std::vector<std::string> a{LX_PROGRAM};
  a.insert(a.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : a)
    argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

std::string RegistryText()
{
  std::ifstream in(g_env.root + "/registry");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A socket of another process than this one (which may serve the objects of its own tests).
bool SocketsIn(const std::string& folder)
{
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".sock" && e.path().stem().string() != std::to_string(getpid()))
      return true;
  return false;
}

// The shared sample data beside the source tree ("" when absent).
std::string SharedSamples()
{
  for (const char* at : {LX_SOURCE_DIR "/../shared/samples", LX_SOURCE_DIR "/../../shared/samples", "/work/shared/samples"})
    if (std::filesystem::exists(std::string(at) + "/us_states.shp"))
      return at;
  return "";
}

// Registration is run once, by the program itself, before any creation.
class ServerProcess : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    ASSERT_EQ(RunProgram({"/RegServer"}), 0);
    lxwin::RegistryReset(); // the store as the program wrote it
  }

  ComPtr<IDispatch> Create()
  {
    IDispatch* d = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_LoxmereApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&d));
    EXPECT_EQ(hr, S_OK) << HResultName(hr);
    return ComPtr<IDispatch>::Attach(d);
  }
  static ComPtr<IDispatch> Get(IDispatch* d, const char* name, HRESULT expect = S_OK)
  {
    VARIANT r;
    HRESULT hr = DispatchGet(d, name, &r);
    EXPECT_EQ(hr, expect) << name << ": " << HResultName(hr);
    if (r.vt != VT_DISPATCH)
      return {};
    return ComPtr<IDispatch>(r.pdispVal);
  }
  static VARIANT Value(IDispatch* d, const char* name)
  {
    VARIANT r;
    HRESULT hr = DispatchGet(d, name, &r);
    EXPECT_EQ(hr, S_OK) << name << ": " << HResultName(hr);
    return r;
  }
  // The areas among a layer's shapes, enumerated 64 at a time.
  static int CountAreas(IDispatch* layer)
  {
    ComPtr<IDispatch> shapes = Get(layer, "Shapes");
    VARIANT r;
    if (!shapes || DispatchGet(shapes.get(), "_NewEnum", &r) != S_OK)
      return -1;
    auto e = ComPtr<IUnknown>(r.punkVal).As<IEnumVARIANT>(IID_IEnumVARIANT);
    if (!e)
      return -1;
    int areas = 0;
    VARIANT items[64];
    ULONG got = 0;
    do {
      got = 0;
      e->Next(64, items, &got);
      for (ULONG i = 0; i < got; ++i) {
        VARIANT type;
        if (DispatchGet(items[i].pdispVal, "Type", &type) == S_OK && type.lVal == 1)
          ++areas;
        VariantClear(&items[i]);
      }
    } while (got == 64);
    return areas;
  }
  // Points at (1, 1), (2, 2) and so on added to the shapes, named P1, P2
  // and so on; `points` (where given) keeps them.
  static void AddNamedPoints(IDispatch* shapes, int count, std::vector<ComPtr<IDispatch>>* points)
  {
    for (int i = 0; i < count; ++i) {
      VARIANT r;
      EXCEPINFO ei;
      ASSERT_EQ(DispatchCall(shapes, "AddPoint", DISPATCH_METHOD, {VariantR8(1.0 + i), VariantR8(1.0 + i)}, &r, &ei),
                S_OK)
          << ei.bstrDescription;
      ComPtr<IDispatch> point(r.pdispVal);
      ASSERT_EQ(DispatchPut(point.get(), "PIDName", VariantBstr("P" + std::to_string(i + 1))), S_OK);
      if (points)
        points->push_back(point);
    }
  }
  static int WaitExit(int pid)
  {
    int status = -1;
    for (int i = 0; i < 3000; ++i) {
      pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      if (com::WaitServerProcess(pid, 10, &status))
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    kill(pid, SIGKILL);
    return -1;
  }
};

TEST_F(ServerProcess, RegistrationNamesTheServerAndOpensNothing)
{
  std::string reg = RegistryText();
  EXPECT_NE(reg.find("[HKEY_CLASSES_ROOT\\Loxmere.Application\\CurVer]\n@=\"Loxmere.Application.1\""),
            std::string::npos);
  size_t at = reg.find("{1A03CE55-B581-4979-A342-DC0F7B8AFBFF}\\LocalServer32]");
  ASSERT_NE(at, std::string::npos);
  std::string line = reg.substr(at, reg.find('\n', reg.find('\n', at) + 1) - at);
  EXPECT_NE(line.find(" /Automation\""), std::string::npos) << line;
  EXPECT_NE(reg.find("[HKEY_CLASSES_ROOT\\AppID\\{7C887893-B3B5-4fba-9BD1-24A3F2CB7617}]"), std::string::npos);
  EXPECT_NE(reg.find("TypeLib\\{FBD8EE9C-7FFA-4EA7-A948-C953988B8179}\\1.0]"), std::string::npos);
  EXPECT_FALSE(SocketsIn(g_env.root + "/run/loxmere"));
}

TEST_F(ServerProcess, ClientDrivesDocumentsLayersAndGetsErrors)
{
  ComPtr<IDispatch> app = Create();
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  EXPECT_EQ(Value(app.get(), "Version").bstrVal, "7.4.2986");
  EXPECT_EQ(Value(app.get(), "Visible").boolVal, VARIANT_FALSE);

  ComPtr<IDispatch> docs = Get(app.get(), "Documents");
  ASSERT_TRUE(docs);
  EXPECT_EQ(Value(docs.get(), "Count").lVal, 0);
  VARIANT r;
  ASSERT_EQ(DispatchCall(docs.get(), "Add", DISPATCH_METHOD, {}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_DISPATCH);
  ComPtr<IDispatch> doc(r.pdispVal);
  EXPECT_EQ(Value(docs.get(), "Count").lVal, 1);
  EXPECT_EQ(Value(doc.get(), "Name").bstrVal, "Map1.vkm");

  ComPtr<IDispatch> layers = Get(doc.get(), "Layers");
  ASSERT_TRUE(layers);
  LONG before = Value(layers.get(), "Count").lVal;
  ASSERT_EQ(DispatchCall(layers.get(), "AddLayer", DISPATCH_METHOD, {VariantBstr("")}, &r), S_OK);
  ComPtr<IDispatch> added(r.pdispVal);
  EXPECT_EQ(Value(layers.get(), "Count").lVal, before + 1);
  std::string name = Value(added.get(), "Name").bstrVal;
  EXPECT_EQ(name.rfind("Layer #", 0), 0u) << name;
  ComPtr<IDispatch> active = Get(layers.get(), "ActiveLayer");
  EXPECT_EQ(Value(active.get(), "Name").bstrVal, name);
  EXPECT_EQ(Value(doc.get(), "Saved").boolVal, VARIANT_FALSE); // a script's change marks the document

  // a failing argument check: the message as error information
  EXCEPINFO ei;
  EXPECT_EQ(DispatchCall(app.get(), "Width", DISPATCH_PROPERTYPUT, {VariantI4(0)}, nullptr, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrSource, "Loxmere.Application.1");
  EXPECT_EQ(ei.bstrDescription, "Parameter Width must be > 0");
  EXPECT_EQ(ei.dwHelpContext, 0x31421u);
  // a bad index: the code alone
  EXCEPINFO none;
  EXPECT_EQ(DispatchCall(docs.get(), "Item", DISPATCH_METHOD, {VariantI4(0)}, &r, &none), DISP_E_BADINDEX);
  EXPECT_TRUE(none.bstrDescription.empty());
  EXPECT_TRUE(none.bstrSource.empty());
  UINT argErr = 99;
  EXPECT_EQ(DispatchCall(app.get(), "Width", DISPATCH_PROPERTYPUT, {VariantBstr("abc")}, nullptr, &ei, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  EXPECT_EQ(DispatchCall(docs.get(), "Item", DISPATCH_METHOD, {}, &r), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(DispatchCall(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1), VariantI4(2)}, &r), DISP_E_BADPARAMCOUNT);
  DISPPARAMS noArgs;
  EXPECT_EQ(app->Invoke(4242, GUID_NULL, 0, DISPATCH_METHOD, &noArgs, &r, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);

  // page setup of an inch document: at least 2 inches wide
  ComPtr<IDispatch> page = Get(doc.get(), "PageSetup");
  ASSERT_TRUE(page);
  EXPECT_EQ(DispatchPut(page.get(), "Width", VariantR8(8.5)), S_OK);
  EXPECT_DOUBLE_EQ(Value(page.get(), "Width").dblVal, 8.5);
  EXPECT_EQ(DispatchPut(page.get(), "Width", VariantR8(1.99)), DISP_E_EXCEPTION);

  // a closed document's object, its windows and their enumerator are cut off
  ComPtr<IDispatch> windows = Get(doc.get(), "Windows");
  ASSERT_TRUE(windows);
  ASSERT_EQ(DispatchGet(windows.get(), "_NewEnum", &r), S_OK);
  ComPtr<IUnknown> winEnum(r.punkVal);
  // the whole map onto the clipboard of the server's side
  EXCEPINFO copied;
  EXPECT_EQ(DispatchCall(doc.get(), "CopyAllLayers", DISPATCH_METHOD, {}, &r, &copied), S_OK)
      << copied.bstrDescription;
  ASSERT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Value(docs.get(), "Count").lVal, 0);
  EXPECT_EQ(DispatchGet(doc.get(), "Name", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(DispatchGet(windows.get(), "Count", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(DispatchGet(layers.get(), "Count", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(DispatchGet(added.get(), "Name", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(DispatchGet(page.get(), "Width", &r), RPC_E_DISCONNECTED);
  auto e = winEnum.As<IEnumVARIANT>(IID_IEnumVARIANT);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Reset(), RPC_E_DISCONNECTED);

  // drawing switched off and on again by the program's own flag
  EXPECT_EQ(Value(app.get(), "ScreenUpdating").boolVal, VARIANT_TRUE);
  ASSERT_EQ(DispatchPut(app.get(), "ScreenUpdating", VariantBool(false)), S_OK);
  EXPECT_EQ(Value(app.get(), "ScreenUpdating").boolVal, 0);
  ASSERT_EQ(DispatchPut(app.get(), "ScreenUpdating", VariantBool(true)), S_OK);

  // a worksheet: the common members, its name with ".dat"
  ASSERT_EQ(DispatchCall(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_DISPATCH);
  ComPtr<IDispatch> sheet(r.pdispVal);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(Value(sheet.get(), "Type").lVal, 2);
  std::string sheetName = Value(sheet.get(), "Name").bstrVal;
  EXPECT_EQ(sheetName.substr(sheetName.size() - 4), ".dat") << sheetName;
  EXPECT_EQ(Value(sheet.get(), "Index").lVal, 1);
  EXPECT_EQ(DispatchGet(sheet.get(), "Layers", &r), DISP_E_UNKNOWNNAME); // a map document's member
  // a second window on the worksheet
  ASSERT_EQ(DispatchCall(sheet.get(), "NewWindow", DISPATCH_METHOD, {}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_DISPATCH);
  EXPECT_EQ(Value(r.pdispVal, "Type").lVal, 2);
  VariantClear(&r);
  EXPECT_EQ(Value(Get(sheet.get(), "Windows").get(), "Count").lVal, 2);
  ASSERT_EQ(DispatchCall(sheet.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  EXPECT_EQ(DispatchGet(sheet.get(), "Name", &r), RPC_E_DISCONNECTED);
  sheet.Reset();

  // the last reference lets the hidden server end
  e.Reset();
  winEnum.Reset();
  page.Reset();
  windows.Reset();
  active.Reset();
  added.Reset();
  layers.Reset();
  doc.Reset();
  docs.Reset();
  app.Reset();
  EXPECT_EQ(WaitExit(pid), 0);
}

TEST_F(ServerProcess, TwoCreationsAreTwoProcessesAndAKilledClientEndsTheServer)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  if (child == 0) {
    IDispatch* d = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_LoxmereApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&d));
    int pid = hr >= 0 ? com::LastServerProcess() : 0;
    VARIANT r;
    if (d) {
      DispatchGet(d, "Documents", &r);
      DispatchCall(r.pdispVal, "Add", DISPATCH_METHOD, {}, nullptr);
    }
    write(fds[1], &pid, sizeof pid);
    kill(getpid(), SIGKILL); // holding the Application and an unsaved document
  }
  int serverA = 0;
  ASSERT_EQ(read(fds[0], &serverA, sizeof serverA), static_cast<ssize_t>(sizeof serverA));
  ASSERT_GT(serverA, 0);
  waitpid(child, nullptr, 0);

  ComPtr<IDispatch> b = Create();
  int serverB = com::LastServerProcess();
  EXPECT_NE(serverA, serverB);
  EXPECT_EQ(WaitExit(serverA), 0);

  // made visible, the server stays when its client lets go
  ASSERT_EQ(DispatchPut(b.get(), "Visible", VariantBool(true)), S_OK);
  b.Reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(kill(serverB, 0), 0);
  IUnknown* unk = nullptr;
  ASSERT_EQ(com::ConnectToProcess(serverB, CLSID_LoxmereApplication, true, &unk), S_OK);
  ComPtr<IDispatch> again = ComPtr<IUnknown>::Attach(unk).As<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(again);
  EXPECT_EQ(Value(again.get(), "Visible").boolVal, VARIANT_TRUE);
  ASSERT_EQ(DispatchPut(again.get(), "Visible", VariantBool(false)), S_OK);
  again.Reset();
  EXPECT_EQ(WaitExit(serverB), 0);
}

// The user's running program is reached by GetObject after another
// instance has come and gone; each leaves the running-object entry when it
// ends, by its id or otherwise.
TEST_F(ServerProcess, TheRunningProgramIsReachedAfterAnotherInstanceCameAndWent)
{
  const std::string rot = g_env.root + "/run/loxmere/rot/" + GuidToString(CLSID_LoxmereApplication);
  auto listed = [&] {
    std::vector<int> pids;
    std::ifstream in(rot);
    for (int pid; in >> pid;)
      pids.push_back(pid);
    return pids;
  };
  auto start = [&] {
    std::string program = LX_PROGRAM;
    std::vector<char*> argv{program.data(), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
  };
  auto waitListed = [&](int pid, bool want) {
    for (int i = 0; i < 600; ++i) {
      const auto pids = listed();
      if ((std::find(pids.begin(), pids.end(), pid) != pids.end()) == want)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  const int first = start();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(waitListed(first, true)) << "the program did not register its Application object";
  const int second = start();
  ASSERT_GT(second, 0);
  ASSERT_TRUE(waitListed(second, true));
  // (ended by its id while still starting, it ends by the signal itself)
  kill(second, SIGTERM);
  const int secondEnd = WaitExit(second);
  EXPECT_TRUE(secondEnd == 0 || secondEnd == 1000 + SIGTERM) << secondEnd;
  EXPECT_EQ(listed(), std::vector<int>{first});
  IUnknown* unk = nullptr;
  EXPECT_EQ(GetActiveObject(CLSID_LoxmereApplication, nullptr, &unk), S_OK);
  if (unk)
    unk->Release();
  kill(first, SIGTERM);
  const int firstEnd = WaitExit(first);
  EXPECT_TRUE(firstEnd == 0 || firstEnd == 1000 + SIGTERM) << firstEnd;
  EXPECT_FALSE(std::filesystem::exists(rot));
  EXPECT_FALSE(std::filesystem::exists(g_env.root + "/run/loxmere/" + std::to_string(first) + ".sock"));
}

TEST_F(ServerProcess, AFaultOfTheRunningProgramLeavesItsDumpAndStartsTheReporterBesideIt)
{
  const std::string rot = g_env.root + "/run/loxmere/rot/" + GuidToString(CLSID_LoxmereApplication);
  const std::filesystem::path folder = std::filesystem::path(LX_PROGRAM).parent_path();
  const std::string dump = (folder / "loxmere.dmp").string(), report = dump + ".report";
  std::filesystem::remove(dump);
  std::filesystem::remove(report);
  std::string program = LX_PROGRAM;
  std::vector<char*> argv{program.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  bool up = false;
  for (int i = 0; i < 600 && !up; ++i) {
    std::ifstream in(rot);
    for (int p; in >> p;)
      up = up || p == pid;
    if (!up)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(up) << "the program did not register its Application object";
  kill(pid, SIGSEGV); // a fault, as the handler sees it
  EXPECT_EQ(WaitExit(pid), 1000 + SIGSEGV);
  std::string text;
  // (the reporter may start slowly on a loaded machine: wait up to 30 s)
  for (int i = 0; i < 1500 && text.find("status: ") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(report);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  // the reporter beside the program read the whole dump of the program folder
  EXPECT_NE(text.find("product: Loxmere\nversion: 7.4.2986\ndump: " + dump + "\nstatus: complete\nsignal: 11 SIGSEGV\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(std::filesystem::exists(dump));
  std::filesystem::remove(dump);
  std::filesystem::remove(report);
}

TEST_F(ServerProcess, QuitOnAHiddenModifiedServerEndsWithoutAQuestion)
{
  ComPtr<IDispatch> app = Create();
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  ComPtr<IDispatch> docs = Get(app.get(), "Documents");
  VARIANT r;
  ASSERT_EQ(DispatchCall(docs.get(), "Add", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> doc(r.pdispVal);
  ComPtr<IDispatch> layers = Get(doc.get(), "Layers");
  ASSERT_EQ(DispatchCall(layers.get(), "AddLayer", DISPATCH_METHOD, {VariantBstr("Roads")}, &r), S_OK);
  VariantClear(&r);
  EXPECT_EQ(Value(doc.get(), "Saved").boolVal, VARIANT_FALSE);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(DispatchCall(app.get(), "Quit", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(WaitExit(pid), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  // the proxies left answer at once that the server is gone
  EXPECT_EQ(DispatchGet(app.get(), "Version", &r), RPC_S_SERVER_UNAVAILABLE_HR);
}


// A script from a second process: boundaries imported, data linked, a hatch
// map of one column, the map exported; the picture is checked against
// classes computed independently from the data file.
TEST_F(ServerProcess, AScriptMakesAHatchMapAndExportsIt)
{
  const std::string folder = SharedSamples();
  if (folder.empty())
    GTEST_SKIP() << "no sample data";
  ComPtr<IDispatch> app = Create();
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  ComPtr<IDispatch> docs = Get(app.get(), "Documents");
  VARIANT r;
  ASSERT_EQ(DispatchCall(docs.get(), "Add", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> doc(r.pdispVal);
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(doc.get(), "Import", DISPATCH_METHOD, {VariantBstr(folder + "/us_states.shp")}, &r, &ei), S_OK)
      << ei.bstrDescription;
  ComPtr<IDispatch> layer(r.pdispVal);
  ASSERT_TRUE(layer);
  ASSERT_EQ(DispatchCall(layer.get(), "LoadDataFile", DISPATCH_METHOD, {VariantBstr(folder + "/us_states.csv")}, &r, &ei),
            S_OK)
      << ei.bstrDescription;
  EXPECT_EQ(Value(layer.get(), "DataFileName").bstrVal, folder + "/us_states.csv");
  // PID column 1, the area column 3, 5 classes
  ASSERT_EQ(DispatchCall(doc.get(), "CreateHatchMap", DISPATCH_METHOD,
                         {VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantI4(1), VariantI4(3),
                          VariantI4(5)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  VariantClear(&r);
  // a second hatch map on the same layer is refused
  EXPECT_EQ(DispatchCall(doc.get(), "CreateHatchMap", DISPATCH_METHOD, {}, &r, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Hatch map already created");

  const std::string png = g_env.root + "/states.png";
  ASSERT_EQ(DispatchCall(doc.get(), "Export", DISPATCH_METHOD, {VariantBstr(png)}, &r, &ei), S_OK) << ei.bstrDescription;
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  ASSERT_TRUE(std::filesystem::exists(png));
  const std::string check = std::string("/usr/bin/python3 " LX_TEST_DIR "/data/hatch_png_check.py ") + png + " " +
                            folder + "/us_states.shp " + folder + "/us_states.dbf " + folder + "/us_states.csv 3 5";
  FILE* out = popen((check + " 2>&1").c_str(), "r");
  ASSERT_TRUE(out);
  std::string report;
  char line[512];
  while (fgets(line, sizeof line, out))
    report += line;
  EXPECT_EQ(pclose(out), 0) << report;
  std::cout << report;

  // the areas are the records of the boundary file
  FILE* dump = popen(("shpdump " + folder + "/us_states.shp 2>/dev/null | head -1").c_str(), "r");
  ASSERT_TRUE(dump);
  int records = -1;
  if (fgets(line, sizeof line, dump))
    if (const char* at = std::strstr(line, "# of Shapes:"))
      records = std::atoi(at + 12);
  pclose(dump);
  EXPECT_EQ(CountAreas(layer.get()), records);

  // saved and opened again: the layers, the map and its classes stay
  const LONG layerCount = Value(Get(doc.get(), "Layers").get(), "Count").lVal;
  const std::string saved = g_env.root + "/states.vkm";
  ASSERT_EQ(DispatchCall(doc.get(), "SaveAs", DISPATCH_METHOD, {VariantBstr(saved)}, &r, &ei), S_OK) << ei.bstrDescription;
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  layer.Reset();
  ASSERT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  doc.Reset();
  ASSERT_EQ(DispatchCall(docs.get(), "Open", DISPATCH_METHOD, {VariantBstr(saved)}, &r, &ei), S_OK) << ei.bstrDescription;
  doc = ComPtr<IDispatch>(r.pdispVal);
  ASSERT_TRUE(doc);
  EXPECT_EQ(Value(Get(doc.get(), "Layers").get(), "Count").lVal, layerCount);
  layer = Get(doc.get(), "ActiveLayer");
  ASSERT_TRUE(layer);
  ASSERT_EQ(DispatchCall(layer.get(), "GetMap", DISPATCH_METHOD, {}, &r, &ei), S_OK) << ei.bstrDescription;
  ComPtr<IDispatch> map(r.pdispVal);
  ASSERT_TRUE(map);
  EXPECT_EQ(Value(map.get(), "NumClasses").lVal, 5);
  VARIANT mapType = Value(map.get(), "Type");
  EXPECT_EQ(mapType.lVal, 2); // lxMapHatchMap
  EXPECT_EQ(CountAreas(layer.get()), records);

  map.Reset();
  layer.Reset();
  ASSERT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  doc.Reset();
  docs.Reset();
  app.Reset();
  EXPECT_EQ(WaitExit(pid), 0);
}

} // namespace

namespace {

// Column 3 (the areas) of the sample's states, read straight from the file.
std::vector<double> SampleAreas()
{
  std::ifstream in(std::string(LX_SOURCE_DIR) + "/samples/us_states.csv");
  std::string line;
  std::getline(in, line);  // the titles
  std::vector<double> areas;
  while (std::getline(in, line)) {
    // PID,"Name",Area,...: the area follows the quoted name
    size_t q = line.find('"', line.find('"') + 1);
    size_t start = line.find(',', q) + 1;
    areas.push_back(std::stod(line.substr(start, line.find(',', start) - start)));
  }
  return areas;
}

// The share of dark pixels of the first page of a PDF (pdftoppm, grey).
double DarkShare(const std::string& pdf, const std::string& folder)
{
  std::string base = folder + "/page";
  if (std::system(("pdftoppm -gray -r 50 -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "'").c_str()) != 0)
    return -1;
  std::ifstream in(base + ".pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  std::vector<unsigned char> px(static_cast<size_t>(w) * h);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  size_t dark = 0;
  for (unsigned char p : px)
    dark += p < 128;
  return px.empty() ? -1 : static_cast<double>(dark) / px.size();
}

}  // namespace

TEST_F(ServerProcess, ClientWorksInAWorksheetThroughRangesStatisticsAndPrinting)
{
  ComPtr<IDispatch> app = Create();
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  ComPtr<IDispatch> docs = Get(app.get(), "Documents");
  VARIANT r;
  std::string csv = std::string(LX_SOURCE_DIR) + "/samples/us_states.csv";
  ASSERT_EQ(DispatchCall(docs.get(), "Open", DISPATCH_METHOD, {VariantBstr(csv)}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_DISPATCH);
  ComPtr<IDispatch> sheet(r.pdispVal);
  VariantClear(&r);
  EXPECT_EQ(Value(sheet.get(), "Type").lVal, 2);

  // H2:H50 from an array of the client's
  SAFEARRAYBOUND b[2] = {{49, 1}, {1, 1}};
  SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 2, b);
  for (int i = 1; i <= 49; ++i) {
    int32_t idx[2] = {i, 1};
    VARIANT v = VariantR8(i * 1.5);
    SafeArrayPutElement(a, idx, &v);
  }
  ASSERT_EQ(DispatchCall(sheet.get(), "Range", DISPATCH_METHOD, {VariantBstr("H2:H50")}, &r), S_OK);
  ComPtr<IDispatch> h(r.pdispVal);
  VariantClear(&r);
  ASSERT_EQ(DispatchPut(h.get(), "Value", VariantArray(a)), S_OK);
  VARIANT back = Value(h.get(), "Value");
  ASSERT_EQ(back.vt, VT_ARRAY | VT_VARIANT);
  int32_t at[2] = {49, 1};
  VARIANT last;
  ASSERT_EQ(SafeArrayGetElement(back.parray, at, &last), S_OK);
  EXPECT_DOUBLE_EQ(last.dblVal, 49 * 1.5);

  // transformed by column over rows 2 to 50: I = H * 2
  ASSERT_EQ(DispatchCall(sheet.get(), "TransformEx2", DISPATCH_METHOD,
                         {VariantI4(1), VariantI4(2), VariantI4(50), VariantBstr("I = H * 2")}, &r),
            S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  ASSERT_EQ(DispatchCall(sheet.get(), "Cells", DISPATCH_METHOD, {VariantBstr("I50")}, &r), S_OK);
  ComPtr<IDispatch> i50(r.pdispVal);
  VariantClear(&r);
  EXPECT_DOUBLE_EQ(Value(i50.get(), "Value").dblVal, 49 * 3.0);

  // the statistics of column C against the file's own numbers
  std::vector<double> areas = SampleAreas();
  ASSERT_EQ(areas.size(), 49u);
  double sum = 0;
  for (double x : areas)
    sum += x;
  std::vector<double> sorted = areas;
  std::sort(sorted.begin(), sorted.end());
  const double mean = sum / areas.size(), median = sorted[areas.size() / 2];
  ASSERT_EQ(DispatchCall(sheet.get(), "Range", DISPATCH_METHOD, {VariantBstr("C2:C50")}, &r), S_OK);
  ComPtr<IDispatch> c(r.pdispVal);
  VariantClear(&r);
  ASSERT_EQ(DispatchCall(c.get(), "Statistics", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> stats(r.pdispVal);
  VariantClear(&r);
  EXPECT_NEAR(Value(stats.get(), "Mean").dblVal, mean, 1e-6 * mean);
  EXPECT_DOUBLE_EQ(Value(stats.get(), "Median").dblVal, median);

  // printed to a PDF file: the cells show on the page
  std::string folder = g_env.root + "/print";
  std::filesystem::create_directories(folder);
  std::string pdf = folder + "/sheet.pdf";
  EXCEPINFO ei;
  HRESULT hr = DispatchCall(sheet.get(), "PrintOut", DISPATCH_METHOD,
                            {VariantI4(1), VariantI4(1), VariantI4(1), VariantBool(false), VariantBstr(""),
                             VariantBstr(""), VariantBstr(pdf)},
                            &r, &ei);
  EXPECT_EQ(hr, S_OK) << ei.bstrDescription;
  if (hr == S_OK && std::system("command -v pdftoppm > /dev/null") == 0) {
    EXPECT_GT(DarkShare(pdf, folder), 0.001);
  }

  // closing the worksheet cuts the ranges off
  ASSERT_EQ(DispatchCall(sheet.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  EXPECT_EQ(DispatchGet(h.get(), "Value", &r), RPC_E_DISCONNECTED);

  stats.Reset();
  c.Reset();
  i50.Reset();
  h.Reset();
  sheet.Reset();
  docs.Reset();
  app.Reset();
  EXPECT_EQ(WaitExit(pid), 0);
}

// A layer's linked worksheet from a second process: a cell written through
// Cells moves the classes of the layer's hatch map; the sheet's window is
// reached through the worksheet, where FindString leaves its finds and the
// window members work.
TEST_F(ServerProcess, ALinkedSheetsCellsMoveTheHatchClassesAndItsWindowShowsFinds)
{
  const std::string folder = SharedSamples();
  if (folder.empty())
    GTEST_SKIP() << "no sample data";
  ComPtr<IDispatch> app = Create();
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  ComPtr<IDispatch> docs = Get(app.get(), "Documents");
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(docs.get(), "Add", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> doc(r.pdispVal);
  VariantClear(&r);
  ASSERT_EQ(DispatchCall(doc.get(), "Import", DISPATCH_METHOD, {VariantBstr(folder + "/us_states.shp")}, &r, &ei), S_OK)
      << ei.bstrDescription;
  ComPtr<IDispatch> layer(r.pdispVal);
  VariantClear(&r);
  ASSERT_EQ(DispatchCall(layer.get(), "LoadDataFile", DISPATCH_METHOD, {VariantBstr(folder + "/us_states.csv")}, &r, &ei),
            S_OK)
      << ei.bstrDescription;
  ASSERT_EQ(DispatchCall(doc.get(), "CreateHatchMap", DISPATCH_METHOD,
                         {VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantI4(1), VariantI4(3),
                          VariantI4(5)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  ComPtr<IDispatch> map(r.pdispVal);
  VariantClear(&r);
  ASSERT_TRUE(map);
  auto classLimit = [&](const char* which, int k) {
    VARIANT v;
    EXPECT_EQ(DispatchCall(map.get(), which, DISPATCH_PROPERTYGET, {VariantI4(k)}, &v), S_OK) << which << k;
    return v.dblVal;
  };
  std::vector<double> areas = SampleAreas();
  ASSERT_EQ(areas.size(), 49u);
  EXPECT_DOUBLE_EQ(classLimit("ClassMaxVal", 5), *std::max_element(areas.begin(), areas.end()));
  const double lowestTop = classLimit("ClassMaxVal", 1);

  // the layer's worksheet: a cell written through Cells reclassifies the map
  ComPtr<IDispatch> sheet = Get(layer.get(), "LinkedWorksheetDoc");
  ASSERT_TRUE(sheet);
  ASSERT_EQ(DispatchCall(sheet.get(), "Cells", DISPATCH_METHOD, {VariantBstr("C2")}, &r), S_OK);
  ComPtr<IDispatch> c2(r.pdispVal);
  VariantClear(&r);
  ASSERT_EQ(DispatchPut(c2.get(), "Value", VariantR8(5e6)), S_OK);
  EXPECT_DOUBLE_EQ(classLimit("ClassMaxVal", 5), 5e6);
  // the smallest areas, AL's among them no more, make the lowest class anew
  ASSERT_EQ(DispatchCall(sheet.get(), "Cells", DISPATCH_METHOD, {VariantI4(2), VariantI4(3)}, &r), S_OK);
  ComPtr<IDispatch> again(r.pdispVal);
  VariantClear(&r);
  ASSERT_EQ(DispatchPut(again.get(), "Value", VariantR8(1)), S_OK);
  EXPECT_DOUBLE_EQ(classLimit("ClassMinVal", 1), 1.0);
  EXPECT_LE(classLimit("ClassMaxVal", 1), lowestTop);

  // the sheet's window, shown for the client, holds what FindString found
  ComPtr<IDispatch> windows = Get(sheet.get(), "Windows");
  ASSERT_TRUE(windows);
  ASSERT_EQ(Value(windows.get(), "Count").lVal, 1);
  ASSERT_EQ(DispatchCall(windows.get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
  ComPtr<IDispatch> window(r.pdispVal);
  VariantClear(&r);
  auto activeRow = [&] {
    ComPtr<IDispatch> cell = Get(window.get(), "ActiveCell");
    return cell ? Value(cell.get(), "Row").lVal : -1;
  };
  // "New*" down column B: New Hampshire in row 29, then New Jersey
  const std::vector<VARIANT> find = {VariantBstr("New*"), VariantBool(false), VariantBool(false), VariantI4(1),
                                     VariantI4(2)};
  std::vector<VARIANT> first = find, next = find;
  first.push_back(VariantBool(false));
  next.push_back(VariantBool(true));
  ASSERT_EQ(DispatchCall(sheet.get(), "FindString", DISPATCH_METHOD, first, &r, &ei), S_OK) << ei.bstrDescription;
  EXPECT_EQ(activeRow(), 29);
  ASSERT_EQ(DispatchCall(sheet.get(), "FindString", DISPATCH_METHOD, next, &r), S_OK);
  EXPECT_EQ(activeRow(), 30);
  ASSERT_EQ(DispatchCall(sheet.get(), "FindString", DISPATCH_METHOD, first, &r), S_OK);
  EXPECT_EQ(activeRow(), 29);  // from the top again

  // the window's own members over the socket
  ASSERT_EQ(DispatchPut(window.get(), "Selection", VariantBstr("D:E")), S_OK);
  VARIANT selection = Value(window.get(), "Selection");
  ASSERT_EQ(selection.vt, VT_DISPATCH);
  ComPtr<IDispatch> selected(selection.pdispVal);
  VariantClear(&selection);
  EXPECT_EQ(Value(selected.get(), "Column").lVal, 4);
  EXPECT_EQ(Value(selected.get(), "LastColumn").lVal, 5);
  ASSERT_EQ(DispatchPut(window.get(), "LeftColumn", VariantBstr("AB")), S_OK);
  EXPECT_EQ(Value(window.get(), "LeftColumn").lVal, 28);
  EXPECT_EQ(DispatchCall(window.get(), "TopRow", DISPATCH_PROPERTYPUT, {VariantI4(3)}, nullptr, &ei), S_OK)
      << ei.bstrDescription;
  EXPECT_EQ(Value(window.get(), "TopRow").lVal, 3);

  selected.Reset();
  window.Reset();
  windows.Reset();
  again.Reset();
  c2.Reset();
  sheet.Reset();
  map.Reset();
  layer.Reset();
  doc.Reset();
  docs.Reset();
  EXPECT_EQ(DispatchCall(app.get(), "Quit", DISPATCH_METHOD, {}, nullptr), S_OK);
  app.Reset();
  EXPECT_EQ(WaitExit(pid), 0);
}

// A worksheet a client of the hidden program opened closes once the client
// lets go of it; the program, with no client left, ends.
TEST_F(ServerProcess, TheLastReleaseOfAHiddenProgramsWorksheetClosesIt)
{
  ComPtr<IDispatch> app = Create();
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  ComPtr<IDispatch> docs = Get(app.get(), "Documents");
  VARIANT r;
  const std::string csv = std::string(LX_SOURCE_DIR) + "/samples/us_states.csv";
  ASSERT_EQ(DispatchCall(docs.get(), "Open", DISPATCH_METHOD, {VariantBstr(csv)}, &r), S_OK);
  ComPtr<IDispatch> sheet(r.pdispVal);
  VariantClear(&r);
  ASSERT_EQ(DispatchCall(sheet.get(), "Range", DISPATCH_METHOD, {VariantBstr("A2")}, &r), S_OK);
  ComPtr<IDispatch> a2(r.pdispVal);
  VariantClear(&r);
  EXPECT_EQ(Value(docs.get(), "Count").lVal, 1);
  sheet.Reset();  // a range still holds the worksheet
  EXPECT_EQ(Value(docs.get(), "Count").lVal, 1);
  EXPECT_EQ(std::string(Value(a2.get(), "Value").bstrVal), "AL");
  a2.Reset();
  EXPECT_EQ(Value(docs.get(), "Count").lVal, 0);
  docs.Reset();
  app.Reset();
  EXPECT_EQ(WaitExit(pid), 0);
}

namespace {

std::string SampleFolder()
{
  for (const char* at : {LX_SOURCE_DIR "/../shared/samples", LX_SOURCE_DIR "/../../shared/samples", "/work/shared/samples"})
    if (std::filesystem::exists(std::string(at) + "/us_states.shp"))
      return at;
  return {};
}

VARIANT Columns(std::vector<int32_t> values)
{
  return VariantArray(ArrayToSafeArray(VT_I4, static_cast<int>(values.size()), values.data()));
}

// Pixels that differ between two pictures of the same size (-1: sizes differ).
// -1 when a picture cannot be read; pictures of different sizes (an export
// takes what the page shows, so a map that reaches past the boundaries
// widens it) differ in every pixel.
long DifferingPixels(const std::string& a, const std::string& b)
{
  CPicture pa, pb;
  if (!LoadPicture(a.c_str(), pa) || !LoadPicture(b.c_str(), pb))
    return -1;
  if (pa.width != pb.width || pa.height != pb.height)
    return std::max<long>(long(pa.width) * pa.height, long(pb.width) * pb.height);
  long n = 0;
  for (size_t i = 0; i < pa.pixels.size(); ++i)
    n += pa.pixels[i] != pb.pixels[i];
  return n;
}

} // namespace

// Every map kind with a sheet used without a window, made on one layer in
// turn: each replaces the one before and refuses a second of its own kind.
TEST_F(ServerProcess, AScriptMakesTheOtherMapKinds)
{
  const std::string folder = SampleFolder();
  if (folder.empty())
    GTEST_SKIP() << "no sample data";
  ComPtr<IDispatch> app = Create();
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Add", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> doc(r.pdispVal);
  ASSERT_EQ(DispatchCall(doc.get(), "Import", DISPATCH_METHOD, {VariantBstr(folder + "/us_states.shp")}, &r, &ei), S_OK)
      << ei.bstrDescription;
  ComPtr<IDispatch> layer(r.pdispVal);
  // the data file given to the first map links it
  const VARIANT none = VariantBstr("");
  ASSERT_EQ(DispatchCall(doc.get(), "CreateDensityMap", DISPATCH_METHOD,
                         {none, VariantBstr(folder + "/us_states.csv"), none, none, VariantI4(1), VariantI4(3)}, &r, &ei),
            S_OK)
      << ei.bstrDescription;
  EXPECT_EQ(r.vt, VT_DISPATCH);
  VariantClear(&r);
  EXPECT_EQ(Value(layer.get(), "DataFileName").bstrVal, folder + "/us_states.csv");
  EXPECT_EQ(DispatchCall(doc.get(), "CreateDensityMap", DISPATCH_METHOD, {}, &r, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Density map already created");

  // a column of the list outside the used columns names the list
  EXPECT_EQ(DispatchCall(doc.get(), "CreatePieMap", DISPATCH_METHOD, {Columns({3, 99}), none, none, none, none, VariantI4(1)},
                         &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(std::string(ei.bstrDescription).substr(0, 12), "Parameter 1 ") << ei.bstrDescription;
  ASSERT_EQ(DispatchCall(doc.get(), "CreatePieMap", DISPATCH_METHOD, {Columns({3, 6}), none, none, none, none, VariantI4(1)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  VariantClear(&r);
  EXPECT_EQ(DispatchCall(doc.get(), "CreatePieMap", DISPATCH_METHOD, {Columns({3}), none, none, none, none, VariantI4(1)},
                         &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Pie map already created");

  // by reference, for clients that pass arrays only so
  SAFEARRAY* cols = ArrayToSafeArray(VT_I4, 2, std::vector<int32_t>{3, 6}.data());
  VARIANT byRef;
  byRef.vt = VT_BYREF | VT_ARRAY | VT_I4;
  byRef.pparray = &cols;
  ASSERT_EQ(DispatchCall(doc.get(), "CreateBarMap2", DISPATCH_METHOD, {byRef, none, none, none, none, VariantI4(1)}, &r, &ei),
            S_OK)
      << ei.bstrDescription;
  VariantClear(&r);
  SafeArrayDestroy(cols);
  EXPECT_EQ(DispatchCall(doc.get(), "CreateBarMap", DISPATCH_METHOD, {Columns({3}), none, none, none, none, VariantI4(1)},
                         &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Bar map already created");

  ASSERT_EQ(DispatchCall(doc.get(), "CreateLineGraphMap", DISPATCH_METHOD, {none, none, none, none, VariantI4(1), VariantI4(3)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  VariantClear(&r);
  EXPECT_EQ(DispatchCall(doc.get(), "CreateLineGraphMap", DISPATCH_METHOD, {}, &r, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Line Graph map already created");

  ASSERT_EQ(DispatchCall(doc.get(), "CreateCartogramMap", DISPATCH_METHOD, {none, none, none, none, VariantI4(1), VariantI4(3)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  VariantClear(&r);
  EXPECT_EQ(DispatchCall(doc.get(), "CreateCartogramMap", DISPATCH_METHOD, {}, &r, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Cartogram map already created");

  // geocoding the linked worksheet: negative columns are refused, outputs too
  const std::vector<std::string> addressNamed{"", "", "AddressCol"};
  EXPECT_EQ(DispatchCall(doc.get(), "GeocodeAddress", DISPATCH_METHOD,
                         {VariantI4(1), VariantBstr(g_env.root), VariantI4(-1)}, &r, &ei, nullptr, addressNamed),
            DISP_E_EXCEPTION);
  EXPECT_EQ(std::string(ei.bstrDescription).substr(0, 12), "Parameter 6 ") << ei.bstrDescription;
  EXPECT_EQ(DispatchCall(doc.get(), "GeocodeAddress", DISPATCH_METHOD,
                         {VariantI4(1), VariantBstr(g_env.root), VariantI4(-2)}, &r, &ei, nullptr,
                         {"", "", "LonOutputCol"}),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Parameter 13 must be >= 0");
  // a format of no source does nothing
  EXPECT_EQ(DispatchCall(doc.get(), "GeocodeAddress", DISPATCH_METHOD, {VariantI4(4), VariantBstr(g_env.root)}, &r, &ei),
            S_FALSE);

  layer.Reset();
  ASSERT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  doc.Reset();
  app.Reset();
  EXPECT_EQ(WaitExit(pid), 0);
}

// The kinds made by the sheets of the symbol, prism, gradient, territory,
// contour, vector, flow and pin maps and by the post dialog, each on the
// states in turn: the map object of its kind, the second refused, and the
// picture changed by the map.
TEST_F(ServerProcess, AScriptMakesTheSheetMapKinds)
{
  const std::string folder = SampleFolder();
  if (folder.empty())
    GTEST_SKIP() << "no sample data";
  ComPtr<IDispatch> app = Create();
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Add", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> doc(r.pdispVal);
  ASSERT_EQ(DispatchCall(doc.get(), "Import", DISPATCH_METHOD, {VariantBstr(folder + "/us_states.shp")}, &r, &ei), S_OK)
      << ei.bstrDescription;
  ComPtr<IDispatch> layer(r.pdispVal);
  const VARIANT none = VariantBstr("");
  const std::string base = g_env.root + "/sheet_base.png";
  ASSERT_EQ(DispatchCall(doc.get(), "Export", DISPATCH_METHOD, {VariantBstr(base)}, &r, &ei), S_OK) << ei.bstrDescription;

  // the map object's type, and the picture differs from the plain states
  auto expectMap = [&](const char* what, long type) {
    SCOPED_TRACE(what);
    ASSERT_EQ(r.vt, VT_DISPATCH);
    ComPtr<IDispatch> map(r.pdispVal);
    VariantClear(&r);
    ASSERT_TRUE(map);
    EXPECT_EQ(Value(map.get(), "Type").lVal, type);
    const std::string png = g_env.root + "/sheet_" + what + ".png";
    ASSERT_EQ(DispatchCall(doc.get(), "Export", DISPATCH_METHOD, {VariantBstr(png)}, &r, &ei), S_OK)
        << ei.bstrDescription;
    EXPECT_GT(DifferingPixels(base, png), 100);
  };
  auto expectRefused = [&](const char* member, const std::vector<VARIANT>& args, const char* message) {
    EXPECT_EQ(DispatchCall(doc.get(), member, DISPATCH_METHOD, args, &r, &ei), DISP_E_EXCEPTION) << member;
    EXPECT_EQ(ei.bstrDescription, message) << member;
  };
  // the member makes the map: its object's type, and the picture changed
  auto made = [&](const char* member, const std::vector<VARIANT>& args, const char* what, long type) {
    ASSERT_EQ(DispatchCall(doc.get(), member, DISPATCH_METHOD, args, &r, &ei), S_OK) << ei.bstrDescription;
    expectMap(what, type);
  };

  // symbols sized by the area column; the data file linked by the first map
  ASSERT_NO_FATAL_FAILURE(made("CreateSymbolMap",
                               {none, VariantBstr(folder + "/us_states.csv"), none, none, VariantI4(1), VariantI4(3)},
                               "symbol", 6));
  expectRefused("CreateSymbolMap", {}, "Symbol map already created");

  // a colour method outside 1..3 is refused before anything else
  EXPECT_EQ(DispatchCall(doc.get(), "CreatePrismMap", DISPATCH_METHOD, {none, none, none, none, VariantI4(4)}, &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(std::string(ei.bstrDescription).substr(0, 12), "Parameter 5 ") << ei.bstrDescription;
  ASSERT_NO_FATAL_FAILURE(made("CreatePrismMap",
                               {none, none, none, none, VariantI4(3), VariantI4(1), VariantI4(3), VariantI4(6)},
                               "prism", 7));
  expectRefused("CreatePrismMap", {}, "Prism map already created");

  ASSERT_NO_FATAL_FAILURE(made("CreateGradientMap",
                               {none, none, none, none, VariantI4(1), VariantI4(3)}, "gradient", 11));
  expectRefused("CreateGradientMap", {}, "Gradient map already created");

  ASSERT_NO_FATAL_FAILURE(made("CreateContourMap",
                               {none, none, none, none, VariantI4(1), VariantI4(3)}, "contour", 14));
  expectRefused("CreateContourMap", {}, "Contour map already created");

  ASSERT_NO_FATAL_FAILURE(made("CreateVectorMap", {none, none, none, none, VariantI4(1), VariantI4(3)}, "vector", 15));
  expectRefused("CreateVectorMap", {}, "Vector map already created");

  EXPECT_EQ(DispatchCall(doc.get(), "CreateTerritoryMap", DISPATCH_METHOD,
                         {Columns({3, 99}), none, none, none, none, VariantI4(1)}, &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(std::string(ei.bstrDescription).substr(0, 12), "Parameter 1 ") << ei.bstrDescription;
  ASSERT_NO_FATAL_FAILURE(made("CreateTerritoryMap",
                               {Columns({3, 6}), none, none, none, none, VariantI4(1)}, "territory", 12));
  expectRefused("CreateTerritoryMap", {Columns({3})}, "Territory map already created");

  // posted names beside the territories; a second post is refused
  ASSERT_EQ(DispatchCall(doc.get(), "CreatePostMap", DISPATCH_METHOD, {Columns({2}), none, none, none, none, VariantI4(1)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  ASSERT_EQ(r.vt, VT_DISPATCH);
  EXPECT_TRUE(r.pdispVal);
  VariantClear(&r);
  expectRefused("CreatePostMap", {Columns({2})}, "Post Data already created");

  // overlaying curves needs curves: the states have none
  expectRefused("CreateFlowMap", {none, none, none, none, VariantI4(1), VariantI4(1), VariantI4(0), VariantI4(3)},
                "No suitable boundaries on the current layer can be used to create the specified map");
  // connecting the ends: the end ID column is checked (parameter 7), then
  // flows from each state to the next one of a file of its own
  const std::string flows = g_env.root + "/flows.csv";
  {
    std::ofstream f(flows);
    f << "PID,EPID,Value\nAL,AZ,10\nAZ,CA,20\nCA,CO,30\nCO,AL,40\nTX,NY,50\n";
  }
  EXPECT_EQ(DispatchCall(doc.get(), "CreateFlowMap", DISPATCH_METHOD,
                         {none, VariantBstr(flows), none, none, VariantI4(2), VariantI4(1), VariantI4(9), VariantI4(3)}, &r,
                         &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(std::string(ei.bstrDescription).substr(0, 12), "Parameter 7 ") << ei.bstrDescription;
  ASSERT_NO_FATAL_FAILURE(made("CreateFlowMap",
                               {none, none, none, none, VariantI4(2), VariantI4(1), VariantI4(2), VariantI4(3)},
                               "flow", 10));
  expectRefused("CreateFlowMap", {}, "Flow map already created");

  // pins at the centroids on a layer of their own: coordinates from
  // columns 4 and 5
  ASSERT_EQ(DispatchCall(Get(doc.get(), "Layers").get(), "AddLayer", DISPATCH_METHOD, {VariantBstr("pins")}, &r), S_OK);
  VariantClear(&r);
  expectRefused("CreatePinMap", {}, "Insufficient data in worksheet");
  EXPECT_EQ(DispatchCall(doc.get(), "CreatePinMap", DISPATCH_METHOD, {VariantBstr(folder + "/us_states.csv"), none, VariantI4(5)},
                         &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(std::string(ei.bstrDescription).substr(0, 12), "Parameter 3 ") << ei.bstrDescription;
  // a location table wanted and none given or held: refused with 5057
  EXPECT_EQ(DispatchCall(doc.get(), "CreatePinMap", DISPATCH_METHOD,
                         {VariantBstr(folder + "/us_states.csv"), none, VariantI4(3)}, &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Insufficient data in worksheet");
  ASSERT_EQ(DispatchCall(doc.get(), "CreatePinMap", DISPATCH_METHOD,
                         {VariantBstr(folder + "/us_states.csv"), none, VariantI4(1), VariantI4(14), VariantBool(true),
                          VariantI4(1), VariantI4(4), VariantI4(5), VariantI4(2)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  expectMap("pin", 8);
  expectRefused("CreatePinMap", {}, "Pin map already created");

  layer.Reset();
  ASSERT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  doc.Reset();
  app.Reset();
  EXPECT_EQ(WaitExit(pid), 0);
}

// A layer of points: a density map needs areas (5097) where a hatch map
// takes them; a worksheet of one used column is too little (5057).
TEST_F(ServerProcess, ADensityMapNeedsAreasAndAMapNeedsTwoColumns)
{
  ComPtr<IDispatch> app = Create();
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Add", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> doc(r.pdispVal);
  ComPtr<IDispatch> shapes = Get(doc.get(), "ActiveShapes");
  ASSERT_TRUE(shapes);
  ASSERT_NO_FATAL_FAILURE(AddNamedPoints(shapes.get(), 3, nullptr));
  const std::string two = g_env.root + "/points.csv", one = g_env.root + "/one.csv";
  {
    std::ofstream f(two);
    f << "PID,Value\nP1,10\nP2,20\nP3,30\n";
    std::ofstream g(one);
    g << "PID\nP1\nP2\nP3\n";
  }
  const VARIANT none = VariantBstr("");
  EXPECT_EQ(DispatchCall(doc.get(), "CreateDensityMap", DISPATCH_METHOD,
                         {none, VariantBstr(two), none, none, VariantI4(1), VariantI4(2)}, &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "No suitable boundaries on the current layer can be used to create the specified map");
  // the same layer and data make a hatch map
  ASSERT_EQ(DispatchCall(doc.get(), "CreateHatchMap", DISPATCH_METHOD,
                         {none, VariantBstr(two), none, none, VariantI4(1), VariantI4(2), VariantI4(2)}, &r, &ei),
            S_OK)
      << ei.bstrDescription;
  VariantClear(&r);
  // one used column, linked by the call itself: refused after the link
  EXPECT_EQ(DispatchCall(doc.get(), "CreateSymbolMap", DISPATCH_METHOD, {none, VariantBstr(one), none, none, VariantI4(1)},
                         &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Insufficient data in worksheet");
  EXPECT_EQ(Value(Get(doc.get(), "ActiveLayer").get(), "DataFileName").bstrVal, one);

  // distances between the points in a new worksheet; identifiers without
  // an object are left out, and no identifiers on a side does nothing
  ComPtr<IDispatch> docs = Get(app.get(), "Documents");
  const LONG documents = Value(docs.get(), "Count").lVal;
  auto texts = [](std::vector<std::string> values) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<uint32_t>(values.size()));
    for (int32_t i = 0; i < static_cast<int32_t>(values.size()); ++i) {
      VARIANT v = VariantBstr(values[static_cast<size_t>(i)]);
      SafeArrayPutElement(a, &i, &v);
    }
    return VariantArray(a);
  };
  ASSERT_EQ(DispatchCall(doc.get(), "TabulatedDistance", DISPATCH_METHOD, {texts({"P1", "P2", "P9"}), texts({"P3"})}, &r, &ei),
            S_OK)
      << ei.bstrDescription;
  EXPECT_EQ(Value(docs.get(), "Count").lVal, documents + 1);
  ASSERT_EQ(DispatchCall(doc.get(), "TabulatedDistance", DISPATCH_METHOD, {texts({}), texts({"P3"})}, &r, &ei), S_OK);
  EXPECT_EQ(Value(docs.get(), "Count").lVal, documents + 1);

  // a backdrop of an area, made on a new layer of the name given
  const double square[] = {1, 1, 3, 1, 3, 3, 1, 3};
  ASSERT_EQ(DispatchCall(shapes.get(), "AddPolygon", DISPATCH_METHOD,
                         {VariantBool(false), VariantArray(ArrayToSafeArray(VT_R8, 8, square))}, &r, &ei),
            S_OK)
      << ei.bstrDescription;
  VariantClear(&r);
  ComPtr<IDispatch> layers = Get(doc.get(), "Layers");
  const LONG count = Value(layers.get(), "Count").lVal;
  ASSERT_EQ(DispatchCall(doc.get(), "CreateBackdrop", DISPATCH_METHOD,
                         {VariantBool(false), VariantR8(0.1), VariantBool(true), VariantBstr("backdrop"), VariantI4(2),
                          VariantI4(64), VariantI4(64)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  EXPECT_EQ(Value(layers.get(), "Count").lVal, count + 1);

  // the whole map moved and sized; a zero width changes nothing
  ASSERT_EQ(DispatchCall(doc.get(), "MoveSizeAllLayers", DISPATCH_METHOD,
                         {VariantBool(true), VariantBool(true), VariantI4(0), VariantR8(2), VariantR8(2), VariantR8(4),
                          VariantR8(5)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  EXPECT_NEAR(Value(doc.get(), "AllLayersLeft").dblVal, 2, 0.02);
  EXPECT_NEAR(Value(doc.get(), "AllLayersTop").dblVal, 2, 0.02);
  EXPECT_NEAR(Value(doc.get(), "AllLayersWidth").dblVal, 4, 0.02);
  EXPECT_NEAR(Value(doc.get(), "AllLayersHeight").dblVal, 5, 0.02);
  ASSERT_EQ(DispatchCall(doc.get(), "MoveSizeAllLayers", DISPATCH_METHOD,
                         {VariantBool(true), VariantBool(true), VariantI4(0), VariantR8(0), VariantR8(0), VariantR8(0),
                          VariantR8(5)},
                         &r, &ei),
            S_OK);
  EXPECT_NEAR(Value(doc.get(), "AllLayersLeft").dblVal, 2, 0.02);
  layers.Reset();
  docs.Reset();

  shapes.Reset();
  ASSERT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  doc.Reset();
  app.Reset();
  EXPECT_EQ(WaitExit(pid), 0);
}

// The Query Map Data command without its dialog, from a second process: the
// objects nearest a statistic, a value, an object's value or a rank of the
// hatch map's variable.
TEST_F(ServerProcess, AMapDataQuerySelectsTheObjectsNearestTheValueAsked)
{
  ComPtr<IDispatch> app = Create();
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Add", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> doc(r.pdispVal);
  ComPtr<IDispatch> shapes = Get(doc.get(), "ActiveShapes");
  ASSERT_TRUE(shapes);
  std::vector<ComPtr<IDispatch>> points;
  ASSERT_NO_FATAL_FAILURE(AddNamedPoints(shapes.get(), 5, &points));
  const std::string data = g_env.root + "/querydata.csv";
  {
    std::ofstream f(data);
    f << "PID,Value\nP1,10\nP2,40\nP3,20\nP4,50\nP5,30\n";
  }
  const VARIANT none = VariantBstr("");
  ASSERT_EQ(DispatchCall(doc.get(), "CreateHatchMap", DISPATCH_METHOD,
                         {none, VariantBstr(data), none, none, VariantI4(1), VariantI4(2), VariantI4(2)}, &r, &ei),
            S_OK)
      << ei.bstrDescription;
  VariantClear(&r);
  auto selected = [&] {
    std::string out;
    for (int i = 0; i < 5; ++i)
      if (Value(points[static_cast<size_t>(i)].get(), "Selected").boolVal == VARIANT_TRUE)
        out += "P" + std::to_string(i + 1);
    return out;
  };
  struct Case {
    std::vector<VARIANT> args;
    std::vector<std::string> named;
    const char* selected;
  } cases[] = {
      {{VariantI4(2), VariantI4(2)}, {"Method", "nObjs"}, "P2P4"},              // nearest the largest
      {{VariantI4(9), VariantI4(1)}, {"Method", "NthVal"}, "P1"},               // the first value
      {{VariantI4(7), VariantR8(33)}, {"Method", "dVal"}, "P5"},                // nearest 33
      {{VariantI4(8), VariantBstr("P3")}, {"Method", "PID"}, "P3"},             // the value of P3
      {{VariantI4(3), VariantI4(3)}, {"Method", "nObjs"}, "P2P3P5"},            // nearest the mean, 30
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DispatchCall(doc.get(), "QueryMapData", DISPATCH_METHOD, c.args, &r, &ei, nullptr, c.named), S_OK)
        << c.named[0] << " " << c.args[0].lVal << ": " << ei.bstrDescription;
    EXPECT_EQ(selected(), c.selected) << "method " << c.args[0].lVal;
  }
  // an identifier without data names the variable's column
  EXPECT_EQ(DispatchCall(doc.get(), "QueryMapData", DISPATCH_METHOD, {VariantI4(8), VariantBstr("P9")}, &r, &ei, nullptr,
                         {"Method", "PID"}),
            DISP_E_EXCEPTION);
  EXPECT_NE(ei.bstrDescription.find("PID is invalid"), std::string::npos) << ei.bstrDescription;
  EXPECT_NE(ei.bstrDescription.find("Value"), std::string::npos) << ei.bstrDescription;
  EXPECT_EQ(DispatchCall(doc.get(), "QueryMapData", DISPATCH_METHOD, {VariantI4(10)}, &r, &ei, nullptr, {"Method"}),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Parameter 2 must be >= 1 and <= 9");
  // Show with no count shows every object again
  ASSERT_EQ(DispatchPut(points[0].get(), "Visible", VariantBool(false)), S_OK);
  ASSERT_EQ(DispatchCall(doc.get(), "QueryMapData", DISPATCH_METHOD, {VariantI4(2), VariantI4(0)}, &r, &ei, nullptr,
                         {"Action", "nObjs"}),
            S_OK)
      << ei.bstrDescription;
  EXPECT_EQ(Value(points[0].get(), "Visible").boolVal, VARIANT_TRUE);
  // a hidden layer is refused before anything else
  ASSERT_EQ(DispatchPut(Get(doc.get(), "ActiveLayer").get(), "Visible", VariantBool(false)), S_OK);
  EXPECT_EQ(DispatchCall(doc.get(), "QueryMapData", DISPATCH_METHOD, {VariantI4(10)}, &r, &ei, nullptr, {"Method"}),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "The layer must be visible and unlocked for this operation");

  points.clear();
  shapes.Reset();
  ASSERT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  doc.Reset();
  app.Reset();
  EXPECT_EQ(WaitExit(pid), 0);
}

// The Reproject Data File command's conversion without its dialog: the X and
// Y columns of a data file from longitude and latitude to UTM zone 14, as
// cs2cs puts them.
TEST_F(ServerProcess, ADataFilesCoordinatesAreProjectedIntoTheOutputFile)
{
  if (std::system("command -v cs2cs >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the cs2cs tool is not installed";
  ComPtr<IDispatch> app = Create();
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Add", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> doc(r.pdispVal);
  auto projection = [&](LONG type) {
    VARIANT made;
    EXPECT_EQ(DispatchCall(doc.get(), "CreateProjectionObject", DISPATCH_METHOD, {}, &made), S_OK);
    ComPtr<IDispatch> p(made.pdispVal);
    EXPECT_EQ(DispatchPut(p.get(), "ProjectionType", VariantI4(type)), S_OK);
    return p;
  };
  ComPtr<IDispatch> lonLat = projection(0), utm = projection(4);
  ASSERT_EQ(DispatchPut(utm.get(), "UTMZone", VariantI4(14)), S_OK);
  const std::string input = g_env.root + "/towns.csv", output = g_env.root + "/towns_utm.csv";
  const double points[][2] = {{-97.3375, 37.6922}, {-98.4936, 29.4241}, {-99.1, 40.2}};
  {
    std::ofstream f(input);
    f << "Name,Lon,Lat\n";
    for (const auto& p : points)
      f << "P," << p[0] << "," << p[1] << "\n";
  }
  const VARIANT in = VariantBstr(input), out = VariantBstr(output);
  // columns outside the used ones, and an unknown projection
  EXPECT_EQ(DispatchCall(doc.get(), "ProjectDataFile", DISPATCH_METHOD,
                         {in, VariantI4(2), VariantI4(4), out, VariantDispatch(lonLat.get()), VariantDispatch(utm.get()),
                          VariantBool(false)},
                         &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Parameter 3 must be >= 1 and <= 3");
  ComPtr<IDispatch> unknown = projection(-1);
  EXPECT_EQ(DispatchCall(doc.get(), "ProjectDataFile", DISPATCH_METHOD,
                         {in, VariantI4(2), VariantI4(3), out, VariantDispatch(unknown.get()), VariantDispatch(utm.get()),
                          VariantBool(false)},
                         &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Cannot project unknown coordinates");
  EXPECT_FALSE(std::filesystem::exists(output));
  // equal projections write nothing
  ASSERT_EQ(DispatchCall(doc.get(), "ProjectDataFile", DISPATCH_METHOD,
                         {in, VariantI4(2), VariantI4(3), out, VariantDispatch(utm.get()), VariantDispatch(utm.get()),
                          VariantBool(false)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  EXPECT_FALSE(std::filesystem::exists(output));
  ASSERT_EQ(DispatchCall(doc.get(), "ProjectDataFile", DISPATCH_METHOD,
                         {in, VariantI4(2), VariantI4(3), out, VariantDispatch(lonLat.get()), VariantDispatch(utm.get()),
                          VariantBool(false)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  std::ifstream written(output);
  ASSERT_TRUE(written) << output;
  std::string line;
  std::getline(written, line); // the header
  for (const auto& p : points) {
    ASSERT_TRUE(std::getline(written, line));
    double x = 0, y = 0;
    const size_t first = line.find(','), second = line.find(',', first + 1);
    ASSERT_NE(second, std::string::npos) << line;
    x = std::strtod(line.c_str() + first + 1, nullptr);
    y = std::strtod(line.c_str() + second + 1, nullptr);
    char command[256];
    std::snprintf(command, sizeof command,
                  "echo %.6f %.6f | cs2cs -f %%.3f +proj=longlat +datum=WGS84 +to +proj=utm +zone=14 +datum=WGS84",
                  p[0], p[1]);
    FILE* tool = popen(command, "r");
    ASSERT_TRUE(tool);
    double ex = 0, ey = 0;
    ASSERT_EQ(std::fscanf(tool, "%lf %lf", &ex, &ey), 2);
    pclose(tool);
    EXPECT_NEAR(x, ex, 1.0) << line;
    EXPECT_NEAR(y, ey, 1.0) << line;
  }
  // a projection object deleted by the client, and two left for the
  // Application's release to delete: the hidden server still ends
  EXPECT_EQ(DispatchCall(lonLat.get(), "Delete", DISPATCH_METHOD, {}, &r), S_OK);
  lonLat.Reset();
  utm.Reset();
  unknown.Reset();
  ASSERT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  doc.Reset();
  app.Reset();
  EXPECT_EQ(WaitExit(pid), 0);
}

// A visible program: the document's window in the picture of the main
// frame, the active window and document, the window's place and state, the
// rulers, the arrangement, closing by the window.
TEST_F(ServerProcess, AVisibleProgramShowsTheScriptsWindow)
{
  const std::string before = g_env.root + "/before.png", after = g_env.root + "/after.png";
  const std::string shot = g_env.root + "/shot.png";
  setenv("LX_AUTOMATION_SHOT", shot.c_str(), 1);
  ComPtr<IDispatch> app = Create();
  unsetenv("LX_AUTOMATION_SHOT");
  ASSERT_TRUE(app);
  int pid = com::LastServerProcess();
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchPut(app.get(), "Visible", VariantBool(true)), S_OK);
  ASSERT_TRUE(std::filesystem::exists(shot));
  std::filesystem::rename(shot, before);
  ASSERT_EQ(DispatchGet(app.get(), "ActiveWindow", &r), S_OK);
  EXPECT_EQ(r.pdispVal, nullptr);

  ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Add", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> doc(r.pdispVal);
  ASSERT_TRUE(std::filesystem::exists(shot));
  std::filesystem::copy_file(shot, after, std::filesystem::copy_options::overwrite_existing);
  // LX_KEEP_SHOT=<file.png> keeps the picture for a look after the run
  if (const char* keep = std::getenv("LX_KEEP_SHOT"))
    std::filesystem::copy_file(after, keep, std::filesystem::copy_options::overwrite_existing);
  // the document's window is in the picture: a good part of it changed
  CPicture picture;
  ASSERT_TRUE(LoadPicture(after.c_str(), picture));
  EXPECT_GT(DifferingPixels(before, after), picture.width * picture.height / 20);
  EXPECT_NE(std::string(Value(app.get(), "Caption").bstrVal).find("Map1"), std::string::npos);

  ComPtr<IDispatch> window = Get(app.get(), "ActiveWindow");
  ASSERT_TRUE(window);
  EXPECT_EQ(Value(window.get(), "Caption").bstrVal, "Map1");
  EXPECT_EQ(Value(window.get(), "Active").boolVal, VARIANT_TRUE);
  ComPtr<IDispatch> active = Get(app.get(), "ActiveDocument");
  EXPECT_EQ(Value(active.get(), "Name").bstrVal, Value(doc.get(), "Name").bstrVal);

  // hidden again, without document tabs (a tab always fills the area): the
  // window is restored, then moved and sized in the MDI area
  ASSERT_EQ(DispatchPut(app.get(), "Visible", VariantBool(false)), S_OK);
  ASSERT_EQ(DispatchPut(window.get(), "WindowState", VariantI4(3)), S_OK);
  EXPECT_EQ(Value(window.get(), "WindowState").lVal, 3);
  ASSERT_EQ(DispatchPut(window.get(), "Left", VariantI4(10)), S_OK);
  ASSERT_EQ(DispatchPut(window.get(), "Top", VariantI4(20)), S_OK);
  ASSERT_EQ(DispatchPut(window.get(), "Width", VariantI4(300)), S_OK);
  ASSERT_EQ(DispatchPut(window.get(), "Height", VariantI4(200)), S_OK);
  EXPECT_EQ(Value(window.get(), "Left").lVal, 10);
  EXPECT_EQ(Value(window.get(), "Top").lVal, 20);
  EXPECT_EQ(Value(window.get(), "Width").lVal, 300);
  EXPECT_EQ(Value(window.get(), "Height").lVal, 200);
  ASSERT_EQ(DispatchPut(window.get(), "Left", VariantI4(40)), S_OK); // the size stays
  EXPECT_EQ(Value(window.get(), "Width").lVal, 300);
  EXPECT_EQ(DispatchCall(window.get(), "Width", DISPATCH_PROPERTYPUT, {VariantI4(0)}, nullptr, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Parameter Width must be > 0");
  EXPECT_EQ(DispatchPut(window.get(), "WindowState", VariantI4(7)), E_INVALIDARG);
  ASSERT_EQ(DispatchPut(window.get(), "WindowState", VariantI4(1)), S_OK);
  EXPECT_EQ(Value(window.get(), "WindowState").lVal, 1);
  ASSERT_EQ(DispatchPut(window.get(), "Left", VariantI4(5)), S_OK); // a maximised active window is restored first
  EXPECT_EQ(Value(window.get(), "WindowState").lVal, 3);
  EXPECT_EQ(Value(window.get(), "Left").lVal, 5);
  // tiled alone, the window fills the area's width
  ASSERT_EQ(DispatchCall(Get(app.get(), "Windows").get(), "Arrange", DISPATCH_METHOD, {VariantI4(2)}, nullptr), S_OK);
  EXPECT_EQ(Value(window.get(), "Left").lVal, 0);
  EXPECT_EQ(Value(window.get(), "Top").lVal, 0);
  EXPECT_GT(Value(window.get(), "Width").lVal, 300);

  ComPtr<IDispatch> ruler = Get(window.get(), "HorizontalRuler");
  ASSERT_TRUE(ruler);
  ASSERT_EQ(DispatchPut(ruler.get(), "RulerDivisions", VariantI4(8)), S_OK);
  EXPECT_EQ(Value(ruler.get(), "RulerDivisions").lVal, 8);
  ASSERT_EQ(DispatchPut(window.get(), "ShowRulers", VariantBool(true)), S_OK);
  EXPECT_EQ(Value(window.get(), "ShowRulers").boolVal, VARIANT_TRUE);

  // the manager panes follow the document's members
  ASSERT_EQ(DispatchPut(doc.get(), "ShowInsetManager", VariantBool(false)), S_OK);
  EXPECT_EQ(Value(doc.get(), "ShowInsetManager").boolVal, 0);
  ASSERT_EQ(DispatchPut(doc.get(), "ShowInsetManager", VariantBool(true)), S_OK);
  EXPECT_EQ(Value(doc.get(), "ShowInsetManager").boolVal, VARIANT_TRUE);

  // centimetres for the active map document, and for the program
  ASSERT_EQ(DispatchPut(app.get(), "PageUnits", VariantI4(2)), S_OK);
  EXPECT_EQ(Value(doc.get(), "PageUnits").lVal, 2);

  // the window closes its document without saving
  ASSERT_EQ(DispatchCall(window.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Value(Get(app.get(), "Documents").get(), "Count").lVal, 0);
  EXPECT_EQ(DispatchGet(window.get(), "Caption", &r), RPC_E_DISCONNECTED);

  ruler.Reset();
  window.Reset();
  active.Reset();
  doc.Reset();
  ASSERT_EQ(DispatchPut(app.get(), "Visible", VariantBool(false)), S_OK);
  app.Reset();
  EXPECT_EQ(WaitExit(pid), 0);
}
