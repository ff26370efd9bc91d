// The map window's Query command on the imported, linked states, with the
// actions that make something: "Create worksheet with" copies the linked
// rows of the matching states under the data file's header into a new
// worksheet window; "Show" keeps only the matching states visible, in one
// undo step; a Where text the evaluator cannot read is told in the user's
// own column titles and leaves the map as it was.
#include <gtest/gtest.h>
#include <cstring>
#include <cstdlib>

#include <set>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/WinDefs.h"
#include "app/MainFrame.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "panes/DataManagers.h"
#include "panes/ObjectManagerBar.h"
#include "VoDivUze3/AttribDialogs.h"
#include "afx/PropSheet.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;

class ExpressionQueryRoad : public lxtest::StatesFixture {
 protected:
  void TearDown() override
  {
    AfxClearModalActions();
    for (CDocument* d : windows.worksheets->Documents())
      d->SetModifiedFlag(false);
    if (doc)
      doc->SetModifiedFlag(false);
    lxtest::StatesFixture::TearDown();
  }
  // The Query dialog answered: the action, every kind, the Where text, OK;
  // a dialog shown again after a refused text is cancelled.
  // `beforeOk` acts in the dialog before OK.
  void Query(int action, const std::string& where, AfxModalAction shownAgain = nullptr,
             AfxModalAction beforeOk = nullptr)
  {
    AfxQueueModalAction([this, action, where, beforeOk](CWnd* d) {
      auto* actions = static_cast<CComboBox*>(d->GetDlgItem(101));
      actions->SetCurSel(action);
      Command(d, 101, CBN_SELCHANGE);
      auto* kinds = static_cast<CListBox*>(d->GetDlgItem(120));
      for (int i = 0; i < kinds->GetCount(); ++i)
        kinds->SetSel(i, true);
      d->SetDlgItemText(112, where.c_str());
      if (beforeOk)
        beforeOk(d);
      Command(d, IDOK, BN_CLICKED);
      auto* dialog = static_cast<CDialog*>(d);
      stayedOpen = dialog->m_nModalResult == -1;
      if (stayedOpen)
        dialog->EndDialog(IDCANCEL);
    });
    if (shownAgain)
      AfxQueueModalAction(std::move(shownAgain));
    view->SendMessage(WM_COMMAND, 1120, 0);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }
  std::string Cell(LXWksDoc* worksheet, int row, int col)
  {
    char buffer[256] = "";
    g_wks.engine.wksGetCellText(worksheet->GetSheetWindow(), row, col, buffer, sizeof buffer);
    return buffer;
  }
  std::multiset<std::string> VisibleStates()
  {
    std::multiset<std::string> ids;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
        if (!a->IsHidden() && a->GetPIDLabel())
          ids.insert(a->GetPIDLabel()->m_text.str());
    return ids;
  }
  bool stayedOpen = false;
};

// Farms of at least 53: New Hampshire (54) and Colorado (53), one ring each.
TEST_F(ExpressionQueryRoad, CreateWorksheetWithCopiesTheMatchingRowsUnderTheHeader)
{
  LXWksDoc* linked = layer->GetLinkedWorksheet();
  const size_t sheetsBefore = windows.worksheets->Documents().size();
  Query(3, "[Farms] >= 53");
  EXPECT_FALSE(stayedOpen);
  const std::vector<CDocument*> sheets = windows.worksheets->Documents();
  ASSERT_EQ(sheets.size(), sheetsBefore + 1) << "a new worksheet";
  LXWksDoc* made = nullptr;
  for (CDocument* d : sheets)
    if (d != linked)
      made = dynamic_cast<LXWksDoc*>(d);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(windows.worksheets->GetDocumentFrame(made), nullptr) << "shown in a window";
  EXPECT_EQ(Cell(made, 0, 0), "PID");
  EXPECT_EQ(Cell(made, 0, 6), "Farms");
  std::set<std::string> rows{Cell(made, 1, 0), Cell(made, 2, 0)};
  EXPECT_EQ(rows, (std::set<std::string>{"NH", "CO"}));
  EXPECT_EQ(Cell(made, 3, 0), "") << "two rows only";
}

