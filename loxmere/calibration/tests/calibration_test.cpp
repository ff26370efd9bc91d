// Calibration: the Calibrate sheet driven off screen, the corner checks and
// questions, one undo step, and the archive form of a calibration point.
#include <gtest/gtest.h>

#include "mapview/StatusBar.h"

#include <cfloat>
#include <string>

#include "afx/Controls.h"
#include "base/Undo.h"
#include "calibration/Calibration.h"
#include "core/Globals.h"
#include "document/PageCoordinates.h"
#include "projection/ProjectionDefaults.h"
#include "document/tests/doc_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "testsupport/ArchiveBytes.h"
#include "win/messages.h"
#include "zoride/zoride.h"

namespace {

// Runs the calibration command with no user present. Most tests queue a callback that stands in
// for the modal sheet, and the callback reads or edits the pages and sends OK or Cancel as a
// synchronous WM_COMMAND. The callback must be queued before OnCalibrationCommand, which consumes
// it. Afterwards the test compares the document, the recorded messages and the undo count with
// values taken beforehand. The range and projection checks are also called directly, without the
// sheet, and the archive test needs no document at all.
void Command(CWnd* d, int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

std::string Text(CWnd* d, int id)
{
  CString text;
  d->GetDlgItemText(id, text);
  return std::string(text);
}

// Gives the tests a placed lat/lon map with round corner numbers, so expected cells such as -80
// and 40 can be read straight from SetUp.
class CalibrationTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    // A failed assertion here ends SetUp and keeps the test body from running, so no test goes on
    // without its dialog templates.
    ASSERT_TRUE(RegisterProgramDialogs());
    doc->m_pageRect = RECT{0, 0, 8500000, 11000000};
    doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
    doc->m_coordDisplayUnits = 3;
    doc->m_mapFrame.mapRect = GRECT{-100, 40, -80, 30};
    // Page y grows downwards while latitude grows upwards: top 1000000 belongs to latitude 40 and
    // bottom 4000000 to latitude 30. The fit therefore needs a negative y scale.
    doc->m_mapFrame.pageMapRect = GRECT{1000000, 1000000, 7000000, 4000000};
    doc->m_mapFrame.flags |= MFF_PLACED;
  }
  void TearDown() override
  {
    // Drops callbacks a test queued but never used, which could otherwise answer a dialog of the
    // next test.
    AfxClearModalActions();
    DocFixture::TearDown();
  }
  std::vector<std::string> Messages() const
  {
    std::vector<std::string> out;
    for (const auto& d : ui.dialogs)
      out.push_back(d.text);
    return out;
  }
  // Compares to within a few units in the last place, which suits rectangles that must come back
  // untouched rather than recomputed.
  static void ExpectRect(const GRECT& a, const GRECT& b)
  {
    EXPECT_DOUBLE_EQ(a.left, b.left);
    EXPECT_DOUBLE_EQ(a.top, b.top);
    EXPECT_DOUBLE_EQ(a.right, b.right);
    EXPECT_DOUBLE_EQ(a.bottom, b.bottom);
  }
};

TEST_F(CalibrationTest, CancelLeavesTheDocumentAndNoUndoStep)
{
  const GRECT map = doc->m_mapFrame.mapRect, page = doc->m_mapFrame.pageMapRect;
  std::string caption, upperRight, lowerLeftY, units;
  int pages = 0;
  // Runs inside OnCalibrationCommand, so it copies what it reads into the locals; the sheet's
  // controls are not consulted once the command has returned.
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CCalibrateSheet*>(d);
    CString title;
    d->GetWindowText(title);
    caption = std::string(title);
    pages = sheet->GetPageCount();
    // Row 0 is the upper right corner as name, x and y, here the rectangle's right -80 and top 40.
    // Row 1 is the lower left, so its column 2 holds the bottom, 30.
    upperRight = std::string(sheet->corners.m_list.GetItemText(0, 0)) + " " +
                 std::string(sheet->corners.m_list.GetItemText(0, 1)) + " " +
                 std::string(sheet->corners.m_list.GetItemText(0, 2));
    lowerLeftY = std::string(sheet->corners.m_list.GetItemText(1, 2));
    units = Text(&sheet->corners, 114);
    // The projection page may choose Unknown during a calibration.
    sheet->SetActivePage(1);
    // MFC creates a property page's window when the page is first activated, so the combo is
    // looked up only after SetActivePage.
    auto* combo = static_cast<CComboBox*>(sheet->projection.GetDlgItem(101));
    EXPECT_GE(combo->FindStringExact(-1, "Unknown"), 0);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int undo = doc->m_nUndoCount;
  EXPECT_FALSE(OnCalibrationCommand());
  EXPECT_EQ(caption, "Calibrate");
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(upperRight, "Upper right -80 40");
  EXPECT_EQ(lowerLeftY, "30");
  EXPECT_EQ(units, "Units:  Lat/Lon");
  EXPECT_EQ(doc->m_nUndoCount, undo);
  // An equal count alone would not show a transaction left open, which would swallow the next
  // edit.
  EXPECT_TRUE(IsUndoTransactionClosed());
  ExpectRect(doc->m_mapFrame.mapRect, map);
  ExpectRect(doc->m_mapFrame.pageMapRect, page);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
}

