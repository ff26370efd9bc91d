// The columns of a worksheet in combo boxes and list boxes: labels, the
// item-to-column rule, numeric columns, variable lists within 20 entries.
#include <memory>

#include "afx/Controls.h"
#include "base/Undo.h"
#include "link/ColumnLists.h"
#include "link/MapVariables.h"
#include "link/tests/link_support.h"
#include "testsupport/InternalError.h"

namespace {

// Fills real combo boxes and list boxes from a small worksheet and reads the controls back. SetUp
// builds a sheet whose used columns are 1 to 4 (B to E), a parent window, a drop-down combo and an
// extended-selection list box; the tests pass these to the list functions. Combo items run from
// the first used column, so item 0 is column 1, while list items carry their column themselves and
// may be reordered. Several calls rewrite a column, a count or an array in place, so each test
// follows both the control and the caller's variables.
class ColumnListsTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    wks = std::make_unique<LXWksDoc>();
    // columns B..E used; B text, C numbers, D a text column, E numbers
    linktest::Fill(wks.get(), {{"", "PID", "Pop", "Name", ""}, {"", "a", "10", "x", "1.5"}, {"", "b", "20", "y", "2"}});
    ASSERT_TRUE(parent.Create(nullptr, "Columns", WS_OVERLAPPED, RECT{0, 0, 300, 300}, nullptr, 0));
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 100, 200}, &parent, 1));
    ASSERT_TRUE(list.Create(WS_CHILD | LBS_EXTENDEDSEL, RECT{0, 0, 100, 200}, &parent, 2));
  }
  void TearDown() override
  {
    // The sheet goes before the base fixture is torn down, the reverse of the order in SetUp.
    wks.reset();
    LinkFixture::TearDown();
  }
  std::string Item(int i)
  {
    CString s;
    list.GetText(i, s);
    return static_cast<const char*>(s);
  }
  std::unique_ptr<LXWksDoc> wks;
  CWnd parent;
  CComboBox combo;
  CListBox list;
};

