// The object of a map document: its identity, saving and closing, its
// layers, page setup and the rest of its members.
#include <algorithm>

#include "afx/DocView.h"
#include "automation/AutoBase.h"
#include "document/PlotDoc.h"

using namespace automation;

namespace {

// ---- Documents ----------------------------------------------------------------------------

// The object of a map document (IPlotDocument) or of a worksheet
// (IWksDocument): the members every document has, and a map document's own.
class CAutoPlotDocument final : public CAutoObject {
public:
  static void BindCommon(DispatchTable& t)
  {
    t.Bind<&CAutoPlotDocument::get_Application>("Application", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Application>("Parent", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Name>("Name", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_FullName>("FullName", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Path>("Path", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Saved>("Saved", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Type>("Type", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Windows>("Windows", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::get_Index>("Index", INVOKE_PROPERTYGET);
    t.Bind<&CAutoPlotDocument::Save>("Save", INVOKE_FUNC);
    t.Bind<&CAutoPlotDocument::SaveAs>("SaveAs", INVOKE_FUNC);
    t.Bind<&CAutoPlotDocument::Close>("Close", INVOKE_FUNC);
  }
  static const DispatchTable& WksTable()
  {
    struct WksDocumentTag {};
    return TableOf<WksDocumentTag>("IWksDocument", [](DispatchTable& t) { BindCommon(t); });
  }
  static const DispatchTable& Table()
  {
    return TableOf<CAutoPlotDocument>("IPlotDocument", [](DispatchTable& t) {
      t.Bind<&CAutoPlotDocument::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Application>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Name>("Name", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_FullName>("FullName", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Path>("Path", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Saved>("Saved", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Type>("Type", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Windows>("Windows", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_Index>("Index", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::Save>("Save", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::SaveAs>("SaveAs", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::Close>("Close", INVOKE_FUNC);
      t.Bind<&CAutoPlotDocument::get_Layers>("Layers", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPlotDocument::get_PageSetup>("PageSetup", INVOKE_PROPERTYGET);
    });
  }
  explicit CAutoPlotDocument(CDocument* doc)
      : CAutoObject(dynamic_cast<CPlotDoc*>(doc) ? &Table() : &WksTable(), doc), m_doc(doc),
        m_plot(dynamic_cast<CPlotDoc*>(doc))
  {
  }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Name(BSTR* out)
  {
    *out = FileNamePart(GetDocumentFullName(m_doc));
    return S_OK;
  }
  HRESULT get_FullName(BSTR* out)
  {
    *out = GetDocumentFullName(m_doc);
    return S_OK;
  }
  HRESULT get_Path(BSTR* out)
  {
    std::string path = static_cast<const char*>(m_doc->GetPathName());
    size_t slash = path.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
      folder.pop_back();
    *out = folder;
    return S_OK;
  }
  HRESULT get_Saved(VARIANT_BOOL* out)
  {
    *out = m_doc->IsModified() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }
  HRESULT get_Type(LONG* out)
  {
    *out = m_plot ? 1 : 2;
    return S_OK;
  }
  HRESULT get_Windows(IDispatch** out)
  {
    *out = NewWindowsObject(m_doc);
    return S_OK;
  }
  HRESULT get_Index(LONG* out)
  {
    auto docs = AllDocuments();
    auto it = std::find(docs.begin(), docs.end(), static_cast<CDocument*>(m_doc));
    *out = it == docs.end() ? 0 : static_cast<LONG>(it - docs.begin()) + 1;
    return S_OK;
  }
  bool SaveUnder(const std::string& path)
  {
    auto& h = GetAutomationHost();
    return h.saveDocument && h.saveDocument(m_doc, path.c_str());
  }
  HRESULT Save(VARIANT_BOOL* out)
  {
    *out = SaveUnder(GetDocumentFullName(m_doc)) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT SaveAs(const BSTR& name, const BSTR&, LONG, VARIANT_BOOL* out)
  {
    *out = SaveUnder(name.empty() ? GetDocumentFullName(m_doc) : name) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Close(LONG saveChanges, const BSTR& fileName, VARIANT_BOOL* out)
  {
    *out = VARIANT_FALSE;
    CheckNumericArgument(0, saveChanges, 4, 1, 3);
    std::string name = fileName.empty() ? GetDocumentFullName(m_doc) : fileName;
    // no user can be asked in a call: "prompt" saves as "yes" does when modified
    if ((saveChanges == 1 || (saveChanges == 3 && m_doc->IsModified())) && !SaveUnder(name))
      return S_OK;
    auto& h = GetAutomationHost();
    if (h.closeDocument)
      h.closeDocument(m_doc);
    *out = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT get_Layers(IDispatch** out)
  {
    *out = LayersObject(&m_plot->GetLayerList());
    return S_OK;
  }
  HRESULT get_PageSetup(IDispatch** out)
  {
    *out = PageSetupObject(m_plot);
    return S_OK;
  }

private:
  CDocument* m_doc;
  CPlotDoc* m_plot; // null for a worksheet
};
} // namespace

namespace automation {

CDispatchBase* NewDocumentObject(CDocument* doc) { return new CAutoPlotDocument(doc); }

} // namespace automation
