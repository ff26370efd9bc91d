// The Object Manager on a real document: rows without ID labels, the title,
// clicks and keys that select objects (real window-system events), the
// check box, deletion, the sort dialog from the headers, locked layers, the
// stored column widths and the selection kept in step with the map.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "screenshot/Picture.h"
#include "data/Import.h"
#include "objects/DL_Area.h"
#include "panes/tests/panes_test_support.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "win/messages.h"

namespace {

using panetest::UndoText;

// Kept outside the fixture because RecordSort is a free function without a fixture to write to.
std::vector<std::pair<CDisplayList*, int>> g_sortCalls;
// Takes the place of the sort dialog. It only notes the list and the key, so a header click can be
// checked without a modal window and without changing the order.
void RecordSort(CDisplayList* list, int key) { g_sortCalls.push_back({list, key}); }

// Shows the pane over a layer named States with six squares and two ID labels. Rows run from the
// top of the drawing order, so row r shows areas[5 - r] until a test deletes or moves something.
class ObjectManagerTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    lxtest::DocFixture::SetUp();
    AfxEnsureWindowSystem();
    layer = doc->GetActiveLayer();
    layer->SetName("States");
    list = layer->GetDisplayList();
    for (int i = 0; i < 6; ++i)
      areas.push_back(AddSquare(list, i * 200, 0));
    // These two labels are objects in the same list, but they must not get rows: eight objects
    // give six rows.
    AddLabel(list, areas[0], DOK_PID, "P0");
    AddLabel(list, areas[1], DOK_SID, "S1");
    ASSERT_TRUE(pane.CreateIn(nullptr));
    pane.MoveWindow(0, 0, 600, 300);
    pane.ShowWindow(SW_SHOW);
    AfxPumpMessages();
    pane.AttachDocument(doc.get());
    // The vector outlives each fixture, so calls noted by an earlier test have to go.
    g_sortCalls.clear();
    oldSort = SetSortObjectsDialogHook(&RecordSort);
  }
  // The pane lets go of the document and loses its window before the base class tears the document
  // down. The sort hook is global and goes back to its earlier value for the tests that follow.
  void TearDown() override
  {
    SetSortObjectsDialogHook(oldSort);
    pane.Clear();
    pane.DestroyWindow();
    lxtest::DocFixture::TearDown();
  }
  CObjectListCtrl& Grid() { return pane.List(); }
  // The middle of a row's height, counted from an unscrolled grid: with a header of 20 and rows of
  // 18, row 2 gives y = 20 + 36 + 9 = 65. The default x of 120 keeps clear of the check box, which
  // tests hit with x = 8.
  POINT RowPoint(int row, int x = 120)
  {
    return POINT{x, Grid().GetHeaderHeight() + row * Grid().GetRowHeight() + Grid().GetRowHeight() / 2};
  }
  // Adds up the widths before the column and goes to its middle: with widths of 60 and 80, column
  // 1 gives x = 60 + 40 = 100.
  POINT HeaderPoint(int column)
  {
    int x = 0;
    for (int c = 0; c < column; ++c)
      x += Grid().GetColumnWidth(c);
    return POINT{x + Grid().GetColumnWidth(column) / 2, Grid().GetHeaderHeight() / 2};
  }
  // The rows of selected objects, and the selected objects by row.
  std::vector<int> SelectedObjectRows()
  {
    std::vector<int> out;
    for (int r = 0; r < Grid().GetRowCount(); ++r)
      if (Grid().GetRowObject(r)->IsSelected())
        out.push_back(r);
    return out;
  }
  // Asks the grid, where SelectedObjectRows asks the objects. These are two separate states that
  // the pane has to keep in step, so several tests compare both.
  std::vector<int> SelectedRows()
  {
    std::vector<int> out;
    for (int r = 0; r < Grid().GetRowCount(); ++r)
      if (Grid().IsRowSelected(r))
        out.push_back(r);
    return out;
  }

  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
  // In the order of creation, which is from the bottom up: areas[0] is the lowest square and
  // areas[5] the top one.
  std::vector<DL_Area*> areas;
  CObjectManagerBar pane;
  SortObjectsDialogFn oldSort = nullptr;
};

