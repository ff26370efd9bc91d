// The docking-window toolkit: an MDI frame with document tabs, docking
// panes that dock on the frame's sides, tab together, float, hide and close,
// tool bars whose buttons follow the update-command-UI handlers, the menu
// bar and the status bar with panes. The layout of bars and panes is kept in
// the application's profile under "Toolbars".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "afx/Frame.h"
#include "afx/PropSheet.h"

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
#define SBPS_STRETCH 0x08000000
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
// Painting its non-client area (WM_NCPAINT) draws its caption active while
// the keyboard focus is inside the pane, else inactive.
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
  // Shows or hides what the pane holds (its inner window); the pane itself
  // stays as it is.
  void ShowContents(BOOL bShow);
  // The same for several panes of one frame; shown, the frame is laid out
  // once after all of them (not again after each).
  static void ShowContentsOf(CBCGPDockingControlBar* const* panes, int count, BOOL bShow);
  BOOL AreContentsShown() const;
  // A short text shown in the middle of the pane while it holds nothing
  // else (empty or null: none).
  void SetEmptyText(const char* lpszText);
  CString GetEmptyText() const;
  // The size the pane was created with (its first width and height).
  SIZE GetInitialSize() const { return m_initialSize; }
  CBCGPMDIFrameWnd* GetFrame() const { return m_pFrame; }
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  DWORD m_dwDockAlign = 0;
  DWORD m_dwBarStyle = 0;
  CBCGPMDIFrameWnd* m_pFrame = nullptr;
  SIZE m_initialSize{0, 0};
  friend class CBCGPMDIFrameWnd;
};

class CBCGPToolBar;

// Images of tool-bar buttons: pictures of one size side by side in a bitmap
// (the user images of customized buttons).
class CBCGPToolBarImages {
 public:
  void SetImageSize(SIZE sizeImage) { m_size = sizeImage; }
  SIZE GetImageSize() const { return m_size; }
  // A bitmap file (BMP, PNG ...); false when it cannot be read.
  BOOL Load(const char* lpszPath);
  int GetCount() const;
  BOOL IsValid() const { return !m_pixels.empty(); }
  // The picture of an image: image size, ARGB pixels row by row, top first.
  BOOL GetImage(int index, std::vector<uint32_t>& argb) const;

 private:
  SIZE m_size{16, 15};
  int m_width = 0, m_height = 0;
  std::vector<uint32_t> m_pixels;
};

// A combo box on a tool bar in place of a button (ReplaceButton). Choosing an
// entry or pressing Enter in its edit sends the button's command to the frame.
#define CBS_DROPDOWN 0x2L
#define CBS_DROPDOWNLIST 0x3L
class CBCGPToolbarComboBoxButton {
 public:
  CBCGPToolbarComboBoxButton(UINT uiID, int iImage, DWORD dwStyle = CBS_DROPDOWNLIST, int iWidth = 0);
  virtual ~CBCGPToolbarComboBoxButton();
  CBCGPToolbarComboBoxButton(const CBCGPToolbarComboBoxButton&) = delete;
  CBCGPToolbarComboBoxButton& operator=(const CBCGPToolbarComboBoxButton&) = delete;

  UINT GetID() const { return m_nID; }
  DWORD GetStyle() const { return m_dwStyle; }
  int GetWidth() const { return m_iWidth; }
  // Entries; the index of the new one.
  int AddItem(const char* lpszItem);
  int GetCount() const;
  CString GetItem(int iIndex) const;
  BOOL SelectItem(int iIndex);
  int GetCurSel() const;
  void RemoveAllItems();
  // An entry put at the index (the end when out of range); its index.
  int InsertItem(int iIndex, const char* lpszItem);
  BOOL DeleteItem(int iIndex);
  // The edit's text (the chosen entry's for a drop-down list).
  CString GetText() const;
  void SetText(const char* lpszText);
  CBCGPToolBar* GetParentBar() const { return m_pBar; }

 private:
  friend class CBCGPToolBar;
  void Attach(CBCGPToolBar* pBar, void* widget);
  UINT m_nID;
  int m_iImage;
  DWORD m_dwStyle;
  int m_iWidth;
  CBCGPToolBar* m_pBar = nullptr;
  void* m_pCombo = nullptr;  // guards the combo box widget while on a bar
  std::vector<CString> m_items;
  int m_iSel = -1;
  CString m_strText;
};

