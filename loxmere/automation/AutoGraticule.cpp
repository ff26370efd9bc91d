// The graticule object of a map document: a live view of the document's
// graticule record. Every put changes the record at once and redraws the
// document's views; the record is saved with the document, so a change
// marks it modified.
#include <algorithm>

#include "afx/DocView.h"
#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "graticule/Graticule.h"

using namespace automation;

namespace {

// COM's VARIANT_TRUE is -1, not 1, so a C++ bool has to be mapped instead of cast.
VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }
constexpr WORD kPrismMapType = 1086;

// The object holds no settings of its own: each get reads the record inside the document and each
// put writes there. As IAutomationOwner it is also passed to the line, font, fill and label format
// objects it hands out, so their changes arrive in OnChildChanged, where its own puts end too.
class CAutoGraticule final : public CAutoObject, public IAutomationOwner {
public:
  // Binds script names to members. Lon names go to axis 0 and Lat names to axis 1, and most pairs
  // come from templates that take the flag bit or field as an argument. A name bound to the wrong
  // bit still compiles, so check both when adding one.
  static const DispatchTable& Table()
  {
    return TableOf<CAutoGraticule>("IGraticule", [](DispatchTable& t) {
      t.Bind<&CAutoGraticule::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::get_Parent>("Parent", INVOKE_PROPERTYGET);
      BindFlag<GRAT_SHOW_LON>(t, "ShowLon");
      BindFlag<GRAT_SHOW_LAT>(t, "ShowLat");
      BindFlag<GRAT_LIMIT_LON>(t, "LimitLon");
      BindFlag<GRAT_LIMIT_LAT>(t, "LimitLat");
      BindFlag<GRAT_SHOW_BKFILL>(t, "ShowBkFill");
      BindFlag<GRAT_BKFILL_UNDER_ALL>(t, "ShowBkFillUnderAllLayers");
      // Bound for reading only: the flag has to agree with the list's graticule layer reference,
      // and PlaceGraticuleOnLayer sets the two together.
      t.Bind<&CAutoGraticule::GetFlag<GRAT_ON_ACTIVE_LAYER>>("GraticuleOnActiveLayer", INVOKE_PROPERTYGET);
      BindFlag<GRAT_AUTO_RANGE>(t, "AutoGraticuleRange");
      t.Bind<&CAutoGraticule::GetFlag<GRAT_UNDER_MAP>>("GraticuleUnderMap", INVOKE_PROPERTYGET);
      // This put has its own method because two opposite bits change at once, which PutFlag cannot
      // do.
      t.Bind<&CAutoGraticule::put_GraticuleUnderMap>("GraticuleUnderMap", INVOKE_PROPERTYPUT);
      BindAxisFlag<0, GRAX_START_LABELS>(t, "ShowLonStartLabel");
      BindAxisFlag<0, GRAX_END_LABELS>(t, "ShowLonEndLabel");
      BindAxisFlag<0, GRAX_START_TICKS>(t, "ShowLonStartTick");
      BindAxisFlag<0, GRAX_END_TICKS>(t, "ShowLonEndTick");
      BindFlag<GRAT_FLIP_TEXT>(t, "FlipUpsideDownText");
      BindValue<0, &GraticuleAxis::Start>(t, "LonStart");
      BindValue<0, &GraticuleAxis::End>(t, "LonEnd");
      BindValue<0, &GraticuleAxis::Increment>(t, "LonIncrement");
      t.Bind<&CAutoGraticule::GetFrequency<0>>("LonLabelFrequency", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::PutFrequency<0>>("LonLabelFrequency", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoGraticule::GetOffset<0>>("LonLabelOffset", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::PutOffset<0>>("LonLabelOffset", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoGraticule::GetLine<0>>("LonLine", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::GetFont<0>>("LonLabelFont", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::GetFormat<0>>("LonLabelFormat", INVOKE_PROPERTYGET);
      BindAxisFlag<1, GRAX_START_LABELS>(t, "ShowLatStartLabel");
      BindAxisFlag<1, GRAX_END_LABELS>(t, "ShowLatEndLabel");
      BindAxisFlag<1, GRAX_START_TICKS>(t, "ShowLatStartTick");
      BindAxisFlag<1, GRAX_END_TICKS>(t, "ShowLatEndTick");
      BindValue<1, &GraticuleAxis::Start>(t, "LatStart");
      BindValue<1, &GraticuleAxis::End>(t, "LatEnd");
      BindValue<1, &GraticuleAxis::Increment>(t, "LatIncrement");
      t.Bind<&CAutoGraticule::GetFrequency<1>>("LatLabelFrequency", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::PutFrequency<1>>("LatLabelFrequency", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoGraticule::GetOffset<1>>("LatLabelOffset", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::PutOffset<1>>("LatLabelOffset", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoGraticule::GetLine<1>>("LatLine", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::GetFont<1>>("LatLabelFont", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::GetFormat<1>>("LatLabelFormat", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::get_BkFill>("BkFill", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::PlaceGraticuleOnLayer>("PlaceGraticuleOnLayer", INVOKE_FUNC);
      t.Bind<&CAutoGraticule::get_GratUnitType>("GratUnitType", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::put_GratUnitType>("GratUnitType", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoGraticule::get_GratLabUnitType>("GratLabUnitType", INVOKE_PROPERTYGET);
      t.Bind<&CAutoGraticule::put_GratLabUnitType>("GratLabUnitType", INVOKE_PROPERTYPUT);
    });
  }
  explicit CAutoGraticule(CPlotDoc* doc) : CAutoObject(&Table(), doc), m_doc(doc) {}

  // Every change: the views redrawn, the document modified.
  void OnChildChanged(const void*, DWORD, int, BYTE) override
  {
    // The arguments are ignored, since a change of any part needs the same redraw and the same
    // modified mark.
    m_doc->InvalidateViews(nullptr);
    MarkModified(m_doc);
  }
  IDispatch* GetDispatch() override { return static_cast<IDispatch*>(this); }

  HRESULT get_Application(IDispatch** out) { return ApplicationOrError(out); }
  HRESULT get_Parent(IDispatch** out) { return DocumentParent(m_doc, out); }
  HRESULT put_GraticuleUnderMap(VARIANT_BOOL v)
  {
    CurrentDocScope scope(m_doc, nullptr);
    // Both bits are cleared before one is set, so exactly one of them is on afterwards. Any value
    // but VARIANT_TRUE, even 1, selects GRAT_OVER_MAP.
    G().Flags &= WORD(~(GRAT_UNDER_MAP | GRAT_OVER_MAP));
    G().Flags |= v == VARIANT_TRUE ? GRAT_UNDER_MAP : GRAT_OVER_MAP;
    Changed();
    return S_OK;
  }
  HRESULT get_BkFill(IDispatch** out)
  {
    // The format object gets the address of the fill inside the record, not a copy made here, and
    // this object as the owner to notify.
    return GetFillFormatObject(&G().BkFill, &m_doc->m_fillPatternTable, this, 0, out, m_doc);
  }
  HRESULT PlaceGraticuleOnLayer(VARIANT_BOOL activeLayer, const BSTR& name)
  {
    CurrentDocScope scope(m_doc, nullptr);
    CLayerList& list = m_doc->GetLayerList();
    if (activeLayer == VARIANT_TRUE) {
      // The bit and the layer reference are two records of one choice and must change together;
      // name is not looked at on this path.
      G().Flags |= GRAT_ON_ACTIVE_LAYER;
      list.SetGraticuleLayerRef(list.GetActiveLayer());
    } else {
      // The lookup comes before any write, so an unknown name throws 5213 with the flag and the
      // layer reference as they were.
      PlotLayer* layer = list.FindByName(name.c_str());
      if (!layer) {
        SET_ERRLOC();
        ThrowError(5213);
      }
      // Naming the layer that happens to be active gives the same state as passing VARIANT_TRUE;
      // naming another one clears the bit.
      if (layer == list.GetActiveLayer())
        G().Flags |= GRAT_ON_ACTIVE_LAYER;
      else
        G().Flags &= WORD(~GRAT_ON_ACTIVE_LAYER);
      list.SetGraticuleLayerRef(layer);
    }
    Changed();
    return S_OK;
  }
  HRESULT get_GratUnitType(LONG* out) { return *out = G().GratUnitType, S_OK; }
  HRESULT put_GratUnitType(LONG v)
  {
    // The check comes first because it turns 0 into 1 or 2. On a document in inches that already
    // has unit 1, a put of 0 therefore counts as no change, and the limits are not computed again.
    const int unit = CheckedUnit(v);
    if (unit == G().GratUnitType)
      return S_OK;
    CurrentDocScope scope(m_doc, nullptr);
    G().GratUnitType = unit;
    // The coordinate system can overrule the request. Type 0 takes unit 3 (degrees) whatever was
    // asked. Type -1, no coordinate system, keeps units up to 3, so 2 stays 2 but 5 becomes 3.
    // Other types keep the requested unit.
    const int type = m_doc->m_mapFrame.coordSystem.params.type;
    if (type == 0 || (type == -1 && unit > 3))
      G().GratUnitType = 3;
    // This has to follow the correction above, because the function is given the record and must
    // find the final unit in it.
    ComputeGraticuleLimitsOf(*m_doc, &G());
    Changed();
    return S_OK;
  }
  HRESULT get_GratLabUnitType(LONG* out) { return *out = G().GratLabUnitType, S_OK; }
  HRESULT put_GratLabUnitType(LONG v)
  {
    // The label unit is independent of GratUnitType: it is neither corrected for the coordinate
    // system nor followed by new limits.
    const int unit = CheckedUnit(v);
    CurrentDocScope scope(m_doc, nullptr);
    G().GratLabUnitType = unit;
    Changed();
    return S_OK;
  }

private:
  // Returns a reference into the document, so an assignment through G() or Axis() changes the
  // saved record directly.
  GraticuleRecord& G() { return m_doc->m_mapFrame.graticule; }
  GraticuleAxis& Axis(int axis) { return axis == 0 ? G().Lon : G().Lat; }
  // Puts made on this object take the same path as changes reported by its format objects; the
  // handler uses none of the dummy arguments.
  void Changed() { OnChildChanged(nullptr, 0, 0, 0); }
  // A coordinate display unit 0..16; 0 (page units) is the document's inches or centimetres.
  int CheckedUnit(LONG v)
  {
    // Kind 4 includes both ends, so 0 and 16 pass, while -1 and 17 throw 5164. Position 0 appears
    // as argument 1 in the message.
    CheckNumericArgument(0, v, 4, 0, 16);
    if (v == 0)
      return m_doc->GetPageUnits() == PU_INCHES ? 1 : 2;
    return int(v);
  }

  template <WORD Bit>
  HRESULT GetFlag(VARIANT_BOOL* out)
  {
    // The masked bit can have any nonzero value; the conversion to bool makes it VARIANT_TRUE and
    // not the bit's number.
    return *out = Bool(G().Flags & Bit), S_OK;
  }
  template <WORD Bit>
  HRESULT PutFlag(VARIANT_BOOL v)
  {
    CurrentDocScope scope(m_doc, nullptr);
    // Only VARIANT_TRUE (-1) sets the bit. A caller that passes 1 clears it.
    if (v == VARIANT_TRUE)
      G().Flags |= Bit;
    else
      G().Flags &= WORD(~Bit);
    Changed();
    return S_OK;
  }
  template <int A, WORD Bit>
  HRESULT GetAxisFlag(VARIANT_BOOL* out)
  {
    return *out = Bool(Axis(A).Flags & Bit), S_OK;
  }
  template <int A, WORD Bit>
  HRESULT PutAxisFlag(VARIANT_BOOL v)
  {
    CurrentDocScope scope(m_doc, nullptr);
    if (v == VARIANT_TRUE)
      Axis(A).Flags |= Bit;
    else
      Axis(A).Flags &= WORD(~Bit);
    Changed();
    return S_OK;
  }
  // F is a pointer to a member of GraticuleAxis, so one template serves Start, End and Increment
  // of both axes.
  template <int A, double GraticuleAxis::*F>
  HRESULT GetValue(double* out)
  {
    return *out = Axis(A).*F, S_OK;
  }
  template <int A, double GraticuleAxis::*F>
  HRESULT PutValue(double v)
  {
    CurrentDocScope scope(m_doc, nullptr);
    // latitudes in degrees on a document with a coordinate system stay on the globe
    if (A == 1 && G().GratUnitType == 3 && m_doc->m_mapFrame.coordSystem.params.type != -1) {
      // An increment is a distance and may span the whole 180 degrees, while a start or end is a
      // position from -90 to 90. So 95 is accepted for LatIncrement and throws 5164 for LatStart.
      // The check runs before the assignment, which leaves the old value in place on an error.
      if (F == &GraticuleAxis::Increment)
        CheckNumericArgument(0, v, 4, 0, 180);
      else
        CheckNumericArgument(0, v, 4, -90, 90);
    }
    Axis(A).*F = v;
    Changed();
    return S_OK;
  }
  template <int A>
  HRESULT GetFrequency(LONG* out)
  {
    return *out = Axis(A).LabelFrequency, S_OK;
  }
  template <int A>
  HRESULT PutFrequency(LONG v)
  {
    CurrentDocScope scope(m_doc, nullptr);
    Axis(A).LabelFrequency = v;
    Changed();
    return S_OK;
  }
  template <int A>
  HRESULT GetOffset(double* out)
  {
    // The record keeps the offset in internal units; scripts see it in the document's page units,
    // and PutOffset converts the other way.
    return *out = m_doc->InternalToPage(Axis(A).LabelOffset), S_OK;
  }
  template <int A>
  HRESULT PutOffset(double v)
  {
    CurrentDocScope scope(m_doc, nullptr);
    // The limits are in inches and the check scales them to the document's unit: -10 to 10 in
    // inches, -25.4 to 25.4 in centimetres. It must see v before the conversion to internal units.
    CheckPagePositionArgument(0, v, 4, -10, 10, m_doc);
    Axis(A).LabelOffset = m_doc->PageToInternal(v);
    Changed();
    return S_OK;
  }
  template <int A>
  HRESULT GetLine(IDispatch** out)
  {
    // The line belongs to the axis record, but its styles come from the document's table, so both
    // are passed along with this object as owner.
    return GetLineFormatObject(&Axis(A).Line, &m_doc->m_lineStyleTable, this, out, m_doc);
  }
  template <int A>
  HRESULT GetFont(IDispatch** out)
  {
    return GetFontFormatObject(&Axis(A).LabelFont, &m_doc->m_fontTable, this, out, m_doc);
  }
  template <int A>
  HRESULT GetFormat(IDispatch** out)
  {
    return GetLabelFormatObject(&Axis(A).LabelFormat, this, out, m_doc);
  }
  // Binds the get and the put of one bit under the same name, so that the two cannot end up on
  // different bits. BindAxisFlag and BindValue do the same for axis flags and axis numbers.
  template <WORD Bit>
  static void BindFlag(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoGraticule::GetFlag<Bit>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoGraticule::PutFlag<Bit>>(name, INVOKE_PROPERTYPUT);
  }
  template <int A, WORD Bit>
  static void BindAxisFlag(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoGraticule::GetAxisFlag<A, Bit>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoGraticule::PutAxisFlag<A, Bit>>(name, INVOKE_PROPERTYPUT);
  }
  template <int A, double GraticuleAxis::*F>
  static void BindValue(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoGraticule::GetValue<A, F>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoGraticule::PutValue<A, F>>(name, INVOKE_PROPERTYPUT);
  }

  // A plain pointer that is followed without a check, so the document must outlive every call made
  // on this object.
  CPlotDoc* m_doc;
};

} // namespace

namespace automation {

IDispatch* GraticuleObject(CPlotDoc* doc)
{
  // The slot is in the document's own record, so repeated requests for one document share one
  // object. A null document gives null.
  return doc ? SlotObject<CAutoGraticule>(doc->m_mapFrame.graticule.automation, doc) : nullptr;
}

HRESULT CreateGraticuleOf(CPlotDoc* doc, IDispatch** out)
{
  CurrentDocScope scope(doc, nullptr);
  CLayerList& list = doc->GetLayerList();
  PlotLayer* active = list.GetActiveLayer();
  // The prism test stands before the first write, so a refused call leaves the existing graticule
  // untouched. A document with no active layer passes it.
  if (active && active->GetMapType() == kPrismMapType) {
    SET_ERRLOC();
    ThrowError(5218);
  }
  // The defaults go in first and the two bits are added afterwards, so both line sets are on
  // whatever the defaults say.
  ApplyGraticuleDefaults(&doc->m_mapFrame.graticule);
  doc->m_mapFrame.graticule.Flags |= GRAT_SHOW_LON | GRAT_SHOW_LAT;
  list.SetGraticuleLayerRef(active);
  // The record was written directly and not through the object's puts, so the redraw and the
  // modified mark must be made here.
  doc->InvalidateViews(nullptr);
  MarkModified(doc);
  return HandOutOwned(GraticuleObject(doc), out);
}

} // namespace automation
