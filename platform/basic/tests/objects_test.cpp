// Late-bound objects: gets, puts, methods with named and omitted arguments,
// Set and Nothing, With, For Each, errors raised by an object, CreateObject
// and GetObject through the host, and objects released when the script ends.
#include <gtest/gtest.h>

#include <map>

#include "ScriptRun.h"
#include "basic/Convert.h"

using namespace basic;
using namespace basic::test;

namespace {

// Counts living Things; tests compare it before and after a run to see that references were let
// go.
int g_alive = 0;

// Logs a call before answering it, so a member that then throws still shows up in calls.
class Thing : public Object {
public:
  Thing() { ++g_alive; }
  ~Thing() override { --g_alive; }
  std::string TypeName() const override { return "Thing"; }
  std::map<std::string, Value> props;
  std::vector<std::string> calls;
  Value Invoke(const std::string& name, InvokeKind kind, std::vector<Arg>& args) override
  {
    // Lowercased, so app.Name and app.name share one key in props; argument names keep the
    // script's spelling.
    std::string n;
    for (char c : name) n += char(std::tolower(static_cast<unsigned char>(c)));
    std::string call = n + "(";
    // An omitted argument is logged as "?", and a comma follows each one: Add(2, 3) becomes
    // "add(2,3,)".
    for (auto& a : args) call += (a.name.empty() ? "" : a.name + ":=") + (a.value.IsMissing() ? "?" : ToStr(a.value)) + ",";
    calls.push_back(call + ")");
    // The value put is the last argument. An object is accepted only through Set (PutRef); a plain
    // Put of one is a type mismatch.
    if (kind == InvokeKind::Put || kind == InvokeKind::PutRef) {
      if (kind == InvokeKind::Put && args.back().value.IsObject()) throw RuntimeError(errTypeMismatch);
      props[n] = args.back().value;
      return {};
    }
    // The empty name is the default member, which is what printing app by itself asks for.
    if (n.empty() || n == "name") {
      auto it = props.find("name");
      return it == props.end() ? Value::String("thing") : it->second;
    }
    if (n == "add") return Arith(BinOp::Add, args.at(0).value, args.at(1).value);
    if (n == "child") {
      // c lets go on return, so the returned Value has to keep the child alive by itself.
      Ref<Thing> c(new Thing, false);
      return Value::Obj(c.get());
    }
    if (n == "createhatchmap") {
      // NumClasses must be 1..100
      for (auto& a : args) {
        // Only an argument passed by this name is checked: 5 passes, 150 raises 5164 with its own
        // source, help context and help file.
        if (a.name == "NumClasses" && (ToLong(a.value) < 1 || ToLong(a.value) > 100))
          throw RuntimeError(5164, "The number of classes must be between 1 and 100.", "Loxmere", 0x30000 + 5164,
                             "loxmere.chm");
      }
      // Returns the argument count, so the call with three named arguments prints 3.
      return Value::Long(int32_t(args.size()));
    }
    // Other names read what an earlier put stored (Size = 12, then .Size + 1 gives 13); a name
    // never put raises the error scripts see as 438.
    auto it = props.find(n);
    if (it != props.end()) return it->second;
    throw RuntimeError(errNoSuchMember);
  }
  bool Enumerate(std::vector<Value>& items) override
  {
    for (int i = 1; i <= 3; ++i) items.push_back(Value::Long(i * 10));
    return true;
  }
};

// running is what GetObject hands out, so a test sets it before the script starts. created counts
// only objects made through CreateObject, not children.
struct ObjectHost : RecordingHost {
  Ref<Thing> running;
  int created = 0;
  Value CreateObject(const std::string& progId) override
  {
    if (progId != "Test.Thing") throw RuntimeError(errCantCreateObject);
    ++created;
    Ref<Thing> t(new Thing, false);
    return Value::Obj(t.get());
  }
  Value GetObject(const std::string& path, const std::string& progId) override
  {
    // GetObject(, "Test.Thing") arrives with an empty path; a path, another id or no running
    // object fails the same way as CreateObject.
    if (!path.empty() || progId != "Test.Thing" || !running) throw RuntimeError(errCantCreateObject);
    return Value::Obj(running.get());
  }
};

TEST(Objects, GetsPutsMethodsAndNamedArguments)
{
  ObjectHost h;
  h.running = Ref<Thing>(new Thing, false);
  Outcome o = RunScript(R"(
Sub Main
  Dim app As Object, c As Object
  Set app = GetObject(, "Test.Thing")
  app.Name = "Loxmere"
  Debug.Print app.Name; " "; app.Add(2, 3); " "; app
  Debug.Print app.CreateHatchMap(PIDCol:=1, VarCol:=3, NumClasses:=5)
  Set c = app.Child
  Debug.Print TypeName(c); " "; c Is app; " "; app Is app
  Set app.Partner = c
  With app
    .Size = 12
    Debug.Print .Size + 1
  End With
  Dim v
  For Each v In app
    Debug.Print v;
  Next
  Debug.Print
  Set c = Nothing
  Debug.Print c Is Nothing
End Sub
)", &h);
  ASSERT_EQ(o.state, RunState::Ended) << o.error.description;
  // 102030 is the three enumerated items 10, 20 and 30, printed with ";" and so without line ends
  // between them.
  EXPECT_EQ(o.printed, "Loxmere 5 Loxmere\n3\nThing False True\n13\n102030\nTrue\n");
  // h.running still holds the Thing after the script has ended, so its log and properties can be
  // read here.
  auto& calls = h.running->calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "createhatchmap(PIDCol:=1,VarCol:=3,NumClasses:=5,)"), calls.end());
  EXPECT_TRUE(h.running->props["partner"].IsObject());
}

