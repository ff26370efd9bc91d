// Address matching and batch geocoding over the three street sources.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "GeoTestSupport.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeMatch.h"
#include "geocoding/GeocodeSources.h"
#include "testsupport/MessageFixture.h"

namespace fs = std::filesystem;

namespace {

// Tests address matching from its parts up to a whole batch: finding the counties for a ZIP or
// city, placing a house number on a street line, searching the ranges of a ZIP group, geocoding
// one record, and preparing and checking a sheet. The fixture installs the global ZIP tables and
// loads the abbreviation rules; TearDown clears the tables again. Tests of a single address mostly
// start from Record, which applies the loaded rules, so the rules must be in place first.
class Geocoding : public lxtest::MessageFixture {
protected:
  void SetUp() override {
    MessageFixture::SetUp();
    SetZipLookupTables(lxtest::GeoCsv("ExtendedZIP5.CSV"), lxtest::GeoCsv("AlternateFIPS4ZIP.CSV"));
    rules.LoadAbbreviationFile(LX_GEOCODING_RESOURCE_DATA "/STREET.ABB", false);
  }
  void TearDown() override {
    SetZipLookupTables(nullptr, nullptr);
    MessageFixture::TearDown();
  }
  // A record as the batch prepares it.
  GeocodeRecord Record(const char* address) {
    GeocodeRecord r;
    ParseAddress(address, &r, false);
    // Works on the streets the parser has split off, so it comes second; it turns a form like "Oak
    // Ave" into "OAK AV", the spelling the street files use.
    StandardizeRecordStreets(rules, &r);
    return r;
  }
  CGeocoder rules;
};

constexpr double kNone = DBL_MAX;

struct MatchCase {
  const char* address;
  bool closest;
  bool centroid;
  int code;
  double x, y;
};

}  // namespace

