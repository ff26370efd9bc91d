// The editable report list: marked row, cell hit tests, the cell editor
// (Esc cancels, Enter commits), checked numbers with their messages and
// the editor reopened on the bad cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "shell/EditListCtrl.h"
#include "shell/MessageDialog.h"
#include "testsupport/MessageFixture.h"

namespace {
// Records the reporters' messages instead of showing them; keeps the real
// focus handling.
using RecordingUi = lxtest::RecordingDialogUi<CMessageDialogUi>;

// `m_list` is tied to control 200 by the data exchange, so the list can be used only after the
// dialog has been created.
class CListDlg : public CDialog {
 public:
  CListDlg() : CDialog(7401) {}
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 200, m_list); }
  CEditListCtrl m_list;
};

// Every test starts with three rows, "row0" to "row2", whose values are 0, 10 and 20 and whose
// unit is "m". The expected numbers below come from this filling.
class EditListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(AfxRegisterDialogTemplates("DIALOG 7401 \"List\"\n LISTCTRL 200 \"\" EDITLABELS\nEND\n"));
    old = SetMessageUi(&ui);
    // Must come before the column and row calls, because creating the dialog attaches `m_list` to
    // its window.
    ASSERT_TRUE(dlg.Create(7401));
    dlg.MoveWindow(0, 0, 500, 300);
    const char* headers[3] = {"Name", "Value", "Unit"};
    const int widths[3] = {10, 8, 6};
    dlg.m_list.InsertColumns(headers, widths, 3);
    LVITEM item{};
    for (int r = 0; r < 3; ++r) {
      std::string name = "row" + std::to_string(r);
      dlg.m_list.AddRow3(item, name.c_str(), std::to_string(r * 10).c_str(), "m", r);
    }
  }
  void TearDown() override { SetMessageUi(old); }
  // Searches the list's children for the cell editor, which has control id 100. Null means no cell
  // is being edited, and the tests use that to see that an editor has closed.
  CCellEdit* OpenEditor() {
    for (int i = 0; CWnd* c = dlg.m_list.GetChild(i); ++i)
      if (c->GetDlgCtrlID() == 100) return static_cast<CCellEdit*>(c);
    return nullptr;
  }
  RecordingUi ui;
  IMessageUi* old = nullptr;
  CListDlg dlg;
};

TEST_F(EditListTest, ColumnsRowsAndTheMarkedRow) {
  EXPECT_EQ(dlg.m_list.GetColumnCount(), 3);
  // The header was given a width of 8 characters and the column comes out at 10, so two characters
  // are added as margin.
  EXPECT_EQ(dlg.m_list.GetColumnWidth(1), 10 * dlg.m_list.GetAverageCharWidth());
  EXPECT_EQ(dlg.m_list.GetItemText(2, 1), "20");
  EXPECT_EQ(dlg.m_list.GetMarkedRow(), -1);
  dlg.m_list.SetMarkedRow(2);
  EXPECT_EQ(dlg.m_list.GetMarkedRow(), 2);
  // The mark is also visible as the row's image: 1 for the marked row, 0 for the others.
  EXPECT_EQ(dlg.m_list.GetItemImage(2), 1);
  EXPECT_EQ(dlg.m_list.GetItemImage(0), 0);
}

TEST_F(EditListTest, ClicksMarkTheRowAndOpenTheEditorOutsideColumnZero) {
  RECT rc;
  ASSERT_TRUE(dlg.m_list.GetItemRect(1, &rc, LVIR_BOUNDS));
  const int w0 = dlg.m_list.GetColumnWidth(0);
  POINT inCol0{rc.left + 5, (rc.top + rc.bottom) / 2};
  // Five pixels past the widths of columns 0 and 1, so the point lies in column 2, at half the
  // height of row 1.
  POINT inCol2{rc.left + w0 + dlg.m_list.GetColumnWidth(1) + 5, inCol0.y};
  int col = -1;
  // The row is the return value and the column comes back through `col`.
  EXPECT_EQ(dlg.m_list.HitTestCell(inCol2, col), 1);
  EXPECT_EQ(col, 2);
  dlg.m_list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(inCol0.x, inCol0.y));
  EXPECT_EQ(dlg.m_list.GetMarkedRow(), 1);
  // A click in column 0 only marks the row; the same click in column 2 also opens the editor
  // there.
  EXPECT_EQ(OpenEditor(), nullptr);
  dlg.m_list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(inCol2.x, inCol2.y));
  CCellEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->m_item, 1);
  EXPECT_EQ(edit->m_column, 2);
}

