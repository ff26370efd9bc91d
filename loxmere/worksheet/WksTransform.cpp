/*
 * Turns a typed worksheet equation into an evaluator expression and computes its destination cell
 * by cell. ParseTransform scans the equation, gathers the referenced cells as variables and
 * rewrites row() and the interval functions; BuildTransformExpression then hands the text and a
 * name list to one of two evaluators, typed or plain. A WksTransformRun supplies the operand
 * buffers and must exist while EvaluateTransformAt is called for each index. Variable 0 is the
 * destination, the first reference in the equation, and the order of the name list fixes the order
 * of the operand slots. Math errors become marks in the destination cell and lines in the run's
 * log.
 */
#include "worksheet/WksTransform.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DAVere2/expr.h"
#include "DAVere2/vkexpr.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksRegions.h"
#include "worksheet/WksServices.h"

namespace {

// Engine calls go through a table of function pointers; some code here tests an entry before using
// it.
const WksEngineTable& E() { return g_wks.engine; }

constexpr size_t kTokenKeep = 31;
// Longer runs of blanks are cut to this many when the equation is put together again.
constexpr int kBlanksKept = 11;

enum class Tok { End, Ident, Number, LParen, RParen, Range, Other };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // at most 31 characters
  int blanks = 0;
};

class Tokens {
 public:
  explicit Tokens(const char* text) : m_p(text ? text : "") {}
  // Returns the next token and moves past it; after the end it keeps returning End. Blanks and
  // tabs before a token are counted, not stored, so the caller can restore the spacing.
  Token Next()
  {
    Token t;
    while (*m_p == ' ' || *m_p == '\t') {
      ++t.blanks;
      ++m_p;
    }
    const char* start = m_p;
    unsigned char c = static_cast<unsigned char>(*m_p);
    if (!c) {
      t.kind = Tok::End;
      return t;
    }
    if (std::isalpha(c) || c == '_') {
      while (std::isalnum(static_cast<unsigned char>(*m_p)) || *m_p == '_')
        ++m_p;
      t.kind = Tok::Ident;
    } else if (std::isdigit(c) || (c == '.' && std::isdigit(static_cast<unsigned char>(m_p[1])))) {
      while (std::isdigit(static_cast<unsigned char>(*m_p)))
        ++m_p;
      // A point followed by another point belongs to a range, so "1..3" scans as a number, a range
      // and a number.
      if (*m_p == '.' && m_p[1] != '.') {
        ++m_p;
        while (std::isdigit(static_cast<unsigned char>(*m_p)))
          ++m_p;
      }
      // The exponent is taken only if a digit follows the letter and its optional sign; "2e" is
      // the number 2 and then the identifier e.
      if (*m_p == 'e' || *m_p == 'E') {
        const char* q = m_p + 1;
        if (*q == '+' || *q == '-')
          ++q;
        if (std::isdigit(static_cast<unsigned char>(*q))) {
          m_p = q;
          while (std::isdigit(static_cast<unsigned char>(*m_p)))
            ++m_p;
        }
      }
      t.kind = Tok::Number;
    } else if (c == '(') {
      ++m_p;
      t.kind = Tok::LParen;
    } else if (c == ')') {
      ++m_p;
      t.kind = Tok::RParen;
    } else if (c == '.' && m_p[1] == '.') {
      m_p += 2;
      t.kind = Tok::Range;
    } else if (c == '"') {
      ++m_p;
      // A quote after a backslash does not end the string; a string without a closing quote runs
      // to the end of the text.
      while (*m_p && !(*m_p == '"' && m_p[-1] != '\\'))
        ++m_p;
      if (*m_p)
        ++m_p;
      t.kind = Tok::Other;
    } else {
      // Operators come out one character at a time. The second half of ">=" has no blanks before
      // it, so the two are joined again unchanged.
      ++m_p;
      t.kind = Tok::Other;
    }
    t.text.assign(start, std::min<size_t>(static_cast<size_t>(m_p - start), kTokenKeep));
    return t;
  }

 private:
  const char* m_p;
};

