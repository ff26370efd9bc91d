// The program as it starts with the sample states imported into its first
// map (File > Import of samples/us_states.shp, copied to a folder of the
// test's own), for tests of the commands that work on them.
#pragma once

#include <filesystem>
#include <string>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"

namespace lxtest {

class StatesMapFixture : public ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(doc, nullptr);
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    // The states copied to a folder of this test's own (a file dialog
    // remembers the folder for the rest of the run: this one goes with the
    // test).
    const std::filesystem::path folder = programDir / "data";
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(LX_SOURCE_DIR) + "/samples"))
      if (entry.path().stem() == "us_states")
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string states = (folder / "us_states.shp").string();
    AfxQueueModalAction([&, states](CWnd* d) {
      auto* files = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(files, nullptr);
      files->SetFileNameText(states.c_str());
      files->Accept();
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1000));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    ASSERT_GT(doc->GetActiveLayer()->GetDisplayList()->GetCount(), 40);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }
};

}  // namespace lxtest
