// Pin classes: numeric classes of the class column through the real
// worksheet engine, one class per distinct text, the default markers, and
// the order check of user limits.
#include <gtest/gtest.h>

#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/Classification.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PinClasses.h"
#include "maps/PinLocations.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "worksheet/LXWorksheet.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// Runs the pin classification code on a live worksheet attached to the fixture's layer. The tests
// that need data fill the sheet, set method and column in a PinMapData, and let InitPinClasses
// size the class array before results are read. The limits test needs no sheet data: it writes
// class limits by hand and watches the dialogs that the check raises.
class PinClassesTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    InstallWorksheetValueSources();
    g_nonInteractive = 1;
    sheet = CreateWorksheetDocument();
    ASSERT_NE(sheet, nullptr);
    AttachWorksheetToLayer(sheet, layer, "", "");
    // Column numbers count from 0, so the ids sit in the first column and varColumn 1 in the tests
    // means the second.
    layer->m_idColumn = 0;
  }
  void TearDown() override
  {
    // Both hooks are set through free functions and would outlive this fixture, so they are
    // cleared before the base class tears down.
    SetLayerValueSourceFactory(nullptr);
    SetLayerColumnsHook(nullptr);
    LinkFixture::TearDown();
  }
  LXWksDoc* sheet = nullptr;
};

TEST_F(PinClassesTest, ThreeEqualNumberClassesOfTheClassColumn)
{
  // Nine values in three equal-number classes fall into 1-3, 4-6 and 7-9: three rows each, a third
  // of the total, with 1 and 9 as the outer limits.
  linktest::Fill(sheet, {{"PID", "Area"}, {"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"},
                         {"f", "6"}, {"g", "7"}, {"h", "8"}, {"i", "9"}});
  PinMapData rec;
  rec.pinMethod = PIN_NUMERIC_CLASSES;
  rec.varColumn = 1;
  rec.classMethod = CLASS_EQUAL_NUMBER;
  InitPinClasses(sheet, &rec, 3, true);
  ASSERT_TRUE(ClassifyPinMap(layer, sheet, &rec, 0, 0, false));
  ASSERT_EQ(rec.numClasses, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.classes[i].count, 3) << i;
    EXPECT_NEAR(rec.classes[i].percentage, 100.0 / 3, 1e-9) << i;
  }
  EXPECT_EQ(rec.classes[0].min, 1);
  EXPECT_EQ(rec.classes[2].max, 9);
  EXPECT_STREQ(rec.classes[1].name, "Class 2");
  // The default markers: red squares first, then green symbol 3.
  EXPECT_EQ(rec.classes[0].marker.symbol, 0);
  EXPECT_EQ(rec.classes[0].marker.fillColor, RGB(255, 0, 0));
  EXPECT_EQ(rec.classes[1].marker.symbol, 3);
  EXPECT_EQ(rec.classes[1].marker.lineColor, RGB(0, 255, 0));
  EXPECT_EQ(rec.classes[1].marker.size, 200);
  MARKERBUNDLE again;
  DefaultPinClassMarker(39, &again);
  EXPECT_EQ(again.symbol, 0);
  DefaultPinClassMarker(5, &again);
  EXPECT_EQ(again.symbol, 42);
  // Other pin methods have nothing to classify.
  rec.pinMethod = PIN_UNIFORM;
  EXPECT_TRUE(ClassifyPinMap(layer, sheet, &rec, 0, 0, false));
}

TEST_F(PinClassesTest, TextClassesAreTheDistinctTextsOfTheColumn)
{
  linktest::Fill(sheet, {{"PID", "Kind"}, {"a", "b"}, {"b", "A"}, {"c", "a"}, {"d", "c"}, {"e", ""}});
  PinMapData rec;
  rec.pinMethod = PIN_TEXT_CLASSES;
  rec.varColumn = 1;
  // The 1 passed here does not hold the count down: the column's texts decide it, giving three.
  // Counts and percentages are filled too, without a ClassifyPinMap call.
  InitPinClasses(sheet, &rec, 1, true);
  ASSERT_EQ(rec.numClasses, 3);
  EXPECT_EQ(rec.classMethod, CLASS_USER_DEFINED);
  // Sorted without case; "A" and "a" are one class, named as first seen.
  EXPECT_STREQ(rec.classes[0].name, "A");
  EXPECT_EQ(rec.classes[0].count, 2);
  // The row with an empty Kind is in no class and not in the total: 2 of 4 rows is 50, where 2 of
  // 5 would be 40.
  EXPECT_DOUBLE_EQ(rec.classes[0].percentage, 50);
  EXPECT_STREQ(rec.classes[1].name, "b");
  EXPECT_EQ(rec.classes[1].count, 1);
  EXPECT_STREQ(rec.classes[2].name, "c");
  EXPECT_EQ(rec.classes[2].count, 1);
}

TEST_F(PinClassesTest, UserLimitsMustBeInOrder)
{
  PinMapData rec;
  rec.AllocClasses(2);
  rec.classes[0].min = 0;
  rec.classes[0].max = 10;
  // A gap between classes, here 10 to 12, is accepted; a minimum below the previous maximum, as
  // with 9 below, is not.
  rec.classes[1].min = 12;
  rec.classes[1].max = 20;
  EXPECT_TRUE(ValidatePinClasses(rec, 0, 0));
  rec.classes[1].min = 9;
  EXPECT_FALSE(ValidatePinClasses(rec, 0, 0));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Class 2 limits are out of order or not conformal to overall limits");
  // A minimum equal to the previous maximum is in order, so the next refusal comes only from 20
  // exceeding the overall 15. Without PIN_USER_LIMITS the overall pair was ignored: 0 and 0 passed
  // above.
  rec.classes[1].min = 10;
  rec.flags = PIN_USER_LIMITS;
  EXPECT_FALSE(ValidatePinClasses(rec, 0, 15));  // the last maximum above the user maximum
  EXPECT_EQ(ui.dialogs.back().text, "Class 2 limits are out of order or not conformal to overall limits");
  EXPECT_TRUE(ValidatePinClasses(rec, 0, 20));
}

}  // namespace
