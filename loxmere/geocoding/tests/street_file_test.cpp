// County street files and the conversion of street sources.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "GeoTestSupport.h"
#include "geocoding/StreetConvert.h"
#include "geocoding/StreetFile.h"
#include "testsupport/MessageFixture.h"

namespace fs = std::filesystem;

namespace {

// Follows a county from its street source to the finished street file and back: conversion is
// compared with a hand-made file, which is then loaded, searched and opened by county code. The
// tests work in the fixture's folder, where the converter leaves its street files, ZIP list and
// street types, and they read the messages from ui.dialogs. Damaged inputs are made from the two
// good files by cutting or overwriting at fixed byte offsets, so a change of either layout means
// working these out again.
class StreetFiles : public lxtest::MessageFixture {
protected:
  CGeocoder ShippedRules() {
    CGeocoder g;
    EXPECT_TRUE(g.LoadAbbreviationFile(LX_GEOCODING_RESOURCE_DATA "/STREET.ABB", false));
    // The rules come from the program's resources, but a conversion writes the street types it
    // meets to this path, so it is turned to the test's folder.
    g.m_streetTypePath = (dir / "STREETTYPE.ABB").string();
    return g;
  }
  // The converter derives its output folder from the source's path, so the folder name passed here
  // decides where the results go.
  std::string CopySource(const std::string& folder) {
    fs::create_directories(dir / folder);
    auto to = dir / folder / "17031.gbs";
    fs::copy_file(lxtest::GeoData("gbs/17031.gbs"), to, fs::copy_options::overwrite_existing);
    return to.string();
  }
};

std::string Bytes(const fs::path& p) { return lxtest::ReadFile(p); }

}  // namespace

TEST_F(StreetFiles, ConversionEqualsTheHandMadeFileByteForByte) {
  CGeocoder rules = ShippedRules();
  std::string src = CopySource("data/GBS");
  ASSERT_TRUE(ConvertStreetSourceFilesWith(rules, src));
  auto out = dir / "data/STR/17031.STR";
  ASSERT_TRUE(fs::exists(out));
  std::string got = Bytes(out), want = Bytes(lxtest::GeoData("expected/17031.STR"));
  // Equal sizes are required first, so that the loop below can index both strings; it then stops
  // at the first byte that differs.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "first difference at byte " << i;
  EXPECT_EQ(Bytes(dir / "data/ZIPFIPS.dat"),
            "'60601','17031','COOK','ILLINOIS'\r\n'60602','17031','COOK','ILLINOIS'\r\n");
  // The types are written in sorted order, one to a line, after the first line.
  EXPECT_EQ(Bytes(dir / "STREETTYPE.ABB"), "!SUB\r\nAVE\r\nDR\r\nPL\r\nRD\r\nST\r\n");
  EXPECT_TRUE(ui.dialogs.empty());
  // a second run appends to the ZIP list and writes the same file again
  size_t once = Bytes(dir / "data/ZIPFIPS.dat").size();
  ASSERT_TRUE(ConvertStreetSourceFilesWith(rules, src));
  EXPECT_EQ(Bytes(out), want);
  EXPECT_EQ(Bytes(dir / "data/ZIPFIPS.dat").size(), 2 * once);
}

TEST_F(StreetFiles, OnlyAFolderNamedGbsIsRewritten) {
  // GBSmith only begins with GBS and stays; the folder whose whole name is GBS becomes STR.
  EXPECT_EQ(StreetOutputFolder("/d/GBSmith/GBS/x"), "/d/GBSmith/STR/x");
  // The folder name is matched in either case, and backslashes come back as slashes.
  EXPECT_EQ(StreetOutputFolder("C:\\Street\\gbs\\IL"), "C:/Street/STR/IL");
  EXPECT_EQ(StreetOutputPath("/d/GBSmith/17031.gbs"), "/d/GBSmith/17031.STR");
  // a folder without GBS: the street file goes beside its source
  CGeocoder rules = ShippedRules();
  std::string src = CopySource("GBSmith");
  ASSERT_TRUE(ConvertStreetSourceFilesWith(rules, src));
  EXPECT_TRUE(fs::exists(dir / "GBSmith/17031.STR"));
  // The ZIP list goes one level above the source's folder, just as data/GBS put it in data.
  EXPECT_TRUE(fs::exists(dir / "ZIPFIPS.dat"));
}

