// The crash handler in child processes that crash: a whole dump file, the
// reporter started with the dump path and the product's arguments, and the
// messages when the dump or the reporter fails.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/CrashHandler.h"
#include "testsupport/TempDir.h"

namespace {
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}
// Waits for a file a detached process writes.
std::string WaitForFile(const std::string& path, const char* mustContain) {
  for (int i = 0; i < 250; ++i) {
    std::string s = ReadAll(path);
    if (s.find(mustContain) != std::string::npos) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ReadAll(path);
}

enum class Crash { Fault, Uncaught, Abort };

// A real memory fault. The sanitizers would stop a null store with a report
// of their own before it faults: this one function is left uninstrumented so
// that the fault reaches the installed handler in the sanitizer build too.
// The pointer itself is volatile, so the optimiser cannot see it is null and
// turn the store into a trap of another signal.
__attribute__((noinline, no_sanitize("address", "undefined"))) void StoreThroughNull() {
  volatile int* volatile p = nullptr;
  *p = 1;
}

class CrashHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tempDir.str();
    script = dir + "/reporter.sh";
    std::ofstream s(script);
    s << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << dir << "/args.txt\"\n";
    s.close();
    ::chmod(script.c_str(), 0755);
  }
  // Runs a child that installs the handler and crashes; its standard error
  // goes to err.txt. Returns the child's wait status.
  int RunCrashingChild(const std::string& dump, const std::string& reporter, Crash how) {
    pid_t pid = fork();
    if (pid == 0) {
      FILE* err = std::freopen((dir + "/err.txt").c_str(), "w", stderr);
      (void)err;
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      const char* args[] = {"/PRODUCT=Loxmere", "/VERSION=7.4.2986"};
      InstallCrashHandler(dump.c_str(), reporter.c_str(), args, 2, 0x40);
      if (how == Crash::Fault) {
        StoreThroughNull();
      } else if (how == Crash::Uncaught) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wterminate"
        []() noexcept { throw std::runtime_error("escaped"); }();  // nothing can catch it
#pragma GCC diagnostic pop
      } else {
        std::abort();
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
  lxtest::TempDir tempDir{"lxcrash"};
  std::string dir, script;
};

TEST_F(CrashHandlerTest, AFaultLeavesAWholeDumpAndStartsTheReporter) {
  const std::string dump = dir + "/loxmere.dmp";
  int status = RunCrashingChild(dump, script, Crash::Fault);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);  // the process still ends with its signal
  std::string d = ReadAll(dump);
  EXPECT_EQ(d.rfind("LOXMERE-DUMP 1\n", 0), 0u);
  EXPECT_NE(d.find("kind: 0x40\n"), std::string::npos);
  EXPECT_NE(d.find("signal: 11 SIGSEGV\n"), std::string::npos);
  EXPECT_NE(d.find("\nbacktrace:\n"), std::string::npos);
  EXPECT_NE(d.find("\nthreads:\n"), std::string::npos);
  EXPECT_NE(d.find("\nmodules:\n"), std::string::npos);
  EXPECT_EQ(d.substr(d.size() - 4), "end\n");
  EXPECT_FALSE(Exists(dump + ".part"));
  std::string args = WaitForFile(dir + "/args.txt", "/VERSION");
  EXPECT_EQ(args, dump + "\n/PRODUCT=Loxmere\n/VERSION=7.4.2986\n");
}

TEST_F(CrashHandlerTest, AnExceptionThatEscapesEveryHandlerEndsInTheHandler) {
  const std::string dump = dir + "/x.dmp";
  int status = RunCrashingChild(dump, "", Crash::Uncaught);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_NE(ReadAll(dump).find("signal: 6 SIGABRT\n"), std::string::npos);
  EXPECT_FALSE(Exists(dir + "/args.txt"));  // no reporter set
}

TEST_F(CrashHandlerTest, AMissingReporterGivesTheSpawnMessageAfterTheDump) {
  const std::string dump = dir + "/x.dmp";
  RunCrashingChild(dump, dir + "/no-such-reporter", Crash::Abort);
  EXPECT_NE(ReadAll(dump).find("end\n"), std::string::npos);
  std::string err = ReadAll(dir + "/err.txt");
  EXPECT_NE(err.find("Unhandled Exception Error: This program has encountered an unhandled exception error and must "
                     "terminate immediately.\nIn addition to the unhandled exception error, the following error has "
                     "occurred:\nAn error occurred while attempting to spawn the Veltmark exception reporting process."),
            std::string::npos)
      << err;
}

