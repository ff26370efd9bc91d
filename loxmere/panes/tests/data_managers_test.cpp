// The Data and Coordinates Managers on a real document and the real
// worksheet engine: the linked row and its edits ('12 stays text, 12 is a
// number, an empty value clears the cell), the centre and vertex edits as
// undo steps, vertex deletion with its limits and closed rings, invalid
// numbers, and the keys of the coordinates grid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "afx/Frame.h"
#include "VoDivUze3/Report.h"
#include "analysis/DataReport.h"
#include "link/tests/link_support.h"
#include "link/WorksheetLinks.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Solid.h"
#include "objects/tests/objects_test_support.h"
#include "maps/Classification.h"
#include "maps/FlowMap.h"
#include "maps/MapTypeProtocol.h"
#include "panes/DataManagers.h"
#include "panes/ManagerPanes.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "panes/tests/panes_test_support.h"
#include "vazudur2/VKBitmap.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

using panetest::UndoText;

class ManagersTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(data.CreateIn(nullptr));
    ASSERT_TRUE(coords.CreateIn(nullptr));
    data.MoveWindow(0, 0, 400, 300);
    coords.MoveWindow(0, 0, 400, 300);
    data.ShowWindow(SW_SHOW);
    coords.ShowWindow(SW_SHOW);
    AfxPumpMessages();
  }
  void TearDown() override
  {
    data.DestroyWindow();
    coords.DestroyWindow();
    if (worksheet) {
      layer->ReleaseWorksheets(false);
      worksheet = nullptr;
    }
    LinkFixture::TearDown();
  }
  // A worksheet "ID, Name, Code, Population" linked to the layer, with
  // the rows of A1 and A2; Code of A1 is the text 12.
  void LinkWorksheet()
  {
    worksheet = CreateWorksheetDocument();
    ASSERT_NE(worksheet, nullptr);
    linktest::Fill(worksheet, {{"ID", "Name", "Code", "Population"}, {"A1", "North", "", "1500"}, {"A2", "South", "7", "20"}});
    linktest::SetText(worksheet, 1, 2, "12");
    layer->SetLinkedWorksheet(worksheet, 0, 0, "", "/data/states.csv", true);
    layer->m_idColumn = 0;
  }
  void SelectOnly(DisplayObject* object)
  {
    layer->GetDisplayList()->DeselectAll(false, false);
    Select(object);
  }
  CString Cell(CLXSuperGridCtrl& grid, int row, int column) { return grid.GetCell(row, column); }

  CDataManagerBar data;
  CCoordManagerBar coords;
  LXWksDoc* worksheet = nullptr;
};

TEST_F(ManagersTest, TheDataManagerShowsTheLinkedRow)
{
  LinkWorksheet();
  DL_Area* a1 = AddArea("A1");
  AddArea("A2", 200);
  SelectOnly(a1);
  data.AttachPlotDocument(doc.get(), layer);
  CLXSuperGridCtrl& grid = data.Grid();
  ASSERT_EQ(grid.GetRowCount(), 4);
  EXPECT_STREQ(Cell(grid, 0, 0).GetString(), "ID");
  EXPECT_STREQ(Cell(grid, 1, 0).GetString(), "Name");
  EXPECT_STREQ(Cell(grid, 1, 1).GetString(), "North");
  EXPECT_STREQ(Cell(grid, 3, 1).GetString(), "1500");
  EXPECT_EQ(std::string(data.GetTitle().GetString()), std::string("Data Manager - ") + a1->GetDescription().GetString());
  // an object without a PID shows nothing
  DL_Area* none = AddArea(nullptr, 400);
  SelectOnly(none);
  grid.ShowObject(none, true);
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_STREQ(data.GetTitle().GetString(), "Data Manager");
}

