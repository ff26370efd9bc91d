/*
 * Carries out Windows file, path, folder and error calls with POSIX system calls and
 * std::filesystem. Paths from callers first go through NativePath, and a failing errno becomes a
 * Windows code in ErrorFromErrno or ErrorForPath, which ends up in a last-error value kept per
 * thread. Many successful calls leave that value as it was, so it tells something only right after
 * a failure. WriteBytesAtomic and the overwriting branch of CopyFileA fill a temporary file beside
 * the target and then rename it, so readers see the old or the new content. State shared by
 * threads is a path override behind a mutex and a few atomic callback pointers.
 */
#include "win/files.h"
#include "win/shellfolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "win/memory.h"
#include "win/replace.h"

namespace fs = std::filesystem;

namespace {

// One value per thread, so a failure in one thread can't overwrite the code another thread is
// about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// Guards g_moduleOverride, a string that one thread may replace while another copies it.
std::mutex g_moduleLock;
// Empty means no override: GetModuleFileNameA then asks /proc for the program's path.
std::string g_moduleOverride;

// Null means no sink is installed. Users load the pointer once into a local and test and call that
// copy, so a concurrent change can't turn it null between the two.
std::atomic<lxwin::DebugOutputSink> g_debugSink{nullptr};
std::atomic<lxwin::BeepSink> g_beepSink{nullptr};

// The text points to a string literal, so a pointer handed out by FindErrorText stays valid for
// the whole run.
struct ErrorTextEntry {
  DWORD code;
  const char* text;
};

// The system's English texts of the codes this layer reports.
const ErrorTextEntry kErrorTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33,
     "The process cannot access the file because another process has locked a portion of "
     "the file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {82, "The directory or file cannot be created."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {145, "The directory is not empty."},
    {158, "The segment is already unlocked."},
    {161, "The specified path is invalid."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {223, "The file size exceeds the limit allowed and cannot be saved."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1015,
     "The registry is corrupted. The structure of one of the files containing registry "
     "data is corrupted, or the system's memory image of the file is corrupted, or the "
     "file could not be recovered because the alternate copy or log was absent or "
     "corrupted."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1460, "This operation returned because the timeout period expired."},
};

// Linear search of the table; null tells the caller that the code has no text, which ErrorText and
// FormatMessageA handle differently.
const char* FindErrorText(DWORD code) {
  for (const auto& e : kErrorTexts)
    if (e.code == code) return e.text;
  return nullptr;
}

// Lets a failing call set the code and return in one statement. FALSE is 0, so functions returning
// a UINT, such as GetTempFileNameA, can use it too.
BOOL Fail(DWORD code) {
  t_lastError = code;
  return FALSE;
}

// True for folders as well as files. stat follows symbolic links, so a link whose target is gone
// counts as missing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A bare name such as "a.txt" has an empty parent, which stands for the current folder; "." makes
// it usable in stat and open.
std::string ParentOf(const std::string& path) {
  fs::path p(path);
  fs::path parent = p.parent_path();
  if (parent.empty()) return ".";
  return parent.string();
}

// ENOENT is "file not found" when the folder exists, else "path not found".
DWORD ErrorForPath(int err, const std::string& path) {
  // With "/a/b/c" missing, the result is "file not found" if /a/b is a folder and "path not found"
  // if it isn't. The check runs after the failed call, so it describes the folder as it is now.
  if (err == ENOENT) return IsDir(ParentOf(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  return lxwin::ErrorFromErrno(err);
}

// Copies a result string into a caller's buffer with the system's size rule:
// the length without NUL when it fits, else the size needed with NUL.
DWORD CopyOut(const std::string& s, DWORD size, LPSTR buffer, LPSTR* filePart) {
  // For "/tmp/" (5 characters) a buffer of 6 is enough and the result is 5; a buffer of 5 stays
  // untouched and the result is 6. A caller sees the failure by a result larger than the size it
  // passed.
  if (!buffer || size < s.size() + 1) return static_cast<DWORD>(s.size() + 1);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  if (filePart) {
    // The pointer leads into the caller's buffer, just past the last slash, and so lives only as
    // long as that buffer.
    const char* slash = std::strrchr(buffer, '/');
    *filePart = slash ? const_cast<char*>(slash + 1) : buffer;
  }
  return static_cast<DWORD>(s.size());
}

// "/home/u//" becomes "/home/u". The size test keeps the root "/" from turning into an empty
// string.
std::string StripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Works on the text alone once the current folder is put in front: from /w, "a/../b/" gives
// "/w/b". Nothing has to exist and links are not resolved. If the current folder can't be found,
// the path is normalized as given.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) p = fs::path(path);
  return StripTrailingSlashes(p.lexically_normal().string());
}

// GetModuleFileNameA returns the buffer size itself when it cuts the path, so a result of at least
// that size is refused here rather than used as a wrong folder. Empty means unknown.
std::string ProgramFolder() {
  char buffer[4096];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return std::string();
  return ParentOf(buffer);
}

// Empty parts are dropped: "/usr/bin::/bin" split at ':' gives two entries, and an empty string
// gives none.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(sep, start);
    // The last part has no separator after it, so it runs to the end of the string.
    std::string part = s.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
    if (!part.empty()) parts.push_back(part);
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return parts;
}

// An unset variable and one set to nothing both come back empty, so callers treat them alike.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// HOME comes first so that a user can redirect it; the password database is the fallback, and "/"
// keeps the result from being empty.
std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()))
    if (pw->pw_dir) return pw->pw_dir;
  return "/";
}

