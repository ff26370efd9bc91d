// The "Scale" (559) and "Map Limits" (508) dialogs opened by their commands
// (1245, 1246) in a map view off screen and driven by control id: the
// document after OK and Apply, the picture of the map, one undo step each,
// and the messages for bad input. The Scale dialog's values also rescale
// the map without a window, as a script does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "afx/CmdTarget.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/ProgramContext.h"
#include "document/PageCoordinates.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "furniture/MapLimitsDlg.h"
#include "furniture/MapScale.h"
#include "furniture/ScaleBarDlg.h"
#include "furniture/ScaleDlg.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DisplayList.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "testmain/TestInput.h"
#include "tools/PlacementTool.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

// The colours differ from each other and from the background, so a single pixel tells which square
// is drawn at a place.
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 160);
constexpr COLORREF kWhite = RGB(255, 255, 255);

void Command(CWnd* d, int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
// Sets the text and reports the change, which is what makes the dialog recompute the values that
// depend on it.
void Type(CWnd* d, int id, const char* text)
{
  d->SetDlgItemText(id, text);
  Command(d, id, EN_CHANGE);
}
std::string Text(CWnd* d, int id)
{
  CString text;
  d->GetDlgItemText(id, text);
  return text.c_str();
}
bool Enabled(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled() != 0; }
// SetCurSel alone would leave the dialog unaware of the new choice, so the notification follows
// it.
void Choose(CWnd* d, int combo, int index)
{
  static_cast<CComboBox*>(d->GetDlgItem(combo))->SetCurSel(index);
  Command(d, combo, CBN_SELCHANGE);
}
void Click(CWnd* d, int radio)
{
  // The whole range of radio buttons is given so that the others are cleared; the click message
  // then lets the dialog react.
  d->CheckRadioButton(CMapLimitsDlg::IDC_RECTANGLE, CMapLimitsDlg::IDC_SELECTED_AREA, radio);
  Command(d, radio, BN_CLICKED);
}

// What a queued action saw in the dialog.
struct Seen {
  // The slots have no fixed meaning: each test numbers them for itself, fills them inside the
  // dialog and checks them after it has closed. SetUp resets them.
  std::string texts[8];
  bool flags[4] = {false, false, false, false};
  int selection = -1;
};
Seen g_seen;

// The fixture adds a real view window to the document, so commands can be sent the way a menu
// sends them and the mouse can be used. The page is 8500 by 11000 units, which is 8.5 by 11 inches
// at 1000 units an inch.
class MapDialogsTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    g_logPerInch = 1000;
    InstallMapScale();
    InstallScaleCommand();
    InstallMapLimitsCommand();
    g_seen = Seen();
    doc->SetPageSize(8500, 11000);
    layer = doc->GetActiveLayer();
    // 100 page units a map unit; the map's x runs right, y up from 0 to 100.
    doc->m_mapFrame.pageMapRect = GRECT{-5000, -5000, 5000, 5000};
    // A page point becomes map x = (x + 5000) / 100 and map y = (5000 - y) / 100. The green square
    // from (-4000, -2000) to (-1000, 1000) thus covers 10 to 40 in x and 40 to 70 in y.
    doc->m_mapFrame.mapRect = GRECT{0, 100, 100, 0};
    green = lxtest::AddFilledSquare(layer, -4000, -2000, 3000, kGreen);
    green->UpdateBounds(false, true, true, true, true, true);
    // Tests begin with nothing selected, since a selected area changes what the limits dialog
    // offers.
    green->Deselect(false, false);
    doc->ComputeBounds(true, true, false, true, true, true, true, true);
    doc->AddView(&view);
    view.m_showFlags = 0;
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 400), nullptr, 0));
    view.OnSize(0, 400, 400);
    // The view shows the whole page, which lies centred on the origin.
    view.ZoomToRect(-4250, -5500, 4250, 5500, false, false, nullptr, nullptr);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    // The window goes first and the view then leaves the document, both before the base class
    // takes the document down; the view itself is a member and lives longer.
    view.DestroyWindow();
    doc->RemoveView(&view);
    DocFixture::TearDown();
  }
  DL_Area* AddBlue()
  {
    // Covers 55 to 75 in map x and 25 to 45 in map y, clear of the green square, so limits can cut
    // it off alone.
    DL_Area* blue = lxtest::AddFilledSquare(layer, 500, 500, 2000, kBlue);
    blue->UpdateBounds(false, true, true, true, true, true);
    blue->Deselect(false, false);
    return blue;
  }
  // The colour the drawn map shows at a page point (a picture of the
  // logical square -10000..10000, 100 units a pixel).
  COLORREF DrawnAt(double x, double y)
  {
    std::unique_ptr<CDibGDC> dc = Drawn();
    // For example the page point (-4500, -2500) falls on pixel (55, 75).
    return dc->GetDibPixel(static_cast<int>((x + 10000) / 100), static_cast<int>((y + 10000) / 100));
  }
  std::unique_ptr<CDibGDC> Drawn()
  {
    auto picture = std::make_unique<CDibGDC>(200, 200, 32);
    CDibGDC& dc = *picture;
    // Whatever the map does not paint stays white, so kWhite in a check means nothing was drawn
    // there.
    dc.FillDib(kWhite);
    // Window and viewport extents count in this mapping mode: 20000 logical units are spread over
    // 200 pixels.
    dc.SetMapMode(IMA_MM_ANISOTROPIC);
    dc.SetWindowOrg(-10000, -10000);
    dc.SetWindowExt(20000, 20000);
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(200, 200);
    RECT everything{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(doc->Draw(&dc, &everything, false));
    return picture;
  }
  // Goes through the view's command routing, unlike the tests that call the Run functions directly
  // and look at their result.
  void Send(int id) { view.SendMessage(WM_COMMAND, id, 0); }
  double Width(const DisplayObject* o) const { return o->m_bounds.right - o->m_bounds.left; }
  double CentreX(const DisplayObject* o) const { return (o->m_bounds.left + o->m_bounds.right) / 2.0; }
  double CentreY(const DisplayObject* o) const { return (o->m_bounds.top + o->m_bounds.bottom) / 2.0; }

  PlotLayer* layer = nullptr;
  DL_Area* green = nullptr;
  CPlotView view;
};

