// The hatch map road end to end: the sample boundaries imported through the
// program's filters, the sample data linked through the real worksheet
// engine, the map command driving dialog 522, the picture of the map, the
// refresh after a cell changed, and undo.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numeric>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "data/tests/import_test_support.h"
#include "document/DocumentFile.h"
#include "document/MapTypeDispatch.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/FlowMap.h"
#include "maps/HatchMap.h"
#include "maps/HatchMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/states_fixture.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/ClassedAreaRecords.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);


class HatchRoad : public maptest::SampleStates {
 protected:
  void SetUp() override
  {
    SampleStates::SetUp();
    RegisterHatchMap();
    LinkSampleData();
  }
  // Chooses "Area (sq km)", 5 classes, equal number and "No Data", then OK.
  static void MakeFiveClasses(CWnd* d) { maptest::ChooseFiveAreaClasses(d); }
  // The colour at the state's label point in a picture of the layer's extent.
  COLORREF ColourIn(const char* pid)
  {
    // The extent and the size of 800 by 500 must be the same for the picture and for PixelOf, or
    // the pixel read would lie at another place than the label point.
    const RECT e = layer->GetExtent();
    std::unique_ptr<CDibGDC> dc = PictureContext(e, 800, 500);
    // The whole logical space is passed as the area to draw, so no part of the layer is left out
    // of the picture.
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(doc->Draw(dc.get(), &all, false));
    const POINT p = PixelOf(pid, e, 800, 500);
    return dc->GetDibPixel(p.x, p.y);
  }
};

TEST_F(HatchRoad, FiveEqualNumberClassesOfTheAreaColourTexasTopAndRhodeIslandLowest)
{
  ASSERT_NE(State("TX"), nullptr);
  ASSERT_NE(State("RI"), nullptr);
  // Kept for the end of the test, where undo must bring exactly this colour back.
  const COLORREF before = ColourIn("TX");
  AfxQueueModalAction(MakeFiveClasses);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  auto* rec = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->numRanges, 5);
  // Five ranges plus "No Data", which comes last at index 5.
  ASSERT_EQ(rec->GetClassCount(), 6);
  // 49 states and DC over 5 classes: ceil(50 / 5) = 10 values each.
  double sum = 0;
  for (int i = 0; i < 6; ++i)
    sum += rec->Classes()[i].percentage;
  // The percentages are stored as rounded floats, so their sum may miss 100 by a little.
  EXPECT_NEAR(sum, 100.0, 1e-3);
  // The counts against the sample's values read here: every area (islands
  // are areas of their own) by its state's "Area (sq km)".
  std::map<std::string, double> area;
  std::ifstream csv(lxtest::Sample("us_states.csv"));
  std::string line;
  // Skips the line with the column headings.
  std::getline(csv, line);
  while (std::getline(csv, line)) {
    const std::string pid = line.substr(0, line.find(','));
    // The name is quoted, so the search takes the second quote, the closing one. In a line such as
    // TX,"Texas",123 it stands at index 9, and + 2 steps over it and the comma to the number.
    // std::stod stops at whatever follows the digits.
    const size_t quoteEnd = line.find('"', line.find('"') + 1);
    area[pid] = std::stod(line.substr(quoteEnd + 2));
  }
  std::vector<int> expected(6, 0);
  for (DL_Area* a : Areas()) {
    auto it = area.find(Pid(a));
    // An area whose ID has no line in the sample counts under index 5, "No Data".
    if (it == area.end()) {
      ++expected[5];
      continue;
    }
    for (int i = 0; i < 5; ++i) {
      const HatchClass& c = rec->Classes()[i];
      // A value on a shared limit belongs to the upper class: with limits 0 - 5 and 5 - 10, a 5
      // goes into the second. Only the last class includes its upper limit; without that exception
      // the largest area would be counted nowhere.
      if (c.min <= it->second && (it->second < c.max || (i == 4 && it->second == c.max))) {
        ++expected[static_cast<size_t>(i)];
        break;
      }
    }
  }
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(rec->Classes()[i].count, expected[static_cast<size_t>(i)]) << i;
  // A value that fits no class is skipped by the loop above, so a gap between classes would show
  // here as a total below 185.
  EXPECT_EQ(std::accumulate(expected.begin(), expected.end(), 0), 185);
  EXPECT_EQ(ColourIn("TX"), rec->Classes()[4].fill.fgColor);
  EXPECT_EQ(ColourIn("RI"), rec->Classes()[0].fill.fgColor);
  // If both classes had the same fill, the two colour checks above could not tell them apart.
  EXPECT_NE(rec->Classes()[0].fill.fgColor, rec->Classes()[4].fill.fgColor);
  // Undo gives the base map back.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(ColourIn("TX"), before);
}

