// The mapping program: start-up, the run and shutdown.
#include <cstdio>
#include <cstring>

#include "afx/Exceptions.h"
#include "shell/MapApp.h"
#include "shell/Messages.h"

namespace {

const char kUsage[] =
    "Usage: loxmere [options] [document]\n"
    "\n"
    "Options (a switch begins with '/' or '-' and is compared without case):\n"
    "  /set<file>, /set <file>  use this settings file instead of map.set\n"
    "                           (\".set\" is added when the name has no extension)\n"
    "  /Report                  all message levels with module, file and line,\n"
    "                           and the report window\n"
    "  /l...                    any switch beginning with l: all message levels\n"
    "                           into the message log, no message dialogs\n"
    "  /RegServer               register the automation server and exit\n"
    "  --help                   show this text and exit\n";

// Until the windows exist, the message dialog is the terminal: the text goes
// to stderr and, unless the routing already logs it, to the message log, and
// every question is answered with its first button.
class ConsoleMessageUi : public IMessageUi {
 public:
  int ShowMessageDialog(MessageDialogParams& params) override
  {
    const char* caption = params.caption ? params.caption : "Loxmere";
    const char* text = params.text ? params.text : "";
    std::fprintf(stderr, "%s: %s\n", caption, text);
    if (!(g_errFlags & ERRF_LOG))
      AppendToMessageLog(text, 2);
    return 1;
  }
  void AppendToReportWindow(const char* text, int lineBreaks) override
  {
    std::fputs(text ? text : "", stderr);
    for (int i = 0; i < lineBreaks; ++i)
      std::fputc('\n', stderr);
  }
};

}  // namespace

int main(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }

  ConsoleMessageUi console;
  SetMessageUi(&console);

  g_app.m_cmdInfo.ParseCommandLine(argc, argv);
  bool started = false;
  try {
    started = g_app.InitInstance();
  } catch (CException* e) {
    ReportException(e, true);
  }
  int exitCode = 0;
  try {
    exitCode = g_app.ExitInstance();
  } catch (CException* e) {
    ReportException(e, true);
  }
  SetMessageUi(nullptr);
  // Registering the server ends start-up early by design; every other early
  // end is a failure.
  if (!started && !g_app.m_cmdInfo.m_bRegisterServer)
    return 1;
  return exitCode;
}
