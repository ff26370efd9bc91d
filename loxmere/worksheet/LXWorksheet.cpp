/*
 * Ties the worksheet library to the mapping program. Documents and views create the library's
 * automation objects for their windows and release them when they go. The host object answers the
 * library from a table of installed functions, falling back to its base class where an entry is
 * null. StartWorksheetLibrary hands the library this host and the notification callback, which
 * shows progress and then passes each notification on. The library instance, the progress window
 * and the function table are shared at file level, with no locking.
 */
#include "worksheet/LXWorksheet.h"

#include <cstring>
#include <memory>

#include "afx/Input.h"
#include "core/Messages.h"
#include "docking/Docking.h"
#include "win/messages.h"

#include "worksheet/WksAutomation.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

IMPLEMENT_DYNCREATE(LXWksDoc, CWksDoc)
IMPLEMENT_DYNCREATE(LXWksView, CWksView)
IMPLEMENT_DYNCREATE(LXWksFrame, CMDIChildWnd)

namespace {
constexpr WPARAM kMenuKey = 0x5D;  // the keyboard's menu (applications) key
}

LXWksDoc::LXWksDoc() { CreateWksDocumentAutomationObject(GetSheetWindow()); }

// The derived destructor runs before the base class's, so the sheet window can still be asked for
// here.
LXWksDoc::~LXWksDoc() { ReleaseWksDocumentAutomationObject(GetSheetWindow()); }

BOOL LXWksView::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID)
{
  if (!CWksView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID))
    return FALSE;
  // The view is usable without its automation object: Create still succeeds, and the handle stays
  // null so that the destructor releases nothing.
  if (CWksDoc* doc = GetWksDocument(); doc && CreateWksWindowAutomationObject(GetSafeHwnd(), doc->GetSheetWindow()))
    m_automationWindow = GetSafeHwnd();
  return TRUE;
}

BEGIN_MESSAGE_MAP(LXWksView, CWksView)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMsg)
ON_MESSAGE(WM_RBUTTONUP, OnRButtonUpMsg)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
END_MESSAGE_MAP()

LRESULT LXWksView::OnContextMenuMsg(WPARAM, LPARAM lParam)
{
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // (-1, -1) marks a request from the keyboard, which has no mouse position.
  if (p.x == -1 && p.y == -1) {
    p = POINT{5, 5};
    ClientToScreen(&p);
  }
  if (g_pContextMenuManager)
    g_pContextMenuManager->ShowPopupMenu(107, int(p.x), int(p.y), this, TRUE);
  return 0;
}

LRESULT LXWksView::OnRButtonUpMsg(WPARAM, LPARAM lParam)
{
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // The button message carries client coordinates, while WM_CONTEXTMENU expects screen ones.
  // Default handling is not called, since it would send a second WM_CONTEXTMENU.
  ClientToScreen(&p);
  SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()), MAKELPARAM(p.x, p.y));
  return 0;
}

LRESULT LXWksView::OnKeyDownMsg(WPARAM wParam, LPARAM)
{
  // GetKeyState sets the high bit while a key is down, which makes its result negative.
  if ((wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) || wParam == kMenuKey)
    SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()), MAKELPARAM(-1, -1));
  return Default();
}

LXWksView::~LXWksView()
{
  // Uses the handle kept since Create, because the window may already be detached from this
  // object.
  if (m_automationWindow)
    ReleaseWksWindowAutomationObject(m_automationWindow);
}

namespace {
void* g_instance = nullptr;
// Set from the first progress record of a piece of work until that work finishes or is cancelled,
// so at most one window exists.
std::unique_ptr<VKProgressReporter> g_progress;
}

namespace {
WksAutomationHooks g_automationHooks;
}

void SetWksAutomationHooks(const WksAutomationHooks& hooks) { g_automationHooks = hooks; }

bool LXWksHost::IsInteractive() const { return !IsInCall() && !g_nonInteractive; }

void LXWksHost::BeginCall()
{
  ++m_depth;
  WksHost::BeginCall();
  if (g_automationHooks.beginCall)
    g_automationHooks.beginCall();
}

