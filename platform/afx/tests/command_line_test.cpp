// The standard command-line switches.
#include <gtest/gtest.h>

#include <vector>

#include "afx/CommandLine.h"

namespace {
TEST(CommandLineInfo, StandardSwitches) {
  struct Case {
    std::vector<const char*> args;
    int command;
    bool embedded, automated;
    const char* file;
  };
  // Switches may start with '/' or '-' and match in any letter case. Embedding and automation set
  // their own flags and leave the command at FileNew.
  const Case cases[] = {
      {{"prog"}, CCommandLineInfo::FileNew, false, false, ""},
      {{"prog", "a.vkm"}, CCommandLineInfo::FileOpen, false, false, "a.vkm"},
      {{"prog", "/p", "a.vkm"}, CCommandLineInfo::FilePrint, false, false, "a.vkm"},
      {{"prog", "-EMBEDDING"}, CCommandLineInfo::FileNew, true, false, ""},
      {{"prog", "/Automation"}, CCommandLineInfo::FileNew, false, true, ""},
      {{"prog", "/Unregserver"}, CCommandLineInfo::AppUnregister, false, false, ""},
      {{"prog", "/dde"}, CCommandLineInfo::FileDDE, false, false, ""},
  };
  for (const Case& c : cases) {
    // A new object for each case keeps the flags and file name of one command line out of the
    // next.
    CCommandLineInfo info;
    info.ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(info.m_nShellCommand, c.command) << c.args.back();
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
    EXPECT_EQ(info.m_bRunAutomated, c.automated);
    EXPECT_EQ(info.m_strFileName, c.file);
  }
  CCommandLineInfo pt;
  // After /pt come file, printer, driver and port by position. Finding "Port" in the port name
  // shows that the driver argument took its own place. The count 6 includes the program name.
  const char* args[] = {"prog", "/pt", "a.vkm", "Printer", "Driver", "Port"};
  pt.ParseCommandLine(6, args);
  EXPECT_EQ(pt.m_nShellCommand, CCommandLineInfo::FilePrintTo);
  EXPECT_EQ(pt.m_strPrinterName, "Printer");
  EXPECT_EQ(pt.m_strPortName, "Port");
}
}  // namespace