std::string Upper(std::string s)
{
  // The cast matters: toupper is undefined for negative char values.
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The position in this table is the id registered with the evaluator and the kind
// WksIntervalFunction receives, so names, descriptions and the WKS_INTERVAL_ constants must stay
// in one order.
const char* const kIntervalNames[] = {"sum", "avg", "std", "rowmin", "rowmax"};
const char* const kIntervalDescriptions[] = {
    "Sum of an interval of columns or rows", "Average of an interval of columns or rows",
    "Standard deviation of an interval of columns or rows", "Minimum of an interval of columns or rows",
    "Maximum of an interval of columns or rows"};

int IntervalKind(const std::string& name)
{
  for (int k = 0; k < 5; ++k)
    if (EqualsNoCase(name, kIntervalNames[k]))
      return k;
  return -1;
}

// The row index of a row reference's number text ("3" is row index 2).
bool RowNumber(const std::string& text, int* row)
{
  if (!IsNumberText(text.c_str()))
    return false;
  double v = std::strtod(text.c_str(), nullptr);
  // The range is checked on the double, before the conversion, so a very large number cannot
  // overflow the int.
  if (v < 1 || v > g_wks.maxRow + 1.0)
    return false;
  *row = static_cast<int>(v) - 1;
  return true;
}

// A reference of the mode: column and row of the cell it names.
bool ParseReference(int mode, const std::string& text, int* column, int* row)
{
  *column = *row = -1;
  if (mode == WKS_TRANSFORM_COLUMNS)
    return ParseColumnLetters(text.c_str(), column);
  // Rows are written with a leading underscore: "_3" is row index 2.
  if (mode == WKS_TRANSFORM_ROWS)
    return text.size() > 1 && text[0] == '_' && RowNumber(text.substr(1), row);
  // A cell is letters and then a row number: "B12" splits into column "B" and row index 11.
  size_t digit = text.find_first_of("0123456789");
  if (digit == std::string::npos || digit == 0)
    return false;
  std::string letters = text.substr(0, digit);
  for (char c : letters)
    if (!std::isalpha(static_cast<unsigned char>(c)))
      return false;
  return ParseColumnLetters(letters.c_str(), column) && RowNumber(text.substr(digit), row);
}

const char* InvalidReference(int mode)
{
  return mode == WKS_TRANSFORM_COLUMNS ? "Invalid column '%s'" : mode == WKS_TRANSFORM_ROWS ? "Invalid row '%s'"
                                                                                           : "Invalid cell '%s'";
}

std::string Format(const char* format, const std::string& arg)
{
  // A longer result is cut, not overrun. Each format passed in holds exactly one %s.
  char buf[400];
  std::snprintf(buf, sizeof buf, format, arg.c_str());
  return buf;
}

// The cell of variable v at index i.
void CellOf(const WksTransform& t, int v, int index, int* row, int* column)
{
  const WksTransformVariable& var = t.variables[static_cast<size_t>(v)];
  // The index walks down the rows when the transform works on columns and across the columns when
  // it works on rows. For a single cell it has no effect.
  switch (t.mode) {
    case WKS_TRANSFORM_COLUMNS:
      *row = index;
      *column = var.column;
      break;
    case WKS_TRANSFORM_ROWS:
      *row = var.row;
      *column = index;
      break;
    default:
      *row = var.row;
      *column = var.column;
  }
}

// The evaluator's entry into the interval functions: id is the kind and context the run given at
// registration, or null outside a run, which WksIntervalFunction answers with 19051.
int IntervalCallback(int id, const double* args, int count, void* context, double* result)
{
  if (count != 3)
    return 19000;
  return WksIntervalFunction(id, args, static_cast<WksTransformRun*>(context), result);
}

}  // namespace

// Accepts leading blanks, one sign, digits with an optional point and an exponent, up to the end
// of the text or a blank. Null is not a number.
bool IsNumberText(const char* text)
{
  if (!text)
    return false;
  const char* p = text;
  while (*p == ' ')
    ++p;
  if (*p == '+' || *p == '-')
    ++p;
  int digits = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    ++p;
    ++digits;
  }
  if (*p == '.') {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      ++p;
      ++digits;
    }
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do not.
  if (!digits)
    return false;
  // The letter d is taken as an exponent mark like e. Unlike in the scanner, an exponent without
  // digits makes the whole text invalid.
  if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
    ++p;
    if (*p == '+' || *p == '-')
      ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
      return false;
    while (std::isdigit(static_cast<unsigned char>(*p)))
      ++p;
  }
  return *p == '\0' || *p == ' ';
}

