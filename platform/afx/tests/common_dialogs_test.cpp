// The font, folder and print dialogs, answered by queued modal actions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>

#include "afx/CommonDialogs.h"
#include "win/memory.h"

namespace {

class CommonDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { AfxEnsureWindowSystem(); }
  // Drops actions that a failed test left in the queue, which would otherwise answer a dialog of
  // the next test.
  void TearDown() override { AfxClearModalActions(); }
};

TEST_F(CommonDialogsTest, TheFontDialogGivesTheChosenFontAndCancelKeepsTheOld) {
  const int dpi = AfxGetScreenLogPixelsY();
  LOGFONTA init;
  // A negative height is the character height in pixels, and 12 points are a sixth of an inch. At
  // 96 dpi this is -16, which GetSize gives back as 16 * 720 / 96 = 120 tenths of a point. The
  // expected size is worked out from the whole pixels, since dpi / 6 may have been cut off.
  init.lfHeight = -dpi / 6;  // 12 points
  std::strcpy(init.lfFaceName, "Arial");
  CFontDialog dlg(&init);
  EXPECT_EQ(dlg.GetSize(), static_cast<int>(std::lround((dpi / 6) * 720.0 / dpi)));
  EXPECT_EQ(dlg.GetFaceName(), "Arial");
  // Queued before DoModal, so that it runs while the dialog is up; its EndDialog call supplies the
  // result DoModal returns.
  AfxQueueModalAction([](CWnd* d) {
    auto* f = static_cast<CFontDialog*>(d);
    LOGFONTA lf;
    f->GetCurrentFont(&lf);
    EXPECT_STREQ(lf.lfFaceName, "Arial");  // shows what it was given
    std::strcpy(lf.lfFaceName, "Courier");
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    f->SetCurrentFont(lf);
    // Sizes are in tenths of a point: 240 is 24 points, which makes lfHeight -32 at 96 dpi.
    f->SetPointSize(240);
    f->EndDialog(IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.GetFaceName(), "Courier");
  EXPECT_EQ(dlg.GetSize(), 240);
  EXPECT_TRUE(dlg.IsBold());
  EXPECT_TRUE(dlg.IsItalic());
  EXPECT_FALSE(dlg.IsUnderline());
  LOGFONTA out;
  dlg.GetCurrentFont(&out);
  EXPECT_EQ(out.lfHeight, -static_cast<LONG>(std::lround(240 * dpi / 720.0)));

  // The second run uses the same dialog object and changes the size before cancelling, so DoModal
  // has to bring back the values accepted in the first run.
  AfxQueueModalAction([](CWnd* d) {
    auto* f = static_cast<CFontDialog*>(d);
    f->SetPointSize(80);
    f->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.GetSize(), 240);
  EXPECT_EQ(dlg.GetFaceName(), "Courier");
}

// Makes the two notifications visible to the test: the status text shows which one ran last, and
// changes keeps the reported paths in order.
class CStatusFolderDialog : public CFolderDialog {
 public:
  using CFolderDialog::CFolderDialog;
  void OnInitialized() override { SetStatusText(("start " + m_strInitial.str()).c_str()); }
  void OnSelChanged(const char* path) override {
    changes.emplace_back(path);
    SetStatusText(path);
  }
  std::vector<std::string> changes;
};

// The file types of the open dialog as its file-type box lists them.
TEST_F(CommonDialogsTest, TheFileDialogListsEachFileTypeWithItsPatternsOnce) {
  struct Case {
    const char* filter;
    std::vector<std::string> shown;
  } cases[] = {
      {"Loxmere Files (*.vkm)|*.vkm|All Files (*.*)|*.*||", {"Loxmere Files (*.vkm)", "All Files (*.*)"}},
      // a description without its patterns gets them
      {"Data Files|*.dat;*.csv||", {"Data Files (*.dat *.csv)"}},
      // patterns written with ';' in the description too are shown once
      {"Tables (*.dbf;*.db)|*.dbf;*.db||", {"Tables (*.dbf *.db)"}},
      // a description naming other patterns than it filters keeps them and
      // gets the real ones
      {"Excel (*.xls)|*.xls;*.xlsx||", {"Excel (*.xls) (*.xls *.xlsx)"}},
  };
  for (const Case& c : cases) {
    // The filter string alternates descriptions and patterns, separated by '|', and ends with
    // "||". The expected names are checked twice, first from GetNameFilters and then from the
    // window on screen.
    CFileDialog dlg(TRUE, "vkm", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, c.filter);
    std::vector<std::string> names;
    for (const CString& f : dlg.GetNameFilters()) names.push_back(f.str());
    EXPECT_EQ(names, c.shown) << c.filter;
    // the window itself
    std::vector<std::string> listed;
    bool seen = false;
    // The timer can fire only once an event loop runs, which here is the one inside DoModal. The
    // lambda may hold references to the locals because DoModal returns after it has run.
    QTimer::singleShot(0, [&] {
      auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!fd) return;
      seen = true;
      // Prefers the entries of the file-type box, as these are what the user sees, and falls back
      // to the dialog's filter list if there is no such box.
      if (auto* box = fd->findChild<QComboBox*>("fileTypeCombo"))
        for (int i = 0; i < box->count(); ++i) listed.push_back(box->itemText(i).toStdString());
      else
        for (const QString& f : fd->nameFilters()) listed.push_back(f.toStdString());
      fd->reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_TRUE(seen) << c.filter;
    EXPECT_EQ(listed, c.shown) << c.filter;
  }
}

TEST_F(CommonDialogsTest, TheFolderDialogFollowsTheSelectionAndGivesTheChoice) {
  CStatusFolderDialog dlg("Current Selection", "/tmp");
  AfxQueueModalAction([](CWnd* d) {
    auto* f = static_cast<CStatusFolderDialog*>(d);
    EXPECT_EQ(f->GetStatusText(), "start /tmp");
    EXPECT_EQ(f->GetSelection(), "/tmp");
    f->SetSelection("/usr");
    EXPECT_EQ(f->GetStatusText(), "/usr");
    f->SetSelection("/usr/share");
    f->Accept();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.GetFolderPath(), "/usr/share");
  // The starting folder is not reported as a change; the list holds just the two selections made
  // by the action.
  EXPECT_EQ(dlg.changes, (std::vector<std::string>{"/usr", "/usr/share"}));

  AfxQueueModalAction([](CWnd* d) {
    static_cast<CFolderDialog*>(d)->SetSelection("/var");
    static_cast<CFolderDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Unlike the font dialog, a cancelled folder dialog does not keep its earlier result: /usr/share
  // from the first run is gone too.
  EXPECT_TRUE(dlg.GetFolderPath().IsEmpty());
}

TEST_F(CommonDialogsTest, PrintersAndTheirSettingsBlocks) {
  std::vector<CString> names = AfxGetPrinterNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "Print to PDF");  // always there

  // DEVNAMES is a header followed by its strings, and the offsets count characters from the start
  // of the block. The pointers hold only while the handle is locked, so the strings are compared
  // before GlobalUnlock, and the block is freed last.
  HGLOBAL dn = AfxMakeDevNames("Office", true);
  auto* rec = static_cast<const DEVNAMES*>(GlobalLock(dn));
  const char* base = reinterpret_cast<const char*>(rec);
  EXPECT_STREQ(base + rec->wDeviceOffset, "Office");
  EXPECT_STREQ(base + rec->wDriverOffset, "");
  EXPECT_STREQ(base + rec->wOutputOffset, "");
  EXPECT_EQ(rec->wDefault, DN_DEFAULTPRN);
  GlobalUnlock(dn);
  GlobalFree(dn);
  // the PDF printer writes files
  dn = AfxMakeDevNames("Print to PDF", false);
  rec = static_cast<const DEVNAMES*>(GlobalLock(dn));
  EXPECT_STREQ(reinterpret_cast<const char*>(rec) + rec->wOutputOffset, "FILE:");
  GlobalUnlock(dn);
  GlobalFree(dn);

  CPrintDialog pd(FALSE);
  // GetDefaults picks the default printer without showing a dialog; that printer is the first of
  // the listed names.
  ASSERT_TRUE(pd.GetDefaults());
  EXPECT_EQ(pd.GetDeviceName(), names.front());
  // An unknown name is refused and leaves the selected printer as it was.
  EXPECT_FALSE(pd.SelectPrinter("No Such Printer"));
  EXPECT_EQ(pd.GetDeviceName(), names.front());
  DEVMODEA* dm = pd.GetDevMode();
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->dmSize, sizeof(DEVMODEA));
  EXPECT_EQ(dm->dmOrientation, DMORIENT_PORTRAIT);
  // Pairs with the GetDevMode call above, which hands out a pointer into the locked settings
  // block.
  GlobalUnlock(pd.m_pd.hDevMode);
}

TEST_F(CommonDialogsTest, ThePrintDialogKeepsTheChoiceAfterOkAndTheOldSettingsAfterCancel) {
  CPrintDialog pd(TRUE);
  EXPECT_TRUE(pd.m_pd.Flags & PD_PRINTSETUP);
  AfxQueueModalAction([](CWnd* d) {
    auto* p = static_cast<CPrintDialog*>(d);
    EXPECT_FALSE(p->GetDeviceName().IsEmpty());  // starts on the default printer
    ASSERT_TRUE(p->SelectPrinter("Print to PDF"));
    // The settings are written straight into the dialog's own block, so GetCopies and the checks
    // after DoModal read them from there.
    DEVMODEA* dm = p->GetDevMode();
    dm->dmOrientation = DMORIENT_LANDSCAPE;
    dm->dmPaperSize = DMPAPER_A4;
    dm->dmCopies = 3;
    GlobalUnlock(p->m_pd.hDevMode);
    p->Accept();
  });
  ASSERT_EQ(pd.DoModal(), IDOK);
  EXPECT_EQ(pd.GetDeviceName(), "Print to PDF");
  EXPECT_EQ(pd.GetCopies(), 3);
  EXPECT_TRUE(pd.PrintAll());
  DEVMODEA* dm = pd.GetDevMode();
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
  GlobalUnlock(pd.m_pd.hDevMode);

  // This action overwrites the orientation in the block itself before cancelling. Keeping the same
  // handle would therefore not be enough; DoModal must restore the contents, landscape included.
  AfxQueueModalAction([](CWnd* d) {
    auto* p = static_cast<CPrintDialog*>(d);
    DEVMODEA* m = p->GetDevMode();
    m->dmOrientation = DMORIENT_PORTRAIT;
    GlobalUnlock(p->m_pd.hDevMode);
    p->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(pd.DoModal(), IDCANCEL);
  // Fetched again, because the earlier pointer was given up with GlobalUnlock and another modal
  // run has happened since.
  dm = pd.GetDevMode();
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
  GlobalUnlock(pd.m_pd.hDevMode);
  EXPECT_EQ(pd.GetDeviceName(), "Print to PDF");
}
}  // namespace
