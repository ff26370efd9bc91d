// Address parsing, the abbreviation lists and the fixed tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "geocoding/GeoCoding.h"
#include "geocoding/GeoFiles.h"
#include "testsupport/MessageFixture.h"
#include "GeoTestSupport.h"

namespace {

// One row of the parser table: the text and the streetOnly switch go into ParseAddress, and the
// other members are what the call has to leave behind. Rows with ok set to false are checked for
// their return value and result code alone, so what they list for house and street is not
// compared.
struct ParseCase {
  const char* text;
  bool streetOnly;
  bool ok;
  // A value of -1 stands for no house number found and 0 for an intersection. A fraction is added
  // to the number, so 123 1/2 is 123.5.
  double house;
  const char* street;
  const char* city;
  const char* state;
  const char* zip;
  bool intersection;
  // For an intersection this is the street before the separator, while street holds the one after
  // it: "Main St & 5th Ave" gives MAIN ST here and 5TH AVE there. It stays empty for the other
  // addresses.
  const char* firstStreet;
};

// The expected values fix the spelling of the parsed parts: streets are put in capitals but not
// abbreviated (AVE stays AVE), the city keeps its letters as typed, a full state name becomes its
// code, and a ZIP with plus-4 loses the hyphen, so 75001-1234 is 750011234.
const ParseCase kParseCases[] = {
    {"123 MAIN ST, SPRINGFIELD, IL 62701", false, true, 123, "MAIN ST", "SPRINGFIELD", "IL", "62701", false, ""},
    {"123 Main St, Springfield, Illinois", false, true, 123, "MAIN ST", "Springfield", "IL", "", false, ""},
    {"123 1/2 Oak Ave, Town, TX 75001-1234", false, true, 123.5, "OAK AVE", "Town", "TX", "750011234", false, ""},
    {"Main St & 5th Ave, Town, TX 75001", false, true, 0, "5TH AVE", "Town", "TX", "75001", true, "MAIN ST"},
    {"Main St and 5th Ave, Town, TX 75001", false, true, 0, "5TH AVE", "Town", "TX", "75001", true, "MAIN ST"},
    {"Oak Rd / Elm St, Town, TX 75001", false, true, 0, "ELM ST", "Town", "TX", "75001", true, "OAK RD"},
    {"123 Main St Springfield IL 62701", false, false, 123, "MAIN ST SPRINGFIELD IL 62701", "", "", "", false, ""},
    {"123 Main St, Springfield IL", false, false, 123, "MAIN ST", "", "", "", false, ""},
    // no house number and no separator: parses, but without a street
    {"Main St, Springfield, IL 62701", false, true, -1, "", "Springfield", "IL", "62701", false, ""},
    {"123\tMain St, Springfield, IL 62701", false, true, -1, "", "Springfield", "IL", "62701", false, ""},
    // a zero denominator adds nothing
    {"12 1/0 Elm St, Town, TX 75001", false, true, 12, "ELM ST", "Town", "TX", "75001", false, ""},
    {"  77 Elm St, Town, 75001", false, true, 77, "ELM ST", "Town", "", "75001", false, ""},
    {"77 Elm St", true, true, 77, "ELM ST", "", "", "", false, ""},
    {"77 E", false, false, 77, "", "", "", "", false, ""},
    {"", false, false, -1, "", "", "", "", false, ""},
    // plus-4 digits must follow exactly five
    {"77 Elm St, Town, TX 7501-1234", false, false, 77, "ELM ST", "", "", "", false, ""},
};

}  // namespace

TEST(AddressParser, TableOfAddresses) {
  for (const ParseCase& c : kParseCases) {
    // All rows share the same checks, so the address itself is added to each failure message to
    // tell which row broke.
    SCOPED_TRACE(c.text);
    GeocodeRecord r;
    bool ok = ParseAddress(c.text, &r, c.streetOnly);
    EXPECT_EQ(ok, c.ok);
    // The branch follows the returned value, not the expected one. A row that fails to parse by
    // mistake is reported once above and its leftover fields are not compared.
    if (!ok) {
      EXPECT_EQ(r.resultCode, -3);
      continue;
    }
    EXPECT_DOUBLE_EQ(r.houseNumber, c.house);
    EXPECT_EQ(r.streetName, c.street);
    EXPECT_EQ(r.city, c.city);
    EXPECT_EQ(r.state, c.state);
    EXPECT_EQ(r.zip, c.zip);
    EXPECT_EQ(r.intersection, c.intersection);
    EXPECT_EQ(r.firstStreet, c.firstStreet);
  }
}

