// Dialog number entry with the check kinds and their messages, the data
// exchange functions in a dialog driven by id, and the message dialog.
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "shell/DialogHelpers.h"
#include "core/Globals.h"
#include "shell/MessageDialog.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"

namespace {
// Records the reporters' messages instead of showing them; keeps the real
// focus handling.
using RecordingUi = lxtest::RecordingDialogUi<CMessageDialogUi>;

// Each test runs with `ui` installed as the message receiver, so what the reporters say ends up in
// `ui.texts` for comparison. Template 7201 supplies the two edits, the check box and the OK and
// Cancel buttons that the number and page dialogs below share.
class DialogHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxEnsureWindowSystem();
    EnsureProgramDialogs();
    ASSERT_TRUE(AfxRegisterDialogTemplates(R"(
DIALOG 7201 "Numbers"
  EDIT 100 ""
  EDIT 101 ""
  CHECKBOX 102 "&Flag"
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END
)"));
    // The previous receiver is kept for TearDown, because `ui` is a member of the fixture and must
    // not stay installed once the fixture is gone.
    old = SetMessageUi(&ui);
  }
  void TearDown() override {
    SetMessageUi(old);
    // Drops an action that no dialog has used up, so it can't run inside a later test's modal
    // dialog.
    AfxClearModalActions();
  }
  RecordingUi ui;
  IMessageUi* old = nullptr;
};

// One row of the table. `message` is read only when `passes` is false, so passing rows leave it
// empty.
struct KindCase {
  int kind;
  double value;
  bool passes;
  const char* message;  // on failure
};

// All rows share the limits 0 and 100, but a kind uses only those it needs: 2 and 3 name the lower
// one in their message, 8 and 9 the upper one, 4 to 7 both, 10 neither. The values sit on the
// edges where kinds differ: 100 passes kind 4 and fails kind 5, whose upper limit is exclusive.
TEST_F(DialogHelpersTest, CheckKindsAcceptAndReportAsTheTableSays) {
  const double lo = 0, hi = 100;
  const KindCase cases[] = {
      {0, -5, true, ""},
      {1, 1e300, true, ""},
      {2, 0, true, ""},
      {2, -1, false, "Value must be >= 0"},
      {3, 0, false, "Value must be > 0"},
      {4, 100, true, ""},
      {4, 150, false, "Value must be >= 0 and <= 100"},
      {5, 100, false, "Value must be >= 0 and < 100"},
      {6, 0, false, "Value must be > 0 and <= 100"},
      {7, 50, true, ""},
      {7, 100, false, "Value must be > 0 and < 100"},
      {8, 101, false, "Value must be <= 100"},
      {9, 100, false, "Value must be < 100"},
      {10, 0, false, "Value must not be 0"},
      {10, 1, true, ""},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(dlghelp::PassesCheck(c.kind, c.value, lo, hi), c.passes) << c.kind << " " << c.value;
    if (!c.passes) {
      // Emptied for each failing row so the size check below counts this report alone.
      ui.texts.clear();
      dlghelp::ReportCheckFailure(c.kind, lo, hi, nullptr, 0);
      // ASSERT rather than EXPECT, since the next line indexes the first text.
      ASSERT_EQ(ui.texts.size(), 1u);
      EXPECT_EQ(ui.texts[0], c.message);
    }
  }
  EXPECT_EQ(dlghelp::CheckKindMessage(1), 5042);
  // 0 stands for "no message": kind 0 has none, and neither has 11, which lies past the last kind
  // in the table.
  EXPECT_EQ(dlghelp::CheckKindMessage(0), 0);
  EXPECT_EQ(dlghelp::CheckKindMessage(11), 0);
}

// `v` is carried from step to step: the first read sets it to 12, and the 12 still there after the
// overlong text shows that a failed read leaves the caller's variable alone.
TEST_F(DialogHelpersTest, ReadingAControl) {
  CDialog dlg(7201);
  ASSERT_TRUE(dlg.Create(7201));
  double v = -1;
  dlg.SetDlgItemText(100, "12abc");  // the number at the start counts
  EXPECT_TRUE(GetDlgItemDouble(&dlg, 100, v, 1, 0, 0));
  EXPECT_EQ(v, 12);
  dlg.SetDlgItemText(100, std::string(79, '1').c_str());  // too long to be a number
  EXPECT_FALSE(GetDlgItemDouble(&dlg, 100, v, 1, 0, 0));
  EXPECT_EQ(v, 12);
  EXPECT_EQ(ui.texts.back(), "Invalid numeric value");
  dlg.SetDlgItemText(100, "abc");  // kind 4: its own message, not 5042
  EXPECT_FALSE(GetDlgItemDouble(&dlg, 100, v, 4, 0, 100));
  EXPECT_EQ(ui.texts.back(), "Value must be >= 0 and <= 100");
  EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(100));  // the control got the focus
  ui.texts.clear();
  dlg.SetDlgItemText(100, "x");
  EXPECT_FALSE(GetDlgItemDouble(&dlg, 100, v, 0, 0, 0));  // kind 0: quiet
  EXPECT_TRUE(ui.texts.empty());
  // With a null third argument the number appears in its short form, not with the further digits
  // of the nearest binary value.
  SetDlgItemDouble(&dlg, 101, nullptr, 0.1);
  CString s;
  dlg.GetDlgItemText(101, s);
  EXPECT_EQ(s, "0.1");
  dlg.DestroyWindow();
}

