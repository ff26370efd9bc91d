// Helpers shared by the grid file readers and writers: read windows, number
// scanning and formatting that do not depend on the C locale, a buffered
// character stream, and small file probes that never throw.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "meshcraft/GridIO/GridFiles.h"

namespace grd {

class CGrdFile;

// A validated window: the file rows and columns read and the result's size.
struct ReadWindow {
  int firstRow, lastRow, rowStep;
  int firstCol, lastCol, colStep;
  int nRow, nCol;  // rows and columns of the result
};

// The whole file with steps of 1 when window is null. An invalid window is a
// broken precondition of the caller: the internal error is thrown.
ReadWindow MakeReadWindow(const SubGrid* window, int fileRows, int fileCols);

// The result of a read must fit in a node block; a larger one is reported
// as "insufficient memory for the requested grid" (25008), and false.
bool CheckResultSize(const ReadWindow& w);

// "Reading %s..." / "Writing %s..." with the given name.
std::string ProgressText(const char* verb, const char* name);

// Scanning as the C library's formatted input does (%d, %lf), but always
// with '.' as the decimal point. Leading white space is skipped. Each returns
// the position after the number, or null when no number starts there.
const char* ScanIntText(const char* p, const char* end, long long& value);
const char* ScanDoubleText(const char* p, const char* end, double& value);
// The text-to-real conversion of the C library (0 when nothing converts).
double TextToDouble(const char* text);
// Whole-text forms: true when a number was converted (trailing text ignored).
bool ParseInt(const char* text, long long& value);
bool ParseDouble(const char* text, double& value);

// "%.14G" with the exponent widened to three digits ("1.70141E+038"), the
// form the grid text writers use. Returns the length; out holds at least 32.
int FormatG14(double value, char* out);

inline bool IsSpaceChar(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A buffered reader over a C stream that starts at the stream's position.
// The file wrapper's read failures are thrown (25062).
class CharStream {
 public:
  CharStream(std::FILE* stream, const char* name, long start);
  int Get();   // next byte, or -1 at the end
  int Peek();  // the same without consuming it
  // Up to n bytes; the number read.
  std::size_t Read(char* out, std::size_t n);
  long Position() const { return m_base + static_cast<long>(m_pos); }
  void SkipSpace();
  bool ScanInt(long long& value);
  bool ScanDouble(double& value);
  // Consumes the literal when the stream starts with it (no space skipped).
  bool Match(const char* literal);

 private:
  // Makes at least n bytes available when the file has them; the count now
  // available.
  std::size_t Fill(std::size_t n);
  std::FILE* m_stream;
  std::string m_name;
  std::vector<char> m_buffer;
  std::size_t m_pos = 0, m_end = 0;
  long m_base;
  bool m_eof = false;
};

// Closes and deletes a partly written file; failures are not reported.
void DiscardFile(CGrdFile& file, const char* path);

// Reads up to n bytes at offset of a file with plain system calls; -1 when
// the file cannot be opened. Never throws (used by the format tests).
long ReadFilePrefix(const char* path, long offset, void* buffer, long n);
// Length of a file, -1 when it cannot be examined; never throws.
long long FileLength(const char* path);
bool FileExists(const char* path);

// Of the candidate names, the first that exists; the first when none does.
std::string FirstExisting(const std::vector<std::string>& candidates);

// Big-endian integer decoding.
inline std::int16_t BigInt16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1]));
}
inline std::int32_t BigInt32(const unsigned char* p) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
                                   (static_cast<std::uint32_t>(p[2]) << 8) | p[3]);
}

}  // namespace grd
