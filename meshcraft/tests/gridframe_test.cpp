// The frame shared by the gridding entry points: the order and outcome of
// their checks, cancellation and the thread split.
#include <gtest/gtest.h>

#include <functional>

#include "gridding_support.h"
#include "meshcraft/DataMetrics.h"
#include "meshcraft/GridFrame.h"
#include "meshcraft/InverseDistance.h"
#include "meshcraft/MovingAverage.h"
#include "meshcraft/NearestNeighbor.h"
#include "test_support.h"

using namespace grd;
using grdtest::MakeGrid;
using grdtest::RandomData;
using grdtest::ScopedRecorder;

namespace {

// The limits agree with each other: 4 sectors of up to 4 data give the total of 16, and allowing 4
// empty sectors of 4 means that empty sectors alone do not rule a node out.
CSearch Sector(double radius) {
  CSearch s;
  s.sectorSearch = 1;
  s.radius1 = s.radius2 = radius;
  s.nSectors = 4;
  s.maxPerSector = 4;
  s.maxEmptySectors = 4;
  s.minTotalData = 1;
  s.maxTotalData = 16;
  return s;
}

CBreakLines OneBreakLine() {
  CBreakLines lines;
  CBreakLine b;
  b.AddDatum(CDatum(1, 1, 0, 0));
  b.AddDatum(CDatum(2, 8, 1, 0));
  lines.Lines().push_back(b);
  return lines;
}

// One call of each method on the grid, data, search and breaklines.
using Method = std::function<bool(CGrid&, CData&, CSearch&, CBreakLines&)>;
// The names are also data for ChecksOfTheEntryPoints: it appends ".cpp" to get the expected source
// file of an error and compares them to settle kOwnRule. Nearest neighbor and moving average are
// handed just the angle of the search, so sector settings cannot affect them.
const std::pair<const char*, Method> kMethods[] = {
    {"InverseDistance",
     [](CGrid& g, CData& d, CSearch& s, CBreakLines& b) {
       CFaults f;
       return InverseDistance_Grid(g, d, s, 2, 0, 0, 1, f, b);
     }},
    {"NearestNeighbor",
     [](CGrid& g, CData& d, CSearch& s, CBreakLines& b) {
       CFaults f;
       return NearestNeighbor_Grid(g, d, s.angle, 3, 3, f, b);
     }},
    {"MovingAverage",
     [](CGrid& g, CData& d, CSearch& s, CBreakLines& b) { return MovingAverage_Grid(g, d, s.angle, 3, 3, 1, b); }},
    {"DataMetrics",
     [](CGrid& g, CData& d, CSearch& s, CBreakLines& b) {
       CFaults f;
       return DataMetrics_Grid(g, d, s, 8, f, b);
     }},
};

}  // namespace

