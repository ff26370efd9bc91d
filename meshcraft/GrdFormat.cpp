// printf-style formatting with three-digit exponents.
#include "meshcraft/GrdFormat.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace grd {
namespace detail {
namespace {

// Widens the exponent of a formatted number to at least three digits.
void WidenExponent(std::string& number) {
  size_t e = number.find_first_of("eE");
  if (e == std::string::npos) return;
  size_t digits = e + 1;
  if (digits < number.size() && (number[digits] == '+' || number[digits] == '-')) ++digits;
  size_t end = digits;
  while (end < number.size() && std::isdigit(static_cast<unsigned char>(number[end]))) ++end;
  if (end == digits) return;
  if (end - digits < 3) number.insert(digits, 3 - (end - digits), '0');
}

// Pads a number to width as the flags say.
void Pad(std::string& text, const std::string& flags, int width) {
  if (width < 0 || static_cast<int>(text.size()) >= width) return;
  size_t fill = static_cast<size_t>(width) - text.size();
  if (flags.find('-') != std::string::npos) {
    text.append(fill, ' ');
  } else if (flags.find('0') != std::string::npos && text.find_first_of("iInN") == std::string::npos) {
    size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) ? 1 : 0;
    text.insert(at, fill, '0');
  } else {
    text.insert(0, fill, ' ');
  }
}

template <class T>
std::string FormatValue(const std::string& spec, T value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) return std::string();
  if (n < static_cast<int>(sizeof small)) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  big.resize(static_cast<size_t>(n));
  return big;
}

}  // namespace

int GrdVsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments) {
  std::string out;
  va_list args;
  va_copy(args, arguments);
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    std::string flags;
    while (*p && std::strchr("-+ #0", *p)) flags += *p++;
    int width = -1;
    if (*p == '*') {
      width = va_arg(args, int);
      if (width < 0) {
        flags += '-';
        width = -width;
      }
      ++p;
    } else if (std::isdigit(static_cast<unsigned char>(*p))) {
      width = 0;
      while (std::isdigit(static_cast<unsigned char>(*p))) width = width * 10 + (*p++ - '0');
    }
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      if (*p == '*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        while (std::isdigit(static_cast<unsigned char>(*p))) precision = precision * 10 + (*p++ - '0');
      }
    }
    std::string length;
    while (*p && std::strchr("hlLqjzt", *p)) length += *p++;
    char conv = *p;
    if (!conv) {
      out.append(start);
      break;
    }
    ++p;
    std::string spec = "%" + flags;
    std::string sized = spec;
    if (width >= 0) sized += std::to_string(width);
    std::string prec;
    if (precision >= 0) {
      prec += '.';
      prec += std::to_string(precision);
    }
    switch (conv) {
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': {
        std::string s = sized + prec + length + conv;
        bool isSigned = conv == 'd' || conv == 'i';
        if (length == "ll" || length == "q" || length == "j") {
          out += isSigned ? FormatValue(s, va_arg(args, long long)) : FormatValue(s, va_arg(args, unsigned long long));
        } else if (length == "l" || length == "z" || length == "t") {
          out += isSigned ? FormatValue(s, va_arg(args, long)) : FormatValue(s, va_arg(args, unsigned long));
        } else {
          out += isSigned ? FormatValue(s, va_arg(args, int)) : FormatValue(s, va_arg(args, unsigned int));
        }
        break;
      }
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
        std::string text;
        if (length == "L") {
          long double v = va_arg(args, long double);
          text = FormatValue(spec + prec + "L" + conv, v);
        } else {
          double v = va_arg(args, double);
          text = FormatValue(spec + prec + conv, v);
        }
        if (conv != 'a' && conv != 'A' && conv != 'f' && conv != 'F') WidenExponent(text);
        Pad(text, flags, width);
        out += text;
        break;
      }
      case 'c': {
        out += FormatValue(sized + conv, va_arg(args, int));
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        out += FormatValue(sized + prec + conv, s ? s : "(null)");
        break;
      }
      case 'p': {
        out += FormatValue(sized + conv, va_arg(args, void*));
        break;
      }
      default:
        // Unknown conversion: kept as it stands.
        out.append(start, p);
        break;
    }
  }
  va_end(args);
  if (size > 0) {
    size_t n = out.size() < size - 1 ? out.size() : size - 1;
    std::memcpy(buffer, out.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(out.size());
}

int GrdSnprintf(char* buffer, std::size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int n = GrdVsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return n;
}

}  // namespace detail
}  // namespace grd
