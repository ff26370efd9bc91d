// The projection dialogs driven off screen by control id: the Map
// Projection dialog's type, zone and datum rules and its per-type records,
// the parameter dialog's checks, the ellipsoid group and the custom datum
// list, and the Convert Projection command on a document without a
// coordinate system.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "document/PageCoordinates.h"
#include "document/tests/doc_test_support.h"
#include "reproject/ProjectionDialogs.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "shell/DefaultSettings.h"
#include "win/messages.h"
#include "zoride/zoride.h"

namespace {

// Sends what a control would send its parent, but with an lParam of 0, so a handler has to work
// from the id and the code alone. SendMessage returns after the handler has run, so the next
// statement can check the effect.
void Command(CWnd* d, int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

std::string Text(CWnd* d, int id)
{
  CString text;
  d->GetDlgItemText(id, text);
  return std::string(text);
}

CComboBox* Combo(CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); }

// Gives the code stored with the chosen entry, not its index. An empty selection is reported as
// -999 because -1 and 0 are codes in their own right: -1 is the unknown projection type and 0 the
// user datum.
int Selected(CWnd* d, int id)
{
  CComboBox* c = Combo(d, id);
  const int sel = c->GetCurSel();
  // Going through intptr_t keeps the sign, so an entry stored as -1 comes back as -1.
  return sel < 0 ? -999 : static_cast<int>(static_cast<intptr_t>(c->GetItemData(sel)));
}

// Chooses the entry with the code and tells the dialog, as a user's pick.
void Choose(CWnd* d, int id, int code)
{
  // A failed ASSERT leaves just this helper. The calling test goes on, marked as failed, and the
  // dialog hears nothing of the pick.
  ASSERT_TRUE(SelectComboItemData(Combo(d, id), code)) << "no entry " << code << " in " << id;
  // Win32 sends no CBN_SELCHANGE for a selection made by code, so without this line the dependent
  // controls would not be updated.
  Command(d, id, CBN_SELCHANGE);
}

bool Enabled(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled() != 0; }

// The cast is unchecked, so the id must suit the dialog at hand: 101 is a list in the parameter
// dialog but the type combo in the Map Projection dialog.
CEditListCtrl* List(CWnd* d, int id) { return static_cast<CEditListCtrl*>(d->GetDlgItem(id)); }

// Column 1 holds the values, and rows count from 0.
std::string Cell(CWnd* d, int id, int row) { return std::string(List(d, id)->GetItemText(row, 1)); }

void SetCell(CWnd* d, int id, int row, const char* text) { List(d, id)->SetItemText(row, 1, text); }

CProjection Geographic()
{
  CProjection p;
  p.params.type = kProjLatLon;
  return p;
}

CProjection Utm(int zone, int datum)
{
  CProjection p;
  p.params.type = kProjUTM;
  // The zone sets the central meridian: zone 15 gives 15 * 6 - 183 = -93.
  SetUTMZoneParams(&p, zone);
  p.datumType = datum;
  p.LoadDatum(datum);
  return p;
}

// Gives each test a document in latitude and longitude, registered dialogs and freshly loaded
// settings. Message boxes end up in ui.dialogs, where Messages() reads them.
class ProjectionDialogTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    // The base class goes first because the lines below use its dir and doc.
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    // The settings are loaded from a copy in the test's directory, which keeps the source file out
    // of the test. Without an overwrite option copy_file fails if the target exists, so dir must
    // not hold a map.set yet.
    std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", dir / "map.set");
    ASSERT_TRUE(LoadSettingsFile((dir / "map.set").c_str()));
    doc->m_mapFrame.coordSystem = Geographic();
  }
  void TearDown() override
  {
    // An action that was not run holds references to locals of a finished test. Left in the queue,
    // it would write to dead variables when a later dialog picked it up.
    AfxClearModalActions();
    DocFixture::TearDown();
  }
  // Returns the texts in the order they were shown. Tests compare the whole vector, so an extra
  // message fails them as well as a missing one.
  std::vector<std::string> Messages() const
  {
    std::vector<std::string> out;
    for (const auto& d : ui.dialogs)
      out.push_back(d.text);
    return out;
  }
};

