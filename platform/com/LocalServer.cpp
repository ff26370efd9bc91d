#include "com/LocalServer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "com/Dispatch.h"
#include "com/Enum.h"
#include "com/Wire.h"
#include "win/registry.h"

extern char** environ;

using namespace comwire;

HRESULT CoInitialize(void*) { return S_OK; }
void CoUninitialize() {}

namespace {

// ---- sockets -------------------------------------------------------------------------

// Frames of several megabytes (large arrays) are made and freed on every
// call once a process exchanges them: from the first such frame on, the
// allocator keeps those blocks in its heap (up to 64 MB of freed memory)
// rather than mapping fresh pages each time, whose first touch costs more
// than the copy itself. A process that never sees one keeps the defaults.
void KeepLargeBlocks()
{
  static const bool once = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
  }();
  (void)once;
}

constexpr size_t kLargeFrame = 1 << 20;

bool WriteAll(int fd, const uint8_t* p, size_t n)
{
  if (n >= kLargeFrame)
    KeepLargeBlocks();
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ReadAll(int fd, uint8_t* p, size_t n)
{
  while (n > 0) {
    ssize_t r = ::recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0)
      return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

enum class ReadResult { kOk, kClosed, kTooLong };

ReadResult ReadFrame(int fd, std::vector<uint8_t>* body)
{
  uint8_t len[4];
  if (!ReadAll(fd, len, 4))
    return ReadResult::kClosed;
  uint32_t n = uint32_t(len[0]) | (uint32_t(len[1]) << 8) | (uint32_t(len[2]) << 16) | (uint32_t(len[3]) << 24);
  if (n > kMaxFrame)
    return ReadResult::kTooLong;
  if (n >= kLargeFrame)
    KeepLargeBlocks();
  // the announced length is only a claim: the body grows with the bytes
  // that come, by at most its size again at each step
  body->clear();
  for (size_t got = 0; got < n;) {
    const size_t step = std::min<size_t>(n - got, std::max<size_t>(got, size_t(64) << 10));
    body->resize(got + step);
    if (!ReadAll(fd, body->data() + got, step))
      return ReadResult::kClosed;
    got += step;
  }
  return ReadResult::kOk;
}

bool PeerUid(int fd, uid_t* uid, pid_t* pid)
{
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return false;
  *uid = cred.uid;
  if (pid)
    *pid = cred.pid;
  return true;
}

std::string SocketPathOf(const std::string& folder, int pid) { return folder + "/" + std::to_string(pid) + ".sock"; }

// ---- server state ------------------------------------------------------------------------

struct Registration {
  CLSID clsid;
  IUnknown* factory = nullptr;
  DWORD flags = 0;
  bool used = false;
};

struct ActiveEntry {
  CLSID clsid;
  IUnknown* object = nullptr;
};

struct ServerConn;

struct ServerState {
  std::mutex mutex;
  int listenFd = -1;
  std::thread listener;
  std::string path;
  std::map<DWORD, Registration> classes;
  std::map<DWORD, ActiveEntry> active;
  DWORD nextCookie = 1;
  std::vector<std::shared_ptr<ServerConn>> conns;
  std::map<IUnknown*, int> externalLocks;
  std::function<void(const std::string&)> log;
  std::function<void()> closedHook;
  com::CallExecutor executor;
  com::CallLoop* loop = nullptr;
};

ServerState& Server()
{
  static ServerState* s = new ServerState; // lives to the end of the process
  return *s;
}

std::mutex& DefaultCallMutex()
{
  static std::mutex m;
  return m;
}

void Execute(const std::function<void()>& work)
{
  com::CallExecutor ex;
  {
    std::lock_guard<std::mutex> lock(Server().mutex);
    ex = Server().executor;
  }
  if (ex) {
    ex(work);
  } else {
    std::lock_guard<std::mutex> lock(DefaultCallMutex());
    work();
  }
}

void Log(const std::string& text)
{
  std::function<void(const std::string&)> log;
  {
    std::lock_guard<std::mutex> lock(Server().mutex);
    log = Server().log;
  }
  if (log)
    log(text);
  else
    std::fprintf(stderr, "automation: %s\n", text.c_str());
}

// The object table of one connection: what the client was given.
struct ServerConn : ObjectMap {
  int fd = -1;
  std::thread reader;
  std::mutex mutex;
  // Releases that came one after another, dropped together before the next
  // call (a client letting go of many objects does not wait for a hop per
  // object), in the order they came.
  std::vector<std::pair<uint32_t, uint32_t>> releases;
  // Served from the call loop (its thread only): the bytes read and not yet
  // taken as frames, in[inBegin, inEnd); the reply not yet written,
  // out[outSent, end); busy while a call of this connection runs.
  com::CallLoop* loop = nullptr;
  void* watch = nullptr;
  std::vector<uint8_t> in;
  size_t inBegin = 0, inEnd = 0;
  std::vector<uint8_t> out;
  size_t outSent = 0;
  bool busy = false;
  bool readPaused = false;
  bool resumePosted = false; // read again by a call posted to the loop
  bool closed = false;
  struct Entry {
    IUnknown* object; // one reference held
    ObjectKind kind;
    uint64_t handed;
  };
  std::map<uint32_t, Entry> objects;
  std::map<IUnknown*, uint32_t> ids;
  uint32_t nextId = 1;

  bool Export(IUnknown* object, uint32_t* id, ObjectKind* kind) override
  {
    IUnknown* canonical = nullptr;
    ObjectKind k = kNone;
    void* q = nullptr;
    if (object->QueryInterface(IID_IDispatch, &q) >= 0 && q) {
      canonical = static_cast<IDispatch*>(q);
      k = kDispatch;
    } else if (object->QueryInterface(IID_IEnumVARIANT, &q) >= 0 && q) {
      canonical = static_cast<IEnumVARIANT*>(q);
      k = kEnum;
    } else {
      return false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    auto it = ids.find(canonical);
    if (it != ids.end()) {
      canonical->Release();
      objects[it->second].handed++;
      *id = it->second;
      *kind = objects[it->second].kind;
      return true;
    }
    uint32_t n = nextId++;
    objects[n] = Entry{canonical, k, 1};
    ids[canonical] = n;
    *id = n;
    *kind = k;
    return true;
  }

  bool Import(uint32_t id, ObjectKind kind, IUnknown** object) override
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = objects.find(id);
    if (it == objects.end() || it->second.kind != kind)
      return false;
    it->second.object->AddRef();
    *object = it->second.object;
    return true;
  }

  IUnknown* Find(uint32_t id, ObjectKind kind)
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = objects.find(id);
    if (it == objects.end() || it->second.kind != kind)
      return nullptr;
    it->second.object->AddRef();
    return it->second.object;
  }

  bool Known(uint32_t id)
  {
    std::lock_guard<std::mutex> lock(mutex);
    return objects.count(id) != 0;
  }

  // Drops count handings of id; releases the object at none (caller: executor)
  void Drop(uint32_t id, uint32_t count)
  {
    IUnknown* release = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = objects.find(id);
      if (it == objects.end())
        return;
      if (count >= it->second.handed) {
        release = it->second.object;
        ids.erase(release);
        objects.erase(it);
      } else {
        it->second.handed -= count;
      }
    }
    if (release)
      release->Release();
  }

  // Drops the releases queued (caller: executor).
  void DropQueued()
  {
    for (const auto& r : releases)
      Drop(r.first, r.second);
    releases.clear();
  }

  void ReleaseAll()
  {
    std::map<uint32_t, Entry> all;
    {
      std::lock_guard<std::mutex> lock(mutex);
      all.swap(objects);
      ids.clear();
    }
    for (auto& e : all)
      e.second.object->Release();
  }
};

