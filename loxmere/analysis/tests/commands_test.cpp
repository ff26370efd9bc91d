// The analysis commands on map objects: results, the sources they retire,
// one undo step each, and nothing lost when nothing can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "analysis/BufferZone.h"
#include "analysis/ConvexHull.h"
#include "analysis/IntersectionPoints.h"
#include "analysis/TriangulationVoronoi.h"
#include "analysis/area.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "list_bytes.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"

namespace {

// Runs the area, hull, crossing, triangulation and rerouting commands on small shapes and compares
// what they make with counts, areas and labels worked out beforehand. The helpers add an object to
// the active layer's list and select it, since a command is told a list or a target layer but not
// which objects to use; buffers are instead asked of the objects themselves. Several tests store
// Bytes(), run the command, check the list, undo once and expect the stored bytes again. The list
// pointer belongs to the current document, so it is fetched after the base SetUp and again
// whenever a test sets the document up anew.
class AnalysisCommands : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    g_nonInteractive = 1;
    list = doc->GetActiveLayer()->GetDisplayList();
  }

  // GetNextObject returns the object at pos and moves pos on, so the loop ends when pos becomes
  // null. An empty list gives 0.
  int Count(int kind) const
  {
    int n = 0;
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (list->GetNextObject(pos)->m_kind == kind) ++n;
    return n;
  }
  DL_Curve* AddCurve(std::vector<GPOINT> pts)
  {
    // The block is handed to CreateCurveObject and not freed here. Nothing closes the curve: a
    // ring has to repeat its first point in pts.
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * pts.size()));
    std::copy(pts.begin(), pts.end(), v);
    DL_Curve* c = CreateCurveObject(list, 0, 1.0, v, static_cast<int>(pts.size()), nullptr, nullptr, 1);
    Select(c);
    return c;
  }
  DL_Point* AddPoint(GPOINT p)
  {
    DL_Point* pt = CreatePointObject(list, p, nullptr, 0, 1, 0, -1);
    Select(pt);
    return pt;
  }
  DL_Area* AddSelectedSquare(int x, int y, int size)
  {
    DL_Area* a = AddSquare(list, x, y, size);
    Select(a);
    return a;
  }

  // The list as stored, but for the selection (undo brings objects back
  // unselected): the selection bits are cleared while it is written.
  std::vector<unsigned char> Bytes() { return lxtest::BytesIgnoringSelection(*list); }

  CDisplayList* list = nullptr;
};

TEST_F(AnalysisCommands, UnionOfTwoOverlappingAreasIsOneUndoStep)
{
  AddSelectedSquare(0, 0, 100);
  AddSelectedSquare(50, 50, 100);
  // Taken after both squares are in the list, so it is the state that a single undo has to bring
  // back.
  const auto before = Bytes();
  ASSERT_TRUE(RunUnionOfAreas(list, 0));
  ASSERT_EQ(Count(DOK_AREA), 1);
  POSITION head = list->GetHeadPosition();
  auto* u = static_cast<DL_Area*>(list->GetNextObject(head));
  EXPECT_TRUE(u->IsSelected());
  // Two squares of 10000 overlap in a 50 by 50 corner: 20000 - 2500 = 17500. The absolute value
  // leaves the direction of the ring open.
  EXPECT_NEAR(std::fabs(PolygonSignedArea(u->m_pVertices, u->m_nVertices)),
              100 * 100 * 2 - 50 * 50, 1e-6);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Count(DOK_AREA), 2);
  const auto after = Bytes();
  // The sizes have to agree before the loop, which indexes both arrays with the same i.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) {
      // Only the first differing byte is reported, because one shift would make almost all later
      // bytes differ too.
      ADD_FAILURE() << "first difference at " << i << ": " << int(after[i]) << " vs " << int(before[i]);
      break;
    }
}

