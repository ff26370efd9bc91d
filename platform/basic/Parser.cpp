// Recursive-descent parser of Basic modules.
#include <cctype>
#include <set>
#include <stdexcept>

#include "basic/Ast.h"

namespace basic {

namespace {

// Turns a token list into syntax trees by recursive descent: a module, a run of loose statements
// or one expression, each through its own entry function. Control passes from declarations to
// procedure bodies, then statements, then expressions, which are split by operator precedence. The
// methods share one read position and can look ahead without moving it. A statement stops before
// its separator, and a block stops before its closing word, which the method that opened the block
// must check and take. The first syntax error is thrown as a Failure, ends the parse and becomes a
// false result with position and text.
const std::set<std::string> kReserved = {
    "and", "as", "byref", "byval", "call", "case", "const", "declare", "dim", "do", "each", "else",
    "elseif", "empty", "end", "eqv", "erase", "exit", "false", "for", "function", "gosub", "goto",
    "if", "imp", "is", "let", "like", "loop", "me", "mod", "new", "next", "not", "nothing", "null",
    "on", "option", "optional", "or", "paramarray", "preserve", "private", "public", "redim",
    "resume", "select", "set", "static", "step", "stop", "sub", "then", "to", "true", "type",
    "typeof", "until", "wend", "while", "with", "xor", "global"};

// Carries the error from deep in the descent up to Guarded, so the methods in between need no
// error results of their own.
struct Failure {
  SyntaxError e;
};

class Parser {
public:
  explicit Parser(const std::vector<Token>& t) : t_(t) {}

  // Reads top-level items until Tok::End and appends them to m. Each branch consumes its item and
  // leaves the separator, which the next round skips. A word that starts none of the known items
  // is an error.
  void Module(ModuleAst& m)
  {
    module_ = &m;
    for (;;) {
      SkipNewlines();
      if (At().kind == Tok::End) break;
      // Holds the first word of the item, even after a scope word has been consumed. The position
      // of a variable declaration is therefore that of "Private" in "Private x As Long", not that
      // of the name.
      const Token& tok = At();
      if (IsKw("option")) {
        Next();
        if (Accept("explicit")) m.optionExplicit = true;
        else if (Accept("base")) {
          const Token& n = At();
          // ToInt gives -1 for a literal that is not a vtInteger, so a value such as 1.5 fails
          // both comparisons and is refused.
          if (n.kind != Tok::Number || (ToInt(n) != 0 && ToInt(n) != 1)) Fail(n, "Expected: 0 or 1");
          m.optionBase = ToInt(n);
          Next();
        } else if (Accept("compare")) {
          if (Accept("text")) m.optionCompareText = true;
          else if (Accept("binary")) m.optionCompareText = false;
          else Fail(At(), "Expected: Binary or Text");
        } else Fail(At(), "Expected: Base or Compare or Explicit");
        EndOfStatement();
        continue;
      }
      bool isPrivate = false;
      bool scoped = false;
      if (IsKw("private") || IsKw("public") || IsKw("global") || IsKw("friend")) {
        isPrivate = IsKw("private");
        scoped = true;
        Next();
      }
      bool isStatic = false;
      // Static is taken here only as a prefix of a procedure heading, which needs the look at the
      // following word before anything is consumed.
      if (IsKw("static") && (IsKwAt(1, "sub") || IsKwAt(1, "function") || IsKwAt(1, "property"))) {
        isStatic = true;
        Next();
      }
      if (IsKw("sub") || IsKw("function") || IsKw("property")) {
        ProcDecl p;
        p.isPrivate = isPrivate;
        p.isStatic = isStatic;
        Procedure(p);
        m.procs.push_back(std::move(p));
        continue;
      }
      if (IsKw("type")) {
        TypeDecl td;
        TypeDeclaration(td);
        m.types.push_back(std::move(td));
        continue;
      }
      if (IsKw("declare")) {
        Next();
        if (!IsKw("sub") && !IsKw("function")) Fail(At(), "Expected: Sub or Function");
        ProcDecl p;
        p.isPrivate = isPrivate;
        p.isDeclare = true;
        Procedure(p);
        m.procs.push_back(std::move(p));
        continue;
      }
      if (IsKw("const")) {
        m.moduleDecls.push_back(ConstStatement());
        EndOfStatement();
        continue;
      }
      // A scope word alone is enough to declare variables, so "Public x As Long" and "Dim x As
      // Long" both end in DeclList. This test must come after the ones for procedures, types,
      // Declare and Const, since those may follow a scope word too.
      if (IsKw("dim") || scoped) {
        if (IsKw("dim")) Next();
        if (IsKw("const")) {
          m.moduleDecls.push_back(ConstStatement());
        } else {
          auto s = MakeStmt(SK::Dim, tok);
          DeclList(s->decls);
          m.moduleDecls.push_back(std::move(s));
        }
        EndOfStatement();
        continue;
      }
      Fail(tok, "Expected: Sub or Function");
    }
  }

  // Parses one expression that must fill its line; a single ":" after it is tolerated. The result
  // is stored in e before the end is checked, so e can be set even when the parse fails.
  void Expression(ExprP& e)
  {
    SkipNewlines();
    e = Expr0();
    if (At().kind == Tok::Op && At().key == ":") Next();
    if (At().kind != Tok::End && At().kind != Tok::Newline) Fail(At(), "Expected: end of statement");
  }

  void Statements(Block& b)
  {
    SkipNewlines();
    while (At().kind != Tok::End) {
      // No block is open at this level, so a closing word such as Next or the heading of a
      // procedure has nothing to belong to. Without this test it would have to be caught inside
      // Statement, where "End If" begins like the plain End statement.
      if (IsTerminator()) Fail(At(), "Expected: statement");
      Statement(b);
      SkipSeparators();
    }
  }

private:
  // Nesting (blocks in blocks, parentheses, operators of one operand, member
  // and call chains) deeper than this is refused where it passes the limit:
  // the parser and the compiler follow it down the stack.
  static constexpr int kMaxNesting = 200;
  static constexpr const char* kTooDeep = "Too deeply nested";
  // Counts one nesting level for as long as the object lives, so returns from the middle of a
  // method release it too. Statement, Expr0, ExprNot and ExprUnary open levels. One pair of
  // parentheses costs two, one in Expr0 and one in ExprUnary: in "x = ((1))" the depth goes 1 for
  // the statement, 3 inside the value, 5 and then 7.
  struct Nested {
    explicit Nested(Parser& parser) : p(parser)
    {
      // If this throws, the destructor does not run and depth_ stays one too high. That does no
      // harm because a Failure ends the use of this Parser.
      if (++p.depth_ > kMaxNesting) p.Fail(p.At(), kTooDeep);
    }
    ~Nested() { --p.depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    Parser& p;
  };

