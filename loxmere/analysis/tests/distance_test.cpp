// Distance measures: great-circle distances against the projection
// library's geodesic program on the same sphere, planar distances without a
// coordinate system, the nearest-stop walk and its ties, the travel legs,
// the location lists, and the closest neighbour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "analysis/DistanceByListDlg.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "projection/Projection.h"

namespace {

// Length of a degree of arc in each unit, codes 1..15.
const double kPerDegree[15] = {69.172,           111.3228969,       111322.8969,       11132289.69,
                               111322896.9,      365232.613065396,  365231.87091275,   121742.72004983999,
                               60.10955556155246, 4382737.92179424, 553376.0002265354, 5533.760002265354,
                               22135.04000906587, 1,                0.01747338711664752};

struct Pair {
  double lon1, lat1, lon2, lat2;
};

// Metres along the sphere whose degree is 111322.8969 m, from geod.
std::vector<double> GeodMetres(const std::vector<Pair>& pairs, double radius)
{
  char name[] = "/tmp/lx_geod_XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  for (const Pair& p : pairs) std::fprintf(f, "%.17g %.17g %.17g %.17g\n", p.lat1, p.lon1, p.lat2, p.lon2);
  std::fclose(f);
  char command[512];
  std::snprintf(command, sizeof command, "geod +a=%.17g +es=0 -I -f %%.15f -F %%.17g < %s", radius, name);
  FILE* out = popen(command, "r");
  std::vector<double> metres;
  char line[512];
  while (out && std::fgets(line, sizeof line, out)) {
    std::istringstream in(line);
    double a, b, d;
    in >> a >> b >> d;
    metres.push_back(d);
  }
  if (out) pclose(out);
  std::remove(name);
  return metres;
}

TEST(GreatCircle, TheTableOverEveryUnitEqualsTheGeodesicProgram)
{
  std::vector<Pair> pairs{{20, 10, 20.000001, 10.000002}, {0, 0, 0, 2e-6},  {0, 0, 179.5, 0.3},
                          {-122.4, 37.8, 139.7, 35.7},    {10, 89, 100, 89}, {0, -45, 0, 45}};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> lon(-180, 180), lat(-89, 89);
  for (int i = 0; i < 40; ++i) pairs.push_back({lon(rng), lat(rng), lon(rng), lat(rng)});
  const double radius = 111322.8969 * 180 / M_PI;
  const std::vector<double> metres = GeodMetres(pairs, radius);
  ASSERT_EQ(metres.size(), pairs.size()) << "geod (proj-bin) is needed";
  for (size_t i = 0; i < pairs.size(); ++i) {
    const double degrees = metres[i] / radius * 180 / M_PI;
    for (int unit = 1; unit <= 15; ++unit) {
      const double ours = MapPositionDistance(0, unit, {pairs[i].lon1, pairs[i].lat1}, {pairs[i].lon2, pairs[i].lat2});
      const double expected = degrees * kPerDegree[unit - 1];
      ASSERT_TRUE(std::isfinite(ours));
      EXPECT_NEAR(ours, expected, 1e-9 * expected) << "pair " << i << " unit " << unit;
    }
  }
}

TEST(GreatCircle, TinySeparationsAreFiniteAndEqualPlacesAreZero)
{
  const double d = MapPositionDistance(0, 3, {-100.0, 40.0}, {-100.000002, 40.000002});
  EXPECT_TRUE(std::isfinite(d));
  EXPECT_GT(d, 0);
  EXPECT_EQ(MapPositionDistance(0, 1, {5, 5}, {5 + 5e-7, 5 - 5e-7}), 0);
  // Without a coordinate system: plain map units.
  EXPECT_DOUBLE_EQ(MapPositionDistance(-1, 1, {0, 0}, {3, 4}), 5);
}

class Distances : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    g_nonInteractive = 1;
    list = doc->GetActiveLayer()->GetDisplayList();
  }
  DL_Point* Point(double x, double y, const char* pid = nullptr, CDisplayList* into = nullptr)
  {
    CDisplayList* l = into ? into : list;
    DL_Point* p = CreatePointObject(l, GPOINT{x, y}, nullptr, 0, 1, 0, -1);
    if (pid) SetIDLabel(nullptr, p, pid, true, false, nullptr);
    return p;
  }
  TravelStop Stop(double x, double y, const char* name)
  {
    TravelStop s;
    s.object = Point(x, y, name);
    EXPECT_TRUE(MakeTravelStop(*doc, s.object, s));
    return s;
  }
  CDisplayList* list = nullptr;
};

