// Files: CFile (unbuffered, over a file descriptor), CMemFile (in memory),
// CStdioFile (buffered, with text lines).
//
// Errors throw CFileException* with a cause and the file name (see
// Exceptions.h); Open with a CFileException* argument reports instead of
// throwing. Share modes are accepted and ignored: the system has no
// mandatory file locks.
#pragma once

#include <cstdint>
#include <cstdio>

#include "afx/CString.h"
#include "afx/Exceptions.h"
#include "afx/Object.h"

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : unsigned int {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,      // create; empties an existing file unless modeNoTruncate
    modeNoTruncate = 0x2000,
    typeText = 0x4000,        // CStdioFile only (its default)
    typeBinary = 0x8000,
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
  };
  enum SeekPosition : unsigned int { begin = 0, current = 1, end = 2 };

  CFile();
  // Opens or throws CFileException*.
  CFile(const char* lpszFileName, unsigned int nOpenFlags);
  ~CFile() override;  // closes quietly
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // False on failure; *pError (when given) then holds the cause, errno and name.
  virtual bool Open(const char* lpszFileName, unsigned int nOpenFlags, CFileException* pError = nullptr);
  virtual void Close();   // throws on a failing close
  virtual void Abort();   // closes, never throws
  virtual void Flush();
  virtual bool IsOpen() const { return m_fd >= 0; }

  // Reads up to nCount bytes; fewer (0 at the end) is not an error.
  virtual unsigned int Read(void* lpBuf, unsigned int nCount);
  // Writes all bytes or throws (diskFull, accessDenied, ...).
  virtual void Write(const void* lpBuf, unsigned int nCount);

  virtual uint64_t Seek(int64_t lOff, unsigned int nFrom);  // new position; badSeek before the start
  void SeekToBegin() { Seek(0, begin); }
  uint64_t SeekToEnd() { return Seek(0, end); }
  virtual uint64_t GetPosition() const;
  virtual uint64_t GetLength() const;
  virtual void SetLength(uint64_t dwNewLen);

  virtual CString GetFilePath() const { return m_strFileName; }
  virtual CString GetFileName() const;   // the part after the last '/'
  virtual CString GetFileTitle() const;  // the file name without its extension
  virtual void SetFilePath(const char* lpszNewName) { m_strFileName = lpszNewName; }

  static void Rename(const char* lpszOldName, const char* lpszNewName);  // throws
  static void Remove(const char* lpszFileName);                          // throws

 protected:
  [[noreturn]] void ThrowErrno(int nErrno) const;
  void CheckOpen() const;  // throws invalidFile when closed

  int m_fd = -1;
  CString m_strFileName;
};

// A file in memory. Growable by default (nGrowBytes steps); an attached
// buffer with nGrowBytes 0 is fixed (writing beyond it throws
// CMemoryException*). Memory the file allocates comes from malloc; Detach
// hands it to the caller, who frees it with free().
class CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  explicit CMemFile(unsigned int nGrowBytes = 1024);
  CMemFile(unsigned char* lpBuffer, unsigned int nBufferSize, unsigned int nGrowBytes = 0);
  ~CMemFile() override;

  // Uses lpBuffer as the file's data (its length = nBufferSize). With
  // nGrowBytes > 0 the file owns the buffer (it must come from malloc) and
  // may reallocate it; with 0 the caller keeps it.
  void Attach(unsigned char* lpBuffer, unsigned int nBufferSize, unsigned int nGrowBytes = 0);
  // Gives up the buffer (the caller owns it from now on) and empties the file.
  unsigned char* Detach();

  bool Open(const char*, unsigned int, CFileException* = nullptr) override;  // not supported
  void Close() override;
  void Abort() override { Close(); }
  void Flush() override {}
  unsigned int Read(void* lpBuf, unsigned int nCount) override;
  void Write(const void* lpBuf, unsigned int nCount) override;
  uint64_t Seek(int64_t lOff, unsigned int nFrom) override;
  uint64_t GetPosition() const override { return m_nPosition; }
  uint64_t GetLength() const override { return m_nFileSize; }
  void SetLength(uint64_t dwNewLen) override;
  bool IsOpen() const override { return true; }

 private:
  void GrowFile(uint64_t dwNewLen);
  void Free();

  unsigned char* m_lpBuffer = nullptr;
  uint64_t m_nBufferSize = 0;
  uint64_t m_nFileSize = 0;
  uint64_t m_nPosition = 0;
  unsigned int m_nGrowBytes = 1024;
  bool m_bAutoDelete = true;
};

// A buffered file with text lines. Text mode (the default, typeText) writes
// each "\n" as CR LF; ReadString accepts LF, CR LF and a lone CR as line
// ends in either mode. typeBinary leaves the bytes alone.
class CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)
 public:
  CStdioFile() = default;
  CStdioFile(const char* lpszFileName, unsigned int nOpenFlags);  // throws
  ~CStdioFile() override;

  bool Open(const char* lpszFileName, unsigned int nOpenFlags, CFileException* pError = nullptr) override;
  void Close() override;
  void Abort() override;
  void Flush() override;

  // One line without its line end; false at the end of the file.
  virtual bool ReadString(CString& rString);
  // Like fgets: up to nMax - 1 bytes, the line end given back as "\n"; null at the end.
  virtual char* ReadString(char* lpsz, unsigned int nMax);
  // Writes the text (no line end is added); "\n" becomes CR LF in text mode.
  virtual void WriteString(const char* lpsz);

  // Raw bytes. In text mode Read gives CR LF back as "\n".
  unsigned int Read(void* lpBuf, unsigned int nCount) override;
  void Write(const void* lpBuf, unsigned int nCount) override;
  uint64_t Seek(int64_t lOff, unsigned int nFrom) override;
  uint64_t GetPosition() const override;
  uint64_t GetLength() const override;
  void SetLength(uint64_t dwNewLen) override;
  bool IsOpen() const override { return m_pStream != nullptr; }

  FILE* m_pStream = nullptr;

 private:
  void CheckStream() const;
  bool m_bText = true;
  bool m_bLastWasCR = false;  // text mode: the last byte written was CR
};
