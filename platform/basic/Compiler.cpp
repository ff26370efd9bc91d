// Compiles the parsed module into register instructions with typed slots.
#include <cmath>
#include <functional>
#include <set>

#include "basic/Convert.h"
#include "basic/Errors.h"
#include "basic/Object.h"
#include "basic/Program.h"

namespace basic {

// Turns a parsed module into register instructions, statics and call sites, all stored in the
// caller's Program. CompileModule first declares types, module variables and procedure signatures,
// then compiles the bodies, so a body may call a procedure that stands further down. Expressions
// return an R, which names the operand holding the value and its known type; statements use that
// type to choose between typed and generic instructions. Operands of 0 and up are frame slots,
// negative ones are statics: static 0 is operand -1, static 4 is -5. A syntax error is thrown as
// Failure from whatever depth and caught in CompileModule or CompileSnippet.
int OperandToStatic(int operand) { return -1 - operand; }

namespace {

// Carries a syntax error out of nested compile calls. It is a type of its own, so the handlers for
// RuntimeError inside the compiler let it pass and the position of the innermost error survives.
struct Failure {
  SyntaxError e;
};

// A compiled expression: where its value is and what is known of its type.
struct R {
  // A frame slot when 0 or more, a static when negative. Code that receives an R must not write to
  // op unless it knows the slot is its own, since for a plain variable op is the variable itself.
  int op = 0;
  // vtVariant means that the type is not known until run time, which rules out the typed
  // instructions.
  uint16_t vt = vtVariant;
  // Index into the program's records, or -1. For an array of records it is the element's record
  // type, while vt then says array of Variant.
  int rec = -1;
  bool known = false;  // a constant with `value`
  Value value;
};

// Boolean, Date and Currency are left out on purpose of the callers' typed paths: their operands
// go through the generic instructions.
bool IsWhole(uint16_t vt) { return vt == vtInteger || vt == vtLong || vt == vtByte; }
// Single counts here, but division and comparison exclude it again before they choose the Double
// instructions.
bool IsSimpleNumber(uint16_t vt) { return IsWhole(vt) || vt == vtSingle || vt == vtDouble; }

// A missing suffix, passed as 0, falls to the default and gives Variant.
uint16_t TypeBySuffix(char s)
{
  switch (s) {
  case '%': return vtInteger;
  case '&': return vtLong;
  case '!': return vtSingle;
  case '#': return vtDouble;
  case '$': return vtString;
  case '@': return vtCurrency;
  default: return vtVariant;
  }
}

struct BuiltinConst {
  const char* name;
  int32_t value;
};

// Keys are in lower case because names are looked up in consts_ exactly as spelled there. The
// constructor turns all of these values into Longs.
const BuiltinConst kIntConstants[] = {
    {"vbokonly", 0}, {"vbokcancel", 1}, {"vbabortretryignore", 2}, {"vbyesnocancel", 3}, {"vbyesno", 4},
    {"vbretrycancel", 5}, {"vbcritical", 16}, {"vbquestion", 32}, {"vbexclamation", 48},
    {"vbinformation", 64}, {"vbdefaultbutton1", 0}, {"vbdefaultbutton2", 256}, {"vbdefaultbutton3", 512},
    {"vbapplicationmodal", 0}, {"vbsystemmodal", 4096}, {"vbok", 1}, {"vbcancel", 2}, {"vbabort", 3},
    {"vbretry", 4}, {"vbignore", 5}, {"vbyes", 6}, {"vbno", 7}, {"vbtrue", -1}, {"vbfalse", 0},
    {"vbempty", 0}, {"vbnull", 1}, {"vbinteger", 2}, {"vblong", 3}, {"vbsingle", 4}, {"vbdouble", 5},
    {"vbcurrency", 6}, {"vbdate", 7}, {"vbstring", 8}, {"vbobject", 9}, {"vberror", 10},
    {"vbboolean", 11}, {"vbvariant", 12}, {"vbbyte", 17}, {"vbarray", 8192}, {"vbbinarycompare", 0},
    {"vbtextcompare", 1}, {"vbsunday", 1}, {"vbmonday", 2}, {"vbtuesday", 3}, {"vbwednesday", 4},
    {"vbthursday", 5}, {"vbfriday", 6}, {"vbsaturday", 7}, {"vbusesystemdayofweek", 0},
    {"vbobjecterror", int32_t(0x80040000u)}, {"vbgeneraldate", 0}, {"vblongdate", 1}, {"vbshortdate", 2},
    {"vblongtime", 3}, {"vbshorttime", 4},
};

class Compiler {
public:
  // Built-in constants go in first and the host's after them, so a host constant with the same
  // name replaces the built-in one. Type names from the host are kept as a set and resolve to
  // vtObject.
  Compiler(Program& p, const std::vector<std::pair<std::string, Value>>& hostConsts,
           const std::vector<std::string>& typeNames)
      : P(p)
  {
    for (auto& c : kIntConstants) consts_[c.name] = Value::Long(c.value);
    consts_["vbcrlf"] = Value::String("\r\n");
    consts_["vbnewline"] = Value::String("\r\n");
    consts_["vbcr"] = Value::String("\r");
    consts_["vblf"] = Value::String("\n");
    consts_["vbtab"] = Value::String("\t");
    consts_["vbnullstring"] = Value::String("");
    // Built from a count and a character, because a literal converted to std::string would end at
    // the NUL and come out empty.
    consts_["vbnullchar"] = Value::String(std::string(1, '\0'));
    consts_["vbback"] = Value::String("\b");
    for (auto& [n, v] : hostConsts) {
      std::string k;
      // The cast matters: std::tolower is undefined for negative values, which a plain char above
      // 127 can have.
      for (char c : n) k += char(std::tolower(static_cast<unsigned char>(c)));
      consts_[k] = v;
    }
    for (auto& t : typeNames) {
      std::string k;
      for (char c : t) k += char(std::tolower(static_cast<unsigned char>(c)));
      objectTypes_.insert(k);
    }
  }

  // The order of steps is binding: types before variables that use them, variables and constants
  // before parameter defaults that read them, and signatures before bodies that call them. It
  // expects a program whose statics and procs are still empty, because fixed positions in both are
  // relied on below.
  void Module(const ModuleAst& m)
  {
    P.textCompare = m.optionCompareText;
    P.optionBase = m.optionBase;
    P.optionExplicit = m.optionExplicit;
    // the Err object's storage comes first
    P.statics.emplace_back();
    // Static 0 is the element just added, which holds only while nothing was put into statics
    // earlier.
    P.errObjectOperand = StaticOperand(0);
    // Me, in a class or object module: set while a member of an instance runs
    if (P.classModule) P.meOperand = AddStatic(Value::DefaultOf(vtObject));
    // Records are declared in source order and a field's type is searched among those already
    // stored, so a record can use an earlier record but not a later one.
    for (auto& t : m.types) DeclareRecord(t);
    for (auto& s : m.moduleDecls) ModuleDecl(*s);
    // Pairs of name and kind. Property Get X followed by Property Let X gives two different pairs
    // and is accepted; a second Property Get X finds its pair present and fails.
    std::set<std::pair<std::string, int>> declared;  // Property Get, Let and Set may share a name
    for (auto& pd : m.procs) {
      const bool property = pd.kind == ProcDecl::PropertyGet || pd.kind == ProcDecl::PropertyLet ||
                            pd.kind == ProcDecl::PropertySet;
      if (P.procIndex.count(pd.name)) {
        // Sharing a name needs both sides to be properties, so a Sub X beside a Property Get X is
        // refused whichever of them comes first.
        const Proc& first = P.procs[size_t(P.procIndex[pd.name])];
        const bool firstProperty = first.kind == ProcDecl::PropertyGet || first.kind == ProcDecl::PropertyLet ||
                                   first.kind == ProcDecl::PropertySet;
        if (!property || !firstProperty || declared.count({pd.name, int(pd.kind)}))
          Fail(pd.pos, "Ambiguous name detected: " + pd.display);
      }
      declared.insert({pd.name, int(pd.kind)});
      if (globals_.count(pd.name)) Fail(pd.pos, "Ambiguous name detected: " + pd.display);
      Proc pr;
      pr.name = pd.name;
      pr.display = pd.display;
      pr.kind = pd.kind;
      pr.line = pd.pos.line;
      pr.endLine = pd.endLine;
      for (auto& prm : pd.params) {
        ParamInfo pi;
        pi.name = prm.name;
        pi.byVal = prm.byVal;
        // A ParamArray counts as optional because a call may pass nothing for it.
        pi.optional = prm.optional || prm.paramArray;
        pi.paramArray = prm.paramArray;
        pi.isArray = prm.isArray || prm.paramArray;
        pi.vt = ResolveType(prm.type, prm.suffix, &pi.recordType);
        // An array of records is typed as array of Variant; the record itself is remembered in
        // recordType, which ResolveType has just filled.
        if (pi.isArray) pi.vt = uint16_t(vtArray | (pi.vt == vtRecord ? uint16_t(vtVariant) : pi.vt));
        if (prm.paramArray) pi.vt = uint16_t(vtArray | vtVariant);
        if (prm.defaultValue) {
          // No procedure is being compiled yet, so locals_ is empty and a default can use
          // literals, module constants and the constants known from the start.
          Value dv = ConstEval(*prm.defaultValue);
          pi.hasDefault = true;
          // Converted once here, so CallProc can fill an omitted argument with a plain Move from
          // the static.
          pi.defaultOperand = AddStatic(ConvertOrFail(dv, pi.vt, prm.defaultValue->pos));
        }
        pr.params.push_back(pi);
      }
      pr.returnVt = ResolveType(pd.returnType, pd.suffix, &pr.returnRecord);
      if (pd.returnsArray) pr.returnVt = uint16_t(vtArray | pr.returnVt);
      // These kinds return nothing, yet their frame keeps a result slot after the parameters, so
      // the layout is the same for all kinds.
      if (pd.kind == ProcDecl::Sub || pd.kind == ProcDecl::PropertyLet || pd.kind == ProcDecl::PropertySet)
        pr.returnVt = vtVariant;
      // a name shared by properties calls the first one declared
      P.procIndex.emplace(pd.name, int(P.procs.size()));
      P.procs.push_back(std::move(pr));
    }
    // One Proc was pushed for each parsed procedure, in the same order, so index i means the same
    // procedure in both lists. The list does not grow during this loop, which keeps references to
    // its elements valid.
    for (size_t i = 0; i < m.procs.size(); ++i) CompileProc(m.procs[i], P.procs[i]);
  }

  // Compiles one expression or a block to run on top of a procedure's frame. Locals of the scope
  // keep their slots, and new temporaries start after its frameSize: with a scope of 10 slots the
  // first temporary is slot 10. Without a scope only module names are visible and slots start at
  // 0.
  void Snippet(const Proc* scope, const Expr* expr, const Block* block, Proc& out)
  {
    proc_ = &out;
    // This Compiler has not run Module, so the module's variables and constants are taken from the
    // list that ModuleDecl left in the program.
    for (auto& g : P.globals) globals_[g.name] = g;
    out.name = "(immediate)";
    out.display = "(immediate)";
    locals_.clear();
    if (scope) {
      for (auto& l : scope->locals) locals_[l.name] = l;
      fnName_ = scope->kind == ProcDecl::Function || scope->kind == ProcDecl::PropertyGet ? scope->name : "";
      floor_ = scope->frameSize;
      // The result slot comes right after the parameters, as CompileProc lays it out.
      retSlot_ = scope->NumParams();
      retVt_ = scope->returnVt;
    } else {
      floor_ = 0;
      fnName_.clear();
    }
    next_ = floor_;
    max_ = floor_;
    // An unknown name fails here even when the module itself allows implicit variables.
    allowImplicit_ = false;
    if (expr) {
      int mark = next_;
      int dst = Temp();
      R r = Expression(*expr, dst);
      // The value may sit in a variable or a static, so it is moved to a known slot. The nameless
      // entry added to out.locals tells which slot that is.
      Emit(OC::Move, dst, r.op);
      out.locals.push_back({"", "", dst, vtVariant});
      (void)mark;
    } else if (block) {
      for (auto& s : *block) Statement(*s);
    }
    Emit(OC::Ret);
    ResolveLabels();
    // Counted from slot 0 of the scope's frame, not from floor_, so it includes the scope's own
    // slots.
    out.frameSize = max_;
    out.params.clear();
    out.initFrom = floor_;
    out.init.clear();
  }

  SyntaxError error;

private:
  // A reference: whatever is compiled goes straight into the caller's program, and what was added
  // before a Failure stays there.
  Program& P;
  std::map<std::string, Value> consts_;
  std::set<std::string> objectTypes_;
  // Module variables and constants by name; Lookup asks locals_ first, so a local hides a module
  // name.
  std::map<std::string, LocalInfo> globals_;
  // Operand of the static made for a constant from consts_, so that naming vbCrLf a hundred times
  // in a module takes one static.
  std::map<std::string, int> constCache_;

