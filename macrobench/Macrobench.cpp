// Macrobench: "macrobench script.bas /x" runs the script and ends when it
// has; the exit status says whether it opened, compiled and ran.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "macrobench/CommandLine.h"
#include "macrobench/ScriptRunner.h"
#include "macrobench/Settings.h"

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
}  // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  macrobench::CommandLine cl = macrobench::ParseCommandLine(args);
  std::string warning;
  macrobench::Settings settings = macrobench::LoadSettings(ProgramFolder(), &warning);
  if (!warning.empty()) std::cerr << warning << "\n";
  if (!cl.run || cl.file.empty()) {
    std::cerr << "usage: macrobench script.bas /x\n";
    return 64;
  }
  return macrobench::RunScriptFile(cl.file, std::cout, std::cerr);
}
