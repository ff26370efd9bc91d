// Class modules: fields of their own per instance, methods, Property
// Get/Let/Set, New and Dim As New, Class_Initialize, errors raised in a
// member reaching the caller's handler; Me, object modules, module-level
// Dim As New and ByRef arguments of members.
#include <gtest/gtest.h>

#include "ScriptRun.h"
#include "basic/Convert.h"

using namespace basic;
using namespace basic::test;

namespace {

// Counter starts at 10 through Class_Initialize, so a count without that 10 shows that the
// initializer did not run. Add raises error 5 before it touches mCount, so a refused step changes
// nothing. Owner keeps a reference to another object, which lets the tests build chains of
// instances. AnInstanceTellsItsMembers expects the members and fields in the order they stand
// here, so a change to this text changes that list too.
const char kCounter[] =
    "Private mCount As Long\n"
    "Public Label As String\n"
    "Private mOwner As Object\n"
    "Sub Class_Initialize()\n"
    "  mCount = 10\n"
    "End Sub\n"
    "Sub Add(ByVal n As Long)\n"
    "  If n < 0 Then Err.Raise 5, , \"Only positive steps\"\n"
    "  mCount = mCount + n\n"
    "End Sub\n"
    "Function Twice() As Long\n"
    "  Twice = mCount * 2\n"
    "End Function\n"
    "Property Get Count() As Long\n"
    "  Count = mCount\n"
    "End Property\n"
    "Property Let Count(ByVal v As Long)\n"
    "  mCount = v\n"
    "End Property\n"
    "Property Set Owner(o As Object)\n"
    "  Set mOwner = o\n"
    "End Property\n"
    "Property Get Owner() As Object\n"
    "  Set Owner = mOwner\n"
    "End Property\n";

std::string RunWithClass(const std::string& body, std::string* syntax = nullptr)
{
  RecordingHost host;
  Engine e(&host);
  // The class goes in before the script is compiled, because the script names Counter in its
  // declarations.
  if (!e.AddClassModule("Counter", kCounter)) return "class syntax " + e.SyntaxErr().text;
  if (!e.Compile("Sub Main\n" + body + "\nEnd Sub\n")) {
    if (syntax) *syntax = e.SyntaxErr().text;
    return "syntax " + std::to_string(e.SyntaxErr().line) + " " + e.SyntaxErr().text;
  }
  RunState st = e.Run();
  if (st == RunState::Error)
    return host.printed + "error " + std::to_string(e.LastError().number) + " " + e.LastError().description;
  return host.printed;
}

TEST(ClassModules, InstancesKeepFieldsOfTheirOwn)
{
  // a counts 10 + 5 = 15 and Twice gives 30, while b is set to 1 through Property Let. Nothing
  // follows the bar because b's Label was never set, so a's "first" must not show up there.
  EXPECT_EQ(RunWithClass("  Dim a As New Counter\n"
                         "  Dim b As Counter\n"
                         "  Set b = New Counter\n"
                         "  a.Add 5\n"
                         "  b.Count = 1\n"
                         "  a.Label = \"first\"\n"
                         "  Debug.Print a.Count & \" \" & b.Count & \" \" & a.Twice() & \" \" & a.Label & \"|\" & b.Label\n"
                         "  Debug.Print TypeName(a)"),
            "15 1 30 first|\nCounter\n");
}

TEST(ClassModules, PropertySetKeepsAnObject)
{
  // a.Owner.Count runs the Property Get of a, then that of the object it gave back. 77 was set on
  // b alone, and Is confirms that it is the same instance and not a copy.
  EXPECT_EQ(RunWithClass("  Dim a As New Counter, b As New Counter\n"
                         "  b.Count = 77\n"
                         "  Set a.Owner = b\n"
                         "  Debug.Print a.Owner.Count\n"
                         "  Debug.Print a.Owner Is b"),
            "77\nTrue\n");
}

// An object the host hands out, counting how many are alive.
int g_probes = 0;

// Construction and destruction move g_probes, so a reference that is never released shows as a
// count that stays too high. The tests only hand a probe around, so every member call on it raises
// errNoSuchMember.
class Probe : public Object {
public:
  Probe() { ++g_probes; }
  ~Probe() override { --g_probes; }
  Value Invoke(const std::string&, InvokeKind, std::vector<Arg>&) override { throw RuntimeError(errNoSuchMember); }
};

struct ProbeHost : RecordingHost {
  // Any name but "Test.Probe" raises an error, so a mistyped script fails its run instead of
  // passing with no probe made.
  Value CreateObject(const std::string& progId) override
  {
    if (progId != "Test.Probe") throw RuntimeError(errCantCreateObject);
    Ref<Probe> p(new Probe, false);
    return Value::Obj(p.get());
  }
};

// Whatever a member was given or gave back is let go when the script lets
// go of it: an instance handed to a member of its own class, or an object
// module's Me given back as a result, stays in no slot of the class's
// machine (where it would keep itself and its class alive for good).
TEST(ClassModules, WhatAMemberWasGivenOrGaveBackIsLetGo)
{
  struct Case {
    const char* what;
    bool objectModule;
    const char* script;
    int aliveAfterRun;  // the object module holds its probe until the engine goes
  };
  // In the first case a holds b and b holds the probe, so the probe goes only when both instances
  // do. The second brings the probe out through a result. In the third the instance belongs to the
  // engine and outlives the run, so its probe is still counted afterwards.
  const Case cases[] = {
      {"an instance as a Property Set argument", false,
       "  Dim a As New Counter, b As New Counter\n"
       "  Set b.Owner = CreateObject(\"Test.Probe\")\n"
       "  Set a.Owner = b\n",
       0},
      {"an object given back by a Property Get", false,
       "  Dim a As New Counter\n"
       "  Set a.Owner = CreateObject(\"Test.Probe\")\n"
       "  Debug.Print a.Owner Is Nothing\n",
       0},
      {"an object module's Me as a result", true,
       "  Set Counter.Owner = CreateObject(\"Test.Probe\")\n"
       "  Debug.Print Counter.Owner Is Nothing\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counts are compared with this value, so probes left over by an earlier case do not upset the
    // later ones.
    const int before = g_probes;
    {
      // Declared before the engine, which keeps a pointer to it: locals are destroyed in reverse
      // order, so the host outlives the engine.
      ProbeHost host;
      Engine e(&host);
      // Itself is added for the object module only. The script then compares Counter.Itself() with
      // Counter, which sends Me out of a member as its result.
      ASSERT_TRUE(c.objectModule ? e.AddObjectModule("Counter", std::string(kCounter) +
                                                                    "Function Itself() As Object\n"
                                                                    "  Set Itself = Me\n"
                                                                    "End Function\n")
                                 : e.AddClassModule("Counter", kCounter));
      ASSERT_TRUE(e.Compile("Sub Main\n" + std::string(c.script) +
                            (c.objectModule ? "  Debug.Print Counter.Itself() Is Counter\n" : "") + "End Sub\n"))
          << e.SyntaxErr().text;
      EXPECT_EQ(e.Run(), RunState::Ended) << e.LastError().description;
      // Checked while the engine is still alive, so what the script's own variables held must go
      // at the end of the run and not only with the engine.
      EXPECT_EQ(g_probes, before + c.aliveAfterRun);
    }
    // Host and engine are gone by now. An instance still held in a slot of its own class would
    // keep its probe alive, and the count would be one too high.
    EXPECT_EQ(g_probes, before);
  }
}

TEST(ClassModules, AnErrorInAMemberReachesTheCallersHandler)
{
  // Add has no handler of its own, so its error 5 passes to the caller, where Resume Next goes on
  // with the following line. Err.Clear comes between the two failures so that 438 can only stem
  // from the missing member. That one is found while the script runs; the script still compiles.
  EXPECT_EQ(RunWithClass("  Dim a As New Counter\n"
                         "  On Error Resume Next\n"
                         "  a.Add -1\n"
                         "  Debug.Print Err.Number & \" \" & Err.Description\n"
                         "  Err.Clear\n"
                         "  a.NoSuchMember\n"
                         "  Debug.Print Err.Number"),
            "5 Only positive steps\n438\n");
  // Without a handler the same error ends the run; nothing was printed before it, so the error
  // text stands alone.
  EXPECT_EQ(RunWithClass("  Dim a As New Counter\n  a.Add -1"), "error 5 Only positive steps");
}

TEST(ClassModules, NewOfSomethingElseIsASyntaxError)
{
  EXPECT_EQ(RunWithClass("  Dim a As Object\n  Set a = New Nothing2"), "syntax 3 Invalid use of New keyword");
  RecordingHost host;
  Engine e(&host);
  EXPECT_FALSE(e.AddClassModule("Broken", "Sub X()\n  If 1 Then\nEnd Sub\n"));
  EXPECT_EQ(e.SyntaxErr().line, 2);
}

// Total walks the chain by calling itself on the next node, so a chain has to end in Nothing; a
// ring of nodes would never return. Bump takes one argument ByRef and one ByVal to compare the
// two. Fail changes its argument before it raises, so a test can tell whether a failed call still
// hands the change back.
const char kNode[] =
    "Public Value As Long\n"
    "Private mNext As Object\n"
    "Function Self() As Object\n"
    "  Set Self = Me\n"
    "End Function\n"
    "Sub Link(n As Object)\n"
    "  Set mNext = n\n"
    "End Sub\n"
    "Function Total() As Long\n"
    "  ' the next node's Total runs on an instance of this class too\n"
    "  If mNext Is Nothing Then Total = Value Else Total = Value + mNext.Total()\n"
    "End Function\n"
    "Function Doubled() As Long\n"
    "  ' a member called through Me sees this instance's fields\n"
    "  Me.Value = Me.Value * 2\n"
    "  Doubled = Me.Total()\n"
    "End Function\n"
    "Sub Bump(ByRef n As Long, ByVal m As Long)\n"
    "  n = n + Value\n"
    "  m = m + Value\n"
    "End Sub\n"
    "Sub Fail(ByRef n As Long)\n"
    "  n = -1\n"
    "  Err.Raise 5\n"
    "End Sub\n";

// Like RunWithClass, but with Node, and `before` goes in front of Sub Main for module-level
// declarations. Each line of it moves the line numbers of syntax errors down by one.
std::string RunWithNode(const std::string& body, const std::string& before = {})
{
  RecordingHost host;
  Engine e(&host);
  if (!e.AddClassModule("Node", kNode)) return "class syntax " + e.SyntaxErr().text;
  if (!e.Compile(before + "Sub Main\n" + body + "\nEnd Sub\n"))
    return "syntax " + std::to_string(e.SyntaxErr().line) + " " + e.SyntaxErr().text;
  if (e.Run() == RunState::Error)
    return host.printed + "error " + std::to_string(e.LastError().number) + " " + e.LastError().description;
  return host.printed;
}

TEST(ClassModules, MeIsTheInstanceWhoseMemberRuns)
{
  // Total gives 3 + 4 = 7 over the link. Doubled then makes a's value 6 and returns 6 + 4 = 10,
  // while b keeps its 4: Me reached only the instance that was called, even though Total runs on b
  // in the middle of it.
  EXPECT_EQ(RunWithNode("  Dim a As New Node, b As New Node\n"
                        "  a.Value = 3: b.Value = 4\n"
                        "  Debug.Print CStr(a.Self() Is a) & \" \" & CStr(b.Self() Is b) & \" \" & CStr(a.Self() Is b)\n"
                        "  a.Link b\n"
                        "  Debug.Print a.Total()\n"
                        "  Debug.Print a.Doubled() & \" \" & a.Value & \" \" & b.Value"),
            "True True False\n7\n10 6 4\n");
}

TEST(ClassModules, MeOutsideAClassOrAssignedIsASyntaxError)
{
  EXPECT_EQ(Printed("  Debug.Print Me Is Nothing"), "syntax 2:15 Invalid use of Me keyword");
  RecordingHost host;
  Engine e(&host);
  EXPECT_FALSE(e.AddClassModule("Bad", "Sub X()\n  Set Me = Nothing\nEnd Sub\n"));
  EXPECT_EQ(e.SyntaxErr().line, 2);
  EXPECT_EQ(e.SyntaxErr().text, "Invalid use of Me keyword");
}

TEST(ClassModules, ByRefArgumentsOfMembersComeBackAndByValOnesDoNot)
{
  // n becomes 1 + 5 = 6 while m stays 1. The parentheses around n in the Call pass a value, so n
  // is still 6 afterwards. v has no declared type and takes what the ByRef parameter held at the
  // end: 10 + 5 = 15, now a Long. The last line sets n from a plain result, a's own value 5, as no
  // node is linked.
  EXPECT_EQ(RunWithNode("  Dim a As New Node, n As Long, m As Long, v\n"
                        "  a.Value = 5: n = 1: m = 1: v = 10\n"
                        "  a.Bump n, m\n"
                        "  Debug.Print n & \" \" & m\n"
                        "  Call a.Bump((n), m)\n"
                        "  Debug.Print n\n"
                        "  a.Bump v, 0\n"
                        "  Debug.Print v & \" \" & TypeName(v)\n"
                        "  n = a.Total() + 0\n"
                        "  Debug.Print n"),
            "6 1\n6\n15 Long\n5\n");
}

TEST(ClassModules, AByRefArgumentOfAFailedMemberKeepsItsValue)
{
  // Fail sets its parameter to -1 and then raises, yet n is still 7: a member's ByRef arguments
  // are handed back only when it ends without an error.
  EXPECT_EQ(RunWithNode("  Dim a As New Node, n As Long\n"
                        "  n = 7\n"
                        "  On Error Resume Next\n"
                        "  a.Fail n\n"
                        "  Debug.Print Err.Number & \" \" & n"),
            "5 7\n");
}

TEST(ClassModules, ModuleLevelDimAsNewMakesTheInstanceBeforeTheRun)
{
  // The script never says Set, so shared must hold an instance when Main starts; its Value goes
  // from 0 to 1.
  EXPECT_EQ(RunWithNode("  shared.Value = shared.Value + 1\n"
                        "  Debug.Print shared.Value & \" \" & TypeName(shared)",
                        "Dim shared As New Node\n"),
            "1 Node\n");
  // a class's own As New field is an instance of its own for each instance
  RecordingHost host;
  Engine e(&host);
  ASSERT_TRUE(e.AddClassModule("Node", kNode));
  ASSERT_TRUE(e.AddClassModule("Pair", "Public Head As New Node\nPublic Tail As New Node\n"));
  // Only p.Head is set to 2. q.Head stays 0, so the two pairs do not share a field's instance, and
  // Head and Tail of one pair are different objects as well.
  ASSERT_TRUE(e.Compile("Sub Main\n  Dim p As New Pair, q As New Pair\n  p.Head.Value = 2\n"
                        "  Debug.Print p.Head.Value & \" \" & q.Head.Value & \" \" & CStr(p.Head Is p.Tail)\nEnd Sub\n"));
  EXPECT_EQ(e.Run(), RunState::Ended) << e.LastError().description;
  EXPECT_EQ(host.printed, "2 0 False\n");
}

// a.b.c = x and a.b.M x: the arguments reach the last member, not the one before it
TEST(ClassModules, AMemberOfAMemberGetsItsOwnArguments)
{
  // Every Self() gives a back, so the assignments set a to 4, then to 4 + 1 = 5. Bump reaches n
  // through the chain and makes it 10 + 5 = 15. Total is 5 because the linked b still holds 0.
  EXPECT_EQ(RunWithNode("  Dim a As New Node, b As New Node, n As Long\n"
                        "  a.Link b\n"
                        "  a.Self().Value = 4\n"
                        "  a.Self().Self().Value = a.Value + 1\n"
                        "  n = 10\n"
                        "  a.Self().Bump n, 0\n"
                        "  Debug.Print a.Value & \" \" & n & \" \" & a.Self().Total()"),
            "5 15 5\n");
}

TEST(ObjectModules, OneInstanceNamedByTheModule)
{
  RecordingHost host;
  Engine e(&host);
  // Starting at 100 shows whether the initializer ran, and how often: a second initialization
  // between runs would print 102 twice.
  ASSERT_TRUE(e.AddObjectModule("Tally",
                                "Private mCount As Long\n"
                                "Sub Class_Initialize()\n  mCount = 100\nEnd Sub\n"
                                "Sub Add()\n  mCount = mCount + 1\nEnd Sub\n"
                                "Property Get Count() As Long\n  Count = mCount\nEnd Property\n"
                                "Function Itself() As Object\n  Set Itself = Me\nEnd Function\n"))
      << e.SyntaxErr().text;
  ASSERT_TRUE(e.Compile("Sub Main\n  Tally.Add\n  Tally.Add\n  Debug.Print Tally.Count & \" \" & (Tally.Itself() Is Tally)\n"
                        "End Sub\n"))
      << e.SyntaxErr().text;
  EXPECT_EQ(e.Run(), RunState::Ended) << e.LastError().description;
  // the instance lives on between runs, as module storage does
  EXPECT_EQ(e.Run(), RunState::Ended);
  // The host collects both runs. The first goes from 100 to 102, the second goes on from there to
  // 104 on the same instance.
  EXPECT_EQ(host.printed, "102 True\n104 True\n");
  // New makes no second one
  EXPECT_FALSE(e.Compile("Sub Main\n  Dim t As Object\n  Set t = New Tally\nEnd Sub\n"));
  EXPECT_EQ(e.SyntaxErr().text, "Invalid use of New keyword");
}

}  // namespace

namespace {

// What Browse lists of an instance: its members as the module declares
// them, then its fields; an engine value that is no instance tells none.
TEST(ClassModules, AnInstanceTellsItsMembers)
{
  Engine e;
  ASSERT_TRUE(e.AddClassModule("Counter", kCounter));
  // Makes an instance straight from the engine, with no script compiled or run; 0 picks the one
  // class added above.
  Value v = e.NewInstance(0);
  ASSERT_TRUE(v.IsObject());
  std::vector<std::string> lines;
  ASSERT_NE(v.Obj(), nullptr);
  ASSERT_TRUE(v.Obj()->Members(lines));
  // Class_Initialize is left out, and the fields come after all members whatever their place in
  // the source. Private and Public fields both read as Dim, and the parameter of Property Set,
  // written without a keyword, is shown as the ByRef it is by default.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Sub Add(ByVal n As Long)", "Function Twice() As Long", "Property Get Count() As Long",
                       "Property Let Count(ByVal v As Long)", "Property Set Owner(ByRef o As Object)",
                       "Property Get Owner() As Object", "Dim mCount As Long", "Dim Label As String",
                       "Dim mOwner As Object"}));
}

}  // namespace