  // per procedure
  Proc* proc_ = nullptr;
  // Null while a snippet is compiled, which is why its users test it first.
  const ProcDecl* decl_ = nullptr;
  std::map<std::string, LocalInfo> locals_;
  // Locals in the order the first pass met them, constants and Static variables included. The
  // second pass hands out slots in this order.
  std::vector<LocalInfo> hoisted_;
  bool secondPass_ = false;
  // The name that stands for the return value inside a Function or Property Get, and empty
  // elsewhere.
  std::string fnName_;
  int retSlot_ = 0;
  uint16_t retVt_ = vtVariant;
  // next_ is the next free slot, max_ the highest value it reached, which becomes the frame size,
  // and floor_ the level below which the end of a statement must not free slots.
  int floor_ = 0, next_ = 0, max_ = 0;
  bool allowImplicit_ = true;
  // Position of the instruction that follows each label; jumps to it are patched by ResolveLabels.
  std::map<std::string, int> labels_;
  // A jump whose target label may not have been seen yet: pc is the instruction to patch, and
  // field picks its operand, 0 for a and otherwise d.
  struct Fixup { int pc; std::string label; Pos pos; int field; };
  std::vector<Fixup> fixups_;
  // One list per open loop, the innermost last. The lists hold jumps that wait for the loop's end
  // to be known.
  std::vector<std::vector<int>> exitDo_, exitFor_;
  std::vector<int> exitProc_;
  struct WithEntry { int op; uint16_t vt; int rec; };
  // Open With blocks, the innermost last; a member without a base refers to the last one.
  std::vector<WithEntry> with_;
  int lastLine_ = 0;

  // Does not return, so functions with a result may end in a call to it.
  [[noreturn]] void Fail(Pos p, const std::string& text) { throw Failure{{p.line, p.column, text}}; }

  std::vector<Ins>& Code() { return proc_->code; }
  int Pc() const { return int(proc_->code.size()); }
  // Returns the index of the new instruction for later patching. Keep the index rather than a
  // reference, since the vector may move its elements when it grows.
  int Emit(OC op, int a = 0, int b = 0, int c = 0, int d = 0, uint16_t x = 0)
  {
    Ins i;
    i.op = op;
    i.a = a;
    i.b = b;
    i.c = c;
    i.d = d;
    i.x = x;
    proc_->code.push_back(i);
    return int(proc_->code.size()) - 1;
  }
  // Decides whether a result may go straight into the place the caller wants. If the wanted slot
  // belongs to a Long variable and the result is a Double, writing it there would break the slot's
  // type, so a temporary is used and the caller converts. A negative hint means no wish.
  int DstFor(int hint, uint16_t hintVt, uint16_t vt)
  {
    return (hint >= 0 && (hintVt == vtVariant || hintVt == vt)) ? hint : Temp();
  }
  // Slots are taken like a stack: a caller frees them by setting next_ back, while max_ keeps the
  // peak.
  int Temp()
  {
    int t = next_++;
    if (next_ > max_) max_ = next_;
    return t;
  }
  // The n slots are consecutive, as argument lists, subscripts and bounds require. With n of 0
  // nothing is taken.
  int Temps(int n)
  {
    int t = next_;
    next_ += n;
    if (next_ > max_) max_ = next_;
    return t;
  }
  // Returns the operand, a negative number, and not the index into statics.
  int AddStatic(Value v)
  {
    P.statics.push_back(std::move(v));
    return StaticOperand(int(P.statics.size()) - 1);
  }
  int Site(CallSite s)
  {
    P.sites.push_back(std::move(s));
    return int(P.sites.size()) - 1;
  }
  // Adds a new static on each call, without looking for an equal one, and marks the result as
  // known so that operators can fold it.
  R Const(const Value& v)
  {
    R r;
    r.op = AddStatic(v);
    r.vt = v.vt();
    r.known = true;
    r.value = v;
    return r;
  }

  // Used while constants and defaults are compiled: a conversion that would be a run-time error
  // becomes a syntax error at pos.
  Value ConvertOrFail(const Value& v, uint16_t vt, Pos pos)
  {
    try {
      return ConvertTo(v, vt);
    } catch (const RuntimeError& e) {
      Fail(pos, e.description);
    }
  }

  // ---- types ----
  uint16_t ResolveType(const TypeRef& t, char suffix, int* rec)
  {
    // Reset first, so a caller sees -1 for whatever is not a record. Callers without interest in
    // records pass null.
    if (rec) *rec = -1;
    // A suffix counts only when no type is named; with neither, the result is Variant.
    if (t.name.empty()) return TypeBySuffix(suffix);
    static const std::map<std::string, uint16_t> builtins = {
        {"integer", vtInteger}, {"long", vtLong}, {"single", vtSingle}, {"double", vtDouble},
        {"currency", vtCurrency}, {"date", vtDate}, {"string", vtString}, {"boolean", vtBoolean},
        {"byte", vtByte}, {"variant", vtVariant}, {"object", vtObject}, {"any", vtVariant}};
    auto it = builtins.find(t.name);
    if (it != builtins.end()) return it->second;
    // Searched after the built-in names and before the host's object types, so a record hides a
    // host type of the same name.
    for (size_t i = 0; i < P.records.size(); ++i) {
      if (P.records[i].name == t.name) {
        if (rec) *rec = int(i);
        return vtRecord;
      }
    }
    if (objectTypes_.count(t.name)) return vtObject;
    Fail(t.pos, "User-defined type not defined");
  }

  // The value a variable holds before its first assignment. A record gets a new box filled from
  // its type's defaults, and an array type gets an array without dimensions.
  Value DefaultValue(uint16_t vt, int rec)
  {
    if (vt == vtRecord && rec >= 0) {
      auto* b = new RecordBox;
      b->typeId = rec;
      b->fields = P.records[size_t(rec)].defaults;
      return Value::Record(b);
    }
    if (vt & vtArray) {
      auto* a = new ArrayBox;
      a->elemVt = uint16_t(vt & ~vtArray);
      a->recordType = rec;
      return Value::Array(a);
    }
    return Value::DefaultOf(vt);
  }

  // The record is added after its fields are resolved, so a record that contains itself fails with
  // an undefined type instead of recursing without end.
  void DeclareRecord(const TypeDecl& t)
  {
    RecordType rt;
    rt.name = t.name;
    rt.display = t.display;
    for (auto& f : t.fields) {
      int rec = -1;
      uint16_t vt = ResolveType(f.type, f.suffix, &rec);
      // The default must be made while vt is still the element's type; the next line replaces it
      // by the array type.
      Value def = f.isArray ? FixedArray(f, vt, rec) : DefaultValue(vt, rec);
      if (f.isArray) vt = uint16_t(vtArray | (vt == vtRecord ? uint16_t(vtVariant) : vt));
      rt.fields.push_back(f.name);
      rt.fieldVt.push_back(vt);
      rt.fieldRecord.push_back(rec);
      rt.defaults.push_back(def);
    }
    P.records.push_back(std::move(rt));
  }

  // Builds the array a declaration describes. Declared without bounds, it comes back with no
  // dimensions and without the fixed mark, ready for ReDim.
  Value FixedArray(const VarDecl& d, uint16_t vt, int rec)
  {
    auto* a = new ArrayBox;
    a->elemVt = vt == vtRecord ? uint16_t(vtVariant) : vt;
    a->recordType = rec;
    Value result = Value::Array(a);
    if (d.bounds.empty()) return result;
    // Counts elements over all dimensions. With Option Base 0, a(5, 1 To 3) has counts 6 and 3, so
    // total is 18.
    size_t total = 1;
    for (auto& b : d.bounds) {
      // A bound written alone is the upper one; the lower then comes from Option Base.
      int32_t lo = b.lower ? ToLongConst(*b.lower) : P.optionBase;
      int32_t hi = ToLongConst(*b.upper);
      if (hi < lo) Fail(b.upper->pos, "Range has no values");
      a->lower.push_back(lo);
      a->count.push_back(hi - lo + 1);
      total *= size_t(hi - lo + 1);
      // The limit is tested after each dimension, before the elements are allocated.
      if (total > 50000000) Fail(b.upper->pos, "Out of memory");
    }
    a->data.assign(total, DefaultValue(vt, rec));
    a->fixed = true;
    return result;
  }

  // ConstEval reports its own failures; the handler here serves the conversion to Long, for
  // example of a text that is no number.
  int32_t ToLongConst(const Expr& e)
  {
    Value v = ConstEval(e);
    try {
      return ToLong(v);
    } catch (const RuntimeError& err) {
      Fail(e.pos, err.description);
    }
  }

  // Folds a constant expression.
  Value ConstEval(const Expr& e)
  {
    // Operands are folded by recursion. An error in a part is already a Failure when it leaves the
    // inner call, so this handler does not catch it and the part's own position is reported.
    try {
      switch (e.kind) {
      case EK::Literal: return e.literal;
      case EK::Nothing: return Value::Nothing();
      case EK::Name: {
        auto l = locals_.find(e.name);
        // A constant's operand is a static, so its value can be read back at compile time.
        if (l != locals_.end() && l->second.isConst) return P.statics[size_t(OperandToStatic(l->second.operand))];
        auto g = globals_.find(e.name);
        if (g != globals_.end() && g->second.isConst) return P.statics[size_t(OperandToStatic(g->second.operand))];
        auto c = consts_.find(e.name);
        if (c != consts_.end()) return c->second;
        break;
      }
      case EK::Unary: {
        Value v = ConstEval(*e.base);
        return e.op == Op::Neg ? Negate(v) : NotOf(v);
      }
      case EK::Binary: {
        Value a = ConstEval(*e.base), b = ConstEval(*e.right);
        switch (e.op) {
        case Op::Add: return Arith(BinOp::Add, a, b);
        case Op::Sub: return Arith(BinOp::Sub, a, b);
        case Op::Mul: return Arith(BinOp::Mul, a, b);
        case Op::Div: return Arith(BinOp::Div, a, b);
        case Op::IntDiv: return Arith(BinOp::IntDiv, a, b);
        case Op::Mod: return Arith(BinOp::Mod, a, b);
        case Op::Pow: return Arith(BinOp::Pow, a, b);
        case Op::Concat: return Arith(BinOp::Concat, a, b);
        case Op::And: return Arith(BinOp::And, a, b);
        case Op::Or: return Arith(BinOp::Or, a, b);
        case Op::Xor: return Arith(BinOp::Xor, a, b);
        // Comparisons, Like, Is, Eqv and Imp are not folded here and end in the error below, as do
        // calls and names that are no constants.
        default: break;
        }
        break;
      }
      default: break;
      }
    } catch (const RuntimeError& err) {
      Fail(e.pos, err.description);
    }
    Fail(e.pos, "Constant expression required");
  }

  // Handles module-level constants and variables. Both live in statics, so they outlast the calls
  // of the procedures that use them.
  void ModuleDecl(const Stmt& s)
  {
    for (auto& d : s.decls) {
      if (globals_.count(d.name)) Fail(d.pos, "Duplicate declaration in current scope");
      LocalInfo li;
      li.name = d.name;
      li.display = d.display;
      if (s.kind == SK::Const) {
        Value v = ConstEval(*d.init);
        // Without a type or suffix the constant keeps the type of its value.
        if (!d.type.name.empty() || d.suffix) v = ConvertOrFail(v, ResolveType(d.type, d.suffix, nullptr), d.pos);
        li.isConst = true;
        li.vt = v.vt();
        li.operand = AddStatic(v);
      } else {
        int rec = -1;
        uint16_t vt = ResolveType(d.type, d.suffix, &rec);
        const int newClass = d.type.isNew ? ClassIndex(d.type.name) : -1;
        // New needs a class from the program's classNames and cannot be combined with an array.
        if (d.type.isNew && (newClass < 0 || d.isArray)) Fail(d.type.pos, "Invalid use of New keyword");
        Value init = d.isArray ? FixedArray(d, vt, rec) : DefaultValue(vt, rec);
        if (d.type.fixedLength && !d.isArray && vt == vtString) {
          double n = ToDouble(ConstEval(*d.type.fixedLength));
          // Written as a negated range so that a NaN is refused as well.
          if (!(n >= 1 && n <= 65526)) Fail(d.type.pos, "Invalid length for fixed-length string");
          li.fixedLength = int(n);
          // The text has its full length from the start: String * 3 begins as three NUL
          // characters.
          init = Value::String(std::string(size_t(li.fixedLength), '\0'));
        }
        li.vt = d.isArray ? uint16_t(vtArray | (vt == vtRecord ? uint16_t(vtVariant) : vt)) : vt;
        li.rec = rec;
        li.isArray = d.isArray;
        li.operand = AddStatic(init);
        // No procedure is being compiled here, so no NewObject can be emitted; the pair of static
        // index and class is recorded in the program instead.
        if (newClass >= 0) P.newGlobals.push_back({OperandToStatic(li.operand), newClass});
      }
      globals_[d.name] = li;
      // Stored a second time because globals_ dies with this Compiler, while a later snippet needs
      // the names.
      P.globals.push_back(li);
    }
  }

