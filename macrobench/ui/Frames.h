// Macrobench's windows: the document that hands file commands to the
// engine, the frame that lets the engine decide whether it may close (a
// busy script makes it retry every 500 ms), the main frame with its menus,
// status bar, Sheet menu, run-and-close poll and help keys, and the script
// view that maps menu commands to engine commands and keeps the display
// settings in the profile.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Frame.h"
#include "docking/Docking.h"
#include "macrobenchui/Dialogs.h"
#include "macrobenchui/Workspace.h"

namespace macrobench {

// Private messages of the main frame.
inline constexpr UINT kMsgRunScript = WM_USER + 100;   // 1124: run the active view's script
inline constexpr UINT kMsgRunPoll = WM_USER + 110;     // 1134: poll until the run has ended
inline constexpr UINT kMsgApplyFont = WM_USER + 120;   // 1144: the saved font to the active view
inline constexpr UINT kCloseRetryTimer = 1;
inline constexpr UINT kCloseRetryMs = 500;
inline constexpr UINT kRunPollTimer = 2;
inline constexpr UINT kRunPollMs = 20;

class CMacrobenchView;

// The document: holds no script data; new, open and close go to the host.
class CBasicHostDoc : public CDocument {
  DECLARE_DYNAMIC(CBasicHostDoc)
public:
  ScriptWorkspace* FindHost() const;
  BOOL OnNewDocument();
  // False (after "Unable to open %1.") when the engine cannot load the file.
  BOOL OnOpenDocument(const char* path);
  void OnCloseDocument();
  BOOL SaveModified() { return TRUE; }
  // File commands and their update handlers: engine 33, 2, 3, 4, 5.
  void OnFileClose();
  void OnFileSave();
  void OnFileSaveAs();
  void OnFilePrint();
  void OnFilePrintSetup();
  void OnUpdateFileClose(CCmdUI* ui);
  void OnUpdateFileSave(CCmdUI* ui);
  void OnUpdateFileSaveAs(CCmdUI* ui);
  void OnUpdateFilePrintSetup(CCmdUI* ui);
  CMacrobenchView* m_pView = nullptr;
  DECLARE_MESSAGE_MAP()
};

class CMacrobenchDoc : public CBasicHostDoc {
  DECLARE_DYNAMIC(CMacrobenchDoc)
};

// The frame whose closing the engine decides.
class CBasicHostFrame : public CBCGPMDIFrameWnd {
  DECLARE_DYNAMIC(CBasicHostFrame)
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // WM_QUERYENDSESSION: TRUE allows the session to end.
  BOOL OnQueryEndSession();
  virtual void OnCloseFrame();
  // How many times a close was refused as busy and retried (tests).
  int m_closeRetries = 0;
  bool m_retryArmed = false;
};

struct HelpItem {
  std::string text;  // the menu text (the key in the settings file)
  std::string file;  // relative to the program folder
  int command = 0;
  long data = 0;
};

// The script view: the engine's editor window in the main frame.
class CMacrobenchView : public CView {
  DECLARE_DYNAMIC(CMacrobenchView)
public:
  CMacrobenchView();
  ~CMacrobenchView() override;
  ScriptWorkspace& Host() { return m_host; }
  void OnInitialUpdate() override;
  // The window is gone: the host has no editor window any more, so the
  // frames no longer ask it (nor reach its editor).
  void PostNcDestroy() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // The engine command a menu command runs (-1: none).
  static int EngineCommandOf(UINT id);
  void OnColors();
  void OnHelpItem(int index);
  void OnToggleToolbar();
  // The direct-print command (the shell's print request): the script to
  // the default printer without a dialog; the program's exit code says
  // whether it was printed.
  void OnFilePrintDirect();
  // The font command: the font dialog on the editor's font; the choice is
  // the editor's and is kept in the profile.
  void OnFont();
  // References...: the registered type libraries, the scripts' checked.
  void OnReferences();
  void ApplyFont(const LOGFONTA& font);
  // The edit view's commands: Undo, Cut, Copy, Paste, Delete, Select All,
  // Find, Replace and Find Next (which looks for the last text again).
  bool EditCommandEnabled(UINT id);
  void OnEditCommand(UINT id);
  TextSearch m_search;
  void OnErrorNotice();
  void OnCaptionNotice();
  // The help items of the settings file (at most five, in file order).
  std::vector<HelpItem> m_helpItems;
  void LoadHelpItems(const std::string& iniPath);

private:
  class Host;
  ScriptWorkspace m_host;
};

class CMainFrame : public CBasicHostFrame {
  DECLARE_DYNAMIC(CMainFrame)
public:
  CMainFrame();
  ~CMainFrame() override;
  // Creates the window with its menu bar, status bar, the view and its
  // document; hidden until shown.
  BOOL CreateMain(const char* title, CMacrobenchDoc* doc, const std::string& iniPath);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnCloseFrame() override;
  CMacrobenchView* View() const { return m_pView; }
  CMenu& Menu() { return m_menu; }
  CBCGPStatusBar& StatusBar() { return m_statusBar; }
  CBCGPMenuBar& MenuBar() { return m_menuBar; }
  // Rebuilds the Sheet menu (its entries after "Close All").
  void BuildSheetMenu(CMenu* popup);
  void OnToggleStatusBar();
  bool StatusBarShown() const { return m_statusShown; }
  // The automation time-out taken from the settings file (-1: no busy dialogs).
  int m_timeOutMs = 5000;
  // How many busy dialogs the pending-call hook showed (tests).
  int m_busyDialogs = 0;
  // How many poll rounds the run-and-close road made.
  int m_pollRounds = 0;
  // Window placement under "Window Settings".
  void SavePlacement();
  bool RestorePlacement();

private:
  void InstallTimeOut();
  CMenu m_menu;
  CBCGPMenuBar m_menuBar;
  CBCGPStatusBar m_statusBar;
  CMDIChildWnd* m_pChild = nullptr;
  CMacrobenchView* m_pView = nullptr;
  bool m_statusShown = true;
  bool m_pollArmed = false;
  // while a menu is open: the message pane's text from before it
  bool m_menuTracking = false;
  std::string m_idleText;
};

// The menu resource 128 and the accelerators of the program.
void RegisterMacrobenchResources();

// The application's help file: "macrobench.hlp" in the program's folder.
std::string ApplicationHelpFile();

// Profile values under the maker's key (section "Settings").
int ReadSetting(const char* name, int def);
void WriteSetting(const char* name, int value);

// "Software\Veltmark\<App>\Macrobench\<section>" under the current user,
// made when missing (App from the settings file); null when it cannot be.
HKEY OpenSettingsKey(const char* section);
// The "Font" value of section "Settings": the editor's font as a 60-byte
// record. False when there is none (or it cannot be written).
bool ReadSavedFont(LOGFONTA* font);
bool WriteSavedFont(const LOGFONTA& font);

}  // namespace macrobench