TEST_F(StreetFiles, ListOfFilesSkipsOtherExtensions) {
  CGeocoder rules = ShippedRules();
  CopySource("GBS");
  lxtest::WriteFile(dir / "GBS/readme.txt", "not a source");
  // Folder and names each end in a NUL and an empty name closes the list. The lengths are given
  // because a plain literal would end at its first NUL.
  std::string list = (dir / "GBS").string() + std::string("\0", 1) + "readme.txt" + std::string("\0", 1) +
                     "17031.gbs" + std::string("\0\0", 2);
  ASSERT_TRUE(ConvertStreetSourceFilesWith(rules, list));
  EXPECT_TRUE(fs::exists(dir / "STR/17031.STR"));
  EXPECT_FALSE(fs::exists(dir / "STR/readme.STR"));
}

TEST_F(StreetFiles, FailedWriteLeavesNoFileAndFailsTheRun) {
  CGeocoder rules = ShippedRules();
  std::string src = CopySource("GBS");
  fs::create_directories(dir / "STR");
  // Declared outside the block so that the size limit is lifted before the checks run.
  bool ok;
  {
    lxtest::FileSizeLimit limit(300);  // the header fits, the rest does not
    ok = ConvertStreetSourceFilesWith(rules, src);
  }
  EXPECT_FALSE(ok);
  EXPECT_FALSE(fs::exists(dir / "STR/17031.STR"));
  // Neither the final name nor the .part name may remain, or a cut file could later be taken for a
  // county.
  EXPECT_FALSE(fs::exists(dir / "STR/17031.STR.part"));
  ASSERT_FALSE(ui.dialogs.empty());
  // Finding the text at position 0 with rfind is a test for a prefix; the rest of the message is
  // left open.
  EXPECT_EQ(ui.dialogs.back().text.rfind("Failed to output to " + src, 0), 0u) << ui.dialogs.back().text;
}

TEST_F(StreetFiles, TruncatedSourcesAreReported) {
  CGeocoder rules = ShippedRules();
  std::string whole = Bytes(lxtest::GeoData("gbs/17031.gbs"));
  // The cuts fall at bytes 100, 325 and 347, so reading stops in the header, in a street name and
  // in the polylines, each with its own message.
  struct {
    size_t keep;
    const char* message;
  } cases[] = {{100, "Failed to read header"}, {266 + 57 + 2, "Failed to read street name"},
               {266 + 57 + 4 + 20, "Failed to read polylines"}};
  for (auto& c : cases) {
    ui.dialogs.clear();
    fs::create_directories(dir / "cut");
    lxtest::WriteFile(dir / "cut/17031.gbs", whole.substr(0, c.keep));
    EXPECT_FALSE(ConvertStreetSourceFile(rules, (dir / "cut/17031.gbs").string()));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text.rfind(c.message, 0), 0u) << ui.dialogs[0].text;
  }
  // a point count past the end of the file
  std::string bad = whole;
  uint32_t huge = 0x10000000;
  // Only the four bytes at 290 change, to a count of 268,435,456 points. The rest of the file is
  // whole, so the count alone must cause the failure.
  std::memcpy(&bad[266 + 24], &huge, 4);
  lxtest::WriteFile(dir / "cut/17031.gbs", bad);
  ui.dialogs.clear();
  EXPECT_FALSE(ConvertStreetSourceFile(rules, (dir / "cut/17031.gbs").string()));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("Failed to read polylines", 0), 0u);
  ui.dialogs.clear();
  EXPECT_FALSE(ConvertStreetSourceFile(rules, (dir / "none.gbs").string()));
  // No size check comes before this line, so at() is used: it throws when there is no message,
  // where [] would be undefined.
  EXPECT_EQ(ui.dialogs.at(0).text.rfind("Unable to find", 0), 0u);
}

