// Syntax errors with their exact place, run-time errors, On Error, Resume and Err.
#include <gtest/gtest.h>

#include "ScriptRun.h"

using namespace basic;
using namespace basic::test;

namespace {

// Feeds faulty scripts to the engine and checks what it reports and where it goes on. Syntax cases
// call Compile directly and compare line, column and text, both positions counted from 1. Run-time
// cases paste one failing statement into a procedure body and catch it in two ways. The single
// tests after them follow an error across procedures and handlers, using Printed where the output
// shows the path taken and RunScript where the final state and the error's fields matter.
struct SyntaxCase {
  const char* name;
  const char* source;
  int line;
  int column;
  const char* text;
};

class SyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxErrors, ReportLineColumnAndTextAndRunNothing)
{
  const SyntaxCase& c = GetParam();
  RecordingHost h;
  Engine e(&h);
  EXPECT_FALSE(e.Compile(c.source));
  EXPECT_EQ(e.SyntaxErr().line, c.line) << c.name;
  EXPECT_EQ(e.SyntaxErr().column, c.column) << c.name;
  EXPECT_EQ(e.SyntaxErr().text, c.text) << c.name;
  EXPECT_FALSE(e.IsCompiled());
  // Running after a failed compile must not count as a finished run, and statements ahead of the
  // fault, such as the first Debug.Print in several cases, must leave no output.
  EXPECT_NE(e.Run(), RunState::Ended);
  EXPECT_EQ(h.printed, "");
}

INSTANTIATE_TEST_SUITE_P(Table, SyntaxErrors, ::testing::Values(
    SyntaxCase{"no End If", "Sub Main\r\n  Debug.Print 1\r\n  If 1 > 0 Then\r\n    Debug.Print 2\r\nEnd Sub\r\n", 3, 3,
               "Block If without End If"},
    SyntaxCase{"open string", "Sub Main\n  Debug.Print 1\n  s = \"abc\nEnd Sub\n", 3, 7, "Expected: end of string"},
    SyntaxCase{"Next j after For i", "Sub Main\n  Dim i, j\n  For i = 1 To 3\n    Debug.Print i\n  Next j\nEnd Sub\n", 5, 8,
               "Invalid Next control variable reference"},
    SyntaxCase{"unknown type", "Sub Main\n  Debug.Print 1\n  Dim x As Wombat\nEnd Sub\n", 3, 12, "User-defined type not defined"},
    SyntaxCase{"undeclared name", "Option Explicit\nSub Main\n  Dim a As Long\n  a = 1\n  total = a + 1\nEnd Sub\n", 5, 3,
               "Variable not defined"},
    SyntaxCase{"undeclared name read", "Option Explicit\nSub Main\n  Debug.Print  cnt\nEnd Sub\n", 3, 16, "Variable not defined"},
    SyntaxCase{"Next without For", "Sub Main\n  Next\nEnd Sub\n", 2, 3, "Next without For"},
    SyntaxCase{"For without Next", "Sub Main\n  For i = 1 To 2\nEnd Sub\n", 2, 3, "For without Next"},
    SyntaxCase{"Loop without Do", "Sub Main\n  x = 1\n  Loop\nEnd Sub\n", 3, 3, "Loop without Do"},
    SyntaxCase{"End Sub missing", "Sub Main\n  x = 1\n", 3, 1, "Expected: End Sub"},
    SyntaxCase{"unknown procedure", "Sub Main\n  Frobnicate 1, 2\nEnd Sub\n", 2, 3, "Sub or Function not defined"},
    SyntaxCase{"missing Then", "Sub Main\n  If x = 1\n  End If\nEnd Sub\n", 2, 11, "Expected: Then"},
    SyntaxCase{"undefined label", "Sub Main\n  GoTo nowhere\nEnd Sub\n", 2, 3, "Label not defined"},
    SyntaxCase{"assignment to constant", "Const K = 1\nSub Main\n  K = 2\nEnd Sub\n", 3, 3, "Assignment to constant not permitted"},
    SyntaxCase{"columns count characters", "Sub Main\n  s = \"é\" + \"ü\" +\nEnd Sub\n", 2, 18, "Expected: expression"}));