// A write may take fewer bytes than asked, so the loop moves on by what was taken. On false, errno
// still holds the cause, and part of the data may already be written.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      // A signal interrupted the call before it wrote anything, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Copies from the current offsets until the end of the input. On false, errno comes from the
// failing read or write; callers must save it before closing the descriptors.
bool CopyData(int in, int out) {
  char buffer[65536];
  for (;;) {
    ssize_t r = ::read(in, buffer, sizeof buffer);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return true;
    if (!WriteAll(out, buffer, static_cast<size_t>(r))) return false;
  }
}

// Opens a new file beside target with a unique name (mode 0666 less the
// umask). Returns the descriptor, or -1 with errno set.
int OpenTempBeside(const std::string& target, std::string& tempPath) {
  // The counter keeps threads of this process apart and the process id keeps processes apart.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For "/d/a.txt" in process 4100 the first name is "/d/a.txt.~tmp4100_0". Staying in the
    // target's folder keeps the later rename within one file system in the usual case.
    tempPath = target + ".~tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // O_EXCL makes the creation fail if the name is taken, so a file of someone else is never
    // opened. Only that failure leads to another attempt.
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A rename is an entry in the folder, so the folder itself must be flushed for it to survive a
// power loss. The result is ignored because the new file is already in place by then.
void SyncFolderOf(const std::string& path) {
  int dfd = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Errors

DWORD GetLastError() { return t_lastError; }

// Affects the calling thread only.
void SetLastError(DWORD code) { t_lastError = code; }

namespace lxwin {

// Maps by errno alone and doesn't touch the last error. ENOENT always gives "file not found" here;
// ErrorForPath is the one that looks at the folder to tell the two cases apart.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    // Both mean that the way to the file can't be followed: a part of it is not a folder, or its
    // links go round in a loop.
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EFBIG:
      return 223;  // the file is larger than the limit allows
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
      return ERROR_BUSY;
    // Linux reports this when a program file that is being executed is opened for writing.
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case ENOTSUP:
      return ERROR_NOT_SUPPORTED;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Gives a text for any code: 2000, which the table lacks, becomes "Unknown error 2000.". No line
// end is added, unlike in FormatMessageA.
std::string ErrorText(DWORD code) {
  if (const char* t = FindErrorText(code)) return t;
  return "Unknown error " + std::to_string(code) + ".";
}

// Null gives an empty string, which callers check for. Each backslash becomes a slash, so a Linux
// name that contains a backslash can't be reached through these calls. Drive letters are kept as
// plain text: "C:\a" becomes "C:/a", a relative path here.
std::string NativePath(const char* path) {
  std::string s = path ? path : "";
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Null or an empty path removes the override. The path is not checked for existence.
void SetModuleFileNameOverride(const char* path) {
  std::lock_guard<std::mutex> lock(g_moduleLock);
  g_moduleOverride = path ? NativePath(path) : std::string();
}

// Reads to the end with no size limit; ReadBoundedFile is the one for input of unknown size. A
// folder can be opened for reading on Linux, so it is refused after the open. On failure data is
// empty, err (if given) holds the errno and the last error its Windows code; on success the last
// error is left alone.
bool ReadFileBytes(const std::string& pathIn, std::string& data, int* err) {
  const std::string path = NativePath(pathIn.c_str());
  data.clear();
  auto fail = [&](int e) {
    if (err) *err = e;
    t_lastError = ErrorForPath(e, path);
    return false;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return fail(e);
  }
  char buffer[65536];
  for (;;) {
    ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r < 0) {
      if (errno == EINTR) continue;
      // Saved before close, which may change errno.
      const int e = errno;
      ::close(fd);
      data.clear();
      return fail(e);
    }
    if (r == 0) break;
    data.append(buffer, static_cast<size_t>(r));
  }
  ::close(fd);
  if (err) *err = 0;
  return true;
}

// Accepts only a regular file of at most limit bytes. The limit is checked against the reported
// size before anything is read and again for each block, since the size may change in between.
// Refusals use EISDIR, EINVAL and EFBIG, which BoundedReadProblem turns into words.
bool ReadBoundedFile(const std::string& pathIn, std::string& data, size_t limit, int* err) {
  const std::string path = NativePath(pathIn.c_str());
  data.clear();
  auto fail = [&](int e) {
    if (err) *err = e;
    t_lastError = ErrorForPath(e, path);
    return false;
  };
  // not blocking: opening a FIFO for reading would wait for its writer
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fail(errno);
  struct stat st;
  // Checked on the open descriptor rather than on the path, so the file that is tested is the file
  // that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int e = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return fail(e);
  }
  // A file of exactly limit bytes is accepted.
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return fail(EFBIG);
  }
  // Comes after the size check, so a huge file can't cause a huge allocation.
  data.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      const int e = errno;
      ::close(fd);
      data.clear();
      return fail(e);
    }
    if (r == 0) break;
    // With a limit of 100000 and 65536 bytes held, a block of 40000 would make 105536, so the
    // whole read is refused and what was read is dropped. Checking before the append keeps data
    // within the limit.
    if (data.size() + static_cast<size_t>(r) > limit) {  // grew while being read
      ::close(fd);
      data.clear();
      return fail(EFBIG);
    }
    data.append(buffer, static_cast<size_t>(r));
  }
  ::close(fd);
  if (err) *err = 0;
  return true;
}