TEST_F(StreetFiles, ReadsTheHandMadeFile) {
  StreetFileHandle h;
  StreetFileHeader header;
  std::vector<StreetZipRecord> zips;
  std::vector<int32_t> index;
  ASSERT_TRUE(LoadStreetFileIndex(lxtest::GeoData("expected/17031.STR"), h, &header, &zips, &index));
  EXPECT_EQ(header.nameCount, 7);
  EXPECT_STREQ(header.countyCode, "17031");
  EXPECT_STREQ(header.countyName, "COOK");
  EXPECT_STREQ(header.text, kStreetFileText);
  EXPECT_DOUBLE_EQ(header.left, 0);
  // Latitude grows upward, so top is the larger number, 6 against -1.
  EXPECT_DOUBLE_EQ(header.top, 6);
  EXPECT_DOUBLE_EQ(header.right, 8);
  EXPECT_DOUBLE_EQ(header.bottom, -1);
  ASSERT_EQ(zips.size(), 2u);  // 00000 left out
  EXPECT_STREQ(zips[0].zip, "60601");
  EXPECT_FLOAT_EQ(zips[0].top, 5);
  EXPECT_FLOAT_EQ(zips[1].right, 8);
  // the records in file order
  StreetNameRecord r;
  // Loading the index leaves the file at its first street record, so the reads can follow without
  // a seek.
  std::vector<std::string> names;
  while (names.size() < 7 && ReadStreetNameRecord(h, &r)) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ELM RD", "LAKE SHORE DR", "MAIN ST", "MAPLE AV", "MAPLE ST",
                                              "N OAK AV", "PARK PL"}));
  // The record still holds the last street read, PARK PL. Its two groups are its own, since each
  // read replaces what the one before it left.
  EXPECT_STREQ(r.type, "PL");
  ASSERT_EQ(r.groups.size(), 2u);
  EXPECT_STREQ(r.groups[0].zip, "00000");  // its ranges stay
}

TEST_F(StreetFiles, WholeNamesUniquePrefixesAndAmbiguousOnes) {
  StreetFileHandle h;
  StreetFileHeader header;
  std::vector<StreetZipRecord> zips;
  std::vector<int32_t> index;
  ASSERT_TRUE(LoadStreetFileIndex(lxtest::GeoData("expected/17031.STR"), h, &header, &zips, &index));
  // Only the last word may be missing: MAIN finds MAIN ST, but MAI breaks a word and LAKE lacks
  // two. MAPLE fits both MAPLE AV and MAPLE ST and so finds neither.
  struct {
    const char* name;
    const char* zip;
    int code;
    // Position of the group with the record's ZIP code, or -1. MAIN ST with 60602 gives 1, its
    // second group; ELM RD with 99999 gives -1, yet the street is found and its polyline returned.
    int matched;
    size_t polylines;
  } cases[] = {
      {"MAIN ST", "60602", 1, 1, 2}, {"main st", "60601", 1, 0, 2}, {"MAIN", "60601", 1, 0, 2},
      {"N OAK", "", 1, -1, 1},       {"MAPLE", "60601", -2, -1, 0}, {"MAI", "60601", -2, -1, 0},
      {"ZEBRA ST", "", -2, -1, 0},   {"LAKE", "60602", -2, -1, 0},  {"ELM RD", "99999", 1, -1, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    GeocodeRecord rec;
    rec.zip = c.zip;
    std::vector<StreetZipGroup> groups;
    std::vector<FloatPolyline> lines;
    // A value that no case expects, so a search that fails to set it is noticed, even when no
    // street is found.
    int matched = 7;
    EXPECT_EQ(FindStreetRecord(&groups, &matched, h, index, rec, c.name, &lines), c.code);
    EXPECT_EQ(matched, c.matched);
    EXPECT_EQ(lines.size(), c.polylines);
  }
}

TEST_F(StreetFiles, BadFilesGiveTheirMessages) {
  StreetFileHandle h;
  StreetFileHeader header;
  std::vector<StreetZipRecord> zips;
  std::vector<int32_t> index;
  std::string good = Bytes(lxtest::GeoData("expected/17031.STR"));
  std::string badTag = good;
  badTag[0] = 1;
  lxtest::WriteFile(dir / "tag.str", badTag);
  // The 200 bytes end before offset 214, where the first record's position is stored; the 290
  // bytes of the next file end after it.
  lxtest::WriteFile(dir / "short.str", good.substr(0, 200));
  lxtest::WriteFile(dir / "table.str", good.substr(0, 290));
  std::string counts = good;
  int32_t many = 0x7000000;
  // With 117,440,512 written at byte 8 the file claims far more entries than it holds, which must
  // end as a read error.
  std::memcpy(&counts[8], &many, 4);
  lxtest::WriteFile(dir / "counts.str", counts);
  struct {
    const char* file;
    const char* text;
  } cases[] = {{"tag.str", "Unable to recognize the file format of "},
               {"short.str", "Unable to read "},
               {"table.str", "Unable to read "},
               {"counts.str", "Unable to read "},
               {"missing.str", "Unable to find "}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    ui.dialogs.clear();
    std::string path = (dir / c.file).string();
    EXPECT_FALSE(LoadStreetFileIndex(path, h, &header, &zips, &index));
    // The handle is shared by all cases, so a failed load must not leave it open for the next one.
    EXPECT_FALSE(h.IsOpen());
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].text.rfind(std::string(c.text) + path, 0), 0u) << ui.dialogs[0].text;
  }
}

