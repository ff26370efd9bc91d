// The Page Setup dialog driven as a user drives it: its three pages, the
// margin check, the orientation and the preview's shape, where a scale goes,
// the "Printer..." button and Cancel, and no printer at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Frame.h"
#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "win/memory.h"
#include "worksheet/WksPageSetup.h"
#include "worksheet/WksPrintSettings.h"
#include "zadeva/General.h"
#include "sheet_support.h"

namespace {

std::vector<int>& g_reported = wkstest::ReportedIds();

class WksPageSetupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&wkstest::g_recordingCaller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    g_reported.clear();
    s.hDevNames = AfxMakeDevNames("Print to PDF", false);
    s.hDevMode = AfxMakeDevMode("Print to PDF", DMPAPER_LETTER, DMORIENT_PORTRAIT);
    s.options |= WKS_PRINT_INCHES;
  }
  void TearDown() override
  {
    AfxClearModalActions();
    FreeWksPrintSettings(&s);
  }
  DEVMODEA Mode()
  {
    DEVMODEA m = *static_cast<DEVMODEA*>(GlobalLock(s.hDevMode));
    GlobalUnlock(s.hDevMode);
    return m;
  }
  static CPropertySheet* Sheet(CWnd* d) { return static_cast<CPropertySheet*>(d); }
  static void Press(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  struct Extent {
    int cx = 0, cy = 0;
  };
  static Extent PreviewSize(CWnd* page)
  {
    Extent e;
    EXPECT_NE(page->GetDlgItem(1000), nullptr);
    EXPECT_TRUE(GetWksPagePreview(&e.cx, &e.cy));
    return e;
  }
  WksPrintSettings s;
};

}  // namespace

