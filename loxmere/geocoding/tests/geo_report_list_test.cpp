// The report lists of the interactive geocoding dialog: columns measured in
// average characters of the list's font, items with their data, and a
// Delete key that deletes nothing where the abbreviation lists' own list
// deletes.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "geocoding/GeoReportList.h"
#include "win/messages.h"

namespace {

// The numbers tie the template to the class below: 9611 is passed to its constructor, and 100 and
// 101 are the lists it attaches.
const char* kTemplate = R"(
DIALOG 9611 "Lists"
  LISTCTRL 100 "" REPORT SINGLESEL
  LISTCTRL 101 "" REPORT SINGLESEL
  DEFPUSHBUTTON 1 "OK"
END
)";

// Puts the report list and the editable list side by side in one dialog, so the same key can be
// sent to both.
class ListsDlg : public CDialog {
 public:
  ListsDlg() : CDialog(9611) {}
  void DoDataExchange(CDataExchange* pDX) override
  {
    // Data exchange can run more than once in the life of a dialog, but a control may be attached
    // to its window only once.
    if (!report.GetSafeHwnd()) {
      DDX_Control(pDX, 100, report);
      DDX_Control(pDX, 101, plain);
    }
  }
  CGeoReportList report;
  CAbbrevListCtrl plain;
};

TEST(GeoReportList, ColumnsAreWidthsTimesTheAverageCharacterOfTheFont)
{
  AfxEnsureWindowSystem();
  ASSERT_TRUE(AfxRegisterDialogTemplates(kTemplate));
  ListsDlg dlg;
  // Queued before DoModal, which does not return until the dialog closes. The action runs while
  // the lists have windows and has to end the dialog itself.
  AfxQueueModalAction([&](CWnd* d) {
    CGeoReportList& list = dlg.report;
    list.SetupThreeColumns("Address", 35, "Error String", 18, "Crossroads", 22);
    const int cw = list.GetAverageCharWidth();
    // With a width of 0 the column checks below would compare 0 with 0 and prove nothing.
    ASSERT_GT(cw, 0);
    EXPECT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.GetColumnWidth(0), 35 * cw);
    EXPECT_EQ(list.GetColumnWidth(1), 18 * cw);
    EXPECT_EQ(list.GetColumnWidth(2), 22 * cw);
    EXPECT_TRUE(list.GetExtendedStyle() & LVS_EX_GRIDLINES);
    // items: texts, sub-items and data where they were put
    EXPECT_EQ(list.InsertThreeTexts("1 A St", "Street not found", "A ST/B ST", 0), 0);
    // Inserted at row 0 again, so "1 A St" moves down to row 1 and must take its sub-items and
    // data along.
    EXPECT_EQ(list.InsertItemWithData("2 C St", 77, 0), 0);
    EXPECT_TRUE(list.SetSubItemText("No match", 0, 1));
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_STREQ(list.GetItemText(0, 0), "2 C St");
    EXPECT_STREQ(list.GetItemText(0, 1), "No match");
    EXPECT_EQ(list.GetItemData(0), 77u);
    EXPECT_STREQ(list.GetItemText(1, 0), "1 A St");
    EXPECT_STREQ(list.GetItemText(1, 1), "Street not found");
    EXPECT_STREQ(list.GetItemText(1, 2), "A ST/B ST");
    EXPECT_EQ(list.GetItemData(1), 0u);
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  dlg.DoModal();
}

TEST(GeoReportList, DeleteRemovesNothingWhereTheEditableListDeletes)
{
  AfxEnsureWindowSystem();
  ASSERT_TRUE(AfxRegisterDialogTemplates(kTemplate));
  ListsDlg dlg;
  // No real outcome is -1, so the checks after DoModal also fail if the action never ran.
  int reportLeft = -1, plainLeft = -1, otherKey = -1;
  AfxQueueModalAction([&](CWnd* d) {
    dlg.report.SetupThreeColumns("a", 5, "b", 5, "c", 5);
    dlg.plain.SetupOneColumn("a", 5);
    for (int i = 0; i < 3; ++i) {
      dlg.report.InsertThreeTexts("x", "y", "z", i);
      dlg.plain.AddItem("x", i);
    }
    dlg.report.SelectOnly(1);
    dlg.plain.SelectOnly(1);
    dlg.report.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    dlg.plain.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    reportLeft = dlg.report.GetItemCount();
    plainLeft = dlg.plain.GetItemCount();
    // other keys keep the list's handling: End selects the last row
    dlg.report.SendMessage(WM_KEYDOWN, VK_END, 0);
    otherKey = dlg.report.GetSelectedItem();
    static_cast<CDialog*>(d)->EndDialog(IDOK);
  });
  dlg.DoModal();
  EXPECT_EQ(reportLeft, 3);
  EXPECT_EQ(plainLeft, 2);
  EXPECT_EQ(otherKey, 2);
}

}  // namespace
