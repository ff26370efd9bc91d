/*
 * Carries values, calls and errors between the script engine and COM automation. An object that
 * comes in, from ComCreateObject, ComGetObject or a VARIANT, is wrapped in a DispatchObject, which
 * the engine then calls like its own objects. Each such call turns its arguments into VARIANTs
 * with ToVariant, goes through IDispatch, and turns the result back with FromVariant, which wraps
 * any object it finds in turn. A failed HRESULT from those calls leaves as a RuntimeError built by
 * ErrorFromCom. AddReference stands apart: it only feeds names from a type library to the engine
 * before scripts are compiled.
 */
#include "basic/ComBridge.h"

#include <cctype>
#include <cstring>
#include <map>

#include "basic/Convert.h"
#include "basic/Engine.h"
#include "com/TypeInfo.h"
#include "com/LocalServer.h"
#include "com/Unknown.h"
#include "com/Variant.h"

namespace basic {

namespace {

// Holds its own reference on the interface through d_, so whoever wraps a pointer still has to
// release the reference it got. The same COM object fetched twice gets two of these, which is why
// SameObject can't stop at comparing engine pointers.
class DispatchObject : public Object {
public:
  explicit DispatchObject(IDispatch* d) : d_(d) {}
  IDispatch* Get() const { return d_.get(); }
  std::string TypeName() const override { return "Object"; }

  // Arguments are converted in script order; CallDefault does its own reversing for IDispatch. An
  // empty name means the object's default member. A failed call throws, so a returned value always
  // comes from a call that succeeded.
  Value Invoke(const std::string& name, InvokeKind kind, std::vector<Arg>& args) override
  {
    std::vector<VARIANT> vargs(args.size());
    std::vector<std::string> names(args.size());
    bool anyNamed = false;
    for (size_t i = 0; i < args.size(); ++i) {
      ToVariant(args[i].value, vargs[i]);
      names[i] = args[i].name;
      anyNamed = anyNamed || !names[i].empty();
    }
    WORD flags;
    switch (kind) {
    case InvokeKind::Put: flags = DISPATCH_PROPERTYPUT; break;
    case InvokeKind::PutRef: flags = DISPATCH_PROPERTYPUTREF; break;
    // Script syntax doesn't tell a method call from a property read with arguments, so both bits
    // are set and the object picks the one it has.
    case InvokeKind::Get: flags = DISPATCH_PROPERTYGET | DISPATCH_METHOD; break;
    default: flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET; break;
    }
    VARIANT result;
    EXCEPINFO info;
    HRESULT hr;
    if (name.empty()) {
      hr = CallDefault(flags, vargs, &result, &info);
    } else {
      hr = DispatchCall(d_.get(), name.c_str(), flags, vargs, &result, &info, nullptr,
                        anyNamed ? names : std::vector<std::string>{});
      // A Set assignment is tried first as a put by reference. An object that offers only a plain
      // put for the property answers "member not found", and the same arguments are then sent
      // again as a plain put.
      if (hr == DISP_E_MEMBERNOTFOUND && kind == InvokeKind::PutRef)
        hr = DispatchCall(d_.get(), name.c_str(), DISPATCH_PROPERTYPUT, vargs, &result, &info, nullptr,
                          anyNamed ? names : std::vector<std::string>{});
    }
    if (hr < 0) throw ErrorFromCom(hr, &info);
    return FromVariant(result);
  }

