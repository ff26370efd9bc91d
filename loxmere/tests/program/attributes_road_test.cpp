// Boundary > Multi-Assign Attributes and Boundary > Redefine Attributes in
// the program's real windows, off screen, over the sample states with their
// data file linked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/WinDefs.h"
#include "app/MainFrame.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

class AttributesRoad : public lxtest::StatesFixture {
 protected:
  // The states with these PIDs selected alone, in list order.
  std::vector<DL_Area*> SelectStates(const std::vector<std::string>& pids)
  {
    CDisplayList* list = layer->GetDisplayList();
    list->DeselectAll(false, false);
    std::vector<DL_Area*> chosen;
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
        if (DL_Text* label = a->GetPIDLabel())
          for (const std::string& pid : pids)
            if (label->m_text == pid.c_str()) {
              a->Select(0, false, false);
              chosen.push_back(a);
            }
    return chosen;
  }
  static std::vector<std::string> Attribute1(const std::vector<DL_Area*>& areas)
  {
    std::vector<std::string> out;
    for (DL_Area* a : areas)
      out.emplace_back(a->GetAttrib1().GetString());
    return out;
  }
};

// Three states selected; the dialog says the PIDs are there already and
// leaves them alone; Attribute 1 with "A", 1 and "x" numbers the states in
// the layer's order, in one undo step "Edit Properties" that Edit > Undo
// takes back.
TEST_F(AttributesRoad, MultiAssignNumbersTheSelectedStatesInOneStep)
{
  const std::vector<DL_Area*> states = SelectStates({"KS", "NE", "OK"});
  ASSERT_EQ(states.size(), 3u);
  std::string pidStatus;
  bool pidChecked = true;
  ChooseFromMenu("Boundary", 1196, {[&](CWnd* d) {
                   CString text;
                   d->GetDlgItemText(110, text);
                   pidStatus = text.GetString();
                   pidChecked = d->IsDlgButtonChecked(105) != 0;
                   for (UINT box : {106u, 108u, 109u})
                     d->CheckDlgButton(box, 0);
                   d->CheckDlgButton(107, 1);
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);
                   d->SetDlgItemText(127, "A");
                   d->SetDlgItemText(121, "1");
                   d->SetDlgItemText(117, "x");
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  EXPECT_EQ(pidStatus, "Some selected objects have been assigned PID already.");
  EXPECT_FALSE(pidChecked);
  EXPECT_EQ(Attribute1(states), (std::vector<std::string>{"A1x", "A2x", "A3x"}));
  EXPECT_EQ(std::string(states[0]->GetPIDLabel()->m_text.GetString()), "KS") << "the PIDs stay";
  EXPECT_NE(UndoMenuText().find("Edit Properties"), std::string::npos) << UndoMenuText();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  EXPECT_EQ(Attribute1(states), (std::vector<std::string>{"", "", ""}));
}

// Attribute 1 redefined from the worksheet's "Name" column: each selected
// state takes the name in its own row.
TEST_F(AttributesRoad, RedefineFillsAnAttributeFromAWorksheetColumn)
{
  const std::vector<DL_Area*> states = SelectStates({"KS", "CO"});
  ASSERT_EQ(states.size(), 2u);
  std::vector<std::string> entries;
  ChooseFromMenu("Boundary", 1119, {[&](CWnd* d) {
                   auto* available = static_cast<CListBox*>(d->GetDlgItem(100));
                   ASSERT_NE(available, nullptr);
                   int name = -1;
                   for (int i = 0; i < available->GetCount(); ++i) {
                     CString text;
                     available->GetText(i, text);
                     entries.emplace_back(text.GetString());
                     if (entries.back().find(": Name") != std::string::npos)
                       name = i;
                   }
                   ASSERT_GE(name, 0);
                   available->SetCurSel(name);
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), 0);
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);  // Redefine attribute 1 >
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0], "PID") << "the states' own attributes come first";
  EXPECT_NE(std::find(entries.begin(), entries.end(), "Column B: Name"), entries.end())
      << ::testing::PrintToString(entries);
  for (DL_Area* state : states) {
    const std::string pid = state->GetPIDLabel()->m_text.GetString();
    EXPECT_EQ(std::string(state->GetAttrib1().GetString()), pid == "KS" ? "Kansas" : "Colorado") << pid;
  }
  EXPECT_NE(UndoMenuText().find("Edit Properties"), std::string::npos) << UndoMenuText();
}

}  // namespace
