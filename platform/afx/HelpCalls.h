// Calls of the two help systems: the older help program (.hlp files) and
// the HTML help system (.chm files). A program names the file, the help
// command and its data; here both open the file with the desktop's viewer
// when it exists. Tests install a sink that records the calls instead.
#pragma once

#include <functional>
#include <string>

#include "win/types.h"

class CWnd;

enum class AfxHelpSystem { kWinHelp, kHtmlHelp };

// The help commands the program uses: a context's topic, the index.
inline constexpr UINT kHelpCommandContext = 1;   // the older help program's context command
inline constexpr UINT kHtmlHelpContext = 15;     // the HTML help system's context command

struct AfxHelpCall {
  AfxHelpSystem system = AfxHelpSystem::kWinHelp;
  CWnd* owner = nullptr;
  std::string file;
  UINT command = 0;
  DWORD_PTR data = 0;
};

// Replaces the help systems (tests); an empty sink restores them. Returns
// the previous sink.
using AfxHelpSink = std::function<bool(const AfxHelpCall&)>;
AfxHelpSink AfxSetHelpSink(AfxHelpSink sink);

// True when the help system took the call (the file exists and was handed
// to the desktop's viewer, or the sink accepted it).
bool AfxCallWinHelp(CWnd* owner, const char* file, UINT command, DWORD_PTR data);
bool AfxCallHtmlHelp(CWnd* owner, const char* file, UINT command, DWORD_PTR data);