TEST_F(CrashHandlerTest, ADumpThatCannotBeWrittenStartsNoReporter) {
  ::mkdir((dir + "/locked").c_str(), 0500);
  const std::string dump = dir + "/locked/x.dmp";
  RunCrashingChild(dump, script, Crash::Fault);
  std::string err = ReadAll(dir + "/err.txt");
  if (::geteuid() != 0) {  // root writes anywhere
    EXPECT_NE(err.find("Failed creating core/minidump file for exception report:  " + dump), std::string::npos) << err;
    EXPECT_FALSE(Exists(dump));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(Exists(dir + "/args.txt"));
  }
  if (::geteuid() == 0) WaitForFile(dir + "/args.txt", "/VERSION");  // its reporter ran: let it finish
  std::remove((dir + "/args.txt").c_str());
  const std::string missing = dir + "/gone/x.dmp";  // a folder that is not there
  RunCrashingChild(missing, script, Crash::Fault);
  EXPECT_NE(ReadAll(dir + "/err.txt").find("Failed creating core/minidump file"), std::string::npos);
  EXPECT_FALSE(Exists(dir + "/args.txt"));
}

TEST_F(CrashHandlerTest, TheRealReporterChecksTheDumpAndLogsTheReport) {
  const std::string dump = dir + "/loxmere.dmp";
  RunCrashingChild(dump, LX_CRASHREPORT, Crash::Fault);
  std::string report = WaitForFile(dump + ".report", "signal:");
  EXPECT_NE(report.find("product: Loxmere\nversion: 7.4.2986\ndump: " + dump + "\nstatus: complete\nsignal: 11 SIGSEGV\n"),
            std::string::npos)
      << report;
}

TEST_F(CrashHandlerTest, TheReporterFindsACutDumpIncomplete) {
  const std::string dump = dir + "/cut.dmp";
  std::ofstream(dump) << "LOXMERE-DUMP 1\nsignal: 11 SIGSEGV\nbacktrace:\n";
  std::string cmd = std::string("DISPLAY= WAYLAND_DISPLAY= '") + LX_CRASHREPORT + "' '" + dump +
                    "' /PRODUCT=Loxmere /VERSION=1 > /dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  EXPECT_NE(ReadAll(dump + ".report").find("status: incomplete"), std::string::npos);
}

TEST_F(CrashHandlerTest, ArgumentsAreJoinedInQuotesUpToTheLastWholeOne) {
  // settings only: the handlers of this process are those of the test program
  const std::string a(1000, 'a'), b(1000, 'b'), c(100, 'c');
  struct Case {
    std::vector<std::string> args;
    std::string joined;
  };
  const std::vector<Case> cases = {
      {{"/PRODUCT=Loxmere", "/VERSION=7.4.2986"}, "\"/PRODUCT=Loxmere\" \"/VERSION=7.4.2986\""},
      {{a, b, c}, "\"" + a + "\" \"" + b + "\""},  // the third would pass 2047
      {{}, ""},
  };
  pid_t pid = fork();  // installing changes the process's signal handling
  if (pid == 0) {
    for (const Case& k : cases) {
      std::vector<const char*> p;
      for (const auto& s : k.args) p.push_back(s.c_str());
      InstallCrashHandler("/tmp/x.dmp", "rep", p.data(), static_cast<int>(p.size()), 0x40);
      if (k.joined != GetCrashReporterArguments()) _exit(1);
    }
    InstallCrashHandler(nullptr, nullptr, nullptr, 0, 0x40);
    std::string path = GetCrashDumpPath();
    if (path.size() < 4 || path.substr(path.size() - 4) != ".dmp" || path.find('/') == std::string::npos) _exit(2);
    if (*GetCrashReporter()) _exit(3);
    try {
      CrashTrapInvalidParameter();
    } catch (const CrashTrapException&) {
      _exit(0);
    }
    _exit(4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
}  // namespace
