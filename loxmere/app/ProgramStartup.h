// The windowing half of the program's start-up and shutdown: the document
// templates, the main frame, the start-up message and the services started
// through their entry points.
#pragma once

#include "app/ProgramMenus.h"

#include <memory>

#include "win/types.h"

class CHeldInputQueue;

class CMapApp;
class CMainFrame;
class CAppCommands;
class LXDocTemplate;
class CAppFileCommands;
class CDocTemplate;
struct CRuntimeClass;

class CBCGPWorkspace;

struct ProgramWindows {
  std::unique_ptr<CBCGPWorkspace> workspace;  // context menus, tool-bar layout key
  std::unique_ptr<LXDocTemplate> mapTemplate;
  std::unique_ptr<CAppFileCommands> files;
  std::unique_ptr<CDocTemplate> wksTemplate;    // worksheet documents
  std::unique_ptr<CAppFileCommands> worksheets;  // their windows
  std::unique_ptr<CMainFrame> mainFrame;
  std::unique_ptr<CAppCommands> commands;  // the application's own commands
  // The input that long operations poll between their steps.
  std::unique_ptr<CHeldInputQueue> inputQueue;
  // Whether somebody can answer the program's dialogs (false off screen).
  bool interactive = true;
  bool startupDonePosted = false;
  ProgramWindows();
  ~ProgramWindows();
  // The program-wide pointers to these windows and commands become null.
  void ForgetProgramPointers();
};

// Installs the start-up steps of the program into the application object;
// the windows made are kept in `windows`, which must outlive the run.
void InstallProgramStartup(CMapApp& app, ProgramWindows& windows, CRuntimeClass* mapDocClass);

// The main frame of the run, null before it exists.
CMainFrame* GetMainFrame();

// The user tools: the Tools menu item they replace and their commands.
constexpr unsigned kUserToolsPlaceholder = 1221;
constexpr unsigned kFirstUserTool = 1222;
constexpr unsigned kLastUserTool = 1231;
// The map.ini settings (section "Loxmere") with the addresses of the two
// user tools a new user gets.
constexpr const char kUsgsOnlineSetting[] = "UsgsOnlineAddress";
constexpr const char kGeocodingServiceSetting[] = "GeocodingServiceAddress";

// The map document's file type in the registry's classes: the extension
// ".vkm" names the type "Loxmere.Map", which has its description and the
// shell's open command (the program with the file in quotes); the
// compatible form adds the icon and the print commands. The extension is
// left alone when another program has it.
void RegisterShellFileTypes(bool compatible);
// The general library's ruler, gauge and bit-edit classes; 5038 with the
// class name for the first that fails.
bool RegisterControlClasses(HINSTANCE instance);