// Tells the refusals of ReadBoundedFile from other read errors by errno value alone, so it makes
// sense only for an err that function returned.
bool IsBoundedReadRefusal(int err) { return err == EINVAL || err == EISDIR || err == EFBIG; }

// The limit is shown in whole units of 1048576 bytes, rounded down: 16777216 >> 20 gives 16. Other
// values get the general text of their Windows code.
std::string BoundedReadProblem(int err, size_t limit) {
  if (err == EINVAL) return "it is not a regular file";
  if (err == EISDIR) return "it is a folder, not a regular file";
  if (err == EFBIG) return "it is larger than " + std::to_string(limit >> 20) + " MB";
  return ErrorText(ErrorFromErrno(err));
}

namespace {
// Read on each write without a lock; null means no hook.
std::atomic<ReplaceStepHook> g_replaceHook{nullptr};
}  // namespace

// Returns the previous hook so that the caller can put it back afterwards.
ReplaceStepHook SetReplaceStepHook(ReplaceStepHook hook) { return g_replaceHook.exchange(hook); }

// Passes the string's bytes on by length, so embedded NULs are written too.
bool WriteFileAtomic(const std::string& path, const std::string& data, std::string* message,
                     AtomicWriteFailure* failure) {
  return WriteBytesAtomic(path, data.data(), data.size(), message, failure);
}

