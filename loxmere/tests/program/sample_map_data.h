// Steps the map tests share on a started program: the sample states read
// into the active layer with the sample data file linked to them (also as a
// fixture), and a file chosen through a file box's Open File button as the
// user picks it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "core/Globals.h"
#include "core/ProgramContext.h"
#include "data/Import.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "mapview/PlotView.h"
#include "app/LibraryBinding.h"
#include "shell/FileNameEdit.h"
#include "zadeva/General.h"
#include "program_fixture.h"

namespace lxtest {

// The states' boundaries (their second field the primary ID) into the
// document's active layer, the states' data file linked when asked.
inline void ImportSampleStates(CPlotDoc* doc, CPlotView* view, PlotLayer** layer, bool linkData)
{
  CurrentDocScope scope(doc, view);
  *layer = doc->GetActiveLayer();
  ASSERT_NE(*layer, nullptr);
  const int wasNonInteractive = g_nonInteractive;
  g_nonInteractive = 1;  // the import takes the option string as it is
  const std::string list = std::string(LX_SOURCE_DIR "/samples/us_states.bna") + std::string(1, '\0');
  ASSERT_EQ(ImportFilesIntoLayer(*layer, list.c_str(), "PrimaryIDField=2", false), 1);
  g_nonInteractive = wasNonInteractive;
  if (!linkData)
    return;
  char path[512];
  std::snprintf(path, sizeof path, "%s", LX_SOURCE_DIR "/loxmere/maps/tests/chart_states.csv");
  ASSERT_TRUE(LinkDataFileToLayer(*layer, nullptr, path, "", nullptr, false));
}

// The file box's Open File button clicked, its file dialog given path.
inline void OpenThroughFileBox(CWnd* dialog, int boxId, const std::string& path)
{
  auto* box = dynamic_cast<CFileNameEdit*>(dialog->GetDlgItem(boxId));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->GetToolBar(), nullptr);
  AfxQueueModalAction([path](CWnd* w) {
    auto* file = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(file, nullptr);
    file->SetFileNameText(path.c_str());
    file->Accept();
  });
  EXPECT_TRUE(box->GetToolBar()->ClickButton(ID_FNE_OPENFILE));
  AfxPumpMessages();
}

// The started program with the sample states in its map and their data
// file linked; the import filters loaded from the program's folder.
class StatesWithData : public ProgramFixture {
 protected:
  void BeforeStart() override { VKSetProgramFolder(LX_PROGRAM_DIR); }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(doc, nullptr);
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    ASSERT_TRUE(InitImportLibrary());
    ImportSampleStates(doc, view, &layer, true);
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
