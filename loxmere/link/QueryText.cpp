/*
 * Scans query expressions character by character to tell quoted text from the rest. A quote counts
 * as a delimiter unless the character just before it is a backslash, and the parity of such quotes
 * before a position tells whether that position is inside a string; token search and replacement
 * rest on this. No function keeps state between calls. Positions are zero-based, and a failed
 * search gives -1 or false.
 */
#include "link/QueryText.h"

#include <cctype>
#include <cstring>

// The ids run from -1 down to -9 in table order, so id -5 sits at index 4. The information codes
// don't follow that order, so they have to be read from the entry and not computed from the index.
const ObjectInfoField g_objectInfoFields[kObjectInfoFieldCount] = {
    {-1, 2, 1, "PID"},     {-2, 2, 2, "SID"},    {-3, 2, 3, "Attrib1"},   {-4, 2, 4, "Attrib2"},
    {-5, 1, 9, "Length"},  {-6, 1, 10, "Area"},  {-7, 1, 8, "Vertices"},  {-8, 1, 12, "Polygons"},
    {-9, 2, 13, "Hyperlink"},
};

int FindObjectInfoField(int id, int* valueType)
{
  for (int i = 0; i < kObjectInfoFieldCount; ++i)
    if (g_objectInfoFields[i].id == id) {
      if (valueType)
        *valueType = g_objectInfoFields[i].valueType;
      return i;
    }
  if (valueType)
    *valueType = -1;
  return -1;
}

