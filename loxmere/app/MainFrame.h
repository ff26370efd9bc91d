// The program's top-level window: menu bar, eight tool bars, seven docking
// panes (the managers and the property inspector), the status bar and the
// document tabs.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docking/Docking.h"
#include "mapview/StatusBar.h"
#include "shell/FrameServices.h"

class CAppFileCommands;
class CComboBox;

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
// The buttons of a tool bar resource in order (0 for separators).
std::vector<UINT> GetToolBarResourceButtons(UINT resource);

// Pane show values: 1 shown, 0 hidden by Toggle All Managers, 2 closed on its
// own.
enum { PaneHiddenByToggle = 0, PaneShown = 1, PaneClosed = 2 };

// What the frame asks of a pane's contents. The managers and the property
// inspector install theirs; until then a pane's contents do nothing.
class CPaneContents {
 public:
  virtual ~CPaneContents() = default;
  // The pane shows a map document (and its active layer).
  virtual void AttachDocument(CDocument* doc) {}
  virtual void Clear() {}
  // Refills what the pane shows (whole: rebuilt from the document).
  virtual void Refresh(bool whole) {}
  // The pane's own buttons follow their update rules (checks, enabling);
  // the frame asks at idle time while the pane is shown.
  virtual void UpdateCommandStates() {}
  // The single selected object of the active layer, or none (null).
  virtual void ShowSelectedObject(CDocument* doc, void* object) {}
  // An object of the document whose row, when the pane lists it, is
  // scrolled into view.
  virtual void EnsureObjectVisible(CDocument* doc, void* object) {}
  // An object shown or hidden (its row, when the pane lists it, repaints)
  // and a list whose rows are to be repainted.
  virtual void ObjectVisibilityChanged(void* object) {}
  virtual void RepaintObjectList(const void* list) {}
  // The object whose vertices the pane lists and the chosen vertex row (1:
  // the first vertex); false when it lists none or no vertex row is chosen.
  virtual bool GetChosenVertexRow(void** object, int* row) { return false; }
  // The property inspector's tree made again with or without its
  // information area.
  virtual void SetInfoArea(bool show) {}
  // The tree that Delete goes to (the layer and inset managers), or null.
  virtual CWnd* GetKeyTree() { return nullptr; }
  // Esc while an item is being edited: true when the key was used.
  virtual bool CancelEditing() { return false; }
  // The frame stores its settings (the pane keeps its own, e.g. column
  // widths).
  virtual void SaveSettings() {}
  // The help topic of F1 while the focus is in the pane; 0: the pane's own
  // topic.
  virtual DWORD PaneHelpContext() const { return 0; }
};

// The program's tool-bar and menu-bar classes.
class CMapToolBar : public CBCGPToolBar {
 public:
  CMapToolBar() = default;
  // Pending property-inspector edits land first when a map window is
  // active.
  void OnLButtonPress() override;
  // A double click on a button asks the tool it started to stay for
  // repeated use (1200 to the bar's owner, else its parent).
  BOOL OnButtonDoubleClick(int nIndex, UINT nID) override;
};
class CMapMenuBar : public CBCGPMenuBar {
 public:
  CMapMenuBar() = default;
  // As on the tool bars: pending property-inspector edits land first.
  void OnLButtonPress() override;
};

// The Search-by-ID combo box of the Find tool bar, with the remembered
// search texts (section "Find", "Find0".."Find14").
class CFindComboButton : public CBCGPToolbarComboBoxButton {
 public:
  CFindComboButton(UINT id, int image, DWORD style, int width) : CBCGPToolbarComboBoxButton(id, image, style, width) {}
  static constexpr int kHistorySize = 15;
  // The first 15 texts; entries past them are cleared.
  void SaveHistory();
  // Adds the non-empty stored texts and selects the first.
  void LoadHistory();
  // Remembers a text at the head of the list (an equal one moves there);
  // the edit shows it when it was empty; at most 15 texts stay.
  void AddRecentText(const char* text);
  // The typed text, after selecting the entry equal to it that follows the
  // current one, else the first that begins with it; the edit keeps showing
  // what was typed.
  CString TakeEditText();
};

// The program's search list: the "Search by ID" box's texts, newest first,
// which the find dialogs offer and add to. Empty without the main frame or
// its box.
std::vector<std::string> SearchListTexts();
// Remembers a non-empty text at the head of the search list.
void AddToSearchList(const char* text);
// Fills a find dialog's text combo with the search list and selects the
// first entry that begins with text (without regard to case), else the
// first entry; with an empty list the combo shows text.
void FillComboFromSearchList(CComboBox* combo, const char* text);

