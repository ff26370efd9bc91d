// The projection library's texts reach the user through the program's
// message 5249 once the start-up step has installed the handler.
#include <gtest/gtest.h>

#include <cstring>

#include "projection/Projection.h"
#include "testsupport/MessageFixture.h"
#include "zoride/zoride.h"

namespace {

class LibraryMessages : public lxtest::MessageFixture {
 protected:
  void TearDown() override
  {
    ZORide::ProjSetMessageHandler(nullptr);
    MessageFixture::TearDown();
  }
};

TEST_F(LibraryMessages, ACheckedRecordsProblemBecomesMessage5249)
{
  InstallProjectionLibraryMessages();
  ZORide::PROJDATA bad;
  std::memset(&bad, 0, sizeof bad);
  bad.type = 2;                 // Albers with both standard parallels at opposite latitudes
  bad.latOf1stPt = 30;
  bad.latOf2ndPt = -30;
  bad.ellipsoid = 47;
  bad.scale = 1;
  ASSERT_NE(ZORide::ProjCheckParams(bad, nullptr, true), 0);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(static_cast<int>(ui.dialogs[0].helpContext) - 0x30000, 5249);
  EXPECT_NE(ui.dialogs[0].text.find("not valid"), std::string::npos) << ui.dialogs[0].text;
  // with a buffer the text goes there and nothing is shown
  char text[256];
  EXPECT_NE(ZORide::ProjCheckParams(bad, text, true), 0);
  EXPECT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(std::strlen(text), 0u);
}

}  // namespace
