/*
 * Checks the general helpers: axis steps and rounding, wildcard matching, path and text handling,
 * resource strings, global memory, backups, stored settings and opening links. The first half
 * calls plain functions with tables of inputs and expected results. The tests on UtilitiesEnv work
 * in a temporary root folder with a recorded user interface: a test sets ui.answer before a call
 * that may ask, then reads ui.dialogs to see what was shown. Where a test installs a shell hook,
 * it has to remove it again before its locals go away.
 */
#include "base/Utilities.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "afx/Exceptions.h"
#include "base/tests/data_env_support.h"
#include "shell/MapApp.h"

namespace {

using lxtest::DataEnvFixture;
using lxtest::ThrowsInternalError;
using lxtest::ReadFile;
using lxtest::WriteFile;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Numbers

struct NiceCase {
  // The range divided by n is the lower bound for the step. For -13 to 87 and n = 5 that is 100 /
  // 5 = 20, so the step is 20 and the multiples inside the range run from 0 to 80.
  double min, max;
  int n;
  double step, niceMin, niceMax;
};

TEST(NiceInterval, StepsAndLimits)
{
  const NiceCase cases[] = {
      {0, 100, 10, 10, 0, 100},
      {0, 1, 3, 0.5, 0, 1},        // 0.2 is below 1/3, 0.5 is not
      {5, 5, 4, 1, 4, 6},          // empty range
      {7, 3, 4, 1, 6, 8},          // min above max: around min
      {0, 3, 1, 2, 0, 2},          // 5 would reach the whole range: refused
      {-13, 87, 5, 20, -0.0, 80},  // limits are multiples of the step inside the range
      {0.1, 0.7, 6, 0.1, 0.1, 0.7},
  };
  for (const NiceCase& c : cases) {
    // NaN fails the closeness checks below, so an output the call leaves unwritten can't pass by
    // chance.
    double lo = NAN, hi = NAN;
    double step = NiceInterval(c.min, c.max, c.n, &lo, &hi);
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " n=" << c.n);
    EXPECT_DOUBLE_EQ(step, c.step);
    EXPECT_NEAR(lo, c.niceMin, 1e-12);
    EXPECT_NEAR(hi, c.niceMax, 1e-12);
  }
}

TEST(NiceInterval, LimitsWithinToleranceSnapToTheRange)
{
  // 0.7 / 0.1 is 6.999999999999999: the multiple just above max is taken.
  double lo = 0, hi = 0;
  // A plain round down of 0.7 / 0.1 would give 6 steps and an upper limit of 0.6, one step short
  // of the range.
  double step = NiceInterval(0.1, 0.7, 6, &lo, &hi);
  EXPECT_DOUBLE_EQ(step, 0.1);
  EXPECT_NEAR(hi, 0.7, 1e-9);
  EXPECT_NEAR(lo, 0.1, 1e-9);
  // Either output may be absent.
  EXPECT_DOUBLE_EQ(NiceInterval(0, 100, 10, nullptr, nullptr), 10);
}

TEST(NiceInterval, BadCountOrStepIsTheInternalError)
{
  EXPECT_TRUE(ThrowsInternalError([] { NiceInterval(0, 1, 0, nullptr, nullptr); }));
  EXPECT_TRUE(ThrowsInternalError([] { NiceInterval(0, 1, -3, nullptr, nullptr); }));
  // The width of this range overflows to infinity, so no finite step can cover it; that raises the
  // same error as a bad count.
  EXPECT_TRUE(ThrowsInternalError([] { NiceInterval(-DBL_MAX, DBL_MAX, 1, nullptr, nullptr); }));
}

