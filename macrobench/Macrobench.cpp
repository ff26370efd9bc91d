// Macrobench, the script editor. "macrobench script.bas /x" opens the
// script in the window, runs it and closes when it has ended; "/p" prints
// it and closes. What scripts print also goes to the standard output, the
// error of a run that fails to the standard error, and the exit code says
// how the run went (0 done, 1 the script or a file it uses cannot be read,
// 2 a syntax error, 3 a run-time error).
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "afx/Wnd.h"
#include "macrobench/CommandLine.h"
#include "macrobenchui/App.h"

namespace {
std::string ProgramFolder()
{
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, size_t(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

// No screen shows the windows (the off-screen platform, which the window
// system also takes when there is no display): nobody can answer a box.
bool WithoutScreen()
{
  AfxEnsureWindowSystem();
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::string name = platform ? platform : "";
  name = name.substr(0, name.find(':'));
  return name == "offscreen" || name == "minimal";
}
}  // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  const macrobench::CommandLine cl = macrobench::ParseCommandLine(args);
  macrobench::CMacrobenchApp app;
  app.SetStandardStreams(&std::cout, &std::cerr, WithoutScreen());
  if (!app.Start(ProgramFolder(), cl)) return 1;
  return app.Run();
}
