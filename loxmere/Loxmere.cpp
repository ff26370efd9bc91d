// The mapping program: start-up, the run and shutdown.
#include <cstdio>
#include <cstring>

#include <cstdlib>

#include "afx/Exceptions.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "analysis/BufferZone.h"
#include "app/CrashHandler.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "ProgramParts.h"
#include "automation/AutoObjects.h"
#include "automation/AutoServer.h"
#include "automation/maps/MapObjects.h"
#include "data/Import.h"
#include "inspector/PropertyInspectorPane.h"
#include "furniture/Furniture.h"
#include "geocoding/GeocodeCommands.h"
#include "linkcommands/LinkCommands.h"
#include "linked/AnalysisCommands.h"
#include "commands/AreaCommands.h"
#include "analysisgrids/AnalysisGridDialogs.h"
#include "panes/ManagerPanes.h"
#include "document/PlotDoc.h"
#include "maps/MapTypeProtocol.h"
#include "reproject/ImportProjectionPage.h"
#include "mapsheets/MapSheets.h"
#include "reproject/ProjectionDialogs.h"
#include "calibration/CalibrationCommands.h"
#include "graticule/Graticule.h"
#include "mapview/DocumentDialogCommands.h"
#include "mapview/OptionsSheet.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "shell/MessageDialog.h"
#include "shell/TerminationSignal.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "tools/MapTools.h"
#include "tools/PlacementTool.h"
#include "export/ExportCommands.h"
#include "exchange/MapClipboard.h"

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
    "  /UnregServer             remove the automation server's registration and exit\n"
    "  /Automation              start hidden as the automation server of a client\n"
    "  --help                   show this text and exit\n"
    "\n"
    "With LX_SCREENSHOT=<file.png> in the environment the program starts, saves\n"
    "a picture of its main frame to that file and exits.\n"
    "Without a display the program ends after start-up; given the off-screen\n"
    "platform (QT_QPA_PLATFORM=offscreen) it stays up for automation clients\n"
    "until Quit or a termination signal (SIGTERM, SIGINT) ends it.\n";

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

  g_app.m_cmdInfo.ParseCommandLine(argc, argv);

  // the loader's hooks for the libraries bound at run time
  InitDelayLoadHooks(nullptr, nullptr, nullptr);
  const char* crashArgs[] = {"/PRODUCT=Loxmere", "/VERSION=7.4.2986"};
  InstallCrashHandler(nullptr, "lx_crashreport", crashArgs, 2, 0x40);

  // Without a display the same start-up runs on the off-screen platform;
  // messages go to the terminal, and the program ends after start-up (or
  // after saving the screenshot) since nobody could use its windows. An
  // off-screen platform the caller names is a display nobody looks at: the
  // program stays up there for the automation clients that attach to its
  // Application object, until Quit or a termination signal ends it.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  bool headless = !(display && *display) && !(wayland && *wayland);
  const bool offscreenNamed = headless && platform && std::strncmp(platform, "offscreen", 9) == 0;
  if (headless)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ConsoleMessageUi console;
  AfxEnsureWindowSystem();
  if (headless)
    SetMessageUi(&console);
  else
    InstallMessageDialogUi();
  AfxSetStringLoader([](UINT id) { return LoadStringText(int(id)); });

  ProgramWindows windows;
  windows.interactive = !headless;
  InstallProgramStartup(g_app, windows, RUNTIME_CLASS(CPlotDoc));
  InstallProgramParts(windows);

  const char* shot = std::getenv("LX_SCREENSHOT");
  bool started = false;
  try {
    started = g_app.InitInstance();
  } catch (CException* e) {
    ReportException(e, true);
  }
  int exitCode = 0;
  if (started && shot && *shot) {
    AfxPumpMessages();
    bool saved = SaveWindowShot(GetMainFrame(), shot);
    std::fprintf(stderr, saved ? "Screenshot of the main frame: %s\n" : "Unable to save the screenshot %s\n", shot);
    if (!saved)
      exitCode = 1;
    try {
      g_app.ExitInstance();
    } catch (CException* e) {
      ReportException(e, true);
    }
    if (headless)
      SetMessageUi(nullptr);
    return exitCode;
  }
  try {
    // a server started for automation waits for its clients, with or without a display
    const bool serving = g_app.m_cmdInfo.m_bRunAutomated || g_app.m_cmdInfo.m_bRunEmbedded;
    // ended by its id off screen, where nobody could answer a question: the
    // user is done (the Application object's lock goes, and with the last
    // reference its running-object entry), the documents close without
    // asking, then the frame
    if (started && headless && offscreenNamed && !serving)
      EndOnTerminationSignal([] {
        if (g_app.m_startupSteps.releaseAutomationLock)
          g_app.m_startupSteps.releaseAutomationLock();
        AutomationHost& host = GetAutomationHost();
        // one at a time: closing a map may close the worksheets it links
        if (host.documents && host.closeDocument)
          for (size_t left = host.documents().size(), tries = 0; left > 0 && tries < 1000; ++tries) {
            host.closeDocument(host.documents().front());
            const size_t now = host.documents().size();
            if (now >= left)
              break;  // it would not close: the frame's close asks
            left = now;
          }
        if (CWnd* frame = AfxGetMainWnd())
          frame->PostMessage(WM_CLOSE);
        else
          PostQuitMessage(0);
      });
    exitCode = started && (!headless || serving || offscreenNamed) ? g_app.Run() : g_app.ExitInstance();
  } catch (CException* e) {
    ReportException(e, true);
  }
  if (headless)
    SetMessageUi(nullptr);
  // Registering or unregistering the server, and printing the document
  // the shell names, end start-up early by design; every other early end
  // is a failure.
  const bool registration = g_app.m_cmdInfo.m_bRegisterServer ||
                            g_app.m_cmdInfo.m_nShellCommand == CMapCommandLineInfo::AppUnregister;
  if (!started && !registration && !g_app.m_printedByShellCommand)
    return 1;
  return exitCode;
}