TEST_F(WksPageSetupTest, TheMarginsPageRefusesMarginsThatDoNotFitAndKeepsThePage)
{
  bool refused = false;
  std::string left, caption;
  AfxQueueModalAction([&](CWnd* d) {
    CPropertySheet* sheet = Sheet(d);
    sheet->SetActivePage(1);
    CWnd* page = sheet->GetActivePage();
    CString text;
    page->GetDlgItemText(103, text);
    left = text.c_str();
    page->GetDlgItemText(101, text);
    caption = text.c_str();
    page->SetDlgItemText(103, "0.5");
    page->SetDlgItemText(107, "8");
    refused = !sheet->SetActivePage(2) && sheet->GetActiveIndex() == 1;
    page->SetDlgItemText(107, "1.25\"");
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  EXPECT_EQ(left, "1.00\"");
  EXPECT_EQ(caption, "Margins (inches)");
  EXPECT_TRUE(refused);
  EXPECT_EQ(g_reported, std::vector<int>{19045});
  EXPECT_EQ(s.leftMargin, 127);
  EXPECT_EQ(s.rightMargin, 318);
}

TEST_F(WksPageSetupTest, LandscapeSwapsThePreviewAndTheMarginLimits)
{
  Extent portrait, landscape;
  bool wideLeftTaken = false;
  AfxQueueModalAction([&](CWnd* d) {
    CPropertySheet* sheet = Sheet(d);
    sheet->SetActivePage(0);
    CWnd* page = sheet->GetActivePage();
    portrait = PreviewSize(page);
    page->CheckRadioButton(107, 108, 108);
    Press(page, 108);
    landscape = PreviewSize(page);
    sheet->SetActivePage(1);
    // 9 inches across: only landscape Letter (11 inches wide) takes it with 1 inch right
    sheet->GetActivePage()->SetDlgItemText(103, "9");
    wideLeftTaken = sheet->SetActivePage(2) != FALSE;
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  EXPECT_LT(portrait.cx, portrait.cy);
  EXPECT_GT(landscape.cx, landscape.cy);
  EXPECT_TRUE(wideLeftTaken);
  EXPECT_TRUE(g_reported.empty());
  EXPECT_EQ(Mode().dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(s.leftMargin, 2286);
  int w, h;
  WksPreviewSize(2159, 2794, false, &w, &h);
  EXPECT_EQ(h, 82);
  EXPECT_EQ(w, 63);
}

TEST_F(WksPageSetupTest, AScaleGoesToADriverThatScalesElseToTheRecord)
{
  for (bool driverScales : {true, false}) {
    auto* m = static_cast<DEVMODEA*>(GlobalLock(s.hDevMode));
    m->dmFields = driverScales ? (m->dmFields | WKS_DM_SCALE) : (m->dmFields & ~WKS_DM_SCALE);
    m->dmScale = 100;
    GlobalUnlock(s.hDevMode);
    s.scalePercent = 100;
    AfxQueueModalAction([&](CWnd* d) {
      Sheet(d)->SetActivePage(0);
      CWnd* page = Sheet(d)->GetActivePage();
      page->SetDlgItemText(111, "50");
      Press(d, IDOK);
    });
    ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
    EXPECT_EQ(s.scalePercent, driverScales ? 100 : 50) << driverScales;
    EXPECT_EQ(Mode().dmScale, driverScales ? 50 : 100) << driverScales;
  }
  // out of range: 19024, the page stays until it is right
  bool kept = false;
  AfxQueueModalAction([&](CWnd* d) {
    CPropertySheet* sheet = Sheet(d);
    sheet->SetActivePage(0);
    sheet->GetActivePage()->SetDlgItemText(111, "401");
    kept = !sheet->SetActivePage(1);
    sheet->GetActivePage()->SetDlgItemText(111, "400");
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  EXPECT_TRUE(kept);
  EXPECT_EQ(g_reported, std::vector<int>{19024});
  EXPECT_EQ(s.scalePercent, 400);
  // fit to pages needs at least one page each way
  g_reported.clear();
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(0);
    CWnd* page = Sheet(d)->GetActivePage();
    page->SetDlgItemText(113, "0");  // typing here chooses "Fit to:"
    Press(d, IDOK);
    page->SetDlgItemText(113, "2");
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  EXPECT_EQ(g_reported, std::vector<int>{19022});
  EXPECT_TRUE(s.options & WKS_PRINT_FIT);
  EXPECT_EQ(s.pagesAcross, 2);
}

TEST_F(WksPageSetupTest, CancelAfterPrinterKeepsThePrinterAndTheRecord)
{
  const std::string before = "Print to PDF";
  std::string label;
  AfxQueueModalAction([&](CWnd* d) {
    CString text;
    d->GetDlgItem(IDHELP)->GetWindowText(text);
    label = text.c_str();
    Sheet(d)->SetActivePage(0);
    // Printer...: landscape chosen there
    AfxQueueModalAction([](CWnd* p) {
      auto* pd = static_cast<CPrintDialog*>(p);
      auto* m = pd->GetDevMode();
      m->dmOrientation = DMORIENT_LANDSCAPE;
      GlobalUnlock(pd->m_pd.hDevMode);
      pd->Accept();
    });
    Press(d, IDHELP);
    // the page shows the new orientation at once
    EXPECT_TRUE(Sheet(d)->GetActivePage()->IsDlgButtonChecked(108));
    Press(d, IDCANCEL);
  });
  EXPECT_FALSE(ShowWksPageSetup(nullptr, &s));
  EXPECT_EQ(label, "Printer...");
  EXPECT_EQ(Mode().dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_STREQ(Mode().dmDeviceName, before.c_str());
}

TEST_F(WksPageSetupTest, TheOptionsPageKeepsItsChoicesAndTemplates)
{
  AfxQueueModalAction([&](CWnd* d) {
    CPropertySheet* sheet = Sheet(d);
    sheet->SetActivePage(2);
    CWnd* page = sheet->GetActivePage();
    EXPECT_TRUE(page->IsDlgButtonChecked(104));   // headings
    EXPECT_FALSE(page->IsDlgButtonChecked(105));  // colour
    page->CheckDlgButton(103, 0);
    page->CheckDlgButton(105, 1);
    page->CheckRadioButton(106, 107, 107);
    page->SetDlgItemText(108, "Sales<&><F>");
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  EXPECT_FALSE(s.options & WKS_PRINT_GRIDLINES);
  EXPECT_FALSE(s.options & WKS_PRINT_COLOUR);
  EXPECT_TRUE(s.options & WKS_PRINT_DOWN_THEN_ACROSS);
  EXPECT_STREQ(s.header, "Sales<&><F>");
  // the next dialog starts on the page that was active at OK
  int start = -1;
  AfxQueueModalAction([&](CWnd* d) {
    start = Sheet(d)->GetActiveIndex();
    Press(d, IDCANCEL);
  });
  EXPECT_FALSE(ShowWksPageSetup(nullptr, &s));
  EXPECT_EQ(start, 2);
}

namespace {
UINT g_code = 0;
UINT ChooseCode(CMenu* menu)
{
  EXPECT_EQ(menu->GetMenuItemCount(), 8u);
  return g_code;
}
}  // namespace

TEST_F(WksPageSetupTest, TheCodeButtonsInsertAtTheCaret)
{
  AfxPopupMenuHook old = AfxSetPopupMenuHook(ChooseCode);
  AfxQueueModalAction([&](CWnd* d) {
    CPropertySheet* sheet = Sheet(d);
    sheet->SetActivePage(2);
    CWnd* page = sheet->GetActivePage();
    auto* footer = static_cast<CEdit*>(page->GetDlgItem(109));
    page->SetDlgItemText(109, "Page  of ");
    footer->SetSel(5, 5);
    g_code = 101;  // Page Number
    Press(page, 111);
    int a = 0, b = 0;
    footer->GetSel(a, b);
    EXPECT_EQ(a, 8);
    footer->SetSel(12, 12);
    g_code = 102;  // Total Page Count
    Press(page, 111);
    auto* header = static_cast<CEdit*>(page->GetDlgItem(108));
    page->SetDlgItemText(108, std::string(197, 'x').c_str());
    header->SetSel(0, 0);
    g_code = 105;  // three more would reach 200 characters: nothing
    Press(page, 110);
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  AfxSetPopupMenuHook(old);
  EXPECT_STREQ(s.footer, "Page <P> of <C>");
  EXPECT_EQ(std::string(s.header), std::string(197, 'x'));
}

TEST_F(WksPageSetupTest, WithoutAPrinterNoDialog)
{
  WksPrintSettings none;
  EXPECT_FALSE(ShowWksPageSetup(nullptr, &none));
  EXPECT_EQ(g_reported, std::vector<int>{19048});
  EXPECT_EQ(AfxPendingModalActions(), 0u);
}

TEST(WksLengths, InchesAndMillimetres)
{
  char text[40];
  FormatWksLength(254, true, text, sizeof text);
  EXPECT_STREQ(text, "1.00\"");
  FormatWksLength(318, false, text, sizeof text);
  EXPECT_STREQ(text, "32 mm");
  EXPECT_EQ(ParseWksLength("0.5\"", true), 127);
  EXPECT_EQ(ParseWksLength("25 mm", false), 250);
  EXPECT_EQ(ParseWksLength("abc", true), -31);
  EXPECT_EQ(ParseWksLength("", false), -24);  // -2.5 mm + 0.5, truncated
  EXPECT_TRUE(WksLengthsInInches(WKS_PRINT_INCHES | WKS_PRINT_MILLIMETRES));
  EXPECT_FALSE(WksLengthsInInches(WKS_PRINT_MILLIMETRES));
}