class CBCGPToolBar : public CWnd {
  DECLARE_DYNAMIC(CBCGPToolBar)
 public:
  ~CBCGPToolBar() override;
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) { return Create(pParentWnd, dwStyle, nID); }
  // Buttons by command id, 0 = separator; the texts are the tool tips.
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount, const char* const* texts = nullptr);
  int GetCount() const;
  UINT GetItemID(int nIndex) const;
  int CommandToIndex(UINT nIDFind) const;
  BOOL IsButtonEnabled(UINT nID) const;
  // The button at nIndex has its place on the bar (not only in the menu of
  // the bar's chevron, where the buttons that do not fit go).
  BOOL IsButtonShown(int nIndex) const;
  BOOL IsButtonChecked(UINT nID) const;
  void EnableDocking(DWORD dwAlignment) { m_dwDockAlign = dwAlignment; }
  void SetBarStyle(DWORD dwStyle) { m_dwBarStyle = dwStyle; }
  DWORD GetBarStyle() const { return m_dwBarStyle; }
  BOOL IsVisible() const;
  // Runs the update handlers of the buttons through pTarget.
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
  // Presses the button of a command (sends it to the frame).
  BOOL ClickButton(UINT nID);
  // The rectangle of the button at nIndex in the bar's client coordinates;
  // false when the index holds no button shown on the bar.
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const;

  // A left press on the bar or on one of its buttons, before the bar takes
  // it (the button's command follows when the press ends on the button).
  virtual void OnLButtonPress() {}
  // A left double click on the button at nIndex, of command nID (the
  // button's command was sent by the first click): TRUE when the bar took
  // it; FALSE lets the button take it as another press.
  virtual BOOL OnButtonDoubleClick(int nIndex, UINT nID) { return FALSE; }
  BOOL m_bUserDefined = FALSE;

  // Editing the buttons (customization): a button of command nID with its
  // tool tip at nIndex (-1: at the end); the index it got, -1 on failure.
  int InsertButton(UINT nID, const char* lpszText, int nIndex = -1);
  BOOL RemoveButton(int nIndex);
  CString GetButtonText(int nIndex) const;
  // The buttons' command ids in order (0 for separators).
  std::vector<UINT> GetButtonIDs() const;
  // Back to the buttons the program gave (SetButtons); the frame gets
  // BCGM_RESETTOOLBAR with the bar's id. A user tool bar becomes empty.
  void ResetToolBar();
  // While the customization dialog is up.
  static BOOL IsCustomizeMode();
  static void SetCustomizeMode(BOOL bCustomize);

  // Button images by command, for every tool bar (those made later too):
  // a button whose command has an image shows the image alone, its text
  // then being the tool tip; a button without one shows its text. Null
  // pixels take the image away.
  static void SetCommandImage(UINT nID, const uint32_t* argb, int width, int height);
  static BOOL HasCommandImage(UINT nID);
  // Whether a button of this bar shows an image.
  BOOL ButtonShowsImage(UINT nID) const;
  // The user images of customized buttons (not owned; null: none).
  static void SetUserImages(CBCGPToolBarImages* pImages);
  static CBCGPToolBarImages* GetUserImages();
  static void ResetUserImages() { SetUserImages(nullptr); }

  // Puts a combo box in place of every button of command nID (the bar owns
  // the button afterwards); the number of buttons replaced (0: the button
  // is deleted at once).
  int ReplaceButton(UINT nID, CBCGPToolbarComboBoxButton* pButton);
  // The combo box of command nID on this bar, null when there is none.
  CBCGPToolbarComboBoxButton* GetComboButton(UINT nID) const;

 private:
  std::vector<UINT> m_originalIDs;
  std::vector<CString> m_originalTexts;
  std::vector<CBCGPToolbarComboBoxButton*> m_combos;  // owned
  friend class CBCGPMDIFrameWnd;
 public:

 protected:
  DWORD m_dwDockAlign = 0;
  DWORD m_dwBarStyle = 0;
};

