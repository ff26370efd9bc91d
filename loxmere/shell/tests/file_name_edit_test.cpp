// The file-name edit with its buttons, the folder chooser's status line and
// the modeless-dialog helper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "shell/DialogHelpers.h"
#include "shell/FileNameEdit.h"
#include "testsupport/InternalError.h"

namespace {
// The command handlers append here while the dialog runs, so the entries keep the order of the
// clicks. SetUp clears it, otherwise entries of an earlier test would break the exact comparison.
std::vector<std::string> g_log;

class CPathDlg : public CDialog {
 public:
  explicit CPathDlg(UINT flags) : CDialog(7301), m_flags(flags) {}
  void DoDataExchange(CDataExchange* pDX) override {
    // Both exchanges work on control 100 and m_path: this one ties m_edit to the control with the
    // buttons chosen by m_flags, the next one moves the text.
    DDX_FileNameEdit(pDX, 100, m_edit, m_path, m_flags);
    DDX_Text(pDX, 100, m_path);
  }
  void OnInfo() { g_log.push_back("info"); }
  void OnOpen() { g_log.push_back("open"); }
  CFileNameEdit m_edit;
  CString m_path = "/data/map.vkm";
  UINT m_flags;
  DECLARE_MESSAGE_MAP()
};
// The button notifications arrive under the edit's own id, 100, and not under the toolbar's id, so
// the dialog maps them as it would any other control notification.
BEGIN_MESSAGE_MAP(CPathDlg, CDialog)
ON_CONTROL(FNEN_FILEINFO, 100, OnInfo)
ON_CONTROL(FNEN_OPENFILE, 100, OnOpen)
END_MESSAGE_MAP()

class FileNameEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(AfxRegisterDialogTemplates(R"(
DIALOG 7301 "Paths"
  LTEXT -1 "&File:"
  EDIT 100 "" ROW
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END
)"));
  }
  // An action that no dialog consumed would otherwise still be queued when the next test opens its
  // dialog.
  void TearDown() override { AfxClearModalActions(); }
};

