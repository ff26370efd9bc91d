// The application object of the mapping program: the current document and
// view, the versioned registry profile, the recent-file list, the default
// folder and help, and the start-up and shutdown sequence.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "afx/CString.h"
#include "afx/DocView.h"
#include "afx/WinApp.h"
#include "base/Utilities.h"
#include "core/ProgramContext.h"
#include "shell/CommandLine.h"
#include "win/types.h"

// The recent-file list: entries "File1", "File2", ... of the versioned
// section "Recent File List", newest first.
class CMapRecentFileList {
 public:
  CMapRecentFileList(const char* section, const char* entryFormat, int size,
                     int maxDisplayLength = 30);

  int GetSize() const { return static_cast<int>(m_names.size()); }
  const CString& operator[](int index) const { return m_names[index]; }

  // Puts the path first (an entry already in the list moves up); the list is
  // written at once.
  void Add(const char* path);
  void Remove(int index);
  // The menu text of an entry: the path when it fits the display length,
  // else the first folder, "..." and the file name, else the file name.
  CString GetDisplayName(int index) const;

  void ReadList();
  void WriteList() const;

 private:
  CString m_section;
  CString m_entryFormat;
  int m_maxDisplayLength;
  std::vector<CString> m_names;  // size slots, empty when unused
};

// A help request: (help file, help system command, context or topic data).
using HelpSink = std::function<void(const char* helpFile, UINT command, DWORD_PTR data)>;

// Class-library help commands and the help system's commands they map to.
enum : UINT {
  HELP_CONTEXT = 0x0001,
  HELP_INDEX = 0x0003,
  HELP_FINDER = 0x000B,
  HELP_TOC = 1000,
  HH_DISPLAY_TOPIC = 0x0000,
  HH_DISPLAY_TOC = 0x0001,
  HH_HELP_CONTEXT = 0x000F,
};

// The start-up steps that need the windows or a library of their own; the
// program installs them (an empty step does nothing and succeeds). The
// application traces each step before it runs it.
struct CStartupSteps {
  std::function<bool()> registerControls;     // ruler, gauge and bit-edit classes
  std::function<bool()> startOle;
  std::function<bool()> createMainFrame;      // templates and main frame
  std::function<bool()> startGeneralLibrary;
  std::function<bool()> startWorksheetLibrary;
  std::function<bool()> startImageLibrary;
  std::function<bool()> startAttributeLibraries;
  std::function<bool()> startSelectionHandles;
  std::function<void()> releaseSelectionHandles;  // at exit, before the import library
  std::function<bool()> startImportLibrary;
  std::function<void()> releaseImportLibrary;  // at exit, before the settings go
  std::function<void()> startDataAccess;
  std::function<bool()> processShellCommand;  // the document named on the command line
  std::function<void()> showMainWindow;
  std::function<void()> shutdown;             // the windowing half of shutdown

  // The docking toolkit's context-menu and keyboard managers and its user
  // tools (before the settings are read).
  std::function<bool()> startDockingManagers;
  // The splash window on or off as the command line says.
  std::function<void(bool)> enableSplash;
  // The screen's pixels per inch (the drawing contexts' screen values).
  std::function<void()> readScreenDpi;
  // The main frame accepts dropped files and the shell's file types are
  // registered (compatible form first, then the plain one).
  std::function<void()> registerShellFileTypes;
  // The automation server's entry points. The server itself is not part of
  // this program yet, so the program installs none: an empty entry does
  // nothing (and registering succeeds).
  std::function<bool()> registerAutomationServer;     // with the command line
  std::function<void()> createAutomationApplication;  // the running instance
  std::function<void()> releaseAutomationLock;        // a failed start
  std::function<void()> unregisterTypeLibrary;
  std::function<void()> shutdownAutomationServer;
  // The answer of the data-access library to "is ODBC installed" (0 without
  // the library).
  std::function<int()> dataAccessOdbcInstalled;
  // The screen's reference drawing context (made and deleted).
  // The program's helper projections (g_defaultProjections), set before
  // the reference context is made.
  std::function<void()> setDefaultProjections;
  std::function<void()> createRefDC;
  std::function<void()> deleteRefDC;
  // Embedding or automation: the document tabs go off.
  std::function<void()> switchDocumentTabsOff;
  // The main frame's find history and the two default user tools.
  std::function<void()> loadFindHistoryAndTools;
  // The update check (0 on request, 1 the periodic one); it does nothing in
  // this program.
  std::function<void(int)> checkForUpdate;
  // The rest of the windowing shutdown after the libraries: the docking
  // toolkit's clean-up.
  std::function<void()> cleanUpDocking;
};

