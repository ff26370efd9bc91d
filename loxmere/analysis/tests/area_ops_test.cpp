// Difference, division and snapping of areas and the buffer-zone worker on
// map objects: results against the peer engine, messages, one undo step
// back to the stored bytes, and nothing lost when nothing is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>

#include "analysis/BufferZone.h"
#include "analysis/BufferZoneCommand.h"
#include "analysis/areaDivide.h"
#include "analysis/areaEnclose.h"
#include "analysis/IntersectionPoints.h"
#include "analysis/area.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "list_bytes.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "peers.h"
#include "shell/FrameServices.h"

namespace {

// The rings lie one after another in points, and counts gives their lengths. The absolute value
// makes the result independent of the direction in which the rings run, and a hole takes its area
// off, as the 10000 - 2500 case below shows.
double RingsArea(const BoundaryRings& b)
{
  return std::fabs(PolyPolygonArea(b.points.data(), static_cast<int>(b.points.size()), b.counts.data(),
                                   static_cast<int>(b.counts.size())));
}

// A closed ring: the fifth point repeats the first, and the count of 5 includes it. With y upwards
// the points run counter-clockwise.
BoundaryRings Square(double x, double y, double s)
{
  return {{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}}, {5}};
}

// The cast is unchecked, so the caller must pass an object of kind DOK_AREA.
double AreaOf(DisplayObject* o)
{
  auto* a = static_cast<DL_Area*>(o);
  const std::vector<int> counts = a->RingCountVector();
  return std::fabs(PolyPolygonArea(a->m_pVertices, a->m_nVertices, counts.data(), static_cast<int>(counts.size())));
}

// Counts the refreshes of the panes that commands ask for.
class CountingFrame : public CFrameServices {
 public:
  void ShowPaneContents(bool) override {}
  void UpdatePanesForDocument(CDocument*) override {}
  void ClearMapPanes() override {}
  // The one call that is recorded; the other overrides are empty so that commands can call them
  // without any panes.
  void RefreshPanes(bool, int) override { ++refreshes; }
  void UpdatePanesForSelection() override {}
  void ShowMapContextMenu(CWnd*, POINT) override {}
  int refreshes = 0;
};

// The pieces come back in the order of the sources: piece 0 is the first square without the
// second, piece 1 the reverse. The overlap spans x 50 to 100 and y 30 to 100, so 50 * 70 = 3500 is
// missing from the first square's 10000.
TEST(AreaDifference, TwoOverlappingSquaresEqualThePeersDifferences)
{
  const std::vector<BoundaryRings> areas = {Square(0, 0, 100), Square(50, 30, 100)};
  std::vector<BoundaryRings> pieces;
  ASSERT_TRUE(DifferencePieces(areas, pieces));
  ASSERT_EQ(pieces.size(), 2u);
  peers::Geos g;
  GEOSGeometry* a = g.FromRings(areas[0].points, areas[0].counts);
  GEOSGeometry* b = g.FromRings(areas[1].points, areas[1].counts);
  GEOSGeometry* amb = GEOSDifference_r(g.ctx(), a, b);
  GEOSGeometry* bma = GEOSDifference_r(g.ctx(), b, a);
  for (int k = 0; k < 2; ++k) {
    GEOSGeometry* ours = g.FromRings(pieces[k].points, pieces[k].counts);
    GEOSGeometry* peer = k == 0 ? amb : bma;
    // The area of the symmetric difference compares the regions themselves, so a different start
    // vertex or direction does not count as an error.
    EXPECT_LE(g.SymDiffArea(ours, peer), 1e-9 * g.Area(peer)) << k;
    g.Free(ours);
  }
  EXPECT_NEAR(RingsArea(pieces[0]), 10000 - 50 * 70, 1e-6);
  // Geometries made through the context are the test's to free, and that must happen while g still
  // holds the context.
  for (GEOSGeometry* x : {a, b, amb, bma}) g.Free(x);
}

// A source that is wholly covered keeps its place with an empty piece, so pieces[k] still matches
// the k-th source. The larger square gets the smaller one as a second ring, which leaves 7500.
TEST(AreaDifference, AnAreaInsideAnotherLeavesNothingOfItselfAndAHoleInTheOther)
{
  std::vector<BoundaryRings> pieces;
  ASSERT_TRUE(DifferencePieces({Square(0, 0, 100), Square(25, 25, 50)}, pieces));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].counts.size(), 2u);
  EXPECT_NEAR(RingsArea(pieces[0]), 10000 - 2500, 1e-6);
  EXPECT_TRUE(pieces[1].counts.empty());
}

