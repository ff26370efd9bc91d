// The evaluator: the variable list, the parser that builds a typed tree, and
// the evaluation of the tree.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DAVere2/ExprLexer.h"
#include "DAVere2/vkexpr.h"

namespace vkexpr {

namespace {

// Turns expression text into a tree of nodes and evaluates it against values that the caller
// passes by pointer. ExprParseExpression reads the variable list first, because the parser
// resolves names to indexes in it. The parser then appends nodes to the Expression and settles
// whether each one is a number or a string. Evaluation walks from the root through Num and Text,
// which switch on these codes, and keeps the first failure for ExprGetEvalError. Registered
// functions sit in one shared table behind a lock, while random state and errors belong to each
// expression.
enum class Op : uint8_t {
  Number, String, NumVar, TextVar,
  Neg, Not, Add, Sub, Mul, Div, And, Or,
  NumEq, NumNe, NumLt, NumGt, NumLe, NumGe,
  TextEq, TextNe, TextLt, TextGt, TextLe, TextGe,
  If, Call, UserCall,
};

// If has an entry so that the function table can name it, but the parser turns it into Op::If,
// which evaluates only the chosen branch.
enum class Fn : uint8_t {
  Acos, Asin, Atan, Atan2, Ceil, Cos, Cosh, D2r, Exp, Fabs, Floor, Fmod, If, J0, J1, Jn, Ln, Log10, Max, Min,
  Pow, R2d, Randn, Randu, Sin, Sinh, Sqrt, Tan, Tanh, Y0, Y1, Yn,
};

// Parser::Name checks the argument count against this range. randu and randn take 0 or 2
// arguments, which a range cannot express, so the parser refuses 1 separately.
struct FunctionInfo {
  const char* name;
  Fn fn;
  int minArgs;
  int maxArgs;  // -1 any number
};

// ExprEnumFunctions pairs these texts with kFunctions by index, so both tables must keep the same
// order and length.
const char* const kDescriptions[] = {
    "Arc cosine (radians)", "Arc sine (radians)", "Arc tangent (radians)", "Arc tangent of y / x (radians)",
    "Smallest whole number not below", "Cosine", "Hyperbolic cosine", "Degrees to radians", "Exponential",
    "Absolute value", "Largest whole number not above", "Remainder of x / y", "If condition then a else b",
    "Bessel function J0", "Bessel function J1", "Bessel function Jn", "Natural logarithm", "Logarithm base 10",
    "Largest argument", "Smallest argument", "x to the power y", "Radians to degrees",
    "Normally distributed random number", "Uniformly distributed random number", "Sine", "Hyperbolic sine",
    "Square root", "Tangent", "Hyperbolic tangent", "Bessel function Y0", "Bessel function Y1",
    "Bessel function Yn",
};

constexpr FunctionInfo kFunctions[] = {
    {"acos", Fn::Acos, 1, 1},   {"asin", Fn::Asin, 1, 1},   {"atan", Fn::Atan, 1, 1},
    {"atan2", Fn::Atan2, 2, 2}, {"ceil", Fn::Ceil, 1, 1},   {"cos", Fn::Cos, 1, 1},
    {"cosh", Fn::Cosh, 1, 1},   {"d2r", Fn::D2r, 1, 1},     {"exp", Fn::Exp, 1, 1},
    {"fabs", Fn::Fabs, 1, 1},   {"floor", Fn::Floor, 1, 1}, {"fmod", Fn::Fmod, 2, 2},
    {"if", Fn::If, 3, 3},       {"j0", Fn::J0, 1, 1},       {"j1", Fn::J1, 1, 1},
    {"jn", Fn::Jn, 2, 2},       {"ln", Fn::Ln, 1, 1},       {"log10", Fn::Log10, 1, 1},
    {"max", Fn::Max, 2, -1},    {"min", Fn::Min, 2, -1},    {"pow", Fn::Pow, 2, 2},
    {"r2d", Fn::R2d, 1, 1},     {"randn", Fn::Randn, 0, 2}, {"randu", Fn::Randu, 0, 2},
    {"sin", Fn::Sin, 1, 1},     {"sinh", Fn::Sinh, 1, 1},   {"sqrt", Fn::Sqrt, 1, 1},
    {"tan", Fn::Tan, 1, 1},     {"tanh", Fn::Tanh, 1, 1},   {"y0", Fn::Y0, 1, 1},
    {"y1", Fn::Y1, 1, 1},       {"yn", Fn::Yn, 2, 2},
};
static_assert(sizeof(kFunctions) / sizeof(kFunctions[0]) == 32);

// Operands are indexes into Expression::nodes and not pointers, because the vector moves its nodes
// as it grows. Operands are added before the node that uses them, so their indexes are lower; -1
// means no operand.
struct Node {
  Op op = Op::Number;
  // Set while parsing. It decides whether a comparison becomes a Text or a Num operation, and
  // which kind of result the whole expression gives.
  bool text = false;  // the node's value is a string
  Fn fn = Fn::Acos;   // Call
  int a = -1, b = -1, c = -1;  // operands (If: condition, then, else)
  int var = -1;                // NumVar, TextVar: index into the values array
  int position = 0;            // in the text, for messages
  double number = 0.0;
  std::string str;
  std::vector<int> args;  // Call, UserCall
  // An index stays valid when the registry grows or an entry is replaced, where a pointer might
  // not.
  int user = -1;          // UserCall: the registered entry
};

Node MakeNode(Op op)
{
  Node n;
  n.op = op;
  return n;
}

struct Variable {
  std::string name;
  bool text = false;
};

// The buffer must hold kExprMessageSize characters. Longer text is cut and the result is always
// terminated; a null buffer means the caller wants no message.
void CopyMessage(char* out, const std::string& text)
{
  if (!out)
    return;
  size_t n = text.size() < static_cast<size_t>(kExprMessageSize - 1) ? text.size() : kExprMessageSize - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// Moves the state on by a constant and returns a scrambled copy of it. Seed uses this to spread
// one 64-bit number over four words.
uint64_t SplitMix(uint64_t& state)
{
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Each parsed expression takes the next value as its seed. The counter is atomic, so expressions
// parsed at the same time on different threads do not share a seed.
std::atomic<uint64_t> g_seedSequence{0x5DEECE66Dull};

// Only the letters A to Z are folded. Other bytes, such as accented letters, still compare by
// their exact value.
char Fold(char c, bool noCase)
{
  return (noCase && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool HasWildcards(std::string_view s)
{
  return s.find_first_of("*?") != std::string_view::npos;
}

// The pattern must cover the whole text: '?' stands for one character and '*' for a run of
// characters that may be empty.
bool WildcardMatch(std::string_view text, std::string_view pattern, bool noCase)
{
  // greedy match with one back-tracking point: the last star
  size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p], noCase) == Fold(text[t], noCase))) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes behind it. With
      // text "abcbd" and pattern "a*bd", the first 'b' fits but 'c' does not fit 'd'; the star
      // grows to "bc" and the remaining "bd" matches.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  // Stars left over at the end match nothing, so "ab" fits "ab*".
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

// Returns -1, 0 or 1. When one text is the beginning of the other, the shorter one comes first.
int CompareText(std::string_view a, std::string_view b, bool noCase)
{
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so that values above 127 sort after ASCII whether or not char is
    // signed.
    auto x = static_cast<unsigned char>(Fold(a[i], noCase));
    auto y = static_cast<unsigned char>(Fold(b[i], noCase));
    if (x != y)
      return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Functions registered by the program, looked up by name without regard to
// case before the built-in ones. Entries are never removed: registering a
// name again replaces its callback and context.
struct Registered {
  std::string name;
  int argCount;
  ExprFunctionCallback callback;
  int id;
  void* context;
  std::string description;
};
std::mutex g_registryLock;
// The vector is built on first use, so functions can also be registered while other static objects
// are being constructed. Callers hold g_registryLock for as long as they use the reference.
std::vector<Registered>& Registry()
{
  static std::vector<Registered> registry;
  return registry;
}
// Takes g_registryLock itself, so the caller must not hold it: the mutex is not recursive. Entries
// with a null callback are passed over, which lets a built-in function of the same name show
// through again.
int FindRegistered(std::string_view name)
{
  std::lock_guard<std::mutex> lock(g_registryLock);
  const auto& r = Registry();
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i].callback && EqualsNoCase(r[i].name, name))
      return static_cast<int>(i);
  return -1;
}

}  // namespace

bool ExprRegisterFunction(const char* name, int argCount, ExprFunctionCallback callback, int id, void* context,
                          const char* description)
{
  // The limit of 8 arguments matches the fixed array that Num fills before it calls the callback.
  if (!name || !*name || !IsNameStart(name[0]) || argCount < 0 || argCount > 8)
    return false;
  for (const char* p = name; *p; ++p)
    if (!IsNameChar(*p))
      return false;
  std::lock_guard<std::mutex> lock(g_registryLock);
  for (Registered& r : Registry())
    if (EqualsNoCase(r.name, name)) {
      // The entry is replaced in place, so its index does not change. Expressions parsed earlier
      // use the new callback at their next evaluation, but still pass the number of arguments they
      // were parsed with.
      r = Registered{name, argCount, callback, id, context, description ? description : ""};
      return true;
    }
  Registry().push_back(Registered{name, argCount, callback, id, context, description ? description : ""});
  return true;
}

// Built-in functions report their smallest argument count, so max and min show 2. Registered
// functions follow, except those whose callback is null.
std::vector<ExprFunctionEntry> ExprEnumFunctions()
{
  std::vector<ExprFunctionEntry> out;
  for (size_t i = 0; i < sizeof(kFunctions) / sizeof(kFunctions[0]); ++i)
    out.push_back({kFunctions[i].name, kFunctions[i].minArgs, kDescriptions[i]});
  std::lock_guard<std::mutex> lock(g_registryLock);
  for (const Registered& r : Registry())
    if (r.callback)
      out.push_back({r.name, r.argCount, r.description});
  return out;
}

// Holds the parsed tree together with the working state of an evaluation. Evaluating writes the
// values pointer, the error and the random state, so two threads must not evaluate the same handle
// at once.
struct Expression {
  std::vector<Variable> variables;  // [0] the result
  bool autoResult = false;          // the result takes the expression's type
  std::vector<Node> nodes;
  int root = -1;
  bool noCase = false;
  bool wildcards = false;
  uint64_t rng[4] = {};
  // evaluation
  void* const* values = nullptr;
  int errorCode = 0;
  std::string errorMessage;

