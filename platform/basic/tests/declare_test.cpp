// Declare: functions of shared libraries called with whole numbers, texts,
// Doubles and Singles, by value and by reference, and the errors of a
// library or an entry point that is not there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "ScriptRun.h"

using namespace basic;
using namespace basic::test;

namespace {

// Binds script names to functions of the C and maths libraries and compares what the script prints
// with results known from those functions. Printed takes the body of Main first and the
// module-level declarations second, so each test pairs a set of Declare lines with the calls that
// use them. Failing calls are kept in a table and run twice, once unhandled and once under On
// Error Resume Next. A malformed Declare is checked apart, as it already fails in the compile.
TEST(Declare, CallsAFunctionOfASharedLibrary)
{
  // Alias gives the symbol looked up in the library and leaves the script free to use another
  // name: TextLength calls strlen, and "hello" gives 5.
  const std::string decls =
      "Declare Function getpid Lib \"libc.so.6\" () As Long\n"
      "Private Declare Function TextLength Lib \"libc.so.6\" Alias \"strlen\" (ByVal s As String) As Long\n"
      "Declare Function abs_ Lib \"libc.so.6\" Alias \"abs\" (ByVal n As Long) As Long\n"
      "Declare Function getenv Lib \"libc.so.6\" (ByVal name As String) As String\n";
  ::setenv("LX_DECLARE_TEST", "from the environment", 1);
  // The script runs inside this process, so it sees the variable set just above and the same
  // process id as the test.
  EXPECT_EQ(Printed("  Debug.Print getpid()\n"
                    "  Debug.Print TextLength(\"hello\")\n"
                    "  Debug.Print abs_(-42)\n"
                    "  Debug.Print getenv(\"LX_DECLARE_TEST\")\n",
                    decls),
            std::to_string(::getpid()) + "\n5\n42\nfrom the environment\n");
}

// The number is kept as text because it is only ever joined into the expected output.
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
  // An error that nothing handles comes back from Printed as "error", the number and the text,
  // with no line break at the end.
  EXPECT_EQ(Printed(std::string("  ") + c.call, std::string(c.decl) + "\n"),
            std::string("error ") + c.number + " " + c.text) << c.decl;
  // The second run shows that the script goes on to its next statement with Err still holding the
  // number.
  EXPECT_EQ(Printed(std::string("  On Error Resume Next\n  ") + c.call + "\n  Debug.Print Err.Number",
                    std::string(c.decl) + "\n"),
            std::string(c.number) + "\n");
}

// All of these declarations compile; the fault appears when the call runs, which is why On Error
// can deal with it. In the last two cases both library and function exist, and error 49 comes from
// the parameters: seven whole numbers, or a Currency.
INSTANTIATE_TEST_SUITE_P(Missing, DeclareErrors, ::testing::Values(
    ErrorCase{"Declare Sub Beep Lib \"user32\" ()", "Beep", "53", "File not found: user32"},
    ErrorCase{"Declare Sub NoSuch Lib \"libc.so.6\" ()", "NoSuch", "453", "Can't find DLL entry point NoSuch in libc.so.6"},
    ErrorCase{"Declare Function labs Lib \"libc.so.6\" (ByVal a As Long, ByVal b As Long, ByVal c As Long, "
              "ByVal d As Long, ByVal e As Long, ByVal f As Long, ByVal g As Long) As Long",
              "Debug.Print labs(1, 2, 3, 4, 5, 6, 7)", "49", "Bad DLL calling convention"},
    ErrorCase{"Declare Function sqrt Lib \"libm.so.6\" (ByVal x As Currency) As Double", "Debug.Print sqrt(4)",
              "49", "Bad DLL calling convention"}));

TEST(Declare, PassesDoublesAndSinglesBesideWholeNumbers)
{
  const std::string decls =
      "Declare Function sqrt Lib \"libm.so.6\" (ByVal x As Double) As Double\n"
      "Declare Function pow Lib \"libm.so.6\" (ByVal x As Double, ByVal y As Double) As Double\n"
      "Declare Function ldexp Lib \"libm.so.6\" (ByVal x As Double, ByVal e As Long) As Double\n"
      "Declare Function fmaf Lib \"libm.so.6\" (ByVal a As Single, ByVal b As Single, ByVal c As Single) As Single\n"
      "Declare Function fmax Lib \"libm.so.6\" (ByVal a As Double, ByVal b As Double) As Double\n";
  // sqrt(2) is compared with the engine's own Sqr(2) for equality, so a loss of precision on the
  // way would print False. ldexp mixes a Double with a Long: 0.75 * 2 ^ 4 = 12. fmaf gives 1.5 * 2
  // + 0.25 = 3.25, and its result has to stay a Single.
  EXPECT_EQ(Printed("  Debug.Print sqrt(2) = Sqr(2)\n"
                    "  Debug.Print pow(2, 10)\n"
                    "  Debug.Print ldexp(0.75, 4)\n"
                    "  Debug.Print fmaf(1.5, 2, 0.25) & \" \" & TypeName(fmaf(1, 1, 1))\n"
                    "  Debug.Print fmax(-3.5, -7)\n",
                    decls),
            "True\n1024\n12\n3.25 Single\n-3.5\n");
}

TEST(Declare, NumbersByReferenceComeBackChanged)
{
  const std::string decls =
      "Declare Function frexp Lib \"libm.so.6\" (ByVal x As Double, e As Long) As Double\n"
      "Declare Function modf Lib \"libm.so.6\" (ByVal x As Double, ip As Double) As Double\n"
      "Declare Function modff Lib \"libm.so.6\" (ByVal x As Single, ip As Single) As Single\n";
  // Parameters without ByVal hand over the variable itself. frexp splits 8 into 0.5 * 2 ^ 4, so e
  // changes from -9 to 4; the text shows 4 because the call is made before e is read for the right
  // side of the join. For -3.25 both parts from modf carry the sign.
  EXPECT_EQ(Printed("  Dim e As Long, ip As Double, sp As Single\n"
                    "  e = -9\n"
                    "  Debug.Print frexp(8, e) & \" \" & e\n"
                    "  Debug.Print modf(-3.25, ip) & \" \" & ip\n"
                    "  Debug.Print modff(2.5, sp) & \" \" & sp\n",
                    decls),
            "0.5 4\n-0.25 -3\n0.5 2\n");
}

TEST(Declare, SevenIntegerParametersAreTooManyButEightDoublesAreNot)
{
  // fmin of the first two; the rest fill the vector registers
  const std::string decls =
      "Declare Function fmin Lib \"libm.so.6\" (ByVal a As Double, ByVal b As Double, ByVal c As Double, "
      "ByVal d As Double, ByVal e As Double, ByVal f As Double, ByVal g As Double, ByVal h As Double) As Double\n";
  // The unused values are all 1, smaller than 2.5, so an argument landing in the wrong place would
  // show as 1.
  EXPECT_EQ(Printed("  Debug.Print fmin(4, 2.5, 1, 1, 1, 1, 1, 1)\n", decls), "2.5\n");
}

TEST(Declare, WithoutLibIsASyntaxError)
{
  // Unlike a missing library, this is refused before anything runs, and the place reported is the
  // line of the declaration.
  Outcome o = RunScript("Declare Function getpid () As Long\nSub Main\nEnd Sub\n");
  EXPECT_FALSE(o.compiled);
  EXPECT_EQ(o.syntax.line, 1);
  EXPECT_EQ(o.syntax.text, "Expected: Lib");
}

}  // namespace