TEST_F(AnalysisCommands, UnionKeepingOriginalsAndDisjointAreas)
{
  AddSelectedSquare(0, 0, 100);
  AddSelectedSquare(50, 50, 100);
  ASSERT_TRUE(RunUnionOfAreas(list, 1));  // keep the originals
  // Two originals and their union make three areas.
  EXPECT_EQ(Count(DOK_AREA), 3);
  // Starts a second scenario on a fresh document. These are the base class versions, which know
  // nothing of the list member, so it has to be fetched again before the next AddSelectedSquare.
  lxtest::DocFixture::TearDown();
  lxtest::DocFixture::SetUp();
  list = doc->GetActiveLayer()->GetDisplayList();
  DL_Area* a = AddSelectedSquare(0, 0, 10);
  DL_Area* b = AddSelectedSquare(500, 500, 10);
  // The squares lie 490 apart, so there is nothing to unite. The command reports failure and
  // leaves both areas in the list, but it does clear their selection.
  EXPECT_FALSE(RunUnionOfAreas(list, 0));
  EXPECT_EQ(Count(DOK_AREA), 2);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
}

// The first two squares do overlap, so a command that worked pair by pair could already have made
// a common part before it reached the third. The stored bytes show that no such part is left
// behind.
TEST_F(AnalysisCommands, IntersectionWhoseThirdMeetsNoneChangesNothing)
{
  AddSelectedSquare(0, 0, 100);
  AddSelectedSquare(50, 50, 100);
  AddSelectedSquare(900, 900, 10);
  const auto before = Bytes();
  // The message is expected in ui.dialogs, so the command runs with g_nonInteractive at 0.
  // Clearing the record first makes the later count of one belong to this call alone.
  g_nonInteractive = 0;
  ui.dialogs.clear();
  EXPECT_FALSE(RunIntersectAreas(list, 0));
  g_nonInteractive = 1;
  EXPECT_EQ(Bytes(), before);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "The areas don't intersect");
}

TEST_F(AnalysisCommands, IntersectionOfTwoMakesTheCommonPart)
{
  AddSelectedSquare(0, 0, 100);
  AddSelectedSquare(50, 50, 100);
  ASSERT_TRUE(RunIntersectAreas(list, 0));
  ASSERT_EQ(Count(DOK_AREA), 1);
  POSITION pos = list->GetHeadPosition();
  auto* a = static_cast<DL_Area*>(list->GetNextObject(pos));
  // The squares cover 0 to 100 and 50 to 150 on both axes, so they share 50 by 50 = 2500.
  EXPECT_NEAR(std::fabs(PolygonSignedArea(a->m_pVertices, a->m_nVertices)), 2500,
              1e-6);
}

TEST_F(AnalysisCommands, HullPerGroupOfThreePointsReplacesThem)
{
  AddPoint({0, 0});
  AddPoint({100, 0});
  AddPoint({0, 100});
  const auto before = Bytes();
  SetOpIdOptions ids;
  // The true after the layer asks for one hull round the whole selection; with false each object
  // gets its own. The last argument tells whether the sources are kept, so the false here has the
  // three points removed.
  ASSERT_TRUE(CreateConvexHulls(doc->GetActiveLayer(), true, &doc->m_defLine, &doc->m_defFill, ids, false));
  EXPECT_EQ(Count(DOK_POINT), 0);
  ASSERT_EQ(Count(DOK_AREA), 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), before);
}

// The points lie on the line y = x, so their hull would have no area. The target is null, which in
// the tests of crossings below makes a new layer; here the layer count has to stay as it was, and
// the points must survive although the sources are not to be kept.
TEST_F(AnalysisCommands, CollinearGroupMakesNothingAndRemovesNothing)
{
  AddPoint({0, 0});
  AddPoint({10, 10});
  AddPoint({20, 20});
  const int layers = static_cast<int>(Layers().GetCount());
  const auto before = Bytes();
  SetOpIdOptions ids;
  EXPECT_FALSE(CreateConvexHulls(nullptr, true, &doc->m_defLine, &doc->m_defFill, ids, false));
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(static_cast<int>(Layers().GetCount()), layers);
}

