// Conversions between object kinds: what each makes, where it stands, the
// texts it takes over, and one undo step back to the stored bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "analysis/areaConversions.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "list_bytes.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/ObjectUndo.h"
#include "core/Globals.h"

namespace {

class Conversions : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    g_nonInteractive = 0;
    list = doc->GetActiveLayer()->GetDisplayList();
  }
  void TearDown() override
  {
    g_nonInteractive = 1;
    DocFixture::TearDown();
  }
  DL_Curve* AddCurve(std::vector<GPOINT> pts)
  {
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * pts.size()));
    std::copy(pts.begin(), pts.end(), v);
    DL_Curve* c = CreateCurveObject(list, 0, 1.0, v, static_cast<int>(pts.size()), nullptr, nullptr, 1);
    Select(c);
    return c;
  }
  DL_Point* AddPoint(GPOINT p, COLORREF colour)
  {
    MARKERBUNDLE m = doc->m_defMarker;
    m.fillColor = colour;
    DL_Point* pt = CreatePointObject(list, p, &m, 0, 1, 0, -1);
    Select(pt);
    return pt;
  }
  std::vector<DisplayObject*> Shapes() const
  {
    std::vector<DisplayObject*> out;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (!o->IsIDLabel()) out.push_back(o);
    }
    return out;
  }
  std::vector<unsigned char> Bytes() { return lxtest::BytesIgnoringSelection(*list); }
  static std::string Pid(DisplayObject* o) { return o->GetPIDLabel() ? o->GetPIDLabel()->m_text.c_str() : ""; }

  CDisplayList* list = nullptr;
};

TEST_F(Conversions, AnAreaWithAHoleBecomesTwoCurvesInItsPlace)
{
  DL_Area* before = AddSquare(list, 5000, 5000, 10);
  const std::vector<GPOINT> pts = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0},
                                   {25, 25}, {25, 75}, {75, 75}, {75, 25}, {25, 25}};
  DL_Area* holed = CreateAreaFromArrays(list, pts, {5, 5}, nullptr, nullptr, 1);
  SetIDLabel(nullptr, holed, "H", true, false, nullptr);
  holed->AssignAttrib1("first");
  DL_Area* after = AddSquare(list, 6000, 5000, 10);
  list->DeselectAll(false, false);
  Select(holed);
  const auto stored = Bytes();
  ASSERT_TRUE(ConvertAreasToCurves());
  const auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(shapes[0], before);
  EXPECT_EQ(shapes[3], after);
  for (int k = 1; k <= 2; ++k) {
    ASSERT_EQ(shapes[k]->m_kind, DOK_CURVE);
    EXPECT_TRUE(shapes[k]->IsSelected());
    EXPECT_EQ(Pid(shapes[k]), "H");
    EXPECT_EQ(std::string(shapes[k]->GetAttrib1().c_str()), "first");
    EXPECT_EQ(static_cast<DL_Curve*>(shapes[k])->m_nVertices, 5);
  }
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), stored);
}

TEST_F(Conversions, CurvesToAreasTable)
{
  DL_Curve* clockwise = AddCurve({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  DL_Curve* closed = AddCurve({{200, 0}, {300, 0}, {300, 100}, {200, 0}});
  DL_Curve* two = AddCurve({{400, 0}, {500, 0}});
  DL_Curve* line = AddCurve({{600, 0}, {650, 0}, {700, 0}});
  const auto stored = Bytes();
  ASSERT_TRUE(ConvertCurvesToAreas());
  const auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 4u);
  auto* a0 = static_cast<DL_Area*>(shapes[0]);
  ASSERT_EQ(a0->m_kind, DOK_AREA);
  EXPECT_EQ(a0->m_nVertices, 5);  // closed once
  EXPECT_GT(PolygonSignedArea(a0->m_pVertices, a0->m_nVertices), 0);
  auto* a1 = static_cast<DL_Area*>(shapes[1]);
  ASSERT_EQ(a1->m_kind, DOK_AREA);
  EXPECT_EQ(a1->m_nVertices, 4);  // already closed: not closed twice
  EXPECT_EQ(shapes[2], two);      // two vertices: skipped
  EXPECT_EQ(shapes[3], line);     // no area: stays a curve
  EXPECT_EQ(list->FindObject(clockwise), nullptr);
  EXPECT_EQ(list->FindObject(closed), nullptr);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), stored);
}

