// File > Open of a data table in the running program: the sample table of
// the states opens in a worksheet window that shows its columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "afx/WinApp.h"
#include "app/AppCommands.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "base/tests/data_env_support.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "program_startup_fixture.h"

namespace fs = std::filesystem;

namespace {

// Follows data files through the open command and back to disk: the sample table is opened and
// read cell by cell, opened again, and photographed. A copy is then edited and saved, and a file
// of binary noise is refused. All steps share one running program, so documents opened early are
// still there later. Each open takes its path from m_askOpenPath, which must be set again before a
// different file is opened.
class WorksheetOpen : public lxtest::ProgramStartupFixture {
 protected:
  void SetUp() override
  {
    ProgramStartupFixture::SetUp();
    lxtest::WriteFile(programDir / "map.ini", "[Loxmere]\n");
    windows.interactive = false;
  }
};

TEST_F(WorksheetOpen, FileOpenOfTheSampleTableShowsItsColumns)
{
  const fs::path table = fs::path(LX_SOURCE_DIR) / "samples" / "us_states.csv";
  ASSERT_TRUE(fs::exists(table)) << table;
  ASSERT_TRUE(g_app.InitInstance());
  // The cell functions used below come from this library, so the test stops here if it did not
  // start.
  ASSERT_NE(GetWorksheetLibraryInstance(), nullptr);
  ASSERT_TRUE(windows.files);
  windows.files->m_askOpenPath = [&] { return CString(table.c_str()); };
  CDocument* doc = windows.files->OnFileOpen();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->IsKindOf(RUNTIME_CLASS(LXWksDoc)));
  EXPECT_EQ(std::string(doc->GetTitle()), "us_states.csv");
  EXPECT_FALSE(doc->IsModified());
  HWND sheet = static_cast<CWksDoc*>(doc)->GetSheetWindow();
  const WksEngineTable& e = g_wks.engine;
  char text[128];
  const char* header[] = {"PID", "Name", "Area (sq km)", "Centroid longitude", "Centroid latitude", "Rings"};
  for (int c = 0; c < 6; ++c) {
    ASSERT_TRUE(e.wksGetCellText(sheet, 0, c, text, sizeof text));
    EXPECT_STREQ(text, header[c]);
  }
  ASSERT_TRUE(e.wksGetCellText(sheet, 1, 1, text, sizeof text));
  EXPECT_STREQ(text, "Alabama");
  // The area must arrive as a number, not as text that looks like one.
  EXPECT_EQ(e.wksGetCellType(sheet, 1, 2), WKS_NUMBER);
  int r0, c0, r1, c1;
  ASSERT_TRUE(e.wksGetUsedRange(sheet, &r0, &c0, &r1, &c1));
  // Columns count from 0, so 5 is the last of the six headers; row 0 is the header, so r1 is the
  // number of data rows.
  EXPECT_EQ(c1, 5);
  EXPECT_GE(r1, 48);
  // the same file again: the document that holds it
  EXPECT_EQ(windows.files->OnFileOpen(), doc);

  // Lets pending messages, painting among them, run before the picture is taken.
  AfxPumpMessages();
  const char* keep = std::getenv("LX_SHOT_DIR");
  const fs::path shotDir = keep ? fs::path(keep) : root / "shots";
  fs::create_directories(shotDir);
  const fs::path shot = shotDir / "us_states_open.png";
  ASSERT_TRUE(SaveWindowShot(windows.mainFrame.get(), shot.c_str()));
  EXPECT_GT(fs::file_size(shot), 1000u);

  // File > Save writes the sheet in its own format (a copy of the table here)
  const fs::path copy = root / "states copy.csv";
  // Saving writes to the opened file, so the sample itself must not be the one that is edited.
  fs::copy_file(table, copy);
  windows.files->m_askOpenPath = [&] { return CString(copy.c_str()); };
  CDocument* second = windows.files->OnFileOpen();
  ASSERT_NE(second, nullptr);
  HWND copySheet = static_cast<CWksDoc*>(second)->GetSheetWindow();
  // The comma in the new text forces the writer to put quotes around the field.
  ASSERT_TRUE(e.wksSetCell(copySheet, 1, 1, "Alabama, the state", WKS_TEXT));
  ASSERT_TRUE(windows.worksheets->FileSave(second));
  // Binary mode keeps the carriage return, and getline removes only the LF, so the \r in the
  // expected header proves CR LF line ends.
  std::ifstream saved(copy, std::ios::binary);
  std::string first, next;
  std::getline(saved, first);
  std::getline(saved, next);
  EXPECT_EQ(first, "PID,Name,Area (sq km),Centroid longitude,Centroid latitude,Rings\r");
  // Only the start of the row is compared, which leaves the number format of the coordinates open.
  EXPECT_EQ(next.rfind("AL,\"Alabama, the state\",135998,", 0), 0u) << next;
  EXPECT_FALSE(second->IsModified());

  // a file no filter reads: reported, no window left
  const fs::path noise = root / "noise.dat";
  lxtest::WriteFile(noise, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8) + std::string(100, '\0'));
  windows.files->m_askOpenPath = [&] { return CString(noise.c_str()); };
  // The two documents opened above may still be listed, so the count is compared with itself
  // rather than with zero.
  size_t before = windows.worksheets->Documents().size();
  EXPECT_EQ(windows.files->OnFileOpen(), nullptr);
  EXPECT_EQ(windows.worksheets->Documents().size(), before);
  g_app.ExitInstance();
}

}  // namespace
