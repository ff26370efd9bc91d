// Area geometry: label point, measures, point location, hit tests, spline
// areas, descriptions and the factories.
#include <cfloat>
#include <cmath>

#include "base/Units.h"
#include "base/Undo.h"
#include "objects/GeometryBuffers.h"
#include "objects/tests/geometry_test_support.h"

IMPLEMENT_DYNAMIC(CGeoTestDoc, CPlotDoc)

using namespace lxtest;

class AreaGeometry : public GeometryFixture {
 protected:
  CDisplayList list;
};

TEST_F(AreaGeometry, LabelPointOfASquareIsItsMiddle)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10)});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_bounds.left, 0);
  EXPECT_EQ(a->m_bounds.top, 0);
  EXPECT_EQ(a->m_bounds.right, 10);
  EXPECT_EQ(a->m_bounds.bottom, 10);
  EXPECT_EQ(a->m_centroid.x, 5.0);
  EXPECT_EQ(a->m_centroid.y, 5.0);  // (0 + 10 + 1) / 2 truncated
  EXPECT_EQ(a->m_area, 100.0);
  EXPECT_EQ(a->m_length, 40.0);
}

TEST_F(AreaGeometry, LabelPointOfAUShapeLiesInTheWiderArm)
{
  // Arms x 0..2 and 6..10 joined at the bottom (y 8..10 on a y-down page);
  // the scan line y = 5 cuts both arms, the right one is wider.
  Ring u{{0, 0}, {2, 0}, {2, 8}, {6, 8}, {6, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  DL_Area* a = MakeArea(&list, {u});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_centroid.y, 5.0);
  EXPECT_EQ(a->m_centroid.x, 8.0);
  EXPECT_TRUE(InRingRef(u, a->m_centroid.x, a->m_centroid.y));
  EXPECT_EQ(a->LocatePoint(a->m_centroid), 1);
}

TEST_F(AreaGeometry, VerticesOnTheScanLine)
{
  // A diamond whose side vertices lie on the scan line y = 5: each is a
  // pass-through, one crossing each, label in the middle.
  Ring diamond{{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}};
  DL_Area* d = MakeArea(&list, {diamond});
  EXPECT_EQ(d->m_centroid.x, 5.0);
  EXPECT_EQ(d->m_centroid.y, 5.0);
  // Two teeth touch the scan line y = 5 with their tips; a tip gives no
  // crossing, so the only span is the body at x 16..20. Counting the tips
  // would pair 4..12 across the gaps between the teeth.
  Ring teeth{{0, 10}, {4, 5}, {8, 9}, {12, 5}, {16, 9}, {16, 0}, {20, 0}, {20, 10}, {0, 10}};
  DL_Area* t = MakeArea(&list, {teeth});
  ASSERT_EQ(t->m_bounds.top, 0);
  ASSERT_EQ(t->m_bounds.bottom, 10);
  EXPECT_EQ(t->m_centroid.y, 5.0);
  EXPECT_EQ(t->m_centroid.x, 18.0);
  EXPECT_TRUE(InRingRef(teeth, t->m_centroid.x, t->m_centroid.y));
}

TEST_F(AreaGeometry, IslandWithALake)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10), SquareRing(2, 2, 4)});
  ASSERT_NE(a, nullptr);
  EXPECT_DOUBLE_EQ(a->m_area, 100.0 - 16.0);
  EXPECT_DOUBLE_EQ(a->m_length, 40.0 + 16.0);
  std::vector<int> kinds(2);
  a->GetRingKinds(kinds);
  EXPECT_EQ(kinds[0], 1);
  EXPECT_EQ(kinds[1], 0);
  EXPECT_EQ(a->LocatePoint({3, 3}), -2);
  EXPECT_EQ(a->LocatePoint({8, 8}), 1);
  EXPECT_EQ(a->LocatePoint({2, 3}), 0);
  EXPECT_EQ(a->LocatePoint({11, 3}), -1);
  BYTE skipLake[2] = {0, 1};
  EXPECT_EQ(a->LocatePoint({3, 3}, skipLake), 1);
  std::vector<int> shortKinds(1);
  EXPECT_THROW(
      {
        try {
          a->GetRingKinds(shortKinds);
        } catch (CException* e) {
          e->Delete();
          throw 1;
        }
      },
      int);
}

