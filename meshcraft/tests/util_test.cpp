// Library utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "meshcraft/GrdUtil.h"
#include "meshcraft/Grid.h"
#include "test_support.h"

using namespace grd;

TEST(GrdUtil, CopyStringAlwaysTerminates) {
  char dst[8] = "zzzzzzz";
  // The size includes the terminator: 4 leaves room for three characters.
  CopyString(dst, "abcdef", 4);
  EXPECT_STREQ(dst, "abc");
  CopyString(dst, "ab", 8);
  EXPECT_STREQ(dst, "ab");
  CopyString(dst, "xyz", 0);  // nothing written
  EXPECT_STREQ(dst, "ab");
}

TEST(GrdUtil, CopyStringTakesASourceInsideTheDestination) {
  struct Case {
    int from, to, size;
    const char* expected;  // at to
  } cases[] = {
      {0, 0, 16, "abcdefghij"},  // itself (a grid given its own name)
      {2, 0, 16, "cdefghij"},    // from further on
      {0, 2, 16, "abcdefghij"},  // into itself, further on
      {0, 3, 6, "abcde"},        // further on and cut to the size
  };
  for (const Case& c : cases) {
    char buf[32] = "abcdefghij";
    // Source and destination overlap. Copying from 0 to 2 one character at a time from the front
    // would read back what it had just written and repeat "ab", so the copy must behave like
    // memmove.
    CopyString(buf + c.to, buf + c.from, c.size);
    EXPECT_STREQ(buf + c.to, c.expected) << c.from << " -> " << c.to;
  }
  CGrid g;
  g.SetFileName("/maps/three.grd");
  g.SetFileName(g.GetFileName());
  EXPECT_STREQ(g.GetFileName(), "/maps/three.grd");
}

TEST(GrdUtil, FormatString) {
  std::string text = "old";
  EXPECT_TRUE(FormatString(text, "%d-%s", 5, "x"));
  EXPECT_EQ(text, "5-x");
  // 5000 characters fit and 9000 do not, so the limit lies in between. Too long a result is
  // refused as a whole and not cut.
  std::string big(5000, 'b');
  EXPECT_TRUE(FormatString(text, "%s", big.c_str()));
  EXPECT_EQ(text.size(), 5000u);
  std::string huge(9000, 'h');
  EXPECT_FALSE(FormatString(text, "%s", huge.c_str()));
  EXPECT_EQ(text.size(), 5000u);  // unchanged
}

TEST(GrdUtil, PathParts) {
  EXPECT_STREQ(GetFileNamePart("D:\\data\\a.grd"), "a.grd");
  EXPECT_STREQ(GetFileNamePart("/home/u/b.grd"), "b.grd");
  EXPECT_STREQ(GetFileNamePart("a.grd"), "a.grd");
  // The dot in the directory name does not count. Without an extension the result is null, so
  // callers must test it before use.
  EXPECT_STREQ(FindExtension("/x.y/name.dem"), ".dem");
  EXPECT_EQ(FindExtension("/x.y/name"), nullptr);
}

TEST(GrdUtil, ChangeExtensionTable) {
  struct Case {
    const char* path;
    bool replace;
    const char* expected;
  };
  // With replace false an existing extension stays, but a missing one is still added. An empty
  // path stays empty, and the dot in "d.v/" is not taken for an extension.
  const Case cases[] = {
      {"x.dem", true, "x.hdr"}, {"x.dem", false, "x.dem"}, {"x", true, "x.hdr"},
      {"x", false, "x.hdr"},    {"", true, ""},            {"d.v/x", false, "d.v/x.hdr"},
  };
  for (const Case& c : cases) {
    // The char version works in place, so the buffer needs room for an extension that is added.
    char buffer[64];
    std::strcpy(buffer, c.path);
    ChangeExtension(buffer, ".hdr", c.replace);
    EXPECT_STREQ(buffer, c.expected) << c.path;
    std::string s = c.path;
    ChangeExtension(s, ".hdr", c.replace);
    EXPECT_EQ(s, c.expected) << c.path;
  }
}

TEST(GrdUtil, CommasToSpacesKeepsQuotedCommas) {
  // An array and not a pointer to a literal, because the line is changed in place.
  char line[] = "1,\"a,b\",2";
  CommasToSpaces(line);
  EXPECT_STREQ(line, "1 \"a,b\" 2");
}

