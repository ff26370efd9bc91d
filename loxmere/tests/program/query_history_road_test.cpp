// The map window's Query command on the imported, linked states, as a user
// runs it: a Where text over the linked data selects the states it names,
// and the next Query dialog offers that text again under "Query History".
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "states_fixture.h"

namespace {

// The control id goes in the low word and the notification code in the high word; SendMessage
// returns only after the handler has run.
void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class QueryHistoryRoad : public lxtest::StatesFixture {
 protected:
  // The action is queued before the command is sent, because the dialog runs inside SendMessage.
  // An action still pending afterwards means no dialog took it; clearing it keeps it from
  // answering a later one.
  void Query(AfxModalAction dialog)
  {
    AfxQueueModalAction(std::move(dialog));
    view->SendMessage(WM_COMMAND, 1120, 0);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }
  // Several areas may share a PID, and the set keeps it once; areas without a PID label are
  // skipped.
  std::set<std::string> SelectedStates()
  {
    std::set<std::string> ids;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
        if (a->IsSelected() && a->GetPIDLabel())
          ids.insert(a->GetPIDLabel()->m_text.str());
    return ids;
  }
};

TEST_F(QueryHistoryRoad, AWhereTextSelectsItsStatesAndComesBackFromTheHistory)
{
  Query([](CWnd* d) {
    auto* actions = static_cast<CComboBox*>(d->GetDlgItem(101));
    actions->SetCurSel(0);  // Select
    // SetCurSel sends no notification itself, so the dialog is told of the choice here.
    Command(d, 101, CBN_SELCHANGE);
    auto* kinds = static_cast<CListBox*>(d->GetDlgItem(120));
    for (int i = 0; i < kinds->GetCount(); ++i)
      kinds->SetSel(i, true);
    d->SetDlgItemText(112, "  [Rings] > 3 ");
    Command(d, IDOK, BN_CLICKED);
  });
  EXPECT_EQ(SelectedStates(), (std::set<std::string>{"CA", "FL", "GA", "LA", "MA", "MD", "ME", "NC", "NJ", "NY",
                                                     "RI", "SC", "TX", "VA", "WA"}))
      << (ui.dialogs.empty() ? std::string("no message") : ui.dialogs.back().text);

  std::string offered, where;
  Query([&](CWnd* d) {
    // Emptied first, so that text read back below must come from the history.
    d->SetDlgItemText(112, "");
    // Queued before button 124 is pressed, since the history dialog opens and closes within that
    // Command call.
    AfxQueueModalAction([&](CWnd* h) {
      auto* list = static_cast<CListBox*>(h->GetDlgItem(100));
      if (list->GetCount() > 0) {
        CString t;
        list->GetText(0, t);
        offered = static_cast<const char*>(t);
      }
      Command(h, IDOK, BN_CLICKED);
    });
    Command(d, 124, BN_CLICKED);
    CString t;
    d->GetDlgItemText(112, t);
    where = static_cast<const char*>(t);
    // Cancelled, as only the offered text matters here.
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(offered, "[Rings] > 3") << "kept trimmed";
  EXPECT_EQ(where, "[Rings] > 3");
}

}  // namespace
