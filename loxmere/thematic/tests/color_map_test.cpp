// Colour spectrum: its archive record, copies and the hand-over of its node
// block to the undo journal.
#include <gtest/gtest.h>

#include "thematic/ColorMap.h"
#include "thematic_test_support.h"

using namespace lxtest;

namespace {

// Checks a spectrum both as bytes and as an object. PutSpectrum builds a record independently of
// the class, and LoadBytes and StoreBytes run Serialize in one direction each, so reading and
// writing are tested against the same layout. The remaining tests cover the ownership of the node
// block when a spectrum is copied or gives its nodes away.
class ColorMapRecord : public ThematicFixture {};

TEST_F(ColorMapRecord, NewSpectrumHasNoNodesAndUnitRanges)
{
  ColorMap m;
  EXPECT_EQ(0, m.GetCount());
  EXPECT_EQ(nullptr, m.GetNodes());
  EXPECT_EQ(0.0, m.refMin);
  EXPECT_EQ(1.0, m.refMax);
  EXPECT_EQ(0.0, m.dataMin);
  EXPECT_EQ(1.0, m.dataMax);
  Bytes expected;
  PutSpectrum(expected, 0, 1, 0, 1, {});
  EXPECT_EQ(expected, StoreBytes([&](CArchive& ar) { m.Serialize(ar); }));
  // Four doubles for the two ranges take 32 bytes and the node count 4 more.
  EXPECT_EQ(36u, expected.size());
}

TEST_F(ColorMapRecord, RecordReadsRangesAndNodes)
{
  Bytes b;
  PutSpectrum(b, -1, 2, 3, 4, {{0.0, 0x0000FF}, {0.5, 0x00FF00}, {1.0, 0xFF0000}});
  ColorMap m;
  m.SetTwoColors(1, 2);  // replaced on loading
  EXPECT_EQ(0u, LoadBytes(b, [&](CArchive& ar) { m.Serialize(ar); }));
  EXPECT_EQ(-1.0, m.refMin);
  EXPECT_EQ(2.0, m.refMax);
  EXPECT_EQ(3.0, m.dataMin);
  EXPECT_EQ(4.0, m.dataMax);
  ASSERT_EQ(3, m.GetCount());
  EXPECT_EQ(0.5, m.GetNodes()[1].position);
  EXPECT_EQ(0x00FF00u, m.GetNodes()[1].color);
  EXPECT_EQ(b, StoreBytes([&](CArchive& ar) { m.Serialize(ar); }));
  // A node adds 12 bytes, 8 for the position and 4 for the colour, so three nodes make 72 in all.
  EXPECT_EQ(36u + 3 * 12, b.size());
}

TEST_F(ColorMapRecord, NodeBelowItsPredecessorTakesItsPositionAndIsReported)
{
  Bytes b;
  PutSpectrum(b, 0, 1, 0, 1, {{0.0, 1}, {0.6, 2}, {0.4, 3}, {1.0, 4}});
  ColorMap m;
  EXPECT_EQ(0u, LoadBytes(b, [&](CArchive& ar) { m.Serialize(ar); }));
  ASSERT_EQ(4, m.GetCount());
  // The third node's 0.4 is raised to the 0.6 before it, so positions do not fall. The node is not
  // dropped and keeps its colour.
  EXPECT_EQ(0.6, m.GetNodes()[2].position);
  EXPECT_EQ(3u, m.GetNodes()[2].color);
  ASSERT_EQ(1u, ui.dialogs.size());
  EXPECT_NE(std::string::npos, ui.dialogs[0].text.find("Internal Error")) << ui.dialogs[0].text;
}

TEST_F(ColorMapRecord, DamagedCountsAreRefused)
{
  Bytes negative;
  PutSpectrum(negative, 0, 1, 0, 1, {});
  // Bytes 32 to 35 hold the count, right behind the four doubles. With all of them 0xFF it reads
  // as -1.
  negative[32] = 0xFF;
  negative[33] = 0xFF;
  negative[34] = 0xFF;
  negative[35] = 0xFF;
  ColorMap m;
  EXPECT_TRUE(ThrowsArchive([&] { LoadBytes(negative, [&](CArchive& ar) { m.Serialize(ar); }); },
                            CArchiveException::badIndex));
  EXPECT_EQ(0, m.GetCount());

  Bytes beyond;
  PutSpectrum(beyond, 0, 1, 0, 1, {{0.0, 1}});
  // Low byte first, these four give 0x0FFFFFFF, or 268,435,455 nodes where the data holds one. The
  // count is positive, so the failure expected is the end of the data and not a bad index.
  beyond[32] = 0xFF;
  beyond[33] = 0xFF;
  beyond[34] = 0xFF;
  beyond[35] = 0x0F;  // far more nodes than the data holds
  EXPECT_TRUE(ThrowsArchive([&] { LoadBytes(beyond, [&](CArchive& ar) { m.Serialize(ar); }); },
                            CArchiveException::endOfFile));
}

TEST_F(ColorMapRecord, CopiesOwnTheirNodes)
{
  ColorMap a;
  a.SetTwoColors(0x0000FF, 0xFF0000);
  a.refMax = 10;
  ColorMap b(a);
  ColorMap c;
  c = a;
  ASSERT_EQ(2, b.GetCount());
  EXPECT_NE(a.GetNodes(), b.GetNodes());
  EXPECT_NE(a.GetNodes(), c.GetNodes());
  EXPECT_FALSE(a.Differs(b));
  EXPECT_FALSE(a.Differs(c));
  a.SetTwoColors(0x0000FF, 0x00FF00);
  EXPECT_TRUE(a.Differs(b));
  // The source has new nodes by now, but the copy still holds the old second colour.
  EXPECT_EQ(0xFF0000u, b.GetNodes()[1].color);
  ColorMap d(b);
  d.refMin = -1;
  EXPECT_TRUE(d.Differs(b));
  // Puts the reference range back, so that the data limit set next is the only difference left.
  d.refMin = b.refMin;
  d.dataMin = 55;  // data limits are not compared
  EXPECT_FALSE(d.Differs(b));
}

TEST_F(ColorMapRecord, NodesHandedToTheJournalLeaveASpectrumStoredWithoutNodes)
{
  ColorMap m;
  m.SetTwoColors(1, 2);
  m.ReleaseNodesForUndo();  // no transaction open: the block is freed
  EXPECT_EQ(nullptr, m.GetNodes());
  // The spectrum held two nodes before. Storing must now write a count of zero, because a count of
  // 2 without a block would promise nodes that are not there.
  Bytes b = StoreBytes([&](CArchive& ar) { m.Serialize(ar); });
  Bytes expected;
  PutSpectrum(expected, 0, 1, 0, 1, {});
  EXPECT_EQ(expected, b);
}

}  // namespace
