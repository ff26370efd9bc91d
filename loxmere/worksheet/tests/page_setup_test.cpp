// The Page Setup dialog driven as a user drives it: its three pages, the
// margin check, the orientation and the preview's shape, where a scale goes,
// the "Printer..." button and Cancel, and no printer at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
#include "screenshot/Picture.h"
#include "sheet_support.h"
#include "testmain/TestInput.h"

namespace {

// Tests compare this list as a whole, so a second or an unexpected report fails them just as a
// missing one does.
std::vector<int>& g_reported = wkstest::ReportedIds();

// Each test works on its own record s with a made-up Letter printer in portrait, and drives the
// dialog through queued actions that run while ShowWksPageSetup is waiting.
class WksPageSetupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkstest::StartRealEngine(&wkstest::g_recordingCaller)); }
  static void TearDownTestSuite() { wkstest::StopRealEngine(); }
  void SetUp() override
  {
    g_reported.clear();
    // Both handles name the same printer and belong to s from here on; they are given up through
    // FreeWksPrintSettings in TearDown.
    s.hDevNames = AfxMakeDevNames("Print to PDF", false);
    s.hDevMode = AfxMakeDevMode("Print to PDF", DMPAPER_LETTER, DMORIENT_PORTRAIT);
    // Set explicitly, because the expected texts and captions, such as 1.00", hold only in inches.
    s.options |= WKS_PRINT_INCHES;
  }
  void TearDown() override
  {
    // An action whose dialog never opened would stay queued and run in the next test's dialog,
    // with references to locals that are gone.
    AfxClearModalActions();
    FreeWksPrintSettings(&s);
  }
  // Returns a copy made under the lock, so no caller keeps a pointer into the block after it is
  // unlocked. The handle is read from s each time, so the result is right even if the dialog has
  // put another one there.
  DEVMODEA Mode()
  {
    DEVMODEA m = *static_cast<DEVMODEA*>(GlobalLock(s.hDevMode));
    GlobalUnlock(s.hDevMode);
    return m;
  }
  static CPropertySheet* Sheet(CWnd* d) { return static_cast<CPropertySheet*>(d); }
  // Sends the command a button click would send, and returns only when it has been handled. The
  // first argument matters: sheet buttons such as IDOK go to the sheet, a page's own controls to
  // the page.
  static void Press(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  struct Extent {
    int cx = 0, cy = 0;
  };
  // The control is looked up on the page, but the size comes from GetWksPagePreview, which takes
  // no window. So the page in question has to be the active one when this is called.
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
    // The pages count from zero: 0 has orientation and scaling, 1 the margins, 2 the options. Each
    // action picks its page itself, because the sheet may open on another one.
    sheet->SetActivePage(1);
    CWnd* page = sheet->GetActivePage();
    CString text;
    page->GetDlgItemText(103, text);
    left = text.c_str();
    page->GetDlgItemText(101, text);
    caption = text.c_str();
    page->SetDlgItemText(103, "0.5");
    // 0.5 and 8 inches add up to 8.5, the full width of portrait Letter, so nothing would be left
    // to print on.
    page->SetDlgItemText(107, "8");
    // Leaving the page is what sets off the check; a refusal must also leave the margins page
    // active.
    refused = !sheet->SetActivePage(2) && sheet->GetActiveIndex() == 1;
    page->SetDlgItemText(107, "1.25\"");
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  EXPECT_EQ(left, "1.00\"");
  EXPECT_EQ(caption, "Margins (inches)");
  EXPECT_TRUE(refused);
  // Exactly one report: the refused page change. The corrected margins pass at OK without another.
  EXPECT_EQ(g_reported, std::vector<int>{19045});
  // Margins are kept in tenths of a millimetre, 254 to the inch: 0.5 gives 127, and 1.25 gives
  // 317.5, rounded to 318.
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
    // This only moves the mark between the two buttons; the page learns of the choice from the
    // click sent next.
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
  // 9 inches times 254.
  EXPECT_EQ(s.leftMargin, 2286);
  int w, h;
  // Letter in tenths of a millimetre. The longer side becomes 82 units and the other follows in
  // proportion: 2159 * 82 / 2794 is 63.4, cut to 63.
  WksPreviewSize(2159, 2794, false, &w, &h);
  EXPECT_EQ(h, 82);
  EXPECT_EQ(w, 63);
}