  // ---- procedures ----
  void CompileProc(const ProcDecl& d, Proc& pr)
  {
    // first pass finds every local (Dim anywhere, implicit names) so that
    // the second pass places them below the temporaries
    hoisted_.clear();
    // Start values belong to one procedure, and a name from the one before must not lend its value
    // to a local here.
    hoistInit_.clear();
    // Code and locals are built anew in the second pass. Statics and call sites added in the first
    // pass stay in the program, so operands handed out then remain valid.
    for (int pass = 0; pass < 2; ++pass) {
      secondPass_ = pass == 1;
      pr.code.clear();
      pr.linePcs.clear();
      pr.locals.clear();
      proc_ = &pr;
      decl_ = &d;
      locals_.clear();
      labels_.clear();
      fixups_.clear();
      exitDo_.clear();
      exitFor_.clear();
      exitProc_.clear();
      with_.clear();
      // Option Explicit turns off variables that come into being by use.
      allowImplicit_ = !P.optionExplicit;
      int np = pr.NumParams();
      // Parameters take slots 0 to np-1. For Function F(a, b) with one local x the frame is a in
      // 0, b in 1, the result in 2, x in 3, and temporaries from 4.
      for (int i = 0; i < np; ++i) {
        const Param& prm = d.params[size_t(i)];
        if (locals_.count(prm.name)) Fail(prm.pos, "Duplicate declaration in current scope");
        LocalInfo li;
        li.name = prm.name;
        li.display = prm.display;
        li.operand = i;
        li.vt = pr.params[size_t(i)].vt;
        li.rec = pr.params[size_t(i)].recordType;
        li.isArray = pr.params[size_t(i)].isArray;
        locals_[prm.name] = li;
      }
      retSlot_ = np;
      retVt_ = pr.returnVt;
      fnName_ = (d.kind == ProcDecl::Function || d.kind == ProcDecl::PropertyGet) ? d.name : "";
      floor_ = np + 1;
      next_ = max_ = floor_;
      std::vector<Value> init;
      // Entry k of init is the start value of slot np + k, so the result slot comes first.
      init.push_back(DefaultValue(pr.returnVt, pr.returnRecord));
      if (secondPass_) {
        for (auto& h : hoisted_) {
          LocalInfo li = h;
          // A negative operand is a constant or a Static variable and keeps the storage from the
          // first pass. A frame local gets a new slot, packed right after the result.
          if (li.operand >= 0) {
            li.operand = Temp();
          }
          locals_[li.name] = li;
        }
        // Raises the floor over the locals, so that freeing temporaries after a statement cannot
        // release them.
        floor_ = next_;
      }
      if (d.isDeclare) {
        // The external is registered in the first pass alone, and the second reuses its index;
        // otherwise the list would hold it twice.
        if (!secondPass_) {
          externalIndex_ = int(P.externals.size());
          P.externals.push_back({d.lib, d.entry});
        }
        Emit(OC::External, externalIndex_);
      }
      for (auto& s : d.body) Statement(*s);
      // Exit Sub and its relatives jump to the Ret emitted here, the same one that the end of the
      // body runs into.
      int epilogue = Pc();
      for (int pc : exitProc_) Code()[size_t(pc)].a = epilogue;
      Emit(OC::Ret);
      ResolveLabels();
      // The first pass has done its work once the locals are known and the labels checked.
      if (!secondPass_) continue;
      pr.frameSize = max_;
      // temporaries are written before they are read: only locals start with values
      init.resize(size_t(floor_ - np));
      for (auto& [name, li] : locals_) {
        // The range leaves out parameters, the result slot and statics. Slots pinned by With, For
        // or Select also lie below floor_ but have no name, so they keep the empty value from
        // resize.
        if (li.operand > np && li.operand < floor_) init[size_t(li.operand - np)] = hoistInit_[name];
      }
      pr.init = std::move(init);
      pr.initFrom = np;
      for (auto& [name, li] : locals_) pr.locals.push_back(li);
      if (!fnName_.empty()) {
        LocalInfo rl;
        // Lists the return value under the function's name, so a snippet run in this scope finds
        // it like a local.
        rl.name = fnName_;
        rl.display = d.display;
        rl.operand = np;
        rl.vt = pr.returnVt;
        pr.locals.push_back(rl);
      }
      pr.compiled = true;
    }
  }
  std::map<std::string, Value> hoistInit_;
  // Compares names as they are and returns -1 for an unknown class.
  int ClassIndex(const std::string& name) const
  {
    for (size_t i = 0; i < P.classNames.size(); ++i)
      if (P.classNames[i] == name) return int(i);
    return -1;
  }
  // Kept between the two passes over a Declare.
  int externalIndex_ = 0;

  // Runs after the whole body, because GoTo may name a label further down. The list is emptied so
  // that no jump is patched twice.
  void ResolveLabels()
  {
    for (auto& f : fixups_) {
      auto it = labels_.find(f.label);
      if (it == labels_.end()) Fail(f.pos, "Label not defined");
      if (f.field == 0) Code()[size_t(f.pc)].a = it->second;
      else Code()[size_t(f.pc)].d = it->second;
    }
    fixups_.clear();
  }

  LocalInfo& DeclareLocal(const std::string& name, const std::string& display, Pos pos, uint16_t vt, int rec,
                          bool isArray, Value init, bool isStatic)
  {
    // In the second pass the local is already in locals_ with its final slot, so that entry is
    // returned. Real duplicates were reported in the first pass.
    if (secondPass_) {
      auto it = locals_.find(name);
      if (it != locals_.end()) return it->second;
    }
    if (locals_.count(name)) Fail(pos, "Duplicate declaration in current scope");
    LocalInfo li;
    li.name = name;
    li.display = display;
    li.vt = vt;
    li.rec = rec;
    li.isArray = isArray;
    if (isStatic) {
      // A Static variable lives in a static, which is why its value survives from one call to the
      // next.
      li.operand = AddStatic(init);
    } else {
      li.operand = Temp();
      // The slot may be taken in the middle of an expression, above live temporaries. Raising the
      // floor keeps it when the statement ends, at the price of pinning the temporaries below it;
      // the second pass packs the locals tightly.
      floor_ = std::max(floor_, next_);
    }
    hoisted_.push_back(li);
    // The start value is kept by name, and CompileProc places it once the final slot is known.
    hoistInit_[name] = init;
    return locals_[name] = li;
  }

  // The pointer leads into a std::map and stays valid when more names are added.
  const LocalInfo* Lookup(const std::string& name)
  {
    auto l = locals_.find(name);
    if (l != locals_.end()) return &l->second;
    auto g = globals_.find(name);
    if (g != globals_.end()) return &g->second;
    return nullptr;
  }

  // A name used as a variable: declared, implicit, a constant or an error.
  const LocalInfo* Variable(const Expr& e, bool forWrite)
  {
    if (const LocalInfo* li = Lookup(e.name)) {
      if (forWrite && li->isConst) Fail(e.pos, "Assignment to constant not permitted");
      return li;
    }
    // A null result means the name is no variable but something the caller has to handle: the
    // function's result, a constant, a procedure, a built-in or Err.
    if (!fnName_.empty() && e.name == fnName_) return nullptr;
    if (consts_.count(e.name) || P.procIndex.count(e.name) || FindBuiltin(e.name) >= 0) return nullptr;
    if (e.name == "err") return nullptr;
    if (!allowImplicit_) Fail(e.pos, "Variable not defined");
    uint16_t vt = TypeBySuffix(e.suffix);
    // First use declares the variable, typed by its suffix: n% becomes an Integer, n a Variant.
    return &DeclareLocal(e.name, e.display, e.pos, vt, -1, false, Value::DefaultOf(vt), false);
  }

  R VarR(const LocalInfo& li)
  {
    R r;
    r.op = li.operand;
    r.vt = li.vt;
    r.rec = li.rec;
    return r;
  }

  // ---- statements ----
  void LineOf(const Stmt& s)
  {
    Emit(OC::Line, s.pos.line);
    // Pairs the source line with the position of its Line instruction, which is the one just
    // emitted.
    proc_->linePcs.push_back({s.pos.line, Pc() - 1});
  }

  void Statement(const Stmt& s)
  {
    // Temporaries end with the statement. If next_ is 5 here and the statement declares a local in
    // slot 7, floor_ becomes 8, and the next statement starts at 8, not 5.
    int mark = next_;
    switch (s.kind) {
    case SK::Dim: DimStatement(s); break;
    case SK::Const:
      for (auto& d : s.decls) {
        Value v = ConstEval(*d.init);
        if (!d.type.name.empty() || d.suffix) v = ConvertOrFail(v, ResolveType(d.type, d.suffix, nullptr), d.pos);
        // In the second pass the constant came in with the hoisted locals, so no second static is
        // made for it.
        if (secondPass_ && locals_.count(d.name)) continue;
        if (locals_.count(d.name)) Fail(d.pos, "Duplicate declaration in current scope");
        LocalInfo li;
        li.name = d.name;
        li.display = d.display;
        li.isConst = true;
        li.vt = v.vt();
        li.operand = AddStatic(v);
        hoisted_.push_back(li);
        locals_[d.name] = li;
      }
      break;
    case SK::Label:
      if (labels_.count(s.label)) Fail(s.pos, "Duplicate label");
      // Points at the Line instruction of the statement that follows.
      labels_[s.label] = Pc();
      break;
    default:
      LineOf(s);
      Executable(s);
      break;
    }
    next_ = std::max(mark, floor_);
  }

  void DimStatement(const Stmt& s)
  {
    for (auto& d : s.decls) {
      int rec = -1;
      uint16_t vt = ResolveType(d.type, d.suffix, &rec);
      const int newClass = d.type.isNew ? ClassIndex(d.type.name) : -1;
      if (d.type.isNew && (newClass < 0 || d.isArray)) Fail(d.type.pos, "Invalid use of New keyword");
      Value init = d.isArray ? FixedArray(d, vt, rec) : DefaultValue(vt, rec);
      uint16_t slotVt = d.isArray ? uint16_t(vtArray | (vt == vtRecord ? uint16_t(vtVariant) : vt)) : vt;
      int fixedLength = 0;
      if (d.type.fixedLength) {
        double n = ToDouble(ConstEval(*d.type.fixedLength));
        if (!(n >= 1 && n <= 65526)) Fail(d.type.pos, "Invalid length for fixed-length string");
        fixedLength = int(n);
        // a fixed-length string starts as that many NUL characters
        if (!d.isArray && vt == vtString) init = Value::String(std::string(size_t(fixedLength), '\0'));
      }
      if (!fnName_.empty() && d.name == fnName_) Fail(d.pos, "Duplicate declaration in current scope");
      if (!secondPass_ && globals_.count(d.name) == 0 && P.procIndex.count(d.name))
        Fail(d.pos, "Ambiguous name detected: " + d.display);
      LocalInfo& li = DeclareLocal(d.name, d.display, d.pos, slotVt, rec, d.isArray, init,
                                   s.isStatic || (decl_ && decl_->isStatic));
      // Set on the entry in locals_ in both passes, because the copy in hoisted_ was taken before
      // the length was known.
      if (!d.isArray && vt == vtString) li.fixedLength = fixedLength;
      // Dim x As New C: a new instance where the Dim stands
      if (newClass >= 0) Emit(OC::NewObject, li.operand, newClass);
    }
  }

