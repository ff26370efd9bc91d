// The level grid in a window: one row per level drawn cell by cell, the
// double-clicks on each column through the table control, and the level
// edits at the selection.
#include <gtest/gtest.h>

#include <cstdlib>

#include "afx/Dialog.h"
#include "screenshot/Picture.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"
#include "testsupport/Pictures.h"
#include "thematic/LevelCells.h"

using namespace lxtest;

namespace {

// Shows a level table in a real child window and checks what is drawn and what double-clicks
// change. The stand-alone Owner answers whether the map fills and counts the notifications, while
// two replacement editors count their calls and leave a recognisable colour. LevelGrid ties these
// together: it creates the page and the grid, makes levels 0, 10 and 20 and attaches them with the
// style tables and the owner. The tests then either grab the window's pixels or drive the control
// and look at the shared levels object.
class Owner : public CLevelTableOwner {
 public:
  bool IsContourFillOn() const override { return fillOn; }
  void OnLevelsEdited() override { ++edited; }
  void RecountBandStatistics() override { ++recounted; }
  bool fillOn = true;
  int edited = 0;
  int recounted = 0;
};

// Globals, because the editors are plain functions with no pointer back to the fixture. SetUp has
// to reset them for each test.
int g_lineEdits = 0;
vkc::CLineStyleTable* g_lineTableSeen = nullptr;
int g_fillEdits = 0;

bool EditLine(LINEBUNDLE* line, vkc::CLineStyleTable* table)
{
  ++g_lineEdits;
  // Kept so that the tests can tell whether the grid passed its own table or none.
  g_lineTableSeen = table;
  line->color = RGB(0, 128, 0);
  return true;
}

bool EditFill(FILLBUNDLE* fill, vkc::CFillPatternTable*)
{
  ++g_fillEdits;
  fill->fgColor = RGB(9, 9, 9);
  return true;
}

class LevelGrid : public MessageFixture {
 protected:
  // The page must exist before the grid, its child, and the levels must be filled before Attach,
  // which lays out one row per level.
  void SetUp() override
  {
    MessageFixture::SetUp();
    setenv("LX_REGISTRY_FILE", (dir / "registry").c_str(), 1);
    AfxEnsureWindowSystem();
    g_lineEdits = g_fillEdits = 0;
    g_lineTableSeen = nullptr;
    ASSERT_TRUE(page.Create(nullptr, "levels", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 520, 300), nullptr, 0));
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 260), &page, 150));
    levels.SetUniformLevels(0, 20, 10);  // 0, 10, 20
    vkc::InitLineBundle(&levels[0].line, RGB(255, 0, 0), 0, 500);  // half an inch
    levels[1].fill.pattern = vkc::FP_NONE;
    levels[2].fill.pattern = vkc::FP_SOLID;
    levels[2].fill.fgColor = RGB(0, 0, 255);
    grid.Attach(&levels, LEVEL_COLUMNS, &lines, &fills, &owner);
    grid.SetEditors(EditLine, EditFill);
    // Lets the windows work off their pending messages before a test looks at them.
    AfxPumpMessages();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    // The child goes before its parent.
    grid.DestroyWindow();
    page.DestroyWindow();
    MessageFixture::TearDown();
  }
  // Items run row by row: with n columns, column 2 of level 1 is item n + 2.
  int Item(int level, int column) const { return level * LEVEL_COLUMNS + column; }
  // Equal channels between 100 and 230, which leaves out black text and white ground. Pixels hold
  // red in the high byte, unlike RGB() colours with red in the low one, so RGB(255, 0, 0) is seen
  // as 0xFF0000.
  static bool IsGrey(uint32_t p)
  {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return r == g && g == b && r > 100 && r < 230;
  }
  CWnd page;
  CLevelTableCtl grid;
  CLevelTable levels;
  vkc::CLineStyleTable lines;
  vkc::CFillPatternTable fills;
  Owner owner;
};

