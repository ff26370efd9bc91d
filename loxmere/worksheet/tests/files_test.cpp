// Worksheet files: the delimited text reader's rules, the format table and
// its lists, detection, reading a file into a sheet (a failed read leaves it
// as it was), saving in one step, merging, option strings and the
// "Worksheet Filters" entries; files read back through Python's csv module.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <cmath>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"
#include "win/replace.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"
#include "wsi/dat/DatCore.h"
#include "wsi/dat/DatOptions.h"
#include "zadeva/General.h"
#include "core/Messages.h"
#include "sheet_support.h"

namespace fs = std::filesystem;

namespace {

// Message ids recorded by the test support. The tests clear the list just before the call they
// judge and compare it just after, so an id left from an earlier step can't be counted twice.
std::vector<int>& g_reported = wkstest::ReportedIds();
VKCallerInstance& g_caller = wkstest::g_recordingCaller;

// Binary mode keeps CR LF, lone CR and control bytes exactly as given. The stream closes on
// return, so the bytes are on disk before the code under test opens the path.
void WriteFile(const fs::path& p, const std::string& bytes)
{
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}
// Reads the bytes unchanged, so the tests can compare line endings too. A file that can't be
// opened gives an empty string.
std::string ReadFile(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- the delimited text reader ----------------------------------------------

struct Cell {
  // Both count from 0, as the sheet's cell calls do: C5 is row 4, column 2.
  long long row, col;
  std::string text;
  // True when the field had a quoted part; it lets a quoted 12 be told from a bare one.
  bool quoted;
};

// Collects the cells handed to the callback in the order they come. The text arrives as a view, so
// it is copied into a string before the callback returns. Empty fields bring no call, so a test
// must look at col, not at the position in the vector, to know where a cell belongs.
std::vector<Cell> ReadAll(const datcore::Settings& s, const std::string& text)
{
  std::vector<Cell> out;
  datcore::ReadCells(s, text.data(), text.size(), 50, [&](long long r, long long c, std::string_view t, bool q) {
    out.push_back({r, c, std::string(t), q});
    return true;
  });
  return out;
}

// Builds settings by hand, without an option string. Rebuild comes last, once the fields hold
// their final values; a field changed later would need another call.
datcore::Settings Make(const std::string& delimiters, bool eat = false, bool skip = false)
{
  datcore::Settings s;
  s.delimiters = delimiters;
  s.eatWhitespace = eat;
  s.skipExtraDelimiters = skip;
  s.Rebuild();
  return s;
}

TEST(DatReader, FieldsOfTheTable)
{
  {  // "a , b" with space and comma and eat whitespace: a and b
    // Three delimiters (space, comma, space) stand between a and b. Counted singly they would put
    // b in column 3; eating whitespace folds the spaces into the comma, so b lands in column 1.
    auto cells = ReadAll(Make(" ,", true), "a , b\n");
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].text, "a");
    EXPECT_EQ(cells[1].text, "b");
    EXPECT_EQ(cells[1].col, 1);
  }
  {  // a,,,b: two fields with skip extra delimiters, four columns without
    auto skip = ReadAll(Make(",", false, true), "a,,,b\n");
    ASSERT_EQ(skip.size(), 2u);
    EXPECT_EQ(skip[1].col, 1);
    auto plain = ReadAll(Make(","), "a,,,b\n");
    // Two cells, not four: the two empty fields are passed over in silence, and only the column
    // number 3 of b shows that they were there.
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1].col, 3);
  }
  {  // a quoted comma stays in its field
    auto cells = ReadAll(Make(","), "x,\"quoted, text\",y\n");
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[1].text, "quoted, text");
    EXPECT_TRUE(cells[1].quoted);
    EXPECT_EQ(cells[2].text, "y");
  }
  {  // quoted ab then cd gives abcd
    // Text that follows the closing quote, up to the next delimiter, is joined to the quoted part
    // instead of starting a new field.
    auto cells = ReadAll(Make(","), "\"ab\"cd\n");
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].text, "abcd");
  }
  {  // LF, CR LF and CR end lines alike
    // The third cell, "3", must be in row 1 for each ending. Were CR LF taken as two line ends, it
    // would be in row 2.
    for (const char* text : {"1,2\n3,4\n", "1,2\r\n3,4\r\n", "1,2\r3,4\r"}) {
      auto cells = ReadAll(Make(","), text);
      ASSERT_EQ(cells.size(), 4u) << text;
      EXPECT_EQ(cells[2].row, 1);
      EXPECT_EQ(cells[2].col, 0);
      EXPECT_EQ(cells[3].text, "4");
    }
  }
  {  // a line of 12 000 characters: 9 999 and 2 001
    // A field holds at most 9 999 characters. The remaining 12 000 - 9 999 = 2 001 are not dropped
    // but go on in the next column of the same row.
    auto cells = ReadAll(Make(","), std::string(12000, 'x') + "\n");
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].text.size(), 9999u);
    EXPECT_EQ(cells[1].text.size(), 2001u);
    EXPECT_EQ(cells[1].col, 1);
  }
  {  // a quoted part never spans lines in the preview
    // The line break wins over the open quote here, giving two rows. The import filter follows the
    // other rule: the CSV test further down expects "two\nlines" in one cell.
    auto cells = ReadAll(Make(","), "\"a\nb\"\n");
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1].row, 1);
  }
}

