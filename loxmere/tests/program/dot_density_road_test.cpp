// Map > Density Map on the imported, linked states, as a user fills it: the
// dot value follows the method, the dots for the largest value and the sum
// of dots as they are typed, and OK keeps what the boxes showed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "maps/DotDensity.h"
#include "objects/DisplayList.h"
#include "thematic/ClassedAreaRecords.h"
#include "states_fixture.h"

namespace {

void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
std::string Text(CWnd* w, int id)
{
  CString t;
  w->GetDlgItemText(id, t);
  return static_cast<const char*>(t);
}
void ChooseFarms(CWnd* d)
{
  auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
  for (int i = 0; i < variable->GetCount(); ++i) {
    CString t;
    variable->GetLBText(i, t);
    if (std::string(t).find("Farms") != std::string::npos)
      variable->SetCurSel(i);
  }
  Command(d, 100, CBN_SELCHANGE);
}

class DotDensityRoad : public lxtest::StatesFixture {
 protected:
  void MapCommand(AfxModalAction dialog)
  {
    AfxQueueModalAction(std::move(dialog));
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1082));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }
  DensityMapData* Record() { return dynamic_cast<DensityMapData*>(layer->GetMapTypeData()); }
};

// Farms: the largest value 54; the sum over the areas (a state of several
// rings counts once for each) 5552.
TEST_F(DotDensityRoad, TheDotValueFollowsTheMethodAndTheCountsTyped)
{
  struct Seen {
    std::string ratioValue, typedCountValue, typedValueCount, sumValue, typedSumValue;
  } seen;
  MapCommand([&](CWnd* d) {
    ChooseFarms(d);
    seen.ratioValue = Text(d, 105);  // 54 / 200 dots
    d->SetDlgItemText(108, "60");
    Command(d, 108, EN_CHANGE);
    seen.typedCountValue = Text(d, 105);
    d->SetDlgItemText(105, "2");
    Command(d, 105, EN_CHANGE);
    seen.typedValueCount = Text(d, 108);
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_EQ(seen.ratioValue, "0.27");
  EXPECT_EQ(seen.typedCountValue, "0.9");
  EXPECT_EQ(seen.typedValueCount, "27");
  ASSERT_NE(Record(), nullptr);
  EXPECT_EQ(Record()->maxDots, 27);
  EXPECT_DOUBLE_EQ(Record()->dotValue, 2.0);

  // the same map again, now by the sum of dots
  MapCommand([&](CWnd* d) {
    auto* method = static_cast<CComboBox*>(d->GetDlgItem(106));
    method->SetCurSel(1);
    Command(d, 106, CBN_SELCHANGE);
    seen.sumValue = Text(d, 105);  // 5552 / 1000 dots
    d->SetDlgItemText(111, "500");
    Command(d, 111, EN_CHANGE);
    seen.typedSumValue = Text(d, 105);
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_EQ(seen.sumValue, "5.552");
  EXPECT_EQ(seen.typedSumValue, "11.104");
  ASSERT_NE(Record(), nullptr);
  EXPECT_TRUE(Record()->flags & DENSITY_DOT_SUM);
  EXPECT_EQ(Record()->dotSum, 500);
  EXPECT_DOUBLE_EQ(Record()->dotValue, 11.104);
  doc->SetModifiedFlag(false);
}

// Cancel after the dialog changed its boxes: no step is left on the Edit
// menu, the layer keeps its map and the record what it held.
TEST_F(DotDensityRoad, CancelLeavesTheLayerAndTheUndoListAsTheyWere)
{
  MapCommand([&](CWnd* d) {
    ChooseFarms(d);
    d->SetDlgItemText(108, "60");
    Command(d, 108, EN_CHANGE);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_NE(Record(), nullptr);
  const std::string step = UndoMenuText();
  const int mapType = layer->GetMapType();
  const int dots = Record()->maxDots;
  const double value = Record()->dotValue;
  const int objects = layer->GetDisplayList()->GetCount();
  MapCommand([&](CWnd* d) {
    d->SetDlgItemText(108, "10");
    Command(d, 108, EN_CHANGE);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  EXPECT_EQ(UndoMenuText(), step);
  EXPECT_EQ(layer->GetMapType(), mapType);
  ASSERT_NE(Record(), nullptr);
  EXPECT_EQ(Record()->maxDots, dots);
  EXPECT_DOUBLE_EQ(Record()->dotValue, value);
  EXPECT_EQ(layer->GetDisplayList()->GetCount(), objects);
  // the step of the first map is still the one undone
  ChooseFromMenu("Edit", 57643);
  EXPECT_NE(layer->GetMapType(), mapType);
  doc->SetModifiedFlag(false);
}

}  // namespace
