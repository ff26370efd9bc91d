// The display names of the map types the map wizard makes, by position.
#include <gtest/gtest.h>

#include <iterator>

#include "thematic/MapTypeNames.h"

namespace {

TEST(MapTypeNames, OneNamePerWizardMapTypeInIdOrder)
{
  ASSERT_EQ(std::size(g_mapTypeNames), 13u);  // 1080 base .. 1092 cartogram
  EXPECT_STREQ(g_mapTypeNames[1080 - 1080], "Base Map");
  EXPECT_STREQ(g_mapTypeNames[1087 - 1080], "Pin Map");
  EXPECT_STREQ(g_mapTypeNames[1092 - 1080], "Cartogram Map");
}

}  // namespace