TEST(GrdUtil, DiamondAngle) {
  const double pi = 3.141592653589793;
  // A full turn maps to 0 to 4, one unit for each quarter, and negative angles go to the upper
  // half: -pi / 2 becomes 3.
  EXPECT_DOUBLE_EQ(DiamondAngle(0), 0.0);
  EXPECT_DOUBLE_EQ(DiamondAngle(pi / 2), 1.0);
  EXPECT_DOUBLE_EQ(DiamondAngle(pi), 2.0);
  EXPECT_DOUBLE_EQ(DiamondAngle(-pi / 2), 3.0);
  EXPECT_DOUBLE_EQ(DiamondAngle(pi / 4), 0.5);
  for (double a = -3.0; a < 3.1; a += 0.37) {
    double back = AngleFromDiamond(DiamondAngle(a));
    // The angle may come back a whole turn away, so the difference is taken modulo 2 pi.
    EXPECT_NEAR(std::remainder(back - a, 2 * pi), 0.0, 1e-12) << a;
  }
  // Values outside 0 to 4 wrap round: 4.5 is 0.5, and -1 is 3, which is -pi / 2.
  EXPECT_NEAR(AngleFromDiamond(4.5), AngleFromDiamond(0.5), 1e-15);
  EXPECT_NEAR(AngleFromDiamond(-1.0), -pi / 2, 1e-15);
}

TEST(GrdUtil, RoundingTable) {
  EXPECT_EQ(RoundHalfAway(2.5), 3.0);
  EXPECT_EQ(RoundHalfAway(-2.5), -3.0);
  EXPECT_EQ(RoundToSignificant(12345, 2), 12000.0);
  EXPECT_DOUBLE_EQ(RoundToSignificant(-0.0125, 2), -0.013);
  // Digit counts of 0 and 16 leave the value as it is.
  EXPECT_EQ(RoundToSignificant(12345, 0), 12345.0);
  EXPECT_EQ(RoundToSignificant(12345, 16), 12345.0);
  EXPECT_EQ(TruncateToSignificant(12999, 2), 12000.0);
  // Truncation goes towards minus infinity, not towards zero.
  EXPECT_EQ(TruncateToSignificant(-12001, 2), -13000.0);
  // Rounding up moves on even from a value that is already round, 12000 to 13000; only zero stays
  // put.
  EXPECT_EQ(RoundUpToSignificant(12000, 2), 13000.0);
  EXPECT_EQ(RoundUpToSignificant(12001, 2), 13000.0);
  EXPECT_EQ(RoundUpToSignificant(0, 2), 0.0);
  EXPECT_EQ(RoundToMultiple(7, 5), 5.0);
  EXPECT_EQ(RoundToMultiple(7.5, 5), 10.0);
  EXPECT_EQ(RoundToMultiple(-7.5, 5), -10.0);
  // A multiple of 0 returns the value unchanged instead of dividing by it.
  EXPECT_EQ(RoundToMultiple(7, 0), 7.0);
  EXPECT_EQ(RoundIntToMultiple(7, 5), 5);
  EXPECT_EQ(RoundIntToMultiple(8, 5), 10);
  EXPECT_EQ(RoundIntToMultiple(-8, 5), -10);
  EXPECT_EQ(RoundIntToMultiple(3, 0), 3);
}

TEST(GrdUtil, NiceInterval) {
  double lo = 0, hi = 0;
  EXPECT_EQ(NiceInterval(0, 100, 10, &lo, &hi), 10.0);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 100.0);
  // The raw step 9.4 / 5 = 1.88 becomes 2, and the limits are the multiples of 2 inside the range,
  // 2 and 8, not around it.
  EXPECT_EQ(NiceInterval(0.3, 9.7, 5, &lo, &hi), 2.0);
  EXPECT_EQ(lo, 2.0);
  EXPECT_EQ(hi, 8.0);
  // A range of no width is widened by 1 on both sides, so the step is never 0.
  EXPECT_EQ(NiceInterval(5, 5, 3, &lo, &hi), 1.0);
  EXPECT_EQ(lo, 4.0);
  EXPECT_EQ(hi, 6.0);
  // 1000 / 3 is about 333 and goes up to 500. Null may be passed for limits that are not wanted.
  EXPECT_EQ(NiceInterval(0, 1000, 3, nullptr, nullptr), 500.0);
  grdtest::ScopedRecorder rec;
  EXPECT_THROW(NiceInterval(0, 1, 0, nullptr, nullptr), int);
  EXPECT_THROW(NiceInterval(0, 1e-310, 1, nullptr, nullptr), int);
}
