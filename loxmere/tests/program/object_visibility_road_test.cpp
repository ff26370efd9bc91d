// An object hidden and shown again through the program's Application object
// while the Object Manager lists its layer: the object's own row of the
// pane is repainted (its check box follows), and so is the map over it.
#include <gtest/gtest.h>

#include <vector>

#include "app/MainFrame.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "panes/ObjectManagerBar.h"
#include "automation_fixture.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"
#include "vazudur2/WindowDC.h"

namespace {

// Puts four objects in the active layer by clicks on the map and lists them in the Object Manager,
// then switches one object's visibility through automation. The test reads the windows' pending
// update regions rather than pixels, so both windows must be fully painted before the switch, and
// no messages may be pumped between the switch and the checks.
class ObjectVisibilityRoad : public lxtest::AutomationFixture {
 protected:
  void SetUp() override
  {
    AutomationFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be looked
    // for here.
    if (HasFatalFailure())
      return;
    ASSERT_NE(view, nullptr);
    list = doc->GetActiveLayer()->GetDisplayList();
    RECT client;
    view->GetClientRect(&client);
    // The command is chosen anew before each click, and the clicks lie 40 pixels apart, at offsets
    // 0, 40, 80 and 120 from a quarter of the width.
    for (int i = 0; i < 4; ++i) {
      ChooseFromMenu("Draw", 1055);
      lxtest::Click(view, POINT{client.right / 4 + 40 * i, client.bottom / 2});
      AfxPumpMessages();
    }
    ASSERT_EQ(list->GetCount(), 4);
    if (!frame->Pane(PaneObject).IsVisible())
      ChooseFromMenu("View", 1040);
    ASSERT_TRUE(frame->Pane(PaneObject).IsVisible());
    pane = CObjectManagerBar::GetInstance();
    ASSERT_NE(pane, nullptr);
    pane->Refresh(true);
    AfxPumpMessages();
    ASSERT_EQ(Grid().GetRowCount(), 4);
  }
  CObjectListCtrl& Grid() { return pane->List(); }
  // Everything painted: neither window has anything left to repaint.
  void PaintAll()
  {
    AfxPumpMessages();
    Grid().UpdateWindow();
    view->UpdateWindow();
    RECT r;
    // GetUpdateRect gives zero when nothing waits to be painted. An area left over here would pass
    // later for the repaint the test looks for.
    ASSERT_FALSE(GetUpdateRect(Grid().GetSafeHwnd(), &r, FALSE));
    ASSERT_FALSE(GetUpdateRect(view->GetSafeHwnd(), &r, FALSE));
  }
  // The item is counted from 1 in the layer's list order, not by the grid's row.
  void PutVisible(int item, bool visible)
  {
    VARIANT index;
    index.vt = VT_I4;
    index.lVal = item;
    ComPtr<IDispatch> shape = Object(shapes.get(), "Item", DISPATCH_METHOD, {index});
    ASSERT_TRUE(shape);
    ASSERT_EQ(DispatchPut(shape.get(), "Visible", VariantBool(visible)), S_OK);
  }
  CDisplayList* list = nullptr;
  CObjectManagerBar* pane = nullptr;
};

TEST_F(ObjectVisibilityRoad, HidingAnObjectRepaintsItsRowOfTheObjectManagerAndTheMap)
{
  DisplayObject* second = Grid().GetRowObject(1);
  ASSERT_NE(second, nullptr);
  const int row = Grid().RowOfObject(second);
  const int rowTop = Grid().GetHeaderHeight() + row * Grid().GetRowHeight();
  for (bool visible : {false, true}) {
    SCOPED_TRACE(visible ? "shown again" : "hidden");
    PaintAll();
    // The ASSERTs in PaintAll leave only PaintAll, so the test must stop itself.
    if (HasFatalFailure())
      return;
    int item = 0, n = 0;
    // The object's place is searched in the list, since the grid's row number need not match it; n
    // is raised before the comparison, so the head of the list is item 1.
    for (POSITION p = list->GetHeadPosition(); p;) {
      ++n;
      if (list->GetNextObject(p) == second)
        item = n;
    }
    ASSERT_GT(item, 0);
    PutVisible(item, visible);
    EXPECT_EQ(second->IsHidden(), !visible);
    RECT dirty;
    ASSERT_TRUE(GetUpdateRect(Grid().GetSafeHwnd(), &dirty, FALSE)) << "the row was not repainted";
    // the object's own row, not the whole list
    EXPECT_LE(dirty.top, rowTop);
    EXPECT_GE(dirty.bottom, rowTop + Grid().GetRowHeight());
    // Up to two row heights leaves room for a border. With 18 pixel rows the limit is 36, so a
    // repaint of all four rows, 72 pixels high, fails.
    EXPECT_LE(dirty.bottom - dirty.top, 2 * Grid().GetRowHeight());
    EXPECT_TRUE(GetUpdateRect(view->GetSafeHwnd(), &dirty, FALSE)) << "the map was not repainted";
    EXPECT_EQ(Grid().GetRowObject(row), second) << "the row stays in the list";
  }
}

}  // namespace
