// The pin map sheet's "&Set Data Source Projection" button in the program's
// real windows, off screen: the sample states with their data linked, Map >
// Pin Map..., the button opening the projection dialog under its own
// caption and lines, its choice kept in the map's data-source projection.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "app/LibraryBinding.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "maps/PinMapSheet.h"
#include "mapview/PlotView.h"
#include "projection/Projection.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "program_fixture.h"

namespace {

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// The item of a list whose data is `data` chosen, as the user's pick.
bool ChooseByData(CWnd* dialog, int id, DWORD_PTR data)
{
  auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(id));
  if (!combo)
    return false;
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemData(i) == data) {
      combo->SetCurSel(i);
      Command(dialog, id, CBN_SELCHANGE);
      return true;
    }
  return false;
}

class PinDataSourceProjection : public lxtest::ProgramFixture {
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
    CurrentDocScope scope(doc, view);
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    const int wasNonInteractive = g_nonInteractive;
    g_nonInteractive = 1;
    const std::string list = std::string(LX_SOURCE_DIR "/samples/us_states.bna") + std::string(1, '\0');
    ASSERT_EQ(ImportFilesIntoLayer(layer, list.c_str(), "PrimaryIDField=2", false), 1);
    g_nonInteractive = wasNonInteractive;
    char path[512];
    std::snprintf(path, sizeof path, "%s", LX_SOURCE_DIR "/loxmere/maps/tests/chart_states.csv");
    ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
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

// Coordinates as the locating method enable the button; it opens "Define
// Data Source Projection" with its two lines, and OK there gives the sheet's
// map the chosen projection and coordinate units; Cancel keeps them.
TEST_F(PinDataSourceProjection, TheButtonAssignsTheDataSourceProjection)
{
  std::string caption, line1, line2;
  bool enabled = false;
  int typeAfterOK = -2, unitsAfterOK = -1, typeAfterCancel = -2;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CPinMapSheet*>(d);
    ASSERT_NE(sheet, nullptr);
    CWnd* general = static_cast<CPropertySheet*>(d)->GetPage(0);
    static_cast<CComboBox*>(general->GetDlgItem(101))->SetCurSel(0);  // "Coordinate"
    Command(general, 101, CBN_SELCHANGE);
    enabled = general->GetDlgItem(110)->IsWindowEnabled() != FALSE;
    AfxQueueModalAction([&](CWnd* p) {
      CString text;
      p->GetWindowText(text);
      caption = static_cast<const char*>(text);
      p->GetDlgItemText(108, text);
      line1 = static_cast<const char*>(text);
      p->GetDlgItemText(109, text);
      line2 = static_cast<const char*>(text);
      EXPECT_TRUE(ChooseByData(p, 101, kProjMercator));
      EXPECT_TRUE(ChooseByData(p, 111, 3));  // metres
      Command(p, IDOK, BN_CLICKED);
    });
    Command(general, 110, BN_CLICKED);
    AfxPumpMessages();
    typeAfterOK = sheet->Edit()->projection.params.type;
    unitsAfterOK = sheet->Edit()->coordUnits;
    AfxQueueModalAction([&](CWnd* p) {
      EXPECT_TRUE(ChooseByData(p, 101, kProjAlbers));
      Command(p, IDCANCEL, BN_CLICKED);
    });
    Command(general, 110, BN_CLICKED);
    AfxPumpMessages();
    typeAfterCancel = sheet->Edit()->projection.params.type;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(caption, "Define Data Source Projection");
  EXPECT_EQ(line1, "No projection was found in the data file.");
  EXPECT_EQ(line2, "Please manually assign one.");
  EXPECT_EQ(typeAfterOK, kProjMercator);
  EXPECT_EQ(unitsAfterOK, 3);
  EXPECT_EQ(typeAfterCancel, kProjMercator);
}

}  // namespace
