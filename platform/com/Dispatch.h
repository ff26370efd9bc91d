// The generic IDispatch of automation objects: GetIDsOfNames and Invoke over
// an interface of a type library. Names compare without case; named
// arguments, defaults and optional parameters follow the interface's
// records; every argument is converted to its parameter's type before the
// member runs, so a member never sees a value of the wrong type.
//
// A class binds its members once:
//   static DispatchTable table(lib.FindInterface("IApplication"));
//   table.Bind<&CApp::get_Version>("Version", INVOKE_PROPERTYGET);
// A bound member is a C++ member function returning HRESULT whose parameters
// are those of the record in order (long, short, double, float,
// VARIANT_BOOL, const BSTR&, const VARIANT&, IDispatch*, SAFEARRAY*; a
// pointer for a by-reference one) and, when the record has a result, a last
// out pointer (LONG*, double*, VARIANT_BOOL*, BSTR*, VARIANT*, IDispatch**
// or a pointer to any interface pointer, SAFEARRAY**).
#pragma once

#include <atomic>
#include <map>
#include <tuple>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/TypeInfo.h"
#include "com/Unknown.h"

class CDispatchBase;

class DispatchTable {
public:
  // args: the converted arguments in parameter order; result: the out value.
  using Handler = HRESULT (*)(CDispatchBase* self, VARIANT* args, VARIANT* result);

  explicit DispatchTable(const InterfaceInfo* info) : m_info(info) {}
  const InterfaceInfo* Info() const { return m_info; }

  // Binds a member function to the record named name of kind kind. False
  // (and nothing bound) when the record is missing or its parameter count
  // does not match the function's.
  template <auto M>
  bool Bind(const char* name, INVOKEKIND kind);
  bool BindHandler(const char* name, INVOKEKIND kind, Handler h, size_t arity);
  Handler Find(const FuncInfo* f) const;
  // The record of name and kind, through the bases.
  const FuncInfo* FindRecord(const char* name, INVOKEKIND kind) const;
  // Records of the interface that have no handler ("Name/kind" each).
  std::vector<std::string> Unbound() const;

private:
  const InterfaceInfo* m_info;
  std::map<const FuncInfo*, Handler> m_handlers;
};

// The base of automation objects: the reference count, QueryInterface for
// IUnknown, IDispatch, the interface's IID (and its bases') and
// ISupportErrorInfo, and the generic Invoke. Once disconnected every call
// answers RPC_E_DISCONNECTED without reaching the object's members.
class CDispatchBase : public IDispatch, public ISupportErrorInfo {
public:
  explicit CDispatchBase(const DispatchTable* table) : m_table(table) {}

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;

  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

  // Cuts the object off: later calls answer RPC_E_DISCONNECTED.
  virtual void Disconnect() { m_disconnected = true; }
  bool IsDisconnected() const { return m_disconnected; }
  const InterfaceInfo* Info() const { return m_table->Info(); }
  ULONG RefCount() const { return m_refs; }

protected:
  ~CDispatchBase() override = default;
  // Called when the last reference goes; deletes the object.
  virtual void OnFinalRelease() { delete this; }
  // Runs around every member call: a failed result of Enter refuses the call
  // (its HRESULT is the answer); Leave runs after the member.
  virtual HRESULT EnterCall(const FuncInfo&) { return S_OK; }
  virtual void LeaveCall(const FuncInfo&) {}

private:
  const DispatchTable* m_table;
  std::atomic<ULONG> m_refs{1};
  std::atomic<bool> m_disconnected{false};
};

// Finds the interface of an IUnknown-derived pointer (nullptr when none).
template <class I, class P>
I* DispatchQuery(P* p, REFIID iid)
{
  void* q = nullptr;
  if (p && p->QueryInterface(iid, &q) >= 0)
    return static_cast<I*>(q);
  return nullptr;
}

// ---- member thunks ---------------------------------------------------------------

namespace comdetail {

template <class A>
A ArgFrom(VARIANT& v)
{
  using T = std::remove_cv_t<std::remove_reference_t<A>>;
  if constexpr (std::is_same_v<T, VARIANT>) {
    return v;
  } else if constexpr (std::is_same_v<T, BSTR>) {
    return v.bstrVal;
  } else if constexpr (std::is_same_v<T, double>) {
    return v.dblVal;
  } else if constexpr (std::is_same_v<T, float>) {
    return v.fltVal;
  } else if constexpr (std::is_same_v<T, int16_t>) {
    return v.iVal;
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return v.lVal;
  } else if constexpr (std::is_same_v<T, uint8_t>) {
    return v.bVal;
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(v.lVal);
  } else if constexpr (std::is_same_v<T, SAFEARRAY*>) {
    return v.parray;
  } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>) {
    return static_cast<T>(v.pdispVal);
  } else if constexpr (std::is_pointer_v<T>) {
    return static_cast<T>(v.byref);
  } else {
    static_assert(sizeof(T) == 0, "unsupported automation parameter type");
  }
}

