/*
 * Turns a fatal signal or an escaped exception into a dump file and a started reporter process.
 * InstallCrashHandler must run first: it fills the fixed buffers with the dump path, reporter and
 * joined arguments, and hooks the signals and std::terminate. Both hooks go through
 * CrashReportFilter, which writes the dump, then forks and executes the reporter, and afterwards
 * they let the process die by the signal. What goes wrong on the way is reported as text on the
 * standard error stream.
 */
#include "app/CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "win/files.h"

namespace {
// Fixed buffers: the handler runs in a signal context and allocates nothing.
char g_dumpPath[4096];
char g_reporter[4096];
char g_args[2048];
unsigned g_dumpKind = 0;
unsigned g_options = 0;
// Set by the first pass through CrashReportFilter and left set, so a fault inside the handler, or
// a second thread that crashes, does not start another dump over the first.
std::atomic<bool> g_inFilter{false};

const char kCrashText[] = "This program has encountered an unhandled exception error and must terminate immediately.";
const char kInAddition[] = "\nIn addition to the unhandled exception error, the following error has occurred:\n";
const char kSpawnText[] =
    "An error occurred while attempting to spawn the Veltmark exception reporting process.  It is possible that "
    "the installation of the program you were running is damaged and needs to be reinstalled.";

// Signal-safe text helpers
size_t Len(const char* s) { return s ? std::strlen(s) : 0; }
// A short write goes on from where it stopped and an interrupted one is tried again; on another
// error the rest of the text is dropped.
void Put(int fd, const char* s) {
  size_t n = Len(s);
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s += w;
    n -= static_cast<size_t>(w);
  }
}
// The buffer must already hold a terminated text, which is why callers set its first byte to 0.
// What does not fit is cut off and the result stays terminated.
void Append(char* buf, size_t size, const char* s) {
  size_t at = Len(buf);
  while (s && *s && at + 1 < size) buf[at++] = *s++;
  buf[at] = 0;
}
// Digits come out lowest first into tmp and are then turned round: 255 in base 16 gives f, f and
// the text 0xff. The do loop makes 0 print as one digit.
void AppendNumber(char* buf, size_t size, unsigned long long v, int base = 10) {
  char tmp[32];
  int n = 0;
  do {
    int d = static_cast<int>(v % static_cast<unsigned>(base));
    tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    v /= static_cast<unsigned>(base);
  } while (v && n < 31);
  char out[34];
  int k = 0;
  if (base == 16) {
    out[k++] = '0';
    out[k++] = 'x';
  }
  while (n) out[k++] = tmp[--n];
  out[k] = 0;
  Append(buf, size, out);
}
const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "signal";
  }
}
// Copies a small file (a /proc entry) into the dump.
void CopyFile(int out, const char* path) {
  // A missing or unreadable entry adds nothing to the dump, for example when a thread has ended
  // since its name was listed.
  int in = ::open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buf[n] = 0;
    ssize_t off = 0;
    while (off < n) {
      ssize_t w = ::write(out, buf + off, static_cast<size_t>(n - off));
      if (w <= 0) break;
      off += w;
    }
  }
  ::close(in);
}

void ProgramDumpPath(char* out, size_t size) {
  out[0] = 0;
  char exe[4096];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  if (n == 0 || n >= sizeof exe) {
    Append(out, size, "loxmere.dmp");
    return;
  }
  char* slash = std::strrchr(exe, '/');
  char* dot = std::strrchr(exe, '.');
  // A dot counts as an extension just when it follows the last slash: /opt/app.bin gives
  // /opt/app.dmp, while /opt/app.2/loxmere keeps its folder name and gives /opt/app.2/loxmere.dmp.
  if (dot && (!slash || dot > slash)) *dot = 0;
  Append(out, size, exe);
  Append(out, size, ".dmp");
}

// The program's folder with its closing slash ("" when unknown).
void ProgramFolder(char* out, size_t size) {
  out[0] = 0;
  char exe[4096];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  if (n == 0 || n >= sizeof exe) return;
  if (char* slash = std::strrchr(exe, '/')) slash[1] = 0;
  else return;
  Append(out, size, exe);
}

// The signal is blocked while its handler runs, so after the default action is restored it has to
// be unblocked for raise to end the process. The parent then sees the real signal as the cause;
// the _exit is reached when raise comes back, with 139 for signal 11.
void OnFatalSignal(int sig, siginfo_t* info, void*) {
  CrashReportFilter(sig, info);
  // the process ends with the signal's own disposition
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void OnTerminate() {
  // an exception that escaped every handler
  CrashReportFilter(SIGABRT, nullptr);
  // With the default action back in place, abort ends the process directly instead of entering
  // OnFatalSignal for a crash already reported. The null info above leaves the code and address
  // lines out of the dump.
  signal(SIGABRT, SIG_DFL);
  std::abort();
}
}  // namespace

