// The labels of a pin map in the program's real windows, off screen: Map >
// Pin Map... on a data file of places, its Labels page showing the "When"
// column; a cell the worksheet shows as a date gives the pin the date as
// the worksheet shows it, a text cell its text, a plain number the label
// format's number.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "maps/PinMapSheet.h"
#include "mapview/PlotView.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "program_fixture.h"
#include "states_fixture.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"

namespace {

using lxtest::Command;
using lxtest::RowNamed;

class PinLabelCells : public lxtest::ProgramFixture {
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
  PlotLayer* layer = nullptr;
};

TEST_F(PinLabelCells, APinsLabelIsItsCellAsTheWorksheetShowsIt)
{
  lxtest::WriteFile(programDir / "places.csv",
                    "Name,Lon,Lat,When\r\nA,10,0,45000\r\nB,10,30,Harbour\r\nC,10,60,12.5\r\n");
  const std::string file = (programDir / "places.csv").string();
  CurrentDocScope scope(doc, view);
  layer = doc->GetActiveLayer();
  char path[512];
  std::snprintf(path, sizeof path, "%s", file.c_str());
  ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  ASSERT_NE(worksheet, nullptr);
  // the first place's cell shown as a date (Cell Properties in the
  // worksheet window)
  HWND sheet = worksheet->GetSheetWindow();
  WksFormat format{};
  ASSERT_TRUE(g_wks.engine.wksGetCellFormat(sheet, 1, 3, &format));
  format.numericType = 4;
  format.dateFormat = 1;
  ASSERT_TRUE(g_wks.engine.wksSetCellFormat(sheet, 1, 3, &format));
  char shown[256] = "";
  g_wks.engine.wksGetCellText(sheet, 1, 3, shown, sizeof shown);
  ASSERT_STRNE(shown, "45000") << "the engine shows the cell as a date";

  AfxQueueModalAction([](CWnd* d) {
    auto* sheetWindow = static_cast<CPropertySheet*>(d);
    CWnd* general = sheetWindow->GetPage(0);
    static_cast<CComboBox*>(general->GetDlgItem(101))->SetCurSel(0);  // "Coordinate"
    Command(general, 101, CBN_SELCHANGE);
    static_cast<CComboBox*>(general->GetDlgItem(302))->SetCurSel(0);
    static_cast<CComboBox*>(general->GetDlgItem(107))->SetCurSel(1);
    static_cast<CComboBox*>(general->GetDlgItem(108))->SetCurSel(2);
    sheetWindow->SetActivePage(1);
    AfxPumpMessages();
    CWnd* labels = sheetWindow->GetPage(1);
    ASSERT_NE(dynamic_cast<CPinMapLabelsPage*>(labels), nullptr);
    labels->CheckDlgButton(100, 1);
    Command(labels, 100, BN_CLICKED);
    auto* column = static_cast<CComboBox*>(labels->GetDlgItem(104));
    column->SetCurSel(RowNamed(column, "When", true));
    Command(labels, 104, CBN_SELCHANGE);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1087));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_EQ(layer->GetMapType(), MAP_PIN);
  std::vector<std::string> texts;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_POINT)
      texts.push_back(o->GetSIDLabel() ? o->GetSIDLabel()->m_text.str() : "(none)");
  }
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], shown) << "the date as the worksheet shows it";
  EXPECT_EQ(texts[1], "Harbour");
  EXPECT_EQ(texts[2], "12.5") << "a number by the label format";
}

}  // namespace