// A command that takes the shown object out of the layer may end with the
// journal freeing it (here: no undo step holds it) before the frame tells
// the pane of the new selection: the pane forgets it without reading it.
TEST_F(ManagersTest, AShownObjectFreedBeforeTheRefreshIsForgotten)
{
  LinkWorksheet();
  DL_Area* a1 = AddArea("A1");
  DL_Area* a2 = AddArea("A2", 200);
  SelectOnly(a1);
  data.AttachPlotDocument(doc.get(), layer);
  CLXSuperGridCtrl& grid = data.Grid();
  ASSERT_EQ(grid.GetObject(), a1);
  ASSERT_TRUE(DeleteDisplayObject(a1));
  grid.ShowObject(nullptr, true);
  EXPECT_EQ(grid.GetObject(), nullptr);
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_STREQ(data.GetTitle().GetString(), "Data Manager");
  // the next selection shows as usual
  SelectOnly(a2);
  grid.ShowObject(a2, true);
  EXPECT_EQ(grid.GetObject(), a2);
  EXPECT_STREQ(Cell(grid, 1, 1).GetString(), "South");
}

TEST_F(ManagersTest, DataEditsKeepTextNumbersAndEmptyCells)
{
  LinkWorksheet();
  DL_Area* a1 = AddArea("A1");
  SelectOnly(a1);
  data.AttachPlotDocument(doc.get(), layer);
  CLXSuperGridCtrl& grid = data.Grid();
  HWND sheet = worksheet->GetSheetWindow();
  // the text 12 opens as '12
  CEdit* editor = grid.EditCell(2, 1);
  ASSERT_NE(editor, nullptr);
  CString text;
  editor->GetWindowText(text);
  EXPECT_STREQ(text.GetString(), "'12");
  grid.EndEdit(true);  // '12 stays the text 12
  EXPECT_EQ(g_wks.engine.wksGetCellType(sheet, 1, 2), WKS_TEXT);
  EXPECT_EQ(linktest::CellText(worksheet, 1, 2), "12");
  EXPECT_STREQ(Cell(grid, 2, 1).GetString(), "12");
  struct Case {
    const char* typed;
    int type;
    const char* shown;
  } cases[] = {{"12", WKS_NUMBER, "12"}, {"'12", WKS_TEXT, "12"}, {"", WKS_EMPTY, ""}, {"north", WKS_TEXT, "north"},
               {"'abc", WKS_TEXT, "'abc"}};
  for (const Case& k : cases) {
    ASSERT_TRUE(grid.CommitDataValue(1, k.typed)) << k.typed;
    EXPECT_EQ(g_wks.engine.wksGetCellType(sheet, 1, 1), k.type) << k.typed;
    EXPECT_EQ(linktest::CellText(worksheet, 1, 1), k.shown) << k.typed;
    EXPECT_STREQ(Cell(grid, 1, 1).GetString(), k.shown) << k.typed;
  }
}

TEST_F(ManagersTest, EditingTheCentreMovesTheWholeObjectAsOneStep)
{
  DL_Area* area = AddArea("A1", 0, 0, 100);
  SelectOnly(area);
  CLXSuperGridCtrl& grid = coords.Grid();
  grid.SetRawPageUnits(true);
  coords.AttachPlotDocument(doc.get(), layer);
  ASSERT_EQ(grid.GetRowCount(), 1 + 5);
  EXPECT_STREQ(Cell(grid, 0, 0).GetString(), "Center of 5 vertices");
  const RECT before = area->m_bounds;
  const double cx = (double(before.left) + before.right) / 2;
  const std::string x = std::to_string(static_cast<int>(cx + 40));
  ASSERT_TRUE(grid.CommitCoordinate(0, 1, x.c_str()));
  EXPECT_EQ(area->m_bounds.left, before.left + 40);
  EXPECT_EQ(area->m_bounds.top, before.top);
  // the grid shows the moved vertices (in the number format of the document)
  EXPECT_STREQ(Cell(grid, 1, 1).GetString(), "40.00");
  EXPECT_STREQ(Cell(grid, 1, 2).GetString(), "0.00");
  EXPECT_NE(UndoText().find("Edit"), std::string::npos);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(area->m_bounds.left, before.left);
  grid.RefillObject(area);
  EXPECT_STREQ(Cell(grid, 1, 1).GetString(), "0.00");
}

