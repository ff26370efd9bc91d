/*
 * Checks how a number or text is turned into a label according to a LABELFORMAT record. Most of
 * the cases sit in one table that a parameterized test runs through FormatNumber; separate tests
 * cover buffer limits, thousands separators on very long numbers, text labels and invalid kinds.
 * The rest deals with the record itself: its defaults, how it is copied and the sample pattern
 * that describes it. FormatNumber returns the characters written without the terminator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Exceptions.h"

using namespace vkc;

namespace {

// Builds a record from the defaults and overrides the given fields; the wrapper keeps its initial
// null. The strings are copied unchecked, so they must fit the record's fields.
LABELFORMAT Format(BYTE kind, BYTE digits, WORD flags = 0, const char* prefix = "",
                   const char* suffix = "") {
  LABELFORMAT f;
  f.kind = kind;
  f.digits = digits;
  f.flags = flags;
  std::strcpy(f.prefix, prefix);
  std::strcpy(f.suffix, suffix);
  return f;
}

struct Case {
  BYTE kind;
  BYTE digits;
  WORD flags;
  const char* prefix;
  const char* suffix;
  double value;
  const char* expected;
};

// General switches to exponential form when the whole part needs more than 14 digits:
// 99999999999999 has 14 and is printed in full, while 1e14 has 15 and becomes 1E+014. A tiny value
// such as 1e-20 comes out as 0. When a number is too long, " *** " takes its place but the prefix
// and suffix stay.
const Case kCases[] = {
    // general: 14 significant digits, trailing zeros dropped
    {LF_GENERAL, 14, 0, "", "", 1234567.891, "1234567.891"},
    {LF_GENERAL, 14, LF_THOUSANDS, "", "", 1234567.891, "1,234,567.891"},
    {LF_GENERAL, 14, 0, "", "", 0.1, "0.1"},
    {LF_GENERAL, 14, 0, "", "", 100, "100"},
    {LF_GENERAL, 14, 0, "", "", 1e-20, "0"},
    {LF_GENERAL, 14, LF_ABSOLUTE, "", "", -0.5, "0.5"},
    {LF_GENERAL, 14, 0, "", "", -0.5, "-0.5"},
    {LF_GENERAL, 14, 0, "", "", 2.5e20, "2.5E+020"},
    {LF_GENERAL, 14, 0, "", "", 1e14, "1E+014"},
    {LF_GENERAL, 14, 0, "", "", 99999999999999.0, "99999999999999"},
    {LF_GENERAL, 14, 0, "", "", 12345.678901234567, "12345.678901235"},
    {LF_GENERAL, 14, LF_THOUSANDS, "", "", -1234567, "-1,234,567"},
    {LF_GENERAL, 0, 0, "", "", 3.25, "3.25"},  // digits are not used by general
    // fixed
    {LF_FIXED, 2, 0, "", "", 1234.5, "1234.50"},
    {LF_FIXED, 2, LF_THOUSANDS, "", "", 1234.5, "1,234.50"},
    {LF_FIXED, 2, LF_THOUSANDS, "", "", -1234.5, "-1,234.50"},
    {LF_FIXED, 2, LF_THOUSANDS, "", "", 123.5, "123.50"},
    {LF_FIXED, 0, LF_THOUSANDS, "", "", 1234567, "1,234,567"},
    {LF_FIXED, 2, LF_THOUSANDS | LF_ABSOLUTE, "", "", -9876543.21, "9,876,543.21"},
    {LF_FIXED, 0, 0, "$", " m", 12.4, "$12 m"},
    {LF_FIXED, 3, 0, "", "", 0.0005, "0.001"},
    // exponential: at least three exponent digits
    {LF_EXPONENTIAL, 2, 0, "", "", 1234.5, "1.23E+003"},
    {LF_EXPONENTIAL, 2, 0, "", "", 0.00012, "1.20E-004"},
    {LF_EXPONENTIAL, 0, 0, "", "", 5e300, "5E+300"},
    {LF_EXPONENTIAL, 2, LF_THOUSANDS, "", "", 1234.5, "1.23E+003"},
    {LF_EXPONENTIAL, 3, 0, "", "", -1234.5, "-1.234E+003"},
    // a number that does not fit the scratch text
    {LF_FIXED, 14, 0, "<", ">", 1e200, "< *** >"},
    {LF_FIXED, 0, LF_THOUSANDS, "", "", 1e196, " *** "},
};

class FormatNumberTable : public ::testing::TestWithParam<Case> {};

TEST_P(FormatNumberTable, PrintsTheValueByTheFormat) {
  const Case& c = GetParam();
  LABELFORMAT f = Format(c.kind, c.digits, c.flags, c.prefix, c.suffix);
  char buf[256];
  // Filling the buffer first makes a missing terminator show up as trailing x characters.
  std::memset(buf, 'x', sizeof buf);
  int n = FormatNumber(&f, c.value, buf, sizeof buf);
  EXPECT_STREQ(c.expected, buf) << "value " << c.value;
  EXPECT_EQ(static_cast<int>(std::strlen(c.expected)), n);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatNumberTable, ::testing::ValuesIn(kCases));

TEST(FormatNumber, ThousandsFailWhenTheTextReaches199Characters) {
  LABELFORMAT f = Format(LF_FIXED, 0, LF_THOUSANDS);
  // 1e149 prints as 150 digits: its 49 separators make exactly 199 characters
  std::string s = FormatNumberString(&f, 1e149);
  EXPECT_EQ(199u, s.size());
  // 1e149 has no exact binary form, so the digits of the nearest double appear after the leading 1
  // and its zeros.
  EXPECT_EQ("100,000,000,000,000,004,89", s.substr(0, 26));
  // 1e151 prints as 152 digits: the text reaches 199 before all 50 are in
  EXPECT_EQ(" *** ", FormatNumberString(&f, 1e151));
}

TEST(FormatNumber, SmallCapacityCutsAndTerminates) {
  LABELFORMAT f = Format(LF_FIXED, 2, 0, "abcdef");
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // A capacity of 5 leaves room for 4 characters and the terminator. The result counts what was
  // written, not what the full text would need.
  EXPECT_EQ(4, FormatNumber(&f, 1.0, buf, 5));
  EXPECT_STREQ("abcd", buf);
  EXPECT_EQ('x', buf[5]);

  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(0, FormatNumber(&f, 1.0, buf, 0));
  EXPECT_EQ('x', buf[0]);
  // With a zero or negative capacity not even a terminator is written; a capacity of 1 gives just
  // the terminator.
  EXPECT_EQ(0, FormatNumber(&f, 1.0, buf, -3));
  EXPECT_EQ('x', buf[0]);

  EXPECT_EQ(0, FormatNumber(&f, 1.0, buf, 1));
  EXPECT_STREQ("", buf);
}

// The dropping of trailing zeros must not touch the whole part: 100.5 cut after three characters
// stays "100" and does not shrink to "1".
TEST(FormatNumber, GeneralCutShortKeepsTheDigitsWritten) {
  LABELFORMAT f = Format(LF_GENERAL, 14);
  char buf[8];
  EXPECT_EQ(3, FormatNumber(&f, 100.5, buf, 4));
  EXPECT_STREQ("100", buf);
  EXPECT_EQ(5, FormatNumber(&f, 100.5, buf, 6));
  EXPECT_STREQ("100.5", buf);
}

TEST(FormatNumber, SuffixIsCutByTheCapacity) {
  LABELFORMAT f = Format(LF_FIXED, 0, 0, "", " metres");
  char buf[16];
  EXPECT_EQ(5, FormatNumber(&f, 12.0, buf, 6));
  EXPECT_STREQ("12 me", buf);
}

// The overload for text puts prefix and suffix around it and changes nothing inside, so the
// thousands flag has no effect on "1234567".
TEST(FormatNumber, CharacterKindCopiesTheText) {
  LABELFORMAT f = Format(LF_CHARACTER, 0, LF_THOUSANDS, "[", "]");
  char buf[32];
  EXPECT_EQ(9, FormatNumber(&f, "1234567", buf, sizeof buf));
  EXPECT_STREQ("[1234567]", buf);
  EXPECT_EQ("[ab]", FormatNumberString(&f, "ab"));
}

TEST(FormatNumber, UnterminatedPrefixFieldStaysInsideTheRecord) {
  LABELFORMAT f = Format(LF_FIXED, 0);
  // At most 31 characters are taken from the filled field, so the reading stops without a
  // terminator and the number follows directly.
  std::memset(f.prefix, 'p', sizeof f.prefix);  // no terminator in the field
  f.suffix[0] = 0;
  std::string s = FormatNumberString(&f, 7.0);
  EXPECT_EQ(std::string(31, 'p') + "7", s);
}

TEST(FormatNumber, KindAbove3IsAnInternalError) {
  LABELFORMAT f = Format(4, 2);
  char buf[32];
  bool thrown = false;
  try {
    FormatNumber(&f, 1.0, buf, sizeof buf);
  } catch (CException* e) {
    // The exception arrives as a pointer, and the catcher has to free it with Delete.
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

TEST(FormatNumber, InternalErrorGoesToTheInstalledHandler) {
  // Static because the handler is a plain function pointer, so its lambda cannot capture a local.
  static int calls = 0;
  SetInternalErrorHandler([](const char*, int) { ++calls; });
  LABELFORMAT f = Format(9, 2);
  char buf[32];
  try {
    FormatNumber(&f, 1.0, buf, sizeof buf);
  } catch (CException* e) {
    e->Delete();
  }
  // The handler is shared by the whole program and is removed before the next test.
  SetInternalErrorHandler(nullptr);
  EXPECT_EQ(1, calls);
}

TEST(LabelFormat, InitialValues) {
  LABELFORMAT f;
  EXPECT_EQ(LF_GENERAL, f.kind);
  EXPECT_EQ(14, f.digits);
  EXPECT_EQ(0, f.flags);
  EXPECT_STREQ("", f.prefix);
  EXPECT_EQ(nullptr, f.wrapper);

  f.kind = 1;
  std::strcpy(f.prefix, "x");
  // Resets the whole record, not just kind and digits: the prefix set above is gone afterwards.
  InitFixedLabelFormat(&f);
  EXPECT_EQ(LF_FIXED, f.kind);
  EXPECT_EQ(2, f.digits);
  EXPECT_STREQ("", f.prefix);
}

TEST(LabelFormat, CopyNeverTakesTheWrapper) {
  LABELFORMAT a = Format(LF_FIXED, 3, LF_THOUSANDS, "a", "b");
  // A made-up address with no object behind it. It only has to differ from null, so a copied
  // wrapper would be noticed.
  a.wrapper = reinterpret_cast<IFormatWrapper*>(0x1234);
  LABELFORMAT b(a);
  EXPECT_EQ(nullptr, b.wrapper);
  EXPECT_STREQ("a", b.prefix);
  LABELFORMAT c;
  // Assignment has its own path besides the copy constructor and must leave the wrapper out too.
  c = a;
  EXPECT_EQ(nullptr, c.wrapper);
  EXPECT_EQ(3, c.digits);
}

struct DescribeCase {
  BYTE kind;
  BYTE digits;
  WORD flags;
  const char* expected;
};

// The digits set the number of d's after the point, so 2 gives d.dd and 0 leaves the point out.
// The thousands flag adds a group for fixed and general but not for exponential, and a text label
// reads abc whatever its digits.
TEST(DescribeLabelFormat, SamplePatterns) {
  const DescribeCase cases[] = {
      {LF_FIXED, 2, 0, "<d.dd>"},
      {LF_FIXED, 0, LF_THOUSANDS, "<d,ddd>"},
      {LF_EXPONENTIAL, 3, LF_THOUSANDS, "<d.dddEddd>"},
      {LF_GENERAL, 1, LF_THOUSANDS, "<d,ddd.d> (Trailing 0s after '.' are truncated)"},
      {LF_CHARACTER, 4, 0, "<abc>"},
  };
  for (const DescribeCase& c : cases) {
    LABELFORMAT f = Format(c.kind, c.digits, c.flags, "<", ">");
    char buf[128];
    DescribeLabelFormat(&f, buf, sizeof buf);
    EXPECT_STREQ(c.expected, buf);
  }
}

}  // namespace
