/*
 * Tests automation inside one process: a type library is parsed from text, a DispatchTable binds
 * the methods of CSample to its records, and calls then go through IDispatch by name or DISPID.
 * The library and the table are function statics built once on first use and shared by the tests,
 * while each dispatch test makes its own CSample. CSample notes what reached it (calls, width,
 * seen, first), so a test can check the argument handling as well as the result. The remaining
 * tests cover the parser's error texts and the enumerator over a list of VARIANTs.
 */
#include <gtest/gtest.h>

#include "com/com.h"

namespace {

// The tests rest on details of this text. Width has one DISPID for its get and its put, Name comes
// only through the base interface, Height has a default while Inner is optional, and Missing is
// left without a binding on purpose. A change here must be matched in CSample::Table and in the
// expected values.
const char* kLibrary = R"(# a small library of a test object
library Sample {11111111-2222-3333-4444-555555555555} 1.0 1033 "Sample Library"
enum SampleUnits
  smInches = 1
  smCentimeters = 2
end
interface IBase {11111111-0000-0000-0000-000000000001} "base"
  propget 1 Name : BSTR
end
interface ISample {11111111-0000-0000-0000-000000000002} : IBase "the sample"
  propget 2 Width : double
  propput 2 Width(double Value)
  method 3 Resize(double Width, double Height = 2.5, [optional] VARIANT Inner) : BSTR
  method 4 Scale(SampleUnits Units = smCentimeters) : long
  propget 5 Flag : VARIANT_BOOL
  method 6 Twice([in,out] double* Value)
  method 7 Sum(SAFEARRAY(double) Values) : double
  method 8 Missing
  method 9 Keep(VARIANT Value)
end
coclass Sample {11111111-0000-0000-0000-0000000000FF} ISample
)";

// The lambda runs once, at the first call, and a parse failure is reported with the parser's own
// message. Callers get a reference, so InterfaceInfo pointers looked up in the library stay usable
// from test to test.
const TypeLibrary& Library()
{
  static TypeLibrary lib = [] {
    TypeLibrary l;
    std::string err;
    EXPECT_TRUE(l.Parse(kLibrary, &err)) << err;
    return l;
  }();
  return lib;
}

// Each method returns an HRESULT and hands its result out through a last pointer parameter, which
// is the shape Bind checks against the library's record.
class CSample final : public CDispatchBase {
public:
  // Built at the first call and then shared by all CSample objects. Each Bind pairs a method with
  // a name and an invoke kind, since Width alone would not tell the get from the put.
  static const DispatchTable& Table()
  {
    static DispatchTable t = [] {
      DispatchTable table(Library().FindInterface("ISample"));
      EXPECT_TRUE(table.Bind<&CSample::get_Name>("Name", INVOKE_PROPERTYGET));
      EXPECT_TRUE(table.Bind<&CSample::get_Width>("Width", INVOKE_PROPERTYGET));
      EXPECT_TRUE(table.Bind<&CSample::put_Width>("Width", INVOKE_PROPERTYPUT));
      EXPECT_TRUE(table.Bind<&CSample::Resize>("Resize", INVOKE_FUNC));
      EXPECT_TRUE(table.Bind<&CSample::Scale>("Scale", INVOKE_FUNC));
      EXPECT_TRUE(table.Bind<&CSample::get_Flag>("Flag", INVOKE_PROPERTYGET));
      EXPECT_TRUE(table.Bind<&CSample::Twice>("Twice", INVOKE_FUNC));
      EXPECT_TRUE(table.Bind<&CSample::Sum>("Sum", INVOKE_FUNC));
      EXPECT_TRUE(table.Bind<&CSample::Keep>("Keep", INVOKE_FUNC));
      // a function whose parameters do not match its record is refused
      EXPECT_FALSE(table.Bind<&CSample::get_Width>("Width", INVOKE_PROPERTYPUT));
      return table;
    }();
    return t;
  }
  // The base gets the address of the shared table, which as a function static outlives the objects
  // the tests create.
  CSample() : CDispatchBase(&Table()) {}

