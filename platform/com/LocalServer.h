// Automation between processes of the same user, over Unix-domain sockets.
//
// A server process listens on <runtime>/<pid>.sock, where <runtime> is
// $XDG_RUNTIME_DIR/loxmere (made 0700), or without that variable a
// loxmere-<uid> folder in the temporary folder (refused unless it is ours and
// 0700); the socket is 0600 and every peer's user id is checked (SO_PEERCRED)
// against ours. Each frame is checked whole (Wire.h); a frame that does not
// check closes that connection (and is logged), other connections go on.
// Calls run one at a time through the call executor (the program sets one
// that runs them on its user-interface thread). A connection is read by a
// reader thread of its own, or, with a call loop set, from the loop of the
// thread the calls run on. Objects cross as ids of their connection; a closed connection
// releases every object it held.
//
// A client starts a server with CoCreateInstance: the class's LocalServer32
// command (registry store, HKEY_CLASSES_ROOT\CLSID\{clsid}\LocalServer32) is
// split into an argument vector and started without a shell, one process
// for each creation. GetActiveObject reaches the process that registered an
// active object in the running-object table, <runtime>/rot/{CLSID} (a
// stale entry, whose process is gone, is removed). A call on a connection
// whose server went away answers RPC_S_SERVER_UNAVAILABLE_HR at once.
#pragma once

#include <functional>
#include <string>

#include "com/Unknown.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
constexpr DWORD ACTIVEOBJECT_STRONG = 0;
constexpr DWORD ACTIVEOBJECT_WEAK = 1;

HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// ---- server side ----------------------------------------------------------------
// Registers the class object (an IClassFactory) of a class; starts the local
// server at the first registration. Single use: the factory serves one
// creation, later ones are refused (CO_E_SERVER_EXEC_FAILURE).
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
// The running-object table entry of this process for clsid.
HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* cookie);
HRESULT RevokeActiveObject(DWORD cookie, void* reserved);
// Cuts every client off the object: later calls answer RPC_E_DISCONNECTED.
HRESULT CoDisconnectObject(IUnknown* object, DWORD reserved);
// Holds (lock true) or drops a reference on behalf of the outside world.
HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL lastUnlockReleases);

namespace com {

// The external locks CoLockObjectExternal holds on the object now.
int ExternalLockCount(IUnknown* object);

// The folder of the sockets and of the running-object table, made when
// missing; "" with a message when it is not safe (not ours, or open to others).
std::string RuntimeFolder(std::string* error);
// Starts listening (done by the first CoRegisterClassObject or
// RegisterActiveObject); false with a message when the folder is not safe or
// the socket cannot be made.
bool StartLocalServer(std::string* error);
// Stops listening, closes every connection (releasing what each held) and
// removes the socket and this process's table entries.
void StopLocalServer();
bool LocalServerRunning();
std::string LocalServerSocketPath();

// Runs work on the thread that owns the objects and returns when it is done.
using CallExecutor = std::function<void(const std::function<void()>& work)>;
// nullptr puts back the default (the calls run on the reader threads, one at a time).
void SetCallExecutor(CallExecutor executor);
// The event loop of the thread the executor runs calls on, when it can watch
// sockets. With one set, each new connection is read, its calls run and their
// replies written on that thread from its loop: a call costs no hand-over to
// a reader thread and back. The loop is never blocked by a client: a frame
// that comes in pieces is kept until it is whole, and a reply the client does
// not take at once is written as the socket takes it (the connection is read
// again after). While a call of a connection runs, a nested loop included,
// that connection is not read; other connections are served as they come.
class CallLoop {
public:
  virtual ~CallLoop() = default;
  // Runs work on the loop's thread soon; from any thread, without waiting.
  virtual void Post(std::function<void()> work) = 0;
  // On the loop's thread: from now on calls readable() there when fd can be
  // read (or has closed) and writable() when it can be written, as far as Want
  // asks for them. A new watch wants reads only.
  virtual void* Watch(int fd, std::function<void()> readable, std::function<void()> writable) = 0;
  virtual void Want(void* watch, bool read, bool write) = 0;
  // Ends a watch; allowed inside its own callbacks.
  virtual void Unwatch(void* watch) = 0;
};
// nullptr (the default): every connection has a reader thread. Connections
// made before keep the way they were served. The loop is not owned; it must
// outlive the server.
void SetCallLoop(CallLoop* loop);
// Where the server reports refused connections and frames (stderr by default).
void SetServerLog(std::function<void(const std::string&)> log);
// Called (through the executor) when a connection closes, after its objects are released.
void SetConnectionClosedHook(std::function<void()> hook);
int ConnectionCount();

// ---- client side extras -----------------------------------------------------------
// The process started by the last CoCreateInstance of this process (0 when none).
int LastServerProcess();
// Waits up to timeoutMs for a started server process to end; true with its
// exit status (as waitpid gives it) when it has.
bool WaitServerProcess(int pid, int timeoutMs, int* status);
// Connects to the server of process pid directly (tests; GetActiveObject uses it).
HRESULT ConnectToProcess(int pid, REFCLSID clsid, bool active, IUnknown** object);
// Splits a command line into its arguments: spaces separate them, double
// quotes group, a backslash before a quote keeps it.
std::vector<std::string> SplitCommandLine(const std::string& command);
// Called on the calling thread while a call waits for the server's reply,
// about every 50 ms, with the milliseconds waited so far (the program's busy
// dialog). An empty hook: none. Returns the previous hook.
using PendingCallHook = std::function<void(int elapsedMs)>;
PendingCallHook SetPendingCallHook(PendingCallHook hook);
// The longest a call waits for its reply, in milliseconds (0: for ever);
// ten minutes unless set. A call past it answers RPC_E_TIMEOUT and its
// connection is closed (a late reply could not be told from the next).
// Returns the previous limit.
int SetCallTimeLimit(int ms);

} // namespace com

// ---- client side ----------------------------------------------------------------
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
HRESULT GetActiveObject(REFCLSID clsid, void* reserved, IUnknown** object);
// ProgID ↔ CLSID through the registry store (HKEY_CLASSES_ROOT\<ProgID>\CLSID,
// HKEY_CLASSES_ROOT\CLSID\{clsid}\ProgID).
HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid);
HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* progId);
