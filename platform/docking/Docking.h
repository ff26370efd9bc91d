// The docking-window toolkit: an MDI frame with document tabs, docking
// panes that dock on the frame's sides, tab together, float, hide and close,
// tool bars whose buttons follow the update-command-UI handlers, the menu
// bar and the status bar with panes. The layout of bars and panes is kept in
// the application's profile under "Toolbars".
#pragma once

#include <vector>

#include "afx/Frame.h"

// Bar styles
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | 0x0200L)
#define CBRS_TOP (CBRS_ALIGN_TOP | 0x0400L)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | 0x0100L)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | 0x0800L)
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_SIZE_DYNAMIC 0x0040L
#define CBRS_HIDE_INPLACE 0x0008L
#define TBSTYLE_FLAT 0x0800
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_STRETCH 0x0800
#define SBPS_DISABLED 0x04000000
#define ID_SEPARATOR 0

// Messages of the toolkit to its frame (registered message numbers)
extern const UINT BCGM_RESETTOOLBAR;
extern const UINT BCGM_TOOLBARMENU;
extern const UINT BCGM_CREATETOOLBAR;
extern const UINT BCGM_ON_PRESS_CLOSE_BUTTON;
extern const UINT BCGM_CUSTOMIZEHELP;
extern const UINT BCGM_CHANGE_ACTIVE_TAB;
UINT RegisterWindowMessageA(const char* lpString);

class CBCGPMDIFrameWnd;

// A docking pane. Its own child windows are made with the pane as parent.
class CBCGPDockingControlBar : public CWnd {
  DECLARE_DYNAMIC(CBCGPDockingControlBar)
 public:
  BOOL Create(const char* lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL bHasGripper, UINT nID,
              DWORD dwStyle, DWORD dwTabbedStyle = 32, DWORD dwBCGStyle = 15);
  void EnableDocking(DWORD dwAlignment) { m_dwDockAlign = dwAlignment; }
  void SetBarStyle(DWORD dwStyle) { m_dwBarStyle = dwStyle; }
  DWORD GetBarStyle() const { return m_dwBarStyle; }
  // Shows or hides the pane (bDelay is ignored; bActivate raises its tab).
  void ShowControlBar(BOOL bShow, BOOL bDelay = FALSE, BOOL bActivate = TRUE);
  BOOL IsVisible() const;
  BOOL IsFloating() const;
  void FloatControlBar(const RECT& rect);
  // Puts this pane into the tab group of pTabControlBarAttachTo.
  CBCGPDockingControlBar* AttachToTabWnd(CBCGPDockingControlBar* pTabControlBarAttachTo, int dockMethod = 0,
                                         BOOL bSetActive = TRUE);
  // Docks this pane beside another one, in the same dock area (above it).
  BOOL DockToWindow(CBCGPDockingControlBar* pTargetWindow, DWORD dwAlignment);
  // The pane's tab in its tab group (-1 when it is in none) and whether it
  // is the group's active tab.
  int GetTabNumber() const;
  BOOL IsActiveTab() const;
  BOOL ActivateTab();
  // The pane's side of the frame (CBRS_ALIGN_...), 0 when floating.
  DWORD GetCurrentAlignment() const;
  CBCGPMDIFrameWnd* GetFrame() const { return m_pFrame; }
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  DWORD m_dwDockAlign = 0;
  DWORD m_dwBarStyle = 0;
  CBCGPMDIFrameWnd* m_pFrame = nullptr;
  friend class CBCGPMDIFrameWnd;
};

class CBCGPToolBar : public CWnd {
  DECLARE_DYNAMIC(CBCGPToolBar)
 public:
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) { return Create(pParentWnd, dwStyle, nID); }
  // Buttons by command id, 0 = separator; the texts are the tool tips.
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount, const char* const* texts = nullptr);
  int GetCount() const;
  UINT GetItemID(int nIndex) const;
  int CommandToIndex(UINT nIDFind) const;
  BOOL IsButtonEnabled(UINT nID) const;
  BOOL IsButtonChecked(UINT nID) const;
  void EnableDocking(DWORD dwAlignment) { m_dwDockAlign = dwAlignment; }
  void SetBarStyle(DWORD dwStyle) { m_dwBarStyle = dwStyle; }
  DWORD GetBarStyle() const { return m_dwBarStyle; }
  BOOL IsVisible() const;
  // Runs the update handlers of the buttons through pTarget.
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
  // Presses the button of a command (sends it to the frame).
  BOOL ClickButton(UINT nID);
  BOOL m_bUserDefined = FALSE;

 protected:
  DWORD m_dwDockAlign = 0;
  DWORD m_dwBarStyle = 0;
};

class CBCGPMenuBar : public CBCGPToolBar {
  DECLARE_DYNAMIC(CBCGPMenuBar)
 public:
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0, UINT nID = AFX_IDW_MENUBAR);
  // Shows pMenu (kept by the caller) as the frame's menu bar.
  void CreateFromMenu(CMenu* pMenu);
  CMenu* GetMenu() const { return m_pMenu; }

 private:
  CMenu* m_pMenu = nullptr;
};

class CBCGPStatusBar : public CWnd {
  DECLARE_DYNAMIC(CBCGPStatusBar)
 public:
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  int GetCount() const { return static_cast<int>(m_panes.size()); }
  BOOL SetPaneText(int nIndex, const char* lpszNewText, BOOL bUpdate = TRUE);
  CString GetPaneText(int nIndex) const;
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);
  int CommandToIndex(UINT nIDFind) const;

 private:
  struct Pane {
    UINT id;
    UINT style;
    int width;
    CString text;
  };
  void Refresh();
  std::vector<Pane> m_panes;
};

class CBCGPMDIFrameWnd : public CMDIFrameWnd {
  DECLARE_DYNAMIC(CBCGPMDIFrameWnd)
 public:
  // The frame window itself (top-level, with its MDI area).
  BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd, UINT nID) override;
  void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
  // Docks a pane or bar at its side (its style's CBRS_ALIGN_ bits, or the
  // given alignment).
  void DockControlBar(CWnd* pBar, DWORD dwAlignment = 0);
  void ShowControlBar(CWnd* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate);
  void EnableMDITabs(BOOL bEnable = TRUE);
  BOOL AreMDITabs() const;
  // Adds a document window (its frame is made a window of the MDI area).
  BOOL AddMDIChild(CMDIChildWnd* pChild, const char* lpszTitle);
  // Layout of bars and panes in the profile (section "Toolbars" of the
  // application's profile unless given); false when none is stored or it
  // does not fit the bars of this frame.
  BOOL SaveState(const char* lpszProfileName = "Toolbars");
  BOOL LoadState(const char* lpszProfileName = "Toolbars");
  void RecalcLayout(BOOL bNotify = TRUE) override;
  // Idle time: the tool bars follow the update handlers.
  void OnIdleUpdateCmdUI() override;
  std::vector<CWnd*> m_bars;  // panes and bars in creation order

 private:
  DWORD m_dwDockStyle = 0;
  friend class CBCGPDockingControlBar;
  friend class CBCGPToolBar;
  friend class CBCGPStatusBar;
  friend class CBCGPMenuBar;
};