TEST_F(AreaGeometry, LocationMatchesAnIndependentCountOnAGrid)
{
  // Two islands, one with a lake that holds a third island.
  std::vector<Ring> rings{SquareRing(0, 0, 20), SquareRing(4, 4, 12), SquareRing(8, 8, 4),
                          {{30.1, 0.3}, {40, 5}, {33, 17.3}, {30.1, 0.3}}};
  DL_Area* a = MakeArea(&list, rings);
  ASSERT_NE(a, nullptr);
  int covered = 0;
  const double step = 0.25;
  for (double y = -1.875; y < 22; y += step)
    for (double x = -1.875; x < 42; x += step) {
      bool want = InRingsRef(rings, x, y);
      ASSERT_EQ(a->LocatePoint({x, y}) == 1, want) << x << "," << y;
      covered += want;
    }
  // The triangle's cells only approximate its area.
  EXPECT_NEAR(a->m_area, covered * step * step, 1.0);
  EXPECT_NEAR(a->m_area, 400 - 144 + 16 + std::fabs(SignedArea(rings[3])), 1e-9);
}

// An area of many rings (a long outer ring, lakes, islands in some lakes,
// and a lake whose first vertex lies on the outer ring): each ring counts
// as a lake or an island by where its first vertex off every other ring's
// boundary lies.
TEST_F(AreaGeometry, AreaOfManyRingsCountsEachLakeAndIsland)
{
  Ring outer;  // 100 x 100, a vertex at every quarter unit
  for (int i = 0; i < 400; ++i) outer.push_back({i * 0.25, 0});
  for (int i = 0; i < 400; ++i) outer.push_back({100, i * 0.25});
  for (int i = 0; i < 400; ++i) outer.push_back({100 - i * 0.25, 100});
  for (int i = 0; i < 400; ++i) outer.push_back({0, 100 - i * 0.25});
  outer.push_back(outer.front());
  std::vector<Ring> rings{outer};
  double expected = 100 * 100;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      rings.push_back(SquareRing(10 + 15 * i, 10 + 15 * j, 6));
      expected -= 36;
      if ((i + j) % 2 == 0) {
        rings.push_back(SquareRing(12 + 15 * i, 12 + 15 * j, 2));
        expected += 4;
      }
    }
  rings.push_back(SquareRing(0, 45, 5));  // first vertex on the outer ring
  expected -= 25;
  ASSERT_GE(rings.size(), 40u);
  DL_Area* a = MakeArea(&list, rings);
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(a->m_area, expected, 1e-9);
}

TEST_F(AreaGeometry, HitTestOnTheEdgeWithinThePickTolerance)
{
  DL_Area* a = MakeArea(&list, {SquareRing(100, 100, 1000), SquareRing(400, 400, 300)});
  ASSERT_NE(a, nullptr);
  struct Case {
    int x, y;
    bool hit;
  };
  const Case cases[] = {
      {100, 600, true},    // on the outer edge
      {70, 600, true},     // 30 outside, within the tolerance of 50
      {40, 600, false},    // 60 outside
      {550, 550, false},   // deep in the lake
      {420, 550, true},    // within the tolerance of the lake's edge
      {700, 550, true},    // on the lake's edge
      {250, 250, true},    // inside
  };
  for (const Case& c : cases) {
    DisplayObject* hit = nullptr;
    int result = list.HitTestPoint(nullptr, c.x, c.y, false, &hit);
    EXPECT_EQ(result != 0, c.hit) << c.x << "," << c.y;
    if (c.hit) {
      EXPECT_EQ(hit, a);
    }
  }
  // The rectangle selection asks for the bounds only.
  RECT inLake{540, 540, 560, 560};
  EXPECT_EQ(a->HitTestRect(&inLake, true, true), 2);
  EXPECT_EQ(a->HitTestRect(&inLake, true, false), 0);
  a->Select(0, false, false);
  RECT edge{90, 590, 110, 610};
  EXPECT_EQ(a->HitTestRect(&edge, true), 1);
}

