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

// Converts selected objects from one kind to another and checks the replacements: their place in
// the list, vertices, labels and colours. A test selects its sources, stores Bytes(), runs a
// conversion, looks at Shapes() and then undoes once to get the stored bytes back. Shapes() leaves
// out the label objects, so its indices are the places of the shapes themselves in list order. The
// conversions take no list or object as argument and work on what is selected, so tests reset the
// selection where other objects must stay out. Messages are expected in ui.dialogs, so
// g_nonInteractive is 0 during a test and set back to 1 before the base TearDown.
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
    // The block is handed to CreateCurveObject and not freed here. The points are taken as given,
    // so a curve is closed only if pts repeats its first point.
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * pts.size()));
    std::copy(pts.begin(), pts.end(), v);
    DL_Curve* c = CreateCurveObject(list, 0, 1.0, v, static_cast<int>(pts.size()), nullptr, nullptr, 1);
    Select(c);
    return c;
  }
  DL_Point* AddPoint(GPOINT p, COLORREF colour)
  {
    // A copy of the document's default marker, so the colour set here does not carry over to later
    // points.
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
  // An object without a label gives an empty string, so callers can compare without a check for
  // null.
  static std::string Pid(DisplayObject* o) { return o->GetPIDLabel() ? o->GetPIDLabel()->m_text.c_str() : ""; }

  CDisplayList* list = nullptr;
};

TEST_F(Conversions, AnAreaWithAHoleBecomesTwoCurvesInItsPlace)
{
  // This square and the one added last stand on either side of the holed area in the list. They
  // show whether the new curves take its place or go to the end.
  DL_Area* before = AddSquare(list, 5000, 5000, 10);
  // Two closed rings of five points each, the outer one followed by the hole, which runs the other
  // way round. The counts {5, 5} tell where one ends and the other begins.
  const std::vector<GPOINT> pts = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0},
                                   {25, 25}, {25, 75}, {75, 75}, {75, 25}, {25, 25}};
  DL_Area* holed = CreateAreaFromArrays(list, pts, {5, 5}, nullptr, nullptr, 1);
  SetIDLabel(nullptr, holed, "H", true, false, nullptr);
  holed->AssignAttrib1("first");
  DL_Area* after = AddSquare(list, 6000, 5000, 10);
  // Only the holed area may be selected, or the two squares would be converted as well.
  list->DeselectAll(false, false);
  Select(holed);
  const auto stored = Bytes();
  ASSERT_TRUE(ConvertAreasToCurves());
  const auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(shapes[0], before);
  EXPECT_EQ(shapes[3], after);
  // Places 1 and 2 hold one curve per ring. Each takes over the label, the first attribute and the
  // selection of the area, and keeps the five points of its ring.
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
  // Open and clockwise. The area made from it gets a fifth point to close it and is turned round,
  // as the positive signed area below shows.
  DL_Curve* clockwise = AddCurve({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  DL_Curve* closed = AddCurve({{200, 0}, {300, 0}, {300, 100}, {200, 0}});
  DL_Curve* two = AddCurve({{400, 0}, {500, 0}});
  // Three points on one line pass the test for the number of vertices but enclose nothing, so this
  // curve stays.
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
  // The converted curves are gone from the list: they were replaced by new objects, not changed in
  // place.
  EXPECT_EQ(list->FindObject(clockwise), nullptr);
  EXPECT_EQ(list->FindObject(closed), nullptr);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), stored);
}

TEST_F(Conversions, PointsToOneCurveInReverseDrawingOrderColouredAsTheLowest)
{
  // The first point added is the lowest in drawing order. Its colour goes to the curve, but its
  // position becomes the last vertex.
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
  // The vertices run from the topmost point down: (100, 100), (100, 0), (0, 0).
  EXPECT_EQ(c->m_pVertices[0].x, 100);
  EXPECT_EQ(c->m_pVertices[0].y, 100);
  EXPECT_EQ(c->m_pVertices[2].x, 0);
  LINEBUNDLE line;
  ASSERT_TRUE(c->GetLineBundle(&line));
  // The fill colour of the marker becomes the colour of the line.
  EXPECT_EQ(line.color, RGB(10, 20, 30));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), stored);
  // The undo has brought the three points back. The selection is reset so that exactly one of them
  // is offered.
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
  // Two curves have four ends, but both have one at (100, 0), so three points are made.
  ASSERT_EQ(shapes.size(), 3u);
  int named = 0;
  for (DisplayObject* o : shapes) {
    EXPECT_EQ(o->m_kind, DOK_POINT);
    named += Pid(o) == "A" ? 1 : 0;
  }
  // The free end of the labelled curve is enough to satisfy this. Whether the shared point is also
  // named A is left open.
  EXPECT_GE(named, 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), stored);
}