TEST_F(CalibrationTest, OkUnchangedIsOneCalibrationStepThatFitsTheCorners)
{
  // A mapping that does not yet put the corners where the rectangles say.
  doc->m_mapToPageScale = GPOINT{1, -1};
  AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  const int undo = doc->m_nUndoCount;
  ASSERT_TRUE(OnCalibrationCommand());
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  ASSERT_NE(doc->m_pUndoList, nullptr);
  EXPECT_EQ(doc->m_pUndoList->nameId, 7360);
  EXPECT_TRUE(IsUndoTransactionClosed());
  // The fit maps 20 degrees to 6000000 page units across and 10 degrees to 3000000 down, 300000
  // per degree each way. Thus (-100, 30) lands on (1000000, 4000000). MapToPage converts the array
  // in place.
  GPOINT corners[2] = {{-100, 30}, {-80, 40}};
  ASSERT_TRUE(MapToPage(*doc, corners, corners, 2));
  EXPECT_NEAR(corners[0].x, 1000000, 1e-6);  // lower left
  EXPECT_NEAR(corners[0].y, 4000000, 1e-6);
  EXPECT_NEAR(corners[1].x, 7000000, 1e-6);  // upper right
  EXPECT_NEAR(corners[1].y, 1000000, 1e-6);
  // The odd starting scale must come back, which shows that the step holds the fitted mapping as
  // well as the rectangles.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_DOUBLE_EQ(doc->m_mapToPageScale.x, 1);
  EXPECT_DOUBLE_EQ(doc->m_mapToPageScale.y, -1);
}

TEST_F(CalibrationTest, OkRefreshesTheStatusBarsSelectionTextCancelLeavesIt)
{
  CMapStatusBar bar;
  ASSERT_TRUE(bar.SetupPanes());
  SetMapStatusBar(&bar);
  // A marker text that the program would not write itself, so any refresh of the pane becomes
  // visible.
  bar.SetPaneTextNow(0, "before");
  AfxQueueModalAction([&](CWnd* d) { Command(d, IDCANCEL, BN_CLICKED); });
  EXPECT_FALSE(OnCalibrationCommand());
  EXPECT_EQ(std::string(bar.GetPaneText(0)), "before");
  AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  EXPECT_TRUE(OnCalibrationCommand());
  EXPECT_EQ(std::string(bar.GetPaneText(0)), "Nothing Selected");
  // The bar is a local, so the program's pointer to it has to be cleared before it goes out of
  // scope.
  SetMapStatusBar(nullptr);
}

TEST_F(CalibrationTest, LongitudeOutOfRangeAsksAndCancelShowsTheSheetAgain)
{
  doc->m_mapFrame.mapRect = GRECT{-100, 40, 400, 30};
  int sheets = 0;
  ui.answer = 2;  // Cancel on 5087
  // Two callbacks are queued, one for each showing. The first presses OK and meets the range
  // question, whose Cancel brings the sheet back; the second then cancels that sheet.
  AfxQueueModalAction([&](CWnd* d) {
    ++sheets;
    Command(d, IDOK, BN_CLICKED);
  });
  AfxQueueModalAction([&](CWnd* d) {
    ++sheets;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  const int undo = doc->m_nUndoCount;
  EXPECT_FALSE(OnCalibrationCommand());
  EXPECT_EQ(sheets, 2);
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Calibration X (longitude) value must be between -360 to 360. Press OK to automatically "
                            "change projection to Unknown."});
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
}