TEST(RoundSignificant, HalvesAwayFromZero)
{
  // Rounding may carry into a new digit: 95 to one digit is 100, and 987.65 is 1000. Digit counts
  // of 0 and 16 leave 42.42 as it is.
  const struct {
    double x;
    int digits;
    double expected;
  } cases[] = {
      {123456, 2, 120000}, {-1.25, 2, -1.3}, {1.25, 2, 1.3},   {0.000123456, 3, 0.000123},
      {987.65, 1, 1000},   {0, 3, 0},        {42.42, 0, 42.42}, {42.42, 16, 42.42},
      {-0.5, 1, -0.5},     {95, 1, 100},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(RoundSignificant(c.x, c.digits), c.expected) << c.x << " " << c.digits;
  // The loop's comparison allows a few units in the last place; a whole number must come out with
  // no such error.
  EXPECT_EQ(RoundSignificant(123456, 2), 120000.0);  // exactly
}

// ---------------------------------------------------------------------------
// Wildcards

TEST(WildcardMatch, Cases)
{
  // Example of the first-occurrence rule: with flag 1, *.txt finds .txt at offset 1 of a.txt.txt,
  // has the second .txt left over and fails. Likewise ab?x starts at the first ab of "abyz abqx",
  // stops at z and does not go on to abqx.
  const struct {
    const char* pattern;
    const char* text;
    // Two bits: 1 makes the pattern cover the whole text instead of a part of it, and 2 makes case
    // count. 3 sets both.
    int flags;
    bool expected;
  } cases[] = {
      // A segment after '*' is taken at its first occurrence; a later one is
      // never tried.
      {"*.txt", "a.txt.txt", 1, false},
      {"*.txt", "a.txt.txt", 0, true},
      {"*.txt", "a.txt", 1, true},
      {"a*b?", "aXbbY", 1, false},
      {"*?c", "abc", 1, true},
      {"ab?x", "abyz abqx", 0, false},
      {"*ab*ab", "xabyab", 1, true},
      {"a*b*c", "aXbYbZc", 1, true},
      {"a*c", "abcd", 1, false},
      {"a*c", "abcd", 0, true},
      {"b?d", "abcde", 0, true},
      {"b?d", "abcde", 1, false},
      {"", "", 1, true},
      {"", "x", 1, false},
      {"", "anything", 0, true},
      {"*", "", 1, true},
      {"a?", "a", 1, false},
      {"???", "abc", 1, true},
      // Without flag 1 a leading '?' is taken from the first character.
      {"?b", "abx", 0, true},
      {"?b", "xab", 0, false},
      // Case
      {"A*C", "abc", 1, true},
      {"A*C", "abc", 3, false},
      {"a*c", "abc", 3, true},
      {"NEW", "a new york", 0, true},
      {"NEW", "a new york", 2, false},
      // '?' stands for one character, also one written in several bytes.
      {"caf?", "caf\xC3\xA9", 1, true},
      {"?", "\xC3\xA9", 1, true},
      {"??", "\xC3\xA9", 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WildcardMatch(c.pattern, c.text, c.flags), c.expected)
        << '"' << c.pattern << "\" vs \"" << c.text << "\" flags " << c.flags;
}

// ---------------------------------------------------------------------------
// Paths

TEST(Paths, FileNameExtensionAndFolder)
{
  // The folder has a dot of its own, so the extension must be looked for after the last separator
  // only. Without the file's dot, as in the county case below, the answer is null and not
  // .v2/county.
  char path[] = "/data/maps.v2/county.vkm";
  EXPECT_STREQ(GetFileNamePart(path), "county.vkm");
  EXPECT_STREQ(GetFileExtension(path), ".vkm");
  EXPECT_EQ(GetFolderPart(path), CString("/data/maps.v2"));
  // A backslash separates folders as well as a slash does.
  EXPECT_EQ(GetFileNameString("C:\\maps\\old.vkm"), CString("old.vkm"));
  EXPECT_EQ(GetFileExtension("/data/maps.v2/county"), nullptr);
  EXPECT_STREQ(GetFileNamePart("plain.txt"), "plain.txt");
  // The cast gives the null pointer a type for the call to match; null in gives null out.
  EXPECT_EQ(GetFileNamePart(static_cast<const char*>(nullptr)), nullptr);
  // The root keeps its slash, since dropping it would leave an empty folder, which is the answer
  // for a bare name. Elsewhere trailing slashes go, even a double one.
  EXPECT_EQ(GetFolderPart("/top.vkm"), CString("/"));
  EXPECT_EQ(GetFolderPart("name.vkm"), CString(""));
  EXPECT_EQ(GetFolderPart("a//b.vkm"), CString("a"));
  EXPECT_EQ(GetFolderPart(nullptr), CString(""));
  char out[64];
  CopyFileNamePart("x/y/z.dat", out);
  EXPECT_STREQ(out, "z.dat");
}

TEST(Paths, ReplaceExtension)
{
  // With replace false an extension is only added where there is none: map.vkm stays, map becomes
  // map.bak. An empty path stays empty either way.
  const struct {
    const char* path;
    bool replace;
    const char* expected;
  } cases[] = {
      {"map.vkm", true, "map.bak"},   {"map.vkm", false, "map.vkm"},
      {"map", true, "map.bak"},       {"map", false, "map.bak"},
      {"", true, ""},                 {"dir.v1/map", true, "dir.v1/map.bak"},
      {"a.b.c", true, "a.b.bak"},
  };
  for (const auto& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.path);
    // The buffer form and the string form must agree on each case. This one grows the text in
    // place, map by four characters, so the caller's buffer needs the room.
    ReplaceExtension(buffer, ".bak", c.replace);
    EXPECT_STREQ(buffer, c.expected) << c.path << " " << c.replace;
    CString s(c.path);
    SetExtension(s, ".bak", c.replace);
    EXPECT_EQ(s, CString(c.expected)) << c.path << " " << c.replace;
  }
}

TEST(Paths, SheetPathAndNulLists)
{
  EXPECT_EQ(MakeSheetPath("/w/book.xls", "Sheet1"), CString("/w/book.xls!Sheet1"));
  EXPECT_EQ(MakeSheetPath("/w/book.xls", ""), CString("/w/book.xls"));
  CString list;
  // The text has 12 characters, so the two terminators sit at positions 12 and 13 and count
  // towards the length of 14.
  SetDoubleNulString("Maps (*.vkm)", list);
  ASSERT_EQ(list.GetLength(), 14);
  EXPECT_EQ(list[12], '\0');
  EXPECT_EQ(list[13], '\0');
  // The literal's own terminator supplies the second NUL. With several entries the first is the
  // folder and isn't counted, so four entries give 3; a lone entry is a full path and counts as 1.
  EXPECT_EQ(CountDoubleNulEntries("/home/u/maps\0a.vkm\0b.vkm\0c.vkm\0"), 3);
  EXPECT_EQ(CountDoubleNulEntries("/home/u/maps/a.vkm\0"), 1);
  EXPECT_EQ(CountDoubleNulEntries(""), 0);
}

// ---------------------------------------------------------------------------
// Text

TEST(Text, StrCopyTerminated)
{
  char buffer[6];
  // Filling the buffer first shows that the call writes the terminator itself: of six bytes, five
  // take text and the last takes the NUL.
  std::memset(buffer, 'x', sizeof buffer);
  StrCopyTerminated(buffer, "abcdefgh", sizeof buffer);
  EXPECT_STREQ(buffer, "abcde");
  StrCopyTerminated(buffer, "ab", sizeof buffer);
  EXPECT_STREQ(buffer, "ab");
}

TEST(Text, ParseQuotedToken)
{
  // Doubled quotes inside a quoted token become one, and the comma after the closing quote is
  // consumed while the blank behind it stays in the rest. The size includes the terminator: 4
  // keeps abc of abcdefgh, yet the scan still runs on to the comma, so the rest is x.
  const struct {
    const char* text;
    int size;
    const char* token;
    const char* rest;
  } cases[] = {
      {"  \"a \"\"b\"\" c\" , next", 64, "a \"b\" c", " next"},
      {"abc,def", 64, "abc", "def"},
      {"abc def", 64, "abc", "def"},
      {"\tword", 64, "word", ""},
      {"abcdefgh,x", 4, "abc", "x"},
      {"\"unterminated", 64, "unterminated", ""},
      {"", 64, "", ""},
  };
  for (const auto& c : cases) {
    // The parser takes a writable pointer, and next points into this copy, so the copy has to live
    // until the rest is compared.
    std::string text(c.text);
    char token[64];
    char* next = nullptr;
    ParseQuotedToken(text.data(), token, c.size, &next);
    EXPECT_STREQ(token, c.token) << c.text;
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next, c.rest) << c.text;
  }
}

