// The program's side of the gridding library's callback: its error
// messages and questions go through the program's message dispatcher, its
// progress scopes become status-bar gauges (Esc cancels the cancellable
// ones), and its report windows are asked for here.
#pragma once

#include <cstdint>

// The callback itself (codes of meshcraft/GrdError.h). Code 3 returns the
// address of a new gauge as the handle of codes 4 to 8; unknown codes and
// code 9 (no report window in this build) return 0.
std::intptr_t GridCallback(unsigned code, std::intptr_t handle, const void* data);

// Installs GridCallback in the gridding library (done once at start-up by
// a static initialiser); true.
bool InstallGridCallback();
