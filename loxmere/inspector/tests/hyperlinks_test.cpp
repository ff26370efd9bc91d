// Links of map documents: what is opened, what is asked first and what is
// never started.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/Utilities.h"
#include "inspector/Hyperlinks.h"
#include "testsupport/MessageFixture.h"

namespace {

// Checks how a link's target is classified, what OpenHyperlink then does with it, and how its tip
// is worded and placed. A hook stands in for the system's opener and records each target, so
// nothing is really started. The preset ui.answer replies to the question asked before a file is
// opened, and ui.dialogs keeps the messages shown. The tip tests need no fixture, since they work
// on plain rectangles.
class HyperlinkTest : public lxtest::MessageFixture {
 protected:
  void SetUp() override
  {
    lxtest::MessageFixture::SetUp();
    // The result 42 passes for success, which the tests recognise as a value above 32. The lambda
    // captures this, so it must not outlive the fixture.
    SetShellOpenHook([this](const char* target) {
      opened.push_back(target);
      return 42;
    });
  }
  void TearDown() override
  {
    // Removed before the fixture goes, because the hook writes to its opened list.
    SetShellOpenHook(nullptr);
    lxtest::MessageFixture::TearDown();
  }
  // The content is the same either way; only the mode differs, 0755 against 0644.
  std::string MakeFile(const char* name, bool executable)
  {
    const std::string path = (dir / name).string();
    // The temporary stream closes the file at the end of this statement, before its mode is
    // changed.
    std::ofstream(path) << "#!/bin/sh\necho hello\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }
  std::vector<std::string> opened;
};

TEST_F(HyperlinkTest, TargetsAreClassifiedBeforeAnythingOpens)
{
  struct Case {
    const char* target;
    LinkKind kind;
  };
  const Case cases[] = {
      {"", LinkKind::Empty},
      {"http://example.org/a", LinkKind::Web},
      {"HTTPS://example.org/a", LinkKind::Web},
      {"www.example.org", LinkKind::Web},
      {"ftp://files.example.org/x.zip", LinkKind::Web},
      {"mailto:gis@example.org", LinkKind::Mail},
      {"javascript:alert(1)", LinkKind::Refused},
      {"data:text/html,hi", LinkKind::Refused},
      {"/tmp/report.pdf", LinkKind::File},
      {"file:///tmp/report.pdf", LinkKind::File},
      {"/tmp/install.sh", LinkKind::Program},
      {"file:///tmp/setup.EXE", LinkKind::Program},
      {"launcher.desktop", LinkKind::Program},
      {"macro.vbs", LinkKind::Program},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyLinkTarget(c.target), c.kind) << c.target;
}

TEST_F(HyperlinkTest, AnExecutableFileWithoutExtensionIsAProgram)
{
  EXPECT_EQ(ClassifyLinkTarget(MakeFile("tool", true).c_str()), LinkKind::Program);
  EXPECT_EQ(ClassifyLinkTarget(MakeFile("notes", false).c_str()), LinkKind::File);
}

TEST_F(HyperlinkTest, AddressesOpenAtOnceWithTheTargetOnly)
{
  EXPECT_GT(OpenHyperlink("http://example.org/states|State pages"), 32);
  EXPECT_GT(OpenHyperlink("mailto:gis@example.org"), 32);
  ASSERT_EQ(opened.size(), 2u);
  // The part from the bar on is not passed to the opener.
  EXPECT_EQ(opened[0], "http://example.org/states");
  EXPECT_EQ(opened[1], "mailto:gis@example.org");
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(HyperlinkTest, ProgramsAndScriptsNeverStart)
{
  // Not executable, so here the .sh extension alone has to stop it; the tool below has no
  // extension and is stopped by its mode.
  const std::string script = MakeFile("run.sh", false);
  const std::string tool = MakeFile("tool", true);
  EXPECT_EQ(OpenHyperlink(script.c_str()), 0);
  EXPECT_EQ(OpenHyperlink((tool + "|Click me").c_str()), 0);
  EXPECT_EQ(OpenHyperlink("javascript:alert(1)"), 0);
  EXPECT_TRUE(opened.empty());
  // One message for each refused call, in the order of the calls.
  ASSERT_EQ(ui.dialogs.size(), 3u);
  EXPECT_NE(ui.dialogs[0].text.find("is not started"), std::string::npos) << ui.dialogs[0].text;
  EXPECT_NE(ui.dialogs[1].text.find(tool), std::string::npos);
}

TEST_F(HyperlinkTest, AFileOpensOnlyAfterTheUserAgreed)
{
  const std::string file = MakeFile("report.txt", false);
  ui.answer = 2;  // No
  EXPECT_EQ(OpenHyperlink(file.c_str()), 0);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Open the file"), std::string::npos);
  ui.answer = 1;  // Yes
  EXPECT_GT(OpenHyperlink(("file://" + file).c_str()), 32);
  // Still one entry, so the attempt answered with No opened nothing.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], file);
}

TEST_F(HyperlinkTest, AMissingFileIsReported)
{
  EXPECT_EQ(OpenHyperlink((dir / "gone.doc").string().c_str()), 0);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("gone.doc"), std::string::npos);
}

TEST_F(HyperlinkTest, TipsShowTheDescriptionAndMarkWebAddresses)
{
  bool web = false;
  EXPECT_EQ(HyperlinkTipText("http://example.org|Census pages", &web), " Census pages ");
  EXPECT_TRUE(web);
  EXPECT_EQ(HyperlinkTipText("/data/kansas.pdf", &web), " /data/kansas.pdf ");
  EXPECT_FALSE(web);
  // Only the first bar separates target and description; later ones belong to the description.
  EXPECT_EQ(HyperlinkTipText("a|b|c", &web), " b|c ");
}

}  // namespace

namespace {

TEST(HyperlinkTip, FlipsAtTheRightEdgeAndStaysUntilTheLeftEdge)
{
  // The layout remembers its side between calls, so the order of the Place calls matters.
  HyperlinkTipLayout tip;
  const RECT client{0, 0, 400, 300};
  const SIZE text{100, 16};
  RECT box = tip.Place(client, POINT{50 + 100, 150}, text);
  EXPECT_FALSE(tip.rightAligned);
  EXPECT_EQ(box.left, 150 + 12 - 1);
  EXPECT_EQ(box.right, 150 + 12 + 100);
  EXPECT_EQ(box.bottom, 150 + 1);  // standing above the point
  // On the right the text would end at 320 + 12 + 100 = 432, beyond the client's 400.
  box = tip.Place(client, POINT{320, 150}, text);  // 79 from the right edge
  EXPECT_TRUE(tip.rightAligned);
  EXPECT_EQ(tip.offset, -12);
  EXPECT_EQ(box.right, 320 - 12 + 1);
  EXPECT_EQ(box.left, 320 - 12 - 100);
  box = tip.Place(client, POINT{200, 150}, text);  // room on both sides: stays left
  EXPECT_TRUE(tip.rightAligned);
  EXPECT_LT(box.right, 200);
  // On the left it would start at 60 - 12 - 100 = -52, outside the client.
  tip.Place(client, POINT{60, 150}, text);  // near the left edge: back to the right
  EXPECT_FALSE(tip.rightAligned);
  EXPECT_EQ(tip.offset, 12);
}

TEST(HyperlinkTip, HangsBelowThePointNearTheTop)
{
  HyperlinkTipLayout tip;
  const RECT client{0, 0, 400, 300};
  // Above the point the text would start at 5 - 16 = -11, so it hangs below.
  RECT box = tip.Place(client, POINT{200, 5}, SIZE{80, 16});
  EXPECT_TRUE(tip.topAligned);
  EXPECT_EQ(box.top, 5 - 1);
  EXPECT_EQ(box.bottom, 5 + 16);
  box = tip.Place(client, POINT{200, 150}, SIZE{80, 16});
  EXPECT_TRUE(tip.topAligned);  // kept away from the edges
  // Below the point it would end at 295 + 16 = 311, past the bottom at 300.
  box = tip.Place(client, POINT{200, 295}, SIZE{80, 16});
  EXPECT_FALSE(tip.topAligned);
  EXPECT_EQ(box.bottom, 295 + 1);
}

}  // namespace
