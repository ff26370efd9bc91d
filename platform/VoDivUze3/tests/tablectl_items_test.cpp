// The table control as a table of items: items laid out row by row, drawn
// by the derived class with their state, selected by clicks and keys,
// double-clicks and drags, each with its notice to the parent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QWidget>
#include <vector>

#include "VoDivUze3/TableCtl.h"
#include "afx/Wnd.h"
#include "vazudur2/Gdi.h"
#include "win/messages.h"

namespace {

struct ItemNotice {
  UINT code;
  int item;
};

// Keeps the notices in order of arrival, so tests can check their sequence as well as their
// number. The cast in OnNotify relies on the table being the only control that notifies this
// parent.
class ItemParent : public CWnd {
 public:
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
  {
    const auto* n = reinterpret_cast<const vkc::NMTABLEITEM*>(lParam);
    notices.push_back({n->hdr.code, n->item});
    *result = 0;
    return TRUE;
  }
  std::vector<ItemNotice> notices;
};

// Item i is painted in the grey i * 10 (blue when selected); drags are
// recorded.
class GreyItems : public vkc::CTableCtl {
 public:
  void DrawItem(HDC hdc, int item, const RECT& rect, UINT state) override
  {
    // Item 4 comes out as RGB(40, 40, 40), so a pixel in the picture tells which item was painted
    // there. Selection overrides the grey.
    const COLORREF c = (state & vkc::TBLIS_SELECTED) ? RGB(0, 0, 255) : RGB(item * 10, item * 10, item * 10);
    PatBlt(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY, c);
    states.push_back(state);
  }
  bool CanDrag() const override { return drags; }
  void OnDrag(int from, int to) override
  {
    moves.push_back({from, to});
    // The base class still handles the drop after it is recorded, so the test sees the control's
    // normal result as well.
    vkc::CTableCtl::OnDrag(from, to);
  }
  bool drags = false;
  std::vector<UINT> states;
  std::vector<std::pair<int, int>> moves;
};

// Creates a visible parent with the table as its child before each test, and destroys the child
// first afterwards. Initialize is left to the tests, because each needs its own layout.
class TableItemsTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(parent.Create(nullptr, "dialog", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300), nullptr, 0));
    ASSERT_TRUE(table.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 120), &parent, 101));
  }
  void TearDown() override
  {
    table.DestroyWindow();
    parent.DestroyWindow();
  }
  QTableView* View() { return static_cast<QWidget*>(table.GetWidget())->findChild<QTableView*>(); }
  // Turns an item number into a cell: with 3 columns, item 5 is row 1, column 2. It divides by the
  // table's column count, so Initialize must have succeeded first.
  QPoint Centre(int item)
  {
    return View()->visualRect(View()->model()->index(item / table.GetItemColumns(), item % table.GetItemColumns()))
        .center();
  }
  void Mouse(QEvent::Type type, QPoint at)
  {
    // An item view takes its mouse input on the viewport, and visualRect is given in the
    // viewport's coordinates too. Keys, in contrast, go to the view itself.
    QWidget* target = View()->viewport();
    // Qt reports the buttons still held after the event, so a release carries none.
    QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  }
  void Click(int item)
  {
    Mouse(QEvent::MouseButtonPress, Centre(item));
    Mouse(QEvent::MouseButtonRelease, Centre(item));
  }
  void Key(int key)
  {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(View(), &e);
  }
  ItemParent parent;
  GreyItems table;
};

