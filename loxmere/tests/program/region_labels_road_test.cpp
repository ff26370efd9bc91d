// Regions drawn with the mouse (Map > Define Region): on a map with a
// coordinate system a region circle or square holds its measure as its
// value and shows it as its label, in the map's distance unit; a region
// rectangle never gets a label; on a map without a coordinate system a
// region circle holds 0 and has no label.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "states_map_fixture.h"
#include "testmain/TestInput.h"

namespace {

class RegionLabelsRoad : public lxtest::StatesMapFixture {
 protected:
  // The region the command draws with a drag over the middle of the window.
  DL_Solid* DrawRegion(CPlotView* in, CPlotDoc* of, UINT command)
  {
    RECT client{};
    in->GetClientRect(&client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    of->m_addRegions = false;
    in->SendMessage(WM_COMMAND, command, 0);
    lxtest::Drag(in, POINT{w / 3, h / 3}, POINT{2 * w / 3, 2 * h / 3});
    AfxPumpMessages();
    DL_Solid* region = nullptr;
    CDisplayList* list = of->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if ((o->m_flags & DOF_REGION) && o->m_kind >= DOK_RECT && o->m_kind <= DOK_CIRCLE)
        region = static_cast<DL_Solid*>(o);
    }
    return region;
  }
  static std::string Label(DisplayObject* o)
  {
    DL_Text* sid = o->GetSIDLabel();
    return sid ? sid->m_text.GetString() : "";
  }
};

TEST_F(RegionLabelsRoad, ACircleOrSquareShowsItsMeasureWhereTheMapHasACoordinateSystem)
{
  ASSERT_NE(doc->GetCoordSystemKind(), -1) << "the states come with their coordinate system";
  for (UINT command : {1124u, 1125u}) {
    SCOPED_TRACE(command);
    DL_Solid* region = DrawRegion(view, doc, command);
    ASSERT_NE(region, nullptr);
    EXPECT_GT(region->m_value, 0.0);
    const std::string label = Label(region);
    EXPECT_FALSE(label.empty());
    EXPECT_NE(label.find_first_of("0123456789"), std::string::npos) << label;
    ASSERT_NE(region->GetSIDLabel(), nullptr);
    EXPECT_TRUE(region->GetSIDLabel()->m_flags & DOF_REGION);
  }
  DL_Solid* rectangle = DrawRegion(view, doc, 1126);
  ASSERT_NE(rectangle, nullptr);
  EXPECT_EQ(rectangle->m_value, 0.0);
  EXPECT_EQ(rectangle->GetSIDLabel(), nullptr);

  // File > New: a map without a coordinate system
  ChooseFromMenu("File", 57600);
  auto* plain = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(plain, doc);
  ASSERT_EQ(plain->GetCoordSystemKind(), -1);
  POSITION first = plain->GetFirstViewPosition();
  auto* plainView = first ? dynamic_cast<CPlotView*>(plain->GetNextView(first)) : nullptr;
  ASSERT_NE(plainView, nullptr);
  DL_Solid* circle = DrawRegion(plainView, plain, 1124);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->m_value, 0.0);
  EXPECT_EQ(circle->GetSIDLabel(), nullptr);
}

}  // namespace
