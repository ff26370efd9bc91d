// The test-support library: temporary folders clean up, the internal-error
// check tells the user exception from others, the message fixture records
// the program's messages, the byte builders keep the archive layouts, and
// picture comparisons honour the tolerance and save the pictures on failure.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "afx/Exceptions.h"
#include "core/Messages.h"
#include "testsupport/ArchiveBytes.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"
#include "testsupport/Pictures.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(TempDir, IsNewAndEmptyAndGoesWithItsContents)
{
  // Declared outside the block because the destructors run at its closing brace and the path is
  // needed afterwards.
  fs::path kept;
  {
    lxtest::TempDir a("lx_support"), b("lx_support");
    kept = a.path();
    ASSERT_TRUE(fs::is_directory(a.path()));
    // Both have the same prefix, so only the generated ending can tell them apart.
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(fs::is_empty(a.path()));
    EXPECT_EQ(a.path().filename().string().rfind("lx_support_", 0), 0u);
    EXPECT_EQ(a.File("x.txt"), (a.path() / "x.txt").string());
    // A file two folders down makes the removal prove that it is recursive.
    fs::create_directories(a / "sub/deeper");
    std::ofstream(a / "sub/deeper/file.bin") << "bytes";
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(InternalError, OnlyTheUserExceptionCounts)
{
  EXPECT_TRUE(lxtest::ThrowsInternalError([] { AfxThrowUserException(); }));
  EXPECT_FALSE(lxtest::ThrowsInternalError([] { AfxThrowMemoryException(); }));
  // A call that returns normally counts as no, just like an exception of another class.
  EXPECT_FALSE(lxtest::ThrowsInternalError([] {}));
}

// An exception of the library that counts how many of it were freed.
class CCountedException : public CException {
 public:
  ~CCountedException() override { ++s_deleted; }
  static int s_deleted;
};
int CCountedException::s_deleted = 0;

TEST(InternalError, TheExpectedExceptionIsCaughtByClassAndDeleted)
{
  // The counter is static and would keep its value if the test ran again in the same process.
  CCountedException::s_deleted = 0;
  EXPECT_TRUE(lxtest::ThrowsException<CCountedException>([] { throw new CCountedException; }));
  // A base class matches as well, since the check is a dynamic_cast.
  EXPECT_TRUE(lxtest::ThrowsException<CException>([] { throw new CCountedException; }));
  EXPECT_FALSE(lxtest::ThrowsException<CMemoryException>([] { throw new CCountedException; }));
  EXPECT_FALSE(lxtest::ThrowsException<CCountedException>([] {}));
  // Three of the four calls throw. The one that expected CMemoryException got the wrong class, and
  // its exception must be deleted all the same.
  EXPECT_EQ(CCountedException::s_deleted, 3);
  LX_EXPECT_THROW(AfxThrowMemoryException(), CMemoryException);
  // Catches the failure the macro reports and passes only if there is exactly one, with this text
  // in it.
  EXPECT_NONFATAL_FAILURE(LX_EXPECT_THROW(AfxThrowMemoryException(), CUserException), "throws an exception of class");
}

using MessageFixtureTest = lxtest::MessageFixture;

TEST_F(MessageFixtureTest, RecordsTheDialogAndTheLogOfItsOwnFolder)
{
  ASSERT_TRUE(fs::is_directory(dir));
  // Replaces the value SetUp put in; TearDown brings back the one from before SetUp.
  g_errFlags = ERRF_DIALOG | ERRF_LOG | 1;
  SET_ERRLOC();
  ReportError(0, "The value %d is out of range.", 42);
  // Has to be an ASSERT, because the next lines read dialogs[0].
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("The value 42 is out of range."), std::string::npos);
  EXPECT_EQ(ui.dialogs[0].buttonSet, 0);
  EXPECT_NE(Log().find("The value 42 is out of range."), std::string::npos);
  EXPECT_EQ(logPath.parent_path(), dir);
}

TEST(ArchiveBytes, StoredBytesLoadBackAndTheRecordsKeepTheirSizes)
{
  // The int takes four bytes and the WORD two, six in all.
  lxtest::Bytes stored = lxtest::StoreBytes([](CArchive& ar) { ar << 0x01020304 << static_cast<WORD>(7); });
  lxtest::Bytes hand;
  lxtest::Put32(hand, 0x01020304);
  lxtest::Put16(hand, 7);
  EXPECT_EQ(stored, hand);
  int value = 0;
  // Reading the int uses four of the six bytes; the expected 2 is what the WORD leaves over.
  EXPECT_EQ(lxtest::LoadBytes(hand, [&](CArchive& ar) { ar >> value; }), 2u);
  EXPECT_EQ(value, 0x01020304);

  struct Case {
    const char* record;
    void (*put)(lxtest::Bytes&);
    size_t size;
  } cases[] = {
      {"line", [](lxtest::Bytes& b) { lxtest::PutLine(b, 0x123456, 1, 2, 0.5f); }, 12},
      {"fill 600", [](lxtest::Bytes& b) { lxtest::PutFill(b, 600, 0, 0xFFFFFF, 2, 0xFFFE, 1.0f, 2); }, 18},
      {"fill 500", [](lxtest::Bytes& b) { lxtest::PutFill(b, 500, 0, 0xFFFFFF, 2, 0xFFFE, 1.0f, 2); }, 16},
      {"font", [](lxtest::Bytes& b) { lxtest::PutFont(b, 0, 0, 12.0, 0, 0xFFFFFF); }, 24},
      {"marker", [](lxtest::Bytes& b) { lxtest::PutMarker(b, 0xFFFF, 3, 200.0, 0, 0); }, 24},
      {"short string", [](lxtest::Bytes& b) { lxtest::PutShort(b, "abc"); }, 5},
  };
  for (const Case& c : cases) {
    lxtest::Bytes b;
    c.put(b);
    EXPECT_EQ(b.size(), c.size) << c.record;
  }
  lxtest::Bytes line;
  lxtest::PutLine(line, 0x123456, 1, 2, 0.5f);
  // The low byte comes first: 0x123456 is stored as 56 34 12, so index 0 holds 0x56 and index 2
  // holds 0x12. The arguments 1 and 2 follow at offsets 4 and 6.
  EXPECT_EQ(line[0], 0x56);
  EXPECT_EQ(line[2], 0x12);
  EXPECT_EQ(line[4], 1);
  EXPECT_EQ(line[6], 2);
}

CPicture Plain(int w, int h, uint32_t color)
{
  CPicture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * h, color);
  return p;
}