TEST_F(StreetFiles, StoredNamesLongerThan255AreReadErrors) {
  std::string good = Bytes(lxtest::GeoData("expected/17031.STR"));
  int32_t first;
  // The index entry at byte 214 gives the position of the first street record, ELM RD, which
  // starts with the two-byte length of its name.
  std::memcpy(&first, &good[214], 4);
  std::string bad = good;
  uint16_t len = 4139;
  std::memcpy(&bad[first], &len, 2);
  lxtest::WriteFile(dir / "long.str", bad);
  StreetFileHandle h;
  StreetFileHeader header;
  std::vector<StreetZipRecord> zips;
  std::vector<int32_t> index;
  // Loading does not look at the names, so the file opens and the error appears only when the
  // record is read.
  ASSERT_TRUE(LoadStreetFileIndex((dir / "long.str").string(), h, &header, &zips, &index));
  StreetNameRecord r;
  EXPECT_FALSE(ReadStreetNameRecord(h, &r));
  GeocodeRecord rec;
  std::vector<StreetZipGroup> groups;
  std::vector<FloatPolyline> lines;
  int matched;
  // the search reaches the bad record (ELM RD) and finds nothing
  EXPECT_EQ(FindStreetRecord(&groups, &matched, h, index, rec, "ELM RD", &lines), -2);
}

