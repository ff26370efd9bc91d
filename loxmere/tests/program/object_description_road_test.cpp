// The "Object Descriptions" page of one selected state's properties sheet
// (command 1062 of the map window), off screen over the sample states.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "panes/ObjectProperties.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

class ObjectDescriptionRoad : public lxtest::StatesFixture {
 protected:
  // The state of that PID selected alone.
  DL_Area* SelectState(const char* pid)
  {
    CDisplayList* list = layer->GetDisplayList();
    list->DeselectAll(false, false);
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
        if (a->GetPIDLabel() && a->GetPIDLabel()->m_text == pid) {
          a->Select(0, false, false);
          return a;
        }
    return nullptr;
  }
  // Command 1062 with the steps on the sheet's first page, then OK.
  void EditOnDescriptionPage(std::function<void(CWnd*)> steps)
  {
    bool shown = false;
    AfxQueueModalAction([&](CWnd* d) {
      auto* sheet = dynamic_cast<CObjectPropSheet*>(d);
      ASSERT_NE(sheet, nullptr);
      sheet->SetActivePage(0);
      CWnd* page = sheet->GetActivePage();
      ASSERT_EQ(page, &sheet->DescriptionPage());
      shown = true;
      steps(page);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    view->SendMessage(WM_COMMAND, 1062, 0);
    AfxPumpMessages();
    EXPECT_TRUE(shown);
    AfxClearModalActions();
  }
};

// An area's labels are placed only in relation to its bounds; "above" and a
// new Attribute 1 are one "Edit Properties" step that Edit > Undo takes
// back whole.
TEST_F(ObjectDescriptionRoad, APlaceAndAnAttributeAreOneStep)
{
  DL_Area* kansas = SelectState("KS");
  ASSERT_NE(kansas, nullptr);
  DL_Text* label = kansas->GetPIDLabel();
  const WORD place = label->m_labelFlags & 0xF0;
  ASSERT_NE(place, 0x40);
  const int steps = doc->m_nUndoCount;
  int methods = -1;
  bool methodEnabled = true;
  EditOnDescriptionPage([&](CWnd* page) {
    EXPECT_EQ(lxtest::Text(page, 100), "KS");
    auto* method = static_cast<CComboBox*>(page->GetDlgItem(120));
    methods = method->GetCount();
    methodEnabled = method->IsWindowEnabled();
    EXPECT_TRUE(page->GetDlgItem(110)->IsWindowEnabled());
    lxtest::Command(page, 110, BN_CLICKED);  // above
    page->SetDlgItemText(102, "wheat");
  });
  EXPECT_EQ(methods, 1) << "an area offers no placement along a curve";
  EXPECT_FALSE(methodEnabled);
  EXPECT_EQ(label->m_labelFlags & 0xF0, 0x40);
  EXPECT_STREQ(kansas->GetAttrib1().GetString(), "wheat");
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  EXPECT_EQ(label->m_labelFlags & 0xF0, place);
  EXPECT_STREQ(kansas->GetAttrib1().GetString(), "");
}

// OK with the texts as they were records nothing; the PID and SID cleared on
// the page take their labels away (nothing is left to place), and a PID
// typed for a state without one makes its label.
TEST_F(ObjectDescriptionRoad, TheSameTextsRecordNothingAndAClearedPidTakesTheLabel)
{
  DL_Area* kansas = SelectState("KS");
  ASSERT_NE(kansas, nullptr);
  const int steps = doc->m_nUndoCount;
  EditOnDescriptionPage([](CWnd* page) { page->SetDlgItemText(100, "KS"); });
  EXPECT_EQ(doc->m_nUndoCount, steps);
  ASSERT_NE(kansas->GetPIDLabel(), nullptr);

  ASSERT_NE(kansas->GetSIDLabel(), nullptr);
  bool disabled = false, withSid = false;
  EditOnDescriptionPage([&](CWnd* page) {
    page->SetDlgItemText(100, "");
    lxtest::Command(page, 100, EN_KILLFOCUS);
    withSid = page->GetDlgItem(110)->IsWindowEnabled();
    page->SetDlgItemText(101, "");
    lxtest::Command(page, 101, EN_KILLFOCUS);
    disabled = !page->GetDlgItem(110)->IsWindowEnabled() && !page->GetDlgItem(125)->IsWindowEnabled();
  });
  EXPECT_TRUE(withSid) << "the SID is still to place";
  EXPECT_TRUE(disabled) << "no ID is left to place";
  EXPECT_EQ(kansas->GetPIDLabel(), nullptr);
  EXPECT_EQ(kansas->GetSIDLabel(), nullptr);
  EXPECT_EQ(doc->m_nUndoCount, steps + 1);

  bool enabled = false;
  EditOnDescriptionPage([&](CWnd* page) {
    page->SetDlgItemText(100, "SUN");
    lxtest::Command(page, 100, EN_KILLFOCUS);
    enabled = page->GetDlgItem(110)->IsWindowEnabled();
  });
  EXPECT_TRUE(enabled);
  ASSERT_NE(kansas->GetPIDLabel(), nullptr);
  EXPECT_STREQ(kansas->GetPIDLabel()->m_text.c_str(), "SUN");
}

}  // namespace
