// The sample map of scripts/run: scripts/make-sample-map drives the program
// off screen (import, link, the Hatch Map command and its dialog) and saves
// the document; the document read back is a hatch map of the sample's
// "Area (sq km)" column with its legend items, and the program shows it in
// the picture of its main frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "data/tests/import_test_support.h"
#include "document/DocumentFile.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/HatchMap.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/sample_map_support.h"
#include "objects/DL_Area.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "thematic/ClassedAreaRecords.h"
#include "view/DrawingContexts.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

class SampleMap : public lxtest::SampleMapFixture {
 protected:
  // The sample's "Area (sq km)" by state, read from the CSV here.
  static std::map<std::string, double> SampleAreas()
  {
    std::map<std::string, double> area;
    std::ifstream csv(lxtest::Sample("us_states.csv"));
    std::string line;
    std::getline(csv, line);
    while (std::getline(csv, line)) {
      const size_t quoteEnd = line.find('"', line.find('"') + 1);
      area[line.substr(0, line.find(','))] = std::stod(line.substr(quoteEnd + 2));
    }
    return area;
  }
};

TEST_F(SampleMap, TheScriptMakesAHatchMapOfTheAreaColumnWithItsLegendItems)
{
  CPlotDoc sample;
  CurrentDocScope scope(&sample, nullptr);
  ASSERT_TRUE(OpenDocumentFile(sample, path.c_str()));
  EXPECT_EQ(sample.m_nUndoCount, 0);
  PlotLayer* states = nullptr;
  for (POSITION pos = sample.m_layers.GetHeadPosition(); pos;) {
    PlotLayer* l = sample.m_layers.GetNextLayer(pos);
    if (l->GetMapType() == MAP_HATCH)
      states = l;
  }
  ASSERT_NE(states, nullptr);
  auto* legend = dynamic_cast<DL_Legend*>(states->m_pLegend);
  ASSERT_NE(legend, nullptr);
  ASSERT_NE(states->GetLinkedWorksheet(), nullptr);
  auto* rec = dynamic_cast<HatchMapData*>(states->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->numRanges, 5);
  ASSERT_EQ(rec->GetClassCount(), 6);
  EXPECT_EQ(rec->rangeType, CLASS_EQUAL_NUMBER);
  EXPECT_EQ(rec->Classes()[5].classFlags, HATCH_CLASS_NO_DATA);
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(states, states->m_idColumn, rec->varColumn);
  EXPECT_NE(values->GetColumnCaption().find("Area (sq km)"), std::string::npos) << values->GetColumnCaption();

  // Every area in the class its state's area gives, counted here.
  const std::map<std::string, double> area = SampleAreas();
  std::vector<int> expected(6, 0);
  CDisplayList* list = states->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind != DOK_AREA)
      continue;
    auto it = area.find(Pid(o));
    int k = 5;
    for (int i = 0; it != area.end() && i < 5; ++i) {
      const HatchClass& c = rec->Classes()[i];
      if (c.min <= it->second && (it->second < c.max || (i == 4 && it->second == c.max))) {
        k = i;
        break;
      }
    }
    ++expected[static_cast<size_t>(k)];
  }
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(rec->Classes()[i].count, expected[static_cast<size_t>(i)]) << i;
  // One area per state, each with its data: the classes of equal number
  // hold as many states as 49 allow.
  std::set<std::string> pids;
  int areas = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_AREA) {
      ++areas;
      pids.insert(Pid(o));
    }
  }
  EXPECT_EQ(areas, 49);
  EXPECT_EQ(pids.size(), 49u);
  EXPECT_EQ(expected, (std::vector<int>{10, 10, 10, 10, 9, 0}));

  // The layer's legend: the rounded frame, the title, the caption, and a
  // box with its text for each class, the boxes in the classes' fills.
  ASSERT_NE(legend->GetFrame(), nullptr);
  EXPECT_EQ(legend->GetFrame()->m_kind, DOK_ROUNDRECT);
  std::set<COLORREF> boxes;
  std::vector<std::string> texts;
  CDisplayList* items = legend->m_pItems;
  for (POSITION pos = items->GetHeadPosition(); pos;) {
    DisplayObject* o = items->GetNextObject(pos);
    if (o->m_kind == DOK_RECT)
      boxes.insert(static_cast<DL_Solid*>(o)->m_fill.fgColor);
    else if (o->m_kind == DOK_TEXT)
      texts.push_back(std::string(static_cast<DL_Text*>(o)->m_text));
  }
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(boxes.count(rec->Classes()[i].fill.fgColor), 1u) << i;
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0], "Legend of " + std::string(states->GetName().c_str()));
  EXPECT_NE(texts[1].find("Data column: Area (sq km)"), std::string::npos) << texts[1];
  EXPECT_EQ(texts.back(), "No Data");
  // Every legend item lies inside the frame.
  const RECT frame = legend->GetFrame()->m_bounds;
  for (POSITION pos = items->GetHeadPosition(); pos;) {
    const RECT r = items->GetNextObject(pos)->m_bounds;
    EXPECT_TRUE(r.left >= frame.left && r.right <= frame.right && r.top >= frame.top && r.bottom <= frame.bottom);
  }

  // Saved, opened and saved again: the same bytes.
  const std::string first = (dir / "first.vkm").string();
  const std::string second = (dir / "second.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(sample, first.c_str()));
  {
    CPlotDoc reopened;
    CurrentDocScope inner(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFile(reopened, first.c_str()));
    ASSERT_TRUE(SaveDocumentFile(reopened, second.c_str()));
  }
  std::ifstream a(first, std::ios::binary), b(second, std::ios::binary);
  const std::string bytesA((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
  const std::string bytesB((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
  EXPECT_GT(bytesA.size(), 1000u);
  EXPECT_TRUE(bytesA == bytesB) << bytesA.size() << " and " << bytesB.size() << " bytes";
}

TEST_F(SampleMap, TheProgramShowsTheClassedStatesAndTheLegendInItsMainFrame)
{
  const std::string shot = (dir / "main-frame.png").string();
  const std::string command = "LX_SCREENSHOT=" + Quoted(shot) + " QT_QPA_PLATFORM=offscreen " +
                              Quoted(LX_PROGRAM_DIR "/loxmere") + " " + Quoted(path) + " > " +
                              Quoted((dir / "run.log").string()) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << Log("run.log");
  CPicture picture;
  ASSERT_TRUE(LoadPicture(shot.c_str(), picture)) << Log("run.log");

  CPlotDoc sample;
  CurrentDocScope scope(&sample, nullptr);
  ASSERT_TRUE(OpenDocumentFile(sample, path.c_str()));
  HatchMapData* rec = nullptr;
  for (POSITION pos = sample.m_layers.GetHeadPosition(); pos && !rec;)
    rec = dynamic_cast<HatchMapData*>(sample.m_layers.GetNextLayer(pos)->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  // Pixels of each class's fill: the states of the class and its legend box.
  std::map<uint32_t, int> pixels;
  for (uint32_t p : picture.pixels)
    ++pixels[p & 0xFFFFFF];
  for (int i = 0; i < 5; ++i) {
    const COLORREF c = rec->Classes()[i].fill.fgColor;
    const uint32_t rgb = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    EXPECT_GE(pixels[rgb], 60) << "class " << i;
  }
  // The top class (the largest states) covers the most.
  const COLORREF top = rec->Classes()[4].fill.fgColor;
  const COLORREF lowest = rec->Classes()[0].fill.fgColor;
  auto rgbOf = [](COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  };
  EXPECT_GT(pixels[rgbOf(top)], pixels[rgbOf(lowest)]);
}

}  // namespace
