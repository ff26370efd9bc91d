// Files of the library: a file of bytes over an operating-system handle and a
// buffered text/binary stream over the same handle. Every failure of an open
// file is thrown as a numbered error; only Open reports through its result.
#pragma once

#include <cstdio>
#include <string>

namespace grd {

// Open flags.
enum : unsigned {
  GRD_FILE_READ = 0x0000,
  GRD_FILE_WRITE = 0x0001,
  GRD_FILE_READWRITE = 0x0002,
  GRD_FILE_ACCESS_MASK = 0x0003,
  GRD_FILE_SHARE_MASK = 0x0070,
  GRD_FILE_SHARE_READ = 0x0020,
  GRD_FILE_SHARE_WRITE = 0x0030,
  GRD_FILE_SHARE_READWRITE = 0x0040,
  GRD_FILE_NO_INHERIT = 0x0080,
  GRD_FILE_CREATE = 0x1000,
  GRD_FILE_NO_TRUNCATE = 0x2000,
  GRD_FILE_TEXT = 0x4000,
  GRD_FILE_BINARY = 0x8000,
};

class CGrdFile {
 public:
  CGrdFile() = default;
  CGrdFile(const CGrdFile&) = delete;
  CGrdFile& operator=(const CGrdFile&) = delete;
  // Closes the file if open. A failing close is reported, never thrown.
  virtual ~CGrdFile();

  virtual bool Open(const char* name, unsigned flags);
  virtual void Close();
  virtual unsigned Read(void* buffer, unsigned count);
  virtual void Write(const void* buffer, unsigned count);
  virtual long Seek(long offset, int origin);
  virtual long SeekToEnd() { return Seek(0, 2); }
  virtual long SeekToBegin() { return Seek(0, 0); }
  virtual long GetPosition();
  virtual long GetLength();

  bool IsOpen() const { return m_fd >= 0; }
  int GetHandle() const { return m_fd; }
  const char* GetFileName() const { return m_name.c_str(); }

  // The flags of the system's open call for the library's flags. Sharing
  // (0x0070) has no counterpart: files here are not locked against other
  // openers.
  static int SystemOpenFlags(unsigned flags);

 protected:
  // Closes the handle; the system error code on failure, 0 on success.
  int CloseHandle();
  int m_fd = -1;
  std::string m_name;
};

class CGrdStdioFile : public CGrdFile {
 public:
  CGrdStdioFile() = default;
  ~CGrdStdioFile() override;

  bool Open(const char* name, unsigned flags) override;
  void Close() override;
  unsigned Read(void* buffer, unsigned count) override;
  void Write(const void* buffer, unsigned count) override;
  long Seek(long offset, int origin) override;
  long GetPosition() override;

  // One line of at most size - 1 characters with its line end (fgets); null
  // at the end of the file.
  char* ReadString(char* buffer, int size);
  void WriteString(const char* text);

  // The stream mode chosen for the flags ("rt", "w+b", ...).
  static std::string StreamMode(unsigned flags);

  std::FILE* GetStream() const { return m_stream; }

 private:
  int CloseStream();
  bool IsText() const { return m_text; }
  bool m_text = false;
  std::FILE* m_stream = nullptr;
};

// Deletes a file; a failure throws 25061.
void DeleteGrdFile(const char* name);

}  // namespace grd