TEST_F(AnalysisCommands, HullPerObjectGetsIndexedIdentifiers)
{
  AddCurve({{0, 0}, {50, 0}, {20, 40}});
  AddCurve({{100, 0}, {150, 0}, {120, 40}});
  SetOpIdOptions ids;
  // With idMethod 1 the identifier is prefix, running number and suffix. Numbering starts at
  // indexStart and goes up by one per hull: the first curve gives H7x and the second H8x. Slot 2
  // of prefix and suffix is the one that reaches the first attribute here.
  ids.idMethod = 1;
  ids.indexStart = 7;
  ids.setAttrib1 = true;
  ids.prefix[2] = "H";
  ids.suffix[2] = "x";
  ASSERT_TRUE(CreateConvexHulls(doc->GetActiveLayer(), false, &doc->m_defLine, &doc->m_defFill, ids, true));
  std::vector<std::string> names;
  // The kept curves are in the same list, so only areas are asked for their attribute. The names
  // come out in list order, which ties the numbering to the order of the source curves.
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_AREA) names.push_back(o->GetAttrib1().c_str());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"H7x", "H8x"}));
  EXPECT_EQ(Count(DOK_CURVE), 2);  // kept
}

// The three curves cross pairwise, and each pair meets at (0, 0). The three equal crossings have
// to become one point, whose label names each source once and in order.
TEST_F(AnalysisCommands, ThreeCurvesThroughOnePointNameAllSources)
{
  DL_Curve* a = AddCurve({{-10, 0}, {10, 0}});
  DL_Curve* b = AddCurve({{0, -10}, {0, 10}});
  DL_Curve* c = AddCurve({{-10, -10}, {10, 10}});
  SetIDLabel(nullptr, a, "A", true, false, nullptr);
  SetIDLabel(nullptr, b, "B", true, false, nullptr);
  SetIDLabel(nullptr, c, "C", true, false, nullptr);
  // All three are selected again once the labels are set, because the command is given only a
  // target layer and no sources.
  for (DisplayObject* o : {static_cast<DisplayObject*>(a), static_cast<DisplayObject*>(b), static_cast<DisplayObject*>(c)})
    Select(o);
  SetOpIdOptions ids;
  // With idMethod 2 the label is built from the labels of the sources instead of a running number.
  ids.idMethod = 2;
  ASSERT_TRUE(CreateIntersectionPoints(doc->GetActiveLayer(), &doc->m_defMarker, ids, true));
  ASSERT_EQ(Count(DOK_POINT), 1);
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind != DOK_POINT) continue;
    ASSERT_NE(o->GetPIDLabel(), nullptr);
    EXPECT_STREQ(o->GetPIDLabel()->m_text.c_str(), "Intersection of A and B and C");
  }
}