// In the Map Projection dialog 101 is the type combo, 102 opens the parameter dialog, 104 is the
// datum combo, 105 opens the custom datum and 126 is the zone combo.
TEST_F(ProjectionDialogTest, ChoosingUtmForcesNad83ButOpeningOnUtmKeepsTheDatum)
{
  CMapProjectionDlg dlg;
  dlg.choice.projection = Utm(15, ZORide::DATUM_NAD27);
  dlg.choice.applyDatum = true;
  int openedDatum = 0, afterChoice = 0;
  std::string zone;
  // DoModal does not return until the dialog closes, so the steps are queued beforehand and run
  // inside it. They must end with a command that closes the dialog. Results go into locals
  // captured by reference and are checked after DoModal.
  AfxQueueModalAction([&](CWnd* d) {
    openedDatum = Selected(d, 104);
    zone = Text(d, 126);
    // The detour through Albers puts NAD27 back by hand, so the NAD83 seen afterwards can come
    // from nothing but the choice of UTM.
    Choose(d, 101, kProjAlbers);
    Choose(d, 104, ZORide::DATUM_NAD27);
    Choose(d, 101, kProjUTM);
    afterChoice = Selected(d, 104);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(openedDatum, ZORide::DATUM_NAD27);
  EXPECT_EQ(zone, "UTM Zone 15 North");
  EXPECT_EQ(afterChoice, ZORide::DATUM_NAD83);
  EXPECT_EQ(dlg.choice.projection.datumType, ZORide::DATUM_NAD83);
  EXPECT_EQ(dlg.choice.projection.params.type, kProjUTM);
  EXPECT_DOUBLE_EQ(dlg.choice.projection.params.centralLon, -93);
}

TEST_F(ProjectionDialogTest, StatePlaneSavesWithTheDatumConversionOnAndTheTypesDatum)
{
  CMapProjectionDlg dlg;
  dlg.choice.projection = Geographic();
  dlg.choice.applyDatum = false;
  // Both flags start as the opposite of what is expected, so an action that did not run cannot
  // pass for a good result.
  bool datumComboEnabled = true, settingsEnabled = true;
  AfxQueueModalAction([&](CWnd* d) {
    Choose(d, 101, kProjStatePlane27);
    datumComboEnabled = Enabled(d, 104);
    settingsEnabled = Enabled(d, 102);
    EXPECT_EQ(Selected(d, 104), ZORide::DATUM_NAD27);
    // zones missing on NAD27 are not offered
    EXPECT_FALSE(SelectComboItemData(Combo(d, 126), 75));
    // Unlike Choose, this sends no CBN_SELCHANGE. The zone 20 checked below therefore has to be
    // read from the combo when OK is handled.
    ASSERT_TRUE(SelectComboItemData(Combo(d, 126), 20));
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(datumComboEnabled);
  EXPECT_FALSE(settingsEnabled);
  // The conversion was off on entry, so OK itself has to switch it on for this type.
  EXPECT_TRUE(dlg.choice.applyDatum);
  EXPECT_EQ(dlg.choice.projection.params.type, kProjStatePlane27);
  EXPECT_EQ(dlg.choice.projection.params.stateZone, 20);
  EXPECT_EQ(dlg.choice.projection.datumType, ZORide::DATUM_NAD27);
}

TEST_F(ProjectionDialogTest, EachTypeKeepsItsOwnValuesAcrossTypeChanges)
{
  CMapProjectionDlg dlg;
  dlg.choice.projection = Geographic();
  std::string shownAgain, shownFor5;
  AfxQueueModalAction([&](CWnd* d) {
    Choose(d, 101, kProjAlbers);
    // The inner action is queued before button 102 is pressed, because that press opens the
    // parameter dialog and does not return until it has closed.
    AfxQueueModalAction([&](CWnd* s) {
      // Row 3 is the central longitude for Albers and, as the reading below shows, for Lambert
      // too. A value leaking from one type to the other would therefore show up in the same row.
      SetCell(s, 101, 3, "-100.25");
      Command(s, IDOK, BN_CLICKED);
    });
    Command(d, 102, BN_CLICKED);
    Choose(d, 101, kProjLambertConformal);
    AfxQueueModalAction([&](CWnd* s) {
      shownFor5 = Cell(s, 101, 3);
      // Cancel keeps this visit a plain look, so Lambert's record is not changed by it.
      Command(s, IDCANCEL, BN_CLICKED);
    });
    Command(d, 102, BN_CLICKED);
    Choose(d, 101, kProjAlbers);
    AfxQueueModalAction([&](CWnd* s) {
      shownAgain = Cell(s, 101, 3);
      Command(s, IDCANCEL, BN_CLICKED);
    });
    Command(d, 102, BN_CLICKED);
    // The last visit to the parameters was cancelled, so the -100.25 saved here still stems from
    // the first one, which ended with OK.
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shownAgain, "-100.25");
  // -95.5 is the central longitude from the loaded defaults, untouched by the -100.25 typed for
  // Albers.
  EXPECT_EQ(shownFor5, "-95.5");
  EXPECT_EQ(dlg.choice.projection.params.type, kProjAlbers);
  EXPECT_DOUBLE_EQ(dlg.choice.projection.params.centralLon, -100.25);
}

TEST_F(ProjectionDialogTest, WithoutDatumConversionTheComboChangesNothing)
{
  CMapProjectionDlg dlg;
  dlg.choice.projection = Geographic();
  dlg.choice.projection.datumType = ZORide::DATUM_WGS84;
  dlg.choice.applyDatum = false;
  bool comboEnabled = true, customEnabled = true;
  AfxQueueModalAction([&](CWnd* d) {
    Choose(d, 101, kProjAlbers);
    comboEnabled = Enabled(d, 104);
    customEnabled = Enabled(d, 105);
    // A disabled combo still obeys messages sent by code. The dialog thus does receive this pick,
    // and WGS84 has to survive it.
    Choose(d, 104, ZORide::DATUM_NAD27);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(comboEnabled);
  EXPECT_FALSE(customEnabled);
  EXPECT_EQ(dlg.choice.projection.datumType, ZORide::DATUM_WGS84);
  EXPECT_FALSE(dlg.choice.applyDatum);
}

TEST_F(ProjectionDialogTest, TheUserDatumOpensCustomAndItsDialogWritesBack)
{
  CMapProjectionDlg dlg;
  dlg.choice.projection = Geographic();
  dlg.choice.applyDatum = true;
  bool customEnabled = false;
  AfxQueueModalAction([&](CWnd* d) {
    Choose(d, 101, kProjMercator);
    // Code 0 is the user datum, the entry that makes the custom datum button available.
    Choose(d, 104, 0);
    customEnabled = Enabled(d, 105);
    AfxQueueModalAction([&](CWnd* c) {
      // The index is not the method number: entry 0 stands for method 3, as the check on
      // datum.method shows.
      Combo(c, 1044)->SetCurSel(0);  // Molodensky
      Command(c, 1044, CBN_SELCHANGE);
      // Row 0 of the custom datum list is deltaX.
      SetCell(c, 1181, 0, "-8");
      Command(c, IDOK, BN_CLICKED);
    });
    Command(d, 105, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(customEnabled);
  EXPECT_EQ(dlg.choice.projection.datumType, 0);
  EXPECT_EQ(dlg.choice.projection.datum.method, 3);
  EXPECT_DOUBLE_EQ(dlg.choice.projection.datum.deltaX, -8);
}

TEST_F(ProjectionDialogTest, ATypeWithoutANameInTheComboCancels)
{
  // The enumerator is cast so that both entries of the list are int, and 40 is a code the combo
  // does not offer.
  for (int type : {int(kProjUnknown), 40}) {
    CMapProjectionDlg dlg;
    dlg.choice.projection.params.type = type;
    AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
    // The queued action presses OK, so IDCANCEL shows that the dialog gave up by itself.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << type;
    // If the dialog closed before running its action, the action would still be queued and the
    // next DoModal would take it.
    AfxClearModalActions();
  }
  // offered with "Unknown", type -1 opens and disables the datum controls
  CMapProjectionDlg dlg;
  dlg.choice.projection.params.type = kProjUnknown;
  // The same type is accepted once the combo has an entry for it, so the refusal above hangs on
  // the missing entry and not on the type.
  dlg.choice.withUnknown = true;
  bool checkEnabled = true;
  std::string suitable;
  AfxQueueModalAction([&](CWnd* d) {
    checkEnabled = Enabled(d, 106);
    suitable = Text(d, 107);
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(checkEnabled);
  EXPECT_EQ(suitable, "Unknown.");
}

TEST_F(ProjectionDialogTest, ConvertProjectionWithoutACoordinateSystemReports5094AndOpensNothing)
{
  // Replaces the latitude and longitude system that SetUp gave the document.
  doc->m_mapFrame.coordSystem.params.type = kProjUnknown;
  bool opened = false;
  // Acts as a tripwire: it runs if the command opens a dialog of its own, whereas the message box
  // is recorded in ui.dialogs.
  AfxQueueModalAction([&](CWnd*) { opened = true; });
  const int before = doc->m_nUndoCount;
  EXPECT_FALSE(OnConvertProjection());
  EXPECT_FALSE(opened);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot project unknown coordinates"});
  // A refused command must not leave an undo step behind.
  EXPECT_EQ(doc->m_nUndoCount, before);
}

TEST_F(ProjectionDialogTest, SuitabilityTextsCloseWithTheCaution)
{
  EXPECT_EQ(SuitabilityTextOf(2), "Continent/ocean, region/sea, large scale.\nOther scales may cause undesirable results.");
  EXPECT_EQ(SuitabilityTextOf(14), "World.\nOther scales may cause undesirable results.");
  // Where no scale range is known the text is the bare word, without the caution line.
  EXPECT_EQ(SuitabilityTextOf(29), "Unknown.");
  EXPECT_EQ(SuitabilityTextOf(-1), "Unknown.");
}

// --- Modify Projection Settings --------------------------------------------

ProjectionParams Defaults(int type)
{
  // Reads the defaults as they stand at the moment of the call. A second call after a confirmed
  // dialog therefore returns what that dialog stored.
  ProjectionParams p;
  LoadProjectionDefaults(&p, type);
  // Set after loading, so the type is the one asked for whatever the load put there.
  p.type = type;
  return p;
}

TEST_F(ProjectionDialogTest, StandardParallelPairsAreRefusedByType)
{
  struct Case {
    int type;
    const char* p1;
    const char* p2;
    const char* message;
  };
  // Albers refuses a pair that cancels out, 30 + -30 = 0, and Lambert a pair without a difference,
  // 40 and 40.
  const Case cases[] = {
      {kProjAlbers, "30", "-30", "Standard Parallel 1 + Standard Parallel 2 must not be 0"},
      {kProjLambertConformal, "40", "40", "Standard Parallel 1 and Standard Parallel 2 must not be equal"},
  };
  for (const Case& c : cases) {
    // Both cases run in one fixture, so the first one's message has to go before the second is
    // counted.
    ui.dialogs.clear();
    CProjectionSettingsDlg dlg;
    dlg.params = Defaults(c.type);
    bool stayedOpen = false;
    AfxQueueModalAction([&](CWnd* s) {
      // Rows 5 and 6 are the two standard parallels, stored as latOf1stPt and latOf2ndPt.
      EXPECT_EQ(Cell(s, 101, 5), "29.5");
      SetCell(s, 101, 5, c.p1);
      SetCell(s, 101, 6, c.p2);
      Command(s, IDOK, BN_CLICKED);
      // The handle is tested first, since a dialog that had closed would have no window to ask.
      stayedOpen = s->GetSafeHwnd() && s->IsWindowVisible();
      // Correcting one parallel is enough: 30 + 45 = 75 is not 0, and 40 differs from 45. The
      // first parallel has to keep its typed text through the refusal.
      SetCell(s, 101, 6, "45");
      Command(s, IDOK, BN_CLICKED);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK) << c.type;
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_DOUBLE_EQ(dlg.params.latOf2ndPt, 45);
    EXPECT_DOUBLE_EQ(dlg.params.latOf1stPt, std::stod(c.p1));
    // the confirmed values became the type's defaults
    EXPECT_DOUBLE_EQ(Defaults(c.type).latOf2ndPt, 45);
  }
}

TEST_F(ProjectionDialogTest, RowChecksOfScaleLatitudeAndScaleFactor)
{
  struct Case {
    int type;
    int row;
    const char* text;
    const char* message;
  };
  // What a row means depends on the type: row 4 has a latitude range for Mercator but a test
  // against 0 for type 21. The latitude limits are exclusive, so 90 itself is refused.
  const Case cases[] = {
      {kProjAlbers, 0, "0", "Value must not be 0"},
      {kProjMercator, 4, "90", "Value must be > -90 and < 90"},
      {kProjStereographic, 3, "0", "Value must not be 0"},
      {21, 4, "0", "Value must not be 0"},
  };
  for (const Case& c : cases) {
    ui.dialogs.clear();
    CProjectionSettingsDlg dlg;
    dlg.params = Defaults(c.type);
    AfxQueueModalAction([&](CWnd* s) {
      SetCell(s, 101, c.row, c.text);
      Command(s, IDOK, BN_CLICKED);
      // The refused OK leaves the dialog open for this Cancel. Had the value been accepted,
      // DoModal would return IDOK and the check below would fail.
      Command(s, IDCANCEL, BN_CLICKED);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.type;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.type;
  }
}

TEST_F(ProjectionDialogTest, AUtmRecordShowsNoRowsAndClosesWithoutRowChecks)
{
  CProjectionSettingsDlg dlg;
  dlg.params = Defaults(kProjUTM);
  // Starting at -1 tells an empty list from an action that did not run.
  int rows = -1;
  AfxQueueModalAction([&](CWnd* s) {
    rows = List(s, 101)->GetItemCount();
    Command(s, IDOK, BN_CLICKED);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(rows, 0);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ProjectionDialogTest, TheEllipsoidAxesFollowEachOther)
{
  CProjectionSettingsDlg dlg;
  dlg.params = Defaults(kProjMercator);
  // Ellipsoid 0 is the user's own, which opens the axes for typing. The minor axis follows as
  // 6000000 * (1 - 0.01) = 5940000 and the inverse flattening as 1 / 0.01 = 100.
  dlg.params.ellipsoid = 0;
  dlg.params.majorRadius = 6000000;
  dlg.params.flattening = 0.01;
  std::string minor, inverse, minorAfterMajor;
  bool inverseEnabled = true, flattenRadioAfterSphere = true;
  AfxQueueModalAction([&](CWnd* s) {
    minor = Text(s, 106);
    inverse = Text(s, 108);
    inverseEnabled = Enabled(s, 108);  // the minor axis is the one typed
    // a minor axis above the major one is refused
    s->SetDlgItemText(106, "6100000");
    // Setting the text by code moves no focus, and the check runs when the field is left, so that
    // notice is sent by hand. 6100000 lies above the major axis of 6000000 and brings the one
    // message expected below.
    Command(s, 106, EN_KILLFOCUS);
    // a major axis below the minor one makes a sphere
    s->SetDlgItemText(104, "5000000");
    // 5000000 is below the minor axis of 5940000. Instead of refusing it, the dialog pulls the
    // minor axis down to 5000000, which gives a flattening of 0 and closes the choice of
    // flattening, control 107.
    Command(s, 104, EN_KILLFOCUS);
    minorAfterMajor = Text(s, 106);
    flattenRadioAfterSphere = Enabled(s, 107);
    Command(s, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(minor, "5940000");
  EXPECT_EQ(inverse, "100");
  EXPECT_FALSE(inverseEnabled);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Value must be >= 60000 and <= 6E+06"});
  EXPECT_EQ(minorAfterMajor, "5000000");
  EXPECT_FALSE(flattenRadioAfterSphere);
  EXPECT_DOUBLE_EQ(dlg.params.majorRadius, 5000000);
  EXPECT_EQ(dlg.params.flattening, 0);
}

TEST_F(ProjectionDialogTest, DefaultResetsAUserEllipsoidToWgs84)
{
  CProjectionSettingsDlg dlg;
  dlg.params = Defaults(kProjAlbers);
  dlg.params.ellipsoid = 0;
  dlg.params.majorRadius = 6000000;
  dlg.params.flattening = 0;
  dlg.params.centralLon = 10;
  std::string lon, major;
  bool majorEnabled = true;
  AfxQueueModalAction([&](CWnd* s) {
    // In this dialog 102 is the Default button, not the one that opens the parameters as in the
    // Map Projection dialog.
    Command(s, 102, BN_CLICKED);
    lon = Cell(s, 101, 3);
    major = Text(s, 104);
    majorEnabled = Enabled(s, 104);
    Command(s, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(lon, "-95.5");
  EXPECT_EQ(major, "6378137");
  // WGS84 is a named ellipsoid, so its axis is shown but cannot be typed over.
  EXPECT_FALSE(majorEnabled);
  EXPECT_EQ(dlg.params.ellipsoid, kEllipsoidWGS84);
  EXPECT_DOUBLE_EQ(dlg.params.flattening, kWGS84Flattening);
}

TEST_F(ProjectionDialogTest, ComputeFromMapLimitsIsOfferedOnlyWithLimits)
{
  for (bool known : {false, true}) {
    CProjectionSettingsDlg dlg;
    dlg.params = Defaults(kProjAlbers);
    dlg.limitsKnown = known;
    // The limits run from -110 to -90 in longitude, so the computed central longitude is (-110 +
    // -90) / 2 = -100.
    dlg.limits = GRECT{-110, 50, -90, 30};
    // Starts out wrong for either case, so the action must have run for the check to pass.
    bool visible = !known;
    std::string lon;
    AfxQueueModalAction([&](CWnd* s) {
      visible = s->GetDlgItem(110)->IsWindowVisible();
      if (known) {
        Command(s, 110, BN_CLICKED);
        lon = Cell(s, 101, 3);
      }
      Command(s, IDCANCEL, BN_CLICKED);
    });
    dlg.DoModal();
    EXPECT_EQ(visible, known);
    if (known) {
      EXPECT_EQ(lon, "-100");
    }
  }
}

TEST_F(ProjectionDialogTest, TheHotineFormToggleKeepsTypedValues)
{
  // The azimuthal form has ten rows and the two-point form nine. Row 3 switches the form and is a
  // toggle in both, while row 8 is a toggle in the azimuthal form alone.
  CProjectionSettingsDlg dlg;
  dlg.params = Defaults(kProjHotine);
  dlg.params.useAzimuthalForm = 1;
  std::string before, rowsAfter, lonAfter, cartesian;
  int countTwoPoint = 0, countAzimuthal = 0;
  AfxQueueModalAction([&](CWnd* s) {
    // The window handed to the action is the dialog itself, so the cast gives access to ToggleRow
    // and the test needs no mouse clicks.
    auto* settings = static_cast<CProjectionSettingsDlg*>(s);
    countAzimuthal = List(s, 101)->GetItemCount();
    SetCell(s, 101, 5, "-77.5");  // the central longitude (first point's longitude)
    SetCell(s, 101, 6, "12");     // central latitude
    EXPECT_FALSE(settings->IsToggleRow(4));
    settings->ToggleRow(8);
    cartesian = Cell(s, 101, 8);
    // Switches to the two-point form while -77.5 and 12 are typed but not confirmed. The rebuild
    // of the rows has to carry them over.
    settings->ToggleRow(3);
    countTwoPoint = List(s, 101)->GetItemCount();
    rowsAfter = Cell(s, 101, 3);
    lonAfter = Cell(s, 101, 5);  // longitude of the first point
    EXPECT_FALSE(settings->IsToggleRow(8));
    // Back to the azimuthal form, where the latitude 12 has to reappear although another form was
    // shown in between.
    settings->ToggleRow(3);
    Command(s, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(countAzimuthal, 10);
  EXPECT_EQ(countTwoPoint, 9);
  EXPECT_EQ(cartesian, "No");
  EXPECT_EQ(rowsAfter, "No");
  EXPECT_EQ(lonAfter, "-77.5");
  EXPECT_EQ(dlg.params.useAzimuthalForm, 1);
  EXPECT_DOUBLE_EQ(dlg.params.lonOf1stPt, -77.5);
  EXPECT_DOUBLE_EQ(dlg.params.centralLat, 12);
  EXPECT_EQ(dlg.params.cartesianCoord, 0);
}

// --- Custom Datum Definition -----------------------------------------------

TEST_F(ProjectionDialogTest, SwitchingTheMethodDropsUnconfirmedRows)
{
  CCustomDatumDlg dlg;
  // Method 2 shows eight rows and method 3 four. Both begin with the shifts, so row 0 is deltaX
  // before and after the switch.
  dlg.datum.method = 2;
  dlg.datum.deltaX = 5;
  dlg.datum.xRotation = 0.25;
  int rows8 = 0, rows4 = 0;
  std::string afterSwitch;
  AfxQueueModalAction([&](CWnd* c) {
    rows8 = List(c, 1181)->GetItemCount();
    SetCell(c, 1181, 0, "99");  // not confirmed
    static_cast<CComboBox*>(c->GetDlgItem(1044))->SetCurSel(0);
    // The rows are filled again from the stored datum, so deltaX shows 5 and the typed 99 is gone.
    // The Hotine toggle above does the opposite and keeps typed values.
    Command(c, 1044, CBN_SELCHANGE);
    rows4 = List(c, 1181)->GetItemCount();
    afterSwitch = Cell(c, 1181, 0);
    SetCell(c, 1181, 1, "7");
    Command(c, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(rows8, 8);
  EXPECT_EQ(rows4, 4);
  EXPECT_EQ(afterSwitch, "5");
  EXPECT_EQ(dlg.datum.method, 3);
  EXPECT_DOUBLE_EQ(dlg.datum.deltaX, 5);
  EXPECT_DOUBLE_EQ(dlg.datum.deltaY, 7);
  EXPECT_DOUBLE_EQ(dlg.datum.xRotation, 0.25);  // Molodensky leaves the rotations
}

TEST_F(ProjectionDialogTest, ABursaWolfScaleOfZeroIsRefused)
{
  CCustomDatumDlg dlg;
  dlg.datum.method = 2;
  dlg.datum.scaleFactor = 1.5;
  bool stayed = false;
  AfxQueueModalAction([&](CWnd* c) {
    // Row 6 of the eight is the scale factor.
    SetCell(c, 1181, 6, "0");
    Command(c, IDOK, BN_CLICKED);
    stayed = c->IsWindowVisible();
    Command(c, IDCANCEL, BN_CLICKED);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Value must not be 0"});
  // Neither the refused OK nor the Cancel may write the 0 into the datum.
  EXPECT_DOUBLE_EQ(dlg.datum.scaleFactor, 1.5);
}

TEST_F(ProjectionDialogTest, MethodOneOpensWithNothingSelected)
{
  CCustomDatumDlg dlg;
  // The combo has no entry for method 1, so its selection is -1 and the list stays empty. OK must
  // then keep the method as it was and not derive one from the empty selection.
  dlg.datum.method = 1;
  int sel = 0, rows = -1;
  AfxQueueModalAction([&](CWnd* c) {
    sel = static_cast<CComboBox*>(c->GetDlgItem(1044))->GetCurSel();
    rows = List(c, 1181)->GetItemCount();
    Command(c, IDOK, BN_CLICKED);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(sel, -1);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(dlg.datum.method, 1);
}

// The projection page inside a sheet: the chooser's rules hold, the page
// has no buttons of its own, and the sheet's OK hands the owner the
// selection.
TEST_F(ProjectionDialogTest, ThePageHandsTheSheetsOwnerTheChosenProjection)
{
  CLXPropertySheet sheet("Import Options");
  // Leaves out the Apply button, and has to be set before DoModal creates the sheet.
  sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  CProjectionPage page;
  page.m_strCaption = "What projection info does the import file contain?";
  page.choice.projection = Geographic();
  page.choice.unitsHidden = false;
  page.choice.units = 14;
  // The sheet is given the page's address, so the page must live until DoModal has returned.
  sheet.AddPage(&page);
  bool buttons = true, limits = true, unitsShownOnLatLon = true, unitsShownOnUtm = false;
  std::string zone, suitability;
  AfxQueueModalAction([&](CWnd* d) {
    // The three buttons exist on the page and are merely hidden, which is why GetDlgItem can be
    // used on them without a null check.
    buttons = page.GetDlgItem(IDOK)->IsWindowVisible() || page.GetDlgItem(IDCANCEL)->IsWindowVisible() ||
              page.GetDlgItem(12321)->IsWindowVisible();
    limits = page.GetDlgItem(122)->IsWindowVisible() || page.GetDlgItem(112)->IsWindowVisible();
    unitsShownOnLatLon = page.GetDlgItem(111)->IsWindowVisible();
    // The controls are children of the page, so picks go to the page, while OK below goes to the
    // sheet.
    Choose(&page, 101, kProjUTM);
    unitsShownOnUtm = page.GetDlgItem(111)->IsWindowVisible();
    Choose(&page, 126, 15);
    zone = Text(&page, 126);
    suitability = Text(&page, 107);
    Choose(&page, 111, 2);  // feet
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_EQ(sheet.DoModal(), IDOK);
  EXPECT_FALSE(buttons);
  EXPECT_FALSE(limits);
  EXPECT_FALSE(unitsShownOnLatLon);
  EXPECT_TRUE(unitsShownOnUtm);
  EXPECT_EQ(zone, "UTM Zone 15 North");
  // rfind with position 0 can match at the very start alone, which makes this a test of how the
  // text begins.
  EXPECT_EQ(suitability.rfind("Grid of quads", 0), 0u) << suitability;
  EXPECT_EQ(page.choice.projection.params.type, kProjUTM);
  EXPECT_DOUBLE_EQ(page.choice.projection.params.centralLon, -93);
  // The rule of the dialog holds on the page too: choosing UTM sets NAD83, with no datum picked
  // here.
  EXPECT_EQ(page.choice.projection.datumType, ZORide::DATUM_NAD83);
  EXPECT_EQ(page.choice.units, 2);
}

TEST_F(ProjectionDialogTest, ThePageOffersUnknownOnlyWhenAskedElseTheSheetCancels)
{
  for (const bool withUnknown : {false, true}) {
    CLXPropertySheet sheet("Calibrate");
    CProjectionPage page;
    page.choice.projection.params.type = kProjUnknown;
    page.choice.withUnknown = withUnknown;
    sheet.AddPage(&page);
    bool settingsEnabled = true, checkEnabled = true;
    std::string shown;
    AfxQueueModalAction([&](CWnd* d) {
      shown = Text(&page, 101);
      settingsEnabled = Enabled(&page, 102);
      checkEnabled = Enabled(&page, 106);
      Command(d, IDOK, BN_CLICKED);
    });
    const INT_PTR result = sheet.DoModal();
    if (!withUnknown) {
      // "Unknown" is not in the list: the sheet closes as cancelled.
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_FALSE(page.valid);
      continue;
    }
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, "Unknown");
    EXPECT_FALSE(settingsEnabled);
    EXPECT_FALSE(checkEnabled);
    EXPECT_EQ(page.choice.projection.params.type, kProjUnknown);
    // The test sets no units, so 14 is the value the choice started with, and OK leaves it alone.
    EXPECT_EQ(page.choice.units, 14);
  }
}

TEST_F(ProjectionDialogTest, ThePagesSettingsNeverOfferComputeFromMapLimits)
{
  CLXPropertySheet sheet("Calibrate");
  CProjectionPage page;
  page.choice.projection = Utm(15, ZORide::DATUM_NAD83);
  // Limits are supplied, so a hidden button cannot be put down to their absence.
  page.choice.limits = GRECT{-100, 40, -90, 30};
  sheet.AddPage(&page);
  bool computeShown = true;
  AfxQueueModalAction([&](CWnd* d) {
    AfxQueueModalAction([&](CWnd* s) {
      computeShown = s->GetDlgItem(110)->IsWindowVisible();
      Command(s, IDCANCEL, BN_CLICKED);
    });
    // The press goes to the page and returns after the inner dialog was cancelled. The next line
    // then cancels the sheet itself.
    Command(&page, 102, BN_CLICKED);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_FALSE(computeShown);
}

}  // namespace