  HRESULT get_Name(BSTR* out)
  {
    *out = "sample";
    return S_OK;
  }
  HRESULT get_Width(double* out)
  {
    *out = width;
    return S_OK;
  }
  HRESULT put_Width(double value)
  {
    // Counted before the value is checked, so a refused value still counts as a call that reached
    // the member. A count of 0 thus proves the arguments were stopped earlier.
    ++calls;
    if (value <= 0) {
      // The text, source and help context are left here for the dispatch layer, which hands them
      // to the caller in EXCEPINFO. The method returns before width is changed.
      SetErrorInfoText("Sample.1", "Parameter Width must be > 0", 0x31421);
      return DISP_E_EXCEPTION;
    }
    width = value;
    return S_OK;
  }
  // The text shows which values arrived: 4 with the default height gives "4x2.5", and " inner" is
  // added when the optional argument was passed.
  HRESULT Resize(double w, double h, const VARIANT& inner, BSTR* out)
  {
    ++calls;
    *out = VarFormatDouble(w) + "x" + VarFormatDouble(h) + (VariantIsMissing(inner) ? "" : " inner");
    return S_OK;
  }
  // Makes the enumerator's value visible in the result: the default smCentimeters is 2, so a call
  // without arguments gives 20.
  HRESULT Scale(LONG units, LONG* out)
  {
    *out = units * 10;
    return S_OK;
  }
  HRESULT get_Flag(VARIANT_BOOL* out)
  {
    *out = VARIANT_TRUE;
    return S_OK;
  }
  // The value is changed in place; the caller sees it because the dispatch layer writes it back to
  // the by-reference argument.
  HRESULT Twice(double* value)
  {
    *value *= 2;
    return S_OK;
  }
  HRESULT Sum(SAFEARRAY* values, double* out)
  {
    double s = 0;
    double* d = nullptr;
    // The data pointer is valid between this call and SafeArrayUnaccessData. Reading it as double
    // relies on the elements having been converted to the declared SAFEARRAY(double) before the
    // method is called.
    SafeArrayAccessData(values, reinterpret_cast<void**>(&d));
    for (ULONG i = 0; i < SafeArrayTotalCount(values); ++i)
      s += d[i];
    SafeArrayUnaccessData(values);
    *out = s;
    return S_OK;
  }

  // Notes the array the member sees and its first element.
  HRESULT Keep(const VARIANT& value)
  {
    // The argument may arrive as a reference to a VARIANT; it is followed one level so that both
    // forms are read alike.
    const VARIANT* v = value.vt == (VT_BYREF | VT_VARIANT) ? value.pvarVal : &value;
    seen = (v->vt & VT_ARRAY) ? v->parray : nullptr;
    // The first element is read only from a non-empty array of VARIANTs. In other cases first
    // keeps its former value.
    if (seen && SafeArrayTotalCount(seen) > 0 && seen->vt == VT_VARIANT)
      first = seen->variants[0].dblVal;
    return S_OK;
  }

  double width = 1;
  int calls = 0;
  // Borrowed, never freed here: the tests compare its address with the caller's array.
  SAFEARRAY* seen = nullptr;
  double first = 0;
};

// Holds the reference that creation gives and releases it in the destructor, so the object also
// goes when an ASSERT leaves the test early.
struct Sample {
  CSample* obj = new CSample;
  ~Sample() { obj->Release(); }
};

TEST(TypeLibrary, ParsesInterfacesEnumsAndDefaults)
{
  const TypeLibrary& lib = Library();
  EXPECT_EQ(lib.help, "Sample Library");
  EXPECT_EQ(lib.lcid, 1033u);
  // The lookup name is in lower case on purpose, as RESIZE and SMINCHES are in upper case further
  // down: names are found whatever their case.
  const InterfaceInfo* s = lib.FindInterface("isample");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->base, lib.FindInterface("IBase"));
  const FuncInfo* resize = s->FindByName("RESIZE");
  ASSERT_NE(resize, nullptr);
  ASSERT_EQ(resize->params.size(), 3u);
  // Only Width is required: Height has a default and Inner is marked optional.
  EXPECT_EQ(resize->RequiredCount(), 1u);
  EXPECT_EQ(resize->params[1].defaultValue.vt, VT_R8);
  EXPECT_EQ(resize->params[1].defaultValue.dblVal, 2.5);
  const FuncInfo* scale = s->FindByName("Scale");
  // The default was written as the enumerator's name, smCentimeters, and has been resolved to its
  // value 2.
  EXPECT_EQ(scale->params[0].defaultValue.lVal, 2);
  EXPECT_NE(s->FindByName("Name"), nullptr); // through the base
  LONG v;
  EXPECT_TRUE(lib.FindEnumerator("SMINCHES", &v));
  EXPECT_EQ(v, 1);
}

