// The Boundary menu's island and curve commands in the started program,
// each one step on the Edit menu: Combine Islands/Lakes takes every
// selected object of the layer away with the areas it joins, Split gives an
// area per ring, Connect Curves joins the nearest ends, Break Curve cuts a
// curve where the break tool is clicked and Break Curves at Intersection
// cuts a curve where it crosses an area's outline.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class BoundaryCommandsRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(view, nullptr);
    list = doc->GetActiveLayer()->GetDisplayList();
    RECT client;
    view->GetClientRect(&client);
    centre = POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  }
  // The page point of a window point dx, dy pixels from the window's centre.
  GPOINT Page(int dx, int dy)
  {
    POINT p{centre.x + dx, centre.y + dy};
    view->DeviceToLogical(&p, 1);
    return GPOINT{double(p.x), double(p.y)};
  }
  DL_Area* Square(int dx, int dy, int size)
  {
    const GPOINT a = Page(dx, dy), b = Page(dx + size, dy + size);
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 5));
    block[0] = {a.x, a.y};
    block[1] = {b.x, a.y};
    block[2] = {b.x, b.y};
    block[3] = {a.x, b.y};
    block[4] = block[0];
    CurrentDocScope scope(doc, view);
    return static_cast<DL_Area*>(CreateAreaObject(list, 0, 0, 1.0, block, 5, nullptr, 1, nullptr, nullptr, 1));
  }
  DL_Curve* Curve(std::vector<GPOINT> points)
  {
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * points.size()));
    std::copy(points.begin(), points.end(), block);
    CurrentDocScope scope(doc, view);
    return CreateCurveObject(list, 0, 1.0, block, static_cast<int>(points.size()), &doc->m_defLine, nullptr, 1);
  }
  std::vector<DisplayObject*> OfKind(int kind)
  {
    std::vector<DisplayObject*> out;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == kind)
        out.push_back(o);
    }
    return out;
  }
  static std::vector<GPOINT> Vertices(DisplayObject* o)
  {
    GPOINT* v = nullptr;
    const int n = o->GetVertices(&v);
    return std::vector<GPOINT>(v, v + n);
  }
  void Select(std::initializer_list<DisplayObject*> objects)
  {
    list->DeselectAll(false, false);
    for (DisplayObject* o : objects)
      o->Select(0, false, false);
  }
  CDisplayList* list = nullptr;
  POINT centre{};
};