// The answer is 1 to the left of the curve's direction and 0 to the right. The last two cases are
// near the corner: (11, -1) lies outside the bend, right of both segments, and (9, 1) is one unit
// from both and left of both.
TEST(AreaDivision, SideOfCurveTable)
{
  // An L-shaped curve: right then up, with its corner at (10, 0).
  const std::vector<GPOINT> c = {{0, 0}, {10, 0}, {10, 10}};
  struct Case {
    GPOINT p;
    int side;
  } cases[] = {{{5, 1}, 1}, {{5, -1}, 0}, {{9, 5}, 1}, {{11, 5}, 0}, {{11, -1}, 0}, {{9, 1}, 1}};
  for (const Case& k : cases) EXPECT_EQ(SideOfCurve(c, k.p), k.side) << k.p.x << "," << k.p.y;
}

// The curve enters the square at (0, 350) and leaves it near (1000, 433), so both its ends are
// outside. The part below it measures about 495833 and the part above about 504167, which add up
// to the 1000000 checked here.
TEST(AreaDivision, ACurveCrossingTwiceGivesTwoPiecesSummingToTheArea)
{
  const BoundaryRings area = Square(0, 0, 1000);
  const std::vector<GPOINT> curve = {{-100, 300}, {500, 600}, {1100, 400}};
  BoundaryRings groups[2];
  ASSERT_TRUE(DividePieces(area, curve, groups));
  ASSERT_FALSE(groups[0].counts.empty());
  ASSERT_FALSE(groups[1].counts.empty());
  // The pieces share the cut and cover the square; the upper piece is left
  // of the curve.
  EXPECT_NEAR(RingsArea(groups[0]) + RingsArea(groups[1]), 1e6, 1e6 * 1e-9);
  GPOINT inside;
  // Inside the square the curve does not drop below y = 350, so an interior point of the upper
  // piece lies above 300. Group 1 is the left side, the same numbering as SideOfCurve.
  GetInteriorPoint(groups[1].points.data(), groups[1].counts[0], &inside);
  EXPECT_GT(inside.y, 300);
  peers::Geos g;
  GEOSGeometry* a = g.FromRings(groups[0].points, groups[0].counts);
  GEOSGeometry* b = g.FromRings(groups[1].points, groups[1].counts);
  GEOSGeometry* x = GEOSIntersection_r(g.ctx(), a, b);
  EXPECT_LE(g.Area(x), 1e-6);  // they share the cut without overlapping
  for (GEOSGeometry* y : {a, b, x}) g.Free(y);
}

TEST(AreaSnapping, AGapBelowTheToleranceCloses)
{
  // Two squares whose shared border was drawn twice, 3 units apart, the
  // right one with a vertex more on it.
  BoundaryRings left = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, {5}};
  BoundaryRings right = {{{103, 0}, {200, 0}, {200, 100}, {103, 100}, {103, 50}, {103, 0}}, {6}};
  // The second ring set is moved onto the first. The first call pulls the border from x = 103 to
  // 100, a gap of 3 under the tolerance of 5; the second runs the other way and gives the left
  // square the vertex at (100, 50).
  SnapBoundaryVertices(left, right, 5, true);
  SnapBoundaryVertices(right, left, 5, true);
  // The bound of 150 picks out the vertices of the shared border and leaves out those at x = 200.
  for (const GPOINT& p : right.points)
    if (p.x < 150) {
      EXPECT_EQ(p.x, 100) << p.y;
    }
  // The left square took the right one's middle vertex onto its border.
  bool middle = false;
  for (const GPOINT& p : left.points) middle = middle || (p.x == 100 && p.y == 50);
  EXPECT_TRUE(middle);
  // A vertex already on the other's vertex does not move, and a gap above
  // the tolerance stays.
  BoundaryRings far = {{{110, 0}, {200, 0}, {200, 100}, {110, 100}, {110, 0}}, {5}};
  // The gap is 10, twice the tolerance, so the border stays at x = 110.
  SnapBoundaryVertices(left, far, 5, true);
  EXPECT_EQ(far.points[0].x, 110);
}

TEST(AreaSnapping, ASmallRingThatCollapsesGoes)
{
  BoundaryRings target = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, {5}};
  // Every vertex of the small ring goes onto the square's corner.
  BoundaryRings sliver = {{{-1, -1}, {-2, -1}, {-1, -2}, {-1, -1}}, {4}};
  // The ring's points are at most about 2.24 units from (0, 0), within the tolerance of 5. Once
  // they coincide there the ring encloses nothing, and it is dropped rather than kept with no
  // area.
  SnapBoundaryVertices(target, sliver, 5, true);
  EXPECT_TRUE(sliver.counts.empty());
}

