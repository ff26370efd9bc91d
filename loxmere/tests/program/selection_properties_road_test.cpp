// The properties of the selection from the map window's command 1062 (the
// command the property inspector's dialog button sends): with nothing
// selected the sheet predefines the attributes of new objects, with several
// states selected it edits them all in one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "VoDivUze3/AttribDialogs.h"
#include "afx/CmdTarget.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

std::string Captions(CWnd* d)
{
  auto* sheet = static_cast<CPropertySheet*>(d);
  std::string captions;
  for (int i = 0; i < sheet->GetPageCount(); ++i)
    captions += std::string(static_cast<const char*>(sheet->GetPage(i)->m_strCaption)) + "|";
  return captions;
}

// The sheet's title and pages noted, the line page's style list set to its
// third entry (dots), then OK.
void ChooseDots(CWnd* sheet, std::string* title, std::string* captions)
{
  CString text;
  sheet->GetWindowText(text);
  *title = static_cast<const char*>(text);
  *captions = Captions(sheet);
  CWnd* page = static_cast<CPropertySheet*>(sheet)->GetActivePage();
  static_cast<CComboBox*>(page->GetDlgItem(vkc::IDC_LA_STYLE))->SetCurSel(2);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(vkc::IDC_LA_STYLE, CBN_SELCHANGE), 0);
  sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

class SelectionProperties : public lxtest::StatesFixture {
 protected:
  // The Edit menu's Undo item as the menu shows it.
  std::string UndoText()
  {
    CCmdUI state;
    state.m_nID = 57643;
    state.DoUpdate(frame, FALSE);
    return state.m_bEnabled && state.m_bTextChanged ? state.m_strText.GetString() : "";
  }
  // Command 1062 sent to the map window, the sheet it opens driven by
  // `sheet`.
  void Properties(AfxModalAction sheet)
  {
    AfxQueueModalAction(std::move(sheet));
    view->SendMessage(WM_COMMAND, MAKEWPARAM(1062, 0), 0);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }
  DL_Area* State(int nth)
  {
    CDisplayList* list = layer->GetDisplayList();
    int n = 0;
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
        if (n++ == nth)
          return a;
    return nullptr;
  }
};

TEST_F(SelectionProperties, NothingSelectedPredefinesTheLineOfNewObjectsWithoutAnUndoStep)
{
  layer->GetDisplayList()->DeselectAll(false, false);
  doc->SetModifiedFlag(false);
  const std::string undoBefore = UndoText();
  std::string title, captions;
  Properties([&](CWnd* d) { ChooseDots(d, &title, &captions); });
  EXPECT_EQ(title, "Predefine Properties");
  EXPECT_EQ(captions, "Line|Fill|Symbol|Text Properties|");
  EXPECT_EQ(doc->m_defLine.style, vkc::LS_DOT);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(UndoText(), undoBefore);
}

TEST_F(SelectionProperties, TwoSelectedStatesTakeTheLineInOneUndoStep)
{
  DL_Area* a = State(0);
  DL_Area* b = State(1);
  DL_Area* c = State(2);
  ASSERT_TRUE(a && b && c);
  CDisplayList* list = layer->GetDisplayList();
  list->DeselectAll(false, false);
  a->Select(0, false, false);
  b->Select(0, false, false);
  LINEBUNDLE before;
  c->GetLineBundle(&before);
  ASSERT_NE(before.style, vkc::LS_DOT);
  std::string title, captions;
  Properties([&](CWnd* d) { ChooseDots(d, &title, &captions); });
  EXPECT_EQ(title, "Properties");
  // the states carry ID labels: the label page follows line and fill
  EXPECT_EQ(captions, "Line|Fill|ID Position|");
  LINEBUNDLE line;
  for (DL_Area* o : {a, b}) {
    o->GetLineBundle(&line);
    EXPECT_EQ(line.style, vkc::LS_DOT);
  }
  c->GetLineBundle(&line);
  EXPECT_EQ(line.style, before.style);  // not selected
  EXPECT_EQ(UndoText(), "&Undo Edit Properties\tCtrl+Z");
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  for (DL_Area* o : {a, b}) {
    o->GetLineBundle(&line);
    EXPECT_EQ(line.style, before.style);
  }
}

// The sheet's "ID Position" page on two selected states: the position
// button "above, left" (111) places each state's PID label above its
// bounds, left of them, and "Show ID" shows the hidden labels, all in the
// sheet's one step, which Undo takes back.
TEST_F(SelectionProperties, TheIdPositionPagePlacesAndShowsTheStatesLabelsInOneStep)
{
  DL_Area* states[2] = {State(0), State(1)};
  ASSERT_TRUE(states[0] && states[1]);
  DL_Text* labels[2] = {states[0]->GetPIDLabel(), states[1]->GetPIDLabel()};
  ASSERT_TRUE(labels[0] && labels[1]);
  WORD placedBefore[2];
  RECT before[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(labels[i]->IsHidden()) << "the imported states' labels are hidden";
    placedBefore[i] = labels[i]->m_labelFlags & 0x1F4;
    ASSERT_NE(placedBefore[i] & 0xF0, 0x50);
    before[i] = labels[i]->m_bounds;
  }
  CDisplayList* list = layer->GetDisplayList();
  list->DeselectAll(false, false);
  states[0]->Select(0, false, false);
  states[1]->Select(0, false, false);
  const int steps = doc->m_nUndoCount;
  std::string captions, ids;
  Properties([&](CWnd* d) {
    captions = Captions(d);
    auto* sheet = static_cast<CPropertySheet*>(d);
    int at = -1;
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (std::string(static_cast<const char*>(sheet->GetPage(i)->m_strCaption)) == "ID Position")
        at = i;
    if (at < 0) {  // no page: the sheet is closed and the test fails below
      sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return;
    }
    sheet->SetActivePage(at);
    CWnd* page = sheet->GetActivePage();
    if (auto* names = dynamic_cast<CComboBox*>(page->GetDlgItem(119)))
      for (int i = 0; i < names->GetCount(); ++i) {
        CString text;
        names->GetLBText(i, text);
        ids += std::string(text.GetString()) + "|";
      }
    page->SendMessage(WM_COMMAND, MAKEWPARAM(111, BN_CLICKED), 0);
    if (auto* show = dynamic_cast<CButton*>(page->GetDlgItem(125)))
      show->SetCheck(BST_CHECKED);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(125, BN_CLICKED), 0);
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_EQ(captions, "Line|Fill|ID Position|");
  EXPECT_EQ(ids.rfind("PID|", 0), 0u) << ids;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(labels[i]->m_labelFlags & 0xF0, 0x50) << "above, left";
    EXPECT_FALSE(labels[i]->IsHidden());
    EXPECT_LE(std::min(labels[i]->m_bounds.left, labels[i]->m_bounds.right),
              std::min(states[i]->m_bounds.left, states[i]->m_bounds.right))
        << "its left edge no further right than the state's";
  }
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(labels[i]->IsHidden());
    EXPECT_EQ(labels[i]->m_labelFlags & 0x1F4, placedBefore[i]);
    EXPECT_EQ(labels[i]->m_bounds.left, before[i].left);
    EXPECT_EQ(labels[i]->m_bounds.top, before[i].top);
  }
}

}  // namespace
