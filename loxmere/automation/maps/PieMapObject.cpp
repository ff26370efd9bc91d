// The pie map's object (IPieMap): the slices' columns and radii, the pie's
// flags, walls, position and text leads over a pie sheet used without a
// window.
#include <memory>
#include <vector>

#include "automation/maps/MapKindObject.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/PieMap.h"
#include "maps/PieMapSheet.h"
#include "thematic/ChartRecords.h"

namespace mapautomation {

namespace {

// Gets and puts work on the pie record of the edit copy, and the layer changes only when a put
// commits. A put ends in Commit, or in CheckAndCommit where the data behind the slices has to be
// gone through first. Columns, variables and enumerations count from 1 outside and from 0 inside,
// so gets add 1 and puts take 1 off; lengths are page units outside and thousandths of an inch
// inside.
class CAutoPieMap final : public CAutoMapKind<CAutoPieMap, CPieMapSheet> {
public:
  static const DispatchTable& Table()
  {
    return automation::TableOf<CAutoPieMap>("IPieMap", [](DispatchTable& t) {
      using P = CAutoPieMap;
      BindMap<P>(t);
      t.Bind<&P::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&P::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      // The second template argument decides how the put ends: with true (GlobalData and
      // UseAbsoluteValue) the data ranges are refreshed before the commit, with false the flag is
      // committed straight away.
      BindFlag<PIE_GLOBAL, true>(t, "GlobalData");
      BindFlag<PIE_PERCENT, false>(t, "DrawPercentage");
      t.Bind<&P::Line<&PieMapData::outline>>("Line", INVOKE_PROPERTYGET);
      t.Bind<&P::Line<&PieMapData::leadLine>>("TextLeadLine", INVOKE_PROPERTYGET);
      t.Bind<&P::get_WallFill>("WallFill", INVOKE_PROPERTYGET);
      t.Bind<&P::get_Font>("Font", INVOKE_PROPERTYGET);
      t.Bind<&P::get_Fill>("Fill", INVOKE_PROPERTYGET);
      BindFlag<PIE_3D, false>(t, "Pie3D");
      BindFlag<PIE_ONE_WALL_FILL, false>(t, "PieUni3DWallFill");
      BindFlag<PIE_TEXT_OUTSIDE, false>(t, "DrawPercentageOutsidePie");
      BindFlag<PIE_ABSOLUTE, true>(t, "UseAbsoluteValue");
      BindFlag<PIE_TEXT_LEADS, false>(t, "DrawTextLead");
      BindFlag<PIE_HORZ_TEXT, false>(t, "HorzText");
      BindFlag<PIE_TEXT_SLICE_COLOR, false>(t, "PieColorForText");
      BindFlag<PIE_LEAD_SLICE_COLOR, false>(t, "PieColorForTextLead");
      BindFlag<PIE_MIN_RADIUS_AT_ZERO, false>(t, "MapMinRadToDatVal0");
      t.Bind<&P::get_MinDiam>("MinDiam", INVOKE_PROPERTYGET);
      t.Bind<&P::put_MinDiam>("MinDiam", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_MaxDiam>("MaxDiam", INVOKE_PROPERTYGET);
      t.Bind<&P::put_MaxDiam>("MaxDiam", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_MinRad>("MinRad", INVOKE_PROPERTYGET);
      t.Bind<&P::put_MinRad>("MinRad", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_MaxRad>("MaxRad", INVOKE_PROPERTYGET);
      t.Bind<&P::put_MaxRad>("MaxRad", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_VarMinRad>("VarMinRad", INVOKE_PROPERTYGET);
      t.Bind<&P::put_VarMinRad>("VarMinRad", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_VarMaxRad>("VarMaxRad", INVOKE_PROPERTYGET);
      t.Bind<&P::put_VarMaxRad>("VarMaxRad", INVOKE_PROPERTYPUT);
      // Pie3DWallHeight and Pie3DMaxWallHeight are two names for one field, maxWallHeight: a put
      // through either shows in both.
      t.Bind<&P::get_MaxWall>("Pie3DWallHeight", INVOKE_PROPERTYGET);
      t.Bind<&P::put_MaxWall>("Pie3DWallHeight", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_MaxWall>("Pie3DMaxWallHeight", INVOKE_PROPERTYGET);
      t.Bind<&P::put_MaxWall>("Pie3DMaxWallHeight", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_MinWall>("Pie3DMinWallHeight", INVOKE_PROPERTYGET);
      t.Bind<&P::put_MinWall>("Pie3DMinWallHeight", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_OffsetType>("PiePosOffsetType", INVOKE_PROPERTYGET);
      t.Bind<&P::put_OffsetType>("PiePosOffsetType", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_OffsetX>("PiePosXOffset", INVOKE_PROPERTYGET);
      t.Bind<&P::put_OffsetX>("PiePosXOffset", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_OffsetY>("PiePosYOffset", INVOKE_PROPERTYGET);
      t.Bind<&P::put_OffsetY>("PiePosYOffset", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_TextOffset>("TextOffsetFromPie", INVOKE_PROPERTYGET);
      t.Bind<&P::put_TextOffset>("TextOffsetFromPie", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_StartArrow>("TextLeadStartArrow", INVOKE_PROPERTYGET);
      t.Bind<&P::put_StartArrow>("TextLeadStartArrow", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_EndArrow>("TextLeadEndArrow", INVOKE_PROPERTYGET);
      t.Bind<&P::put_EndArrow>("TextLeadEndArrow", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_ArrowScale>("TextLeadArrowScale", INVOKE_PROPERTYGET);
      t.Bind<&P::put_ArrowScale>("TextLeadArrowScale", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
      t.Bind<&P::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_LinearProportion>("LinearProportion", INVOKE_PROPERTYGET);
      t.Bind<&P::put_LinearProportion>("LinearProportion", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_SizeMethod>("PieSizeMapMethod", INVOKE_PROPERTYGET);
      t.Bind<&P::put_SizeMethod>("PieSizeMapMethod", INVOKE_PROPERTYPUT);
    });
  }
  // Binds a get and a put of one flag bit under the same name. Bit and Check are template
  // arguments because Bind takes the member function itself as one, so every flag needs its own
  // instance.
  template <WORD Bit, bool Check>
  static void BindFlag(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoPieMap::GetFlag<Bit>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoPieMap::PutFlag<Bit, Check>>(name, INVOKE_PROPERTYPUT);
  }
  CAutoPieMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CPieMapSheet> MakeEditCopy(CPlotDoc*, PlotLayer* layer)
  {
    return std::make_unique<CPieMapSheet>(layer, nullptr);
  }
  bool LoadEditCopy(CPieMapSheet& sheet) { return sheet.InitFromLayer(-1, {}); }
  // Sizes that follow the data draw flat pies: the commit clears the 3-D
  // flag of the edit copy as of the layer's new record, so gets read it.
  bool ApplyEditCopy()
  {
    PieMapData& r = *Rec();
    // Clearing the flag here rather than in put_SizeMethod covers both orders of calls: Pie3D put
    // before or after a data-following size method ends flat. Going back to method 1 does not set
    // the flag again; the caller has to put Pie3D anew.
    if (r.sizeMapping != 0)
      r.flags &= ~PIE_3D;
    return m_edit->Apply();
  }
  bool RecomputeEditCopy() { return m_edit->RefreshRanges(true); }
  // Works on the layer's own record and the layer's id column, not on those of the edit copy. A
  // layer without a record, or with one of another kind, fails the cast and gives false.
  bool RecomputeLayerRecord(PlotLayer* layer)
  {
    auto* current = dynamic_cast<PieMapData*>(layer->GetMapTypeData());
    return current && ComputePieDataRanges(layer, current, layer->m_idColumn, true);
  }

  HRESULT get_PIDCol(LONG* out) { return Give(m_edit->IdColumn() + 1, out); }
  HRESULT put_PIDCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    // CheckedColumn throws before the assignment, so a refused column leaves the old one in place.
    // Column 3 is stored as 2; 0 is stored as -1 (none), which the get turns back into 0.
    m_edit->IdColumn() = CheckedColumn(column);
    return CheckAndCommit();
  }
  template <WORD Bit>
  HRESULT GetFlag(VARIANT_BOOL* out) { return Give(Bool(Rec()->flags & Bit), out); }
  template <WORD Bit, bool Check>
  HRESULT PutFlag(VARIANT_BOOL on)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Only VARIANT_TRUE sets the bit; any other number, 1 included, clears it.
    SetBit<WORD>(Rec()->flags, Bit, IsTrue(on));
    return Check ? CheckAndCommit() : Commit();
  }
  HRESULT get_LinearProportion(VARIANT_BOOL* out) { return Give(Bool(!(Rec()->flags & PIE_SQRT_RADIUS)), out); }
  HRESULT put_LinearProportion(VARIANT_BOOL on)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The record keeps the opposite of the property: the bit stands for square root scaling, so
    // True clears it and the get negates it.
    SetBit<WORD>(Rec()->flags, PIE_SQRT_RADIUS, !IsTrue(on));
    return Commit();
  }

  // ---- sizes ----
  HRESULT get_MinDiam(double* out) { return GetLength(2 * Slice(0).minRadius, out); }
  HRESULT get_MaxDiam(double* out) { return GetLength(2 * Slice(0).maxRadius, out); }
  HRESULT get_MinRad(double* out) { return GetLength(Slice(0).minRadius, out); }
  HRESULT get_MaxRad(double* out) { return GetLength(Slice(0).maxRadius, out); }
  // The limit is in the unit of the argument: 4 inches of diameter are the same bound as the 2
  // inches of radius below.
  HRESULT put_MinDiam(double v) { return PutAllRadii(v, 4.0, true, false); }
  HRESULT put_MaxDiam(double v) { return PutAllRadii(v, 4.0, true, true); }
  HRESULT put_MinRad(double v) { return PutAllRadii(v, 2.0, false, false); }
  HRESULT put_MaxRad(double v) { return PutAllRadii(v, 2.0, false, true); }
  HRESULT get_VarMinRad(LONG index, double* out)
  {
    // With four slices the indexes 1 to 4 reach Slice(0) to Slice(3); any other is refused before
    // the slice array is touched.
    return GetLength(Slice(CheckedVariable(index, Rec()->numSlices)).minRadius, out);
  }
  HRESULT get_VarMaxRad(LONG index, double* out)
  {
    return GetLength(Slice(CheckedVariable(index, Rec()->numSlices)).maxRadius, out);
  }
  HRESULT put_VarMinRad(LONG index, double v) { return PutVarRadius(index, v, false); }
  HRESULT put_VarMaxRad(LONG index, double v) { return PutVarRadius(index, v, true); }
  HRESULT get_MaxWall(double* out) { return GetLength(Rec()->maxWallHeight, out); }
  HRESULT put_MaxWall(double v) { return PutLength(&Rec()->maxWallHeight, v, 0.0, 4.0); }
  HRESULT get_MinWall(double* out) { return GetLength(Rec()->minWallHeight, out); }
  HRESULT put_MinWall(double v) { return PutLength(&Rec()->minWallHeight, v, 0.0, 4.0); }
  HRESULT get_OffsetX(double* out) { return GetLength(Rec()->offsetX, out); }
  // Offsets are signed, unlike radii and wall heights, whose lower limit is 0.
  HRESULT put_OffsetX(double v) { return PutLength(&Rec()->offsetX, v, -10.0, 10.0); }
  HRESULT get_OffsetY(double* out) { return GetLength(Rec()->offsetY, out); }
  HRESULT put_OffsetY(double v) { return PutLength(&Rec()->offsetY, v, -10.0, 10.0); }
  HRESULT get_TextOffset(double* out) { return GetLength(Rec()->textOffset, out); }
  HRESULT put_TextOffset(double v) { return PutLength(&Rec()->textOffset, v, -10.0, 10.0); }

  // ---- enumerations ----
  HRESULT get_OffsetType(LONG* out) { return Give(Rec()->offsetType + 1, out); }
  HRESULT put_OffsetType(LONG type)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The check must come before the cast: a type of 0 would otherwise become -1 and be stored in
    // the WORD as 65535.
    CheckNumericArgument(0, type, 4, 1, 6);
    Rec()->offsetType = static_cast<WORD>(type - 1);
    return Commit();
  }
  HRESULT get_StartArrow(LONG* out) { return Give(Rec()->leadEnds.start + 1, out); }
  HRESULT put_StartArrow(LONG style) { return PutArrowStyle(&Rec()->leadEnds.start, style); }
  HRESULT get_EndArrow(LONG* out) { return Give(Rec()->leadEnds.end + 1, out); }
  HRESULT put_EndArrow(LONG style) { return PutArrowStyle(&Rec()->leadEnds.end, style); }
  HRESULT get_ArrowScale(double* out) { return Give(Rec()->leadEnds.scale, out); }
  HRESULT put_ArrowScale(double scale)
  {
    CurrentDocScope scope(Document(), nullptr);
    Rec()->leadEnds.scale = scale;
    return Commit();
  }
  HRESULT get_SizeMethod(LONG* out) { return Give(Rec()->sizeMapping + 1, out); }
  HRESULT put_SizeMethod(LONG method)
  {
    CurrentDocScope scope(Document(), nullptr);
    // methods outside the enumeration never reach the drawing
    CheckNumericArgument(0, method, 4, 1, 3);
    // Kept before the field is overwritten, as the choice below needs both the old and the new
    // method.
    const int old = Rec()->sizeMapping;
    Rec()->sizeMapping = method - 1;
    Rec()->SyncSizeMappingFlag();
    // Only a return from a data-following method to method 1 refreshes the ranges. From 3 to 1,
    // old is 2 and the new value 0, so the check runs; from 1 to 3 the change is committed
    // directly.
    if (old != 0 && method - 1 == 0)
      return CheckAndCommit();
    return Commit();
  }

  // ---- variables ----
  HRESULT get_VarCol(LONG index, LONG* out)
  {
    *out = Slice(CheckedVariable(index, Rec()->numSlices)).column + 1;
    return S_OK;
  }
  HRESULT put_VarCol(LONG index, LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    const int i = CheckedVariable(index, Rec()->numSlices);
    // Position 1 makes an error name the second parameter, since the index is the first. Both
    // checks run before anything changes.
    const int checked = CheckedColumn(column, 1);
    std::vector<int> columns = m_edit->Columns();
    // For index 2 and column 5, entry 1 of the copied list becomes 4. The other entries and the
    // length stay, so Resize gets as many columns as before.
    columns[static_cast<size_t>(i)] = checked;
    m_edit->Resize(columns);
    return CheckAndCommit();
  }

  // ---- format objects ----
  template <LINEBUNDLE PieMapData::*F>
  HRESULT Line(IDispatch** out)
  {
    // The member pointer picks the record's line, so outline and lead line share this body. The
    // property has no put: a change made on the returned object comes back through OnChildChanged
    // and is committed there.
    return LineFormat(Rec()->*F, out);
  }
  HRESULT get_WallFill(IDispatch** out) { return FillFormat(Rec()->wallFill, out); }
  HRESULT get_Font(IDispatch** out) { return FontFormat(Rec()->font, out); }
  HRESULT get_Fill(LONG index, IDispatch** out)
  {
    return FillFormat(Slice(CheckedVariable(index, Rec()->numSlices)).fill, out);
  }

private:
  // The edit copy's record, not the base's Record(), which is the one attached from the layer.
  PieMapData* Rec() const { return m_edit->Edit(); }
  // Does no range check of its own: an index from a caller has to pass CheckedVariable first.
  PieSlice& Slice(int i) const { return Rec()->Slices()[i]; }
  HRESULT PutAllRadii(double value, double highInches, bool diameter, bool maximum)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    CheckPagePositionArgument(0, value, 4, 0.0, highInches, doc);
    // The value is checked as given and halved only afterwards. On a page in inches a MaxDiam of 3
    // passes the limit of 4 and is stored as a radius of 1500 in every slice.
    const int radius = doc->PageToInternal(diameter ? value / 2 : value);
    for (int i = 0; i < Rec()->numSlices; ++i)
      (maximum ? Slice(i).maxRadius : Slice(i).minRadius) = radius;
    return Commit();
  }
  HRESULT PutVarRadius(LONG index, double value, bool maximum)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    const int i = CheckedVariable(index, Rec()->numSlices);
    // Index and value are both checked before the slice is written, so a refused argument leaves
    // its radius alone.
    CheckPagePositionArgument(1, value, 4, 0.0, 2.0, doc);
    (maximum ? Slice(i).maxRadius : Slice(i).minRadius) = doc->PageToInternal(value);
    return Commit();
  }
  // The data check over the edit copy, then the commit.
  HRESULT CheckAndCommit()
  {
    // A failed refresh answers S_FALSE without a commit, so the layer keeps its record. Callers
    // write their change into the edit copy first, because the refresh has to see it.
    if (!m_edit->RefreshRanges(false))
      return S_FALSE;
    return Commit();
  }

};

} // namespace

// The object comes without record or layer: MakeMapObject attaches them, then calls BeginEdit, and
// lets the object go when that fails.
CAutoMapBase* NewPieMapObject() { return new CAutoPieMap; }

} // namespace mapautomation
