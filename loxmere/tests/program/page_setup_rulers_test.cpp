// The program as it starts: File > Page Setup... gives the map a new paper,
// and the rulers of its window count again from the new page's corner;
// Undo puts them back with the old paper.
#include <gtest/gtest.h>

#include "afx/Controls.h"
#include "afx/Wnd.h"
#include "document/PlotDoc.h"
#include "mapview/PlotView.h"
#include "mapview/Rulers.h"
#include "program_fixture.h"

namespace {

class PageSetupRulers : public lxtest::ProgramFixture {};

TEST_F(PageSetupRulers, ANewPaperMovesTheRulersOriginToItsCorner)
{
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->GetHorizontalRuler(), nullptr);
  ASSERT_NE(view->GetVerticalRuler(), nullptr);
  view->ShowRulers(true);
  const RECT before = doc->GetPageRect();
  ASSERT_EQ(view->GetHorizontalRuler()->GetOrigin(), before.left);
  ASSERT_EQ(view->GetVerticalRuler()->GetOrigin(), before.bottom);
  AfxQueueModalAction([](CWnd* w) {
    static_cast<CComboBox*>(w->GetDlgItem(2244))->SetCurSel(3);  // Legal
    w->SendMessage(WM_COMMAND, MAKEWPARAM(2244, CBN_SELCHANGE), 0);
    w->CheckRadioButton(105, 106, 106);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(106, BN_CLICKED), 0);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(1004, 0), 0);
  AfxPumpMessages();
  AfxClearModalActions();
  const RECT after = doc->GetPageRect();
  ASSERT_NE(after.left, before.left);
  ASSERT_NE(after.bottom, before.bottom);
  EXPECT_EQ(view->GetHorizontalRuler()->GetOrigin(), after.left);
  EXPECT_EQ(view->GetVerticalRuler()->GetOrigin(), after.bottom);
  // Undo puts the old paper back, and the rulers with it
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(57643, 0), 0);
  AfxPumpMessages();
  ASSERT_EQ(doc->GetPageRect().left, before.left);
  EXPECT_EQ(view->GetHorizontalRuler()->GetOrigin(), before.left);
  EXPECT_EQ(view->GetVerticalRuler()->GetOrigin(), before.bottom);
  doc->SetModifiedFlag(false);
}

}  // namespace
