// The class library's exceptions.
//
// They are thrown as pointers and caught as pointers, as the class
// library's callers expect:
//
//   try { ... AfxThrowUserException(); ... }
//   catch (CException* e) { ...; e->Delete(); }
//
// Always end a caught exception with e->Delete(), never `delete e`: the
// memory exception is one static object that Delete leaves alone.
#pragma once

#include "afx/CString.h"
#include "afx/Object.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(bool bAutoDelete = true) : m_bAutoDelete(bAutoDelete) {}
  ~CException() override = default;

  // Copies the message (cut to nMaxError - 1 bytes, zero-terminated) into
  // lpszError. False when the exception has no message. *pnHelpContext gets 0.
  virtual bool GetErrorMessage(char* lpszError, unsigned int nMaxError,
                               unsigned int* pnHelpContext = nullptr) const;
  // The message as a string (empty when there is none).
  CString GetErrorText() const;
  // Frees the exception unless it is a static one.
  void Delete();

  bool m_bAutoDelete;

 protected:
  // Helper for GetErrorMessage overrides.
  static bool CopyMessage(const char* text, char* lpszError, unsigned int nMaxError,
                          unsigned int* pnHelpContext);
};

// An exception with a fixed text.
class CSimpleException : public CException {
  DECLARE_DYNAMIC(CSimpleException)
 public:
  explicit CSimpleException(bool bAutoDelete = true) : CException(bAutoDelete) {}
  bool GetErrorMessage(char* lpszError, unsigned int nMaxError,
                       unsigned int* pnHelpContext = nullptr) const override;

 protected:
  virtual const char* MessageText() const { return nullptr; }
};

// The user was told already (or cancelled); callers stop quietly.
class CUserException : public CSimpleException {
  DECLARE_DYNAMIC(CUserException)
 public:
  using CSimpleException::CSimpleException;

 protected:
  const char* MessageText() const override;
};

class CMemoryException : public CSimpleException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  using CSimpleException::CSimpleException;

 protected:
  const char* MessageText() const override;
};

class CNotSupportedException : public CSimpleException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  using CSimpleException::CSimpleException;

 protected:
  const char* MessageText() const override;
};

class CInvalidArgException : public CSimpleException {
  DECLARE_DYNAMIC(CInvalidArgException)
 public:
  using CSimpleException::CSimpleException;

 protected:
  const char* MessageText() const override;
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none = 0,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
    generic = genericException
  };

  explicit CFileException(int cause = none, int lOsError = -1, const char* lpszFileName = nullptr)
      : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName) {}

  // "Cannot open the file "<name>": the file was not found." and so on.
  bool GetErrorMessage(char* lpszError, unsigned int nMaxError,
                       unsigned int* pnHelpContext = nullptr) const override;

  // The cause that matches a C-library error number (errno).
  static int ErrnoToException(int nErrno);
  // Throws a file exception for errno nErrno, when it is nonzero.
  static void ThrowErrno(int nErrno, const char* lpszFileName = nullptr);
  // The class library's names for those: here the OS error is an errno.
  static int OsErrorToException(int lOsError) { return ErrnoToException(lOsError); }
  static void ThrowOsError(int lOsError, const char* lpszFileName = nullptr) {
    ThrowErrno(lOsError, lpszFileName);
  }

  int m_cause;
  int m_lOsError;  // errno, or -1
  CString m_strFileName;
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum {
    none = 0,
    genericException,
    readOnly,
    endOfFile,
    writeOnly,
    badIndex,
    badClass,
    badSchema,
    bufferFull,
    generic = genericException
  };

  explicit CArchiveException(int cause = none, const char* lpszArchiveName = nullptr)
      : m_cause(cause), m_strFileName(lpszArchiveName) {}

  bool GetErrorMessage(char* lpszError, unsigned int nMaxError,
                       unsigned int* pnHelpContext = nullptr) const override;

  int m_cause;
  CString m_strFileName;
};

[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowMemoryException();  // throws the static CMemoryException
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowFileException(int cause, int lOsError = -1, const char* lpszFileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, const char* lpszArchiveName = nullptr);
