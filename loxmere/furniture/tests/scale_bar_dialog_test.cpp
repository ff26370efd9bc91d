// The "Scale Bar" dialog driven off screen: the angle stored in 0..359, a
// new bar added by the command in one undo step, the unit change rewriting
// the description and spacing, and a spacing beyond ten times refused.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "furniture/MapScale.h"
#include "furniture/ScaleBarDlg.h"
#include "objects/DL_Area.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DisplayList.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "win/messages.h"

namespace {

// Packs the control id and the notification code the way a control reports to its parent. It is
// needed after changes made from code, since setting a selection or a check mark does not notify
// the dialog.
void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// The queued lambdas capture nothing, so texts travel in and out of the dialog through these
// globals.
std::string g_angle;
std::string g_description;
std::string g_spacing;

class ScaleBarDialogTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    g_logPerInch = 1000;
    InstallMapScale();
    layer = doc->GetActiveLayer();
    // Page and map rectangles give 10000 / 100 = 100 page units a map unit. The map's top is 50
    // and its bottom -50, because map y grows upwards and page y downwards.
    doc->m_mapFrame.pageMapRect = GRECT{-5000, -5000, 5000, 5000};
    doc->m_mapFrame.mapRect = GRECT{-50, 50, 50, -50};
    // The square gives the map something to measure. Its own bounds are updated before the
    // document's, which are computed from the objects.
    lxtest::AddFilledSquare(layer, -4000, -2000, 6000, RGB(0, 160, 0))->UpdateBounds(false, true, true, true, true, true);
    doc->ComputeBounds(true, true, false, true, true, true, true, true);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    DocFixture::TearDown();
  }
  DL_Scale* OnlyBar()
  {
    // Returns the last bar in the display list, or null if there is none. With several bars that
    // is the newest, which the angle test relies on after each round.
    DL_Scale* found = nullptr;
    for (POSITION pos = layer->GetDisplayList()->GetHeadPosition(); pos;)
      if (auto* bar = dynamic_cast<DL_Scale*>(layer->GetDisplayList()->GetNextObject(pos)))
        found = bar;
    return found;
  }
  PlotLayer* layer = nullptr;
};

TEST_F(ScaleBarDialogTest, AnglesAreStoredWithinACircleAndOkAddsTheBarInOneStep)
{
  struct Case {
    const char* typed;
    int stored;
  };
  // Whole turns are taken off or added until the angle fits: -30 + 360 = 330, and 720 - 2 * 360 =
  // 0.
  for (const Case c : {Case{"-30", 330}, Case{"720", 0}, Case{"45", 45}}) {
    g_angle = c.typed;
    AfxQueueModalAction([](CWnd* d) {
      d->SetDlgItemText(107, g_angle.c_str());
      Command(d, IDOK, BN_CLICKED);
    });
    // Bars from earlier rounds stay in the list, so growth is measured against the count before
    // this round.
    const int before = layer->GetDisplayList()->GetCount();
    ASSERT_TRUE(RunScaleBarCommand(doc.get())) << c.typed;
    ASSERT_EQ(layer->GetDisplayList()->GetCount(), before + 1);
    DL_Scale* bar = OnlyBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_labelRotation, c.stored) << c.typed;
  }
  // Each bar was one step "Create Scale Bar".
  const int count = layer->GetDisplayList()->GetCount();
  // Three bars were added, and one undo must remove exactly the last of them.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), count - 1);
}

TEST_F(ScaleBarDialogTest, WithoutCoordinateSystemOnlyMapUnitsAreOffered)
{
  // A count of -1 would mean that the dialog did not open, which differs from an empty unit list.
  static int offered = -1;
  static std::string first;
  AfxQueueModalAction([](CWnd* d) {
    auto* units = static_cast<CComboBox*>(d->GetDlgItem(121));
    offered = units->GetCount();
    CString text;
    units->GetLBText(0, text);
    first = text.c_str();
    Command(d, IDCANCEL, BN_CLICKED);
  });
  // Cancel makes the command return false, and no bar may be left behind.
  EXPECT_FALSE(RunScaleBarCommand(doc.get()));
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(first, "Map Units");
  EXPECT_EQ(OnlyBar(), nullptr);
}

TEST_F(ScaleBarDialogTest, NewUnitRewritesTheDescriptionAndSpacingAndTenTimesIsTheLimit)
{
  doc->m_mapFrame.coordSystem.params.type = 0;  // longitude and latitude
  AfxQueueModalAction([](CWnd* d) {
    auto* units = static_cast<CComboBox*>(d->GetDlgItem(121));
    // The unit is searched by its item data, because its position depends on which units are
    // offered. The same number is later expected in the bar's m_unitType.
    for (int i = 0; i < units->GetCount(); ++i)
      if (units->GetItemData(i) == 2)  // Kilometers
        units->SetCurSel(i);
    // The selection made from code sends nothing, and the description and spacing are rewritten in
    // answer to this message.
    Command(d, 121, CBN_SELCHANGE);
    CString text;
    d->GetDlgItemText(122, text);
    g_description = text.c_str();
    d->GetDlgItemText(100, text);
    g_spacing = text.c_str();
    // Eleven times the new spacing is refused and the dialog stays open.
    const double spacing = std::stod(g_spacing);
    d->SetDlgItemText(100, std::to_string(11 * spacing).c_str());
    Command(d, IDOK, BN_CLICKED);
    // Typing the accepted spacing back lets the second OK close the dialog; otherwise the command
    // would not return.
    d->SetDlgItemText(100, g_spacing.c_str());
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(RunScaleBarCommand(doc.get()));
  // Searching backwards from position 0 can match just at the start, so this checks the beginning
  // of the text.
  EXPECT_EQ(g_description.rfind("1 inch on map = ", 0), 0u) << g_description;
  EXPECT_NE(g_description.find("kilometers"), std::string::npos) << g_description;
  // Exactly one message belongs to the refused OK; the second OK must pass silently.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Value must be"), std::string::npos) << ui.dialogs[0].text;
  ASSERT_FALSE(ui.focused.empty());
  EXPECT_EQ(ui.focused.back(), 100);
  DL_Scale* bar = OnlyBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->m_unitType, 2);
  EXPECT_STREQ(bar->m_unitName.c_str(), "Kilometers");
  // The stored spacing equals the number shown in the box, rounding included.
  EXPECT_DOUBLE_EQ(bar->m_cycleSpacing, std::stod(g_spacing));
  EXPECT_STREQ(bar->m_description.c_str(), g_description.c_str());
}

}  // namespace

