// The vector map end to end on the sample states: "Area (sq km)" linked
// through the real worksheet engine, gridded from the states' centroids by
// the gridding driver, arrows drawn only inside the states when limited to
// areas, and the grids kept on reopening while the data file is unchanged.
#include <gtest/gtest.h>

#include "objects/DL_Area.h"
#include "vazudur2/ImaPolygon.h"
#include "document/DocumentFile.h"
#include "document/MapTypeDispatch.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/GridDriver.h"
#include "maps/MapTypeProtocol.h"
#include "maps/VectorMap.h"
#include "maps/tests/symbol_road_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/GridMapRecords.h"
#include "view/DrawingContexts.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

constexpr COLORREF kArrow = RGB(255, 0, 0);

int g_griddings = 0;
bool CountingGridding(PlotLayer* layer, VectorMapData* rec)
{
  ++g_griddings;
  return GridVectorMapFromLayer(layer, rec);
}

class VectorRoad : public maptest::StatesRoad {
 protected:
  void SetUp() override
  {
    StatesRoad::SetUp();
    RegisterVectorMap();
    g_griddings = 0;
    SetVectorGriddingHook(CountingGridding);
  }
  void TearDown() override
  {
    SetVectorGriddingHook(nullptr);
    StatesRoad::TearDown();
  }
  // Area gridded by inverse distance, red arrows on every fifth node.
  VectorMapData* MakeMap(bool limitToAreas)
  {
    auto* rec = new VectorMapData;
    rec->variable.column = 2;
    rec->source.method = GRID_METHOD_INVERSE_DISTANCE;
    rec->flags = limitToAreas ? VEC_LIMIT_TO_AREAS : 0;
    rec->xFrequency = rec->yFrequency = 5;
    rec->symbol = 3;
    rec->minShaft = 40;
    rec->maxShaft = 120;
    rec->minHead = rec->maxHead = 30;
    rec->minWidth = rec->maxWidth = 40;
    rec->colorMethod = VECCOLOR_UNIFORM;
    InitLineBundle(&rec->symbolLine, kArrow, 0, 0);
    InitFillBundle(&rec->symbolFill, kArrow, RGB(255, 255, 255), 2, -2, 1.0, 2);
    layer->m_idColumn = 0;
    InstallLayerRecord(layer, rec, MAP_VECTOR);
    EXPECT_TRUE(UpdateVectorMap(layer, nullptr));
    return dynamic_cast<VectorMapData*>(layer->GetMapTypeData());
  }
  std::vector<COLORREF> Picture(CPlotDoc& in, const RECT& e) { return StatesRoad::Picture(in, e, 600, 400); }
};

TEST_F(VectorRoad, LimitedToAreasTheArrowsStayInsideTheStates)
{
  const RECT e = layer->GetExtent();
  const std::vector<COLORREF> base = Picture(*doc, e);
  VectorMapData* rec = MakeMap(true);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(g_griddings, 1);
  ASSERT_TRUE(rec->grid1.HasNodes());
  EXPECT_GT(rec->scaleValue2, rec->scaleValue1);
  // Inside or outside the states, by the page point of the pixel.
  CImaPolygon states;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind != DOK_AREA)
      continue;
    auto* a = static_cast<DL_Area*>(o);
    if (a->m_nRings > 1 && a->m_pRingCounts)
      states.AddContours(a->m_pVertices, a->m_pRingCounts, a->m_nRings);
    else
      states.AddContours(a->m_pVertices, &a->m_nVertices, 1);
  }
  auto count = [&](const std::vector<COLORREF>& picture, int* in, int* out) {
    *in = *out = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 600; ++x) {
        if (picture[static_cast<size_t>(y * 600 + x)] != kArrow)
          continue;
        const GPOINT p{e.left + (x + 0.5) * (e.right - e.left) / 600.0, e.top + (y + 0.5) * (e.bottom - e.top) / 400.0};
        ++(states.PointInside(p) >= 0 ? *in : *out);
      }
  };
  (void)base;
  int inside = 0, outside = 0;
  count(Picture(*doc, e), &inside, &outside);
  EXPECT_GT(inside, 50);
  // Pixels on the states' edges aside, nothing red where no state is.
  EXPECT_LT(outside, inside / 20 + 3);
  rec->flags = 0;
  int inside2 = 0, outside2 = 0;
  count(Picture(*doc, e), &inside2, &outside2);
  EXPECT_GT(outside2, outside + 50);
}

TEST_F(VectorRoad, ReopeningWithTheSameDataFileKeepsTheGrids)
{
  VectorMapData* rec = MakeMap(true);
  ASSERT_NE(rec, nullptr);
  const int rows = rec->grid1.GetNRow();
  const double node = rec->grid2.GetNode(rows / 2, rec->grid2.GetNCol() / 2);
  const std::string path = (dir / "vectors.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  g_griddings = 0;
  CPlotDoc reopened;
  {
    CurrentDocScope scope(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
  }
  EXPECT_EQ(g_griddings, 0);
  auto* loaded = dynamic_cast<VectorMapData*>(reopened.GetActiveLayer()->GetMapTypeData());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->grid1.GetNRow(), rows);
  EXPECT_EQ(loaded->grid2.GetNode(rows / 2, loaded->grid2.GetNCol() / 2), node);
}

}  // namespace
