// File > Print on the imported states, through the program's print dialog:
// the dialog opens with the help button and the settings map.set holds
// (method, scale, overlaps, copies, collate, selection), its controls follow
// the method, the arrows of the scale and the overlaps step by 5 and by a
// hundredth, "Tiles from" corrects numbers beyond the tiles and OK refuses
// them; OK stores the method, scale and overlaps for the next time; with
// the map limits on only what lies within them is laid out; the tile
// outlines leave the views when the dialog closes, before the job prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/WinDefs.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "export/PrintDialog.h"
#include "export/PrintTiles.h"
#include "furniture/MapLimitsDlg.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/DefaultSettings.h"
#include "states_map_fixture.h"
#include "testmain/TestInput.h"

namespace fs = std::filesystem;

namespace {

void Command(CWnd* d, int id, int code = BN_CLICKED) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
std::string Text(CWnd* d, int id)
{
  CString text;
  d->GetDlgItemText(id, text);
  return text.GetString();
}
bool On(CWnd* d, int id)
{
  CWnd* c = d->GetDlgItem(id);
  return c && c->IsWindowEnabled();
}
// A method radio pressed as the user does.
void ChooseMethod(CWnd* d, int id)
{
  d->CheckRadioButton(3740, 3743, id);
  Command(d, id);
}
// A click on the upper half of an up-down control: one step up.
void ArrowUp(CWnd* d, int spinId)
{
  CWnd* spin = d->GetDlgItem(spinId);
  ASSERT_NE(spin, nullptr);
  RECT r;
  spin->GetClientRect(&r);
  lxtest::Click(spin, POINT{(r.left + r.right) / 2, r.top + (r.bottom - r.top) / 4});
  AfxPumpMessages();
}

class PrintDialogRoad : public lxtest::StatesMapFixture {
 protected:
  // map.set as shipped: the print settings it marks are remembered
  void BeforeStart() override { lxtest::InstallAsShipped(programDir); }
  void TearDown() override
  {
    SetPrintInputPump(nullptr);
    StatesMapFixture::TearDown();
    lxtest::UninstallAsShipped();
  }
  // File > Print with the dialog answered; the PDF printer chosen first.
  // The dialogs that follow OK (the PDF file's) are answered by `then`.
  void Print(std::function<void(CLoxmerePrintDialog*)> answer, std::vector<AfxModalAction> then = {})
  {
    then.insert(then.begin(), [answer](CWnd* d) {
      auto* dlg = dynamic_cast<CLoxmerePrintDialog*>(d);
      ASSERT_NE(dlg, nullptr);
      ASSERT_TRUE(dlg->SelectPrinter("Print to PDF"));
      answer(dlg);
      if (dlg->IsWindowVisible())
        Command(d, IDCANCEL);
    });
    ChooseFromMenu("File", ID_FILE_PRINT, std::move(then));
  }
};

TEST_F(PrintDialogRoad, TheControlsFollowTheMethodAndOkKeepsItForTheNextTime)
{
  SetDefSetInt(DS_prCopy, 3);
  SetDefSetText(DS_prCollate, "1");
  bool opened = false;
  Print([&](CLoxmerePrintDialog* d) {
    opened = true;
    EXPECT_TRUE(d->GetExStyle() & WS_EX_CONTEXTHELP);
    // as shipped: Truncate at 100 %, overlaps of a quarter inch
    EXPECT_TRUE(d->IsDlgButtonChecked(3740));
    EXPECT_EQ(Text(d, 3736), "100");
    EXPECT_EQ(Text(d, 3730), "0.25");
    EXPECT_EQ(Text(d, 3733), "0.25");
    EXPECT_EQ(Text(d, 1154), "3");
    EXPECT_TRUE(d->IsDlgButtonChecked(1041));
    EXPECT_TRUE(d->IsDlgButtonChecked(1056)) << "nothing selected: All";
    EXPECT_FALSE(On(d, 1057)) << "nothing selected: no Selection to choose";
    // Truncate: the scale, no overlaps, no tile range, no tiles
    EXPECT_TRUE(On(d, 3736));
    EXPECT_FALSE(On(d, 3730));
    EXPECT_FALSE(On(d, 3745));
    EXPECT_TRUE(doc->m_printTiles.empty());
    // Tiles: everything, and the tiles laid out in the map
    ChooseMethod(d, 3742);
    EXPECT_TRUE(On(d, 3736));
    EXPECT_TRUE(On(d, 3730));
    EXPECT_TRUE(On(d, 3733));
    EXPECT_TRUE(On(d, 3745));
    EXPECT_FALSE(On(d, 3748)) << "All: no from";
    EXPECT_FALSE(On(d, 3751)) << "All: no list";
    const size_t atFull = doc->m_printTiles.size();
    EXPECT_GT(atFull, 0u);
    // Fit to page and View: neither scale nor tiles
    for (int method : {3741, 3743}) {
      ChooseMethod(d, method);
      EXPECT_FALSE(On(d, 3736)) << method;
      EXPECT_FALSE(On(d, 3730)) << method;
      EXPECT_FALSE(On(d, 3746)) << method;
      EXPECT_TRUE(doc->m_printTiles.empty()) << method;
    }
    // Tiles at twice the size: more tiles; wider overlaps typed
    ChooseMethod(d, 3742);
    d->SetDlgItemText(3736, "200");
    EXPECT_GT(doc->m_printTiles.size(), atFull);
    d->SetDlgItemText(3730, "0.50");
    d->SetDlgItemText(3733, "0.75");
    Command(d, IDOK);
    EXPECT_FALSE(d->IsWindowVisible());
  }, {[](CWnd*) {}});  // no file named: nothing prints
  ASSERT_TRUE(opened);
  EXPECT_TRUE(doc->m_printTiles.empty()) << "the outlines went with the dialog";
  ASSERT_NE(GetDefSetValue(DS_prReduce), nullptr);
  EXPECT_STREQ(GetDefSetValue(DS_prReduce), "i");
  EXPECT_STREQ(GetDefSetValue(DS_prScale), "200");
  EXPECT_STREQ(GetDefSetValue(DS_prXover), "500");
  EXPECT_STREQ(GetDefSetValue(DS_prYover), "750");
  // the next time the dialog starts where OK left it, with the tiles shown
  Print([&](CLoxmerePrintDialog* d) {
    EXPECT_TRUE(d->IsDlgButtonChecked(3742));
    EXPECT_EQ(Text(d, 3736), "200");
    EXPECT_EQ(Text(d, 3730), "0.50");
    EXPECT_EQ(Text(d, 3733), "0.75");
    EXPECT_TRUE(On(d, 3730));
    EXPECT_FALSE(doc->m_printTiles.empty());
    Command(d, IDCANCEL);
  });
  EXPECT_TRUE(doc->m_printTiles.empty());
}

TEST_F(PrintDialogRoad, TheArrowsStepTheScaleByFiveAndTheOverlapsByAHundredth)
{
  Print([&](CLoxmerePrintDialog* d) {
    ChooseMethod(d, 3742);
    const size_t before = doc->m_printTiles.size();
    ArrowUp(d, 3737);
    EXPECT_EQ(Text(d, 3736), "105");
    EXPECT_EQ(d->m_scale, 105);
    ArrowUp(d, 3731);
    EXPECT_EQ(Text(d, 3730), "0.26");
    EXPECT_EQ(d->m_overlapX, 260);
    ArrowUp(d, 3734);
    EXPECT_EQ(Text(d, 3733), "0.26");
    EXPECT_EQ(d->m_overlapY, 260);
    EXPECT_GE(doc->m_printTiles.size(), before) << "laid out again at 105 %";
    // the scale's arrows stop at 2000
    d->SetDlgItemText(3736, "1998");
    ArrowUp(d, 3737);
    EXPECT_EQ(Text(d, 3736), "2000");
    Command(d, IDCANCEL);
  });
}

TEST_F(PrintDialogRoad, TilesFromKeepsWhatIsTypedCorrectsNumbersBeyondTheTilesAndOkRefusesThem)
{
  Print([&](CLoxmerePrintDialog* d) {
    ChooseMethod(d, 3742);
    EXPECT_FALSE(On(d, 3748));
    d->CheckRadioButton(3745, 3747, 3746);
    Command(d, 3746);
    EXPECT_TRUE(On(d, 3748));
    EXPECT_TRUE(On(d, 3750));
    EXPECT_FALSE(On(d, 3751));
    d->SetDlgItemText(3748, "2");
    d->SetDlgItemText(3750, "999");
    // a new scale lays the tiles out again: the from typed stays, the to
    // beyond the tiles becomes the last tile
    d->SetDlgItemText(3736, "300");
    const int n = static_cast<int>(doc->m_printTiles.size());
    ASSERT_GT(n, 2);
    EXPECT_EQ(Text(d, 3748), "2");
    EXPECT_EQ(Text(d, 3750), std::to_string(n));
    // a number beyond the tiles typed: refused, the dialog stays
    d->SetDlgItemText(3750, std::to_string(n + 1).c_str());
    ui.dialogs.clear();
    Command(d, IDOK);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text, "Value must be >= 1 and <= " + std::to_string(n)) << ui.dialogs[0].text;
    EXPECT_TRUE(d->IsWindowVisible());
    // leaving Tiles checks All again
    ChooseMethod(d, 3741);
    EXPECT_TRUE(d->IsDlgButtonChecked(3745));
    EXPECT_FALSE(d->IsDlgButtonChecked(3746));
    EXPECT_FALSE(On(d, 3748));
    Command(d, IDCANCEL);
  });
}

