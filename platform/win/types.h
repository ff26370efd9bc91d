// Windows API layer: scalar types, handles and the small records shared by
// the whole program. Included by every header of this folder; callers
// normally include the umbrella "win/win.h".
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Scalar types (sizes as on 32-bit Windows: LONG and DWORD are 32 bits)
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using FLOAT = float;
using BOOL = int;
using BOOLEAN = BYTE;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORDLONG = std::uint64_t;

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = LONG;
using ATOM = WORD;

using LPSTR = char*;
using LPCSTR = const char*;
using PSTR = char*;
using PCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPLONG = LONG*;
using LPINT = int*;
using LPBOOL = BOOL*;

#ifndef TRUE
// BOOL is a plain int, so any nonzero value is true. Test results against zero rather than
// comparing them with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif
#ifndef APIENTRY
#define APIENTRY
#endif

// ---------------------------------------------------------------------------
// Handles: distinct opaque pointer types, so that a window handle cannot be
// passed where a device context is expected.
#define LX_DECLARE_HANDLE(name) \
  struct name##__ {             \
    int unused;                 \
  };                            \
  using name = name##__*

using HANDLE = void*;
using PHANDLE = HANDLE*;
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
// Each use creates its own struct and a pointer type to it. These pointers convert implicitly to
// the void* types HANDLE and HGDIOBJ, but the way back needs a cast.
LX_DECLARE_HANDLE(HWND);
LX_DECLARE_HANDLE(HDC);
LX_DECLARE_HANDLE(HINSTANCE);
LX_DECLARE_HANDLE(HKEY);
LX_DECLARE_HANDLE(HBRUSH);
LX_DECLARE_HANDLE(HPEN);
LX_DECLARE_HANDLE(HFONT);
LX_DECLARE_HANDLE(HBITMAP);
LX_DECLARE_HANDLE(HPALETTE);
LX_DECLARE_HANDLE(HRGN);
LX_DECLARE_HANDLE(HICON);
LX_DECLARE_HANDLE(HMENU);
LX_DECLARE_HANDLE(HACCEL);
LX_DECLARE_HANDLE(HRSRC);
LX_DECLARE_HANDLE(HMETAFILE);
LX_DECLARE_HANDLE(HENHMETAFILE);
LX_DECLARE_HANDLE(HGLRC);
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using PHKEY = HKEY*;

// All bits set, which is distinct from null, so a null check does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// ---------------------------------------------------------------------------
// Limits and word helpers
#define MAX_PATH 260

// The result is unsigned. A negative coordinate must be cast to SHORT after unpacking: -5 comes
// out as 65531 and becomes -5 again only through the cast.
constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes bits 16 to 31; anything above them in a 64-bit value is ignored.
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// Each part is cut to 8 bits first, so MAKEWORD(0x34, 0x12) gives 0x1234 and excess bits of lo
// cannot spill into the high byte.
constexpr WORD MAKEWORD(DWORD_PTR lo, DWORD_PTR hi) {
  return static_cast<WORD>((lo & 0xFF) | ((hi & 0xFF) << 8));
}
// Assembled unsigned and converted to LONG last. A high word of 0x8000 or more makes the result
// negative.
constexpr LONG MAKELONG(DWORD_PTR lo, DWORD_PTR hi) {
  return static_cast<LONG>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// The step through DWORD prevents sign extension. Where WPARAM has 64 bits, a negative LONG
// converted directly would fill the upper half with ones.
constexpr WPARAM MAKEWPARAM(DWORD_PTR lo, DWORD_PTR hi) {
  return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi)));
}
// Zero-extended in the same way although LPARAM is signed: MAKELPARAM(0, 0xFFFF) is 0xFFFF0000, a
// positive number with 64-bit pointers. The sign of each half returns only when HIWORD or LOWORD
// is cast to SHORT.
constexpr LPARAM MAKELPARAM(DWORD_PTR lo, DWORD_PTR hi) {
  return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi)));
}

// ---------------------------------------------------------------------------
// HRESULT values of the shell and registry calls of this layer
#define S_OK (static_cast<HRESULT>(0))
// Not negative, so SUCCEEDED accepts it. Code that must tell it apart has to compare with S_OK.
#define S_FALSE (static_cast<HRESULT>(1))
// The top bit marks failure. The cast to a signed 32-bit type makes such codes negative, which is
// what FAILED tests.
#define E_FAIL (static_cast<HRESULT>(0x80004005))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057))
// The cast matters for unsigned arguments, for which a plain >= 0 would hold for every value.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// ---------------------------------------------------------------------------
// Geometry records (layouts as on Windows)
struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
// Because right and bottom are exclusive, the width is right - left and the height bottom - top,
// with no 1 added.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
// Signed 16-bit coordinates, the same width as the two halves packed by MAKELPARAM.
struct POINTS {
  SHORT x;
  SHORT y;
};
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const SIZE& a, const SIZE& b) { return a.cx == b.cx && a.cy == b.cy; }
// Compares coordinates exactly, so two empty rectangles with different coordinates are not equal.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Rectangle helpers with the system's rules: a rectangle is empty when its
// width or height is not positive; right and bottom are exclusive.
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* r);
BOOL PtInRect(const RECT* r, POINT p);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL InflateRect(RECT* r, int dx, int dy);
BOOL EqualRect(const RECT* a, const RECT* b);
// Both return FALSE with an empty result when the outcome is empty.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);

