// printf-style formatting with the C run-time library's classic number
// forms: exponents carry a sign and at least three digits ("1.5E+020"), the
// decimal point is always ".". Other conversions behave as the C
// library's. Used for every text the library formats (messages, reports,
// files) so that they read as they always have.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace grd {
namespace detail {

// As vsnprintf: at most size - 1 characters and a terminator; returns the
// length of the whole text (negative for a bad format).
int GrdVsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments);
int GrdSnprintf(char* buffer, std::size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

}  // namespace detail
}  // namespace grd
