// The Object Manager pane of the started program over points put with the
// Point tool: a click, a Shift-click and a Ctrl-click on its rows select
// the map's objects from the first row clicked to the last, and take one
// out again; the check box of a row hides its object as one "Visibility"
// step, which the Edit menu undoes; an attribute typed into a cell is one
// "Edit Properties" step, and the same text again none; an object hidden or
// shown through the Application object repaints its own row and the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "VoDivUze3/Report.h"
#include "afx/Dialog.h"
#include "afx/Controls.h"
#include "objects/DL_Text.h"
#include "afx/Frame.h"
#include "analysis/DataReport.h"
#include "app/MainFrame.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "panes/DataManagers.h"
#include "panes/ObjectManagerBar.h"
#include "object_manager_pane.h"
#include "automation_fixture.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"
#include "vazudur2/WindowDC.h"

namespace {

class ObjectManagerRoad : public lxtest::AutomationFixture {
 protected:
  void SetUp() override
  {
    AutomationFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(view, nullptr);
    list = doc->GetActiveLayer()->GetDisplayList();
    RECT client;
    view->GetClientRect(&client);
    for (int i = 0; i < 6; ++i) {
      ChooseFromMenu("Draw", 1055);
      lxtest::Click(view, POINT{client.right / 4 + 40 * i, client.bottom / 2});
      AfxPumpMessages();
    }
    ASSERT_EQ(list->GetCount(), 6);
    pane = lxtest::ShowObjectManager(frame);
    ASSERT_NE(pane, nullptr) << "View > Object Manager shows the pane";
    ASSERT_EQ(Grid().GetRowCount(), 6);
  }
  CObjectListCtrl& Grid() { return pane->List(); }
  POINT RowPoint(int row, int x = 120)
  {
    return POINT{x, Grid().GetHeaderHeight() + row * Grid().GetRowHeight() + Grid().GetRowHeight() / 2};
  }
  std::vector<int> SelectedObjectRows()
  {
    std::vector<int> out;
    for (int r = 0; r < Grid().GetRowCount(); ++r)
      if (Grid().GetRowObject(r)->IsSelected())
        out.push_back(r);
    return out;
  }
  // Everything painted: neither window has anything left to repaint.
  void PaintAll()
  {
    AfxPumpMessages();
    Grid().UpdateWindow();
    view->UpdateWindow();
    RECT r;
    ASSERT_FALSE(GetUpdateRect(Grid().GetSafeHwnd(), &r, FALSE));
    ASSERT_FALSE(GetUpdateRect(view->GetSafeHwnd(), &r, FALSE));
  }
  void PutVisible(int item, bool visible)
  {
    VARIANT index;
    index.vt = VT_I4;
    index.lVal = item;
    ComPtr<IDispatch> shape = Object(shapes.get(), "Item", DISPATCH_METHOD, {index});
    ASSERT_TRUE(shape);
    ASSERT_EQ(DispatchPut(shape.get(), "Visible", VariantBool(visible)), S_OK);
  }
  CDisplayList* list = nullptr;
  CObjectManagerBar* pane = nullptr;
};

TEST_F(ObjectManagerRoad, ShiftAndCtrlClicksSelectTheMapsObjectsByRow)
{
  lxtest::Click(&Grid(), RowPoint(2));
  AfxPumpMessages();
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{2}));
  lxtest::Click(&Grid(), RowPoint(5), lxtest::kLeft, lxtest::kShift);
  AfxPumpMessages();
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(list->GetSelectedCount(), 4);
  lxtest::Click(&Grid(), RowPoint(3), lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(list->GetSelectedCount(), 3);
}