TEST_F(MapDialogsTest, ScaleOkAtHalfTheMapUnitsPerInchDoublesTheMapAboutItsCentreInOneStep)
{
  AfxQueueModalAction([](CWnd* d) {
    g_seen.texts[0] = Text(d, CScaleDlg::IDC_X_SCALE);
    g_seen.texts[1] = Text(d, CScaleDlg::IDC_X_LENGTH);
    g_seen.texts[2] = Text(d, CScaleDlg::IDC_X_UNIT_LABEL);
    g_seen.texts[3] = Text(d, CScaleDlg::IDC_X_UNIT_NAME);
    g_seen.selection = static_cast<CComboBox*>(d->GetDlgItem(CScaleDlg::IDC_RELATION))->GetCurSel();
    g_seen.flags[0] = Enabled(d, CScaleDlg::IDC_RF);
    // The map shows 1000 / 100 = 10 map units an inch. Typing 5 asks for 200 page units a map
    // unit, which is twice the size.
    Type(d, CScaleDlg::IDC_X_SCALE, "5");
    // "1:1": the Y scale follows; both lengths follow their scales.
    g_seen.texts[4] = Text(d, CScaleDlg::IDC_Y_SCALE);
    g_seen.texts[5] = Text(d, CScaleDlg::IDC_X_LENGTH);
    g_seen.texts[6] = Text(d, CScaleDlg::IDC_Y_LENGTH);
    Command(d, IDOK, BN_CLICKED);
  });
  const GPOINT corner{double(green->m_bounds.left), double(green->m_bounds.top)};
  GPOINT before;
  // The corner is at map point (10, 70). Rescaling has to move the map frame along with the
  // objects, or the same corner would read as another map point afterwards.
  PageToMap(*doc, &corner, &before, 1);
  const double cx = CentreX(green), cy = CentreY(green);
  // This point lies 500 units outside the square's corner at (-4000, -2000). After doubling, the
  // corner is at (-5500, -3500) and the point is inside.
  ASSERT_EQ(DrawnAt(-4500, -2500), kWhite);
  Send(1245);
  EXPECT_EQ(g_seen.texts[0], "10");
  EXPECT_EQ(g_seen.texts[1], "3.00 in");
  EXPECT_EQ(g_seen.texts[2], "1.0 in. =");
  EXPECT_EQ(g_seen.texts[3], "Map Units");
  EXPECT_EQ(g_seen.selection, CScaleDlg::kOneToOne);
  EXPECT_FALSE(g_seen.flags[0]);
  EXPECT_EQ(g_seen.texts[4], "5");
  // The square is 30 map units wide, and 30 / 5 = 6 inches.
  EXPECT_EQ(g_seen.texts[5], "6.00 in");
  EXPECT_EQ(g_seen.texts[6], "6.00 in");
  EXPECT_TRUE(ui.dialogs.empty());
  // Twice the size about the same centre; the corner is the same map point.
  EXPECT_NEAR(Width(green), 6000, 2);
  EXPECT_NEAR(CentreX(green), cx, 2);
  EXPECT_NEAR(CentreY(green), cy, 2);
  const GPOINT corner2{double(green->m_bounds.left), double(green->m_bounds.top)};
  GPOINT after;
  PageToMap(*doc, &corner2, &after, 1);
  EXPECT_NEAR(after.x, before.x, 0.05);
  EXPECT_NEAR(after.y, before.y, 0.05);
  // The map shows it: half an inch beyond the old corner is green now.
  EXPECT_EQ(DrawnAt(-4500, -2500), kGreen);
  // One step "Scale".
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NEAR(Width(green), 3000, 1);
  // Undo must bring back the map frame as well as the square.
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.pageMapRect.left, -5000);
  EXPECT_EQ(DrawnAt(-4500, -2500), kWhite);
}

