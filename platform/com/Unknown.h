// The reference-counted interfaces: IUnknown, IDispatch (late binding by name
// and DISPID), IEnumVARIANT, ISupportErrorInfo, IClassFactory, and the
// error information of a thread (SetErrorInfo / GetErrorInfo).
#pragma once

#include <atomic>
#include <utility>

#include "com/Variant.h"
#include "com/comtypes.h"

extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IEnumVARIANT;
extern const IID IID_ISupportErrorInfo;
extern const IID IID_IErrorInfo;
extern const IID IID_ICreateErrorInfo;
extern const IID IID_IClassFactory;

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

protected:
  virtual ~IUnknown() = default;
};

struct DISPPARAMS {
  VARIANTARG* rgvarg = nullptr;       // the arguments, the last one first
  DISPID* rgdispidNamedArgs = nullptr; // the DISPIDs of the first cNamedArgs of rgvarg
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

struct EXCEPINFO {
  WORD wCode = 0;
  WORD wReserved = 0;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext = 0;
  void* pvReserved = nullptr;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*) = nullptr;
  SCODE scode = 0;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  // names[0] is the member, names[1..] its parameters; without case.
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepInfo, UINT* argErr) = 0;
};

struct IEnumVARIANT : IUnknown {
  virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumVARIANT** copy) = 0;
};

struct ISupportErrorInfo : IUnknown {
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;
};

struct IErrorInfo : IUnknown {
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(LPCOLESTR source) = 0;
  virtual HRESULT SetDescription(LPCOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPCOLESTR helpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

HRESULT CreateErrorInfo(ICreateErrorInfo** out);
// The error information of the calling thread; SetErrorInfo(0, nullptr)
// clears it, GetErrorInfo hands it over and clears it (S_FALSE when none).
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info);
// Sets the thread's error information in one step.
HRESULT SetErrorInfoText(const std::string& source, const std::string& description, DWORD helpContext = 0,
                         const std::string& helpFile = {}, const GUID& guid = GUID_NULL);
// Moves the thread's error information (when there is one) into excepInfo,
// scode hr; false when there is none.
bool FillExcepInfoFromErrorInfo(EXCEPINFO* excepInfo, HRESULT hr);

// ---- reference counting helpers ---------------------------------------------

// A counted pointer: takes a reference on copy, drops it when destroyed.
template <class T>
class ComPtr {
public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a reference on p.
  ComPtr(T* p) : m_p(p)
  {
    if (m_p)
      m_p->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.m_p) {}
  ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  ~ComPtr() { Reset(); }
  ComPtr& operator=(const ComPtr& o)
  {
    ComPtr(o).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept
  {
    ComPtr(std::move(o)).Swap(*this);
    return *this;
  }
  // Owns p without taking a reference (p came from a creation or an out parameter).
  static ComPtr Attach(T* p)
  {
    ComPtr r;
    r.m_p = p;
    return r;
  }
  T* Detach() { return std::exchange(m_p, nullptr); }
  void Reset()
  {
    if (T* p = std::exchange(m_p, nullptr))
      p->Release();
  }
  void Swap(ComPtr& o) noexcept { std::swap(m_p, o.m_p); }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // For out parameters: drops what it held.
  T** operator&()
  {
    Reset();
    return &m_p;
  }
  // Gets another interface of the object (null when it has none).
  template <class U>
  ComPtr<U> As(REFIID iid) const
  {
    U* q = nullptr;
    if (m_p && m_p->QueryInterface(iid, reinterpret_cast<void**>(&q)) >= 0)
      return ComPtr<U>::Attach(q);
    return {};
  }

private:
  T* m_p = nullptr;
};

// A thread-safe reference count: Release deletes the object at 0.
template <class Base>
class CRefCounted : public Base {
public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override
  {
    ULONG n = --m_refs;
    if (n == 0)
      delete this;
    return n;
  }
  ULONG RefCount() const { return m_refs; }

protected:
  std::atomic<ULONG> m_refs{1};
};

// Convenience: Invoke by name. Looks the name up, then calls with args in
// their natural order (the first argument first); named arguments are given
// as "Name:=" prefixes of the names list (names[i] names args[i]; empty for
// positional). Returns the HRESULT; excepInfo and argErr as Invoke gives them.
HRESULT DispatchCall(IDispatch* object, const char* member, WORD flags, const std::vector<VARIANT>& args,
                     VARIANT* result, EXCEPINFO* excepInfo = nullptr, UINT* argErr = nullptr,
                     const std::vector<std::string>& names = {});
HRESULT DispatchGet(IDispatch* object, const char* member, VARIANT* result);
HRESULT DispatchPut(IDispatch* object, const char* member, const VARIANT& value);
