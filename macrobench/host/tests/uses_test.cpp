// '#Uses: the class and code modules a script names, loaded from its folder
// when the program runs the script ("macrobench main.bas /x").
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "macrobench/ScriptRunner.h"
#include "started_loxmere.h"
#include "testsupport/TempDir.h"

using namespace macrobench;
using mbtest::ProgramRun;
using mbtest::RunProgram;

namespace {

// Checks '#Uses at two levels: UsesOf alone on a script's text, and whole runs of the program on
// modules written to a temporary folder. Each run is judged by its exit code together with its
// output or error text, which tells a finished script from one stopped while its modules were
// loaded.
void Write(const std::string& path, const std::string& text)
{
  // The stream closes on return, so the text is in the file before a program is started to read
  // it.
  std::ofstream f(path, std::ios::binary);
  f << text;
}

TEST(Uses, NamesAreTakenQuotedOrNotFromEveryUsesLine)
{
  // Quotes let a name hold a blank, one line may give several names, and a further ' ends the
  // list. Blanks before '#Uses do not matter.
  EXPECT_EQ(UsesOf("'#Uses \"a b.cls\" helpers.bas\r\n' a comment\r\n  '#Uses \"c.bas\"\r\nSub Main\r\nEnd Sub\r\n"),
            (std::vector<std::string>{"a b.cls", "helpers.bas", "c.bas"}));
  // A blank between ' and # makes the line an ordinary comment.
  EXPECT_TRUE(UsesOf("' #Uses x.bas\nSub Main\nEnd Sub\n").empty());
}

// shared.bas is named by both the script and Tally.cls, and this must not clash. Square(3) adds 9
// and the next call 1, hence 10.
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
  // RunProgram passes its arguments through a shell, so the path is quoted.
  const ProgramRun r = RunProgram("'" + dir.File("main.bas") + "' /x", dir.str());
  EXPECT_EQ(r.status, kRunDone) << r.err;
  EXPECT_EQ(r.out, "10\n");
}

// No Dim or New is needed, and both calls reach the same object: its text grows from "a;" to
// "a;b;".
TEST(Uses, AnObjectModuleIsReachedByItsName)
{
  lxtest::TempDir dir;
  Write(dir.File("Journal.obm"),
        "Private mLines As String\r\nSub Add(ByVal s As String)\r\n  mLines = mLines & s & \";\"\r\nEnd Sub\r\n"
        "Property Get Text() As String\r\n  Text = mLines\r\nEnd Property\r\n");
  Write(dir.File("main.bas"),
        "'#Uses \"Journal.obm\"\r\nSub Main\r\n  Journal.Add \"a\"\r\n  Journal.Add \"b\"\r\n  Debug.Print Journal.Text\r\nEnd Sub\r\n");
  const ProgramRun r = RunProgram("'" + dir.File("main.bas") + "' /x", dir.str());
  EXPECT_EQ(r.status, kRunDone) << r.err;
  EXPECT_EQ(r.out, "a;b;\n");
}

TEST(Uses, AMissingModuleIsNamedAndNothingRuns)
{
  lxtest::TempDir dir;
  Write(dir.File("main.bas"), "'#Uses \"gone.cls\"\r\nSub Main\r\n  Debug.Print 1\r\nEnd Sub\r\n");
  const ProgramRun r = RunProgram("'" + dir.File("main.bas") + "' /x", dir.str());
  EXPECT_EQ(r.status, kRunCannotOpen);
  EXPECT_NE(r.err.find("Unable to open " + dir.File("gone.cls") + ".\n"), std::string::npos) << r.err;
  // Empty output shows that Main did not start before the module was looked for.
  EXPECT_EQ(r.out, "");
}

TEST(Uses, AClassModuleThatDoesNotCompileIsReportedAtItsLine)
{
  lxtest::TempDir dir;
  Write(dir.File("Bad.cls"), "Sub X()\r\n  If 1 Then\r\nEnd Sub\r\n");
  Write(dir.File("main.bas"), "'#Uses \"Bad.cls\"\r\nSub Main\r\nEnd Sub\r\n");
  const ProgramRun r = RunProgram("'" + dir.File("main.bas") + "' /x", dir.str());
  EXPECT_EQ(r.status, kRunSyntaxError);
  EXPECT_NE(r.err.find(dir.File("Bad.cls") + "(2:"), std::string::npos) << r.err;
}

}  // namespace
