// The two-column table of an object's linked worksheet row: column names
// from the header row (letters where the header is empty or a number), and
// no table for a hidden object, one without a PID or an ID without a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspector/ObjectInfo.h"
#include "link/tests/link_support.h"
#include "objects/DL_Area.h"

namespace {

class ObjectDataInfoTest : public linktest::LinkFixture {
 protected:
  void TearDown() override
  {
    if (worksheet)
      layer->ReleaseWorksheets(false);
    LinkFixture::TearDown();
  }
  LXWksDoc* worksheet = nullptr;
};

TEST_F(ObjectDataInfoTest, TheRowOfTheObjectsIdWithColumnNames)
{
  worksheet = CreateWorksheetDocument();
  ASSERT_NE(worksheet, nullptr);
  linktest::Fill(worksheet, {{"ID", "Name", "5", ""}, {"A1", "North", "7", "x"}, {"A2", "South", "8", "y"}});
  layer->SetLinkedWorksheet(worksheet, 0, 0, "", "/data/s.csv", true);
  layer->m_idColumn = 0;
  DL_Area* a2 = AddArea("A2", 0);
  CString text = "kept";
  std::vector<int> widths = {4};
  ASSERT_TRUE(AppendObjectDataInfo(layer, 0, 0, 3, a2, text, widths));
  EXPECT_STREQ(text.GetString(),
               "Data Column\tData Value\r\nID\tA2\r\nName\tSouth\r\nColumn C\t8\r\nColumn D\ty\r\n");
  EXPECT_EQ(widths, (std::vector<int>{4, 11}));

  // nothing for an ID without a row, a hidden object, or no PID at all
  DL_Area* z9 = AddArea("Z9", 200);
  DL_Area* none = AddArea(nullptr, 400);
  text = "kept";
  EXPECT_FALSE(AppendObjectDataInfo(layer, 0, 0, 3, z9, text, widths));
  EXPECT_FALSE(AppendObjectDataInfo(layer, 0, 0, 3, none, text, widths));
  a2->m_flags |= DOF_HIDDEN;
  EXPECT_FALSE(AppendObjectDataInfo(layer, 0, 0, 3, a2, text, widths));
  EXPECT_STREQ(text.GetString(), "kept");
  EXPECT_EQ(widths.size(), 2u);
}

}  // namespace
