// The program as it starts, for tests that walk a user's road through its
// real windows off screen: the start-up steps and every subsystem joined
// (InstallProgramParts), InitInstance with the command line given, the main
// frame and the first map document with its view. TearDown discards the
// documents and runs the program's own shutdown.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "ProgramParts.h"
#include "afx/CmdTarget.h"
#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "app/DocTemplates.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "app/tests/program_startup_fixture.h"
#include "document/PlotDoc.h"
#include "mapview/PlotView.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "worksheet/WksFiles.h"
#include "zadeva/General.h"

namespace lxtest {

class ProgramFixture : public ProgramStartupFixture {
 protected:
  // The words after the program's name on its command line.
  virtual std::vector<std::string> Arguments() const { return {}; }
  // Called after the start-up steps are installed and before InitInstance:
  // data files or settings a test needs in place at start-up.
  virtual void BeforeStart() {}

  void SetUp() override
  {
    ProgramStartupFixture::SetUp();
    windows.interactive = false;
    InstallProgramParts(windows);
    WriteFile(programDir / "map.ini", "[Loxmere]\n");
    BeforeStart();
    std::vector<std::string> words = {"loxmere"};
    for (const auto& a : Arguments())
      words.push_back(a);
    std::vector<const char*> args;
    for (const auto& w : words)
      args.push_back(w.c_str());
    g_app.m_cmdInfo.ParseCommandLine(int(args.size()), args.data());
    ASSERT_TRUE(g_app.InitInstance());
    AfxPumpMessages();
    frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    if (!windows.files->Documents().empty()) {
      doc = dynamic_cast<CPlotDoc*>(windows.files->Documents()[0]);
      if (doc) {
        POSITION first = doc->GetFirstViewPosition();
        view = first ? dynamic_cast<CPlotView*>(doc->GetNextView(first)) : nullptr;
      }
    }
    startDialogs = ui.dialogs;
    ui.dialogs.clear();
  }
  void TearDown() override
  {
    if (GetMainFrame()) {
      windows.files->DiscardAll();
      g_app.ExitInstance();
    }
    ProgramStartupFixture::TearDown();
  }

  // A command of the main frame's menu, with the dialogs it opens answered.
  void ChooseFromMenu(const char* menu, UINT id, std::vector<AfxModalAction> dialogs = {})
  {
    for (AfxModalAction& a : dialogs)
      AfxQueueModalAction(std::move(a));
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem(menu, id)) << menu << " " << id;
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u) << menu << " " << id << ": a dialog did not open";
    AfxClearModalActions();
  }

  // The Edit menu's Undo item as the frame's menus show it ("&Undo <step>
  // ..."; empty when the menu keeps its own text).
  std::string UndoMenuText() { return MenuItemText(57643); }
  // A command's item as the frame's menus show it (empty when the menu
  // keeps its own text).
  std::string MenuItemText(UINT id)
  {
    CCmdUI state;
    state.m_nID = id;
    state.DoUpdate(frame, FALSE);
    return state.m_bTextChanged ? state.m_strText.GetString() : "";
  }

  // The state of a command as the main frame's menus find it.
  bool Enabled(UINT id)
  {
    CCmdUI state;
    state.m_nID = id;
    state.DoUpdate(frame, id < 0xF000);
    return state.m_bEnabled;
  }

  // The map's point under the middle of the map window.
  GPOINT UnderTheMiddle() const
  {
    RECT client;
    view->GetViewClientRect(&client);
    GPOINT p{double(client.left + client.right) / 2, double(client.top + client.bottom) / 2};
    view->DeviceToLogicalD(&p, 1);
    return p;
  }

  // A press at `from` in the map window, a first move `start` pixels down
  // that begins the drag, and the pointer taken straight down onto the
  // window's bottom edge with the button held; the point on the edge.
  POINT DragDownOntoTheEdge(POINT from, int start)
  {
    lxtest::MousePress(view, from);
    lxtest::MouseMove(view, POINT{from.x, from.y + start}, lxtest::kLeft);
    RECT client;
    view->GetViewClientRect(&client);
    const POINT edge{from.x, client.bottom - 1};
    lxtest::MouseMove(view, edge, lxtest::kLeft);
    AfxPumpMessages();
    return edge;
  }

  // File > Save As to the path, File > Close, File > Open of it: the map
  // opened becomes doc, with its view.
  void SaveCloseAndReopen(const std::filesystem::path& path);

  CMainFrame* frame = nullptr;
  CPlotDoc* doc = nullptr;
  // The messages shown while the program started.
  std::vector<DialogCall> startDialogs;
  CPlotView* view = nullptr;
};

// The four corners of a square (a block the area objects take over).
inline GPOINT* SquareBlock(double x, double y, double size)
{
  auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 4));
  block[0] = {x, y};
  block[1] = {x + size, y};
  block[2] = {x + size, y + size};
  block[3] = {x, y + size};
  return block;
}

// A file dialog answered with the path given (asked: set when it opened).
// The command ids of a menu's items, in their order.
inline std::vector<UINT> MenuItemIds(CMenu* menu)
{
  std::vector<UINT> ids;
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i)
    ids.push_back(menu->GetMenuItemID(int(i)));
  return ids;
}

inline AfxModalAction ChooseFile(const std::string& path, bool* asked = nullptr)
{
  return [path, asked](CWnd* w) {
    auto* d = dynamic_cast<CFileDialog*>(w);
    CString caption;
    if (w)
      w->GetWindowText(caption);
    ASSERT_NE(d, nullptr) << static_cast<const char*>(caption);
    if (asked)
      *asked = true;
    d->SetFileNameText(path.c_str());
    d->Accept();
  };
}

inline void ProgramFixture::SaveCloseAndReopen(const std::filesystem::path& path)
{
  ChooseFromMenu("File", 57604, {ChooseFile(path.string())});
  ChooseFromMenu("File", 57602);
  ChooseFromMenu("File", 57601, {ChooseFile(path.string())});
  doc = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(std::filesystem::path(doc->GetPathName().GetString()), path);
  POSITION first = doc->GetFirstViewPosition();
  view = first ? dynamic_cast<CPlotView*>(doc->GetNextView(first)) : nullptr;
}

// The program as installed: its data files (all but map.ini) copied into
// programDir, and the library loader, the worksheet engine and the
// worksheet filters looking in the program's folder.
inline void InstallAsShipped(const std::filesystem::path& programDir)
{
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(fs::path(LX_SOURCE_DIR) / "loxmere" / "resources" / "data"))
    if (entry.path().filename() != "map.ini")
      fs::copy_file(entry.path(), programDir / entry.path().filename(), fs::copy_options::overwrite_existing);
  SetProgramFolderForLoader(LX_PROGRAM_DIR);
  VKSetProgramFolder(LX_PROGRAM_DIR);
  SetWksFilterFolder(LX_PROGRAM_DIR);
}

// The folders InstallAsShipped set, back to their defaults.
inline void UninstallAsShipped()
{
  SetProgramFolderForLoader(nullptr);
  SetWksFilterFolder(nullptr);
  VKSetProgramFolder(nullptr);
}

}  // namespace lxtest