TEST(ShapeOutlines, KindsAndCorners)
{
  const GRECT r{0, 0, 100, 50};
  const auto rect = ShapeOutlineVertices(DOK_RECT, r);
  ASSERT_EQ(rect.size(), 5u);
  // Taken without an absolute value, so the outline also has to run in the positive direction.
  EXPECT_NEAR(PolygonSignedArea(rect.data(), 5), 5000, 1e-9);
  const auto ellipse = ShapeOutlineVertices(DOK_ELLIPSE, r);
  // The half axes are 50 and 25, giving about 3927. The outline is a polygon, so a difference of
  // 12.5 is allowed.
  EXPECT_NEAR(PolygonSignedArea(ellipse.data(), static_cast<int>(ellipse.size())), M_PI * 50 * 25, 50 * 25 * 0.01);
  // A rounded rectangle smaller than a quarter inch: corners of half a side.
  const int saved = g_logPerInch;
  // At 1000 units per inch a quarter inch is 250, more than the 100 unit side. The corner radius
  // is then cut to 50 and the outline becomes a circle. The old value is put back straight after
  // the call, since the setting is global.
  g_logPerInch = 1000;
  const auto small = ShapeOutlineVertices(DOK_ROUNDRECT, GRECT{0, 0, 100, 100});
  g_logPerInch = saved;
  double minX = 1e9, minY = 1e9;
  // Looks for the leftmost vertex at half height. If the outline had none there, minX would stay
  // at 1e9 and the check below would fail.
  for (const GPOINT& p : small)
    if (std::fabs(p.y - 50) < 1e-9) minX = std::min(minX, p.x);
  for (const GPOINT& p : small) minY = std::min(minY, p.y);
  EXPECT_NEAR(minX, 0, 1e-9);  // the circle of the corners touches the side at its middle
  EXPECT_NEAR(PolygonSignedArea(small.data(), static_cast<int>(small.size())), M_PI * 50 * 50, M_PI * 50 * 50 * 0.01);
  // A kind that has no outline of its own gives an empty vector.
  EXPECT_TRUE(ShapeOutlineVertices(DOK_CURVE, r).empty());
}