// The whole text has to be a number, apart from blanks and tabs around it: "12 kg" and "1,001" are
// refused. D and d serve as exponent letters beside E and e, and an exponent needs digits, so "1e"
// and "1e+" fail. Too large a value is still a number and gives HUGE_VAL; too small a one gives
// zero.
TEST(DatReader, NumberTest)
{
  struct Case {
    const char* text;
    bool number;
    double value;
  } cases[] = {
      {"1.5e3", true, 1500}, {"1.5d3", true, 1500}, {"1.5D3", true, 1500}, {".5", true, 0.5},
      {"1.2.3", false, 0},   {"12 kg", false, 0},   {"  -7  ", true, -7},  {"+2", true, 2},
      {"1e", false, 0},      {"e5", false, 0},      {".", false, 0},       {"", false, 0},
      {"1.5e+3", true, 1500}, {"2.5E-2", true, 0.025}, {"4d+2", true, 400}, {"5.", true, 5},
      {"\t3\t", true, 3},    {"1,001", false, 0},    {"1e400", true, HUGE_VAL}, {"-1e-400", true, -0.0},
      {"1e+", false, 0},     {"--1", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects -99, so an accepted text whose value is not stored fails the comparison
    // below. For a refused text the value is left unchecked.
    double v = -99;
    EXPECT_EQ(datcore::ParseNumberText(c.text, &v), c.number) << c.text;
    // The comparison treats -0.0 and 0.0 as equal, so the "-1e-400" case checks the underflow to
    // zero but not its sign.
    if (c.number) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  // at most 120 characters of digits and point make a number
  double v = 0;
  // The limit is on the count of characters, not on the size of the value: 121 ones would be about
  // 1.1e120, well within a double, yet they are refused, while "1e400" above is accepted.
  EXPECT_TRUE(datcore::ParseNumberText(std::string(120, '1'), &v));
  EXPECT_DOUBLE_EQ(v, 1.1111111111111111e119);
  EXPECT_FALSE(datcore::ParseNumberText(std::string(121, '1'), &v));
}

TEST(DatReader, ColumnBreaksAndTextTest)
{
  // The positions may come in disorder, repeated, and parted by commas or spaces. The result is
  // sorted, without duplicates, and framed by 0 and INT_MAX, so each pair of neighbours bounds one
  // field: 10 and 24 give 0-10, 10-24 and 24 to the end of the line.
  std::vector<int> b = datcore::ColumnBreaks("24, 10 10");
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 10);
  EXPECT_EQ(b[2], 24);
  EXPECT_EQ(b[3], INT_MAX);
  // The text form leaves out the two frame values, so no breaks at all, which is just 0 and
  // INT_MAX, turns back into an empty string.
  EXPECT_EQ(datcore::ColumnBreaksText(b), "10 24");
  EXPECT_EQ(datcore::ColumnBreaksText(datcore::ColumnBreaks("")), "");

  auto isText = [](const std::string& s) {
    return datcore::IsTextSample(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  EXPECT_TRUE(isText(""));
  EXPECT_TRUE(isText("0123456789"));
  // 4 % control characters in 4 000 bytes: not text; 3 %: text
  std::string sample;
  // Lines of 79 letters and a line feed, 50 lines in 4 000 bytes. The line feeds make the sample
  // realistic and must not count against it.
  for (int i = 0; i < 4000; ++i)
    sample += (i % 80 == 79) ? '\n' : 'a';
  std::string four = sample, three = sample;
  // Every 25th byte becomes a control character: 160 of 4 000 is 4 %, and 120 below is 3 %. The
  // multiples of 25 never fall on a line feed, since those sit at 79 modulo 80 and 25i modulo 80
  // is a multiple of 5. So all 50 line feeds stay in both samples.
  for (int i = 0; i < 160; ++i)
    four[static_cast<size_t>(i * 25)] = '\x01';
  for (int i = 0; i < 120; ++i)
    three[static_cast<size_t>(i * 25)] = '\x01';
  EXPECT_FALSE(isText(four));
  EXPECT_TRUE(isText(three));
  // a NUL byte is in no text, and in the first bytes of every zip archive
  EXPECT_FALSE(isText(std::string("a,b\n1,2\n") + '\0' + "3,4\n"));
  // The length 8 has to be given: the literal has a NUL at index 5, and a string built without the
  // length would stop there and lose the very bytes being tested.
  EXPECT_FALSE(isText(std::string("PK\x03\x04\x14\x00\x06\x00", 8) + sample));
}

TEST(DatReader, ImportOptionsOfTheTextFilter)
{
  // Values in the option string replace the default passed as second argument: the comma is gone
  // from the result. Names such as Tab are matched without regard to case, and the blank after the
  // comma in the list is ignored.
  datcore::Settings s = datcore::ImportSettings("Delimiter=Tab, Equals;TextQualifier=none;StartRow=0", ",");
  EXPECT_EQ(s.delimiters, "\t=");
  EXPECT_EQ(s.qualifiers, "");
  EXPECT_EQ(s.startRow, 0);
  // A character that is no known name, here "|", stands for itself. StartRow counts from 1 in the
  // option string and from 0 in the settings, so 3 becomes 2, while the 0 above stays 0 and does
  // not turn negative.
  s = datcore::ImportSettings("delimiter=space,comma,|;textqualifier=doublequote,singlequote;StartRow=3", "\t");
  EXPECT_EQ(s.delimiters, " ,|");
  EXPECT_EQ(s.qualifiers, "\"'");
  EXPECT_EQ(s.startRow, 2);
  char d, q;
  // Writing needs one delimiter and one qualifier, so single characters come back here, not sets.
  // The ',' passed in is the default, which the semicolon of the options replaces.
  datcore::ExportChars("Delimiter=semicolon;TextQualifier=singlequote", ',', &d, &q);
  EXPECT_EQ(d, ';');
  EXPECT_EQ(q, '\'');
}

// --- the library over the real engine -------------------------------------

class WksFiles : public ::testing::Test {
 protected:
  // One engine serves all tests of this suite. What a test changes in shared state, such as
  // g_wks.iniFile or the remembered conversion options, would reach the next one, so the tests
  // that change these put them back.
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&g_caller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  // Detection remembers the format it found. Forgetting it here keeps one test's result from
  // steering the detection in the next.
  void SetUp() override
  {
    g_reported.clear();
    ResetRememberedWksFormat();
  }
  HWND Fresh() { return wkstest::Sheets::Fresh(); }
  // Gives the text as the cell shows it, with its number format applied: a stored 0.1 with three
  // digits reads "0.100". Tests that need the exact value call wksGetCell. The buffer starts
  // empty, so a call that writes nothing gives "".
  std::string Text(HWND s, int r, int c)
  {
    char buf[512] = "";
    e.wksGetCellText(s, r, c, buf, sizeof buf);
    return buf;
  }
  // A new fixture object is made for each test, so each has its own folder and fixed file names
  // don't collide.
  lxtest::TempDir dir{"lx_wks_files"};
  // A reference to the engine's function table, not a copy of it.
  const WksEngineTable& e = g_wks.engine;
};

TEST_F(WksFiles, FormatTableAndLists)
{
  // The same codes are looked up in both lists, so each format here can be read as well as
  // written.
  CWksFormatList readable(kWksReadable), writable(kWksWritable);
  for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 17, 18}) {
    EXPECT_GE(readable.Find(code), 0) << code;
    EXPECT_GE(writable.Find(code), 0) << code;
  }
  EXPECT_LT(readable.Find(13), 0);  // the clipboard's text is no file format
  EXPECT_TRUE(IsExportFormat(13));  // but can be rendered to memory
  WksFormatInfo info;
  ASSERT_TRUE(GetWksFormatInfo(3, &info));
  EXPECT_STREQ(info.extension, "csv");
  // The search takes the extension without its dot and ignores case. -3 means "no format": it
  // comes back for an unknown extension, and the tests pass it to the reading functions when the
  // format is to be detected.
  EXPECT_EQ(readable.FindByExtension("CSV"), 3);
  EXPECT_EQ(readable.FindByExtension("zzz"), -3);
  EXPECT_EQ(FindFormatByExtension("/a/b.Dbf"), 17);
  // Only a dot in the last part of the path counts; the one in the folder name "a.b" does not make
  // "b/noext" an extension.
  EXPECT_EQ(FindFormatByExtension("/a.b/noext"), -3);
  EXPECT_TRUE(IsTextLikeFormat(3));
  EXPECT_FALSE(IsTextLikeFormat(2));

  // formats 6 to 11 on one library give one grouped entry; 12 selects its own
  std::string filter = BuildWksOpenFilter(readable, "dat");
  // Searching backwards from position 0 can match only at the start, so rfind(...) == 0 is a
  // prefix test.
  EXPECT_EQ(filter.rfind("All Recognized Types|*.dat;*.slk;*.csv", 0), 0u) << filter;
  size_t lotus = filter.find("Lotus 1-2-3 and Symphony (*.w?" "?)|*.wk4;*.wk3;*.wk1;*.wks;*.wrk;*.wr1|");
  ASSERT_NE(lotus, std::string::npos) << filter;
  EXPECT_EQ(filter.find("Lotus 1-2-3 (WK3)"), std::string::npos);
  EXPECT_EQ(filter.substr(filter.size() - 20), "|All Files (*.*)|*.*");
  // entries: 1 All, 2 dat, 3 slk, 4 csv, 5 txt, 6 xls, 7 Lotus, 8 bna
  EXPECT_EQ(WksOpenFilterIndex(readable, 12), 8);
  // The index counts from 1. Format 8 has no entry of its own and selects the grouped Lotus entry,
  // and "no format" falls back to the entry for all recognized types.
  EXPECT_EQ(WksOpenFilterIndex(readable, 8), 7);
  EXPECT_EQ(WksOpenFilterIndex(readable, -3), 1);

  // an empty list gives empty strings
  CWksFormatList empty(2);
  // Both strings start as "x", so the test sees that they are emptied and not merely left alone.
  std::string patterns = "x", out = "x";
  EXPECT_TRUE(empty.GetPatternList(patterns));
  EXPECT_TRUE(empty.GetFilterString(out, true));
  EXPECT_EQ(patterns, "");
  EXPECT_EQ(out, "");
  EXPECT_EQ(BuildWksOpenFilter(empty, "dat"), "All Recognized Types||All Files (*.*)|*.*");
}

TEST_F(WksFiles, SaveNames)
{
  int format = 3;
  // The format goes in and may come out changed, following the extension the user typed. That is
  // why it is set back to 3 after the ".dbf" case.
  EXPECT_EQ(ComposeWksSavePath("/d/table", &format), "/d/table.csv");
  EXPECT_EQ(format, 3);
  // A name that ends in a dot gets no second one.
  EXPECT_EQ(ComposeWksSavePath("/d/table.", &format), "/d/table.csv");
  format = 3;
  EXPECT_EQ(ComposeWksSavePath("/d/table.dbf", &format), "/d/table.dbf");
  EXPECT_EQ(format, 17);  // another writable format's extension keeps it
  format = 3;
  // ".abc" belongs to no known format, so it is taken as part of the name and the chosen format's
  // extension is added behind it.
  EXPECT_EQ(ComposeWksSavePath("/d/table.abc", &format), "/d/table.abc.csv");
  EXPECT_EQ(format, 3);
  // a type change replaces the extension; a quoted name is left alone
  EXPECT_EQ(ReplaceWksExtension("my table.dat", 17), "my table.dbf");
  // Several quoted names in one text have no single extension to replace.
  EXPECT_EQ(ReplaceWksExtension("\"a.dat\" \"b.dat\"", 17), "\"a.dat\" \"b.dat\"");
}

TEST_F(WksFiles, DetectionOfTextFiles)
{
  fs::path odd = dir / "values.qqq";
  WriteFile(odd, "a,b\n1,2\n");
  int format = -3;
  // The extension tells nothing here, so the content decides. Several text filters answer alike,
  // and the tie ends at format 1.
  ASSERT_TRUE(DetectWorksheetFileFormat(odd.c_str(), &format));
  EXPECT_EQ(format, 1);  // only the text filters take it, each at 50
  {
    // The close function is the deleter, so the context is also closed when an assertion leaves
    // the test early. The inner block closes it before the detection calls that follow.
    std::unique_ptr<WsiContext, void (*)(WsiContext*)> c(OpenWorksheetImportSystem(nullptr, "t", "", nullptr),
                                                         CloseWorksheetImportSystem);
    EXPECT_EQ(TestImportFormat(3, odd.c_str(), c.get()), 50);
    fs::path csv = dir / "values.csv";
    WriteFile(csv, "a,b\n");
    // The same kind of content scores 50 under an unknown extension and 100 under the filter's
    // own.
    EXPECT_EQ(TestImportFormat(3, csv.c_str(), c.get()), 100);
    fs::path slk = dir / "values.slk";
    WriteFile(slk, "ID;PX\r\nC;Y1;X1;K1\r\nE\r\n");
    EXPECT_EQ(TestImportFormat(2, slk.c_str(), c.get()), 100);
    EXPECT_EQ(TestImportFormat(2, csv.c_str(), c.get()), 0);
  }
  // a SYLK file without its extension is found by its content and remembered
  fs::path sylk = dir / "sheet.bin";
  // The bytes are printable text as well, so the SYLK filter has to win over the text filters by
  // its recognition of the content alone.
  WriteFile(sylk, "ID;PX\r\nC;Y1;X1;K7\r\nE\r\n");
  format = -3;
  ASSERT_TRUE(DetectWorksheetFileFormat(sylk.c_str(), &format));
  EXPECT_EQ(format, 2);
  EXPECT_EQ(GetRememberedWksFormat(), 2);
  // a binary file is nobody's
  fs::path bin = dir / "noise.bin";
  // Ten control bytes and 200 NULs: it fails the text test and has no signature of another format.
  // The format is set back to -3 first, so the 2 found above can't serve as a hint.
  WriteFile(bin, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x0e\x0f", 10) + std::string(200, '\0'));
  format = -3;
  EXPECT_FALSE(DetectWorksheetFileFormat(bin.c_str(), &format));
}

TEST_F(WksFiles, ReadingACsvIntoASheet)
{
  fs::path csv = dir / "towns.csv";
  // The quoted line break makes the third row span two lines of the file. So "Åsa", on the file's
  // fifth line, belongs in row 3 of the sheet, counted from 0, and the doubled quotes around hi
  // become single ones.
  WriteFile(csv, "Name,Count,Note\r\n\"Pine, Creek\",12,\"said \"\"hi\"\"\"\r\n\"12\",1.5d3,\"two\nlines\"\r\nÅsa,,x\r\n");
  HWND s = Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(s, csv.c_str(), "", kWksOpenNoProgress, -3));
  EXPECT_EQ(Text(s, 0, 2), "Note");
  EXPECT_EQ(Text(s, 1, 0), "Pine, Creek");
  EXPECT_EQ(e.wksGetCellType(s, 1, 1), WKS_NUMBER);
  EXPECT_EQ(Text(s, 1, 2), "said \"hi\"");
  EXPECT_EQ(e.wksGetCellType(s, 2, 0), WKS_TEXT);  // quoted 12 is text
  double v = 0;
  ASSERT_EQ(e.wksGetCell(s, 2, 1, &v, sizeof v), WKS_NUMBER);
  EXPECT_EQ(v, 1500);
  EXPECT_EQ(Text(s, 2, 2), "two\nlines");  // the text filter takes quoted line breaks
  EXPECT_EQ(Text(s, 3, 0), "Åsa");
  // Nothing between two commas leaves the cell empty; it doesn't become a text of length zero.
  EXPECT_EQ(e.wksGetCellType(s, 3, 1), WKS_EMPTY);
  // A successful read also gives the sheet its format and its path. The format passed was -3, so
  // the 3 comes from detection.
  EXPECT_EQ(e.wksGetFileFormat(s), 3);
  char path[512];
  ASSERT_TRUE(e.wksGetPath(s, path, sizeof path));
  EXPECT_EQ(std::string(path), csv.string());
}

TEST_F(WksFiles, AFailedOrCancelledReadLeavesTheSheetAsItWas)
{
  HWND s = Fresh();
  // Fill writes row * 100 + column into each cell up to and including row 3, column 2, so the last
  // cell holds 302 and the first holds 0. The checks below rest on these two values.
  wkstest::Sheets().Fill(s, 3, 2);
  // a missing file fails before any filter
  EXPECT_FALSE(ReadWorksheetIntoSheet(s, (dir / "none.csv").c_str(), "", kWksOpenNoProgress, -3));
  ASSERT_EQ(g_reported.size(), 1u);
  EXPECT_EQ(g_reported[0], 19010);
  EXPECT_EQ(wkstest::Sheets().At(s, 3, 2), 302);
  // a damaged SYLK file
  fs::path bad = dir / "bad.slk";
  // The first cell record is good and the second has a broken row number. A reader that wrote
  // cells as it went would leave 5 in A1; the 0 expected there shows that nothing reaches the
  // sheet before the whole file has been read.
  WriteFile(bad, "ID;P\r\nC;Y1;X1;K5\r\nC;Yx;X1;K6\r\nE\r\n");
  g_reported.clear();
  EXPECT_FALSE(ReadWorksheetIntoSheet(s, bad.c_str(), "", kWksOpenNoProgress, 2));
  EXPECT_EQ(g_reported.size(), 1u);
  EXPECT_EQ(wkstest::Sheets().At(s, 3, 2), 302);
  EXPECT_EQ(wkstest::Sheets().At(s, 0, 0), 0);
  // a cancelled read (the progress answers cancel)
  fs::path big = dir / "big.csv";
  std::string text;
  // 400 000 lines of 10 bytes make 4 000 000 bytes, enough work for the progress function to be
  // asked before the read is over.
  for (int i = 0; i < 400000; ++i)
    text += "1,2,3,4,5\n";
  WriteFile(big, text);
  // The request goes straight to the engine so that the test can supply its own progress function.
  // The braces set the members not named below to zero.
  WksImportRequest rq{};
  rq.path = big.c_str();
  rq.format = 3;
  rq.options = "";
  rq.replaceSheet = 1;
  // Answering 0 cancels. The lambda captures nothing, which lets it convert to the plain function
  // pointer the engine takes.
  rq.progress = [](void*, double) { return 0; };
  EXPECT_FALSE(e.wksImportFile(s, &rq));
  // The return value is the same for any failure; the last error tells a cancelled read from a
  // broken one.
  EXPECT_EQ(e.wksGetLastError(s), WKSERR_CANCELLED);
  EXPECT_EQ(wkstest::Sheets().At(s, 3, 2), 302);
  int r0, c0, r1, c1;
  // The used range is still that of the filled sheet. Five columns from the file would have moved
  // the last column from 2 to 4.
  ASSERT_TRUE(e.wksGetUsedRange(s, &r0, &c0, &r1, &c1));
  EXPECT_EQ(r1, 3);
  EXPECT_EQ(c1, 2);
}

TEST_F(WksFiles, SavedCsvReadsBackThroughPythonsCsvModule)
{
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not installed";
  HWND s = Fresh();
  auto text = [&](int r, int c, const char* t) { e.wksSetCell(s, r, c, t, WKS_TEXT); };
  // The value is a parameter so that it has an address to pass: the engine takes numbers by
  // pointer and texts as the character pointer itself.
  auto num = [&](int r, int c, double v) { e.wksSetCell(s, r, c, &v, WKS_NUMBER); };
  text(0, 0, "name");
  text(0, 1, "value");
  text(0, 2, "note");
  text(1, 0, "with, comma");
  // The script compares strings, so 0.1 has to be written as exactly "0.1", without the tail
  // digits a fixed 17-digit form would add.
  num(1, 1, 0.1);
  text(1, 2, "quote \" inside");
  text(2, 0, "two\nlines");
  num(2, 1, -2.5e-300);
  text(2, 2, "Åsa");
  // Python's reader drops the quotes and sees '12' for a text and a number alike. Only the read
  // back into a sheet, further down, shows that the file kept the difference.
  text(3, 0, "12");  // a text that looks like a number
  num(3, 2, 7);
  fs::path out = dir / "out.csv";
  ASSERT_TRUE(SaveWorksheetFile(s, out.c_str(), 3, ""));
  fs::path script = dir / "check.py";
  // newline='' leaves the line breaks to the csv module, which needs to see the quoted one
  // unchanged. On a mismatch print shows the rows and returns None, so "or 1" makes the exit code
  // 1. The doubled backslashes reach Python as its own escapes.
  WriteFile(script,
            "import csv, sys\n"
            "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
            "want = [['name','value','note'], ['with, comma','0.1','quote \" inside'],\n"
            "        ['two\\nlines','-2.5e-300','\\u00c5sa'], ['12','','7']]\n"
            "sys.exit(0 if rows == want else print(rows) or 1)\n");
  EXPECT_EQ(std::system(("python3 " + script.string() + " " + out.string()).c_str()), 0);
  // and our reader reads it back with the same types
  HWND back = Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(back, out.c_str(), "", kWksOpenNoProgress, -3));
  EXPECT_EQ(Text(back, 2, 0), "two\nlines");
  EXPECT_EQ(e.wksGetCellType(back, 3, 0), WKS_TEXT);
  double v = 0;
  ASSERT_EQ(e.wksGetCell(back, 2, 1, &v, sizeof v), WKS_NUMBER);
  // Exact equality on purpose: the digits written must be enough to give the same double again.
  EXPECT_EQ(v, -2.5e-300);
}

