// Batch geocoding of a worksheet of twelve addresses against each source.
#include <gtest/gtest.h>

#include <filesystem>

#include "GeoTestSupport.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeDbf.h"
#include "geocoding/GeocodeMatch.h"
#include "geocoding/GeocodeSources.h"
#include "geocoding/GeocodeUi.h"
#include "testsupport/MessageFixture.h"

namespace {

// Entry i goes into worksheet row i + 1 and is answered by entry i of each table of expected
// results, so the order here must not change without changing those tables too.
const char* const kAddresses[12] = {
    "151 Main St, Chicago, IL 60601",          // 1
    "250 Main St, Chicago, IL 60602",          // 2
    "11 Elm Rd, Chicago, IL 60601",            // 3 a one-number range
    "Main St & N Oak Ave, Chicago, IL 60601",  // 4
    "5 Zebra St, Chicago, IL 60601",           // 5
    "Main St",                                 // 6
    "1 Main St, Federal Triangle, DC",         // 7 no street data for the county
    "100 Main St, Washington, DC 20001",       // 8 the same, with a ZIP centroid
    "310 Main St, Wheaton, IL 60602",          // 9 the ZIP reaches into DuPage
    "5 Shore Line Dr, Alameda, CA 94501",      // 10 a street without ranges
    "1050 Park St, Alameda, CA 94501",         // 11
    "2 Unknown Rd, Nowhere, IL 99999",         // 12
};

// Marks an address that gets no point. Check compares it with == and then wants both coordinate
// cells empty.
constexpr double N = DBL_MAX;

struct Expect {
  double x, y;
  const char* text;  // null: the error text of the county file search
};

// Worked out by hand from the fixtures (make_fixtures.py).
const double kParkX = -122.25 + 0.01 * 50 / 98, kParkY = 37.76 + 0.01 * 50 / 98;
// Numbers between two ends are placed in proportion. For 1050 Park St the share is 50/98, about
// 0.5102, which puts the point near (-122.2449, 37.7651).
const Expect kOwnFiles[12] = {
    {3, 0.5, "Exact match"}, {3, 5, "Exact match"},       {5, 0, "Exact match"},
    {1, 0, "Exact match"},   {N, N, "Street not found"}, {N, N, "Unsupported address format"},
    {N, N, nullptr},         {-77.02, 38.91, "ZIP centroid used"}, {10, 10.0 / 98, "Exact match"},
    {-122.26, 37.75, "Approximated"}, {kParkX, kParkY, "Exact match"}, {N, N, "No match"},
};
// The vendor's segment files: MAIN ST has a shape point at (3, 0); there is
// no DuPage file, so 310 MAIN ST takes the nearest end in Cook county; the
// Alameda file has no SHORE LINE DR; PARK ST bends at (-122.25, 37.77).
const Expect kVendor[12] = {
    {3, 0.5, "Exact match"}, {3, 5, "Exact match"},       {5, 0, "Exact match"},
    {1, 0, "Exact match"},   {N, N, "Street not found"}, {N, N, "Unsupported address format"},
    {N, N, nullptr},         {-77.02, 38.91, "ZIP centroid used"}, {3, 6, "Approximated"},
    {N, N, "Street not found"}, {-122.25 + (0.02 * 50 / 98 - 0.01), 37.77, "Exact match"}, {N, N, "No match"},
};
// Shapefiles: the Alameda shape is of type 13 and gives no point.
const Expect kShapes[12] = {
    {3, 0.5, "Exact match"}, {3, 5, "Exact match"},       {5, 0, "Exact match"},
    {1, 0, "Exact match"},   {N, N, "Street not found"}, {N, N, "Unsupported address format"},
    {N, N, nullptr},         {-77.02, 38.91, "ZIP centroid used"}, {3, 6, "Approximated"},
    {N, N, "Street not found"}, {N, N, "No match"}, {N, N, "No match"},
};

// Every test here starts from the same sheet and lookup tables, runs GeocodeRecords with one
// source and hands the expected table to Check.
class Batch : public lxtest::MessageFixture {
protected:
  // The base goes first because the user data folder is built on its dir. The ZIP tables and the
  // row hint are set through free functions and outlive the fixture, so they are set anew for each
  // test.
  void SetUp() override {
    MessageFixture::SetUp();
    userData = std::make_unique<lxtest::UserDataFolder>(dir);
    SetZipLookupTables(lxtest::GeoCsv("ExtendedZIP5.CSV"), lxtest::GeoCsv("AlternateFIPS4ZIP.CSV"));
    ResetZipRowHint();
    sheet.SetText(0, 0, "Address");
    for (int i = 0; i < 12; ++i) sheet.SetText(i + 1, 0, kAddresses[i]);
  }
  // Undone in reverse order: the user data folder has to go before the base cleans up.
  void TearDown() override {
    SetZipLookupTables(nullptr, nullptr);
    userData.reset();
    MessageFixture::TearDown();
  }
  // Columns count from 0, so 5, 6 and 7 are F, G and H. The address column is left at its default,
  // which has to be the first column, where SetUp puts the addresses.
  GeocodeSettings Settings(int source, const char* folder) {
    GeocodeSettings s;
    s.sourceType = source;
    s.dataFolder = lxtest::GeoData(folder);
    s.longitudeColumn = 5;  // F, G, H
    s.latitudeColumn = 6;
    s.resultColumn = 7;
    s.writeResultText = true;
    s.interactive = false;
    return s;
  }
  // The table is taken as a reference to an array of exactly 12, so one of another length does not
  // compile. missingText is passed in because it contains the path of the test data.
  void Check(const Expect (&table)[12], const std::string& missingText) {
    EXPECT_EQ(sheet.CellText(0, 5), "Longitude");
    EXPECT_EQ(sheet.CellText(0, 6), "Latitude");
    EXPECT_EQ(sheet.CellText(0, 7), "Result String");
    for (int i = 0; i < 12; ++i) {
      SCOPED_TRACE(kAddresses[i]);
      const Expect& e = table[i];
      int row = i + 1;
      if (e.x == N) {
        EXPECT_EQ(sheet.CellType(row, 5), 0);
        EXPECT_EQ(sheet.CellType(row, 6), 0);
      } else {
        double x = 0, y = 0;
        // A failed ASSERT leaves only Check, not the test that called it: the remaining rows are
        // skipped but the counters are still compared.
        ASSERT_EQ(sheet.CellType(row, 5), 1);
        ASSERT_TRUE(sheet.CellNumber(row, 5, &x));
        ASSERT_TRUE(sheet.CellNumber(row, 6, &y));
        EXPECT_NEAR(x, e.x, 1e-5);
        EXPECT_NEAR(y, e.y, 1e-5);
      }
      EXPECT_EQ(sheet.CellText(row, 7), e.text ? e.text : missingText);
    }
  }
  MemoryCells sheet;
  std::unique_ptr<lxtest::UserDataFolder> userData;
};

}  // namespace

