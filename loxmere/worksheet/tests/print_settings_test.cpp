// The print settings record: defaults, copies, the paper size, the margin
// checks and where the scale goes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Wnd.h"
#include "core/Messages.h"
#include "win/memory.h"
#include "worksheet/WksPrintSettings.h"
#include "zadeva/General.h"
#include "sheet_support.h"

namespace {

std::vector<int>& g_reported = wkstest::ReportedIds();
// Registration takes the address of this object, so it has to live at least as long as it is
// registered, from SetUp to TearDown.
VKCallerInstance& g_caller = wkstest::g_recordingCaller;

class WksPrintSettingsTest : public ::testing::Test {
 protected:
  // No engine is started here: the settings functions are exercised with just the window system
  // and a caller to receive the reports.
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    VKRegisterCallerInstance(&g_caller);
    g_reported.clear();
  }
  void TearDown() override { VKRegisterCallerInstance(nullptr); }
};

}  // namespace

TEST_F(WksPrintSettingsTest, DefaultsAndCopies)
{
  WksPrintSettings s;
  // The result depends on whether the machine has a printer. The test accepts either, but requires
  // that true goes together with both device blocks being present.
  bool printer = InitWksPrintSettings(&s);
  EXPECT_EQ(s.options, 0x1C0u);
  EXPECT_EQ(s.scalePercent, 100);
  EXPECT_EQ(s.leftMargin, 254);
  EXPECT_EQ(s.topMargin, 318);
  EXPECT_EQ(s.headerMargin, 191);
  EXPECT_STREQ(s.header, "<&><F>");
  EXPECT_STREQ(s.footer, "<T><&><D><&>Page <P> of <C>");
  EXPECT_EQ(printer, s.hDevMode != nullptr && s.hDevNames != nullptr);
  if (printer) {
    WksPrintSettings copy;
    ASSERT_TRUE(CopyWksPrintSettings(&copy, s));
    EXPECT_NE(copy.hDevMode, s.hDevMode) << "the blocks are duplicated";
    // The sizes must agree before the bytes are compared, since memcmp reads that many from both
    // blocks.
    ASSERT_EQ(GlobalSize(copy.hDevMode), GlobalSize(s.hDevMode));
    EXPECT_EQ(std::memcmp(GlobalLock(copy.hDevMode), GlobalLock(s.hDevMode), GlobalSize(s.hDevMode)), 0);
    GlobalUnlock(copy.hDevMode);
    GlobalUnlock(s.hDevMode);
    FreeWksPrintSettings(&copy);
  }
  // a record without blocks cannot be copied: 19001, the copy has none
  WksPrintSettings none, copy;
  EXPECT_FALSE(CopyWksPrintSettings(&copy, none));
  EXPECT_EQ(copy.hDevMode, nullptr);
  EXPECT_EQ(copy.hDevNames, nullptr);
  // The list has not been cleared since SetUp, so a single id also shows that the defaults and the
  // successful copy reported nothing.
  EXPECT_EQ(g_reported, (std::vector<int>{19001}));
  FreeWksPrintSettings(&s);
}

TEST_F(WksPrintSettingsTest, PaperSizesFromTheDeviceMode)
{
  DEVMODEA m;
  // The fields mask decides which members count. With a mask of 0 the A4 entry is ignored and
  // Letter, 2159 by 2794 tenths of a millimetre, comes out. In the last case the width of 2000
  // replaces that of A4 while the length stays 2970.
  struct Case {
    DWORD fields;
    short paper, length, width;
    int wantW, wantH;
  } cases[] = {
      {0, DMPAPER_A4, 0, 0, 2159, 2794},
      {DM_PAPERSIZE, DMPAPER_A4, 0, 0, 2100, 2970},
      {DM_PAPERSIZE, DMPAPER_LEGAL, 0, 0, 2159, 3556},
      {DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, DMPAPER_USER, 1500, 1000, 1000, 1500},
      {DM_PAPERSIZE | DM_PAPERWIDTH, DMPAPER_A4, 0, 2000, 2000, 2970},
  };
  for (const Case& c : cases) {
    m.dmFields = c.fields;
    m.dmPaperSize = c.paper;
    m.dmPaperLength = c.length;
    m.dmPaperWidth = c.width;
    int w = 0, h = 0;
    GetWksPaperSize(&m, &w, &h);
    EXPECT_EQ(w, c.wantW) << c.paper;
    EXPECT_EQ(h, c.wantH) << c.paper;
  }
}

TEST_F(WksPrintSettingsTest, MarginsMustFitThePage)
{
  // The last member is the control id returned, 0 when the margins fit. Margins that use up the
  // paper exactly are refused: 127 + 2032 = 2159 leaves no width, while 127 + 1905 leaves 127.
  // Landscape swaps the sides, so 1400 + 1400 is held against 2159.
  struct Case {
    int left, top, right, bottom, header, footer;
    bool landscape;
    int control;
  } cases[] = {
      {254, 318, 254, 318, 191, 191, false, 0},
      {127, 318, 2032, 318, 191, 191, false, 107},  // 0.5" + 8" on 8.5"
      {127, 318, 1905, 318, 191, 191, false, 0},    // 0.5" + 7.5"
      {-1, 318, 254, 318, 191, 191, false, 103},
      {254, 2794, 254, 0, 191, 191, false, 105},
      {254, 318, 254, 318, 1500, 1400, false, 113},
      {127, 318, 2032, 318, 191, 191, true, 0},     // on 11" across in landscape
      {254, 1400, 254, 1400, 191, 191, true, 109},  // 11" + ... in 8.5" down
  };
  for (const Case& c : cases) {
    g_reported.clear();
    WksPrintSettings s;
    s.leftMargin = c.left;
    s.topMargin = c.top;
    s.rightMargin = c.right;
    s.bottomMargin = c.bottom;
    s.headerMargin = c.header;
    s.footerMargin = c.footer;
    EXPECT_EQ(CheckWksMargins(s, 2159, 2794, c.landscape), c.control) << c.left << "/" << c.right;
    EXPECT_EQ(g_reported, c.control ? std::vector<int>{19045} : std::vector<int>{});
  }
}

TEST_F(WksPrintSettingsTest, TheScaleGoesToTheDriverWhenItScales)
{
  DEVMODEA scaling;
  scaling.dmFields = WKS_DM_SCALE;
  DEVMODEA plain;
  WksPrintSettings s;
  // The driver takes the 50 percent and the record stays at 100. If both held 50, the page would
  // come out at a quarter of its size.
  SetWksPrintScaling(&s, &scaling, false, 50, 1, 1);
  EXPECT_EQ(scaling.dmScale, 50);
  EXPECT_EQ(s.scalePercent, 100);
  SetWksPrintScaling(&s, &plain, false, 50, 1, 1);
  EXPECT_EQ(plain.dmScale, 100) << "untouched";
  EXPECT_EQ(s.scalePercent, 50);
  // In fit mode the 70 does not reach the driver, whose scale goes back to 100, and the page
  // counts are kept in the record instead.
  SetWksPrintScaling(&s, &scaling, true, 70, 2, 3);
  EXPECT_EQ(scaling.dmScale, 100) << "fit mode resets the driver's scale";
  EXPECT_TRUE(s.options & WKS_PRINT_FIT);
  EXPECT_EQ(s.pagesAcross, 2);
  EXPECT_EQ(s.pagesDown, 3);
}