void LXWksHost::EndCall()
{
  // An EndCall without an open BeginCall does nothing, so the depth can't fall below zero.
  if (m_depth > 0) {
    // The hook runs before the depth drops, so IsInCall still answers true inside it.
    if (g_automationHooks.endCall)
      g_automationHooks.endCall();
    if (--m_depth == 0)
      WksHost::EndCall();
  }
}

bool LXWksHost::GetDocumentDispatch(HWND sheet, void** dispatch)
{
  // An installed hook has the last word: when it answers false, the base class is not tried. The
  // other forwarding methods follow the same rule.
  if (g_automationHooks.documentDispatch)
    return g_automationHooks.documentDispatch(sheet, dispatch);
  return WksHost::GetDocumentDispatch(sheet, dispatch);
}

bool LXWksHost::GetWindowDispatch(HWND window, void** dispatch)
{
  if (g_automationHooks.windowDispatch)
    return g_automationHooks.windowDispatch(window, dispatch);
  return WksHost::GetWindowDispatch(window, dispatch);
}

bool LXWksHost::GetApplicationDispatch(void** dispatch)
{
  if (g_automationHooks.applicationDispatch)
    return g_automationHooks.applicationDispatch(dispatch);
  return WksHost::GetApplicationDispatch(dispatch);
}

bool LXWksHost::IsApplicationVisible()
{
  return g_automationHooks.applicationVisible ? g_automationHooks.applicationVisible()
                                              : WksHost::IsApplicationVisible();
}

bool LXWksHost::CloseSheetDocument(HWND sheet)
{
  return g_automationHooks.closeSheetDocument ? g_automationHooks.closeSheetDocument(sheet)
                                              : WksHost::CloseSheetDocument(sheet);
}

LXWksHost& GetLXWksHost()
{
  static LXWksHost host;
  return host;
}

VKProgressReporter* GetLXWksProgressReporter() { return g_progress.get(); }

LRESULT LXWksNotifyCallback(HWND window, int code, void* data)
{
  if ((code == WKSN_PROGRESS || code == WKSN_LIB_PROGRESS) && data) {
    // long engine and library work: the program's own progress window
    auto* rec = static_cast<WksProgressRecord*>(data);
    if (!g_progress) {
      g_progress = std::make_unique<VKProgressReporter>();
      g_progress->SetTitle(rec->title && *rec->title ? rec->title : g_wks.applicationName.c_str());
      g_progress->SetDescription(rec->description);
      g_progress->Start(rec->total, !rec->hidden);
    } else {
      // the same work in its next phase: its text and its count
      if (rec->description && g_progress->Record().description &&
          std::strcmp(rec->description, g_progress->Record().description) != 0)
        g_progress->SetDescription(rec->description);
      // Restarts the count only when the total changes, so further records of the same phase just
      // move the bar.
      if (rec->total != g_progress->Record().total)
        g_progress->Restart(rec->total);
    }
    // A false answer means cancel; the flag goes back to the working code through its own record.
    if (!g_progress->ShowProgress(rec->done))
      rec->cancel = 1;
    // Dropping the window here lets the next record open a new one. A total of 0 ends at once,
    // since 0 >= 0.
    if (rec->cancel || rec->done >= rec->total)
      g_progress.reset();
  }
  return WksDocNotify(window, code, data);
}

bool StartWorksheetLibrary(HINSTANCE instance, HWND mainWindow, const char* title, const char* mapIniPath,
                           int (*errorCallback)(const ErrorRecord*))
{
  // A second start succeeds without looking at its arguments; the first settings stay in force.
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
  // After a failure this stays null, so a later call tries again.
  g_instance = WksStartup(p);
  return g_instance != nullptr;
}

void ShutdownWorksheetLibrary()
{
  // The progress window goes before the library. Clearing the instance makes a second shutdown
  // harmless and allows a new start.
  g_progress.reset();
  if (g_instance) {
    WksShutdown(g_instance);
    g_instance = nullptr;
  }
}

void* GetWorksheetLibraryInstance() { return g_instance; }
