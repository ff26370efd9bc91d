// Analysis > Query Map Data on a pie map of the states' farms, forest and
// water: "Data statistics:" lists the three variables; the one chosen is
// offered again when the dialog ends with OK, not when it is cancelled.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "linkcommands/QueryMapData.h"
#include "mapview/StatusBar.h"
#include "panes/ObjectManagerBar.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;

// The dialog set to Select, over every kind, the `count` objects nearest the
// value of `method` (0 the minimum, 1 the maximum).
void SelectNearest(CWnd* d, int method, const char* count)
{
  auto* kinds = static_cast<CListBox*>(d->GetDlgItem(109));
  for (int i = 0; i < kinds->GetCount(); ++i)
    kinds->SetSel(i, TRUE);
  Command(d, 109, LBN_SELCHANGE);
  static_cast<CComboBox*>(d->GetDlgItem(108))->SetCurSel(0);  // Select
  Command(d, 108, CBN_SELCHANGE);
  static_cast<CComboBox*>(d->GetDlgItem(102))->SetCurSel(method);
  Command(d, 102, CBN_SELCHANGE);
  d->SetDlgItemText(107, count);
}

class QueryMapDataVariable : public lxtest::StatesFixture {
 protected:
  void SetUp() override
  {
    lxtest::StatesFixture::SetUp();
    if (HasFatalFailure())
      return;
    CQueryMapDataDlg::s_variable = 0;  // as a program run starts
    MapCommand(MAP_PIE, [](CWnd* d) {
      lxtest::ChooseChartColumns(d, 108);
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_EQ(layer->GetMapType(), MAP_PIE);
  }
  void TearDown() override
  {
    CQueryMapDataDlg::s_variable = 0;
    if (doc)
      doc->SetModifiedFlag(false);
    lxtest::StatesFixture::TearDown();
  }
  // The dialog opened: the variable it shows, then `choose` is selected and
  // the dialog ends with `end` (OK selects the state nearest the minimum).
  int Query(int choose, int end)
  {
    int shown = -1;
    AfxQueueModalAction([&](CWnd* d) {
      auto* variables = static_cast<CComboBox*>(d->GetDlgItem(117));
      shown = variables->GetCurSel();
      variables->SetCurSel(choose);
      Command(d, 117, CBN_SELCHANGE);
      if (end == IDOK)
        SelectNearest(d, 0, "1");  // the state nearest the minimum
      Command(d, end, BN_CLICKED);
      auto* dialog = static_cast<CDialog*>(d);
      if (dialog->m_nModalResult == -1) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->EndDialog(IDCANCEL);
      }
    });
    EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1121));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
    return shown;
  }
};

TEST_F(QueryMapDataVariable, TheVariableChosenIsKeptOnlyByOk)
{
  EXPECT_EQ(Query(2, IDCANCEL), 0);
  EXPECT_EQ(Query(1, IDOK), 0) << "the cancelled choice is not kept";
  EXPECT_EQ(Query(0, IDCANCEL), 1) << "the choice of the last OK";
  EXPECT_EQ(Query(1, IDCANCEL), 1);
}

// The query's Select while the Object Manager shows the layer: the rows of
// the objects it selected are the selected rows, and the status bar counts
// them.
TEST_F(QueryMapDataVariable, TheObjectManagerShowsWhatTheQuerySelected)
{
  CObjectManagerBar* pane = ShowObjectManager();
  ASSERT_NE(pane, nullptr);
  AfxQueueModalAction([](CWnd* d) {
    SelectNearest(d, 1, "3");  // the three states nearest the maximum
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1121));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  CObjectListCtrl& grid = pane->List();
  int selectedObjects = 0, rowsOfSelected = 0, selectedRows = 0;
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    DisplayObject* o = grid.GetRowObject(r);
    const bool rowSelected = grid.IsRowSelected(r);
    selectedObjects += o->IsSelected();
    rowsOfSelected += o->IsSelected() && rowSelected;
    selectedRows += rowSelected;
  }
  EXPECT_EQ(selectedObjects, 3);
  EXPECT_EQ(rowsOfSelected, 3);
  EXPECT_EQ(selectedRows, 3);
  CMapStatusBar* bar = GetMapStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(std::string(bar->GetPaneText(0).c_str()), "3 Objects Selected");
}

}  // namespace