TEST_F(MapDialogsTest, BadScaleInputIsReportedAtItsBoxAndChangesNothing)
{
  // A row names the method, the box to type in, the text, the answer to give if a question comes
  // up, the expected message and the box that should have the focus afterwards.
  struct Case {
    int method;
    int box;
    const char* typed;
    int answer;  // to the question, when one is asked
    const char* message;
    int focused;  // -1: a question, no box
  };
  // A scale of 0.00001 asks for 1000 / 0.00001 = 100 million page units a map unit, far beyond the
  // drawing space. A scale of 200 leaves 5 units a map unit, so the square shrinks to 150 units or
  // 0.15 inches; that raises a question, and answer 2 turns it down.
  const Case cases[] = {
      {CScaleDlg::kXYScale, CScaleDlg::IDC_X_SCALE, "abc", 1, "Invalid numeric value", CScaleDlg::IDC_X_SCALE},
      {CScaleDlg::kXYScale, CScaleDlg::IDC_X_SCALE, "-2", 1, "Value must be > 0", CScaleDlg::IDC_X_SCALE},
      {CScaleDlg::kXYScale, CScaleDlg::IDC_X_SCALE, "0.00001", 1, "Part of the entire map exceeds the drawing space",
       CScaleDlg::IDC_X_LENGTH},
      {CScaleDlg::kXYScale, CScaleDlg::IDC_X_SCALE, "200", 2, "Width or height will be less than 0.25 inches", -1},
      {CScaleDlg::kRepresentativeFraction, CScaleDlg::IDC_RF, "0", 1, "Value must be > 0", CScaleDlg::IDC_RF},
  };
  // A static pointer lets the captureless lambda reach the case at hand. The dialog runs inside
  // the same round of the loop, so the pointer is still valid then.
  static const Case* current = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui.dialogs.clear();
    ui.focused.clear();
    ui.answer = c.answer;
    current = &c;
    AfxQueueModalAction([](CWnd* d) {
      // The method comes first because it decides which boxes are enabled.
      Choose(d, CScaleDlg::IDC_METHOD, current->method);
      Type(d, current->box, current->typed);
      Command(d, IDOK, BN_CLICKED);
      // OK was refused if the window is still visible. The Cancel after it is needed to end the
      // dialog and makes the command return false.
      g_seen.flags[0] = d->IsWindowVisible() != 0;  // still open
      Command(d, IDCANCEL, BN_CLICKED);
    });
    EXPECT_FALSE(RunScaleCommand(doc.get()));
    EXPECT_TRUE(g_seen.flags[0]);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_NE(ui.dialogs[0].text.find(c.message), std::string::npos) << ui.dialogs[0].text;
    if (c.focused >= 0) {
      ASSERT_FALSE(ui.focused.empty());
      EXPECT_EQ(ui.focused.back(), c.focused);
    }
    // The square's width shows that neither the refused OK nor the Cancel rescaled the map.
    EXPECT_NEAR(Width(green), 3000, 1);
  }
  ui.answer = 1;
  EXPECT_FALSE(UndoLastTransaction()) << "no step was recorded";
}

