// Analysis > Auto Buffer Zone around a selected curve in the started
// program (a map without a coordinate system, distances in map units):
// with curves ticked, one area around the curve, a band of the width on
// each side with round ends, in one undo step; with only areas ticked the
// curve gets no zone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "afx/Dialog.h"
#include "document/PageCoordinates.h"
#include "objects/DL_Area.h"
#include "active_list_fixture.h"

namespace {

class CurveBufferRoad : public lxtest::ActiveListFixture {
 protected:
  void SetUp() override
  {
    ActiveListFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_EQ(doc->GetCoordSystemKind(), -1);
    // a straight curve 4000 map units long
    const GPOINT map[2] = {{1000, 5000}, {5000, 5000}};
    GPOINT page[2];
    {
      CurrentDocScope scope(doc, view);
      ASSERT_TRUE(MapToPage(*doc, map, page, 2));
    }
    curve = PutSelectedCurve(page[0], page[1]);
    ASSERT_NE(curve, nullptr);
  }
  // Auto Buffer Zone with the kinds ticked (103 points, 104 areas, 105
  // curves) and the width typed.
  void BufferZone(bool points, bool areas, bool curves, const char* width)
  {
    ChooseFromMenu("Analysis", 1123, {[=](CWnd* d) {
                     d->CheckDlgButton(103, points);
                     d->CheckDlgButton(104, areas);
                     d->CheckDlgButton(105, curves);
                     d->SetDlgItemText(101, width);
                     d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                   }});
  }
  std::vector<DL_Area*> Areas()
  {
    std::vector<DL_Area*> out;
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(pos)))
        out.push_back(a);
    return out;
  }
  DL_Curve* curve = nullptr;
};

TEST_F(CurveBufferRoad, TheZoneIsABandOfTheWidthOnEachSideWithRoundEnds)
{
  BufferZone(false, false, true, "500");
  std::vector<DL_Area*> zones = Areas();
  ASSERT_EQ(zones.size(), 1u);
  DL_Area* zone = zones[0];
  EXPECT_TRUE(zone->IsSelected());
  // 2 x 500 x 4000 for the band, pi x 500^2 for the two half discs, the
  // round joins being polygons a little inside the circle
  const double expected = 2 * 500.0 * 4000.0 + 3.14159265358979 * 500.0 * 500.0;
  EXPECT_NEAR(zone->GetArea(), expected, expected * 0.01) << zone->GetArea();
  // its extent in map units: the curve's ends 500 further out, 500 above and below
  GPOINT corners[2] = {{double(zone->m_vertexBounds.left), double(zone->m_vertexBounds.top)},
                       {double(zone->m_vertexBounds.right), double(zone->m_vertexBounds.bottom)}};
  {
    CurrentDocScope scope(doc, view);
    ASSERT_TRUE(PageToMap(*doc, corners, corners, 2));
  }
  EXPECT_NEAR(std::fmin(corners[0].x, corners[1].x), 500, 10);
  EXPECT_NEAR(std::fmax(corners[0].x, corners[1].x), 5500, 10);
  EXPECT_NEAR(std::fmin(corners[0].y, corners[1].y), 4500, 10);
  EXPECT_NEAR(std::fmax(corners[0].y, corners[1].y), 5500, 10);
  // the curve stays, and Undo takes the zone away
  EXPECT_EQ(list->GetCount(), 2);
  ChooseFromMenu("Edit", 57643);
  EXPECT_TRUE(Areas().empty());
  EXPECT_EQ(list->GetCount(), 1);
}

TEST_F(CurveBufferRoad, WithOnlyAreasTickedTheCurveGetsNoZone)
{
  BufferZone(false, true, false, "500");
  EXPECT_TRUE(Areas().empty());
  EXPECT_EQ(list->GetCount(), 1);
}

}  // namespace
