// The select tool in the program's map window, off screen: Ctrl+clicks
// walk down a stack of three and wrap to the top, Tab walks the list
// backwards and wraps; a press that moves 2 pixels is a click, 3 pixels on
// an empty spot draw a rubber band that selects what lies inside it; a
// corner handle keeps the selection's shape unless Alt is held; a locked
// layer's selection is not moved by the arrows (the not-allowed cursor).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Area.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DisplayList.h"
#include "page_objects.h"
#include "program_fixture.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "tools/ToolFeedback.h"

namespace {

class SelectToolRoad : public lxtest::ProgramFixture {
 protected:
  CDisplayList* List() const { return doc->GetActiveLayer()->GetDisplayList(); }
  GPOINT Page(double fx, double fy) const { return lxtest::PagePoint(doc, fx, fy); }
  // A rectangle from the page fractions (fx, fy), w wide and h high, drawn.
  DL_Area* Box(double fx, double fy, double w, double h)
  {
    DL_Area* area = lxtest::PageBox(doc, fx, fy, w, h);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    return area;
  }
  POINT Device(const GPOINT& p) const { return lxtest::DevicePoint(view, p); }
  std::vector<DisplayObject*> Selected() const
  {
    std::vector<DisplayObject*> out;
    for (POSITION pos = List()->GetHeadPosition(); pos;)
      if (DisplayObject* o = List()->GetNextObject(pos); o && o->IsSelected()) out.push_back(o);
    return out;
  }
};

TEST_F(SelectToolRoad, CtrlClicksWalkDownAStackAndTabWalksTheListBackwards)
{
  ASSERT_NE(view, nullptr);
  DL_Area* bottom = Box(0.2, 0.2, 0.3, 0.3);
  DL_Area* middle = Box(0.25, 0.25, 0.2, 0.2);
  DL_Area* top = Box(0.3, 0.3, 0.1, 0.1);
  ASSERT_TRUE(bottom && middle && top);
  List()->DeselectAll(false, false);
  const POINT inAll = Device(Page(0.35, 0.35));
  std::vector<DisplayObject*> seen;
  for (int i = 0; i < 4; ++i) {
    lxtest::Click(view, inAll, lxtest::kLeft, lxtest::kControl);
    AfxPumpMessages();
    ASSERT_EQ(Selected().size(), 1u);
    seen.push_back(Selected()[0]);
  }
  EXPECT_EQ(seen, (std::vector<DisplayObject*>{top, middle, bottom, top}));

  // Tab: nothing selected gives the last object, the first wraps to it
  lxtest::Click(view, Device(Page(0.9, 0.9)));
  AfxPumpMessages();
  ASSERT_TRUE(Selected().empty());
  lxtest::Key(view, VK_TAB);
  AfxPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{top}));
  lxtest::Key(view, VK_TAB);
  lxtest::Key(view, VK_TAB);
  AfxPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{bottom}));
  lxtest::Key(view, VK_TAB);
  AfxPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{top})) << "the first wraps to the last";
}

TEST_F(SelectToolRoad, TwoPixelsAreAClickAndThreeOnAnEmptySpotDrawARubberBand)
{
  ASSERT_NE(view, nullptr);
  DL_Area* a = Box(0.2, 0.2, 0.05, 0.05);
  DL_Area* b = Box(0.3, 0.2, 0.05, 0.05);
  DL_Area* far = Box(0.7, 0.7, 0.05, 0.05);
  ASSERT_TRUE(a && b && far);
  List()->DeselectAll(false, false);
  // a press on the object that moves 2 pixels picks it and moves nothing
  const POINT onA = Device(Page(0.22, 0.22));
  const RECT before = a->m_bounds;
  lxtest::MouseMove(view, onA);
  lxtest::Drag(view, onA, POINT{onA.x + 2, onA.y}, 0, 1);
  AfxPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{a}));
  EXPECT_EQ(a->m_bounds.left, before.left);
  // on an empty spot 3 pixels start the rubber band: what it encloses is
  // selected, the rest is not
  const POINT from = Device(Page(0.15, 0.15)), to = Device(Page(0.4, 0.3));
  lxtest::MouseMove(view, from);
  lxtest::MousePress(view, from);
  lxtest::MouseMove(view, POINT{from.x + 3, from.y}, lxtest::kLeft);
  AfxPumpMessages();
  CTool* band = doc->GetCurrentTool();
  ASSERT_NE(band, nullptr);
  EXPECT_NE(band->GetToolId(), TOOL_SELECT) << "the block-select tool took over";
  lxtest::MouseMove(view, to, lxtest::kLeft);
  lxtest::MouseRelease(view, to);
  AfxPumpMessages();
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT) << "the band ends with the release";
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(far->IsSelected());
}

