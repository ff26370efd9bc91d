// The text filter of the worksheet engine: delimited and fixed-width text
// files (.dat, .csv, .txt) read into cells (libwsidat32.so) and a block of
// cells written as delimited text (libwswdat.so, the same source). Options: DatOptions.h. Lines end with CR LF when written;
// LF, CR LF and CR are read.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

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
  return datcore::IsTextSample(sample, static_cast<size_t>(n)) ? WSI_OK : WSI_WRONG_FORMAT;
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

// The text of a number that reads back as the same double.
void AppendNumber(std::string& out, double v)
{
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

bool NeedsQuotes(std::string_view t, char delimiter, char qualifier)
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
  std::string out, memory;
  out.reserve(1 << 20);
  std::string display;
  bool failed = false;
  auto flush = [&](bool last) {
    if (out.size() < (1 << 20) && !last)
      return;
    if (f) {
      if (!out.empty() && std::fwrite(out.data(), 1, out.size(), f) != out.size())
        failed = true;
    } else {
      memory += out;
    }
    out.clear();
  };
  for (int32_t row = 0; row < cells->rows && !failed; ++row) {
    for (int32_t col = 0; col < cells->cols; ++col) {
      if (col > 0)
        out += delimiter;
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
          AppendNumber(out, cell.number);
          continue;
        }
      } else if (cell.type == WSI_CELL_TEXT) {
        text = std::string_view(cell.text, cell.length);
      } else {
        continue;
      }
      if (qualifier && NeedsQuotes(text, delimiter, qualifier)) {
        out += qualifier;
        for (char c : text) {
          if (c == qualifier)
            out += qualifier;
          out += c;
        }
        out += qualifier;
      } else {
        out.append(text);
      }
    }
    out += "\r\n";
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
    rq->outData = std::malloc(memory.size() ? memory.size() : 1);
    if (!rq->outData)
      return wsi::Fail(rq, WSI_NO_MEMORY, "out of memory");
    std::memcpy(rq->outData, memory.data(), memory.size());
    rq->outSize = memory.size();
  }
  return WSI_OK;
}

int Request(void* handle, WSI_REQUEST* rq)
{
  if (!handle || !rq)
    return WSI_FAILED;
  switch (rq->kind) {
    case WSI_REQ_TEST:
      return Test(rq);
    case WSI_REQ_READ:
      return Read(rq);
    case WSI_REQ_WRITE:
      return Write(rq);
    default:
      return WSI_UNSUPPORTED;
  }
}

}  // namespace

LX_WSI_FILTER(Request)