class CMapStatusBar;
class CHdcGDC;

// What the application object's overrides need of the windows (the splash,
// the status bar, the manager panes, the documents); the program installs
// them with its start-up. An empty hook does nothing.
struct CAppWindowHooks {
  // Serves the progress request other threads left with the status bar
  // (the application's m_pStatusBar, null until the frame sets it).
  std::function<void(CMapStatusBar*)> serviceStatusBar;
  // The splash window's message filter: true when it used the message up.
  std::function<bool(const MSG*)> splashFilter;
  std::function<void()> hideSplash;
  // Whether the focus window lies in the Layer Manager's or the Inset
  // Manager's tree, and the main frame's PreTranslateMessage.
  std::function<bool(HWND focus)> focusInManagerTree;
  std::function<BOOL(MSG*)> mainFramePreTranslate;
  // Offers every modified document for saving; false when cancelled.
  std::function<bool()> saveAllModified;
  // Opens a document file (the shell, drops, the recent files).
  std::function<CDocument*(const char*)> openDocumentFile;
};

// The exception class of the maker's libraries: an exception of theirs that
// reaches a window procedure is dropped (the library told the user).
class VKException {
 public:
  virtual ~VKException() = default;
};

// The window procedure of the program: the class library's, and an
// exception of the maker's libraries (ignored) or of the standard library
// (reported as 5195 with its text) that escapes a message handler gives the
// message the result 0. Start-up installs it.
LRESULT WndProcExceptionGuard(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The digitizer window's message hook while it runs.
using DigitizerHook = BOOL (*)(MSG* pMsg);


class CMapApp : public CWinApp, public CProgramContext {
 public:
  CMapApp();
  ~CMapApp() override;

  // Start-up and shutdown (the steps that exist without windows).
  bool InitInstance() override;
  int ExitInstance() override;

  // --- Overrides of the class library ---------------------------------------
  // The status bar's pending progress request first, then the library's.
  BOOL OnIdle(LONG lCount) override;
  // Messages may be reported again; the splash may use the message up; a
  // Delete key in the Layer or Inset Manager's tree goes to the main frame.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Reports the exception ("Unhandled CUserException" as well for a user
  // exception); -1 for WM_CREATE, 0 for WM_PAINT, 1 for WM_COMMAND, else 0.
  LRESULT ProcessWndProcException(CException* e, const MSG* pMsg) override;
  // Hides the splash first.
  int DoMessageBox(const char* lpszPrompt, UINT nType, UINT nIDPrompt) override;
  BOOL SaveAllModified() override;
  CDocument* OpenDocumentFile(const char* lpszFileName) override;
  // Commands the application object has no handler for go on to the
  // program's application commands (print setup, about, the web pages...).
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  CCmdTarget* m_pCommandTarget = nullptr;
  // Installing a hook while another is set is the internal error; null
  // takes it off.
  void SetDigitizerHook(DigitizerHook hook);
  DigitizerHook GetDigitizerHook() const { return m_digitizerHook; }

  // The terminate handler of start-up: the internal error, then exit code 1.
  [[noreturn]] static void OnTerminate();
  // The current local month, 1..12 (tests replace the clock).
  static int GetLocalMonth();
  static void SetLocalMonthForTests(int month);  // 0: the clock

  // The current document and view and the versioned profile: CProgramContext.

  // --- Recent-file list -----------------------------------------------------
  int GetMRUSize();
  void SetMRUSize(int size);  // 0..16, the internal error otherwise
  void LoadRecentFileList(int size);
  CMapRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }

  // --- Default folder -------------------------------------------------------
  CString GetDefaultPath();
  bool SetDefaultPath(const char* path, bool store);

  // --- Help -----------------------------------------------------------------
  void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);
  void WinHelpInternal(DWORD_PTR data, UINT command = HELP_CONTEXT);
  // Replaces where help requests go (empty: they are dropped).
  void SetHelpSink(HelpSink sink) { m_helpSink = std::move(sink); }
  const CString& GetHelpFilePath() const { return m_helpFilePath; }
  void SetHelpFilePath(const char* path) { m_helpFilePath = path ? path : ""; }
  DWORD GetHelpPromptContext() const { return m_helpPromptContext; }
  void SetHelpPromptContext(DWORD context) { m_helpPromptContext = context; }

  // --- Shared state ---------------------------------------------------------
  CStartupSteps m_startupSteps;
  CAppWindowHooks m_windowHooks;
  CMapStatusBar* m_pStatusBar = nullptr;  // set by the main frame with its bar
  CHdcGDC* m_pRefDC = nullptr;            // the screen's reference context
  bool m_generalLibraryStarted = false;
  bool m_imageLibraryStarted = false;
  CMapCommandLineInfo m_cmdInfo;
  CString m_mapIniPath;           // map.ini found at start-up
  CString m_loadedSettingsPath;   // settings file loaded (written back at exit)
  CString m_programFolder;        // with a trailing separator
  bool m_startupFinished = false;
  // the shell's print command printed the document named on the command
  // line: start-up ended there by design
  bool m_printedByShellCommand = false;
  CSettingFlag m_maxView{"MaxView", true};
  CSettingFlag m_simulateHatch{"SimulateHatch", false};
  CSettingFlag m_thickLineAsPolygon{"ThickLineAsPolygon", false};

 private:
  std::unique_ptr<CMapRecentFileList> m_pRecentFileList;
  CString m_helpFilePath;
  DWORD m_helpPromptContext = 0;
  HelpSink m_helpSink;
  DigitizerHook m_digitizerHook = nullptr;
};

