/*
 * Checks the calls that read and write INI files against real files in temporary folders. The read
 * cases first write a fixed text, then query it through the string and integer calls, once per
 * style of line end. The write cases change a file and compare its bytes, so spacing, blank lines
 * and line ends are pinned as well as values. The last case moves the process's working folder and
 * the place of the registry store, so it has to restore the folder and reset the registry around
 * its work.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "win/win.h"

using lxtest::ReadBytes;
using lxtest::TempDir;
using lxtest::WriteBytes;

namespace {

// Returns the text up to its first NUL, so it suits single values; lists of names go through List
// instead. Values longer than 255 characters would come back cut.
std::string Get(const char* section, const char* key, const char* def, const std::string& file) {
  char buffer[256];
  GetPrivateProfileStringA(section, key, def, buffer, sizeof buffer, file.c_str());
  return buffer;
}

// A NUL-separated list as a vector.
std::vector<std::string> List(const char* buffer, DWORD n) {
  std::vector<std::string> items;
  // i moves past one name and its NUL at a time. With "Loxmere" and "Other Section" it goes 0, 8,
  // 22, which ends the loop whether or not n counts the last NUL. An n of 0 gives an empty list.
  for (DWORD i = 0; i < n;) {
    std::string item(buffer + i);
    items.push_back(item);
    i += static_cast<DWORD>(item.size()) + 1;
  }
  return items;
}

// Lines here are cases for the tests below: blanks around the key, the value and the section name,
// matched and unmatched quotes, an empty value, and numbers followed by other text. Changing one
// changes what those tests expect.
const char* const kBody[] = {
    "; settings of the program",
    "[Loxmere]",
    "LogPerInch = 1000000 ",
    "\tErrFlags=335",
    "LogSpace=",
    "Quoted=\"  padded  \"",
    "Single='x'",
    "Half=\"open",
    "Negative=-12",
    "Word=abc",
    "Trailing=42 units",
    "",
    "[ Other Section ]",
    "key=other",
};

// The last line gets its line end too, so the file does not stop in the middle of a line.
std::string Join(const char* eol) {
  std::string s;
  for (const char* line : kBody) s += std::string(line) + eol;
  return s;
}

class IniReadTest : public ::testing::TestWithParam<const char*> {
 protected:
  IniReadTest() { WriteBytes(m_file, Join(GetParam())); }
  TempDir m_dir;
  // Has to stay below m_dir: members are initialised in the order of declaration, and this path is
  // built from the folder. The constructor body writes the file after both exist.
  std::string m_file = m_dir / "map.ini";
};

TEST_P(IniReadTest, ValuesAreTrimmedAndNamesCompareWithoutCase) {
  EXPECT_EQ(Get("Loxmere", "LogPerInch", "", m_file), "1000000");
  EXPECT_EQ(Get("LOXMERE", "errflags", "", m_file), "335");
  EXPECT_EQ(Get("loxmere", "LogSpace", "dflt", m_file), "");  // present but empty
  // One matching pair of quotes is taken off, and the blanks inside it survive the trimming.
  EXPECT_EQ(Get("Loxmere", "Quoted", "", m_file), "  padded  ");
  EXPECT_EQ(Get("Loxmere", "Single", "", m_file), "x");
  // A quote without a partner is part of the value.
  EXPECT_EQ(Get("Loxmere", "Half", "", m_file), "\"open");
  EXPECT_EQ(Get("other section", "KEY", "", m_file), "other");
  EXPECT_EQ(Get("Loxmere", "Missing", "def  ", m_file), "def");  // default trimmed at the end
  // A null default counts as an empty string.
  EXPECT_EQ(Get("NoSection", "key", nullptr, m_file), "");
}

TEST_P(IniReadTest, IntegersWithDefaults) {
  const char* f = m_file.c_str();
  EXPECT_EQ(GetPrivateProfileIntA("Loxmere", "LogPerInch", 7, f), 1000000u);
  EXPECT_EQ(GetPrivateProfileIntA("Loxmere", "ErrFlags", 146, f), 335u);
  EXPECT_EQ(GetPrivateProfileIntA("Loxmere", "LogSpace", 240, f), 240u);  // empty: default
  EXPECT_EQ(GetPrivateProfileIntA("Loxmere", "Missing", 240, f), 240u);
  // The call returns an unsigned number, so -12 arrives as 4294967284 and needs the cast to
  // compare as negative.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Loxmere", "Negative", 0, f)), -12);
  EXPECT_EQ(GetPrivateProfileIntA("Loxmere", "Word", 5, f), 0u);  // no number
  // Reading stops at the first character that is not a digit, and the default of 5 is not used
  // because a number was found.
  EXPECT_EQ(GetPrivateProfileIntA("Loxmere", "Trailing", 5, f), 42u);
}

TEST_P(IniReadTest, SectionAndKeyLists) {
  char buffer[256];
  // A null section asks for the names of the sections; a null key, as in the next call, asks for
  // the keys of one section.
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, m_file.c_str());
  EXPECT_EQ(List(buffer, n), (std::vector<std::string>{"Loxmere", "Other Section"}));
  n = GetPrivateProfileStringA("Other Section", nullptr, "", buffer, sizeof buffer, m_file.c_str());
  EXPECT_EQ(List(buffer, n), (std::vector<std::string>{"key"}));
  EXPECT_EQ(buffer[n], '\0');
}

// Runs the three tests above once for each line end, nine runs in all.
INSTANTIATE_TEST_SUITE_P(LineEnds, IniReadTest, ::testing::Values("\n", "\r\n", "\r"));

TEST(IniRead, MissingFileGivesDefaultsAndBuffersAreCut) {
  TempDir dir;
  const std::string missing = dir / "none.ini";
  EXPECT_EQ(Get("S", "k", "fallback", missing), "fallback");
  EXPECT_EQ(GetPrivateProfileIntA("S", "k", -3, missing.c_str()), static_cast<UINT>(-3));
  WriteBytes(dir / "a.ini", "[S]\r\nk=abcdefgh\r\n");
  char small[4];
  // Four bytes hold three characters and the NUL, so the value is cut to "abc" and the count
  // returned leaves out the NUL.
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", small, sizeof small, (dir / "a.ini").c_str()),
            3u);
  EXPECT_STREQ(small, "abc");
  // A path with the system's separators works.
  const std::string backslashed = dir.Path() + "\\a.ini";
  EXPECT_EQ(Get("S", "k", "", backslashed), "abcdefgh");
}

TEST(IniWrite, KeepsOtherLinesAndWritesCrLf) {
  TempDir dir;
  const std::string file = dir / "map.ini";
  // The input has bare LF line ends on purpose: the comparison below shows that a write turns the
  // whole file to CR LF, including lines it did not change.
  WriteBytes(file,
             "; comment kept\n"
             "[Loxmere]\n"
             "LogPerInch=1000000\n"
             "ErrFlags = 146\n"
             "\n"
             "[Other]\n"
             "Name=value ; not a comment\n");
  const char* f = file.c_str();
  EXPECT_TRUE(WritePrivateProfileStringA("loxmere", "errflags", "335", f));  // replaced
  EXPECT_TRUE(WritePrivateProfileStringA("Loxmere", "LogSpace", "240", f));  // added to section
  EXPECT_TRUE(WritePrivateProfileStringA("New", "Key", "1", f));             // new section
  // A replaced line keeps the spelling of its key in the file but loses the blanks around '='. A
  // new key goes after the last filled line of its section, ahead of the blank line, and a new
  // section is set off by a blank line.
  EXPECT_EQ(ReadBytes(file),
            "; comment kept\r\n"
            "[Loxmere]\r\n"
            "LogPerInch=1000000\r\n"
            "ErrFlags=335\r\n"
            "LogSpace=240\r\n"
            "\r\n"
            "[Other]\r\n"
            "Name=value ; not a comment\r\n"
            "\r\n"
            "[New]\r\n"
            "Key=1\r\n");
  EXPECT_EQ(Get("Other", "Name", "", file), "value ; not a comment");

  EXPECT_TRUE(WritePrivateProfileStringA("Loxmere", "LogPerInch", nullptr, f));  // key removed
  EXPECT_TRUE(WritePrivateProfileStringA("OTHER", nullptr, nullptr, f));         // section removed
  EXPECT_TRUE(WritePrivateProfileStringA("Absent", "x", nullptr, f));            // nothing to do
  // The blank line that followed [Other] went with the section, so one blank line is left before
  // [New]. The absent key left no trace, not even an empty section.
  EXPECT_EQ(ReadBytes(file),
            "; comment kept\r\n"
            "[Loxmere]\r\n"
            "ErrFlags=335\r\n"
            "LogSpace=240\r\n"
            "\r\n"
            "[New]\r\n"
            "Key=1\r\n");
}

TEST(IniWrite, CreatesAMissingFileAndRefusesTextThatWouldBreakLines) {
  TempDir dir;
  const std::string file = dir / "attrib.ini";
  EXPECT_TRUE(WritePrivateProfileStringA("Colors", "Red", "255 0 0", file.c_str()));
  EXPECT_EQ(ReadBytes(file), "[Colors]\r\nRed=255 0 0\r\n");
  // Written as it is, this value would be read back as a section of its own. The '=' in the next
  // key and the ']' in the section name after it would likewise end the name early.
  EXPECT_FALSE(
      WritePrivateProfileStringA("Colors", "Evil", "1\r\n[Injected]\r\nx=2", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("Colors", "a=b", "1", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("Col]ors", "a", "1", file.c_str()));
  // Reads the error of the call just above; another call in between could replace it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ReadBytes(file), "[Colors]\r\nRed=255 0 0\r\n");
  // A missing file is created, but a missing folder is not.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", (dir / "no/folder.ini").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(IniWrite, AFileThatCannotBeReadIsNotWrittenOver) {
  TempDir dir;
  // A folder where the file should be cannot be read, and stays as it is.
  std::filesystem::create_directory(dir / "map.ini");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", (dir / "map.ini").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "map.ini"));
}

}  // namespace

TEST(IniPath, ABareNameLivesBesideTheRegistryStoreNotInTheWorkingFolder) {
  TempDir settings, work;
  lxtest::ScopedEnv store("LX_REGISTRY_FILE", (settings / "registry").c_str());
  // The variable has to be set before the reset, so that the registry next looks for its store in
  // the settings folder.
  lxwin::RegistryReset();
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(work.Path());
  EXPECT_TRUE(WritePrivateProfileStringA("Recent File List", "File1", "/tmp/a.vkm", "Profile.ini"));
  EXPECT_EQ(Get("Recent File List", "File1", "", "Profile.ini"), "/tmp/a.vkm");
  // Put back before the checks and before the temporary folder goes away, since later tests share
  // the process's working folder.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(ReadBytes(settings / "Profile.ini"), "[Recent File List]\r\nFile1=/tmp/a.vkm\r\n");
  EXPECT_FALSE(std::filesystem::exists(work / "Profile.ini"));
  lxwin::RegistryReset();
}
