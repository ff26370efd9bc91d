// The Layers collection of a map document and its layers' objects.
#include <strings.h>

#include "automation/AutoBase.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"

using namespace automation;

namespace {

// ---- Layers and Layer ------------------------------------------------------------------

class CAutoLayer final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoLayer>("ILayer", [](DispatchTable& t) {
      t.Bind<&CAutoLayer::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::get_Name>("Name", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayer::put_Name>("Name", INVOKE_PROPERTYPUT);
    });
  }
  explicit CAutoLayer(PlotLayer* layer) : CAutoObject(&Table(), layer), m_layer(layer) {}
  // The layer's own object, made on the first request (a reference for the caller).
  static IDispatch* Of(PlotLayer* layer)
  {
    return layer ? SlotObject<CAutoLayer>(layer->m_pAutoLayer, layer) : nullptr;
  }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    CPlotDoc* doc = m_layer->GetDocument();
    return HandOutOwned(doc ? automation::DocumentObject(doc) : nullptr, out);
  }
  HRESULT get_Name(BSTR* out)
  {
    *out = static_cast<const char*>(m_layer->GetName());
    return S_OK;
  }
  HRESULT put_Name(const BSTR& name)
  {
    CPlotDoc* doc = m_layer->GetDocument();
    CurrentDocScope scope(doc, nullptr);
    m_layer->SetName(name.c_str());
    MarkModified(doc);
    return S_OK;
  }

private:
  PlotLayer* m_layer;
};

class CAutoLayers final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoLayers>("ILayers", [](DispatchTable& t) {
      t.Bind<&CAutoLayers::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayers::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayers::get_Count>("Count", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayers::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLayers::Item>("Item", INVOKE_FUNC);
      t.Bind<&CAutoLayers::AddLayer>("AddLayer", INVOKE_FUNC);
      t.Bind<&CAutoLayers::get_ActiveLayer>("ActiveLayer", INVOKE_PROPERTYGET);
    });
  }
  explicit CAutoLayers(CLayerList* list) : CAutoObject(&Table(), list), m_list(list) {}
  static IDispatch* Of(CLayerList* list)
  {
    return SlotObject<CAutoLayers>(list->m_pAutoLayers, list);
  }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    return HandOutOwned(m_list->GetDocument() ? automation::DocumentObject(m_list->GetDocument()) : nullptr, out);
  }
  HRESULT get_Count(LONG* out)
  {
    LONG n = 0;
    for (PlotLayer* l = m_list->GetFirstLayer(); l; l = m_list->NextLayer(l))
      ++n;
    *out = n;
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** out)
  {
    std::vector<VARIANT> items;
    for (PlotLayer* l = m_list->GetFirstLayer(); l; l = m_list->NextLayer(l)) {
      VARIANT v;
      v.vt = VT_DISPATCH;
      v.pdispVal = CAutoLayer::Of(l);
      items.push_back(std::move(v));
    }
    auto* e = new CEnumVariant(std::move(items));
    e->AddRef();
    Hold(m_list, e);
    *out = e;
    return S_OK;
  }
  HRESULT Item(const VARIANT& index, IDispatch** out)
  {
    *out = nullptr;
    if (GetVariantType(index) != VT_BSTR) {
      LONG n;
      if (!VariantToLong(index, &n))
        return DISP_E_BADINDEX;
      LONG i = 1;
      for (PlotLayer* l = m_list->GetFirstLayer(); l; l = m_list->NextLayer(l), ++i)
        if (i == n) {
          *out = CAutoLayer::Of(l);
          return S_OK;
        }
      return DISP_E_BADINDEX;
    }
    std::string name;
    VariantToString(index, &name);
    PlotLayer* l = m_list->FindByName(name.c_str());
    if (!l)
      return DISP_E_BADINDEX;
    *out = CAutoLayer::Of(l);
    return S_OK;
  }
  HRESULT AddLayer(const BSTR& name, IDispatch** out)
  {
    CPlotDoc* doc = m_list->GetDocument();
    CurrentDocScope scope(doc, nullptr);
    PlotLayer* l = m_list->AddLayer(name.c_str(), true);
    MarkModified(doc);
    *out = CAutoLayer::Of(l);
    return S_OK;
  }
  HRESULT get_ActiveLayer(IDispatch** out)
  {
    *out = CAutoLayer::Of(m_list->GetActiveLayer());
    return S_OK;
  }

private:
  CLayerList* m_list;
};
} // namespace

namespace automation {

IDispatch* LayersObject(CLayerList* list) { return CAutoLayers::Of(list); }

IDispatch* LayerObject(PlotLayer* layer) { return CAutoLayer::Of(layer); }

} // namespace automation
