// The xBase reader, the vendor segment files and street shapefiles.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "GeoTestSupport.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeDbf.h"
#include "geocoding/GeocodeSources.h"
#include "testsupport/MessageFixture.h"

namespace fs = std::filesystem;

namespace {

// A table written from the dBASE layout: two fields (C 3, N 200), the given
// records, an optional end-of-file byte, and a .dbt memo file.
std::string MakeTable(const std::vector<std::string>& records, bool eof) {
  std::string h(32, '\0');
  uint32_t n = static_cast<uint32_t>(records.size());
  std::memcpy(&h[4], &n, 4);
  uint16_t headerLength = 32 + 2 * 32 + 1, recordLength = 1 + 3 + 200;
  std::memcpy(&h[8], &headerLength, 2);
  std::memcpy(&h[10], &recordLength, 2);
  h[0] = 3;
  auto field = [](const char* name, char type, unsigned char len) {
    std::string d(32, '\0');
    std::memcpy(&d[0], name, std::strlen(name));
    d[11] = type;
    d[16] = static_cast<char>(len);
    return d;
  };
  std::string out = h + field("CODE", 'C', 3) + field("LONGTEXT", 'C', 200) + "\r";
  for (const std::string& r : records) out += r;
  if (eof) out += '\x1a';
  return out;
}

std::string Rec(char flag, const std::string& code, const std::string& text) {
  std::string r(1, flag);
  r += code.substr(0, 3);
  r.resize(4, ' ');
  r += text;
  r.resize(204, ' ');
  return r;
}

class OutsideSources : public lxtest::MessageFixture {
protected:
  void TearDown() override {
    for (int s = 0; s < kDbfSlots; ++s) DbfClose(s);
    SetZipLookupTables(nullptr, nullptr);
    MessageFixture::TearDown();
  }
};

}  // namespace

TEST_F(OutsideSources, DbfTableFieldsAndRecords) {
  lxtest::WriteFile(dir / "t.dbf", MakeTable({Rec(' ', "AB", "first"), Rec('*', "CD", "deleted")}, true));
  int slot = DbfOpen((dir / "t").c_str());  // ".dbf" appended
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(DbfFieldCount(slot), 2);
  EXPECT_EQ(DbfRecordCount(slot), 2);
  EXPECT_EQ(DbfRecordLength(slot), 204);
  DbfFieldInfo f;
  ASSERT_TRUE(DbfGetField(slot, 1, &f));
  EXPECT_STREQ(f.name, "LONGTEXT");
  EXPECT_EQ(f.length, 200);
  EXPECT_FALSE(DbfGetField(slot, 2, &f));
  EXPECT_EQ(DbfFieldOffset(slot, 0), 0);
  EXPECT_EQ(DbfFieldOffset(slot, 1), 3);
  EXPECT_EQ(DbfFieldOffset(slot, 2), -1);
  unsigned char buf[204];
  ASSERT_TRUE(DbfReadRecord(slot, 1, buf, sizeof buf));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "CD");  // deleted records read like live ones
  EXPECT_EQ(buf[203], 0x1A);
  EXPECT_FALSE(DbfReadRecord(slot, 2, buf, sizeof buf));
  EXPECT_FALSE(DbfReadRecord(slot, 0, buf, 100));
  ASSERT_TRUE(DbfSeekFirstRecord(slot));
  ASSERT_TRUE(DbfReadNextRecord(slot, buf));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 3), 5), "first");
  ASSERT_TRUE(DbfReadNextRecord(slot, buf));
  EXPECT_FALSE(DbfReadNextRecord(slot, buf));
  char memo[16];
  EXPECT_FALSE(DbfReadMemo(slot, 1, memo, sizeof memo));  // no memo file
  EXPECT_TRUE(DbfClose(slot));
  EXPECT_FALSE(DbfClose(slot));
  EXPECT_EQ(DbfFieldCount(slot), -1);
  EXPECT_EQ(DbfRecordCount(7), -1);
}

TEST_F(OutsideSources, DbfLastRecordWithoutEndOfFileByte) {
  lxtest::WriteFile(dir / "t.dbf", MakeTable({Rec(' ', "AB", "one"), Rec(' ', "EF", "two")}, false));
  int slot = DbfOpen((dir / "t.dbf").c_str());
  ASSERT_GE(slot, 0);
  unsigned char buf[204];
  ASSERT_TRUE(DbfSeekFirstRecord(slot));
  ASSERT_TRUE(DbfReadNextRecord(slot, buf));
  ASSERT_TRUE(DbfReadNextRecord(slot, buf));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "EF");
  ASSERT_TRUE(DbfReadRecord(slot, 1, buf, sizeof buf));
  // an empty table opens; it has no record 0
  lxtest::WriteFile(dir / "e.dbf", MakeTable({}, true));
  int empty = DbfOpen((dir / "e.dbf").c_str());
  ASSERT_GE(empty, 0);
  EXPECT_FALSE(DbfReadRecord(empty, 0, buf, sizeof buf));
}

