// A fixture for tests that run the program's start-up: the data folders of
// DataEnvFixture, a fresh command line, the program's start-up steps and
// window hooks installed, and the application object put back afterwards.
#pragma once

#include "afx/Input.h"
#include "afx/Wnd.h"
#include "app/ProgramStartup.h"
#include "base/tests/data_env_support.h"
#include "document/PlotDoc.h"
#include "shell/CommandLine.h"
#include "shell/MapApp.h"

namespace lxtest {

class ProgramStartupFixture : public DataEnvFixture {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    // Every test starts as a fresh session does: nothing left on the
    // clipboard by the test before.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    DataEnvFixture::SetUp();
    ShipStartupDataFiles();
    g_app.m_cmdInfo = CMapCommandLineInfo();
    savedSteps = g_app.m_startupSteps;
    savedHooks = g_app.m_windowHooks;
    InstallProgramStartup(g_app, windows, RUNTIME_CLASS(CPlotDoc));
  }
  void TearDown() override
  {
    g_app.m_startupSteps = savedSteps;
    g_app.m_windowHooks = savedHooks;
    g_app.m_cmdInfo = CMapCommandLineInfo();
    g_app.m_startupFinished = false;
    g_app.m_pStatusBar = nullptr;
    DataEnvFixture::TearDown();
  }
  ProgramWindows windows;
  CStartupSteps savedSteps;
  CAppWindowHooks savedHooks;
};

}  // namespace lxtest