TEST_F(WksFiles, PythonsCsvWritesWhatOurReaderReads)
{
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not installed";
  fs::path in = dir / "py.csv";
  fs::path script = dir / "make.py";
  // The other direction: Python decides on the quoting. Its writer quotes only the fields that
  // need it, doubles inner quotes and ends rows with CR LF.
  WriteFile(script,
            "import csv, sys\n"
            "w = csv.writer(open(sys.argv[1], 'w', newline='', encoding='utf-8'))\n"
            "w.writerow(['a', 'b, c', 'd \"e\"'])\n"
            "w.writerow([1, 2.25, 'x\\ny'])\n");
  ASSERT_EQ(std::system(("python3 " + script.string() + " " + in.string()).c_str()), 0);
  HWND s = Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(s, in.c_str(), "", kWksOpenNoProgress, -3));
  EXPECT_EQ(Text(s, 0, 1), "b, c");
  EXPECT_EQ(Text(s, 0, 2), "d \"e\"");
  EXPECT_EQ(Text(s, 1, 1), "2.25");
  EXPECT_EQ(Text(s, 1, 2), "x\ny");
}

TEST_F(WksFiles, ASheetStartingAtC5IsWrittenFromA1AndAFailedSaveLeavesTheOldFileWhole)
{
  HWND s = Fresh();
  double v = 5;
  e.wksSetCell(s, 4, 2, &v, WKS_NUMBER);
  fs::path out = dir / "c5.csv";
  ASSERT_TRUE(SaveWorksheetFile(s, out.c_str(), 3, ""));
  // Rows and columns before C5 are written as empty fields so that the cell keeps its place: three
  // columns need two commas, and four empty lines stand before the one with 5.
  EXPECT_EQ(ReadFile(out), ",,\r\n,,\r\n,,\r\n,,\r\n,,5\r\n");
  // another sheet holds the file: 19047, nothing written
  HWND other = Fresh();
  // The path is given to the other sheet without a save, so the file's content "kept" comes from
  // the test alone and would show even a partial overwrite.
  ASSERT_TRUE(e.wksSetPath(other, (dir / "held.csv").c_str()));
  WriteFile(dir / "held.csv", "kept\r\n");
  g_reported.clear();
  EXPECT_FALSE(SaveWorksheetFile(s, (dir / "held.csv").c_str(), 3, ""));
  EXPECT_EQ(g_reported, std::vector<int>{19047});
  EXPECT_EQ(ReadFile(dir / "held.csv"), "kept\r\n");
  e.wksReleaseWindow(other);
  // The folder is made read-only, not the file. t.csv itself could still be written to, so the
  // expected failure shows that a save puts a new file in the folder's place for it and does not
  // write into the old one. The rights are given back before the checks, so the folder can be
  // removed.
  fs::path ro = dir / "ro";
  fs::create_directories(ro);
  fs::path target = ro / "t.csv";
  WriteFile(target, "old\r\n");
  ::chmod(ro.c_str(), 0555);
  g_reported.clear();
  bool saved = SaveWorksheetFile(s, target.c_str(), 3, "");
  ::chmod(ro.c_str(), 0755);
  // Root is not held back by the folder's permission bits and may succeed in saving, so the
  // failure is expected only for other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(saved);
    EXPECT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(ReadFile(target), "old\r\n");
  }
}

