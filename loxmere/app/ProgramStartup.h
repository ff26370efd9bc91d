// The windowing half of the program's start-up and shutdown: the document
// templates, the main frame, the start-up message and the services started
// through their entry points.
#pragma once

#include "app/ProgramMenus.h"

#include <memory>

class CMapApp;
class CMainFrame;
class LXDocTemplate;
class CAppFileCommands;
struct CRuntimeClass;

class CBCGPWorkspace;

struct ProgramWindows {
  std::unique_ptr<CBCGPWorkspace> workspace;  // context menus, tool-bar layout key
  std::unique_ptr<LXDocTemplate> mapTemplate;
  std::unique_ptr<CAppFileCommands> files;
  std::unique_ptr<CMainFrame> mainFrame;
  bool startupDonePosted = false;
  ProgramWindows();
  ~ProgramWindows();
};

// Installs the start-up steps of the program into the application object;
// the windows made are kept in `windows`, which must outlive the run.
void InstallProgramStartup(CMapApp& app, ProgramWindows& windows, CRuntimeClass* mapDocClass);

// The main frame of the run, null before it exists.
CMainFrame* GetMainFrame();