TEST(Text, TrimmingAndComparing)
{
  char a[] = "  \t value  ";
  TrimSpaces(a);
  EXPECT_STREQ(a, "value");
  char b[] = "x\t";  // trailing tabs are not spaces here
  TrimSpaces(b);
  EXPECT_STREQ(b, "x\t");

  // Unlike TrimSpaces, this one takes a trailing tab off too.
  CString s("  both ends \t");
  TrimCString(s);
  EXPECT_EQ(s, CString("both ends"));

  char cell[] = " \tNew York  \t";
  // The second argument is trimmed in place before the comparison, so the caller's buffer is
  // changed, as the next check shows.
  EXPECT_EQ(TrimCompareNoCase("new york", cell), 0);
  EXPECT_STREQ(cell, "New York");
  char empty[] = "  \t ";
  // A cell of blanks trims to nothing, but two empty texts still don't count as equal.
  EXPECT_NE(TrimCompareNoCase("", empty), 0);
  char other[] = "b";
  EXPECT_LT(TrimCompareNoCase("a", other), 0);
}

TEST(Text, EscapeRtf)
{
  EXPECT_EQ(EscapeRtfText("plain text"), CString("plain text"));
  EXPECT_EQ(EscapeRtfText("a{b}c\\d"), CString("a\\{b\\}c\\\\d"));
}

