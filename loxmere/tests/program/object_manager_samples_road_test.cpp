// The attribute samples of the Object Manager's rows in the started
// program: an area's Line/Fill cell painted in its fill colour, a point's
// Symbol cell in its marker colour and a text's Font cell in its colour; a
// cell too narrow for a sample shows none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/MainFrame.h"
#include "attributes/Attributes.h"
#include "document/PlotLayer.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "page_objects.h"
#include "panes/ObjectManagerBar.h"
#include "object_manager_pane.h"
#include "program_fixture.h"
#include "screenshot/Picture.h"
#include "testmain/TestInput.h"

namespace {

// Each object gets a colour of its own, so the pixels of one colour in a cell can be put down to
// one object's sample.
constexpr COLORREF kRed = RGB(220, 20, 20), kBlue = RGB(20, 20, 220), kGreen = RGB(20, 160, 20);

// A COLORREF keeps red in its low byte, while the picture's pixels are compared with red in bits
// 16 to 23. kRed, stored as 0x1414DC, becomes 0xDC1414 here.
uint32_t Rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

class ObjectManagerSamples : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    ASSERT_NE(view, nullptr);
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    area = lxtest::PageBox(doc, 0.2, 0.2, 0.1, 0.1, kRed);
    ASSERT_NE(area, nullptr);
    MARKERBUNDLE marker;
    InitMarkerBundle(&marker, -1, 3, 200.0, kBlue, kBlue);
    point = CreatePointObject(list, lxtest::PagePoint(doc, 0.6, 0.6), &marker, 0, 1, 0, -1);
    ASSERT_NE(point, nullptr);
    FONTBUNDLE font;
    InitFontBundle(&font, 0, 0, 24.0, kGreen, RGB(255, 255, 255));
    text = CreateTextObject(list, DOK_TEXT, lxtest::PagePoint(doc, 0.4, 0.8), 0.0, &font, "Words", 0, 1, 1.0);
    ASSERT_NE(text, nullptr);
    pane = lxtest::ShowObjectManager(frame);
    ASSERT_NE(pane, nullptr) << "View > Object Manager shows the pane";
    // One row for each of the three objects made above; the tests look rows up by object, so their
    // order does not matter.
    ASSERT_EQ(Grid().GetRowCount(), 3);
  }
  CObjectListCtrl& Grid() { return pane->List(); }
  int Column(const std::string& header)
  {
    for (int c = 0; c < Grid().GetColumnCount(); ++c)
      if (std::string(Grid().GetColumnHeader(c).GetString()) == header)
        return c;
    // No column has this header. The tests assert on the result before they use it as an index.
    return -1;
  }
  int Row(DisplayObject* object)
  {
    for (int r = 0; r < Grid().GetRowCount(); ++r)
      if (Grid().GetRowObject(r) == object)
        return r;
    return -1;
  }
  // Pixels of the colour in the cell of the object's row, as the grid shows
  // it.
  int CountInCell(DisplayObject* object, int column, COLORREF colour)
  {
    const int row = Row(object);
    EXPECT_GE(row, 0);
    EXPECT_GE(column, 0);
    // The EXPECTs above record a failure but do not stop the method, so it leaves here before a
    // bad index reaches the grid. The -1 also fails the callers' checks, those for zero pixels
    // included.
    if (row < 0 || column < 0)
      return -1;
    // The wheel brings the row into sight (the pane is a few rows high).
    RECT client;
    Grid().GetClientRect(&client);
    // Whole rows only: with a 20 pixel header, 18 pixel rows and a client height of 100, 80 / 18
    // gives 4, and a row cut off at the bottom counts as out of sight. At least 1 keeps the range
    // below from being empty in a very low pane.
    const int shown = std::max(1, (client.bottom - Grid().GetHeaderHeight()) / Grid().GetRowHeight());
    // Ten turns at most, so a grid that does not scroll far enough ends the loop instead of
    // hanging the test.
    for (int turns = 0; turns < 10 && (row < Grid().GetTopRow() || row >= Grid().GetTopRow() + shown); ++turns) {
      lxtest::Wheel(&Grid(), POINT{20, client.bottom / 2}, row < Grid().GetTopRow() ? 120 : -120);
      AfxPumpMessages();
    }
    // The grid is painted afresh before the grab, so that a scroll or a changed column width shows
    // in the picture.
    Grid().Invalidate();
    AfxPumpMessages();
    CPicture picture;
    EXPECT_TRUE(GrabWindowPicture(&Grid(), picture));
    int left = 0;
    for (int c = 0; c < column; ++c)
      left += Grid().GetColumnWidth(c);
    const int right = left + Grid().GetColumnWidth(column);
    // Rows are placed relative to the top row: row 2 with row 1 on top, a 20 pixel header and 18
    // pixel rows starts at 20 + 1 * 18 = 38.
    const int top = Grid().GetHeaderHeight() + (row - Grid().GetTopRow()) * Grid().GetRowHeight();
    int count = 0;
    // Both loops are clipped to the picture, so no pixel outside it is read when the cell reaches
    // past an edge.
    for (int y = std::max(0, top); y < std::min<int>(picture.height, top + Grid().GetRowHeight()); ++y)
      for (int x = std::max(0, left); x < std::min<int>(picture.width, right); ++x)
        count += (picture.At(x, y) & 0xFFFFFF) == Rgb(colour);
    return count;
  }

  CObjectManagerBar* pane = nullptr;
  DL_Area* area = nullptr;
  DL_Point* point = nullptr;
  DL_Text* text = nullptr;
};

TEST_F(ObjectManagerSamples, EachRowPaintsItsObjectsAttributeSample)
{
  const int fill = Column("Line/Fill"), symbol = Column("Symbol"), font = Column("Font");
  ASSERT_GE(fill, 0);
  ASSERT_GE(symbol, 0);
  ASSERT_GE(font, 0);
  EXPECT_GT(CountInCell(area, fill, kRed), 10) << "the area's fill";
  EXPECT_GT(CountInCell(point, symbol, kBlue), 5) << "the point's symbol";
  EXPECT_GT(CountInCell(text, font, kGreen), 5) << "the text's font";
  // The counter-check: the area's red must not turn up in the point's row, which also shows that
  // the count is confined to one cell.
  EXPECT_EQ(CountInCell(point, fill, kRed), 0);
}

TEST_F(ObjectManagerSamples, ACellThreePixelsWideShowsNoSample)
{
  const int fill = Column("Line/Fill"), symbol = Column("Symbol");
  ASSERT_GE(fill, 0);
  ASSERT_GE(symbol, 0);
  Grid().SetColumnWidth(fill, 3);
  Grid().SetColumnWidth(symbol, 3);
  EXPECT_EQ(CountInCell(area, fill, kRed), 0);
  EXPECT_EQ(CountInCell(point, symbol, kBlue), 0);
  // The same object in a wide cell again: this shows that the zero above came from the width and
  // not from a lost fill or a wrong cell.
  Grid().SetColumnWidth(fill, 60);
  EXPECT_GT(CountInCell(area, fill, kRed), 10) << "wide again, the sample is back";
}

}  // namespace
