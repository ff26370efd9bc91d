/*
 * Tests automation between processes over Unix sockets. Some tests start this same program again
 * as a server, found through a registry entry, and drive its Thing objects through proxies; others
 * register the class factory in this process and reach it by proxies or hand-made frames. The
 * in-process server is served either by reader threads or by PollLoop, a small poll()-based call
 * loop. The tests share one runtime folder, which holds the sockets and the running-object table,
 * so a test that starts servers drops its proxies and waits for those processes before it ends.
 * CThing's live count and wait hook let a test see inside the server's side.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "com/Wire.h"
#include "sample_server.h"
#include "win/registry.h"

namespace {

// Every test of this program shares one registry store and one runtime
// folder, made before anything reads them; a started server inherits both.
struct Environment {
  // Stays empty in a server process, which therefore never removes the folders it shares with its
  // client.
  std::string root;
  Environment()
  {
    if (std::getenv("LX_COM_SERVE"))
      return; // a server process: the client's folders
    // mkdtemp writes the name it chose over the X's, so this has to be an array that can be
    // changed and not a pointer to a literal.
    char tmpl[] = "/tmp/lx_com_test_XXXXXX";
    root = mkdtemp(tmpl);
    std::filesystem::create_directories(root + "/run");
    // create_directories makes the folder with the umask's mode; chmod closes it to other users
    // whatever the umask is.
    chmod((root + "/run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("LX_REGISTRY_FILE", (root + "/registry").c_str(), 1);
  }
  ~Environment()
  {
    if (!root.empty()) {
      // With an error_code remove_all does not throw for a file it can't remove, which matters
      // inside a destructor.
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    }
  }
};
// A global, so its constructor sets the variables before main, and with that before any test runs.
Environment g_env;

std::string SelfPath()
{
  // The link gives the absolute path of the running program, which does not depend on the current
  // folder or on how the program was started.
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

void RegisterThingServer()
{
  HKEY key;
  std::string sub = "CLSID\\" + GuidToString(sample::ThingClass()) + "\\LocalServer32";
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, sub.c_str(), &key), ERROR_SUCCESS);
  // The quotes keep a path with spaces together, and the filter makes the started copy run just
  // the Serve test.
  std::string cmd = "\"" + SelfPath() + "\" --gtest_filter=LocalServerProcess.Serve";
  // A REG_SZ value is stored with its terminating zero, hence size() + 1.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(cmd.c_str()),
                 static_cast<DWORD>(cmd.size() + 1));
  RegCloseKey(key);
}

// Creates a Thing in a new server process.
ComPtr<IDispatch> CreateThing(HRESULT* hr)
{
  RegisterThingServer();
  // The variable is set only while the server is started: the new process inherits it and knows it
  // has to serve, and this process must not carry it further. Attach then takes over the reference
  // the call returned without adding one; on failure the pointer is simply empty.
  setenv("LX_COM_SERVE", "1", 1);
  IDispatch* d = nullptr;
  *hr = CoCreateInstance(sample::ThingClass(), nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                         reinterpret_cast<void**>(&d));
  unsetenv("LX_COM_SERVE");
  return ComPtr<IDispatch>::Attach(d);
}

// The server process: serves Things until its last client has gone.
TEST(LocalServerProcess, Serve)
{
  // In an ordinary run of the whole program this test must step aside, or it would wait here for
  // clients.
  if (!std::getenv("LX_COM_SERVE"))
    GTEST_SKIP() << "runs only as the server process of the other tests";
  std::atomic<bool> had{false};
  std::atomic<bool> done{false};
  // The hook runs when a connection has closed, so the count of 0 before the first client arrives
  // does not end the server. done is atomic because the waiting loop below reads it from another
  // thread.
  com::SetConnectionClosedHook([&] {
    if (com::ConnectionCount() == 0)
      done = true;
  });
  auto* factory = new sample::CThingFactory;
  DWORD cookie = 0, active = 0;
  // The exit code tells the parent what happened: 4 when the class could not be registered, 5 when
  // the time ran out, 0 when the last client left.
  if (CoRegisterClassObject(sample::ThingClass(), factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie) < 0)
    ::_exit(4);
  // The registration keeps its own reference, so the creator's can go; the same holds for the
  // running object below.
  factory->Release();
  auto* running = new sample::CThing;
  RegisterActiveObject(static_cast<IDispatch*>(running), sample::ThingClass(), ACTIVEOBJECT_STRONG, &active);
  running->Release();
  auto start = std::chrono::steady_clock::now();
  // The limit of 60 seconds keeps a server whose client never came or never left from staying
  // behind for good.
  while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    had = had || com::ConnectionCount() > 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // _exit runs no destructors, so the entry in the running-object table and the listener have to
  // be taken down by hand first.
  RevokeActiveObject(active, nullptr);
  com::StopLocalServer();
  ::_exit(done ? 0 : 5);
}

TEST(LocalServer, SecondProcessCreatesCallsAndEndsWithItsClient)
{
  HRESULT hr;
  ComPtr<IDispatch> thing = CreateThing(&hr);
  ASSERT_EQ(hr, S_OK) << HResultName(hr);
  int pid = com::LastServerProcess();
  ASSERT_GT(pid, 0);

  VARIANT r;
  // The Pid property is answered by the object itself. That it equals the started process and
  // differs from our own shows the call really crossed over.
  ASSERT_EQ(DispatchGet(thing.get(), "Pid", &r), S_OK);
  EXPECT_EQ(r.lVal, pid);
  EXPECT_NE(r.lVal, getpid());
  // The text "2.5" and the lower-case name are deliberate: conversion and name lookup work through
  // the proxy as they do on a local object.
  ASSERT_EQ(DispatchPut(thing.get(), "width", VariantBstr("2.5")), S_OK);
  ASSERT_EQ(DispatchGet(thing.get(), "Width", &r), S_OK);
  EXPECT_EQ(r.vt, VT_R8);
  EXPECT_EQ(r.dblVal, 2.5);

  EXCEPINFO ei;
  EXPECT_EQ(DispatchCall(thing.get(), "Width", DISPATCH_PROPERTYPUT, {VariantI4(0)}, nullptr, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrSource, "Sample.Thing.1");
  EXPECT_EQ(ei.bstrDescription, "Parameter Width must be > 0");
  EXPECT_EQ(ei.dwHelpContext, 0x31421u);
  EXPECT_EQ(ei.wCode, 0u);
  // the server's own code comes over, and its deferred text is filled in there
  EXPECT_EQ(DispatchCall(thing.get(), "Width", DISPATCH_PROPERTYPUT, {VariantI4(-1000)}, nullptr, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.wCode, 1422u);
  EXPECT_EQ(ei.scode, 0);
  EXPECT_EQ(ei.bstrDescription, "Width far below 0");
  EXPECT_EQ(ei.pfnDeferredFillIn, nullptr);
  EXPECT_EQ(ei.dwHelpContext, 0x31422u);
  // 99 is a marker: the 0 checked afterwards can only have been written by the call.
  UINT argErr = 99;
  EXPECT_EQ(DispatchCall(thing.get(), "Width", DISPATCH_PROPERTYPUT, {VariantBstr("abc")}, nullptr, &ei, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  std::string bad = "NoSuchMember";
  LPOLESTR name = bad.data();
  DISPID id;
  EXPECT_EQ(thing->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
  DISPPARAMS none;
  EXPECT_EQ(thing->Invoke(777, GUID_NULL, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);

  // a by-reference argument comes back changed
  double value = 21;
  VARIANT ref;
  // The server can't reach this process's memory, so the double is sent over and the changed value
  // is written back here once the reply has come: 21 becomes 42.
  ref.vt = VT_BYREF | VT_R8;
  ref.pdblVal = &value;
  ASSERT_EQ(DispatchCall(thing.get(), "Twice", DISPATCH_METHOD, {ref}, nullptr), S_OK);
  EXPECT_EQ(value, 42);

  // objects and enumerators cross; an array goes there and back
  ASSERT_EQ(DispatchGet(thing.get(), "Child", &r), S_OK);
  ASSERT_EQ(r.vt, VT_DISPATCH);
  ComPtr<IDispatch> child(r.pdispVal);
  VARIANT w;
  ASSERT_EQ(DispatchGet(child.get(), "Width", &w), S_OK);
  EXPECT_EQ(w.dblVal, 1);
  ASSERT_EQ(DispatchGet(thing.get(), "_NewEnum", &r), S_OK);
  ASSERT_EQ(r.vt, VT_UNKNOWN);
  auto e = ComPtr<IUnknown>(r.punkVal).As<IEnumVARIANT>(IID_IEnumVARIANT);
  ASSERT_TRUE(e);
  VARIANT items[4];
  ULONG got = 0;
  // Four items are asked for and three exist, so the answer is S_FALSE and only items[0] to
  // items[2] are filled.
  EXPECT_EQ(e->Next(4, items, &got), S_FALSE);
  ASSERT_EQ(got, 3u);
  EXPECT_EQ(items[0].lVal, 10);
  EXPECT_EQ(items[1].bstrVal, "b");
  EXPECT_EQ(items[2].dblVal, 2.5);
  // The elements are i * 0.5, so the last one, index 999, must come back as 499.5.
  SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, 1000);
  for (LONG i = 0; i < 1000; ++i) {
    double d = i * 0.5;
    SafeArrayPutElement(psa, &i, &d);
  }
  ASSERT_EQ(DispatchCall(thing.get(), "Echo", DISPATCH_METHOD, {VariantArray(psa)}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_ARRAY | VT_R8);
  ASSERT_EQ(SafeArrayTotalCount(r.parray), 1000u);
  LONG at = 999;
  double last = 0;
  SafeArrayGetElement(r.parray, &at, &last);
  EXPECT_EQ(last, 499.5);
  // a text that is not UTF-8 is not sent
  EXPECT_EQ(DispatchCall(thing.get(), "Echo", DISPATCH_METHOD, {VariantBstr("caf\xC3\xA9")}, &r), S_OK);
  EXPECT_EQ(r.bstrVal, "caf\xC3\xA9");

  // the last reference ends the connection and the server's life
  e.Reset();
  child.Reset();
  thing.Reset();
  int status = -1;
  ASSERT_TRUE(com::WaitServerProcess(pid, 20000, &status));
  EXPECT_TRUE(WIFEXITED(status));
  // Code 0 is what Serve gives when the hook ended it; 5 would mean it merely ran out of time.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LocalServer, TwoCreationsGiveTwoProcessesAndTheActiveObjectIsReached)
{
  HRESULT hr1, hr2;
  ComPtr<IDispatch> a = CreateThing(&hr1);
  int pidA = com::LastServerProcess();
  ComPtr<IDispatch> b = CreateThing(&hr2);
  int pidB = com::LastServerProcess();
  ASSERT_EQ(hr1, S_OK);
  ASSERT_EQ(hr2, S_OK);
  EXPECT_NE(pidA, pidB);

  // the running-object table names the last server that registered
  IUnknown* unk = nullptr;
  // Both servers registered a running object for the same class, so either process may be the one
  // reached; the test remembers which.
  ASSERT_EQ(GetActiveObject(sample::ThingClass(), nullptr, &unk), S_OK);
  ComPtr<IUnknown> active = ComPtr<IUnknown>::Attach(unk);
  auto d = active.As<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(d);
  VARIANT r;
  ASSERT_EQ(DispatchGet(d.get(), "Pid", &r), S_OK);
  EXPECT_TRUE(r.lVal == pidA || r.lVal == pidB);
  int activePid = r.lVal;
  // These two hold a connection of their own to the active server, which would not end while they
  // live.
  d.Reset();
  active.Reset();
  a.Reset();
  b.Reset();
  int status;
  ASSERT_TRUE(com::WaitServerProcess(pidA, 20000, &status));
  ASSERT_TRUE(com::WaitServerProcess(pidB, 20000, &status));
  // its entry is stale now: removed, and the object is unavailable
  std::string rot = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/loxmere/rot/" + GuidToString(sample::ThingClass());
  // The entry may already have been taken out as the servers ended. Only if it is still there must
  // it name the process that was reached.
  if (std::filesystem::exists(rot)) {
    std::ifstream in(rot);
    int pid = 0;
    in >> pid;
    EXPECT_EQ(pid, activePid);
  }
  // Asking for the object again finds no live process, and by then the entry's file must be gone
  // as well.
  EXPECT_EQ(GetActiveObject(sample::ThingClass(), nullptr, &unk), MK_E_UNAVAILABLE);
  EXPECT_FALSE(std::filesystem::exists(rot));
}

TEST(LocalServer, ServerKilledMidCallAnswersAtOnce)
{
  HRESULT hr;
  ComPtr<IDispatch> thing = CreateThing(&hr);
  ASSERT_EQ(hr, S_OK);
  int pid = com::LastServerProcess();
  auto t0 = std::chrono::steady_clock::now();
  // Crash ends the server process in the middle of the call. The bound of 5 seconds shows that the
  // closed connection itself is noticed, long before any waiting for a reply would be given up.
  EXPECT_EQ(DispatchCall(thing.get(), "Crash", DISPATCH_METHOD, {}, nullptr), RPC_S_SERVER_UNAVAILABLE_HR);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  VARIANT r;
  // The proxy outlives its server: later calls fail with the same code and do not hang.
  EXPECT_EQ(DispatchGet(thing.get(), "Width", &r), RPC_S_SERVER_UNAVAILABLE_HR);
  EXPECT_EQ(static_cast<uint32_t>(RPC_S_SERVER_UNAVAILABLE_HR), 0x800706BAu);
  int status;
  ASSERT_TRUE(com::WaitServerProcess(pid, 20000, &status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(LocalServer, ACallThatWaitsTellsThePendingCallHookHowLongItHasWaited)
{
  HRESULT hr;
  ComPtr<IDispatch> thing = CreateThing(&hr);
  ASSERT_EQ(hr, S_OK);
  std::vector<int> told;
  com::SetPendingCallHook([&](int ms) { told.push_back(ms); });
  // Crash-free waiting of 600 ms leaves room for about 12 reports 50 ms apart. The limits of 5 and
  // 14 allow for a slow machine.
  VARIANT arg = VariantI4(600);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(DispatchCall(thing.get(), "Wait", DISPATCH_METHOD, {arg}, nullptr), S_OK);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  EXPECT_GE(took.count(), 590);
  // told about every 50 ms, the times growing, the last one near the wait
  ASSERT_GE(told.size(), 5u);
  EXPECT_LE(told.size(), 14u);
  for (size_t i = 1; i < told.size(); ++i)
    EXPECT_GT(told[i], told[i - 1]);
  EXPECT_GE(told.back(), 450);
  EXPECT_LE(told.back(), took.count());
  // a quick call is not told about at all, and without a hook nothing is
  told.clear();
  VARIANT r;
  EXPECT_EQ(DispatchGet(thing.get(), "Width", &r), S_OK);
  EXPECT_TRUE(told.empty());
  // The hook refers to a local variable of this test, so it has to be removed before the test
  // ends.
  com::SetPendingCallHook(nullptr);
  // 120 ms would be long enough for a report or two, so an empty list shows that the hook is
  // really gone.
  arg = VariantI4(120);
  EXPECT_EQ(DispatchCall(thing.get(), "Wait", DISPATCH_METHOD, {arg}, nullptr), S_OK);
  EXPECT_TRUE(told.empty());
}

std::string RuntimeOf(const std::string& name)
{
  return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/loxmere/" + name;
}

std::vector<int> RotPids()
{
  std::vector<int> pids;
  // The entry is a plain list of pids. A file that isn't there fails at the first read and gives
  // an empty list.
  std::ifstream in(RuntimeOf("rot/" + GuidToString(sample::ThingClass())));
  for (int pid; in >> pid;)
    pids.push_back(pid);
  return pids;
}

// Gives the pid the active object reports, 0 when there is no active object (hr says why), or -1
// when there is one but it does not answer properly.
int PidOfActiveThing(HRESULT* hr)
{
  IUnknown* unk = nullptr;
  *hr = GetActiveObject(sample::ThingClass(), nullptr, &unk);
  if (*hr != S_OK)
    return 0;
  auto d = ComPtr<IUnknown>::Attach(unk).As<IDispatch>(IID_IDispatch);
  VARIANT r;
  if (!d || DispatchGet(d.get(), "Pid", &r) != S_OK)
    return -1;
  return r.lVal;
}

// A pid no process has: one of a child that has ended.
int DeadPid()
{
  const int pid = fork();
  // The child does nothing but _exit, because after a fork from a program with threads little else
  // may be called.
  if (pid == 0)
    ::_exit(0);
  int status = 0;
  // The wait is needed: until it is collected an ended child still occupies its pid as a zombie,
  // and would look like an existing process.
  waitpid(pid, &status, 0);
  return pid;
}

TEST(RunningObjects, EveryLiveRegistrationIsKeptAndDeadOnesAreSkipped)
{
  HRESULT hr1, hr2;
  ComPtr<IDispatch> a = CreateThing(&hr1);
  const int pidA = com::LastServerProcess();
  ComPtr<IDispatch> b = CreateThing(&hr2);
  const int pidB = com::LastServerProcess();
  ASSERT_EQ(hr1, S_OK);
  ASSERT_EQ(hr2, S_OK);
  // The pids stand in the order of registration, and the second server adds itself without pushing
  // out the first.
  EXPECT_EQ(RotPids(), (std::vector<int>{pidA, pidB}));
  // the second server comes and goes: the first is still reached
  b.Reset();
  int status;
  ASSERT_TRUE(com::WaitServerProcess(pidB, 20000, &status));
  HRESULT hr;
  EXPECT_EQ(PidOfActiveThing(&hr), pidA);
  EXPECT_EQ(RotPids(), std::vector<int>{pidA});
  // an entry naming a process that is gone is passed over and dropped
  {
    // The dead pid is written before the live one, so the lookup has to step over it to reach
    // pidA, and has to write the list back without it.
    std::ofstream out(RuntimeOf("rot/" + GuidToString(sample::ThingClass())), std::ios::trunc);
    out << DeadPid() << "\n" << pidA << "\n";
  }
  EXPECT_EQ(PidOfActiveThing(&hr), pidA);
  EXPECT_EQ(RotPids(), std::vector<int>{pidA});
  // When the last live registration ends nothing is left to list, and the lookup removes the file
  // itself, not just its contents.
  a.Reset();
  ASSERT_TRUE(com::WaitServerProcess(pidA, 20000, &status));
  EXPECT_EQ(PidOfActiveThing(&hr), 0);
  EXPECT_EQ(hr, MK_E_UNAVAILABLE);
  EXPECT_FALSE(std::filesystem::exists(RuntimeOf("rot/" + GuidToString(sample::ThingClass()))));
}

TEST(RunningObjects, AServerEndedBySigtermLeavesNoSocketAndNoEntry)
{
  HRESULT hr;
  ComPtr<IDispatch> thing = CreateThing(&hr);
  ASSERT_EQ(hr, S_OK);
  const int pid = com::LastServerProcess();
  // A server's socket carries its pid in its name, so the test can tell exactly which file should
  // disappear.
  const std::string socket = RuntimeOf(std::to_string(pid) + ".sock");
  ASSERT_TRUE(std::filesystem::exists(socket));
  ::kill(pid, SIGTERM);
  int status;
  ASSERT_TRUE(com::WaitServerProcess(pid, 20000, &status));
  // The server cleans up on SIGTERM and yet still dies of the signal, so its parent sees the true
  // cause and not an ordinary exit.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_FALSE(std::filesystem::exists(socket));
  // it took its registration out as it ended
  EXPECT_FALSE(std::filesystem::exists(RuntimeOf("rot/" + GuidToString(sample::ThingClass()))));
  EXPECT_EQ(PidOfActiveThing(&hr), 0);
  EXPECT_EQ(hr, MK_E_UNAVAILABLE);
  EXPECT_TRUE(RotPids().empty());
}

TEST(LocalServer, ACallPastItsTimeLimitAnswersAndSaysSo)
{
  HRESULT hr;
  ComPtr<IDispatch> thing = CreateThing(&hr);
  ASSERT_EQ(hr, S_OK);
  const int pid = com::LastServerProcess();
  // The limit holds for the whole process, so the former value is kept and put back below for the
  // tests that follow.
  const int before = com::SetCallTimeLimit(300);
  // The member waits 1500 ms and the limit is 300 ms. An answer between 290 and 1400 ms can
  // therefore come only from the limit, not from the member finishing.
  VARIANT arg = VariantI4(1500);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(DispatchCall(thing.get(), "Wait", DISPATCH_METHOD, {arg}, nullptr), RPC_E_TIMEOUT);
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(290));
  EXPECT_LT(took, std::chrono::milliseconds(1400));
  com::SetCallTimeLimit(before);
  thing.Reset();
  int status;
  // The server may still be busy with the abandoned call when the proxy goes; it must end all the
  // same once that is over.
  EXPECT_TRUE(com::WaitServerProcess(pid, 20000, &status));
}

int OpenDescriptors(int pid)
{
  int n = 0;
  // Each entry of this folder is one open descriptor of the process. For another process the
  // descriptor used for reading the folder is not among them.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    ++n;
  return n;
}

// A call made on a thread of its own, so that a server that never answers
// fails the test instead of holding it.
bool AnswersWithin(int pid, std::chrono::seconds limit)
{
  // Shared with the detached thread, which may still be waiting after this function has given up
  // and returned; a local promise would be gone by then.
  auto done = std::make_shared<std::promise<HRESULT>>();
  std::future<HRESULT> answer = done->get_future();
  std::thread([pid, done] {
    IUnknown* unk = nullptr;
    HRESULT hr = com::ConnectToProcess(pid, sample::ThingClass(), false, &unk);
    if (unk)
      unk->Release();
    done->set_value(hr);
  }).detach();
  // get() is reached only when the answer is ready, so it never blocks beyond the limit.
  return answer.wait_for(limit) == std::future_status::ready && answer.get() == S_OK;
}

TEST(LocalServer, TheListenerOutlivesRunningOutOfDescriptors)
{
  HRESULT hr;
  ComPtr<IDispatch> thing = CreateThing(&hr);
  ASSERT_EQ(hr, S_OK);
  const int pid = com::LastServerProcess();
  rlimit before{};
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &before), 0);
  rlimit tight = before;
  // Leaves the server three descriptors more than it has open. Only the soft limit is lowered, so
  // it can be raised again without special rights.
  tight.rlim_cur = static_cast<rlim_t>(OpenDescriptors(pid) + 3);
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &tight, nullptr), 0);
  // more clients than the server has descriptors for
  const std::string path = RuntimeOf(std::to_string(pid) + ".sock");
  std::vector<int> clients;
  for (int i = 0; i < 12; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // A connect succeeds as soon as the kernel queues it, even if the server can't accept it yet.
    // Those that find no room are closed and not counted.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
      clients.push_back(fd);
    else
      close(fd);
  }
  // With three spare descriptors a fourth client is enough to make accepting fail.
  EXPECT_GE(clients.size(), 4u);
  // Gives the listener time to run into the shortage while the clients are still connected.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  for (int fd : clients)
    close(fd);
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &before, nullptr), 0);
  // the listener waited and accepts again
  EXPECT_TRUE(AnswersWithin(pid, std::chrono::seconds(10)));
  VARIANT r;
  // The connection made before the shortage must have survived it too.
  EXPECT_EQ(DispatchGet(thing.get(), "Pid", &r), S_OK);
}

// ---- a server in this process, reached over its socket ------------------------------

int RawConnect()
{
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, com::LocalServerSocketPath().c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // A failed connect gives -1, so the callers need to check just that one value.
    close(fd);
    return -1;
  }
  return fd;
}

// True when the server closed the connection (within a few seconds).
bool ClosedByServer(int fd)
{
  // Without the time limit a server that keeps the connection open would hang the test. recv gives
  // 0 only for an orderly end; a timeout gives -1 and counts as not closed.
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char c;
  return recv(fd, &c, 1, 0) == 0;
}

// The length is a parameter of its own so that a test can announce more than it sends. It goes out
// lowest byte first: 300 becomes 2C 01 00 00.
std::vector<uint8_t> Body(const std::vector<uint8_t>& bytes, uint32_t length)
{
  std::vector<uint8_t> b = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                            static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  for (uint8_t c : bytes)
    b.push_back(c);
  return b;
}

std::vector<uint8_t> Framed(const std::vector<uint8_t>& bytes)
{
  return Body(bytes, static_cast<uint32_t>(bytes.size()));
}

// A call loop of the tests' own: poll() on a thread of its own, the calls
// running there; a call may run the loop inside itself (RunFor).
class PollLoop final : public com::CallLoop {
public:
  PollLoop()
  {
    // Both ends are non-blocking: emptying the pipe stops when nothing is left, and a write to a
    // full pipe returns at once, which loses nothing because a full pipe wakes the loop anyway.
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
      std::abort();
    m_thread = std::thread([this] {
      // Taken by the loop's thread itself before it runs any work, so that Run can recognise calls
      // made from that thread.
      m_id = std::this_thread::get_id();
      while (!m_stop)
        RunOnce(-1);
    });
  }
  ~PollLoop() override
  {
    // The stop is posted like other work: it wakes a poll() that waits without limit, and work
    // queued before it still runs. The pipe may be closed only after the join, as the thread polls
    // it until then.
    Post([this] { m_stop = true; });
    m_thread.join();
    close(m_wake[0]);
    close(m_wake[1]);
  }
  void Post(std::function<void()> work) override
  {
    {
      // The work is queued before the wake byte is written. The other way round the loop could
      // read the byte, find the queue empty and go to sleep on the new work.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_posted.push_back(std::move(work));
    }
    char c = 0;
    (void)!write(m_wake[1], &c, 1);
  }
  void* Watch(int fd, std::function<void()> readable, std::function<void()> writable) override
  {
    // A new watch starts out wanting to read and not to write. The address of the shared WatchOf
    // serves as the handle for Want and Unwatch.
    m_watches.push_back(std::make_shared<WatchOf>(WatchOf{fd, std::move(readable), std::move(writable), true, false}));
    return m_watches.back().get();
  }
  void Want(void* watch, bool read, bool write) override
  {
    for (auto& w : m_watches)
      if (w.get() == watch) {
        w->read = read;
        w->write = write;
      }
  }
  void Unwatch(void* watch) override
  {
    // Drops the loop's reference only. A pass of RunOnce that is under way holds copies, so a
    // callback may end its own watch without destroying the function it is running in.
    std::erase_if(m_watches, [&](const auto& w) { return w.get() == watch; });
  }
  // Runs the executor's work: at once on the loop's thread, else there, waiting.
  void Run(const std::function<void()>& work)
  {
    // On the loop's own thread posting and then waiting would block for ever, since no one else
    // could run the work.
    if (std::this_thread::get_id() == m_id) {
      work();
      return;
    }
    std::promise<void> done;
    Post([&] {
      work();
      done.set_value();
    });
    // The posted lambda refers to this function's locals, which is possible because the function
    // does not return before the work is done.
    done.get_future().wait();
  }
  // Inside a call: runs the loop for ms or until done().
  void RunFor(int ms, const std::function<bool()>& done = [] { return false; })
  {
    // The loop turns in slices of at most 10 ms of waiting, so done() and the time limit are
    // looked at regularly even when nothing happens.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
      RunOnce(10);
  }
  std::thread::id Id() const { return m_id; }
  pthread_t Handle() { return m_thread.native_handle(); }

private:
  struct WatchOf {
    int fd;
    std::function<void()> readable, writable;
    bool read, write;
  };
  // The callbacks of one pass can remove each other's watches, so membership is checked again
  // before each use.
  bool Watched(const std::shared_ptr<WatchOf>& w) const
  {
    return std::find(m_watches.begin(), m_watches.end(), w) != m_watches.end();
  }
  void RunOnce(int timeoutMs)
  {
    auto watches = m_watches; // a callback may end a watch
    // The wake pipe comes first, so watches[i] belongs to p[i + 1].
    std::vector<pollfd> p{{m_wake[0], POLLIN, 0}};
    // A watch that wants nothing gets the descriptor -1, which poll() skips. With its real
    // descriptor a hang-up would be reported although no events were asked for, and the loop would
    // turn without rest.
    for (auto& w : watches)
      p.push_back({w->read || w->write ? w->fd : -1, static_cast<short>((w->read ? POLLIN : 0) | (w->write ? POLLOUT : 0)), 0});
    if (poll(p.data(), p.size(), timeoutMs) <= 0)
      return;
    if (p[0].revents) {
      char buf[64];
      // Several posts may have left several bytes; they are all read here, and one pass over the
      // queue serves them together.
      while (read(m_wake[0], buf, sizeof buf) > 0) {
      }
      std::deque<std::function<void()>> posted;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The queue is swapped out under the lock and run without it, so work may post more work
        // or run the loop inside itself without a deadlock.
        posted.swap(m_posted);
      }
      for (auto& f : posted)
        f();
    }
    for (size_t i = 0; i < watches.size(); ++i) {
      short ev = p[i + 1].revents;
      auto& w = watches[i];
      // A hang-up or an error counts as readable and as writable, so that the callback gets to
      // notice the end of the connection. The read and write flags are looked up afresh because an
      // earlier callback may have changed them.
      if (ev & (POLLIN | POLLHUP | POLLERR) && Watched(w) && w->read)
        w->readable();
      if (ev & (POLLOUT | POLLHUP | POLLERR) && Watched(w) && w->write)
        w->writable();
    }
  }
  int m_wake[2];
  std::thread m_thread;
  std::thread::id m_id;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_posted;
  std::vector<std::shared_ptr<WatchOf>> m_watches; // the loop's thread only
};

// A server in this process: its connections served by reader threads, or
// (the parameter true) from a call loop.
class InProcessServer : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { Start(GetParam()); }
  void Start(bool loop)
  {
    if (loop) {
      // The executor and the loop are in place before the class is registered, so that connections
      // are served from the loop from the first one on.
      m_loop = std::make_unique<PollLoop>();
      com::SetCallExecutor([l = m_loop.get()](const std::function<void()>& work) { l->Run(work); });
      com::SetCallLoop(m_loop.get());
    }
    // The number of objects before the test; TearDown waits until it is reached again.
    m_live = sample::CThing::Live();
    com::SetServerLog([this](const std::string& s) {
      // The log function may be called on the server's threads while the test reads the lines,
      // hence the lock here and the copy that Log returns.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_log.push_back(s);
    });
    auto* f = new sample::CThingFactory;
    ASSERT_EQ(CoRegisterClassObject(sample::ThingClass(), f, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &m_cookie),
              S_OK);
    f->Release();
  }
  void TearDown() override
  {
    // the releases of the test's last proxies reach the server on its own
    // thread: the next test starts once they have
    for (int i = 0; i < 400 && sample::CThing::Live() != m_live; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CoRevokeClassObject(m_cookie);
    com::StopLocalServer();
    if (m_loop) {
      // Connections still being closed use the loop. They get up to 2 seconds (400 times 5 ms) to
      // go before the loop is taken away.
      for (int i = 0; i < 400 && com::ConnectionCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // The loop and the executor are unset before the PollLoop is destroyed, because both hold a
      // bare pointer to it.
      com::SetCallLoop(nullptr);
      com::SetCallExecutor(nullptr);
      m_loop.reset();
    }
    // A test's hook refers to its local variables, and the log function to this fixture; both
    // would dangle in the next test.
    sample::CThing::WaitHook() = nullptr;
    com::SetServerLog(nullptr);
  }
  std::unique_ptr<PollLoop> m_loop;
  std::vector<std::string> Log()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
  }
  DWORD m_cookie = 0;
  int m_live = 0;
  std::mutex m_mutex;
  std::vector<std::string> m_log;
};

TEST_P(InProcessServer, BadFramesCloseOnlyTheirConnection)
{
  // a good client, connected before and used after every bad one
  IUnknown* unk = nullptr;
  ASSERT_EQ(com::ConnectToProcess(getpid(), sample::ThingClass(), false, &unk), S_OK);
  ComPtr<IUnknown> good = ComPtr<IUnknown>::Attach(unk);
  auto thing = good.As<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(thing);

  // The first case announces a length that is itself refused. The others are framed with their
  // true length, so what is wrong lies inside the frame and has to be found while decoding it.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* logged;
  } cases[] = {
      {"a length over the limit", Body({}, comwire::kMaxFrame + 1), "longer than the limit"},
      {"a truncated frame", Framed({comwire::kGetIDs, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 'a'}),
       "runs past the frame"},
      {"bad UTF-8", Framed({comwire::kGetIDs, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xC3, 0x28}),
       "not UTF-8"},
      {"an array count past the frame",
       Framed({comwire::kInvoke, 1, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0x05, 0x20, 5, 0, 1, 0,
               0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0}),
       "element count runs past the frame"},
      {"an id never given", Framed({comwire::kGetIDs, 1, 0, 0, 0, 77, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a'}),
       "never given"},
      {"an object id in a value never given",
       Framed({comwire::kInvoke, 1, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 9, 0, 1, 99, 0, 0, 0, 0, 0,
               0, 0}),
       "never given"},
      {"an unknown frame type", Framed({0x33, 1, 0, 0, 0}), "unknown frame type"},
  };
  for (const auto& c : cases) {
    size_t before = Log().size();
    int fd = RawConnect();
    ASSERT_GE(fd, 0);
    // The server may close while bytes are still being sent. Without MSG_NOSIGNAL that could raise
    // SIGPIPE and end the whole test program.
    send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(ClosedByServer(fd)) << c.what;
    close(fd);
    // The line may reach the log after the client has seen the connection close, so the test waits
    // for it for up to a second.
    for (int i = 0; i < 200 && Log().size() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto log = Log();
    ASSERT_GT(log.size(), before) << c.what;
    EXPECT_NE(log.back().find(c.logged), std::string::npos) << c.what << ": " << log.back();
    VARIANT r;
    EXPECT_EQ(DispatchGet(thing.get(), "Width", &r), S_OK) << "after " << c.what;
  }
}

long ResidentKilobytes()
{
  std::ifstream in("/proc/self/status");
  // Looks for the line with the resident size. The number starts after the 6 characters of
  // "VmRSS:", strtol skips the blanks, and 0 is returned when there is no such line.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0)
      return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

TEST_P(InProcessServer, AnAnnouncedLengthTakesNoMemoryBeforeItsBytesCome)
{
  const long before = ResidentKilobytes();
  std::vector<int> clients;
  for (int i = 0; i < 32; ++i) {
    int fd = RawConnect();
    ASSERT_GE(fd, 0);
    // Announces the greatest length allowed but sends only five bytes of it. The server runs in
    // this process, so memory it took for the rest would show in our own figure.
    std::vector<uint8_t> start = Body({comwire::kGetIDs, 1, 0, 0, 0}, comwire::kMaxFrame);
    send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    clients.push_back(fd);
  }
  // and a little more of each, read on a later wake
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int fd : clients)
    send(fd, "abcd", 4, MSG_NOSIGNAL);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // 32 frames of 64 MB announced: no more than a few chunks taken
  EXPECT_LT(ResidentKilobytes() - before, 200 * 1024);
  for (int fd : clients)
    close(fd);
  // With the unfinished clients gone the server must still take a new connection.
  IUnknown* unk = nullptr;
  ASSERT_EQ(com::ConnectToProcess(getpid(), sample::ThingClass(), false, &unk), S_OK);
  unk->Release();
}

TEST_P(InProcessServer, ClosedConnectionReleasesWhatItHeld)
{
  int before = sample::CThing::Live();
  IUnknown* unk = nullptr;
  ASSERT_EQ(com::ConnectToProcess(getpid(), sample::ThingClass(), false, &unk), S_OK);
  auto d = ComPtr<IUnknown>::Attach(unk).As<IDispatch>(IID_IDispatch);
  VARIANT r;
  ASSERT_EQ(DispatchGet(d.get(), "Child", &r), S_OK);
  VariantClear(&r);
  // Two objects have been added: the one the connection gave and its Child, which still counts
  // after the variant was cleared.
  EXPECT_EQ(sample::CThing::Live(), before + 2);
  // drop the client side without telling the server about each object
  int fd = RawConnect();
  ASSERT_GE(fd, 0);
  GUID g = sample::ThingClass();
  // A create request by hand: the length 21 is 1 byte of type, 4 of request number and 16 of GUID.
  // Data1 to Data3 follow lowest byte first, Data4 in its own order.
  std::vector<uint8_t> create = {21, 0, 0, 0, comwire::kCreate, 1, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    create.push_back(static_cast<uint8_t>(g.Data1 >> (8 * i)));
  create.push_back(static_cast<uint8_t>(g.Data2));
  create.push_back(static_cast<uint8_t>(g.Data2 >> 8));
  create.push_back(static_cast<uint8_t>(g.Data3));
  create.push_back(static_cast<uint8_t>(g.Data3 >> 8));
  create.insert(create.end(), g.Data4, g.Data4 + 8);
  send(fd, create.data(), create.size(), MSG_NOSIGNAL);
  uint8_t reply[64];
  // The reply is awaited first, so the object surely exists when it is counted; a count taken
  // straight after the send could come too early.
  ASSERT_GT(recv(fd, reply, sizeof reply, 0), 0);
  EXPECT_EQ(sample::CThing::Live(), before + 3);
  // Closes without releasing the object. The server has to drop what the connection held, bringing
  // the count back to the two objects of the other client.
  close(fd);
  for (int i = 0; i < 400 && sample::CThing::Live() != before + 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(sample::CThing::Live(), before + 2);
  d.Reset();
  for (int i = 0; i < 400 && sample::CThing::Live() != before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(sample::CThing::Live(), before);
}

// Every TEST_P runs twice: false serves by reader threads, true from the call loop.
INSTANTIATE_TEST_SUITE_P(ServedBy, InProcessServer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CallLoop" : "ReaderThreads"; });

// ---- connections served from a call loop ------------------------------------------------

class LoopServer : public InProcessServer {
protected:
  // The TEST_F cases have no parameter, so GetParam can't be asked here and the loop is chosen
  // outright.
  void SetUp() override { Start(true); }
};

// The hand-made frames carry numbers and arrays but no objects, so both directions refuse. A reply
// that holds an object can't be decoded with this map, which is why RawClient::Create picks the id
// out of the bytes.
struct NoObjects : comwire::ObjectMap {
  bool Export(IUnknown*, uint32_t*, comwire::ObjectKind*) override { return false; }
  bool Import(uint32_t, comwire::ObjectKind, IUnknown**) override { return false; }
};

bool ReadAllOf(int fd, uint8_t* p, size_t n)
{
  while (n > 0) {
    // recv may return less than asked for, so it is repeated until n bytes are there. An end or an
    // error on the way gives false, with part of the buffer possibly filled.
    ssize_t r = recv(fd, p, n, 0);
    if (r <= 0)
      return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// A client of raw frames: what the proxies never do (frames in pieces,
// several at once, replies left unread).
struct RawClient {
  int fd = RawConnect();
  ~RawClient()
  {
    if (fd >= 0)
      close(fd);
  }
  // Creates a Thing: its id on this connection (0 on failure).
  uint32_t Create()
  {
    comwire::Frame f;
    f.type = comwire::kCreate;
    f.request = 1;
    f.clsid = sample::ThingClass();
    if (!SendAll(Bytes(f)))
      return 0;
    std::vector<uint8_t> body;
    // The id is the last field read: 1 + 4 + 4 + 2 + 1 bytes stand before it, so it begins at
    // offset 12 and needs a body of at least 16. A shorter reply counts as a failure.
    if (!ReadBody(&body) || body.size() < 16)
      return 0;
    // type, request, HRESULT, VT_DISPATCH, kind, id
    return uint32_t(body[12]) | (uint32_t(body[13]) << 8) | (uint32_t(body[14]) << 16) | (uint32_t(body[15]) << 24);
  }
  static std::vector<uint8_t> Invoke(uint32_t object, uint32_t request, DISPID member, std::vector<VARIANT> args)
  {
    comwire::Frame f;
    f.type = comwire::kInvoke;
    f.request = request;
    f.object = object;
    f.dispid = member;
    // Member 1 is Width, the one property these tests read; the others are called as methods.
    f.flags = member == 1 ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
    f.args = std::move(args);
    // One mark for each argument, all 0: none is by reference, so nothing is to be written back.
    f.byRef.assign(f.args.size(), 0);
    return Bytes(f);
  }
  static std::vector<uint8_t> Bytes(const comwire::Frame& f)
  {
    NoObjects none;
    std::vector<uint8_t> out;
    comwire::Encode(f, &none, &out);
    return out;
  }
  bool SendAll(const std::vector<uint8_t>& bytes, size_t from = 0, size_t to = SIZE_MAX)
  {
    // from and to cut out a piece of the frame, and the default end is brought down to the real
    // size. The result is true only if a single send took the whole piece.
    to = std::min(to, bytes.size());
    return send(fd, bytes.data() + from, to - from, MSG_NOSIGNAL) == static_cast<ssize_t>(to - from);
  }
  bool ReadBody(std::vector<uint8_t>* body)
  {
    uint8_t len[4];
    if (!ReadAllOf(fd, len, 4))
      return false;
    // The length is put together lowest byte first, the reverse of what Body does, and the body
    // that follows is read in full.
    body->resize(uint32_t(len[0]) | (uint32_t(len[1]) << 8) | (uint32_t(len[2]) << 16) | (uint32_t(len[3]) << 24));
    return ReadAllOf(fd, body->data(), body->size());
  }
  // Whether a reply has begun to come (waiting up to 30 s).
  bool ReplyBegun()
  {
    // Only asks whether bytes have arrived and reads none, so the reply stays in the socket.
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 30000) == 1;
  }
  // The next reply, to an Invoke.
  bool Reply(comwire::Frame* reply)
  {
    std::vector<uint8_t> body;
    NoObjects none;
    std::string err;
    // A reply has to be read according to the call it answers, so Decode is told that this one
    // belongs to an Invoke.
    return ReadBody(&body) && comwire::Decode(body.data(), body.size(), comwire::kInvoke, &none, reply, &err);
  }
};

// These DISPIDs must agree with the members of sample::CThing, since the raw frames name them by
// number and no name lookup would catch a difference.
constexpr DISPID kWidth = 1, kEcho = 6, kWait = 7;

double LoopThreadCpuMs(pthread_t thread)
{
  // The clock of one thread counts only the time it really runs, so a loop asleep in poll() adds
  // almost nothing. A failure gives 0.
  clockid_t clock;
  timespec t{};
  if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0)
    return 0;
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

TEST_F(LoopServer, CallsRunOnTheLoopsThreadAndALoopInsideACallServesTheOtherConnections)
{
  IUnknown* unk = nullptr;
  ASSERT_EQ(com::ConnectToProcess(getpid(), sample::ThingClass(), false, &unk), S_OK);
  auto first = ComPtr<IUnknown>::Attach(unk).As<IDispatch>(IID_IDispatch);
  ASSERT_EQ(com::ConnectToProcess(getpid(), sample::ThingClass(), false, &unk), S_OK);
  auto second = ComPtr<IUnknown>::Attach(unk).As<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(first && second);
  // A fresh Thing has the width 1, so a 7 read later can only come from this second object.
  ASSERT_EQ(DispatchPut(second.get(), "Width", VariantR8(7)), S_OK);

  std::thread::id ranOn;
  std::atomic<bool> answered{false};
  HRESULT inner = E_FAIL;
  double width = 0;
  sample::CThing::WaitHook() = [&](LONG) {
    ranOn = std::this_thread::get_id();
    // another client calls while this call runs the loop (a modal dialog)
    std::thread other([&] {
      VARIANT r;
      inner = DispatchGet(second.get(), "Width", &r);
      width = r.dblVal;
      answered = true;
    });
    // The second client needs a thread of its own because its call blocks until answered, and the
    // answer can come only from the loop that is being run here, inside the first call.
    m_loop->RunFor(5000, [&] { return answered.load(); });
    other.join();
  };
  EXPECT_EQ(DispatchCall(first.get(), "Wait", DISPATCH_METHOD, {VariantI4(0)}, nullptr), S_OK);
  EXPECT_EQ(ranOn, m_loop->Id());
  EXPECT_TRUE(answered);
  EXPECT_EQ(inner, S_OK);
  EXPECT_EQ(width, 7);
}

TEST_F(LoopServer, AConnectionIsNotReadWhileItsOwnCallRunsTheLoop)
{
  RawClient c;
  ASSERT_GE(c.fd, 0);
  uint32_t thing = c.Create();
  ASSERT_NE(thing, 0u);
  // The Wait call runs the loop inside itself, which would be the moment to read the same
  // connection again by mistake.
  sample::CThing::WaitHook() = [&](LONG ms) { m_loop->RunFor(ms); };
  // a second call sent while the first runs: answered after it, never inside it
  ASSERT_TRUE(c.SendAll(RawClient::Invoke(thing, 2, kWait, {VariantI4(300)})));
  // After 50 ms the first call is under way and has some 250 ms left, so the second frame arrives
  // in the middle of it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(c.SendAll(RawClient::Invoke(thing, 3, kWidth, {})));
  comwire::Frame r1, r2;
  ASSERT_TRUE(c.Reply(&r1));
  ASSERT_TRUE(c.Reply(&r2));
  // The order of the replies is the proof: request 2 is answered in full before request 3 is
  // begun.
  EXPECT_EQ(r1.request, 2u);
  EXPECT_EQ(r1.hr, S_OK);
  EXPECT_EQ(r2.request, 3u);
  EXPECT_EQ(r2.result.dblVal, 1);
}

TEST_F(LoopServer, AClientSlowToSendOrToReadHoldsUpNeitherTheLoopNorTheOthers)
{
  IUnknown* unk = nullptr;
  ASSERT_EQ(com::ConnectToProcess(getpid(), sample::ThingClass(), false, &unk), S_OK);
  auto good = ComPtr<IUnknown>::Attach(unk).As<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(good);
  auto quick = [&] {
    auto t0 = std::chrono::steady_clock::now();
    VARIANT r;
    HRESULT hr = DispatchGet(good.get(), "Width", &r);
    // Generous on purpose: the call has to come back while the slow client is pending, not to be
    // fast.
    return hr == S_OK && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(2);
  };

  RawClient slow;
  uint32_t thing = slow.Create();
  ASSERT_NE(thing, 0u);
  // a call sent in pieces, with a pause between them
  std::vector<uint8_t> call = RawClient::Invoke(thing, 2, kWidth, {});
  // The first cut falls inside the 4-byte length, the second at byte 9, just after the type and
  // the request number. The server has to keep such pieces until the rest arrives.
  ASSERT_TRUE(slow.SendAll(call, 0, 3));
  EXPECT_TRUE(quick());
  ASSERT_TRUE(slow.SendAll(call, 3, 9));
  EXPECT_TRUE(quick());
  ASSERT_TRUE(slow.SendAll(call, 9));
  comwire::Frame r;
  ASSERT_TRUE(slow.Reply(&r));
  EXPECT_EQ(r.request, 2u);
  EXPECT_EQ(r.result.dblVal, 1);

  // a reply of 16 MB the client does not read for a while
  const ULONG n = 2000000;
  // Two million doubles of 8 bytes make 16 MB, far more than a socket buffers by default, so the
  // server can't get rid of the reply until the client reads.
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, n);
  for (ULONG i = 0; i < n; ++i)
    static_cast<double*>(a->pvData)[i] = i * 0.25;
  ASSERT_TRUE(slow.SendAll(RawClient::Invoke(thing, 3, kEcho, {VariantArray(a)})));
  ASSERT_TRUE(slow.ReplyBegun());
  EXPECT_TRUE(quick());
  // the loop sleeps while the reply waits: no turning round on the socket
  double cpu0 = LoopThreadCpuMs(m_loop->Handle());
  // In 300 ms the loop's thread may use no more than 60 ms of processor time, which a loop
  // spinning on a blocked socket would exceed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(LoopThreadCpuMs(m_loop->Handle()) - cpu0, 60.0);
  comwire::Frame echo;
  ASSERT_TRUE(slow.Reply(&echo));
  EXPECT_EQ(echo.request, 3u);
  ASSERT_EQ(echo.result.vt, VT_ARRAY | VT_R8);
  ASSERT_EQ(SafeArrayTotalCount(echo.result.parray), n);
  EXPECT_EQ(static_cast<double*>(echo.result.parray->pvData)[n - 1], (n - 1) * 0.25);

  // a client that goes away with its reply unread: its connection closes, its object goes
  int live = sample::CThing::Live();
  {
    RawClient gone;
    uint32_t id = gone.Create();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(sample::CThing::Live(), live + 1);
    SAFEARRAY* b = SafeArrayCreateVector(VT_R8, 0, n);
    ASSERT_TRUE(gone.SendAll(RawClient::Invoke(id, 2, kEcho, {VariantArray(b)})));
    // The reply has begun but is left unread; at the end of the block the destructor closes the
    // socket while the server still has most of it to send.
    ASSERT_TRUE(gone.ReplyBegun());
  }
  for (int i = 0; i < 2000 && sample::CThing::Live() != live; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The half-sent reply must not keep the connection alive: its object is released within the 10
  // seconds allowed above.
  EXPECT_EQ(sample::CThing::Live(), live);
  EXPECT_TRUE(quick());
}

// An entry of the running-object table that is no plain file of ours (a
// FIFO, a folder, a link, words that are no pids) is written anew by the
// next registration: never read through nor waited on, a link's target
// left as it was.
TEST(RunningObjects, AnEntryThatIsNoFileOfOursIsWrittenAnew)
{
  // A class of its own, so the entry made here is not shared with the servers of the other tests.
  const CLSID clsid = {0x5ca1ab1e, 0x0088, 0x4e77, {0x9a, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
  std::string error;
  ASSERT_NE(com::RuntimeFolder(&error), "") << error;
  // Registering an object can start the server in this process. It is stopped at the end only if
  // it was not already running.
  const bool wasServing = com::LocalServerRunning();
  const std::string entry = RuntimeOf("rot/" + GuidToString(clsid));
  const std::string target = g_env.root + "/entry-target.txt";
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"fifo", [&] { ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0); }},
      {"folder", [&] { ASSERT_EQ(mkdir(entry.c_str(), 0700), 0); }},
      {"link", [&] {
         std::ofstream(target) << "1\n";
         ASSERT_EQ(symlink(target.c_str(), entry.c_str()), 0);
       }},
      {"zero", [&] { ASSERT_EQ(symlink("/dev/zero", entry.c_str()), 0); }},
      {"words", [&] { std::ofstream(entry) << "abc -5 99999999999999999999\n"; }},
  };
  for (const auto& [name, make] : cases) {
    // Clears what the previous case left. For a link this removes the link and not its target.
    std::filesystem::remove_all(entry);
    make();
    auto* thing = new sample::CThing;
    DWORD cookie = 0;
    EXPECT_EQ(RegisterActiveObject(static_cast<IDispatch*>(thing), clsid, ACTIVEOBJECT_STRONG, &cookie), S_OK) << name;
    struct stat st;
    // lstat looks at the entry itself; stat would follow a link and report the regular file behind
    // it.
    ASSERT_EQ(lstat(entry.c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    std::ifstream in(entry);
    std::vector<int> pids;
    for (int pid; in >> pid;)
      pids.push_back(pid);
    // None of the old contents may survive, neither the 1 behind the link nor the words: only this
    // process is listed.
    EXPECT_EQ(pids, std::vector<int>{getpid()}) << name;
    EXPECT_EQ(RevokeActiveObject(cookie, nullptr), S_OK) << name;
    EXPECT_FALSE(std::filesystem::exists(entry)) << name;
    thing->Release();
  }
  if (!wasServing)
    com::StopLocalServer();
  // The link's target still holds what the case wrote into it, so the registration replaced the
  // link and did not write through it.
  std::ifstream kept(target);
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "1\n");
  // a table that is no folder of ours: automation is not started
  const std::string saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string other = g_env.root + "/rot-is-a-file";
  std::filesystem::create_directories(other + "/loxmere");
  chmod((other + "/loxmere").c_str(), 0700);
  std::ofstream(other + "/loxmere/rot") << "";
  // The runtime folder is looked up anew from the variable at each call, so changing it takes
  // effect at once, and the old value has to be put back for the tests that follow.
  setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
  EXPECT_EQ(com::RuntimeFolder(&error), "");
  EXPECT_NE(error.find("/loxmere/rot is not a folder"), std::string::npos) << error;
  setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(LocalServerFolder, RefusesAFolderOpenToOthers)
{
  std::string saved = std::getenv("XDG_RUNTIME_DIR");
  std::string open = g_env.root + "/open";
  std::filesystem::create_directories(open + "/loxmere");
  // 0755 lets other users look into the folder, which is enough for the server to refuse to start,
  // and the error names the mode it found.
  chmod((open + "/loxmere").c_str(), 0755);
  setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  std::string error;
  EXPECT_FALSE(com::StartLocalServer(&error));
  EXPECT_NE(error.find("mode 0755"), std::string::npos) << error;
  EXPECT_FALSE(com::LocalServerRunning());
  setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  // without the variable: a folder of ours in the temporary folder
  unsetenv("XDG_RUNTIME_DIR");
  // Without XDG_RUNTIME_DIR the folder is made below TMPDIR, with the user's number in its name so
  // that users sharing a temporary folder don't collide.
  setenv("TMPDIR", g_env.root.c_str(), 1);
  std::string folder = com::RuntimeFolder(&error);
  EXPECT_EQ(folder, g_env.root + "/loxmere-" + std::to_string(geteuid()));
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder that exists already is checked again: once its group may enter, it is refused,
  // although the same call made it earlier.
  chmod(folder.c_str(), 0770);
  EXPECT_EQ(com::RuntimeFolder(&error), "");
  unsetenv("TMPDIR");
  setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(LocalServerPeer, AnotherUserIsRefused)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root: the server runs as uid 65534 and root's connection must be refused";
  std::string run = g_env.root + "/nobody";
  std::filesystem::create_directories(run);
  chown(g_env.root.c_str(), 0, 0);
  // mkdtemp made the root folder for its owner alone. The server's user must be able to pass
  // through it to reach its own folder below.
  chmod(g_env.root.c_str(), 0755);
  chown(run.c_str(), 65534, 65534);
  chmod(run.c_str(), 0700);
  // The child writes one byte when its server has started or failed, so that the parent does not
  // connect too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // The group is changed first, because after setuid the process no longer has the right to
    // change it.
    if (setgid(65534) != 0 || setuid(65534) != 0)
      _exit(7);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    std::string error;
    std::string refused;
    com::SetServerLog([&](const std::string& s) { refused = s; });
    bool ok = com::StartLocalServer(&error);
    char c = ok ? 'y' : 'n';
    write(ready[1], &c, 1);
    for (int i = 0; i < 400 && refused.empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The exit code carries the result to the parent: 7 when the user could not be changed, 8 when
    // no refusal of user 0 was logged, 0 for success.
    _exit(refused.find("refused a connection of user 0") != std::string::npos ? 0 : 8);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  std::string path = run + "/loxmere/" + std::to_string(pid) + ".sock";
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  // Root passes the file permissions, so the connect itself succeeds. Only the server's check of
  // who is at the other end can turn it away.
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_TRUE(ClosedByServer(fd));
  close(fd);
  int status = 0;
  // Collects the child, whose code 0 confirms that it logged the refusal; the closed connection
  // alone would not show the reason.
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
