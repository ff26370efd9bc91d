// Map > Convert Projection on the imported states in the program's windows,
// off screen: points that the new projection cannot place (latitudes beyond
// the pole, as a damaged file may hold them) leave their objects; an area
// keeps the rest of its ring, closed again, a curve left with one point
// goes; Edit > Undo brings both back as they were.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <vector>

#include "afx/Controls.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "projection/Projection.h"
#include "projection/reproject/ProjectionDialogs.h"
#include "projection_dialog_actions.h"
#include "states_map_fixture.h"

namespace {

class UnplottableVerticesRoad : public lxtest::StatesMapFixture {
 protected:
  // The page positions of longitudes and latitudes, in a block of its own.
  GPOINT* Block(const std::vector<GPOINT>& lonLat)
  {
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * lonLat.size()));
    EXPECT_TRUE(MapToPage(*doc, lonLat.data(), block, static_cast<int>(lonLat.size())));
    return block;
  }
  bool Holds(DisplayObject* o)
  {
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (list->GetNextObject(p) == o)
        return true;
    return false;
  }
};

TEST_F(UnplottableVerticesRoad, ConvertProjectionDropsThePointsItCannotPlaceAndUndoBringsThemBack)
{
  ASSERT_NE(doc->GetCoordSystemKind(), -1);
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DL_Area* area = nullptr;
  DL_Curve* curve = nullptr;
  {
    CurrentDocScope scope(doc, view);
    // a closed ring of six points, the third beyond the pole
    const std::vector<GPOINT> ring = {{-100, 40}, {-90, 40}, {-95, 95}, {-90, 50}, {-100, 50}, {-100, 40}};
    area = CreateAreaObject(list, 0, 0, 0.0, Block(ring), 6, nullptr, 1, nullptr, nullptr, 1);
    // three points, two of them beyond the pole
    curve = CreateCurveObject(list, 0, 1.0, Block({{-80, 30}, {-80, 95}, {-70, 95}}), 3, nullptr, nullptr, 1);
  }
  ASSERT_NE(area, nullptr);
  ASSERT_NE(curve, nullptr);
  ASSERT_EQ(area->GetVertexCount(), 6);
  const int objects = list->GetCount();
  ChooseFromMenu("Map", 1098, {lxtest::ConvertProjectionTo(kProjEquidistantCylindrical)});
  ASSERT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjEquidistantCylindrical);
  // the area: the five points left, the ring closed, all placed
  ASSERT_TRUE(Holds(area));
  GPOINT* v = nullptr;
  const int n = area->GetVertices(&v);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(v[0], v[n - 1]);
  for (int i = 0; i < n; ++i) {
    EXPECT_NE(v[i].x, DBL_MAX) << i;
    EXPECT_NE(v[i].y, DBL_MAX) << i;
  }
  EXPECT_LE(area->m_bounds.left, area->m_bounds.right);
  // the curve, left with one point, is gone
  EXPECT_FALSE(Holds(curve));
  EXPECT_EQ(list->GetCount(), objects - 1);

  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(doc->m_mapFrame.coordSystem.params.type, kProjLatLon);
  EXPECT_EQ(list->GetCount(), objects);
  EXPECT_TRUE(Holds(curve));
  EXPECT_EQ(area->GetVertexCount(), 6);
}

}  // namespace