TEST_F(TableItemsTest, ItemsStandRowByRowAndPaintThemselves)
{
  ASSERT_TRUE(table.Initialize(4, 3, 10, nullptr, nullptr, 0));
  // Pending layout events must run before cell rectangles are read or clicks are aimed.
  QApplication::processEvents();
  EXPECT_EQ(table.GetRowCount(), 4);  // 10 items in rows of 3
  EXPECT_EQ(table.GetCurSel(), 0);
  EXPECT_TRUE(View()->horizontalHeader()->isHidden());
  // four rows share the height, three columns the width
  const RECT first = table.GetItemRect(0), fifth = table.GetItemRect(4);
  EXPECT_EQ(fifth.top - first.top, first.bottom - first.top);
  const int shown = View()->viewport()->height();
  // The control is 120 high; this makes sure the viewport has most of that height before the row
  // height is derived from it.
  EXPECT_GT(shown, 90);
  // Whole-number division: pixels left over from the four rows are not given to the first one.
  EXPECT_EQ(first.bottom - first.top, shown / 4);
  EXPECT_NEAR(first.right - first.left, 100, 2);
  const QImage picture = static_cast<QWidget*>(table.GetWidget())->grab().toImage();
  EXPECT_EQ(picture.pixelColor((fifth.left + fifth.right) / 2, (fifth.top + fifth.bottom) / 2), QColor(40, 40, 40));
  // Item 0 is selected from the start, so it shows blue and not its own grey, which would be
  // black.
  EXPECT_EQ(picture.pixelColor((first.left + first.right) / 2, (first.top + first.bottom) / 2), QColor(0, 0, 255));
  // the cells after the last item are left white
  const RECT empty = table.GetCellRect(3, 2);
  // Row 3, column 2 would be item 3 * 3 + 2 = 11, while the last of the 10 items is 9. A point in
  // that cell therefore also gives -1 below.
  EXPECT_EQ(picture.pixelColor((empty.left + empty.right) / 2, (empty.top + empty.bottom) / 2),
            QColor(255, 255, 255));
  EXPECT_EQ(table.ItemFromPoint(POINT{(fifth.left + fifth.right) / 2, (fifth.top + fifth.bottom) / 2}), 4);
  EXPECT_EQ(table.ItemFromPoint(POINT{(empty.left + empty.right) / 2, (empty.top + empty.bottom) / 2}), -1);
}

TEST_F(TableItemsTest, LayoutValuesAndWidths)
{
  // minus the row height minus one; widths and headings given
  const int widths[] = {50, 25};
  const char* const headers[] = {"Level", "%"};
  // Neither zero columns nor zero rows is accepted.
  EXPECT_FALSE(table.Initialize(4, 0, 3, nullptr, nullptr, 0));
  EXPECT_FALSE(table.Initialize(0, 2, 3, nullptr, nullptr, 0));
  ASSERT_TRUE(table.Initialize(-17, 2, 6, widths, headers, vkc::TBLS_HEADERS | vkc::TBLS_GRID));
  QApplication::processEvents();
  EXPECT_FALSE(View()->horizontalHeader()->isHidden());
  EXPECT_EQ(table.GetColumnHeading(1), "%");
  EXPECT_EQ(View()->horizontalHeader()->sectionSize(0), table.UnitsToPixels(50));
  const RECT r = table.GetItemRect(2), next = table.GetItemRect(4);
  // With two columns, items 2 and 4 start rows 1 and 2, so their distance is one row height: -17
  // stands for 17 - 1 = 16 pixels.
  EXPECT_EQ(next.top - r.top, 16);
  EXPECT_EQ(table.GetItemRect(6).right, 0);  // out of range
}

