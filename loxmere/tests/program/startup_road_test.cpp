// The program's start-up and shutdown as a user meets them: stored settings
// in effect from the first window on, and the message switches of map.ini.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "app/LibraryBinding.h"
#include "afx/Dialog.h"
#include "document/DocumentFile.h"
#include "document/PlotLayer.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "view/DrawingContexts.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "program_fixture.h"
#include "shell/MessageDialog.h"

namespace {

// A HandleSize stored by an earlier run sizes the selection handles as soon
// as the program has started, before any Options sheet is opened.
class StoredHandleSize : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    g_handleWidth = g_handleHeight = 0;
    ASSERT_TRUE(g_app.WriteVersionedProfileInt("Settings", "HandleSize", 200));
  }
};

TEST_F(StoredHandleSize, SizesTheHandlesAtStartUp)
{
  EXPECT_EQ(g_handleSize, 200);
  ASSERT_GT(g_screenDpiX, 0);
  EXPECT_EQ(g_handleWidth, MulDiv(200, g_screenDpiX, 1000));
  EXPECT_EQ(g_handleHeight, MulDiv(200, g_screenDpiY, 1000));
}

// ErrFlags with 0x4000 in map.ini opens the report window, which then takes
// every message, as the Report switch does.
class ReportFlagInMapIni : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    lxtest::WriteFile(programDir / "map.ini", "[Loxmere]\nErrFlags=" + std::to_string(146 | 0x4000) + "\n");
  }
  void TearDown() override
  {
    ProgramFixture::TearDown();
    DestroyMessageReportWindow();
  }
};

TEST_F(ReportFlagInMapIni, OpensTheReportWindow)
{
  EXPECT_NE(g_errFlags & 0x4000, 0u);
  CWnd* report = GetMessageReportWindow();
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->IsWindowVisible());
  RECT work, r;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  report->GetWindowRect(&r);
  EXPECT_EQ(r.right, work.right);
  EXPECT_EQ(r.bottom, work.bottom);
}

class PlainMapIni : public lxtest::ProgramFixture {};

TEST_F(PlainMapIni, OpensNoReportWindow)
{
  EXPECT_EQ(g_errFlags & 0x4000, 0u);
  EXPECT_EQ(GetMessageReportWindow(), nullptr);
}

}  // namespace

namespace {

// The shell's print verbs: "loxmere /p map.vkm" opens the map, prints it
// through the print command and ends; "/pt map.vkm printer" opens the
// dialog on that printer; a map that is not there is message 5015. A
// boundary file named alone is imported into a new map.
class ShellPrint : public lxtest::ProgramStartupFixture {
 protected:
  void SetUp() override
  {
    ProgramStartupFixture::SetUp();
    windows.interactive = false;
    InstallProgramParts(windows);
    lxtest::WriteFile(programDir / "map.ini", "[Loxmere]\n");
  }
  void TearDown() override
  {
    AfxClearModalActions();
    if (GetMainFrame()) {
      windows.files->DiscardAll();
      g_app.ExitInstance();
    }
    ProgramStartupFixture::TearDown();
  }
  bool Start(std::vector<std::string> words)
  {
    words.insert(words.begin(), "loxmere");
    std::vector<const char*> args;
    for (const auto& w : words)
      args.push_back(w.c_str());
    g_app.m_cmdInfo.ParseCommandLine(int(args.size()), args.data());
    return g_app.InitInstance();
  }
  // A saved map of one square.
  std::string SavedMap()
  {
    const std::string path = (root / "print.vkm").string();
    CPlotDoc map;
    CurrentDocScope scope(&map, nullptr);
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 4));
    block[0] = {1000, 1000};
    block[1] = {5000, 1000};
    block[2] = {5000, 5000};
    block[3] = {1000, 5000};
    EXPECT_NE(CreateAreaObject(map.GetActiveLayer()->GetDisplayList(), 0, 0, 0.0, block, 4, nullptr, 1, nullptr,
                               nullptr, 1),
              nullptr);
    EXPECT_TRUE(SaveDocumentFile(map, path.c_str()));
    return path;
  }
};

TEST_F(ShellPrint, PrintsTheNamedMapAndEnds)
{
  const std::string map = SavedMap();
  const std::string pdf = (root / "print.pdf").string();
  std::string device;
  bool dialogShown = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = dynamic_cast<CPrintDialog*>(d);
    ASSERT_NE(dlg, nullptr);
    dialogShown = true;
    ASSERT_TRUE(dlg->SelectPrinter("Print to PDF"));
    device = dlg->GetDeviceName().str();
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  AfxQueueModalAction([&](CWnd* file) {
    auto* f = static_cast<CFileDialog*>(file);
    f->SetFileNameText(pdf.c_str());
    f->Accept();
  });
  EXPECT_FALSE(Start({"/p", map}));  // start-up ends after printing
  EXPECT_TRUE(g_app.m_printedByShellCommand);
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(device, "Print to PDF");
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 0u);
}

TEST_F(ShellPrint, PrintToOpensTheDialogOnTheNamedPrinter)
{
  const std::string map = SavedMap();
  std::string device;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = dynamic_cast<CPrintDialog*>(d);
    ASSERT_NE(dlg, nullptr);
    device = dlg->GetDeviceName().str();
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_FALSE(Start({"/pt", map, "Print to PDF", "driver", "port"}));
  EXPECT_EQ(device, "Print to PDF");
}

