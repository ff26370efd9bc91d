// Menus, frames and command routing.
//
// Commands are routed as the class library routes them: an MDI frame hands
// a command to its active child frame, a frame to its active view, a view
// to itself and then to its document; what nobody handled goes to the frame
// itself and last to the application. Update-command-UI handlers follow the
// same route; items without any handler are disabled.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "afx/DocView.h"
#include "afx/Wnd.h"

class CWinApp;

// Frame styles: the active document's name is added to the title.
#define FWS_ADDTOTITLE 0x00008000L

// A menu: items with command ids, texts, enable and check states, and
// popups. Kept as data; the windowing layer shows it.
class CMenu {
 public:
  CMenu() = default;
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  BOOL CreateMenu() { return TRUE; }
  BOOL CreatePopupMenu() { return TRUE; }
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, const char* lpszNewItem = nullptr);
  // A popup: nFlags has MF_POPUP and pPopup is taken over.
  BOOL AppendPopup(const char* lpszText, CMenu* pPopup);
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, const char* lpszNewItem = nullptr);
  BOOL DeleteMenu(UINT nPosition, UINT nFlags);
  BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return DeleteMenu(nPosition, nFlags); }
  UINT GetMenuItemCount() const { return static_cast<UINT>(m_items.size()); }
  UINT GetMenuItemID(int nPos) const;  // 0 separator, -1 popup
  UINT GetMenuState(UINT nID, UINT nFlags) const;  // MF_GRAYED, MF_CHECKED ...; -1 none
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, const char* lpszNewItem = nullptr);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  CMenu* GetSubMenu(int nPos) const;
  // Shows the menu at the point; returns the chosen command with
  // TPM_RETURNCMD, else sends it to pWnd. Tests answer through
  // AfxSetPopupMenuHook.
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const RECT* lpRect = nullptr);
  BOOL DestroyMenu();
  // Replaces the items by a copy of menu resource nID (AfxRegisterMenus);
  // false when there is none.
  BOOL LoadMenu(UINT nID);
  // A deep copy of another menu's items.
  void CopyFrom(const CMenu& other);

  struct Item {
    UINT id = 0;
    UINT flags = 0;
    CString text;
    std::unique_ptr<CMenu> popup;
  };
  std::vector<Item> m_items;

 private:
  Item* Find(UINT nPosition, UINT nFlags);
  const Item* Find(UINT nPosition, UINT nFlags) const;
};
// Menu resources by id, described by text:
//
//   MENU <id>
//     POPUP "<text>"
//       MENUITEM "<text>" <command id> [GRAYED] [CHECKED]
//       MENUITEM SEPARATOR
//       POPUP "<text>" ... END
//     END
//   END
//
// '#' begins a comment line; text escapes \" \\ \t. False (with the line in
// *pError) on a malformed description; nothing is registered then.
bool AfxRegisterMenus(const char* text, CString* pError = nullptr);
bool AfxHasMenu(UINT nID);

// Chooses a command from a tracked popup menu instead of showing it (tests).
using AfxPopupMenuHook = UINT (*)(CMenu* pMenu);
AfxPopupMenuHook AfxSetPopupMenuHook(AfxPopupMenuHook hook);

class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)
 public:
  CFrameWnd() = default;
  ~CFrameWnd() override;

  virtual CView* GetActiveView() const { return m_pActiveView; }
  // Sets the view that commands go to. The views are told of activation
  // when their document window is activated (CMDIFrameWnd::MDIActivate).
  virtual void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  // A view being destroyed stops being the active view, telling nobody.
  void ForgetActiveView(CView* pView);
  virtual CDocument* GetActiveDocument();
  virtual CFrameWnd* GetActiveFrame() { return this; }
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // Runs the update handlers of every item of the menu (recursively).
  void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  // The frame's own title (the application's title for the main frame).
  void SetTitle(const char* lpszTitle) { m_strTitle = lpszTitle ? lpszTitle : ""; }
  const CString& GetTitle() const { return m_strTitle; }
  // With FWS_ADDTOTITLE in the frame's style the window text becomes
  // "<title> - <document title>" of the active document ("<title>" without
  // one); otherwise it stays as it is.
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  void UpdateFrameTitleForDocument(const char* lpszDocName);
  // Idle time (CWinApp::OnIdle): bars follow the update handlers.
  virtual void OnIdleUpdateCmdUI() {}
  virtual void RecalcLayout(BOOL bNotify = TRUE) {}
  virtual void ActivateFrame(int nCmdShow = -1) { ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow); }
  // Keyboard accelerators: a table loaded by id (afx/Input.h), translated in
  // PreTranslateMessage; the frame destroys it.
  BOOL LoadAccelTable(UINT nIDResource);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Whether PreTranslateMessage would turn the key message, with these
  // modifier keys held, into a command of the frame's accelerators (asked
  // before the window system's own shortcuts may take the key).
  virtual bool IsAcceleratorKey(const MSG* pMsg, bool shift, bool ctrl, bool alt) const;
  HACCEL m_hAccelTable = nullptr;
  // The status line text (the message-string pane)
  virtual void SetMessageText(const char* lpszText) { m_strMessage = lpszText ? lpszText : ""; }
  const CString& GetMessageText() const { return m_strMessage; }
  BOOL m_bAutoMenuEnable = TRUE;

 protected:
  CView* m_pActiveView = nullptr;
  CString m_strMessage;
  CString m_strTitle;
};

