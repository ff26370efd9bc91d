/*
 * Runs compiled Basic procedures and gives a host the means to start, pause, step, inspect and end
 * them. An Engine turns source text into a Program and puts a Machine on top of it; the Machine
 * executes the instructions in Loop, on one fixed array of values where the frames of nested calls
 * overlap. Script errors travel as RuntimeError exceptions: Loop catches them and HandleError
 * either finds a frame with an error handler or ends the run. Long loops poll the clock, and there
 * the host gets its turn and its requests to pause or end take effect. The Machine refers to the
 * Program's storage, so it has to be destroyed first.
 */
#include "basic/Machine.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "basic/ComBridge.h"
#include "basic/Convert.h"

namespace basic {

namespace {
// 262144 values for all frames of a machine together. The array is sized once, since frames and
// ByRef references hold plain pointers into it.
constexpr size_t kStackSlots = 1 << 18;
// 16384 nested calls. Small procedures reach this limit before the slots run out, large ones the
// other way round, so OC::Call tests both.
constexpr size_t kMaxFrames = 1 << 14;
// Runs of script code started from outside the interpreter's loop (a
// class's member called through its object, from a member of another)
// nest on the thread's stack: past this many the call is "Out of stack
// space", as the interpreter's own calls are past kMaxFrames.
constexpr int kMaxNestedRuns = 200;
// Counted over all machines of the thread, because they share its native stack; CallProc raises
// and lowers it.
thread_local int t_nestedRuns = 0;
// Instructions between looks at the clock: few enough that the yields stay
// 20 ms apart also where each instruction is slow (a loaded or checked build).
constexpr int kBudget = 1024;
// At 16 ticks each, 64 built-ins use up a budget of 1024, and the next jump back or call then
// polls.
constexpr int kBuiltinTicks = 16;

std::string LowerCase(std::string s)
{
  // The cast matters: tolower is undefined for negative values, which a plain char holds for the
  // bytes of non-ASCII text.
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Turns a three-way result (negative, zero, positive) into the answer for one operator. The result
// 2, by which CompareValues reports a Null, must be sorted out by the caller beforehand, or it
// would pass for "greater". An op that is none of the five listed counts as Ge.
inline bool CmpResult(int c, uint16_t op)
{
  switch (Op(op)) {
  case Op::Eq: return c == 0;
  case Op::Ne: return c != 0;
  case Op::Lt: return c < 0;
  case Op::Le: return c <= 0;
  case Op::Gt: return c > 0;
  default: return c >= 0;
  }
}

// The same choice as CmpResult for operands whose type is already known, without the detour
// through a three-way result.
template <class T>
inline bool CmpT(T a, T b, uint16_t op)
{
  switch (Op(op)) {
  case Op::Eq: return a == b;
  case Op::Ne: return a != b;
  case Op::Lt: return a < b;
  case Op::Le: return a <= b;
  case Op::Gt: return a > b;
  default: return a >= b;
  }
}

// Callers compute in 64 bits, where the sum, difference or product of two Longs fits: 2147483647 +
// 1 arrives as 2147483648 and raises Overflow instead of wrapping.
inline int32_t CheckedLong(int64_t v)
{
  if (v < INT32_MIN || v > INT32_MAX) Raise(errOverflow);
  return int32_t(v);
}

// Typed Integers do not widen: 200 * 200 arrives as 40000 and raises Overflow, while the same
// product of two Variants becomes a Long in OC::Bin.
inline int16_t CheckedInteger(int32_t v)
{
  if (v < -32768 || v > 32767) Raise(errOverflow);
  return int16_t(v);
}

// Catches both an infinite result and a NaN, so typed arithmetic does not store either.
inline double CheckedDouble(double v)
{
  if (!std::isfinite(v)) Raise(errOverflow);
  return v;
}
}  // namespace

// The handles come from CallExternal, which opens a library at the first call; a declared function
// that was not called has none to close.
Program::~Program()
{
  for (External& x : externals)
    if (x.handle) ::dlclose(x.handle);
}

// Declared functions take whole numbers, texts (as pointers to their UTF-8
// characters), Doubles and Singles, by value or, for numbers, by reference
// (a pointer to the number, which comes back changed), and give back a
// number, a text or nothing. The calling convention passes whole numbers and
// pointers in the integer registers and floating-point numbers in the vector
// registers, each kind in its own order: a call through a prototype of six
// integer and eight floating-point parameters reaches any function of at
// most that many of each kind.
namespace {
constexpr int kIntRegs = 6;
constexpr int kFloatRegs = 8;

// A Single travels in the low half of its vector register.
double SingleBits(float f)
{
  double d = 0;
  // The bits are copied as they are. A cast to double would convert the number to another bit
  // pattern, and a callee that reads a float from the low half would get a wrong value.
  std::memcpy(&d, &f, sizeof f);
  return d;
}
}  // namespace

// Calls a declared function from its own frame: fp[0] to fp[np - 1] are the arguments and fp[np]
// takes the result. The library and entry point are looked up at the first call and kept in x.
// Arguments are sorted into two register arrays, the call goes through a prototype chosen by the
// return type, and ByRef numbers are then written back.
void CallExternal(External& x, const Proc& p, Value* fp)
{
  if (!x.fn) {
    if (!x.handle) {
      std::vector<std::string> names = {x.lib};
      // A bare name is tried in three forms: "m" as "m", "m.so" and "libm.so". A name with a slash
      // or with ".so" anywhere in it, such as "libm.so.6", is tried just as written.
      if (x.lib.find('/') == std::string::npos && x.lib.find(".so") == std::string::npos) {
        names.push_back(x.lib + ".so");
        names.push_back("lib" + x.lib + ".so");
      }
      for (const std::string& n : names)
        if ((x.handle = ::dlopen(n.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
      if (!x.handle) throw RuntimeError(53, "File not found: " + x.lib);
    }
    // If the entry point is not found the handle stays open, so a later call goes straight to this
    // lookup.
    x.fn = ::dlsym(x.handle, x.entry.c_str());
    if (!x.fn) throw RuntimeError(453, "Can't find DLL entry point " + x.entry + " in " + x.lib);
  }
  const int np = p.NumParams();
  intptr_t a[kIntRegs] = {0, 0, 0, 0, 0, 0};
  double d[kFloatRegs] = {0, 0, 0, 0, 0, 0, 0, 0};
  int ni = 0, nd = 0;
  // These vectors get their full size before the loop. The registers receive addresses inside
  // them, and growing them later would move the elements and leave those addresses dangling.
  std::vector<std::string> texts(static_cast<size_t>(np));
  // numbers passed by reference live here during the call
  std::vector<int64_t> wholes(size_t(np), 0);
  std::vector<double> doubles(size_t(np), 0);
  std::vector<float> singles(size_t(np), 0);
  auto intArg = [&](intptr_t v) {
    // A seventh whole number or pointer has no register left in the prototype, so it raises error
    // 49 before anything is called. ByRef numbers count here too, as they travel as pointers.
    if (ni == kIntRegs) throw RuntimeError(49, "Bad DLL calling convention");
    a[ni++] = v;
  };
  auto floatArg = [&](double v) {
    if (nd == kFloatRegs) throw RuntimeError(49, "Bad DLL calling convention");
    d[nd++] = v;
  };
  for (int i = 0; i < np; ++i) {
    const Value* v = &fp[i];
    // A ByRef argument slot holds a reference to the caller's variable; the value is read from
    // there.
    if (Value* r = v->RefPtr()) v = r;
    const ParamInfo& pi = p.params[size_t(i)];
    uint16_t vt = pi.vt;
    // A Variant goes by what it holds now: a String as text, a Double or Single as Double, and
    // anything else must convert to a Long.
    if (vt == vtVariant) vt = v->IsString() ? uint16_t(vtString) : v->vt() == vtDouble || v->vt() == vtSingle ? uint16_t(vtDouble) : uint16_t(vtLong);
    // A text is passed as a pointer to its characters in either case, so ByRef adds no second
    // level of pointer.
    const bool byRef = !pi.byVal && vt != vtString;
    switch (vt) {
    case vtString:
      texts[size_t(i)] = ToStr(*v);
      intArg(reinterpret_cast<intptr_t>(texts[size_t(i)].c_str()));
      break;
    case vtLong: case vtInteger: case vtBoolean: case vtByte:
      if (byRef) {
        // The slot has 64 bits, so a callee that writes a 64-bit integer through the pointer stays
        // inside it. The write-back reads its low 32 bits.
        wholes[size_t(i)] = ToLong(*v);
        intArg(reinterpret_cast<intptr_t>(&wholes[size_t(i)]));
      } else {
        intArg(ToLong(*v));
      }
      break;
    case vtDouble:
      doubles[size_t(i)] = ToDouble(*v);
      if (byRef) intArg(reinterpret_cast<intptr_t>(&doubles[size_t(i)]));
      else floatArg(doubles[size_t(i)]);
      break;
    case vtSingle:
      singles[size_t(i)] = float(ToDouble(*v));
      if (byRef) intArg(reinterpret_cast<intptr_t>(&singles[size_t(i)]));
      else floatArg(SingleBits(singles[size_t(i)]));
      break;
    default:
      throw RuntimeError(49, "Bad DLL calling convention");
    }
  }
  const bool returns = p.kind == ProcDecl::Function;
  const uint16_t rvt = returns ? p.returnVt : uint16_t(vtEmpty);
  // Tested before the call, so that an unsupported return type raises its error without the
  // function having run and had its effects.
  if (returns && rvt != vtLong && rvt != vtInteger && rvt != vtBoolean && rvt != vtString && rvt != vtVariant &&
      rvt != vtDouble && rvt != vtSingle)
    throw RuntimeError(49, "Bad DLL calling convention");
  using IntFn = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, double, double, double,
                             double, double, double, double, double);
  using DoubleFn = double (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, double, double, double,
                              double, double, double, double, double);
  using SingleFn = float (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, double, double, double,
                             double, double, double, double, double);
  intptr_t r = 0;
  double rd = 0;
  // The return type decides where the caller looks for the result: whole numbers and pointers come
  // back in an integer register, floating-point numbers in a vector register, and a float is laid
  // out differently there from a double. Hence three prototypes with the same parameters.
  // Registers that no argument uses are passed as zero.
  if (rvt == vtDouble)
    rd = reinterpret_cast<DoubleFn>(x.fn)(a[0], a[1], a[2], a[3], a[4], a[5], d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
  else if (rvt == vtSingle)
    rd = reinterpret_cast<SingleFn>(x.fn)(a[0], a[1], a[2], a[3], a[4], a[5], d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
  else
    r = reinterpret_cast<IntFn>(x.fn)(a[0], a[1], a[2], a[3], a[4], a[5], d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
  // numbers passed by reference come back
  for (int i = 0; i < np; ++i) {
    const ParamInfo& pi = p.params[size_t(i)];
    // Goes by the declared type, not by the one chosen for the call: texts and Variants get
    // nothing written back.
    if (pi.byVal || (pi.vt != vtLong && pi.vt != vtInteger && pi.vt != vtBoolean && pi.vt != vtByte &&
                     pi.vt != vtDouble && pi.vt != vtSingle))
      continue;
    // With a reference in the slot the caller's variable changes directly; otherwise the slot
    // itself takes the new value.
    Value* target = fp[i].RefPtr() ? fp[i].RefPtr() : &fp[i];
    switch (pi.vt) {
    case vtDouble: *target = Value::Double(doubles[size_t(i)]); break;
    case vtSingle: *target = Value::Single(singles[size_t(i)]); break;
    // Cut to the low 16 bits without an overflow check: 70000 written by the callee becomes 4464.
    case vtInteger: *target = Value::Integer(int16_t(int32_t(wholes[size_t(i)]))); break;
    case vtBoolean: *target = Value::Boolean(int32_t(wholes[size_t(i)]) != 0); break;
    // The mask keeps the number within 0 to 255, so the conversion cannot overflow: 300 becomes
    // 44.
    case vtByte: *target = ConvertTo(Value::Long(int32_t(wholes[size_t(i)]) & 0xff), vtByte); break;
    default: *target = Value::Long(int32_t(wholes[size_t(i)])); break;
    }
  }
  if (!returns) return;
  Value& out = fp[np];
  switch (rvt) {
  case vtString: {
    const char* text = reinterpret_cast<const char*>(r);
    // The characters are copied and the callee's pointer is not freed here. A null pointer gives
    // an empty text.
    out = Value::String(text ? std::string(text) : std::string());
    break;
  }
  case vtDouble: out = Value::Double(rd); break;
  case vtSingle: out = Value::Single(float(rd)); break;
  case vtInteger: out = Value::Integer(int16_t(r)); break;
  // Only the low 32 bits are tested, because a function that returns a 32-bit int leaves the upper
  // half of the register undefined.
  case vtBoolean: out = Value::Boolean(int32_t(r) != 0); break;
  default: out = Value::Long(int32_t(r)); break;
  }
}

// Numbers not listed, 49 and 453 among them, get the general text, so code that raises those has
// to bring its own description.
std::string ErrorText(int32_t n)
{
  switch (n) {
  case 3: return "Return without GoSub";
  case 5: return "Invalid procedure call or argument";
  case 6: return "Overflow";
  case 7: return "Out of memory";
  case 9: return "Subscript out of range";
  case 10: return "This array is fixed or temporarily locked";
  case 11: return "Division by zero";
  case 13: return "Type mismatch";
  case 14: return "Out of string space";
  case 18: return "User interrupt occurred";
  case 20: return "Resume without error";
  case 28: return "Out of stack space";
  case 35: return "Sub or Function not defined";
  case 53: return "File not found";
  case 91: return "Object variable or With block variable not set";
  case 92: return "For loop not initialized";
  case 94: return "Invalid use of Null";
  case 424: return "Object required";
  case 429: return "ActiveX component can't create object";
  case 438: return "Object doesn't support this property or method";
  case 440: return "Automation error";
  case 449: return "Argument not optional";
  case 450: return "Wrong number of arguments or invalid property assignment";
  default: return "Application-defined or object-defined error";
  }
}

// Serves the script's Err object. Names are matched without regard to case, and an empty name
// stands for Number, the default member. For an assignment the new value is the last argument. An
// unknown member raises errNoSuchMember.
Value ErrObject::Invoke(const std::string& name, InvokeKind kind, std::vector<Arg>& args)
{
  std::string n = LowerCase(name);
  bool put = kind == InvokeKind::Put;
  // An argument left out and one passed as Missing both come back as null, so the code below needs
  // one test for either.
  auto arg = [&](size_t i) -> const Value* {
    if (i < args.size() && !args[i].value.IsMissing()) return &args[i].value;
    return nullptr;
  };
  if (n.empty() || n == "number") {
    // The standard text is filled in only where no description is set: after Clear, setting 11
    // brings "Division by zero", and setting 13 afterwards keeps that text.
    if (put) { number = ToLong(args.back().value); if (description.empty()) description = ErrorText(number); return {}; }
    return Value::Long(number);
  }
  if (n == "description") { if (put) { description = ToStr(args.back().value); return {}; } return Value::String(description); }
  if (n == "source") { if (put) { source = ToStr(args.back().value); return {}; } return Value::String(source); }
  if (n == "helpfile") { if (put) { helpFile = ToStr(args.back().value); return {}; } return Value::String(helpFile); }
  if (n == "helpcontext") { if (put) { helpContext = ToLong(args.back().value); return {}; } return Value::Long(helpContext); }
  if (n == "lastdllerror") return Value::Long(0);
  if (n == "erl") return Value::Long(erl);
  if (n == "clear") { Clear(); return {}; }
  if (n == "raise") {
    // Raise Number, [Source], [Description], [HelpFile], [HelpContext], by position or by name
    const Value* vals[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    static const char* names[5] = {"number", "source", "description", "helpfile", "helpcontext"};
    // Advances for an omitted positional argument too: in Raise 5, , "x" the empty place takes the
    // source's turn, so "x" lands on the description. Named arguments do not move it.
    size_t pos = 0;
    for (size_t i = 0; i < args.size(); ++i) {
      if (!args[i].name.empty()) {
        for (int k = 0; k < 5; ++k) if (LowerCase(args[i].name) == names[k]) vals[k] = arg(i);
      } else if (pos < 5) {
        vals[pos++] = arg(i);
      }
    }
    if (!vals[0]) Raise(errArgNotOptional);
    int32_t num = ToLong(*vals[0]);
    // Numbers from 1 to 65535 pass, and so do negative ones, whose upper 16 bits are not all zero.
    // 0 and 70000 both raise errInvalidCall.
    if (num <= 0 || num > 65535) {
      if (num >= 0 || (uint32_t(num) & 0xFFFF0000u) == 0) Raise(errInvalidCall);
    }
    // Without a description, raising the current number again keeps the current text, so a handler
    // that does Err.Raise Err.Number passes the original message on. Another number gets its
    // standard text.
    RuntimeError e(num, vals[2] ? ToStr(*vals[2]) : (num == number && !description.empty() ? description : ErrorText(num)),
                   vals[1] ? ToStr(*vals[1]) : std::string(), vals[4] ? ToLong(*vals[4]) : 0,
                   vals[3] ? ToStr(*vals[3]) : std::string());
    throw e;
  }
  Raise(errNoSuchMember);
}

// Binds the machine to a compiled program and puts a new Err object in the static slot that the
// compiled code reads it from. err_ stays a bare pointer, good for as long as that slot holds the
// object.
Machine::Machine(Engine& engine, Program& program) : E(engine), P(program)
{
  // Not resized again after this: each frame's fp and each reference to a local is a pointer into
  // this storage.
  stack_.resize(kStackSlots);
  frames_.reserve(64);
  err_ = new ErrObject;
  P.statics[size_t(OperandToStatic(P.errObjectOperand))] = Value::Obj(err_);
  err_->Release();  // held by the module storage
}

Machine::~Machine() = default;

void Machine::SetBreakpoints(const std::vector<int>& lines)
{
  bp_.assign(1, 0);
  anyBp_ = false;
  for (int l : lines) {
    if (l <= 0) continue;
    if (size_t(l) >= bp_.size()) bp_.resize(size_t(l) + 1, 0);
    bp_[size_t(l)] = 1;
    anyBp_ = true;
  }
  // debug_ sums up the reasons for a closer look at each Line. While it is false, Line costs a
  // single test.
  debug_ = anyBp_ || stepMode_ || pauseRequested_;
}

// Modes: 0 runs freely, 1 stops at the next statement, 2 at the next one no deeper than now, 3 at
// the next one in a caller. The depth is taken here, so call this while the frames still stand as
// they did at the stop.
void Machine::SetStep(int mode)
{
  stepMode_ = mode;
  stepDepth_ = frames_.size();
  debug_ = anyBp_ || stepMode_ || pauseRequested_;
}

// Frames below the top one hold the place after their call in pc, so their line comes from stmtPc.
// If neither position is on a Line, the line of the procedure itself is given.
int Machine::LineOfFrame(const Frame& f, bool stopped) const
{
  const auto& code = f.proc->code;
  // a stopped frame waits on the Line of its next statement; the others are
  // inside their current statement
  if (stopped && f.pc >= 0 && size_t(f.pc) < code.size() && code[size_t(f.pc)].op == OC::Line) return code[size_t(f.pc)].a;
  if (f.stmtPc >= 0 && size_t(f.stmtPc) < code.size() && code[size_t(f.stmtPc)].op == OC::Line)
    return code[size_t(f.stmtPc)].a;
  return f.proc->line;
}

// Finds the next Line after pc in code order, not in the order of control flow, and the last
// instruction if there is none. A pc of -1 wraps round to index 0 and so finds the first
// statement.
int Machine::NextStatement(const Proc& p, int pc) const
{
  for (size_t i = size_t(pc) + 1; i < p.code.size(); ++i)
    if (p.code[i].op == OC::Line) return int(i);
  return int(p.code.size()) - 1;
}

// Drops whatever is running and returns the machine to idle. Breakpoints stay, while the step mode
// and pending requests are cleared. Static variables are left alone, so they keep their values
// into the next run.
void Machine::Reset()
{
  while (!frames_.empty()) PopFrame();
  // The frames are popped first, since a snippet's frame points at its Proc in this container and
  // PopFrame reads it.
  snippets_.clear();
  pauseRequested_ = endRequested_ = false;
  stepMode_ = 0;
  skipLine_ = false;
  debug_ = anyBp_;
  barrier_ = 0;
  // A Print that ended with a semicolon or comma has left its text waiting; the host gets it now
  // or it would be lost.
  if (!printPending_.empty()) {
    if (E.host()) E.host()->DebugPrint(printPending_);
    printPending_.clear();
  }
}

// Removes the top frame and releases what its locals hold, but leaves parameters and result in
// place, because the caller reads its result and ByRef values from these slots after the return.
void Machine::PopFrame()
{
  Frame& f = frames_.back();
  const Proc* p = f.proc;
  int from = p->initFrom + 1;  // parameters and the result stay for the caller
  // strings, arrays and objects are given back; plain numbers may stay
  for (int i = from; i < p->frameSize; ++i) {
    Value& v = f.fp[i];
    if (v.HasBox()) v = Value();
  }
  // The depth falls by one here, and the loop below compares with the new depth: a GoSub made at
  // depth 3 is dropped once 2 frames remain.
  frames_.pop_back();
  // the returns of GoSubs made in the frame go with it
  while (!gosub_.empty() && gosub_.back().first > int(frames_.size())) gosub_.pop_back();
}

// Begins a procedure without arguments: each parameter is set to Missing.
Machine::Outcome Machine::Start(int index)
{
  // Reset clears the step mode, and StepInto has set it just before the start, so it is saved
  // across the Reset.
  int step = stepMode_;
  Reset();
  SetStep(step);
  err_->Clear();
  const Proc& p = P.procs[size_t(index)];
  Value* fp = stack_.data();
  for (int i = 0; i < p.NumParams(); ++i) fp[i] = Value::Missing();
  return StartFrame(p, fp);
}

// Common end of Start and CallProc. The caller has filled the parameters; this puts the initial
// values in the slots from initFrom on, pushes the first frame and runs until the procedure
// returns, stops or fails.
Machine::Outcome Machine::StartFrame(const Proc& p, Value* fp)
{
  for (size_t k = 0; k < p.init.size(); ++k) fp[size_t(p.initFrom) + k] = p.init[k];
  Frame f;
  f.proc = &p;
  f.fp = fp;
  frames_.push_back(f);
  lastYield_ = std::chrono::steady_clock::now();
  budget_ = kBudget;
  return Loop(0);
}

// Runs a procedure with arguments from native code and hands back its result and ByRef values. It
// begins with Reset and uses the stack from the bottom, so anything this machine had running is
// dropped.
Machine::Outcome Machine::CallProc(int index, std::vector<Value>& args, Value& result)
{
  struct Nested {
    Nested()
    {
      // The test comes before the increment: when a constructor throws, the destructor does not
      // run and could not take the count back.
      if (t_nestedRuns >= kMaxNestedRuns) Raise(errOutOfStack);
      ++t_nestedRuns;
    }
    ~Nested() { --t_nestedRuns; }
  } nested;
  Reset();
  err_->Clear();
  const Proc& p = P.procs[size_t(index)];
  const int np = p.NumParams();
  if (int(args.size()) > np) throw RuntimeError(errWrongArguments);
  Value* fp = stack_.data();
  for (int i = 0; i < np; ++i) {
    const ParamInfo& pi = p.params[size_t(i)];
    if (size_t(i) < args.size() && !args[size_t(i)].IsMissing()) {
      // Variants and arrays are taken as they are, and other types are converted to the declared
      // one, which can raise an error before anything has run.
      fp[i] = pi.vt == vtVariant || (pi.vt & vtArray) ? args[size_t(i)] : ConvertTo(args[size_t(i)], pi.vt);
    } else if (pi.hasDefault) {
      fp[i] = P.statics[size_t(OperandToStatic(pi.defaultOperand))];
    } else if (pi.optional || pi.paramArray) {
      // An omitted Variant stays Missing, so the procedure can tell that it was not given; an
      // omitted Long, for example, just gets its type's default.
      fp[i] = pi.vt == vtVariant ? Value::Missing() : Value::DefaultOf(pi.vt);
    } else {
      throw RuntimeError(errArgNotOptional);
    }
  }
  Outcome o = StartFrame(p, fp);
  // Loop has already reset the machine at this point, yet the values can still be read, because
  // PopFrame does not touch parameters and result.
  if (o == Outcome::Finished) {
    // ByRef parameters give their values back; the result is the last slot
    for (size_t i = 0; i < args.size(); ++i)
      if (!p.params[i].byVal && !p.params[i].paramArray) args[i] = std::move(fp[i]);
    result = std::move(fp[np]);
  }
  // The run is over: its parameters and result are let go here. A class
  // member's machine belongs to its class, which its instances hold, so an
  // instance left in these slots (an argument, or Me as the result) would
  // keep itself and its class alive for good.
  if (!Active())
    for (int i = 0; i <= np; ++i) fp[i] = Value();
  return o;
}

// Goes on after a stop. The stopped frame waits on the very Line that caused the stop, so
// skipLine_ lets one Line pass; otherwise the same breakpoint would hit again at once.
Machine::Outcome Machine::Resume()
{
  if (frames_.empty()) return Outcome::Ended;
  skipLine_ = true;
  pauseRequested_ = false;
  debug_ = anyBp_ || stepMode_;
  lastYield_ = std::chrono::steady_clock::now();
  return Loop(0);
}

// Runs a compiled expression or statement list on top of a stopped script, or alone if nothing
// runs. It shares the slots of the top frame, which is how it reaches that frame's locals. The
// snippet is moved into snippets_, so the caller's Proc is used up.
Machine::Outcome Machine::RunSnippet(Proc& snippet, Value& result, ErrorInfo& error)
{
  snippets_.push_back(std::move(snippet));
  Proc& p = snippets_.back();
  Value* fp = frames_.empty() ? stack_.data() : frames_.back().fp;
  if (fp + p.frameSize > stack_.data() + stack_.size()) {
    error.number = errOutOfStack;
    error.description = ErrorText(errOutOfStack);
    snippets_.pop_back();
    return Outcome::Error;
  }
  for (size_t k = 0; k < p.init.size(); ++k) fp[size_t(p.initFrom) + k] = p.init[k];
  size_t depth = frames_.size();
  Frame f;
  f.proc = &p;
  f.fp = fp;
  frames_.push_back(f);
  bool savedDebug = debug_;
  int savedStep = stepMode_;
  bool savedSkip = skipLine_;
  size_t savedBarrier = barrier_;
  ErrorInfo savedError = error_;
  // Breakpoints and stepping are off meanwhile, so procedures called from the snippet do not stop
  // at them.
  debug_ = false;
  stepMode_ = 0;
  // Error handlers of the stopped script must not catch the snippet's errors; HandleError looks
  // only at frames above this depth.
  barrier_ = depth;
  // Read before the run: with no other frames, Loop ends in a Reset that clears snippets_, after
  // which p is gone.
  int resultSlot = p.locals.empty() ? -1 : p.locals.front().operand;
  Outcome o = Loop(depth);
  if (o == Outcome::Finished && resultSlot >= 0) {
    result = fp[resultSlot];
    fp[resultSlot] = Value();
  }
  // The message goes to the caller through error, and the machine's own record is put back as it
  // was before the snippet.
  if (o == Outcome::Error) {
    error = error_;
    error_ = savedError;
    while (frames_.size() > depth) PopFrame();
  }
  if (o == Outcome::Break) {  // a Stop inside the immediate statement
    while (frames_.size() > depth) PopFrame();
    o = Outcome::Finished;
  }
  debug_ = savedDebug;
  stepMode_ = savedStep;
  skipLine_ = savedSkip;
  barrier_ = savedBarrier;
  // An End inside the snippet has reset the whole machine, the stopped script included, so there
  // is nothing left to take down.
  if (o == Outcome::Ended) return o;
  // a snippet run while nothing else runs ends as a run does (Reset), which
  // has let go of the snippets already
  if (!snippets_.empty()) snippets_.pop_back();
  return o;
}

// Decides whether to stop before the statement on this line. The order counts: the free pass after
// Resume goes first, then a requested pause, then breakpoints, then stepping.
bool Machine::CheckBreak(int line)
{
  if (skipLine_) {
    skipLine_ = false;
    return false;
  }
  if (pauseRequested_) {
    pauseRequested_ = false;
    return true;
  }
  if (anyBp_ && size_t(line) < bp_.size() && bp_[size_t(line)]) return true;
  switch (stepMode_) {
  case 1: return true;
  // Stopped at depth 2, stepping over passes the Lines of a callee at depth 3 and stops at depth 2
  // or less; stepping out stops only at depth 1.
  case 2: return frames_.size() <= stepDepth_;
  case 3: return frames_.size() < stepDepth_;
  default: return false;
  }
}

// Called when the budget is used up. Lets the host work if enough time has passed, and returns
// true if the run is to end.
bool Machine::Poll()
{
  budget_ = kBudget;
  auto now = std::chrono::steady_clock::now();
  // aimed a quarter early, so that a busy machine that holds the process
  // back for a few milliseconds still sees the windows served in time
  if (now - lastYield_ >= std::chrono::microseconds(E.yieldMs_ * 750)) {
    lastYield_ = now;
    if (E.host()) E.host()->Yield();
  }
  // Tested after the yield, since the host may have asked for the pause during it. The next Line
  // then sees debug_ and stops there.
  if (pauseRequested_) debug_ = true;
  return endRequested_;
}

// Adds the items to the pending line and sends it to the host, unless the last separator is a
// semicolon or comma; then the next Print goes on in the same line.
void Machine::Print(const Value* items, int count, const std::string& seps)
{
  std::string& line = printPending_;
  for (int i = 0; i < count; ++i) {
    const Value& v = items[i];
    if (!v.IsMissing()) {
      if (v.IsNull()) line += "Null";
      else if (v.IsObject() || v.IsArray() || v.IsRecord()) line += ToStr(v);
      else line += ToStr(v);
    }
    char s = i < int(seps.size()) ? seps[size_t(i)] : ' ';
    if (s == ',') {
      // A comma moves to the next 14-column zone, counted in bytes from the last line break: from
      // column 5 it adds 9 spaces, and from column 14 a full 14.
      size_t col = line.size() - (line.rfind('\n') == std::string::npos ? 0 : line.rfind('\n') + 1);
      line += std::string(14 - col % 14, ' ');
    }
  }
  char last = seps.empty() ? ' ' : seps.back();
  if (count == 0 || (last != ';' && last != ',')) {
    if (E.host()) E.host()->DebugPrint(line);
    line.clear();
  }
}

// The starting value of an array element: for a record type a new record with that type's default
// fields, otherwise the default of the plain type.
Value Machine::DefaultElement(uint16_t vt, int rec) const
{
  if (rec >= 0) {
    auto* b = new RecordBox;
    b->typeId = rec;
    b->fields = P.records[size_t(rec)].defaults;
    return Value::Record(b);
  }
  return Value::DefaultOf(vt);
}

// Gives an array new bounds, which come as pairs of lower and upper for each dimension. The new
// array is built apart and replaces the target in the last step, so an error on the way leaves the
// old one as it was.
void Machine::ReDim(Value& target, const Value* bounds, int dims, uint16_t elemVt, int rec, bool preserve)
{
  ArrayBox* old = target.Arr();
  if (old && old->fixed) Raise(errArrayLocked);
  auto* box = new ArrayBox;
  box->elemVt = elemVt;
  box->recordType = rec;
  // From here on the Value owns the box, so a Raise below releases it.
  Value fresh = Value::Array(box);
  size_t total = 1;
  for (int k = 0; k < dims; ++k) {
    int32_t lo = ToLong(bounds[2 * k]);
    int32_t hi = ToLong(bounds[2 * k + 1]);
    // An upper bound one below the lower is allowed and gives an empty dimension: 0 To -1 has
    // count 0. Anything lower is an error.
    if (hi < lo - 1) Raise(errSubscript);
    box->lower.push_back(lo);
    box->count.push_back(hi - lo + 1);
    if (hi >= lo) {
      // Divides instead of multiplying, so the test itself cannot overflow; the running total
      // stays within 2 to the power of 31.
      if (total > (size_t(1) << 31) / size_t(hi - lo + 1)) Raise(errOutOfMemory);
      total *= size_t(hi - lo + 1);
    } else {
      total = 0;
    }
  }
  if (total > 100000000) Raise(errOutOfMemory);
  box->data.assign(total, DefaultElement(elemVt, rec));
  if (preserve && old && !old->lower.empty()) {
    if (old->lower.size() != size_t(dims)) Raise(errSubscript);
    // With Preserve, the bounds of the last dimension alone may change, so this loop stops one
    // short. Going from (1 To 3, 1 To 4) to (1 To 3, 1 To 6) copies 12 elements into the 18 new
    // ones.
    for (int k = 0; k + 1 < dims; ++k)
      if (old->lower[size_t(k)] != box->lower[size_t(k)] || old->count[size_t(k)] != box->count[size_t(k)]) Raise(errSubscript);
    size_t n = std::min(old->data.size(), box->data.size());
    for (size_t i = 0; i < n; ++i) box->data[i] = old->data[i];
  }
  target = std::move(fresh);
}

// Records the error in Err and looks for a handler from the top frame down to the barrier. True
// means that the frame now on top is set to go on; false means that error_ describes the failure
// and the frames are left for the caller to remove.
bool Machine::HandleError(const RuntimeError& e, size_t barrier)
{
  err_->Fill(e);
  // Taken before any frame is popped, so Erl gives the line where the error arose and not that of
  // the frame that handles it.
  if (!frames_.empty()) err_->erl = LineOfFrame(frames_.back());
  for (size_t k = frames_.size(); k > barrier; --k) {
    Frame& f = frames_[k - 1];
    // A frame already in its handler is passed over: an error inside a handler goes to the
    // caller's handler.
    if (f.errMode == 0 || f.inHandler) continue;
    while (frames_.size() > k) PopFrame();
    Frame& h = frames_.back();
    if (h.errMode == 1) {
      // Continues after the statement that failed in this frame. If the error came from a
      // procedure it called, that is the statement after the call.
      h.pc = NextStatement(*h.proc, h.stmtPc);
    } else {
      h.inHandler = true;
      // Kept apart from stmtPc, which moves on as the handler's own statements run; Resume needs
      // the place of the failure.
      h.errStmtPc = h.stmtPc;
      h.pc = h.handlerPc;
    }
    return true;
  }
  error_.number = e.number;
  error_.description = e.description;
  error_.source = e.source;
  error_.helpFile = e.helpFile;
  error_.helpContext = e.helpContext;
  if (!frames_.empty()) {
    error_.line = LineOfFrame(frames_.back());
    error_.procedure = frames_.back().proc->display;
  }
  return false;
}

// Executes instructions until the frame count falls back to stopDepth, or a stop, End or unhandled
// error comes. The outer loop is there for errors: after HandleError has set up a frame, the try
// block is entered anew and loads its state from that frame.
Machine::Outcome Machine::Loop(size_t stopDepth)
{
  for (;;) {
    try {
      // The frame's fields are kept in locals for speed. frames_ can move when it grows, so a push
      // or pop must be followed by RELOAD, and pc has to be stored in f->pc before anything
      // outside reads it.
      Frame* f = &frames_.back();
      const Ins* code = f->proc->code.data();
      Value* fp = f->fp;
      Value* st = P.statics.data();
      int pc = f->pc;
// An operand of zero or more is a slot of the frame, a negative one a static: -1 is st[0], -3 is
// st[2].
#define R(x) ((x) >= 0 ? fp[(x)] : st[-1 - (x)])
#define RELOAD() do { f = &frames_.back(); code = f->proc->code.data(); fp = f->fp; pc = f->pc; } while (0)
// Spends one unit of the budget and polls at zero. It stands at calls and jumps back, as straight
// code comes to an end by itself. The target is stored first, so the frame has a valid position
// while the host is served.
#define TICK(target)                                   \
  if (--budget_ <= 0) {                                \
    f->pc = (target);                                  \
    if (Poll()) { Reset(); return Outcome::Ended; }    \
  }
      for (;;) {
        const Ins& in = code[pc];
        switch (in.op) {
        case OC::Nop: ++pc; break;
        case OC::Line:
          // Recorded for each statement, also without debugging: error lines, Resume and Resume
          // Next depend on it.
          f->stmtPc = pc;
          if (debug_ && (stepMode_ || pauseRequested_ || skipLine_ || (size_t(in.a) < bp_.size() && bp_[size_t(in.a)])) &&
              CheckBreak(in.a)) {
            // pc stays on this Line, so the statement has not begun and Resume starts with it.
            f->pc = pc;
            stepMode_ = 0;
            debug_ = anyBp_;
            return Outcome::Break;
          }
          ++pc;
          break;
        case OC::Move: R(in.a) = R(in.b); ++pc; break;
        case OC::MoveConv: {
          Value& src = R(in.b);
          // A value that has the wanted type already is copied without conversion.
          if (src.vt() == in.x) { if (in.a != in.b) R(in.a) = src; }
          else R(in.a) = ConvertTo(src, in.x);
          ++pc;
          break;
        }
        case OC::MoveObj: {
          Value& src = R(in.b);
          // Nothing passes this test, since it is an object value whose pointer is null.
          if (!src.IsObject()) Raise(errObjectRequired);
          R(in.a) = src;
          ++pc;
          break;
        }
        case OC::Clear:
          for (int i = 0; i < in.b; ++i) fp[in.a + i] = Value();
          ++pc;
          break;
        // Common operand types are handled here and the rest go to Arith. The test against Mul
        // relies on Add, Sub and Mul being the first members of BinOp.
        case OC::Bin: {
          Value& x = R(in.b);
          Value& y = R(in.c);
          uint16_t tx = x.vt(), ty = y.vt();
          if ((tx == vtLong || tx == vtInteger) && (ty == vtLong || ty == vtInteger) && in.x <= uint16_t(BinOp::Mul)) {
            // whole Variants: Integer while it fits when both are, else Long, else Double
            int64_t a = tx == vtLong ? x.AsLongRaw() : x.AsIntegerRaw();
            int64_t b = ty == vtLong ? y.AsLongRaw() : y.AsIntegerRaw();
            int64_t r = BinOp(in.x) == BinOp::Add ? a + b : BinOp(in.x) == BinOp::Sub ? a - b : a * b;
            Value& dst = R(in.a);
            if (tx == vtInteger && ty == vtInteger && r >= -32768 && r <= 32767) dst.SetInteger(int16_t(r));
            else if (r >= INT32_MIN && r <= INT32_MAX) dst.SetLong(int32_t(r));
            else dst.SetDouble(double(r));
            ++pc;
            break;
          }
          if ((tx == vtLong || tx == vtInteger) && (ty == vtLong || ty == vtInteger) &&
              (BinOp(in.x) == BinOp::And || BinOp(in.x) == BinOp::Or || BinOp(in.x) == BinOp::Xor)) {
            // An Integer is widened with its sign, so a mixed And of the Integer -1 with a Long
            // keeps all the Long's bits.
            int32_t a = tx == vtLong ? x.AsLongRaw() : x.AsIntegerRaw();
            int32_t b = ty == vtLong ? y.AsLongRaw() : y.AsIntegerRaw();
            int32_t r = BinOp(in.x) == BinOp::And ? (a & b) : BinOp(in.x) == BinOp::Or ? (a | b) : (a ^ b);
            Value& dst = R(in.a);
            if (tx == vtInteger && ty == vtInteger) dst.SetInteger(int16_t(r));
            else dst.SetLong(r);
            ++pc;
            break;
          }
          if (tx == vtDouble && ty == vtDouble && in.x <= uint16_t(BinOp::Mul)) {
            double r = BinOp(in.x) == BinOp::Add ? x.AsDoubleRaw() + y.AsDoubleRaw()
                     : BinOp(in.x) == BinOp::Sub ? x.AsDoubleRaw() - y.AsDoubleRaw() : x.AsDoubleRaw() * y.AsDoubleRaw();
            R(in.a).SetDouble(CheckedDouble(r));
            ++pc;
            break;
          }
          // Held in a temporary, because the target may be one of the operands, and an error in
          // Arith must leave it unchanged.
          Value r = Arith(BinOp(in.x), x, y);
          R(in.a) = std::move(r);
          ++pc;
          break;
        }
        case OC::Cmp: {
          int c = CompareValues(R(in.b), R(in.c), P.textCompare);
          // 2 means that an operand was Null, and then the answer is Null and neither True nor
          // False.
          if (c == 2) R(in.a) = Value::Null();
          else R(in.a).SetBoolean(CmpResult(c, in.x));
          ++pc;
          break;
        }
        case OC::LikeOp: {
          Value& a = R(in.b);
          Value& b = R(in.c);
          if (a.IsNull() || b.IsNull()) R(in.a) = Value::Null();
          else {
            bool r = Like(ToStr(a), ToStr(b), P.textCompare);
            R(in.a).SetBoolean(r);
          }
          ++pc;
          break;
        }
        case OC::IsOp: {
          Value& a = R(in.b);
          Value& b = R(in.c);
          if (!a.IsObject() || !b.IsObject()) Raise(errTypeMismatch);
          R(in.a).SetBoolean(SameObject(a, b));
          ++pc;
          break;
        }
        case OC::Neg: { Value r = Negate(R(in.b)); R(in.a) = std::move(r); ++pc; break; }
        case OC::Not: { Value r = NotOf(R(in.b)); R(in.a) = std::move(r); ++pc; break; }
        // The typed instructions from here on read the slots without looking at their type, so the
        // compiled code must use them only where the type is certain. The forms ending in K take
        // the constant from in.c itself.
        case OC::AddL: { int32_t r = CheckedLong(int64_t(R(in.b).L()) + R(in.c).L()); R(in.a).SetLong(r); ++pc; break; }
        case OC::SubL: { int32_t r = CheckedLong(int64_t(R(in.b).L()) - R(in.c).L()); R(in.a).SetLong(r); ++pc; break; }
        case OC::MulL: { int32_t r = CheckedLong(int64_t(R(in.b).L()) * R(in.c).L()); R(in.a).SetLong(r); ++pc; break; }
        case OC::AndL: { int32_t r = R(in.b).L() & R(in.c).L(); R(in.a).SetLong(r); ++pc; break; }
        case OC::OrL: { int32_t r = R(in.b).L() | R(in.c).L(); R(in.a).SetLong(r); ++pc; break; }
        case OC::XorL: { int32_t r = R(in.b).L() ^ R(in.c).L(); R(in.a).SetLong(r); ++pc; break; }
        case OC::AddLK: { int32_t r = CheckedLong(int64_t(R(in.b).L()) + in.c); R(in.a).SetLong(r); ++pc; break; }
        case OC::SubLK: { int32_t r = CheckedLong(int64_t(R(in.b).L()) - in.c); R(in.a).SetLong(r); ++pc; break; }
        case OC::AndLK: { int32_t r = R(in.b).L() & in.c; R(in.a).SetLong(r); ++pc; break; }
        case OC::AddI: { int16_t r = CheckedInteger(int32_t(R(in.b).I()) + R(in.c).I()); R(in.a).SetInteger(r); ++pc; break; }
        case OC::SubI: { int16_t r = CheckedInteger(int32_t(R(in.b).I()) - R(in.c).I()); R(in.a).SetInteger(r); ++pc; break; }
        case OC::MulI: { int16_t r = CheckedInteger(int32_t(R(in.b).I()) * R(in.c).I()); R(in.a).SetInteger(r); ++pc; break; }
        case OC::AddD: { double r = CheckedDouble(R(in.b).D() + R(in.c).D()); R(in.a).SetDouble(r); ++pc; break; }
        case OC::SubD: { double r = CheckedDouble(R(in.b).D() - R(in.c).D()); R(in.a).SetDouble(r); ++pc; break; }
        case OC::MulD: { double r = CheckedDouble(R(in.b).D() * R(in.c).D()); R(in.a).SetDouble(r); ++pc; break; }
        case OC::DivD: {
          double y = R(in.c).D(), x = R(in.b).D();
          // 0 / 0 is reported as Overflow, any other number divided by zero as Division by zero.
          if (y == 0) Raise(x == 0 ? errOverflow : errDivisionByZero);
          double r = CheckedDouble(x / y);
          R(in.a).SetDouble(r);
          ++pc;
          break;
        }
        case OC::CmpL: { bool r = CmpT(R(in.b).L(), R(in.c).L(), in.x); R(in.a).SetBoolean(r); ++pc; break; }
        case OC::CmpD: { bool r = CmpT(R(in.b).D(), R(in.c).D(), in.x); R(in.a).SetBoolean(r); ++pc; break; }
        case OC::ConvL: { int32_t r = ToLong(R(in.b)); R(in.a).SetLong(r); ++pc; break; }
        case OC::ConvD: { double r = ToDouble(R(in.b)); R(in.a).SetDouble(r); ++pc; break; }
        // Extends a text in place, so building a long text piece by piece need not copy it each
        // time. One Null operand counts as an empty text, and two leave Null.
        case OC::Append: {
          Value& dst = R(in.a);
          const Value& src = R(in.b);
          if (dst.IsNull() && src.IsNull()) { ++pc; break; }
          if (src.IsString()) {
            // For s = s & s the source is copied first, as it would change while being appended.
            if (&dst == &src) { std::string copy = src.Str(); dst.MutableStr() += copy; }
            else {
              const std::string& s = src.Str();
              if (dst.IsString()) dst.MutableStr() += s;
              else { std::string t = dst.IsNull() ? std::string() : ToStr(dst); t += s; dst = Value::String(std::move(t)); }
            }
          } else {
            std::string s = src.IsNull() ? std::string() : ToStr(src);
            if (dst.IsString()) dst.MutableStr() += s;
            else { std::string t = dst.IsNull() ? std::string() : ToStr(dst); t += s; dst = Value::String(std::move(t)); }
          }
          ++pc;
          break;
        }
        case OC::Jmp:
          if (in.a <= pc) { TICK(in.a); }
          pc = in.a;
          break;
        case OC::JmpF: case OC::JmpT: {
          Value& c = R(in.b);
          // A Null condition counts as False, so JmpF jumps and JmpT does not.
          bool v = c.IsNull() ? false : ToBool(c);
          if (v == (in.op == OC::JmpT)) {
            if (in.a <= pc) { TICK(in.a); }
            pc = in.a;
          } else {
            ++pc;
          }
          break;
        }
        // These comparing jumps go on when the comparison holds and jump when it fails. They do
        // not tick, so a loop also needs an instruction that does in order to stay interruptible.
        case OC::JCmpL: pc = CmpT(R(in.b).L(), R(in.c).L(), in.x) ? pc + 1 : in.a; break;
        case OC::JCmpLK: pc = CmpT(R(in.b).L(), in.c, in.x) ? pc + 1 : in.a; break;
        case OC::JCmpD: pc = CmpT(R(in.b).D(), R(in.c).D(), in.x) ? pc + 1 : in.a; break;
        case OC::JCmpG: {
          int c = CompareValues(R(in.b), R(in.c), P.textCompare);
          // A comparison with Null fails and therefore jumps.
          pc = (c != 2 && CmpResult(c, in.x)) ? pc + 1 : in.a;
          break;
        }
        case OC::ForInitL: {
          int32_t c = R(in.a).L(), lim = R(in.b).L(), s = R(in.c).L();
          // Skips the loop if the start is already past the limit: 1 To 0 with step 1, or 3 To 5
          // with step -1. A step of 0 counts as upward.
          pc = (s >= 0 ? c > lim : c < lim) ? in.d : pc + 1;
          break;
        }
        case OC::ForNextL: {
          Value& cv = R(in.a);
          int32_t lim = R(in.b).L(), s = R(in.c).L();
          // The counter is stored before the test, so after 1 To 3 it holds 4. With 2147483647 as
          // limit the last addition raises Overflow, and the counter keeps its value.
          int32_t n = CheckedLong(int64_t(cv.L()) + s);
          cv.L() = n;
          if (s >= 0 ? n <= lim : n >= lim) {
            TICK(in.d);
            pc = in.d;
          } else {
            ++pc;
          }
          break;
        }
        // The general form, for counters that are not plain Longs. The counter takes its declared
        // type first, and a Null in the counter or limit is an error.
        case OC::ForInitG: {
          Value& cv = R(in.a);
          if (in.x != vtVariant) cv = ConvertTo(cv, in.x);
          Value& s = R(in.c);
          int c = CompareValues(cv, R(in.b), false);
          if (c == 2) Raise(errInvalidNull);
          bool up = ToDouble(s) >= 0;
          pc = (up ? c > 0 : c < 0) ? in.d : pc + 1;
          break;
        }
        case OC::ForNextG: {
          Value& cv = R(in.a);
          {
            Value& lv = R(in.b);
            Value& sv = R(in.c);
            uint16_t tc = cv.vt(), tl = lv.vt(), ts = sv.vt();
            // Quick path for whole numbers. It applies if the counter is a Variant or holds
            // exactly its declared type.
            if ((tc == vtLong || tc == vtInteger) && (tl == vtLong || tl == vtInteger) && (ts == vtLong || ts == vtInteger) &&
                (in.x == vtVariant || in.x == tc)) {
              int64_t c = tc == vtLong ? cv.AsLongRaw() : cv.AsIntegerRaw();
              int64_t l = tl == vtLong ? lv.AsLongRaw() : lv.AsIntegerRaw();
              int64_t s = ts == vtLong ? sv.AsLongRaw() : sv.AsIntegerRaw();
              int64_t n = c + s;
              // A Variant counter at 32767 with step 1 goes on as the Long 32768. A declared
              // Integer cannot widen, so it takes the general path, where the conversion to its
              // type decides.
              if (tc == vtInteger && n >= -32768 && n <= 32767) cv.SetInteger(int16_t(n));
              else if (n >= INT32_MIN && n <= INT32_MAX && (in.x == vtVariant || tc == vtLong)) cv.SetLong(int32_t(n));
              else goto generic_next;
              if (s >= 0 ? n <= l : n >= l) {
                TICK(in.d);
                pc = in.d;
              } else {
                ++pc;
              }
              break;
            }
          }
        // The braces above end the scope of the quick path's variables, since a goto may not jump
        // forward into the scope of an initialized variable. A Null comparison ends the loop here.
        generic_next:
          Value n = Arith(BinOp::Add, cv, R(in.c));
          if (in.x != vtVariant) n = ConvertTo(n, in.x);
          cv = std::move(n);
          bool up = ToDouble(R(in.c)) >= 0;
          int c = CompareValues(cv, R(in.b), false);
          if (c != 2 && (up ? c <= 0 : c >= 0)) {
            TICK(in.d);
            pc = in.d;
          } else {
            ++pc;
          }
          break;
        }
        // Copies the items into a hidden array first, so the loop is not disturbed when its body
        // changes the collection. Slot in.a holds the copy and the slot after it the position; an
        // empty collection jumps straight to in.d.
        case OC::ForEachInit: {
          Value& coll = R(in.b);
          auto* box = new ArrayBox;
          Value items = Value::Array(box);
          if (coll.IsArray()) {
            for (auto& v : coll.Arr()->data) box->data.push_back(v);
          } else if (coll.IsObject()) {
            if (!coll.Obj()) Raise(errObjectNotSet);
            if (!coll.Obj()->Enumerate(box->data)) Raise(errNoSuchMember);
          } else {
            Raise(errTypeMismatch);
          }
          bool empty = box->data.empty();
          fp[in.a] = std::move(items);
          fp[in.a + 1] = Value::Long(0);
          pc = empty ? in.d : pc + 1;
          break;
        }
        case OC::ForEachNext: {
          ArrayBox* box = fp[in.a].Arr();
          int32_t& i = fp[in.a + 1].L();
          // At the end execution simply goes on after the loop; otherwise in.d leads back to the
          // body.
          if (!box || size_t(i) >= box->data.size()) { ++pc; break; }
          const Value& item = box->data[size_t(i)];
          Value& var = R(in.b);
          if (in.x == vtObject) {
            // An object variable takes only objects, so one plain value among the items raises the
            // error when its turn comes.
            if (!item.IsObject()) Raise(errObjectRequired);
            var = item;
          } else if (in.x == vtVariant || item.vt() == in.x) {
            var = item;
          } else {
            var = ConvertTo(item, in.x);
          }
          ++i;
          TICK(in.d);
          pc = in.d;
          break;
        }
        // The arguments already lie where the callee expects its parameters: its frame begins at
        // slot in.b of the caller's, so nothing is copied for the call.
        case OC::Call: {
          const Proc& callee = P.procs[size_t(in.a)];
          Value* nfp = fp + in.b;
          if (nfp + callee.frameSize > stack_.data() + stack_.size() || frames_.size() >= kMaxFrames)
            Raise(errOutOfStack);
          const Value* init = callee.init.data();
          Value* slots = nfp + callee.initFrom;
          for (size_t k = 0, n = callee.init.size(); k < n; ++k) slots[k] = init[k];
          // The return position must be stored before the push, which may move the frames and
          // leave f dangling.
          f->pc = pc + 1;
          Frame nf;
          nf.proc = &callee;
          nf.fp = nfp;
          frames_.push_back(nf);
          RELOAD();
          TICK(0);
          break;
        }
        case OC::Ret: {
          if (!printPending_.empty() && frames_.size() == 1) {}
          PopFrame();
          // Back at the starting depth the run is over. A whole run also resets the machine, while
          // a snippet above a stopped script leaves that script's frames standing.
          if (frames_.size() <= stopDepth) {
            if (stopDepth == 0) Reset();
            return Outcome::Finished;
          }
          RELOAD();
          break;
        }
        case OC::Builtin: {
          f->pc = pc;
          // a built-in costs more than an instruction (Timer asks the clock
          // and the time zone): the clock is looked at sooner
          budget_ -= kBuiltinTicks;
          Value r = CallBuiltin(*this, in.x, &fp[in.b], in.c);
          // A built-in can reach the host, which may have called RequestEnd in the meantime; the
          // run then ends without waiting for the next poll.
          if (endRequested_) { Reset(); return Outcome::Ended; }
          R(in.a) = std::move(r);
          ++pc;
          break;
        }
        // Calls a member of the object in slot in.b, with in.c arguments in the slots after it. A
        // null pointer gives one of two errors: errObjectNotSet for Nothing, errObjectRequired for
        // a value that is no object.
        case OC::Invoke: {
          Value& ov = fp[in.b];
          Object* o = ov.Obj();
          if (!o) Raise(ov.IsObject() ? errObjectNotSet : errObjectRequired);
          const CallSite& site = P.sites[size_t(in.d)];
          std::vector<Arg> args(size_t(in.c));
          for (int i = 0; i < in.c; ++i) {
            args[size_t(i)].value = fp[in.b + 1 + i];
            if (size_t(i) < site.argNames.size()) args[size_t(i)].name = site.argNames[size_t(i)];
          }
          f->pc = pc;
          // Holds a reference during the call, as the member may clear the last variable that
          // keeps the object alive.
          Ref<Object> keep(o);
          Value r = o->Invoke(site.member, InvokeKind(in.x), args);
          if (endRequested_) { Reset(); return Outcome::Ended; }
          // what the member gave back in its ByRef parameters, for the caller's write-backs
          if (in.x == uint16_t(InvokeKind::Method) || in.x == uint16_t(InvokeKind::Get))
            for (int i = 0; i < in.c; ++i) fp[in.b + 1 + i] = std::move(args[size_t(i)].value);
          R(in.a) = std::move(r);
          ++pc;
          break;
        }
        case OC::IndexGet: {
          Value& av = R(in.b);
          if (ArrayBox* box = av.Arr()) {
            const Value* subs = &fp[in.c];
            if (in.x == 1 && box->lower.size() == 1) {
              // Computed in 64 bits, so an extreme subscript cannot wrap into range. With a lower
              // bound of 1 and 3 elements, subscript 3 gives offset 2 and subscript 4 raises the
              // error.
              int64_t k = int64_t(subs[0].AsLongRaw()) - box->lower[0];
              if (k < 0 || k >= box->count[0]) Raise(errSubscript);
              R(in.a) = box->data[size_t(k)];
            } else {
              int32_t idx[60];
              // The limit is the size of idx, so the copy below stays inside the array.
              if (in.x > 60) Raise(errSubscript);
              for (int i = 0; i < in.x; ++i) idx[i] = subs[i].AsLongRaw();
              R(in.a) = box->data[box->Offset(idx, in.x)];
            }
          } else if (av.IsObject()) {
            Object* o = av.Obj();
            if (!o) Raise(errObjectNotSet);
            std::vector<Arg> args(in.x);
            for (int i = 0; i < in.x; ++i) args[size_t(i)].value = fp[in.c + i];
            Ref<Object> keep(o);
            // An index on an object goes to its default member, which is asked for by an empty
            // name.
            Value r = o->Invoke("", InvokeKind::Get, args);
            R(in.a) = std::move(r);
          } else {
            Raise(errTypeMismatch);
          }
          ++pc;
          break;
        }
        // Stores in an array element or through an object's default member. 0xFFFF in in.d marks a
        // Set, which demands an object value.
        case OC::IndexSet: {
          Value& av = R(in.a);
          const Value& val = R(in.b);
          if (av.IsArray()) {
            ArrayBox* box = av.MutableArr();
            const Value* subs = &fp[in.c];
            size_t off;
            if (in.x == 1 && box->lower.size() == 1) {
              int64_t k = int64_t(subs[0].AsLongRaw()) - box->lower[0];
              if (k < 0 || k >= box->count[0]) Raise(errSubscript);
              off = size_t(k);
            } else {
              int32_t idx[60];
              if (in.x > 60) Raise(errSubscript);
              for (int i = 0; i < in.x; ++i) idx[i] = subs[i].AsLongRaw();
              off = box->Offset(idx, in.x);
            }
            uint16_t ev = box->elemVt;
            if (in.d == 0xFFFF) {
              if (!val.IsObject()) Raise(errObjectRequired);
              box->data[off] = val;
            } else if (ev == vtVariant || ev == val.vt()) {
              box->data[off] = val;
            } else if (ev == vtObject) {
              // A plain assignment to an object element without an object value cannot be
              // converted, so it is refused.
              Raise(errObjectRequired);
            } else {
              box->data[off] = ConvertTo(val, ev);
            }
          } else if (av.IsObject()) {
            Object* o = av.Obj();
            if (!o) Raise(errObjectNotSet);
            std::vector<Arg> args(size_t(in.x) + 1);
            for (int i = 0; i < in.x; ++i) args[size_t(i)].value = fp[in.c + i];
            // The value goes last, after the subscripts, where ErrObject::Invoke too expects it
            // for an assignment.
            args.back().value = val;
            Ref<Object> keep(o);
            o->Invoke("", in.d == 0xFFFF ? InvokeKind::PutRef : InvokeKind::Put, args);
          } else {
            Raise(errTypeMismatch);
          }
          ++pc;
          break;
        }
        case OC::FieldGet: {
          RecordBox* rb = R(in.b).Rec();
          if (!rb) Raise(errTypeMismatch);
          R(in.a) = rb->fields[size_t(in.c)];
          ++pc;
          break;
        }
        case OC::FieldSet: ++pc; break;
        // Makes a reference to a variable. RefIndex and RefField narrow it to an element or a
        // field, so a path such as a(2).b is built step by step, and LoadRef or StoreRef then acts
        // on the end of it.
        case OC::RefSlot: fp[in.a] = Value::RefTo(&R(in.b)); ++pc; break;
        case OC::RefIndex: {
          Value* target = fp[in.b].RefPtr();
          ArrayBox* box = target->MutableArr();
          if (!box) Raise(target->IsEmpty() || !target->IsArray() ? errTypeMismatch : errSubscript);
          int32_t idx[60];
          if (in.x > 60) Raise(errSubscript);
          for (int i = 0; i < in.x; ++i) idx[i] = fp[in.c + i].AsLongRaw();
          // The reference points straight into the element storage, so it holds only until the
          // array is given new storage.
          fp[in.a] = Value::RefTo(&box->data[box->Offset(idx, in.x)]);
          ++pc;
          break;
        }
        case OC::RefField: {
          Value* target = fp[in.b].RefPtr();
          RecordBox* rb = target->MutableRec();
          if (!rb) Raise(errTypeMismatch);
          fp[in.a] = Value::RefTo(&rb->fields[size_t(in.c)]);
          ++pc;
          break;
        }
        case OC::LoadRef: R(in.a) = *fp[in.b].RefPtr(); ++pc; break;
        case OC::StoreRef: {
          Value* target = fp[in.a].RefPtr();
          const Value& v = R(in.b);
          uint16_t vt = uint16_t(in.d);
          // 1 in in.c marks a Set. Otherwise in.d is the target's declared type, and the value is
          // converted to it, except for Variants, records and arrays, which are stored as they
          // are.
          if (in.c == 1) {
            if (!v.IsObject()) Raise(errObjectRequired);
            *target = v;
          } else if (vt == vtVariant || vt == v.vt() || vt == vtRecord || (vt & vtArray)) {
            *target = v;
          } else {
            *target = ConvertTo(v, vt);
          }
          ++pc;
          break;
        }
        case OC::ReDim:
          // in.d packs two things: the element type in the low 16 bits and Preserve in bit 16, so
          // 0x10003 means type 3 with Preserve.
          ReDim(R(in.a), &fp[in.c], in.x, uint16_t(in.d & 0xFFFF), in.b, (in.d >> 16) & 1);
          ++pc;
          break;
        case OC::Erase: {
          Value& v = R(in.a);
          ArrayBox* box = v.MutableArr();
          if (!box) Raise(errTypeMismatch);
          // A fixed array keeps its bounds and gets default elements again. A dynamic one is
          // replaced by an array without dimensions, which needs a ReDim before use.
          if (box->fixed) {
            for (auto& e : box->data) e = DefaultElement(box->elemVt, box->recordType);
          } else {
            auto* nb = new ArrayBox;
            nb->elemVt = box->elemVt;
            nb->recordType = box->recordType;
            v = Value::Array(nb);
          }
          ++pc;
          break;
        }
        case OC::OnError:
          err_->Clear();
          // 0 turns handling off, 1 goes on with the next statement, 2 jumps to in.a, and any
          // other value ends the handler state, so that the frame can catch errors again.
          switch (in.x) {
          case 0: f->errMode = 0; break;
          case 1: f->errMode = 1; break;
          case 2: f->errMode = 2; f->handlerPc = in.a; break;
          default: f->inHandler = false; break;
          }
          ++pc;
          break;
        case OC::Resume:
          if (!f->inHandler) Raise(errResumeWithoutError);
          f->inHandler = false;
          err_->Clear();
          // 0 repeats the statement that failed, 1 goes on after it, and otherwise execution
          // continues at in.a.
          if (in.x == 0) pc = f->errStmtPc;
          else if (in.x == 1) pc = NextStatement(*f->proc, f->errStmtPc);
          else pc = in.a;
          break;
        case OC::End:
          Reset();
          return Outcome::Ended;
        case OC::Stop:
          // Unlike a breakpoint, Stop has been carried out, so the position moves past it and
          // Resume does not meet it again.
          f->pc = pc + 1;
          stepMode_ = 0;
          return Outcome::Break;
        case OC::Print:
          Print(&fp[in.b], in.c, P.sites[size_t(in.d)].seps);
          ++pc;
          break;
        case OC::NewRecord: ++pc; break;
        case OC::CheckObj: {
          Value& v = R(in.b);
          if (!v.IsObject() && !v.IsRecord()) Raise(errObjectRequired);
          ++pc;
          break;
        }
        case OC::ErrRaise: Raise(in.a);
        case OC::GoSub:
          // The depth is stored with the return position, so RetSub can tell a GoSub of this frame
          // from one made by a caller.
          gosub_.push_back({int(frames_.size()), pc + 1});
          if (in.a <= pc) { TICK(in.a); }
          pc = in.a;
          break;
        case OC::External:
          f->pc = pc;
          // Runs inside the declared function's own frame, so its Proc describes the parameters in
          // fp.
          CallExternal(P.externals[size_t(in.a)], *f->proc, fp);
          ++pc;
          break;
        case OC::NewObject:
          f->pc = pc;
          R(in.a) = E.NewInstance(in.b);
          ++pc;
          break;
        case OC::FixLen: {
          Value& v = R(in.a);
          if (!v.IsString()) v = Value::String(ToStr(v));
          std::string& text = v.MutableStr();
          // Pads with spaces or cuts to the fixed length, in bytes: with 5, "abc" gets two spaces
          // and "abcdefg" becomes "abcde".
          text.resize(size_t(in.b), ' ');
          ++pc;
          break;
        }
        case OC::RetSub:
          if (gosub_.empty() || gosub_.back().first != int(frames_.size())) Raise(3);
          pc = gosub_.back().second;
          gosub_.pop_back();
          break;
        }
      }
#undef R
#undef RELOAD
#undef TICK
    } catch (const RuntimeError& e) {
      // With a handler found, the outer loop goes round again. Without one, error_ is filled
      // already, so the Reset does not lose the message; above a barrier the frames are left for
      // RunSnippet to remove.
      if (!HandleError(e, barrier_)) {
        if (barrier_ == 0) Reset();
        return Outcome::Error;
      }
    } catch (const std::bad_alloc&) {
      // Running out of memory becomes an ordinary script error, which On Error can catch.
      if (!HandleError(RuntimeError(errOutOfMemory), barrier_)) {
        if (barrier_ == 0) Reset();
        return Outcome::Error;
      }
    }
  }
}

// ---- the engine ----

int Host::MsgBox(const std::string&, int, const std::string&) { return 1; }
// Without a user interface the initial text is accepted as the answer.
bool Host::InputBox(const std::string&, const std::string&, const std::string& initial, std::string& answer)
{
  answer = initial;
  return true;
}
Value Host::CreateObject(const std::string&) { Raise(errCantCreateObject); }
Value Host::GetObject(const std::string&, const std::string&) { Raise(errCantCreateObject); }

// Without a host the engine makes and owns a plain one with the default answers; a host that is
// passed in stays the caller's.
Engine::Engine(Host* host) : host_(host)
{
  if (!host_) {
    ownHost_ = std::make_unique<Host>();
    host_ = ownHost_.get();
  }
}

Engine::~Engine()
{
  // The machine goes before the program: it refers to the program's statics and procedures, and
  // Reset still reads them while it pops frames.
  if (vm_) vm_->Reset();
  vm_.reset();
  program_.reset();
}

void Engine::AddConstant(const std::string& name, const Value& value) { constants_.push_back({name, value}); }
void Engine::AddTypeName(const std::string& name) { typeNames_.push_back(name); }

// Replaces the current program. The old one is dropped before anything is checked, so after a
// failure no program is left and syntax_ tells where the text is wrong.
bool Engine::Compile(const std::string& source)
{
  if (vm_) vm_->Reset();
  vm_.reset();
  program_.reset();
  state_ = RunState::Idle;
  syntax_ = SyntaxError{};
  std::vector<Token> tokens;
  if (!Tokenize(source, tokens, syntax_)) return false;
  ModuleAst ast;
  if (!ParseModule(tokens, ast, syntax_)) return false;
  auto program = std::make_unique<Program>();
  program->classModule = classModule_;
  std::vector<std::string> typeNames = typeNames_;
  for (const std::string& c : ClassNames()) {
    program->classNames.push_back(c);
    // An empty class name keeps its place in classNames, so the positions of the others do not
    // shift, but it is not offered as a type.
    if (!c.empty()) typeNames.push_back(c);
  }
  if (!CompileModule(ast, *program, syntax_, constants_, typeNames)) return false;
  program_ = std::move(program);
  vm_ = std::make_unique<Machine>(*this, *program_);
  // Breakpoints belong to the engine and are handed to each new machine, so they outlast a
  // recompile.
  vm_->SetBreakpoints(breakpoints_);
  return true;
}

std::vector<std::string> Engine::Procedures() const
{
  std::vector<std::string> out;
  if (!program_) return out;
  for (auto& p : program_->procs) out.push_back(p.display);
  return out;
}

RunState Engine::Execute(int mode)
{
  (void)mode;
  return state_;
}

namespace {
// A procedure that returned and one cut short by End are both reported as Ended.
RunState ToState(Machine::Outcome o)
{
  switch (o) {
  case Machine::Outcome::Break: return RunState::Break;
  case Machine::Outcome::Error: return RunState::Error;
  default: return RunState::Ended;
  }
}
}  // namespace

// Starts a procedure by name, in any case of letters. On a stopped script it continues that script
// instead and ignores the name; during a run it does nothing.
RunState Engine::Run(const std::string& procedure)
{
  if (!program_ || state_ == RunState::Running) return state_;
  if (state_ == RunState::Break) return Continue();
  error_ = ErrorInfo{};
  auto it = program_->procIndex.find(LowerCase(procedure));
  if (it == program_->procIndex.end()) {
    error_.number = errSubNotDefined;
    error_.description = ErrorText(errSubNotDefined);
    error_.procedure = procedure;
    return state_ = RunState::Error;
  }
  vm_->SetStep(0);
  state_ = RunState::Running;
  // module-level Dim As New: the instances are there before the first statement
  try {
    // Only empty slots get an instance: statics survive from one run to the next, so an object
    // from an earlier run is used again.
    for (const auto& [index, cls] : program_->newGlobals)
      if (!program_->statics[size_t(index)].Obj()) program_->statics[size_t(index)] = NewInstance(cls);
  } catch (const RuntimeError& e) {
    error_.number = e.number;
    error_.description = e.description.empty() ? ErrorText(e.number) : e.description;
    error_.procedure = procedure;
    return state_ = RunState::Error;
  }
  Machine::Outcome o = vm_->Start(it->second);
  state_ = ToState(o);
  if (state_ == RunState::Error) error_ = vm_->Error();
  return state_;
}

RunState Engine::Continue()
{
  if (state_ != RunState::Break) return state_;
  vm_->SetStep(0);
  // Running has to be set before the machine goes on, because RequestPause and RequestEnd look at
  // it when the host calls them during a yield.
  state_ = RunState::Running;
  state_ = ToState(vm_->Resume());
  if (state_ == RunState::Error) error_ = vm_->Error();
  return state_;
}

// Goes to the next statement, into a called procedure too. If no script is running it starts
// "main", and it does nothing if there is no such procedure.
RunState Engine::StepInto()
{
  if (state_ != RunState::Break) {
    if (state_ == RunState::Running || !program_) return state_;
    // stepping into a script that is not running starts it stopped at its first statement
    vm_->SetStep(1);
    auto it = program_->procIndex.find("main");
    if (it == program_->procIndex.end()) return state_;
    error_ = ErrorInfo{};
    state_ = RunState::Running;
    state_ = ToState(vm_->Start(it->second));
    if (state_ == RunState::Error) error_ = vm_->Error();
    return state_;
  }
  vm_->SetStep(1);
  state_ = RunState::Running;
  state_ = ToState(vm_->Resume());
  if (state_ == RunState::Error) error_ = vm_->Error();
  return state_;
}

// With nothing stopped there is no call to step over, so it starts the script as StepInto does.
RunState Engine::StepOver()
{
  if (state_ != RunState::Break) return StepInto();
  vm_->SetStep(2);
  state_ = RunState::Running;
  state_ = ToState(vm_->Resume());
  if (state_ == RunState::Error) error_ = vm_->Error();
  return state_;
}

RunState Engine::StepOut()
{
  if (state_ != RunState::Break) return state_;
  vm_->SetStep(3);
  state_ = RunState::Running;
  state_ = ToState(vm_->Resume());
  if (state_ == RunState::Error) error_ = vm_->Error();
  return state_;
}

// Moves the point where a stopped script goes on, within the current procedure only. Statements in
// between are neither run nor undone. False if the line has no code in this procedure.
bool Engine::SetNextStatement(int line)
{
  if (state_ != RunState::Break || !vm_->Active()) return false;
  auto& f = vm_->Frames().back();
  for (auto& [l, pc] : f.proc->linePcs) {
    if (l == line) {
      f.pc = pc;
      return true;
    }
  }
  return false;
}

// Just sets a request; the script stops at a statement after the machine has next polled.
void Engine::RequestPause()
{
  if (vm_ && state_ == RunState::Running) vm_->RequestPause();
}

void Engine::RequestEnd()
{
  if (!vm_) return;
  if (state_ == RunState::Running) vm_->RequestEnd();
  else if (state_ == RunState::Break) Reset();
}

void Engine::Reset()
{
  if (vm_) vm_->Reset();
  if (state_ == RunState::Break || state_ == RunState::Running) state_ = RunState::Ended;
}

int Engine::CurrentLine() const
{
  if (state_ != RunState::Break || !vm_ || !vm_->Active()) return 0;
  // Passing true asks for the statement about to run, not the one that ran last.
  return vm_->LineOfFrame(vm_->Frames().back(), true);
}

std::vector<StackEntry> Engine::CallStack() const
{
  std::vector<StackEntry> out;
  if (!vm_) return out;
  auto& frames = vm_->Frames();
  // Innermost call first. Only the top frame is treated as stopped; the others report the line of
  // their pending call.
  for (size_t i = frames.size(); i > 0; --i) out.push_back({frames[i - 1].proc->display, vm_->LineOfFrame(frames[i - 1], i == frames.size())});
  return out;
}

// Switching on a line that is set, or off one that is not, changes nothing. The list stays sorted
// and goes to the machine at once, so it also takes effect in a stopped script.
void Engine::SetBreakpoint(int line, bool on)
{
  auto it = std::find(breakpoints_.begin(), breakpoints_.end(), line);
  if (on && it == breakpoints_.end()) breakpoints_.push_back(line);
  if (!on && it != breakpoints_.end()) breakpoints_.erase(it);
  std::sort(breakpoints_.begin(), breakpoints_.end());
  if (vm_) vm_->SetBreakpoints(breakpoints_);
}

bool Engine::HasBreakpoint(int line) const
{
  return std::find(breakpoints_.begin(), breakpoints_.end(), line) != breakpoints_.end();
}

std::vector<int> Engine::Breakpoints() const { return breakpoints_; }

void Engine::ClearBreakpoints()
{
  breakpoints_.clear();
  if (vm_) vm_->SetBreakpoints(breakpoints_);
}

void Engine::ShiftBreakpoints(int line, int delta)
{
  std::vector<int> moved;
  for (int b : breakpoints_) {
    if (b < line) moved.push_back(b);
    else if (delta < 0 && b < line - delta) continue;  // its line was removed
    else moved.push_back(b + delta);
  }
  std::sort(moved.begin(), moved.end());
  // Sorting first brings equal lines together, which unique needs in order to drop repeats.
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  breakpoints_ = moved;
  if (vm_) vm_->SetBreakpoints(breakpoints_);
}

// Computes an expression for the host. On a stopped script it sees the locals of the current
// procedure, otherwise only module level. It refuses during a run, as the machine's frames are in
// use. The expression may call procedures and so have lasting effects.
bool Engine::Evaluate(const std::string& expression, Value& result, std::string& error)
{
  if (!program_) {
    error = "No script is compiled";
    return false;
  }
  if (state_ == RunState::Running) {
    error = "The script is running";
    return false;
  }
  std::vector<Token> tokens;
  SyntaxError se;
  ExprP expr;
  if (!Tokenize(expression, tokens, se) || !ParseExpression(tokens, expr, se)) {
    error = se.text;
    return false;
  }
  const Proc* scope = (state_ == RunState::Break && vm_->Active()) ? vm_->Frames().back().proc : nullptr;
  Proc snippet;
  if (!CompileSnippet(*program_, scope, expr.get(), nullptr, snippet, se, constants_)) {
    error = se.text;
    return false;
  }
  ErrorInfo ei;
  Machine::Outcome o = vm_->RunSnippet(snippet, result, ei);
  if (o == Machine::Outcome::Error) {
    error = ei.description;
    return false;
  }
  // The expression reached an End, which has reset the machine, so a stopped script is over as
  // well.
  if (o == Machine::Outcome::Ended) state_ = RunState::Ended;
  return true;
}

// Carries out one line typed by the user: after "?" or "print " the rest is evaluated and shown,
// anything else runs as statements. output holds the value or, on false, the error message.
bool Engine::Immediate(const std::string& text, std::string& output)
{
  output.clear();
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string rest = text.substr(i);
  bool print = false;
  if (!rest.empty() && rest[0] == '?') {
    print = true;
    rest = rest.substr(1);
  } else if (LowerCase(rest.substr(0, 6)) == "print ") {
    print = true;
    rest = rest.substr(6);
  }
  if (print) {
    Value v;
    std::string err;
    if (!Evaluate(rest, v, err)) {
      output = err;
      return false;
    }
    try {
      // Objects and arrays are shown by their type name. The conversion of other values can raise
      // an error, here outside the machine's loop, so it is caught on the spot.
      output = v.IsNull() ? "Null" : v.IsObject() ? TypeNameOf(v) : v.IsArray() ? TypeNameOf(v) : ToStr(v);
    } catch (const RuntimeError& e) {
      output = e.description;
      return false;
    }
    return true;
  }
  if (!program_) {
    output = "No script is compiled";
    return false;
  }
  if (state_ == RunState::Running) {
    output = "The script is running";
    return false;
  }
  std::vector<Token> tokens;
  SyntaxError se;
  Block block;
  if (!Tokenize(rest, tokens, se) || !ParseStatements(tokens, block, se)) {
    output = se.text;
    return false;
  }
  const Proc* scope = (state_ == RunState::Break && vm_->Active()) ? vm_->Frames().back().proc : nullptr;
  Proc snippet;
  if (!CompileSnippet(*program_, scope, nullptr, &block, snippet, se, constants_)) {
    output = se.text;
    return false;
  }
  ErrorInfo ei;
  Value unused;
  // Statements leave no value, so the result is ignored; printed text goes through the host's
  // DebugPrint and not into output.
  Machine::Outcome o = vm_->RunSnippet(snippet, unused, ei);
  if (o == Machine::Outcome::Error) {
    output = ei.description;
    return false;
  }
  if (o == Machine::Outcome::Ended) state_ = RunState::Ended;
  return true;
}

// Reads a module-level variable by name, in any case of letters. False, with value unchanged, if
// there is no program or no such variable.
bool Engine::GetGlobal(const std::string& name, Value& value) const
{
  if (!program_) return false;
  std::string k = LowerCase(name);
  for (auto& g : program_->globals) {
    if (g.name == k) {
      value = program_->statics[size_t(OperandToStatic(g.operand))];
      return true;
    }
  }
  return false;
}

}  // namespace basic
