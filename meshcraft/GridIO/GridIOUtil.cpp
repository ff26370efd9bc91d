// Helpers shared by the grid file readers and writers.
#include "meshcraft/GridIO/GridIOUtil.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFile.h"
#include "meshcraft/GrdUtil.h"

namespace grd {
namespace {

// Supplies the grid readers and writers with window checks, number conversion, buffered character
// input and small file helpers. ScanIntText and ScanDoubleText do the parsing for both sides: the
// Parse functions run them over a whole string, CharStream over the bytes that Fill has gathered.
// Both return the position after the number, or null when there is none, and CharStream advances
// by that distance. The locale here is created on first use and kept, so that strtod_l reads a
// decimal point whatever locale the program has set.
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

}  // namespace

// Turns an optional window into a checked one with result counts. An invalid window throws instead
// of being clipped, so readers can index with firstRow + r * rowStep without further checks.
ReadWindow MakeReadWindow(const SubGrid* window, int fileRows, int fileCols) {
  ReadWindow w{};
  if (!window) {
    if (fileRows < 1 || fileCols < 1) GRD_THROW(-1);
    w.firstRow = 0;
    w.lastRow = fileRows - 1;
    w.rowStep = 1;
    w.firstCol = 0;
    w.lastCol = fileCols - 1;
    w.colStep = 1;
  } else {
    if (window->firstCol < 0 || window->firstCol >= window->lastCol || window->lastCol >= fileCols ||
        window->colStep < 1)
      GRD_THROW(-1);
    if (window->firstRow < 0 || window->firstRow >= window->lastRow || window->lastRow >= fileRows ||
        window->rowStep < 1)
      GRD_THROW(-1);
    w.firstRow = window->firstRow;
    w.lastRow = window->lastRow;
    w.rowStep = window->rowStep;
    w.firstCol = window->firstCol;
    w.lastCol = window->lastCol;
    w.colStep = window->colStep;
  }
  // Counts the rows the step really hits: first 0, last 10 and step 3 give 10 / 3 + 1 = 4, rows 0,
  // 3, 6 and 9. A step longer than the span gives 1.
  w.nRow = (w.lastRow - w.firstRow) / w.rowStep + 1;
  w.nCol = (w.lastCol - w.firstCol) / w.colStep + 1;
  return w;
}

bool CheckResultSize(const ReadWindow& w) {
  if (w.nRow >= 1 && w.nRow <= CGrid::kMaxAllocDim && w.nCol >= 1 && w.nCol <= CGrid::kMaxAllocDim) return true;
  // Computed in double because the product could overflow an int. A 40000 by 40000 result comes to
  // about 12207 megabytes.
  double bytes = static_cast<double>(w.nRow) * static_cast<double>(w.nCol) * 8.0 + 8.0;
  return GRD_REPORT(25008, bytes / 1048576.0);
}

std::string ProgressText(const char* verb, const char* name) {
  std::string text;
  FormatString(text, "%s %s...", verb, name ? name : "");
  return text;
}

// Stops at the first character that is not a digit, so "12abc" gives 12 and points at the "a". On
// failure value is left alone.
const char* ScanIntText(const char* p, const char* end, long long& value) {
  while (p < end && IsSpaceChar(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p >= end || *p < '0' || *p > '9') return nullptr;
  unsigned long long v = 0;
  const unsigned long long limit = 0x7FFFFFFFFFFFFFFFull;
  while (p < end && *p >= '0' && *p <= '9') {
    if (v <= limit) v = v * 10 + static_cast<unsigned>(*p - '0');
    ++p;
  }
  if (v > limit) v = limit;
  value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  return p;
}

const char* ScanDoubleText(const char* p, const char* end, double& value) {
  while (p < end && IsSpaceChar(static_cast<unsigned char>(*p))) ++p;
  const char* start = p;
  // from_chars does not accept a leading plus, so it is stepped over. The next test then refuses
  // "+-5", which would otherwise be read as -5.
  if (p < end && *p == '+') {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) return nullptr;
  }
  if (p >= end) return nullptr;
  double v = 0;
  auto result = std::from_chars(p, end, v, std::chars_format::general);
  if (result.ec == std::errc()) {
    value = v;
    return result.ptr;
  }
  if (result.ec != std::errc::result_out_of_range) return nullptr;
  // Overflow or underflow: the C library gives infinity or (nearly) zero.
  char text[400];
  // On a range error from_chars leaves v unchanged but still points past the number. That stretch
  // is copied because strtod_l needs a terminator; "1e999" becomes infinity.
  std::size_t n = static_cast<std::size_t>(result.ptr - start);
  if (n >= sizeof text) n = sizeof text - 1;
  std::memcpy(text, start, n);
  text[n] = '\0';
  value = strtod_l(text, nullptr, CLocale());
  return result.ptr;
}

// Text that is not a number gives 0.0, the same as a real zero; ParseDouble tells the two apart.
double TextToDouble(const char* text) {
  double v = 0;
  if (!ScanDoubleText(text, text + std::strlen(text), v)) return 0.0;
  return v;
}

// Needs only a leading number; whatever follows it is ignored.
bool ParseInt(const char* text, long long& value) {
  return ScanIntText(text, text + std::strlen(text), value) != nullptr;
}

bool ParseDouble(const char* text, double& value) {
  return ScanDoubleText(text, text + std::strlen(text), value) != nullptr;
}

// Writes up to 14 significant digits and returns the length without the terminator. The longest
// result, such as -1.2345678901234E-308, needs 22 bytes in out.
int FormatG14(double value, char* out) {
  if (std::isnan(value)) {
    const char* t = std::signbit(value) ? "-NAN" : "NAN";
    std::strcpy(out, t);
    return static_cast<int>(std::strlen(t));
  }
  if (std::isinf(value)) {
    const char* t = value < 0 ? "-INF" : "INF";
    std::strcpy(out, t);
    return static_cast<int>(std::strlen(t));
  }
  char buffer[40];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 14);
  int n = static_cast<int>(result.ptr - buffer);
  int e = -1;
  for (int i = 0; i < n; ++i) {
    if (buffer[i] == 'e') {
      buffer[i] = 'E';
      e = i;
    }
  }
  if (e < 0) {
    std::memcpy(out, buffer, static_cast<std::size_t>(n));
    out[n] = '\0';
    return n;
  }
  // Sign and at least three exponent digits.
  int m = 0;
  for (int i = 0; i <= e; ++i) out[m++] = buffer[i];
  int i = e + 1;
  if (i < n && (buffer[i] == '+' || buffer[i] == '-')) out[m++] = buffer[i++];
  int digits = n - i;
  // to_chars writes at least two exponent digits, so 1e-05 is padded to 1E-005.
  for (int k = digits; k < 3; ++k) out[m++] = '0';
  while (i < n) out[m++] = buffer[i++];
  out[m] = '\0';
  return m;
}