TEST_F(Geocoding, OwnStreetFilesEdgeCases) {
  // The codes in these cases: 1 is an exact match, 2 an approximate place, 3 a ZIP centroid, 0 no
  // match, -1 a number outside the ranges, -2 a street not found, -3 an address without a house
  // number, -4 a missing county file. A negative code can still come with a point: 501 Main St by
  // city gives -1 and (3, 6).
  const MatchCase cases[] = {
      {"151 Main St, Chicago, IL 60601", false, false, 1, 3, 0.5},
      {"150 Main St, Chicago, IL 60601", false, false, 1, 3, 0.5},  // even side, same street line
      {"101 Main St, Chicago, IL 60601", false, false, 1, 0, 0},    // the first number of the range
      {"201 Main St, Chicago, IL 60601", false, false, 1, 3, 4},
      {"250 Main St, Chicago, IL 60602", false, false, 1, 3, 5},
      {"11 Elm Rd, Chicago, IL 60601", false, false, 1, 5, 0},      // one-number range: its first point
      {"10 Elm Rd, Chicago, IL 60601", false, false, 1, 5, 0},
      // outside the ranges of its ZIP: nearest range end of all groups with closest match
      {"301 Main St, Chicago, IL 60601", false, false, -1, kNone, kNone},
      {"301 Main St, Chicago, IL 60601", true, false, 2, 3, 6},
      {"99 Main St, Chicago, IL 60601", true, false, 2, 0, 0},
      // a ZIP of the county that is not among the street's groups
      {"151 Main St, Northbrook, IL 60699", false, false, 0, kNone, kNone},
      {"151 Main St, Northbrook, IL 60699", true, false, 1, 3, 0.5},
      // found by city and state, without a ZIP
      {"151 Main St, Chicago, IL", false, false, 1, 3, 0.5},
      {"501 Main St, Chicago, IL", false, false, -1, 3, 6},
      {"501 Main St, Chicago, Illinois", true, false, 2, 3, 6},
      // a street without ranges: the middle of its first line
      {"5 Shore Line Dr, Alameda, CA 94501", false, false, 0, kNone, kNone},
      {"5 Shore Line Dr, Alameda, CA 94501", true, false, 2, -122.26, 37.75},
      {"5 Shore Line Dr, Alameda, CA", false, false, 2, -122.26, 37.75},
      // intersections
      {"Main St & N Oak Ave, Chicago, IL 60601", false, false, 1, 1, 0},
      {"N Oak Ave / Main St, Chicago, IL 60601", false, false, 1, 1, 0},
      {"Main St & N Oak Ave, Chicago, IL 60602", true, false, 2, 1, 0},
      {"Main St & N Oak Ave, Chicago, IL 60602", false, false, 0, kNone, kNone},
      {"Main St & Zebra St, Chicago, IL 60601", false, false, -2, kNone, kNone},
      {"Main St & Lake Shore Dr, Chicago, IL 60601", true, false, 0, kNone, kNone},
      // ZIP centroids: a missing county file, not a missing street
      {"100 Main St, Washington, DC 20001", false, true, 3, -77.02, 38.91},
      {"100 Main St, Washington, DC 20001", false, false, -4, kNone, kNone},
      {"5 Zebra St, Chicago, IL 60601", false, true, -2, kNone, kNone},
      {"Main St, Chicago, IL 60601", false, true, 3, 1.5, 1.5},   // no street: unsupported, centroid
      {"Main St, Chicago, IL 60601", false, false, -3, kNone, kNone},
      // the ZIP reaches into DuPage, whose street file holds the number
      {"310 Main St, Wheaton, IL 60602", false, false, 1, 10, 10.0 / 98},  // the even range 300-398
      {"310 Main St, Chicago, IL 60602", false, false, -1, kNone, kNone},
      {"2 Main St, Nowhere, IL 99999", true, true, 0, kNone, kNone},
  };
  std::string folder = lxtest::GeoData("StreetData");
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.address) + (c.closest ? " closest" : "") + (c.centroid ? " centroid" : ""));
    GeocodeRecord r = Record(c.address);
    // A new state per case keeps whatever one address leaves in it from reaching the next, so the
    // cases can be reordered.
    StreetRunState state;
    GeocodeOutput none;
    GeocodeOneRecord(&r, none, folder, state, c.closest, c.centroid, false, r.intersection);
    EXPECT_EQ(r.resultCode, c.code) << ResultCodeText(r.resultCode);
    if (c.x == kNone) {
      EXPECT_EQ(r.longitude, kNone);
    } else {
      EXPECT_NEAR(r.longitude, c.x, 1e-5);
      EXPECT_NEAR(r.latitude, c.y, 1e-5);
    }
  }
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(Geocoding, ZipCandidatesAcrossCountiesAndStates) {
  GeocodeRecord r = Record("310 Main St, Wheaton, IL 60602");
  GeoPoint centroid;
  ASSERT_TRUE(FindZipCandidates(&r, &centroid, true));
  // Wheaton is not among the Cook cities, so DuPage is added behind Cook as a second place to
  // search.
  ASSERT_EQ(r.candidates.size(), 2u);
  EXPECT_EQ(r.candidates[0].first, "17031");
  EXPECT_EQ(r.candidates[0].second, "COOK");
  EXPECT_EQ(r.candidates[1].first, "17043");
  EXPECT_EQ(r.candidates[1].second, "DUPAGE");
  EXPECT_DOUBLE_EQ(centroid.x, 4);
  // the city is one of the county's: no second county
  GeocodeRecord c = Record("310 Main St, Chicago, IL 60602");
  ASSERT_TRUE(FindZipCandidates(&c, &centroid, false));
  EXPECT_EQ(c.candidates.size(), 1u);
  // a city in the second run of a state's rows
  GeocodeRecord dc = Record("1 Main St, Federal Triangle, DC");
  GeoPoint none;
  ASSERT_TRUE(FindZipCandidates(&dc, &none, true));
  ASSERT_EQ(dc.candidates.size(), 1u);
  EXPECT_EQ(dc.candidates[0].first, "11001");
  // Found by city and state without a ZIP, the record has its county but no centroid.
  EXPECT_FALSE(none.Known());
  GeocodeRecord nowhere = Record("1 Main St, Atlantis, IL");
  EXPECT_FALSE(FindZipCandidates(&nowhere, &none, false));
  std::vector<StringPair> pairs;
  ASSERT_TRUE(FindZipLookupRows(&pairs, "17031", nullptr));
  // Each pair is a ZIP and its city. The county name is optional: null is accepted when it is not
  // wanted.
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[2].first, "60699");
  EXPECT_EQ(pairs[2].second, "NORTHBROOK");
  std::string name;
  ASSERT_TRUE(FindZipLookupRows(&pairs, "06001", &name));
  EXPECT_EQ(name, "ALAMEDA");
}

