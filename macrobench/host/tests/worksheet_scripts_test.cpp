// Worksheets as a script sees them: Loxmere started on a registry store of
// its own, "macrobench script.bas /x" attaches to it and works with
// worksheets. Worksheet errors give Err.Number the message number, as the
// program's own errors do, with the message's text and help context; an
// .xlsx workbook the program wrote opens again through Documents.Open, a
// workbook of several sheets opens on its first without asking, and a
// damaged dBASE table is refused with the reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

using mbtest::ProgramFolder;
using mbtest::ReadAll;
using mbtest::Spawn;
using mbtest::WaitFor;
using mbtest::WaitForPath;

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

// Starts Loxmere on a registry store of its own in the folder, runs the
// script there with "macrobench <script> /x" attached to it, ends Loxmere by
// its id and gives what the script printed; false when a step failed.
bool RunScriptAgainstLoxmere(const lxtest::TempDir& dir, const std::string& script, std::string* printedText)
{
  const std::string printed = dir.str() + "/printed.txt";
  std::ofstream(dir.str() + "/script.bas", std::ios::binary) << script;
  ::setenv("LX_REGISTRY_FILE", (dir.str() + "/registry").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.str() + "/config").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const std::string runtime = dir.str() + "/loxmere";
  const std::string rot = runtime + "/rot/{1A03CE55-B581-4979-A342-DC0F7B8AFBFF}";
  const std::string loxmere = ProgramFolder() + "/loxmere";
  EXPECT_EQ(WaitFor(Spawn({loxmere, "/RegServer"}), 60), 0);
  const int server = Spawn({loxmere});
  if (!WaitForPath(rot, 60)) {
    ADD_FAILURE() << "Loxmere did not register its Application object";
    ::kill(server, SIGKILL);
    WaitFor(server, 10);
    return false;
  }
  const int run = WaitFor(Spawn({MACROBENCH_PROGRAM, dir.str() + "/script.bas", "/x"}, printed), 120);
  ::kill(server, SIGTERM);
  EXPECT_EQ(WaitFor(server, 30), 0) << "Loxmere did not end cleanly on SIGTERM";
  *printedText = ReadAll(printed);
  EXPECT_EQ(run, 0) << "macrobench did not end by itself with success: " << *printedText;
  return run == 0;
}

// A worksheet's member (the document's Cells, and a range's own Cells) with
// a bad coordinate, and a program member with a bad parameter: each error
// reaches the script's handler with Err.Number the message number, the
// message text and the help context 0x30000 + the message number.
TEST(WorksheetScripts, ErrorsGiveTheMessageNumberAsTheProgramsOwnDo)
{
  lxtest::TempDir dir;
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object, r As Object\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  On Error Resume Next\r\n"
                                      "  Set r = ws.Cells(0, 1)\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description & \"|\" & Hex(Err.HelpContext)\r\n"
                                      "  Err.Clear\r\n"
                                      "  Set r = ws.Cells(2, 2)\r\n"
                                      "  Debug.Print Err.Number\r\n"
                                      "  Err.Clear\r\n"
                                      "  Set r = r.Cells(\"1x\")\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description & \"|\" & Hex(Err.HelpContext)\r\n"
                                      "  Err.Clear\r\n"
                                      "  app.Documents.Add 7\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Hex(Err.HelpContext)\r\n"
                                      "End Sub\r\n",
                                      &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 4u) << printed;
  // 19080 "Invalid %s" = 0x4A88; help context 0x30000 + 19080
  EXPECT_EQ(lines[0], "19080|Invalid row, column, or cell coordinate|34A88");
  EXPECT_EQ(lines[1], "0");
  EXPECT_EQ(lines[2], "19080|Invalid row, column, or cell coordinate|34A88");
  // the program's own: Err.Number its message number too, the same help
  // context rule
  const size_t bar = lines[3].find('|');
  ASSERT_NE(bar, std::string::npos) << lines[3];
  const long number = std::stol(lines[3].substr(0, bar));
  EXPECT_GT(number, 0);
  EXPECT_LT(number, 65536);
  std::stringstream hex;
  hex << std::uppercase << std::hex << (0x30000 + number);
  EXPECT_EQ(lines[3].substr(bar + 1), hex.str());
}

