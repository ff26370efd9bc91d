// The legend object: the shape members of the legend and the settings of
// its blocks (one per covered layer). Every member starts from the layers'
// settings as they are; a change edits that working list and applies it,
// which writes the settings back into the layers and rebuilds the legend.
#include <memory>

#include "automation/AutoFurniture.h"
#include "automation/AutoShapeKinds.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/LegendBuild.h"
#include "objects/DL_Legend.h"
#include "objects/DisplayList.h"
#include "panes/ObjectProperties.h"

namespace automation {

namespace {

constexpr WORD kBaseMapType = 1080;

VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }

class CAutoLegend final : public CAutoKindShape {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoLegend>("ILegend", [](DispatchTable& t) {
      t.Bind<&CAutoLegend::get_FrameLine>("FrameLine", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLegend::get_FrameFill>("FrameFill", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLegend::UnlinkLegend>("UnlinkLegend", INVOKE_FUNC);
      t.Bind<&CAutoLegend::get_FrameStyle>("FrameStyle", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLegend::put_FrameStyle>("FrameStyle", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLegend::get_ArrangeLegendsVertically>("ArrangeLegendsVertically", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLegend::put_ArrangeLegendsVertically>("ArrangeLegendsVertically", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLegend::get_Title>("Title", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLegend::put_Title>("Title", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLegend::get_TitleFont>("TitleFont", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLegend::get_Font>("Font", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLegend::get_LabelFormat>("LabelFormat", INVOKE_PROPERTYGET);
      BindFlag<LEG_VERT_SAMPLES, true>(t, "ArrangeSamplesVertically");
      BindFlag<LEG_VERT_VARS, true>(t, "ArrangeVarsVertically");
      BindFlag<LEG_ASCEND, false>(t, "SampleOrder");
      BindFlag<LEG_NO_SPACE, true>(t, "SampleSpacing");
      BindFlag<LEG_NO_EDGE, true>(t, "RectangleSampleEdge");
      BindFlag<LEG_TEXT_LEFT_OF_SAMPLE, false>(t, "TextOnLeftOfSample");
      t.Bind<&CAutoLegend::get_NumSamples>("NumSamples", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLegend::put_NumSamples>("NumSamples", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLegend::get_NumColumns>("NumColumns", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLegend::put_NumColumns>("NumColumns", INVOKE_PROPERTYPUT);
      BindFlag<LEG_CLASS_NAME, false>(t, "ShowClassName");
      BindFlag<LEG_CLASS_HITS, false>(t, "ShowClassHits");
      BindFlag<LEG_VERT_SAMPLE_LABEL, false>(t, "VerticalSampleLabel");
      BindFlag<LEG_COLOR_DESC_ONLY, false>(t, "ShowBasicInfoOnly");
    });
  }
  explicit CAutoLegend(DL_Legend* legend) : CAutoKindShape(&Table(), legend) {}

  // The working list applied: the settings written back into the layers,
  // the legend rebuilt (or dissolved), the views redrawn over it.
  void OnChildChanged(const void*, DWORD, int, BYTE) override
  {
    CPlotDoc* doc = Document();
    if (!doc || m_list.empty())
      return;
    CurrentDocScope docScope(doc, nullptr);
    PlotLayer* layer = NeedLayer();
    ActiveLayerScope layerScope(&doc->GetLayerList(), layer);
    // the legend may be gone after the apply (unlinked): its place is taken now
    RECT dirty = m_object->m_bounds;
    if (!ApplyLayerLegendSettings(layer, m_list, false, false))
      return;
    doc->InvalidateViews(&dirty);
    if (m_object)
      Edited(doc);
    else {
      MarkModified(doc);
      RefreshPanesAfterAttributes(doc);
    }
  }

  HRESULT get_FrameLine(IDispatch** out)
  {
    Call call(this);
    return GetLineFormatObject(&m_list.front().settings.frameLine, &call.doc->m_lineStyleTable, this, out, m_object);
  }
  HRESULT get_FrameFill(IDispatch** out)
  {
    Call call(this);
    return GetFillFormatObject(&m_list.front().settings.background, &call.doc->m_fillPatternTable, this, 0, out,
                               m_object);
  }
  HRESULT UnlinkLegend()
  {
    {
      Call call(this);
      m_list.front().settings.options |= LEG_UNLINK;
    }
    return Apply();
  }
  HRESULT get_FrameStyle(LONG* out)
  {
    Call call(this);
    return *out = (m_list.front().settings.options & LEG_RECT) ? 1 : 2, S_OK;
  }
  HRESULT put_FrameStyle(LONG v)
  {
    CheckNumericArgument(0, v, 4, 1, 2);
    {
      Call call(this);
      WORD& options = m_list.front().settings.options;
      options = v == 1 ? WORD(options | LEG_RECT) : WORD(options & ~LEG_RECT);
    }
    return Apply();
  }
  HRESULT get_ArrangeLegendsVertically(VARIANT_BOOL* out)
  {
    Call call(this);
    return *out = Bool(m_list.front().settings.options & LEG_VERT_LEGENDS), S_OK;
  }
  HRESULT put_ArrangeLegendsVertically(VARIANT_BOOL v)
  {
    {
      Call call(this);
      WORD& options = m_list.front().settings.options;
      options = v == VARIANT_TRUE ? WORD(options | LEG_VERT_LEGENDS) : WORD(options & ~LEG_VERT_LEGENDS);
    }
    return Apply();
  }
  HRESULT get_Title(const BSTR& name, BSTR* out)
  {
    Call call(this);
    *out = std::string(Select(call, name).title.c_str());
    return S_OK;
  }
  HRESULT put_Title(const BSTR& name, const BSTR& title)
  {
    {
      Call call(this);
      Select(call, name).title = title.c_str();
    }
    return Apply();
  }
  HRESULT get_TitleFont(const BSTR& name, IDispatch** out)
  {
    Call call(this);
    return GetFontFormatObject(&Select(call, name).titleFont, &call.doc->m_fontTable, this, out, m_object);
  }
  HRESULT get_Font(const BSTR& name, IDispatch** out)
  {
    Call call(this);
    return GetFontFormatObject(&Select(call, name).itemFont, &call.doc->m_fontTable, this, out, m_object);
  }
  HRESULT get_LabelFormat(const BSTR& name, IDispatch** out)
  {
    Call call(this);
    return GetLabelFormatObject(&Select(call, name).numberFormat, this, out, m_object);
  }
  HRESULT get_NumSamples(const BSTR& name, LONG* out)
  {
    Call call(this);
    return *out = Select(call, name).sampleCount, S_OK;
  }
  HRESULT put_NumSamples(const BSTR& name, LONG v)
  {
    {
      Call call(this);
      Select(call, name).sampleCount = v;
    }
    return Apply();
  }
  HRESULT get_NumColumns(const BSTR& name, LONG* out)
  {
    Call call(this);
    return *out = Select(call, name).columnCount, S_OK;
  }
  HRESULT put_NumColumns(const BSTR& name, LONG v)
  {
    {
      Call call(this);
      Select(call, name).columnCount = v;
    }
    return Apply();
  }

private:
  // One member's frame: the legend's document current, its layer active,
  // the working list read anew from the layers.
  struct Call {
    explicit Call(CAutoLegend* legend)
        : doc(legend->NeedDocument()), layer(legend->NeedLayer()), docScope(doc, nullptr),
          layerScope(&doc->GetLayerList(), layer)
    {
      legend->m_list.clear(); // the format objects handed out before are cut off with their records
      CollectLegendLayers(doc, layer, legend->m_list);
      if (legend->m_list.empty()) {
        SET_ERRLOC();
        ThrowError(5211);
      }
    }
    CPlotDoc* doc;
    PlotLayer* layer;
    CurrentDocScope docScope;
    ActiveLayerScope layerScope;
  };

  PlotLayer* NeedLayer() const
  {
    CDisplayList* list = m_object ? m_object->m_pList : nullptr;
    PlotLayer* layer = list && list->GetOwnerKind() == DLO_LAYER ? static_cast<PlotLayer*>(list->GetOwner()) : nullptr;
    if (!layer) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return layer;
  }
  // The block of the layer named (with case); the first block for an empty
  // name or a layer the legend does not cover.
  LegendProps& Select(const Call& call, const BSTR& name)
  {
    if (!name.empty())
      if (PlotLayer* named = call.doc->GetLayerList().FindByName(name.c_str()))
        for (LegendSettingsEntry& e : m_list)
          if (e.layer == named)
            return e.settings;
    return m_list.front().settings;
  }
  HRESULT Apply()
  {
    OnChildChanged(nullptr, 0, 1, 0);
    return S_OK;
  }
  // Flags of a block; an inverted flag reads true when its bit is clear and
  // takes any non-zero value as true, the others only VARIANT_TRUE.
  template <WORD Bit, bool Inverted>
  HRESULT GetFlag(const BSTR& name, VARIANT_BOOL* out)
  {
    Call call(this);
    const bool set = (Select(call, name).options & Bit) != 0;
    return *out = Bool(Inverted ? !set : set), S_OK;
  }
  template <WORD Bit, bool Inverted>
  HRESULT PutFlag(const BSTR& name, VARIANT_BOOL v)
  {
    {
      Call call(this);
      WORD& options = Select(call, name).options;
      const bool on = Inverted ? v == 0 : v == VARIANT_TRUE;
      options = on ? WORD(options | Bit) : WORD(options & ~Bit);
    }
    return Apply();
  }
  template <WORD Bit, bool Inverted>
  static void BindFlag(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoLegend::GetFlag<Bit, Inverted>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoLegend::PutFlag<Bit, Inverted>>(name, INVOKE_PROPERTYPUT);
  }

  LegendSettingsArray m_list;
};

// The legend of the layer with the blocks of the array: built anew, its
// shape object (a reference).
IDispatch* BuildAndHandOut(PlotLayer* layer, LegendSettingsArray& array)
{
  if (!ApplyLayerLegendSettings(layer, array, true, false)) {
    SET_ERRLOC();
    ThrowError(5210);
  }
  if (!layer->m_pLegend) {
    SET_ERRLOC();
    ThrowError(5211);
  }
  void* shape = nullptr;
  if (layer->m_pLegend->QueryShapeInterface(&IID_IDispatch, &shape) < 0 || !shape) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return static_cast<IDispatch*>(shape);
}

// The blocks of the layer's legend, the layer's own first when it has none yet.
LegendSettingsArray BlocksOf(CPlotDoc* doc, PlotLayer* layer)
{
  if (layer->GetMapType() == kBaseMapType) {
    SET_ERRLOC();
    ThrowError(5211);
  }
  LegendSettingsArray array;
  CollectLegendLayers(doc, layer, array);
  bool own = false;
  for (const LegendSettingsEntry& e : array)
    own = own || e.layer == layer;
  if (!own) {
    LegendSettingsEntry entry;
    entry.layer = layer;
    GetLayerLegendSettings(layer, entry.settings, false);
    array.insert(array.begin(), entry);
  }
  return array;
}

CPlotDoc* DocumentOfLayer(PlotLayer* layer)
{
  CPlotDoc* doc = layer ? layer->GetDocument() : nullptr;
  if (!doc) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return doc;
}

} // namespace

IShapeWrapper* MakeLegendObject(DisplayObject* object)
{
  auto* legend = object && object->m_kind == DOK_LEGEND ? dynamic_cast<DL_Legend*>(object) : nullptr;
  return legend ? KindWrapperOf(new CAutoLegend(legend)) : nullptr;
}

HRESULT CreateLegendOf(PlotLayer* layer, double left, double top, IDispatch** out)
{
  CPlotDoc* doc = DocumentOfLayer(layer);
  CurrentDocScope docScope(doc, nullptr);
  ActiveLayerScope layerScope(&doc->GetLayerList(), layer);
  LegendSettingsArray array = BlocksOf(doc, layer);
  // a legend unlinked before is made again as a legend
  for (LegendSettingsEntry& e : array)
    e.settings.options = static_cast<WORD>(e.settings.options & ~LEG_UNLINK);
  IDispatch* legend = BuildAndHandOut(layer, array);
  // its bounds start at the point given, in the document's page units
  HRESULT hr = DispatchCall(legend, "Left", DISPATCH_PROPERTYPUT, {VariantI4(0), VariantR8(left)}, nullptr);
  if (hr >= 0)
    hr = DispatchCall(legend, "Top", DISPATCH_PROPERTYPUT, {VariantI4(0), VariantR8(top)}, nullptr);
  if (hr < 0) {
    legend->Release();
    return hr;
  }
  doc->ComputeBounds(true, true, true, true, true, true, true, true); // what is drawn, the legend with it
  MarkModified(doc);
  return HandOutOwned(legend, out);
}

HRESULT AddLayerToLegendOf(PlotLayer* layer, const std::string& name, IDispatch** out)
{
  CPlotDoc* doc = DocumentOfLayer(layer);
  CurrentDocScope docScope(doc, nullptr);
  ActiveLayerScope layerScope(&doc->GetLayerList(), layer);
  PlotLayer* other = doc->GetLayerList().FindByName(name.c_str());
  if (!other) {
    SET_ERRLOC();
    ThrowError(5213);
  }
  LegendSettingsArray array = BlocksOf(doc, layer);
  bool covered = false;
  for (const LegendSettingsEntry& e : array)
    covered = covered || e.layer == other;
  if (!covered) {
    LegendSettingsEntry entry;
    entry.layer = other;
    GetLayerLegendSettings(other, entry.settings, false);
    entry.settings.options = static_cast<WORD>(entry.settings.options & ~LEG_UNLINK);
    array.push_back(entry);
  }
  IDispatch* legend = BuildAndHandOut(layer, array);
  doc->ComputeBounds(true, true, true, true, true, true, true, true);
  MarkModified(doc);
  return HandOutOwned(legend, out);
}

} // namespace automation