TEST_F(WksFiles, MergingFilesAtTheActiveCell)
{
  fs::path ten = dir / "ten.csv", five = dir / "five.csv", d4 = dir / "d4.csv";
  std::string a, b;
  for (int i = 0; i < 10; ++i)
    a += std::to_string(i + 1) + ",a\n";
  for (int i = 0; i < 5; ++i)
    b += std::to_string(100 + i) + ",b\n";
  WriteFile(ten, a);
  WriteFile(five, b);
  HWND s = Fresh();
  // The first file takes rows 2 to 11 and the second starts right below, at 2 + 10 = 12, ending at
  // row 16. Row 17 must stay empty.
  ASSERT_TRUE(e.wksSetActiveCell(s, 2, 1));  // B3
  ASSERT_TRUE(MergeWorksheetFileList(s, s, {ten.string(), five.string()}));
  wkstest::Sheets at;
  EXPECT_EQ(at.At(s, 2, 1), 1);     // B3
  EXPECT_EQ(at.At(s, 11, 1), 10);   // B12
  EXPECT_EQ(at.At(s, 12, 1), 100);  // B13
  EXPECT_EQ(at.At(s, 16, 1), 104);  // B17
  EXPECT_EQ(Text(s, 16, 2), "b");
  EXPECT_EQ(e.wksGetCellType(s, 17, 1), WKS_EMPTY);
  char undo[64] = "";
  ASSERT_TRUE(e.wksGetUndoName(s, undo, sizeof undo));
  EXPECT_STREQ(undo, "Merge");

  // the file's first used cell D4 lands at the target; its empty cells clear
  WriteFile(d4, ",,,,\n,,,,\n,,,,\n,,,7,\n,,,,8\n");
  HWND t = Fresh();
  // Each cell starts with row * 100 + column, so C2 holds 102 before the merge and D4 holds 303.
  // The first must be cleared, the second must survive.
  wkstest::Sheets().Fill(t, 5, 5);
  int rows = 0;
  ASSERT_TRUE(MergeWorksheetFile(t, 1, 1, d4.c_str(), nullptr, -3, &rows, false));
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(at.At(t, 1, 1), 7);
  EXPECT_EQ(e.wksGetCellType(t, 1, 2), WKS_EMPTY);  // the empty E4 cleared C2
  EXPECT_EQ(at.At(t, 2, 2), 8);
  EXPECT_EQ(at.At(t, 0, 0), 0);  // outside the block untouched
  EXPECT_EQ(at.At(t, 3, 3), 303);
}

TEST_F(WksFiles, TextAndNumberConversionDefaults)
{
  // These options are shared by the whole program. The test of the command that changes them puts
  // the defaults back at its end, so this check does not depend on the order of the tests.
  const WksNumberToTextOptions& o = RememberedNumberToTextOptions();
  EXPECT_TRUE(o.fixedWidth);
  EXPECT_EQ(o.digits, 5);
  EXPECT_TRUE(o.leadingZeros);
  HWND s = Fresh();
  e.wksSetCell(s, 0, 1, "42", WKS_TEXT);
  e.wksSetCell(s, 5, 2, "7.5", WKS_TEXT);
  e.wksSetCell(s, 1, 1, "x", WKS_TEXT);
  // With -1 in front the range is taken as whole columns: the text in row 5 is converted although
  // the third member is 0.
  ASSERT_TRUE(TextToNumberRanges(s, {WksRange{-1, 1, 0, 2}}));  // whole columns B:C from row 1
  wkstest::Sheets at;
  EXPECT_EQ(at.At(s, 0, 1), 42);
  EXPECT_EQ(at.At(s, 5, 2), 7.5);
  // A text that is no number is left as it is and does not make the call fail.
  EXPECT_EQ(e.wksGetCellType(s, 1, 1), WKS_TEXT);
  // 42 with five digits and leading zeros becomes "00042".
  ASSERT_TRUE(NumberToTextRange(s, 0, 1, 0, 1, o.fixedWidth, o.digits, o.leadingZeros));
  EXPECT_EQ(e.wksGetCellType(s, 0, 1), WKS_TEXT);
  EXPECT_EQ(Text(s, 0, 1), "00042");
}

