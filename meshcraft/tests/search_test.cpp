// Search rules, the search tableau and the neighbourhood search, the last
// against a brute-force reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <set>

#include "meshcraft/FaultPolylines.h"
#include "meshcraft/GrdUtil.h"
#include "meshcraft/SearchEngine.h"
#include "test_support.h"

using namespace grd;
using grdtest::ScopedRecorder;

namespace {

// Fills a default object field by field, because the nine-argument constructor throws for
// inconsistent rules and the validity test needs such objects as well.
CSearch Rules(int sectorSearch, double angle, double r1, double r2, int nSectors, int perSector, int maxEmpty,
              int minTotal, int maxTotal) {
  CSearch s;
  s.sectorSearch = sectorSearch;
  s.angle = angle;
  s.radius1 = r1;
  s.radius2 = r2;
  s.nSectors = nSectors;
  s.maxPerSector = perSector;
  s.maxEmptySectors = maxEmpty;
  s.minTotalData = minTotal;
  s.maxTotalData = maxTotal;
  return s;
}

// Keeps the order of the list, so comparing two results by their Ids checks the order of the
// selection and not just its members.
std::vector<int> Ids(const std::vector<CDatum>& list) {
  std::vector<int> ids;
  for (const CDatum& d : list) ids.push_back(d.ID());
  return ids;
}

// The selection of the search rules by looking at every datum: candidates
// ordered by (squared distance, position in the active list).
bool BruteForce(const CData& data, const CSearch& rules, const RPoint& p, std::vector<int>& out) {
  // Distances are taken in the frame of the search ellipse: a squared distance of 1 is its rim,
  // whatever the radii and the angle are.
  const CAnisotropy a(rules.angle, rules.radius1, rules.radius2);
  const int n = rules.nSectors;
  std::vector<double> ends;
  // Entry k is the upper end of sector k as a diamond angle, so it can be compared directly with
  // DiamondAngleTo below. With four sectors the ends belong to 90, 180, 270 and 360 degrees.
  for (int k = 0; k < n; ++k) ends.push_back(DiamondAngle(2 * 3.141592653589793 * (k + 1) / n));
  struct C {
    double d;
    int pos;
  };
  // The position breaks ties, which makes the order total. Without it std::sort, which is not
  // stable, could put equally distant lattice data in either order and the comparison with the
  // engine would mean nothing.
  auto less = [](const C& x, const C& y) { return x.d < y.d || (x.d == y.d && x.pos < y.pos); };
  std::vector<std::vector<C>> sectors(static_cast<size_t>(n));
  const RPoint tp = a.Transform(p);
  const std::vector<CDatum>& list = data.Active();
  for (size_t i = 0; i < list.size(); ++i) {
    const RPoint q(list[i].X(), list[i].Y());
    const double d = a.SquaredDistance(p, q);
    // The rim itself counts as inside. The negated form also drops a distance that is not a
    // number.
    if (!(d <= 1)) continue;
    // The direction is measured between transformed points, so the sectors turn and stretch with
    // the ellipse.
    const double angle = tp.DiamondAngleTo(a.Transform(q));
    // The datum goes to the first sector whose end lies strictly above its angle; a direction
    // equal to an end therefore belongs to the following sector.
    int s = 0;
    while (s < n && !(ends[static_cast<size_t>(s)] > angle)) ++s;
    // No end lies above the angle, which happens at the closing end of the circle, so the
    // direction wraps round to the first sector.
    if (s == n) s = 0;
    sectors[static_cast<size_t>(s)].push_back(C{d, static_cast<int>(i)});
  }
  int empty = 0;
  size_t total = 0;
  for (auto& s : sectors) {
    std::sort(s.begin(), s.end(), less);
    // The cut comes before the counting, so the minimum is compared with the data that are kept.
    // Four sectors of at most one datum can never reach a minimum of 10, however many data lie in
    // the ellipse.
    if (s.size() > static_cast<size_t>(rules.maxPerSector)) s.resize(static_cast<size_t>(rules.maxPerSector));
    empty += s.empty();
    total += s.size();
  }
  // Both refusals happen before out is cleared, so a failed search leaves the caller's list as it
  // was. The test of the engine expects the same.
  if (empty > rules.maxEmptySectors || total < static_cast<size_t>(rules.minTotalData)) return false;
  out.clear();
  // Over the total limit the sectors lose their meaning: the kept data are merged, the nearest
  // maxTotalData survive, and they are written from farthest to nearest.
  if (total > static_cast<size_t>(rules.maxTotalData)) {
    std::vector<C> all;
    for (auto& s : sectors) all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end(), less);
    all.resize(static_cast<size_t>(rules.maxTotalData));
    for (auto it = all.rbegin(); it != all.rend(); ++it) out.push_back(list[static_cast<size_t>(it->pos)].ID());
  } else {
    // Within the limit the sectors follow one another in order, each written from its farthest
    // datum to its nearest.
    for (auto& s : sectors)
      for (auto it = s.rbegin(); it != s.rend(); ++it) out.push_back(list[static_cast<size_t>(it->pos)].ID());
  }
  return true;
}

}  // namespace