TEST_F(MapDialogsTest, HalvingTheRepresentativeFractionDoublesTheMapAndApplyShowsTheNewScale)
{
  // 25.4 map units (taken as metres) a logical unit: 1 : 1 000 000.
  doc->m_mapFrame.mapRect = GRECT{0, 254000, 254000, 0};
  const double cx = CentreX(green), cy = CentreY(green);
  AfxQueueModalAction([](CWnd* d) {
    g_seen.texts[0] = Text(d, CScaleDlg::IDC_RF);
    // Choosing this method also sets the relation to the current one and switches it off together
    // with the X scale, because the fraction alone then determines the scale.
    Choose(d, CScaleDlg::IDC_METHOD, CScaleDlg::kRepresentativeFraction);
    g_seen.selection = static_cast<CComboBox*>(d->GetDlgItem(CScaleDlg::IDC_RELATION))->GetCurSel();
    g_seen.flags[0] = Enabled(d, CScaleDlg::IDC_RELATION);
    g_seen.flags[1] = Enabled(d, CScaleDlg::IDC_X_SCALE);
    g_seen.flags[2] = Enabled(d, CScaleDlg::IDC_RF);
    g_seen.texts[1] = Text(d, CScaleDlg::IDC_X_SCALE);
    Type(d, CScaleDlg::IDC_RF, "500000");
    // Apply rescales at once and keeps the dialog open, so the boxes can be read again afterwards.
    Command(d, CScaleDlg::IDC_APPLY, BN_CLICKED);
    g_seen.texts[2] = Text(d, CScaleDlg::IDC_X_SCALE);
    g_seen.texts[3] = Text(d, CScaleDlg::IDC_RF);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  // The command reports false because the dialog ended with Cancel, yet the scale applied before
  // stays on the map.
  EXPECT_FALSE(RunScaleCommand(doc.get()));
  EXPECT_NEAR(std::stod(g_seen.texts[0]), 1000000, 1e-3);
  EXPECT_EQ(g_seen.selection, CScaleDlg::kCurrent);
  EXPECT_FALSE(g_seen.flags[0]);
  EXPECT_FALSE(g_seen.flags[1]);
  EXPECT_TRUE(g_seen.flags[2]);
  // Apply rescaled the map and showed the values measured anew.
  EXPECT_NEAR(Width(green), 6000, 2);
  EXPECT_NEAR(CentreX(green), cx, 2);
  EXPECT_NEAR(CentreY(green), cy, 2);
  // Half the denominator means half the map units an inch: 25400 becomes 12700.
  EXPECT_NEAR(std::stod(g_seen.texts[2]), std::stod(g_seen.texts[1]) / 2, 1e-6);
  EXPECT_NEAR(std::stod(g_seen.texts[3]), 500000, 1e-3);
  EXPECT_NEAR(doc->m_mapScaleDenominator, 500000, 1e-3);
  // Apply recorded an undo step of its own, which Cancel did not take back.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NEAR(Width(green), 3000, 1);
}

TEST_F(MapDialogsTest, FitToPageKeepingTheCurrentRelationCentresTheMapOnThePage)
{
  AfxQueueModalAction([](CWnd* d) {
    Choose(d, CScaleDlg::IDC_METHOD, CScaleDlg::kFitToPage);
    Choose(d, CScaleDlg::IDC_RELATION, CScaleDlg::kCurrent);
    // The length is an outcome of fitting to the page and cannot be typed.
    g_seen.flags[0] = Enabled(d, CScaleDlg::IDC_X_LENGTH);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(RunScaleCommand(doc.get()));
  EXPECT_FALSE(g_seen.flags[0]);
  // The letter page less an inch is 7.5 in wide: the square is that wide,
  // in the middle of the page.
  EXPECT_NEAR(green->m_bounds.left, -3750, 5);
  EXPECT_NEAR(green->m_bounds.right, 3750, 5);
  EXPECT_NEAR(green->m_bounds.top, -3750, 5);
  EXPECT_EQ(DrawnAt(3500, 3500), kGreen);
}

TEST_F(MapDialogsTest, AScriptRescalesThroughTheDialogsValuesWithoutAWindow)
{
  CScaleDlg scale(doc.get());
  // Prepare measures the map and fills the members. It returns false when there is nothing to
  // measure, so its result has to be checked before the values are used.
  ASSERT_TRUE(scale.Prepare());
  EXPECT_DOUBLE_EQ(scale.m_initialXPerUnit, 100);
  // "1:1" with lengths worth 200 and 300 logical units a map unit: both
  // axes take the smaller.
  scale.m_relation = CScaleDlg::kOneToOne;
  // The square is 30 map units wide and high, so a length of 200 * 30 = 6000 units means 200 units
  // a map unit.
  scale.m_xLength = 200 * 30;
  scale.m_yLength = 300 * 30;
  // Turns the lengths into units a map unit and applies the relation; 200 and 300 become 200 for
  // both, so the map fits within both lengths.
  scale.ComputeTarget();
  EXPECT_DOUBLE_EQ(scale.m_xPerUnit, 200);
  EXPECT_DOUBLE_EQ(scale.m_yPerUnit, 200);
  // Lengths given: the scales follow from the X length.
  ASSERT_TRUE(scale.ApplyScale(true));
  // The scale is map units an inch: 1000 / 200 = 5.
  EXPECT_DOUBLE_EQ(scale.m_xScale, 5);
  EXPECT_DOUBLE_EQ(scale.m_yScale, 5);
  EXPECT_NEAR(Width(green), 6000, 2);
  // A map that would leave the drawing space is refused and stays.
  CScaleDlg again(doc.get());
  ASSERT_TRUE(again.Prepare());
  // Spread over 30 map units this length goes far beyond the drawing space, so ApplyScale must
  // refuse with one message.
  again.m_xLength = 1e12;
  ui.dialogs.clear();
  EXPECT_FALSE(again.ApplyScale(true));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("drawing space"), std::string::npos);
  // The width is still that of the first, successful rescaling.
  EXPECT_NEAR(Width(green), 6000, 2);
  // A document without objects has nothing to scale or limit.
  CPlotDoc empty;
  CScaleDlg none(&empty);
  EXPECT_FALSE(none.Prepare());
  CMapLimitsDlg noLimits(&empty);
  EXPECT_FALSE(noLimits.Prepare());
}

TEST_F(MapDialogsTest, TypedLimitsClipTheMapAndUndoPutsTheOldClipBack)
{
  DL_Area* blue = AddBlue();
  // Makes sure the blue square is visible before the limits hide it, so that white later means
  // clipped.
  ASSERT_EQ(DrawnAt(1500, 1500), kBlue);
  AfxQueueModalAction([](CWnd* d) {
    // The four boxes have consecutive ids in the order X minimum, X maximum, Y minimum, Y maximum.
    for (int i = 0; i < 4; ++i)
      g_seen.texts[i] = Text(d, CMapLimitsDlg::IDC_X_MIN + i);
    g_seen.texts[4] = Text(d, CMapLimitsDlg::IDC_UNIT_NAME);
    g_seen.flags[0] = d->IsDlgButtonChecked(CMapLimitsDlg::IDC_DATA_LIMITS) != 0;
    g_seen.flags[1] = Enabled(d, CMapLimitsDlg::IDC_SELECTED_AREA);
    // The other three limits keep the data's values. Map x 40 is page x -5000 + 40 * 100 = -1000,
    // the right edge expected of the outline below.
    Type(d, CMapLimitsDlg::IDC_X_MAX, "40");
    g_seen.flags[2] = d->IsDlgButtonChecked(CMapLimitsDlg::IDC_RECTANGLE) != 0;
    Command(d, IDOK, BN_CLICKED);
  });
  Send(1246);
  // The data's own limits in map units, the data limits chosen.
  EXPECT_EQ(g_seen.texts[0], "10");
  EXPECT_EQ(g_seen.texts[1], "75");
  EXPECT_EQ(g_seen.texts[2], "25");
  EXPECT_EQ(g_seen.texts[3], "70");
  EXPECT_EQ(g_seen.texts[4], "Map Units");
  EXPECT_TRUE(g_seen.flags[0]);
  EXPECT_FALSE(g_seen.flags[1]) << "no area selected";
  EXPECT_TRUE(g_seen.flags[2]) << "typing chooses rectangular limits";
  // The mask leaves the frame's other flags out of the comparison.
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, MFF_CLIP_OUTLINE);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.outline.bounds.right, -1000);
  EXPECT_EQ(DrawnAt(-2500, -500), kGreen);
  EXPECT_EQ(DrawnAt(1500, 1500), kWhite) << "the blue square lies outside the limits";
  // Clipping hides the blue square but does not remove it: both objects stay in the list.
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), 2);
  // One step "Limits" puts the map back unclipped, without an outline.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, 0);
  // The outline must go along with the flag, as there was none before.
  EXPECT_EQ(doc->m_mapFrame.outline.count, 0);
  EXPECT_EQ(DrawnAt(1500, 1500), kBlue);
  (void)blue;
}

