/*
 * Carries out the longer string operations on one std::string member, with int positions and
 * counts on the outside and size_t inside. Searches turn npos into -1, and a null C string is
 * mostly taken as empty text. Editing methods change the member in place, while extraction builds
 * new strings. Formatting from the variadic entry points runs through the va_list versions into
 * one shared append helper. Direct buffer use comes as a pair: the length is provisional from
 * GetBuffer until ReleaseBuffer settles it.
 */
#include "afx/CString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "afx/Exceptions.h"

namespace {

// Plain range tests keep the mapping independent of the locale and leave bytes from 0x80 up alone,
// so UTF-8 sequences survive a case change.
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr const char* kWhiteSpace = " \t\r\n\v\f";

// Appends the formatted text to out.
void AppendV(std::string& out, const char* fmt, va_list args) {
  if (!fmt) return;
  char small[256];
  va_list copy;
  // Each vsnprintf pass consumes its va_list, so both work on copies and args stays usable for the
  // second one.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return;  // an encoding error: nothing is appended
  // vsnprintf returns the full length without the terminator, even when it had to cut the text. A
  // result of 255 still fits the 256 bytes; 256 needs the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  size_t old = out.size();
  // The extra byte takes the terminator that vsnprintf writes; the last resize drops it again so
  // that it doesn't count as text.
  out.resize(old + static_cast<size_t>(n) + 1);
  va_copy(copy, args);
  std::vsnprintf(out.data() + old, static_cast<size_t>(n) + 1, fmt, copy);
  va_end(copy);
  out.resize(old + static_cast<size_t>(n));
}

}  // namespace