TEST_F(Geocoding, MissingZipTablesGiveNoMatch) {
  SetZipLookupTables(nullptr, nullptr);
  // Clearing the tables is not enough while a loader can still supply them, so one that finds
  // nothing is put in place. TearDown does not restore the loader; the last line of the test does,
  // so no ASSERT may return before it.
  SetZipTableLoader([](const char*) -> std::unique_ptr<GeocodeCells> { return nullptr; });
  GeocodeRecord r = Record("151 Main St, Chicago, IL 60601");
  StreetRunState state;
  GeocodeOneRecord(&r, GeocodeOutput{}, lxtest::GeoData("StreetData"), state, true, true, false, false);
  EXPECT_EQ(r.resultCode, 0);
  SetZipTableLoader(&LoadZipTableFile);
}

TEST_F(Geocoding, InterpolationOnTheLine) {
  FPOINT line[] = {{0, 0}, {3, 0}, {3, 4}};
  GeoPoint p;
  // The path is 3 + 4 = 7 long. 151 lies (151 - 101) / (201 - 101) = 0.5 of the way, 3.5 along,
  // which is 0.5 past the corner at (3, 0).
  EXPECT_EQ(InterpolateAlongPolyline(line, 3, 151, 101, 201, &p), 1);
  EXPECT_DOUBLE_EQ(p.x, 3);
  EXPECT_DOUBLE_EQ(p.y, 0.5);
  // A one-number range has no span to divide by; it gives the first point, where a plain 0 / 0
  // would give NaN.
  EXPECT_EQ(InterpolateAlongPolyline(line, 3, 7, 7, 7, &p), 1);
  EXPECT_DOUBLE_EQ(p.x, 0);
  EXPECT_FALSE(std::isnan(p.y));
  EXPECT_EQ(InterpolateAlongPolyline(line, 0, 7, 1, 9, &p), 0);
  // The same path walked backwards, with the numbers falling from 201 to 101: half way is 3.5 down
  // from (3, 4), again (3, 0.5).
  GeoPoint seg[] = {{3, 4}, {3, 0}, {0, 0}};
  // from-address at the first point, descending numbers
  ASSERT_TRUE(InterpolateSegmentPosition(seg, 3, 151, 201, 101, &p));
  EXPECT_DOUBLE_EQ(p.x, 3);
  EXPECT_DOUBLE_EQ(p.y, 0.5);
  ASSERT_TRUE(InterpolateSegmentPosition(seg, 3, 5, 5, 5, &p));
  EXPECT_DOUBLE_EQ(p.y, 4);
}

TEST_F(Geocoding, TheLastNumberOfARangeIsAnExactMatch) {
  StreetZipGroup g;
  // Each range is low, high and the index of its line: 1-99 runs along lines[0], 101-199 along
  // lines[1].
  g.odd = {{1, 99, 0}, {101, 199, 1}};
  std::vector<FloatPolyline> lines{{{0, 0}, {0, 1}}, {{0, 1}, {0, 2}}};
  GeocodeRecord r;
  GeoPoint p;
  double d = -1;
  for (double h : {99.0, 1.0, 199.0}) {
    r.houseNumber = h;
    EXPECT_EQ(LocateInZipGroup(g, r, lines, false, &p, &d), 1) << h;
  }
  r.houseNumber = 99;
  LocateInZipGroup(g, r, lines, false, &p, &d);
  EXPECT_DOUBLE_EQ(p.y, 1);
  r.houseNumber = 201;
  // 201 is past both ranges; the nearest end is 199, so the result is 2 with a distance of 2 in
  // house numbers.
  EXPECT_EQ(LocateInZipGroup(g, r, lines, false, &p, &d), 2);
  EXPECT_DOUBLE_EQ(d, 2);
}