TEST_F(StreetFiles, CountyFilesInTheThreeFolders) {
  std::string folder = lxtest::GeoData("StreetData");
  // Carries the county now open from one call to the next, so it has to be passed together with
  // the same handle.
  std::string current, error;
  StreetFileHandle h;
  StreetFileHeader header;
  std::vector<StreetZipRecord> zips;
  std::vector<int32_t> index;
  for (const char* county : {"17031", "17043", "06001"}) {
    SCOPED_TRACE(county);
    ASSERT_TRUE(OpenCountyStreetFile(folder, county, current, h, &header, &zips, &index, &error)) << error;
    EXPECT_STREQ(header.countyCode, county);
  }
  // the same county again keeps the open file
  std::FILE* before = h.file;
  ASSERT_TRUE(OpenCountyStreetFile(folder, "06001", current, h, &header, &zips, &index, &error));
  EXPECT_EQ(h.file, before);
  // The added backslash must not show up as a doubled separator in the message.
  EXPECT_FALSE(OpenCountyStreetFile(folder + "\\", "17099", current, h, &header, &zips, &index, &error));
  EXPECT_EQ(error, "Can't find 17099.str in the " + folder + "/, " + folder + "/IL/, or " + folder + "/17/ folder.");
  EXPECT_FALSE(OpenCountyStreetFile(folder, "03001", current, h, &header, &zips, &index, &error));
  // The first two digits are the state; 03 is not found, so the call fails with a message of its
  // own instead of the list of folders.
  EXPECT_EQ(error, "Can't find this U.S. state FIPS code: 03001");
  // Failures to find a county come back in the error string only, unlike those of
  // LoadStreetFileIndex, which show a dialog.
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST(StreetRanges, RangeSearchAndSortedInserts) {
  std::vector<AddressRange> r{{1, 9, 0}, {11, 19, 0}, {21, 29, 0}};
  EXPECT_EQ(FindRangeIndex(r, 11), 1);
  EXPECT_EQ(FindRangeIndex(r, 15), 1);
  // 10 lies in the gap between 9 and 11 and gives 1, the place where a range for it would go.
  EXPECT_EQ(FindRangeIndex(r, 10), 1);
  EXPECT_EQ(FindRangeIndex(r, 0), 0);
  EXPECT_EQ(FindRangeIndex(r, 25), 3);
  EXPECT_EQ(FindRangeIndex(r, 19), 1);  // the last number of a range is in it
  EXPECT_EQ(FindRangeIndex(r, 9), 0);
  std::vector<StreetZipRecord> zips;
  FindOrAddZipRecord(zips, "60602");
  FindOrAddZipRecord(zips, "60601");
  // 60601 was put in front of 60602, which moved to position 1; asking for it again returns that
  // position and adds nothing.
  EXPECT_EQ(FindOrAddZipRecord(zips, "60602"), 1);
  EXPECT_EQ(zips.size(), 2u);
  // With its sides the wrong way round, the extent takes its bounds from the first point added.
  EXPECT_GT(zips[0].left, zips[0].right);  // empty extent
  std::vector<FPOINT> pts{{1, 2}, {3, 4}, {5, 6}};
  ReverseFloatPoints(3, pts.data());
  EXPECT_EQ(pts[0].x, 5);
}

// The file name box of the multiple-selection dialog as the conversion's
// file list: one path, or the folder and every chosen name.
TEST(StreetSourceList, FromTheFileNameBox) {
  const std::string nul(1, '\0');
  const struct {
    const char* box;
    // One chosen file keeps its full path. With several, the folder is written once, followed by
    // the bare names, in the form that the converter takes.
    std::string list;
  } cases[] = {
      {"/d/GBS/17031.gbs", "/d/GBS/17031.gbs" + nul + nul},
      {"/d/My GBS/17031.gbs", "/d/My GBS/17031.gbs" + nul + nul},  // blanks belong to the path
      {"\"/d/GBS/17031.gbs\"", "/d/GBS/17031.gbs" + nul + nul},
      {"\"/d/GBS/17031.gbs\" \"/d/GBS/17043.gbs\"", "/d/GBS" + nul + "17031.gbs" + nul + "17043.gbs" + nul + nul},
      {"\"/d/GBS/a b.gbs\" \"/d/GBS/c.gbs\" \"/d/GBS/d.gbs\"",
       "/d/GBS" + nul + "a b.gbs" + nul + "c.gbs" + nul + "d.gbs" + nul + nul},
      {"\"/d/GBS/17031.gbs\" \"/e/17043.gbs\"", ""},  // two folders make no list
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StreetSourceListFromFileBox(c.box), c.list) << c.box;
}

// Two sources chosen together are both converted in one run.
TEST_F(StreetFiles, TwoChosenSourcesConvertInOneRun) {
  CGeocoder rules = ShippedRules();
  CopySource("GBS");
  // Both sources have the same contents, so the two results show that the output is named after
  // the source file and not after the county code inside it.
  fs::copy_file(dir / "GBS/17031.gbs", dir / "GBS/17099.gbs");
  const std::string box = "\"" + (dir / "GBS/17031.gbs").string() + "\" \"" + (dir / "GBS/17099.gbs").string() + "\"";
  // The list goes from the box to the converter unchanged, which ties the format written by one to
  // that read by the other.
  ASSERT_TRUE(ConvertStreetSourceFilesWith(rules, StreetSourceListFromFileBox(box)));
  EXPECT_TRUE(fs::exists(dir / "STR/17031.STR"));
  EXPECT_TRUE(fs::exists(dir / "STR/17099.STR"));
}
