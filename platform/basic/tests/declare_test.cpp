// Declare: functions of shared libraries called with whole numbers and
// texts, and the errors of a library or an entry point that is not there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "ScriptRun.h"

using namespace basic;
using namespace basic::test;

namespace {

TEST(Declare, CallsAFunctionOfASharedLibrary)
{
  const std::string decls =
      "Declare Function getpid Lib \"libc.so.6\" () As Long\n"
      "Private Declare Function TextLength Lib \"libc.so.6\" Alias \"strlen\" (ByVal s As String) As Long\n"
      "Declare Function abs_ Lib \"libc.so.6\" Alias \"abs\" (ByVal n As Long) As Long\n"
      "Declare Function getenv Lib \"libc.so.6\" (ByVal name As String) As String\n";
  ::setenv("LX_DECLARE_TEST", "from the environment", 1);
  EXPECT_EQ(Printed("  Debug.Print getpid()\n"
                    "  Debug.Print TextLength(\"hello\")\n"
                    "  Debug.Print abs_(-42)\n"
                    "  Debug.Print getenv(\"LX_DECLARE_TEST\")\n",
                    decls),
            std::to_string(::getpid()) + "\n5\n42\nfrom the environment\n");
}

struct ErrorCase {
  const char* decl;
  const char* call;
  const char* number;
  const char* text;
};

class DeclareErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DeclareErrors, AreRunTimeErrorsThatCanBeHandled)
{
  const ErrorCase& c = GetParam();
  EXPECT_EQ(Printed(std::string("  ") + c.call, std::string(c.decl) + "\n"),
            std::string("error ") + c.number + " " + c.text) << c.decl;
  EXPECT_EQ(Printed(std::string("  On Error Resume Next\n  ") + c.call + "\n  Debug.Print Err.Number",
                    std::string(c.decl) + "\n"),
            std::string(c.number) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Missing, DeclareErrors, ::testing::Values(
    ErrorCase{"Declare Sub Beep Lib \"user32\" ()", "Beep", "53", "File not found: user32"},
    ErrorCase{"Declare Sub NoSuch Lib \"libc.so.6\" ()", "NoSuch", "453", "Can't find DLL entry point NoSuch in libc.so.6"},
    ErrorCase{"Declare Function sqrt Lib \"libm.so.6\" (ByVal x As Double) As Double", "Debug.Print sqrt(4)",
              "49", "Bad DLL calling convention"}));

TEST(Declare, WithoutLibIsASyntaxError)
{
  Outcome o = RunScript("Declare Function getpid () As Long\nSub Main\nEnd Sub\n");
  EXPECT_FALSE(o.compiled);
  EXPECT_EQ(o.syntax.line, 1);
  EXPECT_EQ(o.syntax.text, "Expected: Lib");
}

}  // namespace