TEST_F(HatchRoad, EditingTexasCellMovesTexasToAnotherClass)
{
  AfxQueueModalAction(MakeFiveClasses);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  auto* rec = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  // The colours are copied before the edit, so the last check does not depend on rec still being
  // the layer's record after the refresh.
  const COLORREF top = rec->Classes()[4].fill.fgColor;
  const COLORREF lowest = rec->Classes()[0].fill.fgColor;
  EXPECT_EQ(ColourIn("TX"), top);
  // The worksheet's TX row: its area becomes tiny.
  LXWksDoc* sheet = layer->GetLinkedWorksheet();
  char id[] = "TX";
  const int row = FindWorksheetRowByID(id, -1, 0, sheet, 0, -1);
  // A negative row means that the ID was not found; writing to it would make the rest of the test
  // meaningless.
  ASSERT_GE(row, 0);
  linktest::SetNumber(sheet, row, 2, 1.0);
  // The linked layers are told only after the cell has changed, so that their new classes are made
  // from the new value.
  NotifyLinkedLayers(sheet, nullptr);
  EXPECT_EQ(ColourIn("TX"), lowest);
}

}  // namespace

namespace {

// Every pixel of the two documents' pictures over the same extent.
std::vector<COLORREF> Picture(CPlotDoc& doc, const RECT& e)
{
  std::unique_ptr<CDibGDC> dc = maptest::SampleStates::PictureContext(e, 400, 250);
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  // Two documents exist in the reopening test, so the one being drawn is made the current one for
  // the length of the call.
  CurrentDocScope scope(&doc, nullptr);
  EXPECT_TRUE(doc.Draw(dc.get(), &all, false));
  std::vector<COLORREF> out;
  // Pixels are gathered row by row, 400 x 250 = 100000 in all, so equal vectors mean equal colours
  // at equal places.
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 400; ++x)
      out.push_back(dc->GetDibPixel(x, y));
  return out;
}