TEST_F(ManagersTest, EditingAVertexMovesItAndKeepsTheRingClosed)
{
  DL_Area* area = AddArea("A1", 0, 0, 100);
  SelectOnly(area);
  CLXSuperGridCtrl& grid = coords.Grid();
  grid.SetRawPageUnits(true);
  coords.AttachPlotDocument(doc.get(), layer);
  ASSERT_TRUE(grid.CommitCoordinate(1, 2, "-30"));  // vertex 0, Y
  GPOINT* v = nullptr;
  const int n = area->GetVertices(&v);
  EXPECT_DOUBLE_EQ(v[0].y, -30);
  EXPECT_DOUBLE_EQ(v[n - 1].y, -30);
  EXPECT_DOUBLE_EQ(v[0].x, 0);
  ASSERT_TRUE(UndoLastTransaction());
  area->GetVertices(&v);
  EXPECT_DOUBLE_EQ(v[0].y, 0);
  EXPECT_DOUBLE_EQ(v[n - 1].y, 0);
}

TEST_F(ManagersTest, AnEmptyOrNonNumericCoordinateGives5042)
{
  DL_Area* area = AddArea("A1", 0, 0, 100);
  SelectOnly(area);
  CLXSuperGridCtrl& grid = coords.Grid();
  grid.SetRawPageUnits(true);
  coords.AttachPlotDocument(doc.get(), layer);
  const CString old = Cell(grid, 1, 1);
  for (const char* typed : {"", "abc", "1,5"}) {
    ui.dialogs.clear();
    EXPECT_FALSE(grid.CommitCoordinate(1, 1, typed)) << typed;
    ASSERT_EQ(ui.dialogs.size(), 1u) << typed;
    EXPECT_NE(ui.dialogs[0].text.find("Invalid numeric value"), std::string::npos);
    EXPECT_STREQ(Cell(grid, 1, 1).GetString(), old.GetString());
  }
  GPOINT* v = nullptr;
  area->GetVertices(&v);
  EXPECT_DOUBLE_EQ(v[0].x, 0);
}

TEST_F(ManagersTest, VertexDeletionLimitsAndClosedRings)
{
  // a triangle (4 stored vertices) refuses with 5193
  auto* triangle = new DL_Area;
  {
    auto* v = static_cast<GPOINT*>(std::malloc(4 * sizeof(GPOINT)));
    v[0] = {0, 0};
    v[1] = {100, 0};
    v[2] = {50, 80};
    v[3] = {0, 0};
    triangle->SetVertices(v, 4, nullptr, 1);
    triangle->m_bounds = RECT{0, 0, 100, 80};
    layer->GetDisplayList()->AddObject(triangle);
  }
  ASSERT_NE(triangle, nullptr);
  SelectOnly(triangle);
  CLXSuperGridCtrl& grid = coords.Grid();
  grid.SetRawPageUnits(true);
  coords.AttachPlotDocument(doc.get(), layer);
  grid.SelectOnlyRow(2);
  ui.dialogs.clear();
  EXPECT_FALSE(grid.DeleteSelectedVertex());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("4 or more vertices required"), std::string::npos);
  // a 2-vertex curve refuses with 5191
  auto* curve = new DL_Curve;
  {
    auto* v = static_cast<GPOINT*>(std::malloc(2 * sizeof(GPOINT)));
    v[0] = {0, 0};
    v[1] = {100, 100};
    curve->SetVertices(v, 2);
    curve->m_bounds = RECT{0, 0, 100, 100};
    layer->GetDisplayList()->AddObject(curve);
  }
  ASSERT_NE(curve, nullptr);
  SelectOnly(curve);
  grid.RefillObject(curve);
  grid.SelectOnlyRow(1);
  ui.dialogs.clear();
  EXPECT_FALSE(grid.DeleteSelectedVertex());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("2 or more vertices required"), std::string::npos);
  // deleting the first vertex of a square keeps the ring closed
  DL_Area* square = AddArea("A1", 0, 0, 100);
  SelectOnly(square);
  grid.RefillObject(square);
  grid.SelectOnlyRow(1);
  ASSERT_TRUE(grid.DeleteSelectedVertex());
  GPOINT* v = nullptr;
  const int n = square->GetVertices(&v);
  ASSERT_EQ(n, 4);
  EXPECT_DOUBLE_EQ(v[0].x, v[n - 1].x);
  EXPECT_DOUBLE_EQ(v[0].y, v[n - 1].y);
  EXPECT_NE(UndoText().find("Deletion"), std::string::npos);
  EXPECT_EQ(grid.GetRowCount(), 1 + 4);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(square->GetVertexCount(), 5);
}

