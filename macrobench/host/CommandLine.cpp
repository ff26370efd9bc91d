#include "macrobench/CommandLine.h"

#include <cctype>

namespace macrobench {

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
  CommandLine c;
  for (const std::string& a : args) {
    // "/x" is a switch, "/home/me/run.bas" a path
    bool isSwitch = !a.empty() && (a[0] == '-' || (a[0] == '/' && a.find('/', 1) == std::string::npos && a.find('.') == std::string::npos));
    std::string word = isSwitch ? a.substr(1) : a;
    std::string lower;
    for (char ch : word) lower += char(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "x") c.run = true;
    if (isSwitch) {
      // print, and print-to a printer (its name, driver and port follow the
      // file; the script is printed as for print)
      if (lower == "p" || lower == "pt") c.print = true;
      continue;
    }
    // a bare parameter names the script, a bare "x" too
    if (c.file.empty()) c.file = a;
  }
  return c;
}

}  // namespace macrobench
