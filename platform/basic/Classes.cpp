// Class modules: each is compiled by an engine of its own; an instance
// keeps its own copy of the class's module storage (its fields) and runs
// the class's procedures on it when a script calls its members.
#include <cctype>

#include "basic/Convert.h"
#include "basic/Engine.h"
#include "basic/Machine.h"
#include "basic/Program.h"

namespace basic {

struct ClassModule {
  std::string name;     // as written
  std::string key;      // lower case
  std::unique_ptr<Engine> engine;
  int depth = 0;        // calls of its members under way
  bool objectModule = false;  // one instance, named by the module's name; no New
  ClassInstance* current = nullptr;  // whose fields are the module storage now
  std::vector<Value> base;           // the module storage as compiled, while an instance's is there
};

namespace {

std::string Lower(std::string s)
{
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

class ClassInstance : public Object {
public:
  // the fields start as the class's module storage as compiled
  ClassInstance(std::shared_ptr<ClassModule> cls, Program& program)
      : cls_(std::move(cls)), fields_(cls_->current ? cls_->base : program.statics)
  {
  }
  ~ClassInstance() override
  {
    if (cls_->current == this) MakeCurrent(nullptr);
  }

  std::string TypeName() const override { return cls_->name; }

  Value Invoke(const std::string& name, InvokeKind kind, std::vector<Arg>& args) override
  {
    Program& P = Prog();
    const std::string key = Lower(name);
    int index = FindProc(P, key, kind);
    if (index < 0) return Field(P, key, kind, args);
    std::vector<Value> values;
    values.reserve(args.size());
    for (Arg& a : args) {
      if (!a.name.empty()) throw RuntimeError(errNoSuchMember, "Named arguments are not supported by class members");
      values.push_back(a.value);
    }
    Value result;
    Run(P, index, values, result);
    for (size_t i = 0; i < args.size() && i < values.size(); ++i) args[i].value = values[i];
    return result;
  }

  // Runs Class_Initialize when the class has one.
  void Initialize()
  {
    Program& P = Prog();
    auto it = P.procIndex.find("class_initialize");
    if (it == P.procIndex.end()) return;
    std::vector<Value> none;
    Value result;
    Run(P, it->second, none, result);
  }

  bool Members(std::vector<std::string>& lines) const override
  {
    const Program& P = Prog();
    for (const Proc& p : P.procs) {
      if (p.name == "class_initialize" || p.name == "class_terminate") continue;
      static const char* const kKinds[] = {"Sub ", "Function ", "Property Get ", "Property Let ", "Property Set "};
      std::string line = kKinds[p.kind] + p.display + "(";
      for (size_t i = 0; i < p.params.size(); ++i) {
        const ParamInfo& pi = p.params[i];
        if (i) line += ", ";
        if (pi.paramArray) line += "ParamArray ";
        else if (pi.optional) line += "Optional ";
        line += pi.byVal ? "ByVal " : "ByRef ";
        line += pi.name + (pi.isArray ? "()" : "") + TypeClause(pi.vt & ~vtArray);
      }
      line += ")";
      if (p.kind == ProcDecl::Function || p.kind == ProcDecl::PropertyGet) line += TypeClause(p.returnVt);
      lines.push_back(line);
    }
    for (const LocalInfo& g : P.globals) {
      if (g.isConst) continue;
      lines.push_back("Dim " + g.display + (g.isArray ? "()" : "") + TypeClause(g.vt & ~vtArray));
    }
    return true;
  }

private:
  static std::string TypeClause(int vt)
  {
    switch (vt) {
    case vtInteger: return " As Integer";
    case vtLong: return " As Long";
    case vtSingle: return " As Single";
    case vtDouble: return " As Double";
    case vtCurrency: return " As Currency";
    case vtDate: return " As Date";
    case vtString: return " As String";
    case vtObject: return " As Object";
    case vtBoolean: return " As Boolean";
    case vtByte: return " As Byte";
    case vtVariant: return " As Variant";
    default: return "";
    }
  }
  Program& Prog() const { return *cls_->engine->program_; }

  static int FindProc(const Program& P, const std::string& key, InvokeKind kind)
  {
    for (size_t i = 0; i < P.procs.size(); ++i) {
      const Proc& p = P.procs[i];
      if (p.name != key) continue;
      switch (kind) {
      case InvokeKind::Get:
        if (p.kind == ProcDecl::PropertyGet || p.kind == ProcDecl::Function) return int(i);
        break;
      case InvokeKind::Put:
        if (p.kind == ProcDecl::PropertyLet) return int(i);
        break;
      case InvokeKind::PutRef:
        if (p.kind == ProcDecl::PropertySet) return int(i);
        break;
      default:
        if (p.kind == ProcDecl::Sub || p.kind == ProcDecl::Function || p.kind == ProcDecl::PropertyGet) return int(i);
        break;
      }
    }
    return -1;
  }

  // A module-level variable of the class, read or assigned.
  Value Field(Program& P, const std::string& key, InvokeKind kind, std::vector<Arg>& args)
  {
    for (const LocalInfo& g : P.globals) {
      if (g.name != key || g.isConst) continue;
      Value& slot = Fields()[size_t(OperandToStatic(g.operand))];
      if (kind == InvokeKind::Get || kind == InvokeKind::Method) {
        if (!args.empty()) throw RuntimeError(errWrongArguments);
        return slot;
      }
      if (args.size() != 1) throw RuntimeError(errWrongArguments);
      const Value& v = args.back().value;
      slot = g.vt == vtVariant || g.vt == vtObject || (g.vt & vtArray) ? v : ConvertTo(v, g.vt);
      return {};
    }
    throw RuntimeError(errNoSuchMember);
  }

  void Run(Program& P, int index, std::vector<Value>& values, Value& result)
  {
    // the instance's fields are the module storage while its member runs;
    // a member that reaches another instance of the class runs on a
    // machine of its own
    Engine& e = *cls_->engine;
    std::unique_ptr<Machine> own;
    Machine* m = e.vm_.get();
    if (cls_->depth > 0) {
      own = std::make_unique<Machine>(e, P);
      m = own.get();
    }
    // this instance's fields become the module storage while its member
    // runs; the instance whose member called (this one through Me, or
    // another of the class) gets its own back afterwards
    ClassInstance* const caller = cls_->current;
    MakeCurrent(this);
    ++cls_->depth;
    struct Restore {
      ClassInstance* self;
      ClassInstance* caller;
      ~Restore()
      {
        --self->cls_->depth;
        self->MakeCurrent(caller);
      }
    } restore{this, caller};
    Machine::Outcome o = m->CallProc(index, values, result);
    if (o == Machine::Outcome::Error) {
      const ErrorInfo& err = m->Error();
      throw RuntimeError(err.number, err.description, err.source.empty() ? cls_->name : err.source, err.helpContext,
                         err.helpFile);
    }
  }

  // Makes `next` (null: none) the instance whose fields are the module
  // storage; the one that was there takes its fields back, without Me.
  void MakeCurrent(ClassInstance* next)
  {
    ClassModule& c = *cls_;
    if (c.current == next) return;
    Program& P = Prog();
    if (P.meOperand) P.statics[size_t(OperandToStatic(P.meOperand))] = Value::DefaultOf(vtObject);
    if (c.current) c.current->fields_ = std::move(P.statics);
    else c.base = std::move(P.statics);
    if (next) {
      P.statics = std::move(next->fields_);
      if (P.meOperand) P.statics[size_t(OperandToStatic(P.meOperand))] = Value::Obj(next);
    } else {
      P.statics = std::move(c.base);
    }
    c.current = next;
  }
  // The fields, wherever they are now.
  std::vector<Value>& Fields() { return cls_->current == this ? Prog().statics : fields_; }

  std::shared_ptr<ClassModule> cls_;
  std::vector<Value> fields_;

public:
  // Dim As New fields: an instance of their own for each instance
  void MakeNewFields()
  {
    Program& P = Prog();
    for (const auto& [index, cls] : P.newGlobals) Fields()[size_t(index)] = cls_->engine->NewInstance(cls);
  }
};

bool Engine::AddClassModule(const std::string& name, const std::string& source)
{
  auto cls = std::make_shared<ClassModule>();
  cls->name = name;
  cls->key = Lower(name);
  cls->engine = std::make_unique<Engine>(host());
  cls->engine->classModule_ = true;
  for (const auto& [n, v] : constants_) cls->engine->AddConstant(n, v);
  for (const std::string& t : typeNames_) cls->engine->AddTypeName(t);
  // a class may make instances of the classes added before it
  for (const auto& c : classes_) cls->engine->classes_.push_back(c);
  cls->engine->AddTypeName(name);
  if (!cls->engine->Compile(source)) {
    syntax_ = cls->engine->SyntaxErr();
    return false;
  }
  for (auto& c : classes_)
    if (c->key == cls->key) {
      c = cls;
      return true;
    }
  classes_.push_back(std::move(cls));
  return true;
}

std::vector<std::string> Engine::ClassNames() const
{
  std::vector<std::string> out;
  for (const auto& c : classes_) out.push_back(c->objectModule ? std::string() : c->key);
  return out;
}

Value Engine::NewInstance(int index)
{
  if (index < 0 || size_t(index) >= classes_.size()) throw RuntimeError(errCantCreateObject);
  const std::shared_ptr<ClassModule>& cls = classes_[size_t(index)];
  auto* inst = new ClassInstance(cls, *cls->engine->program_);
  Value v = Value::Obj(inst);
  inst->Release();  // held by the value
  inst->MakeNewFields();
  inst->Initialize();
  return v;
}

bool Engine::AddObjectModule(const std::string& name, const std::string& source)
{
  if (!AddClassModule(name, source)) return false;
  const std::string key = Lower(name);
  for (size_t i = 0; i < classes_.size(); ++i)
    if (classes_[i]->key == key) {
      classes_[i]->objectModule = true;
      Value instance = NewInstance(int(i));
      for (auto& c : constants_)
        if (Lower(c.first) == key) {
          c.second = instance;
          return true;
        }
      AddConstant(name, instance);
      return true;
    }
  return false;
}

}  // namespace basic