  // The generator would return zeros forever from an all-zero state. Four successive SplitMix
  // outputs cannot all be zero, so every seed is usable, 0 included.
  void Seed(uint64_t seed)
  {
    uint64_t s = seed;
    for (auto& r : rng)
      r = SplitMix(s);
  }
  // The order of the steps is part of the algorithm. Changing it would change the numbers that a
  // fixed seed produces.
  uint64_t NextRandom()  // xoshiro256**
  {
    auto rotl = [](uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    uint64_t result = rotl(rng[1] * 5, 7) * 9;
    uint64_t t = rng[1] << 17;
    rng[2] ^= rng[0];
    rng[3] ^= rng[1];
    rng[1] ^= rng[2];
    rng[0] ^= rng[3];
    rng[2] ^= t;
    rng[3] = rotl(rng[3], 45);
    return result;
  }
  // Keeps the upper 53 bits, as many as a double holds exactly, and scales them by 2^-53. The
  // largest result is 1 - 2^-53, so 1 is never returned.
  double Uniform()  // [0, 1)
  {
    return static_cast<double>(NextRandom() >> 11) * 0x1.0p-53;
  }

  // Only the first error is kept, because later ones are often its consequences. In ln(1/0) the
  // division fails and yields 0, then ln(0) fails too, but the message still names the division.
  void Fail(int code, const std::string& message)
  {
    if (errorCode == 0) {
      errorCode = code;
      errorMessage = message;
    }
  }

  double Num(int i);
  std::string_view Text(int i);
  double CallFunction(const Node& n);
};

// --- Parser ---------------------------------------------------------------------

namespace {

// Thrown from any depth of the parser and caught in ExprParseExpression, so it does not reach the
// caller.
struct ParseError {
  int code;
  std::string message;
};

// A recursive descent parser with one method for each level of precedence, from loosest to
// tightest: Or, And, Not, Compare, Sum, Product, Unary, Primary. m_tok holds the next unread token
// when a method begins and again when it returns. Each method returns the index of the node it
// built.
class Parser {
 public:
  // Reads the first token, so construction can already throw ParseError and belongs inside the
  // caller's try block.
  Parser(Expression& e, std::string_view text) : m_e(e), m_lexer(text) { Advance(); }

