// The lookup tables of geocoding and pin maps: found through the data-file
// search, read once and kept; a missing file names itself.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "link/LookupTables.h"
#include "link/tests/link_support.h"

namespace fs = std::filesystem;

namespace {

// Makes the fixture's folder the current directory, so a CSV a test writes there is the one the
// loaders find. Loaded tables outlive a single load call, so they are released both before and
// after each test.
class LookupTablesTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    old = fs::current_path();
    fs::current_path(dir);
    ReleaseLookupTables();
  }
  void TearDown() override
  {
    ReleaseLookupTables();
    fs::current_path(old);
    LinkFixture::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next load; an existing file is replaced.
  void Write(const char* name, const char* text) { std::ofstream(fs::path(dir) / name) << text; }
  fs::path old;
};

TEST_F(LookupTablesTest, ATableIsReadOnceAndKept)
{
  Write("CityState.CSV", "CITY,STATE,X,Y\nAustin,TX,-97.7,30.3\nBoise,ID,-116.2,43.6\n");
  ASSERT_TRUE(LoadCityStateTable());
  LXWksDoc* table = GetLookupTable(LOOKUP_CITY_STATE);
  ASSERT_NE(table, nullptr);
  // Row 0 holds the headings, so row 2 is the second record.
  EXPECT_EQ(linktest::CellText(table, 2, 0), "Boise");
  // a second load reads nothing: the file's new text is not seen
  Write("CityState.CSV", "CITY,STATE,X,Y\nDover,DE,-75.5,39.2\n");
  ASSERT_TRUE(LoadCityStateTable());
  EXPECT_EQ(GetLookupTable(LOOKUP_CITY_STATE), table);
  // A second read would show Dover in this cell.
  EXPECT_EQ(linktest::CellText(table, 1, 0), "Austin");
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(LookupTablesTest, AMissingFileIsNamedAndTriedAgainNextTime)
{
  // Emptied so that the count of one below belongs to this load alone.
  ui.dialogs.clear();
  EXPECT_FALSE(LoadZipLookupTable());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Unable to find ExtendedZIP5.CSV"), std::string::npos);
  EXPECT_EQ(GetLookupTable(LOOKUP_ZIP), nullptr);
  // The failed load left no table behind, so the next call searches again and finds this file.
  Write("ExtendedZIP5.CSV", "ZIP,X,Y\n78701,-97.74,30.27\n");
  EXPECT_TRUE(LoadZipLookupTable());
  ASSERT_NE(GetLookupTable(LOOKUP_ZIP), nullptr);
  EXPECT_EQ(linktest::CellText(GetLookupTable(LOOKUP_ZIP), 1, 1), "-97.74");
  EXPECT_STREQ(LookupTableFileName(LOOKUP_FIPS_ZIP), "AlternateFIPS4ZIP.CSV");
}

}  // namespace
