// The text filter of the worksheet engine: delimited and fixed-width text
// files (.dat, .csv, .txt) read into cells (libwsidat32.so) and a block of
// cells written as delimited text (libwswdat.so, the same source). Built
// with LX_DAT_BNA or LX_DAT_BLN it is the filter of the boundary texts
// (name and count lines, then x,y lines): its test looks for their first
// line, and the BNA writer quotes every text. Options: DatOptions.h. Lines end with CR LF when written;
// LF, CR LF and CR are read.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../WsiKit.h"
#include "DatCore.h"
#include "DatOptions.h"

namespace {

// A file's bytes, mapped.
class MappedFile {
 public:
  explicit MappedFile(const char* path)
  {
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
      m_error = errno;
      return;
    }
    struct stat st{};
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      m_error = errno ? errno : EISDIR;
      return;
    }
    m_size = static_cast<size_t>(st.st_size);
    if (m_size > 0) {
      void* p = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
      if (p == MAP_FAILED) {
        m_error = errno;
        m_size = 0;
        return;
      }
      madvise(p, m_size, MADV_SEQUENTIAL);
      m_data = static_cast<const char*>(p);
    }
    m_ok = true;
  }
  ~MappedFile()
  {
    if (m_data)
      munmap(const_cast<char*>(m_data), m_size);
    if (m_fd >= 0)
      ::close(m_fd);
  }
  bool ok() const { return m_ok; }
  int error() const { return m_error; }
  const char* data() const { return m_data ? m_data : ""; }
  size_t size() const { return m_size; }

 private:
  int m_fd = -1;
  const char* m_data = nullptr;
  size_t m_size = 0;
  bool m_ok = false;
  int m_error = 0;
};

// The default delimiters: tab for .txt, else comma (and tab as well).
std::string DefaultDelimiters(const char* path)
{
  if (path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    if (dot && (!slash || dot > slash) && strcasecmp(dot, ".txt") == 0)
      return "\t";
  }
  return ",\t";
}

#if defined(LX_DAT_BNA) || defined(LX_DAT_BLN)
// The first line of a boundary text: BNA "name","name",count; BLN count,flag
bool BoundaryFirstLine(std::string_view line)
{
  datcore::Settings s = datcore::ImportSettings("Delimiter=comma,space,tab;TextQualifier=doublequote;SkipExtraDelimiters=1", ",");
  std::vector<std::pair<std::string, bool>> fields;
  datcore::ReadCells(s, line.data(), line.size(), 1, [&](long long, long long, std::string_view t, bool q) {
    fields.push_back({std::string(t), q});
    return fields.size() < 8;
  });
  double v;
#ifdef LX_DAT_BNA
  return fields.size() >= 3 && fields[0].second && datcore::ParseNumberText(fields.back().first, &v) &&
         v == std::floor(v) && !fields.back().second;
#else
  return (fields.size() == 1 || fields.size() == 2) && !fields[0].second &&
         datcore::ParseNumberText(fields[0].first, &v) && v == std::floor(v) && v >= 0;
#endif
}
#endif