  int ParseAll()
  {
    // "<result> =" in front of the expression
    if (!m_e.variables.empty() && m_tok.kind == TokenKind::Name && EqualsNoCase(m_tok.text, m_e.variables[0].name)) {
      // Looks one token further on a copy of the lexer, so nothing is consumed if no '=' follows.
      // With result variable r, "r = a + b" is read as a + b, and the '=' is not taken for a
      // comparison.
      Lexer probe = m_lexer;
      Token next = probe.Next();
      if (next.kind == TokenKind::Operator && next.text == "=") {
        Advance();
        Advance();
      }
    }
    int root = Or();
    // Anything left over is an error: "1 2" stops at the 2 instead of giving 1.
    if (m_tok.kind != TokenKind::End)
      Unexpected();
    return root;
  }

 private:
  Expression& m_e;
  Lexer m_lexer;
  Token m_tok;
  int m_depth = 0;

  const std::vector<Variable>& variables() const { return m_e.variables; }
  // An error token becomes an exception here, so the other methods never see one. Positions count
  // from 0 inside and from 1 in messages, and the quoted text is cut at 40 characters to leave
  // room in the buffer.
  void Advance()
  {
    m_tok = m_lexer.Next();
    if (m_tok.kind == TokenKind::Error) {
      char buf[kExprMessageSize];
      std::snprintf(buf, sizeof buf, "Syntax error at position %d: %s \"%.*s\"", m_tok.position + 1, m_tok.error,
                    static_cast<int>(m_tok.text.size() > 40 ? 40 : m_tok.text.size()), m_tok.text.data());
      throw ParseError{m_tok.text.size() && m_tok.text[0] == '"' ? EXPR_ERR_BAD_STRING : EXPR_ERR_SYNTAX, buf};
    }
  }
  [[noreturn]] void Unexpected()
  {
    char buf[kExprMessageSize];
    if (m_tok.kind == TokenKind::End)
      std::snprintf(buf, sizeof buf, "Syntax error at position %d: the expression ends too early",
                    m_tok.position + 1);
    else
      std::snprintf(buf, sizeof buf, "Syntax error at position %d: unexpected \"%.*s\"", m_tok.position + 1,
                    static_cast<int>(m_tok.text.size() > 40 ? 40 : m_tok.text.size()), m_tok.text.data());
    throw ParseError{EXPR_ERR_SYNTAX, buf};
  }
  [[noreturn]] void TypeError(int position, const char* what)
  {
    char buf[kExprMessageSize];
    std::snprintf(buf, sizeof buf, "Type mismatch at position %d: %s", position + 1, what);
    throw ParseError{EXPR_ERR_TYPE, buf};
  }
  // Limits the recursion caused by parentheses, signs, NOT and function calls, so that deep
  // nesting gives an error and not a stack overflow while parsing. Each successful path lowers
  // m_depth again; after an exception the parser is abandoned, so the count no longer matters.
  void Enter()
  {
    if (++m_depth > kExprMaxDepth) {
      char buf[kExprMessageSize];
      std::snprintf(buf, sizeof buf, "The expression is nested deeper than %d levels", kExprMaxDepth);
      throw ParseError{EXPR_ERR_TOO_DEEP, buf};
    }
  }
  bool IsKeyword(const char* word) const
  {
    return m_tok.kind == TokenKind::Name && EqualsNoCase(m_tok.text, word);
  }
  bool IsOperator(const char* op) const { return m_tok.kind == TokenKind::Operator && m_tok.text == op; }

  // Growing the vector can move the nodes, so a reference to a node must not be kept across this
  // call. Keep the returned index instead.
  int Add(Node n)
  {
    m_e.nodes.push_back(std::move(n));
    return static_cast<int>(m_e.nodes.size()) - 1;
  }
  bool IsText(int i) const { return m_e.nodes[static_cast<size_t>(i)].text; }
  void NeedNumber(int i, const char* what)
  {
    if (IsText(i))
      TypeError(m_e.nodes[static_cast<size_t>(i)].position, what);
  }
  int Binary(Op op, int a, int b, int position)
  {
    Node n = MakeNode(op);
    n.a = a;
    n.b = b;
    n.position = position;
    return Add(std::move(n));
  }