TEST(Pictures, DifferencesAreCountedAgainstTheTolerance)
{
  // Each case changes a single pixel of this picture, so the count can only be 0 or 1. A
  // difference equal to the tolerance still passes: 0x82 against 0x80 is 2, not counted at
  // tolerance 2 but counted at 1. The largest difference is kept in both cases. The case
  // 0x80808080 changes the top byte alone, 0xFF - 0x80 = 127, just over its tolerance of 126.
  const CPicture grey = Plain(4, 3, 0xFF808080u);
  struct Case {
    uint32_t changed;  // the colour of pixel (1, 1)
    int tolerance;
    int differing;
    int largest;
  } cases[] = {
      {0xFF808080u, 0, 0, 0},  {0xFF828080u, 2, 0, 2},  {0xFF828080u, 1, 1, 2},
      {0xFF80807Au, 5, 1, 6},  {0x80808080u, 126, 1, 127}, {0xFF000000u, 200, 0, 128},
  };
  for (const Case& c : cases) {
    CPicture other = grey;
    other.At(1, 1) = c.changed;
    const lxtest::PictureDifference d = lxtest::ComparePictures(other, grey, c.tolerance);
    EXPECT_FALSE(d.sizesDiffer);
    EXPECT_EQ(d.differingPixels, c.differing) << std::hex << c.changed;
    EXPECT_EQ(d.largestChannelDifference, c.largest) << std::hex << c.changed;
  }
  // A tolerance of 255 would accept any pixel, so only the height, 4 against 3, can make the
  // difference.
  EXPECT_TRUE(lxtest::ComparePictures(Plain(4, 4, 0), grey, 255).sizesDiffer);
}

TEST(Pictures, AFailedComparisonSavesThePicturesBesideTheLog)
{
  // The pictures go to a folder of this test's own, which starts empty, so whatever is found in it
  // came from the comparisons below.
  lxtest::TempDir out("lx_pictures");
  ::setenv("LX_TEST_OUTPUT_DIR", out.c_str(), 1);
  const CPicture expected = Plain(5, 4, 0xFFFFFFFFu);
  CPicture actual = expected;
  actual.At(2, 3) = 0xFF000000u;

  // One pixel differs and one may, so this succeeds, and a success must write no files.
  EXPECT_TRUE(lxtest::PicturesMatch(actual, expected, 10, "one pixel", 1));
  EXPECT_TRUE(fs::is_empty(out.path()));

  // Without the last argument no pixel may differ, so the same pair now fails.
  const ::testing::AssertionResult r = lxtest::PicturesMatch(actual, expected, 10, "black dot");
  ::unsetenv("LX_TEST_OUTPUT_DIR");
  // The variable is unset before this line because a failing ASSERT leaves the test at once and
  // would hand the folder on to later tests.
  ASSERT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("1 pixels differ by more than 10"), std::string::npos) << r.message();
  // FailureName puts the suite and test names in front and turns the space of "black dot" into an
  // underscore.
  const std::string base = (out.path() / "Pictures.AFailedComparisonSavesThePicturesBesideTheLog.black_dot").string();
  CPicture saved, difference;
  ASSERT_TRUE(LoadPicture((base + ".actual.png").c_str(), saved)) << r.message();
  EXPECT_TRUE(lxtest::ComparePictures(saved, actual, 0).differingPixels == 0);
  ASSERT_TRUE(LoadPicture((base + ".expected.png").c_str(), saved));
  EXPECT_EQ(lxtest::ComparePictures(saved, expected, 0).differingPixels, 0);
  ASSERT_TRUE(LoadPicture((base + ".difference.png").c_str(), difference));
  // The changed pixel is 255 away in three channels, over the tolerance of 10, and so red; the
  // corner is equal in both pictures and so grey.
  EXPECT_EQ(difference.At(2, 3), 0xFFFF0000u);
  EXPECT_EQ(difference.At(0, 0), 0xFFC0C0C0u);
}

TEST(Pictures, AMissingPictureFailsTheTest)
{
  lxtest::TempDir out("lx_pictures");
  // The folder is new and empty, so the file cannot be there. LoadTestPicture reports with
  // ADD_FAILURE, which is not fatal, and still returns its picture.
  EXPECT_NONFATAL_FAILURE(lxtest::LoadTestPicture(out.File("none.png")), "cannot read the picture");
}

}  // namespace