TEST_F(ManagersTest, UpAndDownWrapOverTheVertexRows)
{
  DL_Area* area = AddArea("A1", 0, 0, 100);
  SelectOnly(area);
  CLXSuperGridCtrl& grid = coords.Grid();
  coords.AttachPlotDocument(doc.get(), layer);
  ASSERT_EQ(grid.GetRowCount(), 6);
  grid.SelectOnlyRow(1);
  grid.HandleKey(VK_UP);
  EXPECT_EQ(grid.GetSelectedRow(), 5);
  grid.HandleKey(VK_DOWN);
  EXPECT_EQ(grid.GetSelectedRow(), 1);
  grid.HandleKey(VK_END);
  EXPECT_EQ(grid.GetSelectedRow(), 5);
  grid.HandleKey(VK_HOME);
  EXPECT_EQ(grid.GetSelectedRow(), 1);
}

TEST_F(ManagersTest, PrismLayersNeverShowInTheCoordinatesManager)
{
  DL_Area* area = AddArea("A1", 0, 0, 100);
  SelectOnly(area);
  layer->SetMapType(MAP_PRISM);
  coords.ShowObjectOf(doc.get(), area, true);
  EXPECT_EQ(coords.Grid().GetRowCount(), 0);
  layer->SetMapType(MAP_BASE);
  coords.ShowObjectOf(doc.get(), area, true);
  EXPECT_EQ(coords.Grid().GetRowCount(), 6);
  EXPECT_EQ(std::string(coords.GetTitle().GetString()),
            std::string("Coordinates Manager - ") + area->GetDescription().GetString());
}

// A transformed object's vertices are shown where it is drawn: through its
// own transform and the document's drawing matrix; an edited vertex goes
// back through both.
TEST_F(ManagersTest, TransformedVerticesGoThroughTheObjectsTransformAndTheDrawingMatrix)
{
  DL_Area* area = AddArea("A1", 0, 0, 100);
  *area->EnsureTransform() = CAffine2D{2, 0, 0, 2, 1000, 0};
  doc->DrawingMatrix().SetIdentity();
  doc->DrawingMatrix().Translate(0, 500, 0);
  area->UpdateBounds(false, true, true, true, true, true);
  SelectOnly(area);
  CLXSuperGridCtrl& grid = coords.Grid();
  grid.SetRawPageUnits(true);
  coords.AttachPlotDocument(doc.get(), layer);
  ASSERT_EQ(grid.GetRowCount(), 1 + 5);
  // vertex 0 at (0, 0) is drawn at (1000, 500), vertex 2 at (100, 100) at (1200, 700)
  EXPECT_STREQ(Cell(grid, 1, 1).GetString(), "1000.00");
  EXPECT_STREQ(Cell(grid, 1, 2).GetString(), "500.00");
  EXPECT_STREQ(Cell(grid, 3, 1).GetString(), "1200.00");
  EXPECT_STREQ(Cell(grid, 3, 2).GetString(), "700.00");
  // Y 600 on the page is 100 before the matrix and 50 before the transform
  ASSERT_TRUE(grid.CommitCoordinate(1, 2, "600"));
  GPOINT* v = nullptr;
  const int n = area->GetVertices(&v);
  EXPECT_DOUBLE_EQ(v[0].x, 0);
  EXPECT_DOUBLE_EQ(v[0].y, 50);
  EXPECT_DOUBLE_EQ(v[n - 1].y, 50);
  EXPECT_STREQ(Cell(grid, 1, 2).GetString(), "600.00");
  ASSERT_TRUE(UndoLastTransaction());
  area->GetVertices(&v);
  EXPECT_DOUBLE_EQ(v[0].y, 0);
  doc->DrawingMatrix().SetIdentity();
}