// Both failures happen under On Error Resume Next, so the script itself ends normally and the
// errors are visible only through Err.
TEST(Objects, ObjectErrorsFillErrAndResumeNextGoesOn)
{
  ObjectHost h;
  h.running = Ref<Thing>(new Thing, false);
  Outcome o = RunScript(R"(
Sub Main
  Dim app As Object
  Set app = GetObject(, "Test.Thing")
  On Error Resume Next
  app.CreateHatchMap PIDCol:=1, VarCol:=3, NumClasses:=150
  Debug.Print Err.Number; " "; Err.Description; " "; Err.Source; " "; Err.HelpContext = &H30000 + 5164
  Err.Clear
  app.NoSuchThing
  Debug.Print Err.Number
End Sub
)", &h);
  ASSERT_EQ(o.state, RunState::Ended);
  EXPECT_EQ(o.printed, "5164 The number of classes must be between 1 and 100. Loxmere True\n438\n");
}

TEST(Objects, UnhandledObjectErrorKeepsItsHelpContext)
{
  ObjectHost h;
  h.running = Ref<Thing>(new Thing, false);
  Outcome o = RunScript("Sub Main\n  Set app = GetObject(, \"Test.Thing\")\n  app.CreateHatchMap NumClasses:=150\nEnd Sub\n", &h);
  EXPECT_EQ(o.state, RunState::Error);
  EXPECT_EQ(o.error.number, 5164);
  EXPECT_EQ(o.error.helpContext, 0x30000 + 5164);
  EXPECT_EQ(o.error.helpFile, "loxmere.chm");
  EXPECT_EQ(o.error.line, 3);
}

// A call through Nothing gives 91, a call on the number 5 gives 424, and so does Set with a
// number. Err.Clear between the steps keeps an old number from passing for a new one.
TEST(Objects, NothingAndNonObjectsGiveTheirErrors)
{
  EXPECT_EQ(Printed("Dim o As Object\nOn Error Resume Next\no.Go\nDebug.Print Err.Number\nErr.Clear\n"
                    "Dim s\ns = 5\ns.Go\nDebug.Print Err.Number\nErr.Clear\nSet o = 5\nDebug.Print Err.Number"),
            "91\n424\n424\n");
}

// Three Things are made: a, its child b, and keep. The locals go when Main ends, while the module
// variable lives until the next Compile, hence before + 1 and then before.
TEST(Objects, CreatedObjectsAreReleasedWhenTheScriptEnds)
{
  // Compared with a starting count, not zero, so Things alive elsewhere do not disturb the test.
  int before = g_alive;
  {
    ObjectHost h;
    Engine e(&h);
    ASSERT_TRUE(e.Compile(R"(
Dim keep As Object
Sub Main
  Dim a As Object, b As Object
  Set a = CreateObject("Test.Thing")
  Set b = a.Child
  Set keep = CreateObject("Test.Thing")
  Debug.Print TypeName(a)
End Sub
)"));
    EXPECT_EQ(e.Run(), RunState::Ended);
    EXPECT_EQ(h.created, 2);
    EXPECT_EQ(g_alive, before + 1);  // the module variable holds one
    ASSERT_TRUE(e.Compile("Sub Main\nEnd Sub\n"));
    EXPECT_EQ(g_alive, before);
  }
  EXPECT_EQ(g_alive, before);
}

TEST(Objects, CreateObjectOfAnUnknownClassFails)
{
  ObjectHost h;
  Outcome o = RunScript("Sub Main\n  Set x = CreateObject(\"No.Such\")\nEnd Sub\n", &h);
  EXPECT_EQ(o.state, RunState::Error);
  EXPECT_EQ(o.error.number, 429);
}

}  // namespace