TEST(TypeLibrary, RefusesBadTextWithItsLineAndAddsNothing)
{
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"interface IX {11111111-0000-0000-0000-000000000009}\n  method 1 A(bogus x)\nend\n", "line 2: unknown type 'bogus'"},
      {"interface IX {11111111-0000-0000-0000-000000000009}\n  method 1 A\n", "line 2: 'end' missing at the end"},
      {"interface IX {nope}\nend\n", "line 1: interface GUID expected"},
      {"interface IX {11111111-0000-0000-0000-000000000009}\n  method 1 A\n  method 1 B\nend\n",
       "line 3: DISPID 1 given twice"},
      {"enum E\n  a = x\nend\n", "line 2: enumerator '<name> = <value>' expected"},
      {"coclass C {11111111-0000-0000-0000-000000000009} INone\n", "line 1: unknown interface 'INone' of coclass C"},
      {"interface IX {11111111-0000-0000-0000-000000000009}\n  propput 1 A\nend\n",
       "line 2: property put A needs its value parameter"},
  };
  // Every case gets a fresh library, so the check that no interface was added can't be blurred by
  // an earlier case.
  for (const auto& c : cases) {
    TypeLibrary lib;
    std::string err;
    EXPECT_FALSE(lib.Parse(c.text, &err));
    EXPECT_EQ(err, c.error);
    EXPECT_TRUE(lib.interfaces.empty());
  }
}

DISPID IdOf(IDispatch* d, const char* name)
{
  // GetIDsOfNames takes writable text pointers, so the literal is copied; the string has to live
  // until the call returns.
  std::string n = name;
  LPOLESTR p = n.data();
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(d->GetIDsOfNames(GUID_NULL, &p, 1, 0, &id), S_OK);
  return id;
}

TEST(Dispatch, NamesWithoutCaseAndParameterNames)
{
  Sample s;
  std::string names[] = {"rEsIzE", "inner", "HEIGHT", "depth"};
  LPOLESTR ptrs[] = {names[0].data(), names[1].data(), names[2].data(), names[3].data()};
  DISPID ids[4];
  // The first name is the member, the others are its parameters, whose ids are their positions
  // from 0: inner is 2, HEIGHT is 1. One unknown name fails the whole call, yet the ids of the
  // names that were found are filled in.
  EXPECT_EQ(s.obj->GetIDsOfNames(GUID_NULL, ptrs, 4, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 3);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 1);
  EXPECT_EQ(ids[3], DISPID_UNKNOWN);
  std::string bad = "Nothing";
  LPOLESTR b = bad.data();
  EXPECT_EQ(s.obj->GetIDsOfNames(GUID_NULL, &b, 1, 0, ids), DISP_E_UNKNOWNNAME);
}

