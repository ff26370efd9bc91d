// What the map tests on the sample states share: the states imported into a
// layer with the import filters of the program's folder and the chart
// columns of the map tests' sample data linked to them, and the row of a
// list or combo box by its text, chart columns chosen in a chart map's
// sheet, and the started program with the states in its first layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "app/LibraryBinding.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "mapview/PlotView.h"
#include "shell/MapApp.h"
#include "testsupport/MessageFixture.h"
#include "worksheet/LXWorksheet.h"
#include "zadeva/General.h"
#include "program_fixture.h"

namespace lxtest {

// The row of a list or combo whose text holds `name`; -1 if none does.
inline int RowNamed(CWnd* control, const char* name, bool combo)
{
  const int n = combo ? static_cast<CComboBox*>(control)->GetCount() : static_cast<CListBox*>(control)->GetCount();
  for (int i = 0; i < n; ++i) {
    CString text;
    if (combo)
      static_cast<CComboBox*>(control)->GetLBText(i, text);
    else
      static_cast<CListBox*>(control)->GetText(i, text);
    if (std::string(text).find(name) != std::string::npos)
      return i;
  }
  return -1;
}

// Farms, Forest and Water moved from "A&vailable columns:" (101) to the
// variables (100) of a chart map sheet's first page with its add button,
// unless the variables hold them already.
inline void ChooseChartColumns(CWnd* sheet, int addButton)
{
  CWnd* page = static_cast<CPropertySheet*>(sheet)->GetPage(0);
  for (const char* name : {"Farms", "Forest", "Water"}) {
    if (RowNamed(page->GetDlgItem(100), name, false) >= 0)
      continue;
    auto* available = static_cast<CListBox*>(page->GetDlgItem(101));
    const int row = RowNamed(available, name, false);
    ASSERT_GE(row, 0) << name;
    available->SetCurSel(row);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(addButton, BN_CLICKED), 0);
  }
}

// The sample states (one area a state, ID labels from the second field)
// into the layer, and chart_states.csv of the map tests linked to it. The
// import filters come from the program's folder (the caller sets the
// loader's folder and starts the import library).
inline void ImportSampleStatesAndChartData(CPlotDoc* doc, CPlotView* view, PlotLayer* layer, const RecordingUi& ui)
{
  CurrentDocScope scope(doc, view);
  const int wasNonInteractive = g_nonInteractive;
  g_nonInteractive = 1;  // the import takes the option string as it is
  const std::string list = std::string(LX_SOURCE_DIR "/samples/us_states.bna") + std::string(1, '\0');
  ASSERT_EQ(ImportFilesIntoLayer(layer, list.c_str(), "PrimaryIDField=2", false), 1);
  g_nonInteractive = wasNonInteractive;
  char path[512];
  std::snprintf(path, sizeof path, "%s", LX_SOURCE_DIR "/loxmere/maps/tests/chart_states.csv");
  ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false))
      << (ui.dialogs.empty() ? std::string("no message") : std::string(ui.dialogs.back().text));
  ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
}

// The program started with the worksheet engine and the import filters of
// its own folder, as it finds them there, and the sample states with their
// chart data in the first document's active layer.
class SampleStatesProgram : public ProgramFixture {
 protected:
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
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    ImportSampleStatesAndChartData(doc, view, layer, ui);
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
  // A command chosen from the Map menu, with the steps of the dialog it
  // opens when it opens one.
  void MapCommand(UINT id, AfxModalAction dialog = nullptr)
  {
    if (dialog)
      AfxQueueModalAction(std::move(dialog));
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", id));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }

  PlotLayer* layer = nullptr;
};

}  // namespace lxtest
