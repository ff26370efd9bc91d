/*
 * Cuts one line of a resource's text form into words, with a parallel list of flags that tells a
 * quoted word from a bare one, and forms the message for a line that is refused.
 */
#include "afx/ResourceText.h"

#include <cstdio>
#include <cstring>

namespace lxafx {
// Both vectors are appended to and not cleared; on false they keep the words found before the open
// quote.
bool SplitResourceLine(const std::string& line, const char* separators, std::vector<std::string>& words,
                       std::vector<bool>& quoted) {
  size_t i = 0;
  while (i < line.size()) {
    if (std::strchr(separators, line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      std::string w;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
          char e = line[i++];
          w += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          w += c;
        }
      }
      if (!closed) return false;
      words.push_back(w);
      quoted.push_back(true);
      continue;
    }
    // A quote inside a bare word is an ordinary character: with a space as separator, ab"c d"
    // gives ab"c and d".
    size_t j = line.find_first_of(separators, i);
    if (j == std::string::npos) j = line.size();
    words.push_back(line.substr(i, j - i));
    quoted.push_back(false);
    i = j;
  }
  return true;
}

bool ResourceError(CString* pError, int lineNo, const char* why) {
  if (pError) {
    char buf[300];
    std::snprintf(buf, sizeof buf, "line %d: %s", lineNo, why);
    *pError = buf;
  }
  return false;
}
}  // namespace lxafx
