// Transforms: an equation such as "C = A + B" computes one destination cell
// from other cells of the same sheet, repeated over a span of rows (column
// variables), of columns (row variables, "_3 = _1 + _2") or once (cell
// variables, "C3 = A1 + B2"). The equation is rebuilt for one of the two
// evaluators (the numbers-only one, or the typed one when the library was
// started with it), run index by index, and its failures are logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace vkexpr {
struct Expression;
}
namespace expr {
struct Expression;
}

enum { WKS_TRANSFORM_COLUMNS = 0, WKS_TRANSFORM_ROWS = 1, WKS_TRANSFORM_CELLS = 2 };
constexpr int kWksTransformMaxVariables = 40;

struct WksTransformVariable {
  int column = -1;
  int row = -1;
  int type = 0;  // the cell's value type when the typed expression was built
  std::string name;
};

class WksTransform {
 public:
  explicit WksTransform(int mode = WKS_TRANSFORM_COLUMNS);
  ~WksTransform();
  WksTransform(const WksTransform&) = delete;
  WksTransform& operator=(const WksTransform&) = delete;

  int mode;
  bool typed = false;  // built for the typed evaluator
  std::vector<WksTransformVariable> variables;  // [0] the destination
  bool destinationRead = false;
  std::string message;   // why the last parse failed (may be empty)
  std::string equation;  // the rebuilt equation
  std::string names;     // the variable list handed to the evaluator
  std::string text;      // the expression text handed to the evaluator
  vkexpr::Expression* typedExpression = nullptr;
  expr::Expression* plainExpression = nullptr;

  bool HasExpression() const { return typedExpression || plainExpression; }
  void DestroyExpression();
};

// Rebuilds the equation and builds the evaluator's expression (cell types
// at row index in mode 0, column index in mode 1). False with the reason in
// transform.message.
bool ParseTransform(WksTransform& transform, HWND sheet, int index, const char* equation);
// Builds the expression again from transform.equation and the cell types at
// index (the typed evaluator, when the types changed).
bool BuildTransformExpression(WksTransform& transform, HWND sheet, int index);

// One run over a span: values, texts and the error log.
class WksTransformRun {
 public:
  WksTransformRun(HWND sheet, WksTransform& transform, bool treatEmptyAsZero);
  ~WksTransformRun();
  WksTransformRun(const WksTransformRun&) = delete;
  WksTransformRun& operator=(const WksTransformRun&) = delete;
  bool Ready() const { return m_ready; }

  HWND sheet;
  WksTransform& transform;
  bool treatEmptyAsZero;
  int destination;  // its column (modes 0 and 2) or row (mode 1)
  std::vector<double> values;        // one per variable, then "_roc"
  std::vector<std::string> strings;  // the typed evaluator's texts
  std::string log;
  void Log(int index, const std::string& message);

 private:
  bool m_ready = false;
};

// Computes one row (mode 0), column (mode 1) or the single cell (mode 2) and
// writes the destination; false only after a reported engine error.
bool EvaluateTransformAt(WksTransformRun& run, int index);

// The five interval functions.
enum { WKS_INTERVAL_SUM, WKS_INTERVAL_AVG, WKS_INTERVAL_STD, WKS_INTERVAL_ROWMIN, WKS_INTERVAL_ROWMAX };
// 0 with *result, else 19051, 19052 or 19000.
int WksIntervalFunction(int kind, const double* args, WksTransformRun* run, double* result);
// Registers them with the evaluators, with this run (or none) as context.
void RegisterWksIntervalFunctions(WksTransformRun* run);

// Optional blanks, optional sign, digits with at most one point (or a point
// and digits), an optional exponent ("e" or "d" in either case, a sign,
// digits), then the end or a blank.
bool IsNumberText(const char* text);

// What the Functions lists show.
class WksFunctionList {
 public:
  explicit WksFunctionList(bool includeOwn);
  int Count() const { return static_cast<int>(m_entries.size()); }
  const char* Name(int i) const;
  const char* Description(int i) const;
  const char* ArgumentPattern(int i) const;
  int ArgumentCount(int i) const;

 private:
  struct Entry {
    int args;
    std::string name, description;
  };
  bool Valid(int i) const;
  std::vector<Entry> m_entries;
};

// The error mark of an evaluator's code.
const char* WksTransformMark(bool typed, int code);