HRESULT CreateFromClass(REFCLSID clsid, REFIID iid, void** out)
{
  IUnknown* factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(Server().mutex);
    for (auto& r : Server().classes) {
      if (r.second.clsid == clsid) {
        if (r.second.used && r.second.flags == REGCLS_SINGLEUSE)
          return CO_E_SERVER_EXEC_FAILURE;
        r.second.used = true;
        factory = r.second.factory;
        factory->AddRef();
        break;
      }
    }
  }
  if (!factory)
    return REGDB_E_CLASSNOTREG;
  IClassFactory* cf = nullptr;
  HRESULT hr = factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&cf));
  factory->Release();
  if (hr < 0 || !cf)
    return E_NOINTERFACE;
  hr = cf->CreateInstance(nullptr, iid, out);
  cf->Release();
  return hr;
}

HRESULT ActiveFor(REFCLSID clsid, IUnknown** out)
{
  std::lock_guard<std::mutex> lock(Server().mutex);
  for (auto& a : Server().active)
    if (a.second.clsid == clsid) {
      a.second.object->AddRef();
      *out = a.second.object;
      return S_OK;
    }
  return MK_E_UNAVAILABLE;
}

// Runs one checked frame; reply set when the request has one.
bool Serve(ServerConn& c, Frame& f, Frame* reply)
{
  reply->type = kReply;
  reply->request = f.request;
  reply->answers = f.type;
  switch (f.type) {
    case kCreate: {
      IDispatch* d = nullptr;
      reply->hr = CreateFromClass(f.clsid, IID_IDispatch, reinterpret_cast<void**>(&d));
      if (reply->hr >= 0 && d) {
        reply->result.vt = VT_DISPATCH;
        reply->result.pdispVal = d;
      }
      return true;
    }
    case kGetActive: {
      IUnknown* u = nullptr;
      reply->hr = ActiveFor(f.clsid, &u);
      if (u) {
        reply->result.vt = VT_UNKNOWN;
        reply->result.punkVal = u;
      }
      return true;
    }
    case kGetIDs: {
      auto* d = static_cast<IDispatch*>(c.Find(f.object, kDispatch));
      std::vector<LPOLESTR> names;
      for (auto& n : f.names)
        names.push_back(n.data());
      reply->ids.assign(names.size(), DISPID_UNKNOWN);
      reply->hr = d->GetIDsOfNames(GUID_NULL, names.data(), static_cast<UINT>(names.size()), LOCALE_USER_DEFAULT,
                                   reply->ids.data());
      d->Release();
      return true;
    }
    case kInvoke: {
      auto* d = static_cast<IDispatch*>(c.Find(f.object, kDispatch));
      // by-reference arguments work on values kept here and go back with the reply
      std::deque<VARIANT> held;
      std::vector<VARIANT> rg(f.args.size());
      for (size_t i = 0; i < f.args.size(); ++i) {
        if (f.byRef[i]) {
          held.push_back(std::move(f.args[i]));
          rg[i].vt = VT_BYREF | VT_VARIANT;
          rg[i].pvarVal = &held.back();
        } else {
          rg[i] = std::move(f.args[i]);
        }
      }
      DISPPARAMS p;
      p.rgvarg = rg.data();
      p.cArgs = static_cast<UINT>(rg.size());
      p.rgdispidNamedArgs = f.named.data();
      p.cNamedArgs = static_cast<UINT>(f.named.size());
      UINT argErr = 0;
      reply->hr = d->Invoke(f.dispid, GUID_NULL, LOCALE_USER_DEFAULT, f.flags, &p, &reply->result, &reply->excep,
                            &argErr);
      // the client cannot run the server's fill-in: it runs here
      if (reply->hr == DISP_E_EXCEPTION && reply->excep.pfnDeferredFillIn) {
        reply->excep.pfnDeferredFillIn(&reply->excep);
        reply->excep.pfnDeferredFillIn = nullptr;
      }
      reply->hasError = reply->hr == DISP_E_EXCEPTION || !reply->excep.bstrDescription.empty();
      reply->argErr = argErr;
      for (size_t i = 0; i < rg.size(); ++i)
        if (f.byRef[i])
          reply->outs.emplace_back(static_cast<uint32_t>(i), *rg[i].pvarVal);
      d->Release();
      return true;
    }
    case kRelease:
      c.Drop(f.object, f.count);
      return false;
    case kEnumNext: {
      auto* e = static_cast<IEnumVARIANT*>(c.Find(f.object, kEnum));
      ULONG want = std::min<uint32_t>(f.count, 100000);
      std::vector<VARIANT> items(want);
      ULONG got = 0;
      reply->hr = e->Next(want, items.data(), &got);
      items.resize(std::min<ULONG>(got, want));
      reply->items = std::move(items);
      e->Release();
      return true;
    }
    case kEnumSkip:
    case kEnumReset:
    case kEnumClone: {
      auto* e = static_cast<IEnumVARIANT*>(c.Find(f.object, kEnum));
      if (f.type == kEnumSkip) {
        reply->hr = e->Skip(f.count);
      } else if (f.type == kEnumReset) {
        reply->hr = e->Reset();
      } else {
        IEnumVARIANT* copy = nullptr;
        reply->hr = e->Clone(&copy);
        if (copy) {
          reply->result.vt = VT_UNKNOWN;
          reply->result.punkVal = copy;
        }
      }
      e->Release();
      reply->answers = f.type == kEnumClone ? kEnumClone : kEnumReset;
      return true;
    }
    default:
      return false;
  }
}

void CloseConnection(const std::shared_ptr<ServerConn>& c, const std::string& why)
{
  if (!why.empty())
    Log(why);
  ::shutdown(c->fd, SHUT_RDWR);
  Execute([&] { c->ReleaseAll(); });
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(Server().mutex);
    auto& v = Server().conns;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    hook = Server().closedHook;
  }
  if (hook)
    Execute(hook);
}

