// Map > Bar Map... on the sample states: a new map's bars start from the
// values remembered for their positions in the profile's "Bar Vars" (the
// fill, the width and the heights of a position a previous map left there;
// a position with nothing remembered takes its own colour and the built-in
// sizes), and OK remembers every bar's values, its fill too, for the next
// map.
#include <gtest/gtest.h>

#include "afx/PropSheet.h"
#include "attributes/Attributes.h"
#include "document/PlotLayer.h"
#include "shell/AttribSettings.h"
#include "shell/MapApp.h"
#include "thematic/ChartRecords.h"
#include "states_fixture.h"

namespace {

using BarVarsRoad = lxtest::StatesFixture;

TEST_F(BarVarsRoad, ANewBarMapTakesTheRememberedFillsAndRemembersItsOwn)
{
  // what an earlier bar map left for its first position
  FILLBUNDLE remembered;
  InitFillBundle(&remembered, RGB(10, 120, 200), RGB(255, 255, 255), 2, -2, 1.0, 2);
  ASSERT_TRUE(WriteProfileFill("Bar Vars", 0, &remembered));
  ASSERT_TRUE(WriteProfileNumberedLong("Bar Vars", "Width", 0, 160));
  MapCommand(1084, [](CWnd* d) {
    lxtest::ChooseChartColumns(d, 107);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_BAR);
  const auto* bar = static_cast<const BarMapData*>(layer->GetMapTypeData());
  ASSERT_EQ(bar->numBars, 3);
  const BarClass* bars = bar->Bars();
  EXPECT_EQ(bars[0].fill.fgColor, RGB(10, 120, 200)) << "the remembered fill was not taken";
  EXPECT_EQ(bars[0].width, 160);
  // the others: their positions' own colours and the built-in sizes
  EXPECT_EQ(bars[1].fill.fgColor, 0x00FF00u);
  EXPECT_EQ(bars[2].fill.fgColor, 0xFF0000u);
  EXPECT_EQ(bars[1].width, 100);
  EXPECT_EQ(bars[2].maxHeight, 750);
  // every bar's fill is remembered for its position
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    FILLBUNDLE stored;
    InitFillBundle(&stored, RGB(1, 2, 3), RGB(255, 255, 255), 2, -2, 1.0, 2);
    ASSERT_TRUE(GetProfileFill("Bar Vars", i, &stored));
    EXPECT_EQ(stored.fgColor, bars[i].fill.fgColor);
    EXPECT_EQ(stored.pattern, bars[i].fill.pattern);
  }
}

}  // namespace
