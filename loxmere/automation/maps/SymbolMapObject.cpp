// The symbol map's object (ISymbolMap): sizes, origin, offsets, angles and
// the data members over a "Symbol Map" sheet used without a window.
#include <cmath>
#include <memory>
#include <utility>

#include "automation/maps/MapKindObject.h"
#include "maps/SymbolMap.h"
#include "maps/SymbolMapSheet.h"
#include "thematic/SymbolRecords.h"

namespace mapautomation {

namespace {

// Gives automation callers a symbol map to read and change by name, working on the edit copy that
// a CSymbolMapSheet holds for the layer. A call goes through the dispatch table to a member, which
// reads or changes the record R() returns or the sheet's own fields reached with E(). Puts that
// affect the values behind sizes or angles have the matching range computed before Commit. When
// that computation fails they return S_FALSE: the layer is not given the change, but the edit copy
// keeps it. Paired limits are set by one method each, so both ends arrive together.
class CAutoSymbolMap final : public CAutoMapKind<CAutoSymbolMap, CSymbolMapSheet> {
public:
  using Self = CAutoSymbolMap;
  static const DispatchTable& Table()
  {
    // A property's get and put share one name and differ only in the invoke kind, so a name bound
    // with the get alone is read-only to callers.
    return automation::TableOf<Self>("ISymbolMap", [](DispatchTable& t) {
      BindMap<Self>(t);
      t.Bind<&Self::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_GlobalData>("GlobalData", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_GlobalData>("GlobalData", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_LinearProportion>("LinearProportion", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_LinearProportion>("LinearProportion", INVOKE_PROPERTYPUT);
      // The flag and its two limits are bound for reading only; SetUserLimits is the way to change
      // them.
      t.Bind<&Self::get_UserLimits>("UserLimits", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_UserLimitMinVal>("UserLimitMinVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_UserLimitMaxVal>("UserLimitMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::SetUserLimits>("SetUserLimits", INVOKE_FUNC);
      t.Bind<&Self::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_MinSymbolSize>("MinSymbolSize", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_MinSymbolSize>("MinSymbolSize", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_MaxSymbolSize>("MaxSymbolSize", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_MaxSymbolSize>("MaxSymbolSize", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_SymbolXOrg>("SymbolXOrg", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolXOrg>("SymbolXOrg", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_SymbolYOrg>("SymbolYOrg", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolYOrg>("SymbolYOrg", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_SymbolPosOffsetType>("SymbolPosOffsetType", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolPosOffsetType>("SymbolPosOffsetType", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_SymbolPosXOffset>("SymbolPosXOffset", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolPosXOffset>("SymbolPosXOffset", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_SymbolPosYOffset>("SymbolPosYOffset", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolPosYOffset>("SymbolPosYOffset", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Symbol>("Symbol", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_SymbolAngleFromCol>("SymbolAngleFromCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolAngleFromCol>("SymbolAngleFromCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_ProportionalAngle>("ProportionalAngle", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_ProportionalAngle>("ProportionalAngle", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_SymbolAngleCol>("SymbolAngleCol", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_SymbolAngleCol>("SymbolAngleCol", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_FixedSymbolAngle>("FixedSymbolAngle", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_FixedSymbolAngle>("FixedSymbolAngle", INVOKE_PROPERTYPUT);
      // Both ends of the angle range are read-only here as well, because SetSymbolAngleRange has
      // to see the two together to put them in order.
      t.Bind<&Self::get_MinSymbolAngle>("MinSymbolAngle", INVOKE_PROPERTYGET);
      t.Bind<&Self::get_MaxSymbolAngle>("MaxSymbolAngle", INVOKE_PROPERTYGET);
      t.Bind<&Self::SetSymbolAngleRange>("SetSymbolAngleRange", INVOKE_FUNC);
      t.Bind<&Self::get_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_UseAbsoluteValue>("UseAbsoluteValue", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_MapMinSizeToDatVal0>("MapMinSizeToDatVal0", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_MapMinSizeToDatVal0>("MapMinSizeToDatVal0", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_Color4NegVal>("Color4NegVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_Color4NegVal>("Color4NegVal", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_FillColor4NegVal>("FillColor4NegVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_FillColor4NegVal>("FillColor4NegVal", INVOKE_PROPERTYPUT);
      t.Bind<&Self::get_EdgeColor4NegVal>("EdgeColor4NegVal", INVOKE_PROPERTYGET);
      t.Bind<&Self::put_EdgeColor4NegVal>("EdgeColor4NegVal", INVOKE_PROPERTYPUT);
    });
  }
  // The base is handed the address of the table, so the reference Table() returns must stay valid
  // after this call.
  CAutoSymbolMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CSymbolMapSheet> MakeEditCopy(CPlotDoc* doc, PlotLayer* layer)
  {
    // This is the same document font table that get_Symbol passes to the marker object, so font
    // references in the symbol are resolved alike in both.
    return std::make_unique<CSymbolMapSheet>(layer, &doc->GetFontTable(), nullptr);
  }
  bool LoadEditCopy(CSymbolMapSheet& sheet) { return sheet.InitFromLayer(-1, -1); }
  bool ApplyEditCopy() { return E().Apply(); }
  bool RecomputeEditCopy() { return E().ComputeDataRange(false); }
  // Works on the layer's own record and its stored ID column, not on the edit copy. The cast
  // yields null when the layer has no map data or data of another map kind, and the result is then
  // false with nothing computed.
  bool RecomputeLayerRecord(PlotLayer* layer)
  {
    auto* current = dynamic_cast<SymbolMapData*>(layer->GetMapTypeData());
    return current && ComputeSymbolSizeRange(layer, current, layer->m_idColumn, false);
  }

  // ---- the data members ----
  HRESULT get_PIDCol(LONG* out) { return GetColumn(E().m_idColumn, out); }
  HRESULT put_PIDCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The column is stored first because neither range computation takes it as an argument; both
    // work from the sheet.
    E().m_idColumn = CheckedColumn(column);
    // The angle range is tried only after the data range succeeds. If either fails, the new column
    // stays in the edit copy without being committed.
    if (!E().ComputeDataRange(false) || !AngleRange())
      return S_FALSE;
    return Commit();
  }
  HRESULT get_VarCol(LONG* out) { return GetColumn(R().variable.column, out); }
  HRESULT put_VarCol(LONG column) { return PutColumn(R().variable.column, column); }
  HRESULT get_GlobalData(VARIANT_BOOL* out) { return GetFlag(R().variable.options, VAR_GLOBAL, out); }
  HRESULT put_GlobalData(VARIANT_BOOL on) { return PutFlag(R().variable.options, VAR_GLOBAL, on, true); }
  HRESULT get_UseAbsoluteValue(VARIANT_BOOL* out) { return GetFlag(R().variable.options, VAR_ABSOLUTE, out); }
  HRESULT put_UseAbsoluteValue(VARIANT_BOOL on) { return PutFlag(R().variable.options, VAR_ABSOLUTE, on, true); }
  HRESULT get_UserLimits(VARIANT_BOOL* out) { return GetFlag(R().variable.options, VAR_USER_LIMITS, out); }
  HRESULT get_UserLimitMinVal(double* out) { return Give(E().m_userMin, out); }
  HRESULT get_UserLimitMaxVal(double* out) { return Give(E().m_userMax, out); }
  HRESULT SetUserLimits(VARIANT_BOOL apply, double minVal, double maxVal)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The flag and both limits are stored in one call before the single recompute, so no commit
    // can pair a new minimum with an old maximum.
    StoreUserLimits(R().variable.options, VAR_USER_LIMITS, E().m_userMin, E().m_userMax, apply, minVal, maxVal);
    return RecomputeAndCommit();
  }

  // ---- sizes, origin and offsets ----
  HRESULT get_LinearProportion(VARIANT_BOOL* out) { return Give(Bool(!(R().flags & SYM_SQUARE_ROOT)), out); }
  // every value but 0 means linear here
  HRESULT put_LinearProportion(VARIANT_BOOL on)
  {
    // The record keeps the opposite of the property, so the bit is set only for 0. Passing 1 or -1
    // clears it, and get_LinearProportion then reads true.
    SetBit<BYTE>(R().flags, SYM_SQUARE_ROOT, on == 0);
    CurrentDocScope scope(Document(), nullptr);
    return Commit();
  }
  HRESULT get_MinSymbolSize(double* out) { return GetLength(R().minSize, out); }
  HRESULT put_MinSymbolSize(double v) { return PutLength(&R().minSize, v, 0, 10); }
  HRESULT get_MaxSymbolSize(double* out) { return GetLength(R().maxSize, out); }
  HRESULT put_MaxSymbolSize(double v) { return PutLength(&R().maxSize, v, 0, 10); }
  HRESULT get_SymbolXOrg(LONG* out) { return Give(R().originX, out); }
  // LONG and int are both 32 bits wide on Windows, so the cast loses nothing.
  HRESULT put_SymbolXOrg(LONG v) { return Store(R().originX, static_cast<int>(v)); }
  HRESULT get_SymbolYOrg(LONG* out) { return Give(R().originY, out); }
  HRESULT put_SymbolYOrg(LONG v) { return Store(R().originY, static_cast<int>(v)); }
  HRESULT get_SymbolPosOffsetType(LONG* out) { return GetCode(R().offsetType, out); }
  HRESULT put_SymbolPosOffsetType(LONG v) { return PutCode(R().offsetType, v, 1, 6); }
  HRESULT get_SymbolPosXOffset(double* out) { return GetLength(R().offsetX, out); }
  // Offsets may point either way from the symbol's position, hence a lower bound of -10 where the
  // sizes have 0.
  HRESULT put_SymbolPosXOffset(double v) { return PutLength(&R().offsetX, v, -10, 10); }
  HRESULT get_SymbolPosYOffset(double* out) { return GetLength(R().offsetY, out); }
  HRESULT put_SymbolPosYOffset(double v) { return PutLength(&R().offsetY, v, -10, 10); }
  HRESULT get_Symbol(IDispatch** out)
  {
    // The address passed is that of the symbol inside the edit copy, so a change made through it
    // lands in the record that the next Commit works from.
    return automation::GetMarkerFormatObject(&R().symbol, &Document()->GetFontTable(), this, out, this);
  }

  // ---- angles ----
  HRESULT get_SymbolAngleFromCol(VARIANT_BOOL* out) { return GetFlag(R().flags, SYM_ANGLE_FROM_COLUMN, out); }
  HRESULT put_SymbolAngleFromCol(VARIANT_BOOL on) { return PutAngleFlag(SYM_ANGLE_FROM_COLUMN, on); }
  HRESULT get_ProportionalAngle(VARIANT_BOOL* out) { return GetFlag(R().flags, SYM_PROPORTIONAL_ANGLE, out); }
  HRESULT put_ProportionalAngle(VARIANT_BOOL on) { return PutAngleFlag(SYM_PROPORTIONAL_ANGLE, on); }
  HRESULT get_SymbolAngleCol(LONG* out) { return GetColumn(R().angleColumn, out); }
  // the angle column needs only one used column
  HRESULT put_SymbolAngleCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    R().angleColumn = CheckedColumnOf(column, 1);
    // If either angle flag is off, AngleRange returns true at once and the column is committed
    // without being read for angles.
    return AngleRange() ? Commit() : S_FALSE;
  }
  HRESULT get_FixedSymbolAngle(double* out) { return Give(R().angle, out); }
  HRESULT put_FixedSymbolAngle(double angle)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The second argument is the position of the value among the method's arguments, as the 0 and
    // 1 in SetSymbolAngleRange show.
    R().angle = CheckedWholeDegrees(angle, 0);
    return Commit();
  }
  HRESULT get_MinSymbolAngle(double* out) { return Give(R().minAngle, out); }
  HRESULT get_MaxSymbolAngle(double* out) { return Give(R().maxAngle, out); }
  HRESULT SetSymbolAngleRange(double minAngle, double maxAngle)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Both angles are checked before either is stored, so an angle that is refused leaves the old
    // range whole.
    int a = CheckedWholeDegrees(minAngle, 0);
    int b = CheckedWholeDegrees(maxAngle, 1);
    // Callers may give the ends in either order: 90 and 30 are stored as minimum 30 and maximum
    // 90.
    if (a > b)
      std::swap(a, b);
    R().minAngle = a;
    R().maxAngle = b;
    // Only the angles to spread over have changed, not the column's values, so AngleRange is not
    // needed here.
    return Commit();
  }

  // ---- negative values ----
  HRESULT get_MapMinSizeToDatVal0(VARIANT_BOOL* out) { return GetFlag(R().flags, SYM_MIN_SIZE_AT_ZERO, out); }
  HRESULT put_MapMinSizeToDatVal0(VARIANT_BOOL on) { return PutFlag(R().flags, SYM_MIN_SIZE_AT_ZERO, on); }
  HRESULT get_Color4NegVal(VARIANT_BOOL* out) { return GetFlag(R().flags, SYM_NEGATIVE_COLORS, out); }
  HRESULT put_Color4NegVal(VARIANT_BOOL on) { return PutFlag(R().flags, SYM_NEGATIVE_COLORS, on); }
  HRESULT get_FillColor4NegVal(LONG* out) { return Give(static_cast<LONG>(R().negativeFillColor), out); }
  // A COLORREF is an unsigned 32-bit value with red in the lowest byte, so pure red arrives as
  // 255. The casts here and in the get keep the bits as they are.
  HRESULT put_FillColor4NegVal(LONG c) { return Store(R().negativeFillColor, static_cast<COLORREF>(c)); }
  HRESULT get_EdgeColor4NegVal(LONG* out) { return Give(static_cast<LONG>(R().negativeEdgeColor), out); }
  HRESULT put_EdgeColor4NegVal(LONG c) { return Store(R().negativeEdgeColor, static_cast<COLORREF>(c)); }

private:
  // The sheet must already hold its edit copy, since the pointer is dereferenced directly. The
  // reference is writable although the method is const, because the record belongs to the sheet
  // and not to this object.
  SymbolMapData& R() const { return *E().GetEditCopy(); }
  // The angle data range, needed only when the angle comes from the column
  // and is spread over the angle range; true otherwise.
  bool AngleRange()
  {
    // Testing against both bits at once matters: with just one set, the masked value differs from
    // the pair and the || stops before ComputeRotationRange.
    const BYTE both = SYM_ANGLE_FROM_COLUMN | SYM_PROPORTIONAL_ANGLE;
    return (R().flags & both) != both || E().ComputeRotationRange(false);
  }
  // The bit is stored before AngleRange looks at the flags, so turning on the second of the two
  // triggers the computation. With the from-column flag already on, setting the proportional flag
  // computes the range; with it off, the same put only commits.
  HRESULT PutAngleFlag(BYTE bit, VARIANT_BOOL on)
  {
    SetBit<BYTE>(R().flags, bit, IsTrue(on));
    CurrentDocScope scope(Document(), nullptr);
    return AngleRange() ? Commit() : S_FALSE;
  }
};

} // namespace

// The class is in an unnamed namespace, so other source files create it through this function and
// see it as a CAutoMapBase.
CAutoMapBase* NewSymbolMapObject() { return new CAutoSymbolMap; }

} // namespace mapautomation