// An .xlsx workbook the program wrote (the worksheet then saved under
// another name) opens again as a worksheet through Documents.Open, with its
// cells.
TEST(WorksheetScripts, AnXlsxWorkbookOpensAsAWorksheetThroughDocumentsOpen)
{
  lxtest::TempDir dir;
  const std::string book = dir.str() + "/book.xlsx";
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object, again As Object\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  ws.Cells(1, 1).Value = \"PID\"\r\n"
                                      "  ws.Cells(2, 1).Value = \"IA\"\r\n"
                                      "  ws.Cells(2, 2).Value = 145746\r\n"
                                      "  If Not ws.SaveAs(\"" + book + "\") Then Err.Raise 1000, , \"not saved\"\r\n"
                                      "  If Not ws.SaveAs(\"" + dir.str() + "/other.csv\") Then Err.Raise 1000, , \"not saved\"\r\n"
                                      "  Set again = app.Documents.Open(\"" + book + "\")\r\n"
                                      "  Debug.Print again.Cells(2, 1).Value & \"|\" & again.Cells(2, 2).Value\r\n"
                                      "End Sub\r\n",
                                      &printed));
  std::ifstream in(book, std::ios::binary);
  char magic[2] = {0, 0};
  in.read(magic, 2);
  EXPECT_EQ(std::string(magic, 2), "PK");
  EXPECT_EQ(printed, "IA|145746\n");
}

// A workbook of two sheets opened by a script: no sheet dialog waits for a
// user who is not there; the first sheet is read and the call answers.
TEST(WorksheetScripts, AWorkbookOfSeveralSheetsOpensOnItsFirstWithoutAsking)
{
  lxtest::TempDir dir;
  const std::string book = std::string(LX_SOURCE_DIR) + "/loxmere/worksheet/tests/fixtures/two_sheets.xlsx";
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, wb As Object\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set wb = app.Documents.Open(\"" + book + "\")\r\n"
                                      "  Debug.Print wb.Cells(1, 1).Value & \"|\" & wb.Cells(2, 1).Value\r\n"
                                      "End Sub\r\n",
                                      &printed));
  EXPECT_EQ(printed, "1|2\n");
}

// dBASE tables whose header disagrees with the file, opened by a script:
// each is refused with an error that says why, and nothing is read short.
TEST(WorksheetScripts, ADamagedDbaseTableIsRefusedWithTheReason)
{
  lxtest::TempDir dir;
  std::string table;
  {
    std::ifstream in(std::string(LX_SOURCE_DIR) + "/samples/us_states.dbf", std::ios::binary);
    table.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(table.size(), 12u);
  auto put = [](std::string bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
      bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  const std::string many = dir.str() + "/many.dbf", wide = dir.str() + "/wide.dbf", cut = dir.str() + "/cut.dbf";
  std::ofstream(many, std::ios::binary) << put(table, 4, 1000000, 4);  // a count of 1 000 000
  std::ofstream(wide, std::ios::binary) << put(table, 10, 32768, 2);   // a record length of 32 768
  std::ofstream(cut, std::ios::binary) << table.substr(0, table.size() - 400);
  std::string script = "Sub Main\r\n  Dim app As Object, t As Object\r\n"
                       "  Set app = GetObject(, \"Loxmere.Application\")\r\n  On Error Resume Next\r\n";
  for (const std::string& path : {many, wide, cut})
    script += "  Err.Clear\r\n  Set t = Nothing\r\n  Set t = app.Documents.Open(\"" + path +
              "\")\r\n  Debug.Print Err.Number & \"|\" & (t Is Nothing) & \"|\" & Err.Description\r\n";
  script += "End Sub\r\n";
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir, script, &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 3u) << printed;
  const char* reasons[] = {"it says it holds 1000000 records", "its records are said to be 32768 bytes long",
                           "records"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(lines[i].rfind("0|", 0), 0u) << lines[i];  // an error number
    EXPECT_NE(lines[i].find("|True|"), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(reasons[i]), std::string::npos) << lines[i];
  }
}

// A script saves a worksheet with the automation file-format codes: 15 is
// the dBASE table whatever the name's extension, 13 and a code no format
// has are refused (False, nothing written), and the sheet's name follows
// the file it was last written to.
TEST(WorksheetScripts, SaveAsTakesTheAutomationFileFormatCodes)
{
  lxtest::TempDir dir;
  const std::string table = dir.str() + "/table.dat";
  const std::string refused = dir.str() + "/refused.csv";
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  ws.Cells(1, 1).Value = \"PID\"\r\n"
                                      "  ws.Cells(2, 1).Value = \"IA\"\r\n"
                                      "  Debug.Print ws.SaveAs(\"" + table + "\", \"\", 15)\r\n"
                                      "  Debug.Print ws.SaveAs(\"" + refused + "\", \"\", 13)\r\n"
                                      "  Debug.Print ws.SaveAs(\"" + refused + "\", \"\", 99)\r\n"
                                      "  Debug.Print ws.Name\r\n"
                                      "End Sub\r\n",
                                      &printed));
  EXPECT_EQ(printed, "True\nFalse\nFalse\ntable.dat\n");
  const std::string bytes = ReadAll(table);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x03);  // a dBASE table's version byte
  EXPECT_NE(bytes.find("PID"), std::string::npos);
  std::ifstream none(refused);
  EXPECT_FALSE(none.good());
}