TEST(Text, ResourceStrings)
{
  // An unknown number leaves the caller's buffer untouched, whereas LoadResourceText returns an
  // empty text for it.
  char buffer[256] = "untouched";
  FormatResourceString(buffer, 999999);  // no such text
  EXPECT_STREQ(buffer, "untouched");
  FormatResourceString(buffer, 5015, "map.ini");
  EXPECT_STREQ(buffer, "Unable to find map.ini");
  // The raw text keeps its %s; only the formatting call above fills in arguments.
  EXPECT_STREQ(LoadResourceText(7004), "Replace existing %s?");
  EXPECT_STREQ(LoadResourceText(999999), "");
}

// ---------------------------------------------------------------------------
// Shell

TEST(Shell, IsUrl)
{
  for (const char* yes : {"http://x", "WWW.example.org", "ftp://a", "ftp.b", "news://c", "MAILTO:me",
                          "gopher://d", "gopher.e"})
    EXPECT_TRUE(IsUrl(yes)) << yes;
  for (const char* no : {"https-not", "/tmp/www.txt", "", "mailto", "file.ftp"})
    EXPECT_FALSE(IsUrl(no)) << no;
}

TEST(Shell, SupportText)
{
  CString text = GetSupportInfoText();
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; the
  // rest of the text depends on the machine.
  EXPECT_EQ(std::string(text).rfind("I am using Loxmere 7.4, under ", 0), 0u) << text;
  // The third part, #1, does not appear in the result.
  EXPECT_EQ(DescribeSystem("Linux", "6.1.0", "#1", "x86_64"), CString("Linux, V6.1.0, x86_64."));
}

TEST(Memory, CopyGlobalMemory)
{
  EXPECT_EQ(CopyGlobalMemory(nullptr), nullptr);
  // The contents of a movable block are reached through GlobalLock, hence the lock and unlock
  // pairs. The copy is a block of its own, so both are freed.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memcpy(GlobalLock(block), "abcde", 5);
  GlobalUnlock(block);
  HGLOBAL copy = CopyGlobalMemory(block);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, block);
  EXPECT_EQ(GlobalSize(copy), 5u);
  EXPECT_EQ(std::memcmp(GlobalLock(copy), "abcde", 5), 0);
  GlobalUnlock(copy);
  GlobalFree(copy);
  GlobalFree(block);
}

