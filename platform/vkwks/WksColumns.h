// Column letters of the worksheet engine and its library: capital letters in
// bijective base 26 (0 A, 25 Z, 26 AA, 701 ZZ, 702 AAA).
#pragma once

#include <cctype>

namespace vkwks {

// The letters of a column index into buffer (8 bytes at least; at most 7 letters).
inline void ColumnName(int column, char* buffer)
{
  char rev[8];
  int n = 0;
  long long c = column < 0 ? 0 : column;
  do {
    rev[n++] = static_cast<char>('A' + c % 26);
    c = c / 26 - 1;
  } while (c >= 0 && n < 7);
  for (int i = 0; i < n; ++i)
    buffer[i] = rev[n - 1 - i];
  buffer[n] = '\0';
}

// The column of a text: its first 11 characters, letters only (without
// case), one to six of them, at most maxColumn; false otherwise.
inline bool ParseColumnName(const char* text, int maxColumn, int* column)
{
  if (!text)
    return false;
  int n = 0;
  long long index = 0;
  for (int i = 0; text[i] && i < 11; ++i) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (!std::isalpha(ch))
      continue;
    if (++n > 6)
      return false;
    index = index * 26 + (std::toupper(ch) - 'A' + 1);
  }
  if (n < 1 || index - 1 > maxColumn)
    return false;
  *column = static_cast<int>(index - 1);
  return true;
}

}  // namespace vkwks
