// Areas through File > Save As and File > Open in the started program: an
// island with a lake keeps its two rings, vertices, identifier number,
// value, label point, measures and direction; a spline area drawn with the
// Spline Area tool comes back as a spline with its tension and control
// points; a one-ring area has no ring counts.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

// Flattens each area of the active layer into a plain value record, so that areas from before a
// save can be compared with those read back after it. Keep fills a record from a live object,
// Areas collects the objects in list order, and ExpectSame compares two records field by field.
// The test makes three areas, records them, reopens the document, collects the areas again and
// compares them by position. The records must be taken before the reopening, because afterwards
// only they still hold the earlier state.
struct Kept {
  std::vector<GPOINT> vertices;
  std::vector<int> rings;
  WORD nRings;
  // Kept apart from the ring list, since a one-ring area is told by a null count pointer and not
  // just by its numbers.
  bool ringBlock;
  int id;
  double value;
  GPOINT centroid;
  double length, area;
  BYTE clockwise;
  WORD options;
  double tension;
  GRECT vertexBounds;
  CString type;
};

// The braces fill Kept by position, so the two orders must match: swapping length and area would
// still compile. The vertices are copied out, so the record doesn't depend on the area's own
// array.
Kept Keep(DL_Area* a)
{
  GPOINT* v = nullptr;
  const int n = a->GetVertices(&v);
  return Kept{std::vector<GPOINT>(v, v + n), a->RingCountVector(), a->m_nRings, a->m_pRingCounts != nullptr,
              *a->IDNumberRef(), *a->ValueRef(), a->m_centroid, a->GetLength(), a->GetArea(),
              a->m_clockwise, a->m_options, a->GetTension(), a->m_vertexBounds, a->GetTypeName()};
}

void ExpectSame(const Kept& a, const Kept& b)
{
  // A differing count returns here, which keeps the loop from indexing past the end of b's
  // vertices.
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    EXPECT_DOUBLE_EQ(a.vertices[i].x, b.vertices[i].x) << i;
    EXPECT_DOUBLE_EQ(a.vertices[i].y, b.vertices[i].y) << i;
  }
  EXPECT_EQ(a.rings, b.rings);
  EXPECT_EQ(a.nRings, b.nRings);
  EXPECT_EQ(a.ringBlock, b.ringBlock);
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.value, b.value);
  EXPECT_DOUBLE_EQ(a.centroid.x, b.centroid.x);
  EXPECT_DOUBLE_EQ(a.centroid.y, b.centroid.y);
  EXPECT_DOUBLE_EQ(a.length, b.length);
  EXPECT_DOUBLE_EQ(a.area, b.area);
  EXPECT_EQ(a.clockwise, b.clockwise);
  EXPECT_EQ(a.options, b.options);
  EXPECT_DOUBLE_EQ(a.tension, b.tension);
  EXPECT_DOUBLE_EQ(a.vertexBounds.left, b.vertexBounds.left);
  EXPECT_DOUBLE_EQ(a.vertexBounds.top, b.vertexBounds.top);
  EXPECT_DOUBLE_EQ(a.vertexBounds.right, b.vertexBounds.right);
  EXPECT_DOUBLE_EQ(a.vertexBounds.bottom, b.vertexBounds.bottom);
  EXPECT_EQ(a.type, b.type);
}

class AreaRecordRoad : public lxtest::ProgramFixture {
 protected:
  // Reads the list through doc at each call, so a call after the reopening finds the new objects.
  // Objects of other kinds fail the cast and are skipped.
  std::vector<DL_Area*> Areas()
  {
    std::vector<DL_Area*> found;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(pos)))
        found.push_back(a);
    return found;
  }
};

TEST_F(AreaRecordRoad, IslandWithLakeSplineAreaAndOneRingComeBackFromTheFile)
{
  ASSERT_NE(view, nullptr);
  {
    CurrentDocScope scope(doc, view);
    // Each ring repeats its first point at its end, so four corners make five vertices and the
    // counts {5, 5} cover all ten points.
    std::vector<GPOINT> points = {{1000, 1000}, {9000, 1000}, {9000, 9000}, {1000, 9000}, {1000, 1000},
                                  {3000, 3000}, {5000, 3000}, {5000, 5000}, {3000, 5000}, {3000, 3000}};
    DL_Area* lake = CreateAreaFromArrays(doc->GetActiveLayer()->GetDisplayList(), points, {5, 5}, nullptr,
                                         nullptr, 1);
    ASSERT_NE(lake, nullptr);
    *lake->IDNumberRef() = 12;
    *lake->ValueRef() = 7.5;
  }
  // a spline area and an ordinary one, drawn
  for (UINT command : {1054u, 1051u}) {
    ChooseFromMenu("Draw", command);
    // The start points keep the shapes apart: the clicks of one span x 290 to 380, those of the
    // other 110 to 200.
    const int x = command == 1054 ? 300 : 120;
    for (const POINT p : {POINT{x, 60}, POINT{x + 80, 70}, POINT{x + 60, 140}, POINT{x - 10, 120}}) {
      lxtest::Click(view, p);
      AfxPumpMessages();
    }
    lxtest::Key(view, VK_RETURN);
    AfxPumpMessages();
  }
  std::vector<DL_Area*> areas = Areas();
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_EQ(areas[0]->m_nRings, 2);
  EXPECT_TRUE(areas[1]->IsSpline());
  EXPECT_STREQ(areas[1]->GetTypeName(), "Area (spline)");
  // the tension of the capture (0.01 at the program's start, then the last
  // capture's)
  EXPECT_GE(areas[1]->GetTension(), 0.0);
  EXPECT_LE(areas[1]->GetTension(), 1.0);
  EXPECT_DOUBLE_EQ(areas[2]->GetTension(), 1.0);
  EXPECT_FALSE(areas[2]->IsSpline());
  EXPECT_EQ(areas[2]->m_nRings, 1);
  EXPECT_EQ(areas[2]->m_pRingCounts, nullptr);
  // No number or value was set on this area, so it carries -1 and DBL_MAX through the file, while
  // the island carries 12 and 7.5.
  EXPECT_EQ(*areas[2]->IDNumberRef(), -1);
  EXPECT_EQ(*areas[2]->ValueRef(), DBL_MAX);
  std::vector<Kept> before;
  for (DL_Area* a : areas)
    before.push_back(Keep(a));

  SaveCloseAndReopen(programDir / "areas.vkm");
  // A fatal failure inside a helper returns from the helper only, so the test has to stop itself
  // here.
  if (HasFatalFailure())
    return;
  areas = Areas();
  ASSERT_EQ(areas.size(), 3u);
  for (size_t i = 0; i < areas.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSame(Keep(areas[i]), before[i]);
  }
}

}  // namespace