// Solid shapes, bitmaps and metafiles list the four corners of their frame;
// an edited corner moves the frame's edges in one undo step, and a corner
// dragged past the opposite one turns the frame the right way round (the
// rows of the two corners swap).
TEST_F(ManagersTest, FrameCornersOfSolidsBitmapsAndMetafilesAreEdited)
{
  LINEBUNDLE line;
  vkc::InitLineBundle(&line, RGB(0, 0, 0), vkc::LS_SOLID, 0);
  FILLBUNDLE fill;
  vkc::InitFillBundle(&fill, RGB(0, 0, 255), RGB(255, 255, 255), vkc::FILL_TRANSPARENT, vkc::FP_SOLID, 1.0, 1);
  const GRECT frame{0, 0, 200, 100};
  CDisplayList* list = layer->GetDisplayList();
  // a 2 x 2 24-bit image, rows padded to 8 bytes
  std::vector<BYTE> dib(40 + 16, 0);
  const uint32_t header[] = {40, 2, 2};
  std::memcpy(dib.data(), header, sizeof header);
  dib[12] = 1;
  dib[14] = 24;
  CBitmapImage image;
  ASSERT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
  RECT pictureFrame{0, 0, 100, 50};
  CMetafileGDC recording(nullptr, &pictureFrame, nullptr);
  GPOINT square[4] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
  recording.Polygon(square, 4);
  HENHMETAFILE picture = recording.Close();
  ASSERT_NE(picture, nullptr);
  struct Case {
    const char* name;
    DisplayObject* object;
  } cases[] = {
      {"rectangle", CreateSolidObject(list, DOK_RECT, 1061, 0, frame, &line, &fill, 0, 0, 0)},
      {"ellipse", CreateSolidObject(list, DOK_ELLIPSE, 1061, 0, frame, &line, &fill, 0, 0, 0)},
      {"bitmap", CreateBitmapObject(list, image, nullptr, frame, 1)},
      {"metafile", CreateEnhancedMetafileObject(list, picture, frame, 1)},
  };
  CLXSuperGridCtrl& grid = coords.Grid();
  grid.SetRawPageUnits(true);
  for (const Case& c : cases) {
    ASSERT_NE(c.object, nullptr) << c.name;
    SelectOnly(c.object);
    coords.AttachPlotDocument(doc.get(), layer);
    ASSERT_EQ(grid.GetRowCount(), 1 + 4) << c.name;
    EXPECT_STREQ(Cell(grid, 3, 1).GetString(), "200.00") << c.name;
    EXPECT_STREQ(Cell(grid, 3, 2).GetString(), "100.00") << c.name;
    // the bottom right corner to (300, 100)
    ASSERT_TRUE(grid.CommitCoordinate(3, 1, "300")) << c.name;
    GRECT now{};
    ASSERT_TRUE(c.object->GetFrameRect(&now));
    EXPECT_EQ(now.right, 300) << c.name;
    EXPECT_EQ(now.left, 0) << c.name;
    EXPECT_GE(c.object->m_bounds.right, 300) << c.name;
    EXPECT_STREQ(Cell(grid, 2, 1).GetString(), "300.00") << c.name;  // the top right corner followed
    EXPECT_NE(UndoText().find("Edit"), std::string::npos) << c.name;
    ASSERT_TRUE(UndoLastTransaction()) << c.name;
    c.object->GetFrameRect(&now);
    EXPECT_EQ(now.right, 200) << c.name;
    EXPECT_LT(c.object->m_bounds.right, 300) << c.name;
    // the top left corner past the right edge: the frame is turned round
    grid.RefillObject(c.object);
    ASSERT_TRUE(grid.CommitCoordinate(1, 1, "400")) << c.name;
    c.object->GetFrameRect(&now);
    EXPECT_EQ(now.left, 200) << c.name;
    EXPECT_EQ(now.right, 400) << c.name;
    EXPECT_STREQ(Cell(grid, 1, 1).GetString(), "200.00") << c.name;
    EXPECT_STREQ(Cell(grid, 2, 1).GetString(), "400.00") << c.name;
    ASSERT_TRUE(UndoLastTransaction()) << c.name;
    c.object->GetFrameRect(&now);
    EXPECT_EQ(now.left, 0) << c.name;
    EXPECT_EQ(now.right, 200) << c.name;
  }
}

