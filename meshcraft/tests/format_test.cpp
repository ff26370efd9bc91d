// The library's printf with the C run-time's number forms (three-digit
// signed exponents, "." as the decimal point).
#include <gtest/gtest.h>

#include <string>

#include "meshcraft/GrdFormat.h"

using grd::detail::GrdSnprintf;

namespace {

// The text passes through a 512-byte stack buffer, so a result of 512 characters or more would
// come back cut to 511.
template <class... A>
std::string Format(const char* format, A... args) {
  char buffer[512];
  GrdSnprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace

TEST(GrdFormat, Table) {
  EXPECT_EQ(Format("%.14g", 1e20), "1e+020");
  EXPECT_EQ(Format("%.14g", 123.25), "123.25");
  EXPECT_EQ(Format("%.14g", -2.5e-7), "-2.5e-007");
  EXPECT_EQ(Format("%.14G", 1.70141e38), "1.70141E+038");
  EXPECT_EQ(Format("%e", 1e100), "1.000000e+100");
  EXPECT_EQ(Format("%E", 1e-300), "1.000000E-300");
  // The width counts the widened exponent: "1E+030" is 6 characters, so 8 blanks follow to make
  // 14.
  EXPECT_EQ(Format("%-14.8G|", 1e30), "1E+030        |");
  EXPECT_EQ(Format("%14.4E|", 12.5), "   1.2500E+001|");
  // Zero padding goes between the sign and the digits: 11 characters of number and 4 zeros make
  // 15.
  EXPECT_EQ(Format("%015.3e|", -12.5), "-00001.250e+001|");
  EXPECT_EQ(Format("%+.2e", 3.0), "+3.00e+000");
  EXPECT_EQ(Format("%.2f MB", 8191.5), "8191.50 MB");
  EXPECT_EQ(Format("%-6.3lf|", 1.0), "1.000 |");
  EXPECT_EQ(Format("%d %5d %-4d| %ld %08x %08lxh", 7, -3, 2, 123456789012L, 255u, 0xabcUL),
            "7    -3 2   | 123456789012 000000ff 00000abch");
  EXPECT_EQ(Format("%s|%-5s|%.2s|%%|%c", "abc", "de", "xyz", 'q'), "abc|de   |xy|%|q");
  // 2.25 is an exact tie in binary and rounds to the even digit, giving 2.2 and not 2.3.
  EXPECT_EQ(Format("%*d|%.*f", 4, 5, 1, 2.25), "   5|2.2");
  EXPECT_EQ(Format("%g", 100000.0), "100000");
  EXPECT_EQ(Format("%g", 1000000.0), "1e+006");
  EXPECT_EQ(Format("%g", 0.0), "0");
}

TEST(GrdFormat, TruncatesLikeSnprintf) {
  char buffer[6];
  // The result is the untruncated length, 8, although only five characters and the terminator fit.
  EXPECT_EQ(GrdSnprintf(buffer, sizeof buffer, "%s", "abcdefgh"), 8);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(GrdSnprintf(buffer, 0, "%d", 5), 1);
}