// Runs every case against every method with a fresh recorder, grid and data. The outcomes differ
// in how they fail: kThrows is an int exception with an "Internal Error" record, kRefused is a
// false return with a message about the limits or dimensions.
TEST(GridFrame, ChecksOfTheEntryPoints) {
  enum Outcome { kFilled, kThrows, kRefused, kOwnRule };
  struct Case {
    const char* what;
    int nRow, nCol;
    double xMax, yMax;
    int data;           // 0: three collinear, 3: three in general position, else random
    int sectorSearch;   // -1: a default CSearch
    bool breaklines;
    Outcome outcome;    // for the methods with a CSearch; kOwnRule: differs by method
  };
  // The size cases sit on both sides of the limit: 9999 rows are filled, 10000 throw. A single row
  // or column and equal limits are merely refused, while reversed limits throw.
  const Case cases[] = {
      {"plain", 5, 6, 10, 10, 30, -1, false, kFilled},
      {"10000 rows", 10000, 2, 10, 10, 30, -1, false, kThrows},
      {"9999 rows", 9999, 2, 10, 10, 30, -1, false, kFilled},
      {"no rows", 0, 5, 10, 10, 30, -1, false, kThrows},
      {"10000 columns", 2, 10000, 10, 10, 30, -1, false, kThrows},
      {"x limits reversed", 5, 5, -1, 10, 30, -1, false, kThrows},
      {"y limits reversed", 5, 5, 10, -1, 30, -1, false, kThrows},
      {"one row", 1, 5, 10, 10, 30, -1, false, kRefused},
      {"one column", 5, 1, 10, 10, 30, -1, false, kRefused},
      {"equal x limits", 5, 5, 0, 10, 30, -1, false, kRefused},
      {"equal y limits", 5, 5, 10, 0, 30, -1, false, kRefused},
      {"three collinear data", 5, 5, 10, 10, 0, -1, false, kOwnRule},
      {"three data", 5, 5, 10, 10, 3, -1, false, kFilled},
      {"breaklines with all data", 5, 5, 10, 10, 30, 0, true, kOwnRule},
      {"breaklines with a sector search", 5, 5, 10, 10, 30, 1, true, kFilled},
      {"sector search 2", 5, 5, 10, 10, 30, 2, false, kOwnRule},
  };
  for (const auto& [name, method] : kMethods) {
    const std::string unit = std::string(name) + ".cpp";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + ": " + c.what);
      ScopedRecorder rec;
      // Allocation needs at least one row and column, so the grid is built valid with limits 0 to
      // 10 and the setters below then impose the values under test.
      CGrid grid = MakeGrid(std::max(c.nRow, 1), std::max(c.nCol, 1), 0, 10, 0, 10);
      grid.SetNRow(c.nRow);
      grid.SetNCol(c.nCol);
      grid.SetXMax(c.xMax);
      grid.SetYMax(c.yMax);
      // These are the sizes expected to throw, whose nodes are not read afterwards. The one-row
      // and one-column grids keep their matrix because the refused branch reads it back.
      if (c.nRow < 1 || c.nCol < 1 || c.nRow >= 10000 || c.nCol >= 10000) grid.FreeMatrix();
      CData data;
      if (c.data == 0) {
        // The points (0, 0), (1, 2) and (2, 4) all lie on y = 2x.
        for (int i = 0; i < 3; ++i) data.AddDatum(i, 2 * i, i, i + 1);
      } else if (c.data == 3) {
        data.AddDatum(0, 0, 1, 1);
        data.AddDatum(10, 0, 2, 2);
        data.AddDatum(0, 10, 3, 3);
      } else {
        data = RandomData(c.data, 3);
      }
      // A radius of 20 exceeds the 14.2 diagonal of the 10 x 10 area, so every node reaches all
      // the data. Values 0 and 2 go into an otherwise default search, and -1 leaves the default
      // untouched.
      CSearch search = c.sectorSearch == 1 ? Sector(20) : CSearch();
      if (c.sectorSearch >= 0) search.sectorSearch = c.sectorSearch;
      CBreakLines lines = c.breaklines ? OneBreakLine() : CBreakLines();

      // Collinear data stop all methods but DataMetrics. Breaklines without a sector search, and
      // the sector search value 2, stop InverseDistance alone, as takesSearch && !metrics is true
      // just for it.
      Outcome expected = c.outcome;
      if (expected == kOwnRule) {
        const bool metrics = std::string(name) == "DataMetrics";
        const bool takesSearch = std::string(name) == "InverseDistance" || metrics;
        if (std::string(c.what) == "three collinear data") expected = metrics ? kFilled : kThrows;
        if (std::string(c.what) == "breaklines with all data") expected = takesSearch && !metrics ? kThrows : kFilled;
        if (std::string(c.what) == "sector search 2")
          expected = std::string(name) == "InverseDistance" ? kThrows : kFilled;
      }
      bool result = false;
      bool threw = false;
      try {
        result = method(grid, data, search, lines);
      } catch (int e) {
        threw = true;
        EXPECT_EQ(e, 25001);
      }
      switch (expected) {
        case kThrows:
          EXPECT_TRUE(threw);
          // The assertion guards the access to Errors()[0]; when it fails it ends the whole test,
          // not just this case.
          ASSERT_EQ(rec->Errors().size(), 1u);
          EXPECT_EQ(rec->Errors()[0].text, "Internal Error");
          break;
        case kRefused:
          EXPECT_FALSE(threw);
          EXPECT_FALSE(result);
          ASSERT_EQ(rec->Errors().size(), 1u);
          EXPECT_TRUE(rec->Errors()[0].text == "Grid dimensions must be 2 to 9999" ||
                      rec->Errors()[0].text == "Grid: xMin >= xMax" || rec->Errors()[0].text == "Grid: yMin >= yMax")
              << rec->Errors()[0].text;
          // A refusal must come before any node is written, so the sentinel is still everywhere.
          for (int i = 0; i < c.nRow; ++i)
            for (int j = 0; j < c.nCol; ++j) EXPECT_EQ(grid.GetNode(i, j), -999);
          break;
        case kFilled:
          EXPECT_FALSE(threw);
          EXPECT_TRUE(result);
          EXPECT_TRUE(rec->Errors().empty());
          for (int i = 0; i < c.nRow; ++i)
            for (int j = 0; j < c.nCol; ++j) EXPECT_NE(grid.GetNode(i, j), -999);
          break;
        default: break;
      }
      // The check may be made in the entry point's own source, in the shared frame or in the
      // search engine. The guard on the list matters when a case throws unexpectedly without a
      // record.
      if (threw && !rec->Errors().empty()) {
        const std::string file = rec->Errors()[0].file;
        EXPECT_TRUE(file == unit || file == "GridFrame.cpp" || file == "SearchEngine.cpp") << file;
      }
    }
  }
}

