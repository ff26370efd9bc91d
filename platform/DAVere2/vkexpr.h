// The typed expression evaluator used by queries and worksheet transforms.
//
// An expression is parsed once against a variable list and evaluated any
// number of times with fresh variable values:
//
//   int code; char msg[kExprMessageSize];
//   ExprHandle h = ExprParseExpression("Fn = [x] > 3", "Fn x string:name", &code, msg);
//   void* values[] = {&result, &x, nameText};
//   ExprEvalExpression(h, values, &result);
//
// Variable list: the result's name, then " [string:]name" per variable; a
// variable declared "string:" is passed as a pointer to zero-ended text, any
// other as a pointer to a double. The values array holds one pointer per
// entry of the list in list order, the result's first (it may be null; the
// result is also written there when it is not).
//
// Expression text: "<result> = <expression>", or the bare expression.
//   numbers 12, 1.5, .5, 2e-3; strings "text" (\" is a quote, \\ a backslash)
//   ( )  function calls name(a, b, ...)
//   unary - +            highest
//   * /
//   + -
//   = <> < > <= >=       compare two numbers or two strings; 1 or 0
//   NOT
//   AND                  (keywords in any case; short-circuit)
//   OR                   lowest
// Numbers are true when not 0. Names of functions and the keywords compare
// without regard to case, variable names exactly. Types are checked when the
// text is parsed: a string is only compared with another string.
//
// String compares: byte order; without regard to letter case after
// ExprSetNoCaseCompares; with ExprSetWildcardCompares, = and <> match a
// pattern in which "*" stands for any run of characters and "?" for one
// character (the right operand is the pattern, or the left one when only it
// holds "*" or "?").
//
// Functions (angles in radians): acos asin atan atan2(y,x) ceil cos cosh
// d2r exp fabs floor fmod(x,y) if(c,a,b) j0 j1 jn(n,x) ln log10 max(a,b,...)
// min(a,b,...) pow(x,y) r2d randn() randn(mean,sd) randu() randu(lo,hi) sin
// sinh sqrt tan tanh y0 y1 yn(n,x). if() evaluates only the branch it takes;
// its branches are both numbers or both strings. A result that is not a
// finite number (a domain or range error) is an evaluation error, as is a
// division by zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vkexpr {

struct Expression;
using ExprHandle = Expression*;

constexpr int kExprMessageSize = 256;  // messages, the zero included
constexpr int kExprMaxDepth = 200;     // nesting of parentheses and calls

// Codes of a failed parse
enum : int {
  EXPR_OK = 0,
  EXPR_ERR_SYNTAX = 1,         // unexpected token, missing operand or parenthesis
  EXPR_ERR_UNKNOWN_NAME = 2,   // neither a declared variable nor a function
  EXPR_ERR_TYPE = 3,           // a string where a number belongs or the reverse
  EXPR_ERR_ARGUMENTS = 4,      // wrong number of arguments of a function
  EXPR_ERR_VARIABLE_LIST = 5,  // the variable list is malformed
  EXPR_ERR_TOO_DEEP = 6,       // nested deeper than kExprMaxDepth
  EXPR_ERR_BAD_STRING = 7,     // a string without its closing quote
  EXPR_ERR_ARGUMENT = 8,       // a null argument
};
// Codes of a failed evaluation
enum : int {
  EXPR_EVAL_DIVIDE_BY_ZERO = 101,
  EXPR_EVAL_DOMAIN = 102,      // a function result that is not a finite number
  EXPR_EVAL_NULL_VALUE = 103,  // a null pointer in the values array
  EXPR_EVAL_NO_HANDLE = 104,
  EXPR_EVAL_OVERFLOW = 105,    // a result too large for a number
};
// Result types of ExprGetResultType
enum : int { EXPR_RESULT_NUMBER = 3, EXPR_RESULT_TEXT = 4 };

// Parses the text; null on failure with *code and message (at most 255
// characters and the zero) filled. code and message may be null.
ExprHandle ExprParseExpression(const char* text, const char* variables, int* code, char* message);
bool ExprSetNoCaseCompares(ExprHandle handle, bool on);
bool ExprSetWildcardCompares(ExprHandle handle, bool on);
// Seeds the generator of randu and randn; a new handle is seeded from a
// program-wide sequence, so two handles give different numbers.
bool ExprSetRandomSeed(ExprHandle handle, uint64_t seed);
// Evaluates with the values of one row; false on an evaluation error
// (ExprGetEvalError tells which).
bool ExprEvalExpression(ExprHandle handle, void* const* values, double* result);
// The code of the last evaluation error (0 none) and its message.
int ExprGetEvalError(ExprHandle handle, char* message);
void ExprDestroyExpression(ExprHandle handle);

// The number of variables the list declares (the result included); -1 when
// the list is malformed.
int ExprVariableCount(ExprHandle handle);

// The result name may carry "auto:" (the result takes the expression's type,
// a number or a text); variable names match the text without regard to case.
int ExprGetResultType(ExprHandle handle);
// Evaluates an expression of either result type: a number into *number, a
// text into *text.
bool ExprEvalTyped(ExprHandle handle, void* const* values, double* number, std::string* text);

// Functions the program registers: found by name (without regard to case)
// before the built-in ones, with a fixed count of number arguments. The
// callback answers 0 with *result set, or a nonzero code that becomes the
// evaluation error. Registering a name again replaces its callback, id and
// context.
using ExprFunctionCallback = int (*)(int id, const double* args, int count, void* context, double* result);
bool ExprRegisterFunction(const char* name, int argCount, ExprFunctionCallback callback, int id, void* context,
                          const char* description);
struct ExprFunctionEntry {
  std::string name;
  int argCount;
  std::string description;
};
// The built-in functions, then the registered ones.
std::vector<ExprFunctionEntry> ExprEnumFunctions();

// Wildcard match of a whole text against a pattern ("*" any run, "?" one
// character); noCase folds ASCII letters.
bool ExprWildcardMatch(const char* text, const char* pattern, bool noCase);

}  // namespace vkexpr
