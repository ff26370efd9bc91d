// A pie map of the sample states placed beside the states' centres through
// the position list of the Pie Properties sheet: a pie on the left touches
// the centre with its right edge, a 3-D pie above with the bottom of its
// wall.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "document/PlotLayer.h"
#include "maps/PieMap.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "states_fixture.h"
#include "thematic/ChartRecords.h"

namespace {

class PiePositionRoad : public lxtest::StatesFixture {
 protected:
  // Map > Pie: Farms, Forest and Water, the position chosen from the list
  // (1 "Left", 3 "Above"), a 3-D pie when asked.
  void MakePieMap(int position, bool threeD)
  {
    MapCommand(1083, [position, threeD](CWnd* d) {
      lxtest::ChooseChartColumns(d, 108);
      auto* sheet = static_cast<CPropertySheet*>(d);
      sheet->SetActivePage(1);
      CWnd* look = sheet->GetPage(1);
      auto* where = static_cast<CComboBox*>(look->GetDlgItem(102));
      ASSERT_NE(where, nullptr);
      where->SetCurSel(position);
      look->SendMessage(WM_COMMAND, MAKEWPARAM(102, CBN_SELCHANGE), 0);
      look->CheckDlgButton(111, threeD ? 1 : 0);
      look->SendMessage(WM_COMMAND, MAKEWPARAM(111, BN_CLICKED), 0);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(layer->GetMapType(), MAP_PIE);
    const auto* record = dynamic_cast<const PieMapData*>(layer->GetMapTypeData());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->offsetType, position);
    EXPECT_EQ((record->flags & PIE_3D) != 0, threeD);
  }
  // Every state's pie touches the state's centre with the given edge (the
  // right one: in x; the bottom one: in y) and is centred on it the other
  // way.
  void ExpectEachPieTouchesTheCentre(LONG RECT::*edge)
  {
    const bool inX = edge == &RECT::left || edge == &RECT::right;
    int pies = 0;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p))) {
        RECT pie;
        if (!GetPieMapSymbolRect(layer, a, &pie))
          continue;
        ++pies;
        const double x = a->CentroidRef()->x, y = a->CentroidRef()->y;
        const double across = inX ? (pie.top + pie.bottom) / 2.0 - y : (pie.left + pie.right) / 2.0 - x;
        EXPECT_LE(std::abs(pie.*edge - (inX ? x : y)), 1.0)
            << pie.left << "," << pie.top << " " << pie.right << "," << pie.bottom << " centre " << x << "," << y;
        EXPECT_LE(std::abs(across), 1.0) << pie.left << "," << pie.top << " " << pie.right << "," << pie.bottom;
        EXPECT_GT(inX ? pie.right - pie.left : pie.bottom - pie.top, 2);
      }
    EXPECT_GT(pies, 40);
  }
};

TEST_F(PiePositionRoad, ALeftPieTouchesTheCentreWithItsRightEdge)
{
  ASSERT_NO_FATAL_FAILURE(MakePieMap(1, false));
  ExpectEachPieTouchesTheCentre(&RECT::right);
}

TEST_F(PiePositionRoad, A3DPieAboveStandsOnTheCentreWithItsWall)
{
  ASSERT_NO_FATAL_FAILURE(MakePieMap(3, true));
  ExpectEachPieTouchesTheCentre(&RECT::bottom);
}

}  // namespace