TEST_F(OutsideSources, DbfSlotsMemosAndNames) {
  lxtest::WriteFile(dir / "t.dbf", MakeTable({Rec(' ', "AB", "x")}, true));
  // a .dbt memo: block 1 at 512, length big-endian at offset 6, text at 8
  std::string dbt(1024, '\0');
  dbt[512 + 6] = 0;
  dbt[512 + 7] = 11;
  std::memcpy(&dbt[512 + 8], "memo text\0zz", 12);
  lxtest::WriteFile(dir / "t.dbt", dbt);
  int slots[4];
  for (int& s : slots) ASSERT_GE(s = DbfOpen((dir / "t.dbf").c_str()), 0);
  EXPECT_EQ(DbfOpen((dir / "t.dbf").c_str()), -1);  // a fifth table
  char memo[32];
  ASSERT_TRUE(DbfReadMemo(slots[0], 1, memo, sizeof memo));
  EXPECT_STREQ(memo, "memo text");
  char small[5];
  ASSERT_TRUE(DbfReadMemo(slots[0], 1, small, sizeof small));
  EXPECT_STREQ(small, "memo");
  for (int s : slots) DbfClose(s);
  // a .fpt memo wins, in 64-byte blocks
  std::string fpt(256, '\0');
  fpt[128 + 7] = 3;
  std::memcpy(&fpt[128 + 8], "fpt", 3);
  lxtest::WriteFile(dir / "t.fpt", fpt);
  int s = DbfOpen((dir / "t.dbf").c_str());
  ASSERT_TRUE(DbfReadMemo(s, 2, memo, sizeof memo));
  EXPECT_STREQ(memo, "fpt");
  DbfClose(s);
  // a name with another extension is opened as given; missing or long names fail
  fs::copy_file(dir / "t.dbf", dir / "t.tab");
  s = DbfOpen((dir / "t.tab").c_str());
  EXPECT_GE(s, 0);
  DbfClose(s);
  EXPECT_EQ(DbfOpen((dir / "none").c_str()), -1);
  EXPECT_EQ(DbfOpen((dir / std::string(130, 'n')).c_str()), -1);
  lxtest::WriteFile(dir / "short.dbf", "abc");
  EXPECT_EQ(DbfOpen((dir / "short.dbf").c_str()), -1);
}