TEST_F(Distances, ShortestPathTiesGoToTheEarlierStopAndTheReturnLegIsLast)
{
  std::vector<TravelStop> stops{Stop(0, 0, "P1"), Stop(0, 10, "P2"), Stop(10, 0, "P3"), Stop(10, 10, "P4")};
  std::vector<TripLeg> legs;
  std::vector<GPOINT> trace;
  ASSERT_TRUE(CalculateShortestPath(*doc, stops, 0, true, false, "%.2f", legs, trace));
  ASSERT_EQ(legs.size(), 4u);
  EXPECT_EQ(legs[0].to, "P2");  // P2 and P3 are equally far: P2 comes first
  EXPECT_EQ(legs[1].to, "P4");
  EXPECT_EQ(legs[2].to, "P3");
  EXPECT_EQ(legs[3].to, "P1");
  EXPECT_DOUBLE_EQ(legs[3].total, 40);
  ASSERT_EQ(trace.size(), 5u);
  EXPECT_EQ(trace.front(), trace.back());
}

TEST_F(Distances, TheOptimalStartIgnoresTheReturnLeg)
{
  // On a line: from an end the walk is 10, from the middle 15.
  std::vector<TravelStop> stops{Stop(5, 0, "M"), Stop(0, 0, "L"), Stop(10, 0, "R")};
  EXPECT_DOUBLE_EQ(GreedyTourLength(*doc, stops, 0), 15);
  EXPECT_DOUBLE_EQ(GreedyTourLength(*doc, stops, 1), 10);
  EXPECT_EQ(OptimalStartingStop(*doc, stops), 1);
  EXPECT_EQ(OptimalStartingStop(*doc, {}), -1);
}

TEST_F(Distances, NearestStopOverNothingAndTies)
{
  GPOINT at{-1, -1};
  double d = 0;
  EXPECT_EQ(NearestStop(*doc, {}, {0, 0}, &at, &d), -1);
  EXPECT_EQ(at.x, -1);
  EXPECT_EQ(d, 1e300);
  std::vector<TravelStop> stops{Stop(3, 0, "A"), Stop(0, 3, "B")};
  EXPECT_EQ(NearestStop(*doc, stops, {0, 0}, &at, &d), 0);
  EXPECT_DOUBLE_EQ(d, 3);
}

TEST_F(Distances, TravelLegsTraceAndReport)
{
  std::vector<DisplayObject*> objects{Point(0, 0, "A"), Point(30, 40, "B"), Point(30, 0, "C")};
  std::vector<TripLeg> legs;
  std::vector<GPOINT> trace;
  ASSERT_TRUE(CalculateTravelDistance(*doc, objects, {"A", "B", "C"}, true, "%.1f", legs, trace));
  ASSERT_EQ(legs.size(), 2u);
  EXPECT_EQ(legs[0].from, "A (0.0, 0.0)");
  EXPECT_DOUBLE_EQ(legs[0].distance, 50);
  EXPECT_DOUBLE_EQ(legs[1].total, 90);
  std::vector<int> widths;
  const std::string text = TripReportText(legs, "%.1f", "Unknown", widths);
  // Map y runs opposite to the logical page y of a new document.
  EXPECT_NE(text.find("A (0.0, 0.0)\tB (30.0, -40.0)\t50.0\t50.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nEntire trip:      \t90.0\nDistance units: \tUnknown\n"), std::string::npos);
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_EQ(widths[0], 15);
  EXPECT_EQ(widths[1], 30);
  // The trace stays as one creation step; a second calculation replaces it.
  DisplayObject* mark = objects.back()->GetPIDLabel();
  DisplayObject* first = FormatTravelTrace(list, trace, "A", "C", "90.0", "unknown units");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first->GetSIDLabel()->m_text.c_str()),
            "Trace of travel originated from A and ended at C with total distance of 90.0 unknown units");
  RemoveTravelTrace(doc.get(), list, mark);
  DisplayObject* second = FormatTravelTrace(list, trace, "A", "C", "90.0", "unknown units");
  CommitTravelTrace(list, mark);
  int curves = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (list->GetNextObject(pos)->m_kind == DOK_CURVE) ++curves;
  EXPECT_EQ(curves, 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list->FindObject(second), nullptr);
}

