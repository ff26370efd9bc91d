/*
 * Compares pictures channel by channel and, when a comparison fails, leaves PNG files that show
 * where they differ. PicturesMatch takes its verdict from ComparePictures and returns early on
 * success, so files are written only for a failure. Both measure a pixel with
 * LargestChannelDifference, which keeps the red pixels of the difference picture the same ones
 * that were counted.
 */
#include "testsupport/Pictures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace lxtest {

namespace {

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// All four bytes count, the top one too: 0x80808080 against 0xFF808080 gives 127 although the
// lower three bytes are equal.
int LargestChannelDifference(uint32_t a, uint32_t b)
{
  int largest = 0;
  for (int shift : {0, 8, 16, 24})
    largest = std::max(largest, std::abs(Channel(a, shift) - Channel(b, shift)));
  return largest;
}

std::string FailureName(const std::string& name)
{
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string text = info ? std::string(info->test_suite_name()) + "." + info->name() + "." + name : name;
  // Parameterized tests have slashes in their names, which the path would otherwise take for
  // folders.
  for (char& c : text)
    if (c == '/' || c == ' ')
      c = '_';
  return text;
}

}  // namespace

PictureDifference ComparePictures(const CPicture& actual, const CPicture& expected, int tolerance)
{
  PictureDifference d;
  // The loop below uses one index for both pixel arrays, so unequal sizes must leave first. The
  // counts then stay 0, and callers have to look at sizesDiffer before them.
  if (actual.width != expected.width || actual.height != expected.height) {
    d.sizesDiffer = true;
    return d;
  }
  for (size_t i = 0; i < actual.pixels.size(); ++i) {
    const int diff = LargestChannelDifference(actual.pixels[i], expected.pixels[i]);
    d.largestChannelDifference = std::max(d.largestChannelDifference, diff);
    if (diff > tolerance)
      ++d.differingPixels;
  }
  return d;
}

CPicture LoadTestPicture(const std::string& path)
{
  CPicture picture;
  if (!LoadPicture(path.c_str(), picture))
    ADD_FAILURE() << "cannot read the picture " << path;
  return picture;
}

std::string TestOutputDir()
{
  // A variable that is set but empty counts as not set.
  if (const char* dir = std::getenv("LX_TEST_OUTPUT_DIR"))
    if (*dir)
      return dir;
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string(".") : here.string();
}

::testing::AssertionResult PicturesMatch(const CPicture& actual, const CPicture& expected, int tolerance,
                                         const std::string& name, int allowedPixels)
{
  const PictureDifference d = ComparePictures(actual, expected, tolerance);
  if (!d.sizesDiffer && d.differingPixels <= allowedPixels)
    return ::testing::AssertionSuccess();

  std::ostringstream message;
  if (d.sizesDiffer)
    message << name << ": the picture is " << actual.width << " x " << actual.height << ", expected "
            << expected.width << " x " << expected.height;
  else
    message << name << ": " << d.differingPixels << " pixels differ by more than " << tolerance
            << " (at most " << allowedPixels << " may; the largest difference is "
            << d.largestChannelDifference << ")";

  const std::filesystem::path base = std::filesystem::path(TestOutputDir()) / FailureName(name);
  const std::string actualPath = base.string() + ".actual.png";
  const std::string expectedPath = base.string() + ".expected.png";
  // A picture that cannot be saved only changes the message; the assertion fails either way.
  message << "\n  saved " << (SavePicture(actualPath.c_str(), actual) ? actualPath : "no actual picture");
  message << "\n  saved " << (SavePicture(expectedPath.c_str(), expected) ? expectedPath : "no expected picture");
  // With unequal sizes the same index would not mean the same place, so there is no difference
  // picture.
  if (!d.sizesDiffer) {
    CPicture difference = actual;
    for (size_t i = 0; i < difference.pixels.size(); ++i) {
      const bool differs = LargestChannelDifference(actual.pixels[i], expected.pixels[i]) > tolerance;
      difference.pixels[i] = differs ? 0xFFFF0000u : 0xFFC0C0C0u;
    }
    const std::string differencePath = base.string() + ".difference.png";
    if (SavePicture(differencePath.c_str(), difference))
      message << "\n  saved " << differencePath;
  }
  return ::testing::AssertionFailure() << message.str();
}

}  // namespace lxtest