TEST_F(ShellPrint, AMissingMapIs5015)
{
  const std::string missing = (root / "missing.vkm").string();
  EXPECT_FALSE(Start({"/p", missing}));
  EXPECT_FALSE(g_app.m_printedByShellCommand);
  bool reported = false;
  for (const auto& d : ui.dialogs)
    reported = reported || d.text == "Unable to find " + missing;
  EXPECT_TRUE(reported);
  EXPECT_TRUE(ui.report.empty()) << "no report window without its flag";
}

// A boundary interchange file named on the command line, as the shell
// opens it: a new map takes its areas with their IDs.
TEST_F(ShellPrint, ABoundaryFileNamedOnTheCommandLineComesInAsANewMap)
{
  const std::filesystem::path file = root / "areas.vki";
  lxtest::WriteFile(file,
                    "VKI 1\r\nNAMES \"Primary\"\r\nDATA\r\n"
                    "POLYGON 1 5\r\n 11 19 12 19 12 18 11 18\r\n 11 19\r\n  VALUES \"A\"\r\n"
                    "POLYGON 1 5\r\n 15 17 17 17 17 15 15 15\r\n 15 17\r\n  VALUES \"B b\"\r\nEND\r\n");
  SetProgramFolderForLoader(LX_PROGRAM_DIR);  // the import filters beside the program
  EXPECT_TRUE(Start({file.string()}));
  AfxPumpMessages();
  SetProgramFolderForLoader(nullptr);
  CPlotDoc* map = nullptr;
  for (CDocument* d : windows.files->Documents())
    if (auto* m = dynamic_cast<CPlotDoc*>(d))
      map = m;
  ASSERT_NE(map, nullptr);
  std::vector<std::string> ids;
  CDisplayList* list = map->GetActiveLayer()->GetDisplayList();
  for (POSITION p = list->GetHeadPosition(); p;)
    if (DisplayObject* o = list->GetNextObject(p); o->m_kind == DOK_AREA && o->GetPIDLabel())
      ids.push_back(o->GetPIDLabel()->m_text.GetString());
  EXPECT_EQ(ids, (std::vector<std::string>{"A", "B b"}));
  for (const auto& d : ui.dialogs)
    EXPECT_EQ(d.text.find("areas.vki"), std::string::npos) << d.text;
}

// ErrFlags with 0x4000 in map.ini: a message the user is shown also goes to
// the report window, followed by one line break (the log takes two). The
// message: a map named on the command line that is not there (without the
// flag the report takes nothing: AMissingMapIs5015).
TEST_F(ShellPrint, WithTheReportFlagAMessageAlsoGoesToTheReportWindow)
{
  const std::string missing = (root / "missing.vkm").string();
  const auto oldFlags = g_errFlags;
  lxtest::WriteFile(programDir / "map.ini", "[Loxmere]\nErrFlags=" + std::to_string(146 | 0x4000) + "\n");
  EXPECT_FALSE(Start({missing}));
  EXPECT_NE(g_errFlags & 0x4000, 0u);
  g_errFlags = oldFlags;
  DestroyMessageReportWindow();
  bool shown = false;
  for (const auto& d : ui.dialogs)
    shown = shown || d.text == "Unable to find " + missing;
  EXPECT_TRUE(shown);
  int reported = 0;
  for (const std::string& r : ui.report)
    reported += r == "Unable to find " + missing + "\r\n";
  EXPECT_EQ(reported, 1);
}

// "/L" on the command line: every message goes to the message log, with
// its module, file and line, and none to a dialog; the log of the run is
// made anew.
TEST_F(ShellPrint, TheLogSwitchWritesMessagesToTheLogInsteadOfADialog)
{
  const std::filesystem::path log = root / "loxmere.msg";
  lxtest::WriteFile(log, "an earlier run\r\n");
  SetMessageLogPath(log.string().c_str());
  const std::string missing = (root / "missing.vkm").string();
  const auto oldFlags = g_errFlags;
  EXPECT_FALSE(Start({"/L", "/p", missing}));
  SetMessageLogPath(nullptr);
  EXPECT_EQ(g_errFlags, 335u);
  g_errFlags = oldFlags;
  for (const auto& d : ui.dialogs)
    EXPECT_NE(d.text, "Unable to find " + missing) << "shown in a dialog";
  std::ifstream in(log, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string written = text.str();
  EXPECT_EQ(written.find("an earlier run"), std::string::npos) << written;
  const size_t at = written.find("Unable to find " + missing);
  ASSERT_NE(at, std::string::npos) << written;
  EXPECT_NE(written.find("Module Loxmere", at), std::string::npos) << written;
  EXPECT_NE(written.find("\r\n\r\n", at), std::string::npos) << written;
}

}  // namespace

namespace {

// The first dialog a user opens after start-up, before any other dialog of
// the program has been made, comes up: the print dialog of F4.
class FirstDialog : public lxtest::ProgramFixture {};

TEST_F(FirstDialog, PrintRightAfterStartOpensItsDialog)
{
  bool shown = false;
  AfxQueueModalAction([&](CWnd* d) {
    shown = dynamic_cast<CPrintDialog*>(d) != nullptr;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  frame->SendMessage(WM_COMMAND, 1006, 0);
  AfxClearModalActions();
  EXPECT_TRUE(shown);
}

}  // namespace
