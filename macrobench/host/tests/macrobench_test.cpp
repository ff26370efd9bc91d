// Macrobench's settings file lookup, its command line, and "macrobench
// script.bas /x" run as the real program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "macrobench/CommandLine.h"
#include "macrobench/Settings.h"
#include "started_loxmere.h"
#include "testsupport/TempDir.h"

using namespace macrobench;

namespace {

// Checks the settings lookup and the command line parser by direct calls, then runs the built
// program on small scripts and checks its exit status and its two output streams. Write makes the
// input files; it opens them in binary so that the byte order mark and the line ends reach the
// reader exactly as spelled in the test, and it replaces a file that is already there. The tests
// work in temporary folders of their own.
void Write(const std::string& path, const std::string& text)
{
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// The files are added from the lowest rank to the highest, so each new one has to win over a file
// that is already there. The time-outs differ (-1, 125, 250) and show which file was read.
TEST(Settings, FoundBesideThenOnTheSearchPathThenAboveElseOneWarning)
{
  lxtest::TempDir dir;
  std::string prog = dir.path().string() + "/bin";
  ::mkdir(prog.c_str(), 0700);
  std::string warning;
  // PATH is still the caller's here, so the warning is due only if no folder on it holds a
  // macrobench.ini.
  Settings none = LoadSettings(prog, &warning);
  EXPECT_EQ(none.path, "");
  EXPECT_EQ(warning, "Can't find macrobench.ini.  Default settings will be used.");
  EXPECT_EQ(none.timeOutMs, 5000);

  // Covers CR LF line ends, keys with a space, a negative number, and a quoted value that must
  // come back without its quotes.
  Write(dir.path().string() + "/macrobench.ini", "[Application]\r\nApp=Loxmere 7\r\nTime Out=-1\r\n[Type Library]\r\nType Library ID=\"{AB-CD} 1.0\"\r\n");
  // Drops the first call's text, so that the empty warning checked below belongs to the second
  // call.
  warning.clear();
  Settings above = LoadSettings(prog, &warning);
  EXPECT_EQ(above.path, dir.path().string() + "/macrobench.ini");
  EXPECT_EQ(warning, "");
  EXPECT_EQ(above.app, "Loxmere 7");
  EXPECT_EQ(above.timeOutMs, -1);
  EXPECT_EQ(above.typeLibraryId, "{AB-CD} 1.0");

  // a folder of the search path comes before the folder above the program's
  const std::string onPath = dir.path().string() + "/path";
  ::mkdir(onPath.c_str(), 0700);
  Write(onPath + "/macrobench.ini", "[Application]\nTime Out=125\n");
  const char* oldPath = std::getenv("PATH");
  // Copied before setenv, which may invalidate the pointer getenv returned; a null pointer becomes
  // an empty string.
  const std::string kept = oldPath ? oldPath : "";
  ::setenv("PATH", (dir.path().string() + "/none:" + onPath + ":" + kept).c_str(), 1);
  // The first folder on this PATH does not exist and has to be passed over.
  Settings searched = LoadSettings(prog, &warning);
  ::setenv("PATH", kept.c_str(), 1);
  EXPECT_EQ(searched.path, onPath + "/macrobench.ini");
  EXPECT_EQ(searched.timeOutMs, 125);

  // PATH is restored by now, so the rival is the file above, with its -1.
  Write(prog + "/macrobench.ini", "[Application]\nTime Out=250\n");
  Settings beside = LoadSettings(prog, &warning);
  EXPECT_EQ(beside.path, prog + "/macrobench.ini");
  EXPECT_EQ(beside.timeOutMs, 250);
}

TEST(CommandLine, EveryFormOfXSetsTheRunFlag)
{
  for (const char* x : {"x", "/x", "-x", "X", "/X", "-X"}) {
    CommandLine c = ParseCommandLine({"run.bas", x});
    EXPECT_TRUE(c.run) << x;
    EXPECT_EQ(c.file, "run.bas") << x;
  }
  EXPECT_FALSE(ParseCommandLine({"run.bas"}).run);
  // A switch must match whole: /xx does not count as /x.
  EXPECT_FALSE(ParseCommandLine({"/xx", "run.bas"}).run);
  EXPECT_TRUE(ParseCommandLine({"/p", "run.bas"}).print);
  // print-to: the file, then the printer, its driver and port
  CommandLine printTo = ParseCommandLine({"/pt", "run.bas", "Office", "drv", "lp0"});
  EXPECT_TRUE(printTo.print);
  EXPECT_FALSE(printTo.run);
  EXPECT_EQ(printTo.file, "run.bas");
  // A leading slash alone does not make an argument a switch, or absolute paths would be lost.
  EXPECT_EQ(ParseCommandLine({"/home/me/run.bas", "/x"}).file, "/home/me/run.bas");
  // A lone x serves as both the flag and the file name.
  CommandLine bare = ParseCommandLine({"x"});
  EXPECT_TRUE(bare.run);
  EXPECT_EQ(bare.file, "x");
}

using mbtest::ProgramRun;
using mbtest::RunProgram;

TEST(Program, RunsAScriptInUtf8WithCrLfAndExits)
{
  lxtest::TempDir dir;
  std::string bas = dir.path().string() + "/run.bas";
  // Len must count characters, not bytes: é, 1, 5, 0, 0 and k make 6, though é takes two bytes in
  // UTF-8. The semicolon joins the two values without a space, hence é1500k6.
  Write(bas, "\xEF\xBB\xBF' café\r\nSub Main\r\n  Dim s As String\r\n  s = \"é\" & 1500 & \"k\"\r\n  Debug.Print s; Len(s)\r\nEnd Sub\r\n");
  ProgramRun r = RunProgram("'" + bas + "' /x", dir.path().string());
  EXPECT_EQ(r.status, 0) << r.both();
  EXPECT_NE(r.out.find("é1500k6\n"), std::string::npos) << r.both();
}

// The exit status tells the failures apart: 2 for a syntax error, 3 for a run-time error, 1 for a
// script that cannot be opened.
TEST(Program, ReportsSyntaxAndRunTimeErrorsAndMissingFiles)
{
  lxtest::TempDir dir;
  std::string bad = dir.path().string() + "/bad.bas";
  Write(bad, "Sub Main\r\n  If 1 Then\r\nEnd Sub\r\n");
  ProgramRun r = RunProgram("'" + bad + "' /X", dir.path().string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("bad.bas(2:3): Block If without End If"), std::string::npos) << r.both();

  std::string fails = dir.path().string() + "/fails.bas";
  // 40000 is above 32767, the largest Integer, so CInt raises error 6.
  Write(fails, "Sub Main\n  Dim n As Integer\n  n = CInt(40000)\nEnd Sub\n");
  r = RunProgram("-x '" + fails + "'", dir.path().string());
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("Error 6: Overflow (line 3 of Main)"), std::string::npos) << r.both();

  r = RunProgram("'" + dir.path().string() + "/none.bas' /x", dir.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Unable to open " + dir.path().string() + "/none.bas."), std::string::npos) << r.both();
}

// A FIFO or a device, named by a '#Uses line or as the script itself, is
// refused at once with its name: the run neither waits for a writer nor
// reads without end (the script named so leaves nothing to run).
TEST(Program, AFifoOrADeviceIsRefusedAtOnceAsAUsedFileOrAsTheScript)
{
  lxtest::TempDir dir;
  const std::string fifo = dir.path().string() + "/pipe.bas";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string bas = dir.path().string() + "/uses.bas";
  for (const bool asScript : {false, true})
    for (const std::string& file : {fifo, std::string("/dev/zero")}) {
      SCOPED_TRACE(file + (asScript ? " as the script" : " used"));
      if (!asScript) Write(bas, "'#Uses \"" + file + "\"\r\nSub Main\r\n  Debug.Print 1\r\nEnd Sub\r\n");
      // Should the program hang, timeout ends it after 20 seconds with status 124, and the check
      // for 1 fails instead of the test stalling.
      ProgramRun r = RunProgram("'" + (asScript ? file : bas) + "' /x", dir.path().string(), "timeout 20 ");
      EXPECT_EQ(r.status, 1) << r.both();
      EXPECT_NE(r.err.find("Unable to open " + file + (asScript ? "." : ": it is not a file.")), std::string::npos)
          << r.both();
      // Even with a good Sub Main in the using script, its Debug.Print 1 must not run.
      EXPECT_EQ(r.out, "");
    }
}

TEST(Program, PrintsTheScriptToAPdfBesideIt)
{
  lxtest::TempDir dir;
  std::string bas = dir.path().string() + "/report.bas";
  Write(bas, "Sub Main\r\n  Debug.Print \"to paper\"\r\nEnd Sub\r\n");
  ProgramRun r = RunProgram("'" + bas + "' /p", dir.path().string());
  ASSERT_EQ(r.status, 0) << r.both();
  ProgramRun text;
  std::FILE* p = ::popen(("pdftotext '" + dir.path().string() + "/report.pdf' - 2>/dev/null").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) text.out += buf;
  ::pclose(p);
  EXPECT_NE(text.out.find("report.bas"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Debug.Print \"to paper\""), std::string::npos) << text.out;
  // print-to names a printer after the file; the script is printed the same way
  const std::string pdf = dir.path().string() + "/report.pdf";
  // Removes the first PDF, so the one opened below can only come from the /pt run.
  ASSERT_EQ(std::remove(pdf.c_str()), 0);
  r = RunProgram("/pt '" + bas + "' Office drv lp0", dir.path().string());
  EXPECT_EQ(r.status, 0) << r.both();
  std::ifstream printed(pdf, std::ios::binary);
  EXPECT_TRUE(printed.good());
}

// The program finds the settings file the build puts beside it: no warning
// on start-up, and its time-out and type library are the shipped ones.
TEST(Program, FindsTheSettingsFileBesideItWithoutAWarning)
{
  lxtest::TempDir dir;
  std::string bas = dir.path().string() + "/quiet.bas";
  Write(bas, "Sub Main\r\n  Debug.Print \"ran\"\r\nEnd Sub\r\n");
  ProgramRun r = RunProgram("'" + bas + "' /x", dir.path().string());
  EXPECT_EQ(r.status, 0) << r.both();
  EXPECT_EQ(r.err.find("Can't find macrobench.ini"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "ran\n");
  std::string program = MACROBENCH_PROGRAM;
  std::string warning;
  Settings s = LoadSettings(program.substr(0, program.rfind('/')), &warning);
  EXPECT_EQ(s.path, program.substr(0, program.rfind('/')) + "/macrobench.ini");
  EXPECT_EQ(warning, "");
  // 5000 is also the default without a file; the path and the type library are what prove the file
  // was read.
  EXPECT_EQ(s.timeOutMs, 5000);
  EXPECT_NE(s.typeLibraryId.find("{FBD8EE9C-7FFA-4EA7-A948-C953988B8179}"), std::string::npos) << s.typeLibraryId;
}

}  // namespace