// Runs commands on the active layer of the fixture's document with a frame that counts refreshes.
// The helpers add to the selection instead of replacing it, so a test builds up a command's input
// by calling them in turn. It takes Bytes before the command to compare with the state after an
// undo or a refusal.
class AreaOps : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // Several tests look for messages in ui.dialogs, so the commands run with this flag at 0;
    // TearDown puts it back to 1.
    g_nonInteractive = 0;
    InstallBufferBuilders();
    list = doc->GetActiveLayer()->GetDisplayList();
    // The frame is a member of this fixture and dies with it, so the earlier pointer is kept for
    // TearDown to put back; otherwise later code could call into a destroyed object.
    oldFrame = SetFrameServices(&frame);
  }
  void TearDown() override
  {
    SetFrameServices(oldFrame);
    g_nonInteractive = 1;
    DocFixture::TearDown();
  }
  DL_Area* AddSelectedSquare(int x, int y, int size)
  {
    DL_Area* a = AddSquare(list, x, y, size);
    Select(a);
    return a;
  }
  DL_Curve* AddCurve(std::vector<GPOINT> pts)
  {
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * pts.size()));
    std::copy(pts.begin(), pts.end(), v);
    DL_Curve* c = CreateCurveObject(list, 0, 1.0, v, static_cast<int>(pts.size()), nullptr, nullptr, 1);
    Select(c);
    return c;
  }
  // Keeps the order of the list, which the tests rely on when they take the first areas for
  // sources and the later ones for results.
  std::vector<DisplayObject*> Objects(int kind) const
  {
    std::vector<DisplayObject*> out;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == kind) out.push_back(o);
    }
    return out;
  }
  // Commands change the selection and these tests do not expect undo to restore it, so the
  // comparison leaves it out.
  std::vector<unsigned char> Bytes() { return lxtest::BytesIgnoringSelection(*list); }
  // Searches the whole record of dialogs, not just the latest, so a text shown earlier in a test
  // still counts.
  bool Said(const char* text) const
  {
    for (const auto& d : ui.dialogs)
      if (d.text.find(text) != std::string::npos) return true;
    return false;
  }

  CDisplayList* list = nullptr;
  CountingFrame frame;
  CFrameServices* oldFrame = nullptr;
};

TEST_F(AreaOps, DifferenceReplacesTheSourcesInOneStepWithSourceIds)
{
  DL_Area* a = AddSelectedSquare(0, 0, 100);
  SetIDLabel(nullptr, a, "A", true, false, nullptr);
  DL_Area* b = AddSelectedSquare(50, 50, 100);
  SetIDLabel(nullptr, b, "B", true, false, nullptr);
  Select(a);
  Select(b);
  const auto before = Bytes();
  SetOpIdOptions ids;
  // With idMethod 2 a piece takes over the ID of the area it came from, so the first stays A and
  // the second B. The overlap is 50 * 50 = 2500, which leaves 7500 of each square and 15000
  // together.
  ids.idMethod = 2;
  // The final false lets the pieces replace the sources; with true the sources stay, as the next
  // test shows.
  ASSERT_TRUE(DifferenceOfAreas(doc->GetActiveLayer(), &doc->m_defLine, &doc->m_defFill, ids, false));
  const auto areas = Objects(DOK_AREA);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(std::string(areas[0]->GetPIDLabel()->m_text.c_str()), "A");
  EXPECT_EQ(std::string(areas[1]->GetPIDLabel()->m_text.c_str()), "B");
  EXPECT_NEAR(AreaOf(areas[0]) + AreaOf(areas[1]), 2 * (10000 - 2500), 1e-6);
  EXPECT_GT(frame.refreshes, 0);  // the Object Manager re-lists
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), before);
}

// One area is refused with a message and a result of false. With two squares 400 units apart
// nothing is cut away, so each yields a whole copy, and the null layer makes the command add one
// of its own to hold them.
TEST_F(AreaOps, DifferenceNeedsTwoAreasAndKeepsDisjointCopiesOnANewLayer)
{
  AddSelectedSquare(0, 0, 100);
  SetOpIdOptions ids;
  EXPECT_FALSE(DifferenceOfAreas(doc->GetActiveLayer(), nullptr, nullptr, ids, false));
  EXPECT_TRUE(Said("Must first select multiple areas for this operation"));
  AddSelectedSquare(500, 0, 100);
  const size_t layers = Layers().GetCount();
  ASSERT_TRUE(DifferenceOfAreas(nullptr, nullptr, nullptr, ids, true));
  EXPECT_EQ(Layers().GetCount(), layers + 1);
  EXPECT_EQ(Objects(DOK_AREA).size(), 2u);  // the sources kept
  EXPECT_EQ(Layers().GetLastLayer()->GetDisplayList()->GetCount(), 2);
}

