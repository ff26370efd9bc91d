// Macrobench: "macrobench script.bas /x" runs the script and ends when it
// has; the exit status says whether it opened, compiled and ran.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "basiceditor/EditorWindow.h"
#include "macrobench/CommandLine.h"
#include "macrobench/ScriptRunner.h"
#include "macrobench/Settings.h"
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
}  // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  macrobench::CommandLine cl = macrobench::ParseCommandLine(args);
  if (!cl.run && !cl.print) {
    // the script editor's window
    macrobench::CMacrobenchApp app;
    if (!app.Start(ProgramFolder(), cl)) return 1;
    return app.Run();
  }
  std::string warning;
  macrobench::Settings settings = macrobench::LoadSettings(ProgramFolder(), &warning);
  if (!warning.empty()) std::cerr << warning << "\n";
  if (cl.print && !cl.file.empty()) {
    // /p: the script printed to a PDF beside it (script.pdf)
    std::ifstream f(cl.file, std::ios::binary);
    if (!f) {
      std::cerr << "Unable to open " << cl.file << ".\n";
      return macrobench::kRunCannotOpen;
    }
    std::stringstream text;
    text << f.rdbuf();
    std::string pdf = cl.file;
    size_t dot = pdf.rfind('.');
    if (dot != std::string::npos && pdf.find('/', dot) == std::string::npos) pdf.erase(dot);
    pdf += ".pdf";
    std::string title = cl.file.substr(cl.file.rfind('/') + 1);
    if (!basic::PrintScriptToPdf(text.str(), pdf, title)) {
      std::cerr << "Unable to print " << cl.file << " to " << pdf << ".\n";
      return macrobench::kRunError;
    }
    if (!cl.run) return 0;
  }
  if (cl.file.empty()) {
    std::cerr << "usage: macrobench [script.bas] [/x | /p]\n";
    return 64;
  }
  return macrobench::RunScriptFile(cl.file, std::cout, std::cerr, settings.typeLibraryId);
}
