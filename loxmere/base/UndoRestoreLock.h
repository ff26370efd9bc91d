// The lock the undo journal holds while it writes a recorded state back
// into place (byte and block entries). The object model installs its write
// lock here, the lock drawing threads read the document under, so that a
// drawing never copies a record (a graticule, a collar, the fields of a
// map-type record) restored only in part. Without one installed nothing is
// taken. Entries of other kinds that write a state back (an image's
// pixels, a pointer an object draws through) hold it with CUndoRestoreScope.
#pragma once

void SetUndoRestoreLock(void (*lock)(), void (*unlock)());

// Holds the installed lock for its lifetime (nothing without one).
class CUndoRestoreScope {
 public:
  CUndoRestoreScope();
  ~CUndoRestoreScope();
  CUndoRestoreScope(const CUndoRestoreScope&) = delete;
  CUndoRestoreScope& operator=(const CUndoRestoreScope&) = delete;

 private:
  void (*m_unlock)();
};
