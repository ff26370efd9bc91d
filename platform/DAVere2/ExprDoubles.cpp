// The numbers-only evaluator over the typed one: every name is a number and
// so is the result; the codes are this evaluator's own.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DAVere2/expr.h"
#include "DAVere2/vkexpr.h"

namespace expr {

// Expression owns the typed handle and keeps the error of the last evaluation, so ExprGetError can
// answer long after the call that failed.
struct Expression {
  vkexpr::ExprHandle typed = nullptr;
  int count = 0;
  // One address per name, refilled by each evaluation that gets values and kept here so that the
  // array is not allocated again.
  std::vector<void*> pointers;
  int errorCode = 0;
  std::string errorMessage;
};

namespace {

// Cuts the text to 255 bytes and ends it with a zero, so a 300-byte text puts the zero at
// out[255]. A buffer that is not null must have room for kMessageSize characters.
void Copy(char* out, const std::string& text)
{
  if (!out)
    return;
  size_t n = std::min(text.size(), static_cast<size_t>(kMessageSize - 1));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// Typed codes without a counterpart here, such as a type error or nesting that is too deep, come
// out as EXPR_SYNTAX.
int ParseCode(int typed)
{
  switch (typed) {
    case vkexpr::EXPR_ERR_UNKNOWN_NAME: return EXPR_UNKNOWN_NAME;
    case vkexpr::EXPR_ERR_ARGUMENTS: return EXPR_ARGUMENTS;
    case vkexpr::EXPR_ERR_VARIABLE_LIST: return EXPR_NAMES;
    default: return EXPR_SYNTAX;
  }
}

int EvalCode(int typed)
{
  switch (typed) {
    case vkexpr::EXPR_EVAL_DIVIDE_BY_ZERO: return EXPR_DIVIDE_BY_ZERO;
    case vkexpr::EXPR_EVAL_DOMAIN: return EXPR_DOMAIN;
    case vkexpr::EXPR_EVAL_OVERFLOW: return EXPR_OVERFLOW;
    case vkexpr::EXPR_EVAL_NULL_VALUE: return EXPR_NO_VALUES;
    case vkexpr::EXPR_EVAL_NO_HANDLE: return EXPR_NO_EXPRESSION;
    default: return typed;  // a registered function's answer
  }
}

}  // namespace

ExprHandle ExprParse(const char* text, const char* names, int* code, char* message)
{
  // Typed names are refused before the typed parser sees them, because ExprEvaluate hands over
  // nothing but addresses of doubles.
  if (names && (std::strstr(names, "string:") || std::strstr(names, "auto:"))) {
    if (code)
      *code = EXPR_NAMES;
    Copy(message, "The names of this evaluator are numbers");
    return nullptr;
  }
  int typedCode = 0;
  char typedMessage[vkexpr::kExprMessageSize] = "";
  vkexpr::ExprHandle h = vkexpr::ExprParseExpression(text, names, &typedCode, typedMessage);
  if (!h) {
    if (code)
      *code = ParseCode(typedCode);
    Copy(message, typedMessage);
    return nullptr;
  }
  auto* e = new Expression;
  e->typed = h;
  e->count = vkexpr::ExprVariableCount(h);
  // At least one slot is kept, even for a count of zero.
  e->pointers.resize(static_cast<size_t>(e->count > 0 ? e->count : 1));
  if (code)
    *code = 0;
  Copy(message, "");
  return e;
}

bool ExprEvaluate(ExprHandle e, double* values)
{
  if (!e)
    return false;
  e->errorCode = 0;
  e->errorMessage.clear();
  if (!values) {
    e->errorCode = EXPR_NO_VALUES;
    e->errorMessage = "No values for the names";
    return false;
  }
  // The caller may pass another array each time, so the addresses are taken anew. With "_dest A B"
  // the count is 3 and values must hold three doubles.
  for (int i = 0; i < e->count; ++i)
    e->pointers[static_cast<size_t>(i)] = &values[i];
  double result = 0;
  if (!vkexpr::ExprEvalExpression(e->typed, e->pointers.data(), &result)) {
    char message[vkexpr::kExprMessageSize] = "";
    e->errorCode = EvalCode(vkexpr::ExprGetEvalError(e->typed, message));
    e->errorMessage = message;
    return false;
  }
  values[0] = result;
  return true;
}

int ExprGetError(ExprHandle e, char* message)
{
  if (!e) {
    Copy(message, "No expression");
    return EXPR_NO_EXPRESSION;
  }
  Copy(message, e->errorMessage);
  return e->errorCode;
}

// The count includes the result's name; -1 marks a null handle.
int ExprNameCount(ExprHandle e) { return e ? e->count : -1; }

void ExprDestroy(ExprHandle e)
{
  if (!e)
    return;
  vkexpr::ExprDestroyExpression(e->typed);
  delete e;
}

}  // namespace expr