// Until the final rename the old file is untouched, so a failure before it loses nothing. The
// order is fixed: write, set the mode, flush, name, close, rename, flush the folder. On failure
// the optional message and failure record describe the step, the errno and any temporary file that
// was left behind.
bool WriteBytesAtomic(const std::string& pathIn, const void* bytes, size_t size, std::string* message,
                      AtomicWriteFailure* failure) {
  std::string path = NativePath(pathIn.c_str());
  std::string temp;
  // temp must be empty here unless a named temporary file is really left on disk, because its name
  // goes into the message and the failure record.
  auto fail = [&](int err, AtomicWriteFailure::Step step) {
    DWORD code = ErrorForPath(err, path);
    t_lastError = code;
    if (message) {
      *message = "Unable to write " + path + ": " + ErrorText(code);
      if (!temp.empty()) *message += " The temporary file " + temp + " could not be removed.";
    }
    if (failure) *failure = AtomicWriteFailure{step, err, temp};
    return false;
  };
  // Cleared first, so a record reused from an earlier call doesn't keep an old failure.
  if (failure) *failure = AtomicWriteFailure{};
  // Write through a symbolic link to the file it names.
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    // A rename onto the link would replace the link itself. If the link can't be resolved, the
    // path stays as given.
    fs::path target = fs::canonical(path, ec);
    if (!ec) path = target.string();
  }
  struct stat old;
  const bool hadOld = ::stat(path.c_str(), &old) == 0;
  if (hadOld && S_ISDIR(old.st_mode)) return fail(EISDIR, AtomicWriteFailure::create);
  // A file the user may not write is not replaced, though its folder would
  // let a new file take its name: one marked read-only (no write bit for
  // anyone) or one the user's rights do not let him write.
  if (hadOld && S_ISREG(old.st_mode) &&
      ((old.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0))
    return fail(EACCES, AtomicWriteFailure::create);

  // The new content goes into a file without a name in the target's folder
  // where the file system has them, so that no failure before the last step
  // can leave a temporary file behind (naming it at the end goes through
  // /proc); else into a named one beside it.
  int fd = ::access("/proc/self/fd", X_OK) == 0
               ? ::open(ParentOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
               : -1;
  // A file without a name vanishes when its descriptor is closed, so until it gets one there is
  // nothing to unlink.
  const bool unnamed = fd >= 0;
  if (!unnamed) {
    fd = OpenTempBeside(path, temp);
    if (fd < 0) {
      const int err = errno;
      // OpenTempBeside leaves the last name it tried in temp, but no file of ours has it.
      temp.clear();
      return fail(err, AtomicWriteFailure::create);
    }
  }
  // Common way out once a file is open. A successful unlink clears temp, so fail mentions the file
  // only when it stayed. The errno arrives as an argument, taken before close and unlink can
  // change it.
  auto abandon = [&](int err, AtomicWriteFailure::Step step) {
    if (fd >= 0) ::close(fd);
    if (!temp.empty() && ::unlink(temp.c_str()) == 0) temp.clear();
    return fail(err, step);
  };
  if (!WriteAll(fd, static_cast<const char*>(bytes), size)) return abandon(errno, AtomicWriteFailure::write);
  // Creation applies the umask but fchmod doesn't: an old file of mode 0664 under umask 022 would
  // come back as 0644 without this. The mask drops the file type bits and keeps the permission and
  // special bits.
  if (hadOld) ::fchmod(fd, old.st_mode & 07777);
  // The content must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an empty or partial file.
  if (::fsync(fd) != 0) return abandon(errno, AtomicWriteFailure::write);
  // Runs when the new content is complete but the target is still the old file. It gets the path
  // after link resolution.
  if (ReplaceStepHook hook = g_replaceHook.load()) hook(path);
  if (unnamed) {
    // Named beside the target only for the moment of the rename.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int linked = -1;
    // linkat can't replace an existing file, so the target's own name is no use here and a free
    // temporary name is sought. A taken name leads to the next counter value; other errors end the
    // loop.
    for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
      static std::atomic<unsigned> counter{0};
      temp = path + ".~tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
      // AT_SYMLINK_FOLLOW makes the call link the open file behind the /proc entry instead of the
      // entry itself.
      linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno != EEXIST) break;
    }
    if (linked != 0) {
      const int err = errno;
      // No link was made, so there is no name to remove or to report.
      temp.clear();
      return abandon(err, AtomicWriteFailure::rename);
    }
  }
  const int closed = ::close(fd);
  // Set before the result is examined, so that abandon doesn't close the descriptor a second time;
  // its number might already belong to another thread's file.
  fd = -1;
  // Some file systems report a delayed write error only at close, so the target is not replaced
  // after a failed one.
  if (closed != 0) return abandon(errno, AtomicWriteFailure::write);
  // rename swaps the name in one step: whoever opens the path gets the old file or the new one,
  // whole.
  if (::rename(temp.c_str(), path.c_str()) != 0) return abandon(errno, AtomicWriteFailure::rename);
  SyncFolderOf(path);
  t_lastError = ERROR_SUCCESS;
  return true;
}

// For callers that don't need the failure record.
bool WriteFileAtomic(const std::string& path, const std::string& data, std::string* message) {
  return WriteFileAtomic(path, data, message, nullptr);
}

// Null turns the sink off; the previous one is returned so that it can be restored.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) { return g_debugSink.exchange(sink); }

BeepSink SetBeepSink(BeepSink sink) { return g_beepSink.exchange(sink); }

}  // namespace lxwin

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* arguments) {
  // Only the built-in table is served: a request for a caller's own format string is refused, even
  // when combined with the system flag.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & FORMAT_MESSAGE_FROM_STRING)) {
    t_lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  const char* text = FindErrorText(messageId);
  if (!text) {
    t_lastError = ERROR_MR_MID_NOT_FOUND;
    return 0;
  }
  // System messages end in CR LF. For code 5 the text is 17 characters and the result 19, so a
  // caller's buffer needs at least 20.
  std::string s = std::string(text) + "\r\n";
  // With this flag the buffer argument is really the address of a pointer, which receives the new
  // block. The caller owns the block and releases it with LocalFree; size is not used as a minimum
  // here.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    if (!buffer) {
      t_lastError = ERROR_INVALID_PARAMETER;
      return 0;
    }
    char* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, s.size() + 1));
    if (!block) return 0;
    std::memcpy(block, s.c_str(), s.size() + 1);
    *reinterpret_cast<char**>(buffer) = block;
    return static_cast<DWORD>(s.size());
  }
  // Nothing is written when the text doesn't fit, and the result is 0, not the size needed as in
  // CopyOut.
  if (!buffer || size < s.size() + 1) {
    t_lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}

