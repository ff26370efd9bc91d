// Worksheet data from the map: counts of unique values, points within
// areas, the rows of the selected objects, and the rows no object uses.
#include "base/UndoEntries.h"
#include "link/WorksheetData.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "link/tests/link_support.h"
#include "objects/DL_Point.h"
#include "base/Utilities.h"
#include "testsupport/InternalError.h"

namespace {

class WorksheetDataTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    saved = GetPlotLayerServices();
    InstallLinkServices();
    sheet = CreateLinkedWorksheet(false);
  }
  void TearDown() override
  {
    layer->m_pWorksheet = nullptr;
    ReleaseWorksheet(sheet);
    for (LXWksDoc* w : made)
      GetWorksheetWindows().Destroy(w);
    GetPlotLayerServices() = saved;
    LinkFixture::TearDown();
  }
  std::string Cell(CWksDoc* w, int r, int c) { return linktest::CellText(w, r, c); }
  void AddPoint(double x, double y)
  {
    MARKERBUNDLE marker = {};
    marker.size = 100;
    ASSERT_NE(CreatePointObject(layer->GetDisplayList(), GPOINT{x, y}, &marker, 0.0, 1, 0, -1), nullptr);
  }
  LXWksDoc* sheet = nullptr;
  PlotLayerServices saved;
  std::vector<LXWksDoc*> made;
};

TEST_F(WorksheetDataTest, UniqueValuesCountNumbersByValueAndTextsWithoutCase)
{
  linktest::Fill(sheet, {{"Kind"}, {"2"}, {"2.0"}, {""}, {"ABC"}, {"abc"}, {"x"}, {"5"}});
  linktest::SetText(sheet, 3, 0, "2");  // the text 2, apart from the number
  ASSERT_TRUE(CountUniqueValues(sheet, 0, 1, true));
  struct Case {
    int row;
    std::string count;
  } cases[] = {{0, "Counts of Each Unique Data Value"}, {1, "2"}, {2, "2"}, {3, "1"}, {4, "2"}, {5, "2"},
               {6, "1"},  {7, "1"}};
  for (const Case& c : cases)
    EXPECT_EQ(Cell(sheet, c.row, 1), c.count) << "row " << c.row;
  // without the label the first row counts too
  ASSERT_TRUE(CountUniqueValues(sheet, 0, 2, false));
  EXPECT_EQ(Cell(sheet, 0, 2), "1");
  // an empty column gives nothing
  EXPECT_FALSE(CountUniqueValues(sheet, 5, 6, true));
  EXPECT_EQ(Cell(sheet, 0, 6), "");
}

TEST_F(WorksheetDataTest, PointsInAreasAddARowForAMissingPid)
{
  linktest::Fill(sheet, {{"PID", "Name"}, {"A", "Alpha"}, {"C", "Gamma"}});
  AddArea("A", 0, 0, 100);
  AddArea("B", 200, 0, 100);
  AddPoint(50, 50);
  AddPoint(10, 90);
  AddPoint(250, 50);
  AddPoint(500, 500);  // in no area
  layer->m_pWorksheet = sheet;
  ASSERT_TRUE(CreateWorksheetData(sheet, layer, CREATE_DATA_POINTS_IN_AREAS, true, true, 0, 0, 2));
  EXPECT_EQ(Cell(sheet, 0, 2), "Counts of Points within Each Area");
  EXPECT_EQ(Cell(sheet, 1, 2), "2") << "A";
  EXPECT_EQ(Cell(sheet, 2, 2), "") << "C has no area";
  EXPECT_EQ(Cell(sheet, 3, 0), "B") << "a new row for B";
  EXPECT_EQ(Cell(sheet, 3, 2), "1");
  EXPECT_FALSE(CreateWorksheetData(sheet, layer, 7, true, true, 0, 0, 2));
}

