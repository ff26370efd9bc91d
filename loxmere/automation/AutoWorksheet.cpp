// The worksheet document and window objects of the program: the members
// every document and window has come from the common objects; the worksheet
// members go on to the worksheet library's own objects of the sheet and the
// view, and the linked layers follow the cells a member changed.
#include <string>

#include "afx/DocView.h"
#include "automation/AutoBase.h"
#include "automation/AutoWorksheet.h"
#include "core/Messages.h"
#include "link/WorksheetData.h"
#include "link/WorksheetLinks.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksAutomation.h"

using namespace automation;

namespace automation {

HRESULT ForwardToWorksheetLibrary(IDispatch* library, const InterfaceInfo* info, DISPID member, WORD flags,
                                  DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
  const FuncInfo* f = nullptr;
  for (INVOKEKIND k : {INVOKE_PROPERTYPUT, INVOKE_FUNC, INVOKE_PROPERTYGET, INVOKE_PROPERTYPUTREF})
    if (!f && (flags & k))
      f = info->Find(member, k);
  if (!f)
    return DISP_E_MEMBERNOTFOUND;
  if (!library) {
    SET_ERRLOC();
    return GuardedCall([]() -> HRESULT { ThrowError(-1); });
  }
  std::string name = f->name;
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = library->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (hr < 0)
    return hr;
  hr = GuardedCall([&] { return library->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, flags, params, result, excepInfo, argErr); });
  SetExceptionCode(hr, excepInfo);
  return hr;
}

}  // namespace automation

namespace {

// The remembered place of FindString, one for the program.
struct FoundPlace {
  int row = 0, column = 0;
};
FoundPlace& Found()
{
  static FoundPlace place;
  return place;
}

class CAutoWksDocument final : public CAutoObject {
public:
  static constexpr DISPID kSaveAs = 12;
  static const DispatchTable& Table()
  {
    return TableOf<CAutoWksDocument>("IWksDocument", [](DispatchTable& t) {
      t.Bind<&CAutoWksDocument::DeleteUnlinkedData>("DeleteUnlinkedData", INVOKE_FUNC);
      t.Bind<&CAutoWksDocument::FindString>("FindString", INVOKE_FUNC);
    });
  }
  explicit CAutoWksDocument(LXWksDoc* doc)
      : CAutoObject(&Table(), doc), m_doc(doc), m_common(NewDocumentObject(doc))
  {
    m_library = ComPtr<IDispatch>::Attach(GetWksAutomationObject(doc->GetSheetWindow(), true));
  }

  HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override
  {
    if (IsDisconnected())
      return RPC_E_DISCONNECTED;
    // SaveAs goes to the library's own document, which saves in the format
    // and with the options given
    const bool saveAs = member == kSaveAs && (flags & DISPATCH_METHOD);
    if (member < 50 && m_common && !saveAs)  // the members every document has
      return m_common->Invoke(member, iid, lcid, flags, params, result, excepInfo, argErr);
    if (member == 62 || member == 63)
      return CAutoObject::Invoke(member, iid, lcid, flags, params, result, excepInfo, argErr);
    if (!m_library)
      m_library = ComPtr<IDispatch>::Attach(GetWksAutomationObject(m_doc->GetSheetWindow(), true));
    HRESULT hr = ForwardToWorksheetLibrary(m_library.get(), Info(), member, flags, params, result, excepInfo, argErr);
    // Merge, Transform, Cells and TransformEx2 change cells: the linked layers follow
    if (hr >= 0 && (member == 56 || member == 57 || member == 58 || member == 65))
      GuardedCall([&] {
        NotifyLinkedLayers(m_doc, nullptr);
        return S_OK;
      });
    return hr;
  }
  void Disconnect() override
  {
    if (m_common)
      m_common->Disconnect();
    CAutoObject::Disconnect();
  }
  // When only the program's own hold is left, the library's document object
  // is let go of as well (taken again on the next call), so that the
  // library's rule applies: a worksheet that a client of the hidden program
  // opened closes once no client holds it or anything made from it. A
  // worksheet linked to a layer stays for its layer.
  ULONG Release() override
  {
    ULONG n = CAutoObject::Release();
    if (n == 1 && m_library && !FindWorksheetDocument(m_doc)) {
      ComPtr<IDispatch> library = std::move(m_library);
      library.Reset();
    }
    return n;
  }

  HRESULT DeleteUnlinkedData()
  {
    ::DeleteUnlinkedData(m_doc);
    return S_OK;
  }
  HRESULT FindString(const BSTR& match, VARIANT_BOOL wholeWord, VARIANT_BOOL matchCase, LONG scope, LONG colRow,
                     VARIANT_BOOL next)
  {
    if (!next)
      Found() = FoundPlace{};
    int options = (wholeWord ? 1 : 0) | (matchCase ? 2 : 0);
    int row = Found().row, column = Found().column;
    if (FindWorksheetText(m_doc, match.c_str(), options, scope - 1, colRow - 1, &row, &column)) {
      Found().row = row;
      Found().column = column;
    }
    return S_OK;
  }

private:
  ~CAutoWksDocument() override
  {
    if (m_common)
      m_common->Release();
  }
  LXWksDoc* m_doc;
  CDispatchBase* m_common;
  ComPtr<IDispatch> m_library;
};

}  // namespace

namespace automation {

CDispatchBase* NewWorksheetDocumentObject(CDocument* doc)
{
  auto* wks = dynamic_cast<LXWksDoc*>(doc);
  return wks ? new CAutoWksDocument(wks) : nullptr;
}

FoundPlaceForTests RememberedFindString() { return {Found().row, Found().column}; }

}  // namespace automation