TEST_F(WksFiles, OptionStrings)
{
  char v[64];
  EXPECT_TRUE(GetOptionValue("a=1;SHEET=Data;b=2", "Sheet", v, sizeof v));
  EXPECT_STREQ(v, "Data");
  // The key must match as a whole: "Sheets" is not "Sheet". A failed search also empties the
  // buffer, so the "Data" of the call before can't be mistaken for an answer.
  EXPECT_FALSE(GetOptionValue("Sheets=x", "Sheet", v, sizeof v));
  EXPECT_STREQ(v, "");
  // The buffer must hold a terminated string from the start, since the function appends to what is
  // there. It puts a semicolon only between options, and an empty name adds nothing.
  char opts[32] = "";
  AppendSheetOption("One", opts, sizeof opts);
  EXPECT_STREQ(opts, "Sheet=One");
  AppendSheetOption("", opts, sizeof opts);
  AppendSheetOption("Two", opts, sizeof opts);
  EXPECT_STREQ(opts, "Sheet=One;Sheet=Two");

  // kept options: a pair with a second "=" is reported with 19016 and the rest is written
  fs::path ini = dir / "map.ini";
  WriteFile(ini, "[Loxmere]\n");
  // The setting is shared with the other tests, so the old path is kept and put back at the end.
  std::string savedIni = g_wks.iniFile;
  g_wks.iniFile = ini.string();
  g_reported.clear();
  // "Bad=a=b" is reported and left out, yet the call succeeds and StartRow behind it is still
  // written. A string without any "=" further down is a plain failure.
  EXPECT_TRUE(WriteImportOptions(1, "Delimiter=comma;Bad=a=b;StartRow=2"));
  EXPECT_EQ(g_reported, std::vector<int>{19016});
  char back[512];
  EXPECT_TRUE(ReadImportOptions(1, back, sizeof back));
  EXPECT_STREQ(back, "Delimiter=comma;StartRow=2");
  EXPECT_FALSE(WriteImportOptions(1, "Delimiter"));
  g_wks.iniFile = savedIni;
}

TEST_F(WksFiles, WorksheetFilterEntries)
{
  WksFilterEntry f;
  // An entry that names no libraries gets those of the text filter for both reading and writing.
  ASSERT_TRUE(ParseWorksheetFilterEntry("Survey Data=svy", &f));
  EXPECT_STREQ(f.info.description, "Survey Data");
  EXPECT_STREQ(f.info.extension, "svy");
  EXPECT_STREQ(f.info.importLibrary, "WSIDAT32.DLL");
  EXPECT_STREQ(f.info.exportLibrary, "WSWDAT.DLL");
  EXPECT_FALSE(ParseWorksheetFilterEntry("no equals sign", &f));
  // Semicolons alone leave no extension, and an entry without one is refused.
  EXPECT_FALSE(ParseWorksheetFilterEntry("Only Semicolons=;;;", &f));
  // The empty part between the semicolons is skipped. A library name without an extension gets
  // ".DLL", and once a library for reading is named there is no default for writing.
  ASSERT_TRUE(ParseWorksheetFilterEntry("Tables=tbl;;MYREAD", &f));
  EXPECT_STREQ(f.info.importLibrary, "MYREAD.DLL");
  EXPECT_STREQ(f.info.exportLibrary, "");
  // The parts are the extension, the reading library with its paste name after the colon, and the
  // writing library. "RD.so" has an extension and keeps it. The first quoted text holds the import
  // options and the second the export options, where a doubled quote stands for one.
  ASSERT_TRUE(ParseWorksheetFilterEntry("Clip=clp;RD.so:RichText;WR \"Delimiter=tab\" \"say \"\"x\"\"\"", &f));
  EXPECT_STREQ(f.info.importLibrary, "RD.so");
  EXPECT_STREQ(f.info.pasteNames, "RichText");
  EXPECT_STREQ(f.info.exportLibrary, "WR.DLL");
  EXPECT_EQ(f.importOptions, "Delimiter=tab");
  EXPECT_EQ(f.exportOptions, "say \"x\"");

  fs::path ini = dir / "filters.ini";
  std::string text = "[Worksheet Filters]\n";
  for (int i = 0; i < 60; ++i)
    text += "Format " + std::to_string(i) + "=x" + std::to_string(i) + "\n";
  text += "Broken\n";
  WriteFile(ini, text);
  // The 60 good entries are all returned; the line without "=" is dropped without spoiling the
  // rest.
  EXPECT_EQ(ParseWorksheetFilters(ini.c_str(), "Worksheet Filters").size(), 60u);
}

}  // namespace

namespace {

TEST_F(WksFiles, TheNativeFileKeepsEverything)
{
  HWND s = Fresh();
  double v = 0.1;
  e.wksSetCell(s, 3, 4, &v, WKS_NUMBER);
  e.wksSetCell(s, 7, 0, "Åsa; \"x\"", WKS_TEXT);
  WksFormat f;
  // The format is read first and then changed, so the members not set here keep valid values.
  ASSERT_TRUE(e.wksGetCellFormat(s, 3, 4, &f));
  f.numericType = 1;
  f.digits = 3;
  f.backColor = 0x00ff00;
  e.wksSetCellFormat(s, 3, 4, &f);
  e.wksSetColumnWidth(s, 2, 2000);
  e.wksSetSheetName(s, "Stations");
  fs::path out = dir / "all.lxw";
  ASSERT_TRUE(SaveWorksheetFile(s, out.c_str(), WKS_FORMAT_NATIVE, ""));
  HWND back = Fresh();
  int format = -3;
  ASSERT_TRUE(DetectWorksheetFileFormat(out.c_str(), &format));
  EXPECT_EQ(format, WKS_FORMAT_NATIVE);
  ASSERT_TRUE(ReadWorksheetIntoSheet(back, out.c_str(), "", kWksOpenNoProgress, -3));
  double got = 0;
  ASSERT_EQ(e.wksGetCell(back, 3, 4, &got, sizeof got), WKS_NUMBER);
  EXPECT_EQ(got, 0.1);
  EXPECT_EQ(Text(back, 7, 0), "Åsa; \"x\"");
  // Both hold after the read: the stored number is still exactly 0.1, and the cell shows it with
  // the saved three digits.
  EXPECT_EQ(Text(back, 3, 4), "0.100");
  WksFormat g;
  ASSERT_TRUE(e.wksGetCellFormat(back, 3, 4, &g));
  EXPECT_EQ(g.backColor, 0x00ff00);
  EXPECT_EQ(e.wksGetColumnWidth(back, 2), 2000);
  char name[64];
  ASSERT_TRUE(e.wksGetSheetName(back, name, sizeof name));
  EXPECT_STREQ(name, "Stations");
  // a cut file is refused and the sheet stays as it was
  std::string bytes = ReadFile(out);
  // The native format is named in the call, so its own reader has to notice the five missing
  // bytes.
  WriteFile(out, bytes.substr(0, bytes.size() - 5));
  EXPECT_FALSE(ReadWorksheetIntoSheet(back, out.c_str(), "", kWksOpenNoProgress, WKS_FORMAT_NATIVE));
  EXPECT_EQ(Text(back, 7, 0), "Åsa; \"x\"");
}

}  // namespace