// The menu bar. Before one of its menus opens, the frame runs the update
// handlers, gets WM_INITMENUPOPUP (wParam the menu) and OnShowPopupMenu on a
// copy of the menu that is shown; moving over an item sends WM_MENUSELECT
// (wParam: the command, flags 0; lParam: the menu), closing the menu
// WM_MENUSELECT with flags 0xFFFF and no menu (posted).
class CBCGPMenuBar : public CBCGPToolBar {
  DECLARE_DYNAMIC(CBCGPMenuBar)
 public:
  ~CBCGPMenuBar() override;
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0, UINT nID = AFX_IDW_MENUBAR);
  // Shows pMenu (kept by the caller) as the frame's menu bar.
  void CreateFromMenu(CMenu* pMenu);
  CMenu* GetMenu() const { return m_pMenu; }
  // Opens the menu of the bar titled lpszMenu (compared without '&') as the
  // user does, so that its update handlers run, and chooses the item of
  // command nID in it or in one of its submenus: the command is posted to
  // the frame. False when there is no such item or it is disabled.
  BOOL ChooseMenuItem(const char* lpszMenu, UINT nID);

 private:
  CMenu* m_pMenu = nullptr;
  std::vector<std::unique_ptr<CMenu>> m_shown;  // the copies being shown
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
  // The pane's rectangle in the bar's client coordinates as the bar lays
  // it out; FALSE without a window or for a hidden pane.
  BOOL GetItemRect(int nIndex, RECT* lpRect) const;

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
  ~CBCGPMDIFrameWnd() override;
  // The frame window itself (top-level, with its MDI area).
  BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd, UINT nID) override;
  void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
  // Docks a pane or bar at its side (its style's CBRS_ALIGN_ bits, or the
  // given alignment).
  // A tool bar docked this way starts a row of its own on its side.
  void DockControlBar(CWnd* pBar, DWORD dwAlignment = 0);
  // Docks a tool bar in the row of pLeftOf, just left of it.
  BOOL DockControlBarLeftOf(CWnd* pBar, CWnd* pLeftOf);
  // Gives the docked panes the sizes they were created with (their width
  // on the left and right sides, their height at the top and bottom).
  void ApplyInitialPaneSizes();
  // Document windows open maximised (and fill the MDI area) when set.
  void SetMaximizeChildren(BOOL bMaximize) { m_bMaximizeChildren = bMaximize; }
  BOOL GetMaximizeChildren() const { return m_bMaximizeChildren; }
  // The active document window is maximised (or a tab of the tabbed MDI
  // area); false without one.
  BOOL IsActiveChildMaximized() const;
  // Whether the frame is maximised, and its rectangle when it is not
  // (screen coordinates).
  BOOL IsFrameMaximized() const;
  BOOL IsFrameMinimized() const;
  void GetNormalFrameRect(RECT* lpRect) const;
  // Context help: the next click asks for help on what it hits.
  void EnterContextHelp();
  // Right clicks on the frame's bars and panes come as WM_CONTEXTMENU
  // (wParam the window clicked, lParam the screen point).
  void ShowControlBar(CWnd* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate);
  void EnableMDITabs(BOOL bEnable = TRUE);
  BOOL AreMDITabs() const;
  // The labels of the document tabs as the tab bar shows them, left to
  // right (none without tabs).
  std::vector<CString> GetMDITabLabels() const;
  // Adds a document window (its frame is made a window of the MDI area).
  BOOL AddMDIChild(CMDIChildWnd* pChild, const char* lpszTitle);
  // Layout of bars and panes in the profile (section "Toolbars" of the
  // application's profile unless given); false when none is stored or it
  // does not fit the bars of this frame.
  // The layout also holds the buttons of every tool bar and the user tool
  // bars (their ids, names and buttons), which LoadState makes again before
  // it restores the layout.
  BOOL SaveState(const char* lpszProfileName = "Toolbars");
  BOOL LoadState(const char* lpszProfileName = "Toolbars");
  void RecalcLayout(BOOL bNotify = TRUE) override;

  // User-defined tool bars with the bar ids first..last (at most that many).
  BOOL InitUserToolbars(const char* lpszRegEntry, UINT uiUserToolbarFirst, UINT uiUserToolbarLast);
  // A new user tool bar with the first free id, docked at the top and shown;
  // the frame gets BCGM_CREATETOOLBAR (wParam 0, lParam the bar). Null when
  // user tool bars are off, all ids are used or the name is empty or taken.
  CBCGPToolBar* CreateNewToolBar(const char* lpszName);
  // Deletes a user tool bar (other bars are refused).
  BOOL DeleteToolBar(CBCGPToolBar* pBar);
  // The user tool bar of index (0 = the first id), null when there is none.
  CBCGPToolBar* GetUserToolBarByIndex(int nIndex) const;
  std::vector<CBCGPToolBar*> GetToolBars() const;
  UINT GetFirstUserToolbarId() const { return m_uiUserFirst; }
  UINT GetLastUserToolbarId() const { return m_uiUserLast; }
  // Called before a popup menu of the toolkit (context menus, the menu
  // bar's menus) is shown, after the update handlers ran; FALSE keeps it
  // from showing. The frame may change the menu.
  virtual BOOL OnShowPopupMenu(CMenu* pMenuPopup) { return TRUE; }
  // Idle time: the tool bars follow the update handlers.
  void OnIdleUpdateCmdUI() override;
  std::vector<CWnd*> m_bars;  // panes and bars in creation order

 private:
  CBCGPToolBar* MakeUserToolBar(UINT nID, const char* lpszName);
  DWORD m_dwDockStyle = 0;
  BOOL m_bMaximizeChildren = FALSE;
  UINT m_uiUserFirst = 0, m_uiUserLast = 0;
  std::vector<CBCGPToolBar*> m_userBars;  // owned
  friend class CBCGPDockingControlBar;
  friend class CBCGPToolBar;
  friend class CBCGPStatusBar;
  friend class CBCGPMenuBar;
};