TEST_F(Conversions, ARectangleBecomesAnAreaAndARegionStaysARegion)
{
  auto* s = new DL_Solid(DOK_RECT);
  s->m_rect = GRECT{0, 0, 200, 100};
  list->AddObject(s);
  RecordUndoObjectInsertion(s);
  // The flag and the bounds are set before the bytes are stored, so the undo has to bring back a
  // rectangle that is a region.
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

// A curve closed against an area's border: the area and the curve of each
// case, the area of the new object, and the border vertices the area has
// after.
struct SharedBorderCase {
  const char* name;
  std::vector<GPOINT> curve;
  // Compared with its sign, so the new area has to run in the positive direction whichever way the
  // curve was drawn.
  double area;
  std::vector<GPOINT> border;  // the area's vertices after
};

// Takes its set-up and helpers from Conversions and adds the parameter, so each case below runs as
// a test of its own on a fresh document.
class SharedBorder : public Conversions, public ::testing::WithParamInterface<SharedBorderCase> {};

TEST_P(SharedBorder, TheCurveClosesAgainstTheBorderAndTheAreaGetsTheMeetingPoints)
{
  const SharedBorderCase& k = GetParam();
  DL_Area* square = AddSquare(list, 0, 0, 100);
  // AddCurve selects the curve too, which gives the one area and one curve that the command asks
  // for.
  Select(square);
  DL_Curve* c = AddCurve(k.curve);
  SetIDLabel(nullptr, c, "New", true, false, nullptr);
  const auto stored = Bytes();
  ASSERT_TRUE(CurveToAreaWithSharedBorder()) << k.name;
  const auto shapes = Shapes();
  ASSERT_EQ(shapes.size(), 2u);
  // The square is still the same object and only gains vertices, while the new area stands where
  // the curve was.
  EXPECT_EQ(shapes[0], square);
  auto* made = static_cast<DL_Area*>(shapes[1]);
  ASSERT_EQ(made->m_kind, DOK_AREA);
  EXPECT_TRUE(made->IsSelected());
  EXPECT_EQ(Pid(made), "New");
  EXPECT_EQ(list->FindObject(c), nullptr);
  EXPECT_NEAR(PolygonSignedArea(made->m_pVertices, made->m_nVertices), k.area, 1e-6);
  // The ring has to close exactly, so first and last vertex are compared without a tolerance.
  EXPECT_EQ(made->m_pVertices[0].x, made->m_pVertices[made->m_nVertices - 1].x);
  EXPECT_EQ(made->m_pVertices[0].y, made->m_pVertices[made->m_nVertices - 1].y);
  // k.border lists the whole ring with its closing point, so both the number and the order of the
  // inserted vertices are checked.
  ASSERT_EQ(square->m_nVertices, static_cast<int>(k.border.size()));
  for (size_t i = 0; i < k.border.size(); ++i) {
    EXPECT_NEAR(square->m_pVertices[i].x, k.border[i].x, 1e-9) << i;
    EXPECT_NEAR(square->m_pVertices[i].y, k.border[i].y, 1e-9) << i;
  }
  // Every corner of the new area where it meets the border is a vertex of
  // the area too: the two share that border exactly.
  int shared = 0;
  // The closing vertex is left out, as it would count its corner twice. The comparison is exact,
  // because borders that differ by a rounding error would not be shared.
  for (int i = 0; i < made->m_nVertices - 1; ++i)
    for (const GPOINT& b : k.border)
      shared += made->m_pVertices[i].x == b.x && made->m_pVertices[i].y == b.y ? 1 : 0;
  EXPECT_GE(shared, 2);
  // One step takes back both changes, the new area and the vertices added to the square.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), stored);
}

// The expected areas lie outside the square. Between x = 20 and 80 and y = 100 and 150 there is 60
// * 50 = 3000. With one end inside, the shape is 100 wide at the top, 50 at the bottom and 50
// high: 3750. Only one vertex is added there, as (100, 100) is already a corner. Round the corner,
// 100 * 100 less the 50 by 50 inside the square is 7500; the way through (100, 100) is 100 long,
// the other way round 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedBorder,
    ::testing::Values(
        // both ends overshoot into the area: cut back to the top edge
        SharedBorderCase{"overshooting ends",
                         {{20, 90}, {20, 150}, {80, 150}, {80, 90}},
                         3000,
                         {{0, 0}, {100, 0}, {100, 100}, {80, 100}, {20, 100}, {0, 100}, {0, 0}}},
        // ends short of the border: taken on to their nearest border points
        SharedBorderCase{"ends outside",
                         {{20, 110}, {20, 150}, {80, 150}, {80, 110}},
                         3000,
                         {{0, 0}, {100, 0}, {100, 100}, {80, 100}, {20, 100}, {0, 100}, {0, 0}}},
        // one end inside, one outside: the short inner part goes, the
        // outer end runs to the corner
        SharedBorderCase{"one end inside",
                         {{50, 50}, {50, 150}, {150, 150}},
                         3750,
                         {{0, 0}, {100, 0}, {100, 100}, {50, 100}, {0, 100}, {0, 0}}},
        // round a corner: the border between the ends follows the shorter way
        SharedBorderCase{"round a corner",
                         {{50, 100}, {50, 150}, {150, 150}, {150, 50}, {100, 50}},
                         7500,
                         {{0, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 0}}}),
    [](const ::testing::TestParamInfo<SharedBorderCase>& info) {
      // Test names may hold only letters, digits and underscores, so "round a corner" becomes
      // round_a_corner.
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(Conversions, ANeighbourOnTheSharedBorderGetsTheMeetingPointsToo)
{
  DL_Area* left = AddSquare(list, 0, 0, 100);
  DL_Area* right = AddSquare(list, 100, 0, 100);  // shares the edge x = 100
  DL_Area* far = AddSquare(list, 1000, 0, 100);
  // Only the left square is selected. The right one has to get the points because it lies on the
  // same border, not because it was chosen.
  Select(left);
  AddCurve({{90, 20}, {150, 20}, {150, 80}, {90, 80}});
  const auto stored = Bytes();
  ASSERT_TRUE(CurveToAreaWithSharedBorder());
  // Five vertices and the two meeting points (100, 20) and (100, 80), which come between the
  // corners (100, 0) and (100, 100).
  ASSERT_EQ(left->m_nVertices, 7);
  EXPECT_EQ(left->m_pVertices[2].x, 100);
  EXPECT_EQ(left->m_pVertices[2].y, 20);
  EXPECT_EQ(left->m_pVertices[3].y, 80);
  // The right square runs the other way along x = 100: (100, 100) to
  // (100, 0), so it has the points in that order.
  ASSERT_EQ(right->m_nVertices, 7);
  EXPECT_EQ(right->m_pVertices[4].x, 100);
  EXPECT_EQ(right->m_pVertices[4].y, 80);
  EXPECT_EQ(right->m_pVertices[5].y, 20);
  // The third square does not touch the shared border and keeps its five vertices.
  EXPECT_EQ(far->m_nVertices, 5);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), stored);
}