TEST_F(SelectToolRoad, ACornerKeepsTheShapeUnlessAltIsHeld)
{
  ASSERT_NE(view, nullptr);
  DL_Area* box = Box(0.2, 0.2, 0.2, 0.1);  // twice as wide as high
  ASSERT_NE(box, nullptr);
  List()->DeselectAll(false, false);
  lxtest::Click(view, Device(Page(0.3, 0.25)));
  AfxPumpMessages();
  ASSERT_TRUE(box->IsSelected());
  const RECT start = box->m_bounds;
  auto width = [](const RECT& r) { return std::abs(double(r.right) - r.left); };
  auto height = [](const RECT& r) { return std::abs(double(r.bottom) - r.top); };
  const SelectionHandleState& handles = view->Handles();
  ASSERT_EQ(handles.count, 8);
  auto dragCorner = [&](unsigned modifiers) {
    const POINT corner{(handles.rects[4].left + handles.rects[4].right) / 2,
                       (handles.rects[4].top + handles.rects[4].bottom) / 2};
    lxtest::MouseMove(view, corner);
    lxtest::Drag(view, corner, POINT{corner.x + 40, corner.y + 40}, modifiers);
    AfxPumpMessages();
  };
  // the bottom-right corner dragged 40 pixels right and down: the
  // opposite corner stays, the width follows, the height keeps the shape
  POINT opposite{handles.rects[0].right, handles.rects[0].bottom};
  dragCorner(0);
  RECT now = box->m_bounds;
  EXPECT_EQ(handles.rects[0].right, opposite.x) << "the top-left corner stays";
  EXPECT_EQ(handles.rects[0].bottom, opposite.y);
  EXPECT_GT(width(now), width(start));
  EXPECT_NEAR(width(now) / height(now), width(start) / height(start), 0.05) << "the shape is kept";
  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(box->m_bounds.bottom, start.bottom);
  ASSERT_EQ(box->m_bounds.right, start.right);
  lxtest::Click(view, Device(Page(0.3, 0.25)));  // the undo left nothing selected
  AfxPumpMessages();
  ASSERT_TRUE(box->IsSelected());
  ASSERT_EQ(handles.rects[0].right, opposite.x) << "the handles are back around the box";
  // with Alt the corner follows the pointer: both grow by the same
  dragCorner(lxtest::kAlt);
  now = box->m_bounds;
  EXPECT_EQ(handles.rects[0].right, opposite.x);
  EXPECT_EQ(handles.rects[0].bottom, opposite.y);
  EXPECT_NEAR(width(now) - width(start), height(now) - height(start), (width(now) - width(start)) / 20 + 1)
      << "each side follows the pointer";
  EXPECT_LT(width(now) / height(now), width(start) / height(start) - 0.2) << "the shape is not kept";
}