// The "Stats" button: the object's value among the active values of every
// column the layer's map uses, with the columns' quartiles; "Data" goes
// back to the linked row.
TEST_F(ManagersTest, TheStatsButtonShowsTheStatisticsOfTheColumnsTheMapUses)
{
  const LayerValueSourceFactory oldValues = SetLayerValueSourceFactory(nullptr);
  InstallWorksheetValueSources();
  worksheet = CreateWorksheetDocument();
  ASSERT_NE(worksheet, nullptr);
  // Only A3 has a value in "Single".
  linktest::Fill(worksheet,
                 {{"ID", "Pop", "Single"}, {"A1", "40", ""}, {"A2", "10", ""}, {"A3", "30", "5"}, {"A4", "20", ""}});
  layer->SetLinkedWorksheet(worksheet, 0, 0, "", "/data/pop.csv", true);
  layer->m_idColumn = 0;
  DL_Area* a1 = AddArea("A1");
  AddArea("A2", 200);
  DL_Area* a3 = AddArea("A3", 400);
  AddArea("A4", 600);
  SelectOnly(a3);
  data.AttachPlotDocument(doc.get(), layer);
  CLXSuperGridCtrl& grid = data.Grid();
  EXPECT_EQ(data.DataButton().GetCheck(), BST_CHECKED);
  EXPECT_EQ(data.StatsButton().GetCheck(), BST_UNCHECKED);

  // A base map has no statistics.
  data.StatsButton().Click();
  AfxPumpMessages();
  EXPECT_EQ(grid.GetMode(), CLXSuperGridCtrl::ModeStatistics);
  EXPECT_EQ(data.DataButton().GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(data.StatsButton().GetCheck(), BST_CHECKED);
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_STREQ(data.GetTitle().GetString(), "Data Manager");

  auto* hatch = new HatchMapData(2);
  hatch->varColumn = 1;
  layer->SetMapType(MAP_HATCH);
  layer->SetMapTypeData(hatch);
  data.StatsButton().Click();
  AfxPumpMessages();
  EXPECT_EQ(data.StatsButton().GetCheck(), BST_CHECKED);  // a second click keeps the mode
  EXPECT_EQ(std::string(data.GetTitle().GetString()), std::string("Data Manager - ") + a3->GetDescription().GetString());
  ASSERT_EQ(grid.GetColumnCount(), 2);
  EXPECT_STREQ(grid.GetColumnHeader(0).GetString(), "Category");
  EXPECT_STREQ(grid.GetColumnHeader(1).GetString(), "Data Column 1");
  // 10, 20, 30, 40: 30 is second from the top
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Object PID", "A3"},        {"Data Column", "Pop"}, {"Data Set Rank", "Top 2 of 4"},
      {"Rank Percentile", "66.67"}, {"Data Value", "30.00"}, {"Value Percentile", "66.67"},
      {"Min", "10.00"},            {"Max", "40.00"},       {"Range", "30.00"},
      {"Mean", "25.00"},           {"Median", "25.00"},    {"1st Quartile", "15.00"},
      {"3rd Quartile", "35.00"}};
  ASSERT_EQ(grid.GetRowCount(), static_cast<int>(expected.size()));
  for (size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(std::string(Cell(grid, int(r), 0).GetString()), expected[r].first);
    EXPECT_EQ(std::string(Cell(grid, int(r), 1).GetString()), expected[r].second) << expected[r].first;
  }

  // A bar map of both columns: one statistics column each. A single value
  // is top 1 of 1 at the 100th percentiles; an object without a number in
  // a column shows only its PID and the column's name there.
  auto* bar = new BarMapData(2);
  layer->m_nDataColumns = 2;
  layer->m_dataColumns[0] = 1;
  layer->m_dataColumns[1] = 2;
  layer->SetMapType(MAP_BAR);
  layer->SetMapTypeData(bar);
  delete hatch;
  grid.RefillObject(a3);
  ASSERT_EQ(grid.GetColumnCount(), 3);
  EXPECT_STREQ(grid.GetColumnHeader(2).GetString(), "Data Column 2");
  EXPECT_STREQ(Cell(grid, 1, 2).GetString(), "Single");
  EXPECT_STREQ(Cell(grid, 2, 2).GetString(), "Top 1 of 1");
  EXPECT_STREQ(Cell(grid, 3, 2).GetString(), "100.00");
  EXPECT_STREQ(Cell(grid, 5, 2).GetString(), "100.00");
  EXPECT_STREQ(Cell(grid, 10, 2).GetString(), "5.00");
  SelectOnly(a1);
  grid.RefillObject(a1);
  EXPECT_STREQ(Cell(grid, 2, 1).GetString(), "Top 1 of 4");
  EXPECT_STREQ(Cell(grid, 0, 2).GetString(), "A1");
  EXPECT_STREQ(Cell(grid, 1, 2).GetString(), "Single");
  EXPECT_STREQ(Cell(grid, 2, 2).GetString(), "");
  EXPECT_NE(grid.GetReportText(nullptr).find("Category\tData Column 1\tData Column 2"), std::string::npos);

  // "Data" shows the linked row again, in two columns.
  data.DataButton().Click();
  AfxPumpMessages();
  EXPECT_EQ(grid.GetMode(), CLXSuperGridCtrl::ModeData);
  EXPECT_EQ(data.DataButton().GetCheck(), BST_CHECKED);
  EXPECT_EQ(data.StatsButton().GetCheck(), BST_UNCHECKED);
  ASSERT_EQ(grid.GetColumnCount(), 2);
  EXPECT_STREQ(grid.GetColumnHeader(0).GetString(), "Column");
  EXPECT_STREQ(grid.GetColumnHeader(1).GetString(), "Data Value");
  ASSERT_EQ(grid.GetRowCount(), 3);
  EXPECT_STREQ(Cell(grid, 1, 1).GetString(), "40");
  layer->SetMapType(MAP_BASE);
  layer->SetMapTypeData(nullptr);
  delete bar;
  SetLayerValueSourceFactory(oldValues);
}

