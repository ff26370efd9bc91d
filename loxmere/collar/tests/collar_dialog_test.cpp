// The "Map Collar" and "Tick Settings" dialogs driven off screen: first use
// takes map.set's defaults and the map's limits; OK and Apply are one undo
// step "Map Collar" each and write map.set 664-711; the number checks keep
// the dialog open; Clear then Undo; the units combos; the angle rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "collar/MapCollarDialog.h"
#include "collar/MapCollarDraw.h"
#include "collar/tests/collar_fixture.h"
#include "document/DocumentFile.h"
#include "document/PlotLayer.h"
#include "document/tests/hand_made_doc_file.h"
#include "furniture/MapScale.h"
#include "objects/DisplayList.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "shell/DefaultSettings.h"
#include "view/DrawingContexts.h"
#include "win/crtformat.h"
#include "win/messages.h"

namespace {

// Sends the notification a user's click or choice would cause. SendMessage returns only after the
// dialog has handled it, so its effect can be checked on the next line.
void Command(CWnd* d, int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

std::string Text(CWnd* d, int id)
{
  CString t;
  d->GetDlgItemText(id, t);
  return std::string(t);
}

// Chooses an entry by its stored unit code, not by its position in the list; false when the code
// is not offered. SetCurSel sends no notification itself, so the change is announced by hand.
bool SelectData(CWnd* d, int id, int code)
{
  auto* combo = static_cast<CComboBox*>(d->GetDlgItem(id));
  for (int i = 0; i < combo->GetCount(); ++i)
    if (static_cast<int>(combo->GetItemData(i)) == code) {
      combo->SetCurSel(i);
      Command(d, id, CBN_SELCHANGE);
      return true;
    }
  return false;
}

// The text of the Undo menu entry, which is expected to name the last step.
std::string UndoText()
{
  char text[256] = "";
  GetUndoMenuText(text, false);
  return text;
}

// Drives the real dialogs without a user: a test queues an action, opens the dialog, and the
// action runs against the open window and has to end it with OK, Cancel or Clear. Each test starts
// from a blank collar record, so the dialog takes its first-use path unless the test fills the
// record beforehand.
class CollarDialogTest : public collartest::CollarFixture {
 protected:
  void SetUp() override
  {
    CollarFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallMapScale();
    // a document whose collar was never set up, with a square on its map
    C() = MapCollarRecord();
    // The square covers 2000 to 6000 in both directions, which is where the limits expected by the
    // tests come from.
    AddSquare(doc->GetActiveLayer()->GetDisplayList(), 2000, 2000, 4000);
  }
  void TearDown() override
  {
    // Drops actions that no dialog has used up, so they cannot run in a dialog of the next test.
    AfxClearModalActions();
    CollarFixture::TearDown();
  }
  // The texts of the message boxes recorded since the list was last cleared, in order.
  std::vector<std::string> Messages() const
  {
    std::vector<std::string> out;
    for (const auto& d : ui.dialogs)
      out.push_back(d.text);
    return out;
  }
};

TEST_F(CollarDialogTest, FirstUseTakesTheDefaultsTheMapsLimitsAndOkIsOneStepThatWritesMapSet)
{
  std::string xMin, xMax, yMin, yMax, outerSpacing, units;
  // Each flag starts at the opposite of its expected value, so the test fails if the queued action
  // never runs.
  bool outerShown = false, innerShown = true, innerSpacingEnabled = true;
  // Only queued here; it runs once the command below has opened the dialog. Values are copied out
  // because the controls are gone when the checks are made.
  AfxQueueModalAction([&](CWnd* d) {
    xMin = Text(d, IDC_MC_XMIN);
    xMax = Text(d, IDC_MC_XMAX);
    yMin = Text(d, IDC_MC_YMIN);
    yMax = Text(d, IDC_MC_YMAX);
    outerSpacing = Text(d, IDC_MC_OUT_SPACING);
    units = Text(d, IDC_MC_OUT_UNITS);
    outerShown = d->IsDlgButtonChecked(IDC_MC_SHOW_OUTER) != 0;
    innerShown = d->IsDlgButtonChecked(IDC_MC_SHOW_INNER) != 0;
    innerSpacingEnabled = d->GetDlgItem(IDC_MC_IN_SPACING)->IsWindowEnabled() != 0;
    CPicture shot;
    EXPECT_TRUE(GrabWindowPicture(d, shot));
    const char* shots = std::getenv("LX_TEST_SHOT_DIR");
    // The picture goes to the folder named by LX_TEST_SHOT_DIR, or to the test's own folder when
    // that is unset or empty.
    const std::filesystem::path file =
        ((shots && *shots) ? std::filesystem::path(shots) : std::filesystem::path(dir)) / "map_collar_dialog.png";
    EXPECT_TRUE(SavePicture(file.c_str(), shot));
    Command(d, IDOK, BN_CLICKED);
  });
  const int undo = doc->m_nUndoCount;
  // Returns only after the dialog has been closed by the queued action.
  ASSERT_TRUE(OnMapCollarCommand());
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  EXPECT_NE(UndoText().find("Map Collar"), std::string::npos) << UndoText();
  ASSERT_NE(doc->m_pUndoList, nullptr);
  EXPECT_EQ(doc->m_pUndoList->nameId, 7378);
  // limits: the square's bounds in page inches (map.set's unit 1)
  EXPECT_EQ(xMin, "2");
  // The square's right edge at 6000 page units is 6 inches at 1000 units to the inch.
  EXPECT_EQ(xMax, "6");
  EXPECT_EQ(yMin, "2");  // page inches go up from the page's bottom left
  EXPECT_EQ(yMax, "6");
  EXPECT_TRUE(outerShown);
  EXPECT_FALSE(innerShown);
  EXPECT_FALSE(innerSpacingEnabled);
  EXPECT_EQ(units, "Map Units");
  // the square's width, 40 map units, in 20 divisions of at least 400 page
  // units: 5 map units (500 page units; 2 would be 200)
  EXPECT_EQ(outerSpacing, "5");
  const MapCollarRecord& c = C();
  EXPECT_EQ(c.ShowCollar, 1);
  EXPECT_EQ(c.Limits.left, 2000);
  // Page y grows downwards, so the bottom limit of 6000 is what the dialog showed as a lowest y of
  // 2 inches.
  EXPECT_EQ(c.Limits.bottom, 6000);
  EXPECT_EQ(c.Outer.ShowTick, 1);
  EXPECT_EQ(c.Outer.Major.TickShowLab, 1);
  EXPECT_EQ(c.Outer.TickSpacing, 5);
  EXPECT_EQ(c.Outer.UnitType, 14);
  EXPECT_TRUE(doc->IsModified());
  // the values became map.set's
  EXPECT_STREQ(GetDefSetValue(DS_mcOutShowTic), "1");
  EXPECT_STREQ(GetDefSetValue(DS_mcOutMajorShowLab), "1");
  EXPECT_STREQ(GetDefSetValue(DS_mcOutUnitType), "14");
  EXPECT_STREQ(GetDefSetValue(DS_mcInMajorLabOffset), "100");
  // The collar settings have consecutive numbers, so one loop covers them all. Each must hold a
  // value after OK, and a failure prints the setting's name.
  for (int i = DS_mcCollarLine; i <= DS_mcOutMinorLabFmt; ++i)
    EXPECT_TRUE(GetDefSetValue(i) && *GetDefSetValue(i)) << GetDefSetName(i);
  // one Undo: no collar again
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(C().ShowCollar, 0);
}

// A document file of version 599 holds no collar: the opened document shows
// none, and the dialog then sets one up with map.set's defaults and, the map
// holding nothing, the page as its limits.
TEST_F(CollarDialogTest, AFileOfVersion599HasNoCollarUntilTheDialogSetsItUp)
{
  lxtest::docfile::FixtureLayout layout;
  layout.version = 599;
  layout.page = RECT{0, 0, 8500, 11000};  // 8.5 x 11 inches at 1000 units an inch
  layout.coordUnits = 1;                   // page inches
  const lxtest::Bytes file = lxtest::docfile::MakeFile(layout);
  // The scope refers to the old document as the current one, so it has to go before that document
  // is replaced.
  scope.reset();
  doc = std::make_unique<CPlotDoc>();
  scope = std::make_unique<CurrentDocScope>(doc.get(), nullptr);
  ASSERT_TRUE(OpenDocumentFromBytes(*doc, file.data(), file.size(), "/maps/old.vkm"));
  ASSERT_EQ(doc->GetFileVersion(), 599u);
  EXPECT_EQ(C().ShowCollar, 0);
  // nothing of a collar is drawn or measured
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  // A small bitmap is enough as the context, because the call below only measures.
  CDibGDC dc(85, 110, 32);
  dc.FillDib(RGB(255, 255, 255));
  std::vector<CollarPiece> pieces;
  EXPECT_TRUE(DrawMapCollar(doc.get(), &dc, &all, true, &pieces));
  EXPECT_TRUE(pieces.empty());
  const RECT drawn = GetCollarDrawnExtent(*doc);
  // Tests only that the extent covers no area, so it does not depend on how an empty rectangle is
  // stored.
  EXPECT_FALSE(drawn.right > drawn.left && drawn.bottom > drawn.top);

  std::string xMin, xMax, yMin, yMax;
  AfxQueueModalAction([&](CWnd* d) {
    xMin = Text(d, IDC_MC_XMIN);
    xMax = Text(d, IDC_MC_XMAX);
    yMin = Text(d, IDC_MC_YMIN);
    yMax = Text(d, IDC_MC_YMAX);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(OnMapCollarCommand());
  EXPECT_EQ(xMin, "0");
  EXPECT_EQ(xMax, "8.5");
  EXPECT_EQ(yMin, "0");
  EXPECT_EQ(yMax, "11");
  const MapCollarRecord& c = C();
  EXPECT_EQ(c.ShowCollar, 1);
  EXPECT_EQ(c.Limits.left, 0);
  EXPECT_EQ(c.Limits.top, 0);
  // The page of 8500 by 11000 units becomes the limits, shown in the dialog as 8.5 and 11 inches.
  EXPECT_EQ(c.Limits.right, 8500);
  EXPECT_EQ(c.Limits.bottom, 11000);
  // map.set's defaults
  EXPECT_EQ(c.Outer.ShowTick, 1);
  EXPECT_EQ(c.Outer.Major.TickShowLab, 1);
  EXPECT_EQ(c.Inner.ShowTick, 0);
}

TEST_F(CollarDialogTest, CancelLeavesTheDocumentAndNoUndoStep)
{
  AfxQueueModalAction([&](CWnd* d) {
    // A real change is made first, so that Cancel has something to discard. Setting the check mark
    // does not notify the dialog, hence the click sent after it.
    d->CheckDlgButton(IDC_MC_SHOW_INNER, 1);
    Command(d, IDC_MC_SHOW_INNER, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int undo = doc->m_nUndoCount;
  ASSERT_TRUE(OnMapCollarCommand());
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_EQ(C().ShowCollar, 0);
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(CollarDialogTest, ApplyIsOneStepAndTheDialogStaysOpen)
{
  bool open = false;
  // Starts at an impossible count, so an action that never ran cannot pass for a successful Apply.
  int afterApply = -1;
  const int undo = doc->m_nUndoCount;
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(IDC_MC_OUT_SPACING, "5");
    Command(d, IDC_MC_APPLY, BN_CLICKED);
    open = d->IsWindowVisible() != 0;
    // Read while the dialog is still open, which shows that Apply stores at once and does not wait
    // for the dialog to close.
    afterApply = doc->m_nUndoCount;
    EXPECT_EQ(C().Outer.TickSpacing, 5);
    d->SetDlgItemText(IDC_MC_OUT_SPACING, "4");
    Command(d, IDC_MC_APPLY, BN_CLICKED);
    // Cancel ends the dialog but takes back neither Apply, so two undo steps remain.
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(OnMapCollarCommand());
  EXPECT_TRUE(open);
  EXPECT_EQ(afterApply, undo + 1);
  EXPECT_EQ(doc->m_nUndoCount, undo + 2);
  EXPECT_EQ(C().Outer.TickSpacing, 4);
  ASSERT_TRUE(UndoLastTransaction());
  // One undo goes back from 4 to the 5 of the first Apply, not to the state before the dialog, so
  // the two steps are separate.
  EXPECT_EQ(C().Outer.TickSpacing, 5);
}

// Each case types one bad value and presses OK. The dialog must stay open with exactly one message
// and leave the document alone.
TEST_F(CollarDialogTest, ASpacingOfNothingIsRefusedWith5044AndBadSubdivisionsWith5051)
{
  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {IDC_MC_OUT_SPACING, "0", "Value must be > 0"},
      {IDC_MC_IN_SPACING, "-2", "Value must be > 0"},
      {IDC_MC_OUT_SUBDIV, "11", "Value must be >= 1 and <= 10"},
      {IDC_MC_XMIN, "west", "Invalid numeric value"},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that the comparison below sees only this case's message.
    ui.dialogs.clear();
    bool open = false;
    AfxQueueModalAction([&](CWnd* d) {
      d->SetDlgItemText(c.id, c.text);
      Command(d, IDOK, BN_CLICKED);
      open = d->IsWindowVisible() != 0;
      // After the refused OK the dialog is still running, so it has to be cancelled for the
      // command to return.
      Command(d, IDCANCEL, BN_CLICKED);
    });
    const int undo = doc->m_nUndoCount;
    ASSERT_TRUE(OnMapCollarCommand());
    EXPECT_TRUE(open) << c.text;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.text;
    EXPECT_EQ(doc->m_nUndoCount, undo);
    EXPECT_EQ(C().ShowCollar, 0);
  }
}

TEST_F(CollarDialogTest, TypedLimitsAreConvertedToThePage)
{
  AfxQueueModalAction([&](CWnd* d) {
    ASSERT_TRUE(SelectData(d, IDC_MC_UNITS, 3));  // map units
    // A map unit is 100 page units here, so the square's left edge at 2000 reads 20.
    EXPECT_EQ(Text(d, IDC_MC_XMIN), "20");
    EXPECT_EQ(Text(d, IDC_MC_YMAX), "60");
    d->SetDlgItemText(IDC_MC_XMIN, "10");
    d->SetDlgItemText(IDC_MC_XMAX, "90");
    d->SetDlgItemText(IDC_MC_YMIN, "5");
    d->SetDlgItemText(IDC_MC_YMAX, "75");
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(OnMapCollarCommand());
  EXPECT_EQ(C().LimUnitType, 3);
  EXPECT_NEAR(C().Limits.left, 1000, 1e-6);
  // The highest y becomes the top limit. Map y counts up from page position 8000, so 75 gives 8000
  // - 7500 = 500, and the lowest y of 5 gives a bottom of 7500.
  EXPECT_NEAR(C().Limits.top, 500, 1e-6);
  EXPECT_NEAR(C().Limits.right, 9000, 1e-6);
  EXPECT_NEAR(C().Limits.bottom, 7500, 1e-6);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(CollarDialogTest, LimitsBeyondTheDrawingSpaceAreReducedWith5278)
{
  AfxQueueModalAction([&](CWnd* d) {
    ASSERT_TRUE(SelectData(d, IDC_MC_UNITS, 3));
    // Far beyond what the page coordinates can hold. Unlike the refused numbers, this value brings
    // a message but the OK still goes through.
    d->SetDlgItemText(IDC_MC_XMAX, "1e30");
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(OnMapCollarCommand());
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Part of collar limits exceeds the drawing space. The limits are automatically reduced."});
  EXPECT_EQ(C().ShowCollar, 1);
  EXPECT_LE(C().Limits.right, g_logSpaceMax);
  // Shows that the limit was cut back towards the edge of the drawing space and did not return to
  // the square's 6000.
  EXPECT_GT(C().Limits.right, 9000);
}

// Changes the display unit from page inches to map units and back. The left edge reads 2, then 20,
// then 2 again, so no rounding may creep into the limits on the way.
TEST_F(CollarDialogTest, SwitchingTheUnitsToAMapUnitAndBackShowsTheSameLimits)
{
  std::vector<std::string> first, map, back;
  AfxQueueModalAction([&](CWnd* d) {
    const auto read = [&] {
      return std::vector<std::string>{Text(d, IDC_MC_XMIN), Text(d, IDC_MC_XMAX), Text(d, IDC_MC_YMIN),
                                      Text(d, IDC_MC_YMAX)};
    };
    first = read();
    ASSERT_TRUE(SelectData(d, IDC_MC_UNITS, 3));
    map = read();
    ASSERT_TRUE(SelectData(d, IDC_MC_UNITS, 1));
    back = read();
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(OnMapCollarCommand());
  EXPECT_EQ(first, (std::vector<std::string>{"2", "6", "2", "6"}));
  EXPECT_EQ(map, (std::vector<std::string>{"20", "60", "20", "60"}));
  EXPECT_EQ(back, first);
}

TEST_F(CollarDialogTest, ClearThenUndoBringsTheCollarBack)
{
  // Filled in directly so that the dialog opens on an existing collar instead of setting one up.
  C().ShowCollar = 1;
  C().Limits = GRECT{1000, 1000, 9000, 7000};
  C().Outer.ShowTick = 1;
  C().Outer.TickSpacing = 10;
  // Clear is the only command sent, so it must both store the cleared record and close the dialog.
  AfxQueueModalAction([&](CWnd* d) { Command(d, IDC_MC_CLEAR, BN_CLICKED); });
  const int undo = doc->m_nUndoCount;
  ASSERT_TRUE(OnMapCollarCommand());
  EXPECT_EQ(C().ShowCollar, 0);
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(C().ShowCollar, 1);
  // Undo has to restore the whole record, not just the flag that shows the collar.
  EXPECT_EQ(C().Limits.right, 9000);
  EXPECT_EQ(C().Outer.TickSpacing, 10);
}

TEST_F(CollarDialogTest, ChangingASpacingUnitRecomputesItsSpacing)
{
  doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
  // A map of 20 by 20 degrees; the first corner has the higher latitude because the rectangle is
  // stored top first.
  doc->m_mapFrame.mapRect = GRECT{-100, 45, -80, 25};
  doc->m_distUnits = 1;
  std::string miles, kilometres;
  bool hasMapUnits = true;
  AfxQueueModalAction([&](CWnd* d) {
    miles = Text(d, IDC_MC_OUT_SPACING);
    auto* combo = static_cast<CComboBox*>(d->GetDlgItem(IDC_MC_OUT_UNITS));
    // Starts as true outside so that an unused action fails the test, and is reset here before the
    // entries are gathered. A latitude/longitude map must not offer the codes 14 and 15.
    hasMapUnits = false;
    for (int i = 0; i < combo->GetCount(); ++i)
      hasMapUnits |= combo->GetItemData(i) == 14 || combo->GetItemData(i) == 15;
    // Changes the outer unit only; the inner set must keep its unit 1, as checked below.
    EXPECT_TRUE(SelectData(d, IDC_MC_OUT_UNITS, 2));
    kilometres = Text(d, IDC_MC_OUT_SPACING);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(OnMapCollarCommand());
  EXPECT_FALSE(hasMapUnits);
  EXPECT_NE(miles, kilometres);
  EXPECT_EQ(C().Outer.UnitType, 2);
  EXPECT_EQ(C().Inner.UnitType, 1);
  // Compared as text in the format used for the field, because the stored number is the one read
  // back from that field.
  EXPECT_EQ(lxwin::CrtFormat("%.14lG", C().Outer.TickSpacing), kilometres);
}

TEST_F(CollarDialogTest, TheTickSettingsStoreTheAngleModulo360AndKeepTheirChecks)
{
  struct Case {
    const char* angle;
    int stored;
  };
  // The remainder in C++ keeps the sign: -725 % 360 is -5, so a full turn has to be added to get
  // 355. In the same way -30 becomes 330, while 725 gives 5 and 360 gives 0.
  for (const Case c : {Case{"-30", 330}, Case{"725", 5}, Case{"360", 0}, Case{"-725", 355}}) {
    // The dialog is used on its own here, so the result is read from its public style instead of
    // from the document.
    CTickSettingsDlg dialog(doc.get());
    AfxQueueModalAction([&](CWnd* d) {
      // The angle field is enabled only while labels are shown, so the box is ticked before the
      // angle is typed.
      d->CheckDlgButton(IDC_TS_SHOW_LABEL, 1);
      Command(d, IDC_TS_SHOW_LABEL, BN_CLICKED);
      d->SetDlgItemText(IDC_TS_ANGLE, c.angle);
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.style.LabAngle, c.stored) << c.angle;
    EXPECT_EQ(dialog.style.TickShowLab, 1);
  }
  // a length beyond 1000 thousandths of an inch and a frequency below 1 keep it open
  for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{{IDC_TS_LENGTH, "1.5"}, {IDC_TS_FREQ, "0"}}) {
    ui.dialogs.clear();
    CTickSettingsDlg dialog(doc.get());
    // Labels are on from the start, so the frequency under test belongs to a label that is shown.
    dialog.style.TickShowLab = 1;
    bool open = false;
    AfxQueueModalAction([&](CWnd* d) {
      d->SetDlgItemText(id, text);
      Command(d, IDOK, BN_CLICKED);
      open = d->IsWindowVisible() != 0;
      Command(d, IDCANCEL, BN_CLICKED);
    });
    EXPECT_NE(dialog.DoModal(), IDOK);
    EXPECT_TRUE(open) << text;
    // Only the number of messages is checked here, not their wording.
    EXPECT_EQ(ui.dialogs.size(), 1u) << text;
  }
}

TEST_F(CollarDialogTest, TheLabelControlsFollowShowLabel)
{
  CTickSettingsDlg dialog(doc.get());
  // Both flags start at the opposite of what is expected, so the test cannot pass without the
  // action. A new style has labels off, which leaves the angle disabled at first.
  bool before = true, after = false;
  AfxQueueModalAction([&](CWnd* d) {
    before = d->GetDlgItem(IDC_TS_ANGLE)->IsWindowEnabled() != 0;
    d->CheckDlgButton(IDC_TS_SHOW_LABEL, 1);
    Command(d, IDC_TS_SHOW_LABEL, BN_CLICKED);
    after = d->GetDlgItem(IDC_TS_ANGLE)->IsWindowEnabled() != 0 && d->GetDlgItem(IDC_TS_FONT)->IsWindowEnabled() != 0;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  dialog.DoModal();
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
}

TEST_F(CollarDialogTest, TickSettingsChangedAndCancelledLeaveTheWorkingRecord)
{
  C().ShowCollar = 1;
  C().Limits = GRECT{1000, 1000, 9000, 7000};
  // Differs from both angles typed below, so a change that did not arrive would show.
  C().Outer.Major.LabAngle = 10;
  AfxQueueModalAction([&](CWnd* d) {
    // Queued from inside the outer action, before the button is pressed: the command that opens
    // Tick Settings returns only when that dialog has closed, so queuing it afterwards would be
    // too late.
    AfxQueueModalAction([&](CWnd* t) {
      t->CheckDlgButton(IDC_TS_SHOW_LABEL, 1);
      Command(t, IDC_TS_SHOW_LABEL, BN_CLICKED);
      t->SetDlgItemText(IDC_TS_ANGLE, "-30");
      t->SetDlgItemText(IDC_TS_LENGTH, "0.35");
      Command(t, IDOK, BN_CLICKED);
    });
    Command(d, IDC_MC_OUT_MAJOR, BN_CLICKED);
    // The tick style has so far reached only the working record; this OK puts it into the
    // document.
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(OnMapCollarCommand());
  EXPECT_EQ(C().Outer.Major.LabAngle, 330);
  // The dialog shows the length in inches, the record keeps thousandths: 0.35 becomes 350.
  EXPECT_EQ(C().Outer.Major.TickLength, 350);
  // the same change cancelled in the collar dialog is dropped
  AfxQueueModalAction([&](CWnd* d) {
    AfxQueueModalAction([&](CWnd* t) {
      t->SetDlgItemText(IDC_TS_ANGLE, "45");
      Command(t, IDOK, BN_CLICKED);
    });
    Command(d, IDC_MC_OUT_MAJOR, BN_CLICKED);
    // Tick Settings was closed with OK, but cancelling the outer dialog discards its working
    // record, the new angle of 45 included.
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(OnMapCollarCommand());
  EXPECT_EQ(C().Outer.Major.LabAngle, 330);
}

}  // namespace
