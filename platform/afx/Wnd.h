// Windows. A CWnd is attached to a window of the window system (a widget of
// the windowing layer underneath, never visible in this header). Its handle
// m_hWnd identifies it; CWnd::FromHandle finds the object again. Messages are
// numbered as the system numbers them and dispatched through the message
// maps; commands (WM_COMMAND) and control notifications reach the parent.
#pragma once

#include "afx/CmdTarget.h"
#include "afx/WinDefs.h"

class CFrameWnd;
class CMenu;
struct CWndImpl;

struct CRect : RECT {
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  operator RECT*() { return this; }  // NOLINT
  operator const RECT*() const { return this; }  // NOLINT
};

// A window's own scroll bars (WS_HSCROLL, WS_VSCROLL)
#define SB_HORZ 0
#define SB_VERT 1
#ifndef SB_LINEUP
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#endif
#define SB_ENDSCROLL 8
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  CWnd();
  ~CWnd() override;  // destroys the window when it still exists

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return GetSafeHwnd(); }  // NOLINT
  // The object of a window; null for a handle that is no (longer a) window.
  static CWnd* FromHandle(HWND hWnd);
  static BOOL IsWindow(HWND hWnd) { return FromHandle(hWnd) != nullptr; }

  // Creation. Class names of the controls: "Static", "Edit", "Button",
  // "ComboBox", "ListBox", "SysListView32", "SysTreeView32",
  // "msctls_updown32", "msctls_trackbar32", "SysTabControl32"; null or any
  // other name gives a plain window. A window without WS_CHILD is top-level.
  virtual BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                      const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd, UINT nID);
  virtual BOOL DestroyWindow();
  // Takes over the window of control nID of pParent (its messages then go
  // through this object's message map).
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  BOOL SubclassWindow(HWND hWnd);
  HWND UnsubclassWindow();

  // Ids and relations
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  CWnd* GetDlgItem(int nID) const;
  CWnd* GetParent() const;
  CWnd* GetTopLevelParent() const;
  CFrameWnd* GetParentFrame() const;
  // Child windows in creation order
  int GetChildCount() const;
  CWnd* GetChild(int index) const;
  // The window class name ("Edit", "Button", ... as above; "#32770" for dialogs)
  CString GetWindowClassName() const;

  // Text
  void SetWindowText(const char* lpszString);
  int GetWindowText(char* lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int nID, const char* lpszString);
  int GetDlgItemText(int nID, CString& rString) const;
  int GetDlgItemText(int nID, char* lpStr, int nMaxCount) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);

  // State
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  static CWnd* GetActiveWindow();
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

  // Geometry (pixels; screen coordinates for window rectangles)
  void GetWindowRect(RECT* lpRect) const;
  void GetClientRect(RECT* lpRect) const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(const RECT* lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  // The show state and the normal (restored) rectangle of a top-level window;
  // the minimised and maximised positions are the window system's own and read
  // as -1, -1.
  BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);
  void ScreenToClient(POINT* lpPoint) const;
  void ScreenToClient(RECT* lpRect) const;
  void ClientToScreen(POINT* lpPoint) const;
  void ClientToScreen(RECT* lpRect) const;
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  void Invalidate(BOOL bErase = TRUE);

  // The window's own scroll bars (SB_HORZ, SB_VERT), made on first use: a
  // bar is shown while its page is smaller than its range (otherwise hidden,
  // or disabled with SIF_DISABLENOSCROLL), and the client area is what the
  // shown bars leave (a change of it comes as WM_SIZE). The user's use of a
  // bar comes as WM_HSCROLL / WM_VSCROLL (request code, 16-bit position;
  // the whole one is the track position); the bar's position is the one the
  // window sets. A wheel turn over a window without a WM_MOUSEWHEEL handler
  // scrolls its shown bar by lines, as the desktop's setting says (Shift
  // or a sideways turn: the horizontal bar).
  BOOL SetScrollInfo(int nBar, const SCROLLINFO* lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(int nBar, SCROLLINFO* lpScrollInfo, UINT nMask = SIF_ALL) const;
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
  int GetScrollPos(int nBar) const;
  // Whether the bar is shown now.
  BOOL IsScrollBarShown(int nBar) const;
  void UpdateWindow();

  // Messages
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Queued: delivered from the event loop, dropped when the window is gone.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Default();  // DefWindowProc of the message being handled
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Called after the window is gone (temporary objects delete themselves here).
  virtual void PostNcDestroy() {}
  virtual void PreSubclassWindow() {}
  // Sends the window's update-command-UI for its children (dialog bars).
  virtual void OnHelp();

  // Timers, capture, drag and drop
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);
  CWnd* SetCapture();
  static CWnd* GetCapture();
  void DragAcceptFiles(BOOL bAccept = TRUE);
  // The menu of a top-level window (null without one)
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);

  // Default handlers named by the message-map macros
  void OnTimer(UINT_PTR nIDEvent) { Default(); }
  void OnSysCommand(UINT nID, LPARAM lParam) { Default(); }
  void OnClose() { Default(); }
  void OnDestroy() { Default(); }
  void OnLButtonDown(UINT nFlags, POINT point) { Default(); }
  void OnLButtonUp(UINT nFlags, POINT point) { Default(); }
  void OnLButtonDblClk(UINT nFlags, POINT point) { Default(); }
  void OnRButtonDown(UINT nFlags, POINT point) { Default(); }
  void OnMouseMove(UINT nFlags, POINT point) { Default(); }
  void OnSize(UINT nType, int cx, int cy) { Default(); }
  void OnDropFiles(HANDLE hDropInfo) { Default(); }
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }

  // For the windowing layers' own sources: the widget underneath (QWidget*).
  void* GetWidget() const;
  // Attaches a widget made elsewhere (a QWidget*); the object owns it unless
  // bOwned is false.
  void AttachWidget(void* widget, const char* className, DWORD style, int nID, bool bOwned);

  HWND m_hWnd = nullptr;
  CWndImpl* m_pImpl = nullptr;
  // A window object made for a control of a dialog template that no member
  // took over; deleted with its window.
  bool m_bTemporary = false;
};

