// The program's top-level window: menu bar, eight tool bars, seven docking
// panes (the managers and the property inspector), the status bar and the
// document tabs.
#pragma once

#include <array>

#include "docking/Docking.h"

class CAppFileCommands;

// The docking panes in the order the frame creates them.
enum MainPane { PaneObject, PaneData, PaneCoord, PaneLayer, PaneInset, PanePI, PaneTerritory, PaneCount };

struct MainPaneInfo {
  UINT id;
  const char* title;
  int width, height;
  DWORD style;
  const char* showKey;
  const char* activeKey;
  UINT toggleCommand;
};
const MainPaneInfo& GetMainPaneInfo(int pane);

struct MainToolBarInfo {
  UINT id;
  UINT resource;
  const char* title;
};
constexpr int kToolBarCount = 8;
const MainToolBarInfo& GetMainToolBarInfo(int index);

// Pane show values: 1 shown, 0 hidden by Toggle All Managers, 2 closed on its
// own.
enum { PaneHiddenByToggle = 0, PaneShown = 1, PaneClosed = 2 };

class CMainFrame : public CBCGPMDIFrameWnd {
  DECLARE_DYNAMIC(CMainFrame)
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Creates the frame and everything on it; false when any bar or pane
  // cannot be made.
  BOOL LoadFrame(UINT nIDResource, DWORD dwStyle);

  CBCGPDockingControlBar& Pane(int pane) { return m_panes[pane]; }
  CBCGPToolBar& ToolBar(int index) { return m_toolBars[index]; }
  CBCGPMenuBar& MenuBar() { return m_menuBar; }
  CBCGPStatusBar& StatusBar() { return m_statusBar; }

  int GetPaneShowValue(int pane);
  void SetPaneShowValue(int pane, int value);

  void ToggleAllManagers();
  void TogglePane(int pane);
  void NormalizePaneSettings();
  void OnPaneCloseButton(int pane);

  // The application's file commands that New, Open, Close, Save, Save As,
  // Close All and the recent files run (null: none).
  void SetFileCommands(CAppFileCommands* files) { m_pFiles = files; }
  CAppFileCommands* GetFileCommands() const { return m_pFiles; }

  void SetMDITabs(bool on);
  void ShowStatusBar(bool show);
  // What closing stores: the placement under MainWindowPos and the client
  // rectangle under MainWindowRect.
  void StoreWindowSettings();

 protected:
  void OnToggleAllManagers() { ToggleAllManagers(); }
  void OnTogglePaneCommand(UINT id);
  void OnUpdateTogglePane(CCmdUI* pCmdUI);
  void OnToggleToolBar(UINT id);
  void OnUpdateToggleToolBar(CCmdUI* pCmdUI);
  LRESULT OnPressCloseButton(WPARAM, LPARAM);
  LRESULT OnStartupDone(WPARAM, LPARAM);
  void OnClose();
  void OnFileNew();
  void OnFileOpen();
  void OnFileClose();
  void OnFileSave();
  void OnFileSaveAs();
  void OnCloseAll();
  void OnRecentFile(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  int PaneByCommand(UINT id) const;
  void MakeInitialLayout();

  CBCGPMenuBar m_menuBar;
  CMenu m_menu;
  std::array<CBCGPToolBar, kToolBarCount> m_toolBars;
  std::array<CBCGPDockingControlBar, PaneCount> m_panes;
  CBCGPStatusBar m_statusBar;
  CAppFileCommands* m_pFiles = nullptr;
};

// The private message posted to the main frame when start-up is done.
constexpr UINT WM_STARTUP_DONE = 29706;

// Shows the main frame with the stored placement or maximised.
void ShowMainWindow(CMainFrame* frame, int showCommand);