extern CMapApp g_app;

// ODBC installed: the profile's ODBCInstalled, or the data-access library's
// answer (set at start-up).
extern int g_odbcInstalled;

// Sets the help prompt context (id + base) and, when one is given, the help
// file for its lifetime.
class CHelpContextScope {
 public:
  CHelpContextScope(UINT id, UINT base, const char* helpFile);
  ~CHelpContextScope();
  CHelpContextScope(const CHelpContextScope&) = delete;
  CHelpContextScope& operator=(const CHelpContextScope&) = delete;

 private:
  DWORD m_prevContext;
  CString m_prevHelpFile;
};

// --- Numbered profile values: "<base><number>" in a versioned section --------
// A missing, empty or unreadable value gives the default (and false).
bool GetProfileNumberedLong(const char* section, const char* base, int number, LONG def, LONG& out);
bool GetProfileNumberedInt(const char* section, const char* base, int number, int def, int& out);
bool GetProfileNumberedUShort(const char* section, const char* base, int number, USHORT def,
                              USHORT& out);
bool GetProfileNumberedDouble(const char* section, const char* base, int number, double def,
                              double& out);
bool WriteProfileNumberedLong(const char* section, const char* base, int number, LONG value);
bool WriteProfileNumberedUShort(const char* section, const char* base, int number, USHORT value);
bool WriteProfileNumberedDouble(const char* section, const char* base, int number, double value);
// "MinMax<number>": two numbers; false unless both are read.
bool GetProfileMinMax(const char* section, int number, double& min, double& max);
bool WriteProfileMinMax(const char* section, int number, double min, double max);
// "Find<number>": a remembered search text; false when there is none.
bool GetProfileFindText(const char* section, int number, CString& text);
bool WriteProfileFindText(const char* section, int number, const char* text);