TEST_F(AreaOps, DivisionByACurveCrossingTwiceAndItsRefusals)
{
  DL_Area* a = AddSelectedSquare(0, 0, 1000);
  SetIDLabel(nullptr, a, "Sq", true, false, nullptr);
  Select(a);
  DL_Area* missed = AddSelectedSquare(5000, 5000, 100);
  AddCurve({{-100, 300}, {500, 600}, {1100, 400}});
  SetOpIdOptions ids;
  ids.idMethod = 2;
  const double area = AreaOf(a);
  ASSERT_TRUE(DivideAreas(doc->GetActiveLayer(), &doc->m_defLine, &doc->m_defFill, ids, false));
  const auto areas = Objects(DOK_AREA);
  ASSERT_EQ(areas.size(), 3u);  // the missed square and the two pieces
  // The curve does not reach the square at (5000, 5000), which must survive as the same object.
  // The pieces are added behind it, so it is now first in the list.
  EXPECT_EQ(areas[0], missed);
  EXPECT_NEAR(AreaOf(areas[1]) + AreaOf(areas[2]), area, area * 1e-6);
  for (int k = 1; k <= 2; ++k) EXPECT_EQ(std::string(areas[k]->GetPIDLabel()->m_text.c_str()), "Sq");
  // The cutting curve is used up along with the divided square.
  EXPECT_TRUE(Objects(DOK_CURVE).empty());
  // The undo has to bring back the very object a points to, because the steps below select it
  // again.
  ASSERT_TRUE(UndoLastTransaction());

  // A curve ending inside the area is refused with 5246, nothing changed.
  list->DeselectAll(false, false);
  Select(a);
  // This curve ends at (500, 600), inside the square, so it would cut in without cutting through.
  DL_Curve* c = AddCurve({{-100, 300}, {500, 600}});
  // The undo also brought the first curve back. It is deselected so that just one curve takes part
  // and the refusal is due to its end point.
  for (DisplayObject* o : Objects(DOK_CURVE))
    if (o != c) o->Deselect(false, false);
  const auto before = Bytes();
  EXPECT_FALSE(DivideAreas(doc->GetActiveLayer(), nullptr, nullptr, ids, false));
  EXPECT_TRUE(Said("End points of the selected curve must not be inside selected areas"));
  EXPECT_EQ(Bytes(), before);
  // Without a curve: 5230.
  c->Deselect(false, false);
  EXPECT_FALSE(DivideAreas(doc->GetActiveLayer(), nullptr, nullptr, ids, false));
  EXPECT_TRUE(Said("Must select 1 curve and some area(s) for this operation"));
}

TEST_F(AreaOps, SnappingIsOneReshapeStep)
{
  auto* a = AddSelectedSquare(0, 0, 100);
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 5));
  // The left side of b is at x = 102, a gap of 2 under the tolerance of 5.
  const GPOINT pts[5] = {{102, 0}, {200, 0}, {200, 100}, {102, 100}, {102, 0}};
  std::copy(pts, pts + 5, v);
  DL_Area* b = CreateAreaObject(list, 0, 0, 1.0, v, 5, nullptr, 1, nullptr, nullptr, 1);
  Select(b);
  const auto before = Bytes();
  g_logPerInch = 1000;
  ASSERT_TRUE(SnapBoundaries(5));
  for (int i = 0; i < b->m_nVertices; ++i)
    if (b->m_pVertices[i].x < 150) {
      EXPECT_EQ(b->m_pVertices[i].x, 100);
    }
  // The moved corners of b land on corners that a already has, so a gains no vertex, unlike the
  // ring test with the extra point at y = 50.
  EXPECT_EQ(a->m_nVertices, 5);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), before);
  list->DeselectAll(false, false);
  Select(a);
  EXPECT_FALSE(SnapBoundaries(5));
  EXPECT_TRUE(Said("Must first select multiple areas or curves for this operation"));
}

