// Registered functions with their context, the function list, typed results
// and the numbers-only evaluator.
#include <gtest/gtest.h>

#include <string>

#include "DAVere2/expr.h"
#include "DAVere2/vkexpr.h"

using namespace vkexpr;

namespace {

// Reaches AddOffset through the void pointer given at registration; calls counts how often this
// context was used, so the test can tell which registration ran.
struct Context {
  double offset = 0;
  int calls = 0;
};

// Computes args[0] + args[1] * id + offset: with id 3 and offset 100 the arguments 5 and 2 give
// 111. The call is counted before the sign check, so a refused call counts as well.
int AddOffset(int id, const double* args, int count, void* context, double* result)
{
  auto* c = static_cast<Context*>(context);
  ++c->calls;
  if (args[0] < 0)
    return 19052;  // the callback's own code becomes the evaluation error
  *result = args[0] + args[1] * id + c->offset;
  return 0;
}

}  // namespace

TEST(ExprRegistered, CallsTheCallbackWithItsContextAndIdWithoutRegardToCase)
{
  Context first{100}, second{1000};
  ASSERT_TRUE(ExprRegisterFunction("shifted", 2, &AddOffset, 3, &first, "Shifted sum"));
  int code = -1;
  char msg[kExprMessageSize];
  ExprHandle h = ExprParseExpression("fn = SHIFTED(a, 2) * 1", "Fn A", &code, msg);
  ASSERT_NE(h, nullptr) << msg;
  double result = 0, a = 5;
  // The slots follow the list "Fn A": the result first, then A. The text writes both names in
  // lower case, which relies on names matching without regard to case.
  void* values[] = {&result, &a};
  ASSERT_TRUE(ExprEvalExpression(h, values, nullptr));
  EXPECT_EQ(result, 5 + 2 * 3 + 100);
  // registered again: the same expression now calls with the new context
  ASSERT_TRUE(ExprRegisterFunction("Shifted", 2, &AddOffset, 1, &second, "Shifted sum"));
  ASSERT_TRUE(ExprEvalExpression(h, values, nullptr));
  EXPECT_EQ(result, 5 + 2 + 1000);
  // A negative first argument makes the callback refuse; second.calls still reaches 2 because the
  // count comes first.
  a = -1;
  EXPECT_FALSE(ExprEvalExpression(h, values, nullptr));
  EXPECT_EQ(ExprGetEvalError(h, msg), 19052);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 2);
  ExprDestroyExpression(h);

  // a wrong argument count is a parse error
  EXPECT_EQ(ExprParseExpression("Fn = shifted(1)", "Fn", &code, msg), nullptr);
  EXPECT_EQ(code, EXPR_ERR_ARGUMENTS);
  // the list: the built-in functions, then the registered one
  auto list = ExprEnumFunctions();
  // The header names 32 built-in functions; with the registered one that makes 33. Registering
  // under another case replaced the entry, so the list ends with the second spelling.
  ASSERT_GE(list.size(), 33u);
  EXPECT_EQ(list[0].name, "acos");
  EXPECT_EQ(list.back().name, "Shifted");
  EXPECT_EQ(list.back().argCount, 2);
  EXPECT_EQ(list.back().description, "Shifted sum");
}