// Three levels give three rows, each with LEVEL_COLUMNS items. The row height is taken from the
// tops of two neighbouring rows, which must be 8 dialog units apart.
TEST_F(LevelGrid, RowsColumnsAndHeaders)
{
  EXPECT_EQ(3 * LEVEL_COLUMNS, grid.GetItemCount());
  EXPECT_EQ(3, grid.GetRowCount());
  EXPECT_EQ(0, grid.GetCurSel());
  EXPECT_EQ("Count", grid.GetColumnHeading(LEVEL_COL_COUNT));
  EXPECT_EQ(grid.UnitsToPixels(50), grid.GetColumnPixels(LEVEL_COL_VALUE));
  const RECT cell = grid.GetItemRect(Item(1, 0)), next = grid.GetItemRect(Item(2, 0));
  EXPECT_EQ(grid.DialogUnitsToPixelsY(8), next.top - cell.top);
}

TEST_F(LevelGrid, NoFillIsGreyNoneAndTheThickLineKeepsToItsCell)
{
  owner.fillOn = false;
  // The owner's flag is a plain field that tells the grid nothing when it changes, so the rows
  // have to be redrawn before each picture.
  grid.RedrawRows();
  CPicture shot;
  ASSERT_TRUE(GrabWindowPicture(&grid, shot));
  SavePicture((TestOutputDir() + "/level_grid_fill_off.png").c_str(), shot);
  // "NONE" in grey: some grey pixels, nothing black inside the cell
  const RECT none = grid.GetItemRect(Item(1, LEVEL_COL_FILL));
  int grey = 0, black = 0;
  // Two pixels are left out on every side so that the cell's border does not count as black or
  // grey.
  for (int y = none.top + 2; y < none.bottom - 2; ++y)
    for (int x = none.left + 2; x < none.right - 2; ++x) {
      // Drops the top byte, which is not part of the colour.
      const uint32_t p = shot.At(x, y) & 0xFFFFFF;
      grey += IsGrey(p);
      black += p == 0;
    }
  EXPECT_GT(grey, 5);
  EXPECT_EQ(0, black);
  // the solid blue fill is shown grey while the map does not fill
  const RECT solid = grid.GetItemRect(Item(2, LEVEL_COL_FILL));
  EXPECT_EQ(0xB3B3B3u, shot.At((solid.left + solid.right) / 2, (solid.top + solid.bottom) / 2) & 0xFFFFFF);
  // the half-inch red line: red in the middle of its cell, never in the
  // rows of the neighbouring level
  const RECT line = grid.GetItemRect(Item(0, LEVEL_COL_LINE));
  EXPECT_EQ(0xFF0000u, shot.At((line.left + line.right) / 2, (line.top + line.bottom) / 2) & 0xFFFFFF);
  const RECT below = grid.GetItemRect(Item(1, LEVEL_COL_LINE));
  for (int y = below.top; y < below.bottom; ++y)
    for (int x = below.left; x < below.right; ++x)
      ASSERT_NE(0xFF0000u, shot.At(x, y) & 0xFFFFFF) << x << "," << y;
  // Even the top pixel row of the line's own cell stays free of red, so the line is clipped inside
  // the cell and not at its edge.
  for (int x = line.left; x < line.right; ++x)
    ASSERT_NE(0xFF0000u, shot.At(x, line.top) & 0xFFFFFF) << x;

  // with the fill option on the blue swatch shows
  owner.fillOn = true;
  grid.RedrawRows();
  ASSERT_TRUE(GrabWindowPicture(&grid, shot));
  EXPECT_EQ(0x0000FFu, shot.At((solid.left + solid.right) / 2, (solid.top + solid.bottom) / 2) & 0xFFFFFF);
}