// ---------------------------------------------------------------------------
// The look of the toolkit's frames and bars.
class CBCGPVisualManager : public CObject {
  DECLARE_DYNCREATE(CBCGPVisualManager)
 public:
  // Makes an object of the class the program's look (applied to every
  // window of the program).
  static void SetDefaultManager(CRuntimeClass* pRTI);
  static CBCGPVisualManager* GetInstance();
  // The style sheet of the look (empty: the window system's own).
  virtual CString GetStyleSheet() const { return CString(); }
};
// Flat bars on a light face, pane captions in a darker band.
class CBCGPVisualManagerXP : public CBCGPVisualManager {
  DECLARE_DYNCREATE(CBCGPVisualManagerXP)
 public:
  CString GetStyleSheet() const override;
};

// ---------------------------------------------------------------------------
// Context menus by name: each is submenu 0 of a menu resource
// (AfxRegisterMenus). Before it is shown, the owner's frame runs the update
// handlers of its items and OnShowPopupMenu.
class CBCGPContextMenuManager {
 public:
  CBCGPContextMenuManager() = default;
  CBCGPContextMenuManager(const CBCGPContextMenuManager&) = delete;
  CBCGPContextMenuManager& operator=(const CBCGPContextMenuManager&) = delete;
  // False when the resource is missing or has no submenu 0, or the name
  // or id is already taken.
  BOOL AddMenu(const char* lpszName, UINT uiMenuResId);
  CMenu* GetMenuById(UINT uiMenuResId) const;
  CMenu* GetMenuByName(const char* lpszName, UINT* puiOrigResID = nullptr) const;
  // Shows the context menu at the screen point; the chosen command is
  // posted to the owner as WM_COMMAND. False when there is no such menu or
  // the frame refused it.
  BOOL ShowPopupMenu(UINT uiMenuResId, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage = FALSE,
                     BOOL bRightAlign = FALSE);
  // Shows a menu and returns the chosen command (0 when none) without
  // sending it.
  UINT TrackPopupMenu(CMenu* pMenu, int x, int y, CWnd* pWndOwner, BOOL bRightAlign = FALSE);

 private:
  struct Entry {
    CString name;
    UINT id;
    std::unique_ptr<CMenu> menu;  // submenu 0 of the resource
  };
  BOOL Prepare(CMenu* pMenu, CWnd* pWndOwner);
  std::vector<Entry> m_menus;
};
extern CBCGPContextMenuManager* g_pContextMenuManager;

// ---------------------------------------------------------------------------
// The keyboard manager: the frames' accelerator tables as the user may
// change them (kept with the toolkit's state).
class CBCGPKeyboardManager {
 public:
  CBCGPKeyboardManager() = default;
  CBCGPKeyboardManager(const CBCGPKeyboardManager&) = delete;
  CBCGPKeyboardManager& operator=(const CBCGPKeyboardManager&) = delete;
};
extern CBCGPKeyboardManager* g_pKeyboardManager;

