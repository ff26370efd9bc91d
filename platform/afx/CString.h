// CString: the class library's string, a thin wrapper over std::string.
//
// The text is UTF-8 bytes; every index and length counts bytes. The string
// converts implicitly to const char* (valid until the string changes), so it
// can be passed wherever a C string is expected.
//
// Format and AppendFormat take printf formats. They are type-safe wrappers:
// CString and std::string arguments are passed on as const char*, so
// `s.Format("%s", otherCString)` formats the string's text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

class CString;

namespace afx_detail {
// Turns string objects into C strings for the printf-style formatter; every
// other argument is passed through unchanged.
template <class T>
inline decltype(auto) FormatArg(const T& v) {
  if constexpr (std::is_same_v<T, CString> || std::is_same_v<T, std::string>)
    return v.c_str();
  else if constexpr (std::is_same_v<T, std::string_view>)
    static_assert(!std::is_same_v<T, T>, "pass a std::string_view to Format as %.*s with a length");
  else
    return (v);
}
}  // namespace afx_detail

class CString {
 public:
  CString() = default;
  CString(const char* psz) : m_str(psz ? psz : "") {}
  CString(const char* pch, int nLength) : m_str(pch ? std::string(pch, nLength > 0 ? nLength : 0) : std::string()) {}
  CString(char ch, int nRepeat = 1) : m_str(nRepeat > 0 ? nRepeat : 0, ch) {}
  CString(const std::string& s) : m_str(s) {}
  CString(std::string&& s) noexcept : m_str(std::move(s)) {}
  explicit CString(std::string_view s) : m_str(s) {}
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const char* psz) { m_str = psz ? psz : ""; return *this; }
  CString& operator=(const std::string& s) { m_str = s; return *this; }
  CString& operator=(char ch) { m_str.assign(1, ch); return *this; }

  // Access
  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  char GetAt(int nIndex) const;          // throws CInvalidArgException out of range
  void SetAt(int nIndex, char ch);       // throws CInvalidArgException out of range
  char operator[](int nIndex) const { return GetAt(nIndex); }
  operator const char*() const { return m_str.c_str(); }
  const char* GetString() const { return m_str.c_str(); }
  const char* c_str() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }
  std::string& str() { return m_str; }

  // Concatenation
  CString& operator+=(const CString& s) { m_str += s.m_str; return *this; }
  CString& operator+=(const char* psz) { if (psz) m_str += psz; return *this; }
  CString& operator+=(const std::string& s) { m_str += s; return *this; }
  CString& operator+=(char ch) { m_str += ch; return *this; }
  CString& Append(const char* psz) { return *this += psz; }
  CString& Append(const char* pch, int nLength);
  CString& AppendChar(char ch) { m_str += ch; return *this; }

  // Comparison: Compare is byte-wise (strcmp); CompareNoCase folds ASCII
  // letters only. Both return <0, 0 or >0. Collate compares as Compare.
  int Compare(const char* psz) const;
  int CompareNoCase(const char* psz) const;
  int Collate(const char* psz) const { return Compare(psz); }
  int CollateNoCase(const char* psz) const { return CompareNoCase(psz); }

  // Extraction. Counts and positions are clamped to the string: Mid beyond
  // the end gives an empty string, a negative count gives an empty string.
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(const char* pszCharSet) const;
  CString SpanExcluding(const char* pszCharSet) const;
  CString Tokenize(const char* pszTokens, int& iStart) const;  // iStart = -1 at the end

  // Changes (ASCII case mapping)
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  int Replace(char chOld, char chNew);                  // number replaced
  int Replace(const char* pszOld, const char* pszNew);  // number replaced
  int Remove(char ch);                                  // number removed
  int Insert(int nIndex, char ch);                      // new length
  int Insert(int nIndex, const char* psz);              // new length
  int Delete(int nIndex, int nCount = 1);               // new length

  // Trimming: without argument white space (space, tab, CR, LF, VT, FF)
  CString& Trim();
  CString& Trim(char chTarget);
  CString& Trim(const char* pszTargets);
  CString& TrimLeft();
  CString& TrimLeft(char chTarget);
  CString& TrimLeft(const char* pszTargets);
  CString& TrimRight();
  CString& TrimRight(char chTarget);
  CString& TrimRight(const char* pszTargets);

  // Searching: -1 when not found (or when nStart lies beyond the end)
  int Find(char ch, int nStart = 0) const;
  int Find(const char* pszSub, int nStart = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* pszCharSet) const;

  // printf-style formatting (vsnprintf semantics)
  template <class... Args>
  void Format(const char* pszFormat, const Args&... args) {
    FormatRaw(pszFormat, afx_detail::FormatArg(args)...);
  }
  template <class... Args>
  void AppendFormat(const char* pszFormat, const Args&... args) {
    AppendFormatRaw(pszFormat, afx_detail::FormatArg(args)...);
  }
  void FormatV(const char* pszFormat, va_list args);
  void AppendFormatV(const char* pszFormat, va_list args);

  // Direct buffer access: GetBuffer(n) gives room for at least n bytes plus
  // the terminating zero; ReleaseBuffer(-1) takes the length up to the first
  // zero byte, ReleaseBuffer(n) sets it to n.
  char* GetBuffer(int nMinBufLength);
  char* GetBuffer() { return m_str.data(); }
  char* GetBufferSetLength(int nNewLength);
  void ReleaseBuffer(int nNewLength = -1);
  void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
  void Preallocate(int nLength) { if (nLength > 0) m_str.reserve(static_cast<size_t>(nLength)); }
  void FreeExtra() { m_str.shrink_to_fit(); }
  void Truncate(int nNewLength);

 private:
  void FormatRaw(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormatRaw(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

  std::string m_str;
};

// Concatenation
CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);
CString operator+(const CString& a, const std::string& b);
CString operator+(const std::string& a, const CString& b);

// Comparison (byte-wise)
inline bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator==(const CString& a, const std::string& b) { return a.str() == b; }
inline bool operator==(const std::string& a, const CString& b) { return a == b.str(); }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const std::string& b) { return !(a == b); }
inline bool operator!=(const std::string& a, const CString& b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
inline bool operator<(const char* a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, const char* b) { return a.Compare(b) > 0; }
inline bool operator>(const char* a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, const char* b) { return a.Compare(b) <= 0; }
inline bool operator<=(const char* a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, const char* b) { return a.Compare(b) >= 0; }
inline bool operator>=(const char* a, const CString& b) { return b.Compare(a) <= 0; }

// Printing (also how GoogleTest shows a CString)
std::ostream& operator<<(std::ostream& os, const CString& s);

// A formatted string in one call.
template <class... Args>
inline CString AfxFormatString(const char* pszFormat, const Args&... args) {
  CString s;
  s.Format(pszFormat, args...);
  return s;
}

template <>
struct std::hash<CString> {
  size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