void CrashTrapInvalidParameter() { throw CrashTrapException(); }

void InstallCrashHandler(const char* dumpPath, const char* reporter, const char* const* arguments, int count,
                         unsigned dumpKind) {
  g_dumpPath[0] = g_reporter[0] = g_args[0] = 0;
  if (dumpPath && *dumpPath)
    Append(g_dumpPath, sizeof g_dumpPath, dumpPath);
  else
    ProgramDumpPath(g_dumpPath, sizeof g_dumpPath);
  if (reporter && *reporter && !std::strchr(reporter, '/')) {
    // a bare name is looked for in the program's folder first, as the
    // system's process start does, then along the search path
    char here[4096];
    ProgramFolder(here, sizeof here);
    Append(here, sizeof here, reporter);
    // When the program's folder is unknown, the text is just the bare name, which access would
    // look up in the current directory; the slash test leaves such a name to the search path.
    if (here[0] == '/' && ::access(here, X_OK) == 0) {
      Append(g_reporter, sizeof g_reporter, here);
      reporter = nullptr;
    }
  }
  if (reporter) Append(g_reporter, sizeof g_reporter, reporter);
  for (int i = 0; arguments && i < count; ++i) {
    const size_t extra = Len(arguments[i]) + 2 + (g_args[0] ? 1 : 0);
    // The loop ends at the first argument that does not fit, even if a later one would, so the
    // reporter gets an unbroken leading run. Two arguments Map and 5 are joined as "Map" "5", 9
    // characters.
    if (Len(g_args) + extra > sizeof g_args - 1) break;  // the last whole argument
    if (g_args[0]) Append(g_args, sizeof g_args, " ");
    Append(g_args, sizeof g_args, "\"");
    Append(g_args, sizeof g_args, arguments[i]);
    Append(g_args, sizeof g_args, "\"");
  }
  g_dumpKind = dumpKind;
  g_options = CRASH_OPT_SIGNALS | CRASH_OPT_NO_ABORT_MSG | CRASH_OPT_INVALID_PARAM;
  // a stack of its own, so that a stack overflow still reaches the handler
  static char altStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = &OnFatalSignal;
  // SA_ONSTACK makes the handler use altStack. Its 64 KB must hold the local buffers of the
  // filter, WriteMiniDump and CopyFile, about 18 KB together; keep that in mind before enlarging
  // them.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) sigaction(sig, &sa, nullptr);
  std::set_terminate(&OnTerminate);
  // the backtrace machinery loads its helpers now, not inside the handler
  void* frames[2];
  backtrace(frames, 2);
}

const char* GetCrashDumpPath() { return g_dumpPath; }
const char* GetCrashReporter() { return g_reporter; }
const char* GetCrashReporterArguments() { return g_args; }

void ShowCrashMessage(const char* text) {
  Put(2, "Unhandled Exception Error: ");
  Put(2, text);
  Put(2, "\n");
}

void ResetCrashFilterForTests() { g_inFilter = false; }

namespace {
// The crash message with what else went wrong.
void ShowCrashFailure(const char* reason) {
  char text[1400];
  text[0] = 0;
  Append(text, sizeof text, kCrashText);
  Append(text, sizeof text, kInAddition);
  Append(text, sizeof text, reason);
  ShowCrashMessage(text);
}
}  // namespace