// "Show": only the matching states stay visible; Edit > Undo shows them all.
TEST_F(ExpressionQueryRoad, ShowKeepsTheMatchingStatesVisibleInOneUndoStep)
{
  const size_t all = VisibleStates().size();
  Query(1, "[Farms] >= 53");
  EXPECT_EQ(VisibleStates(), (std::multiset<std::string>{"NH", "CO"}));
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  EXPECT_EQ(VisibleStates().size(), all);
}

// A Where text that does not parse: the message names the column as the
// user wrote it, the dialog comes back with the text to be mended, nothing
// is selected.
TEST_F(ExpressionQueryRoad, AnUnreadableWhereTextIsToldInTheUsersWords)
{
  ui.dialogs.clear();
  std::string again;
  Query(0, "[Farms] >>> 3", [&](CWnd* d) {
    CString t;
    d->GetDlgItemText(112, t);
    again = static_cast<const char*>(t);
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(again, "[Farms] >>> 3") << "the dialog is shown again with the text";
  ASSERT_FALSE(ui.dialogs.empty());
  const std::string& text = ui.dialogs.back().text;
  EXPECT_NE(text.find("Expression parsing failed."), std::string::npos) << text;
  EXPECT_EQ(text.find("ZCWks_Col"), std::string::npos) << "no inner names: " << text;
  EXPECT_EQ(text.find("Fn = "), std::string::npos) << "no result prefix: " << text;
  CDisplayList* list = layer->GetDisplayList();
  int selected = 0;
  for (POSITION p = list->GetHeadPosition(); p;)
    selected += list->GetNextObject(p)->IsSelected();
  EXPECT_EQ(selected, 0);
}

// The place of the fault in the message counts the user's own characters:
// a column's bracketed title stands for itself, and text inside quotes is
// only text even when it reads like the evaluator's own column names.
TEST_F(ExpressionQueryRoad, TheFaultsPositionCountsTheUsersTextWithQuotedTextLeftAsText)
{
  const std::string where = "[Name] = \"ZCWks_Col6 ZCWks_Col7 [Farms]\" AND [Farms] >>> 3";
  ui.dialogs.clear();
  Query(0, where, [](CWnd* d) { static_cast<CDialog*>(d)->EndDialog(IDCANCEL); });
  ASSERT_FALSE(ui.dialogs.empty());
  const std::string& text = ui.dialogs.back().text;
  const size_t at = text.find("at position ");
  ASSERT_NE(at, std::string::npos) << text;
  const int shown = std::atoi(text.c_str() + at + std::strlen("at position "));
  const int fault = static_cast<int>(where.find(">>>")) + 1;
  EXPECT_GE(shown, fault) << text;
  EXPECT_LE(shown, fault + 3) << text;
}

// "Apply properties" with a line made wider in the dialog's line and fill
// swatch: the matching states take it and their bounds grow with it (what
// the window redraws and hit-tests around them), as bounds made afresh are.
TEST_F(ExpressionQueryRoad, ApplyPropertiesWithAWideLineTakesTheStatesBoundsWithIt)
{
  std::vector<DL_Area*> matching;
  std::vector<RECT> before;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION p = list->GetHeadPosition(); p;)
    if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
      if (a->GetPIDLabel() && (a->GetPIDLabel()->m_text.str() == "NH" || a->GetPIDLabel()->m_text.str() == "CO")) {
        matching.push_back(a);
        before.push_back(a->m_bounds);
      }
  ASSERT_EQ(matching.size(), 2u);
  bool widened = false;
  Query(2, "[Farms] >= 53", nullptr, [&](CWnd* d) {
    AfxQueueModalAction([&](CWnd* sheet) {
      CPropertyPage* line = static_cast<CPropertySheet*>(sheet)->GetPage(0);
      line->SetDlgItemText(vkc::IDC_LA_WIDTH, "0.2");  // inches
      line->SendMessage(WM_COMMAND, MAKEWPARAM(vkc::IDC_LA_WIDTH, EN_CHANGE), 0);
      widened = true;
      sheet->SendMessage(WM_COMMAND, IDOK, 0);
    });
    Command(d, 117, BN_CLICKED);
  });
  ASSERT_TRUE(widened);
  EXPECT_FALSE(stayedOpen);
  for (size_t i = 0; i < matching.size(); ++i) {
    DL_Area* a = matching[i];
    LINEBUNDLE line;
    a->GetLineBundle(&line);
    EXPECT_EQ(line.width, 200);
    const RECT taken = a->m_bounds;
    EXPECT_LT(taken.left, before[i].left) << "the wider line widens the bounds";
    a->UpdateBounds(false, false, true, false, false, true);
    EXPECT_TRUE(EqualRect(&taken, &a->m_bounds)) << "the bounds are the wide line's";
  }
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  for (size_t i = 0; i < matching.size(); ++i)
    EXPECT_TRUE(EqualRect(&before[i], &matching[i]->m_bounds)) << "Undo puts the bounds back";
}

// "Select" while the Object Manager and the Data Manager show the layer: the
// rows of the states selected are the selected rows, the status bar names
// or counts them, and the Data Manager shows the one state selected, or
// nothing when there are two.
TEST_F(ExpressionQueryRoad, SelectBringsTheObjectManagerAndTheDataManagerAlong)
{
  CObjectManagerBar* objects = ShowObjectManager();
  ASSERT_NE(objects, nullptr);
  frame->ShowControlBar(&frame->Pane(PaneData), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  CDataManagerBar* data = CDataManagerBar::GetInstance();
  ASSERT_NE(data, nullptr);
  auto selectedRows = [&] {
    std::set<std::string> ids;
    CObjectListCtrl& grid = objects->List();
    for (int r = 0; r < grid.GetRowCount(); ++r)
      if (grid.IsRowSelected(r)) {
        DisplayObject* o = grid.GetRowObject(r);
        ids.insert(o && o->GetPIDLabel() ? o->GetPIDLabel()->m_text.str() : "?");
      }
    return ids;
  };
  CMapStatusBar* bar = GetMapStatusBar();
  ASSERT_NE(bar, nullptr);

  Query(0, "[Farms] >= 54");
  EXPECT_EQ(selectedRows(), (std::set<std::string>{"NH"}));
  EXPECT_NE(std::string(bar->GetPaneText(0).c_str()).find("NH"), std::string::npos) << "the one state named";
  EXPECT_GT(data->Grid().GetRowCount(), 0) << "the one state's row";
  const std::string title = data->Grid().GetTitle().GetString();
  EXPECT_NE(title.find("NH"), std::string::npos) << title;

  Query(0, "[Farms] >= 53");
  EXPECT_EQ(selectedRows(), (std::set<std::string>{"NH", "CO"}));
  EXPECT_EQ(std::string(bar->GetPaneText(0).c_str()), "2 Objects Selected");
  EXPECT_EQ(data->Grid().GetRowCount(), 0) << "two states: the pane is cleared";
}

// The objects' own fields in a Where text, by the names the query offers:
// a text field compared with a quoted text, a number field with a number;
// each Show keeps only the matching states.
TEST_F(ExpressionQueryRoad, TheObjectsOwnFieldsAreReadByTheirNames)
{
  struct Case {
    const char* where;
    std::multiset<std::string> shown;
  } cases[] = {
      {"PID = \"CO\"", {"CO"}},
      {"Polygons = 1 and [Farms] >= 53", {"NH", "CO"}},
      {"Vertices < 0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const size_t all = VisibleStates().size();
    Query(1, c.where);
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(VisibleStates(), c.shown);
    if (VisibleStates().size() != all) {
      ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
      AfxPumpMessages();
    }
    ASSERT_EQ(VisibleStates().size(), all);
  }
}

}  // namespace
