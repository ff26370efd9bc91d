// The state table: names in name order, codes in numeric order, lookups
// without case, and the set of the 50 states and DC.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "base/UsStates.h"

TEST(UsStatesTest, NamesAndCodesFindTheirRowsWithoutCase)
{
  struct Case {
    const char* text;
    bool byName;
    const char* code;  // null: unknown
  };
  // Lookups need the whole text: Nevada City does not stop at Nevada, and both TXX and T miss TX.
  const Case cases[] = {
      {"new mexico", true, "NM"},   {"DISTRICT OF COLUMBIA", true, "DC"}, {"Puerto Rico", true, "PR"},
      {"Wyoming", true, "WY"},      {"Alabama", true, "AL"},              {"Nevada City", true, nullptr},
      {"", true, nullptr},          {"tx", false, "TX"},                  {"gu", false, "GU"},
      {"TXX", false, nullptr},      {"XX", false, nullptr},               {"T", false, nullptr},
  };
  for (const Case& c : cases) {
    const StateNameRow* row = c.byName ? FindStateByName(c.text) : FindStateByCode(c.text);
    if (!c.code)
      EXPECT_EQ(row, nullptr) << c.text;
    else {
      // Ends the test before a null row would be read below.
      ASSERT_NE(row, nullptr) << c.text;
      EXPECT_STREQ(row->code, c.code) << c.text;
    }
  }
}

TEST(UsStatesTest, TheFiftyOneAreTheStatesAndTheDistrict)
{
  std::set<std::string> fiftyOne;
  for (const StateNameRow& row : g_stateNameTable)
    if (IsFiftyOneState(row))
      fiftyOne.insert(row.code);
  EXPECT_EQ(fiftyOne.size(), 51u);
  EXPECT_TRUE(fiftyOne.count("DC"));
  for (const char* territory : {"AS", "GU", "MP", "PR", "VI"}) {
    EXPECT_FALSE(fiftyOne.count(territory)) << territory;
    EXPECT_NE(FindStateByCode(territory), nullptr);
    // The territories do have rows; true as the second argument hides them, so the same code is
    // found one way and not the other.
    EXPECT_EQ(FindStateByCode(territory, true), nullptr) << territory;
  }
  EXPECT_EQ(FindStateByName("Guam", true), nullptr);
  ASSERT_NE(FindStateByName("Texas", true), nullptr);
}

TEST(UsStatesTest, TablesAreSortedAndHoldTheSameCodes)
{
  std::set<std::string> byName, byNumber;
  for (int i = 0; i < kStateCount; ++i) {
    byName.insert(g_stateNameTable[i].code);
    byNumber.insert(g_stateCodeTable[i].code);
    if (i > 0) {
      // Strictly less, so a repeated name fails as well as a misplaced one. Numeric codes are
      // compared as text, which sorts like numbers only while they have the same width, as in 06
      // before 72.
      EXPECT_LT(std::strcmp(g_stateNameTable[i - 1].name, g_stateNameTable[i].name), 0) << i;
      EXPECT_LT(std::strcmp(g_stateCodeTable[i - 1].numeric, g_stateCodeTable[i].numeric), 0) << i;
    }
  }
  EXPECT_EQ(byName, byNumber);
  // The 51 counted above plus the five territories.
  EXPECT_EQ(byName.size(), 56u);
  // The first two digits decide, so 06 is found with 001 after it, while the single digit 7 is too
  // short to match 72.
  const StateCodeRow* row = FindStateByNumericCode("06001");
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->code, "CA");
  EXPECT_STREQ(FindStateByNumericCode("72")->code, "PR");
  EXPECT_EQ(FindStateByNumericCode("03"), nullptr);
  EXPECT_EQ(FindStateByNumericCode("7"), nullptr);
}
