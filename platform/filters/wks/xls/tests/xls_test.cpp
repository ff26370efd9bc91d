/*
 * Checks the .xls writer by reading its files back along independent routes: an outside tool's
 * dump through xlrd, FreeXL called directly, and ReadXls. The results are compared cell by cell
 * with the sheets that were written. The parameterised tests run once for BIFF8 and once for
 * BIFF5, with the expected texts chosen to suit the version. The others cover long texts, the
 * form's size limits, damaged input and the text conversions. Tests that write files work in a
 * TempDir of their own.
 */
#include <gtest/gtest.h>

#include <freexl.h>

#include <fstream>
#include <iterator>

#include "table/TestSheets.h"
#include "testsupport/TempDir.h"
#include "xls/XlsCodec.h"

using namespace wkstable;
using namespace wkstable::testing;
using lxtest::TempDir;

namespace {


// The second sheet holds one cell far from the origin (row 40, column 7 counted from 0, so H41),
// which shows up a reader that loses cell positions or mixes up the sheets.
Workbook FixtureBook()
{
  Workbook book;
  book.sheets.push_back(FixtureSheet());
  book.sheets.emplace_back();
  book.sheets.back().name = "Other";
  book.sheets.back().Set(40, 7, Cell::Txt("H41"));
  return book;
}

// The fixture with its texts in the Latin 1 code page (what BIFF5 keeps).
Sheet Latin1Fixture()
{
  Sheet s = FixtureSheet();
  // The u with umlaut and the en dash exist in the code page and survive; each character outside
  // it comes back as one "?".
  s.Set(2, 3, Cell::Txt("Z\xC3\xBCrich \xE2\x80\x93 ??"));
  return s;
}

}  // namespace

class XlsVersions : public ::testing::TestWithParam<xlscodec::BiffVersion> {};

TEST_P(XlsVersions, FixtureReadsBackThroughXlrd)
{
  TempDir dir;
  std::string path = dir.File("fixture.xls"), error;
  ASSERT_TRUE(xlscodec::WriteXls(path, FixtureBook(), GetParam(), error)) << error;
  int status = 0;
  Workbook back = ParseDump(RunCommand(Tool() + " dump-xls " + path, &status));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(back.sheets.size(), 2u);
  EXPECT_EQ(back.sheets[0].name, "Data");
  // Only BIFF8 keeps every character, so the BIFF5 run is compared with the reduced texts.
  Sheet want = GetParam() == xlscodec::BiffVersion::Biff8 ? FixtureSheet() : Latin1Fixture();
  EXPECT_EQ(Differences(want, back.sheets[0]), "");
  EXPECT_EQ(Differences(FixtureBook().sheets[1], back.sheets[1]), "");
}

TEST_P(XlsVersions, FixtureReadsBackThroughFreexl)
{
  TempDir dir;
  std::string path = dir.File("fixture.xls"), error;
  ASSERT_TRUE(xlscodec::WriteXls(path, FixtureBook(), GetParam(), error)) << error;
  // FreeXL itself, cell by cell
  const void* h = nullptr;
  ASSERT_EQ(freexl_open(path.c_str(), &h), FREEXL_OK);
  unsigned count = 0;
  ASSERT_EQ(freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count), FREEXL_OK);
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(freexl_select_active_worksheet(h, 0), FREEXL_OK);
  FreeXL_CellValue v;
  // FreeXL takes the row before the column, both from 0. It hands dates over as text, and the cell
  // type tells a plain date from one with a time. The texts are compared before freexl_close ends
  // the handle they came from.
  ASSERT_EQ(freexl_get_cell_value(h, 1, 0, &v), FREEXL_OK);
  EXPECT_STREQ(v.value.text_value, "Smith, John");
  ASSERT_EQ(freexl_get_cell_value(h, 1, 2, &v), FREEXL_OK);
  EXPECT_EQ(v.type, FREEXL_CELL_DATE);
  EXPECT_STREQ(v.value.text_value, "2024-03-05");
  ASSERT_EQ(freexl_get_cell_value(h, 2, 2, &v), FREEXL_OK);
  EXPECT_EQ(v.type, FREEXL_CELL_DATETIME);
  EXPECT_STREQ(v.value.text_value, "2024-03-05 13:30:15");
  freexl_close(h);
  // and through our reader over it
  Workbook back;
  ASSERT_TRUE(xlscodec::ReadXls(path, back, error)) << error;
  ASSERT_EQ(back.sheets.size(), 2u);
  Sheet want = GetParam() == xlscodec::BiffVersion::Biff8 ? FixtureSheet() : Latin1Fixture();
  EXPECT_EQ(Differences(want, back.sheets[0]), "");
  EXPECT_EQ(back.sheets[1].At(40, 7), Cell::Txt("H41"));
}