TEST_F(ObjectManagerTest, RowsAreTheObjectsFromTheTopWithoutIdLabels)
{
  ASSERT_EQ(Grid().GetRowCount(), 6);
  for (int r = 0; r < 6; ++r)
    EXPECT_EQ(Grid().GetRowObject(r), areas[5 - r]) << r;
  EXPECT_EQ(std::string(pane.GetTitle().GetString()), "Object Manager - Total objects: 6");
  EXPECT_EQ(Grid().RowOfObject(areas[5]), 0);
  EXPECT_EQ(Grid().RowOfObject(areas[0]), 5);
  ASSERT_EQ(Grid().GetColumnCount(), 14);
  EXPECT_EQ(std::string(Grid().GetColumnHeader(13).GetString()), "Hyperlink");
  EXPECT_EQ(std::string(Grid().GetColumnHeader(2).GetString()), "SID/Text");
}

TEST_F(ObjectManagerTest, AnEmptyListIsTitledWithoutACount)
{
  PlotLayer* empty = Layers().AddLayer("Empty", true);
  ASSERT_EQ(doc->GetActiveLayer(), empty);
  // The new layer has become the active one, and attaching again makes the pane list that layer.
  pane.Reattach(doc.get());
  EXPECT_EQ(Grid().GetRowCount(), 0);
  EXPECT_EQ(std::string(pane.GetTitle().GetString()), "Object Manager");
}

TEST_F(ObjectManagerTest, ClicksSelectObjectsWithShiftAndControl)
{
  lxtest::Click(&Grid(), RowPoint(2));
  AfxPumpMessages();
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{2}));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
  // Shift extends the selection from the row clicked before, 2, to this one, 5. The Ctrl click
  // that follows takes row 3 out and keeps the rest.
  lxtest::Click(&Grid(), RowPoint(5), lxtest::kLeft, lxtest::kShift);
  AfxPumpMessages();
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{2, 3, 4, 5}));
  lxtest::Click(&Grid(), RowPoint(3), lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{2, 4, 5}));
  // a click below the rows deselects everything
  lxtest::Click(&Grid(), POINT{120, 290});
  AfxPumpMessages();
  EXPECT_TRUE(SelectedObjectRows().empty());
  EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(ObjectManagerTest, SelectingOnTheMapSelectsTheRow)
{
  Select(areas[4]);
  // With false the rows stay and only their selection is read again, areas[4] being row 5 - 4 = 1.
  // Tests pass true where objects were added, removed or reordered.
  pane.Refresh(false);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
  areas[4]->Deselect(false, false);
  Select(areas[0]);
  pane.Refresh(false);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{5}));
  // no row is made again for a selection change
  EXPECT_EQ(Grid().GetRowObject(0), areas[5]);
}

TEST_F(ObjectManagerTest, TheCheckBoxTogglesVisibilityAsOneStep)
{
  lxtest::Click(&Grid(), RowPoint(0, 8));
  AfxPumpMessages();
  EXPECT_TRUE(areas[5]->IsHidden());
  EXPECT_NE(UndoText().find("Visibility"), std::string::npos);
  lxtest::Click(&Grid(), RowPoint(0, 8));
  AfxPumpMessages();
  EXPECT_FALSE(areas[5]->IsHidden());
  // Each click made its own step, so one undo takes back only the second click and the object is
  // hidden again.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(areas[5]->IsHidden());
  // a locked layer refuses with 5207
  layer->m_flags |= PLF_LOCKED;
  ui.dialogs.clear();
  lxtest::Click(&Grid(), RowPoint(0, 8));
  AfxPumpMessages();
  // The undo above left the object hidden, so a click that got through would have shown it.
  EXPECT_TRUE(areas[5]->IsHidden());
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("The layer must be unlocked for this operation: States"), std::string::npos);
}

