// Command targets and message maps.
//
// A class that handles messages or commands declares DECLARE_MESSAGE_MAP()
// and lists its handlers between BEGIN_MESSAGE_MAP(cls, base) and
// END_MESSAGE_MAP(). Each map points at its base class's map, so lookups walk
// from the most derived class to CCmdTarget. Commands (WM_COMMAND with a
// control id and a notification code) are looked up by OnCmdMsg; windows
// route a command on to other targets (view -> document -> frame -> app).
#pragma once

#include "afx/CString.h"
#include "afx/Object.h"
#include "win/messages.h"
#include "win/types.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
struct NMHDR;

// Notification codes of OnCmdMsg beside the controls' own codes
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)

enum AfxSig : int {
  AfxSig_end = 0,
  AfxSig_vv,        // void ()
  AfxSig_vw,        // void (UINT id)            command ranges
  AfxSig_bw,        // BOOL (UINT id)            extended commands
  AfxSig_cmdui,     // void (CCmdUI*)
  AfxSig_lwl,       // LRESULT (WPARAM, LPARAM)  ON_MESSAGE
  AfxSig_notify,    // void (NMHDR*, LRESULT*)
  AfxSig_vwl,       // void (UINT, LPARAM)       WM_SYSCOMMAND
  AfxSig_vwp,       // void (UINT flags, POINT)  mouse messages
  AfxSig_vt,        // void (UINT_PTR)           WM_TIMER
  AfxSig_vwii,      // void (UINT, int, int)     WM_SIZE
  AfxSig_vh,        // void (HANDLE)             WM_DROPFILES
  AfxSig_bv,        // BOOL ()                   WM_INITDIALOG (OnInitDialog is virtual; unused)
  AfxSig_vwww,      // void (UINT, UINT, UINT)   WM_KEYDOWN / WM_CHAR
};

// The handler of a map entry: one member for each signature, the one the
// entry's AfxSig names. The macros below store the handler under that member
// and CCmdTarget::CallHandler calls it through the same member, so a handler
// is never called through a function type other than its own.
union AFX_PMSG {
  void (CCmdTarget::*vv)();
  void (CCmdTarget::*vw)(UINT);
  BOOL (CCmdTarget::*bw)(UINT);
  void (CCmdTarget::*cmdui)(CCmdUI*);
  LRESULT (CCmdTarget::*lwl)(WPARAM, LPARAM);
  void (CCmdTarget::*notify)(NMHDR*, LRESULT*);
  void (CCmdTarget::*vwl)(UINT, LPARAM);
  void (CCmdTarget::*vwp)(UINT, POINT);
  void (CCmdTarget::*vt)(UINT_PTR);
  void (CCmdTarget::*vwii)(UINT, int, int);
  void (CCmdTarget::*vh)(HANDLE);
  BOOL (CCmdTarget::*bv)();
  void (CCmdTarget::*vwww)(UINT, UINT, UINT);
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // window message (WM_COMMAND for commands)
  UINT nCode;     // notification code for WM_COMMAND / WM_NOTIFY
  UINT nID;       // first control or command id
  UINT nLastID;   // last id of a range (== nID otherwise)
  int nSig;       // AfxSig
  AFX_PMSG pfn;   // the member named by nSig
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                             \
    using ThisClass = theClass;                                                 \
    using TheBaseClass = baseClass;                                             \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                     \
  { 0, 0, 0, 0, AfxSig_end, {} }                                             \
  };                                                                          \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                         \
  }

// The handler of the class being mapped as a member of CCmdTarget with the
// same signature (a class's own member converts to its base's member only
// when the signatures agree), stored under the member of that signature.
#define LX_PMSG(sig, fn) {.sig = static_cast<decltype(AFX_PMSG::sig)>(fn)}

#define ON_COMMAND(id, fn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSig_vv, LX_PMSG(vv, &ThisClass::fn)},
#define ON_COMMAND_RANGE(id, idLast, fn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSig_vw, LX_PMSG(vw, &ThisClass::fn)},
#define ON_COMMAND_EX(id, fn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSig_bw, LX_PMSG(bw, &ThisClass::fn)},
#define ON_UPDATE_COMMAND_UI(id, fn)                                              \
  {WM_COMMAND, (UINT)CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), AfxSig_cmdui, \
   LX_PMSG(cmdui, &ThisClass::fn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, fn)                                    \
  {WM_COMMAND, (UINT)CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), AfxSig_cmdui, \
   LX_PMSG(cmdui, &ThisClass::fn)},
// A control notification (BN_CLICKED, EN_CHANGE ...) from control id
#define ON_CONTROL(code, id, fn) \
  {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AfxSig_vv, LX_PMSG(vv, &ThisClass::fn)},
