// Query Map Data: the nearest-first walk, ordinals, the statistics of the
// states' areas (quartiles against the checked-in numpy table of the
// classification tests) and the actions on the objects nearest a value.
#include <gtest/gtest.h>

#include <vector>

#include "VoDivUze3/Report.h"
#include "analysis/DataReport.h"
#include "linkcommands/QueryMapData.h"
#include "linkcommands/tests/states_fixture.h"
#include "maps/DotDensity.h"
#include "maps/HatchMap.h"
#include "maps/MapTypeProtocol.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/SymbolRecords.h"

namespace {

// Runs the walk over bare numbers: the records carry null pointers, so the callback can use only
// their value. The values must be given in ascending order, because the start index comes from a
// sorted search over them. The result lists them in the order the walk took them.
std::vector<double> Walk(const std::vector<double>& values, double x, int n, int start = -1)
{
  std::vector<ObjectValueRecord> records;
  std::vector<double> sorted = values;
  for (double v : values)
    records.push_back({nullptr, nullptr, v});
  // A negative start means the caller left the choice open, so the search picks the index of the
  // value to begin at.
  if (start < 0)
    start = FindSortedIndex(sorted.data(), static_cast<int>(sorted.size()), x, true);
  std::vector<double> taken;
  // Returning true counts the record towards n, so the walk ends after n records or when the
  // values run out.
  SelectNearestRecords(records, start, x, n, [&](const ObjectValueRecord& r) {
    taken.push_back(r.value);
    return true;
  });
  return taken;
}

TEST(QueryMapDataWalk, TakesTheNearestValuesFirstWithTiesToTheSmaller)
{
  // With x = 3 the values 2 and 4 are both 1 away, so the tie rule shows: n = 1 takes 2, and n = 3
  // goes on to both 4s. Asking for more than there are, as with {5} and n = 3, yields each value
  // once.
  struct Case {
    std::vector<double> values;
    double x;
    int n;
    std::vector<double> taken;
  } cases[] = {
      {{1, 2, 4, 4, 7}, 4, 3, {4, 4, 2}},
      {{1, 2, 4, 4, 7}, 3, 1, {2}},
      {{1, 2, 4, 4, 7}, 3, 3, {2, 4, 4}},
      {{1, 2, 4, 4, 7}, 0, 9, {1, 2, 4, 4, 7}},  // from index 0: each once
      {{1, 2, 4, 4, 7}, 100, 2, {7, 4}},
      {{5}, 5, 3, {5}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Walk(c.values, c.x, c.n), c.taken) << c.x << " n=" << c.n;
  // records that do not count are passed over
  std::vector<ObjectValueRecord> records = {{nullptr, nullptr, 1}, {nullptr, nullptr, 2}, {nullptr, nullptr, 3}};
  std::vector<double> counted;
  // The walk starts at index 1, the value 2. Then 1 and 3 are equally near and the smaller comes
  // first, but the callback refuses it, so 3 fills the second place. The return value is the
  // number accepted, not the number visited.
  EXPECT_EQ(SelectNearestRecords(records, 1, 2, 2,
                                 [&](const ObjectValueRecord& r) {
                                   if (r.value == 1)
                                     return false;
                                   counted.push_back(r.value);
                                   return true;
                                 }),
            2);
  EXPECT_EQ(counted, (std::vector<double>{2, 3}));
}

TEST(QueryMapDataWalk, OrdinalSuffixes)
{
  // The last digit alone does not decide: 11 to 13 take "th" although 21 and 22 do not, and the
  // same holds within each hundred, so 111 is "th" but 123 is "rd".
  struct Case {
    int rank;
    const char* suffix;
  } cases[] = {{1, "st"},   {2, "nd"},   {3, "rd"},   {4, "th"},   {11, "th"},  {12, "th"},
               {13, "th"},  {21, "st"},  {22, "nd"},  {101, "st"}, {111, "th"}, {112, "th"},
               {123, "rd"}, {1000, "th"}};
  for (const Case& c : cases)
    EXPECT_STREQ(OrdinalSuffix(c.rank), c.suffix) << c.rank;
}

// Each test begins with the states layer as a symbol map, since a base map yields no values to
// query.
class QueryMapDataTest : public linkcmdtest::StatesLayerFixture {
 protected:
  void SetUp() override
  {
    StatesLayerFixture::SetUp();
    InstallWorksheetValueSources();
    layer->m_mapType = MAP_SYMBOL;
  }
  void TearDown() override
  {
    // The map type goes back to base before the parent fixture takes the layer down.
    layer->m_mapType = MAP_BASE;
    StatesLayerFixture::TearDown();
  }
  QueryMapDataRequest Request(int action, int method, int count)
  {
    QueryMapDataRequest r;
    r.layer = layer;
    r.action = action;
    r.method = method;
    r.count = count;
    r.kindMask = 0x2;  // areas
    return r;
  }
};

TEST_F(QueryMapDataTest, TheStatesAreasGiveTheNumpyQuartiles)
{
  MapDataValues v;
  ASSERT_TRUE(GetMapDataValues(layer, 2, &v));  // Area (sq km)
  ASSERT_EQ(v.records.size(), 49u);
  EXPECT_EQ(v.stats.min, 157.0);
  EXPECT_EQ(v.stats.max, 702595.0);
  // numpy quantile(method="hazen") of the same 49 values
  // (loxmere/maps/tests/classification_reference.inc, set "us_states Area")
  EXPECT_DOUBLE_EQ(v.firstQuartile, 93440.0);
  EXPECT_DOUBLE_EQ(v.median, 145574.0);
  EXPECT_DOUBLE_EQ(v.thirdQuartile, 213028.25);
  // Ascending order is what lets a walk outwards from one index meet the nearest values first.
  for (size_t i = 1; i < v.records.size(); ++i)
    EXPECT_LE(v.records[i - 1].value, v.records[i].value);
  // a base map has no map data
  layer->m_mapType = MAP_BASE;
  EXPECT_FALSE(GetMapDataValues(layer, 2, &v));
}

TEST_F(QueryMapDataTest, TheNearestObjectsTakeTheAction)
{
  MapDataValues v;
  ASSERT_TRUE(GetMapDataValues(layer, 2, &v));
  // the three largest states
  QueryResult out;
  ASSERT_TRUE(QueryNearestObjects(Request(QA_SELECT, QMD_MAX, 3), v, &out));
  EXPECT_EQ(Selected(), (std::set<std::string>{"CA", "MT", "TX"}));
  // nearest the median (New Mexico's 314 917 is far; Georgia is the median)
  ASSERT_TRUE(QueryNearestObjects(Request(QA_SELECT, QMD_MEDIAN, 1), v, &out));
  ASSERT_EQ(Selected().size(), 1u);
  // Show with n = 2 leaves exactly two boundary objects visible; n = 0 shows all
  ASSERT_TRUE(QueryNearestObjects(Request(QA_SHOW, QMD_MIN, 2), v, &out));
  // Counting over all the areas, not just looking at the two expected ones, proves that the others
  // were hidden.
  int visible = 0;
  for (auto& [pid, area] : areas)
    visible += area->IsHidden() ? 0 : 1;
  EXPECT_EQ(visible, 2);
  EXPECT_FALSE(areas["RI"]->IsHidden()) << "the smallest";
  ASSERT_TRUE(QueryNearestObjects(Request(QA_SHOW, QMD_MIN, 0), v, &out));
  visible = 0;
  for (auto& [pid, area] : areas)
    visible += area->IsHidden() ? 0 : 1;
  EXPECT_EQ(visible, 49);
  // a kind that is not ticked is passed over
  QueryMapDataRequest points = Request(QA_SELECT, QMD_MIN, 3);
  // With only bit 0x1 set no area qualifies. The query still succeeds and leaves nothing selected,
  // whereas a negative count is refused with false.
  points.kindMask = 0x1;
  ASSERT_TRUE(QueryNearestObjects(points, v, &out));
  EXPECT_TRUE(Selected().empty());
  EXPECT_FALSE(QueryNearestObjects(Request(QA_SELECT, QMD_MIN, -1), v, &out));
}

TEST_F(QueryMapDataTest, TheReportNamesTheRankWithItsOrdinal)
{
  QueryReportText hooks;
  // The header hook adds its own column: it makes room for a width at the current index, then
  // moves the index on for whatever follows.
  hooks.header = [](CString& text, std::vector<int>& widths, int& column) {
    text += "PID\r\n";
    widths.resize(static_cast<size_t>(column) + 1, 3);
    ++column;
  };
  hooks.row = [](const DisplayObject* o, bool, CString& text, std::vector<int>&, int) {
    text += const_cast<DisplayObject*>(o)->GetPIDLabel()->m_text;
    text += "\r\n";
  };
  SetQueryReportText(hooks);
  MapDataValues v;
  ASSERT_TRUE(GetMapDataValues(layer, 2, &v));
  QueryMapDataRequest r = Request(QA_CREATE_REPORT, QMD_NTH, 1);
  r.rank = 21;  // the 22nd smallest
  QueryResult out;
  ASSERT_TRUE(QueryNearestObjects(r, v, &out));
  // The hooks are put back before the report is compared, because a failing ASSERT_EQ leaves the
  // test at once and would keep them set for later tests.
  SetQueryReportText(QueryReportText());
  const std::string head = "Query: 1 objects closest to data's 22nd value in ascending order  -  ";
  // Only the beginning is compared, as the title goes on after the dash.
  ASSERT_EQ(out.report.compare(0, head.size(), head), 0) << out.report;
  EXPECT_NE(out.report.find("\r\n\r\nData\tPID\r\n"), std::string::npos) << out.report;
  EXPECT_EQ(out.matched, 1);
}

}  // namespace

// Each map type's rules for the values the query takes: a dot density map
// leaves negative values out unless it takes them as positive, a symbol
// map's variable limits and a hatch map's class range bound them.
TEST_F(QueryMapDataTest, TheMapTypesRulesDecideWhichValuesAreTaken)
{
  constexpr int kLongitude = 3;  // negative for every state
  MapDataValues v;
  ASSERT_TRUE(GetMapDataValues(layer, kLongitude, &v)) << "no record: kept as they are";
  EXPECT_EQ(v.records.size(), 49u);
  EXPECT_LT(v.stats.max, 0.0);

  auto* density = new DensityMapData();
  layer->SetMapTypeData(density);
  layer->m_mapType = MAP_DENSITY;
  // Every longitude here is negative, so leaving negatives out empties the list, and an empty list
  // makes the call return false.
  EXPECT_FALSE(GetMapDataValues(layer, kLongitude, &v)) << "negative values are left out";
  density->flags = DENSITY_ABSOLUTE;
  ASSERT_TRUE(GetMapDataValues(layer, kLongitude, &v));
  EXPECT_EQ(v.records.size(), 49u);
  EXPECT_GT(v.stats.min, 0.0) << "taken as positive";
  // The layer must let go of the record before it is deleted, or it would hold a dangling pointer.
  // The test owns each of the three records.
  layer->SetMapTypeData(nullptr);
  delete density;

  auto* symbol = new SymbolMapData();
  symbol->variable.options = VAR_USER_LIMITS;
  symbol->variable.userMin = 100000.0;
  symbol->variable.userMax = 200000.0;
  layer->SetMapTypeData(symbol);
  layer->m_mapType = MAP_SYMBOL;
  ASSERT_TRUE(GetMapDataValues(layer, 2, &v));
  // Kept for the hatch map below, whose classes span the same 100000 to 200000 and must therefore
  // take equally many values.
  const size_t symbolCount = v.records.size();
  EXPECT_GT(symbolCount, 0u);
  EXPECT_LT(symbolCount, 49u);
  for (const ObjectValueRecord& r : v.records) {
    EXPECT_GE(r.value, 100000.0);
    EXPECT_LE(r.value, 200000.0);
  }
  layer->SetMapTypeData(nullptr);
  delete symbol;

  auto* hatch = new HatchMapData(2);
  hatch->numRanges = 2;
  // The two classes meet at 150000, so the lowest minimum and the highest maximum together form
  // the symbol map's limits.
  hatch->Classes()[0].min = 100000.0;
  hatch->Classes()[0].max = 150000.0;
  hatch->Classes()[1].min = 150000.0;
  hatch->Classes()[1].max = 200000.0;
  layer->SetMapTypeData(hatch);
  layer->m_mapType = MAP_HATCH;
  ASSERT_TRUE(GetMapDataValues(layer, 2, &v));
  EXPECT_EQ(v.records.size(), 49u) << "limits off: every value";
  hatch->flags = HATCH_USER_LIMITS;
  ASSERT_TRUE(GetMapDataValues(layer, 2, &v));
  EXPECT_EQ(v.records.size(), symbolCount) << "the range of the classes";
  layer->SetMapTypeData(nullptr);
  delete hatch;
  layer->m_mapType = MAP_SYMBOL;
}