// ---------------------------------------------------------------------------
// With a temporary installation: files, the profile and the shell hook

class UtilitiesEnv : public DataEnvFixture {};

TEST_F(UtilitiesEnv, RenameToBackup)
{
  fs::path file = root / "map.vkm";
  fs::path bak = root / "map.bak";
  EXPECT_TRUE(RenameToBackup(file.c_str()));  // nothing to back up
  WriteFile(file, "new");
  WriteFile(bak, "older backup");
  // An existing backup is replaced, not kept: its content afterwards is that of the renamed file.
  EXPECT_TRUE(RenameToBackup(file.c_str()));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(ReadFile(bak), "new");

  // A file that is its own backup name stays.
  fs::path self = root / "notes.bak";
  WriteFile(self, "keep me");
  EXPECT_TRUE(RenameToBackup(self.c_str()));
  EXPECT_EQ(ReadFile(self), "keep me");
}

TEST_F(UtilitiesEnv, RenameToBackupReportsAnUndeletableBackup)
{
  fs::path file = root / "map.vkm";
  WriteFile(file, "data");
  // The inner folder keeps map.bak from being empty, so a delete call that accepts empty folders
  // fails as well.
  fs::create_directories(root / "map.bak" / "inner");  // a folder cannot be deleted as a file
  EXPECT_FALSE(RenameToBackup(file.c_str()));
  // When the old backup can't be removed, the current file keeps both its name and its content.
  EXPECT_EQ(ReadFile(file), "data");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Unable to delete old backup file: "), std::string::npos);
}

TEST_F(UtilitiesEnv, IsFileWritableAndWriteExact)
{
  fs::path missing = root / "new.txt";
  EXPECT_TRUE(IsFileWritable(missing.c_str()));
  EXPECT_FALSE(fs::exists(missing));  // made and removed again
  EXPECT_FALSE(IsFileWritable((root / "no-such-folder" / "x.txt").c_str()));

  fs::path existing = root / "old.txt";
  WriteFile(existing, "");
  EXPECT_TRUE(IsFileWritable(existing.c_str()));
  // Root may write whatever the permission bits say, so the read-only check would fail for that
  // user.
  if (::geteuid() != 0) {
    ::chmod(existing.c_str(), 0444);
    EXPECT_FALSE(IsFileWritable(existing.c_str()));
  }

  int fd = ::open((root / "out.bin").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  std::string data(100000, 'q');
  EXPECT_TRUE(WriteExact(fd, data.data(), static_cast<int>(data.size())));
  ::close(fd);
  EXPECT_EQ(fs::file_size(root / "out.bin"), data.size());
  // No file can be open as descriptor -1, so the write fails and the result must be false.
  EXPECT_FALSE(WriteExact(-1, "x", 1));
}

TEST_F(UtilitiesEnv, ConfirmFileOverwrite)
{
  fs::path file = root / "exists.vkm";
  EXPECT_TRUE(ConfirmFileOverwrite(file.c_str(), true));  // no file: nothing asked
  EXPECT_TRUE(ui.dialogs.empty());
  WriteFile(file, "x");
  // Answer 2 refuses and 1 accepts, with either button set. The second argument only picks the
  // buttons: true asks Yes / No, false asks OK / Cancel.
  ui.answer = 2;
  EXPECT_FALSE(ConfirmFileOverwrite(file.c_str(), true));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Replace existing " + file.string() + "?");
  EXPECT_EQ(ui.dialogs[0].buttonSet, 3);  // Yes / No
  ui.answer = 1;
  EXPECT_TRUE(ConfirmFileOverwrite(file.c_str(), false));
  EXPECT_EQ(ui.dialogs.back().buttonSet, 1);  // OK / Cancel
}

TEST_F(UtilitiesEnv, WindowPlacementTextRoundTrips)
{
  WINDOWPLACEMENT wp;
  InitWindowPlacement(wp);
  // Three 4-byte numbers, two points of 8 bytes and a rectangle of 16 make 44.
  EXPECT_EQ(wp.length, 44u);

  // Ten numbers in the order flags, show command, minimised x and y, maximised x and y, then left,
  // top, right and bottom.
  ASSERT_TRUE(g_app.WriteVersionedProfileString("Settings", "MainWindowPos",
                                                "2,3,-1,-1,-1,-1,10,10,800,600"));
  ASSERT_TRUE(ReadWindowPlacement(wp, "MainWindowPos"));
  EXPECT_EQ(wp.flags, 2u);
  EXPECT_EQ(wp.showCmd, 3u);
  EXPECT_EQ(wp.ptMinPosition.x, -1);
  EXPECT_EQ(wp.ptMinPosition.y, -1);
  EXPECT_EQ(wp.ptMaxPosition.x, -1);
  EXPECT_EQ(wp.ptMaxPosition.y, -1);
  EXPECT_EQ(wp.rcNormalPosition.left, 10);
  EXPECT_EQ(wp.rcNormalPosition.top, 10);
  EXPECT_EQ(wp.rcNormalPosition.right, 800);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 600);

  // One number short of ten, so the whole text is refused.
  ASSERT_TRUE(g_app.WriteVersionedProfileString("Settings", "Nine", "2,3,-1,-1,-1,-1,10,10,800"));
  EXPECT_FALSE(ReadWindowPlacement(wp, "Nine"));
  EXPECT_FALSE(ReadWindowPlacement(wp, "NotThere"));

  // The two failed reads left the structure alone: the text written next still holds the first
  // values, with only the right edge changed.
  wp.rcNormalPosition.right = 1024;
  ASSERT_TRUE(WriteWindowPlacement(wp, "Other"));
  EXPECT_EQ(RegistryString("Software\\Veltmark\\Loxmere\\7\\Settings", "Other"),
            std::string("2,3,-1,-1,-1,-1,10,10,1024,600"));
}