TEST_F(AreaOps, BufferZonesAroundTwoAreasAreOneStepAndOnlyTheyStaySelected)
{
  AddSelectedSquare(0, 0, 1000);
  AddSelectedSquare(3000, 0, 1000);
  const auto before = Bytes();
  const int undo = doc->m_nUndoCount;
  // Map units on a plain page: the width is in page units.
  ASSERT_TRUE(CreateBufferZones(BZ_AREAS, 200, 0.01));
  // Two zones are made in one undo step. The squares are 2000 units apart and the width is 200, so
  // the zones do not meet and come out as two areas.
  EXPECT_EQ(doc->m_nUndoCount, undo + 1);
  const auto areas = Objects(DOK_AREA);
  ASSERT_EQ(areas.size(), 4u);
  for (int k = 0; k < 2; ++k) EXPECT_FALSE(areas[k]->IsSelected());
  // New areas follow the sources in the list, so indexes 2 and 3 are the zones.
  for (int k = 2; k < 4; ++k) {
    auto* z = static_cast<DL_Area*>(areas[k]);
    EXPECT_TRUE(z->IsSelected());
    EXPECT_EQ(z->m_flags & (DOF_REGION | DOF_BUFFER), DOF_REGION | DOF_BUFFER);
    EXPECT_EQ(z->m_line.color, RGB(255, 0, 0));
    EXPECT_EQ(z->m_nRings, 2);  // the band: outline and the area cut out
    // Four strips of 1000 by 200 and four quarter circles of radius 200 give 800000 + 125664 =
    // 925664. The arcs are drawn with straight edges, hence the margin of 0.5 percent.
    const double expected = 4 * 1000 * 200 + M_PI * 200 * 200;
    EXPECT_NEAR(AreaOf(z), expected, expected * 0.005);
  }
  // The command switched this document flag on, and the same undo switches it off again.
  EXPECT_TRUE(doc->m_addRegions);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_FALSE(doc->m_addRegions);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(AreaOps, BufferZonesThatMakeNothingAnswerFalseAndChangeNothing)
{
  DL_Area* a = AddSelectedSquare(0, 0, 100);
  const auto before = Bytes();
  const int undo = doc->m_nUndoCount;
  EXPECT_FALSE(CreateBufferZones(BZ_AREAS, 0, 0.01));
  // An inside buffer wider than the square leaves no band at all.
  Select(a);
  // At a depth of 80 from each side the square would need more than 160 units across, and it has
  // 100. The source is selected again before each try because a call that makes nothing still
  // drops the selection, as the check on a below shows.
  EXPECT_FALSE(CreateBufferZones(BZ_AREAS, -80, 0.01));
  // Only curves asked for, and none selected.
  Select(a);
  EXPECT_FALSE(CreateBufferZones(BZ_CURVES, 10, 0.01));
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_EQ(Bytes(), before);
  EXPECT_FALSE(a->IsSelected());
  // A locked layer: 5207.
  Select(a);
  // Sets the one bit and leaves the other layer flags as they are; the last line clears it again.
  doc->GetActiveLayer()->m_flags |= PLF_LOCKED;
  EXPECT_FALSE(CreateBufferZones(BZ_AREAS, 10, 0.01));
  EXPECT_TRUE(Said("The layer must be unlocked for this operation"));
  doc->GetActiveLayer()->m_flags &= ~PLF_LOCKED;
}

TEST_F(AreaOps, AnInsideBufferIsTheBandWithACurveZoneAsAHole)
{
  AddSelectedSquare(0, 0, 1000);
  AddCurve({{400, 500}, {600, 500}});
  ASSERT_TRUE(CreateBufferZones(BZ_AREAS | BZ_CURVES, -100, 0.01));
  const auto areas = Objects(DOK_AREA);
  ASSERT_EQ(areas.size(), 2u);
  auto* band = static_cast<DL_Area*>(areas[1]);
  EXPECT_EQ(band->m_nRings, 3);  // boundary, inward outline, the curve's zone
  const double curveZone = 200 * 200 + M_PI * 100 * 100;
  // The curve's zone is 200 long and 200 wide with two half circles of radius 100, about 71416. It
  // lies inside the inner 800 square, clear of the band, so it adds to the band's 360000 as a
  // third ring and makes about 431416.
  const double expected = 1000.0 * 1000 - 800.0 * 800 + curveZone;
  EXPECT_NEAR(AreaOf(band), expected, expected * 0.01);
  EXPECT_EQ(Objects(DOK_CURVE).size(), 1u);  // the curve's own zone is not kept
}

TEST_F(AreaOps, ABufferRepairingItsSourceUndoesTheRepairToo)
{
  // A figure-eight area: building its zone re-routes its rings.
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 5));
  // The two diagonals cross at (500, 500), so the ring runs over itself.
  const GPOINT pts[5] = {{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}, {0, 0}};
  std::copy(pts, pts + 5, v);
  DL_Area* eight = CreateAreaObject(list, 0, 0, 1.0, v, 5, nullptr, 1, nullptr, nullptr, 1);
  Select(eight);
  // Taken before the zone is built, so the comparison after the undo covers the source's original
  // vertices and not just the absence of the zone.
  const auto before = Bytes();
  ASSERT_TRUE(CreateBufferZones(BZ_AREAS, 50, 0.01));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), before);
}

}  // namespace

