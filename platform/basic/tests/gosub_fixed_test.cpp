// GoSub and Return inside a procedure, and fixed-length strings that pad
// with blanks or cut what is stored in them.
#include <gtest/gtest.h>

#include "ScriptRun.h"

using namespace basic;
using namespace basic::test;

namespace {

// Prints from inside GoSub blocks so that the order of the output shows where each Return went,
// and stores values of various lengths in fixed strings to see the padding. Printed runs a body as
// Main with optional module-level text beside it; RunScript is used where the compile itself has
// to fail. Return points belong to the procedure that made them, and the tests cover nesting, a
// Return with nothing to go back to, and a call made between GoSub and Return.
TEST(GoSub, ReturnsToTheStatementAfterTheGoSubAndNests)
{
  EXPECT_EQ(Printed("  Dim i As Long\n"
                    "  For i = 1 To 2\n"
                    "    GoSub Show\n"
                    "  Next i\n"
                    "  Debug.Print \"end\"\n"
                    "  Exit Sub\n"
                    "Show:\n"
                    "  Debug.Print \"i=\" & i\n"
                    "  GoSub Inner\n"
                    "  Return\n"
                    "Inner:\n"
                    "  Debug.Print \"inner\"\n"
                    "  Return\n"),
            "i=1\ninner\ni=2\ninner\nend\n");
}

TEST(GoSub, ReturnWithoutGoSubIsError3AndCanBeHandled)
{
  // Unhandled, the error comes back as one line of text with no line break; in the handled run
  // below, the output is the number alone.
  EXPECT_EQ(Printed("  Return\n"), "error 3 Return without GoSub");
  EXPECT_EQ(Printed("  On Error Resume Next\n  Return\n  Debug.Print Err.Number\n"), "3\n");
}

TEST(GoSub, AGoSubOfTheCallerIsNotReturnedFromInACalledProcedure)
{
  // the called procedure has no GoSub of its own: its Return fails there,
  // and the caller's return point is kept for the caller
  EXPECT_EQ(Printed("  GoSub Here\n  Debug.Print \"back\"\n  Exit Sub\n"
                    "Here:\n  On Error Resume Next\n  Helper\n  Debug.Print \"after helper \" & Err.Number\n  Return\n",
                    "Sub Helper()\n  Return\nEnd Sub\n"),
            "after helper 3\nback\n");
}

TEST(GoSub, AnUnknownLabelIsASyntaxError)
{
  Outcome o = RunScript("Sub Main\n  GoSub Nowhere\nEnd Sub\n");
  // Labels are resolved in the compile, so the script is refused before it runs.
  EXPECT_FALSE(o.compiled);
  EXPECT_EQ(o.syntax.line, 2);
}

struct FixedCase {
  const char* body;
  const char* printed;
};

class FixedStrings : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedStrings, PadOrCut)
{
  // Each case also gets the module variable g of length 4, though only one of them uses it; the
  // others declare their own string inside the body.
  EXPECT_EQ(Printed(GetParam().body, "Dim g As String * 4\n"), GetParam().printed) << GetParam().body;
}

// A string not yet assigned holds zero characters rather than blanks, so Asc gives 0 while Len is
// already 5. Appending starts from the padded text: "ab   " joined with "cdefg" is ten characters,
// and cutting to five leaves "ab   " as before. The length may also be a constant, as with N = 2.
INSTANTIATE_TEST_SUITE_P(Lengths, FixedStrings, ::testing::Values(
    FixedCase{"  Dim s As String * 5\n  s = \"ab\"\n  Debug.Print \"[\" & s & \"] \" & Len(s)", "[ab   ] 5\n"},
    FixedCase{"  Dim s As String * 3\n  s = \"abcdef\"\n  Debug.Print \"[\" & s & \"]\"", "[abc]\n"},
    FixedCase{"  Dim s As String * 5\n  Debug.Print Len(s) & \",\" & Asc(s)", "5,0\n"},
    FixedCase{"  Dim s As String * 5\n  s = \"ab\"\n  s = s & \"cdefg\"\n  Debug.Print \"[\" & s & \"]\"", "[ab   ]\n"},
    FixedCase{"  Dim s As String * 4\n  s = 12\n  Debug.Print \"[\" & s & \"]\"", "[12  ]\n"},
    FixedCase{"  g = \"xy\"\n  Debug.Print \"[\" & g & \"]\"", "[xy  ]\n"},
    FixedCase{"  Const N = 2\n  Dim s As String * N\n  s = \"abc\"\n  Debug.Print s", "ab\n"}));

TEST(FixedStrings, ALengthOutOfRangeIsASyntaxError)
{
  // Zero is below the shortest length accepted, and the fault is placed on the line of the Dim.
  Outcome o = RunScript("Sub Main\n  Dim s As String * 0\nEnd Sub\n");
  EXPECT_FALSE(o.compiled);
  EXPECT_EQ(o.syntax.line, 2);
}

}  // namespace