// Every case is asked three ways: IsValid answers with a bool, while the copy constructor and the
// nine-argument constructor throw an int for rules that are not valid.
TEST(SearchRules, Validity) {
  struct Case {
    CSearch rules;
    bool valid;
  };
  // The arguments are the kind of search, angle, two radii, sectors, data per sector, empty
  // sectors, minimum and maximum. The pair 1e-17 and 1e-15 brackets the smallest second radius
  // accepted beside a first radius of 1.
  const Case cases[] = {
      {CSearch(), true},
      {Rules(0, 0, 0, 1, 0, 1, 0, 5, 2), true},   // nothing is checked for all data
      {Rules(2, 0, 0, 0, 0, 0, -1, 0, -5), true}, // nor for another value
      {Rules(1, 0, 1, 1e-17, 1, 1, 0, 1, 1), false},
      {Rules(1, 0, 1, 1e-15, 1, 1, 0, 1, 1), true},
      {Rules(1, 0, 0, 1, 1, 1, 0, 1, 1), false},
      {Rules(1, 999, 1, 1, 4, 1, 4, 1, 1), true},  // the angle is not checked here
      {Rules(1, 0, 1, 1, 0, 1, 0, 1, 1), false},
      {Rules(1, 0, 1, 1, 1, 0, 0, 1, 1), false},
      {Rules(1, 0, 1, 1, 1, 1, -1, 1, 1), false},
      {Rules(1, 0, 1, 1, 1, 1, 0, 0, 1), false},
      {Rules(1, 0, 1, 1, 1, 1, 0, 3, 2), false},
      {Rules(1, 0, 1, 1, 4, 1, 0, 10, 10), true},  // can never be met, still valid
  };
  ScopedRecorder rec;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const CSearch& r = cases[i].rules;
    EXPECT_EQ(r.IsValid(), cases[i].valid) << i;
    if (cases[i].valid) {
      EXPECT_NO_THROW(CSearch copy(r)) << i;
    } else {
      EXPECT_THROW(CSearch copy(r), int) << i;
      EXPECT_THROW(CSearch(r.sectorSearch, r.angle, r.radius1, r.radius2, r.nSectors, r.maxPerSector,
                           r.maxEmptySectors, r.minTotalData, r.maxTotalData),
                   int)
          << i;
    }
  }
  const CSearch d;
  EXPECT_EQ(d.sectorSearch, 0);
  EXPECT_EQ(d.radius1, 1);
  EXPECT_EQ(d.maxTotalData, INT_MAX);
  // Rejected rules leave an error record besides the exception, and the last record must carry the
  // id and the source file of the search engine.
  ASSERT_FALSE(rec->Errors().empty());
  EXPECT_EQ(rec->Errors().back().id, 25001);
  EXPECT_EQ(rec->Errors().back().file, "SearchEngine.cpp");
}

