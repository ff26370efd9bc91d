/*
 * Offers one file interface over three kinds of storage: CFile on a POSIX descriptor, CMemFile on
 * a block of memory, and CStdioFile on a C stream that can translate line ends. CFile and
 * CStdioFile both open through OpenDescriptor, which maps the flags, refuses folders and fills in
 * the caller's CFileException. Open reports failure by returning false, while the constructors and
 * the later operations throw. CStdioFile works on m_pStream and leaves m_fd unused.
 * AfxReplaceFileContents brings the two worlds together by writing a memory file's bytes over a
 * file on disk.
 */
#include "afx/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "afx/FileReplace.h"
#include "win/replace.h"

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {

int OpenFlagsToPosix(unsigned int nOpenFlags) {
  int flags = 0;
  // The two lowest bits hold the access mode; whatever is neither modeWrite nor modeReadWrite
  // opens for reading only.
  switch (nOpenFlags & 3) {
    case CFile::modeWrite: flags = O_WRONLY; break;
    case CFile::modeReadWrite: flags = O_RDWR; break;
    default: flags = O_RDONLY; break;
  }
  if (nOpenFlags & CFile::modeCreate) {
    flags |= O_CREAT;
    // An existing file is emptied unless modeNoTruncate is given too. Without modeCreate that flag
    // has no effect, as nothing is truncated anyway.
    if (!(nOpenFlags & CFile::modeNoTruncate)) flags |= O_TRUNC;
  }
  // Keeps the descriptor from leaking into programs that this process starts with exec.
  flags |= O_CLOEXEC;
  return flags;
}

// ENOENT for a missing folder on the way is a bad path, not a missing file.
int CauseForOpenError(int err, const char* path) {
  int cause = CFileException::ErrnoToException(err);
  if (err == ENOENT && path) {
    std::string dir(path);
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos) {
      // The root keeps its slash: "/x" gives "/", while "/a/x" gives "/a". A name without a slash
      // lies in the current folder and keeps the plain cause.
      dir.resize(slash == 0 ? 1 : slash);
      struct stat st;
      if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) cause = CFileException::badPath;
    }
  }
  return cause;
}

void SetError(CFileException* pError, int cause, int err, const char* name) {
  if (!pError) return;
  pError->m_cause = cause;
  pError->m_lOsError = err;
  pError->m_strFileName = name;
}

// Opens a file (not a folder) for CFile and CStdioFile; -1 with *pError set on failure.
int OpenDescriptor(const char* lpszFileName, unsigned int nOpenFlags, CFileException* pError) {
  if (!lpszFileName || !*lpszFileName) {
    SetError(pError, CFileException::badPath, ENOENT, lpszFileName);
    return -1;
  }
  // The mode 0666 counts only when the file is created, and the process's umask takes bits away
  // from it.
  int fd = ::open(lpszFileName, OpenFlagsToPosix(nOpenFlags), 0666);
  if (fd < 0) {
    // Saved at once, because the stat in CauseForOpenError may change errno.
    int err = errno;
    SetError(pError, CauseForOpenError(err, lpszFileName), err, lpszFileName);
    return -1;
  }
  struct stat st;
  // open() succeeds on a folder when only reading is asked for, so folders have to be sorted out
  // afterwards.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetError(pError, CFileException::accessDenied, EISDIR, lpszFileName);
    return -1;
  }
  return fd;
}

}  // namespace

// ---------------------------------------------------------------------------
// CFile

CFile::CFile() = default;

CFile::CFile(const char* lpszFileName, unsigned int nOpenFlags) {
  CFileException e;
  // e lies on the stack, where Delete must not free it, so its fields go into a new heap
  // exception.
  if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
  // A destructor must not throw, so a failing close goes unnoticed here; call Close to learn of
  // it.
  if (m_fd >= 0) ::close(m_fd);
}

bool CFile::Open(const char* lpszFileName, unsigned int nOpenFlags, CFileException* pError) {
  // A second Open fails and leaves the file that is already open as it was.
  if (m_fd >= 0) {
    SetError(pError, CFileException::genericException, -1, lpszFileName);
    return false;
  }
  int fd = OpenDescriptor(lpszFileName, nOpenFlags, pError);
  if (fd < 0) return false;
  m_fd = fd;
  m_strFileName = lpszFileName;
  return true;
}

void CFile::ThrowErrno(int nErrno) const {
  AfxThrowFileException(CFileException::ErrnoToException(nErrno), nErrno, m_strFileName);
}

void CFile::CheckOpen() const {
  if (m_fd < 0) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
}

