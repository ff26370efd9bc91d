/*
 * Checks the .xlsx codec by calling it directly, with no filter module loaded. Workbooks it writes
 * are read by outside programs and workbooks made outside are read by it, so a mistake shared by
 * its reader and writer cannot cancel itself out. Further tests give it damaged, hand-made or
 * oversized input and expect false with a message, with the caller's table or the old file left as
 * it was. Tables are compared with Differences, whose empty result means that they match.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "table/TestSheets.h"
#include "testsupport/TempDir.h"
#include "xlsx/XlsxCodec.h"

using namespace wkstable;
using namespace wkstable::testing;
using lxtest::TempDir;

namespace {


}  // namespace

TEST(Xlsx, FixtureWrittenByUsReadsBackThroughOpenpyxl)
{
  TempDir dir;
  std::string path = dir.File("fixture.xlsx");
  Workbook book;
  book.sheets.push_back(FixtureSheet());
  book.sheets.emplace_back();
  book.sheets.back().name = "Other";
  // Row 2 and column 30 count from 0: 30 is 26 + 4, which gives the letters AE, and the row is
  // shown as 3. This covers a column name of two letters.
  book.sheets.back().Set(2, 30, Cell::Txt("AE3"));
  std::string error;
  ASSERT_TRUE(xlsxcodec::WriteXlsx(path, book, error)) << error;
  int status = 0;
  Workbook back = ParseDump(RunCommand(Tool() + " dump-xlsx " + path, &status));
  ASSERT_EQ(status, 0);
  // Asserted, not just expected, because the lines below index both sheets.
  ASSERT_EQ(back.sheets.size(), 2u);
  EXPECT_EQ(back.sheets[0].name, "Data");
  EXPECT_EQ(Differences(book.sheets[0], back.sheets[0]), "");
  EXPECT_EQ(back.sheets[1].name, "Other");
  EXPECT_EQ(Differences(book.sheets[1], back.sheets[1]), "");
}

TEST(Xlsx, ReadsAWorkbookMadeByOpenpyxl)
{
  TempDir dir;
  std::string path = dir.File("made.xlsx");
  int status = 0;
  RunCommand(Tool() + " make-xlsx " + path, &status);
  ASSERT_EQ(status, 0);
  Workbook book;
  std::string error;
  ASSERT_TRUE(xlsxcodec::ReadXlsx(path, book, error)) << error;
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[0].name, "Data");
  EXPECT_EQ(Differences(FixtureSheet(), book.sheets[0]), "");
  EXPECT_EQ(book.sheets[1].name, "Second sheet");
  // Cell B3, with the boolean beside it in C3.
  EXPECT_EQ(book.sheets[1].At(2, 1), Cell::Txt("far"));
  EXPECT_EQ(book.sheets[1].At(2, 2), Cell::Num(1));  // a boolean
}

TEST(Xlsx, ReadsAWorkbookMadeBySsconvert)
{
  TempDir dir;
  Workbook book;
  book.sheets.push_back(FixtureSheet());
  std::string ours = dir.File("ours.xlsx"), theirs = dir.File("theirs.xlsx"), error;
  ASSERT_TRUE(xlsxcodec::WriteXlsx(ours, book, error)) << error;
  int status = 0;
  RunCommand(Tool() + " convert " + ours + " " + theirs, &status);
  // The tool reports a missing ssconvert with status 77; any other status but 0 is a real failure.
  if (status == 77)
    GTEST_SKIP() << "ssconvert (gnumeric) is not installed: workbooks made by it are not read";
  ASSERT_EQ(status, 0);
  Workbook back;
  ASSERT_TRUE(xlsxcodec::ReadXlsx(theirs, back, error)) << error;
  ASSERT_FALSE(back.sheets.empty());
  EXPECT_EQ(Differences(book.sheets[0], back.sheets[0]), "");
}

TEST(Xlsx, DamagedWorkbooksGiveOneMessage)
{
  TempDir dir;
  Workbook book;
  book.sheets.push_back(FixtureSheet());
  std::string good = dir.File("good.xlsx"), error;
  ASSERT_TRUE(xlsxcodec::WriteXlsx(good, book, error)) << error;
  // Each damaged copy but the first two is made from these bytes. The half copy and the one short
  // by 30 bytes both lose the zip end record, which stands last and takes 22 bytes when it has no
  // comment.
  std::string bytes = Slurp(good);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "Name,Value\n1,2\n"},
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"cut at the end", bytes.substr(0, bytes.size() - 30)},
      {"zeroed middle", [&] {
         // Clears 200 bytes from one third on, so in a file of 9000 bytes those from 3000 to 3199,
         // and keeps the length. The file must have at least 300 bytes for the loop to stay inside
         // it.
         std::string b = bytes;
         for (size_t i = b.size() / 3; i < b.size() / 3 + 200; ++i)
           b[i] = 0;
         return b;
       }()},
  };
  for (auto& c : cases) {
    Workbook read;
    // The table starts with a cell of its own, so that a read which fails halfway and still
    // changes it is noticed.
    read.sheets.emplace_back();
    read.sheets[0].Set(0, 0, Cell::Txt("kept"));
    std::string path = dir.File("bad.xlsx");
    Spit(path, c.bytes);
    // Without this, the message of the case before would satisfy the check for a non-empty one.
    error.clear();
    bool ok = xlsxcodec::ReadXlsx(path, read, error);
    EXPECT_FALSE(ok) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    EXPECT_EQ(read.sheets[0].At(0, 0), Cell::Txt("kept")) << c.name << ": a failed read leaves the table";
  }
}

// Hand-made parts: references beyond the sheet and shared texts that do not
// exist are refused before anything is allocated for them.
TEST(Xlsx, BoundsCellReferencesAndSharedTexts)
{
  TempDir dir;
  // In order: a row above the limit of 1048576; column ZZZZ, which is number 475254 where the last
  // one, XFD, is 16384; shared text 7 in an archive without shared texts; a huge row whose cell
  // has no reference of its own; and a part that ends before its root element is closed.
  const char* sheets[] = {
      R"(<worksheet><sheetData><row r="1"><c r="A2000000"><v>1</v></c></row></sheetData></worksheet>)",
      R"(<worksheet><sheetData><row r="1"><c r="ZZZZ1"><v>1</v></c></row></sheetData></worksheet>)",
      R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>7</v></c></row></sheetData></worksheet>)",
      R"(<worksheet><sheetData><row r="99999999"><c><v>1</v></c></row></sheetData></worksheet>)",
      R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)",
  };
  for (const char* xml : sheets) {
    // A path without its extension, not a directory. Mode 'w' starts a new archive in each round,
    // so nothing is left from the previous sheet.
    std::string dirPath = dir.File("parts");
    // The script stands in double quotes for the shell, hence the escapes, and the sheet goes in
    // single quotes as the second argument, so its XML must not hold a single quote. The
    // relationship r1 leads from the workbook to s.xml, relative to xl/.
    std::string cmd = "/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w');"
                      "z.writestr('xl/workbook.xml','<workbook><sheets><sheet name=\\\"S\\\" r:id=\\\"r1\\\"/></sheets></workbook>');"
                      "z.writestr('xl/_rels/workbook.xml.rels','<Relationships><Relationship Id=\\\"r1\\\" Target=\\\"s.xml\\\"/></Relationships>');"
                      "z.writestr('xl/s.xml',sys.argv[2]); z.close()\" " +
                      dirPath + ".xlsx '" + xml + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Workbook book;
    std::string error;
    EXPECT_FALSE(xlsxcodec::ReadXlsx(dirPath + ".xlsx", book, error)) << xml;
    EXPECT_FALSE(error.empty());
  }
}

// The false cases hold a d or y that does not count: quoted in "day", escaped in 0\d, or inside
// the colour [Red]. Brackets alone do not decide, since [h]:mm is a time.
TEST(Xlsx, DateFormatCodes)
{
  struct {
    const char* code;
    bool date;
  } cases[] = {{"yyyy-mm-dd", true},  {"General", false},      {"0.00", false},   {"\"day\" 0", false},
               {"[h]:mm", true},      {"[Red]0.00", false},    {"h:mm AM/PM", true}, {"0\\d", false},
               {"#,##0;[Red]-#,##0", false}, {"d-mmm", true}};
  for (auto& c : cases)
    EXPECT_EQ(xlsxcodec::IsDateFormatCode(c.code), c.date) << c.code;
  EXPECT_TRUE(xlsxcodec::IsBuiltinDateFormat(14));
  EXPECT_TRUE(xlsxcodec::IsBuiltinDateFormat(22));
  EXPECT_FALSE(xlsxcodec::IsBuiltinDateFormat(2));
}

TEST(Xlsx, AFailedWriteLeavesTheOldFile)
{
  TempDir dir;
  std::string path = dir.File("keep.xlsx"), error;
  Spit(path, "old contents");
  Workbook book;
  book.sheets.emplace_back();
  // The limit is 32767 characters, so the write fails because of the content although the path can
  // be written.
  book.sheets[0].Set(0, 0, Cell::Txt(std::string(40000, 'x')));  // longer than a cell may hold
  EXPECT_FALSE(xlsxcodec::WriteXlsx(path, book, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Slurp(path), "old contents");
}

// Cells far apart (one a row, in the last column) cannot make the reader
// take all memory: the table refuses them with a message.
TEST(Xlsx, CellsFarApartAreBounded)
{
  // 5000 rows with one cell each in column 16384 would need 81920000 cells in a full grid, while
  // the archive itself stays small.
  lxtest::TempDir dir;
  std::string path = dir.File("far.xlsx");
  std::string cmd =
      "/usr/bin/python3 -c \"import zipfile,sys\n"
      "rows=''.join('<row r=\\\"%d\\\"><c r=\\\"XFD%d\\\"><v>1</v></c></row>' % (i, i) for i in range(1, 5001))\n"
      "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
      "z.writestr('xl/workbook.xml','<workbook><sheets><sheet name=\\\"S\\\" r:id=\\\"r1\\\"/></sheets></workbook>')\n"
      "z.writestr('xl/_rels/workbook.xml.rels','<Relationships><Relationship Id=\\\"r1\\\" Target=\\\"s.xml\\\"/></Relationships>')\n"
      "z.writestr('xl/s.xml','<worksheet><sheetData>'+rows+'</sheetData></worksheet>')\n"
      "z.close()\" " + path;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Workbook book;
  std::string error;
  EXPECT_FALSE(xlsxcodec::ReadXlsx(path, book, error));
  // The exact text is compared, so a refusal for some other reason, such as a badly built archive,
  // does not pass.
  EXPECT_EQ(error, "The workbook holds more cells than a worksheet can.");
}