// Checks how many cells are chosen for a number and spread of data, and then that the cells
// partition the data without gap or overlap.
TEST(SearchTableau, Sizing) {
  struct Case {
    int nx, ny;
    double width;
    int columns, rows;
  };
  // N = 3: one cell; 100 evenly over a square: 5 x 5; 400 ten times wider
  // than high: 31 x 3.
  const Case cases[] = {{3, 1, 1, 1, 1}, {10, 10, 9, 5, 5}, {40, 10, 90, 31, 3}};
  for (const Case& c : cases) {
    CData data;
    int id = 1;
    // A single row of points is raised by 0.25 per column, so its height is not zero: three points
    // become (0, 0), (0.5, 0.25) and (1, 0.5). The other cases are plain lattices, 9 by 9 and 90
    // by 9 in extent.
    for (int i = 0; i < c.ny; ++i)
      for (int j = 0; j < c.nx; ++j) data.AddDatum(c.nx > 1 ? c.width * j / (c.nx - 1) : 0, i + 0.25 * (c.ny == 1) * j, 0, id++);
    const int n = data.nActive();
    CSearchTableau t;
    // Build rearranges the active list cell by cell, so the positions in a cell index
    // data.Active() as it stands after this call, not the order in which the data were added.
    t.Build(CAnisotropy(), data);
    EXPECT_EQ(t.Columns(), c.columns) << n;
    EXPECT_EQ(t.Rows(), c.rows) << n;
    // Every datum lies in exactly one cell, the cells in row order.
    int expectFirst = 0;
    for (int r = 0; r < t.Rows(); ++r)
      for (int col = 0; col < t.Columns(); ++col) {
        // A cell owns the half-open range from m_First to m_Last. Each range must start where the
        // previous one ended, which rules out both gaps and data counted twice.
        const CTableauCell cell = t.Cell(r, col);
        EXPECT_EQ(cell.m_First, expectFirst);
        for (int k = cell.m_First; k < cell.m_Last; ++k) {
          const CDatum& d = data.Active()[static_cast<size_t>(k)];
          // The lower side belongs to the cell and the upper side does not, so a datum on a
          // divider has a single owner. Locate has to apply the same rule.
          EXPECT_TRUE(cell.m_Rect.xMin <= d.X() && d.X() < cell.m_Rect.xMax);
          EXPECT_TRUE(cell.m_Rect.yMin <= d.Y() && d.Y() < cell.m_Rect.yMax);
          const CTableauCell located = t.Locate(RPoint(d.X(), d.Y()));
          EXPECT_EQ(located.m_Row, r);
          EXPECT_EQ(located.m_Column, col);
        }
        expectFirst = cell.m_Last;
      }
    // The last range must end at the number of data; together with the running start this proves
    // that no datum was left out.
    EXPECT_EQ(expectFirst, n);
  }
}

TEST(SearchTableau, DividerBelongsToTheCellAboveIt) {
  CData data;
  // The x values 0 to 7 spread much wider than the y values 0 to 0.49, so the data are split into
  // columns. With two columns the second starts at position 4, where x is 4.
  for (int i = 0; i < 8; ++i) data.AddDatum(i, 0.01 * i * i, 0, i + 1);
  CSearchTableau t;
  t.Build(CAnisotropy(), data);
  ASSERT_EQ(t.Columns(), 2);  // h = 2 < s
  const double divider = t.ColumnDividers()[1];
  EXPECT_EQ(divider, 4.0);  // the u of the datum at position 8 / 2
  EXPECT_EQ(t.Locate(RPoint(divider, 0)).m_Column, 1);
  // The nearest double below the divider already falls into the left column, so the comparison
  // carries no tolerance.
  EXPECT_EQ(t.Locate(RPoint(std::nextafter(divider, 0.0), 0)).m_Column, 0);
  // The outer cells are unbounded, so a point far from the data is still located in a cell.
  EXPECT_EQ(t.Locate(RPoint(-1e300, 1e300)).m_Column, 0);
}

