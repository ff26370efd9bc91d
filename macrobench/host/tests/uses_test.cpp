// '#Uses: the class and code modules a script names, loaded from its folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "macrobench/ScriptRunner.h"
#include "testsupport/TempDir.h"
#include "win/registry.h"

using namespace macrobench;

namespace {

void Write(const std::string& path, const std::string& text)
{
  std::ofstream f(path, std::ios::binary);
  f << text;
}

TEST(Uses, NamesAreTakenQuotedOrNotFromEveryUsesLine)
{
  EXPECT_EQ(UsesOf("'#Uses \"a b.cls\" helpers.bas\r\n' a comment\r\n  '#Uses \"c.bas\"\r\nSub Main\r\nEnd Sub\r\n"),
            (std::vector<std::string>{"a b.cls", "helpers.bas", "c.bas"}));
  EXPECT_TRUE(UsesOf("' #Uses x.bas\nSub Main\nEnd Sub\n").empty());
}

TEST(Uses, ClassAndCodeModulesOfTheScriptsFolderRun)
{
  lxtest::TempDir dir;
  Write(dir.File("Tally.cls"),
        "'#Uses \"shared.bas\"\r\nPrivate mN As Long\r\nSub Add(ByVal n As Long)\r\n  mN = mN + n\r\nEnd Sub\r\n"
        "Property Get Total() As Long\r\n  Total = mN\r\nEnd Property\r\n");
  Write(dir.File("shared.bas"), "Function Square(ByVal x As Long) As Long\r\n  Square = x * x\r\nEnd Function\r\n");
  Write(dir.File("main.bas"),
        "'#Uses \"Tally.cls\" \"shared.bas\"\r\nSub Main\r\n  Dim t As New Tally\r\n  t.Add Square(3)\r\n  t.Add 1\r\n"
        "  Debug.Print t.Total\r\nEnd Sub\r\n");
  std::ostringstream out, err;
  EXPECT_EQ(RunScriptFile(dir.File("main.bas"), out, err), kRunDone) << err.str();
  EXPECT_EQ(out.str(), "10\n");
}

TEST(Uses, AnObjectModuleIsReachedByItsName)
{
  lxtest::TempDir dir;
  Write(dir.File("Journal.obm"),
        "Private mLines As String\r\nSub Add(ByVal s As String)\r\n  mLines = mLines & s & \";\"\r\nEnd Sub\r\n"
        "Property Get Text() As String\r\n  Text = mLines\r\nEnd Property\r\n");
  Write(dir.File("main.bas"),
        "'#Uses \"Journal.obm\"\r\nSub Main\r\n  Journal.Add \"a\"\r\n  Journal.Add \"b\"\r\n  Debug.Print Journal.Text\r\nEnd Sub\r\n");
  std::ostringstream out, err;
  EXPECT_EQ(RunScriptFile(dir.File("main.bas"), out, err), kRunDone) << err.str();
  EXPECT_EQ(out.str(), "a;b;\n");
}

TEST(Uses, AMissingModuleIsNamedAndNothingRuns)
{
  lxtest::TempDir dir;
  Write(dir.File("main.bas"), "'#Uses \"gone.cls\"\r\nSub Main\r\n  Debug.Print 1\r\nEnd Sub\r\n");
  std::ostringstream out, err;
  EXPECT_EQ(RunScriptFile(dir.File("main.bas"), out, err), kRunCannotOpen);
  EXPECT_EQ(err.str(), "Unable to open " + dir.File("gone.cls") + ".\n");
  EXPECT_EQ(out.str(), "");
}

TEST(Uses, AClassModuleThatDoesNotCompileIsReportedAtItsLine)
{
  lxtest::TempDir dir;
  Write(dir.File("Bad.cls"), "Sub X()\r\n  If 1 Then\r\nEnd Sub\r\n");
  Write(dir.File("main.bas"), "'#Uses \"Bad.cls\"\r\nSub Main\r\nEnd Sub\r\n");
  std::ostringstream out, err;
  EXPECT_EQ(RunScriptFile(dir.File("main.bas"), out, err), kRunSyntaxError);
  EXPECT_EQ(err.str().rfind(dir.File("Bad.cls") + "(2:", 0), 0u) << err.str();
}

}  // namespace

namespace {

TEST(RunScriptFileReference, TheSettingsTypeLibraryIsAReferenceOfTheRun)
{
  lxtest::TempDir dir;
  ::setenv("LX_REGISTRY_FILE", dir.File("registry").c_str(), 1);
  lxwin::RegistryReset();
  Write(dir.File("units.typelib"),
        "library Units {5D0F1E2A-0000-4000-8000-00000000D001} 1.0 1033 \"Units\"\nenum Units\n  unitYards = 8\nend\n");
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "TypeLib\\{5D0F1E2A-0000-4000-8000-00000000D001}\\1.0\\0\\linux", &key),
            ERROR_SUCCESS);
  const std::string file = dir.File("units.typelib");
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()), DWORD(file.size() + 1));
  RegCloseKey(key);
  Write(dir.File("main.bas"), "Option Explicit\r\nSub Main\r\n  Debug.Print unitYards + 1\r\nEnd Sub\r\n");
  std::ostringstream out, err;
  EXPECT_EQ(RunScriptFile(dir.File("main.bas"), out, err, "{5D0F1E2A-0000-4000-8000-00000000D001}"), kRunDone)
      << err.str();
  EXPECT_EQ(out.str(), "9\n");
  std::ostringstream out2, err2;
  EXPECT_EQ(RunScriptFile(dir.File("main.bas"), out2, err2), kRunSyntaxError);
  lxwin::RegistryReset();
}

}  // namespace
