/*
 * Reads text files into lines and writes text back with CR LF line ends. Both writers convert the
 * text first and share one atomic write that reports its own failure; the keeping variant compares
 * the converted bytes with the file before it decides to write.
 */
#include "thematic/TextFiles.h"

#include <cstring>

#include <fstream>
#include <sstream>

#include "core/Messages.h"
#include "win/replace.h"

bool ReadTextFileLines(const char* path, std::vector<std::string>& lines)
{
  lines.clear();
  if (!path || !*path)
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SplitTextLines(data, lines);
  return true;
}

void SplitTextLines(const std::string& data, std::vector<std::string>& lines)
{
  lines.clear();
  size_t start = 0;
  const size_t n = data.size();
  for (size_t i = 0; i < n; ++i) {
    if (data[i] != '\n' && data[i] != '\r')
      continue;
    lines.emplace_back(data, start, i - start);
    // Steps over the LF of a CR LF pair so that it does not produce an extra empty line:
    // "a\r\n\rb" gives "a", "" and "b".
    if (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  if (start < n)
    lines.emplace_back(data, start, n - start);
}

namespace {

// The text with CR LF line ends, as the files hold it.
std::string WithCrLf(const std::string& text)
{
  // copied a line at a time
  std::string data;
  // Leaves room for one added CR per eight characters plus 16; text with shorter lines may still
  // make the string grow.
  data.reserve(text.size() + text.size() / 8 + 16);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const void* found = std::memchr(p, '\n', size_t(end - p));
    const char* nl = found ? static_cast<const char*>(found) : end;
    data.append(p, size_t(nl - p));
    // A last line without a line end is copied without adding one.
    if (nl == end)
      break;
    data += "\r\n";
    p = nl + 1;
  }
  return data;
}

bool WriteBytesReporting(const char* path, const std::string& data)
{
  lxwin::AtomicWriteFailure failure;
  if (lxwin::WriteFileAtomic(path, data, nullptr, &failure))
    return true;
  SET_ERRLOC();
  return ReportError(failure.step == lxwin::AtomicWriteFailure::create ? 5012 : 5014, path);
}

}  // namespace

bool WriteTextFileReporting(const char* path, const std::string& text)
{
  return WriteBytesReporting(path, WithCrLf(text));
}

bool KeepTextFileReporting(const char* path, const std::string& text)
{
  const std::string data = WithCrLf(text);
  if (path && *path) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The comparison uses converted bytes, so a file with bare LF ends counts as different and
      // is rewritten.
      if (!in.bad() && held == data)
        return true;
    }
  }
  return WriteBytesReporting(path, data);
}

