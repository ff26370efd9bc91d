// The print tiles of a map on screen, in the program's map window: each tile
// is drawn as a red rectangle with its number in red in its middle, and the
// tiles go again once there are none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "afx/WinDefs.h"
#include "document/PlotDoc.h"
#include "mapview/DrawThread.h"
#include "mapview/PlotView.h"
#include "program_fixture.h"
#include "view_picture.h"
#include "screenshot/Picture.h"
#include "testsupport/Pictures.h"

namespace {

class PrintTilesRoad : public lxtest::ProgramFixture {
 protected:
  CPicture Shown()
  {
    return lxtest::SettledViewPicture(doc, view);
  }
  static bool Red(const CPicture& p, int x, int y)
  {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
      return false;
    return (p.At(x, y) & 0xFFFFFF) == 0xFF0000;
  }
  // Red pixels in a device rectangle.
  static int RedIn(const CPicture& p, const RECT& r)
  {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        n += Red(p, x, y);
    return n;
  }
  RECT Device(const RECT& page)
  {
    POINT c[2] = {{page.left, page.top}, {page.right, page.bottom}};
    view->LogicalToDevice(c, 2);
    return RECT{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                std::max(c[0].y, c[1].y)};
  }
};

TEST_F(PrintTilesRoad, EachTileIsARedRectangleWithItsNumberInItsMiddle)
{
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(view, nullptr);
  const RECT& page = doc->m_pageRect;
  const LONG w = (page.right - page.left) / 3, h = (page.bottom - page.top) / 2;
  for (int i = 0; i < 3; ++i)
    doc->m_printTiles.push_back(RECT{page.left + i * w, page.top, page.left + (i + 1) * w, page.top + h});
  const CPicture shown = Shown();
  SavePicture((lxtest::TestOutputDir() + "/print_tiles.png").c_str(), shown);
  std::vector<int> middles;
  for (const RECT& tile : doc->m_printTiles) {
    const RECT d = Device(tile);
    ASSERT_GT(d.right - d.left, 20);
    ASSERT_GT(d.bottom - d.top, 20);
    // the outline: red on each side, a few pixels wide at most
    const int mx = (d.left + d.right) / 2, my = (d.top + d.bottom) / 2;
    EXPECT_GT(RedIn(shown, RECT{mx - 2, d.top - 3, mx + 3, d.top + 4}), 0) << "top";
    EXPECT_GT(RedIn(shown, RECT{mx - 2, d.bottom - 4, mx + 3, d.bottom + 3}), 0) << "bottom";
    EXPECT_GT(RedIn(shown, RECT{d.left - 3, my - 2, d.left + 4, my + 3}), 0) << "left";
    EXPECT_GT(RedIn(shown, RECT{d.right - 4, my - 2, d.right + 3, my + 3}), 0) << "right";
    // the number in the middle, nothing red halfway between it and a side
    const int qw = (d.right - d.left) / 4, qh = (d.bottom - d.top) / 4;
    const int middle = RedIn(shown, RECT{mx - qw, my - qh, mx + qw, my + qh});
    EXPECT_GT(middle, 0) << "the tile's number";
    EXPECT_EQ(RedIn(shown, RECT{d.left + 6, d.top + 6, d.left + qw / 2, d.top + qh / 2}), 0);
    middles.push_back(middle);
  }
  // the numbers 1, 2 and 3 are not the same figure
  ASSERT_EQ(middles.size(), 3u);
  EXPECT_TRUE(middles[0] != middles[1] || middles[1] != middles[2]);
  // no tiles, no red
  doc->m_printTiles.clear();
  const CPicture none = Shown();
  EXPECT_EQ(RedIn(none, RECT{0, 0, none.width, none.height}), 0);
}

}  // namespace
