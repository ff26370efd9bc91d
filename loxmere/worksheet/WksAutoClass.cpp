// The worksheet document class: its class object, which makes a new
// worksheet document through the host, and its registration from the
// library's registration script.
#include <cstring>
#include <string>

#include "com/Registrar.h"
#include "worksheet/WksAutomation.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"

extern const char kWksDocumentRegistrationScript[];

namespace {

// Copies field by field into the system's GUID type; the last eight bytes are a plain array and go
// over in one piece.
GUID ToGuid(const WksGuid& g)
{
  GUID out;
  out.Data1 = g.data1;
  out.Data2 = g.data2;
  out.Data3 = g.data3;
  std::memcpy(out.Data4, g.data4, sizeof out.Data4);
  return out;
}

class CWksDocumentFactory final : public CRefCounted<IClassFactory> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override
  {
    if (!object)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      // The caller receives a reference of its own and has to release it.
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
    *object = nullptr;
    // Aggregation and unsupported interfaces are refused before the host is asked for a sheet, so
    // such a request opens no document.
    if (outer)
      return CLASS_E_NOAGGREGATION;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IInternalWksDocument)
      return E_NOINTERFACE;
    WksAutomationCallScope scope(nullptr);
    HWND sheet = nullptr;
    if (!g_wks.host || !g_wks.host->CreateSheetDocument(&sheet) || !sheet)
      return E_OUTOFMEMORY;
    // The host's pointer already carries a reference for the caller, so it is handed over without
    // AddRef. The same pointer answers all three accepted interfaces.
    void* dispatch = nullptr;
    if (!g_wks.host->GetDocumentDispatch(sheet, &dispatch) || !dispatch)
      return E_FAIL;
    *object = dispatch;
    return S_OK;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

IClassFactory* NewWksDocumentClassFactory() { return new CWksDocumentFactory; }

// The keys are the names that the registration script's placeholders are replaced by; the two
// class ids are written out as text.
com::Substitutions WksDocumentRegistrationValues(const std::string& modulePath)
{
  return {
      {"WKS_PROGID", g_wks.progId},
      {"WKS_PROGID_VERSION", g_wks.versionedProgId},
      {"WKS_CLSID", GuidToString(ToGuid(g_wks.worksheetClass))},
      {"WKS_TYPELIB_GUID", GuidToString(ToGuid(g_wks.typeLibrary))},
      {"WKS_CLASSNAME", g_wks.applicationName + " Worksheet Document Class"},
      {"MODULE", modulePath},
  };
}

bool RegisterWksDocumentClass(bool registering, const std::string& modulePath, std::string* error)
{
  // Without both program ids there is nothing to register. That counts as success, and error is
  // left untouched.
  if (g_wks.progId.empty() || g_wks.versionedProgId.empty())
    return true;
  return com::RunRegistrationScript(kWksDocumentRegistrationScript, WksDocumentRegistrationValues(modulePath),
                                    registering, error);
}
