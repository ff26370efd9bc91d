// The parsed form of a module: expressions, statements and procedures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basic/Lexer.h"
#include "basic/Value.h"

namespace basic {

struct Pos {
  int line = 0;
  int column = 0;
};

struct Expr;
using ExprP = std::unique_ptr<Expr>;

struct ArgExpr {
  ExprP value;       // null: omitted
  std::string name;  // named argument (lower case)
  std::string display;  // the named argument as written
  bool byValParens = false;
};

enum class EK : uint8_t {
  Literal, Name, Member, Call, Unary, Binary, Nothing, New, TypeOfIs, Me,
};

enum class Op : uint8_t {
  Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat, And, Or, Xor, Eqv, Imp,
  Eq, Ne, Lt, Le, Gt, Ge, Like, Is, Neg, Not,
};

struct Expr {
  EK kind;
  Pos pos;
  Value literal;
  std::string name;     // Name, Member: lower case; New, TypeOfIs: the type
  std::string display;  // the name as written
  char suffix = 0;
  ExprP base;           // Member: object (null inside With); Call: callee; Unary: operand
  ExprP right;          // Binary
  Op op = Op::Add;
  std::vector<ArgExpr> args;
  bool parenthesized = false;
  bool bang = false;    // a!b

  Expr() = default;
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;
  // A long chain of operators is taken apart link by link, not by one
  // destructor inside the other.
  ~Expr()
  {
    auto deep = [](const ExprP& p) { return p && (p->base || p->right); };
    if (!deep(base) && !deep(right))
      return;
    std::vector<ExprP> parts;
    parts.push_back(std::move(base));
    parts.push_back(std::move(right));
    while (!parts.empty()) {
      ExprP p = std::move(parts.back());
      parts.pop_back();
      if (!p)
        continue;
      parts.push_back(std::move(p->base));
      parts.push_back(std::move(p->right));
    }
  }
};

struct TypeRef {
  std::string name;  // lower case; empty: Variant (or by suffix)
  std::string display;
  Pos pos;
  bool isNew = false;
  ExprP fixedLength;  // String * n
};

struct Bound {
  ExprP lower;  // null: Option Base
  ExprP upper;
};

struct VarDecl {
  std::string name;
  std::string display;
  char suffix = 0;
  Pos pos;
  bool isArray = false;
  std::vector<Bound> bounds;  // empty with isArray: a dynamic array
  TypeRef type;
  ExprP init;  // Const
};

struct Stmt;
using StmtP = std::unique_ptr<Stmt>;
using Block = std::vector<StmtP>;

enum class SK : uint8_t {
  Dim, Const, ReDim, Assign, Set, Call, If, Select, For, ForEach, Do, Exit, GoTo, Label,
  OnError, Resume, With, End, Stop, Erase, Print, Return, GoSub,
};

struct CaseItem {
  enum Kind { Value, Range, Is } kind = Value;
  Op op = Op::Eq;
  ExprP a, b;
};

struct CaseClause {
  std::vector<CaseItem> items;  // empty: Case Else
  Block body;
  Pos pos;
};

struct Stmt {
  SK kind;
  Pos pos;
  // Dim/Const/ReDim
  std::vector<VarDecl> decls;
  bool isStatic = false;
  bool preserve = false;
  std::vector<ExprP> redimTargets;  // ReDim: the array expressions
  // Assign/Set/Call
  ExprP target, value;
  // If: conds[i] with blocks[i]; elseBlock
  std::vector<ExprP> conds;
  std::vector<Block> blocks;
  Block elseBlock;
  bool hasElse = false;
  // Select
  std::vector<CaseClause> cases;
  // For / ForEach: target is the variable, value from, to, step
  ExprP to, step;
  Block body;
  // Do: pre/post condition
  ExprP cond;
  bool condAtTop = false, isUntil = false;
  // Exit: "do", "for", "sub", "function", "property"; GoTo/Label/Resume: label; OnError
  std::string word;
  std::string label;
  int mode = 0;  // OnError: 0 GoTo 0, 1 Resume Next, 2 GoTo label, 3 GoTo -1; Resume: 0 plain, 1 Next, 2 label
  // Print: items with separators (';' or ',' after each), Erase names
  std::vector<ExprP> items;
  std::string seps;
};

struct Param {
  std::string name;
  std::string display;
  char suffix = 0;
  Pos pos;
  bool byVal = false;
  bool optional = false;
  bool paramArray = false;
  bool isArray = false;
  TypeRef type;
  ExprP defaultValue;
};

struct ProcDecl {
  enum Kind { Sub, Function, PropertyGet, PropertyLet, PropertySet } kind = Sub;
  std::string name;  // lower case
  std::string display;
  char suffix = 0;
  Pos pos;
  int endLine = 0;
  bool isPrivate = false;
  bool isStatic = false;
  std::vector<Param> params;
  TypeRef returnType;
  bool returnsArray = false;
  Block body;
  // Declare: a function of a shared library ("lib" as written, the entry
  // point's name: Alias, else the procedure's own)
  bool isDeclare = false;
  std::string lib;
  std::string entry;
};

struct TypeDecl {
  std::string name;
  std::string display;
  Pos pos;
  std::vector<VarDecl> fields;
};

struct ModuleAst {
  bool optionExplicit = false;
  int optionBase = 0;
  bool optionCompareText = false;
  std::vector<TypeDecl> types;
  std::vector<StmtP> moduleDecls;  // Dim, Const at module level
  std::vector<ProcDecl> procs;
  std::vector<std::string> uses;   // '#Uses files
};

bool ParseModule(const std::vector<Token>& tokens, ModuleAst& module, SyntaxError& error);
// An expression alone (watches, the immediate window).
bool ParseExpression(const std::vector<Token>& tokens, ExprP& expr, SyntaxError& error);
// Statements alone (the immediate window).
bool ParseStatements(const std::vector<Token>& tokens, Block& block, SyntaxError& error);

}  // namespace basic
