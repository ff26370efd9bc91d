// Pictures in tests: loading the expected pictures, comparing with a
// tolerance, and on a difference saving the pictures beside the test log
// (the folder in LX_TEST_OUTPUT_DIR, else the test's working folder, which
// CTest makes the test program's build folder).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "screenshot/Picture.h"

namespace lxtest {

// How two pictures differ: pixels with a channel further apart than the
// tolerance, and the largest channel difference of all pixels.
struct PictureDifference {
  bool sizesDiffer = false;
  int differingPixels = 0;
  int largestChannelDifference = 0;
};
PictureDifference ComparePictures(const CPicture& actual, const CPicture& expected, int tolerance);

// The picture file, or a failed test (an empty picture) when it cannot be read.
CPicture LoadTestPicture(const std::string& path);

// The folder the failure pictures go to.
std::string TestOutputDir();

// Succeeds when the pictures have the same size and at most allowedPixels
// pixels have a channel further than tolerance from the expected one. On
// failure "<suite>.<test>.<name>.actual.png", ".expected.png" and
// ".difference.png" (differing pixels red on grey) are saved and named in the
// message.
::testing::AssertionResult PicturesMatch(const CPicture& actual, const CPicture& expected, int tolerance,
                                         const std::string& name, int allowedPixels = 0);

}  // namespace lxtest