TEST_F(FileNameEditTest, BothButtonsSitAtTheEditsRightEndAndNotifyTheDialog) {
  CPathDlg dlg(FNE_FILEINFO | FNE_OPENFILE);
  // The action has to be queued before DoModal, which runs it on the open dialog. A failing ASSERT
  // in here leaves only the lambda, so the OK click at its end is then skipped.
  AfxQueueModalAction([](CWnd* d) {
    auto* self = static_cast<CPathDlg*>(d);
    CWnd* bar = d->GetDlgItem(IDC_FNE_TOOLBAR);
    ASSERT_NE(bar, nullptr);  // a child of the edit's parent
    CToolBarCtrl* tb = self->m_edit.GetToolBar();
    ASSERT_EQ(tb, bar);
    EXPECT_EQ(tb->GetButtonCount(), 2);
    EXPECT_EQ(tb->GetBitmapID(), static_cast<UINT>(IDB_FNE_BUTTONS));
    EXPECT_EQ(tb->GetToolTipText(ID_FNE_FILEINFO), "File Info");
    EXPECT_EQ(tb->GetToolTipText(ID_FNE_OPENFILE), "Open File");
    TBBUTTON b;
    ASSERT_TRUE(tb->GetButton(1, &b));
    EXPECT_EQ(b.iBitmap, 1);
    EXPECT_EQ(b.idCommand, ID_FNE_OPENFILE);
    // Comparing the masked value with the mask itself demands that all of these bits are set,
    // while other style bits may be present.
    EXPECT_EQ(tb->GetStyle() & 0x5000004dU, 0x5000004dU);
    EXPECT_TRUE(tb->GetStyle() & TBSTYLE_FLAT);
    CRect er, br;
    self->m_edit.GetWindowRect(&er);
    tb->GetWindowRect(&br);
    EXPECT_EQ(br.left, er.right);  // right beside the edit
    // GetButtonSize packs the width into the low word and the height into the high word. Two
    // buttons fill the bar exactly, and each is one pixel lower than the bar.
    EXPECT_EQ(br.Width(), 2 * LOWORD(tb->GetButtonSize()));
    EXPECT_EQ(br.Height(), er.Height());
    EXPECT_EQ(HIWORD(tb->GetButtonSize()), br.Height() - 1);
    CString text;
    self->m_edit.GetWindowText(text);
    EXPECT_EQ(text, "/data/map.vkm");
    EXPECT_EQ(self->m_edit.GetLimitText(), 259u);

    EXPECT_TRUE(tb->ClickButton(ID_FNE_FILEINFO));
    EXPECT_TRUE(tb->ClickButton(ID_FNE_OPENFILE));
    self->m_edit.EnableWindow(FALSE);  // both buttons follow the edit
    EXPECT_FALSE(tb->IsButtonEnabled(ID_FNE_FILEINFO));
    EXPECT_FALSE(tb->IsButtonEnabled(ID_FNE_OPENFILE));
    // A disabled button refuses the click and sends nothing, which the log comparison after
    // DoModal confirms: a third entry would make it fail.
    EXPECT_FALSE(tb->ClickButton(ID_FNE_OPENFILE));
    self->m_edit.EnableWindow(TRUE);
    tb->HideButton(ID_FNE_FILEINFO);  // callers may hide one by its command
    EXPECT_FALSE(tb->ClickButton(ID_FNE_FILEINFO));
    EXPECT_TRUE(tb->IsButtonHidden(ID_FNE_FILEINFO));

    // The new text differs from the initial m_path, so the check after DoModal can tell that OK
    // copied the edit's text back.
    d->SetDlgItemText(100, "/data/other.vkm");
    static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(g_log, (std::vector<std::string>{"info", "open"}));
  EXPECT_EQ(dlg.m_path, "/data/other.vkm");  // the later exchange reads the text only
}

TEST_F(FileNameEditTest, TheButtonsOfEachFlagSet) {
  struct Case {
    UINT flags;
    int buttons;
    UINT bitmap;
  };
  // Open File alone has a bitmap of its own, while File Info alone uses the two-button bitmap,
  // where it is image 0. Both cases therefore expect image 0, although Open File is image 1 when
  // the two buttons stand together. Without flags no toolbar is created.
  const Case cases[] = {{FNE_OPENFILE, 1, IDB_FNE_OPENFILE}, {FNE_FILEINFO, 1, IDB_FNE_BUTTONS}, {0, 0, 0}};
  for (const Case& c : cases) {
    CPathDlg dlg(c.flags);
    AfxQueueModalAction([&c](CWnd* d) {
      auto* self = static_cast<CPathDlg*>(d);
      CToolBarCtrl* tb = self->m_edit.GetToolBar();
      if (c.buttons == 0) {
        EXPECT_EQ(tb, nullptr);
        EXPECT_EQ(d->GetDlgItem(IDC_FNE_TOOLBAR), nullptr);
      } else {
        ASSERT_NE(tb, nullptr);
        EXPECT_EQ(tb->GetButtonCount(), c.buttons);
        EXPECT_EQ(tb->GetBitmapID(), c.bitmap);
        TBBUTTON b;
        ASSERT_TRUE(tb->GetButton(0, &b));
        EXPECT_EQ(b.iBitmap, 0);
      }
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
}

TEST_F(FileNameEditTest, ButtonsWithoutAParentAreAnInternalError) {
  CFileNameEdit edit;
  LX_EXPECT_THROW(edit.CreateButtons(FNE_OPENFILE), CUserException);  // no window yet
}

TEST_F(FileNameEditTest, TheStatusLineCutsLongPaths) {
  // A path of 35 characters is shown whole. One of 36 keeps its first 35 characters and gets three
  // dots, so a shortened text is 38 characters long.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/user", "/home/user"},
      {"/a/bcdefghij/klmnopqrst/uvwxyz01234", "/a/bcdefghij/klmnopqrst/uvwxyz01234"},        // 35
      {"/a/bcdefghij/klmnopqrst/uvwxyz012345", "/a/bcdefghij/klmnopqrst/uvwxyz01234..."},    // 36
  };
  for (const auto& c : cases) EXPECT_EQ(CFolderBrowser::StatusText(c.first), c.second) << c.first;
}

TEST_F(FileNameEditTest, TheFolderBrowserStartsOnItsFolderAndGivesTheChoice) {
  CFolderBrowser browser("/tmp", BIF_RETURNONLYFSDIRS, nullptr);
  // The constructor adds BIF_STATUSTEXT to the caller's flags, as the status line checked below
  // needs it.
  EXPECT_EQ(browser.m_nFlags, static_cast<UINT>(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT));
  AfxQueueModalAction([](CWnd* d) {
    auto* f = static_cast<CFolderDialog*>(d);
    EXPECT_EQ(f->m_strTitle, "Current Selection");
    EXPECT_EQ(f->GetSelection(), "/tmp");
    EXPECT_EQ(f->GetStatusText(), "/tmp");
    f->SetSelection("/usr/share/a-rather-long-folder-name/below");
    EXPECT_EQ(f->GetStatusText(), "/usr/share/a-rather-long-folder-nam...");
    f->Accept();
  });
  // Browse gives 1 for an accepted folder and 2 both for Cancel and for an accepted choice without
  // a path. Only the status text is shortened; GetFolder returns the full path.
  EXPECT_EQ(browser.Browse(), 1);
  EXPECT_EQ(browser.GetFolder(), "/usr/share/a-rather-long-folder-name/below");

  AfxQueueModalAction([](CWnd* d) { static_cast<CDialog*>(d)->EndDialog(IDCANCEL); });
  EXPECT_EQ(browser.Browse(), 2);
  AfxQueueModalAction([](CWnd* d) {
    static_cast<CFolderDialog*>(d)->SetSelection("");  // a choice without a path
    static_cast<CFolderDialog*>(d)->Accept();
  });
  EXPECT_EQ(browser.Browse(), 2);
}

TEST_F(FileNameEditTest, DestroyingTheZoneRecordsDialogForgetsIt) {
  CDialog zone(7301), other(7301);
  ASSERT_TRUE(zone.Create(7301));
  ASSERT_TRUE(other.Create(7301));
  // Both dialogs come from the same template, so only the pointer tells them apart. Destroying the
  // other one must leave the global alone, and destroying this one must reset it to null. The
  // CDialog objects live on in the test; just their windows go.
  g_zoneRecordsDlg = &zone;
  DestroyModelessDialog(&other);
  EXPECT_EQ(other.GetSafeHwnd(), nullptr);
  EXPECT_EQ(g_zoneRecordsDlg, &zone);
  DestroyModelessDialog(&zone);
  EXPECT_EQ(zone.GetSafeHwnd(), nullptr);
  EXPECT_EQ(g_zoneRecordsDlg, nullptr);
}
}  // namespace