WksTransform::WksTransform(int m) : mode(m) {}
WksTransform::~WksTransform() { DestroyExpression(); }

// Frees whichever expression is held and nulls both pointers, so calling it again is harmless.
void WksTransform::DestroyExpression()
{
  if (typedExpression)
    vkexpr::ExprDestroyExpression(typedExpression);
  if (plainExpression)
    expr::ExprDestroy(plainExpression);
  typedExpression = nullptr;
  plainExpression = nullptr;
}

// Makes the five interval names known to the typed evaluator, with run as the context of their
// callbacks. Null serves for parsing, when the names must exist but there is no sheet to read
// from.
void RegisterWksIntervalFunctions(WksTransformRun* run)
{
  for (int k = 0; k < 5; ++k)
    vkexpr::ExprRegisterFunction(kIntervalNames[k], 3, &IntervalCallback, k, run, kIntervalDescriptions[k]);
}

namespace {

// Adds a reference; false with the reason when there are too many.
bool AddVariable(WksTransform& t, int column, int row, const std::string& written)
{
  // References are compared by the cell they name, not by their spelling.
  auto same = [&](const WksTransformVariable& v) { return v.column == column && v.row == row; };
  // Reading the destination adds no variable, only a flag: "A = A + B" gives the variables A and B
  // with destinationRead set. The flag later adds a separate operand for the old value.
  if (!t.variables.empty() && same(t.variables[0])) {
    t.destinationRead = true;
    return true;
  }
  for (size_t i = 1; i < t.variables.size(); ++i)
    if (same(t.variables[i]))
      return true;
  // The destination counts toward the limit.
  if (static_cast<int>(t.variables.size()) >= kWksTransformMaxVariables) {
    t.message = t.mode == WKS_TRANSFORM_COLUMNS ? "Too many columns in the expression"
                : t.mode == WKS_TRANSFORM_ROWS  ? "Too many rows in the expression"
                                                : "Too many cells in the expression";
    return false;
  }
  WksTransformVariable v;
  v.column = column;
  v.row = row;
  v.name = Upper(written);
  t.variables.push_back(v);
  return true;
}

// Copies the equation token by token, collecting references and rewriting what the evaluator
// cannot read itself. It looks one token ahead because an identifier before '(' is a function and
// otherwise a reference. On failure t.message says why and t.equation is left alone.
bool RebuildEquation(WksTransform& t, const char* equation)
{
  Tokens tokens(equation);
  std::string out;
  Token tok = tokens.Next();
  auto emit = [&](const Token& k) {
    out.append(static_cast<size_t>(std::min(k.blanks, kBlanksKept)), ' ');
    out += k.text;
  };
  while (tok.kind != Tok::End) {
    // Numbers, strings, brackets and operators, the '=' included, pass through as they are.
    if (tok.kind != Tok::Ident) {
      emit(tok);
      tok = tokens.Next();
      continue;
    }
    Token next = tokens.Next();
    if (next.kind == Tok::LParen) {
      // row() takes no argument and becomes _roc, an operand holding the current index plus 1.
      if (EqualsNoCase(tok.text, "row")) {
        Token close = tokens.Next();
        if (close.kind != Tok::RParen) {
          t.message = Format("Missing ')' after %s", tok.text);
          return false;
        }
        out += " _roc ";
        tok = tokens.Next();
        continue;
      }
      int kind = IntervalKind(tok.text);
      if (kind >= 0) {
        Token a = tokens.Next();
        int ca = 0, ra = 0, cb = 0, rb = 0;
        // Only row mode uses row intervals; both other modes read the ends as columns.
        bool rows = t.mode == WKS_TRANSFORM_ROWS;
        auto index = [&](const Token& k, int* c, int* r) {
          return rows ? (k.text.size() > 1 && k.text[0] == '_' && RowNumber(k.text.substr(1), r))
                      : ParseColumnLetters(k.text.c_str(), c);
        };
        const char* invalid = rows ? "Invalid row '%s'" : "Invalid column '%s'";
        if (a.kind != Tok::Ident || !index(a, &ca, &ra)) {
          t.message = Format(invalid, a.text);
          return false;
        }
        Token dots = tokens.Next();
        if (dots.kind != Tok::Range) {
          t.message = Format("Missing '..' in '%s' function", tok.text);
          return false;
        }
        Token b = tokens.Next();
        if (b.kind != Tok::Ident || !index(b, &cb, &rb)) {
          t.message = Format(invalid, b.text);
          return false;
        }
        Token close = tokens.Next();
        if (close.kind != Tok::RParen) {
          t.message = Format("Missing ')' after %s", tok.text);
          return false;
        }
        int first = rows ? ra : ca, last = rows ? rb : cb;
        // The ends may be written in either order; the call always gets the smaller one first.
        if (first > last)
          std::swap(first, last);
        char call[64];
        // In row mode "sum(_2.._4)" becomes "sum(_roc,1,3)": the position as an operand, then both
        // ends as indices counted from 0.
        std::snprintf(call, sizeof call, " %s(_roc,%d,%d)", kIntervalNames[kind], first, last);
        out += call;
        tok = tokens.Next();
        continue;
      }
      emit(tok);  // a function of the evaluator
      // The '(' already read becomes the current token, so it is copied in the next pass and the
      // arguments are scanned like the rest of the equation.
      tok = next;
      continue;
    }
    // These word operators must be caught before the reference check, which would otherwise take
    // them for references.
    if (EqualsNoCase(tok.text, "and") || EqualsNoCase(tok.text, "or") || EqualsNoCase(tok.text, "xor") ||
        EqualsNoCase(tok.text, "not")) {
      emit(tok);
      tok = next;
      continue;
    }
    int column, row;
    if (!ParseReference(t.mode, tok.text, &column, &row)) {
      t.message = Format(InvalidReference(t.mode), tok.text);
      return false;
    }
    if (!AddVariable(t, column, row, tok.text))
      return false;
    emit(tok);
    tok = next;
  }
  t.equation = out;
  return true;
}

}  // namespace

