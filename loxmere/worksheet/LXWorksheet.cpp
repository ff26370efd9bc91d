#include "worksheet/LXWorksheet.h"

#include "worksheet/WksLibrary.h"

IMPLEMENT_DYNCREATE(LXWksDoc, CWksDoc)
IMPLEMENT_DYNCREATE(LXWksView, CWksView)
IMPLEMENT_DYNCREATE(LXWksFrame, CMDIChildWnd)

namespace {
void* g_instance = nullptr;
}

void LXWksHost::BeginCall()
{
  ++m_depth;
  WksHost::BeginCall();
}

void LXWksHost::EndCall()
{
  if (m_depth > 0 && --m_depth == 0)
    WksHost::EndCall();
}

LXWksHost& GetLXWksHost()
{
  static LXWksHost host;
  return host;
}

LRESULT LXWksNotifyCallback(HWND window, int code, void* data) { return WksDocNotify(window, code, data); }

bool StartWorksheetLibrary(HINSTANCE instance, HWND mainWindow, const char* title, const char* mapIniPath,
                           int (*errorCallback)(const ErrorRecord*))
{
  if (g_instance)
    return true;
  WksStartupParams p;
  p.resourceInstance = instance;
  p.mainWindow = mainWindow;
  p.engineFileName = kWksEngineFile;
  p.applicationName = title;
  p.helpFile = nullptr;
  p.iniFile = mapIniPath;
  p.errorCallback = errorCallback;
  p.notifyCallback = &LXWksNotifyCallback;
  p.host = &GetLXWksHost();
  p.typeLibrary = {0xFBD8EE9C, 0x7FFA, 0x4EA7, {0xA9, 0x48, 0xC9, 0x53, 0x98, 0x8B, 0x81, 0x79}};
  g_instance = WksStartup(p);
  return g_instance != nullptr;
}

void ShutdownWorksheetLibrary()
{
  if (g_instance) {
    WksShutdown(g_instance);
    g_instance = nullptr;
  }
}

void* GetWorksheetLibraryInstance() { return g_instance; }