  void Executable(const Stmt& s)
  {
    switch (s.kind) {
    case SK::Assign: Assign(*s.target, *s.value, false); break;
    case SK::Set: Assign(*s.target, *s.value, true); break;
    case SK::Call: CallStatement(*s.target); break;
    case SK::If: IfStatement(s); break;
    case SK::Select: SelectStatement(s); break;
    case SK::For: ForStatement(s); break;
    case SK::ForEach: ForEachStatement(s); break;
    case SK::Do: DoStatement(s); break;
    case SK::Exit: {
      // The target is unknown here; the jump is stored and patched when the loop or the procedure
      // is finished.
      int pc = Emit(OC::Jmp);
      if (s.word == "do") {
        if (exitDo_.empty()) Fail(s.pos, "Exit Do not within Do...Loop");
        exitDo_.back().push_back(pc);
      } else if (s.word == "for") {
        if (exitFor_.empty()) Fail(s.pos, "Exit For not within For...Next");
        exitFor_.back().push_back(pc);
      } else {
        // Get, Let and Set share the word property. A snippet has no declaration and is treated
        // like a Sub.
        const char* want = decl_ ? (decl_->kind == ProcDecl::Sub ? "sub" : decl_->kind == ProcDecl::Function ? "function" : "property") : "sub";
        if (s.word != want) Fail(s.pos, "Exit " + std::string(s.word == "sub" ? "Sub" : s.word == "function" ? "Function" : "Property") + " not allowed in " + (std::string(want) == "sub" ? "Sub" : std::string(want) == "function" ? "Function" : "Property"));
        exitProc_.push_back(pc);
      }
      break;
    }
    case SK::GoTo: {
      int pc = Emit(OC::Jmp);
      fixups_.push_back({pc, s.label, s.pos, 0});
      break;
    }
    case SK::GoSub: {
      int pc = Emit(OC::GoSub);
      fixups_.push_back({pc, s.label, s.pos, 0});
      break;
    }
    case SK::Return: Emit(OC::RetSub); break;
    case SK::OnError: {
      int pc = Emit(OC::OnError, 0, 0, 0, 0, uint16_t(s.mode));
      // Mode 2 is the form that names a label; the other modes leave operand a at 0.
      if (s.mode == 2) fixups_.push_back({pc, s.label, s.pos, 0});
      break;
    }
    case SK::Resume: {
      int pc = Emit(OC::Resume, 0, 0, 0, 0, uint16_t(s.mode));
      if (s.mode == 2) fixups_.push_back({pc, s.label, s.pos, 0});
      break;
    }
    case SK::With: {
      R v = Expression(*s.value, -1);
      if (v.vt == vtRecord && s.value->kind == EK::Name) {
        // a record variable is worked on in place
        with_.push_back({v.op, v.vt, v.rec});
        for (auto& st : s.body) Statement(*st);
        with_.pop_back();
        break;
      }
      // An object, or a record that is no plain name, is evaluated once and held for the block.
      // The floor is raised because the statements of the body would otherwise free the slot and
      // overwrite it.
      int slot = Temp();
      floor_ = std::max(floor_, next_);
      Emit(OC::Move, slot, v.op);
      if (v.vt != vtRecord) Emit(OC::CheckObj, 0, slot);
      with_.push_back({slot, v.vt, v.rec});
      for (auto& st : s.body) Statement(*st);
      with_.pop_back();
      // Empties the slot at the end of the block, so the frame does not hold on to the object
      // until the procedure returns.
      Emit(OC::Clear, slot, 1);
      break;
    }
    case SK::End: Emit(OC::End); break;
    case SK::Stop: Emit(OC::Stop); break;
    case SK::Erase:
      for (auto& it : s.items) {
        if (it->kind != EK::Name) Fail(it->pos, "Expected: array");
        const LocalInfo* li = Variable(*it, true);
        if (!li) Fail(it->pos, "Expected: array");
        Emit(OC::Erase, li->operand);
      }
      break;
    case SK::Print: {
      // Print takes its items from count consecutive slots starting here, so each item first gets
      // its slot and is moved there if it was computed elsewhere.
      int first = next_;
      std::string seps;
      int count = 0;
      for (size_t i = 0; i < s.items.size(); ++i) {
        int slot = Temp();
        if (s.items[i]) {
          R r = Expression(*s.items[i], slot);
          if (r.op != slot) Emit(OC::Move, slot, r.op);
        } else {
          Emit(OC::Move, slot, Const(Value::Missing()).op);
        }
        // Drops the temporaries the item needed; without this the next item would not land in the
        // neighbouring slot.
        next_ = slot + 1;
        ++count;
        // One character per item; an item without a separator after it gets a blank.
        seps += i < s.seps.size() ? s.seps[i] : ' ';
      }
      CallSite cs;
      cs.seps = seps;
      Emit(OC::Print, 0, first, count, Site(cs));
      break;
    }
    case SK::ReDim: ReDimStatement(s); break;
    default: Fail(s.pos, "Expected: statement");
    }
  }

  void ReDimStatement(const Stmt& s)
  {
    for (size_t i = 0; i < s.decls.size(); ++i) {
      const Expr& target = *s.redimTargets[i];
      const VarDecl& d = s.decls[i];
      int arr;
      uint16_t elemVt = vtVariant;
      int rec = -1;
      if (target.kind == EK::Name) {
        const LocalInfo* li = Lookup(target.name);
        if (!li) {
          // ReDim of an unknown name declares it as a dynamic array, unless Option Explicit or a
          // snippet forbids implicit names.
          if (!allowImplicit_) Fail(target.pos, "Variable not defined");
          uint16_t vt = ResolveType(d.type, target.suffix, &rec);
          li = &DeclareLocal(target.name, target.display, target.pos, uint16_t(vtArray | (vt == vtRecord ? uint16_t(vtVariant) : vt)), rec, true,
                             DefaultValue(uint16_t(vtArray | (vt == vtRecord ? uint16_t(vtVariant) : vt)), rec), false);
        }
        if (li->isConst) Fail(target.pos, "Expected: array");
        // A Variant is accepted as well, since it can hold an array.
        if (!(li->vt & vtArray) && li->vt != vtVariant) Fail(target.pos, "Expected: array");
        arr = li->operand;
        elemVt = li->vt == vtVariant ? uint16_t(vtVariant) : uint16_t(li->vt & ~vtArray);
        rec = li->rec;
        if (!d.type.name.empty()) {
          int r2 = -1;
          uint16_t vt = ResolveType(d.type, 0, &r2);
          // An As clause may repeat the element type but not change it. For a Variant there is no
          // declared element type, so the clause sets it.
          if (li->vt != vtVariant && (vt == vtRecord ? uint16_t(vtVariant) : vt) != elemVt) Fail(d.type.pos, "Can't change data types of array elements");
          elemVt = vt == vtRecord ? uint16_t(vtVariant) : vt;
          rec = r2;
        }
      } else {
        Fail(target.pos, "Expected: variable");
      }
      // Bounds lie as pairs of lower and upper: for two dimensions, slots first to first + 3 hold
      // lower 1, upper 1, lower 2, upper 2.
      int first = Temps(int(d.bounds.size()) * 2);
      for (size_t k = 0; k < d.bounds.size(); ++k) {
        int lo = first + int(k) * 2;
        if (d.bounds[k].lower) {
          R r = Expression(*d.bounds[k].lower, lo);
          if (r.op != lo) Emit(OC::Move, lo, r.op);
        } else {
          Emit(OC::Move, lo, Const(Value::Long(P.optionBase)).op);
        }
        R r = Expression(*d.bounds[k].upper, lo + 1);
        if (r.op != lo + 1) Emit(OC::Move, lo + 1, r.op);
      }
      // Operand d carries two things: the element type in its low 16 bits and Preserve in bit 16.
      // The number of dimensions goes into x.
      Emit(OC::ReDim, arr, rec, first, int(elemVt) | (s.preserve ? 1 << 16 : 0), uint16_t(d.bounds.size()));
    }
  }

  // Stores r into the variable li (converting to its type).
  void StoreVar(const LocalInfo& li, const R& r, bool set, Pos pos)
  {
    if (set) {
      // Set works on Object and Variant variables; other types cannot hold a reference.
      if (li.vt != vtObject && li.vt != vtVariant) Fail(pos, "Object required");
      Emit(OC::MoveObj, li.operand, r.op);
      return;
    }
    if (li.vt == vtObject) Fail(pos, "Invalid use of object (Set required)");
    // The expression took the hint and wrote straight into the variable, so there is nothing left
    // to store.
    if (r.op == li.operand) return;
    // Equal types, or a Variant target, need a plain Move. Otherwise MoveConv converts to the
    // variable's type, as when a Double result goes into a Long.
    if (li.vt == vtVariant || li.vt == r.vt || ((li.vt & vtArray) && (r.vt & vtArray) && li.vt == r.vt))
      Emit(OC::Move, li.operand, r.op);
    else
      Emit(OC::MoveConv, li.operand, r.op, 0, 0, li.vt);
  }

  // Recognizes s = s & x, which can be done by appending. In s = s & a & b the left operand of the
  // outer & is itself a join, so that form is not matched.
  bool IsAppendOf(const Expr& value, const std::string& name)
  {
    return value.kind == EK::Binary && value.op == Op::Concat && value.base->kind == EK::Name &&
           value.base->name == name && !value.base->parenthesized;
  }

  void Assign(const Expr& target, const Expr& value, bool set)
  {
    if (target.kind == EK::Me) Fail(target.pos, "Invalid use of Me keyword");
    if (target.kind == EK::Name) {
      // Inside a function its name as a target means the result slot, provided no variable of that
      // name exists.
      if (!fnName_.empty() && target.name == fnName_ && !Lookup(target.name)) {
        LocalInfo rl;
        rl.operand = retSlot_;
        rl.vt = retVt_;
        if (!set && rl.vt == vtString && IsAppendOf(value, target.name)) {
          R r = Expression(*value.right, -1);
          Emit(OC::Append, retSlot_, r.op);
          return;
        }
        R r = Expression(value, !set ? retSlot_ : -1, rl.vt);
        StoreVar(rl, r, set, target.pos);
        return;
      }
      const LocalInfo* li = Variable(target, true);
      if (!li) {
        if (target.name == "err" && !set) {
          // Err = n sets the number
          R v = Expression(value, -1);
          int base = Temps(2);
          Emit(OC::Move, base, P.errObjectOperand);
          Emit(OC::Move, base + 1, v.op);
          CallSite cs;
          cs.member = "Number";
          Emit(OC::Invoke, Temp(), base, 1, Site(cs), uint16_t(InvokeKind::Put));
          return;
        }
        Fail(target.pos, "Expected: variable");
      }
      LocalInfo copy = *li;
      // Tested before the append case, so that s = s & x on a fixed-length string also passes
      // through the store and the FixLen after it.
      if (copy.fixedLength > 0 && !set) {
        R r = Expression(value, -1, copy.vt);
        StoreVar(copy, r, set, target.pos);
        Emit(OC::FixLen, copy.operand, copy.fixedLength);
        return;
      }
      // Appends to the variable's own text instead of building a new text and storing it, which
      // matters when a loop grows a long string.
      if (!set && (copy.vt == vtString || copy.vt == vtVariant) && IsAppendOf(value, target.name)) {
        const Expr* piece = value.right.get();
        // s & CStr(n) appends n's text as it is: the text is made in place
        if (piece->kind == EK::Call && piece->base->kind == EK::Name && piece->base->name == "cstr" &&
            piece->args.size() == 1 && piece->args[0].value && piece->args[0].name.empty() && !Lookup("cstr") &&
            !P.procIndex.count("cstr")) {
          R arg = Expression(*piece->args[0].value, -1);
          // For these typed values Append can take the value directly. A Variant, object, array or
          // record goes through the real CStr call below, using the argument already compiled, so
          // it is not evaluated twice.
          if (arg.vt != vtVariant && arg.vt != vtObject && !(arg.vt & vtArray) && arg.vt != vtRecord) {
            Emit(OC::Append, copy.operand, arg.op);
            return;
          }
          int t = Temp();
          Emit(OC::Move, t, arg.op);
          int text = Temp();
          Emit(OC::Builtin, text, t, 1, 0, uint16_t(FindBuiltin("cstr")));
          Emit(OC::Append, copy.operand, text);
          return;
        }
        R r = Expression(*value.right, -1);
        Emit(OC::Append, copy.operand, r.op);
        return;
      }
      // Lets the expression write straight into a frame variable. For a Long x, x = x + 1 becomes
      // a single AddLK with x as source and target, and StoreVar then finds nothing to do. Statics
      // have negative operands and get no hint.
      int hint = (copy.operand >= 0 && !set && copy.vt != vtObject) ? copy.operand : -1;
      R r = Expression(value, hint, copy.vt);
      StoreVar(copy, r, set, target.pos);
      return;
    }
    if (target.kind == EK::Call && target.base->kind == EK::Name) {
      const LocalInfo* li = Lookup(target.base->name);
      if (!li && !fnName_.empty() && target.base->name == fnName_) {
        Fail(target.pos, "Expected: variable");
      }
      if (!li) li = Variable(*target.base, true);
      if (!li) Fail(target.pos, "Expected: variable");
      LocalInfo copy = *li;
      if (!(copy.vt & vtArray) && copy.vt != vtVariant) {
        if (copy.vt == vtObject) {
          // A call form on an Object variable assigns to its default member, which is given as an
          // empty name.
          InvokeAssign(target.base.get(), "", target.args, value, set, target.pos);
          return;
        }
        Fail(target.pos, "Expected: array");
      }
      // The value is computed before the subscripts, so side effects happen in that order.
      R v = Expression(value, -1);
      int first = Subscripts(target.args, target.pos);
      uint16_t ev = copy.vt == vtVariant ? uint16_t(vtVariant) : uint16_t(copy.vt & ~vtArray);
      if (set && ev != vtVariant && ev != vtObject) Fail(target.pos, "Object required");
      // Operand d is the element type, or 0xFFFF to mark a Set; x is the number of subscripts.
      Emit(OC::IndexSet, copy.operand, v.op, first, set ? 0xFFFF : int(ev), uint16_t(target.args.size()));
      return;
    }
    if (target.kind == EK::Member || (target.kind == EK::Call && target.base->kind == EK::Member)) {
      const Expr& member = target.kind == EK::Member ? target : *target.base;
      // a field of a record: through a reference to it
      if (IsRecordPath(member)) {
        // Assigning to a field needs the record's own storage. Reading the record as a value first
        // would give the instruction nothing to write back to, hence the reference.
        int ref = RecordRef(target);
        R v = Expression(value, -1);
        uint16_t vt = LastFieldVt_;
        Emit(OC::StoreRef, ref, v.op, set ? 1 : 0, vt);
        return;
      }
      static const std::vector<ArgExpr> none;
      const std::vector<ArgExpr>& args = target.kind == EK::Call ? target.args : none;
      InvokeAssign(&member, member.display, args, value, set, target.pos);
      return;
    }
    Fail(target.pos, "Expected: variable");
  }

