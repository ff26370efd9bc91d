// The table control: columns in control units, texts, cells the owner
// draws, and the click notices that mouse clicks send to the parent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QTableView>
#include <QWidget>
#include <vector>

#include "VoDivUze3/TableCtl.h"
#include "afx/Wnd.h"
#include "vazudur2/Gdi.h"
#include "win/messages.h"

namespace {

// A copy of the fields, taken because the notice structure is only reached through a pointer
// during the call.
struct Notice {
  UINT code;
  int row;
  int column;
  UINT keys;
  UINT_PTR id;
};

class NoticeParent : public CWnd {
 public:
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
  {
    const auto* n = reinterpret_cast<const vkc::NMTABLECELL*>(lParam);
    notices.push_back({n->hdr.code, n->row, n->column, n->keys, n->hdr.idFrom});
    *result = 0;
    return TRUE;
  }
  std::vector<Notice> notices;
};

// Column 1 is drawn by the owner: a red cell.
class RedColumnTable : public vkc::CTableCtl {
 public:
  // Called for a cell about to be painted. Returning false leaves the cell to the control, which
  // then shows its text; true says the owner has drawn it.
  bool DrawCell(HDC hdc, const RECT& rect, int row, int column) override
  {
    if (column != 1)
      return false;
    PatBlt(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY, RGB(255, 0, 0));
    ++drawn;
    return true;
  }
  int drawn = 0;
};

// Provides only the parent window. Each test keeps its table as a local object, which is gone
// before TearDown destroys the parent.
class TableCtlTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(parent.Create(nullptr, "dialog", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300), nullptr, 0));
  }
  void TearDown() override { parent.DestroyWindow(); }
  QWidget* Widget(CWnd* w) { return static_cast<QWidget*>(w->GetWidget()); }
  QTableView* View(CWnd* w) { return Widget(w)->findChild<QTableView*>(); }
  void Fill(vkc::CTableCtl& table)
  {
    table.InsertColumn(0, ">=Minimum", 58);
    table.InsertColumn(1, "Fill", 27);
    table.InsertColumn(2, "Name", 32);
    // The rows must exist before the texts are set, since a text for a cell outside the table is
    // dropped.
    table.SetRowCount(3);
    for (int r = 0; r < 3; ++r)
      table.SetCellText(r, 2, ("Class " + std::to_string(r + 1)).c_str());
    QApplication::processEvents();
  }
  // Takes the target widget, so the same press and release serve the cells' viewport and the
  // header's. The position must be in that widget's coordinates.
  void Click(QWidget* target, QPoint at, Qt::KeyboardModifiers keys)
  {
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        keys);
    QApplication::sendEvent(target, &release);
  }
  NoticeParent parent;
};

TEST_F(TableCtlTest, ColumnsAreMeasuredInQuartersOfTheAverageCharacter)
{
  vkc::CTableCtl table;
  ASSERT_TRUE(table.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 400, 200), &parent, 108));
  Fill(table);
  EXPECT_EQ(table.GetWindowClassName(), CString("VK_TableCtl"));
  EXPECT_EQ(table.GetColumnCount(), 3);
  EXPECT_EQ(table.GetColumnWidth(0), 58);
  const int average = QFontMetrics(Widget(&table)->font()).averageCharWidth();
  // Multiplies before dividing, and truncates: with an average width of 7, 58 units are 406 / 4 =
  // 101 pixels. Dividing first would give 58.
  EXPECT_EQ(table.GetColumnPixels(0), 58 * average / 4);
  EXPECT_EQ(View(&table)->horizontalHeader()->sectionSize(0), 58 * average / 4);
  table.SetColumnWidth(2, 80);
  EXPECT_EQ(View(&table)->horizontalHeader()->sectionSize(2), 80 * average / 4);
  // A column put in front moves the texts along.
  table.InsertColumn(0, "%", 26);
  // Row 1 holds "Class 2". Its name column was 2 and is 3 after the insertion, and both the
  // control and the Qt model must agree on that.
  EXPECT_EQ(table.GetCellText(1, 3), "Class 2");
  EXPECT_EQ(table.GetColumnHeading(0), "%");
  EXPECT_EQ(View(&table)->model()->headerData(1, Qt::Horizontal).toString(), ">=Minimum");
  EXPECT_EQ(View(&table)->model()->data(View(&table)->model()->index(1, 3)).toString(), "Class 2");
}