TEST_F(TableItemsTest, ClicksSelectAndNotify)
{
  ASSERT_TRUE(table.Initialize(4, 3, 10, nullptr, nullptr, 0));
  QApplication::processEvents();
  Click(5);
  EXPECT_EQ(table.GetCurSel(), 5);
  Click(5);  // again: chosen, the selection did not move
  // The first click moves the selection from 0 to 5 and sends two notices, the change before the
  // choice; the second sends only the choice. The total of three also shows that Initialize
  // reported nothing.
  ASSERT_EQ(parent.notices.size(), 3u);
  EXPECT_EQ(parent.notices[0].code, vkc::TBLN_SELCHANGE);
  EXPECT_EQ(parent.notices[0].item, 5);
  EXPECT_EQ(parent.notices[1].code, vkc::TBLN_ITEMCHOSEN);
  EXPECT_EQ(parent.notices[2].code, vkc::TBLN_ITEMCHOSEN);
  // a click past the last item changes nothing
  parent.notices.clear();
  Click(11);
  EXPECT_TRUE(parent.notices.empty());
  EXPECT_EQ(table.GetCurSel(), 5);
  // a double-click
  QWidget* target = View()->viewport();
  // Selects the item beforehand, so that no selection change can come ahead of the double-click
  // notice.
  Click(7);
  parent.notices.clear();
  // Sent by hand, because events delivered with sendEvent are not combined into a double-click.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, Centre(7), target->mapToGlobal(Centre(7)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &dbl);
  Mouse(QEvent::MouseButtonRelease, Centre(7));
  ASSERT_FALSE(parent.notices.empty());
  EXPECT_EQ(parent.notices[0].code, vkc::TBLN_DBLCLK);
  EXPECT_EQ(parent.notices[0].item, 7);
}

TEST_F(TableItemsTest, KeysMoveTheSelection)
{
  ASSERT_TRUE(table.Initialize(4, 3, 10, nullptr, nullptr, 0));
  QApplication::processEvents();
  // Each key starts from the selection the previous one left, so the order matters: 0, 1, 4, 3, 0.
  // Up in the top row stays at 0, and Down from 9 would be 12, past the end, so it stays at 9.
  struct Case {
    int key;
    int expected;
  } cases[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 4}, {Qt::Key_Left, 3}, {Qt::Key_Up, 0},
               {Qt::Key_Up, 0},    {Qt::Key_End, 9},  {Qt::Key_Down, 9}, {Qt::Key_Home, 0}};
  for (const Case& c : cases) {
    Key(c.key);
    EXPECT_EQ(table.GetCurSel(), c.expected) << "key " << c.key;
  }
  parent.notices.clear();
  Key(Qt::Key_Return);
  ASSERT_EQ(parent.notices.size(), 1u);
  EXPECT_EQ(parent.notices[0].code, vkc::TBLN_ITEMCHOSEN);
  EXPECT_EQ(parent.notices[0].item, 0);
}

TEST_F(TableItemsTest, DragsOnlyWhereTheClassAllowsThem)
{
  ASSERT_TRUE(table.Initialize(4, 3, 10, nullptr, nullptr, 0));
  QApplication::processEvents();
  // A press on one item and a release on another counts as a drag, without any move event between
  // them. While CanDrag says no, OnDrag is not called.
  Mouse(QEvent::MouseButtonPress, Centre(2));
  Mouse(QEvent::MouseButtonRelease, Centre(0));
  EXPECT_TRUE(table.moves.empty());
  table.drags = true;
  Mouse(QEvent::MouseButtonPress, Centre(2));
  Mouse(QEvent::MouseButtonRelease, Centre(0));
  ASSERT_EQ(table.moves.size(), 1u);
  EXPECT_EQ(table.moves[0], std::make_pair(2, 0));
  // The selection ends on the item dropped on, not on the one picked up.
  EXPECT_EQ(table.GetCurSel(), 0);
}

TEST_F(TableItemsTest, TheItemCountFollowsAndKeepsTheSelectionInside)
{
  ASSERT_TRUE(table.Initialize(4, 1, 5, nullptr, nullptr, vkc::TBLS_SCROLL));
  table.SetCurSel(4);
  table.SetItemCount(3);
  // Item 4 is gone, so the selection falls back to the last item left, 2.
  EXPECT_EQ(table.GetCurSel(), 2);
  EXPECT_EQ(table.GetRowCount(), 3);
  table.SetItemCount(0);
  // An empty table has no selection. Once items return, item 0 is selected again, and a selection
  // past the end is pulled back to the last item.
  EXPECT_EQ(table.GetCurSel(), -1);
  table.SetItemCount(2);
  EXPECT_EQ(table.GetCurSel(), 0);
  table.SetCurSel(7);
  EXPECT_EQ(table.GetCurSel(), 1);
}

}  // namespace