TEST_F(UtilitiesEnv, SettingFlagWritesOnlyChanges)
{
  const char* settings = "Software\\Veltmark\\Loxmere\\7\\Settings";
  CSettingFlag flag("MaxView", true);
  EXPECT_TRUE(flag.Get());  // default, nothing stored
  // Equal to the default, so nothing is stored, and a later reader still falls back on the
  // default.
  flag.Set(true);
  EXPECT_FALSE(RegistryDword(settings, "MaxView").has_value());
  flag.Set(false);
  EXPECT_EQ(RegistryDword(settings, "MaxView"), DWORD(0));

  // Unchanged: the value is not written again (deleted behind its back, it
  // stays deleted).
  HKEY key = nullptr;
  // Deleted through the registry functions directly, so the flag object doesn't learn of it. That
  // the next Set writes nothing shows it compares with a remembered value.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, settings, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  RegDeleteValueA(key, "MaxView");
  RegCloseKey(key);
  flag.Set(false);
  EXPECT_FALSE(RegistryDword(settings, "MaxView").has_value());

  // A stored value differing from the default is what Set compares with.
  g_app.WriteVersionedProfileInt("Settings", "SimulateHatch", 1);
  CSettingFlag hatch("SimulateHatch", false);
  // No Get comes before this, so Set has to fetch the stored 1 itself. Comparing with the default
  // of false would skip the write and leave the 1 in place.
  hatch.Set(false);
  EXPECT_EQ(RegistryDword(settings, "SimulateHatch"), DWORD(0));
  EXPECT_FALSE(hatch.Get());
}

