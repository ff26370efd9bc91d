// Where pin rows lie: conditions, ZIP keys, the hand-made city/state and ZIP
// tables, the check pass over the sample's 49 centroids (title row,
// frequency, cancel), PID texts and the label position of the settings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/PinLocations.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "worksheet/LXWorksheet.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// The condition's value comes first and the cell's text second. Operator 0 is equality without
// regard to case, where * stands for any run of characters, even an empty one, and ? for exactly
// one. Operator 1 compares literally: "abcd" differs from "abc*" and so matches, while "ABC*"
// equals it and fails. Operator 6 lies past the last one and matches nothing, not even equal
// strings.
TEST(PinCondition, TextOperatorsAndPatterns)
{
  struct Case {
    int op;
    const char* value;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {0, "abc*", "ABCdef", true},  {0, "abc*", "abc", true},    {0, "abc*", "ab", false},
      {0, "abc*", "xabc", false},   {0, "a?c", "AbC", true},     {0, "a?c", "abcd", false},
      {0, "Texas", "TEXAS", true},  {1, "abc*", "abcd", true},   {1, "abc*", "ABC*", false},
      {1, "abc", "ABC", false},     {2, "m", "apple", true},     {3, "m", "apple", false},
      {4, "apple", "APPLE", true},  {5, "b", "a", false},        {6, "a", "a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchConditionText(c.op, c.value, c.text), c.match) << c.op << " " << c.value << " " << c.text;
  // The arguments are the other way round here: the cell first, then the condition's value. With
  // cell 1 and value 2, operator 2 (less) holds and operator 3 (greater) fails, just as "apple"
  // lies below the limit "m" in the text cases.
  const std::tuple<int, double, double, bool> numbers[] = {
      {0, 2, 2, true}, {1, 2, 2, false}, {2, 1, 2, true}, {3, 1, 2, false}, {4, 2, 2, true}, {5, 1, 2, false}};
  for (const auto& [op, cell, value, match] : numbers)
    EXPECT_EQ(MatchConditionValue(op, cell, value), match) << op;
}

TEST(PinCondition, PreparedFromTheRecord)
{
  struct Case {
    const char* text;
    bool active, numeric;
    const char* value;
  };
  // Surrounding blanks and tabs are dropped first. A bare number makes the condition numeric;
  // quotes are stripped but keep even digits a text. When nothing is left, with or without quotes,
  // the condition is inactive although its flag is set.
  const Case cases[] = {
      {" 12.5\t", true, true, "12.5"}, {"\"abc\"", true, false, "abc"}, {"abc", true, false, "abc"},
      {"\"12\"", true, false, "12"},   {"  ", false, false, ""},         {"\"\"", false, false, ""},
  };
  for (const Case& c : cases) {
    PinMapData rec;
    rec.flags = PIN_CONDITION;
    rec.conditionText = c.text;
    const PinCondition p = PreparePinCondition(rec);
    EXPECT_EQ(p.active, c.active) << c.text;
    EXPECT_EQ(p.numeric, c.numeric) << c.text;
    EXPECT_EQ(p.text, c.value) << c.text;
  }
  PinMapData off;
  off.conditionText = "abc";
  EXPECT_FALSE(PreparePinCondition(off).active);  // without the flag
}

TEST(PinKeys, ZipKeysAreTrimmedToFiveDigits)
{
  // Leading blanks must go before the cut to five characters, or "  12345" would give "  123". The
  // trailing blank of "12345 " stays in the key.
  const std::pair<const char*, const char*> cases[] = {
      {"12345-6789", "12345"}, {"  12345", "12345"}, {"12345 ", "12345 "}, {"12345", "12345"}, {"1234567", "12345"}};
  for (const auto& [in, out] : cases)
    EXPECT_EQ(PreparePinKey(PINLOC_ZIP, in), out) << in;
  // Only ZIP keys are trimmed; a city key keeps its leading blanks.
  EXPECT_EQ(PreparePinKey(PINLOC_CITY_STATE, "  Springfield"), "  Springfield");
  EXPECT_TRUE(IsStateAbbreviation("tx"));
  EXPECT_FALSE(IsStateAbbreviation("TXX"));
  EXPECT_TRUE(IsStateName("new mexico"));
  EXPECT_FALSE(IsStateName("Nevada City"));
  // Offset type 5 is still accepted; 6 and -1, just outside the range on either side, fall back to
  // 0.
  EXPECT_EQ(CheckedPinOffsetType(6), 0);
  EXPECT_EQ(CheckedPinOffsetType(5), 5);
  EXPECT_EQ(CheckedPinOffsetType(-1), 0);
}

class PinLocationsTest : public linktest::LinkFixture {
 protected:
  // The lookup tables are set through free functions and not held by the fixture, so they must be
  // reset here. Otherwise the next test could look into a worksheet of this one, and the
  // missing-table test would find a table.
  void TearDown() override
  {
    SetPinLookupTable(PINLOC_CITY_STATE, nullptr);
    SetPinLookupTable(PINLOC_ZIP, nullptr);
    LinkFixture::TearDown();
  }
  LXWksDoc* Sheet(const std::vector<std::vector<std::string>>& rows)
  {
    // EXPECT is used because ASSERT needs a function that returns void.
    LXWksDoc* s = CreateWorksheetDocument();
    EXPECT_NE(s, nullptr);
    linktest::Fill(s, rows);
    return s;
  }
  // Title row, then PID, Name, Area, longitude, latitude of the sample.
  LXWksDoc* Centroids()
  {
    std::ifstream in(std::string(LX_SOURCE_DIR) + "/samples/us_states.csv");
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"PID", "Name", "Area", "Longitude", "Latitude"});
    std::string line;
    // The file's own heading line is dropped, since the title row above takes its place. Data
    // therefore starts at worksheet row 1.
    std::getline(in, line);
    while (std::getline(in, line)) {
      // The name is cut out between its quotes before the rest is split, so a comma inside it does
      // no harm. The remainder starts two characters after the closing quote, past the comma.
      const size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1);
      std::vector<std::string> cells = {line.substr(0, line.find(',')), line.substr(q1 + 1, q2 - q1 - 1)};
      std::stringstream rest(line.substr(q2 + 2));
      std::string cell;
      while (std::getline(rest, cell, ','))
        cells.push_back(cell);
      // Every row gets exactly five cells: a short one is filled with empty texts, as getline
      // yields no field after a final comma, and extra fields are dropped.
      cells.resize(5);
      rows.push_back(cells);
    }
    return Sheet(rows);
  }
  std::vector<std::vector<std::string>> centroidRows;
};