// The record holds the street twice: streetText keeps the number and its fraction as typed,
// streetName starts after them.
TEST(AddressParser, StreetTextKeepsTheHouseNumber) {
  GeocodeRecord r;
  ASSERT_TRUE(ParseAddress("123 1/2 Oak Ave, Town, TX 75001", &r, false));
  EXPECT_EQ(r.streetText, "123 1/2 OAK AVE");
  EXPECT_EQ(r.streetName, "OAK AVE");
}

// Takes each state from its name to its code, from the code to its number and back to the code, so
// the two tables are tested against each other as well as against the lookup functions.
TEST(StateTables, EveryStateByNameCodeAndNumber) {
  for (const StateNameRow& row : g_stateNameTable) {
    SCOPED_TRACE(row.name);
    // IsStateName writes the code over the string it is given, so it needs a copy that may change.
    std::string name = row.name;
    ASSERT_TRUE(IsStateName(name));
    EXPECT_EQ(name, row.code);
    std::string lower = ToUpper(row.name);
    // The cast to unsigned char matters because tolower is undefined for a negative char value.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    ASSERT_TRUE(IsStateName(lower));
    EXPECT_TRUE(IsStateAbbreviation(row.code));
    EXPECT_TRUE(IsStateAbbreviation(ToUpper(row.code).c_str()));
    // its numeric code gives the code back, also at the head of a county code
    const StateCodeRow* num = nullptr;
    // Looks the row up by code, since the two tables are in different orders, one by name and the
    // other by number.
    for (const StateCodeRow& n : g_stateCodeTable)
      if (std::string(n.code) == row.code) num = &n;
    ASSERT_NE(num, nullptr);
    // Filled with a text that is no state's code, so a call that returned true without writing
    // would still fail the comparison. Three characters hold the two letters and the terminator.
    char out[3] = "xx";
    // Three more digits make it the length of a county code: 06 becomes 06123, which must still
    // give CA, because only the first two digits name the state.
    std::string county = std::string(num->numeric) + "123";
    ASSERT_TRUE(FipsToStateAbbreviation(county.c_str(), out));
    EXPECT_STREQ(out, row.code);
  }
  // Strictly smaller neighbours prove both the ascending order and that no name or number occurs
  // twice. The numbers are compared as text, so their leading zeros have to be kept.
  for (int i = 1; i < kStateCount; ++i) {
    EXPECT_LT(CompareNoCase(g_stateNameTable[i - 1].name, g_stateNameTable[i].name), 0);
    EXPECT_LT(std::string(g_stateCodeTable[i - 1].numeric), std::string(g_stateCodeTable[i].numeric));
  }
  std::string alaska = "alaska";
  ASSERT_TRUE(IsStateName(alaska));
  EXPECT_EQ(alaska, "AK");
  char out[3];
  ASSERT_TRUE(FipsToStateAbbreviation("06075", out));
  EXPECT_STREQ(out, "CA");
  // The head 03 belongs to no state in the table, and a single digit is too short to hold a state
  // number. Both must be refused, not matched in part.
  EXPECT_FALSE(FipsToStateAbbreviation("03001", out));
  EXPECT_FALSE(FipsToStateAbbreviation("9", out));
  std::string nowhere = "Atlantis";
  EXPECT_FALSE(IsStateName(nowhere));
  EXPECT_FALSE(IsStateAbbreviation("XX"));
}

// Only codes count, in either case: AV passes but AVE and the word NORTH do not. OTH is refused
// even though it has a row in the class table.
TEST(RoadClasses, DirectionsAndTypesButNotTheCatchAll) {
  for (const char* w : {"N", "e", "S", "W", "NE", "se", "NW", "SW", "ST", "av", "STHWY", "HWY", "WY"})
    EXPECT_TRUE(IsDirectionOrStreetType(w)) << w;
  for (const char* w : {"OTH", "NORTH", "MAIN", "", "AVE"}) EXPECT_FALSE(IsDirectionOrStreetType(w)) << w;
  // The catch-all has to stay the last row, because the loop over the shipped lists below leaves
  // it out by stopping at kRoadClassCount - 1.
  EXPECT_STREQ(g_roadClassTable[kRoadClassCount - 1].code, "OTH");
  EXPECT_STREQ(g_roadClassTable[kRoadClassCount - 1].name, "All Others");
}