  // Each argument's value in the next temporary (an omitted one is Missing),
  // the names of named ones in the call site; the count.
  int ArgumentSlots(const std::vector<ArgExpr>& args, CallSite& cs)
  {
    for (auto& a : args) {
      int slot = Temp();
      if (a.value) {
        R r = Expression(*a.value, slot);
        if (r.op != slot) Emit(OC::Move, slot, r.op);
      } else {
        Emit(OC::Move, slot, Const(Value::Missing()).op);
      }
      // Frees what the argument used beyond its slot, so that the next argument follows directly.
      next_ = slot + 1;
      cs.argNames.push_back(a.display);
    }
    return int(args.size());
  }

  // Compiles a property assignment. The slots are the object, the arguments, then the value: for
  // obj.Item(i) = v that is base, base + 1 and base + 2, with a count of 2.
  void InvokeAssign(const Expr* member, const std::string& name, const std::vector<ArgExpr>& args, const Expr& value,
                    bool set, Pos pos)
  {
    const Expr* objExpr = member->kind == EK::Member ? member->base.get() : member;
    // The slot is reserved before the object is computed, because temporaries of that expression
    // would otherwise lie between it and the arguments.
    int base = Temp();
    R obj = ObjectOf(objExpr, member->pos);
    Emit(OC::Move, base, obj.op);
    next_ = base + 1;  // the arguments follow the object
    CallSite cs;
    cs.member = member->kind == EK::Member ? name : "";
    int n = ArgumentSlots(args, cs);
    int vslot = Temp();
    R r = Expression(value, vslot);
    if (r.op != vslot) Emit(OC::Move, vslot, r.op);
    // The value is a positional argument, so its entry in the name list is empty; the list must
    // stay as long as the count.
    cs.argNames.push_back("");
    ++n;
    (void)pos;
    Emit(OC::Invoke, Temp(), base, n, Site(cs), uint16_t(set ? InvokeKind::PutRef : InvokeKind::Put));
  }

  // The object a member is called on: the With object for ".x".
  R ObjectOf(const Expr* e, Pos pos)
  {
    // No base expression means the form .x, which needs an open With block.
    if (!e) {
      if (with_.empty()) Fail(pos, "Invalid or unqualified reference");
      R r;
      r.op = with_.back().op;
      r.vt = with_.back().vt;
      r.rec = with_.back().rec;
      return r;
    }
    // A variable called err takes precedence over the built-in object.
    if (e->kind == EK::Name && e->name == "err" && !Lookup("err")) {
      R r;
      r.op = P.errObjectOperand;
      r.vt = vtObject;
      return r;
    }
    return Expression(*e, -1);
  }

  // ---- records ----
  bool IsRecordPath(const Expr& e)
  {
    // e is a Member whose base evaluates to a record
    if (e.kind != EK::Member) return false;
    // Works from declared types alone and emits no code, so callers can ask before they decide how
    // to compile the path.
    return RecordTypeOf(e.base.get(), e.pos) >= 0;
  }

  // The record type of an expression path (-1: not a record).
  int RecordTypeOf(const Expr* e, Pos pos)
  {
    if (!e) return (!with_.empty() && with_.back().vt == vtRecord) ? with_.back().rec : -1;
    if (e->kind == EK::Name) {
      const LocalInfo* li = Lookup(e->name);
      // A Variant yields -1 here, and access to its members is compiled as a call at run time.
      if (li && li->vt == vtRecord) return li->rec;
      return -1;
    }
    if (e->kind == EK::Call && e->base->kind == EK::Name) {
      const LocalInfo* li = Lookup(e->base->name);
      // The element of an array of records: the array's own type says Variant, so rec tells the
      // difference.
      if (li && (li->vt & vtArray) && li->rec >= 0) return li->rec;
      return -1;
    }
    if (e->kind == EK::Call && e->base->kind == EK::Member) {
      int r = RecordTypeOf(e->base->base.get(), pos);
      if (r < 0) return -1;
      int f = FieldIndex(r, *e->base);
      const RecordType& rt = P.records[size_t(r)];
      // A subscripted field is a record when the field is an array and has a record type.
      return (rt.fieldVt[size_t(f)] & vtArray) ? rt.fieldRecord[size_t(f)] : -1;
    }
    if (e->kind == EK::Member) {
      int r = RecordTypeOf(e->base.get(), pos);
      if (r < 0) return -1;
      int f = FieldIndex(r, *e);
      const RecordType& rt = P.records[size_t(r)];
      return rt.fieldVt[size_t(f)] == vtRecord ? rt.fieldRecord[size_t(f)] : -1;
    }
    return -1;
  }

  // Expects a valid record index; callers check the result of RecordTypeOf first. An unknown field
  // is a compile error.
  int FieldIndex(int rec, const Expr& member)
  {
    const RecordType& rt = P.records[size_t(rec)];
    for (size_t i = 0; i < rt.fields.size(); ++i)
      if (rt.fields[i] == member.name) return int(i);
    Fail(member.pos, "Method or data member not found");
  }

  // A second result of RecordRef: the type of the storage it has just reached.
  uint16_t LastFieldVt_ = vtVariant;

  // A reference (slot holding a pointer) to the storage a record path names.
  int RecordRef(const Expr& e)
  {
    // Builds the reference from the root outwards. For p.a(2).x the code is RefSlot for p,
    // RefField for a, RefIndex with the subscript 2, then RefField for x, each step starting from
    // the slot of the one before.
    if (e.kind == EK::Name) {
      const LocalInfo* li = Variable(e, true);
      if (!li) Fail(e.pos, "Expected: variable");
      int t = Temp();
      Emit(OC::RefSlot, t, li->operand);
      LastFieldVt_ = li->vt;
      return t;
    }
    if (e.kind == EK::Member) {
      int baseRef;
      int rec = RecordTypeOf(e.base.get(), e.pos);
      if (!e.base) {
        baseRef = Temp();
        // The form .x starts at the slot of the With block, which for a record variable is the
        // variable itself.
        Emit(OC::RefSlot, baseRef, with_.back().op);
      } else {
        baseRef = RecordRef(*e.base);
      }
      int f = FieldIndex(rec, e);
      int t = Temp();
      Emit(OC::RefField, t, baseRef, f);
      LastFieldVt_ = P.records[size_t(rec)].fieldVt[size_t(f)];
      return t;
    }
    if (e.kind == EK::Call) {
      int baseRef;
      uint16_t vt;
      if (e.base->kind == EK::Name) {
        const LocalInfo* li = Variable(*e.base, true);
        if (!li) Fail(e.pos, "Expected: variable");
        baseRef = Temp();
        Emit(OC::RefSlot, baseRef, li->operand);
        vt = li->vt;
      } else {
        baseRef = RecordRef(*e.base);
        vt = LastFieldVt_;
      }
      int first = Subscripts(e.args, e.pos);
      int t = Temp();
      Emit(OC::RefIndex, t, baseRef, first, 0, uint16_t(e.args.size()));
      // One step into an array leads to its element type; an element of a Variant stays a Variant.
      LastFieldVt_ = vt == vtVariant ? uint16_t(vtVariant) : uint16_t(vt & ~vtArray);
      return t;
    }
    Fail(e.pos, "Expected: variable");
  }

  int Subscripts(const std::vector<ArgExpr>& args, Pos pos)
  {
    // The slots are reserved together, so temporaries of one subscript cannot fall between two of
    // them.
    int first = Temps(int(args.size()));
    for (size_t i = 0; i < args.size(); ++i) {
      if (!args[i].value || !args[i].name.empty()) Fail(pos, "Expected: expression");
      int slot = first + int(i);
      R r = Expression(*args[i].value, slot);
      // The index instructions are given Longs: a Double or Variant subscript is converted here,
      // and a Long is moved only if it is not yet in its slot.
      if (r.vt != vtLong) Emit(OC::MoveConv, slot, r.op, 0, 0, vtLong);
      else if (r.op != slot) Emit(OC::Move, slot, r.op);
    }
    return first;
  }

  // ---- calls ----
  void CallStatement(const Expr& target)
  {
    const Expr* callee = &target;
    const std::vector<ArgExpr>* args = nullptr;
    static const std::vector<ArgExpr> none;
    if (target.kind == EK::Call) {
      callee = target.base.get();
      args = &target.args;
    }
    if (!args) args = &none;
    if (callee->kind == EK::Name) {
      auto pi = P.procIndex.find(callee->name);
      // Procedures of the module come before built-ins, so a module can define its own version of
      // one. A variable of the same name hides both.
      if (pi != P.procIndex.end() && !Lookup(callee->name)) {
        CallProc(pi->second, *args, callee->pos);
        return;
      }
      int b = FindBuiltin(callee->name);
      if (b >= 0 && !Lookup(callee->name)) {
        CallBuiltin(b, *args, callee->pos, -1);
        return;
      }
      const LocalInfo* li = Lookup(callee->name);
      // With an argument list, a variable that may hold an object calls its default member.
      if (li && (li->vt == vtObject || li->vt == vtVariant) && target.kind == EK::Call) {
        InvokeCall(callee, "", *args, InvokeKind::Method, callee->pos, -1);
        return;
      }
      Fail(callee->pos, "Sub or Function not defined");
    }
    if (callee->kind == EK::Member) {
      if (IsRecordPath(*callee)) Fail(callee->pos, "Invalid use of property");
      InvokeCall(callee->base.get(), callee->display, *args, InvokeKind::Method, callee->pos, -1);
      return;
    }
    Fail(target.pos, "Expected: Sub or Function");
  }