class CNumbersDlg : public CDialog {
 public:
  CNumbersDlg() : CDialog(7201) {}
  // Runs in both directions: members to controls when the dialog is filled, controls to members on
  // OK. Each range check comes after the transfer of its own value, so on OK it judges the number
  // just read and not the old member.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Double(pDX, 100, m_scale);
    // Kind 3 uses only the lower limit, so the scale must be above 0 and the second 0 has no
    // effect.
    DDV_DoubleRange(pDX, m_scale, 3, 0, 0);
    DDX_Int(pDX, 101, m_count);
    DDV_IntRange(pDX, m_count, 4, 1, 10);
    DDX_CheckBool(pDX, 102, m_flag);
  }
  // The starting values satisfy both range checks, so an untouched dialog opens without a message.
  double m_scale = 1.5;
  int m_count = 3;
  unsigned char m_flag = 7;  // any non-zero shows checked
};

TEST_F(DialogHelpersTest, OkWithGoodValuesMovesThemIntoTheMembers) {
  CNumbersDlg dlg;
  // Queued before DoModal, which returns only when the dialog has ended; the action does the
  // user's part while it is open.
  AfxQueueModalAction([](CWnd* d) {
    EXPECT_EQ(d->IsDlgButtonChecked(102), 1u);
    CString s;
    d->GetDlgItemText(100, s);
    EXPECT_EQ(s, "1.5");
    d->SetDlgItemText(100, "2.25");
    d->SetDlgItemText(101, "7.6");  // rounded
    // The stored 7 shows as checked, so one click clears the box and OK stores 0.
    static_cast<CButton*>(d->GetDlgItem(102))->Click();
    static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_scale, 2.25);
  EXPECT_EQ(dlg.m_count, 8);
  EXPECT_EQ(dlg.m_flag, 0);
  EXPECT_TRUE(ui.texts.empty());
}

// Two different refusals: "11" is a number and fails the range check, while "ten" already fails
// when it is read and so gets the general message. OK closes the dialog in neither case, which
// lets the same action go on and leave through Cancel.
TEST_F(DialogHelpersTest, ABadNumberIsRefusedWithTheKindsMessageAndTheDialogStaysOpen) {
  CNumbersDlg dlg;
  AfxQueueModalAction([this](CWnd* d) {
    d->SetDlgItemText(101, "11");
    static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    EXPECT_EQ(ui.texts, (std::vector<std::string>{"Value must be >= 1 and <= 10"}));
    EXPECT_TRUE(d->IsWindowVisible());
    d->SetDlgItemText(101, "ten");
    static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    EXPECT_EQ(ui.texts.back(), "Invalid numeric value");
    EXPECT_EQ(CWnd::GetFocus(), d->GetDlgItem(101));
    static_cast<CButton*>(d->GetDlgItem(IDCANCEL))->Click();
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogHelpersTest, RangeChecksAlsoRunWhileTheDialogIsFilled) {
  CNumbersDlg dlg;
  dlg.m_count = 50;
  // Ends the dialog without a click on OK, so the one expected message can only come from filling
  // the controls with 50.
  AfxQueueModalAction([](CWnd* d) { static_cast<CDialog*>(d)->EndDialog(IDCANCEL); });
  dlg.DoModal();
  EXPECT_EQ(ui.texts, (std::vector<std::string>{"Value must be >= 1 and <= 10"}));
}

// Uses a real message dialog in place of the recorder. Button set 3 puts "&Yes" on IDOK and "&No"
// on IDCANCEL; the call returns 1 or 2 for them, and a click on control 103 comes back as bit 0 of
// `resultBits`.
TEST_F(DialogHelpersTest, TheMessageDialogShowsTheTextAndItsButtons) {
  CMessageDialogUi real;
  MessageDialogParams p;
  p.text = "Something failed";
  p.caption = "Loxmere Warning";
  p.buttonSet = 3;
  AfxQueueModalAction([](CWnd* d) {
    CString s;
    d->GetWindowText(s);
    EXPECT_EQ(s, "Loxmere Warning");
    d->GetDlgItemText(100, s);
    EXPECT_EQ(s, "Something failed");
    d->GetDlgItemText(IDOK, s);
    EXPECT_EQ(s, "&Yes");
    d->GetDlgItemText(IDCANCEL, s);
    EXPECT_EQ(s, "&No");
    static_cast<CButton*>(d->GetDlgItem(103))->Click();
    static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
  });
  EXPECT_EQ(real.ShowMessageDialog(p), 1);
  EXPECT_EQ(p.resultBits & 1u, 1u);
  AfxQueueModalAction([](CWnd* d) { static_cast<CButton*>(d->GetDlgItem(IDCANCEL))->Click(); });
  // The first run left bit 0 set. Starting from 0 shows that a run without a click on 103 adds no
  // bit.
  p.resultBits = 0;
  EXPECT_EQ(real.ShowMessageDialog(p), 2);
  EXPECT_EQ(p.resultBits, 0u);
}

// ---------------------------------------------------------------------------
// Page lengths in the current document's page units
int g_testPageUnits = 1;
// The hook takes no argument, so a test chooses the unit through the global: 1 gives inches, 2
// centimetres.
int TestPageUnits() { return g_testPageUnits; }

class PageLengthTest : public DialogHelpersTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the hook is swapped only while the
    // base setup is in place.
    DialogHelpersTest::SetUp();
    oldHook = SetPageUnitsHook(&TestPageUnits);
    // The global outlives a single test, so each one starts again in inches.
    g_testPageUnits = 1;
  }
  void TearDown() override {
    SetPageUnitsHook(oldHook);
    DialogHelpersTest::TearDown();
  }
  PageUnitsHook oldHook = nullptr;
};

// Here 1000 internal units make one inch: 500 is 0.5 in, shown as 1.27 cm. The decimals are
// applied after the conversion, so 1500 with none becomes "2 in".
TEST_F(PageLengthTest, LengthsAreShownInThePageUnitsWithTheirDecimals) {
  CDialog dlg(7201);
  ASSERT_TRUE(dlg.Create(7201));
  struct Case {
    int units;
    int internal;
    int decimals;
    const char* shown;
  };
  const Case cases[] = {
      {1, 1000, 2, "1.00 in"}, {2, 1000, 2, "2.54 cm"}, {1, 1500, 0, "2 in"},
      {1, 1234, 3, "1.234 in"}, {2, 500, 12, "1.27 cm"},  // a count outside 0..9 gives 2
      {1, -250, -1, "-0.25 in"},
  };
  for (const Case& c : cases) {
    g_testPageUnits = c.units;
    SetDlgItemPageLengthInt(&dlg, 100, c.internal, c.decimals);
    CString s;
    dlg.GetDlgItemText(100, s);
    EXPECT_EQ(s, c.shown) << c.internal;
  }
  const int oldPerInch = g_logPerInch;
  // This setter divides by `g_logPerInch`: 1500000 / 1000000 is 1.5 in, and times 2.54 it is 3.81
  // cm. The old value is put back below because the variable is global.
  g_logPerInch = 1000000;
  g_testPageUnits = 1;
  SetDlgItemPageLength2Dec(&dlg, 101, 1500000);
  CString s;
  dlg.GetDlgItemText(101, s);
  EXPECT_EQ(s, "1.50 in");
  g_testPageUnits = 2;
  SetDlgItemPageLength2Dec(&dlg, 101, 1500000);
  dlg.GetDlgItemText(101, s);
  EXPECT_EQ(s, "3.81 cm");
  g_logPerInch = oldPerInch;
  dlg.DestroyWindow();
}

// The limits are passed in internal units but compared and reported in page units: 1000 becomes
// 2.54 cm. Typing exactly 2.54 therefore passes the inclusive kind 4 and gives back 1000, while 3
// is refused and leaves `v` as it was.
TEST_F(PageLengthTest, ReadingConvertsTheLimitsToPageUnits) {
  CDialog dlg(7201);
  ASSERT_TRUE(dlg.Create(7201));
  g_testPageUnits = 2;
  int v = -1;
  dlg.SetDlgItemText(100, "2.54");
  EXPECT_TRUE(GetDlgItemPageLength(&dlg, 100, v, 4, 0, 1000));
  EXPECT_EQ(v, 1000);
  dlg.SetDlgItemText(100, "3");
  EXPECT_FALSE(GetDlgItemPageLength(&dlg, 100, v, 4, 0, 1000));
  EXPECT_EQ(v, 1000);
  EXPECT_EQ(ui.texts.back(), "Value must be >= 0 and <= 2.54");
  g_testPageUnits = 1;
  // -0.0015 in is -1.5 thousandths, which is stored as -2.
  dlg.SetDlgItemText(100, "-0.0015");  // half away from zero
  EXPECT_TRUE(GetDlgItemPageLength(&dlg, 100, v, 1, 0, 0));
  EXPECT_EQ(v, -2);
  dlg.DestroyWindow();
}

// Both directions of the conversion must throw for a unit other than 1 or 2, rather than return a
// length in the wrong scale.
TEST_F(PageLengthTest, OtherPageUnitsAreAnInternalError) {
  g_testPageUnits = 3;
  LX_EXPECT_THROW(dlghelp::InternalToPage(1000), CUserException);
  LX_EXPECT_THROW(dlghelp::PageToInternal(1), CUserException);
  g_testPageUnits = 1;
}

class CPageDlg : public CDialog {
 public:
  CPageDlg() : CDialog(7201) {}
  // The 3 is the number of decimals shown. The limits 0 and 2000 are internal units like
  // `m_margin`, so the same check reads 0 to 5.08 in centimetres and 0 to 2 in inches.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_PageLength(pDX, 100, m_margin, 3);
    DDV_PageLengthRange(pDX, m_margin, 4, 0, 2000);
  }
  int m_margin = 500;
};