TEST_F(ColumnListsTest, CombosListTheUsedColumnsAndMapItemsToColumns)
{
  ASSERT_TRUE(FillColumnCombo(&combo, wks.get()));
  ASSERT_EQ(combo.GetCount(), 4);
  CString text;
  combo.GetLBText(0, text);
  EXPECT_STREQ(text.c_str(), "Column B: PID");
  combo.GetLBText(3, text);
  EXPECT_STREQ(text.c_str(), "Column E") << "no header text in E";
  // item = column - first used column
  combo.SetCurSel(-1);
  EXPECT_EQ(GetComboColumn(wks.get(), &combo), -1) << "nothing selected";
  ASSERT_TRUE(SetComboColumn(wks.get(), &combo, 3));
  // Column 3 less the first used column, 1, is item 2.
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_EQ(GetComboColumn(wks.get(), &combo), 3);
  EXPECT_EQ(GetComboColumn(nullptr, &combo), -1);
  // The column goes in by pointer and comes back corrected: in is the wish, out is what the call
  // must leave both in the variable and in the combo's selection.
  struct Case {
    int in;
    bool numeric;
    int out;
  } cases[] = {
      {0, false, 1},   // left of the used columns: the first
      {9, false, 1},   // right of them
      {3, false, 3},   // kept
      {3, true, 2},    // a text column: the first numeric one
      {4, true, 4},    // numbers below the header: kept
      {1, true, 2},
  };
  for (const Case& c : cases) {
    int column = c.in;
    if (c.numeric)
      SelectNumericComboColumn(&combo, wks.get(), &column);
    else
      SelectComboColumn(&combo, wks.get(), &column);
    EXPECT_EQ(column, c.out) << c.in << (c.numeric ? " numeric" : "");
    EXPECT_EQ(GetComboColumn(wks.get(), &combo), c.out);
  }
  CComboBox x, y;
  ASSERT_TRUE(x.Create(WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 100, 200}, &parent, 3));
  ASSERT_TRUE(y.Create(WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 100, 200}, &parent, 4));
  ASSERT_TRUE(FillLocationColumnCombos(wks.get(), &combo, &x, &y));
  EXPECT_EQ(x.GetCount(), 4);
  EXPECT_EQ(y.GetCount(), 4);
  LXWksDoc empty;
  // The combo still holds four items from the first fill; a sheet without used columns must empty
  // it as well as answer false.
  EXPECT_FALSE(FillColumnCombo(&combo, &empty));
  EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(ColumnListsTest, AVariableListStopsAtTwentyWith5142)
{
  auto many = std::make_unique<LXWksDoc>();
  std::vector<std::string> row;
  for (int c = 0; c < 25; ++c)
    row.push_back(std::to_string(c));
  linktest::Fill(many.get(), {row});
  WORD columns[25];
  for (int c = 0; c < 25; ++c)
    columns[c] = static_cast<WORD>(c);
  ui.dialogs.clear();
  // True although only 20 of the 25 fit: the answer says that something was added, not that
  // everything was.
  EXPECT_TRUE(FillVariableListBox(&list, many.get(), 25, columns));
  EXPECT_EQ(list.GetCount(), 20);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Number of variables exceeded the limit of 20"), std::string::npos);
  EXPECT_EQ(list.GetCurSel(), 19) << "the last item added";
  EXPECT_EQ(GetListSelectionData(&list), 19);
  WORD count = 0, got[20];
  // The array has room for 20, which is enough because the list stopped there.
  GetListItemColumns(&list, &count, got);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(got[7], 7);
  // columns already listed are not added again (and no message)
  ui.dialogs.clear();
  // The list is full here, yet columns 0 to 2 are found in it first, so the limit is not reported.
  EXPECT_FALSE(FillVariableListBox(&list, many.get(), 3, columns));
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ColumnListsTest, MovingTheSelectionReordersTheColumnList)
{
  // Column 3 is left out, so from the third item on the column no longer follows from the item's
  // position.
  WORD columns[3] = {1, 2, 4};
  ASSERT_TRUE(FillVariableListBox(&list, wks.get(), 3, columns));
  EXPECT_EQ(Item(0), "Column B: PID");
  WORD count = 3;
  list.SetCurSel(2);
  // The list and the array move together: {1, 2, 4} becomes {4, 1, 2}, and the moved item's new
  // index is returned. DOWN then gives {1, 4, 2} and BOTTOM {1, 2, 4}, the order at the start.
  EXPECT_EQ(MoveListSelection(&list, &count, columns, LIST_MOVE_TOP), 0);
  EXPECT_EQ(columns[0], 4);
  EXPECT_EQ(columns[1], 1);
  EXPECT_EQ(Item(0), "Column E");
  EXPECT_EQ(MoveListSelection(&list, &count, columns, LIST_MOVE_UP), 0) << "already at the top";
  EXPECT_EQ(MoveListSelection(&list, &count, columns, LIST_MOVE_DOWN), 1);
  EXPECT_EQ(MoveListSelection(&list, &count, columns, LIST_MOVE_BOTTOM), 2);
  EXPECT_EQ(columns[0], 1);
  EXPECT_EQ(columns[1], 2);
  EXPECT_EQ(columns[2], 4);
  // 7 is none of the moves; it throws instead of leaving the list quietly as it was.
  LX_EXPECT_THROW(MoveListSelection(&list, &count, columns, 7), CUserException);
  list.SetCurSel(-1);
  EXPECT_EQ(MoveListSelection(&list, &count, columns, LIST_MOVE_TOP), -1);
}

TEST_F(ColumnListsTest, ColumnListBoxesValidateTheirColumnsAndGiveTheSelection)
{
  WORD columns[3] = {0, 7, 3};  // 0 and 7 are not used columns
  WORD count = 3;
  // The count goes in as 3 and comes back as 1: the columns that are not used are dropped and the
  // valid one moves to the front of the array.
  FillColumnListBox(&list, wks.get(), &count, columns);
  EXPECT_EQ(list.GetCount(), 4);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(columns[0], 3);
  list.SetSel(0);
  list.SetSel(2);
  // Items 0 and 2 are selected, so columns 1 and 3 come back; the count of 1 from the fill is
  // overwritten, not taken as a limit.
  GetSelectedListColumns(wks.get(), &list, &count, columns);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(columns[0], 1);
  EXPECT_EQ(columns[1], 3);
  // Row 2 is the sheet's third row, the one with "b"; each item is the column's title, or its
  // letter label without one, then a tab and the cell.
  ASSERT_TRUE(FillColumnValueList(wks.get(), &list, 2));
  EXPECT_EQ(Item(0), "PID\tb");
  EXPECT_EQ(Item(3), "Column E\t2");
}

}  // namespace
