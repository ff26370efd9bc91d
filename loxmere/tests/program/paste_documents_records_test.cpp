// Edit > Paste Documents... of a map whose thematic layers use styles that
// only its own tables hold: the pasted layers' map records point at equal
// entries of the target's tables (a hatch map's class fills, every class
// marker's symbol font of a pin map, not only the first's), the entries
// missing from the target added to it, and Edit > Undo takes the pasted
// layers away again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/MapTypeData.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"
#include "paste_documents.h"
#include "program_fixture.h"

namespace {

class PasteDocumentsRecords : public lxtest::ProgramFixture {};

TEST_F(PasteDocumentsRecords, TheCopiedMapRecordsPointAtTheTargetsEqualStyles)
{
  ASSERT_NE(doc, nullptr);
  CPlotDoc* source = doc;
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 57600));
  AfxPumpMessages();
  auto* target = dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target, source);
  const int targetLayers = target->m_layers.GetCount();

  // two patterns and two symbol fonts only the source holds, past the end
  // of the target's tables
  vkc::PATITEM patterns[2];
  vkc::FONTITEM faces[2];
  int patternIndex[2], fontIndex[2];
  {
    CurrentDocScope scope(source, view);
    for (int k = 0; k < 2; ++k) {
      std::snprintf(patterns[k].name, sizeof patterns[k].name, "Record Weave %d", k);
      for (int i = 0; i < 8; ++i)
        patterns[k].rows[i] = static_cast<WORD>((0x33 << (i % 3)) + k);
      std::snprintf(faces[k].face, sizeof faces[k].face, "Record Symbols %d", k);
    }
    while (source->GetFillPatternTable().GetCount() <= target->GetFillPatternTable().GetCount() + 2) {
      vkc::PATITEM filler = patterns[0];
      filler.rows[7] = static_cast<WORD>(0x7000 + source->GetFillPatternTable().GetCount());
      source->GetFillPatternTable().Add(filler, true);
    }
    while (source->GetFontTable().GetCount() <= target->GetFontTable().GetCount() + 2) {
      vkc::FONTITEM filler = faces[0];
      filler.attrib = static_cast<WORD>(0x100 + source->GetFontTable().GetCount());
      source->GetFontTable().Add(filler, true);
    }
    for (int k = 0; k < 2; ++k) {
      patternIndex[k] = source->GetFillPatternTable().Add(patterns[k], true);
      fontIndex[k] = source->GetFontTable().Add(faces[k], true);
      ASSERT_GE(patternIndex[k], target->GetFillPatternTable().GetCount());
      ASSERT_GE(fontIndex[k], target->GetFontTable().GetCount());
    }
    PlotLayer* hatchLayer = source->GetActiveLayer();
    hatchLayer->SetName("Hatched");
    HatchMapData* hatch = CreateHatchMapData(2);
    for (int k = 0; k < 2; ++k)
      InitFillBundle(&hatch->Classes()[k].fill, RGB(10, 20, 30), RGB(255, 255, 255), 2,
                     static_cast<SHORT>(patternIndex[k]), 1.0f, 2);
    hatchLayer->m_mapType = MAP_HATCH;
    hatchLayer->m_pMapTypeData = hatch;
    PlotLayer* pinLayer = source->m_layers.AddLayer("Pins", false);
    ASSERT_NE(pinLayer, nullptr);
    PinMapData* pins = CreatePinMapData();
    pins->AllocClasses(3);
    pins->numClasses = 3;
    for (int k = 0; k < 3; ++k) {
      pins->classes[k].marker.font = static_cast<SHORT>(fontIndex[k % 2]);
      pins->classes[k].marker.symbol = static_cast<SHORT>(40 + k);
    }
    pinLayer->m_mapType = MAP_PIN;
    pinLayer->m_pMapTypeData = pins;
    // an object in each layer: a map without objects pastes nothing
    for (PlotLayer* l : {hatchLayer, pinLayer})
      ASSERT_NE(CreateAreaFromArrays(l->GetDisplayList(), {{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}, {0, 0}},
                                     {5}, nullptr, nullptr, 1),
                nullptr);
  }
  lxtest::PasteThroughEditMenu(frame, source->GetTitle());
  ASSERT_EQ(target->m_layers.GetCount(), targetLayers + 2);

  PlotLayer* hatchCopy = nullptr;
  PlotLayer* pinCopy = nullptr;
  for (POSITION pos = target->m_layers.GetHeadPosition(); pos;) {
    PlotLayer* l = target->m_layers.GetNextLayer(pos);
    if (l->GetMapType() == MAP_HATCH)
      hatchCopy = l;
    if (l->GetMapType() == MAP_PIN)
      pinCopy = l;
  }
  ASSERT_NE(hatchCopy, nullptr);
  ASSERT_NE(pinCopy, nullptr);
  auto* hatch = dynamic_cast<HatchMapData*>(hatchCopy->GetMapTypeData());
  ASSERT_NE(hatch, nullptr);
  ASSERT_NE(hatch, source->GetActiveLayer()->GetMapTypeData()) << "a copy, not the source's record";
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    vkc::PATITEM got;
    ASSERT_TRUE(target->GetFillPatternTable().Get(hatch->Classes()[k].fill.pattern, &got));
    EXPECT_TRUE(got.SameAs(patterns[k])) << got.name;
  }
  auto* pins = dynamic_cast<PinMapData*>(pinCopy->GetMapTypeData());
  ASSERT_NE(pins, nullptr);
  ASSERT_EQ(pins->numClasses, 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    vkc::FONTITEM got;
    ASSERT_TRUE(target->GetFontTable().Get(pins->classes[k].marker.font, &got));
    EXPECT_STREQ(got.face, faces[k % 2].face);
    EXPECT_EQ(pins->classes[k].marker.symbol, 40 + k);
  }

  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(target->m_layers.GetCount(), targetLayers);
}

}  // namespace