struct RuntimeCase {
  const char* statement;
  int number;
  const char* description;
};
// Shown by its statement (printing the bytes would read the padding after `number`).
void PrintTo(const RuntimeCase& c, std::ostream* os) { *os << c.statement; }

class RuntimeErrors : public ::testing::TestWithParam<RuntimeCase> {};

// Runs the same statement twice in one procedure, first with a handler and then with errors passed
// over.
TEST_P(RuntimeErrors, AreCaughtByOnErrorAndResumeNextGoesOn)
{
  const RuntimeCase& c = GetParam();
  // "Resume Next2" jumps to the label Next2 and is not a Resume Next. It also finishes the
  // handling of the first error, which is needed for the second failure to be passed over rather
  // than treated as an error inside a handler. Had the statement not failed, "not reached" would
  // be printed.
  std::string body = std::string("  Dim a(3) As Long, o As Object, n As Integer, l As Long, v\n") +
                     "  On Error GoTo handler\n  " + c.statement + "\n  Debug.Print \"not reached\"\n  Exit Sub\n" +
                     "handler:\n  Debug.Print Err.Number & \" \" & Err.Description\n  Resume Next2\nNext2:\n" +
                     "  On Error Resume Next\n  " + c.statement + "\n  Debug.Print \"went on \" & Err.Number\n";
  EXPECT_EQ(Printed(body), std::to_string(c.number) + " " + c.description + "\nwent on " + std::to_string(c.number) + "\n")
      << c.statement;
}

// a(3) has the elements 0 to 3, so 4 and -1 both fall outside. The sums 32767 + 1 and 2147483647 +
// 1 are each one more than the variable's type holds. o is declared but never set, hence error 91.
INSTANTIATE_TEST_SUITE_P(Table, RuntimeErrors, ::testing::Values(
    RuntimeCase{"v = 1 / 0", 11, "Division by zero"},
    RuntimeCase{"v = 5 \\ 0", 11, "Division by zero"},
    RuntimeCase{"a(4) = 1", 9, "Subscript out of range"},
    RuntimeCase{"v = a(-1)", 9, "Subscript out of range"},
    RuntimeCase{"n = CInt(40000)", 6, "Overflow"},
    RuntimeCase{"n = 32767: n = n + 1", 6, "Overflow"},
    RuntimeCase{"l = 2147483647: l = l + 1", 6, "Overflow"},
    RuntimeCase{"v = \"abc\" * 2", 13, "Type mismatch"},
    RuntimeCase{"l = \"twelve\"", 13, "Type mismatch"},
    RuntimeCase{"o.Visible = True", 91, "Object variable or With block variable not set"},
    RuntimeCase{"v = Sqr(-1)", 5, "Invalid procedure call or argument"},
    RuntimeCase{"v = RGB(0, -1, 0)", 5, "Invalid procedure call or argument"},
    RuntimeCase{"Err.Raise 1000, \"me\", \"My own error\"", 1000, "My own error"},
    RuntimeCase{"v = Mid(\"abc\", 0)", 5, "Invalid procedure call or argument"}));