// Everything but minTotalData is valid here, so the error comes from the search rules, and its
// file shows that the search engine raised it. The grid must stay untouched after both calls.
TEST(GridFrame, InvalidSearchRulesFailInTheCopy) {
  ScopedRecorder rec;
  CGrid grid = MakeGrid(4, 4, 0, 10, 0, 10);
  CData data = RandomData(20, 1);
  CSearch search = Sector(5);
  search.minTotalData = 0;
  CFaults faults;
  CBreakLines lines;
  EXPECT_THROW(InverseDistance_Grid(grid, data, search, 2, 0, 0, 1, faults, lines), int);
  ASSERT_EQ(rec->Errors().size(), 1u);
  EXPECT_EQ(rec->Errors()[0].file, "SearchEngine.cpp");
  EXPECT_THROW(DataMetrics_Grid(grid, data, search, 0, faults, lines), int);
  EXPECT_EQ(grid.GetNode(0, 0), -999);
}

// RandomData gives z = sin(x) + 0.5y with x and y from 0 to 10, which stays between -1 and 6, so
// the range 1000 to 2000 selects nothing.
TEST(GridFrame, CrossValidationWithoutPointsReportsAndReturnsFalse) {
  CData data = RandomData(20, 2);
  CCrossValidationRules rules;
  rules.m_ZMin = 1000;  // no datum qualifies
  rules.m_ZMax = 2000;
  CSearch search;
  CFaults faults;
  CBreakLines lines;
  const std::function<bool(CResults&)> calls[] = {
      [&](CResults& r) { return InverseDistance_CrossValidation(r, rules, data, search, 2, 0, 0, 1, faults, lines); },
      [&](CResults& r) { return NearestNeighbor_CrossValidation(r, rules, data, 0, 3, 3, faults, lines); },
      [&](CResults& r) { return MovingAverage_CrossValidation(r, rules, data, 0, 3, 3, 1, lines); },
  };
  for (const auto& call : calls) {
    ScopedRecorder rec;
    CResults results;
    EXPECT_FALSE(call(results));
    ASSERT_EQ(rec->Errors().size(), 1u);
    EXPECT_EQ(rec->Errors()[0].id, 0);
    EXPECT_EQ(rec->Errors()[0].text, "No validation points selected.");
  }
  // Invalid rules are the internal error.
  ScopedRecorder rec;
  // The lambdas capture rules by reference, so this change reaches calls[0] without rebuilding it.
  rules.m_XTol = -1;
  CResults results;
  EXPECT_THROW(calls[0](results), int);
}

