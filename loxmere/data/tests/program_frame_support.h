// Test support for the program's real main frame: the frame with the
// program's menus and accelerators, the map windows' file commands and the
// program's commands as the application's command target; a fixture that
// starts the settings file and the import road first, as the program does;
// and new maps (of the sample states) made through the frame's commands.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/AppCommands.h"
#include "app/DocTemplates.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "app/ProgramMenus.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "shell/DefaultSettings.h"
#include "shell/MapApp.h"
#include "testsupport/MessageFixture.h"

namespace lxtest {

// The main frame of a test, with the map windows' file commands and the
// program's commands; a fixture derives from it beside its own base.
class ProgramFrame {
 protected:
  // The program's menus, the main frame shown with its accelerators, the
  // map windows' file commands in it (a changed map closes without asking).
  void OpenMainFrame()
  {
    ASSERT_TRUE(RegisterProgramMenus());
    ASSERT_TRUE(frame.LoadFrame(100, 0x00CF8000));
    ASSERT_TRUE(frame.LoadAccelTable(100));
    frame.ShowWindow(SW_SHOW);
    frame.SetFileCommands(&files);
    files.SetMDIFrame(&frame);
    files.m_askSave = [](const char*) { return IDNO; };
  }
  // The program's commands become the application's command target (until
  // RestoreCommands), and the frame settles.
  void RouteCommands()
  {
    oldTarget = g_app.m_pCommandTarget;
    g_app.m_pCommandTarget = &commands;
    AfxPumpMessages();
  }
  void RestoreCommands() { g_app.m_pCommandTarget = oldTarget; }

  // A new empty map (File > New): the view of the active window.
  CPlotView* NewMap()
  {
    frame.SendMessage(WM_COMMAND, 57600);  // New
    AfxPumpMessages();
    CView* v = frame.MDIGetActive() ? frame.MDIGetActive()->GetActiveView() : nullptr;
    EXPECT_TRUE(v && v->IsKindOf(RUNTIME_CLASS(CPlotView)));
    return static_cast<CPlotView*>(v);
  }
  // A new map with the states of samples/us_states.shp, imported by Ctrl+I
  // in its window: its view.
  CPlotView* NewMapWithStates()
  {
    CPlotView* v = NewMap();
    if (v == nullptr)
      return nullptr;
    SetImportFileDialog([](const char*, const std::string&, const char*) {
      return std::vector<std::string>{std::string(LX_SOURCE_DIR) + "/samples/us_states.shp"};
    });
    v->SetFocus();
    AfxPumpMessages();
    BCGPTypeKey(v, 'I', TRUE, FALSE);  // Ctrl+I
    AfxPumpMessages();
    return v;
  }
  // Selects the area of the PID alone: the area, or null.
  static DisplayObject* SelectOnly(CDisplayList* list, const char* pid)
  {
    DisplayObject* found = nullptr;
    list->DeselectAll(false, false);
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* o = list->GetNextObject(p);
      if (o->m_kind == DOK_AREA && o->GetPIDLabel() && std::string(o->GetPIDLabel()->m_text.c_str()) == pid) {
        o->Select(0, false, false);
        found = o;
      }
    }
    list->MarkSelectionStale();
    return found;
  }

  LXDocTemplate tmpl{101, RUNTIME_CLASS(CPlotDoc), RUNTIME_CLASS(CPlotFrame), RUNTIME_CLASS(CPlotView)};
  CAppFileCommands files{&tmpl};
  CAppCommands commands{&files};
  CMainFrame frame;
  CCmdTarget* oldTarget = nullptr;
};

// The program in its main frame over the recorded messages: a registry store
// of the test's own, the program's settings file, its import filters and
// boundary import (StartProgram), the main frame (OpenMainFrame) and the
// program's commands (RouteCommands). A fixture that installs more puts its
// installs between these steps in its own SetUp, and its clean-up between
// closing the maps and StopProgram.
class ProgramFrameFixture : public MessageFixture, public ProgramFrame {
 protected:
  explicit ProgramFrameFixture(const char* registryKey) : m_registryKey(registryKey) {}
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(OpenMainFrame());
    RouteCommands();
  }
  // The maps closed unsaved, then StopProgram.
  void TearDown() override
  {
    files.DiscardAll();
    StopProgram();
  }
  void StartProgram()
  {
    MessageFixture::SetUp();
    AfxEnsureWindowSystem();
    setenv("LX_REGISTRY_FILE", (dir / "registry").c_str(), 1);
    g_app.SetRegistryKey(m_registryKey);
    std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", dir / "map.set");
    ASSERT_TRUE(LoadSettingsFile((dir / "map.set").c_str()));
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    ASSERT_TRUE(InitImportLibrary());
    GetImportFlags() = ImportFlags{};
    InstallBoundaryImport(g_app);
  }
  // The command target given back, the import road closed, then the message
  // recorder.
  void StopProgram()
  {
    RestoreCommands();
    SetImportFileDialog(nullptr);
    SetProgramFolderForLoader(nullptr);
    ReleaseImportFilterInstance();
    MessageFixture::TearDown();
  }

 private:
  const char* m_registryKey;
};

}  // namespace lxtest
