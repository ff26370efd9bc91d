// The program as it starts, with the sample states imported into the first
// map's active layer (their postal codes as IDs) and a data file of the
// states linked to it, through the import filters and the worksheet engine
// of the program's own folder.
#pragma once

#include <cstdio>
#include <string>

#include "afx/Dialog.h"
#include "app/LibraryBinding.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "program_fixture.h"
#include "worksheet/LXWorksheet.h"
#include "zadeva/General.h"

namespace lxtest {

class StatesFixture : public ProgramFixture {
 protected:
  // The data file linked to the states (called in SetUp, after the start).
  virtual std::string StatesDataFile() { return LX_SOURCE_DIR "/loxmere/maps/tests/chart_states.csv"; }
  void BeforeStart() override { VKSetProgramFolder(LX_PROGRAM_DIR); }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    ASSERT_TRUE(InitImportLibrary());
    CurrentDocScope scope(doc, view);
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    const int wasNonInteractive = g_nonInteractive;
    g_nonInteractive = 1;  // the import takes the option string as it is
    const std::string list = std::string(LX_SOURCE_DIR "/samples/us_states.bna") + std::string(1, '\0');
    ASSERT_EQ(ImportFilesIntoLayer(layer, list.c_str(), "PrimaryIDField=2", false), 1);
    g_nonInteractive = wasNonInteractive;
    char path[512];
    std::snprintf(path, sizeof path, "%s", StatesDataFile().c_str());
    ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false))
        << (ui.dialogs.empty() ? std::string("no message") : std::string(ui.dialogs.back().text));
    ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    if (layer && layer->GetLinkedWorksheet())
      layer->GetLinkedWorksheet()->SetModifiedFlag(false);
    SetProgramFolderForLoader(nullptr);
    ProgramFixture::TearDown();
    VKSetProgramFolder(nullptr);
  }

  PlotLayer* layer = nullptr;
};

}  // namespace lxtest
