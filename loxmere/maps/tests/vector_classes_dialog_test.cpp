// The "Vector Color Classes" dialog off screen: classes over a gradient grid
// in its table, a class count out of range reset to 1, overlapping user
// limits refused with 5071 while the dialog stays open.
#include <gtest/gtest.h>

#include "VoDivUze3/TableCtl.h"
#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "core/Messages.h"
#include "document/tests/doc_test_support.h"
#include "maps/ClassificationFile.h"
#include "maps/VectorClassesDlg.h"
#include "meshcraft/Grid.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/GridMapRecords.h"
#include "win/messages.h"

namespace {

// The message packs the control ID into the low word and the notification code into the high word,
// as a real control would. SendMessage returns only after the handler has run, so a test can read
// the result on the next line.
void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// DoModal blocks until the dialog closes, so each test queues its clicks and readings first, and
// they run once the dialog is up. An action must end with an accepted OK, or DoModal would not
// return IDOK.
class VectorClassesDialogTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    g_nonInteractive = 0;
    // Magnitudes 1 .. 100 on 10 x 10 nodes.
    grid.Allocate(10, 10);
    grid.SetXMax(9);
    grid.SetYMax(9);
    // Far above the largest node value, so no node counts as blank.
    grid.SetBlankVal(1.70141e38);
    // Each node gets its own whole number (i = 37 puts 38 at 3, 7), so an expected class count can
    // be read straight off the limits.
    for (int i = 0; i < 100; ++i)
      grid.SetNode(i / 10, i % 10, i + 1);
    // Has to follow the filling loop, as the limits come from the node values.
    grid.UpdateZLimits();
    table.classMethod = 0;
    InitVectorClasses(&table, 5, true);
  }
  void TearDown() override
  {
    // Drops actions left over when a test stops before its dialogs have used them, so they cannot
    // run in the next test's dialog.
    AfxClearModalActions();
    DocFixture::TearDown();
  }
  // One line per class, as lower limit, upper limit and node count; column 2 is left out.
  std::string Rows(CWnd* d)
  {
    auto* t = reinterpret_cast<vkc::CTableCtl*>(static_cast<CVectorClassesDlg*>(d)->GetClassTable());
    std::string out;
    for (int r = 0; r < t->GetRowCount(); ++r)
      out += t->GetCellText(r, 0) + "|" + t->GetCellText(r, 1) + "|" + t->GetCellText(r, 3) + "\n";
    return out;
  }
  grd::CGrid grid;
  VectorClassTable table;
};

TEST_F(VectorClassesDialogTest, EqualNumberClassesOfTheGradientAndACountOutOfRange)
{
  std::string rows, count, caption;
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetWindowText(text);
    caption = text;
    rows = Rows(d);
    d->SetDlgItemText(2342, "101");
    // Setting the text alone does not trigger the range check; it runs when the edit control loses
    // focus.
    Command(d, 2342, EN_KILLFOCUS);
    d->GetDlgItemText(2342, text);
    count = text;
    Command(d, IDOK, BN_CLICKED);
  });
  CVectorClassesDlg dlg(table, RGB(1, 2, 3), &grid, 0, nullptr);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(caption, "Vector Color Classes");
  // Twenty nodes in each of five classes: 1-21, 21-41 ... 81-100.
  EXPECT_EQ(rows, "1|21|20\n21|41|20\n41|61|20\n61|81|20\n81|100|20\n");
  EXPECT_EQ(count, "1");
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(dlg.GetTable().numClasses, 5);  // the count was not taken
  EXPECT_EQ(dlg.GetOthersColour(), RGB(1, 2, 3));
}

