// "macrobench script.bas /x" as the real program takes it: the script opens
// in the main window, runs and the window closes when it has ended (which
// keeps its placement and the script among the recent ones); a script that
// stops at a statement leaves the program open; with no screen, boxes are
// answered with their default button and input boxes with their initial text.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"
#include "win/registry.h"

namespace {

using mbtest::ReadAll;
using mbtest::Spawn;
using mbtest::WaitFor;

class ProgramRoad : public ::testing::Test {
protected:
  void SetUp() override
  {
    ::setenv("LX_REGISTRY_FILE", (dir.str() + "/registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
  std::string Script(const std::string& name, const std::string& text)
  {
    const std::string path = dir.str() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The value of the program's key (the shipped settings file's App) as
  // the program left it in the store.
  std::string Value(const std::string& section, const std::string& name)
  {
    return Value(HKEY_CURRENT_USER, "Software\\Veltmark\\Loxmere\\Macrobench\\" + section, name);
  }
  std::string Value(HKEY root, const std::string& path, const std::string& name)
  {
    lxwin::RegistryReset();
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "(no key)";
    char data[1024] = {};
    DWORD type = 0, size = sizeof data - 1;
    const LONG r =
        RegQueryValueExA(key, name.empty() ? nullptr : name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return "(none)";
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<const DWORD*>(data));
    return std::string(data);
  }
  lxtest::TempDir dir;
};

TEST_F(ProgramRoad, TheRunClosesTheWindowWhichKeepsItsPlacementAndTheScriptAsRecent)
{
  const std::string bas = Script("road.bas", "Sub Main\r\n  Debug.Print \"ran\"\r\nEnd Sub\r\n");
  const std::string out = dir.str() + "/out.txt";
  ASSERT_EQ(WaitFor(Spawn({MACROBENCH_PROGRAM, bas, "/x"}, out), 60), 0);
  EXPECT_EQ(ReadAll(out), "ran\n");
  // the window was shown and closed: its placement was saved on WM_CLOSE
  for (const char* name : {"flags", "showCmd", "x1", "y1", "x2", "y2"})
    EXPECT_NE(Value("Window Settings", name).front(), '(') << name;
  EXPECT_EQ(Value("Window Settings", "showCmd"), "1");
  // the script's caption notice put it on the recent-file list
  EXPECT_EQ(Value("Recent File List", "File1"), bas);
}

// Start-up registers the shell's file type of scripts with its open, print
// and print-to commands; an extension another type has is left to it.
TEST_F(ProgramRoad, StartUpRegistersTheScriptsFileTypeWithItsCommands)
{
  const std::string bas = Script("types.bas", "Sub Main\r\nEnd Sub\r\n");
  ASSERT_EQ(WaitFor(Spawn({MACROBENCH_PROGRAM, bas, "/x"}), 60), 0);
  const std::string program = "\"" + std::string(MACROBENCH_PROGRAM) + "\"";
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".bas", ""), "Macrobench.Document");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "Macrobench.Document", ""), "Macrobench Document");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "Macrobench.Document\\shell\\open\\command", ""), program + " \"%1\"");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "Macrobench.Document\\shell\\print\\command", ""), program + " /p \"%1\"");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "Macrobench.Document\\shell\\printto\\command", ""),
            program + " /pt \"%1\" \"%2\" \"%3\" \"%4\"");
  // another program's ".bas" stays its own
  lxwin::RegistryReset();
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".bas", REG_SZ, "Other.Basic", 11), ERROR_SUCCESS);
  lxwin::RegistryReset();
  ASSERT_EQ(WaitFor(Spawn({MACROBENCH_PROGRAM, bas, "/x"}), 60), 0);
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".bas", ""), "Other.Basic");
}

TEST_F(ProgramRoad, AScriptThatStopsLeavesTheProgramOpenWithTheScriptStopped)
{
  const std::string bas =
      Script("stop.bas", "Sub Main\r\n  Debug.Print \"before\"\r\n  Stop\r\n  Debug.Print \"after\"\r\nEnd Sub\r\n");
  const std::string out = dir.str() + "/out.txt";
  const int pid = Spawn({MACROBENCH_PROGRAM, bas, "/x"}, out);
  bool printed = false;
  for (int i = 0; i < 600 && !printed; ++i) {
    printed = ReadAll(out) == "before\n";
    if (!printed) ::usleep(50000);
  }
  ASSERT_TRUE(printed) << ReadAll(out);
  // still open a while after it stopped (WaitFor ends it then: -1)
  EXPECT_EQ(WaitFor(pid, 3), -1);
  EXPECT_EQ(ReadAll(out), "before\n");
}

TEST_F(ProgramRoad, WithoutAScreenBoxesTakeTheirDefaultButtonAndInputBoxesTheirInitialText)
{
  const std::string bas = Script("boxes.bas",
                                 "Sub Main\r\n"
                                 "  Debug.Print MsgBox(\"Go on?\", vbYesNo + vbDefaultButton2)\r\n"
                                 "  Debug.Print MsgBox(\"Retry?\", vbRetryCancel)\r\n"
                                 "  Debug.Print InputBox(\"Your name?\", \"Ask\", \"Ann\")\r\n"
                                 "End Sub\r\n");
  const mbtest::ProgramRun r = mbtest::RunProgram("'" + bas + "' /x", dir.str());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "7\n4\nAnn\n");
  const std::string& said = r.err;
  EXPECT_NE(said.find("Go on?\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Retry?\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Your name? [Ann]\n"), std::string::npos) << said;
}

// An error that carries a help file would open the error dialog; with no
// screen the run ends with its error line instead of waiting for ever.
TEST_F(ProgramRoad, WithoutAScreenAnErrorWithHelpEndsTheRunWithItsLine)
{
  const std::string bas = Script("helped.bas",
                                 "Sub Main\r\n  Err.Raise 5164, \"Loxmere\", \"Out of range.\", \"Loxmere.chm\", 12\r\n"
                                 "End Sub\r\n");
  const mbtest::ProgramRun r = mbtest::RunProgram("'" + bas + "' /x", dir.str(), "timeout 30 ");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("Error 5164: Out of range. (line 2 of Main)"), std::string::npos) << r.err;
}

}  // namespace
