// The interpreter: frames over one fixed stack of slots, error dispatch to
// On Error handlers, breakpoints, stepping and the periodic yield.
#pragma once

#include <chrono>
#include <deque>
#include <vector>

#include "basic/Engine.h"
#include "basic/Program.h"

namespace basic {

class ErrObject;

class Machine {
public:
  Machine(Engine& engine, Program& program);
  ~Machine();

  struct Frame {
    const Proc* proc = nullptr;
    Value* fp = nullptr;
    int pc = 0;
    int stmtPc = 0;
    int errMode = 0;  // 0 none, 1 Resume Next, 2 GoTo handler
    int handlerPc = 0;
    bool inHandler = false;
    int errStmtPc = 0;
  };

  enum class Outcome { Finished, Break, Ended, Error };

  // Starts procedure `index` (no arguments) as a new run.
  Outcome Start(int index);
  Outcome Resume();
  // Runs procedure `index` with the arguments as a new run (a class
  // module's member); ByRef arguments come back changed, the result of a
  // Function or Property Get in `result`.
  Outcome CallProc(int index, std::vector<Value>& args, Value& result);
  // The first frame of a run, its parameters set: runs it.
  Outcome StartFrame(const Proc& p, Value* fp);
  // Runs a snippet on the slots of the top frame (or from the stack base).
  Outcome RunSnippet(Proc& snippet, Value& result, ErrorInfo& error);

  void Reset();
  bool Active() const { return !frames_.empty(); }
  const std::vector<Frame>& Frames() const { return frames_; }
  std::vector<Frame>& Frames() { return frames_; }
  int LineOfFrame(const Frame& f, bool stopped = false) const;

  void SetBreakpoints(const std::vector<int>& lines);
  void SetStep(int mode);  // 0 none, 1 into, 2 over, 3 out
  void RequestPause() { pauseRequested_ = true; debug_ = true; }
  void RequestEnd() { endRequested_ = true; }
  void SkipNextLine() { skipLine_ = true; }

  Engine& engine() { return E; }
  Program& program() { return P; }
  ErrObject* Err() const { return err_; }
  ErrorInfo& Error() { return error_; }
  uint32_t& RndSeed() { return rnd_; }
  float& LastRnd() { return lastRnd_; }

private:
  Outcome Loop(size_t stopDepth);
  bool HandleError(const RuntimeError& e, size_t barrier);
  bool CheckBreak(int line);
  bool Poll();
  void PopFrame();
  int NextStatement(const Proc& p, int pc) const;
  void Print(const Value* items, int count, const std::string& seps);
  void ReDim(Value& target, const Value* bounds, int dims, uint16_t elemVt, int rec, bool preserve);
  Value DefaultElement(uint16_t vt, int rec) const;

  Engine& E;
  Program& P;
  std::vector<Value> stack_;
  std::vector<Frame> frames_;
  // GoSub returns: the depth of the frame that made the GoSub and the pc to come back to
  std::vector<std::pair<int, int>> gosub_;
  std::deque<Proc> snippets_;
  ErrObject* err_;
  ErrorInfo error_;
  std::vector<char> bp_;
  bool anyBp_ = false;
  bool debug_ = false;
  int stepMode_ = 0;
  size_t stepDepth_ = 0;
  bool skipLine_ = false;
  bool pauseRequested_ = false;
  bool endRequested_ = false;
  size_t barrier_ = 0;
  int budget_ = 0;
  std::chrono::steady_clock::time_point lastYield_;
  std::string printPending_;
  uint32_t rnd_ = 0x50000;
  float lastRnd_ = 0;
};

// Built-in functions (Builtins.cpp).
Value CallBuiltin(Machine& m, int id, Value* args, int argc);

// The Err object of a run.
class ErrObject : public Object {
public:
  int32_t number = 0;
  std::string description, source, helpFile;
  int32_t helpContext = 0;
  int erl = 0;
  void Clear() { number = 0; description.clear(); source.clear(); helpFile.clear(); helpContext = 0; erl = 0; }
  void Fill(const RuntimeError& e)
  {
    number = e.number;
    description = e.description;
    source = e.source;
    helpFile = e.helpFile;
    helpContext = e.helpContext;
  }
  std::string TypeName() const override { return "ErrObject"; }
  Value Invoke(const std::string& name, InvokeKind kind, std::vector<Arg>& args) override;
};

}  // namespace basic
