// The Cell Format dialog driven as a user drives it: a mixed alignment
// opens with no radio checked and OK keeps every cell's alignment, a right
// alignment opens checked, 19 decimal digits are refused already at the
// preview, and a colour outside the palette becomes its 47th cell (seen in
// a screenshot of the page).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "screenshot/Picture.h"
#include "screenshot/WindowShot.h"
#include "worksheet/WksCellFormatDialog.h"
#include "worksheet/WksCellFormats.h"
#include "worksheet/WksLibrary.h"
#include "zadeva/Palette.h"
#include "sheet_support.h"

namespace fs = std::filesystem;

namespace {

// The list is shared by the whole process and outlives each test, so SetUp empties it; only then
// is its front the first id reported in the current test.
std::vector<int>& g_reported = wkstest::ReportedIds();

// One engine serves the whole suite, while the sheets belong to each test. Queued dialog actions
// are global too, so they are cleared before and after each test; a leftover one would otherwise
// drive the next test's dialog.
class WksCellFormatDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&wkstest::g_recordingCaller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    g_reported.clear();
    AfxClearModalActions();
  }
  void TearDown() override { AfxClearModalActions(); }
  const WksEngineTable& e = g_wks.engine;
  wkstest::Sheets sheets;

  // Formats a 2x2 checkerboard: a0 where row plus column is even, a1 where it is odd. Block(1, 3)
  // puts 1 at (0,0) and (1,1) and 3 at (0,1) and (1,0); equal arguments give a uniform block. All
  // four cells are left selected, because the command under test formats the selection, and (0,0)
  // is the active cell.
  HWND Block(int16_t a0, int16_t a1)
  {
    HWND s = sheets.Fresh();
    sheets.Fill(s, 1, 1);
    for (int r = 0; r <= 1; ++r)
      for (int c = 0; c <= 1; ++c) {
        WksFormat f{};
        e.wksGetDefaultFormat(s, &f);
        f.alignment = (r + c) % 2 ? a1 : a0;
        e.wksSetCellFormat(s, r, c, &f);
      }
    WksRange all{0, 0, 1, 1};
    e.wksClearSelection(s);
    e.wksAddSelection(s, &all);
    e.wksSetActiveCell(s, 0, 0);
    return s;
  }
  static CPropertySheet* Sheet(CWnd* d) { return static_cast<CPropertySheet*>(d); }
  // SendMessage returns only after the click has been handled, so the next line of a test already
  // sees its effect.
  static void Press(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  int16_t Alignment(HWND s, int r, int c)
  {
    WksFormat f{};
    e.wksGetCellFormat(s, r, c, &f);
    return f.alignment;
  }
};

}  // namespace

TEST_F(WksCellFormatDialogTest, AMixedAlignmentOpensUncheckedAndOKKeepsIt)
{
  HWND s = Block(1, 3);
  bool unchecked = false;
  // The action has to be queued before the command, which stays inside the modal dialog until the
  // action presses OK. Capturing locals by reference works because the command returns while they
  // are still in scope.
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(1);
    CWnd* page = Sheet(d)->GetActivePage();
    // Set to true only inside the action, so the test also fails if the action never ran. One
    // checked radio among the four turns it false for good.
    unchecked = true;
    for (int id = 101; id <= 104; ++id)
      unchecked = unchecked && !page->IsDlgButtonChecked(id);
    Press(d, IDOK);
  });
  ASSERT_TRUE(WksCellFormatCommand(s, nullptr));
  EXPECT_TRUE(unchecked);
  EXPECT_EQ(Alignment(s, 0, 0), 1);
  EXPECT_EQ(Alignment(s, 0, 1), 3);
  EXPECT_EQ(Alignment(s, 1, 0), 3);
  EXPECT_EQ(Alignment(s, 1, 1), 1);
  // a right-aligned block opens with Right checked and stays right-aligned
  HWND right = Block(3, 3);
  bool checked = false;
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(1);
    // The radio id is 101 plus the alignment value, so alignment 3 is button 104.
    checked = Sheet(d)->GetActivePage()->IsDlgButtonChecked(104) != 0;
    Press(d, IDOK);
  });
  ASSERT_TRUE(WksCellFormatCommand(right, nullptr));
  EXPECT_TRUE(checked);
  EXPECT_EQ(Alignment(right, 1, 0), 3);
  // touching the page makes it one alignment; one Undo takes it back
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(1);
    CWnd* page = Sheet(d)->GetActivePage();
    // CheckRadioButton only moves the mark and sends no click, so the Press after it is what tells
    // the page that the user chose something. Button 103 stands for alignment 2.
    page->CheckRadioButton(101, 104, 103);
    Press(page, 103);
    Press(d, IDOK);
  });
  ASSERT_TRUE(WksCellFormatCommand(s, nullptr));
  EXPECT_EQ(Alignment(s, 0, 0), 2);
  EXPECT_EQ(Alignment(s, 0, 1), 2);
  char name[40] = "";
  ASSERT_TRUE(e.wksGetUndoName(s, name, sizeof name));
  EXPECT_STREQ(name, "Cell Format");
  ASSERT_TRUE(e.wksUndo(s));
  EXPECT_EQ(Alignment(s, 0, 1), 3);
}