// ---------------------------------------------------------------------------
// Colours: 0x00BBGGRR
using COLORREF = DWORD;
using LPCOLORREF = DWORD*;
// Red sits in the lowest byte: RGB(255, 128, 0) is 0x000080FF. Components are masked, not clamped,
// so 256 turns into 0.
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
// Its top byte is set, so RGB can never produce it. Check for it before splitting a colour, as the
// three getters would each return 255.
#define CLR_INVALID 0xFFFFFFFFu

// ---------------------------------------------------------------------------
// Window placement (length field 44)
struct WINDOWPLACEMENT {
  // Windows convention has the caller store sizeof(WINDOWPLACEMENT) here before passing the record
  // to a call.
  UINT length;
  UINT flags;
  // Holds one of the SW_ values below, whereas flags combines WPF_ bits.
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
// Three 4-byte fields, two 8-byte points and a 16-byte rectangle: 12 + 16 + 16 = 44. Changing a
// field's type or adding one stops the build here.
static_assert(sizeof(WINDOWPLACEMENT) == 44, "WINDOWPLACEMENT must have the system's layout");
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002

// The SW_ values are alternatives, not bits: 3 is SW_SHOWMAXIMIZED, not a mix of 1 and 2. Compare
// them with ==.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
// Same number as SW_SHOWNORMAL, so one switch cannot have a case for both; SW_MAXIMIZE and
// SW_SHOWMAXIMIZED collide likewise.
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// ---------------------------------------------------------------------------
// MulDiv: a * b / c with a 64-bit intermediate, rounded to the nearest
// integer with halves away from zero; -1 when c is 0 or the result does not
// fit in 32 bits.
int MulDiv(int a, int b, int c);

// ---------------------------------------------------------------------------
// File times (100 ns units since 1601-01-01, as the system gives them)
struct FILETIME {
  // To get one 64-bit count, widen dwHighDateTime to ULONGLONG before shifting it left by 32, then
  // add this half. The struct needs only 4-byte alignment, so do not read it through a 64-bit
  // pointer.
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

// ---------------------------------------------------------------------------
// System error codes (GetLastError, registry results)
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
// These codes are signed long literals while DWORD is unsigned, so the tests cast them to DWORD
// before comparing with GetLastError.
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_DRIVE 15L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_CANNOT_MAKE 82L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_NOT_LOCKED 158L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_BUSY 170L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_REGISTRY_CORRUPT 1015L
#define ERROR_KEY_DELETED 1018L
#define ERROR_TIMEOUT 1460L

// A Win32 error code as HRESULT (FACILITY_WIN32)
constexpr HRESULT HRESULT_FROM_WIN32(unsigned long code) {
  // Zero stays S_OK, and a value that is already a failing HRESULT passes through unchanged.
  // Otherwise the low 16 bits are kept and facility 7 and the failure bit added:
  // ERROR_INVALID_PARAMETER, 87 or 0x57, becomes 0x80070057, the value of E_INVALIDARG.
  return static_cast<HRESULT>(code) <= 0
             ? static_cast<HRESULT>(code)
             : static_cast<HRESULT>((code & 0x0000FFFFu) | (7u << 16) | 0x80000000u);
}

// ---------------------------------------------------------------------------
// Message box styles and results (also the sound kinds of MessageBeep)
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
// The button sets are numbers within the low four bits, so mask before comparing: MB_YESNO |
// MB_ICONQUESTION is 0x24, and 0x24 & MB_TYPEMASK gives 4, MB_YESNO.
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
// Shares bits with MB_ICONHAND and MB_ICONQUESTION (0x10 | 0x20), so testing a single bit would
// confuse the icons. Apply MB_ICONMASK and compare the whole value.
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
// Isolates the default button. Shifted right by 8 the field is a zero-based index, so
// MB_DEFBUTTON2 gives 1.
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

// Button results start at 1, so 0 never names a button.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
// Distinct from IDRETRY: MB_CANCELTRYCONTINUE reports this value, while MB_RETRYCANCEL and
// MB_ABORTRETRYIGNORE report 4.
#define IDTRYAGAIN 10
#define IDCONTINUE 11