TEST_F(SelectToolRoad, TheArrowsDoNotMoveALockedLayersSelection)
{
  ASSERT_NE(view, nullptr);
  DL_Area* box = Box(0.3, 0.3, 0.1, 0.1);
  ASSERT_NE(box, nullptr);
  List()->DeselectAll(false, false);
  lxtest::Click(view, Device(Page(0.35, 0.35)));
  AfxPumpMessages();
  ASSERT_TRUE(box->IsSelected());
  const RECT before = box->m_bounds;
  // unlocked: three pixels right on the release
  lxtest::KeyDown(view, VK_RIGHT);
  lxtest::KeyDown(view, VK_RIGHT, 0, true);
  lxtest::KeyDown(view, VK_RIGHT, 0, true);
  EXPECT_EQ(box->m_bounds.left, before.left) << "nothing until the key goes up";
  lxtest::KeyUp(view, VK_RIGHT);
  AfxPumpMessages();
  EXPECT_GT(box->m_bounds.left, before.left);
  EXPECT_EQ(box->m_bounds.top, before.top);
  const RECT moved = box->m_bounds;
  // locked: the not-allowed cursor, nothing moves
  doc->GetActiveLayer()->SetLocked(true, false);
  lxtest::KeyDown(view, VK_LEFT);
  AfxPumpMessages();
  EXPECT_EQ(AfxCursorId(doc->GetToolCursor()), static_cast<UINT>(IDC_TOOL_NOT_ALLOWED));
  lxtest::KeyUp(view, VK_LEFT);
  AfxPumpMessages();
  EXPECT_EQ(box->m_bounds.left, moved.left);
}

// A corner drag over a selection that holds a scale bar asks whether the
// bar is to be sized as well: No sizes the rest and leaves the bar, Yes
// sizes it too; a move asks nothing.
TEST_F(SelectToolRoad, SizingAScaleBarAsksFirst)
{
  ASSERT_NE(view, nullptr);
  DL_Area* box = Box(0.2, 0.2, 0.2, 0.2);
  ASSERT_NE(box, nullptr);
  RECT client;
  view->GetClientRect(&client);
  const POINT at{client.right / 2, client.bottom - 60};
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, IDOK); });
  AfxQueueModalAction([at](CWnd* v) { lxtest::Click(v, at); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1244));
  AfxPumpMessages();
  DL_Scale* bar = nullptr;
  for (POSITION pos = List()->GetHeadPosition(); pos && !bar;)
    bar = dynamic_cast<DL_Scale*>(List()->GetNextObject(pos));
  ASSERT_NE(bar, nullptr) << "a scale bar placed";
  auto pickBoth = [&] {
    List()->DeselectAll(false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    lxtest::Click(view, Device(Page(0.3, 0.3)));
    RECT b = bar->m_bounds;
    view->LogicalToDevice(&b);
    lxtest::Click(view, POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, lxtest::kLeft, lxtest::kShift);
    AfxPumpMessages();
    ASSERT_TRUE(box->IsSelected());
    ASSERT_TRUE(bar->IsSelected());
  };
  const SelectionHandleState& handles = view->Handles();
  auto dragCorner = [&] {
    const POINT corner{(handles.rects[0].left + handles.rects[0].right) / 2,
                       (handles.rects[0].top + handles.rects[0].bottom) / 2};
    lxtest::MouseMove(view, corner);
    lxtest::Drag(view, corner, POINT{corner.x - 30, corner.y - 30}, lxtest::kAlt);
    AfxPumpMessages();
  };
  pickBoth();
  const RECT boxBefore = box->m_bounds, barBefore = bar->m_bounds;
  ui.dialogs.clear();
  ui.answer = 2;  // No
  dragCorner();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text,
            "Resizing scale bars may result in incorrect measurement of the map. Do you want to resize scale bars?");
  EXPECT_NE(box->m_bounds.left, boxBefore.left) << "the area is sized";
  EXPECT_EQ(bar->m_bounds.left, barBefore.left) << "No leaves the bar as it was";
  EXPECT_EQ(bar->m_bounds.right, barBefore.right);
  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(box->m_bounds.left, boxBefore.left);

  pickBoth();
  ui.dialogs.clear();
  ui.answer = 1;  // Yes
  dragCorner();
  EXPECT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(bar->m_bounds.right - bar->m_bounds.left, barBefore.right - barBefore.left) << "Yes sizes the bar";
  // the arrows right after the sizing drag move the two and ask nothing
  ui.dialogs.clear();
  const RECT sized = bar->m_bounds;
  lxtest::KeyDown(view, VK_RIGHT);
  lxtest::KeyDown(view, VK_RIGHT, 0, true);
  lxtest::KeyUp(view, VK_RIGHT);
  AfxPumpMessages();
  EXPECT_TRUE(ui.dialogs.empty()) << "a keyboard move asks no sizing question";
  EXPECT_GT(bar->m_bounds.left, sized.left) << "the bar moved";
  EXPECT_EQ(bar->m_bounds.right - bar->m_bounds.left, sized.right - sized.left);
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(bar->m_bounds.left, sized.left) << "the keyboard move is its own step";
  ChooseFromMenu("Edit", 57643);

  // a move of the two asks nothing
  pickBoth();
  ui.dialogs.clear();
  const POINT inside = Device(Page(0.3, 0.3));
  lxtest::MouseMove(view, inside);
  lxtest::Drag(view, inside, POINT{inside.x + 20, inside.y + 10});
  AfxPumpMessages();
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_NE(bar->m_bounds.left, barBefore.left) << "the bar moved with the area";
}