TEST_F(PrintDialogRoad, WithTheMapLimitsOnOnlyWhatLiesWithinThemIsLaidOut)
{
  const RECT whole = doc->GetActiveLayer()->GetExtent();
  // Map > Limits... with X-Max at the map's middle
  ChooseFromMenu("Map", 1246, {[&](CWnd* d) {
                   const double xMin = std::stod(Text(d, CMapLimitsDlg::IDC_X_MIN));
                   const double xMax = std::stod(Text(d, CMapLimitsDlg::IDC_X_MAX));
                   d->SetDlgItemText(CMapLimitsDlg::IDC_X_MAX, std::to_string((xMin + xMax) / 2).c_str());
                   Command(d, CMapLimitsDlg::IDC_X_MAX, EN_CHANGE);
                   Command(d, IDOK);
                 }});
  ASSERT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, MFF_CLIP_OUTLINE);
  const GRECT limits = doc->m_mapFrame.outline.bounds;
  ASSERT_LT(limits.right, whole.right - (whole.right - whole.left) / 4);
  RECT area{};
  size_t tiles = 0;
  Print([&](CLoxmerePrintDialog* d) {
    area = d->m_printArea;
    ChooseMethod(d, 3742);
    tiles = doc->m_printTiles.size();
    Command(d, IDCANCEL);
  });
  EXPECT_LE(area.right, limits.right) << "the map beyond the limits is not drawn";
  EXPECT_GT(area.right, whole.left + (limits.right - whole.left) * 9 / 10);
  EXPECT_GT(tiles, 0u);
  // without the limits the same dialog takes the whole map
  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, 0);
  Print([&](CLoxmerePrintDialog* d) {
    area = d->m_printArea;
    Command(d, IDCANCEL);
  });
  EXPECT_GE(area.right, whole.right);
}

