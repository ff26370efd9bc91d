/*
 * Checks the Lotus codec from three sides: round trips through its own writer and reader,
 * conversion by ssconvert as an independent reader, and byte sequences assembled by hand. The
 * helpers Rec, Cell5, Double and Text build such sequences record by record, so the reader is also
 * tested on input the writer does not produce. Other tests feed damaged files and oversized sheets
 * and require that the workbook or the file on disk stays unchanged. Tests needing ssconvert skip
 * themselves when it is not installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "table/TestSheets.h"
#include "testsupport/TempDir.h"
#include "wk/LotusCodec.h"

using namespace wkstable;
using namespace wkstable::testing;
using lxtest::TempDir;

namespace {

void Spit(const std::string& path, const std::vector<uint8_t>& b)
{
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // a test opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// Record bytes by hand: type, length, data.
struct Rec {
  std::vector<uint8_t> b;
  // Appends one record and returns the builder for chaining. The length is taken from data, so a
  // record with a false length has to be put into b directly.
  Rec& R(unsigned type, std::vector<uint8_t> data)
  {
    b.push_back(type & 0xFF);
    b.push_back(type >> 8);
    b.push_back(data.size() & 0xFF);
    b.push_back(data.size() >> 8);
    b.insert(b.end(), data.begin(), data.end());
    return *this;
  }
};
// The five bytes that open each cell record of the older layout. Column comes before row, while
// Sheet::At takes the row first.
std::vector<uint8_t> Cell5(uint8_t format, unsigned col, unsigned row)
{
  return {format, static_cast<uint8_t>(col), static_cast<uint8_t>(col >> 8), static_cast<uint8_t>(row),
          static_cast<uint8_t>(row >> 8)};
}
// Joins a cell's address to its content, as in Cell5(...) + Double(...).
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Copies the double in the host's byte order, which matches the file's on a little-endian machine.
std::vector<uint8_t> Double(double d)
{
  uint8_t raw[8];
  std::memcpy(raw, &d, 8);
  return std::vector<uint8_t>(raw, raw + 8);
}
// The + 1 keeps the closing zero that ends a label in the file.
std::vector<uint8_t> Text(const char* t) { return std::vector<uint8_t>(t, t + std::strlen(t) + 1); }

}  // namespace

// The parameter is the file extension, and with it the kind. The release 3 kinds have a test of
// their own, because they hold several sheets and turn dates into numbers.
class LotusKinds : public ::testing::TestWithParam<const char*> {};

// Written by us, read by ssconvert (converted to .xlsx, read by openpyxl).
TEST_P(LotusKinds, FixtureReadsBackThroughSsconvert)
{
  TempDir dir;
  std::string ext = GetParam();
  if (ext == "wrk" || ext == "wr1")
    GTEST_SKIP() << "ssconvert reads no Symphony files (.wrk, .wr1); they are checked by our reader below";
  std::string path = dir.File("fixture." + ext), xlsx = dir.File("fixture.xlsx"), error;
  Workbook book;
  book.sheets.push_back(FixtureSheet());
  ASSERT_TRUE(wkcodec::WriteLotus(path, book, wkcodec::KindOfExtension(ext), error)) << error;
  int status = 0;
  RunCommand(Tool() + " convert -T Gnumeric_Excel:xlsx " + path + " " + xlsx, &status);
  // The tool answers 77 when ssconvert is missing; that skips the test, while any other status but
  // 0 fails it.
  if (status == 77)
    GTEST_SKIP() << "ssconvert (gnumeric) is not installed: Lotus files are not checked by an independent reader";
  ASSERT_EQ(status, 0);
  Workbook back = ParseDump(RunCommand(Tool() + " dump-xlsx " + xlsx, &status));
  ASSERT_EQ(status, 0);
  ASSERT_FALSE(back.sheets.empty());
  EXPECT_EQ(Differences(FixtureSheet(), back.sheets[0]), "");
}

TEST_P(LotusKinds, FixtureReadsBackThroughOurReader)
{
  TempDir dir;
  std::string ext = GetParam();
  std::string path = dir.File("fixture." + ext), error;
  Workbook book;
  book.sheets.push_back(FixtureSheet());
  ASSERT_TRUE(wkcodec::WriteLotus(path, book, wkcodec::KindOfExtension(ext), error)) << error;
  Workbook back;
  wkcodec::LotusKind kind;
  ASSERT_TRUE(wkcodec::ReadLotus(path, back, error, &kind)) << error;
  // Version words are compared instead of kinds because .wr1 and .wk1 share 0x0406, and the reader
  // reports Wk1 for both.
  EXPECT_EQ(wkcodec::VersionOf(kind), wkcodec::VersionOf(wkcodec::KindOfExtension(ext)));
  EXPECT_EQ(Differences(FixtureSheet(), back.sheets[0]), "");
}

INSTANTIATE_TEST_SUITE_P(Lotus, LotusKinds, ::testing::Values("wk1", "wks", "wrk", "wr1"));

// A file made by hand from the record descriptions: integers, numbers,
// labels with their alignment prefixes, a formula with its text result, a
// byte of code page 850, blanks and records the reader does not know.
TEST(Lotus, ReadsAHandMadeFile)
{
  Rec f;
  // The format bytes cover each path: 0xFF is type 7 with code 15, no date; 0x02 is not type 7;
  // 0x72 is type 7 with code 2, so 36526 has to come back as a date. The three bytes after each
  // formula result stand for its code, which the reader ignores.
  f.R(0x0000, {0x06, 0x04})
      .R(0x0006, {0, 0, 3, 0, 5, 0, 0, 0})
      .R(0x0007, std::vector<uint8_t>(31, 0))  // a window record
      .R(0x000D, Cell5(0xFF, 0, 0) + std::vector<uint8_t>{0xF6, 0xFF})  // -10
      .R(0x000E, Cell5(0x02, 1, 0) + Double(2.5))
      .R(0x000F, Cell5(0xFF, 2, 0) + Text("^centred"))
      .R(0x000F, Cell5(0xFF, 3, 0) + Text("\"right"))
      .R(0x000F, Cell5(0xFF, 0, 1) + Text("'Z\x81rich"))  // 0x81: u with diaeresis
      .R(0x000E, Cell5(0x72, 1, 1) + Double(36526))        // a date, 2000-01-01
      .R(0x0010, Cell5(0xFF, 2, 1) + Double(7) + std::vector<uint8_t>{1, 0, 3})
      .R(0x0010, Cell5(0xFF, 3, 1) + Double(0) + std::vector<uint8_t>{1, 0, 3})
      .R(0x0033, Cell5(0xFF, 3, 1) + Text("from a formula"))
      .R(0x000C, Cell5(0xFF, 0, 5))
      .R(0x000F, Cell5(0xFF, 1, 5) + Text("'\x14\x67\x71"))  // the Unicode group: U+6771
      .R(0x0001, {});
  Workbook book;
  std::string error;
  ASSERT_TRUE(wkcodec::ReadLotusBytes(f.b.data(), f.b.size(), book, error)) << error;
  const Sheet& s = book.sheets[0];
  EXPECT_EQ(s.At(0, 0), Cell::Num(-10));
  EXPECT_EQ(s.At(0, 1), Cell::Num(2.5));
  EXPECT_EQ(s.At(0, 2), Cell::Txt("centred"));
  EXPECT_EQ(s.At(0, 3), Cell::Txt("right"));
  EXPECT_EQ(s.At(1, 0), Cell::Txt("Z\xC3\xBCrich"));
  EXPECT_EQ(s.At(1, 1), Cell::Dat(36526));
  EXPECT_EQ(s.At(1, 2), Cell::Num(7));
  // The formula first stored 0 here; the string record for the same cell then replaced it.
  EXPECT_EQ(s.At(1, 3), Cell::Txt("from a formula"));
  EXPECT_EQ(s.At(5, 0).kind, CellKind::Empty);
  // 0x6771 becomes the three UTF-8 bytes E6 9D B1.
  EXPECT_EQ(s.At(5, 1), Cell::Txt("\xE6\x9D\xB1"));
}

TEST(Lotus, DamagedFilesGiveOneMessage)
{
  Rec good;
  good.R(0x0000, {0x06, 0x04}).R(0x000E, Cell5(0x02, 1, 0) + Double(2.5)).R(0x0001, {});
  // Drops the 4 bytes of the end record and half of the double, so the number record announces 13
  // bytes and only 9 are left.
  std::vector<uint8_t> cutRecord(good.b.begin(), good.b.end() - 8);
  // Drops the end record alone: every cell is whole, yet the file must count as cut short.
  std::vector<uint8_t> noEnd(good.b.begin(), good.b.end() - 4);
  Rec wideCol;
  // Column 300 is stored as 2C 01, which fits the 16-bit field but not a sheet of 256 columns.
  wideCol.R(0x0000, {0x06, 0x04}).R(0x000E, Cell5(0x02, 300, 0) + Double(1)).R(0x0001, {});
  Rec shortCell;
  shortCell.R(0x0000, {0x06, 0x04}).R(0x000E, {0x02, 1}).R(0x0001, {});
  Rec badVersion;
  // 0x1000 is a release 3 version, but that layout needs a first record of at least 6 bytes and
  // this one has 2.
  badVersion.R(0x0000, {0x00, 0x10}).R(0x0001, {});
  Rec hugeLength;
  hugeLength.R(0x0000, {0x06, 0x04});
  // A label record announcing 65535 bytes with a single one present; the reader must stop before
  // touching its data.
  hugeLength.b.insert(hugeLength.b.end(), {0x0F, 0x00, 0xFF, 0xFF, 0xFF});
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"empty", {}},
               {"text", {'a', ',', 'b', '\n'}},
               {"cut record", cutRecord},
               {"no end record", noEnd},
               {"column beyond 255", wideCol.b},
               {"cell record too short", shortCell.b},
               {"other version", badVersion.b},
               {"record longer than the file", hugeLength.b}};
  TempDir dir;
  for (auto& c : cases) {
    Workbook book;
    book.sheets.emplace_back();
    // A cell set beforehand shows that a failed read leaves the caller's workbook alone.
    book.sheets[0].Set(0, 0, Cell::Txt("kept"));
    std::string error;
    std::string path = dir.File("bad.wk1");
    Spit(path, c.bytes);
    EXPECT_FALSE(wkcodec::ReadLotus(path, book, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(book.sheets[0].At(0, 0), Cell::Txt("kept")) << c.name;
  }
}

TEST(Lotus, SheetsThatDoNotFitAreRefused)
{
  TempDir dir;
  std::string path = dir.File("old.wks"), error;
  std::ofstream(path) << "old";
  Workbook tall;
  tall.sheets.emplace_back();
  // Row index 2048 is the 2049th row, one more than .wks holds but well within the 8192 of .wk1,
  // so the same sheet is refused by one kind and accepted by the other.
  tall.sheets[0].Set(2048, 0, Cell::Num(1));
  EXPECT_FALSE(wkcodec::WriteLotus(path, tall, wkcodec::LotusKind::Wks, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(wkcodec::WriteLotus(dir.File("tall.wk1"), tall, wkcodec::LotusKind::Wk1, error)) << error;
  Workbook longText;
  longText.sheets.emplace_back();
  // 241 ASCII characters encode to 241 bytes, one over the limit.
  longText.sheets[0].Set(0, 0, Cell::Txt(std::string(241, 'x')));
  EXPECT_FALSE(wkcodec::WriteLotus(path, longText, wkcodec::LotusKind::Wks, error));
  // Both refused writes named this path, so the old content proves that nothing was written before
  // the checks.
  EXPECT_EQ(Slurp(path), "old");
}

// The release 3 and 4 form: several sheets, numbers as extended reals.
TEST(Lotus, Release3And4ReadBackThroughSsconvertAndOurReader)
{
  Workbook book;
  for (int k = 0; k < 2; ++k) {
    book.sheets.emplace_back();
    Sheet& s = book.sheets.back();
    s.name = k ? "B" : "A";
    Sheet f = FixtureSheet();
    for (int r = 0; r < f.RowCount(); ++r)
      for (int c = 0; c < f.ColumnCount(); ++c) {
        Cell cell = f.At(r, c);
        if (cell.kind == CellKind::Date)
          cell = Cell::Num(cell.number);  // dates are plain numbers in this form
        // The second sheet is shifted down by one row, so mixing up the two sheets would show as
        // differences.
        s.Set(r + k, c, cell);
      }
    // 0.1 uses the full precision of a double, and the other two values test very small and large
    // exponents and the sign. All three must come back unchanged from the 80-bit form.
    s.Set(6, 0, Cell::Num(0.1));
    s.Set(6, 1, Cell::Num(-1e-300));
    s.Set(6, 2, Cell::Num(6.02214076e23));
  }
  for (const char* ext : {"wk3", "wk4"}) {
    TempDir dir;
    std::string path = dir.File(std::string("book.") + ext), error;
    ASSERT_TRUE(wkcodec::WriteLotus(path, book, wkcodec::KindOfExtension(ext), error)) << error;
    Workbook back;
    wkcodec::LotusKind kind;
    ASSERT_TRUE(wkcodec::ReadLotus(path, back, error, &kind)) << error;
    // The kinds can be compared directly here, since .wk3 and .wk4 have different version words.
    EXPECT_EQ(kind, wkcodec::KindOfExtension(ext));
    ASSERT_EQ(back.sheets.size(), 2u);
    EXPECT_EQ(Differences(book.sheets[0], back.sheets[0]), "") << ext;
    EXPECT_EQ(Differences(book.sheets[1], back.sheets[1]), "") << ext;
    int status = 0;
    std::string xlsx = dir.File("book.xlsx");
    // (ssconvert takes these extensions for text unless told the form)
    RunCommand(Tool() + " convert -I Gnumeric_lotus:lotus -T Gnumeric_Excel:xlsx " + path + " " + xlsx, &status);
    if (status == 77)
      GTEST_SKIP() << "ssconvert (gnumeric) is not installed: .wk3 and .wk4 are not checked by an independent reader";
    ASSERT_EQ(status, 0) << ext;
    Workbook viaSsconvert = ParseDump(RunCommand(Tool() + " dump-xlsx " + xlsx, &status));
    ASSERT_EQ(viaSsconvert.sheets.size(), 2u) << ext;
    EXPECT_EQ(Differences(book.sheets[0], viaSsconvert.sheets[0]), "") << ext;
    EXPECT_EQ(Differences(book.sheets[1], viaSsconvert.sheets[1]), "") << ext;
  }
}

TEST(Lotus, Release3SmallNumbers)
{
  Rec f;
  // A first record of 26 bytes with version 0x1000 selects the release 3 reader. In the small
  // numbers the low bit is clear, so halving gives the value: 84 / 2 = 42, and 0xFFF8, which is
  // -8, gives -4.
  f.R(0x0000, std::vector<uint8_t>{0x00, 0x10} + std::vector<uint8_t>(24, 0))
      .R(0x0018, {0, 0, 0, 0, 0x54, 0x00})   // 0x54 = 84: the integer 42
      .R(0x0018, {1, 0, 0, 0, 0xF8, 0xFF})   // -8: the integer -4
      .R(0x0016, {0, 0, 1, 2, '\'', 'x', 0})  // a label on the second sheet
      .R(0x0001, {});
  Workbook book;
  std::string error;
  ASSERT_TRUE(wkcodec::ReadLotusBytes(f.b.data(), f.b.size(), book, error)) << error;
  // No record declares the number of sheets; the second one exists because the label's sheet byte
  // is 1.
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[0].At(0, 0), Cell::Num(42));
  EXPECT_EQ(book.sheets[0].At(1, 0), Cell::Num(-4));
  EXPECT_EQ(book.sheets[1].At(0, 2), Cell::Txt("x"));
}
