/*
 * Checks the registry calls against a store kept as a text file in a temporary folder. The fixture
 * points LX_REGISTRY_FILE at that file and resets the registry; the first call after a reset reads
 * the file. Keys and values are then held in memory, and changes go to the file as they are made,
 * or when a batch ends. Tests that want proof that something reached the file therefore call
 * Reload before reading it back. Others damage, block or replace the file, then check both the
 * error returned and the bytes left on disk.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "win/win.h"

using lxtest::ReadBytes;
using lxtest::ScopedEnv;
using lxtest::TempDir;
using lxtest::WriteBytes;

namespace {

const char kSettings[] = "Software\\Veltmark\\Loxmere\\7\\Settings";

// Gives a test its own empty store. m_dir has to be declared before m_env, whose value is a path
// in that folder, and the reset in the constructor body runs once the variable is set. The
// destructor body resets again while both members still exist, so no keys are carried over to the
// next test.
class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() : m_env("LX_REGISTRY_FILE", (m_dir / "store").c_str()) { lxwin::RegistryReset(); }
  ~RegistryTest() override { lxwin::RegistryReset(); }

  std::string StorePath() const { return m_dir / "store"; }

  // Drops everything held in memory, so the next call reads the file again.
  void Reload() { lxwin::RegistryReset(); }

  // The caller closes the handle. A failure is recorded with EXPECT because ASSERT cannot be used
  // in a function that returns a value; the result is then whatever the call left in key.
  static HKEY Create(HKEY root, const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  // The size passed includes the NUL, as the system expects for REG_SZ: "abcdef" is stored as 7
  // bytes. A null name sets the key's default value.
  static LONG SetString(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  }

  static LONG SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  }

  // Gives "<missing>" both when the query fails and when the value has another type. The size that
  // comes back counts the NUL, so one is taken off, and a size of 0 gives an empty string.
  static std::string GetString(HKEY key, const char* name) {
    char buffer[512] = {};
    DWORD size = sizeof buffer, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
      return "<missing>";
    return std::string(buffer, size ? size - 1 : 0);
  }

  static DWORD GetDword(HKEY key, const char* name) {
    // Starts as a number that no test here stores, so a failed query cannot pass for a good read.
    DWORD value = 0xDEADBEEF, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    return value;
  }

  TempDir m_dir;
  ScopedEnv m_env;
};

TEST_F(RegistryTest, StringsDwordsAndBinaryRoundTripThroughTheStoreFile) {
  HKEY key = Create(HKEY_CURRENT_USER, kSettings);
  // Holds the characters that a format with one quoted line per value has to escape: backslashes,
  // quotes, line ends, a tab and a control byte. The blank after \x01 is needed, because the e of
  // "end" would otherwise be read as a further hex digit.
  const std::string tricky = "C:\\maps\\\"quoted\" text\r\nline two\ttab \x01 end";
  ASSERT_EQ(SetString(key, "DefaultPath", tricky), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "MRUSize", 4), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "Big", 0xFFFFFFFFu), ERROR_SUCCESS);
  const BYTE blob[] = {0, 1, 0x7F, 0x80, 0xFF};
  ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, nullptr, "default text"), ERROR_SUCCESS);
  RegCloseKey(key);

  // Without this the reads below would be answered from memory and would say nothing about the
  // file.
  Reload();
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetString(key, "DefaultPath"), tricky);
  EXPECT_EQ(GetDword(key, "MRUSize"), 4u);
  EXPECT_EQ(GetDword(key, "Big"), 0xFFFFFFFFu);
  // An empty name and the null name used for storing both mean the default value.
  EXPECT_EQ(GetString(key, ""), "default text");
  BYTE got[16];
  DWORD size = sizeof got, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, got, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  ASSERT_EQ(size, sizeof blob);
  EXPECT_EQ(std::memcmp(got, blob, sizeof blob), 0);
  RegCloseKey(key);

  // The store is readable text, one line per value.
  const std::string text = ReadBytes(StorePath());
  // Backslashes in a section header are written singly; the doubled ones here are just C++
  // escapes.
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Veltmark\\Loxmere\\7\\Settings]\n"),
            std::string::npos);
  // Numbers are written as eight hex digits, padded with zeros.
  EXPECT_NE(text.find("\"MRUSize\"=dword:00000004\n"), std::string::npos);
  EXPECT_NE(text.find("\"Blob\"=hex:00,01,7f,80,ff\n"), std::string::npos);
  EXPECT_NE(text.find("@=\"default text\"\n"), std::string::npos);
}

TEST_F(RegistryTest, ReadsAStoreWrittenByHand) {
  // CR LF and CR line ends, comments, blank lines, spacing around '='.
  WriteBytes(StorePath(),
             "; made by hand\r\n"
             "[HKEY_CURRENT_USER\\Software\\Veltmark\\Loxmere\\7\\Settings]\r\n"
             "\"LocalDir\"=\"/srv/maps\"\r\n"
             "\"HandleSize\" = dword:3f\r"
             "\r"
             "[HKEY_CLASSES_ROOT\\.vkm]\n"
             "@=\"Loxmere.Map\"\n"
             "[HKEY_LOCAL_MACHINE\\Software\\Empty]\n");
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetString(key, "LocalDir"), "/srv/maps");
  // Fewer than eight hex digits are accepted: 3f is 3 * 16 + 15 = 63.
  EXPECT_EQ(GetDword(key, "HandleSize"), 63u);
  RegCloseKey(key);
  char value[64];
  LONG size = sizeof value;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".vkm", value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "Loxmere.Map");
  // The size counts the NUL: 11 characters and one more.
  EXPECT_EQ(size, 12);
  // A section header without any values is enough to make the key exist.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Empty", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(lxwin::RegistryLoadProblem(), "");
}

TEST_F(RegistryTest, KeyAndValueNamesCompareWithoutCaseAndKeepTheirCase) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Veltmark\\MixedCase");
  ASSERT_EQ(SetDword(key, "MaxView", 1), ERROR_SUCCESS);
  // Replaces the 1 set above instead of adding a second value. The first spelling stays, as the
  // enumeration below shows.
  ASSERT_EQ(SetDword(key, "MAXVIEW", 0), ERROR_SUCCESS);  // same value
  RegCloseKey(key);

  HKEY other;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\veltmark\\MIXEDCASE", 0, KEY_READ, &other),
            ERROR_SUCCESS);
  EXPECT_EQ(GetDword(other, "maxview"), 0u);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(other, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 1u);
  char name[32];
  DWORD nameSize = sizeof name;
  ASSERT_EQ(RegEnumValueA(other, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "MaxView");
  RegCloseKey(other);

  HKEY parent;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\VELTMARK", 0, KEY_READ, &parent),
            ERROR_SUCCESS);
  // The call above replaced the buffer size with the length of the name it found, so the size has
  // to be set again. The 7 of "MaxView" would be too small for "MixedCase".
  nameSize = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(parent, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "MixedCase");
  RegCloseKey(parent);
}

TEST_F(RegistryTest, CreateMakesEveryMissingKeyAndReportsWhatItDid) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "A\\B\\C", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  // B was made on the way to C by the call before, so this opens it, whatever the case of the
  // path.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a\\b", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  // A subkey relative to an open key.
  HKEY child = Create(key, "D");
  RegCloseKey(child);
  RegCloseKey(key);

  Reload();  // empty keys survive in the store
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A\\B\\C", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A\\B\\D", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // key still holds the value of a closed handle here; the check that follows shows that a failed
  // open sets it to null.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A\\X", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // The roots are separate trees.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, QueriesFollowTheSystemsSizeRules) {
  HKEY key = Create(HKEY_CURRENT_USER, kSettings);
  ASSERT_EQ(SetString(key, "Name", "abcdef"), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // Size query without a buffer.
  ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // A buffer that is too small: nothing copied, the size needed returned.
  char small[4] = {'x', 'x', 'x', 'x'};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 7u);
  // Exactly the size needed.
  char exact[7];
  size = sizeof exact;
  ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(exact, "abcdef");
  // A string stored without its NUL still comes back terminated.
  ASSERT_EQ(RegSetValueExA(key, "NoNul", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3),
            ERROR_SUCCESS);
  // GetString takes one off the size, so getting all of "xyz" back means that the reported size
  // was 4 and counted the added NUL.
  EXPECT_EQ(GetString(key, "NoNul"), "xyz");
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A buffer without a size is refused, because the call could not know how much fits.
  EXPECT_EQ(
      RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), nullptr),
      ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
  // A closed handle is recognised and reported as such.
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, DeletingValuesAndKeys) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Veltmark\\Loxmere\\7\\Toolbars\\Bar1");
  ASSERT_EQ(SetDword(key, "Visible", 1), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "VISIBLE"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "Visible"), ERROR_FILE_NOT_FOUND);
  HKEY parent;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Veltmark\\Loxmere\\7", 0, KEY_ALL_ACCESS,
                          &parent),
            ERROR_SUCCESS);
  // A key with subkeys is not deleted by RegDeleteKeyA.
  EXPECT_EQ(RegDeleteKeyA(parent, "Toolbars"), ERROR_ACCESS_DENIED);
  // Takes the whole branch, Bar1 included, although a handle to Bar1 is still open.
  EXPECT_EQ(SHDeleteKeyA(parent, "toolbars"), ERROR_SUCCESS);
  // The open handle of a deleted key says so.
  EXPECT_EQ(SetDword(key, "Visible", 1), ERROR_KEY_DELETED);
  // Closing works even though the key is gone, so callers can close their handles in the usual
  // way.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  HKEY gone;
  EXPECT_EQ(RegOpenKeyExA(parent, "Toolbars", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  // Recreating the name gives a new key; the old handle stays dead.
  HKEY leaf = Create(parent, "Leaf");
  // An open handle does not keep a key from being deleted; leaf is still open at this point.
  EXPECT_EQ(RegDeleteKeyA(parent, "LEAF"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(parent, "Leaf"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(leaf);
  // Tree deletion without a subkey empties the key itself.
  HKEY sub = Create(parent, "Sub");
  RegCloseKey(sub);
  ASSERT_EQ(SetDword(parent, "X", 2), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(parent, nullptr), ERROR_SUCCESS);
  // Start at 9 so that the zeros checked below must come from the call.
  DWORD subKeys = 9, values = 9;
  ASSERT_EQ(RegQueryInfoKeyA(parent, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 0u);
  RegCloseKey(parent);
  // An empty path names the key itself, here the root.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // a root stays

  // Shows that the deletions were written to the file and not merely made in memory.
  Reload();
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Veltmark\\Loxmere\\7\\Toolbars", 0,
                          KEY_READ, &gone),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, EnumeratesSubkeysAlphabeticallyAndValuesInOrder) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Enum");
  // The names are created out of order, so the sorted result cannot come from the order of
  // creation.
  for (const char* name : {"delta", "Alpha", "charlie", "Bravo"}) RegCloseKey(Create(key, name));
  // "z" is set before "a", so finding "a" at index 1 below shows that values keep the order in
  // which they were set.
  ASSERT_EQ(SetDword(key, "z", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "a", "text"), ERROR_SUCCESS);
  std::vector<std::string> keys;
  char name[64];
  // Has no limit of its own: the loop ends when the call reports that no items are left, and any
  // other error ends the test. size is set anew on each pass because the call overwrites it with
  // the length of the name.
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(size, std::strlen(name));
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta"}));
  // "Alpha" needs 6 bytes with its NUL.
  DWORD tiny = 3;
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);

  DWORD nameSize = sizeof name, type = 0, dataSize = 0;
  // A null data buffer with a size asks for the size alone: 4 characters of "text" and the NUL
  // make 5.
  ASSERT_EQ(RegEnumValueA(key, 1, name, &nameSize, nullptr, &type, nullptr, &dataSize),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(dataSize, 5u);
  nameSize = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, 2, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DefaultValueOfASubkey) {
  // The way file associations are registered and checked.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".vkb", REG_SZ, "Loxmere.Map", 0), ERROR_SUCCESS);
  char value[32];
  LONG size = sizeof value;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".VKB", value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "Loxmere.Map");
  // Too small on purpose; the call puts the size needed in its place.
  size = 4;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".vkb", value, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 12);
  size = sizeof value;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".vki", value, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DamagedStoreIsReadAsFarAsPossibleReportedAndKept) {
  static const char kDamaged[] =
      "[HKEY_CURRENT_USER\\Software\\Good]\n"
      "\"Keep\"=dword:00000007\n"
      "this line is garbage\n"
      "\"Broken\"=dword:xyz\n"
      "\"Unclosed\"=\"text\n"
      "[HKEY_NOWHERE\\Software\\Lost]\n"
      "\"Lost\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\Software\\Good\\Child]\n"
      "@=\"still read\"\n"
      "\x00\xff\xfe binary junk\n";
  // The length is given because the text contains a NUL byte, at which a plain C string would end.
  // The 1 taken off is the NUL that the compiler adds.
  const std::string bytes(kDamaged, sizeof kDamaged - 1);
  WriteBytes(StorePath(), bytes);

  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Good", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(key, "Keep"), 7u);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Broken", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Good\\Child", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(GetString(key, nullptr), "still read");
  RegCloseKey(key);

  const std::string problem = lxwin::RegistryLoadProblem();
  EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;
  EXPECT_NE(problem.find("5 lines"), std::string::npos) << problem;
  EXPECT_NE(problem.find("line 3"), std::string::npos) << problem;
  EXPECT_NE(problem.find(StorePath() + ".bad"), std::string::npos) << problem;
  // The damaged file was kept before anything was written over it.
  EXPECT_EQ(ReadBytes(StorePath() + ".bad"), bytes);

  // The next write stores what could be read, in a clean store.
  HKEY good = Create(HKEY_CURRENT_USER, "Software\\Good");
  ASSERT_EQ(SetDword(good, "New", 1), ERROR_SUCCESS);
  RegCloseKey(good);
  Reload();
  // The write replaced the damaged text, so the fresh read finds nothing to report.
  EXPECT_EQ(lxwin::RegistryLoadProblem(), "");
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Good", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(key, "Keep"), 7u);
  EXPECT_EQ(GetDword(key, "New"), 1u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, RandomBytesDoNotCrashTheReader) {
  // A fixed seed, so the test itself does not vary its input between runs.
  CrtRandom random(99);
  for (int round = 0; round < 20; ++round) {
    std::string bytes;
    const int n = random() % 2000;
    for (int i = 0; i < n; ++i) {
      // Mostly characters of the format, so that lines get far into the parser.
      static const char alphabet[] = "[]\\\"=@:,;\n\r hexdword()0123456789abcdefHKEY_CURRENT_USER";
      // Three bytes out of four come from the alphabet and the rest can be any byte, NUL included.
      // The 1 taken off keeps the alphabet's closing NUL out of the choice.
      bytes += random() % 4 ? alphabet[random() % (sizeof alphabet - 1)]
                            : static_cast<char>(random() & 0xFF);
    }
    WriteBytes(StorePath(), bytes);
    Reload();
    HKEY key;
    // The result is not checked, since random text may or may not contain this key; the call is
    // there to make the registry read the file.
    RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key);
    (void)lxwin::RegistryLoadProblem();
    // Whatever the file held, the registry has to stay usable and writable afterwards.
    HKEY created = Create(HKEY_CURRENT_USER, "Software\\After");
    EXPECT_EQ(SetDword(created, "ok", 1), ERROR_SUCCESS);
    RegCloseKey(created);
  }
}

// Runs f while files of this process may grow to at most limit bytes, so
// that a write fails part-way as on a full disk (binds root as well).
template <class F>
void WithFileSizeLimit(rlim_t limit, F f) {
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Comes before the limit is set: going over it raises SIGXFSZ, which by default ends the
  // process. With the signal ignored, the write returns an error that the code under test can
  // handle.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Lowers just the soft limit. The hard limit stays as it was, so the old value can be set again
  // without special rights.
  small.rlim_cur = limit;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit is lifted after f returns, so f should hold no more than the write that is meant to
  // fail. It applies to the whole process, not to one file.
  f();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // A directory iterator gives its entries in no set order, so they are sorted to be comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(RegistryTest, AWriteThatFailsPartWayLeavesTheStoreWhole) {
  HKEY key = Create(HKEY_CURRENT_USER, kSettings);
  // The long value makes the store larger than the 200 bytes allowed below, so rewriting it stops
  // part-way.
  ASSERT_EQ(SetString(key, "Before", std::string(300, 'b')), ERROR_SUCCESS);
  const std::string before = ReadBytes(StorePath());
  ASSERT_GT(before.size(), 300u);
  // The error concerns the file: the value itself is kept in memory, which is why the later write
  // brings "After" to the store as well.
  WithFileSizeLimit(200, [&] { EXPECT_EQ(SetString(key, "After", "more"), ERROR_CANTWRITE); });
  EXPECT_EQ(ReadBytes(StorePath()), before);
  EXPECT_EQ(FolderEntries(m_dir.Path()), std::vector<std::string>{"store"});  // no temp left
  // Once writing works again the next change stores everything.
  ASSERT_EQ(SetDword(key, "Later", 3), ERROR_SUCCESS);
  RegCloseKey(key);
  Reload();
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetString(key, "After"), "more");
  EXPECT_EQ(GetDword(key, "Later"), 3u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, AReadOnlyFolderFailsTheWriteAndKeepsTheStore) {
  if (lxtest::RunningAsRoot()) GTEST_SKIP() << "permissions do not bind root";
  HKEY key = Create(HKEY_CURRENT_USER, kSettings);
  ASSERT_EQ(SetDword(key, "Before", 1), ERROR_SUCCESS);
  const std::string before = ReadBytes(StorePath());
  // Takes away the right to create files in the folder, while the store file itself keeps its own
  // permissions. The mode is set back right after the write, so that the folder can be cleaned up.
  ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0555), 0);
  EXPECT_EQ(SetDword(key, "After", 2), ERROR_CANTWRITE);
  ::chmod(m_dir.Path().c_str(), 0755);
  EXPECT_EQ(ReadBytes(StorePath()), before);
  EXPECT_EQ(FolderEntries(m_dir.Path()), std::vector<std::string>{"store"});
  RegCloseKey(key);
}

TEST_F(RegistryTest, AStoreThatCannotBeReadIsNeverWrittenOver) {
  // A folder where the store file should be: it cannot be read as a file.
  ASSERT_TRUE(std::filesystem::create_directory(StorePath()));
  // Shows at the end whether the contents of the folder were left alone.
  WriteBytes(StorePath() + "/inside", "x");
  // This is the first call after the reset, so asking for the problem has to read the store by
  // itself.
  EXPECT_NE(lxwin::RegistryLoadProblem().find("could not be read"), std::string::npos);
  // Creating the key reports success although nothing can be saved; the error comes with the value
  // set next.
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Other");
  EXPECT_EQ(SetDword(key, "W", 2), ERROR_CANTWRITE);
  EXPECT_EQ(GetDword(key, "W"), 2u);  // held for this run
  RegCloseKey(key);
  EXPECT_TRUE(std::filesystem::is_directory(StorePath()));
  EXPECT_EQ(ReadBytes(StorePath() + "/inside"), "x");
}

TEST_F(RegistryTest, AStoreWithoutReadPermissionIsNeverWrittenOver) {
  if (lxtest::RunningAsRoot()) GTEST_SKIP() << "permissions do not bind root";
  const std::string content = "[HKEY_CURRENT_USER\\Software\\Secret]\n\"V\"=dword:00000001\n";
  WriteBytes(StorePath(), content);
  // The folder still allows files to be replaced, so the system would not stop a new store from
  // taking the place of this one. The refusal has to come from the registry code, which knows that
  // it could not read the old content.
  ASSERT_EQ(::chmod(StorePath().c_str(), 0000), 0);
  EXPECT_NE(lxwin::RegistryLoadProblem().find("could not be read"), std::string::npos);
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Other");
  EXPECT_EQ(SetDword(key, "W", 2), ERROR_CANTWRITE);
  RegCloseKey(key);
  ::chmod(StorePath().c_str(), 0644);
  // Works because read permission was given back just before.
  EXPECT_EQ(ReadBytes(StorePath()), content);
}

TEST_F(RegistryTest, ADamagedStoreThatCannotBeBackedUpIsNotWrittenOver) {
  // The backup name is taken by a folder, so no copy can be made.
  const std::string damaged = "[HKEY_CURRENT_USER\\Software\\A]\ngarbage\n";
  WriteBytes(StorePath(), damaged);
  // The copy would be made under this name.
  ASSERT_TRUE(std::filesystem::create_directory(StorePath() + ".bad"));
  const std::string problem = lxwin::RegistryLoadProblem();
  EXPECT_NE(problem.find("No copy"), std::string::npos) << problem;
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\A");
  // Writing now would lose the damaged text for good, as no copy of it exists, so the change stays
  // out of the file.
  EXPECT_EQ(SetDword(key, "W", 2), ERROR_CANTWRITE);
  RegCloseKey(key);
  EXPECT_EQ(ReadBytes(StorePath()), damaged);
}

TEST(RegistryPath, DefaultsToTheUsersConfigurationFolder) {
  TempDir dir;
  ScopedEnv file("LX_REGISTRY_FILE", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", dir.Path().c_str());
  // Needed after the two variables change, so that the path is worked out from them. The reset at
  // the end drops this store again before other tests run.
  lxwin::RegistryReset();
  EXPECT_EQ(lxwin::RegistryStorePath(), dir / "Veltmark/registry");
  HKEY key = nullptr;
  // No value is set here, so the file found below shows that creating a key is enough to write the
  // store.
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Veltmark", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(std::filesystem::exists(dir / "Veltmark/registry"));  // folder made on demand
  lxwin::RegistryReset();
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // Each thread has its own key, but all of them share one store file, and each change writes
      // the whole of it. A write made from an outdated state would lose the values of another
      // thread.
      const std::string path = "Software\\Threads\\T" + std::to_string(t);
      HKEY key = nullptr;
      RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key);
      for (DWORD i = 0; i < 25; ++i) {
        std::string name = "V";
        name += std::to_string(i);
        // Tells the threads apart: value 7 of thread 2 is 207, so a number that landed under the
        // wrong key is noticed.
        const DWORD value = static_cast<DWORD>(t) * 100 + i;
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
      }
      RegCloseKey(key);
    });
  // All writers have to be finished before the memory is dropped and the file is read again.
  for (auto& th : threads) th.join();
  Reload();
  for (int t = 0; t < 4; ++t) {
    HKEY key;
    const std::string path = "Software\\Threads\\T" + std::to_string(t);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    for (DWORD i = 0; i < 25; ++i) {
      std::string name = "V";
      name += std::to_string(i);
      EXPECT_EQ(GetDword(key, name.c_str()), static_cast<DWORD>(t) * 100 + i);
    }
    RegCloseKey(key);
  }
}

}  // namespace

namespace {

// levels counts "Software" itself, so 3 gives Software\k\k. The root is not counted.
std::string DeepPath(size_t levels) {
  std::string path = "Software";
  for (size_t i = 1; i < levels; ++i) path += "\\k";
  return path;
}

}  // namespace

// A section deeper than a key may go (once a stack overflow on the next
// write) or with a key name longer than a key's is a damaged line: the rest
// of the store is read and written again.
TEST_F(RegistryTest, ASectionTooDeepOrWithTooLongANameIsADamagedLine) {
  // Holds three sections: one far too deep, one with a name of 256 characters, and one at exactly
  // 512 levels, the deepest that is accepted. The last has to be read although the two before it
  // are refused.
  const std::string store = "[HKEY_CURRENT_USER\\" + DeepPath(100000) +
                            "]\n\"V\"=dword:00000001\n"
                            "[HKEY_CURRENT_USER\\Software\\" +
                            std::string(256, 'n') +
                            "]\n\"V\"=dword:00000002\n"
                            "[HKEY_CURRENT_USER\\" +
                            DeepPath(512) + "]\n\"Deepest\"=dword:00000003\n";
  WriteBytes(StorePath(), store);
  const std::string problem = lxwin::RegistryLoadProblem();
  // The values below the refused headers are skipped without being counted, so six lines give two
  // damaged ones.
  EXPECT_NE(problem.find("2 lines"), std::string::npos) << problem;  // the two headers
  EXPECT_NE(problem.find("line 1)"), std::string::npos) << problem;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, DeepPath(512).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(key, "Deepest"), 3u);
  // Writing goes through the whole tree down to its deepest key, so this also covers saving at the
  // full depth.
  ASSERT_EQ(SetDword(key, "Written", 4), ERROR_SUCCESS);
  RegCloseKey(key);
  Reload();
  EXPECT_EQ(lxwin::RegistryLoadProblem(), "");
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, DeepPath(512).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(key, "Written"), 4u);
  RegCloseKey(key);
  // nor does a program create a key deeper than that
  HKEY deeper = nullptr;
  // One level more than the deepest section read above. The limit is the same for calls as for the
  // file, so a program cannot create a key that the next read would refuse.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, DeepPath(513).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &deeper, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(deeper, nullptr);
}

// Setting a value to what it already is writes nothing: the program's
// registration at every start-up sets the same values, and each write is the
// whole store.
// Changes inside a batch stay in memory (reads see them) and reach the store
// file once, when the last open batch ends.
TEST_F(RegistryTest, ABatchWritesTheStoreOnceAtItsEnd) {
  HKEY key = Create(HKEY_CURRENT_USER, kSettings);
  ASSERT_EQ(SetString(key, "First", "1"), ERROR_SUCCESS);
  const std::string marker = "; not written since\n";
  // Written behind the registry's back. Its state is in memory, so it does not notice, and the
  // marker stays until the registry next writes the file.
  WriteBytes(StorePath(), marker);
  {
    lxwin::RegistryBatch outer;
    {
      lxwin::RegistryBatch inner;
      EXPECT_EQ(SetString(key, "Second", "2"), ERROR_SUCCESS);
      EXPECT_EQ(SetDword(key, "Third", 3), ERROR_SUCCESS);
      // Reports success although nothing has been written yet, because the outer batch is still
      // open.
      EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(ReadBytes(StorePath()), marker);  // the outer batch is still open
    char text[8] = {0};
    DWORD size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(key, "Second", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "2");
    EXPECT_EQ(outer.Commit(), ERROR_SUCCESS);
  }
  // The marker is gone by now: the write put the whole store in its place, with both changes in
  // it.
  const std::string written = ReadBytes(StorePath());
  EXPECT_NE(written.find("\"Second\""), std::string::npos) << written;
  EXPECT_NE(written.find("\"Third\""), std::string::npos) << written;
  RegCloseKey(key);
}

TEST_F(RegistryTest, SettingAValueToWhatItIsWritesNothing) {
  HKEY key = Create(HKEY_CURRENT_USER, kSettings);
  ASSERT_EQ(SetString(key, "Name", "same"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "Size", 5), ERROR_SUCCESS);
  const std::string marker = "; not written since\n";
  // Overwrites the file directly, so that any write by the registry shows up as a lost marker.
  WriteBytes(StorePath(), marker);
  EXPECT_EQ(SetString(key, "Name", "same"), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(key, "Size", 5), ERROR_SUCCESS);
  EXPECT_EQ(ReadBytes(StorePath()), marker);
  // a changed value, or the same bytes as another type, is written
  EXPECT_EQ(RegSetValueExA(key, "Size", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\x05\0\0\0"), 4),
            ERROR_SUCCESS);
  EXPECT_NE(ReadBytes(StorePath()), marker);
  RegCloseKey(key);
}
