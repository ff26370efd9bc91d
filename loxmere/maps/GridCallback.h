// The program's side of the gridding library's callback: its error
// messages and questions go through the program's message dispatcher, its
// progress scopes become status-bar gauges (which Esc does not stop: a
// gridding runs to its end once started), and its report windows are asked
// for here.
#pragma once

#include <cstdint>
#include <string>

namespace grd {
class CGrdReport;
}

// The callback itself (codes of meshcraft/GrdError.h). Code 3 returns the
// address of a new gauge as the handle of codes 4 to 8; code 9 a new report
// window (a grd::CGrdReport the library owns); unknown codes return 0.
std::intptr_t GridCallback(unsigned code, std::intptr_t handle, const void* data);

// The text a report window made by code 9 shows (empty for another report).
std::string GridReportText(const grd::CGrdReport* report);

// Installs GridCallback in the gridding library (done once at start-up by
// a static initialiser); true.
bool InstallGridCallback();