TEST_F(Distances, LocationListsSkipObjectsWithoutAPlaceAndSortByName)
{
  Point(0, 0, "Sb");
  Point(5, 5, "Sa");
  // A curve whose centroid was never computed still has one; an area
  // without vertices has no reference point only through its kind: use a
  // text, which never takes part, and an ID-less point named by position.
  Point(7, 8);
  list->AddObject(MakeTextObject(DOK_TEXT, "not a place", RECT{0, 0, 5, 5}));
  const auto rows = FillLocationList(doc.get(), false, nullptr);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "Sa");
  EXPECT_EQ(rows[1].name, "Sb");
  EXPECT_EQ(rows[2].name.front(), '{');
}

TEST(LocationList, AddingRemovingAndMovingRows)
{
  auto make = [](std::initializer_list<std::pair<const char*, bool>> rows) {
    CLocationList l;
    for (auto& [n, s] : rows) l.rows.push_back({n, nullptr, s});
    return l;
  };
  auto names = [](const CLocationList& l) {
    std::string s;
    for (const auto& r : l.rows) s += r.name + " ";
    return s;
  };
  // a selected first row takes no top place: the next selected row goes above it
  CLocationList l = make({{"S1", true}, {"S2", false}, {"S3", true}});
  l.MoveSelectedToTop();
  EXPECT_EQ(names(l), "S3 S1 S2 ");
  // and a selected last row no bottom place
  l = make({{"S1", true}, {"S2", false}, {"S3", true}});
  l.MoveSelectedToBottom();
  EXPECT_EQ(names(l), "S2 S3 S1 ");
  l = make({{"S1", false}, {"S2", true}, {"S3", true}});
  l.MoveSelectedToTop();
  EXPECT_EQ(names(l), "S2 S3 S1 ");
  l = make({{"S1", false}, {"S2", true}, {"S1", false}});
  l.MoveSelectedUp();
  EXPECT_EQ(names(l), "S2 S1 ");
  l = make({{"S1", false}, {"S2", true}, {"S3", true}});
  l.RemoveSelected();
  EXPECT_EQ(names(l), "S1 ");
  EXPECT_TRUE(l.rows[0].selected);
  CLocationList stops;
  stops.Append({"S1", nullptr, false});
  stops.Append({"S1", nullptr, false});
  stops.Append({"S2", nullptr, false});
  stops.Append({"S1", nullptr, false});
  EXPECT_EQ(names(stops), "S1 S2 S1 ");
  stops.rows[0].selected = true;
  EXPECT_FALSE(stops.CanMoveUp());
  EXPECT_TRUE(stops.CanMoveDown());
}

TEST_F(Distances, ClosestNeighbourTiesToTheEarlierAndNeverFindsHiddenPoints)
{
  DisplayObject* source = Point(0, 0, "Src");
  DisplayObject* hidden = Point(1, 0, "Hidden");
  hidden->m_flags |= DOF_HIDDEN;
  DisplayObject* a = Point(0, 5, "A");
  Point(5, 0, "B");
  Point(0, 2);  // no PID: not a candidate
  double d = 0;
  PlotLayer* layer = nullptr;
  EXPECT_EQ(FindClosestNeighbor(doc.get(), source, false, &d, &layer), a);
  EXPECT_DOUBLE_EQ(d, 5);
  EXPECT_EQ(layer, doc->GetActiveLayer());
  // A point at the source's own place is found at 0.
  DisplayObject* twin = Point(0, 0, "Twin");
  EXPECT_EQ(FindClosestNeighbor(doc.get(), source, true, &d, &layer), twin);
  EXPECT_EQ(d, 0);
}

