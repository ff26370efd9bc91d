/*
 * Checks that commas are blanked only outside double quotes, and that system error codes become
 * trimmed text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/TextHelpers.h"
#include "win/files.h"

namespace {

TEST(TextHelpers, CommasOutsideQuotesBecomeBlanks) {
  std::string s = "one,\"two, and a half\",three";
  BlankCommasOutsideQuotes(s);
  EXPECT_EQ(s, "one \"two, and a half\" three");
  char buf[] = "a,\"b,c\",d,,";
  BlankCommasOutsideQuotes(buf);
  EXPECT_STREQ(buf, "a \"b,c\" d  ");
  // An unclosed quote protects everything up to the end of the string.
  char unterminated[] = "x,\"y,z";
  BlankCommasOutsideQuotes(unterminated);
  EXPECT_STREQ(unterminated, "x \"y,z");
  BlankCommasOutsideQuotes(static_cast<char*>(nullptr));
}

TEST(TextHelpers, SystemErrorTextsAreTrimmed) {
  const std::string t = FormatSystemErrorText(2);  // file not found
  ASSERT_FALSE(t.empty());
  EXPECT_NE(t.back(), '\n');
  EXPECT_NE(t.back(), '\r');
  EXPECT_NE(t.front(), ' ');
  // A code without a system message falls back to its decimal value, 0x7FFF1234 = 2147422772.
  EXPECT_EQ(FormatSystemErrorText(0x7FFF1234), "error 2147422772");
  SetLastError(2);
  EXPECT_EQ(LastErrorText(), t);
}

}  // namespace
