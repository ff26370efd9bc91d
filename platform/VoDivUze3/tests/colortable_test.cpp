/*
 * Checks the global colour table in both directions, from name to colour and from colour to name,
 * including that a name made for a colour leads back to the same colour.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "VoDivUze3/Tables.h"

using namespace vkc;

// Case is ignored. The channel form needs all three numbers, each at most 255, with nothing after
// them; other text gives BAD_COLOR, as do empty and null names.
TEST(ColorTable, NamesAndColours) {
  const CColorTable& t = GetGlobalColorTable();
  EXPECT_EQ(RGB(0, 0, 0), t.LookupName("Black"));
  EXPECT_EQ(RGB(255, 255, 255), t.LookupName("wHiTe"));
  EXPECT_EQ(RGB(255, 0, 0), t.LookupName("RED"));
  EXPECT_EQ(RGB(230, 230, 230), t.LookupName("R230 G230 B230"));
  EXPECT_EQ(RGB(1, 2, 3), t.LookupName("r1 g2 b3"));
  EXPECT_EQ(BAD_COLOR, t.LookupName("Chartreuse"));
  EXPECT_EQ(BAD_COLOR, t.LookupName("R256 G0 B0"));
  EXPECT_EQ(BAD_COLOR, t.LookupName("R1 G2"));
  EXPECT_EQ(BAD_COLOR, t.LookupName("R1 G2 B3 x"));
  EXPECT_EQ(BAD_COLOR, t.LookupName(""));
  EXPECT_EQ(BAD_COLOR, t.LookupName(nullptr));
}

TEST(ColorTable, EveryColourHasANameThatReadsBack) {
  const CColorTable& t = GetGlobalColorTable();
  const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(230, 230, 230),
                              RGB(1, 2, 3), RGB(128, 64, 0), RGB(255, 254, 253)};
  for (COLORREF c : colours) {
    char buf[COLOR_NAME_MAX + 1];
    t.LookupRGB(c, buf, sizeof buf);
    EXPECT_LE(std::strlen(buf), static_cast<size_t>(COLOR_NAME_MAX));
    EXPECT_EQ(c, t.LookupName(buf)) << buf;
  }
  EXPECT_EQ("Black", t.LookupRGB(RGB(0, 0, 0)));
  EXPECT_EQ("R230 G230 B230", t.LookupRGB(RGB(230, 230, 230)));
  // the high byte of a colour value is not part of the colour
  EXPECT_EQ("White", t.LookupRGB(0x02FFFFFF));
}

TEST(ColorTable, SmallBufferIsCutAndTerminated) {
  // Room for four characters and the terminator.
  char buf[5];
  GetGlobalColorTable().LookupRGB(RGB(230, 230, 230), buf, sizeof buf);
  EXPECT_STREQ("R230", buf);
}