TEST_F(ObjectManagerTest, ShowHideToggleAndSelectHidden)
{
  Grid().OnRowClick(0);
  ASSERT_TRUE(pane.IsCommandEnabled(ID_OBJECTS_HIDE));
  EXPECT_FALSE(pane.IsCommandEnabled(ID_OBJECTS_SHOW));
  EXPECT_FALSE(pane.IsCommandEnabled(ID_OBJECTS_SELECT_HIDDEN));
  ASSERT_TRUE(pane.RunCommand(ID_OBJECTS_HIDE));
  EXPECT_TRUE(areas[5]->IsHidden());
  EXPECT_TRUE(pane.IsCommandEnabled(ID_OBJECTS_SHOW));
  EXPECT_TRUE(pane.IsCommandEnabled(ID_OBJECTS_SELECT_HIDDEN));
  ASSERT_TRUE(pane.RunCommand(ID_OBJECTS_TOGGLE));
  EXPECT_FALSE(areas[5]->IsHidden());
  // Hides areas[5] again, which makes it the first of the two hidden objects wanted below.
  ASSERT_TRUE(pane.RunCommand(ID_OBJECTS_TOGGLE));
  // select the hidden objects: the two hidden ones join the selection
  areas[2]->SetVisible(false, false);
  // Row 4 is areas[1], which is visible. The hidden areas[5] and areas[2] in rows 0 and 3 are
  // added to it, so the call returns 2 and three rows end up selected.
  Grid().OnRowClick(4);
  EXPECT_EQ(pane.SelectHiddenObjects(), 2);
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 3, 4}));
}

TEST_F(ObjectManagerTest, DeleteSelectsTheNewLastRowAndAnEmptySelectionDeletesNothing)
{
  // nothing selected: nothing goes and no step is recorded
  const std::string before = UndoText();
  lxtest::Key(&Grid(), VK_DELETE);
  AfxPumpMessages();
  EXPECT_EQ(Grid().GetRowCount(), 6);
  EXPECT_EQ(UndoText(), before);
  // the last row deleted: the new last row is selected
  Grid().OnRowClick(5);
  Grid().SetFocus();
  lxtest::Key(&Grid(), VK_DELETE);
  AfxPumpMessages();
  ASSERT_EQ(Grid().GetRowCount(), 5);
  EXPECT_NE(UndoText().find("Deletion"), std::string::npos);
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{4}));
  // Row 5 was areas[0], the lowest square, so areas[1] is now the last row.
  EXPECT_EQ(Grid().GetRowObject(4), areas[1]);
  EXPECT_EQ(std::string(pane.GetTitle().GetString()), "Object Manager - Total objects: 5");
  // a row in the middle: the row at its place is selected next
  Grid().OnRowClick(1);
  lxtest::Key(&Grid(), VK_DELETE);
  AfxPumpMessages();
  ASSERT_EQ(Grid().GetRowCount(), 4);
  // Row 1 was areas[4]. The row below it moves up into its place and takes the selection.
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{1}));
  // Two deletions were two steps, so it takes two undos, and then a full refresh, to see six rows
  // again.
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_TRUE(UndoLastTransaction());
  pane.Refresh(true);
  EXPECT_EQ(Grid().GetRowCount(), 6);
}

TEST_F(ObjectManagerTest, HeadersOpenTheSortDialogWithTheirKeys)
{
  // The key is not the column number. Columns 5, 6 and 7 open nothing, and the tested columns
  // after them have a key three lower: 8 gives 5, 10 gives 7 and 13 gives 10.
  struct Case {
    int column;
    int key;  // -1: nothing opens
  } cases[] = {{13, 10}, {0, 0}, {8, 5}, {10, 7}, {5, -1}, {6, -1}, {7, -1}};
  for (const Case& k : cases) {
    // Emptied for each column, so that a count of 1 means this click alone.
    g_sortCalls.clear();
    lxtest::Click(&Grid(), HeaderPoint(k.column));
    AfxPumpMessages();
    if (k.key < 0) {
      EXPECT_TRUE(g_sortCalls.empty()) << k.column;
    } else {
      ASSERT_EQ(g_sortCalls.size(), 1u) << k.column;
      EXPECT_EQ(g_sortCalls[0].first, list);
      EXPECT_EQ(g_sortCalls[0].second, k.key);
    }
  }
}

