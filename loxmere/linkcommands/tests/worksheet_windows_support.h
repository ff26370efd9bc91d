// Test support for the worksheet windows of the program's main frame: the
// worksheet documents' windows beside the maps' (a changed worksheet closes
// without asking) and the program's data links through them.
#pragma once

#include <memory>

#include "app/AppCommands.h"
#include "app/ProgramStartup.h"
#include "data/tests/program_frame_support.h"
#include "link/WorksheetWindows.h"
#include "linkcommands/LinkCommands.h"
#include "worksheet/LXWorksheet.h"

namespace lxtest {

class WorksheetWindowsFixture : public ProgramFrameFixture {
 protected:
  using ProgramFrameFixture::ProgramFrameFixture;
  // The worksheet windows in the main frame (after OpenMainFrame) and the
  // data links.
  void OpenWorksheetWindows()
  {
    windows.wksTemplate = std::make_unique<CDocTemplate>(102, RUNTIME_CLASS(LXWksDoc), RUNTIME_CLASS(LXWksFrame),
                                                         RUNTIME_CLASS(LXWksView));
    windows.worksheets = std::make_unique<CAppFileCommands>(windows.wksTemplate.get());
    windows.worksheets->SetMDIFrame(&frame);
    windows.worksheets->m_askSave = [](const char*) { return IDNO; };
    InstallDataLinks(g_app, windows);
    ConnectWorksheetWindows(windows);
  }
  // The worksheets closed unsaved (after the maps) and their windows gone.
  void CloseWorksheetWindows()
  {
    if (windows.worksheets)
      windows.worksheets->DiscardAll();
    SetWorksheetWindows(nullptr);
    windows.worksheets.reset();
    windows.wksTemplate.reset();
  }

  ProgramWindows windows;
};

}  // namespace lxtest