// A worksheet document's members from a script, at their edges: PrintOut's
// page and printer arguments, a Merge of a file that is not there and of one
// at a row and a column letter, TransformEx2
// by row with a column letter and without its bounds, and the blocks that
// Cells, Range, Rows and Columns give.
TEST(WorksheetScripts, TheDocumentsMembersAnswerAtTheirEdges)
{
  lxtest::TempDir dir;
  std::ofstream(dir.str() + "/more.csv") << "m1,m2\n3,4\n";
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object, r As Object, c As Integer\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  For c = 1 To 6\r\n"
                                      "    ws.Cells(1, c).Value = c\r\n"
                                      "  Next c\r\n"
                                      "  On Error Resume Next\r\n"
                                      "  ws.PrintOut 0, 1, 1\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  ws.PrintOut 1, 0, 1\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  ws.PrintOut 1, 1, 1, False, \"\", String(40, \"p\")\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  Debug.Print ws.Merge(\"" + dir.str() + "/none.csv\") & \"|\" & Err.Number\r\n"
                                      "  Err.Clear\r\n"
                                      "  Debug.Print ws.Merge(\"" + dir.str() + "/more.csv\", 20, \"C\") & \"|\" & "
                                      "ws.Cells(20, 3).Value & \"|\" & ws.Cells(21, 4).Value & \"|\" & Err.Number\r\n"
                                      "  Debug.Print ws.TransformEx2(2, \"B\", 4, \"_2 = _1 * 10\")\r\n"
                                      "  Debug.Print ws.Cells(2, 1).Value & \"|\" & ws.Cells(2, 2).Value & \"|\" & "
                                      "ws.Cells(2, 4).Value & \"|\" & ws.Cells(2, 5).Value\r\n"
                                      "  Dim done As Boolean\r\n"
                                      "  done = True\r\n"
                                      "  done = ws.TransformEx2(2, , 4, \"_2 = _1\")\r\n"
                                      "  Debug.Print done & \"|\" & Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  Set r = ws.Cells(\"B2\", \"D5\")\r\n"
                                      "  Debug.Print r.Row & \",\" & r.Column & \",\" & r.LastRow & \",\" & r.LastColumn\r\n"
                                      "  Set r = ws.Range(\"B2:D5\")\r\n"
                                      "  Debug.Print r.Row & \",\" & r.Column & \",\" & r.LastRow & \",\" & r.LastColumn\r\n"
                                      "  Set r = ws.Rows(3)\r\n"
                                      "  Debug.Print r.Row & \",\" & r.LastRow & \",\" & r.IsEntireRow\r\n"
                                      "  Set r = ws.Columns(\"C:E\")\r\n"
                                      "  Debug.Print r.Column & \",\" & r.LastColumn & \",\" & r.IsEntireColumn\r\n"
                                      "End Sub\r\n",
                                      &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 12u) << printed;
  // 19083 "%s must be greater than or equal to %d"
  EXPECT_EQ(lines[0], "19083|FromPage must be greater than or equal to 1");
  EXPECT_EQ(lines[1], "19083|ToPage must be greater than or equal to 1");
  EXPECT_EQ(lines[2], "19080|Invalid PrinterName argument");
  EXPECT_EQ(lines[3], "False|0");  // nothing to merge, and no error
  EXPECT_EQ(lines[4], "True|m1|4|0");  // the file's block at C20
  EXPECT_EQ(lines[5], "True");
  EXPECT_EQ(lines[6], "|20|40|");  // columns 2 to 4 of row 2; A and E untouched
  EXPECT_EQ(lines[7], "True|19080|Invalid row number");  // refused: the variable keeps its value
  EXPECT_EQ(lines[8], "2,2,5,4");
  EXPECT_EQ(lines[9], "2,2,5,4");
  EXPECT_EQ(lines[10], "3,3,True");
  EXPECT_EQ(lines[11], "3,5,True");
}