char CString::GetAt(int nIndex) const {
  // An index equal to the length is refused too, so the terminating zero can't be read this way.
  if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
  return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch) {
  if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
  m_str[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::Append(const char* pch, int nLength) {
  if (pch && nLength > 0) m_str.append(pch, static_cast<size_t>(nLength));
  return *this;
}

// strcmp stops at the first zero byte, so text after an embedded zero doesn't take part here,
// unlike in == between two CStrings.
int CString::Compare(const char* psz) const {
  int r = std::strcmp(m_str.c_str(), psz ? psz : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Bytes are compared unsigned, which sorts non-ASCII text after ASCII. Folding to lower case
// affects the order as well: "_" (0x5F) sorts before "A", compared as "a" (0x61), though Compare
// puts it after "A" (0x41).
int CString::CompareNoCase(const char* psz) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(psz ? psz : "");
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(AsciiLower(static_cast<char>(*a)));
    unsigned char cb = static_cast<unsigned char>(AsciiLower(static_cast<char>(*b)));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
  if (nFirst < 0) nFirst = 0;
  if (nCount < 0) nCount = 0;
  int len = GetLength();
  if (nFirst >= len) return CString();
  // Comparing with the remaining length avoids the sum nFirst + nCount, which could overflow.
  // Mid(4, 10) on "abcdef" has 2 bytes left and gives "ef".
  if (nCount > len - nFirst) nCount = len - nFirst;
  return CString(m_str.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const {
  if (nCount <= 0) return CString();
  return CString(m_str.substr(0, static_cast<size_t>(nCount)));
}

CString CString::Right(int nCount) const {
  if (nCount <= 0) return CString();
  int len = GetLength();
  if (nCount >= len) return *this;
  return CString(m_str.substr(static_cast<size_t>(len - nCount)));
}

CString CString::SpanIncluding(const char* pszCharSet) const {
  size_t n = m_str.find_first_not_of(pszCharSet ? pszCharSet : "");
  return CString(n == std::string::npos ? m_str : m_str.substr(0, n));
}

CString CString::SpanExcluding(const char* pszCharSet) const {
  size_t n = m_str.find_first_of(pszCharSet ? pszCharSet : "");
  return CString(n == std::string::npos ? m_str : m_str.substr(0, n));
}

// Runs of delimiters are skipped, so no empty token is returned before the end. With "a,,b" and
// ",", the first call gives "a" and sets iStart to 2; the second finds "b" at 3 and sets iStart to
// 5, one past the length. Only the third call sets -1, so the last token still arrives with a
// non-negative iStart.
CString CString::Tokenize(const char* pszTokens, int& iStart) const {
  if (iStart < 0) return CString();
  const char* tokens = pszTokens ? pszTokens : "";
  if (!*tokens) {
    // No delimiters: the rest of the string is one token.
    if (iStart < GetLength()) {
      CString r = Mid(iStart);
      iStart = GetLength();
      return r;
    }
    iStart = -1;
    return CString();
  }
  size_t from = m_str.find_first_not_of(tokens, static_cast<size_t>(iStart));
  if (from == std::string::npos) {
    iStart = -1;
    return CString();
  }
  size_t to = m_str.find_first_of(tokens, from);
  if (to == std::string::npos) to = m_str.size();
  iStart = static_cast<int>(std::min(to + 1, m_str.size() + 1));
  return CString(m_str.substr(from, to - from));
}

CString& CString::MakeUpper() {
  for (char& c : m_str) c = AsciiUpper(c);
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : m_str) c = AsciiLower(c);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}

int CString::Replace(char chOld, char chNew) {
  int n = 0;
  for (char& c : m_str)
    if (c == chOld) {
      c = chNew;
      ++n;
    }
  return n;
}

int CString::Replace(const char* pszOld, const char* pszNew) {
  if (!pszOld || !*pszOld) return 0;
  std::string from(pszOld), to(pszNew ? pszNew : "");
  std::string out;
  int n = 0;
  size_t pos = 0;
  for (;;) {
    size_t hit = m_str.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(m_str, pos, hit - pos);
    out += to;
    // The search goes on behind the match in the old text, so inserted text is never searched
    // again and replacing "a" with "aa" ends. "aaa" with "aa" replaced by "b" becomes "ba", count
    // 1.
    pos = hit + from.size();
    ++n;
  }
  if (n) {
    out.append(m_str, pos, std::string::npos);
    m_str.swap(out);
  }
  return n;
}

int CString::Remove(char ch) {
  size_t old = m_str.size();
  m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
  return static_cast<int>(old - m_str.size());
}

int CString::Insert(int nIndex, char ch) {
  nIndex = std::clamp(nIndex, 0, GetLength());
  m_str.insert(m_str.begin() + nIndex, ch);
  return GetLength();
}

int CString::Insert(int nIndex, const char* psz) {
  nIndex = std::clamp(nIndex, 0, GetLength());
  if (psz) m_str.insert(static_cast<size_t>(nIndex), psz);
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  // A negative start moves to 0 without shortening the count: Delete(-2, 3) on "abcde" leaves
  // "de".
  if (nIndex < 0) nIndex = 0;
  if (nCount > 0 && nIndex < GetLength())
    m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(std::min(nCount, GetLength() - nIndex)));
  return GetLength();
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(const char* pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }
CString& CString::TrimLeft() { return TrimLeft(kWhiteSpace); }
CString& CString::TrimLeft(char chTarget) {
  char set[2] = {chTarget, 0};
  // A zero character would form an empty set, so the string is returned unchanged.
  return chTarget ? TrimLeft(set) : *this;
}
CString& CString::TrimLeft(const char* pszTargets) {
  size_t n = m_str.find_first_not_of(pszTargets ? pszTargets : "");
  // npos means that the string is empty or consists of target characters alone, so everything
  // goes. An empty set matches nothing and trims nothing.
  m_str.erase(0, n == std::string::npos ? m_str.size() : n);
  return *this;
}
CString& CString::TrimRight() { return TrimRight(kWhiteSpace); }
CString& CString::TrimRight(char chTarget) {
  char set[2] = {chTarget, 0};
  return chTarget ? TrimRight(set) : *this;
}
CString& CString::TrimRight(const char* pszTargets) {
  size_t n = m_str.find_last_not_of(pszTargets ? pszTargets : "");
  m_str.erase(n == std::string::npos ? 0 : n + 1);
  return *this;
}

int CString::Find(char ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  if (nStart >= GetLength()) return -1;
  size_t r = m_str.find(ch, static_cast<size_t>(nStart));
  return r == std::string::npos ? -1 : static_cast<int>(r);
}

int CString::Find(const char* pszSub, int nStart) const {
  if (!pszSub) return -1;
  if (nStart < 0) nStart = 0;
  // Unlike the single-character search, a start equal to the length is allowed: an empty pszSub is
  // found there, so Find("", 3) on "abc" gives 3.
  if (nStart > GetLength()) return -1;
  size_t r = m_str.find(pszSub, static_cast<size_t>(nStart));
  return r == std::string::npos ? -1 : static_cast<int>(r);
}

int CString::ReverseFind(char ch) const {
  size_t r = m_str.rfind(ch);
  return r == std::string::npos ? -1 : static_cast<int>(r);
}

int CString::FindOneOf(const char* pszCharSet) const {
  size_t r = m_str.find_first_of(pszCharSet ? pszCharSet : "");
  return r == std::string::npos ? -1 : static_cast<int>(r);
}

void CString::FormatV(const char* pszFormat, va_list args) {
  // Formatting into a separate string lets the arguments point into this string's own text, which
  // stays intact until the swap. A null format or an encoding error leaves the string empty.
  std::string out;
  AppendV(out, pszFormat, args);
  m_str.swap(out);
}

void CString::AppendFormatV(const char* pszFormat, va_list args) { AppendV(m_str, pszFormat, args); }

void CString::FormatRaw(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}

void CString::AppendFormatRaw(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  AppendFormatV(pszFormat, args);
  va_end(args);
}

// After growing, GetLength reports the enlarged size until ReleaseBuffer is called: "abc" with
// GetBuffer(10) has length 10, and ReleaseBuffer(-1) brings it back to 3 if nothing was written.
char* CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength > GetLength()) {
    size_t old = m_str.size();
    m_str.resize(static_cast<size_t>(nMinBufLength));
    // Keep the text's end visible to ReleaseBuffer(-1).
    m_str[old] = '\0';
  }
  return m_str.data();
}

char* CString::GetBufferSetLength(int nNewLength) {
  m_str.resize(static_cast<size_t>(nNewLength > 0 ? nNewLength : 0));
  return m_str.data();
}

// The new length is capped at the current size, so this can shorten the string but never extend
// it.
void CString::ReleaseBuffer(int nNewLength) {
  if (nNewLength < 0)
    m_str.resize(std::strlen(m_str.c_str()));
  else
    m_str.resize(std::min(static_cast<size_t>(nNewLength), m_str.size()));
}

void CString::Truncate(int nNewLength) {
  if (nNewLength >= 0 && nNewLength < GetLength()) m_str.resize(static_cast<size_t>(nNewLength));
}

// The operands are joined as std::string, which keeps embedded zero bytes of the string objects; a
// null C string adds nothing.
CString operator+(const CString& a, const CString& b) { return CString(a.str() + b.str()); }
CString operator+(const CString& a, const char* b) { return CString(a.str() + (b ? b : "")); }
CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.str()); }
CString operator+(const CString& a, char b) { return CString(a.str() + b); }
CString operator+(char a, const CString& b) { return CString(a + b.str()); }
CString operator+(const CString& a, const std::string& b) { return CString(a.str() + b); }
CString operator+(const std::string& a, const CString& b) { return CString(a + b.str()); }

// Printing through str() writes the full length, including any embedded zero bytes.
std::ostream& operator<<(std::ostream& os, const CString& s) { return os << s.str(); }