TEST_F(BoundaryCommandsRoad, CombineTakesEverySelectedObjectAwayInOneStep)
{
  DL_Area* a = Square(-100, -60, 40);
  DL_Area* b = Square(20, -60, 40);
  DL_Curve* selectedCurve = Curve({Page(-100, 40), Page(0, 40)});
  DL_Curve* otherCurve = Curve({Page(-100, 60), Page(0, 60)});
  Select({a, b, selectedCurve});
  ChooseFromMenu("Boundary", 1102);
  const auto areas = OfKind(DOK_AREA);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(static_cast<DL_Area*>(areas[0])->m_nRings, 2);
  EXPECT_TRUE(areas[0]->IsSelected());
  EXPECT_EQ(OfKind(DOK_CURVE), std::vector<DisplayObject*>{otherCurve});
  EXPECT_NE(UndoMenuText().find("Combine"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(OfKind(DOK_AREA).size(), 2u);
  EXPECT_EQ(OfKind(DOK_CURVE).size(), 2u);
  // Split gives back one area per ring
  Select({});
  ChooseFromMenu("Edit", 57644);  // redo the combination
  ASSERT_EQ(OfKind(DOK_AREA).size(), 1u);
  Select({OfKind(DOK_AREA)[0]});
  ChooseFromMenu("Boundary", 1101);
  EXPECT_EQ(OfKind(DOK_AREA).size(), 2u);
  EXPECT_NE(UndoMenuText().find("Split"), std::string::npos) << UndoMenuText();
}

TEST_F(BoundaryCommandsRoad, ConnectJoinsTheNearestEnds)
{
  const GPOINT p0 = Page(-100, 0), p1 = Page(-10, 0), p2 = Page(-5, 0), p3 = Page(80, 0);
  DL_Curve* first = Curve({p0, p1});
  DL_Curve* second = Curve({p3, p2});
  Select({first, second});
  ASSERT_TRUE(Enabled(1111));
  ChooseFromMenu("Boundary", 1111);
  const auto curves = OfKind(DOK_CURVE);
  ASSERT_EQ(curves.size(), 1u);
  const std::vector<GPOINT> want{p0, p1, p2, p3};
  EXPECT_EQ(Vertices(curves[0]), want);
  EXPECT_NE(UndoMenuText().find("Connect"), std::string::npos) << UndoMenuText();
  // one curve selected: the command is not offered
  Select({curves[0]});
  EXPECT_FALSE(Enabled(1111));
}

TEST_F(BoundaryCommandsRoad, TheBreakToolCutsTheSelectedCurveWhereItIsClicked)
{
  DL_Curve* c = Curve({Page(-100, 0), Page(100, 0)});
  Select({c});
  ChooseFromMenu("Boundary", 1116);
  lxtest::Click(view, POINT{centre.x + 20, centre.y});
  AfxPumpMessages();
  const auto curves = OfKind(DOK_CURVE);
  ASSERT_EQ(curves.size(), 2u);
  const GPOINT at = Page(20, 0);
  EXPECT_NEAR(Vertices(curves[0]).back().x, at.x, 1.0);
  EXPECT_EQ(Vertices(curves[1]).front(), Vertices(curves[0]).back());
  EXPECT_FALSE(curves[0]->IsSelected());
  EXPECT_TRUE(curves[1]->IsSelected());
  EXPECT_NE(UndoMenuText().find("Break Curve"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(OfKind(DOK_CURVE).size(), 1u);
}

TEST_F(BoundaryCommandsRoad, ACurveAcrossAnAreaIsCutWhereItCrossesTheOutline)
{
  Square(-40, -40, 80);
  DL_Curve* across = Curve({Page(-100, 0), Page(100, 0)});
  Select({across});
  ChooseFromMenu("Boundary", 1118);
  const auto curves = OfKind(DOK_CURVE);
  ASSERT_EQ(curves.size(), 3u);
  for (DisplayObject* piece : curves)
    EXPECT_TRUE(piece->IsSelected());
  EXPECT_EQ(OfKind(DOK_AREA).size(), 1u);  // the area stays as it was
  EXPECT_NE(UndoMenuText().find("Break Curve"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(OfKind(DOK_CURVE), std::vector<DisplayObject*>{across});
}

// A spline curve drawn with Draw > Spline Curve through three clicks, then
// Change Boundary Type > Spline to Regular Object: a plain curve of at most
// 30 of its spline points, tension 1.0; one step, whose undo gives the
// spline back.
TEST_F(BoundaryCommandsRoad, SplineToRegularObjectKeepsTheDrawnSplinesPoints)
{
  ChooseFromMenu("Draw", 1053);
  const POINT clicks[] = {{centre.x - 120, centre.y + 40}, {centre.x - 20, centre.y - 60}, {centre.x + 100, centre.y + 30}};
  for (int i = 0; i < 3; ++i) {
    lxtest::MouseMove(view, clicks[i]);
    if (i < 2)
      lxtest::Click(view, clicks[i]);
  }
  lxtest::DoubleClick(view, clicks[2]);
  AfxPumpMessages();
  std::vector<DisplayObject*> curves = OfKind(DOK_CURVE);
  ASSERT_EQ(curves.size(), 1u);
  auto* curve = static_cast<DL_Curve*>(curves[0]);
  ASSERT_TRUE(curve->m_options & 1) << "a spline";
  const std::vector<GPOINT> controls = Vertices(curve);
  ASSERT_GE(controls.size(), 3u);
  const WORD options = curve->m_options;
  const double tension = curve->m_tension;
  Select({curve});
  ASSERT_TRUE(Enabled(1264));
  ChooseFromMenu("Boundary", 1264);
  EXPECT_EQ(OfKind(DOK_CURVE), std::vector<DisplayObject*>{curve}) << "the same curve, changed";
  EXPECT_FALSE(curve->m_options & 1);
  EXPECT_EQ(curve->m_tension, 1.0);
  const std::vector<GPOINT> points = Vertices(curve);
  EXPECT_GT(points.size(), controls.size());
  EXPECT_LE(points.size(), 10 * controls.size());
  // the spline passes through its control points: the ends stay
  EXPECT_NEAR(points.front().x, controls.front().x, 1e-6);
  EXPECT_NEAR(points.back().y, controls.back().y, 1e-6);
  EXPECT_FALSE(Enabled(1264)) << "no spline is selected now";
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(curve->m_options, options);
  EXPECT_EQ(curve->m_tension, tension);
  const std::vector<GPOINT> back = Vertices(curve);
  ASSERT_EQ(back.size(), controls.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].x, controls[i].x) << i;
    EXPECT_EQ(back[i].y, controls[i].y) << i;
  }
}

// The selection tool: a click exactly on an area's edge picks the area; a
// click well outside picks nothing.
TEST_F(BoundaryCommandsRoad, AClickOnAnAreasEdgePicksIt)
{
  DL_Area* a = Square(-100, -60, 80);
  ASSERT_NE(a, nullptr);
  view->Invalidate();
  AfxPumpMessages();
  list->DeselectAll(false, false);
  const POINT edge{centre.x - 100, centre.y - 20};  // the left side's middle
  lxtest::MouseMove(view, edge);
  lxtest::Click(view, edge);
  AfxPumpMessages();
  EXPECT_TRUE(a->IsSelected());
  const POINT outside{centre.x + 150, centre.y + 150};
  lxtest::MouseMove(view, outside);
  lxtest::Click(view, outside);
  AfxPumpMessages();
  EXPECT_FALSE(a->IsSelected());
}

}  // namespace

namespace {

// A spline area drawn with Draw > Spline Area through four clicks and Enter,
// then Change Boundary Type > Spline to Regular Object: the same area, now
// its closed spline ring of at most ten points a control point as plain
// vertices, tension 1.0; its measures stay; Undo gives the control points
// back.
TEST_F(BoundaryCommandsRoad, SplineToRegularObjectTurnsASplineAreaIntoItsRing)
{
  ChooseFromMenu("Draw", 1054);
  for (const POINT p : {POINT{centre.x - 100, centre.y - 60}, POINT{centre.x + 60, centre.y - 50},
                        POINT{centre.x + 40, centre.y + 60}, POINT{centre.x - 90, centre.y + 40}}) {
    lxtest::MouseMove(view, p);
    lxtest::Click(view, p);
    AfxPumpMessages();
  }
  lxtest::Key(view, VK_RETURN);
  AfxPumpMessages();
  std::vector<DisplayObject*> areas = OfKind(DOK_AREA);
  ASSERT_EQ(areas.size(), 1u);
  auto* area = static_cast<DL_Area*>(areas[0]);
  ASSERT_TRUE(area->IsSpline());
  const std::vector<GPOINT> controls = Vertices(area);
  const double tension = area->GetTension(), length = area->GetLength(), measured = area->GetArea();
  EXPECT_STREQ(area->GetTypeName(), "Area (spline)");
  Select({area});
  ASSERT_TRUE(Enabled(1264));
  ChooseFromMenu("Boundary", 1264);
  EXPECT_EQ(OfKind(DOK_AREA), std::vector<DisplayObject*>{area}) << "the same area, changed";
  EXPECT_FALSE(area->IsSpline());
  EXPECT_EQ(area->GetTension(), 1.0);
  EXPECT_STREQ(area->GetTypeName(), "Area");
  const std::vector<GPOINT> ring = Vertices(area);
  EXPECT_GT(ring.size(), controls.size());
  EXPECT_LE(ring.size(), 10 * controls.size());
  EXPECT_EQ(ring.front().x, ring.back().x) << "the ring is closed";
  EXPECT_EQ(ring.front().y, ring.back().y);
  EXPECT_NEAR(area->GetLength(), length, length * 1e-9);
  EXPECT_NEAR(area->GetArea(), measured, measured * 1e-9);
  ChooseFromMenu("Edit", 57643);
  EXPECT_TRUE(area->IsSpline());
  EXPECT_EQ(area->GetTension(), tension);
  const std::vector<GPOINT> back = Vertices(area);
  ASSERT_EQ(back.size(), controls.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].x, controls[i].x) << i;
    EXPECT_EQ(back[i].y, controls[i].y) << i;
  }
}

// An island with a lake: a click in the island picks the area, a click in
// the lake does not (the point lies in no part of it); the description
// names its two subpolygons and its PID.
TEST_F(BoundaryCommandsRoad, AClickInTheLakeDoesNotPickTheArea)
{
  const GPOINT a = Page(-120, -80), b = Page(120, 80), c = Page(-40, -30), d = Page(40, 30);
  std::vector<GPOINT> points = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y},
                                {c.x, c.y}, {d.x, c.y}, {d.x, d.y}, {c.x, d.y}, {c.x, c.y}};
  DL_Area* area = nullptr;
  {
    CurrentDocScope scope(doc, view);
    area = CreateAreaFromArrays(list, points, {5, 5}, nullptr, nullptr, 1);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->SetAttributeText(1, "Lakeland"));
  }
  EXPECT_STREQ(area->GetDescription(), "Area of 2 subpolygons (PID - \"Lakeland\")");
  view->Invalidate();
  AfxPumpMessages();
  list->DeselectAll(false, false);
  const POINT lake = centre;
  lxtest::MouseMove(view, lake);
  lxtest::Click(view, lake);
  AfxPumpMessages();
  EXPECT_FALSE(area->IsSelected());
  const POINT island{centre.x - 90, centre.y};
  lxtest::MouseMove(view, island);
  lxtest::Click(view, island);
  AfxPumpMessages();
  EXPECT_TRUE(area->IsSelected());
}

}  // namespace