namespace {

// Returns n + 1 points counter-clockwise. The last is a copy of the first, not a value computed at
// the full angle, so the ring closes exactly despite rounding in cos and sin.
std::vector<GPOINT> Circle(double cx, double cy, double r, int n)
{
  std::vector<GPOINT> p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  p.push_back(p.front());
  return p;
}

// The centres are about 120.4 apart, less than the radii's sum of 190 and more than their
// difference of 10, so the circles cross at two points and make three faces.
TEST(Enclose, TwoOverlappingCirclesGiveTheirDifferencesAndTheLens)
{
  const std::vector<GPOINT> a = Circle(0, 0, 100, 72), b = Circle(120, 10, 90, 60);
  std::vector<EnclosedFace> faces;
  ASSERT_TRUE(FindEnclosedFaces({{a, 0}, {b, 1}}, faces));
  ASSERT_EQ(faces.size(), 3u);
  peers::Geos g;
  GEOSGeometry* ga = g.FromRings(a, {static_cast<int>(a.size())});
  GEOSGeometry* gb = g.FromRings(b, {static_cast<int>(b.size())});
  GEOSGeometry* expected[3] = {GEOSDifference_r(g.ctx(), ga, gb), GEOSDifference_r(g.ctx(), gb, ga),
                               GEOSIntersection_r(g.ctx(), ga, gb)};
  // Each face is exactly one of the three, and each of the three is met.
  bool met[3] = {false, false, false};
  for (const EnclosedFace& f : faces) {
    GEOSGeometry* ours = g.FromRings(f.ring, {static_cast<int>(f.ring.size())});
    int which = -1;
    // The order of the faces is left open, so a face is matched to an expected region by its
    // symmetric difference. One that matches none leaves which at -1, and the check below keeps
    // that from indexing met.
    for (int k = 0; k < 3; ++k)
      if (g.SymDiffArea(ours, expected[k]) <= 1e-9 * g.Area(expected[k])) which = k;
    EXPECT_GE(which, 0);
    if (which >= 0) met[which] = true;
    if (which == 2) {
      EXPECT_EQ(f.sources.size(), 2u);
    }
    g.Free(ours);
  }
  EXPECT_TRUE(met[0] && met[1] && met[2]);
  for (GEOSGeometry* x : {ga, gb, expected[0], expected[1], expected[2]}) g.Free(x);
}

// Loose ends and outlines that meet nothing yield no face. The crossed square gives 2, while the
// square beside a distant curve gives 0 although it is closed. Two crossing lines leave four loose
// ends, and the common edge at x = 100 counts once, so two adjoining squares give 2.
TEST(Enclose, PruningTable)
{
  const std::vector<GPOINT> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  struct Case {
    const char* name;
    std::vector<EncloseOutline> outlines;
    size_t faces;
  } cases[] = {
      {"a curve crossing an area twice splits it", {{square, 0}, {{{-10, 50}, {110, 60}}, 1}}, 2},
      {"an isolated ring makes nothing", {{square, 0}, {{{500, 0}, {600, 0}}, 1}}, 0},
      {"two curves crossing once enclose nothing", {{{{0, 0}, {10, 10}}, 0}, {{{0, 10}, {10, 0}}, 1}}, 0},
      {"a shared edge is one edge", {{square, 0}, {{{100, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 0}}, 1}}, 2},
  };
  for (const Case& c : cases) {
    std::vector<EnclosedFace> faces;
    ASSERT_TRUE(FindEnclosedFaces(c.outlines, faces)) << c.name;
    EXPECT_EQ(faces.size(), c.faces) << c.name;
  }
}

TEST_F(AreaOps, EncloseMakesNamedAreasInOneStepOnANewLayer)
{
  auto circle = [&](double cx, double cy, double r, const char* pid) {
    const std::vector<GPOINT> pts = Circle(cx, cy, r, 48);
    DL_Area* a = CreateAreaFromArrays(list, pts, {static_cast<int>(pts.size())}, nullptr, nullptr, 1);
    SetIDLabel(nullptr, a, pid, true, false, nullptr);
    Select(a);
    return a;
  };
  circle(0, 0, 1000, "A");
  circle(1200, 0, 1000, "B");
  const auto before = Bytes();
  const size_t layers = Layers().GetCount();
  SetOpIdOptions ids;
  ids.idMethod = 2;
  ASSERT_TRUE(CreateEnclosedAreas(nullptr, &doc->m_defLine, &doc->m_defFill, ids, false));
  EXPECT_EQ(Layers().GetCount(), layers + 1);
  // With the last argument false the source circles are taken out of their layer.
  EXPECT_TRUE(Objects(DOK_AREA).empty());
  std::vector<std::string> names;
  CDisplayList* made = Layers().GetLastLayer()->GetDisplayList();
  for (POSITION pos = made->GetHeadPosition(); pos;) {
    DisplayObject* o = made->GetNextObject(pos);
    // The list can also hold ID labels, so the kind is checked before an object is asked for its
    // own label.
    if (o->m_kind == DOK_AREA) names.push_back(o->GetPIDLabel()->m_text.c_str());
  }
  std::sort(names.begin(), names.end());
  // Each crescent is bounded by both circles too.
  EXPECT_EQ(names, (std::vector<std::string>(3, "Enclosure of A and B")));
  // One undo removes the areas, restores the circles and takes the added layer away.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Layers().GetCount(), layers);
  EXPECT_EQ(Bytes(), before);
  // Nothing enclosed: no step and nothing said; the layer made for the
  // areas stays.
  list->DeselectAll(false, false);
  // The two lines cross at (5, 5) and leave four loose ends, so nothing is enclosed.
  AddCurve({{0, 0}, {10, 10}});
  AddCurve({{0, 10}, {10, 0}});
  const int undo = doc->m_nUndoCount;
  PlotLayer* active = doc->GetActiveLayer();
  EXPECT_FALSE(CreateEnclosedAreas(nullptr, nullptr, nullptr, ids, false));
  EXPECT_EQ(Layers().GetCount(), layers + 1);
  EXPECT_EQ(doc->GetActiveLayer(), active);
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_FALSE(Said("The operation didn't produce new objects"));
}

}  // namespace

