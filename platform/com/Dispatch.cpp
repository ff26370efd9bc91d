/*
 * Answers late-bound COM calls from a description of the object's interfaces. GetIDsOfNames turns
 * names into ids; Invoke turns an id and call kind into a FuncInfo, finds its handler, matches and
 * converts the arguments, and calls it. Handlers are keyed by the address of the FuncInfo, so they
 * must be bound beforehand and the descriptions must not move. Values that by-reference parameters
 * point to are either the caller's own or locals kept until Invoke returns.
 */
#include "com/Dispatch.h"

#include <cstring>
#include <deque>

// Searches from the most derived interface to its bases, so a derived record hides a base one of
// the same name and kind. The kind keeps a property's get and put apart.
const FuncInfo* DispatchTable::FindRecord(const char* name, INVOKEKIND kind) const
{
  for (const InterfaceInfo* i = m_info; i; i = i->base)
    for (const auto& f : i->funcs)
      if (f.kind == kind && NamesEqual(f.name, name))
        return &f;
  return nullptr;
}

// Fails if no record matches or the parameter count differs; for a property put the count includes
// the value. Binding a record again replaces its handler.
bool DispatchTable::BindHandler(const char* name, INVOKEKIND kind, Handler h, size_t arity)
{
  const FuncInfo* f = FindRecord(name, kind);
  if (!f || f->params.size() != arity)
    return false;
  m_handlers[f] = h;
  return true;
}

DispatchTable::Handler DispatchTable::Find(const FuncInfo* f) const
{
  auto it = m_handlers.find(f);
  return it == m_handlers.end() ? nullptr : it->second;
}

std::vector<std::string> DispatchTable::Unbound() const
{
  // Indexed by INVOKEKIND, whose values are 1, 2, 4 and 8, hence the empty entries.
  static const char* kinds[] = {"", "method", "propget", "", "propput", "", "", "", "propputref"};
  std::vector<std::string> out;
  for (const InterfaceInfo* i = m_info; i; i = i->base)
    for (const auto& f : i->funcs)
      if (!m_handlers.count(&f))
        out.push_back(f.name + "/" + kinds[f.kind]);
  return out;
}