TEST_F(AreaGeometry, SplineAreaDrawsAClosedExpansionAndConvertsToIt)
{
  Ring control{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  DL_Area* a = MakeArea(&list, {control}, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetTypeName(), CString("Area (spline)"));
  CAutoBuffer pb, cb;
  GPOINT* pts = nullptr;
  int* counts = nullptr;
  int n = a->DrawnVertices(&pts, &counts, &pb, &cb);
  EXPECT_GT(n, 5);
  EXPECT_LE(n, 50);  // 10 per stored vertex
  EXPECT_EQ(pts[0], pts[n - 1]);
  // The spline starts at its first control point, its points are evenly
  // spaced along the ring and every control point lies within one step of
  // the drawn line.
  EXPECT_EQ(pts[0], control[0]);
  for (const GPOINT& c : control) {
    double best = 1e300;
    for (int i = 0; i < n; ++i)
      best = std::fmin(best, std::hypot(pts[i].x - c.x, pts[i].y - c.y));
    EXPECT_LT(best, 400.0 / (n - 1)) << c.x << "," << c.y;
  }
  std::vector<GPOINT> drawn(pts, pts + n);
  EXPECT_GT(a->m_area, 0);
  ASSERT_TRUE(a->ConvertSplineToRegular());
  EXPECT_FALSE(a->IsSpline());
  EXPECT_EQ(a->m_tension, 1.0);
  ASSERT_EQ(a->m_nVertices, n);
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(a->m_pVertices[i], drawn[static_cast<size_t>(i)]);
}

TEST_F(AreaGeometry, DescriptionsAndValues)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10), SquareRing(2, 2, 4)});
  AddLabel(list, a, DOK_PID, "Ohio", RECT{0, 0, 5, 5});
  EXPECT_EQ(a->GetDescription(), CString("Area of 2 subpolygons (PID - \"Ohio\")"));
  struct Case {
    int kind;
    const char* text;
  };
  const Case cases[] = {{0, "Area"}, {1, "Ohio"}, {2, ""}, {8, "10"}, {12, "2"}, {7, "NA"}, {14, "NA"}};
  for (const Case& c : cases) {
    CString out;
    double v = -1;
    EXPECT_EQ(a->GetInfoValue(c.kind, out, &v), 0);
    EXPECT_EQ(out, CString(c.text)) << c.kind;
    EXPECT_EQ(v, 0.0) << c.kind;
  }
  CString out;
  double v = 0;
  a->GetInfoValue(9, out, &v);  // no coordinate system: map units as stored
  EXPECT_DOUBLE_EQ(v, 56.0);
  a->GetInfoValue(10, out, &v);
  EXPECT_DOUBLE_EQ(v, 84.0);
  a->GetInfoValue(11, out, &v);
  EXPECT_TRUE(out == CString("CW") || out == CString("CCW"));
}

