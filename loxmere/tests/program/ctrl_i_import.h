// The started program with its import filters loaded from the program's
// folder, and Ctrl+I typed in its map window with the import dialog
// answered by one file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/SplashWindow.h"
#include "data/ImportFilterLoader.h"
#include "docking/Docking.h"
#include "tests/program/program_fixture.h"

namespace lxtest {

class CtrlIImportFixture : public ProgramFixture {
 protected:
  void BeforeStart() override { SetProgramFolderForLoader(LX_PROGRAM_DIR); }
  void TearDown() override
  {
    SetImportFileDialog(nullptr);
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }
  // A file of the test's folder with that text; its path.
  std::string Write(const std::string& name, const std::string& text)
  {
    const std::filesystem::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  void ImportWithCtrlI(const std::string& path)
  {
    SetImportFileDialog([path](const char*, const std::string&, const char*) {
      return std::vector<std::string>{path};
    });
    CSplashWnd::HideSplash();  // a key while it shows only hides it
    view->SetFocus();
    AfxPumpMessages();
    BCGPTypeKey(view, 'I', TRUE, FALSE);
    AfxPumpMessages();
  }
};

}  // namespace lxtest
