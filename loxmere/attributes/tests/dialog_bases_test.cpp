// The shared dialog position, the sheet's OK/Cancel hook and the panes'
// shown and active-tab answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "attributes/DialogBases.h"
#include "shell/MapApp.h"
#include "testsupport/TempDir.h"

namespace {
// A small dialog for every test here; the sheet test uses it as a page too.
const char* kTemplates = R"(
DIALOG 7301 "Position"
  EDIT 100 ""
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END
)";

class DialogBasesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so the directory and the settings file in it last for the whole run and not just for
    // this function.
    static lxtest::TempDir dir("lxdlgbase");
    setenv("LX_REGISTRY_FILE", dir.File("registry").c_str(), 1);
    AfxEnsureWindowSystem();
  }
  void SetUp() override {
    ASSERT_TRUE(AfxRegisterDialogTemplates(kTemplates));
    g_app.SetRegistryKey("Veltmark");
    // A null value deletes the entry. All the tests share one settings file, and the dialog of one
    // test would otherwise open where another test's dialog was left.
    g_app.WriteProfileString(CMapApp::GetVersionedSection("Settings"), "DlgPosLeft", nullptr);
    g_app.WriteProfileString(CMapApp::GetVersionedSection("Settings"), "DlgPosTop", nullptr);
    ASSERT_TRUE(parent.Create(nullptr, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 700, 500), nullptr, 0));
  }
  void TearDown() override { AfxClearModalActions(); }
  CWnd parent;
};