TEST_F(AreaGeometry, FactoriesRefuseWhatEnclosesNothing)
{
  GPOINT* two = MallocCopy(std::vector<GPOINT>{{0, 0}, {1, 1}});
  EXPECT_EQ(CreateAreaObject(&list, 0, 0, 1.0, two, 2, nullptr, 1, nullptr, nullptr, 1), nullptr);
  GPOINT* flat = MallocCopy(std::vector<GPOINT>{{0, 0}, {5, 0}, {10, 0}, {0, 0}});
  EXPECT_EQ(CreateAreaFromPoints(&list, 0, flat, 4, nullptr, nullptr, 1), nullptr);
  // Ring counts that do not add up to the vertices are refused.
  GPOINT* pts = MallocCopy(std::vector<GPOINT>(SquareRing(0, 0, 1)));
  int* counts = MallocCopy(std::vector<int>{3, 3});
  EXPECT_EQ(CreateAreaObject(&list, 0, 0, 1.0, pts, 5, counts, 2, nullptr, nullptr, 1), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
  // A ring drawn the other way round is reversed to a positive ring.
  Ring clockwise{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  ASSERT_LT(SignedArea(clockwise), 0);
  DL_Area* a = CreateAreaFromPoints(&list, 0, MallocCopy(clockwise), 5, nullptr, nullptr, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_GT(SignedArea(RingsOfArea(*a)[0]), 0);
  EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(AreaGeometry, RegionOutlineGetsTheRegionLineAndNoFill)
{
  DL_Area* a = CreateAreaObject(&list, 1127, 0, 1.0, MallocCopy(SquareRing(0, 0, 10)), 5, nullptr, 1, nullptr,
                                nullptr, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->m_flags & DOF_REGION);
  EXPECT_EQ(a->m_fill.pattern, vkc::FP_NONE);
  EXPECT_EQ(a->m_line.color, RGB(255, 0, 0));
  EXPECT_EQ(a->m_line.style, 2);
}

TEST_F(AreaGeometry, MeasuresInAGeographicDocumentAreMetres)
{
  UseDocument(0);
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 1)});
  ASSERT_NE(a, nullptr);
  // The perimeter: four sides along geodesics of WGS 84 (Planimeter gives
  // 443770.917248 m for this square).
  EXPECT_NEAR(a->m_length, 443770.917248, 1e-5);
  CString out;
  double miles = 0;
  a->GetInfoValue(9, out, &miles);
  EXPECT_NEAR(miles, MetresToLinearUnit(1, 443770.917248), 1e-6);
  EXPECT_GT(a->m_area, 1e10);  // square metres of a square degree near the equator
}

TEST_F(AreaGeometry, ProjectedDocumentWhoseInverseFailsMeasuresNothing)
{
  UseDocument(13);
  geo->failInverse = true;
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10)});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_length, 0.0);
  EXPECT_EQ(a->m_area, 0.0);
  EXPECT_EQ(a->m_bounds.right, 10);  // the bounds update still completes
}

TEST_F(AreaGeometry, PasteAtAnotherScaleTurnsPageWidthsIntoThousandths)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10)});
  a->m_line.width = -1;
  a->m_line.realWidth = 0.25f;
  double factor = 1.0;
  EXPECT_FALSE(a->Notify(9, 0, &factor));
  EXPECT_EQ(a->m_line.width, 250);
  EXPECT_EQ(a->m_line.realWidth, 0.0f);
  a->m_line.width = -1;
  a->m_line.realWidth = 0.6f;
  a->Notify(9, 0, &factor);
  EXPECT_EQ(a->m_line.width, 500);  // clamped
}

TEST_F(AreaGeometry, AttributeTextsAreOneUndoStepEach)
{
  DL_Area* a = MakeArea(&list, {SquareRing(0, 0, 10)});
  DL_Text* pid = AddLabel(list, a, DOK_PID, "Ohio", RECT{0, 0, 5, 5});
  EXPECT_FALSE(a->SetAttributeText(1, "Ohio"));  // the same text
  EXPECT_TRUE(a->SetAttributeText(1, "Iowa"));
  EXPECT_EQ(pid->m_text, CString("Iowa"));
  EXPECT_FALSE(a->SetAttributeText(2, ""));  // no SID label and no text
  EXPECT_TRUE(a->SetAttributeText(2, "x"));   // a new SID label at the label point
  ASSERT_NE(a->GetSIDLabel(), nullptr);
  EXPECT_EQ(a->GetSIDLabel()->m_text, CString("x"));
  EXPECT_EQ(a->GetSIDLabel()->m_pOwner, a);
  EXPECT_TRUE(a->SetAttributeText(3, "north"));
  EXPECT_EQ(a->Attrib1, CString("north"));
  EXPECT_FALSE(a->SetAttributeText(7, "x"));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(a->Attrib1.IsEmpty());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(a->GetSIDLabel(), nullptr);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(pid->m_text, CString("Ohio"));
}
