/*
 * Pins down the text CrtFormat, CrtSnprintf and CrtStrtod must give where it differs from the C
 * library (three-digit exponents, a point in any locale) and where it agrees with it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "win/crtformat.h"

using lxwin::CrtFormat;

// %g with its default precision of 6 changes to exponent form at exponent 6: 123456.7 (exponent 5)
// stays fixed, 1234567 does not.
TEST(CrtFormat, ExponentsHaveAtLeastThreeDigits) {
  EXPECT_EQ("1.23E+003", CrtFormat("%.2E", 1234.5));
  EXPECT_EQ("1.50E+003", CrtFormat("%.2E", 1500.0));
  EXPECT_EQ("2.5E+020", CrtFormat("%.14lG", 2.5e20));
  EXPECT_EQ("1E-005", CrtFormat("%G", 1e-5));
  EXPECT_EQ("1.5e-007", CrtFormat("%g", 1.5e-7));
  EXPECT_EQ("1.000000e+100", CrtFormat("%e", 1e100));
  EXPECT_EQ("-4.2E-308", CrtFormat("%.2G", -4.2e-308));
  EXPECT_EQ("12.5", CrtFormat("%G", 12.5));
  EXPECT_EQ("0.0001", CrtFormat("%g", 0.0001));
  EXPECT_EQ("123457", CrtFormat("%g", 123456.7));
  EXPECT_EQ("1.23457e+006", CrtFormat("%g", 1234567.0));
}

TEST(CrtFormat, WidthAndFlagsApplyAfterTheExponent) {
  EXPECT_EQ("  1.23E+003", CrtFormat("%11.2E", 1234.5));
  EXPECT_EQ("1.23E+003  |", CrtFormat("%-11.2E|", 1234.5));
  // "-1.2E+003" has 9 characters, so two zeros go between sign and digits to reach 11.
  EXPECT_EQ("-001.2E+003", CrtFormat("%011.1E", -1234.5));
  EXPECT_EQ("+1.2E+003", CrtFormat("%+.1E", 1234.5));
  EXPECT_EQ("      1.50", CrtFormat("%*.*f", 10, 2, 1.5));
  EXPECT_EQ("   12.000000   4", CrtFormat("%12lf%4d", 12.0, 4));
}

TEST(CrtFormat, OtherConversionsAsTheCLibrary) {
  EXPECT_EQ("-5 7 abc % x", CrtFormat("%d %u %s %% %c", -5, 7u, "abc", 'x'));
  EXPECT_EQ("-1 65535 ff", CrtFormat("%hd %hu %x", 65535, 65535, 255));
  EXPECT_EQ("123456789012", CrtFormat("%lld", 123456789012LL));
  EXPECT_EQ("[  ab]", CrtFormat("[%4s]", "ab"));
}

TEST(CrtFormat, SnprintfCutsAndReturnsTheWholeLength) {
  char buf[6];
  std::memset(buf, 'x', sizeof buf);
  // Returns the 9 characters of "1.23E+003" though only 5 and the terminator fit.
  EXPECT_EQ(9, lxwin::CrtSnprintf(buf, sizeof buf, "%.2E", 1234.5));
  EXPECT_STREQ("1.23E", buf);
  // Size 0 writes nothing, not even a terminator, so the earlier text remains.
  EXPECT_EQ(9, lxwin::CrtSnprintf(buf, 0, "%.2E", 1234.5));
  EXPECT_EQ('1', buf[0]);
}

TEST(CrtFormat, DecimalPointIgnoresTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  // Both locales write a decimal comma, which would show up in the results below.
  bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  EXPECT_EQ("1.50E+003", CrtFormat("%.2E", 1500.0));
  EXPECT_EQ("0.25", CrtFormat("%.2f", 0.25));
  char* end = nullptr;
  EXPECT_EQ(2.5, lxwin::CrtStrtod("2.5x", &end));
  EXPECT_EQ('x', *end);
  // The locale belongs to the whole process, so it is put back before the skip leaves the test.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!switched) GTEST_SKIP() << "no other locale installed";
}

TEST(CrtFormat, NotFiniteValuesAsThePlatformPrintsThem) {
  EXPECT_EQ("inf", CrtFormat("%g", 1.0 / 0.0));
  EXPECT_EQ("INF", CrtFormat("%E", 1.0 / 0.0));
}
