/*
 * Shows a file to the user through the desktop first and a text window of its own second, and
 * reports an error when neither works. Both public functions check the file before each attempt
 * and share one window object, made on first use and kept afterwards.
 */
#include "app/DocumentViewer.h"

#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "afx/HelpCalls.h"
#include "afx/Shell.h"
#include "afx/TextViewer.h"
#include "afx/WinApp.h"
#include "core/Messages.h"

namespace {
CTextViewerWnd*& Window()
{
  // the window goes with the main frame it belongs to; the object stays
  static CTextViewerWnd* window = nullptr;
  return window;
}

bool Missing(const char* path)
{
  struct stat st;
  return !path || !*path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode);
}

bool ShowInWindow(const char* path, const char* title)
{
  if (!Window())
    Window() = new CTextViewerWnd;
  return Window()->ShowFile(path, title, AfxGetMainWnd()) != 0;
}

// Files the program's window can show: pages and plain text.
bool Showable(const char* path)
{
  const char* dot = std::strrchr(path, '.');
  return dot && (!::strcasecmp(dot, ".htm") || !::strcasecmp(dot, ".html") || !::strcasecmp(dot, ".txt"));
}
}  // namespace

bool OpenProgramDocument(const char* path, const char* title)
{
  // As with ShellExecute, a result of 32 or less means failure and leads on to the window.
  if (!Missing(path) && (AfxShellOpenFile(path) > 32 || ShowInWindow(path, title)))
    return true;
  SET_ERRLOC();
  ReportError(5015, path ? path : "");
  return false;
}

CTextViewerWnd* ProgramDocumentWindow() { return Window(); }

void ShowProgramHelp(const char* helpFile, unsigned command, unsigned long data)
{
  if (!Missing(helpFile) && AfxCallHtmlHelp(AfxGetMainWnd(), helpFile, command, data))
    return;
  // Only the extensions Showable accepts get this far; a .chm file, for example, ends in the error
  // instead.
  if (!Missing(helpFile) && Showable(helpFile) && ShowInWindow(helpFile, "Help"))
    return;
  SET_ERRLOC();
  ReportError(5015, helpFile ? helpFile : "");
}
