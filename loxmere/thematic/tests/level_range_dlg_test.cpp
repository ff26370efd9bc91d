// "Auto Determine Contour Levels" driven off screen: the proposed range,
// the refusals that keep it open and focus their control, and OK.
#include <gtest/gtest.h>

#include <cstdlib>

#include "afx/Dialog.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "testsupport/MessageFixture.h"
#include "thematic/LevelRangeDlg.h"

using namespace lxtest;

namespace {

// Runs the contour range dialog without a user. A test queues an action first and then calls
// AskContourLevelRange, whose modal loop hands the open dialog to that action. The action fills in
// controls, presses buttons and has to end the dialog, or the call would not return. Message boxes
// and focus changes are recorded in ui, and the three range variables show what was written back.
class LevelRangeDlgTest : public MessageFixture {
 protected:
  // The base fixture comes first because the registry path is built from its directory, and the
  // variable is set before the window system starts.
  void SetUp() override
  {
    MessageFixture::SetUp();
    setenv("LX_REGISTRY_FILE", (dir / "registry").c_str(), 1);
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
  }
  void TearDown() override
  {
    // An action left over from a test that stopped early would otherwise be run on the next test's
    // dialog.
    AfxClearModalActions();
    MessageFixture::TearDown();
  }
  // SendMessage returns only after the handler has run, so the outcome can be checked right after
  // this call.
  static void Ok(CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
  static CString Text(CWnd* d, int id)
  {
    CString s;
    d->GetDlgItemText(id, s);
    return s;
  }
};

TEST_F(LevelRangeDlgTest, OpensWithTheValuesAndProposesARangeBeyondTheGrid)
{
  double first = 1, last = 9, interval = 2;
  AfxQueueModalAction([](CWnd* d) {
    EXPECT_STREQ("0.3 to 97.2", Text(d, IDC_LR_LIMITS));
    EXPECT_STREQ("1", Text(d, IDC_LR_MINIMUM));
    EXPECT_STREQ("9", Text(d, IDC_LR_MAXIMUM));
    EXPECT_STREQ("2", Text(d, IDC_LR_INTERVAL));
    // the rounded range 5..95 (interval 5), then one interval further out
    // on both sides
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LR_DEFAULTS, BN_CLICKED), 0);
    EXPECT_STREQ("0", Text(d, IDC_LR_MINIMUM));
    EXPECT_STREQ("100", Text(d, IDC_LR_MAXIMUM));
    EXPECT_STREQ("5", Text(d, IDC_LR_INTERVAL));
    Ok(d);
  });
  ASSERT_TRUE(AskContourLevelRange(first, last, interval, 0.3, 97.2));
  EXPECT_EQ(0.0, first);
  EXPECT_EQ(100.0, last);
  EXPECT_EQ(5.0, interval);
  // The accepted range raised no message on the way.
  EXPECT_TRUE(ui.dialogs.empty());
}

// Each refusal gives one message and puts the focus on the control to correct. A range that is too
// fine is blamed on the interval, text that is no number on the minimum.
TEST_F(LevelRangeDlgTest, RefusalsNameTheirControlAndKeepTheDialogOpen)
{
  struct Case {
    const char *min, *max, *step;
    const char* message;
    int focused;
  } cases[] = {
      {"10", "5", "1", "Minimum contour > maximum contour", IDC_LR_MINIMUM},
      {"0", "5", "0", "Value must be > 0", IDC_LR_INTERVAL},
      {"0", "1e9", "1", "Too many levels, maximum is 48806446", IDC_LR_INTERVAL},
      {"x", "5", "1", "Invalid Contour Minimum, Maximum or Interval", IDC_LR_MINIMUM},
  };
  for (const Case& c : cases) {
    // The records are per case, as exactly one message and one focus change are expected below.
    ui.dialogs.clear();
    ui.focused.clear();
    double first = 0, last = 1, interval = 1;
    bool stayed = false;
    AfxQueueModalAction([&](CWnd* d) {
      d->SetDlgItemText(IDC_LR_MINIMUM, c.min);
      d->SetDlgItemText(IDC_LR_MAXIMUM, c.max);
      d->SetDlgItemText(IDC_LR_INTERVAL, c.step);
      Ok(d);
      // Read after OK and before the dialog is ended by hand, the only moment that tells a refusal
      // from an accepted range.
      stayed = d->IsWindowVisible() != FALSE;
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(AskContourLevelRange(first, last, interval, 0, 1));
    EXPECT_TRUE(stayed) << c.message;
    ASSERT_EQ(1u, ui.dialogs.size()) << c.message;
    EXPECT_NE(std::string::npos, ui.dialogs[0].text.find(c.message)) << ui.dialogs[0].text;
    ASSERT_EQ(1u, ui.focused.size());
    EXPECT_EQ(c.focused, ui.focused[0]);
    // The first case is the telling one: it typed 10 as the minimum, which must not reach the
    // variable.
    EXPECT_EQ(0.0, first);  // Cancel: nothing written back
  }
}

}  // namespace
