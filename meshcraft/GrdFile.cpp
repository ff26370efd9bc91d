// Files of the library over POSIX file descriptors and C streams.
#include "meshcraft/GrdFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "meshcraft/GrdError.h"

namespace grd {
namespace {

// Reads, writes and positions files through a class over a bare descriptor and a derived class
// that puts a C stream over the same descriptor. The stream's Open lets the base open the
// descriptor and then wraps it with fdopen; from then on the stream owns it and fclose releases
// both. Open must have succeeded before data is moved or the position is used. Failing transfers,
// seeks and closes throw a numbered error with the file name and system code, while the
// destructors only report. A code of 0 is turned into EIO here, so a failure is not shown with the
// number for success.
unsigned SystemError(int code) { return static_cast<unsigned>(code ? code : EIO); }

}  // namespace

// Combines the access mode with independent bits: 0x1001 gives O_WRONLY, O_CREAT and O_TRUNC, and
// adding 0x2000 leaves out O_TRUNC. The truncating flag is looked at only together with create.
int CGrdFile::SystemOpenFlags(unsigned flags) {
  int sys = 0;
  switch (flags & GRD_FILE_ACCESS_MASK) {
    case 0: sys = O_RDONLY; break;
    case 1: sys = O_WRONLY; break;
    case 2: sys = O_RDWR; break;
    default: sys = O_ACCMODE; break;  // no read or write rights
  }
  if (flags & GRD_FILE_NO_INHERIT) sys |= O_CLOEXEC;
  if (flags & GRD_FILE_CREATE) {
    sys |= O_CREAT;
    if (!(flags & GRD_FILE_NO_TRUNCATE)) sys |= O_TRUNC;
  }
  return sys;
}

// When a stream object is destroyed, its own destructor has run first and CloseStream has set m_fd
// to -1, so the descriptor is not closed twice.
CGrdFile::~CGrdFile() {
  // A destructor may run while an earlier error unwinds the stack: a failing
  // close is reported here, not thrown.
  if (m_fd >= 0) {
    if (int code = CloseHandle()) {
      GRD_ERRLOC();
      ReportGrdError(25060, m_name.c_str(), SystemError(code));
    }
  }
}

bool CGrdFile::Open(const char* name, unsigned flags) {
  m_fd = -1;
  // The mode 0666 matters only when the call creates the file, and the process umask takes bits
  // away from it.
  int fd = ::open(name, SystemOpenFlags(flags), 0666);
  if (fd < 0) return false;
  m_fd = fd;
  m_name = name;
  return true;
}

int CGrdFile::CloseHandle() {
  int fd = m_fd;
  // Forgotten before the close, so after a failing Close has thrown, the destructor does not try
  // the same number again. A second call finds -1 and returns 0.
  m_fd = -1;
  if (fd < 0) return 0;
  return ::close(fd) == 0 ? 0 : errno;
}

void CGrdFile::Close() {
  if (int code = CloseHandle()) GRD_THROW(25060, m_name.c_str(), SystemError(code));
}

// Repeats the system call because one read may deliver less than asked for. A result below count
// therefore means the end of the file was reached.
unsigned CGrdFile::Read(void* buffer, unsigned count) {
  if (count == 0) return 0;
  unsigned done = 0;
  char* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(m_fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      GRD_THROW(25062, m_name.c_str(), SystemError(errno));
    }
    if (n == 0) break;
    done += static_cast<unsigned>(n);
  }
  return done;
}

void CGrdFile::Write(const void* buffer, unsigned count) {
  if (count == 0) return;
  unsigned done = 0;
  const char* p = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = ::write(m_fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that moves nothing is treated as a full disk; otherwise the loop would never
    // advance.
    if (n <= 0) GRD_THROW(25063, m_name.c_str(), SystemError(n < 0 ? errno : ENOSPC));
    done += static_cast<unsigned>(n);
  }
}

long CGrdFile::Seek(long offset, int origin) {
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
  if (pos < 0) GRD_THROW(25064, m_name.c_str(), SystemError(errno));
  return static_cast<long>(pos);
}

long CGrdFile::GetPosition() {
  off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
  if (pos < 0) GRD_THROW(25064, m_name.c_str(), SystemError(errno));
  return static_cast<long>(pos);
}

// Measures by seeking to the end and back, so the caller's position is kept. Seek is virtual, so
// for a stream the same code goes through fseek and ftell.
long CGrdFile::GetLength() {
  long position = Seek(0, 1);
  long length = SeekToEnd();
  if (Seek(position, 0) != position) GRD_THROW(-1);
  return length;
}

// The stream class.

std::string CGrdStdioFile::StreamMode(unsigned flags) {
  unsigned access = flags & GRD_FILE_ACCESS_MASK;
  std::string mode;
  // Examples: 0x9001 gives "wb", 0x1002 gives "w+t", 0x3002 gives "a+t" and 0x0002 gives "r+t".
  // Writing without create gives "at", and an append stream puts its output at the end of the file
  // wherever Seek has moved.
  if ((flags & GRD_FILE_CREATE) || access == 1) {
    mode = ((flags & GRD_FILE_CREATE) && !(flags & GRD_FILE_NO_TRUNCATE)) ? "w" : "a";
    if (access != 1) mode += '+';
  } else {
    mode = "r";
    if (access == 2) mode += '+';
  }
  // Text is the default when neither kind is flagged. The letter must stay last, because Open
  // reads and replaces the final character.
  mode += (flags & GRD_FILE_BINARY) ? 'b' : 't';
  return mode;
}