TEST_F(TableCtlTest, OwnerDrawnCellsShowWhatTheOwnerDrew)
{
  RedColumnTable table;
  ASSERT_TRUE(table.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), &parent, 108));
  Fill(table);
  // grab renders the widget at once, so DrawCell has run by the time the counter and the pixels
  // are checked.
  const QImage picture = Widget(&table)->grab().toImage();
  EXPECT_GT(table.drawn, 0);
  const RECT fill = table.GetCellRect(1, 1);
  // With an empty rectangle the pixel checked next would not belong to the cell.
  ASSERT_GT(fill.right, fill.left);
  EXPECT_EQ(picture.pixelColor((fill.left + fill.right) / 2, (fill.top + fill.bottom) / 2), QColor(255, 0, 0));
  // Only the owner's cell is red; the name cell shows its text on the view's ground.
  const RECT name = table.GetCellRect(1, 2);
  EXPECT_NE(picture.pixelColor(name.left + 2, (name.top + name.bottom) / 2), QColor(255, 0, 0));
}

TEST_F(TableCtlTest, ClicksOnCellsAndHeadingsAreNotices)
{
  vkc::CTableCtl table;
  ASSERT_TRUE(table.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), &parent, 108));
  Fill(table);
  QTableView* view = View(&table);
  const QRect cell = view->visualRect(view->model()->index(2, 1));
  Click(view->viewport(), cell.center(), Qt::NoModifier);
  Click(view->viewport(), cell.center(), Qt::ControlModifier);
  QHeaderView* header = view->horizontalHeader();
  // Five pixels into section 1, at half the header's height: inside the heading and away from the
  // border between the sections.
  Click(header->viewport(), QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2), Qt::NoModifier);
  // Two cell clicks and one heading click give one notice each, in that order; the release adds
  // none of its own.
  ASSERT_EQ(parent.notices.size(), 3u);
  EXPECT_EQ(parent.notices[0].code, vkc::TCN_CELLCLICK);
  EXPECT_EQ(parent.notices[0].row, 2);
  EXPECT_EQ(parent.notices[0].column, 1);
  EXPECT_EQ(parent.notices[0].keys, 0u);
  EXPECT_EQ(parent.notices[0].id, 108u);
  // The Qt modifier arrives translated into the Windows mouse flag.
  EXPECT_EQ(parent.notices[1].keys, static_cast<UINT>(MK_CONTROL));
  EXPECT_EQ(parent.notices[2].code, vkc::TCN_COLUMNCLICK);
  // A heading belongs to no row, so -1 stands in for it and only the column is meaningful.
  EXPECT_EQ(parent.notices[2].row, -1);
  EXPECT_EQ(parent.notices[2].column, 1);
}

TEST_F(TableCtlTest, TakesOverTheTemplatePlaceholder)
{
  // Stands for the window a dialog template would have made: same class name and same id, 108, by
  // which SubclassDlgItem finds it.
  CWnd* placeholder = new CWnd;
  ASSERT_TRUE(placeholder->Create("VK_TableCtl", "", WS_CHILD | WS_VISIBLE, CRect(20, 30, 320, 230), &parent, 108));
  placeholder->m_bTemporary = true;  // let the table take it over
  vkc::CTableCtl table;
  ASSERT_TRUE(table.SubclassDlgItem(108, &parent));
  Fill(table);
  // After the takeover the parent's lookup by id must give the table object and no longer the
  // placeholder.
  EXPECT_EQ(parent.GetDlgItem(108), &table);
  ASSERT_NE(View(&table), nullptr);
  EXPECT_EQ(View(&table)->model()->rowCount(), 3);
  RECT r;
  table.GetWindowRect(&r);
  // The table keeps the placeholder's place: 320 - 20 = 300 wide.
  EXPECT_EQ(r.right - r.left, 300);
}

TEST_F(TableCtlTest, OutOfRangeCellsAreIgnored)
{
  vkc::CTableCtl table;
  ASSERT_TRUE(table.Create(WS_CHILD, CRect(0, 0, 100, 100), &parent, 9));
  Fill(table);
  // Rows and columns both run from 0 to 2 here, so row 5 and column 7 miss the table. Neither call
  // may add cells, and reading such a cell gives an empty text.
  table.SetCellText(5, 0, "x");
  table.SetCellText(0, 7, "x");
  EXPECT_EQ(table.GetCellText(5, 0), "");
  const RECT r = table.GetCellRect(9, 9);
  // A cell outside the table has a rectangle without width.
  EXPECT_EQ(r.right - r.left, 0);
  // Shrinking drops the texts of the removed rows, while row 0 keeps its own.
  table.SetRowCount(1);
  EXPECT_EQ(table.GetCellText(2, 2), "");
  EXPECT_EQ(table.GetCellText(0, 2), "Class 1");
}

}  // namespace
