// The Macrobench application: finds its settings file, points the profile
// at the maker's key, makes the main frame with its document and view,
// opens the script named on the command line, keeps the four most recent
// scripts and shows the About box.
#pragma once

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
  // for) and the command line; false ends the program.
  bool Start(const std::string& programFolder, const CommandLine& commandLine);
  int ExitInstance() override;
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
};

}  // namespace macrobench