// ---------------------------------------------------------------------------
// User tools: entries of the Tools menu that run an outside program, open a
// document or a web link. Each has a command id of the tools' range.
class CBCGPUserTool : public CObject {
  DECLARE_DYNCREATE(CBCGPUserTool)
 public:
  CBCGPUserTool() = default;
  UINT GetCommandId() const { return m_uiCmdId; }
  // Opens the command: a web link or a document with the desktop's handler,
  // a program started with the arguments (never through a shell). False
  // when the command is empty or cannot be opened.
  virtual BOOL Invoke();

  CString m_strLabel;
  CString m_strCommand;
  CString m_strArguments;
  CString m_strInitialDirectory;
  UINT m_uiCmdId = 0;
};

// What a user tool's Invoke hands to the desktop (tests replace it): the
// command, the arguments split into words, the initial folder; true when it
// was started or opened.
using UserToolLauncher = bool (*)(const char* command, const std::vector<CString>& arguments,
                                  const char* initialDirectory);
UserToolLauncher SetUserToolLauncher(UserToolLauncher launcher);

class CBCGPUserToolsManager {
 public:
  // Tools take the commands first..last; placeholder is the menu item the
  // tools replace in the Tools menu.
  CBCGPUserToolsManager(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast, CRuntimeClass* pToolRTC);
  ~CBCGPUserToolsManager();
  CBCGPUserToolsManager(const CBCGPUserToolsManager&) = delete;
  CBCGPUserToolsManager& operator=(const CBCGPUserToolsManager&) = delete;

  // The tools in order (CBCGPUserTool objects, owned by the manager).
  const CObList& GetUserTools() const { return m_lstUserTools; }
  // A new tool with the first free command id at the end of the list; null
  // when the range is full.
  CBCGPUserTool* CreateNewTool();
  CBCGPUserTool* CreateNewTool(const char* lpszLabel, const char* lpszCommand, const char* lpszArguments = "");
  BOOL RemoveTool(CBCGPUserTool* pTool);
  CBCGPUserTool* FindTool(UINT uiCmdId) const;
  BOOL InvokeTool(UINT uiCmdId);
  // Replaces the placeholder item of a menu by the tools (their labels and
  // commands); false when the menu has no placeholder.
  BOOL ExpandPlaceholder(CMenu* pMenu) const;
  BOOL IsUserToolCmd(UINT uiCmdId) const { return uiCmdId >= m_uiCmdFirst && uiCmdId <= m_uiCmdLast; }
  UINT GetToolsEntryCmd() const { return m_uiCmdToolsDummy; }
  int GetMaxTools() const { return static_cast<int>(m_uiCmdLast - m_uiCmdFirst + 1); }
  // The list in the application's profile: section lpszProfileName\"Tools".
  BOOL LoadState(const char* lpszProfileName);
  BOOL SaveState(const char* lpszProfileName);

 private:
  void RemoveAll();
  UINT m_uiCmdToolsDummy, m_uiCmdFirst, m_uiCmdLast;
  CRuntimeClass* m_pToolRTC;
  CObList m_lstUserTools;
};
extern CBCGPUserToolsManager* g_pUserToolsManager;

// The toolkit's workspace: the application's second base. Its registry
// base is the profile key under which the toolkit keeps its state.
class CBCGPWorkspace {
 public:
  CBCGPWorkspace();
  virtual ~CBCGPWorkspace();
  CBCGPWorkspace(const CBCGPWorkspace&) = delete;
  CBCGPWorkspace& operator=(const CBCGPWorkspace&) = delete;
  void SetRegistryBase(const char* lpszSectionName = nullptr);
  const char* GetRegistryBase() const { return m_strRegistryBase.c_str(); }
  BOOL InitContextMenuManager();
  BOOL InitKeyboardManager();
  CBCGPContextMenuManager* GetContextMenuManager() const { return m_pContextMenuManager; }
  CBCGPKeyboardManager* GetKeyboardManager() const { return m_pKeyboardManager; }
  // User tools with the commands uiCmdFirst..uiCmdLast, replacing the menu
  // item uiCmdToolsDummy; the stored list is read from the registry base.
  // False when they are already enabled or the range is empty.
  BOOL EnableUserTools(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast,
                       CRuntimeClass* pToolRTC = nullptr);
  CBCGPUserToolsManager* GetUserToolsManager() const { return m_pUserToolsManager; }
  // The stored layout of a frame (and the user tools) under the registry
  // base.
  BOOL SaveState(CBCGPMDIFrameWnd* pFrame);
  BOOL LoadState(CBCGPMDIFrameWnd* pFrame);