TEST_F(VectorClassesDialogTest, OverlappingUserLimitsKeepTheDialogOpen)
{
  // SetUp left five classes of method 0, so the method is changed and the table set up again
  // before the limits go in.
  table.classMethod = 2;
  InitVectorClasses(&table, 2, true);
  table.classes[0].min = 0;
  table.classes[0].max = 10;
  // Below the first class's upper limit of 10, which makes the overlap.
  table.classes[1].min = 9;
  table.classes[1].max = 120;
  bool openAfterRefusal = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dlg = static_cast<CVectorClassesDlg*>(d);
    Command(d, IDOK, BN_CLICKED);
    // Read inside the action, because the window is gone once DoModal has returned.
    openAfterRefusal = d->GetSafeHwnd() != nullptr && ui.dialogs.size() == 1;
    // GetTable gives access to the dialog's own table, so the next OK checks the new limit; 10 to
    // 12 is now covered by neither class.
    dlg->GetTable().classes[1].min = 12;  // a gap is allowed
    Command(d, IDOK, BN_CLICKED);
  });
  CVectorClassesDlg dlg(table, 0, &grid, 0, nullptr);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(openAfterRefusal);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Class 2 limits are out of order or not conformal to overall limits");
  // User-defined limits stay; the nodes were counted in them on opening,
  // the first class holding 9.
  EXPECT_EQ(dlg.GetTable().classes[0].count, 9);   // 1 .. 9
  // Node 9 lay in both classes and went to the first. A recount with the lower limit at 12 would
  // give 89, so the 91 dates from the opening.
  EXPECT_EQ(dlg.GetTable().classes[1].count, 91);  // 10 .. 100
  EXPECT_EQ(dlg.GetTable().classes[1].min, 12);
}

TEST_F(VectorClassesDialogTest, AClassFileOfColourClassesIsLoadedAndSavedAgain)
{
  const std::string in = (dir / "wind.cls").string();
  lxtest::WriteFile(in, "[Class Version]\r\nVer=1\r\nType=6\r\nClasses=2\r\n"
                        "[Class 0]\r\nMinMax=0 40\r\nColor=Red\r\nName=Calm\r\n"
                        "[Class 1]\r\nMinMax=40 100\r\nColor=Blue\r\nName=Strong\r\n");
  const std::string out = (dir / "again.cls").string();
  // Static, so that the lambda below can use it without a capture. It is read only when a file
  // dialog runs, so the path set just before each command is the one chosen.
  static std::string chosen;
  auto choose = [](CWnd* d) {
    auto* f = static_cast<CFileDialog*>(d);
    f->SetFileNameText(chosen.c_str());
    f->Accept();
  };
  std::string rows;
  // Queued ahead of the two file actions because the class dialog opens first; commands 2348 and
  // 2349 then each open a file dialog that takes the next action.
  AfxQueueModalAction([&](CWnd* d) {
    chosen = in;
    Command(d, 2348, BN_CLICKED);
    rows = Rows(d);
    chosen = out;
    Command(d, 2349, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  AfxQueueModalAction(choose);
  AfxQueueModalAction(choose);
  CVectorClassesDlg dlg(table, 0, &grid, 0, nullptr);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // Node 40 sits on the shared limit and belongs to the upper class: 1 to 39 make 39, 40 to 100
  // make 61.
  EXPECT_EQ(rows, "0|40|39\n40|100|61\n");  // the nodes 1 .. 100 counted
  const VectorClassTable& t = dlg.GetTable();
  ASSERT_EQ(t.numClasses, 2);
  // Loading a file turned the method from 0 to user-defined limits.
  EXPECT_EQ(t.classMethod, 2);
  EXPECT_EQ(static_cast<COLORREF>(t.classes[0].reserved), RGB(255, 0, 0));
  EXPECT_EQ(static_cast<COLORREF>(t.classes[1].reserved), RGB(0, 0, 255));
  EXPECT_STREQ(t.classes[1].name, "Strong");
  // The saved file reads back as the same two classes.
  void* read = nullptr;
  // The return value is the number of classes; the test stops here on any other, before the table
  // is read.
  ASSERT_EQ(LoadClassFile(nullptr, out.c_str(), 6, nullptr, &read), 2);
  const auto* c = static_cast<const ColorClass*>(read);
  EXPECT_EQ(c[0].max, 40);
  EXPECT_EQ(c[1].color, RGB(0, 0, 255));
  EXPECT_STREQ(c[0].name, "Calm");
  // The caller owns the loaded table and releases it with the same type and class count, after the
  // last use of c.
  FreeClassFileTable(6, read, 2);
}

}  // namespace
