// Keyboard state, accelerators, cursors, the wait cursor and the clipboard,
// with the system's calls and values.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "afx/Wnd.h"
#include "win/memory.h"

// ---------------------------------------------------------------------------
// Keyboard
// The state of a key at the message being handled: the high bit (negative
// result) when it is down. Known for VK_SHIFT, VK_CONTROL, VK_MENU and the
// mouse buttons.
SHORT GetKeyState(int nVirtKey);
SHORT GetAsyncKeyState(int vKey);
// Virtual key of a key of the window system (Qt::Key value), 0 when none.
UINT AfxVirtualKeyOf(int qtKey);

// Parts of the mouse and key messages' parameters.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
#define GET_WHEEL_DELTA_WPARAM(wp) (static_cast<short>(HIWORD(wp)))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))
#define WHEEL_DELTA 120
// Key flags of WM_KEYDOWN / WM_KEYUP (in the high word of lParam): bit 13
// Alt held (context code), bit 14 the key was down before, bit 15 released.
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

// The mouse pointer (screen coordinates). Off screen, where the window
// system has no pointer of its own, the position set last or of the last
// mouse event is kept.
BOOL GetCursorPos(POINT* lpPoint);
BOOL SetCursorPos(int x, int y);

// The double-click time (milliseconds) the program's own loops use; 0
// restores the window system's.
UINT GetDoubleClickTime();
void AfxSetDoubleClickTime(UINT milliseconds);

// ---------------------------------------------------------------------------
// Accelerators
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
struct ACCEL {
  BYTE fVirt;  // FVIRTKEY and the modifiers
  WORD key;    // virtual key (FVIRTKEY) or character code
  WORD cmd;    // command id
};
using LPACCEL = ACCEL*;
HACCEL CreateAcceleratorTableA(const ACCEL* paccel, int cAccel);
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// Copies the entries (all of them when lpAccelDst is null: the count).
int CopyAcceleratorTableA(HACCEL hAccelSrc, ACCEL* lpAccelDst, int cAccelEntries);
// A key message (WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR) that
// matches an entry becomes WM_COMMAND (cmd, 1) sent to hWnd; nonzero then.
int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, MSG* lpMsg);
// The command a table gives a key down or character message with these
// modifier keys held, without sending it (0: the table has no such key).
UINT AfxAcceleratorCommand(HACCEL hAccTable, const MSG* msg, bool shift, bool ctrl, bool alt);
#define CreateAcceleratorTable CreateAcceleratorTableA
#define TranslateAccelerator TranslateAcceleratorA
#define CopyAcceleratorTable CopyAcceleratorTableA

// Accelerator tables of the program's resources by id, and their text form:
//
//   ACCELERATORS <id>
//     <key> <command id> [VIRTKEY] [SHIFT] [CONTROL] [ALT]
//   END
//
// A key is a quoted character ("A", "^C" for Ctrl+C) or a virtual key name
// (VK_F1, VK_DELETE ...) or number. '#' begins a comment line.
bool AfxRegisterAcceleratorTables(const char* text, CString* pError = nullptr);
void AfxRegisterAcceleratorTable(UINT nID, const std::vector<ACCEL>& entries);
// A new handle with the entries of table nID (null when there is none).
HACCEL LoadAcceleratorsA(HINSTANCE hInstance, UINT nID);
#define LoadAccelerators LoadAcceleratorsA

// ---------------------------------------------------------------------------
// Cursors. The standard cursors (IDC_ARROW ...) and the program's own
// cursor resources, registered by id with their image (32-bit pixels
// 0xAARRGGBB, top row first) and hot spot.
// The system's sizing cursors and the not-allowed cursor (besides those of
// afx/WinDefs.h).
#define IDC_SIZENWSE 32642
#define IDC_SIZENESW 32643
#define IDC_SIZEWE 32644
#define IDC_SIZENS 32645
#define IDC_NO 32648
void AfxRegisterCursor(UINT nID, const DWORD* pixels, int width, int height, int hotX, int hotY);
HCURSOR LoadCursorA(HINSTANCE hInstance, UINT nID);  // null instance: the standard cursors
inline HCURSOR LoadCursor(HINSTANCE hInstance, UINT nID) { return LoadCursorA(hInstance, nID); }
// The cursor shown over the program's windows; returns the previous one.
// It applies to the window that has the mouse captured, else to the window
// that had the last mouse message.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// The resource id of a cursor (IDC_... for the standard ones), 0 for null.
UINT AfxCursorId(HCURSOR hCursor);