TEST(GridFrame, CancelStopsAtTheNodeAndKeepsWhatWasWritten) {
  // Node-by-node workers: the node reported when the user cancels is the
  // last one written.
  struct Case {
    const char* scope;
    std::function<bool(CGrid&, CData&)> call;
  };
  const Case cases[] = {
      {"Gridding using nearest neighbor: initializing...",
       [](CGrid& g, CData& d) {
         CFaults f;
         CBreakLines b;
         return NearestNeighbor_Grid(g, d, 0, 20, 20, f, b);
       }},
      {"Computing the selected data metrics...",
       [](CGrid& g, CData& d) {
         CFaults f;
         CBreakLines b;
         CSearch s;
         return DataMetrics_Grid(g, d, s, 15, f, b);
       }},
      {"Gridding using inverse distance with a sector search...",
       [](CGrid& g, CData& d) {
         CFaults f;
         CBreakLines b;
         CSearch s = Sector(30);
         return InverseDistance_Grid(g, d, s, 2, 0, 0, 1, f, b);
       }},
      {"Gridding using inverse distance...",  // with faults: node by node
       [](CGrid& g, CData& d) {
         CFaults f;
         // The fault lies far outside the 0 to 10 grid and cannot separate a node from a datum;
         // its presence alone selects the node-by-node worker.
         f.AddPolyline({{100, 100}, {101, 101}});
         CBreakLines b;
         CSearch s;
         return InverseDistance_Grid(g, d, s, 2, 0, 0, 1, f, b);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    // Report 13 is answered with 0 once and later ones with 1, so the worker has to stop at the
    // first 0. The scope is matched as a prefix, and the dots after "distance" keep the plain text
    // from matching the sector search one.
    grdtest::ScopedCancel cancel(c.scope, 13);
    CGrid grid = MakeGrid(6, 5, 0, 10, 0, 10);
    CData data = RandomData(40, 4);
    EXPECT_FALSE(c.call(grid, data));
    for (int k = 0; k < 30; ++k) {
      const bool written = grid.GetNode(k / 5, k % 5) != -999;
      // Counting row by row with 5 columns, k = 13 is row 2, column 3. Nodes 0 to 13 are written
      // and the other 16 keep the sentinel.
      EXPECT_EQ(written, k <= 13) << k;
    }
    // Cancelling shows in the false return and must not be reported as an error.
    EXPECT_EQ(cancel.state.errors, 0);
  }
  // Workers that accumulate datum by datum write nothing before the end.
  const std::pair<const char*, std::function<bool(CGrid&, CData&)>> accumulating[] = {
      {"Gridding using inverse distance...",
       [](CGrid& g, CData& d) {
         CFaults f;
         CBreakLines b;
         CSearch s;
         return InverseDistance_Grid(g, d, s, 2, 0, 0, 1, f, b);
       }},
      {"Gridding using moving average...", [](CGrid& g, CData& d) {
         CBreakLines b;
         return MovingAverage_Grid(g, d, 0, 3, 3, 1, b);
       }}};
  for (const auto& [scope, call] : accumulating) {
    SCOPED_TRACE(scope);
    // Without faults the same inverse distance scope belongs to the accumulating worker, so
    // stopping at report 5 leaves all 30 nodes at the sentinel.
    grdtest::ScopedCancel cancel(scope, 5);
    CGrid grid = MakeGrid(6, 5, 0, 10, 0, 10);
    CData data = RandomData(40, 4);
    EXPECT_FALSE(call(grid, data));
    for (int k = 0; k < 30; ++k) EXPECT_EQ(grid.GetNode(k / 5, k % 5), -999) << k;
  }
}

TEST(GridFrame, ThreadCountDoesNotChangeTheGrid) {
  CData data = RandomData(300, 9);
  CFaults faults;
  CBreakLines lines;
  CSearch search;
  std::vector<double> first;
  for (int threads : {1, 3, 8}) {
    SetGriddingThreads(threads);
    // Neither 37 rows nor 23 columns divide evenly by 3 or 8, so the threads cannot all get equal
    // shares.
    CGrid grid = MakeGrid(37, 23, -1, 11, -2, 12);
    ASSERT_TRUE(InverseDistance_Grid(grid, data, search, 3.5, 0.1, 20, 1.5, faults, lines));
    std::vector<double> nodes(grid.GetData(), grid.GetData() + 37 * 23);
    if (first.empty())
      first = nodes;
    else
      EXPECT_EQ(nodes, first) << threads;
  }
  // The count is a setting outside the call, and the 8 from the loop would otherwise carry over to
  // later tests in the process.
  SetGriddingThreads(0);
}
