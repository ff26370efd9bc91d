// The commands over linked worksheets: the tabulated distance sheet, the
// weighted mean centre, derived data columns and sorting by a key.
#include <gtest/gtest.h>

#include <memory>

#include "base/Undo.h"
#include "link/WorksheetData.h"
#include "link/WorksheetWindows.h"
#include "link/tests/link_support.h"
#include "analysis/Neighbors.h"
#include "linked/LinkedData.h"
#include "linked/ZoneRecords.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"

namespace {

using linktest::CellText;
using linktest::Fill;

// Without a line break find gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Gives each test a layer linked to an empty worksheet whose column 0 holds the PIDs. The test
// fills the sheet, places points or areas and calls the worker functions directly, without their
// dialogs.
class Linked : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    // The tests that expect a message box set this to 0 around the call, so that the message
    // reaches ui.dialogs, and then put 1 back.
    g_nonInteractive = 1;
    list = layer->GetDisplayList();
    wks = std::make_unique<LXWksDoc>();
    *layer->LinkedWorksheetSlot() = wks.get();
    layer->m_idColumn = 0;
  }
  void TearDown() override
  {
    *layer->LinkedWorksheetSlot() = nullptr;
    // The layer's slot holds a plain pointer to this sheet, so it is cleared before the sheet is
    // freed and before the base fixture takes the layer down.
    wks.reset();
    LinkFixture::TearDown();
  }
  // Points are selected by default because the mean centre works on the selected objects; a null
  // pid leaves the point without a label.
  DL_Point* Point(double x, double y, const char* pid, bool selected = true)
  {
    DL_Point* p = CreatePointObject(list, GPOINT{x, y}, nullptr, 0, 1, 0, -1);
    if (pid) SetIDLabel(nullptr, p, pid, true, false, nullptr);
    if (selected) Select(p);
    return p;
  }
  CDisplayList* list = nullptr;
  std::unique_ptr<LXWksDoc> wks;
};

TEST_F(Linked, TabulatedDistanceTwoByTwoWithZeroOnTheSameObject)
{
  DL_Point* a = Point(0, 0, "A");
  DL_Point* b = Point(30, 40, "B");
  // The first list makes the columns and the second the rows: A and B across, A alone below.
  CWksDoc* sheet = BuildTabulatedDistanceSheet({{a, "A"}, {b, "B"}}, {{a, "A"}}, false);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(CellText(sheet, 0, 0), "Distance in unknown units");
  EXPECT_EQ(CellText(sheet, 0, 1), "A");
  EXPECT_EQ(CellText(sheet, 0, 2), "B");
  EXPECT_EQ(CellText(sheet, 1, 0), "A");
  // Starting from -1 shows that the expected 0 was really written by the engine.
  double v = -1;
  ASSERT_EQ(g_wks.engine.wksGetCell(sheet->GetSheetWindow(), 1, 1, &v, sizeof v), 1);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(g_wks.engine.wksGetCell(sheet->GetSheetWindow(), 1, 2, &v, sizeof v), 1);
  // The offsets 30 and 40 give the square root of 900 + 1600, which is 50.
  EXPECT_DOUBLE_EQ(v, 50);
  GetWorksheetWindows().Destroy(static_cast<LXWksDoc*>(sheet));
}

TEST_F(Linked, WeightedMeanCentreOfTwoPoints)
{
  Fill(wks.get(), {{"PID", "W"}, {"A", "1"}, {"B", "3"}});
  Point(0, 0, "A");
  Point(10, 0, "B");
  // Column 0 holds the IDs and column 1 the weights. The centre is (0 * 1 + 10 * 3) / 4 = 7.5.
  DisplayObject* c = CreateWeightedMeanCenter(0, 1, 0, doc->GetActiveLayer(), nullptr);
  ASSERT_NE(c, nullptr);
  GPOINT p;
  c->GetCenter(&p);
  EXPECT_DOUBLE_EQ(p.x, 7.5);
  EXPECT_DOUBLE_EQ(p.y, 0);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list->FindObject(c), nullptr);
}