class CMDIChildWnd;

// The class library's Window menu commands
enum : UINT {
  ID_WINDOW_NEW = 0xE130,
  ID_WINDOW_ARRANGE = 0xE131,
  ID_WINDOW_CASCADE = 0xE132,
  ID_WINDOW_TILE_HORZ = 0xE133,
  ID_WINDOW_TILE_VERT = 0xE134,
};

class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNAMIC(CMDIFrameWnd)
 public:
  CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
  void MDIActivate(CWnd* pWndActivate);
  // Makes a child frame of this frame (or none) the active document window.
  // When that changes, WM_MDIACTIVATE (wParam the child being deactivated,
  // lParam the child being activated, either may be null) goes first to the
  // child losing the activation, then to the child gaining it. A child that
  // is active already gets it again (with no child deactivated) when its
  // active view has not been told of the activation yet.
  void ChangeActiveChild(CMDIChildWnd* pChild);
  // The active document window changed (to another one or to none), after
  // the windows were told: a frame that shows a menu of the active
  // document's kind changes it here.
  virtual void OnActiveChildChanged() {}
  CFrameWnd* GetActiveFrame() override;
  CView* GetActiveView() const override;
  // The active document window's document names the frame.
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  // The active document window's accelerators first, then the frame's own.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  bool IsAcceleratorKey(const MSG* pMsg, bool shift, bool ctrl, bool alt) const override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // Arranges the child frames in the MDI area: overlapping from the top
  // left; tiled one above another (horizontal) or side by side (vertical);
  // the minimised ones in a row along the bottom.
  void MDICascade();
  void MDITile(bool vertical);
  void MDIIconArrange();
  // The Window menu's commands (ID_WINDOW_ARRANGE, ID_WINDOW_CASCADE,
  // ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT): enabled while a document
  // window is open and the windows are not shown as tabs.
  bool OnMDIWindowCmd(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
  // The child frames in creation order
  std::vector<CMDIChildWnd*> m_children;
  CMDIChildWnd* m_pActiveChild = nullptr;
};

class CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNAMIC(CMDIChildWnd)
 public:
  ~CMDIChildWnd() override;
  CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
  // The window's accelerators send their commands to the MDI frame, which
  // routes them through the active child on to its own handlers.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void MDIActivate();
  void MDIDestroy();
  // The window's rectangle in the MDI area's coordinates (false when it is
  // not shown in one), and placing it there without activating it.
  bool GetMDIRect(RECT* rect) const;
  void SetMDIRect(const RECT& rect);
  // 1 maximised, 2 minimised, 3 neither.
  int GetMDIState() const;
  void MDIMaximize();
  void MDIMinimize();
  void MDIRestore();
  // Leaves the MDI frame and closes the window the MDI area showed it in.
  BOOL DestroyWindow() override;
  // The window's text (its tab's) is its document's title; the MDI frame's
  // title follows.
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  // Gives a new child the default size: the MDI area's less a cascade step
  // per child already there; with document tabs it fills the area.
  void SetDefaultFrameSize();
  // Asked to close (its close button, WM_CLOSE): with a handler set, the
  // handler decides (it may close the document and the window), else the
  // window is destroyed. The child object must outlive the handler's call.
  std::function<void(CMDIChildWnd*)> m_onCloseRequest;
  // WM_MDIACTIVATE: this frame is activated (activated == this) or
  // deactivated. After this handler, the frame's active view is told
  // (CView::OnActivateView) with the other frame's active view.
  virtual void OnMDIActivate(bool activate, CMDIChildWnd* activated, CMDIChildWnd* deactivated) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Attaches the child to its MDI frame (the windowing layer's MDI area
  // shows it there).
  void SetMDIFrame(CMDIFrameWnd* pFrame);
  CMDIFrameWnd* m_pMDIFrame = nullptr;

 private:
  friend class CMDIFrameWnd;
  const CView* m_pViewToldActive = nullptr;  // compared only, never used
  // Leaves the MDI frame; bWhole: the object is not being destroyed, so it
  // can still be told that it loses the activation.
  void LeaveMDIFrame(bool bWhole);
};

// Document templates: how a document kind is made and recognised.
class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen };
  // strDocStrings: "\n"-separated window title, doc name, file-new name,
  // filter name, filter extension, file type id, file type name.
  CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
  ~CDocTemplate() override;
  virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;
  void SetDocStrings(const char* strDocStrings) { m_strDocStrings = strDocStrings; }
  // Whether a file belongs to this template: an open document of the same
  // path (yesAlreadyOpen, rpDocMatch set), the filter extension
  // (yesAttemptNative), else yesAttemptForeign.
  virtual Confidence MatchDocType(const char* lpszPathName, CDocument*& rpDocMatch);
  virtual void AddDocument(CDocument* pDoc);
  virtual void RemoveDocument(CDocument* pDoc);
  virtual POSITION GetFirstDocPosition() const { return m_docList.GetHeadPosition(); }
  virtual CDocument* GetNextDoc(POSITION& rPos) const { return static_cast<CDocument*>(m_docList.GetNext(rPos)); }
  virtual CDocument* CreateNewDocument();

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;
  CPtrList m_docList;
};
