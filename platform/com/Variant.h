// VARIANT, BSTR and SAFEARRAY. Texts are UTF-8 inside the program; a BSTR's
// length (SysStringLen) counts UTF-16 units as the interface defines it.
// A VARIANT copies as VariantCopy does (a reference more on an object, a deep
// copy of an array) and clears itself when destroyed.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>


struct IUnknown;
struct IDispatch;

// The same types as win/types.h gives them; this header stands without it, so
// that it goes beside other libraries' own Windows-like types.
using HRESULT = int32_t;

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;
using DATE = double;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_CARRAY = 28,
  VT_USERDEFINED = 29,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_RECORD = 36,
  VT_FILETIME = 64,
  VT_BLOB = 65,
  VT_STREAM = 66,
  VT_STORAGE = 67,
  VT_STREAMED_OBJECT = 68,
  VT_STORED_OBJECT = 69,
  VT_BLOB_OBJECT = 70,
  VT_CF = 71,
  VT_CLSID = 72,
  VT_VECTOR = 0x1000,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

// A 96-bit unsigned magnitude with a scale (the power of ten it is divided
// by, 0..28) and a sign (0x80 negative).
struct DECIMAL {
  uint16_t wReserved = 0;
  uint8_t scale = 0;
  uint8_t sign = 0;
  uint32_t Hi32 = 0;
  uint64_t Lo64 = 0;
};
constexpr uint8_t DECIMAL_NEG = 0x80;

// ---- BSTR ------------------------------------------------------------------
using BSTR = std::string;
inline BSTR SysAllocString(const char* text) { return text ? BSTR(text) : BSTR(); }
inline BSTR SysAllocStringLen(const char* text, unsigned bytes) { return text ? BSTR(text, bytes) : BSTR(bytes, '\0'); }
inline void SysFreeString(BSTR& text) { text.clear(); text.shrink_to_fit(); }
// UTF-16 units of the text (a character above U+FFFF counts two).
uint32_t SysStringLen(const BSTR& text);
uint32_t SysStringByteLen(const BSTR& text);
// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const char* text, size_t bytes);
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

// ---- SAFEARRAY ---------------------------------------------------------------
struct SAFEARRAYBOUND {
  uint32_t cElements = 0;
  int32_t lLbound = 0;
};

struct VARIANT;

// Storage of large arrays: blocks of several megabytes come straight from the
// system in large pages, so that filling an array of millions of elements
// does not fault in every small page one by one; smaller ones from the heap.
void* SafeArrayAllocateBlock(size_t bytes);
void SafeArrayFreeBlock(void* block, size_t bytes);

template <class T>
struct SafeArrayAllocator {
  using value_type = T;
  SafeArrayAllocator() = default;
  template <class U>
  SafeArrayAllocator(const SafeArrayAllocator<U>&) noexcept {}
  T* allocate(size_t n)
  {
    void* p = SafeArrayAllocateBlock(n * sizeof(T));
    if (!p)
      throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept { SafeArrayFreeBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const SafeArrayAllocator<U>&) const noexcept { return true; }
};

// rgsabound[i] is dimension i + 1; elements lie with the first dimension
// varying fastest; indices passed to Get/PutElement are in dimension order.
struct SAFEARRAY {
  uint16_t cDims = 0;
  uint16_t fFeatures = 0;
  uint32_t cbElements = 0;
  uint32_t cLocks = 0;
  VARTYPE vt = VT_EMPTY;
  void* pvData = nullptr;
  std::vector<SAFEARRAYBOUND> rgsabound;