TEST_F(ObjectManagerRoad, TheCheckBoxHidesTheObjectAsOneVisibilityStep)
{
  DisplayObject* top = Grid().GetRowObject(0);
  ASSERT_FALSE(top->IsHidden());
  lxtest::Click(&Grid(), RowPoint(0, 8));
  AfxPumpMessages();
  EXPECT_TRUE(top->IsHidden());
  EXPECT_NE(UndoMenuText().find("Visibility"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_FALSE(top->IsHidden());
}

// Attribute 1 typed into the Object Manager's cell: a new text is one "Edit
// Properties" step, which the Edit menu undoes; the same text again adds no
// step.
TEST_F(ObjectManagerRoad, AnAttributeCellEditIsOneStepAndTheSameTextNone)
{
  DisplayObject* top = Grid().GetRowObject(0);
  ASSERT_TRUE(top->SupportsAttribute(3));
  auto type = [this](const char* text) {
    CEdit* editor = Grid().EditSubItem(0, 3);
    ASSERT_NE(editor, nullptr);
    editor->SetWindowText(text);
    Grid().EndEdit(true);
    AfxPumpMessages();
  };
  const std::string before = UndoMenuText();
  type("north");
  EXPECT_EQ(std::string(top->GetAttrib1().GetString()), "north");
  const std::string step = UndoMenuText();
  EXPECT_NE(step.find("Edit Properties"), std::string::npos) << step;
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(std::string(top->GetAttrib1().GetString()), "");
  EXPECT_EQ(UndoMenuText(), before);
  ChooseFromMenu("Edit", 57644);
  EXPECT_EQ(std::string(top->GetAttrib1().GetString()), "north");
  // the same text: nothing recorded (one Undo takes "north" away again)
  type("north");
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(std::string(top->GetAttrib1().GetString()), "");
  EXPECT_EQ(UndoMenuText(), before);
}

TEST_F(ObjectManagerRoad, HidingAnObjectRepaintsItsRowOfTheObjectManagerAndTheMap)
{
  DisplayObject* second = Grid().GetRowObject(1);
  ASSERT_NE(second, nullptr);
  const int row = Grid().RowOfObject(second);
  const int rowTop = Grid().GetHeaderHeight() + row * Grid().GetRowHeight();
  for (bool visible : {false, true}) {
    SCOPED_TRACE(visible ? "shown again" : "hidden");
    PaintAll();
    if (HasFatalFailure())
      return;
    int item = 0, n = 0;
    for (POSITION p = list->GetHeadPosition(); p;) {
      ++n;
      if (list->GetNextObject(p) == second)
        item = n;
    }
    ASSERT_GT(item, 0);
    PutVisible(item, visible);
    EXPECT_EQ(second->IsHidden(), !visible);
    RECT dirty;
    ASSERT_TRUE(GetUpdateRect(Grid().GetSafeHwnd(), &dirty, FALSE)) << "the row was not repainted";
    // the object's own row, not the whole list
    EXPECT_LE(dirty.top, rowTop);
    EXPECT_GE(dirty.bottom, rowTop + Grid().GetRowHeight());
    EXPECT_LE(dirty.bottom - dirty.top, 2 * Grid().GetRowHeight());
    EXPECT_TRUE(GetUpdateRect(view->GetSafeHwnd(), &dirty, FALSE)) << "the map was not repainted";
    EXPECT_EQ(Grid().GetRowObject(row), second) << "the row stays in the list";
  }
}

}  // namespace

namespace {

UINT g_menuChoice = 0;
std::vector<UINT> g_enabled;
UINT ChooseEnabled(CMenu* menu)
{
  g_enabled.clear();
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
    const UINT id = menu->GetMenuItemID(static_cast<int>(i));
    if (id != 0 && id != UINT(-1) && !(menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED))
      g_enabled.push_back(id);
  }
  return g_menuChoice;
}

// "Report Object Properties..." from the list's menu (the right button on
// the row), its options dialog set by `options` and closed with OK; the text
// of the report window it opened, empty when it opened none.
std::string ReportFromRowMenu(CWnd* grid, POINT row, std::function<void(CWnd*)> options)
{
  AfxQueueModalAction([options](CWnd* d) {
    options(d);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  g_menuChoice = 1042;
  const vkc::CReport* before = CDataReport::LastWindow();
  AfxPopupMenuHook old = AfxSetPopupMenuHook(&ChooseEnabled);
  lxtest::Click(grid, row, lxtest::kRight);
  AfxPumpMessages();
  AfxSetPopupMenuHook(old);
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  const vkc::CReport* shown = CDataReport::LastWindow();
  return shown && shown != before ? shown->GetPlainText() : std::string();
}

// The right button on the list: "Report Object Properties..." is offered
// with the pane's own commands and "Sort Objects..."; with "Selected objects
// only" ticked in its dialog the report window "Object Properties" holds a
// line for each of the two objects selected.
TEST_F(ObjectManagerRoad, TheMenusReportListsTheSelectedObjectsProperties)
{
  lxtest::Click(&Grid(), RowPoint(1));
  lxtest::Click(&Grid(), RowPoint(4), lxtest::kLeft, lxtest::kControl);
  AfxPumpMessages();
  ASSERT_EQ(SelectedObjectRows(), (std::vector<int>{1, 4}));
  std::string title;
  const std::string shown = ReportFromRowMenu(&Grid(), RowPoint(1), [&](CWnd* d) {
    CString text;
    d->GetWindowText(text);
    title = text.GetString();
    d->CheckDlgButton(100, 1);
    d->CheckDlgButton(101, 0);
  });
  for (UINT id : {1042u, 1209u, 1272u})
    EXPECT_NE(std::find(g_enabled.begin(), g_enabled.end(), id), g_enabled.end())
        << id << " offered: " << ::testing::PrintToString(g_enabled);
  EXPECT_EQ(title, "Object Property Report");
  ASSERT_FALSE(shown.empty()) << "no report window";
  EXPECT_NE(shown.find("Object Properties"), std::string::npos) << shown;
  // the header line, then one line per selected object
  size_t lines = 0;
  for (size_t at = shown.find("Point"); at != std::string::npos; at = shown.find("Point", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << shown;
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{1, 4})) << "the report selects nothing";
}

// "Select Hidden Objects" from the list's menu with the Coordinates Manager
// shown: the hidden points are added to the selection. One hidden point
// alone is shown in the pane; with a visible point already selected and
// shown, that point stays shown (the pane follows while its object is
// still selected); two hidden points leave the pane empty.
TEST_F(ObjectManagerRoad, SelectHiddenObjectsShowsTheOneHiddenObjectInTheCoordinatesManager)
{
  frame->ShowControlBar(&frame->Pane(PaneCoord), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  CCoordManagerBar* coords = CCoordManagerBar::GetInstance();
  ASSERT_NE(coords, nullptr);
  auto selectHidden = [this](bool firstRowSelected) {
    if (firstRowSelected) {
      lxtest::Click(&Grid(), RowPoint(0));
      AfxPumpMessages();
      ASSERT_EQ(SelectedObjectRows(), (std::vector<int>{0}));
    }
    g_menuChoice = 1273;
    AfxPopupMenuHook old = AfxSetPopupMenuHook(&ChooseEnabled);
    lxtest::Click(&Grid(), RowPoint(0), lxtest::kRight);
    AfxPumpMessages();
    AfxSetPopupMenuHook(old);
    EXPECT_NE(std::find(g_enabled.begin(), g_enabled.end(), 1273u), g_enabled.end())
        << ::testing::PrintToString(g_enabled);
  };
  lxtest::Click(&Grid(), RowPoint(2, 8));  // the check box hides the point
  AfxPumpMessages();
  DisplayObject* hidden = Grid().GetRowObject(2);
  ASSERT_TRUE(hidden->IsHidden());
  ASSERT_TRUE(SelectedObjectRows().empty());
  selectHidden(false);
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{2}));
  EXPECT_EQ(coords->Grid().GetObject(), hidden) << "the one hidden point";
  EXPECT_GT(coords->Grid().GetRowCount(), 0);

  selectHidden(true);
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(coords->Grid().GetObject(), Grid().GetRowObject(0)) << "the point shown before stays";
  EXPECT_GT(coords->Grid().GetRowCount(), 0);

  lxtest::Click(&Grid(), RowPoint(4, 8));
  AfxPumpMessages();
  ASSERT_TRUE(Grid().GetRowObject(4)->IsHidden());
  selectHidden(true);
  EXPECT_EQ(SelectedObjectRows(), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(coords->Grid().GetRowCount(), 0) << "two hidden points: the pane is cleared";
}

// The report's options are kept from one report to the next while the
// program runs: "Visible objects only" leaves out the point hidden with its
// row's check box, "Quote IDs" puts the IDs in double quotes.
TEST_F(ObjectManagerRoad, TheReportsOptionsLeaveOutHiddenObjectsQuoteIdsAndAreKept)
{
  for (int item : {1, 2}) {
    VARIANT index;
    index.vt = VT_I4;
    index.lVal = item;
    ComPtr<IDispatch> shape = Object(shapes.get(), "Item", DISPATCH_METHOD, {index});
    ASSERT_TRUE(shape);
    ASSERT_EQ(DispatchPut(shape.get(), "PIDName", VariantBstr("P" + std::to_string(item))), S_OK);
  }
  AfxPumpMessages();
  lxtest::Click(&Grid(), RowPoint(0, 8));  // the top row's object hidden
  AfxPumpMessages();
  int hidden = 0;
  for (int r = 0; r < Grid().GetRowCount(); ++r)
    hidden += Grid().GetRowObject(r)->IsHidden() ? 1 : 0;
  ASSERT_EQ(hidden, 1);
  auto report = [&](std::function<void(CWnd*)> options) { return ReportFromRowMenu(&Grid(), RowPoint(3), options); };
  auto count = [](const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
      ++n;
    return n;
  };
  const std::string first = report([](CWnd* d) {
    d->CheckDlgButton(100, 0);
    d->CheckDlgButton(101, 1);
    d->CheckDlgButton(102, 1);
  });
  EXPECT_EQ(count(first, "Point"), 5u) << first;  // the six points but the hidden one
  EXPECT_NE(first.find("\"P1\""), std::string::npos) << first;
  EXPECT_NE(first.find("\"P2\""), std::string::npos) << first;

  bool kept = false;
  const std::string second = report([&kept](CWnd* d) {
    kept = !d->IsDlgButtonChecked(100) && d->IsDlgButtonChecked(101) && d->IsDlgButtonChecked(102);
    d->CheckDlgButton(101, 0);
    d->CheckDlgButton(102, 0);
  });
  EXPECT_TRUE(kept) << "the options of the last report are offered again";
  EXPECT_EQ(count(second, "Point"), 6u) << second;
  EXPECT_EQ(second.find("\"P1\""), std::string::npos) << second;
  EXPECT_NE(second.find("P1"), std::string::npos) << second;
}

// A click on a column's header opens "Sort Objects" with that column's key
// chosen and fixed ("Line/Fill", "Symbol" and "Font" open nothing); OK sorts
// the points by their PIDs in one "Order Change" step, which Edit > Undo
// takes back.
TEST_F(ObjectManagerRoad, AHeaderClickSortsTheObjectsByItsColumn)
{
  for (int item : {1, 2, 3}) {  // the first three points drawn: C, B and A
    VARIANT index;
    index.vt = VT_I4;
    index.lVal = item;
    ComPtr<IDispatch> shape = Object(shapes.get(), "Item", DISPATCH_METHOD, {index});
    ASSERT_TRUE(shape);
    ASSERT_EQ(DispatchPut(shape.get(), "PIDName", VariantBstr(std::string(1, char('D' - item)))), S_OK);
  }
  AfxPumpMessages();
  auto header = [this](int column) {
    int x = 0;
    for (int c = 0; c < column; ++c)
      x += Grid().GetColumnWidth(c);
    return POINT{x + Grid().GetColumnWidth(column) / 2, Grid().GetHeaderHeight() / 2};
  };
  struct Shown {
    bool open = false;
    int key = -1;
    bool fixed = false;
  };
  auto click = [&](int column, bool ok) {
    Shown shown;
    AfxQueueModalAction([&shown, ok](CWnd* d) {
      CString title;
      d->GetWindowText(title);
      shown.open = std::string(title) == "Sort Objects";
      auto* by = static_cast<CComboBox*>(d->GetDlgItem(103));
      shown.key = by ? static_cast<int>(by->GetItemData(by->GetCurSel())) : -1;
      shown.fixed = by && !by->IsWindowEnabled();
      d->CheckRadioButton(100, 101, 100);  // ascending
      d->SendMessage(WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
    });
    lxtest::Click(&Grid(), header(column));
    AfxPumpMessages();
    AfxClearModalActions();
    return shown;
  };
  for (int column : {5, 6, 7})
    EXPECT_FALSE(click(column, false).open) << column;
  const struct {
    int column, key;
  } keys[] = {{0, 0}, {8, 5}, {13, 10}};
  for (const auto& k : keys) {
    const Shown shown = click(k.column, false);
    EXPECT_TRUE(shown.open) << k.column;
    EXPECT_EQ(shown.key, k.key) << k.column;
    EXPECT_TRUE(shown.fixed) << k.column;
  }
  auto order = [this] {
    std::vector<std::string> pids;
    for (POSITION p = list->GetHeadPosition(); p;)
      if (DisplayObject* o = list->GetNextObject(p); !o->IsIDLabel() && o->GetPIDLabel())
        pids.emplace_back(o->GetPIDLabel()->m_text.GetString());
    return pids;
  };
  ASSERT_EQ(order(), (std::vector<std::string>{"C", "B", "A"}));
  const Shown byPid = click(1, true);
  ASSERT_TRUE(byPid.open);
  EXPECT_EQ(byPid.key, 1);
  EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_NE(UndoMenuText().find("Order Change"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(order(), (std::vector<std::string>{"C", "B", "A"}));
}

}  // namespace