// Map context menus by what the click touches.
UINT ChooseMapContextMenu(bool touchesInsetFrame, int selectedCount);

// The registered context-menu and help hooks the frame calls.
constexpr UINT WM_DDE_INITIATE = 0x03E0;
constexpr UINT WM_DDE_ACK = 0x03E4;
constexpr UINT WM_DDE_EXECUTE = 0x03E8;
// A DDE command of this many characters or more is ignored.
constexpr int kMaxDDECommand = 520;

class CMainFrame : public CBCGPMDIFrameWnd, public CFrameServices {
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
  // The menu the menu bar shows: 101 while a map window is active, else the
  // frame's own (100). The change is made behind the message that caused it
  // (WM_LX_UPDATEFRAMEMENU), as a menu command may be running.
  UINT GetShownMenuId() const { return m_shownMenu; }
  void OnActiveChildChanged() override;
  LRESULT OnUpdateFrameMenu(WPARAM, LPARAM);
  CMapStatusBar& StatusBar() { return m_statusBar; }

  int GetPaneShowValue(int pane);
  void SetPaneShowValue(int pane, int value);

  void ToggleAllManagers();
  void TogglePane(int pane);
  void NormalizePaneSettings();
  void OnPaneCloseButton(int pane);

  // A pane's contents (null: the do-nothing contents); the frame does not own
  // them.
  void SetPaneContents(int pane, CPaneContents* contents);
  // What the Layer Manager pane says while it has no contents.
  static constexpr const char* kNoLayersText = "No layers to show";
  CPaneContents& PaneContents(int pane) { return *m_contents[pane]; }

  // --- What views and documents ask of the frame ----------------------------
  void ShowPaneContents(bool show) override;
  void UpdatePanesForDocument(CDocument* doc) override;
  void ClearMapPanes() override;
  void RefreshPanes(bool whole, int updateLock) override;
  // The bars' update handlers, then the shown panes' own buttons.
  void OnIdleUpdateCmdUI() override;
  void UpdatePanesForSelection() override;
  void EnsureObjectVisible(CDocument* doc, void* object) override;
  void ObjectVisibilityChanged(void* object) override;
  void RepaintObjectList(const void* list) override;
  bool GetChosenVertexRow(void** object, int* row) override;
  void ShowMapContextMenu(CWnd* owner, POINT screenPoint) override;
  void SetInspectorInfoArea(bool show) override;
  void RefreshObjectManager(bool whole, int updateLock);

  // The application's file commands that New, Open, Close, Save, Save As,
  // Close All and the recent files run (null: none).
  // What the start-up-done message (29706) runs: the file-association
  // prompt in a run somebody can answer.
  void SetStartupDoneAction(std::function<void()> action) { m_startupDoneAction = std::move(action); }
  void SetFileCommands(CAppFileCommands* files) { m_pFiles = files; }
  CAppFileCommands* GetFileCommands() const { return m_pFiles; }

  void SetMDITabs(bool on);
  void ShowStatusBar(bool show);
  // What closing stores: the placement under MainWindowPos and the client
  // rectangle under MainWindowRect.
  void StoreWindowSettings();

  // The Search-by-ID combo of the first tool bar that has one (its bar in
  // *ppBar), null when none.
  CFindComboButton* FindSearchByIdCombo(CBCGPToolBar** ppBar = nullptr);
  void LoadFindHistory();
  void SaveFindHistory();

  // The key routing ahead of the accelerators.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnShowPopupMenu(CMenu* pMenuPopup) override;

  // The status pane saved while a menu is open (width -1: nothing saved).
  struct SavedPane {
    UINT id = 0;
    UINT style = 0;
    int width = -1;
  };
  const SavedPane& GetSavedStatusPane() const { return m_savedPane; }
  bool IsMenuTracking() const { return m_menuTracking != 0; }

  // The application's DDE command handler: [open("path")] opens the file;
  // false for anything else.
  virtual bool OnDDECommand(const char* command);

