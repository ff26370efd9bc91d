// The value half of automation's VARIANT, as the data-access layer hands
// field values to its callers: a type tag (VT_*, with the array and
// by-reference bits) and the value. Texts are UTF-8; a byte array
// (VT_ARRAY | VT_UI1) holds its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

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

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  union {
    int64_t llVal;
    uint64_t ullVal;
    int32_t lVal;
    double dblVal;
    float fltVal;
    VARIANT_BOOL boolVal;
    double date;   // VT_DATE: days from 1899-12-30, the fraction the time of day
    int64_t cyVal; // VT_CY: the amount times 10 000
    int32_t scode;
  };
  DECIMAL decVal;
  std::string bstrVal;         // VT_BSTR
  std::vector<uint8_t> parray; // VT_ARRAY | VT_UI1

  VARIANT() : llVal(0) {}
};

// The value as a double for the number types, the decimal and the boolean
// (true is -1); false for every other type.
bool VariantToDouble(const VARIANT& v, double* out);
// DECIMAL from a decimal text ("-12.345"); false when it is not one or does
// not fit 96 bits.
bool DecimalFromString(const std::string& text, DECIMAL* out);
double DecimalToDouble(const DECIMAL& d);
// The value as text: numbers as the shortest text that reads back, dates as
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS", booleans "True"/"False", texts as
// they are, empty and null as "".
std::string VariantToString(const VARIANT& v);
// The name of a base type ("VT_I4"), "" for a type without one.
const char* VariantTypeName(VARTYPE base);