// A worksheet's window and ranges from a script, at their edges: the
// selection (cleared, entire columns), the active cell, the visible top
// row and left column;
// arrays and
// scalars written through one-cell and block ranges, Count of entire rows,
// indexed cells and sub-ranges, column widths and their limits.
TEST(WorksheetScripts, TheWindowAndItsRangesAnswerAtTheirEdges)
{
  lxtest::TempDir dir;
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object, w As Object, r As Object, v As Variant\r\n"
                                      "  Dim a(2, 3) As Variant, i As Integer, j As Integer\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  Set w = ws.Windows.Item(1)\r\n"
                                      "  On Error Resume Next\r\n"
                                      "  w.Selection = \"B2:C3\"\r\n"
                                      "  w.Selection = Null\r\n"
                                      "  Debug.Print IsNull(w.Selection) & \"|\" & Err.Number\r\n"
                                      "  w.Selection = \"D:E\"\r\n"
                                      "  Set r = w.Selection\r\n"
                                      "  Debug.Print r.Column & \",\" & r.LastColumn & \",\" & r.IsEntireColumn & \"|\" & Err.Number\r\n"
                                      "  Err.Clear\r\n"
                                      "  w.ActiveCell = \"C4\"\r\n"
                                      "  Debug.Print w.ActiveCell.Row & \",\" & w.ActiveCell.Column & \"|\" & Err.Number\r\n"
                                      "  w.ActiveCell = \"4C\"\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  w.TopRow = 0\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  w.LeftColumn = \"AB\"\r\n"
                                      "  Debug.Print w.LeftColumn & \"|\" & Err.Number\r\n"
                                      "  Err.Clear\r\n"
                                      "  For i = 0 To 2\r\n"
                                      "    For j = 0 To 3\r\n"
                                      "      a(i, j) = i * 10 + j\r\n"
                                      "    Next j\r\n"
                                      "  Next i\r\n"
                                      "  ws.Range(\"B2\").Value = a\r\n"
                                      "  Debug.Print ws.Cells(2, 2).Value & \",\" & ws.Cells(4, 5).Value & \",\" & "
                                      "ws.Cells(5, 2).Value & \"|\" & Err.Number\r\n"
                                      "  v = ws.Range(\"B2:C3\").Value\r\n"
                                      "  Debug.Print v(1, 2)\r\n"
                                      "  ws.Range(\"G1:H2\").Value = 7\r\n"
                                      "  Debug.Print ws.Cells(2, 8).Value + 1\r\n"
                                      "  Debug.Print ws.Rows(\"2:3\").Count\r\n"
                                      "  Set r = ws.Range(\"B2:C4\").Cells(5)\r\n"
                                      "  Debug.Print r.Row & \",\" & r.Column\r\n"
                                      "  Set r = ws.Range(\"B2:C4\").Cells(7)\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  Set r = ws.Range(\"B3:D9\").Rows(2)\r\n"
                                      "  Debug.Print r.Row & \",\" & r.Column & \",\" & r.LastRow & \",\" & r.LastColumn\r\n"
                                      "  ws.Range(\"B1\").ColumnWidth = 20\r\n"
                                      "  Debug.Print IsNull(ws.Range(\"A1:B1\").ColumnWidth)\r\n"
                                      "  ws.Range(\"B1\").ColumnWidth = 600\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "End Sub\r\n",
                                      &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 15u) << printed;
  EXPECT_EQ(lines[0], "True|0");             // a cleared selection is Null
  EXPECT_EQ(lines[1], "4,5,True|0");         // D:E: the entire columns
  EXPECT_EQ(lines[2], "4,3|0");
  EXPECT_EQ(lines[3], "19080|Invalid cell coordinate");
  EXPECT_EQ(lines[4], "19080|Invalid row coordinate");
  EXPECT_EQ(lines[5], "28|0");               // AB at the left edge
  EXPECT_EQ(lines[6], "0,23,|0");            // the 3 x 4 array fills B2:E4 and no more
  EXPECT_EQ(lines[7], "1");                  // element (1, 2) of B2:C3 is C2
  EXPECT_EQ(lines[8], "8");                  // 7 in every cell of G1:H2
  EXPECT_EQ(lines[9], "16");                 // rows 2:3 over the used columns A:H
  EXPECT_EQ(lines[10], "4,2");               // Cells(5) of B2:C4 is B4
  EXPECT_EQ(lines[11], "19080|Invalid index (out of range)");
  EXPECT_EQ(lines[12], "4,2,4,4");           // Rows(2) of B3:D9 is B4:D4
  EXPECT_EQ(lines[13], "True");              // widths that differ are Null
  EXPECT_EQ(lines[14], "19084|size must be greater than or equal to 0 and less than or equal to 512");
}