  // Lays out np argument slots followed by the result slot, which matches the start of the
  // callee's own frame. ByRef is done by copying: values go into the slots before the call, and
  // variables, elements and fields are written back after it.
  R CallProc(int index, const std::vector<ArgExpr>& args, Pos pos)
  {
    const Proc& callee = P.procs[size_t(index)];
    int np = callee.NumParams();
    // references for write-back of array elements and fields
    struct WriteBack { int argSlot; int var; uint16_t vt; bool ref; };
    std::vector<WriteBack> writeBacks;
    // map the arguments to parameters
    std::vector<const ArgExpr*> byParam(size_t(np), nullptr);
    std::vector<const ArgExpr*> rest;
    int paramArrayAt = -1;
    for (int i = 0; i < np; ++i) if (callee.params[size_t(i)].paramArray) paramArrayAt = i;
    size_t positional = 0;
    bool named = false;
    for (auto& a : args) {
      if (!a.name.empty()) {
        named = true;
        int k = -1;
        for (int i = 0; i < np; ++i) if (callee.params[size_t(i)].name == a.name) k = i;
        if (k < 0) Fail(pos, "Named argument not found");
        // Also catches a parameter that was already filled by position and is now named again.
        if (byParam[size_t(k)]) Fail(pos, "Duplicate named argument");
        byParam[size_t(k)] = &a;
        continue;
      }
      if (named) Fail(pos, "Expected: named parameter");
      // From the ParamArray's position on, positional arguments are collected instead of matched.
      // With the ParamArray at index 1, f(1, 2, 3) puts 1 into slot 0 and leaves 2 and 3 in rest.
      if (paramArrayAt >= 0 && int(positional) >= paramArrayAt) {
        rest.push_back(&a);
      } else {
        if (int(positional) >= np) Fail(pos, "Wrong number of arguments or invalid property assignment");
        // An empty place as in f(, 2) is accepted when that parameter is optional; its value is
        // filled in below.
        if (a.value) byParam[positional] = &a;
        else if (!callee.params[positional].optional) Fail(pos, "Argument not optional");
      }
      ++positional;
    }
    // complex ByRef arguments first take a reference, below the frame
    std::vector<int> refOf(size_t(np), -1);
    for (int i = 0; i < np; ++i) {
      const ArgExpr* a = byParam[size_t(i)];
      // Parentheses around an argument ask for passing by value, so neither a reference nor a
      // write-back is made.
      if (!a || !a->value || callee.params[size_t(i)].byVal || a->value->parenthesized || a->byValParens) continue;
      const Expr& e = *a->value;
      bool complex = (e.kind == EK::Call && e.base->kind == EK::Name && Lookup(e.base->name) &&
                      (Lookup(e.base->name)->vt & vtArray)) ||
                     (e.kind == EK::Member && IsRecordPath(e));
      if (complex) refOf[size_t(i)] = RecordRef(e);
    }
    // Must come after the references, since these slots have to be consecutive with nothing
    // between them.
    int base = Temps(np + 1);
    for (int i = 0; i < np; ++i) {
      const ParamInfo& pi = callee.params[size_t(i)];
      int slot = base + i;
      if (pi.paramArray) {
        // the remaining arguments as one array of Variants
        int first = next_;
        for (auto* a : rest) {
          int t = Temp();
          if (a->value) {
            R r = Expression(*a->value, t);
            if (r.op != t) Emit(OC::Move, t, r.op);
          } else {
            Emit(OC::Move, t, Const(Value::Missing()).op);
          }
          next_ = t + 1;
        }
        Emit(OC::Builtin, slot, first, int(rest.size()), 0, uint16_t(FindBuiltin("array")));
        next_ = first;
        continue;
      }
      const ArgExpr* a = byParam[size_t(i)];
      if (!a || !a->value) {
        if (!pi.optional) Fail(pos, "Argument not optional");
        // An omitted argument becomes its declared default, else Missing for a Variant, so the
        // callee can detect it, else the start value of its type.
        if (pi.hasDefault) Emit(OC::Move, slot, pi.defaultOperand);
        else if (pi.vt == vtVariant) Emit(OC::Move, slot, Const(Value::Missing()).op);
        else Emit(OC::Move, slot, Const(DefaultValue(pi.vt, pi.recordType)).op);
        continue;
      }
      if (refOf[size_t(i)] >= 0) {
        Emit(OC::LoadRef, slot, refOf[size_t(i)]);
        // Converts in place to the parameter's type; the later StoreRef carries the value back to
        // the element or field.
        if (pi.vt != vtVariant) Emit(OC::MoveConv, slot, slot, 0, 0, pi.vt);
        writeBacks.push_back({slot, refOf[size_t(i)], pi.vt, true});
        continue;
      }
      const Expr& e = *a->value;
      R r = Expression(e, slot);
      // Only a bare variable name is written back: f(x) is, while f((x)), a constant or a computed
      // value is not.
      bool isVar = e.kind == EK::Name && !e.parenthesized && !a->byValParens && Lookup(e.name) && !Lookup(e.name)->isConst;
      if (pi.isArray && !(r.vt & vtArray) && r.vt != vtVariant) Fail(e.pos, "Type mismatch: array or user-defined type expected");
      if (pi.vt == vtVariant || pi.vt == r.vt || (pi.isArray && (r.vt & vtArray))) {
        if (r.op != slot) Emit(OC::Move, slot, r.op);
      } else if (pi.vt == vtObject) {
        Emit(OC::MoveObj, slot, r.op);
      } else {
        // A typed variable passed ByRef must match exactly, so an Integer variable for a Long
        // parameter fails. A Variant is converted both ways instead.
        if (isVar && !pi.byVal && r.vt != vtVariant) Fail(e.pos, "ByRef argument type mismatch");
        Emit(OC::MoveConv, slot, r.op, 0, 0, pi.vt);
      }
      if (isVar && !pi.byVal) {
        const LocalInfo* li = Lookup(e.name);
        writeBacks.push_back({slot, li->operand, li->vt, false});
      }
      next_ = std::max(next_, base + np + 1);
    }
    // Frees everything above the frame but keeps the result slot, base + np, which the returned R
    // refers to.
    next_ = base + np + 1;
    Emit(OC::Call, index, base);
    for (auto& w : writeBacks) {
      if (w.ref) Emit(OC::StoreRef, w.var, w.argSlot, 0, vtVariant);
      else if (w.vt == vtVariant || (w.vt & vtArray) || w.vt == vtObject || w.vt == vtRecord) Emit(OC::Move, w.var, w.argSlot);
      else Emit(OC::MoveConv, w.var, w.argSlot, 0, 0, w.vt);
    }
    R r;
    r.op = base + np;
    r.vt = callee.returnVt;
    r.rec = callee.returnRecord;
    return r;
  }

  R CallBuiltin(int id, const std::vector<ArgExpr>& args, Pos pos, int hint, uint16_t hintVt = vtVariant)
  {
    const BuiltinInfo& bi = BuiltinAt(id);
    int n = int(args.size());
    // One named argument is enough to refuse the call.
    for (auto& a : args) if (!a.name.empty()) {
      // named arguments of built-ins: MsgBox(Prompt:=, Buttons:=, Title:=) and the like
      n = -1;
      break;
    }
    if (n < 0) Fail(pos, "Named arguments are not supported here");
    // A negative maxArgs means there is no upper limit.
    if (n < bi.minArgs || (bi.maxArgs >= 0 && n > bi.maxArgs)) Fail(pos, "Wrong number of arguments or invalid property assignment");
    int first = Temps(n);
    for (int i = 0; i < n; ++i) {
      int slot = first + i;
      if (args[size_t(i)].value) {
        R r = Expression(*args[size_t(i)].value, slot);
        if (r.op != slot) Emit(OC::Move, slot, r.op);
      } else {
        Emit(OC::Move, slot, Const(Value::Missing()).op);
      }
      next_ = std::max(next_, first + n);
    }
    // Chosen after the arguments are in place. The hint may be a variable the arguments read, and
    // it is written by the Builtin instruction alone.
    int dst = DstFor(hint, hintVt, bi.resultVt);
    Emit(OC::Builtin, dst, first, n, 0, uint16_t(id));
    R r;
    r.op = dst;
    r.vt = bi.resultVt;
    return r;
  }

  // Calls a member by name on an object found at run time, so the result is a Variant. An empty
  // name stands for the default member.
  R InvokeCall(const Expr* objExpr, const std::string& name, const std::vector<ArgExpr>& args, InvokeKind kind,
               Pos pos, int hint)
  {
    int base = Temp();
    R obj = ObjectOf(objExpr, pos);
    if (obj.vt == vtRecord) Fail(pos, "Invalid use of record");
    Emit(OC::Move, base, obj.op);
    next_ = base + 1;  // the arguments follow the object
    CallSite cs;
    cs.member = name;
    int n = ArgumentSlots(args, cs);
    // a variable passed alone is passed by reference: what the member left
    // in its ByRef parameter comes back into it (before the result is stored)
    std::vector<std::pair<int, const LocalInfo*>> writeBacks;
    if (kind == InvokeKind::Method || kind == InvokeKind::Get)
      for (int i = 0; i < n; ++i) {
        const ArgExpr& a = args[size_t(i)];
        if (!a.value || a.value->kind != EK::Name || a.value->parenthesized || a.byValParens) continue;
        const LocalInfo* li = Lookup(a.value->name);
        if (!li || li->isConst) continue;
        // Argument i sits behind the object, in slot base + 1 + i.
        writeBacks.push_back({base + 1 + i, li});
      }
    int dst = writeBacks.empty() ? DstFor(hint, vtVariant, vtVariant) : Temp();
    Emit(OC::Invoke, dst, base, n, Site(cs), uint16_t(kind));
    for (const auto& [slot, li] : writeBacks) {
      if (li->vt == vtVariant || (li->vt & vtArray) || li->vt == vtRecord) Emit(OC::Move, li->operand, slot);
      else if (li->vt == vtObject) Emit(OC::MoveObj, li->operand, slot);
      else Emit(OC::MoveConv, li->operand, slot, 0, 0, li->vt);
      // A value written back into a fixed-length string has to get its declared length again, as
      // in Assign.
      if (li->fixedLength) Emit(OC::FixLen, li->operand, li->fixedLength);
    }
    R r;
    r.op = dst;
    r.vt = vtVariant;
    return r;
  }

  // ---- control statements ----
  // Jumps to a fixup (returned pc) when the condition is false.
  int JumpIfFalse(const Expr& cond)
  {
    // Comparison and jump are merged into one instruction where possible. The condition's
    // temporaries are left to the caller to free.
    if (cond.kind == EK::Binary && !cond.parenthesized) {
      Op op = cond.op;
      if (op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge) {
        R l = Expression(*cond.base, -1);
        R r = Expression(*cond.right, -1);
        // A constant on the right is put into the instruction itself: for If i < 10 operand c is
        // 10 and no second operand is read.
        if (IsWhole(l.vt) && r.known && IsWhole(r.vt) && r.vt != vtByte) {
          if (l.vt != vtLong) l = AsLong(l);
          return Emit(OC::JCmpLK, 0, l.op, ToLong(r.value), 0, uint16_t(op));
        }
        if (IsWhole(l.vt) && IsWhole(r.vt)) {
          if (l.vt != vtLong) l = AsLong(l);
          if (r.vt != vtLong) r = AsLong(r);
          return Emit(OC::JCmpL, 0, l.op, r.op, 0, uint16_t(op));
        }
        // Mixed Long and Double operands are compared as Doubles; a Single on either side goes to
        // the generic comparison.
        if (IsSimpleNumber(l.vt) && IsSimpleNumber(r.vt) && l.vt != vtSingle && r.vt != vtSingle) {
          if (l.vt != vtDouble) l = AsDouble(l);
          if (r.vt != vtDouble) r = AsDouble(r);
          return Emit(OC::JCmpD, 0, l.op, r.op, 0, uint16_t(op));
        }
        return Emit(OC::JCmpG, 0, l.op, r.op, 0, uint16_t(op));
      }
    }
    R c = Expression(cond, -1);
    return Emit(OC::JmpF, 0, c.op);
  }

  void IfStatement(const Stmt& s)
  {
    std::vector<int> toEnd;
    for (size_t i = 0; i < s.conds.size(); ++i) {
      int mark = next_;
      int jf = JumpIfFalse(*s.conds[i]);
      next_ = std::max(mark, floor_);
      for (auto& st : s.blocks[i]) Statement(*st);
      // The last block needs no jump when there is no Else, since the end follows directly.
      if (i + 1 < s.conds.size() || s.hasElse) toEnd.push_back(Emit(OC::Jmp));
      // A false condition lands here, which is the next ElseIf, the Else block or the end.
      Code()[size_t(jf)].a = Pc();
    }
    for (auto& st : s.elseBlock) Statement(*st);
    for (int pc : toEnd) Code()[size_t(pc)].a = Pc();
  }

  void SelectStatement(const Stmt& s)
  {
    R v = Expression(*s.value, -1);
    // The tested value is computed once and copied, so changing the variable inside a Case does
    // not affect later tests. The raised floor protects the copy from the statements in the
    // bodies.
    int test = Temp();
    floor_ = std::max(floor_, next_);
    Emit(OC::Move, test, v.op);
    std::vector<int> toEnd;
    for (auto& cc : s.cases) {
      std::vector<int> toBody;
      // Stays -1 for Case Else, which has no items, and its body is then entered without a test.
      int skip = -1;
      if (!cc.items.empty()) {
        for (auto& it : cc.items) {
          int mark = next_;
          int t = Temp();
          if (it.kind == CaseItem::Value) {
            R a = Expression(*it.a, -1);
            Emit(OC::Cmp, t, test, a.op, 0, uint16_t(Op::Eq));
          } else if (it.kind == CaseItem::Is) {
            R a = Expression(*it.a, -1);
            Emit(OC::Cmp, t, test, a.op, 0, uint16_t(it.op));
          } else {
            R a = Expression(*it.a, -1);
            R b = Expression(*it.b, -1);
            int t2 = Temp();
            // Case 3 To 5 becomes two comparisons joined by And: for 4 both 4 >= 3 and 4 <= 5
            // hold.
            Emit(OC::Cmp, t, test, a.op, 0, uint16_t(Op::Ge));
            Emit(OC::Cmp, t2, test, b.op, 0, uint16_t(Op::Le));
            Emit(OC::Bin, t, t, t2, 0, uint16_t(BinOp::And));
          }
          toBody.push_back(Emit(OC::JmpT, 0, t));
          next_ = mark;
        }
        // Reached when none of the items matched; it leads to the next Case.
        skip = Emit(OC::Jmp);
      }
      for (int pc : toBody) Code()[size_t(pc)].a = Pc();
      for (auto& st : cc.body) Statement(*st);
      toEnd.push_back(Emit(OC::Jmp));
      if (skip >= 0) Code()[size_t(skip)].a = Pc();
    }
    for (int pc : toEnd) Code()[size_t(pc)].a = Pc();
  }