#define ON_CONTROL_RANGE(code, id, idLast, fn) \
  {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(idLast), AfxSig_vw, LX_PMSG(vw, &ThisClass::fn)},
#define ON_NOTIFY(code, id, fn)                                                  \
  {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), AfxSig_notify,              \
   LX_PMSG(notify, &ThisClass::fn)},
#define ON_NOTIFY_REFLECT(code, fn)                                              \
  {WM_NOTIFY + 0xBC00, (UINT)(code), 0, 0, AfxSig_notify,                       \
   LX_PMSG(notify, &ThisClass::fn)},
#define ON_MESSAGE(msg, fn) \
  {(UINT)(msg), 0, 0, 0, AfxSig_lwl, LX_PMSG(lwl, &ThisClass::fn)},
#define ON_REGISTERED_MESSAGE(msgVar, fn) ON_MESSAGE(msgVar, fn)

#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)

#define ON_WM_TIMER() \
  {WM_TIMER, 0, 0, 0, AfxSig_vt, LX_PMSG(vt, &ThisClass::OnTimer)},
#define ON_WM_SYSCOMMAND() \
  {WM_SYSCOMMAND, 0, 0, 0, AfxSig_vwl, LX_PMSG(vwl, &ThisClass::OnSysCommand)},
#define ON_WM_LBUTTONDOWN() \
  {WM_LBUTTONDOWN, 0, 0, 0, AfxSig_vwp, LX_PMSG(vwp, &ThisClass::OnLButtonDown)},
#define ON_WM_LBUTTONUP() \
  {WM_LBUTTONUP, 0, 0, 0, AfxSig_vwp, LX_PMSG(vwp, &ThisClass::OnLButtonUp)},
#define ON_WM_LBUTTONDBLCLK() \
  {WM_LBUTTONDBLCLK, 0, 0, 0, AfxSig_vwp, LX_PMSG(vwp, &ThisClass::OnLButtonDblClk)},
#define ON_WM_RBUTTONDOWN() \
  {WM_RBUTTONDOWN, 0, 0, 0, AfxSig_vwp, LX_PMSG(vwp, &ThisClass::OnRButtonDown)},
#define ON_WM_MOUSEMOVE() \
  {WM_MOUSEMOVE, 0, 0, 0, AfxSig_vwp, LX_PMSG(vwp, &ThisClass::OnMouseMove)},
#define ON_WM_SIZE() \
  {WM_SIZE, 0, 0, 0, AfxSig_vwii, LX_PMSG(vwii, &ThisClass::OnSize)},
#define ON_WM_DROPFILES() \
  {WM_DROPFILES, 0, 0, 0, AfxSig_vh, LX_PMSG(vh, &ThisClass::OnDropFiles)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_vv, LX_PMSG(vv, &ThisClass::OnDestroy)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxSig_vv, LX_PMSG(vv, &ThisClass::OnClose)},
#define ON_WM_KEYDOWN() \
  {WM_KEYDOWN, 0, 0, 0, AfxSig_vwww, LX_PMSG(vwww, &ThisClass::OnKeyDown)},
#define ON_WM_CHAR() \
  {WM_CHAR, 0, 0, 0, AfxSig_vwww, LX_PMSG(vwww, &ThisClass::OnChar)},

// Looks up the entry for a message (and for WM_COMMAND / WM_NOTIFY the code
// and id) in a map chain; null when there is none.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);

// Information about a handler found by OnCmdMsg without calling it.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  const AFX_MSGMAP_ENTRY* pEntry;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  // Handles command nID with notification code nCode through this target's
  // message map. For CN_UPDATE_COMMAND_UI pExtra is the CCmdUI. With
  // pHandlerInfo the handler is only looked up. True when handled.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // Runs the application's wait cursor around long work.
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // The message map chain of this class (CCmdTarget's own map is empty).
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // Calls a map entry's handler with the arguments of its signature.
  LRESULT CallHandler(const AFX_MSGMAP_ENTRY* entry, UINT nID, WPARAM wParam, LPARAM lParam,
                      void* pExtra);
};

// Update of a command's user interface (menu item, tool-bar button, status
// pane): the update handler calls Enable / SetCheck / SetText.
class CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);  // 0 unchecked, 1 checked, 2 indeterminate
  virtual void SetRadio(BOOL bOn = TRUE) { SetCheck(bOn ? 1 : 0); }
  virtual void SetText(const char* lpszText);

  // Routes the update through pTarget; when no update handler exists and
  // bDisableIfNoHndler, the item is enabled only when a command handler exists.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
  CWnd* m_pOther = nullptr;  // the tool bar or status bar that is updated, else null

  // Results of the last update (for items without a control of their own)
  BOOL m_bEnabled = TRUE;
  int m_nCheck = 0;
  BOOL m_bCheckChanged = FALSE;
  CString m_strText;
  BOOL m_bTextChanged = FALSE;
};
