// Automation objects in scripts: an in-process IDispatch driven by name,
// its error information reaching Err, enumerations, arrays passed as
// SAFEARRAYs (Long elements as VT_I4), and references given back at the end.
#include <gtest/gtest.h>

#include "ScriptRun.h"
#include "basic/ComBridge.h"
#include "com/tests/sample_server.h"

using namespace basic;
using namespace basic::test;

namespace {

// Runs scripts against an in-process automation server and calls the conversion functions of the
// bridge directly. ThingHost answers the script's GetObject for one ProgID and raises a run-time
// error for other names, so the first test goes through the whole path from script text to object
// and back. The remaining tests work on single steps: a Value turned into a VARIANT and back, a
// COM result turned into an engine error, and a type library added to an engine before it
// compiles.
struct ThingHost : RecordingHost {
  Value GetObject(const std::string& path, const std::string& progId) override
  {
    if (progId != "Sample.Thing") throw RuntimeError(errCantCreateObject);
    ComPtr<sample::CThing> t = ComPtr<sample::CThing>::Attach(new sample::CThing);
    return WrapDispatch(t.get());
  }
};

TEST(ComBridge, ScriptDrivesAnAutomationObject)
{
  // The count is compared with this starting value rather than with zero. The inner block matters:
  // host and outcome are destroyed at its end, before the second count is taken.
  int live = sample::CThing::Live();
  {
    ThingHost h;
    Outcome o = RunScript(R"(
Sub Main
  Dim t As Object, c As Object, v, a(1 To 3) As Long, r
  Set t = GetObject(, "Sample.Thing")
  t.Width = 5
  Debug.Print t.Width
  On Error Resume Next
  t.Width = -1
  Debug.Print Err.Description; "|"; Err.Source; "|"; Hex(Err.HelpContext)
  Err.Clear
  t.Width = -1000
  Debug.Print Err.Number; "|"; Err.Description
  Err.Clear
  t.NoSuchMember
  Debug.Print Err.Number
  On Error GoTo 0
  For Each v In t
    Debug.Print v; " ";
  Next
  Debug.Print
  a(1) = 7: a(3) = 9
  r = t.Echo(a)
  Debug.Print TypeName(r); LBound(r); UBound(r); r(3)
  r = t.Echo(Array("x", 2))
  Debug.Print TypeName(r); r(0); r(1)
  Set c = t.Child
  Debug.Print c.Width; TypeName(t.Echo(c)); t.Echo(Null)
  Debug.Print (c Is t.Child); (c Is t); (t.Child Is t.Child); (c Is Nothing)
End Sub
)", &h);
    ASSERT_EQ(o.state, RunState::Ended) << o.error.description << " line " << o.error.line;
    // The width of -1 is refused, so c.Width still reads a plain 1 from the child. "Long()139" is
    // the type name, the bounds 1 and 3, and r(3) = 9, all printed without separators.
    EXPECT_EQ(o.printed,
              "5\nParameter Width must be > 0|Sample.Thing.1|31421\n1422|Width far below 0\n438\n10 b 5 \nLong()139\nVariant()x2\n1ObjectNull\n"
              "TrueFalseTrueFalse\n");
  }
  EXPECT_EQ(sample::CThing::Live(), live);
}

TEST(ComBridge, LongArraysTravelAsFourByteIntegers)
{
  auto* box = new ArrayBox;
  box->elemVt = vtLong;
  box->lower = {0};
  box->count = {2};
  box->data = {Value::Long(1), Value::Long(-2)};
  Value arr = Value::Array(box);
  VARIANT v;
  ToVariant(arr, v);
  EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
  // The lower bound is 0, so index 1 is the second element. The receiving variable must be four
  // bytes wide, as the call writes a VT_I4 into it.
  int32_t idx = 1;
  int32_t got = 0;
  SafeArrayGetElement(v.parray, &idx, &got);
  EXPECT_EQ(got, -2);
  Value back = FromVariant(v);
  ASSERT_TRUE(back.IsArray());
  EXPECT_EQ(back.Arr()->data[1].AsLongRaw(), -2);
  VARIANT bad;
  auto* rec = new RecordBox;
  EXPECT_THROW(ToVariant(Value::Record(rec), bad), RuntimeError);
}

TEST(ComBridge, ErrorsOfFailedCallsMapToTheEnginesNumbers)
{
  EXPECT_EQ(ErrorFromCom(DISP_E_MEMBERNOTFOUND, nullptr).number, 438);
  EXPECT_EQ(ErrorFromCom(DISP_E_TYPEMISMATCH, nullptr).number, 13);
  EXPECT_EQ(ErrorFromCom(DISP_E_BADINDEX, nullptr).number, 9);
  EXPECT_EQ(ErrorFromCom(DISP_E_PARAMNOTOPTIONAL, nullptr).number, 449);
  // A code with no number of its own in the engine passes through unchanged as the error number.
  EXPECT_EQ(ErrorFromCom(RPC_E_DISCONNECTED, nullptr).number, int32_t(RPC_E_DISCONNECTED));
  EXCEPINFO e;
  e.scode = DISP_E_EXCEPTION;
  e.bstrDescription = "Classes";
  e.dwHelpContext = 0x30000 + 5164;
  e.wCode = 0;
  RuntimeError r = ErrorFromCom(DISP_E_EXCEPTION, &e);
  EXPECT_EQ(r.description, "Classes");
  EXPECT_EQ(r.helpContext, 0x30000 + 5164);
  // With a nonzero wCode the number comes from it, although scode is still set.
  e.wCode = 1001;
  EXPECT_EQ(ErrorFromCom(DISP_E_EXCEPTION, &e).number, 1001);
}

TEST(ComBridge, AReferencedLibraryGivesEnumeratorsAndTypeNames)
{
  TypeLibrary lib;
  std::string err;
  ASSERT_TRUE(lib.Parse(std::string(sample::kText) + "enum LXMapType\n  LXHatchMap = 1\n  LXDotMap = 2\nend\n", &err)) << err;
  ASSERT_FALSE(lib.enums.empty());
  RecordingHost h;
  Engine e(&h);
  AddReference(e, lib);
  // Under Option Explicit an enumerator that was not found would stop the compile. The second one
  // is written in lower case, so names match without regard to case: 2 + 1 = 3.
  ASSERT_TRUE(e.Compile("Option Explicit\nSub Main\n  Dim t As IThing, c As Thing\n  Debug.Print LXDotMap + lxhatchmap\n  Debug.Print t Is Nothing\nEnd Sub\n"))
      << e.SyntaxErr().text;
  EXPECT_EQ(e.Run(), RunState::Ended);
  EXPECT_EQ(h.printed, "3\nTrue\n");
  // This engine shares the host but was given no reference, so the type names belong to the
  // engine.
  Engine plain(&h);
  EXPECT_FALSE(plain.Compile("Sub Main\n  Dim t As IThing\nEnd Sub\n"));
  EXPECT_EQ(plain.SyntaxErr().text, "User-defined type not defined");
}

}  // namespace