// Shift held: a drag moves nothing (its release toggles the object where it
// was pressed, as a Shift+click does), a click toggles the one object under
// the pointer and leaves the rest of the selection. A plain click inside the
// bounds of a selection of two changes nothing on the press; on the release
// a selected object keeps the selection, an unselected one inside the bounds
// becomes the only one selected, and an empty spot inside the bounds clears it.
TEST_F(SelectToolRoad, ShiftDragsNothingAndAClickInsideASelectionPicksOnTheRelease)
{
  ASSERT_NE(view, nullptr);
  DL_Area* left = Box(0.2, 0.2, 0.05, 0.05);
  DL_Area* right = Box(0.4, 0.2, 0.05, 0.05);
  DL_Area* between = Box(0.3, 0.2, 0.03, 0.03);
  ASSERT_TRUE(left && right && between);
  List()->DeselectAll(false, false);
  const POINT onLeft = Device(Page(0.22, 0.22)), onRight = Device(Page(0.42, 0.22));
  const POINT onBetween = Device(Page(0.31, 0.21)), empty = Device(Page(0.35, 0.24));
  lxtest::Click(view, onLeft);
  lxtest::Click(view, onRight, lxtest::kLeft, lxtest::kShift);
  AfxPumpMessages();
  ASSERT_EQ(Selected(), (std::vector<DisplayObject*>{left, right}));
  // a Shift drag on a selected object moves nothing; its release is a
  // Shift+click where the press was: that object alone is toggled off
  const RECT leftBefore = left->m_bounds;
  lxtest::MouseMove(view, onLeft);
  lxtest::Drag(view, onLeft, POINT{onLeft.x + 40, onLeft.y + 20}, lxtest::kShift);
  AfxPumpMessages();
  EXPECT_EQ(left->m_bounds.left, leftBefore.left) << "a Shift drag moves nothing";
  EXPECT_EQ(left->m_bounds.top, leftBefore.top);
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{right}));
  // Shift+click toggles the one hit back on and keeps the other
  lxtest::Click(view, onLeft, lxtest::kLeft, lxtest::kShift);
  AfxPumpMessages();
  ASSERT_EQ(Selected(), (std::vector<DisplayObject*>{left, right}));

  // the press on the unselected object between them changes nothing yet
  lxtest::MouseMove(view, onBetween);
  lxtest::MousePress(view, onBetween);
  AfxPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{left, right})) << "nothing on the press";
  lxtest::MouseRelease(view, onBetween);
  AfxPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{between})) << "the release picks it alone";

  // a click on a selected one keeps the two
  lxtest::Click(view, onLeft);
  lxtest::Click(view, onRight, lxtest::kLeft, lxtest::kShift);
  AfxPumpMessages();
  ASSERT_EQ(Selected(), (std::vector<DisplayObject*>{left, right}));
  lxtest::Click(view, onRight);
  AfxPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{left, right})) << "a selected object keeps the selection";
  // an empty spot inside the bounds clears the selection
  lxtest::Click(view, empty);
  AfxPumpMessages();
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(left->m_bounds.left, leftBefore.left);
}

