// What a script cannot make the engine do: nest deeper than the parser and
// the compiler follow (a syntax error with its place), recurse past the
// interpreter's frames (a run-time error), or cost a level of the stack per
// term of a long flat expression.
#include <gtest/gtest.h>

#include <string>

#include "ScriptRun.h"

using namespace basic;
using namespace basic::test;

namespace {

std::string Repeat(const std::string& s, int n)
{
  std::string out;
  out.reserve(s.size() * size_t(n));
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

struct DeepCase {
  const char* name;
  std::string body;  // of Sub Main
  int line;          // where the limit is passed (0: any line)
};
void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

class TooDeep : public ::testing::TestWithParam<DeepCase> {};

TEST_P(TooDeep, IsASyntaxErrorWithItsPlace)
{
  const DeepCase& c = GetParam();
  Outcome o = RunScript("Sub Main\n" + c.body + "\nEnd Sub\n");
  ASSERT_FALSE(o.compiled) << c.name;
  EXPECT_EQ(o.syntax.text, "Too deeply nested") << c.name;
  if (c.line) {
    EXPECT_EQ(o.syntax.line, c.line) << c.name;
  }
  EXPECT_GT(o.syntax.column, 0) << c.name;
  EXPECT_EQ(o.printed, "");
}

INSTANTIATE_TEST_SUITE_P(Table, TooDeep, ::testing::Values(
    DeepCase{"5 000 parentheses", "x = " + Repeat("(", 5000) + "1" + Repeat(")", 5000), 2},
    DeepCase{"10 000 nested If", Repeat("If 1 Then\n", 10000) + Repeat("End If\n", 10000), 0},
    DeepCase{"10 000 nested For", Repeat("For i = 1 To 2\n", 10000) + Repeat("Next\n", 10000), 0},
    DeepCase{"10 000 nested Do", Repeat("Do\n", 10000) + Repeat("Loop\n", 10000), 0},
    DeepCase{"10 000 signs", "x = " + Repeat("- ", 10000) + "1", 2},
    DeepCase{"10 000 Not", "x = " + Repeat("Not ", 10000) + "1", 2},
    DeepCase{"10 000 calls of calls", "x = f" + Repeat("(1)", 10000), 2},
    DeepCase{"10 000 members", "x = a" + Repeat(".b", 10000), 2},
    DeepCase{"arguments in arguments", "x = " + Repeat("f(", 5000) + "1" + Repeat(")", 5000), 2}));

TEST(ScriptLimits, NestingWithinTheLimitStillRuns)
{
  EXPECT_EQ(Printed("x = " + Repeat("(", 50) + "2" + Repeat(")", 50) + "\nDebug.Print x"), "2\n");
  EXPECT_EQ(Printed(Repeat("If 1 Then\n", 50) + "Debug.Print \"in\"\n" + Repeat("End If\n", 50)), "in\n");
}

TEST(ScriptLimits, LongFlatExpressionsAreOneLevelDeep)
{
  // a sum of 10 000 terms, 100 000 concatenations, 10 000 continued lines
  EXPECT_EQ(Printed("Dim n\nn = 1\nx = n" + Repeat(" + n", 9999) + "\nDebug.Print x"), "10000\n");
  // (empty texts: what is measured is the depth, not the copying)
  EXPECT_EQ(Printed("Dim s\ns = \"\"\nx = \"a\" & s" + Repeat(" & s", 99999) + "\nDebug.Print x"), "a\n");
  EXPECT_EQ(Printed("x = 1" + Repeat(" _\n + 1", 10000) + "\nDebug.Print x"), "10001\n");
  // 100 000 texts joined, written out or in a variable: one partial text at
  // a time, not one kept per join
  EXPECT_EQ(Printed("x = \"ab\"" + Repeat(" & \"ab\"", 99999) + "\nDebug.Print Len(x)"), "200000\n");
  EXPECT_EQ(Printed("Dim s\ns = \"ab\"\nx = s" + Repeat(" & s", 99999) + "\nDebug.Print Len(x)"), "200000\n");
  EXPECT_EQ(Printed("x = 2 > 1" + Repeat(" = True", 10000) + "\nIf x" + Repeat(" And x", 10000) + " Then Debug.Print \"t\""),
            "t\n");
}

TEST(ScriptLimits, JoinedTextsKeepTheirOrder)
{
  // texts written out are joined at compile time, the rest as it runs
  EXPECT_EQ(Printed("Dim s\ns = \"X\"\nDebug.Print \"a\" & \"b\" & s & \"c\" & \"d\""), "abXcd\n");
  EXPECT_EQ(Printed("Dim s\ns = \"X\"\nDebug.Print s & \"a\" & \"b\" & s & s"), "XabXX\n");
  EXPECT_EQ(Printed("Debug.Print 1 & 2 & \"a\" & \"b\" & 3"), "12ab3\n");
  EXPECT_EQ(Printed("Debug.Print \"a\" & \"b\" + \"c\" & \"d\""), "abcd\n");
  EXPECT_EQ(Printed("Dim n\nn = 4\nDebug.Print \"n=\" & n + 1 & \"!\" & \"\""), "n=5!\n");
  EXPECT_EQ(Printed("Dim v\nv = Null\nDebug.Print IsNull(v & v)\nDebug.Print \"a\" & v & \"b\""), "True\nab\n");
}

TEST(ScriptLimits, EndlessRecursionIsAScriptError)
{
  const char* cases[] = {
      "Function F(n)\n  F = F(n + 1)\nEnd Function\nSub Main\n  Debug.Print F(1)\nEnd Sub\n",
      "Sub S(n)\n  S n + 1\nEnd Sub\nSub Main\n  S 1\nEnd Sub\n",
      "Sub A(n)\n  B n\nEnd Sub\nSub B(n)\n  A n + 1\nEnd Sub\nSub Main\n  A 1\nEnd Sub\n",
  };
  for (const char* source : cases) {
    Outcome o = RunScript(source);
    ASSERT_TRUE(o.compiled) << o.syntax.text;
    EXPECT_EQ(o.state, RunState::Error) << source;
    EXPECT_EQ(o.error.number, 28) << source;
    EXPECT_EQ(o.error.description, "Out of stack space") << source;
  }
}

TEST(ScriptLimits, EndlessRecursionThroughObjectsIsAScriptError)
{
  // a class's method calling itself through its object, and a property
  // reading itself
  const char* kDeep =
      "Public Function Down(n)\n  Down = Me.Down(n + 1)\nEnd Function\n"
      "Public Property Get Self()\n  Self = Me.Self\nEnd Property\n";
  for (const char* call : {"Debug.Print d.Down(1)", "Debug.Print d.Self"}) {
    RecordingHost h;
    Engine e(&h);
    ASSERT_TRUE(e.AddClassModule("Deep", kDeep)) << e.SyntaxErr().text;
    ASSERT_TRUE(e.Compile(std::string("Sub Main\n  Dim d As New Deep\n  ") + call + "\nEnd Sub\n"))
        << e.SyntaxErr().text;
    EXPECT_EQ(e.Run(), RunState::Error) << call;
    EXPECT_EQ(e.LastError().number, 28) << call << ": " << e.LastError().description;
  }
}

}  // namespace