namespace {

TEST_F(WksFiles, DbaseTablesReadAndWrittenAndCheckedByDbfdump)
{
  // the sample table: field names in row 1, the records below
  HWND s = Fresh();
  const fs::path sample = fs::path(LX_SOURCE_DIR) / "samples" / "us_states.dbf";
  ASSERT_TRUE(ReadWorksheetIntoSheet(s, sample.c_str(), "", kWksOpenNoProgress, -3));
  EXPECT_EQ(e.wksGetFileFormat(s), WKS_FORMAT_DBF);
  EXPECT_EQ(Text(s, 0, 0), "PID");
  EXPECT_EQ(Text(s, 1, 1), "Alabama");

  HWND t = Fresh();
  auto text = [&](int r, int c, const char* v) { e.wksSetCell(t, r, c, v, WKS_TEXT); };
  auto num = [&](int r, int c, double v) { e.wksSetCell(t, r, c, &v, WKS_NUMBER); };
  text(0, 0, "NAME");
  text(0, 1, "COUNT");
  text(0, 2, "SHARE");
  text(1, 0, "Pine, \"Creek\"");
  num(1, 1, 12);
  num(1, 2, 0.25);
  text(2, 0, "Åsa");
  num(2, 1, -3);  // C3 stays empty
  fs::path out = dir / "table.dbf";
  ASSERT_TRUE(SaveWorksheetFile(t, out.c_str(), WKS_FORMAT_DBF, ""));
  // Without the tool the test stops here as skipped; the sample table and the save have been
  // checked by then.
  if (std::system("command -v dbfdump >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "dbfdump (package shapelib) is not installed";
  fs::path dump = dir / "dump.txt";
  ASSERT_EQ(std::system(("dbfdump -m " + out.string() + " > " + dump.string()).c_str()), 0);
  // "Record: n" then "FIELD: value" lines, values padded to their width
  std::vector<std::vector<std::pair<std::string, std::string>>> records;
  std::istringstream lines(ReadFile(dump));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Record:", 0) == 0) {
      records.emplace_back();
    } else if (size_t colon = line.find(": "); colon != std::string::npos && !records.empty()) {
      std::string v = line.substr(colon + 2);
      // For a value of blanks alone the first erase removes everything; the second search then
      // gives npos, npos + 1 wraps to 0, and erasing from 0 in an empty string is harmless.
      v.erase(0, v.find_first_not_of(' '));
      v.erase(v.find_last_not_of(' ') + 1);
      records.back().push_back({line.substr(0, colon), v});
    }
  }
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[0].size(), 3u);
  EXPECT_EQ(records[0][0], (std::pair<std::string, std::string>{"NAME", "Pine, \"Creek\""}));
  EXPECT_EQ(records[0][1], (std::pair<std::string, std::string>{"COUNT", "12"}));
  EXPECT_EQ(records[0][2].first, "SHARE");
  // Compared as a number, because the count of decimals in the dump depends on the width the field
  // was given.
  EXPECT_DOUBLE_EQ(std::atof(records[0][2].second.c_str()), 0.25);
  EXPECT_EQ(records[1][0].second, "Åsa");
  EXPECT_EQ(records[1][1].second, "-3");
  EXPECT_EQ(records[1][2].second, "(NULL)");  // an empty cell is a null value
  // and back: the empty value stays empty
  HWND back = Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(back, out.c_str(), "", kWksOpenNoProgress, -3));
  EXPECT_EQ(Text(back, 1, 0), "Pine, \"Creek\"");
  double v = 0;
  ASSERT_EQ(e.wksGetCell(back, 1, 2, &v, sizeof v), WKS_NUMBER);
  EXPECT_EQ(v, 0.25);
  EXPECT_EQ(e.wksGetCellType(back, 2, 2), WKS_EMPTY);
  // a damaged table: one message, the sheet untouched
  std::string bytes = ReadFile(out);
  // The header length is stored low byte first in bytes 8 and 9, so 1 and 0 read as a length of 1.
  bytes[8] = 1;  // a header length shorter than the header
  bytes[9] = 0;
  fs::path bad = dir / "bad.dbf";
  WriteFile(bad, bytes);
  g_reported.clear();
  EXPECT_FALSE(ReadWorksheetIntoSheet(back, bad.c_str(), "", kWksOpenNoProgress, WKS_FORMAT_DBF));
  EXPECT_EQ(g_reported.size(), 1u);
  EXPECT_EQ(Text(back, 1, 0), "Pine, \"Creek\"");
}

// A table whose header disagrees with the file is refused with the filter's
// own words (message 12909 carries them), before a row is read.
TEST_F(WksFiles, DbaseTablesWhoseHeaderDisagreesWithTheFileAreRefused)
{
  const std::string sample = ReadFile(fs::path(LX_SOURCE_DIR) / "samples" / "us_states.dbf");
  // Makes sure that the bytes changed below lie inside the string.
  ASSERT_GT(sample.size(), 200u);
  // Gives a copy of the sample with some bytes replaced from the given offset on; the sample
  // itself stays whole for the next case.
  auto with = [&](size_t at, std::initializer_list<unsigned char> bytes) {
    std::string b = sample;
    for (unsigned char c : bytes)
      b[at++] = static_cast<char>(c);
    return b;
  };
  // Numbers in the header are stored low byte first: 40 42 0F 00 is 0x000F4240 = 1 000 000, and 00
  // 80 is 0x8000 = 32 768.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"count.dbf", with(4, {0x40, 0x42, 0x0F, 0x00})},  // 1 000 000 records
      {"length.dbf", with(10, {0x00, 0x80})},            // records of 32 768 bytes
      {"cut.dbf", sample.substr(0, sample.size() / 2)},  // records past the end
  };
  HWND s = Fresh();
  e.wksSetCell(s, 0, 0, "kept", WKS_TEXT);
  for (const auto& c : cases) {
    const fs::path path = dir / c.name;
    WriteFile(path, c.bytes);
    g_reported.clear();
    EXPECT_FALSE(ReadWorksheetIntoSheet(s, path.c_str(), "", kWksOpenNoProgress, WKS_FORMAT_DBF)) << c.name;
    EXPECT_EQ(g_reported, std::vector<int>{12909}) << c.name;
    EXPECT_EQ(Text(s, 0, 0), "kept") << c.name;
  }
}

// A workbook of the newer form that is damaged is refused with a message,
// never read as the text of its archive.
TEST_F(WksFiles, ADamagedWorkbookIsNotReadAsText)
{
  HWND t = Fresh();
  e.wksSetCell(t, 0, 0, "Name", WKS_TEXT);
  e.wksSetCell(t, 1, 0, "Ohio", WKS_TEXT);
  const fs::path whole = dir / "whole.xlsx";
  ASSERT_TRUE(SaveWorksheetFile(t, whole.c_str(), WKS_FORMAT_XLSX, ""));
  const std::string bytes = ReadFile(whole);
  std::string flipped = bytes;
  // A zip archive without a comment ends in a directory record of 22 bytes, so inverting the last
  // 22 destroys its signature and the offsets in it.
  for (size_t i = bytes.size() - 22; i < bytes.size(); ++i)
    flipped[i] = static_cast<char>(~flipped[i]);  // the archive's directory gone
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"cut.xlsx", bytes.substr(0, bytes.size() / 2)},
               {"flipped.xlsx", flipped},
               // a workbook whose parts are stored, not compressed, cut: its
               // archive reads almost as text
               {"stored.xlsx", ReadFile(fs::path(LX_TEST_DIR) / "fixtures" / "stored_cut.xlsx")}};
  HWND s = Fresh();
  e.wksSetCell(s, 0, 0, "kept", WKS_TEXT);
  for (const auto& c : cases) {
    const fs::path path = dir / c.name;
    WriteFile(path, c.bytes);
    g_reported.clear();
    // The format is left to detection, since that is where a damaged archive could fall through to
    // the text filters.
    EXPECT_FALSE(ReadWorksheetIntoSheet(s, path.c_str(), "", kWksOpenNoProgress, -3)) << c.name;
    EXPECT_EQ(g_reported.size(), 1u) << c.name;
    EXPECT_EQ(Text(s, 0, 0), "kept") << c.name;
    // The sheet had only A1, so a value below it would come from archive bytes read as lines.
    EXPECT_EQ(e.wksGetCellType(s, 1, 0), WKS_EMPTY) << c.name;
  }
}

TEST_F(WksFiles, SylkWrittenReadsInSsconvert)
{
  HWND s = Fresh();
  // The semicolon separates fields in SYLK, so this text comes through only if the writer escapes
  // it.
  e.wksSetCell(s, 0, 0, "a;b", WKS_TEXT);
  double v = 2.5;
  e.wksSetCell(s, 1, 1, &v, WKS_NUMBER);
  fs::path out = dir / "cells.slk";
  ASSERT_TRUE(SaveWorksheetFile(s, out.c_str(), 2, ""));
  if (std::system("command -v ssconvert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ssconvert (package gnumeric) is not installed";
  fs::path csv = dir / "cells.csv";
  ASSERT_EQ(std::system(("ssconvert -T Gnumeric_stf:stf_csv " + out.string() + " " + csv.string() +
                         " >/dev/null 2>&1").c_str()), 0);
  std::string text = ReadFile(csv);
  EXPECT_NE(text.find("a;b"), std::string::npos) << text;
  // The number is in B2 and A2 is empty, so a comma must stand before it.
  EXPECT_NE(text.find(",2.5"), std::string::npos) << text;
  // ssconvert's SYLK reads in our filter
  fs::path made = dir / "made.slk";
  // The same trap the other way round: the semicolon in "q;r" is now escaped by the other program.
  WriteFile(dir / "in.csv", "x,1.5\ny,\"q;r\"\n");
  ASSERT_EQ(std::system(("ssconvert -T Gnumeric_sylk:sylk " + (dir / "in.csv").string() + " " + made.string() +
                         " >/dev/null 2>&1").c_str()), 0);
  HWND back = Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(back, made.c_str(), "", kWksOpenNoProgress, -3));
  EXPECT_EQ(Text(back, 0, 0), "x");
  EXPECT_EQ(Text(back, 1, 1), "q;r");
  double got = 0;
  ASSERT_EQ(e.wksGetCell(back, 0, 1, &got, sizeof got), WKS_NUMBER);
  EXPECT_EQ(got, 1.5);
}

}  // namespace