// A double click on one of two selected objects of the base layer leaves
// that one alone selected and opens nothing; with Shift held, or on a locked
// layer, a double click does nothing of its own.
TEST_F(SelectToolRoad, ADoubleClickInASelectionOfTwoPicksTheOneUnderThePointer)
{
  ASSERT_NE(view, nullptr);
  DL_Area* left = Box(0.2, 0.2, 0.05, 0.05);
  DL_Area* right = Box(0.4, 0.2, 0.05, 0.05);
  ASSERT_TRUE(left && right);
  List()->DeselectAll(false, false);
  const POINT onLeft = Device(Page(0.22, 0.22)), onRight = Device(Page(0.42, 0.22));
  auto selectBoth = [&] {
    List()->DeselectAll(false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    lxtest::Click(view, onLeft);
    lxtest::Click(view, onRight, lxtest::kLeft, lxtest::kShift);
    AfxPumpMessages();
    ASSERT_EQ(Selected(), (std::vector<DisplayObject*>{left, right}));
  };
  int dialogs = 0;
  AfxQueueModalAction([&dialogs](CWnd* d) {
    ++dialogs;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  selectBoth();
  view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(onLeft.x, onLeft.y));
  lxtest::MouseRelease(view, onLeft);
  AfxPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{left})) << "the one under the pointer alone";
  EXPECT_EQ(dialogs, 0) << "a base layer opens no map dialog";
  // with Shift held the double click leaves the two selected
  selectBoth();
  view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON | MK_SHIFT, MAKELPARAM(onLeft.x, onLeft.y));
  AfxPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{left, right})) << "Shift: the double click does nothing";
  lxtest::MouseRelease(view, onLeft);
  AfxPumpMessages();
  // with the layer locked the double click leaves the two selected
  selectBoth();
  doc->GetActiveLayer()->SetLocked(true, false);
  view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(onLeft.x, onLeft.y));
  AfxPumpMessages();
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{left, right})) << "locked: the double click does nothing";
  doc->GetActiveLayer()->SetLocked(false, false);
  lxtest::MouseRelease(view, onLeft);
  AfxPumpMessages();
  EXPECT_EQ(dialogs, 0);
  AfxClearModalActions();
}

// With "RefineBlockSelect" set, Edit > Block Select's rectangle opens the
// Select/Deselect from List dialog listing what it encloses, every entry
// highlighted: OK alone selects them.
class RefinedBlockSelectRoad : public SelectToolRoad {
 protected:
  void BeforeStart() override { g_app.WriteVersionedProfileInt("Settings", "RefineBlockSelect", 1); }
};

TEST_F(RefinedBlockSelectRoad, TheRectanglesObjectsAreListedAllHighlighted)
{
  ASSERT_NE(view, nullptr);
  DL_Area* a = Box(0.2, 0.2, 0.05, 0.05);
  DL_Area* b = Box(0.3, 0.2, 0.05, 0.05);
  DL_Area* far = Box(0.7, 0.7, 0.05, 0.05);
  ASSERT_TRUE(a && b && far);
  List()->DeselectAll(false, false);
  ChooseFromMenu("Edit", 1015);
  ASSERT_NE(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT) << "the rubber band";
  int rows = -1, highlighted = -1;
  std::string caption;
  AfxQueueModalAction([&](CWnd* d) {
    CString t;
    d->GetWindowText(t);
    caption = t.GetString();
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(104));
    ASSERT_NE(list, nullptr);
    rows = list->GetItemCount();
    highlighted = list->GetSelectedCount();
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  lxtest::Drag(view, Device(Page(0.15, 0.15)), Device(Page(0.4, 0.3)));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "the list dialog opened";
  AfxClearModalActions();
  EXPECT_EQ(caption, "Select/Deselect from List");
  EXPECT_EQ(rows, 2) << "the two squares inside the rectangle";
  EXPECT_EQ(highlighted, 2);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(far->IsSelected());
}

}  // namespace
