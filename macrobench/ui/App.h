// The Macrobench application: finds its settings file, points the profile
// at the maker's key, makes the main frame with its document and view,
// opens the script named on the command line, keeps the four most recent
// scripts and shows the About box.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "afx/WinApp.h"
#include "macrobench/CommandLine.h"
#include "macrobench/Settings.h"

namespace macrobench {

class CMainFrame;
class CMacrobenchDoc;

class CMacrobenchApp : public CWinApp {
public:
  CMacrobenchApp();
  ~CMacrobenchApp() override;
  // Start-up with the program folder (where the settings file is looked
  // for) and the command line; false ends the program. The print request
  // ("p") opens the script, prints it through the direct-print command and
  // closes the window again; every other command line opens the script (or
  // a new one), shows the window and, with the run flag, posts the main
  // frame the message that runs it (the frame closes when it has ended).
  bool Start(const std::string& programFolder, const CommandLine& commandLine);
  // The program's standard streams, given before Start: what scripts print
  // goes to out as well, the error of a run that fails to err (see
  // ScriptWorkspace::SetStandardStreams). With unattended (no screen shows
  // the windows) nobody can answer a box: every message box is written to
  // err and answered with its default button, and a script's input box
  // with its initial text.
  void SetStandardStreams(std::ostream* out, std::ostream* err, bool unattended);
  // Nobody can answer the program's dialogs (see SetStandardStreams).
  bool Unattended() const { return m_unattended && m_err; }
  int DoMessageBox(const char* lpszPrompt, UINT nType, UINT nIDHelp) override;
  // The application's help file (ApplicationHelpFile) with the help command
  // and its data, owned by the main window.
  void WinHelp(DWORD_PTR dwData, UINT nCmd = 1) override;
  // The exit code: how the run of the run flag (or the print request) went
  // (RunResult), else the message loop's.
  int ExitInstance() override;
  void SetRunStatus(int status) { m_runStatus = status; }
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  CDocument* OpenDocumentFile(const char* path) override;

  // The recent-file list (newest first, at most four), kept under "Recent File List".
  void AddToRecentFileList(const std::string& path);
  const std::vector<std::string>& RecentFiles() const { return m_recent; }
  // Recent-file command i (57616 + i).
  void OnOpenRecentFile(int i);
  void OnAppAbout();
  // Modeless operation off (FALSE) while a script's dialog is up and on
  // again (TRUE) after it: the main frame's menu bar takes no clicks
  // meanwhile. Nested calls count.
  void EnableModeless(BOOL enable);
  bool ModelessEnabled() const { return m_modelessOff == 0; }

  CMainFrame* MainFrame() const { return m_pFrame; }
  CMacrobenchDoc* Document() const { return m_pDoc; }
  const Settings& AppSettings() const { return m_settings; }

private:
  void LoadRecentFiles();
  void SaveRecentFiles();
  void UpdateRecentMenu();
  Settings m_settings;
  CMainFrame* m_pFrame = nullptr;
  CMacrobenchDoc* m_pDoc = nullptr;
  std::vector<std::string> m_recent;
  int m_modelessOff = 0;
  std::ostream* m_out = nullptr;
  std::ostream* m_err = nullptr;
  bool m_unattended = false;
  int m_runStatus = -1;
};

}  // namespace macrobench