TEST_F(WksPageSetupTest, AScaleGoesToADriverThatScalesElseToTheRecord)
{
  // Both rounds use the same record, so the scales are set back to 100 each time; the value that
  // differs afterwards shows where the 50 went.
  for (bool driverScales : {true, false}) {
    auto* m = static_cast<DEVMODEA*>(GlobalLock(s.hDevMode));
    // The bit in dmFields is what marks the driver as able to scale; all other fields are left as
    // they were.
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
    // Exactly one of the two places takes the new scale, the other keeps its 100.
    EXPECT_EQ(s.scalePercent, driverScales ? 100 : 50) << driverScales;
    EXPECT_EQ(Mode().dmScale, driverScales ? 50 : 100) << driverScales;
  }
  // out of range: 19024, the page stays until it is right
  bool kept = false;
  AfxQueueModalAction([&](CWnd* d) {
    CPropertySheet* sheet = Sheet(d);
    sheet->SetActivePage(0);
    sheet->GetActivePage()->SetDlgItemText(111, "401");
    // 401 is refused, while 400, the top of the range, is accepted below.
    kept = !sheet->SetActivePage(1);
    sheet->GetActivePage()->SetDlgItemText(111, "400");
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  EXPECT_TRUE(kept);
  EXPECT_EQ(g_reported, std::vector<int>{19024});
  // The loop ended with the driver's scale bit cleared, so this value goes to the record.
  EXPECT_EQ(s.scalePercent, 400);
  // fit to pages needs at least one page each way
  g_reported.clear();
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(0);
    CWnd* page = Sheet(d)->GetActivePage();
    page->SetDlgItemText(113, "0");  // typing here chooses "Fit to:"
    // The first OK is refused because of the 0 and leaves the dialog open, so the same page can be
    // corrected and the second OK closes it.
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
    // The sheet's Help button carries the "Printer..." label and command.
    d->GetDlgItem(IDHELP)->GetWindowText(text);
    label = text.c_str();
    Sheet(d)->SetActivePage(0);
    // Printer...: landscape chosen there
    AfxQueueModalAction([](CWnd* p) {
      // Queued from inside the running action, this one waits for the next modal dialog, which is
      // the print dialog opened by the press below. It therefore has to be queued before that
      // press.
      auto* pd = static_cast<CPrintDialog*>(p);
      auto* m = pd->GetDevMode();
      m->dmOrientation = DMORIENT_LANDSCAPE;
      // Balances the lock taken by GetDevMode.
      GlobalUnlock(pd->m_pd.hDevMode);
      pd->Accept();
    });
    // Returns only after the print dialog has been accepted, so the page can be checked right
    // away.
    Press(d, IDHELP);
    // the page shows the new orientation at once
    EXPECT_TRUE(Sheet(d)->GetActivePage()->IsDlgButtonChecked(108));
    Press(d, IDCANCEL);
  });
  EXPECT_FALSE(ShowWksPageSetup(nullptr, &s));
  EXPECT_EQ(label, "Printer...");
  // The landscape choice was visible on the page but stayed with the dialog; after Cancel the
  // record still has the orientation from SetUp.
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
    // Control 107 of the pair stands for printing down first and then across.
    page->CheckRadioButton(106, 107, 107);
    page->SetDlgItemText(108, "Sales<&><F>");
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  EXPECT_FALSE(s.options & WKS_PRINT_GRIDLINES);
  // The box works the other way round from the bit: ticking 105 leaves WKS_PRINT_COLOUR clear.
  EXPECT_FALSE(s.options & WKS_PRINT_COLOUR);
  EXPECT_TRUE(s.options & WKS_PRINT_DOWN_THEN_ACROSS);
  // The codes in angle brackets are stored as typed; nothing is filled in for them at this point.
  EXPECT_STREQ(s.header, "Sales<&><F>");
  // the next dialog starts on the page that was active at OK
  int start = -1;
  AfxQueueModalAction([&](CWnd* d) {
    // Read before any page is chosen, so it is the page the sheet opened on. Cancel is enough to
    // end this dialog.
    start = Sheet(d)->GetActiveIndex();
    Press(d, IDCANCEL);
  });
  EXPECT_FALSE(ShowWksPageSetup(nullptr, &s));
  EXPECT_EQ(start, 2);
}

