// The numbers-only expression evaluator of worksheet transforms: variables
// are doubles, the result goes into the first of them. It parses the same
// language as the typed evaluator (vkexpr.h) without strings, and calls the
// same registered functions.
//
//   double v[3] = {0, 2, 5};  // _dest A B
//   expr::ExprHandle h = expr::ExprParse("_dest = A * 2 + B", "_dest A B", &code, msg);
//   expr::ExprEvaluate(h, v);  // v[0] is 9
#pragma once

namespace expr {

struct Expression;
using ExprHandle = Expression*;

constexpr int kMessageSize = 256;

// Codes of a failed parse
enum : int {
  EXPR_SYNTAX = 101,        // also a string, which this evaluator has not
  EXPR_UNKNOWN_NAME = 102,
  EXPR_ARGUMENTS = 103,
  EXPR_NAMES = 104,         // the name list is malformed
};
// Codes of a failed evaluation
enum : int {
  EXPR_NO_VALUES = 201,
  EXPR_DIVIDE_BY_ZERO = 202,
  EXPR_DOMAIN = 203,        // a function argument out of its domain
  EXPR_NO_EXPRESSION = 204,
  EXPR_OVERFLOW = 205,      // a result too large for a number
};

// Names: blank-separated, the result's first. Null on failure with *code and
// message (at most 255 characters) filled; either may be null.
ExprHandle ExprParse(const char* text, const char* names, int* code, char* message);
// One double per name; the result is stored into values[0]. False on an
// evaluation error (ExprGetError tells which; a registered function's own
// nonzero answer is the code).
bool ExprEvaluate(ExprHandle handle, double* values);
int ExprGetError(ExprHandle handle, char* message);
int ExprNameCount(ExprHandle handle);
void ExprDestroy(ExprHandle handle);

}  // namespace expr