// What follows a street type is cut off, except where it is a direction, as in MAIN ST N. A type
// at the start does not cause a cut either, so HWY 101 keeps its number.
TEST(RoadClasses, CutAfterTheStreetType) {
  struct {
    const char* in;
    const char* out;
    bool cut;
  } cases[] = {
      {"MAIN ST APT 5", "MAIN ST", true}, {"HWY 101", "HWY 101", false},   {"MAIN ST N", "MAIN ST N", false},
      {"N MAIN ST 12", "N MAIN ST", true}, {"US HWY 1 X", "US HWY 1 X", false}, {"ST", "ST", false},
      {"BROADWAY", "BROADWAY", false},
  };
  for (auto& c : cases) {
    std::string t = c.in;
    // The return value and the text are checked together, so a result of false also means that the
    // string was left as it was.
    EXPECT_EQ(CutAfterStreetType(t), c.cut) << c.in;
    EXPECT_EQ(t, c.out);
  }
}

// Lists parsed for use, not for editing. A line gives the replacement first and the word it
// replaces second, so "ST STREET" turns STREET into ST.
TEST(AbbreviationRules, SubstitutionsAreWholeWordsForUse) {
  CGeocoder g;
  g.ParseAbbreviationText("header line\r\n!SUB\nST STREET\nAVE AVENUE\nSINGLE\nX X\n  NOISE\n!REMOVE\n#\n!TRUNCATION\nAPT\n",
                          false);
  EXPECT_TRUE(g.m_header.empty());  // kept only for editing
  // Of the five lines three are kept: SINGLE names no second word and X X would replace a word by
  // itself. The indented NOISE has an empty replacement and is valid.
  ASSERT_EQ(g.m_substitutions.size(), 3u);
  // Pairs are ordered by the word to replace, not as in the file. The blanks on both sides are
  // what limits a match to whole words.
  EXPECT_EQ(g.m_substitutions[0].first, " AVENUE ");
  EXPECT_EQ(g.m_substitutions[0].second, " AVE ");
  EXPECT_EQ(g.m_substitutions[1].first, " NOISE ");
  EXPECT_EQ(g.m_substitutions[1].second, " ");
  std::string a = "Main Street";
  g.StandardizeStreet(a, true);
  EXPECT_EQ(a, "MAIN ST");
  // STREETER begins with STREET, but no blank follows there, so the padded pattern does not match.
  std::string b = "Streeter Rd";
  g.StandardizeStreet(b, true);
  EXPECT_EQ(b, "STREETER RD");
  // All three lists act here: # is removed, Street becomes ST, and the text from Apt onwards is
  // cut because the second argument is true.
  std::string c = "#12 Main Street Apt 5";
  g.StandardizeStreet(c, true);
  EXPECT_EQ(c, "12 MAIN ST");
  // With false the truncation list is passed over, so the apartment stays while the substitutions
  // still apply.
  std::string d = "Main Street Apt 5";
  g.StandardizeStreet(d, false);
  EXPECT_EQ(d, "MAIN ST APT 5");
  // The two streets share the one blank between them, which both padded patterns need. Both must
  // be replaced all the same, and the dropped NOISE may leave no blank at the front.
  std::string e = "Noise Street Street";
  g.StandardizeStreet(e, false);
  EXPECT_EQ(e, "ST ST");
}

// Parsing for editing keeps the header and stores the words without added blanks. Section marks
// are read in either case, and of two lines for STREET the first one stays.
TEST(AbbreviationRules, EditingKeepsTheHeaderAndFirstPairWins) {
  CGeocoder g;
  g.ParseAbbreviationText("Lists\nof words\n!sub\nST STREET\nSTR STREET\n!Remove\n#\n \t\n!TRUNCATION\n APT \n", true);
  EXPECT_EQ(g.m_header, "Lists\nof words\n");
  ASSERT_EQ(g.m_substitutions.size(), 1u);
  EXPECT_EQ(g.m_substitutions[0].first, "STREET");
  EXPECT_EQ(g.m_substitutions[0].second, "ST");
  // The line holding only a blank and a tab is dropped, which leaves # alone.
  ASSERT_EQ(g.m_removals.size(), 1u);
  ASSERT_EQ(g.m_truncations.size(), 1u);
  // Blanks around a truncation are part of the entry and must survive, unlike those around the
  // words of a pair.
  EXPECT_EQ(g.m_truncations[0], " APT ");
}