 private:
  CString m_strRegistryBase = "Toolbars";
  CBCGPContextMenuManager* m_pContextMenuManager = nullptr;
  CBCGPKeyboardManager* m_pKeyboardManager = nullptr;
  CBCGPUserToolsManager* m_pUserToolsManager = nullptr;
};
// The application's workspace while one exists (the frames reach their
// stored layout through it).
extern CBCGPWorkspace* g_pWorkspace;

// Releases the toolkit's program-wide state at the end of the program
// (customize mode, the user images of customized buttons).
void BCGCBProCleanUp();

// ---------------------------------------------------------------------------
// The toolbar customization sheet (modeless): pages Commands, Toolbars,
// Tools, Keyboard, Menu and Options. Its Help button sends the frame
// BCGM_CUSTOMIZEHELP with the active page's index (wParam) and the sheet
// (lParam). While it is up the tool bars are in customize mode.
#define BCGCUSTOMIZE_MENU_SHADOWS 0x0001
#define BCGCUSTOMIZE_TEXT_LABELS 0x0002
#define BCGCUSTOMIZE_LOOK_2000 0x0004
#define BCGCUSTOMIZE_MENU_ANIMATIONS 0x0008
// Control ids of the pages
#define IDC_BCGC_CATEGORIES 100
#define IDC_BCGC_COMMANDS 101
#define IDC_BCGC_TARGET_BAR 102
#define IDC_BCGC_ADD_BUTTON 103
#define IDC_BCGC_REMOVE_BUTTON 104
#define IDC_BCGC_BAR_BUTTONS 105
#define IDC_BCGC_TOOLBARS 200
#define IDC_BCGC_NEW 201
#define IDC_BCGC_RENAME 202
#define IDC_BCGC_DELETE 203
#define IDC_BCGC_RESET 204
#define IDC_BCGC_NAME 205
#define IDC_BCGC_SHOW 206

class CBCGPToolbarCustomize : public CPropertySheet {
  DECLARE_DYNAMIC(CBCGPToolbarCustomize)
 public:
  CBCGPToolbarCustomize(CFrameWnd* pWndParentFrame, BOOL bAutoSetFromMenus = FALSE,
                        UINT uiFlags = BCGCUSTOMIZE_MENU_SHADOWS | BCGCUSTOMIZE_TEXT_LABELS |
                                       BCGCUSTOMIZE_LOOK_2000 | BCGCUSTOMIZE_MENU_ANIMATIONS);
  ~CBCGPToolbarCustomize() override;
  // Shows the sheet modeless.
  BOOL Create();
  void EnableUserDefinedToolbars(BOOL bEnable = TRUE) { m_bUserToolbars = bEnable; }
  BOOL AreUserToolbarsEnabled() const { return m_bUserToolbars; }
  // Commands by category (the frame's menus when set automatically).
  void AddButton(const char* lpszCategory, UINT uiCmd, const char* lpszText);
  std::vector<CString> GetCategories() const;
  std::vector<std::pair<UINT, CString>> GetCommands(const char* lpszCategory) const;
  UINT GetFlags() const { return m_uiFlags; }
  CBCGPMDIFrameWnd* GetFrame() const { return m_pFrame; }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The sheet deletes itself when its window goes (it is modeless); Close
  // hides it at once and destroys it from the message loop.
  void PostNcDestroy() override;
  BOOL m_bAutoDelete = FALSE;

 private:
  struct Category {
    CString name;
    std::vector<std::pair<UINT, CString>> commands;
  };
  void AddMenuCommands(const CMenu* pMenu, const char* lpszCategory);
  CBCGPMDIFrameWnd* m_pFrame;
  UINT m_uiFlags;
  BOOL m_bUserToolbars = FALSE;
  std::vector<Category> m_categories;
  std::vector<CPropertyPage*> m_ownPages;
};

// Types a key into a window as the window system delivers it: the key down
// is first offered to the application's PreTranslateMessage (as the message
// loop does) with Ctrl and Shift held as given, and reaches the window only
// when nothing took it there. True when it reached the window (tests and
// scripted input).
BOOL BCGPTypeKey(CWnd* pWnd, UINT nVirtKey, BOOL bCtrl = FALSE, BOOL bShift = FALSE);