TEST_F(CalibrationTest, LongitudeOutOfRangeWithOkAppliesTheCornersAsMapUnits)
{
  doc->m_mapFrame.mapRect = GRECT{-100, 40, 400, 30};
  ui.answer = 1;
  AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  ASSERT_TRUE(OnCalibrationCommand());
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjUnknown);
  // 400 is stored as typed, neither wrapped to 40 nor clamped to 360, because the corners now
  // count as plain map units.
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.right, 400);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
}

TEST_F(CalibrationTest, LatitudeCheckFollowsTheLongitudeOne)
{
  // The rows fix when the check asks. Latitude 95 asks; -400 with 95 asks once, about longitude
  // only; an Unknown projection or display units other than 3 skip the check; exactly 360 and 90
  // still pass.
  struct Case {
    GRECT rect;
    int type;
    int units;
    bool asks;
    const char* id;
  } cases[] = {
      {{-100, 95, -80, 30}, kProjLatLon, 3, true, "latitude"},
      {{-400, 95, -80, 30}, kProjLatLon, 3, true, "longitude"},
      {{-100, 95, -80, 30}, kProjUnknown, 3, false, ""},
      {{-100, 95, -80, 30}, kProjLatLon, 4, false, ""},
      {{-360, 90, 360, -90}, kProjLatLon, 3, false, ""},
  };
  for (const Case& c : cases) {
    ui.dialogs.clear();
    ui.answer = 1;
    doc->m_coordDisplayUnits = static_cast<WORD>(c.units);
    int type = c.type;
    EXPECT_TRUE(CheckCalibrationLatLon(&type, c.rect));
    ASSERT_EQ(ui.dialogs.size(), c.asks ? 1u : 0u) << c.id;
    if (c.asks) {
      EXPECT_NE(ui.dialogs[0].text.find(c.id), std::string::npos) << ui.dialogs[0].text;
      EXPECT_EQ(type, kProjUnknown);
      ui.answer = 2;
      // The accepted question has turned type into Unknown, which the check lets through unasked,
      // so the case's type must be restored before Cancel is tried.
      type = c.type;
      EXPECT_FALSE(CheckCalibrationLatLon(&type, c.rect));
      EXPECT_EQ(type, c.type);
    } else {
      EXPECT_EQ(type, c.type);
    }
  }
}

TEST_F(CalibrationTest, CornersAProjectionCannotTakeAskAndTurnUnknown)
{
  CProjection ortho;  // orthographic, centred on (0, 0)
  ortho.params.type = 7;
  // The lower left corner is (170, 0), 170 degrees from the centre and beyond the 90 that an
  // orthographic view shows. The upper right, (10, 40), is visible, so the message names the lower
  // left.
  GRECT map{170, 40, 10, 0};  // the far side of the globe cannot be shown
  ui.answer = 1;
  // OK only changes the caller's projection to Unknown; the call still returns false and writes
  // nothing, so the caller has to apply the corners again.
  EXPECT_FALSE(ApplyCalibrationCorners(map, &ortho, doc->m_mapFrame.pageMapRect));
  ASSERT_EQ(Messages().size(), 1u);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(Messages()[0].rfind("Lower left corner is outside", 0), 0u);
  EXPECT_EQ(ortho.params.type, kProjUnknown);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.left, -100);  // nothing written
  // Then the corners apply as map units.
  EXPECT_TRUE(ApplyCalibrationCorners(map, &ortho, doc->m_mapFrame.pageMapRect));
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.left, 170);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjUnknown);
}

TEST_F(CalibrationTest, ProjectedCornersShowInLongitudeLatitudeAndApplyProjected)
{
  CProjection albers;
  LoadProjectionDefaults(&albers.params, kProjAlbers);
  albers.params.type = kProjAlbers;
  PROJPOINT p[2] = {{-100, 30}, {-80, 40}};
  // Forward overwrites p, so from here on it holds projected coordinates, and p[0] is the lower
  // left corner in the map's own units.
  ASSERT_EQ(albers.Forward(p, 2), 1);
  doc->m_mapFrame.coordSystem = albers;
  doc->m_mapFrame.mapRect = GRECT{p[0].x, p[1].y, p[1].x, p[0].y};
  std::string x, units;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CCalibrateSheet*>(d);
    // The cell shows -100 although the document holds p[0].x: the sheet converts the projected
    // corner back to degrees for display.
    x = std::string(sheet->corners.m_list.GetItemText(1, 1));
    units = Text(&sheet->corners, 114);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(OnCalibrationCommand());
  EXPECT_EQ(x, "-100");
  EXPECT_EQ(units, "Units:  Lat/Lon");
  // The document must get projected values again; writing the displayed degrees would put -100
  // here.
  EXPECT_NEAR(doc->m_mapFrame.mapRect.left, p[0].x, 1e-6);
  EXPECT_NEAR(doc->m_mapFrame.mapRect.top, p[1].y, 1e-6);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjAlbers);
}

// A map whose corners coincide cannot be fitted: the document stays as it
// was and no step is left.
TEST_F(CalibrationTest, AFailedFitLeavesTheDocumentAsItWas)
{
  // Left and right are both -100, so the map has no width and no finite x scale exists.
  doc->m_mapFrame.mapRect = GRECT{-100, 40, -100, 30};
  const GRECT map = doc->m_mapFrame.mapRect, page = doc->m_mapFrame.pageMapRect;
  const GPOINT scale = doc->m_mapToPageScale;
  const WORD flags = doc->m_mapFrame.flags;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = static_cast<CCalibrateSheet*>(d);
    sheet->SetActivePage(1);
    // The projection chosen on the page would be written with the corners.
    auto* combo = static_cast<CComboBox*>(sheet->projection.GetDlgItem(101));
    // SetCurSel sends no notification to the parent, so CBN_SELCHANGE is sent by hand for the page
    // to notice the choice.
    combo->SetCurSel(combo->FindStringExact(-1, "Unknown"));
    Command(&sheet->projection, 101, CBN_SELCHANGE);
    Command(d, IDOK, BN_CLICKED);
  });
  const int undo = doc->m_nUndoCount;
  EXPECT_FALSE(OnCalibrationCommand());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Scaling Overflow"});
  EXPECT_EQ(doc->m_nUndoCount, undo);
  ExpectRect(doc->m_mapFrame.mapRect, map);
  ExpectRect(doc->m_mapFrame.pageMapRect, page);
  // Unknown was chosen on the page, so finding lat/lon here shows that the projection is kept out
  // of the document or put back when the fit fails.
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
  EXPECT_EQ(doc->m_mapFrame.flags, flags);
  EXPECT_DOUBLE_EQ(doc->m_mapToPageScale.x, scale.x);
}

TEST(CalibPoint, ArchiveFormIsFourDoublesAWordAndTwoDoubles)
{
  lxtest::Bytes expected;
  for (double v : {1.5, -2.0, 3.25, 4.0})
    lxtest::PutDouble(expected, v);
  // The flag takes a 16-bit word after four 8-byte doubles, so it starts at byte 32, and the whole
  // record is 50 bytes long.
  lxtest::Put16(expected, 1);
  lxtest::PutDouble(expected, 5.5);
  lxtest::PutDouble(expected, -6.0);

  CCalibPoint point;
  point.m_value1 = 1.5;
  point.m_value2 = -2;
  point.m_value3 = 3.25;
  point.m_value4 = 4;
  point.m_flag = true;
  point.m_value5 = 5.5;
  point.m_value6 = -6;
  EXPECT_EQ(lxtest::StoreBytes([&](CArchive& ar) { point.Serialize(ar); }), expected);

  lxtest::Bytes stored = expected;
  stored[32] = 7;  // any nonzero word reads as true
  CCalibPoint read;
  // The defaults are checked first, so the values found after loading can only have come from the
  // archive.
  EXPECT_FALSE(read.m_flag);
  EXPECT_DOUBLE_EQ(read.m_value1, 0);
  EXPECT_EQ(lxtest::LoadBytes(stored, [&](CArchive& ar) { read.Serialize(ar); }), 0u);
  EXPECT_DOUBLE_EQ(read.m_value1, 1.5);
  EXPECT_DOUBLE_EQ(read.m_value4, 4);
  EXPECT_TRUE(read.m_flag);
  EXPECT_DOUBLE_EQ(read.m_value5, 5.5);
  EXPECT_DOUBLE_EQ(read.m_value6, -6);
  CCalibPoint copy = read;
  EXPECT_DOUBLE_EQ(copy.m_value6, -6);
  EXPECT_TRUE(copy.m_flag);
}

}  // namespace