int Test(WSI_REQUEST* rq)
{
  if (!rq->path)
    return wsi::Fail(rq, WSI_FAILED, "no file");
  int fd = ::open(rq->path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return wsi::Fail(rq, WSI_FAILED, std::string(rq->path) + ": " + std::strerror(errno));
  unsigned char sample[4000];
  ssize_t n = ::read(fd, sample, sizeof sample);
  ::close(fd);
  if (n < 0)
    return wsi::Fail(rq, WSI_FAILED, std::string(rq->path) + ": " + std::strerror(errno));
  if (!datcore::IsTextSample(sample, static_cast<size_t>(n)))
    return WSI_WRONG_FORMAT;
#if defined(LX_DAT_BNA) || defined(LX_DAT_BLN)
  std::string_view all(reinterpret_cast<const char*>(sample), static_cast<size_t>(n));
  size_t end = all.find_first_of("\r\n");
  return BoundaryFirstLine(all.substr(0, end)) ? WSI_OK : WSI_WRONG_FORMAT;
#else
  return WSI_OK;
#endif
}

int Read(WSI_REQUEST* rq)
{
  WSI_CELLS* cells = wsi::Cells(rq);
  if (!cells || !cells->putNumber || !cells->putText)
    return wsi::Fail(rq, WSI_FAILED, "no cells to read into");
  MappedFile file(rq->path ? rq->path : "");
  const char* data;
  size_t size;
  if (rq->path) {
    if (!file.ok())
      return wsi::Fail(rq, WSI_FAILED, std::string(rq->path) + ": " + std::strerror(file.error()));
    data = file.data();
    size = file.size();
  } else {
    data = static_cast<const char*>(rq->data);
    size = rq->data ? rq->size : 0;
  }
  datcore::Settings s = datcore::ImportSettings(rq->options, DefaultDelimiters(rq->path));
  s.quotedLineBreaks = true;
  size_t position = 0, nextProgress = 1 << 20;
  bool cancelled = false;
  bool tooLarge = false;
  bool done = datcore::ReadCells(s, data, size, -1,
      [&](long long row, long long col, std::string_view text, bool quoted) {
        if (row > INT32_MAX || col > INT32_MAX) {
          tooLarge = true;
          return false;
        }
        int ok;
        double v;
        if (!quoted && datcore::ParseNumberText(datcore::TrimRight(text), &v)) {
          ok = cells->putNumber(cells->sheet, static_cast<int32_t>(row), static_cast<int32_t>(col), v);
        } else {
          std::string_view t = quoted ? text : datcore::TrimRight(text);
          ok = cells->putText(cells->sheet, static_cast<int32_t>(row), static_cast<int32_t>(col), t.data(), t.size());
        }
        if (!ok)
          return false;
        if (position >= nextProgress && cells->progress) {
          nextProgress = position + (1 << 20);
          if (!cells->progress(cells->sheet, size ? static_cast<double>(position) / static_cast<double>(size) : 1.0)) {
            cancelled = true;
            return false;
          }
        }
        return true;
      },
      &position);
  if (tooLarge)
    return wsi::Fail(rq, WSI_NO_MEMORY, "the file holds more rows or columns than a sheet");
  if (!done)
    return wsi::Fail(rq, WSI_CANCELLED, cancelled ? "cancelled" : "the sheet refused a cell");
  if (cells->progress)
    cells->progress(cells->sheet, 1.0);
  return WSI_OK;
}

// Bytes in one malloc'd block that grows in place (realloc).
struct Buffer {
  char* data = nullptr;
  size_t size = 0, capacity = 0;
  bool failed = false;
  ~Buffer() { std::free(data); }
  // Room for n more bytes at the end; null when memory ran out.
  char* Room(size_t n)
  {
    if (size + n > capacity) {
      size_t c = std::max(capacity * 2, size + n + (1 << 16));
      char* p = static_cast<char*>(std::realloc(data, c));
      if (!p) {
        failed = true;
        return nullptr;
      }
      data = p;
      capacity = c;
      if (c >= (size_t(1) << 24))  // large blocks on huge pages: fewer faults
        madvise(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095)), c, MADV_HUGEPAGE);
    }
    return data + size;
  }
  // Makes room for n bytes in all at once (one move while the block is
  // small rather than one at each doubling of a large one).
  void Reserve(size_t n)
  {
    if (n > capacity && !failed) {
      char* p = static_cast<char*>(std::realloc(data, n));
      if (!p)
        return;  // the doubling goes on as before
      data = p;
      capacity = n;
      if (n >= (size_t(1) << 24))
        madvise(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095)), n, MADV_HUGEPAGE);
    }
  }
  void Append(const char* s, size_t n)
  {
    if (char* at = Room(n)) {
      std::memcpy(at, s, n);
      size += n;
    }
  }
  void Put(char c)
  {
    if (size < capacity)
      data[size++] = c;
    else
      Append(&c, 1);
  }
  void* Release()
  {
    void* p = data ? data : std::malloc(1);
    data = nullptr;
    size = capacity = 0;
    return p;
  }
};

[[maybe_unused]] bool NeedsQuotes(std::string_view t, char delimiter, char qualifier)
{
  if (t.empty())
    return false;
  if (t.front() == ' ' || t.back() == ' ' || t.front() == '\t' || t.back() == '\t')
    return true;
  for (char c : t)
    if (c == delimiter || c == qualifier || c == '\r' || c == '\n' || c == '"' || c == '\'')
      return true;
  double v;
  return datcore::ParseNumberText(t, &v);  // a text that would read back as a number
}