namespace {
// The command the next popup menu will return. It has to be set before the button is pressed,
// since the menu opens and closes within that press.
UINT g_code = 0;
// Stands in for the user's pick from the popup menu and checks on the way that all eight entries
// are there.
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
    // Between the two spaces of "Page  of ", so the code lands in the middle of the text and not
    // at its end.
    footer->SetSel(5, 5);
    g_code = 101;  // Page Number
    Press(page, 111);
    int a = 0, b = 0;
    footer->GetSel(a, b);
    // The inserted <P> is three characters long, and the caret moves from 5 to 8, just behind it.
    EXPECT_EQ(a, 8);
    // The text is now 9 + 3 = 12 characters long, so this is its end and the next code is
    // appended.
    footer->SetSel(12, 12);
    g_code = 102;  // Total Page Count
    Press(page, 111);
    auto* header = static_cast<CEdit*>(page->GetDlgItem(108));
    page->SetDlgItemText(108, std::string(197, 'x').c_str());
    header->SetSel(0, 0);
    g_code = 105;  // three more would reach 200 characters: nothing
    // Button 110 serves the header edit 108, as 111 serves the footer edit 109.
    Press(page, 110);
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  AfxSetPopupMenuHook(old);
  EXPECT_STREQ(s.footer, "Page <P> of <C>");
  // The insertion is dropped as a whole: neither part of the code nor a shortened text is left
  // behind.
  EXPECT_EQ(std::string(s.header), std::string(197, 'x'));
}

TEST_F(WksPageSetupTest, WithoutAPrinterNoDialog)
{
  // A record straight from its constructor, without the handles SetUp gives to s.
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
  // 31.8 mm is rounded to the nearest whole millimetre, not cut to 31.
  FormatWksLength(318, false, text, sizeof text);
  EXPECT_STREQ(text, "32 mm");
  EXPECT_EQ(ParseWksLength("0.5\"", true), 127);
  EXPECT_EQ(ParseWksLength("25 mm", false), 250);
  // Text that cannot be read comes back negative, which no real margin is, so a caller can tell it
  // from a typed 0.
  EXPECT_EQ(ParseWksLength("abc", true), -31);
  EXPECT_EQ(ParseWksLength("", false), -24);  // -2.5 mm + 0.5, truncated
  // With both bits set inches win; millimetres apply here only when the inches bit is clear.
  EXPECT_TRUE(WksLengthsInInches(WKS_PRINT_INCHES | WKS_PRINT_MILLIMETRES));
  EXPECT_FALSE(WksLengthsInInches(WKS_PRINT_MILLIMETRES));
}

namespace {

// The text of a page's edit.
std::string EditText(CWnd* page, int id)
{
  CString text;
  page->GetDlgItemText(id, text);
  return text.c_str();
}

// Clicks of an up-down control, as the arrow keys give them to it.
void Arrow(CWnd* page, int spin, bool up, int times = 1)
{
  CWnd* control = page->GetDlgItem(spin);
  ASSERT_NE(control, nullptr) << spin;
  // The keys are meant for the up-down control itself, so it takes the focus first; each key press
  // is one step.
  control->SetFocus();
  for (int i = 0; i < times; ++i)
    lxtest::Key(control, up ? VK_UP : VK_DOWN);
}

// Pixels of a colour in a picture.
int Count(const CPicture& p, uint32_t rgb)
{
  int n = 0;
  // The mask drops the top byte, so only the red, green and blue parts are compared.
  for (uint32_t px : p.pixels)
    n += (px & 0xFFFFFF) == rgb;
  return n;
}
// The bounds of the pixels of a colour: left, top, right, bottom (inclusive).
std::array<int, 4> Bounds(const CPicture& p, uint32_t rgb)
{
  // Starts inside out, so the first hit sets all four sides. Without any hit it stays that way,
  // with right and bottom at -1.
  std::array<int, 4> b{p.width, p.height, -1, -1};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if ((p.At(x, y) & 0xFFFFFF) == rgb) {
        b[0] = std::min(b[0], x);
        b[1] = std::min(b[1], y);
        b[2] = std::max(b[2], x);
        b[3] = std::max(b[3], y);
      }
  return b;
}
// The leftmost column holding a pixel of the colour (-1: none).
int LeftmostColumn(const CPicture& p, uint32_t rgb)
{
  // Goes column by column, so the first hit is already the leftmost and the search can stop.
  for (int x = 0; x < p.width; ++x)
    for (int y = 0; y < p.height; ++y)
      if ((p.At(x, y) & 0xFFFFFF) == rgb)
        return x;
  return -1;
}

}  // namespace