  // Asks for the enumerator under the reserved DISPID_NEWENUM and drains it into items before the
  // script sees the first one. False means that the object can't be enumerated; any other failure
  // of the request throws.
  bool Enumerate(std::vector<Value>& items) override
  {
    DISPPARAMS none;
    VARIANT result;
    EXCEPINFO info;
    HRESULT hr = d_->Invoke(DISPID_NEWENUM, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                            &none, &result, &info, nullptr);
    if (hr < 0) {
      if (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME) return false;
      throw ErrorFromCom(hr, &info);
    }
    // IDispatch derives from IUnknown, so punkVal can be read for both tags. The pointer is
    // borrowed from result, which must stay alive until QueryInterface has been called.
    IUnknown* unk = (result.vt == VT_UNKNOWN || result.vt == VT_DISPATCH) ? result.punkVal : nullptr;
    if (!unk) return false;
    IEnumVARIANT* e = nullptr;
    if (unk->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)) < 0 || !e) return false;
    // QueryInterface already counted a reference for e; Attach takes that one over, so there is no
    // separate Release.
    ComPtr<IEnumVARIANT> en = ComPtr<IEnumVARIANT>::Attach(e);
    for (;;) {
      VARIANT item;
      ULONG got = 0;
      if (en->Next(1, &item, &got) != S_OK || got == 0) break;
      items.push_back(FromVariant(item));
    }
    return true;
  }

private:
  HRESULT CallDefault(WORD flags, std::vector<VARIANT>& vargs, VARIANT* result, EXCEPINFO* info)
  {
    // IDispatch expects arguments last to first. For obj(5) = 9 the script order {5, 9} becomes
    // {9, 5}.
    std::vector<VARIANT> rg(vargs.rbegin(), vargs.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params;
    params.rgvarg = rg.data();
    params.cArgs = UINT(rg.size());
    // A put must name its new value with DISPID_PROPERTYPUT, and named arguments come first in
    // rgvarg. After the reversal the new value is at index 0, so one named id covers exactly it:
    // the 9 in obj(5) = 9.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      params.rgdispidNamedArgs = &putId;
      params.cNamedArgs = 1;
    }
    return d_->Invoke(DISPID_VALUE, GUID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, info, nullptr);
  }

  ComPtr<IDispatch> d_;
};

// The element type a SAFEARRAY gets for an engine array. Kinds without a case go as VARIANT
// elements, each with its own tag.
VARTYPE ElementVt(uint16_t vt)
{
  switch (vt) {
  case vtInteger: return VT_I2;
  case vtLong: return VT_I4;
  case vtSingle: return VT_R4;
  case vtDouble: return VT_R8;
  case vtCurrency: return VT_CY;
  case vtDate: return VT_DATE;
  case vtString: return VT_BSTR;
  case vtBoolean: return VT_BOOL;
  case vtByte: return VT_UI1;
  case vtObject: return VT_DISPATCH;
  default: return VT_VARIANT;
  }
}

}  // namespace

// The local Ref gives up the creation reference on return, which leaves the Value as the holder. A
// null pointer becomes Nothing, so no DispatchObject is made around null here.
Value WrapDispatch(IDispatch* object)
{
  if (!object) return Value::Nothing();
  Ref<DispatchObject> o(new DispatchObject(object), false);
  return Value::Obj(o.get());
}

// The pointer is borrowed: no reference is added, so it is good only while the value's object
// lives. Engine objects of other kinds, such as class instances, and Nothing give null.
IDispatch* DispatchOf(const Value& value)
{
  auto* o = dynamic_cast<DispatchObject*>(value.Obj());
  return o ? o->Get() : nullptr;
}

// COM promises a stable pointer only for IUnknown, so two IDispatch pointers may differ and still
// be one object; both are asked for IUnknown and those are compared. Two Nothings are the same by
// the first test. Each successful query added a reference, hence the releases.
bool SameObject(const Value& a, const Value& b)
{
  if (a.Obj() == b.Obj()) return true;
  IDispatch* x = DispatchOf(a);
  IDispatch* y = DispatchOf(b);
  if (!x || !y) return false;
  void* ux = nullptr;
  void* uy = nullptr;
  const bool known = x->QueryInterface(IID_IUnknown, &ux) >= 0 && y->QueryInterface(IID_IUnknown, &uy) >= 0;
  const bool same = known && ux == uy;
  if (ux) static_cast<IUnknown*>(ux)->Release();
  if (uy) static_cast<IUnknown*>(uy)->Release();
  return same;
}

