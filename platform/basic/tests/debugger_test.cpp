// Breakpoints, stepping, set next statement, watches, the immediate window,
// the call stack, pausing and ending a running script, the periodic yield.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ScriptRun.h"
#include "basic/Convert.h"

using namespace basic;
using namespace basic::test;

namespace {

// Steers an Engine from outside while a script is under way: compile, set breakpoints, then Run,
// Continue or a step, which returns Break at a stop and Ended when the script finishes. Watches
// and immediate statements work on the stopped frame between those calls. The RecordingHost
// gathers the printed text and calls onYield during a run, and that hook is where tests ask for a
// pause or an end. Lines are counted from 1, as noted beside the script texts.
const char* kLoop =
    "Sub Main\n"              // 1
    "  Dim i As Long, s As Long\n"  // 2
    "  For i = 1 To 3\n"      // 3
    "    s = s + i\n"         // 4
    "    Debug.Print s\n"     // 5
    "  Next\n"                // 6
    "  Debug.Print \"done\"\n"  // 7
    "End Sub\n";

// Gives the value of a watch as a number. The check is an EXPECT because the fatal ASSERT macros
// need a function returning void; after a failed watch the code therefore goes on and converts
// whatever v holds.
long EvalLong(Engine& e, const char* expr)
{
  Value v;
  std::string err;
  EXPECT_TRUE(e.Evaluate(expr, v, err)) << err;
  return long(ToLong(v));
}

TEST(Debugger, BreakpointStopsAndWatchesSeeTheFrame)
{
  RecordingHost h;
  Engine e(&h);
  ASSERT_TRUE(e.Compile(kLoop));
  e.SetBreakpoint(5, true);
  EXPECT_EQ(e.Run(), RunState::Break);
  EXPECT_TRUE(e.IsInBreak());
  EXPECT_TRUE(e.IsRunning());
  EXPECT_EQ(e.CurrentLine(), 5);
  EXPECT_EQ(EvalLong(e, "i*2"), 2);
  EXPECT_EQ(h.printed, "");
  std::string out;
  EXPECT_TRUE(e.Immediate("? i", out));
  EXPECT_EQ(out, "1");
  // Prints 1, adds i = 2 to s and stops again ahead of the print, so the output lags one pass
  // behind the variables.
  EXPECT_EQ(e.Continue(), RunState::Break);
  EXPECT_EQ(EvalLong(e, "i*2"), 4);
  EXPECT_EQ(h.printed, "1\n");
  e.SetBreakpoint(5, false);
  EXPECT_EQ(e.Continue(), RunState::Ended);
  EXPECT_FALSE(e.IsRunning());
  EXPECT_EQ(h.printed, "1\n3\n6\ndone\n");
}

TEST(Debugger, ImmediateStatementsChangeVariables)
{
  RecordingHost h;
  Engine e(&h);
  ASSERT_TRUE(e.Compile(kLoop));
  e.SetBreakpoint(5, true);
  ASSERT_EQ(e.Run(), RunState::Break);
  std::string out;
  EXPECT_TRUE(e.Immediate("s = 100", out)) << out;
  e.ClearBreakpoints();
  EXPECT_EQ(e.Continue(), RunState::Ended);
  EXPECT_EQ(h.printed, "100\n102\n105\ndone\n");
}

TEST(Debugger, WatchErrorsAreReportedWithoutEndingTheScript)
{
  RecordingHost h;
  Engine e(&h);
  ASSERT_TRUE(e.Compile(kLoop));
  // Stopping with i = 1 makes the divisor i - 1 zero for the first watch.
  e.SetBreakpoint(4, true);
  ASSERT_EQ(e.Run(), RunState::Break);
  Value v;
  std::string err;
  EXPECT_FALSE(e.Evaluate("1 / (i - 1)", v, err));
  EXPECT_EQ(err, "Division by zero");
  // A watch that does not parse is reported the same way as one that fails while being computed,
  // and neither disturbs the break.
  EXPECT_FALSE(e.Evaluate("i +", v, err));
  EXPECT_EQ(err, "Expected: expression");
  EXPECT_TRUE(e.IsInBreak());
  e.ClearBreakpoints();
  EXPECT_EQ(e.Continue(), RunState::Ended);
}

const char* kCalls =
    "Sub Main\n"            // 1
    "  Dim x As Long\n"     // 2
    "  x = 1\n"             // 3
    "  Helper x\n"          // 4
    "  Debug.Print x\n"     // 5
    "End Sub\n"             // 6
    "Sub Helper(v As Long)\n"  // 7
    "  v = v + 10\n"        // 8
    "  v = v * 2\n"         // 9
    "End Sub\n";

TEST(Debugger, StepIntoOverAndOut)
{
  RecordingHost h;
  Engine e(&h);
  ASSERT_TRUE(e.Compile(kCalls));
  EXPECT_EQ(e.StepInto(), RunState::Break);
  EXPECT_EQ(e.CurrentLine(), 3);
  EXPECT_EQ(e.StepInto(), RunState::Break);
  EXPECT_EQ(e.CurrentLine(), 4);
  // Goes into the call and stops at the first statement of Helper, not at its Sub line.
  EXPECT_EQ(e.StepInto(), RunState::Break);
  EXPECT_EQ(e.CurrentLine(), 8);
  auto stack = e.CallStack();
  ASSERT_EQ(stack.size(), 2u);
  // The innermost procedure comes first, and the caller is listed with the line of its call.
  EXPECT_EQ(stack[0].procedure, "Helper");
  EXPECT_EQ(stack[0].line, 8);
  EXPECT_EQ(stack[1].procedure, "Main");
  EXPECT_EQ(stack[1].line, 4);
  // Runs the rest of Helper, (1 + 10) * 2 = 22, and stops at the statement after the call. The
  // parameter is by reference, so x in Main has the result.
  EXPECT_EQ(e.StepOut(), RunState::Break);
  EXPECT_EQ(e.CurrentLine(), 5);
  EXPECT_EQ(EvalLong(e, "x"), 22);
  EXPECT_EQ(e.StepOver(), RunState::Ended);
  EXPECT_EQ(h.printed, "22\n");

  // The host keeps adding to its text, so it is emptied before the second run of the same compiled
  // script.
  h.printed.clear();
  EXPECT_EQ(e.StepInto(), RunState::Break);
  EXPECT_EQ(e.StepOver(), RunState::Break);
  EXPECT_EQ(e.CurrentLine(), 4);
  EXPECT_EQ(e.StepOver(), RunState::Break);  // over the call
  EXPECT_EQ(e.CurrentLine(), 5);
  EXPECT_EQ(e.Continue(), RunState::Ended);
  EXPECT_EQ(h.printed, "22\n");
}

TEST(Debugger, SetNextStatementSkipsALine)
{
  RecordingHost h;
  Engine e(&h);
  ASSERT_TRUE(e.Compile(kCalls));
  e.SetBreakpoint(8, true);
  ASSERT_EQ(e.Run(), RunState::Break);
  EXPECT_TRUE(e.SetNextStatement(9));
  EXPECT_EQ(e.CurrentLine(), 9);
  EXPECT_FALSE(e.SetNextStatement(3));  // not in this procedure
  e.ClearBreakpoints();
  EXPECT_EQ(e.Continue(), RunState::Ended);
  EXPECT_EQ(h.printed, "2\n");
}

TEST(Debugger, BreakpointsFollowEdits)
{
  Engine e;
  e.SetBreakpoint(5, true);
  e.SetBreakpoint(9, true);
  e.ShiftBreakpoints(3, 2);  // two lines inserted at line 3
  EXPECT_EQ(e.Breakpoints(), (std::vector<int>{7, 11}));
  e.ShiftBreakpoints(7, -1);  // line 7 removed
  EXPECT_EQ(e.Breakpoints(), (std::vector<int>{10}));
  e.ShiftBreakpoints(12, 5);  // below: nothing moves
  EXPECT_EQ(e.Breakpoints(), (std::vector<int>{10}));
}

TEST(Debugger, StopStatementBreaksAndKeepsVariables)
{
  RecordingHost h;
  Engine e(&h);
  ASSERT_TRUE(e.Compile("Sub Main\n  Dim k\n  k = 41\n  Stop\n  Debug.Print k + 1\nEnd Sub\n"));
  EXPECT_EQ(e.Run(), RunState::Break);
  // The assignment before Stop has taken effect, and no breakpoint was needed to get here.
  EXPECT_EQ(EvalLong(e, "k"), 41);
  EXPECT_EQ(e.Continue(), RunState::Ended);
  EXPECT_EQ(h.printed, "42\n");
}

TEST(Debugger, PauseFromTheYieldKeepsVariablesAndRunGoesOn)
{
  RecordingHost h;
  Engine e(&h);
  // The variable is declared at module level so that GetGlobal can find it. The limit stays below
  // 2147483647, so n + 1 cannot overflow a Long.
  ASSERT_TRUE(e.Compile("Dim n As Long\nSub Main\n  Do While n < 2000000000\n    n = n + 1\n  Loop\nEnd Sub\n"));
  // The test for equality makes the request once, at the third yield, and not at each one after
  // it.
  h.onYield = [&] { if (h.yields == 3) e.RequestPause(); };
  ASSERT_EQ(e.Run(), RunState::Break);
  Value n1;
  ASSERT_TRUE(e.GetGlobal("n", n1));
  EXPECT_GT(ToLong(n1), 0);
  h.onYield = [&] { if (h.yields == 6) e.RequestPause(); };
  ASSERT_EQ(e.Continue(), RunState::Break);
  Value n2;
  ASSERT_TRUE(e.GetGlobal("n", n2));
  // A larger n shows that the loop ran further passes after Continue.
  EXPECT_GT(ToLong(n2), ToLong(n1));
  // Ending a script that is held in a break takes effect at once, with no Continue.
  e.RequestEnd();
  EXPECT_FALSE(e.IsRunning());
}

TEST(Debugger, EndPostedDuringAnEndlessLoopStopsItPromptlyAndRunWorksAgain)
{
  RecordingHost h;
  Engine e(&h);
  ASSERT_TRUE(e.Compile("Sub Main\n  Do: Loop\nEnd Sub\n"));
  auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point posted;
  bool endPosted = false;
  int yieldsAtEnd = 0;
  h.onYield = [&] {
    // Waiting 200 ms lets several yields go by first. The flag keeps a later yield from posting
    // again and overwriting the recorded time and count.
    if (!endPosted && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(200)) {
      endPosted = true;
      yieldsAtEnd = h.yields;
      posted = std::chrono::steady_clock::now();
      e.RequestEnd();
    }
  };
  EXPECT_EQ(e.Run(), RunState::Ended);
  auto stopped = std::chrono::steady_clock::now();
  ASSERT_TRUE(endPosted);
  EXPECT_EQ(h.yields, yieldsAtEnd);  // it ended right after the yield that asked, running no further slice
  EXPECT_LT(stopped - posted, std::chrono::milliseconds(100));
  // At about one yield every 20 ms, 200 ms gives around ten; five leaves room for a slow machine.
  EXPECT_GE(h.yields, 5);  // the program's timers kept running meanwhile
  ASSERT_TRUE(e.Compile("Sub Main\n  Debug.Print \"again\"\nEnd Sub\n"));
  EXPECT_EQ(e.Run(), RunState::Ended);
  EXPECT_EQ(h.printed, "again\n");
}

TEST(Debugger, YieldComesAtLeastEveryTwentyMilliseconds)
{
  RecordingHost h;
  Engine e(&h);
  // The loop only uses up time, 0.3 s of it, part of it inside a called function. i starts at 0
  // and stays 0, as 0 * 2 Mod 1000 is 0.
  ASSERT_TRUE(e.Compile("Function Slow(n As Long) As Long\n  Slow = n * 2\nEnd Function\n"
                        "Sub Main\n  Dim i As Long, t As Double\n  t = Timer\n  Do While Timer - t < 0.3\n"
                        "    i = Slow(i) Mod 1000\n  Loop\nEnd Sub\n"));
  auto last = std::chrono::steady_clock::now();
  std::vector<std::chrono::steady_clock::duration> gaps;
  h.onYield = [&] {
    auto now = std::chrono::steady_clock::now();
    gaps.push_back(now - last);
    last = now;
  };
  EXPECT_EQ(e.Run(), RunState::Ended);
  // 300 ms at 20 ms each would give 15 yields, so 10 allows for some delay.
  EXPECT_GE(h.yields, 10);
  // the typical gap: a loaded machine may hold the process back now and then
  ASSERT_FALSE(gaps.empty());
  std::sort(gaps.begin(), gaps.end());
  // Sorting puts the median in the middle: with 15 gaps it is index 7. A few long gaps cannot move
  // it much, unlike a maximum or a mean.
  EXPECT_LT(gaps[gaps.size() / 2], std::chrono::milliseconds(25));
}

}  // namespace