// A worksheet's ranges edited by a script, and its formats and page setup:
// Insert on entire rows, Sort by a key counted from the block with a
// header row, Paste Special of a code no format has, Find without a start
// cell (the block's first cell is tested last), a digits count out of its
// range, and the page setup's defaults and refusals.
TEST(WorksheetScripts, RangesFormatsAndPageSetupAnswerAtTheirEdges)
{
  lxtest::TempDir dir;
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object, r As Object, p As Object, i As Integer\r\n"
                                      "  Dim n As Long, ok As Boolean\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  ws.Cells(1, 1).Value = 1\r\n"
                                      "  ws.Cells(2, 1).Value = 2\r\n"
                                      "  ws.Rows(2).Insert 0\r\n"
                                      "  Debug.Print ws.Cells(1, 1).Value & \",\" & ws.Cells(2, 1).Value & \",\" & ws.Cells(3, 1).Value\r\n"
                                      "  ws.Cells(12, 4).Value = \"key\"\r\n"
                                      "  For i = 13 To 19\r\n"
                                      "    ws.Cells(i, 4).Value = 20 - i\r\n"
                                      "    ws.Cells(i, 2).Value = i\r\n"
                                      "  Next i\r\n"
                                      "  ws.Range(\"B12:E19\").Sort 3, 0, -1, 0, -1, 0, True\r\n"
                                      "  Debug.Print ws.Cells(12, 4).Value & \",\" & ws.Cells(13, 4).Value & \",\" & "
                                      "ws.Cells(19, 4).Value & \",\" & ws.Cells(13, 2).Value\r\n"
                                      "  On Error Resume Next\r\n"
                                      "  ok = True\r\n"
                                      "  ok = ws.Range(\"A1\").PasteSpecial(12)\r\n"
                                      "  Debug.Print ok & \"|\" & Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  ws.Cells(25, 2).Value = \"x\"\r\n"
                                      "  ws.Cells(25, 3).Value = \"x\"\r\n"
                                      "  Set r = ws.Range(\"B25:D30\").Find(\"x\")\r\n"
                                      "  Debug.Print r.Row & \",\" & r.Column & \"|\" & Err.Number\r\n"
                                      "  Err.Clear\r\n"
                                      "  ws.Range(\"A1\").Format.Digits = 19\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  Set p = ws.PageSetup\r\n"
                                      "  Debug.Print p.PrintBlackAndWhite & \",\" & p.PrintAcrossAndThenDown\r\n"
                                      "  p.Orientation = 3\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  p.FitToPagesAcross = 2\r\n"
                                      "  n = p.FitToPagesAcross\r\n"
                                      "  p.AdjustToPercentage = 0\r\n"
                                      "  Debug.Print p.AdjustToPercentage & \",\" & p.FitToPagesAcross & \",\" & n & \"|\" & Err.Number\r\n"
                                      "End Sub\r\n",
                                      &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 8u) << printed;
  EXPECT_EQ(lines[0], "1,,2");               // a row inserted at row 2
  EXPECT_EQ(lines[1], "key,1,7,19");         // sorted by D below the header, the rows whole
  EXPECT_EQ(lines[2], "True|19080|Invalid format code");  // refused, nothing pasted
  EXPECT_EQ(lines[3], "25,3|0");             // C25 first: B25 only in the wrap-around
  EXPECT_EQ(lines[4], "19084|decimal digits must be greater than or equal to 0 and less than or equal to 18");
  EXPECT_EQ(lines[5], "False,True");
  EXPECT_EQ(lines[6], "19080|Invalid orientation");
  EXPECT_EQ(lines[7], "0,2,2|0");            // fit mode keeps its count
}

// Statistics of a worksheet block read by a script: the titles of a header
// row, the results per column, the flags that choose the statistics (one
// not chosen is empty), a column argument out of range, a column past the
// results, and a block too small.
TEST(WorksheetScripts, StatisticsAreReadPerColumnWithTheirFlags)
{
  lxtest::TempDir dir;
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object, s As Object, t As Object, v As Variant\r\n"
                                      "  Dim i As Integer\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  ws.Cells(1, 1).Value = \"Left\"\r\n"
                                      "  ws.Cells(1, 2).Value = \"Right\"\r\n"
                                      "  For i = 2 To 5\r\n"
                                      "    ws.Cells(i, 1).Value = i\r\n"
                                      "    ws.Cells(i, 2).Value = i * 10\r\n"
                                      "  Next i\r\n"
                                      "  Set s = ws.Range(\"A1:B5\").Statistics(True, True)\r\n"
                                      "  Debug.Print s.ColumnCount & \"|\" & s.Label(2) & \"|\" & s.Mean(2) & \"|\" & "
                                      "s.Count(1) & \"|\" & s.Maximum(2)\r\n"
                                      "  Set t = ws.Range(\"A1:B5\").Statistics(True, True, &H104)\r\n"
                                      "  Debug.Print t.Count(1) & \"|\" & t.Mean(1) & \"|\" & IsEmpty(t.Median(1))\r\n"
                                      "  On Error Resume Next\r\n"
                                      "  v = s.Mean(0)\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  Debug.Print IsEmpty(s.Mean(5)) & \"|\" & Err.Number\r\n"
                                      "  Set t = Nothing\r\n"
                                      "  Set t = ws.Range(\"A1:A2\").Statistics(True, True)\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description & \"|\" & (t Is Nothing)\r\n"
                                      "  Err.Clear\r\n"
                                      "  v = s.Mean(20000)\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  For i = 2 To 5\r\n"
                                      "    ws.Cells(i, 3).Value = \"x\"\r\n"
                                      "  Next i\r\n"
                                      "  Set t = ws.Range(\"A1:C5\").Statistics(True, True)\r\n"
                                      "  Debug.Print VarType(t.Median(3)) & \"|\" & t.Median(3)\r\n"
                                      "End Sub\r\n",
                                      &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 7u) << printed;
  EXPECT_EQ(lines[0], "2|Right|35|4|50");
  EXPECT_EQ(lines[1], "4|3.5|True");  // Count and Mean only
  EXPECT_EQ(lines[2], "19080|Invalid column coordinate");
  EXPECT_EQ(lines[3], "True|0");  // past the results: empty
  EXPECT_EQ(lines[4], "19035|The selection does not include enough data|True");
  EXPECT_EQ(lines[5], "19080|Invalid column coordinate") << "beyond the sheet's last column";
  EXPECT_EQ(lines[6], "8|#N/A") << "a column without numbers: the mark as text";
}

