// Replacing a file in one step, with the cause of a failure (the form of
// WriteFileAtomic in win/files.h that says which step failed and why).
#pragma once

#include <cstddef>
#include <string>

namespace lxwin {

// Replaces the file at path with data in one step: the data is written
// beside the target, flushed to the disk and renamed over it, so the old file
// stays whole when anything fails (a full disk, a file-size limit, a folder
// that turned read-only), and no temporary file is left behind. The file gets
// the mode of the file it replaces (else 0666 less the umask); a symbolic
// link is written through. A file the user may not write (no write bit, or
// no right to write it) is refused (EACCES) and left as it is. False on failure with the last error set and,
// when given, a text saying why (message) and the step and errno (failure).
struct AtomicWriteFailure {
  enum Step { none, create, write, rename };
  Step step = none;
  int error = 0;         // errno
  std::string tempPath;  // a temporary file that could not be removed, else empty
};
bool WriteFileAtomic(const std::string& path, const std::string& data, std::string* message,
                     AtomicWriteFailure* failure);
// The same for a block of bytes that is not held in a string.
bool WriteBytesAtomic(const std::string& path, const void* bytes, size_t size, std::string* message,
                      AtomicWriteFailure* failure);

// Called with the target when the new content is complete and on the disk,
// just before it is put in place (tests make failures there). Returns the
// hook it replaces; null for none.
using ReplaceStepHook = void (*)(const std::string& path);
ReplaceStepHook SetReplaceStepHook(ReplaceStepHook hook);

}  // namespace lxwin
