// Contour levels: resizing, copies, and the archive records of a level and
// of the table (hand-made fixtures for 702 and 701).
#include <gtest/gtest.h>

#include "thematic/LevelTable.h"
#include "thematic_test_support.h"

using namespace lxtest;

namespace {

// Checks how the level table grows, shrinks and is copied, and how it reads and writes its archive
// record. The records are put together byte by byte with PutLevel behind a 32-bit count, so they
// do not depend on the code under test. LoadBytes returns the number of unread bytes, and 0 shows
// that a record was consumed exactly.
class LevelTable : public ThematicFixture {};

// The version given here only shapes the bytes. The version the reader goes by is set separately,
// and the two must agree. The percentage and the count follow a level from 702 on.
void PutLevel(Bytes& b, int version, unsigned flags, double value, double pct, int count) {
  Put16(b, flags);
  PutDouble(b, value);
  PutLine(b, 0x0000FF, 1, 15);
  PutFill(b, version, 0x00FF00, 0xFFFFFF, 2, -3, 1.0f, 2);
  if (version >= 702) {
    PutDouble(b, pct);
    Put32(b, static_cast<unsigned long>(count));
  }
}

TEST_F(LevelTable, AddedLevelsAreWhiteSolidWithAThinBlackLine) {
  CLevelTable t;
  ASSERT_TRUE(t.SetLevelCount(3));
  t[0].flags = LEVEL_LABEL;
  t[0].value = 5.0;
  // Growing keeps the existing records and fills the added ones with defaults.
  ASSERT_TRUE(t.SetLevelCount(5));
  EXPECT_EQ(LEVEL_LABEL, t[0].flags);
  EXPECT_EQ(5.0, t[0].value);
  EXPECT_EQ(0.0, t[4].value);
  EXPECT_EQ(0u, t[4].line.color);
  EXPECT_EQ(0, t[4].line.style);
  EXPECT_EQ(0, t[4].line.width);
  EXPECT_EQ(0xFFFFFFu, t[4].fill.fgColor);
  EXPECT_EQ(0xFFFFFFu, t[4].fill.bgColor);
  EXPECT_EQ(-2, t[4].fill.pattern);
  EXPECT_EQ(2, t[4].fill.cover);
  // A negative count and one past the limit are refused by the return value, and the five levels
  // stay.
  EXPECT_FALSE(t.SetLevelCount(-1));
  EXPECT_FALSE(t.SetLevelCount(CLevelTable::kMaxLevels + 1));
  EXPECT_EQ(5, t.GetCount());
  ASSERT_TRUE(t.SetLevelCount(1));
  EXPECT_EQ(1, t.GetCount());
}

TEST_F(LevelTable, TableOfVersion702ReadsTheBandStatistics) {
  Bytes b;
  Put32(b, 2);
  PutLevel(b, 704, 1, 10.0, 25.5, 3);
  PutLevel(b, 704, 2, 20.0, 74.5, 9);
  CLevelTable t;
  size_t left = LoadBytes(b, [&](CArchive& ar) { t.Serialize(ar); });
  EXPECT_EQ(0u, left);
  ASSERT_EQ(2, t.GetCount());
  EXPECT_EQ(2, t[1].flags);
  EXPECT_EQ(20.0, t[1].value);
  EXPECT_EQ(0x0000FFu, t[1].line.color);
  EXPECT_EQ(15, t[1].line.width);
  EXPECT_EQ(-3, t[1].fill.pattern);
  EXPECT_EQ(74.5, t[1].percentage);
  EXPECT_EQ(9, t[1].count);
  // Stored again, the table gives the same bytes, so nothing is lost or reordered.
  EXPECT_EQ(b, StoreBytes([&](CArchive& ar) { t.Serialize(ar); }));
}

TEST_F(LevelTable, TableOfVersion701HasNoBandStatistics) {
  // Needed before the load. Otherwise the reader would look for statistics that these bytes do not
  // contain.
  SetVersion(701);
  Bytes b;
  Put32(b, 1);
  PutLevel(b, 701, 3, -7.5, 0, 0);
  CLevelTable t;
  size_t left = LoadBytes(b, [&](CArchive& ar) { t.Serialize(ar); });
  EXPECT_EQ(0u, left);
  ASSERT_EQ(1, t.GetCount());
  EXPECT_EQ(-7.5, t[0].value);
  EXPECT_EQ(0.0, t[0].percentage);
  EXPECT_EQ(0, t[0].count);
}

TEST_F(LevelTable, CountsBeyondTheDataOrTheLimitLeaveTheTableAsItWas) {
  CLevelTable t;
  t.SetLevelCount(2);
  t[1].value = 42.0;
  Bytes b;
  // Announces a million levels but supplies one, so the read runs out of data after the first. The
  // old levels must not have been given up by then.
  Put32(b, 1000000);
  PutLevel(b, 704, 0, 1.0, 0, 0);
  EXPECT_TRUE(ThrowsArchive([&] { LoadBytes(b, [&](CArchive& ar) { t.Serialize(ar); }); },
                            CArchiveException::endOfFile));
  ASSERT_EQ(2, t.GetCount());
  EXPECT_EQ(42.0, t[1].value);
  Bytes huge;
  // Beyond the largest signed 32-bit number. Refused for the count itself, hence badIndex and not
  // endOfFile.
  Put32(huge, 0x80000000ul);
  EXPECT_TRUE(ThrowsArchive([&] { LoadBytes(huge, [&](CArchive& ar) { t.Serialize(ar); }); },
                            CArchiveException::badIndex));
  EXPECT_EQ(2, t.GetCount());
}

TEST_F(LevelTable, CopiesCarryAttributesButNoWrappers) {
  CLevelTable a;
  a.SetLevelCount(2);
  a[0].value = 3.0;
  a[0].line.color = 0x123456;
  CLevelTable b;
  b = a;
  EXPECT_EQ(3.0, b[0].value);
  EXPECT_EQ(0x123456u, b[0].line.color);
  EXPECT_EQ(nullptr, b[0].line.wrapper);
  // The copy has its own records, so a later change does not reach the source.
  b[0].value = 4.0;
  EXPECT_EQ(3.0, a[0].value);
}

}  // namespace