TEST_F(Conversions, SharedBorderRefusesOtherSelectionsAndChangesNothing)
{
  DL_Area* square = AddSquare(list, 0, 0, 100);
  DL_Curve* c = AddCurve({{20, 90}, {20, 150}, {80, 150}, {80, 90}});
  list->DeselectAll(false, false);
  // Stored before the extra curve is added, so that curve has to be removed again before the last
  // comparison.
  const auto stored = Bytes();
  struct Selection {
    std::vector<DisplayObject*> objects;
    int message;
  };
  DL_Curve* other = AddCurve({{300, 0}, {400, 0}});
  const std::vector<Selection> cases = {
      {{c}, 5230},                 // a curve alone
      {{square}, 5230},            // an area alone
      {{c, other}, 5230},          // two curves
      {{c, other, square}, 5230},  // three objects
  };
  for (const Selection& s : cases) {
    // Each case starts from an empty selection, or the objects of the case before would still
    // count.
    list->DeselectAll(false, false);
    for (DisplayObject* o : s.objects) Select(o);
    ui.dialogs.clear();
    EXPECT_FALSE(CurveToAreaWithSharedBorder());
    // One message for each refusal. The record is cleared before every call, so an earlier message
    // cannot satisfy the check.
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_NE(ui.dialogs[0].text.find("Must select 1 curve"), std::string::npos) << ui.dialogs[0].text;
  }
  // A refused command must not leave a transaction open, or later changes would end up in it.
  EXPECT_TRUE(IsUndoTransactionClosed());
  list->DeselectAll(false, false);
  UndoableRemoveObject(other, nullptr);
  EXPECT_EQ(Bytes(), stored);
}

TEST_F(Conversions, ACurveAlongTheBorderMakesNothingAndSaysSo)
{
  // Both ends and every vertex on the border: the candidates have no area.
  DL_Area* square = AddSquare(list, 0, 0, 100);
  Select(square);
  // The curve runs along the top edge from corner to corner, so it encloses nothing with that
  // edge.
  AddCurve({{0, 100}, {50, 100}, {100, 100}});
  const auto stored = Bytes();
  EXPECT_FALSE(CurveToAreaWithSharedBorder());
  ASSERT_FALSE(ui.dialogs.empty());
  // Only the last message is looked at. The bytes are compared as well, since the square must not
  // have gained the middle point (50, 100).
  EXPECT_NE(ui.dialogs.back().text.find("didn't produce new objects"), std::string::npos);
  EXPECT_EQ(Bytes(), stored);
  EXPECT_EQ(Shapes().size(), 2u);
}

TEST_F(Conversions, UndoOfMoreThan200ConversionsRedrawsOnce)
{
  // The step of a large conversion carries the redraw marker; a small one not.
  for (int n : {3, 201}) {
    // The undo of the first round leaves its three curves in the list. They must not be selected
    // now, or the second round would convert 204 instead of 201.
    list->DeselectAll(false, false);
    // Each curve is a small triangle with an area of 12.5, so it can be converted. They stand 10
    // apart and are 5 wide, so they do not touch.
    for (int i = 0; i < n; ++i) AddCurve({{i * 10.0, 0}, {i * 10.0 + 5, 0}, {i * 10.0 + 5, 5}});
    ASSERT_TRUE(ConvertCurvesToAreas());
    // Cleared so that the flags read below can come only from this undo.
    docUi.lastFlags = UndoRefreshFlags{};
    ASSERT_TRUE(UndoLastTransaction());
    // The limit itself is not included: the marker is expected for more than 200 objects, so 201
    // sets it and 3 does not.
    EXPECT_EQ(docUi.lastFlags.redraw, n > 200) << n;
  }
}

}  // namespace
