/*
 * Fetches the system's message for an error code, trims it and falls back to a numeric text, and
 * blanks unquoted commas through one template shared by the std::string and char* forms.
 */
#include "base/TextHelpers.h"

#include <cstdio>
#include <cstring>

#include "win/files.h"

namespace {
// A doubled quote toggles twice, so in "a""b,c",d only the last comma is blanked. After an
// unmatched quote the rest counts as quoted.
template <class It>
void BlankCommas(It first, It last) {
  bool quoted = false;
  for (It it = first; it != last; ++it) {
    if (*it == '"')
      quoted = !quoted;
    else if (*it == ',' && !quoted)
      *it = ' ';
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

std::string FormatSystemErrorText(unsigned long code) {
  char buf[1024];
  // No insert arguments are passed, so placeholders such as %1 must stay in the text unexpanded.
  const DWORD len = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf,
                                   sizeof buf, nullptr);
  // A length of 0 means the call failed, and buf is then not read.
  std::string text(buf, len ? std::strlen(buf) : 0);
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  text = text.substr(b, e - b);
  if (text.empty()) {
    // The cast shows codes with the top bit set as negative: 0x80004005 becomes "error
    // -2147467259".
    std::snprintf(buf, sizeof buf, "error %d", static_cast<int>(code));
    text = buf;
  }
  return text;
}

std::string LastErrorText() { return FormatSystemErrorText(GetLastError()); }

void BlankCommasOutsideQuotes(std::string& text) { BlankCommas(text.begin(), text.end()); }

void BlankCommasOutsideQuotes(char* text) {
  if (text) BlankCommas(text, text + std::strlen(text));
}
