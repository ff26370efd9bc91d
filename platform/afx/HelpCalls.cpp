/*
 * Both help calls end in one function, which asks the installed sink if there is one, else opens
 * the file; only a sink sees owner, command and data.
 */
#include "afx/HelpCalls.h"

#include <sys/stat.h>

#include "afx/Shell.h"

namespace {
AfxHelpSink& Sink()
{
  static AfxHelpSink sink;
  return sink;
}

bool Call(AfxHelpSystem system, CWnd* owner, const char* file, UINT command, DWORD_PTR data)
{
  AfxHelpCall call{system, owner, file ? file : "", command, data};
  if (Sink())
    return Sink()(call);
  // stat follows symbolic links, so a link to a regular file passes; a directory fails.
  struct stat st;
  if (call.file.empty() || ::stat(call.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  // As with ShellExecute, results up to 32 are errors.
  return AfxShellOpenFile(call.file.c_str()) > 32;
}
}  // namespace

AfxHelpSink AfxSetHelpSink(AfxHelpSink sink)
{
  // A moved-from std::function has an unspecified value, so the assignment below must follow.
  AfxHelpSink old = std::move(Sink());
  Sink() = std::move(sink);
  return old;
}

bool AfxCallWinHelp(CWnd* owner, const char* file, UINT command, DWORD_PTR data)
{
  return Call(AfxHelpSystem::kWinHelp, owner, file, command, data);
}

bool AfxCallHtmlHelp(CWnd* owner, const char* file, UINT command, DWORD_PTR data)
{
  return Call(AfxHelpSystem::kHtmlHelp, owner, file, command, data);
}