// Parses t.equation for the cell types found at index. The name list decides the operand slots:
// destination, other variables, the destination again if it is read, then _roc. If B holds text,
// "A = B + C" yields the names "auto:_dest string:B C _roc" and the text "_dest = B + C".
bool BuildTransformExpression(WksTransform& t, HWND sheet, int index)
{
  if (t.variables.empty()) {
    t.message = "Missing destination column name";
    return false;
  }
  // Chosen anew at each build; the rest of the evaluation follows this flag.
  t.typed = g_wks.davere2;
  std::string names = t.typed ? "auto:_dest" : "_dest";
  for (size_t v = 1; v < t.variables.size(); ++v) {
    WksTransformVariable& var = t.variables[v];
    names += ' ';
    if (t.typed) {
      int row, column;
      CellOf(t, static_cast<int>(v), index, &row, &column);
      int type = E().wksGetCellType(sheet, row, column);
      // A negative answer from the engine counts as type 0. The stored type is what
      // EvaluateTransformAt compares with later cells to see whether the expression still fits.
      var.type = type < 0 ? 0 : type;
      if (var.type == WKS_TEXT)
        names += "string:";
    }
    names += var.name;
  }
  // Slot 0 receives the result, so the old value needs a name and slot of its own. For "A = A + B"
  // the names are _dest, B, A and _roc.
  if (t.destinationRead) {
    // the destination as an operand too, after the others
    WksTransformVariable& var = t.variables[0];
    names += ' ';
    if (t.typed) {
      int row, column;
      CellOf(t, 0, index, &row, &column);
      int type = E().wksGetCellType(sheet, row, column);
      var.type = type < 0 ? 0 : type;
      if (var.type == WKS_TEXT)
        names += "string:";
    }
    names += var.name;
  }
  names += " _roc";
  // Everything before the first '=' is replaced by _dest. Without one, only "_dest " is left for
  // the parser to judge.
  size_t eq = t.equation.find('=');
  t.text = "_dest " + (eq == std::string::npos ? std::string() : t.equation.substr(eq));
  t.names = names;
  int code = 0;
  char message[vkexpr::kExprMessageSize] = "";
  // Parsed into locals first, so that the expression in use is given up only once its successor
  // exists.
  vkexpr::Expression* typedExpression = nullptr;
  expr::Expression* plainExpression = nullptr;
  try {
    if (t.typed) {
      typedExpression = vkexpr::ExprParseExpression(t.text.c_str(), names.c_str(), &code, message);
      if (typedExpression)
        vkexpr::ExprSetWildcardCompares(typedExpression, true);
    } else {
      plainExpression = expr::ExprParse(t.text.c_str(), names.c_str(), &code, message);
    }
  } catch (const std::bad_alloc&) {
    WKS_PLACE("Transform");
    ReportWksError(WKS_REPORT_ERROR, 19001);
    // The error has just been reported, so no message text is left to show a second time.
    t.message.clear();
    return false;
  }
  if (!typedExpression && !plainExpression) {
    t.message = message;
    return false;  // an expression built before stays
  }
  t.DestroyExpression();
  t.typedExpression = typedExpression;
  t.plainExpression = plainExpression;
  return true;
}