// A flow map between the layer's objects: one statistics column per row
// that starts or ends at the selected object and whose other end is an
// object of the layer, ranked among every linked flow.
TEST_F(ManagersTest, FlowsBetweenObjectsGiveOneColumnPerFlowOfTheObject)
{
  const LayerValueSourceFactory oldValues = SetLayerValueSourceFactory(nullptr);
  const FlowRowSourceFactory oldRows = SetFlowRowSourceFactory(nullptr);
  InstallWorksheetValueSources();
  worksheet = CreateWorksheetDocument();
  ASSERT_NE(worksheet, nullptr);
  linktest::Fill(worksheet, {{"ID", "TO", "Trips"}, {"A1", "A2", "5"}, {"A2", "A3", "7"}, {"A3", "A1", "9"},
                             {"XX", "A1", "4"}});
  layer->SetLinkedWorksheet(worksheet, 0, 0, "", "/data/trips.csv", true);
  layer->m_idColumn = 0;
  DL_Area* a1 = AddArea("A1");
  AddArea("A2", 200);
  AddArea("A3", 400);
  auto* flow = new FlowMapData;
  flow->varColumn = 2;
  flow->flowMethod = FLOW_CONNECT_CENTROIDS;
  flow->endColumnPID = 1;
  layer->SetMapType(MAP_FLOW);
  layer->SetMapTypeData(flow);
  SelectOnly(a1);
  data.AttachPlotDocument(doc.get(), layer);
  data.StatsButton().Click();
  AfxPumpMessages();
  CLXSuperGridCtrl& grid = data.Grid();
  ASSERT_EQ(grid.GetColumnCount(), 3);
  EXPECT_STREQ(grid.GetColumnHeader(2).GetString(), "Data Column 2");
  struct Column {
    const char* label;
    const char* rank;
    const char* value;
  } columns[] = {{"A1 - A2", "Top 3 of 3", "5.00"}, {"A3 - A1", "Top 1 of 3", "9.00"}};
  for (int c = 0; c < 2; ++c) {
    EXPECT_STREQ(Cell(grid, 0, c + 1).GetString(), columns[c].label);
    EXPECT_STREQ(Cell(grid, 1, c + 1).GetString(), "Trips");
    EXPECT_STREQ(Cell(grid, 2, c + 1).GetString(), columns[c].rank);
    EXPECT_STREQ(Cell(grid, 4, c + 1).GetString(), columns[c].value);
    EXPECT_STREQ(Cell(grid, 10, c + 1).GetString(), "7.00");  // the median of 5, 7, 9
  }
  layer->SetMapType(MAP_BASE);
  layer->SetMapTypeData(nullptr);
  delete flow;
  SetFlowRowSourceFactory(oldRows);
  SetLayerValueSourceFactory(oldValues);
}

