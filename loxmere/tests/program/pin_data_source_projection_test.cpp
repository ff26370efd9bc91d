// The pin map sheet's "&Set Data Source Projection" button in the program's
// real windows, off screen: the sample states with their data linked, Map >
// Pin Map..., the button opening the projection dialog under its own
// caption and lines, its choice kept in the map's data-source projection.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cmath>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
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
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"
#include "projection/Projection.h"
#include "shell/FileNameEdit.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

using lxtest::ChooseByData;

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class PinDataSourceProjection : public lxtest::StatesFixture {};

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

// The General page's data file box: its Open File button links another
// data file to the layer, the column lists show its columns, and OK makes
// the pins from its rows.
TEST_F(PinDataSourceProjection, TheOpenFileButtonTakesAnotherDataFile)
{
  const std::string places = (programDir / "places.csv").string();
  lxtest::WriteFile(programDir / "places.csv", "Name,Lon,Lat\r\nA,10,0\r\nB,10,30\r\nC,10,60\r\nD,40,0\r\n");
  std::string shown, firstX;
  int xCount = -1;
  AfxQueueModalAction([&](CWnd* d) {
    CWnd* general = static_cast<CPropertySheet*>(d)->GetPage(0);
    lxtest::OpenThroughFileBox(general, 400, places);
    CString text;
    general->GetDlgItemText(400, text);
    shown = static_cast<const char*>(text);
    auto* x = static_cast<CComboBox*>(general->GetDlgItem(107));
    xCount = x->GetCount();
    x->GetLBText(1, text);
    firstX = static_cast<const char*>(text);
    static_cast<CComboBox*>(general->GetDlgItem(101))->SetCurSel(0);  // "Coordinate"
    Command(general, 101, CBN_SELCHANGE);
    static_cast<CComboBox*>(general->GetDlgItem(302))->SetCurSel(0);
    x->SetCurSel(1);
    static_cast<CComboBox*>(general->GetDlgItem(108))->SetCurSel(2);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_NE(shown.find("places.csv"), std::string::npos) << shown;
  EXPECT_EQ(xCount, 3);
  EXPECT_NE(firstX.find("Lon"), std::string::npos) << firstX;
  int pins = 0;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    pins += list->GetNextObject(pos)->m_kind == DOK_POINT;
  EXPECT_EQ(pins, 4);
}

// Pins on an empty map from a data file of longitudes and latitudes whose
// source is given the Mercator projection: the rows go through it, so on
// the page the pins at 30 and 60 degrees stand further apart than those at
// 0 and 30 (as the stretched latitudes of the projection lie); with the
// source left geographic they stand evenly.
class PinsThroughTheSourceProjection : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override { VKSetProgramFolder(LX_PROGRAM_DIR); }
  void TearDown() override
  {
    AfxClearModalActions();
    if (layer && layer->GetLinkedWorksheet())
      layer->GetLinkedWorksheet()->SetModifiedFlag(false);
    ProgramFixture::TearDown();
    VKSetProgramFolder(nullptr);
  }
  // The page y of the pins at latitudes 0, 30 and 60 with the source
  // projection of the given type (none: geographic as it comes).
  std::vector<double> PinRows(int sourceType)
  {
    std::vector<double> out;
    const std::string file = (programDir / "places.csv").string();
    lxtest::WriteFile(programDir / "places.csv", "Name,Lon,Lat\r\nA,10,0\r\nB,10,30\r\nC,10,60\r\nD,40,0\r\n");
    CurrentDocScope scope(doc, view);
    layer = doc->GetActiveLayer();
    char path[512];
    std::snprintf(path, sizeof path, "%s", file.c_str());
    EXPECT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
    if (!layer->GetLinkedWorksheet())
      return out;
    AfxQueueModalAction([&](CWnd* d) {
      CWnd* general = static_cast<CPropertySheet*>(d)->GetPage(0);
      static_cast<CComboBox*>(general->GetDlgItem(101))->SetCurSel(0);  // "Coordinate"
      Command(general, 101, CBN_SELCHANGE);
      static_cast<CComboBox*>(general->GetDlgItem(302))->SetCurSel(0);
      static_cast<CComboBox*>(general->GetDlgItem(107))->SetCurSel(1);
      static_cast<CComboBox*>(general->GetDlgItem(108))->SetCurSel(2);
      if (sourceType >= 0) {
        AfxQueueModalAction([sourceType](CWnd* p) {
          EXPECT_TRUE(ChooseByData(p, 101, static_cast<DWORD_PTR>(sourceType)));
          EXPECT_TRUE(ChooseByData(p, 111, 14));  // degrees
          Command(p, IDOK, BN_CLICKED);
        });
        Command(general, 110, BN_CLICKED);
        AfxPumpMessages();
      }
      Command(d, IDOK, BN_CLICKED);
    });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    double y[3] = {0, 0, 0};
    int found = 0;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind != DOK_POINT)
        continue;
      const GPOINT at = static_cast<DL_Point*>(o)->m_position;
      ++found;
      // the pins at longitude 10 keep their order of rows A, B, C
      if (found <= 3)
        y[found - 1] = at.y;
    }
    EXPECT_EQ(found, 4);
    out.assign(y, y + 3);
    return out;
  }
  PlotLayer* layer = nullptr;
};

TEST_F(PinsThroughTheSourceProjection, MercatorSourceStretchesTheLatitudes)
{
  const std::vector<double> y = PinRows(kProjMercator);
  ASSERT_EQ(y.size(), 3u);
  const double low = std::fabs(y[1] - y[0]), high = std::fabs(y[2] - y[1]);
  ASSERT_GT(low, 0.0);
  // Mercator: (ln tan 75 - ln tan 60) / ln tan 60 = 1.40
  EXPECT_NEAR(high / low, 1.40, 0.03);
}

// A map without a projection takes the data source's when the pins are
// made, as a map made by reading a file takes the file's.
TEST_F(PinsThroughTheSourceProjection, AnEmptyMapTakesTheSourcesProjection)
{
  ASSERT_TRUE(doc->m_mapFrame.coordSystem.IsNone());
  EXPECT_EQ(PinRows(kProjMercator).size(), 3u);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjMercator);
}

TEST_F(PinsThroughTheSourceProjection, AGeographicSourceKeepsTheLatitudesEven)
{
  const std::vector<double> y = PinRows(-1);
  ASSERT_EQ(y.size(), 3u);
  const double low = std::fabs(y[1] - y[0]), high = std::fabs(y[2] - y[1]);
  ASSERT_GT(low, 0.0);
  EXPECT_NEAR(high / low, 1.0, 0.01);
}

}  // namespace