TEST(SearchTableau, BuildUnsortsTheDataButFiltersStillWork) {
  CData data;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 10);
  // Rounding down puts 200 data on about 100 places, so duplicates are certain. The value z equals
  // the ID, which later shows whether a record was moved as a whole.
  for (int i = 1; i <= 200; ++i) data.AddDatum(std::floor(u(rng)), std::floor(u(rng)), i, i);
  // The copy is filtered without ever being built into a tableau and gives the expected outcome.
  CData reference(data);
  ASSERT_TRUE(reference.FilterDuplicates(14, 0, 0, false));
  ASSERT_TRUE(data.Sort(false));
  ASSERT_TRUE(data.Valid() & CData::VALID_SORTED);
  CSearchTableau t;
  t.Build(CAnisotropy(30, 2, 1), data);
  // The list is now in cell order, so the sorted flag has to be gone; left set, it would promise
  // later code an order that no longer holds.
  EXPECT_FALSE(data.Valid() & CData::VALID_SORTED);
  EXPECT_EQ(data.nActive(), 200);
  ASSERT_TRUE(data.FilterDuplicates(14, 0, 0, false));
  ASSERT_EQ(data.Active().size(), reference.Active().size());
  // Multisets compare the survivors without regard to their order, yet still count repeated
  // points.
  std::multiset<std::tuple<double, double, double>> a, b;
  for (const CDatum& d : data.Active()) a.insert({d.X(), d.Y(), d.Z()});
  for (const CDatum& d : reference.Active()) b.insert({d.X(), d.Y(), d.Z()});
  EXPECT_EQ(a, b);
  // ResetFilters brings back exactly the original points.
  data.ResetFilters();
  std::vector<int> ids = Ids(data.Active());
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(ids.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i + 1);
  for (const CDatum& d : data.Active()) {
    EXPECT_EQ(d.Z(), d.ID());
    EXPECT_EQ(d.Status(), 0);
  }
}