TEST_F(Linked, NegativeWeightsAreSkippedOrMadeAbsolute)
{
  Fill(wks.get(), {{"PID", "W"}, {"A", "2"}, {"B", "-2"}});
  Point(0, 0, "A");
  Point(10, 0, "B");
  GPOINT p;
  // With 0 as third argument the weight -2 drops out and A alone gives x = 0. With 1 it counts as
  // 2, so x = (0 * 2 + 10 * 2) / 4 = 5.
  DisplayObject* first = CreateWeightedMeanCenter(0, 1, 0, doc->GetActiveLayer(), nullptr);
  ASSERT_NE(first, nullptr);
  first->GetCenter(&p);
  EXPECT_DOUBLE_EQ(p.x, 0);
  DisplayObject* mid = CreateWeightedMeanCenter(0, 1, 1, doc->GetActiveLayer(), nullptr);
  ASSERT_NE(mid, nullptr);
  mid->GetCenter(&p);
  EXPECT_DOUBLE_EQ(p.x, 5);
}

TEST_F(Linked, WeightsSummingToZeroGiveAMessageAndNoPoint)
{
  Fill(wks.get(), {{"PID", "W"}, {"A", "0"}, {"B", "0"}});
  Point(0, 0, "A");
  Point(10, 0, "B");
  const int before = list->GetCount();
  g_nonInteractive = 0;
  ui.dialogs.clear();
  EXPECT_EQ(CreateWeightedMeanCenter(0, 1, 0, doc->GetActiveLayer(), nullptr), nullptr);
  g_nonInteractive = 1;
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(FirstLine(ui.dialogs[0].text), "Unable to find selected objects with valid data linked from worksheet");
  EXPECT_EQ(list->GetCount(), before);
}

