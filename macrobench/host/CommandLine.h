// Macrobench's command line: the script to open, the run flag (any
// parameter equal to "x" without regard to case, with or without a leading
// '/' or '-' (a '/' that starts a path is none): the script runs and the program closes when it has ended) and
// the print flag ("p", or "pt" with the printer, its driver and port after
// the file).
#pragma once

#include <string>
#include <vector>

namespace macrobench {

struct CommandLine {
  std::string file;
  bool run = false;
  bool print = false;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace macrobench