  // storage behind pvData: one of these by vt
  std::vector<uint8_t> bytes;
  std::vector<VARIANT, SafeArrayAllocator<VARIANT>> variants;
  std::vector<BSTR, SafeArrayAllocator<BSTR>> strings;
  std::vector<IUnknown*> objects;
};
using LPSAFEARRAY = SAFEARRAY*;

constexpr uint16_t FADF_BSTR = 0x100;
constexpr uint16_t FADF_UNKNOWN = 0x200;
constexpr uint16_t FADF_DISPATCH = 0x400;
constexpr uint16_t FADF_VARIANT = 0x800;

SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t cDims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lLbound, uint32_t cElements);
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
uint32_t SafeArrayGetDim(const SAFEARRAY* psa);
uint32_t SafeArrayGetElemsize(const SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(const SAFEARRAY* psa, VARTYPE* vt);
HRESULT SafeArrayGetLBound(const SAFEARRAY* psa, uint32_t nDim, int32_t* bound);
HRESULT SafeArrayGetUBound(const SAFEARRAY* psa, uint32_t nDim, int32_t* bound);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
// pv points at an element of the array's type (a VARIANT, a BSTR, an
// IUnknown* ...); Get copies out (a reference more, a copied text), Put copies in.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const int32_t* indices, void* pv);
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const int32_t* indices, const void* pv);
HRESULT SafeArrayCopy(const SAFEARRAY* psa, SAFEARRAY** out);
// The element count over every dimension.
uint32_t SafeArrayTotalCount(const SAFEARRAY* psa);
// The size of one element of a base type (0 for an unknown one).
uint32_t VarTypeElementSize(VARTYPE vt);

// ---- VARIANT -----------------------------------------------------------------
struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  union {
    int64_t llVal;
    uint64_t ullVal;
    int32_t lVal;
    uint32_t ulVal;
    int32_t intVal;
    uint32_t uintVal;
    int16_t iVal;
    uint16_t uiVal;
    int8_t cVal;
    uint8_t bVal;
    double dblVal;
    float fltVal;
    VARIANT_BOOL boolVal;
    double date;   // VT_DATE: days from 1899-12-30, the fraction the time of day
    int64_t cyVal; // VT_CY: the amount times 10 000
    int32_t scode; // VT_ERROR
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    // VT_BYREF forms
    VARIANT* pvarVal;
    int16_t* piVal;
    int32_t* plVal;
    int64_t* pllVal;
    uint8_t* pbVal;
    float* pfltVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    int32_t* pscode;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    DECIMAL* pdecVal;
    void* byref;
  };
  DECIMAL decVal;
  BSTR bstrVal; // VT_BSTR

  VARIANT() : llVal(0) {}
  VARIANT(const VARIANT& other);
  VARIANT(VARIANT&& other) noexcept;
  VARIANT& operator=(const VARIANT& other);
  VARIANT& operator=(VARIANT&& other) noexcept;
  ~VARIANT();
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// Flags of VariantChangeType
constexpr uint16_t VARIANT_NOVALUEPROP = 0x1;
constexpr uint16_t VARIANT_ALPHABOOL = 0x2;
constexpr uint16_t VARIANT_NOUSEROVERRIDE = 0x4;

void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, a by-reference source giving its value.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts src to type vt into dest (dest may be src). The number rules:
// to an integer, halves round to even (2.5 → 2, 1.7 → 2, -2.5 → -2) and
// a value out of range is DISP_E_OVERFLOW; a text converts when the whole
// of it (spaces round it aside) is a number ("abc" is DISP_E_TYPEMISMATCH);
// true is -1; empty is 0, "" or false; null converts to nothing; an object
// gives its default member's value; a missing argument (VT_ERROR) converts
// to nothing.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, uint32_t lcid, uint16_t flags, VARTYPE vt);

// Makers of common values
VARIANT VariantI4(int32_t value);
VARIANT VariantI2(int16_t value);
VARIANT VariantR8(double value);
VARIANT VariantR4(float value);
VARIANT VariantBool(bool value);
VARIANT VariantBstr(const std::string& text);
// Takes a reference on the object (null gives VT_DISPATCH with no object).
VARIANT VariantDispatch(IDispatch* object);
// The marker of a missing optional argument: VT_ERROR DISP_E_PARAMNOTFOUND.
VARIANT VariantMissing();
bool VariantIsMissing(const VARIANT& v);
// Takes ownership of the array.
VARIANT VariantArray(SAFEARRAY* psa);

// The number text of a double as the automation conversion makes it: up to 15
// significant digits, "1E+20", "1E-05", "2.5", "-0.1".
std::string VarFormatDouble(double value, int digits = 15);
// A number text read as the automation conversion does: sign, digits with
// thousands commas, point, exponent, "&H"/"&O" integers; spaces round it.
bool VarParseNumber(const std::string& text, double* out);
// The value of a DECIMAL as a double.
double VarDecimalToDouble(const DECIMAL& d);
// Rounds half to even.
double VarRoundHalfEven(double value);
