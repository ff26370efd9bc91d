/*
 * Converts VARIANT field values to doubles and text, and reads decimal texts into the 96-bit
 * DECIMAL. VariantToString handles arrays, texts, booleans and dates itself and leaves the
 * remaining types to FieldValueToDouble, whose refusal becomes an empty text. The functions keep
 * no state between calls.
 */
#include "dataaccess/Variant.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "vkwks/WksDates.h"

bool FieldValueToDouble(const VARIANT& v, double* out)
{
  // Signed integers of every width are read through llVal and unsigned ones through ullVal, so a
  // narrow value must be stored widened there.
  switch (v.vt & VT_TYPEMASK) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_I8:
      *out = static_cast<double>(v.llVal);
      return true;
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_UI8:
      *out = static_cast<double>(v.ullVal);
      return true;
    case VT_R4:
      *out = v.fltVal;
      return true;
    case VT_R8:
      *out = v.dblVal;
      return true;
    // Currency is an integer count of ten-thousandths: 12345 becomes 1.2345.
    case VT_CY:
      *out = static_cast<double>(v.cyVal) / 10000.0;
      return true;
    case VT_BOOL:
      *out = v.boolVal ? -1.0 : 0.0;
      return true;
    case VT_DECIMAL:
      *out = DecimalToDouble(v.decVal);
      return true;
    default:
      return false;
  }
}

double DecimalToDouble(const DECIMAL& d) { return VarDecimalToDouble(d); }

// Works on a local DECIMAL, so *out is unchanged when the text is refused.
bool DecimalFromString(const std::string& text, DECIMAL* out)
{
  DECIMAL d;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-')
      d.sign = DECIMAL_NEG;
    ++i;
  }
  // the magnitude in three 32-bit limbs
  uint32_t limb[3] = {0, 0, 0};
  int digits = 0, scale = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9')
      break;
    // 28 is the largest scale a DECIMAL has. The digit test comes first, so a stray character
    // among the dropped decimals still ends the number.
    if (scale >= 28 && point)
      continue;  // further decimals are dropped
    uint64_t carry = static_cast<uint64_t>(c - '0');
    // Multiplies the 96-bit magnitude by ten and adds the digit, lowest limb first. With limb[0]
    // at 4294967295 and digit 0, x is 42949672950, which leaves 4294967286 and carries 9. A carry
    // out of the last limb means the number needs more than 96 bits.
    for (uint32_t& l : limb) {
      uint64_t x = static_cast<uint64_t>(l) * 10 + carry;
      l = static_cast<uint32_t>(x);
      carry = x >> 32;
    }
    if (carry)
      return false;
    ++digits;
    if (point)
      ++scale;
  }
  while (i < text.size() && text[i] == ' ')
    ++i;
  // Refuses texts without a digit ("", "-", ".") and any remainder, such as the "e5" of "1e5";
  // "5." and ".5" pass.
  if (!digits || i != text.size())
    return false;
  d.scale = static_cast<uint8_t>(scale);
  d.Lo64 = (static_cast<uint64_t>(limb[1]) << 32) | limb[0];
  d.Hi32 = limb[2];
  *out = d;
  return true;
}


std::string VariantToString(const VARIANT& v)
{
  char buf[64];
  // Tested before the switch, because the mask would reduce a byte array to plain VT_UI1.
  if (v.vt & VT_ARRAY)
    return v.parray ? std::string(v.parray->bytes.begin(), v.parray->bytes.end()) : std::string();
  switch (v.vt & VT_TYPEMASK) {
    case VT_EMPTY:
    case VT_NULL:
      return "";
    case VT_BSTR:
      return v.bstrVal;
    case VT_BOOL:
      return v.boolVal ? "True" : "False";
    case VT_DATE: {
      if (!std::isfinite(v.date))
        return "";
      // The whole part is the day and the fraction the time: 45356.5 gives day 45356 and 43200
      // seconds, 12:00:00.
      double days = std::floor(v.date);
      long secs = std::lround((v.date - days) * 86400.0);
      // Rounding can reach a full day in the last half second before midnight; without the carry
      // it would print as 24:00:00.
      if (secs >= 86400) {
        secs -= 86400;
        days += 1;
      }
      int y, m, d;
      // Day 0 of an automation date is 1899-12-30.
      vkwks::CivilFromDays(static_cast<long long>(days) + vkwks::DaysFromCivil(1899, 12, 30), &y, &m, &d);
      if (secs == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
      else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02ld:%02ld:%02ld", y, m, d, secs / 3600, secs / 60 % 60,
                      secs % 60);
      return buf;
    }
    default: {
      double d;
      if (!FieldValueToDouble(v, &d))
        return "";
      // Printed from the integer, since a double holds integers exactly only up to 2^53.
      if ((v.vt & VT_TYPEMASK) == VT_I8 || (v.vt & VT_TYPEMASK) == VT_I4 || (v.vt & VT_TYPEMASK) == VT_I2) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.llVal));
        return buf;
      }
      // 15 digits keep 0.1 as "0.1". If they don't read back to the same double, 17 do: 0.1 + 0.2
      // gives "0.30000000000000004", not "0.3".
      std::snprintf(buf, sizeof buf, "%.15g", d);
      if (std::strtod(buf, nullptr) != d)
        std::snprintf(buf, sizeof buf, "%.17g", d);
      return buf;
    }
  }
}

const char* VariantTypeName(VARTYPE base)
{
  switch (base) {
// Each use expands to a case that returns the constant's own spelling as a static string. A type
// left out of the list, such as VT_DECIMAL, falls to the default.
#define LX_VT(n) \
  case n:        \
    return #n;
    LX_VT(VT_EMPTY) LX_VT(VT_NULL) LX_VT(VT_I2) LX_VT(VT_I4) LX_VT(VT_R4) LX_VT(VT_R8) LX_VT(VT_CY) LX_VT(VT_DATE)
    LX_VT(VT_BSTR) LX_VT(VT_DISPATCH) LX_VT(VT_ERROR) LX_VT(VT_BOOL) LX_VT(VT_VARIANT) LX_VT(VT_UNKNOWN)
    LX_VT(VT_I1) LX_VT(VT_UI1) LX_VT(VT_UI2) LX_VT(VT_UI4) LX_VT(VT_I8) LX_VT(VT_UI8) LX_VT(VT_INT)
    LX_VT(VT_UINT) LX_VT(VT_VOID) LX_VT(VT_HRESULT) LX_VT(VT_PTR) LX_VT(VT_SAFEARRAY) LX_VT(VT_CARRAY)
    LX_VT(VT_USERDEFINED) LX_VT(VT_LPSTR) LX_VT(VT_LPWSTR) LX_VT(VT_FILETIME) LX_VT(VT_BLOB) LX_VT(VT_STREAM)
    LX_VT(VT_STORAGE) LX_VT(VT_STREAMED_OBJECT) LX_VT(VT_STORED_OBJECT) LX_VT(VT_BLOB_OBJECT) LX_VT(VT_CF)
    LX_VT(VT_CLSID)
#undef LX_VT
    default:
      return "";
  }
}
