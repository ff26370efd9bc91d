// A pie map of the sample states made from the Map menu, its worksheet
// edited in its window: an entry in a slice column or in the ID column
// computes the map again from the worksheet's values, an entry in any other
// column leaves the map as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "document/PlotLayer.h"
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

}  // namespace