// m_base is the file offset of the first buffered byte, so the read position in the file is m_base
// + m_pos.
CharStream::CharStream(std::FILE* stream, const char* name, long start)
    : m_stream(stream), m_name(name ? name : ""), m_buffer(65536), m_base(start) {}

// Makes at least n unread bytes contiguous in the buffer, or as many as remain before the end of
// the file, and returns how many there are. n must not exceed the 65536-byte buffer. Unread bytes
// may move to the front, so pointers taken before a call do not survive it.
std::size_t CharStream::Fill(std::size_t n) {
  std::size_t available = m_end - m_pos;
  if (available >= n || m_eof) return available;
  if (m_pos > 0) {
    std::memmove(m_buffer.data(), m_buffer.data() + m_pos, available);
    m_base += static_cast<long>(m_pos);
    m_pos = 0;
    m_end = available;
  }
  while (m_end < n && !m_eof) {
    // Cleared so that an error code left by an earlier call is not reported; EIO stands in when
    // the read sets none.
    errno = 0;
    std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_stream);
    if (got == 0) {
      if (std::ferror(m_stream)) {
        int code = errno ? errno : EIO;
        std::clearerr(m_stream);
        GRD_THROW(25062, m_name.c_str(), static_cast<unsigned>(code));
      }
      m_eof = true;
    }
    m_end += got;
  }
  return m_end - m_pos;
}