// The window procedure of the class library: every message sent to a
// window (SendMessage, and the window system's input and drops) runs
// through the installed procedure, which calls AfxCallWndProc. That one
// runs the window's WindowProc and hands a class-library exception that
// escapes it to the application's ProcessWndProcException (the exception is
// deleted afterwards, and the message gets that result). A program puts its
// own procedure in front (one that catches other exceptions as well, and
// then calls AfxCallWndProc); AfxSetWndProc returns the one it replaces
// (null restores the library's own).
LRESULT AfxCallWndProc(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam);
using AfxWndProcFn = LRESULT (*)(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam);
AfxWndProcFn AfxSetWndProc(AfxWndProcFn proc);
AfxWndProcFn AfxGetWndProc();

// The handle a drop of these files gives with WM_DROPFILES (for windows
// that hand on a drop, and for tests); DragFinish frees it.
HDROP AfxCreateDropHandle(const char* const* files, int count);

// Shows a picture (32-bit pixels 0x00RRGGBB, top row first) as the whole
// window's content, stretched to its size (pictures of splash and about
// windows). False without a window or picture.
BOOL AfxSetWindowPicture(CWnd* pWnd, const DWORD* pixels, int width, int height);
// Whether the window shows a picture (what AfxSetWindowPicture gave).
BOOL AfxHasWindowPicture(const CWnd* pWnd);

// Keeps pFollower at the right end of pWnd (same parent): when pWnd sits in
// a layout of its parent (dialog templates are laid out), pFollower goes
// into the same row right after it, both keeping their current heights and
// pFollower its width; otherwise nothing changes (the windows stay where
// they were moved).
void AfxKeepBeside(CWnd* pWnd, CWnd* pFollower);

// Free helpers of the system's API over CWnd handles
int GetClassNameA(HWND hWnd, char* lpClassName, int nMaxCount);
BOOL ReleaseCapture();
HWND GetFocus();
HWND SetFocus(HWND hWnd);

// Size of the primary screen (SM_CXSCREEN, SM_CYSCREEN), pixels.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
int GetSystemMetrics(int nIndex);
// SPI_GETWORKAREA: the primary screen without the desktop's panels.
#define SPI_GETWORKAREA 0x0030
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);

// Message boxes: the application's DoMessageBox (a modal box of the window
// system; tests install a hook that answers it).
int AfxMessageBox(const char* lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
// Hook that answers message boxes instead of showing them (null: show). The
// hook gets the text and the style and returns IDOK, IDCANCEL, IDYES ...
using AfxMessageBoxHook = int (*)(const char* text, const char* caption, UINT type);
AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook);
// A message box with its own caption (the hook sees it too). With a help
// context, F1 while it is up asks AfxGetApp()->WinHelp(context,
// kAfxHelpContext) and Shift+F1 starts the what's-this mode.
int AfxShowMessageBox(const char* text, const char* caption, UINT nType, UINT nIDHelp = 0);
// AfxMessageBox(nIDPrompt) without a help id gives the prompt's own help:
// kAfxPromptHelpBase + nIDPrompt.
inline constexpr UINT kAfxPromptHelpBase = 0x30000;
// The help command that shows the topic of a context id.
inline constexpr UINT kAfxHelpContext = 1;
// Loads string-table texts for AfxMessageBox(UINT) and the library's own
// messages (the program installs its string table).
using AfxStringLoader = const char* (*)(UINT id);
void AfxSetStringLoader(AfxStringLoader loader);
const char* AfxLoadString(UINT id);

// Makes the window system's application object when there is none yet (on
// the off-screen platform when no display is set). Programs and tests call it
// before the first window; the program's start calls it first of all, before
// any window, dialog, message box or clipboard use (it may be called again:
// later calls do nothing). AfxSetStringLoader may be called at any time,
// before or after it.
void AfxEnsureWindowSystem();
// Runs the event loop until nothing is pending (tests and idle work).
void AfxPumpMessages();
