// Boundary > Move Centroids in the program's map window, off screen: the
// centroids of the selected areas are marked with crosses (a selected
// text has none and stays where it is), one drag moves them all by the
// same offset shown as "dx=, dy=" in the status bar, each snapped by
// itself with Snap to ruler on, and one Undo takes them all back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "mapview/Rulers.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "page_objects.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

namespace {

class MoveCentroidsRoad : public lxtest::ProgramFixture {
 protected:
  CDisplayList* List() const { return doc->GetActiveLayer()->GetDisplayList(); }
  GPOINT Page(double fx, double fy) const { return lxtest::PagePoint(doc, fx, fy); }
  DL_Area* Square(double fx, double fy, double s) { return lxtest::PageBox(doc, fx, fy, s, s); }
  POINT Device(const GPOINT& p) const { return lxtest::DevicePoint(view, p); }
  COLORREF Pixel(POINT p) { return lxtest::WindowPixel(view, p); }
  int CurrentToolId() const
  {
    CTool* tool = doc->GetCurrentTool();
    return tool ? tool->GetToolId() : 0;
  }
  // Two squares and a text, all selected.
  void Objects()
  {
    a = Square(0.2, 0.2, 0.1);
    b = Square(0.5, 0.4, 0.1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    text = CreateTextObject(List(), DOK_TEXT, Page(0.7, 0.7), 0.0, nullptr, "Harbour", 0, 1, 1.0);
    ASSERT_NE(text, nullptr);
    List()->DeselectAll(false, false);
    for (DisplayObject* o : {static_cast<DisplayObject*>(a), static_cast<DisplayObject*>(b),
                             static_cast<DisplayObject*>(text)})
      o->Select(0, false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
  }
  DL_Area* a = nullptr;
  DL_Area* b = nullptr;
  DL_Text* text = nullptr;
};

TEST_F(MoveCentroidsRoad, OneDragMovesTheMarkedCentroidsAndOneUndoTakesThemBack)
{
  ASSERT_NE(view, nullptr);
  Objects();
  const GPOINT ca = *a->CentroidRef(), cb = *b->CentroidRef();
  const RECT textBounds = text->m_bounds;
  // a pixel of each cross's arm, an eighth of an inch being several pixels
  const int arm = g_screenDpiX / 16;
  ASSERT_GE(arm, 2);
  const POINT armA{Device(ca).x + arm, Device(ca).y}, armB{Device(cb).x + arm, Device(cb).y};
  const COLORREF plainA = Pixel(armA), plainB = Pixel(armB);
  ChooseFromMenu("Boundary", 1108);
  ASSERT_EQ(CurrentToolId(), 1108);
  EXPECT_NE(Pixel(armA), plainA) << "A's centroid is marked";
  EXPECT_NE(Pixel(armB), plainB) << "B's centroid is marked";

  const POINT from = Device(ca);
  const POINT to{from.x + 24, from.y + 16};
  lxtest::MousePress(view, from);
  lxtest::MouseMove(view, POINT{from.x + 12, from.y + 8}, lxtest::kLeft);
  lxtest::MouseMove(view, to, lxtest::kLeft);
  AfxPumpMessages();
  CMapStatusBar* bar = GetMapStatusBar();
  ASSERT_NE(bar, nullptr);
  const std::string offset = static_cast<const char*>(bar->GetPaneText(2));
  EXPECT_EQ(offset.rfind("dx=", 0), 0u) << offset;
  // the pointer went down the window: with the rulers' origin at the
  // bottom left, dy is negative
  EXPECT_NE(offset.find(", dy=-"), std::string::npos) << offset;
  lxtest::MouseRelease(view, to);
  AfxPumpMessages();
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT) << "one drag ends the tool";
  POINT p0 = from, p1 = to;
  view->DeviceToLogical(&p0, 1);
  view->DeviceToLogical(&p1, 1);
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  ASSERT_NE(dx, 0);
  EXPECT_NEAR(a->CentroidRef()->x, std::round(ca.x) + dx, 1);
  EXPECT_NEAR(a->CentroidRef()->y, std::round(ca.y) + dy, 1);
  EXPECT_NEAR(b->CentroidRef()->x, std::round(cb.x) + dx, 1) << "B by the same offset";
  EXPECT_NEAR(b->CentroidRef()->y, std::round(cb.y) + dy, 1);
  EXPECT_EQ(text->m_bounds.left, textBounds.left) << "the text has no centroid to move";
  EXPECT_EQ(text->m_bounds.top, textBounds.top);
  EXPECT_NE(UndoMenuText().find("Centroid"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(a->CentroidRef()->x, ca.x);
  EXPECT_EQ(a->CentroidRef()->y, ca.y);
  EXPECT_EQ(b->CentroidRef()->x, cb.x);
  EXPECT_EQ(b->CentroidRef()->y, cb.y);
}

TEST_F(MoveCentroidsRoad, WithSnappingEachCentroidIsSnappedByItself)
{
  ASSERT_NE(view, nullptr);
  Objects();
  view->m_snapX = view->m_snapY = true;
  ChooseFromMenu("Boundary", 1108);
  ASSERT_EQ(CurrentToolId(), 1108);
  const POINT from = Device(*a->CentroidRef());
  lxtest::Drag(view, from, POINT{from.x + 23, from.y + 17});
  AfxPumpMessages();
  view->m_snapX = view->m_snapY = false;
  const RECT& page = doc->GetPageRect();
  const double stepX = double(g_logPerInch) / view->GetHorizontalRuler()->GetDivisions();
  const double stepY = double(g_logPerInch) / view->GetVerticalRuler()->GetDivisions();
  for (DL_Area* o : {a, b}) {
    const GPOINT c = *o->CentroidRef();
    const double rx = std::fmod(c.x - page.left, stepX), ry = std::fmod(c.y - page.bottom, stepY);
    EXPECT_TRUE(std::abs(rx) < 1 || std::abs(std::abs(rx) - stepX) < 1) << c.x;
    EXPECT_TRUE(std::abs(ry) < 1 || std::abs(std::abs(ry) - stepY) < 1) << c.y;
  }
}

}  // namespace
