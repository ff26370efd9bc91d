// The mapping program's side of the worksheet library: its worksheet
// document and view, its notification callback, its host object, and the
// start and stop of the library.
#pragma once

#include "worksheet/WksDocView.h"
#include "worksheet/WksHost.h"

// Each worksheet document and view has the library's automation object of
// its sheet or view window while it exists.
class LXWksDoc : public CWksDoc {
  DECLARE_DYNCREATE(LXWksDoc)
 public:
  LXWksDoc();
  ~LXWksDoc() override;
};

class LXWksView : public CWksView {
  DECLARE_DYNCREATE(LXWksView)
 public:
  ~LXWksView() override;
  BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd, UINT nID) override;
  // The worksheet context menu (107) at a screen point; (-1, -1), from the
  // keyboard: at the client point (5, 5).
  LRESULT OnContextMenuMsg(WPARAM, LPARAM lParam);
  // A right button release over the window asks for its context menu.
  LRESULT OnRButtonUpMsg(WPARAM, LPARAM lParam);
  // Shift+F10 and the menu key ask for it from the keyboard.
  LRESULT OnKeyDownMsg(WPARAM wParam, LPARAM lParam);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  HWND m_automationWindow = nullptr;
};

// The frame of a worksheet window in the main frame's document area.
class LXWksFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(LXWksFrame)
};

// The program's host: not interactive while an outside call is busy (the
// automation server, when it runs, brackets its calls with BeginCall and
// EndCall; the calls nest), nor while the program itself runs without its
// user (a call of the map program's automation).
class LXWksHost : public WksHost {
 public:
  void BeginCall() override;
  void EndCall() override;
  bool IsInCall() const override { return m_depth > 0; }
  bool IsInteractive() const override;
  // The automation objects, from the automation server's hooks.
  bool GetDocumentDispatch(HWND sheet, void** dispatch) override;
  bool GetWindowDispatch(HWND window, void** dispatch) override;
  bool GetApplicationDispatch(void** dispatch) override;
  bool IsApplicationVisible() override;
  bool CloseSheetDocument(HWND sheet) override;

 private:
  int m_depth = 0;
};
LXWksHost& GetLXWksHost();

// The automation server's side of the host, installed by the server: the
// objects of a sheet's document, of a window and of the application (each
// a reference for the caller; false when there is none), and the
// non-interactive mode of the program around the library's own calls.
struct WksAutomationHooks {
  bool (*documentDispatch)(HWND sheet, void** dispatch) = nullptr;
  bool (*windowDispatch)(HWND window, void** dispatch) = nullptr;
  bool (*applicationDispatch)(void** dispatch) = nullptr;
  void (*beginCall)() = nullptr;
  void (*endCall)() = nullptr;
  // Whether the main window shows; closing a sheet's document without a
  // question.
  bool (*applicationVisible)() = nullptr;
  bool (*closeSheetDocument)(HWND sheet) = nullptr;
};
void SetWksAutomationHooks(const WksAutomationHooks& hooks);

// Every engine and library notification comes here first and goes on to
// the library's document routing.
// Progress of long work (codes 126 and 10000) shows in the program's own
// progress window; its Cancel answers 1 and sets the record's cancel flag.
LRESULT LXWksNotifyCallback(HWND window, int code, void* data);
class VKProgressReporter;
VKProgressReporter* GetLXWksProgressReporter();  // the window now shown, or null

struct ErrorRecord;
// Starts the worksheet library once with the program's settings; false when
// start-up failed. The engine is the program's libvkwks.so.
bool StartWorksheetLibrary(HINSTANCE instance, HWND mainWindow, const char* title, const char* mapIniPath,
                           int (*errorCallback)(const ErrorRecord*));
void ShutdownWorksheetLibrary();
void* GetWorksheetLibraryInstance();
// The engine's file name the program loads.
constexpr const char kWksEngineFile[] = "libvkwks.so";
