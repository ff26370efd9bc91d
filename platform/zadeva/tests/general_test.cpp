// The general library's caller instance, shared-file search, dates, window
// placement and progress reporter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "afx/Wnd.h"
#include "zadeva/General.h"

namespace fs = std::filesystem;

TEST(General, SharedFilesComeFromTheProgramFolderThenATrustedParent)
{
  fs::path root = fs::temp_directory_path() / "lx_zadeva_locate";
  // Clears what an earlier run left behind if a failed ASSERT returned before the clean-up at the
  // end.
  fs::remove_all(root);
  fs::create_directories(root / "bin");
  ::chmod(root.c_str(), 0755);
  ::chmod((root / "bin").c_str(), 0755);
  // The mode is set by chmod after creation, because the umask could remove bits from it, such as
  // the write bits of 0666.
  auto touch = [](const fs::path& p, int mode) {
    std::FILE* f = std::fopen(p.c_str(), "w");
    std::fclose(f);
    ::chmod(p.c_str(), mode);
  };
  touch(root / "bin" / "own.so", 0644);
  touch(root / "above.so", 0644);
  touch(root / "open.so", 0666);  // writable by anybody: not taken from the folder above
  VKSetProgramFolder((root / "bin").c_str());
  char path[256];
  ASSERT_TRUE(LocateSharedFile(nullptr, "own.so", path, sizeof path));
  EXPECT_EQ(fs::path(path), root / "bin" / "own.so");
  ASSERT_TRUE(LocateSharedFile(nullptr, "above.so", path, sizeof path));
  // Compared in canonical form, since the returned path may reach the upper folder by another
  // spelling, such as through "..".
  EXPECT_EQ(fs::canonical(path), fs::canonical(root / "above.so"));
  EXPECT_FALSE(LocateSharedFile(nullptr, "open.so", path, sizeof path));
  EXPECT_FALSE(LocateSharedFile(nullptr, "missing.so", path, sizeof path));
  EXPECT_FALSE(LocateSharedFile(nullptr, "../above.so", path, sizeof path));  // names only
  // The ending "/bin/own.so" alone takes 11 characters, so 8 bytes cannot hold the path even
  // before the root is added.
  char tiny[8];
  EXPECT_FALSE(LocateSharedFile(nullptr, "own.so", tiny, sizeof tiny));  // the path does not fit
  VKSetProgramFolder(nullptr);
  fs::remove_all(root);
}

TEST(General, DateNumbers)
{
  // Values count days from 1899-12-30, with the time of day as the fraction: 13:30:55.7 is 48655.7
  // seconds, about 0.563 of a day. Year 98 means 1998. 2000 is a leap year but 1900 is not, so
  // only the first has a 29 February.
  struct Case {
    VKDateTime date;
    bool ok;
    double value;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0, 0}, true, 0},
      {{98, 3, 9, 0, 13, 30, 55, 0.7}, true, 35863 + (13 * 3600 + 30 * 60 + 55.7) / 86400.0},
      {{2000, 2, 29, 0, 0, 0, 0, 0}, true, 36585},
      {{1900, 2, 29, 0, 0, 0, 0, 0}, false, 0},
      {{2001, 13, 1, 0, 0, 0, 0, 0}, false, 0},
      {{2001, 1, 1, 0, 24, 0, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(VKDoubleFromDate(c.date, &v), c.ok) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    if (c.ok) {
      EXPECT_NEAR(v, c.value, 1e-9);
      VKDateTime back;
      ASSERT_TRUE(VKDateFromDouble(v, &back));
      EXPECT_EQ(back.day, c.date.day);
      EXPECT_EQ(back.hour, c.date.hour);
    }
  }
  VKDateTime d;
  ASSERT_TRUE(VKDateFromDouble(35863, &d));  // 1998-03-09, a Monday
  // Weekdays count from Sunday as 0, so Monday is 1.
  EXPECT_EQ(d.dayOfWeek, 1);
}

TEST(General, ProgressWindowCancels)
{
  AfxEnsureWindowSystem();
  VKProgressReporter p;
  p.SetTitle("Pasting Clipboard Data");
  p.SetDescription("Copying Cell Data");
  p.Start(100);
  EXPECT_TRUE(p.IsShown());
  EXPECT_TRUE(p.ShowProgress(10));
  p.PressCancel();
  // After a cancel, the false result is how the working loop learns to stop; the caller still ends
  // the reporter itself.
  EXPECT_FALSE(p.ShowProgress(11));
  EXPECT_EQ(p.Record().cancel, 1);
  p.End();
  EXPECT_FALSE(p.IsShown());
}

TEST(General, ChildWindowsArePlacedOverTheirParentOnScreen)
{
  AfxEnsureWindowSystem();
  CWnd parent, child;
  ASSERT_TRUE(parent.Create(nullptr, "p", WS_OVERLAPPED | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
  // Neither window has the other as its parent; the relation exists only in the call below.
  ASSERT_TRUE(child.Create(nullptr, "c", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  PositionChildWindow(&child, &parent, 1, 2, 1, 2);
  RECT p, c;
  parent.GetWindowRect(&p);
  child.GetWindowRect(&c);
  // From the requested rectangles, the parent's centre is (100 + 500) / 2 = 300 across, so a child
  // 200 wide belongs at 200 to 400.
  EXPECT_NEAR((c.left + c.right) / 2, (p.left + p.right) / 2, 2);
  EXPECT_NEAR((c.top + c.bottom) / 2, (p.top + p.bottom) / 2, 2);
  // Centred on this parent, the child would start near -900, off the screen, so the placement has
  // to bring it back to 0 or more.
  parent.MoveWindow(-1000, -1000, 400, 300);
  PositionChildWindow(&child, &parent, 1, 2, 1, 2);
  child.GetWindowRect(&c);
  EXPECT_GE(c.left, 0);
  EXPECT_GE(c.top, 0);
}
