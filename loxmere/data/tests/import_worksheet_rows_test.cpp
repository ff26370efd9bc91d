// Attribute lists of imported objects written as rows of the layer's linked
// worksheet (the option ImportAttrToWks), through the real worksheet engine:
// the header row, values by their types, generated identifiers, Z levels
// and the "Layer" item that names a layer rather than a column.
#include "data/ImportState.h"
#include "data/tests/import_test_support.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "objects/DL_Point.h"
#include "vkwks/WksEngine.h"

using lxtest::ImportFixture;
using lxtest::OneFile;

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// Runs imports with the link services installed and reads back the active layer's worksheet. Rows
// and columns count from 0, and row 0 is the header once attributes have been written.
class ImportRows : public ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    // The copy is taken before InstallLinkServices, so that TearDown can put back what was there
    // before this test.
    saved = GetPlotLayerServices();
    InstallLinkServices();
    g_nonInteractive = 1;
  }
  void TearDown() override
  {
    g_nonInteractive = 0;
    // The base fixture is taken down while the link services are still in place; the saved ones
    // return only afterwards.
    ImportFixture::TearDown();
    GetPlotLayerServices() = saved;
  }
  // Null while the layer has no linked worksheet. The readers below use the result unchecked, so a
  // sheet must be linked before they are called.
  LXWksDoc* Sheet() const { return doc->GetActiveLayer()->GetLinkedWorksheet(); }
  std::string Text(int row, int col) const { return linktest::CellText(Sheet(), row, col); }
  int Type(int row, int col) const { return g_wks.engine.wksGetCellType(Sheet()->GetSheetWindow(), row, col); }
  int LastRow() const
  {
    // The ends start at -1, so a call that writes nothing gives -1, which can't be mistaken for
    // row 0.
    int r0 = 0, c0 = 0, r1 = -1, c1 = -1;
    g_wks.engine.wksGetUsedRange(Sheet()->GetSheetWindow(), &r0, &c0, &r1, &c1);
    return r1;
  }
  int LastColumn() const
  {
    int r0 = 0, c0 = 0, r1 = -1, c1 = -1;
    g_wks.engine.wksGetUsedRange(Sheet()->GetSheetWindow(), &r0, &c0, &r1, &c1);
    return c1;
  }
  PlotLayerServices saved;
};

// The values are picked for their types: "7.5", "-2" and "0" are to become numbers, "007" has
// leading zeros that a number would lose, and the second name is empty.
constexpr const char* kCounties =
    "VKI 1\n"
    "NAMES \"Code\" \"Name\" \"Rate\" \"Open\"\n"
    "DATA\n"
    "POLYGON 1 4  0 0 10 0 10 10 0 10\n"
    "  VALUES \"20001\" \"Allen\" \"7.5\" \"007\"\n"
    "POLYGON 1 4  10 0 20 0 20 10 10 10\n"
    "  VALUES \"20003\" \"\" \"-2\" \"0\"\n"
    "END\n";

}  // namespace

TEST_F(ImportRows, WithoutTheOptionNoWorksheetIsLinked)
{
  ASSERT_EQ(Import(OneFile(WriteText("c.vki", kCounties))), 1);
  EXPECT_EQ(Sheet(), nullptr);
}

// The type is decided cell by cell, not by column: under "Open", "007" stays text while "0"
// becomes a number. The codes stay text although they consist of digits.
TEST_F(ImportRows, ValuesGoUnderTheHeaderByTheirTypes)
{
  ASSERT_EQ(Import(OneFile(WriteText("c.vki", kCounties)), "ImportAttrToWks=1"), 1)
      << ::testing::PrintToString(MessageIds());
  ASSERT_NE(Sheet(), nullptr);
  // no generated identifiers: the items from the first column on
  struct Cell {
    int row, col;
    const char* text;
    int type;
  } cells[] = {
      {0, 0, "Code", WKS_TEXT},  {0, 1, "Name", WKS_TEXT},  {0, 2, "Rate", WKS_TEXT}, {0, 3, "Open", WKS_TEXT},
      {1, 0, "20001", WKS_TEXT}, {1, 1, "Allen", WKS_TEXT}, {1, 2, "7.5", WKS_NUMBER}, {1, 3, "007", WKS_TEXT},
      {2, 0, "20003", WKS_TEXT}, {2, 2, "-2", WKS_NUMBER},  {2, 3, "0", WKS_NUMBER},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    EXPECT_EQ(Text(c.row, c.col), c.text);
    EXPECT_EQ(Type(c.row, c.col), c.type);
  }
  // This cell is missing from the table above because it has no type to compare, only an empty
  // reading.
  EXPECT_EQ(Text(2, 1), "");  // an empty text writes no cell
  // Header row 0 and one row for each of the two polygons make 2 the last row; four names make 3
  // the last column.
  EXPECT_EQ(LastRow(), 2);
  EXPECT_EQ(LastColumn(), 3);
  // the objects carry the same identifiers
  EXPECT_EQ(Pid(Areas()[0]), "20001");
}