TEST_F(ObjectManagerTest, ALockedLayerRefusesSortAndDeleteWith5207)
{
  Grid().OnRowClick(0);
  layer->m_flags |= PLF_LOCKED;
  ui.dialogs.clear();
  g_sortCalls.clear();
  lxtest::Click(&Grid(), HeaderPoint(13));
  AfxPumpMessages();
  EXPECT_TRUE(g_sortCalls.empty());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("The layer must be unlocked for this operation: States"), std::string::npos);
  Grid().SetFocus();
  lxtest::Key(&Grid(), VK_DELETE);
  AfxPumpMessages();
  EXPECT_EQ(Grid().GetRowCount(), 6);
  // The refused deletion adds a second message to the one from the refused sort.
  EXPECT_EQ(ui.dialogs.size(), 2u);
  // Ctrl+Home selects the first row instead of moving the objects
  Grid().OnRowClick(3);
  DisplayObject* head = list->GetObjectAt(list->GetHeadPosition());
  lxtest::Key(&Grid(), VK_HOME, lxtest::kControl);
  AfxPumpMessages();
  EXPECT_EQ(list->GetObjectAt(list->GetHeadPosition()), head);
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{0}));
}

TEST_F(ObjectManagerTest, ControlHomeMovesTheSelectionToTheFront)
{
  // On an unlocked layer the same key moves the object. The front is the tail of the list, and the
  // tail is shown as row 0.
  Grid().OnRowClick(4);  // areas[1]
  Grid().SetFocus();
  lxtest::Key(&Grid(), VK_HOME, lxtest::kControl);
  AfxPumpMessages();
  EXPECT_EQ(list->GetObjectAt(list->GetTailPosition()), areas[1]);
  pane.Refresh(true);
  EXPECT_EQ(Grid().GetRowObject(0), areas[1]);
}

TEST_F(ObjectManagerTest, ColumnWidthsAreStoredInCharacterWidths)
{
  // A fixed character width makes the stored numbers independent of the font. 25 pixels at 6 each
  // are stored as 4 whole characters, so the column comes back as 24 pixels wide.
  Grid().SetAverageCharWidth(6);
  Grid().SetColumnWidth(0, 25);
  Grid().SetColumnWidth(3, 0);
  Grid().SaveColumnWidths();
  // Starts at a value that neither check expects, so a read that leaves it alone cannot pass.
  LONG stored = -1;
  ASSERT_TRUE(GetProfileNumberedLong("Toolbars\\ObjPropMan", "ColWidth", 0, 99, stored));
  EXPECT_EQ(stored, 4);
  ASSERT_TRUE(GetProfileNumberedLong("Toolbars\\ObjPropMan", "ColWidth", 3, 99, stored));
  EXPECT_EQ(stored, 0);
  // read back: a stored 0 gives a zero-width column
  Grid().SetupColumns();
  EXPECT_EQ(Grid().GetColumnWidth(3), 0);
  EXPECT_EQ(Grid().GetColumnWidth(0), 4 * 6);
}

TEST_F(ObjectManagerTest, EditingACellGoesToTheObject)
{
  // Makes sure that the object has an attribute for this column, as the cell could not be edited
  // otherwise.
  ASSERT_TRUE(areas[5]->SupportsAttribute(3));
  CEdit* editor = Grid().EditSubItem(0, 3);
  ASSERT_NE(editor, nullptr);
  editor->SetWindowText("north");
  // Passing true keeps the typed text, which must then be found in the object itself and not just
  // in the cell.
  Grid().EndEdit(true);
  EXPECT_EQ(std::string(areas[5]->GetAttrib1().GetString()), "north");
}