TEST_F(PinLocationsTest, CoordinatesOfTheCentroidsSkipTheTitleRowAndStepByTheFrequency)
{
  LXWksDoc* data = Centroids();
  PinMapData rec;
  rec.locMethod = PINLOC_COORDINATE;
  rec.xColumn = 3;
  rec.yColumn = 4;
  rec.frequency = 1;
  PinCheckResult r;
  ASSERT_EQ(CheckPinRecords(data, nullptr, rec, &r), 49);
  EXPECT_EQ(r.rows.front(), 1);  // the title row is skipped
  // Alabama's centroid first, as the sample gives it.
  EXPECT_DOUBLE_EQ(r.points[0].x, -86.8271);
  EXPECT_DOUBLE_EQ(r.points[0].y, 32.7937);
  EXPECT_LT(r.extent.left, -120);
  EXPECT_GT(r.extent.top, r.extent.bottom);  // y up
  rec.frequency = 3;
  // Rows 1, 4, 7 and so on up to 49 are taken, which makes (49 - 1) / 3 + 1 = 17.
  ASSERT_EQ(CheckPinRecords(data, nullptr, rec, &r), 17);
  for (size_t i = 0; i < r.rows.size(); ++i)
    EXPECT_EQ(r.rows[i], 1 + 3 * static_cast<int>(i));
  // Cancelled: nothing.
  rec.frequency = 1;
  int calls = 0;
  // The callback allows nine calls and refuses the tenth. The same result object still holds the
  // 17 rows of the pass before, so the empty list below also shows that a cancelled pass clears
  // old results.
  EXPECT_EQ(CheckPinRecords(data, nullptr, rec, &r, [&](int) { return ++calls < 10; }), 0);
  EXPECT_TRUE(r.rows.empty());
  // PID texts, and an empty one.
  EXPECT_EQ(PinIdText(data, 1, 0), "AL");
  linktest::SetText(data, 2, 0, "");
  // A row without a PID is named after its worksheet row, counted with the title row as 0.
  EXPECT_EQ(PinIdText(data, 2, 0), "Row 2");
}

TEST_F(PinLocationsTest, ConditionsSelectRowsAndNumbersRejectText)
{
  LXWksDoc* data = Centroids();
  PinMapData rec;
  rec.xColumn = 3;
  rec.yColumn = 4;
  rec.frequency = 1;
  rec.flags = PIN_CONDITION;
  rec.conditionColumn = 1;
  rec.conditionOp = 0;
  rec.conditionText = "new*";  // New Hampshire, Jersey, Mexico, York
  PinCheckResult r;
  ASSERT_EQ(CheckPinRecords(data, nullptr, rec, &r), 4);
  rec.conditionOp = 1;
  // Taken literally, no state is called "new*", so all 49 rows differ from it and pass.
  ASSERT_EQ(CheckPinRecords(data, nullptr, rec, &r), 49);  // "<>" never uses patterns
  // A number against the names (text cells): every row fails, 5103.
  rec.conditionOp = 0;
  rec.conditionText = "5";
  EXPECT_EQ(CheckPinRecords(data, nullptr, rec, &r), 0);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().text, "Invalid data in selected data columns or invalid PID");
  // A number against the areas.
  rec.conditionColumn = 2;
  rec.conditionOp = 3;
  rec.conditionText = "400000";  // Texas and California
  ASSERT_EQ(CheckPinRecords(data, nullptr, rec, &r), 2);
}