TEST_F(Batch, OwnStreetFiles) {
  std::string report;
  GeocodeCounters c;
  ASSERT_TRUE(GeocodeRecords(Settings(0, "StreetData"), &sheet, &report, &c));
  std::string folder = lxtest::GeoData("StreetData") + "/";
  Check(kOwnFiles, "Can't find 11001.str in the " + folder + ", " + folder + "DC/, or " + folder + "11/ folder.");
  // The counts must add up to 12: rows 1, 2, 3, 4, 9 and 11 are exact, row 10 is approximated, row
  // 8 takes the centroid, and 12, 5, 7 and 6 are the four single failures.
  EXPECT_EQ(report,
            "Geocoding is complete.\n\n6 record(s) with exact match.\n1 record(s) approximated.\n1 record(s) "
            "assigned ZIP centroids\n0 record(s) with no exact match.\n1 record(s) with no match.\n1 record(s) with "
            "no matching street.\n1 record(s) can't find geocoding file. See result string for detail.\n1 "
            "record(s) not supported with specified input columns.\n\nTotal record(s): 12\n\nWould you like to "
            "open Pin Map dialog?    ");
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs[0].text;
}

// Shows that distance is measured along the bends. PARK ST is 0.02 long with its bend at 0.01, and
// 50/98 of it is 0.010204, so the point lies 0.000204 past the bend, well above the tolerance of
// 1e-5.
TEST_F(Batch, VendorSegmentFiles) {
  std::string report;
  GeocodeCounters c;
  ASSERT_TRUE(GeocodeRecords(Settings(1, "Vendor"), &sheet, &report, &c));
  std::string root = lxtest::GeoData("Vendor") + "/";
  Check(kVendor, "Can't find D11001.TS1 in the " + root + "11/11001/, " + root + "DC/11001/, or " + root +
                     " folder.");
  // Against the own files, row 9 moves from exact to approximated and row 10 from approximated to
  // no street, hence 5, 1 and 2.
  EXPECT_EQ(c.exact, 5);
  EXPECT_EQ(c.approximated, 1);
  EXPECT_EQ(c.noStreet, 2);
  EXPECT_EQ(c.Total(), 12);
}

TEST_F(Batch, StreetShapefiles) {
  std::string report;
  GeocodeCounters c;
  ASSERT_TRUE(GeocodeRecords(Settings(2, "Shp"), &sheet, &report, &c));
  std::string root = lxtest::GeoData("Shp") + "/";
  Check(kShapes, "Can't find DCDISTS.DBF in the " + root + "DC/DCDIST/, " + root + "DC/11001/, or " + root +
                     " folder.");
  // Row 11 gets no point from its shape and joins row 12 under no match, which leaves rows 1 to 4
  // as exact.
  EXPECT_EQ(c.exact, 4);
  EXPECT_EQ(c.noMatch, 2);
  EXPECT_EQ(c.Total(), 12);
  // DbfClose must find nothing to close in any slot, which proves that the run closed each table
  // it opened, even for rows that failed.
  for (int s = 0; s < kDbfSlots; ++s) EXPECT_FALSE(DbfClose(s)) << "slot " << s << " left open";
}

namespace {
// Answers false from the third step on, which stops the run.
struct CancellingUi : IGeocodeUi {
  bool StepGauge(long done) override { return done < 3; }
  long steps = 0;
};
}  // namespace

TEST_F(Batch, CancelKeepsTheRowsWritten) {
  CancellingUi cancel;
  IGeocodeUi* old = SetGeocodeUi(&cancel);
  std::string report;
  bool ok = GeocodeRecords(Settings(0, "StreetData"), &sheet, &report);
  // The old interface is put back before anything is checked, since cancel lives on this stack
  // frame and must not stay installed after the test.
  SetGeocodeUi(old);
  EXPECT_FALSE(ok);
  int written = 0;
  // Adds 1 for each row with something in the result column. The call returns false, yet finished
  // rows are not rolled back.
  for (int row = 1; row <= 12; ++row) written += sheet.CellType(row, 7) != 0;
  // the unsupported row and the three records before the cancel
  EXPECT_EQ(written, 4);
}