// Whether more of a frame can be read at once.
bool MoreToRead(int fd)
{
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Checks and runs one frame of connection c: a release is queued on
// c.releases; a call runs through the executor, after the releases queued
// before it, and *out gets its reply's bytes (left empty when the frame has
// none). False when the connection is to close: *why says why (empty when a
// reply could not be made).
bool HandleFrame(ServerConn& c, const uint8_t* data, size_t size, std::vector<uint8_t>* out, std::string* why)
{
  out->clear();
  Frame f;
  std::string err;
  if (!Decode(data, size, kReply, &c, &f, &err) || f.type == kReply) {
    *why = "closed a connection: " + (err.empty() ? std::string("a reply sent to the server") : err);
    Execute([&] { f = Frame{}; });
    return false;
  }
  bool needsObject = f.type != kCreate && f.type != kGetActive;
  ObjectKind want = (f.type == kGetIDs || f.type == kInvoke) ? kDispatch : kEnum;
  if (needsObject && f.type != kRelease) {
    IUnknown* o = c.Find(f.object, want);
    if (!o) {
      *why = "closed a connection: a call on an object id never given";
      Execute([&] { f = Frame{}; });
      return false;
    }
    o->Release();
  } else if (f.type == kRelease && !c.Known(f.object)) {
    *why = "closed a connection: a release of an object id never given";
    return false;
  }
  if (f.type == kRelease) {
    c.releases.emplace_back(f.object, f.count);
    return true;
  }
  // the releases before the call run on their own, so what they leave for
  // the executor's thread to do after them comes before the call
  if (!c.releases.empty())
    Execute([&] { c.DropQueued(); });
  Frame reply;
  bool encoded = true;
  // the reply is made once the executor is done with the call (what it does
  // after the call, such as a picture of the frame, comes first)
  Execute([&] {
    bool answer = Serve(c, f, &reply);
    if (answer && !Encode(reply, &c, out)) {
      Frame bad;
      bad.type = kReply;
      bad.request = reply.request;
      bad.answers = reply.answers;
      bad.hr = E_UNEXPECTED;
      encoded = Encode(bad, &c, out);
    }
    f = Frame{};
    reply = Frame{};
  });
  return encoded;
}

void ReaderLoop(std::shared_ptr<ServerConn> c)
{
  std::vector<uint8_t> body;
  std::vector<uint8_t> out;
  std::string why;
  for (;;) {
    if (!c->releases.empty() && (c->releases.size() >= 4096 || !MoreToRead(c->fd)))
      Execute([&] { c->DropQueued(); });
    ReadResult rr = ReadFrame(c->fd, &body);
    if (rr == ReadResult::kClosed)
      break;
    if (rr == ReadResult::kTooLong) {
      why = "closed a connection: a frame longer than the limit";
      break;
    }
    if (!HandleFrame(*c, body.data(), body.size(), &out, &why))
      break;
    if (!out.empty() && !WriteAll(c->fd, out.data(), out.size()))
      break;
  }
  CloseConnection(c, why);
  ::close(c->fd);
}

// ---- connections served from the call loop --------------------------------------------

constexpr size_t kReadChunk = 64 << 10;
// Reads at most this many times per wake-up, so one busy client leaves the
// loop its other work; what is left is read at the next.
constexpr int kReadsPerWake = 16;

void PumpConnection(const std::shared_ptr<ServerConn>& c);

void CloseLoopConnection(const std::shared_ptr<ServerConn>& c, const std::string& why)
{
  if (c->closed)
    return;
  c->closed = true;
  c->loop->Unwatch(c->watch);
  c->watch = nullptr;
  CloseConnection(c, why);
  ::close(c->fd);
}

// Writes what the socket takes of the reply; false when the client is gone.
bool SendPending(ServerConn& c)
{
  while (c.outSent < c.out.size()) {
    ssize_t w = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w > 0) {
      c.outSent += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR)
      continue;
    return w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  c.out.clear();
  c.outSent = 0;
  return true;
}

void ConnectionWritable(const std::shared_ptr<ServerConn>& c)
{
  if (c->closed)
    return;
  if (!SendPending(*c)) {
    CloseLoopConnection(c, "");
    return;
  }
  if (c->outSent < c->out.size())
    return;
  c->loop->Want(c->watch, true, false);
  PumpConnection(c); // frames that came while the reply went out
}

uint32_t FrameLength(const uint8_t* p)
{
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Room after in[inEnd] for the rest of the frame begun (at least a chunk).
void MakeRoom(ServerConn& c)
{
  size_t have = c.inEnd - c.inBegin;
  if (c.inBegin > 0) {
    if (have)
      std::memmove(c.in.data(), c.in.data() + c.inBegin, have);
    c.inBegin = 0;
    c.inEnd = have;
  }
  // the announced length is only a claim: the room grows with the bytes
  // that have come (twice what is held), never past the whole frame
  size_t need = have + kReadChunk;
  if (have >= 4) {
    uint32_t n = FrameLength(c.in.data());
    if (n <= kMaxFrame)
      need = std::max<size_t>(need, std::min<size_t>(4 + size_t(n), 2 * have));
    if (need >= kLargeFrame)
      KeepLargeBlocks();
  }
  if (c.in.size() < need)
    c.in.resize(need);
}

// Serves the frames that have come whole and reads what has come since,
// never waiting for more; called when the socket can be read.
void PumpConnection(const std::shared_ptr<ServerConn>& c)
{
  if (c->closed || c->resumePosted)
    return;
  if (c->busy) {
    // a loop run inside one of this connection's calls: the connection is read after the call
    c->readPaused = true;
    c->loop->Want(c->watch, false, false);
    return;
  }
  c->busy = true;
  std::string why;
  bool close = false;
  // a read that did not fill its room took all there was: the loop says
  // when more comes, so no read is made only to find the socket empty
  bool drained = false;
  for (int reads = 0;;) {
    while (c->outSent == c->out.size() && c->inEnd - c->inBegin >= 4) {
      const uint8_t* p = c->in.data() + c->inBegin;
      uint32_t n = FrameLength(p);
      if (n > kMaxFrame) {
        why = "closed a connection: a frame longer than the limit";
        close = true;
        break;
      }
      if (c->inEnd - c->inBegin - 4 < n)
        break;
      if (!c->releases.empty() && n > 0 && p[4] != kRelease) {
        // releases are calls to the client: what they leave for the loop
        // (a document closed after its last release) runs before its next call
        Execute([&] { c->DropQueued(); });
        c->resumePosted = true;
        break;
      }
      c->inBegin += 4 + size_t(n);
      if (!HandleFrame(*c, p + 4, n, &c->out, &why)) {
        close = true;
        break;
      }
      c->outSent = 0;
      if (c->releases.size() >= 4096)
        Execute([&] { c->DropQueued(); });
      if (!c->out.empty() && !SendPending(*c)) {
        close = true;
        break;
      }
    }
    if (close || drained || c->resumePosted || c->outSent < c->out.size() || reads++ == kReadsPerWake)
      break;
    MakeRoom(*c);
    const size_t room = c->in.size() - c->inEnd;
    ssize_t r = ::recv(c->fd, c->in.data() + c->inEnd, room, MSG_DONTWAIT);
    if (r > 0) {
      c->inEnd += static_cast<size_t>(r);
      drained = static_cast<size_t>(r) < room;
      continue;
    }
    if (r < 0 && errno == EINTR)
      continue;
    close = !(r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)); // closed by the client, or failed
    break;
  }
  if (!close && !c->releases.empty())
    Execute([&] { c->DropQueued(); });
  c->busy = false;
  if (close) {
    CloseLoopConnection(c, why);
    return;
  }
  if (c->resumePosted) {
    c->readPaused = false;
    c->loop->Want(c->watch, false, false);
    std::weak_ptr<ServerConn> weak = c;
    c->loop->Post([weak] {
      auto s = weak.lock();
      if (!s || s->closed)
        return;
      s->resumePosted = false;
      s->loop->Want(s->watch, true, false);
      PumpConnection(s);
    });
    return;
  }
  if (c->outSent < c->out.size()) {
    // the client takes the reply as it can; nothing more is read until it has it
    c->readPaused = false;
    c->loop->Want(c->watch, false, true);
  } else if (c->readPaused) {
    c->readPaused = false;
    c->loop->Want(c->watch, true, false);
  }
}

// On the loop's thread: the connection is served from there on.
void WatchConnection(const std::shared_ptr<ServerConn>& c, com::CallLoop* loop)
{
  c->loop = loop;
  std::weak_ptr<ServerConn> weak = c;
  c->watch = loop->Watch(
      c->fd,
      [weak] {
        if (auto s = weak.lock())
          PumpConnection(s);
      },
      [weak] {
        if (auto s = weak.lock())
          ConnectionWritable(s);
      });
}

void ListenLoop(int fd)
{
  for (;;) {
    int s = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
        continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // out of descriptors or memory for now: the waiting client stays
        // in the queue until a connection closes
        Log(std::string("waits to accept connections: ") + std::strerror(errno));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      return; // closed by StopLocalServer
    }
    uid_t uid = 0;
    if (!PeerUid(s, &uid, nullptr) || uid != ::geteuid()) {
      Log("refused a connection of user " + std::to_string(uid) + " (only this user may connect)");
      ::close(s);
      continue;
    }
    auto c = std::make_shared<ServerConn>();
    c->fd = s;
    com::CallLoop* loop = nullptr;
    {
      std::lock_guard<std::mutex> lock(Server().mutex);
      Server().conns.push_back(c);
      loop = Server().loop;
    }
    if (loop)
      loop->Post([c, loop] { WatchConnection(c, loop); });
    else
      std::thread(ReaderLoop, c).detach();
  }
}