// Three ways to end an edit: Esc drops the typed 99 and the cell keeps "0", while Enter and loss
// of focus write the text. `edit` is fetched anew from EditCell each time, since the earlier
// editor is gone once its edit has ended.
TEST_F(EditListTest, EscapeLeavesTheCellAndEnterCommits) {
  CCellEdit* edit = dlg.m_list.EditCell(0, 1);
  ASSERT_NE(edit, nullptr);
  edit->SetWindowText("99");
  edit->SendMessage(WM_CHAR, VK_ESCAPE, 0);
  EXPECT_EQ(dlg.m_list.GetItemText(0, 1), "0");
  EXPECT_EQ(OpenEditor(), nullptr);  // gone
  edit = dlg.m_list.EditCell(0, 1);
  edit->SetWindowText("42");
  edit->SendMessage(WM_CHAR, VK_RETURN, 0);
  EXPECT_EQ(dlg.m_list.GetItemText(0, 1), "42");
  edit = dlg.m_list.EditCell(0, 2);
  edit->SetWindowText("km");
  edit->SendMessage(WM_KILLFOCUS);  // clicking elsewhere commits too
  EXPECT_EQ(dlg.m_list.GetItemText(0, 2), "km");
}

// EditCell returns null both for a column only 4 wide and for column 7, which does not exist, so
// callers must test the result before using it.
TEST_F(EditListTest, NarrowColumnsCannotBeEdited) {
  dlg.m_list.SetColumnWidth(2, 4);
  EXPECT_EQ(dlg.m_list.EditCell(0, 2), nullptr);
  EXPECT_EQ(dlg.m_list.EditCell(0, 7), nullptr);
}

TEST_F(EditListTest, CheckedNumbersReportAndReopenTheEditor) {
  dlg.m_list.SetItemText(1, 1, "150");
  double v = -1;
  // 150 is above the limit of kind 4, so the call reports, leaves `v` at -1 and opens the editor
  // on that cell for correction.
  EXPECT_FALSE(dlg.m_list.GetCellDouble(1, 1, v, 4, 0, 100));
  EXPECT_EQ(ui.texts, (std::vector<std::string>{"Value must be >= 0 and <= 100"}));
  EXPECT_EQ(v, -1);
  CCellEdit* edit = OpenEditor();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->m_item, 1);
  EXPECT_EQ(edit->m_column, 1);
  // Closes the reopened editor without changing the cell, so the next read starts with none open.
  edit->SendMessage(WM_CHAR, VK_ESCAPE, 0);
  EXPECT_TRUE(dlg.m_list.GetCellDouble(2, 1, v, 4, 0, 100));
  EXPECT_EQ(v, 20);
  // the text is read as a decimal number: its leading number, and 0 for
  // text that is no number, which the check kind then judges
  ui.texts.clear();
  dlg.m_list.SetItemText(2, 1, "2O");
  // Cells are more lenient than dialog controls: there, text that is no number fails even with
  // kind 0, while here it counts as 0 and only the check kind can refuse it.
  EXPECT_TRUE(dlg.m_list.GetCellDouble(2, 1, v, 0, 0, 0));
  EXPECT_EQ(v, 2);
  dlg.m_list.SetItemText(2, 1, "abc");
  EXPECT_TRUE(dlg.m_list.GetCellDouble(2, 1, v, 1, 0, 0));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(ui.texts.empty());
  v = -1;
  // Kind 3 wants more than 0, so the 0 read from "abc" is refused with that kind's message and `v`
  // stays -1.
  EXPECT_FALSE(dlg.m_list.GetCellDouble(2, 1, v, 3, 0, 0));
  EXPECT_EQ(ui.texts, (std::vector<std::string>{"Value must be > 0"}));
  EXPECT_EQ(v, -1);
  OpenEditor()->SendMessage(WM_CHAR, VK_ESCAPE, 0);
}
}  // namespace