TEST(ExprRegistered, AnAutoResultTakesTheTypeOfTheExpression)
{
  // With A = 3 and B = "big" the rows give: 3 > 1 takes B, so "big"; 3 * 2 is 6; "big" matches the
  // pattern "b*", so 1.
  struct Case {
    const char* text;
    const char* names;
    int type;
    const char* wantText;
    double wantNumber;
  } cases[] = {
      {"_dest = if(A > 1, B, \"small\")", "auto:_dest A string:B", EXPR_RESULT_TEXT, "big", 0},
      {"_dest = A * 2", "auto:_dest A string:B", EXPR_RESULT_NUMBER, nullptr, 6},
      {"_dest = b = \"b*\"", "auto:_dest A string:B", EXPR_RESULT_NUMBER, nullptr, 1},
  };
  for (const Case& c : cases) {
    int code = 0;
    char msg[kExprMessageSize];
    ExprHandle h = ExprParseExpression(c.text, c.names, &code, msg);
    ASSERT_NE(h, nullptr) << c.text << ": " << msg;
    ExprSetWildcardCompares(h, true);
    EXPECT_EQ(ExprGetResultType(h), c.type) << c.text;
    double a = 3, number = -1;
    const char* b = "big";
    // The result slot may be null because ExprEvalTyped delivers through number and text. A string
    // variable passes the address of its characters, not the address of the pointer.
    void* values[] = {nullptr, &a, const_cast<char*>(b)};
    std::string text;
    ASSERT_TRUE(ExprEvalTyped(h, values, &number, &text)) << c.text;
    if (c.wantText)
      EXPECT_EQ(text, c.wantText);
    else
      EXPECT_EQ(number, c.wantNumber) << c.text;
    ExprDestroyExpression(h);
  }
  // without "auto:" a text result is still refused
  int code = 0;
  EXPECT_EQ(ExprParseExpression("Fn = B", "Fn string:B", &code, nullptr), nullptr);
  EXPECT_EQ(code, EXPR_ERR_TYPE);
}

TEST(ExprDoubles, ValuesInTheResultSlotAndItsOwnCodes)
{
  // 2 * 2 + 5 is 9; exp(100 * 100) and 1e300 * 1e10 exceed the largest double, about 1.8e308;
  // sqrt(1 - 2) has no real result.
  struct Case {
    const char* text;
    double a, b;
    bool ok;
    double want;
    int code;
  } cases[] = {
      {"_dest = A * 2 + b", 2, 5, true, 9, 0},
      {"_dest = a / b", 1, 0, false, 0, expr::EXPR_DIVIDE_BY_ZERO},
      {"_dest = exp(A * b)", 100, 100, false, 0, expr::EXPR_OVERFLOW},
      {"_dest = sqrt(A - b)", 1, 2, false, 0, expr::EXPR_DOMAIN},
      {"_dest = 1e300 * A * b", 1e10, 1, false, 0, expr::EXPR_OVERFLOW},
  };
  for (const Case& c : cases) {
    int code = -1;
    char msg[expr::kMessageSize];
    expr::ExprHandle h = expr::ExprParse(c.text, "_dest A B", &code, msg);
    ASSERT_NE(h, nullptr) << c.text << ": " << msg;
    EXPECT_EQ(expr::ExprNameCount(h), 3);
    // The -7 marks the result slot, so a failed evaluation that wrote there would show.
    double v[3] = {-7, c.a, c.b};
    EXPECT_EQ(expr::ExprEvaluate(h, v), c.ok) << c.text;
    if (c.ok)
      EXPECT_EQ(v[0], c.want) << c.text;
    else
      EXPECT_EQ(v[0], -7) << "a failed evaluation leaves the result slot";
    EXPECT_EQ(expr::ExprGetError(h, msg), c.code) << c.text;
    expr::ExprDestroy(h);
  }
  // This evaluator takes numbers only: a string literal is a syntax error, and a "string:" entry
  // makes the name list itself invalid.
  struct Bad {
    const char* text;
    const char* names;
    int code;
  } bad[] = {
      {"_dest = \"text\"", "_dest", expr::EXPR_SYNTAX},
      {"_dest = C", "_dest A", expr::EXPR_UNKNOWN_NAME},
      {"_dest = atan2(1)", "_dest", expr::EXPR_ARGUMENTS},
      {"_dest = A", "_dest string:A", expr::EXPR_NAMES},
  };
  for (const Bad& c : bad) {
    int code = 0;
    EXPECT_EQ(expr::ExprParse(c.text, c.names, &code, nullptr), nullptr) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
  }
}
