// The compiled form: register instructions over typed frame slots.
// An operand >= 0 is a slot of the running frame; < 0 is module storage
// (globals, constants, static locals) at index ~operand.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "basic/Ast.h"
#include "basic/Value.h"

namespace basic {

enum class OC : uint16_t {
  Nop,
  Line,        // a = line: a statement starts
  Move,        // a <- b
  MoveConv,    // a <- b converted to x
  MoveObj,     // a <- b, which must be an object (Set)
  Clear,       // a .. a+b-1 <- Empty / their default (x: 1 = keep types from proc init)
  Bin,         // a <- b (x: BinOp) c
  Cmp,         // a <- b (x: Op) c, Boolean or Null
  LikeOp,      // a <- b Like c
  IsOp,        // a <- b Is c
  Neg, Not,    // a <- op b
  AddL, SubL, MulL, AndL, OrL, XorL, AddLK, SubLK, AndLK,  // Long, K: c immediate
  AddI, SubI, MulI,                                     // Integer
  AddD, SubD, MulD, DivD,                               // Double
  CmpL, CmpD,  // a <- b (x: Op) c, Boolean
  ConvL, ConvD,  // a <- b as Long / Double (numeric static types only)
  Append,      // a <- a & b (in place)
  Jmp,         // goto a
  JmpF, JmpT,  // if (not) b goto a
  JCmpL, JCmpD, JCmpG,  // if not (b x c) goto a
  JCmpLK,      // if not (b x immediate c) goto a
  ForInitL,    // a = counter, b = limit, c = step; d = exit pc
  ForNextL,    // same; jumps to x... body pc in d
  ForInitG, ForNextG,
  ForEachInit,  // a = state (items, index at a+1), b = collection, d = exit pc
  ForEachNext,  // a = state, b = variable, d = body pc; x: 1 = store as object
  Call,        // a = proc, b = frame base
  Ret,
  Builtin,     // a = dst, b = first arg, c = count, x = function
  Invoke,      // a = dst, b = object slot (args follow), c = count, d = call site, x = InvokeKind
  IndexGet,    // a = dst, b = array, c = first subscript, x = count
  IndexSet,    // a = array, b = value, c = first subscript, x = count, d = vt (conversion)
  FieldGet,    // a = dst, b = record, c = field
  FieldSet,    // a = record, b = value, c = field, d = vt
  RefSlot,     // a <- reference to b
  RefIndex,    // a <- reference to element (*b)(c.., x subscripts)
  RefField,    // a <- reference to field c of *b
  LoadRef,     // a <- *b
  StoreRef,    // *a <- b converted to d (vtVariant keeps)
  ReDim,       // a = array, c = first bound pair, x = dims, d = vt | preserve << 16; b = record type
  Erase,       // a
  OnError,     // x = mode, a = handler pc
  Resume,      // x = mode, a = label pc
  End,
  Stop,
  Print,       // b = first item, c = count, d = call site (separators)
  NewRecord,   // a <- a new record of type b
  CheckObj,    // b must hold an object or Nothing (With)
  ErrRaise,    // raises error 5 etc.: a = number
  GoSub,       // goto a, coming back to the next instruction at RetSub
  RetSub,      // back to where the last GoSub of this procedure came from
  FixLen,      // a <- a as text of exactly b characters (padded with blanks)
  External,    // calls the shared library function a (Declare) with the frame's parameters
  NewObject,   // a <- a new instance of class module b
};

struct Ins {
  OC op;
  uint16_t x = 0;
  int32_t a = 0, b = 0, c = 0, d = 0;
};

struct CallSite {
  std::string member;                 // as written
  std::vector<std::string> argNames;  // named arguments, "" for positional
  std::string seps;                   // Print separators
};

struct LocalInfo {
  std::string name;     // lower case
  std::string display;
  int operand = 0;
  uint16_t vt = vtVariant;
  int rec = -1;  // record type of records and arrays of records
  bool isArray = false;
  bool isConst = false;
  int fixedLength = 0;  // String * n: every store pads with blanks or cuts to n
};

struct ParamInfo {
  uint16_t vt = vtVariant;
  bool byVal = false;
  bool optional = false;
  bool paramArray = false;
  bool isArray = false;
  int recordType = -1;
  int defaultOperand = 0;  // module storage of the default value; 0: none
  bool hasDefault = false;
  std::string name;
};

struct Proc {
  std::string name;     // lower case
  std::string display;
  ProcDecl::Kind kind = ProcDecl::Sub;
  int line = 0;
  int endLine = 0;
  std::vector<ParamInfo> params;
  uint16_t returnVt = vtVariant;
  int returnRecord = -1;
  int frameSize = 0;
  std::vector<Value> init;       // defaults of slots initFrom .. frameSize-1
  int initFrom = 0;
  std::vector<Ins> code;
  std::vector<LocalInfo> locals;
  std::vector<std::pair<int, int>> linePcs;  // (line, pc of its Line instruction)
  bool compiled = false;
  int NumParams() const { return int(params.size()); }
};

struct RecordType {
  std::string name;
  std::string display;
  std::vector<std::string> fields;  // lower case
  std::vector<uint16_t> fieldVt;
  std::vector<int> fieldRecord;
  std::vector<Value> defaults;
};

// A function of a shared library named by Declare; found at its first call.
struct External {
  std::string lib;
  std::string entry;
  void* fn = nullptr;
  void* handle = nullptr;
};

struct Program {
  ~Program();
  std::vector<Proc> procs;
  std::vector<External> externals;
  std::vector<std::string> classNames;  // the class modules New can make, lower case ("" for object modules)
  // Dim x As New C at module level: (module storage index, class index), made before the first run
  std::vector<std::pair<int, int>> newGlobals;
  bool classModule = false;  // a class or object module: Me names the instance whose member runs
  int meOperand = 0;         // module storage of Me (0: none)
  std::map<std::string, int> procIndex;
  std::vector<Value> statics;        // module storage
  std::vector<LocalInfo> globals;
  std::vector<RecordType> records;
  std::vector<CallSite> sites;
  bool textCompare = false;
  int optionBase = 0;
  bool optionExplicit = false;
  int errObjectOperand = 0;
};

int OperandToStatic(int operand);
inline int StaticOperand(int index) { return -1 - index; }

// Compiles the module; false with the error.
bool CompileModule(const ModuleAst& ast, Program& program, SyntaxError& error,
                   const std::vector<std::pair<std::string, Value>>& constants,
                   const std::vector<std::string>& typeNames);
// Compiles an expression (or statements) as a procedure that runs on the
// slots of `scope` (null: the module), for watches and the immediate window.
bool CompileSnippet(Program& program, const Proc* scope, const Expr* expr, const Block* block, Proc& out,
                    SyntaxError& error, const std::vector<std::pair<std::string, Value>>& constants);

// Built-in functions.
struct BuiltinInfo {
  const char* name;
  int minArgs;
  int maxArgs;  // -1: any
  uint16_t resultVt;
};
int FindBuiltin(const std::string& lowerName);
const BuiltinInfo& BuiltinAt(int id);

}  // namespace basic