int Write(WSI_REQUEST* rq)
{
  WSI_CELLS* cells = wsi::Cells(rq);
  if (!cells || !cells->getCell)
    return wsi::Fail(rq, WSI_FAILED, "no cells to write");
  const char* ext = rq->path ? std::strrchr(rq->path, '.') : nullptr;
  char defaultDelimiter = ext && strcasecmp(ext, ".txt") == 0 ? '\t' : ',';
  char delimiter, qualifier;
  datcore::ExportChars(rq->options, defaultDelimiter, &delimiter, &qualifier);

  FILE* f = nullptr;
  if (rq->path) {
    f = std::fopen(rq->path, "wb");
    if (!f)
      return wsi::Fail(rq, WSI_FAILED, std::string(rq->path) + ": " + std::strerror(errno));
  }
  // a file gets the text in pieces of 1 MB; memory all of it in one block
  // that grows in place
  Buffer out;
  std::string display;
  bool failed = false;
  auto flush = [&](bool last) {
    if (!f || (out.size < (1 << 20) && !last))
      return;
    if (out.size && std::fwrite(out.data, 1, out.size, f) != out.size)
      failed = true;
    out.size = 0;
  };
  for (int32_t row = 0; row < cells->rows && !failed; ++row) {
    for (int32_t col = 0; col < cells->cols; ++col) {
      if (col > 0)
        out.Put(delimiter);
      WSI_CELL cell{};
      if (!cells->getCell(cells->sheet, row, col, &cell))
        continue;
      std::string_view text;
      if (cell.type == WSI_CELL_NUMBER) {
        if (cell.format.numericType == 4 && cells->getDisplayText) {
          char buf[256];
          int32_t n = cells->getDisplayText(cells->sheet, row, col, buf, sizeof buf);
          display.assign(buf, static_cast<size_t>(std::min<int32_t>(std::max<int32_t>(n, 0), sizeof buf - 1)));
          text = display;
        } else {
          char* at = out.Room(32);
          if (!at) {
            failed = true;
            break;
          }
          out.size += static_cast<size_t>(std::to_chars(at, at + 32, cell.number).ptr - at);
          continue;
        }
      } else if (cell.type == WSI_CELL_TEXT) {
        text = std::string_view(cell.text, cell.length);
      } else {
        continue;
      }
#ifdef LX_DAT_BNA
      const bool quote = qualifier != 0;  // every text of a boundary file is quoted
#else
      const bool quote = qualifier && NeedsQuotes(text, delimiter, qualifier);
#endif
      if (quote) {
        out.Put(qualifier);
        for (char c : text) {
          if (c == qualifier)
            out.Put(qualifier);
          out.Put(c);
        }
        out.Put(qualifier);
      } else {
        out.Append(text.data(), text.size());
      }
    }
    out.Append("\r\n", 2);
    if (out.failed)
      failed = true;
    // in memory: the whole text's size guessed from its first rows
    if (!f && row == 255 && cells->rows > 512)
      out.Reserve(out.size / 256 * static_cast<size_t>(cells->rows) / 8 * 9 + (1 << 16));
    flush(false);
    if ((row & 0xffff) == 0 && cells->progress && row > 0 &&
        !cells->progress(cells->sheet, static_cast<double>(row) / cells->rows)) {
      if (f)
        std::fclose(f);
      return wsi::Fail(rq, WSI_CANCELLED, "cancelled");
    }
  }
  flush(true);
  if (f) {
    if (std::fclose(f) != 0)
      failed = true;
    if (failed)
      return wsi::Fail(rq, WSI_FAILED, std::string(rq->path) + ": " + std::strerror(errno ? errno : EIO));
  } else {
    if (failed)
      return wsi::Fail(rq, WSI_NO_MEMORY, "out of memory");
    rq->outSize = out.size;
    rq->outData = out.Release();
  }
  return WSI_OK;
}

int Request(void* handle, WSI_REQUEST* rq) { return wsi::Dispatch(handle, rq, Test, Read, Write); }

}  // namespace

LX_WSI_FILTER(Request)