// On failure the reason is left in err, cut to its size; on success err is empty. The 4200 bytes
// of part hold the longest stored dump path, 4095 characters, plus the suffix.
bool WriteMiniDump(const char* dumpPath, char* err, size_t size, int sig, const void* infoPtr) {
  if (err && size) err[0] = 0;
  char part[4200];
  part[0] = 0;
  Append(part, sizeof part, dumpPath);
  Append(part, sizeof part, ".part");
  int fd = ::open(part, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (err) {
      err[0] = 0;
      Append(err, size, "Failed creating core/minidump file for exception report:  ");
      Append(err, size, dumpPath);
    }
    return false;
  }
  const auto* info = static_cast<const siginfo_t*>(infoPtr);
  char line[512];
  line[0] = 0;
  Append(line, sizeof line, "LOXMERE-DUMP 1\nkind: ");
  AppendNumber(line, sizeof line, g_dumpKind, 16);
  Append(line, sizeof line, "\nsignal: ");
  AppendNumber(line, sizeof line, static_cast<unsigned>(sig));
  Append(line, sizeof line, " ");
  Append(line, sizeof line, SignalName(sig));
  if (info) {
    Append(line, sizeof line, "\ncode: ");
    // The cast shows a negative code as a large number: -6 is written as 4294967290.
    AppendNumber(line, sizeof line, static_cast<unsigned>(info->si_code));
    Append(line, sizeof line, "\naddress: ");
    AppendNumber(line, sizeof line, reinterpret_cast<unsigned long long>(info->si_addr), 16);
  }
  Append(line, sizeof line, "\nprocess: ");
  AppendNumber(line, sizeof line, static_cast<unsigned>(getpid()));
  Append(line, sizeof line, "\nthread: ");
  AppendNumber(line, sizeof line, static_cast<unsigned long long>(syscall(SYS_gettid)));
  Append(line, sizeof line, "\nbacktrace:\n");
  Put(fd, line);
  void* frames[128];
  int n = backtrace(frames, 128);
  // This variant writes straight to the descriptor, where backtrace_symbols would take memory from
  // a heap that the crash may have damaged.
  backtrace_symbols_fd(frames, n, fd);
  Put(fd, "threads:\n");
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      char comm[128];
      comm[0] = 0;
      Append(comm, sizeof comm, "/proc/self/task/");
      Append(comm, sizeof comm, e->d_name);
      Append(comm, sizeof comm, "/comm");
      Put(fd, e->d_name);
      Put(fd, " ");
      CopyFile(fd, comm);
    }
    closedir(d);
  }
  Put(fd, "modules:\n");
  CopyFile(fd, "/proc/self/maps");
  Put(fd, "end\n");
  // A failed flush counts as a failed write: the part file is removed and an earlier dump at the
  // final path stays as it was.
  const bool written = ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(part, dumpPath) != 0) {
    ::unlink(part);
    if (err) {
      err[0] = 0;
      Append(err, size, "An error occurred writing the exception error information to the core/minidump file: ");
      Append(err, size, dumpPath);
    }
    return false;
  }
  return true;
}

int CrashReportFilter(int sig, const void* info) {
  if (g_inFilter.exchange(true)) {
    Put(1, "");
    return 1;
  }
  if (g_dumpPath[0]) {
    char err[1024];
    if (!WriteMiniDump(g_dumpPath, err, sizeof err, sig, info)) {
      ShowCrashFailure(err);
      // Without a dump the reporter is not started, as its first argument would name a file that
      // was not written. Both callers in this file ignore the result and end the process either
      // way.
      return 0;
    }
  }
  if (!g_reporter[0]) return 1;
  fflush(stdout);
  fflush(stderr);
  // the reporter's arguments: the dump path, then each joined argument
  // without its quotes (an argument vector, never a shell command line)
  char args[sizeof g_args];
  // The split below writes zeros over the closing quotes, so it works on a copy and
  // GetCrashReporterArguments still gives the joined text.
  std::memcpy(args, g_args, sizeof args);
  // Even an empty argument takes three characters, two quotes and a space, so 2048 / 3 = 682 slots
  // cover them; the other three are for the reporter, the dump path and the closing null.
  char* argv[2 + sizeof g_args / 3 + 1];
  int argc = 0;
  argv[argc++] = g_reporter;
  argv[argc++] = g_dumpPath;
  for (char* p = args; *p && argc < static_cast<int>(sizeof argv / sizeof argv[0]) - 1;) {
    if (*p == '"') {
      char* start = ++p;
      while (*p && *p != '"') ++p;
      if (*p) *p++ = 0;
      argv[argc++] = start;
    } else {
      ++p;
    }
  }
  argv[argc] = nullptr;
  int pipefd[2];
  bool spawned = false;
  if (pipe2(pipefd, O_CLOEXEC) == 0) {
    // The pipe tells whether exec worked. Its write end closes on a successful exec and the parent
    // reads 0 bytes; after a failed exec the child sends errno and the read returns its size. A
    // failed child is reaped here, while a running reporter is not waited for.
    pid_t pid = fork();
    if (pid == 0) {
      setsid();  // a process group of its own
      // The write end of the pipe is spared, since the child still needs it to report a failed
      // exec.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != pipefd[1]) ::close(fd);  // nothing inherited
      execvp(argv[0], argv);
      int e = errno;
      ssize_t w = ::write(pipefd[1], &e, sizeof e);
      (void)w;
      _exit(127);
    }
    ::close(pipefd[1]);
    if (pid > 0) {
      int e = 0;
      ssize_t r;
      do r = ::read(pipefd[0], &e, sizeof e);
      while (r < 0 && errno == EINTR);
      spawned = r == 0;  // closed by the successful exec
      if (!spawned) waitpid(pid, nullptr, 0);
    }
    ::close(pipefd[0]);
  }
  if (!spawned) ShowCrashFailure(kSpawnText);
  return 1;
}
