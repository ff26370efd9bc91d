// "Create Data" over the states linked to a layer of square areas: the
// dialog's kinds and columns, the counts written into a new column, and
// the refusals.
#include <gtest/gtest.h>

#include "afx/Dialog.h"
#include "linkcommands/CreateData.h"
#include "linkcommands/tests/states_fixture.h"

namespace {

class CreateDataTest : public linkcmdtest::StatesLayerFixture {
 protected:
  static CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
  static std::string Item(CComboBox* combo, int i)
  {
    CString s;
    combo->GetLBText(i, s);
    return static_cast<const char*>(s);
  }
};

TEST_F(CreateDataTest, CountsOfEachValueGoIntoTheNewColumn)
{
  GetCreateDataChoices() = CreateDataChoices();
  std::string kinds[2], fresh, label;
  int outputSelected = -1;
  bool allEnabledForKind0 = true;
  AfxQueueModalAction([&](CWnd* dlg) {
    kinds[0] = Item(Combo(dlg, 100), 0);
    kinds[1] = Item(Combo(dlg, 100), 1);
    fresh = Item(Combo(dlg, 102), Combo(dlg, 102)->GetCount() - 1);
    outputSelected = Combo(dlg, 102)->GetCurSel();
    allEnabledForKind0 = dlg->GetDlgItem(104)->IsWindowEnabled();
    // kind 1 with its PID column as the output: 5232, the dialog stays
    Combo(dlg, 100)->SetCurSel(1);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE), 0);
    CString text;
    dlg->GetDlgItemText(105, text);
    label = static_cast<const char*>(text);
    Combo(dlg, 101)->SetCurSel(0);
    Combo(dlg, 102)->SetCurSel(0);
    ui.dialogs.clear();
    static_cast<CDialog*>(dlg)->OnOK();
    EXPECT_EQ(ui.dialogs.size(), 1u);
    if (!ui.dialogs.empty()) {
      EXPECT_EQ(ui.dialogs[0].text, "Output column must be different from PID column");
    }
    // kind 0 over the Rings column into the new column
    Combo(dlg, 100)->SetCurSel(0);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE), 0);
    Combo(dlg, 101)->SetCurSel(5);
    Combo(dlg, 102)->SetCurSel(outputSelected);
    static_cast<CDialog*>(dlg)->OnOK();
  });
  ASSERT_TRUE(CreateDataCmd(nullptr));
  EXPECT_EQ(kinds[0], "Counts of each unique data value from input data column");
  EXPECT_EQ(kinds[1], "Point counts within each area");
  EXPECT_EQ(fresh, "Column G: Currently No Data");
  EXPECT_EQ(outputSelected, 6);
  EXPECT_FALSE(allEnabledForKind0);
  EXPECT_EQ(label, "P&ID column:");
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 0, 6), "Counts of Each Unique Data Value");
  // Rings: Alabama (row 1) has 2 rings, as have 9 states of the file
  int twos = 0;
  for (int r = 1; r <= 49; ++r)
    twos += linktest::CellText(layer->m_pWorksheet, r, 5) == "2" ? 1 : 0;
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 1, 6), std::to_string(twos));
  EXPECT_EQ(GetCreateDataChoices().inputColumn, 5) << "remembered";
}

TEST_F(CreateDataTest, AnEmptyWorksheetIsRefused)
{
  layer->ReleaseWorksheets(false);
  ui.dialogs.clear();
  EXPECT_FALSE(CreateDataCmd(nullptr));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Worksheet must not be empty");
}

}  // namespace