namespace {

// The three curves cross in pairs but at the same place, (50, 50), so one point is made. An index
// of -1 means no number: the label is X followed directly by -end, and the index is not counted
// up.
TEST_F(AreaOps, IntersectionPointsRecordKeepsItsOwnSymbolAndAnIndexOfMinusOne)
{
  AddCurve({{0, 0}, {100, 100}});
  AddCurve({{0, 100}, {100, 0}});
  AddCurve({{0, 50}, {100, 50}});
  MARKERBUNDLE symbol = doc->m_defMarker;
  symbol.size = 77;
  IntersectionPointsParams params(nullptr, &symbol, 1, -1, 1, 0, 1, 0, "X", "", "a", "", "-end", "", "", "", 0);
  symbol.size = 5;  // the caller's record changes; the command's copy does not
  EXPECT_EQ(params.Symbol.size, 77);
  EXPECT_EQ(params.TargetLayer, nullptr);
  const size_t layers = Layers().GetCount();
  ASSERT_TRUE(params.Run());
  EXPECT_EQ(params.IndexStartVal, -1);
  // A null layer lets the run make one and store it in TargetLayer, where the caller finds it
  // afterwards.
  ASSERT_NE(params.TargetLayer, nullptr);  // the layer the run made
  EXPECT_EQ(Layers().GetCount(), layers + 1);
  EXPECT_EQ(params.TargetLayer, Layers().GetLastLayer());
  CDisplayList* made = params.TargetLayer->GetDisplayList();
  int points = 0;
  for (POSITION pos = made->GetHeadPosition(); pos;) {
    DisplayObject* o = made->GetNextObject(pos);
    if (o->m_kind != DOK_POINT) continue;
    ++points;
    EXPECT_EQ(std::string(o->GetPIDLabel()->m_text.c_str()), "X-end");
    EXPECT_EQ(std::string(o->GetAttrib1().c_str()), "a");
    MARKERBUNDLE m;
    ASSERT_TRUE(o->GetMarkerBundle(&m));
    EXPECT_EQ(m.size, 77);
  }
  EXPECT_EQ(points, 1);  // the three curves meet in one point
}

// The diagonals cross at (50, 50), and the line at y = 10 meets them at (10, 10) and (90, 10). The
// index ends on the next free value, so a later run can carry on from it.
TEST_F(AreaOps, IntersectionPointsRecordCountsOnFromItsIndex)
{
  AddCurve({{0, 0}, {100, 100}});
  AddCurve({{0, 100}, {100, 0}});
  AddCurve({{0, 10}, {100, 10}});
  IntersectionPointsParams params(doc->GetActiveLayer(), &doc->m_defMarker, 1, 4, 1, 0, 0, 0, "P", "", "", "", "",
                                  "", "", "", 1);
  ASSERT_TRUE(params.Run());
  EXPECT_EQ(params.IndexStartVal, 7);  // three points: 4, 5, 6
  EXPECT_EQ(params.TargetLayer, doc->GetActiveLayer());
  EXPECT_EQ(Objects(DOK_CURVE).size(), 3u);  // kept
}

}  // namespace