  // Chains are built from the left, so a OR b OR c becomes (a OR b) OR c. Types are checked once
  // both operands are parsed, because only then are they known.
  int Or()
  {
    int left = And();
    while (IsKeyword("OR")) {
      int pos = m_tok.position;
      Advance();
      int right = And();
      NeedNumber(left, "OR needs numbers on both sides");
      NeedNumber(right, "OR needs numbers on both sides");
      left = Binary(Op::Or, left, right, pos);
    }
    return left;
  }
  int And()
  {
    int left = Not();
    while (IsKeyword("AND")) {
      int pos = m_tok.position;
      Advance();
      int right = Not();
      NeedNumber(left, "AND needs numbers on both sides");
      NeedNumber(right, "AND needs numbers on both sides");
      left = Binary(Op::And, left, right, pos);
    }
    return left;
  }
  // NOT binds more loosely than a comparison: NOT a = b means NOT (a = b). The recursion allows
  // several NOTs in a row.
  int Not()
  {
    if (IsKeyword("NOT")) {
      Enter();
      int pos = m_tok.position;
      Advance();
      int operand = Not();
      NeedNumber(operand, "NOT needs a number");
      --m_depth;
      return Binary(Op::Not, operand, -1, pos);
    }
    return Compare();
  }
  // Comparisons can be chained from the left, and each result is a number. So 3 > 2 > 1 is read as
  // (3 > 2) > 1, which is 1 > 1 and gives 0.
  int Compare()
  {
    int left = Sum();
    static const char* const kOps[] = {"=", "<>", "<", ">", "<=", ">="};
    static const Op kNum[] = {Op::NumEq, Op::NumNe, Op::NumLt, Op::NumGt, Op::NumLe, Op::NumGe};
    static const Op kText[] = {Op::TextEq, Op::TextNe, Op::TextLt, Op::TextGt, Op::TextLe, Op::TextGe};
    for (;;) {
      int k = -1;
      for (int i = 0; i < 6; ++i)
        if (IsOperator(kOps[i]))
          k = i;
      if (k < 0)
        return left;
      int pos = m_tok.position;
      Advance();
      int right = Sum();
      // Numbers and strings are not converted into each other. If the string operand is a
      // variable, the message names it, since the expression text does not show its type.
      if (IsText(left) != IsText(right)) {
        const Node& text = m_e.nodes[static_cast<size_t>(IsText(left) ? left : right)];
        std::string what = "a string is compared with a number";
        if (text.op == Op::TextVar)
          what = variables()[static_cast<size_t>(text.var)].name + " (a string) is compared with a number";
        TypeError(pos, what.c_str());
      }
      left = Binary(IsText(left) ? kText[k] : kNum[k], left, right, pos);
    }
  }
  // Grouping from the left matters for subtraction: 8 - 4 - 2 is (8 - 4) - 2 = 2.
  int Sum()
  {
    int left = Product();
    while (IsOperator("+") || IsOperator("-")) {
      Op op = IsOperator("+") ? Op::Add : Op::Sub;
      int pos = m_tok.position;
      Advance();
      int right = Product();
      NeedNumber(left, "+ and - need numbers");
      NeedNumber(right, "+ and - need numbers");
      left = Binary(op, left, right, pos);
    }
    return left;
  }
  int Product()
  {
    int left = Unary();
    while (IsOperator("*") || IsOperator("/")) {
      Op op = IsOperator("*") ? Op::Mul : Op::Div;
      int pos = m_tok.position;
      Advance();
      int right = Unary();
      NeedNumber(left, "* and / need numbers");
      NeedNumber(right, "* and / need numbers");
      left = Binary(op, left, right, pos);
    }
    return left;
  }
  // A sign binds tighter than * and /, so -a * b is (-a) * b. A plus sign adds no node but still
  // requires a number behind it.
  int Unary()
  {
    if (IsOperator("-") || IsOperator("+")) {
      Enter();
      bool negate = IsOperator("-");
      int pos = m_tok.position;
      Advance();
      int operand = Unary();
      NeedNumber(operand, "a sign needs a number");
      --m_depth;
      return negate ? Binary(Op::Neg, operand, -1, pos) : operand;
    }
    return Primary();
  }
  // Parentheses leave no node of their own; they only restart the parser at the loosest level.
  // Strings are copied into the node, so the tree does not refer to the expression text.
  int Primary()
  {
    const int pos = m_tok.position;
    switch (m_tok.kind) {
      case TokenKind::Number: {
        Node n = MakeNode(Op::Number);
        n.number = m_tok.number;
        n.position = pos;
        Advance();
        return Add(std::move(n));
      }
      case TokenKind::String: {
        Node n = MakeNode(Op::String);
        n.text = true;
        n.str = m_tok.value;
        n.position = pos;
        Advance();
        return Add(std::move(n));
      }
      case TokenKind::LParen: {
        Enter();
        Advance();
        int inner = Or();
        if (m_tok.kind != TokenKind::RParen)
          Unexpected();
        Advance();
        --m_depth;
        return inner;
      }
      case TokenKind::Name:
        return Name();
      default:
        Unexpected();
    }
  }
  // An opening parenthesis decides what a name is: with one it must be a function, without one a
  // variable. A variable may therefore share its name with a function.
  int Name()
  {
    // Position and name are saved before Advance replaces the current token.
    const int pos = m_tok.position;
    const std::string name(m_tok.text);
    Advance();
    if (m_tok.kind == TokenKind::LParen && FindRegistered(name) >= 0)
      return UserCall(name, pos, FindRegistered(name));
    if (m_tok.kind == TokenKind::LParen) {
      const FunctionInfo* info = nullptr;
      for (const FunctionInfo& f : kFunctions)
        if (EqualsNoCase(name, f.name))
          info = &f;
      if (!info) {
        char buf[kExprMessageSize];
        std::snprintf(buf, sizeof buf, "Unknown function \"%.60s\" at position %d", name.c_str(), pos + 1);
        throw ParseError{EXPR_ERR_UNKNOWN_NAME, buf};
      }
      Enter();
      Advance();
      std::vector<int> args;
      // The test allows an empty argument list such as randu(). After a comma another argument
      // must follow, so max(1,) fails at the closing parenthesis.
      if (m_tok.kind != TokenKind::RParen) {
        for (;;) {
          args.push_back(Or());
          if (m_tok.kind == TokenKind::Comma) {
            Advance();
            continue;
          }
          break;
        }
      }
      if (m_tok.kind != TokenKind::RParen)
        Unexpected();
      Advance();
      --m_depth;
      int count = static_cast<int>(args.size());
      if (count < info->minArgs || (info->maxArgs >= 0 && count > info->maxArgs)) {
        char buf[kExprMessageSize];
        if (info->maxArgs < 0)
          std::snprintf(buf, sizeof buf, "%s at position %d takes at least %d arguments, not %d", info->name,
                        pos + 1, info->minArgs, count);
        else if (info->minArgs == info->maxArgs)
          std::snprintf(buf, sizeof buf, "%s at position %d takes %d argument%s, not %d", info->name, pos + 1,
                        info->minArgs, info->minArgs == 1 ? "" : "s", count);
        else
          std::snprintf(buf, sizeof buf, "%s at position %d takes %d to %d arguments, not %d", info->name, pos + 1,
                        info->minArgs, info->maxArgs, count);
        throw ParseError{EXPR_ERR_ARGUMENTS, buf};
      }
      if ((info->fn == Fn::Randu || info->fn == Fn::Randn) && count == 1) {
        char buf[kExprMessageSize];
        std::snprintf(buf, sizeof buf, "%s at position %d takes 0 or 2 arguments, not 1", info->name, pos + 1);
        throw ParseError{EXPR_ERR_ARGUMENTS, buf};
      }
      // if becomes its own kind of node, since both branches must be parsed and checked but only
      // one may be evaluated. The node takes over the type of its branches, so a string if can be
      // compared with other strings.
      if (info->fn == Fn::If) {
        NeedNumber(args[0], "the condition of if must be a number");
        if (IsText(args[1]) != IsText(args[2]))
          TypeError(pos, "the branches of if must both be numbers or both strings");
        Node n = MakeNode(Op::If);
        n.a = args[0];
        n.b = args[1];
        n.c = args[2];
        n.text = IsText(args[1]);
        n.position = pos;
        return Add(std::move(n));
      }
      for (int a : args)
        NeedNumber(a, "functions take numbers");
      Node n = MakeNode(Op::Call);
      n.fn = info->fn;
      n.args = std::move(args);
      n.position = pos;
      return Add(std::move(n));
    }
    // Starts at 1 because entry 0 is the result: an expression cannot read the variable it
    // assigns. The stored index is also the place of the variable in the values array.
    for (size_t i = 1; i < m_e.variables.size(); ++i) {
      if (EqualsNoCase(m_e.variables[i].name, name)) {
        Node n = MakeNode(m_e.variables[i].text ? Op::TextVar : Op::NumVar);
        n.var = static_cast<int>(i);
        n.text = m_e.variables[i].text;
        n.position = pos;
        return Add(std::move(n));
      }
    }
    char buf[kExprMessageSize];
    std::snprintf(buf, sizeof buf, "Unknown name \"%.60s\" at position %d", name.c_str(), pos + 1);
    throw ParseError{EXPR_ERR_UNKNOWN_NAME, buf};
  }
  int UserCall(const std::string& name, int pos, int entry)
  {
    int wanted;
    {
      // The lock covers only this read. It must be free again before the arguments are parsed,
      // since a nested function name calls FindRegistered, which takes the same lock.
      std::lock_guard<std::mutex> lock(g_registryLock);
      wanted = Registry()[static_cast<size_t>(entry)].argCount;
    }
    Enter();
    Advance();  // (
    std::vector<int> args;
    if (m_tok.kind != TokenKind::RParen) {
      for (;;) {
        args.push_back(Or());
        if (m_tok.kind != TokenKind::Comma)
          break;
        Advance();
      }
    }
    if (m_tok.kind != TokenKind::RParen)
      Unexpected();
    Advance();
    --m_depth;
    if (static_cast<int>(args.size()) != wanted) {
      char buf[kExprMessageSize];
      std::snprintf(buf, sizeof buf, "%.60s at position %d takes %d argument%s, not %d", name.c_str(), pos + 1, wanted,
                    wanted == 1 ? "" : "s", static_cast<int>(args.size()));
      throw ParseError{EXPR_ERR_ARGUMENTS, buf};
    }
    for (int a : args)
      NeedNumber(a, "functions take numbers");
    Node n = MakeNode(Op::UserCall);
    n.user = entry;
    n.args = std::move(args);
    n.position = pos;
    return Add(std::move(n));
  }
};

// Splits the list at blanks and tabs. The first name is the result and the order fixes the
// indexes: "auto:r string:s x" gives r = 0, s = 1 as a string and x = 2. A null or blank list is
// valid and leaves no variables.
bool ParseVariableList(const char* list, std::vector<Variable>* out, bool* autoResult, std::string* message)
{
  out->clear();
  *autoResult = false;
  if (!list)
    return true;
  std::string_view s(list);
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
      ++i;
    if (i >= s.size())
      break;
    size_t end = i;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t')
      ++end;
    std::string_view word = s.substr(i, end - i);
    Variable v;
    bool autoType = false;
    if (word.size() > 7 && EqualsNoCase(word.substr(0, 7), "string:")) {
      v.text = true;
      word.remove_prefix(7);
    } else if (out->empty() && word.size() > 5 && EqualsNoCase(word.substr(0, 5), "auto:")) {
      autoType = true;
      word.remove_prefix(5);
    }
    // Names must also differ by more than case, because the parser looks them up without regard to
    // case and would find only the first.
    bool valid = !word.empty() && IsNameStart(word[0]);
    for (char c : word)
      valid = valid && IsNameChar(c);
    for (const Variable& other : *out)
      valid = valid && !EqualsNoCase(other.name, word);
    if (!valid) {
      char buf[kExprMessageSize];
      std::snprintf(buf, sizeof buf, "The variable list holds a bad or repeated name \"%.60s\"",
                    std::string(s.substr(i, end - i)).c_str());
      *message = buf;
      return false;
    }
    if (out->empty() && v.text) {
      *message = "The result of an expression is a number, not a string";
      return false;
    }
    v.name = std::string(word);
    if (autoType)
      *autoResult = true;
    out->push_back(std::move(v));
    i = end;
  }
  return true;
}

}  // namespace

// Returns null on failure, with the reason in code and message, either of which may be null. A
// returned handle belongs to the caller and is released with ExprDestroyExpression.
ExprHandle ExprParseExpression(const char* text, const char* variables, int* code, char* message)
{
  auto fail = [&](int c, const std::string& m) -> ExprHandle {
    if (code)
      *code = c;
    CopyMessage(message, m);
    return nullptr;
  };
  if (!text)
    return fail(EXPR_ERR_ARGUMENT, "No expression text");
  auto e = std::make_unique<Expression>();
  std::string listMessage;
  if (!ParseVariableList(variables, &e->variables, &e->autoResult, &listMessage))
    return fail(EXPR_ERR_VARIABLE_LIST, listMessage);
  try {
    Parser parser(*e, text);
    e->root = parser.ParseAll();
    // A string result is accepted only if the list marks the result with "auto:". Without that
    // mark the expression must give a number.
    if (e->nodes[static_cast<size_t>(e->root)].text && !e->autoResult)
      return fail(EXPR_ERR_TYPE, "Type mismatch: the expression gives a string, not a number");
  } catch (const ParseError& error) {
    return fail(error.code, error.message);
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported under the same code as excessive nesting, so that no
    // exception leaves the function.
    return fail(EXPR_ERR_TOO_DEEP, "The expression is too large");
  }
  // Expressions differ in their random numbers unless ExprSetRandomSeed gives them the same seed.
  e->Seed(g_seedSequence.fetch_add(0x9E3779B97F4A7C15ull));
  if (code)
    *code = EXPR_OK;
  CopyMessage(message, "");
  return e.release();
}

// The flag is read during evaluation, so it can be changed between evaluations without parsing
// again. It affects string comparisons only, not the lookup of names.
bool ExprSetNoCaseCompares(ExprHandle handle, bool on)
{
  if (!handle)
    return false;
  handle->noCase = on;
  return true;
}

bool ExprSetWildcardCompares(ExprHandle handle, bool on)
{
  if (!handle)
    return false;
  handle->wildcards = on;
  return true;
}

bool ExprSetRandomSeed(ExprHandle handle, uint64_t seed)
{
  if (!handle)
    return false;
  // Replaces the whole generator state, so the same seed repeats the same sequence however many
  // numbers were drawn before.
  handle->Seed(seed);
  return true;
}

void ExprDestroyExpression(ExprHandle handle)
{
  delete handle;
}

// Counts the result variable as well, so this is the length needed for the values array. A null
// handle gives -1, which keeps it apart from an empty list.
int ExprVariableCount(ExprHandle handle)
{
  return handle ? static_cast<int>(handle->variables.size()) : -1;
}

bool ExprWildcardMatch(const char* text, const char* pattern, bool noCase)
{
  return WildcardMatch(text ? text : "", pattern ? pattern : "", noCase);
}

// Reports on the latest evaluation, since each one clears the error before it starts. Code 0 comes
// with an empty message.
int ExprGetEvalError(ExprHandle handle, char* message)
{
  if (!handle) {
    CopyMessage(message, "No expression");
    return EXPR_EVAL_NO_HANDLE;
  }
  CopyMessage(message, handle->errorMessage);
  return handle->errorCode;
}

// --- Evaluation -----------------------------------------------------------------

std::string_view Expression::Text(int i)
{
  // The views returned here point into the node or into the caller's string. Nothing is copied, so
  // both must stay unchanged while the result is in use.
  const Node& n = nodes[static_cast<size_t>(i)];
  switch (n.op) {
    case Op::String:
      return n.str;
    case Op::TextVar: {
      // A variable declared with "string:" is passed as a pointer to zero-terminated text, any
      // other as a pointer to a double. The types in the list must match what the caller really
      // passes, as the cast cannot check it.
      const char* p = static_cast<const char*>(values[n.var]);
      if (!p) {
        Fail(EXPR_EVAL_NULL_VALUE, "No value for the variable \"" + variables[static_cast<size_t>(n.var)].name + "\"");
        return {};
      }
      return std::string_view(p);
    }
    case Op::If:
      return Num(n.a) != 0.0 ? Text(n.b) : Text(n.c);
    default:
      return {};
  }
}

// Evaluates a node recursively. Errors do not unwind: a failing node records the error and yields
// 0.0, the surrounding nodes finish their work, and the caller discards the result when errorCode
// is set.
double Expression::Num(int i)
{
  const Node& n = nodes[static_cast<size_t>(i)];
  switch (n.op) {
    case Op::Number:
      return n.number;
    case Op::NumVar: {
      const double* p = static_cast<const double*>(values[n.var]);
      if (!p) {
        Fail(EXPR_EVAL_NULL_VALUE, "No value for the variable \"" + variables[static_cast<size_t>(n.var)].name + "\"");
        return 0.0;
      }
      return *p;
    }
    case Op::Neg:
      return -Num(n.a);
    case Op::Not:
      return Num(n.a) == 0.0 ? 1.0 : 0.0;
    case Op::Add:
      return Num(n.a) + Num(n.b);
    case Op::Sub:
      return Num(n.a) - Num(n.b);
    case Op::Mul:
      return Num(n.a) * Num(n.b);
    case Op::Div: {
      double x = Num(n.a);
      double y = Num(n.b);
      // Negative zero compares equal to zero, so it is refused as well.
      if (y == 0.0) {
        char buf[kExprMessageSize];
        std::snprintf(buf, sizeof buf, "Division by zero at position %d", n.position + 1);
        Fail(EXPR_EVAL_DIVIDE_BY_ZERO, buf);
        return 0.0;
      }
      return x / y;
    }
    // The right side is evaluated only when the left side does not settle the result. So x <> 0
    // AND 1 / x > 2 gives 0 for x = 0 without a division error.
    case Op::And:
      return (Num(n.a) != 0.0 && Num(n.b) != 0.0) ? 1.0 : 0.0;
    case Op::Or:
      return (Num(n.a) != 0.0 || Num(n.b) != 0.0) ? 1.0 : 0.0;
    case Op::NumEq:
      return Num(n.a) == Num(n.b) ? 1.0 : 0.0;
    case Op::NumNe:
      return Num(n.a) != Num(n.b) ? 1.0 : 0.0;
    case Op::NumLt:
      return Num(n.a) < Num(n.b) ? 1.0 : 0.0;
    case Op::NumGt:
      return Num(n.a) > Num(n.b) ? 1.0 : 0.0;
    case Op::NumLe:
      return Num(n.a) <= Num(n.b) ? 1.0 : 0.0;
    case Op::NumGe:
      return Num(n.a) >= Num(n.b) ? 1.0 : 0.0;
    case Op::TextEq:
    case Op::TextNe: {
      std::string_view x = Text(n.a);
      std::string_view y = Text(n.b);
      bool equal;
      // With wildcards on, the right side is the pattern if it contains '*' or '?'; otherwise the
      // left side is. The ordering comparisons below ignore this setting and always compare
      // character by character.
      if (wildcards && (HasWildcards(y) || HasWildcards(x)))
        equal = HasWildcards(y) ? WildcardMatch(x, y, noCase) : WildcardMatch(y, x, noCase);
      else
        equal = CompareText(x, y, noCase) == 0;
      // One test serves both operators: equal strings give 1 for TextEq and 0 for TextNe,
      // different strings the reverse.
      return (equal == (n.op == Op::TextEq)) ? 1.0 : 0.0;
    }
    case Op::TextLt:
      return CompareText(Text(n.a), Text(n.b), noCase) < 0 ? 1.0 : 0.0;
    case Op::TextGt:
      return CompareText(Text(n.a), Text(n.b), noCase) > 0 ? 1.0 : 0.0;
    case Op::TextLe:
      return CompareText(Text(n.a), Text(n.b), noCase) <= 0 ? 1.0 : 0.0;
    case Op::TextGe:
      return CompareText(Text(n.a), Text(n.b), noCase) >= 0 ? 1.0 : 0.0;
    case Op::If:
      return Num(n.a) != 0.0 ? Num(n.b) : Num(n.c);
    case Op::Call:
      return CallFunction(n);
    case Op::UserCall: {
      double args[8] = {};
      for (size_t k = 0; k < n.args.size() && k < 8; ++k)
        args[k] = Num(n.args[k]);
      if (errorCode)
        return 0.0;
      ExprFunctionCallback callback;
      int id;
      void* context;
      std::string name;
      {
        // Everything needed is copied under the lock and the callback runs without it. A callback
        // may therefore register functions or parse expressions itself without blocking on the
        // registry.
        std::lock_guard<std::mutex> lock(g_registryLock);
        const Registered& r = Registry()[static_cast<size_t>(n.user)];
        callback = r.callback;
        id = r.id;
        context = r.context;
        name = r.name;
      }
      double r = 0.0;
      // The callback may have been replaced by null since parsing, which counts as a failure. Any
      // status other than 0 becomes the error code of the evaluation.
      int status = callback ? callback(id, args, static_cast<int>(n.args.size()), context, &r) : EXPR_EVAL_NO_HANDLE;
      if (status) {
        Fail(status, name + " failed");
        return 0.0;
      }
      return r;
    }
    // String nodes and text variables end here and count as 0.0, which happens when a text
    // expression is evaluated for a number.
    default:
      return 0.0;
  }
}

double Expression::CallFunction(const Node& n)
{
  constexpr double kPi = 3.14159265358979323846;
  double x[2] = {0.0, 0.0};
  const size_t count = n.args.size();
  // max and min take any number of arguments and evaluate them in their own loop. Evaluating them
  // here too would run a callback or draw a random number twice.
  if (n.fn != Fn::Max && n.fn != Fn::Min)
    for (size_t k = 0; k < count && k < 2; ++k)
      x[k] = Num(n.args[k]);
  double r = 0.0;
  bool integerOrder = true;
  switch (n.fn) {
    case Fn::Acos: r = std::acos(x[0]); break;
    case Fn::Asin: r = std::asin(x[0]); break;
    case Fn::Atan: r = std::atan(x[0]); break;
    case Fn::Atan2: r = std::atan2(x[0], x[1]); break;
    case Fn::Ceil: r = std::ceil(x[0]); break;
    case Fn::Cos: r = std::cos(x[0]); break;
    case Fn::Cosh: r = std::cosh(x[0]); break;
    case Fn::D2r: r = x[0] * (kPi / 180.0); break;
    case Fn::Exp: r = std::exp(x[0]); break;
    case Fn::Fabs: r = std::fabs(x[0]); break;
    case Fn::Floor: r = std::floor(x[0]); break;
    case Fn::Fmod:
      if (x[1] == 0.0) {
        char buf[kExprMessageSize];
        std::snprintf(buf, sizeof buf, "Division by zero in fmod at position %d", n.position + 1);
        Fail(EXPR_EVAL_DIVIDE_BY_ZERO, buf);
        return 0.0;
      }
      r = std::fmod(x[0], x[1]);
      break;
    case Fn::J0: r = ::j0(x[0]); break;
    case Fn::J1: r = ::j1(x[0]); break;
    case Fn::Jn:
      // Checked before the conversion to int, which is undefined for values out of range. NaN
      // fails the first test because it is not equal to itself.
      integerOrder = x[0] == std::trunc(x[0]) && std::fabs(x[0]) < 1e6;
      r = integerOrder ? ::jn(static_cast<int>(x[0]), x[1]) : 0.0;
      break;
    // log(0) would be minus infinity and be reported as an overflow. NAN makes both zero and
    // negative arguments a domain error.
    case Fn::Ln: r = x[0] > 0.0 ? std::log(x[0]) : NAN; break;
    case Fn::Log10: r = x[0] > 0.0 ? std::log10(x[0]) : NAN; break;
    case Fn::Max:
    case Fn::Min: {
      r = Num(n.args[0]);
      for (size_t k = 1; k < count; ++k) {
        double v = Num(n.args[k]);
        if (n.fn == Fn::Max ? v > r : v < r)
          r = v;
      }
      break;
    }
    case Fn::Pow:
      r = std::pow(x[0], x[1]);
      break;
    case Fn::R2d: r = x[0] * (180.0 / kPi); break;
    case Fn::Randn: {
      // Subtracting from 1 keeps u1 above 0, whose logarithm would be infinite. The Box-Muller
      // formula then turns two uniform numbers into one normal value, so each call draws twice
      // from the generator.
      double u1 = 1.0 - Uniform();  // (0, 1]
      double u2 = Uniform();
      double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
      r = count == 2 ? x[0] + x[1] * z : z;
      break;
    }
    case Fn::Randu: {
      double u = Uniform();
      // With two arguments the number is spread between them: randu(10, 20) with u = 0.25 gives
      // 12.5.
      r = count == 2 ? x[0] + (x[1] - x[0]) * u : u;
      break;
    }
    case Fn::Sin: r = std::sin(x[0]); break;
    case Fn::Sinh: r = std::sinh(x[0]); break;
    case Fn::Sqrt: r = std::sqrt(x[0]); break;
    case Fn::Tan: r = std::tan(x[0]); break;
    case Fn::Tanh: r = std::tanh(x[0]); break;
    case Fn::Y0: r = x[0] > 0.0 ? ::y0(x[0]) : NAN; break;
    case Fn::Y1: r = x[0] > 0.0 ? ::y1(x[0]) : NAN; break;
    case Fn::Yn:
      integerOrder = x[0] == std::trunc(x[0]) && std::fabs(x[0]) < 1e6;
      r = (integerOrder && x[1] > 0.0) ? ::yn(static_cast<int>(x[0]), x[1]) : NAN;
      break;
    case Fn::If:
      break;
  }
  if (!integerOrder || !std::isfinite(r)) {
    // An infinite result from finite arguments is an overflow, as in exp(1000). NaN, as from
    // sqrt(-1), is a domain error. For max and min x stays 0, so an infinite argument of theirs is
    // also reported as an overflow.
    bool overflow = integerOrder && std::isinf(r) && std::isfinite(x[0]) && std::isfinite(x[1]);
    const char* name = "";
    for (const FunctionInfo& f : kFunctions)
      if (f.fn == n.fn)
        name = f.name;
    char buf[kExprMessageSize];
    if (!integerOrder)
      std::snprintf(buf, sizeof buf, "%s at position %d needs a whole order, not %.15g", name, n.position + 1, x[0]);
    else
      std::snprintf(buf, sizeof buf, "%s at position %d: argument out of range (%.15g)", name, n.position + 1, x[0]);
    Fail(overflow ? EXPR_EVAL_OVERFLOW : EXPR_EVAL_DOMAIN, buf);
    return 0.0;
  }
  return r;
}

// The values array follows the order of the variable list, with the result at index 0. It may be
// null if the list holds no variables besides the result. Nothing is stored on failure.
bool ExprEvalExpression(ExprHandle handle, void* const* values, double* result)
{
  if (!handle)
    return false;
  // Fail keeps the first error it sees, so one left from an earlier evaluation would hide a new
  // one.
  handle->errorCode = 0;
  handle->errorMessage.clear();
  static void* const kNone[1] = {nullptr};
  handle->values = values ? values : kNone;
  if (!values && handle->variables.size() > 1) {
    handle->Fail(EXPR_EVAL_NULL_VALUE, "No values for the variables");
    return false;
  }
  double r = handle->Num(handle->root);
  // Sums and products are not checked one by one, so an infinity or NaN from them is caught here
  // at the latest.
  if (handle->errorCode == 0 && !std::isfinite(r))
    handle->Fail(std::isinf(r) ? EXPR_EVAL_OVERFLOW : EXPR_EVAL_DOMAIN, "The result is not a finite number");
  // The array belongs to the caller and may be gone after the return, so no pointer to it is kept.
  handle->values = nullptr;
  if (handle->errorCode != 0)
    return false;
  if (result)
    *result = r;
  // Stored through slot 0 as well, so that the result variable receives the number. A null slot is
  // skipped.
  if (values && !handle->variables.empty() && values[0])
    *static_cast<double*>(values[0]) = r;
  return true;
}

int ExprGetResultType(ExprHandle handle)
{
  if (!handle)
    return 0;
  return handle->nodes[static_cast<size_t>(handle->root)].text ? EXPR_RESULT_TEXT : EXPR_RESULT_NUMBER;
}

// Fills either number or text, depending on ExprGetResultType, and leaves the other one alone. A
// text result is not written to slot 0 of the values.
bool ExprEvalTyped(ExprHandle handle, void* const* values, double* number, std::string* text)
{
  if (!handle)
    return false;
  if (ExprGetResultType(handle) == EXPR_RESULT_NUMBER)
    return ExprEvalExpression(handle, values, number);
  handle->errorCode = 0;
  handle->errorMessage.clear();
  static void* const kNone[1] = {nullptr};
  handle->values = values ? values : kNone;
  // Copied into a string at once, because the view may point into a buffer of the caller. On an
  // error the copy is dropped and text keeps its old content.
  std::string r(handle->Text(handle->root));
  handle->values = nullptr;
  if (handle->errorCode != 0)
    return false;
  if (text)
    *text = std::move(r);
  return true;
}

}  // namespace vkexpr