std::string RotFile(const std::string& folder, REFCLSID clsid) { return folder + "/rot/" + GuidToString(clsid); }

// The running-object entry of a class lists every process that registered
// it, one pid a line, the earliest first: a second program that comes and
// goes leaves the first one's registration in place. Changes are made under
// a lock of the entry's folder and written whole (a temporary file renamed
// over the entry); an entry left with no pid is removed.
class RotLock {
 public:
  explicit RotLock(const std::string& folder) : m_fd(::open((folder + "/rot").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
  {
    if (m_fd >= 0)
      while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~RotLock()
  {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  RotLock(const RotLock&) = delete;
  RotLock& operator=(const RotLock&) = delete;

 private:
  int m_fd;
};

// The pids of an entry. An entry that is no plain file of ours (a link, a
// FIFO, a folder), that holds a word that is no pid, or that is longer than
// any list of pids is damaged: what it holds counts for nothing and the next
// edit writes it anew. Never waits: a FIFO is opened without blocking.
constexpr size_t kRotEntryLimit = 64 << 10;

std::vector<int> ReadRotPids(const std::string& file, bool* damaged)
{
  std::vector<int> pids;
  *damaged = false;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *damaged = errno != ENOENT;
    return pids;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > off_t(kRotEntryLimit)) {
    ::close(fd);
    *damaged = true;
    return pids;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t r = ::read(fd, &text[got], text.size() - got);
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0)
      break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  text.resize(got);
  for (size_t at = 0; at < text.size();) {
    if (std::isspace(static_cast<unsigned char>(text[at]))) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
      ++end;
    const std::string word = text.substr(at, end - at);
    at = end;
    char* stop = nullptr;
    errno = 0;
    const long pid = std::strtol(word.c_str(), &stop, 10);
    if (*stop || errno || pid <= 0 || pid > 0x3FFFFFFF || pids.size() >= 4096) {
      *damaged = true;
      continue;
    }
    pids.push_back(static_cast<int>(pid));
  }
  return pids;
}

bool ProcessGone(int pid) { return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH); }

bool WriteRotPids(const std::string& file, const std::vector<int>& pids)
{
  // a folder where the entry goes is taken away if it is empty (a file
  // cannot be renamed over it)
  struct stat st;
  if (::lstat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::rmdir(file.c_str()) != 0)
    return false;
  if (pids.empty())
    return ::unlink(file.c_str()) == 0 || errno == ENOENT;
  const std::string tmp = file + ".tmp" + std::to_string(::getpid());
  FILE* fp = std::fopen(tmp.c_str(), "w");
  if (!fp)
    return false;
  for (int pid : pids)
    std::fprintf(fp, "%d\n", pid);
  const bool written = std::fflush(fp) == 0;
  std::fclose(fp);
  if (!written || std::rename(tmp.c_str(), file.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Edits the entry under its lock: `edit` changes the list of live pids.
template <class Edit>
bool EditRot(const std::string& folder, REFCLSID clsid, Edit edit)
{
  RotLock lock(folder);
  const std::string file = RotFile(folder, clsid);
  bool damaged = false;
  const std::vector<int> before = ReadRotPids(file, &damaged);
  std::vector<int> pids;
  for (int pid : before)
    if (pid == ::getpid() || !ProcessGone(pid))
      pids.push_back(pid);
  edit(pids);
  if (pids == before && !damaged)
    return true;
  if (!WriteRotPids(file, pids)) {
    Log("the running-object entry " + file + " cannot be written: " + std::strerror(errno));
    return false;
  }
  return true;
}

// ---- what a server leaves behind ---------------------------------------------------------------

// The socket of this process and its running-object registrations, taken
// away when the process ends: by exit, or by a termination signal that
// the program does not handle itself (the entries of a process that
// ended otherwise are dropped by the next process that reads them).
constexpr size_t kSocketPathRoom = sizeof(sockaddr_un::sun_path);
char g_socketToRemove[kSocketPathRoom] = {};
std::atomic<bool> g_socketSet{false};

void RemoveSocketFile()
{
  if (g_socketSet.exchange(false))
    ::unlink(g_socketToRemove);
}

// The running-object entries this process registered in, for the signal
// handler: it can take the process's pid out of them with plain system
// calls only (no allocation, no lock of the program's own).
constexpr int kRotSlots = 16;
char g_rotFiles[kRotSlots][512] = {};
std::atomic<int> g_rotHeld[kRotSlots] = {};

void HoldRotFile(const std::string& file)
{
  for (int i = 0; i < kRotSlots; ++i)
    if (g_rotHeld[i].load() > 0 && std::strncmp(g_rotFiles[i], file.c_str(), sizeof g_rotFiles[i]) == 0) {
      ++g_rotHeld[i];
      return;
    }
  if (file.size() >= sizeof g_rotFiles[0])
    return;
  for (int i = 0; i < kRotSlots; ++i)
    if (g_rotHeld[i].load() == 0) {
      std::memcpy(g_rotFiles[i], file.c_str(), file.size() + 1);
      g_rotHeld[i] = 1;
      return;
    }
}

void ReleaseRotFile(const std::string& file)
{
  for (int i = 0; i < kRotSlots; ++i)
    if (g_rotHeld[i].load() > 0 && std::strncmp(g_rotFiles[i], file.c_str(), sizeof g_rotFiles[i]) == 0) {
      --g_rotHeld[i];
      return;
    }
}

// In the signal handler: every line of the entry but this process's pid
// written to a file beside it that is renamed over it (removed when none is
// left).
void DropOwnPidFrom(const char* file)
{
  static char text[1 << 16];
  static char kept[1 << 16];
  int fd = ::open(file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);  // no entry of ours any more: never wait on it
    return;
  }
  ssize_t n = 0;
  for (ssize_t r; n < ssize_t(sizeof text) && (r = ::read(fd, text + n, sizeof text - size_t(n))) > 0;)
    n += r;
  ::close(fd);
  const long self = ::getpid();
  size_t out = 0;
  for (ssize_t i = 0; i < n;) {
    while (i < n && (text[i] < '0' || text[i] > '9'))
      ++i;
    const ssize_t start = i;
    long pid = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
      pid = pid * 10 + (text[i++] - '0');
    if (i > start && pid != self && out + size_t(i - start) + 1 < sizeof kept) {
      std::memcpy(kept + out, text + start, size_t(i - start));
      out += size_t(i - start);
      kept[out++] = '\n';
    }
  }
  if (out == 0) {
    ::unlink(file);
    return;
  }
  char tmp[600];
  const size_t length = std::strlen(file);
  if (length + 8 >= sizeof tmp)
    return;
  std::memcpy(tmp, file, length);
  std::memcpy(tmp + length, ".tmpsig", 8);
  fd = ::open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  const bool written = ::write(fd, kept, out) == ssize_t(out);
  ::close(fd);
  if (!written || ::rename(tmp, file) != 0)
    ::unlink(tmp);
}

void OnEndSignal(int sig)
{
  const int saved = errno;
  RemoveSocketFile();  // unlink is safe in a signal handler
  for (int i = 0; i < kRotSlots; ++i)
    if (g_rotHeld[i].load() > 0)
      DropOwnPidFrom(g_rotFiles[i]);
  errno = saved;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void RevokeEveryActiveObject();

void RemoveServerFilesAtExit()
{
  RevokeEveryActiveObject();
  RemoveSocketFile();
}

void CleanUpWhenTheProcessEnds(const std::string& socketPath)
{
  std::memset(g_socketToRemove, 0, sizeof g_socketToRemove);
  std::memcpy(g_socketToRemove, socketPath.data(), std::min(socketPath.size(), kSocketPathRoom - 1));
  g_socketSet = true;
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(RemoveServerFilesAtExit);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
        continue;  // the program's own handler ends it in order
      struct sigaction sa {};
      sa.sa_handler = &OnEndSignal;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESETHAND;
      ::sigaction(sig, &sa, nullptr);
    }
  });
}

bool ReadRegistryDefault(const std::string& key, std::string* value)
{
  char buf[2048];
  LONG size = sizeof buf;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS)
    return false;
  *value = buf;
  return true;
}

} // namespace