TEST_F(MapDialogsTest, BadLimitsAreReportedAtTheirBoxAndChangeNothing)
{
  AddBlue();
  struct Case {
    int box;
    const char* typed;
    const char* message;
    int focused;
  };
  // The data's limits are 10 to 75 and 25 to 70. An X maximum of 10 equals the minimum and is
  // refused, so equal limits do not pass; 20 lies below the Y minimum of 25. Where a pair of
  // limits is wrong, the focus goes to the minimum box although the maximum was typed.
  const Case cases[] = {
      {CMapLimitsDlg::IDC_Y_MAX, "", "Invalid numeric value", CMapLimitsDlg::IDC_Y_MAX},
      {CMapLimitsDlg::IDC_X_MAX, "10", "Minimum limit must be < maximum limit", CMapLimitsDlg::IDC_X_MIN},
      {CMapLimitsDlg::IDC_Y_MAX, "20", "Minimum limit must be < maximum limit", CMapLimitsDlg::IDC_Y_MIN},
      {CMapLimitsDlg::IDC_Y_MAX, "1e9", "Part of the entire map exceeds the drawing space", CMapLimitsDlg::IDC_Y_MIN},
  };
  static const Case* current = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui.dialogs.clear();
    ui.focused.clear();
    current = &c;
    AfxQueueModalAction([](CWnd* d) {
      Type(d, current->box, current->typed);
      Command(d, IDOK, BN_CLICKED);
      // OK was refused, so Cancel has to close the dialog. It must add no message, as exactly one
      // is expected.
      Command(d, IDCANCEL, BN_CLICKED);
    });
    EXPECT_FALSE(RunMapLimitsCommand(doc.get()));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_NE(ui.dialogs[0].text.find(c.message), std::string::npos) << ui.dialogs[0].text;
    ASSERT_FALSE(ui.focused.empty());
    EXPECT_EQ(ui.focused.back(), c.focused);
    // A refused OK must not leave the clip switched on.
    EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, 0);
  }
  EXPECT_FALSE(UndoLastTransaction());
}

