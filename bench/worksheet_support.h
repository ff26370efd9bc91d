// What the worksheet benchmarks share: the worksheet library started once
// over the engine of the build (LX_ENGINE_FOLDER, LX_ENGINE_FILE).
#pragma once

#include "afx/Wnd.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace wksbench {

inline bool Start()
{
  if (IsWksStarted())
    return true;
  AfxEnsureWindowSystem();
  VKSetProgramFolder(LX_ENGINE_FOLDER);
  WksStartupParams p;
  p.engineFileName = LX_ENGINE_FILE;
  p.applicationName = "bench";
  return WksStartup(p) != nullptr;
}

}  // namespace wksbench
