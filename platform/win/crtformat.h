// printf-style formatting with the C runtime's number forms:
// exponents are written with a sign and at least three digits ("1.50E+003",
// "2.5E+020"), the decimal point is always "." whatever the locale.
// Integer, character and string conversions behave as the C library's.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace lxwin {

// As snprintf: writes at most size - 1 characters and a terminator (nothing
// when size is 0) and returns the length of the whole text.
int CrtSnprintf(char* buf, size_t size, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int CrtVsnprintf(char* buf, size_t size, const char* fmt, va_list args);

std::string CrtFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string CrtVFormat(const char* fmt, va_list args);

// strtod in the "C" locale (the decimal point is always ".").
double CrtStrtod(const char* text, char** end);

// Widens the exponent of a number printed by the C library ("e+20",
// "E-5") to three digits; other text is returned as it is.
std::string WidenExponent(const std::string& number);

}  // namespace lxwin