// The wait cursor: nested; shown while the count is above zero.
// nCode 1 begins, -1 ends, 0 shows it again after something replaced it.
void AfxDoWaitCursor(int nCode);
int AfxGetWaitCursorCount();
class CWaitCursor {
 public:
  CWaitCursor() { AfxDoWaitCursor(1); }
  ~CWaitCursor() { AfxDoWaitCursor(-1); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore() { AfxDoWaitCursor(0); }
};

// ---------------------------------------------------------------------------
// Clipboard. Data are global memory blocks the clipboard takes over.
// Everything put there goes to the window system's clipboard: texts
// (CF_TEXT) as text/plain, every other format with its bytes under a
// private type, so that the program's own formats and pictures come back
// as they were put, in this run and in another one; the formats registered
// with a MIME type below are offered to other programs in that type too.
// A null block promises the format: the owner (the window that emptied the
// clipboard) gets WM_RENDERFORMAT when it is asked for, by this program or
// another one, and WM_RENDERALLFORMATS when it is destroyed while it still
// owns promises. What another program (or another run) put there is read
// when a format of it is asked for.
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The block stays the clipboard's (do not free it); null when absent.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);  // 0 starts; 0 after the last
// Formats named by the program (from 0xC000); the same name gives the same
// number.
UINT RegisterClipboardFormatA(const char* lpszFormat);
int GetClipboardFormatNameA(UINT format, char* lpszFormatName, int cchMaxCount);
HWND GetClipboardOwner();
#define RegisterClipboardFormat RegisterClipboardFormatA
#define GetClipboardFormatName GetClipboardFormatNameA

// Formats other programs know under MIME types. Every format this program
// holds or promises is offered to them under its own private type and, for
// each type registered for it here, under that type too (a promised format
// is rendered by its owner when another program asks for it). What another
// program put there is taken as each registered format it does not give
// directly, the first registered type present, read when the format is
// asked for. toMime makes the other program's bytes from the block's
// (false: it cannot), fromMime a global block from theirs (null: not
// readable as the format); either may be null. Built in: CF_DIB as
// "image/png" and "image/bmp" (both ways) and from "image/jpeg", a packed
// DIB of 24 bits (transparent pixels over white) from the images of others.
using ClipboardToMime = bool (*)(const void* block, size_t size, std::string* out);
using ClipboardFromMime = HGLOBAL (*)(const void* data, size_t size);
void AfxRegisterClipboardMime(UINT format, const char* mime, ClipboardToMime toMime, ClipboardFromMime fromMime);
// The MIME types a format is offered under (its private one first).
std::vector<std::string> AfxClipboardMimeTypes(UINT format);

// ---------------------------------------------------------------------------
// Input held back from a long operation
// A long operation on the user-interface thread looks at the user's input
// between its steps. Collect processes the window system's pending events
// (painting, timers and posted messages run as usual) and holds back the
// keyboard and mouse input among them as messages, in their order; true
// when some input is held. Take gives the next held message; Deliver hands
// the one taken last to its window as if it had never been held. Input taken
// and not delivered is dropped; input still held goes with the object.
class CHeldInput {
 public:
  CHeldInput();
  ~CHeldInput();
  CHeldInput(const CHeldInput&) = delete;
  CHeldInput& operator=(const CHeldInput&) = delete;
  bool Collect();
  bool Take(MSG& msg);
  void Deliver();

  struct Impl;

 private:
  std::unique_ptr<Impl> m;
};

// Internal to the windowing layer: keeps the keyboard state and the cursor
// window in step with the window system's input (installed on first use).
void AfxEnsureInputTracking();
