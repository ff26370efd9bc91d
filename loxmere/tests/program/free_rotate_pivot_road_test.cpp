// Arrange > Free Rotate in the program's map window, off screen: the angle
// of the drag is measured about the integer middle of the selection's
// rectangle (half a unit up from the exact middle of an odd span), and the
// drag's rotation is one undo step "Rotate".
#include <gtest/gtest.h>

#include <cmath>

#include "base/Rounding.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "page_objects.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"
#include "tools/RotateTool.h"

namespace {

constexpr UINT kFreeRotate = 1075, kUndo = 57643;

class FreeRotatePivotRoad : public lxtest::ProgramFixture {
 protected:
  CDisplayList* List() const { return doc->GetActiveLayer()->GetDisplayList(); }
  std::string UndoText()
  {
    CCmdUI state;
    state.m_nID = kUndo;
    state.DoUpdate(frame, FALSE);
    return state.m_bTextChanged ? state.m_strText.GetString() : "";
  }
};

TEST_F(FreeRotatePivotRoad, TheDragsAngleIsTakenAboutTheIntegerMiddleOfTheSelection)
{
  ASSERT_NE(view, nullptr);
  // a rectangle whose spans add up to odd numbers: its exact middle lies
  // half a unit off the integer one on both axes
  const GPOINT o = lxtest::PagePoint(doc, 0.3, 0.3);
  const GPOINT a = o, b{o.x + 1700001, o.y}, c{o.x + 1700001, o.y + 1100001},
                d{o.x, o.y + 1100001};
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  InitFillBundle(&fill, RGB(200, 40, 40), RGB(200, 40, 40), 0, -2, 1.0f, 2);
  ASSERT_NE(CreateAreaFromArrays(List(), {a, b, c, d, a}, {5}, &line, &fill, 1), nullptr);
  List()->SelectAll();
  RECT bounds;
  ASSERT_TRUE(List()->GetBounds(&bounds, true, false, true, true));
  ASSERT_NE((bounds.left + bounds.right) % 2, 0);
  ASSERT_NE((bounds.top + bounds.bottom) % 2, 0);
  const GPOINT pivot{double(MidpointInt(bounds.left, bounds.right)), double(MidpointInt(bounds.top, bounds.bottom))};
  const GPOINT exact{(double(bounds.left) + bounds.right) / 2, (double(bounds.top) + bounds.bottom) / 2};

  ChooseFromMenu("Arrange", kFreeRotate);
  auto* tool = dynamic_cast<CRotateTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  // a short drag near the middle, where half a unit turns the angle most
  const POINT middle = lxtest::DevicePoint(view, pivot);
  const POINT from{middle.x + 4, middle.y}, to{middle.x, middle.y + 4};
  lxtest::MouseMove(view, from);
  lxtest::MousePress(view, from);
  ASSERT_TRUE(tool->IsTracking());
  lxtest::MouseMove(view, to, lxtest::kLeft);
  AfxPumpMessages();
  POINT pressed = from;
  view->DeviceToLogical(&pressed, 1);
  GPOINT moved{double(to.x), double(to.y)};
  view->DeviceToLogicalD(&moved, 1);
  const GPOINT start{double(pressed.x), double(pressed.y)};
  const double expected = NormalizeRotation(AngleFromPivot(pivot, start) - AngleFromPivot(pivot, moved));
  const double aboutExact = NormalizeRotation(AngleFromPivot(exact, start) - AngleFromPivot(exact, moved));
  ASSERT_GT(std::abs(expected - aboutExact), 1e-6) << "the drag tells the two middles apart";
  EXPECT_NEAR(tool->GetRotation(), expected, 1e-9);

  lxtest::MouseRelease(view, to);
  AfxPumpMessages();
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  EXPECT_EQ(UndoText(), "&Undo Rotate\tCtrl+Z");
}

}  // namespace