// Works on a copy with by-reference variants already followed, so the cases below deal with plain
// values only. Arrays recurse for each element, and an element with no engine counterpart makes
// the whole conversion throw error 13.
Value FromVariant(const VARIANT& v0)
{
  VARIANT v;
  VariantCopyInd(&v, &v0);
  if (v.vt & VT_ARRAY) {
    SAFEARRAY* psa = v.parray;
    auto* box = new ArrayBox;
    VARTYPE et = VARTYPE(v.vt & VT_TYPEMASK);
    switch (et) {
    case VT_I2: box->elemVt = vtInteger; break;
    case VT_I4: box->elemVt = vtLong; break;
    case VT_R4: box->elemVt = vtSingle; break;
    case VT_R8: box->elemVt = vtDouble; break;
    case VT_BSTR: box->elemVt = vtString; break;
    case VT_BOOL: box->elemVt = vtBoolean; break;
    case VT_UI1: box->elemVt = vtByte; break;
    case VT_DATE: box->elemVt = vtDate; break;
    case VT_CY: box->elemVt = vtCurrency; break;
    case VT_DISPATCH: box->elemVt = vtObject; break;
    default: box->elemVt = vtVariant; break;
    }
    // The Value takes the box before it is filled, so the box is freed if converting an element
    // throws. Without array data it stays without dimensions, the form that ToVariant sends back
    // as an array without data.
    Value result = Value::Array(box);
    if (!psa) return result;
    uint32_t dims = SafeArrayGetDim(psa);
    for (uint32_t d = 1; d <= dims; ++d) {
      int32_t lo = 0, hi = -1;
      SafeArrayGetLBound(psa, d, &lo);
      SafeArrayGetUBound(psa, d, &hi);
      box->lower.push_back(lo);
      // Both bounds are inclusive: 1 to 5 gives a count of 5, and the starting values 0 and -1
      // give 0.
      box->count.push_back(hi - lo + 1);
    }
    uint32_t total = SafeArrayTotalCount(psa);
    box->data.resize(total);
    // walk the elements in storage order: the first index varies fastest
    std::vector<int32_t> idx(box->lower);
    for (uint32_t k = 0; k < total; ++k) {
      VARIANT e;
      if (et == VT_VARIANT) {
        SafeArrayGetElement(psa, idx.data(), &e);
      } else {
        // Elements of a typed array are stored without a tag, so the tag is set here and the data
        // is read into the member that fits it. Only VARIANT elements bring their own.
        e.vt = et;
        if (et == VT_BSTR) SafeArrayGetElement(psa, idx.data(), &e.bstrVal);
        else if (et == VT_DISPATCH || et == VT_UNKNOWN) SafeArrayGetElement(psa, idx.data(), &e.punkVal);
        else SafeArrayGetElement(psa, idx.data(), &e.llVal);
      }
      box->data[k] = FromVariant(e);
      // Counts up like an odometer. With bounds 0 to 1 and 0 to 2 the order is (0,0), (1,0),
      // (0,1), (1,1), (0,2), (1,2). ToVariant steps the same way, so data keeps its order in a
      // round trip.
      for (size_t d = 0; d < idx.size(); ++d) {
        if (++idx[d] < box->lower[d] + box->count[d]) break;
        idx[d] = box->lower[d];
      }
    }
    return result;
  }
  switch (v.vt) {
  case VT_EMPTY: return Value();
  case VT_NULL: return Value::Null();
  case VT_I2: return Value::Integer(v.iVal);
  case VT_I4: case VT_INT: return Value::Long(v.lVal);
  case VT_R4: return Value::Single(v.fltVal);
  case VT_R8: return Value::Double(v.dblVal);
  case VT_CY: return Value::Currency(v.cyVal);
  case VT_DATE: return Value::Date(v.date);
  case VT_BSTR: return Value::String(v.bstrVal);
  case VT_BOOL: return Value::Boolean(v.boolVal != 0);
  case VT_UI1: return Value::Byte(v.bVal);
  // The engine's Byte is unsigned, so a signed byte needs Integer to keep -1.
  case VT_I1: return Value::Integer(v.cVal);
  // Unsigned types take the next wider engine type: 65535 does not fit Integer but fits Long.
  case VT_UI2: return Value::Long(v.uiVal);
  // 4294967295 does not fit Long, but Double holds it exactly. The 64-bit cases below are exact
  // only up to 2^53.
  case VT_UI4: case VT_UINT: return Value::Double(double(v.ulVal));
  case VT_I8: return Value::Double(double(v.llVal));
  case VT_UI8: return Value::Double(double(v.ullVal));
  case VT_ERROR: return Value::Error(v.scode);
  case VT_DISPATCH: return WrapDispatch(v.pdispVal);
  case VT_UNKNOWN: {
    if (!v.punkVal) return Value::Nothing();
    IDispatch* d = nullptr;
    if (v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)) >= 0 && d) {
      Value r = WrapDispatch(d);
      // The wrapper has its own reference by now; this drops the one from QueryInterface.
      d->Release();
      return r;
    }
    Raise(errTypeMismatch);
  }
  case VT_DECIMAL: {
    VARIANT dbl;
    if (VariantChangeType(&dbl, &v, 0, VT_R8) < 0) Raise(errOverflow);
    return Value::Double(dbl.dblVal);
  }
  default: Raise(errTypeMismatch);
  }
}