TEST_F(MapDialogsTest, LimitingToTheSelectedAreaWithRemoveThenOffersOnlyRectangles)
{
  AddBlue();
  // The choice "selected area" is enabled because one area is selected when the dialog opens.
  green->Select(0, false, false);
  AfxQueueModalAction([](CWnd* d) {
    g_seen.flags[0] = Enabled(d, CMapLimitsDlg::IDC_SELECTED_AREA);
    Click(d, CMapLimitsDlg::IDC_SELECTED_AREA);
    // The limits now come from the area's outline, so the number boxes are off, while the box for
    // removing the area becomes available.
    g_seen.flags[1] = Enabled(d, CMapLimitsDlg::IDC_X_MIN);
    g_seen.flags[2] = Enabled(d, CMapLimitsDlg::IDC_REMOVE_AREA);
    d->CheckDlgButton(CMapLimitsDlg::IDC_REMOVE_AREA, 1);
    Command(d, CMapLimitsDlg::IDC_APPLY, BN_CLICKED);
    // Three conditions are folded into one flag, which is false just when the area choice is off,
    // the removal box is cleared and rectangular limits are chosen.
    g_seen.flags[3] = Enabled(d, CMapLimitsDlg::IDC_SELECTED_AREA) ||
                      d->IsDlgButtonChecked(CMapLimitsDlg::IDC_REMOVE_AREA) ||
                      !d->IsDlgButtonChecked(CMapLimitsDlg::IDC_RECTANGLE);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  // Cancel gives false although Apply has already changed the map.
  EXPECT_FALSE(RunMapLimitsCommand(doc.get()));
  EXPECT_TRUE(g_seen.flags[0]);
  EXPECT_FALSE(g_seen.flags[1]);
  EXPECT_TRUE(g_seen.flags[2]);
  EXPECT_FALSE(g_seen.flags[3]) << "after the removal: no area, box cleared, rectangular limits";
  // The area went and its outline clips the map.
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), 1);
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, MFF_CLIP_OUTLINE);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.outline.bounds.left, -4000);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.outline.bounds.right, -1000);
  EXPECT_EQ(DrawnAt(1500, 1500), kWhite);
  // Clipping and removal form one step, so a single undo brings back the area and the unclipped
  // map.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), 2);
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, 0);
  // The removal choice is a static member and outlives the dialog, so it is cleared for the tests
  // that follow.
  CMapLimitsDlg::s_removeArea = false;
}

