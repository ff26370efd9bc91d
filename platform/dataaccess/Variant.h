// The value half of automation's VARIANT, as the data-access layer hands
// field values to its callers: a type tag (VT_*, with the array and
// by-reference bits) and the value. Texts are UTF-8; a byte array
// (VT_ARRAY | VT_UI1) holds its bytes in a SAFEARRAY. The VARIANT itself is
// automation's (com/Variant.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/Variant.h"

// The value as a double for the number types, the decimal and the boolean
// (true is -1); false for every other type.
bool FieldValueToDouble(const VARIANT& v, double* out);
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
