// Colour classes of the prism map and its legend rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "maps/PrismClasses.h"
#include "testsupport/MessageFixture.h"
#include "thematic/PrismPinTerritoryRecords.h"

namespace {

// Puts the given limits into a table that InitPrismClasses has already sized, named and coloured;
// only min and max are overwritten, so limits left by an earlier call never survive.
void SetClasses(ClassTable* t, std::initializer_list<std::pair<double, double>> limits)
{
  // The end colours come first because InitPrismClasses reads them when it colours new classes.
  t->classColors.SetTwoColors(RGB(0, 0, 255), RGB(255, 0, 0));
  InitPrismClasses(t, static_cast<int>(limits.size()), true);
  int i = 0;
  for (auto [lo, hi] : limits) {
    t->classes[i].min = lo;
    t->classes[i].max = hi;
    ++i;
  }
}

TEST(PrismClasses, ABoundaryValueBelongsToTheUpperClassAndTheMaximumToTheLast)
{
  ClassTable t;
  SetClasses(&t, {{0, 10}, {10, 20}, {20, 30}});
  EXPECT_EQ(FindPrismClass(t.classes, 3, 0), 0);
  EXPECT_EQ(FindPrismClass(t.classes, 3, 9.999), 0);
  // 10 lies on the limit of classes 0 and 1 and goes to the upper one. Line by line the rule is
  // min <= value < max, except that the last class also takes its maximum, 30.
  EXPECT_EQ(FindPrismClass(t.classes, 3, 10), 1);
  EXPECT_EQ(FindPrismClass(t.classes, 3, 20), 2);
  EXPECT_EQ(FindPrismClass(t.classes, 3, 30), 2);
  EXPECT_EQ(FindPrismClass(t.classes, 3, 30.001), -1);
  EXPECT_EQ(FindPrismClass(t.classes, 3, -1), -1);
  EXPECT_EQ(FindPrismClass(nullptr, 0, 1), -1);
}

TEST(PrismClasses, NewClassesTakeTheSpectrumAndTheirNames)
{
  ClassTable t;
  t.classColors.SetTwoColors(RGB(0, 0, 255), RGB(255, 0, 0));
  InitPrismClasses(&t, 5, true);
  ASSERT_EQ(t.numClasses, 5);
  // Five classes sit at 0, 0.25, 0.5, 0.75 and 1 of the spectrum. The divisor must be 4.0, since
  // integer division would put the first four at 0. The class keeps its colour in reserved.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(static_cast<COLORREF>(t.classes[i].reserved), t.classColors.GetColor(i / 4.0)) << i;
  EXPECT_STREQ(t.classes[4].name, "Class 5");
  // A hand-set limit serves as a marker: growing the table from 5 to 6 classes must not reset it.
  t.classes[0].min = 3;
  InitPrismClasses(&t, 6, true);  // kept
  EXPECT_EQ(t.classes[0].min, 3);
  // With false the requested count of 9 is ignored and the earlier classes, marker included, are
  // dropped.
  InitPrismClasses(&t, 9, false);  // one zeroed user-defined class
  EXPECT_EQ(t.numClasses, 1);
  EXPECT_EQ(t.classMethod, 2);
  EXPECT_EQ(t.classes[0].min, 0);
  EXPECT_EQ(static_cast<COLORREF>(t.classes[0].reserved), RGB(0, 0, 255));
}

class PrismClassCheck : public lxtest::MessageFixture {};

TEST_F(PrismClassCheck, LimitsOutOfOrderAreRefusedNamingTheClass)
{
  ClassTable t;
  // The third class starts at 5, below the 20 where the second ends. The message counts from 1, so
  // index 2 is reported as class 3.
  SetClasses(&t, {{0, 10}, {10, 20}, {5, 30}});
  EXPECT_FALSE(ValidatePrismClasses(t, false, 0, 0));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Class 3 limits are out of order or not conformal to overall limits");
  ui.dialogs.clear();
  SetClasses(&t, {{0, 10}, {10, 20}, {20, 30}});
  // With false the overall limits 0 and 0 are not applied, otherwise classes reaching 30 would
  // fail here.
  EXPECT_TRUE(ValidatePrismClasses(t, false, 0, 0));
  EXPECT_TRUE(ui.dialogs.empty());
  // A class upside down, and a last maximum above the user limit.
  SetClasses(&t, {{0, 10}, {12, 11}});
  EXPECT_FALSE(ValidatePrismClasses(t, false, 0, 0));
  SetClasses(&t, {{0, 10}, {10, 40}});
  // The classes are in order among themselves; only the maximum of 40 against the user limit of 30
  // makes this fail.
  EXPECT_FALSE(ValidatePrismClasses(t, true, 0, 30));
  EXPECT_EQ(ui.dialogs.back().text, "Class 2 limits are out of order or not conformal to overall limits");
  ClassTable empty;
  EXPECT_TRUE(ValidatePrismClasses(empty, false, 0, 0));
}

TEST(PrismLegend, InterpolatedRowsStepInWholeNumbersAboveTen)
{
  PrismMapData rec;
  rec.variable.userMin = 0;
  rec.variable.userMax = 100;
  rec.zMin = 0;
  rec.zMax = 1000;
  rec.heightColors.SetTwoColors(RGB(0, 0, 255), RGB(255, 0, 0));
  const auto rows = ComputeInterpolatedPrismLegendRows(rec, 7);
  ASSERT_EQ(rows.size(), 7u);
  // Six steps over 100 would be 16.67 each, which is cut to 16; the last row is set to the
  // maximum, 100, and not to 6 * 16 = 96.
  const double expected[7] = {0, 16, 32, 48, 64, 80, 100};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(rows[i].value, expected[i]) << i;
  EXPECT_EQ(rows[0].color, RGB(0, 0, 255));
  // The colour of a prism of 96: six height steps of 1000 / 6.25.
  EXPECT_EQ(rows[6].color, rec.heightColors.GetColor(0.96));
  // A whole step stays as it is.
  rec.variable.userMax = 60;
  const auto whole = ComputeInterpolatedPrismLegendRows(rec, 7);
  EXPECT_EQ(whole[1].value, 10);
  EXPECT_EQ(whole[6].value, 60);
  // Equal heights give colours at a finite position.
  rec.zMin = rec.zMax = 0;
  // The height range is zero here, so a plain division by it would give no usable position; the
  // rows must fall back to the low colour.
  for (const auto& r : ComputeInterpolatedPrismLegendRows(rec, 3)) EXPECT_EQ(r.color, RGB(0, 0, 255));
}

}  // namespace
