// The crash-reporter program, started by the crash handler as
//   lx_crashreport "<dump path>" "/PRODUCT=<name>" "/VERSION=<version>"
// It checks the dump (a whole dump begins with "LOXMERE-DUMP 1" and ends
// with "end"), appends a report to "<dump path>.report" and, when a display
// is there, shows the report in a message box.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>

namespace {
bool StartsNoCase(const char* s, const char* prefix) { return strncasecmp(s, prefix, std::strlen(prefix)) == 0; }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s \"dump path\" \"/PRODUCT=name\" \"/VERSION=version\"\n", argv[0]);
    return 2;
  }
  const std::string dump = argv[1];
  std::string product = "?", version = "?";
  for (int i = 2; i < argc; ++i) {
    if (StartsNoCase(argv[i], "/PRODUCT=")) product = argv[i] + 9;
    if (StartsNoCase(argv[i], "/VERSION=")) version = argv[i] + 9;
  }
  std::ifstream in(dump, std::ios::binary);
  std::string first, line, last, signal = "?", frames;
  bool inTrace = false;
  int frameCount = 0;
  const bool opened = static_cast<bool>(in);
  if (opened) {
    std::getline(in, first);
    while (std::getline(in, line)) {
      if (line.rfind("signal: ", 0) == 0) signal = line.substr(8);
      if (line == "backtrace:") inTrace = true;
      else if (line == "threads:") inTrace = false;
      else if (inTrace && frameCount < 12) {
        frames += "  " + line + "\n";
        ++frameCount;
      }
      if (!line.empty()) last = line;
    }
  }
  const bool whole = first == "LOXMERE-DUMP 1" && last == "end";
  std::ostringstream report;
  report << "product: " << product << "\nversion: " << version << "\ndump: " << dump
         << "\nstatus: " << (!opened ? "missing" : whole ? "complete" : "incomplete") << "\nsignal: " << signal << "\n";
  {
    std::ofstream log(dump + ".report", std::ios::app);
    log << report.str() << "\n";
  }
  std::fputs(report.str().c_str(), stdout);
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (set("DISPLAY") || set("WAYLAND_DISPLAY")) {
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(product + " " + version),
                    QString::fromStdString(product + " stopped unexpectedly.\n\n" + report.str() + frames));
    box.exec();
  }
  return whole ? 0 : 1;
}