int CharStream::Get() {
  if (m_pos == m_end && Fill(1) == 0) return -1;
  // The unsigned cast keeps byte 0xFF as 255, distinct from the -1 that marks the end.
  return static_cast<unsigned char>(m_buffer[m_pos++]);
}

int CharStream::Peek() {
  if (m_pos == m_end && Fill(1) == 0) return -1;
  return static_cast<unsigned char>(m_buffer[m_pos]);
}

std::size_t CharStream::Read(char* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    // Asking for one byte accepts whatever is buffered, so n may be larger than the buffer.
    std::size_t available = Fill(1);
    if (available == 0) break;
    std::size_t take = available < n - done ? available : n - done;
    std::memcpy(out + done, m_buffer.data() + m_pos, take);
    m_pos += take;
    done += take;
  }
  return done;
}

void CharStream::SkipSpace() {
  for (;;) {
    if (m_pos == m_end && Fill(1) == 0) return;
    if (!IsSpaceChar(static_cast<unsigned char>(m_buffer[m_pos]))) return;
    ++m_pos;
  }
}

bool CharStream::ScanInt(long long& value) {
  SkipSpace();
  // Gathers the bytes after the white space is gone, so that a number lying across a refill is not
  // cut in two. If no number follows, the white space stays consumed but nothing else does.
  std::size_t available = Fill(64);
  const char* p = m_buffer.data() + m_pos;
  const char* after = ScanIntText(p, p + available, value);
  if (!after) return false;
  m_pos += static_cast<std::size_t>(after - p);
  return true;
}

bool CharStream::ScanDouble(double& value) {
  SkipSpace();
  std::size_t available = Fill(384);
  const char* p = m_buffer.data() + m_pos;
  const char* after = ScanDoubleText(p, p + available, value);
  if (!after) return false;
  m_pos += static_cast<std::size_t>(after - p);
  return true;
}

// Consumes the literal only when all of it matches, so the caller can try another one at the same
// place. Leading white space is not skipped.
bool CharStream::Match(const char* literal) {
  std::size_t n = std::strlen(literal);
  if (Fill(n) < n || std::memcmp(m_buffer.data() + m_pos, literal, n) != 0) return false;
  m_pos += n;
  return true;
}

// Each step has its own handler, so a failed close does not prevent the deletion. Only int
// exceptions are swallowed.
void DiscardFile(CGrdFile& file, const char* path) {
  try {
    file.Close();
  } catch (int) {
  }
  try {
    DeleteGrdFile(path);
  } catch (int) {
  }
}

// Returns the bytes obtained, fewer than n at the end of the file or on a read error, and -1 if
// the file cannot be opened. Callers must therefore compare the result with n.
long ReadFilePrefix(const char* path, long offset, void* buffer, long n) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  long done = 0;
  char* p = static_cast<char*>(buffer);
  while (done < n) {
    ssize_t got = ::pread(fd, p + done, static_cast<size_t>(n - done), static_cast<off_t>(offset + done));
    // A read interrupted by a signal is repeated, not taken for the end.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  ::close(fd);
  return done;
}

// Directories and other entries that are not regular files give -1, as a failed stat does.
long long FileLength(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

bool FileExists(const char* path) { return ::access(path, F_OK) == 0; }

std::string FirstExisting(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates)
    if (FileExists(c.c_str())) return c;
  // With no match the first candidate is returned, so a result is no proof that the file exists.
  return candidates.empty() ? std::string() : candidates.front();
}

}  // namespace grd