CGrdStdioFile::~CGrdStdioFile() {
  if (m_stream) {
    if (int code = CloseStream()) {
      GRD_ERRLOC();
      ReportGrdError(25060, m_name.c_str(), SystemError(code));
    }
  }
}

bool CGrdStdioFile::Open(const char* name, unsigned flags) {
  m_stream = nullptr;
  if (!CGrdFile::Open(name, flags & ~static_cast<unsigned>(GRD_FILE_TEXT))) return false;
  std::string mode = StreamMode(flags);
  // The C library here knows no text mode: 't' is dropped and line ends are
  // translated by ReadString/WriteString/Write themselves.
  m_text = mode.back() == 't';
  mode.back() = 'b';
  std::FILE* stream = ::fdopen(m_fd, mode.c_str());
  if (!stream) {
    ::close(m_fd);
    // The base had already opened the descriptor, so the object is put back to closed for IsOpen
    // and the destructor.
    m_fd = -1;
    return false;
  }
  m_stream = stream;
  return true;
}

int CGrdStdioFile::CloseStream() {
  std::FILE* stream = m_stream;
  m_stream = nullptr;
  m_fd = -1;  // the stream owns the descriptor
  if (!stream) return 0;
  // Cleared so that a failing fclose that sets no code is told apart from an older error and
  // returned as EIO.
  errno = 0;
  return std::fclose(stream) == 0 ? 0 : (errno ? errno : EIO);
}

void CGrdStdioFile::Close() {
  if (!m_stream) {
    CGrdFile::Close();
    return;
  }
  if (int code = CloseStream()) GRD_THROW(25060, m_name.c_str(), SystemError(code));
}

unsigned CGrdStdioFile::Read(void* buffer, unsigned count) {
  if (count == 0) return 0;
  errno = 0;
  size_t n = std::fread(buffer, 1, count, m_stream);
  // A short count at the end of the file is a normal result; no bytes without end of file, or the
  // error flag, is a failure.
  if ((n == 0 && !std::feof(m_stream)) || std::ferror(m_stream)) {
    int code = errno;
    std::clearerr(m_stream);
    GRD_THROW(25062, m_name.c_str(), SystemError(code));
  }
  return static_cast<unsigned>(n);
}

void CGrdStdioFile::Write(const void* buffer, unsigned count) {
  if (count == 0) return;
  const char* p = static_cast<const char*>(buffer);
  errno = 0;
  bool ok = true;
  if (m_text) {
    // Text streams write each line end as CR LF.
    unsigned start = 0;
    // Running to i == count flushes the piece after the last line end. For "a\nb" it writes "a" at
    // i = 1, then CR LF, and "b" at i = 3. Callers pass a bare "\n", since a CR of their own would
    // be written as well.
    for (unsigned i = 0; i <= count && ok; ++i) {
      if (i == count || p[i] == '\n') {
        if (i > start) ok = std::fwrite(p + start, 1, i - start, m_stream) == i - start;
        if (ok && i < count) ok = std::fwrite("\r\n", 1, 2, m_stream) == 2;
        start = i + 1;
      }
    }
  } else {
    ok = std::fwrite(p, 1, count, m_stream) == count;
  }
  if (!ok) {
    int code = errno;
    std::clearerr(m_stream);
    GRD_THROW(25063, m_name.c_str(), SystemError(code));
  }
}

long CGrdStdioFile::Seek(long offset, int origin) {
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  errno = 0;
  if (std::fseek(m_stream, offset, whence) != 0) GRD_THROW(25064, m_name.c_str(), SystemError(errno));
  long pos = std::ftell(m_stream);
  if (pos < 0) GRD_THROW(25064, m_name.c_str(), SystemError(errno));
  return pos;
}

long CGrdStdioFile::GetPosition() {
  errno = 0;
  long pos = std::ftell(m_stream);
  if (pos < 0) GRD_THROW(25064, m_name.c_str(), SystemError(errno));
  return pos;
}

char* CGrdStdioFile::ReadString(char* buffer, int size) {
  if (size <= 0) return buffer;
  errno = 0;
  int n = 0;
  if (!m_text) {
    if (std::fgets(buffer, size, m_stream)) return buffer;
    // Marks that no line was read, so the end of the file returns null once the error flag has
    // been ruled out.
    n = -1;
  } else {
    // Text streams accept LF, CR LF and CR as line ends and return "\n".
    while (n < size - 1) {
      int c = getc_unlocked(m_stream);
      if (c == EOF) break;
      if (c == '\r') {
        int next = getc_unlocked(m_stream);
        // The character after a lone CR belongs to the next line and is pushed back: "a\rb" is
        // returned as "a\n" and then "b".
        if (next != '\n' && next != EOF) ungetc(next, m_stream);
        c = '\n';
      }
      buffer[n++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    buffer[n] = '\0';
    if (n > 0 && !std::ferror(m_stream)) return buffer;
  }
  if (std::ferror(m_stream)) {
    int code = errno;
    std::clearerr(m_stream);
    GRD_THROW(25062, m_name.c_str(), SystemError(code));
  }
  if (n > 0) return buffer;
  return nullptr;
}

void CGrdStdioFile::WriteString(const char* text) {
  unsigned count = 0;
  while (text[count]) ++count;
  // Goes through Write, so line ends are translated in text mode.
  Write(text, count);
}

void DeleteGrdFile(const char* name) {
  if (::unlink(name) != 0) GRD_THROW(25061, name, SystemError(errno));
}

}  // namespace grd