TEST(Dispatch, DefaultsNamedArgumentsAndResults)
{
  Sample s;
  VARIANT r;
  ASSERT_EQ(DispatchCall(s.obj, "Resize", DISPATCH_METHOD, {VariantI4(4)}, &r), S_OK);
  EXPECT_EQ(r.bstrVal, "4x2.5");
  // The names run parallel to the arguments, an empty one meaning by position. "3" becomes Width,
  // true goes to Inner, and Height, being left out, takes its default.
  ASSERT_EQ(DispatchCall(s.obj, "Resize", DISPATCH_METHOD, {VariantBstr("3"), VariantBool(true)}, &r, nullptr,
                         nullptr, {"", "Inner"}),
            S_OK);
  EXPECT_EQ(r.bstrVal, "3x2.5 inner");
  // Both arguments are named and given in reverse order: Height is 5 and Width is 1, hence "1x5".
  ASSERT_EQ(DispatchCall(s.obj, "resize", DISPATCH_METHOD, {VariantR8(5), VariantR8(1)}, &r, nullptr, nullptr,
                         {"Height", "Width"}),
            S_OK);
  EXPECT_EQ(r.bstrVal, "1x5");
  ASSERT_EQ(DispatchCall(s.obj, "Scale", DISPATCH_METHOD, {}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_I4);
  EXPECT_EQ(r.lVal, 20);
  ASSERT_EQ(DispatchGet(s.obj, "Flag", &r), S_OK);
  EXPECT_EQ(r.vt, VT_BOOL);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  ASSERT_EQ(DispatchGet(s.obj, "name", &r), S_OK);
  EXPECT_EQ(r.bstrVal, "sample");
}

TEST(Dispatch, ArgumentFailuresNeverReachTheMember)
{
  Sample s;
  DISPID width = IdOf(s.obj, "Width");
  struct Case {
    DISPID member;
    WORD flags;
    // Because of this order argErr counts from the end: with {VariantI4(1), VariantBstr("x")} the
    // text is the first parameter, Width, and its index in rgvarg is 1.
    std::vector<VARIANT> rgvarg; // last argument first
    std::vector<DISPID> named;
    HRESULT hr;
    UINT argErr;
  } cases[] = {
      {99, DISPATCH_METHOD, {}, {}, DISP_E_MEMBERNOTFOUND, ~0u},
      {width, DISPATCH_PROPERTYPUT, {VariantBstr("abc")}, {DISPID_PROPERTYPUT}, DISP_E_TYPEMISMATCH, 0},
      {3, DISPATCH_METHOD, {}, {}, DISP_E_PARAMNOTFOUND, ~0u},
      {3, DISPATCH_METHOD, {VariantI4(1), VariantI4(1), VariantI4(1), VariantI4(1)}, {}, DISP_E_BADPARAMCOUNT, 0},
      {3, DISPATCH_METHOD, {VariantI4(1), VariantI4(2)}, {7}, DISP_E_PARAMNOTFOUND, 0},
      {3, DISPATCH_METHOD, {VariantI4(1), VariantBstr("x")}, {}, DISP_E_TYPEMISMATCH, 1},
      {3, DISPATCH_METHOD, {VariantMissing()}, {}, DISP_E_PARAMNOTFOUND, ~0u},
      {3, DISPATCH_PROPERTYPUT, {VariantI4(1)}, {DISPID_PROPERTYPUT}, DISP_E_MEMBERNOTFOUND, ~0u},
  };
  for (auto& c : cases) {
    DISPPARAMS p;
    p.rgvarg = c.rgvarg.data();
    p.cArgs = static_cast<UINT>(c.rgvarg.size());
    p.rgdispidNamedArgs = c.named.data();
    p.cNamedArgs = static_cast<UINT>(c.named.size());
    VARIANT r;
    // ~0u is a marker no real index has. Where a case expects it back, the failure concerns no
    // single argument and Invoke has left the variable alone.
    UINT argErr = ~0u;
    EXCEPINFO ei;
    EXPECT_EQ(s.obj->Invoke(c.member, GUID_NULL, 0, c.flags, &p, &r, &ei, &argErr), c.hr)
        << "member " << c.member << " expected " << HResultName(c.hr);
    EXPECT_EQ(argErr, c.argErr) << "member " << c.member;
  }
  // put_Width and Resize both count their calls, and these are the members the cases with a known
  // DISPID aim at.
  EXPECT_EQ(s.obj->calls, 0);
}

TEST(Dispatch, MemberErrorBecomesExceptionInformation)
{
  Sample s;
  EXCEPINFO ei;
  // Zero converts to a double without trouble, so it is the member itself that refuses it, unlike
  // the cases of the test before.
  HRESULT hr = DispatchCall(s.obj, "Width", DISPATCH_PROPERTYPUT, {VariantI4(0)}, nullptr, &ei);
  EXPECT_EQ(hr, DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrSource, "Sample.1");
  EXPECT_EQ(ei.bstrDescription, "Parameter Width must be > 0");
  EXPECT_EQ(ei.dwHelpContext, 0x31421u);
  EXPECT_EQ(s.obj->width, 1);
  ASSERT_EQ(DispatchPut(s.obj, "Width", VariantBstr("7.5")), S_OK);
  EXPECT_EQ(s.obj->width, 7.5);
}

TEST(Dispatch, ByReferenceAndArrays)
{
  Sample s;
  VARIANT value = VariantI4(4);
  VARIANT ref;
  // The reference points at a VARIANT holding a long, while Twice wants a double*. The value is
  // converted for the call and the result written back with its new type: the long 4 ends as the
  // double 8.
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &value;
  ASSERT_EQ(DispatchCall(s.obj, "Twice", DISPATCH_METHOD, {ref}, nullptr), S_OK);
  EXPECT_EQ(value.vt, VT_R8);
  EXPECT_EQ(value.dblVal, 8);

  // The elements are a long, a text and a double on purpose: each is converted for the
  // SAFEARRAY(double) parameter, giving 1 + 2.5 + 3 = 6.5. A plain number in place of an array is
  // a type mismatch.
  SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  LONG i = 0;
  VARIANT a = VariantI4(1), b = VariantBstr("2.5"), c = VariantR8(3);
  SafeArrayPutElement(psa, &i, &a);
  ++i;
  SafeArrayPutElement(psa, &i, &b);
  ++i;
  SafeArrayPutElement(psa, &i, &c);
  VARIANT r;
  ASSERT_EQ(DispatchCall(s.obj, "Sum", DISPATCH_METHOD, {VariantArray(psa)}, &r), S_OK);
  EXPECT_EQ(r.dblVal, 6.5);
  EXPECT_EQ(DispatchCall(s.obj, "Sum", DISPATCH_METHOD, {VariantI4(3)}, &r), DISP_E_TYPEMISMATCH);
}

TEST(Dispatch, AnArrayArgumentIsLentToTheMemberAndStaysTheCallers)
{
  Sample s;
  SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 1000);
  for (LONG i = 0; i < 1000; ++i) {
    VARIANT v = VariantR8(i + 0.5);
    SafeArrayPutElement(psa, &i, &v);
  }
  // The argument list is kept in a variable of the test's own, so that it can be inspected after
  // the call and passed a second time.
  std::vector<VARIANT> args;
  args.push_back(VariantArray(psa));
  VARIANT r;
  // by name: the member reads the caller's very array, not a copy
  ASSERT_EQ(DispatchCall(s.obj, "Keep", DISPATCH_METHOD, args, &r), S_OK);
  EXPECT_EQ(s.obj->seen, psa);
  EXPECT_EQ(s.obj->first, 0.5);
  // and the caller still has it whole
  ASSERT_EQ(args[0].vt, VT_ARRAY | VT_VARIANT);
  ASSERT_EQ(args[0].parray, psa);
  LONG last = 999;
  VARIANT e;
  ASSERT_EQ(SafeArrayGetElement(psa, &last, &e), S_OK);
  EXPECT_EQ(e.dblVal, 999.5);
  // twice over: nothing was freed by the first call
  ASSERT_EQ(DispatchCall(s.obj, "Keep", DISPATCH_METHOD, args, &r), S_OK);
  EXPECT_EQ(s.obj->seen, psa);
}