// The index of a dialog gives what the scan gives: random points on a grid
// of whole units (many ties), planar and on the sphere, each point the
// source once.
TEST_F(Distances, TheNeighbourIndexFindsWhatTheScanFinds)
{
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> coord(-20, 20);
  std::vector<DisplayObject*> points;
  for (int i = 0; i < 300; ++i) {
    const std::string pid = "P" + std::to_string(i);
    points.push_back(Point(coord(rng), coord(rng), i % 7 == 3 ? nullptr : pid.c_str()));
    if (i % 11 == 5) points.back()->m_flags |= DOF_HIDDEN;
  }
  for (int kind : {-1, 0}) {
    doc->m_mapFrame.coordSystem.params.type = kind;
    CNeighborIndex index;
    index.Build(doc.get(), false);
    EXPECT_TRUE(index.IsBuiltFor(doc.get(), false));
    EXPECT_FALSE(index.IsBuiltFor(doc.get(), true));
    for (DisplayObject* source : points) {
      double d1 = 0, d2 = 0;
      PlotLayer *l1 = nullptr, *l2 = nullptr;
      DisplayObject* scan = FindClosestNeighbor(doc.get(), source, false, &d1, &l1);
      DisplayObject* indexed = index.Find(source, &d2, &l2);
      ASSERT_EQ(indexed, scan) << "kind " << kind;
      EXPECT_EQ(d2, d1);
      EXPECT_EQ(l2, l1);
    }
  }
  doc->m_mapFrame.coordSystem.params.type = -1;
}

TEST(PointIndex, NearestWithTiesToTheSmallerOrderAndSkippedEntries)
{
  std::vector<CPointIndex::Entry> entries;
  const double at[5][2] = {{3, 0}, {0, 3}, {-3, 0}, {0, -3}, {10, 10}};
  for (int i = 0; i < 5; ++i) {
    CPointIndex::Entry e;
    e.p[0] = at[i][0];
    e.p[1] = at[i][1];
    e.order = 4 - i;  // the last one met in a scan comes first
    entries.push_back(e);
  }
  CPointIndex index(entries);
  const double q[3] = {0, 0, 0};
  auto key = [&](int i, int skipOrder) {
    const CPointIndex::Entry& e = index.At(i);
    if (e.order == skipOrder) return 1e300;
    return e.p[0] * e.p[0] + e.p[1] * e.p[1];
  };
  double best = 0;
  int found = index.Nearest(q, [&](int i) { return key(i, -1); }, &best);
  ASSERT_GE(found, 0);
  EXPECT_EQ(index.At(found).order, 1);  // four at 3: the smallest order
  EXPECT_EQ(best, 9);
  found = index.Nearest(q, [&](int i) { return key(i, 1); });
  EXPECT_EQ(index.At(found).order, 2);
  EXPECT_EQ(CPointIndex().Nearest(q, [](int) { return 0.0; }), -1);
}

}  // namespace

namespace {

class ProjectedDistances : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    g_nonInteractive = 0;
    list = doc->GetActiveLayer()->GetDisplayList();
    CProjection& cs = doc->m_mapFrame.coordSystem;
    InitAlbersMetreProjection(&cs);
    ASSERT_TRUE(cs.CreateHandle());
    // Page units as metres of the projection around its origin.
    doc->m_mapFrame.pageMapRect = GRECT{0, 0, 1000, 1000};
    doc->m_mapFrame.mapRect = GRECT{0, 1000, 1000, 0};
  }
  void TearDown() override
  {
    g_nonInteractive = 1;
    DocFixture::TearDown();
  }
  CDisplayList* list = nullptr;
};

TEST_F(ProjectedDistances, APlaceOutsideTheProjectionIsReportedByName)
{
  DL_Point* inside = CreatePointObject(list, GPOINT{10, 10}, nullptr, 0, 1, 0, -1);
  DL_Point* far = CreatePointObject(list, GPOINT{1e12, 1e12}, nullptr, 0, 1, 0, -1);
  SetIDLabel(nullptr, far, "Far", true, false, nullptr);
  TravelStop stop;
  EXPECT_TRUE(MakeTravelStop(*doc, inside, stop));
  ui.dialogs.clear();
  EXPECT_FALSE(MakeTravelStop(*doc, far, stop));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("Far is outside the projection limits.", 0), 0u) << ui.dialogs[0].text;
  // The travel stops there, with the legs so far.
  std::vector<TripLeg> legs;
  std::vector<GPOINT> trace;
  ui.dialogs.clear();
  EXPECT_FALSE(CalculateTravelDistance(*doc, {inside, far}, {"In", "Far"}, false, "%.2f", legs, trace));
  EXPECT_TRUE(legs.empty());
  EXPECT_EQ(ui.dialogs.size(), 1u);
}

}  // namespace