TEST_F(WksCellFormatDialogTest, NineteenDigitsAreRefusedAtThePreview)
{
  HWND s = Block(0, 0);
  double v = 1234.5678;
  // The number goes into the active cell and supplies the preview's sample: 1234.5678 with two
  // digits rounds to 1234.57.
  e.wksSetCell(s, 0, 0, &v, WKS_NUMBER);
  std::string shown;
  bool kept = false;
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(0);
    CWnd* page = Sheet(d)->GetActivePage();
    page->CheckRadioButton(101, 104, 102);
    Press(page, 102);  // Fixed
    page->SetDlgItemText(111, "2");
    CString text;
    page->GetDlgItemText(116, text);
    shown = text.c_str();
    page->SetDlgItemText(111, "19");  // the preview reads the page at once
    // SetActivePage returns false when the current page refuses to be left, so kept is true while
    // 19 is in the field. The 3 put in next is accepted, which lets OK close the dialog.
    kept = !Sheet(d)->SetActivePage(1);
    page->SetDlgItemText(111, "3");
    Press(d, IDOK);
  });
  ASSERT_TRUE(WksCellFormatCommand(s, nullptr));
  EXPECT_EQ(shown, "1234.57");
  EXPECT_TRUE(kept);
  // Guards front() against an empty list. Further reports are allowed, since only the first id is
  // compared.
  ASSERT_GE(g_reported.size(), 1u);
  EXPECT_EQ(g_reported.front(), 19024);
  WksFormat f{};
  // Cell (1,1) is not the active one, so this also shows that the format reached the rest of the
  // selection.
  e.wksGetCellFormat(s, 1, 1, &f);
  EXPECT_EQ(f.numericType, 1);
  EXPECT_EQ(f.digits, 3);
}

TEST_F(WksCellFormatDialogTest, AColourOutsideThePaletteIsA47thCell)
{
  EXPECT_EQ(WksBackgroundPalette().size(), 46u);
  HWND s = Block(0, 0);
  // A COLORREF keeps red in its low byte: 0x123456 is red 0x56, green 0x34, blue 0x12. The
  // picture's pixels have red on top, hence the 0x563412 looked for below.
  const COLORREF custom = 0x123456;
  for (int r = 0; r <= 1; ++r)
    for (int c = 0; c <= 1; ++c) {
      WksFormat f{};
      e.wksGetCellFormat(s, r, c, &f);
      f.backColor = static_cast<int32_t>(custom);
      e.wksSetCellFormat(s, r, c, &f);
    }
  int count = 0, selected = -1;
  bool seen = false;
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(2);
    CWnd* page = Sheet(d)->GetActivePage();
    CWnd* place = page->GetDlgItem(100);
    ASSERT_NE(place, nullptr);
    auto* palette = static_cast<CVKPalette*>(place->GetDlgItem(101));
    ASSERT_NE(palette, nullptr);
    count = palette->GetCount();
    selected = palette->GetSelection();
    // Lets pending paint messages run, so that the window is drawn before the shot is taken.
    AfxPumpMessages();
    const char* keep = std::getenv("LX_SHOT_DIR");
    // The process id keeps parallel runs from writing the same file. With LX_SHOT_DIR set the
    // picture stays there; otherwise it goes to the temporary directory and is removed after
    // reading.
    const fs::path shot = (keep ? fs::path(keep) : fs::temp_directory_path()) /
                          ("cell-format-palette-" + std::to_string(getpid()) + ".png");
    if (SaveWindowShot(d, shot.c_str())) {
      CPicture p;
      if (LoadPicture(shot.c_str(), p))
        for (uint32_t px : p.pixels)
          seen = seen || (px & 0xFFFFFF) == 0x563412;
      if (!keep)
        fs::remove(shot);
    }
    // choosing white from the palette
    palette->ClickCell(1);
    Press(d, IDOK);
  });
  ASSERT_TRUE(WksCellFormatCommand(s, nullptr));
  EXPECT_EQ(count, 47);
  // The 46 palette colours take indexes 0 to 45, so the added cell is number 46.
  EXPECT_EQ(selected, 46);
  EXPECT_TRUE(seen) << "the custom colour's cell in the picture";
  WksFormat f{};
  e.wksGetCellFormat(s, 1, 1, &f);
  EXPECT_EQ(f.backColor, 0xFFFFFF);
  // None
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(2);
    Press(Sheet(d)->GetActivePage(), 102);
    Press(d, IDOK);
  });
  ASSERT_TRUE(WksCellFormatCommand(s, nullptr));
  e.wksGetCellFormat(s, 0, 1, &f);
  // -1 means no background colour; it lies outside the range 0 to 0xFFFFFF that real colours use.
  EXPECT_EQ(f.backColor, -1);
}