  // ---- tokens ----
  const Token& At(size_t k = 0) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
  // Stays on the last token instead of passing it, so consuming at the end of input keeps yielding
  // Tok::End.
  void Next() { if (p_ < t_.size() - 1) ++p_; }
  // A word with a type suffix does not count as a keyword. The word passed in must be in lower
  // case, the form in which the keys are compared throughout.
  bool IsKw(const char* k) const { return At().kind == Tok::Ident && At().key == k && !At().suffix; }
  bool IsKwAt(size_t n, const char* k) const { return At(n).kind == Tok::Ident && At(n).key == k; }
  bool IsOp(const char* o) const { return At().kind == Tok::Op && At().key == o; }
  bool Accept(const char* k) { if (IsKw(k)) { Next(); return true; } return false; }
  bool AcceptOp(const char* o) { if (IsOp(o)) { Next(); return true; } return false; }
  // Never returns, so the methods can treat whatever follows a failed check as having passed it.
  // The overload for Pos serves errors reported at an earlier place, such as the start of an
  // unclosed block.
  [[noreturn]] void Fail(const Token& t, const std::string& text) { throw Failure{{t.line, t.column, text}}; }
  [[noreturn]] void Fail(Pos p, const std::string& text) { throw Failure{{p.line, p.column, text}}; }
  void Expect(const char* k, const char* text) { if (!Accept(k)) Fail(At(), text); }
  void ExpectOp(const char* o, const char* text) { if (!AcceptOp(o)) Fail(At(), text); }
  static int ToInt(const Token& t) { return t.value.vt() == vtInteger ? t.value.AsIntegerRaw() : -1; }
  static Pos PosOf(const Token& t) { return {t.line, t.column}; }
  StmtP MakeStmt(SK k, const Token& t)
  {
    auto s = std::make_unique<Stmt>();
    s->kind = k;
    s->pos = PosOf(t);
    return s;
  }
  void SkipNewlines() { while (At().kind == Tok::Newline || IsOp(":")) Next(); }
  void SkipSeparators() { SkipNewlines(); }
  // Else ends a statement only while a single-line If is being read, as in "If a Then x = 1 Else x
  // = 2". Elsewhere an Else after a statement on the same line is an error.
  bool AtEndOfStatement() const
  {
    return At().kind == Tok::Newline || At().kind == Tok::End || IsOp(":") ||
           (singleLineIf_ && IsKw("else"));
  }
  // Checks for the end of the statement but does not consume it. The separator is left to the
  // enclosing loop, and SingleLineBody needs to see the ":" or Else itself.
  void EndOfStatement()
  {
    if (!AtEndOfStatement()) Fail(At(), "Expected: end of statement");
  }
  // Returns the key, used for comparing names, and fills only those outputs the caller asks for;
  // display receives the spelling from the source. Words with a meaning in some places only, such
  // as Lib, Alias or Error, are not in kReserved and so remain usable as names.
  std::string Name(const char* what, Pos* pos = nullptr, char* suffix = nullptr, std::string* display = nullptr)
  {
    const Token& t = At();
    if (t.kind != Tok::Ident || kReserved.count(t.key)) Fail(t, std::string("Expected: ") + what);
    if (pos) *pos = PosOf(t);
    if (suffix) *suffix = t.suffix;
    if (display) *display = t.text;
    Next();
    return t.key;
  }

  // ---- declarations ----
  void TypeRefAfterAs(TypeRef& tr)
  {
    if (!Accept("as")) return;
    if (Accept("new")) tr.isNew = true;
    const Token& t = At();
    // "type" is let through although it is reserved, so it can serve as a type name.
    if (t.kind != Tok::Ident || (kReserved.count(t.key) && t.key != "type")) Fail(t, "Expected: type name");
    tr.pos = PosOf(t);
    tr.name = t.key;
    tr.display = t.text;
    Next();
    while (IsOp(".")) {  // Library.Type
      Next();
      const Token& n = At();
      if (n.kind != Tok::Ident) Fail(n, "Expected: type name");
      // Each qualifier is overwritten by the part after it: "As Scripting.Dictionary" leaves the
      // name "dictionary", while pos still points at "Scripting". Reserved words are accepted
      // after the dot.
      tr.name = n.key;
      tr.display = n.text;
      Next();
    }
    // For "String * 10" the length is kept as an expression tree, not evaluated here.
    if (tr.name == "string" && AcceptOp("*")) tr.fixedLength = Expr0();
  }

  // Starts after "(" and leaves ")" to the caller. Empty parentheses give no bounds at all. "(1 To
  // 5, 10)" gives two: lower 1 with upper 5, then upper 10 with lower left null to show that none
  // was written.
  void BoundsList(std::vector<Bound>& bounds)
  {
    if (IsOp(")")) return;
    for (;;) {
      Bound b;
      ExprP first = Expr0();
      if (Accept("to")) {
        b.lower = std::move(first);
        b.upper = Expr0();
      } else {
        b.upper = std::move(first);
      }
      bounds.push_back(std::move(b));
      if (!AcceptOp(",")) break;
    }
  }

  void DeclList(std::vector<VarDecl>& decls)
  {
    for (;;) {
      VarDecl d;
      // The word is consumed and leaves no trace in the declaration.
      if (Accept("withevents")) {}
      d.name = Name("identifier", &d.pos, &d.suffix, &d.display);
      if (AcceptOp("(")) {
        d.isArray = true;
        BoundsList(d.bounds);
        ExpectOp(")", "Expected: )");
      }
      TypeRefAfterAs(d.type);
      decls.push_back(std::move(d));
      if (!AcceptOp(",")) break;
    }
  }

  // Leaves the check for the end of the statement to its callers. Each name needs its own "=" and
  // value; one statement collects them all in decls.
  StmtP ConstStatement()
  {
    auto s = MakeStmt(SK::Const, At());
    Expect("const", "Expected: Const");
    for (;;) {
      VarDecl d;
      d.name = Name("identifier", &d.pos, &d.suffix, &d.display);
      TypeRefAfterAs(d.type);
      ExpectOp("=", "Expected: =");
      d.init = Expr0();
      s->decls.push_back(std::move(d));
      if (!AcceptOp(",")) break;
    }
    return s;
  }

