// The pointer's position in the status bar of the program as it starts: a
// move over the map window shows the position in the map's coordinate
// display unit, page inches and centimetres measured from the page's left
// and bottom (from its top with the rulers' origin there), plain map
// coordinates for a map without a coordinate system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/Globals.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class CursorPositionRoad : public lxtest::ProgramFixture {
 protected:
  // The status bar's position pane after the pointer moved to the page point.
  std::string MoveTo(LONG x, LONG y)
  {
    POINT at{x, y};
    view->LogicalToDevice(&at, 1);
    lxtest::MouseMove(view, at);
    AfxPumpMessages();
    CMapStatusBar* bar = GetMapStatusBar();
    return bar ? static_cast<const char*>(bar->GetPaneText(1)) : "";
  }
  // The two numbers of "x<unit>, y<unit>".
  static void Numbers(const std::string& text, double& x, double& y)
  {
    x = std::atof(text.c_str());
    const size_t comma = text.find(", ");
    y = comma == std::string::npos ? -1e300 : std::atof(text.c_str() + comma + 2);
  }
};

TEST_F(CursorPositionRoad, APointerMoveShowsThePositionInTheMapsCoordinateUnit)
{
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(view, nullptr);
  const RECT page = doc->GetPageRect();
  const LONG inch = static_cast<LONG>(g_logPerInch);
  const LONG px = page.left + inch, py = page.bottom - 2 * inch;  // 1 in right, 2 in up
  // the tolerance of one pixel of the window
  POINT a{0, 0}, b{1, 1};
  view->DeviceToLogical(&a, 1);
  view->DeviceToLogical(&b, 1);
  const double pixel = std::abs(double(b.x - a.x)) / inch + 1e-6;

  doc->m_coordDisplayUnits = 1;
  std::string text = MoveTo(px, py);
  ASSERT_NE(text.find(" in, "), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 3), " in") << text;
  double x = 0, y = 0;
  Numbers(text, x, y);
  EXPECT_NEAR(x, 1, 2 * pixel) << text;
  EXPECT_NEAR(y, 2, 2 * pixel) << text;

  doc->m_coordDisplayUnits = 2;
  text = MoveTo(px + inch, py);
  ASSERT_NE(text.find(" cm, "), std::string::npos) << text;
  Numbers(text, x, y);
  EXPECT_NEAR(x, 2 * 2.54, 2 * pixel * 2.54) << text;
  EXPECT_NEAR(y, 2 * 2.54, 2 * pixel * 2.54) << text;

  // the rulers' origin at the top left: y from the page's top
  const bool oldOrigin = g_rulerOrgAtTopLeft;
  g_rulerOrgAtTopLeft = true;
  doc->m_coordDisplayUnits = 1;
  text = MoveTo(px, page.top + 3 * inch);
  g_rulerOrgAtTopLeft = oldOrigin;
  Numbers(text, x, y);
  EXPECT_NEAR(y, 3, 2 * pixel) << text;

  // a map without a coordinate system: the plain map position
  doc->m_coordDisplayUnits = 3;
  text = MoveTo(px, py);
  EXPECT_EQ(text.find(" in"), std::string::npos) << text;
  EXPECT_EQ(text.find("\xB0"), std::string::npos) << text;
  ASSERT_NE(text.find(", "), std::string::npos) << text;
  GPOINT expected;
  const POINT at{px, py};
  {
    CurrentDocScope scope(doc, view);
    ASSERT_TRUE(PageToMapInt(&at, &expected, 1));
  }
  Numbers(text, x, y);
  const GRECT& onPage = doc->m_mapFrame.pageMapRect;
  const GRECT& inMap = doc->m_mapFrame.mapRect;
  const double mapPixel = std::abs(inMap.right - inMap.left) / std::abs(onPage.right - onPage.left) * pixel * inch;
  EXPECT_NEAR(x, expected.x, 2 * mapPixel + 1e-3 * std::abs(expected.x)) << text;
  EXPECT_NEAR(y, expected.y, 2 * mapPixel + 1e-3 * std::abs(expected.y)) << text;
}

}  // namespace