TEST_F(DialogBasesTest, WithoutAStoredPositionADialogOpensCentredOnItsParent) {
  CLXDialog dlg(7301, &parent);
  RECT client, wr;
  AfxQueueModalAction([&](CWnd* d) {
    parent.GetClientRect(&client);
    // The dialog's rectangle is in screen coordinates, so the parent's client area is converted
    // before the centres are compared.
    parent.ClientToScreen(&client);
    d->GetWindowRect(&wr);
    EXPECT_TRUE(d->GetExStyle() & WS_EX_CONTEXTHELP);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    // The halves are taken separately in whole numbers, which fixes the rounding for odd sizes.
    EXPECT_EQ(wr.left, (client.left + client.right) / 2 - w / 2);
    EXPECT_EQ(wr.top, (client.top + client.bottom) / 2 - h / 2);
    // SWP_NOSIZE makes the two zeros ignored; only the position changes.
    d->SetWindowPos(nullptr, 37, 41, 0, 0, SWP_NOSIZE);
    // EndDialog closes the dialog without going through OnCancel, and it is OnCancel that stores
    // the position, so both are called.
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    static_cast<CLXDialog*>(d)->OnCancel();  // leaves its position behind
  });
  dlg.DoModal();
  // the next dialog of any kind opens where the last one was
  CLXDialog next(7301, &parent);
  AfxQueueModalAction([](CWnd* d) {
    RECT r;
    d->GetWindowRect(&r);
    EXPECT_EQ(r.left, 37);
    EXPECT_EQ(r.top, 41);
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  next.DoModal();
}

TEST_F(DialogBasesTest, AStoredPositionBeyondTheScreenIsBroughtBack) {
  // One value too far right and one above the top, so each direction is checked: the dialog is
  // moved back until its right edge meets the screen's, and its top goes to 0.
  g_app.WriteVersionedProfileInt("Settings", "DlgPosLeft", 100000);
  g_app.WriteVersionedProfileInt("Settings", "DlgPosTop", -50);
  CLXDialog dlg(7301, &parent);
  AfxQueueModalAction([](CWnd* d) {
    RECT r;
    d->GetWindowRect(&r);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.top, 0);
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  dlg.DoModal();
}

// A dialog wider and taller than the screen is put with its right and
// bottom edges on the screen's (its left and top edges off it).
TEST_F(DialogBasesTest, ADialogLargerThanTheScreenKeepsItsRightAndBottomEdgesOnIt) {
  g_app.WriteVersionedProfileInt("Settings", "DlgPosLeft", 10);
  g_app.WriteVersionedProfileInt("Settings", "DlgPosTop", 10);
  CLXDialog dlg(7301, &parent);
  AfxQueueModalAction([&](CWnd* d) {
    const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    // The dialog was placed at its normal size when it opened, so it is enlarged first and then
    // placed again by a direct call.
    d->SetWindowPos(nullptr, 0, 0, W + 200, H + 100, SWP_NOMOVE | SWP_NOZORDER);
    RestoreDialogPosition(&parent, d);
    RECT r;
    d->GetWindowRect(&r);
    // The stored 10 gives way to the right edge: W - (W + 200) = -200, and likewise -100 for the
    // top. The limit at the right and bottom therefore wins over the one that keeps left and top
    // from going below 0.
    EXPECT_EQ(r.left, -200);
    EXPECT_EQ(r.right, W);
    EXPECT_EQ(r.top, -100);
    EXPECT_EQ(r.bottom, H);
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  dlg.DoModal();
}

// A sheet that can refuse to close. True from SavePosition stops OK from ending the sheet;
// otherwise the base class decides. The calls are counted to show that the hook is asked at each
// OK.
class CHoldingSheet : public CLXPropertySheet {
 public:
  CHoldingSheet() : CLXPropertySheet("Sheet") {}
  bool SavePosition(UINT id) override {
    ++calls;
    if (hold) return true;
    return CLXPropertySheet::SavePosition(id);
  }
  bool hold = true;
  int calls = 0;
};

TEST_F(DialogBasesTest, ASheetWhoseHookAnswersTrueStaysOpen) {
  CHoldingSheet sheet;
  CPropertyPage page(7301);
  sheet.AddPage(&page);
  AfxQueueModalAction([&](CWnd* d) {
    // SendMessage returns only when OK has been handled, so the checks that follow see the result
    // of the refusal.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(d->GetDlgItem(IDOK)->GetSafeHwnd()));
    EXPECT_TRUE(d->IsWindowVisible());
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_NE(page.GetSafeHwnd(), nullptr);  // keeps its pages
    // Without this the hook would refuse the second OK too and DoModal would not return.
    sheet.hold = false;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(d->GetDlgItem(IDOK)->GetSafeHwnd()));
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(sheet.calls, 2);
}

TEST_F(DialogBasesTest, ManagerPanesAnswerShownAndActiveTab) {
  CBCGPMDIFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
  CManagerBar a, b;
  EXPECT_FALSE(a.IsPaneShown());  // no window
  ASSERT_TRUE(a.Create("Layer Manager", &frame, CRect(0, 0, 280, 100), TRUE, 171, 0x50001400));
  ASSERT_TRUE(b.Create("Inset Manager", &frame, CRect(0, 0, 280, 100), TRUE, 205, 0x50001400));
  // b joins a's tab group without being made active, so a stays the front tab.
  b.AttachToTabWnd(&a, 0, FALSE);
  EXPECT_TRUE(a.IsPaneShown());
  // Shown means that the pane's group is on screen, even with another tab in front;
  // IsActivePaneTab tells which one is in front.
  EXPECT_TRUE(b.IsPaneShown());  // a tab of the group
  EXPECT_TRUE(a.IsActivePaneTab());
  EXPECT_FALSE(b.IsActivePaneTab());
  EXPECT_TRUE(b.ActivatePaneTab());
  EXPECT_TRUE(b.IsActivePaneTab());
  CManagerBar alone;
  ASSERT_TRUE(alone.Create("Object Manager", &frame, CRect(0, 0, 300, 120), TRUE, 173, 0x50008200));
  alone.ShowControlBar(FALSE);
  EXPECT_FALSE(alone.IsPaneShown());
  // A pane outside any group counts as its own active tab even while hidden, so this answer alone
  // doesn't mean that the pane can be seen.
  EXPECT_TRUE(alone.IsActivePaneTab());  // in no group
}
}  // namespace