TEST_F(Geocoding, RecordsAreKeptInZipOrder) {
  std::vector<GeocodeRecord> list;
  // The input is out of order, with one ZIP twice and one empty. The empty one sorts to the front,
  // and true as the last argument keeps both copies of 60602; false, as used at the end, refuses a
  // ZIP already in the list.
  for (const char* z : {"60602", "20001", "60601", "60602", ""}) {
    GeocodeRecord r;
    r.zip = z;
    InsertRecordByZip(list, r, true);
  }
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].zip, "");
  EXPECT_EQ(list[1].zip, "20001");
  EXPECT_EQ(list[4].zip, "60602");
  GeocodeRecord dup;
  dup.zip = "60601";
  EXPECT_FALSE(InsertRecordByZip(list, dup, false));
}

TEST_F(Geocoding, SeparateColumnsPadNumericZips) {
  MemoryCells sheet;
  sheet.SetText(0, 0, "12 Main St");
  sheet.SetText(0, 1, "Boston");
  sheet.SetText(0, 2, "Massachusetts");
  // A numeric cell cannot hold the leading zero, so 2134 is filled up to five digits, 02134.
  sheet.SetNumber(0, 3, 2134);
  sheet.SetText(1, 0, "Main St & Oak Ave");
  sheet.SetText(1, 1, "Boston");
  sheet.SetText(1, 2, "MA");
  // The blanks and the hyphen are dropped, leaving the nine digits 021341234.
  sheet.SetText(1, 3, "02134 - 1234");
  GeocodeSettings s;
  s.separateColumns = true;
  s.labelFirstRow = false;
  std::vector<GeocodeRecord> records;
  GeocodeCounters counters;
  ASSERT_TRUE(PrepareGeocodeRecords(s, &sheet, rules, &records, &counters));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].zip, "02134");
  EXPECT_EQ(records[0].state, "MA");
  EXPECT_EQ(records[0].streetName, "MAIN ST");
  EXPECT_EQ(records[1].zip, "021341234");
  EXPECT_TRUE(records[1].intersection);
  EXPECT_EQ(records[1].firstStreet, "MAIN ST");
  EXPECT_EQ(records[1].streetName, "OAK AV");
}

TEST_F(Geocoding, ConflictingColumnsAndEmptySheets) {
  MemoryCells empty;
  std::string report;
  GeocodeSettings s;
  EXPECT_FALSE(GeocodeRecords(s, &empty, &report));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("Insufficient data in worksheet", 0), 0u);
  MemoryCells sheet;
  sheet.SetText(0, 0, "151 Main St, Chicago, IL 60601");
  // A lambda without captures converts to a plain function pointer, so each case is a small change
  // to the default settings that makes two columns collide, such as longitude moved onto the
  // address in column 0.
  struct {
    void (*set)(GeocodeSettings&);
  } cases[] = {
      {[](GeocodeSettings& g) { g.longitudeColumn = 0; }},
      {[](GeocodeSettings& g) { g.latitudeColumn = g.longitudeColumn; }},
      {[](GeocodeSettings& g) { g.writeResultText = true; g.resultColumn = g.latitudeColumn; }},
      {[](GeocodeSettings& g) { g.separateColumns = true; g.zipColumn = g.cityColumn; }},
      {[](GeocodeSettings& g) { g.separateColumns = true; g.secondAddressUsed = true; g.secondAddressColumn = 0; }},
  };
  for (auto& c : cases) {
    ui.dialogs.clear();
    GeocodeSettings g;
    c.set(g);
    EXPECT_FALSE(GeocodeRecords(g, &sheet, &report));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text.rfind("A data column was chosen by 2 or more conflicting parameters", 0), 0u);
  }
  // the result column counts only when result texts are written
  GeocodeSettings fine;
  fine.resultColumn = fine.latitudeColumn;
  // This fixture sets no dialog runner, so the batch is kept from asking for one.
  fine.interactive = false;
  ui.dialogs.clear();
  EXPECT_TRUE(GeocodeRecords(fine, &sheet, &report));
}
