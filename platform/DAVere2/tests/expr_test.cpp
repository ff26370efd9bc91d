/*
 * Tests the typed evaluator through its public functions with GoogleTest. Most cases go through
 * RunText, which parses, evaluates and destroys in one step and returns what happened as an
 * Outcome; Value adds the expectation that both steps succeed. Tests that need options, a seed or
 * several evaluations of one tree hold the handle themselves and destroy it at the end. Values
 * travel as an array of pointers in the order of the name list, the result's slot first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DAVere2/vkexpr.h"

using namespace vkexpr;

namespace {

// Parses and evaluates an expression without variables.
struct Outcome {
  bool parsed = false;
  // Holds the parse code, replaced by the evaluation code when parsing succeeds but evaluation
  // fails; message follows the same rule.
  int code = 0;
  std::string message;
  bool evaluated = false;
  double value = 0.0;
};

// Without values only the result slot is supplied, so an expression that reads further names needs
// its own array in the order of the list.
Outcome RunText(const std::string& text, const char* list = "Fn", void* const* values = nullptr)
{
  Outcome o;
  char msg[kExprMessageSize];
  // The buffer starts without any zero, so the copy into o.message relies on the parser to write a
  // terminated message, on success too.
  std::memset(msg, 'x', sizeof msg);
  ExprHandle h = ExprParseExpression(text.c_str(), list, &o.code, msg);
  o.message = msg;
  o.parsed = h != nullptr;
  if (!h)
    return o;
  double result = 0.0;
  void* none[1] = {&result};
  o.evaluated = ExprEvalExpression(h, values ? values : none, &o.value);
  if (!o.evaluated) {
    o.code = ExprGetEvalError(h, msg);
    o.message = msg;
  }
  ExprDestroyExpression(h);
  return o;
}

// The ASSERT macros return without a value and cannot be used in a function that gives a double.
// After a failure the caller gets the default 0.0.
double Value(const std::string& text)
{
  Outcome o = RunText("Fn = " + text);
  EXPECT_TRUE(o.parsed) << text << ": " << o.message;
  EXPECT_TRUE(o.evaluated) << text << ": " << o.message;
  return o.value;
}

}  // namespace

// Each line of the table holds a function name, its arguments and last the expected value. A line
// "pow 2 3 8" would become the text "Fn = pow(a0, a1)" with the list "Fn a0 a1" and the values 2
// and 3, to be compared with 8.
TEST(Expr, FunctionsAgreeWithTheReferenceTable)
{
  std::ifstream in(std::string(LX_TEST_DIR) + "/function_values.txt");
  ASSERT_TRUE(in) << "function_values.txt";
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream words(line);
    std::string name;
    words >> name;
    std::vector<std::string> numbers;
    std::string w;
    while (words >> w)
      numbers.push_back(w);
    // One argument and the expected value are the least a line can have; back() and pop_back()
    // below need a vector that is not empty.
    ASSERT_GE(numbers.size(), 2u) << line;
    const double expected = std::stod(numbers.back());
    numbers.pop_back();
    // arguments through variables, so that the text is not rounded
    std::vector<double> args;
    std::string list = "Fn";
    std::string call = name + "(";
    for (size_t i = 0; i < numbers.size(); ++i) {
      args.push_back(std::stod(numbers[i]));
      list += " a" + std::to_string(i);
      call += (i ? ", a" : "a") + std::to_string(i);
    }
    call += ")";
    double result = 0.0;
    std::vector<void*> values{&result};
    // The addresses are taken only after args is complete, because a push_back that reallocates
    // would leave earlier pointers dangling.
    for (double& a : args)
      values.push_back(&a);
    Outcome o = RunText("Fn = " + call, list.c_str(), values.data());
    ASSERT_TRUE(o.parsed && o.evaluated) << line << ": " << o.message;
    const bool bessel = name[0] == 'j' || name[0] == 'y';
    // The tolerance is relative above 1 and absolute below it: an expected 1000 allows 4e-13, an
    // expected 0.001 allows 4e-16. Functions whose names begin with j or y get the wider factor.
    const double tolerance = (bessel ? 1e-11 : 4e-16) * std::max(1.0, std::fabs(expected));
    EXPECT_NEAR(o.value, expected, tolerance) << line;
    EXPECT_EQ(result, o.value) << "the result slot gets the value too";
    ++cases;
  }
  // A table that is found but nearly empty would otherwise pass with hardly anything checked.
  EXPECT_GT(cases, 200);
}

// Several cases have a value that only one grouping gives. "1 - 2 - 3" is -4 from the left but 2
// from the right, and "1 < 2 = 1" is 1 from the left but 0 from the right. "1 OR 0 AND 0" is 1
// only if AND binds tighter than OR, and "NOT 0 AND 0" is 0 only if NOT binds tighter than AND.
TEST(Expr, PrecedenceTruthTable)
{
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"2 + 3 * 4", 14},          {"(2 + 3) * 4", 20},       {"1 - 2 - 3", -4},
      {"8 / 4 / 2", 1},           {"-2 * 3", -6},            {"- -2", 2},
      {"2 * -3", -6},             {"1 + 2 = 3", 1},          {"1 < 2 = 1", 1},
      {"1 OR 0 AND 0", 1},        {"(1 OR 0) AND 0", 0},     {"NOT 1 = 0", 1},
      {"NOT 0 AND 0", 0},         {"NOT (0 AND 0)", 1},      {"0 or not 0", 1},
      {"1 AND 2", 1},             {"3 > 2 AND 2 > 1", 1},    {"3 >= 3", 1},
      {"3 <= 2", 0},              {"3 <> 3", 0},             {"2 <> 3", 1},
      {"1 + 1 > 1 AND 0 = 0", 1}, {".5 + 1e1", 10.5},        {"2.5E-1", 0.25},
      {"if(1, 2, 3) + 1", 3},     {"IF(0, 2, 3)", 3},        {"Max(1, 5, 3) - MIN(4, -1)", 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Value(c.text), c.value) << c.text;
  // the two truth tables of AND and OR with NOT
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b) {
      std::string sa = std::to_string(a), sb = std::to_string(b);
      EXPECT_EQ(Value(sa + " AND " + sb), double(a && b));
      EXPECT_EQ(Value(sa + " OR " + sb), double(a || b));
      EXPECT_EQ(Value("NOT " + sa + " OR " + sb), double(!a || b));
      EXPECT_EQ(Value("NOT " + sa + " AND " + sb), double(!a && b));
    }
}

// A name with the prefix "string:" takes a pointer to zero-terminated characters in its slot, the
// others a pointer to a double. The slots have no type of their own, so their order must follow
// the list.
TEST(Expr, VariablesOfBothTypes)
{
  double result = -1, area = 350000;
  char name[256] = "New Mexico";
  void* values[] = {&result, &area, name};
  const char* list = "Fn ZCWks_Col2 string:ZCWks_Col1";
  Outcome o = RunText("Fn = ZCWks_Col2 > 300000 AND ZCWks_Col1 = \"New Mexico\"", list, values);
  ASSERT_TRUE(o.evaluated) << o.message;
  EXPECT_EQ(o.value, 1.0);
  EXPECT_EQ(result, 1.0);
  // the same tree with new values
  char m[kExprMessageSize];
  int code;
  ExprHandle h = ExprParseExpression("Fn = ZCWks_Col2 > 300000", list, &code, m);
  ASSERT_NE(h, nullptr);
  // The result's name counts too.
  EXPECT_EQ(ExprVariableCount(h), 3);
  // The array holds the address of area, so assigning to it is enough for the next evaluation. The
  // middle value lies on the limit and shows that the comparison is strict.
  for (double a : {1.0, 300000.0, 300001.0}) {
    area = a;
    double r;
    ASSERT_TRUE(ExprEvalExpression(h, values, &r));
    EXPECT_EQ(r, a > 300000 ? 1.0 : 0.0);
  }
  ExprDestroyExpression(h);
}

TEST(Expr, CaseAndWildcardCompares)
{
  // All cases compare with "New York". Without wildcards "New*" is plain text and unequal; with
  // them a pattern must cover the whole string, so "N?w" fails. The pattern may stand on either
  // side. "*o*o*" fails because there is only one "o". The order depends on case: "N" sorts before
  // "n", so s > "new" is false, but without case "new york" is longer than "new" and therefore
  // greater.
  struct Case {
    const char* expr;
    bool noCase, wildcards;
    double value;
  } cases[] = {
      {"s = \"new york\"", false, false, 0},  {"s = \"new york\"", true, false, 1},
      {"s = \"New York\"", false, false, 1},  {"s = \"new*\"", true, true, 1},
      {"s = \"new*\"", false, true, 0},       {"s = \"New*\"", false, true, 1},
      {"s = \"New*\"", false, false, 0},      {"s = \"N?w Y?rk\"", false, true, 1},
      {"s = \"N?w\"", false, true, 0},        {"s <> \"*york\"", true, true, 0},
      {"\"*York\" = s", false, true, 1},      {"s = \"*\"", false, true, 1},
      {"s < \"Ohio\"", false, false, 1},      {"s > \"new\"", false, false, 0},
      {"s > \"new\"", true, false, 1},        {"s = \"*o*o*\"", false, true, 0},      {"s = \"*e*o*\"", false, true, 1},
  };
  for (const Case& c : cases) {
    double result;
    char s[256] = "New York";
    void* values[] = {&result, s};
    int code;
    char msg[kExprMessageSize];
    ExprHandle h = ExprParseExpression((std::string("Fn = ") + c.expr).c_str(), "Fn string:s", &code, msg);
    ASSERT_NE(h, nullptr) << c.expr << ": " << msg;
    // Both options belong to the handle and are set between parsing and evaluation, so one parsed
    // text can be compared in different ways.
    ExprSetNoCaseCompares(h, c.noCase);
    ExprSetWildcardCompares(h, c.wildcards);
    ASSERT_TRUE(ExprEvalExpression(h, values, &result));
    EXPECT_EQ(result, c.value) << c.expr << " nocase " << c.noCase << " wildcards " << c.wildcards;
    // Ignoring case must not be done by changing the caller's buffer.
    EXPECT_STREQ(s, "New York");
    ExprDestroyExpression(h);
  }
  // The star has to run past the first "bc" to the one at the end; a matcher that settles for the
  // first finds text left over and fails.
  EXPECT_TRUE(ExprWildcardMatch("abcabc", "*bc", false));
  EXPECT_FALSE(ExprWildcardMatch("abcabd", "*bc", false));
  EXPECT_TRUE(ExprWildcardMatch("", "*", false));
  // A question mark needs exactly one character, while a star also matches none.
  EXPECT_FALSE(ExprWildcardMatch("", "?", false));
}

// Messages are checked by a fragment, which leaves the rest of the wording free. Positions in them
// count from 1: in "Fn = pow(2)" the "p" has index 5 and is reported at position 6.
TEST(Expr, ParseErrorsGiveACodeAndAShortMessage)
{
  struct Case {
    const char* text;
    const char* list;
    int code;
    const char* inMessage;
  } cases[] = {
      {"Fn = 1 +", "Fn", EXPR_ERR_SYNTAX, "ends too early"},
      {"Fn = (1 + 2", "Fn", EXPR_ERR_SYNTAX, "ends too early"},
      {"Fn = 1 2", "Fn", EXPR_ERR_SYNTAX, "unexpected \"2\""},
      {"Fn = [Name] = 1", "Fn", EXPR_ERR_SYNTAX, "\"[\""},
      {"Fn = Q > 1", "Fn x", EXPR_ERR_UNKNOWN_NAME, "\"Q\""},
      {"Fn = foo(1)", "Fn", EXPR_ERR_UNKNOWN_NAME, "function \"foo\""},
      {"Fn = s > 1", "Fn string:s", EXPR_ERR_TYPE, "s (a string) is compared with a number"},
      {"Fn = \"a\" > 1", "Fn", EXPR_ERR_TYPE, "a string is compared with a number"},
      {"Fn = s + 1", "Fn string:s", EXPR_ERR_TYPE, "need numbers"},
      {"Fn = s", "Fn string:s", EXPR_ERR_TYPE, "gives a string"},
      {"Fn = sqrt(s)", "Fn string:s", EXPR_ERR_TYPE, "take numbers"},
      {"Fn = if(1, s, 2)", "Fn string:s", EXPR_ERR_TYPE, "branches"},
      {"Fn = pow(2)", "Fn", EXPR_ERR_ARGUMENTS, "pow at position 6 takes 2 arguments, not 1"},
      {"Fn = max(2)", "Fn", EXPR_ERR_ARGUMENTS, "at least 2"},
      {"Fn = randu(2)", "Fn", EXPR_ERR_ARGUMENTS, "0 or 2"},
      {"Fn = \"abc", "Fn", EXPR_ERR_BAD_STRING, "closing quote"},
      {"Fn = 1", "Fn 9x", EXPR_ERR_VARIABLE_LIST, "\"9x\""},
      {"Fn = 1", "Fn x x", EXPR_ERR_VARIABLE_LIST, "repeated"},
      {"Fn = 1", "string:Fn", EXPR_ERR_VARIABLE_LIST, "result"},
      {"Fn = 2x", "Fn", EXPR_ERR_SYNTAX, "letter directly after a number"},
  };
  for (const Case& c : cases) {
    // No values are passed although some lists name more than the result, since these texts should
    // fail before evaluation.
    Outcome o = RunText(c.text, c.list);
    EXPECT_FALSE(o.parsed) << c.text;
    EXPECT_EQ(o.code, c.code) << c.text << ": " << o.message;
    EXPECT_NE(o.message.find(c.inMessage), std::string::npos) << c.text << ": " << o.message;
    EXPECT_LT(o.message.size(), size_t(kExprMessageSize));
  }
  // messages are cut to 255 characters and the zero
  std::string name(400, 'q');
  // The name is 800 characters long, more than the message buffer can hold.
  Outcome o = RunText("Fn = " + name + name + " +");
  EXPECT_FALSE(o.parsed);
  EXPECT_LE(o.message.size(), 255u);
  // Nesting must be refused at 300 parentheses but still work at 150, so a changed depth limit has
  // to stay between the two.
  std::string deep = "Fn = " + std::string(300, '(') + "1" + std::string(300, ')');
  o = RunText(deep);
  EXPECT_EQ(o.code, EXPR_ERR_TOO_DEEP);
  o = RunText("Fn = " + std::string(150, '(') + "1" + std::string(150, ')'));
  EXPECT_TRUE(o.evaluated);
  // Code and message may be null, so the failure path must not write through them.
  EXPECT_EQ(ExprParseExpression(nullptr, "Fn", nullptr, nullptr), nullptr);
}

// The division in "1 / 0" has index 7 and is reported at position 8, counted from 1. In "0 *
// exp(1000)" the overflow must be reported by exp itself and not be lost in the multiplication by
// zero.
TEST(Expr, EvaluationErrorsGiveACodeAndAMessage)
{
  struct Case {
    const char* text;
    int code;
    const char* inMessage;
  } cases[] = {
      {"Fn = 1 / 0", EXPR_EVAL_DIVIDE_BY_ZERO, "Division by zero at position 8"},
      {"Fn = 1 / (x - 2)", EXPR_EVAL_DIVIDE_BY_ZERO, "Division by zero"},
      {"Fn = fmod(1, 0)", EXPR_EVAL_DIVIDE_BY_ZERO, "fmod"},
      {"Fn = sqrt(-1)", EXPR_EVAL_DOMAIN, "sqrt"},
      {"Fn = ln(0)", EXPR_EVAL_DOMAIN, "ln"},
      {"Fn = acos(2)", EXPR_EVAL_DOMAIN, "acos"},
      {"Fn = exp(1000)", EXPR_EVAL_OVERFLOW, "exp"},
      {"Fn = y0(-1)", EXPR_EVAL_DOMAIN, "y0"},
      {"Fn = jn(1.5, 2)", EXPR_EVAL_DOMAIN, "whole order"},
      {"Fn = 1e300 * 1e300", EXPR_EVAL_OVERFLOW, "not a finite number"},
      {"Fn = 0 * exp(1000)", EXPR_EVAL_OVERFLOW, "exp"},
  };
  for (const Case& c : cases) {
    // The 7 is a marker that no failed case may overwrite; x is 2 so that "x - 2" gives a zero
    // divisor that is known only at evaluation.
    double result = 7, x = 2;
    void* values[] = {&result, &x};
    Outcome o = RunText(c.text, "Fn x", values);
    ASSERT_TRUE(o.parsed) << c.text << ": " << o.message;
    EXPECT_FALSE(o.evaluated) << c.text;
    EXPECT_EQ(o.code, c.code) << c.text;
    EXPECT_NE(o.message.find(c.inMessage), std::string::npos) << c.text << ": " << o.message;
    EXPECT_EQ(result, 7) << "a failed evaluation leaves the result slot";
  }
  // if() and AND/OR evaluate only what they need
  EXPECT_EQ(Value("if(1, 5, 1 / 0)"), 5);
  EXPECT_EQ(Value("0 AND 1 / 0"), 0);
  EXPECT_EQ(Value("1 OR sqrt(-1)"), 1);
  // after an error the same handle evaluates again and the error clears
  int code;
  char msg[kExprMessageSize];
  ExprHandle h = ExprParseExpression("Fn = 10 / x", "Fn x", &code, msg);
  double r = 0, x = 0;
  void* values[] = {&r, &x};
  EXPECT_FALSE(ExprEvalExpression(h, values, &r));
  EXPECT_EQ(ExprGetEvalError(h, msg), EXPR_EVAL_DIVIDE_BY_ZERO);
  x = 4;
  EXPECT_TRUE(ExprEvalExpression(h, values, &r));
  EXPECT_EQ(r, 2.5);
  EXPECT_EQ(ExprGetEvalError(h, msg), 0);
  EXPECT_STREQ(msg, "");
  // a null value pointer is an error, not a crash
  void* holes[] = {&r, nullptr};
  EXPECT_FALSE(ExprEvalExpression(h, holes, &r));
  EXPECT_EQ(ExprGetEvalError(h, msg), EXPR_EVAL_NULL_VALUE);
  ExprDestroyExpression(h);
  EXPECT_FALSE(ExprEvalExpression(nullptr, values, &r));
  // The code for a missing handle comes from the query function itself, as there is no handle to
  // store it in.
  EXPECT_EQ(ExprGetEvalError(nullptr, msg), EXPR_EVAL_NO_HANDLE);
}

TEST(Expr, RandomFunctionsStayInRangeAndFollowTheSeed)
{
  // Each call parses a new handle, seeds it and evaluates it n times, so two calls with the same
  // text and seed must give the same sequence.
  auto draw = [](const char* text, uint64_t seed, int n) {
    int code;
    char msg[kExprMessageSize];
    ExprHandle h = ExprParseExpression(text, "Fn", &code, msg);
    EXPECT_NE(h, nullptr) << msg;
    ExprSetRandomSeed(h, seed);
    std::vector<double> v;
    double r;
    void* values[] = {&r};
    for (int i = 0; i < n; ++i) {
      EXPECT_TRUE(ExprEvalExpression(h, values, &r));
      v.push_back(r);
    }
    ExprDestroyExpression(h);
    return v;
  };
  const int n = 20000;
  std::vector<double> u = draw("Fn = randu()", 42, n);
  EXPECT_EQ(u, draw("Fn = randu()", 42, n));
  EXPECT_NE(u, draw("Fn = randu()", 43, n));
  double sum = 0;
  for (double x : u) {
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    sum += x;
  }
  // The mean of 20000 uniform draws has a standard error of about 0.289 / 141 = 0.002, so 0.01
  // leaves about five of them. The fixed seed makes the outcome repeatable.
  EXPECT_NEAR(sum / n, 0.5, 0.01);
  for (double x : draw("Fn = randu(-3, 5)", 7, 5000)) {
    ASSERT_GE(x, -3.0);
    ASSERT_LT(x, 5.0);
  }
  std::vector<double> g = draw("Fn = randn(10, 2)", 9, n);
  EXPECT_EQ(g, draw("Fn = randn(10, 2)", 9, n));
  double mean = 0, sq = 0;
  for (double x : g)
    mean += x;
  mean /= n;
  for (double x : g)
    sq += (x - mean) * (x - mean);
  // With a deviation of 2 the standard error of the mean is about 2 / 141 = 0.014, so 0.06 is a
  // little over four of them.
  EXPECT_NEAR(mean, 10.0, 0.06);
  // The divisor n - 1 gives the sample deviation, whose own standard error is about 0.01 here.
  EXPECT_NEAR(std::sqrt(sq / (n - 1)), 2.0, 0.05);
  // two handles without a seed of their own differ
  EXPECT_NE(draw("Fn = randu()", 0, 1), std::vector<double>{});
  int code;
  char msg[kExprMessageSize];
  ExprHandle a = ExprParseExpression("Fn = randu()", "Fn", &code, msg);
  ExprHandle b = ExprParseExpression("Fn = randu()", "Fn", &code, msg);
  double ra, rb;
  void* va[] = {&ra};
  void* vb[] = {&rb};
  ExprEvalExpression(a, va, &ra);
  ExprEvalExpression(b, vb, &rb);
  // Neither handle was given a seed, so equal first draws would mean that both started from the
  // same state.
  EXPECT_NE(ra, rb);
  ExprDestroyExpression(a);
  ExprDestroyExpression(b);
}

TEST(Expr, StringsWithEscapesAndABareExpression)
{
  double r;
  char s[256] = "say \"hi\"\\";
  void* values[] = {&r, s};
  // Once C++ has resolved its own escapes, the evaluator sees "say \"hi\"\\" in quotes, and its
  // lexer turns that into the nine characters held in s. The first equals sign names the result,
  // the second compares.
  Outcome o = RunText("Fn = s = \"say \\\"hi\\\"\\\\\"", "Fn string:s", values);
  ASSERT_TRUE(o.evaluated) << o.message;
  EXPECT_EQ(o.value, 1.0);
  // without the "Fn =" in front the whole text is the expression
  o = RunText("2 * 21");
  ASSERT_TRUE(o.evaluated) << o.message;
  EXPECT_EQ(o.value, 42.0);
  // "Fn = Fn2" is not taken as the result name
  double r2 = 3;
  void* v2[] = {&r, &r2};
  // The text begins with the letters of the result's name, but the whole name is Fn2, a variable
  // that holds 3. The text is therefore the comparison 3 = 3 and gives 1; taken as an assignment
  // it would give 3.
  o = RunText("Fn2 = 3", "Fn Fn2", v2);
  ASSERT_TRUE(o.evaluated) << o.message;
  EXPECT_EQ(o.value, 1.0);
}
