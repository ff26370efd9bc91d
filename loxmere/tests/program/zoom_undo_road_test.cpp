// Zooming in the program's map windows, off screen, as undoable steps: the
// zoom step of the keyboard is one step "Zoom" that Edit > Undo takes back
// to the old zoom and origin and Redo makes again; a zoom made in a second
// window of the map that is closed before the Undo restores nothing in the
// window that is left and leaves nothing to redo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Wnd.h"
#include "mapview/PlotView.h"
#include "program_fixture.h"

namespace {

constexpr UINT kZoomInStep = 1238, kNewWindow = 57648, kUndo = 57643, kRedo = 57644;

class ZoomUndoRoad : public lxtest::ProgramFixture {
 protected:
  std::vector<CView*> Views() { return windows.files->DocumentViews(doc); }
  // The Edit menu's Redo item as the frame's menus show it.
  std::string RedoMenuText() { return MenuItemText(kRedo); }
  void ZoomInStep()
  {
    frame->SendMessage(WM_COMMAND, kZoomInStep, 0);
    AfxPumpMessages();
  }
};

TEST_F(ZoomUndoRoad, TheZoomStepIsUndoneToTheOldZoomAndOriginAndRedone)
{
  ASSERT_NE(view, nullptr);
  const double zoom = view->GetZoom();
  const POINT origin = view->GetOrigin();
  ZoomInStep();
  const double zoomed = view->GetZoom();
  ASSERT_NE(zoomed, zoom);
  EXPECT_NE(UndoMenuText().find("Zoom"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", kUndo);
  EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
  EXPECT_EQ(view->GetOrigin().x, origin.x);
  EXPECT_EQ(view->GetOrigin().y, origin.y);
  EXPECT_NE(RedoMenuText().find("Zoom"), std::string::npos) << RedoMenuText();
  ChooseFromMenu("Edit", kRedo);
  EXPECT_DOUBLE_EQ(view->GetZoom(), zoomed);
}

TEST_F(ZoomUndoRoad, AZoomOfAWindowClosedSinceRestoresNothingAndLeavesNothingToRedo)
{
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Window", kNewWindow));
  AfxPumpMessages();
  const std::vector<CView*> views = Views();
  ASSERT_EQ(views.size(), 2u);
  auto* second = dynamic_cast<CPlotView*>(views[1]);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(frame->MDIGetActive(), windows.files->GetViewFrame(second));
  const double firstZoom = view->GetZoom();
  const POINT firstOrigin = view->GetOrigin();
  const double secondZoom = second->GetZoom();
  ZoomInStep();
  ASSERT_NE(second->GetZoom(), secondZoom) << "the active window zoomed";
  ASSERT_DOUBLE_EQ(view->GetZoom(), firstZoom);
  EXPECT_NE(UndoMenuText().find("Zoom"), std::string::npos) << UndoMenuText();
  windows.files->GetViewFrame(second)->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  ASSERT_EQ(Views().size(), 1u);
  ChooseFromMenu("Edit", kUndo);
  EXPECT_DOUBLE_EQ(view->GetZoom(), firstZoom);
  EXPECT_EQ(view->GetOrigin().x, firstOrigin.x);
  EXPECT_EQ(view->GetOrigin().y, firstOrigin.y);
  EXPECT_EQ(RedoMenuText(), "Can't &Redo\tCtrl+Y");
}

}  // namespace