bool ParseTransform(WksTransform& t, HWND sheet, int index, const char* equation)
{
  // A transform is parsed only while it holds no expression; call DestroyExpression before giving
  // it another equation.
  if (t.HasExpression()) {
    WKS_PLACE("Transform");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  t.variables.clear();
  t.destinationRead = false;
  t.message.clear();
  t.equation.clear();
  if (!RebuildEquation(t, equation))
    return false;
  // The rewritten equation may call the interval functions, so their names must be registered
  // before the evaluator parses it.
  RegisterWksIntervalFunctions(nullptr);
  return BuildTransformExpression(t, sheet, index);
}

// Binds the interval functions to this run and sizes the operand buffers. A constructor has no
// result, so failures are reported and show only in m_ready not being set.
WksTransformRun::WksTransformRun(HWND s, WksTransform& t, bool treat)
    : sheet(s), transform(t), treatEmptyAsZero(treat), destination(0)
{
  if (t.variables.empty() || !t.HasExpression()) {
    WKS_PLACE("Transform");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return;
  }
  // From here the callbacks hold a pointer to this object.
  RegisterWksIntervalFunctions(this);
  destination = t.mode == WKS_TRANSFORM_ROWS ? t.variables[0].row : t.variables[0].column;
  try {
    values.assign(t.variables.size() + 2, 0.0);  // and the destination as an operand, "_roc"
    strings.assign(t.variables.size() + 2, std::string());
  } catch (const std::bad_alloc&) {
    WKS_PLACE("Transform");
    ReportWksError(WKS_REPORT_ERROR, 19001);
    return;
  }
  m_ready = true;
}

// Takes the run's pointer out of the registered functions, which would otherwise call back with a
// destroyed run.
WksTransformRun::~WksTransformRun() { RegisterWksIntervalFunctions(nullptr); }

void WksTransformRun::Log(int index, const std::string& raw)
{
  std::string m = raw;
  size_t math = m.find("MATH ERROR:");
  // Keeps only what follows the evaluator's prefix; 11 is the length of "MATH ERROR:".
  if (math != std::string::npos)
    m = m.substr(math + 11);
  std::string clean;
  for (size_t i = 0; i < m.size(); ++i) {
    // A log entry must stay on one line, so each line break, CR LF counting as one, becomes a tab.
    if (m[i] == '\r' || m[i] == '\n') {
      clean += '\t';
      if (m[i] == '\r' && i + 1 < m.size() && m[i + 1] == '\n')
        ++i;
    } else {
      clean += m[i];
    }
  }
  char line[121];
  if (transform.mode == WKS_TRANSFORM_ROWS) {
    char letters[16];
    ColumnLetters(index, letters);
    std::snprintf(line, sizeof line, "Column %s:\t%s\r\n", letters, clean.c_str());
  } else {
    std::snprintf(line, sizeof line, "Row %d:\t%s\r\n", index + 1, clean.c_str());
  }
  size_t n = std::strlen(line);
  // The line holds at most 120 characters. A message that was cut has lost its line end, so the
  // last two characters are overwritten with CR LF to keep the entries apart.
  if (n == 120 && (line[118] != '\r' || line[119] != '\n')) {
    line[118] = '\r';
    line[119] = '\n';
  }
  // Grows in large steps because a run may log an error for each index; 4000 more is ample for a
  // line of at most 120.
  if (log.capacity() < log.size() + n)
    log.reserve(log.size() + 4000);
  log += line;
}

// The two evaluators have their own error codes, so typed must tell which one the code came from.
// Codes without a mark of their own give "#ERROR".
const char* WksTransformMark(bool typed, int code)
{
  if (typed) {
    if (code == vkexpr::EXPR_EVAL_DIVIDE_BY_ZERO)
      return "#DIV/0!";
    if (code == vkexpr::EXPR_EVAL_OVERFLOW)
      return "#OVERFLOW";
    return "#ERROR";
  }
  if (code == expr::EXPR_DIVIDE_BY_ZERO)
    return "#DIV/0!";
  if (code == expr::EXPR_OVERFLOW)
    return "#OVERFLOW";
  return "#ERROR";
}

namespace {

// Variable 0 is the destination. Null data with WKS_EMPTY clears the cell.
bool WriteDestination(WksTransformRun& run, int index, const void* data, int type)
{
  int row, column;
  CellOf(run.transform, 0, index, &row, &column);
  if (!E().wksSetCell(run.sheet, row, column, data, type))
    return ReportWksEngineError(run.sheet);
  return true;
}

// Reads the operands into the run; 1 read, 0 an operand is missing (the
// destination was cleared), -1 an engine failure (reported).
int FetchValues(WksTransformRun& run, int index, std::vector<int>* types)
{
  WksTransform& t = run.transform;
  size_t first = t.destinationRead ? 0 : 1;
  if (!t.destinationRead)
    run.values[0] = DBL_MAX;
  types->assign(t.variables.size(), 0);
  char buffer[256];
  for (size_t v = first; v < t.variables.size(); ++v) {
    int row, column, type = 0;
    CellOf(t, static_cast<int>(v), index, &row, &column);
    // The value comes back in buffer or, if that does not serve, in a block that must be released.
    // Every path below therefore compares the pointer with buffer and calls WksFree if they
    // differ.
    void* value = ReadCellIntoBuffer(run.sheet, row, column, buffer, sizeof buffer, &type);
    if (!value)
      return -1;
    (*types)[v] = type;
    if (type == WKS_NUMBER) {
      // Copied bytewise because a char buffer need not be aligned for a double.
      std::memcpy(&run.values[v], value, sizeof(double));
    } else if (type == WKS_TEXT && t.typed) {
      run.strings[v] = static_cast<const char*>(value);
    } else if (type == WKS_EMPTY || type == WKS_TEXT) {
      if (value != buffer)
        WksFree(value);
      // One missing operand settles this index: the destination is cleared and the remaining
      // operands are not read.
      if (!run.treatEmptyAsZero)
        return WriteDestination(run, index, nullptr, WKS_EMPTY) ? 0 : -1;
      run.values[v] = 0;
      if (t.typed)
        (*types)[v] = WKS_NUMBER;  // counts as the number 0
      continue;
    } else {
      if (value != buffer)
        WksFree(value);
      WKS_PLACE("Transform");
      ReportWksError(WKS_REPORT_ERROR, 19000);
      return -1;
    }
    if (value != buffer)
      WksFree(value);
  }
  // The old value moves to the slot after the variables, matching the extra name in the list; slot
  // 0 is then free for the result.
  if (t.destinationRead) {
    size_t n = t.variables.size();
    run.values[n] = run.values[0];
    run.strings[n] = run.strings[0];
  }
  return 1;
}

}  // namespace

// Computes one destination cell. A missing operand or a math error does not stop a run: the cell
// is cleared or marked, and the answer is that of the write. False means the failure has already
// been reported.
bool EvaluateTransformAt(WksTransformRun& run, int index)
{
  WksTransform& t = run.transform;
  std::vector<int> types;
  int fetched = FetchValues(run, index, &types);
  if (fetched <= 0)
    return fetched == 0;
  if (t.typed) {
    bool changed = false;
    // The types are fixed in the parsed expression, so a cell that changes between text and number
    // needs a new parse. Anything but text counts as a number, so an empty cell among numbers
    // causes none. If B is a number in rows 1 to 5 and text from row 6 on, the expression is
    // rebuilt once, at index 5.
    for (size_t v = t.destinationRead ? 0 : 1; v < t.variables.size(); ++v) {
      int want = t.variables[v].type == WKS_TEXT ? WKS_TEXT : WKS_NUMBER;
      int got = types[v] == WKS_TEXT ? WKS_TEXT : WKS_NUMBER;
      changed = changed || want != got;
    }
    if (changed) {
      // BuildTransformExpression overwrites the types before it parses. If the parse fails the old
      // expression stays, so its types and message are put back to match it, and this cell is left
      // empty.
      std::vector<int> remembered;
      for (const WksTransformVariable& var : t.variables)
        remembered.push_back(var.type);
      std::string reason = t.message;
      if (!BuildTransformExpression(t, run.sheet, index)) {
        for (size_t v = 0; v < t.variables.size(); ++v)
          t.variables[v].type = remembered[v];
        t.message = reason;
        return WriteDestination(run, index, nullptr, WKS_EMPTY);
      }
      fetched = FetchValues(run, index, &types);
      if (fetched <= 0)
        return fetched == 0;
    }
  }
  size_t n = t.variables.size();
  // _roc is the last name in the list: with three variables its slot is 3, or 4 if the destination
  // is read.
  size_t roc = n + (t.destinationRead ? 1 : 0);
  // Counted from 1, as the user sees rows; WksIntervalFunction takes the 1 off again.
  run.values[roc] = index + 1.0;
  int code = 0;
  char message[vkexpr::kExprMessageSize] = "";
  if (t.typed) {
    // The typed evaluator takes one pointer per name, in the order of the list: to a double for a
    // number and to characters for text. The buffers must not be resized before the evaluation.
    std::vector<void*> pointers(roc + 1);
    pointers[0] = &run.values[0];
    auto operand = [&](size_t slot, size_t v) {
      return t.variables[v].type == WKS_TEXT ? static_cast<void*>(run.strings[slot].data())
                                             : static_cast<void*>(&run.values[slot]);
    };
    for (size_t v = 1; v < n; ++v)
      pointers[v] = operand(v, v);
    if (t.destinationRead)
      pointers[n] = operand(n, 0);
    pointers[roc] = &run.values[roc];
    double number = 0;
    std::string text;
    if (vkexpr::ExprEvalTyped(t.typedExpression, pointers.data(), &number, &text)) {
      // The destination is declared auto, so the evaluator decides for each result whether it is
      // text or a number.
      if (vkexpr::ExprGetResultType(t.typedExpression) == vkexpr::EXPR_RESULT_TEXT)
        return WriteDestination(run, index, text.c_str(), WKS_TEXT);
      return WriteDestination(run, index, &number, WKS_NUMBER);
    }
    code = vkexpr::ExprGetEvalError(t.typedExpression, message);
  } else {
    if (!t.plainExpression)
      return WriteDestination(run, index, nullptr, WKS_EMPTY);
    // The plain evaluator works on the array itself and leaves its result in slot 0.
    if (expr::ExprEvaluate(t.plainExpression, run.values.data()))
      return WriteDestination(run, index, &run.values[0], WKS_NUMBER);
    code = expr::ExprGetError(t.plainExpression, message);
  }
  std::string logged = message;
  // These codes come from the interval functions and stand for worksheet strings, so the string's
  // text is logged in place of the evaluator's message.
  if (code == 19000 || code == 19051 || code == 19052) {
    char text[256];
    logged = LoadWksString(code, text, sizeof text) ? text : "Failed loading error message text";
  }
  if (!WriteDestination(run, index, WksTransformMark(t.typed, code), WKS_TEXT))
    return false;
  if (code != 0)
    run.Log(index, logged);
  return true;
}

// Computes one interval function on the sheet of the run and returns 0 or an error code; result is
// set only with 0. args holds the position counted from 1 and the two ends as indices counted from
// 0.
int WksIntervalFunction(int kind, const double* args, WksTransformRun* run, double* result)
{
  if (!run || !E().wksGetSheetId || E().wksGetSheetId(run->sheet) == 0)
    return 19051;
  if (kind < 0 || kind > 4)
    return 19000;
  int x = static_cast<int>(args[0]), first = static_cast<int>(args[1]), last = static_cast<int>(args[2]);
  if (last < first)
    return 19052;
  bool rows = run->transform.mode == WKS_TRANSFORM_ROWS;
  std::vector<double> numbers;
  for (int k = first; k <= last; ++k) {
    // In row mode the interval runs over rows and the position is a column, otherwise the reverse.
    // With arguments 5, 1, 3 row mode reads rows 1 to 3 of column 4; the other modes read columns
    // 1 to 3 of row 4.
    int row = rows ? k : x - 1, column = rows ? x - 1 : k;
    double v;
    // Empty and text cells are passed over and do not enter the count, so the average of 2, empty
    // and 4 is 3.
    if (E().wksGetCellType(run->sheet, row, column) == WKS_NUMBER &&
        E().wksGetCell(run->sheet, row, column, &v, sizeof v) == WKS_NUMBER)
      numbers.push_back(v);
  }
  if (numbers.empty())
    return 19052;
  double sum = 0, lo = numbers[0], hi = numbers[0];
  for (double v : numbers) {
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  double count = static_cast<double>(numbers.size());
  switch (kind) {
    case WKS_INTERVAL_SUM: *result = sum; break;
    case WKS_INTERVAL_AVG: *result = sum / count; break;
    case WKS_INTERVAL_STD: {
      // The deviation divides by the count, not by the count less one: 2, 4 and 6 have mean 4 and
      // s2 = 8, giving the root of 8 / 3, about 1.63. In exact arithmetic s1 is zero; subtracting
      // its share corrects the rounding of the mean, and the max keeps a tiny negative remainder
      // from reaching sqrt.
      double mean = sum / count, s1 = 0, s2 = 0;
      for (double v : numbers) {
        s1 += v - mean;
        s2 += (v - mean) * (v - mean);
      }
      *result = std::sqrt(std::max(0.0, (s2 - s1 * s1 / count) / count));
      break;
    }
    case WKS_INTERVAL_ROWMIN: *result = lo; break;
    default: *result = hi;
  }
  return 0;
}

// Lists the functions offered for an expression, the worksheet's own first if asked for. An
// argument count of -1 marks an interval function, whose argument is a range and not a list of
// values.
WksFunctionList::WksFunctionList(bool includeOwn)
{
  if (includeOwn) {
    m_entries.push_back({0, "row", "Row number"});
    for (int k = 0; k < 5; ++k)
      m_entries.push_back({-1, kIntervalNames[k], kIntervalDescriptions[k]});
  }
  for (const vkexpr::ExprFunctionEntry& f : vkexpr::ExprEnumFunctions()) {
    // The evaluator lists the interval functions as well once they are registered, with the three
    // arguments of their internal form, so they are skipped even when the own ones are not wanted.
    if (IntervalKind(f.name) >= 0)
      continue;  // listed above as intervals
    m_entries.push_back({f.argCount, f.name, f.description});
  }
}

// Checks an index for the accessors below. A bad one is reported as 19000, and the accessor then
// returns an empty text or 0.
bool WksFunctionList::Valid(int i) const
{
  if (i >= 0 && i < Count())
    return true;
  WKS_PLACE("Transform");
  ReportWksError(WKS_REPORT_ERROR, 19000);
  return false;
}

// The pointer belongs to the list's entry, so copy the text if it must outlive the list.
const char* WksFunctionList::Name(int i) const { return Valid(i) ? m_entries[static_cast<size_t>(i)].name.c_str() : ""; }
const char* WksFunctionList::Description(int i) const
{
  return Valid(i) ? m_entries[static_cast<size_t>(i)].description.c_str() : "";
}
int WksFunctionList::ArgumentCount(int i) const { return Valid(i) ? m_entries[static_cast<size_t>(i)].args : 0; }
// The text shown after a function's name. Three or more arguments share the last pattern.
const char* WksFunctionList::ArgumentPattern(int i) const
{
  if (!Valid(i))
    return "";
  switch (m_entries[static_cast<size_t>(i)].args) {
    case -1: return "( A..Z )";
    case 0: return "( )";
    case 1: return "( X )";
    case 2: return "( X, Y )";
    default: return "( X, Y, Z )";
  }
}