INSTANTIATE_TEST_SUITE_P(Biff, XlsVersions,
                         ::testing::Values(xlscodec::BiffVersion::Biff8, xlscodec::BiffVersion::Biff5));

TEST(Xls, ReadsWorkbooksMadeBySsconvert)
{
  TempDir dir;
  std::string ours = dir.File("ours.xls"), error;
  ASSERT_TRUE(xlscodec::WriteXls(ours, FixtureBook(), xlscodec::BiffVersion::Biff8, error)) << error;
  // (FreeXL 1.0.6 lists no sheets of ssconvert's BIFF7 files; BIFF5 is
  // checked with our own writer's files above)
  for (const char* exporter : {"Gnumeric_Excel:excel_biff8"}) {
    std::string theirs = dir.File(std::string("theirs_") + (exporter[22] == 'b' ? exporter + 21 : "x") + ".xls");
    int status = 0;
    RunCommand(Tool() + " convert -T " + exporter + " " + ours + " " + theirs, &status);
    // Tested before the status has to be 0, so a machine without ssconvert skips the test instead
    // of failing it.
    if (status == 77)
      GTEST_SKIP() << "ssconvert (gnumeric) is not installed: workbooks made by it are not read";
    ASSERT_EQ(status, 0) << exporter;
    Workbook back;
    ASSERT_TRUE(xlscodec::ReadXls(theirs, back, error)) << exporter << ": " << error;
    ASSERT_EQ(back.sheets.size(), 2u);
    bool biff8 = std::string(exporter).find("biff8") != std::string::npos;
    EXPECT_EQ(Differences(biff8 ? FixtureSheet() : Latin1Fixture(), back.sheets[0]), "") << exporter;
  }
}

// Texts that run on into the next record (FreeXL reads a text over two
// records at most, so none is longer than 8 000 bytes).
TEST(Xls, LongTextsAcrossContinueRecords)
{
  TempDir dir;
  Workbook book;
  book.sheets.emplace_back();
  std::string longText;
  for (int i = 0; i < 9000; ++i)
    longText += i % 7 ? "a" : "\xC3\xA9";
  // Every seven characters take 8 bytes, two for the accented letter and six for the rest. The
  // cuts run from 1000 to 3900 bytes in steps of 100 and leave a remainder of 0 or 4 by 8, so none
  // splits an accented letter. Together the texts hold about 64,000 characters, far beyond the
  // 8224 data bytes of one BIFF8 record, so the string table must continue in further records.
  for (int r = 0; r < 30; ++r)
    book.sheets[0].Set(r, 0, Cell::Txt(longText.substr(0, 1000 + r * 100) + std::to_string(r)));
  std::string path = dir.File("long.xls"), error;
  ASSERT_TRUE(xlscodec::WriteXls(path, book, xlscodec::BiffVersion::Biff8, error)) << error;
  int status = 0;
  Workbook viaXlrd = ParseDump(RunCommand(Tool() + " dump-xls " + path, &status));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(viaXlrd.sheets.size(), 1u);
  EXPECT_EQ(Differences(book.sheets[0], viaXlrd.sheets[0]), "");
  Workbook viaFreexl;
  ASSERT_TRUE(xlscodec::ReadXls(path, viaFreexl, error)) << error;
  EXPECT_EQ(Differences(book.sheets[0], viaFreexl.sheets[0]), "");
}

TEST(Xls, LargeSheetNeedsFurtherTableSectors)
{
  // more than 109 sectors of the allocation table: about 7 MB of stream
  TempDir dir;
  Workbook book;
  book.sheets.emplace_back();
  for (int r = 0; r < 60000; ++r)
    for (int c = 0; c < 8; ++c)
      book.sheets[0].Set(r, c, Cell::Num(r * 8 + c));
  std::string path = dir.File("large.xls"), error;
  ASSERT_TRUE(xlscodec::WriteXls(path, book, xlscodec::BiffVersion::Biff8, error)) << error;
  // The compound file header lists 109 table sectors, each with 128 entries for sectors of 512
  // bytes, which covers 7,143,424 bytes. A larger file has to list its further table sectors
  // outside the header.
  EXPECT_GT(Slurp(path).size(), 109u * 128 * 512);
  Workbook back;
  ASSERT_TRUE(xlscodec::ReadXls(path, back, error)) << error;
  EXPECT_EQ(back.sheets[0].RowCount(), 60000);
  EXPECT_EQ(back.sheets[0].At(59999, 7), Cell::Num(59999 * 8 + 7));
  int status = 0;
  std::string out = RunCommand("/usr/bin/python3 -c \"import xlrd,sys; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                               "print(s.nrows, s.cell_value(59999,7))\" " + path, &status);
  EXPECT_EQ(out, "60000 479999.0\n");
}