  // r as a Long or a Double: constants folded, others through ConvL/ConvD.
  R AsNumber(const R& r, uint16_t vt)
  {
    if (r.known) {
      try {
        return Const(vt == vtLong ? Value::Long(ToLong(r.value)) : Value::Double(ToDouble(r.value)));
      } catch (const RuntimeError&) {
        // converted at run time, where the error has its place
      }
    }
    // A new slot is needed, because r may be a variable whose type must not change.
    int t = Temp();
    Emit(vt == vtLong ? OC::ConvL : OC::ConvD, t, r.op);
    R o;
    o.op = t;
    o.vt = vt;
    return o;
  }
  R AsLong(const R& r) { return AsNumber(r, vtLong); }
  R AsDouble(const R& r) { return AsNumber(r, vtDouble); }

  void ForStatement(const Stmt& s)
  {
    const LocalInfo* li = nullptr;
    if (s.target->kind == EK::Name) li = Variable(*s.target, true);
    if (!li) Fail(s.target->pos, "Expected: variable");
    if (li->isArray || li->vt == vtObject || li->vt == vtString || li->vt == vtRecord) Fail(s.target->pos, "Type mismatch");
    LocalInfo counter = *li;
    R from = Expression(*s.value, -1);
    // The start value is stored before limit and step are evaluated, so a limit that mentions the
    // counter sees the new value.
    StoreVar(counter, from, false, s.pos);
    int limit = Temp();
    int step = Temp();
    // Limit and step must survive the whole body, so the floor is raised above them.
    floor_ = std::max(floor_, next_);
    R to = Expression(*s.to, -1);
    // The Long instructions are used when the counter is a Long and limit and step are simple
    // numbers. An Integer or Variant counter takes the generic pair.
    bool typed = counter.vt == vtLong && IsSimpleNumber(to.vt);
    R st;
    if (s.step) st = Expression(*s.step, -1);
    else st = Const(Value::Integer(1));
    if (typed && !IsSimpleNumber(st.vt)) typed = false;
    if (typed) {
      Emit(OC::MoveConv, limit, to.op, 0, 0, vtLong);
      Emit(OC::MoveConv, step, st.op, 0, 0, vtLong);
    } else {
      uint16_t vt = counter.vt == vtVariant ? uint16_t(vtVariant) : counter.vt;
      if (vt == vtVariant) {
        // With a Variant counter, limit and step keep their own types; otherwise both are
        // converted to the counter's type.
        Emit(OC::Move, limit, to.op);
        Emit(OC::Move, step, st.op);
      } else {
        Emit(OC::MoveConv, limit, to.op, 0, 0, vt);
        Emit(OC::MoveConv, step, st.op, 0, 0, vt);
      }
    }
    // Operand d is patched below to the exit, and that of ForNext is the start of the body.
    int init = Emit(typed ? OC::ForInitL : OC::ForInitG, counter.operand, limit, step, 0, counter.vt);
    int body = Pc();
    exitFor_.emplace_back();
    for (auto& b : s.body) Statement(*b);
    Emit(typed ? OC::ForNextL : OC::ForNextG, counter.operand, limit, step, body, counter.vt);
    int exit = Pc();
    Code()[size_t(init)].d = exit;
    for (int pc : exitFor_.back()) Code()[size_t(pc)].a = exit;
    exitFor_.pop_back();
  }

  void ForEachStatement(const Stmt& s)
  {
    const LocalInfo* li = nullptr;
    if (s.target->kind == EK::Name) li = Variable(*s.target, true);
    if (!li) Fail(s.target->pos, "Expected: variable");
    LocalInfo var = *li;
    R coll = Expression(*s.value, -1);
    // Two slots for the enumeration's state, pinned because each round of the loop needs them.
    int state = Temps(2);
    floor_ = std::max(floor_, next_);
    int init = Emit(OC::ForEachInit, state, coll.op);
    int body = Pc();
    int load = Emit(OC::ForEachNext, state, var.operand, 0, 0, var.vt);
    int skipBody = Emit(OC::Jmp);  // the loop's end when the items run out
    int bodyStart = Pc();
    exitFor_.emplace_back();
    for (auto& b : s.body) Statement(*b);
    Emit(OC::Jmp, body);
    // Taken before Clear is emitted, so Exit For, an exhausted loop and the jump of ForEachInit
    // all pass through the clean-up.
    int exit = Pc();
    Code()[size_t(init)].d = exit;
    Code()[size_t(load)].d = bodyStart;
    Code()[size_t(skipBody)].a = exit;
    Emit(OC::Clear, state, 2);
    for (int pc : exitFor_.back()) Code()[size_t(pc)].a = exit;
    exitFor_.pop_back();
  }

  void DoStatement(const Stmt& s)
  {
    exitDo_.emplace_back();
    int top = Pc();
    if (s.cond && s.condAtTop) {
      // Placed after top, so the line is set again each time the condition is tested and not just
      // on entering the loop.
      Emit(OC::Line, s.pos.line);
      int mark = next_;
      int jf;
      if (s.isUntil) {
        R c = Expression(*s.cond, -1);
        jf = Emit(OC::JmpT, 0, c.op);
      } else {
        jf = JumpIfFalse(*s.cond);
      }
      next_ = std::max(mark, floor_);
      // A condition at the top leaves the loop like an Exit Do, so its jump joins the same list.
      exitDo_.back().push_back(jf);
    }
    for (auto& b : s.body) Statement(*b);
    if (s.cond && !s.condAtTop) {
      int mark = next_;
      R c = Expression(*s.cond, -1);
      // At the bottom the jump goes back to the start, so the sense is turned round: Until repeats
      // while the condition is false, While as long as it is true.
      Emit(s.isUntil ? OC::JmpF : OC::JmpT, top, c.op);
      next_ = std::max(mark, floor_);
    } else {
      Emit(OC::Jmp, top);
    }
    int exit = Pc();
    for (int pc : exitDo_.back()) {
      Ins& i = Code()[size_t(pc)];
      i.a = exit;
    }
    exitDo_.pop_back();
  }

  // ---- expressions ----
  R Expression(const Expr& e, int hint, uint16_t hintVt = vtVariant)
  {
    // The hint is a wish, not an order: the value may end up elsewhere, so callers compare the
    // returned op with their slot and move it if needed.
    switch (e.kind) {
    case EK::Literal: return Const(e.literal);
    case EK::Nothing: return Const(Value::Nothing());
    case EK::Me: {
      // the instance whose member runs, in a class or object module
      if (!P.meOperand) Fail(e.pos, "Invalid use of Me keyword");
      R r;
      r.op = P.meOperand;
      r.vt = vtObject;
      return r;
    }
    case EK::New: {
      int cls = ClassIndex(e.name);
      if (cls < 0) Fail(e.pos, "Invalid use of New keyword");
      int dst = hint >= 0 ? hint : Temp();
      Emit(OC::NewObject, dst, cls);
      R r;
      r.op = dst;
      r.vt = vtObject;
      return r;
    }
    case EK::Name: return NameValue(e, hint, hintVt);
    case EK::Member: return MemberValue(e, hint, hintVt);
    case EK::Call: return CallValue(e, hint, hintVt);
    case EK::Unary: {
      R a = Expression(*e.base, -1);
      // A constant operand is folded, and an error such as an overflow is reported at compile
      // time.
      if (a.known) {
        try {
          return Const(e.op == Op::Neg ? Negate(a.value) : NotOf(a.value));
        } catch (const RuntimeError& err) {
          Fail(e.pos, err.description);
        }
      }
      // The result type is known for Not on a Boolean and minus on a Double; in the other cases it
      // is left to run time.
      uint16_t rvt = (e.op == Op::Not && a.vt == vtBoolean) ? uint16_t(vtBoolean) : (e.op == Op::Neg && a.vt == vtDouble) ? uint16_t(vtDouble) : uint16_t(vtVariant);
      int dst = DstFor(hint, hintVt, rvt);
      Emit(e.op == Op::Neg ? OC::Neg : OC::Not, dst, a.op);
      R r;
      r.op = dst;
      r.vt = rvt;
      return r;
    }
    case EK::Binary: return BinaryValue(e, hint, hintVt);
    case EK::TypeOfIs: {
      R a = Expression(*e.base, -1);
      int first = Temps(2);
      Emit(OC::Move, first, a.op);
      Emit(OC::Move, first + 1, Const(Value::String(e.name)).op);
      int dst = DstFor(hint, hintVt, vtBoolean);
      Emit(OC::Builtin, dst, first, 2, 0, uint16_t(FindBuiltin("typeofis")));
      R r;
      r.op = dst;
      r.vt = vtBoolean;
      return r;
    }
    }
    Fail(e.pos, "Expected: expression");
  }

  R NameValue(const Expr& e, int hint, uint16_t hintVt)
  {
    // The order here defines what a name means: variable, own result, constant, Err, procedure,
    // built-in, and last an implicit variable.
    if (const LocalInfo* li = Lookup(e.name)) {
      if (li->isConst) {
        R r = VarR(*li);
        r.known = true;
        r.value = P.statics[size_t(OperandToStatic(li->operand))];
        return r;
      }
      return VarR(*li);
    }
    // Inside a function F the bare name reads the result so far, while F() with parentheses goes
    // through CallValue and calls it again.
    if (!fnName_.empty() && e.name == fnName_) {
      R r;
      r.op = retSlot_;
      r.vt = retVt_;
      return r;
    }
    auto c = consts_.find(e.name);
    if (c != consts_.end()) {
      auto cached = constCache_.find(e.name);
      // The static is made on first use and its operand remembered.
      if (cached == constCache_.end()) cached = constCache_.emplace(e.name, AddStatic(c->second)).first;
      R r;
      r.op = cached->second;
      r.vt = c->second.vt();
      r.known = true;
      r.value = c->second;
      return r;
    }
    if (e.name == "err") {
      // Err alone is its number
      int base = Temp();
      Emit(OC::Move, base, P.errObjectOperand);
      CallSite cs;
      cs.member = "Number";
      int dst = DstFor(hint, hintVt, vtVariant);
      Emit(OC::Invoke, dst, base, 0, Site(cs), uint16_t(InvokeKind::Get));
      R r;
      r.op = dst;
      r.vt = vtVariant;
      return r;
    }
    auto pi = P.procIndex.find(e.name);
    if (pi != P.procIndex.end()) {
      static const std::vector<ArgExpr> none;
      // A function named without parentheses is called with no arguments.
      return CallProc(pi->second, none, e.pos);
    }
    int b = FindBuiltin(e.name);
    if (b >= 0) {
      static const std::vector<ArgExpr> none;
      return CallBuiltin(b, none, e.pos, hint, hintVt);
    }
    const LocalInfo* li = Variable(e, false);
    if (!li) Fail(e.pos, "Variable not defined");
    return VarR(*li);
  }

  R MemberValue(const Expr& e, int hint, uint16_t hintVt)
  {
    if (e.base && e.base->kind == EK::Name && e.base->name == "debug" && !Lookup("debug"))
      Fail(e.pos, "Invalid use of Debug");
    int rec = RecordTypeOf(e.base.get(), e.pos);
    if (rec >= 0) {
      // Reading needs no reference: the record's operand and the field index are enough for
      // FieldGet.
      R base = e.base ? Expression(*e.base, -1) : ObjectOf(nullptr, e.pos);
      int f = FieldIndex(rec, e);
      uint16_t fvt = P.records[size_t(rec)].fieldVt[size_t(f)];
      int dst = DstFor(hint, hintVt, fvt);
      Emit(OC::FieldGet, dst, base.op, f);
      R r;
      r.op = dst;
      r.vt = fvt;
      r.rec = P.records[size_t(rec)].fieldRecord[size_t(f)];
      return r;
    }
    static const std::vector<ArgExpr> none;
    return InvokeCall(e.base.get(), e.display, none, InvokeKind::Get, e.pos, -1);
  }

