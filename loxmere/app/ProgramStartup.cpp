#include "app/ProgramStartup.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "afx/Frame.h"
#include "afx/CommandLine.h"
#include "shell/CommandLine.h"
#include "afx/Wnd.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "shell/MapApp.h"
#include "shell/Messages.h"

namespace {
CMainFrame* g_mainFrame = nullptr;

}  // namespace

ProgramWindows::ProgramWindows() = default;
ProgramWindows::~ProgramWindows()
{
  // the document windows go before the frame whose MDI area holds them
  if (files)
    files->DiscardAll();
  if (g_mainFrame == mainFrame.get())
    g_mainFrame = nullptr;
}

CMainFrame* GetMainFrame() { return g_mainFrame; }

void InstallProgramStartup(CMapApp& app, ProgramWindows& windows, CRuntimeClass* mapDocClass)
{
  CStartupSteps& steps = app.m_startupSteps;
  steps.createMainFrame = [&windows, &app, mapDocClass] {
    RegisterProgramMenus();
    windows.workspace = std::make_unique<CBCGPWorkspace>();
    windows.workspace->SetRegistryBase(CMapApp::GetVersionedSection("Toolbars"));
    RegisterContextMenus(*windows.workspace);
    windows.mapTemplate = std::make_unique<LXDocTemplate>(101, mapDocClass, RUNTIME_CLASS(CPlotFrame),
                                                         RUNTIME_CLASS(CPlotView));
    windows.files = std::make_unique<CAppFileCommands>(windows.mapTemplate.get(), app.GetRecentFileList());
    windows.mainFrame = std::make_unique<CMainFrame>();
    if (!windows.mainFrame->LoadFrame(100, 0x00CF8000)) {
      windows.mainFrame.reset();
      return false;
    }
    g_mainFrame = windows.mainFrame.get();
    g_mainFrame->SetFileCommands(windows.files.get());
    windows.files->SetMDIFrame(g_mainFrame);
    app.m_pMainWnd = g_mainFrame;
    return true;
  };
  steps.processShellCommand = [&windows, &app] {
    if (!windows.files)
      return true;
    const CMapCommandLineInfo& info = app.m_cmdInfo;
    if (info.m_nShellCommand == CCommandLineInfo::FileNew)
      return windows.files->FileNew() != nullptr;
    if (info.m_nShellCommand == CCommandLineInfo::FileOpen) {
      char full[PATH_MAX];
      const char* path = realpath(info.m_strFileName, full) ? full : static_cast<const char*>(info.m_strFileName);
      struct stat st;
      if (stat(path, &st) != 0) {
        SET_ERRLOC();
        ReportError(5015, path);
        return false;
      }
      return windows.files->OpenDocumentFile(path) != nullptr;
    }
    return true;
  };
  steps.showMainWindow = [&windows, &app] {
    if (!windows.mainFrame)
      return;
    ShowMainWindow(windows.mainFrame.get(), SW_SHOWDEFAULT);
    windows.mainFrame->PostMessage(WM_STARTUP_DONE, 0, 0);
    windows.startupDonePosted = true;
  };
  steps.shutdown = [&windows, &app] {
    if (windows.files)
      windows.files->DiscardAll();
    if (app.m_pMainWnd == windows.mainFrame.get())
      app.m_pMainWnd = nullptr;
    if (g_mainFrame == windows.mainFrame.get())
      g_mainFrame = nullptr;
    if (windows.mainFrame)
      windows.mainFrame->DestroyWindow();
    windows.mainFrame.reset();
    windows.workspace.reset();
    windows.files.reset();
    windows.mapTemplate.reset();
  };
}