// ---- server API ------------------------------------------------------------------------------

namespace com {

std::string RuntimeFolder(std::string* error)
{
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string base;
  bool own = false; // the folder is one we make in a shared place
  if (xdg && *xdg) {
    base = std::string(xdg) + "/loxmere";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    base = std::string(tmp && *tmp ? tmp : "/tmp") + "/loxmere-" + std::to_string(::geteuid());
    own = true;
  }
  (void)own;
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error)
      *error = "The automation folder " + base + " cannot be made: " + std::strerror(errno);
    return {};
  }
  struct stat st;
  if (::lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error)
      *error = "The automation folder " + base + " is not a folder.";
    return {};
  }
  if (st.st_uid != ::geteuid()) {
    if (error)
      *error = "The automation folder " + base + " belongs to another user; automation is not started.";
    return {};
  }
  if (st.st_mode & 077) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (error)
      *error = "The automation folder " + base + " is open to other users (mode " + mode +
               "); automation is not started.";
    return {};
  }
  // the running-object table beside the sockets, held to the same rules
  std::string rot = base + "/rot";
  if (::mkdir(rot.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error)
      *error = "The automation folder " + rot + " cannot be made: " + std::strerror(errno);
    return {};
  }
  if (::lstat(rot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error)
      *error = "The automation folder " + rot + " is not a folder; automation is not started.";
    return {};
  }
  if (st.st_uid != ::geteuid() || (st.st_mode & 077)) {
    if (error)
      *error = "The automation folder " + rot + " is open to other users or belongs to another user; automation is not started.";
    return {};
  }
  return base;
}

bool StartLocalServer(std::string* error)
{
  ServerState& s = Server();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.listenFd >= 0)
    return true;
  std::string folder = RuntimeFolder(error);
  if (folder.empty())
    return false;
  std::string path = SocketPathOf(folder, ::getpid());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    if (error)
      *error = "The automation socket path " + path + " is too long.";
    return false;
  }
  std::strcpy(addr.sun_path, path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error)
      *error = std::string("The automation socket cannot be made: ") + std::strerror(errno);
    return false;
  }
  ::unlink(path.c_str());
  mode_t old = ::umask(0177);
  int b = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (b != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
    if (error)
      *error = "The automation socket " + path + " cannot be opened: " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  s.listenFd = fd;
  s.path = path;
  s.listener = std::thread(ListenLoop, fd);
  CleanUpWhenTheProcessEnds(path);
  return true;
}

void StopLocalServer()
{
  ServerState& s = Server();
  std::vector<std::shared_ptr<ServerConn>> conns;
  std::thread listener;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.listenFd >= 0) {
      ::shutdown(s.listenFd, SHUT_RDWR);
      ::close(s.listenFd);
      g_socketSet = false;
      ::unlink(s.path.c_str());
      s.listenFd = -1;
      listener = std::move(s.listener);
    }
    conns = s.conns;
  }
  if (listener.joinable())
    listener.join();
  for (auto& c : conns)
    ::shutdown(c->fd, SHUT_RDWR);
}

bool LocalServerRunning()
{
  std::lock_guard<std::mutex> lock(Server().mutex);
  return Server().listenFd >= 0;
}

std::string LocalServerSocketPath()
{
  std::lock_guard<std::mutex> lock(Server().mutex);
  return Server().path;
}

void SetCallExecutor(CallExecutor executor)
{
  std::lock_guard<std::mutex> lock(Server().mutex);
  Server().executor = std::move(executor);
}

void SetCallLoop(CallLoop* loop)
{
  std::lock_guard<std::mutex> lock(Server().mutex);
  Server().loop = loop;
}

void SetServerLog(std::function<void(const std::string&)> log)
{
  std::lock_guard<std::mutex> lock(Server().mutex);
  Server().log = std::move(log);
}

void SetConnectionClosedHook(std::function<void()> hook)
{
  std::lock_guard<std::mutex> lock(Server().mutex);
  Server().closedHook = std::move(hook);
}

int ConnectionCount()
{
  std::lock_guard<std::mutex> lock(Server().mutex);
  return static_cast<int>(Server().conns.size());
}

std::vector<std::string> SplitCommandLine(const std::string& command)
{
  std::vector<std::string> out;
  std::string cur;
  bool inQuote = false, have = false;
  for (size_t i = 0; i < command.size(); ++i) {
    char c = command[i];
    if (c == '\\' && i + 1 < command.size() && command[i + 1] == '"') {
      cur.push_back('"');
      have = true;
      ++i;
    } else if (c == '"') {
      inQuote = !inQuote;
      have = true;
    } else if ((c == ' ' || c == '\t') && !inQuote) {
      if (have)
        out.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur.push_back(c);
      have = true;
    }
  }
  if (have)
    out.push_back(cur);
  return out;
}

} // namespace com

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie)
{
  if (!factory || !cookie)
    return E_INVALIDARG;
  std::string error;
  if ((context & CLSCTX_LOCAL_SERVER) && !com::StartLocalServer(&error)) {
    Log(error);
    return E_ACCESSDENIED;
  }
  factory->AddRef();
  std::lock_guard<std::mutex> lock(Server().mutex);
  DWORD c = Server().nextCookie++;
  Server().classes[c] = Registration{clsid, factory, flags, false};
  *cookie = c;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
  IUnknown* f = nullptr;
  {
    std::lock_guard<std::mutex> lock(Server().mutex);
    auto it = Server().classes.find(cookie);
    if (it == Server().classes.end())
      return E_INVALIDARG;
    f = it->second.factory;
    Server().classes.erase(it);
  }
  f->Release();
  return S_OK;
}

HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* cookie)
{
  if (!object || !cookie)
    return E_INVALIDARG;
  std::string error;
  if (!com::StartLocalServer(&error)) {
    Log(error);
    return E_ACCESSDENIED;
  }
  std::string folder = com::RuntimeFolder(&error);
  if (folder.empty() || !EditRot(folder, clsid, [](std::vector<int>& pids) { pids.push_back(::getpid()); }))
    return E_ACCESSDENIED;
  HoldRotFile(RotFile(folder, clsid));
  if (flags == ACTIVEOBJECT_STRONG)
    object->AddRef();
  // a weak entry holds no reference: the object revokes it before it goes
  std::lock_guard<std::mutex> lock(Server().mutex);
  DWORD c = Server().nextCookie++;
  Server().active[c] = ActiveEntry{clsid, object};
  *cookie = c;
  return S_OK;
}

namespace {
// One registration of this process taken out of the class's entry.
void RemoveRotRegistration(REFCLSID clsid)
{
  std::string error;
  const std::string folder = com::RuntimeFolder(&error);
  if (folder.empty())
    return;
  EditRot(folder, clsid, [](std::vector<int>& pids) {
    auto it = std::find(pids.begin(), pids.end(), static_cast<int>(::getpid()));
    if (it != pids.end())
      pids.erase(it);
  });
  ReleaseRotFile(RotFile(folder, clsid));
}

// At exit: the registrations still held (their objects are not released
// any more, the process is going).
void RevokeEveryActiveObject()
{
  std::vector<CLSID> held;
  {
    std::lock_guard<std::mutex> lock(Server().mutex);
    for (const auto& [cookie, entry] : Server().active)
      held.push_back(entry.clsid);
    Server().active.clear();
  }
  for (const CLSID& clsid : held)
    RemoveRotRegistration(clsid);
}
}  // namespace

HRESULT RevokeActiveObject(DWORD cookie, void*)
{
  ActiveEntry e;
  {
    std::lock_guard<std::mutex> lock(Server().mutex);
    auto it = Server().active.find(cookie);
    if (it == Server().active.end())
      return E_INVALIDARG;
    e = it->second;
    Server().active.erase(it);
  }
  RemoveRotRegistration(e.clsid);
  return S_OK;
}

HRESULT CoDisconnectObject(IUnknown* object, DWORD)
{
  if (!object)
    return E_INVALIDARG;
  if (auto* d = dynamic_cast<CDispatchBase*>(object)) {
    d->Disconnect();
    return S_OK;
  }
  if (auto* e = dynamic_cast<CEnumVariant*>(object)) {
    e->Disconnect();
    return S_OK;
  }
  return S_OK;
}

HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL lastUnlockReleases)
{
  if (!object)
    return E_INVALIDARG;
  {
    std::lock_guard<std::mutex> g(Server().mutex);
    int& n = Server().externalLocks[object];
    if (lock) {
      ++n;
    } else {
      if (n == 0)
        return S_OK;
      --n;
      if (n == 0)
        Server().externalLocks.erase(object);
    }
  }
  if (lock)
    object->AddRef();
  else
    object->Release();
  (void)lastUnlockReleases;
  return S_OK;
}

int com::ExternalLockCount(IUnknown* object)
{
  std::lock_guard<std::mutex> g(Server().mutex);
  auto it = Server().externalLocks.find(object);
  return it == Server().externalLocks.end() ? 0 : it->second;
}

// ---- client ------------------------------------------------------------------------------------

namespace com {
static PendingCallHook& PendingHook()
{
  static PendingCallHook hook;
  return hook;
}

static std::atomic<int>& CallTimeLimit()
{
  static std::atomic<int> limit{10 * 60 * 1000};
  return limit;
}

int SetCallTimeLimit(int ms) { return CallTimeLimit().exchange(ms < 0 ? 0 : ms); }

PendingCallHook SetPendingCallHook(PendingCallHook hook)
{
  PendingCallHook old = std::move(PendingHook());
  PendingHook() = std::move(hook);
  return old;
}
} // namespace com

namespace {

// Waits in slices of 50 ms until the reply can be read, telling the
// pending-call hook (when there is one) how long the call has waited;
// false when the call's time limit passed first.
bool WaitForReply(int fd)
{
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, 50);
    if (r < 0 && errno == EINTR)
      continue;
    if (r != 0)
      return true;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const int limit = com::CallTimeLimit().load();
    if (limit > 0 && waited.count() >= limit)
      return false;
    com::PendingCallHook hook = com::PendingHook();
    if (hook)
      hook(static_cast<int>(waited.count()));
  }
}

class ClientConn;

class CDispatchProxy;
class CEnumProxy;

class ClientConn : public ObjectMap, public std::enable_shared_from_this<ClientConn> {
public:
  explicit ClientConn(int fd) : m_fd(fd) {}
  ~ClientConn() override
  {
    if (m_fd >= 0)
      ::close(m_fd);
  }

  bool Alive() const { return m_alive; }

  // Sends the request and reads its reply; false when the server is gone.
  HRESULT Call(Frame& request, Frame* reply)
  {
    std::lock_guard<std::recursive_mutex> lock(m_io);
    if (!m_alive)
      return RPC_S_SERVER_UNAVAILABLE_HR;
    request.request = ++m_request;
    std::vector<uint8_t> out;
    if (!Encode(request, this, &out))
      return DISP_E_TYPEMISMATCH;
    if (!WriteAll(m_fd, out.data(), out.size())) {
      Die();
      return RPC_S_SERVER_UNAVAILABLE_HR;
    }
    if (!WaitForReply(m_fd)) {
      Die();
      return RPC_E_TIMEOUT;
    }
    std::vector<uint8_t> body;
    if (ReadFrame(m_fd, &body) != ReadResult::kOk) {
      Die();
      return RPC_S_SERVER_UNAVAILABLE_HR;
    }
    std::string err;
    if (!Decode(body.data(), body.size(), request.type, this, reply, &err) || reply->type != kReply ||
        reply->request != request.request) {
      Die();
      return RPC_E_SERVERFAULT;
    }
    return S_OK;
  }

  void SendRelease(uint32_t id, uint32_t count)
  {
    std::lock_guard<std::recursive_mutex> lock(m_io);
    if (!m_alive)
      return;
    Frame f;
    f.type = kRelease;
    f.object = id;
    f.count = count;
    std::vector<uint8_t> out;
    if (Encode(f, this, &out) && !WriteAll(m_fd, out.data(), out.size()))
      Die();
  }

  bool Export(IUnknown* object, uint32_t* id, ObjectKind* kind) override;
  bool Import(uint32_t id, ObjectKind kind, IUnknown** object) override;
  void Forget(uint32_t id, uint32_t* imports);

private:
  void Die()
  {
    m_alive = false;
    ::shutdown(m_fd, SHUT_RDWR);
  }

