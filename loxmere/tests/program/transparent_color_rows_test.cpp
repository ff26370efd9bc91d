// Image > Select Transparent Colors... on a bitmap of the program's first
// map: the rows of the "Select Transparent Color" dialog as Add, Delete and
// Delete All change them, the limit of 256 colours, and what Apply stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "objects/tests/image_test_support.h"
#include "program_fixture.h"
#include "tools/TransparentColorTool.h"

namespace {

constexpr COLORREF kA = RGB(10, 20, 30), kB = RGB(40, 50, 60), kC = RGB(70, 80, 90);

class TransparentColorRows : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    CurrentDocScope scope(doc, view);
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    bitmap = CreateBitmapObject(list, lxtest::ImageOfDib(lxtest::PackedDib(4, 4, 24, 0x80)), nullptr,
                                GRECT{2000, 2000, 6000, 6000}, 0);
    ASSERT_NE(bitmap, nullptr);
    list->DeselectAll(false, false);
    bitmap->Select(0, false, false);
    AfxPumpMessages();
  }
  // The command from the main frame, as its menu sends it.
  CTransparentColorDlg* Open()
  {
    frame->SendMessage(WM_COMMAND, 1149, 0);
    AfxPumpMessages();
    auto* tool = dynamic_cast<CTransparentColorTool*>(doc->GetCurrentTool());
    return tool ? &tool->Dialog() : nullptr;
  }
  void Press(CTransparentColorDlg* dlg, int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Three rows A, B, C.
  void ThreeRows(CTransparentColorDlg* dlg)
  {
    Press(dlg, 101);  // Delete All
    for (COLORREF c : {kA, kB, kC}) {
      Press(dlg, 100);  // Add
      dlg->SetPickedColor(c);
    }
    ASSERT_EQ(dlg->Colors(), (std::vector<COLORREF>{kA, kB, kC}));
  }
  DL_Bitmap* bitmap = nullptr;
};

TEST_F(TransparentColorRows, TheTwoHundredFiftySeventhColourIsRefused)
{
  CTransparentColorDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  for (int i = 0; i < kMaxTransparentColors; ++i)
    Press(dlg, 100);
  ASSERT_EQ(dlg->Colors().size(), 256u);
  EXPECT_EQ(dlg->GetSelectedRow(), 255);
  ui.dialogs.clear();
  Press(dlg, 100);
  EXPECT_EQ(dlg->Colors().size(), 256u) << "nothing is added";
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Number of transparent colors are limited to 256");
  Press(dlg, IDOK);
  EXPECT_EQ(bitmap->m_nTransparentColors, 256);
}

TEST_F(TransparentColorRows, DeleteMovesTheLaterRowsUpAndAnAddedRowShowsWhatItsEntryHeld)
{
  CTransparentColorDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  struct Case {
    int selected;
    std::vector<COLORREF> left;
    int selectedAfter;
  };
  for (const Case& c : {Case{0, {kB, kC}, 0}, Case{1, {kA, kC}, 1}, Case{2, {kA, kB}, 1}}) {
    SCOPED_TRACE(c.selected);
    ThreeRows(dlg);
    dlg->SelectRow(c.selected);
    Press(dlg, 102);  // Delete
    EXPECT_EQ(dlg->Colors(), c.left);
    EXPECT_EQ(dlg->GetSelectedRow(), c.selectedAfter);
    // The third entry still holds C: a row added now shows it.
    Press(dlg, 100);
    ASSERT_EQ(dlg->Colors().size(), 3u);
    EXPECT_EQ(dlg->Colors()[2], kC);
    EXPECT_EQ(dlg->GetSelectedRow(), 2);
  }
  // Delete All clears every entry: an added row is black.
  Press(dlg, 101);
  EXPECT_TRUE(dlg->Colors().empty());
  Press(dlg, 100);
  EXPECT_EQ(dlg->Colors(), (std::vector<COLORREF>{RGB(0, 0, 0)}));
}

TEST_F(TransparentColorRows, AnEmptiedListAppliedLeavesTheBitmapWithoutColours)
{
  bitmap->m_nTransparentColors = 2;
  bitmap->m_pTransparentColors = static_cast<COLORREF*>(std::malloc(2 * sizeof(COLORREF)));
  bitmap->m_pTransparentColors[0] = kA;
  bitmap->m_pTransparentColors[1] = kB;
  CTransparentColorDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->Colors(), (std::vector<COLORREF>{kA, kB}));
  EXPECT_EQ(dlg->GetSelectedRow(), 1) << "the last row is selected on opening";
  Press(dlg, 101);    // Delete All
  Press(dlg, 12321);  // Apply
  EXPECT_EQ(bitmap->m_nTransparentColors, 0);
  EXPECT_EQ(bitmap->m_pTransparentColors, nullptr);
  Press(dlg, IDCANCEL);
  EXPECT_EQ(bitmap->m_nTransparentColors, 0) << "Cancel after Apply keeps what was applied";
  EXPECT_EQ(dynamic_cast<CTransparentColorTool*>(doc->GetCurrentTool()), nullptr);
}

}  // namespace