// Each flag goes with the text after it. The word comes before its replacement here, the reverse
// of the order in a file line.
TEST(AbbreviationRules, AddAndDeleteItems) {
  CGeocoder g;
  g.AddAbbreviationItems(true, "road", "rd", true, "#", true, " ste ");
  g.AddAbbreviationItems(true, "ROAD", "R", false, "", false, "");  // already there
  // Compared in capitals this pair replaces a word by itself, and the removal is only white space,
  // so neither is added.
  g.AddAbbreviationItems(true, "same", "SAME", true, " \t", false, "");
  g.AddAbbreviationItems(true, "junk", "", false, "", false, "");
  // JUNK and ROAD are left, in that order. ROAD still has RD, since adding a word again does not
  // overwrite its replacement.
  ASSERT_EQ(g.m_substitutions.size(), 2u);
  EXPECT_EQ(g.m_substitutions[0].first, "JUNK");
  EXPECT_EQ(g.m_substitutions[0].second, " ");
  EXPECT_EQ(g.m_substitutions[1].second, "RD");
  EXPECT_EQ(g.m_removals.size(), 1u);
  EXPECT_EQ(g.m_truncations[0], " STE ");
  // The empty replacement has to find the entry stored as a single blank, and " Ste " the one
  // stored in capitals.
  g.DeleteAbbreviationItems(true, "junk", "", true, "#", true, " Ste ");
  g.DeleteAbbreviationItems(true, "road", "X", false, "", false, "");  // replacement differs
  ASSERT_EQ(g.m_substitutions.size(), 1u);
  EXPECT_EQ(g.m_substitutions[0].first, "ROAD");
  EXPECT_TRUE(g.m_removals.empty());
  EXPECT_TRUE(g.m_truncations.empty());
}

TEST(AbbreviationRules, ListLinesOfAnyBreakAndAt255Characters) {
  std::string longLine(300, 'A');
  // CR LF counts as one break, a lone CR or LF as one each. That gives a, b, c and d, and the 300
  // letters are split into 255 and 45, six lines in all.
  auto lines = SplitListLines("a\r\nb\rc\nd" + std::string("\n") + longLine + "\n");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "c");
  EXPECT_EQ(lines[4].size(), 255u);
  EXPECT_EQ(lines[5].size(), 45u);
  // A break directly after the 255th character ends that same line and must not add an empty one.
  auto exact = SplitListLines(std::string(255, 'B') + "\r\nC");
  ASSERT_EQ(exact.size(), 2u);
  EXPECT_EQ(exact[1], "C");
}

class AbbreviationFiles : public lxtest::MessageFixture {};

TEST_F(AbbreviationFiles, ShippedListsStandardiseTheUsualWords) {
  CGeocoder g;
  ASSERT_TRUE(g.LoadAbbreviationFile(LX_GEOCODING_RESOURCE_DATA "/STREET.ABB", false));
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"North Main Street Apt 5", "N MAIN ST"},
               {"123 Elm Avenue Ste 10", "123 ELM AV"},
               {"Oak Ave #4", "OAK AV 4"},
               {"Lake Shore Boulevard Unit 9", "LAKE SHORE BLVD"},
               {"Old State Highway 12", "OLD STHWY 12"},
               {"Southwest Harbor Way Rm 2", "SW HARBOR WY"}};
  for (auto& c : cases) {
    std::string t = c.in;
    g.StandardizeStreet(t, true);
    EXPECT_EQ(t, c.out) << c.in;
  }
  // every road class (but the catch-all) is reached from its word
  for (int i = 0; i < kRoadClassCount - 1; ++i) {
    // Truncation is off, so the name of a class has to turn into exactly its code through the
    // substitutions alone.
    std::string word = ToUpper(g_roadClassTable[i].name);
    g.StandardizeStreet(word, false);
    EXPECT_EQ(word, g_roadClassTable[i].code);
  }
  EXPECT_TRUE(ui.dialogs.empty());
  // the factory copy holds the same lists
  EXPECT_EQ(lxtest::ReadFile(LX_GEOCODING_RESOURCE_DATA "/STREET.DEF"),
            lxtest::ReadFile(LX_GEOCODING_RESOURCE_DATA "/STREET.ABB"));
}