  int m_fd;
  std::atomic<bool> m_alive{true};
  std::recursive_mutex m_io;
  uint32_t m_request = 0;
  std::mutex m_mapMutex;
  struct Known {
    IUnknown* proxy; // not a reference: the proxy removes itself
    uint32_t imports;
  };
  std::map<uint32_t, Known> m_proxies;
};

// What a proxy of either kind holds: its connection, its id there and its
// count; the last release tells the server how often it handed the id out.
template <class I>
class CProxyOf : public I {
public:
  CProxyOf(std::shared_ptr<ClientConn> c, uint32_t id, REFIID iid) : m_conn(std::move(c)), m_id(id), m_iid(iid) {}
  HRESULT QueryInterface(REFIID iid, void** object) override
  {
    if (!object)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == m_iid) {
      *object = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;
  uint32_t Id() const { return m_id; }
  const ClientConn* Conn() const { return m_conn.get(); }

protected:
  std::shared_ptr<ClientConn> m_conn;
  uint32_t m_id;

private:
  const IID& m_iid;
  std::atomic<ULONG> m_refs{1};
};

class CDispatchProxy final : public CProxyOf<IDispatch> {
public:
  CDispatchProxy(std::shared_ptr<ClientConn> c, uint32_t id) : CProxyOf(std::move(c), id, IID_IDispatch) {}
  HRESULT GetTypeInfoCount(UINT* count) override
  {
    if (count)
      *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override
  {
    if (info)
      *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
  {
    if (!names || !ids)
      return E_POINTER;
    Frame f;
    f.type = kGetIDs;
    f.object = m_id;
    for (UINT i = 0; i < count; ++i)
      f.names.emplace_back(names[i] ? names[i] : "");
    Frame r;
    HRESULT hr = m_conn->Call(f, &r);
    if (hr < 0)
      return hr;
    for (UINT i = 0; i < count; ++i)
      ids[i] = i < r.ids.size() ? r.ids[i] : DISPID_UNKNOWN;
    return r.hr;
  }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                 UINT* argErr) override
  {
    Frame f;
    f.type = kInvoke;
    f.object = m_id;
    f.dispid = member;
    f.flags = flags;
    if (params) {
      for (UINT i = 0; i < params->cArgs; ++i) {
        f.argRefs.push_back(&params->rgvarg[i]);
        f.byRef.push_back((params->rgvarg[i].vt & VT_BYREF) ? 1 : 0);
      }
      for (UINT i = 0; i < params->cNamedArgs; ++i)
        f.named.push_back(params->rgdispidNamedArgs[i]);
    }
    Frame r;
    HRESULT hr = m_conn->Call(f, &r);
    if (hr < 0)
      return hr;
    if (result)
      *result = std::move(r.result);
    if (r.hasError && excepInfo)
      *excepInfo = r.excep;
    if (argErr && r.hr < 0)
      *argErr = r.argErr;
    for (auto& o : r.outs) {
      if (!params || o.first >= params->cArgs)
        continue;
      VARIANT& a = params->rgvarg[o.first];
      if (!(a.vt & VT_BYREF) || !a.byref)
        continue;
      VARTYPE base = a.vt & ~VT_BYREF;
      if (base == VT_VARIANT) {
        *a.pvarVal = std::move(o.second);
        continue;
      }
      VARIANT c;
      if (((base & VT_ARRAY) ? (o.second.vt == base ? (c = o.second, S_OK) : DISP_E_TYPEMISMATCH)
                             : VariantChangeType(&c, &o.second, 0, base)) < 0)
        continue;
      if (base & VT_ARRAY) {
        SafeArrayDestroy(*a.pparray);
        *a.pparray = std::exchange(c.parray, nullptr);
        c.vt = VT_EMPTY;
      } else if (base == VT_BSTR) {
        *a.pbstrVal = c.bstrVal;
      } else if (base == VT_DISPATCH || base == VT_UNKNOWN) {
        if (*a.ppunkVal)
          (*a.ppunkVal)->Release();
        *a.ppunkVal = std::exchange(c.punkVal, nullptr);
        c.vt = VT_EMPTY;
      } else if (base == VT_DECIMAL) {
        *a.pdecVal = c.decVal;
      } else {
        std::memcpy(a.byref, &c.llVal, VarTypeElementSize(base));
      }
    }
    return r.hr;
  }
};

class CEnumProxy final : public CProxyOf<IEnumVARIANT> {
public:
  CEnumProxy(std::shared_ptr<ClientConn> c, uint32_t id) : CProxyOf(std::move(c), id, IID_IEnumVARIANT) {}
  HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override
  {
    if (fetched)
      *fetched = 0;
    if (count && !items)
      return E_POINTER;
    Frame f;
    f.type = kEnumNext;
    f.object = m_id;
    f.count = count;
    Frame r;
    HRESULT hr = m_conn->Call(f, &r);
    if (hr < 0)
      return hr;
    ULONG n = std::min<ULONG>(count, static_cast<ULONG>(r.items.size()));
    for (ULONG i = 0; i < n; ++i)
      items[i] = std::move(r.items[i]);
    if (fetched)
      *fetched = n;
    return r.hr;
  }
  HRESULT Simple(FrameType t, ULONG count, IEnumVARIANT** copy)
  {
    Frame f;
    f.type = t;
    f.object = m_id;
    f.count = count;
    Frame r;
    HRESULT hr = m_conn->Call(f, &r);
    if (hr < 0)
      return hr;
    if (copy) {
      *copy = nullptr;
      if (r.result.vt == VT_UNKNOWN && r.result.punkVal)
        r.result.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(copy));
    }
    return r.hr;
  }
  HRESULT Skip(ULONG count) override { return Simple(kEnumSkip, count, nullptr); }
  HRESULT Reset() override { return Simple(kEnumReset, 0, nullptr); }
  HRESULT Clone(IEnumVARIANT** copy) override
  {
    if (!copy)
      return E_POINTER;
    return Simple(kEnumClone, 0, copy);
  }
};

template <class I>
ULONG CProxyOf<I>::Release()
{
  ULONG n = --m_refs;
  if (n == 0) {
    uint32_t imports = 0;
    m_conn->Forget(m_id, &imports);
    if (imports)
      m_conn->SendRelease(m_id, imports);
    delete this;
  }
  return n;
}

bool ClientConn::Export(IUnknown* object, uint32_t* id, ObjectKind* kind)
{
  if (auto* d = dynamic_cast<CDispatchProxy*>(object)) {
    if (d->Conn() != this)
      return false;
    *id = d->Id();
    *kind = kDispatch;
    return true;
  }
  if (auto* e = dynamic_cast<CEnumProxy*>(object)) {
    if (e->Conn() != this)
      return false;
    *id = e->Id();
    *kind = kEnum;
    return true;
  }
  return false; // objects of this process are not sent to a server
}

bool ClientConn::Import(uint32_t id, ObjectKind kind, IUnknown** object)
{
  std::lock_guard<std::mutex> lock(m_mapMutex);
  auto it = m_proxies.find(id);
  if (it != m_proxies.end()) {
    it->second.imports++;
    it->second.proxy->AddRef();
    *object = it->second.proxy;
    return true;
  }
  IUnknown* p = kind == kDispatch ? static_cast<IUnknown*>(static_cast<IDispatch*>(new CDispatchProxy(shared_from_this(), id)))
                                  : static_cast<IUnknown*>(static_cast<IEnumVARIANT*>(new CEnumProxy(shared_from_this(), id)));
  m_proxies[id] = Known{p, 1};
  *object = p;
  return true;
}

void ClientConn::Forget(uint32_t id, uint32_t* imports)
{
  std::lock_guard<std::mutex> lock(m_mapMutex);
  auto it = m_proxies.find(id);
  if (it == m_proxies.end())
    return;
  *imports = it->second.imports;
  m_proxies.erase(it);
}

struct Spawned {
  std::mutex mutex;
  std::condition_variable cv;
  std::map<int, int> exited; // pid → status
  int last = 0;
};

Spawned& Children()
{
  static Spawned* s = new Spawned;
  return *s;
}

HRESULT Connect(const std::string& path, int expectPid, std::shared_ptr<ClientConn>* out)
{
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path)
    return E_INVALIDARG;
  std::strcpy(addr.sun_path, path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return E_FAIL;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return RPC_S_SERVER_UNAVAILABLE_HR;
  }
  uid_t uid = 0;
  pid_t pid = 0;
  if (!PeerUid(fd, &uid, &pid) || uid != ::geteuid() || (expectPid > 0 && pid != expectPid)) {
    ::close(fd); // a socket of another user or process
    return E_ACCESSDENIED;
  }
  *out = std::make_shared<ClientConn>(fd);
  return S_OK;
}