// Find and Replace of a worksheet block from a script: the phrase method
// replaces every match ignoring case and leaves other cells and their types
// alone (a text of digits stays text), a number's shown text is replaced
// into a number, the exact method takes whole cells only, match case
// narrows it, and any-word finds a cell that holds one of the words.
TEST(WorksheetScripts, FindAndReplaceWorkOnTheBlockWithTheirMethods)
{
  lxtest::TempDir dir;
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object, r As Object\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  ws.Cells(1, 1).Value = \"ab-Ab\"\r\n"
                                      "  ws.Cells(2, 1).Value = \"007\"\r\n"
                                      "  ws.Cells(3, 1).Value = 1.5\r\n"
                                      "  ws.Cells(4, 1).Value = \"abc1\"\r\n"
                                      "  ws.Cells(5, 1).Value = \"blue sky\"\r\n"
                                      "  Set r = ws.Range(\"A1:A5\").Replace(\"AB\", \"x\", , 3, 2, False, True, True)\r\n"
                                      "  Debug.Print ws.Cells(1, 1).Value & \"|\" & ws.Cells(2, 1).Value & \"|\" & "
                                      "VarType(ws.Cells(2, 1).Value) & \"|\" & ws.Cells(4, 1).Value\r\n"
                                      "  Set r = ws.Range(\"A1:A5\").Replace(\"1\", \"2\", , 3, 2, False, True, True)\r\n"
                                      "  Debug.Print ws.Cells(3, 1).Value + 0 & \"|\" & VarType(ws.Cells(3, 1).Value) & \"|\" & "
                                      "ws.Cells(4, 1).Value\r\n"
                                      "  Set r = ws.Range(\"A1:A5\").Find(\"X-X\", , 3, 1)\r\n"
                                      "  Debug.Print r.Row\r\n"
                                      "  Set r = ws.Range(\"A1:A5\").Find(\"X-X\", , 3, 1, True)\r\n"
                                      "  Debug.Print (r Is Nothing)\r\n"
                                      "  Set r = ws.Range(\"A1:A5\").Find(\"red blue\", , 3, 4)\r\n"
                                      "  Debug.Print r.Row\r\n"
                                      "  Set r = ws.Range(\"A1:A5\").Find(\"red blue\", , 3, 3)\r\n"
                                      "  Debug.Print (r Is Nothing)\r\n"
                                      "End Sub\r\n",
                                      &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 6u) << printed;
  EXPECT_EQ(lines[0], "x-x|007|8|xc1");  // "007" untouched and still text (vbString)
  EXPECT_EQ(lines[1], "2.5|5|xc2");      // the number's text replaced into a number (vbDouble)
  EXPECT_EQ(lines[2], "1");              // exact, case ignored
  EXPECT_EQ(lines[3], "True");           // exact with match case: none
  EXPECT_EQ(lines[4], "5");              // any word
  EXPECT_EQ(lines[5], "True");           // all words: none
}

// A block's cell format read and written by a script: a property the cells
// share reads as one value, one that differs as Null; refused values leave
// the cells as they were; the date and time types are checked date first.
TEST(WorksheetScripts, ACellFormatReadsMixedPropertiesAsNullAndRefusesBadValues)
{
  lxtest::TempDir dir;
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object, f As Object\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  ws.Range(\"A1:B1\").Format.NumericType = 1\r\n"
                                      "  ws.Range(\"A1\").Format.Digits = 2\r\n"
                                      "  ws.Range(\"B1\").Format.Digits = 3\r\n"
                                      "  Set f = ws.Range(\"A1:B1\").Format\r\n"
                                      "  Debug.Print f.NumericType & \"|\" & IsNull(f.Digits) & \"|\" & ws.Range(\"B1\").Format.Digits\r\n"
                                      "  On Error Resume Next\r\n"
                                      "  f.Alignment = 7\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  f.NumericType = 5\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description & \"|\" & f.NumericType\r\n"
                                      "  Err.Clear\r\n"
                                      "  f.SetDateTimeFmtType 14, 9\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  f.SetDateTimeFmtType 3, 9\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  f.SetDateTimeFmtType 3, 2\r\n"
                                      "  Debug.Print f.NumericType & \"|\" & ws.Range(\"B1\").Format.DateFmtType & \"|\" & "
                                      "ws.Range(\"B1\").Format.TimeFmtType & \"|\" & Err.Number\r\n"
                                      "End Sub\r\n",
                                      &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 6u) << printed;
  EXPECT_EQ(lines[0], "1|True|3");
  EXPECT_EQ(lines[1], "19080|Invalid alignnment");
  EXPECT_EQ(lines[2], "19080|Invalid format code|1");  // the type kept
  EXPECT_EQ(lines[3], "19084|date format type must be greater than or equal to 0 and less than or equal to 13");
  EXPECT_EQ(lines[4], "19084|time format type must be greater than or equal to 0 and less than or equal to 6");
  EXPECT_EQ(lines[5], "4|3|2|0");  // a date and time format on both cells
}