TEST(Dispatch, UnboundMemberAndDisconnection)
{
  Sample s;
  // The library knows Missing but no method is bound to it, so the answer is E_NOTIMPL and not
  // DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(DispatchCall(s.obj, "Missing", DISPATCH_METHOD, {}, nullptr), E_NOTIMPL);
  std::vector<std::string> unbound = CSample::Table().Unbound();
  EXPECT_EQ(unbound, (std::vector<std::string>{"Missing/method"}));
  ISupportErrorInfo* sei = DispatchQuery<ISupportErrorInfo>(s.obj, IID_ISupportErrorInfo);
  ASSERT_NE(sei, nullptr);
  // Error information is reported for the base interface too, and for an interface the object does
  // not describe the answer is S_FALSE.
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(Library().FindInterface("IBase")->iid), S_OK);
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IEnumVARIANT), S_FALSE);
  sei->Release();
  // Disconnecting does not end the object, which the test still holds; it makes later calls answer
  // RPC_E_DISCONNECTED, even for Width, which is bound.
  s.obj->Disconnect();
  VARIANT r;
  DISPPARAMS none;
  EXPECT_EQ(s.obj->Invoke(2, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), RPC_E_DISCONNECTED);
}

TEST(Enum, SnapshotAndDisconnection)
{
  std::vector<VARIANT> items{VariantI4(1), VariantI4(2), VariantI4(3)};
  auto* e = new CEnumVariant(items);
  // The enumerator has its own copy of the items, so emptying the caller's list must not change
  // what it gives.
  items.clear();
  VARIANT got[2];
  ULONG n = 0;
  EXPECT_EQ(e->Next(2, got, &n), S_OK);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(got[1].lVal, 2);
  IEnumVARIANT* copy = nullptr;
  // The clone starts at the position reached so far and then moves by itself: both have given two
  // items, so each has the 3 still to come.
  ASSERT_EQ(e->Clone(&copy), S_OK);
  // Fewer items than asked for is S_FALSE, not an error, and n tells how many entries of got are
  // valid.
  EXPECT_EQ(e->Next(2, got, &n), S_FALSE);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(copy->Next(1, got, &n), S_OK);
  EXPECT_EQ(got[0].lVal, 3);
  e->Disconnect();
  EXPECT_EQ(e->Reset(), RPC_E_DISCONNECTED);
  copy->Release();
  e->Release();
}

} // namespace