TEST_F(ObjectManagerTest, TheUpdateLockHoldsRefreshesUntilTheLastLockGoes)
{
  // A static can be used in the hook's lambda without a capture. It keeps its value between runs
  // of the test, so it is set back to 0 each time.
  static int refreshes = 0;
  refreshes = 0;
  ObjectManagerUpdateLock::SetRefreshHook([] { ++refreshes; });
  {
    ObjectManagerUpdateLock outer;
    {
      ObjectManagerUpdateLock inner;
      AddSquare(list, 2000, 0);
      pane.Refresh(true);
      EXPECT_EQ(Grid().GetRowCount(), 6);  // held: no refill
      EXPECT_FALSE(pane.UpdatesEnabled());
    }
    // The inner lock is gone but the outer one still holds, so no refresh has been asked for yet.
    EXPECT_EQ(refreshes, 0);
  }
  // The end of the last lock asks once, however many were nested. The hook here only counts, so
  // the grid is refilled by the explicit Refresh below, which finds the seventh square.
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(pane.UpdatesEnabled());
  pane.Refresh(true);
  EXPECT_EQ(Grid().GetRowCount(), 7);
  ObjectManagerUpdateLock::SetRefreshHook(nullptr);
}

TEST_F(ObjectManagerTest, TheLineFillCellShowsASampleOfTheObjectsOwnFill)
{
  // The top row's area filled red, the next one blue.
  const COLORREF colours[2] = {RGB(220, 0, 0), RGB(0, 0, 220)};
  for (int i = 0; i < 2; ++i) {
    FILLBUNDLE fill;
    InitFillBundle(&fill, colours[i], colours[i], 2, -2, 1.0, 2);
    ASSERT_TRUE(areas[static_cast<size_t>(5 - i)]->SetFillBundle(&fill, 0xFFFF));
  }
  // The left edge of column 5, Line/Fill, which is the sum of the widths of columns 0 to 4.
  int left = 0;
  for (int c = 0; c < 5; ++c)
    left += Grid().GetColumnWidth(c);
  const int width = Grid().GetColumnWidth(5), h = Grid().GetRowHeight();
  ASSERT_EQ(std::string(Grid().GetColumnHeader(5).GetString()), "Line/Fill");
  int total = 0;
  for (int c = 0; c < Grid().GetColumnCount(); ++c)
    total += Grid().GetColumnWidth(c);
  for (int row = 0; row < 2; ++row) {
    // The picture is just one row high. DrawItem gets a rectangle starting at 0, so row 1 is drawn
    // at the top as well.
    panetest::PaintedPicture picture(total, h);
    Grid().DrawItem(picture.Dc(), row, RECT{0, 0, total, h});
    int inCell = 0, elsewhere = 0;
    // A COLORREF has red in its lowest byte, while the picture's pixels have it in the highest of
    // the three. RGB(220, 0, 0) therefore has to be looked for as 0xDC0000.
    const uint32_t colour = (GetRValue(colours[row]) << 16) | (GetGValue(colours[row]) << 8) | GetBValue(colours[row]);
    // The condition picks which of the two counters gets the pixel, by whether x lies inside the
    // Line/Fill column.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < total; ++x)
        (x >= left && x < left + width ? inCell : elsewhere) += picture.At(x, y) == colour;
    // A quarter of the cell is enough, which leaves room for margins and an outline. None of the
    // colour may show up in another column.
    EXPECT_GT(inCell, width * h / 4) << "row " << row;
    EXPECT_EQ(elsewhere, 0) << "row " << row;
  }
}

