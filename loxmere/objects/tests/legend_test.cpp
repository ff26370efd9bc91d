// The legend object's record by version (hand-made bytes), its old-file
// rules, its frame and texts, and drawing of its items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attributes/AttribArchive.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/tests/objects_test_support.h"

namespace {

using lxtest::RecordBytes;

using lxtest::LegendFile;

DL_Legend* ReadLegend(CDisplayList& list, int version, const std::vector<unsigned char>& bytes)
{
  const int cause = lxtest::ReadListAtVersion(list, version, bytes);
  EXPECT_EQ(cause, -1) << "archive error at version " << version;
  if (cause != -1 || list.IsEmpty())
    return nullptr;
  return dynamic_cast<DL_Legend*>(list.GetObjectAt(list.GetHeadPosition()));
}

std::vector<std::string> ItemTexts(const DL_Legend* legend)
{
  std::vector<std::string> out;
  for (POSITION pos = legend->m_pItems->GetHeadPosition(); pos;) {
    DisplayObject* item = legend->m_pItems->GetNextObject(pos);
    if (item->m_kind == DOK_TEXT)
      out.push_back(static_cast<DL_Text*>(item)->m_text.c_str());
  }
  return out;
}

TEST(LegendRecord, CurrentRecordReadAndWrittenBackByteForByte)
{
  const RecordBytes e = LegendFile(704, 0x0115, 1081, {"Legend of States", "Data column: Area"});
  CDisplayList list(DLO_NONE, nullptr);
  DL_Legend* legend = ReadLegend(list, 704, e.b);
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(legend->m_legendFlags, 0x0115);
  EXPECT_EQ(legend->m_mapType, 1081);
  EXPECT_EQ(legend->m_nSamples, 4);
  EXPECT_EQ(legend->m_nColumns, 2);
  EXPECT_EQ(legend->m_format.digits, 2);
  EXPECT_EQ(legend->m_pItems->GetOwnerKind(), DLO_COMPOSITE);
  EXPECT_EQ(legend->m_pItems->GetOwner(), legend);
  ASSERT_NE(legend->GetFrame(), nullptr);
  EXPECT_EQ(legend->GetFrame()->m_kind, DOK_ROUNDRECT);
  ASSERT_NE(legend->GetTitleText(), nullptr);
  EXPECT_STREQ(legend->GetTitleText()->m_text.c_str(), "Legend of States");
  EXPECT_EQ(legend->GetFirstText(), legend->GetTitleText());
  GRECT frame;
  ASSERT_TRUE(legend->GetFrameRect(&frame));
  EXPECT_EQ(frame.right, 200);
  GPOINT corners[4];
  ASSERT_EQ(legend->GetFrameCorners(corners), 4);
  EXPECT_EQ(corners[2].x, 200);
  EXPECT_EQ(corners[2].y, 100);

  list.m_state = 0;
  legend->m_pItems->m_state = 0;
  // The legend's own fields and its frame come back as they were; a text's
  // extent is measured again when it is read, so its bounds may change.
  const std::vector<unsigned char> written = lxtest::WriteList(list, false);
  const size_t textStart = LegendFile(704, 0x0115, 1081, {}).b.size() - 4;  // less the two guards
  ASSERT_GT(written.size(), textStart);
  EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.begin() + static_cast<long>(textStart)),
            std::vector<unsigned char>(e.b.begin(), e.b.begin() + static_cast<long>(textStart)));
  // What was written reads back and writes the same bytes again.
  CDisplayList again(DLO_NONE, nullptr);
  DL_Legend* copy = ReadLegend(again, 704, written);
  ASSERT_NE(copy, nullptr);
  again.m_state = 0;
  copy->m_pItems->m_state = 0;
  EXPECT_EQ(lxtest::WriteList(again, false), written);
}

TEST(LegendRecord, OldFilesByVersion)
{
  struct Case {
    int version;
    unsigned flags;
    unsigned mapType;
    std::vector<std::string> texts;
    unsigned wantFlags;
    std::vector<std::string> wantTexts;
    int wantColumns;
  };
  const Case cases[] = {
      // Before 500 a title under 0x0020 kept its second line in the third item.
      {450, 0x0031, 1083, {"Legend of", "States", "Pie"}, 0x0010, {"Legend of\r\nStates", "Pie"}, 1},
      // 0x0020 without a title bit: the title bit is set, nothing merged.
      {450, 0x0020, 1083, {"Legend of", "Pie"}, 0x0010, {"Legend of", "Pie"}, 1},
      {450, 0x0004, 1083, {"A", "B"}, 0x0004, {"A", "B"}, 1},
      // The classed kinds before 700 draw without the column caption.
      {650, 0x0011, 1089, {"Flows"}, 0x2011, {"Flows"}, 2},
      {650, 0x0011, 1083, {"Pies"}, 0x0011, {"Pies"}, 2},
      {599, 0x0011, 1081, {"Hatch"}, 0x2011, {"Hatch"}, 1},
      {700, 0x0011, 1089, {"Flows"}, 0x0011, {"Flows"}, 2},
  };
  for (const Case& c : cases) {
    CDisplayList list(DLO_NONE, nullptr);
    DL_Legend* legend = ReadLegend(list, c.version, LegendFile(c.version, c.flags, c.mapType, c.texts).b);
    ASSERT_NE(legend, nullptr) << c.version;
    EXPECT_EQ(legend->m_legendFlags, c.wantFlags) << c.version << " " << c.flags;
    EXPECT_EQ(ItemTexts(legend), c.wantTexts) << c.version << " " << c.flags;
    EXPECT_EQ(legend->m_nColumns, c.wantColumns) << c.version;
    EXPECT_EQ(legend->m_pItems->GetCount(), static_cast<INT_PTR>(1 + c.wantTexts.size())) << c.version;
  }
}

TEST(LegendRecord, CutRecordIsRefusedAndNothingStays)
{
  const RecordBytes e = LegendFile(704, 0x0115, 1081, {"Legend of States"});
  for (size_t cut : {size_t{3}, size_t{40}, size_t{150}}) {
    std::vector<unsigned char> bytes(e.b.begin(), e.b.end() - static_cast<long>(cut));
    CDisplayList list(DLO_NONE, nullptr);
    EXPECT_NE(lxtest::ReadList(list, bytes, false), -1) << cut;
    EXPECT_EQ(list.GetCount(), 0) << cut;
  }
}

TEST(LegendObject, BoundsFollowTheFrameOrAllItems)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Legend* legend = ReadLegend(list, 704, LegendFile(704, 0x0011, 1081, {"Title far right"}).b);
  ASSERT_NE(legend, nullptr);
  // An item beyond the frame counts only when every item is asked.
  DL_Text* title = legend->GetTitleText();
  title->m_anchor.x = 400;
  title->ComputeBounds();
  legend->UpdateBounds(false, false, false, false, false, true);
  EXPECT_EQ(legend->m_bounds.right, legend->GetFrame()->m_bounds.right);
  legend->UpdateBounds(true, true, true, true, true, true);
  EXPECT_GT(legend->m_bounds.right, 400);
  EXPECT_STREQ(legend->GetTypeName().c_str(), "Legend");
  CString info;
  EXPECT_EQ(legend->GetInfoValue(5, info, nullptr), 2);
  EXPECT_EQ(legend->GetInfoValue(7, info, nullptr), 4);
  EXPECT_EQ(legend->GetInfoValue(8, info, nullptr), 0);
  EXPECT_STREQ(info.c_str(), "4");
  EXPECT_TRUE(legend->SupportsAttribute(13));
  EXPECT_FALSE(legend->SupportsAttribute(1));
}


}  // namespace
