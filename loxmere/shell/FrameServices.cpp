/*
 * Holds one process-wide pointer without owning it; installing hands back the old one for
 * restoring.
 */
#include "shell/FrameServices.h"

namespace {
CFrameServices* g_frameServices = nullptr;
}

CFrameServices* GetFrameServices() { return g_frameServices; }

CFrameServices* SetFrameServices(CFrameServices* services)
{
  CFrameServices* previous = g_frameServices;
  g_frameServices = services;
  return previous;
}
