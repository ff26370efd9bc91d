// Fuzz target of the expression evaluator: the first line of the input is
// the variable list, the rest the expression; a parsed expression is
// evaluated with every switch of the compares, with numbers and texts made
// from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DAVere2/vkexpr.h"
// the evaluator, built into this target
#include "platform/DAVere2/Expr.cpp"
#include "platform/DAVere2/ExprLexer.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  std::string list = newline == std::string::npos ? "Fn a string:s" : input.substr(0, newline);
  std::string text = newline == std::string::npos ? input : input.substr(newline + 1);
  // the evaluator reads zero-ended texts
  list = list.c_str();
  text = text.c_str();
  int code = -1;
  char message[vkexpr::kExprMessageSize];
  vkexpr::ExprHandle h = vkexpr::ExprParseExpression(text.c_str(), list.c_str(), &code, message);
  if (std::strlen(message) >= sizeof message)
    __builtin_trap();
  if (!h) {
    if (code == 0)
      __builtin_trap();  // a failure always has a code
    return 0;
  }
  // the declared kinds, read from the list the parser accepted
  std::vector<bool> isText;
  for (size_t i = 0; i < list.size();) {
    while (i < list.size() && (list[i] == ' ' || list[i] == '\t'))
      ++i;
    size_t end = i;
    while (end < list.size() && list[end] != ' ' && list[end] != '\t')
      ++end;
    if (end > i)
      isText.push_back(end - i > 7 && vkexpr::EqualsNoCase(std::string_view(list).substr(i, 7), "string:"));
    i = end;
  }
  if (static_cast<int>(isText.size()) != vkexpr::ExprVariableCount(h))
    __builtin_trap();
  std::vector<double> numbers(isText.size() + 1, 0.0);
  std::vector<std::string> texts(isText.size() + 1);
  std::vector<void*> values;
  for (size_t i = 0; i < isText.size(); ++i) {
    numbers[i] = static_cast<double>(size % 17) - 3.5 + static_cast<double>(i);
    texts[i] = text.substr(0, i * 3 % (text.size() + 1));
    values.push_back(isText[i] ? static_cast<void*>(texts[i].data()) : static_cast<void*>(&numbers[i]));
  }
  for (int mode = 0; mode < 4; ++mode) {
    vkexpr::ExprSetNoCaseCompares(h, mode & 1);
    vkexpr::ExprSetWildcardCompares(h, mode & 2);
    double result;
    if (!vkexpr::ExprEvalExpression(h, values.empty() ? nullptr : values.data(), &result)) {
      if (vkexpr::ExprGetEvalError(h, message) == 0 || std::strlen(message) >= sizeof message)
        __builtin_trap();
    }
  }
  vkexpr::ExprDestroyExpression(h);
  return 0;
}
