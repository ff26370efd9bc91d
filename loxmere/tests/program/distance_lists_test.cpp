// The location lists of the distance dialogs in the program's real windows,
// off screen: the sample states imported (File > Import), then Analysis >
// "Distance of Travel..." and "Tabulated Distance..." driven by keys on
// their lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "states_map_fixture.h"
#include "testmain/TestInput.h"

namespace {

using DistanceLists = lxtest::StatesMapFixture;

CListCtrl* List(CWnd* dialog, int id) { return static_cast<CListCtrl*>(dialog->GetDlgItem(id)); }

void SelectRows(CListCtrl* list, std::initializer_list<int> rows)
{
  for (int i = 0; i < list->GetItemCount(); ++i) list->SetItemState(i, 0, LVIS_SELECTED);
  for (int i : rows) list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

std::vector<std::string> Texts(CListCtrl* list)
{
  std::vector<std::string> texts;
  for (int i = 0; i < list->GetItemCount(); ++i) texts.emplace_back(static_cast<const char*>(list->GetItemText(i, 0)));
  return texts;
}

bool ButtonEnabled(CWnd* dialog, int id) { return dialog->GetDlgItem(id)->IsWindowEnabled() != FALSE; }

// Enter on the locations list adds the selected locations as stops and
// leaves the dialog open; a selection made with the keys in the stops list
// sets the move buttons: the first row cannot go up, the last cannot go
// down.
TEST_F(DistanceLists, EnterAddsLocationsAndTheStopsSelectionSetsTheMoveButtons)
{
  std::vector<std::string> locations, stops;
  bool open = false;
  struct States {
    bool up, upward, downward, down;
  } atFirst{}, atLast{};
  AfxQueueModalAction([&](CWnd* d) {
    CListCtrl* found = List(d, 104);
    ASSERT_GE(found->GetItemCount(), 3);
    locations = Texts(found);
    SelectRows(found, {0, 1, 2});
    lxtest::Key(found, VK_RETURN);
    AfxPumpMessages();
    open = d->GetSafeHwnd() && d->IsWindowVisible();
    CListCtrl* list = List(d, 100);
    stops = Texts(list);
    lxtest::Key(list, VK_HOME);
    AfxPumpMessages();
    atFirst = {ButtonEnabled(d, 118), ButtonEnabled(d, 111), ButtonEnabled(d, 112), ButtonEnabled(d, 119)};
    lxtest::Key(list, VK_END);
    AfxPumpMessages();
    atLast = {ButtonEnabled(d, 118), ButtonEnabled(d, 111), ButtonEnabled(d, 112), ButtonEnabled(d, 119)};
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1134));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(open);
  ASSERT_GE(locations.size(), 3u);
  EXPECT_EQ(stops, (std::vector<std::string>{locations[0], locations[1], locations[2]}));
  EXPECT_FALSE(atFirst.up);
  EXPECT_FALSE(atFirst.upward);
  EXPECT_TRUE(atFirst.downward);
  EXPECT_TRUE(atFirst.down);
  EXPECT_TRUE(atLast.up);
  EXPECT_TRUE(atLast.upward);
  EXPECT_FALSE(atLast.downward);
  EXPECT_FALSE(atLast.down);
}

// In the tabulated dialog a selection made with the keys in the header
// row list sets that list's move buttons.
TEST_F(DistanceLists, TabulatedHeaderListSelectionSetsItsMoveButtons)
{
  bool upAtFirst = true, downAtFirst = false, upAtLast = false, downAtLast = true;
  AfxQueueModalAction([&](CWnd* d) {
    CListCtrl* found = List(d, 103);
    ASSERT_GE(found->GetItemCount(), 3);
    SelectRows(found, {0, 1, 2});
    d->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);  // add to the header row
    CListCtrl* row = List(d, 104);
    ASSERT_EQ(row->GetItemCount(), 3);
    lxtest::Key(row, VK_HOME);
    AfxPumpMessages();
    upAtFirst = ButtonEnabled(d, 110);
    downAtFirst = ButtonEnabled(d, 111);
    lxtest::Key(row, VK_END);
    AfxPumpMessages();
    upAtLast = ButtonEnabled(d, 110);
    downAtLast = ButtonEnabled(d, 111);
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1138));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_FALSE(upAtFirst);
  EXPECT_TRUE(downAtFirst);
  EXPECT_TRUE(upAtLast);
  EXPECT_FALSE(downAtLast);
}


// Each row of the location lists shows the icon of its object's kind: the
// states' rows the area's, a point's row the point's, in the locations and
// in the stops it is added to.
TEST_F(DistanceLists, EachLocationShowsTheIconOfItsObjectsKind)
{
  CDisplayList* objects = doc->GetActiveLayer()->GetDisplayList();
  MARKERBUNDLE marker{};
  GPOINT where{0, 0};
  for (POSITION p = objects->GetHeadPosition(); p;) {
    DisplayObject* o = objects->GetNextObject(p);
    if (o->m_kind == DOK_AREA) {
      const RECT& box = o->m_bounds;
      where = GPOINT{(box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0};
      break;
    }
  }
  DL_Point* point = CreatePointObject(objects, where, &marker, 0, 0, 0, -1);
  ASSERT_NE(point, nullptr);
  int areaImage = -1, pointImage = -1, stopImage = -1, rows = 0;
  AfxQueueModalAction([&](CWnd* d) {
    CListCtrl* found = List(d, 104);
    rows = found->GetItemCount();
    for (int i = 0; i < rows; ++i) {
      auto* o = reinterpret_cast<DisplayObject*>(found->GetItemData(i));
      if (o == point) {
        pointImage = found->GetItemImage(i);
        SelectRows(found, {i});
      } else if (o && o->m_kind == DOK_AREA) {
        areaImage = found->GetItemImage(i);
      }
    }
    lxtest::Key(found, VK_RETURN);
    AfxPumpMessages();
    CListCtrl* stops = List(d, 100);
    if (stops->GetItemCount() == 1) stopImage = stops->GetItemImage(0);
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1134));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_GT(rows, 40);
  EXPECT_EQ(areaImage, DOK_AREA);
  EXPECT_EQ(pointImage, DOK_POINT);
  EXPECT_EQ(stopImage, DOK_POINT);
}


// "Up" and "Down" beside the stops: a selected first row keeps its place and
// takes no top place, so the other selected row goes above it; a selected
// last row likewise takes no bottom place.
TEST_F(DistanceLists, MovingSelectedStopsToTheTopOrBottomPassesAFirstOrLastRowThatStays)
{
  std::vector<std::string> locations, added, toTop, toBottom;
  AfxQueueModalAction([&](CWnd* d) {
    CListCtrl* found = List(d, 104);
    locations = Texts(found);
    if (locations.size() >= 3) {
      SelectRows(found, {0, 1, 2});
      d->SendMessage(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
      CListCtrl* list = List(d, 100);
      added = Texts(list);
      SelectRows(list, {0, 2});
      d->SendMessage(WM_COMMAND, MAKEWPARAM(118, BN_CLICKED), 0);
      toTop = Texts(list);
      SelectRows(list, {0, 2});
      d->SendMessage(WM_COMMAND, MAKEWPARAM(119, BN_CLICKED), 0);
      toBottom = Texts(list);
    }
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1134));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_GE(locations.size(), 3u);
  const std::string& a = locations[0];
  const std::string& b = locations[1];
  const std::string& c = locations[2];
  EXPECT_EQ(added, (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(toTop, (std::vector<std::string>{c, a, b}));
  // c and b selected: b (last) stays, c goes to the bottom
  EXPECT_EQ(toBottom, (std::vector<std::string>{a, b, c}));
}


// A stop moved to the bottom of a list longer than its window is scrolled
// into view, and back into view when it is moved to the top again.
TEST_F(DistanceLists, AStopMovedToTheBottomOrTopIsScrolledIntoView)
{
  int count = 0, perPage = 0;
  bool bottomShown = false, topShown = false;
  std::string moved, atBottom, atTop;
  auto shown = [](CListCtrl* list, int row) {
    const int top = list->GetTopIndex();
    return row >= top && row < top + list->GetCountPerPage();
  };
  AfxQueueModalAction([&](CWnd* d) {
    d->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);  // every location
    CListCtrl* list = List(d, 100);
    count = list->GetItemCount();
    perPage = list->GetCountPerPage();
    if (count > 0) {
      moved = Texts(list)[0];
      SelectRows(list, {0});
      d->SendMessage(WM_COMMAND, MAKEWPARAM(119, BN_CLICKED), 0);
      AfxPumpMessages();
      atBottom = Texts(list).back();
      bottomShown = shown(list, list->GetItemCount() - 1);
      SelectRows(list, {list->GetItemCount() - 1});
      d->SendMessage(WM_COMMAND, MAKEWPARAM(118, BN_CLICKED), 0);
      AfxPumpMessages();
      atTop = Texts(list).front();
      topShown = shown(list, 0);
    }
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1134));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_GT(count, perPage + 1) << "the stops fill more than one page";
  EXPECT_EQ(atBottom, moved);
  EXPECT_TRUE(bottomShown);
  EXPECT_EQ(atTop, moved);
  EXPECT_TRUE(topShown);
}

}  // namespace