TEST(Xls, SheetsTooLargeOrTextsTooLongAreRefused)
{
  TempDir dir;
  std::string path = dir.File("big.xls"), error;
  // Every refused write below aims at this file, so its old content at the end proves that none of
  // them touched it.
  Spit(path, "old");
  Workbook wide;
  wide.sheets.emplace_back();
  // Columns count from 0, so 256 is the 257th, one more than either version holds.
  wide.sheets[0].Set(0, 256, Cell::Num(1));
  EXPECT_FALSE(xlscodec::WriteXls(path, wide, xlscodec::BiffVersion::Biff8, error));
  EXPECT_FALSE(error.empty());
  Workbook tall;
  tall.sheets.emplace_back();
  // The 16385th row fits BIFF8 with its 65536 rows but is one too many for BIFF5.
  tall.sheets[0].Set(16384, 0, Cell::Num(1));
  EXPECT_TRUE(xlscodec::WriteXls(dir.File("tall8.xls"), tall, xlscodec::BiffVersion::Biff8, error)) << error;
  EXPECT_FALSE(xlscodec::WriteXls(path, tall, xlscodec::BiffVersion::Biff5, error));
  Workbook text;
  text.sheets.emplace_back();
  text.sheets[0].Set(0, 0, Cell::Txt(std::string(256, 'x')));
  EXPECT_FALSE(xlscodec::WriteXls(path, text, xlscodec::BiffVersion::Biff5, error));
  EXPECT_EQ(Slurp(path), "old");
}

TEST(Xls, DamagedWorkbooksGiveOneMessage)
{
  TempDir dir;
  std::string good = dir.File("good.xls"), error;
  ASSERT_TRUE(xlscodec::WriteXls(good, FixtureBook(), xlscodec::BiffVersion::Biff8, error)) << error;
  std::string bytes = Slurp(good);
  // Overwrites bytes without changing the length, so all other offsets in the file stay valid and
  // only the chosen field is wrong.
  auto patched = [&](size_t at, std::string with) {
    std::string b = bytes;
    b.replace(at, with.size(), with);
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "a,b\n1,2\n"},
      {"header only", bytes.substr(0, 512)},
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"directory outside", patched(48, std::string("\x00\x00\x00\x10", 4))},
      {"directory name too long", [&] {
         std::string b = bytes;
         // Header bytes 48 to 51 give the first directory sector, low byte first; the lower two
         // are enough for a file this small.
         uint32_t dirSector = static_cast<uint8_t>(b[48]) | static_cast<uint8_t>(b[49]) << 8;
         // Sector 0 starts after the 512-byte header, hence the + 1. Bytes 64 and 65 of a
         // directory entry give its name's length, and 0xFFFF is far over the 64 bytes a name may
         // take.
         b[(dirSector + 1) * 512 + 64] = '\xFF';
         b[(dirSector + 1) * 512 + 65] = '\xFF';
         return b;
       }()},
      {"sheet name beyond its record", [&] {
         std::string b = bytes;
         size_t at = b.find(std::string("\x85\x00", 2), 512);
         // Past the 4-byte record header come the sheet's stream offset (4 bytes) and its flags (2
         // bytes), then the name length, set here to 127.
         b[at + 4 + 6] = '\x7F';
         return b;
       }()},
      {"more texts than the table holds", [&] {
         std::string b = bytes;
         size_t at = b.find(std::string("\xFC\x00", 2), 512);
         // Bytes 4 to 7 of the record's data count the distinct texts, low byte first, so 0x10 in
         // the last one claims at least 268,435,456 of them.
         b[at + 4 + 7] = '\x10';
         return b;
       }()},
      {"no workbook stream", [&] {
         std::string b = bytes;
         size_t at = b.find(std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
         b[at] = 'X';
         return b;
       }()},
  };
  for (auto& c : cases) {
    std::string path = dir.File("bad.xls");
    Spit(path, c.bytes);
    // The book starts with a cell of its own, since a failed read must leave the caller's data
    // alone.
    Workbook read;
    read.sheets.emplace_back();
    read.sheets[0].Set(0, 0, Cell::Txt("kept"));
    EXPECT_FALSE(xlscodec::ReadXls(path, read, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(read.sheets[0].At(0, 0), Cell::Txt("kept")) << c.name;
  }
}

TEST(Xls, TextConversions)
{
  // The last character lies above U+FFFF, so its four UTF-8 bytes become two UTF-16 units.
  EXPECT_EQ(xlscodec::Utf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), std::u16string(u"a\u00e9\u20ac\U0001F600"));
  // The literal is split because "a" would otherwise be read as another hex digit of the escape.
  EXPECT_EQ(xlscodec::Utf16("\xFF" "a"), std::u16string(u"\uFFFDa"));
  // The euro sign has its own place in the code page, 0x80, while the last character has none and
  // becomes "?".
  EXPECT_EQ(xlscodec::Cp1252("\xE2\x82\xAC \xC3\xA9 \xE6\x9D\xB1"), "\x80 \xE9 ?");
}
