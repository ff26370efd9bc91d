// The Edit Value prompt reached from a class limit of the Hatch Map dialog
// in the started program: a number typed there becomes the class limit;
// text that is no number is read quietly, OK closes the prompt and the limit
// stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "maps/HatchMapDlg.h"
#include "thematic/ClassedAreaRecords.h"
#include "VoDivUze3/TableCtl.h"
#include "states_fixture.h"

namespace {

class ValuePromptRoad : public lxtest::StatesFixture {};

TEST_F(ValuePromptRoad, AClassLimitTakesANumberAndKeepsItsValueForTextThatIsNoNumber)
{
  bool reached = false;
  MapCommand(1081, [&](CWnd* d) {
    auto* dialog = dynamic_cast<CHatchMapDlg*>(d);
    ASSERT_NE(dialog, nullptr);
    auto command = [d](int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); };
    auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
    variable->SetCurSel(lxtest::RowNamed(variable, "Farms", true));
    command(100, CBN_SELCHANGE);
    d->SetDlgItemText(103, "5");
    command(103, EN_KILLFOCUS);
    AfxPumpMessages();
    auto* table = dynamic_cast<vkc::CTableCtl*>(d->GetDlgItem(108));
    ASSERT_NE(table, nullptr);
    HatchMapData* record = dialog->GetEditCopy();
    ASSERT_NE(record, nullptr);
    ASSERT_GE(record->GetClassCount(), 2);
    const double before = record->Classes()[0].max;
    // text that is no number: OK, no message, the limit as it was
    bool prompted = false;
    AfxQueueModalAction([&](CWnd* p) {
      prompted = true;
      CString title;
      p->GetWindowText(title);
      EXPECT_EQ(std::string(title), "Class Limit");
      p->SetDlgItemText(100, "many");
      p->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      if (CWnd::IsWindow(p->m_hWnd) && p->IsWindowVisible()) {
        ADD_FAILURE() << "the prompt stayed open";
        p->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
    });
    table->NotifyClick(0, 1, 0);
    AfxPumpMessages();
    ASSERT_TRUE(prompted);
    EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.back().text;
    EXPECT_EQ(record->Classes()[0].max, before);
    // a number: the limit, and the next class's minimum with it
    const double limit = before + 1;
    AfxQueueModalAction([limit](CWnd* p) {
      p->SetDlgItemText(100, std::to_string(limit).c_str());
      p->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    table->NotifyClick(0, 1, 0);
    AfxPumpMessages();
    EXPECT_DOUBLE_EQ(record->Classes()[0].max, limit);
    EXPECT_DOUBLE_EQ(record->Classes()[1].min, limit);
    reached = true;
    command(IDCANCEL, BN_CLICKED);
  });
  EXPECT_TRUE(reached);
}

}  // namespace
