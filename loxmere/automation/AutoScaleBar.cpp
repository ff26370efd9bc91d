// The scale bar object: its cycles, subdivisions, spacing and distance
// unit, the description, label rotation, style and the switches of its
// texts, and the format objects of its line and label font. A change
// redraws the bar and marks its document modified.
#include <cmath>

#include "automation/AutoShapeKinds.h"
#include "base/Units.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/MapScale.h"
#include "objects/DL_ScaleBar.h"

namespace automation {

namespace {

// Lets scripts read and change a scale bar, and adds new bars to a layer. A name in the dispatch
// table leads to a get or put member, which works directly on the DL_Scale, so the wrapper keeps
// no second copy of the values. The numeric puts check their argument, store it and go through
// Changed to OnChildChanged, which measures the bounds again when asked and marks the document.
// MakeScaleBarObject wraps a bar that exists; AddScaleBarTo builds one from the settings, places
// it and hands out its dispatch object.
VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }

class CAutoScaleBar final : public CAutoKindShape {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoScaleBar>("IScaleBar", [](DispatchTable& t) {
      t.Bind<&CAutoScaleBar::get_NumCycles>("NumCycles", INVOKE_PROPERTYGET);
      t.Bind<&CAutoScaleBar::put_NumCycles>("NumCycles", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoScaleBar::get_SubDivision>("SubDivision", INVOKE_PROPERTYGET);
      t.Bind<&CAutoScaleBar::put_SubDivision>("SubDivision", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoScaleBar::get_CycleSpacing>("CycleSpacing", INVOKE_PROPERTYGET);
      t.Bind<&CAutoScaleBar::put_CycleSpacing>("CycleSpacing", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoScaleBar::get_UnitType>("UnitType", INVOKE_PROPERTYGET);
      t.Bind<&CAutoScaleBar::put_UnitType>("UnitType", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoScaleBar::get_Description>("Description", INVOKE_PROPERTYGET);
      t.Bind<&CAutoScaleBar::put_Description>("Description", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoScaleBar::get_Line>("Line", INVOKE_PROPERTYGET);
      t.Bind<&CAutoScaleBar::get_LabelFont>("LabelFont", INVOKE_PROPERTYGET);
      t.Bind<&CAutoScaleBar::get_LabelFormat>("LabelFormat", INVOKE_PROPERTYGET);
      t.Bind<&CAutoScaleBar::get_LabelRotation>("LabelRotation", INVOKE_PROPERTYGET);
      t.Bind<&CAutoScaleBar::put_LabelRotation>("LabelRotation", INVOKE_PROPERTYPUT);
      // One BindFlag line stands for both a get and a put. The bit is a template argument because
      // Bind takes the member itself as a template argument, which leaves no room for a value
      // passed at run time.
      BindFlag<SBF_SHOW_STD_PARALLEL>(t, "ShowStdParallel");
      BindFlag<SBF_STD_PARALLEL_ABOVE>(t, "StdParallelAboveBar");
      BindFlag<SBF_LABEL_ABOVE>(t, "LabelAboveBar");
      BindFlag<SBF_SHOW_UNIT_NAME>(t, "ShowUnitName");
      BindFlag<SBF_UNIT_NAME_ABOVE>(t, "UnitNameAboveBar");
      BindFlag<SBF_DESCRIPTION_ABOVE>(t, "DescriptionAboveBar");
      BindFlag<SBF_SHOW_SUBDIVISION>(t, "ShowSubDivision");
      t.Bind<&CAutoScaleBar::get_Style>("Style", INVOKE_PROPERTYGET);
      t.Bind<&CAutoScaleBar::put_Style>("Style", INVOKE_PROPERTYPUT);
      BindFlag<SBF_SHOW_RF_SCALE>(t, "ShowRFScale");
      BindFlag<SBF_RF_SCALE_ABOVE>(t, "RFScaleAboveBar");
    });
  }
  explicit CAutoScaleBar(DL_Scale* bar) : CAutoKindShape(&Table(), bar) {}

  // The bar changed: its old and new bounds redrawn (rebuild: the bounds are
  // computed anew), the document modified.
  void OnChildChanged(const void*, DWORD, int rebuild, BYTE) override
  {
    CPlotDoc* doc = Document();
    if (!doc)
      return;
    CurrentDocScope scope(doc, nullptr);
    RECT dirty;
    RectSetEmpty(&dirty);
    if (rebuild) {
      // The old rectangle has to be taken before UpdateBounds, which overwrites m_bounds.
      RectUnion(&dirty, &m_object->m_bounds);
      m_object->UpdateBounds(false, false, false, false, false, true);
    }
    doc->InvalidateViews(&dirty);
    Edited(doc);
  }

  // The comma operator stores the value first and then makes S_OK the result; the other one-line
  // gets work the same way.
  HRESULT get_NumCycles(LONG* out) { return *out = Bar()->m_numCycles, S_OK; }
  HRESULT put_NumCycles(LONG v)
  {
    // The check returns nothing that is looked at, so it can stop a bad value only by not coming
    // back. It therefore has to stand before the assignment.
    CheckNumericArgument(0, v, 4, 1, 10);
    Bar()->m_numCycles = v;
    return Changed(1);
  }
  HRESULT get_SubDivision(LONG* out) { return *out = Bar()->m_subDivision, S_OK; }
  HRESULT put_SubDivision(LONG v)
  {
    CheckNumericArgument(0, v, 4, 1, 10);
    Bar()->m_subDivision = v;
    return Changed(1);
  }
  HRESULT get_CycleSpacing(double* out) { return *out = Bar()->m_cycleSpacing, S_OK; }
  HRESULT put_CycleSpacing(double v)
  {
    CheckNumericArgument(0, v, 3, 0, 0);
    Bar()->m_cycleSpacing = v;
    return Changed(1);
  }
  HRESULT get_UnitType(LONG* out) { return *out = Bar()->m_unitType, S_OK; }
  // The unit, then the unit name, the ground length of a page unit, the
  // description and the cycle spacing measured anew for it.
  HRESULT put_UnitType(LONG v)
  {
    CheckNumericArgument(0, v, 4, 1, 15);
    DL_Scale* bar = Bar();
    bar->m_unitType = v;
    CPlotDoc* doc = NeedDocument();
    CurrentDocScope scope(doc, nullptr);
    // A copy goes to the measurement by address, since the unit may come back changed; the member
    // is written again only on success.
    int unit = bar->m_unitType;
    double latitude = 0, perUnit = 0, width = 0;
    // When the measurement fails, the unit asked for stays, while latitude, name, description and
    // spacing keep their earlier values.
    if (MeasureDocumentScale(doc, &unit, &latitude, &perUnit, &width)) {
      bar->m_unitType = unit;
      bar->m_trueScaleLatitude = latitude;
      bar->m_unitsPerPageUnit = perUnit;
      bar->m_unitName = GetLinearUnitName(!doc->m_mapFrame.coordSystem.IsNone(), unit);
      // The description is built from the unit name, so the name must be set first.
      bar->m_description = FormatScaleDescription(doc->GetPageUnits(), perUnit, bar->m_unitName.c_str());
      // With 3 cycles the width is divided for 2 * 3 = 6; a cycle count below 1 counts as 1. A
      // result of zero or less leaves the old spacing in place.
      const double spacing = NiceCycleSpacing(std::fabs(width), 2 * std::max(1, bar->m_numCycles), perUnit);
      if (spacing > 0)
        bar->m_cycleSpacing = spacing;
    }
    return Changed(1);
  }
  HRESULT get_Description(BSTR* out) { return *out = std::string(Bar()->m_description.c_str()), S_OK; }
  HRESULT put_Description(const BSTR& text)
  {
    Bar()->m_description = text.c_str();
    return Changed(1);
  }
  HRESULT get_Line(IDispatch** out)
  {
    CPlotDoc* doc = NeedDocument();
    // The format object gets the address of the bar's own line bundle, not a copy, together with
    // the document's style table and this wrapper.
    return GetLineFormatObject(&Bar()->m_line, &doc->m_lineStyleTable, this, out, m_object);
  }
  HRESULT get_LabelFont(IDispatch** out)
  {
    CPlotDoc* doc = NeedDocument();
    return GetFontFormatObject(&Bar()->m_labelFont, &doc->m_fontTable, this, out, m_object);
  }
  HRESULT get_LabelFormat(IDispatch** out)
  {
    // Called for its check alone: the label format needs no table of the document, yet a bar
    // without a document is refused as in the two gets above.
    NeedDocument();
    return GetLabelFormatObject(&Bar()->m_labelFormat, this, out, m_object);
  }
  HRESULT get_LabelRotation(LONG* out) { return *out = Bar()->m_labelRotation, S_OK; }
  HRESULT put_LabelRotation(LONG v)
  {
    CheckNumericArgument(0, v, 4, -360, 360);
    // Negative angles are stored as their positive equal: -90 becomes 270 and -360 becomes 0,
    // while 360 stays 360.
    Bar()->m_labelRotation = v < 0 ? v + 360 : v;
    return Changed(1);
  }
  HRESULT get_Style(LONG* out) { return *out = Bar()->m_style + 1, S_OK; }
  HRESULT put_Style(LONG v)
  {
    CheckNumericArgument(0, v, 4, 1, 8);
    // Scripts count styles from 1 and the bar from 0, so 1 to 8 are stored as 0 to 7 and get_Style
    // adds the 1 back.
    Bar()->m_style = v - 1;
    return Changed(1);
  }

private:
  // The cast is unchecked; it holds because the constructor accepts nothing but a DL_Scale.
  DL_Scale* Bar() const { return static_cast<DL_Scale*>(m_object); }
  HRESULT Changed(int rebuild)
  {
    OnChildChanged(nullptr, 0, rebuild, 0);
    return S_OK;
  }
  template <WORD Bit>
  HRESULT GetFlag(VARIANT_BOOL* out)
  {
    return *out = Bool(Bar()->m_scaleFlags & Bit), S_OK;
  }
  template <WORD Bit>
  HRESULT PutFlag(VARIANT_BOOL v)
  {
    // Only VARIANT_TRUE, which is -1, sets the bit; another value, such as 1, clears it. The
    // complement is cut back to a WORD because ~ works on an int.
    if (v == VARIANT_TRUE)
      Bar()->m_scaleFlags |= Bit;
    else
      Bar()->m_scaleFlags &= WORD(~Bit);
    return Changed(0);
  }
  template <WORD Bit>
  static void BindFlag(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoScaleBar::GetFlag<Bit>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoScaleBar::PutFlag<Bit>>(name, INVOKE_PROPERTYPUT);
  }
};

} // namespace

IShapeWrapper* MakeScaleBarObject(DisplayObject* object)
{
  // A null object or one of another kind gives null instead of an error.
  auto* bar = object && object->m_kind == DOK_SCALE ? dynamic_cast<DL_Scale*>(object) : nullptr;
  return bar ? KindWrapperOf(new CAutoScaleBar(bar)) : nullptr;
}

HRESULT AddScaleBarTo(PlotLayer* layer, double left, double top, IDispatch** out)
{
  CPlotDoc* doc = layer ? layer->GetDocument() : nullptr;
  if (!doc) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  CurrentDocScope scope(doc, nullptr);
  auto* bar = new DL_Scale;
  InitScaleFromSettings(doc, bar);
  GPOINT at{left, top};
  // The point is converted in place, from page to logical units, before it becomes the anchor.
  doc->PageToLogicalPoints(&at, &at, 1);
  bar->m_anchor = at;
  AddScaleObject(doc, layer->GetDisplayList(), bar);
  // the bar's bounds start at the point given
  bar->m_anchor.x += at.x - bar->m_bounds.left;
  // The anchor need not be the corner of the bounds, so it is shifted by the gap: with the top
  // wanted at 100 and found at 94, it moves by 6. This reads m_bounds, so it has to follow
  // AddScaleObject, and the bounds are measured again afterwards.
  bar->m_anchor.y += at.y - bar->m_bounds.top;
  bar->UpdateBounds(false, false, false, false, false, true);
  doc->ComputeBounds(true, true, true, true, true, true, true, true); // what is drawn, the bar with it
  doc->InvalidateViews(&bar->m_bounds);
  MarkModified(doc);
  void* shape = nullptr;
  if (bar->QueryShapeInterface(&IID_IDispatch, &shape) < 0 || !shape) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return HandOutOwned(static_cast<IDispatch*>(shape), out);
}

} // namespace automation
