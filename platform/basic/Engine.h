// The Basic script engine: compiles a module to its fast form, runs it on the
// calling thread, stops at breakpoints and steps, evaluates watches and
// immediate statements, and reports syntax and run-time errors with their place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basic/Lexer.h"
#include "basic/Object.h"
#include "basic/Value.h"

class TypeLibrary;

namespace basic {

// What a script reaches outside the engine.
class Host {
public:
  virtual ~Host() = default;
  virtual void DebugPrint(const std::string& line) { (void)line; }
  // Answers with the button pressed (vbOK = 1 ... vbNo = 7).
  virtual int MsgBox(const std::string& prompt, int buttons, const std::string& title);
  // False when the user cancelled (InputBox then gives "").
  virtual bool InputBox(const std::string& prompt, const std::string& title, const std::string& initial,
                        std::string& answer);
  // CreateObject(ProgID) and GetObject(path, ProgID); errors thrown as RuntimeError.
  virtual Value CreateObject(const std::string& progId);
  virtual Value GetObject(const std::string& path, const std::string& progId);
  // Called at least every yield interval while a script runs, to keep the
  // program's windows alive; a pause or end asked for meanwhile takes effect after it.
  virtual void Yield() {}
};

enum class RunState { Idle, Running, Break, Ended, Error };

struct ErrorInfo {
  int32_t number = 0;
  std::string description;
  std::string source;
  std::string helpFile;
  int32_t helpContext = 0;
  int line = 0;
  std::string procedure;
};

struct StackEntry {
  std::string procedure;
  int line = 0;
};

struct Program;
class Machine;
class ClassInstance;

class Engine {
public:
  explicit Engine(Host* host = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Names a referenced type library brings: constants of its enumerations
  // and the names of its interfaces (usable in As clauses).
  void AddConstant(const std::string& name, const Value& value);
  void AddTypeName(const std::string& name);
  // A reference by its registry id: "{LIBID}", optionally followed by the
  // version ("{LIBID}#1.0#0#name" or "{LIBID} 1.0"; without one the highest
  // registered). The library's file is found under HKEY_CLASSES_ROOT\TypeLib;
  // its enumerators become constants and its interfaces and classes type
  // names. False with the reason when it cannot be found or read.
  bool AddReference(const std::string& typeLibraryId, std::string* error = nullptr);

  // The members of an object, a declaration a line, for browsing: an
  // instance of a class or object module tells its own; an automation
  // object those of the most derived interface of the referenced type
  // libraries that it answers to. False when neither can tell.
  bool MembersOf(const Value& object, std::vector<std::string>& lines) const;
  // A class module of the scripts compiled afterwards: its module-level
  // variables are the fields of each instance, its Subs and Functions the
  // methods, its Property Get/Let/Set the properties (Class_Initialize runs
  // for each new instance). Scripts make instances with New. False with
  // SyntaxErr() set (its line and column are in the class module).
  bool AddClassModule(const std::string& name, const std::string& source);
  // An object module: compiled as a class module, with one instance made
  // now (Class_Initialize runs) that the scripts compiled afterwards reach
  // by the module's name; New does not make others. False with SyntaxErr() set.
  bool AddObjectModule(const std::string& name, const std::string& source);
  // A new instance of class module `index` (in the order they were added).
  Value NewInstance(int index);
  // The class modules' names, lower case, in the order they were added.
  std::vector<std::string> ClassNames() const;

  // Compiles the module; false with SyntaxErr() set (nothing runs then).
  bool Compile(const std::string& source);
  const SyntaxError& SyntaxErr() const { return syntax_; }
  bool IsCompiled() const { return program_ != nullptr; }
  // Names of the procedures, in order ("Main" first when there is one).
  std::vector<std::string> Procedures() const;

  // Runs the procedure (default "Main") until it ends, stops or fails.
  RunState Run(const std::string& procedure = "Main");
  RunState Continue();
  RunState StepInto();
  RunState StepOver();
  RunState StepOut();
  // In a stopped state: makes `line` of the current procedure the next statement.
  bool SetNextStatement(int line);
  // Asked from the host while a script runs (during Yield): stop at the next
  // statement / end the script.
  void RequestPause();
  void RequestEnd();
  // Ends a stopped script.
  void Reset();

  RunState State() const { return state_; }
  bool IsRunning() const { return state_ == RunState::Running || state_ == RunState::Break; }
  bool IsInBreak() const { return state_ == RunState::Break; }
  // The line of the next statement while stopped (0 otherwise).
  int CurrentLine() const;
  std::vector<StackEntry> CallStack() const;
  const ErrorInfo& LastError() const { return error_; }

  void SetBreakpoint(int line, bool on);
  bool HasBreakpoint(int line) const;
  std::vector<int> Breakpoints() const;
  void ClearBreakpoints();
  // Lines were inserted (delta > 0) or removed at `line`: breakpoints below follow.
  void ShiftBreakpoints(int line, int delta);

  // Evaluates an expression in the scope of the stopped statement (or of the
  // module when nothing runs): watches. False with the error text.
  bool Evaluate(const std::string& expression, Value& result, std::string& error);
  // The immediate window: "? expr" prints the value, other text runs as statements.
  bool Immediate(const std::string& text, std::string& output);

  // A module-level variable's value (tests and the watch window).
  bool GetGlobal(const std::string& name, Value& value) const;
  void SetYieldIntervalMs(int ms) { yieldMs_ = ms; }

  Host* host() const { return host_; }

private:
  friend class Machine;
  friend class ClassInstance;
  RunState Execute(int mode);

  Host* host_;
  std::unique_ptr<Host> ownHost_;
  std::unique_ptr<Program> program_;
  std::unique_ptr<Machine> vm_;
  SyntaxError syntax_;
  ErrorInfo error_;
  RunState state_ = RunState::Idle;
  std::vector<int> breakpoints_;
  std::vector<std::pair<std::string, Value>> constants_;
  std::vector<std::string> typeNames_;
  std::vector<std::shared_ptr<const ::TypeLibrary>> libraries_;  // the references read
  std::vector<std::shared_ptr<struct ClassModule>> classes_;
  int yieldMs_ = 20;
  bool classModule_ = false;  // compiles a class or object module (Me)
};

}  // namespace basic