TEST_F(AbbreviationFiles, SaveReplacesTheFileWhole) {
  auto path = dir / "STREET.ABB";
  lxtest::WriteFile(path, "Header\r\n!SUB\r\nST STREET\r\n!REMOVE\r\n#\r\n!TRUNCATION\r\n APT \r\n");
  CGeocoder g;
  // Loaded for editing, because only then is the header kept, and the saved file has to begin with
  // it.
  ASSERT_TRUE(g.LoadAbbreviationFile(path.string(), true));
  g.AddAbbreviationItems(true, "AVENUE", "AVE", false, "", false, "");
  ASSERT_TRUE(g.SaveAbbreviations());
  // AVENUE was added last but is written first, as the pairs are kept in order of the replaced
  // word. Lines end in CR LF, and " APT " keeps its blanks.
  EXPECT_EQ(lxtest::ReadFile(path),
            "Header\r\n!SUB\r\nAVE AVENUE\r\nST STREET\r\n!REMOVE\r\n#\r\n!TRUNCATION\r\n APT \r\n");
  // the saved file reads back to the same lists
  CGeocoder again;
  ASSERT_TRUE(again.LoadAbbreviationFile(path.string(), true));
  EXPECT_EQ(again.m_substitutions.size(), 2u);
  EXPECT_EQ(again.m_header, "Header\n");
  // no temporary file stays beside it
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().find("STREET") != std::string::npos) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(AbbreviationFiles, FailedSaveKeepsTheOldFile) {
  auto path = dir / "STREET.ABB";
  const std::string old = "!SUB\nST STREET\n";
  lxtest::WriteFile(path, old);
  CGeocoder g;
  ASSERT_TRUE(g.LoadAbbreviationFile(path.string(), true));
  g.AddAbbreviationItems(true, "AVENUE", "AVE", false, "", false, "");
  // Declared outside the block so the result outlives the size limit, which must be gone before
  // the checks below run.
  bool saved;
  {
    lxtest::FileSizeLimit limit(8);  // every longer write fails, as on a full disk
    saved = g.SaveAbbreviations();
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(lxtest::ReadFile(path), old);
  ASSERT_FALSE(ui.dialogs.empty());
  // rfind from position 0 compared with 0 is a test for a prefix: the message must open with the
  // path and may go on after it.
  EXPECT_EQ(ui.dialogs.back().text.rfind("Unable to open " + path.string(), 0), 0u) << ui.dialogs.back().text;
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().find("STREET") != std::string::npos) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(AbbreviationFiles, MissingFileIsReported) {
  CGeocoder g;
  EXPECT_FALSE(g.LoadAbbreviationFile((dir / "nothing.abb").string(), false));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Unable to find"), std::string::npos);
}

// The types are saved sorted below a !SUB line, and "st" adds nothing because ST is already there.
// A second geocoder with the same path must read the same list back.
TEST_F(AbbreviationFiles, StreetTypesRoundTrip) {
  CGeocoder g;
  g.m_streetTypePath = (dir / "STREETTYPE.ABB").string();
  g.AddStreetType("ST");
  g.AddStreetType("AVE");
  g.AddStreetType("st");
  ASSERT_TRUE(g.SaveStreetTypes());
  EXPECT_EQ(lxtest::ReadFile(dir / "STREETTYPE.ABB"), "!SUB\r\nAVE\r\nST\r\n");
  CGeocoder h;
  h.m_streetTypePath = g.m_streetTypePath;
  ASSERT_TRUE(h.LoadStreetTypes());
  EXPECT_EQ(h.m_streetTypes, (std::vector<std::string>{"AVE", "ST"}));
}

// The flag picks the string to compare, false for the first and true for the second. Matches are
// appended to what out already holds, so 2 and 2 make 4, and "chicago" adds none because case
// counts.
TEST(StringPairs, FilterByEitherString) {
  std::vector<StringPair> pairs{{"60601", "CHICAGO"}, {"60602", "CHICAGO"}, {"60601", "EVANSTON"}};
  std::vector<StringPair> out;
  FilterStringPairs(pairs, false, "60601", out);
  EXPECT_EQ(out.size(), 2u);
  FilterStringPairs(pairs, true, "CHICAGO", out);
  EXPECT_EQ(out.size(), 4u);
  FilterStringPairs(pairs, true, "chicago", out);
  EXPECT_EQ(out.size(), 4u);
}