TEST_F(PinLocationsTest, CitiesAreFoundInTheirStates)
{
  LXWksDoc* table = Sheet({{"Austin", "TX", "-97.7", "30.3"},
                           {"Portland", "ME", "-70.3", "43.7"},
                           {"Portland", "OR", "-122.7", "45.5"},
                           {"Springfield", "IL", "-89.6", "39.8"},
                           {"Springfield", "MA", "-72.6", "42.1"},
                           {"Springfield", "MO", "-93.3", "37.2"}});
  SetPinLookupTable(PINLOC_CITY_STATE, table);
  LXWksDoc* data = Sheet({{"City", "State"},
                          {"Portland", "OR"},
                          {"Springfield", "MO"},
                          {"Springfield", "IL"},
                          {"Austin", ""},
                          {"Austin", "NM"},
                          {"Portland", "XX"},
                          {"Portland", "Maine"}});
  PinMapData rec;
  rec.locMethod = PINLOC_CITY_STATE;
  rec.xColumn = 0;
  rec.yColumn = 1;
  rec.frequency = 1;
  PinCheckResult r;
  // Five of the seven data rows are located. "Austin" with an empty state is still found, as the
  // table has just one Austin, and "Maine" spelled out leads to the ME entry. The NM and XX rows
  // are left out, each with its own message.
  ASSERT_EQ(CheckPinRecords(data, nullptr, rec, &r), 5);
  const std::vector<int> rows = {1, 2, 3, 4, 7};
  EXPECT_EQ(r.rows, rows);
  // The points follow the order of the data rows, not of the table: Springfield MO comes before
  // Springfield IL.
  const double xs[] = {-122.7, -93.3, -89.6, -97.7, -70.3};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_DOUBLE_EQ(r.points[i].x, xs[i]) << i;
  std::vector<std::string> texts;
  for (const auto& d : ui.dialogs)
    texts.push_back(d.text);
  // The messages are searched for among all dialogs because one pass raises more than one.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "The database can't find Austin in the state of NM"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "The database doesn't support XX as a US state name"), texts.end());
}

TEST_F(PinLocationsTest, ZipCodesAreLookedUpByTheirFirstFiveDigits)
{
  LXWksDoc* table = Sheet({{"ZIP", "X", "Y"}, {"02134", "-71.1", "42.35"}, {"10001", "-73.99", "40.75"},
                           {"94105", "-122.39", "37.79"}});
  // Kept as texts, leading zeros and all.
  linktest::SetText(table, 1, 0, "02134");
  SetPinLookupTable(PINLOC_ZIP, table);
  LXWksDoc* data = Sheet({{"ZIP"}, {"02134-1234"}, {"  10001"}, {"94105 "}, {"99999"}});
  // These cells are set again as texts so that the blanks and the "-1234" reach the key
  // preparation unchanged.
  linktest::SetText(data, 2, 0, "  10001");
  linktest::SetText(data, 3, 0, "94105 ");
  linktest::SetText(data, 1, 0, "02134-1234");
  PinMapData rec;
  rec.locMethod = PINLOC_ZIP;
  rec.xColumn = 0;
  rec.frequency = 1;
  PinCheckResult r;
  // 99999 is not in the table and drops out; the other three rows are found in spite of the suffix
  // and the blanks.
  ASSERT_EQ(CheckPinRecords(data, nullptr, rec, &r), 3);
  EXPECT_DOUBLE_EQ(r.points[0].x, -71.1);
  EXPECT_DOUBLE_EQ(r.points[1].x, -73.99);
  EXPECT_DOUBLE_EQ(r.points[2].x, -122.39);
}

TEST_F(PinLocationsTest, AMissingTableIsNamedAndTheMethodFails)
{
  LXWksDoc* data = Sheet({{"City", "State"}, {"Austin", "TX"}});
  PinMapData rec;
  rec.locMethod = PINLOC_CITY_STATE;
  rec.frequency = 1;
  PinCheckResult r;
  // No lookup table is set in this test, so the city method has nothing to search and locates no
  // row.
  EXPECT_EQ(CheckPinRecords(data, nullptr, rec, &r), 0);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().text, "Unable to find CityState.CSV");
}

}  // namespace