TEST_F(WksCellFormatDialogTest, WithDateTimeSupportTheListsShowTheSampleInEachFormat)
{
  const bool saved = g_wks.dateTimeSupport;
  g_wks.dateTimeSupport = true;
  HWND s = Block(0, 0);
  std::vector<std::string> dates, times;
  bool listsOff = false, listsOn = false;
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(0);
    CWnd* page = Sheet(d)->GetActivePage();
    auto* dl = static_cast<CComboBox*>(page->GetDlgItem(114));
    auto* tl = static_cast<CComboBox*>(page->GetDlgItem(115));
    ASSERT_TRUE(dl && tl);
    for (int i = 0; i < dl->GetCount(); ++i) {
      CString t;
      dl->GetLBText(i, t);
      dates.push_back(t.c_str());
    }
    for (int i = 0; i < tl->GetCount(); ++i) {
      CString t;
      tl->GetLBText(i, t);
      times.push_back(t.c_str());
    }
    // Read before Date/Time is pressed: the block starts with another numeric type, so the lists
    // must still be disabled.
    listsOff = !dl->IsWindowEnabled();
    page->CheckRadioButton(101, 105, 105);
    Press(page, 105);  // Date/Time
    listsOn = dl->IsWindowEnabled() && !page->GetDlgItem(111)->IsWindowEnabled();
    // SetCurSel sends no selection message, so the page has to pick up both choices by the time OK
    // is handled. Entry 0 is "(None)", and the list index is itself the stored format number.
    dl->SetCurSel(3);
    tl->SetCurSel(2);
    Press(d, IDOK);
  });
  ASSERT_TRUE(WksCellFormatCommand(s, nullptr));
  g_wks.dateTimeSupport = saved;
  // "(None)" plus 13 date formats, and below "(None)" plus 7 time formats. These are asserts
  // because the fixed indexes that follow would otherwise read past the end.
  ASSERT_EQ(dates.size(), 14u);
  ASSERT_EQ(times.size(), 8u);
  EXPECT_EQ(dates[0], "(None)");
  EXPECT_EQ(times[0], "(None)");
  // 1998-03-09 13:30:55.7 in each format: shown, and no two alike
  EXPECT_EQ(dates[1], "3/9");
  EXPECT_EQ(dates[4], "9-Mar");
  // Starts at 1 to skip "(None)"; comparing only with smaller indexes checks each pair once.
  for (size_t i = 1; i < dates.size(); ++i) {
    EXPECT_FALSE(dates[i].empty()) << i;
    for (size_t j = 1; j < i; ++j)
      EXPECT_NE(dates[i], dates[j]) << i << " " << j;
  }
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_NE(times[i].find("30"), std::string::npos) << i << " " << times[i];
    for (size_t j = 1; j < i; ++j)
      EXPECT_NE(times[i], times[j]) << i << " " << j;
  }
  EXPECT_TRUE(listsOff);
  EXPECT_TRUE(listsOn);
  WksFormat f{};
  e.wksGetCellFormat(s, 1, 0, &f);
  // Button 105 less the first id, 101, gives type 4.
  EXPECT_EQ(f.numericType, 4);
  EXPECT_EQ(f.dateFormat, 3);
  EXPECT_EQ(f.timeFormat, 2);
}