namespace {

// The squares share x = 100 from y = 20 to 100 and overlap nowhere, so the united area is the full
// 20000. Two separate areas would give the same sum, so the count of one is what shows that they
// joined.
TEST_F(AreaOps, NeighboursSharingABorderUnite)
{
  AddSelectedSquare(0, 0, 100);
  AddSelectedSquare(100, 20, 100);  // touches along part of x = 100
  ASSERT_TRUE(RunUnionOfAreas(list, 0));
  const auto areas = Objects(DOK_AREA);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_NEAR(AreaOf(areas[0]), 20000, 1e-6);
}

}  // namespace

namespace {

// The document's new regions replace the active layer's old ones while
// "Add Regions" is off: the zones too.
TEST_F(AreaOps, RegionsReplacedByZonesComeBackWithTheSameUndo)
{
  CPlotDoc regionDoc;
  // Makes regionDoc the current document for the commands below. Being declared after it, the
  // scope ends first, while the document still exists.
  CurrentDocScope current(&regionDoc, nullptr);
  // The fixture's helpers work through list, so pointing it at this document redirects
  // AddSelectedSquare and Bytes as well.
  list = regionDoc.GetActiveLayer()->GetDisplayList();
  DL_Area* region = AddSquare(list, 5000, 5000, 100);
  // The flag is set by hand so that this square counts as an old region of the layer.
  region->m_flags |= DOF_REGION;
  DL_Area* source = AddSelectedSquare(0, 0, 1000);
  regionDoc.m_addRegions = false;
  const auto before = Bytes();
  // An inside buffer that makes nothing leaves the region alone.
  EXPECT_FALSE(CreateBufferZones(BZ_AREAS, -800, 0.01));
  // A depth of 800 from each side would need more than 1600 units across and the square has 1000,
  // so no zone came about to take the region's place.
  EXPECT_NE(list->FindObject(region), nullptr);
  Select(source);
  ASSERT_TRUE(CreateBufferZones(BZ_AREAS, 100, 0.01));
  EXPECT_EQ(list->FindObject(region), nullptr);  // replaced by the zone
  EXPECT_TRUE(regionDoc.m_addRegions);
  ASSERT_TRUE(UndoLastTransaction());
  // The lookup is by pointer, so the undo must put the same object back, along with the flag
  // checked next.
  EXPECT_NE(list->FindObject(region), nullptr);
  EXPECT_FALSE(regionDoc.m_addRegions);
  EXPECT_EQ(Bytes(), before);
}

}  // namespace

namespace {

TEST_F(AreaOps, AFailingPolygonOperationChangesNothing)
{
  AddSelectedSquare(0, 0, 100);
  AddSelectedSquare(50, 50, 100);
  // A third area that the polygon class cannot take (a corner at
  // infinity): its operation fails after the first difference was made.
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 5));
  const double inf = std::numeric_limits<double>::infinity();
  const GPOINT pts[5] = {{0, 0}, {inf, 0}, {inf, 1000}, {0, 1000}, {0, 0}};
  std::copy(pts, pts + 5, v);
  DL_Area* huge = CreateAreaObject(list, 0, 0, 1.0, v, 5, nullptr, 1, nullptr, nullptr, 0);
  ASSERT_NE(huge, nullptr);
  Select(huge);
  const auto before = Bytes();
  const int undo = doc->m_nUndoCount;
  const size_t layers = Layers().GetCount();
  SetOpIdOptions ids;
  // The first difference is already made when the infinite corner fails, so finished pieces have
  // to be discarded. The second call names no target layer, and the count below shows that no new
  // layer is left behind.
  EXPECT_FALSE(DifferenceOfAreas(doc->GetActiveLayer(), nullptr, nullptr, ids, false));
  EXPECT_FALSE(DifferenceOfAreas(nullptr, nullptr, nullptr, ids, false));
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_EQ(Layers().GetCount(), layers);
}

}  // namespace