TEST_F(MapDialogsTest, TheDataLimitsHoldTheWholeMapAndSwitchTheClipOff)
{
  AddBlue();
  // The clip is set without the dialog. The points are the upper left and lower right corners with
  // map y upwards, so x runs from 20 to 60 and y from 20 to 60.
  ASSERT_TRUE(ApplyMapLimits(doc.get(), false, false, GPOINT{20, 60}, GPOINT{60, 20}));
  ASSERT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, MFF_CLIP_OUTLINE);
  AfxQueueModalAction([](CWnd* d) {
    g_seen.flags[0] = d->IsDlgButtonChecked(CMapLimitsDlg::IDC_RECTANGLE) != 0;
    g_seen.texts[1] = Text(d, CMapLimitsDlg::IDC_X_MAX);
    Click(d, CMapLimitsDlg::IDC_DATA_LIMITS);
    // Choosing the data limits replaces 60 with the right edge of the data, (2500 + 5000) / 100 =
    // 75.
    g_seen.texts[2] = Text(d, CMapLimitsDlg::IDC_X_MAX);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(RunMapLimitsCommand(doc.get()));
  EXPECT_TRUE(g_seen.flags[0]) << "the clip is not the data's limits";
  EXPECT_EQ(g_seen.texts[1], "60");
  EXPECT_EQ(g_seen.texts[2], "75");
  EXPECT_EQ(doc->m_mapFrame.flags & MFF_CLIP_OUTLINE, 0);
  // This point is at map x 65, beyond the former limit of 60, so it shows again just because the
  // clip is off.
  EXPECT_EQ(DrawnAt(1500, 1500), kBlue);
}

// Window points for the queued mouse action, which captures nothing; they are set before the
// command is sent.
POINT g_press{0, 0}, g_release{0, 0};

TEST_F(MapDialogsTest, ANewScaleBarIsPlacedWithTheMouseAndEscLeavesItBelowTheMap)
{
  InstallScaleBarCommand();
  // The press at one point, the release at another: the bar is centred
  // on the release point.
  POINT target{1500, 3500};
  // Mouse messages carry window pixels, so the page point is converted before it is used.
  view.LogicalToDevice(&target, 1);
  g_release = target;
  g_press = POINT{target.x - 40, target.y - 30};
  // Two actions are queued because two modal loops follow each other: the first presses OK in the
  // dialog, the second gets the view while the bar is being placed. Their order must match.
  AfxQueueModalAction([](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  AfxQueueModalAction([](CWnd* v) {
    lxtest::MousePress(v, g_press);
    // The moves carry the left button as pressed, so the tool sees one drag from press to release.
    lxtest::MouseMove(v, POINT{g_press.x + 10, g_press.y + 10}, lxtest::kLeft);
    lxtest::MouseMove(v, g_release, lxtest::kLeft);
    lxtest::MouseRelease(v, g_release);
  });
  Send(1244);
  // An empty queue proves that the placement really ran and took the second action.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  // Walks the display list anew at each call, so the result follows bars that are added or undone.
  auto bars = [&] {
    std::vector<DL_Scale*> out;
    for (POSITION pos = layer->GetDisplayList()->GetHeadPosition(); pos;)
      if (auto* bar = dynamic_cast<DL_Scale*>(layer->GetDisplayList()->GetNextObject(pos)))
        out.push_back(bar);
    return out;
  };
  ASSERT_EQ(bars().size(), 1u);
  DL_Scale* placed = bars()[0];
  // The release pixel is turned back into a page point, which takes out the rounding to whole
  // pixels; the tolerance of 60 units covers what is left.
  POINT at = g_release;
  view.DeviceToLogical(&at, 1);
  EXPECT_NEAR(CentreX(placed), at.x, 60);
  EXPECT_NEAR(CentreY(placed), at.y, 60);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT) << "the placement ended";
  // Drawn there: some of its cells are dark.
  int dark = 0;
  std::unique_ptr<CDibGDC> picture = Drawn();
  // Steps of 100 units match the picture's scale, so neighbouring samples are neighbouring pixels.
  // More than five painted ones show that the bar is there.
  for (LONG y = placed->m_bounds.top; y < placed->m_bounds.bottom; y += 100)
    for (LONG x = placed->m_bounds.left; x < placed->m_bounds.right; x += 100)
      dark += picture->GetDibPixel((x + 10000) / 100, (y + 10000) / 100) != kWhite;
  EXPECT_GT(dark, 5);
  // Esc: the second bar stays where a new bar starts, below the map (the
  // square and the first bar).
  doc->ComputeBounds(true, true, false, true, true, true, true, true);
  // Taken after the recomputation and before the second command, so these bounds include the first
  // bar but not the second.
  const RECT map = doc->m_mapFrame.bounds;
  AfxQueueModalAction([](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  // Esc ends the placement but not the command: the bar is kept at its starting place.
  AfxQueueModalAction([](CWnd* v) { lxtest::Key(v, VK_ESCAPE); });
  Send(1244);
  ASSERT_EQ(bars().size(), 2u);
  DL_Scale* kept = bars()[1];
  EXPECT_NEAR(CentreX(kept), (map.left + map.right) / 2.0, 60);
  // Page y grows downwards, so a larger top is below the map; the next check keeps it within an
  // inch of the map's edge.
  EXPECT_GT(kept->m_bounds.top, map.bottom);
  EXPECT_LE(kept->m_bounds.top, map.bottom + g_logPerInch);
  // Each bar was one step.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(bars().size(), 1u);
}

TEST_F(MapDialogsTest, APlacementPressOutsideTheWindowCancels)
{
  AfxQueueModalAction([](CWnd* v) { lxtest::MousePress(v, POINT{-5, 20}); });
  // Recognisable values show whether a cancelled placement writes to the rectangle; it must leave
  // it alone.
  RECT out{1, 2, 3, 4};
  EXPECT_FALSE(PlaceRectangleInView(doc.get(), 1000, 500, &out));
  EXPECT_EQ(out.left, 1);
  // Cancelling has to hand the view back to the selection tool as a finished placement does.
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
}

TEST_F(MapDialogsTest, ScaleAndLimitsAreOfferedForUnlockedLayersOfMapsThatHoldObjects)
{
  struct Case {
    WORD mapType;
    bool locked;
    bool scale, limits;
  };
  // The two commands part ways at the cartogram, which may be rescaled but not limited. A prism
  // map allows neither, and a locked layer switches both off on a map type that otherwise allows
  // them.
  const Case cases[] = {
      {MAP_BASE, false, true, true},       {MAP_HATCH, false, true, true}, {MAP_CARTOGRAM, false, true, false},
      {MAP_PRISM, false, false, false},    {MAP_BASE, true, false, false},
  };
  // Asks the way a menu does before it opens: the update is routed through the view and the
  // handler found there sets the state. The local ui hides the fixture's member of that name.
  auto enabled = [&](UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(&view, FALSE);
    return ui.m_bEnabled != FALSE;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mapType << (c.locked ? " locked" : ""));
    layer->SetMapType(c.mapType);
    layer->SetLocked(c.locked, false);
    EXPECT_EQ(enabled(1245), c.scale);
    EXPECT_EQ(enabled(1246), c.limits);
  }
  // The layer gets its ordinary type and its lock removed before TearDown runs.
  layer->SetMapType(MAP_BASE);
  layer->SetLocked(false, false);
}

}  // namespace