// Clears out first, so an Empty value needs no more work. It recurses for array elements.
void ToVariant(const Value& value, VARIANT& out)
{
  VariantClear(&out);
  if (value.IsArray()) {
    ArrayBox* box = value.Arr();
    VARTYPE et = ElementVt(box->elemVt);
    if (box->lower.empty()) {
      // a dynamic array not dimensioned yet goes as an array without data
      out.vt = VARTYPE(VT_ARRAY | et);
      out.parray = nullptr;
      return;
    }
    std::vector<SAFEARRAYBOUND> bounds(box->lower.size());
    for (size_t d = 0; d < bounds.size(); ++d) {
      bounds[d].lLbound = box->lower[d];
      bounds[d].cElements = uint32_t(box->count[d]);
    }
    SAFEARRAY* psa = SafeArrayCreate(et, uint32_t(bounds.size()), bounds.data());
    if (!psa) Raise(errOutOfMemory);
    std::vector<int32_t> idx(box->lower);
    for (size_t k = 0; k < box->data.size(); ++k) {
      VARIANT e;
      ToVariant(box->data[k], e);
      if (et == VT_VARIANT) {
        SafeArrayPutElement(psa, idx.data(), &e);
      } else {
        VARIANT c;
        // An element's own type may differ from the array's, so it is converted first; an Empty in
        // a Long array goes as 0. The new array is still a bare pointer here and has to be
        // destroyed before raising.
        if (VariantChangeType(&c, &e, 0, et) < 0) { SafeArrayDestroy(psa); Raise(errTypeMismatch); }
        if (et == VT_BSTR) SafeArrayPutElement(psa, idx.data(), &c.bstrVal);
        else if (et == VT_DISPATCH) SafeArrayPutElement(psa, idx.data(), &c.pdispVal);
        else SafeArrayPutElement(psa, idx.data(), &c.llVal);
      }
      for (size_t d = 0; d < idx.size(); ++d) {
        if (++idx[d] < box->lower[d] + box->count[d]) break;
        idx[d] = box->lower[d];
      }
    }
    out = VariantArray(psa);
    return;
  }
  switch (value.vt()) {
  case vtEmpty: return;
  case vtNull: out.vt = VT_NULL; return;
  case vtInteger: out = VariantI2(value.AsIntegerRaw()); return;
  case vtLong: out = VariantI4(value.AsLongRaw()); return;
  case vtSingle: out = VariantR4(value.AsSingleRaw()); return;
  case vtDouble: out = VariantR8(value.AsDoubleRaw()); return;
  case vtCurrency: out.vt = VT_CY; out.cyVal = value.AsCurrencyRaw(); return;
  case vtDate: out.vt = VT_DATE; out.date = value.AsDoubleRaw(); return;
  case vtString: out = VariantBstr(value.Str()); return;
  case vtBoolean: out = VariantBool(value.AsBoolRaw()); return;
  case vtByte: out.vt = VT_UI1; out.bVal = value.AsByteRaw(); return;
  case vtError: out.vt = VT_ERROR; out.scode = value.AsLongRaw(); return;
  case vtObject: {
    // Nothing stays an object: it goes as a null VT_DISPATCH, not as VT_EMPTY.
    if (!value.Obj()) { out = VariantDispatch(nullptr); return; }
    IDispatch* d = DispatchOf(value);
    if (!d) Raise(errTypeMismatch);
    out = VariantDispatch(d);
    return;
  }
  default: Raise(errTypeMismatch);
  }
}