void CFile::Close() {
  if (m_fd < 0) return;
  int fd = m_fd;
  // Cleared before closing, so that the object counts as closed even if this throws and the
  // destructor does not close the number again, which may belong to another file by then.
  m_fd = -1;
  // On Linux the descriptor is gone even after EINTR, so this is neither repeated nor reported.
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

void CFile::Abort() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

void CFile::Flush() {
  if (m_fd < 0) return;
  // fsync gives EINVAL or EROFS for things that cannot be synced, such as a pipe; that is not
  // treated as a failure.
  if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
}

unsigned int CFile::Read(void* lpBuf, unsigned int nCount) {
  CheckOpen();
  char* p = static_cast<char*>(lpBuf);
  unsigned int done = 0;
  // read() may deliver less than asked for, so the loop goes on until nCount bytes are there or
  // the end is reached. A result below nCount therefore means the end of the file, not an error.
  while (done < nCount) {
    ssize_t n = ::read(m_fd, p + done, nCount - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<unsigned int>(n);
  }
  return done;
}

void CFile::Write(const void* lpBuf, unsigned int nCount) {
  CheckOpen();
  const char* p = static_cast<const char*>(lpBuf);
  unsigned int done = 0;
  // A partial write is continued: if 6 of 10 bytes went out, the next round starts at p + 6. When
  // an exception ends the loop, the earlier bytes are already in the file.
  while (done < nCount) {
    ssize_t n = ::write(m_fd, p + done, nCount - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Writing to a file opened for reading only is access denied.
      ThrowErrno(errno == EBADF ? EACCES : errno);
    }
    // A write of nothing would keep the loop running forever, so it is reported as a full disk.
    if (n == 0) AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName);
    done += static_cast<unsigned int>(n);
  }
}

uint64_t CFile::Seek(int64_t lOff, unsigned int nFrom) {
  CheckOpen();
  // Any value other than current and end counts from the start of the file.
  int whence = nFrom == current ? SEEK_CUR : (nFrom == end ? SEEK_END : SEEK_SET);
  off_t r = ::lseek(m_fd, static_cast<off_t>(lOff), whence);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<uint64_t>(r);
}

uint64_t CFile::GetPosition() const {
  CheckOpen();
  off_t r = ::lseek(m_fd, 0, SEEK_CUR);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<uint64_t>(r);
}

uint64_t CFile::GetLength() const {
  CheckOpen();
  struct stat st;
  if (::fstat(m_fd, &st) != 0) AfxThrowFileException(CFileException::ErrnoToException(errno), errno, m_strFileName);
  return static_cast<uint64_t>(st.st_size);
}

void CFile::SetLength(uint64_t dwNewLen) {
  CheckOpen();
  // ftruncate gives EINVAL for a descriptor not open for writing, which is reported as denied
  // access. The file position stays where it is, unlike in CMemFile::SetLength.
  if (::ftruncate(m_fd, static_cast<off_t>(dwNewLen)) != 0) ThrowErrno(errno == EINVAL ? EACCES : errno);
}

CString CFile::GetFileName() const {
  const std::string& s = m_strFileName.str();
  size_t slash = s.find_last_of('/');
  return CString(slash == std::string::npos ? s : s.substr(slash + 1));
}

CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  // A dot at the very start does not begin an extension: ".profile" stays whole, while "a.tar.gz"
  // gives "a.tar".
  return dot > 0 ? name.Left(dot) : name;
}

void CFile::Rename(const char* lpszOldName, const char* lpszNewName) {
  // An existing file with the new name is replaced without a question. The exception names only
  // the old path.
  if (::rename(lpszOldName, lpszNewName) != 0) {
    int err = errno;
    AfxThrowFileException(CFileException::ErrnoToException(err), err, lpszOldName);
  }
}

void CFile::Remove(const char* lpszFileName) {
  if (::unlink(lpszFileName) != 0) {
    int err = errno;
    AfxThrowFileException(CFileException::ErrnoToException(err), err, lpszFileName);
  }
}

// ---------------------------------------------------------------------------
// CMemFile