  // Starts on the word Type. Fields are read line by line until "End Type".
  void TypeDeclaration(TypeDecl& td)
  {
    Token start = At();
    Next();
    td.name = Name("identifier", &td.pos, nullptr, &td.display);
    EndOfStatement();
    for (;;) {
      SkipNewlines();
      // An unclosed type is reported at its first word, since the end of the input would tell the
      // reader little.
      if (At().kind == Tok::End) Fail(start, "Expected: End Type");
      if (IsKw("end") && IsKwAt(1, "type")) { Next(); Next(); break; }
      VarDecl d;
      d.name = Name("identifier", &d.pos, &d.suffix, &d.display);
      if (AcceptOp("(")) {
        d.isArray = true;
        BoundsList(d.bounds);
        ExpectOp(")", "Expected: )");
      }
      TypeRefAfterAs(d.type);
      td.fields.push_back(std::move(d));
      EndOfStatement();
    }
    EndOfStatement();
  }

  // The caller must already have seen Sub, Function or Property, as the last branch skips its word
  // without testing it. For a Declare the caller has set isDeclare, which adds the Lib part and
  // leaves out the body.
  void Procedure(ProcDecl& p)
  {
    Token start = At();
    const char* endWord = "sub";
    if (Accept("sub")) p.kind = ProcDecl::Sub;
    else if (Accept("function")) { p.kind = ProcDecl::Function; endWord = "function"; }
    else {
      Next();
      endWord = "property";
      if (Accept("get")) p.kind = ProcDecl::PropertyGet;
      else if (Accept("let")) p.kind = ProcDecl::PropertyLet;
      else if (Accept("set")) p.kind = ProcDecl::PropertySet;
      else Fail(At(), "Expected: Get or Let or Set");
    }
    p.name = Name("identifier", &p.pos, &p.suffix, &p.display);
    if (p.isDeclare) {
      if (!Accept("lib")) Fail(At(), "Expected: Lib");
      if (At().kind != Tok::String) Fail(At(), "Expected: string");
      p.lib = At().text;
      Next();
      // The entry name defaults to the procedure name as spelled in the source; an Alias string
      // replaces it.
      p.entry = p.display;
      if (Accept("alias")) {
        if (At().kind != Tok::String) Fail(At(), "Expected: string");
        p.entry = At().text;
        Next();
      }
    }
    if (AcceptOp("(")) {
      if (!IsOp(")")) {
        for (;;) {
          Param prm;
          // The modifiers may come in any order. If both ByVal and ByRef are written, the last one
          // wins.
          for (;;) {
            if (Accept("byval")) prm.byVal = true;
            else if (Accept("byref")) prm.byVal = false;
            else if (Accept("optional")) prm.optional = true;
            else if (Accept("paramarray")) prm.paramArray = true;
            else break;
          }
          prm.name = Name("identifier", &prm.pos, &prm.suffix, &prm.display);
          if (AcceptOp("(")) { ExpectOp(")", "Expected: )"); prm.isArray = true; }
          TypeRefAfterAs(prm.type);
          if (AcceptOp("=")) {
            // The "=" has already been taken, so the error points at the default value.
            if (!prm.optional) Fail(At(), "Expected: Optional before a default value");
            prm.defaultValue = Expr0();
          }
          p.params.push_back(std::move(prm));
          if (!AcceptOp(",")) break;
        }
      }
      ExpectOp(")", "Expected: )");
    }
    if (p.kind == ProcDecl::Function || p.kind == ProcDecl::PropertyGet) {
      if (Accept("as")) {
        // Steps back onto "As", because TypeRefAfterAs expects to take that word itself. Taking it
        // first confines the test for "()" below to functions with a written return type, as in
        // "Function F() As Long()".
        p_--;
        TypeRefAfterAs(p.returnType);
        if (AcceptOp("(")) { ExpectOp(")", "Expected: )"); p.returnsArray = true; }
      }
    }
    EndOfStatement();
    // A Declare has no body and no End line, so it ends on the line of its name.
    if (p.isDeclare) {
      p.endLine = p.pos.line;
      return;
    }
    SkipSeparators();
    BlockUntil(p.body);
    // The body has stopped before its closing word, which must match the kind of procedure opened.
    if (IsKw("end") && IsKwAt(1, endWord)) {
      p.endLine = At().line;
      Next();
      Next();
      EndOfStatement();
      return;
    }
    // The input ended or another procedure began while this one was still open, so the missing End
    // line is named. Other closing words go to StrayTerminator for a message that fits them.
    if (At().kind == Tok::End || IsKw("sub") || IsKw("function") || IsKw("property") ||
        ((IsKw("private") || IsKw("public")) && (IsKwAt(1, "sub") || IsKwAt(1, "function"))))
      Fail(At(), std::string("Expected: End ") + (p.kind == ProcDecl::Sub ? "Sub" : p.kind == ProcDecl::Function ? "Function" : "Property"));
    StrayTerminator();
  }

  // A block-closing word that no open block expects.
  [[noreturn]] void StrayTerminator()
  {
    const Token& t = At();
    if (IsKw("next")) Fail(t, "Next without For");
    if (IsKw("loop")) Fail(t, "Loop without Do");
    if (IsKw("wend")) Fail(t, "Wend without While");
    if (IsKw("else")) Fail(t, "Else without If");
    if (IsKw("elseif")) Fail(t, "ElseIf without If");
    if (IsKw("case")) Fail(t, "Case without Select");
    if (IsKw("end")) {
      const Token& w = At(1);
      if (w.key == "if") Fail(t, "End If without block If");
      if (w.key == "select") Fail(t, "End Select without Select Case");
      if (w.key == "with") Fail(t, "End With without With");
      if (w.key == "sub" || w.key == "function" || w.key == "property") Fail(t, "Expected: End " + w.text);
    }
    Fail(t, "Expected: statement");
  }

  // Tells BlockUntil where to stop, looking only ahead. "End" counts when a word such as If or Sub
  // follows; alone it is the statement that ends the program and stays in the block. Procedure
  // headings count as well, so a forgotten End line is noticed at the next procedure instead of
  // swallowing it.
  bool IsTerminator() const
  {
    if (At().kind != Tok::Ident) return false;
    const std::string& k = At().key;
    if (k == "next" || k == "loop" || k == "wend" || k == "else" || k == "elseif" || k == "case") return true;
    if (k == "end") {
      const Token& w = At(1);
      return w.kind == Tok::Ident && (w.key == "if" || w.key == "select" || w.key == "with" || w.key == "sub" ||
                                      w.key == "function" || w.key == "property" || w.key == "type");
    }
    // a new procedure while a block is open
    if (k == "sub" || k == "function" || k == "property") return true;
    if ((k == "private" || k == "public") && (At(1).key == "sub" || At(1).key == "function" || At(1).key == "property"))
      return true;
    return false;
  }

  // Reads statements up to a closing word or the end of input and does not judge which one it
  // found. The caller knows what it opened, so it must test the word, consume it or report the
  // error.
  void BlockUntil(Block& b)
  {
    for (;;) {
      SkipSeparators();
      if (At().kind == Tok::End || IsTerminator()) return;
      Statement(b);
    }
  }

