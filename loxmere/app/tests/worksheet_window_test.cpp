// A worksheet window in the running program: the program starts the
// worksheet library, a new worksheet window takes typed keys into its cells
// (the window's picture changes), the Edit menu offers "&Undo Entry", and
// Undo empties the cells again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "afx/CmdTarget.h"
#include "afx/WinApp.h"
#include "app/ProgramStartup.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "base/tests/data_env_support.h"
#include "document/PlotDoc.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "vkwks/testinput/WksTestInput.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "program_startup_fixture.h"

namespace fs = std::filesystem;

namespace {

class WorksheetWindow : public lxtest::ProgramStartupFixture {
 protected:
  void SetUp() override
  {
    ProgramStartupFixture::SetUp();
    lxtest::WriteFile(programDir / "map.ini", "[Loxmere]\n");
    windows.interactive = false;
  }
};

std::string Bytes(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(WorksheetWindow, TypedKeysShowInTheirCellsAndUndoEmptiesThem)
{
  ASSERT_TRUE(g_app.InitInstance());
  ASSERT_NE(GetWorksheetLibraryInstance(), nullptr);
  ASSERT_TRUE(windows.worksheets);
  CDocument* doc = windows.worksheets->FileNew();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->IsKindOf(RUNTIME_CLASS(LXWksDoc)));
  EXPECT_EQ(std::string(doc->GetTitle()), "Sheet1");
  POSITION pos = doc->GetFirstViewPosition();
  CView* view = doc->GetNextView(pos);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->IsKindOf(RUNTIME_CLASS(LXWksView)));
  HWND sheet = static_cast<CWksDoc*>(doc)->GetSheetWindow();
  AfxPumpMessages();
  // the pictures go beside the test's files (LX_SHOT_DIR keeps them elsewhere)
  const char* keep = std::getenv("LX_SHOT_DIR");
  const fs::path shotDir = keep ? fs::path(keep) : root / "shots";
  fs::create_directories(shotDir);
  ASSERT_TRUE(SaveWindowShot(windows.mainFrame.get(), (shotDir / "empty.png").c_str()));

  ASSERT_TRUE(TypeIntoWindow(view, "12.5\nPine Creek\n"));
  AfxPumpMessages();
  const WksEngineTable& e = g_wks.engine;
  char text[64];
  ASSERT_TRUE(e.wksGetCellText(sheet, 0, 0, text, sizeof text));
  EXPECT_STREQ(text, "12.5");
  ASSERT_TRUE(e.wksGetCellText(sheet, 1, 0, text, sizeof text));
  EXPECT_STREQ(text, "Pine Creek");
  EXPECT_EQ(e.wksGetCellType(sheet, 0, 0), WKS_NUMBER);
  EXPECT_TRUE(doc->IsModified());  // the engine's modified flag reached the document
  ASSERT_TRUE(SaveWindowShot(windows.mainFrame.get(), (shotDir / "typed.png").c_str()));
  EXPECT_NE(Bytes(shotDir / "typed.png"), Bytes(shotDir / "empty.png"));

  // the Edit menu's Undo item names the entry
  CCmdUI ui;
  ui.m_nID = ID_WKS_UNDO;
  ui.DoUpdate(view, FALSE);
  EXPECT_EQ(std::string(ui.m_strText), "&Undo Entry");
  EXPECT_TRUE(ui.m_bEnabled);
  CCmdUI redo;
  redo.m_nID = ID_WKS_REDO;
  redo.DoUpdate(view, FALSE);
  EXPECT_EQ(std::string(redo.m_strText), "&Redo ");
  EXPECT_FALSE(redo.m_bEnabled);

  // Undo through the main frame's command routing, once per entry
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(windows.mainFrame->OnCmdMsg(ID_WKS_UNDO, CN_COMMAND, nullptr, nullptr));
  AfxPumpMessages();
  EXPECT_EQ(e.wksGetCellType(sheet, 0, 0), WKS_EMPTY);
  EXPECT_EQ(e.wksGetCellType(sheet, 1, 0), WKS_EMPTY);
  ui.DoUpdate(view, FALSE);
  EXPECT_EQ(std::string(ui.m_strText), "&Undo ");
  EXPECT_FALSE(ui.m_bEnabled);
  redo.DoUpdate(view, FALSE);
  EXPECT_EQ(std::string(redo.m_strText), "&Redo Entry");
  ASSERT_TRUE(SaveWindowShot(windows.mainFrame.get(), (shotDir / "undone.png").c_str()));
  EXPECT_NE(Bytes(shotDir / "undone.png"), Bytes(shotDir / "typed.png"));

  g_app.ExitInstance();
  EXPECT_EQ(GetWorksheetLibraryInstance(), nullptr);
}
