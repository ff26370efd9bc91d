// The bar map's object (IBarMap): the bars of every variable, the flags,
// position, data text and leads over a bar sheet used without a window.
#include <memory>
#include <utility>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "automation/maps/MapKindObject.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/BarMap.h"
#include "maps/BarMapSheet.h"
#include "maps/BarSheetVariables.h"
#include "thematic/ChartRecords.h"

namespace mapautomation {

namespace {

// Lets an automation client read and change one bar map by property name, on an edit copy of the
// map's record held by a CBarMapSheet. The table ties names to getters and setters: getters read
// the edit copy through Rec, setters write to it and then commit. Properties of a single bar take
// an index that is checked against the present number of bars. Changes of columns, and of the
// flags bound with a check, refresh the statistics first and are committed only if that succeeds.
// RecomputeLayerRecord is the exception, as it works on the layer's own record.
class CAutoBarMap final : public CAutoMapKind<CAutoBarMap, CBarMapSheet> {
public:
  static const DispatchTable& Table()
  {
    return automation::TableOf<CAutoBarMap>("IBarMap", [](DispatchTable& t) {
      using B = CAutoBarMap;
      BindMap<B>(t);
      t.Bind<&B::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&B::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      // The second template argument decides how the put ends: true refreshes the statistics
      // before the commit, false commits at once. A new flag that alters which values the bars are
      // computed from belongs with the true ones.
      BindFlag<BAR_GLOBAL, true>(t, "GlobalData");
      BindFlag<BAR_SHADING, false>(t, "Shading");
      BindFlag<BAR_3D, false>(t, "Bar3DFace");
      BindFlag<BAR_ONE_SIDE_FILL, false>(t, "Uni3DSideFaceFill");
      BindFlag<BAR_NEGATIVE, true>(t, "AllowNegativeBar");
      BindFlag<BAR_BASELINE, false>(t, "Baseline");
      BindFlag<BAR_STACKED, false>(t, "Stack");
      BindFlag<BAR_HORIZONTAL, false>(t, "HorizontalBar");
      BindFlag<BAR_MARKS, false>(t, "Mark");
      BindFlag<BAR_PROPORTIONAL, true>(t, "Proportional");
      BindFlag<BAR_DATA_TEXT, false>(t, "DrawDataText");
      BindFlag<BAR_TEXT_BAR_COLOR, false>(t, "BarColorForText");
      BindFlag<BAR_LEAD_BAR_COLOR, false>(t, "BarColorForTextLead");
      // DataTextToLeft and BarSideForDataText are two views of the same alignment bits in the
      // font's flags, so putting one changes what the other reads.
      t.Bind<&B::get_DataTextToLeft>("DataTextToLeft", INVOKE_PROPERTYGET);
      t.Bind<&B::put_DataTextToLeft>("DataTextToLeft", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_TextSide>("BarSideForDataText", INVOKE_PROPERTYGET);
      t.Bind<&B::put_TextSide>("BarSideForDataText", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_OffsetType>("BarPosOffsetType", INVOKE_PROPERTYGET);
      t.Bind<&B::put_OffsetType>("BarPosOffsetType", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_OffsetX>("BarPosXOffset", INVOKE_PROPERTYGET);
      t.Bind<&B::put_OffsetX>("BarPosXOffset", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_OffsetY>("BarPosYOffset", INVOKE_PROPERTYGET);
      t.Bind<&B::put_OffsetY>("BarPosYOffset", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_StartArrow>("TextLeadStartArrow", INVOKE_PROPERTYGET);
      t.Bind<&B::put_StartArrow>("TextLeadStartArrow", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_EndArrow>("TextLeadEndArrow", INVOKE_PROPERTYGET);
      t.Bind<&B::put_EndArrow>("TextLeadEndArrow", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_ArrowScale>("TextLeadArrowScale", INVOKE_PROPERTYGET);
      t.Bind<&B::put_ArrowScale>("TextLeadArrowScale", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
      t.Bind<&B::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_Width>("Width", INVOKE_PROPERTYGET);
      t.Bind<&B::put_Width>("Width", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_MinHeight>("MinHeight", INVOKE_PROPERTYGET);
      t.Bind<&B::put_MinHeight>("MinHeight", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_MaxHeight>("MaxHeight", INVOKE_PROPERTYGET);
      t.Bind<&B::put_MaxHeight>("MaxHeight", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_Thickness>("Thickness", INVOKE_PROPERTYGET);
      t.Bind<&B::put_Thickness>("Thickness", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_BaseVal>("BaseVal", INVOKE_PROPERTYGET);
      t.Bind<&B::put_BaseVal>("BaseVal", INVOKE_PROPERTYPUT);
      // Bound for reading only: the client gets a format object over the line, fill or font in the
      // edit copy and makes its changes there.
      t.Bind<&B::Line<&BarMapData::outline>>("Line", INVOKE_PROPERTYGET);
      t.Bind<&B::Line<&BarMapData::baseline>>("BaselineColor", INVOKE_PROPERTYGET);
      t.Bind<&B::Line<&BarMapData::leadLine>>("TextLeadLine", INVOKE_PROPERTYGET);
      t.Bind<&B::Fill<&BarMapData::sideFill3D>>("SideFill", INVOKE_PROPERTYGET);
      t.Bind<&B::Fill<&BarMapData::baselineFill>>("BaselineFill", INVOKE_PROPERTYGET);
      t.Bind<&B::get_Font>("Font", INVOKE_PROPERTYGET);
      t.Bind<&B::get_Fill>("Fill", INVOKE_PROPERTYGET);
      t.Bind<&B::GetLead<&BarMapData::horzLead>>("LeadSegToText", INVOKE_PROPERTYGET);
      t.Bind<&B::PutLead<&BarMapData::horzLead>>("LeadSegToText", INVOKE_PROPERTYPUT);
      t.Bind<&B::GetLead<&BarMapData::vertLead>>("LeadSegToBars", INVOKE_PROPERTYGET);
      t.Bind<&B::PutLead<&BarMapData::vertLead>>("LeadSegToBars", INVOKE_PROPERTYPUT);
      t.Bind<&B::get_MarkInc>("MarkInc", INVOKE_PROPERTYGET);
      t.Bind<&B::put_MarkInc>("MarkInc", INVOKE_PROPERTYPUT);
    });
  }
  // Binds the get and the put of one flag under the same name. Check matters to the put alone,
  // since reading a flag needs no statistics.
  template <WORD Bit, bool Check>
  static void BindFlag(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoBarMap::GetFlag<Bit>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoBarMap::PutFlag<Bit, Check>>(name, INVOKE_PROPERTYPUT);
  }
  CAutoBarMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CBarMapSheet> MakeEditCopy(CPlotDoc*, PlotLayer* layer)
  {
    return std::make_unique<CBarMapSheet>(layer, nullptr);
  }
  bool LoadEditCopy(CBarMapSheet& sheet) { return sheet.InitFromLayer(-1, {}); }
  // Heights given the wrong way round are swapped in the edit copy as in
  // the layer's new record, so that gets read what is drawn.
  bool ApplyEditCopy()
  {
    BarMapData& r = *Rec();
    for (int i = 0; i < r.numBars; ++i) {
      BarClass& b = r.Bars()[i];
      // Strictly less, so equal heights stay as they are. A bar with minimum 300 and maximum 100
      // leaves here with 100 and 300.
      if (b.maxHeight < b.minHeight)
        std::swap(b.maxHeight, b.minHeight);
    }
    // Has to come after the loop, so that the sheet applies heights already in order.
    return m_edit->Apply();
  }
  bool RecomputeEditCopy() { return m_edit->RefreshStatistics(true); }
  bool RecomputeLayerRecord(PlotLayer* layer)
  {
    // The cast gives null when the layer has no record or one of another map type; the answer is
    // then false and nothing is computed.
    auto* current = dynamic_cast<BarMapData*>(layer->GetMapTypeData());
    return current && RecomputeBarMapData(layer, current);
  }

  // Columns are kept counted from 0 and given out counted from 1: a stored 2 is read as 3.
  HRESULT get_PIDCol(LONG* out) { return Give(m_edit->IdColumn() + 1, out); }
  HRESULT put_PIDCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    m_edit->IdColumn() = CheckedColumn(column);
    // Another ID column can pair the rows with other objects, so the statistics are refreshed
    // before the commit.
    return CheckAndCommit();
  }
  template <WORD Bit>
  HRESULT GetFlag(VARIANT_BOOL* out) { return Give(Bool(Rec()->flags & Bit), out); }
  template <WORD Bit, bool Check>
  HRESULT PutFlag(VARIANT_BOOL on)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Only this bit is touched; the other flags share the same word and keep their values.
    SetBit<WORD>(Rec()->flags, Bit, IsTrue(on));
    return Check ? CheckAndCommit() : Commit();
  }

  // ---- the data text's side: the font's horizontal alignment ----
  HRESULT get_DataTextToLeft(VARIANT_BOOL* out) { return Give(Bool(Alignment() == 2), out); }
  // True stores alignment 2 and false stores 0. The third alignment, 1, also reads as false here
  // and can be told apart only through BarSideForDataText.
  HRESULT put_DataTextToLeft(VARIANT_BOOL on) { return SetAlignment(IsTrue(on) ? 2 : 0); }
  HRESULT get_TextSide(LONG* out)
  {
    // The client's numbers differ from the stored ones: alignment 0 is read as side 1, 1 as side 3
    // and 2 as side 2.
    const int a = Alignment();
    *out = a == 2 ? 2 : a == 1 ? 3 : 1;
    return S_OK;
  }
  // The reverse of get_TextSide. Sides 2 and 3 become alignments 2 and 1; any other number, 1
  // among them, becomes 0 without an error.
  HRESULT put_TextSide(LONG side) { return SetAlignment(side == 2 ? 2 : side == 3 ? 1 : 0); }

  HRESULT get_OffsetType(LONG* out) { return Give(Rec()->offsetType + 1, out); }
  HRESULT put_OffsetType(LONG type)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Checked before the subtraction below: type 6 is stored as 5, but a type of 0 would turn into
    // 65535 in the WORD.
    CheckNumericArgument(0, type, 4, 1, 6);
    Rec()->offsetType = static_cast<WORD>(type - 1);
    return Commit();
  }
  HRESULT get_OffsetX(double* out) { return GetLength(Rec()->offsetX, out); }
  // An offset may go either way from its position, hence the negative lower limit; the leads and
  // the bars' own lengths start at 0.
  HRESULT put_OffsetX(double v) { return PutLength(&Rec()->offsetX, v, -10.0, 10.0); }
  HRESULT get_OffsetY(double* out) { return GetLength(Rec()->offsetY, out); }
  HRESULT put_OffsetY(double v) { return PutLength(&Rec()->offsetY, v, -10.0, 10.0); }
  // Arrow styles are stored from 0 and read from 1, so a stored 0 is read as style 1.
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

  // ---- the variables ----
  HRESULT get_VarCol(LONG index, LONG* out) { return Give(Bar(index).column + 1, out); }
  HRESULT put_VarCol(LONG index, LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Both arguments are checked before the list of columns is touched, the index against the
    // present number of bars.
    const int i = CheckedVariable(index, Count());
    const int checked = CheckedColumn(column, 1);
    // A copy of the list, so the sheet's variables stay as they are until Rebuild is given the
    // whole new list.
    std::vector<int> columns = m_edit->Variables().Columns();
    columns[static_cast<size_t>(i)] = checked;
    m_edit->Variables().Rebuild(columns);
    // The bar now shows another column, so the statistics of the old one no longer fit and are
    // refreshed before the commit.
    return CheckAndCommit();
  }
  HRESULT get_Width(LONG index, double* out) { return GetLength(Bar(index).width, out); }
  // The four lengths of a bar differ only in the field, which is passed as a pointer to member so
  // that they share one index check and one range.
  HRESULT put_Width(LONG index, double v) { return PutBarLength(index, &BarClass::width, v); }
  HRESULT get_MinHeight(LONG index, double* out) { return GetLength(Bar(index).minHeight, out); }
  HRESULT put_MinHeight(LONG index, double v) { return PutBarLength(index, &BarClass::minHeight, v); }
  HRESULT get_MaxHeight(LONG index, double* out) { return GetLength(Bar(index).maxHeight, out); }
  HRESULT put_MaxHeight(LONG index, double v) { return PutBarLength(index, &BarClass::maxHeight, v); }
  HRESULT get_Thickness(LONG index, double* out) { return GetLength(Bar(index).thickness, out); }
  HRESULT put_Thickness(LONG index, double v) { return PutBarLength(index, &BarClass::thickness, v); }
  HRESULT get_BaseVal(LONG index, double* out) { return Give(Bar(index).baseValue, out); }
  HRESULT put_BaseVal(LONG index, double v) { return PutBarValue(index, &BarClass::baseValue, v); }
  HRESULT get_MarkInc(LONG index, double* out) { return Give(Bar(index).markIncrement, out); }
  // stored as given: the drawing makes no marks for an increment of 0 or
  // below and at most a bounded number for a tiny one
  HRESULT put_MarkInc(LONG index, double v) { return PutBarValue(index, &BarClass::markIncrement, v); }

  // ---- format objects and leads ----
  template <LINEBUNDLE BarMapData::*F>
  HRESULT Line(IDispatch** out)
  {
    return LineFormat(Rec()->*F, out);
  }
  template <FILLBUNDLE BarMapData::*F>
  HRESULT Fill(IDispatch** out)
  {
    return FillFormat(Rec()->*F, out);
  }
  HRESULT get_Font(IDispatch** out) { return FontFormat(Rec()->font, out); }
  // Each variable has its own fill, so this one takes an index, while the other format objects
  // stand for the map as a whole.
  HRESULT get_Fill(LONG index, IDispatch** out) { return FillFormat(Bar(index).fill, out); }
  template <int BarMapData::*F>
  HRESULT GetLead(double* out)
  {
    return GetLength(Rec()->*F, out);
  }
  template <int BarMapData::*F>
  HRESULT PutLead(double value)
  {
    return PutLength(&(Rec()->*F), value, 0.0, 10.0);
  }

private:
  // The record is asked for anew on each call and no pointer to it is kept in this class, so a put
  // that rebuilds the variables leaves no stale pointer behind here.
  BarMapData* Rec() { return m_edit->Variables().Edit(); }
  int Count() { return Rec()->numBars; }
  // The index is checked against the current number of bars before it reaches the array, so
  // callers can pass the client's number as it came.
  BarClass& Bar(LONG index) { return Rec()->Bars()[CheckedVariable(index, Count())]; }
  int Alignment() { return Rec()->font.flags & vkc::FONT_HALIGN_MASK; }
  HRESULT SetAlignment(int bits)
  {
    CurrentDocScope scope(Document(), nullptr);
    // The old alignment is cleared before the new one is set; otherwise going from 2 to 1 would
    // leave both bits on. The font's other flags are kept, and the cast brings the int result back
    // to a WORD.
    Rec()->font.flags = static_cast<WORD>((Rec()->font.flags & ~vkc::FONT_HALIGN_MASK) | bits);
    return Commit();
  }
  HRESULT PutBarLength(LONG index, int BarClass::*field, double value)
  {
    CPlotDoc* doc = Document();
    // Opened before Bar is called, so that the index check runs with the document current as well.
    CurrentDocScope scope(doc, nullptr);
    BarClass& bar = Bar(index);
    // Takes the address of the chosen field, which must stay valid until PutLength returns. The
    // length may run from 0 to 4.
    return PutLength(&(bar.*field), value, 0.0, 4.0, 1);
  }
  HRESULT PutBarValue(LONG index, double BarClass::*field, double value)
  {
    CurrentDocScope scope(Document(), nullptr);
    // For plain numbers in the units of the data: no length conversion and no range, so the
    // getters give back what was put.
    Bar(index).*field = value;
    return Commit();
  }
  HRESULT CheckAndCommit()
  {
    // When the statistics cannot be refreshed the commit is left out. S_FALSE is a success code,
    // so a client that tests only for failure sees no error and has to look at the value itself.
    if (!m_edit->RefreshStatistics(false))
      return S_FALSE;
    return Commit();
  }

};

} // namespace

CAutoMapBase* NewBarMapObject() { return new CAutoBarMap; }

} // namespace mapautomation
