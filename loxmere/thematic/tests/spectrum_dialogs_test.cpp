// The "Color Spectrum" dialogs driven off screen: what the fill pattern
// enables, the refused scale, the spectra's limits and the preset colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "afx/Dialog.h"
#include "screenshot/Picture.h"
#include "spectrum_test_support.h"
#include "testsupport/MessageFixture.h"
#include "testsupport/Pictures.h"
#include "thematic/SpectrumDialogs.h"

using namespace lxtest;

namespace {

// Runs the modal dialogs without a user. A test sets the dialog's members, queues an action with
// AfxQueueModalAction and then calls DoModal; the action runs while the dialog is open, checks its
// controls, sends the clicks and closes it. The order matters, because DoModal does not return
// until the dialog ends. What the dialog hands back is checked afterwards through the return value
// and the same members. The fill table shared by the tests holds one pattern of each kind.
class SpectrumDialogs : public MessageFixture {
 protected:
  // The registry path is set before the window system is started. The patterns go into a table
  // that is new for each test, so they get the indexes 0, 1 and 2, which the table of cases below
  // uses as plain numbers.
  void SetUp() override
  {
    MessageFixture::SetUp();
    setenv("LX_REGISTRY_FILE", (dir / "registry").c_str(), 1);
    AfxEnsureWindowSystem();
    vkc::PATITEM bitmap, pixel, vector;
    bitmap.type = vkc::PAT_BITMAP;
    std::strcpy(bitmap.name, "Bricks");
    pixel.type = vkc::PAT_PIXEL;
    std::strcpy(pixel.name, "Dots");
    vector.type = vkc::PAT_VECTOR;
    std::strcpy(vector.name, "Lines");
    bitmapIndex = fills.Add(bitmap);
    pixelIndex = fills.Add(pixel);
    vectorIndex = fills.Add(vector);
  }
  // Drops actions that did not run. They capture locals of the finished test by reference and must
  // not be left for the next dialog.
  void TearDown() override
  {
    AfxClearModalActions();
    MessageFixture::TearDown();
  }
  static bool On(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  static CString Text(CWnd* d, int id)
  {
    CString s;
    d->GetDlgItemText(id, s);
    return s;
  }
  vkc::CFillPatternTable fills;
  int bitmapIndex = -1, pixelIndex = -1, vectorIndex = -1;
};

// A negative pattern is solid, none or a hatch; from 0 on it is an index into the fill table.
// Cover 2 means stretched and 1 tiled. Only a bitmap lets the user choose between them, and its
// scale is enabled only when tiled, while a vector pattern has a scale in any case shown.
TEST_F(SpectrumDialogs, PatternDecidesWhatIsEnabled)
{
  struct Case {
    const char* what;
    int pattern;
    SHORT cover;
    bool background, bkMode, scale, cover_, stretching;
  } cases[] = {
      {"solid", -2, 2, false, false, false, false, true},
      {"none", -1, 2, true, false, false, false, true},
      {"hatch", -5, 2, true, true, false, false, true},
      {"below the hatches", -9, 2, true, false, false, false, true},
      {"bitmap stretched", 0, 2, true, false, false, true, true},
      {"bitmap tiled", 0, 1, true, false, true, true, false},
      {"pixel", 1, 2, true, false, false, false, true},
      {"vector", 2, 1, true, true, true, false, true},
  };
  for (const Case& c : cases) {
    CFillSpectrumDlg dlg;
    dlg.m_fillTable = &fills;
    dlg.m_pattern = c.pattern;
    dlg.m_cover = c.cover;
    dlg.m_scale = 2.5;
    AfxQueueModalAction([&](CWnd* d) {
      EXPECT_EQ(c.background, On(d, IDC_FS_BACKGROUND)) << c.what;
      EXPECT_EQ(c.background, On(d, IDC_FS_BACKGROUND_LABEL)) << c.what;
      EXPECT_EQ(c.bkMode, On(d, IDC_FS_BKMODE)) << c.what;
      EXPECT_EQ(c.scale, On(d, IDC_FS_SCALE)) << c.what;
      EXPECT_EQ(c.scale, On(d, IDC_FS_SCALE_SPIN)) << c.what;
      EXPECT_EQ(c.cover_, On(d, IDC_FS_TILING)) << c.what;
      EXPECT_EQ(c.cover_, On(d, IDC_FS_COVER_GROUP)) << c.what;
      EXPECT_EQ(c.stretching, d->IsDlgButtonChecked(IDC_FS_STRETCHING) != 0) << c.what;
      EXPECT_EQ(!c.stretching, d->IsDlgButtonChecked(IDC_FS_TILING) != 0) << c.what;
      // Where the scale has no meaning the field shows 1, although m_scale was set to 2.5.
      if (c.pattern < 0 || c.pattern == pixelIndex) {
        EXPECT_STREQ("1", Text(d, IDC_FS_SCALE)) << c.what;
      }
      static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal()) << c.what;
  }
}

TEST_F(SpectrumDialogs, TilingABitmapPatternEnablesTheScale)
{
  CFillSpectrumDlg dlg;
  dlg.m_fillTable = &fills;
  dlg.m_pattern = bitmapIndex;
  dlg.m_cover = 2;
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_FALSE(On(d, IDC_FS_SCALE));
    // SendMessage returns after the click has been handled, so the next lines already see the new
    // state. m_cover follows the click at once, before OK.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FS_TILING, BN_CLICKED), 0);
    EXPECT_TRUE(On(d, IDC_FS_SCALE));
    EXPECT_EQ(1, dlg.m_cover);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(1, dlg.m_cover);
}

// Typing leaves m_scale alone; the value is taken on OK. 12 is refused with one message and the
// dialog stays open, then 3.5 is accepted. The count of one message after DoModal shows that the
// second OK raised none.
TEST_F(SpectrumDialogs, ScaleOutsideItsRangeIsRefusedAndTheDialogStays)
{
  CFillSpectrumDlg dlg;
  dlg.m_fillTable = &fills;
  dlg.m_pattern = vectorIndex;
  dlg.m_scale = 2;
  bool stayed = false;
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(IDC_FS_SCALE, "12");
    EXPECT_EQ(2.0, dlg.m_scale);  // the typed value is not taken
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    stayed = d->IsWindowVisible() != FALSE;
    d->SetDlgItemText(IDC_FS_SCALE, "3.5");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_TRUE(stayed);
  ASSERT_EQ(1u, ui.dialogs.size());
  EXPECT_EQ(3.5, dlg.m_scale);
}

// The limits 5 to 50 and -3 to 3 are replaced by 0 to 1 as soon as the dialog opens, as the
// button's spectrum shows, and they come back that way. The colours are kept.
TEST_F(SpectrumDialogs, SpectraComeBackWithLimitsZeroToOne)
{
  CFillSpectrumDlg dlg;
  dlg.m_fillTable = &fills;
  dlg.m_fg.InitTwoColor(RGB(1, 2, 3), RGB(4, 5, 6), 5, 50);
  dlg.m_bg.InitTwoColor(RGB(7, 8, 9), RGB(1, 1, 1), -3, 3);
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_FALSE(d->GetDlgItem(IDC_FS_PRESET)->IsWindowVisible());
    EXPECT_EQ(0.0, dlg.m_fgButton.GetSpectrum().dataMin);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(0.0, dlg.m_fg.dataMin);
  EXPECT_EQ(1.0, dlg.m_fg.dataMax);
  EXPECT_EQ(0.0, dlg.m_bg.dataMin);
  EXPECT_EQ(1.0, dlg.m_bg.dataMax);
  EXPECT_EQ(RGB(4, 5, 6), dlg.m_fg.GetNodes()[1].color);
  EXPECT_FALSE(dlg.m_presetRequested);
}

TEST_F(SpectrumDialogs, PresetColoursCloseAsOk)
{
  CFillSpectrumDlg dlg;
  dlg.m_fillTable = &fills;
  dlg.m_offerPreset = true;
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_TRUE(On(d, IDC_FS_PRESET));
    // The preset button ends the dialog by itself, so no OK is sent; the caller tells the two
    // apart by m_presetRequested.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FS_PRESET, BN_CLICKED), 0);
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_TRUE(dlg.m_presetRequested);
}

TEST_F(SpectrumDialogs, SpectrumOnlyReturnsItsSpectrum)
{
  CSpectrumOnlyDlg dlg;
  dlg.m_spectrum.SetTwoColors(RGB(3, 3, 3), RGB(9, 9, 9));
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_EQ(IDD_SPECTRUM_ONLY, int(dlg.m_button.GetDialogId()));
    EXPECT_FALSE(dlg.m_button.GetSpectrum().Differs(dlg.m_spectrum));
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(RGB(9, 9, 9), dlg.m_spectrum.GetNodes()[1].color);
}

TEST_F(SpectrumDialogs, TheSpectrumButtonsShowTheirRampsInTheDialog)
{
  CFillSpectrumDlg dlg;
  dlg.m_fillTable = &fills;
  dlg.m_fg.InitTwoColor(RGB(255, 0, 0), RGB(0, 0, 255), 0, 1);
  dlg.m_bg.InitTwoColor(RGB(0, 0, 0), RGB(255, 255, 255), 0, 1);
  CPicture face;
  AfxQueueModalAction([&](CWnd* d) {
    // Lets waiting paint messages run first, so that the picture shows finished buttons.
    AfxPumpMessages();
    CPicture shot;
    ASSERT_TRUE(GrabWindowPicture(d, shot));
    SavePicture((TestOutputDir() + "/fill_spectrum_dialog.png").c_str(), shot);
    // Taken while the dialog is open, since its windows are gone after DoModal; the ramp is
    // compared later from this picture.
    ASSERT_TRUE(GrabWindowPicture(&dlg.m_fgButton, face));
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  dlg.DoModal();
  ASSERT_FALSE(face.IsEmpty());
  RECT all{0, 0, face.width, face.height};
  const RECT ramp = vkc::CDropButton::ContentRect(all);
  EXPECT_TRUE(RampMatches(face, ramp, dlg.m_fg));
}

}  // namespace