namespace {

// Before any run the names of the module can be evaluated (watches, Browse):
// an object module's instance, and values of every kind.
TEST(ObjectModules, TheInstanceIsReachedBeforeAnyRun)
{
  Engine e;
  ASSERT_TRUE(e.AddObjectModule("Ledger", "Private mLines As Long\nProperty Get Lines() As Long\n  Lines = mLines + 3\nEnd Property\n"));
  // The script is compiled but not run; what follows works on the engine in that state.
  ASSERT_TRUE(e.Compile("Sub Main\n  Dim n As Long\nEnd Sub\n"));
  Value v;
  std::string error;
  ASSERT_TRUE(e.Evaluate("Ledger", v, error)) << error;
  ASSERT_NE(v.Obj(), nullptr);
  EXPECT_EQ(v.Obj()->TypeName(), "Ledger");
  // mLines is still 0, so the 3 can only come from running the Property Get.
  ASSERT_TRUE(e.Evaluate("Ledger.Lines", v, error)) << error;
  EXPECT_EQ(ToStr(v), "3");
  ASSERT_TRUE(e.Evaluate("2 * 3", v, error)) << error;
  EXPECT_EQ(ToStr(v), "6");
  std::string output;
  // A line that starts with "?" prints its value, which arrives in `output` without a line end: 3
  // * 2 = 6.
  EXPECT_TRUE(e.Immediate("? Ledger.Lines * 2", output));
  EXPECT_EQ(output, "6");
  // and the script still runs afterwards
  EXPECT_EQ(e.Run(), RunState::Ended);
}

}  // namespace
