// "C&lear Regions": the region objects of the active layer go in one undo
// step, the other objects stay, and one undo brings the regions back.
#include <gtest/gtest.h>

#include "base/Undo.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/PinRegions.h"
#include "objects/DisplayList.h"

namespace {

class PinRegionsTest : public lxtest::DocFixture {};

int Regions(CDisplayList* list, int* others)
{
  int regions = 0;
  *others = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    ++((o->m_flags & DOF_REGION) ? regions : *others);
  }
  return regions;
}

TEST_F(PinRegionsTest, ClearingRemovesOnlyTheRegionsAndOneUndoBringsThemBack)
{
  PlotLayer* layer = doc->GetActiveLayer();
  std::vector<DL_Area*> squares;
  for (int i = 0; i < 4; ++i)
    squares.push_back(lxtest::AddFilledSquare(layer, -40000 + i * 20000, 0, 10000, RGB(0, 0, 255)));
  squares[0]->m_flags |= DOF_REGION;
  squares[2]->m_flags |= DOF_REGION;
  squares[3]->m_flags |= DOF_REGION;
  CDisplayList* list = layer->GetDisplayList();
  int others = 0;
  ASSERT_EQ(Regions(list, &others), 3);
  const int undoBefore = doc->m_nUndoCount;
  EXPECT_TRUE(ClearRegionsCommand());
  EXPECT_EQ(Regions(list, &others), 0);
  EXPECT_EQ(others, 1);
  EXPECT_EQ(doc->m_nUndoCount, undoBefore + 1);
  // Nothing left to clear: no step.
  EXPECT_FALSE(ClearRegionsCommand());
  EXPECT_EQ(doc->m_nUndoCount, undoBefore + 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Regions(list, &others), 3);
  EXPECT_EQ(others, 1);
}

}  // namespace