HRESULT CDispatchBase::QueryInterface(REFIID iid, void** object)
{
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // Every described interface is answered with the same IDispatch pointer.
  if (iid == IID_IUnknown || iid == IID_IDispatch || Info()->Implements(iid))
    *object = static_cast<IDispatch*>(this);
  else if (iid == IID_ISupportErrorInfo)
    *object = static_cast<ISupportErrorInfo*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CDispatchBase::AddRef() { return ++m_refs; }

ULONG CDispatchBase::Release()
{
  // The count is kept in a local because the object may be gone after OnFinalRelease.
  ULONG n = --m_refs;
  if (n == 0)
    OnFinalRelease();
  return n;
}

HRESULT CDispatchBase::GetTypeInfoCount(UINT* count)
{
  if (!count)
    return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CDispatchBase::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
  if (info)
    *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CDispatchBase::InterfaceSupportsErrorInfo(REFIID iid) { return Info()->Implements(iid) ? S_OK : S_FALSE; }

HRESULT CDispatchBase::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
  if (!names || !ids)
    return E_POINTER;
  if (count == 0)
    return S_OK;
  // Set first, so that names left unresolved on any later return read as unknown.
  for (UINT i = 0; i < count; ++i)
    ids[i] = DISPID_UNKNOWN;
  if (m_disconnected)
    return RPC_E_DISCONNECTED;
  const FuncInfo* f = names[0] ? Info()->FindByName(names[0]) : nullptr;
  if (!f)
    return DISP_E_UNKNOWNNAME;
  ids[0] = f->memid;
  HRESULT hr = S_OK;
  // The remaining names are parameters of that member. Their ids are positions in declaration
  // order, which Invoke uses directly as slot indexes: the second parameter gets 1. An unknown
  // name does not stop the others from being resolved.
  for (UINT i = 1; i < count; ++i) {
    bool found = false;
    for (size_t p = 0; p < f->params.size() && names[i]; ++p) {
      if (NamesEqual(f->params[p].name, names[i])) {
        ids[i] = static_cast<DISPID>(p);
        found = true;
        break;
      }
    }
    if (!found)
      hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

// The VARIANT a by-reference parameter works on: the caller's when it passed
// one by reference, else a local copy.
static VARIANT* ByRefTarget(VARIANT& arg, std::deque<VARIANT>& locals)
{
  if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal)
    return arg.pvarVal;
  // A deque, because growing it at the end leaves earlier elements in place, and converted
  // arguments point into them.
  locals.emplace_back();
  VariantCopyInd(&locals.back(), &arg);
  return &locals.back();
}

static HRESULT ConvertArray(const VARIANT& in, VARTYPE vt, VARIANT* out)
{
  VARIANT src;
  HRESULT hr = VariantCopyInd(&src, &in);
  if (hr < 0)
    return hr;
  // An omitted or empty value for an array of VARIANT is passed on as an empty VARIANT, not
  // refused.
  if (src.vt == VT_EMPTY && vt == (VT_ARRAY | VT_VARIANT)) {
    *out = VARIANT{};
    return S_OK;
  }
  if (!(src.vt & VT_ARRAY) || !src.parray)
    return DISP_E_TYPEMISMATCH;
  if (src.vt == vt) {
    *out = std::move(src);
    return S_OK;
  }
  VARTYPE el = vt & VT_TYPEMASK;
  SAFEARRAY* from = src.parray;
  // The new array takes the same dimensions and bounds, so one flat index serves both arrays.
  SAFEARRAY* to = SafeArrayCreate(el, from->cDims, from->rgsabound.data());
  if (!to)
    return DISP_E_TYPEMISMATCH;
  ULONG n = SafeArrayTotalCount(from);
  for (ULONG i = 0; i < n; ++i) {
    VARIANT e;
    if (from->vt == VT_VARIANT) {
      e = from->variants[i];
    } else if (from->vt == VT_BSTR) {
      e = VariantBstr(from->strings[i]);
    } else if (from->vt == VT_DISPATCH || from->vt == VT_UNKNOWN) {
      e.vt = from->vt;
      // e holds a reference of its own, apart from the one the source array keeps.
      e.punkVal = from->objects[i];
      if (e.punkVal)
        e.punkVal->AddRef();
    } else {
      e.vt = from->vt;
      std::memcpy(&e.llVal, from->bytes.data() + size_t(i) * from->cbElements, from->cbElements);
    }
    VARIANT c;
    hr = el == VT_VARIANT ? VariantCopyInd(&c, &e) : VariantChangeType(&c, &e, 0, el);
    if (hr < 0) {
      SafeArrayDestroy(to);
      // Any element that cannot be converted fails the whole array as a type mismatch, even if the
      // cause was an overflow.
      return DISP_E_TYPEMISMATCH;
    }
    // Strings and objects are moved out of c, so that the array becomes their owner.
    if (el == VT_VARIANT)
      to->variants[i] = std::move(c);
    else if (el == VT_BSTR)
      to->strings[i] = std::move(c.bstrVal);
    else if (el == VT_DISPATCH || el == VT_UNKNOWN)
      to->objects[i] = std::exchange(c.punkVal, nullptr), c.vt = VT_EMPTY;
    else if (el == VT_DECIMAL)
      std::memcpy(to->bytes.data() + size_t(i) * to->cbElements, &c.decVal, sizeof(DECIMAL));
    else
      std::memcpy(to->bytes.data() + size_t(i) * to->cbElements, &c.llVal, to->cbElements);
  }
  *out = VariantArray(to);
  return S_OK;
}

// The argument converted to the parameter's type.
static HRESULT ConvertArgument(const ParamInfo& p, VARIANT& arg, std::deque<VARIANT>& locals, VARIANT* out)
{
  if (p.byRef) {
    VARIANT* tv = nullptr;
    if ((arg.vt & VT_BYREF) && (arg.vt & ~VT_BYREF) == p.vt && p.vt != VT_VARIANT) {
      *out = arg; // the caller's own reference of the right type
      return S_OK;
    }
    tv = ByRefTarget(arg, locals);
    // Conversion happens in place: a caller's VARIANT holding Long 3 for a Double parameter
    // already holds Double 3 when the handler starts. An empty value for an out parameter just
    // takes the type.
    if (p.vt != VT_VARIANT && tv->vt != p.vt) {
      VARIANT c;
      HRESULT hr = (p.vt & VT_ARRAY) ? ConvertArray(*tv, p.vt, &c)
                                     : (tv->vt == VT_EMPTY && p.out ? (c.vt = p.vt, S_OK)
                                                                    : VariantChangeType(&c, tv, 0, p.vt));
      if (hr < 0)
        return hr;
      *tv = std::move(c);
    }
    // The handler gets a pointer into tv itself, so what it writes lands in the caller's VARIANT
    // or in the local.
    out->vt = VT_BYREF | p.vt;
    if (p.vt == VT_VARIANT)
      out->pvarVal = tv;
    else if (p.vt == VT_BSTR)
      out->pbstrVal = &tv->bstrVal;
    else if (p.vt & VT_ARRAY)
      out->pparray = &tv->parray;
    else if (p.vt == VT_DECIMAL)
      out->pdecVal = &tv->decVal;
    else
      out->byref = &tv->llVal;
    return S_OK;
  }
  if (p.vt == VT_VARIANT)
    return VariantCopyInd(out, &arg);
  if (p.vt & VT_ARRAY)
    return ConvertArray(arg, p.vt, out);
  return VariantChangeType(out, &arg, 0, p.vt);
}

static VARIANT ZeroOf(VARTYPE vt)
{
  VARIANT v;
  // A VARIANT parameter gets the "missing" marker, so the handler can tell it was omitted; an
  // array stays empty, other types get a typed zero.
  if (vt == VT_VARIANT)
    return VariantMissing();
  if (!(vt & VT_ARRAY))
    v.vt = vt;
  return v;
}

HRESULT CDispatchBase::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excepInfo, UINT* argErr)
{
  if (m_disconnected)
    return RPC_E_DISCONNECTED;
  DISPPARAMS none;
  if (!params)
    params = &none;
  if (params->cNamedArgs > params->cArgs || (params->cArgs && !params->rgvarg) ||
      (params->cNamedArgs && !params->rgdispidNamedArgs))
    return E_INVALIDARG;

  const InterfaceInfo* info = Info();
  const FuncInfo* f = nullptr;
  bool put = false;
  // Either kind of put falls back to the other when the member declares only one.
  if (flags & DISPATCH_PROPERTYPUTREF) {
    f = info->Find(member, INVOKE_PROPERTYPUTREF);
    if (!f)
      f = info->Find(member, INVOKE_PROPERTYPUT);
    put = true;
  } else if (flags & DISPATCH_PROPERTYPUT) {
    f = info->Find(member, INVOKE_PROPERTYPUT);
    if (!f)
      f = info->Find(member, INVOKE_PROPERTYPUTREF);
    put = true;
  } else {
    // Callers may set both flags when syntax cannot tell a call from a read; the method is tried
    // first.
    if (flags & DISPATCH_METHOD)
      f = info->Find(member, INVOKE_FUNC);
    if (!f && (flags & DISPATCH_PROPERTYGET))
      f = info->Find(member, INVOKE_PROPERTYGET);
  }
  if (!f)
    return DISP_E_MEMBERNOTFOUND;
  DispatchTable::Handler handler = m_table->Find(f);
  if (!handler)
    return E_NOTIMPL;

  const UINT cArgs = params->cArgs, cNamed = params->cNamedArgs;
  const size_t n = f->params.size();
  // rgvarg holds the named arguments first, then the positional ones last to first: f(10, 20)
  // arrives as {20, 10}, giving slot[0] = 1 and slot[1] = 0.
  std::vector<int> slot(n, -1); // index into rgvarg of each parameter's argument
  UINT firstPositional = cNamed;
  if (put) {
    // the value: the argument named DISPID_PROPERTYPUT, else the last one
    int valueAt = -1;
    for (UINT k = 0; k < cNamed; ++k)
      if (params->rgdispidNamedArgs[k] == DISPID_PROPERTYPUT)
        valueAt = static_cast<int>(k);
    if (valueAt < 0) {
      if (cArgs == cNamed)
        return DISP_E_PARAMNOTFOUND;
      valueAt = static_cast<int>(cNamed);
      firstPositional = cNamed + 1;
    }
    slot[n - 1] = valueAt;
  }
  const UINT positional = cArgs - firstPositional;
  // A put's last parameter is reserved for the value: Item(5) = 7 arrives as {7, 5}, so 7 fills
  // the last slot and 5 the first.
  const size_t open = put ? n - 1 : n;
  if (positional > open) {
    if (argErr)
      *argErr = 0;
    return DISP_E_BADPARAMCOUNT;
  }
  for (UINT p = 0; p < positional; ++p)
    slot[p] = static_cast<int>(cArgs - 1 - p);
  for (UINT k = 0; k < cNamed; ++k) {
    DISPID id = params->rgdispidNamedArgs[k];
    if (id == DISPID_PROPERTYPUT && put)
      continue;
    // Rejects an id outside the open parameters and one whose slot is already filled, by position
    // or by an earlier name.
    if (id < 0 || static_cast<size_t>(id) >= open || slot[id] >= 0) {
      if (argErr)
        *argErr = k;
      return DISP_E_PARAMNOTFOUND;
    }
    slot[id] = static_cast<int>(k);
  }

  std::vector<VARIANT> args(n);
  std::deque<VARIANT> locals;
  for (size_t i = 0; i < n; ++i) {
    const ParamInfo& p = f->params[i];
    VARIANT* given = slot[i] >= 0 ? &params->rgvarg[slot[i]] : nullptr;
    // A "missing" marker counts as not given, unless the parameter is a VARIANT, which receives
    // the marker itself.
    if (given && VariantIsMissing(*given) && p.vt != VT_VARIANT)
      given = nullptr;
    if (given && given->vt == (VT_BYREF | VT_VARIANT) && given->pvarVal && VariantIsMissing(*given->pvarVal) &&
        p.vt != VT_VARIANT)
      given = nullptr;
    if (!given) {
      if (p.hasDefault) {
        args[i] = p.defaultValue;
      } else if (p.optional) {
        args[i] = ZeroOf(p.vt);
      } else if (p.out && !p.in) {
        locals.emplace_back();
        VARIANT tmp;
        tmp.vt = VT_BYREF | VT_VARIANT;
        tmp.pvarVal = &locals.back();
        HRESULT hr = ConvertArgument(p, tmp, locals, &args[i]);
        if (hr < 0)
          return hr;
      } else {
        return DISP_E_PARAMNOTFOUND;
      }
      // A by-reference parameter needs something to point to, so the default is converted again
      // into a local.
      if (p.byRef && (p.hasDefault || p.optional)) {
        VARIANT tmp = args[i];
        HRESULT hr = ConvertArgument(p, tmp, locals, &args[i]);
        if (hr < 0)
          return hr;
      }
      continue;
    }
    HRESULT hr = ConvertArgument(p, *given, locals, &args[i]);
    if (hr < 0) {
      if (argErr)
        *argErr = static_cast<UINT>(slot[i]);
      // Overflow is kept apart; other conversion failures are reported as a type mismatch.
      return hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
    }
  }

  // A refused entry returns before the handler and without LeaveCall, which pairs only with a
  // successful EnterCall.
  HRESULT hr = EnterCall(*f);
  if (hr < 0)
    return hr;
  // Clears an error left by an earlier call, which would otherwise be reported as this one's.
  SetErrorInfo(0, nullptr);
  VARIANT local;
  VARIANT* out = result ? result : &local;
  VariantClear(out);
  hr = handler(this, args.data(), out);
  LeaveCall(*f);
  if (hr >= 0) {
    // Only the type tag changes: a VARIANT_BOOL is a 16-bit value just like VT_I2.
    if (f->resultVt == VT_BOOL && out->vt == VT_I2)
      out->vt = VT_BOOL;
    else if (f->resultVt == VT_UNKNOWN && out->vt == VT_DISPATCH)
      out->vt = VT_UNKNOWN;
    return hr;
  }
  VariantClear(out);
  // DISP_E_EXCEPTION is returned only when the caller's excepInfo could be filled; otherwise the
  // handler's own code goes back.
  if (excepInfo && FillExcepInfoFromErrorInfo(excepInfo, hr))
    return DISP_E_EXCEPTION;
  return hr;
}