 protected:
  void OnToggleAllManagers() { ToggleAllManagers(); }
  void OnTogglePaneCommand(UINT id);
  void OnUpdateTogglePane(CCmdUI* pCmdUI);
  void OnToggleToolBar(UINT id);
  void OnUpdateToggleToolBar(CCmdUI* pCmdUI);
  void OnToggleStatusBar();
  void OnUpdateToggleStatusBar(CCmdUI* pCmdUI);
  void OnUserToolBar(UINT id);
  void OnUpdateUserToolBar(CCmdUI* pCmdUI);
  void OnUserTool(UINT id);
  void OnCustomize();
  void OnDocumentTabs();
  void OnUpdateDocumentTabs(CCmdUI* pCmdUI);
  void OnResetDockingWindows();
  void OnHelpMenuCommands();
  void OnHelpAutomation();
  void OnHelpTutorial();
  void OnHelpContents();
  void OnHelpIndex();
  void OnHelp();
  // The help topic of the docking pane that holds the focus, 0 when none.
  DWORD FocusedPaneHelpContext();
  void OnContextHelp();
  LRESULT OnPressCloseButton(WPARAM, LPARAM);
  LRESULT OnResetToolBar(WPARAM, LPARAM);
  LRESULT OnToolBarMenu(WPARAM, LPARAM);
  LRESULT OnCreateToolBar(WPARAM, LPARAM);
  LRESULT OnCustomizeHelp(WPARAM, LPARAM);
  LRESULT OnChangeActiveTab(WPARAM, LPARAM);
  LRESULT OnStartupDone(WPARAM, LPARAM);
  // The clipboard's promised worksheet formats (the main frame owns them).
  LRESULT OnRenderFormat(WPARAM, LPARAM);
  LRESULT OnRenderAllFormats(WPARAM, LPARAM);
  LRESULT OnMenuSelect(WPARAM, LPARAM);
  LRESULT OnInitMenuPopupMsg(WPARAM, LPARAM);
  // The File menu's recent files in place of its "Recent File" item.
  void ShowRecentFiles(CMenu* popup);
  LRESULT OnMouseActivate(WPARAM, LPARAM);
  LRESULT OnContextMenu(WPARAM, LPARAM);
  LRESULT OnDDEExecute(WPARAM, LPARAM);
  LRESULT OnQueryNewPalette(WPARAM, LPARAM);
  LRESULT OnPaletteChanged(WPARAM, LPARAM);
  void OnClose();
  void OnFileNew();
  void OnFileOpen();
  void OnFileClose();
  void OnFileSave();
  void OnFileSaveAs();
  void OnCloseAll();
  void OnWindowNew();
  void OnUpdateWindowNew(CCmdUI* pCmdUI);
  void OnRecentFile(UINT id);
  void OnUpdateRecentFile(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  int PaneByCommand(UINT id) const;
  void ShowEmptyPaneNotes();
  void MakeInitialLayout();
  void SetButtonImages();
  void NameUserToolBarItems(CMenu* menu);
  bool IsEditWindow(CWnd* wnd) const;

  CMapMenuBar m_menuBar;
  CMenu m_menu;
  UINT m_frameMenu = 0;  // the frame's own menu resource
  UINT m_shownMenu = 0;  // the menu resource the menu bar shows
  std::array<CMapToolBar, kToolBarCount> m_toolBars;
  std::array<CBCGPDockingControlBar, PaneCount> m_panes;
  CMapStatusBar m_statusBar;
  std::function<void()> m_startupDoneAction;
  CBCGPToolBarImages m_userImages;
  SavedPane m_savedPane;
  BYTE m_menuTracking = 1;
  CPaneContents m_noContents;
  std::unique_ptr<CPaneContents> m_territoryContents;  // PaneTerritory: the Territory Manager
  std::array<CPaneContents*, PaneCount> m_contents{};
  CAppFileCommands* m_pFiles = nullptr;
};

// The private message posted to the main frame when start-up is done.
constexpr UINT WM_STARTUP_DONE = 29706;
// Posted to the main frame when the menu should follow the active window.
constexpr UINT WM_LX_UPDATEFRAMEMENU = 29707;

// Shows the main frame with the stored placement or maximised (with a
// normal rectangle of the first size in the middle of the work area).
void ShowMainWindow(CMainFrame* frame, int showCommand);
constexpr int kFirstFrameWidth = 1280;
constexpr int kFirstFrameHeight = 800;

// Remembers a cursor id for the program (-1 keeps the one remembered): 0
// sets the standard arrow (result 0), another id that cursor resource
// (result 1).
int SetAppCursor(int cursorId);