HRESULT AskForObject(const std::shared_ptr<ClientConn>& conn, FrameType type, REFCLSID clsid, IUnknown** object)
{
  Frame f;
  f.type = type;
  f.clsid = clsid;
  Frame r;
  HRESULT hr = conn->Call(f, &r);
  if (hr < 0)
    return hr;
  if (r.hr < 0)
    return r.hr;
  if ((r.result.vt != VT_DISPATCH && r.result.vt != VT_UNKNOWN) || !r.result.punkVal)
    return E_UNEXPECTED;
  *object = r.result.punkVal;
  r.result.punkVal = nullptr;
  r.result.vt = VT_EMPTY;
  return S_OK;
}

} // namespace

namespace com {

int LastServerProcess()
{
  std::lock_guard<std::mutex> lock(Children().mutex);
  return Children().last;
}

bool WaitServerProcess(int pid, int timeoutMs, int* status)
{
  std::unique_lock<std::mutex> lock(Children().mutex);
  bool done = Children().cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return Children().exited.count(pid) != 0; });
  if (done && status)
    *status = Children().exited[pid];
  return done;
}

HRESULT ConnectToProcess(int pid, REFCLSID clsid, bool active, IUnknown** object)
{
  if (!object)
    return E_POINTER;
  *object = nullptr;
  std::string error;
  std::string folder = RuntimeFolder(&error);
  if (folder.empty())
    return E_ACCESSDENIED;
  std::shared_ptr<ClientConn> conn;
  HRESULT hr = Connect(SocketPathOf(folder, pid), pid, &conn);
  if (hr < 0)
    return hr;
  return AskForObject(conn, active ? kGetActive : kCreate, clsid, object);
}

} // namespace com

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (outer)
    return CLASS_E_NOAGGREGATION;
  // a class this process serves itself
  {
    bool own = false;
    {
      std::lock_guard<std::mutex> lock(Server().mutex);
      for (auto& r : Server().classes)
        own = own || r.second.clsid == clsid;
    }
    if (own)
      return CreateFromClass(clsid, iid, object);
  }
  if (!(context & CLSCTX_LOCAL_SERVER))
    return REGDB_E_CLASSNOTREG;
  std::string command;
  if (!ReadRegistryDefault("CLSID\\" + GuidToString(clsid) + "\\LocalServer32", &command))
    return REGDB_E_CLASSNOTREG;
  std::vector<std::string> args = com::SplitCommandLine(command);
  if (args.empty())
    return REGDB_E_CLASSNOTREG;
  std::string error;
  std::string folder = com::RuntimeFolder(&error);
  if (folder.empty())
    return E_ACCESSDENIED;
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  // the server lives on its own: it holds none of the client's standard
  // streams, so a reader of the client's output is not kept waiting for it
  posix_spawn_file_actions_t streams;
  posix_spawn_file_actions_init(&streams);
  posix_spawn_file_actions_addopen(&streams, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&streams, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&streams, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &streams, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&streams);
  if (spawned != 0)
    return CO_E_SERVER_EXEC_FAILURE;
  {
    std::lock_guard<std::mutex> lock(Children().mutex);
    Children().last = pid;
  }
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(Children().mutex);
    Children().exited[pid] = status;
    Children().cv.notify_all();
  }).detach();
  // the server's socket appears when it has registered its class
  std::string path = SocketPathOf(folder, pid);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::shared_ptr<ClientConn> conn;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard<std::mutex> lock(Children().mutex);
      if (Children().exited.count(pid))
        return CO_E_SERVER_EXEC_FAILURE;
    }
    if (::access(path.c_str(), F_OK) == 0 && Connect(path, pid, &conn) >= 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!conn) {
    ::kill(pid, SIGTERM);
    return CO_E_SERVER_EXEC_FAILURE;
  }
  // the class may be registered a moment after the socket opens
  IUnknown* unk = nullptr;
  HRESULT hr = REGDB_E_CLASSNOTREG;
  while (std::chrono::steady_clock::now() < deadline) {
    hr = AskForObject(conn, kCreate, clsid, &unk);
    if (hr != REGDB_E_CLASSNOTREG)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (hr < 0)
    return hr;
  hr = unk->QueryInterface(iid, object);
  unk->Release();
  return hr;
}

HRESULT GetActiveObject(REFCLSID clsid, void*, IUnknown** object)
{
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (ActiveFor(clsid, object) == S_OK)
    return S_OK;
  std::string error;
  std::string folder = com::RuntimeFolder(&error);
  if (folder.empty())
    return E_ACCESSDENIED;
  // every registration in turn, the earliest first; a process that is gone
  // or no longer answers leaves the entry
  std::vector<int> pids;
  EditRot(folder, clsid, [&](std::vector<int>& live) { pids = live; });
  HRESULT result = MK_E_UNAVAILABLE;
  for (int pid : pids) {
    if (pid == ::getpid())
      continue;  // this process's own objects were looked up above
    HRESULT hr = com::ConnectToProcess(pid, clsid, true, object);
    if (hr >= 0)
      return hr;
    if (hr == RPC_S_SERVER_UNAVAILABLE_HR)
      EditRot(folder, clsid, [pid](std::vector<int>& live) { live.erase(std::remove(live.begin(), live.end(), pid), live.end()); });
    else if (result == MK_E_UNAVAILABLE)
      result = hr;
  }
  return result;
}

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid)
{
  if (!progId || !clsid)
    return E_INVALIDARG;
  std::string text;
  if (!ReadRegistryDefault(std::string(progId) + "\\CLSID", &text) || !GuidFromString(text, clsid))
    return REGDB_E_CLASSNOTREG;
  return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* progId)
{
  if (!progId)
    return E_INVALIDARG;
  if (!ReadRegistryDefault("CLSID\\" + GuidToString(clsid) + "\\ProgID", progId))
    return REGDB_E_CLASSNOTREG;
  return S_OK;
}
