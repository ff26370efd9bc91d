// Records of files imported with Ctrl+I made into the map's objects: an
// area of more rings than an area can hold is refused and the rest of its
// file imported; objects go to the layers their file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "tests/program/ctrl_i_import.h"
#include "tests/program/program_fixture.h"

namespace {

class ImportedRecordsRoad : public lxtest::CtrlIImportFixture {
 protected:
  // The areas on the map with the primary IDs they were given.
  std::vector<std::string> AreaIds()
  {
    std::vector<std::string> ids;
    for (POSITION p = doc->m_layers.GetHeadPosition(); p;) {
      CDisplayList* list = doc->m_layers.GetNextLayer(p)->GetDisplayList();
      for (POSITION q = list->GetHeadPosition(); q;)
        if (DisplayObject* o = list->GetNextObject(q); o->m_kind == DOK_AREA)
          ids.push_back(o->GetPIDLabel() ? o->GetPIDLabel()->m_text.GetString() : "");
    }
    return ids;
  }
};

// A region of 65535 rings is the most an area holds; one ring more is
// refused with 5058 and the squares before and after it are imported.
TEST_F(ImportedRecordsRoad, AnAreaOfTooManyRingsIsSkippedWithItsMessage)
{
  ASSERT_TRUE(view && doc);
  auto square = [](int x) {
    const std::string a = std::to_string(x), b = std::to_string(x + 4);
    return "Region 1\r\n  5\r\n" + a + " 0\r\n" + b + " 0\r\n" + b + " 4\r\n" + a + " 4\r\n" + a + " 0\r\n";
  };
  // a region of empty rings but one: as many rings as the count says
  auto rings = [&](int count) {
    std::string text = "Region " + std::to_string(count) + "\r\n";
    for (int i = 1; i < count; ++i)
      text += "0\r\n";
    return text + "  5\r\n10 10\r\n14 10\r\n14 14\r\n10 14\r\n10 10\r\n";
  };
  const std::string mif = "Version 300\r\nDelimiter \",\"\r\nColumns 1\r\n  Name Char(20)\r\nData\r\n" + square(0) +
                          rings(65536) + square(20) + rings(65535);
  Write("rings.mid", "\"A\"\r\n\"B\"\r\n\"C\"\r\n\"D\"\r\n");
  ui.dialogs.clear();
  ImportWithCtrlI(Write("rings.mif", mif));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Too many polygons in a single area");
  EXPECT_EQ(AreaIds(), (std::vector<std::string>{"A", "C", "D"}));
}

// A file's LAYER record and an object's last attribute "Layer" name the
// layer its objects go to: a layer of that name is added when the map has
// none, and takes the file as one of its boundary files; an empty name
// keeps the layer the objects went to before.
TEST_F(ImportedRecordsRoad, ObjectsGoToTheLayersTheFileNames)
{
  ASSERT_TRUE(view && doc);
  PlotLayer* first = doc->GetActiveLayer();
  ASSERT_NE(first, nullptr);
  const int layersBefore = static_cast<int>(doc->m_layers.GetCount());
  const std::string file = Write("named.vki", "VKI 1\nNAMES \"Code\" \"Layer\"\nDATA\n"
                                              "POLYGON 1 5  0 0 4 0 4 4 0 4 0 0\n  VALUES \"A\" \"\"\n"
                                              "LAYER \"Roads\"\n"
                                              "POLYLINE 2  0 0 4 4\n  VALUES \"R1\" \"\"\n"
                                              "POLYGON 1 5  10 0 14 0 14 4 10 4 10 0\n  VALUES \"P1\" \"Parks\"\n"
                                              "POLYLINE 2  10 0 14 4\n  VALUES \"R2\" \"Roads\"\n"
                                              "END\n");
  ui.dialogs.clear();
  ImportWithCtrlI(file);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs[0].text;
  ASSERT_EQ(static_cast<int>(doc->m_layers.GetCount()), layersBefore + 2);
  PlotLayer* roads = doc->m_layers.FindByName("Roads");
  PlotLayer* parks = doc->m_layers.FindByName("Parks");
  ASSERT_NE(roads, nullptr);
  ASSERT_NE(parks, nullptr);
  auto ids = [](PlotLayer* l) {
    std::vector<std::string> out;
    CDisplayList* list = l->GetDisplayList();
    for (POSITION q = list->GetHeadPosition(); q;)
      if (DisplayObject* o = list->GetNextObject(q); !o->IsIDLabel())
        out.push_back(o->GetPIDLabel() ? o->GetPIDLabel()->m_text.GetString() : "?");
    return out;
  };
  EXPECT_EQ(ids(first), (std::vector<std::string>{"A"}));
  EXPECT_EQ(ids(roads), (std::vector<std::string>{"R1", "R2"}));
  EXPECT_EQ(ids(parks), (std::vector<std::string>{"P1"}));
  for (PlotLayer* l : {roads, parks}) {
    bool listed = false;
    for (intptr_t i = 0; i < l->m_boundaryFiles.GetSize(); ++i)
      listed = listed || std::string(l->m_boundaryFiles[i].GetString()) == file;
    EXPECT_TRUE(listed) << l->GetName().GetString() << " does not list the file";
  }
}

// A ring of two equal points is skipped with 5118, which names the area by
// its IDs; OK there silences it for the rest of the file, Cancel leaves it
// on. The areas are imported without those rings.
TEST_F(ImportedRecordsRoad, ABadRingIsSkippedAndOkSilencesTheWarningForTheFile)
{
  ASSERT_TRUE(view && doc);
  auto file = [&](const std::string& name) {
    return Write(name, "VKI 1\nDATA\n"
                       "POLYGON 2 5 2  0 0 4 0 4 4 0 4 0 0  9 9 9 9\n  ID \"A\" \"Alpha\"\n"
                       "POLYGON 2 5 2  10 0 14 0 14 4 10 4 10 0  19 9 19 9\n  ID \"B\" \"\"\n"
                       "END\n");
  };
  const struct {
    int answer;  // 1 OK, 2 Cancel
    size_t warnings;
  } cases[] = {{1, 1}, {2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ui.dialogs.clear();
    ui.answer = c.answer;
    const size_t before = AreaIds().size();
    ImportWithCtrlI(file("bad" + std::to_string(c.answer) + ".vki"));
    ui.answer = 1;
    ASSERT_EQ(ui.dialogs.size(), c.warnings);
    EXPECT_NE(ui.dialogs[0].text.find("An area with incorrect format is encountered, and it is skipped."),
              std::string::npos)
        << ui.dialogs[0].text;
    EXPECT_NE(ui.dialogs[0].text.find("\nPID: A\nSID: Alpha\n"), std::string::npos) << ui.dialogs[0].text;
    if (c.warnings > 1) {
      EXPECT_NE(ui.dialogs[1].text.find("\nPID: B\n"), std::string::npos) << ui.dialogs[1].text;
      EXPECT_EQ(ui.dialogs[1].text.find("SID:"), std::string::npos) << ui.dialogs[1].text;
    }
    EXPECT_EQ(AreaIds().size(), before + 2);
  }
  int rings = 0;
  for (POSITION p = doc->m_layers.GetHeadPosition(); p;) {
    CDisplayList* list = doc->m_layers.GetNextLayer(p)->GetDisplayList();
    for (POSITION q = list->GetHeadPosition(); q;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(q)))
        rings = std::max(rings, static_cast<int>(a->m_nRings));
  }
  EXPECT_EQ(rings, 1) << "the bad rings were kept";
}

}  // namespace