// Only DISP_E_EXCEPTION means that the object filled in EXCEPINFO; other codes are mapped from the
// HRESULT alone, to the engine's own error numbers where one fits, so scripts can test for them as
// usual.
RuntimeError ErrorFromCom(HRESULT hr, const EXCEPINFO* info)
{
  if (hr == DISP_E_EXCEPTION && info) {
    EXCEPINFO e = *info;
    // An object may put off filling in the texts until they are wanted. This has to run before any
    // field is read, and it writes to the copy because info is const.
    if (e.pfnDeferredFillIn) e.pfnDeferredFillIn(&e);
    // The object uses either wCode or scode. A wCode of 1004 gives error 1004; with wCode 0 the
    // scode is the number, and with both 0 it is the HRESULT.
    int32_t number = e.wCode ? int32_t(e.wCode) : (e.scode ? e.scode : hr);
    std::string text = e.bstrDescription.empty() ? ErrorText(errAutomation) : e.bstrDescription;
    return RuntimeError(number, text, e.bstrSource, int32_t(e.dwHelpContext), e.bstrHelpFile);
  }
  switch (hr) {
  case DISP_E_MEMBERNOTFOUND: case DISP_E_UNKNOWNNAME: return RuntimeError(errNoSuchMember);
  case DISP_E_TYPEMISMATCH: return RuntimeError(errTypeMismatch);
  case DISP_E_OVERFLOW: return RuntimeError(errOverflow);
  case DISP_E_BADINDEX: return RuntimeError(errSubscript);
  case DISP_E_DIVBYZERO: return RuntimeError(errDivisionByZero);
  case DISP_E_PARAMNOTOPTIONAL: return RuntimeError(errArgNotOptional);
  case DISP_E_BADPARAMCOUNT: case DISP_E_PARAMNOTFOUND: case DISP_E_NONAMEDARGS:
    return RuntimeError(errWrongArguments);
  case E_OUTOFMEMORY: return RuntimeError(errOutOfMemory);
  case RPC_E_DISCONNECTED:
    return RuntimeError(hr, "Automation error: the object invoked has disconnected from its clients.");
  case RPC_S_SERVER_UNAVAILABLE_HR:
    return RuntimeError(hr, "Automation error: the server of the object is not available.");
  case RPC_E_TIMEOUT:
    return RuntimeError(hr, "Automation error: the server of the object did not answer within the call's time limit.");
  default: break;
  }
  return RuntimeError(hr, "Automation error " + HResultName(hr));
}

Value ComCreateObject(const std::string& progId)
{
  CLSID clsid;
  if (CLSIDFromProgID(progId.c_str(), &clsid) < 0) throw RuntimeError(errCantCreateObject);
  IDispatch* d = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&d));
  // The ProgID is passed as the error's source, so the script can see which class failed.
  if (hr < 0 || !d) throw RuntimeError(errCantCreateObject, ErrorText(errCantCreateObject), progId);
  Value r = WrapDispatch(d);
  d->Release();
  return r;
}

// Finds only an object that is already running and never starts one. A running object without
// IDispatch gives "object required" instead of "can't create object".
Value ComGetObject(const std::string& path, const std::string& progId)
{
  if (!path.empty()) throw RuntimeError(errCantCreateObject, "GetObject of a file is not supported");
  CLSID clsid;
  if (CLSIDFromProgID(progId.c_str(), &clsid) < 0) throw RuntimeError(errCantCreateObject);
  IUnknown* unk = nullptr;
  HRESULT hr = GetActiveObject(clsid, nullptr, &unk);
  if (hr < 0 || !unk) throw RuntimeError(errCantCreateObject, ErrorText(errCantCreateObject), progId);
  IDispatch* d = nullptr;
  hr = unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
  // Released before the result is tested, so the failing path drops this reference too.
  unk->Release();
  if (hr < 0 || !d) throw RuntimeError(errObjectRequired);
  Value r = WrapDispatch(d);
  d->Release();
  return r;
}

// Call it before compiling, and before adding class modules: Engine::AddClassModule copies the
// constants and type names known at that moment, so a class added earlier doesn't see this
// library.
void AddReference(Engine& engine, const TypeLibrary& library)
{
  for (const EnumInfo& e : library.enums)
    for (const auto& [name, value] : e.values) engine.AddConstant(name, Value::Long(value));
  for (const auto& i : library.interfaces) engine.AddTypeName(i->name);
  for (const CoclassInfo& c : library.coclasses) engine.AddTypeName(c.name);
}

}  // namespace basic
