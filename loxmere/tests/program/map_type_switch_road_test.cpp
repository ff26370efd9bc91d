// A prism or cartogram map made from the Map menu on the linked states,
// then a hatch map made on the same layer: the states are drawn plain
// again, from their own vertices without a transform left on them, each in
// the rectangle it had before the first map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

struct FirstMap {
  const char* name;
  UINT command;
  int mapType;
  AfxModalAction dialog;
};

class MapTypeSwitchRoad : public lxtest::StatesFixture, public ::testing::WithParamInterface<FirstMap> {
 protected:
  // Each state's vertices as drawn and its rectangle; a state with a
  // transform gives an empty entry.
  struct Shape {
    std::vector<double> drawn;
    RECT bounds;
    GPOINT label;  // where its PID label stands
  };
  std::vector<Shape> Shapes()
  {
    std::vector<Shape> out;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p))) {
        Shape s{{}, a->m_bounds, a->GetPIDLabel() ? a->GetPIDLabel()->m_anchor : GPOINT{0, 0}};
        GPOINT* v = nullptr;
        const int n = a->m_pTransform ? 0 : a->GetVertices(&v);
        for (int i = 0; i < n; ++i) {
          s.drawn.push_back(v[i].x);
          s.drawn.push_back(v[i].y);
        }
        out.push_back(s);
      }
    return out;
  }
};

TEST_P(MapTypeSwitchRoad, AHatchMapAfterItDrawsTheStatesPlainAgain)
{
  const std::vector<Shape> plain = Shapes();
  ASSERT_FALSE(plain.empty());
  MapCommand(GetParam().command, GetParam().dialog);
  ASSERT_EQ(layer->GetMapType(), GetParam().mapType);
  // (a prism map splits self-crossing rings first: its vertices are the
  // states' own from then on)
  const std::vector<Shape> first = Shapes();
  MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 4); });
  ASSERT_EQ(layer->GetMapType(), MAP_HATCH);
  const std::vector<Shape> now = Shapes();
  ASSERT_EQ(now.size(), plain.size());
  for (size_t i = 0; i < now.size(); ++i) {
    EXPECT_FALSE(now[i].drawn.empty()) << "state " << i << " kept a transform";
    EXPECT_EQ(now[i].drawn, first[i].drawn) << "state " << i;
    EXPECT_NEAR(now[i].bounds.left, plain[i].bounds.left, 1) << i;
    EXPECT_NEAR(now[i].bounds.top, plain[i].bounds.top, 1) << i;
    EXPECT_NEAR(now[i].bounds.right, plain[i].bounds.right, 1) << i;
    EXPECT_NEAR(now[i].bounds.bottom, plain[i].bounds.bottom, 1) << i;
    EXPECT_TRUE(now[i].label.x >= now[i].bounds.left && now[i].label.x <= now[i].bounds.right &&
                now[i].label.y >= now[i].bounds.top && now[i].label.y <= now[i].bounds.bottom)
        << "state " << i << "'s label is not on it";
  }
}

INSTANTIATE_TEST_SUITE_P(Types, MapTypeSwitchRoad,
                         ::testing::Values(FirstMap{"prism", 1086, MAP_PRISM,
                                                    [](CWnd* d) { lxtest::Command(d, IDOK, BN_CLICKED); }},
                                           FirstMap{"cartogram", 1092, MAP_CARTOGRAM,
                                                    [](CWnd* d) {
                                                      auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
                                                      variable->SetCurSel(lxtest::RowNamed(variable, "Farms", true));
                                                      lxtest::Command(d, 100, CBN_SELCHANGE);
                                                      lxtest::Command(d, IDOK, BN_CLICKED);
                                                    }}),
                         [](const ::testing::TestParamInfo<FirstMap>& info) { return std::string(info.param.name); });

}  // namespace