// The grids' menus on the right button: "&Data Report" (1041) in the Data
// Manager, "&Coordinates Report" (1188) in the Coordinates Manager; each
// opens the report of the grid's rows under its title, each column as wide
// as its widest text.
std::vector<std::string> g_menuItems;
UINT g_menuChoice = 0;
UINT ChooseReport(CMenu* menu)
{
  g_menuItems.clear();
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
    CString text;
    menu->GetMenuString(i, text, MF_BYPOSITION);
    g_menuItems.push_back(std::string(text.GetString()) + " " + std::to_string(menu->GetMenuItemID(static_cast<int>(i))));
  }
  return g_menuChoice;
}

TEST_F(ManagersTest, TheGridsMenusReportTheirRows)
{
  ASSERT_TRUE(RegisterManagerPaneMenus());
  LinkWorksheet();
  DL_Area* a1 = AddArea("A1");
  SelectOnly(a1);
  data.AttachPlotDocument(doc.get(), layer);
  coords.AttachPlotDocument(doc.get(), layer);
  ASSERT_EQ(data.Grid().GetRowCount(), 4);
  ASSERT_GT(coords.Grid().GetRowCount(), 1);
  std::vector<int> widths;
  const std::string text = data.Grid().GetReportText(&widths);
  EXPECT_EQ(text, "Data Column\tData Value\r\nID\tA1\r\nName\tNorth\r\nCode\t12\r\nPopulation\t1500\r\n");
  EXPECT_EQ(widths, (std::vector<int>{11, 10})) << "\"Data Column\", \"Data Value\"";
  AfxPopupMenuHook old = AfxSetPopupMenuHook(ChooseReport);
  struct Case {
    CObjDataManagerBar* pane;
    UINT choice;
    const char* item;
    const char* title;
    const char* row;
  } cases[] = {
      {&data, 1041, "&Data Report 1041", "Object Data", "Population\t1500"},
      {&coords, 1188, "&Coordinates Report 1188", "Object Coordinates", "Center"},
  };
  for (const Case& c : cases) {
    g_menuChoice = c.choice;
    const vkc::CReport* before = CDataReport::LastWindow();
    c.pane->Grid().SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 30));
    EXPECT_EQ(g_menuItems, (std::vector<std::string>{c.item})) << c.title;
    const vkc::CReport* report = CDataReport::LastWindow();
    ASSERT_NE(report, nullptr) << c.title;
    EXPECT_NE(report, before) << c.title;
    const std::string shown = report->GetPlainText();
    EXPECT_NE(shown.find(c.title), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.row), std::string::npos) << shown;
  }
  // the statistics are reported under their own title
  data.StatsButton().Click();
  AfxPumpMessages();
  ASSERT_EQ(data.Grid().GetMode(), CLXSuperGridCtrl::ModeStatistics);
  EXPECT_TRUE(data.Grid().CreateReport());
  EXPECT_NE(CDataReport::LastWindow()->GetPlainText().find("Object Statistics"), std::string::npos);
  AfxSetPopupMenuHook(old);
  // without a layer there is nothing to report
  data.DetachPlotDocument(doc.get());
  EXPECT_FALSE(data.Grid().CreateReport());
}

}  // namespace