// One grid and one set of counters serve all the steps, so each expected count includes what
// happened before it.
TEST_F(LevelGrid, DoubleClicksEditByColumn)
{
  levels[1].percentage = 40;
  levels[1].count = 3;
  // A copy, as the grid edits the levels in place.
  const LevelRecord before = levels[1];
  // the statistics ignore double-clicks
  grid.DoubleClickItem(Item(1, LEVEL_COL_PERCENT));
  grid.DoubleClickItem(Item(1, LEVEL_COL_COUNT));
  EXPECT_EQ(40.0, levels[1].percentage);
  EXPECT_EQ(3, levels[1].count);
  EXPECT_EQ(before.value, levels[1].value);
  EXPECT_EQ(0, owner.edited);
  // the label twice: as it was
  grid.DoubleClickItem(Item(1, LEVEL_COL_LABEL));
  EXPECT_EQ(LEVEL_LABEL, levels[1].flags & LEVEL_LABEL);
  grid.DoubleClickItem(Item(1, LEVEL_COL_LABEL));
  EXPECT_EQ(before.flags, levels[1].flags);
  grid.DoubleClickItem(Item(1, LEVEL_COL_HACH));
  EXPECT_EQ(LEVEL_HACHURE, levels[1].flags & LEVEL_HACHURE);
  // the value: the "Z Level" prompt, then the page hears of it
  AfxQueueModalAction([](CWnd* d) {
    CString title;
    d->GetWindowText(title);
    EXPECT_STREQ("Z Level", title);
    // Control 100 is the prompt's edit field. OK is sent from inside the action, which closes the
    // prompt and lets the double-click return.
    d->SetDlgItemText(100, "12.5");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  grid.DoubleClickItem(Item(1, LEVEL_COL_VALUE));
  EXPECT_EQ(12.5, levels[1].value);
  // Exactly one, although the label was switched twice and the hachure once before: only the new
  // value notified the owner. It also asks for the band statistics to be counted again, since they
  // depend on the values.
  EXPECT_EQ(1, owner.edited);
  EXPECT_EQ(1, owner.recounted);
  // the line with the line-style table
  grid.DoubleClickItem(Item(2, LEVEL_COL_LINE));
  EXPECT_EQ(1, g_lineEdits);
  EXPECT_EQ(&lines, g_lineTableSeen);
  EXPECT_EQ(RGB(0, 128, 0), levels[2].line.color);
  // the fill only while the map fills
  owner.fillOn = false;
  // With the fill option off the editor is not even opened, so the count stays at 0.
  grid.DoubleClickItem(Item(2, LEVEL_COL_FILL));
  EXPECT_EQ(0, g_fillEdits);
  owner.fillOn = true;
  grid.DoubleClickItem(Item(2, LEVEL_COL_FILL));
  EXPECT_EQ(1, g_fillEdits);
  EXPECT_EQ(RGB(9, 9, 9), levels[2].fill.fgColor);
}

// Attaching again replaces the settings made in SetUp but keeps the editors. With the last
// argument false the line can still be edited, but the editor gets a null table.
TEST_F(LevelGrid, WithoutTheLineTableFlagTheLineEditorGetsNone)
{
  grid.Attach(&levels, LEVEL_COLUMNS, &lines, &fills, &owner, false);
  grid.DoubleClickItem(Item(0, LEVEL_COL_LINE));
  EXPECT_EQ(1, g_lineEdits);
  EXPECT_EQ(nullptr, g_lineTableSeen);
}

// The new level goes in front of the selected one and takes its index, and the selection stays on
// that row. Deleting straight afterwards therefore removes the inserted 5 and brings 10 back to
// index 1.
TEST_F(LevelGrid, InsertAndDeleteAtTheSelection)
{
  grid.SetCurSel(Item(1, LEVEL_COL_LINE));
  grid.InsertLevelAtSelection();
  ASSERT_EQ(4, levels.GetCount());
  EXPECT_EQ(4 * LEVEL_COLUMNS, grid.GetItemCount());
  EXPECT_EQ(5.0, levels[1].value);  // halfway between 0 and 10
  grid.DeleteSelectedLevel();
  ASSERT_EQ(3, levels.GetCount());
  EXPECT_EQ(10.0, levels[1].value);
  LevelRecord one[1];
  one[0].value = 7;
  // Replaces all the levels at once, and the item count has to follow from three rows to one.
  grid.SetLevels(one, 1);
  EXPECT_EQ(LEVEL_COLUMNS, grid.GetItemCount());
  grid.DeleteSelectedLevel();
  EXPECT_EQ(0, grid.GetItemCount());
  // With no levels left there is nothing to select, and a further delete is an internal error
  // rather than a silent no-op.
  EXPECT_TRUE(ThrowsInternalError([&] { grid.DeleteSelectedLevel(); }));
}

}  // namespace
