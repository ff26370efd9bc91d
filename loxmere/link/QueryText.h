// Text functions of query expressions: the table of object fields usable
// by name, quoted strings (a quote counts unless a backslash stands before
// it), tokens found and replaced outside quoted text, the test whether a
// token is compared with a string, and a simple wildcard match.
#pragma once

#include <string>

// The object fields of queries: {id, value type (1 number, 2 text),
// information code of DisplayObject::GetInfoValue, name}.
struct ObjectInfoField {
  int id;
  int valueType;
  int infoCode;
  const char* name;
};
constexpr int kObjectInfoFieldCount = 9;
extern const ObjectInfoField g_objectInfoFields[kObjectInfoFieldCount];

// The entry of the id (0-8) and its value type; -1 and -1 when none.
int FindObjectInfoField(int id, int* valueType);
// The query engine's name of the same lookup.
inline int FindObjectQueryVariable(int id, int* valueType)
{
  return FindObjectInfoField(id, valueType);
}

// True when an odd number of quotes stands among the first count characters.
bool IsInsideQuotes(int count, const char* text);
// The first occurrence of the token outside quoted text, accepted only as a
// whole word (no letter, digit or "_" on either side); a later occurrence is
// not looked for when the first one is not a whole word.
bool FindTokenOutsideQuotes(const std::string& text, int* position, const std::string& token);
// Replaces every occurrence outside quoted text (whole words only with the flag).
void ReplaceTokenOutsideQuotes(std::string& text, const std::string& token, const std::string& replacement,
                               bool wholeWord);
// True when the token at position (of the given length) is compared with a
// double-quoted string on either side.
bool IsComparedWithString(int tokenLength, const std::string& text, int position);

// The next quoted string from start: its position (the opening quote, or
// with withoutQuotes the first character inside, grown over enclosing
// "(" ")" pairs) or -1; *end the last character of the match.
int FindQuotedStringForward(bool onlyDelimitersBefore, int start, const char* text, std::string* out, int* end,
                            bool withoutQuotes);
// The quoted string ending at or before end, walking backward: the position
// of its first character inside the quotes (grown over "(" ")" pairs) or -1.
int FindQuotedStringBackward(bool onlyDelimitersAfter, const char* text, int end, std::string* out);
// Compares without regard to case, "?" in the pattern matching any
// character; count >= 0 compares the first count characters (the text must
// have them), count < 0 the whole strings (lengths equal).
bool MatchWildcardNoCase(const char* first, const char* second, bool patternIsSecond, int count);
