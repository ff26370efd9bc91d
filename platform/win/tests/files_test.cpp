/*
 * Checks the system-named calls for files, folders, errors, shell folders, memory blocks and ticks
 * against a real file system. Path tests work in a TempDir and read the last error straight after
 * the failing call, before another call can replace it. State that outlives a test, such as the
 * current folder, the module name override and the sinks, is put back by a guard or by hand.
 * Failures of the atomic replace are made in a forked child, so that limits, mounts and dropped
 * capabilities end with it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "failing_writes.h"
#include "temp_dir.h"
#include "win/replace.h"
#include "win/shellfolders.h"
#include "win/win.h"

using lxtest::ReadBytes;
using lxtest::ScopedEnv;
using lxtest::TempDir;
using lxtest::WriteBytes;

namespace fs = std::filesystem;

namespace {

// Restores the current folder and the module override after a test.
class CwdGuard {
 public:
  CwdGuard() : m_old(fs::current_path()) {}
  ~CwdGuard() {
    fs::current_path(m_old);
    lxwin::SetModuleFileNameOverride(nullptr);
  }

 private:
  fs::path m_old;
};

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_FILE_EXISTS);
  // Differs from both codes, so a thread that never stored its result would be noticed.
  DWORD other = 1234;
  std::thread([&] {
    SetLastError(ERROR_ACCESS_DENIED);
    other = GetLastError();
  }).join();
  EXPECT_EQ(other, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
}

// EEXIST becomes ERROR_ALREADY_EXISTS, which folder creation and moving report. CopyFileA answers
// ERROR_FILE_EXISTS for an existing target (see the Copy test), so that case does not follow this
// table.
TEST(LastError, ErrnoMapsToSystemCodes) {
  struct Case {
    int err;
    long code;
  } cases[] = {{ENOENT, ERROR_FILE_NOT_FOUND},
               {ENOTDIR, ERROR_PATH_NOT_FOUND},
               {EACCES, ERROR_ACCESS_DENIED},
               {EEXIST, ERROR_ALREADY_EXISTS},
               {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
               {ENOSPC, ERROR_DISK_FULL},
               {0, ERROR_SUCCESS}};
  for (const auto& c : cases) EXPECT_EQ(lxwin::ErrorFromErrno(c.err), static_cast<DWORD>(c.code));
}

TEST(FormatMessage, GivesTheSystemsTextWithCrLf) {
  char buffer[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_FILE_EXISTS, 0, buffer, sizeof buffer, nullptr);
  EXPECT_STREQ(buffer, "The file exists.\r\n");
  EXPECT_EQ(n, std::strlen(buffer));
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer that
  // receives the block. The caller owns the block and releases it with LocalFree, which returns
  // null on success.
  char* block = nullptr;
  n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                     ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&block), 0, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "The system cannot find the file specified.\r\n");
  EXPECT_EQ(LocalFree(block), nullptr);
  // A code without a text gives length 0.
  EXPECT_EQ(
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, buffer, sizeof buffer, nullptr),
      0u);
  // The text has 18 characters and a terminator, so 5 bytes are refused outright instead of
  // receiving a cut text.
  EXPECT_EQ(
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_EXISTS, 0, buffer, 5, nullptr),
      0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // ErrorText gives the same kind of sentence without the line end, so it can close a longer
  // message.
  EXPECT_EQ(lxwin::ErrorText(ERROR_ACCESS_DENIED), "Access is denied.");
}

TEST(ModuleFileName, IsTheRunningProgramOrTheOverride) {
  CwdGuard guard;
  char buffer[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  ASSERT_GT(n, 0u);
  // On Linux this link names the executable of the running process.
  EXPECT_EQ(std::string(buffer), fs::read_symlink("/proc/self/exe").string());
  lxwin::SetModuleFileNameOverride("/opt/Loxmere/loxmere");
  n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "/opt/Loxmere/loxmere");
  // The length leaves out the terminator.
  EXPECT_EQ(n, 20u);
  char small[8];
  // A cut name returns the buffer size, 8, although only 7 characters and the terminator are
  // stored. The caller recognises the cut by that value and by the last error.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 8u);
  EXPECT_STREQ(small, "/opt/Lo");  // cut and terminated
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Attributes, FoldersFilesAndMissingPaths) {
  TempDir dir;
  WriteBytes(dir / "file.txt", "x");
  EXPECT_EQ(GetFileAttributesA(dir.Path().c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  DWORD a = GetFileAttributesA((dir / "file.txt").c_str());
  ASSERT_NE(a, INVALID_FILE_ATTRIBUTES);
  // Only the folder bit is tested for a file; its other attribute bits are left open.
  EXPECT_EQ(a & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetFileAttributesA((dir / "none.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The system reports ENOENT both for a missing file and for a missing folder on the way to it.
  // The two need different codes here, so the errno table alone cannot give the answer.
  EXPECT_EQ(GetFileAttributesA((dir / "nofolder/none.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // The system's separator is accepted.
  const std::string backslashed = dir.Path() + "\\file.txt";
  EXPECT_NE(GetFileAttributesA(backslashed.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Folders, CreateAndRemoveWithTheSystemsErrors) {
  TempDir dir;
  const std::string sub = dir / "sub";
  EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only the last level is created; a missing parent is an error and is not made on the way.
  EXPECT_FALSE(CreateDirectoryA((dir / "a/b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A trailing separator is allowed.
  EXPECT_TRUE(CreateDirectoryA((dir.Path() + "\\second\\").c_str(), nullptr));
  EXPECT_TRUE(fs::is_directory(dir / "second"));

  WriteBytes(sub + "/f", "x");
  // A folder with content is refused, so the file inside has to go before the folder can.
  EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(DeleteFileA(sub.c_str()));  // a folder is not a file
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(DeleteFileA((sub + "/f").c_str()));
  EXPECT_FALSE(DeleteFileA((sub + "/f").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
  EXPECT_FALSE(fs::exists(sub));
}

TEST(Copy, FailIfExistsKeepsTheTargetAndReportsFileExists) {
  TempDir dir;
  const std::string src = dir / "map.ini", dst = dir / "copy.ini";
  WriteBytes(src, "[Loxmere]\r\nLogPerInch=1000000\r\n");
  WriteBytes(dst, "user copy");
  // A mode that the common umask of 022 would not produce for a new file (that gives 0644), so a
  // copy that ignored the source's mode would be noticed.
  ASSERT_EQ(::chmod(src.c_str(), 0640), 0);
  EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadBytes(dst), "user copy");

  EXPECT_TRUE(CopyFileA(src.c_str(), (dir / "new.ini").c_str(), TRUE));
  EXPECT_EQ(ReadBytes(dir / "new.ini"), ReadBytes(src));
  // The copy takes over the time of the last change as well as the mode.
  EXPECT_EQ(fs::last_write_time(dir / "new.ini"), fs::last_write_time(src));
  struct stat st;
  ASSERT_EQ(::stat((dir / "new.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  EXPECT_TRUE(CopyFileA(src.c_str(), dst.c_str(), FALSE));  // replaces
  EXPECT_EQ(ReadBytes(dst), ReadBytes(src));
  // The source, copy.ini and new.ini: a temporary file left by the replacing copy would make it 4.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);

  EXPECT_FALSE(CopyFileA((dir / "missing").c_str(), dst.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(CopyFileA(src.c_str(), (dir / "no/such/folder.ini").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Copying a file onto itself must fail before the target is opened for writing, since that would
  // empty the source; the next check reads it back.
  EXPECT_FALSE(CopyFileA(src.c_str(), src.c_str(), FALSE));
  EXPECT_EQ(ReadBytes(src), "[Loxmere]\r\nLogPerInch=1000000\r\n");
  EXPECT_FALSE(CopyFileA(src.c_str(), dir.Path().c_str(), FALSE));  // onto a folder
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Move, RefusesAnExistingTargetUnlessAskedToReplace) {
  TempDir dir;
  const std::string a = dir / "map.vkm", b = dir / "map.bak";
  WriteBytes(a, "new");
  WriteBytes(b, "old");
  // The plain rename of the system replaces a target silently, so the refusal has to come from
  // MoveFileA itself.
  EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(ReadBytes(b), "old");
  EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadBytes(b), "new");
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(MoveFileA(b.c_str(), a.c_str()));
  EXPECT_EQ(ReadBytes(a), "new");
  // The target exists here too, but the missing source decides the error.
  EXPECT_FALSE(MoveFileA(b.c_str(), a.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(CurrentFolder, SetAndGet) {
  CwdGuard guard;
  TempDir dir;
  ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
  char buffer[MAX_PATH * 4];
  DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  // The system gives the current folder with symbolic links resolved, hence the comparison with
  // the canonical path.
  EXPECT_EQ(fs::path(buffer), fs::canonical(dir.Path()));
  EXPECT_EQ(n, std::strlen(buffer));
  char tiny[2];
  // On success the result is the length without the terminator; when the buffer is too small it is
  // the size needed with it. A result not below the buffer size therefore means the path was not
  // stored.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), n + 1);  // size needed
  EXPECT_FALSE(SetCurrentDirectoryA((dir / "missing").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Lays out one folder for each place a search can look in: program, current folder and two PATH
// entries, with data/ as a folder that is found only when named. The members depend on their
// order: m_guard notes the current folder before the constructor body changes it, and m_path is
// built from m_dir.
class SearchPathTest : public ::testing::Test {
 protected:
  SearchPathTest() {
    for (const char* f : {"prog", "cwd", "path1", "path2", "data"}) fs::create_directory(m_dir / f);
    lxwin::SetModuleFileNameOverride((m_dir / "prog/loxmere").c_str());
    fs::current_path(m_dir / "cwd");
  }

  std::string Search(const char* folder, const char* name, const char* ext = nullptr) {
    char buffer[MAX_PATH * 4];
    char* part = nullptr;
    DWORD n = SearchPathA(folder, name, ext, sizeof buffer, buffer, &part);
    if (n == 0) return "<none>";
    EXPECT_EQ(n, std::strlen(buffer));
    EXPECT_EQ(std::string(part), fs::path(buffer).filename().string());
    return buffer;
  }

  CwdGuard m_guard;
  TempDir m_dir;
  ScopedEnv m_path{"PATH", (m_dir / "path1").append(":").append(m_dir / "path2").c_str()};
};

TEST_F(SearchPathTest, WithAFolderLooksOnlyThere) {
  WriteBytes(m_dir / "data/map.set", "x");
  // Lies in the program folder, where a search without a folder would find it; a hit for it below
  // would mean that a named folder does not limit the search.
  WriteBytes(m_dir / "prog/other.set", "x");
  EXPECT_EQ(Search((m_dir / "data").c_str(), "map.set"), m_dir / "data/map.set");
  EXPECT_EQ(Search((m_dir / "data").c_str(), "other.set"), "<none>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The extension is added to a name without one.
  EXPECT_EQ(Search((m_dir / "data").c_str(), "map", ".set"), m_dir / "data/map.set");
  // "folder\.." as the development tree probe builds it comes back normalised.
  const std::string up = m_dir.Path() + "\\data\\..\\data";
  EXPECT_EQ(Search(up.c_str(), "map.set"), m_dir / "data/map.set");
}

// The file is added from the last place searched to the first, and the earlier copies stay. Each
// new hit therefore shows that its place comes before all those already filled.
TEST_F(SearchPathTest, WithoutAFolderTriesProgramCurrentThenPath) {
  WriteBytes(m_dir / "path2/a.ini", "x");
  EXPECT_EQ(Search(nullptr, "a.ini"), m_dir / "path2/a.ini");
  WriteBytes(m_dir / "path1/a.ini", "x");
  EXPECT_EQ(Search(nullptr, "a.ini"), m_dir / "path1/a.ini");
  WriteBytes(m_dir / "cwd/a.ini", "x");
  EXPECT_EQ(Search(nullptr, "a.ini"), m_dir / "cwd/a.ini");
  WriteBytes(m_dir / "prog/a.ini", "x");
  EXPECT_EQ(Search(nullptr, "a.ini"), m_dir / "prog/a.ini");
  EXPECT_EQ(Search(nullptr, "b.ini"), "<none>");
}

TEST_F(SearchPathTest, ABufferTooSmallGetsTheSizeNeeded) {
  WriteBytes(m_dir / "data/map.ini", "x");
  const std::string full = m_dir / "data/map.ini";
  char small[4];
  // The size needed includes the terminator. The part pointer may be null when the caller does not
  // want it.
  EXPECT_EQ(SearchPathA((m_dir / "data").c_str(), "map.ini", nullptr, sizeof small, small, nullptr),
            full.size() + 1);
}

TEST(TempFiles, NamesAreUniqueAndCreated) {
  TempDir dir;
  char a[MAX_PATH], b[MAX_PATH];
  // With number 0 the call picks a free number and creates the file, which keeps the second call
  // from getting the same name. The returned number is not 0 unless it failed.
  UINT ua = GetTempFileNameA(dir.Path().c_str(), "lxmore", 0, a);
  UINT ub = GetTempFileNameA(dir.Path().c_str(), "lxmore", 0, b);
  ASSERT_NE(ua, 0u);
  ASSERT_NE(ub, 0u);
  EXPECT_STRNE(a, b);
  EXPECT_TRUE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  // Only the first three characters of the prefix are used: "lxmore" becomes "lxm".
  EXPECT_EQ(fs::path(a).filename().string().substr(0, 3), "lxm");
  EXPECT_EQ(fs::path(a).extension(), ".tmp");
  // The given number is written in hexadecimal after the prefix, so "x" and 0xAB give xAB.tmp.
  EXPECT_EQ(GetTempFileNameA(dir.Path().c_str(), "x", 0xAB, a), 0xABu);
  EXPECT_EQ(std::string(a), dir / "xAB.tmp");
  EXPECT_FALSE(fs::exists(a));  // a given number only forms the name
  char tmp[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof tmp, tmp), 0u);
  // The path ends with a separator, so a file name can be appended directly.
  EXPECT_EQ(tmp[std::strlen(tmp) - 1], '/');
}

TEST(AtomicWrite, ReplacesTheFileInOneStepAndKeepsItsMode) {
  TempDir dir;
  const std::string path = dir / "map.set";
  WriteBytes(path, "old");
  // The replacement is a new file, so its mode must be carried over from the old one; 0600 differs
  // from what a usual umask would give.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  std::string message;
  ASSERT_TRUE(lxwin::WriteFileAtomic(path, "new content", &message)) << message;
  EXPECT_EQ(ReadBytes(path), "new content");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only map.set remains, without the temporary file it was written through.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  // A folder in the way fails without touching it.
  fs::create_directory(dir / "folder");
  EXPECT_FALSE(lxwin::WriteFileAtomic(dir / "folder", "x", &message));
  EXPECT_NE(message.find("Unable to write"), std::string::npos);
  EXPECT_FALSE(lxwin::WriteFileAtomic(dir / "no/such/file", "x", &message));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// A replace that fails as a disk makes it fail keeps the old file byte for
// byte, leaves nothing else in the folder and says why.
class AtomicWriteFailures : public ::testing::TestWithParam<lxtest::DiskFailure> {};

// Everything between arranging the failure and checking the result happens in the child. Test
// macros there would record failures in the child's copy of the test state only, so the verdict
// travels as the exit code: 0 for success, 1 for a failed check, kChildSkipped when the failure
// cannot be made, -1 when the child died.
TEST_P(AtomicWriteFailures, KeepTheOldFileAndSayWhy) {
  const lxtest::DiskFailure& c = GetParam();
  TempDir dir;
  const std::string folder = dir / "maps";
  fs::create_directory(folder);
  const int code = lxtest::RunInChild([&] {
    // Must come before the old file is written: the small disk is mounted over the folder and
    // would hide a file already there.
    if (!c.arrange(folder)) return lxtest::kChildSkipped;
    const std::string path = folder + "/map.set";
    const std::string old = "old content\r\n";
    WriteBytes(path, old);
    std::string message;
    lxwin::AtomicWriteFailure failure;
    // Comes after the old file is written, so that the failure meets only the save under test.
    lxtest::Arm(c);
    // 1 MiB is well beyond the 64 KiB that the size limit and the small disk allow. In the third
    // case the size does not matter, as the folder turns read-only once the content is complete.
    const bool ok = lxwin::WriteFileAtomic(path, std::string(1 << 20, 'n'), &message, &failure);
    ::chmod(folder.c_str(), 0755);
    int bad = 0;
    // Reports each broken expectation on stderr and goes on, so that one run shows them all.
    auto check = [&](bool sound, const char* what) {
      if (!sound) std::fprintf(stderr, "%s: %s\n", c.name, what), bad = 1;
    };
    check(!ok, "the replace answered success");
    check(ReadBytes(path) == old, "the old file changed");
    // With the folder read-only, removing an entry is refused just as the rename is, yet nothing
    // may remain beside the old file.
    check(std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 1,
          "something was left beside the file");
    // The text is rebuilt from the errno of the case, so the message must name the path and the
    // true cause, not that of a later clean-up step.
    check(message == "Unable to write " + path + ": " + lxwin::ErrorText(lxwin::ErrorFromErrno(c.error)),
          message.c_str());
    // An empty tempPath states that no temporary file had to be left behind.
    check(failure.error == c.error && failure.tempPath.empty(), "another cause, or a temporary file kept");
    return bad;
  });
  if (code == lxtest::kChildSkipped)
    GTEST_SKIP() << c.name << ": this machine cannot make the failure (a small disk needs root)";
  EXPECT_EQ(code, 0) << c.name;
}

// Makes one test for each entry of kDiskFailures, named after the entry; a new entry there is
// tested without changes here.
INSTANTIATE_TEST_SUITE_P(Cases, AtomicWriteFailures, ::testing::ValuesIn(lxtest::kDiskFailures),
                         lxtest::DiskFailureName);

TEST(ShellFolders, UserAndCommonDataFolders) {
  TempDir dir;
  char path[MAX_PATH];
  {
    ScopedEnv app("LX_APPDATA_DIR", (dir / "appdata").c_str());
    // Without CSIDL_FLAG_CREATE a missing folder is a failure, and the buffer is set to an empty
    // string instead of keeping old content.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_FAIL);  // missing
    EXPECT_STREQ(path, "");
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), dir / "appdata");
    EXPECT_TRUE(fs::is_directory(dir / "appdata"));
  }
  {
    ScopedEnv app("LX_APPDATA_DIR", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", (dir.Path() + "/xdg/").c_str());
    // 0x801A is CSIDL_FLAG_CREATE (0x8000) with CSIDL_APPDATA (0x1A), so the folder is made on the
    // way.
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x801A, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), dir / "xdg");  // no trailing separator
  }
  {
    ScopedEnv common("LX_COMMON_APPDATA_DIR", nullptr);
    // The list starts with a colon and so has an empty first entry. It must be passed over, and
    // the first real entry wins.
    ScopedEnv dirs("XDG_DATA_DIRS",
                   (":" + dir.Path() + "/first:" + dir.Path() + "/second").c_str());
    // 0x8023 is CSIDL_FLAG_CREATE with CSIDL_COMMON_APPDATA (0x23).
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x8023, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), dir / "first");
  }
  {
    ScopedEnv common("LX_COMMON_APPDATA_DIR", (dir / "common").c_str());
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path),
              S_OK);
    EXPECT_EQ(std::string(path), dir / "common");
  }
  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x07, nullptr, 0, path), E_INVALIDARG);  // start-up: none here
}

TEST(ShellFolders, DesktopDocumentsAndLaunchersFollowTheUsersFolders) {
  TempDir dir;
  const std::string home = dir.Path() + "/home";
  fs::create_directories(home + "/.config");
  fs::create_directories(home + "/Bureau");
  // Exists beside Bureau, so that the results below show the configured name winning over the
  // default; the last check needs it as the fallback.
  fs::create_directories(home + "/Desktop");
  fs::create_directories(dir.Path() + "/docs");
  // Covers both forms of a value, one starting with $HOME and one absolute, among a comment line
  // and a key that is not asked for.
  std::ofstream(home + "/.config/user-dirs.dirs")
      << "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"" << dir.Path()
      << "/docs\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
  ScopedEnv h("HOME", home.c_str());
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  ScopedEnv app("LX_APPDATA_DIR", nullptr);
  ScopedEnv data("XDG_DATA_HOME", (dir.Path() + "/data").c_str());
  ScopedEnv common("LX_COMMON_APPDATA_DIR", (dir.Path() + "/prefix/share").c_str());
  char path[MAX_PATH];
  // The two launcher folders do not exist, so their cases pass CSIDL_FLAG_DONT_VERIFY to get the
  // path all the same.
  const struct {
    int csidl;
    std::string expected;
  } cases[] = {
      {CSIDL_DESKTOP, home + "/Bureau"},
      {CSIDL_COMMON_DESKTOPDIRECTORY, home + "/Bureau"},  // the all-users desktop is the user's
      {CSIDL_PERSONAL, dir.Path() + "/docs"},
      {CSIDL_COMMON_DOCUMENTS, dir.Path() + "/docs"},
      {CSIDL_PROGRAMS | CSIDL_FLAG_DONT_VERIFY, dir.Path() + "/data/applications"},
      {CSIDL_COMMON_PROGRAMS | CSIDL_FLAG_DONT_VERIFY, dir.Path() + "/prefix/share/applications"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SHGetFolderPathA(nullptr, c.csidl, nullptr, 0, path), S_OK) << c.csidl;
    EXPECT_EQ(std::string(path), c.expected) << c.csidl;
  }
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, 0, path), E_FAIL);  // not made yet
  // without user-dirs.dirs: the folders under home
  fs::remove(home + "/.config/user-dirs.dirs");
  // The same call gave Bureau above, so the answer must come from the file's present state and not
  // be remembered.
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOP, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), home + "/Desktop");
}

// Global because the sinks set below are lambdas without captures, which can reach no local
// variable.
std::vector<std::string> g_debugLines;
std::vector<UINT> g_beeps;

TEST(Sinks, DebugOutputAndBeepsGoWhereTheTestSays) {
  g_debugLines.clear();
  g_beeps.clear();
  // Setting a sink returns the one before it, which is kept here to be put back.
  auto oldDebug = lxwin::SetDebugOutputSink([](const char* t) { g_debugLines.push_back(t); });
  auto oldBeep = lxwin::SetBeepSink([](UINT type) { g_beeps.push_back(type); });
  OutputDebugStringA("Initializing map.ini\n");
  // Null text must not reach the sink, which would build a string from it; the check below expects
  // a single line.
  OutputDebugStringA(nullptr);
  EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
  lxwin::SetDebugOutputSink(oldDebug);
  lxwin::SetBeepSink(oldBeep);
  EXPECT_EQ(g_debugLines, std::vector<std::string>{"Initializing map.ini\n"});
  EXPECT_EQ(g_beeps, (std::vector<UINT>{MB_ICONEXCLAMATION, 0xFFFFFFFF}));
  // With the default sinks nothing is recorded.
  OutputDebugStringA("dropped");
  MessageBeep(MB_OK);
  EXPECT_EQ(g_debugLines.size(), 1u);
  EXPECT_EQ(g_beeps.size(), 2u);
}

TEST(Ticks, CountMillisecondsForward) {
  const DWORD t0 = GetTickCount();
  const ULONGLONG l0 = GetTickCount64();
  Sleep(20);
  // The unsigned difference stays right when the 32-bit count wraps: from 0xFFFFFFF0 to 5 it gives
  // 21.
  EXPECT_GE(GetTickCount() - t0, 20u);
  EXPECT_GE(GetTickCount64() - l0, 20u);
}

TEST(MemoryBlocks, AllocateLockResizeAndFree) {
  HGLOBAL block = GlobalAlloc(GHND, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 16u);
  auto* p = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);  // zero-initialised
  std::memcpy(p, "0123456789abcdef", 16);
  // GlobalUnlock returns FALSE both when the last lock is released and when the block was not
  // locked. Only the last error tells them apart: NO_ERROR for the first, ERROR_NOT_LOCKED for the
  // second.
  EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

  // Growing may move the block, so from here on only the new handle and a pointer locked anew are
  // used.
  HGLOBAL bigger = GlobalReAlloc(block, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_NE(bigger, nullptr);
  EXPECT_EQ(GlobalSize(bigger), 4096u);
  auto* q = static_cast<unsigned char*>(GlobalLock(bigger));
  EXPECT_EQ(std::memcmp(q, "0123456789abcdef", 16), 0);
  // GMEM_ZEROINIT clears the added bytes, while the first 16 keep their content.
  EXPECT_EQ(q[4095], 0);
  GlobalUnlock(bigger);
  EXPECT_EQ(GlobalFree(bigger), nullptr);
  int foreign = 0;
  // GlobalFree returns null on success and the handle itself on failure, so a pointer it did not
  // allocate comes back unchanged.
  EXPECT_EQ(GlobalFree(&foreign), &foreign);  // not ours: handed back
  EXPECT_EQ(GlobalSize(&foreign), 0u);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

}  // namespace
