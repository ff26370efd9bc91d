// Digitizing calibration limits in a real map view off screen: Recalibrate
// hands the Calibrate sheet over to the tool and its dialog, clicks set the
// sources, the dialog's OK checks the corners and resumes the sheet, and the
// calibration ends as one undo step.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <string>

#include "afx/Controls.h"
#include "base/Undo.h"
#include "calibration/Calibration.h"
#include "calibration/DigitizeLimits.h"
#include "calibration/tests/map_view_fixture.h"
#include "document/PageCoordinates.h"
#include "projection/Projection.h"
#include "testmain/TestInput.h"
#include "win/messages.h"

namespace {

void Command(CWnd* d, int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class DigitizeLimitsTest : public calibtest::MapViewFixture {
 protected:
  void SetUp() override
  {
    MapViewFixture::SetUp();
    InstallDigitizeLimits();
    doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
    doc->m_coordDisplayUnits = 3;
    doc->m_mapFrame.mapRect = GRECT{-100, 40, -80, 30};
    doc->m_mapFrame.pageMapRect = GRECT{1000, 2000, 9000, 6000};
    doc->m_mapFrame.flags |= MFF_PLACED;
    ASSERT_TRUE(ApplyCalibration());
    ShowView();
  }
  void TearDown() override
  {
    EndView<CDigitizeLimitsTool>();
    MapViewFixture::TearDown();
  }
  // Opens the Calibrate sheet and presses Recalibrate: the tool comes up.
  CDigitizeLimitsTool* Recalibrate()
  {
    AfxQueueModalAction([&](CWnd* d) {
      auto* sheet = static_cast<CCalibrateSheet*>(d);
      Command(&sheet->corners, 112, BN_CLICKED);
    });
    EXPECT_TRUE(OnCalibrationCommand());
    return dynamic_cast<CDigitizeLimitsTool*>(doc->GetCurrentTool());
  }
  static std::string Cell(CDigitizeLimitsTool* t, int row, int column)
  {
    return std::string(t->Dialog().m_list.GetItemText(row, column));
  }
  static void Type(CDigitizeLimitsTool* t, int row, double x, double y)
  {
    t->Dialog().m_list.SetItemText(row, 3, std::to_string(x).c_str());
    t->Dialog().m_list.SetItemText(row, 4, std::to_string(y).c_str());
  }
};

TEST_F(DigitizeLimitsTest, RecalibrateHandsOverToTheToolWithTheCurrentCorners)
{
  const int undo = doc->m_nUndoCount;
  CDigitizeLimitsTool* tool = Recalibrate();
  ASSERT_NE(tool, nullptr);
  EXPECT_FALSE(IsUndoTransactionClosed());  // the calibration's step stays open
  EXPECT_TRUE(tool->Dialog().IsWindowVisible());
  EXPECT_EQ(Cell(tool, 0, 0), "Upper right");
  EXPECT_EQ(Cell(tool, 0, 1), "-80");
  EXPECT_EQ(Cell(tool, 0, 2), "40");
  EXPECT_EQ(Cell(tool, 0, 3), "-80");  // destinations start at the sources
  EXPECT_EQ(Cell(tool, 1, 4), "30");
  std::string units = std::string([&] {
    CString t;
    tool->Dialog().GetDlgItemText(101, t);
    return t;
  }());
  EXPECT_EQ(units, "Units:  Lat/Lon");
  EXPECT_FALSE(tool->OnCommand(&view, 1097));  // the view refuses commands

  // Esc leaves the tool and its dialog.
  lxtest::Key(&view, VK_ESCAPE);
  EXPECT_EQ(doc->GetCurrentTool(), tool);
  EXPECT_TRUE(tool->Dialog().IsWindowVisible());

  // Cancel abandons the calibration: nothing changed, no step.
  Command(&tool->Dialog(), IDCANCEL, BN_CLICKED);
  EXPECT_EQ(dynamic_cast<CDigitizeLimitsTool*>(doc->GetCurrentTool()), nullptr);
  EXPECT_TRUE(IsUndoTransactionClosed());
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.left, -100);
}

// A projected map shown in degrees: the dialog turns the corners into
// longitude and latitude through a projection made from the state's
// projection parameters alone (their ellipsoid included, no datum shift), so
// they are what PROJ's inverse of that projection gives.
TEST_F(DigitizeLimitsTest, AProjectedMapsCornersAreShownInDegreesOnItsOwnEllipsoid)
{
  CProjection& p = doc->m_mapFrame.coordSystem;
  p = CProjection();
  p.params.type = kProjUTM;
  SetUTMZoneParams(&p, 14);
  p.params.ellipsoid = kEllipsoidClarke1866;
  p.params.majorRadius = 6378206.4;
  p.params.flattening = 1 / 294.978698214;
  p.datumType = ZORide::DATUM_NAD27;  // a datum shift would move the corners by some 50 metres
  doc->m_coordDisplayUnits = 3;
  doc->m_mapFrame.mapRect = GRECT{400000, 3500000, 600000, 3300000};
  ASSERT_TRUE(ApplyCalibration());
  CDigitizeLimitsTool* tool = Recalibrate();
  ASSERT_NE(tool, nullptr);
  CString units;
  tool->Dialog().GetDlgItemText(101, units);
  EXPECT_EQ(std::string(units), "Units:  Lat/Lon");
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* utm = proj_create(ctx, "+proj=utm +zone=14 +ellps=clrk66 +units=m +no_defs");
  ASSERT_NE(utm, nullptr);
  const struct {
    int row;
    double x, y;
  } corners[] = {{0, 600000, 3500000}, {1, 400000, 3300000}};
  for (const auto& c : corners) {
    const PJ_COORD g = proj_trans(utm, PJ_INV, proj_coord(c.x, c.y, 0, 0));
    const double lon = proj_todeg(g.lp.lam), lat = proj_todeg(g.lp.phi);
    // nine significant digits: a millionth of a degree
    EXPECT_NEAR(std::stod(Cell(tool, c.row, 1)), lon, 2e-6) << c.row;
    EXPECT_NEAR(std::stod(Cell(tool, c.row, 2)), lat, 2e-6) << c.row;
    EXPECT_EQ(Cell(tool, c.row, 3), Cell(tool, c.row, 1));
    EXPECT_EQ(Cell(tool, c.row, 4), Cell(tool, c.row, 2));
  }
  proj_destroy(utm);
  proj_context_destroy(ctx);
  Command(&tool->Dialog(), IDCANCEL, BN_CLICKED);
}

TEST_F(DigitizeLimitsTest, WithoutAClickOkKeepsThePageCornersWithTheTypedValues)
{
  CDigitizeLimitsTool* tool = Recalibrate();
  ASSERT_NE(tool, nullptr);
  Type(tool, 0, -70, 45);
  Type(tool, 1, -110, 25);
  int sheets = 0;
  AfxQueueModalAction([&](CWnd* d) {
    ++sheets;
    Command(d, IDOK, BN_CLICKED);
  });
  const int undo = doc->m_nUndoCount;
  Command(&tool->Dialog(), IDOK, BN_CLICKED);
  EXPECT_EQ(sheets, 1);
  EXPECT_TRUE(IsUndoTransactionClosed());
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  EXPECT_EQ(doc->m_pUndoList->nameId, 7360);
  GPOINT c[2] = {{-110, 25}, {-70, 45}};
  ASSERT_TRUE(MapToPage(*doc, c, c, 2));
  EXPECT_NEAR(c[0].x, 1000, 1e-6);
  EXPECT_NEAR(c[0].y, 6000, 1e-6);
  EXPECT_NEAR(c[1].x, 9000, 1e-6);
  EXPECT_NEAR(c[1].y, 2000, 1e-6);
}

TEST_F(DigitizeLimitsTest, ClicksSetTheSourcesAndShiftOrCtrlOnlyZoom)
{
  CDigitizeLimitsTool* tool = Recalibrate();
  ASSERT_NE(tool, nullptr);
  const double zoom = view.GetZoom();
  lxtest::Click(&view, Device(5000, 5000), lxtest::kLeft, lxtest::kShift);
  EXPECT_GT(view.GetZoom(), zoom);
  lxtest::Click(&view, Device(5000, 5000), lxtest::kLeft, lxtest::kControl);
  EXPECT_NEAR(view.GetZoom(), zoom, zoom * 1e-9);
  EXPECT_EQ(Cell(tool, 0, 1), "-80");
  EXPECT_DOUBLE_EQ(tool->Dialog().state.pageRect.right, 9000);

  // Upper right clicked left of the lower left corner: OK is disabled.
  const POINT upper = Page(Device(500, 3000));
  lxtest::Click(&view, Device(500, 3000));
  EXPECT_DOUBLE_EQ(tool->Dialog().state.pageRect.right, upper.x);
  EXPECT_DOUBLE_EQ(tool->Dialog().state.pageRect.top, upper.y);
  EXPECT_FALSE(tool->Dialog().GetDlgItem(IDOK)->IsWindowEnabled());
  GPOINT value{double(upper.x), double(upper.y)};
  PageToMap(*doc, &value, &value, 1);
  EXPECT_NEAR(std::stod(Cell(tool, 0, 1)), value.x, 1e-6);
  EXPECT_NEAR(std::stod(Cell(tool, 0, 2)), value.y, 1e-6);
  EXPECT_EQ(Cell(tool, 0, 3), "-80");  // the destination is left alone

  // In order again: the right button moves the mark to the lower left row.
  lxtest::Click(&view, Device(8000, 3000));
  EXPECT_TRUE(tool->Dialog().GetDlgItem(IDOK)->IsWindowEnabled());
  lxtest::Click(&view, Device(8000, 3000), lxtest::kRight);
  EXPECT_EQ(tool->Dialog().m_list.GetMarkedRow(), 1);
  const POINT lower = Page(Device(2000, 7000));
  lxtest::Click(&view, Device(2000, 7000));
  EXPECT_DOUBLE_EQ(tool->Dialog().state.pageRect.left, lower.x);
  EXPECT_DOUBLE_EQ(tool->Dialog().state.pageRect.bottom, lower.y);

  // OK: the clicked places take the typed values.
  const POINT upperNow = Page(Device(8000, 3000));
  Type(tool, 0, 10, 50);
  Type(tool, 1, 0, 40);
  AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  Command(&tool->Dialog(), IDOK, BN_CLICKED);
  EXPECT_TRUE(IsUndoTransactionClosed());
  GPOINT c[2] = {{0, 40}, {10, 50}};
  ASSERT_TRUE(MapToPage(*doc, c, c, 2));
  EXPECT_NEAR(c[0].x, lower.x, 1e-6);
  EXPECT_NEAR(c[0].y, lower.y, 1e-6);
  EXPECT_NEAR(c[1].x, upperNow.x, 1e-6);
  EXPECT_NEAR(c[1].y, upperNow.y, 1e-6);
}

TEST_F(DigitizeLimitsTest, CoincidingCornersAreRefusedAndReversedOnesAsked)
{
  CDigitizeLimitsTool* tool = Recalibrate();
  ASSERT_NE(tool, nullptr);
  Type(tool, 0, 5, 5);
  Type(tool, 1, 5, 5);
  Command(&tool->Dialog(), IDOK, BN_CLICKED);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Lower left corner and upper right corner must be in different positions"});
  ASSERT_EQ(doc->GetCurrentTool(), tool);  // the dialog stays

  // Right below left: 5148; Cancel keeps them reversed and goes on.
  ui.dialogs.clear();
  ui.answer = 2;
  Type(tool, 0, -120, 45);
  Type(tool, 1, -70, 25);
  int sheets = 0;
  AfxQueueModalAction([&](CWnd* d) {
    ++sheets;
    Command(d, IDOK, BN_CLICKED);
  });
  Command(&tool->Dialog(), IDOK, BN_CLICKED);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("Right limit should normally be > left limit", 0), 0u);
  EXPECT_EQ(sheets, 1);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.left, -70);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.right, -120);
}

TEST_F(DigitizeLimitsTest, ReversedValuesSwappedOnOk)
{
  CDigitizeLimitsTool* tool = Recalibrate();
  ASSERT_NE(tool, nullptr);
  ui.answer = 1;
  Type(tool, 0, -120, 25);
  Type(tool, 1, -70, 45);
  AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  Command(&tool->Dialog(), IDOK, BN_CLICKED);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.left, -120);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.right, -70);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.top, 45);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.mapRect.bottom, 25);
}

}  // namespace