// The curves run parallel at y = 0 and y = 5. The null target asks for a new layer, and that layer
// stays even though no point is made. It leaves no undo step, does not become the active layer and
// brings up no message.
TEST_F(AnalysisCommands, NoCrossingMakesNothingButKeepsTheNewLayer)
{
  AddCurve({{0, 0}, {10, 0}});
  AddCurve({{0, 5}, {10, 5}});
  const int layers = static_cast<int>(Layers().GetCount());
  PlotLayer* active = doc->GetActiveLayer();
  const int undo = doc->m_nUndoCount;
  ui.dialogs.clear();
  SetOpIdOptions ids;
  EXPECT_FALSE(CreateIntersectionPoints(nullptr, &doc->m_defMarker, ids, false));
  EXPECT_EQ(static_cast<int>(Layers().GetCount()), layers + 1);
  EXPECT_EQ(doc->GetActiveLayer(), active);
  EXPECT_EQ(doc->m_nUndoCount, undo);
  EXPECT_EQ(Count(DOK_CURVE), 2);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(AnalysisCommands, CrossingsOnANewLayerAndLockedTargets)
{
  // The two diagonals cross once, at (5, 5).
  AddCurve({{0, 0}, {10, 10}});
  AddCurve({{0, 10}, {10, 0}});
  const int layers = static_cast<int>(Layers().GetCount());
  SetOpIdOptions ids;
  ASSERT_TRUE(CreateIntersectionPoints(nullptr, &doc->m_defMarker, ids, false));
  EXPECT_EQ(static_cast<int>(Layers().GetCount()), layers + 1);
  EXPECT_EQ(Count(DOK_CURVE), 0);  // removed with undo
  // One undo takes back both halves of the command: the new layer goes and the two removed curves
  // return. The second part of the test counts on those curves being there again.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(static_cast<int>(Layers().GetCount()), layers);
  EXPECT_EQ(Count(DOK_CURVE), 2);

  PlotLayer* locked = Layers().AddLayer("Locked", false);
  // A locked layer is refused as a target by both commands, and the source curves have to stay
  // although the last argument would have them removed.
  locked->m_flags |= PLF_LOCKED;
  ui.dialogs.clear();
  EXPECT_FALSE(CreateIntersectionPoints(locked, &doc->m_defMarker, ids, false));
  EXPECT_FALSE(CreateConvexHulls(locked, true, &doc->m_defLine, &doc->m_defFill, ids, false));
  EXPECT_EQ(Count(DOK_CURVE), 2);
}

TEST_F(AnalysisCommands, TriangulationOfFivePointsIsFourTrianglesAndUndoes)
{
  // Four corners of a square and one point inside. With n points, h of them on the hull, a
  // triangulation has 2n - 2 - h triangles: 10 - 2 - 4 = 4.
  for (GPOINT p : {GPOINT{0, 0}, GPOINT{100, 0}, GPOINT{100, 100}, GPOINT{0, 100}, GPOINT{50, 40}}) AddPoint(p);
  const auto before = Bytes();
  SetOpIdOptions ids;
  ASSERT_TRUE(CreateTriangulation(false, false, 0, doc->GetActiveLayer(), &doc->m_defLine, &doc->m_defFill,
                                  &doc->m_defMarker, ids, false));
  EXPECT_EQ(Count(DOK_POINT), 0);
  ASSERT_EQ(Count(DOK_AREA), 4);
  double total = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    auto* a = static_cast<DL_Area*>(list->GetNextObject(pos));
    total += std::fabs(PolygonSignedArea(a->m_pVertices, a->m_nVertices));
  }
  // The triangles have to tile the hull, the 100 by 100 square. A gap would make the sum smaller
  // and an overlap larger, which the count of four alone would not show.
  EXPECT_NEAR(total, 10000, 1e-6);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(AnalysisCommands, ThiessenCellsFillTheBoxAndCarryTheirSitesIds)
{
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      // The middle row is moved by 30, so x runs from 0 to 230 and neighbouring sites no longer
      // form rectangles, whose four corners would lie on one circle. The labels run from P0 to P8
      // as 3 * y + x.
      DL_Point* p = AddPoint({x * 100.0 + (y == 1 ? 30 : 0), y * 100.0});
      SetIDLabel(nullptr, p, ("P" + std::to_string(3 * y + x)).c_str(), true, false, nullptr);
      Select(p);
    }
  SetOpIdOptions ids;
  ids.idMethod = 2;
  // The first argument chooses Thiessen cells over triangles, and the null target puts them on a
  // new layer.
  ASSERT_TRUE(CreateTriangulation(true, false, 0, nullptr, &doc->m_defLine, &doc->m_defFill, &doc->m_defMarker, ids,
                                  true));
  PlotLayer* made = nullptr;
  for (POSITION pos = Layers().GetHeadPosition(); pos;) {
    PlotLayer* l = Layers().GetNextLayer(pos);
    // The command does not return its layer, so it is found as the one that is not active. The
    // sites stay on the active layer, which keeps the two lists apart.
    if (l != doc->GetActiveLayer()) made = l;
  }
  ASSERT_NE(made, nullptr);
  double total = 0;
  int cells = 0, named = 0;
  for (POSITION pos = made->GetDisplayList()->GetHeadPosition(); pos;) {
    DisplayObject* o = made->GetDisplayList()->GetNextObject(pos);
    if (o->m_kind != DOK_AREA) continue;
    auto* a = static_cast<DL_Area*>(o);
    // The sites span 230 by 200, so the box is 253 by 220 and the cells have to add up to 55660. A
    // missing or overlapping cell would change that sum.
    total += std::fabs(PolygonSignedArea(a->m_pVertices, a->m_nVertices));
    ++cells;
    if (a->GetPIDLabel() && a->GetPIDLabel()->m_text.c_str()[0] == 'P') ++named;
  }
  EXPECT_EQ(cells, 9);
  EXPECT_EQ(named, 9);
  // The box: the sites' extent with 5 % on each side.
  EXPECT_NEAR(total, 230 * 1.1 * 200 * 1.1, 1e-6);
  EXPECT_EQ(Count(DOK_POINT), 9);  // kept
}