// Runs 20 random rule sets with 50 query points each and compares success, members and order with
// the brute force. The fixed seed makes a failure repeatable.
TEST(SearchEngine, MatchesBruteForceOnRandomRules) {
  ScopedRecorder rec;
  std::mt19937 rng(20240613);
  std::uniform_real_distribution<double> unit(0, 1);
  CData data;
  // Half on an integer lattice (many equal distances), half scattered.
  for (int i = 0; i < 20000; ++i) {
    if (i % 2 == 0)
      data.AddDatum(std::floor(unit(rng) * 100), std::floor(unit(rng) * 100), unit(rng), i + 1);
    else
      data.AddDatum(unit(rng) * 100, unit(rng) * 100, unit(rng), i + 1);
  }
  int failures = 0, successes = 0, capped = 0;
  for (int set = 0; set < 20; ++set) {
    // Every fourth set has angle 0 and whole radii, which lets lattice data fall exactly on the
    // ellipse, where rounding matters most.
    const bool axisAligned = set % 4 == 0;
    CSearch rules;
    rules.sectorSearch = 1;
    rules.angle = axisAligned ? 0 : unit(rng) * 720 - 360;
    rules.radius1 = axisAligned ? 2 + std::floor(unit(rng) * 3) : 0.5 + unit(rng) * 5;
    rules.radius2 = axisAligned ? 1 + std::floor(unit(rng) * 3) : 0.5 + unit(rng) * 5;
    rules.nSectors = 1 + static_cast<int>(unit(rng) * 8);
    rules.maxPerSector = 1 + static_cast<int>(unit(rng) * 12);
    // Ranges from 0 up to and including nSectors, so some rules may tolerate that every sector is
    // empty.
    rules.maxEmptySectors = static_cast<int>(unit(rng) * (rules.nSectors + 1));
    rules.minTotalData = 1 + static_cast<int>(unit(rng) * 15);
    // Every third set has no effective total limit; the others allow 0 to 29 data above the
    // minimum, so both ways of writing the result are exercised.
    rules.maxTotalData = set % 3 == 0 ? INT_MAX : rules.minTotalData + static_cast<int>(unit(rng) * 30);
    ASSERT_TRUE(rules.IsValid());
    CSearchEngine engine(rules, data);
    // Initialize comes before the queries, and the brute force then reads the active list in the
    // order it has at that point, because positions in the list break ties.
    ASSERT_TRUE(engine.Initialize(FaultPolylines(), CBreakLines()));
    for (int q = 0; q < 50; ++q) {
      RPoint p;
      switch (q % 5) {
        case 0: p = RPoint(std::floor(unit(rng) * 100), std::floor(unit(rng) * 100)); break;  // on the lattice
        case 1: {  // a datum exactly on the ellipse (axis-aligned rules) or on a sector boundary
          const CDatum& d = data.Active()[static_cast<size_t>(unit(rng) * 20000)];
          // Shifting the query left by radius1 puts the datum at the end of the first semi-axis.
          // Otherwise the query lies one unit below the datum, which is then due north of it.
          p = RPoint(d.X() - (axisAligned ? rules.radius1 : 0), d.Y() - (axisAligned ? 0 : 1));
          break;
        }
        // Halfway between two lattice points, data mirrored through the query are equally far in
        // any ellipse, so ties are frequent.
        case 2: p = RPoint(std::floor(unit(rng) * 100) + 0.5, std::floor(unit(rng) * 100)); break;
        default: p = RPoint(unit(rng) * 110 - 5, unit(rng) * 110 - 5); break;
      }
      std::vector<int> expected;
      const bool ok = BruteForce(data, rules, p, expected);
      // The list starts with a marker of ID -77, so a failed search that cleared or changed its
      // output would be noticed.
      std::vector<CDatum> out(1, CDatum(0, 0, 0, -77));
      ASSERT_EQ(engine.Search(p, out), ok) << set << " " << q;
      if (ok) {
        EXPECT_EQ(Ids(out), expected) << set << " " << q;
        ++successes;
        capped += static_cast<int>(expected.size()) == rules.maxTotalData;
      } else {
        ASSERT_EQ(out.size(), 1u);  // untouched
        EXPECT_EQ(out[0].ID(), -77);
        ++failures;
      }
    }
  }
  // Of the 1000 queries enough must succeed, fail and reach the total limit; otherwise the test
  // could pass while hardly touching one of these branches.
  EXPECT_GT(successes, 500);
  EXPECT_GT(failures, 20);
  EXPECT_GT(capped, 50);
  EXPECT_TRUE(rec->Errors().empty());
}

TEST(SearchEngine, AllDataSearchReturnsTheListInStorageOrder) {
  CData data;
  for (int i = 0; i < 30; ++i) data.AddDatum(i % 7, i / 7, i, i + 1);
  CBreakLines lines;
  // The breakline runs through the query point (3, 3) and still must not add a point to the
  // result.
  CBreakLine b;
  b.AddDatum(CDatum(0, 0, 1, 0));
  b.AddDatum(CDatum(5, 5, 1, 0));
  lines.Lines().push_back(b);
  CSearch rules = Rules(0, 0, 1, 1, 3, 1, 0, 100, 1);  // inconsistent counts are ignored
  CSearchEngine engine(rules, data);
  ASSERT_TRUE(engine.Initialize(FaultPolylines(), lines));
  std::vector<CDatum> out;
  ASSERT_TRUE(engine.Search(RPoint(3, 3), out));
  EXPECT_EQ(Ids(out), Ids(data.Active()));
}

