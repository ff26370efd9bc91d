// The program's start-up and shutdown as a user meets them: stored settings
// in effect from the first window on, and the message switches of map.ini.
#include <gtest/gtest.h>

#include <string>

#include "mapview/SelectionHandles.h"
#include "view/DrawingContexts.h"
#include "core/Globals.h"
#include "program_fixture.h"
#include "shell/MessageDialog.h"

namespace {

// A HandleSize stored by an earlier run sizes the selection handles as soon
// as the program has started, before any Options sheet is opened.
class StoredHandleSize : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    g_handleWidth = g_handleHeight = 0;
    ASSERT_TRUE(g_app.WriteVersionedProfileInt("Settings", "HandleSize", 200));
  }
};

TEST_F(StoredHandleSize, SizesTheHandlesAtStartUp)
{
  EXPECT_EQ(g_handleSize, 200);
  ASSERT_GT(g_screenDpiX, 0);
  EXPECT_EQ(g_handleWidth, MulDiv(200, g_screenDpiX, 1000));
  EXPECT_EQ(g_handleHeight, MulDiv(200, g_screenDpiY, 1000));
}

// ErrFlags with 0x4000 in map.ini opens the report window, which then takes
// every message, as the Report switch does.
class ReportFlagInMapIni : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    lxtest::WriteFile(programDir / "map.ini", "[Loxmere]\nErrFlags=" + std::to_string(146 | 0x4000) + "\n");
  }
  void TearDown() override
  {
    ProgramFixture::TearDown();
    DestroyMessageReportWindow();
  }
};

TEST_F(ReportFlagInMapIni, OpensTheReportWindow)
{
  EXPECT_NE(g_errFlags & 0x4000, 0u);
  CWnd* report = GetMessageReportWindow();
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->IsWindowVisible());
  RECT work, r;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  report->GetWindowRect(&r);
  EXPECT_EQ(r.right, work.right);
  EXPECT_EQ(r.bottom, work.bottom);
}

class PlainMapIni : public lxtest::ProgramFixture {};

TEST_F(PlainMapIni, OpensNoReportWindow)
{
  EXPECT_EQ(g_errFlags & 0x4000, 0u);
  EXPECT_EQ(GetMessageReportWindow(), nullptr);
}

}  // namespace