CMemFile::CMemFile(unsigned int nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(unsigned char* lpBuffer, unsigned int nBufferSize, unsigned int nGrowBytes) {
  Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() { Free(); }

void CMemFile::Free() {
  // m_bAutoDelete marks the buffer as owned; an owned one must come from malloc or realloc.
  if (m_bAutoDelete && m_lpBuffer) std::free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
}

// nGrowBytes also decides ownership. Nonzero hands the buffer over, to be reallocated and freed
// here; zero leaves it with the caller at a fixed size. The whole buffer counts as file content at
// once and can be read from position 0.
void CMemFile::Attach(unsigned char* lpBuffer, unsigned int nBufferSize, unsigned int nGrowBytes) {
  // Must come before m_bAutoDelete changes, or the old buffer would be freed or kept by the new
  // buffer's rule.
  Free();
  m_lpBuffer = lpBuffer;
  m_nBufferSize = lpBuffer ? nBufferSize : 0;
  m_nFileSize = m_nBufferSize;
  m_nPosition = 0;
  m_nGrowBytes = nGrowBytes;
  m_bAutoDelete = nGrowBytes != 0;
}

// Gives the buffer to the caller, who frees it with free() if this object owned it. What remains
// is an empty file that can grow again, which is why a step of zero is replaced.
unsigned char* CMemFile::Detach() {
  unsigned char* p = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = true;
  if (m_nGrowBytes == 0) m_nGrowBytes = 1024;
  return p;
}

// A memory file has nothing to open by name, so this fails whatever is passed.
bool CMemFile::Open(const char*, unsigned int, CFileException* pError) {
  SetError(pError, CFileException::genericException, -1, nullptr);
  return false;
}

// The contents go with the buffer; take them with Detach first if they are still needed.
void CMemFile::Close() { Free(); }

void CMemFile::GrowFile(uint64_t dwNewLen) {
  if (dwNewLen <= m_nBufferSize) return;
  // A buffer of fixed size belongs to the caller and must not be reallocated.
  if (m_nGrowBytes == 0 || !m_bAutoDelete) AfxThrowMemoryException();
  // Grows in whole steps from the present size: from 0 with steps of 1024, a need of 1500 bytes
  // gives 2048.
  uint64_t size = m_nBufferSize;
  while (size < dwNewLen) size += m_nGrowBytes;
  if (size > static_cast<uint64_t>(SIZE_MAX)) AfxThrowMemoryException();
  // The result goes to p first: when realloc fails, the old block stays valid and still belongs to
  // the file.
  void* p = std::realloc(m_lpBuffer, static_cast<size_t>(size));
  if (!p) AfxThrowMemoryException();
  m_lpBuffer = static_cast<unsigned char*>(p);
  m_nBufferSize = size;
}

unsigned int CMemFile::Read(void* lpBuf, unsigned int nCount) {
  // Seek may have put the position beyond the end; the unsigned subtraction below would then wrap
  // around.
  if (m_nPosition >= m_nFileSize || nCount == 0) return 0;
  uint64_t n = m_nFileSize - m_nPosition;
  if (n > nCount) n = nCount;
  std::memcpy(lpBuf, m_lpBuffer + m_nPosition, static_cast<size_t>(n));
  m_nPosition += n;
  return static_cast<unsigned int>(n);
}

void CMemFile::Write(const void* lpBuf, unsigned int nCount) {
  if (nCount == 0) return;
  uint64_t endPos = m_nPosition + nCount;
  GrowFile(endPos);
  // realloc does not clear new memory, so a gap left by Seek is zeroed. With 10 bytes, a Seek to
  // 15 and a Write of 3, bytes 10 to 14 become zero and the size 18.
  if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<size_t>(m_nPosition - m_nFileSize));
  std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
  m_nPosition = endPos;
  if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

uint64_t CMemFile::Seek(int64_t lOff, unsigned int nFrom) {
  int64_t base = nFrom == current ? static_cast<int64_t>(m_nPosition)
                                  : (nFrom == end ? static_cast<int64_t>(m_nFileSize) : 0);
  int64_t pos = base + lOff;
  // Only positions before the start are refused. One beyond the end is accepted and takes no
  // memory until something is written there.
  if (pos < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  m_nPosition = static_cast<uint64_t>(pos);
  return m_nPosition;
}

void CMemFile::SetLength(uint64_t dwNewLen) {
  if (dwNewLen > m_nBufferSize) GrowFile(dwNewLen);
  // Shrinking keeps the buffer, so this also wipes old bytes that a later enlargement would bring
  // back.
  if (dwNewLen > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<size_t>(dwNewLen - m_nFileSize));
  m_nFileSize = dwNewLen;
  if (m_nPosition > dwNewLen) m_nPosition = dwNewLen;
}

// ---------------------------------------------------------------------------
// CStdioFile

CStdioFile::CStdioFile(const char* lpszFileName, unsigned int nOpenFlags) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile() {
  // Closing the stream closes the descriptor below it too.
  if (m_pStream) std::fclose(m_pStream);
  m_pStream = nullptr;
}

bool CStdioFile::Open(const char* lpszFileName, unsigned int nOpenFlags, CFileException* pError) {
  if (m_pStream) {
    SetError(pError, CFileException::genericException, -1, lpszFileName);
    return false;
  }
  int fd = OpenDescriptor(lpszFileName, nOpenFlags, pError);
  if (fd < 0) return false;
  // With fdopen, "wb" does not empty the file; OpenDescriptor has already settled that through the
  // flags.
  const char* mode = "rb";
  switch (nOpenFlags & 3) {
    case modeWrite: mode = "wb"; break;
    case modeReadWrite: mode = "r+b"; break;
  }
  FILE* f = ::fdopen(fd, mode);
  if (!f) {
    // Saved before close can change it. The descriptor must be closed here, as no stream has taken
    // it over.
    int err = errno;
    ::close(fd);
    SetError(pError, CFileException::ErrnoToException(err), err, lpszFileName);
    return false;
  }
  m_pStream = f;
  m_strFileName = lpszFileName;
  // Translation of line ends is on unless typeBinary is given.
  m_bText = !(nOpenFlags & typeBinary);
  m_bLastWasCR = false;
  return true;
}

void CStdioFile::CheckStream() const {
  if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
}

void CStdioFile::Close() {
  if (!m_pStream) return;
  FILE* f = m_pStream;
  m_pStream = nullptr;
  // fclose writes out what is still buffered, so a full disk may show up only here. The stream is
  // gone even when it fails, hence m_pStream is cleared before.
  if (std::fclose(f) != 0) ThrowErrno(errno);
}

void CStdioFile::Abort() {
  if (m_pStream) std::fclose(m_pStream);
  m_pStream = nullptr;
}

void CStdioFile::Flush() {
  // Hands the buffer to the system only; it does not wait for the disk as CFile::Flush does with
  // fsync.
  if (m_pStream && std::fflush(m_pStream) != 0) ThrowErrno(errno);
}

// Reads one line and drops its end, which may be LF, CR LF or a lone CR, in text and binary mode
// alike. An empty line gives true and an empty string; false means there was nothing left.
// "a\r\nb" gives "a", then "b", then false.
bool CStdioFile::ReadString(CString& rString) {
  CheckStream();
  std::string line;
  int c;
  bool any = false;
  while ((c = std::getc(m_pStream)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      int next = std::getc(m_pStream);
      if (next != '\n' && next != EOF) std::ungetc(next, m_pStream);
      break;
    }
    line += static_cast<char>(c);
  }
  if (std::ferror(m_pStream)) {
    int err = errno;
    // The error flag sticks to the stream, so without this the next read would report the same
    // error again.
    std::clearerr(m_pStream);
    ThrowErrno(err ? err : EIO);
  }
  rString = std::move(line);
  return any;
}

// Unlike the other overload this one keeps the line end, stored as '\n' whatever its form in the
// file. A line too long for the buffer continues in the next call: with nMax 4, "abcdef\n" arrives
// as "abc", "def" and "\n".
char* CStdioFile::ReadString(char* lpsz, unsigned int nMax) {
  CheckStream();
  if (!lpsz || nMax == 0) AfxThrowInvalidArgException();
  unsigned int n = 0;
  int c = EOF;
  bool any = false;
  while (n + 1 < nMax && (c = std::getc(m_pStream)) != EOF) {
    any = true;
    if (c == '\r') {
      int next = std::getc(m_pStream);
      if (next != '\n' && next != EOF) std::ungetc(next, m_pStream);
      c = '\n';
    }
    lpsz[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (std::ferror(m_pStream)) {
    int err = errno;
    std::clearerr(m_pStream);
    ThrowErrno(err ? err : EIO);
  }
  lpsz[n] = '\0';
  return any ? lpsz : nullptr;
}

void CStdioFile::WriteString(const char* lpsz) {
  CheckStream();
  if (!lpsz) AfxThrowInvalidArgException();
  // Goes through Write, so '\n' becomes CR LF in text mode.
  Write(lpsz, static_cast<unsigned int>(std::strlen(lpsz)));
}

unsigned int CStdioFile::Read(void* lpBuf, unsigned int nCount) {
  CheckStream();
  if (nCount == 0) return 0;
  unsigned int n;
  if (!m_bText) {
    n = static_cast<unsigned int>(std::fread(lpBuf, 1, nCount, m_pStream));
  } else {
    char* p = static_cast<char*>(lpBuf);
    n = 0;
    int c;
    // n counts translated characters: a CR LF takes two bytes from the file and fills one. A lone
    // CR is kept as it is, which differs from ReadString.
    while (n < nCount && (c = std::getc(m_pStream)) != EOF) {
      if (c == '\r') {
        int next = std::getc(m_pStream);
        if (next == '\n') c = '\n';
        else if (next != EOF) std::ungetc(next, m_pStream);
      }
      p[n++] = static_cast<char>(c);
    }
  }
  if (std::ferror(m_pStream)) {
    int err = errno;
    std::clearerr(m_pStream);
    ThrowErrno(err ? err : EIO);
  }
  return n;
}

void CStdioFile::Write(const void* lpBuf, unsigned int nCount) {
  CheckStream();
  const char* p = static_cast<const char*>(lpBuf);
  bool ok = true;
  if (!m_bText) {
    ok = std::fwrite(p, 1, nCount, m_pStream) == nCount;
  } else {
    // "\n" becomes CR LF; a CR LF given already stays as it is.
    unsigned int start = 0;
    for (unsigned int i = 0; i < nCount && ok; ++i) {
      // Looks at the byte before the LF, and for the first byte of a call at the end of the
      // previous one, so a CR LF split over two calls gets no second CR.
      if (p[i] == '\n' && !(i > 0 ? p[i - 1] == '\r' : m_bLastWasCR)) {
        ok = std::fwrite(p + start, 1, i - start, m_pStream) == i - start && std::fputc('\r', m_pStream) != EOF;
        // The LF itself goes out with the next piece. For "a\nb\r\n" the loop writes "a" and a CR,
        // then the rest from the first LF on, giving "a\r\nb\r\n".
        start = i;
      }
    }
    if (ok) ok = std::fwrite(p + start, 1, nCount - start, m_pStream) == nCount - start;
    // An empty write keeps the flag, as the last byte written has not changed.
    if (nCount) m_bLastWasCR = p[nCount - 1] == '\r';
  }
  if (!ok) {
    int err = errno;
    std::clearerr(m_pStream);
    ThrowErrno(err == EBADF ? EACCES : (err ? err : EIO));
  }
}

// On a stream open for both directions, C requires a positioning call such as this between reading
// and writing.
uint64_t CStdioFile::Seek(int64_t lOff, unsigned int nFrom) {
  CheckStream();
  int whence = nFrom == current ? SEEK_CUR : (nFrom == end ? SEEK_END : SEEK_SET);
  if (::fseeko(m_pStream, static_cast<off_t>(lOff), whence) != 0)
    AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  // The byte before the new position is not the one written last, so the flag no longer applies.
  m_bLastWasCR = false;
  return GetPosition();
}

uint64_t CStdioFile::GetPosition() const {
  CheckStream();
  off_t r = ::ftello(m_pStream);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<uint64_t>(r);
}

uint64_t CStdioFile::GetLength() const {
  CheckStream();
  // Bytes still in the stream's buffer are not yet part of the size that fstat sees.
  std::fflush(m_pStream);
  struct stat st;
  if (::fstat(::fileno(m_pStream), &st) != 0)
    AfxThrowFileException(CFileException::ErrnoToException(errno), errno, m_strFileName);
  return static_cast<uint64_t>(st.st_size);
}

void CStdioFile::SetLength(uint64_t dwNewLen) {
  CheckStream();
  // Without this, buffered bytes could be written after the cut and make the file longer again.
  std::fflush(m_pStream);
  if (::ftruncate(::fileno(m_pStream), static_cast<off_t>(dwNewLen)) != 0) ThrowErrno(errno == EINVAL ? EACCES : errno);
}

bool AfxReplaceFileContents(const char* lpszPath, CMemFile& contents, CFileException* pError) {
  std::string data(static_cast<size_t>(contents.GetLength()), '\0');
  // Copies from the beginning whatever the position was; afterwards the memory file stands at its
  // end.
  contents.SeekToBegin();
  if (!data.empty()) contents.Read(data.data(), static_cast<unsigned int>(data.size()));
  lxwin::AtomicWriteFailure failure;
  if (lxwin::WriteFileAtomic(lpszPath ? lpszPath : "", data, nullptr, &failure)) return true;
  if (pError) {
    // The error is taken as an errno, so callers get the same causes as from CFile::Open.
    pError->m_cause = CFileException::ErrnoToException(failure.error);
    pError->m_lOsError = failure.error;
    pError->m_strFileName = lpszPath;
  }
  return false;
}
