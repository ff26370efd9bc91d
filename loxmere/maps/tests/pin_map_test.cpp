// The pin map's drawing: every label after every pin, selected-only drawing
// of the labels, and a layer without a record drawn as it lies.
#include <gtest/gtest.h>

#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PinMap.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "thematic/PrismPinTerritoryRecords.h"

namespace {

std::vector<int>* g_order = nullptr;

// An object that notes when it is drawn: an area for a pin, a text for
// its label (the label code takes an ID label for a text).
template <class Base>
class Noted : public Base {
 public:
  Noted(int id, BYTE kind) : m_id(id) { this->m_kind = kind; }
  void Draw(CProgressGDC*) override { g_order->push_back(m_id); }

 private:
  int m_id;
};

class PinMapTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    g_order = &order;
    layer = doc->GetActiveLayer();
    // Pins 1 and 3 with their labels 2 and 4 after each.
    for (int i = 1; i <= 4; ++i) {
      DisplayObject* o = i % 2 ? static_cast<DisplayObject*>(new Noted<DL_Area>(i, DOK_AREA))
                               : new Noted<DL_Text>(i, DOK_PID);
      o->m_bounds = RECT{0, 0, 10, 10};
      layer->GetDisplayList()->AddObject(o);
      objects.push_back(o);
    }
  }
  void TearDown() override
  {
    g_order = nullptr;
    DocFixture::TearDown();
  }
  std::vector<int> Draw(bool selectedOnly)
  {
    order.clear();
    lxtest::DrawPicture p;
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(DrawPinMap(layer, &p.dc, &all, selectedOnly, nullptr));
    return order;
  }
  std::vector<int> order;
  std::vector<DisplayObject*> objects;
  PlotLayer* layer = nullptr;
};

TEST_F(PinMapTest, LabelsComeAfterEveryPin)
{
  EXPECT_EQ(Draw(false), (std::vector<int>{1, 2, 3, 4}));  // no record: as the list lies
  InstallLayerRecord(layer, new PinMapData, MAP_PIN);
  EXPECT_EQ(Draw(false), (std::vector<int>{1, 3, 2, 4}));
  objects[3]->m_flags |= DOF_SELECTED;
  objects[0]->m_flags |= DOF_SELECTED;
  EXPECT_EQ(Draw(true), (std::vector<int>{1, 4}));
}

}  // namespace