  // ---- statements ----
  void Statement(Block& b)
  {
    Nested nested(*this);
    const Token& t = At();
    // A number is a label only for the first statement on its line, which prevLine_ tells. No
    // separator is required after it: "10 x = 1" gives the label "10", and the next call reads the
    // assignment.
    if (t.kind == Tok::Number && (At(1).kind == Tok::Newline || At(1).kind == Tok::Ident || At(1).kind == Tok::End) && t.line != prevLine_) {
      // a line number is a label
      auto s = MakeStmt(SK::Label, t);
      s->label = t.text;
      Next();
      b.push_back(std::move(s));
      prevLine_ = t.line;
      return;
    }
    prevLine_ = t.line;
    // Reserved words are excluded so that "Stop: x = 1" keeps its meaning. Labels keep the key
    // here and numbers keep their text, the same forms LabelName returns for a jump, so the two
    // can be matched.
    if (t.kind == Tok::Ident && At(1).kind == Tok::Op && At(1).key == ":" && !kReserved.count(t.key) &&
        !(At(2).kind == Tok::Op && At(2).key == "=")) {
      auto s = MakeStmt(SK::Label, t);
      s->label = t.key;
      Next();
      Next();
      b.push_back(std::move(s));
      return;
    }
    // A leading dot refers to the object of an enclosing With, as in ".Name = 1".
    if (t.kind == Tok::Op && t.key == ".") {
      SimpleStatement(b);
      return;
    }
    if (t.kind != Tok::Ident) Fail(t, "Expected: statement");
    const std::string& k = t.key;
    if (k == "dim" || k == "static") {
      auto s = MakeStmt(SK::Dim, t);
      s->isStatic = k == "static";
      Next();
      DeclList(s->decls);
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (k == "private" || k == "public" || k == "global") {
      Fail(t, "Invalid inside procedure");
    } else if (k == "const") {
      b.push_back(ConstStatement());
      EndOfStatement();
    } else if (k == "redim") {
      auto s = MakeStmt(SK::ReDim, t);
      Next();
      if (Accept("preserve")) s->preserve = true;
      for (;;) {
        VarDecl d;
        // The target and its bounds are read as if they were a call: "ReDim a(1 To 5)" gives a
        // Call node with base "a". The arguments are then turned into bounds and only the base is
        // kept as the target.
        ExprP target = Postfix(true);
        if (target->kind != EK::Call) Fail(At(), "Expected: (");
        d.pos = target->pos;
        for (auto& a : target->args) {
          Bound bd;
          // An argument left out in the parentheses has no value and cannot be a bound.
          if (!a.value) Fail(target->pos, "Expected: expression");
          if (a.value->kind == EK::Binary && a.value->op == Op::Sub && false) {}
          bd.upper = std::move(a.value);
          d.bounds.push_back(std::move(bd));
        }
        // "a To b" bounds are parsed by ArgList into ranges
        for (size_t i = 0; i < target->args.size(); ++i) {
          // A node recorded in ranges_ stands for "low To high", with the low bound in base and
          // the high bound in right. For "1 To 5" the node is split into lower 1 and upper 5; a
          // bound without To stays as upper alone.
          if (ranges_.count(d.bounds[i].upper.get())) {
            Expr* r = d.bounds[i].upper.get();
            d.bounds[i].lower = std::move(r->base);
            ExprP hi = std::move(r->right);
            // Erase the pointer while the node still exists: the next line destroys it, and a
            // later node placed at the same address would otherwise pass for a range. The high
            // bound was moved out first for the same reason.
            ranges_.erase(r);
            d.bounds[i].upper = std::move(hi);
          }
        }
        d.isArray = true;
        TypeRefAfterAs(d.type);
        // The target and the declaration pushed next share an index in their two lists; the
        // declaration itself carries no name.
        s->redimTargets.push_back(std::move(target->base));
        s->decls.push_back(std::move(d));
        if (!AcceptOp(",")) break;
      }
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (k == "set") {
      auto s = MakeStmt(SK::Set, t);
      Next();
      // Postfix stops before "=", whereas Expr0 would read the whole "a = b" as a comparison.
      s->target = Postfix(false);
      ExpectOp("=", "Expected: =");
      s->value = Expr0();
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (k == "let") {
      Next();
      auto s = MakeStmt(SK::Assign, t);
      s->target = Postfix(false);
      ExpectOp("=", "Expected: =");
      s->value = Expr0();
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (k == "call") {
      auto s = MakeStmt(SK::Call, t);
      Next();
      s->target = Postfix(false);
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (k == "if") {
      IfStatement(b);
    } else if (k == "select") {
      SelectStatement(b);
    } else if (k == "for") {
      ForStatement(b);
    } else if (k == "do") {
      DoStatement(b);
    } else if (k == "while") {
      // While ... Wend becomes the same node as "Do While ... Loop", so later stages need no
      // separate case for it.
      auto s = MakeStmt(SK::Do, t);
      Next();
      s->condAtTop = true;
      s->cond = Expr0();
      EndOfStatement();
      BlockUntil(s->body);
      // The error points at the While that was left open, not at the place where the search for
      // Wend ended.
      if (!Accept("wend")) Fail(PosOf(t), "While without Wend");
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (k == "exit") {
      auto s = MakeStmt(SK::Exit, t);
      Next();
      const Token& w = At();
      if (w.kind != Tok::Ident || (w.key != "do" && w.key != "for" && w.key != "sub" && w.key != "function" && w.key != "property"))
        Fail(w, "Expected: Do or For or Sub or Function or Property");
      s->word = w.key;
      Next();
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (k == "goto" || k == "gosub") {
      auto s = MakeStmt(k == "goto" ? SK::GoTo : SK::GoSub, t);
      Next();
      s->label = LabelName();
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (k == "return") {
      b.push_back(MakeStmt(SK::Return, t));
      Next();
      EndOfStatement();
    } else if (k == "on") {
      // The forms are told apart by mode: 0 for "GoTo 0", 1 for "Resume Next", 2 for a jump to a
      // label and 3 for "GoTo -1". The two numeric forms must be tested before LabelName, which
      // would accept 0 as a line number.
      auto s = MakeStmt(SK::OnError, t);
      Next();
      if (Accept("local")) {}
      Expect("error", "Expected: Error");
      if (Accept("resume")) {
        Expect("next", "Expected: Next");
        s->mode = 1;
      } else {
        Expect("goto", "Expected: GoTo or Resume");
        if (At().kind == Tok::Number && At().text == "0") { s->mode = 0; Next(); }
        else if (IsOp("-") && At(1).kind == Tok::Number && At(1).text == "1") { s->mode = 3; Next(); Next(); }
        else { s->mode = 2; s->label = LabelName(); }
      }
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (k == "resume") {
      // Mode 1 is "Resume Next", 2 is a label and 0 is "Resume 0". A bare Resume leaves mode at
      // its initial value.
      auto s = MakeStmt(SK::Resume, t);
      Next();
      if (Accept("next")) s->mode = 1;
      else if (!AtEndOfStatement()) {
        if (At().kind == Tok::Number && At().text == "0") { Next(); s->mode = 0; }
        else { s->mode = 2; s->label = LabelName(); }
      }
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (k == "with") {
      auto s = MakeStmt(SK::With, t);
      Next();
      s->value = Expr0();
      EndOfStatement();
      BlockUntil(s->body);
      if (!(IsKw("end") && IsKwAt(1, "with"))) Fail(PosOf(t), "With without End With");
      Next();
      Next();
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (k == "end") {
      // Forms such as "End If" have been filtered out by the block loops before this point, so
      // here End stands alone.
      b.push_back(MakeStmt(SK::End, t));
      Next();
      EndOfStatement();
    } else if (k == "stop") {
      b.push_back(MakeStmt(SK::Stop, t));
      Next();
      EndOfStatement();
    } else if (k == "erase") {
      auto s = MakeStmt(SK::Erase, t);
      Next();
      for (;;) {
        s->items.push_back(Postfix(false));
        if (!AcceptOp(",")) break;
      }
      EndOfStatement();
      b.push_back(std::move(s));
    } else if (kReserved.count(k) && k != "me") {
      // The block loops stop before closing words, so this is reached from a single-line If, as in
      // "If a Then Next".
      if (IsTerminator()) StrayTerminator();
      Fail(t, "Expected: statement");
    } else {
      SimpleStatement(b);
    }
  }

  std::string LabelName()
  {
    const Token& t = At();
    if (t.kind == Tok::Number) { Next(); return t.text; }
    if (t.kind != Tok::Ident || kReserved.count(t.key)) Fail(t, "Expected: label");
    Next();
    return t.key;
  }

  // An assignment or a call: name path, then "=", arguments or nothing.
  void SimpleStatement(Block& b)
  {
    const Token& start = At();
    // "Name (a), b": a blank before "(" makes it the first argument
    bool spacedParen = start.kind == Tok::Ident && At(1).kind == Tok::Op && At(1).key == "(" && At(1).spaceBefore;
    // Debug.Print takes what follows as its items, also when the first is
    // in parentheses ("Debug.Print (a) & b")
    const bool debugPrint = start.kind == Tok::Ident && start.key == "debug" && At(1).kind == Tok::Op &&
                            At(1).key == "." && !At(1).spaceBefore && At(2).kind == Tok::Ident && At(2).key == "print";
    ExprP path;
    if (debugPrint) {
      // The path is built by hand because Postfix would take "(a)" in "Debug.Print (a) & b" as an
      // argument list and leave "& b" behind.
      path = Primary();
      Next();
      auto m = MakeExpr(EK::Member, path->pos);
      m->name = At().key;
      m->display = At().text;
      m->base = std::move(path);
      Next();
      path = std::move(m);
    } else {
      path = Postfix(false, spacedParen);
    }
    if (IsOp("=")) {
      Next();
      auto s = MakeStmt(SK::Assign, start);
      s->target = std::move(path);
      s->value = Expr0();
      EndOfStatement();
      b.push_back(std::move(s));
      return;
    }
    if (path->kind == EK::Member && path->name == "print" && path->base && path->base->kind == EK::Name &&
        path->base->name == "debug") {
      auto s = MakeStmt(SK::Print, start);
      // Keeps items and seps in step: seps[i] is what follows items[i]. A separator with no item
      // before it gets a null item, and two items side by side get a blank as separator.
      // "Debug.Print a; b," gives items a and b with seps ";,". Equal sizes at the end mean that
      // the line closed with a separator.
      while (!AtEndOfStatement()) {
        if (IsOp(";") || IsOp(",")) {
          if (s->items.size() == s->seps.size()) { s->items.push_back(nullptr); }
          s->seps += At().key;
          Next();
          continue;
        }
        if (s->items.size() > s->seps.size()) s->seps += ' ';
        s->items.push_back(Expr0());
      }
      EndOfStatement();
      b.push_back(std::move(s));
      return;
    }
    auto s = MakeStmt(SK::Call, start);
    if (!AtEndOfStatement()) {
      // In "Foo(1) 2" the arguments are already complete, so anything more is an error. In "Foo
      // (a), b" the path stopped at the name, and "(a)" and "b" are read as its two arguments.
      if (path->kind == EK::Call && !spacedParen) Fail(At(), "Expected: end of statement");
      auto call = std::make_unique<Expr>();
      call->kind = EK::Call;
      call->pos = path->pos;
      call->base = std::move(path);
      ArgsWithoutParens(call->args);
      path = std::move(call);
    }
    EndOfStatement();
    s->target = std::move(path);
    b.push_back(std::move(s));
  }

  // Each omitted argument becomes an entry without a value, so later ones keep their places: "Foo
  // a, , b" gives three entries with the middle one empty.
  void ArgsWithoutParens(std::vector<ArgExpr>& args)
  {
    for (;;) {
      ArgExpr a;
      if (IsOp(",")) { args.push_back(std::move(a)); Next(); continue; }
      if (At().kind == Tok::Ident && At(1).kind == Tok::Op && At(1).key == ":=") {
        a.name = At().key;
        a.display = At().text;
        Next();
        Next();
      }
      if (Accept("byval")) a.byValParens = true;
      a.value = Expr0();
      args.push_back(std::move(a));
      if (!AcceptOp(",")) break;
      // A comma at the very end stands for one more omitted argument; reading on would fail for
      // lack of an expression.
      if (AtEndOfStatement()) { args.push_back(ArgExpr{}); break; }
    }
  }

  // What follows Then decides the form: a line end opens a block, anything else is the single-line
  // form. conds[i] belongs to blocks[i], and hasElse separates an empty Else from none.
  void IfStatement(Block& b)
  {
    const Token& start = At();
    auto s = MakeStmt(SK::If, start);
    Next();
    s->conds.push_back(Expr0());
    Expect("then", "Expected: Then");
    if (At().kind != Tok::Newline && At().kind != Tok::End) {
      // single-line form
      bool saved = singleLineIf_;
      singleLineIf_ = true;
      s->blocks.emplace_back();
      SingleLineBody(s->blocks.back());
      if (Accept("else")) {
        s->hasElse = true;
        SingleLineBody(s->elseBlock);
      }
      singleLineIf_ = saved;
      if (At().kind != Tok::Newline && At().kind != Tok::End) Fail(At(), "Expected: end of statement");
      b.push_back(std::move(s));
      return;
    }
    s->blocks.emplace_back();
    BlockUntil(s->blocks.back());
    for (;;) {
      if (IsKw("elseif")) {
        Next();
        s->conds.push_back(Expr0());
        Expect("then", "Expected: Then");
        EndOfStatement();
        s->blocks.emplace_back();
        BlockUntil(s->blocks.back());
      } else if (IsKw("else") && !s->hasElse) {
        Next();
        s->hasElse = true;
        EndOfStatement();
        BlockUntil(s->elseBlock);
      } else if (IsKw("end") && IsKwAt(1, "if")) {
        Next();
        Next();
        EndOfStatement();
        break;
      } else if (IsKw("endif")) {
        Next();
        EndOfStatement();
        break;
      } else {
        Fail(start, "Block If without End If");
      }
    }
    b.push_back(std::move(s));
  }

  // Reads the statements of one arm, joined by ":". In "If a Then x = 1: y = 2 Else z = 3" the
  // first arm gets two statements, and reading stops before Else so that IfStatement can take it.
  void SingleLineBody(Block& b)
  {
    for (;;) {
      if (At().kind == Tok::Number) {  // Then 100: GoTo
        auto s = MakeStmt(SK::GoTo, At());
        s->label = At().text;
        Next();
        b.push_back(std::move(s));
      } else {
        Statement(b);
      }
      if (IsOp(":")) {
        Next();
        // A ":" may also close the arm with nothing after it; without this test Statement would be
        // called on a line end or on Else and fail.
        if (At().kind == Tok::Newline || At().kind == Tok::End || IsKw("else")) break;
        continue;
      }
      break;
    }
  }

  // After the heading only Case clauses may follow, so a statement before the first Case ends the
  // loop and is reported as a missing End Select. A Case Else is stored as a clause without items.
  void SelectStatement(Block& b)
  {
    const Token& start = At();
    auto s = MakeStmt(SK::Select, start);
    Next();
    Expect("case", "Expected: Case");
    s->value = Expr0();
    EndOfStatement();
    SkipSeparators();
    bool haveElse = false;
    while (IsKw("case")) {
      CaseClause cc;
      cc.pos = PosOf(At());
      Next();
      if (Accept("else")) {
        haveElse = true;
      } else {
        if (haveElse) Fail(cc.pos, "Case Else must be the last Case");
        // Each item is a single value, a range or a comparison. "Case 1, 5 To 9, Is > 20" gives a
        // = 1, then a range with a = 5 and b = 9, then the operator Gt with a = 20.
        for (;;) {
          CaseItem it;
          if (Accept("is")) {
            it.kind = CaseItem::Is;
            it.op = ComparisonOp();
            it.a = Expr3();
          } else {
            it.a = Expr3();
            if (Accept("to")) {
              it.kind = CaseItem::Range;
              it.b = Expr3();
            } else if (At().kind == Tok::Op && (IsOp("<") || IsOp(">") || IsOp("<=") || IsOp(">=") || IsOp("<>") || IsOp("="))) {
              Fail(At(), "Expected: To or , or end of statement");
            }
          }
          cc.items.push_back(std::move(it));
          if (!AcceptOp(",")) break;
        }
      }
      if (!IsOp(":")) EndOfStatement();
      BlockUntil(cc.body);
      s->cases.push_back(std::move(cc));
    }
    if (!(IsKw("end") && IsKwAt(1, "select"))) Fail(start, "Select Case without End Select");
    Next();
    Next();
    EndOfStatement();
    b.push_back(std::move(s));
  }

  // Consumes the operator it returns; a missing or different token is an error.
  Op ComparisonOp()
  {
    const Token& t = At();
    if (t.kind == Tok::Op) {
      Op op;
      if (t.key == "=") op = Op::Eq;
      else if (t.key == "<>") op = Op::Ne;
      else if (t.key == "<") op = Op::Lt;
      else if (t.key == "<=") op = Op::Le;
      else if (t.key == ">") op = Op::Gt;
      else if (t.key == ">=") op = Op::Ge;
      else Fail(t, "Expected: comparison operator");
      Next();
      return op;
    }
    Fail(t, "Expected: comparison operator");
  }

  void ForStatement(Block& b)
  {
    const Token& start = At();
    Next();
    bool each = Accept("each");
    auto s = MakeStmt(each ? SK::ForEach : SK::For, start);
    // Postfix leaves "=" unread so that it can separate the variable from the start value. Forms
    // other than a name or a member, such as an indexed element, are refused below.
    s->target = Postfix(false);
    if (s->target->kind != EK::Name && s->target->kind != EK::Member) Fail(s->target->pos, "Expected: variable");
    if (each) {
      Expect("in", "Expected: In");
      s->value = Expr0();
    } else {
      ExpectOp("=", "Expected: =");
      s->value = Expr0();
      Expect("to", "Expected: To");
      s->to = Expr0();
      if (Accept("step")) s->step = Expr0();
    }
    EndOfStatement();
    if (pendingNext_ > 0) Fail(start, "For without Next");
    BlockUntil(s->body);
    if (pendingNext_ > 0) {
      pendingNext_--;
      CheckNextName(s.get(), pendingNames_.front());
      pendingNames_.erase(pendingNames_.begin());
    } else {
      if (!IsKw("next")) Fail(start, each ? "For Each without Next" : "For without Next");
      Next();
      if (!AtEndOfStatement()) {
        std::vector<Token> names;
        for (;;) {
          if (At().kind != Tok::Ident) Fail(At(), "Expected: variable");
          names.push_back(At());
          Next();
          if (!AcceptOp(",")) break;
        }
        CheckNextName(s.get(), names.front());
        for (size_t i = 1; i < names.size(); ++i) pendingNames_.push_back(names[i]);
        pendingNext_ += int(names.size()) - 1;
      }
      if (pendingNext_ == 0) EndOfStatement();
    }
    b.push_back(std::move(s));
  }

  // The name after Next must be that of the loop variable. A loop over a member has no plain name
  // to compare, so a name given after its Next is refused.
  void CheckNextName(Stmt* s, const Token& name)
  {
    std::string var = s->target->kind == EK::Name ? s->target->name : std::string();
    if (name.key != var) Fail(name, "Invalid Next control variable reference");
  }

  // The condition may stand after Do or after Loop but not at both ends. condAtTop is set only for
  // the first place, and a loop with neither keeps a null cond.
  void DoStatement(Block& b)
  {
    const Token& start = At();
    auto s = MakeStmt(SK::Do, start);
    Next();
    if (IsKw("while") || IsKw("until")) {
      s->condAtTop = true;
      s->isUntil = IsKw("until");
      Next();
      s->cond = Expr0();
    }
    EndOfStatement();
    BlockUntil(s->body);
    if (!Accept("loop")) Fail(start, "Do without Loop");
    if (IsKw("while") || IsKw("until")) {
      // A condition read at the top already fills cond; a second one would overwrite it.
      if (s->cond) Fail(At(), "Expected: end of statement");
      s->isUntil = IsKw("until");
      Next();
      s->cond = Expr0();
    }
    EndOfStatement();
    b.push_back(std::move(s));
  }

  // ---- expressions ----
  ExprP MakeExpr(EK k, Pos p)
  {
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->pos = p;
    return e;
  }
  ExprP Binary(Op op, ExprP l, ExprP r, Pos p)
  {
    auto e = MakeExpr(EK::Binary, p);
    e->op = op;
    e->base = std::move(l);
    e->right = std::move(r);
    return e;
  }

  // Binary operators of one precedence level, left to right; a level
  // lists its words (keywords or punctuation) and their operators.
  struct Level {
    const char* words[2];
    Op ops[2];
  };
  static constexpr Level kLogic[] = {
      {{"imp", nullptr}, {Op::Imp, Op::Imp}}, {{"eqv", nullptr}, {Op::Eqv, Op::Eqv}},
      {{"xor", nullptr}, {Op::Xor, Op::Xor}}, {{"or", nullptr}, {Op::Or, Op::Or}},
      {{"and", nullptr}, {Op::And, Op::And}}};
  static constexpr Level kArith[] = {
      {{"&", nullptr}, {Op::Concat, Op::Concat}}, {{"+", "-"}, {Op::Add, Op::Sub}},
      {{"mod", nullptr}, {Op::Mod, Op::Mod}}, {{"\\", nullptr}, {Op::IntDiv, Op::IntDiv}},
      {{"*", "/"}, {Op::Mul, Op::Div}}};

  // Words such as "mod" arrive as identifiers and signs such as "+" as operators, so the first
  // character decides which test applies.
  bool AtWord(const char* w) const { return std::isalpha(static_cast<unsigned char>(w[0])) ? IsKw(w) : IsOp(w); }

  template <size_t N>
  ExprP Chain(const Level (&levels)[N], size_t i, ExprP (Parser::*last)())
  {
    if (i == N) return (this->*last)();
    ExprP l = Chain(levels, i + 1, last);
    for (;;) {
      const Level& lv = levels[i];
      int k = lv.words[0] && AtWord(lv.words[0]) ? 0 : (lv.words[1] && AtWord(lv.words[1]) ? 1 : -1);
      if (k < 0) return l;
      Pos p = PosOf(At());
      Next();
      l = Binary(lv.ops[k], std::move(l), Chain(levels, i + 1, last), p);
    }
  }

  ExprP Expr0()
  {
    Nested nested(*this);
    return Chain(kLogic, 0, &Parser::ExprNot);
  }
  ExprP ExprNot()
  {
    if (IsKw("not")) {
      // "Not Not a" recurses without passing through Expr0, so it needs a level of its own to stay
      // within the limit.
      Nested nested(*this);
      Pos p = PosOf(At());
      Next();
      auto e = MakeExpr(EK::Unary, p);
      e->op = Op::Not;
      // The operand takes in comparisons but not And or Or: "Not a = b" means Not (a = b), while
      // "Not a And b" means (Not a) And b.
      e->base = ExprNot();
      return e;
    }
    return Expr3();
  }
  // All comparisons share one level and group to the left, so "a = b = c" is (a = b) = c. Here "="
  // is always equality; assignments have taken theirs before an expression begins.
  ExprP Expr3()  // comparisons
  {
    ExprP l = ExprConcat();
    for (;;) {
      Pos p = PosOf(At());
      Op op;
      if (IsOp("=")) op = Op::Eq;
      else if (IsOp("<>")) op = Op::Ne;
      else if (IsOp("<")) op = Op::Lt;
      else if (IsOp("<=")) op = Op::Le;
      else if (IsOp(">")) op = Op::Gt;
      else if (IsOp(">=")) op = Op::Ge;
      else if (IsKw("like")) op = Op::Like;
      else if (IsKw("is")) op = Op::Is;
      else break;
      Next();
      l = Binary(op, std::move(l), ExprConcat(), p);
    }
    return l;
  }
  ExprP ExprConcat() { return Chain(kArith, 0, &Parser::ExprUnary); }
  ExprP ExprUnary()
  {
    Nested nested(*this);
    if (IsOp("-")) {
      Pos p = PosOf(At());
      Next();
      auto e = MakeExpr(EK::Unary, p);
      e->op = Op::Neg;
      // The operand includes any power but no product: "-2 ^ 2" is -(2 ^ 2), that is -4, while "-a
      // * b" is (-a) * b.
      e->base = ExprUnary();
      return e;
    }
    // A plus sign leaves no node in the tree.
    if (IsOp("+")) { Next(); return ExprUnary(); }
    return ExprPow();
  }
  // Powers group to the left: "2 ^ 3 ^ 2" is (2 ^ 3) ^ 2 = 64.
  ExprP ExprPow()
  {
    ExprP l = Postfix(false);
    while (IsOp("^")) {
      Pos p = PosOf(At());
      Next();
      ExprP r;
      // Postfix does not accept a sign, so the minus of "2 ^ -1" is handled here. It covers just
      // the one operand after it.
      if (IsOp("-")) {
        Pos q = PosOf(At());
        Next();
        r = MakeExpr(EK::Unary, q);
        r->op = Op::Neg;
        r->base = Postfix(false);
      } else {
        r = Postfix(false);
      }
      l = Binary(Op::Pow, std::move(l), std::move(r), p);
    }
    return l;
  }

  ExprP Primary()
  {
    const Token& t = At();
    Pos p = PosOf(t);
    switch (t.kind) {
    case Tok::Number:
    case Tok::DateLit: {
      auto e = MakeExpr(EK::Literal, p);
      e->literal = t.value;
      Next();
      return e;
    }
    case Tok::String: {
      auto e = MakeExpr(EK::Literal, p);
      e->literal = Value::String(t.text);
      Next();
      return e;
    }
    case Tok::Op:
      if (t.key == "(") {
        Next();
        ExprP e = Expr0();
        ExpectOp(")", "Expected: )");
        // Postfix reads this mark and adds no member access or argument list to such an
        // expression.
        e->parenthesized = true;
        return e;
      }
      if (t.key == ".") {
        Next();
        const Token& n = At();
        if (n.kind != Tok::Ident) Fail(n, "Expected: identifier");
        // A member without a base refers to the object of the enclosing With; base stays null to
        // show it.
        auto e = MakeExpr(EK::Member, p);
        e->name = n.key;
        e->display = n.text;
        Next();
        return e;
      }
      Fail(t, "Expected: expression");
    case Tok::Ident: {
      if (t.key == "true" || t.key == "false") {
        auto e = MakeExpr(EK::Literal, p);
        e->literal = Value::Boolean(t.key == "true");
        Next();
        return e;
      }
      if (t.key == "empty" || t.key == "null") {
        auto e = MakeExpr(EK::Literal, p);
        // Only Null sets the literal. For Empty the node keeps the value it was created with.
        if (t.key == "null") e->literal = Value::Null();
        Next();
        return e;
      }
      if (t.key == "nothing") { Next(); return MakeExpr(EK::Nothing, p); }
      if (t.key == "me") { Next(); return MakeExpr(EK::Me, p); }
      if (t.key == "new") {
        Next();
        auto e = MakeExpr(EK::New, p);
        e->name = Name("class name", nullptr, nullptr, &e->display);
        return e;
      }
      if (t.key == "typeof") {
        Next();
        auto e = MakeExpr(EK::TypeOfIs, p);
        // Postfix stops before "Is"; a full expression would take that word as the comparison
        // operator and leave none for Expect.
        e->base = Postfix(false);
        Expect("is", "Expected: Is");
        e->name = Name("type name", nullptr, nullptr, &e->display);
        return e;
      }
      if (kReserved.count(t.key)) Fail(t, "Expected: expression");
      auto e = MakeExpr(EK::Name, p);
      e->name = t.key;
      e->display = t.text;
      e->suffix = t.suffix;
      Next();
      return e;
    }
    default:
      Fail(t, "Expected: expression");
    }
  }

  // A primary with its member accesses and argument lists. `stopAtSpacedParen`
  // leaves "name (" for a call statement's first argument.
  ExprP Postfix(bool redim, bool stopAtSpacedParen = false)
  {
    ExprP e = Primary();
    if (e->parenthesized) return e;
    for (int links = 0;; ++links) {
      // each link is one more level for the compiler to walk down
      if (links > kMaxNesting) Fail(At(), kTooDeep);
      if (IsOp("(")) {
        if (stopAtSpacedParen && e->kind == EK::Name) return e;
        Pos p = PosOf(At());
        Next();
        // Every link takes the position of the start of the path, which must be read before e is
        // moved into the new node.
        auto c = MakeExpr(EK::Call, e->pos);
        (void)p;
        c->base = std::move(e);
        ArgList(c->args, redim);
        ExpectOp(")", "Expected: )");
        e = std::move(c);
        continue;
      }
      // A blank before the dot ends the path: in "Foo .Bar" the ".Bar" is a With member passed to
      // Foo as an argument.
      if ((IsOp(".") || IsOp("!")) && !At().spaceBefore) {
        bool bang = IsOp("!");
        Next();
        const Token& n = At();
        // Any word is accepted as a member name, reserved or not, so "x.Type" works.
        if (n.kind != Tok::Ident) Fail(n, "Expected: identifier");
        auto m = MakeExpr(EK::Member, e->pos);
        m->name = n.key;
        m->display = n.text;
        m->bang = bang;
        m->base = std::move(e);
        Next();
        e = std::move(m);
        continue;
      }
      return e;
    }
  }

  // Starts after "(" and leaves ")" to the caller. Omitted arguments become entries without a
  // value: "f(a, , b)" gives three, and "f(a,)" gives two through the test for ")" below.
  void ArgList(std::vector<ArgExpr>& args, bool redim)
  {
    if (IsOp(")")) return;
    for (;;) {
      ArgExpr a;
      if (IsOp(",")) { args.push_back(std::move(a)); Next(); continue; }
      if (IsOp(")")) { args.push_back(std::move(a)); return; }
      if (At().kind == Tok::Ident && At(1).kind == Tok::Op && At(1).key == ":=") {
        a.name = At().key;
        a.display = At().text;
        Next();
        Next();
      }
      if (Accept("byval")) a.byValParens = true;
      a.value = Expr0();
      // "To" is accepted only for ReDim, and only between its own arguments, because the flag is
      // not handed on to nested calls.
      if (redim && Accept("to")) {
        auto r = MakeExpr(EK::Binary, a.value->pos);
        r->base = std::move(a.value);
        r->right = Expr0();
        // The range looks like any Binary node and has no operator set, so its address is recorded
        // to mark it. Moving the owning pointer does not change that address, and the ReDim branch
        // removes it again.
        ranges_.insert(r.get());
        a.value = std::move(r);
      }
      args.push_back(std::move(a));
      if (!AcceptOp(",")) return;
    }
  }

  // Refers to the caller's list, which must outlive the parser and stay unchanged: many methods
  // hold references to its tokens across calls to Next.
  const std::vector<Token>& t_;
  size_t p_ = 0;
  int depth_ = 0;
  ModuleAst* module_ = nullptr;
  bool singleLineIf_ = false;
  // Line on which the latest statement began, used to decide whether a number can be a label.
  int prevLine_ = 0;
  int pendingNext_ = 0;
  std::vector<Token> pendingNames_;
  std::set<Expr*> ranges_;
};

}  // namespace

namespace {
// Runs one parse with a fresh Parser, so no state carries over between calls. Only Failure is
// caught; other exceptions pass through to the caller. On failure error is filled in, on success
// it is left untouched.
template <class Work>
bool Guarded(const std::vector<Token>& tokens, SyntaxError& error, Work work)
{
  try {
    Parser p(tokens);
    work(p);
    return true;
  } catch (const Failure& f) {
    error = f.e;
    return false;
  }
}
}  // namespace

// Adds to module without clearing it. After a failure it still holds the items read before the
// error, so its content counts only when the result is true.
bool ParseModule(const std::vector<Token>& tokens, ModuleAst& module, SyntaxError& error)
{
  return Guarded(tokens, error, [&](Parser& p) { p.Module(module); });
}

bool ParseExpression(const std::vector<Token>& tokens, ExprP& expr, SyntaxError& error)
{
  return Guarded(tokens, error, [&](Parser& p) { p.Expression(expr); });
}

// Takes statements outside a procedure and appends them to block. Procedure headings are refused,
// and after an error the statements already read remain in block.
bool ParseStatements(const std::vector<Token>& tokens, Block& block, SyntaxError& error)
{
  return Guarded(tokens, error, [&](Parser& p) { p.Statements(block); });
}

}  // namespace basic