namespace {

TEST_F(WksFiles, BoundaryTextsAsTables)
{
  // the sample boundaries: a name line, then x,y lines
  HWND s = Fresh();
  const fs::path sample = fs::path(LX_SOURCE_DIR) / "samples" / "us_states.bna";
  ASSERT_TRUE(ReadWorksheetIntoSheet(s, sample.c_str(), "", kWksOpenNoProgress, -3));
  EXPECT_EQ(e.wksGetFileFormat(s), WKS_FORMAT_BNA);
  EXPECT_EQ(e.wksGetCellType(s, 0, 0), WKS_TEXT);
  EXPECT_EQ(e.wksGetCellType(s, 1, 0), WKS_NUMBER);
  {
    std::unique_ptr<WsiContext, void (*)(WsiContext*)> c(OpenWorksheetImportSystem(nullptr, "t", "", nullptr),
                                                         CloseWorksheetImportSystem);
    fs::path bln = dir / "runs.bln";
    // The first line announces three points and three lines follow. The two boundary formats must
    // each claim their own file with 100 and give the other's 0, or detection could not tell them
    // apart.
    WriteFile(bln, "3,1\r\n0,0\r\n1,0\r\n1,1\r\n");
    EXPECT_EQ(TestImportFormat(WKS_FORMAT_BLN, bln.c_str(), c.get()), 100);
    EXPECT_EQ(TestImportFormat(WKS_FORMAT_BNA, bln.c_str(), c.get()), 0);
    EXPECT_EQ(TestImportFormat(WKS_FORMAT_BLN, sample.c_str(), c.get()), 0);
  }
  // written back, every text in quotes
  HWND t = Fresh();
  e.wksSetCell(t, 0, 0, "Area", WKS_TEXT);
  // A text that looks like a number is quoted while the number 2 is not, so the types can be told
  // apart in the file.
  e.wksSetCell(t, 0, 1, "7", WKS_TEXT);
  double v = 2;
  e.wksSetCell(t, 0, 2, &v, WKS_NUMBER);
  fs::path out = dir / "out.bna";
  ASSERT_TRUE(SaveWorksheetFile(t, out.c_str(), WKS_FORMAT_BNA, ""));
  EXPECT_EQ(ReadFile(out), "\"Area\",\"7\",2\r\n");
}

}  // namespace

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "screenshot/WindowShot.h"
#include "worksheet/WksTextImport.h"
#include "worksheet/WksTextPreview.h"

namespace {

TEST(DatPreview, GutterFollowsTheRowsAndEmptyColumnsTakeNoRoom)
{
  CDatPreviewCtrl p;
  p.SetSize(50, 2);
  // The gutter is as wide as the digits of the row count plus one: 50 gives 3, 120 gives 4 and
  // 1000 gives 5.
  EXPECT_EQ(p.GetGutterWidth(), 3);
  p.SetSize(120, 2);
  EXPECT_EQ(p.GetGutterWidth(), 4);
  p.SetSize(1000, 3);
  EXPECT_EQ(p.GetGutterWidth(), 5);
  EXPECT_EQ(p.GetColumnWidth(2), 10);
  p.SetCell(0, 0, "abcdef");
  p.SetCell(3, 2, "xy");
  // Each column becomes as wide as its longest text, in characters: 6 for "abcdef", 2 for "xy",
  // and 0 where no cell has text. Before that a column is 10 wide.
  p.AutoSizeColumns(-1);
  EXPECT_EQ(p.GetColumnWidth(0), 6);
  EXPECT_EQ(p.GetColumnWidth(1), 0);
  EXPECT_EQ(p.GetColumnWidth(2), 2);
  p.SetSize(2, 1);
  EXPECT_EQ(p.GetCell(0, 0), "");  // a new size empties the texts
}

TEST(DatPreview, ScrollBarsAppearWhenTheGridDoesNotFitAndPageThroughIt)
{
  AfxEnsureWindowSystem();
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  CDatPreviewCtrl p;
  ASSERT_TRUE(p.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 170), &owner, 121));
  p.SetSize(3, 2);
  p.SetCell(0, 0, "ab");
  p.AutoSizeColumns(-1);
  EXPECT_FALSE(p.HasScrollBar(true));
  EXPECT_FALSE(p.HasScrollBar(false));
  EXPECT_FALSE(p.Scroll(true, 3 /* page down */));
  // Three columns of 40 characters make a grid of 120 by 120, too large both ways for the control,
  // so both ranges below end at 119.
  p.SetSize(120, 3);
  for (int c = 0; c < 3; ++c)
    p.SetCell(0, c, std::string(40, 'x'));
  p.AutoSizeColumns(-1);
  ASSERT_TRUE(p.HasScrollBar(true));
  ASSERT_TRUE(p.HasScrollBar(false));
  const int rows = p.PageRows(), chars = p.PageChars();
  ASSERT_GT(rows, 1);
  ASSERT_LT(rows, 120);
  EXPECT_EQ(p.GetScrollRange(true).max, 119);
  EXPECT_EQ(p.GetScrollRange(false).max, 119);
  // a page right moves by the whole characters that fit in the grid
  p.SendMessage(WM_HSCROLL, 3, 0);
  EXPECT_EQ(p.GetLeftChar(), chars);
  p.SendMessage(WM_VSCROLL, 1, 0);
  EXPECT_EQ(p.GetTopRow(), 1);
  p.SendMessage(WM_VSCROLL, 7, 0);  // bottom: the last page shows the last row
  // Scrolling stops when the last row is at the bottom of the page, not at the top, and one more
  // line down then reports that nothing moved.
  EXPECT_EQ(p.GetTopRow(), 120 - rows);
  EXPECT_FALSE(p.Scroll(true, 1));
  // The low word is the scroll code and the high word the position, so the thumb is dragged to row
  // 10.
  p.SendMessage(WM_VSCROLL, MAKEWPARAM(5, 10), 0);  // tracking
  EXPECT_EQ(p.GetTopRow(), 10);
  // a click on the vertical track below the thumb pages down
  p.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(295, 150));
  EXPECT_EQ(p.GetTopRow(), 10 + rows);
  p.SendMessage(WM_VSCROLL, 6, 0);
  EXPECT_EQ(p.GetTopRow(), 0);
  p.DestroyWindow();
  owner.DestroyWindow();
}

TEST_F(WksFiles, TextImportDialogPreviewsAndBuildsTheOptions)
{
  fs::path file = dir / "stations.qqq";
  WriteFile(file, "name|height, note\r\n\"Pine Creek\"|1250, high\r\nMill|  7.5,low\r\n");
  fs::path ini = dir / "map.ini";
  WriteFile(ini, "[Loxmere]\n");
  std::string savedIni = g_wks.iniFile;
  g_wks.iniFile = ini.string();
  // With the variable set the picture is kept in that folder; otherwise it goes into the test's
  // own folder.
  const char* keep = std::getenv("LX_SHOT_DIR");
  const fs::path shot = (keep ? fs::path(keep) : dir.path()) / "text_import.png";
  int gutter = 0, rows = 0, cols = 0;
  std::string cell, shown;
  // Queued before the dialog is opened, because the call that opens it does not return until the
  // dialog ends. The results are copied to locals inside the action, as the dialog is gone
  // afterwards.
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CTextImportOptionsDlg*>(w);
    dlg->CheckDlgButton(108, 0);   // no tab
    dlg->CheckDlgButton(109, 1);   // comma
    dlg->CheckDlgButton(111, 1);   // space
    dlg->SetDlgItemText(113, "|");  // other
    dlg->CheckDlgButton(117, 1);
    // Setting a check box from code sends no click, so the preview has to be brought up to date by
    // hand before it is read.
    dlg->PlacePreview();
    dlg->RebuildPreview();
    gutter = dlg->Preview().GetGutterWidth();
    rows = dlg->Preview().GetRows();
    cols = dlg->Preview().GetColumns();
    cell = dlg->Preview().GetCell(1, 0);
    shown = dlg->Preview().GetCell(2, 1);
    SaveWindowShot(dlg, shot.c_str());
    dlg->OnOK();
  });
  char options[512] = "";
  ASSERT_TRUE(ShowTextImportOptions(file.c_str(), 1, options, sizeof options));
  EXPECT_EQ(gutter, 3);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cols, 3);
  EXPECT_EQ(cell, "Pine Creek");
  // In "Mill|  7.5,low" the two blanks after the bar are delimiters too, but eating whitespace
  // folds them into it, so 7.5 stays in column 1.
  EXPECT_EQ(shown, "7.5");
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_EQ(std::string(options),
            "Delimiter=space,comma,|;TextQualifier=doublequote;SkipExtraDelimiters=0;EatWhitespace=1;UseFixedWidth=0;"
            "StartRow=1;ColumnBreaks=");
  // the options are kept for the format
  char kept[512];
  ASSERT_TRUE(ReadImportOptions(1, kept, sizeof kept));
  EXPECT_EQ(std::string(kept).rfind("Delimiter=space,comma,|;", 0), 0u) << kept;

  // no qualifier checked gives none; both give both
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CTextImportOptionsDlg*>(w);
    dlg->CheckDlgButton(115, 0);
    dlg->CheckDlgButton(116, 0);
    shown = dlg->OptionsOfControls();
    dlg->CheckDlgButton(115, 1);
    dlg->CheckDlgButton(116, 1);
    cell = dlg->OptionsOfControls();
    dlg->OnCancel();
  });
  EXPECT_FALSE(ShowTextImportOptions(file.c_str(), 1, options, sizeof options));
  EXPECT_NE(shown.find("TextQualifier=none;"), std::string::npos) << shown;
  EXPECT_NE(cell.find("TextQualifier=doublequote,singlequote;"), std::string::npos) << cell;
  // a binary file gets no dialog
  fs::path bin = dir / "noise.qqq";
  WriteFile(bin, std::string(100, '\x01'));
  g_reported.clear();
  // No action is queued for this call: the binary file must be refused with a message before a
  // dialog would open.
  EXPECT_FALSE(ShowTextImportOptions(bin.c_str(), 1, options, sizeof options));
  EXPECT_EQ(g_reported, std::vector<int>{19018});
  g_wks.iniFile = savedIni;
}

}  // namespace

