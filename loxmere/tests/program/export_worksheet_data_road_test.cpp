// File > Export of a map whose layer is linked to a worksheet, in the
// program's windows, with "worksheet data" asked for: every column but the ID
// column becomes a field of the exported table, numeric unless the column
// holds text anywhere (a column whose first row is a number but which holds
// text further down keeps that text).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "afx/CommonDialogs.h"
#include "attributes/Attributes.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "worksheet/WksLibrary.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "worksheet/LXWorksheet.h"
#include "VoDivUze3/Attrib.h"
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;

// Adds nothing to the base fixture; it gives the test its own suite name.
class ExportWorksheetDataRoad : public lxtest::ProgramFixture {};

// The exported table's fields (name and type letter) and its records' text.
struct DbfTable {
  // Fields keep the order of the header. Each record is the raw fixed-width row, padding included,
  // so tests search it for text instead of comparing it whole.
  std::vector<std::pair<std::string, char>> fields;
  std::vector<std::string> records;
};

// Reads just enough of the dBASE layout: the two sizes from the header, then the 32-byte field
// descriptors, then the rows. A missing or very short file gives an empty table, which fails the
// caller's field check.
DbfTable ReadDbf(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DbfTable table;
  if (bytes.size() < 32)
    return table;
  // Little-endian, with casts that stop bytes from 0x80 up being sign-extended. Three fields make
  // a header of 32 + 3 * 32 + 1 = 129 bytes, stored as 81 00, which would otherwise read as
  // negative.
  auto word = [&](size_t at) { return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8; };
  const size_t headerSize = word(8), recordSize = word(10);
  // Names fill at most 11 bytes and may lack a closing zero, hence strnlen; the type letter
  // follows them.
  for (size_t at = 32; at + 32 <= headerSize && bytes[at] != 0x0D; at += 32)
    table.fields.emplace_back(std::string(bytes.c_str() + at, strnlen(bytes.c_str() + at, 11)), bytes[at + 11]);
  // A record size of zero would never advance, so it skips the loop. A trailing piece shorter than
  // a record is left out.
  for (size_t at = headerSize; recordSize && at + recordSize <= bytes.size(); at += recordSize)
    table.records.push_back(bytes.substr(at, recordSize));
  return table;
}

TEST_F(ExportWorksheetDataRoad, AColumnHoldingTextFurtherDownIsATextFieldAndKeepsItsText)
{
  ASSERT_NE(doc, nullptr);
  PlotLayer* layer = doc->GetActiveLayer();
  LXWksDoc* ws = CreateWorksheetDocument();
  ASSERT_NE(ws, nullptr);
  {
    CurrentDocScope scope(doc, view);
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, -2, 1.0f, 2);
    const char* ids[] = {"Alpha", "Beta"};
    for (int i = 0; i < 2; ++i) {
      const double x = i * 40000.0;
      // Squares 30000 wide starting at x = 0 and x = 40000, so they stay 10000 apart. The fifth
      // point repeats the first to close the ring.
      DL_Area* area = CreateAreaFromArrays(layer->GetDisplayList(),
                                           {{x, 0}, {x + 30000, 0}, {x + 30000, 30000}, {x, 30000}, {x, 0}}, {5},
                                           &line, &fill, 1);
      ASSERT_NE(area, nullptr);
      ASSERT_TRUE(SetIDLabel(layer, area, ids[i], true, false, nullptr));
    }
    HWND sheet = ws->GetSheetWindow();
    // A null entry means the cell takes its number from the table below. Code thus holds 12 and
    // then "X7", the mixed column under test, while Pop holds 3.5 and 4.
    const char* texts[][3] = {{"ID", "Code", "Pop"}, {"Alpha", nullptr, nullptr}, {"Beta", "X7", nullptr}};
    const double numbers[][3] = {{0, 0, 0}, {0, 12, 3.5}, {0, 0, 4}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        if (texts[r][c])
          ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, r, c, texts[r][c], WKS_TEXT));
        else
          ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, r, c, &numbers[r][c], WKS_NUMBER));
      }
    layer->SetLinkedWorksheet(ws, 0, 0, "", "/data/codes.csv", true);
    // Column 0 holds the same IDs as the area labels, which ties each row to its area.
    layer->m_idColumn = 0;
  }
  const fs::path path = programDir / "codes.shp";
  // Answers are used in order: the file dialog first, then the export options.
  ChooseFromMenu("File", 1001, {[path](CWnd* w) {
                   auto* file = dynamic_cast<CFileDialog*>(w);
                   ASSERT_NE(file, nullptr);
                   file->SetFileNameText(path.string().c_str());
                   file->Accept();
                 },
                 [](CWnd* options) {
                   auto* dialog = dynamic_cast<CDialog*>(options);
                   ASSERT_NE(dialog, nullptr);
                   dialog->CheckDlgButton(2223, 1);  // worksheet data
                   options->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  // Done before the assertions, any of which may leave the test early with the worksheet still
  // modified and linked.
  ws->SetModifiedFlag(false);
  layer->ReleaseWorksheets(false);
  const fs::path dbf = programDir / "codes.dbf";
  ASSERT_TRUE(fs::exists(dbf)) << dbf;
  const DbfTable table = ReadDbf(dbf);
  // The ID column is absent, Code is text because of "X7" in its second row, and Pop stays
  // numeric.
  const std::vector<std::pair<std::string, char>> fields{{"Primary", 'C'}, {"Code", 'C'}, {"Pop", 'N'}};
  EXPECT_EQ(table.fields, fields);
  ASSERT_EQ(table.records.size(), 2u);
  std::string alpha, beta;
  // Rows are found by label, so their order in the file does not matter. A label not found leaves
  // its string empty and the checks below fail.
  for (const std::string& record : table.records) {
    if (record.find("Alpha") != std::string::npos)
      alpha = record;
    if (record.find("Beta") != std::string::npos)
      beta = record;
  }
  // The number 12 must survive as text in the character field.
  EXPECT_NE(alpha.find("12"), std::string::npos) << alpha;
  EXPECT_NE(alpha.find("3.5"), std::string::npos) << alpha;
  EXPECT_NE(beta.find("X7"), std::string::npos) << beta;
  EXPECT_NE(beta.find('4'), std::string::npos) << beta;
}

}  // namespace