// Each direction lies exactly where a sector begins. With one datum per sector and no empty sector
// allowed, the search succeeds only if the four data fall into four different sectors. The result
// follows the sectors counterclockwise, not the order of insertion.
TEST(SearchEngine, FourSectorsTakeEastNorthWestSouthInOrder) {
  CData data;
  data.AddDatum(10, 11, 4, 4);  // north
  data.AddDatum(9, 10, 3, 3);   // west
  data.AddDatum(10, 9, 2, 2);   // south
  data.AddDatum(11, 10, 1, 1);  // east
  CSearchEngine engine(Rules(1, 0, 2, 2, 4, 1, 0, 4, 4), data);
  ASSERT_TRUE(engine.Initialize(FaultPolylines(), CBreakLines()));
  std::vector<CDatum> out;
  ASSERT_TRUE(engine.Search(RPoint(10, 10), out));
  EXPECT_EQ(Ids(out), (std::vector<int>{1, 4, 3, 2}));
}

TEST(SearchEngine, EllipseBoundaryAndCounts) {
  CData data;
  data.AddDatum(2, 0, 1, 1);                      // on the ellipse (semi-axis 2 along x)
  data.AddDatum(0, std::nextafter(1.0, 2.0), 2, 2);  // just outside across
  data.AddDatum(0.5, 0.5, 3, 3);
  data.AddDatum(-1, 0, 4, 4);
  // Seen from the origin, the squared distances are 1 for datum 1, 0.3125 for datum 3 and 0.25 for
  // datum 4, while datum 2 lies just above 1 and is dropped.
  CSearchEngine engine(Rules(1, 0, 2, 1, 1, 10, 0, 1, 10), data);
  ASSERT_TRUE(engine.Initialize(FaultPolylines(), CBreakLines()));
  std::vector<CDatum> out;
  ASSERT_TRUE(engine.Search(RPoint(0, 0), out));
  EXPECT_EQ(Ids(out), (std::vector<int>{1, 3, 4}));  // farthest to nearest in the sector

  // More than maxTotalData: the nearest two, from the farther.
  CSearchEngine capped(Rules(1, 0, 2, 1, 2, 10, 0, 1, 2), data);
  ASSERT_TRUE(capped.Initialize(FaultPolylines(), CBreakLines()));
  ASSERT_TRUE(capped.Search(RPoint(0, 0), out));
  EXPECT_EQ(Ids(out), (std::vector<int>{3, 4}));

  // The nearest-neighbour rule: the single nearest, or failure.
  CSearchEngine nearest(Rules(1, 0, 2, 1, 1, 1, 0, 1, 1), data);
  ASSERT_TRUE(nearest.Initialize(FaultPolylines(), CBreakLines()));
  // Datum 1 is at (0.1 / 2)^2 = 0.0025 and datum 3 at 0.49 + 0.25 = 0.74, so datum 1 is the single
  // nearest.
  ASSERT_TRUE(nearest.Search(RPoint(1.9, 0), out));
  EXPECT_EQ(Ids(out), (std::vector<int>{1}));
  EXPECT_FALSE(nearest.Search(RPoint(10, 10), out));
  // The failed search before this line must have left the earlier result in place.
  EXPECT_EQ(Ids(out), (std::vector<int>{1}));

  // Empty sectors: with all four allowed the minimum still fails.
  CSearchEngine sectors(Rules(1, 0, 2, 1, 4, 1, 4, 1, 10), data);
  ASSERT_TRUE(sectors.Initialize(FaultPolylines(), CBreakLines()));
  EXPECT_FALSE(sectors.Search(RPoint(50, 50), out));
  CSearchEngine strict(Rules(1, 0, 2, 1, 4, 1, 1, 1, 10), data);
  ASSERT_TRUE(strict.Initialize(FaultPolylines(), CBreakLines()));
  // Data 1 and 3 share the first sector and datum 4 starts the third, which leaves two empty
  // sectors where one is allowed.
  EXPECT_FALSE(strict.Search(RPoint(0, 0), out));  // the second and fourth quadrants are empty
}