TEST_F(PageLengthTest, ExchangeShowsReadsAndChecksInPageUnits) {
  g_testPageUnits = 2;
  CPageDlg dlg;
  AfxQueueModalAction([this](CWnd* d) {
    CString s;
    d->GetDlgItemText(100, s);
    EXPECT_EQ(s, "1.270 cm");
    d->SetDlgItemText(100, "wide");  // no number: 5042 although kind 0 reads it
    static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    EXPECT_EQ(ui.texts.back(), "Invalid numeric value");
    EXPECT_EQ(CWnd::GetFocus(), d->GetDlgItem(100));
    d->SetDlgItemText(100, "6");  // 2362 thousandths: above 2000
    static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    EXPECT_EQ(ui.texts.back(), "Value must be >= 0 and <= 5.08");
    // Exactly the upper limit: 5.08 / 2.54 is 2 in, or 2000, which the inclusive check accepts.
    d->SetDlgItemText(100, "5.08");
    static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_margin, 2000);

  ui.texts.clear();
  CPageDlg bad;  // a stored value outside the range is reported when the dialog opens
  bad.m_margin = 3000;
  g_testPageUnits = 1;
  AfxQueueModalAction([](CWnd* d) { static_cast<CDialog*>(d)->EndDialog(IDCANCEL); });
  bad.DoModal();
  EXPECT_EQ(ui.texts, (std::vector<std::string>{"Value must be >= 0 and <= 2"}));
}

TEST_F(DialogHelpersTest, TheReportWindowTakesTextsOfItsOwnThreadOnly) {
  CMessageDialogUi real;
  // Texts are not kept for later: this one must still be absent after the window has been created.
  real.AppendToReportWindow("before", 1);  // no window yet: nothing
  CWnd* w = CreateMessageReportWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(CreateMessageReportWindow(), w);  // one only
  RECT work, r;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  w->GetWindowRect(&r);
  EXPECT_EQ(r.right, work.right);  // lower right of the work area
  EXPECT_EQ(r.bottom, work.bottom);
  // The window is 300 wide and 200 high, placed against the lower right corner.
  EXPECT_EQ(r.left, work.right - 300);
  EXPECT_EQ(r.top, work.bottom - 200);
  real.AppendToReportWindow("first", 1);
  real.AppendToReportWindow("second", 2);
  std::thread other([&real]() { real.AppendToReportWindow("from a drawing thread", 1); });
  // Joined before the text is read, so the missing line is due to the thread it came from and not
  // to timing.
  other.join();
  CString text = GetMessageReportText();
  std::string t = text.str();
  // line breaks as the window shows them
  for (auto& c : t)
    if (c == '\r') c = '\n';
  EXPECT_NE(t.find("first"), std::string::npos);
  EXPECT_NE(t.find("second"), std::string::npos);
  EXPECT_LT(t.find("first"), t.find("second"));
  EXPECT_EQ(t.find("before"), std::string::npos);
  EXPECT_EQ(t.find("drawing thread"), std::string::npos);
  DestroyMessageReportWindow();
  // Asking for the text without a window is allowed and gives an empty string.
  EXPECT_TRUE(GetMessageReportText().IsEmpty());
}
}  // namespace
