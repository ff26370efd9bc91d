// Automation's basic records: GUIDs, HRESULT codes, DISPIDs and the call
// flags of Invoke.
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

// The fields add up to 4 + 2 + 2 + 8 = 16 bytes, and the initialisers make a default-built GUID
// all zero. operator< gives the order that lets a GUID be the key of a std::map or std::set.
struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
  friend bool operator==(const GUID& a, const GUID& b);
  friend bool operator<(const GUID& a, const GUID& b);
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;
using REFCLSID = const GUID&;
using REFGUID = const GUID&;
extern const GUID GUID_NULL;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional); false when the
// text is not one.
bool GuidFromString(const std::string& text, GUID* out);
// The braced upper-case form.
std::string GuidToString(const GUID& g);

using DISPID = LONG;
using MEMBERID = DISPID;
using LCID = DWORD;
using SCODE = LONG;
using OLECHAR = char;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// GetIDsOfNames stores this for a name it can't find, so it must not be handed to Invoke as if it
// were a member.
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
// Not a member's number: in a property put it stands in rgdispidNamedArgs and marks the argument
// that is the new value.
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;
constexpr DISPID DISPID_EVALUATE = -5;

// The four call flags are single bits, so a caller may combine them: DISPATCH_METHOD |
// DISPATCH_PROPERTYGET is 0x3.
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

constexpr LCID LOCALE_USER_DEFAULT = 0x400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;

// The codes have their top bit set, so as a signed 32-bit HRESULT they are negative, which is what
// a test such as hr < 0 relies on. The inner cast keeps the value to 32 bits first.
#define LX_HR(x) (static_cast<HRESULT>(static_cast<uint32_t>(x)))
#ifndef E_NOTIMPL
// An earlier definition of E_NOTIMPL stands; without the guard around this line the two would
// clash.
#define E_NOTIMPL LX_HR(0x80004001)
#endif
#define E_NOINTERFACE LX_HR(0x80004002)
#define E_POINTER LX_HR(0x80004003)
#define E_ABORT LX_HR(0x80004004)
#define E_UNEXPECTED LX_HR(0x8000FFFF)
// The 0x8007 codes carry a Win32 error number in their low half: this one is error 5, E_HANDLE is
// error 6.
#define E_ACCESSDENIED LX_HR(0x80070005)
#define E_HANDLE LX_HR(0x80070006)
#define E_OUTOFMEMORY LX_HR(0x8007000E)
#define DISP_E_UNKNOWNINTERFACE LX_HR(0x80020001)
#define DISP_E_MEMBERNOTFOUND LX_HR(0x80020003)
#define DISP_E_PARAMNOTFOUND LX_HR(0x80020004)
#define DISP_E_TYPEMISMATCH LX_HR(0x80020005)
#define DISP_E_UNKNOWNNAME LX_HR(0x80020006)
#define DISP_E_NONAMEDARGS LX_HR(0x80020007)
#define DISP_E_BADVARTYPE LX_HR(0x80020008)
#define DISP_E_EXCEPTION LX_HR(0x80020009)
#define DISP_E_OVERFLOW LX_HR(0x8002000A)
#define DISP_E_BADINDEX LX_HR(0x8002000B)
#define DISP_E_UNKNOWNLCID LX_HR(0x8002000C)
#define DISP_E_ARRAYISLOCKED LX_HR(0x8002000D)
#define DISP_E_BADPARAMCOUNT LX_HR(0x8002000E)
#define DISP_E_PARAMNOTOPTIONAL LX_HR(0x8002000F)
#define DISP_E_BADCALLEE LX_HR(0x80020010)
#define DISP_E_NOTACOLLECTION LX_HR(0x80020011)
#define DISP_E_DIVBYZERO LX_HR(0x80020012)
#define TYPE_E_ELEMENTNOTFOUND LX_HR(0x8002802B)
#define TYPE_E_LIBNOTREGISTERED LX_HR(0x8002801D)
#define RPC_E_SERVERFAULT LX_HR(0x80010105)
#define RPC_E_DISCONNECTED LX_HR(0x80010108)
#define RPC_E_CALL_REJECTED LX_HR(0x80010001)
#define RPC_E_WRONG_THREAD LX_HR(0x8001010E)
// The call waited longer for its reply than the time limit allows.
#define RPC_E_TIMEOUT LX_HR(0x8001011F)
// The server went away (the call could not reach it or its answer never came).
#define RPC_S_SERVER_UNAVAILABLE_HR LX_HR(0x800706BA)
#define REGDB_E_CLASSNOTREG LX_HR(0x80040154)
#define REGDB_E_WRITEREGDB LX_HR(0x80040151)
#define CLASS_E_NOAGGREGATION LX_HR(0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE LX_HR(0x80040111)
#define CO_E_SERVER_EXEC_FAILURE LX_HR(0x80080005)
#define CO_E_NOTINITIALIZED LX_HR(0x800401F0)
#define MK_E_UNAVAILABLE LX_HR(0x800401E3)
#define SELFREG_E_CLASS LX_HR(0x80040201)
#define SELFREG_E_TYPELIB LX_HR(0x80040200)

// Keeps the low 16 bits and drops severity and facility: HRESULT_CODE(E_ACCESSDENIED) is 5.
// Different codes can therefore give the same number.
#define HRESULT_CODE(hr) ((hr)&0xFFFF)
#define SCODE_CODE(sc) ((sc)&0xFFFF)

// The text of the common codes ("DISP_E_BADINDEX"), or "0x8xxxxxxx".
std::string HResultName(HRESULT hr);
