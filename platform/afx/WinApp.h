// The application object (the part without windows): names and the profile.
//
// The first CWinApp constructed registers itself; AfxGetApp() returns it
// until it is destroyed.
//
// Profile: after SetRegistryKey(key) the profile lives in the registry
// (win/registry.h) under HKEY_CURRENT_USER\Software\<key>\<profile
// name>\<section>; without a registry key it lives in the ini file named by
// m_pszProfileName (default "<app name>.ini"). GetProfileInt reads REG_DWORD
// values, GetProfileString REG_SZ values; other types give the default.
//
// m_pszAppName, m_pszProfileName, m_pszRegistryKey and m_pszExeName may be
// replaced by the program (with a string that outlives the application, or
// the library's own way: free() the old one and set a strdup'd one). The
// destructor frees only the strings this class allocated itself.
#pragma once

#include "afx/CString.h"
#include "afx/DocView.h"
#include "win/types.h"
#include "win/messages.h"

class CException;
class CWnd;
class CDocument;

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(const char* lpszAppName = nullptr);
  ~CWinApp() override;

  virtual bool InitInstance() { return true; }
  // Its result is the program's exit code (by default the quit message's).
  virtual int ExitInstance() { return m_nExitCode; }

  // The message loop (afx/AppLoop.cpp, needs the window system). Run pumps
  // messages until PostQuitMessage, calling OnIdle with a growing count
  // whenever nothing is pending until it returns FALSE (the count starts
  // again at 0 after the next message), and returns ExitInstance().
  // Every keyboard and mouse message first goes to PreTranslateMessage,
  // which offers it to the window it is for and its parents up to the main
  // window (CWnd::PreTranslateMessage; frames translate their accelerators
  // there), then to the main window; TRUE means the message was used up.
  virtual int Run();
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Waits for one message and dispatches it; FALSE after PostQuitMessage.
  virtual BOOL PumpMessage();
  // A class-library exception that escaped a message handler (the window
  // procedure caught it; it deletes the exception afterwards). The result is
  // the message's: -1 for WM_CREATE (the window is not made), 1 for
  // WM_COMMAND (handled), 0 for every other message. The exception never
  // goes further, so it never ends the program.
  virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);
  // Every AfxMessageBox goes through here (the program may prepare the
  // screen first); the result is the button (IDOK, IDCANCEL, ...).
  // nIDHelp: the help context F1 asks for while the box is up (0: none).
  virtual int DoMessageBox(const char* lpszPrompt, UINT nType, UINT nIDHelp);
  // Help of a context (command 1) or another help command; the class
  // library's own shows nothing.
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = 1);
  // Offers every modified document for saving; FALSE when the user
  // cancelled. The class library's own has no documents to offer.
  virtual BOOL SaveAllModified() { return TRUE; }
  // Opens a document file (dropped on the main window, named by the shell);
  // null when nothing was opened. The class library's own opens nothing.
  virtual CDocument* OpenDocumentFile(const char* lpszFileName) { return nullptr; }
  // The wait cursor: 1 begin, -1 end, 0 restore (afx/Input.h).
  virtual void DoWaitCursor(int nCode);
  // The program's own cursor resources, and the standard ones (IDC_...).
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(UINT nID) const;

  // The main window (null until the program makes one). A main window that
  // is destroyed ends the message loop.
  CWnd* m_pMainWnd = nullptr;
  int m_nExitCode = 0;

  // Switches the profile to the registry: key = the company key; the
  // profile name becomes the application name.
  void SetRegistryKey(const char* lpszRegistryKey);

  UINT GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault);
  CString GetProfileString(const char* lpszSection, const char* lpszEntry,
                           const char* lpszDefault = nullptr);
  bool WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue);
  // A null entry deletes the whole section, a null value deletes the entry.
  bool WriteProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszValue);
  // The registry key of the profile ("Software\<key>\<profile>"), and of one
  // section of it; opened (created when bCreate) under HKEY_CURRENT_USER.
  // Null without a registry key or when it cannot be opened. Close with RegCloseKey.
  HKEY GetAppRegistryKey(bool bCreate = true);
  HKEY GetSectionKey(const char* lpszSection, bool bCreate = true);

  const char* m_pszAppName = nullptr;
  const char* m_pszProfileName = nullptr;
  const char* m_pszRegistryKey = nullptr;
  const char* m_pszExeName = nullptr;

 private:
  void SetOwned(const char*& member, char*& owned, const char* value);
  char* m_ownedAppName = nullptr;
  char* m_ownedProfileName = nullptr;
  char* m_ownedRegistryKey = nullptr;
  char* m_ownedExeName = nullptr;
};

// The message loop's way of input (Run holds one while it runs): while one
// exists, every key and mouse event of the window system is offered to the
// application's PreTranslateMessage before its window sees it, and a key
// of the frames' accelerators is kept from the window system's own
// shortcuts. Nested ones share the first.
class CMessageLoopInput {
 public:
  explicit CMessageLoopInput(CWinApp* app);
  ~CMessageLoopInput();
  CMessageLoopInput(const CMessageLoopInput&) = delete;
  CMessageLoopInput& operator=(const CMessageLoopInput&) = delete;
};

// The icon of every window of the program (its document windows and tabs
// among them), drawn from an SVG picture; false when the picture cannot be
// drawn (the windows keep the window system's icon).
bool AfxSetProgramIcon(const char* svg);
// Whether a window shows the program's icon.
bool AfxShowsProgramIcon(const CWnd* wnd);

// The application object; null when there is none.
CWinApp* AfxGetApp();
// The application's main window (null without one).
CWnd* AfxGetMainWnd();
// Ends the message loop with the exit code (WM_QUIT).
void PostQuitMessage(int nExitCode);
#define AfxPostQuitMessage PostQuitMessage
// Its name ("" when there is none).
const char* AfxGetAppName();