namespace {

TEST(WksFilterRegistration, TheIniSectionsFormatsAreRegisteredAtStartUp)
{
  lxtest::TempDir dir("lx_wks_reg");
  fs::path ini = dir / "map.ini";
  // The sections are read at start-up, so the file has to be complete before WksStartup is called.
  // The entry without "=" must not keep the good one from being registered.
  WriteFile(ini, "[Worksheet Filters]\nSurvey Data=svy \"Delimiter=semicolon\"\nBroken entry\n");
  AfxEnsureWindowSystem();
  VKRegisterCallerInstance(&g_caller);
  VKSetProgramFolder(LX_ENGINE_FOLDER);
  WksStartupParams p;
  p.engineFileName = LX_ENGINE_FILE;
  p.iniFile = ini.c_str();
  ASSERT_NE(WksStartup(p), nullptr);
  CWksFormatList readable(kWksReadable);
  int code = readable.FindByExtension("svy");
  // Formats from the ini file get codes from 1000 up, clear of the built-in ones.
  EXPECT_GE(code, 1000);
  char kept[128] = "";
  EXPECT_TRUE(ReadImportOptions(code, kept, sizeof kept));
  EXPECT_STREQ(kept, "Delimiter=semicolon");
  // a file of the new format reads through the text filter with its options
  fs::path file = dir / "points.svy";
  WriteFile(file, "a;1\nb;2\n");
  HWND s = wkstest::Sheets::Fresh();
  ASSERT_TRUE(ReadWorksheetIntoSheet(s, file.c_str(), "", kWksOpenNoProgress, code));
  double v = 0;
  EXPECT_EQ(g_wks.engine.wksGetCell(s, 1, 1, &v, sizeof v), WKS_NUMBER);
  // Only the semicolon kept for this format splits "b;2" into two cells; it was stored at
  // registration, and the call itself passes no options.
  EXPECT_EQ(v, 2);
  wkstest::StopRealEngine();
}

}  // namespace

namespace {

TEST_F(WksFiles, TheFilterLoaderReportsALibraryWithoutItsEntryAndUnloadsIt)
{
  std::unique_ptr<WsiContext, void (*)(WsiContext*)> c(OpenWorksheetImportSystem(nullptr, "t", "", nullptr),
                                                       CloseWorksheetImportSystem);
  ASSERT_TRUE(c);
  // a map import filter: a library, but no worksheet filter
  const std::string mapFilter = std::string(LX_ENGINE_FOLDER) + "/lxf_bna.so";
  ASSERT_TRUE(fs::exists(mapFilter));
  g_reported.clear();
  EXPECT_EQ(LoadWorksheetImportFilter(c.get(), mapFilter.c_str()), nullptr);
  // The two failures have their own messages: 12905 for a library that loads but lacks the entry,
  // 12904 for one that can't be loaded. The same context is used on and must still take a good
  // filter after both.
  EXPECT_EQ(g_reported, std::vector<int>{12905});
  // no library at all
  g_reported.clear();
  EXPECT_EQ(LoadWorksheetImportFilter(c.get(), (dir / "none.so").c_str()), nullptr);
  EXPECT_EQ(g_reported, std::vector<int>{12904});
  // the text filter loads, answers its test and is unloaded again
  const std::string text = std::string(LX_ENGINE_FOLDER) + "/libwsidat32.so";
  ASSERT_NE(LoadWorksheetImportFilter(c.get(), text.c_str()), nullptr);
  fs::path csv = dir / "a.csv";
  WriteFile(csv, "1,2\n");
  EXPECT_EQ(RunWorksheetImportRequest(c.get(), WSI_REQ_TEST, csv.c_str(), "", nullptr, 0, nullptr), WSI_OK);
  UnloadWorksheetImportFilter(c.get());
  // The request that worked a moment ago fails once the filter is unloaded; it must not call into
  // the library that is gone.
  EXPECT_EQ(RunWorksheetImportRequest(c.get(), WSI_REQ_TEST, csv.c_str(), "", nullptr, 0, nullptr), WSI_FAILED);
}

}  // namespace

namespace {

TEST_F(WksFiles, NumberToTextCommandAsksAndRemembersItsOptions)
{
  HWND s = Fresh();
  double v = 42;
  e.wksSetCell(s, 0, 0, &v, WKS_NUMBER);
  ASSERT_TRUE(e.wksSetActiveCell(s, 0, 0));
  bool digitsEnabled = true;
  AfxQueueModalAction([&](CWnd* dlg) {
    EXPECT_TRUE(dlg->IsDlgButtonChecked(100));
    dlg->CheckDlgButton(100, 0);
    // Setting the box from code sends no command, so it is sent by hand to make the dialog disable
    // the digits field.
    dlg->SendMessage(WM_COMMAND, 100, 0);
    digitsEnabled = dlg->GetDlgItem(102)->IsWindowEnabled();
    dlg->CheckDlgButton(100, 1);
    dlg->SetDlgItemText(102, "3");
    static_cast<CDialog*>(dlg)->OnOK();
  });
  ASSERT_TRUE(WksNumberToTextCommand(s, nullptr));
  EXPECT_FALSE(digitsEnabled);
  EXPECT_EQ(Text(s, 0, 0), "042");
  EXPECT_EQ(e.wksGetCellType(s, 0, 0), WKS_TEXT);
  EXPECT_EQ(RememberedNumberToTextOptions().digits, 3);
  char undo[64] = "";
  ASSERT_TRUE(e.wksGetUndoName(s, undo, sizeof undo));
  EXPECT_STREQ(undo, "Number to Text");
  ASSERT_TRUE(WksTextToNumberCommand(s));
  EXPECT_EQ(e.wksGetCellType(s, 0, 0), WKS_NUMBER);
  // Puts the defaults back, since the options outlive the test and another one checks them.
  RememberedNumberToTextOptions() = WksNumberToTextOptions();
}

}  // namespace

namespace {

TEST_F(WksFiles, TheMergeCommandMergesTheChosenFileAtTheActiveCell)
{
  fs::path file = dir / "three.csv";
  WriteFile(file, "1\n2\n3\n");
  HWND s = Fresh();
  ASSERT_TRUE(e.wksSetActiveCell(s, 4, 2));  // C5
  std::string title;
  // Plays the user: it gives the file name and accepts the dialog that WksMergeCommand opens
  // below. The three rows then go to C5, C6 and C7.
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CFileDialog*>(w);
    title = dlg->m_ofn.lpstrTitle ? dlg->m_ofn.lpstrTitle : "";
    dlg->SetFileNameText(file.c_str());
    dlg->Accept();
  });
  ASSERT_TRUE(WksMergeCommand(s, nullptr));
  EXPECT_EQ(title, "Merge");
  wkstest::Sheets at;
  EXPECT_EQ(at.At(s, 4, 2), 1);
  EXPECT_EQ(at.At(s, 6, 2), 3);
  // A cancelled file dialog makes the command return false.
  AfxQueueModalAction([&](CWnd* w) { static_cast<CDialog*>(w)->OnCancel(); });
  EXPECT_FALSE(WksMergeCommand(s, nullptr));
}

}  // namespace
