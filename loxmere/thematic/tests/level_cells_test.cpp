// The cells of the contour level grid: painted into pictures, and what a
// double-click on each column does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "afx/Dialog.h"
#include "testsupport/MessageFixture.h"
#include "spectrum_test_support.h"
#include "thematic/LevelCells.h"
#include "vazudur2/Gdi.h"
#include "view/DrawingContexts.h"

using namespace lxtest;

namespace {

// gtest builds a new fixture object for each test, so both style tables start from their default
// state and no test sees another's changes to them.
class LevelCells : public MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    // The final 1 makes setenv replace a value inherited from the environment, so the variable
    // points under dir for each test.
    setenv("LX_REGISTRY_FILE", (dir / "registry").c_str(), 1);
    AfxEnsureWindowSystem();
  }
  void TearDown() override
  {
    // Drops actions still queued, so one whose dialog never opened cannot run in a later test.
    AfxClearModalActions();
    MessageFixture::TearDown();
  }
  vkc::CLineStyleTable lines;
  vkc::CFillPatternTable fills;
};

TEST_F(LevelCells, NoFillShowsNoneInGreyWhileTheMapDoesNotFill)
{
  LevelRecord level;
  level.fill.pattern = vkc::FP_NONE;
  const RECT cell{10, 10, 70, 30};
  // Two pixels in from each edge of the cell, so that a border drawn there cannot be taken for
  // text.
  const RECT inside{12, 12, 68, 28};
  Canvas on(80, 40), off(80, 40);
  DrawLevelCell(on.dc, cell, level, LEVEL_COL_FILL, false, false, true, &lines, &fills);
  DrawLevelCell(off.dc, cell, level, LEVEL_COL_FILL, false, false, false, &lines, &fills);
  EXPECT_LT(on.Darkest(inside), 60);  // black text
  // The lower bound tells grey from the black text above, the upper one proves that something was
  // drawn on the white canvas.
  const int grey = off.Darkest(inside);
  EXPECT_GT(grey, 120);  // grey text
  EXPECT_LT(grey, 230);
  // a fill with the map's fill off: a grey solid swatch
  level.fill.pattern = vkc::FP_SOLID;
  level.fill.fgColor = RGB(0, 0, 255);
  Canvas swatch(80, 40);
  DrawLevelCell(swatch.dc, cell, level, LEVEL_COL_FILL, false, false, false, &lines, &fills);
  // (40, 20) is the middle of the cell. The level's colour is blue, so a grey pixel shows that the
  // colour was replaced, not just left out.
  EXPECT_EQ(COLORREF(0xB3B3B3), swatch.At(40, 20));
  Canvas blue(80, 40);
  DrawLevelCell(blue.dc, cell, level, LEVEL_COL_FILL, false, false, true, &lines, &fills);
  EXPECT_EQ(RGB(0, 0, 255), blue.At(40, 20));
}

TEST_F(LevelCells, AThickLineStaysInItsCell)
{
  LevelRecord level;
  vkc::InitLineBundle(&level.line, RGB(255, 0, 0), 0, 500);  // half an inch
  // The cell is only 16 pixels high (20 to 36), so a line half an inch thick has to be clipped to
  // it.
  const RECT cell{20, 20, 80, 36};
  Canvas c(100, 60);
  DrawLevelCell(c.dc, cell, level, LEVEL_COL_LINE, false, false, true, &lines, &fills);
  EXPECT_EQ(RGB(255, 0, 0), c.At(50, 28));
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      // Right and bottom are exclusive, as in GDI: x = 79 belongs to the cell, x = 80 must stay
      // white.
      const bool in = x >= cell.left && x < cell.right && y >= cell.top && y < cell.bottom;
      if (!in) {
        // ASSERT stops at the first stray pixel instead of reporting up to 5040 of them.
        ASSERT_EQ(RGB(255, 255, 255), c.At(x, y)) << x << "," << y;
      }
    }
}

TEST_F(LevelCells, TextsAndSelectionFrame)
{
  LevelRecord level;
  level.value = 1234.5678901234;
  level.percentage = 12.345;
  level.count = 7;
  // Only one flag is set, so the No and Yes below show that the two columns read different bits.
  level.flags = LEVEL_HACHURE;
  EXPECT_EQ("1234.56789", LevelCellText(level, LEVEL_COL_VALUE));
  EXPECT_EQ("12.35", LevelCellText(level, LEVEL_COL_PERCENT).substr(0, 5));
  EXPECT_EQ("7", LevelCellText(level, LEVEL_COL_COUNT));
  EXPECT_EQ("No", LevelCellText(level, LEVEL_COL_LABEL));
  EXPECT_EQ("Yes", LevelCellText(level, LEVEL_COL_HACH));
  const RECT cell{5, 5, 45, 21};
  Canvas c(50, 26);
  DrawLevelCell(c.dc, cell, level, LEVEL_COL_COUNT, true, false, true, &lines, &fills);
  EXPECT_EQ(RGB(0, 0, 0), c.At(5, 5));
  // The last pixel inside the cell, at right - 1 and bottom - 1, so the frame lies within the
  // cell.
  EXPECT_EQ(RGB(0, 0, 0), c.At(44, 20));
  EXPECT_LT(c.Darkest(RECT{8, 8, 42, 18}), 100);  // the text
  EXPECT_STREQ("Level", LevelColumnHeader(0));
  EXPECT_EQ(50, LevelColumnWidth(0));
  EXPECT_STREQ("Hach", LevelColumnHeader(6));
}