TEST_F(WksPageSetupTest, TheScaleArrowsMoveToTheNextMultipleWithinTheirRanges)
{
  std::vector<std::string> seen;
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(0);
    CWnd* page = Sheet(d)->GetActivePage();
    page->SetDlgItemText(111, "37");
    // The arrow goes to the next multiple of 5 instead of adding 5: 37 becomes 40, not 42.
    Arrow(page, 112, true);
    seen.push_back(EditText(page, 111));  // 40
    page->SetDlgItemText(111, "37");
    Arrow(page, 112, false);
    seen.push_back(EditText(page, 111));  // 35
    Arrow(page, 112, false);
    seen.push_back(EditText(page, 111));  // an exact multiple moves a whole step: 30
    page->SetDlgItemText(111, "398");
    // The first step reaches 400 and the second has to stay there. Going down from 12 likewise
    // gives 10 and then stays for two more steps.
    Arrow(page, 112, true, 2);
    seen.push_back(EditText(page, 111));  // kept at 400
    page->SetDlgItemText(111, "12");
    Arrow(page, 112, false, 3);
    seen.push_back(EditText(page, 111));  // kept at 10
    page->SetDlgItemText(113, "1");
    Arrow(page, 114, false);
    seen.push_back(EditText(page, 113));  // kept at 1
    Arrow(page, 114, true, 2);
    seen.push_back(EditText(page, 113));  // 3
    // Nothing was typed into 115 before, so the expected "2" also shows that it started at 1.
    Arrow(page, 116, true);
    seen.push_back(EditText(page, 115));
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  EXPECT_EQ(seen, (std::vector<std::string>{"40", "35", "30", "400", "10", "1", "3", "2"}));
  // the arrows of 113 typed into "Fit to:"
  EXPECT_TRUE(s.options & WKS_PRINT_FIT);
  EXPECT_EQ(s.pagesAcross, 3);
  EXPECT_EQ(s.pagesDown, 2);
}

TEST_F(WksPageSetupTest, TheMarginArrowsStepAQuarterInchOrFiveMillimetres)
{
  std::vector<std::string> seen;
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(1);
    CWnd* page = Sheet(d)->GetActivePage();
    page->SetDlgItemText(103, "1.10\"");
    // The same rule as for the scale, with quarters of an inch: from 1.10 up to 1.25 or down to
    // 1.00, and from there a whole step to 0.75.
    Arrow(page, 104, true);
    seen.push_back(EditText(page, 103));
    page->SetDlgItemText(103, "1.10\"");
    Arrow(page, 104, false);
    seen.push_back(EditText(page, 103));
    Arrow(page, 104, false);
    seen.push_back(EditText(page, 103));
    page->SetDlgItemText(105, "0.1");
    Arrow(page, 106, false, 2);
    seen.push_back(EditText(page, 105));  // never below 0
    page->SetDlgItemText(113, "junk");
    Arrow(page, 114, true);
    seen.push_back(EditText(page, 113));  // unreadable counts as 0
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  EXPECT_EQ(seen, (std::vector<std::string>{"1.25\"", "1.00\"", "0.75\"", "0.00\"", "0.25\""}));
  // 0.75 inch is 190.5 tenths of a millimetre, rounded to 191; the footer's 0.25 inch is 63.5 and
  // becomes 64.
  EXPECT_EQ(s.leftMargin, 191);
  EXPECT_EQ(s.topMargin, 0);
  EXPECT_EQ(s.footerMargin, 64);
  // millimetres
  s.options = (s.options & ~WKS_PRINT_INCHES) | 0x001;
  seen.clear();
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(1);
    CWnd* page = Sheet(d)->GetActivePage();
    // 22 goes to the next multiple of 5, then a whole step on to 30, which is stored as 300
    // tenths.
    page->SetDlgItemText(103, "22 mm");
    Arrow(page, 104, true);
    seen.push_back(EditText(page, 103));
    Arrow(page, 104, true);
    seen.push_back(EditText(page, 103));
    Press(d, IDOK);
  });
  ASSERT_TRUE(ShowWksPageSetup(nullptr, &s));
  EXPECT_EQ(seen, (std::vector<std::string>{"25 mm", "30 mm"}));
  EXPECT_EQ(s.leftMargin, 300);
}