TEST(Errors, ErrorInACalledSubReachesTheCallersHandler)
{
  // Inner has no handler, so its error surfaces at the call. Resume Next in the caller goes on
  // after that call, not after the Raise inside Inner.
  EXPECT_EQ(Printed(R"(
    On Error GoTo handler
    Inner
    Debug.Print "after Inner"
    Exit Sub
handler:
    Debug.Print "caught " & Err.Number & " at " & Err.Source
    Resume Next
  )", R"(
    Sub Inner()
      Debug.Print "in Inner"
      Err.Raise 5164, "Loxmere", "Too many classes"
      Debug.Print "not reached"
    End Sub
  )"), "in Inner\ncaught 5164 at Loxmere\nafter Inner\n");
}

TEST(Errors, ResumeRetriesTheStatement)
{
  // Resume runs the failing line again, so the handler has to remove the cause first: d becomes 4
  // and 10 / 4 gives 2.5.
  EXPECT_EQ(Printed(R"(
    Dim d As Long, r As Double
    On Error GoTo fix
    r = 10 / d
    Debug.Print r
    Exit Sub
fix:
    d = 4
    Resume
  )"), "2.5\n");
}

TEST(Errors, ErrorInsideTheHandlerGoesToTheCaller)
{
  // While a handler is at work it does not catch its own errors. Error 2 therefore leaves Inner
  // and reaches the handler of the caller instead of jumping to h again.
  EXPECT_EQ(Printed(R"(
    On Error GoTo outer
    Inner
    Exit Sub
outer:
    Debug.Print "outer " & Err.Number
  )", R"(
    Sub Inner()
      On Error GoTo h
      Err.Raise 1
      Exit Sub
h:
      Err.Raise 2
    End Sub
  )"), "outer 2\n");
}

TEST(Errors, UnhandledErrorStopsTheRunWithItsPlace)
{
  Outcome o = RunScript("Sub Main\n  Debug.Print 1\n  Helper\nEnd Sub\nSub Helper\n  Dim x As Integer\n  x = CInt(40000)\n  Debug.Print 2\nEnd Sub\n");
  ASSERT_TRUE(o.compiled);
  EXPECT_EQ(o.state, RunState::Error);
  EXPECT_EQ(o.error.number, 6);
  EXPECT_EQ(o.error.description, "Overflow");
  EXPECT_EQ(o.error.line, 7);
  EXPECT_EQ(o.error.procedure, "Helper");
  EXPECT_EQ(o.printed, "1\n");
}

TEST(Errors, GoToZeroTurnsHandlingOffAndResumeWithoutErrorIsAnError)
{
  Outcome o = RunScript("Sub Main\n  On Error Resume Next\n  x = 1 / 0\n  On Error GoTo 0\n  x = 1 / 0\nEnd Sub\n");
  EXPECT_EQ(o.state, RunState::Error);
  EXPECT_EQ(o.error.line, 5);
  Outcome r = RunScript("Sub Main\n  Resume Next\nEnd Sub\n");
  EXPECT_EQ(r.error.number, 20);
}

TEST(Errors, RaiseCarriesHelpFileAndContext)
{
  // The arguments are given by name. With no handler in the script, the raised fields arrive
  // unchanged in the outcome.
  Outcome o = RunScript("Sub Main\n  Err.Raise Number:=5164, Source:=\"Loxmere\", Description:=\"Classes\", HelpFile:=\"lx.chm\", HelpContext:=&H30000 + 5164\nEnd Sub\n");
  EXPECT_EQ(o.state, RunState::Error);
  EXPECT_EQ(o.error.number, 5164);
  EXPECT_EQ(o.error.description, "Classes");
  EXPECT_EQ(o.error.source, "Loxmere");
  EXPECT_EQ(o.error.helpFile, "lx.chm");
  EXPECT_EQ(o.error.helpContext, 0x30000 + 5164);
}

TEST(Errors, ErrClearsAfterResumeAndOnError)
{
  // The second division sets the number to 11 again, so the last 0 is the work of On Error GoTo 0.
  // Err printed without a member gives its number.
  EXPECT_EQ(Printed(R"(
    On Error Resume Next
    x = 1 / 0
    Debug.Print Err.Number
    Err.Clear
    Debug.Print Err.Number
    x = 1 / 0
    On Error GoTo 0
    Debug.Print Err
  )"), "11\n0\n0\n");
}

}  // namespace