// ---------------------------------------------------------------------------
// Module

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  // The override wins over the real program path. The module argument is not looked at, so the
  // answer is the same for every handle.
  std::string path;
  {
    // The lock covers just the copy, so it isn't held during the file system call below.
    std::lock_guard<std::mutex> lock(g_moduleLock);
    path = g_moduleOverride;
  }
  if (path.empty()) {
    std::error_code ec;
    // The link names the running program file, whatever the current folder is.
    path = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec || path.empty()) {
      t_lastError = ERROR_FILE_NOT_FOUND;
      return 0;
    }
  }
  if (!buffer || size == 0) {
    t_lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  // A path that doesn't fit is cut: "/opt/app/run" with size 8 gives "/opt/ap" and a NUL, and the
  // result is 8. A complete path gives a result below size, which is how ProgramFolder tells the
  // two apart.
  if (path.size() + 1 > size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    t_lastError = ERROR_INSUFFICIENT_BUFFER;
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  t_lastError = ERROR_SUCCESS;
  return static_cast<DWORD>(path.size());
}

// Only the program itself, asked for with null, has a handle; a named module is reported as not
// found.
HMODULE GetModuleHandleA(LPCSTR name) {
  if (name) {
    t_lastError = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  // Its address serves as a handle that is not null and stays the same for the whole run. The
  // value behind it has no meaning.
  static int programModule;
  return reinterpret_cast<HMODULE>(&programModule);
}

// ---------------------------------------------------------------------------
// Attributes, search

DWORD GetFileAttributesA(LPCSTR pathIn) {
  // Attributes are worked out from stat, which follows links. A folder gets the directory flag
  // alone; other things get the archive flag, plus read-only where it applies.
  std::string path = lxwin::NativePath(pathIn);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    t_lastError = path.empty() ? ERROR_PATH_NOT_FOUND : ErrorForPath(errno, path);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  DWORD attrs = FILE_ATTRIBUTE_ARCHIVE;
  // Asks whether this user may write, so a file can be read-only for one user and not for another,
  // whatever its mode bits say.
  if (::access(path.c_str(), W_OK) != 0) attrs |= FILE_ATTRIBUTE_READONLY;
  return attrs;
}

// Builds the list of candidate paths first and then returns the first one that exists, as an
// absolute path. A match may be a folder, since Exists accepts both. The result follows CopyOut's
// size rule, and 0 means not found or an empty name.
DWORD SearchPathA(LPCSTR folder, LPCSTR nameIn, LPCSTR ext, DWORD size, LPSTR buffer,
                  LPSTR* filePart) {
  std::string name = lxwin::NativePath(nameIn);
  if (name.empty()) {
    t_lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  if (ext && *ext) {
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    // A dot counts only in the last part of the path: "lib.d/tool" with ".exe" becomes
    // "lib.d/tool.exe", while "tool.cfg" stays as it is.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += ext;
  }
  std::vector<std::string> candidates;
  // A rooted name is tried as it stands; the folders play no part.
  if (name[0] == '/') {
    candidates.push_back(name);
  } else {
    std::vector<std::string> folders;
    if (folder) {
      // A caller's list uses ';' as on Windows, whereas PATH below is split at ':'.
      folders = Split(lxwin::NativePath(folder), ';');
    } else {
      // Without a caller's list the order is the program's folder, the current folder, then PATH.
      // Earlier entries win, so changing the order can change which file is found.
      std::string prog = ProgramFolder();
      if (!prog.empty()) folders.push_back(prog);
      folders.push_back(".");
      for (const std::string& p : Split(Env("PATH"), ':')) folders.push_back(p);
    }
    for (const std::string& f : folders) candidates.push_back(f + "/" + name);
  }
  for (const std::string& c : candidates) {
    if (Exists(c)) {
      t_lastError = ERROR_SUCCESS;
      return CopyOut(Absolute(c), size, buffer, filePart);
    }
  }
  t_lastError = ERROR_FILE_NOT_FOUND;
  return 0;
}

// The path need not exist. An empty result from NativePath, from null or "", is refused rather
// than resolved to the current folder.
DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart) {
  std::string p = lxwin::NativePath(path);
  if (p.empty()) {
    t_lastError = ERROR_INVALID_NAME;
    return 0;
  }
  return CopyOut(Absolute(p), size, buffer, filePart);
}

// ---------------------------------------------------------------------------
// Folders and files

BOOL CreateDirectoryA(LPCSTR pathIn, void*) {
  // Creates one level only. The umask reduces the mode 0777.
  std::string path = StripTrailingSlashes(lxwin::NativePath(pathIn));
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (::mkdir(path.c_str(), 0777) != 0) {
    const int err = errno;
    if (err == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    // mkdir reports ENOENT for a missing parent, since the new folder itself is expected not to
    // exist.
    if (err == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(lxwin::ErrorFromErrno(err));
  }
  return TRUE;
}

// Removes only an empty folder. Trailing slashes are cut first so that ParentOf gives the
// containing folder.
BOOL RemoveDirectoryA(LPCSTR pathIn) {
  std::string path = StripTrailingSlashes(lxwin::NativePath(pathIn));
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (::rmdir(path.c_str()) != 0) {
    const int err = errno;
    // POSIX lets rmdir report a folder with content by either value.
    if (err == ENOTEMPTY || err == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY);
    // ENOTDIR has two causes. For "/d/f" with f a plain file, the parent is a folder and the name
    // is what is wrong; for "/d/f/x" the parent is that file, so the path is wrong.
    if (err == ENOTDIR) return Fail(IsDir(ParentOf(path)) ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
    return Fail(ErrorForPath(err, path));
  }
  return TRUE;
}

// Copies content, times and permission bits. With failIfExists it creates the target directly and
// exclusively; otherwise it fills a temporary file and renames it over the target. Each way out
// closes the source descriptor, and errno is saved before the closing.
BOOL CopyFileA(LPCSTR srcIn, LPCSTR dstIn, BOOL failIfExists) {
  const std::string src = lxwin::NativePath(srcIn);
  const std::string dst = lxwin::NativePath(dstIn);
  if (src.empty() || dst.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(ErrorForPath(errno, src));
  struct stat sst;
  if (::fstat(in, &sst) != 0 || S_ISDIR(sst.st_mode)) {
    ::close(in);
    return Fail(ERROR_ACCESS_DENIED);
  }
  struct stat dst_st;
  const bool dstExists = ::stat(dst.c_str(), &dst_st) == 0;
  if (dstExists) {
    // An early answer only; the target may still appear afterwards, which the exclusive open below
    // catches.
    if (failIfExists) {
      ::close(in);
      return Fail(ERROR_FILE_EXISTS);
    }
    if (S_ISDIR(dst_st.st_mode) || ::access(dst.c_str(), W_OK) != 0) {
      ::close(in);
      return Fail(ERROR_ACCESS_DENIED);
    }
    // Device and inode together identify a file, so this also catches two names or links leading
    // to the same one.
    if (dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino) {
      ::close(in);
      return Fail(ERROR_SHARING_VIOLATION);
    }
  }
  // Taken from the status read before the copying, since reading may move the source's access
  // time.
  const timespec times[2] = {sst.st_atim, sst.st_mtim};
  if (failIfExists) {
    int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, sst.st_mode & 0777);
    if (out < 0) {
      const int err = errno;
      ::close(in);
      return Fail(err == EEXIST ? ERROR_FILE_EXISTS : ErrorForPath(err, dst));
    }
    bool ok = CopyData(in, out);
    int err = ok ? 0 : errno;
    // Set after the last write, which would otherwise put the current time back.
    if (ok) ::futimens(out, times);
    // A close error counts only if the copy went well, so the first cause is the one reported.
    if (::close(out) != 0 && ok) {
      ok = false;
      err = errno;
    }
    ::close(in);
    // This call created the file itself, so removing the partial copy can't destroy anything
    // older.
    if (!ok) {
      ::unlink(dst.c_str());
      return Fail(lxwin::ErrorFromErrno(err));
    }
    return TRUE;
  }
  // Replace in one step: copy to a file beside the target, then rename.
  std::string temp;
  int out = OpenTempBeside(dst, temp);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return Fail(ErrorForPath(err, dst));
  }
  bool ok = CopyData(in, out);
  int err = ok ? 0 : errno;
  if (ok) {
    ::fchmod(out, sst.st_mode & 07777);
    ::futimens(out, times);
  }
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  ::close(in);
  // Reached only with complete data, so a failed copy leaves an existing target as it was.
  if (ok && ::rename(temp.c_str(), dst.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return Fail(lxwin::ErrorFromErrno(err));
  }
  return TRUE;
}

// Tries a plain rename and falls back to copy and delete when the target is on another file
// system. lstat is used so that a symbolic link is judged as itself and not as what it points to.
BOOL MoveFileExA(LPCSTR srcIn, LPCSTR dstIn, DWORD flags) {
  const std::string src = StripTrailingSlashes(lxwin::NativePath(srcIn));
  const std::string dst = StripTrailingSlashes(lxwin::NativePath(dstIn));
  if (src.empty() || dst.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  struct stat sst;
  if (::lstat(src.c_str(), &sst) != 0) return Fail(ErrorForPath(errno, src));
  struct stat dst_st;
  if (::lstat(dst.c_str(), &dst_st) == 0) {
    // Source and target may be the same file, which is no collision and needs no replace flag.
    const bool same = dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino;
    if (!same && !(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    // A folder is not replaced, even with the replace flag.
    if (!same && S_ISDIR(dst_st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  }
  if (::rename(src.c_str(), dst.c_str()) == 0) return TRUE;
  const int err = errno;
  // Only files are copied across file systems; a folder, or a move without the flag, ends with
  // "not the same device".
  if (err == EXDEV && !S_ISDIR(sst.st_mode) && (flags & MOVEFILE_COPY_ALLOWED)) {
    // The negated flag makes the copy refuse a target that appeared after the check above.
    // CopyFileA has already set the last error when it fails.
    if (!CopyFileA(src.c_str(), dst.c_str(), !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
    if (::unlink(src.c_str()) != 0) {
      const int uerr = errno;
      ::unlink(dst.c_str());
      return Fail(lxwin::ErrorFromErrno(uerr));
    }
    return TRUE;
  }
  // The source was found a moment ago, so ENOENT most likely means that the target's folder is
  // missing; the target path then decides which "not found" code is given.
  return Fail(ErrorForPath(err, err == ENOENT ? dst : src));
}

// May cross file systems but doesn't replace an existing target.
BOOL MoveFileA(LPCSTR src, LPCSTR dst) { return MoveFileExA(src, dst, MOVEFILE_COPY_ALLOWED); }

// Folders are turned away with "access denied"; RemoveDirectoryA is the call for them.
BOOL DeleteFileA(LPCSTR pathIn) {
  const std::string path = lxwin::NativePath(pathIn);
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (IsDir(path)) return Fail(ERROR_ACCESS_DENIED);
  if (::unlink(path.c_str()) != 0) return Fail(ErrorForPath(errno, path));
  return TRUE;
}

// The current folder belongs to the whole process, so this changes how relative paths resolve in
// all threads.
BOOL SetCurrentDirectoryA(LPCSTR pathIn) {
  const std::string path = lxwin::NativePath(pathIn);
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (::chdir(path.c_str()) != 0) {
    const int err = errno;
    // The path exists but leads to or through something that is not a folder.
    if (err == ENOTDIR) return Fail(ERROR_DIRECTORY);
    return Fail(ErrorForPath(err, path));
  }
  return TRUE;
}

// 0 means failure; otherwise the result follows CopyOut's rule, so a result larger than size asks
// for a bigger buffer.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) {
    t_lastError = lxwin::ErrorFromErrno(ec.value());
    return 0;
  }
  return CopyOut(cwd.string(), size, buffer, nullptr);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  // The library call fails when the configured folder doesn't exist or isn't one, and "/tmp" is
  // used then.
  std::string s = ec ? std::string("/tmp") : StripTrailingSlashes(tmp.string());
  // Callers append a file name directly, so the result ends in a slash; a plain "/" already does.
  if (s.back() != '/') s += '/';
  return CopyOut(s, size, buffer, nullptr);
}

// With unique other than 0 it only builds the name and creates nothing. With 0 it looks for a free
// number and leaves an empty file of that name, which holds the name until the caller deletes it.
// The buffer must have room for MAX_PATH characters, since no size is passed.
UINT GetTempFileNameA(LPCSTR folderIn, LPCSTR prefix, UINT unique, LPSTR buffer) {
  if (!buffer) return Fail(ERROR_INVALID_PARAMETER);
  std::string folder =
      folderIn && *folderIn ? StripTrailingSlashes(lxwin::NativePath(folderIn)) : std::string(".");
  // At most three characters of the prefix are used: "abcd" with number 0x1A2B gives
  // "abc1A2B.tmp".
  std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
  auto makeName = [&](UINT n) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
    std::string name = folder;
    name += '/';
    name += pre;
    name += hex;
    name += ".tmp";
    return name;
  };
  // Writes nothing when the name and its NUL exceed MAX_PATH.
  auto store = [&](const std::string& s) {
    if (s.size() + 1 > MAX_PATH) return false;
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return true;
  };
  if (unique != 0) {
    if (!store(makeName(unique))) return Fail(ERROR_FILENAME_EXCED_RANGE);
    return unique & 0xFFFF;
  }
  // Mixing time and process id makes processes start at different numbers, so they seldom compete
  // for the same names.
  UINT start = (static_cast<UINT>(GetTickCount()) ^ static_cast<UINT>(::getpid())) & 0xFFFF;
  for (UINT i = 0; i < 0xFFFF; ++i) {
    // Runs once through all 65535 numbers and leaves out 0, which would mean failure to the
    // caller. From start 65534 the first number is 65535 and the next is 1.
    UINT n = (start + i) % 0xFFFF + 1;  // 1..65535
    std::string name = makeName(n);
    // Checked before the file is created, so a name that can't be returned doesn't leave a file
    // behind, and the store below can't fail.
    if (name.size() + 1 > MAX_PATH) return Fail(ERROR_FILENAME_EXCED_RANGE);
    // O_EXCL makes the test for a free name and the creation one step, so two processes can't get
    // the same file.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      store(name);
      return n;
    }
    // Only a taken name is worth another number; a missing or protected folder would fail for each
    // of them.
    if (errno != EEXIST) return Fail(ErrorForPath(errno, name));
  }
  return Fail(ERROR_FILE_EXISTS);
}

// ---------------------------------------------------------------------------
// Shell folders

namespace {
// LX_APPDATA_DIR comes before XDG_DATA_HOME. A value that isn't absolute is dropped in favour of
// the folder under home, so the result doesn't depend on the current folder.
std::string UserDataFolder() {
  std::string folder = Env("LX_APPDATA_DIR");
  if (folder.empty()) folder = Env("XDG_DATA_HOME");
  if (folder.empty() || folder[0] != '/') folder = HomeFolder() + "/.local/share";
  return folder;
}

std::string CommonDataFolder() {
  std::string folder = Env("LX_COMMON_APPDATA_DIR");
  if (folder.empty())
    for (const std::string& d : Split(Env("XDG_DATA_DIRS"), ':'))
      if (!d.empty() && d[0] == '/') {
        // The list is in order of preference, so the first absolute entry is taken.
        folder = d;
        break;
      }
  if (folder.empty()) folder = "/usr/local/share";
  return folder;
}

// A folder of user-dirs.dirs (KEY="$HOME/Name" or an absolute path), else
// the home folder's fallback.
std::string UserDir(const char* key, const char* fallback) {
  // Reads the file anew on each call, so changes by the user take effect at once. If the file
  // can't be opened, the loop doesn't run and the fallback is used.
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = HomeFolder() + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  const std::string home = HomeFolder();
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    // The text before '=' must be exactly the key, so comment lines and longer or shorter keys are
    // passed over.
    if (eq == std::string::npos || line.compare(0, eq, key) != 0 || eq != std::strlen(key)) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // The file is not run through a shell, so this one variable is expanded by hand: with home
    // "/home/u", "$HOME/Desk" becomes "/home/u/Desk".
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    // A value that is still relative is ignored and the search goes on.
    if (!value.empty() && value[0] == '/') return value;
  }
  return home + "/" + fallback;
}
}  // namespace

// Picks a folder for the csidl, then checks or creates it according to the flags. The buffer must
// have room for MAX_PATH characters. It is made empty first, so after a failure it holds an empty
// string and not old data.
HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
  if (path) path[0] = '\0';
  if (!path) return E_INVALIDARG;
  std::string folder;
  // The low byte selects the folder; the higher bits carry flags, which are tested further down.
  switch (csidl & 0xFF) {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
      folder = UserDataFolder();
      break;
    case CSIDL_COMMON_APPDATA:
      folder = CommonDataFolder();
      break;
    case CSIDL_DESKTOP:
    case CSIDL_COMMON_DESKTOPDIRECTORY:
      folder = UserDir("XDG_DESKTOP_DIR", "Desktop");
      break;
    case CSIDL_PERSONAL:
    case CSIDL_COMMON_DOCUMENTS:
      folder = UserDir("XDG_DOCUMENTS_DIR", "Documents");
      break;
    case CSIDL_PROGRAMS:
      folder = UserDataFolder() + "/applications";
      break;
    case CSIDL_COMMON_PROGRAMS:
      folder = CommonDataFolder() + "/applications";
      break;
    default:
      return E_INVALIDARG;
  }
  folder = StripTrailingSlashes(lxwin::NativePath(folder.c_str()));
  if (folder.size() + 1 > MAX_PATH) return E_FAIL;
  if (!IsDir(folder)) {
    // Missing parents are created as well. The folder is tested again afterwards, because
    // something other than a folder may hold the name.
    if (csidl & CSIDL_FLAG_CREATE) {
      std::error_code ec;
      fs::create_directories(folder, ec);
      if (ec || !IsDir(folder)) {
        t_lastError = lxwin::ErrorFromErrno(ec ? ec.value() : ENOTDIR);
        return E_FAIL;
      }
    } else if (!(csidl & CSIDL_FLAG_DONT_VERIFY)) {
      t_lastError = ERROR_FILE_NOT_FOUND;
      return E_FAIL;
    }
  }
  std::memcpy(path, folder.c_str(), folder.size() + 1);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Debugger output, beeps and ticks

void OutputDebugStringA(LPCSTR text) {
  // A sink takes the text instead of stderr, not in addition to it.
  if (!text) return;
  if (lxwin::DebugOutputSink sink = g_debugSink.load()) {
    sink(text);
    return;
  }
  // Read once, at the first call that finds no sink; setting the variable later has no effect.
  static const bool enabled = std::getenv("LX_DEBUG_OUTPUT") != nullptr;
  if (enabled) std::fputs(text, stderr);
}

// Without a sink it does nothing and still reports success.
BOOL MessageBeep(UINT type) {
  if (lxwin::BeepSink sink = g_beepSink.load()) sink(type);
  return TRUE;
}

ULONGLONG GetTickCount64() {
  using namespace std::chrono;
  // The steady clock doesn't jump when the system time is set, so differences between two calls
  // are reliable. The starting point is the clock's own and carries no date.
  return static_cast<ULONGLONG>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Keeps the low 32 bits, so it starts again at 0 after 2^32 ms, about 49.7 days. Unsigned
// subtraction still works across that point: from 0xFFFFFFF0 to 0x10 gives 32.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }
