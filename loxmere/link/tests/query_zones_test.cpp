// Query zones: buffer zones with their holes, regions with and without the
// partial flag, curves and ellipses that never act as regions, and a map
// without regions.
#include <cstdlib>

#include "link/QueryZones.h"
#include "link/tests/link_support.h"
#include "objects/DL_Curve.h"

namespace {

// Builds squares, rings and curves on one layer's display list and asks of single objects whether
// a zone query would pick them. The fixture's helpers add shapes and set their flags, and In()
// gathers the zones from the layer before it tests an object, so shapes and flags must be in place
// by then. Tests that prepare their own QueryZones use one set for several calls. The last test
// needs no layer and measures bare points.
GPOINT* Ring(GPOINT* at, double x0, double y0, double x1, double y1)
{
  at[0] = {x0, y0};
  at[1] = {x1, y0};
  at[2] = {x1, y1};
  at[3] = {x0, y1};
  // The fifth point repeats the first to close the ring, so each square counts 5 points.
  at[4] = {x0, y0};
  return at + 5;
}

class QueryZonesTest : public linktest::LinkFixture {
 protected:
  // A buffer zone: the ring between an outer square and the buffered
  // area's square inside it (its hole).
  DL_Area* AddBufferZone(int x0, int y0, int x1, int y1, int hx0, int hy0, int hx1, int hy1)
  {
    auto* a = new DL_Area;
    auto* v = static_cast<GPOINT*>(std::malloc(10 * sizeof(GPOINT)));
    // The inner call runs first and returns v + 5, so the outer square lies in v[0] to v[4] and
    // the hole in v[5] to v[9].
    Ring(Ring(v, x0, y0, x1, y1), hx0, hy0, hx1, hy1);
    auto* counts = static_cast<int*>(std::malloc(2 * sizeof(int)));
    // The ring counts must add up to the 10 points passed with them.
    counts[0] = counts[1] = 5;
    a->SetVertices(v, 10, counts, 2);
    a->m_bounds = RECT{x0, y0, x1, y1};
    a->m_flags |= DOF_REGION | DOF_BUFFER;
    layer->GetDisplayList()->AddObject(a);
    return a;
  }
  DL_Area* AddRegion(int x, int y, int size)
  {
    DL_Area* a = AddSquare(layer->GetDisplayList(), x, y, size);
    a->m_flags |= DOF_REGION;
    return a;
  }
  // The zones are prepared anew on each call, so a flag changed between two calls takes effect.
  // The hidden region check relies on this.
  bool In(DisplayObject* o, int zone, WORD options = 0)
  {
    QueryZones zones;
    PrepareQueryZones(false, layer, zones);
    return IsQueryCandidate(o, 0, layer, zone, QK_ALL, options, zones);
  }
};

TEST_F(QueryZonesTest, BufferZonesAndTheirHoles)
{
  AddBufferZone(0, 0, 1000, 1000, 300, 300, 700, 700);
  DL_Area* inHole = AddArea("hole", 400, 400, 100);
  DL_Area* inRing = AddArea("ring", 100, 100, 100);
  DL_Area* outside = AddArea("out", 2000, 2000, 100);
  // It spans x 650 to 750, and the hole ends at 700, so half of it lies on either side.
  DL_Area* crossing = AddArea("cross", 650, 400, 100);  // from the hole into the ring
  struct Case {
    const char* what;
    DL_Area* object;
    int zone;
    WORD options;
    bool in;
  } cases[] = {
      {"in the hole: a buffered area", inHole, QZ_BUFFERED_AREAS, 0, true},
      {"in the hole: not in the buffer zone", inHole, QZ_BUFFER_ZONES, 0, false},
      {"in the ring: not a buffered area", inRing, QZ_BUFFERED_AREAS, 0, false},
      {"in the ring: in the buffer zone", inRing, QZ_BUFFER_ZONES, 0, true},
      {"in the ring: in the regions", inRing, QZ_REGIONS, 0, true},
      {"outside: nowhere but the map", outside, QZ_BUFFER_ZONES, 0, false},
      {"outside: the map", outside, QZ_MAP, 0, true},
      {"crossing: not whole in the hole", crossing, QZ_BUFFERED_AREAS, 0, false},
      {"crossing, partial: touches the hole", crossing, QZ_BUFFERED_AREAS, QO_PARTIAL, true},
      {"crossing: not whole in the zone", crossing, QZ_BUFFER_ZONES, 0, false},
      {"crossing, partial: touches the zone", crossing, QZ_BUFFER_ZONES, QO_PARTIAL, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(In(c.object, c.zone, c.options), c.in) << c.what;
}

TEST_F(QueryZonesTest, RegionsThePartialFlagAndKindsThatAreNoRegions)
{
  DL_Area* region = AddRegion(0, 0, 1000);
  DL_Area* inside = AddArea("in", 100, 100, 100);
  // Spans x 900 to 1100 across the region's edge at 1000.
  DL_Area* crossing = AddArea("cross", 900, 100, 200);
  DL_Area* hiddenRegionOnly = AddArea("far", 5000, 5000, 100);
  // a curve around the far object and an area drawn as an ellipse: no regions
  auto* curve = new DL_Curve;
  auto* cv = static_cast<GPOINT*>(std::malloc(5 * sizeof(GPOINT)));
  // The curve encloses the far square, 5000 to 5100, on all sides. If it acted as a region, the
  // last case would come out true.
  Ring(cv, 4000, 4000, 6000, 6000);
  curve->SetVertices(cv, 5);
  curve->m_bounds = RECT{4000, 4000, 6000, 6000};
  curve->m_flags |= DOF_REGION;
  layer->GetDisplayList()->AddObject(curve);
  DL_Area* ellipse = AddRegion(4500, 4500, 1500);
  // The region flag and the square's vertices stay as they were, so only the kind can rule this
  // object out.
  ellipse->m_kind = DOK_ELLIPSE;
  struct Case {
    const char* what;
    DL_Area* object;
    WORD options;
    bool in;
  } cases[] = {
      {"inside the region", inside, 0, true},
      {"crossing its edge", crossing, 0, false},
      {"crossing its edge, partial", crossing, QO_PARTIAL, true},
      {"inside a curve and an ellipse only", hiddenRegionOnly, QO_PARTIAL, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(In(c.object, QZ_REGIONS, c.options), c.in) << c.what;
  EXPECT_FALSE(In(region, QZ_REGIONS)) << "a region is not in itself";
  // a hidden region is no region
  region->m_flags |= DOF_HIDDEN;
  EXPECT_FALSE(In(inside, QZ_REGIONS));
  // the kind mask: areas unticked
  region->m_flags &= static_cast<BYTE>(~DOF_HIDDEN);
  QueryZones zones;
  PrepareQueryZones(false, layer, zones);
  // QZ_MAP takes in the whole map, so only the kind mask can turn the area down here.
  EXPECT_FALSE(IsQueryCandidate(inside, 0, layer, QZ_MAP, QK_CURVES, 0, zones));
  EXPECT_TRUE(IsQueryCandidate(inside, 0, layer, QZ_MAP, QK_AREAS, 0, zones));
}

TEST_F(QueryZonesTest, WithoutRegionsZonesZeroToTwoSelectNothing)
{
  DL_Area* a = AddArea("a", 0, 0, 100);
  for (int zone : {QZ_BUFFERED_AREAS, QZ_BUFFER_ZONES, QZ_REGIONS})
    EXPECT_FALSE(In(a, zone)) << zone;
  EXPECT_TRUE(In(a, QZ_MAP));
  std::vector<DisplayObject*> found;
  EXPECT_FALSE(CollectRegionObjects(found, layer, true));
}

TEST_F(QueryZonesTest, ShowHidesEveryCandidateFirstAndShowAllAreasBringsThemBack)
{
  DL_Area* a = AddArea("a", 0, 0, 100);
  DL_Area* region = AddRegion(0, 0, 1000);
  QueryZones zones;
  PrepareQueryZones(false, layer, zones);
  // Show over the map hides every object that takes IDs, of any kind
  EXPECT_FALSE(IsQueryCandidate(a, 1, layer, QZ_MAP, QK_CURVES, 0, zones));
  // The call above returned false because the mask asks for curves, yet the area is hidden: hiding
  // does not wait for the kind test.
  EXPECT_TRUE(a->IsHidden());
  EXPECT_TRUE(a->GetPIDLabel()->IsHidden());
  // region outlines stay when a zone is used
  IsQueryCandidate(region, 1, layer, QZ_REGIONS, QK_ALL, 0, zones);
  EXPECT_FALSE(region->IsHidden());
  ShowAllAreasForQuery(QZ_REGIONS, layer, false);
  EXPECT_FALSE(a->IsHidden());
  // Compared with the display list's own switch for PID labels, so the check holds whether they
  // are shown or not.
  EXPECT_EQ(a->GetPIDLabel()->IsHidden(), !layer->GetDisplayList()->IsKindShown(DOK_PID));
}

// The last argument chooses the rule: true asks for one point within the distance, false for all
// of them.
TEST(QueryZonesGeometry, PointsWithinDistance)
{
  GPOINT pts[] = {{0, 0}, {3, 4}, {10, 0}};
  // (3, 4) lies exactly 5 from the origin, so the limit itself counts as within.
  EXPECT_TRUE(PointsWithinDistance({0, 0}, 5, nullptr, pts, 2, false));
  EXPECT_FALSE(PointsWithinDistance({0, 0}, 5, nullptr, pts, 3, false));
  EXPECT_TRUE(PointsWithinDistance({0, 0}, 5, nullptr, pts + 1, 2, true));
  EXPECT_FALSE(PointsWithinDistance({0, 0}, 4.9, nullptr, pts + 1, 2, true));
  // With no points, "any" is false and "all" is true.
  EXPECT_FALSE(PointsWithinDistance({0, 0}, 5, nullptr, pts, 0, true));
  EXPECT_TRUE(PointsWithinDistance({0, 0}, 5, nullptr, pts, 0, false));
}

}  // namespace