// Alignment set on a whole column from a script: the column's used cell
// with a format of its own, its cell formatted by its row, and a cell below
// the used rows all read the new alignment; the row's cell in another
// column keeps the row's.
TEST(WorksheetScripts, AnAlignmentSetOnAWholeColumnReachesItsCellsOfEveryKind)
{
  lxtest::TempDir dir;
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  ws.Range(\"A2:C3\").Value = 1\r\n"
                                      "  ws.Range(\"B2\").Format.Alignment = 1\r\n"
                                      "  ws.Rows(3).Format.Alignment = 2\r\n"
                                      "  ws.Columns(\"B\").Format.Alignment = 3\r\n"
                                      "  Debug.Print ws.Range(\"B2\").Format.Alignment & \",\" & ws.Range(\"B3\").Format.Alignment & "
                                      "\",\" & ws.Range(\"B50\").Format.Alignment & \",\" & ws.Range(\"C3\").Format.Alignment\r\n"
                                      "End Sub\r\n",
                                      &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 1u) << printed;
  EXPECT_EQ(lines[0], "3,3,3,2");
}

// A block copied and pasted by a script (one cell as the target: the whole
// block; ClipToRange: cut to the target), cut, enumerated cell by cell in
// row order, and its numbers turned to text with leading zeros and back.
TEST(WorksheetScripts, ABlockIsCopiedPastedEnumeratedAndConverted)
{
  lxtest::TempDir dir;
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object, c As Object, t As String\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  ws.Range(\"A1\").Value = 1\r\n"
                                      "  ws.Range(\"B1\").Value = 2\r\n"
                                      "  ws.Range(\"A2\").Value = 3\r\n"
                                      "  ws.Range(\"B2\").Value = 4\r\n"
                                      "  ws.Range(\"A1:B2\").Copy\r\n"
                                      "  Debug.Print ws.Range(\"D5\").Paste() & \"|\" & ws.Cells(5, 4).Value & \",\" & "
                                      "ws.Cells(6, 5).Value\r\n"
                                      "  Debug.Print ws.Range(\"G1:G1\").Paste(True) & \"|\" & ws.Cells(1, 7).Value & \",\" & "
                                      "IsEmpty(ws.Cells(1, 8).Value) & \",\" & IsEmpty(ws.Cells(2, 7).Value)\r\n"
                                      "  For Each c In ws.Range(\"D5:E6\")\r\n"
                                      "    t = t & c.Value & \";\"\r\n"
                                      "  Next c\r\n"
                                      "  Debug.Print t\r\n"
                                      "  ws.Range(\"D5:E5\").Cut\r\n"
                                      "  Debug.Print IsEmpty(ws.Cells(5, 4).Value) & \"|\" & ws.Range(\"J1\").Paste() & \"|\" & "
                                      "ws.Cells(1, 11).Value\r\n"
                                      "  ws.Range(\"A1:B2\").NumberToText True, 4, True\r\n"
                                      "  Debug.Print ws.Cells(2, 2).Value & \"|\" & VarType(ws.Cells(2, 2).Value)\r\n"
                                      "  ws.Range(\"A1:B2\").TextToNumber\r\n"
                                      "  Debug.Print ws.Cells(2, 2).Value & \"|\" & VarType(ws.Cells(2, 2).Value)\r\n"
                                      "End Sub\r\n",
                                      &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 6u) << printed;
  EXPECT_EQ(lines[0], "True|1,4");              // the whole block at D5
  EXPECT_EQ(lines[1], "True|1,True,True");      // cut to the one-cell target
  EXPECT_EQ(lines[2], "1;2;3;4;");              // D5, E5, D6, E6
  EXPECT_EQ(lines[3], "True|True|2");           // cut: D5 emptied, E5's 2 pasted at K1
  EXPECT_EQ(lines[4], "0004|8");                // text, four digits with leading zeros
  EXPECT_EQ(lines[5], "4|5");                   // a number again
}