TEST_F(OutsideSources, SegmentFileEdgeCases) {
  SetZipLookupTables(nullptr, nullptr);
  CGeocoder rules;
  rules.ParseAbbreviationText("!SUB\nAV AVE\n", false);
  GdtFileState state;
  std::string error;
  std::string root = lxtest::GeoData("Vendor");
  ASSERT_TRUE(OpenGdtCountyFile(root, "17031", state, &error)) << error;
  auto search = [&](const char* address, bool closest, GeoPoint* p) {
    GeocodeRecord r;
    ParseAddress(address, &r, false);
    rules.StandardizeStreet(r.streetName, true);
    rules.StandardizeStreet(r.firstStreet, true);
    *p = GeoPoint();
    int code = SearchGdtStreetFile(state.currentPath, state, rules, &r, closest, p, r.intersection);
    return std::make_pair(code, r);
  };
  GeoPoint p;
  // the to-address lands on the to-node
  EXPECT_EQ(search("201 Main St, Chicago, IL 60601", false, &p).first, 1);
  EXPECT_DOUBLE_EQ(p.x, 3);
  EXPECT_DOUBLE_EQ(p.y, 4);
  // left side blank, odd right range: odd numbers only, on the right
  EXPECT_EQ(search("31 Birch Ln, Chicago, IL 60601", false, &p).first, 1);
  EXPECT_DOUBLE_EQ(p.x, 1);
  EXPECT_EQ(search("30 Birch Ln, Chicago, IL 60601", false, &p).first, -2);
  // another ZIP matches only with closest match
  EXPECT_EQ(search("151 Main St, Chicago, IL 60699", false, &p).first, -2);
  EXPECT_EQ(search("151 Main St, Chicago, IL 60699", true, &p).first, 1);
  // no shape points: the straight line between the nodes
  EXPECT_EQ(search("50 Pine St, Chicago, IL 60601", false, &p).first, 1);
  EXPECT_DOUBLE_EQ(p.x, 10);
  EXPECT_NEAR(p.y, 4.0 * 48 / 96, 1e-9);
  // out of range: -1 without closest match, the nearer node with it
  EXPECT_EQ(search("150 Pine St, Chicago, IL 60601", false, &p).first, -1);
  EXPECT_EQ(search("150 Pine St, Chicago, IL 60601", true, &p).first, 2);
  EXPECT_DOUBLE_EQ(p.y, 4);
  // a one-number range
  EXPECT_EQ(search("11 Elm Rd, Chicago, IL 60601", false, &p).first, 1);
  EXPECT_DOUBLE_EQ(p.y, 0);
  // a street without ranges still crosses another
  auto [code, rec] = search("Cedar Ct & Birch Ln, Chicago, IL 60601", false, &p);
  EXPECT_EQ(code, 1);
  EXPECT_DOUBLE_EQ(p.x, 1);
  EXPECT_DOUBLE_EQ(p.y, 8);
  EXPECT_EQ(rec.firstStreetLookup, 1);
  EXPECT_EQ(rec.streetLookup, 1);
  // the same street twice: its first point
  EXPECT_EQ(search("Main St & Main St, Chicago, IL 60601", false, &p).first, 1);
  EXPECT_DOUBLE_EQ(p.x, 0);
  auto [none, r2] = search("Zebra St & Main St, Chicago, IL 60601", false, &p);
  EXPECT_EQ(none, -2);
  EXPECT_EQ(r2.firstStreetLookup, -2);
  EXPECT_EQ(r2.streetLookup, 1);
  // the county folders: digits first, then the state's letters (any case)
  ASSERT_TRUE(OpenGdtCountyFile(root + "/", "06001", state, &error)) << error;
  EXPECT_EQ(state.currentPath, root + "/ca/06001/d06001.ts1");
  EXPECT_FALSE(OpenGdtCountyFile(root, "17043", state, &error));
  EXPECT_EQ(error, "Can't find D17043.TS1 in the " + root + "/17/17043/, " + root + "/IL/17043/, or " + root +
                       "/ folder.");
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(OutsideSources, ShapefileEdgeCases) {
  SetZipLookupTables(nullptr, nullptr);
  CGeocoder rules;
  ShpTableState state;
  std::string error, root = lxtest::GeoData("Shp");
  ASSERT_TRUE(OpenGdtShapeTable(root, {"17031", "COOK"}, state, &error)) << error;
  auto search = [&](const char* address, bool closest, GeoPoint* p) {
    GeocodeRecord r;
    ParseAddress(address, &r, false);
    *p = GeoPoint();
    return SearchGdtShapeTable(state.currentPath, state, rules, &r, closest, p, r.intersection);
  };
  GeoPoint p;
  // two parts taken as one line: (3,4)-(3,5), (3,5)-(3,6)
  EXPECT_EQ(search("275 MAIN ST, Chicago, IL 60602", false, &p), 1);
  EXPECT_DOUBLE_EQ(p.x, 3);
  EXPECT_NEAR(p.y, 4 + 2.0 * 72 / 96, 1e-9);
  // the nearest end reads the kept shape
  EXPECT_EQ(search("301 MAIN ST, Chicago, IL 60601", true, &p), 2);
  EXPECT_DOUBLE_EQ(p.y, 6);
  EXPECT_EQ(search("301 MAIN ST, Chicago, IL 60601", false, &p), -1);
  SegmentPolyline shape;
  ASSERT_TRUE(ReadGdtShape(state.currentPath, 1, &shape));
  EXPECT_EQ(shape.size(), 4u);
  EXPECT_FALSE(ReadGdtShape(state.currentPath, 99, &shape));
  // a polyline with z gives no point
  ASSERT_TRUE(OpenGdtShapeTable(root, {"06001", "ALAMEDA"}, state, &error)) << error;
  EXPECT_EQ(state.currentPath, root + "/CA/06001/CAALAMS.DBF");
  EXPECT_FALSE(ReadGdtShape(state.currentPath, 0, &shape));
  EXPECT_EQ(search("1001 PARK ST, Alameda, CA 94501", false, &p), 0);
  // ten columns, each once
  ShpTableState other;
  ASSERT_TRUE(OpenGdtShapeTable(root + "/nozipr", {"17031", "COOK"}, other, &error)) << error;
  GeocodeRecord r;
  ParseAddress("151 MAIN ST, Chicago, IL 60601", &r, false);
  EXPECT_EQ(SearchGdtShapeTable(other.currentPath, other, rules, &r, false, &p, false), -5);
  // a table without the end-of-file byte still reads its last record
  ShpTableState noEof;
  ASSERT_TRUE(OpenGdtShapeTable(root + "/nofeof", {"17031", "COOK"}, noEof, &error)) << error;
  GeocodeRecord last;
  ParseAddress("5 ZEBRA ST, Chicago, IL 60601", &last, false);  // every record is read
  EXPECT_EQ(SearchGdtShapeTable(noEof.currentPath, noEof, rules, &last, false, &p, false), -2);
  EXPECT_FALSE(OpenGdtShapeTable(root, {"17043", "DUPAGE"}, state, &error));
  EXPECT_EQ(error, "Can't find ILDUPAS.DBF in the " + root + "/IL/ILDUPA/, " + root + "/IL/17043/, or " + root +
                       "/ folder.");
  EXPECT_TRUE(ui.dialogs.empty());
}
