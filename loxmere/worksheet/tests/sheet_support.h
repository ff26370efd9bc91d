// Test support: sheets of the real engine addressed by window handles the
// engine has not seen (each a new sheet), filled with r × 100 + c.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "afx/Wnd.h"
#include "core/Messages.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace wkstest {

// The message ids the caller instance's error callback received (the
// second call of each report), and a caller instance that records them.
inline std::vector<int>& ReportedIds()
{
  static std::vector<int> ids;
  return ids;
}
inline int RecordReport(const ErrorRecord* r)
{
  if (r->flags & 0x4000)
    ReportedIds().push_back(r->id);
  return 1;
}
inline VKCallerInstance g_recordingCaller{nullptr, "Loxmere", &RecordReport, nullptr};

// Starts the worksheet library with the real engine, reporting through the
// caller instance (null notify: the library's own callback); false on failure.
inline bool StartRealEngine(const VKCallerInstance* caller, WksNotifyCallbackFn notify = nullptr)
{
  AfxEnsureWindowSystem();
  VKRegisterCallerInstance(caller);
  VKSetProgramFolder(LX_ENGINE_FOLDER);
  WksStartupParams p;
  p.engineFileName = LX_ENGINE_FILE;
  if (notify)
    p.notifyCallback = notify;
  return WksStartup(p) != nullptr;
}

inline void StopRealEngine()
{
  WksShutdown(g_wks.instance);
  VKRegisterCallerInstance(nullptr);
}

struct Sheets {
  // A handle no test of the run has used yet.
  static HWND Fresh()
  {
    static uintptr_t next = 0x90000;
    next += 16;
    return reinterpret_cast<HWND>(next);
  }
  void Fill(HWND s, int lastRow, int lastCol) const
  {
    for (int r = 0; r <= lastRow; ++r)
      for (int c = 0; c <= lastCol; ++c) {
        double v = r * 100 + c;
        g_wks.engine.wksSetCell(s, r, c, &v, WKS_NUMBER);
      }
  }
  // The cell's text as the sheet shows it.
  std::string Shown(HWND s, int r, int c) const
  {
    char buf[1024] = "";
    g_wks.engine.wksGetCellText(s, r, c, buf, sizeof buf);
    return buf;
  }
  // The number in a cell, -1 when it holds none.
  double At(HWND s, int r, int c) const
  {
    double v = -1;
    return g_wks.engine.wksGetCell(s, r, c, &v, sizeof v) == WKS_NUMBER ? v : -1;
  }
};

}  // namespace wkstest
