// The default settings of map.set in the program's real windows, off
// screen: with the program's map.set edited beside it, the "Bar Map" and
// "Pie Map" sheets of a layer that is no chart map yet start from the
// remembered flags, leads and text side; a value outside its range is
// reported with its key and the sheet shows the built-in default; a layer
// that is a bar map already shows its own look, not the settings'.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "app/LibraryBinding.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "thematic/ChartRecords.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/General.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// The sheet's page, made active first so that its controls exist.
CWnd* Page(CWnd* sheet, int index)
{
  auto* s = static_cast<CPropertySheet*>(sheet);
  s->SetActivePage(index);
  return s->GetPage(index);
}

std::string Text(CWnd* page, int id)
{
  CString text;
  page->GetDlgItemText(id, text);
  return std::string(text);
}

std::string Selected(CWnd* page, int id)
{
  auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
  const int at = combo->GetCurSel();
  if (at < 0)
    return "";
  CString text;
  combo->GetLBText(at, text);
  return std::string(text);
}

class ChartMapDefaults : public lxtest::StatesFixture {
 protected:
  // The program's own map.set beside it, with the chart settings a user
  // has edited, and the worksheet engine from the program's folder.
  void BeforeStart() override
  {
    StatesFixture::BeforeStart();
    std::ifstream in(std::string(LX_SOURCE_DIR) + "/loxmere/resources/data/map.set");
    ASSERT_TRUE(in.good());
    std::stringstream settings;
    settings << in.rdbuf();
    std::string text = settings.str();
    const std::pair<const char*, const char*> edits[] = {
        {"barFlags3D* = 0", "barFlags3D* = 1"},
        {"barFlagsDrawText* = 0", "barFlagsDrawText* = 1"},
        {"barFlagsTextToLeft* = 0", "barFlagsTextToLeft* = 1"},
        {"barHorzLead* =", "barHorzLead* = 350"},
        {"barVertLead* =", "barVertLead* = 450"},
        {"barOffsetType* =", "barOffsetType* = 7"},
        {"pieFlagsGlobal* = 0", "pieFlagsGlobal* = 1"},
        {"pieFlags3D* = 0", "pieFlags3D* = 1"},
        {"pieFlagsHorzText* = 0", "pieFlagsHorzText* = 1"},
    };
    for (const auto& [was, now] : edits) {
      const size_t at = text.find(std::string("\n") + was);
      ASSERT_NE(at, std::string::npos) << was;
      text.replace(at + 1, std::string(was).size(), now);
    }
    std::ofstream(programDir / "map.set") << text;
  }
  void SetUp() override
  {
    StatesFixture::SetUp();
    ui.dialogs.clear();
  }
  // The texts of the messages shown since the set-up, one a line.
  std::string Messages() const
  {
    std::string all;
    for (const auto& d : ui.dialogs)
      all += d.text + "\n";
    return all;
  }
};

// Map > Bar Map... on the states: "&3D bar", the value texts, the text side
// and both lead distances come from map.set; the offset type given as 7 is
// reported with its key and the sheet shows "Center". OK makes the map so.
TEST_F(ChartMapDefaults, ANewBarMapStartsFromTheDefaultSettings)
{
  MapCommand(1084, [](CWnd* d) {
    lxtest::ChooseChartColumns(d, 107);
    EXPECT_EQ(Page(d, 0)->IsDlgButtonChecked(120), 1u);  // &3D bar
    CWnd* look = Page(d, 1);
    EXPECT_EQ(look->IsDlgButtonChecked(113), 1u);  // D&raw data value text
    EXPECT_EQ(Text(look, 122), "350");             // shortest text lead
    EXPECT_EQ(Text(look, 124), "450");             // distance between lead ends
    EXPECT_EQ(Selected(look, 134), "left of bars");
    EXPECT_EQ(Selected(look, 103), "Center");
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_NE(Messages().find("barOffsetType"), std::string::npos) << Messages();
  ASSERT_EQ(layer->GetMapType(), MAP_BAR);
  const auto* bar = static_cast<const BarMapData*>(layer->GetMapTypeData());
  EXPECT_TRUE(bar->flags & BAR_3D);
  EXPECT_TRUE(bar->flags & BAR_DATA_TEXT);
  EXPECT_EQ(bar->horzLead, 350);
  EXPECT_EQ(bar->vertLead, 450);
  EXPECT_EQ(bar->offsetType, 0);
  EXPECT_EQ(bar->font.flags & 3, 2);
  EXPECT_EQ(bar->numBars, 3);

  // The map made, its sheet shows the map's own look: "&3D bar" cleared
  // stays cleared the next time.
  MapCommand(1084, [](CWnd* d) {
    CWnd* main = Page(d, 0);
    main->CheckDlgButton(120, 0);
    Command(main, 120, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ui.dialogs.clear();
  MapCommand(1084, [](CWnd* d) {
    EXPECT_EQ(Page(d, 0)->IsDlgButtonChecked(120), 0u);
    EXPECT_EQ(Text(Page(d, 1), 122), "350");
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_EQ(Messages(), "");
}

// Map > Pie Map... on the states: the global radii, the 3-D pies and the
// horizontal texts come from map.set.
TEST_F(ChartMapDefaults, ANewPieMapStartsFromTheDefaultSettings)
{
  MapCommand(1083, [](CWnd* d) {
    lxtest::ChooseChartColumns(d, 108);
    EXPECT_EQ(Page(d, 0)->IsDlgButtonChecked(107), 1u);  // one scale for all pies
    CWnd* look = Page(d, 1);
    EXPECT_EQ(look->IsDlgButtonChecked(111), 1u);  // 3-D pies
    EXPECT_EQ(look->IsDlgButtonChecked(125), 1u);  // horizontal texts
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_PIE);
  const auto* pie = static_cast<const PieMapData*>(layer->GetMapTypeData());
  EXPECT_TRUE(pie->flags & PIE_GLOBAL);
  EXPECT_TRUE(pie->flags & PIE_3D);
  EXPECT_TRUE(pie->flags & PIE_HORZ_TEXT);
  EXPECT_EQ(pie->numSlices, 3);
  EXPECT_EQ(pie->textOffset, 100);
  EXPECT_EQ(pie->minWallHeight, 20);
  EXPECT_EQ(pie->maxWallHeight, 50);
}

}  // namespace