TEST_F(LevelCells, DoubleClicks)
{
  CLevelTable t;
  t.SetUniformLevels(0, 20, 10);
  t[1].percentage = 40;
  t[1].count = 3;
  // Cells are numbered row by row, so row 1 starts at LEVEL_COLUMNS and adding a column gives the
  // cell.
  const int row = 1 * LEVEL_COLUMNS;
  // Percentage and count cannot be edited: the call returns false and the values set above must
  // survive.
  EXPECT_FALSE(LevelCellDoubleClick(t, row + LEVEL_COL_PERCENT, LEVEL_COLUMNS, true, nullptr, &lines, &fills));
  EXPECT_FALSE(LevelCellDoubleClick(t, row + LEVEL_COL_COUNT, LEVEL_COLUMNS, true, nullptr, &lines, &fills));
  EXPECT_EQ(40.0, t[1].percentage);
  EXPECT_EQ(3, t[1].count);
  EXPECT_TRUE(LevelCellDoubleClick(t, row + LEVEL_COL_LABEL, LEVEL_COLUMNS, true, nullptr, &lines, &fills));
  EXPECT_EQ(LEVEL_LABEL, t[1].flags);
  // A second double-click clears the flag again, so the hachure click below starts from 0.
  EXPECT_TRUE(LevelCellDoubleClick(t, row + LEVEL_COL_LABEL, LEVEL_COLUMNS, true, nullptr, &lines, &fills));
  EXPECT_EQ(0, t[1].flags);
  EXPECT_TRUE(LevelCellDoubleClick(t, row + LEVEL_COL_HACH, LEVEL_COLUMNS, true, nullptr, &lines, &fills));
  EXPECT_EQ(LEVEL_HACHURE, t[1].flags);
  // the value through the "Z Level" prompt
  AfxQueueModalAction([](CWnd* d) {
    // Queued before the double-click because the prompt is modal: this action has to fill it in
    // and press OK while the call is still running.
    CString title;
    d->GetWindowText(title);
    EXPECT_STREQ("Z Level", title);
    d->SetDlgItemText(100, "12.5");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(LevelCellDoubleClick(t, row + LEVEL_COL_VALUE, LEVEL_COLUMNS, true, nullptr, &lines, &fills));
  EXPECT_EQ(12.5, t[1].value);
  // the fill only while the map fills
  static int edits = 0;
  // The static counter needs no capture. The editor always reports a change, and the count shows
  // whether it was called at all.
  LevelFillEditor editor = [](FILLBUNDLE*, vkc::CFillPatternTable*) { return ++edits > 0; };
  EXPECT_FALSE(LevelCellDoubleClick(t, row + LEVEL_COL_FILL, LEVEL_COLUMNS, false, nullptr, &lines, &fills,
                                    nullptr, editor));
  EXPECT_EQ(0, edits);
  EXPECT_TRUE(LevelCellDoubleClick(t, row + LEVEL_COL_FILL, LEVEL_COLUMNS, true, nullptr, &lines, &fills, nullptr,
                                   editor));
  EXPECT_EQ(1, edits);
}

}  // namespace

namespace {

// Text drawn inside the scope leaves the red under it; RestoreBkMode and
// the end of the scope give the context its opaque mode back, which paints
// the text's background box.
TEST(BkModeScopeTest, TextInsideTheScopeIsTransparentAndTheModeComesBack)
{
  AfxEnsureWindowSystem();  // the fonts
  Canvas canvas(200, 40);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT all{0, 0, 200, 40};
  FillRect(canvas.dc, &all, red);
  DeleteObject(red);
  // Counts the pure blue pixels in a band of columns over the full height. Blue is the text
  // background colour, so they can only come from an opaque box.
  const auto blueIn = [&](int left, int right) {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = left; x < right; ++x)
        n += canvas.At(x, y) == RGB(0, 0, 255);
    return n;
  };
  int inside = -1, restored = -1, ended = -1;
  {
    CHdcGDC dc(canvas.dc);
    dc.SetTextFace("");
    dc.SetTextHeight(20);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetTextBkColor(RGB(0, 0, 255));
    dc.SetTextBkMode(IMA_OPAQUE);
    // Centred text puts each draw in the middle of its own band: x = 30 in 0 to 65, 100 in 65 to
    // 135, 170 in 135 to 200.
    dc.SetTextAlign(int(IMA_TA_CENTER) | int(IMA_TA_VCENTER));
    {
      BkModeScope scope(dc, IMA_TRANSPARENT);
      EXPECT_EQ(scope.PreviousMode(), IMA_OPAQUE);
      inside = dc.GetTextBkMode();
      dc.TextOut(30, 20, "Wm");
      scope.RestoreBkMode();
      restored = dc.GetTextBkMode();
      dc.TextOut(100, 20, "Wm");
      dc.SetTextBkMode(IMA_TRANSPARENT);
      // The same in the other direction: this scope starts from transparent, so that is the mode
      // it restores.
      BkModeScope opaque(dc, IMA_OPAQUE);
      opaque.RestoreBkMode();
      opaque.RestoreBkMode();  // a second call changes nothing
      // The next block must start from opaque, since its scope brings back whatever mode it finds.
      dc.SetTextBkMode(IMA_OPAQUE);
    }
    {
      // No explicit restore here, so the mode read after the block depends on the destructor
      // alone.
      BkModeScope scope(dc, IMA_TRANSPARENT);
    }
    ended = dc.GetTextBkMode();
    dc.TextOut(170, 20, "Wm");
  }
  EXPECT_EQ(inside, IMA_TRANSPARENT);
  EXPECT_EQ(restored, IMA_OPAQUE);
  EXPECT_EQ(ended, IMA_OPAQUE);
  EXPECT_EQ(blueIn(0, 65), 0);  // transparent: no box
  // A lower bound is enough, because the exact count depends on the font and on how much of the
  // box the glyphs cover.
  EXPECT_GT(blueIn(65, 135), 20);
  EXPECT_GT(blueIn(135, 200), 20);
}

}  // namespace