namespace {

// Whether the preview's pixel is dark (the bar is drawn in black).
bool Dark(const CPicture& p, int x, int y)
{
  // The top byte is masked off since it is no colour. A limit of 80 per channel accepts near-black
  // pixels too.
  const uint32_t c = p.At(x, y) & 0xFFFFFF;
  return ((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80;
}

struct PreviewShots {
  CPicture plain;        // style 0, as the dialog opens
  CPicture tall;         // style 1
  CPicture subdivided;   // style 0 with the first cycle subdivided in 5
};
// Filled while the dialog is open and examined after it has closed, when its window is gone.
PreviewShots g_shots;

}  // namespace

TEST_F(ScaleBarDialogTest, TheStylePreviewDrawsFourCyclesOfTheChosenStyleAndFollowsTheChanges)
{
  g_shots = PreviewShots();
  AfxQueueModalAction([](CWnd* d) {
    auto* styles = static_cast<CComboBox*>(d->GetDlgItem(130));
    styles->SetCurSel(0);
    Command(d, 130, CBN_SELCHANGE);
    // Subdivision is switched off first, so that the plain pictures show whole cycles whatever the
    // dialog opened with.
    d->CheckDlgButton(123, 0);
    Command(d, 123, BN_CLICKED);
    // The preview repaints through messages, so these must be handled before its window is copied,
    // or the picture would show the former style.
    AfxPumpMessages();
    GrabWindowPicture(d->GetDlgItem(133), g_shots.plain);
    styles->SetCurSel(1);
    Command(d, 130, CBN_SELCHANGE);
    AfxPumpMessages();
    GrabWindowPicture(d->GetDlgItem(133), g_shots.tall);
    styles->SetCurSel(0);
    Command(d, 130, CBN_SELCHANGE);
    d->CheckDlgButton(123, 1);
    Command(d, 123, BN_CLICKED);
    d->SetDlgItemText(125, "5");
    Command(d, 125, EN_CHANGE);
    AfxPumpMessages();
    GrabWindowPicture(d->GetDlgItem(133), g_shots.subdivided);
    // Pictures are all that is wanted, so the dialog is cancelled and the command returns false.
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_FALSE(RunScaleBarCommand(doc.get()));
  const CPicture& plain = g_shots.plain;
  ASSERT_FALSE(plain.IsEmpty());
  // The tall style reaches from row 4 to row 20, so the control needs at least 21 rows.
  ASSERT_GE(plain.height, 21);
  // Four cycles of (width - 4) / 4 whole pixels from 2 pixels in; style 0
  // is 8 pixels high from 8 pixels down, its cells filled in turn.
  const int cycle = (plain.width - 4) / 4;
  // Turns a position in cycles into a pixel column. For a width of 204 a cycle has (204 - 4) / 4 =
  // 50 pixels, so 0.5 gives 2 + 25 = 27 and 4 gives 202.
  auto middle = [&](double cycles) { return 2 + static_cast<int>(cycle * cycles); };
  // Row 12 runs through the middle of the bar; cycles 0 and 2 are filled, 1 and 3 stay light.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Dark(plain, middle(i + 0.5), 12), i % 2 == 0) << i;
  // Row 5 lies above the bar's top at row 8, and the next check looks just past the end of the
  // fourth cycle.
  EXPECT_FALSE(Dark(plain, middle(0.5), 5));
  EXPECT_FALSE(Dark(plain, middle(4) + 1, 12));
  // Style 1: outlined cells 16 pixels high from 4 pixels down.
  const CPicture& tall = g_shots.tall;
  ASSERT_EQ(tall.width, plain.width);
  // The same place was dark in style 0. Here the inside of the cell is light, while its top edge
  // at row 4 and the line between the first two cycles are dark.
  EXPECT_FALSE(Dark(tall, middle(0.5), 12));
  EXPECT_TRUE(Dark(tall, middle(0.5), 4));
  EXPECT_TRUE(Dark(tall, middle(1), 12));
  EXPECT_FALSE(Dark(tall, middle(0.5), 2));
  // The first cycle subdivided in five: its parts filled in turn.
  const CPicture& subdivided = g_shots.subdivided;
  ASSERT_EQ(subdivided.width, plain.width);
  // Five parts make each 0.2 of a cycle wide, so 0.1, 0.3 and 0.5 are the middles of the first
  // three: filled, empty, filled.
  EXPECT_TRUE(Dark(subdivided, middle(0.1), 12));
  EXPECT_FALSE(Dark(subdivided, middle(0.3), 12));
  EXPECT_TRUE(Dark(subdivided, middle(0.5), 12));
}
