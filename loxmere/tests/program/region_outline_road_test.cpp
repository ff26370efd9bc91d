// Analysis > Define Region > By Area in the started program: the area
// entered with clicks and Enter becomes a region outline (red thin dashed
// line, no fill, the region mark); a new one replaces the region outlines
// of the layer unless Add Regions is on; ordinary areas stay.
#include <gtest/gtest.h>

#include <vector>

#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class RegionOutlineRoad : public lxtest::ProgramFixture {
 protected:
  // Three corners clicked around (x, y) with the tool of the command, then
  // Enter.
  void Enter(UINT command, const char* menu, int x, int y)
  {
    ChooseFromMenu(menu, command);
    for (const POINT p : {POINT{x, y}, POINT{x + 60, y}, POINT{x + 30, y + 50}}) {
      lxtest::Click(view, p);
      AfxPumpMessages();
    }
    lxtest::Key(view, VK_RETURN);
    AfxPumpMessages();
  }
  std::vector<DL_Area*> Areas(bool regions)
  {
    std::vector<DL_Area*> found;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(pos)))
        if (((a->m_flags & 0x10) != 0) == regions)
          found.push_back(a);
    return found;
  }
};

TEST_F(RegionOutlineRoad, ByAreaMakesARedOutlineWithoutFillThatTheNextOneReplaces)
{
  ASSERT_NE(view, nullptr);
  Enter(1051, "Draw", 40, 40);  // an ordinary area
  ASSERT_EQ(Areas(false).size(), 1u);
  const LINEBUNDLE ordinary = *Areas(false)[0]->LineBundlePtr();

  Enter(1127, "Analysis", 150, 60);
  std::vector<DL_Area*> regions = Areas(true);
  ASSERT_EQ(regions.size(), 1u);
  DL_Area* first = regions[0];
  const RECT firstBounds = first->m_bounds;
  LINEBUNDLE line;
  FILLBUNDLE fill;
  ASSERT_TRUE(first->GetLineBundle(&line));
  ASSERT_TRUE(first->GetFillBundle(&fill));
  EXPECT_EQ(line.color, COLORREF(255));
  EXPECT_EQ(line.style, 2);
  EXPECT_EQ(line.width, 0);
  EXPECT_EQ(fill.pattern, -1);
  EXPECT_STREQ(first->GetTypeName(), "Area");
  // the ordinary area keeps its own look
  EXPECT_EQ(Areas(false).size(), 1u);
  EXPECT_EQ(Areas(false)[0]->LineBundlePtr()->color, ordinary.color);

  // a second region takes the place of the first
  Enter(1127, "Analysis", 150, 160);
  regions = Areas(true);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_NE(regions[0]->m_bounds.top, firstBounds.top) << "the region left is the new one";
  EXPECT_EQ(Areas(false).size(), 1u);

  // with Add Regions on, the next one comes beside it
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1130));
  AfxPumpMessages();
  Enter(1127, "Analysis", 260, 60);
  EXPECT_EQ(Areas(true).size(), 2u);
  EXPECT_EQ(Areas(false).size(), 1u);
}

}  // namespace