TEST_F(PrintDialogRoad, TheTileOutlinesLeaveTheViewsBeforeTheJobPrints)
{
  static CPlotDoc* s_doc = nullptr;
  static int s_calls = 0, s_withTiles = 0;
  s_doc = doc;
  s_calls = s_withTiles = 0;
  SetPrintInputPump([]() {
    ++s_calls;
    if (!s_doc->m_printTiles.empty())
      ++s_withTiles;
    return false;
  });
  const std::string pdf = (fs::path(programDir) / "tiles.pdf").string();
  Print(
      [](CLoxmerePrintDialog* d) {
        ChooseMethod(d, 3742);
        Command(d, IDOK);
      },
      {lxtest::ChooseFile(pdf)});
  SetPrintInputPump(nullptr);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_GT(s_calls, 0);
  EXPECT_EQ(s_withTiles, 0) << "outlines shown while the pages printed";
}

TEST_F(PrintDialogRoad, TheSelectionSettingChoosesSelectionWhenStatesAreSelected)
{
  SetDefSetText(DS_prSelection, "y");
  ChooseFromMenu("Edit", 1013);  // Select All
  ASSERT_GT(doc->GetActiveLayer()->GetDisplayList()->GetSelectedCount(), 0);
  ui.dialogs.clear();
  Print([&](CLoxmerePrintDialog* d) {
    EXPECT_TRUE(d->IsDlgButtonChecked(1057));
    EXPECT_FALSE(d->IsDlgButtonChecked(1056));
    Command(d, IDCANCEL);
  });
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs[0].text;
}

TEST_F(PrintDialogRoad, TheViewMethodPrintsWhatTheMapWindowShows)
{
  // zoomed in twice about the window's middle
  RECT client;
  view->GetViewClientRect(&client);
  const POINT middle{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  for (int i = 0; i < 2; ++i) {
    ChooseFromMenu("View", 1025);
    lxtest::Click(view, middle);
    AfxPumpMessages();
  }
  RECT shown = client;
  view->DeviceToLogical(&shown);
  shown = RECT{std::min(shown.left, shown.right), std::min(shown.top, shown.bottom), std::max(shown.left, shown.right),
               std::max(shown.top, shown.bottom)};
  RECT viewArea{}, printArea{};
  const std::string pdf = (fs::path(programDir) / "view.pdf").string();
  Print(
      [&](CLoxmerePrintDialog* d) {
        viewArea = d->m_viewArea;
        printArea = d->m_printArea;
        ChooseMethod(d, 3743);
        Command(d, IDOK);
      },
      {lxtest::ChooseFile(pdf)});
  EXPECT_EQ(viewArea.left, shown.left);
  EXPECT_EQ(viewArea.top, shown.top);
  EXPECT_EQ(viewArea.right, shown.right);
  EXPECT_EQ(viewArea.bottom, shown.bottom);
  EXPECT_LT(viewArea.right - viewArea.left, (printArea.right - printArea.left) / 2) << "a part of the map";
  EXPECT_TRUE(fs::exists(pdf));
}

}  // namespace