  R CallValue(const Expr& e, int hint, uint16_t hintVt)
  {
    const Expr& callee = *e.base;
    if (callee.kind == EK::Name) {
      const LocalInfo* li = Lookup(callee.name);
      if (li && !li->isConst) {
        // Parentheses after an Object variable read its default member with these arguments.
        if (li->vt == vtObject) return InvokeCall(&callee, "", e.args, InvokeKind::Get, e.pos, -1);
        if (!(li->vt & vtArray) && li->vt != vtVariant) Fail(e.pos, "Expected: array");
        LocalInfo copy = *li;
        int first = Subscripts(e.args, e.pos);
        int dst = Temp();
        Emit(OC::IndexGet, dst, copy.operand, first, 0, uint16_t(e.args.size()));
        R r;
        r.op = dst;
        // The element's type is the array's type without the array bit; for a Variant it is
        // unknown until run time.
        r.vt = copy.vt == vtVariant ? uint16_t(vtVariant) : uint16_t(copy.vt & ~vtArray);
        r.rec = copy.rec;
        return r;
      }
      if (!fnName_.empty() && callee.name == fnName_ && e.args.empty() && false) {}
      auto pi = P.procIndex.find(callee.name);
      if (pi != P.procIndex.end()) {
        if (P.procs[size_t(pi->second)].kind == ProcDecl::Sub) Fail(callee.pos, "Expected: Function or variable");
        return CallProc(pi->second, e.args, callee.pos);
      }
      int b = FindBuiltin(callee.name);
      if (b >= 0) return CallBuiltin(b, e.args, callee.pos, hint, hintVt);
      if (callee.name == "err") Fail(callee.pos, "Wrong number of arguments or invalid property assignment");
      if (!allowImplicit_) Fail(callee.pos, "Sub or Function not defined");
      Fail(callee.pos, "Sub or Function not defined");
    }
    if (callee.kind == EK::Member) {
      int rec = RecordTypeOf(callee.base.get(), callee.pos);
      if (rec >= 0) {
        // The array is fetched from the record as a value first and then indexed.
        R arr = MemberValue(callee, -1, vtVariant);
        int first = Subscripts(e.args, e.pos);
        int dst = Temp();
        Emit(OC::IndexGet, dst, arr.op, first, 0, uint16_t(e.args.size()));
        R r;
        r.op = dst;
        r.vt = arr.vt == vtVariant ? uint16_t(vtVariant) : uint16_t(arr.vt & ~vtArray);
        return r;
      }
      return InvokeCall(callee.base.get(), callee.display, e.args, InvokeKind::Get, e.pos, -1);
    }
    // (expr)(i): index into the value
    R v = Expression(callee, -1);
    int first = Subscripts(e.args, e.pos);
    int dst = Temp();
    Emit(OC::IndexGet, dst, v.op, first, 0, uint16_t(e.args.size()));
    R r;
    r.op = dst;
    return r;
  }

  // A chain of operators (a + b + c ..., as long as a line may hold) leans
  // left: its left edge is walked, not recursed, one operator at a time.
  R BinaryValue(const Expr& e, int hint, uint16_t hintVt)
  {
    // Outermost operator first: for a + b + c the list holds the second + and then the first, so
    // the loop below runs from the back to evaluate left to right.
    std::vector<const Expr*> chain;
    for (const Expr* x = &e; x->kind == EK::Binary; x = x->base.get())
      chain.push_back(x);
    R l = Expression(*chain.back()->base, -1);
    // Texts joined by & one after another are folded into one text,
    // appended in place: one constant, however many texts the line joins.
    std::string text;
    bool folding = false;  // l stands for text
    // Turns the collected text into one constant. It must run before l is used as an operand,
    // since l is out of date while folding is on.
    auto settle = [&] {
      if (!folding) return;
      l = Const(Value::String(std::move(text)));
      text.clear();
      folding = false;
    };
    auto isText = [](const R& x) { return x.known && x.value.vt() == vtString; };
    // The temporaries from here on belong to the chain: a join's partial
    // text goes into the temporary that held the last one, and what the
    // right operand took is free again, so a long line of joins holds one
    // partial text rather than one per join.
    const int mark = next_;
    for (size_t i = chain.size(); i-- > 0;) {
      R r = Expression(*chain[i]->right, -1);
      // Folding goes on as long as everything so far is text. "a" & "b" & x collects "ab", then
      // settles and joins it with x at run time.
      if (chain[i]->op == Op::Concat && isText(r) && (folding || isText(l))) {
        if (!folding) text = l.value.Str();
        folding = true;
        text += r.value.Str();
        continue;
      }
      settle();
      // The hint goes to the last operator alone. In x = a + b + x, an earlier step writing a + b
      // into x would destroy the x that is still to be read.
      if (i == 0) {
        l = Operator(*chain[i], l, r, hint, hintVt);
      } else if (chain[i]->op == Op::Concat && !l.known && l.op >= mark) {
        l = Operator(*chain[i], l, r, l.op, vtVariant);
        if (!l.known && l.op >= mark) next_ = l.op + 1;
      } else {
        l = Operator(*chain[i], l, r, -1, vtVariant);
      }
    }
    settle();
    return l;
  }

  // One operator over its operands' values.
  R Operator(const Expr& e, R l, R r, int hint, uint16_t hintVt)
  {
    if (l.known && r.known && e.op != Op::Is && e.op != Op::Like) {
      try {
        Value v;
        bool done = true;
        switch (e.op) {
        case Op::Add: v = Arith(BinOp::Add, l.value, r.value); break;
        case Op::Sub: v = Arith(BinOp::Sub, l.value, r.value); break;
        case Op::Mul: v = Arith(BinOp::Mul, l.value, r.value); break;
        case Op::Concat: v = Arith(BinOp::Concat, l.value, r.value); break;
        // Other operators on constants are compiled as usual and computed at run time.
        default: done = false;
        }
        if (done) return Const(v);
      } catch (const RuntimeError&) {
        // left to run time, where the error has its place
      }
    }
    R out;
    auto dstOf = [&](uint16_t vt) {
      out.op = DstFor(hint, hintVt, vt);
      out.vt = vt;
      return out.op;
    };
    auto typed = [&](OC op, uint16_t vt) {
      Emit(op, dstOf(vt), l.op, r.op);
      return out;
    };
    switch (e.op) {
    case Op::Add: case Op::Sub: case Op::Mul: case Op::And: case Op::Or: case Op::Xor: {
      bool logic = e.op == Op::And || e.op == Op::Or || e.op == Op::Xor;
      // One Long and another whole number are computed as Longs. Two Integers are handled further
      // down, and two Bytes take the generic way.
      if ((l.vt == vtLong && IsWhole(r.vt)) || (r.vt == vtLong && IsWhole(l.vt)) ||
          (logic && IsWhole(l.vt) && IsWhole(r.vt) && (l.vt == vtLong || r.vt == vtLong))) {
        if (l.vt != vtLong) l = AsLong(l);
        // A constant on the right becomes part of the instruction: n + 1 is AddLK with c = 1. For
        // 1 + n the constant is on the left and AddL is used.
        if (r.known && IsWhole(r.vt) && (e.op == Op::Add || e.op == Op::Sub || e.op == Op::And)) {
          int32_t k = ToLong(r.value);
          Emit(e.op == Op::Add ? OC::AddLK : e.op == Op::Sub ? OC::SubLK : OC::AndLK, dstOf(vtLong), l.op, k);
          return out;
        }
        if (r.vt != vtLong) r = AsLong(r);
        switch (e.op) {
        case Op::Add: return typed(OC::AddL, vtLong);
        case Op::Sub: return typed(OC::SubL, vtLong);
        case Op::Mul: return typed(OC::MulL, vtLong);
        case Op::And: return typed(OC::AndL, vtLong);
        case Op::Or: return typed(OC::OrL, vtLong);
        default: return typed(OC::XorL, vtLong);
        }
      }
      // Two Integers give an Integer and are not widened to Long.
      if (!logic && l.vt == vtInteger && r.vt == vtInteger) {
        return typed(e.op == Op::Add ? OC::AddI : e.op == Op::Sub ? OC::SubI : OC::MulI, vtInteger);
      }
      // A Single is let in here if the other side is a Double; two Singles use the generic Bin.
      if (!logic && IsSimpleNumber(l.vt) && IsSimpleNumber(r.vt) && (l.vt == vtDouble || r.vt == vtDouble)) {
        if (l.vt != vtDouble) l = AsDouble(l);
        if (r.vt != vtDouble) r = AsDouble(r);
        return typed(e.op == Op::Add ? OC::AddD : e.op == Op::Sub ? OC::SubD : OC::MulD, vtDouble);
      }
      BinOp bo = e.op == Op::Add ? BinOp::Add : e.op == Op::Sub ? BinOp::Sub : e.op == Op::Mul ? BinOp::Mul
               : e.op == Op::And ? BinOp::And : e.op == Op::Or ? BinOp::Or : BinOp::Xor;
      // A logical operator on two Booleans gives a Boolean; other pairs get their type at run
      // time.
      Emit(OC::Bin, dstOf((l.vt == vtBoolean && r.vt == vtBoolean && logic) ? uint16_t(vtBoolean) : uint16_t(vtVariant)), l.op, r.op, 0, uint16_t(bo));
      return out;
    }
    case Op::Div:
      // The slash divides as Double even for whole numbers, so 7 / 2 is 3.5.
      if (IsSimpleNumber(l.vt) && IsSimpleNumber(r.vt) && l.vt != vtSingle && r.vt != vtSingle) {
        if (l.vt != vtDouble) l = AsDouble(l);
        if (r.vt != vtDouble) r = AsDouble(r);
        return typed(OC::DivD, vtDouble);
      }
      Emit(OC::Bin, dstOf(vtVariant), l.op, r.op, 0, uint16_t(BinOp::Div));
      return out;
    case Op::IntDiv: case Op::Mod: case Op::Pow: case Op::Eqv: case Op::Imp: {
      BinOp bo = e.op == Op::IntDiv ? BinOp::IntDiv : e.op == Op::Mod ? BinOp::Mod : e.op == Op::Pow ? BinOp::Pow
               : e.op == Op::Eqv ? BinOp::Eqv : BinOp::Imp;
      Emit(OC::Bin, dstOf(e.op == Op::Pow ? uint16_t(vtDouble) : uint16_t(vtVariant)), l.op, r.op, 0, uint16_t(bo));
      return out;
    }
    case Op::Concat:
      // With a Variant operand the type stays open, since a Variant may hold Null and joining two
      // Nulls gives Null.
      Emit(OC::Bin, dstOf((l.vt != vtVariant && r.vt != vtVariant) ? uint16_t(vtString) : uint16_t(vtVariant)), l.op, r.op, 0, uint16_t(BinOp::Concat));
      return out;
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
      // Smaller whole numbers are widened, so one instruction compares them all.
      if (IsWhole(l.vt) && IsWhole(r.vt)) {
        if (l.vt != vtLong) l = AsLong(l);
        if (r.vt != vtLong) r = AsLong(r);
        Emit(OC::CmpL, dstOf(vtBoolean), l.op, r.op, 0, uint16_t(e.op));
        return out;
      }
      if (IsSimpleNumber(l.vt) && IsSimpleNumber(r.vt) && l.vt != vtSingle && r.vt != vtSingle) {
        if (l.vt != vtDouble) l = AsDouble(l);
        if (r.vt != vtDouble) r = AsDouble(r);
        Emit(OC::CmpD, dstOf(vtBoolean), l.op, r.op, 0, uint16_t(e.op));
        return out;
      }
      // Comparing with Null gives Null, so the result is typed Boolean only when neither side is a
      // Variant.
      Emit(OC::Cmp, dstOf((l.vt != vtVariant && r.vt != vtVariant) ? uint16_t(vtBoolean) : uint16_t(vtVariant)), l.op, r.op, 0, uint16_t(e.op));
      return out;
    case Op::Like:
      Emit(OC::LikeOp, dstOf(vtVariant), l.op, r.op);
      return out;
    case Op::Is:
      Emit(OC::IsOp, dstOf(vtBoolean), l.op, r.op);
      return out;
    default:
      Fail(e.pos, "Expected: expression");
    }
  }
};

}  // namespace

// Returns false and fills error at the first syntax error; error is left alone on success.
// Exceptions other than Failure are passed on to the caller.
bool CompileModule(const ModuleAst& ast, Program& program, SyntaxError& error,
                   const std::vector<std::pair<std::string, Value>>& constants,
                   const std::vector<std::string>& typeNames)
{
  try {
    Compiler c(program, constants, typeNames);
    c.Module(ast);
    return true;
  } catch (const Failure& f) {
    error = f.e;
    return false;
  }
}

// Compiles against a program that CompileModule has filled: new constants and call sites are
// appended to it, while the instructions go into out. No host type names are passed, so such a
// type is unknown in a snippet.
bool CompileSnippet(Program& program, const Proc* scope, const Expr* expr, const Block* block, Proc& out,
                    SyntaxError& error, const std::vector<std::pair<std::string, Value>>& constants)
{
  try {
    Compiler c(program, constants, {});
    // module names stay visible
    c.Snippet(scope, expr, block, out);
    return true;
  } catch (const Failure& f) {
    error = f.e;
    return false;
  }
}

}  // namespace basic