TEST(SearchEngine, FaultLengthensTheWay) {
  CData data;
  data.AddDatum(1, 0, 10, 1);  // behind the fault
  data.AddDatum(-1.5, 0, 20, 2);
  data.AddDatum(5, 5, 0, 3);
  // In a straight line datum 1 is 1 away and datum 2 is 1.5. The way round either end of the fault
  // to datum 1 is 2 * sqrt(0.25 + 9), about 6.08, which exceeds the radius 2, so datum 2 wins.
  FaultPolylines faults = {{RPoint(0.5, -3), RPoint(0.5, 3)}};
  CSearchEngine engine(Rules(1, 0, 2, 2, 1, 1, 0, 1, 1), data);
  ASSERT_TRUE(engine.Initialize(faults, CBreakLines()));
  std::vector<CDatum> out;
  ASSERT_TRUE(engine.Search(RPoint(0, 0), out));
  EXPECT_EQ(Ids(out), (std::vector<int>{2}));
  // Without the fault the datum behind it is nearer.
  CSearchEngine open(Rules(1, 0, 2, 2, 1, 1, 0, 1, 1), data);
  ASSERT_TRUE(open.Initialize(FaultPolylines(), CBreakLines()));
  ASSERT_TRUE(open.Search(RPoint(0, 0), out));
  EXPECT_EQ(Ids(out), (std::vector<int>{1}));
}

TEST(SearchEngine, BreaklinesOfferTheirNearestPoint) {
  CData data;
  data.AddDatum(10, 10, 1, 1);
  data.AddDatum(11, 10, 1, 2);
  data.AddDatum(10, 11, 1, 3);
  CBreakLines lines;
  CBreakLine b;
  b.AddDatum(CDatum(0, -5, 0, 0));
  b.AddDatum(CDatum(0, 5, 10, 0));
  lines.Lines().push_back(b);
  CSearchEngine engine(Rules(1, 0, 3, 3, 1, 5, 0, 1, 5), data);
  ASSERT_TRUE(engine.Initialize(FaultPolylines(), lines));
  std::vector<CDatum> out;
  // The foot of the perpendicular from (1, 1) on the breakline is (0, 1). It lies 6 of 10 units
  // along the line, whose z runs from 0 to 10, hence z = 6. The gridded data are more than 12
  // away, so this point is the only result.
  ASSERT_TRUE(engine.Search(RPoint(1, 1), out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_DOUBLE_EQ(out[0].X(), 0);
  EXPECT_DOUBLE_EQ(out[0].Y(), 1);
  EXPECT_DOUBLE_EQ(out[0].Z(), 6);
  // A negative ID tells a point taken from a breakline from the data, whose IDs are positive here.
  EXPECT_LT(out[0].ID(), 0);
  ASSERT_TRUE(engine.Search(RPoint(10.2, 10.2), out));
  EXPECT_EQ(out.size(), 3u);  // the breakline is too far
}

TEST(SearchTableau, Report) {
  CData data;
  data.AddDatum(0, 0, 0, 7);
  data.AddDatum(1, 2, 0, 8);
  data.AddDatum(2, 1, 0, 9);
  CSearchEngine engine(Rules(1, 0, 1, 1, 1, 1, 0, 1, 1), data);
  ASSERT_TRUE(engine.Initialize(FaultPolylines(), CBreakLines()));
  grdtest::RecordingReport report;
  engine.GenerateReport(report);
  const std::string& t = report.text;
  const size_t at = t.find("Search Tableau Report");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(t.find("Spatial Domain Report"), std::string::npos);
  // The search starts at the title of the tableau section, so similar text earlier in the report
  // cannot satisfy it. Three data make one cell, bounded by -inf and +inf.
  EXPECT_NE(t.find("# of rows:          1\n-inf \t+inf \t\n\n", at), std::string::npos);
  EXPECT_NE(t.find("Tableau Cell Sizes\n         3\t\n\n", at), std::string::npos);
  EXPECT_NE(t.find("\n+inf\t         0\t\n-inf\t         3\t\n", at), std::string::npos);
  EXPECT_NE(t.find("         0\t         7\t      0.00\t      0.00\n"), std::string::npos);
}