TEST_F(ObjectManagerTest, DraggingRowsToTheBottomEdgeScrollsThemALineATick)
{
  // Forty more squares make 46 rows, more than fit on a page; otherwise there would be nothing to
  // scroll.
  for (int i = 0; i < 40; ++i)
    AddSquare(list, i * 200, 400);
  pane.Reattach(doc.get());
  AfxPumpMessages();
  const int rows = Grid().GetRowCount(), page = Grid().GetRowsPerPage();
  ASSERT_EQ(rows, 46);
  ASSERT_LT(page, rows);
  RECT client{};
  Grid().GetClientRect(&client);
  // Select the top row and drag it down to the bottom edge.
  lxtest::Click(&Grid(), RowPoint(0));
  AfxPumpMessages();
  ASSERT_TRUE(Grid().IsRowSelected(0));
  const POINT from = RowPoint(0), edge{from.x, client.bottom - 3};
  lxtest::MousePress(&Grid(), from);
  // The row is already selected, so pressing it and moving 8 pixels starts a drag. The next move
  // takes the pointer to 3 pixels above the bottom edge.
  lxtest::MouseMove(&Grid(), POINT{from.x, from.y + 8}, lxtest::kLeft);
  lxtest::MouseMove(&Grid(), edge, lxtest::kLeft);
  EXPECT_EQ(Grid().GetTopRow(), 0) << "the timer scrolls, not the move";
  // The ticks are sent by hand, so the result does not depend on the clock: three ticks, three
  // lines.
  for (int i = 0; i < 3; ++i)
    Grid().SendMessage(WM_TIMER, SuperGridCtrl::kDragTimer, 0);
  EXPECT_EQ(Grid().GetTopRow(), 3);
  // At the end of the rows it stops.
  for (int i = 0; i < rows; ++i)
    Grid().SendMessage(WM_TIMER, SuperGridCtrl::kDragTimer, 0);
  // The last top row that still fills the page: with 14 rows to a page it would be 46 - 14 = 32.
  // Sending one tick for each row is more than enough to get there.
  EXPECT_EQ(Grid().GetTopRow(), rows - page);
  // Esc ends the drag: the rows stay where they are and nothing moved.
  lxtest::Key(&Grid(), VK_ESCAPE);
  // The release comes after Esc has ended the drag, so it must not drop the rows. The top row is
  // still the tail of the list.
  lxtest::MouseRelease(&Grid(), edge);
  AfxPumpMessages();
  EXPECT_EQ(Grid().GetRowObject(0), list->GetTail());
  EXPECT_EQ(Grid().GetTopRow(), rows - page);
}

// While rows are dragged the dragged row's type text follows the pointer,
// where no row is; it goes with the drag.
TEST_F(ObjectManagerTest, TheDraggedRowsImageFollowsThePointer)
{
  AfxPumpMessages();
  RECT client{};
  Grid().GetClientRect(&client);
  const int rows = Grid().GetRowCount();
  // The drop point is the middle of empty row 8, and the picture is searched one row to either
  // side of it. Six rows with more than three to spare mean at least ten on a page, so the search
  // stays inside the grid.
  ASSERT_LT(rows, Grid().GetRowsPerPage() - 3) << "room below the rows";
  lxtest::Click(&Grid(), RowPoint(0));
  AfxPumpMessages();
  const POINT from = RowPoint(0);
  // Two rows' heights below the last row: the window colour only.
  const POINT below = RowPoint(rows - 1);
  const int step = RowPoint(1).y - RowPoint(0).y;
  const POINT to{from.x, below.y + 3 * step};
  // Counts dark pixels in the band around the point, within the leftmost 120 columns and clipped
  // to the picture. A pixel is dark if all three channels are below 100: 0x303030 counts, but
  // 0x0078D7 does not because of its blue.
  auto darkNear = [&](const POINT& p) {
    CPicture shot;
    // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda returns a count.
    EXPECT_TRUE(GrabWindowPicture(&Grid(), shot));
    int dark = 0;
    for (int y = std::max(0, p.y - step); y < std::min(shot.height, p.y + step); ++y)
      for (int x = 0; x < std::min(shot.width, 120); ++x) {
        const uint32_t c = shot.At(x, y) & 0xFFFFFF;
        dark += ((c >> 16) & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 100;
      }
    return dark;
  };
  // The place has to be empty first, so that dark pixels found during the drag can only come from
  // the dragged image.
  EXPECT_EQ(darkNear(to), 0);
  lxtest::MousePress(&Grid(), from);
  lxtest::MouseMove(&Grid(), POINT{from.x, from.y + 8}, lxtest::kLeft);
  lxtest::MouseMove(&Grid(), to, lxtest::kLeft);
  AfxPumpMessages();
  // A small minimum is enough for a line of text and does not tie the test to one font.
  EXPECT_GT(darkNear(to), 10);
  lxtest::Key(&Grid(), VK_ESCAPE);
  lxtest::MouseRelease(&Grid(), to);
  AfxPumpMessages();
  EXPECT_EQ(darkNear(to), 0);
}

}  // namespace