TEST_F(WorksheetDataTest, DeleteUnlinkedKeepsTheHeaderAndTheLinkedRows)
{
  linktest::Fill(sheet, {{"PID", "V"}, {"Z", "0"}, {"A", "1"}, {"Y", "2"}, {"B", "3"}, {"X", "4"}});
  AddArea("A");
  DL_Area* b = AddArea("B", 200);
  layer->m_pWorksheet = sheet;
  EXPECT_EQ(CountAllUnlinkedRows(sheet), 3);
  EXPECT_EQ(CountUnlinkedRows(sheet, layer), 3);
  EXPECT_TRUE(IsRowLinked(sheet, 2));
  EXPECT_FALSE(IsRowLinked(sheet, 0)) << "the header names no object";
  // Boundary Records first: the selected B with the header
  b->Select(0, false, false);
  LXWksDoc* records = CopySelectedRowsToNewWorksheet(layer);
  ASSERT_NE(records, nullptr);
  made.push_back(records);
  EXPECT_EQ(Cell(records, 0, 0), "PID");
  EXPECT_EQ(Cell(records, 1, 0), "B");
  EXPECT_EQ(Cell(records, 1, 1), "3");
  EXPECT_EQ(Cell(records, 2, 0), "");
  ASSERT_TRUE(DeleteUnlinkedData(sheet));
  EXPECT_EQ(Cell(sheet, 0, 0), "PID");
  EXPECT_EQ(Cell(sheet, 1, 0), "A");
  EXPECT_EQ(Cell(sheet, 1, 1), "1");
  EXPECT_EQ(Cell(sheet, 2, 0), "B");
  EXPECT_EQ(Cell(sheet, 2, 1), "3");
  EXPECT_EQ(Cell(sheet, 3, 0), "");
  EXPECT_EQ(CountAllUnlinkedRows(sheet), 0);
}

}  // namespace

namespace {

TEST_F(WorksheetDataTest, FindWrapsAroundAndFollowsTheMatchOptions)
{
  linktest::Fill(sheet, {{"PID", "Name"}, {"A", "New York"}, {"B", "york"}, {"C", "New Jersey"}, {"D", "Ohio"}});
  struct Case {
    const char* text;
    int options, kind, where, row, column;  // start cell in row, column
    int foundRow, foundColumn;             // -1: nothing
  } cases[] = {
      {"new*", 0, FIND_IN_COLUMN, 1, 4, 1, 1, 1},         // from the last row: wraps to row 0 and finds above
      {"new*", 0, FIND_IN_COLUMN, 1, 1, 1, 3, 1},         // the next one down
      {"NEW*", WILDCARD_CASE, FIND_IN_COLUMN, 1, 0, 1, -1, -1},
      {"york", WILDCARD_WHOLE, FIND_IN_COLUMN, 1, 0, 1, 2, 1},
      {"*york*", 0, FIND_IN_COLUMN, 1, 0, 1, 1, 1},
      {"ohio", 0, FIND_IN_ROW, 4, 4, 1, 4, 1},            // its own cell again after the wrap
      {"c", 0, FIND_IN_SHEET, 2, 2, 1, 3, 0},             // row by row from the cell after (2, 1)
      {"pid", 0, FIND_IN_SHEET, 0, 4, 1, 0, 0},           // past the end: from (0, 0)
  };
  g_nonInteractive = 1;  // the start cell is the caller's
  for (const Case& c : cases) {
    int row = c.row, column = c.column;
    const bool ok = FindWorksheetText(sheet, c.text, c.options, c.kind, c.where, &row, &column);
    EXPECT_EQ(ok, c.foundRow >= 0) << c.text;
    if (ok) {
      EXPECT_EQ(row, c.foundRow) << c.text;
      EXPECT_EQ(column, c.foundColumn) << c.text;
    }
  }
  int row = 0, column = 0;
  LX_EXPECT_THROW(FindWorksheetText(sheet, "x", 0, 3, 0, &row, &column), CUserException);
}

}  // namespace