TEST_F(WksPageSetupTest, ThePreviewPaintsThePageItsMarginsBandsAndCells)
{
  CPicture portrait, centred, landscape, noMargins;
  AfxQueueModalAction([&](CWnd* d) {
    Sheet(d)->SetActivePage(1);
    CWnd* page = Sheet(d)->GetActivePage();
    // Lets the waiting paint messages run first; the picture is taken from what is on the window
    // at that moment. The same goes for each later grab.
    AfxPumpMessages();
    GrabWindowPicture(page->GetDlgItem(1000), portrait);
    page->CheckDlgButton(115, 1);
    // CheckDlgButton changes only the mark, so the click is sent as well to make the page redraw
    // its preview.
    page->SendMessage(WM_COMMAND, MAKEWPARAM(115, BN_CLICKED), 0);
    AfxPumpMessages();
    GrabWindowPicture(page->GetDlgItem(1000), centred);
    // margins that leave no room: only the white page
    page->SetDlgItemText(103, "5");
    page->SetDlgItemText(107, "5");
    AfxPumpMessages();
    GrabWindowPicture(page->GetDlgItem(1000), noMargins);
    // The margins have to fit again before the page can be left, or the change to page 0 would be
    // refused.
    page->SetDlgItemText(103, "1");
    page->SetDlgItemText(107, "1");
    Sheet(d)->SetActivePage(0);
    // The pointer still refers to the margins page, so it is fetched again after the change.
    page = Sheet(d)->GetActivePage();
    page->CheckRadioButton(107, 108, 108);
    Press(page, 108);
    AfxPumpMessages();
    GrabWindowPicture(page->GetDlgItem(1000), landscape);
    Press(d, IDCANCEL);
  });
  EXPECT_FALSE(ShowWksPageSetup(nullptr, &s));
  ASSERT_FALSE(portrait.IsEmpty());
  // the white page in the shape of Letter paper, 82 units high (123 pixels)
  const auto page = Bounds(portrait, 0xFFFFFF);
  // The bounds include their last pixel, hence the + 1.
  const int pageWidth = page[2] - page[0] + 1, pageHeight = page[3] - page[1] + 1;
  EXPECT_EQ(pageHeight, 82 * 3 / 2);
  // Three pixels for every two units, in whole numbers: 63 * 3 / 2 is 94.
  EXPECT_EQ(pageWidth, 63 * 3 / 2);
  // The counts are lower bounds only: more pixels than one line as long as the page, without
  // fixing where each one lies.
  EXPECT_GT(Count(portrait, 0x404040), pageHeight);  // its shadow
  EXPECT_GT(Count(portrait, 0x6D6D6D), pageWidth);  // header and footer bands
  EXPECT_GT(Count(portrait, 0xA0A0A0), pageHeight);  // margins and cell lines
  // 1 inch of 8.5 at the left: the first line about an eighth across
  const int left = LeftmostColumn(portrait, 0xA0A0A0) - page[0];
  // Measured from the page's own left edge: 94 / 8.5 is about 11 pixels, with 2.5 allowed for
  // rounding.
  EXPECT_NEAR(left, pageWidth / 8.5, 2.5);
  // centred across: the cells move right, the bands stay where the margins are
  EXPECT_GT(Count(centred, 0xA0A0A0), 0);
  // Compares the whole pictures, since ticking the box has to change something in the preview.
  EXPECT_NE(centred.pixels, portrait.pixels);
  EXPECT_EQ(LeftmostColumn(centred, 0x6D6D6D), LeftmostColumn(portrait, 0x6D6D6D));
  // nothing fits between margins of 5 and 5 inches on 8.5
  ASSERT_FALSE(noMargins.IsEmpty());
  EXPECT_EQ(Count(noMargins, 0x6D6D6D), 0);
  EXPECT_EQ(Count(noMargins, 0xA0A0A0), 0);
  // landscape: wider than high, with its bands
  ASSERT_FALSE(landscape.IsEmpty());
  const auto wide = Bounds(landscape, 0xFFFFFF);
  // The two sides change places: 123 pixels wide and 94 high.
  EXPECT_EQ(wide[2] - wide[0] + 1, 82 * 3 / 2);
  EXPECT_EQ(wide[3] - wide[1] + 1, 63 * 3 / 2);
  EXPECT_GT(Count(landscape, 0x6D6D6D), 0);
}