namespace {

bool IsQuoteAt(const char* text, int i)
{
  return text[i] == '"' && (i == 0 || text[i - 1] != '\\');
}

bool IsWordChar(char c)
{
  // The cast is needed because isalnum is undefined for negative values other than EOF, which a
  // plain char above 127 can give.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

// A compare operator ending at (backward) or starting at (forward) i: its length, 0 none.
int OperatorAt(const std::string& t, int i)
{
  if (i < 0 || i >= static_cast<int>(t.size()))
    return 0;
  char c = t[static_cast<size_t>(i)];
  if (c == '=')
    return 1;
  if (c == '<' || c == '>') {
    // At the last character n becomes 0, so a trailing "<" has length 1. "<=", ">=" and "<>" give
    // 2, while "=" returned above with 1 whatever follows it.
    char n = i + 1 < static_cast<int>(t.size()) ? t[static_cast<size_t>(i) + 1] : 0;
    if (n == '=' || (c == '<' && n == '>'))
      return 2;
    return 1;
  }
  return 0;
}

}  // namespace

bool IsInsideQuotes(int count, const char* text)
{
  if (!text)
    return false;
  int quotes = 0;
  // Stops at the terminating zero too, so a count beyond the text is harmless. In a="b" a count of
  // 3 sees one quote and means inside; a count of 5 sees two and means outside.
  for (int i = 0; i < count && text[i]; ++i)
    if (IsQuoteAt(text, i))
      ++quotes;
  return (quotes & 1) != 0;
}

bool FindTokenOutsideQuotes(const std::string& text, int* position, const std::string& token)
{
  if (token.empty())
    return false;
  size_t at = text.find(token);
  // Quoted matches are passed over one character at a time, and quotes are counted again from the
  // start of the text for each match.
  while (at != std::string::npos && IsInsideQuotes(static_cast<int>(at), text.c_str()))
    at = text.find(token, at + 1);
  if (at == std::string::npos)
    return false;
  size_t after = at + token.size();
  if ((at > 0 && IsWordChar(text[at - 1])) || (after < text.size() && IsWordChar(text[after])))
    return false;
  // The position is written on success alone, and a caller that needs just the yes or no may pass
  // null.
  if (position)
    *position = static_cast<int>(at);
  return true;
}

void ReplaceTokenOutsideQuotes(std::string& text, const std::string& token, const std::string& replacement,
                               bool wholeWord)
{
  if (token.empty())
    return;
  size_t at = text.find(token);
  while (at != std::string::npos) {
    size_t after = at + token.size();
    bool whole = !((at > 0 && IsWordChar(text[at - 1])) || (after < text.size() && IsWordChar(text[after])));
    // Quotes are counted in the text as changed so far, so a replacement that holds an odd number
    // of quotes alters the answer for later matches.
    if (!IsInsideQuotes(static_cast<int>(at), text.c_str()) && (whole || !wholeWord)) {
      text.replace(at, token.size(), replacement);
      // The search resumes behind the inserted text, so a replacement that contains the token
      // can't be replaced again. Changing A to A1 in A+A gives A1+A1 and ends.
      at = text.find(token, at + replacement.size());
    } else {
      at = text.find(token, at + 1);
    }
  }
}

bool IsComparedWithString(int tokenLength, const std::string& text, int position)
{
  const int n = static_cast<int>(text.size());
  // after the token: blanks, tabs, ")" / operator / "(", blanks, tabs / a quote
  int i = position + tokenLength;
  while (i < n && (IsBlank(text[static_cast<size_t>(i)]) || text[static_cast<size_t>(i)] == ')'))
    ++i;
  if (int len = OperatorAt(text, i)) {
    i += len;
    while (i < n && (IsBlank(text[static_cast<size_t>(i)]) || text[static_cast<size_t>(i)] == '('))
      ++i;
    // No backslash test is needed, as the character before this one is an operator, a blank or
    // "(". In PID = "x" the scan goes from 3 over the blank to the operator at 4 and finds the
    // quote at 6.
    if (i < n && text[static_cast<size_t>(i)] == '"')
      return true;
  }
  // before it: a quote / ")", blanks, tabs / operator / blanks, tabs, "("
  i = position - 1;
  while (i >= 0 && (IsBlank(text[static_cast<size_t>(i)]) || text[static_cast<size_t>(i)] == '('))
    --i;
  if (i < 0)
    return false;
  char c = text[static_cast<size_t>(i)];
  if (c != '=' && c != '<' && c != '>')
    return false;
  // Walking backward meets the operator's last character first. For "<=" c is "=", and the "<" is
  // stepped over next.
  --i;
  if (i >= 0 && (text[static_cast<size_t>(i)] == '<' || text[static_cast<size_t>(i)] == '>'))
    --i;  // the first character of "<=", "<>", ">="
  while (i >= 0 && (IsBlank(text[static_cast<size_t>(i)]) || text[static_cast<size_t>(i)] == ')'))
    --i;
  return i >= 0 && text[static_cast<size_t>(i)] == '"' && (i == 0 || text[static_cast<size_t>(i) - 1] != '\\');
}

int FindQuotedStringForward(bool onlyDelimitersBefore, int start, const char* text, std::string* out, int* end,
                            bool withoutQuotes)
{
  if (!text)
    return -1;
  const int n = static_cast<int>(std::strlen(text));
  int open = -1;
  for (int i = start < 0 ? 0 : start; i < n; ++i) {
    if (IsQuoteAt(text, i)) {
      open = i;
      break;
    }
    char c = text[i];
    // With the flag set, anything but "(" and blanks before the opening quote ends the search, so
    // the string must follow start directly.
    if (onlyDelimitersBefore && c != '(' && !IsBlank(c))
      return -1;
  }
  if (open < 0)
    return -1;
  int close = -1;
  for (int i = open + 1; i < n; ++i)
    if (IsQuoteAt(text, i)) {
      close = i;
      break;
    }
  if (close < 0)
    return -1;
  if (!withoutQuotes) {
    if (out)
      out->assign(text + open, static_cast<size_t>(close - open + 1));
    if (end)
      *end = close;
    return open;
  }
  if (out)
    out->assign(text + open + 1, static_cast<size_t>(close - open - 1));
  int first = open, last = close;
  // Grows by one pair at a time and stops as soon as one side lacks its parenthesis. For (("ab"))
  // the quotes at 2 and 5 grow to 0 and 7, while out still holds ab.
  while (first > 0 && last + 1 < n && text[first - 1] == '(' && text[last + 1] == ')') {
    --first;
    ++last;
  }
  if (end)
    *end = last;
  return first == open ? open + 1 : first;
}

int FindQuotedStringBackward(bool onlyDelimitersAfter, const char* text, int end, std::string* out)
{
  if (!text)
    return -1;
  const int n = static_cast<int>(std::strlen(text));
  // An end beyond the text is pulled back to the last character. A negative end skips the loop
  // below and gives -1.
  if (end >= n)
    end = n - 1;
  int close = -1;
  for (int i = end; i >= 0; --i) {
    if (IsQuoteAt(text, i)) {
      close = i;
      break;
    }
    char c = text[i];
    if (onlyDelimitersAfter && c != ')' && !IsBlank(c))
      return -1;
  }
  if (close < 0)
    return -1;
  int open = -1;
  for (int i = close - 1; i >= 0; --i)
    if (IsQuoteAt(text, i)) {
      open = i;
      break;
    }
  if (open < 0)
    return -1;
  if (out)
    out->assign(text + open + 1, static_cast<size_t>(close - open - 1));
  int first = open, last = close;
  // Growth to the right stops at end, so a closing parenthesis behind the requested range isn't
  // taken in.
  while (first > 0 && last + 1 <= end && text[first - 1] == '(' && text[last + 1] == ')') {
    --first;
    ++last;
  }
  return first == open ? open + 1 : first;
}

bool MatchWildcardNoCase(const char* first, const char* second, bool patternIsSecond, int count)
{
  if (!first || !second)
    return false;
  const char* text = patternIsSecond ? first : second;
  const char* pattern = patternIsSecond ? second : first;
  size_t tl = std::strlen(text), pl = std::strlen(pattern);
  size_t n;
  if (count >= 0) {
    n = static_cast<size_t>(count);
    // Both strings must have at least count characters, which keeps the loop within them. A count
    // of 0 therefore matches any two non-null strings.
    if (tl < n || pl < n)
      return false;
  } else {
    if (tl != pl)
      return false;
    n = tl;
  }
  for (size_t i = 0; i < n; ++i) {
    // The wildcard stands for exactly one character, so a?c matches ABC but not AC. A "?" in the
    // text has no special meaning.
    if (pattern[i] == '?')
      continue;
    if (std::tolower(static_cast<unsigned char>(pattern[i])) != std::tolower(static_cast<unsigned char>(text[i])))
      return false;
  }
  return true;
}
