// The number-to-text routine of the whole program and the initial values of
// a number label format. The thousands separator is always "," and the
// decimal point always ".", whatever the locale.
#pragma once

#include <string>

#include "VoDivUze3/Attrib.h"

namespace vkc {

// Construction: general, 14 digits, no flags, empty texts, no wrapper.
void InitDefaultLabelFormat(LABELFORMAT* rec);
// The documents' built-in default: fixed with 2 decimals (wrapper untouched).
void InitFixedLabelFormat(LABELFORMAT* rec);

// Prints the value by the format into buf: prefix, number, suffix. Writes at
// most capacity - 1 characters and always terminates; capacity below 1
// writes nothing. Returns the number of characters written. For kinds 0-2
// value points to a double, for kind 3 to a zero-terminated text. A kind
// above 3 is an internal error.
int FormatNumber(const LABELFORMAT* format, const void* value, char* buf, int capacity);
int FormatNumber(const LABELFORMAT* format, double value, char* buf, int capacity);
// FormatNumber into a 256-byte buffer.
std::string FormatNumberString(const LABELFORMAT* format, double value);
std::string FormatNumberString(const LABELFORMAT* format, const char* text);

// The sample pattern of a format ("d,ddd.dd", "d.ddEddd", "abc" ...).
void DescribeLabelFormat(const LABELFORMAT* format, char* buf, int size);

// Internal errors of the library (a program error, not a user's): the
// program installs its reporter at start-up; without one the class
// library's invalid-argument exception is thrown.
using InternalErrorHandler = void (*)(const char* file, int line);
void SetInternalErrorHandler(InternalErrorHandler handler);
[[noreturn]] void InternalError(const char* file, int line);

}  // namespace vkc