// Point output: each end of the clipped Voronoi edges once, in the order the
// edges give them, a point within 1e-6 of one already taken left out. Sites
// on a lattice give many vertices that several edges share.
TEST_F(AnalysisCommands, ThiessenPointsAreTheEdgeEndsOnceEachInEdgeOrder)
{
  // The fixed seed gives the same sites on each run, so a failure can be repeated.
  std::mt19937 rng(87);
  std::uniform_real_distribution<double> at(0, 5000);
  std::vector<GPOINT> sites;
  for (int i = 0; i < 300; ++i) sites.push_back({at(rng), at(rng)});
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) sites.push_back({6000 + x * 50.0, y * 50.0});
  // The engine is run here directly on the same sites, in the same order, as the command will use.
  // Its segments give the expected points, and the command is then compared with them.
  CTriangulationVoronoi engine(true);
  for (const GPOINT& p : sites) engine.AddSite(p, AddPoint(p));
  // Has to be set before Run, since the segments are read once it has finished.
  engine.collectSegments = true;
  ASSERT_TRUE(engine.Run());
  std::vector<GPOINT> expected;
  for (const auto& seg : engine.Segments())
    for (const GPOINT& p : {seg.a, seg.b}) {
      bool seen = false;
      // Both coordinates have to be within 1e-6 of a point already taken. The first of such a
      // group is kept with its own coordinates, so the order of the segments decides which one
      // survives.
      for (const GPOINT& q : expected) seen = seen || (std::fabs(q.x - p.x) < 1e-6 && std::fabs(q.y - p.y) < 1e-6);
      if (!seen) expected.push_back(p);
    }
  ASSERT_GT(expected.size(), sites.size());
  // Each segment has two ends, so fewer points than twice the segments proves that some ends were
  // shared and dropped. Without this the test could pass with no duplicates at all.
  ASSERT_LT(expected.size(), 2 * engine.Segments().size());
  SetOpIdOptions ids;
  ASSERT_TRUE(CreateTriangulation(true, false, 2, doc->GetActiveLayer(), &doc->m_defLine, &doc->m_defFill,
                                  &doc->m_defMarker, ids, true));
  std::vector<GPOINT> made;
  int index = 0;
  for (POSITION pos = list->GetHeadPosition(); pos; ++index) {
    DisplayObject* o = list->GetNextObject(pos);
    // The 300 + 144 sites were added first and are kept, so they fill the first 444 places. What
    // follows has to be output points only.
    if (index < static_cast<int>(sites.size())) continue;  // the sites, kept
    ASSERT_EQ(o->m_kind, DOK_POINT);
    GPOINT c;
    o->GetCenter(&c);
    made.push_back(c);
  }
  ASSERT_EQ(made.size(), expected.size());
  for (size_t i = 0; i < made.size(); ++i) {
    // Compared exactly, not within a tolerance: the command has to give the same points as the
    // engine, in the same order.
    EXPECT_EQ(made[i].x, expected[i].x) << i;
    EXPECT_EQ(made[i].y, expected[i].y) << i;
  }
}