TEST_F(Conversions, PointsToOneCurveInReverseDrawingOrderColouredAsTheLowest)
{
  AddPoint({0, 0}, RGB(10, 20, 30));
  AddPoint({100, 0}, RGB(1, 1, 1));
  AddPoint({100, 100}, RGB(2, 2, 2));
  const auto stored = Bytes();
  ASSERT_TRUE(ConvertPointsToCurve());
  const auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 1u);
  auto* c = static_cast<DL_Curve*>(shapes[0]);
  ASSERT_EQ(c->m_kind, DOK_CURVE);
  ASSERT_EQ(c->m_nVertices, 3);
  EXPECT_EQ(c->m_pVertices[0].x, 100);
  EXPECT_EQ(c->m_pVertices[0].y, 100);
  EXPECT_EQ(c->m_pVertices[2].x, 0);
  LINEBUNDLE line;
  ASSERT_TRUE(c->GetLineBundle(&line));
  EXPECT_EQ(line.color, RGB(10, 20, 30));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), stored);
  list->DeselectAll(false, false);
  Select(Shapes()[0]);
  EXPECT_FALSE(ConvertPointsToCurve());  // one point is not enough
}

TEST_F(Conversions, CurvesSharingAnEndGiveOnePointThere)
{
  DL_Curve* a = AddCurve({{0, 0}, {100, 0}});
  SetIDLabel(nullptr, a, "A", true, false, nullptr);
  Select(a);
  AddCurve({{100, 0}, {100, 100}});
  const auto stored = Bytes();
  ASSERT_TRUE(ConvertCurvesToPoints());
  const auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 3u);
  int named = 0;
  for (DisplayObject* o : shapes) {
    EXPECT_EQ(o->m_kind, DOK_POINT);
    named += Pid(o) == "A" ? 1 : 0;
  }
  EXPECT_GE(named, 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), stored);
}

TEST(ShapeOutlines, KindsAndCorners)
{
  const GRECT r{0, 0, 100, 50};
  const auto rect = ShapeOutlineVertices(DOK_RECT, r);
  ASSERT_EQ(rect.size(), 5u);
  EXPECT_NEAR(PolygonSignedArea(rect.data(), 5), 5000, 1e-9);
  const auto ellipse = ShapeOutlineVertices(DOK_ELLIPSE, r);
  EXPECT_NEAR(PolygonSignedArea(ellipse.data(), static_cast<int>(ellipse.size())), M_PI * 50 * 25, 50 * 25 * 0.01);
  // A rounded rectangle smaller than a quarter inch: corners of half a side.
  const int saved = g_logPerInch;
  g_logPerInch = 1000;
  const auto small = ShapeOutlineVertices(DOK_ROUNDRECT, GRECT{0, 0, 100, 100});
  g_logPerInch = saved;
  double minX = 1e9, minY = 1e9;
  for (const GPOINT& p : small)
    if (std::fabs(p.y - 50) < 1e-9) minX = std::min(minX, p.x);
  for (const GPOINT& p : small) minY = std::min(minY, p.y);
  EXPECT_NEAR(minX, 0, 1e-9);  // the circle of the corners touches the side at its middle
  EXPECT_NEAR(PolygonSignedArea(small.data(), static_cast<int>(small.size())), M_PI * 50 * 50, M_PI * 50 * 50 * 0.01);
  EXPECT_TRUE(ShapeOutlineVertices(DOK_CURVE, r).empty());
}

TEST_F(Conversions, ARectangleBecomesAnAreaAndARegionStaysARegion)
{
  auto* s = new DL_Solid(DOK_RECT);
  s->m_rect = GRECT{0, 0, 200, 100};
  list->AddObject(s);
  RecordUndoObjectInsertion(s);
  s->m_flags |= DOF_REGION;
  s->UpdateBounds(false, true, true, true, true, true);
  Select(s);
  const auto stored = Bytes();
  ASSERT_TRUE(ConvertShapesToAreas());
  const auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 1u);
  auto* a = static_cast<DL_Area*>(shapes[0]);
  ASSERT_EQ(a->m_kind, DOK_AREA);
  EXPECT_NE(a->m_flags & DOF_REGION, 0);
  EXPECT_NEAR(std::fabs(PolygonSignedArea(a->m_pVertices, a->m_nVertices)), 20000, 1e-9);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), stored);
}

}  // namespace
