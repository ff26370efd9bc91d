// Boundary > Multi-Assign Attributes and Boundary > Redefine Attributes in
// the program's real windows, off screen, over the sample states with their
// data file linked.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Wnd.h"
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
                   lxtest::AnswerMultiAssign(d, 107, "A", "1", "x");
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

namespace {

std::vector<std::string> g_boxes;  // the message boxes shown: "caption: text"
int RecordBox(const char* text, const char* caption, UINT)
{
  g_boxes.emplace_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
  return IDOK;
}

std::set<std::string> SelectedPids(PlotLayer* layer)
{
  std::set<std::string> pids;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION p = list->GetHeadPosition(); p;)
    if (DisplayObject* o = list->GetNextObject(p); o->IsSelected() && o->GetPIDLabel())
      pids.insert(o->GetPIDLabel()->m_text.GetString());
  return pids;
}

// Analysis > Bordering Neighbors with Kansas selected: the "Area And
// Neighbors" dialog opens and the states around Kansas are selected with
// it; an island has none, and the message names its state.
TEST_F(AttributesRoad, BorderingNeighborsSelectTheStatesAroundTheArea)
{
  g_boxes.clear();
  const AfxMessageBoxHook oldHook = AfxSetMessageBoxHook(&RecordBox);
  struct Restore {
    AfxMessageBoxHook hook;
    ~Restore() { AfxSetMessageBoxHook(hook); }
  } restore{oldHook};
  ASSERT_EQ(SelectStates({"KS"}).size(), 1u);
  std::string caption;
  ChooseFromMenu("Analysis", 1240, {[&](CWnd* d) {
                   CString text;
                   d->GetWindowText(text);
                   caption = text.GetString();
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                 }});
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  EXPECT_EQ(caption, "Area And Neighbors");
  EXPECT_EQ(SelectedPids(layer), (std::set<std::string>{"CO", "KS", "MO", "NE", "OK"}));

  // an area whose bounds meet no other area's (an island)
  CDisplayList* list = layer->GetDisplayList();
  std::vector<DL_Area*> areas;
  for (POSITION p = list->GetHeadPosition(); p;)
    if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
      areas.push_back(a);
  DL_Area* island = nullptr;
  for (DL_Area* a : areas) {
    bool alone = true;
    for (DL_Area* b : areas)
      if (b != a && !(b->m_bounds.right < a->m_bounds.left || b->m_bounds.left > a->m_bounds.right ||
                      b->m_bounds.bottom < a->m_bounds.top || b->m_bounds.top > a->m_bounds.bottom))
        alone = false;
    if (alone && a->GetPIDLabel()) {
      island = a;
      break;
    }
  }
  ASSERT_NE(island, nullptr);
  list->DeselectAll(false, false);
  island->Select(0, false, false);
  const std::string pid = island->GetPIDLabel()->m_text.GetString();
  g_boxes.clear();
  bool listed = false;
  AfxQueueModalAction([&listed](CWnd* d) {
    listed = true;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1240));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_FALSE(listed);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].substr(g_boxes[0].find(": ") + 2), pid + " doesn't have any neighbors");
}

}  // namespace