// A parameter the member takes by reference (a pointer that is not an object or an array).
template <class A>
constexpr bool IsByRefArg()
{
  using T = std::remove_cv_t<std::remove_reference_t<A>>;
  if constexpr (std::is_pointer_v<T>)
    return !std::is_base_of_v<IUnknown, std::remove_pointer_t<T>> && !std::is_same_v<T, SAFEARRAY*>;
  else
    return false;
}

template <class R>
struct ResultSlot {
  R value{};
  void Store(VARIANT* out)
  {
    if constexpr (std::is_same_v<R, VARIANT>) {
      *out = std::move(value);
    } else if constexpr (std::is_same_v<R, BSTR>) {
      out->vt = VT_BSTR;
      out->bstrVal = std::move(value);
    } else if constexpr (std::is_same_v<R, double>) {
      out->vt = VT_R8;
      out->dblVal = value;
    } else if constexpr (std::is_same_v<R, float>) {
      out->vt = VT_R4;
      out->fltVal = value;
    } else if constexpr (std::is_same_v<R, int16_t>) {
      out->vt = VT_I2; // the generic Invoke sets VT_BOOL for a VARIANT_BOOL result
      out->iVal = value;
    } else if constexpr (std::is_same_v<R, int32_t> || std::is_enum_v<R>) {
      out->vt = VT_I4;
      out->lVal = static_cast<int32_t>(value);
    } else if constexpr (std::is_same_v<R, SAFEARRAY*>) {
      if (value) {
        out->vt = VT_ARRAY | value->vt;
        out->parray = value;
      }
    } else if constexpr (std::is_pointer_v<R> && std::is_base_of_v<IUnknown, std::remove_pointer_t<R>>) {
      out->vt = VT_DISPATCH;
      out->punkVal = static_cast<IUnknown*>(value); // the member's reference passes to the result
    } else {
      static_assert(sizeof(R) == 0, "unsupported automation result type");
    }
  }
};

template <auto M>
struct Thunk;

template <class T, class... A, HRESULT (T::*M)(A...)>
struct Thunk<M> {
  static constexpr size_t arity = sizeof...(A);

  // The function's parameters are by reference where the record's are.
  static bool Matches(const FuncInfo& f, bool withResult)
  {
    constexpr bool byRef[] = {IsByRefArg<A>()..., false};
    size_t ins = withResult ? (arity == 0 ? 0 : arity - 1) : arity;
    if (ins != f.params.size())
      return false;
    if (withResult && (arity == 0 || !std::is_pointer_v<std::tuple_element_t<arity == 0 ? 0 : arity - 1,
                                                                              std::tuple<A..., void*>>>))
      return false;
    for (size_t i = 0; i < ins; ++i)
      if (byRef[i] != f.params[i].byRef)
        return false;
    return true;
  }

  template <size_t... I>
  static HRESULT CallIn(T* self, VARIANT* args, std::index_sequence<I...>)
  {
    return (self->*M)(ArgFrom<A>(args[I])...);
  }

  template <size_t... I>
  static HRESULT CallOut(T* self, VARIANT* args, VARIANT* result, std::index_sequence<I...>)
  {
    using Last = std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
    using R = std::remove_pointer_t<Last>;
    ResultSlot<R> slot;
    using Ins = std::tuple<A...>;
    HRESULT hr = (self->*M)(ArgFrom<std::tuple_element_t<I, Ins>>(args[I])..., &slot.value);
    if (hr >= 0 && result)
      slot.Store(result);
    else if constexpr (std::is_pointer_v<R> && std::is_base_of_v<IUnknown, std::remove_pointer_t<R>>) {
      if (slot.value)
        slot.value->Release();
    }
    return hr;
  }

  // withResult: the record has a result, which is the last parameter
  template <bool withResult>
  static HRESULT Call(CDispatchBase* base, VARIANT* args, VARIANT* result)
  {
    T* self = static_cast<T*>(base);
    if constexpr (withResult) {
      if constexpr (sizeof...(A) == 0)
        return E_UNEXPECTED;
      else if constexpr (!std::is_pointer_v<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>>)
        return E_UNEXPECTED;
      else
        return CallOut(self, args, result, std::make_index_sequence<sizeof...(A) - 1>{});
    } else {
      return CallIn(self, args, std::make_index_sequence<sizeof...(A)>{});
    }
  }
};

} // namespace comdetail

template <auto M>
bool DispatchTable::Bind(const char* name, INVOKEKIND kind)
{
  using Th = comdetail::Thunk<M>;
  const FuncInfo* f = FindRecord(name, kind);
  if (!f)
    return false;
  bool withResult = f->resultVt != VT_EMPTY;
  if (!Th::Matches(*f, withResult))
    return false;
  return BindHandler(name, kind, withResult ? &Th::template Call<true> : &Th::template Call<false>,
                     Th::arity - (withResult ? 1 : 0));
}
