// The Property Inspector's two settings in the program: "Display PI Info
// Area" chosen in Tools > Options makes the pane's tree again with (or
// without) its information area at once; the Auto Update box is kept in the
// same settings the rest of the program reads.
#include <gtest/gtest.h>

#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "inspector/PropertyInspectorPane.h"
#include "program_fixture.h"
#include "sheet_pages.h"
#include "shell/MapApp.h"
#include "VIDuvUzu/OptionTree.h"

namespace {

constexpr int kInfoAreaBox = 151;

class InspectorSettingsRoad : public lxtest::ProgramFixture {
 protected:
  // Tools > Options..., the info-area box of the General page set, OK.
  void SetInfoArea(bool on)
  {
    ChooseFromMenu("Tools", 1005, {[&](CWnd* w) {
                     auto* sheet = dynamic_cast<CPropertySheet*>(w);
                     ASSERT_NE(sheet, nullptr);
                     CPropertyPage* general = lxtest::PageHolding(sheet, kInfoAreaBox);
                     ASSERT_NE(general, nullptr);
                     general->CheckDlgButton(kInfoAreaBox, on ? BST_CHECKED : BST_UNCHECKED);
                     sheet->PressButton(PSBTN_OK);
                   }});
  }
  static bool TreeHasInfoArea(CPropertyInspectorPane* pane)
  {
    return (pane->Tree().GetTreeOptions() & vkpi::OT_OPTIONS_SHOWINFOWINDOW) != 0;
  }
};

TEST_F(InspectorSettingsRoad, TheInfoAreaChosenInOptionsIsShownAtOnce)
{
  CPropertyInspectorPane* pane = CPropertyInspectorPane::GetInstance();
  ASSERT_NE(pane, nullptr);
  ASSERT_FALSE(TreeHasInfoArea(pane));
  SetInfoArea(true);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "Display PI Info Area", 0), 1u);
  EXPECT_TRUE(TreeHasInfoArea(pane)) << "the tree is made again with its information area";
  ASSERT_NE(pane->Tree().GetSafeHwnd(), nullptr);
  EXPECT_EQ(pane->Tree().GetDlgCtrlID(), 100);
  EXPECT_EQ(pane->Tree().GetParent(), pane);
  SetInfoArea(false);
  EXPECT_FALSE(TreeHasInfoArea(pane));
  ASSERT_NE(pane->Tree().GetSafeHwnd(), nullptr);
}

TEST_F(InspectorSettingsRoad, AutoUpdateIsKeptInTheProgramsSettings)
{
  CPropertyInspectorPane* pane = CPropertyInspectorPane::GetInstance();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->AutoUpdateButton().GetCheck(), 1) << "on by default";
  pane->AutoUpdateButton().SetCheck(0);
  pane->SendMessage(WM_COMMAND, MAKEWPARAM(CPropertyInspectorPane::kAutoUpdateId, BN_CLICKED), 0);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "PI Auto Update", 1), 0u);
}

}  // namespace