TEST_F(HatchRoad, ReopeningRebuildsTheMapWithoutDialogOrUndoStep)
{
  AfxQueueModalAction(MakeFiveClasses);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  auto* rec = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  const std::string path = (dir / "hatch.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  const RECT extent = layer->GetExtent();
  // Taken before the file is opened again, over an extent that is used for both documents, so the
  // pictures can be compared pixel by pixel.
  const std::vector<COLORREF> saved = Picture(*doc, extent);

  bool dialogOpened = false;
  // This action is a trap: should opening the file bring up a dialog, it notes the fact and closes
  // the dialog, and the test fails instead of waiting for input.
  AfxQueueModalAction([&](CWnd* d) {
    dialogOpened = true;
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  CPlotDoc reopened;
  {
    CurrentDocScope scope(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
  }
  EXPECT_FALSE(dialogOpened);
  // The trap is still queued when all went well and would otherwise catch the next dialog of
  // another test.
  AfxClearModalActions();
  {
    CurrentDocScope scope(&reopened, nullptr);
    char name[256] = "";
    // Fetches the name of the undo step, which tells in a failure message what was recorded during
    // loading.
    GetUndoMenuText(name, false);
    EXPECT_EQ(reopened.m_nUndoCount, 0) << name;
  }
  PlotLayer* again = reopened.GetActiveLayer();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetMapType(), MAP_HATCH);
  EXPECT_NE(again->GetLinkedWorksheet(), nullptr);
  auto* loaded = dynamic_cast<HatchMapData*>(again->GetMapTypeData());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->flags, rec->flags);
  EXPECT_EQ(loaded->varColumn, rec->varColumn);
  EXPECT_EQ(loaded->rangeType, rec->rangeType);
  EXPECT_EQ(loaded->drawType, rec->drawType);
  EXPECT_EQ(loaded->symbolWidth, rec->symbolWidth);
  EXPECT_EQ(loaded->numRanges, rec->numRanges);
  EXPECT_EQ(loaded->numExtraClasses, rec->numExtraClasses);
  EXPECT_EQ(loaded->sdIncrement, rec->sdIncrement);
  ASSERT_EQ(loaded->GetClassCount(), rec->GetClassCount());
  for (int i = 0; i < rec->GetClassCount(); ++i) {
    const HatchClass& a = rec->Classes()[i];
    const HatchClass& b = loaded->Classes()[i];
    EXPECT_EQ(a.classFlags, b.classFlags) << i;
    EXPECT_EQ(a.min, b.min) << i;
    EXPECT_EQ(a.max, b.max) << i;
    EXPECT_EQ(a.count, b.count) << i;
    EXPECT_EQ(a.percentage, b.percentage) << i;
    EXPECT_EQ(a.fill.fgColor, b.fill.fgColor) << i;
    EXPECT_EQ(a.fill.pattern, b.fill.pattern) << i;
    EXPECT_STREQ(a.name, b.name) << i;
  }
  EXPECT_EQ(again->m_nDataColumns, 1);
  // The layer's data column must agree with the column in the loaded record, since a later refresh
  // works with both.
  EXPECT_EQ(again->m_dataColumns[0], rec->varColumn);
  EXPECT_TRUE(Picture(reopened, extent) == saved);
}

}  // namespace

namespace {

TEST_F(HatchRoad, FlowsTableRowsConnectTheStatesTheyName)
{
  LXWksDoc* flows = CreateWorksheetDocument();
  ASSERT_NE(flows, nullptr);
  // The first row holds the headings. ZZ names no state, so the second flow has a start but no end
  // and must not count.
  linktest::Fill(flows, {{"From", "To", "Tons"}, {"TX", "RI", "50"}, {"TX", "ZZ", "10"}});
  AttachWorksheetToLayer(flows, layer, "", "");
  auto* rec = new FlowMapData;
  rec->flowMethod = FLOW_CONNECT_CENTROIDS;
  // The start of a flow comes from the layer's ID column 0, "From", its end from column 1, "To",
  // and its value from column 2, "Tons".
  rec->endColumnPID = 1;
  rec->varColumn = 2;
  rec->AllocClasses(1);
  rec->classes[0].min = 0;
  // The class from 0 to 100 takes both 50 and 10, so a row can drop out only because of its IDs
  // and not because of its value.
  rec->classes[0].max = 100;
  layer->m_idColumn = 0;
  InstallLayerRecord(layer, rec, MAP_FLOW);
  RECT bounds{0, 0, 0, 0};
  ASSERT_TRUE(DrawFlowLines(nullptr, layer, *rec, nullptr, false, true, &bounds));
  // The one flow with both ends: its rectangle holds the objects the IDs name.
  const RECT tx = layer->GetDisplayList()->FindByPID("TX", -1)->m_bounds;
  const RECT ri = layer->GetDisplayList()->FindByPID("RI", -1)->m_bounds;
  for (const RECT& r : {tx, ri}) {
    EXPECT_LE(bounds.left, r.left);
    EXPECT_GE(bounds.right, r.right);
    EXPECT_LE(bounds.top, r.top);
    EXPECT_GE(bounds.bottom, r.bottom);
  }
  // Without the row naming both, nothing is covered.
  linktest::SetText(flows, 1, 1, "ZZ");
  RECT none{0, 0, 0, 0};
  // Finding no flow is not a failure: the call still returns true and the rectangle stays empty.
  ASSERT_TRUE(DrawFlowLines(nullptr, layer, *rec, nullptr, false, true, &none));
  EXPECT_EQ(none.right - none.left, 0);
}

}  // namespace

namespace {

TEST_F(HatchRoad, TheClassTableGoesIntoAWorksheetFileOfOneRowPerClass)
{
  AfxQueueModalAction(MakeFiveClasses);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  auto* rec = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  // Switched on only now, because the hatch dialog above had to open first, and switched off again
  // right after the save.
  g_nonInteractive = 1;
  std::string path = (dir / "classes.dat").string();
  ASSERT_TRUE(SaveClassTableToWorksheet(1081, rec->Classes(), rec->GetClassCount(), &path, nullptr));
  g_nonInteractive = 0;
  std::ifstream in(path);
  std::vector<std::string> lines;
  // std::getline removes the line feed but not a carriage return, so a blank line in a file with
  // CR LF endings arrives as "\r" and has to be skipped too.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line != "\r")
      lines.push_back(line);
  ASSERT_EQ(lines.size(), 7u);  // the headings, five classes and "No Data"
  EXPECT_NE(lines[0].find(">=Minimum"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Name"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Class 1"), std::string::npos) << lines[1];
  std::string none;
  // With no classes the save is refused, and the path passed in stays empty.
  EXPECT_FALSE(SaveClassTableToWorksheet(1081, rec->Classes(), 0, &none, nullptr));
  EXPECT_TRUE(none.empty());
}

}  // namespace