TEST_F(ImportRows, ASecondFileAppendsBelowTheRowsThere)
{
  const std::string path = WriteText("c.vki", kCounties);
  ASSERT_EQ(Import(OneFile(path), "ImportAttrToWks=1"), 1);
  // The last argument asks for an append. The first import filled rows 0 to 2, so the same two
  // polygons land in rows 3 and 4, without a second header.
  ASSERT_EQ(Import(OneFile(path), "ImportAttrToWks=1", true), 1);
  EXPECT_EQ(LastRow(), 4);  // one header, then four rows
  EXPECT_EQ(Text(3, 0), "20001");
  EXPECT_EQ(Text(4, 0), "20003");
  EXPECT_NE(Text(3, 0), "Code");
}

// A ZLEVEL record holds for the points after it until the next one: 12.5 for the first two points,
// 20 for the third. With no NAMES in the file, the two columns come from GeneratePID and the
// levels.
TEST_F(ImportRows, ZLevelsWithoutAttributesGiveRowsOfGeneratedIdsAndZ)
{
  const std::string path = WriteText("z.vki",
                                     "VKI 1\nDATA\n"
                                     "ZLEVEL 12.5\nPOINT 1 1\nPOINT 2 2\n"
                                     "ZLEVEL 20\nPOINT 3 3\n"
                                     "END\n");
  ASSERT_EQ(Import(OneFile(path), "ImportAttrToWks=1 GeneratePID=1"), 1) << ::testing::PrintToString(MessageIds());
  ASSERT_NE(Sheet(), nullptr);
  EXPECT_EQ(Text(0, 0), "GenPID");
  EXPECT_EQ(Text(0, 1), "ZLevel");
  EXPECT_EQ(Text(1, 0), "PID_1");
  EXPECT_EQ(Text(2, 0), "PID_2");
  EXPECT_EQ(Text(3, 0), "PID_3");
  EXPECT_EQ(Text(1, 1), "12.5");
  EXPECT_EQ(Type(1, 1), WKS_NUMBER);
  EXPECT_EQ(Text(3, 1), "20");
  EXPECT_EQ(LastRow(), 3);
  std::vector<DL_Point*> points = Objects<DL_Point>(DOK_POINT);
  ASSERT_EQ(points.size(), 3u);
  // The generated identifier is also the object's own label, so row 3 of the sheet and the third
  // point can be matched by "PID_3".
  EXPECT_EQ(Pid(points[2]), "PID_3");
}

TEST_F(ImportRows, TheLayerItemNamesALayerAndNoColumn)
{
  const std::string path = WriteText("l.vki",
                                     "VKI 1\nNAMES \"Code\" \"Layer\"\nDATA\n"
                                     "POINT 1 1\n  VALUES \"A1\" \"Wells\"\n"
                                     "POINT 2 2\n  VALUES \"A2\" \"Wells\"\n"
                                     "END\n");
  ASSERT_EQ(Import(OneFile(path), "ImportAttrToWks=1"), 1);
  PlotLayer* wells = doc->m_layers.FindByName("Wells");
  ASSERT_NE(wells, nullptr);
  // The rows are looked for in the sheet of "Wells", the layer named by the values, so Sheet(),
  // which reads the active layer, is not used here.
  LXWksDoc* sheet = wells->GetLinkedWorksheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(linktest::CellText(sheet, 0, 0), "Code");
  // "Layer" is the second name, so column 1 would hold its header if it were written as an
  // ordinary item.
  EXPECT_EQ(linktest::CellText(sheet, 0, 1), "");
  // Both points share the one layer and its sheet: "A1" takes row 1 and "A2" row 2.
  EXPECT_EQ(linktest::CellText(sheet, 2, 0), "A2");
}