TEST_F(AnalysisCommands, FigureEightIsReroutedAndUndone)
{
  // The ring crosses itself at (50, 50). Its two lobes run in opposite directions, so the signed
  // area of the whole is 0 and says nothing about its size.
  const std::vector<GPOINT> eight{{0, 0}, {100, 100}, {100, 0}, {0, 100}, {0, 0}};
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * eight.size()));
  std::copy(eight.begin(), eight.end(), v);
  DL_Area* a = CreateAreaObject(list, 0, 0, 1.0, v, 5, nullptr, 1, nullptr, nullptr, 1);
  ASSERT_NE(a, nullptr);
  Select(a);
  const auto before = Bytes();
  g_nonInteractive = 0;
  ui.dialogs.clear();
  ASSERT_TRUE(RerouteSelfIntersectingAreas(list));
  g_nonInteractive = 1;
  // Read through the old pointer, since the command changes the area in place and may split it
  // into several rings.
  const std::vector<int> counts = a->RingCountVector();
  EXPECT_FALSE(PolyPolygonSelfIntersects(a->m_pVertices, a->m_nVertices, counts.data(),
                                         static_cast<int>(counts.size())));
  double area = 0;
  int at = 0;
  for (int c : counts) {
    // The rings lie one after another in m_pVertices, so at is the start of the current one.
    // Taking the absolute value ring by ring keeps the lobes from cancelling: 2500 + 2500 = 5000.
    area += std::fabs(PolygonSignedArea(a->m_pVertices + at, c));
    at += c;
  }
  EXPECT_NEAR(area, 5000, 1e-6);  // the two triangles of the bow tie
  ASSERT_EQ(ui.dialogs.size(), 1u);
  // rfind with position 0 can only match at the start, so this is a test for the prefix.
  EXPECT_EQ(ui.dialogs[0].text.rfind("1 self-intersecting areas rerouted.", 0), 0u);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(AnalysisCommands, ObjectsBuildTheirZonesOnTheKernel)
{
  // The builders are installed before the first CreateBuffer call.
  InstallBufferBuilders();
  DL_Area* square = AddSquare(list, 0, 0, 100);
  DL_Curve* curve = AddCurve({{300, 0}, {400, 0}});
  DL_Point* point = AddPoint({600, 0});
  CDisplayList& zones = *Layers().AddLayer("Zones", false)->GetDisplayList();
  // The zone width of 10 is a ground distance, while the vertices are in page units. The expected
  // areas need the converted width.
  const double page = CurrentObjectDocumentOrDefault().GroundDistanceToPage({0, 0}, 10);
  ASSERT_GT(page, 0);
  // The second argument is a mask of object kinds: 1 for points, 2 for areas, 4 for curves. An
  // area asked with 4 | 1 makes nothing and returns false, so zones is still empty after this
  // line.
  EXPECT_FALSE(square->CreateBuffer(&zones, 4 | 1, 10, 0.01));  // not its kind
  ASSERT_TRUE(square->CreateBuffer(&zones, 2, 10, 0.01));
  ASSERT_TRUE(curve->CreateBuffer(&zones, 4, 10, 0.01));
  ASSERT_TRUE(point->CreateBuffer(&zones, 1, 10, 0.01));
  std::vector<DL_Area*> made;
  for (POSITION pos = zones.GetHeadPosition(); pos;) {
    DisplayObject* o = zones.GetNextObject(pos);
    ASSERT_EQ(o->m_kind, DOK_AREA);
    made.push_back(static_cast<DL_Area*>(o));
  }
  ASSERT_EQ(made.size(), 3u);
  const double d = page;
  // A zone is the shape, a strip of width d along its sides and round corners that add up to one
  // full circle. If d were 10, the square would give 4000 + 314 + 10000 = 14314. The line has
  // strips on two sides and half a circle at each end, and the point is just the circle. Round
  // parts are polygons, hence the tolerance of one percent.
  const double expected[3] = {4 * 100 * d + M_PI * d * d + 100 * 100, 2 * 100 * d + M_PI * d * d, M_PI * d * d};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(std::fabs(PolygonSignedArea(made[i]->m_pVertices, made[i]->m_nVertices)), expected[i],
                0.01 * expected[i])
        << i;
    EXPECT_TRUE(made[i]->m_flags & 0x10) << i;  // a region
  }
}

}  // namespace
