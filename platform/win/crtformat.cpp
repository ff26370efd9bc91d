/*
 * Formats printf-style text with the conventions of the Windows C runtime on top of the host's
 * vsnprintf: a "." as decimal point, exponents of at least three digits and the I64 size prefix.
 * CrtVFormat does the work: it splits the format into directives, fetches each argument by its
 * length prefix and lets the host format it alone. Floating-point results are then widened and
 * padded here. The other formatting functions wrap it for buffers and variable arguments.
 */
#include "win/crtformat.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>

namespace lxwin {

// Fills the exponent with zeros to three digits: "1.5e+03" becomes "1.5e+003", while "1e+300"
// stays as it is. Text without exponent digits is returned unchanged.
std::string WidenExponent(const std::string& number) {
  size_t e = number.find_first_of("eE");
  if (e == std::string::npos || e + 1 >= number.size()) return number;
  size_t digits = e + 1;
  if (number[digits] == '+' || number[digits] == '-') ++digits;
  size_t end = digits;
  while (end < number.size() && std::isdigit(static_cast<unsigned char>(number[end]))) ++end;
  if (end == digits) return number;  // not an exponent ("inf" has no 'e')
  std::string out = number;
  if (end - digits < 3) out.insert(digits, 3 - (end - digits), '0');
  return out;
}

namespace {

// One conversion of a format: flags, width, precision, length, conversion.
struct Conversion {
  std::string flags;
  int width = -1;
  int precision = -1;
  std::string length;
  char conv = 0;
};

std::string FormatOne(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatOne(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // The measuring call uses up its argument list, so it works on a copy and the original is kept
  // for the writing call.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // vsnprintf also writes a terminating zero; the extra byte makes room for it and is cut off
    // afterwards.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

// Rebuilds the directive without length and conversion letter, which the caller appends. Without
// width it also drops '-' and '0', because Pad applies them later.
std::string BuildConversion(const Conversion& s, bool withWidth) {
  std::string f = "%";
  for (char c : s.flags)
    if (withWidth || (c != '-' && c != '0')) f += c;
  if (withWidth && s.width >= 0) f += std::to_string(s.width);
  if (s.precision >= 0) f += "." + std::to_string(s.precision);
  return f;
}

// Pads a number text to the directive's width ('-' left, '0' after the sign).
std::string Pad(std::string text, const Conversion& s) {
  if (s.width < 0 || static_cast<int>(text.size()) >= s.width) return text;
  size_t fill = static_cast<size_t>(s.width) - text.size();
  if (s.flags.find('-') != std::string::npos) return text + std::string(fill, ' ');
  // "inf" and "nan" contain these letters and are filled with blanks even under the '0' flag.
  bool finite = text.find_first_of("iInN") == std::string::npos;
  if (s.flags.find('0') != std::string::npos && finite) {
    // Zeros go behind a sign: "-1.5e+003" at width 12 becomes "-0001.5e+003".
    size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) ? 1 : 0;
    text.insert(at, fill, '0');
    return text;
  }
  return std::string(fill, ' ') + text;
}

}  // namespace

// Created on the first call and kept for the life of the program.
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

double CrtStrtod(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

// Uses up args, so a caller may only call va_end on it afterwards.
std::string CrtVFormat(const char* fmt, va_list args) {
  // Numbers are written with "." whatever locale the program runs in.
  struct LocaleScope {
    // uselocale changes the calling thread only; the destructor puts the old locale back on any
    // way out.
    locale_t old = uselocale(CLocale());
    ~LocaleScope() { uselocale(old); }
  } localeScope;
  std::string out;
  const char* p = fmt;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    ++p;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    Conversion s;
    while (*p && std::strchr("-+ #0", *p)) s.flags += *p++;
    if (*p == '*') {
      s.width = va_arg(args, int);
      // A negative width from an argument means left-aligned with the positive width.
      if (s.width < 0) {
        s.flags += '-';
        s.width = -s.width;
      }
      ++p;
    } else if (std::isdigit(static_cast<unsigned char>(*p))) {
      s.width = 0;
      while (std::isdigit(static_cast<unsigned char>(*p))) s.width = s.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      s.precision = 0;
      if (*p == '*') {
        s.precision = va_arg(args, int);
        // A negative precision from an argument counts as none given.
        if (s.precision < 0) s.precision = -1;
        ++p;
      } else {
        while (std::isdigit(static_cast<unsigned char>(*p)))
          s.precision = s.precision * 10 + (*p++ - '0');
      }
    }
    while (*p && std::strchr("hlLqjzt", *p)) s.length += *p++;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {  // the C runtime's 64-bit size prefix
      s.length = "ll";
      p += 3;
    }
    s.conv = *p;
    // The format ended inside a directive; the unfinished part is dropped.
    if (!*p) break;
    ++p;
    std::string directive = BuildConversion(s, true);
    switch (s.conv) {
      case 'd':
      case 'i': {
        long long v;
        if (s.length == "ll" || s.length == "q" || s.length == "j")
          v = va_arg(args, long long);
        else if (s.length == "l")
          v = va_arg(args, long);
        else if (s.length == "z" || s.length == "t")
          v = va_arg(args, ptrdiff_t);
        else
          v = va_arg(args, int);
        // Short types arrive promoted to int, so the value is cut back here: 70000 under "%hd"
        // prints 4464.
        if (s.length == "h") v = static_cast<short>(v);
        if (s.length == "hh") v = static_cast<signed char>(v);
        out += FormatOne((directive + "lld").c_str(), v);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        unsigned long long v;
        if (s.length == "ll" || s.length == "q" || s.length == "j")
          v = va_arg(args, unsigned long long);
        else if (s.length == "l")
          v = va_arg(args, unsigned long);
        else if (s.length == "z" || s.length == "t")
          v = va_arg(args, size_t);
        else
          v = va_arg(args, unsigned int);
        if (s.length == "h") v = static_cast<unsigned short>(v);
        if (s.length == "hh") v = static_cast<unsigned char>(v);
        out += FormatOne((directive + "ll" + s.conv).c_str(), v);
        break;
      }
      case 'c':
        out += FormatOne((directive + "c").c_str(), va_arg(args, int));
        break;
      case 's': {
        const char* str = va_arg(args, const char*);
        out += FormatOne((directive + "s").c_str(), str ? str : "(null)");
        break;
      }
      case 'p':
        out += FormatOne((directive + "p").c_str(), va_arg(args, void*));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        double v = (s.length == "L") ? static_cast<double>(va_arg(args, long double))
                                     : va_arg(args, double);
        // The width is left out here because WidenExponent may lengthen the number; padding first
        // would make the field too wide.
        std::string number = FormatOne((BuildConversion(s, false) + s.conv).c_str(), v);
        // Hexadecimal output is skipped, as an 'e' in it can be a digit of the mantissa.
        if (s.conv != 'a' && s.conv != 'A') number = WidenExponent(number);
        out += Pad(number, s);
        break;
      }
      case 'n':
        *va_arg(args, int*) = static_cast<int>(out.size());
        break;
      default:  // unknown conversion: written as it stands
        out += directive;
        out += s.conv;
        break;
    }
  }
  return out;
}

// Returns the full length even when the text is cut, so a result of size or more means truncation:
// "hello" in 4 bytes stores "hel" and returns 5. With size 0 the buffer is not touched.
int CrtVsnprintf(char* buf, size_t size, const char* fmt, va_list args) {
  std::string text = CrtVFormat(fmt, args);
  if (size > 0) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
  }
  return static_cast<int>(text.size());
}

int CrtSnprintf(char* buf, size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = CrtVsnprintf(buf, size, fmt, args);
  va_end(args);
  return n;
}

std::string CrtFormat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = CrtVFormat(fmt, args);
  va_end(args);
  return s;
}

}  // namespace lxwin