// Addresses and values as a script gives them: D10:B2 is the block B2:D10;
// B:D are entire columns and 10:2 entire rows; A1:B reads as the columns A
// to B; an address with nothing before the colon is refused; the column
// letters zz are column 702 and seven letters are refused; the text 12 is
// stored as text, the number 12 as a number, and Null clears the cell.
TEST(WorksheetScripts, AddressesAndValuesAreReadAsTheirFormsSay)
{
  lxtest::TempDir dir;
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object, r As Object\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  Set r = ws.Range(\"D10:B2\")\r\n"
                                      "  Debug.Print r.Row & \",\" & r.Column & \",\" & r.LastRow & \",\" & r.LastColumn\r\n"
                                      "  Set r = ws.Range(\"B:D\")\r\n"
                                      "  Debug.Print r.Column & \",\" & r.LastColumn & \",\" & r.IsEntireColumn\r\n"
                                      "  Set r = ws.Range(\"10:2\")\r\n"
                                      "  Debug.Print r.Row & \",\" & r.LastRow & \",\" & r.IsEntireRow\r\n"
                                      "  Set r = ws.Range(\"A1:B\")\r\n"
                                      "  Debug.Print r.IsEntireColumn & \",\" & r.Column & \",\" & r.LastColumn\r\n"
                                      "  On Error Resume Next\r\n"
                                      "  Set r = ws.Range(\":B\")\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  Debug.Print ws.Columns(\"zz\").Column\r\n"
                                      "  Debug.Print ws.Columns(\"a\").Column & \",\" & ws.Columns(\"Z\").Column & \",\" & "
                                      "ws.Columns(\"AA\").Column & \",\" & ws.Columns(\"A1\").Column\r\n"
                                      "  Set r = ws.Columns(\"ABCDEFG\")\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  ws.Range(\"A1\").Value = \"12\"\r\n"
                                      "  ws.Range(\"A2\").Value = 12\r\n"
                                      "  Debug.Print VarType(ws.Range(\"A1\").Value) & \",\" & VarType(ws.Range(\"A2\").Value)\r\n"
                                      "  ws.Range(\"A2\").Value = Null\r\n"
                                      "  Debug.Print IsEmpty(ws.Range(\"A2\").Value) & \"|\" & Err.Number\r\n"
                                      "End Sub\r\n",
                                      &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 10u) << printed;
  EXPECT_EQ(lines[0], "2,2,10,4");
  EXPECT_EQ(lines[1], "2,4,True");
  EXPECT_EQ(lines[2], "2,10,True");
  EXPECT_EQ(lines[3], "True,1,2");
  EXPECT_EQ(lines[4], "19080|Invalid row, column, or cell coordinate");
  EXPECT_EQ(lines[5], "702");
  EXPECT_EQ(lines[6], "1,26,27,1") << "case ignored; the digit of A1 skipped";
  EXPECT_EQ(lines[7], "19080|Invalid row, column, or cell coordinate");
  EXPECT_EQ(lines[8], "8,5");  // text, then a number
  EXPECT_EQ(lines[9], "True|0");
}

// A new worksheet's page setup from a script: the top margin in the
// document's units (1.25 inches or 31.8 millimetres), and a left margin
// wider than the paper refused with the limit in tenths of a millimetre,
// the margin kept.
TEST(WorksheetScripts, PageSetupMarginsReadInTheDocumentsUnitsAndAWideOneIsRefused)
{
  lxtest::TempDir dir;
  std::string printed;
  ASSERT_TRUE(RunScriptAgainstLoxmere(dir,
                                      "Sub Main\r\n"
                                      "  Dim app As Object, ws As Object, p As Object, before As Double\r\n"
                                      "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
                                      "  Set ws = app.Documents.Add(2)\r\n"
                                      "  Set p = ws.PageSetup\r\n"
                                      "  Debug.Print p.TopMargin\r\n"
                                      "  before = p.LeftMargin\r\n"
                                      "  On Error Resume Next\r\n"
                                      "  p.LeftMargin = 100000\r\n"
                                      "  Debug.Print Err.Number & \"|\" & Err.Description\r\n"
                                      "  Err.Clear\r\n"
                                      "  Debug.Print (p.LeftMargin = before)\r\n"
                                      "End Sub\r\n",
                                      &printed));
  const std::vector<std::string> lines = Lines(printed);
  ASSERT_EQ(lines.size(), 3u) << printed;
  EXPECT_TRUE(lines[0] == "1.25" || lines[0] == "31.8") << lines[0];
  // the paper's width: 2159 for US Letter, 2100 for A4
  const std::string refusal = "19084|margin must be greater than or equal to 0 and less than or equal to ";
  ASSERT_EQ(lines[1].rfind(refusal, 0), 0u) << lines[1];
  const std::string limit = lines[1].substr(refusal.size());
  EXPECT_TRUE(limit == "2159" || limit == "2100") << limit;
  EXPECT_EQ(lines[2], "True") << "the margin kept";
}

}  // namespace