TEST_F(UtilitiesEnv, ReadRegistryPathValue)
{
  SetLocalDir("/opt/maps");
  char buffer[64];
  // The part after the last backslash is the value name, the rest is the key. The result is the
  // text length without its terminator, 9 for /opt/maps, and the failures below give 0.
  EXPECT_EQ(ReadRegistryPathValue("HKEY_CURRENT_USER\\Software\\Veltmark\\Loxmere\\7\\LocalDir",
                                  buffer, sizeof buffer),
            9);
  EXPECT_STREQ(buffer, "/opt/maps");
  EXPECT_EQ(ReadRegistryPathValue("HKEY_CLASSES_ROOT\\Software\\Veltmark\\Loxmere\\7\\LocalDir",
                                  buffer, sizeof buffer),
            0);
  EXPECT_EQ(ReadRegistryPathValue("HKEY_CURRENT_USER", buffer, sizeof buffer), 0);
  EXPECT_EQ(ReadRegistryPathValue("HKEY_CURRENT_USER\\Software\\Veltmark\\Loxmere\\7\\Missing",
                                  buffer, sizeof buffer),
            0);
  EXPECT_EQ(ReadRegistryPathValue("HKEY_CURRENT_USER\\Software\\NoKey\\LocalDir", buffer,
                                  sizeof buffer),
            0);
}

TEST_F(UtilitiesEnv, OpenLinkOrFileGoesThroughTheShellHook)
{
  std::vector<std::string> opened;
  int result = 42;
  // The lambda holds opened and result by reference, so changing result further down changes what
  // the shell seems to return.
  SetShellOpenHook([&](const char* target) {
    opened.push_back(target);
    return result;
  });
  EXPECT_EQ(OpenLinkOrFile(nullptr, ""), -1);
  EXPECT_EQ(OpenLinkOrFile(nullptr, (root / "missing.pdf").c_str()), -1);
  // Only the missing file is reported; the empty target fails without a dialog.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Unable to find " + (root / "missing.pdf").string());
  EXPECT_TRUE(opened.empty());

  // A web address goes straight to the hook and is not looked for on disk.
  EXPECT_EQ(OpenLinkOrFile(nullptr, "www.example.org"), 42);
  fs::path doc = root / "doc.pdf";
  WriteFile(doc, "%PDF");
  EXPECT_EQ(OpenLinkOrFile(nullptr, doc.c_str()), 42);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "www.example.org");
  EXPECT_EQ(opened[1], doc.string());

  // As with ShellExecute, a small number such as 2 means failure while 42 is success. The number
  // is passed back, and the kind of link decides which program the message names.
  result = 2;
  EXPECT_EQ(OpenLinkOrFile(nullptr, "http://example.org"), 2);
  EXPECT_EQ(ui.dialogs.back().text, "Unable to invoke the default internet browser");
  OpenWithShell("mailto:support@example.org");
  EXPECT_EQ(ui.dialogs.back().text, "Unable to invoke the default mail program");
  // The hook refers to locals of this test, so leaving it installed would let a later call use
  // them after they are gone.
  SetShellOpenHook(nullptr);
}

TEST_F(UtilitiesEnv, OpenLinkOrFileNeverStartsAProgramAndAsksBeforeAFile)
{
  std::vector<std::string> opened;
  SetShellOpenHook([&](const char* target) {
    opened.push_back(target);
    return 42;
  });
  fs::path script = root / "setup.sh";
  WriteFile(script, "echo");
  EXPECT_EQ(OpenLinkOrFile(nullptr, script.c_str()), -1);
  // An unsupported scheme is turned down like the script: -1, a dialog for each, and no call to
  // the hook.
  EXPECT_EQ(OpenLinkOrFile(nullptr, "javascript:alert(1)"), -1);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(ui.dialogs.size(), 2u);

  fs::path doc = root / "doc.pdf";
  WriteFile(doc, "%PDF");
  ui.answer = 2;  // No
  EXPECT_EQ(OpenLinkOrFile(nullptr, doc.c_str()), -1);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(ui.dialogs.size(), 3u);
  ui.answer = 1;  // Yes
  EXPECT_EQ(OpenLinkOrFile(nullptr, ("file://" + doc.string()).c_str()), 42);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], doc.string());
  SetShellOpenHook(nullptr);
}

}  // namespace
