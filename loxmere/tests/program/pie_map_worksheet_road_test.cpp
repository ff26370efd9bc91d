// A pie map of the sample states made from the Map menu, its worksheet
// edited in its window: an entry in a slice column or in the ID column
// computes the map again from the worksheet's values, an entry in any other
// column leaves the map as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "document/MapTypeDispatch.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "states_fixture.h"
#include "thematic/ChartRecords.h"
#include "worksheet_entry.h"

namespace {

class PieMapWorksheetRoad : public lxtest::StatesFixture {
 protected:
  const PieMapData* Record() const { return dynamic_cast<const PieMapData*>(layer->GetMapTypeData()); }
  double Number(int row, int column) const
  {
    char text[64] = {};
    g_wks.engine.wksGetCellText(layer->GetLinkedWorksheet()->GetSheetWindow(), row, column, text, sizeof text);
    return std::stod(text);
  }
};

// Size mapping "Vary percentage": the record's data maximum is the largest
// row sum. A slice value set without ending an entry shows in the map only
// once an entry the map depends on ends.
TEST_F(PieMapWorksheetRoad, OnlyAnEntryInASliceOrTheIdColumnComputesTheMapAgain)
{
  MapCommand(1083, [](CWnd* d) {
    lxtest::ChooseChartColumns(d, 108);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_EQ(layer->GetMapType(), MAP_PIE);
  ASSERT_NE(Record(), nullptr);
  ASSERT_EQ(Record()->numSlices, 3);
  ASSERT_EQ(Record()->sizeMapping, 0);
  const double largest = Record()->rangeMax;
  ASSERT_GT(largest, 0.0);
  const int kansas = lxtest::WorksheetRowOf(layer, "KS");
  ASSERT_GE(kansas, 0);
  const int farms = Record()->Slices()[0].column;
  const int water = Record()->Slices()[2].column;
  int other = 0;  // a column that is neither a slice's nor the IDs'
  while (other == layer->m_idColumn ||
         std::any_of(Record()->Slices(), Record()->Slices() + 3, [&](const PieSlice& s) { return s.column == other; }))
    ++other;
  const double forestAndWater = Number(kansas, Record()->Slices()[1].column) + Number(kansas, water);

  lxtest::WorksheetEntry entry;
  ASSERT_TRUE(entry.Open(frame, windows, layer));
  entry.Set(kansas, farms, 100000);  // no entry ended: the map does not know it
  entry.Enter(kansas, other, 1);
  EXPECT_EQ(Record()->rangeMax, largest) << "an entry in column " << other << " computed the map again";

  entry.Enter(kansas, water, Number(kansas, water));
  EXPECT_EQ(Record()->rangeMax, 100000 + forestAndWater) << "an entry in a slice column";

  entry.Set(kansas, farms, 200000);
  entry.EnterText(kansas, layer->m_idColumn, "KS");
  EXPECT_EQ(Record()->rangeMax, 200000 + forestAndWater) << "an entry in the ID column";
  EXPECT_EQ(layer->GetMapType(), MAP_PIE);
}

// A worksheet entry that makes the lowest chart of the states the largest: the
// state's bounds (what redraws, selection and zooming use) hold its new
// chart, and the layer's extent too.
TEST_F(PieMapWorksheetRoad, AnEntryThatGrowsAPieOrABarGrowsTheStatesBounds)
{
  for (const auto& [command, type, addButton] : {std::tuple{1083u, MAP_PIE, 108}, std::tuple{1084u, MAP_BAR, 107}}) {
    SCOPED_TRACE(command);
    MapCommand(command, [addButton = addButton](CWnd* d) {
      lxtest::ChooseChartColumns(d, addButton);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(layer->GetMapType(), type);
    // the state of the lowest chart
    DL_Area* island = nullptr;
    RECT before{};
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p))) {
        RECT chart;
        if (GetMapTypeObjectExtent(a, layer, &chart) &&
            (!island || chart.bottom - chart.top < before.bottom - before.top)) {
          island = a;
          before = chart;
        }
      }
    ASSERT_NE(island, nullptr);
    const int row = lxtest::WorksheetRowOf(layer, island->GetPIDLabel()->m_text);
    ASSERT_GE(row, 0);
    char kept[64] = {};
    g_wks.engine.wksGetCellText(layer->GetLinkedWorksheet()->GetSheetWindow(), row, layer->m_dataColumns[0], kept,
                                sizeof kept);

    lxtest::WorksheetEntry entry;
    ASSERT_TRUE(entry.Open(frame, windows, layer));
    entry.Enter(row, layer->m_dataColumns[0], type == MAP_PIE ? 100000 : 30000);
    RECT after;
    ASSERT_TRUE(GetMapTypeObjectExtent(island, layer, &after));
    ASSERT_GT((after.right - after.left) * 1.0 * (after.bottom - after.top),
              (before.right - before.left) * 1.0 * (before.bottom - before.top))
        << "the chart did not grow: " << before.left << "," << before.top << " " << before.right << "," << before.bottom \
        << " column " << layer->m_dataColumns[0];
    EXPECT_TRUE(RectContainsRect(&island->m_bounds, &after))
        << island->m_bounds.left << "," << island->m_bounds.top << " " << island->m_bounds.right << ","
        << island->m_bounds.bottom << " chart " << after.left << "," << after.top << " " << after.right << ","
        << after.bottom;
    const RECT extent = layer->GetExtent();
    EXPECT_TRUE(RectContainsRect(&extent, &after));
    // the value of the file again, for the next map
    entry.Enter(row, layer->m_dataColumns[0], std::stod(kept));
    auto* mapFrame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
    ASSERT_NE(mapFrame, nullptr);
    frame->MDIActivate(mapFrame);
    AfxPumpMessages();
  }
}

}  // namespace