TEST_F(Linked, ANewLayerForTheCentreGoesWithOneUndo)
{
  Fill(wks.get(), {{"PID", "W"}, {"A", "1"}});
  Point(4, 4, "A");
  const size_t layers = Names().size();
  // A null target layer asks for a new one. The active layer must stay the same, and the single
  // undo has to take back both the layer and its point.
  ASSERT_NE(CreateWeightedMeanCenter(0, 1, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(Names().size(), layers + 1);
  EXPECT_EQ(doc->GetActiveLayer(), layer);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Names().size(), layers);
}

TEST_F(Linked, UniqueValueCounts)
{
  Fill(wks.get(), {{"PID", "V"}, {"a1", "1"}, {"a2", "a"}, {"a3", "1"}, {"a4", "A"}, {"a5", ""}});
  CreateDataOptions o;
  o.inputColumn = 1;
  o.outputColumn = 2;
  ASSERT_TRUE(CreateWorksheetData(o));
  EXPECT_EQ(CellText(wks.get(), 0, 2), "Counts of Each Unique Data Value");
  // The values 1 and 1 make one pair, and a and A another because case is ignored, so rows 1 to 4
  // each read 2. The empty cell of row 5 gets no count.
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(CellText(wks.get(), r, 2), "2") << r;
  EXPECT_EQ(CellText(wks.get(), 5, 2), "");
}

TEST_F(Linked, PointCountsWithinAreasLeaveOutEdgesAndAddMissingRows)
{
  Fill(wks.get(), {{"PID", "V"}, {"S1", "1"}});
  AddArea("S1", 0, 0, 100);
  AddArea("S2", 200, 0, 100);
  Point(50, 50, nullptr, false);
  Point(100, 50, nullptr, false);  // on the edge of S1
  Point(250, 10, nullptr, false);
  CreateDataOptions o;
  o.kind = 1;
  o.outputColumn = 2;
  // S1 spans 0 to 100, so the point at x = 100 lies on its edge and is not counted. S2 has no row
  // in the sheet; row 2 is added for it, with its PID in column 0.
  ASSERT_TRUE(CreateWorksheetData(o));
  EXPECT_EQ(CellText(wks.get(), 0, 2), "Counts of Points within Each Area");
  EXPECT_EQ(CellText(wks.get(), 1, 2), "1");
  EXPECT_EQ(CellText(wks.get(), 2, 0), "S2");
  EXPECT_EQ(CellText(wks.get(), 2, 2), "1");
}

TEST_F(Linked, AnEmptyWorksheetIsRefused)
{
  g_nonInteractive = 0;
  ui.dialogs.clear();
  EXPECT_FALSE(CreateWorksheetData(CreateDataOptions{}));
  g_nonInteractive = 1;
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(FirstLine(ui.dialogs[0].text), "Worksheet must not be empty");
}

TEST_F(Linked, SortByPidThenUndoRestoresTheOrder)
{
  std::vector<DisplayObject*> objects{AddArea("c", 0, 0), AddArea("A", 200, 0), AddArea("b", 400, 0)};
  auto order = [&] {
    std::vector<DisplayObject*> out;
    for (POSITION pos = list->GetHeadPosition(); pos;) out.push_back(list->GetNextObject(pos));
    return out;
  };
  const auto before = order();
  // Key 1 is the PID. With case ignored the order is A, b, c; a plain byte comparison gives the
  // same here, as the capital comes first.
  ASSERT_TRUE(SortObjects(list, 1, true, true, nullptr, 0, 0, true, false));
  std::vector<DisplayObject*> areas;
  for (DisplayObject* o : order())
    if (o->m_kind == DOK_AREA) areas.push_back(o);
  EXPECT_EQ(areas, (std::vector<DisplayObject*>{objects[1], objects[2], objects[0]}));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(order(), before);
  // Descending by linked data.
  Fill(wks.get(), {{"PID", "V"}, {"c", "5"}, {"A", "-9"}, {"b", "7"}});
  // Key 11 is the linked data, here column 1. By absolute value the numbers are c 5, A 9 and b 7,
  // so descending order is A, b, c.
  ASSERT_TRUE(SortObjects(list, 11, false, true, wks.get(), 0, 1, true, true));
  areas.clear();
  for (DisplayObject* o : order())
    if (o->m_kind == DOK_AREA) areas.push_back(o);
  EXPECT_EQ(areas, (std::vector<DisplayObject*>{objects[1], objects[2], objects[0]}));
  // No object with a SID: nothing changes, no step.
  const auto now = order();
  EXPECT_FALSE(SortObjects(list, 2, true, true, nullptr, 0, 0, true, false));
  EXPECT_EQ(order(), now);
}

TEST_F(Linked, ZoneStatisticsOverTheRegionsMembers)
{
  Fill(wks.get(), {{"PID", "V"}, {"A", "2"}, {"B", "4"}, {"C", "100"}});
  AddArea("A", 0, 0, 10);
  AddArea("B", 20, 0, 10);
  AddArea("C", 500, 500, 10);
  // The region runs from -5 to 45 both ways. A (0 to 10) and B (20 to 30) lie wholly inside, C at
  // 500 does not; their mean is (2 + 4) / 2 = 3.
  DL_Area* region = AddArea(nullptr, -5, -5, 50);
  region->m_flags |= DOF_REGION;
  const auto members = ZoneMembers(layer, false);
  EXPECT_EQ(members.size(), 2u);
  const std::string text = ComputeZoneStatistics(layer, 1, "V", false);
  EXPECT_NE(text.find("Number of records\t2\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Mean\t3"), std::string::npos) << text;
  EXPECT_NE(text.find("Record List:\r\n\r\nA\r\nB"), std::string::npos) << text;
  // Column 2 holds no numbers, so no record is counted and the text says so instead of giving
  // figures.
  EXPECT_EQ(ComputeZoneStatistics(layer, 2, "None", false), "Unable to compute (None)");
}

TEST_F(Linked, NeighbourhoodStatisticsCountTheAreaItself)
{
  Fill(wks.get(), {{"PID", "V"}, {"A", "1"}, {"B", "3"}, {"C", "8"}});
  DL_Area* a = AddArea("A", 0, 0, 100);
  AddArea("B", 100, 0, 100);
  AddArea("C", 500, 0, 100);
  // FindNeighbors returns the others only, so the area itself is put in first. B shares the edge x
  // = 100 and C lies apart, hence the sum 1 + 3 = 4.
  std::vector<DisplayObject*> hood{a};
  for (DisplayObject* n : FindNeighbors(list, a, false)) hood.push_back(n);
  ASSERT_EQ(hood.size(), 2u);
  const std::string text = ComputeNeighborhoodStatistics(layer, hood, 1, "V");
  EXPECT_NE(text.find("Sum\t4"), std::string::npos) << text;
}

}  // namespace
