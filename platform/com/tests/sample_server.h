// A small automation object for the tests of the local server: a thing with
// a width, a by-reference doubling, a list of items, a child thing, its
// process id, a member that waits, and a member that ends its process in
// the middle of a call.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "com/com.h"
#include "com/LocalServer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace sample {

// Width's getter and setter share id 1 and differ only in invoke kind. The id -4 is the standard
// DISPID_NEWENUM, which clients ask for to walk a collection. Member names here must match the
// strings bound in CThing::Table.
inline const char* kText = R"(
library SampleServer {22222222-0000-0000-0000-000000000001} 1.0 1033 "Sample server"
interface IThing {22222222-0000-0000-0000-000000000002} "a thing"
  propget 1 Width : double
  propput 1 Width(double Value)
  method 2 Twice([in,out] double* Value)
  propget 3 Pid : long
  propget 4 Child : IThing*
  propget -4 _NewEnum : IUnknown* restricted
  method 5 Crash
  method 6 Echo(VARIANT Value) : VARIANT
  method 7 Wait(long Milliseconds)
end
coclass Thing {22222222-0000-0000-0000-0000000000AA} IThing
)";

// The text is parsed once, on first use, and the result lives until the process ends. A parse
// error aborts, since no test could go on without the library.
inline const TypeLibrary& Library()
{
  static TypeLibrary lib = [] {
    TypeLibrary l;
    std::string err;
    if (!l.Parse(kText, &err))
      std::abort();
    return l;
  }();
  return lib;
}

// Index 0 is Thing, the one coclass in kText; a coclass added ahead of it would change what this
// returns.
inline const CLSID& ThingClass() { return Library().coclasses[0].clsid; }

class CThing final : public CDispatchBase {
public:
  // Ties each name and invoke kind in the library to a C++ method, so Width is bound twice. The
  // table is a static because objects hold a pointer to it, and all of them share it.
  static const DispatchTable& Table()
  {
    static DispatchTable t = [] {
      DispatchTable table(Library().FindInterface("IThing"));
      table.Bind<&CThing::get_Width>("Width", INVOKE_PROPERTYGET);
      table.Bind<&CThing::put_Width>("Width", INVOKE_PROPERTYPUT);
      table.Bind<&CThing::Twice>("Twice", INVOKE_FUNC);
      table.Bind<&CThing::get_Pid>("Pid", INVOKE_PROPERTYGET);
      table.Bind<&CThing::get_Child>("Child", INVOKE_PROPERTYGET);
      table.Bind<&CThing::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
      table.Bind<&CThing::Crash>("Crash", INVOKE_FUNC);
      table.Bind<&CThing::Echo>("Echo", INVOKE_FUNC);
      table.Bind<&CThing::Wait>("Wait", INVOKE_FUNC);
      return table;
    }();
    return t;
  }
  CThing() : CDispatchBase(&Table()) { ++Count(); }
  // The things alive (made and released on the server's threads, read by the tests').
  static int Live() { return Count(); }

  // A width of -1000 or less is refused with the thing's own code, its text
  // filled in only when asked for.
  HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override
  {
    // The base class makes the call first; only a failure carrying help context 0x31422, set by
    // put_Width, is then rewritten. The error moves to wCode and scode becomes 0, as COM wants
    // just one of the two filled in. The description stays empty until the caller runs
    // pfnDeferredFillIn; the lambda captures nothing, so it converts to a plain function pointer.
    HRESULT hr = CDispatchBase::Invoke(member, iid, lcid, flags, params, result, excepInfo, argErr);
    if (hr == DISP_E_EXCEPTION && excepInfo && excepInfo->dwHelpContext == 0x31422) {
      excepInfo->wCode = 1422;
      excepInfo->scode = 0;
      excepInfo->bstrDescription.clear();
      excepInfo->pfnDeferredFillIn = [](EXCEPINFO* e) -> HRESULT {
        e->bstrDescription = "Width far below 0";
        return S_OK;
      };
    }
    return hr;
  }

  HRESULT get_Width(double* out)
  {
    *out = m_width;
    return S_OK;
  }
  HRESULT put_Width(double v)
  {
    // This test must come before the wider one below: -1000 gives help context 0x31422, while -5
    // falls through to 0x31421. Both leave the old width in place.
    if (v <= -1000) {
      SetErrorInfoText("Sample.Thing.1", "", 0x31422);
      return DISP_E_EXCEPTION;
    }
    if (v <= 0) {
      SetErrorInfoText("Sample.Thing.1", "Parameter Width must be > 0", 0x31421);
      return DISP_E_EXCEPTION;
    }
    m_width = v;
    return S_OK;
  }
  HRESULT Twice(double* v)
  {
    *v *= 2;
    return S_OK;
  }
  // Lets a caller tell which process the object really runs in.
  HRESULT get_Pid(LONG* out)
  {
    *out = static_cast<LONG>(::getpid());
    return S_OK;
  }
  HRESULT get_Child(IDispatch** out)
  {
    // The child is made on first request and kept, so later calls return the same object. Making
    // it in the constructor would never end, as each child would build its own. The AddRef below
    // gives the caller a reference apart from the one m_child holds.
    if (!m_child)
      m_child = ComPtr<CThing>::Attach(new CThing);
    m_child->AddRef();
    *out = m_child.get();
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** out)
  {
    *out = new CEnumVariant({VariantI4(10), VariantBstr("b"), VariantR8(m_width)});
    return S_OK;
  }
  // _exit ends the process at once with status 3, running no destructors or exit handlers, so the
  // call never returns.
  HRESULT Crash()
  {
    ::_exit(3);
  }
  HRESULT Echo(const VARIANT& v, VARIANT* out)
  {
    *out = v;
    return S_OK;
  }

  // What Wait does instead of sleeping, when set.
  static std::function<void(LONG)>& WaitHook()
  {
    // One hook serves the whole process, so a test that sets it changes Wait for every thing until
    // it is cleared.
    static std::function<void(LONG)> hook;
    return hook;
  }
  HRESULT Wait(LONG ms)
  {
    if (WaitHook()) {
      WaitHook()(ms);
      return S_OK;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return S_OK;
  }

private:
  // Private, so a thing can't live on the stack or be deleted from outside; it goes away through
  // its reference count.
  ~CThing() override { --Count(); }
  static std::atomic<int>& Count()
  {
    static std::atomic<int> n{0};
    return n;
  }
  double m_width = 1;
  ComPtr<CThing> m_child;
};

class CThingFactory final : public CRefCounted<IClassFactory> {
public:
  HRESULT QueryInterface(REFIID iid, void** object) override
  {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
  {
    if (!object)
      return E_POINTER;
    if (outer)
      return CLASS_E_NOAGGREGATION;
    // The creation reference is held across QueryInterface and then dropped. On success the
    // caller's reference keeps the thing alive; on failure the Release destroys it, so Live()
    // doesn't stay raised.
    auto* t = new CThing;
    HRESULT hr = t->QueryInterface(iid, object);
    t->Release();
    return hr;
  }
  // Accepts the call but keeps no lock count.
  HRESULT LockServer(BOOL) override { return S_OK; }
};

} // namespace sample
