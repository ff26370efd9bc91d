/*
 * Turns the causes of exceptions into message texts and throws the exceptions. The GetErrorMessage
 * versions all end in CopyMessage and differ only in where the text comes from: none in the base
 * class, the virtual MessageText for fixed texts, a switch over m_cause for files and archives.
 * The AfxThrow functions throw pointers, to a new heap object except for the memory exception, and
 * Delete tells the two apart by m_bAutoDelete. ErrnoToException translates system errors into the
 * causes of CFileException.
 */
#include "afx/Exceptions.h"

#include <cerrno>
#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// "the file "name"" or "an unnamed file".
CString FileNamePhrase(const CString& name, const char* unnamed) {
  if (name.IsEmpty()) return CString(unnamed);
  CString s;
  s.Format("\"%s\"", name);
  return s;
}

}  // namespace

bool CException::CopyMessage(const char* text, char* lpszError, unsigned int nMaxError,
                             unsigned int* pnHelpContext) {
  // Set first, so the caller gets 0 even when there is no message or no buffer.
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError > 0) {
    size_t n = text ? std::strlen(text) : 0;
    // One byte stays free for the terminator: with nMaxError 8, a text of 9 bytes is cut to 7. The
    // cut counts bytes, not characters.
    if (n > nMaxError - 1) n = nMaxError - 1;
    if (n) std::memcpy(lpszError, text, n);
    lpszError[n] = '\0';
  }
  // Tells whether a message exists, not whether it fitted; a call without a buffer can ask just
  // that.
  return text != nullptr && *text != '\0';
}

bool CException::GetErrorMessage(char* lpszError, unsigned int nMaxError,
                                 unsigned int* pnHelpContext) const {
  return CopyMessage(nullptr, lpszError, nMaxError, pnHelpContext);
}

CString CException::GetErrorText() const {
  char buf[1024];
  // The virtual call fetches the derived class's text, of which at most 1023 bytes fit in buf.
  if (!GetErrorMessage(buf, sizeof buf)) return CString();
  return CString(buf);
}

void CException::Delete() {
  // The virtual destructor frees the whole derived object. The caller must not touch the exception
  // after this call.
  if (m_bAutoDelete) delete this;
}

bool CSimpleException::GetErrorMessage(char* lpszError, unsigned int nMaxError,
                                       unsigned int* pnHelpContext) const {
  return CopyMessage(MessageText(), lpszError, nMaxError, pnHelpContext);
}

const char* CUserException::MessageText() const { return "The operation was stopped."; }
const char* CMemoryException::MessageText() const { return "There is not enough memory for this operation."; }
const char* CNotSupportedException::MessageText() const { return "This operation is not supported."; }
const char* CInvalidArgException::MessageText() const { return "An invalid argument was given to an operation."; }

bool CFileException::GetErrorMessage(char* lpszError, unsigned int nMaxError,
                                     unsigned int* pnHelpContext) const {
  CString f = FileNamePhrase(m_strFileName, "an unnamed file");
  CString text;
  switch (m_cause) {
    case none: text.Format("No error occurred while accessing %s.", f); break;
    case fileNotFound: text.Format("The file %s was not found.", f); break;
    case badPath: text.Format("The path of %s is not valid or one of its folders is missing.", f); break;
    case tooManyOpenFiles: text.Format("%s could not be opened: too many files are open.", f); break;
    case accessDenied: text.Format("Access to %s was denied.", f); break;
    case invalidFile: text.Format("%s is not open, or its handle is not valid.", f); break;
    case removeCurrentDir: text.Format("The current folder cannot be removed (%s).", f); break;
    case directoryFull: text.Format("%s could not be created: the folder is full.", f); break;
    case badSeek: text.Format("Moving to a position in %s failed.", f); break;
    case hardIO: text.Format("A hardware input/output error occurred while accessing %s.", f); break;
    case sharingViolation: text.Format("%s is in use by another program.", f); break;
    case lockViolation: text.Format("A part of %s is locked by another program.", f); break;
    case diskFull: text.Format("The disk is full while writing %s.", f); break;
    case endOfFile: text.Format("An attempt was made to read %s beyond its end.", f); break;
    default: text.Format("An unexpected error occurred while accessing %s.", f); break;
  }
  // Only a positive m_lOsError is an errno; -1 means that none is known. For a folder opened as a
  // file the text reads: Access to "/tmp" was denied. (Is a directory)
  if (m_cause != none && m_lOsError > 0) text.AppendFormat(" (%s)", std::strerror(m_lOsError));
  return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}

// Several errnos share one cause, so m_lOsError should be kept beside it for the exact reason. The
// causes removeCurrentDir, directoryFull, lockViolation and endOfFile do not come from here; code
// that wants them must name them itself.
int CFileException::ErrnoToException(int nErrno) {
  switch (nErrno) {
    case 0: return none;
    // ENOENT is also what the system reports for a missing folder on the way; CauseForOpenError in
    // File.cpp turns that case into badPath when opening.
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    // Opening a folder for writing fails with EISDIR, while opening it for reading succeeds and is
    // refused by OpenDescriptor with the same cause.
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
      return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return sharingViolation;
    // ESPIPE comes from seeking in something without positions, such as a pipe; EOVERFLOW from a
    // position too large for its type.
    case ESPIPE:
    case EOVERFLOW:
      return badSeek;
    case EIO: return hardIO;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return diskFull;
    default: return genericException;
  }
}

void CFileException::ThrowErrno(int nErrno, const char* lpszFileName) {
  if (nErrno != 0) AfxThrowFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

bool CArchiveException::GetErrorMessage(char* lpszError, unsigned int nMaxError,
                                        unsigned int* pnHelpContext) const {
  // An archive exception carries no errno, so unlike the file messages this one gets no system
  // text added.
  CString f = FileNamePhrase(m_strFileName, "the archive");
  CString text;
  switch (m_cause) {
    case none: text.Format("No error occurred while reading or writing %s.", f); break;
    case readOnly: text.Format("Tried to write to %s, which is open for reading.", f); break;
    case endOfFile: text.Format("Unexpected end of file while reading %s.", f); break;
    case writeOnly: text.Format("Tried to read from %s, which is open for writing.", f); break;
    case badIndex: text.Format("%s has a bad format: it refers to an object that is not there.", f); break;
    case badClass: text.Format("%s contains an object of an unknown or unexpected kind.", f); break;
    case badSchema: text.Format("%s contains an object of a version this program cannot read.", f); break;
    case bufferFull: text.Format("The buffer for %s is full.", f); break;
    default: text.Format("An unexpected error occurred while reading or writing %s.", f); break;
  }
  return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}

void AfxThrowUserException() { throw new CUserException; }

void AfxThrowMemoryException() {
  // One static object: throwing must not need memory.
  static CMemoryException s_memoryException(false);
  // Constructed on the first call with m_bAutoDelete false; later calls throw the same object
  // again, so nothing about a single failure may be stored in it.
  throw &s_memoryException;
}

void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }

void AfxThrowFileException(int cause, int lOsError, const char* lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, const char* lpszArchiveName) {
  throw new CArchiveException(cause, lpszArchiveName);
}
